// Shared set-up of the database tests: a started session over a private data directory (with a
// folder for one simulated server) and helpers to make database files and read statuses.
#pragma once

#include "wyapi20.h"
#include "wycoreint.h"
#include "wytest.h"
#include "npendrel.h"
#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

// The status an operation throws, or 0 when it throws nothing.
inline unsigned long thrownBy(const std::function<void()>& f) {
    try {
        f();
    } catch (unsigned long status) {
        return status;
    }
    return 0;
}

// Turns the throw-all switch on for the scope.
class ThrowAll {
public:
    ThrowAll() { WYSetThrowAllErrors(1); }
    ~ThrowAll() { WYSetThrowAllErrors(0); }
};

class DatabaseTest : public ::testing::Test {
public:
    static constexpr const char* kServer = "CN=Mail1/O=Acme";

protected:
    // The servers' folders lie outside the data directory.
    DatabaseTest() : env_({{"ServersDirectory", servers_.path()}}) {}

    void SetUp() override {
        ::mkdir(servers_.file("Mail1").c_str(), 0755);
        ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
        EngTestSetClock(1709294400, 0);
    }
    void TearDown() override {
        WYSetThrowAllErrors(0);
        session_.Term(0);
    }

    // Makes a database file through the engine (a network path: "server!!file" for a server's).
    void makeFile(const std::string& netPath) {
        ASSERT_EQ(EngDbCreate(netPath.c_str(), 0, FALSE, 0, 0, 0), 0) << netPath;
    }
    // A handle of a new local database file, not opened.
    WYDatabase makeDatabase(const std::string& path = "test.qsf") {
        makeFile(path);
        WYDatabase db;
        EXPECT_EQ(session_.GetDatabase(path.c_str(), &db, ""), 0UL);
        return db;
    }
    // True while the engine handle names an open database.
    static bool engineOpen(DBHANDLE h) {
        WORD kind = 0;
        return EngDbGetPathKind(h, &kind) == NOERROR;
    }

    wytest::TempDir servers_;
    wytest::TestEnv env_;
    WYPendrelSession session_;
};
