// Handheld mail reaching the desktop in whole HotSyncs: new Outbox mail sent through
// "mail.box", drafts saved and mapped, records of other categories left alone, and a draft
// deleted on the handheld removing its desktop document.
#include "conduit_fixture.h"

#include "mail/mailrecord.h"

#include "npendrel.h"
#include "wyrecords.h"

#include <algorithm>
#include <map>

using namespace conduittest;
using wy::hotsync::kFastSync;

namespace {

struct HandheldMail {
    std::int32_t category;
    const char* subject;
    const char* to;
    const char* body;
};

// The packed bytes of a handheld mail record.
std::vector<std::uint8_t> Pack(const HandheldMail& m) { return PackMail(m.category, m.subject, m.to, m.body); }

class FromHandheldTest : public ConduitTest {
protected:
    // The user's mail database gets a "Memo" form and the folder "($Drafts)" (where handheld
    // drafts and messages that cannot be sent are kept), the directory a group, and the router
    // its "mail.box".
    void SetUp() override
    {
        ConduitTest::SetUp();
        MakeMailRouting(withForm_);
        UseDatabase("mail.qsf", [](WYDatabase& db) { ASSERT_EQ(db.CreateFolder(WYString("($Drafts)")), 0UL); });
    }

    bool withForm_ = true;

    // Stores the mail database's "Memo" form; with `signs` it asks for every message to be
    // signed. The engine must be started.
    static void StoreMemoForm(bool signs)
    {
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(EngDbOpen("mail.qsf", &db), 0);
        std::vector<RawItem> form = {{"$TITLE", 0, word(TYPE_TEXT) + "Memo"}};
        if (signs)
            form.push_back({"$FieldFormula", 0, fieldFormula(FIELD_FORMULA_COMPUTED, "Sign", "\"1\"")});
        wytest::storeNote(db, NOTE_CLASS_FORM, form);
        EngDbClose(db);
    }

    std::string MailKey() const { return std::string(kUsers) + "\\" + user_ + "\\Mail"; }

    // Adds a changed record to the handheld's Mail database; answers its unique ID.
    std::uint32_t AddRecord(const HandheldMail& m)
    {
        wy::pdb::Database db = Handheld("MailDB");
        wy::pdb::Record record;
        record.flags = wy::pdb::kRecDirty;
        record.category = static_cast<std::uint8_t>(m.category);
        record.uniqueId = wy::pdb::NewUniqueId(&db);
        record.data = Pack(m);
        db.records.push_back(record);
        EXPECT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
        return record.uniqueId;
    }

    // Marks a record changed again, or deleted.
    void Touch(std::uint32_t id, bool deleted)
    {
        wy::pdb::Database db = Handheld("MailDB");
        for (auto& r : db.records)
            if (r.uniqueId == id) {
                r.flags = deleted ? wy::pdb::kRecDeleted | wy::pdb::kRecDirty : wy::pdb::kRecDirty;
                if (deleted)
                    r.category = 0;
            }
        EXPECT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
    }

    bool OnHandheld(std::uint32_t id)
    {
        for (const auto& r : Handheld("MailDB").records)
            if (r.uniqueId == id)
                return true;
        return false;
    }

    // Subject -> first "SendTo" of the documents of a database (empty when it is missing).
    std::map<std::string, std::string> Documents(const std::string& path)
    {
        std::map<std::string, std::string> found;
        WYPendrelSession session;
        EXPECT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
        {
            WYDatabase db;
            session.GetDatabase(path.c_str(), &db, WYString(""));
            if (db.Open(0) == 0) {
                WYDocumentArray all;
                db.GetDocuments(&all);
                for (unsigned long i = 0; i < all.GetCount(); ++i) {
                    WYDocument doc = all[i];
                    doc.Open(0);
                    auto first = [&](const char* name) -> std::string {
                        if (!doc.HasItem(WYString(name)))
                            return "";
                        WYItem item;
                        doc.GetItem(WYString(name), &item);
                        WYText text(item);
                        const WYString value = text[0];
                        const char* p = static_cast<const char*>(value);
                        return p ? p : "";
                    };
                    found[first("Subject")] = first("SendTo");
                    doc.Close();
                }
                db.Close();
            }
        }
        session.Term(0);
        return found;
    }

    bool ClosedCleanly(const std::vector<wy::hslog::Entry>& log)
    {
        for (const auto& e : log)
            if (e.activity == 21 || e.activity == 22) {
                for (const auto& each : log)
                    ADD_FAILURE() << each.activity << "|" << each.text;
                return false;
            }
        return !log.empty() && log.back().activity == 20;
    }
};

}  // namespace

namespace {

// Opens the user's mail database through the library for the call.
template <typename Body>
void WithMailDatabase(const std::string& ini, Body body)
{
    WYPendrelSession session;
    ASSERT_EQ(session.Init(ini.c_str()), 0UL);
    {
        WYDatabase db;
        session.GetDatabase("mail.qsf", &db, WYString(""));
        ASSERT_EQ(db.Open(0), 0UL);
        body(db);
        db.Close();
    }
    session.Term(0);
}

// The note ID of the document with the subject (0 when none).
NOTEID FindBySubject(WYDatabase& db, const std::string& subject)
{
    WYDocumentArray all;
    db.GetDocuments(&all);
    for (unsigned long i = 0; i < all.GetCount(); ++i) {
        WYMailMessage doc = all[i];
        doc.Open(0);
        WYText text;
        const bool match = doc.GetSubject(&text) == 0 &&
                           std::string(static_cast<const char*>(WYString(text[0]))) == subject;
        const NOTEID id = doc.GetNoteID();
        doc.Close();
        if (match)
            return id;
    }
    return 0;
}

// Gives the document with the subject a new one on the desktop.
void Retitle(WYDatabase& db, const std::string& from, const char* to)
{
    WYDocument doc;
    ASSERT_EQ(db.GetDocument(FindBySubject(db, from), &doc), 0UL);
    doc.Open(0);
    WYMailMessage(doc).SetSubject(WYString(to));
    ASSERT_EQ(doc.Save(0), 0UL);
    doc.Close();
}

}  // namespace

TEST_F(FromHandheldTest, OutboxMailIsSentDraftsAreSavedAndOtherRecordsStay)
{
    HotSync(Settings(kFastSync));
    SetRegDword(MailKey(), "EnableOutboxOption", 1);
    SetRegDword(MailKey(), "EnablePilotDraftsOption", 1);
    SetRegDword(MailKey(), "EnablePilotDeleteOption", 1);
    const std::uint32_t outbox = AddRecord({MAILCAT_OUTBOX, "Lunch", "Team", "See you at noon"});
    const std::uint32_t draft = AddRecord({MAILCAT_DRAFT, "Plan", "Cid Ray", "First thoughts"});
    const std::uint32_t inbox = AddRecord({MAILCAT_INBOX, "Hello", "Ann Walker", "Hi"});

    const auto log = HotSync(Settings(kFastSync));
    EXPECT_TRUE(ClosedCleanly(log));
    // The Outbox mail went through the router with its group expanded and left the handheld; a
    // copy was kept. The draft was saved; the new Inbox record made nothing.
    const auto box = Documents(env_.dir() + "/mail.box");
    ASSERT_EQ(box.count("Lunch"), 1u);
    EXPECT_EQ(box.at("Lunch"), "Bob Stone");
    EXPECT_FALSE(OnHandheld(outbox));
    const auto mail = Documents("mail.qsf");
    EXPECT_EQ(mail.count("Lunch"), 1u);
    ASSERT_EQ(mail.count("Plan"), 1u);
    EXPECT_EQ(mail.at("Plan"), "Cid Ray");
    EXPECT_EQ(mail.count("Hello"), 0u);
    EXPECT_EQ(box.count("Plan"), 0u);
    EXPECT_TRUE(OnHandheld(draft));
    EXPECT_TRUE(OnHandheld(inbox));

    // The draft deleted on the handheld takes its desktop document and mapping along.
    Touch(draft, true);
    EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync))));
    EXPECT_EQ(Documents("mail.qsf").count("Plan"), 0u);
    EXPECT_EQ(Documents("mail.qsf").count("Lunch"), 1u);
}

TEST_F(FromHandheldTest, OutboxIgnoredWhenItsOptionIsOffAndNoCopyKeptWithSaveOptionTwo)
{
    HotSync(Settings(kFastSync));
    SetRegDword(MailKey(), "EnableOutboxOption", 0);
    const std::uint32_t held = AddRecord({MAILCAT_OUTBOX, "Later", "Bob Stone", "Not yet"});
    EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync))));
    EXPECT_TRUE(OnHandheld(held));
    EXPECT_EQ(Documents(env_.dir() + "/mail.box").count("Later"), 0u);

    SetRegDword(MailKey(), "EnableOutboxOption", 1);
    SetRegDword(MailKey(), "SentSaveOption", 2);
    Touch(held, false);
    EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync))));
    EXPECT_FALSE(OnHandheld(held));
    EXPECT_EQ(Documents(env_.dir() + "/mail.box").count("Later"), 1u);
    EXPECT_EQ(Documents("mail.qsf").count("Later"), 0u);
}

// A message sent without keeping a copy (the option says never, or the user answers No) is sent
// once and leaves the Outbox, each of several in the same HotSync, which ends cleanly.
TEST_F(FromHandheldTest, MailSentWithoutACopyLeavesTheOutboxAtOnce)
{
    HotSync(Settings(kFastSync));
    SetRegDword(MailKey(), "EnableOutboxOption", 1);
    const struct {
        DWORD option;
        const char* script;
        const char* prefix;
    } cases[] = {{2, "", "Never"}, {1, "messagebox no\nmessagebox no\nmessagebox no\n", "Declined"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        SetRegDword(MailKey(), "SentSaveOption", c.option);
        std::vector<std::string> subjects;
        std::vector<std::uint32_t> ids;
        for (const char* n : {" one", " two", " three"}) {
            subjects.push_back(c.prefix + std::string(n));
            ids.push_back(AddRecord({MAILCAT_OUTBOX, subjects.back().c_str(), "Bob Stone", "Hello"}));
        }
        EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync), nullptr, c.script)));
        EXPECT_EQ(wy::ui::UnusedScriptEntries(), 0u);
        std::map<std::string, int> sent;
        EachDocumentOf("mail.box", [&](WYDatabase&, WYDocument& doc) {
            WYText subject;
            if (doc.GetItem(WYString("Subject"), &subject) == 0)
                ++sent[static_cast<const char*>(WYString(subject[0]))];
        });
        const auto kept = Documents("mail.qsf");
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(sent[subjects[i]], 1) << subjects[i];
            EXPECT_EQ(kept.count(subjects[i]), 0u) << subjects[i];
            EXPECT_FALSE(OnHandheld(ids[i])) << subjects[i];
        }
    }
}

namespace {

// Rewrites a handheld record's texts and marks it changed.
void Rewrite(const std::string& path, std::uint32_t id, const HandheldMail& m)
{
    wy::pdb::Database db;
    ASSERT_TRUE(wy::pdb::Read(path, &db));
    for (auto& r : db.records)
        if (r.uniqueId == id) {
            r.flags = wy::pdb::kRecDirty;
            r.category = static_cast<std::uint8_t>(m.category);
            r.data = Pack(m);
        }
    ASSERT_TRUE(wy::pdb::Write(path, db));
}

}  // namespace

// Outgoing mail that names nobody (a new record, and a paired draft moved to the Outbox) is
// neither sent nor saved: it stays in the handheld's Outbox, the log names it, and the HotSync
// goes on with the next message.
TEST_F(FromHandheldTest, OutboxMailWithoutRecipientsStaysOnTheHandheldWithANotice)
{
    HotSync(Settings(kFastSync));
    SetRegDword(MailKey(), "EnableOutboxOption", 1);
    SetRegDword(MailKey(), "EnablePilotDraftsOption", 1);
    const std::uint32_t draft = AddRecord({MAILCAT_DRAFT, "Dinner", nullptr, "At eight"});
    EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync))));
    Rewrite(handheld_ + "/MailDB.pdb", draft, {MAILCAT_OUTBOX, "Dinner", nullptr, "At eight"});
    const std::uint32_t nobody = AddRecord({MAILCAT_OUTBOX, "Nobody", " ", "Lost?"});
    const std::uint32_t lunch = AddRecord({MAILCAT_OUTBOX, "Lunch", "Team", "See you at noon"});

    const auto log = HotSync(Settings(kFastSync));
    std::vector<std::string> notices;
    for (const auto& e : log)
        if (e.activity == 21 || e.activity == 22)
            notices.push_back(std::to_string(e.activity) + "|" + e.text);
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "22|The message \"Dinner\" in the handheld's Outbox has no recipient; it stays there "
                           "until you address it.",
                           "22|The message \"Nobody\" in the handheld's Outbox has no recipient; it stays there "
                           "until you address it."}));
    EXPECT_EQ(log.back().activity, 20);
    const auto box = Documents(env_.dir() + "/mail.box");
    EXPECT_EQ(box.size(), 1u);
    EXPECT_EQ(box.count("Lunch"), 1u);
    EXPECT_FALSE(OnHandheld(lunch));
    const auto mail = Documents("mail.qsf");
    EXPECT_EQ(mail.count("Nobody"), 0u);
    EXPECT_EQ(mail.count("Dinner"), 1u);
    for (const std::uint32_t id : {draft, nobody}) {
        std::int32_t category = -1;
        for (const auto& r : Handheld("MailDB").records)
            if (r.uniqueId == id)
                category = r.category;
        EXPECT_EQ(category, MAILCAT_OUTBOX) << id;
    }
}


TEST_F(FromHandheldTest, ChangedDraftUpdatesItsDocumentAndADeleteNeverDropsDesktopChanges)
{
    HotSync(Settings(kFastSync));
    SetRegDword(MailKey(), "EnablePilotDraftsOption", 1);
    SetRegDword(MailKey(), "EnablePilotDeleteOption", 1);
    const std::uint32_t draft = AddRecord({MAILCAT_DRAFT, "Plan", "Cid Ray", "First thoughts"});
    EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync))));
    ASSERT_EQ(Documents("mail.qsf").count("Plan"), 1u);

    // Changed on the handheld only: the document takes the new subject and recipient.
    Rewrite(handheld_ + "/MailDB.pdb", draft, {MAILCAT_DRAFT, "Plan B", "Dee Fox", "Second thoughts"});
    EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync))));
    auto mail = Documents("mail.qsf");
    EXPECT_EQ(mail.count("Plan"), 0u);
    ASSERT_EQ(mail.count("Plan B"), 1u);
    EXPECT_EQ(mail.at("Plan B"), "Dee Fox");

    // The document changes on the desktop while the record is deleted on the handheld: the
    // document stays and the case is logged with the message's caption.
    WithMailDatabase(env_.iniPath(), [&](WYDatabase& db) { Retitle(db, "Plan B", "Plan C"); });
    Touch(draft, true);
    const auto log = HotSync(Settings(kFastSync));
    std::vector<std::string> lines;
    for (const auto& e : log)
        lines.push_back(std::to_string(e.activity) + "|" + e.text);
    const auto at = std::find(lines.begin(), lines.end(), "2|A message deleted on one side was changed on the other:");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(at[1], "-1|       Plan C");
    EXPECT_EQ(Documents("mail.qsf").count("Plan C"), 1u);

}

TEST_F(FromHandheldTest, ChangedOnBothSidesMakesADuplicateAndReadMarksReachTheUnreadList)
{
    HotSync(Settings(kFastSync));
    SetRegDword(MailKey(), "EnablePilotDraftsOption", 1);
    const std::uint32_t draft = AddRecord({MAILCAT_DRAFT, "Plan", "Cid Ray", "First"});
    const std::uint32_t other = AddRecord({MAILCAT_DRAFT, "Note", "Cid Ray", "Text"});
    EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync))));

    // Both sides change the draft; the other record turns into read Inbox mail whose document
    // is unread on the desktop.
    NOTEID noteId = 0;
    WithMailDatabase(env_.iniPath(), [&](WYDatabase& db) {
        Retitle(db, "Plan", "Desk plan");
        noteId = FindBySubject(db, "Note");
        WYNoteArray unread;
        ASSERT_EQ(db.GetUnreadList(&unread, 1), 0UL);
        WYNoteArray earlier;
        unread.Copy(&earlier);
        unread.Add(noteId);
        ASSERT_EQ(db.SetUnreadList(&unread, &earlier, 0), 0UL);
    });
    ASSERT_NE(noteId, 0u);
    Rewrite(handheld_ + "/MailDB.pdb", draft, {MAILCAT_DRAFT, "Hand plan", "Cid Ray", "First"});
    HandheldMail read{MAILCAT_INBOX, "Note", "Cid Ray", "Text"};
    Rewrite(handheld_ + "/MailDB.pdb", other, read);
    {
        wy::pdb::Database db = Handheld("MailDB");
        for (auto& r : db.records)
            if (r.uniqueId == other)
                r.data[4] |= MAILFLAG_READ;
        ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
    }

    const auto log = HotSync(Settings(kFastSync));
    EXPECT_TRUE(ClosedCleanly(log));
    EXPECT_EQ(LogLinesFrom(log, 4, "A message was changed"),
              (std::vector<std::string>{"0|A message was changed both on the handheld and on the desktop:",
                                        "-1|       Hand plan",
                                        "-1|Both versions are kept: the desktop copy is a new document,",
                                        "-1|and the handheld version is in the Draft category."}));
    // The desktop version goes on as a copy; the paired document takes the handheld's.
    const auto mail = Documents("mail.qsf");
    EXPECT_EQ(mail.count("Desk plan"), 1u);
    EXPECT_EQ(mail.count("Hand plan"), 1u);
    WithMailDatabase(env_.iniPath(), [&](WYDatabase& db) {
        WYNoteArray unread;
        ASSERT_EQ(db.GetUnreadList(&unread, 0), 0UL);
        EXPECT_FALSE(unread.Contains(noteId));
        EXPECT_FALSE(unread.Contains(FindBySubject(db, "Desk plan")));
    });
}

// Outgoing mail whose desktop document changed too is not sent: the handheld record moves to
// the Draft category, the paired document takes the handheld's version, the desktop's goes on
// as a copy, and the log says which message it was.
TEST_F(FromHandheldTest, OutboxMailChangedOnBothSidesWaitsAsADraft)
{
    HotSync(Settings(kFastSync));
    SetRegDword(MailKey(), "EnablePilotDraftsOption", 1);
    SetRegDword(MailKey(), "EnableOutboxOption", 1);
    const std::uint32_t draft = AddRecord({MAILCAT_DRAFT, "Plan", "Cid Ray", "First"});
    EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync))));

    WithMailDatabase(env_.iniPath(), [&](WYDatabase& db) { Retitle(db, "Plan", "Desk plan"); });
    Rewrite(handheld_ + "/MailDB.pdb", draft, {MAILCAT_OUTBOX, "Hand plan", "Cid Ray", "First"});
    const auto log = HotSync(Settings(kFastSync));
    EXPECT_EQ(LogLinesFrom(log, 1, "The outgoing message"),
              std::vector<std::string>{
                  "22|The outgoing message \"Hand plan\" was changed on both sides; it was moved to Draft."});
    EXPECT_EQ(Documents(env_.dir() + "/mail.box").size(), 0u);
    const auto mail = Documents("mail.qsf");
    EXPECT_EQ(mail.count("Desk plan"), 1u);
    EXPECT_EQ(mail.count("Hand plan"), 1u);
    std::int32_t category = -1;
    for (const auto& r : Handheld("MailDB").records)
        if (r.uniqueId == draft)
            category = r.category;
    EXPECT_EQ(category, MAILCAT_DRAFT);
}

// A message that cannot be prepared (no form computes it) or signed (the form asks for a
// signature and the user has no ID file) stays saved and unsent in the mail database, its record
// leaves the handheld, the log names it, and the HotSync goes on.
class FromHandheldWithoutFormTest : public FromHandheldTest {
protected:
    FromHandheldWithoutFormTest() { withForm_ = false; }
};

TEST_F(FromHandheldWithoutFormTest, MailThatCannotBeComputedOrSignedIsSavedUnsentAndTheHotSyncGoesOn)
{
    HotSync(Settings(kFastSync));
    SetRegDword(MailKey(), "EnableOutboxOption", 1);
    const struct {
        bool signingForm;
        const char* subject;
        const char* notice;
    } cases[] = {
        {false, "Lunch", "The message \"Lunch\" could not be prepared for sending; it was saved unsent in Drafts."},
        {true, "Tea", "The message \"Tea\" could not be signed; it was saved unsent in Drafts."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        if (c.signingForm) {
            WYPendrelSession session;
            ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
            StoreMemoForm(true);
            session.Term(0);
        }
        const std::uint32_t outbox = AddRecord({MAILCAT_OUTBOX, c.subject, "Bob Stone", "See you"});
        const auto log = HotSync(Settings(kFastSync));
        EXPECT_FALSE(OnHandheld(outbox));
        EXPECT_EQ(Documents(env_.dir() + "/mail.box").count(c.subject), 0u);
        EXPECT_EQ(Documents("mail.qsf").count(c.subject), 1u);
        const auto lines = LogLinesFrom(log, 0, c.notice);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], std::string("22|") + c.notice);
        EXPECT_NE(lines[1].find(c.notice), std::string::npos);
        EXPECT_EQ(lines[2], "20|Pendrel Mail");
    }

    // A saved draft that the handheld moves to the Outbox fails the same way when it is sent
    // (the signing form is in place by now).
    SetRegDword(MailKey(), "EnablePilotDraftsOption", 1);
    const std::uint32_t draft = AddRecord({MAILCAT_DRAFT, "Dinner", "Bob Stone", "At eight"});
    EXPECT_TRUE(ClosedCleanly(HotSync(Settings(kFastSync))));
    Rewrite(handheld_ + "/MailDB.pdb", draft, {MAILCAT_OUTBOX, "Dinner", "Bob Stone", "At eight"});
    const std::string notice = "The message \"Dinner\" could not be signed; it was saved unsent in Drafts.";
    const auto lines = LogLinesFrom(HotSync(Settings(kFastSync)), 0, notice);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "22|" + notice);
    EXPECT_FALSE(OnHandheld(draft));
    EXPECT_EQ(Documents(env_.dir() + "/mail.box").count("Dinner"), 0u);
    EXPECT_EQ(Documents("mail.qsf").count("Dinner"), 1u);
}
