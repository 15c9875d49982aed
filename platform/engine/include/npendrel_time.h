/*
 * npendrel_time.h - dates and times, time zones, international settings and numbers as text.
 *
 * A TIMEDATE is two 32-bit words: Innards[0] holds hundredths of a second since midnight UTC,
 * Innards[1] the Julian day number of that UTC day in its low 24 bits and the zone mark in
 * its top byte. A part that is absent (a wildcard) has its whole word 0xFFFFFFFF. A value
 * with no date is a time of day without zone; a value with no time is a calendar day
 * without zone. docs/engine.md ("Time", "Numbers") gives the rules and the text formats.
 */
#ifndef NPENDREL_TIME_H
#define NPENDREL_TIME_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* ---- Records ------------------------------------------------------------------------ */

/* Broken-down date and time (48 bytes). weekday: 1 = Sunday ... 7 = Saturday. dst: nonzero
 * when daylight saving time is in effect. zone: an engine zone number (below). */
typedef struct {
    int32_t year;      /* 1 to 9999 */
    int32_t month;     /* 1 = January */
    int32_t day;       /* day of the month, 1 to 31 */
    int32_t weekday;   /* filled in; ignored when read */
    int32_t hour;      /* 0 to 23 */
    int32_t minute;    /* 0 to 59 */
    int32_t second;    /* 0 to 59 */
    int32_t hundredth; /* 0 to 99 */
    int32_t dst;       /* filled in; chooses between two readings of a local time */
    int32_t zone;      /* zone number (below) */
    TIMEDATE timedate; /* the value the fields stand for */
} TIME;

/* International settings (139 bytes, packed); texts are NUL-terminated in their fields. */
#pragma pack(push, 1)
typedef struct {
    WORD Flags;               /* INTL_* flags */
    BYTE CurrencyDigits;      /* currency decimals, 2 (formatting uses the NFMT's Digits) */
    BYTE Reserved;            /* 0 */
    int32_t TimeZone;         /* the machine's zone number (not read when formatting) */
    char AMString[5];         /* the text after a 12-hour time in the morning */
    char PMString[5];         /* the text after a 12-hour time from noon */
    char CurrencyString[5];   /* currency symbol */
    char ThousandString[5];   /* thousands separator */
    char DecimalString[5];    /* decimal separator */
    char DateString[5];       /* date separator ("" counts as "/") */
    char TimeString[5];       /* time separator ("" counts as ":") */
    char YesterdayString[32]; /* the word for yesterday's date */
    char TodayString[32];     /* the word for today's date */
    char TomorrowString[32];  /* the word for tomorrow's date */
} INTLFORMAT;
#pragma pack(pop)

#define INTL_CURRENCY_SUFFIX 0x0001 /* currency symbol follows the amount */
#define INTL_CURRENCY_SPACE 0x0002  /* a space between currency symbol and amount */
#define INTL_LEADING_ZERO 0x0004    /* "0.5" rather than ".5" */
#define INTL_24_HOUR 0x0008         /* 24-hour clock */
#define INTL_DST 0x0010             /* the zone observes daylight saving time */
#define INTL_DATE_MDY 0x0020        /* date orders; the first bit set of these three wins */
#define INTL_DATE_DMY 0x0040        /* day-month-year */
#define INTL_DATE_YMD 0x0080        /* year-month-day */

/* Date/time text format (4 bytes). */
typedef struct {
    BYTE DateFormat;      /* TDFMT_* */
    BYTE TimeFormat;      /* TTFMT_* */
    BYTE TimeZoneDisplay; /* TZFMT_* */
    BYTE DatetimeDisplay; /* TSFMT_* */
} TFMT;

#define TDFMT_FULL 0      /* month, day and 4-digit year, in the settings' order */
#define TDFMT_FULL2 1     /* month, day and 2-digit year */
#define TDFMT_MONTHDAY 2  /* month and day */
#define TDFMT_MONTHYEAR 3 /* month and 4-digit year */

#define TTFMT_HMS 0  /* hours, minutes, seconds */
#define TTFMT_HM 1   /* hours, minutes */
#define TTFMT_HMSH 2 /* hours, minutes, seconds, hundredths */

#define TZFMT_NEVER 0     /* shown in the machine's zone, no zone text */
#define TZFMT_ALWAYS 1    /* shown in the value's own zone, with its zone text */
#define TZFMT_SOMETIMES 2 /* in its own zone; zone text when it differs from the machine's */

#define TSFMT_DATE 0     /* the date only */
#define TSFMT_TIME 1     /* the time only */
#define TSFMT_DATETIME 2 /* date and time */
#define TSFMT_RELATIVE 3 /* date and time; yesterday, today, tomorrow as words */

/* Number format (4 bytes). */
typedef struct {
    BYTE Digits;     /* decimal digits, 0 to 15 (more counts as 15) */
    BYTE Format;     /* NFMT_* */
    BYTE Attributes; /* NATTR_* */
    BYTE Unused;     /* 0 */
} NFMT;

#define NFMT_GENERAL 0    /* up to 15 significant digits, exponent form when very large or small */
#define NFMT_FIXED 1      /* Digits decimals */
#define NFMT_SCIENTIFIC 2 /* one digit, Digits decimals and an exponent */
#define NFMT_CURRENCY 3   /* as fixed, with the currency symbol */

#define NATTR_PUNCTUATED 0x01 /* thousands separators */
#define NATTR_PARENS 0x02     /* negative numbers in parentheses */
#define NATTR_PERCENT 0x04    /* shown as a percentage */

#ifdef __cplusplus
static_assert(sizeof(TIME) == 48, "TIME is 48 bytes");
static_assert(sizeof(INTLFORMAT) == 139, "INTLFORMAT is 139 bytes");
static_assert(sizeof(TFMT) == 4 && sizeof(NFMT) == 4, "TFMT and NFMT are 4 bytes");
#endif

/* ---- Zones ---------------------------------------------------------------------------
 * A zone number is sign * (rule * 10000 + hh * 100 + mm): hh:mm is the standard offset from
 * UTC, the sign is + west of UTC (behind it) and - east of it, and rule is the daylight
 * saving rule. Offsets are whole or half hours from 14:00 east to 12:00 west, and 05:45,
 * 08:45 and 12:45 east. Examples: 0 UTC, 10000 UTC with the European rule, -10100 Central
 * Europe, 20500 US Eastern, -31000 Australian Eastern, -530 India. */
#define TZRULE_NONE 0 /* no daylight saving time */
#define TZRULE_EU 1 /* last Sunday of March 01:00 UTC to last Sunday of October 01:00 UTC */
#define TZRULE_US 2 /* second Sunday of March 02:00 to first Sunday of November 02:00 */
#define TZRULE_AU 3 /* first Sunday of October 02:00 to first Sunday of April 03:00 */

/* The machine's zone (test control, else the "TimeZone" entry, else UTC) and whether daylight
 * saving time is in effect there now. Either pointer may be null. */
NPAPI void EngTimeCurrentZone(int32_t* zone, int32_t* dst);

/* ---- Parts and special values --------------------------------------------------------- */

/* The day number (0 to 0xFFFFFF), or -1 when the value has no date. */
NPAPI int32_t EngTimeGetDatePart(const TIMEDATE* td);
/* Hundredths since midnight (noon is 4320000), or -1 when the value has no time. */
NPAPI int32_t EngTimeGetTimePart(const TIMEDATE* td);
/* Writes both parts (-1 = wildcard) with zone mark 0. A part out of range gives
 * ERR_TIME_INVALID and leaves td alone. */
NPAPI STATUS EngTimeSetParts(int32_t date, int32_t time, TIMEDATE* td);
#define TIMEDATE_MINIMUM 0  /* both parts 0 */
#define TIMEDATE_MAXIMUM 1  /* date 0xFFFFFF, time 0 */
#define TIMEDATE_WILDCARD 2 /* both words 0xFFFFFFFF */
/* Sets *td to the special value selector names (TIMEDATE_*); another selector gives
 * ERR_BAD_PARAM. */
NPAPI STATUS EngTimeSetSpecial(WORD selector, TIMEDATE* td);

/* The current time (the test clock when set), marked with the machine's zone. */
NPAPI void EngTimeNow(TIMEDATE* td);

/* ---- Fields --------------------------------------------------------------------------- */

/* Computes t->timedate from the local fields year ... hundredth in t->zone (weekday is
 * ignored). Years 1 to 9999; the calendar is Julian up to 2 September 1752 and Gregorian from
 * 14 September 1752. t->dst only chooses between the two readings of a local time that the
 * change of clocks repeats or skips. Refused fields: ERR_TIME_INVALID, a bad zone:
 * ERR_TIME_ZONE; the record is then unchanged. */
NPAPI STATUS EngTimeFieldsToTimedate(TIME* t);
/* Fills the fields, weekday, dst and zone from t->timedate in the machine's zone. */
NPAPI STATUS EngTimeTimedateToFields(TIME* t);
/* The same in t->zone. A value without date fills the time fields (date fields 0); a value
 * without time fills the date fields (time fields 0); neither gives ERR_TIME_NO_PART. */
NPAPI STATUS EngTimeTimedateToFieldsInZone(TIME* t);
/* Julian day number of the record's local date (year, month, day), -1 when it is invalid. */
NPAPI int32_t EngTimeDayNumber(const TIME* t);

/* ---- Arithmetic and comparison -------------------------------------------------------- */

/* Years, months and days move the wall clock of the value's own zone (a day past the end of
 * the month becomes its last day); then hours, minutes and seconds add elapsed time. A value
 * without time accepts only date units, one without date only time units (wrapping round the
 * day). ERR_TIME_NO_PART, ERR_TIME_RANGE; td is unchanged on failure. */
NPAPI STATUS EngTimeAdjust(TIMEDATE* td, long seconds, long minutes, long hours, long days, long months,
                           long years);
/* Adds hundredths of a second (same rules). */
NPAPI STATUS EngTimeAddTicks(TIMEDATE* td, long hundredths);
/* Seconds from b to a (a - b), truncated. When either value lacks a part, only the parts both
 * have count (times of day, or days). */
NPAPI long EngTimeDifference(const TIMEDATE* a, const TIMEDATE* b);
/* -1, 0 or 1. A wildcard part matches anything: when either value lacks its date only the
 * times of day are compared, when either lacks its time only the days. */
NPAPI int EngTimeCompare(const TIMEDATE* a, const TIMEDATE* b);

/* ---- Text ------------------------------------------------------------------------------
 * Settings and format may be null (the engine's defaults: EngIntlGetSettings, and TFMT
 * {0, 0, 0, 2}). Output is NUL-terminated and must fit in size bytes with its terminator,
 * else ERR_RESULT_TOO_LONG; *length (when given) gets its length without the terminator. */
/* Writes *td as text with the parts and zone display the format asks for (TFMT codes above). A code
 * out of range gives ERR_TIME_FORMAT, a value outside the years 1 to 9999 ERR_TIME_RANGE. */
NPAPI STATUS ConvertTIMEDATEToText(const INTLFORMAT* intl, const TFMT* format, const TIMEDATE* td, char* buffer,
                                   WORD size, WORD* length);
/* "begin - end"; an end that formats to no text is left out with its separator. */
NPAPI STATUS EngTimeRangeToText(const INTLFORMAT* intl, const TFMT* format, const TIMEDATE_PAIR* range,
                                char* buffer, WORD size, WORD* length);
/* Reads a date, a time, or both, from at most maxLength bytes at *text and moves *text past
 * what it read. Text without time gives time part -1, text without date date part -1.
 * Anything left but spaces: ERR_TIME_TEXT, *text and *td unchanged. format is not used. */
NPAPI STATUS EngTimeFromText(const INTLFORMAT* intl, const TFMT* format, const char** text, WORD maxLength,
                             TIMEDATE* td);

/* ---- International settings and numbers --------------------------------------------- */

/* Fills the engine's settings; size must be at least sizeof(INTLFORMAT) (ERR_BAD_PARAM). */
NPAPI STATUS EngIntlGetSettings(INTLFORMAT* settings, WORD size);

/* Reads a number from at most length bytes at *text and moves *text to where reading stopped.
 * No number there: ERR_NUMBER_TEXT; beyond a double: ERR_NUMBER_RANGE (*text unchanged). */
NPAPI STATUS EngTextToNumber(const INTLFORMAT* intl, const NFMT* format, const char** text, WORD length,
                             double* value);
/* Formats *value (format null: general); NaN and infinities give ERR_NUMBER_RANGE. */
NPAPI STATUS EngTextFromNumber(const INTLFORMAT* intl, const NFMT* format, const double* value, char* buffer,
                               WORD size, WORD* length);

NP_EXTERN_C_END

#endif
