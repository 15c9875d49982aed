// The password prompt within whole HotSyncs, when the user's ID file has a password: asked
// once and then answered from the cache for the rest of the HotSync Manager's life, and a
// prompt left alone that times out ends the HotSync with a logged failure.
#include "conduit_fixture.h"

#include "npendrel.h"

using namespace conduittest;
using wy::hotsync::kFastSync;

namespace {

class HotSyncPasswordTest : public ConduitTest {
protected:
    HotSyncPasswordTest() { UseIdFile(); }

    void SetUp() override
    {
        ConduitTest::SetUp();
        ASSERT_EQ(EngInitStartFromConfig(env_.iniPath().c_str()), 0);
        ASSERT_EQ(EngSecSetIdPassword(nullptr, nullptr, "right"), 0);
        EngInitStop();
        SetCache("");
    }

    static void SetCache(const char* text)
    {
        HMODULE library = LoadLibrary("QSFNotif.dll");
        ASSERT_NE(library, nullptr);
        auto set = reinterpret_cast<void (*)(const char*)>(GetProcAddress(library, "SetPasswordCache"));
        ASSERT_NE(set, nullptr);
        set(text);
        FreeLibrary(library);
    }

    static std::size_t Prompts()
    {
        std::size_t count = 0;
        for (const auto& shown : wy::ui::ShownSoFar())
            if (!shown.messageBox && shown.templateId == 103)
                ++count;
        return count;
    }
};

}  // namespace

TEST_F(HotSyncPasswordTest, AskedOnceThenAnsweredFromTheCache)
{
    auto log = HotSync(Settings(kFastSync), nullptr, "dialog 103 text 1012 right; click 1\n");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().activity, 20) << log.back().text;
    EXPECT_EQ(Prompts(), 1u);

    WyUiReset();
    log = HotSync(Settings(kFastSync));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().activity, 20) << log.back().text;
    EXPECT_EQ(Prompts(), 0u);
}

TEST_F(HotSyncPasswordTest, PromptLeftAloneTimesOutAndTheHotSyncFails)
{
    const auto log = HotSync(Settings(kFastSync));
    const auto shown = wy::ui::ShownSoFar();
    ASSERT_EQ(Prompts(), 1u);
    EXPECT_EQ(shown[0].result, IDCANCEL);
    // The failure is logged as one line, and the HotSync ends as failed.
    std::vector<std::string> lines;
    for (const auto& e : log)
        lines.push_back(std::to_string(e.activity) + "|" + e.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "19|",
                         "22|Mail library error: No password was supplied for the ID file: " + env_.file("user.id") +
                             ". Could not open the mail database mail.qsf. Please HotSync again; if this happens "
                             "again, keep this log for support.",
                         "21|Pendrel Mail"}));
}
