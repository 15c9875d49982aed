// Storage elements: allocating, sizing, reading, writing and freeing database objects, and the
// refusals without a body, without an object and without an open database.
#include "dbfixture.h"

#include <cstring>
#include <string>

namespace {

class StorageTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db_ = makeDatabase();
        ASSERT_EQ(db_.Open(0), 0UL);
    }
    void TearDown() override {
        db_.Close();
        db_.DeleteBody();
        DatabaseTest::TearDown();
    }
    WYDatabaseBody* body() { return db_.GetDatabaseBody(); }

    WYDatabase db_;
};

}  // namespace

TEST_F(StorageTest, AllocateWriteReadAndFree) {
    WYStorageElement element;
    ASSERT_EQ(element.Allocate(body(), 64, 7, 3), 0UL);
    EXPECT_FALSE(element.IsNull());
    EXPECT_EQ(element.GetClassID(), WYCLASSID_WYSTORAGEELEMENT);
    EXPECT_EQ(element.GetBody()->GetClassID(), WYCLASSID_WYSTORAGEELEMENTBODY);
    EXPECT_EQ(element.GetDatabaseBody(), body());
    EXPECT_NE(element.GetObjectID(), 0UL);
    EXPECT_EQ(element.GetSize(), 64UL);
    EXPECT_EQ(element.GetObjectClass(), 7);
    EXPECT_EQ(element.GetPrivileges(), 3);

    // From and into the caller's buffer, at an offset; the rest stays zero-filled.
    const char text[] = "attachment bytes";
    ASSERT_EQ(element.Write(10, sizeof text, static_cast<const void*>(text)), 0UL);
    char back[64];
    std::memset(back, 'x', sizeof back);
    ASSERT_EQ(element.Read(0, 64, static_cast<void*>(back)), 0UL);
    EXPECT_EQ(std::string(back, 10), std::string(10, '\0'));
    EXPECT_STREQ(back + 10, text);

    // From and into engine memory handles.
    MEMHANDLE in = 0;
    ASSERT_EQ(EngMemAlloc(0, 4, &in), 0);
    std::memcpy(EngMemLock(in), "WXYZ", 4);
    EngMemUnlock(in);
    ASSERT_EQ(element.Write(60, 4, in), 0UL);
    EngMemFree(in);
    MEMHANDLE out = 0;
    ASSERT_EQ(element.Read(58, 6, &out), 0UL);
    ASSERT_NE(out, NULLHANDLE);
    EXPECT_EQ(std::string(static_cast<const char*>(EngMemLock(out)), 6), std::string("\0\0WXYZ", 6));
    EngMemUnlock(out);
    EngMemFree(out);

    // Beyond the object: the engine's refusal.
    EXPECT_EQ(element.Read(60, 8, static_cast<void*>(back)), static_cast<unsigned long>(ERR_BAD_PARAM));

    // Copies share the body; another handle may name the object by its ID.
    WYStorageElement copy(element);
    WYStorageElement named(body(), element.GetObjectID());
    EXPECT_EQ(named.GetSize(), 64UL);
    EXPECT_EQ(copy.Free(), 0UL);
    // Freed: later use names a freed object and gets the engine's status.
    EXPECT_EQ(element.Read(0, 4, static_cast<void*>(back)), static_cast<unsigned long>(ERR_OBJECT_NOT_FOUND));
    EXPECT_EQ(thrownBy([&] { named.GetSize(); }), static_cast<unsigned long>(ERR_OBJECT_NOT_FOUND));
    EXPECT_EQ(named.Free(), static_cast<unsigned long>(ERR_OBJECT_NOT_FOUND));
}

TEST_F(StorageTest, AFailedAllocationLeavesABodyThatNamesNoObject) {
    WYStorageElement element;
    EngTestFailCall("EngObjectAlloc", 1, ERR_MEMORY);
    EXPECT_EQ(element.Allocate(body(), 16, 0, 0), static_cast<unsigned long>(ERR_MEMORY));
    ASSERT_FALSE(element.IsNull());
    char buffer[4] = {};
    MEMHANDLE out = 5;
    EXPECT_EQ(element.Read(0, 4, &out), WYERR_MUST_BE_OPEN);
    EXPECT_EQ(out, NULLHANDLE);
    EXPECT_EQ(element.Read(0, 4, static_cast<void*>(buffer)), WYERR_MUST_BE_OPEN);
    EXPECT_EQ(element.Write(0, 4, static_cast<const void*>(buffer)), WYERR_MUST_BE_OPEN);
    EXPECT_EQ(element.Free(), WYERR_MUST_BE_OPEN);
    EXPECT_EQ(thrownBy([&] { element.GetSize(); }), WYERR_MUST_BE_OPEN);
    EXPECT_EQ(thrownBy([&] { element.GetPrivileges(); }), WYERR_MUST_BE_OPEN);
    // A later allocation names an object.
    ASSERT_EQ(element.Allocate(body(), 16, 0, 0), 0UL);
    EXPECT_EQ(element.GetSize(), 16UL);

    // A failed read into a handle leaves it 0.
    out = 5;
    EXPECT_EQ(element.Read(8, 16, &out), static_cast<unsigned long>(ERR_BAD_PARAM));
    EXPECT_EQ(out, NULLHANDLE);
    EXPECT_EQ(element.Read(0, 4, static_cast<MEMHANDLE*>(nullptr)), WYERR_NULL_POINTER);
}

TEST_F(StorageTest, RefusalsWithoutBodyOrOpenDatabase) {
    WYStorageElement none;
    for (int throwAll = 0; throwAll < 2; ++throwAll) {
        SCOPED_TRACE(throwAll);
        WYSetThrowAllErrors(throwAll);
        const unsigned long expected = throwAll ? WYERR_OBJECT_NOT_INITIALIZED : 0;
        char buffer[4] = {};
        MEMHANDLE out = 0;
        const std::function<unsigned long()> statuses[] = {
            [&] { return none.Free(); },
            [&] { return none.Read(0, 4, &out); },
            [&] { return none.Read(0, 4, static_cast<void*>(buffer)); },
            [&] { return none.Write(0, 4, MEMHANDLE(1)); },
            [&] { return none.Write(0, 4, static_cast<const void*>(buffer)); },
        };
        for (const auto& f : statuses)
            EXPECT_EQ(thrownBy([&] { EXPECT_EQ(f(), WYERR_OBJECT_NOT_INITIALIZED); }), expected);
        const std::function<void()> values[] = {
            [&] { none.GetDatabaseBody(); }, [&] { none.GetObjectID(); }, [&] { none.GetSize(); },
            [&] { none.GetObjectClass(); }, [&] { none.GetPrivileges(); },
        };
        for (const auto& f : values) EXPECT_EQ(thrownBy(f), WYERR_OBJECT_NOT_INITIALIZED);
    }
    WYSetThrowAllErrors(0);

    // The ID and the database come from the body alone, without the engine.
    WYStorageElement named(body(), 12345);
    db_.Close();
    EngTestResetCounts();
    EXPECT_EQ(named.GetObjectID(), 12345UL);
    EXPECT_EQ(named.GetDatabaseBody(), body());
    EXPECT_EQ(EngTestCallCount("EngObjectGetSize"), 0u);
    // Everything else needs the database open.
    char buffer[4] = {};
    EXPECT_EQ(thrownBy([&] { named.GetSize(); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { named.Read(0, 4, static_cast<void*>(buffer)); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { named.Allocate(body(), 4, 0, 0); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(named.Allocate(nullptr, 4, 0, 0), WYERR_NULL_POINTER);
    EXPECT_EQ(named.GetObjectID(), 12345UL);
}
