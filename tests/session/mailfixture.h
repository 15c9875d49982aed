// Shared set-up of the session's mail tests: a started session over a private data directory
// whose user is Ann Lee, and an address book made by the address book maker.
#pragma once

#include "../core/timefixture.h"
#include "addressbook.h"
#include "wyapi20.h"
#include "wylibtest.h"
#include "wyrecords.h"
#include "wytest.h"
#include "npendrel.h"
#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using wytest::bytesOf;
using wytest::thrown;

// The session's user in canonical form.
constexpr const char* kUser = "CN=Ann Lee/OU=Sales/O=Acme";

class MailTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL); }
    void TearDown() override {
        WYSetThrowAllErrors(0);
        EngTestClearFailures();
        EXPECT_EQ(session_.Term(0), 0UL);
    }

    void setEnv(const char* name, const std::string& value) {
        ASSERT_EQ(session_.SetEnvironmentString(WYString(name), WYString(value.c_str())), 0UL);
    }

    void makeBook(const std::vector<std::vector<addressbook::Item>>& documents, const std::string& path = "names.qsf") {
        ASSERT_EQ(addressbook::make(session_, path, documents), 0UL);
    }

    // The text of an item of the document (opened and closed again here).
    static std::string itemText(WYDocument& doc, const char* name) {
        EXPECT_EQ(doc.Open(0), 0UL);
        WYText value;
        std::string text;
        if (doc.GetItem(WYString(name), &value) == 0 && value.GetCount() > 0) text = bytesOf(WYString(value[0]));
        EXPECT_EQ(doc.Close(), 0UL);
        return text;
    }

    wytest::TestEnv env_{{"UserName", "Ann Lee/Sales/Acme"}};
    WYPendrelSession session_;
};

// The instant of a UTC wall-clock time.
inline TIMEDATE utc(int year, int month, int day, int hour, int minute) {
    return timetest::instant(year, month, day, hour, minute);
}

inline WYDatetimeRange rangeOf(const TIMEDATE& begin, const TIMEDATE& end) {
    TIMEDATE_PAIR pair{begin, end};
    return WYDatetimeRange(pair);
}
