// Text lists: {WORD count, WORD lengths[count], texts}, optionally after the type word
// TYPE_TEXT_LIST. Every call checks the stored count and lengths against the bytes the list
// may use (the memory block behind a pointer, or the size given with a handle) before it reads
// or writes an entry, and a call that fails changes nothing.
#include "storage.h"

#include <cstring>
#include <string>

namespace eng {
namespace {

constexpr size_t kMaxList = 0xFFFF;

struct List {
    uint8_t* base = nullptr;  // start of the list (its type word when it has one)
    size_t header = 0;        // bytes before the lengths: prefix and count
    WORD count = 0;
    size_t used = 0;          // bytes the list takes, prefix included
};

WORD lengthOf(const List& l, WORD index) { return readWord(l.base + l.header + 2 * size_t(index)); }

size_t textsAt(const List& l) { return l.header + 2 * size_t(l.count); }

// Byte offset of an entry's text.
size_t entryAt(const List& l, WORD index) {
    size_t at = textsAt(l);
    for (WORD i = 0; i < index; ++i) at += lengthOf(l, i);
    return at;
}

// Reads the layout of a list that may use `available` bytes from base.
STATUS parse(uint8_t* base, size_t available, bool prefix, List* out) {
    List l;
    l.base = base;
    l.header = prefix ? 4 : 2;
    if (available < l.header) return ERR_CORRUPT;
    if (prefix && readWord(base) != TYPE_TEXT_LIST) return ERR_CORRUPT;
    const size_t at = l.header - 2;  // the count
    size_t used = 0;
    if (!readTextList(base + at, available - at, nullptr, &used) || at + used > kMaxList) return ERR_CORRUPT;
    l.count = readWord(base + at);
    l.used = at + used;
    *out = l;
    return NOERROR;
}

// The list behind a pointer into engine memory, bounded by the end of its block.
STATUS atPointer(const void* pointer, bool prefix, List* out) {
    size_t available = 0;
    if (!pointer || !findMemContaining(pointer, &available)) return ERR_BAD_PARAM;
    return parse(static_cast<uint8_t*>(const_cast<void*>(pointer)), available, prefix, out);
}

// The list at offset 0 of a memory block, *size bytes long; the block must be free to resize.
STATUS atHandle(MEMHANDLE handle, bool prefix, const WORD* size, MemBlock** block, List* out) {
    MemBlock* b = findMem(handle);
    if (!b) return ERR_BAD_HANDLE;
    if (b->owned) return ERR_MEM_OWNED;
    if (!size || *size > b->size) return ERR_BAD_PARAM;
    *block = b;
    return parse(b->data, *size, prefix, out);
}

// A list made of its entries, with the prefix when asked.
std::string build(bool prefix, const std::vector<TextEntry>& entries) {
    std::string s;
    if (prefix) putWord(s, TYPE_TEXT_LIST);
    putTextList(s, entries);
    return s;
}

std::vector<TextEntry> entriesOf(const List& l) {
    std::vector<TextEntry> entries;
    readTextList(l.base + l.header - 2, l.used - (l.header - 2), &entries);  // checked by parse
    entries.reserve(entries.size() + 1);
    return entries;
}

// Puts a new list into a block in place of the old one.
STATUS store(MemBlock* block, const std::string& bytes, WORD* size) {
    if (bytes.size() > kMaxList) return ERR_TOO_BIG;
    if (STATUS st = reallocMem(block, static_cast<DWORD>(bytes.size()))) return st;
    std::memcpy(block->data, bytes.data(), bytes.size());
    *size = static_cast<WORD>(bytes.size());
    return NOERROR;
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngListCreate(WORD count, WORD textSize, BOOL prefix, MEMHANDLE* handle, void** list, WORD* size) try {
    ENG_ENTRY("EngListCreate");
    if (handle) *handle = NULLHANDLE;
    if (list) *list = nullptr;
    if (!handle) return ERR_BAD_PARAM;
    size_t header = prefix ? 4 : 2;
    size_t total = header + 2 * size_t(count) + textSize;
    if (total > eng::kMaxList) return ERR_TOO_BIG;
    MEMHANDLE h;
    if (STATUS st = eng::newMem(0, nullptr, static_cast<DWORD>(total), &h)) return st;
    eng::MemBlock* block = eng::findMem(h);
    if (prefix) eng::writeWord(block->data, TYPE_TEXT_LIST);
    eng::writeWord(block->data + header - 2, count);
    if (list) {
        *list = eng::lockMem(block);
    }
    if (size) *size = static_cast<WORD>(total);
    *handle = h;
    return NOERROR;
} ENG_CATCH

STATUS EngListSetEntry(void* list, BOOL prefix, WORD index, const char* text, WORD length) try {
    ENG_ENTRY("EngListSetEntry");
    size_t available = 0;
    if (!list || !eng::findMemContaining(list, &available)) return ERR_BAD_PARAM;
    eng::List l;
    if (STATUS st = eng::parse(static_cast<uint8_t*>(list), available, prefix, &l)) return st;
    if (index >= l.count) return ERR_LIST_INDEX;
    if (!text && length) return ERR_BAD_PARAM;
    std::string copy(text ? text : "", length);  // the text may lie inside the list itself
    size_t at = eng::entryAt(l, index);
    WORD old = eng::lengthOf(l, index);
    size_t used = l.used - old + length;
    if (used > available || used > eng::kMaxList) return ERR_TOO_BIG;
    std::memmove(l.base + at + length, l.base + at + old, l.used - at - old);
    std::memcpy(l.base + at, copy.data(), length);
    eng::writeWord(l.base + l.header + 2 * size_t(index), length);
    return NOERROR;
} ENG_CATCH

STATUS EngListGetEntry(void* list, BOOL prefix, WORD index, char** text, WORD* length) try {
    ENG_ENTRY("EngListGetEntry");
    eng::List l;
    if (STATUS st = eng::atPointer(list, prefix, &l)) return st;
    if (index >= l.count) return ERR_LIST_INDEX;
    if (text) *text = reinterpret_cast<char*>(l.base + eng::entryAt(l, index));
    if (length) *length = eng::lengthOf(l, index);
    return NOERROR;
} ENG_CATCH

STATUS EngListInsertEntry(MEMHANDLE handle, BOOL prefix, WORD* size, WORD index, const char* text, WORD length) try {
    ENG_ENTRY("EngListInsertEntry");
    eng::MemBlock* block;
    eng::List l;
    if (STATUS st = eng::atHandle(handle, prefix, size, &block, &l)) return st;
    if (!text && length) return ERR_BAD_PARAM;
    if (l.count == MAXWORD) return ERR_TOO_BIG;
    std::vector<eng::TextEntry> entries = eng::entriesOf(l);
    if (index > l.count) index = l.count;  // beyond the end: appended
    entries.insert(entries.begin() + index, {text, length});
    return eng::store(block, eng::build(prefix, entries), size);
} ENG_CATCH

STATUS EngListDeleteEntry(MEMHANDLE handle, BOOL prefix, WORD* size, WORD index) try {
    ENG_ENTRY("EngListDeleteEntry");
    eng::MemBlock* block;
    eng::List l;
    if (STATUS st = eng::atHandle(handle, prefix, size, &block, &l)) return st;
    if (index >= l.count) return ERR_LIST_INDEX;
    std::vector<eng::TextEntry> entries = eng::entriesOf(l);
    entries.erase(entries.begin() + index);
    return eng::store(block, eng::build(prefix, entries), size);
} ENG_CATCH

STATUS EngListDeleteAll(MEMHANDLE handle, BOOL prefix, WORD* size) try {
    ENG_ENTRY("EngListDeleteAll");
    eng::MemBlock* block;
    eng::List l;
    if (STATUS st = eng::atHandle(handle, prefix, size, &block, &l)) return st;
    return eng::store(block, eng::build(prefix, {}), size);
} ENG_CATCH

WORD EngListGetSize(const void* list, BOOL prefix) try {
    ENG_ENTRY_NOFAIL("EngListGetSize");
    eng::List l;
    if (eng::atPointer(list, prefix, &l)) return 0;
    return static_cast<WORD>(l.used);
} ENG_CATCH_RETURN(0)

WORD EngListGetCount(const void* list, BOOL prefix) try {
    ENG_ENTRY_NOFAIL("EngListGetCount");
    eng::List l;
    if (eng::atPointer(list, prefix, &l)) return 0;
    return l.count;
} ENG_CATCH_RETURN(0)

STATUS EngListCopyToHandle(const void* list, BOOL prefix, MEMHANDLE* handle) try {
    ENG_ENTRY("EngListCopyToHandle");
    if (handle) *handle = NULLHANDLE;
    if (!handle) return ERR_BAD_PARAM;
    eng::List l;
    if (STATUS st = eng::atPointer(list, prefix, &l)) return st;
    return eng::newMem(0, l.base, static_cast<DWORD>(l.used), handle);
} ENG_CATCH

}  // extern "C"
