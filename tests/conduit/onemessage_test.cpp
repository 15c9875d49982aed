// One message never stops the others: a handheld message addressed by copies alone, one longer
// than a library string once it is UTF-8, a message to a group that lists itself, a desktop
// message with an item no conversion reads, and a pairing the conduit cannot read each reach
// their end (sent, kept, passed over with a line naming them, or paired again), while the rest of
// the mail goes and the HotSync ends well, every time.
#include "reliability_fixture.h"

#include "addressbook.h"
#include "handheldmail.h"
#include "npendrel.h"
#include "sync/syncint.h"
#include "wyrecords.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace conduittest;

namespace {

class OneMessageTest : public ReliabilityTest {
protected:
    // Adds records the handheld user wrote, each changed, in its category.
    void AddHandheldMail(const std::vector<std::function<void(CBriscaMailRecord&)>>& messages)
    {
        wy::pdb::Database db = Handheld("MailDB");
        for (const auto& fill : messages) {
            CBriscaMailRecord image;
            fill(image);
            wy::pdb::Record record;
            record.uniqueId = wy::pdb::NewUniqueId(&db);
            record.category = static_cast<std::uint8_t>(image.m_MailCategory);
            record.flags = wy::pdb::kRecDirty;
            record.data = demo::PackMailImage(&image, SYNC_MAX_RECORD_SIZE);
            ASSERT_FALSE(record.data.empty());
            db.records.push_back(record);
        }
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    }

    static std::function<void(CBriscaMailRecord&)> Mail(std::int32_t category, const std::string& subject,
                                                        const char* to, const char* cc, const char* bcc,
                                                        const std::string& body)
    {
        return [=](CBriscaMailRecord& image) {
            image.m_MailCategory = category;
            image.SetText(&image.m_Subject, subject.c_str());
            image.SetText(&image.m_To, to);
            image.SetText(&image.m_Cc, cc);
            image.SetText(&image.m_Bcc, bcc);
            image.SetText(&image.m_Body, body.c_str());
        };
    }


    // The whole text of a rich-text body, read a string's worth at a time.
    static std::string WholeBody(WYDocument& doc)
    {
        WYRichText body;
        if (doc.GetItem(WYString("Body"), &body) != 0)
            return "";
        WYRTCursor start;
        WYRTCursor end;
        body.GetCursor(&start);
        body.GetEndCursor(&end);
        std::string text;
        for (;;) {
            WYString part;
            WYRTCursor stop;
            const unsigned long status = body.GetText(start, end, &part, &stop);
            text += static_cast<const char*>(part) ? static_cast<const char*>(part) : "";
            if (status != 0xD0000111UL)
                break;
            start = stop;
        }
        return text;
    }

    // The messages of a database by subject: "SendTo|CopyTo|BlindCopyTo|Recipients".
    std::multimap<std::string, std::string> Addressed(const std::string& path)
    {
        std::multimap<std::string, std::string> messages;
        EachDocumentOf(path, [&](WYDatabase&, WYDocument& doc) {
            messages.emplace(ItemValues(doc, "Subject"), ItemValues(doc, "SendTo") + "|" + ItemValues(doc, "CopyTo") +
                                                             "|" + ItemValues(doc, "BlindCopyTo") + "|" +
                                                             ItemValues(doc, "Recipients"));
        });
        return messages;
    }

    // The error lines, each cut to 400 bytes (a message's long subject is not shown whole).
    static std::vector<std::string> Errors(const std::vector<wy::hslog::Entry>& log)
    {
        std::vector<std::string> lines;
        for (const auto& e : log)
            if (e.activity == 21 || e.activity == 22)
                lines.push_back((std::to_string(e.activity) + "|" + e.text).substr(0, 400));
        return lines;
    }

    // The subjects of the handheld's records in a category.
    std::vector<std::string> HandheldSubjects(std::int32_t category)
    {
        std::vector<std::string> subjects;
        for (auto& r : Handheld("MailDB").records)
            if (r.category == category && !(r.flags & wy::pdb::kRecDeleted)) {
                const auto image = UnpackRecord(r);
                subjects.push_back(image->m_Subject ? image->m_Subject : "");
            }
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }
};

// Bytes of an 8-byte number and of a TIMEDATE, as items store them.
std::string NumberBytes(double value)
{
    std::string bytes(8, '\0');
    std::memcpy(&bytes[0], &value, 8);
    return bytes;
}

std::string TimedateBytes(std::uint32_t time, std::uint32_t date)
{
    std::string bytes(8, '\0');
    std::memcpy(&bytes[0], &time, 4);
    std::memcpy(&bytes[4], &date, 4);
    return bytes;
}

}  // namespace

// Outbox messages addressed only by Cc, or only by Bcc, are sent as any other: nothing stays
// behind, and the next HotSync has nothing left to do.
TEST_F(OneMessageTest, MessageAddressedByCopiesAloneIsSent)
{
    MakeDesktop();
    Run();
    AddHandheldMail({Mail(MAILCAT_OUTBOX, "Copies only", nullptr, "Cid Ray", nullptr, "For your files."),
                     Mail(MAILCAT_OUTBOX, "Blind only", nullptr, nullptr, "Bob Stone", "Quietly."),
                     Mail(MAILCAT_OUTBOX, "Plain", "Cid Ray", nullptr, nullptr, "As usual.")});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(Errors(Run()), std::vector<std::string>{});
    }
    const auto routed = Addressed(DataPath("mail.box"));
    EXPECT_EQ(routed, (std::multimap<std::string, std::string>{{"Copies only", "|Cid Ray||Cid Ray"},
                                                               {"Blind only", "||Bob Stone|Bob Stone"},
                                                               {"Plain", "Cid Ray|||Cid Ray"}}));
    EXPECT_EQ(HandheldSubjects(MAILCAT_OUTBOX), std::vector<std::string>{});
}

// A handheld message of 65,000 bytes whose curly quotes take three bytes each in UTF-8 arrives
// whole (sent, and as a draft); one whose subject no item can hold stays on the handheld with a
// line naming it (by what the log quotes of its subject), HotSync after HotSync, while the rest of
// the mail goes.
TEST_F(OneMessageTest, LongHandheldTextArrivesWholeOrStaysNamed)
{
    std::string quoted;
    for (int i = 0; i < 21666; ++i)
        quoted += "\xE2\x80\x9C" "a\xE2\x80\x9D";  // “a” : three handheld bytes, seven in UTF-8
    const std::string longSubject = std::string(quoted, 0, 7 * 9000);
    MakeDesktop();
    Run();
    AddHandheldMail({Mail(MAILCAT_OUTBOX, "Long quote", "Cid Ray", nullptr, nullptr, quoted),
                     Mail(MAILCAT_DRAFT, "Long draft", "Bob Stone", nullptr, nullptr, quoted),
                     Mail(MAILCAT_OUTBOX, longSubject, "Cid Ray", nullptr, nullptr, "Short."),
                     Mail(MAILCAT_OUTBOX, "After them", "Cid Ray", nullptr, nullptr, "Still sent.")});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto log = Run();
        const auto errors = Errors(log);
        ASSERT_EQ(errors.size(), 1u) << Difference({}, errors);
        EXPECT_EQ(errors[0].rfind("22|Mail library error: Field is too large to be a summary field.", 0), 0u)
            << errors[0];
        const auto line =
            std::find_if(log.begin(), log.end(), [](const wy::hslog::Entry& e) { return e.activity == 22; });
        // The log quotes the subject's first 200 bytes (cut between characters) alone.
        EXPECT_NE(line->text.find("Subject: " + longSubject.substr(0, 200) + "... The message stays on the handheld"),
                  std::string::npos)
            << line->text.substr(0, 400);
        EXPECT_LT(line->text.size(), 1000u);
    }
    std::map<std::string, std::size_t> bodies;
    for (const char* path : {"mail.box", "mail.qsf"})
        EachDocumentOf(DataPath(path), [&](WYDatabase&, WYDocument& doc) {
            const std::string subject = ItemValues(doc, "Subject");
            if (subject.rfind("Long", 0) == 0 || subject == "After them")
                bodies[std::string(path) + " " + subject] = WholeBody(doc) == quoted ? 0 : WholeBody(doc).size();
        });
    // 0: the body is the handheld's whole text.
    EXPECT_EQ(bodies, (std::map<std::string, std::size_t>{{"mail.box After them", 11},
                                                          {"mail.box Long quote", 0},
                                                          {"mail.qsf After them", 11},
                                                          {"mail.qsf Long draft", 0},
                                                          {"mail.qsf Long quote", 0}}));
    const auto outbox = HandheldSubjects(MAILCAT_OUTBOX);
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_TRUE(outbox[0] == longSubject);
}

// A message to a group that lists itself (and to groups that list each other) goes to each
// member once.
TEST_F(OneMessageTest, GroupThatListsItselfIsExpandedOnce)
{
    MakeDesktop();
    {
        WYPendrelSession session;
        ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
        ASSERT_EQ(addressbook::make(session, "names.qsf",
                                    {addressbook::group("Loop", {"Loop", "Loop", "Bob Stone", "Ring"}),
                                     addressbook::group("Ring", {"Loop", "Cid Ray", "Ring"})}),
                  0UL);
        session.Term(0);
    }
    Run();
    AddHandheldMail({Mail(MAILCAT_OUTBOX, "Round", "Loop", "Ring", nullptr, "Once each.")});
    EXPECT_EQ(Errors(Run()), std::vector<std::string>{});
    EXPECT_EQ(Addressed(DataPath("mail.box")),
              (std::multimap<std::string, std::string>{
                  {"Round", "Bob Stone,Cid Ray|Cid Ray,Bob Stone||Bob Stone,Cid Ray,Cid Ray,Bob Stone"}}));
}

// A desktop message with an item no conversion reads (a delivery date the library cannot
// convert, a subject stored as a number, a sender of an unknown type) is passed over in every
// pass that meets it, with a line naming that message; the rest of the folder goes, and so it is
// at the next HotSync.
TEST_F(OneMessageTest, DamagedDesktopMessageIsPassedOverInEveryPass)
{
    const struct {
        const char* damage;
        RawItem item;
        const char* named;  // what the log line names it by
    } damages[] = {
        {"delivery date", {"DeliveredDate", 0, word(TYPE_TIME) + TimedateBytes(0x7FFFFFF0u, 2460000)},
         "Subject: Damaged"},
        {"subject", {"Subject", 0, word(TYPE_NUMBER) + NumberBytes(7)}, "From: Dora Damaged"},
        {"sender", {"From", 0, word(0x7A7A) + "odd"}, "Subject: Damaged"},
    };
    const struct {
        const char* folder;
        DWORD inboxOption;
    } passes[] = {{"($Inbox)", 1}, {"($Inbox)", 3}, {"Projects", 3}, {"($Drafts)", 3}};
    MakeDesktop();
    Save();
    for (const auto& damage : damages)
        for (const auto& pass : passes) {
            // Mail since the last HotSync is selected by its delivery date alone.
            if (pass.inboxOption != 3 && std::string(damage.damage) != "delivery date")
                continue;
            SCOPED_TRACE(std::string(damage.damage) + " in " + pass.folder + " " + std::to_string(pass.inboxOption));
            Restore();
            SetRegDword(std::string(kDefaultUser) + "\\Mail", "InboxOption", pass.inboxOption);
            {
                WYPendrelSession session;
                ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
                DBHANDLE db = NULLHANDLE;
                ASSERT_EQ(EngDbOpen("mail.qsf", &db), 0);
                TIMEDATE now;
                EngTimeNow(&now);
                std::vector<RawItem> items = {
                    {"Subject", 0, word(TYPE_TEXT) + "Damaged"},
                    {"From", 0, word(TYPE_TEXT) + "Dora Damaged"},
                    {"Form", 0, word(TYPE_TEXT) + "Memo"},
                    {"DeliveredDate", 0, word(TYPE_TIME) + TimedateBytes(now.Innards[0], now.Innards[1])}};
                for (auto& item : items)
                    if (item.name == damage.item.name)
                        item = damage.item;
                const NOTEID id = wytest::storeNote(db, NOTE_CLASS_DOCUMENT, items);
                EngDbClose(db);
                WYDatabase mail;
                session.GetDatabase("mail.qsf", &mail, WYString(""));
                ASSERT_EQ(mail.Open(0), 0UL);
                WYViewFolder folder;
                ASSERT_EQ(mail.GetViewFolder(pass.folder, &folder), 0UL);
                ASSERT_EQ(folder.FolderAddDocument(id), 0UL);
                mail.Close();
                session.Term(0);
            }
            for (int run = 0; run < 2; ++run) {
                const auto errors = Errors(Run());
                ASSERT_EQ(errors.size(), 1u) << run << Difference({}, errors);
                EXPECT_EQ(errors[0].rfind("22|", 0), 0u) << errors[0];
                EXPECT_NE(errors[0].find(damage.named), std::string::npos) << errors[0];
                EXPECT_NE(errors[0].find("left out of the HotSync"), std::string::npos) << errors[0];
            }
            // The rest of the folders went (the Inbox's other mail has no delivery date: only
            // "all mail" selects it).
            std::vector<std::string> all;
            for (std::int32_t category : {MAILCAT_INBOX, MAILCAT_FILED, MAILCAT_DRAFT}) {
                const auto some = HandheldSubjects(category);
                all.insert(all.end(), some.begin(), some.end());
            }
            for (const char* subject : {"Inbox seven", "Budget", "Draft three"})
                EXPECT_EQ(std::count(all.begin(), all.end(), subject),
                          std::string(subject) == "Inbox seven" && pass.inboxOption != 3 ? 0 : 1)
                    << subject;
            EXPECT_EQ(std::count(all.begin(), all.end(), "Damaged"), 0);
        }
}

// A pairing whose sequence item is missing, or of another type (as another tool may leave it),
// is made again where a pass meets it, and the HotSync goes on: the desktop's and the handheld's
// changes meanwhile arrive. One that does not name its record (its ID no number, or stored as a
// number, which leaves it out of the mapping database's views) is dropped and made again by
// content at the next HotSync. Nothing goes to either side twice.
TEST_F(OneMessageTest, PairingThatCannotBeReadIsMadeAgain)
{
    // A damage that makes the item a text item of the value.
    auto text = [](const char* item, const char* value) {
        return [=](WYDocument& pairing) {
            WYText list;
            list << WYString(value);
            ASSERT_EQ(pairing.CreateItem(WYString(item), list, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        };
    };
    const struct {
        const char* name;
        std::function<void(WYDocument&)> damage;
        std::vector<const char*> damaged;  // the messages whose pairings are damaged
    } damages[] = {
        {"no sequence", [](WYDocument& pairing) { ASSERT_EQ(pairing.DeleteItem(WYString("PdaNoteSequence")), 0UL); },
         {"Draft desk moved", "Draft two", "Inbox seven"}},
        {"a sequence of text", text("PdaNoteSequence", "12"), {"Draft desk moved", "Draft two", "Inbox seven"}},
        {"a record ID that is no number", text("PdaRecordId", "seven"), {"Inbox seven", "Draft three"}},
        {"a record ID stored as a number",
         [](WYDocument& pairing) {
             WYNumbers number;
             number << WYNumber(7.0);
             ASSERT_EQ(pairing.CreateItem(WYString("PdaRecordId"), number, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr),
                       0UL);
         },
         {"Inbox seven", "Draft three"}},
    };
    MakeDesktop();
    Run();
    Save();
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        Restore();
        // The desktop renames one draft, the handheld rewrites another.
        SetSubject("Draft desk", "Draft desk moved");
        {
            wy::pdb::Database db = Handheld("MailDB");
            for (auto& r : db.records) {
                const auto image = UnpackRecord(r);
                if (image->m_Subject && std::string(image->m_Subject) == "Draft two") {
                    image->SetText(&image->m_Body, "Argued on the road.");
                    r.data = demo::PackMailImage(image.get(), 24000);
                    r.flags |= wy::pdb::kRecDirty;
                }
            }
            ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
        }
        std::map<std::string, std::string> keys;  // note map key -> subject
        EachDocumentOf("mail.qsf", [&](WYDatabase&, WYDocument& doc) {
            keys[NoteMapKey(*doc.GetUniversalID())] = ItemValues(doc, "Subject");
        });
        std::size_t damaged = 0;
        EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& pairing) {
            UNIVERSALNOTEID unid;
            if (!PairedDocument(pairing, &unid))
                return;
            const std::string subject = keys[NoteMapKey(unid)];
            if (std::find(d.damaged.begin(), d.damaged.end(), subject) != d.damaged.end()) {
                d.damage(pairing);
                ASSERT_EQ(pairing.Save(0), 0UL);
                ++damaged;
            }
        });
        ASSERT_EQ(damaged, d.damaged.size());
        const std::size_t records = Handheld("MailDB").records.size();
        for (int run = 0; run < 3; ++run)
            EXPECT_EQ(Errors(Run()), std::vector<std::string>{}) << run;
        const auto state = State();
        auto count = [&](const std::string& prefix, const std::string& part) {
            return std::count_if(state.begin(), state.end(), [&](const std::string& l) {
                return l.rfind(prefix, 0) == 0 && l.find(part) != std::string::npos;
            });
        };
        EXPECT_EQ(Handheld("MailDB").records.size(), records);
        EXPECT_EQ(count("record|", "|Draft desk moved|"), 1) << Difference({}, state);
        EXPECT_EQ(count("record|", "|Draft desk|"), 0) << Difference({}, state);
        EXPECT_EQ(count("record|", "|Argued on the road."), 1) << Difference({}, state);
        EXPECT_EQ(count("document|Draft two|", "|Argued on the road.|"), 1) << Difference({}, state);
        for (const char* subject : {"Draft desk moved", "Draft two", "Draft three", "Inbox seven"}) {
            EXPECT_EQ(count("record|", std::string("|") + subject + "|"), 1) << subject;
            EXPECT_EQ(count(std::string("document|") + subject + "|", ""), 1) << subject;
            EXPECT_EQ(count("pairing|", std::string("|") + subject + "|" + subject + "|"), 1) << subject;
        }
    }
}
