// ConfigureConduit and the mail options dialogs: the preference block after OK and Cancel, each
// option's way from the registry through the dialogs and back, the refused year, the user whose
// settings are edited, and a settings error.
#include "conduit_fixture.h"

#include "dialogs/dialogs.h"
#include "settings/registrykey.h"

#include "npendrel_test.h"
#include "build_paths.h"

#include <map>

using namespace conduittest;

// Drives the conduit's settings dialogs with scripted clicks and checks what they leave in the
// preference block and in the registry. A test usually stores option values with SetOptions,
// passes a script to Configure, then reads the registry back through Options and inspects the
// dialogs through LastShown and Control. Registry values last from one Configure to the next
// within a test, and several tests build on that. Dialog 131 is the main one; its buttons 6010,
// 6012 and 6013 open 141, 143 and 144, which take their steps from script lines of their own. The
// last test reaches the same code through the HotSync driver instead of a direct call.
extern "C" long ConfigureConduit(void* preferences);

namespace {

// The options read as numbers. ViewFolderName is text, so it is missing here and tests must
// compare it separately; a name added here is picked up by Options, by the template values in
// SetOptions and by the round-trip test.
const char* const kOptionNames[] = {
    "SentSaveOption",          "InboxOption",          "CustomOption",          "ClearInboxOption",
    "ClearCustomOption",       "EnableInboxOption",    "EnableOutboxOption",    "EnablePilotDeleteOption",
    "EnablePendrelDeleteOption", "EnablePilotDraftsOption", "EnablePendrelDraftsOption", "EnableCustomOption",
    "EnableSlowSyncOption",    "InboxDateRangeOption"};

// The helpers share one default user, so a test that names nobody sets, configures and reads the
// same Mail key. A test that configures another user must pass that user to MailKey as well, or it
// reads the wrong settings.
class OptionsTest : public ConduitTest {
protected:
    std::string MailKey(const std::string& user = "Ann Walker") const { return std::string(kUsers) + "\\" + user + "\\Mail"; }

    // Runs ConfigureConduit for the selected user with the given sync type and script; the
    // block as the conduit left it comes back.
    std::vector<std::uint8_t> Configure(std::uint32_t syncType, const std::string& script, const std::string& user = "Ann Walker")
    {
        std::vector<wy::ui::ScriptEntry> entries;
        std::string error;
        EXPECT_TRUE(wy::ui::ParseScript(script, &entries, &error)) << error;
        wy::ui::SetScript(entries);
        SetSelectedUser(user);
        std::vector<std::uint8_t> block = wy::hotsync::BuildPreferences(syncType);
        // The result is 0 after OK, after Cancel and after a settings error alike, so the outcome
        // has to be judged by the block, the registry and the dialogs shown.
        EXPECT_EQ(ConfigureConduit(block.data()), 0);
        return block;
    }

    // The user selected in the HotSync Manager's window ("" removes the window).
    void SetSelectedUser(const std::string& user) { driver_.SetConfigureUser(user); }

    // The last appearance of a dialog template.
    static wy::ui::Shown LastShown(int templateId)
    {
        // The loop runs to the end so that the latest match wins. If the template never appeared,
        // the default value comes back with templateId 0, which the settings error test uses to
        // prove that the dialog stayed closed.
        wy::ui::Shown found;
        for (const wy::ui::Shown& s : wy::ui::ShownSoFar())
            if (!s.messageBox && s.templateId == templateId)
                found = s;
        return found;
    }

    // Finds a control in the recorded state of one dialog. IDs are unique only within a dialog:
    // 5066 is used in both 131 and 144. A missing ID fails the test but still returns an empty
    // state, so the checks after it go on.
    static wy::ui::ControlState Control(const wy::ui::Shown& shown, int id)
    {
        for (const wy::ui::ControlState& c : shown.controls)
            if (c.id == id)
                return c;
        ADD_FAILURE() << "no control " << id;
        return {};
    }

    // Returns the whole set, so comparing two results also catches a change to an option that the
    // test did not mean to touch.
    std::map<std::string, DWORD> Options(const std::string& user = "Ann Walker") const
    {
        std::map<std::string, DWORD> values;
        for (const char* name : kOptionNames)
            values[name] = GetReg(MailKey(user), name).number();
        return values;
    }

    // Sets option values of a user, whose key is first made as the installer's template makes it.
    void SetOptions(const std::map<std::string, DWORD>& values, const std::string& user = "Ann Walker")
    {
        // The template values are written only when the key does not exist yet. A later call
        // changes just the values it is given and leaves the rest as earlier steps stored them; an
        // empty map only makes sure that the key is there.
        if (!KeyExists(MailKey(user))) {
            for (const char* name : kOptionNames)
                SetRegDword(MailKey(user), name, 0);
            SetRegString(MailKey(user), "ViewFolderName", "Projects");
        }
        for (const auto& v : values)
            SetRegDword(MailKey(user), v.first.c_str(), v.second);
    }
};

TEST_F(OptionsTest, OkWritesTheSyncTypeTheSwitchShowsAndCancelLeavesTheBlock)
{
    // The given sync type and whether the switch should show the conduit as working. OK does not
    // hand the type back as it came: 0, 1 and 7 turn the switch on and are written as 0, while 2,
    // 3 and 6 turn it off and are written as 6.
    struct Case {
        std::uint32_t given;
        bool synchronising;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}, Case{6, false}, Case{7, true}}) {
        SCOPED_TRACE(c.given);
        WyUiReset();
        auto block = Configure(c.given, "dialog 131 click 1\n");
        EXPECT_EQ(Read32(block, wy::hotsync::kPrefsKind), 1u);
        EXPECT_EQ(Read32(block, wy::hotsync::kPrefsSyncType), c.synchronising ? 0u : 6u);
        const wy::ui::Shown shown = LastShown(131);
        EXPECT_EQ(shown.result, IDOK);
        EXPECT_EQ(Control(shown, 5038).check, c.synchronising ? 1u : 0u);
        // Everything but the switch is disabled while the conduit does nothing; the option
        // buttons are disabled while their sections are off (the template's options are 0).
        for (int id : {6006, 5066, 6024, 5064, 5063, 5065, 6007})
            EXPECT_EQ(Control(shown, id).enabled, c.synchronising) << id;
        for (int id : {6010, 6012, 6013})
            EXPECT_FALSE(Control(shown, id).enabled) << id;
    }

    // The switch flips the state; Cancel leaves the block and the registry as they were.
    auto block = Configure(0, "dialog 131 click 5038; click 1\n");
    EXPECT_EQ(Read32(block, wy::hotsync::kPrefsSyncType), 6u);
    block = Configure(3, "dialog 131 click 5038; click 1\n");
    EXPECT_EQ(Read32(block, wy::hotsync::kPrefsSyncType), 0u);
    const auto before = Options();
    // Type 3 starts with the switch off and 6006 disabled, so 5038 is clicked first; Cancel then
    // has both a changed switch and a changed option to discard.
    block = Configure(3, "dialog 131 click 5038; click 6006; click 2\n");
    // The whole block is compared, so the kind field, which OK sets to 1, must be untouched too.
    EXPECT_EQ(block, wy::hotsync::BuildPreferences(3));
    EXPECT_EQ(Options(), before);
}

TEST_F(OptionsTest, UnchangedOptionsComeBackAsTheyWereRead)
{
    std::map<std::string, DWORD> values;
    DWORD n = 0;
    // Alternating 0 and 1 gives neighbouring options different values, so a mix-up between two of
    // them shows.
    for (const char* name : kOptionNames)
        values[name] = (n++ % 2);
    // The three sections must be on, because the buttons that open the sub-dialogs are disabled
    // otherwise and their script lines would stay unused.
    values["EnableOutboxOption"] = values["EnableInboxOption"] = values["EnableCustomOption"] = 1;
    values["SentSaveOption"] = 2;
    values["InboxOption"] = 3;
    // The date is packed as month from bit 16, day from bit 11 and year in the low 11 bits: 3 <<
    // 16, 28 << 11 and 1999 add up to 0x3E7CF, 28 March 1999.
    values["InboxDateRangeOption"] = 0x3E7CF;
    SetOptions(values);
    SetRegString(MailKey(), "ViewFolderName", "Clients\\Acme");
    // The sub-dialogs are opened and closed with OK without a change.
    Configure(0, "dialog 131 click 6010; click 6012; click 6013; click 1\n"
                 "dialog 141 click 1\ndialog 143 click 1\ndialog 144 click 1\n");
    // EnableSlowSyncOption went in as 0, so this also shows that confirming without a change asks
    // for no slow sync.
    EXPECT_EQ(Options(), values);
    EXPECT_EQ(GetReg(MailKey(), "ViewFolderName").text(), "Clients\\Acme");
    EXPECT_EQ(wy::ui::UnusedScriptEntries(), 0u);
    // The Inbox dialog showed the stored date.
    const wy::ui::Shown inbox = LastShown(143);
    EXPECT_EQ(Control(inbox, 6003).check, 1u);
    EXPECT_EQ(Control(inbox, 6017).text, "March");
    EXPECT_EQ(Control(inbox, 6018).text, "28");
    EXPECT_EQ(Control(inbox, 1009).text, "1999");
    // The month box is filled but disabled, because the stored choice is 3 and the date belongs to
    // choice 2.
    EXPECT_FALSE(Control(inbox, 6017).enabled);
}

TEST_F(OptionsTest, EachCheckBoxFlipsItsOptionAndHandheldOptionsAskForASlowSync)
{
    struct Case {
        int control;
        const char* option;
        bool slow;
    };
    for (const Case c : {Case{6006, "EnableOutboxOption", true}, Case{5066, "EnablePilotDraftsOption", true},
                         Case{6024, "EnablePilotDeleteOption", true}, Case{5064, "EnableInboxOption", false},
                         Case{5063, "EnablePendrelDraftsOption", false}, Case{5065, "EnableCustomOption", false},
                         Case{6007, "EnablePendrelDeleteOption", false}}) {
        SCOPED_TRACE(c.option);
        // Slow sync is cleared for every case, since the previous case may have left it at 1.
        SetOptions({{c.option, 0}, {"EnableSlowSyncOption", 0}});
        Configure(0, "dialog 131 click " + std::to_string(c.control) + "; click 1\n");
        auto after = Options();
        EXPECT_EQ(after[c.option], 1u);
        EXPECT_EQ(after["EnableSlowSyncOption"], c.slow ? 1u : 0u);
        // The same click again starts from the stored 1 and turns the option off. The slow sync
        // asked for by the first run stays requested.
        Configure(0, "dialog 131 click " + std::to_string(c.control) + "; click 1\n");
        after = Options();
        EXPECT_EQ(after[c.option], 0u);
        // Switching an option off asks for nothing.
        EXPECT_EQ(after["EnableSlowSyncOption"], c.slow ? 1u : 0u);
    }
}

TEST_F(OptionsTest, SubDialogsSetTheirOptionsOnOkOnly)
{
    // The sections are switched on so that the sub-dialog buttons can be clicked.
    SetOptions({{"EnableOutboxOption", 1}, {"EnableInboxOption", 1}, {"EnableCustomOption", 1}});
    Configure(0, "dialog 131 click 6010; click 6013; click 1\n"
                 "dialog 141 click 5002; click 1\n"
                 "dialog 144 click 5067; click 5053; text 5007 Archive; click 1\n");
    auto after = Options();
    EXPECT_EQ(after["SentSaveOption"], 2u);
    EXPECT_EQ(after["CustomOption"], 1u);
    EXPECT_EQ(after["ClearCustomOption"], 1u);
    EXPECT_EQ(GetReg(MailKey(), "ViewFolderName").text(), "Archive");

    // Cancelled sub-dialogs change nothing, though the main dialog is confirmed.
    Configure(0, "dialog 131 click 6010; click 6012; click 6013; click 1\n"
                 "dialog 141 click 5000; click 2\n"
                 "dialog 143 click 6002; click 5052; click 2\n"
                 "dialog 144 click 5066; text 5007 Other; click 2\n");
    // The expected values are those of the confirmed run above, so a cancelled dialog must neither
    // store its own choices nor reset the earlier ones.
    EXPECT_EQ(Options(), after);
    EXPECT_EQ(GetReg(MailKey(), "ViewFolderName").text(), "Archive");
}

TEST_F(OptionsTest, InboxDateIsPackedOnlyForTheDateChoice)
{
    struct Case {
        const char* steps;
        DWORD option;
        DWORD date;
    };
    const DWORD stored = 0xABCD;  // no month: the month box starts unselected
    for (const Case c : {
             // The list positions count from 0: month position 2 is March and day position 27 is
             // the 28th, which gives 3 << 16 | 28 << 11 | 1999 = 0x3E7CF.
             Case{"click 6002; select 6017 2; select 6018 27; text 1009 1999", 2, 0x3E7CF},
             // An empty year is the current year (0).
             Case{"click 6002; select 6017 2; select 6018 27; text 1009 ", 2, (28u << 11) | (3u << 16)},
             // No month chosen: the month is stored as 0.
             Case{"click 6002; select 6018 0; text 1009 2001", 2, (1u << 11) | 2001u},
             // Only the first four characters count.
             Case{"click 6002; select 6017 0; select 6018 0; text 1009 20015", 2, (1u << 11) | (1u << 16) | 2001u},
             // Another choice keeps the stored date.
             Case{"click 6001", 1, stored},
         }) {
        SCOPED_TRACE(c.steps);
        // Choice and date are put back for every case, because the case before has overwritten
        // them.
        SetOptions({{"EnableInboxOption", 1}, {"InboxOption", 0}, {"InboxDateRangeOption", stored}});
        Configure(0, std::string("dialog 131 click 6012; click 1\ndialog 143 ") + c.steps + "; click 1\n");
        EXPECT_EQ(LastShown(143).result, IDOK);
        auto after = Options();
        EXPECT_EQ(after["InboxOption"], c.option);
        EXPECT_EQ(after["InboxDateRangeOption"], c.date);
    }
}

TEST_F(OptionsTest, YearBeyondTheStoredFieldIsRefused)
{
    SetOptions({{"EnableInboxOption", 1}, {"InboxOption", 0}, {"InboxDateRangeOption", 0x3E7CF}});
    // 2047 fits; 2048 does not: the dialog says so and stays open until cancelled.
    Configure(0, "dialog 131 click 6012; click 1\n"
                 "dialog 143 click 6002; select 6017 0; select 6018 0; text 1009 2047; click 1\n");
    // 2047 fills all 11 year bits. One more would carry into the day: 2048 equals 1 << 11, the
    // value of day 1.
    EXPECT_EQ(Options()["InboxDateRangeOption"], (1u << 11) | (1u << 16) | 2047u);

    for (const char* year : {"2048", "9999"}) {
        SCOPED_TRACE(year);
        // Clears the record of shown dialogs, so that the message box for 2048 cannot satisfy the
        // check for 9999.
        WyUiReset();
        const auto before = Options();
        Configure(0, std::string("dialog 131 click 6012; click 1\n"
                                 "dialog 143 click 6002; select 6017 0; select 6018 0; text 1009 ") +
                         year + "; click 1\n");
        // The script has no step after the refused OK, so the dialog ends as cancelled and the
        // date stored by the 2047 run must survive, although the main dialog is confirmed.
        EXPECT_EQ(LastShown(143).result, IDCANCEL);
        bool told = false;
        for (const wy::ui::Shown& s : wy::ui::ShownSoFar())
            told = told || (s.messageBox && s.text.find("2047") != std::string::npos);
        EXPECT_TRUE(told);
        EXPECT_EQ(Options(), before);
    }
}

TEST_F(OptionsTest, SettingsOfTheSelectedUserElsePalmDeviceElseTheTemporaryUser)
{
    // No "Custom" window, no PalmDevice: the temporary user's key is made from the template.
    Configure(0, "dialog 131 click 6024; click 1\n", "");
    EXPECT_EQ(GetReg(MailKey(TEMPORARY_USER_NAME), "EnablePilotDeleteOption").number(), 1u);

    SetRegString(kUsers, "PalmDevice", "Bob Stone");
    Configure(0, "dialog 131 click 6007; click 1\n", "");
    EXPECT_EQ(GetReg(MailKey("Bob Stone"), "EnablePendrelDeleteOption").number(), 1u);

    Configure(0, "dialog 131 click 5063; click 1\n", "Cleo Park");
    EXPECT_EQ(GetReg(MailKey("Cleo Park"), "EnablePendrelDraftsOption").number(), 1u);
    // PalmDevice still names the other user, so his unchanged option shows that the selection in
    // the window comes first.
    EXPECT_EQ(GetReg(MailKey("Bob Stone"), "EnablePendrelDraftsOption").number(), 0u);

    // A window whose combo box has another ID is still searched; one with nothing selected is not.
    SetSelectedUser("");
    HWND window = CreateWindowEx(0, "#32770", "Custom", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
    CreateWindowEx(0, "Edit", "", 0, 0, 0, 0, 0, window, 5, nullptr, nullptr);
    HWND combo = CreateWindowEx(0, "ComboBox", "", 0, 0, 0, 0, 0, window, 70, nullptr, nullptr);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Dan Reyes"));
    // The combo box holds a name but has no selection, so the search falls back to PalmDevice.
    EXPECT_EQ(FindConfigureUserName(), "Bob Stone");
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(FindConfigureUserName(), "Dan Reyes");
}

TEST_F(OptionsTest, SettingsErrorIsShownAndTheBlockIsUnchanged)
{
    SetOptions({});
    // A mistyped option value.
    SetRegString(MailKey(), "InboxOption", "two");
    // The mistyped value stops the conduit before dialog 131 opens, so this script line is not
    // used.
    auto block = Configure(0, "dialog 131 click 1\n");
    EXPECT_EQ(block, wy::hotsync::BuildPreferences(0));
    const auto shown = wy::ui::ShownSoFar();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().messageBox);
    EXPECT_EQ(LastShown(131).templateId, 0) << "the dialog is not shown";
    // The module must be freed as often as it is loaded on the error path too.
    EXPECT_EQ(WyModuleLoads("Qrpk10EN"), WyModuleFrees("Qrpk10EN"));
}

TEST_F(OptionsTest, OptionsThatCannotBeWrittenAreASettingsErrorAndTheBlockIsUnchanged)
{
    // Moves the registry to a file for this test, since the fault is injected into a file rename.
    // The reset makes the new location take effect, and the template has to be written again
    // there.
    setenv("PENDREL_REGISTRY", (env_.dir() + "/registry").c_str(), 1);
    WyRegistryReset();
    WriteDefaultUserTemplate();
    SetOptions({});
    // Set only after the template and the user's key are stored, so that the failure hits the
    // dialog's own write and not the preparation.
    EngTestFailFile(FILE_OP_RENAME, 1, 0, FILE_FAULT_DISK_FULL, "registry");
    auto block = Configure(3, "dialog 131 click 5038; click 6006; click 1\n");
    EngTestClearFileFailures();
    EXPECT_EQ(block, wy::hotsync::BuildPreferences(3));
    EXPECT_EQ(LastShown(131).result, IDCANCEL);
    const auto shown = wy::ui::ShownSoFar();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().messageBox);
    EXPECT_EQ(shown.back().type, MB_OK | MB_ICONSTOP);
    // Nothing of the dialog reached the registry file.
    WyRegistryReset();
    // The registry was reset just before, so this reads what the file holds. The type check below
    // confirms that the 0 is a stored DWORD.
    EXPECT_EQ(GetReg(MailKey(), "EnableOutboxOption").number(), 0u);
    EXPECT_EQ(GetReg(MailKey(), "EnableOutboxOption").type, static_cast<DWORD>(REG_DWORD));
    // Puts the registry back to its usual place, so that later tests do not read this file.
    unsetenv("PENDREL_REGISTRY");
    WyRegistryReset();
}

TEST_F(OptionsTest, HelpButtonsOpenTheirContexts)
{
    SetOptions({{"EnableOutboxOption", 1}, {"EnableInboxOption", 1}, {"EnableCustomOption", 1}});
    Configure(0, "dialog 131 click 6025; click 6010; click 6012; click 6013; click 2\n"
                 "dialog 141 click 6025; click 2\ndialog 143 click 6025; click 2\ndialog 144 click 6025; click 2\n");
    // The requests are listed in the order of the clicks: the main dialog first, then 141, 143 and
    // 144.
    EXPECT_EQ(wy::ui::HelpRequests(),
              (std::vector<std::string>{"brisca.HLP>Steps|1|300", "brisca.HLP>Steps|1|340", "brisca.HLP>Steps|1|350",
                                        "brisca.HLP>Steps|1|370"}));
}

}  // namespace

namespace {

TEST_F(OptionsTest, PlugInConfiguresThroughTheHotSyncDriver)
{
    std::string error;
    // Loads the built conduit module, so this test also covers the way from the driver into the
    // plug-in, which the direct calls pass by.
    ASSERT_TRUE(driver_.Load(wytest::build::conduitModule, &error)) << error;
    ASSERT_TRUE(driver_.SetScript("dialog 131 click 5065; click 1\n", &error)) << error;
    driver_.SetConfigureUser("Ann Walker");
    auto block = wy::hotsync::BuildPreferences(wy::hotsync::kFastSync);
    EXPECT_EQ(driver_.Configure(&block), 0);
    EXPECT_EQ(Read32(block, wy::hotsync::kPrefsKind), 1u);
    EXPECT_EQ(Read32(block, wy::hotsync::kPrefsSyncType), 0u);
    EXPECT_EQ(GetReg(MailKey(), "EnableCustomOption").number(), 1u);
    EXPECT_EQ(WyModuleLoads("Qrpk10EN"), WyModuleFrees("Qrpk10EN"));
}

}  // namespace
