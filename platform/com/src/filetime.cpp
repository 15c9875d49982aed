// FILETIME values (100-nanosecond ticks since 1601-01-01) to and from calendar times, and
// between UTC and the process's local time zone.
#include "comstorage.h"

#include <ctime>

namespace {

// Converts between tick counts, calendar fields and local time using signed 64-bit integers.
// ticksOf() joins the two halves of a FILETIME, the conversions work in whole seconds relative to
// 1970, and put() splits a result again and refuses a negative one. Calendar dates come from
// integer arithmetic on day numbers, while the local conversions ask the C library for the zone's
// offset. The four converters return 1 on success and 0 on failure; CoFileTimeNow() returns an
// HRESULT.
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so a leap day comes last: 1970-01-01 becomes day 306 of year
    // 1969.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years. For 1970-01-01, era is 4 and doe 135080, so
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    // Subtracting 146096 first makes the division round down for negative days, so doe stays
    // within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::int64_t ticksOf(const FILETIME& t) {
    return static_cast<std::int64_t>(std::uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime);
}

bool put(std::int64_t ticks, FILETIME* out) {
    // A negative count lies before 1601; out is then left untouched.
    if (ticks < 0) return false;
    out->dwLowDateTime = static_cast<std::uint32_t>(ticks);
    out->dwHighDateTime = static_cast<std::uint32_t>(std::uint64_t(ticks) >> 32);
    return true;
}

// Seconds east of UTC of the local zone at a UTC time.
long zoneOffset(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    struct tm local;
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

int SystemTimeToFileTime(const SYSTEMTIME* s, FILETIME* file) {
    if (!s || !file) return 0;
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 30827 is the last full year whose ticks fit in a signed 64-bit count. wDayOfWeek is not
    // looked at.
    if (s->wYear < 1601 || s->wYear > 30827 || s->wMonth < 1 || s->wMonth > 12 || s->wDay < 1 || s->wHour > 23 ||
        s->wMinute > 59 || s->wSecond > 59 || s->wMilliseconds > 999)
        return 0;
    unsigned last = kDays[s->wMonth - 1] + (s->wMonth == 2 && leap(s->wYear));
    if (s->wDay > last) return 0;
    std::int64_t days = daysFromCivil(s->wYear, s->wMonth, s->wDay);
    std::int64_t seconds = days * 86400 + s->wHour * 3600 + s->wMinute * 60 + s->wSecond + kUnixEpochSeconds;
    return put(seconds * kTicksPerSecond + std::int64_t(s->wMilliseconds) * 10000, file);
}

int FileTimeToSystemTime(const FILETIME* file, SYSTEMTIME* s) {
    if (!file || !s) return 0;
    std::int64_t ticks = ticksOf(*file);
    if (ticks < 0) return 0;
    std::int64_t seconds = ticks / kTicksPerSecond - kUnixEpochSeconds;
    // Rounds down, not toward zero: -1 second gives day -1 and inDay 86399, which is 23:59:59 on
    // 1969-12-31.
    std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    std::int64_t inDay = seconds - days * 86400;
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, &y, &m, &d);
    s->wYear = static_cast<std::uint16_t>(y);
    s->wMonth = static_cast<std::uint16_t>(m);
    s->wDay = static_cast<std::uint16_t>(d);
    s->wDayOfWeek = static_cast<std::uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    s->wHour = static_cast<std::uint16_t>(inDay / 3600);
    s->wMinute = static_cast<std::uint16_t>(inDay / 60 % 60);
    s->wSecond = static_cast<std::uint16_t>(inDay % 60);
    s->wMilliseconds = static_cast<std::uint16_t>(ticks % kTicksPerSecond / 10000);
    return 1;
}

int LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
    if (!local || !utc) return 0;
    std::int64_t ticks = ticksOf(*local);
    if (ticks < 0) return 0;
    std::int64_t asUtc = ticks / kTicksPerSecond - kUnixEpochSeconds;
    // The offset in force at the UTC instant the local time names (taken twice, for the
    // hours around a change of offset).
    long offset = zoneOffset(asUtc - zoneOffset(asUtc));
    // Local time is UTC plus the offset, so the offset comes off: at 3600 seconds, 13:00 local
    // gives 12:00 UTC. put() returns 0 if that falls before 1601.
    return put(ticks - std::int64_t(offset) * kTicksPerSecond, utc);
}

int FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    if (!utc || !local) return 0;
    std::int64_t ticks = ticksOf(*utc);
    if (ticks < 0) return 0;
    long offset = zoneOffset(ticks / kTicksPerSecond - kUnixEpochSeconds);
    return put(ticks + std::int64_t(offset) * kTicksPerSecond, local);
}

HRESULT CoFileTimeNow(FILETIME* now) {
    if (!now) return E_INVALIDARG;
    struct timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return E_FAIL;
    put((std::int64_t(ts.tv_sec) + kUnixEpochSeconds) * kTicksPerSecond + ts.tv_nsec / 100, now);
    return S_OK;
}
