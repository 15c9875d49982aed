// One message changed on each side between two HotSyncs, each side unaware of the other: its read
// mark, its folder or its existence, or both send it. Changes to different parts of the message
// are both kept, a move to the Trash or the Deleted category outweighs a move elsewhere, a message
// sent on one side does not go again from the other, and the two sides end alike, in the HotSync
// that meets the changes (fast or slow) and in the one after it.
#include "reliability_fixture.h"

#include "handheld.h"

#include <algorithm>
#include <set>

using namespace conduittest;

namespace {

enum class OnDesktop { Nothing, ReadMark, ToTrash, ToProjects, Delete };
enum class OnHandheld { Nothing, Read, ToFiled, ToDeleted, ToInbox, ReadToDeleted, Delete, DeleteKeepCopy };

class BothSidesTest : public ReliabilityTest {
protected:
    void SetUp() override
    {
        ReliabilityTest::SetUp();
        MakeDesktop();
        // "Inbox one" and "Budget" (in the custom folder, Filed on the handheld) are unread on
        // both sides, "Inbox five" read.
        Change("Inbox five", OnDesktop::ReadMark);
        Run();
        Save();
    }

    void Change(const std::string& subject, OnDesktop change)
    {
        ChangeMailDocument(subject, [&](WYDatabase& db, WYDocument& doc) {
            const unsigned long id = doc.GetNoteID();
            auto moveTo = [&](const char* target) {
                for (const char* name : {"($Inbox)", "Projects"}) {
                    WYViewFolder folder;
                    ASSERT_EQ(db.GetViewFolder(name, &folder), 0UL);
                    folder.FolderRemoveDocument(id);
                }
                WYViewFolder folder;
                ASSERT_EQ(db.GetViewFolder(target, &folder), 0UL);
                ASSERT_EQ(folder.FolderAddDocument(id), 0UL);
            };
            switch (change) {
            case OnDesktop::Nothing: break;
            case OnDesktop::ReadMark: {
                WYNoteArray unread, earlier;
                ASSERT_EQ(db.GetUnreadList(&unread, 1), 0UL);
                unread.Copy(&earlier);
                if (unread.Contains(id))
                    unread.Remove(id);
                else
                    unread.Add(id);
                ASSERT_EQ(db.SetUnreadList(&unread, &earlier, 0), 0UL);
                break;
            }
            case OnDesktop::ToTrash: moveTo("($Trash)"); break;
            case OnDesktop::ToProjects: moveTo("Projects"); break;
            case OnDesktop::Delete: ASSERT_EQ(db.DeleteDocument(&doc), 0UL); break;
            }
        });
    }

    void Change(const std::string& subject, OnHandheld change)
    {
        std::uint32_t id = 0;
        for (auto& r : Handheld("MailDB").records)
            if (!(r.flags & wy::pdb::kRecDeleted) && Text(UnpackRecord(r)->m_Subject) == subject)
                id = r.uniqueId;
        ASSERT_NE(id, 0u) << subject;
        auto move = [&](std::int32_t category) {
            ASSERT_TRUE(!!wy::handheld::MoveRecord(handheld_, "MailDB", id, static_cast<std::uint8_t>(category)));
        };
        switch (change) {
        case OnHandheld::Nothing: break;
        case OnHandheld::Read:
        case OnHandheld::ReadToDeleted: {
            wy::pdb::Database db = Handheld("MailDB");
            for (auto& r : db.records)
                if (r.uniqueId == id) {
                    r.data[4] |= MAILFLAG_READ;
                    r.flags |= wy::pdb::kRecDirty;
                }
            ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
            if (change == OnHandheld::ReadToDeleted)
                move(MAILCAT_DELETED);
            break;
        }
        case OnHandheld::ToFiled: move(MAILCAT_FILED); break;
        case OnHandheld::ToDeleted: move(MAILCAT_DELETED); break;
        case OnHandheld::ToInbox: move(MAILCAT_INBOX); break;
        case OnHandheld::Delete:
        case OnHandheld::DeleteKeepCopy:
            ASSERT_TRUE(!!wy::handheld::DeleteRecord(handheld_, "MailDB", id, change == OnHandheld::DeleteKeepCopy));
            break;
        }
    }

    // "<folders> <read mark> | <category> <read mark>" of the message on the desktop and on the
    // handheld, each side "gone" without it.
    std::string StateOf(const std::string& subject)
    {
        std::string desktop = "gone";
        EachDocumentOf(MailPath(), [&](WYDatabase& db, WYDocument& doc) {
            if (ItemValues(doc, "Subject") != subject)
                return;
            desktop.clear();
            for (const char* name : {"($Inbox)", "($Trash)", "Projects"}) {
                WYViewFolder folder;
                ASSERT_EQ(db.GetViewFolder(name, &folder), 0UL);
                ASSERT_EQ(folder.Open(0), 0UL);
                folder.Refresh();
                if (WYNoteArray(folder).Contains(doc.GetNoteID()))
                    desktop += std::string(name) + " ";
                folder.Close();
            }
            WYNoteArray unread;
            db.GetUnreadList(&unread, 0);
            desktop += unread.Contains(doc.GetNoteID()) ? "unread" : "read";
        });
        std::string handheld = "gone";
        for (auto& r : Handheld("MailDB").records) {
            const auto image = UnpackRecord(r);
            if (r.flags & wy::pdb::kRecDeleted || Text(image->m_Subject) != subject)
                continue;
            static const char* const kCategories[] = {"Inbox", "Outbox", "Deleted", "Filed", "Draft"};
            handheld = std::string(r.category < 5 ? kCategories[r.category] : "?") +
                       ((image->m_Flags & MAILFLAG_READ) ? " read" : " unread");
        }
        return desktop + " | " + handheld;
    }

    // A HotSync of the type; the log's lines of activity 21 and 22 come back.
    std::vector<std::string> HotSyncOf(std::uint32_t type)
    {
        driver_.SetHandheld(handheld_);
        driver_.Sync(Settings(type));
        WYSetThrowAllErrors(0);
        EXPECT_TRUE(driver_.Succeeded());
        std::vector<std::string> said;
        for (const auto& e : driver_.Log())
            if (e.activity == 21 || e.activity == 22)
                said.push_back(e.text);
        return said;
    }

    struct Trial {
        const char* subject;
        OnDesktop desktop;
        OnHandheld handheld;
        const char* state;  // as StateOf
    };

    // Each trial from the saved state, met by a fast and by a slow HotSync, then one of the other
    // type: the message ends as the trial says after both, and the log says nothing.
    void Check(const std::vector<Trial>& trials)
    {
        for (const Trial& t : trials)
            for (const std::uint32_t type : {wy::hotsync::kFastSync, wy::hotsync::kSlowSync}) {
                SCOPED_TRACE(std::string(t.subject) + ", desktop " + std::to_string(static_cast<int>(t.desktop)) +
                             ", handheld " + std::to_string(static_cast<int>(t.handheld)) +
                             (type == wy::hotsync::kSlowSync ? ", slow" : ", fast"));
                Restore();
                Change(t.subject, t.desktop);
                Change(t.subject, t.handheld);
                EXPECT_EQ(HotSyncOf(type), std::vector<std::string>{});
                EXPECT_EQ(StateOf(t.subject), t.state);
                HotSyncOf(type == wy::hotsync::kSlowSync ? wy::hotsync::kFastSync : wy::hotsync::kSlowSync);
                EXPECT_EQ(StateOf(t.subject), t.state) << "after the next HotSync";
            }
    }

    static std::string Text(const char* text) { return text ? text : ""; }

    // The handheld's live records with the subject, by category.
    std::multiset<std::int32_t> CategoriesOf(const std::string& subject)
    {
        std::multiset<std::int32_t> categories;
        for (auto& r : Handheld("MailDB").records)
            if (!(r.flags & wy::pdb::kRecDeleted) && Text(UnpackRecord(r)->m_Subject) == subject)
                categories.insert(r.category);
        return categories;
    }

    std::size_t InMailBox(const std::string& subject)
    {
        const auto box = Subjects(MailBoxPath());
        return static_cast<std::size_t>(std::count(box.begin(), box.end(), subject));
    }
};

}  // namespace

TEST_F(BothSidesTest, ReadMarkOnOneSideAndMoveOrDeletionOnTheOtherAreBothKept)
{
    Check({
        {"Inbox one", OnDesktop::ReadMark, OnHandheld::ToFiled, "($Inbox) read | Filed read"},
        {"Inbox one", OnDesktop::ReadMark, OnHandheld::ToDeleted, "($Trash) read | Deleted read"},
        {"Inbox one", OnDesktop::ReadMark, OnHandheld::Delete, "gone | gone"},
        {"Inbox one", OnDesktop::ReadMark, OnHandheld::DeleteKeepCopy, "($Inbox) read | gone"},
        {"Inbox one", OnDesktop::ReadMark, OnHandheld::Read, "($Inbox) read | Inbox read"},
        {"Inbox five", OnDesktop::ReadMark, OnHandheld::ToFiled, "($Inbox) unread | Filed unread"},
        {"Inbox five", OnDesktop::ReadMark, OnHandheld::ToDeleted, "($Trash) unread | Deleted unread"},
        {"Budget", OnDesktop::ReadMark, OnHandheld::ToInbox, "Projects read | Inbox read"},
        {"Inbox one", OnDesktop::ToTrash, OnHandheld::Read, "($Trash) read | Deleted read"},
        {"Inbox one", OnDesktop::ToProjects, OnHandheld::Read, "Projects read | Filed read"},
        {"Inbox one", OnDesktop::ToProjects, OnHandheld::DeleteKeepCopy, "Projects unread | gone"},
        {"Inbox one", OnDesktop::Delete, OnHandheld::Read, "gone | gone"},
    });
}

// Both sides move the message, or one side deletes it: a move to the Trash or the Deleted
// category outweighs a move elsewhere, a deletion any move.
TEST_F(BothSidesTest, MovesOnBothSidesAndDeletionsEndAlike)
{
    Check({
        {"Inbox one", OnDesktop::ToTrash, OnHandheld::ToFiled, "($Trash) unread | Deleted unread"},
        {"Inbox one", OnDesktop::ToProjects, OnHandheld::ToDeleted, "($Trash) unread | Deleted unread"},
        {"Inbox one", OnDesktop::ToProjects, OnHandheld::ToFiled, "Projects unread | Filed unread"},
        {"Inbox one", OnDesktop::ToTrash, OnHandheld::Delete, "gone | gone"},
        {"Inbox one", OnDesktop::Delete, OnHandheld::ToFiled, "gone | gone"},
        {"Inbox one", OnDesktop::Delete, OnHandheld::ToDeleted, "gone | gone"},
    });
}

// A read mark changed on one side reaches the other from every folder the handheld holds: the
// custom folder's messages and those read on the handheld before they were thrown away.
TEST_F(BothSidesTest, ReadMarksTravelFromEveryFolder)
{
    Check({
        {"Budget", OnDesktop::ReadMark, OnHandheld::Nothing, "Projects read | Filed read"},
        {"Inbox one", OnDesktop::Nothing, OnHandheld::ReadToDeleted, "($Trash) read | Deleted read"},
    });
}

// A draft the desktop sends (as a mail program does: through "mail.box", out of "($Drafts)")
// while the handheld, unaware, moves it to its Outbox: it went, and does not go a second time.
// The record waits in the Draft category, the log says why, and moved to the Outbox again it goes
// once more, as the user then asks.
TEST_F(BothSidesTest, ADraftSentOnTheDesktopIsNotSentAgainFromTheHandheld)
{
    Restore();
    ChangeMailDocument("Draft three", [](WYDatabase& db, WYDocument& doc) {
        ASSERT_EQ(doc.Send(0), 0UL);
        ASSERT_EQ(doc.Save(0), 0UL);
        WYViewFolder drafts;
        ASSERT_EQ(db.GetViewFolder("($Drafts)", &drafts), 0UL);
        ASSERT_EQ(drafts.FolderRemoveDocument(doc.GetNoteID()), 0UL);
    });
    ASSERT_EQ(InMailBox("Draft three"), 1u);
    const auto toOutbox = [&] {
        for (auto& r : Handheld("MailDB").records)
            if (!(r.flags & wy::pdb::kRecDeleted) && Text(UnpackRecord(r)->m_Subject) == "Draft three")
                ASSERT_TRUE(!!wy::handheld::MoveRecord(handheld_, "MailDB", r.uniqueId, MAILCAT_OUTBOX));
    };
    toOutbox();
    const auto said = HotSyncOf(wy::hotsync::kFastSync);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("\"Draft three\" was sent from the desktop or from another handheld since the last HotSync"),
              std::string::npos)
        << said[0];
    EXPECT_EQ(InMailBox("Draft three"), 1u);
    EXPECT_EQ(CategoriesOf("Draft three"), std::multiset<std::int32_t>{MAILCAT_DRAFT});
    EXPECT_EQ(HotSyncOf(wy::hotsync::kSlowSync), std::vector<std::string>{});
    EXPECT_EQ(InMailBox("Draft three"), 1u);

    toOutbox();
    EXPECT_EQ(HotSyncOf(wy::hotsync::kFastSync), std::vector<std::string>{});
    EXPECT_EQ(InMailBox("Draft three"), 2u);
    EXPECT_EQ(CategoriesOf("Draft three"), std::multiset<std::int32_t>{});
}
