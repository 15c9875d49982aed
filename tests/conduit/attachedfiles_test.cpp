// Mail with a file attached, moved or edited on the handheld: what the conduit itself put on the
// handheld (its notice that the files stay on the desktop, a body it cut) is no change of the
// message, a move to another category is a move, and a draft edited on the handheld takes the
// new text and keeps its file. No copy is made, no date is removed, and the log stays quiet.
#include "conduit_fixture.h"

#include "handheld.h"
#include "handheldmail.h"
#include "mail/mailrecord.h"

#include "npendrel.h"
#include "wyrecords.h"

#include <map>
#include <set>

using namespace conduittest;
using wy::hotsync::kFastSync;

namespace {

enum class BodyKind { Plain, Bold, Long };

class AttachedFilesTest : public ConduitTest {
protected:
    void SetUp() override
    {
        ConduitTest::SetUp();
        const std::string mail = std::string(kDefaultUser) + "\\Mail";
        for (const char* name : {"EnableInboxOption", "EnablePendrelDraftsOption", "EnablePendrelDeleteOption",
                                 "EnablePilotDeleteOption", "EnablePilotDraftsOption", "EnableOutboxOption",
                                 "EnableCustomOption"})
            SetRegDword(mail, name, 1);
        SetRegDword(mail, "InboxOption", 3);
        SetRegDword(mail, "CustomOption", 1);  // the custom folder "Projects" to the Filed category
        MakeMailRouting(true);
        ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
        session_.GetDatabase("mail.qsf", &db_, WYString(""));
        ASSERT_EQ(db_.Open(0), 0UL);
        for (const char* folder : {"($Inbox)", "($Drafts)", "($Trash)", "($Sent)", "Projects"})
            ASSERT_EQ(db_.CreateFolder(WYString(folder)), 0UL);
    }

    void TearDown() override
    {
        db_.Close();
        session_.Term(0);
        ConduitTest::TearDown();
    }

    // A received message (posted and delivered) in the folder, its body the text in the kind's
    // font, and after it a file of that name shown in the body. Its note ID comes back.
    unsigned long Message(const char* folder, const std::string& subject, BodyKind kind, const std::string& text,
                          const char* file)
    {
        const std::string run = word(0xFF85) + word(static_cast<unsigned>(8 + text.size())) +
                                std::string(kind == BodyKind::Bold ? "\x01\x01\x00\x0A" : "\x01\x00\x00\x0A", 4) +
                                text + (text.size() % 2 ? std::string(1, '\0') : std::string());
        DBHANDLE handle = NULLHANDLE;
        EXPECT_EQ(EngDbOpen("mail.qsf", &handle), 0);
        const NOTEID id = wytest::storeNote(handle, NOTE_CLASS_DOCUMENT,
                                            {{"Form", ITEM_SUMMARY, word(TYPE_TEXT) + "Memo"},
                                             {"Subject", ITEM_SUMMARY, word(TYPE_TEXT) + subject},
                                             {"From", ITEM_SUMMARY, word(TYPE_TEXT) + "Bob Stone"},
                                             {"SendTo", ITEM_SUMMARY, word(TYPE_TEXT) + "Ann Walker"},
                                             {"Body", 0, word(TYPE_COMPOSITE) + word(0x0281) + run}});
        EngDbClose(handle);
        WYDocument doc;
        EXPECT_EQ(db_.GetDocument(id, &doc), 0UL);
        EXPECT_EQ(doc.Open(0), 0UL);
        for (const char* name : {"PostedDate", "DeliveredDate"}) {
            WYDatetimes dates;
            doc.CreateItem(WYString(name), &dates, ITEM_SUMMARY, WYITEMOPTION_REPLACE_EXISTING);
            WYDatetime when;
            when.SetDate(3, 14, 2024);
            when.SetTime(9, 30, 0, 0);
            dates << when;
        }
        WYRichText body;
        EXPECT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
        const std::string path = env_.file(file);
        wytest::writeFile(path, "the figures");
        WYRTCursor end;
        EXPECT_EQ(body.GetEndCursor(&end), 0UL);
        WYRTAttachment made;
        EXPECT_EQ(body.CreateAttachment(WYString(path.c_str()), &end, &made), 0UL);
        EXPECT_EQ(doc.Save(0), 0UL);
        doc.Close();
        WYViewFolder view;
        EXPECT_EQ(db_.GetViewFolder(folder, &view), 0UL);
        EXPECT_EQ(view.FolderAddDocument(id), 0UL);
        return id;
    }

    // The handheld's live records with the subject.
    std::vector<wy::pdb::Record> RecordsOf(const std::string& subject)
    {
        std::vector<wy::pdb::Record> found;
        for (const auto& r : Handheld("MailDB").records) {
            const auto image = demo::UnpackMailRecord(r);
            if (!(r.flags & wy::pdb::kRecDeleted) && image->m_Subject && subject == image->m_Subject)
                found.push_back(r);
        }
        return found;
    }

    // The folders of the mail database holding a document with the subject, one entry per
    // document and folder ("-" for a document in none).
    std::multiset<std::string> Where(const std::string& subject)
    {
        std::multiset<std::string> where;
        WYDocumentArray all;
        db_.GetDocuments(&all);
        for (unsigned long i = 0; i < all.GetCount(); ++i) {
            WYDocument doc = all[i];
            doc.Open(0);
            WYText value;
            const bool match = doc.GetItem(WYString("Subject"), &value) == 0 &&
                               std::string(static_cast<const char*>(WYString(value[0]))) == subject;
            const unsigned long id = doc.GetNoteID();
            doc.Close();
            if (!match)
                continue;
            const std::size_t before = where.size();
            for (const char* folder : {"($Inbox)", "($Drafts)", "($Trash)", "($Sent)", "Projects"}) {
                WYViewFolder view;
                db_.GetViewFolder(folder, &view);
                view.Open(0);
                view.Refresh();
                if (WYNoteArray(view).Contains(id))
                    where.insert(folder);
            }
            if (where.size() == before)
                where.insert("-");
        }
        return where;
    }

    // A document's body text, whether its body shows a file, and whether it keeps its dates.
    struct Content {
        std::string text;
        bool file = false;
        bool dates = false;
    };
    static Content ContentOf(WYDocument& doc)
    {
        Content content;
        WYRichText body;
        if (doc.GetItem(WYString("Body"), &body) == 0) {
            WYString text;
            body.GetText(&text);
            content.text = static_cast<const char*>(text) ? static_cast<const char*>(text) : "";
            content.file = body.HasAttachments() != 0 && doc.HasAttachments() != 0;
        }
        content.dates = doc.HasItem(WYString("PostedDate")) && doc.HasItem(WYString("DeliveredDate"));
        return content;
    }
    // The text of a document's body, rich text or text ("" without one).
    static std::string BodyText(WYDocument& doc)
    {
        WYItem item;
        if (!doc.HasItem(WYString("Body")) || doc.GetItem(WYString("Body"), &item) != 0)
            return "";
        if (item.GetType() == WYITEMTYPE_COMPOSITE)
            return ContentOf(doc).text;
        WYText text;
        doc.GetItem(WYString("Body"), &text);
        return text.GetCount() ? static_cast<const char*>(WYString(text[0])) : "";
    }
    Content ContentOf(unsigned long id)
    {
        WYDocument doc;
        EXPECT_EQ(db_.GetDocument(id, &doc), 0UL);
        EXPECT_EQ(doc.Open(0), 0UL);
        const Content content = ContentOf(doc);
        doc.Close();
        return content;
    }

    // Log lines other than the conduit's heading and closing line.
    static std::vector<std::string> Said(const std::vector<wy::hslog::Entry>& log)
    {
        std::vector<std::string> lines;
        for (const auto& e : log)
            if (e.activity != 19 && e.activity != 20 && !(e.activity == -1 && e.text.rfind("-- ", 0) == 0))
                lines.push_back(std::to_string(e.activity) + "|" + e.text);
        return lines;
    }

    WYPendrelSession session_;
    WYDatabase db_;
};

}  // namespace

// A received message with a file, moved on the handheld to another category: only moved. A move
// to Deleted puts it in the Trash (and out of the Inbox, or the custom folder); a move to Draft
// leaves the desktop as it is, without the conduit's notice in its body.
TEST_F(AttachedFilesTest, ReceivedMessageMovedOnTheHandheldIsOnlyMoved)
{
    const std::string longText(25000, 'x');
    const struct {
        const char* subject;
        BodyKind kind;
        std::string text;
        std::int32_t to;
        std::multiset<std::string> where;
        const char* from = "($Inbox)";
    } cases[] = {
        {"Plain figures", BodyKind::Plain, "See the file.", MAILCAT_DELETED, {"($Trash)"}},
        {"Bold figures", BodyKind::Bold, "See the file.", MAILCAT_DELETED, {"($Trash)"}},
        {"Long figures", BodyKind::Long, longText, MAILCAT_DELETED, {"($Trash)"}},
        {"Kept figures", BodyKind::Plain, "See the file.", MAILCAT_DRAFT, {"($Inbox)"}},
        {"Filed figures", BodyKind::Plain, "See the file.", MAILCAT_DELETED, {"($Trash)"}, "Projects"},
    };
    std::map<std::string, unsigned long> ids;
    std::map<std::string, std::string> texts;
    for (const auto& c : cases) {
        ids[c.subject] = Message(c.from, c.subject, c.kind, c.text, "figures.txt");
        texts[c.subject] = ContentOf(ids[c.subject]).text;
    }
    HotSync(Settings(kFastSync));
    for (const auto& c : cases) {
        const auto records = RecordsOf(c.subject);
        ASSERT_EQ(records.size(), 1u) << c.subject;
        ASSERT_TRUE(wy::handheld::MoveRecord(handheld_, "MailDB", records[0].uniqueId,
                                             static_cast<std::uint8_t>(c.to)));
    }
    EXPECT_EQ(Said(HotSync(Settings(kFastSync))), std::vector<std::string>{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        EXPECT_EQ(Where(c.subject), c.where);
        const auto records = RecordsOf(c.subject);
        EXPECT_EQ(records.size(), 1u);
        for (const auto& r : records)
            EXPECT_EQ(r.category, c.to);
        const Content content = ContentOf(ids[c.subject]);
        EXPECT_TRUE(content.text == texts[c.subject]) << content.text.substr(0, 80);
        EXPECT_TRUE(content.file);
        EXPECT_TRUE(content.dates);
    }
    // Nothing is left over for the next HotSync.
    EXPECT_EQ(Said(HotSync(Settings(kFastSync))), std::vector<std::string>{});
    EXPECT_EQ(RecordsOf("Kept figures").size(), 1u);
}

// A draft with a file, edited on the handheld: the draft takes the new text and keeps its file,
// and no copy is made; edited and sent from the Outbox, the message goes with its file.
TEST_F(AttachedFilesTest, DraftEditedOnTheHandheldKeepsItsFile)
{
    const struct {
        const char* subject;
        std::int32_t to;
    } cases[] = {{"Plan", MAILCAT_DRAFT}, {"Offer", MAILCAT_OUTBOX}};
    std::map<std::string, unsigned long> ids;
    for (const auto& c : cases)
        ids[c.subject] = Message("($Drafts)", c.subject, BodyKind::Plain, "First words.", "plan.txt");
    HotSync(Settings(kFastSync));
    for (const auto& c : cases) {
        const auto records = RecordsOf(c.subject);
        ASSERT_EQ(records.size(), 1u) << c.subject;
        auto image = demo::UnpackMailRecord(records[0]);
        image->SetText(&image->m_Body, "Better words.");
        ASSERT_TRUE(wy::handheld::ChangeRecord(handheld_, "MailDB", records[0].uniqueId,
                                               demo::PackMailImage(image.get(), 4096)));
        ASSERT_TRUE(wy::handheld::MoveRecord(handheld_, "MailDB", records[0].uniqueId,
                                             static_cast<std::uint8_t>(c.to)));
    }
    EXPECT_EQ(Said(HotSync(Settings(kFastSync))), std::vector<std::string>{});

    EXPECT_EQ(Where("Plan"), std::multiset<std::string>{"($Drafts)"});
    EXPECT_EQ(RecordsOf("Plan").size(), 1u);
    Content content = ContentOf(ids["Plan"]);
    EXPECT_EQ(content.text, "Better words.");
    EXPECT_TRUE(content.file);

    EXPECT_EQ(Where("Offer"), std::multiset<std::string>{"($Sent)"});
    EXPECT_EQ(RecordsOf("Offer").size(), 0u);
    int sent = 0;
    EachDocumentOf("mail.box", [&](WYDatabase&, WYDocument& doc) {
        ++sent;
        content = ContentOf(doc);
        EXPECT_EQ(content.text, "Better words.");
        EXPECT_TRUE(content.file);
    });
    EXPECT_EQ(sent, 1);
}

// Files attached to the document itself, not shown in its body: the Inbox record says that they
// stay on the desktop, with a body (rich text or text) or without one (instead of saying that the
// body cannot be shown). The notice is the conduit's own: the message moved to Draft on the
// handheld leaves the document's body as it was.
TEST_F(AttachedFilesTest, FilesOfTheDocumentItselfAreNoticedWithOrWithoutABody)
{
    enum class Body { None, Rich, Text };
    const struct {
        const char* subject;
        Body body;
    } cases[] = {{"Scans", Body::None}, {"Rich scans", Body::Rich}, {"Text scans", Body::Text}};
    const std::string notice = "[This message has attachments; they stay on the desktop.]\n";
    std::map<std::string, unsigned long> ids;
    for (const auto& c : cases) {
        WYDocument doc;
        ASSERT_EQ(db_.CreateDocument(&doc), 0UL);
        for (const auto& [name, value] : {std::make_pair("Form", "Memo"), std::make_pair("Subject", c.subject),
                                          std::make_pair("From", "Bob Stone"), std::make_pair("SendTo", "Ann Walker")}) {
            WYText text;
            text << WYString(value);
            doc.CreateItem(WYString(name), text, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        }
        if (c.body == Body::Rich) {
            WYRichText body;
            ASSERT_EQ(doc.CreateItem(WYString("Body"), &body, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
            ASSERT_EQ(body.SetValue(WYString("The scans of today.")), 0UL);
        } else if (c.body == Body::Text) {
            WYText body;
            body << WYString("The scans of today.");
            doc.CreateItem(WYString("Body"), body, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        }
        const std::string path = env_.file("scan.pdf");
        wytest::writeFile(path, "the scan");
        WYAttachment file;
        ASSERT_EQ(doc.CreateAttachment(WYString(path.c_str()), &file), 0UL);
        ASSERT_EQ(doc.Save(0), 0UL);
        WYViewFolder inbox;
        ASSERT_EQ(db_.GetViewFolder("($Inbox)", &inbox), 0UL);
        ASSERT_EQ(inbox.FolderAddDocument(doc.GetNoteID()), 0UL);
        ids[c.subject] = doc.GetNoteID();
        doc.Close();
    }

    EXPECT_EQ(Said(HotSync(Settings(kFastSync))), std::vector<std::string>{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        const auto records = RecordsOf(c.subject);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(std::string(demo::UnpackMailRecord(records[0])->m_Body),
                  notice + (c.body == Body::None ? "" : "The scans of today."));
        ASSERT_TRUE(wy::handheld::MoveRecord(handheld_, "MailDB", records[0].uniqueId, MAILCAT_DRAFT));
    }
    EXPECT_EQ(Said(HotSync(Settings(kFastSync))), std::vector<std::string>{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        EXPECT_EQ(Where(c.subject), std::multiset<std::string>{"($Inbox)"});
        WYDocument doc;
        ASSERT_EQ(db_.GetDocument(ids[c.subject], &doc), 0UL);
        ASSERT_EQ(doc.Open(0), 0UL);
        EXPECT_EQ(BodyText(doc), c.body == Body::None ? "" : "The scans of today.");
        EXPECT_TRUE(doc.HasAttachments());
        doc.Close();
    }
}
