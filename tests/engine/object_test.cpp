// Database objects: allocation, parts read and written, freeing.
#include "storage_fixture.h"

#include <algorithm>

using EngineObjects = EngineStorage;

TEST_F(EngineObjects, AllocateWriteReadAndFree) {
    DBHANDLE db = makeDb();
    DWORD id = 0;
    ASSERT_EQ(EngObjectAlloc(db, 64, 0x0003, 0x0100, &id), 0);
    EXPECT_NE(id, 0u);
    DWORD size = 0;
    WORD cls = 0, privileges = 0;
    ASSERT_EQ(EngObjectGetSize(db, id, OBJECT_ANY_CLASS, &size, &cls, &privileges), 0);
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(cls, 0x0003);
    EXPECT_EQ(privileges, 0x0100);
    EXPECT_EQ(EngObjectGetSize(db, id, OBJECT_ANY_CLASS, nullptr, nullptr, nullptr), 0);

    MEMHANDLE data;
    ASSERT_EQ(EngObjectRead(db, id, 0, 64, &data), 0);  // a new object reads as zeros
    auto* p = static_cast<unsigned char*>(EngMemLock(data));
    EXPECT_EQ(std::count(p, p + 64, 0), 64);
    std::memcpy(p, "0123456789", 10);
    EngMemUnlock(data);
    ASSERT_EQ(EngObjectWrite(db, id, data, 30, 10), 0);
    EngMemFree(data);

    // Written bytes stay across closing and opening the database.
    EngDbClose(db);
    dbs_.clear();
    db = openDb("test.qsf");
    ASSERT_EQ(EngObjectRead(db, id, 28, 14, &data), 0);
    DWORD got = 0;
    EngMemGetSize(data, &got);
    EXPECT_EQ(got, 14u);
    EXPECT_EQ(std::string(static_cast<char*>(EngMemLock(data)), 14), std::string("\0\0" "0123456789\0\0", 14));
    EngMemUnlock(data);
    EngMemFree(data);

    // Reads and writes stay inside the object; the caller's block must hold the bytes.
    MEMHANDLE small;
    ASSERT_EQ(EngMemAlloc(0, 4, &small), 0);
    EXPECT_EQ(EngObjectRead(db, id, 60, 5, &data), ERR_BAD_PARAM);
    EXPECT_EQ(EngObjectRead(db, id, 0xFFFFFFFFu, 2, &data), ERR_BAD_PARAM);
    EXPECT_EQ(EngObjectWrite(db, id, small, 62, 4), ERR_BAD_PARAM);
    EXPECT_EQ(EngObjectWrite(db, id, small, 0, 5), ERR_BAD_PARAM);
    EXPECT_EQ(EngObjectWrite(db, id, 0, 0, 1), ERR_BAD_HANDLE);

    // A freed object is gone for good; its ID is not given out again.
    ASSERT_EQ(EngObjectFree(db, id), 0);
    data = 7;
    EXPECT_EQ(EngObjectRead(db, id, 0, 1, &data), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(data, NULLHANDLE);
    EXPECT_EQ(EngObjectWrite(db, id, small, 0, 4), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(EngObjectGetSize(db, id, OBJECT_ANY_CLASS, &size, nullptr, nullptr), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(EngObjectFree(db, id), ERR_OBJECT_NOT_FOUND);
    DWORD next = 0;
    ASSERT_EQ(EngObjectAlloc(db, 0, 1, 0, &next), 0);
    EXPECT_GT(next, id);
    EngMemFree(small);
}
