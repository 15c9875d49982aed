// Engine start and stop, configuration discovery and entries, message strings.
#include "npendrel.h"
#include "npendrel_test.h"
#include "wytest.h"
#include "build_paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn below, so that the child process runs with this process's environment.
extern char** environ;

TEST(EngineInit, MissingConfigurationIs421) {
    wytest::TempDir dir;
    EXPECT_EQ(EngInitStartFromConfig(dir.file("none.ini").c_str()), ERR_NO_INI);
    EXPECT_EQ(EngInitStartFromConfig(nullptr), ERR_NO_INI);
    ::setenv("PENDREL_INI", dir.file("none.ini").c_str(), 1);
    // The variable names a file that is not there, and the start reports the same status as for an
    // explicit path or a null one.
    EXPECT_EQ(EngInitStart(0, nullptr), ERR_NO_INI);
    ::unsetenv("PENDREL_INI");
}

// A data directory that is not there (or is a file) fails the start, named with the entry and
// the configuration file, and leaves the engine stopped; once it is there the start works.
TEST(EngineInit, TheStartNamesADataDirectoryThatIsNotThere) {
    wytest::TempDir dir;
    const std::string ini = dir.file("PENDREL.INI");
    // A regular file, so the second pass has a path that exists but cannot serve as a directory;
    // in the first pass "data" is not there at all.
    std::ofstream(dir.file("afile")) << "x";
    for (const char* entry : {"data", "afile"}) {
        SCOPED_TRACE(entry);
        // The stream is a temporary that ends with this statement, so the text is flushed and the
        // file closed before the engine reads it. Directory is relative here, and the message
        // expected below has it resolved against the folder of the configuration file.
        std::ofstream(ini) << "[Pendrel]\nDirectory=" << entry << "\n";
        EXPECT_EQ(EngInitStartFromConfig(ini.c_str()), ERR_NO_FOLDER);
        char message[512];
        EXPECT_EQ(EngMiscGetLastError(message, sizeof message), ERR_NO_FOLDER);
        EXPECT_EQ(std::string(message), "The folder for the file does not exist: " + dir.file(entry) +
                                            " (the data directory, Directory in " + ini + ")");
        // A refused stop shows that the failed start was not counted; otherwise the engine would
        // count as started for the tests that follow in this process.
        EXPECT_EQ(EngInitStop(), ERR_NOT_STARTED);
    }
    ASSERT_EQ(::mkdir(dir.file("data").c_str(), 0700), 0);
    std::ofstream(ini) << "[Pendrel]\nDirectory=data\n";
    ASSERT_EQ(EngInitStartFromConfig(ini.c_str()), NOERROR);
    EXPECT_EQ(EngInitStop(), NOERROR);
}

TEST(EngineInit, DiscoveryThroughTheEnvironmentAndTheWorkingFolder) {
    wytest::TestEnv env({{"Marker", "from-env"}});
    ::setenv("PENDREL_INI", env.iniPath().c_str(), 1);
    ASSERT_EQ(EngInitStart(0, nullptr), 0);
    char buf[64];
    EXPECT_TRUE(EngEnvGetString("Marker", buf, sizeof buf));
    EXPECT_STREQ(buf, "from-env");
    EXPECT_EQ(EngInitStop(), 0);
    ::unsetenv("PENDREL_INI");

    // The working folder belongs to the whole process, so it is kept here and put back at the end.
    // Between the two chdir calls the checks are EXPECT, which go on after a failure; an ASSERT
    // would return and leave later tests in the temporary folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(env.dir().c_str()), 0);
    EXPECT_EQ(EngInitStart(0, nullptr), 0);
    EXPECT_TRUE(EngEnvGetString("marker", buf, sizeof buf));  // names ignore case
    EXPECT_EQ(EngInitStop(), 0);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(EngineInit, StartsNestAndThreadStartsNeedAStartedEngine) {
    wytest::TestEnv env;
    EXPECT_EQ(EngInitThreadStart(), ERR_NOT_STARTED);
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    // The count goes 1, 2 with these two starts. The first stop below takes it to 1, where entries
    // can still be read, the second to 0, and the third has nothing left to stop.
    ASSERT_EQ(EngInitStart(0, nullptr), 0);  // started again: counts only
    EXPECT_EQ(EngInitThreadStart(), 0);
    EXPECT_EQ(EngInitThreadStop(), 0);
    EXPECT_EQ(EngInitStop(), 0);
    EXPECT_EQ(EngEnvGetInt("Missing"), 0);  // still started
    EXPECT_EQ(EngInitStop(), 0);
    EXPECT_EQ(EngInitStop(), ERR_NOT_STARTED);
}

// A process may end at any point: with the engine started (open database, locked memory, an
// unread table given out), or stopping it from an exit handler that runs after the engine's
// statics were torn down. Under the sanitizers a use of freed memory ends it with a nonzero status.
TEST(EngineInit, ProcessExitWithTheEngineStartedOrStoppedAtExitIsClean) {
    for (const char* mode : {"exit", "atexit"}) {
        wytest::TestEnv env;
        const std::string probe = wytest::build::engineExitProbe;
        // posix_spawn takes pointers to non-const char, hence the casts. The probe and env objects
        // must outlive the call, since c_str() only points into named strings or what env returns,
        // and the list must end with a null pointer.
        char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(mode),
                        const_cast<char*>(env.iniPath().c_str()), const_cast<char*>(env.dir().c_str()), nullptr};
        pid_t pid = 0;
        // The exit happens in a process of its own, since ending this one would end the test run
        // with it.
        ASSERT_EQ(posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, environ), 0) << mode;
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid) << mode;
        // The exit status below means something only if the child exited by itself. The signal
        // number is worked out only when this check fails, as the streamed text of a passing check
        // is not evaluated.
        EXPECT_TRUE(WIFEXITED(status)) << mode << " ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << mode;
    }
}

TEST(EngineInit, LastStopInvalidatesHandles) {
    wytest::TestEnv env;
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    MEMHANDLE h;
    ASSERT_EQ(EngMemAlloc(0, 8, &h), 0);
    EngInitStop();
    EXPECT_EQ(EngMemLock(h), nullptr);
}

TEST(EngineEnv, GetAndSetEntriesAreWrittenBackWhole) {
    wytest::TestEnv env({{"Number", "42"}, {"Hex", "0x10"}, {"Negative", "-7"}, {"Text", "a=b c"}});
    // The second Number stands in another section, so reading 42 below shows that the lookup keeps
    // to its own section and does not take the last entry of that name.
    wytest::writeFile(env.iniPath(), wytest::readFile(env.iniPath()) + "[Other]\nNumber=99\n");
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    EXPECT_EQ(EngEnvGetInt("Number"), 42);
    EXPECT_EQ(EngEnvGetInt("Hex"), 16);
    EXPECT_EQ(EngEnvGetInt("Negative"), -7);
    // The value "a=b c" has no number at its start, which reads as 0, just as a missing entry
    // does.
    EXPECT_EQ(EngEnvGetInt("Text"), 0);
    // Five bytes hold four characters and the terminating zero, so "a=b c" comes back as "a=b ".
    // The failed lookup after it must also clear the buffer, or the old text would remain.
    char buf[5];
    EXPECT_TRUE(EngEnvGetString("Text", buf, sizeof buf));
    EXPECT_STREQ(buf, "a=b ");  // cut to the buffer
    EXPECT_FALSE(EngEnvGetString("Absent", buf, sizeof buf));
    EXPECT_STREQ(buf, "");

    EXPECT_EQ(EngEnvSetString("Text", "changed"), 0);
    EXPECT_EQ(EngEnvSetInt("Fresh", 12), 0);
    // Entries are lines of text, so a line break in a name or a value would split one entry into
    // two; both are refused.
    EXPECT_EQ(EngEnvSetString("Bad\nName", "x") & ERR_MASK, ERR_BAD_PARAM);
    EXPECT_EQ(EngEnvSetString("Name", "two\nlines") & ERR_MASK, ERR_BAD_PARAM);
    EngInitStop();

    std::string text = wytest::readFile(env.iniPath());
    EXPECT_NE(text.find("Text=changed\n"), std::string::npos);
    EXPECT_NE(text.find("Fresh=12\n"), std::string::npos);
    // Appended at the end of the file, Fresh would fall under [Other] and the read after the
    // restart would not find it.
    EXPECT_LT(text.find("Fresh=12"), text.find("[Other]"));  // stays in its section
    EXPECT_NE(text.find("[Other]\nNumber=99"), std::string::npos);
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    EXPECT_EQ(EngEnvGetInt("Fresh"), 12);
    EngInitStop();
}

TEST(EngineEnv, EntriesAreFoundByNameInTheirSectionWhateverTheCaseAndTheBlanks) {
    wytest::TestEnv env;
    // "[ pendrel ]" reopens the engine's section despite its blanks and lower case, so After is
    // found, while [PendrelX] merely starts with the same name and More is not. Blanks around the
    // name Spaced are dropped; those in its value stay, but the carriage return goes.
    wytest::writeFile(env.iniPath(), wytest::readFile(env.iniPath()) +
                                         "  Spaced\t = kept as written \r\n;Comment=1\n#Hash=2\n"
                                         "[Other]\nOnlyThere=3\n  [ pendrel ]  \nAfter=4\n[PendrelX]\nMore=5\n");
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    const struct {
        const char* name;
        const char* value;  // nullptr: not found
    } cases[] = {{"spaced", " kept as written "}, {"SPACED", " kept as written "}, {";Comment", nullptr},
                 {"#Hash", nullptr}, {"OnlyThere", nullptr}, {"after", "4"},
                 {"More", nullptr}, {"Space", nullptr}};
    for (const auto& c : cases) {
        char buf[64];
        EXPECT_EQ(EngEnvGetString(c.name, buf, sizeof buf), c.value != nullptr) << c.name;
        EXPECT_STREQ(buf, c.value ? c.value : "") << c.name;
    }
    // A change is written in place under the name as it stands.
    EXPECT_EQ(EngEnvSetString("SPACED", "new"), 0);
    EngInitStop();
    // The line break before the name shows that the old indentation is gone; the name keeps the
    // file's spelling, not the capitals used in the call.
    EXPECT_NE(wytest::readFile(env.iniPath()).find("\nSpaced=new\n"), std::string::npos);
}

// A configuration file that is missing, empty or unreadable is reported as such, naming the
// file tried. (Rewrites that fail: fileio_test.cpp.)
TEST(EngineInit, AMissingEmptyOrUnreadableConfigurationSaysWhichFile) {
    wytest::TempDir dir;
    const std::string ini = dir.file("PENDREL.INI");
    // Each case starts from no file at all. remove_all takes away a file or a folder and accepts
    // that nothing is there. A start that succeeds is stopped at once, so that the next case does
    // not merely add to the count.
    auto startWith = [&](const std::function<void()>& prepare) {
        std::filesystem::remove_all(ini);
        prepare();
        STATUS st = EngInitStartFromConfig(ini.c_str());
        if (st == NOERROR) EngInitStop();
        char text[512];
        EngMiscGetLastError(text, sizeof text);
        return std::make_pair(st, std::string(text));
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        STATUS status;
        const char* message;
    } cases[] = {
        {"missing", [] {}, ERR_NO_INI, "Unable to find the configuration file PENDREL.INI"},
        {"empty", [&] { wytest::writeFile(ini, ""); }, ERR_INI_EMPTY, "The configuration file is empty"},
        {"blank", [&] { wytest::writeFile(ini, " \n\t\r\n"); }, ERR_INI_EMPTY, "The configuration file is empty"},
        {"a folder", [&] { std::filesystem::create_directory(ini); }, ERR_INI_READ,
         "Unable to read the configuration file"},
        {"a read error",
         [&] {
             wytest::writeFile(ini, "[Pendrel]\n");
             // The file itself is sound here; the injected fault makes the read fail, which must
             // give the same status as a folder in its place.
             EngTestFailFile(FILE_OP_READ, 1, 1, FILE_FAULT_IO, "PENDREL.INI");
         },
         ERR_INI_READ, "Unable to read the configuration file"},
        {"only a section", [&] { wytest::writeFile(ini, "[Pendrel]\n"); }, NOERROR, ""},
    };
    for (const Case& c : cases) {
        auto result = startWith(c.prepare);
        // Cleared after every case, so that an injected fault cannot reach the next start.
        EngTestClearFileFailures();
        EXPECT_EQ(result.first, c.status) << c.what;
        EXPECT_EQ(result.second, c.status ? std::string(c.message) + ": " + ini : "") << c.what;
    }
}

// A configuration file named relative to the working folder is named by its full path, also
// from the root folder ("/PENDREL.INI", not "//PENDREL.INI").
TEST(EngineInit, ARelativeConfigurationIsNamedByItsFullPath) {
    wytest::TempDir dir;
    const std::string before = std::filesystem::current_path();
    for (const std::string& folder : {std::string("/"), dir.path()}) {
        std::filesystem::current_path(folder);
        // Asked for again after the change, because the system may give the folder back under
        // another spelling, for example with symbolic links resolved.
        const std::string here = std::filesystem::current_path();
        const STATUS st = EngInitStartFromConfig("PENDREL-MISSING.INI");
        char text[512];
        EngMiscGetLastError(text, sizeof text);
        // Put back before the checks, so that the working folder is restored whatever they find.
        std::filesystem::current_path(before);
        EXPECT_EQ(st, ERR_NO_INI) << folder;
        EXPECT_EQ(std::string(text), "Unable to find the configuration file PENDREL.INI: " + here +
                                         (here == "/" ? "" : "/") + "PENDREL-MISSING.INI");
    }
}

TEST(EngineMessages, StringsByNumber) {
    char buf[256];
    // The result is the length without the terminating zero: 9 for "-Default-", and 3 when a
    // buffer of 4 bytes cuts it to "-De".
    EXPECT_EQ(EngMiscLoadString(0, 1093, buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "-Default-");
    EXPECT_GT(EngMiscLoadString(0, ERR_ITEM_NOT_FOUND, buf, sizeof buf), 0);
    EXPECT_EQ(EngMiscLoadString(0, 0x3FFE, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    char small[4];
    EXPECT_EQ(EngMiscLoadString(0, 1093, small, sizeof small), 3);
    EXPECT_STREQ(small, "-De");
}

// Every status the engine defines (npendrel_status.h) has a message text.
TEST(EngineMessages, EveryStatusHasAText) {
    const std::string header = wytest::build::engineStatusHeader;
    const std::string text = wytest::readFile(header);
    ASSERT_FALSE(text.empty()) << header;
    int codes = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string define, name, value;
        // A line with fewer than three words leaves value empty and is skipped below, as are
        // ERR_MASK and names whose value does not start with a digit.
        words >> define >> name >> value;
        if (define != "#define" || name.rfind("ERR_", 0) != 0 || name == "ERR_MASK" || value.empty() ||
            !std::isdigit(static_cast<unsigned char>(value[0])))
            continue;
        // Base 0 lets the prefix decide, so both decimal and 0x values are read.
        const WORD code = static_cast<WORD>(std::stoul(value, nullptr, 0));
        char buf[512];
        EXPECT_GT(EngMiscLoadString(0, code, buf, sizeof buf), 0) << name;
        ++codes;
    }
    // Without this, a header in which no line matched would pass with nothing checked.
    EXPECT_GT(codes, 50);  // the header was read
}
