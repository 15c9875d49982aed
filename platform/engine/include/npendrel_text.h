/*
 * npendrel_text.h - character sets and text.
 *
 * The engine's character set is UTF-8. The platform's character set is UTF-8, or Latin-1 when
 * the environment variable PENDREL_PLATFORM_CHARSET is "latin1". Text functions take the
 * character-set information of EngIntlGetCharset as their last argument (null stands for it
 * too). They stop at a zero byte as well as at the byte limit they are given, and an invalid
 * UTF-8 byte counts as a character of one byte that belongs to no character class.
 * docs/engine.md ("Text") gives the rules in full.
 */
#ifndef NPENDREL_TEXT_H
#define NPENDREL_TEXT_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* Opaque character-set information. */
typedef struct CHARSETINFO CHARSETINFO;

/* The character set of the engine's text (the platform's, PENDREL_PLATFORM_CHARSET). */
NPAPI const CHARSETINFO* EngIntlGetCharset(void);

/* Translation modes of EngIntlTranslate. */
#define INTL_PLATFORM_TO_ENGINE 0
#define INTL_ENGINE_TO_PLATFORM 1  /* engine text to platform text */
#define INTL_UPPER_CASE 3  /* upper case */
#define INTL_LOWER_CASE 4  /* lower case */
#define INTL_REMOVE_ACCENTS 5  /* without accents */

/* Translates length bytes of input into output and returns the number of bytes written; no
 * terminator is added. When the result does not fit, the output is filled up to size (the
 * last character may be cut) and size is returned, so a result equal to size means that the
 * output may have been cut. An unknown mode writes nothing and returns 0. */
NPAPI WORD EngIntlTranslate(WORD mode, const char* input, WORD length, char* output, WORD size);

/* Number of characters in text, up to byteLimit bytes or a zero byte. */
NPAPI STATUS EngTextCountChars(const char* text, WORD byteLimit, WORD* count, const CHARSETINFO* cs);
/* Steps *cursor over one character (at most byteLimit bytes) and returns its byte count; 0,
 * with the cursor unchanged, at a zero byte or with no byte left. */
NPAPI WORD EngTextNextChar(const char** cursor, WORD byteLimit, const CHARSETINFO* cs);
/* Byte count of the first charCount characters of a zero-terminated text; ERR_TEXT_END when
 * the text holds fewer characters. */
NPAPI STATUS EngTextCharBytes(const char* text, WORD charCount, WORD* byteCount, const CHARSETINFO* cs);
/* Value of the character at *cursor (its engine bytes, the first in the lowest byte) and the
 * cursor moved over it; ERR_TEXT_END at a zero byte or with no byte left. */
NPAPI STATUS EngTextGetCharValue(const char** cursor, WORD byteLimit, DWORD* value, const CHARSETINFO* cs);

/* Searches the length bytes at *cursor (or up to a zero byte) for the pattern, at character
 * boundaries: 0 with the cursor on the match, or ERR_TEXT_NOT_FOUND with the cursor unchanged.
 * An empty pattern is ERR_BAD_PARAM. */
NPAPI STATUS EngTextFindString(const char** cursor, WORD length, const char* pattern, WORD patternLength,
                               const CHARSETINFO* cs);
/* Searches for the first character that is one of the characters of the zero-terminated set
 * (mode must be 1): 0 with the cursor on it, or ERR_TEXT_NOT_FOUND with the cursor unchanged. */
NPAPI STATUS EngTextFindCharInSet(const char** cursor, WORD length, const char* set, WORD mode,
                                  const CHARSETINFO* cs);

/* Word boundaries. A word is a run of letters and digits. The next word start or end lies
 * behind the cursor, the previous one before it (never before textStart). A nonzero result
 * means found, with the cursor moved there; 0 means none, with the cursor unchanged. */
NPAPI WORD EngTextNextWordStart(const char** cursor, WORD byteLimit, const CHARSETINFO* cs);
/* Moves the cursor to the end of the next word (see above). */
NPAPI WORD EngTextNextWordEnd(const char** cursor, WORD byteLimit, const CHARSETINFO* cs);
/* Moves the cursor to the start of the previous word. */
NPAPI WORD EngTextPrevWordStart(const char** cursor, const char* textStart, const CHARSETINFO* cs);
/* Moves the cursor to the end of the previous word. */
NPAPI WORD EngTextPrevWordEnd(const char** cursor, const char* textStart, const CHARSETINFO* cs);

/* Character classes of the character at the address: 0 when it is in the class, else 1. */
NPAPI int EngTextIsAlpha(const char* c, const CHARSETINFO* cs);
/* 0 for a letter or digit, else 1. */
NPAPI int EngTextIsAlnum(const char* c, const CHARSETINFO* cs);
/* 0 for an arithmetic sign, else 1. */
NPAPI int EngTextIsArith(const char* c, const CHARSETINFO* cs);
/* 0 for a control character, else 1. */
NPAPI int EngTextIsControl(const char* c, const CHARSETINFO* cs);
/* 0 for a digit, else 1. */
NPAPI int EngTextIsDigit(const char* c, const CHARSETINFO* cs);
/* 0 for a lower-case letter, else 1. */
NPAPI int EngTextIsLower(const char* c, const CHARSETINFO* cs);
/* 0 for a punctuation character, else 1. */
NPAPI int EngTextIsPunct(const char* c, const CHARSETINFO* cs);
/* 0 for white space, else 1. */
NPAPI int EngTextIsSpace(const char* c, const CHARSETINFO* cs);
/* 0 for an upper-case letter, else 1. */
NPAPI int EngTextIsUpper(const char* c, const CHARSETINFO* cs);

/* Comparison options of EngTextCompare (other bits are ignored). */
#define TEXT_COMPARE_EXACT 0
#define TEXT_COMPARE_NO_CASE 1  /* without regard to case */
#define TEXT_COMPARE_NO_ACCENT 2  /* without regard to accents */

/* Compares two texts of the given byte lengths (each also ends at a zero byte): -1 when a
 * sorts before b, 0 when they count as equal under the options, 1 otherwise. */
NPAPI int32_t EngTextCompare(const char* a, WORD aLength, const char* b, WORD bLength, WORD options);

NP_EXTERN_C_END

#endif
