// Dates and times as text: formatting a TIMEDATE or a pair, and reading one back.
#include "timecalc.h"

#include <cctype>
#include <cstring>

using namespace eng::timecalc;

namespace {

// Turns TIMEDATE values into text and reads such text back, both steered by one Settings value
// built from the caller's INTLFORMAT or the engine's defaults. For output, formatTimedate checks
// the value, chooses the zone and the parts to show, and joins the pieces made by dateText,
// timeText and zoneText. For input, parseTimedate runs readDate, readTime and readZone in that
// order over one shared Reader, and moves it back when an optional piece is absent.
// EngTimeFromText hands back a value and a new text position only once the whole text has been
// understood.
enum class Order { MDY, DMY, YMD };

// What the formats take from the international settings.
struct Settings {
    Order order = Order::MDY;
    bool clock24 = false;
    std::string am, pm, dateSep, timeSep, decimal, yesterday, today, tomorrow;
};

Settings readSettings(const INTLFORMAT* intl) {
    INTLFORMAT s = intl ? *intl : defaultSettings();
    Settings r;
    // The first flag found wins, in the order MDY, DMY, YMD; with none set the order stays MDY.
    if (s.Flags & INTL_DATE_MDY)
        r.order = Order::MDY;
    else if (s.Flags & INTL_DATE_DMY)
        r.order = Order::DMY;
    else if (s.Flags & INTL_DATE_YMD)
        r.order = Order::YMD;
    r.clock24 = (s.Flags & INTL_24_HOUR) != 0;
    r.am = settingText(s.AMString);
    r.pm = settingText(s.PMString);
    r.dateSep = settingText(s.DateString);
    r.timeSep = settingText(s.TimeString);
    r.decimal = settingText(s.DecimalString);
    r.yesterday = settingText(s.YesterdayString);
    r.today = settingText(s.TodayString);
    r.tomorrow = settingText(s.TomorrowString);
    // An empty separator would run the numbers together on output, so 14:05 would print as 1405.
    // The AM and PM texts have no such fallback: timeText leaves an empty mark out.
    if (r.dateSep.empty()) r.dateSep = "/";
    if (r.timeSep.empty()) r.timeSep = ":";
    if (r.decimal.empty()) r.decimal = ".";
    return r;
}

// Stands in for a null format. With TZFMT_NEVER a dated time comes out on the machine zone's
// clock.
constexpr TFMT kDefaultFormat = {TDFMT_FULL, TTFMT_HMS, TZFMT_NEVER, TSFMT_DATETIME};

// Pads with zeros on the left and never cuts: 5 at width 2 gives "05", 1234 at width 2 stays
// "1234". Values must not be negative, as the zeros would go before the minus sign.
std::string digits(int64_t value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

std::string dateText(const Settings& s, BYTE format, int64_t year, int month, int day) {
    const std::string& sep = s.dateSep;
    // Only TDFMT_FULL2 shortens the year, 2005 to "05". Month with year keeps four digits, which
    // is how readDate tells that form from month with day.
    std::string y = format == TDFMT_FULL2 ? digits(year % 100, 2) : digits(year, 4);
    std::string m = digits(month, 2), d = digits(day, 2);
    switch (format) {
    // A YMD order without its year is month then day, so only DMY puts the day first.
    case TDFMT_MONTHDAY: return s.order == Order::DMY ? d + sep + m : m + sep + d;
    case TDFMT_MONTHYEAR: return s.order == Order::YMD ? y + sep + m : m + sep + y;
    default:
        switch (s.order) {
        case Order::DMY: return d + sep + m + sep + y;
        case Order::YMD: return y + sep + m + sep + d;
        default: return m + sep + d + sep + y;
        }
    }
}

std::string timeText(const Settings& s, BYTE format, int hour, int minute, int second, int hundredth) {
    // On the 12-hour clock hours 0 and 12 both show as 12, and 13 shows as 1.
    int shown = s.clock24 ? hour : (hour % 12 == 0 ? 12 : hour % 12);
    std::string t = digits(shown, 2) + s.timeSep + digits(minute, 2);
    if (format != TTFMT_HM) t += s.timeSep + digits(second, 2);
    if (format == TTFMT_HMSH) t += s.decimal + digits(hundredth, 2);
    if (!s.clock24) {
        // Chosen from the real hour, since the shown one is 12 at both midnight and noon.
        const std::string& mark = hour < 12 ? s.am : s.pm;
        if (!mark.empty()) t += " " + mark;
    }
    return t;
}

std::string zoneText(int64_t offset) {
    int64_t minutes = offset / kMinute;
    if (minutes == 0) return "UTC";
    // The sign is taken off before splitting, because the remainder of a negative number is
    // negative. An offset of -330 minutes becomes 330, then 5 and 30, giving "UTC-05:30".
    int64_t a = minutes < 0 ? -minutes : minutes;
    return std::string("UTC") + (minutes < 0 ? "-" : "+") + digits(a / 60, 2) + ":" + digits(a % 60, 2);
}

int64_t todayIn(const Zone& zone) {
    int64_t now = eng::nowHundredths() + eng::kUnixEpochJulianDay * kDay;
    // The offset goes in before the division so that the day turns at local midnight: at 23:30 UTC
    // a zone one hour east is already on the next day.
    return floorDiv(now + offsetAt(zone, now), kDay);
}

STATUS formatTimedate(const Settings& s, const TFMT& f, const TIMEDATE& td, std::string* out) {
    if (f.DateFormat > TDFMT_MONTHYEAR || f.TimeFormat > TTFMT_HMSH || f.TimeZoneDisplay > TZFMT_SOMETIMES ||
        f.DatetimeDisplay > TSFMT_RELATIVE)
        return ERR_TIME_FORMAT;
    if (!validTimedate(td)) return ERR_TIME_INVALID;
    // A part appears only when the format asks for it and the value has it. A date without a time
    // under TSFMT_TIME therefore gives empty text and NOERROR.
    bool showDate = f.DatetimeDisplay != TSFMT_TIME && hasDate(td);
    bool showTime = f.DatetimeDisplay != TSFMT_DATE && hasTime(td);
    Civil c;
    int64_t day = 0;
    Zone shownZone = machineZone();
    std::string zone;
    if (hasDate(td) && hasTime(td)) {
        int64_t utc = instantOf(td);
        Zone own = zoneOf(td);
        if (f.TimeZoneDisplay != TZFMT_NEVER) {
            // Offsets are compared at this very instant, daylight saving included, so zones with
            // different rules count as equal while their clocks agree. TZFMT_SOMETIMES then adds
            // no zone text.
            bool differs = offsetAt(own, utc) != offsetAt(shownZone, utc);
            if (showTime && (f.TimeZoneDisplay == TZFMT_ALWAYS || differs)) zone = zoneText(offsetAt(own, utc));
            // Once the format allows a zone to be shown, the clock is the value's own, to match
            // the zone text.
            shownZone = own;
        }
        c = civilAt(utc, shownZone);
        // The local day number, from the same offset as the fields in c, for the yesterday, today
        // and tomorrow test below.
        day = floorDiv(utc + offsetAt(shownZone, utc), kDay);
    } else if (hasDate(td)) {
        // A date without a time is no instant, so no zone shifts it.
        day = dayPart(td);
        dayToCivil(day, &c.year, &c.month, &c.day);
    } else if (hasTime(td)) {
        // Hundredths since midnight, split as they are: 5025000 gives hour 13, minute 57 (837 %
        // 60), second 30 (50250 % 60).
        int64_t h = td.Innards[0];
        c.hour = static_cast<int>(h / kHour);
        c.minute = static_cast<int>(h / kMinute % 60);
        c.second = static_cast<int>(h / 100 % 60);
        c.hundredth = static_cast<int>(h % 100);
    }
    // Applies even when only the time is shown. A value without a date is exempt, as its year
    // stays 0 here.
    if (hasDate(td) && (c.year < kMinYear || c.year > kMaxYear)) return ERR_TIME_RANGE;
    std::string text;
    if (showDate) {
        if (f.DatetimeDisplay == TSFMT_RELATIVE) {
            // Taken in the zone used for day, so both turn at the same midnight. A word left empty
            // in the settings falls through to the plain date.
            int64_t today = todayIn(shownZone);
            if (day == today - 1) text = s.yesterday;
            if (day == today) text = s.today;
            if (day == today + 1) text = s.tomorrow;
        }
        if (text.empty()) text = dateText(s, f.DateFormat, c.year, c.month, c.day);
    }
    if (showTime) {
        if (!text.empty()) text += " ";
        text += timeText(s, f.TimeFormat, c.hour, c.minute, c.second, c.hundredth);
        if (!zone.empty()) text += " " + zone;
    }
    *out = std::move(text);
    return NOERROR;
}

// ---- Reading ---------------------------------------------------------------------------

bool caselessEqual(const char* a, const std::string& b) {
    // Reads b.size() characters of a without looking for an end, so the caller must have checked
    // that many remain. The casts matter because tolower is undefined for negative char values.
    for (size_t i = 0; i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A cursor over text it does not own, bounded by end and needing no terminator. A failed match
// leaves the position alone, so callers can try alternatives in turn and use seek to back out of
// longer forms.
class Reader {
public:
    Reader(const char* p, const char* end) : p_(p), end_(end) {}
    const char* pos() const { return p_; }
    void seek(const char* p) { p_ = p; }
    bool atEnd() const { return p_ >= end_; }
    bool skipSpaces() {
        const char* start = p_;
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
        return p_ != start;
    }
    // Takes the text (ignoring case) when it comes next and does not run into a letter.
    bool word(const std::string& w) {
        // Empty text never matches, or an empty AM or PM setting would be found everywhere.
        if (w.empty() || static_cast<size_t>(end_ - p_) < w.size() || !caselessEqual(p_, w)) return false;
        const char* after = p_ + w.size();
        // Only letters block a match; digits and signs may follow, as in "UTC+1".
        if (after < end_ && std::isalpha(static_cast<unsigned char>(*after))) return false;
        p_ = after;
        return true;
    }
    bool literal(const std::string& w) {
        if (w.empty() || static_cast<size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0)
            return false;
        p_ += w.size();
        return true;
    }
    bool peekLiteral(const std::string& w) const {
        return !w.empty() && static_cast<size_t>(end_ - p_) >= w.size() && std::memcmp(p_, w.data(), w.size()) == 0;
    }
    // Up to maxDigits decimal digits; unless more may follow, a further digit fails.
    bool number(int64_t* value, int* count, int maxDigits = 9, bool moreMayFollow = false) {
        // Works on a copy, so failure moves nothing. At two digits "123" fails, but with
        // moreMayFollow it yields 12 and leaves "3", which lets readZone split "0530".
        const char* q = p_;
        int n = 0;
        int64_t v = 0;
        while (q < end_ && n < maxDigits && std::isdigit(static_cast<unsigned char>(*q))) {
            v = v * 10 + (*q - '0');
            ++q;
            ++n;
        }
        if (n == 0 || (!moreMayFollow && q < end_ && std::isdigit(static_cast<unsigned char>(*q)))) return false;
        p_ = q;
        *value = v;
        // Counts leading zeros too, so callers can tell the year "0049" from "49".
        if (count) *count = n;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

int64_t windowYear(int64_t year, int count) {
    // One or two digits are windowed, 49 to 2049 and 50 to 1950; longer years stand as written.
    if (count > 2) return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

bool dateSeparator(Reader& r, const Settings& s) {
    // Tested first so that, where the settings write times with a dot, "10.30" is left for
    // readTime.
    if (r.peekLiteral(s.timeSep)) return false;
    if (r.literal(s.dateSep)) return true;
    for (const char* sep : {"/", "-", "."})
        if (r.literal(sep)) return true;
    return false;
}

// A date: a word for yesterday, today or tomorrow, or two or three numbers. Returns false with
// the reader where it was when no date starts here; sets *bad for a date that does not exist.
bool readDate(Reader& r, const Settings& s, int64_t* day, bool* bad) {
    const char* start = r.pos();
    int64_t today = todayIn(machineZone());
    const std::string* words[3] = {&s.yesterday, &s.today, &s.tomorrow};
    for (int i = 0; i < 3; ++i) {
        if (r.word(*words[i])) {
            *day = today - 1 + i;
            return true;
        }
    }
    int64_t n[3];
    int count[3];
    int parts = 0;
    // A date needs at least two numbers. For "10:30" the time separator stops it here, and the
    // reader goes back so that readTime can start afresh.
    if (!r.number(&n[0], &count[0]) || !dateSeparator(r, s) || !r.number(&n[1], &count[1])) {
        r.seek(start);
        return false;
    }
    parts = 2;
    const char* afterTwo = r.pos();
    if (dateSeparator(r, s) && r.number(&n[2], &count[2]))
        parts = 3;
    else
        r.seek(afterTwo);
    int64_t year, month, dayOfMonth;
    if (parts == 3) {
        // A first number of three or more digits must be the year, so "2024-03-05" reads the same
        // under every setting.
        Order order = count[0] > 2 ? Order::YMD : s.order;
        switch (order) {
        case Order::MDY: month = n[0], dayOfMonth = n[1], year = windowYear(n[2], count[2]); break;
        case Order::DMY: dayOfMonth = n[0], month = n[1], year = windowYear(n[2], count[2]); break;
        default: year = windowYear(n[0], count[0]), month = n[1], dayOfMonth = n[2]; break;
        }
    } else if (count[0] > 2) {
        // A year with a month stands for the first of that month: "2024/3" is 1 March 2024.
        year = n[0], month = n[1], dayOfMonth = 1;
    } else if (count[1] > 2) {
        month = n[0], year = n[1], dayOfMonth = 1;
    } else {
        int64_t y;
        int m, d;
        // Without a year the machine zone's current year is used, and the two numbers are taken in
        // the order dateText writes them.
        dayToCivil(today, &y, &m, &d);
        year = y;
        if (s.order == Order::DMY)
            dayOfMonth = n[0], month = n[1];
        else
            month = n[0], dayOfMonth = n[1];
    }
    // Still returns true: a date was recognised, and false would make parseTimedate try the same
    // text as a time.
    if (year < kMinYear || year > kMaxYear || !civilToDay(year, month, dayOfMonth, day)) *bad = true;
    return true;
}

// A time of day: hours, then minutes, seconds and hundredths, then AM or PM.
bool readTime(Reader& r, const Settings& s, int64_t* timeOfDay, bool* bad) {
    const char* start = r.pos();
    int64_t hour, minute = 0, second = 0, hundredth = 0;
    int count;
    if (!r.number(&hour, &count, 2)) return false;
    bool minutes = false;
    const char* beforeSep = r.pos();
    // Minutes and seconds need exactly two digits. For "9:5" the reader goes back to the separator
    // and only the hour is kept.
    if ((r.literal(s.timeSep) || r.literal(":")) && r.number(&minute, &count, 2) && count == 2) {
        minutes = true;
        const char* afterMinutes = r.pos();
        if ((r.literal(s.timeSep) || r.literal(":")) && r.number(&second, &count, 2) && count == 2) {
            const char* afterSeconds = r.pos();
            if ((r.literal(s.decimal) || r.literal(".")) && r.number(&hundredth, &count, 2))
                hundredth = count == 1 ? hundredth * 10 : hundredth;
            else
                r.seek(afterSeconds);
        } else {
            // A single digit may already have been stored here, as in "10:30:5", and must not
            // count.
            second = 0;
            r.seek(afterMinutes);
        }
    } else {
        minute = 0;
        r.seek(beforeSep);
    }
    // Kept from before the spaces, because parseTimedate needs to find a space ahead of a zone.
    const char* beforeMark = r.pos();
    r.skipSpaces();
    int half = -1;  // 0 AM, 1 PM
    if (r.word(s.am) || r.word("AM"))
        half = 0;
    else if (r.word(s.pm) || r.word("PM"))
        half = 1;
    else
        r.seek(beforeMark);
    // A lone hour is a time only with a mark: "5 PM" is, "5" is not.
    if (!minutes && half < 0) {
        r.seek(start);
        return false;
    }
    // hour % 12 turns 12 into 0 first, so 12 AM is 0, 12 PM is 12 and 5 PM is 17.
    if (half >= 0) {
        if (hour < 1 || hour > 12)
            *bad = true;
        else
            hour = hour % 12 + (half == 1 ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59) *bad = true;
    *timeOfDay = hour * kHour + minute * kMinute + second * 100 + hundredth;
    return true;
}

// "UTC" or "GMT", with an offset east such as "+01:00", "-0530" or "+2". An offset that no zone
// has as its standard offset but one has with daylight saving time ("+15:00") sets *daylight:
// the zone is the one an hour behind it.
bool readZone(Reader& r, Zone* zone, bool* daylight, bool* bad) {
    *daylight = false;
    // Returns before touching zone, so the machine's zone set by the caller stays in force.
    if (!r.word("UTC") && !r.word("GMT")) return false;
    zone->rule = TZRULE_NONE;
    zone->eastMinutes = 0;
    int sign = r.literal("+") ? 1 : (r.literal("-") ? -1 : 0);
    if (sign == 0) return true;
    int64_t hours, minutes = 0;
    if (!r.number(&hours, nullptr, 2, true)) {
        *bad = true;
        return true;
    }
    const char* afterHours = r.pos();
    r.literal(":");
    int count;
    if (!r.number(&minutes, &count, 2) || count != 2) {
        minutes = 0;
        r.seek(afterHours);
    }
    // The sign covers hours and minutes together: "-0530" gives -(5 * 60 + 30) = -330.
    zone->eastMinutes = static_cast<int32_t>(sign * (hours * 60 + minutes));
    // An offset counts as a zone's when it survives the trip through zoneNumber and decodeZone
    // unchanged.
    auto isZoneOffset = [](int32_t eastMinutes) {
        Zone z, check;
        z.eastMinutes = eastMinutes;
        return decodeZone(zoneNumber(z), &check) && check.eastMinutes == eastMinutes;
    };
    if (isZoneOffset(zone->eastMinutes)) return true;
    // For "+15:00", 900 fails above but 840 passes: the zone becomes 840 with daylight set, and
    // parseTimedate looks for its rule.
    if (isZoneOffset(zone->eastMinutes - 60)) {
        zone->eastMinutes -= 60;
        *daylight = true;
    } else {
        *bad = true;
    }
    return true;
}

STATUS parseTimedate(const Settings& s, Reader& r, TIMEDATE* td) {
    r.skipSpaces();
    bool bad = false;
    int64_t day = 0, timeOfDay = 0;
    bool haveDate = readDate(r, s, &day, &bad);
    bool haveTime = false;
    if (haveDate) {
        const char* afterDate = r.pos();
        // A time must be parted from the date by a space. Without one the reader returns to the
        // end of the date, so the zone step sees the spaces again.
        if (r.skipSpaces()) haveTime = readTime(r, s, &timeOfDay, &bad);
        if (!haveTime) r.seek(afterDate);
    } else {
        haveTime = readTime(r, s, &timeOfDay, &bad);
    }
    if (!haveDate && !haveTime) return ERR_TIME_TEXT;
    Zone zone = machineZone();
    bool zoneGiven = false, daylight = false;
    const char* beforeZone = r.pos();
    if (r.skipSpaces() && readZone(r, &zone, &daylight, &bad))
        zoneGiven = true;
    else
        r.seek(beforeZone);
    r.skipSpaces();
    // Leftover characters reject the whole text. A zone needs both parts, since the values with
    // one part stored below have nowhere to keep it.
    if (!r.atEnd() || bad || (zoneGiven && !(haveDate && haveTime))) return ERR_TIME_TEXT;
    if (!haveTime) {
        td->Innards[0] = kWildcard;
        td->Innards[1] = static_cast<DWORD>(day);
        return NOERROR;
    }
    if (!haveDate) {
        td->Innards[0] = static_cast<DWORD>(timeOfDay);
        td->Innards[1] = kWildcard;
        return NOERROR;
    }
    // The hint of -1 picks the daylight reading of a time that the clocks repeat.
    int64_t utc = localToUtc(day * kDay + timeOfDay, zone, -1);
    if (daylight) {
        // Daylight saving time an hour ahead of the zone: the value is marked with the first rule
        // that has it in effect at that instant; with none, no zone shows that wall clock.
        utc = day * kDay + timeOfDay - (zone.eastMinutes + 60) * kMinute;
        // The zone's own rule is the loop variable: dstInEffect tests the zone under each rule in
        // turn, and the one it stops at goes into the value.
        for (zone.rule = TZRULE_EU; zone.rule <= TZRULE_AU && !dstInEffect(zone, utc); ++zone.rule) {
        }
        if (zone.rule > TZRULE_AU) return ERR_TIME_TEXT;
    }
    return makeTimedate(utc, zone, td) ? NOERROR : ERR_TIME_RANGE;
}

}  // namespace

namespace eng {
namespace timecalc {

STATUS timedateText(const INTLFORMAT* intl, const TFMT* format, const TIMEDATE& td, std::string* out) {
    return formatTimedate(readSettings(intl), format ? *format : kDefaultFormat, td, out);
}

}  // namespace timecalc
}  // namespace eng

extern "C" {

STATUS ConvertTIMEDATEToText(const INTLFORMAT* intl, const TFMT* format, const TIMEDATE* td, char* buffer, WORD size,
                             WORD* length) try {
    ENG_ENTRY("ConvertTIMEDATEToText");
    if (!td || !buffer || size == 0) return ERR_BAD_PARAM;
    std::string text;
    STATUS status = timedateText(intl, format, *td, &text);
    if (status != NOERROR) return status;
    return deliverText(text, buffer, size, length);
} ENG_CATCH

STATUS EngTimeRangeToText(const INTLFORMAT* intl, const TFMT* format, const TIMEDATE_PAIR* range, char* buffer,
                          WORD size, WORD* length) try {
    ENG_ENTRY("EngTimeRangeToText");
    if (!range || !buffer || size == 0) return ERR_BAD_PARAM;
    // Read once, so both ends of the range follow the same settings.
    Settings s = readSettings(intl);
    const TFMT& f = format ? *format : kDefaultFormat;
    std::string begin, end;
    STATUS status = formatTimedate(s, f, range->Lower, &begin);
    if (status == NOERROR) status = formatTimedate(s, f, range->Upper, &end);
    if (status != NOERROR) return status;
    // An end can be empty when the format shows only a part it lacks; the dash is then dropped.
    std::string text = begin.empty() || end.empty() ? begin + end : begin + " - " + end;
    return deliverText(text, buffer, size, length);
} ENG_CATCH

STATUS EngTimeFromText(const INTLFORMAT* intl, const TFMT* format, const char** text, WORD maxLength,
                       TIMEDATE* td) try {
    ENG_ENTRY("EngTimeFromText");
    (void)format;
    if (!text || !*text || !td) return ERR_BAD_PARAM;
    // The text ends at its NUL or after maxLength characters, whichever comes first, so it needs
    // no terminator.
    const char* end = static_cast<const char*>(std::memchr(*text, 0, maxLength));
    if (!end) end = *text + maxLength;
    Reader r(*text, end);
    // Parsed into a local so that a failure leaves the caller's value and text pointer as they
    // were.
    TIMEDATE result;
    STATUS status = parseTimedate(readSettings(intl), r, &result);
    if (status != NOERROR) return status;
    *td = result;
    *text = r.pos();
    return NOERROR;
} ENG_CATCH

}  // extern "C"
