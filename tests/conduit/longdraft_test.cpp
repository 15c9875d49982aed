// A desktop draft that the handheld holds cut (too long for a handheld record) and that the
// handheld moves to its Outbox goes to "mail.box" whole, from the desktop's document, wherever a
// HotSync before it broke; a short draft goes as it was, gaining no items.
#include "reliability_fixture.h"

#include <map>

using namespace conduittest;

namespace {

class LongDraftTest : public ReliabilityTest {
protected:
    static std::string LongBody()
    {
        std::string body;
        for (int line = 1; line <= 800; ++line)
            body += "Line " + std::to_string(line) + " of the long draft, written on the desktop.\n";
        return body;
    }

    void AddLongDraft()
    {
        UseDatabase("mail.qsf", [](WYDatabase& db) {
            WYDocument doc;
            ASSERT_EQ(db.CreateDocument(&doc), 0UL);
            WYText subject, to, form;
            subject << WYString("Long draft");
            to << WYString("Cid Ray");
            form << WYString("Memo");
            doc.CreateItem(WYString("Subject"), subject, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            doc.CreateItem(WYString("SendTo"), to, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            doc.CreateItem(WYString("Form"), form, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            WYRichText body;
            ASSERT_EQ(doc.CreateItem(WYString("Body"), &body, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
            ASSERT_EQ(body.SetValue(WYString(LongBody().c_str())), 0UL);
            ASSERT_EQ(doc.Save(0), 0UL);
            WYViewFolder drafts;
            ASSERT_EQ(db.GetViewFolder("($Drafts)", &drafts), 0UL);
            ASSERT_EQ(drafts.FolderAddDocument(doc.GetNoteID()), 0UL);
            doc.Close();
        });
    }

    // The handheld user moves the drafts of these subjects to the Outbox.
    void MoveToOutbox(const std::vector<std::string>& subjects)
    {
        wy::pdb::Database db = Handheld("MailDB");
        std::size_t moved = 0;
        for (auto& r : db.records) {
            const auto image = UnpackRecord(r);
            for (const auto& subject : subjects)
                if (image->m_Subject && subject == image->m_Subject) {
                    r.category = MAILCAT_OUTBOX;
                    r.flags |= wy::pdb::kRecDirty;
                    ++moved;
                }
        }
        ASSERT_EQ(moved, subjects.size());
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    }

    // What reached "mail.box": subject -> the body's length and the delivery items it carries.
    std::map<std::string, std::string> Routed()
    {
        std::map<std::string, std::string> routed;
        EachDocumentOf(DataPath("mail.box"), [&](WYDatabase&, WYDocument& doc) {
            WYText subject;
            doc.GetItem(WYString("Subject"), &subject);
            WYRichText body;
            WYString text;
            if (doc.GetItem(WYString("Body"), &body) == 0)
                body.GetText(&text);
            std::string line = std::to_string(std::string(static_cast<const char*>(text)).size());
            for (const char* item : {"Importance", "DeliveryPriority", "DeliveryReport", "ReturnReceipt"})
                if (doc.HasItem(WYString(item)))
                    line += std::string(" ") + item;
            routed[static_cast<const char*>(WYString(subject[0]))] += line;
        });
        return routed;
    }
};

}  // namespace

TEST_F(LongDraftTest, ADraftMovedToTheOutboxGoesWholeWhereverTheHotSyncBroke)
{
    MakeDesktop();
    AddLongDraft();
    Run();
    MoveToOutbox({"Long draft", "Draft three"});
    Save();
    Run();
    const auto reference = Routed();
    ASSERT_EQ(reference.size(), 2u);
    // The whole body, as the desktop holds it (its text ends each line with a line break).
    EXPECT_GE(std::stoul(reference.at("Long draft")), LongBody().size() - 800);
    // Killed before each commit of the HotSync in turn, then a clean HotSync.
    const auto points = ForEachKill({KillPoint::Commit}, nullptr, [&] {
        Run();
        EXPECT_EQ(Routed(), reference);
    });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_GE(points[0], 6u);
}
