// The plain values of view columns as entries hand them out, refilled in place from the next
// entry while only the entry holds them.
#include "wyviewint.h"

#include <cstdlib>

template <class Base, WORD kType>
WYVFColumnValueBody<Base, kType>::WYVFColumnValueBody(const unsigned char* bytes, WORD length)
    : Base(bytes, kType, length) {
    // A plain value is kept in the body's own heap memory from here until a handle asks for an
    // engine block, which replaces it.
    Own = this->LocalValue;
    Capacity = this->ValueSize;
}

template <class Base, WORD kType>
bool WYVFColumnValueBody<Base, kType>::Grow(std::uint32_t size) {
    auto* bigger = static_cast<unsigned char*>(std::malloc(size));
    if (!bigger) return false;
    std::free(this->LocalValue);
    this->LocalValue = Own = bigger;
    Capacity = size;
    return true;
}

template class WYVFColumnValueBody<WYTextBody, TYPE_TEXT>;
template class WYVFColumnValueBody<WYNumbersBody, TYPE_NUMBER>;
template class WYVFColumnValueBody<WYDatetimesBody, TYPE_TIME>;
