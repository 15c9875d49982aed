// Desktop text that the handheld's character set cannot hold (Cyrillic, Japanese, emoji) comes
// back from the handheld with "?" in place of each such character: a field the handheld sent back
// as it holds it keeps the desktop's own text, and a field the handheld changed leaves the
// desktop's whole message kept beside the handheld's version, with a notice in the log, as for a
// text the handheld holds cut.
#include "reliability_fixture.h"

#include "handheldmail.h"
#include "mail/handheldtext.h"

#include <algorithm>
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
            list("SendTo", to);
            list("CopyTo", cc);
            list("BlindCopyTo", bcc);
            list("Form", "Memo");
            WYRichText text;
            ASSERT_EQ(doc.CreateItem(WYString("Body"), &text, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            ASSERT_EQ(doc.GetItem(WYString("Body"), &text), 0UL);
            ASSERT_EQ(text.SetValue(WYString(body.c_str())), 0UL);
            ASSERT_EQ(doc.Save(0), 0UL);
            WYViewFolder drafts;
            ASSERT_EQ(db.GetViewFolder("($Drafts)", &drafts), 0UL);
            ASSERT_EQ(drafts.FolderAddDocument(doc.GetNoteID()), 0UL);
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
// back changed, leaves the desktop's whole message as a document of its own (the user's text is
// never replaced by the "?"s alone), and the log says so; a field sent back as the handheld holds
// it keeps the desktop's text.
TEST_F(UnholdableTextTest, EditedDraftKeepsTheDesktopsWholeText)
{
    const std::string body = std::string(kGreeting) + " \xD0\x9A\xD0\xB0\xD0\xBA \xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0? "
                                                      "\xF0\x9F\x98\x80 Caf\xC3\xA9";  // "Привет! Как дела? 😀 Café"
    const struct {
        const char* name;
        std::string subject;
        std::string body;
        bool editBody;  // else the subject is edited
        bool keptWhole;
    } cases[] = {
        {"body that lost characters, edited", "Body edit", body, true, true},
        {"subject that lost characters, edited", kSubject, "Agenda attached.", false, true},
        {"body edited, the subject's lost characters untouched", kSubject, "Plain words.", true, false},
    };
    MakeDesktop();
    for (const auto& c : cases)
        AddDraft(c.subject, "Cid Ray", "", "", c.body);
    Run();
    Save();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        const std::string held = HandheldRoundTrip(c.body.c_str());
        ChangeRecord(held, MAILCAT_DRAFT, [&](CBriscaMailRecord& image) {
            char** field = c.editBody ? &image.m_Body : &image.m_Subject;
            image.SetText(field, (std::string(*field) + " Added on the road.").c_str());
        });
        const auto log = Run();
        EXPECT_TRUE(Ended(log));
        const auto messages = Messages("mail.qsf");
        const std::string original = c.subject + "|Cid Ray|||" + c.body;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), original), c.keptWhole ? 1 : 0)
            << Difference({}, messages);
        EXPECT_EQ(Says(log, "has parts that the handheld cannot show"), c.keptWhole);
        if (!c.keptWhole)
            EXPECT_EQ(std::count(messages.begin(), messages.end(),
                                 c.subject + "|Cid Ray|||" + c.body + " Added on the road."),
                      1)
                << Difference({}, messages);
    }
}

// A desktop draft addressed to names the handheld holds with "?", moved to the Outbox on the
// handheld without an edit, goes to the document's own recipients (To, Cc and Bcc); one whose
// recipients the handheld changed cannot be known: it is not sent, the log names it, and the
// desktop keeps the whole message.
TEST_F(UnholdableTextTest, DraftSentFromTheHandheldGoesToItsOwnRecipients)
{
    MakeDesktop();
    const std::string to = std::string(kRussian) + ",Bob Stone";
    AddDraft("Quarterly", to, kJapanese, kEmoji, "Numbers attached.");
    AddDraft("Changed names", kRussian, "", "", "Names changed on the road.");
    Run();
    ChangeRecord("Numbers attached.", MAILCAT_OUTBOX, [](CBriscaMailRecord&) {});
    ChangeRecord("Names changed on the road.", MAILCAT_OUTBOX, [](CBriscaMailRecord& image) {
        image.SetText(&image.m_To, (std::string(image.m_To) + ",Cid Ray").c_str());
    });
    const auto log = Run();
    EXPECT_TRUE(Ended(log));
    const auto routed = Messages(DataPath("mail.box"));
    EXPECT_EQ(routed, std::vector<std::string>{"Quarterly|" + to + "|" + kJapanese + "|" + kEmoji +
                                               "|Numbers attached."});
    EXPECT_TRUE(Says(log, "\"Changed names\""));
    const auto messages = Messages("mail.qsf");
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         std::string("Changed names|") + kRussian + "|||Names changed on the road."),
              1)
        << Difference({}, messages);
    // Not sent, it waits on the handheld as a draft.
    const auto hh = Handheld("MailDB");
    EXPECT_EQ(std::count_if(hh.records.begin(), hh.records.end(),
                            [](const wy::pdb::Record& r) { return r.category == MAILCAT_OUTBOX; }),
              0);
}
