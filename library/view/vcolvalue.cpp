// The text value of a view column as an entry hands it out, refilled in place from the next
// entry while only the entry holds it.
#include "wyviewint.h"

#include <cstdlib>
#include <cstring>

WYVFColumnTextBody::WYVFColumnTextBody(const unsigned char* text, WORD length) : WYTextBody(text, TYPE_TEXT, length) {
    // A plain text is kept in the body's own heap memory from here until a handle asks for an
    // engine block, which replaces it.
    Own = LocalValue;
    Capacity = ValueSize;
}

bool WYVFColumnTextBody::Grow(std::uint32_t size) {
    auto* bigger = static_cast<unsigned char*>(std::malloc(size));
    if (!bigger) return false;
    std::free(LocalValue);
    LocalValue = Own = bigger;
    Capacity = size;
    return true;
}
