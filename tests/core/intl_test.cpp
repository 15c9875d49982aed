// International settings: validity, the engine's settings as the session hands them out, the
// limits of the text fields, the flags and the date order; and the date/time format record.
#include "timefixture.h"

using namespace timetest;

namespace {

// Each test here starts from session_.GetInternational(), whose result is the test's own copy:
// changes to it do not reach the session, so a test can alter fields and raw flags freely. The
// tests outside this fixture run their own session or need none.
class International : public TimeTest {};

using TextGetter = WYString (WYInternational::*)() const;
using TextSetter = unsigned long (WYInternational::*)(const WYString&);

}  // namespace

// The session is initialised, yet an object made by the default constructor rather than handed out
// by the session stays invalid. Its settings can be neither read nor changed. Only the metric
// preference is answered, because it follows the Preferences entry of the ini file and not the
// record.
TEST(InternationalWithoutSession, RefusesAllButTheMetricPreference) {
    // The two values differ only in bit 0x4000, and the metric getter follows that bit: 0x4001
    // gives 1, 0x0001 gives 0.
    for (const char* preferences : {"0x4001", "0x0001"}) {
        wytest::TestEnv env({{"Preferences", preferences}});
        WYPendrelSession session;
        ASSERT_EQ(session.Init(env.iniPath().c_str()), 0UL);
        {
            // The inner block ends the life of intl and copy before Term is called on the session.
            WYInternational intl;
            EXPECT_EQ(intl.GetUseMetricMeasurements(), std::string(preferences) == "0x4001" ? 1 : 0);
            // Getters and the flag setters have no status to return, so the error reaches the
            // caller as an exception.
            EXPECT_EQ(thrown([&] { intl.GetTodayString(); }), 0xC000001EUL);
            EXPECT_EQ(thrown([&] { intl.GetDateOrder(); }), 0xC000001EUL);
            EXPECT_EQ(thrown([&] { intl.GetINTLFORMAT(); }), 0xC000001EUL);
            EXPECT_EQ(thrown([&] { intl.SetLeadingZero(1); }), 0xC000001EUL);
            // Setters that return a status report the same code as their result and do not throw
            // while throw-all is off.
            EXPECT_EQ(intl.SetAMString(WYString("am")), 0xC000001EUL);
            EXPECT_EQ(intl.SetCurrencyDigits(2), 0xC000001EUL);
            EXPECT_EQ(intl.SetDateOrder(WYDATEORDER_DMY), 0xC000001EUL);
            EXPECT_EQ(intl.SetTimeZone(WYTIMEZONE_UTC), 0xC000001EUL);
            // A copy of an invalid object is invalid too.
            WYInternational copy(intl);
            EXPECT_EQ(thrown([&] { copy.GetAMString(); }), 0xC000001EUL);
            // With throw-all on, a setter that would return the code throws it instead. The switch
            // is set back here so that Term and the second round run without it.
            WYSetThrowAllErrors(1);
            EXPECT_EQ(thrown([&] { intl.SetPMString(WYString("pm")); }), 0xC000001EUL);
            WYSetThrowAllErrors(0);
        }
        EXPECT_EQ(session.Term(0), 0UL);
    }
}

// An object from the session carries a pointer back to it, and the getters that throw on a
// default-constructed object return values here.
TEST_F(International, TheEngineSettingsFromTheSession) {
    // The zone is chosen before the settings are fetched, so the zone check below does not rest on
    // whatever the engine would report otherwise.
    EngTestSetZone(-10100, 0);
    const WYInternational intl = session_.GetInternational();
    EXPECT_EQ(intl.GetSession(), &session_);
    EXPECT_EQ(intl.GetClassID(), WYCLASSID_WYINTERNATIONAL);
    // Each row pairs a getter with the text it must return, so one loop covers all ten text
    // fields.
    struct Text {
        TextGetter get;
        const char* expected;
    } texts[] = {
        {&WYInternational::GetAMString, "AM"},         {&WYInternational::GetPMString, "PM"},
        {&WYInternational::GetCurrencySymbol, "$"},    {&WYInternational::GetThousandSeparator, ","},
        {&WYInternational::GetDecimalSeparator, "."},  {&WYInternational::GetDateSeparator, "/"},
        {&WYInternational::GetTimeSeparator, ":"},     {&WYInternational::GetYesterdayString, "Yesterday"},
        {&WYInternational::GetTodayString, "Today"},   {&WYInternational::GetTomorrowString, "Tomorrow"},
    };
    for (const auto& t : texts) EXPECT_EQ(bytesOf((intl.*t.get)()), t.expected);
    EXPECT_EQ(intl.GetCurrencyDigits(), 2UL);
    EXPECT_EQ(intl.GetCurrencySymbolSuffix(), 0);
    EXPECT_EQ(intl.GetCurrencySpace(), 0);
    EXPECT_EQ(intl.GetLeadingZero(), 1);
    EXPECT_EQ(intl.Get24HourFormat(), 0);
    EXPECT_EQ(intl.GetDSTObserved(), 1);
    EXPECT_EQ(intl.GetDateOrder(), WYDATEORDER_MDY);
    EXPECT_EQ(intl.GetTimeZone(), WYTIMEZONE_CENTRAL_EUROPE);
    EXPECT_EQ(intl.GetUseMetricMeasurements(), 0);
}

// The steps for a field build on each other: the longest text goes in first so that the two
// refusals can be shown to leave it alone, and the short text goes in last so that leftovers of
// the long one would show up in the record.
TEST_F(International, TextFieldLimits) {
    WYInternational intl = session_.GetInternational();
    struct Field {
        const char* name;
        TextSetter set;
        TextGetter get;
        // Size of the field in the record in bytes, terminator included: 5 leaves room for four
        // bytes of text, 32 for 31.
        std::size_t size;
    } fields[] = {
        {"AM", &WYInternational::SetAMString, &WYInternational::GetAMString, 5},
        {"PM", &WYInternational::SetPMString, &WYInternational::GetPMString, 5},
        {"currency", &WYInternational::SetCurrencySymbol, &WYInternational::GetCurrencySymbol, 5},
        {"thousands", &WYInternational::SetThousandSeparator, &WYInternational::GetThousandSeparator, 5},
        {"decimal", &WYInternational::SetDecimalSeparator, &WYInternational::GetDecimalSeparator, 5},
        {"date", &WYInternational::SetDateSeparator, &WYInternational::GetDateSeparator, 5},
        {"time", &WYInternational::SetTimeSeparator, &WYInternational::GetTimeSeparator, 5},
        {"yesterday", &WYInternational::SetYesterdayString, &WYInternational::GetYesterdayString, 32},
        {"today", &WYInternational::SetTodayString, &WYInternational::GetTodayString, 32},
        {"tomorrow", &WYInternational::SetTomorrowString, &WYInternational::GetTomorrowString, 32},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        const std::string longest(f.size - 1, 'x');
        ASSERT_EQ((intl.*f.set)(WYString(longest.c_str())), 0UL);
        EXPECT_EQ(bytesOf((intl.*f.get)()), longest);
        // One byte too many is refused and changes nothing.
        const std::string tooLong(f.size, 'y');
        // For a 5-byte field "xxxx" was accepted above, while "yyyyy" would leave no room for the
        // terminator.
        EXPECT_EQ((intl.*f.set)(WYString(tooLong.c_str())), 0xC000001AUL);
        EXPECT_EQ(bytesOf((intl.*f.get)()), longest);
        // A default-constructed string is refused with a code of its own, so it cannot be used to
        // clear a field.
        EXPECT_EQ((intl.*f.set)(WYString()), 0xC0000017UL);
        EXPECT_EQ(bytesOf((intl.*f.get)()), longest);
        // A shorter text leaves no trace of the longer one.
        ASSERT_EQ((intl.*f.set)(WYString("ab")), 0UL);
        EXPECT_EQ(bytesOf((intl.*f.get)()), "ab");
    }
    // Lengths count engine bytes: two characters in five bytes do not fit a 5-byte field.
    EXPECT_EQ(intl.SetCurrencySymbol(WYString("\xC3\xA9\xE2\x82\xAC")), 0xC000001AUL);
    // The euro sign alone takes three bytes and fits with its terminator. Together with the
    // two-byte character above, the text needs six.
    ASSERT_EQ(intl.SetCurrencySymbol(WYString("\xE2\x82\xAC")), 0UL);
    EXPECT_EQ(bytesOf(intl.GetCurrencySymbol()), "\xE2\x82\xAC");

    // The getter stops at the terminator and cannot show what lies behind it, so the raw field is
    // compared over its full length. The loop left "ab" over an earlier "xxxx"; the remaining
    // three bytes must be zero.
    const INTLFORMAT* record = intl.GetINTLFORMAT();
    const char expectedAm[5] = {'a', 'b', 0, 0, 0};
    EXPECT_EQ(std::memcmp(record->AMString, expectedAm, 5), 0);
    // The initialiser zero-fills the other 30 bytes, so the comparison covers the whole tail.
    char expectedToday[32] = {'a', 'b'};
    EXPECT_EQ(std::memcmp(record->TodayString, expectedToday, 32), 0);

    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { intl.SetAMString(WYString("12345")); }), 0xC000001AUL);
}

// GetINTLFORMAT gives write access to the object's own record and so bypasses the length check of
// the setters. A getter therefore cannot count on a terminator and has to stop at the field size;
// otherwise the AM text would run on into the bytes behind it.
TEST_F(International, AFieldWithoutTerminatorIsReadWithinItsBounds) {
    WYInternational intl = session_.GetInternational();
    std::memcpy(intl.GetINTLFORMAT()->AMString, "ABCDE", 5);  // no NUL inside the field
    EXPECT_EQ(bytesOf(intl.GetAMString()), "ABCDE");
    EXPECT_EQ(bytesOf(intl.GetPMString()), "PM");
}

TEST_F(International, NumbersFlagsAndDateOrder) {
    WYInternational intl = session_.GetInternational();
    ASSERT_EQ(intl.SetCurrencyDigits(15), 0UL);
    EXPECT_EQ(intl.GetCurrencyDigits(), 15UL);
    // 15 is the highest count accepted. A refused value leaves the stored one as it was.
    EXPECT_EQ(intl.SetCurrencyDigits(16), 0xC000001AUL);
    // The low 32 bits of this value are zero, so narrowing it before the range check would let it
    // through as 0 digits.
    EXPECT_EQ(intl.SetCurrencyDigits(0x100000000UL), 0xC000001AUL);
    EXPECT_EQ(intl.GetCurrencyDigits(), 15UL);
    ASSERT_EQ(intl.SetTimeZone(WYTIMEZONE_US_EASTERN), 0UL);
    EXPECT_EQ(intl.GetTimeZone(), WYTIMEZONE_US_EASTERN);

    // Each row ties a setter and its getter to the one bit they share in the Flags word.
    struct Flag {
        void (WYInternational::*set)(int);
        int (WYInternational::*get)() const;
        std::uint16_t bit;
    } flags[] = {
        {&WYInternational::SetCurrencySymbolSuffix, &WYInternational::GetCurrencySymbolSuffix, 0x0001},
        {&WYInternational::SetCurrencySpace, &WYInternational::GetCurrencySpace, 0x0002},
        {&WYInternational::SetLeadingZero, &WYInternational::GetLeadingZero, 0x0004},
        {&WYInternational::Set24HourFormat, &WYInternational::Get24HourFormat, 0x0008},
        {&WYInternational::SetDSTObserved, &WYInternational::GetDSTObserved, 0x0010},
    };
    INTLFORMAT* record = intl.GetINTLFORMAT();
    for (const auto& f : flags) {
        SCOPED_TRACE(f.bit);
        // The pattern has every second bit set, so a setter that disturbs a neighbouring bit is
        // noticed whether it sets or clears it. For bit 0x0001 the word goes to 0xAAAB and back to
        // 0xAAAA; for bit 0x0002 it stays 0xAAAA and then becomes 0xAAA8.
        record->Flags = 0xAAAA;
        (intl.*f.set)(7);
        // The argument 7 counts only as nonzero: it switches on the field's own bit and nothing
        // else, and the getter returns 1, neither 7 nor the mask.
        EXPECT_EQ(record->Flags, 0xAAAA | f.bit);
        EXPECT_EQ((intl.*f.get)(), 1);
        (intl.*f.set)(0);
        EXPECT_EQ(record->Flags, 0xAAAA & ~f.bit);
        EXPECT_EQ((intl.*f.get)(), 0);
    }

    // The date order sits in the three bits of mask 0x00E0, and the lowest one set decides: 0x00C0
    // holds both the DMY and the YMD bit and reads as DMY, 0x00E0 reads as MDY. With none set the
    // order is MDY.
    struct Order {
        std::uint16_t flags;
        WYDATEORDER order;
    } orders[] = {{0x0000, WYDATEORDER_MDY}, {0x0020, WYDATEORDER_MDY}, {0x0040, WYDATEORDER_DMY},
                  {0x0080, WYDATEORDER_YMD}, {0x00C0, WYDATEORDER_DMY}, {0x00E0, WYDATEORDER_MDY}};
    for (const auto& o : orders) {
        record->Flags = o.flags;
        EXPECT_EQ(intl.GetDateOrder(), o.order) << o.flags;
    }
    // The setter must clear all three order bits before it sets its own. Here 0x1234 becomes
    // 0x1214 and then 0x1254; a leftover 0x0020 would win over 0x0040 and the order would still
    // read as MDY.
    record->Flags = 0x1234 | 0x0020;
    ASSERT_EQ(intl.SetDateOrder(WYDATEORDER_DMY), 0UL);
    EXPECT_EQ(record->Flags, (0x1234 & ~0x00E0) | 0x0040);
    EXPECT_EQ(intl.GetDateOrder(), WYDATEORDER_DMY);
}

TEST_F(International, CopiesAreIndependent) {
    WYInternational a = session_.GetInternational();
    WYInternational b(a);
    // This one starts out invalid. The assignment brings over both the settings and the session,
    // which is why its setters work afterwards.
    WYInternational c;
    c = a;
    ASSERT_EQ(b.SetAMString(WYString("vorm")), 0UL);
    // Five bytes do not fit beside the terminator, while the four of "vorm" just do.
    ASSERT_EQ(c.SetPMString(WYString("nachm")), 0xC000001AUL);
    ASSERT_EQ(c.SetPMString(WYString("nm")), 0UL);
    EXPECT_EQ(bytesOf(a.GetAMString()), "AM");
    EXPECT_EQ(bytesOf(a.GetPMString()), "PM");
    EXPECT_EQ(bytesOf(b.GetAMString()), "vorm");
    EXPECT_EQ(bytesOf(c.GetPMString()), "nm");
    EXPECT_EQ(c.GetSession(), &session_);
    // Nothing is written back: the engine's settings are as they were.
    EXPECT_EQ(bytesOf(session_.GetInternational().GetAMString()), "AM");
}

// The record is four single bytes in the order date, time, zone display, date/time display. It
// needs no session.
TEST(DatetimeFormat, RecordBytes) {
    WYDatetimeFormat format;
    const BYTE defaults[4] = {0, 0, 0, 2};
    EXPECT_EQ(std::memcmp(format.GetTFMT(), defaults, 4), 0);
    EXPECT_EQ(format.GetClassID(), WYCLASSID_WYDATETIMEFORMAT);

    // Values are stored as their low byte, without checking.
    EXPECT_EQ(format.SetDateFormat(static_cast<WYDATEFORMAT>(0x103)), 0UL);
    EXPECT_EQ(format.SetTimeFormat(WYTIMEFORMAT_HMSH), 0UL);
    EXPECT_EQ(format.SetTimeZoneDisplay(static_cast<WYTIMEZONEDISPLAY>(200)), 0UL);
    EXPECT_EQ(format.SetDatetimeDisplay(WYDATETIMEDISPLAY_RELATIVE), 0UL);
    const BYTE set[4] = {3, 2, 200, 3};
    EXPECT_EQ(std::memcmp(format.GetTFMT(), set, 4), 0);
    // 0x103 was cut to its low byte 3, which reads back as the month and year format.
    EXPECT_EQ(format.GetDateFormat(), WYDATEFORMAT_MONTHYEAR);
    // The byte is read back as unsigned: 200 does not turn negative.
    EXPECT_EQ(format.GetTimeZoneDisplay(), 200);

    const TFMT raw{1, 1, 1, 0};
    WYDatetimeFormat fromRaw(raw);
    WYDatetimeFormat copy(fromRaw);
    EXPECT_EQ(copy.GetDatetimeDisplay(), WYDATETIMEDISPLAY_DATE);
    // Assignment from another object and from a raw record both replace all four bytes.
    copy = format;
    EXPECT_EQ(std::memcmp(copy.GetTFMT(), set, 4), 0);
    copy = raw;
    EXPECT_EQ(std::memcmp(copy.GetTFMT(), &raw, 4), 0);
}
