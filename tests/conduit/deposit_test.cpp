// An Outbox message that cannot be put into "mail.box" (a full disk, a damaged file) stays on
// the handheld: its record goes only once the message is in "mail.box", and a later HotSync
// sends it once.
#include "reliability_fixture.h"

#include "npendrel_test.h"

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace conduittest;

namespace {

class DepositTest : public ReliabilityTest {
protected:
    // The handheld's Outbox records by subject.
    std::vector<std::string> OutboxSubjects()
    {
        std::vector<std::string> subjects;
        for (auto& r : Handheld("MailDB").records)
            if (!(r.flags & wy::pdb::kRecDeleted) && r.category == MAILCAT_OUTBOX)
                subjects.push_back(UnpackRecord(r)->m_Subject ? UnpackRecord(r)->m_Subject : "");
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }

    static bool Ended(const std::vector<wy::hslog::Entry>& log)
    {
        return std::any_of(log.begin(), log.end(), [](const wy::hslog::Entry& e) { return e.activity == 21; });
    }
};

}  // namespace

// A new Outbox message ("Lunch") and a paired draft moved to the Outbox ("Draft three"): the
// deposit fails in one HotSync, whichever the failure, and the next one sends each once.
TEST_F(DepositTest, AFailedDepositKeepsTheRecordUntilALaterHotSyncSendsIt)
{
    MakeDesktop();
    Run();
    ChangeBothSides();
    Save();
    const struct {
        const char* name;
        void (*arm)(DepositTest*);
        bool replaced;  // the file is put right by removing it (the router makes it anew)
    } cases[] = {
        {"full disk", [](DepositTest*) { EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "mail.box*"); },
         false},
        {"not a database", [](DepositTest* t) { wytest::writeFile(t->DataPath("mail.box"), "not a database"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        c.arm(this);
        const auto failed = Run();
        EngTestClearFileFailures();
        EXPECT_TRUE(Ended(failed));
        EXPECT_EQ(OutboxSubjects(), (std::vector<std::string>{"Draft three", "Lunch"}));
        // Nothing of the messages reached "mail.box", and no copy of the new one was kept.
        const auto mail = Subjects("mail.qsf");
        EXPECT_EQ(std::count(mail.begin(), mail.end(), "Lunch"), 0);
        EXPECT_EQ(std::count(mail.begin(), mail.end(), "Draft three"), 1);

        // The disk has room again, or the file is put right.
        if (c.replaced)
            std::remove(DataPath("mail.box").c_str());
        const auto log = Run();
        EXPECT_FALSE(Ended(log));
        for (const auto& e : log)
            EXPECT_NE(e.activity, 22) << e.text;
        EXPECT_EQ(OutboxSubjects(), std::vector<std::string>{});
        EXPECT_EQ(Subjects(DataPath("mail.box")), (std::vector<std::string>{"Draft three", "Lunch"}));
        // A third HotSync sends nothing more.
        Run();
        EXPECT_EQ(Subjects(DataPath("mail.box")), (std::vector<std::string>{"Draft three", "Lunch"}));
        const auto after = Subjects("mail.qsf");
        EXPECT_EQ(std::count(after.begin(), after.end(), "Lunch"), 1) << "the sent copy kept once";
        EXPECT_EQ(std::count(after.begin(), after.end(), "Draft three"), 1);
    }
}

// A paired draft moved to the Outbox whose deposit failed, and whose record the handheld user
// then deletes: the next HotSync removes the message on both sides, as it does when the user
// deletes the record before any HotSync tried to send it.
TEST_F(DepositTest, AnOutboxDraftDeletedAfterAFailedDepositGoesOnBothSides)
{
    MakeDesktop();
    Run();
    auto change = [this](const std::function<void(wy::pdb::Record&)>& how) {
        wy::pdb::Database hh = Handheld("MailDB");
        for (auto& r : hh.records)
            if (!(r.flags & wy::pdb::kRecDeleted) && std::string(UnpackRecord(r)->m_Subject) == "Draft three")
                how(r);
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), hh));
    };
    change([](wy::pdb::Record& r) {
        r.category = MAILCAT_OUTBOX;
        r.flags |= wy::pdb::kRecDirty;
    });
    Save();
    for (const bool failed : {true, false}) {
        SCOPED_TRACE(failed ? "after a failed deposit" : "before any HotSync");
        Restore();
        if (failed) {
            EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "mail.box*");
            EXPECT_TRUE(Ended(Run()));
            EngTestClearFileFailures();
            ASSERT_EQ(OutboxSubjects(), std::vector<std::string>{"Draft three"});
        }
        change([](wy::pdb::Record& r) {
            r.flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
            r.category = 0;
            r.data.clear();
        });
        const auto log = Run();
        EXPECT_FALSE(Ended(log));
        const auto mail = Subjects("mail.qsf");
        EXPECT_EQ(std::count(mail.begin(), mail.end(), "Draft three"), 0);
        EXPECT_EQ(Subjects(DataPath("mail.box")), std::vector<std::string>{});
        Run();
        for (auto& r : Handheld("MailDB").records)
            EXPECT_NE(std::string(UnpackRecord(r)->m_Subject ? UnpackRecord(r)->m_Subject : ""), "Draft three");
    }
}
