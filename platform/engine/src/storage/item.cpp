// Items of an open note: kept in stored order, the values read from the database packed in
// the note's pools and every other value in an engine memory block of its own, so that adding,
// deleting or resizing one item never moves another; their stored form and value layouts; the
// text calls.
#include "storage.h"

#include <atomic>

#include <algorithm>
#include <cstring>

namespace eng {
namespace {

constexpr WORD kValueMemoryType = 0x4000;
constexpr size_t kMaxName = kMaxItemName;
constexpr DWORD kMaxTextValue = 0xFFFF;
constexpr DWORD kStampedForm = kStoredStampedForm;

}  // namespace

const Item* firstItemNamed(const Note& note, std::string_view name) {
    for (const Item& item : note.items)
        if (sameItemName(item.name, name)) return &item;
    return nullptr;
}

Item* firstItemNamed(Note& note, std::string_view name) {
    return const_cast<Item*>(firstItemNamed(static_cast<const Note&>(note), name));
}

bool valueTexts(const uint8_t* value, DWORD length, std::vector<TextEntry>* entries) {
    entries->clear();
    if (!value || length < 2) return false;
    const WORD type = readWord(value);
    if (type == TYPE_TEXT) {
        entries->push_back({reinterpret_cast<const char*>(value + 2), static_cast<WORD>(length - 2)});
        return true;
    }
    return type == TYPE_TEXT_LIST && readTextList(value + 2, length - 2, entries);
}

namespace {

// The text entries of a text or text-list item; false for other types and malformed lists.
bool itemTexts(const Item& item, std::vector<TextEntry>* entries) {
    return valueTexts(itemValue(item), item.length, entries);
}

}  // namespace

WORD copyCut(const char* text, size_t length, char* buffer, WORD size) {
    if (!buffer || size == 0) return 0;
    size_t n = length < size ? length : size - 1u;
    if (n < length)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return static_cast<WORD>(n);
}

namespace {

// Position of the live item with an order key in note.items, or items.size().
size_t positionOf(const Note& note, uint64_t order) {
    auto it = std::lower_bound(note.items.begin(), note.items.end(), order,
                               [](const Item& i, uint64_t o) { return i.order < o; });
    if (it == note.items.end() || it->order != order) return note.items.size();
    return static_cast<size_t>(it - note.items.begin());
}

// A slot for a new item: never one a live item holds; deleted items' slots are used again only
// after the 16-bit slot numbers have gone round once. *next gets the note's next slot number
// once this one is taken.
WORD freeSlot(Note& note, WORD* next) {
    WORD candidate = note.nextSlot;
    for (;;) {
        WORD slot = candidate++;
        if (candidate == 0) candidate = 1;
        if (slot == 0) continue;
        if (!findItem(note, slot)) {
            *next = candidate;
            return slot;
        }
    }
}

STATUS textValue(const char* text, WORD length, std::string* value) {
    if (!text) return ERR_BAD_PARAM;
    size_t n = length == TEXT_NUL_TERMINATED ? std::strlen(text) : length;
    if (n + 2 > kMaxTextValue) return ERR_TOO_BIG;
    *value = textItemValue(std::string_view(text, n));
    return NOERROR;
}

// Appends the item; its value block (known to the caller) becomes the note's. Room is made
// first, so that once the note starts to change nothing can fail; the item is then made in
// place.
STATUS addItem(Note& note, std::string_view name, WORD flags, MEMHANDLE value, MemBlock* block, DWORD length,
               Item** added) {
    WORD nextSlot;
    const WORD slot = freeSlot(note, &nextSlot);
    // A new note usually gets a handful of items: the first room taken holds sixteen.
    if (slot >= note.slotOrder.size() && note.slotOrder.capacity() <= slot)
        note.slotOrder.reserve(std::max<size_t>(16, 2u * slot));
    if (note.items.size() == note.items.capacity()) note.items.reserve(std::max<size_t>(16, 2 * note.items.size()));
    std::string itemName(name);
    const int64_t modified = nowHundredths();
    if (slot >= note.slotOrder.size()) {
        if (slot == note.slotOrder.size())
            note.slotOrder.push_back(0);
        else
            note.slotOrder.resize(slot + size_t{1}, 0);
    }
    Item& item = note.items.emplace_back();
    item.name = std::move(itemName);
    item.flags = flags;
    item.slot = slot;
    item.value = value;
    item.length = length;
    item.modified = modified;
    item.order = note.nextOrder++;
    note.nextSlot = nextSlot;
    block->owned = true;
    note.slotOrder[slot] = item.order;
    itemListChanged();
    if (added) *added = &item;
    return NOERROR;
}

// Walks serialised items: calls visit(name, nameLength, flags, value, valueLength, stamp) for
// each (stamp -1 when the form has none); false when the bytes do not add up or visit says stop.
template <class Visit>
bool walkStored(const uint8_t* bytes, size_t size, Visit visit, bool checkNames = true) {
    if (size == 0) return true;  // no items at all
    DWORD count = 0;
    size_t at = 0;
    bool stamped = false;
    if (!readStoredStart(bytes, size, &count, &at, &stamped)) return false;
    StoredEntry e;
    for (DWORD i = 0; i < count; ++i) {
        if (!readStoredEntry(bytes, size, &at, stamped, checkNames, &e)) return false;
        if (!visit(e.name, e.nameLength, e.flags, e.value, e.valueLength, e.stamp)) return false;
    }
    return at == size;
}

// The parent named by a "$REF" value {type 4, WORD count, UNIVERSALNOTEID[count]}.
bool refParent(const uint8_t* value, DWORD length, UNIVERSALNOTEID* parent) {
    if (length < 4 + sizeof(UNIVERSALNOTEID) || readWord(value) != TYPE_NOTE_REFS || readWord(value + 2) == 0)
        return false;
    std::memcpy(parent, value + 4, sizeof *parent);
    return true;
}

}  // namespace

STATUS checkName(const char* name, size_t length) {
    if (!name || length == 0 || std::memchr(name, 0, length)) return ERR_BAD_PARAM;
    return length > kMaxName ? ERR_TOO_BIG : NOERROR;
}

uint64_t orderOfSlot(const Note& note, WORD slot) {
    return slot < note.slotOrder.size() ? note.slotOrder[slot] : 0;
}

Item* findItem(Note& note, WORD slot) {
    const uint64_t order = orderOfSlot(note, slot);
    if (order == 0) return nullptr;
    size_t at = positionOf(note, order);
    if (at == note.items.size() || note.items[at].slot != slot) return nullptr;
    return &note.items[at];
}

STATUS itemOf(BLOCKID block, Note** note, Item** item) {
    Note* n = findNote(block.pool);
    if (!n) return ERR_BAD_HANDLE;
    *note = n;
    if (orderOfSlot(*n, block.block) == 0) return ERR_BAD_PARAM;
    *item = findItem(*n, block.block);
    return *item ? NOERROR : ERR_ITEM_NOT_FOUND;
}

const uint8_t* itemValue(const Item& item) { return itemValueIn(findMem(item.value), item); }

STATUS appendItem(Note& note, std::string_view name, WORD flags, const void* value, DWORD length, Item** added) {
    if (!value || length < 2) return ERR_BAD_PARAM;
    HandleGuard h;
    if (STATUS st = newMem(kValueMemoryType, value, length, h.out())) return st;
    if (STATUS st = adoptItem(note, name, flags, h.get(), length, added)) return st;
    h.release();
    return NOERROR;
}

STATUS adoptItem(Note& note, std::string_view name, WORD flags, MEMHANDLE value, DWORD length, Item** added) {
    if (STATUS st = checkName(name.data(), name.size())) return st;
    MemBlock* block = findMem(value);
    if (!block || length < 2 || block->size < length) return ERR_BAD_PARAM;
    if (note.items.size() >= 0xFFFE) return ERR_TOO_BIG;
    return addItem(note, name, flags, value, block, length, added);
}

STATUS appendBlock(Note& note, std::string_view name, WORD flags, MEMHANDLE value, MemBlock* block, DWORD length,
                   Item** added) {
    if (note.items.size() >= 0xFFFE) return ERR_TOO_BIG;
    return addItem(note, name, flags, value, block, length, added);
}

AppendedItems::AppendedItems(Note& note)
    : note_(note), count_(note.items.size()), nextSlot_(note.nextSlot), nextOrder_(note.nextOrder) {}

AppendedItems::~AppendedItems() {
    if (kept_) return;
    while (note_.items.size() > count_) {
        note_.slotOrder[note_.items.back().slot] = 0;
        removeItem(note_, note_.items.size() - 1);
    }
    note_.nextSlot = nextSlot_;
    note_.nextOrder = nextOrder_;
}

namespace {
// Changed under the engine lock, read without it (EngItemGetListVersion).
std::atomic<uint64_t> g_itemListVersion{1};
}  // namespace

uint64_t itemListVersion() { return g_itemListVersion.load(std::memory_order_acquire); }
void itemListChanged() { g_itemListVersion.fetch_add(1, std::memory_order_release); }

void releaseValue(Item& item) {
    itemListChanged();
    if (!item.pooled) removeHandle(item.value);
    item.value = NULLHANDLE;
    item.offset = 0;
    item.pooled = false;
}

void replaceValue(Item& item, MEMHANDLE value, DWORD length) {
    releaseValue(item);
    if (MemBlock* block = findMem(value)) block->owned = true;
    item.value = value;
    item.length = length;
    item.changed = true;
    item.modified = nowHundredths();
}

void removeItem(Note& note, size_t index) {
    releaseValue(note.items[index]);
    note.items.erase(note.items.begin() + static_cast<std::ptrdiff_t>(index));
}

// Stored form: DWORD 0xFFFFFFFE, DWORD item count, then per item WORD flags, WORD name length,
// DWORD value length, 64-bit change stamp, the name, the value (type word first);
// little-endian. The older form without stamps (DWORD count, then WORD flags, WORD name
// length, DWORD value length, name, value) is still read.
STATUS encodeItems(const Note& note, const std::vector<int64_t>& stamps, std::string* bytes,
                   const std::vector<const uint8_t*>* values) {
    bytes->clear();
    if (note.items.empty()) return NOERROR;
    size_t total = 8;
    for (const Item& item : note.items) total += 16 + item.name.size() + item.length;
    bytes->resize(total);
    auto* out = reinterpret_cast<uint8_t*>(&(*bytes)[0]);
    auto word = [&out](WORD w) {
        writeWord(out, w);
        out += 2;
    };
    auto dword = [&out](DWORD d) {
        writeDword(out, d);
        out += 4;
    };
    dword(kStampedForm);
    dword(static_cast<DWORD>(note.items.size()));
    for (size_t i = 0; i < note.items.size(); ++i) {
        const Item& item = note.items[i];
        const uint8_t* value = values ? (*values)[i] : itemValue(item);
        if (!value) {
            bytes->clear();
            return ERR_CORRUPT;
        }
        word(item.flags);
        word(static_cast<WORD>(item.name.size()));
        dword(item.length);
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

STATUS decodeItems(Note& note, const uint8_t* bytes, size_t size, int64_t fallbackStamp, std::vector<uint8_t>* keep) {
    freeItems(note);
    itemListChanged();
    // Offsets into the stored bytes are kept in DWORDs (SQLite's values are smaller still).
    if (size > UINT32_MAX) return ERR_TOO_BIG;
    // The stored bytes are copied into the note's pools whole, a run of items at a time, and
    // each value is left where it lies in its run: one copy for a note's values instead of one
    // per value. A value that would start past the 16-bit offset of a block ID begins a new
    // run (usually there is one). A first walk makes the items, each with the place of its
    // value in the stored bytes; a second cuts them into runs and gives each run its pool.
    const uint8_t* const base = bytes;
    // Bytes the note takes over stay as read: the items' saved hashes are worked out from
    // them when a comparison first needs one, rather than for every item of every open.
    const bool kept = keep && keep->data() == bytes && keep->size() == size;
    // Room for the items the stored count announces (as many as the bytes can hold at most).
    DWORD announced = 0;
    size_t firstEntry = 0;
    bool stamped = false;
    if (readStoredStart(bytes, size, &announced, &firstEntry, &stamped))
        note.items.reserve(std::min<size_t>({announced, size / 11, 0xFFFE}));
    const size_t fixed = stamped ? 16 : 8;  // an entry's header
    bool tooMany = false;
    const bool ok = walkStored(bytes, size,
                               [&](const char* name, WORD nameLength, WORD flags, const uint8_t* value, DWORD length,
                                   int64_t stamp) {
                                   // A note holds fewer items than slot numbers: more are not a note's.
                                   if (note.items.size() >= 0xFFFE) return !(tooMany = true);
                                   if (note.items.size() == note.items.capacity())
                                       note.items.reserve(std::max<size_t>(16, 2 * note.items.size()));
                                   Item& item = note.items.emplace_back();
                                   item.name.append(name, nameLength);  // (empty: a new item)
                                   item.flags = flags;
                                   item.offset = static_cast<DWORD>(value - base);  // in the stored bytes, for now
                                   item.length = length;
                                   item.pooled = true;  // (no block of its own to free, whatever comes)
                                   item.modified = stamp < 0 ? fallbackStamp : stamp;
                                   item.changed = false;
                                   if (kept)
                                       item.storedAt = static_cast<DWORD>(
                                           reinterpret_cast<const uint8_t*>(name) - base - fixed);
                                   return true;
                               });
    if (!ok || tooMany) {
        freeItems(note);
        return ERR_CORRUPT;
    }
    // Slots follow on from the note's next slot (no item is live to be passed over; fewer than
    // 0xFFFF items, so none is given twice), order keys from its next order key.
    const size_t count = note.items.size();
    if (note.nextSlot == 0) note.nextSlot = 1;
    if (size_t{note.nextSlot} + count <= 0x10000) note.slotOrder.assign(note.nextSlot + count, 0);
    for (size_t first = 0; first < count;) {
        // The run: from its first item's name to the last value that starts within 64 KiB of it.
        const size_t start = note.items[first].offset - note.items[first].name.size();
        size_t last = first + 1;
        while (last < count && note.items[last].offset - start <= 0xFFFF) ++last;
        const size_t end = size_t{note.items[last - 1].offset} + note.items[last - 1].length;
        HandleGuard h;
        MemBlock* pool = nullptr;
        if (STATUS st = newMemBlock(kValueMemoryType, static_cast<DWORD>(end - start), h.out(), &pool)) {
            freeItems(note);
            return st;
        }
        note.pools.push_back(h.get());
        const MEMHANDLE handle = h.release();
        pool->owned = true;
        std::memcpy(pool->data, base + start, end - start);
        pool->extents.reserve(last - first);
        for (size_t i = first; i < last; ++i) {
            Item& item = note.items[i];
            item.value = handle;
            item.offset -= static_cast<DWORD>(start);
            pool->extents.emplace_back(item.offset, item.offset + item.length);
            item.slot = note.nextSlot++;
            if (note.nextSlot == 0) note.nextSlot = 1;
            item.order = note.nextOrder++;
            if (item.slot >= note.slotOrder.size()) note.slotOrder.resize(item.slot + size_t{1}, 0);
            note.slotOrder[item.slot] = item.order;
            if (!kept) item.savedHash = valueHash(item.flags, pool->data + item.offset, item.length);
        }
        first = last;
    }
    if (kept) note.storedItems.swap(*keep);
    return NOERROR;
}

bool storedParent(const uint8_t* bytes, size_t size, UNIVERSALNOTEID* parent) {
    bool found = false;
    walkStored(bytes, size, [&](const char* name, WORD nameLength, WORD, const uint8_t* value, DWORD length, int64_t) {
        if (!sameItemName("$REF", std::string_view(name, nameLength))) return true;
        found = refParent(value, length, parent);
        return false;  // the first "$REF" decides
    });
    return found;
}

bool noteParent(const Note& note, UNIVERSALNOTEID* parent) {
    for (const Item& item : note.items) {
        if (!sameItemName(item.name, "$REF")) continue;
        const uint8_t* value = itemValue(item);
        return value && refParent(value, item.length, parent);
    }
    return false;
}

// A change detector, never stored: eight bytes at a time, each folded into the state through
// one 64 x 64 -> 128-bit multiply by an odd constant (the two halves of the product xored).
// value null: the flags and length alone (a value the engine no longer finds).
uint64_t valueHash(WORD flags, const uint8_t* value, DWORD length) {
    constexpr uint64_t kMul1 = 0xA0761D6478BD642Full, kMul2 = 0xE7037ED1A0B428DBull;
    auto fold = [](uint64_t x, uint64_t k) {
        const unsigned __int128 product = static_cast<unsigned __int128>(x) * k;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    };
    uint64_t h = fold((static_cast<uint64_t>(flags) << 32 | length) ^ 0xCBF29CE484222325ull, kMul1);
    if (value) {
        DWORD i = 0;
        for (; i + 16 <= length; i += 16) {
            uint64_t a, b;
            std::memcpy(&a, value + i, 8);
            std::memcpy(&b, value + i + 8, 8);
            h = fold(h ^ a, kMul1);
            h = fold(h ^ b, kMul2);
        }
        // The bytes left (fewer than sixteen) are read as the last sixteen, eight or four bytes
        // of the value, overlapping what came before, or byte by byte: reads of a fixed size.
        uint64_t a = 0, b = 0;
        if (i < length) {
            if (length >= 16) {
                std::memcpy(&a, value + length - 16, 8);
                std::memcpy(&b, value + length - 8, 8);
            } else if (length >= 8) {
                std::memcpy(&a, value, 8);
                std::memcpy(&b, value + length - 8, 8);
            } else if (length >= 4) {
                uint32_t x, y;
                std::memcpy(&x, value, 4);
                std::memcpy(&y, value + length - 4, 4);
                a = x;
                b = y;
            } else {
                a = value[0] | static_cast<uint64_t>(value[length / 2]) << 8 |
                    static_cast<uint64_t>(value[length - 1]) << 16;
            }
        }
        h = fold(h ^ a, kMul1);
        h = fold(h ^ b, kMul2);
    }
    return h;
}

uint64_t itemHash(const Item& item) { return valueHash(item.flags, itemValue(item), item.length); }

uint64_t savedHash(const Note& note, const Item& item) {
    if (item.storedAt == 0) return item.savedHash;
    // The item's entry as read (its bytes were checked then and have not changed since).
    const uint8_t* const bytes = note.storedItems.data();
    const size_t size = note.storedItems.size();
    DWORD count;
    size_t at;
    bool stamped;
    StoredEntry e;
    if (!readStoredStart(bytes, size, &count, &at, &stamped)) return 0;
    at = item.storedAt;
    // (0 for bytes that no longer read as an entry, which cannot happen: the item counts as changed.)
    if (!readStoredEntry(bytes, size, &at, stamped, false, &e)) return 0;
    return valueHash(e.flags, e.value, e.valueLength);
}

std::vector<ItemRef> itemRefsOf(const Note& note) {
    std::vector<ItemRef> refs;
    refs.reserve(note.items.size());
    for (const Item& item : note.items)
        if (const uint8_t* value = itemValue(item)) refs.push_back(ItemRef{item.name, item.flags, value, item.length});
    return refs;
}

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

bool findStoredItem(const uint8_t* bytes, size_t size, std::string_view name, ItemRef* item) {
    bool found = false;
    walkStored(
        bytes, size,
        [&](const char* itemName, WORD nameLength, WORD flags, const uint8_t* value, DWORD length, int64_t) {
            if (!sameItemName(std::string_view(itemName, nameLength), name)) return true;
            item->name = std::string_view(itemName, nameLength);
            item->flags = flags;
            item->value = value;
            item->length = length;
            found = true;
            return false;
        },
        false);
    return found;
}

bool summaryOfItems(const uint8_t* bytes, size_t size, std::string* summary) {
    summary->clear();
    DWORD count = 0;
    size_t at = 0;
    bool stamped = false;
    if (size == 0) return true;  // no items: no summary items
    if (!readStoredStart(bytes, size, &count, &at, &stamped)) return false;
    // The entries kept (where each starts and ends). Most notes keep none: the names of the
    // others are compared only when some are kept, in a second walk.
    struct Span {
        size_t from, to;
        std::string_view name;
    };
    const auto keeps = [](const StoredEntry& e) {
        return (e.flags & ITEM_SUMMARY) && e.valueLength <= kMaxSummaryColumnValue;
    };
    std::vector<Span> kept;
    const size_t first = at;
    for (DWORD i = 0; i < count; ++i) {
        const size_t from = at;
        StoredEntry e;
        if (!readStoredEntry(bytes, size, &at, stamped, true, &e)) return false;
        if (keeps(e)) kept.push_back({from, at, std::string_view(e.name, e.nameLength)});
    }
    if (at != size) return false;
    // A name that also has an item left out goes whole.
    at = first;
    for (DWORD i = 0; i < count && !kept.empty(); ++i) {
        StoredEntry e;
        if (!readStoredEntry(bytes, size, &at, stamped, true, &e)) return false;  // read above already
        if (keeps(e)) continue;
        const std::string_view other(e.name, e.nameLength);
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [other](const Span& s) { return sameItemName(other, s.name); }),
                   kept.end());
    }
    size_t total = stamped ? 8 : 4;
    for (const Span& s : kept) total += s.to - s.from;
    summary->reserve(total);
    char head[4];
    if (stamped) {
        writeDword(reinterpret_cast<uint8_t*>(head), kStoredStampedForm);
        summary->append(head, 4);
    }
    writeDword(reinterpret_cast<uint8_t*>(head), static_cast<DWORD>(kept.size()));
    summary->append(head, 4);
    for (const Span& s : kept) summary->append(reinterpret_cast<const char*>(bytes + s.from), s.to - s.from);
    return true;
}

STATUS checkValue(const uint8_t* value, DWORD length) {
    if (!value || length < 2) return ERR_CORRUPT;
    uint64_t need = 0;
    switch (readWord(value)) {
    case TYPE_TEXT_LIST:
        return readTextList(value + 2, length - 2, nullptr) ? NOERROR : ERR_CORRUPT;
    case TYPE_NUMBER:
    case TYPE_TIME:
        return length == 2 || length == 10 ? NOERROR : ERR_CORRUPT;
    case TYPE_NUMBER_RANGE:
    case TYPE_TIME_RANGE:
        if (length < 6) return ERR_CORRUPT;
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
        return NOERROR;
    }
    return need <= length ? NOERROR : ERR_CORRUPT;
}

bool titleText(const Note& note, std::string* title) {
    for (const Item& item : note.items) {
        if (!sameItemName(item.name, "$TITLE")) continue;
        std::vector<TextEntry> entries;
        if (!itemTexts(item, &entries)) return false;
        title->clear();
        for (const TextEntry& e : entries) {
            if (!title->empty()) *title += '|';
            title->append(e.text, e.length);
        }
        return true;
    }
    return false;
}

void freeItems(Note& note) {
    if (!note.items.empty()) itemListChanged();
    for (Item& item : note.items)
        if (!item.pooled) removeHandle(item.value);
    note.items.clear();
    note.slotOrder.clear();
    for (MEMHANDLE pool : note.pools) removeHandle(pool);
    note.pools.clear();
    note.storedItems.clear();
}

STATUS newItemValue(const void* bytes, DWORD length, MEMHANDLE* handle) {
    return newMem(kValueMemoryType, bytes, length, handle);
}

STATUS newItemBlock(DWORD length, MEMHANDLE* handle, MemBlock** block) {
    return newMemBlock(kValueMemoryType, length, handle, block);
}

STATUS putItemValues(Note& note, std::vector<NamedValue>& values) {
    if (note.items.size() + values.size() > 0xFFFE) return ERR_TOO_BIG;
    // Names without an item are appended first (what can fail), then the others take their
    // values in place (what cannot).
    AppendedItems appended(note);
    std::vector<bool> placed(values.size(), false);
    for (size_t i = 0; i < values.size(); ++i) {
        const NamedValue& v = values[i];
        if (firstItemNamed(note, v.name)) continue;
        const WORD flags = v.length <= ITEM_MAX_SUMMARY_VALUE ? ITEM_SUMMARY : 0;
        if (STATUS st = adoptItem(note, v.name, flags, v.value.get(), v.length)) return st;
        placed[i] = true;
    }
    appended.keep();
    for (size_t i = 0; i < values.size(); ++i) {
        const NamedValue& v = values[i];
        if (placed[i]) continue;
        Item* first = firstItemNamed(note, v.name);
        replaceValue(*first, v.value.get(), v.length);
        const WORD keep = first->slot;
        for (size_t j = note.items.size(); j-- > 0;)
            if (note.items[j].slot != keep && sameItemName(note.items[j].name, v.name))
                removeItem(note, j);
    }
    for (NamedValue& v : values) v.value.release();
    return NOERROR;
}

}  // namespace eng

using eng::Item;
using eng::Note;

extern "C" {

WORD EngItemGetText(NOTEHANDLE note, const char* name, char* buffer, WORD size) try {
    ENG_ENTRY_NOFAIL("EngItemGetText");
    if (buffer && size) buffer[0] = 0;
    Note* n = eng::findNote(note);
    if (!n || !name || !buffer || size == 0) return 0;
    Item* item = eng::firstItemNamed(*n, name);
    std::vector<eng::TextEntry> entries;
    if (!item || !eng::itemTexts(*item, &entries)) return 0;
    std::string text;
    for (const eng::TextEntry& e : entries) {
        if (&e != &entries.front()) text += ';';
        text.append(e.text, e.length);
    }
    return eng::copyCut(text.data(), text.size(), buffer, size);
} ENG_CATCH_RETURN(0)

STATUS EngItemSetText(NOTEHANDLE note, const char* name, const char* text, WORD length) try {
    ENG_ENTRY("EngItemSetText");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    size_t nameLength = name ? std::strlen(name) : 0;
    STATUS st = eng::checkName(name, nameLength);
    if (st) return st;
    std::string value;
    if ((st = eng::textValue(text, length, &value))) return st;
    auto size = static_cast<DWORD>(value.size());
    // A text too large for the summary is stored without the summary flag.
    bool summaryFits = size <= ITEM_MAX_SUMMARY_VALUE;
    Item* first = eng::firstItemNamed(*n, std::string_view(name, nameLength));
    if (!first) return eng::appendItem(*n, name, summaryFits ? ITEM_SUMMARY : 0, value.data(), size);
    // The first item of the name takes the new value in its place; the others go.
    eng::HandleGuard h;
    if ((st = eng::newMem(eng::kValueMemoryType, value.data(), size, h.out()))) return st;
    eng::replaceValue(*first, h.release(), size);
    if (!summaryFits) first->flags &= static_cast<WORD>(~ITEM_SUMMARY);
    WORD keep = first->slot;
    for (size_t i = n->items.size(); i-- > 0;)
        if (n->items[i].slot != keep && eng::sameItemName(n->items[i].name, std::string_view(name, nameLength))) eng::removeItem(*n, i);
    return NOERROR;
} ENG_CATCH

STATUS EngItemDeleteByName(NOTEHANDLE note, const char* name, WORD nameLength) try {
    ENG_ENTRY("EngItemDeleteByName");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!name || nameLength == 0) return ERR_BAD_PARAM;
    bool deleted = false;
    for (size_t i = n->items.size(); i-- > 0;) {
        if (eng::sameItemName(n->items[i].name, std::string_view(name, nameLength))) {
            eng::removeItem(*n, i);
            deleted = true;
        }
    }
    return deleted ? NOERROR : ERR_ITEM_NOT_FOUND;
} ENG_CATCH

WORD EngItemGetTextListCount(NOTEHANDLE note, const char* name) try {
    ENG_ENTRY_NOFAIL("EngItemGetTextListCount");
    Note* n = eng::findNote(note);
    if (!n || !name) return 0;
    Item* item = eng::firstItemNamed(*n, name);
    std::vector<eng::TextEntry> entries;
    if (!item || !eng::itemTexts(*item, &entries)) return 0;
    return static_cast<WORD>(entries.size());
} ENG_CATCH_RETURN(0)

WORD EngItemGetTextListEntry(NOTEHANDLE note, const char* name, WORD index, char* buffer, WORD size) try {
    ENG_ENTRY_NOFAIL("EngItemGetTextListEntry");
    if (buffer && size) buffer[0] = 0;
    Note* n = eng::findNote(note);
    if (!n || !name || !buffer || size == 0) return 0;
    Item* item = eng::firstItemNamed(*n, name);
    std::vector<eng::TextEntry> entries;
    if (!item || !eng::itemTexts(*item, &entries) || index >= entries.size()) return 0;
    return eng::copyCut(entries[index].text, entries[index].length, buffer, size);
} ENG_CATCH_RETURN(0)

}  // extern "C"
