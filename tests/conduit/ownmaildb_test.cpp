// A mail database of the user's own that lacks what the HotSync needs: the folders "($Inbox)",
// "($Drafts)" and "($Trash)", or the form "Memo" that prepares a message for sending. Each gap is
// named in the log in the user's words; no message is left where the user cannot find it.
#include "conduit_fixture.h"

#include "handheld.h"
#include "mail/mailrecord.h"

#include "npendrel.h"
#include "wyrecords.h"

#include <algorithm>
#include <cctype>

using namespace conduittest;
using wy::hotsync::kFastSync;

namespace {

const char* const kMailFolders[] = {"($Inbox)", "($Drafts)", "($Trash)"};

class OwnMailDatabaseTest : public ConduitTest {
protected:
    void SetUp() override
    {
        ConduitTest::SetUp();
        for (const char* name : {"EnableInboxOption", "EnableOutboxOption", "EnablePendrelDraftsOption",
                                 "EnablePendrelDeleteOption", "EnablePilotDraftsOption"})
            SetRegDword(std::string(kDefaultUser) + "\\Mail", name, 1);
        SetRegDword(std::string(kDefaultUser) + "\\Mail", "InboxOption", 3);
    }

    // The mail database gets these folders, the router its "mail.box", and the mail database the
    // form "Memo" when `withForm`.
    void MakeMailDatabase(const std::vector<std::string>& folders, bool withForm)
    {
        MakeMailRouting(withForm);
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            for (const std::string& folder : folders)
                ASSERT_EQ(db.CreateFolder(WYString(folder.c_str())), 0UL);
        });
    }

    // A new record the handheld user wrote, addressed to Bob Stone.
    std::uint32_t AddOutboxRecord(std::int32_t category, const char* subject)
    {
        wy::pdb::Database db = Handheld("MailDB");
        wy::pdb::Record record;
        record.flags = wy::pdb::kRecDirty;
        record.category = static_cast<std::uint8_t>(category);
        record.uniqueId = wy::pdb::NewUniqueId(&db);
        record.data = PackMail(category, subject, "Bob Stone", "See you");
        db.records.push_back(record);
        EXPECT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
        return record.uniqueId;
    }

    void RemoveRecord(std::uint32_t id)
    {
        wy::pdb::Database db = Handheld("MailDB");
        db.records.erase(std::remove_if(db.records.begin(), db.records.end(),
                                        [&](const wy::pdb::Record& r) { return r.uniqueId == id; }),
                         db.records.end());
        ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
    }

    // The category of the handheld record with the subject (-1 when there is none).
    std::int32_t CategoryOf(const std::string& subject)
    {
        for (auto& r : Handheld("MailDB").records) {
            const auto image = UnpackRecord(r);
            if (image->m_Subject && subject == image->m_Subject)
                return r.category;
        }
        return -1;
    }

    bool OnHandheld(std::uint32_t id)
    {
        const auto records = Handheld("MailDB").records;
        return std::any_of(records.begin(), records.end(), [&](const wy::pdb::Record& r) { return r.uniqueId == id; });
    }

    // The documents of a database with this subject.
    int CountSubject(const std::string& path, const std::string& subject)
    {
        int count = 0;
        EachDocumentOf(path, [&](WYDatabase&, WYDocument& doc) {
            count += doc.HasItem(WYString("Subject")) && FirstText(doc, "Subject") == subject;
        });
        return count;
    }

    // Whether the folder of the mail database holds a document with this subject.
    bool InFolder(const char* folder, const std::string& subject)
    {
        bool found = false;
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            WYViewFolder view;
            ASSERT_EQ(db.GetViewFolder(folder, &view), 0UL);
            ASSERT_EQ(view.Open(0), 0UL);
            WYNoteArray members(view);
            for (unsigned long i = 0; i < members.GetCount(); ++i) {
                WYDocument doc;
                ASSERT_EQ(db.GetDocument(members.GetNoteID(i), &doc), 0UL);
                ASSERT_EQ(doc.Open(0), 0UL);
                found = found || FirstText(doc, "Subject") == subject;
                doc.Close();
            }
        });
        return found;
    }

    static std::string FirstText(WYDocument& doc, const char* name)
    {
        WYText text;
        if (doc.GetItem(WYString(name), &text) != 0 || text.GetCount() == 0)
            return "";
        const WYString first = text[0];
        const char* p = static_cast<const char*>(first);
        return p ? p : "";
    }
};

}  // namespace

// Each folder missing in turn: the log names it in a sentence, with advice that helps, and the
// HotSync goes on without the pass that needs it.
struct MissingFolder {
    const char* folder;
    std::vector<std::string> outcome;
};

void PrintTo(const MissingFolder& c, std::ostream* os) { *os << c.folder; }

class MissingFolderTest : public OwnMailDatabaseTest, public ::testing::WithParamInterface<MissingFolder> {};

TEST_P(MissingFolderTest, IsNamedInTheLog)
{
    std::vector<std::string> folders;
    for (const char* folder : kMailFolders)
        if (std::string(folder) != GetParam().folder)
            folders.push_back(folder);
    MakeMailDatabase(folders, true);
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    EachFolder, MissingFolderTest,
    ::testing::Values(
        MissingFolder{"($Inbox)",
                      {"22|Mail library error: The mail database has no folder \"($Inbox)\". Failed while "
                       "synchronising desktop mail to the handheld. Database: Ann's mail, file: mail.qsf. Add "
                       "the folder \"($Inbox)\" to the mail database, then HotSync again.",
                       "20|Pendrel Mail"}},
        MissingFolder{"($Drafts)",
                      {"22|Mail library error: The mail database has no folder \"($Drafts)\". Failed while "
                       "synchronising Drafts. Database: Ann's mail, file: mail.qsf. Add the folder \"($Drafts)\" to the "
                       "mail database, then HotSync again.",
                       "20|Pendrel Mail"}},
        MissingFolder{"($Trash)",
                      {"22|Mail library error: The mail database has no folder \"($Trash)\". Could not open the "
                       "folder ($Trash) in the mail database, so the Trash was not synchronised. Database: Ann's "
                       "mail, file: mail.qsf. Add the folder \"($Trash)\" to the mail database, then HotSync again.",
                       "20|Pendrel Mail"}}),
    [](const ::testing::TestParamInfo<MissingFolder>& info) {
        std::string name;
        for (const char* c = info.param.folder; *c; ++c)
            if (std::isalpha(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

// Without the form "Memo" a message from the handheld's Outbox cannot be prepared for sending: it
// is kept unsent in the desktop's Drafts (and so comes back to the handheld as a draft), and the
// log names the form.
TEST_F(OwnMailDatabaseTest, MessageThatNoFormPreparesIsKeptInDrafts)
{
    MakeMailDatabase({"($Inbox)", "($Drafts)", "($Trash)"}, false);
    HotSync(Settings(kFastSync));
    const std::uint32_t lunch = AddOutboxRecord(MAILCAT_OUTBOX, "Lunch");
    const std::string notice = "The message \"Lunch\" could not be prepared for sending; it was saved unsent in Drafts.";
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))),
              (std::vector<std::string>{"22|" + notice,
                                        "22|Mail library error: The mail database has no form \"Memo\". " + notice +
                                            " Subject: Lunch. From: (unknown). Add the form \"Memo\" to the mail "
                                            "database, then send the message from Drafts.",
                                        "20|Pendrel Mail"}));
    EXPECT_FALSE(OnHandheld(lunch));
    EXPECT_EQ(CountSubject("mail.box", "Lunch"), 0);
    EXPECT_TRUE(InFolder("($Drafts)", "Lunch"));
    EXPECT_EQ(CategoryOf("Lunch"), MAILCAT_DRAFT);
}

// Without a Drafts folder either, a message that cannot be sent, or a new draft, has nowhere the
// user would find it on the desktop: it is not saved, its record stays on the handheld, and each
// HotSync names what is missing until the database is mended, going on with the rest.
TEST_F(OwnMailDatabaseTest, WithoutDraftsFolderTheMessageStaysOnTheHandheld)
{
    MakeMailDatabase({"($Inbox)", "($Trash)"}, false);
    SetRegDword(std::string(kDefaultUser) + "\\Mail", "EnablePendrelDraftsOption", 0);
    HotSync(Settings(kFastSync));
    // A subject longer than the log quotes is cut there.
    const std::string longSubject(300, 'L');
    const struct {
        std::int32_t category;
        std::string subject;
        std::string line;
    } cases[] = {
        {MAILCAT_OUTBOX, "Lunch",
         "22|Mail library error: The mail database has no form \"Memo\". The message \"Lunch\" could not be "
         "prepared for sending, and the mail database has no folder \"($Drafts)\" to keep it in unsent; it stays in "
         "the handheld's Outbox. Subject: Lunch. From: (unknown). Add the form \"Memo\" to the mail database, then "
         "HotSync again."},
        {MAILCAT_DRAFT, "Plan",
         "22|Mail library error: The mail database has no folder \"($Drafts)\". Could not add handheld mail to the "
         "desktop. Database: Ann's mail, file: mail.qsf. Message: Subject: Plan. Add the folder \"($Drafts)\" to the "
         "mail database, then HotSync again."},
        {MAILCAT_DRAFT, longSubject,
         "22|Mail library error: The mail database has no folder \"($Drafts)\". Could not add handheld mail to the "
         "desktop. Database: Ann's mail, file: mail.qsf. Message: Subject: " + longSubject.substr(0, 200) +
             "... Add the folder \"($Drafts)\" to the mail database, then HotSync again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        const std::uint32_t id = AddOutboxRecord(c.category, c.subject.c_str());
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), (std::vector<std::string>{c.line, "20|Pendrel Mail"}));
            EXPECT_EQ(CategoryOf(c.subject), c.category);
            EXPECT_EQ(CountSubject("mail.qsf", c.subject), 0);
        }
        RemoveRecord(id);
    }

    // With the form in place the waiting message is sent.
    const std::uint32_t lunch = AddOutboxRecord(MAILCAT_OUTBOX, "Lunch");
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))).size(), 2u);
    UseDatabase("mail.qsf", [](WYDatabase& db) {
        wytest::storeNote(db.GetDatabaseHandle(), NOTE_CLASS_FORM, {{"$TITLE", 0, word(TYPE_TEXT) + "Memo"}});
    });
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), std::vector<std::string>{"20|Pendrel Mail"});
    EXPECT_FALSE(OnHandheld(lunch));
    EXPECT_EQ(CountSubject("mail.box", "Lunch"), 1);
}

// A missing folder holds back only what needs it: the HotSync goes on with every other pass and
// sends the handheld's outgoing mail; a handheld change that needs the folder (a message moved to
// Deleted, a new draft) is named in the log and taken again by each HotSync until the folder is
// there.
class HeldBackTest : public OwnMailDatabaseTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HeldBackTest, MissingFolderHoldsBackOnlyWhatNeedsIt)
{
    SetRegDword(std::string(kDefaultUser) + "\\Mail", "EnablePilotDeleteOption", 1);
    const std::string missing = GetParam();
    std::vector<std::string> folders;
    for (const char* folder : kMailFolders)
        if (missing != folder)
            folders.push_back(folder);
    MakeMailDatabase(folders, true);
    auto memo = [&](const char* folder, const char* subject) {
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            WYDocument doc;
            ASSERT_EQ(db.CreateDocument(&doc), 0UL);
            for (const auto& [name, value] : {std::make_pair("Form", "Memo"), std::make_pair("Subject", subject),
                                              std::make_pair("SendTo", "Bob Stone")}) {
                WYText text;
                text << WYString(value);
                doc.CreateItem(WYString(name), text, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            }
            ASSERT_EQ(doc.Save(0), 0UL);
            WYViewFolder view;
            ASSERT_EQ(db.GetViewFolder(folder, &view), 0UL);
            ASSERT_EQ(view.FolderAddDocument(doc.GetNoteID()), 0UL);
            doc.Close();
        });
    };
    if (missing != "($Inbox)")
        memo("($Inbox)", "Figures");
    if (missing != "($Drafts)")
        memo("($Drafts)", "Notes");
    HotSync(Settings(kFastSync));
    if (missing == "($Trash)") {
        std::uint32_t figures = 0;
        for (auto& r : Handheld("MailDB").records)
            if (std::string(UnpackRecord(r)->m_Subject) == "Figures")
                figures = r.uniqueId;
        ASSERT_TRUE(wy::handheld::MoveRecord(handheld_, "MailDB", figures, MAILCAT_DELETED));
    }
    if (missing == "($Drafts)")
        AddOutboxRecord(MAILCAT_DRAFT, "Plan");
    AddOutboxRecord(MAILCAT_OUTBOX, "Lunch");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto outcome = Outcome(HotSync(Settings(kFastSync)));
        ASSERT_GE(outcome.size(), 2u);
        EXPECT_EQ(outcome.back(), "20|Pendrel Mail");
        for (std::size_t i = 0; i + 1 < outcome.size(); ++i)
            EXPECT_NE(outcome[i].find("has no folder \"" + missing + "\""), std::string::npos) << outcome[i];
        EXPECT_EQ(CountSubject("mail.box", "Lunch"), 1);
        if (missing != "($Drafts)")
            EXPECT_EQ(CategoryOf("Notes"), MAILCAT_DRAFT);
        if (missing == "($Trash)") {
            EXPECT_EQ(CategoryOf("Figures"), MAILCAT_DELETED);
            EXPECT_TRUE(InFolder("($Inbox)", "Figures"));
        }
        if (missing == "($Drafts)") {
            EXPECT_EQ(CategoryOf("Plan"), MAILCAT_DRAFT);
            EXPECT_EQ(CountSubject("mail.qsf", "Plan"), 0);
        }
    }

    // With the folder in place, what waited for it is done.
    UseDatabase("mail.qsf", [&](WYDatabase& db) { ASSERT_EQ(db.CreateFolder(WYString(missing.c_str())), 0UL); });
    if (missing == "($Inbox)")
        memo("($Inbox)", "Figures");
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), std::vector<std::string>{"20|Pendrel Mail"});
    if (missing == "($Trash)")
        EXPECT_TRUE(InFolder("($Trash)", "Figures"));
    if (missing == "($Drafts)")
        EXPECT_TRUE(InFolder("($Drafts)", "Plan"));
    if (missing == "($Inbox)")
        EXPECT_EQ(CategoryOf("Figures"), MAILCAT_INBOX);
}

INSTANTIATE_TEST_SUITE_P(EachFolder, HeldBackTest, ::testing::ValuesIn(kMailFolders),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (std::isalpha(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });
