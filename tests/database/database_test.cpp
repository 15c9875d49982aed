// Databases: the session's lookups, opening and closing with their flags, handles without a
// body, sharing a body, the objects made through a database, handing the engine database out
// and back, and damaged files.
#include "dbfixture.h"
#include "sqlfile.h"

#include <filesystem>

#include <unistd.h>

namespace {

// A body standing where a note body would: counts its closes and deaths; a close may reach the
// database's Close again, as the close of a note that closes its database does.
class ChildBody : public WYBody {
public:
    explicit ChildBody(int* closes = nullptr, int* deaths = nullptr) : closes_(closes), deaths_(deaths) {}
    ~ChildBody() override {
        if (deaths_) ++*deaths_;
    }
    unsigned long Close() override {
        if (closes_) ++*closes_;
        if (reenter) reenterStatus = reenter->Close();
        return 0;
    }
    WYCLASSID GetClassID() const override { return WYCLASSID_WYBODY; }
    WYDatabaseBody* reenter = nullptr;
    unsigned long reenterStatus = 1;

private:
    int* closes_;
    int* deaths_;
};

class ChildHandle : public WYSmartPtr {
public:
    explicit ChildHandle(WYBody* body) : WYSmartPtr(body) {}
    WYCLASSID GetClassID() const override { return WYCLASSID_WYSMARTPTR; }
};

int64_t replicaOf(const std::string& file) {
    return sqlInt(file, "SELECT value FROM meta WHERE key = 'replica_id'");
}

}  // namespace

TEST_F(DatabaseTest, GetDatabaseByPathMakesAnUnopenedHandle) {
    makeFile("sub/test.qsf");
    WYDatabase db;
    ASSERT_EQ(session_.GetDatabase("sub/test.qsf", &db, ""), 0UL);
    EXPECT_FALSE(db.IsNull());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(db.IsLocal());
    EXPECT_EQ(std::string(db.GetFilepath()), "sub/test.qsf");
    EXPECT_EQ(std::string(db.GetPort()), "");
    EXPECT_EQ(db.GetClassID(), WYCLASSID_WYDATABASE);
    EXPECT_EQ(db.GetSession(), &session_);
    EXPECT_EQ(db.GetDatabaseBody()->GetClassID(), WYCLASSID_WYDATABASEBODY);

    // A server's database is remote before it is opened, and opens from the server's folder.
    makeFile(std::string(kServer) + "!!mail/user.qsf");
    WYDatabase remote;
    ASSERT_EQ(session_.GetDatabase("mail/user.qsf", &remote, kServer), 0UL);
    EXPECT_TRUE(remote.IsRemote());
    EXPECT_FALSE(remote.IsLocal());
    EXPECT_EQ(std::string(remote.GetFilepath()), "mail/user.qsf");
    EXPECT_EQ(remote.Open(0), 0UL);
    EXPECT_EQ(remote.Close(), 0UL);
}

TEST_F(DatabaseTest, GetDatabaseRefusals) {
    WYDatabase db = makeDatabase();
    WYDatabaseBody* before = db.GetDatabaseBody();
    // An empty path leaves the handle as it was.
    EXPECT_EQ(session_.GetDatabase("", &db, ""), WYERR_BAD_DATABASE_PATH);
    EXPECT_EQ(db.GetDatabaseBody(), before);
    EXPECT_EQ(session_.GetDatabase("test.qsf", nullptr, ""), WYERR_NULL_POINTER);
    // Paths the engine refuses give its status.
    EXPECT_EQ(session_.GetDatabase(std::string(300, 'a').c_str(), &db, "") & 0x3FFF, ERR_PATH_TOO_LONG);
    EXPECT_EQ(db.GetDatabaseBody(), before);
    {
        ThrowAll on;
        EXPECT_EQ(thrownBy([&] { session_.GetDatabase("", &db, ""); }), WYERR_BAD_DATABASE_PATH);
    }

    WYPendrelSession idle;
    EXPECT_EQ(idle.GetDatabase("test.qsf", &db, ""), WYERR_NOT_INITIALIZED);
    EXPECT_EQ(idle.GetDatabase(TIMEDATE{{1, 2}}, &db, ""), WYERR_NOT_INITIALIZED);
    EXPECT_EQ(idle.GetDatabase(DBHANDLE(5), &db), WYERR_NOT_INITIALIZED);
}

TEST_F(DatabaseTest, OpenAndClose) {
    WYDatabase db = makeDatabase();
    ASSERT_EQ(db.Open(0x1), 0UL);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.GetDatabaseOpenFlags(), 0x1UL);
    EXPECT_EQ(db.GetDatabaseBody()->GetUpdateOptionFlag(), 0);
    EXPECT_TRUE(engineOpen(db.GetDatabaseBody()->GetDatabaseHandle()));
    // Opening an open database is a warning and keeps the first flags.
    EXPECT_EQ(db.Open(0x10000), WYWARN_ALREADY_OPEN);
    EXPECT_EQ(db.GetDatabaseOpenFlags(), 0x1UL);

    const DBHANDLE h = db.GetDatabaseBody()->GetDatabaseHandle();
    EXPECT_EQ(db.Close(), 0UL);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(engineOpen(h));
    EXPECT_EQ(db.Close(), WYWARN_NOT_OPEN);
    // A closed database refuses what needs it open, whatever the throw-all switch says.
    EXPECT_EQ(thrownBy([&] { db.GetDatabaseOpenFlags(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db.GetDatabaseBody()->GetDatabaseHandle(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db.GetDatabaseBody()->GetUpdateOptionFlag(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { db.GetDatabaseHandle(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_FALSE(db.IsNull());

    // The body keeps its path: it opens again.
    EXPECT_EQ(db.Open(0), 0UL);
    EXPECT_EQ(std::string(db.GetFilepath()), "test.qsf");
}

TEST_F(DatabaseTest, OpenFlags) {
    WYDatabase db = makeDatabase();
    ASSERT_EQ(session_.SetDatabaseOpenFlags(0x80 | 0x10000), 0UL);
    struct Case {
        unsigned long flags;
        unsigned long status;
        unsigned long stored;
        int update;
    };
    const Case cases[] = {
        {0x40, WYERR_INVALID_PARAMETER, 0, 0},
        {0x20001, WYERR_INVALID_PARAMETER, 0, 0},
        {0x40000, WYERR_INVALID_PARAMETER, 0, 0},
        {1UL << 32 | 0x1, WYERR_INVALID_PARAMETER, 0, 0},
        {0x103BF, 0, 0x103BF, 1},
        {0x10000, 0, 0x10000, 1},
        {0x200, 0, 0x200, 0},
        // The session's flags stand in, used as they are.
        {0x20000, 0, 0x10080, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(db.Open(c.flags), c.status);
        EXPECT_EQ(db.IsOpen(), c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(db.GetDatabaseOpenFlags(), c.stored);
            EXPECT_EQ(db.GetDatabaseBody()->GetUpdateOptionFlag(), c.update);
            EXPECT_EQ(db.Close(), 0UL);
        }
    }
    // Open without flags is the session's flags.
    ASSERT_EQ(db.Open(), 0UL);
    EXPECT_EQ(db.GetDatabaseOpenFlags(), 0x10080UL);
    db.Close();

    ThrowAll on;
    EXPECT_EQ(thrownBy([&] { db.Open(0x40); }), WYERR_INVALID_PARAMETER);
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(DatabaseTest, PathsThatNameNoDatabaseGiveAStatusAndLeaveItClosed) {
    ::mkdir(env_.file("folder").c_str(), 0755);
    wytest::writeFile(env_.file("text.qsf"), "This is a text file, not a database.\n");
    makeFile("whole.qsf");
    const std::string whole = wytest::readFile(env_.file("whole.qsf"));
    ASSERT_GT(whole.size(), 1000u);
    wytest::writeFile(env_.file("truncated.qsf"), whole.substr(0, whole.size() / 2));
    wytest::writeFile(env_.file("empty.qsf"), "");

    struct Case {
        const char* path;
        unsigned long status;
    };
    const Case cases[] = {
        {"folder", WYERR_DATABASE_IS_DIRECTORY},
        {"missing.qsf", ERR_NOEXIST},
        {"../outside.qsf", ERR_BAD_PATH},
        {"text.qsf", ERR_NOT_A_DATABASE},
        {"empty.qsf", ERR_NOT_A_DATABASE},
        {"truncated.qsf", ERR_CORRUPT},
    };
    const uint32_t handles = EngTestLiveHandles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WYDatabase db;
        ASSERT_EQ(session_.GetDatabase(c.path, &db, ""), 0UL);
        const unsigned long status = db.Open(0);
        EXPECT_EQ(status < 0x10000 ? status & 0x3FFF : status, c.status);
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(EngTestLiveHandles(), handles);  // a handle opened on the way is closed again
        ThrowAll on;
        EXPECT_EQ(thrownBy([&] { db.Open(0); }), status);
    }
}

TEST_F(DatabaseTest, HandleWithoutBody) {
    WYDatabase db;
    EXPECT_TRUE(db.IsNull());
    EXPECT_EQ(db.GetClassID(), WYCLASSID_WYDATABASE);
    for (int throwAll = 0; throwAll < 2; ++throwAll) {
        SCOPED_TRACE(throwAll);
        WYSetThrowAllErrors(throwAll);
        EXPECT_EQ(db.Close(), WYWARN_NOT_OPEN);  // never thrown
        EXPECT_FALSE(db.IsOpen());
        const unsigned long expected = throwAll ? WYERR_OBJECT_NOT_INITIALIZED : 0;
        EXPECT_EQ(thrownBy([&] { EXPECT_EQ(db.Open(), WYERR_OBJECT_NOT_INITIALIZED); }), expected);
        EXPECT_EQ(thrownBy([&] { EXPECT_EQ(db.Open(0), WYERR_OBJECT_NOT_INITIALIZED); }), expected);
        WYACL acl;
        EXPECT_EQ(thrownBy([&] { EXPECT_EQ(db.GetACL(&acl), WYERR_OBJECT_NOT_INITIALIZED); }), expected);
        // Operations that give a value throw whatever the switch says.
        const std::function<void()> values[] = {
            [&] { db.IsRemote(); },        [&] { db.IsLocal(); },  [&] { db.GetDatabaseHandle(); },
            [&] { db.GetDatabaseOpenFlags(); }, [&] { db.GetFilepath(); }, [&] { db.GetPort(); },
            [&] { db.GetOwnerName(); },
        };
        for (const auto& f : values) EXPECT_EQ(thrownBy(f), WYERR_OBJECT_NOT_INITIALIZED);
    }
}

TEST_F(DatabaseTest, CopiesShareOneBody) {
    WYDatabase a = makeDatabase();
    WYDatabase b(a);
    WYDatabase c;
    c = b;
    WYDatabase& self = c;
    c = self;
    EXPECT_EQ(a.GetDatabaseBody()->RefCount, 3u);
    ASSERT_EQ(a.Open(0), 0UL);
    EXPECT_TRUE(b.IsOpen());
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(c.Close(), 0UL);
    EXPECT_FALSE(a.IsOpen());
    // Assigning another database lets go of the shared body.
    WYDatabase other = makeDatabase("other.qsf");
    c = other;
    EXPECT_EQ(a.GetDatabaseBody()->RefCount, 2u);
    EXPECT_EQ(std::string(c.GetFilepath()), "other.qsf");
}

TEST_F(DatabaseTest, CloseClosesOrDeletesTheChildrenBeforeTheEngineDatabase) {
    WYDatabase db = makeDatabase();
    ASSERT_EQ(db.Open(0), 0UL);
    WYDatabaseBody* body = db.GetDatabaseBody();
    int heldCloses = 0, heldDeaths = 0, looseCloses = 0, looseDeaths = 0;
    auto* held = new ChildBody(&heldCloses, &heldDeaths);
    auto* loose = new ChildBody(&looseCloses, &looseDeaths);
    ChildHandle holder(held);
    // A child whose close reaches the database's Close again, as a note that closes its
    // database does.
    held->reenter = body;
    ASSERT_EQ(body->AddChildObject(held), 0UL);
    ASSERT_EQ(body->AddChildObject(loose), 0UL);
    // An ID table of a note collection is a child too.
    DHANDLE table = 0;
    ASSERT_EQ(EngIdTableCreate(4, &table), 0);
    ASSERT_EQ(body->AddChildObject(new WYIDTable(table)), 0UL);

    EngTestResetCounts();
    EXPECT_EQ(db.Close(), 0UL);
    EXPECT_EQ(heldCloses, 1);
    EXPECT_EQ(heldDeaths, 0);  // left to its handle
    EXPECT_EQ(held->reenterStatus, 0UL);
    EXPECT_EQ(looseDeaths, 1);
    EXPECT_EQ(IDEntries(table), 0u);
    EXPECT_EQ(EngIdTableDestroy(table), ERR_BAD_HANDLE);  // destroyed with its WYIDTable
    EXPECT_EQ(EngTestCallCount("EngDbClose"), 1u);
    EXPECT_EQ(body->AddChildObject(nullptr), WYERR_NULL_POINTER);
}

TEST_F(DatabaseTest, ACloseFailureOfAChildStillClosesTheRest) {
    class FailingChild : public WYBody {
    public:
        unsigned long Close() override { throw 0xC0000024UL; }
        WYCLASSID GetClassID() const override { return WYCLASSID_WYBODY; }
    };
    WYDatabase db = makeDatabase();
    ASSERT_EQ(db.Open(0), 0UL);
    auto* failing = new FailingChild();
    ChildHandle holder(failing);
    int deaths = 0;
    db.GetDatabaseBody()->AddChildObject(new ChildBody(nullptr, &deaths));
    db.GetDatabaseBody()->AddChildObject(failing);
    const DBHANDLE h = db.GetDatabaseBody()->GetDatabaseHandle();
    EXPECT_EQ(db.Close(), 0xC0000024UL);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(engineOpen(h));
    EXPECT_EQ(db.Open(0), 0UL);  // not stuck in its close
}

TEST_F(DatabaseTest, GetDatabaseHandleTakesTheEngineDatabaseOutAndGetDatabaseGivesItBack) {
    WYDatabase db = makeDatabase("sub/out.qsf");
    ASSERT_EQ(db.Open(0x10000), 0UL);
    WYDatabase copy(db);
    int deaths = 0;
    db.GetDatabaseBody()->AddChildObject(new ChildBody(nullptr, &deaths));

    const DBHANDLE h = db.GetDatabaseHandle();
    EXPECT_NE(h, NULLHANDLE);
    EXPECT_TRUE(db.IsNull());
    EXPECT_TRUE(engineOpen(h));
    EXPECT_EQ(deaths, 1);
    // The copy keeps an empty, closed body.
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_EQ(std::string(copy.GetFilepath()), "");
    EXPECT_EQ(copy.Close(), WYWARN_NOT_OPEN);
    copy.DeleteBody();
    EXPECT_TRUE(engineOpen(h));

    // Back into the library: open at once, flags 0, update option off, the path read back.
    WYDatabase back;
    EXPECT_EQ(session_.GetDatabase(DBHANDLE(NULLHANDLE), &back), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(session_.GetDatabase(h, nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(session_.GetDatabase(DBHANDLE(0x7FFFFFF0), &back) & 0x3FFF, ERR_BAD_HANDLE);
    EXPECT_TRUE(back.IsNull());
    ASSERT_EQ(session_.GetDatabase(h, &back), 0UL);
    EXPECT_TRUE(back.IsOpen());
    EXPECT_EQ(back.GetDatabaseOpenFlags(), 0UL);
    EXPECT_EQ(back.GetDatabaseBody()->GetUpdateOptionFlag(), 0);
    EXPECT_EQ(std::string(back.GetFilepath()), "sub/out.qsf");
    EXPECT_EQ(back.Open(0), WYWARN_ALREADY_OPEN);
    // The library owns it again: closing the database closes the engine handle.
    EXPECT_EQ(back.Close(), 0UL);
    EXPECT_FALSE(engineOpen(h));
}

TEST_F(DatabaseTest, TermClosesDatabasesTheProgramLeftOpen) {
    WYDatabase db = makeDatabase();
    ASSERT_EQ(db.Open(0), 0UL);
    const DBHANDLE h = db.GetDatabaseBody()->GetDatabaseHandle();
    WYDatabase adopted;
    DBHANDLE raw = NULLHANDLE;
    makeFile("raw.qsf");
    ASSERT_EQ(EngDbOpen("raw.qsf", &raw), 0);
    ASSERT_EQ(session_.GetDatabase(raw, &adopted), 0UL);
    EXPECT_TRUE(engineOpen(h));
    EXPECT_TRUE(engineOpen(raw));
    EngTestResetCounts();
    EXPECT_EQ(session_.Term(0), 0UL);
    EXPECT_EQ(EngTestCallCount("EngDbClose"), 2u);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(adopted.IsOpen());
}

// Handles a program still holds when the last session stops: the sweep closes their bodies
// (a compiled formula's among them) without allocating, and Term reports leftovers only.
TEST_F(DatabaseTest, TermWithHandlesStillHeldReportsLeftovers) {
    WYDatabase db = makeDatabase();
    ASSERT_EQ(db.Open(0), 0UL);
    WYDocument doc;
    ASSERT_EQ(db.CreateDocument(&doc, WYString("Memo")), 0UL);
    ASSERT_EQ(doc.CreateItem(WYString("Subject"), TYPE_TEXT, const_cast<char*>("report"), 6, WYITEMFLAG_SUMMARY,
                             WYITEMOPTION_REPLACE_EXISTING, nullptr),
              0UL);
    ASSERT_EQ(doc.Save(0), 0UL);
    WYFormula formula("SELECT @Contains(Subject; \"report\")");
    WYNoteArray found, unread;
    ASSERT_EQ(db.Search(formula, &found, nullptr), 0UL);
    ASSERT_EQ(found.GetCount(), 1UL);
    ASSERT_EQ(db.GetUnreadList(&unread, WYString("Ann Lee/Sales/Acme"), 1), 0UL);
    WYString text("kept");
    EXPECT_EQ(session_.Term(1), 0xD00000FBUL);
    EXPECT_EQ(WYIsPendrelInitialized(), 0);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(formula.GetText().IsNull());
}

TEST_F(DatabaseTest, GetDatabaseByReplicaId) {
    makeFile("one.qsf");
    makeFile("sub/two.qsf");
    makeFile(std::string(kServer) + "!!deep/three.qsf");
    const int64_t two = replicaOf(env_.file("sub/two.qsf"));
    const int64_t three = replicaOf(servers_.file("Mail1/deep/three.qsf"));
    ASSERT_NE(two, -1);
    ASSERT_NE(three, -1);
    const TIMEDATE localID{{static_cast<DWORD>(two), static_cast<DWORD>(two >> 32)}};
    const TIMEDATE serverID{{static_cast<DWORD>(three), static_cast<DWORD>(three >> 32)}};

    WYDatabase db;
    ASSERT_EQ(session_.GetDatabase(localID, &db, ""), 0UL);
    EXPECT_EQ(std::string(db.GetFilepath()), "sub/two.qsf");
    EXPECT_TRUE(db.IsLocal());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.Open(0), 0UL);

    WYDatabase remote;
    ASSERT_EQ(session_.GetDatabase(serverID, &remote, kServer), 0UL);
    EXPECT_EQ(std::string(remote.GetFilepath()), "deep/three.qsf");
    EXPECT_TRUE(remote.IsRemote());
    // Looked for locally, the server's database is not there.
    EXPECT_EQ(session_.GetDatabase(serverID, &remote, "") & 0x3FFF, ERR_NOEXIST);
    EXPECT_EQ(session_.GetDatabase(localID, &remote, "CN=Nowhere") & 0x3FFF, ERR_SERVER_NOT_FOUND);
    EXPECT_EQ(std::string(remote.GetFilepath()), "deep/three.qsf");
    // The null handle pointer is refused only after the search.
    EXPECT_EQ(session_.GetDatabase(TIMEDATE{{1, 2}}, nullptr, "") & 0x3FFF, ERR_NOEXIST);
    EXPECT_EQ(session_.GetDatabase(localID, nullptr, ""), WYERR_NULL_POINTER);

    // The server's file as a copy killed before it was put in place leaves it, under its
    // temporary name, is no database; two files of the replica ID there give a status.
    const std::string placed = servers_.file("Mail1/deep/three.qsf");
    const std::string left = placed + ".new-" + std::to_string(::getpid()) + "-0-0000abcd";
    ASSERT_EQ(std::rename(placed.c_str(), left.c_str()), 0);
    EXPECT_EQ(session_.GetDatabase(serverID, &remote, kServer) & 0x3FFF, ERR_NOEXIST);
    std::filesystem::copy_file(left, placed);
    std::filesystem::copy_file(left, servers_.file("Mail1/deep/again.qsf"));
    EXPECT_EQ(session_.GetDatabase(serverID, &remote, kServer) & 0x3FFF, ERR_REPLICA_EXISTS);
}

TEST_F(DatabaseTest, GetACLRefusals) {
    WYDatabase db = makeDatabase();
    WYACL acl;
    EXPECT_EQ(db.GetACL(&acl), WYERR_DATABASE_NOT_OPEN);
    ASSERT_EQ(db.Open(0), 0UL);
    EXPECT_EQ(db.GetACL(nullptr), WYERR_NULL_POINTER);
}
