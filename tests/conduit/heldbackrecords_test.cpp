// Handheld changes the desktop cannot take (a draft's subject longer than a desktop item holds)
// are held back: the record stays on the handheld as the user left it, whatever the desktop does
// to its message meanwhile, and no HotSync fails for it. The list of records held back that a
// broken HotSync leaves in the user's settings belongs to the handheld and the records it was
// made for: another handheld, or a value naming records that were not held back, changes nothing.
#include "reliability_fixture.h"

#include "handheldmail.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

using namespace conduittest;

namespace {

class HeldBackRecordsTest : public ReliabilityTest {
protected:
    // The handheld user gives the draft of that subject a subject of `length` curly quotes and
    // letters (three handheld bytes each, seven in UTF-8: beyond what a desktop item holds); the
    // record may be larger than those the conduit writes.
    void EditBeyondTheDesktop(const std::string& subject, int length)
    {
        std::string quoted;
        for (int i = 0; i < length; ++i)
            quoted += "\xE2\x80\x9C" "a\xE2\x80\x9D";
        wy::pdb::Database db = Handheld("MailDB");
        std::size_t edited = 0;
        for (auto& r : db.records) {
            auto image = UnpackRecord(r);
            if (!image->m_Subject || subject != image->m_Subject)
                continue;
            image->SetText(&image->m_Subject, quoted.c_str());
            r.data = demo::PackMailImage(image.get(), SYNC_MAX_RECORD_SIZE);
            r.flags |= wy::pdb::kRecDirty;
            ++edited;
        }
        ASSERT_EQ(edited, 1u);
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    }

    // The live records' subjects (cut to 40 bytes), sorted.
    std::vector<std::string> HandheldSubjects()
    {
        std::vector<std::string> subjects;
        for (auto& r : Handheld("MailDB").records)
            if (!(r.flags & wy::pdb::kRecDeleted)) {
                const auto image = UnpackRecord(r);
                subjects.push_back(std::string(image->m_Subject ? image->m_Subject : "").substr(0, 40));
            }
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }

    // The subjects of the documents of a folder of the mail database, sorted.
    std::vector<std::string> FolderSubjects(const char* name)
    {
        std::vector<std::string> subjects;
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            WYViewFolder folder;
            ASSERT_EQ(db.GetViewFolder(name, &folder), 0UL);
            ASSERT_EQ(folder.Open(0), 0UL);
            folder.Refresh();
            WYVFEntry entry;
            for (unsigned long status = folder.GotoFirst(&entry); status == 0; status = folder.GotoNext(&entry)) {
                WYDocument doc;
                if (!entry.GetNoteID() || db.GetDocument(entry.GetNoteID(), &doc) != 0 || doc.Open(0) != 0)
                    continue;
                subjects.push_back(ItemValues(doc, "Subject"));
                doc.Close();
            }
            folder.Close();
        });
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }

    static bool Failed(const std::vector<wy::hslog::Entry>& log)
    {
        return std::any_of(log.begin(), log.end(), [](const wy::hslog::Entry& e) { return e.activity == 21; });
    }

    std::string UserKey() const { return std::string(kUsers) + "\\" + user_; }
};

}  // namespace

// A draft held back that the user then deletes on the desktop, its record within the conduit's
// buffer or larger: every HotSync ends well and leaves the record as the user left it (neither
// deleted with its message nor read into too small a buffer); shortened on the handheld, it is
// the desktop's again, once.
TEST_F(HeldBackRecordsTest, AHeldDraftDeletedOnTheDesktopStaysOnTheHandheld)
{
    MakeDesktop();
    Run();
    Save();
    for (const int length : {5000, 9000}) {
        SCOPED_TRACE(length);
        Restore();
        ASSERT_NO_FATAL_FAILURE(EditBeyondTheDesktop("Draft desk", length));
        EXPECT_FALSE(Failed(Run()));
        ChangeMailDocument("Draft desk", [](WYDatabase& db, WYDocument& doc) { ASSERT_EQ(db.DeleteDocument(&doc), 0UL); });
        const auto held = HandheldSubjects();
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            EXPECT_FALSE(Failed(Run()));
            EXPECT_EQ(HandheldSubjects(), held);
        }
        ASSERT_NO_FATAL_FAILURE(ShortenLongSubjects("Short again"));
        EXPECT_FALSE(Failed(Run()));
        const auto drafts = FolderSubjects("($Drafts)");
        EXPECT_EQ(std::count(drafts.begin(), drafts.end(), "Short again"), 1) << Difference({}, drafts);
        const auto subjects = HandheldSubjects();
        EXPECT_EQ(std::count(subjects.begin(), subjects.end(), "Short again"), 1) << Difference({}, subjects);
    }
}

// A "HeldBackRecords" value that names records which were not held back (an older run's, another
// tool's, one without what each record held): the desktop's changes to those messages reach the
// handheld in each fast HotSync, nothing is marked changed on the handheld, and no message is
// doubled.
TEST_F(HeldBackRecordsTest, AValueNamingRecordsNotHeldBackChangesNothing)
{
    MakeDesktop();
    Run();
    Save();
    std::string ids;
    for (auto& r : Handheld("MailDB").records) {
        const auto image = UnpackRecord(r);
        const std::string subject = image->m_Subject ? image->m_Subject : "";
        if (subject == "Inbox two" || subject == "Draft desk" || subject == "Budget")
            ids += (ids.empty() ? "" : ",") + std::to_string(r.uniqueId);
    }
    for (const std::string& value : std::vector<std::string>{ids, "2:0123456789abcdef,7:00,10:", "garbage,7x,:1"}) {
        SCOPED_TRACE(value);
        Restore();
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            SetRegString(UserKey(), "HeldBackRecords", value);
            const std::string n = std::to_string(run);
            SetSubject(run == 0 ? "Inbox two" : "Inbox two 0", "Inbox two " + n);
            SetSubject(run == 0 ? "Draft desk" : "Draft desk 0", "Draft desk " + n);
            SetSubject(run == 0 ? "Budget" : "Budget 0", "Budget " + n);
            EXPECT_FALSE(Failed(Run()));
            const auto subjects = HandheldSubjects();
            for (const char* changed : {"Inbox two ", "Draft desk ", "Budget "})
                EXPECT_EQ(std::count(subjects.begin(), subjects.end(), changed + n), 1) << Difference({}, subjects);
            EXPECT_EQ(subjects.size(), 10u) << Difference({}, subjects);
            for (auto& r : Handheld("MailDB").records)
                EXPECT_EQ(r.flags & wy::pdb::kRecDirty, 0) << r.uniqueId;
        }
    }
}

// A HotSync killed anywhere while a draft is held back (changed on both sides: the handheld's
// edit beyond what the desktop takes), then a new, empty handheld in place of the old one: the
// HotSync fills it with the desktop's mail, every draft of the desktop among it.
TEST_F(HeldBackRecordsTest, ANewHandheldAfterAKillGetsEveryDraft)
{
    MakeDesktop();
    Run();
    ASSERT_NO_FATAL_FAILURE(EditBeyondTheDesktop("Draft desk", 5000));
    SetSubject("Draft desk", "Draft desk changed");
    Save();
    ForEachKill({KillPoint::SyncCall, KillPoint::Commit}, nullptr, [&] {
        std::filesystem::remove_all(handheld_);
        ASSERT_EQ(mkdir(handheld_.c_str(), 0700), 0);
        EXPECT_FALSE(Failed(Run()));
        // Each draft as often as the desktop holds it (the held one has its copy beside it).
        const auto subjects = HandheldSubjects();
        const auto drafts = FolderSubjects("($Drafts)");
        for (const std::string& draft : drafts)
            EXPECT_EQ(std::count(subjects.begin(), subjects.end(), draft.substr(0, 40)),
                      std::count(drafts.begin(), drafts.end(), draft))
                << draft << ": " << Difference({}, subjects);
        for (auto& r : Handheld("MailDB").records)
            EXPECT_EQ(r.flags & wy::pdb::kRecDirty, 0) << r.uniqueId;
    });
}
