// Network paths, the data directory and the rules that keep paths inside their root.
#include "storage_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

TEST(EngineNetPath, BuildAndSplitRoundTrip) {
    struct Case {
        const char* port;
        const char* server;
        const char* path;
        const char* net;
    };
    const Case cases[] = {
        {nullptr, "", "mail/jdoe.qsf", "mail/jdoe.qsf"},
        {"TCPIP", "", "names.qsf", "names.qsf"},  // the port goes only with a server
        {nullptr, "CN=Mail1/O=Acme", "mail/jdoe.qsf", "CN=Mail1/O=Acme!!mail/jdoe.qsf"},
        {"TCPIP", "CN=Mail1/O=Acme", "mail.box", "TCPIP!!CN=Mail1/O=Acme!!mail.box"},
        {nullptr, "Mail1", "", "Mail1!!"},
        {"", "Mail1", "!odd.qsf", "Mail1!!!odd.qsf"},
        {"P", "!s", "a!b.qsf", "P!!!s!!a!b.qsf"},
        {nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        char net[NET_PATH_SIZE];
        ASSERT_EQ(EngFileBuildNetPath(c.port, c.server, c.path, net), 0) << c.net;
        EXPECT_STREQ(net, c.net);
        char port[NET_PORT_SIZE], server[NET_PATH_SIZE], path[NET_PATH_SIZE];
        ASSERT_EQ(EngFileSplitNetPath(net, port, server, path), 0) << c.net;
        bool withServer = c.server && *c.server;
        EXPECT_STREQ(port, withServer && c.port ? c.port : "");
        EXPECT_STREQ(server, c.server ? c.server : "");
        EXPECT_STREQ(path, c.path);
        EXPECT_EQ(EngFileSplitNetPath(net, nullptr, nullptr, nullptr), 0);
    }
}

TEST(EngineNetPath, RefusesPartsThatCouldNotBeSplitBackOrDoNotFit) {
    char net[NET_PATH_SIZE];
    std::string longPath(256, 'a'), longPort(40, 'p'), server200(200, 's'), file60(60, 'f');
    struct Case {
        const char* port;
        const char* server;
        const char* path;
        STATUS status;
    };
    const Case cases[] = {
        {nullptr, "Mail1", "a!!b", ERR_BAD_PATH},
        {nullptr, "", "a!!b", ERR_BAD_PATH},
        {nullptr, "Mail1!", "x", ERR_BAD_PATH},
        {"P!", "Mail1", "x", ERR_BAD_PATH},
        {nullptr, "", longPath.c_str(), ERR_PATH_TOO_LONG},
        {longPort.c_str(), "Mail1", "x", ERR_PATH_TOO_LONG},
        {nullptr, server200.c_str(), file60.c_str(), ERR_PATH_TOO_LONG},  // together too long
    };
    for (const Case& c : cases) EXPECT_EQ(EngFileBuildNetPath(c.port, c.server, c.path, net), c.status) << c.path;
    EXPECT_EQ(EngFileBuildNetPath(nullptr, "", "x", nullptr), ERR_BAD_PARAM);

    char server[NET_PATH_SIZE];
    EXPECT_EQ(EngFileSplitNetPath("!!x", nullptr, server, nullptr), ERR_BAD_PATH);
    EXPECT_EQ(EngFileSplitNetPath("a!!b!!c!!d", nullptr, server, nullptr), ERR_BAD_PATH);
    EXPECT_EQ(EngFileSplitNetPath(longPath.c_str(), nullptr, server, nullptr), ERR_PATH_TOO_LONG);
}

class EnginePaths : public EngineStorage {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(env_.file("servers").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(env_.file("servers/Mail1").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(env_.file("outside").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(env_.file("data").c_str(), 0755), 0);
        // Data directory data/ so that its parent holds files outside it.
        std::string ini = "[Pendrel]\nDirectory=" + env_.file("data") + "\nServersDirectory=" + env_.file("servers") + "\n";
        wytest::writeFile(env_.iniPath(), ini);
        EngineStorage::SetUp();
    }
};

TEST_F(EnginePaths, DataDirectoryAndDirectoryHandles) {
    char dir[NET_PATH_SIZE];
    WORD len = EngFileGetDataDirectory(dir);
    EXPECT_EQ(std::string(dir, len), env_.file("data"));

    // (no port, no server, the data directory) names the data directory itself.
    char net[NET_PATH_SIZE];
    ASSERT_EQ(EngFileBuildNetPath(nullptr, "", dir, net), 0);
    DBHANDLE d = openDb(net);
    WORD kind = 0, version = 0;
    EXPECT_EQ(EngDbGetPathKind(d, &kind), 0);
    EXPECT_EQ(kind, DB_KIND_DIRECTORY);
    EXPECT_EQ(EngDbGetBuildVersion(d, &version), 0);
    EXPECT_GT(version, 0);
    NOTEHANDLE n;
    EXPECT_EQ(EngNoteCreate(d, &n), ERR_DIRECTORY);

    // A server's root directory: the server name with an empty path.
    ASSERT_EQ(EngFileBuildNetPath("TCPIP", "CN=Mail1/O=Acme", "", net), 0);
    DBHANDLE s = openDb(net);
    EXPECT_EQ(EngDbGetPathKind(s, &kind), 0);
    EXPECT_EQ(kind, DB_KIND_DIRECTORY);
}

TEST_F(EnginePaths, ServerDatabasesLiveInTheServersFolder) {
    ASSERT_EQ(EngDbCreate("CN=Mail1/O=Acme!!mail/jdoe.qsf", 0, FALSE, 0, 0, 0), 0);
    struct stat sb;
    EXPECT_EQ(::stat(env_.file("servers/Mail1/mail/jdoe.qsf").c_str(), &sb), 0);
    // Abbreviated and canonical forms name the same folder.
    DBHANDLE db = openDb("Mail1/Acme!!mail/jdoe.qsf");
    char canonical[NET_PATH_SIZE], expanded[NET_PATH_SIZE];
    ASSERT_EQ(EngDbGetPath(db, canonical, expanded), 0);
    EXPECT_STREQ(canonical, "Mail1/Acme!!mail/jdoe.qsf");
    EXPECT_EQ(std::string(expanded), "Mail1/Acme!!" + env_.file("servers/Mail1/mail/jdoe.qsf"));
    // The expanded path, split and built again, opens the same database.
    char server[NET_PATH_SIZE], file[NET_PATH_SIZE], again[NET_PATH_SIZE];
    ASSERT_EQ(EngFileSplitNetPath(expanded, nullptr, server, file), 0);
    ASSERT_EQ(EngFileBuildNetPath(nullptr, server, file, again), 0);
    openDb(again);

    DBHANDLE other;
    EXPECT_EQ(EngDbOpen("Mail2!!mail/jdoe.qsf", &other), ERR_SERVER_NOT_FOUND);
}

TEST_F(EnginePaths, PathsThatLeaveTheirRootAreRefused) {
    ASSERT_EQ(EngDbCreate("inside.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(::symlink(env_.file("outside").c_str(), env_.file("data/link").c_str()), 0);
    ASSERT_EQ(::symlink(env_.file("outside").c_str(), env_.file("servers/Evil").c_str()), 0);
    const char* refused[] = {
        "../outside/x.qsf",
        "mail/../../outside/x.qsf",
        "..\\outside\\x.qsf",
        "/etc/passwd",
        "link/x.qsf",                    // a symbolic link out of the data directory
        "Mail1!!../../data/inside.qsf",  // out of a server's folder
        "CN=../O=Acme!!x.qsf",           // server names that cannot name a folder
        "CN=a\\b!!x.qsf",
        "Evil!!x.qsf",        // a server's folder that is a link out of the servers' folder
        "CN=Evil/O=Acme!!",
        "mail\nbox.qsf",      // names holding a line end or another control character
        "Mail1!!a\nb.qsf",
        "tab\tbed/x.qsf",
    };
    for (const char* path : refused) {
        DBHANDLE db;
        EXPECT_EQ(EngDbOpen(path, &db), ERR_BAD_PATH) << path;
        EXPECT_EQ(EngDbCreate(path, 0, TRUE, 0, 0, 0), ERR_BAD_PATH) << path;
        EXPECT_EQ(EngDbDelete(path), ERR_BAD_PATH) << path;
    }
    struct stat sb;
    EXPECT_NE(::stat(env_.file("outside/x.qsf").c_str(), &sb), 0);
    EXPECT_EQ(::stat(env_.file("data/inside.qsf").c_str(), &sb), 0);
    // The server behind the link is not listed; one linked inside the servers' folder is.
    ASSERT_EQ(::symlink(env_.file("servers/Mail1").c_str(), env_.file("servers/Alias").c_str()), 0);
    MEMHANDLE list = NULLHANDLE;
    ASSERT_EQ(EngNameListServers(nullptr, &list), 0);
    DWORD size = 0;
    ASSERT_EQ(EngMemGetSize(list, &size), 0);
    const char* listed = static_cast<const char*>(EngMemLock(list));
    WORD count = 0;
    std::memcpy(&count, listed, sizeof count);
    const std::string names(listed + 2 + 2 * count, size - 2 - 2 * count);  // {count, lengths, texts}
    EngMemUnlock(list);
    EngMemFree(list);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, "AliasMail1");
    openDb("Alias!!");

    // Paths that stay inside are fine, however they are written.
    openDb("mail/../inside.qsf");
    openDb("./inside.qsf");
    openDb((env_.file("data") + "/inside.qsf").c_str());
}

TEST(EngineNetPathNoServers, ServerPathsNeedAServersDirectory) {
    wytest::TestEnv env;
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    DBHANDLE db;
    EXPECT_EQ(EngDbOpen("Mail1!!x.qsf", &db), ERR_SERVER_NOT_FOUND);
    EngInitStop();
    EXPECT_EQ(EngDbOpen("x.qsf", &db), ERR_NOT_STARTED);
}
