// The session's environment: configuration entries, names, the current user, the data
// directory and build number, ports, servers and network paths.
#include "wyapi20.h"
#include "wycoreint.h"
#include "wytest.h"
#include "npendrel.h"
#include "npendrel_test.h"
#include "wylibtest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

// Reaches the session's private network path construction.
struct WYSessionTestAccess {
    // The struct sits outside the unnamed namespace below: a type of the same name in there would
    // be a different one and would not get the session's private access. The status is passed on
    // as it is, and the buffer must have room for NET_PATH_SIZE characters.
    static unsigned long ConstructNetPathname(const WYPendrelSession& s, const WYString& path, const WYString& server,
                                              char* buffer) {
        return s.ConstructNetPathname(path, server, buffer);
    }
};

namespace {

using wytest::thrown;

// Pointer and length are taken together, so a zero byte inside the text would show up in a
// comparison instead of cutting it short.
std::string textOf(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

// Keeps the list's order, so comparing the outcome with a vector checks order and duplicates as
// well as content.
std::vector<std::string> texts(const WYText& list) {
    std::vector<std::string> out;
    for (unsigned long i = 0; i < list.GetCount(); ++i) out.push_back(textOf(list[i]));
    return out;
}

// A started session over a data directory with the given configuration entries.
class SessionEnv : public ::testing::Test {
protected:
    // A session that is already started refuses Init with 0xC000000C, so a test that calls this
    // again must call Term first. The assertion leaves only this helper; the calling test goes on
    // after a failure.
    void start(const wytest::TestEnv::Entries& entries) {
        env_ = std::make_unique<wytest::TestEnv>(entries);
        ASSERT_EQ(session_.Init(env_->iniPath().c_str()), 0UL);
    }
    // Throw-all is switched off first because several tests end with it on, and it would otherwise
    // carry over into the next test. The result of Term is ignored: a test that has already ended
    // its session gets 0xC000000B here.
    void TearDown() override {
        WYSetThrowAllErrors(0);
        session_.Term(0);
    }
    // Without a fullName no server.name is written, and the server is then listed by its folder
    // name. The parent directory may exist from an earlier call, so that mkdir goes unchecked,
    // while the server's own folder must be new.
    void makeServer(const std::string& folder, const char* fullName, bool down = false) {
        ::mkdir(env_->file("servers").c_str(), 0755);
        ASSERT_EQ(::mkdir(env_->file("servers/" + folder).c_str(), 0755), 0);
        if (fullName) wytest::writeFile(env_->file("servers/" + folder + "/server.name"), fullName);
        if (down) wytest::writeFile(env_->file("servers/" + folder + "/server.down"), "");
    }

    // Declared before the session and so destroyed after it, which keeps the data directory in
    // place until the session is gone.
    std::unique_ptr<wytest::TestEnv> env_;
    WYPendrelSession session_;
};

}  // namespace

TEST_F(SessionEnv, EnvironmentEntries) {
    start({{"Color", "blue"}, {"Count", "-42"}});
    EXPECT_EQ(textOf(session_.GetEnvironmentString("Color")), "blue");
    EXPECT_EQ(session_.GetEnvironmentValue("Count"), -42L);
    // An absent entry is an empty text and the value 0, not an error.
    EXPECT_EQ(textOf(session_.GetEnvironmentString("Missing")), "");
    EXPECT_EQ(session_.GetEnvironmentValue("Missing"), 0L);

    EXPECT_EQ(session_.SetEnvironmentString("Color", "green"), 0UL);
    EXPECT_EQ(session_.SetEnvironmentValue("Limit", -7), 0UL);
    EXPECT_EQ(textOf(session_.GetEnvironmentString("Color")), "green");
    EXPECT_EQ(session_.GetEnvironmentValue("Limit"), -7L);
    // Reading the file back shows that the settings were written out and not just kept in memory.
    // The line break in the searched text pins the whole value: -70 would not match.
    const std::string file = wytest::readFile(env_->iniPath());
    EXPECT_NE(file.find("Color=green\n"), std::string::npos);
    EXPECT_NE(file.find("Limit=-7\n"), std::string::npos);

    EXPECT_EQ(session_.SetEnvironmentString("", "x"), 0xC0000025UL);
    EXPECT_EQ(session_.SetEnvironmentValue(WYString(), 1), 0xC0000025UL);
    // A setting the engine refuses is reported, and the entries stay as they were.
    EXPECT_EQ(session_.SetEnvironmentString("Color", "red\nInjected=1"), static_cast<unsigned long>(ERR_BAD_PARAM));
    // Written out, this would give the line A=B=1, which reads back as an entry A with the value
    // B=1.
    EXPECT_EQ(session_.SetEnvironmentValue("A=B", 1), static_cast<unsigned long>(ERR_BAD_PARAM));
    EXPECT_EQ(textOf(session_.GetEnvironmentString("Color")), "green");
    // Had the line break been accepted above, the file would now hold a second entry named
    // Injected.
    EXPECT_EQ(textOf(session_.GetEnvironmentString("Injected")), "");
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { session_.SetEnvironmentString("", "x"); }), 0xC0000025UL);
}

// A second session starts the library, so the refusals below come from the state of s itself and
// not from a stopped library.
TEST(SessionEnvNotStarted, EveryOperationChecksTheSession) {
    wytest::TestEnv env;
    WYPendrelSession other, s;
    ASSERT_EQ(other.Init(env.iniPath().c_str()), 0UL);  // the library is started, s is not
    {
        // The inner block ends these objects before other.Term(1), which answers 0xD00000FB when
        // it finds leftovers.
        unsigned short version = 0;
        WYString result;
        WYText names;
        // Operations that return their value have no status to give back, so they throw even with
        // throw-all off. Those further down that return a status report the same code without
        // throwing.
        EXPECT_EQ(thrown([&] { s.GetEnvironmentString("Directory"); }), 0xC000000BUL);
        EXPECT_EQ(thrown([&] { s.GetEnvironmentValue("Directory"); }), 0xC000000BUL);
        EXPECT_EQ(thrown([&] { s.GetUserName(); }), 0xC000000BUL);
        EXPECT_EQ(thrown([&] { s.GetDataDirectory(); }), 0xC000000BUL);
        EXPECT_EQ(thrown([&] { s.GetPorts(); }), 0xC000000BUL);
        EXPECT_EQ(thrown([&] { s.IsServerAvailable("Hub"); }), 0xC000000BUL);
        EXPECT_EQ(s.SetEnvironmentString("A", "b"), 0xC000000BUL);
        EXPECT_EQ(s.AbbreviateName("A/B", &result), 0xC000000BUL);
        EXPECT_EQ(s.GetPendrelVersion(&version, ""), 0xC000000BUL);
        EXPECT_EQ(s.SetPort(""), 0xC000000BUL);
        EXPECT_EQ(s.GetServerNames(&names), 0xC000000BUL);
        EXPECT_EQ(s.ExecuteServer("Hub", "help", &result), 0xC000000BUL);
        EXPECT_EQ(WYGetThrowAllErrors(), 0);
    }
    EXPECT_EQ(other.Term(1), 0UL);
}

TEST_F(SessionEnv, NameConversions) {
    start({});
    WYString result("untouched");
    EXPECT_EQ(session_.CanonicalizeName("Alice Smith/Sales/Acme/US", &result), 0UL);
    EXPECT_EQ(textOf(result), "CN=Alice Smith/OU=Sales/O=Acme/C=US");
    EXPECT_EQ(session_.AbbreviateName("CN=Alice Smith/OU=Sales/O=Acme/C=US", &result), 0UL);
    EXPECT_EQ(textOf(result), "Alice Smith/Sales/Acme/US");
    EXPECT_EQ(session_.AbbreviateName("Alice Smith", &result), 0UL);
    EXPECT_EQ(textOf(result), "Alice Smith");

    // An engine failure is the result, and the result string keeps its text.
    EXPECT_EQ(session_.CanonicalizeName("Bad//Name", &result), static_cast<unsigned long>(ERR_NAME_INVALID));
    // This is still the text of the last conversion that succeeded.
    EXPECT_EQ(textOf(result), "Alice Smith");
    EXPECT_EQ(session_.AbbreviateName("", &result), 0xC0000025UL);
    EXPECT_EQ(session_.CanonicalizeName("Bob/Acme", nullptr), 0xC0000017UL);
}

// Both spellings of the getter share one cached name, and an empty answer is not cached. The
// engine is asked twice while there is no user and a third time for Ann Lee; the change to Bob
// then goes unseen and the count stays at 3.
TEST_F(SessionEnv, UserNameIsKeptOnceKnownAndAskedForAgainWhileUnknown) {
    start({});
    EngTestResetCounts();
    EXPECT_EQ(textOf(session_.GetUserName()), "");
    EXPECT_EQ(textOf(session_.GetUserNameA()), "");
    EXPECT_EQ(EngTestCallCount("EngNameGetUserName"), 2u);
    EngTestSetUser("Ann Lee/Acme");
    EXPECT_EQ(textOf(session_.GetUserName()), "CN=Ann Lee/O=Acme");
    EngTestSetUser("Bob/Acme");
    EXPECT_EQ(textOf(session_.GetUserNameA()), "CN=Ann Lee/O=Acme");
    EXPECT_EQ(EngTestCallCount("EngNameGetUserName"), 3u);
    // The cache ends with the session.
    ASSERT_EQ(session_.Term(1), 0UL);
    ASSERT_EQ(session_.Init(env_->iniPath().c_str()), 0UL);
    EXPECT_EQ(textOf(session_.GetUserName()), "CN=Bob/O=Acme");
    // The user is set in the engine and not in the session, so it is cleared here for the tests
    // that follow.
    EngTestSetUser(nullptr);
}

TEST_F(SessionEnv, DataDirectoryIsReadOnce) {
    start({});
    EngTestResetCounts();
    char real[PATH_MAX];
    // The session reports the resolved path, so the expected one is resolved too; a symbolic link
    // in the temporary path would otherwise make them differ.
    ASSERT_NE(::realpath(env_->dir().c_str(), real), nullptr);
    EXPECT_EQ(textOf(session_.GetDataDirectory()), real);
    EXPECT_EQ(textOf(session_.GetDataDirectory()), real);
    EXPECT_EQ(EngTestCallCount("EngFileGetDataDirectory"), 1u);
}

TEST_F(SessionEnv, LocalVersionIsCachedServerVersionIsNot) {
    start({{"ServersDirectory", "servers"}});
    makeServer("Mail1", "CN=Mail1/O=Acme");
    EngTestResetCounts();
    unsigned short version = 0;
    // A failed read is not kept.
    EngTestFailCall("EngDbGetBuildVersion", 1, ERR_IO);
    EXPECT_EQ(session_.GetPendrelVersion(&version, ""), static_cast<unsigned long>(ERR_IO));
    // The database opened for the reading is closed even though the reading failed.
    EXPECT_EQ(EngTestCallCount("EngDbClose"), 1u);
    EXPECT_EQ(session_.GetPendrelVersion(&version, ""), 0UL);
    EXPECT_EQ(version, 400);
    // Cleared so that the 400 below must come from the second call and cannot be left from the
    // first.
    version = 0;
    EXPECT_EQ(session_.GetPendrelVersion(&version, ""), 0UL);
    EXPECT_EQ(version, 400);
    // One failed and one successful reading make 2; the third call is answered from the cache and
    // does not open the database either.
    EXPECT_EQ(EngTestCallCount("EngDbGetBuildVersion"), 2u);
    EXPECT_EQ(EngTestCallCount("EngDbOpen"), 2u);

    for (int i = 0; i < 2; ++i) {
        version = 0;
        EXPECT_EQ(session_.GetPendrelVersion(&version, "CN=Mail1/O=Acme"), 0UL);
        EXPECT_EQ(version, 400);
    }
    // Each of the two server calls read the number again, which takes the count from 2 to 4.
    EXPECT_EQ(EngTestCallCount("EngDbGetBuildVersion"), 4u);
    EXPECT_EQ(session_.GetPendrelVersion(&version, "Nowhere"), static_cast<unsigned long>(ERR_SERVER_NOT_FOUND));
    EXPECT_EQ(session_.GetPendrelVersion(nullptr, ""), 0xC0000017UL);
}

TEST_F(SessionEnv, PortsWithContinuationEntries) {
    struct Case {
        wytest::TestEnv::Entries entries;
        std::vector<std::string> ports;
    };
    // The marker *NEXTPORTSLINE* is no port itself but sends the reading on to the next numbered
    // entry, and blanks around a name are dropped. In the third case Ports2 has no marker, so the
    // list ends with C and Ports3 is not read. A marker with no entry after it just ends the list,
    // and without Ports itself the numbered entries are not looked at.
    const Case cases[] = {
        {{{"Ports", "TCPIP, SPX ,*NEXTPORTSLINE*"}, {"Ports1", "NETBIOS"}}, {"TCPIP", "SPX", "NETBIOS"}},
        {{{"Ports", "TCPIP,SPX,*NEXTPORTSLINE*"}}, {"TCPIP", "SPX"}},
        {{{"Ports", "A,*NEXTPORTSLINE*"}, {"Ports1", "B,*NEXTPORTSLINE*"}, {"Ports2", "C"}, {"Ports3", "D"}},
         {"A", "B", "C"}},
        {{{"Ports", "TCPIP"}, {"Ports1", "NOT READ"}}, {"TCPIP"}},
        {{{"Ports1", "NOT READ"}}, {}},
    };
    for (const Case& c : cases) {
        start(c.entries);
        EXPECT_EQ(texts(session_.GetPorts()), c.ports) << c.entries.front().second;
        EXPECT_EQ(WYGetThrowAllErrors(), 0);
        // Needed before the next round, whose start would otherwise be refused.
        session_.Term(0);
    }
}

TEST_F(SessionEnv, ChoosingAPort) {
    start({{"Ports", "TCPIP,*NEXTPORTSLINE*"}, {"Ports1", "SPX"}});
    EXPECT_EQ(textOf(session_.GetPort()), "");
    // SPX stands only in the continuation entry, so the choice is checked against the joined list
    // and not just the first line.
    EXPECT_EQ(session_.SetPort("SPX"), 0UL);
    EXPECT_EQ(textOf(session_.GetPort()), "SPX");
    // A port the configuration does not enable (comparison is exact) leaves the choice.
    EXPECT_EQ(session_.SetPortA("X25"), 2597UL);
    EXPECT_EQ(session_.SetPort("spx"), 2597UL);
    EXPECT_EQ(textOf(session_.GetPort()), "SPX");
    // An empty port means none, without reading the configuration.
    EngTestResetCounts();
    EXPECT_EQ(session_.SetPort(""), 0UL);
    EXPECT_EQ(EngTestCallCount("EngEnvGetString"), 0u);
    EXPECT_EQ(textOf(session_.GetPort()), "");
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { session_.SetPort("X25"); }), 2597UL);
}

TEST_F(SessionEnv, ServerNamesAvailabilityAndCommands) {
    start({{"ServersDirectory", "servers"}});
    makeServer("Mail1", "Mail1/Acme");
    makeServer("Old", nullptr, true);
    // Taken after the setup and compared at the end, so a memory handle kept by any call between,
    // failing ones included, shows up as a difference.
    const uint32_t live = EngTestLiveMemHandles();

    {
        WYText names;
        EXPECT_EQ(session_.GetServerNames(&names), 0UL);
        // A name from server.name comes back in canonical form, and a server that is down is still
        // listed.
        EXPECT_EQ(texts(names), (std::vector<std::string>{"CN=Mail1/O=Acme", "Old"}));
        EXPECT_EQ(session_.GetServerNames(nullptr), 0xC0000017UL);
    }

    EXPECT_EQ(session_.IsServerAvailable("Mail1/Acme"), 1);
    // A server that is down, unknown or wrongly named is simply not available; only the empty name
    // below is an error.
    EXPECT_EQ(session_.IsServerAvailable("Old"), 0);
    EXPECT_EQ(session_.IsServerAvailable("Nowhere"), 0);
    EXPECT_EQ(session_.IsServerAvailable("Bad//Name"), 0);
    EXPECT_EQ(thrown([&] { session_.IsServerAvailable(""); }), 0xC0000019UL);

    WYString reply("stale");
    EXPECT_EQ(session_.ExecuteServer("Mail1/Acme", "show server", &reply), 0UL);
    EXPECT_EQ(textOf(reply), "Server name: Mail1/Acme\nServer build: 400\n");
    EXPECT_EQ(session_.ExecuteServer("Mail1/Acme", "   ", &reply), 0UL);  // no reply at all
    EXPECT_EQ(textOf(reply), "");
    // A failing command, a down server or a name that cannot be converted empty the reply.
    struct Case {
        const char* server;
        STATUS status;
        bool inject;
    };
    const Case failures[] = {
        {"Mail1/Acme", ERR_IO, true},
        {"Old", ERR_SERVER_NOT_RESPONDING, false},
        {"Bad//Name", ERR_NAME_INVALID, false},
    };
    for (const Case& c : failures) {
        // Set again in each round, so the empty reply proves that this very call cleared it.
        reply = "stale";
        if (c.inject) EngTestFailCall("EngMiscServerCommand", 1, c.status);
        EXPECT_EQ(session_.ExecuteServer(c.server, "show server", &reply), static_cast<unsigned long>(c.status));
        EXPECT_EQ(textOf(reply), "") << c.server;
    }
    // Wrong arguments are refused before the reply is touched, unlike the failures above, which
    // empty it.
    reply = "kept";
    EXPECT_EQ(session_.ExecuteServer("Mail1/Acme", "show server", nullptr), 0xC0000017UL);
    EXPECT_EQ(session_.ExecuteServer("", "show server", &reply), 0xC0000019UL);
    EXPECT_EQ(session_.ExecuteServer("Mail1/Acme", "", &reply), 0xC0000019UL);
    EXPECT_EQ(textOf(reply), "kept");
    EXPECT_EQ(EngTestLiveMemHandles(), live);
}

TEST_F(SessionEnv, ServerListLargerThanAValueIsRefused) {
    start({{"ServersDirectory", "servers"}});
    // 270 names of 250 bytes: about 68 KB, whose size taken in 16 bits would wrap to 2506 bytes.
    for (int i = 0; i < 270; ++i) {
        // Counting from 1000 keeps every number at four digits, so each name is unique and exactly
        // 4 + 246 = 250 bytes long. The names alone take 270 * 250 = 67500 bytes, more than 16
        // bits can count.
        std::string name = std::to_string(1000 + i) + std::string(246, 's');
        makeServer(name, nullptr);
    }
    WYText names;
    ASSERT_EQ(names.SetValue("before"), 0UL);
    const uint32_t live = EngTestLiveMemHandles();
    EXPECT_EQ(session_.GetServerNames(&names), static_cast<unsigned long>(ERR_TOO_BIG));
    // A refused list leaves the caller's earlier content in place, where a failed server command
    // empties its reply.
    EXPECT_EQ(texts(names), std::vector<std::string>{"before"});
    EXPECT_EQ(EngTestLiveMemHandles(), live);
}

TEST_F(SessionEnv, NetworkPathConstruction) {
    start({{"Ports", "TCPIP"}});
    char buffer[NET_PATH_SIZE];
    struct Case {
        const char* path;
        const char* server;
        unsigned long status;
        const char* net;
    };
    const Case withoutPort[] = {
        {"mail/ann.qsf", "", 0, "mail/ann.qsf"},
        {"mail/ann.qsf", "CN=Mail1/O=Acme", 0, "CN=Mail1/O=Acme!!mail/ann.qsf"},
    };
    // Without a chosen port the result is server!!path, or the bare path when the server is empty.
    // The server name goes in as given, with no conversion.
    for (const Case& c : withoutPort) {
        EXPECT_EQ(WYSessionTestAccess::ConstructNetPathname(session_, c.path, c.server, buffer), c.status);
        EXPECT_STREQ(buffer, c.net);
    }
    ASSERT_EQ(session_.SetPort("TCPIP"), 0UL);
    const Case withPort[] = {
        {"mail/ann.qsf", "", 0, "mail/ann.qsf"},  // the port goes only with a server
        {"mail/ann.qsf", "Mail1", 0, "TCPIP!!Mail1!!mail/ann.qsf"},
    };
    for (const Case& c : withPort) {
        EXPECT_EQ(WYSessionTestAccess::ConstructNetPathname(session_, c.path, c.server, buffer), c.status);
        EXPECT_STREQ(buffer, c.net);
    }
    // Failures are returned, never thrown: the callers apply the throw-all rule.
    WYSetThrowAllErrors(1);
    EXPECT_EQ(WYSessionTestAccess::ConstructNetPathname(session_, "", "Mail1", buffer), 0xC000002FUL);
    // The double exclamation mark separates the parts of a network path, so this path would read
    // as file b.qsf on a server named a.
    EXPECT_EQ(WYSessionTestAccess::ConstructNetPathname(session_, "a!!b.qsf", "", buffer),
              static_cast<unsigned long>(ERR_BAD_PATH));
    // Under the same throw-all setting the two failures above come back as a status, while a
    // missing buffer is thrown.
    EXPECT_EQ(thrown([&] { WYSessionTestAccess::ConstructNetPathname(session_, "a.qsf", "", nullptr); }),
              0xC0000001UL);
}
