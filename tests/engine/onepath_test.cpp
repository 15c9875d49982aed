// Each file has one path: a server's files are reached through the server alone (never by a
// local path into the servers' folder, which lies in the data directory here), no database takes
// the name of another's side file or of a file that marks the server, and the server's own files
// are the server's to make. Each tried as a stranger or a user, with the path or user that may.
#include "npendrel_dbinfo.h"
#include "server_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {


class EngineOnePath : public EngineServerDb {
protected:
    void TearDown() override {
        EngTestSetUser(nullptr);
        EngineServerDb::TearDown();
    }
    // The Manager's payroll database on the server, closed to everyone else.
    void makePayroll() {
        EngTestSetUser(kMia);
        ASSERT_EQ(EngDbCreate("Srv!!payroll.qsf", 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(openAs(kMia, "Srv!!payroll.qsf", &db), 0);
        payslip_ = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "salary"}});
        storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{kMia, ACL_LEVEL_MANAGER, 0}}));
        ASSERT_EQ(EngDbGetReplicaInfo(db, &replica_), 0);
    }
    NOTEID payslip_ = 0;
    DBREPLICAINFO replica_{};
};

TEST_F(EngineOnePath, ALocalPathIntoAServersFolderIsRefused) {
    makePayroll();
    ASSERT_EQ(::symlink(env_.file("servers/Srv").c_str(), env_.file("srvlink").c_str()), 0);
    EngTestSetUser(kEve);
    const std::string absolute = env_.file("servers/Srv/payroll.qsf");
    for (const std::string& path : {std::string("servers/Srv/payroll.qsf"), absolute, std::string("srvlink/payroll.qsf"),
                                    std::string("other/../servers/Srv/payroll.qsf"), std::string("servers/Srv")}) {
        SCOPED_TRACE(path);
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), ERR_BAD_PATH);
        EXPECT_EQ(EngDbCopyContents(path.c_str(), "stolen.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), ERR_BAD_PATH);
        EXPECT_EQ(EngDbDelete(path.c_str()), ERR_BAD_PATH);
        EXPECT_EQ(EngDbCreate((path + "/new.qsf").c_str(), 0, FALSE, 0, 0, 0), ERR_BAD_PATH);
    }
    // The data directory's walks pass over the servers' folder.
    DBHANDLE dir = NULLHANDLE;
    ASSERT_EQ(openAs(kEve, "", &dir), 0);
    char found[256];
    EXPECT_EQ(EngDbFindByReplicaId(dir, &replica_.ReplicaID, found, sizeof found), ERR_NOEXIST);
    // Through the server the ACL holds; the Manager reads it; local databases stay local.
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(openAs(kEve, "Srv!!payroll.qsf", &db), ERR_NO_ACCESS);
    EXPECT_EQ(openAs(kMia, "Srv!!payroll.qsf", &db), 0);
    EXPECT_EQ(text(open(db, payslip_), "Subject"), "salary");
    EngTestSetUser(kEve);
    EXPECT_EQ(EngDbCreate("servers-not.qsf", 0, FALSE, 0, 0, 0), 0);
    EXPECT_EQ(EngDbCreate("sub/servers/Srv/own.qsf", 0, FALSE, 0, 0, 0), 0);
}

TEST_F(EngineOnePath, ADataDirectoryInsideTheServersFolderDoesNotStart) {
    EngInitStop();
    wytest::TempDir other;
    ASSERT_EQ(::mkdir(other.file("servers").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(other.file("servers/Srv").c_str(), 0755), 0);
    const std::string ini = other.file("PENDREL.INI");
    wytest::writeFile(ini, "[Pendrel]\nDirectory=servers/Srv\nServersDirectory=servers\n");
    EXPECT_EQ(EngInitStartFromConfig(ini.c_str()), ERR_BAD_PATH);
    char message[512] = {};
    EngMiscGetLastError(message, sizeof message);
    EXPECT_NE(std::string(message).find("ServersDirectory"), std::string::npos) << message;
    // Beside it, the same servers start.
    wytest::writeFile(ini, "[Pendrel]\nDirectory=.\nServersDirectory=servers\n");
    EXPECT_EQ(EngInitStartFromConfig(ini.c_str()), 0);
    EngInitStop();
    ASSERT_EQ(EngInitStartFromConfig(env_.iniPath().c_str()), 0);
}

TEST_F(EngineOnePath, NoDatabaseTakesTheNameOfASideFileOrOfAServersMark) {
    makePayroll();
    EngTestSetUser(kEve);
    for (const char* path : {"Srv!!server.down", "Srv!!SERVER.DOWN", "Srv!!server.name", "Srv!!payroll.qsf-objects",
                             "Srv!!payroll.qsf-wal", "Srv!!payroll.qsf-shm", "Srv!!payroll.qsf-journal",
                             "local.qsf-objects", "local.qsf-wal",
                             // a folder takes the name as a file would
                             "Srv!!server.down/x.qsf", "Srv!!SERVER.NAME/x.qsf", "Srv!!payroll.qsf-objects/x.qsf",
                             "Srv!!payroll.qsf-journal/x.qsf", "sub/local.qsf-wal/x.qsf"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(EngDbCreate(path, 0, FALSE, 0, 0, 0), ERR_BAD_PATH);
        EXPECT_EQ(EngDbCopyContents("Srv!!payroll.qsf", path, NOTE_CLASS_ALL, 0, 0, nullptr), ERR_NO_ACCESS);
    }
    EXPECT_EQ(EngDbCopyContents("local.qsf", "Srv!!payroll.qsf-objects", NOTE_CLASS_ALL, 0, 0, nullptr),
              ERR_NOEXIST);
    EXPECT_EQ(EngDbCreate("local.qsf", 0, FALSE, 0, 0, 0), 0);
    EXPECT_EQ(EngDbCopyContents("local.qsf", "Srv!!payroll.qsf-objects", NOTE_CLASS_ALL, 0, 0, nullptr), ERR_BAD_PATH);
    // The server still answers, and its payroll keeps its own side file.
    DWORD latency = 0;
    EXPECT_EQ(EngMiscPingServer("Srv", &latency, nullptr), 0);
    EXPECT_NE(::access(env_.file("servers/Srv/server.down").c_str(), F_OK), 0);
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(openAs(kMia, "Srv!!payroll.qsf", &db), 0);
    EXPECT_EQ(text(open(db, payslip_), "Subject"), "salary");
    // Names that only look alike are names like any other.
    EngTestSetUser(kEve);
    for (const char* path : {"Srv!!server.down.qsf", "Srv!!sub/server.name", "Srv!!wal.qsf", "Srv!!sub/server.down/x.qsf"})
        EXPECT_EQ(EngDbCreate(path, 0, FALSE, 0, 0, 0), 0) << path;
}

TEST_F(EngineOnePath, TheServersOwnFilesAreTheServersToMake) {
    EngTestSetUser(kEve);
    ASSERT_EQ(EngDbCreate("template.qtf", 0, FALSE, 0, 0, 0), 0);
    for (const char* path : {"Srv!!mail.qtf", "Srv!!MAIL.QTF", "Srv!!mail.box", "Srv!!names.qsf", "Srv!!mail.qtf/x.qsf",
                             "Srv!!names.qsf/x.qsf", "Srv!!./mail.box/../mail.box/x.qsf"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(EngDbCreate(path, 0, FALSE, 0, 0, 0), ERR_NO_ACCESS);
        EXPECT_EQ(EngDbCopyContents("template.qtf", path, NOTE_CLASS_ALL, 0, 0, nullptr), ERR_NO_ACCESS);
    }
    EngTestSetUser("Srv");
    for (const char* path : {"Srv!!mail.qtf", "Srv!!mail.box", "Srv!!names.qsf"})
        EXPECT_EQ(EngDbCreate(path, 0, FALSE, 0, 0, 0), 0) << path;
    // A user's own mail database elsewhere on the server stays anyone's to make.
    EngTestSetUser(kEve);
    EXPECT_EQ(EngDbCreate("Srv!!mail/eve.qsf", 0, FALSE, 0, 0, 0), 0);
}

}  // namespace

namespace {

// A second name of a server's database in the data directory (a hard link) is no local path to
// it: refused on every road, and the data directory's walks pass over it. A link between two
// local files stays a local database.
TEST_F(EngineOnePath, AHardLinkToAServersFileIsRefused) {
    makePayroll();
    ASSERT_EQ(::mkdir(env_.file("sub").c_str(), 0755), 0);
    for (const char* name : {"copy.qsf", "sub/copy.qsf"})
        ASSERT_EQ(::link(env_.file("servers/Srv/payroll.qsf").c_str(), env_.file(name).c_str()), 0) << name;
    EngTestSetUser(kEve);
    for (const char* path : {"copy.qsf", "sub/copy.qsf"}) {
        SCOPED_TRACE(path);
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path, &db), ERR_BAD_PATH);
        EXPECT_EQ(EngDbCopyContents(path, "stolen.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), ERR_BAD_PATH);
        EXPECT_EQ(EngDbCreate(path, 0, TRUE, 0, 0, 0), ERR_BAD_PATH);
    }
    DBHANDLE dir = NULLHANDLE;
    ASSERT_EQ(openAs(kEve, "", &dir), 0);
    char found[256];
    EXPECT_EQ(EngDbFindByReplicaId(dir, &replica_.ReplicaID, found, sizeof found), ERR_NOEXIST);
    // Local files of two names, and the server's file through the server, open as ever.
    ASSERT_EQ(EngDbCreate("local.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(::link(env_.file("local.qsf").c_str(), env_.file("local-too.qsf").c_str()), 0);
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(openAs(kEve, "local-too.qsf", &db), 0);
    EXPECT_EQ(openAs(kEve, "Srv!!payroll.qsf", &db), ERR_NO_ACCESS);
    EXPECT_EQ(openAs(kMia, "Srv!!payroll.qsf", &db), 0);
}

// A file of two names in the servers' folder (a hard link into another server's folder, where
// that server's groups would judge it) is refused by both names, and the servers' walks pass over
// it, until one name goes; the temporary name a file has while the engine makes it is no second
// name.
TEST_F(EngineOnePath, AFileOfTwoNamesInTheServersFolderIsRefused) {
    EngTestSetUser(kMia);
    ASSERT_EQ(EngDbCreate("Srv!!payroll.qsf", 0, FALSE, 0, 0, 0), 0);
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(openAs(kMia, "Srv!!payroll.qsf", &db), 0);
    storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{kMia, ACL_LEVEL_MANAGER, 0},
                                              {"LocalDomainServers", ACL_LEVEL_MANAGER, ACL_ENTRY_GROUP}}));
    DBREPLICAINFO replica{};
    ASSERT_EQ(EngDbGetReplicaInfo(db, &replica), 0);
    // The stranger runs a server of her own, whose book makes her one of its LocalDomainServers.
    ASSERT_EQ(::mkdir(env_.file("servers/Other").c_str(), 0755), 0);
    EngTestSetUser("Other");
    ASSERT_EQ(EngDbCreate("Other!!names.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(groupAs("Other", "LocalDomainServers", {kEve}, "Other!!names.qsf"), 0);
    const std::string file = env_.file("servers/Srv/payroll.qsf");
    ASSERT_EQ(::link(file.c_str(), env_.file("servers/Other/payroll.qsf").c_str()), 0);
    EXPECT_EQ(openAs(kEve, "Other!!payroll.qsf", &db), ERR_BAD_PATH);
    EXPECT_EQ(openAs(kMia, "Srv!!payroll.qsf", &db), ERR_BAD_PATH);
    DBHANDLE dir = NULLHANDLE;
    ASSERT_EQ(openAs(kEve, "Other!!", &dir), 0);
    char found[256];
    EXPECT_EQ(EngDbFindByReplicaId(dir, &replica.ReplicaID, found, sizeof found), ERR_NOEXIST);
    ASSERT_EQ(::unlink(env_.file("servers/Other/payroll.qsf").c_str()), 0);
    EXPECT_EQ(openAs(kEve, "Other!!payroll.qsf", &db), ERR_NOEXIST);
    ASSERT_EQ(::link(file.c_str(), (file + ".new-999999999-1-0000abcd").c_str()), 0);
    EXPECT_EQ(openAs(kMia, "Srv!!payroll.qsf", &db), 0);
    EXPECT_EQ(openAs(kEve, "Srv!!payroll.qsf", &db), ERR_NO_ACCESS);
}

// A database's file name holds at most 212 bytes, leaving room for the temporary name it is
// made under and that name's side files: a longer one is refused up front, locally and on a
// server, before anything is made.
TEST_F(EngineOnePath, ADatabaseNameLongerThanTheSideFilesAllowIsRefused) {
    EngTestSetUser("Srv");
    ASSERT_EQ(EngDbCreate("source.qsf", 0, FALSE, 0, 0, 0), 0);
    const struct {
        size_t length;
        STATUS status;
    } cases[] = {{212, NOERROR}, {213, ERR_PATH_TOO_LONG}, {235, ERR_PATH_TOO_LONG}, {255, ERR_PATH_TOO_LONG}};
    for (const auto& c : cases) {
        for (const std::string& folder : {std::string(), std::string("Srv!!")}) {
            const std::string made = folder + std::string(c.length - 4, 'm') + ".qsf";
            const std::string copied = folder + std::string(c.length - 4, 'c') + ".qsf";
            SCOPED_TRACE(made);
            EXPECT_EQ(EngDbCreate(made.c_str(), 0, FALSE, 0, 0, 0), c.status);
            EXPECT_EQ(EngDbCopyContents("source.qsf", copied.c_str(), NOTE_CLASS_ALL, 0, 0, nullptr), c.status);
            DBHANDLE db = NULLHANDLE;
            for (const std::string& path : {made, copied}) EXPECT_EQ(openAs("Srv", path, &db) == NOERROR, c.status == NOERROR);
        }
    }
}

}  // namespace
