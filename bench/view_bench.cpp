// Views and full text at the engine's interface: a database of 100,000 documents (and two smaller
// ones, of 10,000 and 1,000, for the figures that must not follow the database's size) with a
// view categorised by its first column and sorted by its second. Times are processor time (user
// and system) of the process, steadier than the wall clock on a busy machine; a figure and its
// baseline (at another size, or raw SQLite's) are measured in rounds that take the two in turn,
// so that both meet the same load. Prints, each with
// its baseline and verdict:
// - reading every entry with its column values, at the engine (QIFReadEntries, as a navigator
//   reads) and through a navigator of the library (each entry and each of its column values taken
//   as a caller takes them), against raw SQLite reading the same values in the same order from a
//   plain table with an index in that order (target: at most 1.5 times, each);
// - opening the view after 100 documents changed, after none, after 1,000, and a full build;
//   the first must follow the changes, not the database: at 10 times the documents it may cost
//   at most 2 times as much (a cost that followed the database would cost 10 times; reading and
//   writing each change in a larger index costs a little more, as in any B-tree), 9 rounds in
//   turn with the same at a tenth; a full build of all the documents must cost at most 1.3
//   times ten builds of a tenth of them one after the other (the same documents), 5 rounds in
//   turn;
// - find by key, per lookup, at 1,000 and 100,000 documents: it must grow like log n, at most
//   1.5 times the growth of log2 n; beside it, without a target, the same lookups by binary
//   search over a plain sorted array of the keys, whose growth is the memory's alone;
// - a full-text search for one word that matches 1% of the documents against raw SQLite's FTS5
//   on a table of the same texts (target: at most 1.5 times), and the index update after 100
//   changed documents (at most 1.5 times the same update at a tenth of the documents, 15 rounds
//   in turn);
// - the memory of an open collection walked whole (its whole snapshot held), in a process of its
//   own, at each size, after 100 changes and unchanged: the heap it holds less SQLite's (the
//   database's page cache, bounded by its cache size whatever collections are open) (target:
//   below 100 bytes an entry at every size), with SQLite's growth and the resident memory
//   beside it; and the full build of the largest view's index in a process of its own, the
//   collection then walked whole and open: the resident memory the process keeps after it
//   (target: at most twice the heap it then holds), and its peak meanwhile (target: at most
//   2.5 times the bytes of the index it wrote: its rows are stored in batches of bounded size);
// - the first open of the unchanged view in a new process, with the first 100 entries read, at
//   100,000 documents against the same at 1,000, each in processes of its own taken in turn: it
//   reads what the caller asks for (target: at most 5 times), and the resident memory it adds
//   does not grow with the view (at most the smaller view's and 1 MiB more).
// The three targets against the same work at a tenth of the documents (the open after 100
// changes, the full build, the index update) are judged on the median ratio of the rounds'
// instructions where the processor counts them; else the first two (valgrind on PATH) on those
// of one round of each side counted under callgrind in a run of the program of its own, which
// makes the two larger databases, counts those two cases and skips the rest; else, and the index
// update always (one round of it is no measure: every few updates the index merges its
// segments), on the median ratio of the rounds' processor times (bench::countGrowth,
// bench::reportGrowth). The larger database's pages do not fit in the caches the smaller one's
// fit in, so that what else runs on the machine adds more to its rounds than to the smaller one's.
//   bench_view [documents [folder]] [--only open|read|find|fulltext|memory|first-open]
// With --only (which may be given more than once), only those figures are taken and judged.
// With a folder, the databases (and the raw SQLite table) are built once and kept there between
// runs: a run copies each kept database into its own working folder, so that it starts from the
// state the build left (no view index built, no full-text index, no changes), and checks a few
// documents of the copy; a kept database that is missing or not what this program writes is
// built anew. kKeptFormat names the kept files: change it when the documents or the raw table
// change.
#include "bench_support.h"
#include "npendrel.h"
#include "view_design.h"
#include "wyapi20.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;
using bench::sqliteCheck;

constexpr int kCategories = 100;
constexpr double kReadTarget = 1.5;
constexpr double kFollowTarget = 2.0;  // a cost that must not follow the database: 10x the documents
constexpr double kFindTarget = 1.5;    // times the growth of log2 n
constexpr double kSearchTarget = 1.5;
constexpr double kBytesTarget = 100;
// The first open of an unchanged view in a new process at most this many times the same at a
// hundredth of the documents: it reads what the caller asks for, not the whole stored index.
constexpr double kFirstOpenTarget = 5;
constexpr double kScaleTarget = 1.3;  // a cost per document at 10 times the documents
constexpr double kFullTextUpdateTarget = 1.5;  // the index update after 100 changes, 10x the documents
constexpr int kKeptFormat = 1;                 // in the names of the kept files
constexpr double kBuildKeptTarget = 2;         // resident memory a build keeps, against the heap held after it
constexpr double kBuildPeakTarget = 2.5;       // a build's peak resident memory, against the bytes of its index

[[noreturn]] void fail(const char* what, STATUS status) {
    std::fprintf(stderr, "%s failed: status 0x%04X\n", what, static_cast<unsigned>(status));
    std::exit(1);
}

void check(const char* what, STATUS status) {
    if (status != NOERROR) fail(what, status);
}

// A status of the library (32 bits).
void require(const char* what, unsigned long status) {
    if (status != 0) {
        std::fprintf(stderr, "%s failed: status 0x%08lX\n", what, status);
        std::exit(1);
    }
}

// The values of document i of a database of n documents; round r of changes rewrites subjects.
std::string categoryOf(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "Category %03d", i % kCategories);
    return text;
}
std::string subjectOf(int i, int n, int round = 0) {
    char text[48];
    std::snprintf(text, sizeof text, "Subject %07ld r%d", (static_cast<long>(i) * 7919 + round * 104729) % n, round);
    return text;
}
// One document in a hundred holds "needle"; every one holds a few common words.
std::string bodyOf(int i) {
    std::string body = "weekly status report of team w" + std::to_string(i % 997) + " with notes";
    if (i % 100 == 7) body += " needle";
    return body;
}

using bench::cpuSeconds;

template <class F>
double fastest(int rounds, F f) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const double start = cpuSeconds();
        f();
        best = std::min(best, cpuSeconds() - start);
    }
    return best;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double least(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// The times (seconds) that a and b give over rounds that take the two in turn, so that a figure
// and its baseline meet the same load of a busy machine.
template <class A, class B>
std::pair<std::vector<double>, std::vector<double>> inTurn(int rounds, A a, B b) {
    std::pair<std::vector<double>, std::vector<double>> times;
    for (int r = 0; r < rounds; ++r) {
        times.first.push_back(a());
        times.second.push_back(b());
    }
    return times;
}

std::string verdict(bool met) { return met ? "met" : "NOT met"; }

struct Database {
    std::string path;
    std::string file;  // the database file
    int documents = 0;
    DBHANDLE db = NULLHANDLE;
    NOTEID view = 0;
    std::vector<NOTEID> ids;  // the documents, in creation order
    int round = 0;            // rounds of changes made
};

void setText(NOTEHANDLE n, const char* name, const std::string& text) {
    check("EngItemSetText", EngItemSetText(n, name, text.c_str(), static_cast<WORD>(text.size())));
}

void create(Database* d, const std::string& dir, const std::string& path, int documents) {
    d->path = path;
    d->file = dir + "/" + path;
    d->documents = documents;
    check("EngDbCreate", EngDbCreate(path.c_str(), 0, FALSE, 0, 0, 0));
    check("EngDbOpen", EngDbOpen(path.c_str(), &d->db));
    for (int i = 0; i < documents; ++i) {
        NOTEHANDLE n = NULLHANDLE;
        check("EngNoteCreate", EngNoteCreate(d->db, &n));
        setText(n, "Cat", categoryOf(i));
        setText(n, "Subject", subjectOf(i, documents));
        setText(n, "Body", bodyOf(i));
        check("EngNoteUpdate", EngNoteUpdate(n, 0));
        NOTEID id = 0;
        check("EngNoteReadHeader", EngNoteReadHeader(n, NOTE_MEMBER_ID, &id));
        d->ids.push_back(id);
        EngNoteClose(n);
    }
    check("saveView", viewdesign::saveView(d->db, "By category", {{"Cat", true, true}, {"Subject", true}},
                                           "SELECT @All", false, false, &d->view));
}

// Moves what the write-ahead log of a database file holds into the file, with a connection of
// its own. The connection reads the file first: only then does it know that the file has a log
// (a checkpoint before that does nothing).
void foldLog(const std::string& file, int mode) {
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open(file.c_str(), &db), db, "open");
    sqliteCheck(sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr), db, "read");
    int logged = 0, folded = 0;
    sqliteCheck(sqlite3_wal_checkpoint_v2(db, nullptr, mode, &logged, &folded), db, "checkpoint");
    sqlite3_close(db);
    if (mode == SQLITE_CHECKPOINT_TRUNCATE && logged != 0) {
        std::fprintf(stderr, "the log of %s was not folded back (%d of %d frames)\n", file.c_str(), folded, logged);
        std::exit(1);
    }
}

// ---- Databases kept between runs ---------------------------------------------------------------

// The kept file of a database of `documents` documents, or of the raw table ("raw").
std::string keptFile(const std::string& kept, const std::string& stem, int documents, const char* suffix) {
    return kept + "/" + stem + "-" + std::to_string(documents) + "-v" + std::to_string(kKeptFormat) + suffix;
}

// Writes a file whole under a temporary name first, so that an interrupted run leaves none half
// written under the real one.
template <class F>
void writeWhole(const std::string& file, F write) {
    const std::string temporary = file + ".part";
    write(temporary);
    std::filesystem::rename(temporary, file);
}

// The note IDs of a kept database, in creation order: "ids", the count, then each (4 bytes).
void saveIds(const std::string& file, const std::vector<NOTEID>& ids) {
    writeWhole(file, [&](const std::string& to) {
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        const uint32_t count = static_cast<uint32_t>(ids.size());
        out.write("ids", 3);
        out.write(reinterpret_cast<const char*>(&count), sizeof count);
        out.write(reinterpret_cast<const char*>(ids.data()), static_cast<std::streamsize>(ids.size() * sizeof(NOTEID)));
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", to.c_str());
            std::exit(1);
        }
    });
}

bool loadIds(const std::string& file, int documents, std::vector<NOTEID>* ids) {
    std::ifstream in(file, std::ios::binary);
    char tag[3] = {};
    uint32_t count = 0;
    if (!in.read(tag, 3) || std::memcmp(tag, "ids", 3) != 0 || !in.read(reinterpret_cast<char*>(&count), sizeof count) ||
        count != static_cast<uint32_t>(documents))
        return false;
    ids->resize(count);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(ids->data()), static_cast<std::streamsize>(count * sizeof(NOTEID))));
}

// Whether the note holds the values document i of the database was made with.
bool holdsDocument(const Database& d, size_t i) {
    NOTEHANDLE n = NULLHANDLE;
    if (EngNoteOpen(d.db, d.ids[i], 0, &n) != NOERROR) return false;
    bool same = true;
    const int index = static_cast<int>(i);
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"Cat", categoryOf(index)},
                                      {"Subject", subjectOf(index, d.documents)}, {"Body", bodyOf(index)}}) {
        char text[256];
        const WORD length = EngItemGetText(n, name, text, sizeof text);
        same = same && std::string(text, length) == value;
    }
    EngNoteClose(n);
    return same;
}

// Takes a kept database: a copy of it in dir, opened, when it holds what create() makes (its
// view, and the documents looked at: the first, the last and some between); else false.
bool reuse(Database* d, const std::string& dir, const std::string& kept, const std::string& path, int documents) {
    const std::string file = keptFile(kept, path, documents, ".qsf"), ids = keptFile(kept, path, documents, ".ids");
    d->path = path;
    d->file = dir + "/" + path;
    d->documents = documents;
    d->ids.clear();
    std::error_code error;
    if (!std::filesystem::exists(file, error) || !loadIds(ids, documents, &d->ids)) return false;
    std::filesystem::copy_file(file, d->file, std::filesystem::copy_options::overwrite_existing);
    bool same = EngDbOpen(path.c_str(), &d->db) == NOERROR &&
                EngDesignFindShared(d->db, "By category", NOTE_CLASS_VIEW, &d->view) == NOERROR;
    for (size_t i = 0; same && i < d->ids.size(); i += std::max<size_t>(1, d->ids.size() / 16))
        same = holdsDocument(*d, i);
    same = same && holdsDocument(*d, d->ids.size() - 1);
    if (same) return true;
    std::fprintf(stderr, "kept database %s is not what this program makes: built anew\n", file.c_str());
    if (d->db) EngDbClose(d->db);
    d->db = NULLHANDLE;
    d->ids.clear();
    std::filesystem::remove(d->file, error);
    return false;
}

// Makes the database (create()), or with a folder to keep databases in takes the kept one, and
// keeps it there when it had to be made: its file as the build left it (the log folded back in)
// with its note IDs.
void prepare(Database* d, const std::string& dir, const std::string& kept, const std::string& path, int documents) {
    if (!kept.empty() && reuse(d, dir, kept, path, documents)) return;
    create(d, dir, path, documents);
    if (kept.empty()) return;
    // Copied with the database closed: closing a descriptor of the file (the copy's) would drop
    // the locks this process's connection holds on it, and another process closing the file
    // would then take itself for its last user and remove the log.
    check("EngDbClose", EngDbClose(d->db));
    d->db = NULLHANDLE;
    foldLog(d->file, SQLITE_CHECKPOINT_TRUNCATE);
    writeWhole(keptFile(kept, path, documents, ".qsf"), [&](const std::string& to) {
        std::filesystem::copy_file(d->file, to, std::filesystem::copy_options::overwrite_existing);
    });
    saveIds(keptFile(kept, path, documents, ".ids"), d->ids);
    check("EngDbOpen", EngDbOpen(path.c_str(), &d->db));
}

// Gives `count` documents, spread over the database, a new subject. The step between them is
// one more than an even share, so that they are spread over the categories too (at a step that
// is a multiple of the category count they would all fall in one category, whose rows share
// index pages at a small size more than at a large one).
void changeDocuments(Database* d, int count) {
    ++d->round;
    const size_t step = d->ids.size() / static_cast<size_t>(count) + 1;
    for (int k = 0; k < count; ++k) {
        const size_t i = (static_cast<size_t>(k) * step + static_cast<size_t>(d->round)) % d->ids.size();
        NOTEHANDLE n = NULLHANDLE;
        check("EngNoteOpen", EngNoteOpen(d->db, d->ids[i], 0, &n));
        setText(n, "Subject", subjectOf(static_cast<int>(i), d->documents, d->round));
        check("EngNoteUpdate", EngNoteUpdate(n, 0));
        EngNoteClose(n);
    }
}

// Moves what the writes so far left in the database's write-ahead log into the database (with
// a connection of its own), so that a timed call pays for its own writes only, not for a
// checkpoint that earlier writes made due.
void checkpoint(const Database& d) { foldLog(d.file, SQLITE_CHECKPOINT_PASSIVE); }

HCOLLECTION openView(const Database& d, WORD flags) {
    HCOLLECTION c = 0;
    check("EngCollectionOpen", EngCollectionOpen(d.db, d.db, d.view, flags, 0, &c, nullptr, nullptr, nullptr, nullptr));
    return c;
}

// The cost of opening the view (the close not counted).
bench::Cost costOfOpen(const Database& d, WORD flags) {
    HCOLLECTION c = 0;
    const bench::Cost cost = bench::costOf([&] { c = openView(d, flags); });
    EngCollectionClose(c);
    return cost;
}

// The cost of opening the view after `changes` documents changed (the changes not counted).
bench::Cost costOfOpenAfterChanges(Database* d, int changes) {
    changeDocuments(d, changes);
    checkpoint(*d);
    return costOfOpen(*d, COLLECTION_OPEN_UPDATE);
}

// The processor time of opening the view (the close not counted).
double timeOpen(const Database& d, WORD flags) { return costOfOpen(d, flags).cpu; }

// The time of opening the view after `changes` documents changed.
double openAfterChanges(Database* d, int changes) { return costOfOpenAfterChanges(d, changes).cpu; }

// The cost of `builds` full builds of the view's index, one after the other.
bench::Cost costOfBuilds(const Database& d, int builds) {
    bench::Cost total{0, 0};
    for (int k = 0; k < builds; ++k) {
        const bench::Cost one = costOfOpen(d, COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD);
        total.cpu += one.cpu;
        total.instructions = total.instructions >= 0 && one.instructions >= 0 ? total.instructions + one.instructions : -1;
    }
    return total;
}

// ---- Reading every entry ----------------------------------------------------------------------

struct ReadTotals {
    long entries = 0;
    long valueBytes = 0;
};

// Reads every entry with its summary (mask 0x8485, as a navigator does), 64 KB at a time, and
// adds up the lengths of the column values.
ReadTotals readEntries(HCOLLECTION c) {
    ReadTotals t;
    COLLECTIONPOSITION pos{};
    pos.MaxLevel = COLLECTION_MAX_LEVEL;
    WORD skip = 1;  // from "before the first entry"; then from the last entry read
    for (;;) {
        MEMHANDLE buffer = NULLHANDLE;
        WORD length = 0, signal = 0;
        DWORD returned = 0;
        STATUS st = QIFReadEntries(c, &pos, NAVIGATE_NEXT, skip, NAVIGATE_NEXT, 0xFFFFFFFF, 0x8485, &buffer, &length,
                                   nullptr, &returned, &signal);
        if (st == ERR_NOT_FOUND) break;
        check("QIFReadEntries", st);
        const auto* p = static_cast<const uint8_t*>(EngMemLock(buffer));
        size_t at = 0;
        for (DWORD e = 0; e < returned; ++e) {
            at += 10;
            const size_t total = p[at] | (p[at + 1] << 8), items = p[at + 2] | (p[at + 3] << 8);
            for (size_t k = 0; k < items; ++k) t.valueBytes += p[at + 6 + 4 * k] | (p[at + 7 + 4 * k] << 8);
            at += total;
        }
        t.entries += static_cast<long>(returned);
        EngMemUnlock(buffer);
        EngMemFree(buffer);
        if (!(signal & SIGNAL_MORE_TO_DO)) break;
    }
    return t;
}

// Reads every entry through a navigator of the library: each entry as GotoNext gives it and its
// two column values as items (a category has the first only), adding up their value sizes.
ReadTotals navigatorRead(WYViewFolder& view) {
    ReadTotals t;
    WYVFNavigator navigator;
    require("GetEntries", view.GetEntries(&navigator));
    WYVFEntry entry;
    unsigned long st = navigator.GotoFirst(&entry);
    for (; st == 0; st = navigator.GotoNext(&entry)) {
        for (unsigned long k = 0; k < 2; ++k) {
            const WYItem value = entry.GetColumnItem(k, 0);
            if (!value.IsNull()) t.valueBytes += static_cast<long>(value.GetValueSize());
        }
        ++t.entries;
    }
    if (st != WYWARN_NOT_FOUND) require("GotoNext", st);
    return t;
}

// The same values in the same order from raw SQLite: a plain table with an index in the view's
// order, which the query reads (the fastest plain SQLite offers).
sqlite3* rawTable(const std::string& path, const Database& d) {
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open(path.c_str(), &db), db, "open");
    sqliteCheck(sqlite3_exec(db,
                             "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                             "CREATE TABLE docs(id INTEGER PRIMARY KEY, cat TEXT, subject TEXT, body TEXT);"
                             "CREATE VIRTUAL TABLE words USING fts5(body, tokenize = 'unicode61 remove_diacritics 2');"
                             "BEGIN",
                             nullptr, nullptr, nullptr),
                db, "schema");
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* words = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "INSERT INTO docs VALUES(?, ?, ?, ?)", -1, &insert, nullptr), db, "prepare");
    sqliteCheck(sqlite3_prepare_v2(db, "INSERT INTO words(rowid, body) VALUES(?, ?)", -1, &words, nullptr), db,
                "prepare");
    for (int i = 0; i < d.documents; ++i) {
        const std::string cat = categoryOf(i), subject = subjectOf(i, d.documents), body = bodyOf(i);
        sqlite3_bind_int(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, cat.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, subject.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, body.c_str(), -1, SQLITE_TRANSIENT);
        sqliteCheck(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
        sqlite3_bind_int(words, 1, i + 1);
        sqlite3_bind_text(words, 2, body.c_str(), -1, SQLITE_TRANSIENT);
        sqliteCheck(sqlite3_step(words), db, "insert");
        sqlite3_reset(words);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(words);
    sqliteCheck(sqlite3_exec(db, "CREATE INDEX docs_order ON docs(cat COLLATE NOCASE, subject COLLATE NOCASE); COMMIT",
                             nullptr, nullptr, nullptr),
                db, "index");
    return db;
}

// The raw table, or with a folder to keep databases in the kept one (made there when missing or
// when it does not hold the documents); only read.
sqlite3* keptRawTable(const std::string& dir, const std::string& kept, const Database& d) {
    if (kept.empty()) return rawTable(dir + "/raw.sqlite", d);
    const std::string file = keptFile(kept, "raw", d.documents, ".sqlite");
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        sqlite3* db = nullptr;
        int64_t rows = -1;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM docs) + (SELECT count(*) FROM words)", -1, &q,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(q) == SQLITE_ROW)
                rows = sqlite3_column_int64(q, 0);
            sqlite3_finalize(q);
        }
        if (rows == 2 * static_cast<int64_t>(d.documents)) return db;
        sqlite3_close(db);
        std::fprintf(stderr, "kept table %s is not what this program makes: built anew\n", file.c_str());
    }
    for (const char* end : {"", "-wal", "-shm", ".part", ".part-wal", ".part-shm"})
        std::filesystem::remove(file + end, error);
    sqlite3_close(rawTable(file + ".part", d));
    std::filesystem::rename(file + ".part", file);
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open(file.c_str(), &db), db, "open");
    return db;
}

ReadTotals rawRead(sqlite3* db) {
    ReadTotals t;
    sqlite3_stmt* q = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "SELECT cat, subject FROM docs ORDER BY cat COLLATE NOCASE, subject COLLATE NOCASE",
                                   -1, &q, nullptr),
                db, "prepare");
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        for (int k = 0; k < 2; ++k) {
            sqlite3_column_text(q, k);
            t.valueBytes += sqlite3_column_bytes(q, k);
        }
        ++t.entries;
    }
    sqliteCheck(rc, db, "read");
    sqlite3_finalize(q);
    return t;
}

// ---- Find by key ------------------------------------------------------------------------------

// A key table of two text keys (category, subject).
std::string keyTable(const std::string& cat, const std::string& subject) {
    std::string t;
    viewdesign::put16(&t, 4 + 2 * 4 + 4 + cat.size() + subject.size());
    viewdesign::put16(&t, 2);
    for (const std::string* k : {&cat, &subject}) {
        viewdesign::put16(&t, 0);
        viewdesign::put16(&t, k->size() + 2);
    }
    for (const std::string* k : {&cat, &subject}) {
        viewdesign::put16(&t, TYPE_TEXT);
        t += *k;
    }
    return t;
}

// Lookups of documents of a database by their category and current subject (whole values), in
// a collection opened for them.
class Lookups {
public:
    Lookups(const Database& d, int lookups) {
        for (int k = 0; k < lookups; ++k) {
            const int i = static_cast<int>((static_cast<long>(k) * 7907) % d.documents);
            tables_.push_back(keyTable(categoryOf(i), subjectOf(i, d.documents)));
        }
        c_ = openView(d, COLLECTION_OPEN_UPDATE);
    }
    ~Lookups() { EngCollectionClose(c_); }
    // Seconds per lookup of one round of them all.
    double round() {
        long found = 0;
        const double start = cpuSeconds();
        for (const std::string& table : tables_) {
            COLLECTIONPOSITION pos{};
            DWORD count = 0;
            STATUS st = EngCollectionFindByKey(c_, table.data(), FIND_CASE_INSENSITIVE | FIND_ACCENT_INSENSITIVE, &pos,
                                               &count);
            if (st == NOERROR) found += count;
            else if (st != ERR_NOT_FOUND) fail("EngCollectionFindByKey", st);
        }
        const double t = cpuSeconds() - start;
        if (found == 0) {
            std::fprintf(stderr, "find by key found nothing\n");
            std::exit(1);
        }
        return t / static_cast<double>(tables_.size());
    }

private:
    std::vector<std::string> tables_;
    HCOLLECTION c_ = 0;
};

// Seconds per lookup in each of two databases: the fastest of rounds that take the two in turn,
// so that both meet the same load of a busy machine.
std::pair<double, double> findPerLookup(const Database& a, const Database& b, int lookups, int rounds) {
    Lookups inA(a, lookups), inB(b, lookups);
    const auto [timesA, timesB] = inTurn(rounds, [&] { return inA.round(); }, [&] { return inB.round(); });
    return {least(timesA), least(timesB)};
}

// The floor under a lookup's growth: the same lookups by binary search over a plain sorted array
// of the documents' category and subject, 48 bytes a key side by side (no engine, no parsing, no
// position). Its cost between the two sizes grows by the memory the search reaches, not by its
// steps: what any index held in memory pays on the machine.
class FlatLookups {
public:
    FlatLookups(const Database& d, int lookups) {
        auto keyOf = [&](int i) {
            Key k{};
            std::snprintf(k.data(), k.size(), "%s%c%s", categoryOf(i).c_str(), 1, subjectOf(i, d.documents).c_str());
            return k;
        };
        for (int i = 0; i < d.documents; ++i) keys_.push_back(keyOf(i));
        std::sort(keys_.begin(), keys_.end(), less);
        for (int k = 0; k < lookups; ++k) wanted_.push_back(keyOf(static_cast<int>((static_cast<long>(k) * 7907) % d.documents)));
    }
    double round() {
        size_t found = 0;
        const double start = cpuSeconds();
        for (const Key& w : wanted_) {
            const auto at = std::lower_bound(keys_.begin(), keys_.end(), w, less);
            found += at != keys_.end() && !less(w, *at);
        }
        const double t = cpuSeconds() - start;
        if (found != wanted_.size()) {
            std::fprintf(stderr, "the sorted array lacks a key\n");
            std::exit(1);
        }
        return t / static_cast<double>(wanted_.size());
    }

private:
    using Key = std::array<char, 48>;
    static bool less(const Key& a, const Key& b) { return std::memcmp(a.data(), b.data(), a.size()) < 0; }
    std::vector<Key> keys_, wanted_;
};

std::pair<double, double> flatPerLookup(const Database& a, const Database& b, int lookups, int rounds) {
    FlatLookups inA(a, lookups), inB(b, lookups);
    const auto [timesA, timesB] = inTurn(rounds, [&] { return inA.round(); }, [&] { return inB.round(); });
    return {least(timesA), least(timesB)};
}

// ---- Full text --------------------------------------------------------------------------------

DWORD search(const Database& d, const char* query) {
    DHANDLE s = NULLHANDLE;
    check("EngFullTextOpenSearch", EngFullTextOpenSearch(&s));
    DWORD hits = 0;
    MEMHANDLE results = NULLHANDLE;
    check("EngFullTextSearch", EngFullTextSearch(d.db, &s, 0, query, FT_SEARCH_SCORES, 0, 0, &hits, 0, &results));
    EngMemFree(results);
    EngFullTextCloseSearch(s);
    return hits;
}

long rawSearch(sqlite3* db, const char* query) {
    sqlite3_stmt* q = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "SELECT rowid, bm25(words) FROM words WHERE words MATCH ?1 ORDER BY rank", -1, &q,
                                   nullptr),
                db, "prepare");
    sqlite3_bind_text(q, 1, query, -1, SQLITE_STATIC);
    long hits = 0;
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) ++hits;
    sqliteCheck(rc, db, "search");
    sqlite3_finalize(q);
    return hits;
}

// One index update after `changes` documents changed: its cost (the changes not counted).
bench::Cost costOfFtUpdateAfterChanges(Database* d, int changes) {
    changeDocuments(d, changes);
    checkpoint(*d);
    FT_INDEX_STATS stats{};
    const bench::Cost cost =
        bench::costOf([&] { check("EngFullTextIndex", EngFullTextIndex(d->db, FT_INDEX_UPDATE, nullptr, &stats)); });
    if (stats.DocsUpdated != static_cast<DWORD>(changes)) {
        std::fprintf(stderr, "index update took %u documents in, expected %d\n", stats.DocsUpdated, changes);
        std::exit(1);
    }
    return cost;
}

}  // namespace

// Starts the engine of a fresh process on the folder's configuration, opens the database and
// gives the note ID of its view "By category".
static NOTEID startAndFindView(const std::string& dir, const std::string& path, DBHANDLE* db) {
    check("EngInitStartFromConfig", EngInitStartFromConfig((dir + "/PENDREL.INI").c_str()));
    check("EngDbOpen", EngDbOpen(path.c_str(), db));
    NOTEID view = 0;
    check("EngDesignFindShared", EngDesignFindShared(*db, "By category", NOTE_CLASS_VIEW, &view));
    return view;
}

// The first open of the view of a database (its index stored and current) in a fresh process,
// with the first page of entries read: prints its processor seconds and the resident KiB it added.
int firstOpen(const std::string& dir, const std::string& path) {
    DBHANDLE db = NULLHANDLE;
    const NOTEID view = startAndFindView(dir, path, &db);
    const long before = bench::residentKiB();
    HCOLLECTION c = 0;
    const double cpu = bench::cpuTimeOf([&] {
        check("EngCollectionOpen",
              EngCollectionOpen(db, db, view, COLLECTION_OPEN_UPDATE, 0, &c, nullptr, nullptr, nullptr, nullptr));
        COLLECTIONPOSITION pos{};
        MEMHANDLE buffer = NULLHANDLE;
        WORD length = 0;
        DWORD returned = 0;
        check("QIFReadEntries", QIFReadEntries(c, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 100, READ_MASK_NOTEID, &buffer,
                                               &length, nullptr, &returned, nullptr));
        if (buffer) EngMemFree(buffer);
        if (returned != 100) {
            std::fprintf(stderr, "the first page held %u entries\n", returned);
            std::exit(1);
        }
    });
    std::printf("%.9f %ld\n", cpu, bench::residentKiB() - before);
    EngCollectionClose(c);
    EngDbClose(db);
    EngInitStop();
    return 0;
}

// One first open in a child process: its processor seconds and resident KiB.
std::pair<double, long> firstOpenInAProcess(const std::string& self, const std::string& dir, const std::string& path) {
    const std::string command = "'" + self + "' --first-open '" + dir + "' '" + path + "'";
    std::fflush(stdout);
    FILE* out = popen(command.c_str(), "r");
    double cpu = -1;
    long kib = -1;
    if (!out || std::fscanf(out, "%lf %ld", &cpu, &kib) != 2 || pclose(out) != 0) {
        std::fprintf(stderr, "the first open in a process of its own failed\n");
        std::exit(1);
    }
    return {cpu, kib};
}

// The memory that opening the view of a database (its index stored, nothing of it in this
// process) and walking it whole adds to a fresh process: the heap it holds, of which SQLite's
// (the database connection's page cache and statements, bounded by its cache size whatever
// collections are open), the resident memory, and the entries. Printed as "heap-bytes
// sqlite-bytes resident-KiB entries".
int memoryOfOpen(const std::string& dir, const std::string& path) {
    DBHANDLE db = NULLHANDLE;
    const NOTEID view = startAndFindView(dir, path, &db);
    const long heapBefore = bench::heapBytesInUse(), sqliteBefore = static_cast<long>(sqlite3_memory_used()),
               residentBefore = bench::residentKiB();
    HCOLLECTION c = 0;
    check("EngCollectionOpen", EngCollectionOpen(db, db, view, COLLECTION_OPEN_UPDATE, 0, &c, nullptr, nullptr, nullptr, nullptr));
    // A skip to the end takes every entry in: the collection then holds its whole snapshot.
    COLLECTIONPOSITION pos{};
    DWORD entries = 0;
    check("QIFReadEntries", QIFReadEntries(c, &pos, NAVIGATE_NEXT, 0xFFFFFFFF, 0, 0, 0, nullptr, nullptr, &entries,
                                           nullptr, nullptr));
    std::printf("%ld %ld %ld %u\n", bench::heapBytesInUse() - heapBefore, static_cast<long>(sqlite3_memory_used()) - sqliteBefore,
                bench::residentKiB() - residentBefore, entries);
    EngCollectionClose(c);
    EngDbClose(db);
    EngInitStop();
    return 0;
}

// The bytes an index's stored rows hold (keys, summaries, page bodies and their numbers), read
// from the closed database file: what the build writes, against which its peak is put.
long indexBytes(const std::string& file) {
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt* q = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db,
                                   "SELECT (SELECT total(length(key) + length(summary) + 16) FROM view_rows)"
                                   " + (SELECT total(length(key) + 16) FROM view_notes)"
                                   " + (SELECT total(length(first) + length(body) + 16) FROM view_pages)",
                                   -1, &q, nullptr),
                db, "prepare");
    const long bytes = sqlite3_step(q) == SQLITE_ROW ? static_cast<long>(sqlite3_column_double(q, 0)) : 0;
    sqlite3_finalize(q);
    sqlite3_close(db);
    return bytes;
}

// The memory of a full build of the view's index in a fresh process (the first open of a view
// that has none, as the rebuild makes it), the collection then walked whole and kept open: the
// heap the process holds after it (SQLite's part beside), the resident memory it keeps and its
// peak meanwhile, above what the process held before, and the bytes of the index built. Printed
// as "heap-bytes sqlite-bytes resident-KiB peak-KiB entries index-bytes".
int memoryOfBuild(const std::string& dir, const std::string& path) {
    DBHANDLE db = NULLHANDLE;
    const NOTEID view = startAndFindView(dir, path, &db);
    const long heapBefore = bench::heapBytesInUse(), sqliteBefore = static_cast<long>(sqlite3_memory_used()),
               residentBefore = bench::residentKiB();
    const bool peakReset = bench::resetPeakResident();
    HCOLLECTION c = 0;
    check("EngCollectionOpen", EngCollectionOpen(db, db, view, COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD, 0, &c,
                                                 nullptr, nullptr, nullptr, nullptr));
    COLLECTIONPOSITION pos{};
    DWORD entries = 0;
    check("QIFReadEntries", QIFReadEntries(c, &pos, NAVIGATE_NEXT, 0xFFFFFFFF, 0, 0, 0, nullptr, nullptr, &entries,
                                           nullptr, nullptr));
    const long heap = bench::heapBytesInUse() - heapBefore, sqlite = static_cast<long>(sqlite3_memory_used()) - sqliteBefore,
               resident = bench::residentKiB() - residentBefore,
               peak = peakReset ? bench::peakResidentKiB() - residentBefore : -1L;
    EngCollectionClose(c);
    EngDbClose(db);
    EngInitStop();
    std::printf("%ld %ld %ld %ld %u %ld\n", heap, sqlite, resident, peak, entries, indexBytes(dir + "/" + path));
    return 0;
}

struct BuildMemory {
    double heap = 0, sqlite = 0;  // bytes
    long residentKiB = 0, peakKiB = 0;
    unsigned entries = 0;
    double index = 0;  // bytes
};
BuildMemory buildMemoryInAProcess(const std::string& self, const std::string& dir, const std::string& path) {
    const std::string command = "'" + self + "' --build-memory '" + dir + "' '" + path + "'";
    std::fflush(stdout);
    FILE* out = popen(command.c_str(), "r");
    BuildMemory m;
    if (!out || std::fscanf(out, "%lf %lf %ld %ld %u %lf", &m.heap, &m.sqlite, &m.residentKiB, &m.peakKiB, &m.entries,
                            &m.index) != 6 ||
        pclose(out) != 0) {
        std::fprintf(stderr, "the build's memory in a process of its own failed\n");
        std::exit(1);
    }
    return m;
}

// One open and whole walk in a child process.
struct OpenMemory {
    double heap = 0, sqlite = 0;  // bytes
    long residentKiB = 0;
    unsigned entries = 0;
    // What the collection holds: the heap less SQLite's.
    double perEntry() const { return entries ? (heap - sqlite) / entries : 0; }
    double residentPerEntry() const { return entries ? residentKiB * 1024.0 / entries : 0; }
};
OpenMemory memoryInAProcess(const std::string& self, const std::string& dir, const std::string& path) {
    const std::string command = "'" + self + "' --memory '" + dir + "' '" + path + "'";
    std::fflush(stdout);
    FILE* out = popen(command.c_str(), "r");
    OpenMemory m;
    if (!out || std::fscanf(out, "%lf %lf %ld %u", &m.heap, &m.sqlite, &m.residentKiB, &m.entries) != 4 ||
        pclose(out) != 0) {
        std::fprintf(stderr, "the open collection's memory in a process of its own failed\n");
        std::exit(1);
    }
    return m;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--memory") return memoryOfOpen(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--build-memory") return memoryOfBuild(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--first-open") return firstOpen(argv[2], argv[3]);
    const char* const kParts[] = {"open", "read", "find", "fulltext", "memory", "first-open"};
    std::vector<std::string> positional, only;
    bool wrong = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--only" && i + 1 < argc) {
            only.push_back(argv[++i]);
            wrong |= std::find(std::begin(kParts), std::end(kParts), only.back()) == std::end(kParts);
        } else {
            positional.push_back(arg);
        }
    }
    const int documents = !positional.empty() ? std::atoi(positional[0].c_str()) : 100000;
    if (documents < 10000 || positional.size() > 2 || wrong) {
        std::fprintf(stderr,
                     "usage: %s [documents, at least 10000 [folder to keep the databases in]]"
                     " [--only open|read|find|fulltext|memory|first-open]...\n",
                     argv[0]);
        return 2;
    }
    // Whether a part's figures are taken (all of them without --only).
    const auto part = [&](const char* name) { return only.empty() || std::find(only.begin(), only.end(), name) != only.end(); };
    const std::string kept = positional.size() > 1 ? std::filesystem::absolute(positional[1]).string() : std::string();
    if (!kept.empty()) std::filesystem::create_directories(kept);
    // The growth targets of the open part are judged on instructions where they can be counted;
    // the run under callgrind that counts them makes the two larger databases, takes those cases
    // and skips the rest.
    if (part("open")) bench::countGrowth(argc, argv);
    const bool counting = bench::callgrind::countingOnly();
    const std::string dir = bench::makeTempFolder("wybench-view");
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    // The library's session starts the engine too (and stays to the end of the process).
    auto* session = new WYPendrelSession;
    require("WYPendrelSession::Init", session->Init((dir + "/PENDREL.INI").c_str()));

    auto start = Clock::now();
    Database big, small, tiny;
    prepare(&big, dir, kept, "big.qsf", documents);
    prepare(&small, dir, kept, "small.qsf", documents / 10);
    if (!counting) prepare(&tiny, dir, kept, "tiny.qsf", documents / 100);
    std::printf("documents: %d, %d and %d (%s in %.1f s); view categorised by \"Cat\" (%d values), sorted by"
                " \"Subject\"\n",
                big.documents, small.documents, tiny.documents, kept.empty() ? "made" : "made or copied from the kept ones",
                secondsSince(start), kCategories);

    bool allMet = true;
    // The raw SQLite table, made (or taken from the kept folder) when a part first needs it.
    sqlite3* raw = nullptr;
    const auto rawOf = [&] {
        if (!raw) raw = keptRawTable(dir, kept, big);
        return raw;
    };

    if (part("open")) {
        // ---- Opening the view
        const double build = counting ? 0 : timeOpen(big, COLLECTION_OPEN_UPDATE);
        timeOpen(small, COLLECTION_OPEN_UPDATE);
        if (counting) timeOpen(big, COLLECTION_OPEN_UPDATE);
        // A full build of the larger database against as many builds of the smaller one, one after
        // the other, as build the same number of documents, in turn, five rounds, so that both meet
        // the same load of a busy machine: the ratio is the ratio per document. Counted under
        // callgrind, the dumps of the smaller one's builds are added up.
        const int buildsOfSmall = big.documents / small.documents;
        const bench::Growth builds = bench::growthInTurn(
            "full build", 5, [&] { return costOfBuilds(big, 1); }, [&] { return costOfBuilds(small, buildsOfSmall); });
        const bench::Growth changed = bench::growthInTurn(
            "open after 100 changes", 9, [&] { return costOfOpenAfterChanges(&big, 100); },
            [&] { return costOfOpenAfterChanges(&small, 100); });
        if (!counting) {
            timeOpen(tiny, COLLECTION_OPEN_UPDATE);
            const double none = fastest(5, [&] { timeOpen(big, COLLECTION_OPEN_UPDATE); });
            std::vector<double> opens1000;
            for (int r = 0; r < 3; ++r) opens1000.push_back(openAfterChanges(&big, 1000));
            const double after1000 = median(opens1000);
            std::printf("\nopening the view (%d documents):\n", big.documents);
            std::printf("  first open (the index built): %.1f ms\n", build * 1e3);
            std::printf("  after no change: %.2f ms\n", none * 1e3);
            std::printf("  after 1000 changed documents (median of 3): %.2f ms\n", after1000 * 1e3);
            char what[96], baseline[96];
            std::snprintf(what, sizeof what, "a full build of %d documents (5 rounds in turn)", big.documents);
            std::snprintf(baseline, sizeof baseline, "%d full builds of %d documents, one after the other", buildsOfSmall,
                          small.documents);
            allMet &= bench::reportGrowth(what, baseline, builds, kScaleTarget);
            std::snprintf(what, sizeof what, "open after 100 changed documents of %d (9 rounds in turn)", big.documents);
            std::snprintf(baseline, sizeof baseline, "the same of %d documents", small.documents);
            allMet &= bench::reportGrowth(what, baseline, changed, kFollowTarget);
        }
    }

    if (counting) {
        // The run under callgrind counts the growth cases of the open part alone.
        for (Database* d : {&big, &small}) EngDbClose(d->db);
        require("WYPendrelSession::Term", session->Term(0));
        std::filesystem::remove_all(dir);
        return 0;
    }

    if (part("read")) {
        // ---- Reading every entry
        sqlite3* const plainTable = rawOf();
        // The engine's read, the navigator's and the raw read in turn, five rounds, so that the
        // three meet the same load; each target on the median of the rounds' ratios. The view's
        // index is built anew first, so that it is read as written at once, as the raw table is
        // (after the open part's changes it holds rows moved in by updates).
        HCOLLECTION c = openView(big, COLLECTION_OPEN_UPDATE | (part("open") ? COLLECTION_OPEN_REBUILD : 0));
        ReadTotals engine, plain, library;
        bench::Rounds reads, navigated;
        {
            WYDatabase database;
            require("GetDatabase", session->GetDatabase(big.path.c_str(), &database, ""));
            require("WYDatabase::Open", database.Open(0));
            WYViewFolder view;
            require("GetViewFolder", database.GetViewFolder("By category", &view));
            require("WYViewFolder::Open", view.Open(0));
            for (int round = 0; round < 5; ++round) {
                const double read = bench::cpuTimeOf([&] { engine = readEntries(c); });
                const double navigator = bench::cpuTimeOf([&] { library = navigatorRead(view); });
                const double rawTime = bench::cpuTimeOf([&] { plain = rawRead(plainTable); });
                reads.add(read, rawTime);
                navigated.add(navigator, rawTime);
            }
            require("WYViewFolder::Close", view.Close());
            require("WYDatabase::Close", database.Close());
        }
        EngCollectionClose(c);
        if (engine.entries != plain.entries + kCategories || library.entries != engine.entries) {
            std::fprintf(stderr, "read %ld entries (navigator: %ld), expected %ld\n", engine.entries, library.entries,
                         plain.entries + kCategories);
            return 1;
        }
        std::printf("\nreading every entry with its column values (%ld entries, %d of them categories; medians of 5 rounds"
                    " in turn):\n",
                    engine.entries, kCategories);
        std::printf("  QIFReadEntries, 64 KB a call: %.1f ms\n", reads.figureMedian() * 1e3);
        std::printf("  baseline: raw SQLite reading the same values in the same order (plain table, index in that"
                    " order): %.1f ms\n",
                    reads.baselineMedian() * 1e3);
        const double readRatio = reads.ratio();
        allMet &= readRatio <= kReadTarget;
        std::printf("  target: <= %.1f x the baseline: %.2f x (median ratio) -> %s\n", kReadTarget, readRatio,
                    verdict(readRatio <= kReadTarget).c_str());
        std::printf("  through a navigator of the library (GotoNext, each column value as an item): %.1f ms\n",
                    navigated.figureMedian() * 1e3);
        const double navigatorRatio = navigated.ratio();
        allMet &= navigatorRatio <= kReadTarget;
        std::printf("  target: <= %.1f x the baseline: %.2f x (median ratio) -> %s\n", kReadTarget, navigatorRatio,
                    verdict(navigatorRatio <= kReadTarget).c_str());
    }

    if (part("find")) {
        // ---- Find by key
        const auto [findBig, findTiny] = findPerLookup(big, tiny, 20000, 5);
        const double logGrowth = std::log2(static_cast<double>(big.documents)) / std::log2(static_cast<double>(tiny.documents));
        const double findRatio = findBig / findTiny;
        allMet &= findRatio <= kFindTarget * logGrowth;
        std::printf("\nfind by key (category and subject, whole values; the fastest of 5 rounds, in turn with the"
                    " baseline's):\n");
        std::printf("  %d documents: %.2f us a lookup\n", big.documents, findBig * 1e6);
        std::printf("  baseline: %d documents: %.2f us a lookup\n", tiny.documents, findTiny * 1e6);
        std::printf("  target: grows like log n: <= %.1f x the growth of log2 n (%.2f): %.2f x -> %s\n", kFindTarget,
                    logGrowth, findRatio, verdict(findRatio <= kFindTarget * logGrowth).c_str());
        const auto [flatBig, flatTiny] = flatPerLookup(big, tiny, 20000, 5);
        std::printf("  no target: a binary search over a sorted array of the same keys (48 bytes each, side by side),"
                    " the fastest of 5 rounds in turn: %.3f us at %d, %.3f us at %d: %.2f x\n",
                    flatBig * 1e6, big.documents, flatTiny * 1e6, tiny.documents, flatBig / flatTiny);
    }

    if (part("fulltext")) {
        // ---- Full text
        sqlite3* const words = rawOf();
        const double ftStart = cpuSeconds();
        check("EngFullTextIndex", EngFullTextIndex(big.db, 0, nullptr, nullptr));
        const double ftBuild = cpuSeconds() - ftStart;
        check("EngFullTextIndex", EngFullTextIndex(small.db, 0, nullptr, nullptr));
        DWORD hits = 0;
        long rawHits = 0;
        const bench::Rounds ftSearches = bench::inTurn(5, [&] { return bench::cpuTimeOf([&] { hits = search(big, "needle"); }); },
                                                       [&] { return bench::cpuTimeOf([&] { rawHits = rawSearch(words, "needle"); }); });
        if (static_cast<long>(hits) != rawHits || hits != static_cast<DWORD>(big.documents / 100)) {
            std::fprintf(stderr, "full-text search found %u documents, raw %ld, expected %d\n", hits, rawHits,
                         big.documents / 100);
            return 1;
        }
        // The index update after 100 changes at the two sizes in turn, 15 rounds. Every few
        // updates the index merges its segments, and the first update after a full index costs
        // more than the next: a single round of each side is no measure of it, so that it is never
        // counted under callgrind (no name); the median of the rounds' ratios leaves a round that
        // merges on one side only out.
        const bench::Growth updates = bench::growthInTurn(
            "", 15, [&] { return costOfFtUpdateAfterChanges(&big, 100); }, [&] { return costOfFtUpdateAfterChanges(&small, 100); });
        std::printf("\nfull text (index built in %.1f s):\n", ftBuild);
        std::printf("  search for one word matching 1%% (%u documents), by relevance: %.2f ms (median of 5, in turn with"
                    " the baseline's)\n",
                    hits, ftSearches.figureMedian() * 1e3);
        std::printf("  baseline: raw SQLite FTS5 on a table of the same texts, by rank: %.2f ms\n",
                    ftSearches.baselineMedian() * 1e3);
        const double searchRatio = ftSearches.ratio();
        allMet &= searchRatio <= kSearchTarget;
        std::printf("  target: <= %.1f x the baseline: %.2f x (median ratio) -> %s\n", kSearchTarget, searchRatio,
                    verdict(searchRatio <= kSearchTarget).c_str());
        char what[96], baseline[96];
        std::snprintf(what, sizeof what, "index update after 100 changed documents of %d (15 rounds in turn)",
                      big.documents);
        std::snprintf(baseline, sizeof baseline, "the same update at %d documents", small.documents);
        allMet &= bench::reportGrowth(what, baseline, updates, kFullTextUpdateTarget);
    }

    if (part("memory")) {
        // ---- Memory of an open collection walked whole, in a process of its own (so that memory
        // this one freed does not hide what the open takes), at each size: after 100 changed
        // documents (the open brings the index up to date: its snapshot is read whole and changed)
        // and unchanged (the snapshot read as it is walked). Three rounds; the most of them.
        struct SizeMemory {
            OpenMemory changed, unchanged;
        };
        std::vector<SizeMemory> memories(3);
        const std::vector<Database*> sizes = {&big, &small, &tiny};
        // The full build of the largest view in a process of its own: what it keeps after it.
        const BuildMemory build = buildMemoryInAProcess(argv[0], dir, big.path);
        // Every index built and current first (a kept database's copy has none), so that the
        // opens after 100 changes take in those changes, not a build.
        for (Database* d : sizes) {
            timeOpen(*d, COLLECTION_OPEN_UPDATE);
            checkpoint(*d);
        }
        for (int round = 0; round < 3; ++round) {
            for (size_t k = 0; k < sizes.size(); ++k) {
                Database* d = sizes[k];
                changeDocuments(d, 100);
                checkpoint(*d);
                const OpenMemory changed = memoryInAProcess(argv[0], dir, d->path);
                const OpenMemory unchanged = memoryInAProcess(argv[0], dir, d->path);
                auto keepMost = [](OpenMemory* kept, const OpenMemory& m) {
                    const long resident = std::max(kept->residentKiB, m.residentKiB);
                    if (m.perEntry() >= kept->perEntry()) *kept = m;
                    kept->residentKiB = resident;
                };
                keepMost(&memories[k].changed, changed);
                keepMost(&memories[k].unchanged, unchanged);
            }
        }
        std::printf("\nmemory of an open collection walked whole, in a process of its own (the most of 3 rounds): the"
                    " heap it holds, less SQLite's (the database's page cache and statements, bounded by its cache size),"
                    " with SQLite's growth and the resident memory added beside it:\n");
        bool memoryMet = true;
        for (size_t k = 0; k < sizes.size(); ++k) {
            for (const auto& [state, m] : {std::pair<const char*, const OpenMemory&>{"after 100 changes", memories[k].changed},
                                           {"unchanged", memories[k].unchanged}}) {
                const bool met = m.perEntry() < kBytesTarget;
                memoryMet = memoryMet && met;
                std::printf("  %u entries, %s: %.0f bytes an entry (%.0f KiB; SQLite %+.0f KiB; resident %ld KiB, %.0f"
                            " bytes an entry) -> below %.0f: %s\n",
                            m.entries, state, m.perEntry(), (m.heap - m.sqlite) / 1024, m.sqlite / 1024, m.residentKiB,
                            m.residentPerEntry(), kBytesTarget, verdict(met).c_str());
            }
        }
        std::printf("  target: below %.0f bytes an entry at every size -> %s\n", kBytesTarget, verdict(memoryMet).c_str());
        allMet &= memoryMet;
        // What a build keeps: the resident memory after it against the heap the process then
        // holds (the collection's snapshot, SQLite's page cache and statements).
        const double kept = build.residentKiB * 1024.0, held = build.heap;
        const bool buildMet = held > 0 && kept <= kBuildKeptTarget * held;
        std::printf("\nthe full build of the view of %u entries in a process of its own, the collection walked whole"
                    " and open:\n  the heap the process holds after it: %.0f KiB (SQLite %+.0f KiB); resident memory"
                    " kept: %ld KiB\n  target: resident memory kept <= %.0f x the heap held: %.2f x -> %s\n",
                    build.entries, held / 1024, build.sqlite / 1024, build.residentKiB, kBuildKeptTarget,
                    held > 0 ? kept / held : 0.0, verdict(buildMet).c_str());
        allMet &= buildMet;
        // Its peak against the bytes of the index it wrote (keys, summaries, pages): the build
        // holds a bounded batch of rows and the pages of the index it writes, not every row at once.
        const double peak = build.peakKiB * 1024.0;
        const bool peakMet = build.peakKiB >= 0 && build.index > 0 && peak <= kBuildPeakTarget * build.index;
        std::printf("  peak resident meanwhile: %ld KiB; the index's bytes: %.0f KiB\n  target: peak resident <= %.1f x"
                    " the index's bytes: %.2f x -> %s\n",
                    build.peakKiB, build.index / 1024, kBuildPeakTarget, build.index > 0 ? peak / build.index : 0.0,
                    verdict(peakMet).c_str());
        allMet &= peakMet;
    }

    if (raw) sqlite3_close(raw);
    for (Database* d : {&big, &small, &tiny}) {
        EngDbClose(d->db);
        d->db = NULLHANDLE;
    }

    if (part("first-open")) {
        // ---- The first open of an unchanged view in a new process, each database in processes of
        // its own taken in turn (a first round brings each stored index up to date).
        firstOpenInAProcess(argv[0], dir, big.path);
        firstOpenInAProcess(argv[0], dir, tiny.path);
        bench::Rounds firstOpens;
        long memoryBig = 0, memoryTiny = 0;
        for (int round = 0; round < 5; ++round) {
            const auto [cpuBig, kibBig] = firstOpenInAProcess(argv[0], dir, big.path);
            const auto [cpuTiny, kibTiny] = firstOpenInAProcess(argv[0], dir, tiny.path);
            firstOpens.add(cpuBig, cpuTiny);
            memoryBig = std::max(memoryBig, kibBig);
            memoryTiny = std::max(memoryTiny, kibTiny);
        }
        std::printf("\nthe first open of the unchanged view in a new process, the first 100 entries read (processor"
                    " time):\n");
        char what[96], baseline[96];
        std::snprintf(what, sizeof what, "first open at %d documents", big.documents);
        std::snprintf(baseline, sizeof baseline, "the same at %d documents", tiny.documents);
        const bool firstOpenMet = bench::reportTarget(what, baseline, firstOpens, kFirstOpenTarget);
        // Memory: what the open adds does not grow with the view (a hundred times the documents: at
        // most the tiny view's figure and 1 MiB more).
        const bool flat = memoryBig <= memoryTiny + 1024;
        std::printf("  resident memory the open adds (the most of the rounds): %ld KiB at %d documents, %ld KiB at %d:"
                    " does not grow with the view (<= the smaller's + 1 MiB) -> %s\n",
                    memoryBig, big.documents, memoryTiny, tiny.documents, verdict(flat).c_str());
        allMet &= firstOpenMet && flat;
    }
    require("WYPendrelSession::Term", session->Term(0));
    std::filesystem::remove_all(dir);
    return allMet ? 0 : 1;
}
