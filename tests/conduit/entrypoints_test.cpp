// The plug-in's fixed answers, the busy handler, and how a requested slow sync changes the
// sync type.
#include "conduit_fixture.h"

#include "build_paths.h"

#include "mail/mailconduit.h"
#include "sync/resources.h"

#include <cstdio>
#include <string>

using namespace conduittest;

// Tests the conduit at its outer edge and just inside it. The plain tests call the exported
// functions directly and run the hotsync program as a child process, while the fixture tests also
// use its handheld path, settings and mail engine configuration. The exports are declared by hand,
// and C linkage does not check parameter types when linking, so a changed signature must be
// changed here too.
extern "C" std::uint32_t GetConduitVersion();
extern "C" long GetConduitName(char* buffer, std::uint16_t size);
extern "C" std::int32_t ConduitDllMain(void* module, std::uint32_t reason, void* reserved);

TEST(ConduitEntryPoints, VersionIs0x101AndEveryLibraryStartAndStopSucceeds)
{
    EXPECT_EQ(GetConduitVersion(), 0x101u);
    for (std::uint32_t reason : {wy::hotsync::kDllProcessAttach, wy::hotsync::kDllThreadAttach,
                                 wy::hotsync::kDllThreadDetach, wy::hotsync::kDllProcessDetach})
        EXPECT_EQ(ConduitDllMain(nullptr, reason, nullptr), 1);
}

// `hotsync --version` prints the conduit's version as a version reads, not its version word.
TEST(ConduitEntryPoints, TheHotSyncProgramPrintsTheConduitsVersion)
{
    const std::string command = std::string("'") + wytest::build::hotsyncProgram + "' --conduit '" +
                                wytest::build::conduitModule + "' --version";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string printed;
    char line[256];
    while (std::fgets(line, sizeof line, out))
        printed += line;
    // pclose waits for the child and returns its wait status; 0 means it exited normally with code
    // 0.
    EXPECT_EQ(pclose(out), 0);
    EXPECT_EQ(printed, "version 1.1\n");
}

class ConduitRoadTest : public ConduitTest {};

TEST_F(ConduitRoadTest, NameComesFromTheResourceLibraryAndFitsTheBuffer)
{
    // Shorter than the name on purpose: room for five characters and the terminating null, hence
    // substr(0, 5) below.
    char name[6];
    EXPECT_EQ(GetConduitName(name, sizeof name), 0);
    HMODULE resources = LoadLibrary("Qrpk10EN.dll");
    char full[256] = {};
    LoadString(resources, 4000, full, sizeof full);
    FreeLibrary(resources);
    EXPECT_EQ(std::string(name), std::string(full).substr(0, 5));
    // The test frees the library it loaded itself, so a difference here would come from
    // GetConduitName.
    EXPECT_EQ(WyModuleLoads("Qrpk10EN"), WyModuleFrees("Qrpk10EN"));
}

TEST_F(ConduitRoadTest, BusyHandlerYieldsOnceAndAnswersZeroWithoutAPreviousHandler)
{
    WySyncSetHandheld(handheld_.c_str());
    EXPECT_EQ(_SignalBusy(3), 0);
    EXPECT_EQ(WySyncCalls("SyncYieldCycles"), 1u);
}

TEST_F(ConduitRoadTest, RequestedSlowSyncReplacesOnlyAFastOne)
{
    struct Case {
        std::uint32_t current, requested, result;
    };
    // A request of 1 takes effect only over 0, so {3, 1} stays 3 and {2, 1} stays 2. Requests of 3
    // and 0 replace what is there: {1, 3} gives 3 and {3, 0} gives 0.
    const Case cases[] = {{0, 1, 1}, {3, 1, 3}, {2, 1, 2}, {1, 1, 1}, {0, 3, 3}, {1, 3, 3}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " <- " << c.requested);
        auto props = Properties(Settings(c.current));
        CPendrelMailConduit conduit(props.data());
        conduit.SetSyncType(c.requested);
        // The conduit changes the sync type in the caller's own properties buffer, so the result
        // is read from there.
        EXPECT_EQ(Read32(props, 0), c.result);
    }
}

TEST_F(ConduitRoadTest, ServerNamesCompareByTheirAbbreviatedFirstPartWithoutCase)
{
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    struct Case {
        const char* name;
        const char* normalized;
    };
    // A leading "CN=" is dropped, the first slash or backslash ends the name, and the rest is
    // lowercased; an empty name stays empty.
    const Case cases[] = {
        {"CN=Mail1/O=Acme", "mail1"}, {"Mail1/Acme", "mail1"}, {"MAIL1", "mail1"},
        {"Mail1\\Backup", "mail1"},   {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYString name(c.name);
        NormalizeServerName(&session, name);
        EXPECT_EQ(std::string(static_cast<const char*>(name)), c.normalized);
    }
    session.Term(0);
}
