// Item calls: walks in stored order, queries, appends (copied or taken-over values), copies
// between notes, deletion, resizing and change times.
#include "objstream.h"
#include "storage.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace {

// Fills the outputs of a found item (bytes: its value, when already looked up).
STATUS report(NOTEHANDLE note, const Item& found, BLOCKID* item, WORD* type, BLOCKID* value, DWORD* valueLength,
              const uint8_t* bytes = nullptr) {
    if (!bytes) bytes = itemValue(found);
    if (!bytes) return ERR_CORRUPT;
    if (item) *item = BLOCKID{note, found.slot};
    if (type) *type = readWord(bytes);
    if (value) *value = BLOCKID{found.value, static_cast<WORD>(found.offset)};
    if (valueLength) *valueLength = found.length;
    return NOERROR;
}

bool nameMatches(const Item& item, const char* name, WORD length) {
    return !name || length == 0 || sameItemName(item.name, std::string_view(name, length));
}

// The note behind a handle and its live item of a block ID.
STATUS itemIn(NOTEHANDLE note, BLOCKID block, Note** n, Item** item) {
    if (block.pool != note) return findNote(note) ? ERR_BAD_PARAM : ERR_BAD_HANDLE;
    return itemOf(block, n, item);
}

// Checks a value about to become an item's: its length, the summary rule and its layout.
STATUS checkNewValue(WORD flags, const uint8_t* value, DWORD length) {
    if (length < 2) return ERR_BAD_PARAM;
    if (length > ITEM_MAX_VALUE) return ERR_TOO_BIG;
    if ((flags & ITEM_SUMMARY) && length > ITEM_MAX_SUMMARY_VALUE) return ERR_SUMMARY_TOO_BIG;
    return checkValue(value, length);
}

// An item appended with a value made of its type word and the bytes after it; the new item's
// block ID and value block ID when asked for ({0, 0} on a failure).
STATUS appendValue(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, WORD type, const void* value,
                   DWORD valueLength, BLOCKID* item, BLOCKID* valueBlock) {
    if (item) *item = BLOCKID{0, 0};
    if (valueBlock) *valueBlock = BLOCKID{0, 0};
    Note* n = findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (STATUS st = checkName(name, nameLength)) return st;
    if (!value && valueLength) return ERR_BAD_PARAM;
    if (valueLength > ITEM_MAX_VALUE - 2) return ERR_TOO_BIG;
    // The value is put together in the block that becomes the item's.
    const DWORD length = valueLength + 2;
    HandleGuard h;
    MemBlock* block = nullptr;
    if (STATUS st = newItemBlock(length, h.out(), &block)) return st;
    uint8_t* data = block->data;
    writeWord(data, type);
    if (valueLength) std::memcpy(data + 2, value, valueLength);
    if (STATUS st = checkNewValue(flags, data, length)) return st;
    Item* added = nullptr;
    if (STATUS st = appendBlock(*n, std::string_view(name, nameLength), flags, h.get(), block, length, &added))
        return st;
    h.release();
    return report(note, *added, item, nullptr, valueBlock, nullptr, data);
}

}  // namespace
}  // namespace eng

using eng::Item;
using eng::Note;

extern "C" {

STATUS EngItemFind(NOTEHANDLE note, const char* name, WORD nameLength, BLOCKID* item, WORD* type, BLOCKID* value,
                   DWORD* valueLength) try {
    ENG_ENTRY("EngItemFind");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    for (const Item& it : n->items)
        if (eng::nameMatches(it, name, nameLength)) return eng::report(note, it, item, type, value, valueLength);
    return ERR_ITEM_NOT_FOUND;
} ENG_CATCH

STATUS EngItemFindNext(NOTEHANDLE note, BLOCKID previous, const char* name, WORD nameLength, BLOCKID* item,
                       WORD* type, BLOCKID* value, DWORD* valueLength) try {
    ENG_ENTRY("EngItemFindNext");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (previous.pool != note) return ERR_BAD_PARAM;
    // The previous item's place in stored order, whether it is still there or was deleted.
    const uint64_t at = eng::orderOfSlot(*n, previous.block);
    if (at == 0) return ERR_BAD_PARAM;
    auto it = std::upper_bound(n->items.begin(), n->items.end(), at,
                               [](uint64_t order, const Item& i) { return order < i.order; });
    for (; it != n->items.end(); ++it)
        if (eng::nameMatches(*it, name, nameLength)) return eng::report(note, *it, item, type, value, valueLength);
    return ERR_ITEM_NOT_FOUND;
} ENG_CATCH

STATUS EngItemQuery(NOTEHANDLE note, BLOCKID item, char* name, WORD nameSize, WORD* nameLength, WORD* flags,
                    WORD* type, BLOCKID* value, DWORD* valueLength) try {
    ENG_ENTRY("EngItemQuery");
    Note* n;
    Item* it;
    if (STATUS st = eng::itemIn(note, item, &n, &it)) return st;
    const uint8_t* bytes = eng::itemValue(*it);
    if (!bytes) return ERR_CORRUPT;
    if (name && nameSize > 0 && it->name.size() >= nameSize) return ERR_RESULT_TOO_LONG;
    if (name && nameSize > 0) {
        std::memcpy(name, it->name.data(), it->name.size());
        name[it->name.size()] = 0;
    }
    if (nameLength) *nameLength = static_cast<WORD>(it->name.size());
    if (flags) *flags = it->flags;
    return eng::report(note, *it, nullptr, type, value, valueLength, bytes);
} ENG_CATCH

STATUS EngItemGetHeaders(NOTEHANDLE note, DWORD start, ITEM_HEADER* headers, DWORD capacity, DWORD* count,
                         DWORD* total) try {
    ENG_ENTRY("EngItemGetHeaders");
    if (count) *count = 0;
    if (total) *total = 0;
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!count || (capacity && !headers)) return ERR_BAD_PARAM;
    const size_t items = n->items.size();
    DWORD filled = 0;
    // Values read from the database share a few blocks: each is looked up once in a row.
    MEMHANDLE lastBlock = NULLHANDLE;
    const eng::MemBlock* block = nullptr;
    for (size_t i = start; i < items && filled < capacity; ++i, ++filled) {
        const Item& it = n->items[i];
        ITEM_HEADER& h = headers[filled];
        if (it.value != lastBlock || !block) {
            lastBlock = it.value;
            block = eng::findMem(it.value);
        }
        const uint8_t* bytes = eng::itemValueIn(block, it);
        if (!bytes) return ERR_CORRUPT;
        if (STATUS st = eng::report(note, it, &h.Item, &h.Type, &h.Value, &h.ValueLength, bytes)) return st;
        h.Flags = it.flags;
        h.NameLength = static_cast<WORD>(it.name.size());
        std::memcpy(h.Name, it.name.data(), it.name.size());
        h.Name[it.name.size()] = 0;
    }
    *count = filled;
    if (total) *total = static_cast<DWORD>(items);
    return NOERROR;
} ENG_CATCH

// Without the engine lock: the number is atomic, and callers check it before each use of what
// they keep of a note's items, so that the check must cost next to nothing.
void EngItemGetListVersion(DWORD version[2]) try {
    if (!version) return;
    const uint64_t now = eng::itemListVersion();
    version[0] = static_cast<DWORD>(now);
    version[1] = static_cast<DWORD>(now >> 32);
} ENG_CATCH_VOID

STATUS EngItemGetModifiedTime(NOTEHANDLE note, BLOCKID item, WORD flags, TIMEDATE* modified) try {
    ENG_ENTRY("EngItemGetModifiedTime");
    (void)flags;  // reserved
    Note* n;
    Item* it;
    if (STATUS st = eng::itemIn(note, item, &n, &it)) return st;
    if (!modified) return ERR_BAD_PARAM;
    // A change not stored yet (a new value, or bytes written in place) is dated now.
    bool unsaved = it->changed || eng::itemHash(*it) != eng::savedHash(*n, *it);
    *modified = unsaved ? eng::nowTimedate() : eng::timedateFromHundredths(it->modified);
    return NOERROR;
} ENG_CATCH

STATUS EngItemAppend(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, WORD type, const void* value,
                     DWORD valueLength) try {
    ENG_ENTRY("EngItemAppend");
    return eng::appendValue(note, flags, name, nameLength, type, value, valueLength, nullptr, nullptr);
} ENG_CATCH

STATUS EngItemAppendEx(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, WORD type, const void* value,
                       DWORD valueLength, BLOCKID* item, BLOCKID* valueBlock) try {
    ENG_ENTRY("EngItemAppendEx");
    return eng::appendValue(note, flags, name, nameLength, type, value, valueLength, item, valueBlock);
} ENG_CATCH

STATUS EngItemAppendByBlock(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, BLOCKID value,
                            DWORD valueLength, BLOCKID* item) try {
    ENG_ENTRY("EngItemAppendByBlock");
    if (item) *item = BLOCKID{0, 0};
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (STATUS st = eng::checkName(name, nameLength)) return st;
    eng::MemBlock* block = eng::findMem(value.pool);
    if (!block) return ERR_BAD_HANDLE;
    if (uint64_t(value.block) + valueLength > block->size) return ERR_BAD_PARAM;
    const uint8_t* bytes = block->data + value.block;
    if (STATUS st = eng::checkNewValue(flags, bytes, valueLength)) return st;
    Item* added = nullptr;
    STATUS st;
    std::string itemName(name, nameLength);
    if (!block->owned && value.block == 0) {
        // A free block becomes the value: taken over, then cut to the value's length (in place).
        st = eng::adoptItem(*n, itemName, flags, value.pool, valueLength, &added);
        if (!st) eng::reallocMem(block, valueLength);
    } else {
        // Another item's value (or part of a block) is copied; its owner keeps it.
        st = eng::appendItem(*n, itemName, flags, bytes, valueLength, &added);
    }
    if (st) return st;
    if (item) *item = BLOCKID{note, added->slot};
    return NOERROR;
} ENG_CATCH

STATUS EngItemCopy(NOTEHANDLE note, BLOCKID source) try {
    ENG_ENTRY("EngItemCopy");
    Note* target = eng::findNote(note);
    if (!target) return ERR_BAD_HANDLE;
    Note* from;
    Item* it;
    if (STATUS st = eng::itemOf(source, &from, &it)) return st;
    const uint8_t* bytes = eng::itemValue(*it);  // in a block that stays where it is
    if (!bytes) return ERR_CORRUPT;
    const DWORD length = it->length;
    const std::string name = it->name;  // `it` may move when the target is the same note
    const WORD flags = it->flags;
    STATUS st = eng::checkNewValue(flags, bytes, length);
    if (st) return st;
    // An object value names a database object: the copy gets its own copy of the object, in
    // the target note's database. The item is appended first and taken out again when the
    // object cannot be copied, so that a failure leaves neither the item nor the object.
    eng::AppendedItems appended(*target);
    Item* added = nullptr;
    if ((st = eng::appendItem(*target, name, flags, bytes, length, &added))) return st;
    if (eng::readWord(bytes) == TYPE_OBJECT && length >= 8) {
        eng::Database* db = eng::findDatabase(from->db, &st);
        if (!db) return st;
        eng::Database* to = eng::findDatabase(target->db, &st);
        if (!to) return st;
        DWORD copied = 0;
        if ((st = eng::copyObject(*db->file, eng::readDword(bytes + 4), *to->file, &copied))) return st;
        std::memcpy(eng::findMem(added->value)->data + added->offset + 4, &copied, sizeof copied);
        target->unstoredObjects.push_back(copied);
    }
    appended.keep();
    return NOERROR;
} ENG_CATCH

STATUS EngItemDeleteByBlock(NOTEHANDLE note, BLOCKID item) try {
    ENG_ENTRY("EngItemDeleteByBlock");
    Note* n;
    Item* it;
    if (STATUS st = eng::itemIn(note, item, &n, &it)) return st;
    eng::removeItem(*n, static_cast<size_t>(it - n->items.data()));
    return NOERROR;
} ENG_CATCH

STATUS EngItemReallocValue(BLOCKID item, BLOCKID* value, DWORD size) try {
    ENG_ENTRY("EngItemReallocValue");
    Note* n;
    Item* it;
    if (STATUS st = eng::itemOf(item, &n, &it)) return st;
    if (size < 2) return ERR_BAD_PARAM;
    if (size > ITEM_MAX_VALUE) return ERR_TOO_BIG;
    if ((it->flags & ITEM_SUMMARY) && size > ITEM_MAX_SUMMARY_VALUE) return ERR_SUMMARY_TOO_BIG;
    eng::MemBlock* block = eng::findMem(it->value);
    if (!eng::itemValue(*it)) return ERR_CORRUPT;
    if (!it->pooled) {
        // The block is cut to the value first, so that every byte it gains is zero.
        eng::reallocMem(block, it->length);
        if (STATUS st = eng::reallocMem(block, size)) return st;
    } else if (size <= it->length) {
        // A value in a pool shrinks in place; the bytes it gives up are no longer its own.
        for (auto& extent : block->extents)
            if (extent.first == it->offset) extent.second = it->offset + size;
    } else {
        // A value in a pool that grows moves to a block of its own (zero past its bytes).
        if (block->locks) return ERR_LOCKED;
        MEMHANDLE own;
        if (STATUS st = eng::newMem(block->type, nullptr, size, &own)) return st;
        std::memcpy(eng::findMem(own)->data, block->data + it->offset, it->length);
        eng::findMem(own)->owned = true;
        it->value = own;
        it->offset = 0;
        it->pooled = false;
    }
    it->length = size;
    it->changed = true;
    it->modified = eng::nowHundredths();
    eng::itemListChanged();
    if (value) *value = BLOCKID{it->value, static_cast<WORD>(it->offset)};
    return NOERROR;
} ENG_CATCH

}  // extern "C"
