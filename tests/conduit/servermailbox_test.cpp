// Mail sent from the handheld of a user whose mail goes through the mail server's "mail.box",
// which the user may deposit mail in and read none of, run as that user: a send a broken HotSync
// began goes once, whether the next HotSync resumes it, finds its pairing lost, or finds the
// record deleted, and keeps what the desktop changed meanwhile; a document sent twice goes
// twice; and a server without "mail.box" is named with who makes it.
#include "reliability_fixture.h"

#include "demosupport.h"
#include "npendrel_test.h"

#include <algorithm>
#include <cstdio>
#include <set>

using namespace conduittest;

namespace {

const char* const kJapaneseDraft = "\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAE\xE4\xBA\x88\xE5\xAE\x9A";  // "会議の予定"

class ServerMailBoxTest : public ReliabilityTest {
protected:
    ServerMailBoxTest() { UseMailServer(); }

    // After a first HotSync the handheld sends three messages: a new one ("Lunch"), a desktop
    // draft moved to its Outbox ("Draft three") and a Japanese one, which the handheld shows with
    // "?" for each character, moved there unedited.
    void SaveThreeOutgoing(bool withMailBox = true)
    {
        MakeDesktop();
        if (!withMailBox)
            std::remove(env_.file("servers/Mail1/mail.box").c_str());
        UseDatabase(MailPath(), [](WYDatabase& db) {
            WYDocument doc;
            ASSERT_EQ(db.CreateDocument(&doc), 0UL);
            for (const auto& [name, value] : {std::make_pair("Form", "Memo"), std::make_pair("Subject", kJapaneseDraft),
                                              std::make_pair("SendTo", "Bob Stone")}) {
                WYText text;
                text << WYString(value);
                doc.CreateItem(WYString(name), text, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            }
            WYRichText body;
            ASSERT_EQ(doc.CreateItem(WYString("Body"), &body, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
            ASSERT_EQ(body.SetValue(WYString(kJapaneseDraft)), 0UL);
            ASSERT_EQ(doc.Save(0), 0UL);
            WYViewFolder drafts;
            ASSERT_EQ(db.GetViewFolder("($Drafts)", &drafts), 0UL);
            ASSERT_EQ(drafts.FolderAddDocument(doc.GetNoteID()), 0UL);
            doc.Close();
        });
        Run();
        wy::pdb::Database hh = Handheld("MailDB");
        std::size_t moved = 0;
        for (auto& r : hh.records) {
            const auto image = UnpackRecord(r);
            const std::string subject = image->m_Subject ? image->m_Subject : "";
            if (subject == "Draft three" || subject.find('?') != std::string::npos) {
                r.category = MAILCAT_OUTBOX;
                r.flags |= wy::pdb::kRecDirty;
                ++moved;
            }
        }
        ASSERT_EQ(moved, 2u);
        AddHandheldMail(&hh, MAILCAT_OUTBOX, "Lunch", "Cid Ray", "See you at noon.");
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), hh));
        Save();
    }

    std::vector<std::string> Sent() { return Subjects(MailBoxPath()); }

    // What one unbroken HotSync sends.
    const std::vector<std::string> sent_ = [] {
        std::vector<std::string> subjects{"Draft three", "Lunch", kJapaneseDraft};
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }();

    // The handheld's live records of its Outbox.
    std::size_t OutboxRecords()
    {
        const auto hh = Handheld("MailDB");
        return static_cast<std::size_t>(std::count_if(hh.records.begin(), hh.records.end(), [](const wy::pdb::Record& r) {
            return r.category == MAILCAT_OUTBOX && !(r.flags & wy::pdb::kRecDeleted);
        }));
    }

    // How many documents of the user's mail database have the subject.
    std::size_t Kept(const std::string& subject)
    {
        const auto mail = Subjects(MailPath());
        return static_cast<std::size_t>(std::count(mail.begin(), mail.end(), subject));
    }

    // The two ordinary HotSyncs after a kill: each ends without an error, each message is in
    // "mail.box" once with one copy kept, and the Outbox is empty.
    void ExpectEachSentOnce()
    {
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("HotSync " + std::to_string(run) + " after the kill");
            EXPECT_EQ(Errors(Run()), std::vector<std::string>{});
            EXPECT_EQ(Sent(), sent_);
            EXPECT_EQ(OutboxRecords(), 0u);
            for (const std::string& subject : sent_)
                EXPECT_EQ(Kept(subject), 1u) << subject;
        }
    }

    static std::vector<std::string> Errors(const std::vector<wy::hslog::Entry>& log)
    {
        std::vector<std::string> lines;
        for (const auto& e : log)
            if (e.activity == 21 || e.activity == 22)
                lines.push_back(e.text);
        return lines;
    }
};

}  // namespace

// Killed at any engine commit or Sync Manager call of the HotSync that sends them, the next
// two ordinary HotSyncs leave each message in "mail.box" once, one copy of each kept, and the
// Outbox empty: the HotSync asks the engine whether its own deposit is there.
TEST_F(ServerMailBoxTest, EachMessageGoesOnceWhereverItsSendIsKilled)
{
    SaveThreeOutgoing();
    Restore();
    ASSERT_EQ(Errors(Run()), std::vector<std::string>{});
    ASSERT_EQ(Sent(), sent_);
    const auto points =
        ForEachKill({KillPoint::SyncCall, KillPoint::Commit}, nullptr, [&] { ExpectEachSentOnce(); });
    ASSERT_EQ(points.size(), 2u);
    EXPECT_GT(points[0], 20u) << "Sync Manager calls";
    EXPECT_GT(points[1], 7u) << "commits";
}

// The same, with "PdaMap.qsf" lost after the kill (deleted as the log advises for a damaged one):
// the HotSync that pairs again finds each message that went by the record's own key.
TEST_F(ServerMailBoxTest, EachMessageGoesOnceWhenThePairingsAreLostAfterAKilledSend)
{
    SaveThreeOutgoing();
    ForEachKill(nullptr, [&] {
        std::remove((userFolder_ + "PdaMap.qsf").c_str());
        ExpectEachSentOnce();
    });
}

// Killed anywhere, after which the user deletes what is still in the Outbox: a message that went
// stays sent, its copy kept; one that did not go is gone on both sides.
TEST_F(ServerMailBoxTest, AnOutboxMessageDeletedAfterAKilledSendKeepsItsCopyOnlyWhereItWent)
{
    SaveThreeOutgoing();
    ForEachKill(nullptr, [&] {
        wy::pdb::Database hh = Handheld("MailDB");
        for (auto& r : hh.records)
            if (r.category == MAILCAT_OUTBOX && !(r.flags & wy::pdb::kRecDeleted)) {
                r.flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
                r.category = 0;
                r.data.clear();
            }
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), hh));
        EXPECT_EQ(Errors(Run()), std::vector<std::string>{});
        const auto box = Sent();
        for (const std::string& subject : sent_) {
            const auto went = static_cast<std::size_t>(std::count(box.begin(), box.end(), subject));
            EXPECT_LE(went, 1u) << subject;
            EXPECT_EQ(Kept(subject), went) << subject;
        }
        Run();
        EXPECT_EQ(Sent(), box) << "nothing sent later";
    });
}

// A mail server that has not made its "mail.box" yet, or made it closed to the user's deposits:
// each HotSync says so, with who mends it, and keeps the messages on the handheld; once the
// server made it as a server has it they go, once.
TEST_F(ServerMailBoxTest, AMailBoxMissingOrClosedIsNamedWithWhoMendsIt)
{
    SaveThreeOutgoing(false);
    // The server's "mail.box", open to deposits from everyone or to no one.
    const auto make = [this](WYACLLEVEL level) {
        WYPendrelSession session;
        ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
        AsMailServer([&] {
            std::remove(env_.file("servers/Mail1/mail.box").c_str());
            WYDatabase box;
            demo::createOnMailServer(session, WYString("mail.box"), WYString(kMailServerName), level, &box);
            box.Close();
        });
        session.Term(0);
    };
    const char* const refused = "Ask the administrator of the mail server CN=Mail1/O=Acme to let you deposit mail";
    const struct {
        const char* name;
        bool made;
        WYACLLEVEL level;  // of everyone but the server, where it is made
        const char* says;
        const char* advice;
    } cases[] = {
        {"missing", false, WYACLLEVEL_NOACCESS, "The mail server CN=Mail1/O=Acme has no \"mail.box\"",
         "Ask the administrator of the mail server CN=Mail1/O=Acme to make its \"mail.box\""},
        {"closed", true, WYACLLEVEL_NOACCESS, "not authorized", refused},
        {"read only", true, WYACLLEVEL_READER, "not authorized", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        if (c.made)
            make(c.level);
        for (int run = 1; run <= 2; ++run) {
            const auto errors = Errors(Run());
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.front().find(c.says), std::string::npos) << errors.front();
            EXPECT_NE(errors.front().find(c.advice), std::string::npos) << errors.front();
            for (const std::string& error : errors)
                EXPECT_EQ(error.find("Please HotSync again"), std::string::npos) << error;
            EXPECT_EQ(OutboxRecords(), 3u);
        }
        make(WYACLLEVEL_DEPOSITOR);
        EXPECT_EQ(Errors(Run()), std::vector<std::string>{});
        EXPECT_EQ(Sent(), sent_);
        EXPECT_EQ(OutboxRecords(), 0u);
    }
}

// Killed while it sends a desktop draft the handheld moved to its Outbox, after which the desktop
// changes the draft: the change is kept. A message that went is in "mail.box" once; one that had
// not gone meets the change as an unbroken HotSync does: both versions are kept, neither sent nor
// in "($Sent)".
TEST_F(ServerMailBoxTest, ADraftTheDesktopChangesAfterAKilledSendKeepsTheChange)
{
    SaveThreeOutgoing();
    Restore();
    UseDatabase(MailPath(), [](WYDatabase& db) { ASSERT_EQ(db.CreateFolder(WYString("($Sent)")), 0UL); });
    Save();
    const std::string changed = "Changed on the desktop.";
    ForEachKill({KillPoint::Commit}, nullptr, [&] {
        ChangeMailDocument("Draft three", [&](WYDatabase&, WYDocument& doc) {
            WYRichText body;
            ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
            ASSERT_EQ(body.SetValue(WYString(changed.c_str())), 0UL);
            ASSERT_EQ(doc.Save(0), 0UL);
        });
        for (int run = 1; run <= 2; ++run) {
            Run();
            EXPECT_TRUE(driver_.Succeeded()) << "HotSync " << run;
        }
        const auto box = Sent();
        const auto went = static_cast<std::size_t>(std::count(box.begin(), box.end(), "Draft three"));
        EXPECT_LE(went, 1u);
        std::multiset<std::string> bodies;
        std::size_t inSent = 0;
        EachDocumentOf(MailPath(), [&](WYDatabase& db, WYDocument& doc) {
            if (ItemValues(doc, "Subject") != "Draft three")
                return;
            bodies.insert(BodyOf(doc));
            WYViewFolder sentFolder;
            ASSERT_EQ(db.GetViewFolder("($Sent)", &sentFolder), 0UL);
            ASSERT_EQ(sentFolder.Open(0), 0UL);
            sentFolder.Refresh();
            inSent += WYNoteArray(sentFolder).Contains(doc.GetNoteID()) ? 1 : 0;
            sentFolder.Close();
        });
        EXPECT_EQ(bodies.count(changed), 1u);
        EXPECT_EQ(inSent, went);
        if (went == 0)
            EXPECT_EQ(bodies.count("Ready to go."), 1u) << "the handheld's version";
    });
}

// A received message sent on from the handheld's Outbox a second time, to another addressee: a
// HotSync killed anywhere in that second send leaves the message to go once more; the first
// send's deposit, of the same document, does not stand for it.
TEST_F(ServerMailBoxTest, AMessageSentOnTwiceGoesTwiceWhereverTheSecondSendIsKilled)
{
    MakeDesktop();
    Run();
    const auto sendOn = [&](const char* to) {
        wy::pdb::Database hh = Handheld("MailDB");
        for (auto& r : hh.records)
            if (!(r.flags & wy::pdb::kRecDeleted) && r.category == MAILCAT_INBOX &&
                std::string(UnpackRecord(r)->m_Subject) == "Inbox one") {
                r.data = PackMail(MAILCAT_OUTBOX, "Inbox one", to, "First message.");
                r.category = MAILCAT_OUTBOX;
                r.flags |= wy::pdb::kRecDirty;
            }
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), hh));
    };
    sendOn("Bob Stone");
    ASSERT_EQ(Errors(Run()), std::vector<std::string>{});
    ASSERT_EQ(Sent(), std::vector<std::string>{"Inbox one"});
    // The message stays in the desktop's Inbox, from where it reached the handheld again.
    sendOn("Cid Ray");
    Save();
    ForEachKill({KillPoint::Commit}, nullptr, [&] {
        for (int run = 1; run <= 2; ++run)
            EXPECT_EQ(Errors(Run()), std::vector<std::string>{}) << "HotSync " << run;
        std::multiset<std::string> addressees;
        AsMailServer([&] {
            EachDocumentOf(MailBoxPath(),
                           [&](WYDatabase&, WYDocument& doc) { addressees.insert(ItemValues(doc, "SendTo")); });
        });
        EXPECT_EQ(addressees.size(), 2u);
        EXPECT_EQ(addressees.count("Cid Ray"), 1u);
    });
}
