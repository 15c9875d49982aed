// Keys and options of a search by key: one key value in the engine's item-value form, key sets
// that lay themselves out as the engine's item table once, and the find-flags word.
#include "wyviewint.h"
#include "wydtime.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kModule = "vfindkey";
// The item table stores its key count in one word, which cannot hold more than this.
constexpr unsigned long kMaxKeys = 0xFFFF;
// Text must stay below this length: the longest, 0xFFFD bytes, plus the type word makes 0xFFFF,
// the most that the 16-bit ValueSize can hold.
constexpr unsigned long kMaxTextBytes = 0xFFFE;

}  // namespace

// ---- One key ------------------------------------------------------------------------------------

WYVFFindKey::WYVFFindKey(const WYString& text, unsigned long* status) {
    // A constructor cannot return a status, so it reports through this pointer. If *status is not
    // 0, the key holds no value.
    WYAssert(status ? 1 : 0, "error", kModule, __LINE__);
    const unsigned long length = text.GetBufLength();
    if (length >= kMaxTextBytes) {
        *status = WYERR_STRING_TOO_LONG;
        return;
    }
    *status = Assign(text.GetBuf(), static_cast<unsigned short>(length), TYPE_TEXT);
}

WYVFFindKey::WYVFFindKey(const WYDatetime& datetime, unsigned long* status) {
    WYAssert(status ? 1 : 0, "error", kModule, __LINE__);
    *status = Assign(datetime.GetTIMEDATE(), sizeof(TIMEDATE), TYPE_TIME);
}

WYVFFindKey::WYVFFindKey(const double& number, unsigned long* status) {
    WYAssert(status ? 1 : 0, "error", kModule, __LINE__);
    *status = Assign(&number, sizeof number, TYPE_NUMBER);
}

// Makes its own copy of the value, since each key frees its buffer. Copying an empty key gives an
// empty key.
WYVFFindKey::WYVFFindKey(const WYVFFindKey& other) : WYPendrelClass(other) {
    if (!other.Value) return;
    Value = static_cast<unsigned char*>(std::malloc(other.ValueSize));
    if (!Value) wy::Throw(WYERR_NO_MEMORY);
    std::memcpy(Value, other.Value, other.ValueSize);
    ValueSize = other.ValueSize;
}

WYVFFindKey::~WYVFFindKey() { std::free(Value); }

WYCLASSID WYVFFindKey::GetClassID() const { return WYCLASSID_WYVFFINDKEY; }

// Stores the type word followed by the raw bytes, so a double takes 2 + 8 = 10 bytes. The old
// value is released first, so after a failure the key is empty. A length of 0 is refused with
// WYERR_OUT_OF_RANGE, which means that empty text cannot be a key.
unsigned long WYVFFindKey::Assign(const void* value, unsigned short length, unsigned short type) {
    WYAssert(value ? 1 : 0, "value", kModule, __LINE__);
    std::free(Value);
    Value = nullptr;
    ValueSize = 0;
    if (length == 0) return WYERR_OUT_OF_RANGE;
    Value = static_cast<unsigned char*>(std::malloc(length + 2UL));
    if (!Value) wy::Throw(WYERR_NO_MEMORY);
    wy::WriteWord(Value, type);
    std::memcpy(Value + 2, value, length);
    ValueSize = static_cast<std::uint16_t>(length + 2);
    return 0;
}

unsigned short WYVFFindKey::GetType() const { return Value ? wy::ReadWord(Value) : 0; }

// The three conversions do not translate between types: an empty key throws
// WYERR_OBJECT_NOT_INITIALIZED and a key of another type throws WYERR_CONVERSION.
WYVFFindKey::operator WYString() const {
    if (!Value) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (GetType() != TYPE_TEXT) wy::Throw(WYERR_CONVERSION);
    return wy::EngineString(reinterpret_cast<const char*>(Value) + 2, ValueSize - 2UL);
}

WYVFFindKey::operator WYDatetime() const {
    if (!Value) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (GetType() != TYPE_TIME) wy::Throw(WYERR_CONVERSION);
    TIMEDATE td;
    // Copied because the value begins 2 bytes into the buffer and may not be aligned for the type.
    std::memcpy(&td, Value + 2, sizeof td);
    return WYDatetime(td);
}

WYVFFindKey::operator double() const {
    if (!Value) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (GetType() != TYPE_NUMBER) wy::Throw(WYERR_CONVERSION);
    double number;
    std::memcpy(&number, Value + 2, sizeof number);
    return number;
}

// ---- Key sets -----------------------------------------------------------------------------------

WYVFFindKeys::WYVFFindKeys() = default;

WYVFFindKeys::WYVFFindKeys(const WYVFFindKeys& other) : WYPendrelClass(other) { Copy(other); }

WYVFFindKeys::~WYVFFindKeys() {
    try {
        Free();
    } catch (...) {
        // A destructor cannot report a failure.
    }
}

WYVFFindKeys& WYVFFindKeys::operator=(const WYVFFindKeys& other) {
    // Without this test, Free would delete the keys that Copy is about to read.
    if (&other == this) return *this;
    Free();
    Copy(other);
    return *this;
}

WYCLASSID WYVFFindKeys::GetClassID() const { return WYCLASSID_WYVFFINDKEYS; }

template <class Value>
unsigned long WYVFFindKeys::AppendValue(const Value& value) {
    unsigned long status = 0;
    auto* key = new WYVFFindKey(value, &status);
    if (status) {
        delete key;
        return WYCheckStatus(status);
    }
    return Append(key);
}

unsigned long WYVFFindKeys::Append(const WYString& text) { return AppendValue(text); }

unsigned long WYVFFindKeys::Append(const WYDatetime& datetime) { return AppendValue(datetime); }

unsigned long WYVFFindKeys::Append(const double& number) { return AppendValue(number); }

// Takes ownership of the key in every outcome: it is kept in the set, or deleted when the set is
// full or the list refuses it. The caller must not use the pointer after a failure.
unsigned long WYVFFindKeys::Append(WYVFFindKey* key) {
    WYAssert(key ? 1 : 0, "key", kModule, __LINE__);
    if (Keys.GetCount() >= kMaxKeys) {
        delete key;
        return WYCheckStatus(0xC000005EUL);
    }
    const unsigned long status = Keys.AddObject(key);
    if (status) {
        delete key;
        return WYCheckStatus(status);
    }
    // A table laid out earlier lacks the new key, so it is dropped and the next GetItemTable
    // builds it again.
    std::free(ItemTable);
    ItemTable = nullptr;
    return 0;
}

// Walks the list from its first key, so the cost grows with the index. An index equal to the count
// already throws.
WYVFFindKey& WYVFFindKeys::operator[](unsigned long index) {
    if (index >= Keys.GetCount()) wy::Throw(WYERR_SUBSCRIPT);
    WYPendrelClass* p = Keys.GetFirst();
    for (unsigned long i = 0; i < index; ++i) p = Keys.GetNext(p);
    return *static_cast<WYVFFindKey*>(p);
}

unsigned long WYVFFindKeys::GetCount() const { return Keys.GetCount(); }

void WYVFFindKeys::DeleteAllKeys() { Keys.DeleteAllObjects(); }

// Builds the table on first use and keeps it, so later calls return the same pointer. The set owns
// the memory; Append and Free release it, so the pointer must not be held across them.
const void* WYVFFindKeys::GetItemTable() const {
    if (ItemTable) return ItemTable;
    unsigned long total = 4;
    for (WYPendrelClass* p = Keys.GetFirst(); p; p = Keys.GetNext(p))
        total += 4 + static_cast<WYVFFindKey*>(p)->GetValueSize();
    // The total is stored in a word at the front of the table, so a larger one cannot be
    // represented.
    if (total > 0xFFFF) wy::Throw(0xC000005FUL);
    auto* table = static_cast<unsigned char*>(std::malloc(total));
    if (!table) wy::Throw(WYERR_NO_MEMORY);
    wy::WriteWord(table, static_cast<WORD>(total));
    wy::WriteWord(table + 2, static_cast<WORD>(Keys.GetCount()));
    unsigned char* entry = table + 4;
    // The values follow all the 4-byte entries. With two keys of 5 and 10 bytes, the entries are
    // at 4 and 8, the values at 12 and 17, and the total is 27.
    unsigned char* value = table + 4 + 4 * Keys.GetCount();
    for (WYPendrelClass* p = Keys.GetFirst(); p; p = Keys.GetNext(p)) {
        const auto* key = static_cast<WYVFFindKey*>(p);
        wy::WriteWord(entry, 0);
        wy::WriteWord(entry + 2, key->GetValueSize());
        entry += 4;
        std::memcpy(value, key->GetValue(), key->GetValueSize());
        value += key->GetValueSize();
    }
    ItemTable = table;
    return ItemTable;
}

// Expects an empty set, as after construction or Free. Thrown codes and returned ones are treated
// alike: the keys copied so far are deleted and the code is thrown on.
void WYVFFindKeys::Copy(const WYVFFindKeys& other) {
    for (WYPendrelClass* p = other.Keys.GetFirst(); p; p = other.Keys.GetNext(p)) {
        unsigned long status;
        try {
            status = Append(new WYVFFindKey(*static_cast<WYVFFindKey*>(p)));
        } catch (unsigned long thrown) {
            status = thrown;
        }
        if (status) {
            Keys.DeleteAllObjects();
            wy::Throw(status);
        }
    }
    // Comes after the keys because each Append discards the table. The first word of the table is
    // its total size, which gives the length to copy.
    if (other.ItemTable) {
        const WORD size = wy::ReadWord(other.ItemTable);
        ItemTable = static_cast<unsigned char*>(std::malloc(size));
        if (!ItemTable) wy::Throw(WYERR_NO_MEMORY);
        std::memcpy(ItemTable, other.ItemTable, size);
    }
}

void WYVFFindKeys::Free() {
    std::free(ItemTable);
    ItemTable = nullptr;
    Keys.DeleteAllObjects();
}

// ---- Find options -------------------------------------------------------------------------------

WYVFFindOptions::~WYVFFindOptions() = default;

WYVFFindOptions& WYVFFindOptions::operator=(const WYVFFindOptions& other) {
    if (&other != this) Flags = other.Flags;
    return *this;
}

WYCLASSID WYVFFindOptions::GetClassID() const { return WYCLASSID_WYVFFINDOPTIONS; }

unsigned long WYVFFindOptions::SetComparison(WYVFCOMPARISON comparison) {
    // Only the two comparison bits, 0x00C0, may be set in the argument. They replace the old
    // choice and leave the other flags alone: 0x0041 with comparison 0x0080 becomes 0x0081.
    if (comparison & ~0x00C0u) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    Flags = static_cast<std::uint16_t>((Flags & ~0x00C0) | comparison);
    return 0;
}

// Sets or clears the given bits and keeps the rest: clearing 0x0004 in 0x0005 leaves 0x0001.
void WYVFFindOptions::SetFlag(unsigned short bits, int on) {
    Flags = static_cast<std::uint16_t>(on ? (Flags | bits) : (Flags & ~bits));
}
