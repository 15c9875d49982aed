// The server's own files (its address book, mail template and "mail.box") have their ACL from the
// moment they are made, on every road, and registration works with them for whom the book names;
// a book an earlier version made without an ACL gives no group rights until the server opens it,
// which gives it its ACL; and whoever opens a server's database without an ACL is told that it is
// open to everyone. Each tried as the stranger who must be refused, the allowed user as control.
#include "server_fixture.h"

#include <sys/stat.h>

#include <functional>

namespace {

constexpr const char* kServerBook = "Srv!!names.qsf";
constexpr const char* kAnnMail = "Srv!!mail/ann.qsf";
constexpr const char* kHub = "CN=Hub/O=Acme";

class EngineOwnFiles : public EngineServerDb {
protected:
    void TearDown() override {
        EngTestSetUser(nullptr);
        if (acme_) EngSecFreeCertifierContext(acme_);
        EngineServerDb::TearDown();
    }

    // The entries of a database's ACL, read as the server.
    std::vector<std::string> aclAsServer(const char* path) {
        DBHANDLE db = NULLHANDLE;
        DHANDLE acl = NULLHANDLE;
        EXPECT_EQ(openAs("Srv", path, &db), 0) << path;
        EXPECT_EQ(EngAclRead(db, &acl), 0) << path;
        std::vector<std::string> out = entries(acl);
        EngMemFree(acl);
        return out;
    }
    // Registers a user as the current user, with an entry in the server's book and a mail
    // database on the server (Acme's certifier made at the first call).
    STATUS registerAs(const char* user, const char* last, const char* mailFile) {
        if (!acme_) acme_ = acmeCertifier("acme.id");
        EngTestSetUser(user);
        return EngSecRegisterUser(acme_, 1, "Srv", nullptr, last, "Ann", nullptr, nullptr,
                                  env_.file(std::string(last) + ".id").c_str(), nullptr, nullptr, 1, "Srv", mailFile,
                                  nullptr, nullptr, nullptr, REGISTER_ADDRESS_BOOK_ENTRY | REGISTER_MAIL_DATABASE, 0, 0,
                                  0);
    }
    // Closes the test's databases, so that their files can be changed as an earlier version left
    // them.
    void closeDatabases() {
        for (DBHANDLE d : dbs_) EngDbClose(d);
        dbs_.clear();
    }
    // Whether a file below the server's folder exists.
    bool onServer(const std::string& relative) {
        struct stat sb;
        return ::stat(env_.file("servers/Srv/" + relative).c_str(), &sb) == 0;
    }
    // What opening a database as a user says on standard error.
    std::string noticeOfOpen(const char* user, const char* path) {
        ::testing::internal::CaptureStderr();
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(user, path, &db), 0) << user << " " << path;
        return ::testing::internal::GetCapturedStderr();
    }

    DHANDLE acme_ = NULLHANDLE;
};

// The stranger who wrote herself into "LocalDomainServers" of a book open to everyone, and so
// became Manager of every mail database on the server, finds the book closed to her; the
// administrator the server names there registers, and the server's own groups count.
TEST_F(EngineOwnFiles, AStrangerWritesNothingIntoTheServersBook) {
    EngTestSetUser("Srv");
    for (const char* own : {kServerBook, "Srv!!mail.qtf"}) ASSERT_EQ(EngDbCreate(own, 0, FALSE, 0, 0, 0), 0) << own;
    DBHANDLE book = NULLHANDLE;
    ASSERT_EQ(openAs("Srv", kServerBook, &book), 0);
    DHANDLE acl = NULLHANDLE;
    ASSERT_EQ(EngAclRead(book, &acl), 0);
    ASSERT_EQ(EngAclAddEntry(acl, kAda, ACL_LEVEL_EDITOR, nullptr, ACL_ENTRY_PERSON), 0);
    storeAcl(book, acl);

    ASSERT_EQ(registerAs(kAda, "Lee", "mail/ann.qsf"), 0);
    // The stranger registers nothing, and nothing is made for her (refused before the mail
    // database is copied).
    EngTestResetCounts();
    EXPECT_EQ(registerAs(kEve, "Moss", "mail/moss.qsf"), ERR_NO_CREATE_ACCESS);
    EXPECT_EQ(EngTestCallCount("EngDbCopyContents"), 0u);
    EXPECT_FALSE(onServer("mail/moss.qsf"));
    EXPECT_EQ(groupAs(kEve, "LocalDomainServers", {kEve}), ERR_NO_CREATE_ACCESS);
    DBHANDLE mail = NULLHANDLE;
    EXPECT_EQ(openAs(kEve, kAnnMail, &mail), ERR_NO_ACCESS);
    EXPECT_EQ(openAs("CN=Ann Lee/O=Acme", kAnnMail, &mail), 0);
    // The server's own group gives its members the rights of the group.
    ASSERT_EQ(groupAs("Srv", "LocalDomainServers", {kHub}), 0);
    EXPECT_EQ(openAs(kHub, kAnnMail, &mail), 0);
    EXPECT_EQ(openAs(kEve, kAnnMail, &mail), ERR_NO_ACCESS);
}

// Made, replaced or copied by the server, each of its own files has its ACL.
TEST_F(EngineOwnFiles, EveryRoadGivesTheServersOwnFilesTheirAcl) {
    EngTestSetUser("Srv");
    ASSERT_EQ(EngDbCreate("template.qsf", 0, FALSE, 0, 0, 0), 0);  // a local source with no ACL
    const std::vector<std::string> readers = {"-Default-=2/0", "Srv=6/2"};
    const std::vector<std::string> depositors = {"-Default-=1/0", "Srv=6/2"};
    const auto copy = [](const char* to) { return EngDbCopyContents("template.qsf", to, NOTE_CLASS_ALL, 0, 0, nullptr); };
    const struct Case {
        const char* path;
        std::function<STATUS(const char*)> make;
        std::vector<std::string> acl;
    } cases[] = {
        {kServerBook, [](const char* p) { return EngDbCreate(p, 0, FALSE, 0, 0, 0); }, readers},
        {"Srv!!mail.qtf", copy, readers},
        {"Srv!!mail.box", [](const char* p) { return EngDbCreate(p, 0, FALSE, 0, 0, 0); }, depositors},
        {"Srv!!MAIL.BOX", [](const char* p) { return EngDbCreate(p, 0, TRUE, 0, 0, 0); }, depositors},
        {"Srv!!app.qsf", copy, {"-Default-=6/0"}},  // any other database is as its maker leaves it
    };
    for (const Case& c : cases) {
        EngTestSetUser("Srv");
        ASSERT_EQ(c.make(c.path), 0) << c.path;
        EXPECT_EQ(aclAsServer(c.path), c.acl) << c.path;
    }
}

// A book an earlier version made has no ACL: its groups, which anyone could write then, give no
// rights until the server opens it, which gives it its ACL (and says so). Meanwhile it is judged by
// the ACL it is made with now: the stranger writes no group, stores no ACL that names her (which
// would make its writers look known) and deletes nothing, and is told so.
TEST_F(EngineOwnFiles, ABookWithoutAnAclGivesNoGroupRightsUntilTheServerOpensIt) {
    EngTestSetUser("Srv");
    ASSERT_EQ(EngDbCreate(kServerBook, 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(EngDbCreate(kApp, 0, FALSE, 0, 0, 0), 0);
    DBHANDLE app = NULLHANDLE;
    ASSERT_EQ(openAs("Srv", kApp, &app), 0);
    storeAcl(app, makeAcl(ACL_LEVEL_NOACCESS, {{"Srv", ACL_LEVEL_MANAGER, ACL_ENTRY_SERVER},
                                               {"LocalDomainServers", ACL_LEVEL_MANAGER, ACL_ENTRY_GROUP}}));
    ASSERT_EQ(groupAs("Srv", "LocalDomainServers", {kEve}), 0);  // as anyone could write it then
    closeDatabases();
    sqlExec(env_.file("servers/Srv/names.qsf"), "DELETE FROM notes WHERE (class & 32767) = " +
                                                     std::to_string(NOTE_CLASS_ACL));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(groupAs(kEve, "Staff", {kEve}), ERR_NO_CREATE_ACCESS);
    const std::string toStranger = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(toStranger.find("Srv!!names.qsf, made by an earlier version, has no access control list: until the "
                              "server opens it"),
              std::string::npos)
        << toStranger;
    EXPECT_NE(toStranger.find("a Reader of it, and its Group documents give no rights"), std::string::npos)
        << toStranger;
    DBHANDLE book = NULLHANDLE;
    ASSERT_EQ(openAs(kEve, kServerBook, &book), 0);
    const DHANDLE hers = makeAcl(ACL_LEVEL_READER, {{kEve, ACL_LEVEL_MANAGER, 0}});
    EXPECT_EQ(EngAclStore(book, hers, 0, 0), ERR_NO_MANAGER_ACCESS);
    EngMemFree(hers);
    DHANDLE seen = NULLHANDLE;
    ASSERT_EQ(EngAclRead(book, &seen), 0);
    EXPECT_EQ(entries(seen), (std::vector<std::string>{"-Default-=2/0", "Srv=6/2"}));
    EngMemFree(seen);
    closeDatabases();
    EXPECT_EQ(EngDbDelete(kServerBook), ERR_NO_MANAGER_ACCESS);
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(openAs(kEve, kApp, &db), ERR_NO_ACCESS);

    const std::string toServer = noticeOfOpen("Srv", kServerBook);
    EXPECT_NE(toServer.find("Srv!!names.qsf, made by an earlier version"), std::string::npos) << toServer;
    EXPECT_NE(toServer.find("Group documents"), std::string::npos) << toServer;
    EXPECT_EQ(aclAsServer(kServerBook), (std::vector<std::string>{"-Default-=2/0", "Srv=6/2"}));
    EXPECT_EQ(openAs(kEve, kApp, &db), 0);  // the group the server is told to check counts again
    EXPECT_EQ(groupAs(kEve, "Staff", {kEve}), ERR_NO_CREATE_ACCESS);
    EXPECT_EQ(groupAs("Srv", "Staff", {kHub}), 0);
}

// A user's mail database or "mail.box" an earlier version made without an ACL: every open of it
// by anyone but the server, which gives "mail.box" its own, says once what it is open to (the
// mail database to everyone, "mail.box" to deposits until the server opens it); one with an ACL
// says nothing, nor does a database made a moment ago, which holds nothing yet.
TEST_F(EngineOwnFiles, OpeningAServersDatabaseWithoutAnAclSaysItIsOpenToEveryone) {
    EngTestSetUser("Srv");
    ASSERT_EQ(EngDbCreate("Srv!!mail.box", 0, FALSE, 0, 0, 0), 0);
    EngTestSetUser(kMia);
    for (const char* path : {kAnnMail, kApp}) {
        ASSERT_EQ(EngDbCreate(path, 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(openAs(kMia, path, &db), 0);
        saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "bank details"}});
        if (path == kApp) storeAcl(db, makeAcl(ACL_LEVEL_READER, {{kMia, ACL_LEVEL_MANAGER, 0}}));
    }
    EngTestSetUser(kMia);
    ASSERT_EQ(EngDbCreate("Srv!!fresh.qsf", 0, FALSE, 0, 0, 0), 0);
    EXPECT_EQ(noticeOfOpen(kMia, "Srv!!fresh.qsf"), "");
    closeDatabases();
    sqlExec(env_.file("servers/Srv/mail.box"), "DELETE FROM notes WHERE (class & 32767) = " +
                                                   std::to_string(NOTE_CLASS_ACL));

    const std::string mail = noticeOfOpen(kEve, kAnnMail);
    EXPECT_NE(mail.find("Srv!!mail/ann.qsf has no access control list, so every user may read, change and delete it"),
              std::string::npos)
        << mail;
    EXPECT_EQ(noticeOfOpen(kMia, kAnnMail), "");
    EXPECT_NE(noticeOfOpen(kEve, "Srv!!mail.box").find("until the server opens it, which gives it its access control "
                                                         "list, everyone but the server is a Depositor of it"),
              std::string::npos);
    EXPECT_EQ(noticeOfOpen(kEve, kApp), "");
    // The server's open gives "mail.box" its ACL; where that cannot be written, the open goes on
    // and says what to do.
    EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "mail.box*");
    const std::string full = noticeOfOpen("Srv", "Srv!!mail.box");
    EngTestClearFileFailures();
    EXPECT_NE(full.find("could not be given one (Disk full"), std::string::npos) << full;
    closeDatabases();
    EXPECT_NE(noticeOfOpen("Srv", "Srv!!mail.box").find("made by an earlier version"), std::string::npos);
    EXPECT_EQ(aclAsServer("Srv!!mail.box"), (std::vector<std::string>{"-Default-=1/0", "Srv=6/2"}));
}

}  // namespace

namespace {

// A deposit into "mail.box" that fails leaves the note as the depositor made it: the author list
// it brought, once; the one stored next names the depositor alone.
TEST_F(EngineOwnFiles, AFailedDepositLeavesTheNotesAuthorListAsItWas) {
    EngTestSetUser("Srv");
    ASSERT_EQ(EngDbCreate("Srv!!mail.box", 0, FALSE, 0, 0, 0), 0);
    DBHANDLE box = NULLHANDLE;
    ASSERT_EQ(openAs(kEve, "Srv!!mail.box", &box), 0);
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(box, &n), 0);
    notes_.push_back(n);
    ASSERT_EQ(EngItemSetText(n, "$UpdatedBy", "CN=Big Boss/O=Acme", TEXT_NUL_TERMINATED), 0);
    const auto authorItems = [&n] {
        std::vector<std::string> found;
        BLOCKID item{};
        for (STATUS st = EngItemFind(n, "$UpdatedBy", 10, &item, nullptr, nullptr, nullptr); st == NOERROR;
             st = EngItemFindNext(n, item, "$UpdatedBy", 10, &item, nullptr, nullptr, nullptr))
            found.push_back("item");
        char text[256];
        const WORD length = EngItemGetText(n, "$UpdatedBy", text, sizeof text);
        found.push_back(std::string(text, length));
        return found;
    };
    EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "mail.box*");
    EXPECT_EQ(EngNoteUpdate(n, 0), ERR_DISK_FULL);
    EngTestClearFileFailures();
    EXPECT_EQ(authorItems(), (std::vector<std::string>{"item", "CN=Big Boss/O=Acme"}));
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EXPECT_EQ(authorItems(), (std::vector<std::string>{"item", kEve}));
}

}  // namespace
