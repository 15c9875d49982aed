// The HotSync summary counts what changed: a slow HotSync, or one of a handheld synchronised
// afresh, that finds both sides in step updates nothing on either side and writes no record of
// the handheld again.
#include "reliability_fixture.h"

#include "handheld.h"

#include <algorithm>

using namespace conduittest;

namespace {

class SummaryCountsTest : public ReliabilityTest {
protected:
    std::string MailKey() const { return std::string(kUsers) + "\\" + user_ + "\\Mail"; }

    // The verbose summary's two lines of a HotSync.
    std::vector<std::string> Summary()
    {
        driver_.SetCommandLine("hotsync -v");
        const auto log = Run();
        driver_.SetCommandLine("hotsync");
        std::vector<std::string> lines;
        for (const auto& e : log)
            if (e.text.rfind("From the handheld:", 0) == 0 || e.text.rfind("To the handheld:", 0) == 0)
                lines.push_back(e.text);
        return lines;
    }
};

}  // namespace

TEST_F(SummaryCountsTest, HotSyncOfSidesInStepCountsNoUpdate)
{
    MakeDesktop();
    Run();
    const auto before = State();
    const struct {
        const char* what;
        bool slow;
        bool afresh;
        const char* paired;
    } cases[] = {{"slow", true, false, "0"}, {"afresh", false, true, "10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRegDword(MailKey(), "EnableSlowSyncOption", c.slow ? 1 : 0);
        firstSync_ = c.afresh;
        EXPECT_EQ(Summary(),
                  (std::vector<std::string>{
                      "From the handheld: 0 sent, 0 drafts saved, 0 updated, 0 moved to Trash, 0 deleted on the desktop",
                      std::string("To the handheld: 0 added, 0 updated, ") + c.paired +
                          " paired by their content, 0 moved, 0 deleted"}));
        firstSync_ = false;
        EXPECT_EQ(WySyncCalls("SyncWriteRec"), 2u) << "the sync-state records alone";
        EXPECT_EQ(State(), before) << Difference(before, State());
    }
}

// After changes on both sides (messages put in the Trash on the desktop and moved to Deleted on
// the handheld among them) have gone across, a HotSync with nothing changed writes nothing, fast
// or slow (which visits every message): no record again, and the Mail database's modification
// number stays.
TEST_F(SummaryCountsTest, HotSyncWithNothingChangedWritesNothing)
{
    MakeDesktop();
    Run();
    ChangeBothSides();
    Run();
    Run();
    const wy::pdb::Database before = Handheld("MailDB");
    ASSERT_GE(std::count_if(before.records.begin(), before.records.end(),
                            [](const wy::pdb::Record& r) { return r.category == MAILCAT_DELETED; }),
              2);
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        driver_.SetHandheld(handheld_);
        EXPECT_EQ(driver_.Sync(Settings(slow ? wy::hotsync::kSlowSync : wy::hotsync::kFastSync)), 0);
        WYSetThrowAllErrors(0);
        EXPECT_TRUE(driver_.Succeeded());
        EXPECT_EQ(WySyncCalls("SyncWriteRec"), 2u) << "the sync-state records alone";
        EXPECT_EQ(Handheld("MailDB").modificationNumber, before.modificationNumber);
    }
}

// A handheld synchronised afresh (`--first-sync`) that is in step with the desktop after the user
// filed messages there and deleted some with a copy kept: the HotSync writes no mail record, the
// messages filed stay filed and those deleted stay deleted on the handheld, the desktop as it was.
TEST_F(SummaryCountsTest, HandheldSynchronisedAfreshKeepsItsFilingsAndDeletions)
{
    MakeDesktop();
    Run();
    std::vector<std::uint32_t> inbox;
    for (const auto& r : Handheld("MailDB").records)
        if (r.category == MAILCAT_INBOX && !(r.flags & wy::pdb::kRecDeleted))
            inbox.push_back(r.uniqueId);
    ASSERT_GE(inbox.size(), 4u);
    ASSERT_TRUE(!!wy::handheld::MoveRecord(handheld_, "MailDB", inbox[0], MAILCAT_FILED));
    ASSERT_TRUE(!!wy::handheld::MoveRecord(handheld_, "MailDB", inbox[1], MAILCAT_FILED));
    ASSERT_TRUE(!!wy::handheld::DeleteRecord(handheld_, "MailDB", inbox[2], true));
    Run();
    Run();
    const auto before = State();
    firstSync_ = true;
    Run();
    firstSync_ = false;
    EXPECT_EQ(WySyncCalls("SyncWriteRec"), 2u) << "the sync-state records alone";
    EXPECT_EQ(State(), before) << Difference(before, State());
    Run();
    EXPECT_EQ(State(), before) << Difference(before, State());
}
