// ID tables: their bytes as callers read them in place, changes in place, set operations,
// scans, and tables too large to walk.
#include "storage_fixture.h"

#include <algorithm>
#include <functional>
#include <random>
#include <set>

namespace {

struct IdRun {
    unsigned n;
    DWORD first;
    bool operator==(const IdRun& o) const { return n == o.n && first == o.first; }
};

// The table as a caller reads it: the header through EngOdsRead, then the runs in place.
struct Header {
    DWORD Step, Count, AllRuns;
    WORD Runs, Flags;
};
struct Layout {
    Header header{};
    std::vector<IdRun> runs;
};

Layout layout(DHANDLE table) {
    Layout l;
    void* p = EngMemLock(table);
    if (!p) return l;
    void* cursor = p;
    IDTABLE_HEADER h;  // packed: its members are copied out, never bound to references
    EngOdsRead(&cursor, _IDTABLE_HEADER, &h, 1);
    l.header = {h.Step, h.Count, h.AllRuns, h.Runs, h.Flags};
    auto* run = static_cast<const unsigned char*>(cursor);
    for (DWORD i = 0; i < l.header.AllRuns; ++i, run += 5) {
        DWORD first;
        std::memcpy(&first, run + 1, 4);
        l.runs.push_back({run[0], first});
    }
    EngMemUnlock(table);
    return l;
}

std::vector<DWORD> walk(const Layout& l) {
    std::vector<DWORD> out;
    for (const IdRun& r : l.runs)
        for (unsigned k = 0; k <= r.n; ++k) out.push_back(r.first + k * l.header.Step);
    return out;
}

std::vector<DWORD> scan(DHANDLE table) {
    std::vector<DWORD> out;
    DWORD id;
    for (BOOL more = EngIdTableScan(table, TRUE, &id); more; more = EngIdTableScan(table, FALSE, &id)) out.push_back(id);
    return out;
}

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

}  // namespace

TEST(EngineIdTable, MoreThan256ConsecutiveIdsMakeFullRuns) {
    DHANDLE t = tableOf(range(1, 600, 1));
    Layout l = layout(t);
    EXPECT_EQ(l.header.Step, 1u);
    EXPECT_EQ(l.header.Runs, 3);
    EXPECT_EQ(l.header.Flags & IDTABLE_SCAN_ONLY, 0);
    EXPECT_EQ(l.header.Count, 600u);
    EXPECT_EQ(l.runs, (std::vector<IdRun>{{255, 1}, {255, 257}, {87, 513}}));
    DWORD size = 0;
    EngMemGetSize(t, &size);
    EXPECT_EQ(size, ODSLength(_IDTABLE_HEADER) + 3u * 5);
    EXPECT_EQ(IDEntries(t), 600u);

    // Built from a whole set at once, the bytes are the same.
    DHANDLE u;
    ASSERT_EQ(EngIdTableCreate(4, &u), 0);
    ASSERT_EQ(EngIdTableInsertTable(u, t), 0);
    EXPECT_EQ(layout(u).runs, l.runs);
    EngIdTableDestroy(u);
    EXPECT_EQ(EngMemFree(t), 0);  // an ID table is engine memory
}

TEST(EngineIdTable, StepsAboveOneAndChangesInPlace) {
    DHANDLE t = tableOf(range(10, 300, 10));  // 10, 20, ..., 3000
    Layout l = layout(t);
    EXPECT_EQ(l.header.Step, 10u);
    EXPECT_EQ(l.runs, (std::vector<IdRun>{{255, 10}, {43, 2570}}));

    struct Step {
        bool insert;
        DWORD id;
        std::vector<IdRun> runs;
    };
    const Step steps[] = {
        {true, 15, {{0, 10}, {0, 15}, {254, 20}, {43, 2570}}},    // off the step: the run splits
        {false, 15, {{0, 10}, {254, 20}, {43, 2570}}},
        {false, 20, {{0, 10}, {253, 30}, {43, 2570}}},            // first of a run
        {false, 1000, {{0, 10}, {96, 30}, {155, 1010}, {43, 2570}}},  // middle of a run
        {true, 1000, {{0, 10}, {253, 30}, {43, 2570}}},  // bridges two runs: they merge
        {true, 20, {{255, 10}, {43, 2570}}},              // merges into one full run again
        {true, 3010, {{255, 10}, {44, 2570}}},            // runs on from the last run
        {true, 5, {{0, 5}, {255, 10}, {44, 2570}}},       // before every run, off the step
    };
    for (const Step& s : steps) {
        BOOL changed = FALSE;
        ASSERT_EQ(s.insert ? EngIdTableInsert(t, s.id, &changed) : EngIdTableDelete(t, s.id, &changed), 0);
        EXPECT_TRUE(changed) << s.id;
        Layout now = layout(t);
        EXPECT_EQ(now.runs, s.runs) << (s.insert ? "insert " : "delete ") << s.id;
        EXPECT_EQ(walk(now), scan(t));
        EXPECT_EQ(now.header.Count, walk(now).size());
    }
    // Duplicates and absent IDs change nothing.
    BOOL changed = TRUE;
    EXPECT_EQ(EngIdTableInsert(t, 30, &changed), 0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(EngIdTableDelete(t, 31, &changed), 0);
    EXPECT_FALSE(changed);
    EngIdTableDestroy(t);
}

TEST(EngineIdTable, RandomChangesMatchASet) {
    std::mt19937 random(7);
    std::set<DWORD> model;
    DHANDLE t;
    ASSERT_EQ(EngIdTableCreate(4, &t), 0);
    for (int i = 0; i < 4000; ++i) {
        DWORD id = random() % 3 == 0 ? random() % 2000 : (random() % 700) * 3;  // mostly on a step of 3
        bool insert = random() % 3 != 0;
        BOOL changed;
        ASSERT_EQ(insert ? EngIdTableInsert(t, id, &changed) : EngIdTableDelete(t, id, &changed), 0);
        bool expected = insert ? model.insert(id).second : model.erase(id) == 1;
        ASSERT_EQ(changed != 0, expected) << i;
        if (i % 97 == 0 || i > 3990) {
            Layout l = layout(t);
            std::vector<DWORD> all(model.begin(), model.end());
            ASSERT_EQ(walk(l), all) << i;
            for (size_t r = 1; r < l.runs.size(); ++r)
                ASSERT_LT(l.runs[r - 1].first + l.runs[r - 1].n * l.header.Step, l.runs[r].first);
            ASSERT_EQ(IDEntries(t), all.size());
        }
    }
    for (DWORD id = 0; id < 2100; ++id) ASSERT_EQ(EngIdTableIsPresent(t, id) != 0, model.count(id) == 1) << id;
    EngIdTableDestroy(t);
}

TEST(EngineIdTable, SetOperationsCopiesAndScans) {
    DHANDLE a = tableOf({1, 2, 3, 10, 20});
    DHANDLE b = tableOf({3, 4, 20, 0x80000005u});
    ASSERT_EQ(EngIdTableInsertTable(a, b), 0);
    EXPECT_EQ(scan(a), (std::vector<DWORD>{1, 2, 3, 4, 10, 20, 0x80000005u}));
    DHANDLE copy;
    ASSERT_EQ(EngIdTableCopy(a, &copy), 0);
    ASSERT_EQ(EngIdTableDeleteTable(a, b), 0);
    EXPECT_EQ(scan(a), (std::vector<DWORD>{1, 2, 10}));
    EXPECT_EQ(IDEntries(copy), 7u);  // the copy is its own table
    ASSERT_EQ(EngIdTableDeleteAll(copy), 0);
    EXPECT_EQ(IDEntries(copy), 0u);
    DWORD id = 0;
    EXPECT_FALSE(EngIdTableScan(copy, TRUE, &id));

    // A scan goes on from the last ID it gave, also across changes; TRUE restarts it.
    DWORD first = 0;
    ASSERT_TRUE(EngIdTableScan(a, TRUE, &first));
    EXPECT_EQ(first, 1u);
    EngIdTableDelete(a, 2, nullptr);
    ASSERT_TRUE(EngIdTableScan(a, FALSE, &id));
    EXPECT_EQ(id, 10u);
    EXPECT_FALSE(EngIdTableScan(a, FALSE, &id));
    ASSERT_TRUE(EngIdTableScan(a, TRUE, &id));
    EXPECT_EQ(id, 1u);
    for (DHANDLE t : {a, b, copy}) EngIdTableDestroy(t);
}

TEST(EngineIdTable, LockedTablesAndWrongHandles) {
    DHANDLE t = tableOf({4, 8, 12});
    void* p = EngMemLock(t);
    EXPECT_TRUE(EngIdTableIsPresent(t, 8));  // works while the caller reads it in place
    EXPECT_FALSE(EngIdTableIsPresent(t, 9));
    EXPECT_EQ(IDEntries(t), 3u);
    EXPECT_EQ(EngIdTableInsert(t, 16, nullptr), 0);  // extends a run in place
    EXPECT_EQ(EngIdTableInsert(t, 100, nullptr) & ERR_MASK, ERR_LOCKED);  // would move the memory
    EXPECT_EQ(EngMemLock(t), p);
    EngMemUnlock(t);
    EngMemUnlock(t);
    EXPECT_EQ(scan(t), (std::vector<DWORD>{4, 8, 12, 16}));
    EXPECT_EQ(EngIdTableInsert(t, 100, nullptr), 0);

    MEMHANDLE plain;
    ASSERT_EQ(EngMemAlloc(0, 64, &plain), 0);
    EXPECT_EQ(EngIdTableInsert(plain, 1, nullptr), ERR_HANDLE_KIND);
    EXPECT_EQ(EngIdTableInsertTable(t, plain), ERR_HANDLE_KIND);
    EXPECT_EQ(IDEntries(plain), 0u);
    EngMemFree(plain);
    EXPECT_EQ(EngIdTableCreate(2, &plain), ERR_BAD_PARAM);
    EngIdTableDestroy(t);
    EXPECT_EQ(EngIdTableDestroy(t), ERR_BAD_HANDLE);
    EXPECT_EQ(IDEntries(t), 0u);
}

TEST(EngineIdTable, MoreRunsThanTheHeaderCountsAreReadByScan) {
    std::vector<DWORD> pairs;  // 4i and 4i + 1: runs of two IDs
    for (DWORD i = 0; i < 70000; ++i) {
        pairs.push_back(4 * i);
        pairs.push_back(4 * i + 1);
    }
    DHANDLE t = tableOf(pairs);
    Layout l = layout(t);
    EXPECT_EQ(l.header.Step, 1u);
    EXPECT_EQ(l.header.AllRuns, 70000u);
    EXPECT_EQ(l.header.Runs, 0xFFFF);
    EXPECT_EQ(l.header.Flags & IDTABLE_SCAN_ONLY, IDTABLE_SCAN_ONLY);
    EXPECT_EQ(scan(t), pairs);
    // Back under the limit, the runs can be walked again.
    std::vector<DWORD> half(pairs.begin() + 20000, pairs.end());
    DHANDLE drop = tableOf(half);
    ASSERT_EQ(EngIdTableDeleteTable(t, drop), 0);
    EXPECT_EQ(layout(t).header.Flags & IDTABLE_SCAN_ONLY, 0);
    EXPECT_EQ(IDEntries(t), 20000u);
    EngIdTableDestroy(drop);
    EngIdTableDestroy(t);
}

// A table whose bytes a caller changed so that they no longer hold together is refused by every
// call that relies on its counts, and left as it is; lookups and scans still end.
TEST(EngineIdTable, TablesThatDoNotHoldTogetherAreRefused) {
    struct Damage {
        const char* what;
        std::function<void(IDTABLE_HEADER&, unsigned char* runs)> apply;
    };
    auto putFirst = [](unsigned char* run, DWORD first) { std::memcpy(run + 1, &first, 4); };
    const Damage damages[] = {
        {"count below the runs", [](IDTABLE_HEADER& h, unsigned char*) { h.Count = 0; }},
        {"count above the runs", [](IDTABLE_HEADER& h, unsigned char*) { h.Count = 9; }},
        {"runs word", [](IDTABLE_HEADER& h, unsigned char*) { h.Runs = 1; }},
        {"scan-only flag on a small table", [](IDTABLE_HEADER& h, unsigned char*) { h.Flags |= IDTABLE_SCAN_ONLY; }},
        {"runs out of order", [&](IDTABLE_HEADER&, unsigned char* r) { putFirst(r + 5, 2); }},
        {"runs that overlap", [&](IDTABLE_HEADER&, unsigned char* r) { putFirst(r + 5, 12); }},
        {"a run past 32 bits", [&](IDTABLE_HEADER&, unsigned char* r) { putFirst(r + 5, 0xFFFFFFFFu); }},
        {"step 0", [](IDTABLE_HEADER& h, unsigned char*) { h.Step = 0; }},
        {"more runs than the block holds", [](IDTABLE_HEADER& h, unsigned char*) { h.AllRuns = 3; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        DHANDLE t = tableOf({10, 11, 12, 100, 101});  // runs {2, 10} and {1, 100}, step 1
        DHANDLE other = tableOf({500});
        auto* p = static_cast<unsigned char*>(EngMemLock(t));
        const std::vector<unsigned char> whole(p, p + sizeof(IDTABLE_HEADER) + 10);
        IDTABLE_HEADER h;
        std::memcpy(&h, p, sizeof h);
        d.apply(h, p + sizeof h);
        std::memcpy(p, &h, sizeof h);

        // Scans and lookups of a locked table read the runs as they stand, and end.
        DWORD id = 0;
        size_t scanned = 0;
        for (BOOL more = EngIdTableScan(t, TRUE, &id); more && scanned < 100; more = EngIdTableScan(t, FALSE, &id))
            ++scanned;
        EXPECT_LE(scanned, 10u);
        const std::vector<unsigned char> before(p, p + whole.size());
        EngMemUnlock(t);

        EXPECT_EQ(IDEntries(t), 0u);
        EXPECT_EQ(EngIdTableDelete(t, 10, nullptr), ERR_CORRUPT);
        EXPECT_EQ(EngIdTableInsert(t, 50, nullptr), ERR_CORRUPT);
        EXPECT_EQ(EngIdTableInsertTable(t, other), ERR_CORRUPT);
        EXPECT_EQ(EngIdTableInsertTable(other, t), ERR_CORRUPT);
        EXPECT_EQ(EngIdTableDeleteTable(other, t), ERR_CORRUPT);
        DHANDLE copy = 0;
        EXPECT_EQ(EngIdTableCopy(t, &copy), ERR_CORRUPT);
        EXPECT_FALSE(EngIdTableIsPresent(t, 10));
        EXPECT_FALSE(EngIdTableScan(t, TRUE, &id));
        p = static_cast<unsigned char*>(EngMemLock(t));
        EXPECT_EQ(std::vector<unsigned char>(p, p + before.size()), before);
        EngMemUnlock(t);
        EXPECT_EQ(IDEntries(other), 1u);

        // Mended by the caller, the table is taken again.
        p = static_cast<unsigned char*>(EngMemLock(t));
        std::memcpy(p, whole.data(), whole.size());
        EngMemUnlock(t);
        EXPECT_EQ(IDEntries(t), 5u);
        EXPECT_EQ(EngIdTableDelete(t, 10, nullptr), 0);
        EXPECT_EQ(IDEntries(t), 4u);
        EngIdTableDestroy(t);
        EngIdTableDestroy(other);
    }
}
