// The HotSync log entries of the conduit's exceptions: which texts, contexts and traces each
// kind writes, and the status rules of Sync Manager errors.
#include "conduit_fixture.h"

#include "sync/exceptions.h"
#include "sync/resources.h"

#include "npendrel.h"

using namespace conduittest;

namespace {

class LogTextTest : public ConduitTest {
protected:
    void SetUp() override
    {
        ConduitTest::SetUp();
        AttachConduitResources();
    }
    void TearDown() override
    {
        DetachConduitResources();
        ConduitTest::TearDown();
    }
    // The one entry written since the last call.
    wy::hslog::Entry Written()
    {
        const auto entries = wy::hslog::Entries();
        EXPECT_EQ(entries.size(), 1u);
        wy::hslog::Clear();
        return entries.empty() ? wy::hslog::Entry() : entries.back();
    }
    static std::string R(UINT id) { return ResourceText(id); }
};

}  // namespace

TEST_F(LogTextTest, SyncManagerStatusRules)
{
    const std::string trace = "CPendrelConduit::OpenPalmDatabase: 1\nOpenConduit: 10\n";
    struct Case {
        std::uint32_t status;
        const char* api;
        std::string expected;
    };
    const std::string head = R(4081) + "SyncOpenDB\n" + "detail\n";
    const std::string context = R(4077) + "ctx";
    const Case cases[] = {
        {0x10004403u, "SyncOpenDB", head + "SYNCERR_TOO_MANY_FILES" + context + R(4079) + trace},
        {0x10004405u, "SyncOpenDB", R(4082)},
        {0x10004411u, "SyncOpenDB", R(4082)},
        {0x1000400Au, "SyncOpenDB", R(4083)},
        {0xFFFFFFFFu, "SyncOpenDB", R(4083)},
        {0x10006410u, "SyncOpenDB", R(4083)},
        {0x10004014u, "SyncOpenDB", head + R(3312) + context},
        {0x4013u, "SyncOpenDB", head + R(3312) + context},
        {0x4015u, "SyncOpenDB", head + "SYNCERR_REMOTE_SYS" + context + R(4079) + trace},
        {0x4003u, "SyncOpenDB", head + "SYNCERR_FILE_NOT_FOUND" + context + R(4079) + trace},
        {0x10004001u, "SyncOpenDB", head + R(3535) + context + R(4079) + trace},
        {0x4000u, "SyncOpenDB", head + R(3535) + context + R(4079) + trace},
        {0x4001u, "syncwriterec", R(4081) + R(3502) + "\ndetail\nSYNCERR_UNKNOWN" + context},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status);
        CSyncManagerAPIException e(1, "ctx", "", "detail", "CPendrelConduit::OpenPalmDatabase", 1, c.status, c.api);
        e.AddTrace("OpenConduit", 10);
        e.ReportToLog();
        const auto entry = Written();
        EXPECT_EQ(entry.text, c.expected);
        EXPECT_EQ(entry.activity, 22);
    }
}

TEST_F(LogTextTest, EachKindWritesItsPrefixBodyAndTraceRule)
{
    {
        // Internal error 10: no trace, and no longer fatal once reported.
        CBriscaInternalException e(1, "", "DoSameDeviceCheck", 1, 10);
        e.AddTrace("OpenConduit", 10);
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4080) + R(3477));
        EXPECT_EQ(e.m_Fatal, 0);
    }
    {
        CBriscaInternalException e(1, "refused", "Engage", 2, 5);
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4080) + "refused" + R(4079) + "Engage: 2\n");
    }
    {
        // A registry error shows neither the function nor the status.
        CRegistryError e("Mail", "CRegistryKey::Open", 1, "RegOpenKeyEx", 2);
        e.AddTrace("OpenConduit", 10);
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4002) + R(4079) + "CRegistryKey::Open: 1\nOpenConduit: 10\n");
    }
    {
        // A class-library error: its message, its labelled texts (text 5 is never written).
        char message[512] = {};
        WYGetErrorMessageText(0xC0000019UL, message, sizeof message, 0);
        CPendrelOBJKITException e(1, "CPendrelConduit::OpenSections", 2, 0xC0000019UL, "t1", "", "t3", "", "t5", "t6");
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4084) + message + R(4085) + "t1" + R(4087) + "t3" + R(4089) + "t6" + R(4079) +
                                      "CPendrelConduit::OpenSections: 2\n");
    }
    for (unsigned long status : {0x1728UL, 0x1908UL}) {
        // The password statuses are logged without a trace.
        char message[512] = {};
        WYGetErrorMessageText(status, message, sizeof message, 0);
        CPendrelOBJKITException e(1, "CPendrelConduit::OpenTheDatabase", 2, status);
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4084) + message);
    }
    {
        // A non-fatal exception never shows its trace.
        CSyncManagerAPIException e(0, "", "CPendrelConduit::DeleteRec", 1, 0x4003u, "SyncDeleteRec");
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4081) + "SyncDeleteRec\nSYNCERR_FILE_NOT_FOUND");
    }
    {
        char message[512] = {};
        EngMiscLoadString(0, 0x103, message, sizeof message);
        CPendrelCAPIException e(1, "", "", "NAMELookup", 1, 0xC103, "NAMELookup", "extra");
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4090) + message + R(4089) + "extra" + R(4079) + "NAMELookup: 1\n");
    }
}
