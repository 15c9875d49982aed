// Libraries loaded by name: the resource library, the notification library (by the path the
// registry gives), the engine's password function, and a library that is not there.
#include "qsfnotif.h"
#include "win32module.h"
#include "wyresources.h"
#include "wytest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Drives the loader through its Win32-style calls: LoadLibrary by name or path, GetProcAddress for
// a function, LoadString for text, FreeLibrary at the end. The loader counts loads and frees per
// module, and the tests compare these counts with the calls they made, so each successful load
// needs its matching free. Function pointers belong to one load and are looked up again after the
// next. The last test also steers the notification library through environment variables, which it
// removes before it ends.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::string resolved(const char* name) {
    char path[4096];
    WyModuleResolve(name, path, sizeof path);
    return path;
}

}  // namespace

TEST(Modules, TheResourceLibraryLoadsByNameAndGivesItsStrings) {
    // The counts are taken first and compared as differences at the end, so loads made earlier in
    // the same process do not matter.
    const DWORD loads = WyModuleLoads("Qrpk10EN.dll"), frees = WyModuleFrees("Qrpk10EN.dll");
    HMODULE resources = LoadLibrary("Qrpk10EN.dll");
    ASSERT_NE(resources, nullptr);
    char buffer[64];
    // The result is the length without the terminator: "Pendrel Mail" has 12 characters.
    EXPECT_EQ(LoadString(resources, 4000, buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "Pendrel Mail");
    EXPECT_EQ(LoadString(resources, 4000, buffer, 5), 4);  // cut to the buffer, terminated
    EXPECT_STREQ(buffer, "Pend");
    // An unknown number gives 0 and also empties the buffer, so "Pend" from the call before does
    // not linger.
    EXPECT_EQ(LoadString(resources, 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // Every number the conduit formats with arguments carries the conversions it expects.
    auto table = reinterpret_cast<WyResourceStringFn>(GetProcAddress(resources, "WyResourceString"));
    ASSERT_NE(table, nullptr);
    // Each number is paired with its conversion letters in argument order: "dd" stands for two
    // integers, "ss" for two strings.
    const struct {
        unsigned id;
        const char* conversions;
    } formats[] = {{3443, "s"}, {3516, "s"}, {3526, "d"}, {3529, "dd"}, {3545, "s"}, {4019, "s"}, {4021, "s"},
                   {4023, "ddddd"}, {4024, "ddddd"}, {4068, "s"}, {4069, "s"}, {4071, "s"}, {4072, "s"}, {4073, "ss"},
                   {4172, "s"}, {4173, "s"}, {4174, "s"}, {4175, "s"}, {4176, "s"}, {4177, "s"}, {4178, "s"}};
    for (const auto& f : formats) {
        std::string found;
        // Collects the character right after each percent sign, so a width as in "%5d" would show
        // up as '5' and fail. A missing string leaves found empty, which fails too, as no expected
        // list is empty.
        for (const char* p = table(f.id); p && *p; ++p)
            if (*p == '%' && p[1])
                found += *++p;
        EXPECT_EQ(found, f.conversions) << f.id;
    }
    for (unsigned id = 4026; id <= 4031; ++id)
        EXPECT_NE(table(id), nullptr) << id;
    EXPECT_TRUE(FreeLibrary(resources));
    EXPECT_EQ(WyModuleLoads("Qrpk10EN.dll"), loads + 1);
    // The lower-case name without its extension reaches the same counter as "Qrpk10EN.dll".
    EXPECT_EQ(WyModuleFrees("qrpk10en"), frees + 1);
    EXPECT_EQ(WyModulesLoaded(), 0u);
}

TEST(Modules, AMissingLibraryOrFunctionIsAnAnswerNotACrash) {
    // Cleared so that the code checked next can only come from the failing load.
    SetLastError(0);
    EXPECT_EQ(LoadLibrary("Qrpk10XX.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // A wrong folder in the path is not made good by finding the library's name elsewhere.
    EXPECT_EQ(LoadLibrary("/nowhere\\QSFNotif.dll"), nullptr);
    EXPECT_EQ(LoadLibrary(""), nullptr);
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
    HMODULE resources = LoadLibrary("Qrpk10EN.dll");
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(GetProcAddress(resources, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // Starts non-empty, so the check below proves that a null module still gets the buffer
    // terminated.
    char buffer[8] = "x";
    EXPECT_EQ(LoadString(nullptr, 4000, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    FreeLibrary(resources);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Modules, TheEnginesPasswordFunctionIsFoundByName) {
    HMODULE engine = LoadLibrary("NPENDREL.DLL");
    ASSERT_NE(engine, nullptr) << resolved("NPENDREL.DLL");
    EXPECT_NE(GetProcAddress(engine, "KFMSetPasswordFromPrompt"), nullptr);
    EXPECT_TRUE(FreeLibrary(engine));
}

TEST(Modules, TheNotificationLibraryKeepsItsFlagAndCacheBetweenLoadsAndTheCacheOffDisk) {
    wytest::TempDir state;
    // Set before the first load: a fresh folder holds no flag file, so the defaults checked below
    // are what the library answers.
    setenv("QSFNOTIF_DIR", state.path().c_str(), 1);
    // The conduit appends "\QSFNotif.dll" to the folder the registry names.
    const std::string path = folderOf(resolved("QSFNotif.dll")) + "\\QSFNotif.dll";
    HMODULE notif = LoadLibrary(path.c_str());
    ASSERT_NE(notif, nullptr) << path;
    auto getSame = reinterpret_cast<GetIsSameDeviceFn>(GetProcAddress(notif, "GetIsSameDevice"));
    auto setSame = reinterpret_cast<SetIsSameDeviceFn>(GetProcAddress(notif, "SetIsSameDevice"));
    auto getCache = reinterpret_cast<GetPasswordCacheFn>(GetProcAddress(notif, "GetPasswordCache"));
    auto setCache = reinterpret_cast<SetPasswordCacheFn>(GetProcAddress(notif, "SetPasswordCache"));
    ASSERT_TRUE(getSame && setSame && getCache && setCache);
    EXPECT_EQ(getSame(), 1);
    char cache[QSFNOTIF_CACHE_SIZE];
    // An empty cache still counts as an answer: the result is 1 and the text is empty.
    EXPECT_EQ(getCache(cache), 1);
    EXPECT_STREQ(cache, "");
    setSame(0);
    setCache("C1E2A3B4");
    FreeLibrary(notif);

    notif = LoadLibrary(path.c_str());
    ASSERT_NE(notif, nullptr);
    getSame = reinterpret_cast<GetIsSameDeviceFn>(GetProcAddress(notif, "GetIsSameDevice"));
    getCache = reinterpret_cast<GetPasswordCacheFn>(GetProcAddress(notif, "GetPasswordCache"));
    setCache = reinterpret_cast<SetPasswordCacheFn>(GetProcAddress(notif, "SetPasswordCache"));
    // The 0 set before the unload replaces the default of 1, and the cache text returns with it.
    EXPECT_EQ(getSame(), 0);
    getCache(cache);
    EXPECT_STREQ(cache, "C1E2A3B4");
    struct stat sb;
    ASSERT_EQ(stat(state.file("samedevice").c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    EXPECT_EQ(wytest::readFile(state.file("samedevice")), "0");
    // Nothing of the cache reaches the folder: the flag's file is all there is.
    for (const auto& entry : std::filesystem::directory_iterator(state.path()))
        EXPECT_EQ(entry.path().filename().string(), "samedevice");
    // A cache file planted in the folder is never read.
    wytest::writeFile(state.file("passwordcache"), "PLANTED");
    // With the planted file in place, an emptied cache must read as empty and not fall back to the
    // file.
    setCache("");
    getCache(cache);
    EXPECT_STREQ(cache, "");
    setCache(std::string(QSFNOTIF_CACHE_SIZE, 'A').c_str());  // too long: the cache is emptied
    getCache(cache);
    EXPECT_STREQ(cache, "");
    setenv("QSFNOTIF_NO_PROMPT", "1", 1);
    // The variable is set after the load and still turns the answer from 1 to 0, so it is looked
    // at during the call.
    EXPECT_EQ(getCache(cache), 0);
    unsetenv("QSFNOTIF_NO_PROMPT");
    FreeLibrary(notif);
    // These counts are absolute: another successful load of this library earlier in the process
    // would break them.
    EXPECT_EQ(WyModuleLoads("QSFNotif.dll"), 2u);
    EXPECT_EQ(WyModuleFrees("QSFNotif.dll"), 2u);
    unsetenv("QSFNOTIF_DIR");
}
