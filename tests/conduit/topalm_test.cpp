// Whole HotSyncs that carry the mail folders of a mail database to the handheld: which
// documents become records, with which category, fields and cuts, and what a later fast
// HotSync rewrites, moves to the Deleted category or leaves alone.
#include "conduit_fixture.h"

#include "handheldmail.h"
#include "mail/mailconduit.h"
#include "mail/mailrecord.h"

#include "npendrel_test.h"
#include "wyrecords.h"

#include <algorithm>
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
            auto image = demo::UnpackMailRecord(r);
            records[image->m_Subject ? image->m_Subject : ""] = std::move(image);
        }
        return records;
    }

    // Changes the handheld record with the subject (its image and its attribute byte) and
    // writes it back.
    template <typename Change>
    void EditRecord(const std::string& subject, Change change)
    {
        auto db = Handheld("MailDB");
        bool found = false;
        for (auto& r : db.records) {
            RawRecord raw{};
            raw.m_RecSize = static_cast<std::uint32_t>(r.data.size());
            raw.m_TotalBytes = static_cast<std::uint16_t>(r.data.size());
            raw.m_pBytes = r.data.data();
            CBriscaMailRecord image(raw, nullptr);
            if (!image.m_Subject || image.m_Subject != subject)
                continue;
            found = true;
            change(&image, &r.flags);
            std::vector<std::uint8_t> buffer(0xFFF0);
            RawRecord out{};
            out.m_TotalBytes = static_cast<std::uint16_t>(buffer.size());
            out.m_pBytes = buffer.data();
            buffer.resize(PackMailRecord(&image, &out));
            r.data = buffer;
        }
        ASSERT_TRUE(found) << subject;
        ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
    }

    // Every desktop document's subject, recipients and body text.
    struct Desktop {
        std::string subject, sendTo, body;
    };
    std::vector<Desktop> Documents()
    {
        std::vector<Desktop> documents;
        WYDocumentArray all;
        EXPECT_EQ(db_.GetDocuments(&all), 0UL);
        for (unsigned long i = 0; i < all.GetCount(); ++i) {
            WYDocument doc = all[i];
            EXPECT_EQ(doc.Open(0), 0UL);
            Desktop d;
            WYText text;
            WYString value;
            if (doc.GetItem(WYString("Subject"), &text) == 0 && text.GetText(&value, WYString(",")) == 0)
                d.subject = static_cast<const char*>(value);
            WYText sendTo;
            if (doc.GetItem(WYString("SendTo"), &sendTo) == 0 && sendTo.GetText(&value, WYString(",")) == 0)
                d.sendTo = static_cast<const char*>(value);
            WYRichText rich;
            if (doc.GetItem(WYString("Body"), &rich) == 0 && rich.GetText(&value) == 0)
                d.body = static_cast<const char*>(value);
            doc.Close();
            documents.push_back(d);
        }
        return documents;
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

// Converting a document for the handheld translates each of its texts. A fast HotSync converts
// only the documents that changed: the unchanged ones of a large inbox cost far less than
// converting them would.
TEST_F(ToHandheldTest, AFastHotSyncConvertsOnlyTheDocumentsThatChanged)
{
    std::vector<unsigned long> ids;
    auto translations = [&](std::size_t add, std::size_t change) {
        for (std::size_t i = 0; i < add; ++i)
            ids.push_back(Mail("($Inbox)", ("Note " + std::to_string(ids.size())).c_str(), std::string(500, 'b')));
        EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
        for (std::size_t i = 0; i < change; ++i)
            SetSubject(ids[i], ("Changed " + std::to_string(i)).c_str());
        EngTestResetCounts();
        EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
        return EngTestCallCount("EngIntlTranslate");
    };
    const std::uint32_t small = translations(2, 1);    // one of 2 documents changed
    const std::uint32_t large = translations(30, 1);   // one of 32
    const std::uint32_t all = translations(0, 32);     // all 32
    EXPECT_LT(3 * (large - small), all - small) << small << " " << large << " " << all;
    auto records = Records();
    EXPECT_EQ(records.size(), 32u);
    EXPECT_EQ(records.count("Changed 31"), 1u);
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

// Clearing the handheld's Inbox, or the custom folder's category, deletes its records and their
// pairings; the folder passes that follow find those pairings gone (also when a desktop deletion
// looked pairings up before) and fill the category again in the same HotSync.
TEST_F(ToHandheldTest, ClearedCategoryIsFilledAgainInTheSameHotSync)
{
    const std::string key = std::string(kUsers) + "\\" + user_ + "\\Mail";
    const struct {
        const char* option;
        const char* folder;
        std::int32_t category;
    } cases[] = {{"ClearInboxOption", "($Inbox)", MAILCAT_INBOX}, {"ClearCustomOption", "Projects", MAILCAT_FILED}};
    // Subject -> record ID of the handheld's records.
    auto recordIds = [&] {
        std::map<std::string, std::uint32_t> ids;
        for (auto& r : Handheld("MailDB").records) {
            const auto image = demo::UnpackMailRecord(r);
            ids[image->m_Subject ? image->m_Subject : ""] = r.uniqueId;
        }
        return ids;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string kept = std::string(c.option) + " kept";
        const std::string gone = std::string(c.option) + " gone";
        Mail(c.folder, kept.c_str(), "text");
        const unsigned long doomed = Mail(c.folder, gone.c_str(), "text");
        HotSync(Settings(kFastSync));
        const auto before = recordIds();
        ASSERT_EQ(before.count(kept), 1u);
        WYDocument doc;
        ASSERT_EQ(db_.GetDocument(doomed, &doc), 0UL);
        ASSERT_EQ(db_.DeleteDocument(&doc), 0UL);
        SetRegDword(key, c.option, 1);
        EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
        SetRegDword(key, c.option, 0);
        const auto after = recordIds();
        EXPECT_EQ(after.count(gone), 0u);
        ASSERT_EQ(after.count(kept), 1u);
        EXPECT_NE(after.at(kept), before.at(kept));
        EXPECT_EQ(Records()[kept]->m_MailCategory, c.category);
    }
}

// Each pass of ten items or more shows the progress window with its own caption.
TEST_F(ToHandheldTest, EachPassShowsItsOwnProgressCaption)
{
    std::vector<unsigned long> inbox;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        inbox.push_back(Mail("($Inbox)", ("Inbox " + n).c_str(), "text"));
        Mail("($Drafts)", ("Draft " + n).c_str(), "text");
        Mail("Projects", ("Project " + n).c_str(), "text");
    }
    HotSync(Settings(kFastSync));
    // Ten documents changed since (the deleted and sent mail pass looks at them), ten in the Trash.
    for (int i = 0; i < 10; ++i) {
        SetSubject(inbox[i], ("Changed " + std::to_string(i)).c_str());
        Mail("($Trash)", ("Trash " + std::to_string(i)).c_str(), "text");
    }
    const std::string key = std::string(kUsers) + "\\" + user_ + "\\Mail";
    SetRegDword(key, "ClearInboxOption", 1);
    SetRegDword(key, "ClearCustomOption", 1);
    WyUiReset();
    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    std::vector<std::string> captions;
    for (const wy::ui::Shown& shown : wy::ui::ShownSoFar())
        if (!shown.messageBox && shown.templateId == 3530)
            captions.push_back(shown.captions.empty() ? std::string() : shown.captions.back());
    EXPECT_EQ(captions, (std::vector<std::string>{"Reading handheld mail", "Clearing deleted and sent mail",
                                                  "Clearing the Inbox", "Clearing the Filed category",
                                                  "Sending Inbox to the handheld", "Sending Drafts to the handheld",
                                                  "Sending the folder Projects to the handheld",
                                                  "Sending Trash to the handheld"}));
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
        // The refusal is the one error line: no second line about it.
        if (c.logged)
            EXPECT_EQ(errors.rfind(c.logged, 0) == 0 && std::count(errors.begin(), errors.end(), '\n') == 1, true)
                << errors;
        else
            EXPECT_EQ(errors, "");
        EXPECT_EQ(Records().size(), c.records);
    }
}

// After a first HotSync, InboxOption 1 sends the Inbox mail delivered since then and 0 only the
// unread part of it; mail delivered before, or without a delivery date, stays behind.
TEST_F(ToHandheldTest, InboxSinceTheLastHotSyncSendsNewMailAndWithOptionZeroOnlyUnread)
{
    const std::string key = std::string(kUsers) + "\\" + user_ + "\\Mail";
    HotSync(Settings(kFastSync));
    auto delivered = [&](const char* subject, unsigned long year) {
        const unsigned long id = Mail("($Inbox)", subject, "text");
        WYDocument doc;
        EXPECT_EQ(db_.GetDocument(id, &doc), 0UL);
        EXPECT_EQ(doc.Open(0), 0UL);
        if (year) {
            WYDatetime when;
            EXPECT_EQ(when.SetDate(6, 1, year), 0UL);
            WYDatetimes dates;
            EXPECT_EQ(doc.CreateItem(WYString("DeliveredDate"), &dates, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            EXPECT_EQ(dates.SetValue(when), 0UL);
            EXPECT_EQ(doc.Save(0), 0UL);
        }
        doc.Close();
        return id;
    };
    auto subjects = [&] {
        std::vector<std::string> found;
        for (const auto& [subject, record] : Records())
            found.push_back(subject);
        return found;
    };
    delivered("Old", 2000);
    delivered("No date", 0);
    delivered("New", 2090);
    SetRegDword(key, "InboxOption", 1);
    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    EXPECT_EQ(subjects(), std::vector<std::string>{"New"});

    const unsigned long unread = delivered("New unread", 2091);
    delivered("New read", 2091);
    WYNoteArray list, earlier;
    ASSERT_EQ(db_.GetUnreadList(&list, 1), 0UL);
    list.Copy(&earlier);
    list.RemoveAll();
    list.Add(unread);
    ASSERT_EQ(db_.SetUnreadList(&list, &earlier, 0), 0UL);
    SetRegDword(key, "InboxOption", 0);
    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    EXPECT_EQ(subjects(), (std::vector<std::string>{"New", "New unread"}));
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

// Reports, receipts, replies and phone messages reach the handheld as readable text; a
// sender's domain is added to the sender and to every recipient written without one.
TEST_F(ToHandheldTest, SpecialFormsBecomeReadableTextAndAddressesTakeTheSendersDomain)
{
    WYDatetime delivered;
    ASSERT_EQ(delivered.SetDate(3, 28, 1999), 0UL);
    ASSERT_EQ(delivered.SetTime(10, 15, 0, 0), 0UL);
    WYString dateText;
    ASSERT_EQ(delivered.GetText(&dateText), 0UL);
    const std::string date = static_cast<const char*>(dateText);
    const auto edit = [&](unsigned long id, const char* name, std::initializer_list<const char*> values,
                          bool asDate = false) {
        WYDocument doc;
        ASSERT_EQ(db_.GetDocument(id, &doc), 0UL);
        ASSERT_EQ(doc.Open(0), 0UL);
        if (asDate) {
            WYDatetimes dates;
            ASSERT_EQ(doc.CreateItem(WYString(name), &dates, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            ASSERT_EQ(dates.SetValue(delivered), 0UL);
        } else {
            doc.CreateItem(WYString(name), List(values), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        }
        ASSERT_EQ(doc.Save(0), 0UL);
        doc.Close();
    };
    const unsigned long report = Mail("($Inbox)", "Budget", "", {{"Form", "Delivery Report"}, {"IntendedRecipient", "Carl Ray"}});
    edit(report, "DeliveryDate", {}, true);
    Mail("($Inbox)", "Minutes", "",
         {{"Form", "NonDelivery Report"}, {"FailureReason", "No such user"}, {"IntendedRecipient", "Zed Moss"}});
    const unsigned long receipt = Mail("($Inbox)", "Offer", "", {{"Form", "Return Receipt"}, {"IntendedRecipient", "Carl Ray"}});
    edit(receipt, "DeliveryDate", {}, true);
    Mail("($Inbox)", "Re: Lunch", "Sure.", {{"Form", "Reply"}, {"Originator", "Dee Fox"}});
    const unsigned long phone = Mail("($Inbox)", "Call", "Call back today.",
                                     {{"Form", "Phone Message"}, {"PhoneCaller", "Eve Lang"}, {"CompanyName", "Initech"},
                                      {"PhoneNumber", "555-0100"}, {"FAXNumber", "555-0101"}});
    edit(phone, "PhoneReason", {"T", "R"});
    const unsigned long domains = Mail("($Inbox)", "Domains", "Hi.", {{"FromDomain", "acme.com"}});
    edit(domains, "SendTo", {"Ann Walker", "CN=Ann Walker/O=Acme", "Carl Ray", "carl@other.org", "Dee Fox <dee@x.org>"});

    {
        WYDocument bare;
        ASSERT_EQ(db_.CreateDocument(&bare), 0UL);
        bare.CreateItem(WYString("Subject"), List({"No body"}), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        ASSERT_EQ(bare.Save(0), 0UL);
        Move(bare.GetNoteID(), nullptr, "($Inbox)");
        bare.Close();
    }

    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    auto records = Records();
    const struct {
        const char* subject;
        const char* from;
        const char* to;
        std::string body;
    } expected[] = {
        {"Delivered: Budget", "Bob Stone", "Ann Walker,Carl Ray",
         "Delivery report\nYour message \"Budget\" was delivered to Carl Ray on " + date},
        {"Not delivered: No such user", "\n", "Ann Walker,Carl Ray",
         "Your message \"Minutes\" could not be delivered to Zed Moss: No such user"},
        {"Read: Offer", "\n", "Ann Walker,Carl Ray", "Return receipt\nYour message \"Offer\" was read by Carl Ray on " + date},
        {"Re: Lunch", "Dee Fox", "Ann Walker,Carl Ray", "\n----- Reply to -----\nSure."},
        {"Call", "Bob Stone", "Ann Walker,Carl Ray",
         "Phone message\nCaller: Eve Lang\nCompany: Initech\nPhone: 555-0100\nFax: 555-0101\n"
         "Message: Telephoned ,Returned your call\n\nCall back today."},
        // The user's own name (alone, or whole) is no address of the sender's domain.
        {"Domains", "Bob Stone@acme.com", "Ann Walker,Ann Walker/Acme,Carl Ray@acme.com,carl@other.org,Dee Fox <dee@x.org>",
         "Hi."},
        {"No body", nullptr, nullptr, "[The body of this message cannot be shown on the handheld.]"},
    };
    for (const auto& e : expected) {
        ASSERT_EQ(records.count(e.subject), 1u) << e.subject;
        const CBriscaMailRecord& r = *records[e.subject];
        EXPECT_STREQ(r.m_From, e.from) << e.subject;
        EXPECT_STREQ(r.m_To, e.to) << e.subject;
        EXPECT_EQ(std::string(r.m_Body ? r.m_Body : ""), e.body) << e.subject;
    }
}

// A message cut to fit the handheld is named in the log when its record is added and again when
// it is rewritten.
TEST_F(ToHandheldTest, MessagesCutToFitAreNamedInTheLog)
{
    const unsigned long report = Mail("($Inbox)", "Report", std::string(25000, 'x'));
    Mail("($Inbox)", "Short", "text");
    auto log = HotSync(Settings(kFastSync));
    EXPECT_EQ(LogLinesFrom(log, 0, "A message was shortened"),
              (std::vector<std::string>{"0|A message was shortened to fit on the handheld:", "-1|       Report",
                                        "20|Pendrel Mail"}));
    SetSubject(report, "Report 2");
    log = HotSync(Settings(kFastSync));
    EXPECT_EQ(LogLinesFrom(log, 2, "A changed message was shortened"),
              (std::vector<std::string>{"0|A changed message was shortened to fit on the handheld:",
                                        "-1|       Report 2"}));
}

// A record archived on the handheld leaves it, while its document stays on the desktop even with
// the delete option on, and is not sent to the handheld again when it changes.
TEST_F(ToHandheldTest, ArchivedOnTheHandheldTheDocumentStaysAndIsNotSentAgain)
{
    const unsigned long keep = Mail("($Inbox)", "Keep", "text");
    Mail("($Inbox)", "Other", "text");
    HotSync(Settings(kFastSync));
    SetRegDword(std::string(kUsers) + "\\" + user_ + "\\Mail", "EnablePilotDeleteOption", 1);
    EditRecord("Keep", [](CBriscaMailRecord*, std::uint8_t* flags) {
        *flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty | wy::pdb::kRecArchived;
    });
    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    WYDocument doc;
    ASSERT_EQ(db_.GetDocument(keep, &doc), 0UL);
    EXPECT_EQ(doc.Open(0), 0UL);
    doc.Close();
    auto records = Records();
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(records.count("Other"), 1u);

    SetSubject(keep, "Keep 2");
    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    records = Records();
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(records.count("Other"), 1u);
}

// Read marks made on the desktop reach the handheld both ways (read and unread again), and a
// message the handheld moves to its Deleted category goes to the desktop's Trash and leaves its
// Inbox; once carried, nothing is written again.
TEST_F(ToHandheldTest, DesktopReadMarksAndHandheldDeletionsAreCarried)
{
    const unsigned long readMe = Mail("($Inbox)", "Read me", "text");
    const unsigned long unreadMe = Mail("($Inbox)", "Unread me", "text");
    const unsigned long toss = Mail("($Inbox)", "Toss", "text");
    auto setUnread = [&](std::vector<unsigned long> ids) {
        WYNoteArray unread, earlier;
        ASSERT_EQ(db_.GetUnreadList(&unread, 1), 0UL);
        unread.Copy(&earlier);
        for (unsigned long id : {readMe, unreadMe, toss})
            unread.Remove(id);
        for (unsigned long id : ids)
            unread.Add(id);
        ASSERT_EQ(db_.SetUnreadList(&unread, &earlier, 0), 0UL);
    };
    setUnread({readMe});
    SetRegDword(std::string(kDefaultUser) + "\\Mail", "EnablePilotDeleteOption", 1);
    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    auto read = [&](const char* subject) { return (Records()[subject]->m_Flags & MAILFLAG_READ) != 0; };
    EXPECT_FALSE(read("Read me"));
    EXPECT_TRUE(read("Unread me"));

    setUnread({unreadMe});
    auto db = Handheld("MailDB");
    for (auto& r : db.records)
        if (std::string(demo::UnpackMailRecord(r)->m_Subject) == "Toss") {
            r.category = MAILCAT_DELETED;
            r.flags |= wy::pdb::kRecDirty;
        }
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    EXPECT_TRUE(read("Read me"));
    EXPECT_FALSE(read("Unread me"));
    EXPECT_EQ(Records()["Toss"]->m_MailCategory, MAILCAT_DELETED);
    auto members = [&](const char* name) {
        WYViewFolder folder;
        EXPECT_EQ(db_.GetViewFolder(name, &folder), 0UL);
        folder.Open(0);
        folder.Refresh();
        return WYNoteArray(folder);
    };
    EXPECT_TRUE(members("($Trash)").Contains(toss));
    EXPECT_FALSE(members("($Inbox)").Contains(toss));
    EXPECT_TRUE(members("($Inbox)").Contains(readMe));

    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    // The two sync-state records alone: the Trash pass leaves a record in Deleted as it is.
    EXPECT_EQ(WySyncCalls("SyncWriteRec"), 2u);
    EXPECT_TRUE(read("Read me"));
    EXPECT_FALSE(read("Unread me"));
}

// A HotSync in which the desktop overwrites the handheld puts back exactly the desktop's mail,
// whatever changed on the handheld, and leaves the desktop as it was.
TEST_F(ToHandheldTest, DesktopOverwritesTheHandheld)
{
    Mail("($Inbox)", "Lunch", "See you at noon.");
    Mail("($Drafts)", "Plan", "Draft text");
    HotSync(Settings(kFastSync));
    EditRecord("Lunch", [](CBriscaMailRecord* image, std::uint8_t* flags) {
        image->SetText(&image->m_Subject, "Lunch on the handheld");
        *flags = wy::pdb::kRecDirty;
    });
    EditRecord("Plan", [](CBriscaMailRecord*, std::uint8_t* flags) { *flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty; });

    EXPECT_EQ(Errors(HotSync(Settings(wy::hotsync::kPCtoHH))), "");
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records.count("Lunch"), 1u);
    EXPECT_STREQ(records.at("Lunch")->m_Body, "See you at noon.");
    ASSERT_EQ(records.count("Plan"), 1u);
    EXPECT_EQ(records.at("Plan")->m_MailCategory, MAILCAT_DRAFT);
    for (const auto& r : Handheld("MailDB").records)
        EXPECT_EQ(r.flags & (wy::pdb::kRecDeleted | wy::pdb::kRecDirty), 0) << r.uniqueId;
}

// The user's ID file can encrypt mail for the user.
class EncryptedToHandheldTest : public ToHandheldTest {
protected:
    EncryptedToHandheldTest() { UseIdFile(); }

    // A draft whose body is encrypted for the user.
    unsigned long EncryptedDraft(const char* subject, const char* body)
    {
        const unsigned long id = Mail("($Drafts)", subject, body);
        WYDocument doc;
        EXPECT_EQ(db_.GetDocument(id, &doc), 0UL);
        EXPECT_EQ(doc.Open(0), 0UL);
        EXPECT_EQ(doc.Encrypt(1), 0UL);
        EXPECT_EQ(doc.Save(0), 0UL);
        doc.Close();
        return id;
    }

    bool StoredEncrypted(unsigned long id, std::string* subject)
    {
        WYDocument doc;
        EXPECT_EQ(db_.GetDocument(id, &doc), 0UL);
        EXPECT_EQ(doc.Open(0), 0UL);
        const bool encrypted = doc.IsEncrypted() != 0;
        *subject = FirstTextElement(&doc, "Subject");
        doc.Close();
        return encrypted;
    }
};

// Converting an encrypted message reads it decrypted, but what the conduit saves of it stays
// encrypted, also when a change from the handheld is written into it.
TEST_F(EncryptedToHandheldTest, EncryptedMailStaysEncryptedOnTheDesktop)
{
    HotSync(Settings(kFastSync));
    SetRegDword(std::string(kUsers) + "\\" + user_ + "\\Mail", "EnablePilotDraftsOption", 1);
    const unsigned long secret = EncryptedDraft("Secret plan", "Launch on Monday.");
    auto log = HotSync(Settings(kFastSync));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().activity, 20);
    ASSERT_EQ(Records().count("Secret plan"), 1u);
    std::string subject;
    EXPECT_TRUE(StoredEncrypted(secret, &subject));

    EditRecord("Secret plan", [](CBriscaMailRecord* image, std::uint8_t* flags) {
        image->SetText(&image->m_Subject, "Secret plan B");
        *flags = wy::pdb::kRecDirty;
    });
    log = HotSync(Settings(kFastSync));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().activity, 20);
    EXPECT_TRUE(StoredEncrypted(secret, &subject));
    EXPECT_EQ(subject, "Secret plan B");
}

TEST_F(EncryptedToHandheldTest, EncryptedMailReachesTheHandheldWithItsBody)
{
    EncryptedDraft("Secret plan", "Launch on Monday.");
    EXPECT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    const auto records = Records();
    ASSERT_EQ(records.count("Secret plan"), 1u);
    EXPECT_STREQ(records.at("Secret plan")->m_Body, "Launch on Monday.");
}

// A draft whose styled body cannot be shown whole on the handheld: when the handheld changes the
// body, the desktop keeps its whole message as a copy, the draft takes the handheld's text, and
// the log says why.
TEST_F(ToHandheldTest, StyledDraftChangedOnTheHandheldKeepsTheDesktopVersion)
{
    SetRegDword(std::string(kDefaultUser) + "\\Mail", "EnablePilotDraftsOption", 1);
    DBHANDLE handle = NULLHANDLE;
    ASSERT_EQ(EngDbOpen("mail.qsf", &handle), 0);
    const std::string boldRun = word(0xFF85) + word(12) + std::string("\x01\x01\x00\x0A", 4) + "Bold";
    const NOTEID styled = wytest::storeNote(handle, NOTE_CLASS_DOCUMENT,
                                            {{"Subject", ITEM_SUMMARY, word(TYPE_TEXT) + "Styled"},
                                             {"SendTo", ITEM_SUMMARY, word(TYPE_TEXT) + "Carl Ray"},
                                             {"Body", 0, word(TYPE_COMPOSITE) + word(0x0281) + boldRun}});
    EngDbClose(handle);
    Move(styled, nullptr, "($Drafts)");
    HotSync(Settings(kFastSync));
    ASSERT_EQ(Records().count("Styled"), 1u);

    EditRecord("Styled", [](CBriscaMailRecord* image, std::uint8_t* flags) {
        image->SetText(&image->m_Body, "Plain now");
        *flags = wy::pdb::kRecDirty;
    });
    const auto log = HotSync(Settings(kFastSync));
    EXPECT_EQ(LogLinesFrom(log, 4, "A message changed on the handheld"),
              (std::vector<std::string>{
                  "0|A message changed on the handheld has parts that the handheld cannot show:", "-1|       Styled",
                  "-1|The desktop keeps the whole message as a new document,",
                  "-1|and the handheld version is in the Draft category."}));
    WYDocumentArray all;
    ASSERT_EQ(db_.GetDocuments(&all), 0UL);
    EXPECT_EQ(all.GetCount(), 2u);
}

// A draft whose subject was cut on the handheld: when the handheld changes the subject, the
// desktop keeps its whole message as a copy and says so once; the copy's own cut on its way to
// the handheld is not noticed a second time.
TEST_F(ToHandheldTest, DraftCutOnTheHandheldAndChangedThereKeepsTheWholeDesktopVersion)
{
    SetRegDword(std::string(kDefaultUser) + "\\Mail", "EnablePilotDraftsOption", 1);
    const std::string subject(1500, 'S');
    Mail("($Drafts)", subject.c_str(), "text");
    auto log = HotSync(Settings(kFastSync));
    EXPECT_EQ(LogLinesFrom(log, 1, "A message was shortened"),
              std::vector<std::string>{"0|A message was shortened to fit on the handheld:"});
    const std::string cut(1000, 'S');
    ASSERT_EQ(Records().count(cut), 1u);

    EditRecord(cut, [](CBriscaMailRecord* image, std::uint8_t* flags) {
        image->SetText(&image->m_Subject, "Short now");
        *flags = wy::pdb::kRecDirty;
    });
    log = HotSync(Settings(kFastSync));
    EXPECT_EQ(LogLinesFrom(log, 4, "A message changed on the handheld"),
              (std::vector<std::string>{"0|A message changed on the handheld had been shortened there:",
                                        "-1|       " + std::string(255, 'S'),
                                        "-1|The desktop keeps the whole message as a new document,",
                                        "-1|and the handheld version is in the Draft category."}));
    EXPECT_TRUE(LogLinesFrom(log, 0, "A message was shortened").empty());
    const auto records = Records();
    EXPECT_EQ(records.count("Short now"), 1u);
    EXPECT_EQ(records.count(cut), 1u);
}

// A draft whose recipient list or body was cut for the handheld, then edited there in another
// field: the desktop never takes the cut text in place of its own. The handheld's edit arrives,
// and the whole list and body are still on the desktop afterwards.
TEST_F(ToHandheldTest, DraftCutForTheHandheldAndEditedThereKeepsTheWholeListAndBody)
{
    SetRegDword(std::string(kDefaultUser) + "\\Mail", "EnablePilotDraftsOption", 1);
    std::string recipients;
    for (int i = 0; recipients.size() < 6000; ++i)
        recipients += (i ? "," : "") + std::string("Recipient ") + std::to_string(i) + "/Sales/Acme";
    const std::string body = std::string(12000, 'a') + std::string(12000, 'b');
    const struct {
        const char* subject;
        std::map<std::string, std::string> extra;
        std::string body;
    } cases[] = {{"Long list", {{"SendTo", recipients}}, "Short body"}, {"Long body", {}, body}};
    for (const auto& c : cases)
        Mail("($Drafts)", c.subject, c.body, c.extra);
    auto log = HotSync(Settings(kFastSync));
    ASSERT_EQ(Errors(log), "");
    for (const auto& c : cases) {
        EditRecord(c.subject, [&](CBriscaMailRecord* image, std::uint8_t* flags) {
            image->SetText(&image->m_Subject, (std::string(c.subject) + " edited").c_str());
            *flags = wy::pdb::kRecDirty;
        });
    }
    log = HotSync(Settings(kFastSync));
    EXPECT_EQ(Errors(log), "");

    const std::vector<Desktop> documents = Documents();
    for (const auto& c : cases) {
        const std::string wholeList = c.extra.count("SendTo") ? c.extra.at("SendTo") : "Ann Walker,Carl Ray";
        const std::string edited = std::string(c.subject) + " edited";
        EXPECT_TRUE(std::any_of(documents.begin(), documents.end(),
                                [&](const Desktop& d) { return d.subject == edited; }))
            << c.subject;
        // The whole list and body stand on the desktop, and no document holds a cut one.
        EXPECT_TRUE(std::any_of(documents.begin(), documents.end(), [&](const Desktop& d) {
            return d.sendTo == wholeList && d.body.find(c.body) != std::string::npos;
        })) << c.subject;
        for (const auto& d : documents) {
            if (d.subject.rfind(c.subject, 0) != 0)
                continue;
            EXPECT_EQ(d.sendTo, wholeList) << d.subject;
            EXPECT_NE(d.body.find(c.body), std::string::npos) << d.subject << ": " << d.body.size() << " bytes";
        }
    }
}

// Drafts whose bodies were cut for the handheld, each body edited there (lengthened, or shortened
// below the cut): the desktop keeps each whole version as a copy, and each draft takes the
// handheld's text without the conduit's notice that the body was cut, which the user never wrote
// (and which would go out with the message). A slow HotSync after, which compares every record
// again, finds nothing changed: a record still holds the notice, and its text is its draft's
// whole text.
TEST_F(ToHandheldTest, DraftCutForTheHandheldWithItsBodyEditedThereTakesNoNotice)
{
    SetRegDword(std::string(kDefaultUser) + "\\Mail", "EnablePilotDraftsOption", 1);
    const std::string body = std::string(12000, 'a') + std::string(12000, 'b');
    const struct {
        const char* subject;
        std::function<std::string(const std::string&)> edit;  // the handheld's body
        std::string taken;                                      // the draft's body after
    } drafts[] = {
        {"Lengthened", [](const std::string& held) { return held + " One more line."; },
         std::string(12000, 'a') + std::string(8000, 'b') + " One more line."},
        {"Shortened",
         [](const std::string& held) { return held.substr(0, held.find(std::string(100, 'a'))) + "Short now."; },
         "Short now."},
    };
    for (const auto& d : drafts)
        Mail("($Drafts)", d.subject, body);
    ASSERT_EQ(Errors(HotSync(Settings(kFastSync))), "");
    for (const auto& d : drafts)
        EditRecord(d.subject, [&](CBriscaMailRecord* image, std::uint8_t* flags) {
            image->SetText(&image->m_Body, d.edit(image->m_Body).c_str());
            *flags = wy::pdb::kRecDirty;
        });
    for (const std::uint32_t type : {kFastSync, wy::hotsync::kSlowSync}) {
        SCOPED_TRACE(type == kFastSync ? "fast" : "slow");
        HotSync(Settings(type));
        std::vector<std::string> bodies;
        for (const Desktop& d : Documents()) {
            bodies.push_back(d.body);
            EXPECT_EQ(d.body.find("[The message is too long"), std::string::npos) << d.body.substr(0, 80);
        }
        std::sort(bodies.begin(), bodies.end());
        std::vector<std::string> expected = {body, body};
        for (const auto& d : drafts)
            expected.push_back(d.taken);
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(bodies.size(), expected.size());
        for (std::size_t i = 0; i < bodies.size(); ++i)
            EXPECT_EQ(bodies[i].substr(0, 60) + "|" + std::to_string(bodies[i].size()),
                      expected[i].substr(0, 60) + "|" + std::to_string(expected[i].size()));
    }
}
