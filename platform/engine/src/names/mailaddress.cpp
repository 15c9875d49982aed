// Mail addresses split into their local part and their domain.
#include "npendrel.h"

#include "engine.h"

#include <cstring>

namespace {

// Copies the part into the buffer, cut to fit; true when it was cut.
bool copyPart(const char* text, size_t length, char* buffer, WORD size)
{
    if (!buffer || size == 0)
        return length > 0;
    const size_t kept = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    if (kept)
        std::memcpy(buffer, text, kept);
    buffer[kept] = '\0';
    return kept < length;
}

}  // namespace

extern "C" {

STATUS EngMailParseAddress(const char* address, WORD length, char* local, WORD localSize, WORD* localLength,
                           char* domain, WORD domainSize, WORD* domainLength) try {
    ENG_ENTRY("EngMailParseAddress");
    if (!address && length)
        return ERR_BAD_PARAM;
    const char* begin = address;
    const char* end = address ? address + length : address;
    // "Name <user@host>": only the bracketed address counts.
    const void* open = length ? std::memchr(begin, '<', length) : nullptr;
    if (open) {
        const char* inner = static_cast<const char*>(open) + 1;
        const void* close = std::memchr(inner, '>', static_cast<size_t>(end - inner));
        if (close) {
            begin = inner;
            end = static_cast<const char*>(close);
        }
    }
    const char* at = nullptr;
    for (const char* p = begin; p < end; ++p)
        if (*p == '@') at = p;
    const char* localEnd = at ? at : end;
    const char* domainBegin = at ? at + 1 : end;
    const size_t localBytes = static_cast<size_t>(localEnd - begin);
    const size_t domainBytes = static_cast<size_t>(end - domainBegin);
    if (localLength) *localLength = static_cast<WORD>(localBytes);
    if (domainLength) *domainLength = static_cast<WORD>(domainBytes);
    const bool localCut = copyPart(begin, localBytes, local, localSize);
    const bool domainCut = copyPart(domainBegin, domainBytes, domain, domainSize);
    // A part asked for in a buffer too small for it.
    if ((localCut && local && localSize) || (domainCut && domain && domainSize))
        return ERR_RESULT_TOO_LONG;
    return NOERROR;
} ENG_CATCH

}  // extern "C"
