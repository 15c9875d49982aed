// A mapping database lost while changes wait on both sides, or a handheld that is synchronised
// afresh while it holds the mail already: the HotSync without the pairings pairs each message
// with its other copy by what does not change, so that a changed message is neither doubled nor
// lost, and a deletion on one side wins over an unchanged copy on the other, as in a slow HotSync
// that has its pairings.
#include "reliability_fixture.h"

#include "handheldmail.h"

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace conduittest;

namespace {

class LostMappingTest : public ReliabilityTest {
public:
    // The end state without the pairings (which the two runs make apart).
    std::vector<std::string> Messages() { return State(false); }

    void DeleteMailDocument(const std::string& subject)
    {
        ChangeMailDocument(subject, [](WYDatabase& db, WYDocument& doc) { EXPECT_EQ(db.DeleteDocument(&doc), 0UL); });
    }

    // A HotSync of a handheld that the HotSync Manager takes for one synchronised for the first
    // time.
    void SyncAfresh()
    {
        auto settings = Settings();
        settings.firstSync = 2;
        driver_.SetHandheld(handheld_);
        driver_.Sync(settings);
        WYSetThrowAllErrors(0);
    }

    // The two ways the pairings are lost before a HotSync: "PdaMap.qsf" deleted, or the handheld
    // synchronised afresh.
    struct Loss {
        const char* name;
        std::function<void()> sync;
    };
    std::vector<Loss> Losses()
    {
        return {{"PdaMap.qsf deleted",
                 [this] {
                     ASSERT_EQ(std::remove((userFolder_ + "PdaMap.qsf").c_str()), 0);
                     Run();
                 }},
                {"synchronised afresh", [this] { SyncAfresh(); }}};
    }

    // Puts the document of the subject on the desktop's unread list, or takes it off.
    void SetUnread(const std::string& subject, bool unread)
    {
        ChangeMailDocument(subject, [unread](WYDatabase& db, WYDocument& doc) {
            WYNoteArray list, earlier;
            ASSERT_EQ(db.GetUnreadList(&list, 0), 0UL);
            list.Copy(&earlier);
            if (unread)
                list.Add(doc.GetNoteID());
            else
                list.Remove(doc.GetNoteID());
            EXPECT_EQ(db.SetUnreadList(&list, &earlier, 0), 0UL);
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

// Each kind of change waiting when the pairings are lost ("PdaMap.qsf" deleted, or the handheld
// synchronised afresh), alone and all at once: the HotSync that follows ends as one with the
// pairings kept, and the one after it changes nothing more.
TEST_F(LostMappingTest, ChangesPendingWhenThePairingsAreLostEndAsWithThePairings)
{
    MakeDesktop();
    Run();
    // A message read on both sides.
    SetUnread("Inbox six", false);
    Run();
    Save();
    const struct {
        const char* name;
        std::function<void(LostMappingTest*)> change;
        const char* ends;  // a line the end state holds
    } kinds[] = {
        {"read on the handheld",
         [](LostMappingTest* t) {
             t->ChangeRecord("Inbox one", [](wy::pdb::Record& r) {
                 r.data[4] |= MAILFLAG_READ;
                 r.flags |= wy::pdb::kRecDirty;
             });
         },
         "document|Inbox one|Ann Walker,Cid Ray|First message.|read|($Inbox) "},
        {"marked unread on the desktop", [](LostMappingTest* t) { t->SetUnread("Inbox six", true); },
         "record|0|0|0|4|Inbox six|"},
        {"deleted on the handheld",
         [](LostMappingTest* t) {
             t->ChangeRecord("Inbox five", [](wy::pdb::Record& r) {
                 r.flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
                 r.category = 0;
                 r.data.clear();
             });
         },
         nullptr},
        {"deleted on the desktop", [](LostMappingTest* t) { t->DeleteMailDocument("Inbox three"); }, nullptr},
        {"subject changed on the desktop", [](LostMappingTest* t) { t->SetSubject("Inbox two", "Inbox two changed"); },
         nullptr},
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
         },
         nullptr},
        {"draft moved to the Outbox on the handheld",
         [](LostMappingTest* t) {
             t->ChangeRecord("Draft three", [](wy::pdb::Record& r) {
                 r.category = MAILCAT_OUTBOX;
                 r.flags |= wy::pdb::kRecDirty;
             });
         },
         nullptr},
    };
    const auto losses = Losses();
    auto compare = [&](const char* name, const std::function<void()>& change, const std::vector<std::string>& ends) {
        Restore();
        change();
        driver_.SetHandheld(handheld_);
        driver_.Sync(Settings(wy::hotsync::kSlowSync));
        WYSetThrowAllErrors(0);
        const auto kept = Messages();
        for (const std::string& line : ends)
            EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const std::string& l) { return l.rfind(line, 0) == 0; }))
                << name << ": " << line << "\n" << Difference({}, kept);
        for (const auto& loss : losses) {
            SCOPED_TRACE(std::string(name) + ", " + loss.name);
            Restore();
            change();
            loss.sync();
            const auto lost = Messages();
            EXPECT_TRUE(lost == kept) << Difference(kept, lost);
            // And a HotSync after it changes nothing more.
            Run();
            const auto again = Messages();
            EXPECT_TRUE(again == kept) << Difference(kept, again);
        }
    };
    std::vector<std::string> all;
    for (const auto& kind : kinds) {
        const std::vector<std::string> ends = kind.ends ? std::vector<std::string>{kind.ends} : std::vector<std::string>{};
        all.insert(all.end(), ends.begin(), ends.end());
        compare(kind.name, [&] { kind.change(this); }, ends);
    }
    compare("all at once",
            [&] {
                for (const auto& kind : kinds)
                    kind.change(this);
            },
            all);
}

// A handheld in step synchronised afresh (the first-sync mark of the HotSync Manager) ends as it
// was: every message once on each side, each paired again.
TEST_F(LostMappingTest, AHandheldInStepSynchronisedAfreshGetsNothingTwice)
{
    MakeDesktop();
    Run();
    const auto before = State();
    SyncAfresh();
    EXPECT_TRUE(driver_.Succeeded());
    EXPECT_EQ(State(), before) << Difference(before, State());
    Run();
    EXPECT_EQ(State(), before) << Difference(before, State());
}

// Drafts edited on the handheld (which keeps the edit's time and no sender), one of them showing a
// file, and a new one, all taken by a HotSync: a HotSync that pairs again (the mapping database
// lost, or the handheld synchronised afresh) pairs each with its document by what the handheld
// keeps of it, saves no draft again, adds no record and rewrites none.
TEST_F(LostMappingTest, DraftsEditedOnTheHandheldArePairedAgainByWhatTheHandheldKeeps)
{
    MakeDesktop();
    ChangeMailDocument("Draft desk", [&](WYDatabase&, WYDocument& doc) {
        const std::string path = env_.file("invoice.txt");
        wytest::writeFile(path, "the invoice");
        WYRichText body;
        ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
        WYRTCursor end;
        ASSERT_EQ(body.GetEndCursor(&end), 0UL);
        WYRTAttachment shown;
        ASSERT_EQ(body.CreateAttachment(WYString(path.c_str()), &end, &shown), 0UL);
        ASSERT_EQ(doc.Save(0), 0UL);
    });
    Run();
    for (const char* subject : {"Draft desk", "Draft two"})
        ChangeRecord(subject, [&](wy::pdb::Record& r) {
            const auto image = UnpackRecord(r);
            image->SetText(&image->m_Subject, (std::string(subject) + " edited").c_str());
            image->SetText(&image->m_Body, "Finished on the road.");
            image->SetText(&image->m_From, nullptr);
            image->m_Time += 60;
            r.data = demo::PackMailImage(image.get(), 4096);
            r.flags |= wy::pdb::kRecDirty;
        });
    wy::pdb::Database db = Handheld("MailDB");
    AddHandheldMail(&db, MAILCAT_DRAFT, "Road draft", "Cid Ray", "Written on the road.");
    ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    Run();
    Save();
    const auto before = State();
    ASSERT_EQ(std::count_if(before.begin(), before.end(),
                            [](const std::string& l) { return l.rfind("document|Draft desk edited|", 0) == 0; }),
              1);

    const auto losses = Losses();
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.name);
        Restore();
        driver_.SetCommandLine("hotsync -v");
        loss.sync();
        driver_.SetCommandLine("hotsync");
        std::vector<std::string> summary;
        for (const auto& e : driver_.Log())
            if (e.text.rfind("From the handheld:", 0) == 0 || e.text.rfind("To the handheld:", 0) == 0)
                summary.push_back(e.text.substr(0, e.text.find(" paired")));
        EXPECT_EQ(summary, (std::vector<std::string>{"From the handheld: 0 sent, 0 drafts saved, 0 updated, 0 moved to "
                                                     "Trash, 0 deleted on the desktop",
                                                     "To the handheld: 0 added, 0 updated, 11"}));
        EXPECT_EQ(State(), before) << Difference(before, State());
    }
}

// A HotSync that pairs the records again (the mapping database lost, or the handheld synchronised
// afresh) with changes waiting on both sides, killed anywhere: the next HotSync, an ordinary one,
// goes on pairing by content what is still unpaired, so that both sides end as after the
// recovery unbroken, nothing doubled or lost. (A HotSync synchronising afresh killed before it
// cleared the pairings leaves them as they were: the next one ends as an ordinary one would.)
class KilledRecoveryTest : public LostMappingTest {
protected:
    void RecoveryKilledAnywhere(bool afresh)
    {
        MakeDesktop();
        Run();
        ChangeBothSides();
        Save();
        Run();
        const auto ordinary = Messages();
        auto lose = [&] {
            if (!afresh)
                std::remove((userFolder_ + "PdaMap.qsf").c_str());
            firstSync_ = afresh;
        };
        Restore();
        lose();
        Run();
        firstSync_ = false;
        const auto expected = Messages();
        ForEachKill(lose, [&] {
            Run();
            const auto messages = Messages();
            if (!(afresh && messages == ordinary)) {
                EXPECT_EQ(messages, expected) << Difference(expected, messages);
            }
        });
    }
};

TEST_F(KilledRecoveryTest, ARecoveryWithoutTheMappingDatabaseKilledAnywhereIsFinishedByTheNextHotSync)
{
    RecoveryKilledAnywhere(false);
}

TEST_F(KilledRecoveryTest, ARecoveryOfAHandheldSynchronisedAfreshKilledAnywhereIsFinishedByTheNextHotSync)
{
    RecoveryKilledAnywhere(true);
}
