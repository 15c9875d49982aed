// Items of an open note: kept in stored order, each value in its own engine memory block so
// that adding, deleting or resizing one item never moves another; their stored form; the
// text calls.
#include "storage.h"

#include <cstring>

namespace eng {
namespace {

constexpr WORD kValueMemoryType = 0x4000;
constexpr size_t kMaxName = 255;
constexpr DWORD kMaxTextValue = 0xFFFF;

bool sameName(std::string_view a, const char* b, size_t length) {
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

Item* firstNamed(Note& note, const char* name, size_t length) {
    for (Item& item : note.items)
        if (sameName(item.name, name, length)) return &item;
    return nullptr;
}

WORD readWord(const uint8_t* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

void putWord(std::string& s, WORD w) {
    s += static_cast<char>(w & 0xFF);
    s += static_cast<char>(w >> 8);
}

void putDword(std::string& s, DWORD d) {
    putWord(s, static_cast<WORD>(d & 0xFFFF));
    putWord(s, static_cast<WORD>(d >> 16));
}

DWORD readDword(const uint8_t* p) { return readWord(p) | (static_cast<DWORD>(readWord(p + 2)) << 16); }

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
        entries->assign(1, {reinterpret_cast<const char*>(value + 2), static_cast<WORD>(item.length - 2)});
        return true;
    }
    return type == TYPE_TEXT_LIST && textListEntries(value, item.length, entries);
}

// Copies text into a terminated buffer, cut at a character boundary when it does not fit.
WORD copyCut(const char* text, size_t length, char* buffer, WORD size) {
    if (!buffer || size == 0) return 0;
    size_t n = length < size ? length : size - 1u;
    if (n < length)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return static_cast<WORD>(n);
}

WORD newSlot(Note& note) {
    for (;;) {
        WORD slot = note.nextSlot++;
        if (note.nextSlot == 0) note.nextSlot = 1;
        if (slot == 0) continue;
        bool used = false;
        for (const Item& item : note.items)
            if (item.slot == slot) used = true;
        if (!used) return slot;
    }
}

STATUS textValue(const char* text, WORD length, std::string* value) {
    if (!text) return ERR_BAD_PARAM;
    size_t n = length == TEXT_NUL_TERMINATED ? std::strlen(text) : length;
    if (n + 2 > kMaxTextValue) return ERR_TOO_BIG;
    value->clear();
    putWord(*value, TYPE_TEXT);
    value->append(text, n);
    return NOERROR;
}

STATUS checkName(const char* name, size_t length) {
    if (!name || length == 0) return ERR_BAD_PARAM;
    return length > kMaxName ? ERR_TOO_BIG : NOERROR;
}

}  // namespace

const uint8_t* itemValue(const Item& item) {
    MemBlock* block = findMem(item.value);
    if (!block || item.length < 2 || block->size < item.length) return nullptr;
    return block->data;
}

STATUS appendItem(Note& note, const std::string& name, WORD flags, const void* value, DWORD length) {
    if (STATUS st = checkName(name.data(), name.size())) return st;
    if (!value || length < 2) return ERR_BAD_PARAM;
    if (note.items.size() >= 0xFFFE) return ERR_TOO_BIG;
    MEMHANDLE h;
    if (STATUS st = newMem(kValueMemoryType, value, length, &h)) return st;
    Item item;
    item.name = name;
    item.flags = flags;
    item.slot = newSlot(note);
    item.value = h;
    item.length = length;
    note.items.push_back(std::move(item));
    return NOERROR;
}

// Stored form: DWORD item count, then per item WORD flags, WORD name length, DWORD value
// length, the name, the value (type word first); little-endian.
STATUS encodeItems(const Note& note, std::string* bytes) {
    bytes->clear();
    putDword(*bytes, static_cast<DWORD>(note.items.size()));
    for (const Item& item : note.items) {
        const uint8_t* value = itemValue(item);
        if (!value) return ERR_CORRUPT;
        putWord(*bytes, item.flags);
        putWord(*bytes, static_cast<WORD>(item.name.size()));
        putDword(*bytes, item.length);
        bytes->append(item.name);
        bytes->append(reinterpret_cast<const char*>(value), item.length);
    }
    return NOERROR;
}

STATUS parseItems(const uint8_t* bytes, size_t size, std::vector<ItemRef>* items) {
    items->clear();
    if (size == 0) return NOERROR;  // no items at all
    if (!bytes || size < 4) return ERR_CORRUPT;
    DWORD count = readDword(bytes);
    if (count > (size - 4) / 10) return ERR_CORRUPT;  // every item takes 10 bytes at least
    items->reserve(count);
    size_t at = 4;
    for (DWORD i = 0; i < count; ++i) {
        if (size - at < 8) return ERR_CORRUPT;
        WORD flags = readWord(bytes + at);
        WORD nameLength = readWord(bytes + at + 2);
        DWORD valueLength = readDword(bytes + at + 4);
        at += 8;
        if (nameLength == 0 || nameLength > kMaxName || valueLength < 2 || size - at < nameLength ||
            size - at - nameLength < valueLength)
            return ERR_CORRUPT;
        ItemRef ref;
        ref.name = std::string_view(reinterpret_cast<const char*>(bytes + at), nameLength);
        ref.flags = flags;
        at += nameLength;
        ref.value = bytes + at;
        ref.length = valueLength;
        items->push_back(ref);
        at += valueLength;
    }
    return at == size ? NOERROR : ERR_CORRUPT;
}

bool sameItemName(std::string_view a, std::string_view b) { return sameName(a, b.data(), b.size()); }

STATUS decodeItems(Note& note, const uint8_t* bytes, size_t size) {
    freeItems(note);
    std::vector<ItemRef> refs;
    if (STATUS st = parseItems(bytes, size, &refs)) return st;
    for (const ItemRef& ref : refs)
        if (STATUS st = appendItem(note, std::string(ref.name), ref.flags, ref.value, ref.length)) return st;
    return NOERROR;
}

STATUS checkValue(const uint8_t* value, DWORD length) {
    if (!value || length < 2) return ERR_CORRUPT;
    std::vector<TextEntry> entries;
    if (readWord(value) == TYPE_TEXT_LIST && !textListEntries(value, length, &entries)) return ERR_CORRUPT;
    return NOERROR;
}

bool titleText(const Note& note, std::string* title) {
    for (const Item& item : note.items) {
        if (!sameName(item.name, "$TITLE", 6)) continue;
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
    for (const Item& item : note.items) removeHandle(item.value);
    note.items.clear();
}

STATUS newItemValue(const void* bytes, DWORD length, MEMHANDLE* handle) {
    return newMem(kValueMemoryType, bytes, length, handle);
}

void putItemValue(Note& note, const std::string& name, MEMHANDLE value, DWORD length) {
    Item* first = nullptr;
    for (auto it = note.items.begin(); it != note.items.end();) {
        if (!sameName(it->name, name.data(), name.size())) {
            ++it;
        } else if (!first) {
            first = &*it;
            ++it;
        } else {
            removeHandle(it->value);
            it = note.items.erase(it);
        }
    }
    if (first) {
        removeHandle(first->value);
        first->value = value;
        first->length = length;
        return;
    }
    Item item;
    item.name = name;
    item.flags = ITEM_SUMMARY;
    item.slot = newSlot(note);
    item.value = value;
    item.length = length;
    note.items.push_back(std::move(item));
}

}  // namespace eng

using eng::Item;
using eng::Note;

extern "C" {

STATUS EngItemFind(NOTEHANDLE note, const char* name, WORD nameLength, BLOCKID* item, WORD* type, BLOCKID* value,
                   DWORD* valueLength) {
    ENG_ENTRY("EngItemFind");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    Item* found = nullptr;
    if (!name || nameLength == 0)
        found = n->items.empty() ? nullptr : &n->items.front();
    else
        found = eng::firstNamed(*n, name, nameLength);
    if (!found) return ERR_ITEM_NOT_FOUND;
    const uint8_t* bytes = eng::itemValue(*found);
    if (!bytes) return ERR_CORRUPT;
    if (item) *item = BLOCKID{note, found->slot};
    if (type) *type = eng::readWord(bytes);
    if (value) *value = BLOCKID{found->value, 0};
    if (valueLength) *valueLength = found->length;
    return NOERROR;
}

WORD EngItemGetText(NOTEHANDLE note, const char* name, char* buffer, WORD size) {
    ENG_ENTRY_NOFAIL("EngItemGetText");
    if (buffer && size) buffer[0] = 0;
    Note* n = eng::findNote(note);
    if (!n || !name || !buffer || size == 0) return 0;
    Item* item = eng::firstNamed(*n, name, std::strlen(name));
    std::vector<eng::TextEntry> entries;
    if (!item || !eng::itemTexts(*item, &entries)) return 0;
    std::string text;
    for (const eng::TextEntry& e : entries) {
        if (&e != &entries.front()) text += ';';
        text.append(e.text, e.length);
    }
    return eng::copyCut(text.data(), text.size(), buffer, size);
}

STATUS EngItemSetText(NOTEHANDLE note, const char* name, const char* text, WORD length) {
    ENG_ENTRY("EngItemSetText");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    size_t nameLength = name ? std::strlen(name) : 0;
    STATUS st = eng::checkName(name, nameLength);
    if (st) return st;
    std::string value;
    if ((st = eng::textValue(text, length, &value))) return st;
    if (!eng::firstNamed(*n, name, nameLength) && n->items.size() >= 0xFFFE) return ERR_TOO_BIG;
    MEMHANDLE h;
    if ((st = eng::newItemValue(value.data(), static_cast<DWORD>(value.size()), &h))) return st;
    eng::putItemValue(*n, std::string(name, nameLength), h, static_cast<DWORD>(value.size()));
    return NOERROR;
}

STATUS EngItemDeleteByName(NOTEHANDLE note, const char* name, WORD nameLength) {
    ENG_ENTRY("EngItemDeleteByName");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!name || nameLength == 0) return ERR_BAD_PARAM;
    bool deleted = false;
    for (auto it = n->items.begin(); it != n->items.end();) {
        if (eng::sameName(it->name, name, nameLength)) {
            eng::removeHandle(it->value);
            it = n->items.erase(it);
            deleted = true;
        } else {
            ++it;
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
    return static_cast<WORD>(entries.size());
}

WORD EngItemGetTextListEntry(NOTEHANDLE note, const char* name, WORD index, char* buffer, WORD size) {
    ENG_ENTRY_NOFAIL("EngItemGetTextListEntry");
    if (buffer && size) buffer[0] = 0;
    Note* n = eng::findNote(note);
    if (!n || !name || !buffer || size == 0) return 0;
    Item* item = eng::firstNamed(*n, name, std::strlen(name));
    std::vector<eng::TextEntry> entries;
    if (!item || !eng::itemTexts(*item, &entries) || index >= entries.size()) return 0;
    return eng::copyCut(entries[index].text, entries[index].length, buffer, size);
}

}  // extern "C"
