// Agent schedules: every schedule value stored and read back, the defaults a schedule brings,
// hours, days, dates and weekends, and stored schedules that cannot be mapped.
#include "agentfixture.h"

using AgentSchedule = AgentTest;

// Each value from 0 to 19 gets its own note, S0 to S19, and is compared only after reopening, so
// the schedule has to be rebuilt from stored items rather than from the object that set it.
TEST_F(AgentSchedule, EveryScheduleSurvivesReopening) {
    for (int v = 0; v <= 19; ++v) {
        const auto schedule = static_cast<WYAGENTSCHEDULE>(v);
        const NOTEID id = saved("S" + std::to_string(v), 1, [&](WYAgent& a) { EXPECT_EQ(a.SetAgentSchedule(schedule), 0UL); });
        WYAgent agent = reopened(id);
        EXPECT_EQ(agent.GetAgentSchedule(), schedule) << v;
        // The letter S in the flags is expected for 0 to 14, 17 and 18. Value 16 therefore has
        // trigger 4 and no S, while 17 has trigger 2 and S.
        const bool serverRun = v <= 14 || v == 17 || v == 18;
        EXPECT_EQ(storedValue(id, "$Flags").find('S') != std::string::npos, serverRun) << v;
        // Values 0 to 14 all store trigger 1, and 15 and 16 both store 4, so the trigger alone
        // cannot identify the schedule on reading.
        EXPECT_EQ(storedText(id, "$AssistTrigger"), v <= 14 ? "1" : v <= 16 ? "4" : v == 17 ? "2" : v == 18 ? "5" : "3");
    }
    // A hidden manual agent's title is stored in parentheses and read back without them.
    const NOTEID hidden = saved("Quiet", 1, [](WYAgent& a) { a.SetAgentSchedule(WYAGENTSCHEDULE_TRIGGER_4_HIDDEN); });
    EXPECT_EQ(storedText(hidden, "$TITLE"), "(Quiet)");
    EXPECT_EQ(storedText(hidden, "$AssistFlags"), "EH");
    EXPECT_EQ(std::string(reopened(hidden).GetName()), "Quiet");
}

TEST_F(AgentSchedule, DefaultsHoursDaysAndDates) {
    WYAgent agent;
    ASSERT_EQ(db_.CreateAgent(WYString("Timed"), 1, &agent), 0UL);
    ASSERT_EQ(agent.SetAgentSchedule(WYAGENTSCHEDULE_MONTHLY), 0UL);
    EXPECT_EQ(agent.GetDayOfMonth(), 1UL);
    EXPECT_EQ(agent.GetStartHour(), 2UL);
    // The day getter serves weekly schedules too: WEEKLY_DAY_3 replaces the monthly default of 1
    // with 3.
    ASSERT_EQ(agent.SetAgentSchedule(WYAGENTSCHEDULE_WEEKLY_DAY_3), 0UL);
    EXPECT_EQ(agent.GetEndHour(), 0UL);
    EXPECT_EQ(agent.GetDayOfMonth(), 3UL);
    // The same schedule again changes nothing; another brings its defaults.
    ASSERT_EQ(agent.SetAgentSchedule(WYAGENTSCHEDULE_DAILY), 0UL);
    ASSERT_EQ(agent.SetStartHour(6), 0UL);
    ASSERT_EQ(agent.SetStartDate(WYDatetime(WYString("2024-05-01"))), 0UL);
    ASSERT_EQ(agent.SetAgentSchedule(WYAGENTSCHEDULE_DAILY), 0UL);
    EXPECT_EQ(agent.GetStartHour(), 6UL);
    // Leaving DAILY and coming back makes the second call a real change, so the start hour 6 gives
    // way to the default 1.
    ASSERT_EQ(agent.SetAgentSchedule(WYAGENTSCHEDULE_EVERY_HOUR), 0UL);
    ASSERT_EQ(agent.SetAgentSchedule(WYAGENTSCHEDULE_DAILY), 0UL);
    EXPECT_EQ(agent.GetStartHour(), 1UL);
    EXPECT_EQ(agent.GetEndHour(), 23UL);
    // 20 is the first value past the range; its refusal leaves DAILY in place.
    EXPECT_EQ(agent.SetAgentSchedule(static_cast<WYAGENTSCHEDULE>(20)), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(agent.GetAgentSchedule(), WYAGENTSCHEDULE_DAILY);

    // Day 0 is accepted and 32 is refused, and the refused call keeps the 0. The end hour works
    // alike: 24 stays after 25 fails.
    EXPECT_EQ(agent.SetDayOfMonth(0), 0UL);
    EXPECT_EQ(agent.SetDayOfMonth(32), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(agent.GetDayOfMonth(), 0UL);
    EXPECT_EQ(agent.SetEndHour(24), 0UL);
    EXPECT_EQ(agent.SetEndHour(25), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(agent.GetEndHour(), 24UL);
    ASSERT_EQ(agent.SetRunOnWeekends(0), 0UL);
    ASSERT_EQ(agent.SetStartDate(WYDatetime(WYString("2024-05-01"))), 0UL);
    ASSERT_EQ(agent.SetEndDate(WYDatetime(WYString("2024-06-30"))), 0UL);
    ASSERT_EQ(agent.SetStartHour(5), 0UL);
    ASSERT_EQ(agent.Save(0), 0UL);
    WYAgent back = reopened(agent.GetNoteID());
    EXPECT_EQ(back.GetRunOnWeekends(), 0);
    EXPECT_EQ(back.GetStartHour(), 5UL);
    EXPECT_EQ(back.GetEndHour(), 24UL);
    // Only Innards[1] of the dates is compared, so a difference in Innards[0] would go unnoticed.
    EXPECT_EQ(WYDatetime(WYString("2024-05-01")).GetTIMEDATE()->Innards[1],
              back.GetStartDate().GetTIMEDATE()->Innards[1]);
    EXPECT_EQ(WYDatetime(WYString("2024-06-30")).GetTIMEDATE()->Innards[1], back.GetEndDate().GetTIMEDATE()->Innards[1]);
    // The weekend rule stays across a new schedule.
    ASSERT_EQ(back.SetAgentSchedule(WYAGENTSCHEDULE_MONTHLY), 0UL);
    EXPECT_EQ(back.GetRunOnWeekends(), 0);
}

TEST_F(AgentSchedule, UnmappableStoredScheduleTakesANewOne) {
    // Trigger 1, minute interval 45 (written by another program).
    std::string info = word(17) + word(1) + word(1) + word(3) + word(1) + word(45);
    info.resize(104, '\0');
    const NOTEID id = storeAgent("Odd", "", {{"$AssistInfo", 0, info}});
    WYAgent agent = reopened(id);
    EXPECT_EQ(thrown([&] { agent.GetAgentSchedule(); }), WYERR_OUT_OF_RANGE);
    // A failed read must not block a new schedule: setting one replaces the unmappable values.
    EXPECT_EQ(agent.SetAgentSchedule(WYAGENTSCHEDULE_DAILY), 0UL);
    EXPECT_EQ(agent.GetAgentSchedule(), WYAGENTSCHEDULE_DAILY);
    std::string weekly = word(17) + word(1) + word(1) + word(3) + word(3) + word(1);
    weekly.resize(104, '\0');
    // The resize has to come first, because index 16 lies beyond the leading words.
    weekly[2 + 14] = 9;  // day of the week 9
    const NOTEID bad = storeAgent("BadDay", "", {{"$AssistInfo", 0, weekly}});
    EXPECT_EQ(thrown([&] { reopened(bad).GetAgentSchedule(); }), WYERR_INVALID_PARAMETER);
}
