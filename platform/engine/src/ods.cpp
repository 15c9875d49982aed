// Stored structures. The stored form of every structure is packed and little-endian, and so is
// its memory form, so a conversion is a copy of the structure's length; the table gives that
// length for each structure type. Services add their types to the table as they need them.
#include "engine.h"

#include <algorithm>
#include <cstring>
#include <iterator>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "stored structures are copied as they are");

namespace eng {
namespace {

struct OdsType {
    WORD type;
    WORD length;
};

// Sorted by type.
constexpr OdsType kTypes[] = {
    {_WORD, 2},
    {_DWORD, 4},
    {_OBJECT_DESCRIPTOR, 6},  // WORD object type, DWORD object ID
    {_IDTABLE_HEADER, 22},  // IDTABLE_HEADER: step, reserved, runs, flags, count, all runs, scan
    {_FILEOBJECT, 36},      // FILEOBJECT: descriptor, name length, host type, compression,
                            // attributes, flags, file size, created, modified
};

constexpr bool sorted() {
    for (size_t i = 1; i < std::size(kTypes); ++i)
        if (kTypes[i - 1].type >= kTypes[i].type) return false;
    return true;
}
static_assert(sorted(), "the structure table is sorted by type");

const OdsType* lookup(WORD type) {
    auto it = std::lower_bound(std::begin(kTypes), std::end(kTypes), type,
                               [](const OdsType& t, WORD v) { return t.type < v; });
    if (it == std::end(kTypes) || it->type != type) return nullptr;
    return it;
}

}  // namespace
}  // namespace eng

extern "C" {

WORD ODSLength(WORD type) try {
    const eng::OdsType* t = eng::lookup(type);
    return t ? t->length : 0;
} ENG_CATCH_RETURN(0)

WORD ODSMemoryLength(WORD type) try { return ODSLength(type); } ENG_CATCH_RETURN(0)

void EngOdsRead(void** cursor, WORD type, void* dest, WORD count) try {
    const eng::OdsType* t = eng::lookup(type);
    if (!t || !cursor || !*cursor || !dest || count == 0) return;
    size_t bytes = static_cast<size_t>(t->length) * count;
    std::memcpy(dest, *cursor, bytes);
    *cursor = static_cast<uint8_t*>(*cursor) + bytes;
} ENG_CATCH_VOID

void EngOdsWrite(void** cursor, WORD type, const void* src, WORD count) try {
    const eng::OdsType* t = eng::lookup(type);
    if (!t || !cursor || !*cursor || !src || count == 0) return;
    size_t bytes = static_cast<size_t>(t->length) * count;
    std::memcpy(*cursor, src, bytes);
    *cursor = static_cast<uint8_t*>(*cursor) + bytes;
} ENG_CATCH_VOID

}  // extern "C"
