// Engine calls of databases, ID tables, searches and storage elements made to fail one at a
// time: each call site gives the engine's status and leaves nothing half done.
#include "dbfixture.h"
#include "wyfailsites.h"

#include <memory>

namespace {

constexpr STATUS kIoFailure = ERR_IO;


DHANDLE idTableOf(std::initializer_list<DWORD> ids) {
    DHANDLE t = NULLHANDLE;
    EXPECT_EQ(EngIdTableCreate(4, &t), 0);
    for (DWORD id : ids) EXPECT_EQ(EngIdTableInsert(t, id, nullptr), 0);
    return t;
}

using EngineFailures = DatabaseTest;

}  // namespace

TEST_F(EngineFailures, EachCallSiteReportsTheEnginesStatus) {
    WYDatabase db = makeDatabase("failures.qsf");
    std::unique_ptr<WYIDTable> table;
    WYStorageElement element;
    WYNoteArray array;
    std::uint32_t liveHandles = 0;

    const std::vector<wytest::FailureSite> sites = {
        {"EngMemUnlock", 1, "ID table: inserting (the table memory given back first)",
         [&] {
             table = std::make_unique<WYIDTable>(idTableOf({3, 4}));
             return [&]() -> unsigned long { return table->Insert(5); };
         },
         [&] {
             EXPECT_EQ(table->GetCount(), 2UL);
             EXPECT_EQ(table->IsPresent(5), 0);
         }},
        {"EngIdTableDestroy", 1, "ID table: closing",
         [&] {
             table = std::make_unique<WYIDTable>(idTableOf({3, 4}));
             return [&]() -> unsigned long { return table->Close(); };
         },
         [&] { EXPECT_EQ(table->Close(), WYWARN_NOT_OPEN); }},  // closed all the same
        {"EngDbGetPathKind", 1, "opening a database: what the path names",
         [&] {
             liveHandles = EngTestLiveHandles();
             return [&]() -> unsigned long { return db.Open(0); };
         },
         [&] {
             EXPECT_FALSE(db.IsOpen());
             EXPECT_EQ(EngTestLiveHandles(), liveHandles);  // the engine database was closed again
         }},
        {"EngTimeSetSpecial", 1, "listing documents: the earliest time",
         [&] {
             EXPECT_EQ(db.Open(0), 0UL);
             return [&]() -> unsigned long { return db.GetPendrel(&array); };
         },
         [&] { EXPECT_TRUE(array.IsNull()); }},
        {"EngIdTableDestroy", 1, "searching: a result without matches",
         [&] {
             EXPECT_EQ(db.Open(0), 0UL);
             return [&]() -> unsigned long { return db.Search(WYFormula("SELECT @False"), &array); };
         },
         [&] { EXPECT_TRUE(array.IsNull()); }},
        {"EngMemUnlock", 1, "storage element: writing from a buffer",
         [&] {
             EXPECT_EQ(db.Open(0), 0UL);
             EXPECT_EQ(element.Allocate(db.GetDatabaseBody(), 8, 7, 0), 0UL);
             return [&]() -> unsigned long { return element.Write(0, 4, static_cast<const void*>("abcd")); };
         },
         [&] {
             char back[4] = {'x', 'x', 'x', 'x'};
             EXPECT_EQ(element.Read(0, 4, static_cast<void*>(back)), 0UL);
             EXPECT_EQ(std::string(back, 4), std::string(4, '\0'));  // nothing was written
         }},
    };

    wytest::runFailureSites(sites, kIoFailure, [&] {
        table.reset();
        element = WYStorageElement();
        array = WYNoteArray();
        db.Close();
    });
}

// A table changed through its handle without a refresh: a lookup past what the engine's scan
// still gives is out of range, never the ID the scan gave before.
TEST_F(EngineFailures, AScanThatEndsEarlyIsOutOfRange) {
    std::vector<DWORD> pairs;  // more runs than the header counts: the table is scanned
    for (DWORD i = 1; i < 70000; ++i) {
        pairs.push_back(4 * i);
        pairs.push_back(4 * i + 1);
    }
    DHANDLE handle = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(4, &handle), 0);
    for (DWORD id : pairs) ASSERT_EQ(EngIdTableInsert(handle, id, nullptr), 0);
    WYIDTable table(handle);
    ASSERT_EQ(table.GetNoteID(2), 8UL);
    ASSERT_EQ(EngIdTableDeleteAll(table.GetIDTableHandle()), 0);
    EXPECT_EQ(thrownBy([&] { table.GetNoteID(5); }), WYERR_SUBSCRIPT);
    EXPECT_EQ(thrownBy([&] { table.GetNoteID(0); }), WYERR_SUBSCRIPT);
    table.Refresh();
    EXPECT_EQ(table.GetCount(), 0UL);
}
