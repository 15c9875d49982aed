// The demo's mail database and the server's "mail.box", made by an earlier version without an
// ACL (open to everyone), get the ACL a new one gets when the demo's programs meet them: tried as
// the stranger who read them before, with their owner and the server as controls.
#include "demosupport.h"
#include "npendrel.h"
#include "npendrel_test.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

namespace {

constexpr const char* kAlice = "CN=Alice Demo/OU=Sales/O=Acme";
constexpr const char* kMailServer = "CN=Mail1/O=Acme";
constexpr const char* kStranger = "CN=Eve Stranger/O=Other";
constexpr const char* kOldMail = "CN=Mail1/O=Acme!!mail/alice.qsf";
constexpr const char* kOldBox = "CN=Mail1/O=Acme!!mail.box";

class DemoUpgradeTest : public ::testing::Test {
protected:
    DemoUpgradeTest()
        : env_({{"ServersDirectory", "servers"}, {"UserName", kAlice}, {"MailFile", "mail/alice.qsf"},
                {"MailServer", kMailServer}}) {
        ::mkdir(env_.file("servers").c_str(), 0755);
        ::mkdir(env_.file("servers/Mail1").c_str(), 0755);
        wytest::writeFile(env_.file("servers/Mail1/server.name"), std::string(kMailServer) + "\n");
    }
    void SetUp() override { ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL); }
    void TearDown() override {
        EngTestSetUser(nullptr);
        session_.Term(0);
    }

    // What an earlier version made: each database without an ACL, a message in the mail. (The
    // server's "mail.box" has its ACL from the start now: the old one is made under another name.)
    void makeOldDatabases() {
        EngTestSetUser(kMailServer);
        ASSERT_EQ(EngDbCreate("CN=Mail1/O=Acme!!old.box", 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(::rename(env_.file("servers/Mail1/old.box").c_str(), env_.file("servers/Mail1/mail.box").c_str()), 0);
        EngTestSetUser(kAlice);
        ASSERT_EQ(EngDbCreate(kOldMail, 0, FALSE, 0, 0, 0), 0);
        EXPECT_EQ(deposit(kOldMail, "bank details"), 0);
        EngTestSetUser(nullptr);
    }
    // Stores a document with a subject in a database as the current user.
    static STATUS deposit(const char* path, const char* subject) {
        DBHANDLE db = NULLHANDLE;
        STATUS st = EngDbOpen(path, &db);
        NOTEHANDLE n = NULLHANDLE;
        if (st == 0) st = EngNoteCreate(db, &n);
        if (st == 0) st = EngItemSetText(n, "Subject", subject, TEXT_NUL_TERMINATED);
        if (st == 0) st = EngNoteUpdate(n, 0);
        if (n) EngNoteClose(n);
        if (db) EngDbClose(db);
        return st;
    }
    // Whether a user opens a database, and how many of its documents the user finds.
    static STATUS opened(const char* user, const char* path, size_t* documents = nullptr) {
        EngTestSetUser(user);
        DBHANDLE db = NULLHANDLE;
        const STATUS st = EngDbOpen(path, &db);
        if (st == 0 && documents) {
            *documents = 0;
            EngDbSearch(db, NULLHANDLE, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr,
                        [](void* count, const SEARCH_MATCH*, const void*) -> STATUS {
                            ++*static_cast<size_t*>(count);
                            return NOERROR;
                        },
                        documents, nullptr);
        }
        if (db) EngDbClose(db);
        EngTestSetUser(nullptr);
        return st;
    }

    wytest::TestEnv env_;
    WYPendrelSession session_;
};

TEST_F(DemoUpgradeTest, AnOpenMailDatabaseAndMailBoxGetTheAclANewOneGets) {
    makeOldDatabases();
    size_t found = 0;
    ASSERT_EQ(opened(kStranger, kOldMail, &found), 0);
    ASSERT_EQ(found, 1u);  // the earlier version's hole
    {
        WYDatabase mail;
        demo::ensureMailDatabase(session_, &mail);
        mail.Close();
        WYDatabase box;
        ASSERT_EQ(demo::openMailBox(session_, &box, true), 0UL);
        box.Close();
    }
    EXPECT_EQ(opened(kStranger, kOldMail), ERR_NO_ACCESS);
    ASSERT_EQ(opened(kStranger, kOldBox, &found), 0);  // deposits only
    EXPECT_EQ(found, 0u);
    ASSERT_EQ(opened(kAlice, kOldMail, &found), 0);
    EXPECT_EQ(found, 1u);
    ASSERT_EQ(opened(kMailServer, kOldMail), 0);
    // A stranger still deposits mail into the box.
    EngTestSetUser(kStranger);
    EXPECT_EQ(deposit(kOldBox, "hello"), 0);
    ASSERT_EQ(opened(kMailServer, kOldBox, &found), 0);
    EXPECT_EQ(found, 1u);
}

// One whose ACL the user may not change is left as it is, and the program says what an
// administrator must run.
TEST_F(DemoUpgradeTest, AnAclTheUserMayNotChangeIsNamedWithWhatToRun) {
    makeOldDatabases();
    // The box's ACL lets everyone read, yet only the server change it.
    EngTestSetUser(kMailServer);
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(EngDbOpen(kOldBox, &db), 0);
    DHANDLE acl = NULLHANDLE;
    ASSERT_EQ(EngAclCreate(0, 0, 0, ACL_FORMAT, &acl), 0);
    ASSERT_EQ(EngAclUpdateEntry(acl, nullptr, ACL_UPDATE_LEVEL, nullptr, ACL_LEVEL_EDITOR, nullptr, 0), 0);
    ASSERT_EQ(EngAclAddEntry(acl, kMailServer, ACL_LEVEL_MANAGER, nullptr, 0), 0);
    ASSERT_EQ(EngAclStore(db, acl, 0, 0), 0);
    EngMemFree(acl);
    EngDbClose(db);
    EngTestSetUser(nullptr);
    WYDatabase box;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(demo::openMailBox(session_, &box, true), 0UL);
    const std::string said = ::testing::internal::GetCapturedStdout();
    box.Close();
    EXPECT_NE(said.find("an administrator must run wymaildemo serve"), std::string::npos) << said;
}

}  // namespace
