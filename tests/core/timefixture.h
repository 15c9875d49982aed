// Shared pieces of the date, time, settings and number tests: a started session with the clock
// pinned to 1 July 2024 12:00 UTC in the UTC zone, and builders of engine values.
#pragma once

#include "wyapi20.h"
#include "wytest.h"
#include "npendrel.h"
#include "npendrel_test.h"
#include "wylibtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace timetest {

// 2024-07-01 12:00:00 UTC.
constexpr std::int64_t kClock = 1719835200;

using wytest::thrown;

using wytest::bytesOf;

inline TIMEDATE parts(std::int32_t date, std::int32_t time) {
    TIMEDATE td{};
    EXPECT_EQ(EngTimeSetParts(date, time, &td), NOERROR);
    return td;
}

// The instant of a wall-clock time in a zone (0: UTC).
inline TIMEDATE instant(int year, int month, int day, int hour, int minute, int second = 0, int zone = 0) {
    TIME t{};
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.zone = zone;
    EXPECT_EQ(EngTimeFieldsToTimedate(&t), NOERROR);
    return t.timedate;
}

inline std::int32_t dayNumber(int year, int month, int day) {
    TIME t{};
    t.year = year;
    t.month = month;
    t.day = day;
    return EngTimeDayNumber(&t);
}

inline bool sameWords(const TIMEDATE& a, const TIMEDATE& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
        EngTestSetClock(kClock, 0);
        EngTestSetZone(0, 0);
    }
    void TearDown() override {
        WYSetThrowAllErrors(0);
        EXPECT_EQ(session_.Term(0), 0UL);
    }

    // An ordinary value built from its local fields in the machine's zone.
    static WYDatetime local(unsigned long year, unsigned long month, unsigned long day, unsigned long hour,
                            unsigned long minute, unsigned long second = 0, unsigned long hundredth = 0) {
        WYDatetime dt;
        EXPECT_EQ(dt.SetDate(month, day, year), 0UL);
        EXPECT_EQ(dt.SetTime(hour, minute, second, hundredth), 0UL);
        return dt;
    }
    static WYDatetime dateOnly(unsigned long year, unsigned long month, unsigned long day) {
        WYDatetime dt;
        EXPECT_EQ(dt.SetDate(month, day, year), 0UL);
        return dt;
    }
    static WYDatetime timeOnly(unsigned long hour, unsigned long minute, unsigned long second = 0) {
        WYDatetime dt;
        EXPECT_EQ(dt.SetTime(hour, minute, second, 0), 0UL);
        return dt;
    }

    wytest::TestEnv env_;
    WYPendrelSession session_;
};

}  // namespace timetest
