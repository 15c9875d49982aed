// Every engine test starts from the engine's own test controls (the system clock, the configured
// time zone and user, no pending injected failures, call counts from zero), whatever the tests
// run before it in the same process left set.
#include "npendrel_test.h"

#include <gtest/gtest.h>

namespace {

class FreshControls : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        EngTestUseRealClock();
        EngTestUseDefaultZone();
        EngTestSetUser(nullptr);
        EngTestClearFailures();
        EngTestResetCounts();
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshControls);
    return true;
}();

}  // namespace
