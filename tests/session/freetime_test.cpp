// Free time: the gaps between the busy times of the people's calendars, for one or more people
// and ranges, and the arguments the search refuses.
#include "mailfixture.h"

namespace {

using addressbook::person;

class FreeTimeTest : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        makeBook({person({kUser}, "ann.qsf", ""), person({"CN=Bob Stone/O=Acme", "Bob Stone"}, "bob.qsf", "")});
        ASSERT_EQ(EngDbCreate("ann.qsf", 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(EngDbCreate("bob.qsf", 0, FALSE, 0, 0, 0), 0);
    }

    // A calendar entry from begin to end in the mail database; penciled in with "$BusyPriority" "2".
    void appointment(const char* path, const TIMEDATE& begin, const TIMEDATE& end, bool penciled = false) {
        WYDatabase db;
        ASSERT_EQ(session_.GetDatabase(path, &db, WYString("")), 0UL);
        ASSERT_EQ(db.Open(), 0UL);
        WYDocument doc;
        ASSERT_EQ(db.CreateDocument(&doc, WYString("Appointment")), 0UL);
        WYDatetimes start, stop;
        start << WYDatetime(begin);
        stop << WYDatetime(end);
        ASSERT_EQ(doc.CreateItem(WYString("StartDateTime"), start, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        ASSERT_EQ(doc.CreateItem(WYString("EndDateTime"), stop, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        WYText priority;
        priority << WYString(penciled ? "2" : "1");
        ASSERT_EQ(doc.CreateItem(WYString("$BusyPriority"), priority, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        ASSERT_EQ(doc.Save(0), 0UL);
        ASSERT_EQ(doc.Close(), 0UL);
        ASSERT_EQ(db.Close(), 0UL);
    }

    // The ranges of the list as (begin, end) hours of the day.
    static std::vector<std::pair<int, int>> hours(const WYDatetimes& list) {
        std::vector<std::pair<int, int>> out;
        for (unsigned long i = list.GetDatetimeCount(); i < list.GetCount(); ++i) {
            const WYDatetimeRange r(list[i]);
            out.push_back({static_cast<int>(r.GetBegin().GetHour()), static_cast<int>(r.GetEnd().GetHour())});
        }
        return out;
    }
};

using Hours = std::vector<std::pair<int, int>>;

}  // namespace

TEST_F(FreeTimeTest, GapsBetweenTheBusyTimesOfTwoPeople) {
    appointment("ann.qsf", utc(2026, 3, 2, 10, 0), utc(2026, 3, 2, 11, 0));
    appointment("ann.qsf", utc(2026, 3, 2, 12, 0), utc(2026, 3, 2, 13, 0), true);  // penciled in: free
    appointment("bob.qsf", utc(2026, 3, 2, 10, 30), utc(2026, 3, 2, 12, 0));
    appointment("bob.qsf", utc(2026, 3, 2, 14, 0), utc(2026, 3, 2, 16, 0));
    const WYDatetimeRange day = rangeOf(utc(2026, 3, 2, 9, 0), utc(2026, 3, 2, 17, 0));

    WYDatetimes found;
    ASSERT_EQ(session_.FreeTimeSearch(day, 60, &found), 0UL);  // the user alone
    EXPECT_EQ(hours(found), (Hours{{9, 10}, {11, 17}}));

    WYText both;
    both << WYString("Ann Lee/Sales/Acme") << WYString("Bob Stone/Acme");
    WYDatetimes shared;
    ASSERT_EQ(session_.FreeTimeSearch(day, 60, &shared, both), 0UL);
    EXPECT_EQ(hours(shared), (Hours{{9, 10}, {12, 14}, {16, 17}}));
    // Three hours together is not to be had; the list keeps what it held.
    ASSERT_EQ(session_.FreeTimeSearch(day, 180, &shared, both), 0UL);
    EXPECT_EQ(shared.GetCount(), 3UL);

    // Two ranges and a single date/time: the ranges' gaps in order, behind what found held.
    WYDatetimes ranges;
    ranges << WYDatetime(utc(2026, 3, 2, 8, 0));
    ranges << rangeOf(utc(2026, 3, 2, 13, 0), utc(2026, 3, 2, 15, 0));
    ranges << rangeOf(utc(2026, 3, 2, 9, 0), utc(2026, 3, 2, 11, 0));
    ASSERT_EQ(session_.FreeTimeSearch(ranges, 30, &shared, WYString("Bob Stone/Acme")), 0UL);
    EXPECT_EQ(hours(shared), (Hours{{9, 10}, {12, 14}, {16, 17}, {13, 14}, {9, 10}}));
}

TEST_F(FreeTimeTest, RefusedArguments) {
    const WYDatetimeRange day = rangeOf(utc(2026, 3, 2, 9, 0), utc(2026, 3, 2, 17, 0));
    WYDatetimes found;
    WYText none;
    EngTestFailCall("EngListCreate", 1, ERR_MEMORY);  // not reached by the argument checks
    EXPECT_EQ(session_.FreeTimeSearch(day, 0, &found), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(session_.FreeTimeSearch(day, 30, &found, none), WYERR_NULL_POINTER);
    EXPECT_EQ(session_.FreeTimeSearch(day, 30, &found, WYString("")), WYERR_NULL_STRING);
    EXPECT_EQ(session_.FreeTimeSearch(day, 30, nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(session_.FreeTimeSearch(day, 30, &found), static_cast<unsigned long>(ERR_MEMORY));
    // A person whose calendar the address book does not name; thrown in throw-all mode.
    EXPECT_EQ(session_.FreeTimeSearch(day, 30, &found, WYString("Cy Wong/Acme")),
              static_cast<unsigned long>(ERR_SCHED_NO_CALENDAR));
    {
        ThrowAll all;
        EXPECT_EQ(thrown([&] { session_.FreeTimeSearch(day, 30, &found, WYString("Cy Wong/Acme")); }),
                  static_cast<unsigned long>(ERR_SCHED_NO_CALENDAR));
    }
    EXPECT_EQ(found.GetCount(), 0UL);
    WYPendrelSession idle;
    EXPECT_EQ(idle.FreeTimeSearch(day, 30, &found), 0xC000000BUL);

    // The engine refuses a range that ends before it begins, reserved arguments and a bad list.
    MEMHANDLE list = NULLHANDLE;
    void* bytes = nullptr;
    WORD size = 0;
    ASSERT_EQ(EngListCreate(0, 0, FALSE, &list, &bytes, &size), NOERROR);
    ASSERT_EQ(EngMemUnlock(list), NOERROR);
    ASSERT_EQ(EngListInsertEntry(list, FALSE, &size, 0, "Bob Stone/Acme", 14), NOERROR);
    const void* names = EngMemLock(list);
    const TIMEDATE_PAIR forward{utc(2026, 3, 2, 9, 0), utc(2026, 3, 2, 17, 0)};
    const TIMEDATE_PAIR backward{forward.Upper, forward.Lower};
    MEMHANDLE result = NULLHANDLE;
    EXPECT_EQ(EngSchedFreeTimeSearch(nullptr, nullptr, 0, 0, &backward, 30, names, &result), ERR_BAD_PARAM);
    EXPECT_EQ(EngSchedFreeTimeSearch(nullptr, nullptr, 1, 0, &forward, 30, names, &result), ERR_BAD_PARAM);
    EXPECT_EQ(EngSchedFreeTimeSearch(nullptr, nullptr, 0, 0, &forward, 0, names, &result), ERR_BAD_PARAM);
    ASSERT_EQ(EngSchedFreeTimeSearch(nullptr, nullptr, 0, 0, &forward, 30, names, &result), NOERROR);
    const auto* block = static_cast<const unsigned char*>(EngMemLock(result));
    EXPECT_EQ(block[2] | (block[3] << 8), 1);  // the whole day is free
    EXPECT_EQ(EngMemUnlock(result), NOERROR);
    EXPECT_EQ(EngMemFree(result), NOERROR);
    EXPECT_EQ(EngMemUnlock(list), NOERROR);
    EXPECT_EQ(EngMemFree(list), NOERROR);
}

TEST_F(MailTest, ClockAndInternationalSettingsComeFromTheEngine) {
    EngTestSetClock(1709294400, 0);  // 1 March 2024, 12:00 UTC
    const WYDatetime now = session_.GetCurrentDatetime();
    EXPECT_EQ(now.GetYear(), 2024UL);
    EXPECT_EQ(now.GetMonth(), 3UL);
    EXPECT_EQ(now.GetDay(), 1UL);
    EXPECT_EQ(now.GetHour(), 12UL);
    const WYInternational intl = session_.GetInternational();
    EXPECT_EQ(bytesOf(intl.GetDecimalSeparator()).size(), 1UL);  // a session's settings answer
    WYPendrelSession idle;
    EXPECT_EQ(thrown([&] { idle.GetCurrentDatetime(); }), 0xC000000BUL);
    EXPECT_EQ(thrown([&] { idle.GetInternational(); }), 0xC000000BUL);
}
