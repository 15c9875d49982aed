// Note-link lists: {WORD type 7, WORD count n, n NOTELINKs of 40 bytes}. Every change builds
// the whole new value in new engine memory; the value of an item of a note record is then
// replaced, a free-standing value is swapped for it. The stored count is checked against the
// value's size before any entry is read.
#include "wylinks.h"
#include "wynoteint.h"
#include "wylibrary.h"

namespace {

constexpr std::uint32_t kLinkSize = sizeof(NOTELINK);
constexpr std::uint32_t kHeader = 4;  // type word and count
// The most entries a value (at most 0xFFFF bytes) holds.
constexpr std::uint32_t kMaxLinks = (ITEM_MAX_VALUE - kHeader) / kLinkSize;

}  // namespace

WYLinks::WYLinks() = default;

WYLinks::WYLinks(const WYLinks& other) : WYItem(other) {}

// The handle starts null and is bound only after the type check, so a refused item is never
// attached.
WYLinks::WYLinks(const WYItem& item) : WYItem() {
    wy::RequireStarted();
    if (!item.IsType(WYITEMTYPE_NOTELINKS)) wy::Throw(WYERR_CONVERSION);
    WYItem::operator=(item);
}

// A null body gives a null list and needs no started library; another body must be of the link
// list type.
WYLinks::WYLinks(WYItemBody* body) : WYItem() {
    if (!body) return;
    wy::RequireStarted();
    if (WYItemTypeFromQSFType(body->GetTypeWord(), body->GetFlags(), body->GetClassID()) != WYITEMTYPE_NOTELINKS)
        wy::Throw(WYERR_CONVERSION);
    WYItem::operator=(body);
}

WYLinks::~WYLinks() = default;

WYLinks& WYLinks::operator=(const WYLinks& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

// An item without a body skips the type check and is assigned as it is. The check comes before the
// assignment, so a refused item leaves this handle unchanged.
WYLinks& WYLinks::operator=(const WYItem& item) {
    if (&item == this) return *this;
    if (item.GetBody() && !item.IsType(WYITEMTYPE_NOTELINKS)) wy::Throw(WYERR_CONVERSION);
    WYItem::operator=(item);
    return *this;
}

WYLinks& WYLinks::operator=(WYItemBody* body) {
    if (body &&
        WYItemTypeFromQSFType(body->GetTypeWord(), body->GetFlags(), body->GetClassID()) != WYITEMTYPE_NOTELINKS)
        wy::Throw(WYERR_CONVERSION);
    WYItem::operator=(body);
    return *this;
}

WYCLASSID WYLinks::GetClassID() const { return WYCLASSID_WYLINKS; }

// Copies the entries out, so the value is locked only during this call and callers can change the
// vector freely. Thrown failures are turned into the returned status, and the vector stays empty
// when the value is refused.
unsigned long WYLinks::ReadEntries(std::vector<NOTELINK>* entries) const {
    entries->clear();
    WYItemBody* body = GetItemBody();
    if (!body) return WYERR_OBJECT_NOT_INITIALIZED;
    try {
        body->GetValueBlockID();  // 0xC0000040 without a value
        const wy::ValueLock lock(body);
        const std::uint32_t size = body->GetValueSize();
        // The count word can be read only if the 4 header bytes are there.
        if (size < kHeader) return WYERR_CORRUPT;
        const std::uint32_t count = wy::ReadWord(lock.get() + 2);
        // A count of 3 needs 4 + 3 * 40 = 124 bytes; a shorter value is corrupt, while extra bytes
        // at the end are ignored. The count is at most 65535, so the product fits in 32 bits.
        if (kHeader + count * kLinkSize > size) return WYERR_CORRUPT;
        entries->resize(count);
        if (count) std::memcpy(entries->data(), lock.get() + kHeader, count * kLinkSize);
    } catch (unsigned long thrown) {
        return thrown;
    }
    return 0;
}

// Writes the whole list into new memory and then gives that memory to the body, so a failed
// allocation leaves the old value untouched. Returns the plain status; the public methods pass it
// through WYCheckStatus.
unsigned long WYLinks::Store(const std::vector<NOTELINK>& entries) {
    // The limit is 1638 links: 4 + 1638 * 40 = 65524 bytes fit in 0xFFFF, one more link would need
    // 65564. It also keeps the count within its WORD.
    if (entries.size() > kMaxLinks) return ERR_TOO_BIG;
    const std::uint32_t size = kHeader + static_cast<std::uint32_t>(entries.size()) * kLinkSize;
    MEMHANDLE handle = NULLHANDLE;
    const STATUS status = EngMemAlloc(0, size, &handle);
    if (status != NOERROR) return status;
    {
        const wy::MemLock lock(handle);
        if (!lock.get()) {
            wy::Unreported(EngMemFree(handle));
            return WYERR_ITEM_NO_VALUE;
        }
        wy::WriteWord(lock.get(), TYPE_LINK_LIST);
        wy::WriteWord(lock.get() + 2, static_cast<WORD>(entries.size()));
        if (!entries.empty()) std::memcpy(lock.get() + kHeader, entries.data(), entries.size() * kLinkSize);
    }
    // The lock's block has ended here, so the memory is unlocked before a body takes it over.
    // Three cases follow: no body yet, an item of a note record, and a free-standing value.
    WYItemBody* body = GetItemBody();
    if (!body) {
        // A new free-standing value that owns its memory.
        try {
            body = new WYItemBody();
        } catch (unsigned long thrown) {
            // No body has taken the memory yet, so it must be freed here.
            wy::Unreported(EngMemFree(handle));
            return thrown;
        }
        body->AdoptValue(handle, TYPE_LINK_LIST, size);
        body->SetDirty(1);
        WYItem::Assign(nullptr, body);
        return 0;
    }
    if (IsNoteItem()) return body->ReplaceValue(BLOCKID{handle, 0}, size);  // takes the memory over
    // A free-standing value keeps its body; only the memory behind it is exchanged, and the body
    // is marked as changed.
    body->AdoptValue(handle, TYPE_LINK_LIST, size);
    body->SetDirty(1);
    return 0;
}

// A null list counts as 0, but a body with a missing or corrupt value throws. The count comes from
// a full read of the entries, so keep it out of loop conditions.
unsigned long WYLinks::GetCount() const {
    if (!Body) return 0;
    std::vector<NOTELINK> entries;
    const unsigned long status = ReadEntries(&entries);
    if (status) wy::Throw(status);
    return static_cast<unsigned long>(entries.size());
}

// Gives a copy, so changing the result does not change the list. Each call reads the whole list
// again.
NOTELINK WYLinks::operator[](unsigned long index) const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    std::vector<NOTELINK> entries;
    const unsigned long status = ReadEntries(&entries);
    if (status) wy::Throw(status);
    if (index >= entries.size()) wy::Throw(WYERR_INVALID_PARAMETER);
    return entries[index];
}

// Inserts at the current count. A null list has count 0, which leads Insert to SetValue and so to
// a new free-standing value.
unsigned long WYLinks::Append(const NOTELINK& link) {
    unsigned long count = 0;
    try {
        count = GetCount();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return Insert(count, link);
}

unsigned long WYLinks::Append(const WYLinks& other) {
    if (!other.Body) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long count = 0;
    try {
        count = GetCount();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return Insert(count, other);
}

// Does the same as Append but throws the failure, because the return value is needed for chaining.
WYLinks& WYLinks::operator<<(const NOTELINK& link) {
    const unsigned long status = Append(link);
    if (status) wy::Throw(status);
    return *this;
}

WYLinks& WYLinks::operator<<(const WYLinks& other) {
    if (!other.Body) wy::Throw(WYERR_INVALID_PARAMETER);
    const unsigned long status = Append(other);
    if (status) wy::Throw(status);
    return *this;
}

// A null list accepts only index 0 and then becomes a list of one link.
unsigned long WYLinks::Insert(unsigned long index, const NOTELINK& link) {
    if (!Body) return index == 0 ? SetValue(link) : WYCheckStatus(WYERR_INVALID_PARAMETER);
    std::vector<NOTELINK> entries;
    const unsigned long status = ReadEntries(&entries);
    if (status) return WYCheckStatus(status);
    // An index equal to the size is valid and appends; with 3 entries, 0 to 3 are accepted and 4
    // is refused.
    if (index > entries.size()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), link);
    return WYCheckStatus(Store(entries));
}

// Both lists are read into separate vectors before anything is stored, so a list can be inserted
// into itself: A, B with itself inserted at 1 becomes A, A, B, B.
unsigned long WYLinks::Insert(unsigned long index, const WYLinks& other) {
    if (!other.Body) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!Body) return index == 0 ? SetValue(other) : WYCheckStatus(WYERR_INVALID_PARAMETER);
    std::vector<NOTELINK> entries;
    std::vector<NOTELINK> inserted;
    unsigned long status = ReadEntries(&entries);
    if (status == 0) status = other.ReadEntries(&inserted);
    if (status) return WYCheckStatus(status);
    if (index > entries.size()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), inserted.begin(), inserted.end());
    return WYCheckStatus(Store(entries));
}

// The range is tested by subtraction because index + count could wrap around. The test of index
// must come first, or the subtraction itself would wrap. With 5 entries and index 3, a count of 2
// passes and 3 is refused.
unsigned long WYLinks::Delete(unsigned long index, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    std::vector<NOTELINK> entries;
    const unsigned long status = ReadEntries(&entries);
    if (status) return WYCheckStatus(status);
    // A list is never emptied this way; removing nothing is refused as well.
    if (count == 0 || index > entries.size() || count > entries.size() - index || count == entries.size())
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index),
                  entries.begin() + static_cast<std::ptrdiff_t>(index + count));
    return WYCheckStatus(Store(entries));
}

// Removes the entries at the given positions, all counted in the list as it was before the call.
// The positions must be strictly ascending, which also rules out duplicates.
unsigned long WYLinks::Delete(unsigned long count, unsigned long* indexes) {
    if (count == 0 || !indexes) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    for (unsigned long i = 1; i < count; ++i)
        if (indexes[i - 1] >= indexes[i]) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    std::vector<NOTELINK> entries;
    const unsigned long status = ReadEntries(&entries);
    if (status) return WYCheckStatus(status);
    // Because the positions ascend, the last is the largest and checking it covers them all. A
    // count that reaches the size would empty the list and is refused.
    if (count >= entries.size() || indexes[count - 1] >= entries.size()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    std::vector<NOTELINK> kept;
    unsigned long next = 0;
    // Walks entries and positions side by side; next moves on only at a match. With 5 entries and
    // positions 1 and 3, entries 0, 2 and 4 are kept.
    for (unsigned long i = 0; i < entries.size(); ++i) {
        if (next < count && indexes[next] == i) {
            ++next;
            continue;
        }
        kept.push_back(entries[i]);
    }
    return WYCheckStatus(Store(kept));
}

// Replaces the whole list by this one link, whether or not the handle already has a body.
unsigned long WYLinks::SetValue(const NOTELINK& link) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    return WYCheckStatus(Store(std::vector<NOTELINK>{link}));
}

// Copies the entries, so the two lists do not share a value afterwards. Unlike Delete, this can
// leave an empty list: an other with count 0 is stored as the 4 header bytes alone.
unsigned long WYLinks::SetValue(const WYLinks& other) {
    if (!other.Body) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    std::vector<NOTELINK> entries;
    const unsigned long status = other.ReadEntries(&entries);
    if (status) return WYCheckStatus(status);
    return WYCheckStatus(Store(entries));
}
