// Status words, the throw-all switch, message texts and assertions.
#include "wycommon.h"
#include "wysession.h"
#include "wytest.h"
#include "npendrel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string statusText(unsigned long status, unsigned long size = 512) {
    std::vector<char> buf(size + 1, 'x');
    unsigned long n = WYGetErrorMessageText(status, buf.data(), size);
    EXPECT_EQ(n, std::strlen(buf.data()));
    return buf.data();
}

}  // namespace

TEST(Status, ErrorTest) {
    struct Case {
        unsigned long status;
        bool error;
    } cases[] = {{0, false},          {0x0103, true},      {0xFFFF, true},       {0xC0000019, true},
                 {0xD00000FA, false}, {0xD00000FB, false}, {0x00010000, false}, {0xC00000F9, true}};
    for (const auto& c : cases) EXPECT_EQ(WYIsError(c.status), c.error) << std::hex << c.status;
}

TEST(Status, CheckStatusThrowsErrorsOnlyWithTheSwitchOn) {
    EXPECT_EQ(WYCheckStatus(0x0103), 0x0103UL);
    EXPECT_EQ(WYCheckStatus(0xC0000019), 0xC0000019UL);
    WYSetThrowAllErrors(5);
    EXPECT_EQ(WYGetThrowAllErrors(), 1);
    EXPECT_EQ(WYCheckStatus(0xD00000FA), 0xD00000FAUL);
    EXPECT_EQ(WYCheckStatus(0), 0UL);
    EXPECT_THROW(WYCheckStatus(0x0103), unsigned long);
    EXPECT_THROW(WYCheckStatus(0xC0000019), unsigned long);
    WYSetThrowAllErrors(0);
}

TEST(Status, LibraryMessagesAtTheBoundaries) {
    EXPECT_EQ(statusText(0), "");
    EXPECT_EQ(statusText(0xC0000001), "Assertion failed");
    EXPECT_EQ(statusText(0xC00000F9), "Specified 'By Form Used' search is invalid");
    EXPECT_EQ(statusText(0xD0000113), "The list of Java code files is empty");
    EXPECT_EQ(statusText(0xD0000106), "The input tab stop is already in the tab array ");
    EXPECT_EQ(statusText(0xC00000BC), "Cannot initialize rich text;  item may be truncated");
    EXPECT_EQ(statusText(0xC0000114), "(no error message available)");   // index 276
    EXPECT_EQ(statusText(0xC0000000), "(no error message available)");   // index 0
    char small[10];
    EXPECT_EQ(WYGetErrorMessageText(0xC0000028, small, sizeof small), 9UL);
    EXPECT_STREQ(small, "Insuffici");
}

// The engine's texts are there before the library starts: a start that failed is told in words.
TEST(Status, EngineStatusesBeforeAndAfterTheLibraryStarts) {
    const std::string noIni = "Unable to find the configuration file PENDREL.INI";
    EXPECT_EQ(statusText(421), noIni);
    EXPECT_EQ(statusText(421 | 0x4000), noIni);
    EXPECT_EQ(statusText(421 | 0xC000), noIni);
    EXPECT_EQ(statusText(0x0222), "Note item not found");
    EXPECT_EQ(statusText(ERR_SEC_ID_FILE_MISSING), "The configured ID file does not exist");
    EXPECT_EQ(statusText(0x3FFE), "(no error message available)");
    wytest::TestEnv env;
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    ASSERT_EQ(WYStartLibrary(200), 0UL);
    EXPECT_EQ(statusText(0x0222 | 0x8000), "Note item not found");
    EXPECT_EQ(statusText(0x3FFE), "(no error message available)");  // engine has no text for it
    EXPECT_EQ(WYStopLibrary(), 0UL);
    EngInitStop();
}

// An engine failure that concerned a file is shown with the file's name, as the engine words it.
TEST(Status, EngineFailuresNameTheirFile) {
    wytest::TestEnv env;
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    ASSERT_EQ(WYStartLibrary(200), 0UL);
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(EngDbOpen("missing.qsf", &db), ERR_NOEXIST);
    EXPECT_EQ(statusText(ERR_NOEXIST), "File does not exist: missing.qsf");
    EXPECT_EQ(statusText(ERR_DB_EXISTS), "Database file already exists");  // another status: its plain text
    EXPECT_EQ(WYStopLibrary(), 0UL);
    EngInitStop();
}

// A status that nobody catches ends the program with the terminate handler's exit status, after
// telling the status and its message.
TEST(StatusDeathTest, AnUncaughtStatusIsToldBeforeTheEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WYInstallHandlers();
            try {
                throw 0xC0000019UL;
            } catch (...) {
                std::terminate();
            }
        },
        testing::ExitedWithCode(static_cast<int>(WYERR_TERMINATE_CALLED & 0xFF)),
        "uncaught status 0xC0000019: Invalid parameter passed to function");
}

// The handler is there once the library is loaded: a string made before any session starts
// throws, and the status is told without a call that installs the handler.
TEST(StatusDeathTest, AStatusThrownBeforeInitIsToldToo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Nothing catches it: out of a function that throws nothing, as out of main.
    const auto uncaught = []() noexcept { WYString s("x"); };
    EXPECT_EXIT(uncaught(), testing::ExitedWithCode(static_cast<int>(WYERR_TERMINATE_CALLED & 0xFF)),
                "terminate: uncaught status 0xC00000");
}

TEST(Status, BufferChecksAlwaysThrow) {
    char buf[8];
    struct Case {
        char* buffer;
        unsigned long size;
        unsigned long expected;
    } cases[] = {{nullptr, 8, 0xC0000017}, {buf, 0, 0xC000001A}, {buf, 0x10000, 0xC000001A}};
    for (const auto& c : cases) {
        try {
            WYGetErrorMessageText(0xC0000003, c.buffer, c.size);
            ADD_FAILURE() << "no exception for size " << c.size;
        } catch (unsigned long status) {
            EXPECT_EQ(status, c.expected);
        }
    }
}

TEST(Status, AssertionsThrowAndKeepTheirText) {
    try {
        WYAssert(0, "count == 3", "objlist", 77);
        FAIL();
    } catch (unsigned long status) {
        EXPECT_EQ(status, 0xC0000001UL);
    }
    EXPECT_EQ(statusText(0xC0000001), "Assertion failed in file objlist at line 77.\n\nExpression: count == 3\n\n");
    WYAssert(1, "fine", "objlist", 78);  // no effect
}

// The message of 0xC0000001 is the text of the last assertion that failed on this thread; one
// failing on another thread meanwhile does not change it.
TEST(Status, EachThreadKeepsItsOwnAssertionText) {
    const auto fail = [](const char* expression) {
        try {
            WYAssert(0, expression, "objlist", 5);
        } catch (unsigned long) {
        }
    };
    fail("mine");
    std::string theirs;
    std::thread other([&] {
        fail("theirs");
        theirs = statusText(0xC0000001);
    });
    other.join();
    EXPECT_EQ(statusText(0xC0000001), "Assertion failed in file objlist at line 5.\n\nExpression: mine\n\n");
    EXPECT_EQ(theirs, "Assertion failed in file objlist at line 5.\n\nExpression: theirs\n\n");
}
