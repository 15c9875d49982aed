// The engine's international settings.
#include "timecalc.h"

#include <cstring>

namespace eng {
namespace timecalc {

namespace {
// N is deduced from the field, so this accepts only real arrays. At most N - 1 bytes are copied
// over the zeros, which cuts longer text and keeps a terminating zero.
template <size_t N>
void setText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    size_t n = std::strlen(text);
    std::memcpy(field, text, n < N - 1 ? n : N - 1);
}
}  // namespace

INTLFORMAT defaultSettings() {
    INTLFORMAT s;
    // Clears the whole structure first, so that fields not set below are zero.
    std::memset(&s, 0, sizeof s);
    Zone zone = machineZone();
    // INTL_DST is set only when the machine's zone has a daylight saving rule.
    s.Flags = INTL_LEADING_ZERO | INTL_DATE_MDY | (zone.rule != TZRULE_NONE ? INTL_DST : 0);
    s.CurrencyDigits = 2;
    s.TimeZone = zoneNumber(zone);
    setText(s.AMString, "AM");
    setText(s.PMString, "PM");
    setText(s.CurrencyString, "$");
    setText(s.ThousandString, ",");
    setText(s.DecimalString, ".");
    setText(s.DateString, "/");
    setText(s.TimeString, ":");
    setText(s.YesterdayString, "Yesterday");
    setText(s.TodayString, "Today");
    setText(s.TomorrowString, "Tomorrow");
    return s;
}

}  // namespace timecalc
}  // namespace eng

extern "C" STATUS EngIntlGetSettings(INTLFORMAT* settings, WORD size) try {
    ENG_ENTRY("EngIntlGetSettings");
    // The whole structure is written, so a smaller buffer is refused before anything is stored.
    if (!settings || size < sizeof(INTLFORMAT)) return ERR_BAD_PARAM;
    *settings = eng::timecalc::defaultSettings();
    return NOERROR;
} ENG_CATCH
