// Tables of engine call sites made to fail one at a time: each row names the engine function,
// which of its calls fails (counted from the start of the operation), the operation and what
// the failure must leave behind.
#pragma once

#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wytest {

// The status an operation returns or throws.
inline unsigned long statusOf(const std::function<unsigned long()>& operation) {
    try {
        return operation();
    } catch (unsigned long status) {
        return status;
    }
}

struct FailureSite {
    const char* function;
    std::uint32_t nth;
    const char* operation;
    // Sets the case up and gives the operation to run while the failure is armed.
    std::function<std::function<unsigned long()>()> prepare;
    // Checks what the failure left behind.
    std::function<void()> after;
};

// Runs every site: the operation must give the failure's status and reach the call site; then
// the site's check runs, and reset clears what the cases share.
inline void runFailureSites(const std::vector<FailureSite>& sites, STATUS failure, const std::function<void()>& reset) {
    for (const FailureSite& site : sites) {
        SCOPED_TRACE(std::string(site.function) + " #" + std::to_string(site.nth) + ", " + site.operation);
        const std::function<unsigned long()> operation = site.prepare();
        EngTestClearFailures();
        EngTestResetCounts();
        EngTestFailCall(site.function, site.nth, failure);
        EXPECT_EQ(statusOf(operation), static_cast<unsigned long>(failure));
        EXPECT_GE(EngTestCallCount(site.function), site.nth);  // the call site was reached
        EngTestClearFailures();
        site.after();
        reset();
    }
}

}  // namespace wytest
