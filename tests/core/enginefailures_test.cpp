// Engine calls of the session, its environment and compiled formulas made to fail one at a
// time: each call site gives the engine's status and leaves nothing half done.
#include "wyapi20.h"
#include "wylibtest.h"
#include "npendrel.h"
#include "npendrel_test.h"
#include "wyfailsites.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// A table of failure sites drives the single test: an entry names an engine call to fail, prepares
// objects, hands back the step expected to meet the failure, and then checks what that step left
// behind. The fixture supplies a started session whose data folder holds a server directory. The
// entries share the objects declared at the top of the test, so a cleanup function resets them.
// ERR_IO is the injected status.
constexpr STATUS kFailure = ERR_IO;


class EngineFailures : public ::testing::Test {
protected:
    EngineFailures() : env_({{"ServersDirectory", "servers"}}) {}
    void SetUp() override {
        ::mkdir(env_.file("servers").c_str(), 0755);
        ::mkdir(env_.file("servers/Mail1").c_str(), 0755);
        ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
    }
    void TearDown() override {
        // Failures still armed are cleared first; otherwise one could strike inside Term and spoil
        // the check below.
        EngTestClearFailures();
        EXPECT_EQ(session_.Term(1), 0UL);
    }
    wytest::TestEnv env_;
    WYPendrelSession session_;
};

}  // namespace

TEST_F(EngineFailures, EachCallSiteReportsTheEnginesStatus) {
    // Both the preparing functions and the steps they return capture these objects by reference,
    // so they must be declared before the table and outlive its run.
    std::unique_ptr<WYPendrelSession> other;
    unsigned short version = 7;
    WYText names;
    WYFormula formula;
    WYItem result;

    const std::vector<wytest::FailureSite> sites = {
        {"EngInitStop", 1, "ending a session",
         [&] {
             // The outer function only sets the scene; Term, the step under test, sits in the
             // function it returns.
             other = std::make_unique<WYPendrelSession>();
             EXPECT_EQ(other->Init(env_.iniPath().c_str()), 0UL);
             return [&]() -> unsigned long { return other->Term(1); };
         },
         [&] {
             EXPECT_EQ(other->Term(0), 0xC000000BUL);  // ended all the same
             EXPECT_EQ(WYIsPendrelInitialized(), 1);   // the first session keeps the library
             EXPECT_EQ(EngInitStop(), NOERROR);        // the engine start the failed stop left
         }},
        {"EngInitThreadStop", 1, "ending a thread session",
         [&] {
             other = std::make_unique<WYPendrelSession>();
             EXPECT_EQ(other->InitThread(), 0UL);
             return [&]() -> unsigned long { return other->TermThread(); };
         },
         [&] {
             EXPECT_EQ(other->TermThread(), 0xC000000BUL);
             EXPECT_EQ(EngInitThreadStop(), NOERROR);
         }},
        {"EngDbClose", 1, "the engine's build number: closing the data directory",
         [&] { return [&]() -> unsigned long { return session_.GetPendrelVersion(&version, WYString()); }; },
         [&] {
             // The 7 set at the top is unchanged, so a failed close yields no version number even
             // though the variable was passed in.
             EXPECT_EQ(version, 7);
             EXPECT_EQ(session_.GetPendrelVersion(&version, WYString()), 0UL);  // nothing was cached
         }},
        {"EngMemFree", 1, "the server names: the engine's list",
         [&] { return [&]() -> unsigned long { return session_.GetServerNames(&names); }; },
         [&] { EXPECT_TRUE(names.IsNull()); }},
        {"EngFormulaStopCompute", 1, "compiling again: the former computation",
         [&] {
             // Evaluating first gives the formula a computation, which the later SetText then has
             // to stop; without it the failing call would not be reached.
             formula = WYFormula("1 + 1");
             EXPECT_EQ(formula.Evaluate(&result), 0UL);
             return [&]() -> unsigned long { return formula.SetText(WYString("2 + 2"), nullptr, nullptr); };
         },
         [&] {
             EXPECT_TRUE(formula.IsNull());  // a failed compile leaves the formula null
             EXPECT_EQ(formula.SetText(WYString("2 + 2"), nullptr, nullptr), 0UL);
         }},
        {"EngMemFree", 1, "evaluating: the result block",
         [&] {
             formula = WYFormula("1 + 1");
             result = WYItem();
             return [&]() -> unsigned long { return formula.Evaluate(&result); };
         },
         [&] { EXPECT_TRUE(result.IsNull()); }},
    };

    // Puts the shared objects back to empty, so a session, formula or value from one site cannot
    // influence another.
    wytest::runFailureSites(sites, kFailure, [&] {
        other.reset();
        formula = WYFormula();
        result = WYItem();
        names = WYText();
    });
}
