// Storage through the library against raw SQLite: writing 50,000 documents of ten text items
// (about 1 KB each) with WYDatabase::CreateDocument, item creation and Save, reopening and
// reading every item of every document; then the same bytes with plain SQLite calls, one row
// per note holding the items as a blob, read back row by row with each item found by name and
// its text copied out. Both sides commit each note on its own (WAL, synchronous=NORMAL, as the
// engine stores notes), and each side's write ends when its database is closed. The sides take
// their work in turn, a tenth of the notes a round (the writes, then the reads), so that each
// round's slices meet the same load; each target is judged on the median of the rounds' ratios
// per note. The targets: read at most 2.0 times raw SQLite on that plain table (the first
// baseline), and at most 2.5 times that baseline in processor time; write at most 1.3 times raw
// SQLite keeping the indexes the engine's notes table needs on the same bytes, a unique universal
// ID and the modified time (the second baseline: the floor those indexes set under any write of
// a note), in processor time, which a busy disk does not decide. Without a target: the write
// against the plain table, and the same raw table also kept with SQLite's incremental
// auto-vacuum, as the engine's files are: what the engine's file layout alone costs against the
// plain table. Prints the times,
// the verdict of each target, the memory in use while the library writes (between the library's
// slices; the raw sides close their connections after writing), and the cost of a modified-since
// query at two database sizes.
//
// Usage: bench_library_storage [notes [library|sqlite|scale]] | scale   (default 50000, both
// sides; one side alone is for profiling, in one round, and prints no ratios). With `scale`, the
// library side alone at a hundredth of the notes, a tenth and all of them (`scale` alone:
// 1,000,000), the three in turn a tenth a round, with the per-document figures of each size: the
// write and the read per document may cost at most 1.3 times the same at a tenth of the size.
#include "bench_support.h"
#include "wyapi20.h"
#include "npendrel.h"
#include "npendrel_test.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 10;
constexpr int kValueBytes = 98;  // ten items of name, type and value: about 1 KB a note

using bench::Clock;
using bench::secondsSince;
using bench::sqliteCheck;
using bench::peakResidentKiB;
using bench::residentKiB;
using bench::resetPeakResident;
using bench::cpuSeconds;

[[noreturn]] void fail(const char* what, unsigned long status) {
    std::fprintf(stderr, "%s failed: 0x%lX\n", what, status);
    std::exit(1);
}

void check(const char* what, unsigned long status) {
    if (status != 0) fail(what, status);
}

// The text of item i of note n: printable bytes that differ from note to note ("%08d-%02d "
// and letters). Made by hand: the library side makes its values inside its timed loop, where
// a call of snprintf and a division per byte would cost about a tenth of a note's write.
void fillValue(int n, int i, char* out) {
    for (int k = 7, v = n; k >= 0; --k, v /= 10) out[k] = static_cast<char>('0' + v % 10);
    out[8] = '-';
    out[9] = static_cast<char>('0' + i / 10 % 10);
    out[10] = static_cast<char>('0' + i % 10);
    out[11] = ' ';
    // Byte k is the letter (n * 7 + i * 13 + k) % 26: a run of the alphabet repeated.
    static const std::string letters = [] {
        std::string s;
        for (int k = 0; k < 26 + kValueBytes; ++k) s += static_cast<char>('a' + k % 26);
        return s;
    }();
    std::memcpy(out + 12, letters.data() + (n * 7 + i * 13 + 12) % 26, kValueBytes - 12);
    out[kValueBytes] = 0;
}

const char* const kNames[kItems] = {"Subject", "From",  "SendTo", "CopyTo",  "Topic",
                                    "Status",  "Owner", "Region", "Comment", "Summary"};

// The bytes the raw side stores for a note: per item a WORD name length, a WORD value length,
// the name, the WORD type and the value, as the items sit in a note. Made into a buffer used
// again from note to note, inside the timed loop, as the library side makes its values.
void makeRawNote(int n, std::string* out) {
    // Sized once; each note then writes its fields in place, as cheaply as the library side
    // fills its values.
    static const size_t size = [] {
        size_t total = 0;
        for (const char* name : kNames) total += 6 + std::strlen(name) + kValueBytes;
        return total;
    }();
    out->resize(size);
    char* at = &(*out)[0];
    for (int i = 0; i < kItems; ++i) {
        const auto nameLength = static_cast<uint16_t>(std::strlen(kNames[i]));
        const uint16_t valueLength = kValueBytes;
        const uint16_t type = TYPE_TEXT;
        std::memcpy(at, &nameLength, 2);
        std::memcpy(at + 2, &valueLength, 2);
        std::memcpy(at + 4, kNames[i], nameLength);
        std::memcpy(at + 4 + nameLength, &type, 2);
        at += 6 + nameLength;
        char value[kValueBytes + 1];
        fillValue(n, i, value);
        std::memcpy(at, value, kValueBytes);
        at += kValueBytes;
    }
}

std::string rawNote(int n) {
    std::string blob;
    makeRawNote(n, &blob);
    return blob;
}

// Reads every item of a raw note as a program would: finds each by name and copies its text
// out. The total length of the texts.
unsigned long readRawItems(const unsigned char* blob, size_t size) {
    unsigned long total = 0;
    for (const char* name : kNames) {
        const size_t wanted = std::strlen(name);
        for (size_t at = 0; at + 4 <= size;) {
            uint16_t nameLength, valueLength;
            std::memcpy(&nameLength, blob + at, 2);
            std::memcpy(&valueLength, blob + at + 2, 2);
            const size_t next = at + 4 + nameLength + 2 + valueLength;
            if (next > size) break;
            if (nameLength == wanted && std::memcmp(blob + at + 4, name, wanted) == 0) {
                const std::string text(reinterpret_cast<const char*>(blob + at + 4 + nameLength + 2), valueLength);
                total += static_cast<unsigned long>(text.size());
                break;
            }
            at = next;
        }
    }
    return total;
}

// Wall-clock and processor seconds of one side's write and read (summed over the slices).
struct Times {
    double write = 0;
    double read = 0;
    double cpuWrite = 0;
    double cpuRead = 0;
};

// One slice's wall-clock and processor seconds.
struct Slice {
    double wall = 0, cpu = 0;
};

// Times f: wall-clock and processor seconds.
template <class F>
Slice timed(F&& f) {
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    f();
    const double cpu = cpuSeconds() - cpuStart;
    return {secondsSince(start), cpu};
}

double modifiedSince(WYDatabase& db);

// ---- The sides ----------------------------------------------------------------------------------

// One side of the comparison: writes notes [from, to) (numbered from 1), opens what it wrote for
// reading, reads notes [from, to) back.
class Side {
public:
    virtual ~Side() = default;
    virtual Slice write(int from, int to) = 0;
    virtual void openForReading() = 0;
    virtual Slice read(int from, int to) = 0;
};

// ---- The library --------------------------------------------------------------------------------

// A database the library writes notes 1..N into, slice by slice, and then reads back slice by
// slice.
class LibrarySide : public Side {
public:
    LibrarySide(WYPendrelSession& session, const char* file, int notes) : notes_(notes) {
        check("EngDbCreate", EngDbCreate(file, 0, FALSE, 0, 0, 0));
        check("GetDatabase", session.GetDatabase(file, &db_, ""));
        for (const char* name : kNames) names_.emplace_back(name);
    }

    // Shows the memory the process holds at notes N/5, N/2 and N while writing.
    void showMemory() {
        residentBefore_ = residentKiB();
        const bool peakReset = resetPeakResident();
        std::printf("memory while the library writes (resident, its growth since the library side started, %s; "
                    "SQLite's heap; live engine handles):\n",
                    peakReset ? "peak resident since then" : "peak resident of the process");
        showMemory_ = true;
    }

    // Writes notes [from, to): each made with its ten items and saved, one commit each. The first
    // slice opens the database, the last closes it.
    Slice write(int from, int to) override {
        char value[kValueBytes + 1];
        double paused = 0;
        Slice t = timed([&] {
            if (from == 1) check("Open", db_.Open(0));
            for (int n = from; n < to; ++n) {
                WYDocument doc;
                check("CreateDocument", db_.CreateDocument(&doc));
                for (int i = 0; i < kItems; ++i) {
                    fillValue(n, i, value);
                    check("CreateItem", doc.CreateItem(names_[static_cast<size_t>(i)], TYPE_TEXT, value, kValueBytes,
                                                       0, WYITEMOPTION_ADD_ANOTHER, nullptr));
                }
                check("Save", doc.Save(0));
                doc.Close();
            }
            if (showMemory_) paused = memoryAt(to - 1);
            // The close counts, as the raw side's does: it folds the log back into the file.
            if (to > notes_) check("Close", db_.Close());
        });
        t.wall -= paused;
        return t;
    }

    // Opens the database and lists its documents, for the reads.
    void openForReading() override {
        check("Open again", db_.Open(0));
        check("GetDocuments", db_.GetDocuments(&all_));
        if (all_.GetCount() != static_cast<unsigned long>(notes_)) fail("document count", all_.GetCount());
    }

    // Reads every item of the notes [from, to) (the list's documents from - 1 on): each opened,
    // its items found by name and their texts taken.
    Slice read(int from, int to) override {
        return timed([&] {
            for (int index = from - 1; index < to - 1; ++index) {
                WYDocument doc;
                check("GetDocument", db_.GetDocument(all_.GetNoteID(static_cast<unsigned long>(index)), &doc));
                check("Open note", doc.Open(0));
                for (const WYString& name : names_) {
                    WYText item;
                    check("GetItem", doc.GetItem(name, &item));
                    bytes_ += WYString(item[0]).GetBufLength();
                }
                doc.Close();
            }
        });
    }

    // After the reads: checks the bytes read, gives the modified-since figure and closes.
    double finish() {
        if (bytes_ != static_cast<unsigned long>(notes_) * kItems * kValueBytes) fail("bytes read", bytes_);
        const double us = modifiedSince(db_);
        db_.Close();
        return us;
    }

private:
    // Prints the memory figures when `written` notes are a checkpoint; the wall-clock seconds
    // that took.
    double memoryAt(int written) {
        const int checkpoints[] = {notes_ / 5, notes_ / 2, notes_};
        const auto pause = Clock::now();
        for (int checkpoint : checkpoints)
            if (written == checkpoint) {
                const long resident = residentKiB();
                std::printf("  after %7d notes: resident %7ld KiB (+%ld KiB), peak %7ld KiB; SQLite %lld KiB; %u handles\n",
                            written, resident, resident - residentBefore_, peakResidentKiB(),
                            static_cast<long long>(sqlite3_memory_used() / 1024), EngTestLiveHandles());
            }
        return secondsSince(pause);
    }

    WYDatabase db_;
    int notes_;
    std::vector<WYString> names_;
    WYDocumentArray all_;
    unsigned long bytes_ = 0;
    long residentBefore_ = 0;
    bool showMemory_ = false;
};

// ---- Raw SQLite ---------------------------------------------------------------------------------

// A raw SQLite table written slice by slice and read back slice by slice.
// indexed: the table also holds a 16-byte universal ID (unique; made in creation order, as
// the engine makes them) and a modified time, with an index on each, as the engine's notes.
// autoVacuum: the file also keeps SQLite's incremental auto-vacuum, as the engine's files do
// so that freed pages can go back to the file system.
class RawSide : public Side {
public:
    RawSide(std::string path, int notes, bool indexed = false, bool autoVacuum = false)
        : path_(std::move(path)), notes_(notes), indexed_(indexed) {
        sqlite3* db = nullptr;
        sqliteCheck(sqlite3_open(path_.c_str(), &db), db, "open");
        if (autoVacuum)
            sqliteCheck(sqlite3_exec(db, "PRAGMA auto_vacuum=INCREMENTAL", nullptr, nullptr, nullptr), db, "auto_vacuum");
        sqliteCheck(sqlite3_exec(db,
                                 indexed ? "PRAGMA journal_mode=WAL;"
                                           "CREATE TABLE notes(id INTEGER PRIMARY KEY, unid BLOB NOT NULL UNIQUE,"
                                           " modified INTEGER NOT NULL, items BLOB NOT NULL);"
                                           "CREATE INDEX notes_by_modified ON notes(modified)"
                                         : "PRAGMA journal_mode=WAL;"
                                           "CREATE TABLE notes(id INTEGER PRIMARY KEY, items BLOB NOT NULL)",
                                 nullptr, nullptr, nullptr),
                    db, "schema");
        sqlite3_close(db);
    }
    ~RawSide() override {
        sqlite3_finalize(insert_);
        sqlite3_close(writer_);
        sqlite3_finalize(select_);
        sqlite3_close(reader_);
    }

    // Writes notes [from, to), one commit each. The first slice opens the connection, the last
    // closes it.
    Slice write(int from, int to) override {
        return timed([&] {
            if (from == 1) {
                sqliteCheck(sqlite3_open(path_.c_str(), &writer_), writer_, "open");
                sqliteCheck(sqlite3_exec(writer_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), writer_,
                            "synchronous");
                sqliteCheck(sqlite3_prepare_v2(writer_,
                                               indexed_ ? "INSERT INTO notes(id, items, unid, modified) VALUES(?, ?, ?, ?)"
                                                        : "INSERT INTO notes(id, items) VALUES(?, ?)",
                                               -1, &insert_, nullptr),
                            writer_, "prepare");
            }
            for (int n = from; n < to; ++n) {
                makeRawNote(n, &blob_);
                sqlite3_bind_int64(insert_, 1, n);
                sqlite3_bind_blob(insert_, 2, blob_.data(), static_cast<int>(blob_.size()), SQLITE_STATIC);
                if (indexed_) {
                    unsigned char unid[16];
                    const uint64_t serial = 0x5EED000000000000ull + static_cast<uint64_t>(n);
                    for (int i = 0; i < 8; ++i) unid[i] = static_cast<unsigned char>(serial >> (56 - 8 * i));
                    const int64_t stamp = 170000000000ll + n;
                    std::memcpy(unid + 8, &stamp, 8);
                    sqlite3_bind_blob(insert_, 3, unid, sizeof unid, SQLITE_TRANSIENT);
                    sqlite3_bind_int64(insert_, 4, stamp);
                }
                sqliteCheck(sqlite3_step(insert_), writer_, "insert");
                sqlite3_reset(insert_);
            }
            if (to > notes_) {
                sqlite3_finalize(insert_);
                insert_ = nullptr;
                sqlite3_close(writer_);
                writer_ = nullptr;
            }
        });
    }

    void openForReading() override {
        sqliteCheck(sqlite3_open(path_.c_str(), &reader_), reader_, "reopen");
        sqliteCheck(sqlite3_prepare_v2(reader_, "SELECT items FROM notes WHERE id = ?", -1, &select_, nullptr), reader_,
                    "prepare");
    }

    // Reads notes [from, to) row by row, each item found by name and its text copied out.
    Slice read(int from, int to) override {
        return timed([&] {
            for (int n = from; n < to; ++n) {
                sqlite3_bind_int64(select_, 1, n);
                if (sqlite3_step(select_) != SQLITE_ROW) sqliteCheck(SQLITE_ERROR, reader_, "select");
                const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(select_, 0));
                bytes_ += readRawItems(blob, static_cast<size_t>(sqlite3_column_bytes(select_, 0)));
                sqlite3_reset(select_);
            }
        });
    }

    void finish() {
        if (bytes_ != static_cast<unsigned long>(notes_) * kItems * kValueBytes) fail("raw bytes read", bytes_);
    }

private:
    std::string path_;
    int notes_;
    bool indexed_;
    std::string blob_;
    sqlite3* writer_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3* reader_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    unsigned long bytes_ = 0;
};

// ---- Rounds in turn ------------------------------------------------------------------------------

// A side's slices: the notes of each and its write and read times.
struct Series {
    std::vector<int> notes;
    std::vector<Slice> writes, reads;

    Times total() const {
        Times t;
        for (const Slice& w : writes) t.write += w.wall, t.cpuWrite += w.cpu;
        for (const Slice& r : reads) t.read += r.wall, t.cpuRead += r.cpu;
        return t;
    }
};

// The first note of slice k of `slices` over notes 1..n (slice `slices` gives n + 1).
int sliceStart(int k, int slices, int n) { return 1 + static_cast<int>(static_cast<long long>(n) * k / slices); }

// Writes, then reads, the sides in `slices` slices each: round k takes slice k of every side in
// turn, so that the sides' k-th slices meet the same load of a busy machine.
std::vector<Series> inTurn(const std::vector<Side*>& sides, const std::vector<int>& notes, int slices) {
    std::vector<Series> series(sides.size());
    for (int k = 0; k < slices; ++k)
        for (size_t i = 0; i < sides.size(); ++i) {
            const int from = sliceStart(k, slices, notes[i]), to = sliceStart(k + 1, slices, notes[i]);
            series[i].notes.push_back(to - from);
            series[i].writes.push_back(sides[i]->write(from, to));
        }
    for (Side* side : sides) side->openForReading();
    for (int k = 0; k < slices; ++k)
        for (size_t i = 0; i < sides.size(); ++i)
            series[i].reads.push_back(
                sides[i]->read(sliceStart(k, slices, notes[i]), sliceStart(k + 1, slices, notes[i])));
    return series;
}

// The rounds of a figure against its baseline, per note: the writes or the reads, wall-clock or
// processor time.
bench::Rounds perNote(const Series& figure, const Series& baseline, bool reads, bool cpu) {
    bench::Rounds rounds;
    const auto& f = reads ? figure.reads : figure.writes;
    const auto& b = reads ? baseline.reads : baseline.writes;
    for (size_t k = 0; k < f.size() && k < b.size(); ++k)
        rounds.add((cpu ? f[k].cpu : f[k].wall) / figure.notes[k], (cpu ? b[k].cpu : b[k].wall) / baseline.notes[k]);
    return rounds;
}

// A target on the wall-clock time per note (the processor time's median ratio printed beside);
// gives whether it is met.
bool wallTarget(const char* what, const char* baselineName, const Series& figure, const Series& baseline, bool reads,
                double limit) {
    const bool met = bench::reportTarget(what, baselineName, perNote(figure, baseline, reads, false), limit, 1e6,
                                         "us a note");
    std::printf("    processor time: median ratio %.2f x\n", perNote(figure, baseline, reads, true).ratio());
    return met;
}

// ---- Modified since -------------------------------------------------------------------------------

// Microseconds of one query for the documents changed since a time, after 20 of the open
// database's documents changed (all of them when it has fewer).
double modifiedSince(WYDatabase& db) {
    const DBHANDLE h = db.GetDatabaseBody()->GetDatabaseHandle();
    WYDocumentArray all;
    check("GetDocuments", db.GetDocuments(&all));
    EngTestAdvanceClock(100 * 3600);
    TIMEDATE since{}, until{};
    DHANDLE table = 0;
    check("modified", EngDbGetModifiedNoteIds(h, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &since, &table));
    EngIdTableDestroy(table);
    // A database of fewer documents (a small run's tenth) has them all changed.
    const unsigned long changed = std::min(20UL, all.GetCount());
    for (unsigned long i = 0; i < changed; ++i) {
        WYDocument doc;
        check("GetDocument", db.GetDocument(all.GetNoteID(i * all.GetCount() / changed), &doc));
        check("Open", doc.Open(0));
        check("Save", doc.Save(0));
    }
    constexpr int kRounds = 2000;
    const auto start = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
        check("modified", EngDbGetModifiedNoteIds(h, NOTE_CLASS_DOCUMENT, since, &until, &table));
        if (IDEntries(table) != changed) fail("changed count", IDEntries(table));
        EngIdTableDestroy(table);
    }
    return secondsSince(start) * 1e6 / kRounds;
}

// A database of small documents for the modified-since figure.
double modifiedSinceIn(WYPendrelSession& session, int notes) {
    check("EngDbCreate", EngDbCreate("small.qsf", 0, FALSE, 0, 0, 0));
    WYDatabase db;
    check("GetDatabase", session.GetDatabase("small.qsf", &db, ""));
    check("Open", db.Open(0));
    const WYString subject("Subject");
    for (int n = 0; n < notes; ++n) {
        WYDocument doc;
        check("CreateDocument", db.CreateDocument(&doc));
        char value[] = "x";
        check("CreateItem", doc.CreateItem(subject, TYPE_TEXT, value, 1, 0, WYITEMOPTION_ADD_ANOTHER, nullptr));
        check("Save", doc.Save(0));
    }
    return modifiedSince(db);
}

// ---- Report --------------------------------------------------------------------------------------

void printTimes(const char* side, const Times& t) {
    std::printf("  %-50s write %8.3f s (cpu %7.3f s)   read %8.3f s (cpu %7.3f s)\n", side, t.write, t.cpuWrite,
                t.read, t.cpuRead);
}

// The cost per document at three sizes: the library writes and reads a database of a hundredth
// of the documents, one of a tenth and one of all of them, in turn, slice by slice (a tenth of
// each a round), and prints the per-document figures of each; each size's per-document write and
// read may cost at most 1.3 times the same at the size ten times smaller (the median ratio of the
// rounds, wall-clock time; processor time beside it). Gives whether every target is met.
bool runScale(WYPendrelSession& session, int notes) {
    constexpr double kScaleTarget = 1.3;
    constexpr int kSlices = 10;
    const std::vector<int> sizes = {notes / 100, notes / 10, notes};
    std::printf("the cost per document at %d, %d and %d documents (the library side alone; the three written and"
                " read in turn, a tenth of each a round):\n",
                sizes[0], sizes[1], sizes[2]);
    LibrarySide tiny(session, "scale-0.qsf", sizes[0]), small(session, "scale-1.qsf", sizes[1]),
        large(session, "scale-2.qsf", sizes[2]);
    large.showMemory();
    const std::vector<Series> result = inTurn({&tiny, &small, &large}, sizes, kSlices);
    for (LibrarySide* side : {&tiny, &small, &large}) side->finish();
    std::printf("\nper document (wall-clock time; processor time in brackets):\n");
    for (size_t k = 0; k < 3; ++k) {
        const Times t = result[k].total();
        std::printf("  %9d documents: write %8.2f us (%8.2f us), read %8.2f us (%8.2f us)\n", sizes[k],
                    t.write / sizes[k] * 1e6, t.cpuWrite / sizes[k] * 1e6, t.read / sizes[k] * 1e6,
                    t.cpuRead / sizes[k] * 1e6);
    }
    std::printf("targets (per document; the median ratio of %d rounds, wall-clock time; processor time beside it):\n",
                kSlices);
    bool met = true;
    for (size_t k = 1; k < 3; ++k)
        for (const bool reads : {false, true}) {
            char what[64], baseline[64];
            std::snprintf(what, sizeof what, "%s per document at %d", reads ? "read" : "write", sizes[k]);
            std::snprintf(baseline, sizeof baseline, "the same at %d", sizes[k - 1]);
            met &= wallTarget(what, baseline, result[k], result[k - 1], reads, kScaleTarget);
        }
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    // `scale` alone runs the scale mode at 1,000,000 documents.
    const bool scaleAlone = argc == 2 && std::string(argv[1]) == "scale";
    const int notes = scaleAlone ? 1000000 : argc > 1 ? std::atoi(argv[1]) : 50000;
    const std::string only = scaleAlone ? "scale" : argc > 2 ? argv[2] : "";
    if (notes < 10 || (only == "scale" && notes < 1000) || (only != "" && only != "library" && only != "sqlite" && only != "scale")) {
        std::fprintf(stderr, "usage: %s [notes (at least 10; 1000 with scale) [library|sqlite|scale]] | scale\n",
                     argv[0]);
        return 2;
    }
    const bool withLibrary = only != "sqlite";
    const bool withSqlite = only != "library";
    const std::string dir = bench::makeTempFolder("wylibbench");
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";

    WYPendrelSession session;
    check("Init", session.Init((dir + "/PENDREL.INI").c_str()));
    EngTestSetClock(1700000000, 0);

    std::printf("%d notes of %d items (%zu bytes of items a note), one commit per note\n", notes, kItems,
                rawNote(1).size());
    if (only == "scale") {
        const bool met = runScale(session, notes);
        session.Term(0);
        std::filesystem::remove_all(dir);
        return met ? 0 : 1;
    }
    // The sides in turn, a tenth of the notes each a round (one round when a side runs alone, for
    // profiling); the library first in each round.
    const int slices = withLibrary && withSqlite ? 10 : 1;
    std::vector<std::unique_ptr<Side>> sides;
    LibrarySide* library = nullptr;
    if (withLibrary) {
        sides.push_back(std::make_unique<LibrarySide>(session, "library.qsf", notes));
        library = static_cast<LibrarySide*>(sides.back().get());
        library->showMemory();
    }
    if (withSqlite) {
        sides.push_back(std::make_unique<RawSide>(dir + "/raw.sqlite", notes));
        sides.push_back(std::make_unique<RawSide>(dir + "/indexed.sqlite", notes, true));
        sides.push_back(std::make_unique<RawSide>(dir + "/vacuumed.sqlite", notes, true, true));
    }
    std::vector<Side*> order;
    for (auto& side : sides) order.push_back(side.get());
    const std::vector<Series> series = inTurn(order, std::vector<int>(order.size(), notes), slices);
    double modifiedSinceUs = 0;
    if (library) modifiedSinceUs = library->finish();
    for (size_t i = withLibrary ? 1 : 0; i < sides.size(); ++i) static_cast<RawSide*>(sides[i].get())->finish();

    const char* const kPlain = "raw SQLite, plain table (baseline 1)";
    const char* const kIndexed = "raw SQLite with the engine's indexes (baseline 2)";
    const char* const kEngineSchema = "the same with auto-vacuum (no target)";
    const Series* librarySeries = withLibrary ? &series[0] : nullptr;
    const Series* raw = withSqlite ? &series[withLibrary ? 1 : 0] : nullptr;
    std::printf("\ntimes (%d slices in turn):\n", slices);
    if (withLibrary) printTimes("library", librarySeries->total());
    if (withSqlite) {
        printTimes(kPlain, raw[0].total());
        printTimes(kIndexed, raw[1].total());
        printTimes(kEngineSchema, raw[2].total());
    }
    bool allMet = true;
    if (withLibrary && withSqlite) {
        std::printf("targets (per note, the median ratio of the %d rounds):\n", slices);
        allMet &= wallTarget("read (wall-clock time)", kPlain, *librarySeries, raw[0], true, 2.0);
        allMet &= bench::reportTarget("read (processor time)", kPlain, perNote(*librarySeries, raw[0], true, true), 2.5,
                                      1e6, "us a note");
        // The floor: raw SQLite writing the same bytes with the indexes every note's save must
        // keep. Against the plain table the write is a figure only: those indexes alone cost raw
        // SQLite about twice the plain table's time.
        allMet &= bench::reportTarget("write (processor time)", kIndexed, perNote(*librarySeries, raw[1], false, true),
                                      1.3, 1e6, "us a note");
        std::printf("    wall-clock time: median ratio %.2f x\n", perNote(*librarySeries, raw[1], false, false).ratio());
        std::printf("no target: the library writes in %.2f x the plain table's time (cpu %.2f x)\n",
                    perNote(*librarySeries, raw[0], false, false).ratio(), perNote(*librarySeries, raw[0], false, true).ratio());
    }
    if (withSqlite) {
        // What the engine's file layout costs raw SQLite before any engine or library work: the
        // floor under the first write target.
        std::printf("no target: raw SQLite with the engine's indexes and auto-vacuum writes in %.2f x the plain "
                    "table's time (cpu %.2f x)",
                    perNote(raw[2], raw[0], false, false).ratio(), perNote(raw[2], raw[0], false, true).ratio());
        if (withLibrary)
            std::printf("; the library writes in %.2f x that time", perNote(*librarySeries, raw[2], false, false).ratio());
        std::printf("\n");
    }

    if (withLibrary) {
        const int small = notes / 10;
        std::printf("\nmodified since (20 changed documents, or all when fewer), the engine's query on a library database:\n");
        std::printf("  %6d documents: %8.1f us\n", small, modifiedSinceIn(session, small));
        std::printf("  %6d documents: %8.1f us\n", notes, modifiedSinceUs);
    }

    session.Term(0);
    std::filesystem::remove_all(dir);
    return allMet ? 0 : 1;
}
