// The HotSync log entries of the conduit's exceptions: one line each, with the texts and
// contexts each kind writes, the status rules of Sync Manager errors and the advice by status.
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
    // One line: what the conduit was doing, the status in words, the context, what to do; never
    // the interface's or the status's name, nor the trace.
    struct Case {
        std::uint32_t status;
        const char* api;
        std::string expected;
    };
    const std::string head = R(4081) + "detail. ";
    const std::string context = R(4077).substr(1) + "ctx.";
    const Case cases[] = {
        {0x10004403u, "SyncOpenDB", head + R(4164) + " " + context + " " + R(4156)},
        {0x10004405u, "SyncOpenDB", R(4082) + " " + R(4156)},
        {0x10004411u, "SyncOpenDB", R(4082) + " " + R(4156)},
        {0x1000400Au, "SyncOpenDB", R(4083)},
        {0xFFFFFFFFu, "SyncOpenDB", R(4083)},
        {0x10006410u, "SyncOpenDB", R(4083)},
        {0x10004014u, "SyncOpenDB", head + R(3312) + " " + context + " " + R(4154)},
        {0x4013u, "SyncOpenDB", head + R(3312) + " " + context + " " + R(4154)},
        {0x4015u, "SyncOpenDB", head + R(4163) + " " + context + " " + R(4155)},
        {0x4003u, "SyncOpenDB", head + R(4160) + " " + context + " " + R(4156)},
        {0x10004001u, "SyncOpenDB", head + R(3535) + " " + context + " " + R(4156)},
        {0x4000u, "SyncOpenDB", head + R(3535) + " " + context + " " + R(4156)},
        {0x4001u, "syncwriterec", R(4081) + R(3502) + ". detail. " + R(3535) + " " + context + " " + R(4156)},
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

TEST_F(LogTextTest, EachKindWritesOneLineWithoutItsTrace)
{
    {
        // Internal error 10: no longer fatal once reported.
        CBriscaInternalException e(1, "", "DoSameDeviceCheck", 1, 10);
        e.AddTrace("OpenConduit", 10);
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4080) + R(3477));
        EXPECT_EQ(e.m_Fatal, 0);
    }
    {
        CBriscaInternalException e(1, "refused", "Engage", 2, 5);
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4080) + "refused.");
    }
    {
        // A registry error shows neither the function nor the status.
        // It names the key or value at fault, and what to do: a key that is missing is set up.
        CRegistryError e("Mail", "CRegistryKey::Open", 1, "RegOpenKeyEx", 2);
        e.AddTrace("OpenConduit", 10);
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4002) + " " + R(4167).substr(1) + "Mail. " + R(4211));
    }
    {
        // A class-library error: its message, what the conduit was doing (text 6), the message,
        // folder and database concerned, and what to do; not the functions called (text 1) nor
        // text 5.
        char message[512] = {};
        WYGetErrorMessageText(0xC0000115UL, message, sizeof message, 0);
        CPendrelOBJKITException e(1, "CPendrelConduit::OpenSections", 2, 0xC0000115UL, "t1", "Subject: a\nFrom: b",
                                  "Projects", "mail.qsf", "t5", "Could not open the folder.");
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4084) + message + ". Could not open the folder. Subject: a. From: b. " +
                                      R(4087).substr(1) + "Projects. " + R(4088).substr(1) + "mail.qsf. " + R(4150));
    }
    {
        // Where text 2 names the library function that failed, it is not shown either.
        char message[512] = {};
        WYGetErrorMessageText(421, message, sizeof message, 0);
        CPendrelOBJKITException e(1, "CPendrelConduit::ObtainLocalTables", 2, 421, "WYSession::Init",
                                  R(4114), 1);
        e.ReportToLog();
        const std::string text = Written().text;
        EXPECT_EQ(text.find("WYSession"), std::string::npos) << text;
        EXPECT_EQ(text.find("::"), std::string::npos) << text;
        EXPECT_NE(text.find(message), std::string::npos) << text;
    }
    struct Advice {
        unsigned long status;
        unsigned advice;
    };
    for (const Advice& a : {Advice{0x010E, 4151}, Advice{0x02B5, 4151}, Advice{0x0118, 4152}, Advice{0x0119, 4152},
                            Advice{0x011A, 4153}, Advice{0x0404, 4156}, Advice{0x1728, 4156}}) {
        SCOPED_TRACE(a.status);
        char message[512] = {};
        WYGetErrorMessageText(a.status, message, sizeof message, 0);
        CPendrelOBJKITException e(1, "CPendrelConduit::OpenTheDatabase", 2, a.status);
        e.ReportToLog();
        const std::string text = Written().text;
        EXPECT_EQ(text.substr(text.size() - R(a.advice).size()), R(a.advice));
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    {
        // The advice names the file or the setting at fault; the file is named in the line when
        // the status's message does not name it, and a missing entry is a settings matter only
        // when a setting is at fault.
        struct Named {
            unsigned long status;
            const char* file;
            const char* setting;
            std::string advice;
        };
        for (const Named& n : {Named{0x0115, "mail.box", "", "Free some disk space on the disk that holds mail.box"},
                               Named{0x0118, "mail.box", "", "Make sure you may write to mail.box and its folder"},
                               Named{0x0404, "", "the custom folder \"Nowhere\"",
                                     "Check the custom folder \"Nowhere\" in the mail conduit's settings"}}) {
            SCOPED_TRACE(n.advice);
            CPendrelOBJKITException e(1, "CPendrelMailConduit::PendrelAdd", 20, n.status);
            e.m_File = n.file;
            e.m_Setting = n.setting;
            e.ReportToLog();
            const std::string text = Written().text;
            EXPECT_NE(text.find(n.advice), std::string::npos) << text;
            if (*n.file) {
                EXPECT_NE(text.find(R(4166).substr(1) + n.file + "."), std::string::npos) << text;
            }
        }
    }
    {
        // A non-fatal exception too.
        CSyncManagerAPIException e(0, "", "CPendrelConduit::DeleteRec", 1, 0x4003u, "SyncDeleteRec");
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4081) + R(4160) + " " + R(4156));
    }
    {
        char message[512] = {};
        EngMiscLoadString(0, 0x103, message, sizeof message);
        CPendrelCAPIException e(1, "", "", "NAMELookup", 1, 0xC103, "NAMELookup", "extra");
        e.ReportToLog();
        EXPECT_EQ(Written().text, R(4090) + message + ". extra. " + R(4156));
    }
}
