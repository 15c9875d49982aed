// Smaller things a mail user meets: a desktop draft sent from the handheld's Outbox without a
// copy kept leaves nothing behind, a database without a title is named by its file, the advice to
// delete a damaged handheld database says what goes with it, and delivery dates before 1970 reach
// the handheld as they are.
#include "conduit_fixture.h"

#include "handheld.h"
#include "handheldmail.h"
#include "mail/mailrecord.h"

#include <cstdio>
#include <map>

using namespace conduittest;
using wy::hotsync::kFastSync;

namespace {

class MailUserTest : public ConduitTest {
protected:
    void SetUp() override
    {
        ConduitTest::SetUp();
        for (const char* name : {"EnableInboxOption", "EnableOutboxOption", "EnablePendrelDraftsOption",
                                 "EnablePilotDraftsOption", "EnablePendrelDeleteOption"})
            SetRegDword(MailKey(true), name, 1);
        SetRegDword(MailKey(true), "InboxOption", 3);
    }

    // The Mail options of the installer's template, or of the test's user once it has one.
    std::string MailKey(bool preset = false) const
    {
        return preset ? std::string(kDefaultUser) + "\\Mail" : std::string(kUsers) + "\\" + user_ + "\\Mail";
    }

    void MakeFolders(std::initializer_list<const char*> folders)
    {
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            for (const char* folder : folders)
                ASSERT_EQ(db.CreateFolder(WYString(folder)), 0UL);
        });
    }

    // A memo to Bob Stone in the folder; `delivered`, when given, its delivery date (year, month,
    // day, hour, minute).
    void Memo(const char* folder, const char* subject, const unsigned long* delivered = nullptr)
    {
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            WYDocument doc;
            ASSERT_EQ(db.CreateDocument(&doc), 0UL);
            for (const auto& [name, value] : {std::make_pair("Form", "Memo"), std::make_pair("Subject", subject),
                                              std::make_pair("SendTo", "Bob Stone")}) {
                WYText text;
                text << WYString(value);
                doc.CreateItem(WYString(name), text, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            }
            if (delivered) {
                WYDatetime when;
                ASSERT_EQ(when.SetDate(delivered[1], delivered[2], delivered[0]), 0UL);
                ASSERT_EQ(when.SetTime(delivered[3], delivered[4], 0, 0), 0UL);
                WYDatetimes dates;
                doc.CreateItem(WYString("DeliveredDate"), &dates, 0, WYITEMOPTION_REPLACE_EXISTING);
                dates << when;
            }
            ASSERT_EQ(doc.Save(0), 0UL);
            WYViewFolder view;
            ASSERT_EQ(db.GetViewFolder(folder, &view), 0UL);
            ASSERT_EQ(view.FolderAddDocument(doc.GetNoteID()), 0UL);
            doc.Close();
        });
    }

    // The handheld's live records by subject.
    std::map<std::string, wy::pdb::Record> Records()
    {
        std::map<std::string, wy::pdb::Record> records;
        for (const auto& r : Handheld("MailDB").records) {
            const auto image = demo::UnpackMailRecord(r);
            if (!(r.flags & wy::pdb::kRecDeleted))
                records[image->m_Subject ? image->m_Subject : ""] = r;
        }
        return records;
    }

    // How many documents of the database have the subject.
    int Count(const std::string& path, const std::string& subject)
    {
        int count = 0;
        EachDocumentOf(path, [&](WYDatabase&, WYDocument& doc) {
            WYText text;
            if (doc.GetItem(WYString("Subject"), &text) == 0 && text.GetCount() > 0)
                count += std::string(static_cast<const char*>(WYString(text[0]))) == subject;
        });
        return count;
    }
};

}  // namespace

// A desktop draft that the handheld sends from its Outbox, with no copy to be kept (the option
// says never, or the user answers No), goes once and leaves nothing in the mail database.
TEST_F(MailUserTest, DesktopDraftSentWithoutACopyLeavesNothingBehind)
{
    MakeMailRouting(true);
    MakeFolders({"($Inbox)", "($Drafts)", "($Trash)", "($Sent)"});
    const struct {
        DWORD option;
        const char* script;
        const char* subject;
    } cases[] = {{2, "", "Never kept"}, {1, "messagebox no\n", "Declined"}};
    for (const auto& c : cases)
        Memo("($Drafts)", c.subject);
    HotSync(Settings(kFastSync));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        SetRegDword(MailKey(), "SentSaveOption", c.option);
        ASSERT_EQ(Records().count(c.subject), 1u);
        ASSERT_TRUE(wy::handheld::MoveRecord(handheld_, "MailDB", Records()[c.subject].uniqueId, MAILCAT_OUTBOX));
        EXPECT_EQ(Outcome(HotSync(Settings(kFastSync), nullptr, c.script)), std::vector<std::string>{"20|Pendrel Mail"});
        EXPECT_EQ(wy::ui::UnusedScriptEntries(), 0u);
        EXPECT_EQ(Count(env_.dir() + "/mail.box", c.subject), 1);
        EXPECT_EQ(Count("mail.qsf", c.subject), 0);
        EXPECT_EQ(Records().count(c.subject), 0u);
    }
}

// A mail database without a title is named by its file in the log.
TEST_F(MailUserTest, DatabaseWithoutTitleIsNamedByItsFile)
{
    MakeFolders({"($Inbox)", "($Drafts)"});
    UseDatabase("mail.qsf", [](WYDatabase& db) { db.SetTitle(WYString("")); });
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))),
              (std::vector<std::string>{
                  "22|Mail library error: The mail database has no folder \"($Trash)\". Could not open the folder "
                  "($Trash) in the mail database, so the Trash was not synchronised. Database: mail.qsf. Add the "
                  "folder \"($Trash)\" to the mail database, then HotSync again.",
                  "20|Pendrel Mail"}));
}

// Deleting a damaged handheld mail database loses what waits in its Outbox: the advice says so.
TEST_F(MailUserTest, AdviceToDeleteTheHandheldDatabaseNamesTheOutbox)
{
    MakeFolders({"($Inbox)", "($Drafts)", "($Trash)"});
    HotSync(Settings(kFastSync));
    std::FILE* file = std::fopen((handheld_ + "/MailDB.pdb").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 76, SEEK_SET);
    std::fputc(0xFF, file);  // the record count: far more records than the file holds
    std::fputc(0xFF, file);
    std::fclose(file);
    const auto outcome = Outcome(HotSync(Settings(kFastSync)));
    ASSERT_EQ(outcome.size(), 2u);
    EXPECT_NE(outcome[0].find("delete"), std::string::npos) << outcome[0];
    EXPECT_NE(outcome[0].find("messages still waiting in the handheld's Outbox go with it"), std::string::npos)
        << outcome[0];
}

// A delivery date the handheld's date word holds (1904 to 2031) reaches it as it is, also before
// 1970; one it cannot hold becomes 1970.
TEST_F(MailUserTest, DeliveryDatesBefore1970AreCarried)
{
    MakeFolders({"($Inbox)", "($Drafts)", "($Trash)"});
    const struct {
        const char* subject;
        unsigned long delivered[5];  // year, month, day, hour, minute
        unsigned stored;             // the year in the record
    } cases[] = {
        {"New year's eve 1969", {1969, 12, 31, 22, 15}, 1969},
        {"Earliest", {1904, 1, 1, 0, 0}, 1904},
        {"Fifties", {1955, 6, 15, 8, 5}, 1955},
        {"Too early", {1903, 7, 4, 12, 0}, 1970},
    };
    for (const auto& c : cases)
        Memo("($Inbox)", c.subject, c.delivered);
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), std::vector<std::string>{"20|Pendrel Mail"});
    auto records = Records();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        ASSERT_EQ(records.count(c.subject), 1u);
        const auto& data = records[c.subject].data;
        const unsigned date = (data[0] << 8) | data[1];
        const unsigned time = (data[2] << 8) | data[3];
        EXPECT_EQ((date >> 9) + 1904, c.stored);
        EXPECT_EQ((date >> 5) & 0x0F, c.delivered[1]);
        EXPECT_EQ(date & 0x1F, c.delivered[2]);
        EXPECT_EQ(time, (c.delivered[3] << 8) | c.delivered[4]);
    }
}

// The copy kept of mail sent from the handheld's Outbox, written there or a desktop draft, shows
// who sent it and when ("From", "PostedDate"), as the message that went does.
TEST_F(MailUserTest, KeptCopiesOfSentMailShowTheSenderAndTheTime)
{
    MakeMailRouting(true);
    MakeFolders({"($Inbox)", "($Drafts)", "($Trash)", "($Sent)"});
    Memo("($Drafts)", "Desk draft");
    HotSync(Settings(kFastSync));
    SetRegDword(MailKey(), "SentSaveOption", 0);
    ASSERT_TRUE(wy::handheld::MoveRecord(handheld_, "MailDB", Records()["Desk draft"].uniqueId, MAILCAT_OUTBOX));
    {
        wy::pdb::Database db = Handheld("MailDB");
        wy::pdb::Record record;
        record.uniqueId = wy::pdb::NewUniqueId(&db);
        record.category = MAILCAT_OUTBOX;
        record.flags = wy::pdb::kRecDirty;
        record.data = PackMail(MAILCAT_OUTBOX, "Road note", "Bob Stone", "Written on the road.");
        db.records.push_back(record);
        ASSERT_TRUE(wy::pdb::Write(env_.dir() + "/handheld/MailDB.pdb", db));
    }
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), std::vector<std::string>{"20|Pendrel Mail"});
    std::map<std::string, std::pair<std::string, bool>> kept;
    EachDocumentOf("mail.qsf", [&](WYDatabase&, WYDocument& doc) {
        WYText subject;
        if (doc.GetItem(WYString("Subject"), &subject) != 0 || subject.GetCount() == 0)
            return;
        std::string from;
        if (doc.HasItem(WYString("From"))) {
            WYText text;
            doc.GetItem(WYString("From"), &text);
            from = static_cast<const char*>(WYString(text[0]));
        }
        kept[static_cast<const char*>(WYString(subject[0]))] = {from, doc.HasItem(WYString("PostedDate")) != 0};
    });
    for (const char* subject : {"Desk draft", "Road note"}) {
        SCOPED_TRACE(subject);
        ASSERT_EQ(kept.count(subject), 1u);
        EXPECT_EQ(kept[subject].first, "CN=Ann Walker/O=Acme");
        EXPECT_TRUE(kept[subject].second);
        EXPECT_EQ(Count(env_.dir() + "/mail.box", subject), 1);
    }
}
