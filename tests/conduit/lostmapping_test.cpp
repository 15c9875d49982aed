// A mapping database lost while changes wait on both sides: the HotSync that makes it anew pairs
// each message with its other copy by what does not change, so that a changed message is neither
// doubled nor lost, and a deletion on one side wins over an unchanged copy on the other, as in a
// slow HotSync that has its pairings.
#include "reliability_fixture.h"

#include "handheldmail.h"

#include <cstdio>
#include <functional>

using namespace conduittest;

namespace {

class LostMappingTest : public ReliabilityTest {
public:
    // The end state without the pairings (which the two runs make apart).
    std::vector<std::string> Messages()
    {
        std::vector<std::string> lines;
        for (const std::string& line : State())
            if (line.compare(0, 8, "pairing|") != 0)
                lines.push_back(line);
        return lines;
    }

    void DeleteMailDocument(const std::string& subject)
    {
        ChangeMailDocument(subject, [](WYDatabase& db, WYDocument& doc) { EXPECT_EQ(db.DeleteDocument(&doc), 0UL); });
    }

    void SetSubject(const std::string& subject, const std::string& to)
    {
        ChangeMailDocument(subject, [&](WYDatabase&, WYDocument& doc) {
            WYText text;
            text << WYString(to.c_str());
            doc.CreateItem(WYString("Subject"), text, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            EXPECT_EQ(doc.Save(0), 0UL);
        });
    }

    // Changes the handheld record of the subject.
    void ChangeRecord(const std::string& subject, const std::function<void(wy::pdb::Record&)>& change)
    {
        wy::pdb::Database db = Handheld("MailDB");
        bool found = false;
        for (auto& r : db.records) {
            const auto image = UnpackRecord(r);
            if (!(r.flags & wy::pdb::kRecDeleted) && image->m_Subject && subject == image->m_Subject) {
                change(r);
                found = true;
            }
        }
        ASSERT_TRUE(found) << subject;
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    }
};

}  // namespace

// Each kind of change waiting when "PdaMap.qsf" is lost, alone and all at once: the HotSync
// that follows ends as one with the pairings kept.
TEST_F(LostMappingTest, ChangesPendingWhenTheMappingIsLostEndAsWithThePairings)
{
    MakeDesktop();
    Run();
    Save();
    const struct {
        const char* name;
        std::function<void(LostMappingTest*)> change;
    } kinds[] = {
        {"read on the handheld",
         [](LostMappingTest* t) {
             t->ChangeRecord("Inbox one", [](wy::pdb::Record& r) {
                 r.data[4] |= MAILFLAG_READ;
                 r.flags |= wy::pdb::kRecDirty;
             });
         }},
        {"deleted on the handheld",
         [](LostMappingTest* t) {
             t->ChangeRecord("Inbox five", [](wy::pdb::Record& r) {
                 r.flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
                 r.category = 0;
                 r.data.clear();
             });
         }},
        {"deleted on the desktop", [](LostMappingTest* t) { t->DeleteMailDocument("Inbox three"); }},
        {"subject changed on the desktop", [](LostMappingTest* t) { t->SetSubject("Inbox two", "Inbox two changed"); }},
        {"draft changed on the handheld",
         [](LostMappingTest* t) {
             t->ChangeRecord("Draft desk", [](wy::pdb::Record& r) {
                 // A new subject and body; the date, the sender and the addressees stay.
                 const auto image = UnpackRecord(r);
                 image->SetText(&image->m_Subject, "Draft desk edited");
                 image->SetText(&image->m_Body, "Now finished.");
                 r.data = demo::PackMailImage(image.get(), 4096);
                 r.flags |= wy::pdb::kRecDirty;
             });
         }},
        {"draft moved to the Outbox on the handheld",
         [](LostMappingTest* t) {
             t->ChangeRecord("Draft three", [](wy::pdb::Record& r) {
                 r.category = MAILCAT_OUTBOX;
                 r.flags |= wy::pdb::kRecDirty;
             });
         }},
    };
    auto compare = [&](const char* name, const std::function<void()>& change) {
        SCOPED_TRACE(name);
        Restore();
        change();
        driver_.SetHandheld(handheld_);
        driver_.Sync(Settings(wy::hotsync::kSlowSync));
        WYSetThrowAllErrors(0);
        const auto kept = Messages();
        Restore();
        change();
        ASSERT_EQ(std::remove((userFolder_ + "PdaMap.qsf").c_str()), 0);
        Run();
        const auto lost = Messages();
        EXPECT_TRUE(lost == kept) << Difference(kept, lost);
        // And a HotSync after it changes nothing more.
        Run();
        const auto again = Messages();
        EXPECT_TRUE(again == kept) << Difference(kept, again);
    };
    for (const auto& kind : kinds)
        compare(kind.name, [&] { kind.change(this); });
    compare("all at once", [&] {
        for (const auto& kind : kinds)
            kind.change(this);
    });
}
