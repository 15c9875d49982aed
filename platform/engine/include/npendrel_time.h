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
    int32_t year;
    int32_t month; /* 1 = January */
    int32_t day;
    int32_t weekday;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t hundredth;
    int32_t dst;
    int32_t zone;
    TIMEDATE timedate;
} TIME;

/* International settings (139 bytes, packed); texts are NUL-terminated in their fields. */
#pragma pack(push, 1)
typedef struct {
    WORD Flags;
    BYTE CurrencyDigits;
    BYTE Reserved;
    int32_t TimeZone;
    char AMString[5];
    char PMString[5];
    char CurrencyString[5];
    char ThousandString[5];
    char DecimalString[5];
    char DateString[5];
    char TimeString[5];
    char YesterdayString[32];
    char TodayString[32];
    char TomorrowString[32];
} INTLFORMAT;
#pragma pack(pop)

#define INTL_CURRENCY_SUFFIX 0x0001 /* currency symbol follows the amount */
#define INTL_CURRENCY_SPACE 0x0002  /* a space between currency symbol and amount */
#define INTL_LEADING_ZERO 0x0004    /* "0.5" rather than ".5" */
#define INTL_24_HOUR 0x0008         /* 24-hour clock */
#define INTL_DST 0x0010             /* the zone observes daylight saving time */
#define INTL_DATE_MDY 0x0020        /* date orders; the first bit set of these three wins */
#define INTL_DATE_DMY 0x0040
#define INTL_DATE_YMD 0x0080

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
    BYTE Unused;
} NFMT;

#define NFMT_GENERAL 0
#define NFMT_FIXED 1
#define NFMT_SCIENTIFIC 2
#define NFMT_CURRENCY 3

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
#define TZRULE_NONE 0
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
/* 0 the minimum (both parts 0), 1 the maximum (date 0xFFFFFF, time 0), 2 the wildcard (both
 * words 0xFFFFFFFF); other selectors ERR_BAD_PARAM. */
#define TIMEDATE_MINIMUM 0
#define TIMEDATE_MAXIMUM 1
#define TIMEDATE_WILDCARD 2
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
