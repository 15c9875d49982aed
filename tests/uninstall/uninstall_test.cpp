// The uninstall hook on a registry with and without the conduit's keys: values from the ini
// file come back with their types, the ini file goes, and an empty mail-conduit key is removed.
#include "uninstall.h"

#include "win32profile.h"
#include "win32registry.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kCore = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
const char* const kMail = "Software\\U.S. Robotics\\Pilot Desktop\\ApplicationMail";
const char* const kUninstall =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brisca for PalmPilot";

// Each test builds its registry keys and ini file by hand, runs the hook, then reads the registry
// back through separate handles.
class Uninstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A value inherited from the caller's environment would otherwise reach the tests.
        unsetenv("PENDREL_REGISTRY");
        WyRegistryReset();
        // Only names the file: a test writes it, and sets the core key's Path to this folder so
        // that the hook finds it.
        ini = folder.file("MivoraUni.ini");
    }
    // Helpers and hook alike must close each key they open; one handle left over fails the test.
    void TearDown() override { EXPECT_EQ(WyRegistryOpenKeys(), 0u); }

    // Any failure to open counts as absent, not just a missing key.
    static bool KeyExists(const char* path, HKEY root = HKEY_CURRENT_USER)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    static void SetText(const char* path, const char* name, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size includes the terminating NUL, so "kept" is stored as 5 bytes.
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    static void MakeKey(const char* path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The value's type and data as text ("" data for a missing value, type 0).
    static std::pair<DWORD, std::string> Value(const char* path, const char* name, HKEY root = HKEY_CURRENT_USER)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {0, ""};
        BYTE data[512] = {};
        // Goes in as the buffer's capacity and comes back as the stored byte count, which sets the
        // length of the text returned below.
        DWORD size = sizeof data;
        DWORD type = 0;
        const LONG status = RegQueryValueEx(key, name, nullptr, &type, data, &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return {0, ""};
        if (type == REG_DWORD) {
            DWORD number = 0;
            std::memcpy(&number, data, sizeof number);
            return {type, std::to_string(number)};
        }
        // The stored NUL stays in the string, so expected texts must be built with an explicit
        // length that counts it.
        return {type, std::string(reinterpret_cast<char*>(data), size)};
    }

    wytest::TempDir folder;
    std::string ini;
};

TEST_F(Uninstall, RestoresTypedValuesAndDeletesTheIniFile)
{
    SetText(kCore, "Path", folder.path());
    SetText(kMail, "Name", "kept");
    // After a value, ;1 asks for a number and ;0 or nothing for text. Remote0 has no suffix, and
    // Creator has a type that is neither, followed by a further field.
    wytest::writeFile(ini, "[ApplicationMail]\n"
                           "Conduit=mailcond.so;0\n"
                           "Integrate=1;1\n"
                           "Priority= -7;1\n"
                           "Directory=C:\\Desk\\mail;0\n"
                           "Remote0=MailDB\n"
                           "Creator=x;2;junk\n"
                           "[Previous Uninstall]\n"
                           "Configuration=1\n"
                           "UninstallString=old.exe;0\n");
    EXPECT_EQ(UninstInitialize(0, 0, 0), 0);
    EXPECT_EQ(UninstUnInitialize(0, 0, 0), 0);

    // "mailcond.so" has 11 characters and so 12 bytes. Priority shows that the leading blank is
    // skipped and that -7 is held as the unsigned 4294967289. Creator falls back to text and keeps
    // only "x". Module is in neither the ini file nor the registry, so it must stay absent.
    const struct {
        const char* name;
        DWORD type;
        std::string data;
    } cases[] = {
        {"Conduit", REG_SZ, std::string("mailcond.so", 12)},
        {"Integrate", REG_DWORD, "1"},
        {"Priority", REG_DWORD, std::to_string(static_cast<DWORD>(-7))},
        {"Directory", REG_SZ, std::string("C:\\Desk\\mail", 13)},
        {"Remote0", REG_SZ, std::string("MailDB", 7)},
        {"Creator", REG_SZ, std::string("x", 2)},
        {"Name", REG_SZ, std::string("kept", 5)}, // missing from the ini: unchanged
        {"Module", 0, ""},
    };
    for (const auto& c : cases) {
        const auto value = Value(kMail, c.name);
        EXPECT_EQ(value.first, c.type) << c.name;
        EXPECT_EQ(value.second, c.data) << c.name;
    }
    struct stat sb;
    EXPECT_NE(stat(ini.c_str(), &sb), 0) << "the ini file is deleted";
    EXPECT_FALSE(KeyExists(kUninstall, HKEY_LOCAL_MACHINE)) << "configuration 1 leaves the uninstall entry alone";
}

TEST_F(Uninstall, ConfigurationThreeRestoresTheUninstallEntry)
{
    SetText(kCore, "Path", folder.path());
    wytest::writeFile(ini, "[Previous Uninstall]\nConfiguration=3\nDisplayName=Earlier;0\n");
    UninstUnInitialize(0, 0, 0);
    EXPECT_EQ(Value(kUninstall, "DisplayName", HKEY_LOCAL_MACHINE).second, std::string("Earlier", 8));
    EXPECT_FALSE(KeyExists(kUninstall)) << "the entry is the machine's, not the user's";
    EXPECT_FALSE(KeyExists(kMail));

    // The file is written again without values and the first run's entry is deleted, so the key
    // found at the end can only come from the second run.
    wytest::writeFile(ini, "[Previous Uninstall]\nConfiguration=3\n");
    RegDeleteKey(HKEY_LOCAL_MACHINE, kUninstall);
    UninstUnInitialize(0, 0, 0);
    EXPECT_TRUE(KeyExists(kUninstall, HKEY_LOCAL_MACHINE)) << "made even with no values to restore";
}

TEST_F(Uninstall, EmptyMailConduitKeyIsRemovedOnlyWhenEmpty)
{
    // Without the handheld desktop's Path there is no ini file; the empty key still goes.
    MakeKey(kMail);
    UninstUnInitialize(0, 0, 0);
    EXPECT_FALSE(KeyExists(kMail));

    // A single value the ini file knows nothing of is enough to keep the key.
    SetText(kMail, "Other", "stays");
    UninstUnInitialize(0, 0, 0);
    EXPECT_TRUE(KeyExists(kMail));

    // A registry without any of the conduit's keys: nothing happens, nothing is made.
    WyRegistryReset();
    EXPECT_EQ(UninstUnInitialize(0, 0, 0), 0);
    EXPECT_FALSE(KeyExists(kMail));
    EXPECT_FALSE(KeyExists(kCore));
}

TEST_F(Uninstall, OverlongDesktopFolderReadsNoIniFile)
{
    // With a folder such as /tmp/wytest-XXXXXX, 18 characters, this path has 269 before any file
    // name is added. The long folder itself is never created.
    const std::string longPath = folder.path() + "/" + std::string(250, 'd');
    SetText(kCore, "Path", longPath);
    MakeKey(kMail);
    UninstUnInitialize(0, 0, 0);
    // The run carries on past the unusable path, so the empty mail key is still removed.
    EXPECT_FALSE(KeyExists(kMail));
}

// The entry is cut at its first semicolon and the field after it gives the type: "v;1;z" yields 1
// and "v". That field must be exactly "1", so "v;11" and "v;" both yield 0, though their values
// are still cut to "v".
TEST(IniValueType, SplitsEntries)
{
    const struct {
        const char* entry;
        int type;
        const char* value;
    } cases[] = {{"1;1", 1, "1"}, {"C:\\x;0", 0, "C:\\x"}, {"plain", 0, "plain"},
                 {"v;1;z", 1, "v"}, {"v;11", 0, "v"},     {"v;", 0, "v"}};
    for (const auto& c : cases) {
        // The function shortens the text in its own buffer, so it gets a writable copy of the
        // literal. The check compares up to the first NUL, as the string object's length does not
        // change.
        std::string entry = c.entry;
        EXPECT_EQ(GetIniValueType(entry.data()), c.type) << c.entry;
        EXPECT_STREQ(entry.c_str(), c.value) << c.entry;
    }
}

} // namespace
