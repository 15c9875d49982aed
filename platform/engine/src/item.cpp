// Items of an open note: kept in stored order, the values read from the database packed in
// the note's pools and every other value in an engine memory block of its own, so that adding,
// deleting or resizing one item never moves another; their stored form and value layouts; the
// text calls.
#include "storage.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace {

constexpr WORD kValueMemoryType = 0x4000;
constexpr size_t kMaxName = 255;
// The limit includes the type word, so the longest text is 65533 bytes.
constexpr DWORD kMaxTextValue = 0xFFFF;
// First DWORD of the stored form that carries change stamps (the older form starts with the
// item count, which can never be this large).
constexpr DWORD kStampedForm = 0xFFFFFFFEu;

// The result points into note.items, so adding or removing an item makes it invalid.
Item* firstNamed(Note& note, const char* name, size_t length) {
    for (Item& item : note.items)
        if (sameName(item.name, name, length)) return &item;
    return nullptr;
}

void putWord(std::string& s, WORD w) {
    s += static_cast<char>(w & 0xFF);
    s += static_cast<char>(w >> 8);
}

// Points into the item's value without copying and without a terminator; use it only while that
// value's block stays in place.
struct TextEntry {
    const char* text;
    WORD length;
};

// The entries of a text list value {type, WORD count, WORD lengths[count], texts}; false
// when the stored count or lengths do not fit the value.
bool textListEntries(const uint8_t* value, DWORD length, std::vector<TextEntry>* entries) {
    entries->clear();
    if (length < 4) return false;
    WORD count = readWord(value + 2);
    size_t texts = 4 + 2 * static_cast<size_t>(count);
    if (texts > length) return false;
    // Texts follow the length table without gaps: for "a" and "bc" the table ends at 8, the texts
    // start at 8 and 9, and the value needs 11 bytes.
    size_t at = texts;
    for (WORD i = 0; i < count; ++i) {
        WORD n = readWord(value + 4 + 2 * i);
        if (at + n > length) return false;
        entries->push_back({reinterpret_cast<const char*>(value + at), n});
        at += n;
    }
    return true;
}

// The text entries of a text or text-list item; false for other types and malformed lists.
bool itemTexts(const Item& item, std::vector<TextEntry>* entries) {
    const uint8_t* value = itemValue(item);
    if (!value) return false;
    WORD type = readWord(value);
    if (type == TYPE_TEXT) {
        // A single text is treated as a list of one entry, even when it is empty, so the callers
        // need no case of their own for it.
        entries->assign(1, {reinterpret_cast<const char*>(value + 2), static_cast<WORD>(item.length - 2)});
        return true;
    }
    return type == TYPE_TEXT_LIST && textListEntries(value, item.length, entries);
}

// Copies text into a terminated buffer, cut at a character boundary when it does not fit.
WORD copyCut(const char* text, size_t length, char* buffer, WORD size) {
    if (!buffer || size == 0) return 0;
    size_t n = length < size ? length : size - 1u;
    // text[n] is the first byte left out. If it is a UTF-8 continuation byte the cut would split a
    // character, so n moves back to that character's start: a two-byte character in a buffer of
    // size 2 yields an empty string.
    if (n < length)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return static_cast<WORD>(n);
}

// Position of the live item with an order key in note.items, or items.size().
size_t positionOf(const Note& note, uint64_t order) {
    // The binary search relies on note.items being sorted by order: new items get the next higher
    // key and go to the end, and erasing keeps the sequence. A deleted item's key finds its
    // successor, hence the equality test below.
    auto it = std::lower_bound(note.items.begin(), note.items.end(), order,
                               [](const Item& i, uint64_t o) { return i.order < o; });
    if (it == note.items.end() || it->order != order) return note.items.size();
    return static_cast<size_t>(it - note.items.begin());
}

// A slot for a new item: never one a live item holds; deleted items' slots are used again only
// after the 16-bit slot numbers have gone round once.
WORD newSlot(Note& note) {
    for (;;) {
        WORD slot = note.nextSlot++;
        // Slot 0 is never handed out, so the count goes from 0xFFFF back to 1. adoptItem refuses
        // to go beyond 0xFFFE items, which leaves a free number for this loop to find.
        if (note.nextSlot == 0) note.nextSlot = 1;
        if (slot == 0) continue;
        if (!findItem(note, slot)) return slot;
    }
}

STATUS textValue(const char* text, WORD length, std::string* value) {
    if (!text) return ERR_BAD_PARAM;
    // The terminator is not stored; with an explicit length the text may contain zero bytes.
    size_t n = length == TEXT_NUL_TERMINATED ? std::strlen(text) : length;
    if (n + 2 > kMaxTextValue) return ERR_TOO_BIG;
    value->clear();
    putWord(*value, TYPE_TEXT);
    value->append(text, n);
    return NOERROR;
}

// Does no checking of its own; adoptItem does that first. The pointer in *added is good only until
// note.items changes again.
STATUS addItem(Note& note, const std::string& name, WORD flags, MEMHANDLE value, DWORD length, Item** added) {
    Item item;
    item.name = name;
    item.flags = flags;
    item.slot = newSlot(note);
    item.order = note.nextOrder++;
    item.value = value;
    item.length = length;
    item.modified = nowHundredths();
    if (MemBlock* block = findMem(value)) block->owned = true;
    if (item.slot >= note.slotOrder.size()) {
        // Grows the table to twice the slot number, so that a run of new items does not reallocate
        // it each time: slot 16 with a capacity of 16 reserves 32.
        if (note.slotOrder.capacity() <= item.slot) note.slotOrder.reserve(std::max<size_t>(16, 2u * item.slot));
        note.slotOrder.resize(item.slot + size_t{1}, 0);
    }
    // Overwrites the key of a deleted item that had this slot before, so the slot now leads to the
    // new item.
    note.slotOrder[item.slot] = item.order;
    if (note.items.capacity() == 0) note.items.reserve(8);
    note.items.push_back(std::move(item));
    if (added) *added = &note.items.back();
    return NOERROR;
}

// Walks serialised items: calls visit(name, nameLength, flags, value, valueLength, stamp) for
// each (stamp -1 when the form has none); false when the bytes do not add up.
template <class Visit>
bool walkStored(const uint8_t* bytes, size_t size, Visit visit) {
    if (size == 0) return true;  // no items at all
    if (!bytes || size < 4) return false;
    size_t at = 4;
    DWORD count = readDword(bytes);
    bool stamped = count == kStampedForm;
    if (stamped) {
        if (size < 8) return false;
        count = readDword(bytes + 4);
        at = 8;
    }
    size_t fixed = stamped ? 16 : 8;
    for (DWORD i = 0; i < count; ++i) {
        // at never exceeds size, so comparing what is left by subtraction cannot overflow,
        // whatever lengths the bytes claim.
        if (size - at < fixed) return false;
        WORD flags = readWord(bytes + at);
        WORD nameLength = readWord(bytes + at + 2);
        DWORD valueLength = readDword(bytes + at + 4);
        int64_t stamp = -1;
        if (stamped) stamp = static_cast<int64_t>(readDword(bytes + at + 8) | (uint64_t(readDword(bytes + at + 12)) << 32));
        at += fixed;
        // A value needs at least its type word. The name is checked against the remaining bytes
        // before it is subtracted from them and before memchr reads it.
        if (nameLength == 0 || nameLength > kMaxName || valueLength < 2 || size - at < nameLength ||
            size - at - nameLength < valueLength || std::memchr(bytes + at, 0, nameLength))
            return false;  // (a zero byte would cut the name where callers read it as text)
        const char* name = reinterpret_cast<const char*>(bytes + at);
        at += nameLength;
        // A visitor returning false ends the walk, and the walk then returns false as well; a
        // caller that stops on purpose has to keep its own result.
        if (!visit(name, nameLength, flags, bytes + at, valueLength, stamp)) return false;
        at += valueLength;
    }
    // Bytes left over after the last item also make the form invalid. By then the visitor has seen
    // every item, so callers must not take a visit as proof that the whole is well formed.
    return at == size;
}

// The parent named by a "$REF" value {type 4, WORD count, UNIVERSALNOTEID[count]}.
bool refParent(const uint8_t* value, DWORD length, UNIVERSALNOTEID* parent) {
    // Only the first ID has to fit, since only that one is read; a count larger than the value
    // holds is not rejected here.
    if (length < 4 + sizeof(UNIVERSALNOTEID) || readWord(value) != TYPE_NOTE_REFS || readWord(value + 2) == 0)
        return false;
    std::memcpy(parent, value + 4, sizeof *parent);
    return true;
}

}  // namespace

// Folds ASCII letters only and compares all other bytes exactly, so accented UTF-8 letters that
// differ in case are different names.
bool sameName(const std::string& a, const char* b, size_t length) {
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Zero bytes are refused because walkStored rejects a stored name that contains one: such an item
// could be written but not read back.
STATUS checkName(const char* name, size_t length) {
    if (!name || length == 0 || std::memchr(name, 0, length)) return ERR_BAD_PARAM;
    return length > kMaxName ? ERR_TOO_BIG : NOERROR;
}

// Order 0 means that the slot has held no item since the table was last cleared; a deleted item's
// slot keeps its old key.
uint64_t orderOfSlot(const Note& note, WORD slot) {
    return slot < note.slotOrder.size() ? note.slotOrder[slot] : 0;
}

Item* findItem(Note& note, WORD slot) {
    const uint64_t order = orderOfSlot(note, slot);
    if (order == 0) return nullptr;
    size_t at = positionOf(note, order);
    // The key may belong to a deleted item, in which case positionOf finds nothing; the slot
    // comparison also makes sure that key and item agree.
    if (at == note.items.size() || note.items[at].slot != slot) return nullptr;
    return &note.items[at];
}

STATUS itemOf(BLOCKID block, Note** note, Item** item) {
    Note* n = findNote(block.pool);
    if (!n) return ERR_BAD_HANDLE;
    *note = n;
    // Tells two failures apart: a slot with no key was not given to an item, while a key without a
    // live item means that the item was deleted.
    if (orderOfSlot(*n, block.block) == 0) return ERR_BAD_PARAM;
    *item = findItem(*n, block.block);
    return *item ? NOERROR : ERR_ITEM_NOT_FOUND;
}

// Returns null when the block is gone or the item's range does not lie within it. A result that is
// not null has at least the two bytes of the type word, which callers read without another check.
const uint8_t* itemValue(const Item& item) {
    MemBlock* block = findMem(item.value);
    if (!block || item.length < 2 || block->size < item.offset || block->size - item.offset < item.length)
        return nullptr;
    return block->data + item.offset;
}

STATUS appendItem(Note& note, const std::string& name, WORD flags, const void* value, DWORD length, Item** added) {
    if (!value || length < 2) return ERR_BAD_PARAM;
    MEMHANDLE h;
    if (STATUS st = newMem(kValueMemoryType, value, length, &h)) return st;
    STATUS st = adoptItem(note, name, flags, h, length, added);
    // adoptItem takes the block over only on success, so a failure leaves it to be freed here.
    if (st) removeHandle(h);
    return st;
}

// Takes over a block that already holds the value, type word first. On any error the caller still
// has the handle and must free it.
STATUS adoptItem(Note& note, const std::string& name, WORD flags, MEMHANDLE value, DWORD length, Item** added) {
    if (STATUS st = checkName(name.data(), name.size())) return st;
    MemBlock* block = findMem(value);
    if (!block || length < 2 || block->size < length) return ERR_BAD_PARAM;
    if (note.items.size() >= 0xFFFE) return ERR_TOO_BIG;
    return addItem(note, name, flags, value, length, added);
}

void releaseValue(Item& item) {
    // A pooled value shares its block with other items, so only the reference is dropped; its
    // bytes stay in the pool until freeItems removes the whole pool.
    if (!item.pooled) removeHandle(item.value);
    item.value = NULLHANDLE;
    item.offset = 0;
    item.pooled = false;
}

// Name, flags, slot and order stay as they are, so a block ID that names this item now leads to
// the new value. The new handle must not be the item's present one, which is released first.
void replaceValue(Item& item, MEMHANDLE value, DWORD length) {
    releaseValue(item);
    if (MemBlock* block = findMem(value)) block->owned = true;
    item.value = value;
    item.length = length;
    item.changed = true;
    item.modified = nowHundredths();
}

// Erasing shifts the items behind it and makes pointers to them invalid. The slotOrder entry
// stays, which is how itemOf recognises a deleted item.
void removeItem(Note& note, size_t index) {
    releaseValue(note.items[index]);
    note.items.erase(note.items.begin() + static_cast<std::ptrdiff_t>(index));
}

// Stored form: DWORD 0xFFFFFFFE, DWORD item count, then per item WORD flags, WORD name length,
// DWORD value length, 64-bit change stamp, the name, the value (type word first);
// little-endian. The older form without stamps (DWORD count, then WORD flags, WORD name
// length, DWORD value length, name, value) is still read.
STATUS encodeItems(const Note& note, const std::vector<int64_t>& stamps, std::string* bytes) {
    bytes->clear();
    // A note without items is stored as no bytes at all, which walkStored accepts as an empty
    // list.
    if (note.items.empty()) return NOERROR;
    size_t total = 8;
    // The buffer is sized exactly, since the writes below go through a bare pointer: one item with
    // a 4-byte name and a 10-byte value takes 8 + 16 + 4 + 10 = 38 bytes.
    for (const Item& item : note.items) total += 16 + item.name.size() + item.length;
    bytes->resize(total);
    auto* out = reinterpret_cast<uint8_t*>(&(*bytes)[0]);
    // Writing byte by byte gives little-endian output on any host; dword sends its low half first
    // for the same reason.
    auto word = [&out](WORD w) {
        out[0] = static_cast<uint8_t>(w & 0xFF);
        out[1] = static_cast<uint8_t>(w >> 8);
        out += 2;
    };
    auto dword = [&word](DWORD d) {
        word(static_cast<WORD>(d & 0xFFFF));
        word(static_cast<WORD>(d >> 16));
    };
    dword(kStampedForm);
    dword(static_cast<DWORD>(note.items.size()));
    for (size_t i = 0; i < note.items.size(); ++i) {
        const Item& item = note.items[i];
        const uint8_t* value = itemValue(item);
        if (!value) {
            bytes->clear();
            return ERR_CORRUPT;
        }
        word(item.flags);
        word(static_cast<WORD>(item.name.size()));
        dword(item.length);
        // stamps runs parallel to note.items and must have an entry for each item.
        auto stamp = static_cast<uint64_t>(stamps[i]);
        dword(static_cast<DWORD>(stamp));
        dword(static_cast<DWORD>(stamp >> 32));
        std::memcpy(out, item.name.data(), item.name.size());
        out += item.name.size();
        std::memcpy(out, value, item.length);
        out += item.length;
    }
    return NOERROR;
}

STATUS decodeItems(Note& note, const uint8_t* bytes, size_t size, int64_t fallbackStamp) {
    // The old items go before the new bytes are checked, so corrupt input leaves the note empty.
    freeItems(note);
    // The values are packed into pools one after the other; a value that would start past the
    // 16-bit offset of a block ID opens the next pool. A first walk sizes the pools.
    std::vector<DWORD> fullPools;  // sizes of the pools before the last (usually none)
    DWORD lastPool = 0;
    size_t count = 0;
    bool ok = walkStored(bytes, size, [&](const char*, WORD, WORD, const uint8_t*, DWORD length, int64_t) {
        // Tests where the next value would start, not where it ends, so a pool may grow past 64
        // KB: values of 60000 and 10000 bytes share a pool, and a third one opens the next.
        if (lastPool > 0xFFFF) {
            fullPools.push_back(lastPool);
            lastPool = 0;
        }
        lastPool += length;
        ++count;
        return true;
    });
    // The second walk relies on this check: the bytes are known to be well formed, so only a
    // failed allocation can stop it, and st reports that.
    if (!ok) return ERR_CORRUPT;
    note.items.reserve(count);
    note.slotOrder.reserve(note.nextSlot + count + 1);
    MemBlock* pool = nullptr;
    DWORD used = 0;
    STATUS st = NOERROR;
    walkStored(bytes, size,
               [&](const char* name, WORD nameLength, WORD flags, const uint8_t* value, DWORD length, int64_t stamp) {
                   // Has to match the test in the first walk, or the pool sizes worked out there
                   // would not fit the values copied here.
                   if (!pool || used > 0xFFFF) {
                       MEMHANDLE h;
                       const size_t index = note.pools.size();
                       // freeItems has emptied note.pools, so its size is the number of the pool
                       // about to be made, and the one after all full pools takes lastPool.
                       const DWORD poolSize = index < fullPools.size() ? fullPools[index] : lastPool;
                       if ((st = newMem(kValueMemoryType, nullptr, poolSize, &h))) return false;
                       note.pools.push_back(h);
                       pool = findMem(h);
                       pool->owned = true;
                       // The items still to come are an upper bound for the values in this pool,
                       // so the list of extents does not reallocate while it fills.
                       pool->extents.reserve(count - note.items.size());
                       used = 0;
                   }
                   std::memcpy(pool->data + used, value, length);
                   pool->extents.emplace_back(used, used + length);
                   Item item;
                   item.name.assign(name, nameLength);
                   item.flags = flags;
                   item.slot = newSlot(note);
                   item.order = note.nextOrder++;
                   item.value = note.pools.back();
                   item.offset = used;
                   item.length = length;
                   item.pooled = true;
                   // The older form carries no stamps, so walkStored passes -1 and the caller's
                   // fallback is used.
                   item.modified = stamp < 0 ? fallbackStamp : stamp;
                   item.changed = false;
                   if (item.slot >= note.slotOrder.size()) note.slotOrder.resize(item.slot + size_t{1}, 0);
                   note.slotOrder[item.slot] = item.order;
                   note.items.push_back(std::move(item));
                   Item& added = note.items.back();
                   // Taken once the value is in the pool, because itemHash reads it through
                   // itemValue; it is the hash of the item as stored.
                   added.savedHash = itemHash(added);
                   used += length;
                   return true;
               });
    return st;
}

bool storedParent(const uint8_t* bytes, size_t size, UNIVERSALNOTEID* parent) {
    bool found = false;
    // The walk's own result is ignored, because stopping at "$REF" makes it false; damage behind
    // that item is therefore not noticed.
    walkStored(bytes, size, [&](const char* name, WORD nameLength, WORD, const uint8_t* value, DWORD length, int64_t) {
        if (nameLength != 4 || !sameName("$REF", name, 4)) return true;
        found = refParent(value, length, parent);
        return false;  // the first "$REF" decides
    });
    return found;
}

bool noteParent(const Note& note, UNIVERSALNOTEID* parent) {
    for (const Item& item : note.items) {
        if (!sameName(item.name, "$REF", 4)) continue;
        const uint8_t* value = itemValue(item);
        // The first "$REF" decides here too: if its value is unusable the answer is false, even if
        // another one follows.
        return value && refParent(value, item.length, parent);
    }
    return false;
}

// A change detector, never stored: eight bytes at a time with a multiply-rotate mix.
uint64_t itemHash(const Item& item) {
    constexpr uint64_t kMul1 = 0x9E3779B97F4A7C15ull, kMul2 = 0xC2B2AE3D27D4EB4Full;
    // Flags and length go into the start value and the bytes are mixed in below; the name is not
    // covered. If the value cannot be read, the hash rests on flags and length alone.
    uint64_t h = 0xcbf29ce484222325ull ^ (static_cast<uint64_t>(item.flags) * kMul1) ^ item.length;
    auto mix = [&h](uint64_t k) {
        k *= kMul2;
        k = (k << 31) | (k >> 33);
        h ^= k * kMul1;
        h = ((h << 27) | (h >> 37)) * 5 + 0x52DCE729;
    };
    if (const uint8_t* value = itemValue(item)) {
        DWORD i = 0;
        for (; i + 8 <= item.length; i += 8) {
            uint64_t k;
            std::memcpy(&k, value + i, 8);
            mix(k);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, value + i, item.length - i);
        // The tail is 0 to 7 bytes, and its count goes into the top byte, so trailing zero bytes
        // still make a difference. A 10-byte value takes one full step and a tail of 2.
        mix(tail ^ (static_cast<uint64_t>(item.length - i) << 56));
    }
    h ^= h >> 33;
    h *= kMul2;
    h ^= h >> 29;
    return h;
}

// Same ASCII-only folding as sameName, for names that are views into stored bytes.
bool sameItemName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The references point into bytes, which must outlive them. After ERR_CORRUPT the list may still
// hold the items read before the fault.
STATUS parseItems(const uint8_t* bytes, size_t size, std::vector<ItemRef>* items) {
    items->clear();
    bool ok = walkStored(bytes, size,
                         [&](const char* name, WORD nameLength, WORD flags, const uint8_t* value, DWORD length, int64_t) {
                             ItemRef ref;
                             ref.name = std::string_view(name, nameLength);
                             ref.flags = flags;
                             ref.value = value;
                             ref.length = length;
                             items->push_back(ref);
                             return true;
                         });
    return ok ? NOERROR : ERR_CORRUPT;
}

STATUS checkValue(const uint8_t* value, DWORD length) {
    if (!value || length < 2) return ERR_CORRUPT;
    std::vector<TextEntry> entries;
    uint64_t need = 0;
    switch (readWord(value)) {
    case TYPE_TEXT_LIST:
        return textListEntries(value, length, &entries) ? NOERROR : ERR_CORRUPT;
    case TYPE_NUMBER:
    case TYPE_TIME:
        // Either the type word alone or the type word with one 8-byte value.
        return length == 2 || length == 10 ? NOERROR : ERR_CORRUPT;
    case TYPE_NUMBER_RANGE:
    case TYPE_TIME_RANGE:
        if (length < 6) return ERR_CORRUPT;
        // Two counts follow the type word, for 8-byte single values and 16-byte ranges: one value
        // and two ranges need 6 + 8 + 32 = 46 bytes. A longer value passes.
        need = 6 + 8 * uint64_t(readWord(value + 2)) + 16 * uint64_t(readWord(value + 4));
        break;
    case TYPE_NOTE_REFS:
        if (length < 4) return ERR_CORRUPT;
        need = 4 + sizeof(UNIVERSALNOTEID) * uint64_t(readWord(value + 2));
        break;
    case TYPE_LINK_LIST:
        if (length < 4) return ERR_CORRUPT;
        need = 4 + sizeof(NOTELINK) * uint64_t(readWord(value + 2));
        break;
    default:
        // Types without a rule here pass as long as they have their type word.
        return NOERROR;
    }
    return need <= length ? NOERROR : ERR_CORRUPT;
}

bool titleText(const Note& note, std::string* title) {
    for (const Item& item : note.items) {
        if (!sameName(item.name, "$TITLE", 6)) continue;
        std::vector<TextEntry> entries;
        if (!itemTexts(item, &entries)) return false;
        title->clear();
        for (const TextEntry& e : entries) {
            // The separator depends on the text so far, so empty entries at the start leave no
            // '|': "", "A" and "B" give "A|B".
            if (!title->empty()) *title += '|';
            title->append(e.text, e.length);
        }
        return true;
    }
    return false;
}

void freeItems(Note& note) {
    for (Item& item : note.items) releaseValue(item);
    note.items.clear();
    note.slotOrder.clear();
    // Pools go after the items that refer to them. nextSlot and nextOrder are not reset, so items
    // added later carry on with new numbers.
    for (MEMHANDLE pool : note.pools) removeHandle(pool);
    note.pools.clear();
}

STATUS newItemValue(const void* bytes, DWORD length, MEMHANDLE* handle) {
    return newMem(kValueMemoryType, bytes, length, handle);
}

void putItemValue(Note& note, const std::string& name, MEMHANDLE value, DWORD length) {
    // The first item of the name takes the new value in its place; the others go.
    Item* first = firstNamed(note, name.data(), name.size());
    if (!first) {
        bool summaryFits = length <= ITEM_MAX_SUMMARY_VALUE;
        // This function takes charge of the handle in every case: it goes to an item or is freed
        // here, and the caller is not told which.
        if (adoptItem(note, name, summaryFits ? ITEM_SUMMARY : 0, value, length) != NOERROR) removeHandle(value);
        return;
    }
    replaceValue(*first, value, length);
    // Erasing can move the kept item, so it is known by its slot from here on, not by pointer or
    // index.
    WORD keep = first->slot;
    for (size_t i = note.items.size(); i-- > 0;)
        if (note.items[i].slot != keep && sameName(note.items[i].name, name.data(), name.size())) removeItem(note, i);
}

}  // namespace eng

using eng::Item;
using eng::Note;

extern "C" {

WORD EngItemGetText(NOTEHANDLE note, const char* name, char* buffer, WORD size) {
    ENG_ENTRY_NOFAIL("EngItemGetText");
    // Emptied before anything can fail, so a caller that ignores the returned length still finds a
    // terminated string.
    if (buffer && size) buffer[0] = 0;
    Note* n = eng::findNote(note);
    if (!n || !name || !buffer || size == 0) return 0;
    Item* item = eng::firstNamed(*n, name, std::strlen(name));
    std::vector<eng::TextEntry> entries;
    if (!item || !eng::itemTexts(*item, &entries)) return 0;
    std::string text;
    for (const eng::TextEntry& e : entries) {
        // Compares addresses to spot the first entry, so an empty first entry still gets its ';'
        // after it: "" and "A" give ";A".
        if (&e != &entries.front()) text += ';';
        text.append(e.text, e.length);
    }
    return eng::copyCut(text.data(), text.size(), buffer, size);
}

STATUS EngItemSetText(NOTEHANDLE note, const char* name, const char* text, WORD length) {
    ENG_ENTRY("EngItemSetText");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    // A null name gets length 0, and checkName then refuses it.
    size_t nameLength = name ? std::strlen(name) : 0;
    STATUS st = eng::checkName(name, nameLength);
    if (st) return st;
    std::string value;
    if ((st = eng::textValue(text, length, &value))) return st;
    auto size = static_cast<DWORD>(value.size());
    // A text too large for the summary is stored without the summary flag.
    bool summaryFits = size <= ITEM_MAX_SUMMARY_VALUE;
    Item* first = eng::firstNamed(*n, name, nameLength);
    if (!first) return eng::appendItem(*n, name, summaryFits ? ITEM_SUMMARY : 0, value.data(), size);
    // The first item of the name takes the new value in its place; the others go.
    MEMHANDLE h;
    // The new block is made before the old value is released, so running out of memory leaves the
    // item as it was.
    if ((st = eng::newMem(eng::kValueMemoryType, value.data(), size, &h))) return st;
    eng::replaceValue(*first, h, size);
    // The flag is only ever taken away from an existing item; a shorter text later does not bring
    // it back.
    if (!summaryFits) first->flags &= static_cast<WORD>(~ITEM_SUMMARY);
    WORD keep = first->slot;
    for (size_t i = n->items.size(); i-- > 0;)
        if (n->items[i].slot != keep && eng::sameName(n->items[i].name, name, nameLength)) eng::removeItem(*n, i);
    return NOERROR;
}

STATUS EngItemDeleteByName(NOTEHANDLE note, const char* name, WORD nameLength) {
    ENG_ENTRY("EngItemDeleteByName");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!name || nameLength == 0) return ERR_BAD_PARAM;
    bool deleted = false;
    // Going from the back means that an erase shifts only items already looked at, so none is
    // skipped. All items of the name go, not just the first.
    for (size_t i = n->items.size(); i-- > 0;) {
        if (eng::sameName(n->items[i].name, name, nameLength)) {
            eng::removeItem(*n, i);
            deleted = true;
        }
    }
    return deleted ? NOERROR : ERR_ITEM_NOT_FOUND;
}

WORD EngItemGetTextListCount(NOTEHANDLE note, const char* name) {
    ENG_ENTRY_NOFAIL("EngItemGetTextListCount");
    Note* n = eng::findNote(note);
    if (!n || !name) return 0;
    Item* item = eng::firstNamed(*n, name, std::strlen(name));
    std::vector<eng::TextEntry> entries;
    if (!item || !eng::itemTexts(*item, &entries)) return 0;
    // A plain text item counts as one entry, and 0 also stands for a missing item or one that is
    // not text.
    return static_cast<WORD>(entries.size());
}

WORD EngItemGetTextListEntry(NOTEHANDLE note, const char* name, WORD index, char* buffer, WORD size) {
    ENG_ENTRY_NOFAIL("EngItemGetTextListEntry");
    if (buffer && size) buffer[0] = 0;
    Note* n = eng::findNote(note);
    if (!n || !name || !buffer || size == 0) return 0;
    Item* item = eng::firstNamed(*n, name, std::strlen(name));
    std::vector<eng::TextEntry> entries;
    // index counts from 0. A result of 0 can mean an empty entry as well as a missing one, so
    // callers that care should ask for the count first.
    if (!item || !eng::itemTexts(*item, &entries) || index >= entries.size()) return 0;
    return eng::copyCut(entries[index].text, entries[index].length, buffer, size);
}

}  // extern "C"
