// The engine's clock and the conversion of its own time stamps.
#include "engine.h"

#include <chrono>

namespace eng {

int64_t nowHundredths() {
    if (testClockSet()) return testClockHundredths();
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() / 10;
}

TIMEDATE timedateFromHundredths(int64_t h) {
    // Rounds down where plain division would truncate toward zero: h = -1 gives day -1 and inDay
    // 8639999, not day 0 with a negative time of day.
    int64_t day = h >= 0 ? h / kHundredthsPerDay : -((-h + kHundredthsPerDay - 1) / kHundredthsPerDay);
    int64_t inDay = h - day * kHundredthsPerDay;
    TIMEDATE td;
    td.Innards[0] = static_cast<DWORD>(inDay);
    td.Innards[1] = static_cast<DWORD>((day + kUnixEpochJulianDay) & 0xFFFFFF);
    return td;
}

int64_t timedateToHundredths(const TIMEDATE& td) {
    // Without the mask, a zone or daylight-saving mark in the top byte would count as days.
    int64_t day = static_cast<int64_t>(td.Innards[1] & 0xFFFFFF) - kUnixEpochJulianDay;
    return day * kHundredthsPerDay + td.Innards[0];
}

}  // namespace eng
