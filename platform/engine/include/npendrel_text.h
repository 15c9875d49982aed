/* npendrel_text.h - character sets and text. */
#ifndef NPENDREL_TEXT_H
#define NPENDREL_TEXT_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* Translation modes of EngIntlTranslate. */
#define INTL_PLATFORM_TO_ENGINE 0
#define INTL_ENGINE_TO_PLATFORM 1
#define INTL_UPPER_CASE 3
#define INTL_LOWER_CASE 4
#define INTL_REMOVE_ACCENTS 5

/* Translates length bytes of input into output (at most size bytes, no terminator added) and
 * returns the number of bytes written. */
NPAPI WORD EngIntlTranslate(WORD mode, const char* input, WORD length, char* output, WORD size);

NP_EXTERN_C_END

#endif
