// Dates, times and numbers as text, both ways. Text of any bytes is read as a date/time and as a
// number; what reads is written again in every format, and every text the engine writes reads
// back: a date and time as the same instant, a number as the number written (as the same text
// when it has at most 15 significant digits). Values of any bits are written, compared, adjusted
// and taken apart without fault.
#include "support.h"

#include <cmath>
#include <cstring>

namespace {

INTLFORMAT g_us, g_eu;

const INTLFORMAT* settings(uint8_t choice) { return (choice & 1) ? &g_eu : &g_us; }

int significantDigits(const char* text, char exponentMark) {
    int n = 0;
    for (const char* p = text; *p && *p != exponentMark; ++p)
        if (*p >= '0' && *p <= '9' && (n > 0 || *p != '0')) ++n;
    return n;
}

// A number written in every style reads back.
void numberRoundTrips(double v, const INTLFORMAT* intl) {
    for (BYTE style = NFMT_GENERAL; style <= NFMT_CURRENCY; ++style) {
        for (BYTE digits : {0, 3, 15}) {
            for (BYTE attributes : {0, NATTR_PUNCTUATED | NATTR_PARENS, NATTR_PERCENT}) {
                const NFMT f{digits, style, attributes, 0};
                char text[1024];
                WORD length = 0;
                STATUS st = EngTextFromNumber(intl, &f, &v, text, sizeof text, &length);
                if (st == ERR_NUMBER_RANGE) {
                    FUZZ_CHECK(!std::isfinite(v) || ((attributes & NATTR_PERCENT) && !std::isfinite(v * 100)),
                               "only numbers beyond a double are out of range");
                    continue;
                }
                FUZZ_CHECK(st == NOERROR, "a number is written");
                const char* cursor = text;
                double back = 0;
                FUZZ_CHECK(EngTextToNumber(intl, &f, &cursor, length, &back) == NOERROR, std::string("reads: ") + text);
                FUZZ_CHECK(cursor == text + length, std::string("reads whole: ") + text);
                if (significantDigits(text, 'E') <= 15) {
                    char again[1024];
                    FUZZ_CHECK(EngTextFromNumber(intl, &f, &back, again, sizeof again, nullptr) == NOERROR, text);
                    FUZZ_CHECK(std::strcmp(again, text) == 0, std::string(text) + " became " + again);
                }
            }
        }
    }
}

// A date and time written with seconds, hundredths and its zone reads back as the same instant.
void timeRoundTrips(const TIMEDATE& td, const INTLFORMAT* intl) {
    const TFMT full{TDFMT_FULL, TTFMT_HMSH, TZFMT_ALWAYS, TSFMT_DATETIME};
    char text[256];
    WORD length = 0;
    if (ConvertTIMEDATEToText(intl, &full, &td, text, sizeof text, &length) != NOERROR || length == 0) return;
    const char* cursor = text;
    TIMEDATE back{};
    FUZZ_CHECK(EngTimeFromText(intl, nullptr, &cursor, length, &back) == NOERROR, std::string("reads: ") + text);
    FUZZ_CHECK(EngTimeCompare(&back, &td) == 0, std::string("the same instant: ") + text);
}

void writeEveryWay(const TIMEDATE& td, const INTLFORMAT* intl) {
    for (BYTE date = 0; date <= 3; ++date)
        for (BYTE display = 0; display <= 3; ++display) {
            const TFMT f{date, static_cast<BYTE>(display % 3), static_cast<BYTE>((date + display) % 3), display};
            char text[256];
            WORD length = 0;
            if (ConvertTIMEDATEToText(intl, &f, &td, text, sizeof text, &length) == NOERROR)
                FUZZ_CHECK(std::strlen(text) == length, "time text is terminated at its length");
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    EngIntlGetSettings(&g_us, sizeof g_us);
    g_eu = g_us;
    g_eu.Flags = INTL_CURRENCY_SUFFIX | INTL_CURRENCY_SPACE | INTL_DATE_DMY | INTL_24_HOUR;
    std::strcpy(g_eu.ThousandString, ".");
    std::strcpy(g_eu.DecimalString, ",");
    std::strcpy(g_eu.DateString, ".");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFF) return 0;
    fuzz::NoLeaks noLeaks;
    fuzz::pinClock();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (uint8_t which = 0; which < 2; ++which) {
        const INTLFORMAT* intl = settings(which);
        // The text as a date or time.
        const char* cursor = text.c_str();
        TIMEDATE td{};
        if (EngTimeFromText(intl, nullptr, &cursor, static_cast<WORD>(text.size()), &td) == NOERROR) {
            FUZZ_CHECK(cursor >= text.c_str() && cursor <= text.c_str() + text.size(), "the cursor stays in the text");
            writeEveryWay(td, intl);
            timeRoundTrips(td, intl);
        }
        // The text as a number.
        cursor = text.c_str();
        double v = 0;
        if (EngTextToNumber(intl, nullptr, &cursor, static_cast<WORD>(text.size()), &v) == NOERROR) {
            FUZZ_CHECK(std::isfinite(v), "a number read is finite");
            numberRoundTrips(v, intl);
        }
    }
    // The bytes as values: a TIMEDATE pair and a double.
    fuzz::Input in(data, size);
    TIMEDATE_PAIR pair;
    pair.Lower.Innards[0] = in.u32();
    pair.Lower.Innards[1] = in.u32();
    pair.Upper.Innards[0] = in.u32();
    pair.Upper.Innards[1] = in.u32();
    const INTLFORMAT* intl = settings(in.u8());
    writeEveryWay(pair.Lower, intl);
    timeRoundTrips(pair.Lower, intl);
    char range[512];
    EngTimeRangeToText(intl, nullptr, &pair, range, sizeof range, nullptr);
    EngTimeCompare(&pair.Lower, &pair.Upper);
    EngTimeDifference(&pair.Lower, &pair.Upper);
    TIME fields{};
    fields.timedate = pair.Lower;
    EngTimeTimedateToFields(&fields);
    EngTimeTimedateToFieldsInZone(&fields);
    TIMEDATE moved = pair.Lower;
    const int32_t amount = static_cast<int32_t>(in.u32());
    EngTimeAdjust(&moved, amount % 100000, 0, 0, amount % 4000, amount % 200, amount % 50);
    EngTimeAddTicks(&moved, amount);
    double d;
    const uint64_t bits = in.u32() | (static_cast<uint64_t>(in.u32()) << 32);
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) numberRoundTrips(d, intl);
    return 0;
}
