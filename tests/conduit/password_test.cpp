// The password handler against an engine whose ID file has a password: the prompt with its
// countdown and second try, the cache that answers the next request of the same process, and
// cache texts that are malformed, tampered with or too long.
#include "settings/password.h"
#include "sync/conduit.h"
#include "sync/resources.h"

#include "npendrel.h"
#include "npendrel_sec.h"
#include "win32module.h"
#include "win32registry.h"
#include "win32script.h"
#include "win32ui.h"
#include "wytest.h"
#include "build_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kPilotCore = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
typedef std::int32_t (*GetPasswordCacheFn)(char* buffer);
typedef void (*SetPasswordCacheFn)(const char* text);
// GetPasswordCache is given no buffer size, so whoever calls it must supply this much room. The
// longest text used below, 1023 characters, fills it exactly with its terminator.
constexpr std::size_t QSFNOTIF_CACHE_SIZE = 1024;

// Each test gets an ID file locked with the password "right" and a registered password handler. A
// test sets its script and cache first, then calls OpenDatabase, and afterwards reads from wy::ui
// what was shown.
class PasswordPrompt : public ::testing::Test {
protected:
    PasswordPrompt() : env({{"UserName", "Ann Lee/Sales/Acme"}, {"KeyFileName", "user.id"}, {"CreateKeyFile", "1"}}) {}

    void SetUp() override
    {
        // The environment outlives a test: UntouchedPromptCountsDownAndGivesNoPassword leaves
        // QSFNOTIF_NO_PROMPT set, which would keep the prompt away from the tests after it.
        unsetenv("PENDREL_REGISTRY");
        unsetenv("QSFNOTIF_DIR");
        unsetenv("QSFNOTIF_NO_PROMPT");
        setenv("PENDREL_MODULE_PATH", wytest::build::moduleDir, 1);
        WyRegistryReset();
        WyUiReset();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kPilotCore, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
        const std::string folder = wytest::build::moduleDir;
        // The size of a REG_SZ value counts the terminating null, hence the added one.
        RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                      static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
        g_ResourceModule = LoadLibrary("Qrpk10EN");
        ASSERT_NE(g_ResourceModule, nullptr);
        SetCache("");

        ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
        ASSERT_EQ(EngDbCreate(env.file("mail.qsf").c_str(), 0, FALSE, 0, 0, 0), 0);
        // The password is set last, so the start and the database creation above still work with
        // an unlocked ID file. The handler is registered only after the stop, so it takes no part
        // in this preparation.
        ASSERT_EQ(EngSecSetIdPassword(nullptr, nullptr, "right"), 0);
        EngInitStop();
        EngMiscSetSignalHandler(SIGNAL_PASSWORD, reinterpret_cast<ENG_SIGNAL_PROC>(&PasswordSignalHandler));
    }
    void TearDown() override
    {
        // The handler goes before the resource module that its prompt depends on.
        EngMiscSetSignalHandler(SIGNAL_PASSWORD, nullptr);
        FreeLibrary(g_ResourceModule);
        g_ResourceModule = nullptr;
    }

    // Starts the engine (its ID file locked), opens the database and stops again: the open's status.
    STATUS OpenDatabase()
    {
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning STATUS cannot do.
        EXPECT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
        DBHANDLE db = NULLHANDLE;
        const STATUS status = EngDbOpen(env.file("mail.qsf").c_str(), &db);
        if (db)
            EngDbClose(db);
        EngInitStop();
        return status;
    }
    static void Script(const std::string& text)
    {
        std::vector<wy::ui::ScriptEntry> entries;
        std::string error;
        // A failed ASSERT leaves only this function; the calling test goes on without the new
        // script.
        ASSERT_TRUE(wy::ui::ParseScript(text, &entries, &error)) << error;
        wy::ui::SetScript(entries);
    }
    // Reads the cache through the library's exported function. The result is built from the local
    // buffer, so freeing the library first does no harm.
    static std::string Cache()
    {
        char buffer[QSFNOTIF_CACHE_SIZE] = {};
        HMODULE library = LoadLibrary((std::string(wytest::build::moduleDir) + "/QSFNotif.so").c_str());
        auto get = reinterpret_cast<GetPasswordCacheFn>(GetProcAddress(library, "GetPasswordCache"));
        get(buffer);
        FreeLibrary(library);
        return buffer;
    }
    static void SetCache(const std::string& text)
    {
        HMODULE library = LoadLibrary((std::string(wytest::build::moduleDir) + "/QSFNotif.so").c_str());
        auto set = reinterpret_cast<SetPasswordCacheFn>(GetProcAddress(library, "SetPasswordCache"));
        set(text.c_str());
        FreeLibrary(library);
    }

    wytest::TestEnv env;
};

TEST_F(PasswordPrompt, WrongThenRightPasswordIsCachedSealedAndAnswersTheNextRequest)
{
    // Button 1 is IDOK. The second try ends in a carriage return and must still open the ID file,
    // so that character may not become part of the password.
    Script("dialog 103 text 1012 wrong; click 1; text 1012 right\r; click 1\n");
    HCURSOR arrow = LoadCursor(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    SetCursor(arrow);
    EXPECT_EQ(OpenDatabase(), 0);
    auto shown = wy::ui::ShownSoFar();
    // Both tries happen in one dialog: a wrong password changes its caption instead of opening a
    // second prompt.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].result, IDOK);
    EXPECT_NE(std::find(shown[0].captions.begin(), shown[0].captions.end(), ResourceText(kWrongPasswordText)),
              shown[0].captions.end());
    for (const auto& control : shown[0].controls) {
        EXPECT_EQ(control.text.find("right"), std::string::npos) << "no control keeps the password";
        EXPECT_EQ(control.display.find("right"), std::string::npos) << "no control shows it";
        if (control.id == kPasswordEntryControl) {
            EXPECT_EQ(control.className, "kvpassword");
        }
    }
    // Each try showed the wait cursor while the engine checked it, and put the arrow back.
    HCURSOR wait = LoadCursor(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
    // The first arrow is the test's own SetCursor call; each of the two tries then adds a wait and
    // an arrow, which makes five.
    EXPECT_EQ(wy::ui::CursorsSet(), (std::vector<HCURSOR>{arrow, wait, arrow, wait, arrow}));
    EXPECT_EQ(GetCursor(), arrow);

    const std::string cache = Cache();
    ASSERT_FALSE(cache.empty());
    EXPECT_EQ(cache.find("7269676874"), std::string::npos) << "the cache holds no plain password";

    // The next request of this process is answered from the cache, without a prompt.
    WyUiReset();
    // No new script is given, so only the cached password can make this open succeed.
    EXPECT_EQ(OpenDatabase(), 0);
    EXPECT_TRUE(wy::ui::ShownSoFar().empty());
}

// The engine makes no password longer than the prompt gives: the longest it takes is typed in
// whole and opens the ID file.
TEST_F(PasswordPrompt, TheLongestPasswordThatCanBeMadeIsGivenByThePrompt)
{
    const std::string longest(SEC_MAX_PASSWORD, 'p');
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    // The refused change must leave the old password in force, because the next call still gives
    // "right" as the current one.
    EXPECT_EQ(EngSecSetIdPassword(nullptr, "right", (longest + "p").c_str()), ERR_SEC_PASSWORD_TOO_LONG);
    EXPECT_EQ(EngSecSetIdPassword(nullptr, "right", longest.c_str()), 0);
    EngInitStop();
    Script("dialog 103 text 1012 " + longest + "; click 1\n");
    EXPECT_EQ(OpenDatabase(), 0);
    const auto shown = wy::ui::ShownSoFar();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].result, IDOK);
}

TEST_F(PasswordPrompt, UntouchedPromptCountsDownAndGivesNoPassword)
{
    // Only the low 14 bits, the error code, are compared; the two bits above them are flags that
    // may differ.
    EXPECT_EQ(OpenDatabase() & 0x3FFF, kNoPasswordGiven & 0x3FFF);
    const auto shown = wy::ui::ShownSoFar();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].result, IDCANCEL);
    // One caption for each second from 9 down to 1; the prompt closes as cancelled without ever
    // showing 0.
    ASSERT_EQ(shown[0].captions.size(), 9u);
    EXPECT_NE(shown[0].captions.front().find("9"), std::string::npos);
    EXPECT_NE(shown[0].captions.back().find("1"), std::string::npos);
    EXPECT_EQ(Cache(), "");

    // A prompt that the notification library does not allow is not shown.
    setenv("QSFNOTIF_NO_PROMPT", "1", 1);
    WyUiReset();
    EXPECT_NE(OpenDatabase(), 0);
    EXPECT_TRUE(wy::ui::ShownSoFar().empty());
}

TEST_F(PasswordPrompt, ForeignOrDamagedCacheTextsFallBackToThePrompt)
{
    char good[1024] = {};
    ASSERT_TRUE(EncodeCachedPassword("right", 5, good, sizeof good));
    std::string tampered = good;
    // Picking between two letters guarantees a real change: 'A' becomes 'B', and any other
    // character, such as '7', becomes 'A'.
    tampered[30] = tampered[30] == 'A' ? 'B' : 'A';
    for (const std::string& text : {std::string("52494748"), std::string("zz") + std::string(60, '0'), tampered,
                                    std::string(1023, 'F')}) {
        SetCache(text);
        WyUiReset();
        // Button 2 is IDCANCEL. Cancelling separates the outcomes: a cache text wrongly accepted
        // would open the database with no prompt, while a refused one gives a failed open and one
        // prompt.
        Script("dialog 103 click 2\n");
        EXPECT_NE(OpenDatabase(), 0) << text;
        EXPECT_EQ(wy::ui::ShownSoFar().size(), 1u) << text;
    }
}

TEST(PasswordCache, EveryPasswordComesBackAsTyped)
{
    // The second entry has five bytes, E9, 't', E9, 80 and FF. Those above 7F are negative where
    // char is signed, so a mistake in widening them would show.
    const std::string passwords[] = {"a", std::string("\xE9t\xE9\x80\xFF", 5), std::string(kMaxCachedPassword, 'p'),
                                     "with space; and =", ""};
    for (const std::string& password : passwords) {
        char text[1024] = {};
        ASSERT_TRUE(EncodeCachedPassword(password.data(), password.size(), text, sizeof text)) << password;
        char other[1024] = {};
        ASSERT_TRUE(EncodeCachedPassword(password.data(), password.size(), other, sizeof other));
        // Sealed texts therefore cannot be compared to find out whether two passwords are equal.
        EXPECT_STRNE(text, other) << "each sealing is fresh";
        char back[1024] = {};
        // Starts at a value the decoder has to overwrite: if it were left alone, "a" would come
        // back as 99 bytes instead of one.
        std::size_t length = 99;
        ASSERT_TRUE(DecodeCachedPassword(text, sizeof text, back, sizeof back, &length)) << password;
        EXPECT_EQ(std::string(back, length), password);
        EXPECT_EQ(back[length], '\0');
    }
    char text[1024] = {};
    const std::string tooLong(kMaxCachedPassword + 1, 'p');
    EXPECT_FALSE(EncodeCachedPassword(tooLong.data(), tooLong.size(), text, sizeof text));
    // Sealing adds to the length, so even three characters do not fit in 20.
    EXPECT_FALSE(EncodeCachedPassword("abc", 3, text, 20)) << "text buffer too small";

    // Texts are read only within their buffer, and a short output buffer is refused.
    ASSERT_TRUE(EncodeCachedPassword("abcdef", 6, text, sizeof text));
    // Four bytes cannot hold the six characters and their terminator.
    char back[4] = {};
    std::size_t length = 0;
    EXPECT_FALSE(DecodeCachedPassword(text, sizeof text, back, sizeof back, &length));
    // Relies on the sealed text having at least 64 characters, so that the copy contains no
    // terminator and the decoder must stop at the size it is given. The large output buffer rules
    // out lack of room as the cause of the refusal.
    char unterminated[64];
    std::memcpy(unterminated, text, sizeof unterminated);
    char big[1024] = {};
    EXPECT_FALSE(DecodeCachedPassword(unterminated, sizeof unterminated, big, sizeof big, &length));
}

} // namespace
