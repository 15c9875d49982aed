// The view index: kept in the entry database (table view_index: one row per view, with the
// design stamp it was built for, the stamp from which changed notes are still to be taken in and,
// for a folder, the generation of its contents taken in; tables view_rows and view_notes: the
// rows of viewrows.cpp), and in memory per open database file (the snapshot of its entries).
// Bringing it up to date takes in the notes changed since: their rows are made anew, and in the
// snapshot the families (main documents with their responses) they belong to, before and after,
// are taken out and put back; so its cost follows the changes. A changed design, or a damaged
// index, builds it anew.
#include "viewindex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <map>
#include <set>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace eng {
namespace view {

struct IndexState : StoredIndex {
    std::shared_ptr<const Design> designData;
    std::shared_ptr<const Snapshot> snapshot;
    // What a refresh kept of a snapshot being read, for the next read of the rows (loadSnapshot).
    TakenEntries taken;
};

struct FileViews {
    bool tables = false;
    std::map<std::string, IndexState> indexes;  // by the view's universal ID bytes
    // Indexes whose page counts met a page that did not match them: not trusted until counted
    // again (at the next change of the rows).
    std::set<int64_t> miscounted;
};

namespace {

// The generation of an index's stored rows, drawn anew at every change of them: a snapshot kept
// in memory matches the rows only while the stored generation is the one it was made with, even
// across a close, another process's change, or another file put in this one's place. Files of
// earlier versions counted from 1: such generations stay below kDrawn and are never kept past a
// close.
constexpr int64_t kDrawn = int64_t(1) << 62;
int64_t drawGeneration() { return kDrawn | static_cast<int64_t>(randomBits() >> 2); }
constexpr int64_t kUnknownGeneration = -1;  // never stored

// The changes a paged snapshot is changed with before it is read anew from the rows.
constexpr uint32_t kCarriedChanges = 64;

// A response chain longer than this (or a cycle) leaves the note out of the view.
constexpr int kMaxChain = 64;

// The rows a build holds back before it stores them, at most (about): a batch of bounded size,
// sorted and stored, so that the build's memory follows the index it writes (its pages in the
// cache), not every row of the view held at once. Tests set a small one (setBuildBatchBytes).
constexpr size_t kBatchBytes = size_t(32) << 20;
std::atomic<size_t> testBatchBytes{0};
size_t batchBytes() {
    const size_t bytes = testBatchBytes.load(std::memory_order_relaxed);
    return bytes ? bytes : kBatchBytes;
}

FileViews& viewsOf(DbFile& file) {
    if (!file.views) file.views = std::make_shared<FileViews>();
    return *file.views;
}

std::string unidKey(const UNIVERSALNOTEID& unid) {
    return std::string(reinterpret_cast<const char*>(&unid), sizeof unid);
}

// The rows of a view by note ID: a table of its own rather than an index of view_rows, so that
// a build writes each in its own order, both from left to right (view_rows in key order,
// view_notes in note order), where an index by note would take the rows in key order, its
// entries at random.
#define VIEW_NOTES_TABLE                                                                                      \
    "CREATE TABLE IF NOT EXISTS view_notes(ix INTEGER NOT NULL, note INTEGER NOT NULL, parent INTEGER NOT NULL," \
    " key BLOB NOT NULL, PRIMARY KEY(ix, note)) WITHOUT ROWID;"

STATUS ensureTables(DbFile& file) {
    FileViews& v = viewsOf(file);
    if (v.tables) return NOERROR;
    STATUS st = file.exec(
                     "CREATE TABLE IF NOT EXISTS view_index(id INTEGER PRIMARY KEY, unid BLOB NOT NULL UNIQUE,"
                     " design INTEGER NOT NULL, stamp INTEGER NOT NULL, gen INTEGER NOT NULL,"
                     " members INTEGER NOT NULL DEFAULT 0, counted INTEGER NOT NULL DEFAULT 0);"
                     "CREATE TABLE IF NOT EXISTS view_rows(ix INTEGER NOT NULL, key BLOB NOT NULL,"
                     " note INTEGER NOT NULL, parent INTEGER NOT NULL, summary BLOB NOT NULL,"
                     " PRIMARY KEY(ix, key)) WITHOUT ROWID;"
                     VIEW_NOTES_TABLE
                     "CREATE INDEX IF NOT EXISTS view_rows_by_parent ON view_rows(ix, parent) WHERE parent != 0;"
                     "CREATE TABLE IF NOT EXISTS view_pages(id INTEGER PRIMARY KEY, ix INTEGER NOT NULL,"
                     " first BLOB NOT NULL, body BLOB NOT NULL, n INTEGER);"
                     "CREATE UNIQUE INDEX IF NOT EXISTS view_pages_by_key ON view_pages(ix, first);"
                     VIEW_PAGES_COUNTS_INDEX);
    if (st == NOERROR) v.tables = true;
    return st;
}

// The stored rows of an index go.
STATUS deleteIndexRows(DbFile& file, int64_t ix) {
    static const IndexRowsTable kTables[] = {IndexRowsTable("view_rows"), IndexRowsTable("view_notes")};
    for (const IndexRowsTable& table : kTables)
        if (STATUS st = deleteRowsOfIndex(file, ix, table)) return st;
    return NOERROR;
}

}  // namespace

void distrustPageCounts(DbFile& entryFile, int64_t ix) { viewsOf(entryFile).miscounted.insert(ix); }

bool pageCountsTrusted(const DbFile& entryFile, int64_t ix) {
    return !entryFile.views || entryFile.views->miscounted.count(ix) == 0;
}

STATUS readStoredIndex(DbFile& file, const UNIVERSALNOTEID& unid, StoredIndex* stored, bool* found) {
    Stmt q(file, "SELECT id, design, stamp, gen, members, counted FROM view_index WHERE unid = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, &unid, sizeof unid);
    int rc = q.step();
    *found = rc == SQLITE_ROW;
    if (*found) {
        stored->id = q.integer(0);
        stored->design = q.integer(1);
        stored->stamp = q.integer(2);
        stored->gen = q.integer(3);
        stored->members = q.integer(4);
        stored->counted = q.integer(5);
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

namespace {

// A statement of its own, finalized when it goes: the visitors below read the database too,
// through the statements the file keeps.
struct OwnStatement {
    sqlite3_stmt* st = nullptr;
    ~OwnStatement() { sqlite3_finalize(st); }
};

// Calls f(id, unid, modified, deleted, items, size) for each document row of a query of
// (id, unid, modified, deleted, items, class); deletion stubs included.
template <class F>
STATUS visitRows(sqlite3_stmt* st, F& f) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if ((sqlite3_column_int64(st, 5) & NOTE_CLASS_DOCUMENT) == 0) continue;
        NOTEID id = static_cast<NOTEID>(sqlite3_column_int64(st, 0));
        UNIVERSALNOTEID unid{};
        if (sqlite3_column_bytes(st, 1) == static_cast<int>(sizeof unid))
            std::memcpy(&unid, sqlite3_column_blob(st, 1), sizeof unid);
        bool deleted = sqlite3_column_int64(st, 3) != 0;
        const auto* items = static_cast<const uint8_t*>(sqlite3_column_blob(st, 4));
        size_t size = static_cast<size_t>(sqlite3_column_bytes(st, 4));
        if (STATUS s = f(id, unid, sqlite3_column_int64(st, 2), deleted, items, size)) return s;
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// Visits the notes to take in: every live document (build) or those changed at or after since.
template <class F>
STATUS visitNotes(DbFile& file, int64_t since, bool all, F f) {
    OwnStatement q;
    const char* text = all ? "SELECT id, unid, modified, deleted, items, class FROM notes"
                             " WHERE (class & 1) != 0 AND deleted = 0"
                           : "SELECT id, unid, modified, deleted, items, class FROM notes WHERE modified >= ?1";
    int rc = sqlite3_prepare_v2(file.sql, text, -1, &q.st, nullptr);
    if (rc != SQLITE_OK) return sqlStatus(rc);
    if (!all && (rc = sqlite3_bind_int64(q.st, 1, since)) != SQLITE_OK) return sqlStatus(rc);
    return visitRows(q.st, f);
}

// Visits the notes of the given IDs (those that are no longer there are passed over).
template <class F>
STATUS visitNoteIds(DbFile& file, const std::vector<NOTEID>& ids, F f) {
    OwnStatement q;
    int rc = sqlite3_prepare_v2(file.sql, "SELECT id, unid, modified, deleted, items, class FROM notes WHERE id = ?1",
                                -1, &q.st, nullptr);
    if (rc != SQLITE_OK) return sqlStatus(rc);
    for (NOTEID id : ids) {
        sqlite3_reset(q.st);
        if ((rc = sqlite3_bind_int64(q.st, 1, id)) != SQLITE_OK) return sqlStatus(rc);
        if (STATUS st = visitRows(q.st, f)) return st;
    }
    return NOERROR;
}

// A build writes the whole index in one transaction: with SQLite's default page cache (2 MB)
// a large one spills its pages to the log and reads them back many times over. The cache grows
// for the build (to 8 MB, and before each batch of held rows is stored to about what the index's
// tables take for all the rows so far, at most 1 GB, so that a large index is written without
// spilling, while the pages of the notes read are let go as it fills) and shrinks to the usual
// size after it: so the build's memory follows the index it writes, not the notes it reads. A
// cache left larger when the shrink fails costs memory only, so that failure is not reported.
// The pages are taken only as the build uses them. What the build freed (those pages, the rows
// it held) goes back to the system after it: the heap would keep it, many times what the index's
// snapshot holds, for as long as the process runs.
struct CacheForBuild {
    static constexpr size_t kFloorKiB = 8192;
    static constexpr const char* kBuildCache = "PRAGMA cache_size=-8192";
    DbFile& file;
    STATUS status;
    explicit CacheForBuild(DbFile& f) : file(f), status(f.exec(kBuildCache)) {}
    ~CacheForBuild() {
        static_cast<void>(file.exec(kCacheSize));
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
    // Room for the pages of rows that take `held` bytes in memory (every batch so far):
    // view_rows, view_notes and view_pages together take about two and a half times that.
    STATUS fit(size_t held) {
        const size_t kib = std::clamp<size_t>(held / 1024 * 3, kFloorKiB, 1048576);
        const std::string pragma = "PRAGMA cache_size=-" + std::to_string(kib);
        return file.exec(pragma.c_str());
    }
};

// Evaluates the visited notes for a view: each one's old rows go (unless the index is new), and
// the row of a note that belongs is stored, and kept (without its summary) when asked.
class RowTaker {
public:
    // oldRows: the index's rows of the notes to visit, read before (a note without one has
    // none to go); null for a new index.
    RowTaker(DbFile& viewFile, DbFile& entryFile, const Design& design, int64_t ix,
             const std::unordered_map<NOTEID, DocRow>* oldRows)
        : viewFile_(viewFile), entryFile_(entryFile), design_(design), ix_(ix), fresh_(oldRows == nullptr),
          rows_(oldRows), maker_(entryFile, design) {}
    // members: a folder's contents (ascending) when known, else the folder is asked per note.
    void knownMembers(const std::vector<NOTEID>* members) { members_ = members; }
    // The page cache a new index grows before it stores its rows.
    void cacheFor(CacheForBuild* cache) { cache_ = cache; }
    STATUS operator()(NOTEID id, const UNIVERSALNOTEID& unid, int64_t modified, bool deleted, const uint8_t* items,
                      size_t size) {
        if (!fresh_)
            if (STATUS s = dropOldRow(id)) return s;
        if (deleted) return NOERROR;
        bool member = !design_.folder;
        if (design_.folder && members_) {
            member = std::binary_search(members_->begin(), members_->end(), id);
        } else if (design_.folder) {
            if (STATUS s = folderHolds(viewFile_, design_.id, id, &member)) return s;
        }
        if (!member) return NOERROR;
        bool belongs = false;
        if (STATUS s = maker_.make(id, items, size, unid, modified, true, &belongs, &row_)) return s;
        if (!belongs) return NOERROR;
        if (fresh_) {
            // A new index makes its pages at the end, in one pass, and stores its rows in key
            // order (below).
            held_.add(row_);
            return held_.bytes() >= batchBytes() ? flush(false) : NOERROR;
        }
        if (STATUS s = insertRow(entryFile_, ix_, row_)) return s;
        if (row_.parent == 0) {
            if (STATUS s = pagePut(entryFile_, ix_, row_.key, row_.summary)) return s;
        }
        return NOERROR;
    }
    // Stores the rows a new index holds back: in note order into view_notes, in key order into
    // view_rows, so that each table's B-tree is walked once from left to right, where rows in
    // any other order would touch its pages at random and, in a large view, overflow the page
    // cache. Of two rows of one key the last one stays. When one flush, the last, takes every
    // row, the pages are written from the rows as they go (else buildPages() makes them from
    // view_rows after).
    STATUS flush(bool last) {
        const bool pages = last && !flushed_;
        flushed_ = true;
        const size_t n = held_.size();
        total_ += held_.bytes();
        if (cache_)
            if (STATUS s = cache_->fit(total_)) return s;
        // The notes come in note order as a rule: then no order of their own is needed.
        bool byNote = true;
        for (size_t i = 1; i < n && byNote; ++i) byNote = held_[i - 1].note < held_[i].note;
        std::vector<uint32_t> order;
        if (!byNote) {
            order.resize(n);
            std::iota(order.begin(), order.end(), 0u);
            std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return held_[a].note < held_[b].note; });
        }
        for (size_t k = 0; k < n; ++k) {
            const HeldRows::Held& h = held_[byNote ? k : order[k]];
            if (STATUS s = insertNoteRow(entryFile_, ix_, h.note, h.parent, h.key())) return s;
        }
        order = {};
        held_.sortByKey();
        PageWriter writer(entryFile_, ix_);
        if (pages)
            if (STATUS s = dropPages(entryFile_, ix_)) return s;
        const size_t runStart = stored_.size();
        if (!pages) stored_.reserve(stored_.size() + n);
        for (size_t k = 0; k < n; ++k) {
            const HeldRows::Held& h = held_.walkByKey(k);
            if (STATUS s = insertKeyRow(entryFile_, ix_, h.note, h.parent, h.key(), h.summary())) return s;
            if (pages && h.parent == 0 && (k + 1 == n || held_.byKey(k + 1).key() != h.key()))
                if (STATUS s = writer.add(h.key(), h.summary())) return s;
            // The snapshot takes the rows in key order too: the held rows when one flush took
            // them all, else the rows kept per flush.
            if (!pages) stored_.push_back(DocRow{h.note, h.parent, std::string(h.key())});
        }
        if (!pages) {
            // Each batch's rows are a run in key order: merged with those before, the kept rows
            // stay in key order, with no sort of them all at the end.
            auto byKey = [](const DocRow& a, const DocRow& b) { return a.key < b.key; };
            std::inplace_merge(stored_.begin(), stored_.begin() + static_cast<std::ptrdiff_t>(runStart), stored_.end(), byKey);
            held_.clear();
            return NOERROR;
        }
        whole_ = true;
        return writer.finish();
    }
    // Whether the last flush, which took every row, wrote the pages.
    bool pagesWritten() const { return whole_; }
    // The snapshot of the rows stored, for a new index.
    std::shared_ptr<Snapshot> snapshot(const Design& design) {
        return pagesWritten() ? snapshotOfHeld(design, held_) : snapshotOfRows(design, &stored_);
    }

private:
    // The old row of a note goes, from its page too.
    STATUS dropOldRow(NOTEID id) {
        auto it = rows_->find(id);
        if (it == rows_->end()) return NOERROR;
        if (STATUS s = deleteRows(entryFile_, ix_, id)) return s;
        return it->second.parent == 0 ? pageErase(entryFile_, ix_, it->second.key) : NOERROR;
    }

    DbFile& viewFile_;
    DbFile& entryFile_;
    const Design& design_;
    int64_t ix_;
    bool fresh_;
    const std::unordered_map<NOTEID, DocRow>* rows_;
    RowMaker maker_;
    const std::vector<NOTEID>* members_ = nullptr;
    Row row_;
    CacheForBuild* cache_ = nullptr;
    HeldRows held_;
    bool flushed_ = false;
    size_t total_ = 0;             // the bytes of the rows held so far, all flushes together
    bool whole_ = false;           // one flush took every row: held_ keeps them, in key order
    std::vector<DocRow> stored_;   // the rows stored by several flushes (in key order per flush)
};

STATUS buildIndex(DbFile& viewFile, DbFile& entryFile, std::shared_ptr<const Design> design, IndexState* state) {
    // A folder's contents are read first, so that a change made meanwhile moves the generation on.
    std::vector<NOTEID> members;
    int64_t generation = 0;
    STATUS st;
    if (design->folder && (st = folderMembers(viewFile, design->id, &members, &generation))) return st;
    CacheForBuild cache(entryFile);
    if ((st = cache.status)) return st;
    Transaction tx(entryFile);
    if ((st = tx.status())) return st;
    int64_t stamp;
    if ((st = nextStamp(entryFile, &stamp))) return st;
    bool found = false;
    IndexState stored;
    if ((st = readStoredIndex(entryFile, design->unid, &stored, &found))) return st;
    const int64_t gen = drawGeneration();
    if (found) {
        if ((st = deleteIndexRows(entryFile, stored.id))) return st;
        // Every page the build writes keeps its count.
        Stmt up(entryFile, "UPDATE view_index SET design = ?2, stamp = ?3, gen = ?5, members = ?4, counted = ?5 WHERE id = ?1");
        if ((st = up.status())) return st;
        up.bind(1, stored.id).bind(2, design->modified).bind(3, stamp).bind(4, generation).bind(5, gen);
        if ((st = up.run())) return st;
        state->id = stored.id;
    } else {
        Stmt ins(entryFile, "INSERT INTO view_index(unid, design, stamp, gen, members, counted) VALUES(?1, ?2, ?3, ?5, ?4, ?5)");
        if ((st = ins.status())) return st;
        ins.bind(1, &design->unid, sizeof design->unid).bind(2, design->modified).bind(3, stamp).bind(4, generation).bind(5, gen);
        if ((st = ins.run())) return st;
        state->id = sqlite3_last_insert_rowid(entryFile.sql);
    }
    state->gen = gen;
    RowTaker taker(viewFile, entryFile, *design, state->id, nullptr);
    taker.cacheFor(&cache);
    if (design->folder) {
        // Only the folder's documents are read: the cost follows the folder, not the database.
        taker.knownMembers(&members);
        st = visitNoteIds(entryFile, members, std::ref(taker));
    } else {
        st = visitNotes(entryFile, 0, true, std::ref(taker));
    }
    if (st || (st = taker.flush(true))) return st;
    if (!taker.pagesWritten() && (st = buildPages(entryFile, state->id))) return st;
    if ((st = tx.commit())) return st;
    state->design = design->modified;
    state->stamp = stamp;
    state->members = generation;
    state->designData = design;
    state->snapshot = taker.snapshot(*design);
    return NOERROR;
}

// The main document whose family a note belongs to (itself, or the document at the top of its
// chain of parents), from rows of the index; *found false when the note is in no family shown
// (no row, or a parent without one).
template <class RowOf>
STATUS familyOf(NOTEID note, RowOf rowOf, DocRow* main, bool* found) {
    *found = false;
    std::unordered_set<NOTEID> seen;
    for (int step = 0; step < kMaxChain && seen.insert(note).second; ++step) {
        bool has = false;
        if (STATUS st = rowOf(note, main, &has); st || !has) return st;
        if (main->parent == 0) {
            *found = true;
            return NOERROR;
        }
        note = main->parent;
    }
    return NOERROR;
}

// The notes to take in: documents changed since the stamp (deletion stubs included) and, when a
// folder's contents changed, those that left or joined it.
STATUS notesToTake(DbFile& entryFile, int64_t ix, int64_t since, const std::vector<NOTEID>* members,
                   std::vector<NOTEID>* ids) {
    {
        Stmt q(entryFile, "SELECT id FROM notes WHERE modified >= ?1 AND (class & 1) != 0");
        if (STATUS st = q.status()) return st;
        q.bind(1, since);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) ids->push_back(static_cast<NOTEID>(q.integer(0)));
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    if (members) {
        std::vector<NOTEID> held;
        Stmt q(entryFile, "SELECT note FROM view_notes WHERE ix = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, ix);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) held.push_back(static_cast<NOTEID>(q.integer(0)));
        if (rc != SQLITE_DONE) return sqlStatus(rc);
        std::sort(held.begin(), held.end());
        std::set_symmetric_difference(held.begin(), held.end(), members->begin(), members->end(),
                                      std::back_inserter(*ids));
    }
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    return NOERROR;
}

// Takes in the notes changed since the index's stamp (and, with contents, the change of a
// folder's contents): the rows and the snapshot both.
STATUS updateIndex(DbFile& viewFile, DbFile& entryFile, const Design& design, bool contents, IndexState* state) {
    std::vector<NOTEID> members, ids;
    int64_t generation = state->members;
    STATUS st;
    // Without a snapshot in memory the rows change alone, and the snapshot is read from them
    // after. So does one still being read (it is not read to its end for a change that follows
    // the changes) when no collection holds it, or when the state it reads stays its own (a held
    // read); else it takes the rest of the rows in first, and changes with them.
    // A paged snapshot (a view without categories or responses) changes with them too, without
    // reading its other pages, for a bounded number of changes (each keeps the read of the
    // state it was counted in going); then it is read anew from the rows.
    const std::shared_ptr<const Snapshot>& had = state->snapshot;
    const bool carried = had && had->paged() && had->streaming() && had->carried() < kCarriedChanges;
    const bool reread = !had || (!carried && had->streaming() && (had.use_count() == 1 || had->readsOwnState()));
    if (had && !reread && !carried && (st = had->complete())) return st;
    // Of one read again, what it has taken in is kept where it can be (Snapshot::takenSoFar),
    // changed with the rows where its keys reach: the read then goes on after it.
    TakenEntries taken;
    if (had && reread) taken.snapshot = had->takenSoFar(&taken.last);
    state->taken = TakenEntries();
    if (contents && (st = folderMembers(viewFile, design.id, &members, &generation))) return st;
    Transaction tx(entryFile);
    if ((st = tx.status())) return st;
    int64_t stamp;
    if ((st = nextStamp(entryFile, &stamp))) return st;
    if ((st = notesToTake(entryFile, state->id, state->stamp, contents ? &members : nullptr, &ids))) return st;
    auto stored = [&](NOTEID note, DocRow* row, bool* has) { return readRow(entryFile, state->id, note, row, has); };
    // The families the notes belong to now, before their rows change: the old rows of the notes
    // themselves, the stored rows of the others (unchanged).
    std::unordered_map<NOTEID, DocRow> before;
    for (NOTEID id : ids) {
        DocRow row;
        bool has = false;
        if ((st = stored(id, &row, &has))) return st;
        if (has) before.emplace(id, std::move(row));
    }
    auto old = [&](NOTEID note, DocRow* row, bool* has) -> STATUS {
        auto it = before.find(note);
        if (it == before.end()) return stored(note, row, has);
        *row = it->second;
        *has = true;
        return NOERROR;
    };
    std::vector<DocRow> out;  // main documents taken out, by their old keys
    for (NOTEID id : ids) {
        if (reread && !taken.snapshot) break;  // no snapshot changes with them
        DocRow main;
        bool found = false;
        if ((st = familyOf(id, old, &main, &found))) return st;
        if (found) out.push_back(std::move(main));
    }
    RowTaker taker(viewFile, entryFile, design, state->id, &before);
    if (contents) taker.knownMembers(&members);
    if ((st = visitNoteIds(entryFile, ids, std::ref(taker)))) return st;
    // The families after the change: those of the notes, and those taken out (still there).
    std::vector<DocRow> in;
    std::unordered_set<NOTEID> placed;
    auto putBack = [&](NOTEID note) -> STATUS {
        DocRow main;
        bool found = false;
        if (STATUS s = familyOf(note, stored, &main, &found); s || !found) return s;
        if (placed.insert(main.note).second) in.push_back(std::move(main));
        return NOERROR;
    };
    for (NOTEID id : ids)
        if ((!reread || taken.snapshot) && (st = putBack(id))) return st;
    for (const DocRow& main : out)
        if ((st = putBack(main.note))) return st;
    const bool same = ids.empty();
    // With rows changed, the generation as stored now, inside the transaction: should another
    // process have changed the rows since the snapshot was checked against them, the snapshot made
    // here is not known to match the rows, and the next open reads it from them.
    int64_t storedGen = kUnknownGeneration, gen = kUnknownGeneration;
    if (!same) {
        IndexState now;
        bool found = false;
        if ((st = readStoredIndex(entryFile, design.unid, &now, &found))) return st;
        if (found) storedGen = now.gen;
        gen = drawGeneration();
        // The pages changed above keep their counts; those of the others hold only when they
        // were kept for the rows as they were, else they are counted now.
        const bool miscounted = !pageCountsTrusted(entryFile, state->id);
        if ((!found || now.counted != now.gen || miscounted) && (st = countPages(entryFile, state->id))) return st;
    }
    Stmt up(entryFile, same ? "UPDATE view_index SET stamp = ?2, members = ?3 WHERE id = ?1"
                            : "UPDATE view_index SET stamp = ?2, members = ?3, gen = ?4, counted = ?4 WHERE id = ?1");
    if ((st = up.status())) return st;
    up.bind(1, state->id).bind(2, stamp).bind(3, generation);
    if (!same) up.bind(4, gen);
    if ((st = up.run())) return st;
    // The new snapshot, before the commit: a failure leaves the rows as they were, and the
    // snapshot too, or none (then the next open reads it from the rows).
    std::shared_ptr<Snapshot> next;
    STATUS failed = NOERROR;
    auto responses = [&](NOTEID parent, std::vector<DocRow>* rows) {
        if (STATUS s = readResponses(entryFile, state->id, parent, rows); s && !failed) failed = s;
    };
    if (!same && reread) {
        state->snapshot.reset();  // its held read ends
        // The entries kept match the rows as they were only when no other process changed them.
        if (taken.snapshot && storedGen == state->gen) {
            const std::string_view last = taken.last;
            for (const DocRow& main : out)
                if (std::string_view(main.key) <= last)
                    if (uint32_t i = taken.snapshot->findKey(main.key); i != kNone) taken.snapshot->eraseTree(i);
            for (const DocRow& main : in)
                if (std::string_view(main.key) <= last) taken.snapshot->insertTree(main, responses);
            if (failed) return failed;
            taken.snapshot->settle();
            taken.gen = gen;
        } else {
            taken = TakenEntries();
        }
    } else if (!same) {
        // No collection holds the snapshot: it changes in place, without copying its tables
        // (their size follows the database). Else a copy sharing its chunks changes.
        if (state->snapshot.use_count() == 1) {
            next = std::const_pointer_cast<Snapshot>(std::move(state->snapshot));
            state->snapshot.reset();
        } else {
            next = state->snapshot->copy();
        }
        for (const DocRow& main : out)
            if (uint32_t i = next->findKey(main.key); i != kNone) next->eraseTree(i);
        for (const DocRow& main : in) next->insertTree(main, responses);
        if (failed) return failed;
        next->settle();
        if (carried) next->carry();
    }
    if ((st = tx.commit())) return st;
    state->stamp = stamp;
    state->members = generation;
    if (same) return NOERROR;
    viewsOf(entryFile).miscounted.erase(state->id);
    state->snapshot = std::move(next);
    state->gen = storedGen == state->gen ? gen : kUnknownGeneration;
    state->taken = std::move(taken);
    return NOERROR;
}

// Before the stored rows of an index change or go: a snapshot still being read that a collection
// holds takes the rest of them in (the rows it reads are about to change).
STATUS completeHeld(const IndexState& state) {
    if (!state.snapshot || !state.snapshot->streaming() || state.snapshot.use_count() == 1) return NOERROR;
    return state.snapshot->complete();
}

// Whether any document changed at or after the stamp (a cheap look at the modified index).
STATUS changedSince(DbFile& file, int64_t stamp, bool* changed) {
    Stmt q(file, "SELECT 1 FROM notes WHERE modified >= ?1 LIMIT 1");
    if (STATUS st = q.status()) return st;
    q.bind(1, stamp);
    int rc = q.step();
    *changed = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// A file written before the pages were kept gets them now.
STATUS ensurePages(DbFile& entryFile, int64_t ix) {
    bool needed = false;
    if (STATUS st = pagesNeeded(entryFile, ix, &needed); st || !needed) return st;
    Transaction tx(entryFile);
    STATUS st = tx.status();
    if (!st) st = buildPages(entryFile, ix);
    if (!st) st = markPagesCounted(entryFile, ix);
    return st ? st : tx.commit();
}

// The snapshot of an index's stored rows into state, read as it is walked; *damaged (state
// left as it was) when the rows do not hold together or another process rebuilt or dropped the
// index meanwhile: it is to be built anew.
STATUS readStoredRows(DbFile& entryFile, const std::shared_ptr<const Design>& design, StoredIndex stored, IndexState* state,
                      bool* damaged) {
    std::shared_ptr<Snapshot> snapshot;
    bool there = true;
    TakenEntries taken = std::move(state->taken);
    state->taken = TakenEntries();
    STATUS st = loadSnapshot(entryFile, design, &stored, &there, &snapshot, &taken);
    if (st == ERR_CORRUPT || (st == NOERROR && (!there || stored.design != design->modified))) {
        *damaged = true;
        return NOERROR;
    }
    if (st || (st = ensurePages(entryFile, stored.id))) return st;
    static_cast<StoredIndex&>(*state) = stored;
    state->designData = design;
    state->snapshot = std::move(snapshot);
    return NOERROR;
}

}  // namespace

STATUS openIndex(const std::shared_ptr<DbFile>& viewFile, NOTEID viewId, const std::shared_ptr<DbFile>& entryFile,
                 bool update, bool rebuild, bool noCreate, OpenResult* out) {
    auto design = std::make_shared<Design>();
    STATUS st = loadDesign(*viewFile, viewId, design.get());
    if (st) return st;
    if ((st = ensureTables(*entryFile))) return st;
    FileViews& views = viewsOf(*entryFile);
    IndexState& state = views.indexes[unidKey(design->unid)];
    IndexState stored;
    bool found = false;
    if ((st = readStoredIndex(*entryFile, design->unid, &stored, &found))) return st;
    bool build = rebuild || !found || stored.design != design->modified;
    if (!build && state.snapshot && state.id == stored.id && state.gen == stored.gen && state.design == stored.design &&
        !state.snapshot->spoiled()) {
        // The snapshot is of the stored rows; what they have taken in is as stored (another
        // process may have found nothing to change in them since).
        state.stamp = stored.stamp;
        state.members = stored.members;
    } else if (!build && update) {
        // Not kept in memory, or changed by another connection, and to be brought up to date:
        // the rows take the changes in first, and the snapshot is read from them after.
        if ((st = ensurePages(*entryFile, stored.id))) return st;
        static_cast<StoredIndex&>(state) = stored;
        state.designData = design;
        state.snapshot.reset();
    } else if (!build) {
        // Not kept in memory, or changed by another connection: the stored rows are read.
        if ((st = readStoredRows(*entryFile, design, stored, &state, &build))) return st;
    }
    if (!build && update) {
        // Deletion stubs removed since the index last took changes in: it cannot tell which of
        // its documents went.
        int64_t cutoff = 0;
        if ((st = stubsCutoff(*entryFile, &cutoff))) return st;
        build = state.stamp < cutoff;
    }
    auto buildNow = [&]() -> STATUS {
        if (noCreate) return ERR_COLLECTION_NOT_BUILT;
        if (STATUS s = completeHeld(state)) return s;
        state = IndexState();
        if (STATUS s = buildIndex(*viewFile, *entryFile, design, &state)) {
            state = IndexState();
            return s;
        }
        return NOERROR;
    };
    if (build) {
        if ((st = buildNow())) return st;
    } else if (update) {
        bool changed = false, contents = false;
        if ((st = changedSince(*entryFile, state.stamp, &changed))) return st;
        if (design->folder) {
            int64_t generation = 0;
            if ((st = folderGeneration(*viewFile, design->id, &generation))) return st;
            contents = generation != state.members;
        }
        if ((changed || contents) && (st = updateIndex(*viewFile, *entryFile, *state.designData, contents, &state)))
            return st;
        if (!state.snapshot) {
            // Not read yet, or the rows changed without it while it was still being read.
            bool damaged = false;
            if ((st = readStoredRows(*entryFile, state.designData, state, &state, &damaged))) return st;
            if (damaged && (st = buildNow())) return st;
        }
    }
    out->snapshot = state.snapshot;
    out->design = state.designData;
    out->indexId = state.id;
    return NOERROR;
}

void snapshotLetGo(DbFile& entryFile, std::shared_ptr<const Snapshot> snapshot) {
    // Held by the caller and, when it is to go, by one index of the file.
    if (!snapshot || !snapshot->streaming() || snapshot.use_count() != 2 || !entryFile.views) return;
    for (auto& [unid, state] : entryFile.views->indexes)
        if (state.snapshot == snapshot) state.snapshot.reset();
}

// A closing file's views kept for its next open (keptfiles.cpp): each index with a snapshot of
// drawn generation, which openIndex uses while that generation is still the stored one.
size_t prepareToKeep(FileViews& views) {
    size_t bytes = 0;
    for (auto it = views.indexes.begin(); it != views.indexes.end();) {
        // A snapshot still being read reads through the file's connection, which closes: it is
        // not kept (nor is one that is not the stored rows' state).
        const IndexState& s = it->second;
        if (!s.snapshot || s.gen < kDrawn || s.snapshot->streaming() || s.snapshot->spoiled()) {
            it = views.indexes.erase(it);
        } else {
            bytes += s.snapshot->memoryBytes();
            ++it;
        }
    }
    views.tables = false;  // the file found at the path next time may lack them
    return views.indexes.empty() ? 0 : bytes;
}

STATUS splitViewNotes(DbFile& file) {
    bool rows = false;
    if (STATUS st = tableExists(file, "view_rows", &rows); st || !rows) return st;
    return file.exec(VIEW_NOTES_TABLE
                     "INSERT OR REPLACE INTO view_notes(ix, note, parent, key) SELECT ix, note, parent, key FROM view_rows;"
                     "DROP INDEX IF EXISTS view_rows_by_note;");
}

STATUS dropStoredIndex(DbFile& entryFile, const UNIVERSALNOTEID& viewUnid) {
    if (entryFile.views) {
        auto it = entryFile.views->indexes.find(unidKey(viewUnid));
        if (it != entryFile.views->indexes.end())
            if (STATUS st = completeHeld(it->second)) return st;
    }
    // A file that never had an index keeps no tables for them: none are made for a deletion.
    if (!entryFile.views || !entryFile.views->tables) {
        bool tables = false;
        if (STATUS st = tableExists(entryFile, "view_index", &tables); st || !tables) return st;
    }
    if (STATUS st = ensureTables(entryFile)) return st;
    IndexState stored;
    bool found = false;
    if (STATUS st = readStoredIndex(entryFile, viewUnid, &stored, &found); st || !found) return st;
    if (STATUS st = deleteIndexRows(entryFile, stored.id)) return st;
    if (STATUS st = dropPages(entryFile, stored.id)) return st;
    Stmt index(entryFile, "DELETE FROM view_index WHERE id = ?1");
    if (STATUS st = index.status()) return st;
    index.bind(1, stored.id);
    return index.run();
}

void forgetIndex(DbFile& entryFile, const UNIVERSALNOTEID& viewUnid) {
    // A collection open on the view keeps the snapshot and design it holds.
    if (entryFile.views) entryFile.views->indexes.erase(unidKey(viewUnid));
}

void setBuildBatchBytes(size_t bytes) { testBatchBytes.store(bytes, std::memory_order_relaxed); }

size_t heldIndexes(const DbFile& entryFile) { return entryFile.views ? entryFile.views->indexes.size() : 0; }

}  // namespace view
}  // namespace eng
