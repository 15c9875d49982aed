// ID tables: positional access over the engine's runs (long runs, steps above 1, scan-only
// tables), changes and their cursor reset, closed tables, and the registry of note bodies.
#include "dbfixture.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

// A note body that counts its destruction.
class CountedNote : public WYNoteBody {
public:
    CountedNote(NOTEHANDLE note, WYDatabaseBody* db, unsigned long* status, int* deaths)
        : WYNoteBody(note, db, status), deaths_(deaths) {}
    ~CountedNote() override {
        if (deaths_) ++*deaths_;
    }

private:
    int* deaths_;
};

class Holder : public WYSmartPtr {
public:
    explicit Holder(WYBody* body) : WYSmartPtr(body) {}
    WYCLASSID GetClassID() const override { return WYCLASSID_WYSMARTPTR; }
};

DHANDLE tableOf(const std::vector<DWORD>& ids) {
    DHANDLE t = 0;
    EXPECT_EQ(EngIdTableCreate(4, &t), 0);
    for (DWORD id : ids) EXPECT_EQ(EngIdTableInsert(t, id, nullptr), 0);
    return t;
}

std::vector<DWORD> range(DWORD first, DWORD count, DWORD step) {
    std::vector<DWORD> v;
    for (DWORD i = 0; i < count; ++i) v.push_back(first + i * step);
    return v;
}

// Looks every position up in the given order and compares with the sorted IDs.
void expectPositions(WYIDTable& table, const std::vector<DWORD>& ids, const std::vector<DWORD>& order) {
    ASSERT_EQ(table.GetCount(), ids.size());
    for (DWORD index : order) {
        unsigned long id = 0;
        const unsigned long status = thrownBy([&] { id = table.GetNoteID(index); });
        ASSERT_EQ(status, 0UL) << "index " << index;
        ASSERT_EQ(id, ids[index]) << "index " << index;
    }
}

// Forward through all, backward through all, then a fixed random order, then jumps.
std::vector<DWORD> lookupOrder(DWORD count) {
    std::vector<DWORD> order;
    for (DWORD i = 0; i < count; ++i) order.push_back(i);
    for (DWORD i = count; i-- > 0;) order.push_back(i);
    std::vector<DWORD> shuffled(order.begin(), order.begin() + count);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(42));
    order.insert(order.end(), shuffled.begin(), shuffled.end());
    if (count > 2)
        for (DWORD i : {DWORD(0), count - 1, count / 2, DWORD(1), count - 2, DWORD(0)}) order.push_back(i);
    return order;
}

class IdTableTest : public DatabaseTest {
protected:
    // A note body over a saved document of the test database.
    CountedNote* openNote(int* deaths = nullptr) {
        if (db_.IsNull()) {
            db_ = makeDatabase();
            EXPECT_EQ(db_.Open(), 0UL);
        }
        DBHANDLE h = db_.GetDatabaseBody()->GetDatabaseHandle();
        NOTEHANDLE note = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(h, &note), 0);
        EXPECT_EQ(EngNoteUpdate(note, 0), 0);
        unsigned long status = 0;
        auto* body = new CountedNote(note, db_.GetDatabaseBody(), &status, deaths);
        EXPECT_EQ(status, 0UL);
        return body;
    }
    WYDatabase db_;
};

}  // namespace

TEST_F(IdTableTest, PositionsOverLongRunsAndStepsAboveOne) {
    struct Case {
        const char* name;
        std::vector<DWORD> ids;
    };
    std::vector<DWORD> mixed = range(10, 300, 10);  // step 10, runs of 256 and 44
    for (DWORD id : range(5000, 100, 10)) mixed.push_back(id);
    mixed.push_back(9999);  // off the step: a run of its own
    mixed.push_back(10003);
    const Case cases[] = {
        {"one run of 256", range(1000, 256, 1)},
        {"600 consecutive IDs", range(1, 600, 1)},
        {"step 10 with gaps", mixed},
        {"single ID", {77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYIDTable table(tableOf(c.ids));
        EngTestResetCounts();
        expectPositions(table, c.ids, lookupOrder(static_cast<DWORD>(c.ids.size())));
        // Walked in place: no engine calls once the table is read.
        EXPECT_EQ(EngTestCallCount("EngIdTableScan"), 0u);
        EXPECT_EQ(EngTestCallCount("EngMemLock"), 0u);
        EXPECT_EQ(thrownBy([&] { table.GetNoteID(c.ids.size()); }), WYERR_SUBSCRIPT);
    }
}

TEST_F(IdTableTest, TablesThatMustBeScannedGiveTheSameAnswers) {
    std::vector<DWORD> pairs;  // 4i and 4i + 1: more runs than the header counts
    for (DWORD i = 0; i < 70000; ++i) {
        pairs.push_back(4 * i);
        pairs.push_back(4 * i + 1);
    }
    pairs.erase(pairs.begin());  // no ID 0
    WYIDTable table(tableOf(pairs));
    const DWORD n = static_cast<DWORD>(pairs.size());
    const std::vector<DWORD> order = {0, 1, 2, 3, 500, 499, 10, n - 1, n - 2, 0, 7, 7, 6};
    EngTestResetCounts();
    expectPositions(table, pairs, order);
    EXPECT_GT(EngTestCallCount("EngIdTableScan"), 0u);
    EXPECT_EQ(thrownBy([&] { table.GetNoteID(n); }), WYERR_SUBSCRIPT);
    EXPECT_EQ(table.IsPresent(4 * 1000 + 1), 1);
    EXPECT_EQ(table.IsPresent(4 * 1000 + 2), 0);
    // Below the engine's limit again, the runs are walked in memory.
    DHANDLE drop = tableOf(std::vector<DWORD>(pairs.begin(), pairs.begin() + 100000));
    ASSERT_EQ(table.DeleteTable(drop), 0UL);
    EngIdTableDestroy(drop);
    const std::vector<DWORD> rest(pairs.begin() + 100000, pairs.end());
    EngTestResetCounts();
    expectPositions(table, rest, lookupOrder(static_cast<DWORD>(rest.size())));
    EXPECT_EQ(EngTestCallCount("EngIdTableScan"), 0u);
}

TEST_F(IdTableTest, EmptyTable) {
    DHANDLE empty = tableOf({});
    WYIDTable table(empty);
    EXPECT_EQ(table.GetCount(), 0UL);
    EXPECT_EQ(thrownBy([&] { table.GetNoteID(0); }), WYERR_SUBSCRIPT);
    EXPECT_EQ(table.GetIDTableHandle(), empty);
    DHANDLE other = tableOf({});
    EXPECT_EQ(thrownBy([&] { table.InsertTable(other); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(thrownBy([&] { table.DeleteTable(other); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(thrownBy([&] { table.InsertTable(NULLHANDLE); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(thrownBy([&] { table.Insert(0); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(thrownBy([&] { table.Delete(0); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(thrownBy([&] { table.IsPresent(0); }), WYERR_ASSERTION_FAILED);
    EngIdTableDestroy(other);

    // Built without a table (a result set that makes one later): nothing to look up.
    WYIDTable none;
    EXPECT_EQ(none.GetCount(), 0UL);
    EXPECT_EQ(thrownBy([&] { none.GetNoteID(0); }), WYERR_SUBSCRIPT);
    // A memory block that is not an ID table reads as an empty table.
    MEMHANDLE plain = 0;
    ASSERT_EQ(EngMemAlloc(0, 8, &plain), 0);
    WYIDTable wrong(plain);
    EXPECT_EQ(wrong.GetCount(), 0UL);
    EXPECT_EQ(thrownBy([&] { wrong.GetNoteID(0); }), WYERR_SUBSCRIPT);
    wrong.Close();
    EngMemFree(plain);
}

TEST_F(IdTableTest, ChangesGoThroughTheEngineAndResetTheCursor) {
    WYIDTable table(tableOf(range(100, 300, 1)));
    EXPECT_EQ(table.GetNoteID(299), 399UL);
    EXPECT_EQ(table.GetNoteID(150), 250UL);

    ASSERT_EQ(table.Insert(5), 0UL);
    EXPECT_EQ(table.GetCount(), 301UL);
    EXPECT_EQ(table.GetNoteID(0), 5UL);
    EXPECT_EQ(table.GetNoteID(151), 250UL);
    EXPECT_EQ(table.IsPresent(5), 1);

    ASSERT_EQ(table.Delete(250), 0UL);
    EXPECT_EQ(table.GetNoteID(151), 251UL);
    EXPECT_EQ(table.IsPresent(250), 0);

    DHANDLE more = tableOf(range(1000, 50, 2));
    ASSERT_EQ(table.InsertTable(more), 0UL);
    EXPECT_EQ(table.GetCount(), 350UL);
    EXPECT_EQ(table.GetNoteID(349), 1098UL);
    ASSERT_EQ(table.DeleteTable(more), 0UL);
    EXPECT_EQ(table.GetCount(), 300UL);
    EngIdTableDestroy(more);

    // A failed change is returned and leaves count and cursor as they were.
    EngTestFailCall("EngIdTableInsert", 1, ERR_MEMORY);
    EXPECT_EQ(table.Insert(7), static_cast<unsigned long>(ERR_MEMORY));
    EXPECT_EQ(table.GetCount(), 300UL);
    EXPECT_EQ(table.GetNoteID(1), 100UL);
    {
        ThrowAll on;
        EngTestFailCall("EngIdTableDelete", 1, ERR_MEMORY);
        EXPECT_EQ(thrownBy([&] { table.Delete(100); }), static_cast<unsigned long>(ERR_MEMORY));
    }

    ASSERT_EQ(table.DeleteAll(), 0UL);
    EXPECT_EQ(table.GetCount(), 0UL);
    EXPECT_EQ(thrownBy([&] { table.GetNoteID(0); }), WYERR_SUBSCRIPT);
}

TEST_F(IdTableTest, ChangesThroughTheHandleAreSeenByTheNextLookup) {
    WYIDTable table(tableOf(range(1, 10, 1)));
    EXPECT_EQ(table.GetNoteID(9), 10UL);
    // The caller grows the table through the handle: the engine moves its memory.
    const DHANDLE h = table.GetIDTableHandle();
    for (DWORD id : range(1000, 5000, 3)) ASSERT_EQ(EngIdTableInsert(h, id, nullptr), 0);
    EXPECT_EQ(table.GetNoteID(5009), 1000UL + 4999 * 3);
    EXPECT_EQ(table.GetCount(), 5010UL);
    EXPECT_EQ(table.GetNoteID(9), 10UL);
    // Refresh by hand works as well.
    ASSERT_EQ(EngIdTableDelete(h, 10, nullptr), 0);
    table.Refresh();
    EXPECT_EQ(table.GetCount(), 5009UL);
    EXPECT_EQ(table.GetNoteID(9), 1000UL);
}

TEST_F(IdTableTest, ClosedTable) {
    DHANDLE t = tableOf({3, 4});
    WYIDTable table(t);
    EXPECT_EQ(table.GetClassID(), WYCLASSID_WYIDTABLE);
    EXPECT_EQ(table.Close(), 0UL);
    EXPECT_EQ(EngIdTableDestroy(t), ERR_BAD_HANDLE);  // destroyed by the close
    EXPECT_EQ(table.Close(), WYWARN_NOT_OPEN);
    WYNoteBody* note = openNote();
    Holder holder(note);
    for (int throwAll = 0; throwAll < 2; ++throwAll) {
        SCOPED_TRACE(throwAll);
        WYSetThrowAllErrors(throwAll);
        const unsigned long expected = throwAll ? WYERR_OBJECT_NOT_INITIALIZED : 0;
        EXPECT_EQ(table.Close(), WYWARN_NOT_OPEN);  // never thrown
        const std::function<unsigned long()> statuses[] = {
            [&] { return table.Insert(1); },          [&] { return table.Delete(1); },
            [&] { return table.DeleteAll(); },        [&] { return table.InsertTable(1); },
            [&] { return table.DeleteTable(1); },     [&] { return table.AddNoteBody(note); },
            [&] { return table.RemoveNoteBody(note); },
        };
        for (const auto& f : statuses)
            EXPECT_EQ(thrownBy([&] { EXPECT_EQ(f(), WYERR_OBJECT_NOT_INITIALIZED); }), expected);
        const std::function<void()> values[] = {
            [&] { table.IsPresent(1); }, [&] { table.GetIDTableHandle(); }, [&] { table.FindNoteBody(1); },
            [&] { table.GetNoteID(0); }, [&] { table.GetCount(); },
        };
        for (const auto& f : values) EXPECT_EQ(thrownBy(f), WYERR_OBJECT_NOT_INITIALIZED);
    }
    WYSetThrowAllErrors(0);
    EXPECT_EQ(note->RefCount, 1u);
}

TEST_F(IdTableTest, RegistryOfOpenNoteBodies) {
    int deaths = 0;
    CountedNote* a = openNote(&deaths);
    CountedNote* loose = openNote(&deaths);
    auto* table = new WYIDTable(tableOf({a->GetNoteID(), loose->GetNoteID()}));
    Holder holdA(a);

    // Each body is registered under the note ID it read when it opened.
    ASSERT_EQ(table->AddNoteBody(a), 0UL);
    ASSERT_EQ(table->AddNoteBody(loose), 0UL);
    EXPECT_EQ(a->RefCount, 2u);
    EXPECT_EQ(loose->RefCount, 1u);
    EXPECT_EQ(table->FindNoteBody(a->GetNoteID()), a);
    EXPECT_EQ(table->FindNoteBody(loose->GetNoteID()), loose);
    EXPECT_EQ(table->FindNoteBody(0x7FFF), nullptr);
    EXPECT_EQ(table->FindNoteBody(0x100000000UL + a->GetNoteID()), nullptr);
    EXPECT_EQ(table->AddNoteBody(nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(table->RemoveNoteBody(nullptr), WYERR_NULL_POINTER);

    // A second body over the same note record: not registered yet, then registered under the
    // same ID; removing it drops its own registration only.
    NOTEHANDLE again = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(db_.GetDatabaseBody()->GetDatabaseHandle(), a->GetNoteID(), 0, &again), 0);
    unsigned long status = 0;
    auto* b = new CountedNote(again, db_.GetDatabaseBody(), &status, &deaths);
    ASSERT_EQ(status, 0UL);
    Holder holdB(b);
    EXPECT_EQ(table->RemoveNoteBody(b), WYWARN_NOT_FOUND);
    EXPECT_EQ(b->RefCount, 1u);
    ASSERT_EQ(table->AddNoteBody(b), 0UL);
    EXPECT_EQ(table->RemoveNoteBody(b), 0UL);
    EXPECT_EQ(b->RefCount, 1u);
    EXPECT_EQ(a->RefCount, 2u);
    EXPECT_EQ(table->FindNoteBody(a->GetNoteID()), a);

    // Closing releases every registration: a body held by nothing else goes with it.
    EXPECT_EQ(table->Close(), 0UL);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(a->RefCount, 1u);
    EXPECT_EQ(table->Close(), WYWARN_NOT_OPEN);
    delete table;
    EXPECT_EQ(deaths, 1);
}
