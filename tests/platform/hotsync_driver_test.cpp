// The HotSync Manager driver: loading a conduit, the blocks it builds, the script, the command
// line and the log, with a small conduit built for these tests.
#include "hotsyncdriver.h"
#include "pdbfile.h"
#include "syncmgr.h"
#include "win32module.h"
#include "win32script.h"
#include "wytest.h"
#include "build_paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

using namespace wy::hotsync;

TEST(HotSyncDriver, BlocksHoldTheirFieldsAtTheirByteOffsets) {
    SyncSettings s;
    s.syncType = kPCtoHH;
    s.userFolder = "/home/ann/Ann";
    s.userName = "Ann";
    s.creator = 0x6D61696C;
    s.cardNo = 1;
    s.dbType = 0x44415441;
    s.firstSync = 2;
    std::vector<std::uint8_t> props = BuildSyncProperties(s);
    // The last field checked, the first-sync value, starts at 926 and takes four bytes, so the
    // block needs at least 930.
    ASSERT_GE(props.size(), 930u);
    EXPECT_EQ(ReadU32(props, 0), 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&props[4]), "/home/ann/Ann/");  // ends in a separator
    EXPECT_STREQ(reinterpret_cast<const char*>(&props[516]), "Ann");
    EXPECT_EQ(props[908], 0x6C);  // little-endian
    EXPECT_EQ(ReadU32(props, 908), 0x6D61696Cu);
    EXPECT_EQ(props[912], 1);
    // The card number is a single byte at 912, and the database type follows at 914, which is not
    // a multiple of four. The fields go by byte offset, not by a compiler's natural alignment.
    EXPECT_EQ(ReadU32(props, 914), 0x44415441u);
    EXPECT_EQ(ReadU32(props, 926), 2u);
    // A name as long as its field leaves no room for the terminating zero, so it is refused and
    // not cut short.
    s.userName = std::string(kPropsUserNameSize, 'u');
    EXPECT_THROW(BuildSyncProperties(s), std::length_error);

    std::vector<std::uint8_t> prefs = BuildPreferences(6);
    EXPECT_EQ(ReadU32(prefs, 0x204), 0u);
    EXPECT_EQ(ReadU32(prefs, 0x208), 6u);
}

TEST(HotSyncDriver, RunsAConduitAndCollectsItsLog) {
    wytest::TempDir handheld, user;
    Driver driver;
    std::string error;
    ASSERT_TRUE(driver.Load(wytest::build::fixtureConduit, &error)) << error;
    driver.SetHandheld(handheld.path());
    driver.SetCommandLine("hotsync -v");
    // The fixture asks one Yes/No question; "no" gives IDNO, logged below as "answer 7".
    ASSERT_TRUE(driver.SetScript("messagebox no\n", &error)) << error;
    SyncSettings s;
    s.userFolder = user.path();
    s.userName = "Ann";
    std::vector<std::uint8_t> props;
    EXPECT_EQ(driver.Sync(s, &props), 0);
    // The settings leave the sync type at 0, and the fixture turns a 0 into 1 in the block it is
    // handed.
    EXPECT_EQ(ReadU32(props, 0), 1u);  // the conduit's change of the block comes back
    // Each line is the activity number, a tab and the text. The "verbose" line is there because
    // the command line holds "-v".
    const std::string expected = "19\t\n"
                                 "-1\ttype 0 folder " + user.path() + "/ user Ann creator 6D61696C card 0 dbtype 44415441 first 0\n"
                                 "-1\tcreated FixtureDB\n"
                                 "-1\twrote record 1 status 0\n"
                                 "-1\tanswer 7\n"
                                 "-1\tverbose\n"
                                 "20\tFixture\n";
    EXPECT_EQ(Driver::FormatLog(driver.Log()), expected);
    wy::pdb::Database db;
    ASSERT_TRUE(wy::pdb::Read(handheld.file("FixtureDB.pdb"), &db));
    EXPECT_EQ(db.records.size(), 1u);
    // The fixture registered itself during the run and must have unregistered before it returned.
    EXPECT_EQ(WySyncRegistered(), 0);

    // A second run starts the log afresh (here with another conduit's line before it); the
    // unscripted box takes its default (Yes).
    driver.SetCommandLine("");
    driver.SetEarlierLog({wy::hslog::Entry{"Address book: done", 20, 0}});
    EXPECT_EQ(driver.Sync(s), 0);
    auto log = driver.Log();
    // The earlier line, the start, the settings, the record, the answer and the end. FixtureDB
    // exists by now and "-v" is gone, so "created" and "verbose" are missing, and the record
    // written is number 2.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].text, "Address book: done");
    EXPECT_EQ(log[3].text, "wrote record 2 status 0");
    EXPECT_EQ(log[4].text, "answer 6");

    std::string name;
    EXPECT_EQ(driver.Name(&name), 0);
    EXPECT_EQ(name, "Pendrel Mail");
    // A buffer of 5 holds four characters and the terminating zero.
    EXPECT_EQ(driver.Name(&name, 5), 0);
    EXPECT_EQ(name, "Pend");
    EXPECT_EQ(driver.Version(), 0x101u);
}

TEST(HotSyncDriver, ConfigureSeesTheSelectedUserAndChangesThePreferenceBlock) {
    Driver driver;
    std::string error;
    ASSERT_TRUE(driver.Load(wytest::build::fixtureConduit, &error)) << error;
    // The fixture reads this name from the combo box of the "Custom" window and logs it, which is
    // how the test sees that it arrived.
    driver.SetConfigureUser("Bob Smith");
    std::vector<std::uint8_t> prefs = BuildPreferences(0);
    // Emptied first, so that the single line counted below is the one Configure adds.
    wy::hslog::Clear();
    EXPECT_EQ(driver.Configure(&prefs), 0);
    EXPECT_EQ(ReadU32(prefs, kPrefsKind), 1u);
    EXPECT_EQ(ReadU32(prefs, kPrefsSyncType), 6u);
    ASSERT_EQ(driver.Log().size(), 1u);
    EXPECT_EQ(driver.Log()[0].text, "Bob Smith");
}

TEST(HotSyncDriver, TheLibraryStartRunsOnLoadAndItsRefusalKeepsTheConduitOut) {
    // The test maps the same module the driver loads, to read the fixture's own count.
    void* self = ::dlopen(wytest::build::fixtureConduit, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(self, nullptr);
    // RTLD_NODELETE keeps the module and its counter mapped, so this pointer can still be read
    // after the driver has let go of it.
    auto* attached = static_cast<int*>(::dlsym(self, "FixtureAttached"));
    ASSERT_NE(attached, nullptr);
    // The checks compare with this value and not with 0, since the count belongs to the process
    // and earlier tests may have loaded the fixture.
    const int before = *attached;
    std::string error;
    {
        Driver driver;
        ASSERT_TRUE(driver.Load(wytest::build::fixtureConduit, &error)) << error;
        EXPECT_EQ(*attached, before + 1);
    }
    // The driver's destructor unloads the conduit, and the detach call takes back what the attach
    // call added.
    EXPECT_EQ(*attached, before);

    ::setenv("WY_FIXTURE_REFUSE_START", "1", 1);
    Driver driver;
    EXPECT_FALSE(driver.Load(wytest::build::fixtureConduit, &error));
    ::unsetenv("WY_FIXTURE_REFUSE_START");
    EXPECT_NE(error.find("refused to load"), std::string::npos);
    EXPECT_FALSE(driver.Loaded());
    // A refused start returns before it counts. A detach call after the refusal would leave the
    // count one too low.
    EXPECT_EQ(*attached, before);
    ::dlclose(self);
}

TEST(HotSyncDriver, AConduitThatCannotBeLoadedIsReported) {
    wytest::TempDir dir;
    Driver driver;
    std::string error;
    EXPECT_FALSE(driver.Load(dir.file("missing.so"), &error));
    EXPECT_NE(error.find("cannot load"), std::string::npos);
    EXPECT_FALSE(driver.Loaded());
    EXPECT_EQ(driver.Sync(SyncSettings()), -1);
    // A shared object without the entry point is no conduit.
    char path[4096];
    // The resource library is a real shared object that lacks OpenConduit, so this load gets past
    // the opening and fails on the entry point.
    ASSERT_GT(WyModuleResolve("Qrpk10EN.dll", path, sizeof path), 0u);
    EXPECT_FALSE(driver.Load(path, &error));
    EXPECT_NE(error.find("OpenConduit"), std::string::npos);
    // A script can be parsed with no conduit loaded, and the error is the script parser's own
    // message.
    EXPECT_FALSE(driver.SetScript("dialog", &error));
    EXPECT_EQ(error, "line 1: dialog needs a template number");
}
