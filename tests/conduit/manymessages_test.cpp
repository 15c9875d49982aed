// A HotSync of thousands of messages: every road that handles one message at a time (messages
// thrown away on the handheld, from the Inbox and from the custom folder; read marks; deletions
// with a copy kept; drafts written on the handheld; Outbox sends) runs in one HotSync that
// passes, and the HotSync opens each mail folder once, not once a message: the engine holds at
// most 4,095 open collections, and a folder opened per message stopped a HotSync at the 1,365th
// message thrown away.
#include "reliability_fixture.h"

#include "npendrel_test.h"

#include <map>
#include <set>

using namespace conduittest;

namespace {

// Under the sanitizers a HotSync runs several times slower: a third of the messages there (the
// opens counted show a folder opened per message at any count).
#ifdef WY_RELIABILITY_SANITIZED
constexpr int kScale = 3;
#else
constexpr int kScale = 1;
#endif

constexpr int kInbox = 3000 / kScale;     // to the handheld; a part of them changed there
constexpr int kFiled = 600 / kScale;      // in the custom folder ("Projects"), Filed on the handheld
constexpr int kHandDrafts = 900 / kScale;
constexpr int kOutbox = 150 / kScale;     // sends cost a message in "mail.box" each

class ManyMessagesTest : public ReliabilityTest {
protected:
    // Unread Inbox mail and custom-folder mail, "Many n" and "Filed n".
    void AddDesktopMail()
    {
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            WYViewFolder inbox, projects;
            ASSERT_EQ(db.GetViewFolder("($Inbox)", &inbox), 0UL);
            ASSERT_EQ(db.GetViewFolder("Projects", &projects), 0UL);
            WYNoteArray unread, earlier;
            ASSERT_EQ(db.GetUnreadList(&unread, 1), 0UL);
            unread.Copy(&earlier);
            for (int n = 0; n < kInbox + kFiled; ++n) {
                const bool filed = n >= kInbox;
                WYDocument doc;
                ASSERT_EQ(db.CreateDocument(&doc), 0UL);
                WYText subject, from;
                subject << WYString(((filed ? "Filed " : "Many ") + std::to_string(filed ? n - kInbox : n)).c_str());
                from << WYString("Bob Stone");
                doc.CreateItem(WYString("Subject"), subject, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                doc.CreateItem(WYString("From"), from, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                ASSERT_EQ(doc.Save(0), 0UL);
                ASSERT_EQ((filed ? projects : inbox).FolderAddDocument(doc.GetNoteID()), 0UL);
                unread.Add(doc.GetNoteID());
            }
            ASSERT_EQ(db.SetUnreadList(&unread, &earlier, 0), 0UL);
        });
    }

    // The subjects of each folder's documents, and of the unread ones.
    std::map<std::string, std::set<std::string>> Folders()
    {
        std::map<std::string, std::set<std::string>> subjects;
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            auto subjectOf = [&](unsigned long id) {
                WYDocument doc;
                db.GetDocument(id, &doc);
                doc.Open(0);
                WYText text;
                doc.GetItem(WYString("Subject"), &text);
                return std::string(static_cast<const char*>(WYString(text[0])));
            };
            for (const char* name : {"($Inbox)", "($Drafts)", "($Trash)", "Projects"}) {
                WYViewFolder folder;
                if (db.GetViewFolder(name, &folder) || folder.Open(0))
                    continue;
                const WYNoteArray members(folder);
                for (unsigned long i = 0; i < members.GetCount(); ++i)
                    subjects[name].insert(subjectOf(members.GetNoteID(i)));
            }
            WYNoteArray unread;
            ASSERT_EQ(db.GetUnreadList(&unread, 0), 0UL);
            for (unsigned long i = 0; i < unread.GetCount(); ++i)
                subjects["unread"].insert(subjectOf(unread.GetNoteID(i)));
        });
        return subjects;
    }
};

// What the handheld does to the n-th Inbox message.
enum class Change { None, Trash, Read, DeleteKeepingCopy };
Change ChangeOf(int n)
{
    switch (n % 5) {
    case 0:
    case 1: return Change::Trash;
    case 2: return Change::Read;
    case 3: return Change::DeleteKeepingCopy;
    default: return Change::None;
    }
}

std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

TEST_F(ManyMessagesTest, EveryRoadAtThousandsOfMessagesInOneHotSyncOpensEachFolderOnce)
{
    MakeDesktop();
    AddDesktopMail();
    Run();
    ASSERT_TRUE(driver_.Succeeded());

    wy::pdb::Database handheld = Handheld("MailDB");
    int changed = 0;
    for (auto& record : handheld.records) {
        const auto mail = UnpackRecord(record);
        const std::string subject = mail->m_Subject ? mail->m_Subject : "";
        Change change = Change::None;
        if (subject.rfind("Many ", 0) == 0)
            change = ChangeOf(std::stoi(subject.substr(5)));
        else if (subject.rfind("Filed ", 0) == 0)
            change = Change::Trash;
        switch (change) {
        case Change::None: continue;
        case Change::Trash: record.category = MAILCAT_DELETED; break;
        case Change::Read: record.data[4] |= MAILFLAG_READ; break;
        case Change::DeleteKeepingCopy:
            record.flags = wy::pdb::kRecDeleted | wy::pdb::kRecArchived;
            record.category = 0;
            break;
        }
        record.flags |= wy::pdb::kRecDirty;
        ++changed;
    }
    ASSERT_EQ(changed, kInbox * 4 / 5 + kFiled);
    for (int n = 0; n < kHandDrafts; ++n)
        AddHandheldMail(&handheld, MAILCAT_DRAFT, Numbered("Hand draft ", n).c_str(), "Bob Stone", "On the road.");
    for (int n = 0; n < kOutbox; ++n)
        AddHandheldMail(&handheld, MAILCAT_OUTBOX, Numbered("Hand sent ", n).c_str(), "Bob Stone", "Sent on the road.");
    ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), handheld));

    EngTestResetCounts();
    const auto log = Run();
    EXPECT_TRUE(driver_.Succeeded());
    EXPECT_EQ(Outcome(log), std::vector<std::string>{"20|Pendrel Mail"});
    // Each pass opens the folders it reads, and the HotSync's set opens each folder it files in
    // once: a few dozen, whatever the number of messages.
    EXPECT_LT(EngTestCallCount("EngCollectionOpen"), 40u);

    auto folders = Folders();
    std::set<std::string> trash, inbox, unread, drafts, sent;  // sent: to "mail.box"
    for (int n = 0; n < kInbox; ++n) {
        // Thrown away, a message stays unread; one deleted with a copy kept stays in the Inbox.
        const std::string subject = Numbered("Many ", n);
        const Change change = ChangeOf(n);
        (change == Change::Trash ? trash : inbox).insert(subject);
        if (change != Change::Read)
            unread.insert(subject);
    }
    for (int n = 0; n < kFiled; ++n)
        trash.insert(Numbered("Filed ", n));
    for (int n = 0; n < kHandDrafts; ++n)
        drafts.insert(Numbered("Hand draft ", n));
    for (int n = 0; n < kOutbox; ++n)
        sent.insert(Numbered("Hand sent ", n));
    auto ours = [](std::set<std::string> all, const char* prefix) {
        std::set<std::string> kept;
        for (const std::string& s : all)
            if (s.rfind(prefix, 0) == 0)
                kept.insert(s);
        return kept;
    };
    EXPECT_EQ(ours(folders["($Trash)"], "Many "), ours(trash, "Many "));
    EXPECT_EQ(ours(folders["($Trash)"], "Filed "), ours(trash, "Filed "));
    EXPECT_EQ(ours(folders["Projects"], "Filed "), std::set<std::string>{});
    EXPECT_EQ(ours(folders["($Inbox)"], "Many "), inbox);
    EXPECT_EQ(ours(folders["unread"], "Many "), unread);
    EXPECT_EQ(ours(folders["($Drafts)"], "Hand draft "), drafts);
    std::set<std::string> routed;
    for (const std::string& s : Subjects("mail.box"))
        if (s.rfind("Hand sent ", 0) == 0)
            routed.insert(s);
    EXPECT_EQ(routed, sent);
}
