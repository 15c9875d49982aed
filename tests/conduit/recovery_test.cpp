// HotSyncs that start from a side that lost something: the mapping database, the handheld's
// mail database; and changes that a slow HotSync or a change of both sides must still carry.
#include "reliability_fixture.h"

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace conduittest;

namespace {

class RecoveryTest : public ReliabilityTest {
protected:
    std::string MailKey() const { return std::string(kUsers) + "\\" + user_ + "\\Mail"; }

    wy::pdb::Record* BySubject(wy::pdb::Database* db, const std::string& subject)
    {
        for (auto& r : db->records) {
            const auto image = UnpackRecord(r);
            if (image->m_Subject && subject == image->m_Subject)
                return &r;
        }
        return nullptr;
    }

    std::size_t Count(const std::vector<std::string>& lines, const std::string& start, const std::string& part = "")
    {
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(start, 0) == 0 && l.find(part) != std::string::npos;
        }));
    }

    static bool Logged(const std::vector<wy::hslog::Entry>& log, const std::string& part)
    {
        return std::any_of(log.begin(), log.end(),
                           [&](const wy::hslog::Entry& e) { return e.text.find(part) != std::string::npos; });
    }
};

// Without its mapping database (deleted by hand, or a new HotSync folder), a HotSync matches the
// records by their content: nothing is added twice on either side.
TEST_F(RecoveryTest, LostMappingDatabaseIsRebuiltFromTheContent)
{
    MakeDesktop();
    Run();
    const auto before = State();
    ASSERT_GT(Count(before, "record|"), 5u) << Difference({}, before);
    ASSERT_EQ(std::remove((userFolder_ + "PdaMap.qsf").c_str()), 0);
    driver_.SetCommandLine("hotsync -v");
    const auto log = Run();
    driver_.SetCommandLine("hotsync");
    // The summary counts what moved each way: nothing was added, every record was paired.
    const std::string paired = std::to_string(Count(before, "record|")) + " paired by their content";
    EXPECT_TRUE(Logged(log, "To the handheld: 0 added, 0 updated, " + paired)) << paired;
    const auto after = State();
    EXPECT_EQ(after, before) << Difference(before, after);
    Run();
    EXPECT_EQ(State(), before);
}

// A handheld whose mail database is gone (while its sync-state records stay), and a new, empty
// handheld in place of the old one, are synchronised as at a first HotSync: every message goes to
// it again, once (added, not updated), and the log says so.
TEST_F(RecoveryTest, LostHandheldMailDatabaseIsFilledAgain)
{
    MakeDesktop();
    Run();
    Save();
    const auto before = State();
    const struct {
        const char* what;
        std::vector<const char*> removed;
        const char* logged;
    } cases[] = {{"mail database gone", {"MailDB.pdb"}, "The handheld had lost its mail"},
                 {"a new, empty handheld", {"MailDB.pdb", "MailDBSync.pdb"},
                  "This handheld holds none of the mail of earlier HotSyncs"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restore();
        for (const char* file : c.removed)
            ASSERT_EQ(std::remove((handheld_ + "/" + file).c_str()), 0) << file;
        driver_.SetCommandLine("hotsync -v");
        const auto log = Run();
        driver_.SetCommandLine("hotsync");
        EXPECT_TRUE(Logged(log, c.logged)) << Difference({}, State());
        EXPECT_TRUE(Logged(log, "To the handheld: " + std::to_string(Count(before, "record|")) + " added, 0 updated"));
        EXPECT_EQ(State(), before) << Difference(before, State());
        Run();
        EXPECT_EQ(State(), before);
    }
}

// A desktop edit of an Inbox message that the handheld read meanwhile reaches the handheld with
// the read mark; and a message deleted on the handheld leaves the desktop: in fast and in slow
// HotSyncs.
TEST_F(RecoveryTest, DesktopEditsAndHandheldDeletionsSurviveAReadMarkAndASlowHotSync)
{
    MakeDesktop();
    Save();
    for (const DWORD slow : {0u, 1u}) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        Restore();
        Run();
        SetRegDword(MailKey(), "EnableSlowSyncOption", slow);
        SetSubject("Inbox two", "Inbox two edited");
        wy::pdb::Database hh = Handheld("MailDB");
        wy::pdb::Record* read = BySubject(&hh, "Inbox two");
        wy::pdb::Record* gone = BySubject(&hh, "Inbox five");
        ASSERT_TRUE(read && gone);
        read->data[4] |= MAILFLAG_READ;
        read->flags |= wy::pdb::kRecDirty;
        gone->flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
        gone->category = 0;
        ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", hh));
        const auto log = Run();
        for (const auto& e : log)
            EXPECT_TRUE(e.activity != 21 && e.activity != 22) << e.text;
        const auto state = State();
        EXPECT_EQ(Count(state, "record|0|0|0|132|Inbox two edited|"), 1u) << Difference({}, state);
        EXPECT_EQ(Count(state, "document|Inbox two edited|", "|read|"), 1u);
        EXPECT_EQ(Count(state, "", "Inbox five"), 0u) << Difference({}, state);
    }
}

// A message moved on the desktop from the Inbox into the custom folder (Filed on the handheld)
// reaches the handheld at the next HotSync, without any change of the document itself; the
// HotSync after that moves nothing more. A pairing written before categories were kept learns
// its record's category from the handheld.
TEST_F(RecoveryTest, DesktopMoveIntoTheCustomFolderReachesTheHandheld)
{
    MakeDesktop();
    Save();
    for (const bool oldPairing : {false, true}) {
        SCOPED_TRACE(oldPairing ? "pairing without its category" : "pairing with its category");
        Restore();
        Run();
        ChangeMailDocument("Inbox three", [](WYDatabase& db, WYDocument& doc) {
            WYViewFolder inbox, projects;
            ASSERT_EQ(db.GetViewFolder("($Inbox)", &inbox), 0UL);
            ASSERT_EQ(db.GetViewFolder("Projects", &projects), 0UL);
            ASSERT_EQ(inbox.Open(0), 0UL);
            ASSERT_EQ(projects.Open(0), 0UL);
            ASSERT_EQ(inbox.FolderRemoveDocument(doc.GetNoteID()), 0UL);
            ASSERT_EQ(projects.FolderAddDocument(doc.GetNoteID()), 0UL);
            inbox.Close();
            projects.Close();
        });
        if (oldPairing) {
            WYPendrelSession session;
            ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
            {
                WYDatabase map;
                session.GetDatabase((userFolder_ + "PdaMap.qsf").c_str(), &map, WYString(""));
                ASSERT_EQ(map.Open(0), 0UL);
                WYDocumentArray pairings;
                map.GetDocuments(&pairings);
                for (unsigned long i = 0; i < pairings.GetCount(); ++i) {
                    WYDocument pairing = pairings[i];
                    ASSERT_EQ(pairing.Open(0), 0UL);
                    if (pairing.HasItem(WYString("PdaCategory"))) {
                        pairing.DeleteItem(WYString("PdaCategory"));
                        ASSERT_EQ(pairing.Save(0), 0UL);
                    }
                    pairing.Close();
                }
                map.Close();
            }
            session.Term(0);
        }
        const auto log = Run();
        for (const auto& e : log)
            EXPECT_TRUE(e.activity != 21 && e.activity != 22) << e.text;
        const auto moved = State();
        EXPECT_EQ(Count(moved, "record|3|0|3|", "|Inbox three|"), 1u) << Difference({}, moved);
        EXPECT_EQ(Count(moved, "record|0|", "|Inbox three|"), 0u);
        EXPECT_EQ(Count(moved, "document|Inbox three|", "|Projects "), 1u);
        Run();
        EXPECT_EQ(State(), moved) << Difference(moved, State());
    }
}

// A slow HotSync asked for (as the options dialog does when a handheld option is switched on)
// stays asked for until a HotSync finishes: one broken before its end leaves the next one slow,
// which takes the handheld's draft changed while handheld drafts were not synchronised.
TEST_F(RecoveryTest, ASlowHotSyncAskedForOutlivesABrokenHotSync)
{
    MakeDesktop();
    Run();
    SetRegDword(MailKey(), "EnablePilotDraftsOption", 0);
    wy::pdb::Database hh = Handheld("MailDB");
    wy::pdb::Record* draft = BySubject(&hh, "Draft three");
    ASSERT_TRUE(draft);
    auto image = UnpackRecord(*draft);
    draft->data = PackMail(MAILCAT_DRAFT, "Draft three edited", image->m_To, image->m_Body);
    draft->flags |= wy::pdb::kRecDirty;
    ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), hh));
    Run();
    SetRegDword(MailKey(), "EnablePilotDraftsOption", 1);
    SetRegDword(MailKey(), "EnableSlowSyncOption", 1);
    ASSERT_TRUE(KilledAt(KillPoint::SyncCall, 3));
    Run();
    EXPECT_TRUE(driver_.Succeeded());
    const auto mail = Subjects("mail.qsf");
    EXPECT_EQ(std::count(mail.begin(), mail.end(), "Draft three edited"), 1);
    EXPECT_EQ(std::count(mail.begin(), mail.end(), "Draft three"), 0);
}

}  // namespace

namespace {

// After a first HotSync the handheld sends two messages: a new one ("Lunch") and a paired draft
// moved to its Outbox ("Draft three").
class SendThenLoseMappingTest : public RecoveryTest {
protected:
    void SaveTwoOutgoing()
    {
        MakeDesktop();
        Run();
        wy::pdb::Database hh = Handheld("MailDB");
        wy::pdb::Record* draft = BySubject(&hh, "Draft three");
        ASSERT_TRUE(draft);
        draft->category = MAILCAT_OUTBOX;
        draft->flags |= wy::pdb::kRecDirty;
        wy::pdb::Record lunch;
        lunch.uniqueId = wy::pdb::NewUniqueId(&hh);
        lunch.data = PackMail(MAILCAT_OUTBOX, "Lunch", "Cid Ray", "See you at noon.");
        lunch.category = MAILCAT_OUTBOX;
        lunch.flags = wy::pdb::kRecDirty;
        hh.records.push_back(lunch);
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), hh));
        Save();
    }
};

}  // namespace

// A HotSync killed while it sends, wherever, and then "PdaMap.qsf" deleted as the log advises for
// a damaged one (its log file left beside it): the next HotSync puts each message into
// "mail.box" once, keeps one copy of each, and leaves the Outbox empty.
TEST_F(SendThenLoseMappingTest, AMessageSentBeforeTheMappingWasLostGoesOnce)
{
    SaveTwoOutgoing();
    const std::vector<std::string> sent{"Draft three", "Lunch"};
    Restore();
    Run();
    ASSERT_EQ(Subjects(DataPath("mail.box")), sent);
    ForEachKill(nullptr, [&] {
        std::remove((userFolder_ + "PdaMap.qsf").c_str());
        const auto log = Run();
        EXPECT_TRUE(driver_.Succeeded());
        for (const auto& e : log)
            EXPECT_NE(e.activity, 22) << e.text;
        EXPECT_EQ(Subjects(DataPath("mail.box")), sent);
        const auto mail = Subjects("mail.qsf");
        for (const std::string& subject : sent)
            EXPECT_EQ(std::count(mail.begin(), mail.end(), subject), 1) << subject;
        EXPECT_EQ(Count(State(), "record|1|"), 0u) << "the Outbox is empty";
        Run();
        EXPECT_EQ(Subjects(DataPath("mail.box")), sent) << "nothing sent again";
    });
}

// A HotSync killed while it sends, wherever, after which the user deletes what is still in the
// handheld's Outbox: a message that went stays sent, once; one that did not go is removed on
// both sides (no draft, no copy filed as sent), as when the user deletes it before any HotSync.
TEST_F(SendThenLoseMappingTest, AnOutboxMessageDeletedAfterAKilledSendGoesOnceOrNowhere)
{
    SaveTwoOutgoing();
    ForEachKill(nullptr, [&] {
        wy::pdb::Database hh = Handheld("MailDB");
        for (auto& r : hh.records) {
            if (r.category == MAILCAT_OUTBOX && !(r.flags & wy::pdb::kRecDeleted)) {
                r.flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
                r.category = 0;
                r.data.clear();
            }
        }
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), hh));
        const auto log = Run();
        EXPECT_TRUE(driver_.Succeeded());
        for (const auto& e : log)
            EXPECT_NE(e.activity, 22) << e.text;
        const auto box = Subjects(DataPath("mail.box"));
        const auto mail = Subjects("mail.qsf");
        for (const std::string subject : {"Draft three", "Lunch"}) {
            const auto sent = std::count(box.begin(), box.end(), subject);
            EXPECT_LE(sent, 1) << subject;
            EXPECT_LE(std::count(mail.begin(), mail.end(), subject), sent) << subject << ": kept only as sent";
            for (auto& r : Handheld("MailDB").records)
                EXPECT_FALSE(r.data.size() && UnpackRecord(r)->m_Subject && subject == UnpackRecord(r)->m_Subject)
                    << subject << " is back on the handheld";
        }
        const auto state = State();
        Run();
        EXPECT_EQ(Subjects(DataPath("mail.box")), box) << "nothing sent later";
        EXPECT_EQ(State(), state) << Difference(state, State());
    });
}

// Messages put in the Outbox while the Outbox is not synchronised (a new one and a paired draft)
// wait there, and go, once, at the first HotSync that synchronises the Outbox again, although
// the HotSyncs between took the handheld's change marks away.
TEST_F(SendThenLoseMappingTest, OutboxMessagesWaitForTheOutboxOptionAndThenGoOnce)
{
    SaveTwoOutgoing();
    SetRegDword(MailKey(), "EnableOutboxOption", 0);
    Run();
    Run();
    EXPECT_EQ(Subjects(DataPath("mail.box")), std::vector<std::string>{});
    EXPECT_EQ(Count(State(), "record|1|"), 2u) << "both wait in the Outbox";
    SetRegDword(MailKey(), "EnableOutboxOption", 1);
    const auto log = Run();
    EXPECT_TRUE(driver_.Succeeded());
    const std::vector<std::string> sent{"Draft three", "Lunch"};
    EXPECT_EQ(Subjects(DataPath("mail.box")), sent);
    EXPECT_EQ(Count(State(), "record|1|"), 0u) << "the Outbox is empty";
    Run();
    EXPECT_EQ(Subjects(DataPath("mail.box")), sent) << "nothing sent again";
}
