// Library start and stop through sessions: order with several sessions and a thread session,
// the version check, Term with leftovers, handles that outlive Term, thread sessions, the
// session's object list and its database open flags.
#include "testbodies.h"
#include "wyapi20.h"
#include "wycoreint.h"
#include "wytest.h"
#include "npendrel.h"
#include "npendrel_test.h"
#include "wylibtest.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <memory>
#include <thread>

// AddressSanitizer's count of allocated bytes, present when its runtime is (the heap's own figures
// are zero then).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

using wytest::thrown;

// A body whose first Close throws, as a close in throw-all mode may.
class FailingCloseBody : public WYBody {
public:
    unsigned long Close() override {
        if (closes_++ == 0) throw 0xC0000024UL;
        return 0;
    }
    WYCLASSID GetClassID() const override { return WYCLASSID_WYBODY; }

private:
    int closes_ = 0;
};

// Bytes the process has allocated and not freed.
long heapInUse() {
    if (__sanitizer_get_current_allocated_bytes) return static_cast<long>(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

// Reaches the start with a chosen interface version, as a program built against another
// header would.
class VersionedSession : public WYPendrelSession {
public:
    using WYPendrelSession::Initialize;
};

}  // namespace

TEST(Session, StartAndStopOrderWithTwoSessionsAndAThreadSession) {
    wytest::TestEnv env;
    EngTestResetCounts();
    WYPendrelSession a, c;
    VersionedSession b;
    EXPECT_EQ(WYIsPendrelInitialized(), 0);
    ASSERT_EQ(a.Init(env.iniPath().c_str()), 0UL);
    EXPECT_EQ(WYIsPendrelInitialized(), 1);
    // Only the first start compares the interface version.
    ASSERT_EQ(b.Initialize(199, 0, nullptr, env.iniPath().c_str()), 0UL);
    EXPECT_EQ(EngTestCallCount("EngInitStartFromConfig"), 2u);

    unsigned long threadInit = 1, threadTerm = 1;
    std::thread worker([&] {
        threadInit = c.InitThread();
        threadTerm = c.TermThread();
    });
    worker.join();
    EXPECT_EQ(threadInit, 0UL);
    EXPECT_EQ(threadTerm, 0UL);
    EXPECT_EQ(EngTestCallCount("EngInitThreadStart"), 1u);
    EXPECT_EQ(EngTestCallCount("EngInitThreadStop"), 1u);

    EXPECT_EQ(b.Term(1), 0UL);
    EXPECT_EQ(WYIsPendrelInitialized(), 1);
    EXPECT_EQ(EngEnvGetInt("Missing"), 0);
    EXPECT_TRUE(wy::AllocatorLockExists());
    EXPECT_EQ(a.Term(1), 0UL);
    EXPECT_EQ(WYIsPendrelInitialized(), 0);
    EXPECT_EQ(EngTestCallCount("EngInitStop"), 2u);
    EXPECT_EQ(EngInitThreadStart(), ERR_NOT_STARTED);  // the engine is stopped too
    // A new first start checks the version again.
    EXPECT_EQ(b.Initialize(199, 0, nullptr, env.iniPath().c_str()), 0xC000000AUL);
    EXPECT_EQ(WYIsPendrelInitialized(), 0);
    EXPECT_EQ(b.Init(env.iniPath().c_str()), 0UL);
    EXPECT_EQ(b.Term(1), 0UL);
}

TEST(Session, FailedStartsLeaveTheLibraryStopped) {
    wytest::TestEnv env;
    VersionedSession s;
    EXPECT_EQ(s.Initialize(201, 0, nullptr, env.iniPath().c_str()), 0xC000000AUL);
    EXPECT_EQ(s.Init(env.file("none.ini").c_str()), static_cast<unsigned long>(ERR_NO_INI));
    EXPECT_EQ(WYIsPendrelInitialized(), 0);
    EXPECT_EQ(s.Term(0), 0xC000000BUL);
    char* argv[] = {nullptr};
    EXPECT_EQ(thrown([&] { s.Initialize(200, 1, argv, env.iniPath().c_str()); }), 0xC0000001UL);
    EXPECT_EQ(WYIsPendrelInitialized(), 0);
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { s.Init(env.file("none.ini").c_str()); }), static_cast<unsigned long>(ERR_NO_INI));
    WYSetThrowAllErrors(0);
    EXPECT_EQ(s.Init(env.iniPath().c_str()), 0UL);
    EXPECT_EQ(s.Term(1), 0UL);
}

TEST(Session, TermReportsLeftoversOnlyWhenAsked) {
    struct Case {
        int report;
        unsigned long result;
    } cases[] = {{0, 0}, {1, 0xD00000FBUL}};
    for (const auto& c : cases) {
        wytest::TestEnv env;
        WYPendrelSession s;
        ASSERT_EQ(s.Init(env.iniPath().c_str()), 0UL);
        new Plain();  // forgotten
        int closes = 0;
        CountingHandle held(new CountingBody(&closes));
        EXPECT_EQ(s.Term(c.report), c.result) << c.report;
        EXPECT_EQ(WYIsPendrelInitialized(), 0);
        // A body that a handle still holds was closed by the sweep and stays until released.
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(held.body()->closed);
        EXPECT_EQ(s.Term(c.report), 0xC000000BUL);  // double Term
    }
}

// A program's handles may outlive the session's end (those on the stack of main, and those it
// never deletes): the last stop deletes every library block still allocated, and a handle may
// then delete none of its own again.
TEST(Session, HandlesOutliveTheSessionsEnd) {
    wytest::TestEnv env;
    WYPendrelSession s;
    ASSERT_EQ(s.Init(env.iniPath().c_str()), 0UL);
    ASSERT_EQ(EngDbCreate("ending.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase db;
    ASSERT_EQ(s.GetDatabase("ending.qsf", &db, ""), 0UL);
    ASSERT_EQ(db.Open(0UL), 0UL);

    WYVFFindKeys none;
    WYVFFindKeys keys;
    ASSERT_EQ(keys.Append(WYString("a")), 0UL);
    ASSERT_EQ(keys.Append(2.0), 0UL);
    const WYVFFindKeys copied(keys);
    new WYVFFindKeys(keys);  // never deleted

    // Entries read from the ACL with the roles they hold, alone and in a list.
    WYACL acl;
    ASSERT_EQ(db.GetACL(&acl), 0UL);
    ASSERT_EQ(acl.CreateRole(WYString("Sales")), 0UL);
    WYACLEntry made;
    ASSERT_EQ(acl.CreateEntry(WYString("CN=Ann Lee/O=Acme"), WYACLLEVEL_AUTHOR, &made), 0UL);
    ASSERT_EQ(made.EnableRole(WYString("Sales")), 0UL);
    WYACLEntryArray entries;
    ASSERT_EQ(acl.GetEntries(&entries), 0UL);
    WYACLEntry read;
    ASSERT_EQ(acl.GetEntry(WYString("CN=Ann Lee/O=Acme"), &read), 0UL);
    WYACLRoleArray roles;
    ASSERT_EQ(read.GetRoles(&roles), 0UL);
    ASSERT_EQ(roles.GetCount(), 1UL);

    EXPECT_EQ(s.Term(0), 0UL);
}  // every handle above lets go here, after the last stop

// Deleting an object again after the final sweep deleted it is a misuse that ends the process
// with a diagnosis (under AddressSanitizer, its own), never by calling through a destroyed
// object.
TEST(SessionDeathTest, AnObjectDeletedAgainAfterTheFinalSweepIsTold) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            wytest::TestEnv env;
            WYPendrelSession s;
            if (s.Init(env.iniPath().c_str()) != 0) std::exit(0);
            auto* forgotten = new WYVFFindKeys();
            s.Term(0);
            delete forgotten;
            std::exit(0);
        },
        "deleted again after the final sweep|heap-use-after-free");
}

// A handle is never the final sweep's: one made with new and deleted only after Term is
// emptied by the sweep and deleted safely (AddressSanitizer sees any use of freed memory).
TEST(Session, AHandleMadeWithNewIsDeletedSafelyAfterTerm) {
    wytest::TestEnv env;
    WYPendrelSession s;
    ASSERT_EQ(s.Init(env.iniPath().c_str()), 0UL);
    auto* text = new WYString("kept past Term");
    auto* db = new WYDatabase;
    ASSERT_EQ(s.CreateDatabase(WYString("handles.qsf"), WYString(""), db), 0UL);
    EXPECT_EQ(s.Term(0), 0UL);
    delete text;
    delete db;
}

TEST(Session, TermDeletesTheSessionObjectsAndNeverThrows) {
    wytest::TestEnv env;
    WYPendrelSession s;
    Plain onStack;
    EXPECT_EQ(s.AddObjectToList(new Plain()), 0xC000000BUL);  // not initialised: nothing added
    ASSERT_EQ(s.Init(env.iniPath().c_str()), 0UL);
    std::vector<int> order;
    EXPECT_EQ(s.AddObjectToList(new Plain(1, &order)), 0UL);
    EXPECT_EQ(s.AddObjectToList(new Plain(2, &order)), 0UL);
    EXPECT_EQ(s.AddObjectToList(&onStack), 0xC0000016UL);
    EXPECT_EQ(s.GetSession(), nullptr);
    EXPECT_EQ(s.GetClassID(), WYCLASSID_WYPENDRELSESSION);
    WYSetThrowAllErrors(1);
    EXPECT_EQ(s.Term(0), 0UL);  // the forgotten Plain above is a leftover, not reported
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(s.Term(0), 0xC000000BUL);  // returned, not thrown
    EXPECT_EQ(thrown([&] { s.TermThread(); }), 0xC000000BUL);
    WYSetThrowAllErrors(0);
}

TEST(Session, AStatusThrownDuringTermIsReturnedAndTheRestSkipped) {
    wytest::TestEnv env;
    WYPendrelSession s;
    ASSERT_EQ(s.Init(env.iniPath().c_str()), 0UL);
    auto* body = new FailingCloseBody();
    CountingHandle held;
    static_cast<WYSmartPtr&>(held) = body;
    ASSERT_EQ(s.AddObjectToList(body), 0UL);
    EXPECT_EQ(s.Term(1), 0xC0000024UL);
    EXPECT_EQ(WYIsPendrelInitialized(), 1);  // the library stop was skipped
    EXPECT_EQ(held.GetBody()->RefCount, 1u);
    // The session is still initialised, so Term runs again; the held body is a leftover now.
    EXPECT_EQ(s.Term(1), 0xD00000FBUL);
    EXPECT_EQ(WYIsPendrelInitialized(), 0);
}

TEST(Session, ThreadSessionRules) {
    wytest::TestEnv env;
    WYPendrelSession a, t;
    EXPECT_EQ(t.InitThread(), 0xC000000BUL);  // nobody started the library
    ASSERT_EQ(a.Init(env.iniPath().c_str()), 0UL);
    EXPECT_EQ(a.InitThread(), 0xC000000CUL);
    EXPECT_EQ(a.Init(env.iniPath().c_str()), 0xC000000CUL);

    EngTestFailCall("EngInitThreadStart", 1, ERR_MEMORY);
    EXPECT_EQ(t.InitThread(), static_cast<unsigned long>(ERR_MEMORY));
    EXPECT_EQ(t.TermThread(), 0xC000000BUL);  // the failed start left it new
    ASSERT_EQ(t.InitThread(), 0UL);
    EXPECT_EQ(t.Init(env.iniPath().c_str()), 0xC000000CUL);
    EXPECT_EQ(t.Term(1), 0xC000000BUL);  // a thread session ends with TermThread
    EXPECT_EQ(t.SetDatabaseOpenFlags(0x20), 0UL);
    EXPECT_EQ(t.AddObjectToList(new Plain()), 0UL);
    EXPECT_EQ(t.TermThread(), 0UL);
    EXPECT_EQ(t.TermThread(), 0xC000000BUL);
    EXPECT_EQ(WYIsPendrelInitialized(), 1);  // a thread session does not count the library
    EXPECT_EQ(a.Term(1), 0UL);
}

TEST(Session, DestroyingAnInitialisedSessionTerminatesIt) {
    wytest::TestEnv env;
    {
        std::unique_ptr<WYPendrelSession> s(new WYPendrelSession());
        EXPECT_FALSE(wy::IsLibraryBlock(s.get()));  // sessions live outside the library allocator
        ASSERT_EQ(s->Init(env.iniPath().c_str()), 0UL);
        new Plain();
        EXPECT_EQ(WYIsPendrelInitialized(), 1);
    }
    EXPECT_EQ(WYIsPendrelInitialized(), 0);
    EXPECT_EQ(wy::AllocatorBlockCount(), 0u);
}

TEST(Session, DatabaseOpenFlags) {
    wytest::TestEnv env;
    WYPendrelSession s;
    EXPECT_EQ(s.SetDatabaseOpenFlags(0x20), 0xC000000BUL);
    EXPECT_EQ(thrown([&] { s.GetDatabaseOpenFlags(); }), 0xC000000BUL);
    ASSERT_EQ(s.Init(env.iniPath().c_str()), 0UL);
    EXPECT_EQ(s.GetDatabaseOpenFlags(), 0UL);
    struct Case {
        unsigned long flags, status, after;
    } cases[] = {
        {0x103BF, 0, 0x103BF},
        {0x40, 0xC0000019, 0x103BF},     // no allowed bit
        {0x41, 0xC0000019, 0x103BF},     // one bit outside the allowed ones is refused too
        {0x20000, 0xC0000019, 0x103BF},  // "the session's flags" is no value to store
        {0x10001, 0, 0x10001},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.SetDatabaseOpenFlags(c.flags), c.status) << std::hex << c.flags;
        EXPECT_EQ(s.GetDatabaseOpenFlags(), c.after) << std::hex << c.flags;
    }
    EXPECT_EQ(s.SetDatabaseOpenFlags(0x80), 0UL);
    EXPECT_EQ(s.Term(1), 0UL);
    ASSERT_EQ(s.Init(env.iniPath().c_str()), 0UL);  // a terminated session starts again
    EXPECT_EQ(s.GetDatabaseOpenFlags(), 0UL);        // Term cleared the flags
    EXPECT_EQ(s.Term(1), 0UL);
}

// Every database handle a program gets keeps its body in the session's list; the body goes with
// its last handle. A long-running program that gets and lets go of handles in a loop keeps its
// memory flat.
TEST(Session, ALoopOfDatabaseHandlesKeepsItsMemoryFlat) {
    wytest::TestEnv env;
    WYPendrelSession s;
    ASSERT_EQ(s.Init(env.iniPath().c_str()), 0UL);
    const auto round = [&] {
        for (int i = 0; i < 4000; ++i) {
            WYDatabase db;
            ASSERT_EQ(s.GetDatabase("loop.qsf", &db, ""), 0UL);
        }
    };
    round();
    const long before = heapInUse();
    round();
    round();
    EXPECT_LT(heapInUse() - before, 32 * 1024) << "8000 handles let go";
    EXPECT_EQ(s.Term(0), 0UL);
}
