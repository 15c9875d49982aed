// Colour codes of palette colours, as stored view designs keep them.
#include "engine.h"

extern "C" WORD EngMiscMapColor(WORD color) try {
    ENG_ENTRY_NOFAIL("EngMiscMapColor");
    // The stand-in's palette has no further table: a colour's code is its palette number.
    return color < 240 ? color : 0;
} ENG_CATCH_RETURN(0)
