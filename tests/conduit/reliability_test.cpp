// HotSyncs that break part-way: whichever Sync Manager call fails, or wherever the HotSync
// process is killed, the next clean HotSync ends in the state one clean HotSync reaches: no mail
// lost, none duplicated, none sent twice.
#include "reliability_fixture.h"

#include "npendrel_test.h"

#include <algorithm>
#include <cstdlib>

using namespace conduittest;

namespace {

class HotSyncFaultTest : public ReliabilityTest {
protected:
    // From the saved start, one clean HotSync: the reference state, and the number of Sync
    // Manager calls it made.
    std::vector<std::string> Reference(std::uint32_t* calls)
    {
        Restore();
        Run();
        *calls = WySyncCalls("*");
        return State();
    }

    // For every n, from the saved start: a HotSync whose n-th call fails, then a clean one.
    void EveryCallFails(SYNC_STATUS status)
    {
        std::uint32_t calls = 0;
        const auto reference = Reference(&calls);
        ASSERT_GT(calls, 10u);
        for (std::uint32_t n = 1; n <= calls; n += kPointStep) {
            Restore();
            Run(n, status);
            Run();
            const auto state = State();
            EXPECT_EQ(state, reference) << "call " << n << " of " << calls << " failed with " << std::hex << status
                                        << std::dec << "\n"
                                        << Difference(reference, state);
            if (HasFailure())
                return;  // the first failing call says it all
        }
    }

    // The state after a first clean HotSync and the changes of both sides.
    void SaveSecondHotSync(bool withForm = true)
    {
        MakeDesktop(withForm);
        Run();
        ChangeBothSides();
        Save();
    }
};

}  // namespace

TEST_F(HotSyncFaultTest, FirstHotSyncEndsTheSameWhicheverCallFails)
{
    MakeDesktop();
    Save();
    EveryCallFails(SYNCERR_REMOTE_SYS);
}

TEST_F(HotSyncFaultTest, SecondHotSyncWithChangesOnBothSidesEndsTheSameWhicheverCallFails)
{
    SaveSecondHotSync();
    // The clean run exercises every pass: the Outbox messages reached the router once, the new
    // one with its group expanded, and every change of both sides arrived.
    std::uint32_t calls = 0;
    const auto reference = Reference(&calls);
    EXPECT_EQ(Subjects(env_.dir() + "/mail.box"), (std::vector<std::string>{"Draft three", "Lunch"}));
    const auto mail = Subjects("mail.qsf");
    for (const char* subject : {"Lunch", "Hand draft", "Draft desk edited", "Inbox two changed", "Inbox four"})
        EXPECT_EQ(std::count(mail.begin(), mail.end(), subject), 1) << subject;
    for (const char* subject : {"Inbox three", "Inbox five", "Draft desk"})
        EXPECT_EQ(std::count(mail.begin(), mail.end(), subject), 0) << subject;
    const auto line = [&](const std::string& start) {
        for (const auto& l : reference)
            if (l.compare(0, start.size(), start) == 0)
                return l;
        return std::string();
    };
    if (std::getenv("SHOW_REFERENCE"))
        for (const auto& l : reference)
            std::printf("%s\n", l.c_str());
    EXPECT_NE(line("document|Inbox one|").find("|read|"), std::string::npos);
    EXPECT_NE(line("document|Inbox two changed|").find("|unread|"), std::string::npos);
    // The sent draft left the Drafts folder and did not come back to the handheld as a draft.
    EXPECT_EQ(line("document|Draft three|"), "document|Draft three|Cid Ray|Ready to go.|unread|");
    EXPECT_EQ(line("record|4|0|4|0|Draft three|"), "");
    EXPECT_EQ(line("pairing|PendrelMailSyncPilot|Draft three|"), "");
    EveryCallFails(SYNCERR_REMOTE_SYS);
}

// Without the form that prepares it, the Outbox message is saved unsent: once, however the
// HotSync breaks.
TEST_F(HotSyncFaultTest, UnpreparedOutboxMessageIsSavedOnceWhicheverCallFails)
{
    SaveSecondHotSync(false);
    std::uint32_t calls = 0;
    Reference(&calls);
    EXPECT_EQ(Subjects(env_.dir() + "/mail.box"), std::vector<std::string>{});
    const auto mail = Subjects("mail.qsf");
    EXPECT_EQ(std::count(mail.begin(), mail.end(), "Lunch"), 1);
    EveryCallFails(SYNCERR_REMOTE_SYS);
}

// The HotSync program killed at its n-th Sync Manager call, for every n, each time followed by a
// clean HotSync in this process.
class HotSyncKillTest : public HotSyncFaultTest {
protected:
    void KilledPartWay()
    {
        std::uint32_t calls = 0;
        const auto reference = Reference(&calls);
        ASSERT_GT(calls, 10u);
        const auto points = ForEachKill({KillPoint::SyncCall}, nullptr, [&] {
            Run();
            const auto state = State();
            EXPECT_EQ(state, reference) << Difference(reference, state);
        });
        EXPECT_EQ(points, std::vector<std::uint32_t>{calls}) << "a kill point at each call of the HotSync";
    }
};

TEST_F(HotSyncKillTest, FirstHotSyncKilledPartWayEndsTheSameAfterACleanOne)
{
    MakeDesktop();
    Save();
    KilledPartWay();
}

// Holds a draft changed on both sides, whose conflict copy goes to the handheld.
TEST_F(HotSyncKillTest, SecondHotSyncKilledPartWayEndsTheSameAfterACleanOne)
{
    SaveSecondHotSync();
    KilledPartWay();
}

// Without the form, the Outbox messages (a new one and a paired draft moved there) are saved
// unsent and their records removed: killed between the two, neither is saved twice nor stays.
TEST_F(HotSyncKillTest, UnpreparedOutboxMessagesKilledPartWayEndTheSameAfterACleanOne)
{
    SaveSecondHotSync(false);
    KilledPartWay();
}

// The HotSync killed at every write point, not only at Sync Manager calls: before each engine
// transaction is committed (a note saved, a folder or unread list changed, a document deleted)
// and before each write or rename of a handheld file, each time followed by a clean HotSync.
class HotSyncCrashTest : public HotSyncFaultTest {
protected:
    void KilledAtEveryWrite()
    {
        std::uint32_t calls = 0;
        const auto reference = Reference(&calls);
        const auto points = ForEachKill({KillPoint::Commit, KillPoint::HandheldFile}, nullptr, [&] {
            Run();
            const auto state = State();
            EXPECT_EQ(state, reference) << Difference(reference, state);
        });
        ASSERT_EQ(points.size(), 2u);
        EXPECT_GE(points[0], 5u) << "commits";
        EXPECT_GE(points[1], 5u) << "handheld file writes";
    }
};

TEST_F(HotSyncCrashTest, FirstHotSyncKilledAtAnyWriteEndsTheSameAfterACleanOne)
{
    MakeDesktop();
    Save();
    KilledAtEveryWrite();
}

// After a clean first HotSync, with changes on both sides: every Outbox message, draft, read
// mark, move and deletion arrives once, wherever the second HotSync was killed.
TEST_F(HotSyncCrashTest, SecondHotSyncKilledAtAnyWriteEndsTheSameAfterACleanOne)
{
    SaveSecondHotSync();
    KilledAtEveryWrite();
}
