// Character-set translation between the engine (UTF-8) and the platform.
#include "engine.h"

#include <cstring>

extern "C" WORD EngIntlTranslate(WORD mode, const char* input, WORD length, char* output, WORD size) {
    ENG_ENTRY_NOFAIL("EngIntlTranslate");
    if (!input || !output || size == 0) return 0;
    (void)mode;
    WORD n = length < size ? length : size;
    std::memcpy(output, input, n);
    return n;
}
