// Desktop text that the handheld's character set cannot hold (Cyrillic, Japanese, emoji) comes
// back from the handheld with "?" in place of each such character: a field the handheld sent back
// as it holds it keeps the desktop's own text, and a field the handheld changed leaves the
// desktop's whole message kept beside the handheld's version, with a notice in the log, as for a
// text the handheld holds cut. Such mail meets every other road the same way: a draft changed on
// both sides, a send a broken HotSync takes up again, pairing again after lost pairings, records
// another tool damaged, a HotSync with nothing changed, drafts the handheld wrote that the desktop
// holds otherwise than the handheld, and a change the desktop cannot take.
#include "reliability_fixture.h"

#include "handheldmail.h"
#include "mail/handheldtext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

using namespace conduittest;

namespace {

const char* const kRussian = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2"
                             "/Sales/Acme";                                        // "Иван Петров/Sales/Acme"
const char* const kJapanese = "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E/Sales/Acme";  // "山田太郎/Sales/Acme"
const char* const kEmoji = "Zo\xC3\xAB \xF0\x9F\x99\x82/Sales/Acme";                          // "Zoë 🙂/Sales/Acme"
const char* const kGreeting = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82!";          // "Привет!"
const char* const kSubject = "\xE4\xBC\x9A\xE8\xAD\xB0 Monday";                             // "会議 Monday"

class UnholdableTextTest : public ReliabilityTest {
protected:
    // A desktop draft; each list is split at its commas.
    void AddDraft(const std::string& subject, const std::string& to, const std::string& cc, const std::string& bcc,
                  const std::string& body)
    {
        AddMessage("($Drafts)", subject, "", to, cc, bcc, body);
    }
    // A desktop message of the folder, from `from` when it is not empty.
    void AddMessage(const char* folder, const std::string& subject, const std::string& from, const std::string& to,
                    const std::string& cc, const std::string& bcc, const std::string& body)
    {
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            WYDocument doc;
            ASSERT_EQ(db.CreateDocument(&doc), 0UL);
            auto list = [&](const char* name, const std::string& values) {
                if (values.empty())
                    return;
                WYText text;
                for (std::size_t at = 0; at <= values.size();) {
                    const std::size_t comma = std::min(values.find(',', at), values.size());
                    text << WYString(values.substr(at, comma - at).c_str());
                    at = comma + 1;
                }
                doc.CreateItem(WYString(name), text, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            };
            list("Subject", subject);
            list("From", from);
            list("SendTo", to);
            list("CopyTo", cc);
            list("BlindCopyTo", bcc);
            list("Form", "Memo");
            WYRichText text;
            ASSERT_EQ(doc.CreateItem(WYString("Body"), &text, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            ASSERT_EQ(doc.GetItem(WYString("Body"), &text), 0UL);
            ASSERT_EQ(text.SetValue(WYString(body.c_str())), 0UL);
            ASSERT_EQ(doc.Save(0), 0UL);
            WYViewFolder view;
            ASSERT_EQ(db.GetViewFolder(folder, &view), 0UL);
            ASSERT_EQ(view.FolderAddDocument(doc.GetNoteID()), 0UL);
            doc.Close();
        });
    }

    // The handheld user changes the record of the body that begins with `body` (as the handheld
    // holds it): `change` edits its image, which goes into `category`.
    void ChangeRecord(const std::string& body, std::int32_t category,
                      const std::function<void(CBriscaMailRecord&)>& change)
    {
        wy::pdb::Database db = Handheld("MailDB");
        std::size_t changed = 0;
        for (auto& r : db.records) {
            auto image = UnpackRecord(r);
            if (!image->m_Body || std::string(image->m_Body).rfind(body, 0) != 0)
                continue;
            change(*image);
            r.data = demo::PackMailImage(image.get(), 24000);
            r.category = static_cast<std::uint8_t>(category);
            r.flags |= wy::pdb::kRecDirty;
            ++changed;
        }
        ASSERT_EQ(changed, 1u) << body;
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    }


    static std::string BodyText(WYDocument& doc)
    {
        WYRichText body;
        WYString text;
        if (doc.GetItem(WYString("Body"), &body) == 0)
            body.GetText(&text);
        return static_cast<const char*>(text) ? static_cast<const char*>(text) : "";
    }

    // The documents of a database as "subject|SendTo|CopyTo|BlindCopyTo|body", sorted.
    std::vector<std::string> Messages(const std::string& path)
    {
        std::vector<std::string> lines;
        EachDocumentOf(path, [&](WYDatabase&, WYDocument& doc) {
            lines.push_back(ItemValues(doc, "Subject") + "|" + ItemValues(doc, "SendTo") + "|" +
                            ItemValues(doc, "CopyTo") + "|" + ItemValues(doc, "BlindCopyTo") + "|" + BodyText(doc));
        });
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // The messages of the desktop's folders in every script, each from a sender and to
    // recipients the handheld cannot hold: "<folder> 会議 Monday", whose body begins with
    // "<folder> Привет!".
    void AddMailInEveryScript()
    {
        for (const char* folder : {"($Inbox)", "($Drafts)", "Projects"})
            AddMessage(folder, std::string(folder) + " " + kSubject, kRussian, kJapanese, kEmoji, "",
                       std::string(folder) + " " + kGreeting + " \xF0\x9F\x98\x80 Caf\xC3\xA9");
    }

    // A HotSync without the pairings of the last: "PdaMap.qsf" deleted, or the handheld
    // synchronised afresh.
    std::vector<wy::hslog::Entry> RunWithoutPairings(bool afresh)
    {
        if (!afresh)
            EXPECT_EQ(std::remove((userFolder_ + "PdaMap.qsf").c_str()), 0);
        firstSync_ = afresh;
        const auto log = Run();
        firstSync_ = false;
        return log;
    }

    // The log's notices, warnings and errors (activities 0-2, 21, 22) and its closing line.
    static std::vector<std::string> Said(const std::vector<wy::hslog::Entry>& log)
    {
        std::vector<std::string> lines;
        for (const auto& e : log)
            if ((e.activity >= 0 && e.activity <= 2) || (e.activity >= 20 && e.activity <= 22))
                lines.push_back((std::to_string(e.activity) + "|" + e.text).substr(0, 120));
        return lines;
    }

    static bool Ended(const std::vector<wy::hslog::Entry>& log)
    {
        return std::none_of(log.begin(), log.end(), [](const wy::hslog::Entry& e) { return e.activity == 21; });
    }

    static bool Says(const std::vector<wy::hslog::Entry>& log, const std::string& text)
    {
        return std::any_of(log.begin(), log.end(),
                           [&](const wy::hslog::Entry& e) { return e.text.find(text) != std::string::npos; });
    }
};

}  // namespace

// A draft edited on the handheld: a field the handheld held with "?" for lost characters, sent
// back changed, leaves the desktop's whole message as a document of its own, and the log says so;
// the paired document takes the edit with the desktop's characters where the user left the text
// as it was (no "?" of the handheld's becomes its text); a field sent back as the handheld holds
// it keeps the desktop's text. A body the conduit cannot read (the handheld holds a placeholder)
// is kept the same way. Where the desktop changed the draft too, its whole version is kept beside
// the handheld's, and the paired document keeps the desktop's text in a field that neither side
// changed.
TEST_F(UnholdableTextTest, EditedDraftKeepsTheDesktopsWholeText)
{
    const std::string body = std::string(kGreeting) + " \xD0\x9A\xD0\xB0\xD0\xBA \xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0? "
                                                      "\xF0\x9F\x98\x80 Caf\xC3\xA9";  // "Привет! Как дела? 😀 Café"
    const char* const loss = "has parts that the handheld cannot show";
    const char* const both = "changed both on the handheld and on the desktop";
    const struct {
        const char* name;
        std::string subject;
        std::string body;  // empty: a body the conduit cannot read (a number)
        bool editBody;     // else the subject is edited
        bool desk;         // the desktop changed the same field meanwhile
        const char* notice;  // the desktop's whole message is kept as a copy, and the log says so
    } cases[] = {
        {"body that lost characters, edited", "Body edit", body, true, false, loss},
        {"subject that lost characters, edited", kSubject, "Agenda attached.", false, false, loss},
        {"body edited, the subject's lost characters untouched", kSubject, "Plain words.", true, false, nullptr},
        {"body the conduit cannot read, edited", "Number body", "", true, false, loss},
        {"body that lost characters, edited on both sides", "Both edit", "Both " + body, true, true, loss},
        {"body edited on both sides, the subject's lost characters untouched", std::string(kSubject) + " both",
         "Both plain words.", true, true, both},
        {"subject edited on both sides, the body's lost characters untouched", "Both subject", "Both 2 " + body,
         false, true, both},
    };
    const std::string road = " Added on the road.";
    const std::string desk = " Changed at the desk.";
    const std::string placeholder = "[The body of this message cannot be shown on the handheld.]";
    MakeDesktop();
    for (const auto& c : cases) {
        AddDraft(c.subject, "Cid Ray", "", "", c.body);
        if (c.body.empty())
            ChangeMailDocument(c.subject, [](WYDatabase&, WYDocument& doc) {
                WYNumbers number;
                number << WYNumber(3.0);
                doc.CreateItem(WYString("Body"), number, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                ASSERT_EQ(doc.Save(0), 0UL);
            });
    }
    Run();
    Save();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        const std::string held = c.body.empty() ? placeholder : HandheldRoundTrip(c.body.c_str());
        if (c.desk)
            ChangeMailDocument(c.subject, [&](WYDatabase&, WYDocument& doc) {
                if (c.editBody) {
                    WYRichText text;
                    ASSERT_EQ(doc.GetItem(WYString("Body"), &text), 0UL);
                    ASSERT_EQ(text.SetValue(WYString((c.body + desk).c_str())), 0UL);
                } else {
                    WYText subject;
                    subject << WYString((c.subject + desk).c_str());
                    doc.CreateItem(WYString("Subject"), subject, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                }
                ASSERT_EQ(doc.Save(0), 0UL);
            });
        ChangeRecord(held, MAILCAT_DRAFT, [&](CBriscaMailRecord& image) {
            char** field = c.editBody ? &image.m_Body : &image.m_Subject;
            image.SetText(field, (std::string(*field) + road).c_str());
        });
        const auto log = Run();
        EXPECT_TRUE(Ended(log));
        const auto messages = Messages("mail.qsf");
        // The desktop's version, and the handheld's, which the paired document takes.
        const bool deskSubject = c.desk && !c.editBody;
        const bool deskBody = c.desk && c.editBody;
        const std::string desktopVersion =
            c.subject + (deskSubject ? desk : "") + "|Cid Ray|||" + c.body + (deskBody ? desk : "");
        // The handheld's edit with the desktop's characters where it holds them as "?".
        const std::string handheldVersion = (c.editBody ? c.subject : c.subject + road) + "|Cid Ray|||" +
                                            (c.editBody ? (c.body.empty() ? held : c.body) + road : c.body);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), desktopVersion), c.notice ? 1 : 0)
            << Difference({}, messages);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), handheldVersion), 1) << Difference({}, messages);
        for (const char* notice : {loss, both})
            EXPECT_EQ(Says(log, notice), c.notice == notice) << notice;
    }
}

// A desktop draft addressed to names the handheld holds with "?", moved to the Outbox on the
// handheld without an edit, goes to the document's own recipients (To, Cc and Bcc); one whose
// recipients the handheld changed cannot be known: it is not sent, the log names it, and the
// desktop keeps the whole message. So it is where a HotSync killed anywhere broke off their send
// and the next takes it up again, the recipients changed on the handheld in between: a message
// not sent before the kill ends as it would have without one.
TEST_F(UnholdableTextTest, DraftSentFromTheHandheldGoesToItsOwnRecipients)
{
    MakeDesktop();
    const std::string to = std::string(kRussian) + ",Bob Stone";
    AddDraft("Quarterly", to, kJapanese, kEmoji, "Numbers attached.");
    AddDraft("Changed names", kRussian, "", "", "Names changed on the road.");
    Run();
    Save();
    const std::string quarterly = "Quarterly|" + to + "|" + kJapanese + "|" + kEmoji + "|Numbers attached.";
    const std::string changed = std::string("Changed names|") + kRussian + "|||Names changed on the road.";
    auto outgoing = [&] {
        ChangeRecord("Numbers attached.", MAILCAT_OUTBOX, [](CBriscaMailRecord&) {});
        ChangeRecord("Names changed on the road.", MAILCAT_OUTBOX, [](CBriscaMailRecord&) {});
    };
    std::vector<std::string> atOnce;
    // The user changes the names of "Changed names" while it waits in the Outbox, and HotSyncs.
    auto send = [&] {
        // Sent to its own names before the HotSync broke off, the message is the user's no more.
        const auto before = Messages(DataPath("mail.box"));
        const bool sentBefore = std::count(before.begin(), before.end(), changed) == 1;
        auto waiting = Handheld("MailDB");
        if (std::any_of(waiting.records.begin(), waiting.records.end(), [](wy::pdb::Record& r) {
                const auto image = UnpackRecord(r);
                return r.category == MAILCAT_OUTBOX && !(r.flags & wy::pdb::kRecDeleted) && image->m_Subject &&
                       std::string(image->m_Subject) == "Changed names";
            }))
            ChangeRecord("Names changed on the road.", MAILCAT_OUTBOX, [](CBriscaMailRecord& image) {
                image.SetText(&image.m_To, (std::string(image.m_To) + ",Cid Ray").c_str());
            });
        const auto log = Run();
        EXPECT_TRUE(Ended(log));
        EXPECT_EQ(Messages(DataPath("mail.box")), (sentBefore ? std::vector<std::string>{changed, quarterly}
                                                               : std::vector<std::string>{quarterly}));
        if (!sentBefore) {
            EXPECT_TRUE(Says(log, "\"Changed names\""));
            const auto messages = Messages("mail.qsf");
            EXPECT_EQ(std::count(messages.begin(), messages.end(), changed), 1) << Difference({}, messages);
            // Both sides end as after the HotSync that took the messages at once.
            if (!atOnce.empty())
                EXPECT_EQ(State(false), atOnce) << Difference(atOnce, State(false));
        }
        // Not sent, it waits on the handheld as a draft.
        const auto hh = Handheld("MailDB");
        EXPECT_EQ(std::count_if(hh.records.begin(), hh.records.end(),
                                [](const wy::pdb::Record& r) { return r.category == MAILCAT_OUTBOX; }),
                  0);
    };
    {
        SCOPED_TRACE("sent at once");
        Restore();
        outgoing();
        send();
        atOnce = State(false);
    }
    ForEachKill(outgoing, send);
}


// Drafts the handheld cannot hold (subject, body and recipients) and one it can, each edited on
// the handheld (which gives a draft it saves its own time and no sender), left as they were, or
// moved to the Outbox, with messages in every script in the Inbox and the custom folder: a HotSync
// that pairs again ("PdaMap.qsf" lost, or the handheld synchronised afresh) ends as one with the
// pairings kept. Nothing is doubled, the edits are taken as the pairings would take them (the
// desktop keeps its whole text where the handheld held it with "?"), the message goes once, to
// its own recipients, and the HotSync after changes nothing more; no "?" of the handheld's
// becomes a document's text, also where the desktop's copy made in that HotSync comes back in
// its walk of the handheld (an edited draft whose To, one text, names two people).
TEST_F(UnholdableTextTest, MailInAnyScriptIsPairedAgainOnce)
{
    const std::string body = std::string(kGreeting) + " \xF0\x9F\x98\x80 Caf\xC3\xA9";
    MakeDesktop();
    AddMailInEveryScript();
    for (const char* kind : {"Edited ", "Unedited ", "Outgoing "})
        AddDraft(kind + std::string(kSubject), kRussian, kJapanese, kEmoji, kind + body);
    ChangeMailDocument("Edited " + std::string(kSubject), [](WYDatabase&, WYDocument& doc) {
        WYText to;
        to << WYString((std::string(kRussian) + ", Bob Stone/Sales/Acme").c_str());
        doc.CreateItem(WYString("SendTo"), to, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        ASSERT_EQ(doc.Save(0), 0UL);
    });
    auto noQuestionMarks = [&] {
        for (const std::string& m : Messages("mail.qsf"))
            EXPECT_EQ(m.find('?'), std::string::npos) << m;
    };
    Run();
    for (const char* edited : {"Edited ", "Half written."}) {
        const std::string prefix = edited[0] == 'E' ? HandheldRoundTrip((edited + body).c_str()) : edited;
        ChangeRecord(prefix, MAILCAT_DRAFT, [](CBriscaMailRecord& image) {
            image.SetText(&image.m_Body, (std::string(image.m_Body) + " Added on the road.").c_str());
            image.SetText(&image.m_From, nullptr);
            image.m_Time += 60;
        });
    }
    ChangeRecord(HandheldRoundTrip(("Outgoing " + body).c_str()), MAILCAT_OUTBOX, [](CBriscaMailRecord&) {});
    Save();
    driver_.SetHandheld(handheld_);
    driver_.Sync(Settings(wy::hotsync::kSlowSync));
    WYSetThrowAllErrors(0);
    noQuestionMarks();
    const auto kept = State(false);
    ASSERT_EQ(std::count_if(kept.begin(), kept.end(),
                            [](const std::string& l) { return l.rfind("routed|Outgoing ", 0) == 0; }),
              1);
    for (const bool afresh : {false, true}) {
        SCOPED_TRACE(afresh ? "synchronised afresh" : "PdaMap.qsf deleted");
        Restore();
        EXPECT_TRUE(Ended(RunWithoutPairings(afresh)));
        noQuestionMarks();
        EXPECT_EQ(State(false), kept) << Difference(kept, State(false));
        Run();
        EXPECT_EQ(State(false), kept) << Difference(kept, State(false));
    }
}

// Records another tool damaged (cut short, or their terminators written over), in every category
// that holds mail in every script, the custom folder's Filed among them: each is named in the log,
// the desktop keeps its messages as they are, and each record gets its document's version as a
// HotSync writes it, fast or slow; the HotSync after has nothing to say.
TEST_F(UnholdableTextTest, DamagedRecordsOfMailInAnyScriptGetTheirDocumentsVersion)
{
    MakeDesktop();
    AddMailInEveryScript();
    Run();
    Run();
    Save();
    const auto before = State();
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        Restore();
        wy::pdb::Database db = Handheld("MailDB");
        std::size_t damaged = 0;
        for (auto& r : db.records) {
            const auto image = UnpackRecord(r);
            if (!image->m_Body || std::string(image->m_Body).find("??????!") == std::string::npos)
                continue;
            if (r.category == MAILCAT_DRAFT)
                r.data.resize(9);
            else
                std::replace(r.data.begin() + 6, r.data.end(), std::uint8_t{0}, std::uint8_t{' '});
            r.flags |= wy::pdb::kRecDirty;
            ++damaged;
        }
        ASSERT_EQ(damaged, 3u);
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
        driver_.SetHandheld(handheld_);
        driver_.Sync(Settings(slow ? wy::hotsync::kSlowSync : wy::hotsync::kFastSync));
        WYSetThrowAllErrors(0);
        std::vector<std::string> named;
        for (const char* folder : {"($Drafts)", "($Inbox)", "Projects"})
            named.push_back(("22|The handheld's copy of the message \"" + std::string(folder) + " " + kSubject +
                             "\" is damaged (its texts do not end inside its record): the desktop keeps the message")
                                .substr(0, 120));
        named.push_back("20|Pendrel Mail");
        auto said = Said(driver_.Log());
        std::sort(said.begin(), said.end() - 1);
        EXPECT_EQ(said, named);
        EXPECT_EQ(State(), before) << Difference(before, State());
        EXPECT_EQ(Said(Run()), std::vector<std::string>{"20|Pendrel Mail"});
    }
}

// Drafts written on the handheld: one of 65,000 bytes whose curly quotes grow in UTF-8 and whose
// body holds a byte that Windows-1252 leaves undefined (the desktop holds U+FFFD, which the
// conduit would write as "?"), and a short one with such a byte alone; beside them mail in every
// script in the Inbox, Drafts, Deleted and Filed. Once the desktop took the drafts whole, a
// HotSync with nothing changed, fast or slow, writes no record and has nothing to say, and one
// that pairs again ("PdaMap.qsf" lost, or the handheld synchronised afresh) pairs each draft with
// its document: no draft is doubled or copied, HotSync after HotSync.
TEST_F(UnholdableTextTest, DraftsWrittenOnTheHandheldStayOneMessage)
{
    MakeDesktop();
    AddMailInEveryScript();
    AddMessage("($Inbox)", std::string("Trashed ") + kSubject, kRussian, kJapanese, "", "",
               std::string("Trashed ") + kGreeting);
    Run();
    ChangeRecord(HandheldRoundTrip((std::string("Trashed ") + kGreeting).c_str()), MAILCAT_DELETED,
                 [](CBriscaMailRecord&) {});
    {
        wy::pdb::Database db = Handheld("MailDB");
        // The handheld's bytes as they are, the body last.
        auto add = [&](const char* subject, const std::vector<std::uint8_t>& body) {
            CBriscaMailRecord image;
            image.SetText(&image.m_Subject, subject);
            image.SetText(&image.m_To, "Cid Ray");
            wy::pdb::Record record;
            record.uniqueId = wy::pdb::NewUniqueId(&db);
            record.category = MAILCAT_DRAFT;
            record.flags = wy::pdb::kRecDirty;
            record.data = demo::PackMailImage(&image, SYNC_MAX_RECORD_SIZE);
            record.data.insert(record.data.end() - 1, body.begin(), body.end());
            db.records.push_back(record);
        };
        std::vector<std::uint8_t> quoted = {0x8F};
        for (int i = 0; i < 21666; ++i)
            quoted.insert(quoted.end(), {0x93, 'a', 0x94});
        add("Long draft", quoted);
        add("Odd byte", {'A', ' ', 0x8F, ' ', 'B'});
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    }
    Run();
    Run();
    Save();
    const auto before = State(false);
    ASSERT_EQ(std::count_if(before.begin(), before.end(),
                            [](const std::string& l) { return l.rfind("document|Long draft|", 0) == 0; }),
              1);
    const wy::pdb::Database handheld = Handheld("MailDB");
    ASSERT_EQ(std::count_if(handheld.records.begin(), handheld.records.end(),
                            [](const wy::pdb::Record& r) { return r.category == MAILCAT_DELETED; }),
              1);
    const struct {
        const char* name;
        std::function<std::vector<wy::hslog::Entry>()> sync;
    } cases[] = {
        {"fast", [&] { return Run(); }},
        {"slow",
         [&] {
             driver_.SetHandheld(handheld_);
             driver_.Sync(Settings(wy::hotsync::kSlowSync));
             WYSetThrowAllErrors(0);
             return driver_.Log();
         }},
        {"PdaMap.qsf deleted", [&] { return RunWithoutPairings(false); }},
        {"synchronised afresh", [&] { return RunWithoutPairings(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        EXPECT_EQ(Said(c.sync()), std::vector<std::string>{"20|Pendrel Mail"});
        EXPECT_EQ(WySyncCalls("SyncWriteRec"), 2u) << "the sync-state records alone";
        EXPECT_EQ(Handheld("MailDB").modificationNumber, handheld.modificationNumber);
        EXPECT_EQ(State(false), before) << Difference(before, State(false));
    }
}

// A draft in every script edited on the handheld with a subject longer than a desktop item holds:
// the handheld's version cannot be taken, so the record stays on the handheld as the user left it
// (never written over with the desktop's version) and the log names it each HotSync, nothing else;
// the desktop keeps its message, and the copy of it that keeps its whole text beside the
// handheld's version is made once, and the log says so when it is made. Given a new ID by another
// tool meanwhile, the record stays the same way; with its subject shortened, the desktop takes it,
// and nothing more follows.
TEST_F(UnholdableTextTest, DraftEditedBeyondWhatTheDesktopTakesStaysOnTheHandheld)
{
    const std::string body = std::string(kGreeting) + " \xF0\x9F\x98\x80 Caf\xC3\xA9";
    MakeDesktop();
    AddDraft(kSubject, kRussian, kJapanese, "", body);
    Run();
    std::string quoted;
    for (int i = 0; i < 5000; ++i)
        quoted += "\xE2\x80\x9C" "a\xE2\x80\x9D";  // three handheld bytes, seven in UTF-8
    const std::string held = HandheldRoundTrip(body.c_str());
    std::string edited;
    ChangeRecord(held, MAILCAT_DRAFT, [&](CBriscaMailRecord& image) {
        image.SetText(&image.m_Subject, quoted.c_str());
        edited = HandheldRoundTrip(quoted.c_str());
    });
    const std::string original = std::string(kSubject) + "|" + kRussian + "|" + kJapanese + "||" + body;
    // The HotSync that makes the copy says so, before it names the message held back; no later
    // one speaks of the copy again.
    bool first = true;
    auto heldBack = [&] {
        auto said = Said(Run());
        if (first) {
            ASSERT_FALSE(said.empty());
            EXPECT_EQ(said[0], "0|A message changed on the handheld has parts that the handheld cannot show:");
            said.erase(said.begin());
            first = false;
        }
        ASSERT_EQ(said.size(), 2u) << Difference({}, said);
        EXPECT_EQ(said[0].rfind("22|Mail library error: Field is too large to be a summary field.", 0), 0u) << said[0];
        EXPECT_EQ(said[1], "20|Pendrel Mail");
        const auto messages = Messages("mail.qsf");
        EXPECT_EQ(std::count(messages.begin(), messages.end(), original), 2) << Difference({}, messages);
        std::size_t kept = 0;
        for (auto& r : Handheld("MailDB").records) {
            const auto image = UnpackRecord(r);
            kept += image->m_Subject && edited == image->m_Subject && image->m_Body && held == image->m_Body;
        }
        EXPECT_EQ(kept, 1u);
    };
    for (int run = 0; run < 2; ++run)
        heldBack();
    Save();

    // Given a new ID by another tool.
    {
        wy::pdb::Database db = Handheld("MailDB");
        for (auto& r : db.records)
            r.uniqueId = wy::pdb::NewUniqueId(&db);
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    }
    for (int run = 0; run < 2; ++run)
        heldBack();

    // Shortened on the handheld.
    Restore();
    wy::pdb::Database db = Handheld("MailDB");
    for (auto& r : db.records) {
        const auto image = UnpackRecord(r);
        if (image->m_Subject && std::strlen(image->m_Subject) > 1000) {
            image->SetText(&image->m_Subject, "Short again");
            r.data = demo::PackMailImage(image.get(), 24000);
            r.flags |= wy::pdb::kRecDirty;
        }
    }
    ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    EXPECT_EQ(Said(Run()), std::vector<std::string>{"20|Pendrel Mail"});
    const auto taken = Messages("mail.qsf");
    EXPECT_EQ(std::count(taken.begin(), taken.end(), original), 1) << Difference({}, taken);
    const std::string shortened = "Short again|" + std::string(kRussian) + "|" + kJapanese + "||" + body;
    EXPECT_EQ(std::count(taken.begin(), taken.end(), shortened), 1) << Difference({}, taken);
    EXPECT_EQ(Said(Run()), std::vector<std::string>{"20|Pendrel Mail"});
    EXPECT_EQ(Messages("mail.qsf"), taken);
}

// Names the handheld holds with "?" never become the desktop's by any road a record's text takes
// back: a draft edited on the handheld (a name removed there) and sent afterwards, a send refused
// for such a change and sent again, a draft changed on both sides. The document keeps each name as
// the desktop writes it, and the message goes to exactly the names the user kept; where the names
// the user kept cannot be told apart, the document keeps its own (and is its whole message: no copy
// is made), the log says so, and the message is not sent.
TEST_F(UnholdableTextTest, NamesTheHandheldGarbledNeverBecomeTheDesktops)
{
    MakeDesktop();
    const std::string bob = "Bob Stone/Sales/Acme";
    const std::string pyotr = "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80 \xD0\xA1\xD0\xB8\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB2";
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\xA1\xD0\xB8\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB2";
    AddDraft("Edited first", std::string(kJapanese) + "," + bob, "", "", "Edited first.");
    AddDraft("Refused first", std::string(kJapanese) + "," + bob, "", "", "Refused first.");
    AddDraft("Both sides", pyotr, "", "", std::string("Both sides ") + kGreeting);
    AddDraft("Alike names", pyotr + "," + ivan, "", "", "Alike names.");
    Run();
    auto dropLast = [](CBriscaMailRecord& image) {
        std::string to = image.m_To;
        image.SetText(&image.m_To, to.substr(0, to.rfind(',')).c_str());
    };
    ChangeRecord("Edited first.", MAILCAT_DRAFT, dropLast);
    ChangeRecord("Refused first.", MAILCAT_OUTBOX, dropLast);
    ChangeRecord("Alike names.", MAILCAT_DRAFT, dropLast);
    ChangeRecord(HandheldRoundTrip((std::string("Both sides ") + kGreeting).c_str()), MAILCAT_DRAFT,
                 [](CBriscaMailRecord& image) {
                     image.SetText(&image.m_Body, (std::string(image.m_Body) + " On the road.").c_str());
                 });
    ChangeMailDocument("Both sides", [&](WYDatabase&, WYDocument& doc) {
        WYText to;
        to << WYString(pyotr.c_str()) << WYString("Ann Lee");
        doc.CreateItem(WYString("SendTo"), to, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        ASSERT_EQ(doc.Save(0), 0UL);
    });
    auto log = Run();
    EXPECT_TRUE(Ended(log));
    EXPECT_TRUE(Says(log, "The outgoing message \"Refused first\" was changed on the handheld"));
    EXPECT_TRUE(Says(log, "The handheld holds names of the message \"Alike names\""));
    EXPECT_EQ(Subjects(DataPath("mail.box")), std::vector<std::string>{});
    auto messages = Messages("mail.qsf");
    for (const std::string& m : messages)
        EXPECT_EQ(m.find('?'), std::string::npos) << m;
    auto has = [&](const std::string& line) {
        EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end())
            << line << Difference({}, messages);
    };
    has(std::string("Edited first|") + kJapanese + "|||Edited first.");
    has(std::string("Refused first|") + kJapanese + "|||Refused first.");
    has("Both sides|" + pyotr + "|||Both sides " + kGreeting + " On the road.");
    has("Alike names|" + pyotr + "," + ivan + "|||Alike names.");

    // Each draft sent as it stands on the handheld (not the copy of the desktop's version, which
    // went to the handheld's drafts too).
    {
        wy::pdb::Database db = Handheld("MailDB");
        std::size_t moved = 0;
        for (auto& r : db.records) {
            const auto image = UnpackRecord(r);
            if (image->m_To && std::strchr(image->m_To, ',') == nullptr && image->m_Subject &&
                (std::string(image->m_Subject) == "Edited first" || std::string(image->m_Subject) == "Refused first" ||
                 std::string(image->m_Subject) == "Alike names")) {
                r.category = MAILCAT_OUTBOX;
                r.flags |= wy::pdb::kRecDirty;
                ++moved;
            }
        }
        ASSERT_EQ(moved, 3u);
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    }
    log = Run();
    EXPECT_TRUE(Ended(log));
    EXPECT_TRUE(Says(log, "The outgoing message \"Alike names\" was changed on the handheld"));
    const auto sent = Messages(DataPath("mail.box"));
    EXPECT_EQ(sent, (std::vector<std::string>{std::string("Edited first|") + kJapanese + "|||Edited first.",
                                              std::string("Refused first|") + kJapanese + "|||Refused first."}))
        << Difference({}, sent);
    messages = Messages("mail.qsf");
    for (const std::string& m : messages)
        EXPECT_EQ(m.find('?'), std::string::npos) << m;
    // The draft whose names cannot be told is kept whole as it was, once: no copy of it is made,
    // for there is nothing of the handheld's to keep it beside.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Alike names|" + pyotr + "," + ivan + "|||Alike names."), 1)
        << Difference({}, messages);
}

// A send refused because the handheld changed names it holds with "?" (a name removed while the
// draft waited in the Outbox), broken by a kill at any point: the HotSync that follows ends as
// the unbroken one does (the desktop's whole message kept as a draft beside the paired one, which
// names the desktop's own names the user kept; nothing sent, nothing in no folder), and the draft
// sent again then goes to exactly those names.
TEST_F(UnholdableTextTest, RefusedSendOfGarbledNamesEndsAsTheUnbrokenOneAtEveryKill)
{
    MakeDesktop();
    AddDraft("Refused", std::string(kJapanese) + ",Bob Stone/Sales/Acme", "", "", "Refused.");
    Run();
    Save();
    auto outgoing = [&] {
        ChangeRecord("Refused.", MAILCAT_OUTBOX, [](CBriscaMailRecord& image) {
            std::string to = image.m_To;
            image.SetText(&image.m_To, to.substr(0, to.rfind(',')).c_str());
        });
    };
    Restore();
    outgoing();
    ASSERT_TRUE(Says(Run(), "The outgoing message \"Refused\" was changed on the handheld"));
    const auto unbroken = State(false);
    ASSERT_EQ(std::count_if(unbroken.begin(), unbroken.end(),
                            [](const std::string& l) { return l.find("Refused") != std::string::npos; }),
              4)
        << Difference({}, unbroken);
    ForEachKill(outgoing, [&] {
        EXPECT_TRUE(Ended(Run()));
        EXPECT_EQ(State(false), unbroken) << Difference(unbroken, State(false));
    });
}

// A draft edited on the handheld beyond what the desktop takes is held back while the desktop
// changes the same draft: a HotSync killed at any point, then an ordinary one, leave the record as
// the user left it (never written over with the desktop's version) and both sides as the unbroken
// HotSync does.
TEST_F(UnholdableTextTest, DraftHeldBackStaysHeldAfterAKillAnywhere)
{
    MakeDesktop();
    AddDraft("Held", "Cid Ray", "", "", "Held body.");
    Run();
    std::string quoted;
    for (int i = 0; i < 5000; ++i)
        quoted += "\xE2\x80\x9C" "a\xE2\x80\x9D";  // three handheld bytes, seven in UTF-8
    const std::string longSubject = HandheldRoundTrip(quoted.c_str());
    ChangeRecord("Held body.", MAILCAT_DRAFT,
                 [&](CBriscaMailRecord& image) { image.SetText(&image.m_Subject, quoted.c_str()); });
    ChangeMailDocument("Held", [](WYDatabase&, WYDocument& doc) {
        WYText to;
        to << WYString("Ann Lee");
        doc.CreateItem(WYString("SendTo"), to, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        ASSERT_EQ(doc.Save(0), 0UL);
    });
    Save();
    auto userEditKept = [&] {
        std::size_t kept = 0;
        for (auto& r : Handheld("MailDB").records) {
            const auto image = UnpackRecord(r);
            kept += image->m_Subject && longSubject == image->m_Subject;
        }
        EXPECT_EQ(kept, 1u);
    };
    Restore();
    Run();
    userEditKept();
    const auto unbroken = State(false);
    Run();
    ASSERT_EQ(State(false), unbroken) << "held back HotSync after HotSync";
    // (The state the HotSync after a kill leaves is the state every later one leaves.)
    ForEachKill({KillPoint::SyncCall}, nullptr, [&] {
        Run();
        userEditKept();
        EXPECT_EQ(State(false), unbroken) << Difference(unbroken, State(false));
    });
}

// Text the handheld holds with "?" for lost characters, edited there so that which "?" stands for
// which character cannot be told (lost words swapped, one removed from among others alike): the
// desktop keeps its own text and names it in the log, with no copy (the document is the whole
// message still); moved to the Outbox as it stands, it is not sent; written again on the
// handheld, it goes once, as written, and leaves no second draft.
TEST_F(UnholdableTextTest, TextWhoseLostCharactersCannotBeToldIsNotSentUntilWrittenAgain)
{
    const std::string swapped = "\xD0\x9E\xD0\xB4\xD0\xB8\xD0\xBD \xD0\x94\xD0\xB2\xD0\xB0";  // "Один Два"
    const std::string three = "\xD0\xA0\xD0\xB0\xD0\xB7 \xD0\xB4\xD0\xB2\xD0\xB0 \xD1\x82\xD1\x80\xD0\xB8";  // "Раз два три"
    MakeDesktop();
    AddDraft(swapped, "Bob Stone/Sales/Acme", "", "", "Swapped words.");
    AddDraft("Removed word", "Bob Stone/Sales/Acme", "", "", three);
    Run();
    Save();
    const auto drafts = Messages("mail.qsf");
    ChangeRecord("Swapped words.", MAILCAT_DRAFT, [](CBriscaMailRecord& image) {
        ASSERT_STREQ(image.m_Subject, "???? ???");
        image.SetText(&image.m_Subject, "??? ????");
    });
    ChangeRecord("??? ??? ???", MAILCAT_DRAFT, [](CBriscaMailRecord& image) { image.SetText(&image.m_Body, "??? ???"); });
    for (const std::int32_t category : {MAILCAT_DRAFT, MAILCAT_OUTBOX}) {
        SCOPED_TRACE(category == MAILCAT_DRAFT ? "edited" : "moved to the Outbox");
        if (category == MAILCAT_OUTBOX) {
            ChangeRecord("Swapped words.", MAILCAT_OUTBOX, [](CBriscaMailRecord&) {});
            ChangeRecord("??? ???", MAILCAT_OUTBOX, [](CBriscaMailRecord&) {});
        }
        const auto log = Run();
        EXPECT_TRUE(Ended(log));
        EXPECT_TRUE(Says(log, "The handheld holds the subject of the message \"??? ????\""));
        EXPECT_TRUE(Says(log, "The handheld holds the body of the message \"Removed word\""));
        EXPECT_EQ(Messages("mail.qsf"), drafts) << Difference(drafts, Messages("mail.qsf"));
        EXPECT_EQ(Subjects(DataPath("mail.box")), std::vector<std::string>{});
    }
    ChangeRecord("Swapped words.", MAILCAT_OUTBOX,
                 [](CBriscaMailRecord& image) { image.SetText(&image.m_Subject, "Two words"); });
    ChangeRecord("??? ???", MAILCAT_OUTBOX, [](CBriscaMailRecord& image) { image.SetText(&image.m_Body, "Two left"); });
    const auto log = Run();
    EXPECT_TRUE(Ended(log));
    EXPECT_EQ(Said(log), std::vector<std::string>{"20|Pendrel Mail"});
    const std::vector<std::string> sent = {"Removed word|Bob Stone/Sales/Acme|||Two left",
                                           "Two words|Bob Stone/Sales/Acme|||Swapped words."};
    EXPECT_EQ(Messages(DataPath("mail.box")), sent);
    // The drafts are the messages that went, and their copies in "($Sent)".
    std::vector<std::string> expected;
    for (const std::string& m : drafts)
        if (m.rfind("Removed word|", 0) != 0 && m.rfind(swapped + "|", 0) != 0)
            expected.push_back(m);
    expected.insert(expected.end(), sent.begin(), sent.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Messages("mail.qsf"), expected) << Difference(expected, Messages("mail.qsf"));
}

// Text written around characters the handheld holds as "?" (before and after a subject, a line
// above and below a body): the paired draft takes the edit with the desktop's characters in
// place of each "?", and sent from the Outbox it goes with them.
TEST_F(UnholdableTextTest, TextWrittenAroundLostCharactersKeepsThem)
{
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::string subject = "Emoji " + smile + " draft";
    const std::string body = "Draft body " + smile + " \xE2\x82\xAC euro";
    MakeDesktop();
    AddDraft(subject, "Bob Stone/Sales/Acme", "", "", body);
    Run();
    ChangeRecord(HandheldRoundTrip(body.c_str()), MAILCAT_DRAFT, [](CBriscaMailRecord& image) {
        image.SetText(&image.m_Subject, ("Re: " + std::string(image.m_Subject) + " (2)").c_str());
        image.SetText(&image.m_Body, ("Top line.\n" + std::string(image.m_Body) + "\nSigned").c_str());
    });
    EXPECT_TRUE(Ended(Run()));
    const std::string edited = "Re: " + subject + " (2)|Bob Stone/Sales/Acme|||Top line.\n" + body + "\nSigned";
    auto messages = Messages("mail.qsf");
    EXPECT_EQ(std::count(messages.begin(), messages.end(), edited), 1) << Difference({}, messages);
    ChangeRecord("Top line.", MAILCAT_OUTBOX, [](CBriscaMailRecord&) {});
    EXPECT_TRUE(Ended(Run()));
    EXPECT_EQ(Messages(DataPath("mail.box")), std::vector<std::string>{edited});
}

// A draft whose names the handheld changed so that they cannot be told, kept whole on the
// desktop, then addressed again on the handheld to names without "?" and moved to the Outbox:
// it goes at the next HotSync, once, to those names, and leaves no second draft on either side;
// so too where a kill at any point broke that HotSync off and another followed.
TEST_F(UnholdableTextTest, DraftAddressedAgainGoesOnceAtEveryKill)
{
    const std::string pyotr = "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80 \xD0\xA1\xD0\xB8\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB2";
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\xA1\xD0\xB8\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB2";
    MakeDesktop();
    AddDraft("Alike names", pyotr + "," + ivan, "", "", "Alike names.");
    Run();
    ChangeRecord("Alike names.", MAILCAT_OUTBOX, [](CBriscaMailRecord& image) {
        std::string to = image.m_To;
        image.SetText(&image.m_To, to.substr(0, to.rfind(',')).c_str());
    });
    ASSERT_TRUE(Says(Run(), "The handheld holds names of the message \"Alike names\""));
    Save();
    auto addressed = [&] {
        ChangeRecord("Alike names.", MAILCAT_OUTBOX,
                     [](CBriscaMailRecord& image) { image.SetText(&image.m_To, "Bob Stone/Sales/Acme"); });
    };
    const std::string sent = "Alike names|Bob Stone/Sales/Acme|||Alike names.";
    Restore();
    addressed();
    EXPECT_EQ(Said(Run()), std::vector<std::string>{"20|Pendrel Mail"});
    EXPECT_EQ(Messages(DataPath("mail.box")), std::vector<std::string>{sent});
    const auto unbroken = State(false);
    EXPECT_EQ(std::count_if(unbroken.begin(), unbroken.end(),
                            [](const std::string& l) { return l.find("Alike names") != std::string::npos; }),
              2)
        << "the message sent and its copy in ($Sent)" << Difference({}, unbroken);
    ForEachKill(addressed, [&] {
        EXPECT_TRUE(Ended(Run()));
        EXPECT_EQ(Messages(DataPath("mail.box")), std::vector<std::string>{sent});
        EXPECT_EQ(State(false), unbroken) << Difference(unbroken, State(false));
    });
}
