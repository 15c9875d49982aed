// Whole HotSyncs that carry the mail folders of a mail database to the handheld: which
// documents become records, with which category, fields and cuts, and what a later fast
// HotSync rewrites, moves to the Deleted category or leaves alone.
#include "conduit_fixture.h"

#include "mail/mailrecord.h"

#include <map>

using namespace conduittest;
using wy::hotsync::kFastSync;

namespace {

WYText List(std::initializer_list<const char*> values)
{
    WYText list;
    for (const char* v : values)
        list << WYString(v);
    return list;
}

class ToHandheldTest : public ConduitTest {
protected:
    void SetUp() override
    {
        ConduitTest::SetUp();
        const std::string mail = std::string(kDefaultUser) + "\\Mail";
        for (const char* name : {"EnableInboxOption", "EnablePendrelDraftsOption", "EnableCustomOption",
                                 "EnablePendrelDeleteOption", "CustomOption"})
            SetRegDword(mail, name, 1);
        SetRegDword(mail, "InboxOption", 3);
        ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
        session_.GetDatabase("mail.qsf", &db_, WYString(""));
        ASSERT_EQ(db_.Open(0), 0UL);
        for (const char* folder : {"($Inbox)", "($Drafts)", "($Trash)", "Projects"})
            ASSERT_EQ(db_.CreateFolder(WYString(folder)), 0UL);
    }

    void TearDown() override
    {
        db_.Close();
        session_.Term(0);
        ConduitTest::TearDown();
    }

    // A mail document in a folder; its note ID comes back.
    unsigned long Mail(const char* folder, const char* subject, const std::string& body,
                       std::map<std::string, std::string> extra = {})
    {
        WYDocument doc;
        EXPECT_EQ(db_.CreateDocument(&doc), 0UL);
        doc.CreateItem(WYString("Subject"), List({subject}), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        doc.CreateItem(WYString("From"), List({"Bob Stone"}), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        doc.CreateItem(WYString("SendTo"), List({"Ann Walker", "Carl Ray"}), 0, WYITEMOPTION_REPLACE_EXISTING,
                       nullptr);
        for (const auto& [name, value] : extra)
            doc.CreateItem(WYString(name.c_str()), List({value.c_str()}), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        WYRichText text;
        EXPECT_EQ(doc.CreateItem(WYString("Body"), &text, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
        EXPECT_EQ(doc.GetItem(WYString("Body"), &text), 0UL);
        EXPECT_EQ(text.SetValue(WYString(body.c_str())), 0UL);
        EXPECT_EQ(doc.Save(0), 0UL);
        const unsigned long id = doc.GetNoteID();
        doc.Close();
        Move(id, nullptr, folder);
        return id;
    }

    void Move(unsigned long id, const char* from, const char* to)
    {
        WYViewFolder folder;
        if (from) {
            ASSERT_EQ(db_.GetViewFolder(from, &folder), 0UL);
            ASSERT_EQ(folder.FolderRemoveDocument(id), 0UL);
        }
        ASSERT_EQ(db_.GetViewFolder(to, &folder), 0UL);
        ASSERT_EQ(folder.FolderAddDocument(id), 0UL);
    }

    void SetSubject(unsigned long id, const char* subject)
    {
        WYDocument doc;
        ASSERT_EQ(db_.GetDocument(id, &doc), 0UL);
        ASSERT_EQ(doc.Open(0), 0UL);
        doc.CreateItem(WYString("Subject"), List({subject}), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        ASSERT_EQ(doc.Save(0), 0UL);
        doc.Close();
    }

    // The handheld's mail records by subject.
    std::map<std::string, std::unique_ptr<CBriscaMailRecord>> Records()
    {
        std::map<std::string, std::unique_ptr<CBriscaMailRecord>> records;
        for (auto& r : Handheld("MailDB").records) {
            auto image = UnpackRecord(r);
            records[image->m_Subject ? image->m_Subject : ""] = std::move(image);
        }
        return records;
    }

    std::string Errors(const std::vector<wy::hslog::Entry>& log)
    {
        std::string errors;
        for (const auto& e : log)
            if (e.activity == 22)
                errors += e.text + "\n";
        return errors;
    }

    WYPendrelSession session_;
    WYDatabase db_;
};

TEST_F(ToHandheldTest, FoldersBecomeRecordsAndAFastHotSyncMovesOnlyWhatChanged)
{
    const unsigned long lunch = Mail("($Inbox)", "Lunch", "See you at noon.");
    Mail("($Inbox)", "Salary", "Private.", {{"$KeepPrivate", "1"}});
    const std::string longBody(25000, 'x');
    Mail("($Inbox)", "Report", longBody);
    Mail("($Drafts)", "Plan", "Draft text");
    const unsigned long spec = Mail("Projects", "Budget", "Numbers");

    auto log = HotSync(Settings(kFastSync));
    EXPECT_EQ(Errors(log), "");
    auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records.count("Salary"), 0u);
    const auto& l = *records["Lunch"];
    EXPECT_EQ(l.m_MailCategory, MAILCAT_INBOX);
    EXPECT_STREQ(l.m_From, "Bob Stone");
    EXPECT_STREQ(l.m_To, "Ann Walker,Carl Ray");
    EXPECT_STREQ(l.m_Body, "See you at noon.");
    EXPECT_EQ(records["Plan"]->m_MailCategory, MAILCAT_DRAFT);
    EXPECT_EQ(records["Budget"]->m_MailCategory, MAILCAT_FILED);
    // The long body is cut to 20000 bytes behind a notice.
    const std::string body = records["Report"]->m_Body;
    EXPECT_LT(body.size(), 20000u + 200u);
    EXPECT_EQ(body.substr(body.size() - 20000), std::string(20000, 'x'));
    EXPECT_NE(body.substr(0, body.size() - 20000), "");

    // Second HotSync: one changed document is rewritten, nothing else is written.
    SetSubject(lunch, "Lunch moved");
    log = HotSync(Settings(kFastSync));
    EXPECT_EQ(Errors(log), "");
    EXPECT_EQ(WySyncCalls("SyncWriteRec"), 1u + 2u);  // the record and the two sync-state records
    records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records.count("Lunch moved"), 1u);

    // Third: a document put into the Trash moves its record to the Deleted category.
    Move(spec, "Projects", "($Trash)");
    log = HotSync(Settings(kFastSync));
    EXPECT_EQ(Errors(log), "");
    records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records["Budget"]->m_MailCategory, MAILCAT_DELETED);
}

TEST_F(ToHandheldTest, TrashDocumentWhoseRecordIsGoneDropsItsPairingAndTheHotSyncGoesOn)
{
    const unsigned long gone = Mail("($Inbox)", "Gone", "text");
    Mail("($Inbox)", "Kept", "text");
    HotSync(Settings(kFastSync));
    ASSERT_EQ(Records().size(), 2u);

    // The handheld loses the record; the desktop document goes to the Trash.
    auto db = Handheld("MailDB");
    for (auto it = db.records.begin(); it != db.records.end(); ++it) {
        RawRecord raw{};
        raw.m_RecSize = static_cast<std::uint32_t>(it->data.size());
        raw.m_TotalBytes = static_cast<std::uint16_t>(it->data.size());
        raw.m_pBytes = it->data.data();
        CBriscaMailRecord image(raw, nullptr);
        if (image.m_Subject && std::string(image.m_Subject) == "Gone") {
            db.records.erase(it);
            break;
        }
    }
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
    Move(gone, "($Inbox)", "($Trash)");

    for (int run = 0; run < 2; ++run) {
        const auto log = HotSync(Settings(kFastSync));
        EXPECT_EQ(Errors(log), "") << "run " << run;
        const auto records = Records();
        EXPECT_EQ(records.size(), 1u);
        EXPECT_EQ(records.count("Kept"), 1u);
    }
}

TEST_F(ToHandheldTest, DesktopDeletionReachesTheHandheldOnlyWithTheDeleteOption)
{
    for (const DWORD option : {1u, 0u}) {
        SCOPED_TRACE(option);
        const std::string key = std::string(kUsers) + "\\" + user_ + "\\Mail";
        const unsigned long doomed = Mail("($Inbox)", option ? "Doomed" : "Doomed too", "text");
        HotSync(Settings(kFastSync));
        SetRegDword(key, "EnablePendrelDeleteOption", option);
        const std::size_t before = Records().size();
        WYDocument doc;
        ASSERT_EQ(db_.GetDocument(doomed, &doc), 0UL);
        ASSERT_EQ(db_.DeleteDocument(&doc), 0UL);
        const auto log = HotSync(Settings(kFastSync));
        EXPECT_EQ(Errors(log), "");
        EXPECT_EQ(Records().size(), option ? before - 1 : before);
    }
}

TEST_F(ToHandheldTest, InboxFromADateSendsMailSinceThenAndRefusesBadDates)
{
    const std::string key = std::string(kUsers) + "\\" + user_ + "\\Mail";
    HotSync(Settings(kFastSync));  // makes the user's key from the template
    const unsigned long mail = Mail("($Inbox)", "Today", "text");
    {
        WYDocument doc;
        ASSERT_EQ(db_.GetDocument(mail, &doc), 0UL);
        ASSERT_EQ(doc.Open(0), 0UL);
        WYDatetimes delivered;
        ASSERT_EQ(doc.CreateItem(WYString("DeliveredDate"), &delivered, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
        ASSERT_EQ(delivered.SetValue(doc.GetCreated()), 0UL);
        ASSERT_EQ(doc.Save(0), 0UL);
        doc.Close();
    }
    Mail("($Drafts)", "Plan", "text");
    const auto packed = [](std::uint32_t month, std::uint32_t day, std::uint32_t year) {
        return (month << 16) | (day << 11) | year;
    };
    const struct {
        std::uint32_t date;
        const char* logged;  // the refusal's log text, or null
        std::size_t records;
    } cases[] = {
        {packed(2, 31, 2020), "The Inbox start date is not a valid date", 1},
        {packed(1, 1, 2040), "The Inbox start date lies in the future", 1},
        {packed(1, 1, 2020), nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        SetRegDword(key, "InboxOption", 2);
        SetRegDword(key, "InboxDateRangeOption", c.date);
        const auto log = HotSync(Settings(kFastSync));
        const std::string errors = Errors(log);
        if (c.logged)
            EXPECT_NE(errors.find(c.logged), std::string::npos) << errors;
        else
            EXPECT_EQ(errors, "");
        EXPECT_EQ(Records().size(), c.records);
    }
}

TEST_F(ToHandheldTest, ClearingTheInboxEmptiesItsCategoryBeforeTheInboxIsSent)
{
    const unsigned long old = Mail("($Inbox)", "Old", "text");
    Mail("($Drafts)", "Plan", "text");
    HotSync(Settings(kFastSync));
    ASSERT_EQ(Records().size(), 2u);

    const std::string key = std::string(kUsers) + "\\" + user_ + "\\Mail";
    SetRegDword(key, "ClearInboxOption", 1);
    SetRegDword(key, "EnableCustomOption", 0);
    WYViewFolder inbox;
    ASSERT_EQ(db_.GetViewFolder("($Inbox)", &inbox), 0UL);
    ASSERT_EQ(inbox.FolderRemoveDocument(old), 0UL);
    Mail("($Inbox)", "New", "text");
    const auto log = HotSync(Settings(kFastSync));
    EXPECT_EQ(Errors(log), "");
    auto records = Records();
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(records.count("New"), 1u);
    EXPECT_EQ(records.count("Plan"), 1u);

    // The cleared record's pairing went with it: putting the document back sends it anew.
    ASSERT_EQ(inbox.FolderAddDocument(old), 0UL);
    SetRegDword(key, "ClearInboxOption", 0);
    HotSync(Settings(kFastSync));
    records = Records();
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(records.count("Old"), 1u);
}

}  // namespace
