// Mail as programs and other mail tools write it: a body stored as a text item is the body; a
// message the conduit cannot convert is named in the log by its subject and passed over, never
// holding back the rest; a draft that names no form is sent as a memo; and a HotSync user's
// folder the engine cannot use is named as the cause.
#include "conduit_fixture.h"

#include "handheld.h"
#include "handheldmail.h"
#include "mail/mailrecord.h"

#include <algorithm>
#include <map>

using namespace conduittest;
using wy::hotsync::kFastSync;

namespace {

class MailItemsTest : public ConduitTest {
protected:
    void SetUp() override
    {
        ConduitTest::SetUp();
        const std::string mail = std::string(kDefaultUser) + "\\Mail";
        for (const char* name : {"EnableInboxOption", "EnablePendrelDraftsOption", "EnablePendrelDeleteOption"})
            SetRegDword(mail, name, 1);
        SetRegDword(mail, "InboxOption", 3);
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            for (const char* folder : {"($Inbox)", "($Drafts)", "($Trash)"})
                ASSERT_EQ(db.CreateFolder(WYString(folder)), 0UL);
        });
    }

    // An Inbox message with the subject; `items` adds the rest.
    void InboxMessage(const char* subject, const std::function<void(WYDocument&)>& items)
    {
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            WYDocument doc;
            ASSERT_EQ(db.CreateDocument(&doc), 0UL);
            WYText value;
            value << WYString(subject);
            doc.CreateItem(WYString("Subject"), value, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            items(doc);
            ASSERT_EQ(doc.Save(0), 0UL);
            WYViewFolder inbox;
            ASSERT_EQ(db.GetViewFolder("($Inbox)", &inbox), 0UL);
            ASSERT_EQ(inbox.FolderAddDocument(doc.GetNoteID()), 0UL);
            doc.Close();
        });
    }

    static void SetText(WYDocument& doc, const char* name, std::initializer_list<const char*> values)
    {
        WYText list;
        for (const char* v : values)
            list << WYString(v);
        doc.CreateItem(WYString(name), list, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
    }

    static void SetNumber(WYDocument& doc, const char* name)
    {
        WYNumbers value;
        value << WYNumber(3.0);
        doc.CreateItem(WYString(name), value, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
    }

    // The handheld's records: subject -> body.
    std::multimap<std::string, std::string> Records()
    {
        std::multimap<std::string, std::string> records;
        for (const auto& r : Handheld("MailDB").records) {
            const auto image = demo::UnpackMailRecord(r);
            records.emplace(image->m_Subject ? image->m_Subject : "", image->m_Body ? image->m_Body : "");
        }
        return records;
    }
};

}  // namespace

// A body stored as text, as a list of lines, or (what no conversion takes) as a number: the text
// goes to the handheld, the number's place takes a placeholder that the log names, and the
// HotSync ends well; so does the next, which brings the mail written since.
TEST_F(MailItemsTest, BodyStoredAsTextIsTheBody)
{
    InboxMessage("Text body", [](WYDocument& doc) { SetText(doc, "Body", {"Hello there"}); });
    InboxMessage("Listed body", [](WYDocument& doc) { SetText(doc, "Body", {"Line one", "Line two"}); });
    InboxMessage("Number body", [](WYDocument& doc) { SetNumber(doc, "Body"); });
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))),
              (std::vector<std::string>{"22|The body of the message could not be read (Incorrect item type "
                                        "specified): \"Number body\".",
                                        "20|Pendrel Mail"}));
    const auto records = Records();
    EXPECT_EQ(records, (std::multimap<std::string, std::string>{
                           {"Text body", "Hello there"},
                           {"Listed body", "Line one\nLine two"},
                           {"Number body", "[The body of this message cannot be shown on the handheld.]"}}));

    InboxMessage("Later", [](WYDocument& doc) { SetText(doc, "Body", {"Still coming"}); });
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), std::vector<std::string>{"20|Pendrel Mail"});
    EXPECT_EQ(Records().count("Later"), 1u);
}

// A message whose sender is stored as a number cannot be converted: the log names it by its
// subject and says it is left out (another HotSync would change nothing), the rest of the mail
// goes, and the message follows once it is mended on the desktop.
TEST_F(MailItemsTest, MessageThatCannotBeConvertedIsPassedOver)
{
    InboxMessage("Odd sender", [](WYDocument& doc) {
        SetNumber(doc, "From");
        SetText(doc, "Body", {"From a tool"});
    });
    InboxMessage("Plain", [](WYDocument& doc) { SetText(doc, "Body", {"Ordinary"}); });
    const std::vector<std::string> passedOver = {
        "22|Mail library error: Incorrect item type specified. No From field. Subject: Odd sender. From: (unknown). "
        "The message is left out of the HotSync as long as it stays as it is on the desktop.",
        "20|Pendrel Mail"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), passedOver);
        EXPECT_EQ(Records(), (std::multimap<std::string, std::string>{{"Plain", "Ordinary"}}));
    }
    EachDocumentOf("mail.qsf", [](WYDatabase&, WYDocument& doc) {
        if (doc.HasItem(WYString("From"))) {
            SetText(doc, "From", {"Bob Stone"});
            ASSERT_EQ(doc.Save(0), 0UL);
        }
    });
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), std::vector<std::string>{"20|Pendrel Mail"});
    EXPECT_EQ(Records().count("Odd sender"), 1u);
}

// The engine opens no database outside its data directory: a HotSync user's folder outside it is
// named as the cause, with what to do; a folder inside it then serves.
TEST_F(MailItemsTest, UserFolderOutsideTheDataDirectoryIsNamed)
{
    auto settings = Settings(kFastSync);
    settings.userFolder = env_.dir() + "-outside/";
    ASSERT_EQ(mkdir(settings.userFolder.c_str(), 0700), 0);
    const auto outcome = Outcome(HotSync(settings));
    rmdir(settings.userFolder.c_str());
    EXPECT_EQ(outcome, (std::vector<std::string>{
                           "22|Mail library error: The HotSync user's folder " + settings.userFolder +
                               " lies outside the mail engine's data directory " + env_.dir() +
                               ". Could not open the mapping database " + settings.userFolder +
                               "PdaMap.qsf. Give the HotSync user a folder inside the data directory, then HotSync "
                               "again.",
                           "21|Pendrel Mail"}));
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), std::vector<std::string>{"20|Pendrel Mail"});
}

// A desktop draft that names no form, sent from the handheld's Outbox, is prepared as a new
// message is, with the form "Memo", and goes.
TEST_F(MailItemsTest, DraftWithoutFormIsSentAsAMemo)
{
    MakeMailRouting(true);
    SetRegDword(std::string(kDefaultUser) + "\\Mail", "EnableOutboxOption", 1);
    UseDatabase("mail.qsf", [&](WYDatabase& db) {
        WYDocument doc;
        ASSERT_EQ(db.CreateDocument(&doc), 0UL);
        SetText(doc, "Subject", {"Formless"});
        SetText(doc, "SendTo", {"Bob Stone"});
        SetText(doc, "Body", {"Written by a tool"});
        ASSERT_EQ(doc.Save(0), 0UL);
        WYViewFolder drafts;
        ASSERT_EQ(db.GetViewFolder("($Drafts)", &drafts), 0UL);
        ASSERT_EQ(drafts.FolderAddDocument(doc.GetNoteID()), 0UL);
        doc.Close();
    });
    HotSync(Settings(kFastSync));
    std::uint32_t id = 0;
    for (const auto& r : Handheld("MailDB").records)
        if (std::string(demo::UnpackMailRecord(r)->m_Subject) == "Formless")
            id = r.uniqueId;
    ASSERT_TRUE(wy::handheld::MoveRecord(handheld_, "MailDB", id, MAILCAT_OUTBOX));
    EXPECT_EQ(Outcome(HotSync(Settings(kFastSync))), std::vector<std::string>{"20|Pendrel Mail"});
    int sent = 0;
    EachDocumentOf("mail.box", [&](WYDatabase&, WYDocument&) { ++sent; });
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(Records().count("Formless"), 0u);
}
