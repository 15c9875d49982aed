// Per-user settings keys: made from the template, the previous user's key or the options
// dialog's temporary key; the one-time import of the organiser's values; reading texts safely.
#include "conduit_fixture.h"

#include "settings/registrykey.h"
#include "sync/exceptions.h"

using namespace conduittest;

namespace {

// A std::string rather than a char pointer, so that the tests can append subkey names to it with
// +.
const std::string kAnnKey = std::string(kUsers) + "\\Ann Walker";
const char* const kOrganiser = "Software\\Mivora\\Almanor\\Extension\\USRobotics Palm Pilot\\Users";

class RegistryTest : public ConduitTest {};

}  // namespace

// Each key lives in its own block, so its destructor has run before the values are read back and
// before the open keys are counted.
TEST_F(RegistryTest, FirstUserKeyComesFromTemplateAndImportsTheOrganiserValuesThatExist)
{
    // The three values differ from the template's, so a skipped import would show. "Date\SlowSync"
    // must arrive under another name, in Ann's "Calendar" subkey.
    SetRegDword(kOrganiser, "Mail\\InboxOption", 2);
    SetRegString(kOrganiser, "Mail\\ViewFolderName", "Old folder");
    SetRegDword(kOrganiser, "Date\\SlowSync", 1);
    {
        CUserKey key("Ann Walker", nullptr);
    }
    EXPECT_EQ(GetReg(kAnnKey + "\\Mail", "InboxOption").number(), 2u);
    EXPECT_EQ(GetReg(kAnnKey + "\\Mail", "ViewFolderName").text(), "Old folder");
    EXPECT_EQ(GetReg(kAnnKey + "\\Calendar", "SlowSync").number(), 1u);
    // A value the organiser lacks keeps the template's.
    EXPECT_EQ(GetReg(kAnnKey + "\\Mail", "SentSaveOption").type, REG_DWORD);
    EXPECT_EQ(GetReg(kAnnKey + "\\Mail", "SentSaveOption").number(), 0u);

    // A second user is made from the template alone.
    {
        CUserKey key("Bob Stone", nullptr);
    }
    // Ann's imported 2 and "Old folder" must not reach Bob, who reads the template's 0 and
    // "Projects".
    EXPECT_EQ(GetReg(std::string(kUsers) + "\\Bob Stone\\Mail", "InboxOption").number(), 0u);
    EXPECT_EQ(GetReg(std::string(kUsers) + "\\Bob Stone\\Mail", "ViewFolderName").text(), "Projects");
    EXPECT_EQ(WyRegistryOpenKeys(), 0u);
}

TEST_F(RegistryTest, NewUserCopiesPreviousUserOrTakesOverTheTemporaryKey)
{
    {
        CUserKey ann("Ann Walker", nullptr);
    }
    // Written after Ann's key was made: the template holds 0 here, so Bob's 3 can only come from
    // her key.
    SetRegDword(kAnnKey + "\\Mail", "InboxOption", 3);
    {
        CUserKey bob("Bob Stone", "Ann Walker");
    }
    EXPECT_EQ(GetReg(std::string(kUsers) + "\\Bob Stone\\Mail", "InboxOption").number(), 3u);

    // The options dialog's temporary key goes into the next new user's key and disappears.
    const std::string temporary = std::string(kUsers) + "\\OOXcitNArm52812";
    {
        // Constructing a CUserKey with the temporary name is enough to make the key, which then
        // gets a 5 to recognise it by.
        CUserKey key("OOXcitNArm52812", nullptr);
    }
    SetRegDword(temporary + "\\Mail", "InboxOption", 5);
    {
        // No previous user is named, yet Carl must get the 5.
        CUserKey carl("Carl Dee", nullptr);
    }
    EXPECT_EQ(GetReg(std::string(kUsers) + "\\Carl Dee\\Mail", "InboxOption").number(), 5u);
    EXPECT_FALSE(KeyExists(temporary));
}

TEST_F(RegistryTest, TemplateCopyRefusesBinaryValuesAndTurnsExpandableTextsIntoTexts)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kDefaultUser, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    const char text[] = "%TEMP%";
    // sizeof text counts the terminating null, which belongs to the data of a registry text.
    ASSERT_EQ(RegSetValueEx(k, "Folder", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 0);
    RegCloseKey(k);
    {
        CUserKey key("Ann Walker", nullptr);
    }
    EXPECT_EQ(GetReg(kAnnKey, "Folder").type, REG_SZ);
    // Only the type changes in the copy: the text keeps its percent signs and is not expanded.
    EXPECT_EQ(GetReg(kAnnKey, "Folder").text(), "%TEMP%");

    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kDefaultUser, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    const BYTE blob[] = {1, 2, 3};
    ASSERT_EQ(RegSetValueEx(k, "Blob", 0, REG_BINARY, blob, sizeof blob), 0);
    RegCloseKey(k);
    try {
        CUserKey key("Bob Stone", nullptr);
        FAIL() << "a binary template value was copied";
    } catch (CRegistryError& e) {
        // The trace must name the copying step, while m_Status stays 0 because no registry error
        // code goes with this refusal.
        EXPECT_NE(e.m_Trace.find("CRegistryKey::DeepCopy: 1\n"), std::string::npos);
        EXPECT_EQ(e.m_Status, 0);
    }
    // CUserKey's destructor does not run when its constructor throws, so this shows that the keys
    // opened up to then were closed anyway.
    EXPECT_EQ(WyRegistryOpenKeys(), 0u);
}

TEST_F(RegistryTest, UserNameIsOneKeyNameNeverAPath)
{
    // "Ann\Mail" must not open (or make) the Mail subkey of Ann's key.
    {
        CUserKey key("Ann", nullptr);
    }
    for (const char* name : {"Ann\\Mail", "..\\DefaultUser", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(CUserKey key(name, nullptr), CRegistryError);
    }
    // Had "Ann\Mail" been taken as a path, its own Mail subkey would have been made here.
    EXPECT_FALSE(KeyExists(std::string(kUsers) + "\\Ann\\Mail\\Mail"));
    EXPECT_EQ(WyRegistryOpenKeys(), 0u);
}

TEST_F(RegistryTest, TextReadsAreBoundedAndTerminated)
{
    // 255 characters and the null fill the 256-byte buffer exactly; 256 characters would need 257
    // bytes.
    const std::string fits(255, 'x');
    const std::string tooLong(256, 'y');
    SetRegString(kUsers, "Fits", fits);
    SetRegString(kUsers, "TooLong", tooLong);
    SetRegDword(kUsers, "Number", 7);
    CUsersKey users;
    char buffer[256];
    users.QueryValue(buffer, "Fits", sizeof buffer);
    EXPECT_EQ(std::string(buffer), fits);
    // Filled with 'z' so that the null found afterwards must come from the refused read.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_THROW(users.QueryValue(buffer, "TooLong", sizeof buffer), CRegistryError);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_THROW(users.QueryValue(buffer, "Number", sizeof buffer), CRegistryError);
    EXPECT_THROW(users.QueryValue(buffer, "Missing", sizeof buffer), CRegistryError);
    // An empty text is written and read as an empty REG_SZ value.
    users.SetValue("", "Empty");
    users.QueryValue(buffer, "Empty");
    EXPECT_EQ(std::string(buffer), "");
    EXPECT_EQ(GetReg(kUsers, "Empty").type, REG_SZ);
}
