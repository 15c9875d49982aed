// ID tables: sets of 32-bit IDs in engine memory, kept as runs of evenly spaced IDs that
// callers read in place (layout in npendrel_db.h). Single inserts and deletes change the runs
// in place; set operations rebuild the table and choose the step that gives the fewest runs.
#include "notes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>

static_assert(sizeof(IDTABLE_HEADER) == 22, "the ID table header is stored packed");

namespace eng {
namespace {

constexpr WORD kIdTableType = 0x7D31;  // memory type word that marks an ID table
constexpr size_t kHeader = sizeof(IDTABLE_HEADER);
constexpr size_t kRun = 5;
constexpr DWORD kMaxRunN = 255;  // a run holds n + 1 IDs, n in a byte

struct Run {
    DWORD n;
    DWORD first;
    uint64_t last(DWORD step) const { return uint64_t(first) + uint64_t(n) * step; }
};

IDTABLE_HEADER header(const MemBlock* b) {
    IDTABLE_HEADER h;
    std::memcpy(&h, b->data, sizeof h);
    return h;
}

void setHeader(MemBlock* b, const IDTABLE_HEADER& h) { std::memcpy(b->data, &h, sizeof h); }

Run runAt(const MemBlock* b, size_t i) {
    const uint8_t* p = b->data + kHeader + kRun * i;
    DWORD first;
    std::memcpy(&first, p + 1, 4);
    return {p[0], first};
}

void putRun(MemBlock* b, size_t i, const Run& r) {
    uint8_t* p = b->data + kHeader + kRun * i;
    p[0] = static_cast<uint8_t>(r.n);
    std::memcpy(p + 1, &r.first, 4);
}

// The table behind a handle, with a header whose runs fill the block exactly: enough to read
// every run without leaving the block.
STATUS blockOf(DHANDLE handle, MemBlock** out) {
    MemBlock* b = findMem(handle);
    if (!b) return ERR_BAD_HANDLE;
    if (b->type != kIdTableType) return ERR_HANDLE_KIND;
    if (b->size < kHeader) return ERR_CORRUPT;
    IDTABLE_HEADER h = header(b);
    if (h.Step == 0 || b->size != kHeader + kRun * uint64_t(h.AllRuns)) return ERR_CORRUPT;
    *out = b;
    return NOERROR;
}

// The counts of the header agree with the runs, and the runs ascend, apart, within 32 bits.
bool holdsTogether(const MemBlock* b) {
    IDTABLE_HEADER h = header(b);
    const bool scanOnly = (h.Flags & IDTABLE_SCAN_ONLY) != 0;
    if (h.AllRuns > 0xFFFF ? (h.Runs != 0xFFFF || !scanOnly) : (h.Runs != h.AllRuns || scanOnly)) return false;
    uint64_t count = 0, lowest = 0;  // the lowest ID the next run may start with
    for (DWORD i = 0; i < h.AllRuns; ++i) {
        Run r = runAt(b, i);
        if (r.first < lowest || r.last(h.Step) > 0xFFFFFFFFu) return false;
        lowest = r.last(h.Step) + 1;
        count += r.n + 1;
    }
    return count == h.Count;
}

// A table a caller hands in: the block's size and the table's contents are checked. A caller
// changes a table only through a lock or a resize, so one checked since the last of those and
// not locked now is not read again (the engine's own changes keep a table whole).
STATUS tableOf(DHANDLE handle, MemBlock** out) {
    MemBlock* b;
    if (STATUS st = blockOf(handle, &b)) return st;
    if (b->locks || b->checkedAt != b->handedOut) {
        if (!holdsTogether(b)) return ERR_CORRUPT;
        b->checkedAt = b->handedOut;
    }
    *out = b;
    return NOERROR;
}

// For lookups and scans, which read the runs without relying on the counts: a table the caller
// holds locked (and reads in place) is not checked again at every call.
STATUS readableTableOf(DHANDLE handle, MemBlock** out) {
    MemBlock* b;
    if (STATUS st = blockOf(handle, &b)) return st;
    if (b->locks) {
        *out = b;
        return NOERROR;
    }
    return tableOf(handle, out);
}

void setCounts(MemBlock* b, DWORD count, DWORD runs) {
    IDTABLE_HEADER h = header(b);
    h.Count = count;
    h.AllRuns = runs;
    h.Runs = static_cast<WORD>(runs > 0xFFFF ? 0xFFFF : runs);
    h.Flags = static_cast<WORD>(runs > 0xFFFF ? (h.Flags | IDTABLE_SCAN_ONLY) : (h.Flags & ~IDTABLE_SCAN_ONLY));
    setHeader(b, h);
}

// The run holding or preceding id: the last run whose first ID is not above it, or -1.
ptrdiff_t runBefore(const MemBlock* b, DWORD runs, DWORD id) {
    ptrdiff_t lo = 0, hi = static_cast<ptrdiff_t>(runs) - 1, found = -1;
    while (lo <= hi) {
        ptrdiff_t mid = lo + (hi - lo) / 2;
        if (runAt(b, static_cast<size_t>(mid)).first <= id) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

bool contains(const MemBlock* b, DWORD id) {
    IDTABLE_HEADER h = header(b);
    ptrdiff_t r = runBefore(b, h.AllRuns, id);
    if (r < 0) return false;
    Run run = runAt(b, static_cast<size_t>(r));
    return id <= run.last(h.Step) && (id - run.first) % h.Step == 0;
}

// Makes room for a run at index i (runs from i move up), or removes run i.
STATUS insertRunAt(MemBlock* b, size_t i, const Run& r) {
    IDTABLE_HEADER h = header(b);
    size_t tail = kRun * (h.AllRuns - i);
    if (STATUS st = reallocMem(b, static_cast<DWORD>(b->size + kRun))) return st;
    uint8_t* at = b->data + kHeader + kRun * i;
    std::memmove(at + kRun, at, tail);
    putRun(b, i, r);
    setCounts(b, h.Count, h.AllRuns + 1);
    return NOERROR;
}

void removeRunAt(MemBlock* b, size_t i) {
    IDTABLE_HEADER h = header(b);
    uint8_t* at = b->data + kHeader + kRun * i;
    std::memmove(at, at + kRun, kRun * (h.AllRuns - i - 1));
    reallocMem(b, static_cast<DWORD>(b->size - kRun));  // shrinking never fails or moves
    setCounts(b, h.Count, h.AllRuns - 1);
}

// The step that puts the IDs into the fewest runs: the commonest gap between neighbours (the
// smallest of those as common). Small gaps, the usual ones, are counted in an array; others in
// a map.
DWORD chooseStep(const std::vector<DWORD>& ids, DWORD current) {
    if (ids.size() < 2) return current ? current : 1;
    constexpr DWORD kSmallGaps = 64;
    size_t small[kSmallGaps] = {};
    std::unordered_map<DWORD, size_t> gaps;
    DWORD best = 1;
    size_t bestCount = 0;
    for (size_t i = 1; i < ids.size(); ++i) {
        const DWORD gap = ids[i] - ids[i - 1];
        const size_t c = gap < kSmallGaps ? ++small[gap] : ++gaps[gap];
        if (c > bestCount || (c == bestCount && gap < best)) {
            best = gap;
            bestCount = c;
        }
    }
    return best;
}

std::vector<Run> encode(const std::vector<DWORD>& ids, DWORD step) {
    std::vector<Run> runs;
    for (size_t i = 0; i < ids.size();) {
        Run r{0, ids[i]};
        size_t j = i + 1;
        while (j < ids.size() && r.n < kMaxRunN && uint64_t(ids[j]) == r.last(step) + step) {
            ++r.n;
            ++j;
        }
        runs.push_back(r);
        i = j;
    }
    return runs;
}

std::vector<DWORD> decode(const MemBlock* b) {
    IDTABLE_HEADER h = header(b);
    std::vector<DWORD> ids;
    ids.reserve(h.Count);
    for (DWORD i = 0; i < h.AllRuns; ++i) {
        Run r = runAt(b, i);
        for (DWORD k = 0; k <= r.n; ++k) ids.push_back(static_cast<DWORD>(r.first + uint64_t(k) * h.Step));
    }
    return ids;
}

// Replaces the table's contents with the IDs (ascending, unique).
STATUS rebuild(MemBlock* b, const std::vector<DWORD>& ids) {
    IDTABLE_HEADER h = header(b);
    DWORD step = chooseStep(ids, h.Step);
    std::vector<Run> runs = encode(ids, step);
    size_t size = kHeader + kRun * runs.size();
    if (size > 0xFFFFFFFFu) return ERR_TOO_BIG;
    if (STATUS st = reallocMem(b, static_cast<DWORD>(size))) return st;
    h.Step = step;
    h.Flags = static_cast<WORD>(h.Flags & ~IDTABLE_SCANNING);
    setHeader(b, h);
    for (size_t i = 0; i < runs.size(); ++i) putRun(b, i, runs[i]);
    setCounts(b, static_cast<DWORD>(ids.size()), static_cast<DWORD>(runs.size()));
    return NOERROR;
}

STATUS insertId(MemBlock* b, DWORD id, bool* inserted) {
    *inserted = false;
    IDTABLE_HEADER h = header(b);
    // An ID past the last run's (IDs added in ascending order, as a search adds its matches) is
    // new and its run is the last: no lookup.
    const bool pastLast = h.Count > 1 && h.AllRuns > 0 && uint64_t(id) > runAt(b, h.AllRuns - 1).last(h.Step);
    if (!pastLast && contains(b, id)) return NOERROR;
    if (h.Count <= 1) {
        // The second ID decides the step of a table built one ID at a time.
        std::vector<DWORD> ids = decode(b);
        ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        STATUS st = rebuild(b, ids);
        *inserted = st == NOERROR;
        return st;
    }
    const DWORD step = h.Step;
    ptrdiff_t r = pastLast ? static_cast<ptrdiff_t>(h.AllRuns) - 1 : runBefore(b, h.AllRuns, id);
    STATUS st = NOERROR;
    if (r >= 0 && id < runAt(b, static_cast<size_t>(r)).last(step)) {
        // Inside a run but off its step: split it around the new ID.
        Run run = runAt(b, static_cast<size_t>(r));
        DWORD k = (id - run.first) / step;  // IDs first .. first + k*step stay before it
        Run after{run.n - k - 1, static_cast<DWORD>(run.first + uint64_t(k + 1) * step)};
        if ((st = insertRunAt(b, static_cast<size_t>(r) + 1, Run{0, id}))) return st;
        if ((st = insertRunAt(b, static_cast<size_t>(r) + 2, after))) {
            removeRunAt(b, static_cast<size_t>(r) + 1);
            return st;
        }
        putRun(b, static_cast<size_t>(r), Run{k, run.first});
    } else {
        size_t next = static_cast<size_t>(r + 1);
        bool hasNext = next < h.AllRuns;
        Run nextRun = hasNext ? runAt(b, next) : Run{0, 0};
        bool joinsNext = hasNext && uint64_t(id) + step == nextRun.first;
        Run prev = r >= 0 ? runAt(b, static_cast<size_t>(r)) : Run{0, 0};
        bool extendsPrev = r >= 0 && prev.last(step) + step == id && prev.n < kMaxRunN;
        if (extendsPrev && joinsNext && prev.n + nextRun.n + 2 <= kMaxRunN) {
            putRun(b, static_cast<size_t>(r), Run{prev.n + nextRun.n + 2, prev.first});
            removeRunAt(b, next);
        } else if (extendsPrev) {
            putRun(b, static_cast<size_t>(r), Run{prev.n + 1, prev.first});
        } else if (joinsNext && nextRun.n < kMaxRunN) {
            putRun(b, next, Run{nextRun.n + 1, id});
        } else if ((st = insertRunAt(b, next, Run{0, id}))) {
            return st;
        }
    }
    IDTABLE_HEADER now = header(b);
    setCounts(b, now.Count + 1, now.AllRuns);
    *inserted = true;
    return NOERROR;
}

STATUS deleteId(MemBlock* b, DWORD id, bool* deleted) {
    *deleted = false;
    if (!contains(b, id)) return NOERROR;
    IDTABLE_HEADER h = header(b);
    const DWORD step = h.Step;
    auto r = static_cast<size_t>(runBefore(b, h.AllRuns, id));
    Run run = runAt(b, r);
    DWORD k = (id - run.first) / step;
    if (run.n == 0) {
        removeRunAt(b, r);
    } else if (k == 0) {
        putRun(b, r, Run{run.n - 1, run.first + step});
    } else if (k == run.n) {
        putRun(b, r, Run{run.n - 1, run.first});
    } else {
        Run after{run.n - k - 1, static_cast<DWORD>(run.first + uint64_t(k + 1) * step)};
        if (STATUS st = insertRunAt(b, r + 1, after)) return st;
        putRun(b, r, Run{k - 1, run.first});
    }
    IDTABLE_HEADER now = header(b);
    setCounts(b, now.Count - 1, now.AllRuns);
    *deleted = true;
    return NOERROR;
}

// The lowest ID above after (or the lowest of all when after is null); false at the end.
bool nextId(const MemBlock* b, const DWORD* after, DWORD* id) {
    IDTABLE_HEADER h = header(b);
    if (h.AllRuns == 0) return false;
    if (!after) {
        *id = runAt(b, 0).first;
        return true;
    }
    ptrdiff_t r = runBefore(b, h.AllRuns, *after);
    if (r >= 0) {
        Run run = runAt(b, static_cast<size_t>(r));
        if (*after < run.last(h.Step)) {
            uint64_t following = run.first + (uint64_t((*after - run.first) / h.Step) + 1) * h.Step;
            if (following > 0xFFFFFFFFu) return false;  // only in a run a caller made too long
            *id = static_cast<DWORD>(following);
            return true;
        }
    }
    auto next = static_cast<size_t>(r + 1);
    if (next >= h.AllRuns) return false;
    *id = runAt(b, next).first;
    return *id > *after;  // a scan always moves on, even over runs a caller put out of order
}

STATUS newTable(MEMHANDLE* out) {
    IDTABLE_HEADER h{};
    h.Step = 1;
    return newMem(kIdTableType, &h, sizeof h, out);
}

}  // namespace

STATUS newIdTable(const std::vector<DWORD>& ids, MEMHANDLE* table) {
    HandleGuard h;
    if (STATUS st = newTable(h.out())) return st;
    if (STATUS st = rebuild(findMem(h.get()), ids)) return st;
    *table = h.release();
    return NOERROR;
}

STATUS idTableIds(MEMHANDLE table, std::vector<DWORD>* ids) {
    MemBlock* b;
    if (STATUS st = tableOf(table, &b)) return st;
    *ids = decode(b);
    return NOERROR;
}

STATUS setIdTableIds(MEMHANDLE table, const std::vector<DWORD>& ids) {
    MemBlock* b;
    if (STATUS st = tableOf(table, &b)) return st;
    return rebuild(b, ids);
}

STATUS idTableHas(MEMHANDLE table, DWORD id, bool* has) {
    MemBlock* b = nullptr;
    if (STATUS st = tableOf(table, &b)) return st;
    *has = contains(b, id);
    return NOERROR;
}

}  // namespace eng

using eng::MemBlock;

extern "C" {

STATUS EngIdTableCreate(DWORD idSize, DHANDLE* table) try {
    ENG_ENTRY("EngIdTableCreate");
    if (table) *table = NULLHANDLE;
    if (!table || idSize != sizeof(NOTEID)) return ERR_BAD_PARAM;
    return eng::newTable(table);
} ENG_CATCH

STATUS EngIdTableDestroy(DHANDLE table) try {
    ENG_ENTRY("EngIdTableDestroy");
    MemBlock* b = eng::findMem(table);  // whatever its contents, a table can be freed
    if (!b) return ERR_BAD_HANDLE;
    if (b->type != eng::kIdTableType) return ERR_HANDLE_KIND;
    if (b->owned) return ERR_MEM_OWNED;
    eng::removeHandle(table);
    return NOERROR;
} ENG_CATCH

STATUS EngIdTableInsert(DHANDLE table, DWORD id, BOOL* inserted) try {
    ENG_ENTRY("EngIdTableInsert");
    if (inserted) *inserted = FALSE;
    MemBlock* b;
    if (STATUS st = eng::tableOf(table, &b)) return st;
    if (b->owned) return ERR_MEM_OWNED;
    bool done = false;
    STATUS st = eng::insertId(b, id, &done);
    if (inserted) *inserted = done ? TRUE : FALSE;
    return st;
} ENG_CATCH

STATUS EngIdTableDelete(DHANDLE table, DWORD id, BOOL* deleted) try {
    ENG_ENTRY("EngIdTableDelete");
    if (deleted) *deleted = FALSE;
    MemBlock* b;
    if (STATUS st = eng::tableOf(table, &b)) return st;
    if (b->owned) return ERR_MEM_OWNED;
    bool done = false;
    STATUS st = eng::deleteId(b, id, &done);
    if (deleted) *deleted = done ? TRUE : FALSE;
    return st;
} ENG_CATCH

STATUS EngIdTableDeleteAll(DHANDLE table) try {
    ENG_ENTRY("EngIdTableDeleteAll");
    MemBlock* b;
    if (STATUS st = eng::tableOf(table, &b)) return st;
    if (b->owned) return ERR_MEM_OWNED;
    return eng::rebuild(b, {});
} ENG_CATCH

STATUS EngIdTableInsertTable(DHANDLE table, DHANDLE other) try {
    ENG_ENTRY("EngIdTableInsertTable");
    MemBlock *a, *b;
    STATUS st;
    if ((st = eng::tableOf(table, &a)) || (st = eng::tableOf(other, &b))) return st;
    if (a->owned) return ERR_MEM_OWNED;
    std::vector<DWORD> x = eng::decode(a), y = eng::decode(b), both;
    both.reserve(x.size() + y.size());
    std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(both));
    if (both.size() == x.size()) return NOERROR;
    return eng::rebuild(a, both);
} ENG_CATCH

STATUS EngIdTableDeleteTable(DHANDLE table, DHANDLE other) try {
    ENG_ENTRY("EngIdTableDeleteTable");
    MemBlock *a, *b;
    STATUS st;
    if ((st = eng::tableOf(table, &a)) || (st = eng::tableOf(other, &b))) return st;
    if (a->owned) return ERR_MEM_OWNED;
    std::vector<DWORD> x = eng::decode(a), y = eng::decode(b), rest;
    std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(rest));
    if (rest.size() == x.size()) return NOERROR;
    return eng::rebuild(a, rest);
} ENG_CATCH

BOOL EngIdTableIsPresent(DHANDLE table, DWORD id) try {
    ENG_ENTRY_NOFAIL("EngIdTableIsPresent");
    MemBlock* b;
    if (eng::readableTableOf(table, &b)) return FALSE;
    return eng::contains(b, id) ? TRUE : FALSE;
} ENG_CATCH_RETURN(FALSE)

BOOL EngIdTableScan(DHANDLE table, BOOL first, DWORD* id) try {
    ENG_ENTRY_NOFAIL("EngIdTableScan");
    MemBlock* b;
    if (!id || eng::readableTableOf(table, &b)) return FALSE;
    IDTABLE_HEADER h = eng::header(b);
    bool restart = first || !(h.Flags & IDTABLE_SCANNING);
    DWORD last = h.ScanLast, next;
    if (!eng::nextId(b, restart ? nullptr : &last, &next)) {
        h.Flags = static_cast<WORD>(h.Flags & ~IDTABLE_SCANNING);
        eng::setHeader(b, h);
        return FALSE;
    }
    h.ScanLast = next;
    h.Flags = static_cast<WORD>(h.Flags | IDTABLE_SCANNING);
    eng::setHeader(b, h);
    *id = next;
    return TRUE;
} ENG_CATCH_RETURN(FALSE)

STATUS EngIdTableCopy(DHANDLE table, DHANDLE* copy) try {
    ENG_ENTRY("EngIdTableCopy");
    if (copy) *copy = NULLHANDLE;
    MemBlock* b;
    if (STATUS st = eng::tableOf(table, &b)) return st;
    if (!copy) return ERR_BAD_PARAM;
    MEMHANDLE h;
    if (STATUS st = eng::newMem(eng::kIdTableType, b->data, b->size, &h)) return st;
    MemBlock* c = eng::findMem(h);
    IDTABLE_HEADER hd = eng::header(c);
    hd.Flags = static_cast<WORD>(hd.Flags & ~IDTABLE_SCANNING);
    hd.ScanLast = 0;
    eng::setHeader(c, hd);
    *copy = h;
    return NOERROR;
} ENG_CATCH

DWORD IDEntries(DHANDLE table) try {
    ENG_ENTRY_NOFAIL("IDEntries");
    MemBlock* b;
    if (eng::tableOf(table, &b)) return 0;
    return eng::header(b).Count;
} ENG_CATCH_RETURN(0)

}  // extern "C"
