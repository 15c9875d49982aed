// The engine's own operator new: the program's allocator, except that a test may make a chosen
// allocation of a chosen call fail (EngTestFailAllocation), to show that the call then reports
// ERR_MEMORY and leaves everything as it was. The link keeps these definitions inside the
// library (npendrel.map) and binds the library's calls to them (-Bsymbolic-functions): the rest
// of the program allocates as ever.
#include "engine.h"

#include <new>

void* operator new(std::size_t size) {
    if (eng::allocationFails()) throw std::bad_alloc();
    if (void* p = ::operator new(size, std::nothrow)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    if (eng::allocationFails()) throw std::bad_alloc();
    if (void* p = ::operator new[](size, std::nothrow)) return p;
    throw std::bad_alloc();
}
