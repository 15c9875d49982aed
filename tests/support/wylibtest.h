// Helpers for tests of the library: statuses thrown by an operation, string bytes, and a fixture
// with a started session over a private data directory.
#pragma once

#include "wyapi20.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace wytest {

// The status an operation throws, or 0 when it throws nothing.
inline unsigned long thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (unsigned long status) {
        return status;
    }
    return 0;
}

// The engine bytes of a string.
inline std::string bytesOf(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

// Engine text as the library's engine-text overloads take it.
inline const int* engineText(const char* bytes) { return reinterpret_cast<const int*>(bytes); }

// A session started on a private data directory for each test, stopped after it.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL); }
    void TearDown() override { EXPECT_EQ(session_.Term(0), 0UL); }
    TestEnv env_;
    WYPendrelSession session_;
};

}  // namespace wytest
