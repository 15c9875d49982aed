// A desktop message whose body records lie about their lengths: the HotSync finishes, the
// message reaches the handheld with the placeholder in place of its body, and the log names it.
// A message damaged on both sides (the desktop's beyond what the conduit converts, the
// handheld's copy too) stops no HotSync either.
#include "reliability_fixture.h"

#include "npendrel.h"
#include "wyrecords.h"

#include <algorithm>

using namespace conduittest;

TEST_F(ReliabilityTest, DamagedBodyGoesToTheHandheldAsAPlaceholder)
{
    MakeDesktop();
    // A paragraph, then a record whose 32-bit length is 0xFFFFFFF0.
    const std::string hostile =
        word(TYPE_COMPOSITE) + word(0x0281) + word(0x0081) + word(0xFFF0) + word(0xFFFF) + word(0x0281);
    NOTEID id = 0;
    {
        WYPendrelSession session;
        ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(EngDbOpen("mail.qsf", &db), 0);
        id = wytest::storeNote(db, NOTE_CLASS_DOCUMENT,
                               {{"Subject", 0, word(TYPE_TEXT) + "Hostile"}, {"Form", 0, word(TYPE_TEXT) + "Memo"},
                                {"Body", 0, hostile}});
        EngDbClose(db);
        WYDatabase mail;
        session.GetDatabase("mail.qsf", &mail, WYString(""));
        ASSERT_EQ(mail.Open(0), 0UL);
        WYViewFolder inbox;
        ASSERT_EQ(mail.GetViewFolder("($Inbox)", &inbox), 0UL);
        ASSERT_EQ(inbox.FolderAddDocument(id), 0UL);
        mail.Close();
        session.Term(0);
    }
    for (int run = 0; run < 2; ++run) {
        const auto log = Run();
        ASSERT_FALSE(log.empty());
        EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const wy::hslog::Entry& e) { return e.activity == 21; }))
            << "run " << run << " failed";
        const auto notices = std::count_if(log.begin(), log.end(), [](const wy::hslog::Entry& e) {
            return e.text.find("\"Hostile\" is damaged") != std::string::npos;
        });
        EXPECT_EQ(notices, run == 0 ? 1 : 0) << "run " << run;
    }
    const auto state = State();
    EXPECT_EQ(std::count_if(state.begin(), state.end(),
                            [](const std::string& l) {
                                return l.rfind("record|0|", 0) == 0 && l.find("|Hostile|") != std::string::npos &&
                                       l.find("[The body of this message cannot be shown on the handheld.]") !=
                                           std::string::npos;
                            }),
              1)
        << Difference({}, state);
    // The other messages went as well.
    EXPECT_EQ(std::count_if(state.begin(), state.end(),
                            [](const std::string& l) {
                                return l.rfind("record|", 0) == 0 && l.find("|Inbox seven|") != std::string::npos;
                            }),
              1);
}

// A paired Inbox message whose subject another tool stored as a number (the library refuses it)
// while its handheld copy is damaged as well (its texts run past its record's end): each
// HotSync, fast or slow, names the message and ends well, and the mail written since goes.
TEST_F(ReliabilityTest, MessageDamagedOnBothSidesStopsNoHotSync)
{
    MakeDesktop();
    Run();
    ChangeMailDocument("Inbox two", [](WYDatabase&, WYDocument& doc) {
        WYNumbers number;
        number << WYNumber(3.0);
        doc.CreateItem(WYString("Subject"), number, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        ASSERT_EQ(doc.Save(0), 0UL);
    });
    wy::pdb::Database db = Handheld("MailDB");
    std::size_t damaged = 0;
    for (auto& r : db.records) {
        const auto image = UnpackRecord(r);
        if (image->m_Subject && std::string(image->m_Subject) == "Inbox two") {
            std::replace(r.data.begin() + 6, r.data.end(), std::uint8_t{0}, std::uint8_t{' '});
            r.flags |= wy::pdb::kRecDirty;
            ++damaged;
        }
    }
    ASSERT_EQ(damaged, 1u);
    ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    Save();
    for (const auto type : {wy::hotsync::kFastSync, wy::hotsync::kSlowSync}) {
        SCOPED_TRACE(type);
        Restore();
        for (int run = 0; run < 2; ++run) {
            SetSubject(run == 0 ? "Inbox one" : "Inbox one 0", "Inbox one " + std::to_string(run));
            driver_.SetHandheld(handheld_);
            driver_.Sync(Settings(run == 0 ? type : wy::hotsync::kFastSync));
            WYSetThrowAllErrors(0);
            const auto log = driver_.Log();
            EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const wy::hslog::Entry& e) { return e.activity == 21; }))
                << "run " << run << " failed";
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const wy::hslog::Entry& e) {
                return e.activity == 22 && e.text.find("Incorrect item type") != std::string::npos;
            })) << "run " << run;
            const auto state = State();
            EXPECT_EQ(std::count_if(state.begin(), state.end(),
                                    [&](const std::string& l) {
                                        return l.rfind("record|", 0) == 0 &&
                                               l.find("|Inbox one " + std::to_string(run) + "|") != std::string::npos;
                                    }),
                      1)
                << Difference({}, state);
        }
    }
}
