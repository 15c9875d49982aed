// Recipient group expansion over an address book with nested and empty groups, and without an
// address book; the engine's lookup walkers on addresses outside a lookup result.
#include "mail/groups.h"
#include "sync/exceptions.h"

#include "addressbook.h"
#include "npendrel.h"
#include "npendrel_lookup.h"
#include "npendrel_test.h"
#include "wyapi20.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GroupExpansion : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session.Init(env.iniPath().c_str()), 0UL); }
    void TearDown() override { EXPECT_EQ(session.Term(0), 0UL); }

    std::string Resolve(const std::string& names, int passes, const char* server = "")
    {
        WYString result;
        ResolveGroupNames(WYString(names.c_str()), WYString(","), server, passes, &result, nullptr);
        return static_cast<const char*>(result);
    }

    wytest::TestEnv env;
    WYPendrelSession session;
};

TEST_F(GroupExpansion, GroupsAreReplacedByTheirMembersPassByPass)
{
    ASSERT_EQ(addressbook::make(session, "names.qsf",
                                {addressbook::group("G", {"x", "y"}), addressbook::group("Outer", {"G", "z"}),
                                 addressbook::group("Empty", {}), addressbook::group("Twice", {"x", "x"}),
                                 addressbook::group("Self", {"Self", "Self", "z"}),
                                 addressbook::group("Alpha", {"Beta", "a1"}),
                                 addressbook::group("Beta", {"Alpha", "b1", "x"})}),
              0UL);
    const struct {
        const char* names;
        int passes;
        const char* expected;
    } cases[] = {
        {"", 6, ""},
        {"a,b,", 6, "a,b"},
        {"a,G,b", 6, "a,b,x,y"},
        {"a, g", 6, "a, g"},          // names are not trimmed: " g" is no group
        {"a,g", 6, "a,x,y"},          // group names match without regard to case
        {"a,Empty", 6, "a"},
        {"Outer", 1, "G,z"},          // passes ran out: the member group stays
        {"Outer", 6, "z,x,y"},
        {"Outer", 0, ""},
        {"Twice,x", 6, "x"},          // each name once
        {"Self", 6, "z"},             // a group that lists itself is expanded once
        {"Alpha,x", 6, "x,a1,b1"},    // groups that list each other too
        {",", 6, ","},                // a result that is the separator alone stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resolve(c.names, c.passes), c.expected) << c.names << " / " << c.passes;
}

TEST_F(GroupExpansion, WithoutDirectoryTheNamesStayAsGiven)
{
    EXPECT_EQ(Resolve("a,G,b", 6), "a,G,b");
    EXPECT_EQ(Resolve("a,G", 6, "Other/Acme"), "a,G");
}

TEST(GroupNames, SplittingKeepsNamesAsTheyStand)
{
    EXPECT_EQ(SplitNameList("a,b,", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitNameList(",a,,b", ","), (std::vector<std::string>{"", "a", "", "b"}));
    EXPECT_EQ(SplitNameList(" a ;; b", ";;"), (std::vector<std::string>{" a ", " b"}));
    EXPECT_TRUE(SplitNameList("", ",").empty());
}

TEST_F(GroupExpansion, WalkersRefuseAddressesOutsideAResult)
{
    char stray[16] = {};
    WORD matches = 7;
    EXPECT_EQ(EngNameLookupNextName(stray, nullptr, &matches), nullptr);
    EXPECT_EQ(EngNameLookupNextMatch(stray, stray, nullptr), nullptr);
    EXPECT_EQ(EngNameLookupFindItem(stray, 0, nullptr, nullptr), nullptr);
    char text[8];
    EXPECT_NE(EngNameLookupGetText(stray, 0, 0, text, sizeof text), 0);
}

} // namespace

// Each name is looked up once, however often it is given or met again through the groups: a
// list that names a group that lists itself many times costs two names' lookups, not a number
// that doubles with every pass.
TEST_F(GroupExpansion, EachNameIsLookedUpOnce)
{
    ASSERT_EQ(addressbook::make(session, "names.qsf", {addressbook::group("Self", {"Self", "Self", "z"})}), 0UL);
    std::string names;
    for (int i = 0; i < 37; ++i)
        names += "Self,";
    EngTestResetCounts();
    EXPECT_EQ(Resolve(names, 6), "z");
    EXPECT_EQ(EngTestCallCount("NAMELookup"), 2u);
    EXPECT_EQ(EngTestCallCount("EngNameLookupNextName"), 2u);
}
