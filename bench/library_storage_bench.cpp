// Storage through the library against raw SQLite: writing 50,000 documents of ten text items
// (about 1 KB each) with WYDatabase::CreateDocument, item creation and Save, reopening and
// reading every item of every document; then the same bytes with plain SQLite calls, one row
// per note holding the items as a blob, read back row by row with each item found by name and
// its text copied out. Both sides commit each note on its own (WAL, synchronous=NORMAL, as the
// engine stores notes), and each side's write time ends when its database is closed. The targets:
// write and read each at most 2.0 times raw SQLite on that plain table (the first baseline), and
// the read also at most 2.5 times that baseline in processor time; write at most 1.3 times raw
// SQLite keeping the indexes the engine's notes table needs on the same bytes, a unique
// universal ID and the modified time (the second baseline). Without a target, the
// same raw table also kept with SQLite's incremental auto-vacuum, as the engine's files are: what
// the engine's file layout alone costs against the plain table. Prints the times, one verdict line
// per target, the memory in use while the library writes (measured before the raw side runs),
// and the cost of a modified-since query at two database sizes.
//
// Usage: bench_library_storage [notes [library|sqlite|scale]] | scale   (default 50000, both
// sides; one side alone is for profiling and prints no ratios). With `scale`, the library side
// alone at a hundredth of the notes, a tenth and all of them (`scale` alone: 1,000,000), with the
// per-document figures of each size: the write and the read per document may cost at most 1.3
// times the same at a tenth of the size.
#include "bench_support.h"
#include "wyapi20.h"
#include "npendrel.h"
#include "npendrel_test.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

struct Times {
    double write = 0;
    double read = 0;
    double cpuWrite = 0;
    double cpuRead = 0;
    double modifiedSince = 0;  // microseconds
};

double modifiedSince(WYDatabase& db);

// ---- The library --------------------------------------------------------------------------------

Times runLibrary(WYPendrelSession& session, int notes, const char* file = "library.qsf") {
    Times times;
    check("EngDbCreate", EngDbCreate(file, 0, FALSE, 0, 0, 0));
    WYDatabase db;
    check("GetDatabase", session.GetDatabase(file, &db, ""));
    check("Open", db.Open(0));
    std::vector<WYString> names;
    for (const char* name : kNames) names.emplace_back(name);
    char value[kValueBytes + 1];
    const int checkpoints[] = {notes / 5, notes / 2, notes};
    int next = 0;
    const long residentBefore = residentKiB();
    const bool peakReset = resetPeakResident();
    std::printf("memory while the library writes (resident, its growth since the library side started, %s; "
                "SQLite's heap; live engine handles):\n",
                peakReset ? "peak resident since then" : "peak resident of the process");
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    double paused = 0;
    for (int n = 1; n <= notes; ++n) {
        WYDocument doc;
        check("CreateDocument", db.CreateDocument(&doc));
        for (int i = 0; i < kItems; ++i) {
            fillValue(n, i, value);
            check("CreateItem", doc.CreateItem(names[static_cast<size_t>(i)], TYPE_TEXT, value, kValueBytes, 0,
                                               WYITEMOPTION_ADD_ANOTHER, nullptr));
        }
        check("Save", doc.Save(0));
        doc.Close();
        if (next < 3 && n == checkpoints[next]) {
            const auto pause = Clock::now();
            const long resident = residentKiB();
            std::printf("  after %6d notes: resident %7ld KiB (+%ld KiB), peak %7ld KiB; SQLite %lld KiB; %u handles\n",
                        n, resident, resident - residentBefore, peakResidentKiB(),
                        static_cast<long long>(sqlite3_memory_used() / 1024), EngTestLiveHandles());
            ++next;
            paused += secondsSince(pause);
        }
    }
    // The close counts, as the raw side's does: it folds the log back into the file.
    check("Close", db.Close());
    times.write = secondsSince(start) - paused;
    times.cpuWrite = cpuSeconds() - cpuStart;

    const auto readStart = Clock::now();
    const double cpuReadStart = cpuSeconds();
    check("Open again", db.Open(0));
    WYDocumentArray all;
    check("GetDocuments", db.GetDocuments(&all));
    if (all.GetCount() != static_cast<unsigned long>(notes)) fail("document count", all.GetCount());
    unsigned long bytes = 0;
    const unsigned long count = all.GetCount();
    for (unsigned long index = 0; index < count; ++index) {
        WYDocument doc;
        check("GetDocument", db.GetDocument(all.GetNoteID(index), &doc));
        check("Open note", doc.Open(0));
        for (const WYString& name : names) {
            WYText item;
            check("GetItem", doc.GetItem(name, &item));
            bytes += WYString(item[0]).GetBufLength();
        }
        doc.Close();
    }
    times.read = secondsSince(readStart);
    times.cpuRead = cpuSeconds() - cpuReadStart;
    if (bytes != static_cast<unsigned long>(notes) * kItems * kValueBytes) fail("bytes read", bytes);

    times.modifiedSince = modifiedSince(db);
    db.Close();
    return times;
}

// ---- Raw SQLite ---------------------------------------------------------------------------------

// indexed: the table also holds a 16-byte universal ID (unique; made in creation order, as
// the engine makes them) and a modified time, with an index on each, as the engine's notes.
// autoVacuum: the file also keeps SQLite's incremental auto-vacuum, as the engine's files do
// so that freed pages can go back to the file system.
Times runSqlite(const std::string& path, int notes, bool indexed = false, bool autoVacuum = false) {
    Times times;
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open(path.c_str(), &db), db, "open");
    if (autoVacuum)
        sqliteCheck(sqlite3_exec(db, "PRAGMA auto_vacuum=INCREMENTAL", nullptr, nullptr, nullptr), db, "auto_vacuum");
    sqliteCheck(sqlite3_exec(db,
                             indexed ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                       "CREATE TABLE notes(id INTEGER PRIMARY KEY, unid BLOB NOT NULL UNIQUE,"
                                       " modified INTEGER NOT NULL, items BLOB NOT NULL);"
                                       "CREATE INDEX notes_by_modified ON notes(modified)"
                                     : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                       "CREATE TABLE notes(id INTEGER PRIMARY KEY, items BLOB NOT NULL)",
                             nullptr, nullptr, nullptr),
                db, "schema");
    std::string blob;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    sqlite3_stmt* insert = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db,
                                   indexed ? "INSERT INTO notes(id, items, unid, modified) VALUES(?, ?, ?, ?)"
                                           : "INSERT INTO notes(id, items) VALUES(?, ?)",
                                   -1, &insert, nullptr),
                db, "prepare");
    for (int n = 1; n <= notes; ++n) {
        makeRawNote(n, &blob);
        sqlite3_bind_int64(insert, 1, n);
        sqlite3_bind_blob(insert, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        if (indexed) {
            unsigned char unid[16];
            const uint64_t serial = 0x5EED000000000000ull + static_cast<uint64_t>(n);
            for (int i = 0; i < 8; ++i) unid[i] = static_cast<unsigned char>(serial >> (56 - 8 * i));
            const int64_t stamp = 170000000000ll + n;
            std::memcpy(unid + 8, &stamp, 8);
            sqlite3_bind_blob(insert, 3, unid, sizeof unid, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 4, stamp);
        }
        sqliteCheck(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    times.write = secondsSince(start);
    times.cpuWrite = cpuSeconds() - cpuStart;

    const auto readStart = Clock::now();
    const double cpuReadStart = cpuSeconds();
    sqliteCheck(sqlite3_open(path.c_str(), &db), db, "reopen");
    sqlite3_stmt* select = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "SELECT items FROM notes WHERE id = ?", -1, &select, nullptr), db, "prepare");
    unsigned long bytes = 0;
    for (int n = 1; n <= notes; ++n) {
        sqlite3_bind_int64(select, 1, n);
        if (sqlite3_step(select) != SQLITE_ROW) sqliteCheck(SQLITE_ERROR, db, "select");
        const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(select, 0));
        bytes += readRawItems(blob, static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    times.read = secondsSince(readStart);
    times.cpuRead = cpuSeconds() - cpuReadStart;
    if (bytes != static_cast<unsigned long>(notes) * kItems * kValueBytes) fail("raw bytes read", bytes);
    return times;
}

// ---- Modified since -------------------------------------------------------------------------------

// Microseconds of one query for the documents changed since a time, after 20 of the open
// database's documents changed.
double modifiedSince(WYDatabase& db) {
    const DBHANDLE h = db.GetDatabaseBody()->GetDatabaseHandle();
    WYDocumentArray all;
    check("GetDocuments", db.GetDocuments(&all));
    EngTestAdvanceClock(100 * 3600);
    TIMEDATE since{}, until{};
    DHANDLE table = 0;
    check("modified", EngDbGetModifiedNoteIds(h, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &since, &table));
    EngIdTableDestroy(table);
    for (unsigned long i = 0; i < 20; ++i) {
        WYDocument doc;
        check("GetDocument", db.GetDocument(all.GetNoteID(i * all.GetCount() / 20), &doc));
        check("Open", doc.Open(0));
        check("Save", doc.Save(0));
    }
    constexpr int kRounds = 2000;
    const auto start = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
        check("modified", EngDbGetModifiedNoteIds(h, NOTE_CLASS_DOCUMENT, since, &until, &table));
        if (IDEntries(table) != 20) fail("changed count", IDEntries(table));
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

// One target: the library's time at most `limit` times the baseline's (wall-clock time; the
// processor-time ratio is shown beside it).
void verdict(const char* what, double library, double baseline, double cpuLibrary, double cpuBaseline, double limit,
             const char* baselineName) {
    const double ratio = library / baseline;
    std::printf("  %-5s <= %.2f x %-50s %6.2f x -> %-7s (cpu %.2f x)\n", what, limit, baselineName, ratio,
                ratio <= limit ? "met" : "NOT met", cpuLibrary / cpuBaseline);
}

// A target on processor time: the library's at most `limit` times the baseline's.
void cpuVerdict(const char* what, double cpuLibrary, double cpuBaseline, double limit, const char* baselineName) {
    const double ratio = cpuLibrary / cpuBaseline;
    std::printf("  %-5s <= %.2f x %-50s %6.2f x -> %s\n", what, limit, baselineName, ratio,
                ratio <= limit ? "met" : "NOT met");
}

// The cost per document at three sizes: the library writes and reads a database of a hundredth
// of the documents, one of a tenth and one of all of them, and prints the per-document figures of
// each; each size's per-document write and read may cost at most 1.3 times the same at the size
// ten times smaller.
void runScale(WYPendrelSession& session, int notes) {
    constexpr double kScaleTarget = 1.3;
    const int sizes[] = {notes / 100, notes / 10, notes};
    std::printf("the cost per document at %d, %d and %d documents (the library side alone):\n", sizes[0], sizes[1],
                sizes[2]);
    Times times[3];
    for (int k = 0; k < 3; ++k) {
        const std::string file = "scale-" + std::to_string(k) + ".qsf";
        times[k] = runLibrary(session, sizes[k], file.c_str());
    }
    std::printf("\nper document (wall-clock time; processor time in brackets):\n");
    for (int k = 0; k < 3; ++k)
        std::printf("  %9d documents: write %8.2f us (%8.2f us), read %8.2f us (%8.2f us)\n", sizes[k],
                    times[k].write / sizes[k] * 1e6, times[k].cpuWrite / sizes[k] * 1e6, times[k].read / sizes[k] * 1e6,
                    times[k].cpuRead / sizes[k] * 1e6);
    std::printf("targets (per document, wall-clock time; processor time beside it):\n");
    for (int k = 1; k < 3; ++k) {
        const Times& large = times[k];
        const Times& small = times[k - 1];
        const struct {
            const char* what;
            double large, small, cpuLarge, cpuSmall;
        } lines[] = {{"write", large.write, small.write, large.cpuWrite, small.cpuWrite},
                     {"read", large.read, small.read, large.cpuRead, small.cpuRead}};
        for (const auto& l : lines) {
            const double perLarge = l.large / sizes[k] * 1e6, perSmall = l.small / sizes[k - 1] * 1e6;
            const double ratio = perLarge / perSmall;
            std::printf("  %-5s per document at %d: %.2f us; baseline: the same at %d: %.2f us; <= %.1f x: %.2f x -> %s"
                        " (cpu %.2f x)\n",
                        l.what, sizes[k], perLarge, sizes[k - 1], perSmall, kScaleTarget, ratio,
                        ratio <= kScaleTarget ? "met" : "NOT met",
                        (l.cpuLarge / sizes[k]) / (l.cpuSmall / sizes[k - 1]));
        }
    }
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
    char pattern[] = "/tmp/wylibbench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";

    WYPendrelSession session;
    check("Init", session.Init((dir + "/PENDREL.INI").c_str()));
    EngTestSetClock(1700000000, 0);

    std::printf("%d notes of %d items (%zu bytes of items a note), one commit per note\n", notes, kItems,
                rawNote(1).size());
    if (only == "scale") {
        runScale(session, notes);
        session.Term(0);
        std::filesystem::remove_all(dir);
        return 0;
    }
    // The library goes first, so that its memory figures hold nothing of the raw side's data.
    Times library, raw, indexed, engineSchema;
    if (withLibrary) library = runLibrary(session, notes);
    if (withSqlite) {
        raw = runSqlite(dir + "/raw.sqlite", notes);
        indexed = runSqlite(dir + "/indexed.sqlite", notes, true);
        engineSchema = runSqlite(dir + "/vacuumed.sqlite", notes, true, true);
    }

    const char* const kPlain = "raw SQLite, plain table (baseline 1)";
    const char* const kIndexed = "raw SQLite with the engine's indexes (baseline 2)";
    const char* const kEngineSchema = "the same with auto-vacuum (no target)";
    std::printf("\ntimes:\n");
    if (withLibrary) printTimes("library", library);
    if (withSqlite) {
        printTimes(kPlain, raw);
        printTimes(kIndexed, indexed);
        printTimes(kEngineSchema, engineSchema);
    }
    if (withLibrary && withSqlite) {
        std::printf("targets (wall-clock time):\n");
        verdict("write", library.write, raw.write, library.cpuWrite, raw.cpuWrite, 2.0, kPlain);
        verdict("read", library.read, raw.read, library.cpuRead, raw.cpuRead, 2.0, kPlain);
        verdict("write", library.write, indexed.write, library.cpuWrite, indexed.cpuWrite, 1.3, kIndexed);
        std::printf("targets (processor time):\n");
        cpuVerdict("read", library.cpuRead, raw.cpuRead, 2.5, kPlain);
    }
    if (withSqlite) {
        // What the engine's file layout costs raw SQLite before any engine or library work: the
        // floor under the first write target.
        std::printf("no target: raw SQLite with the engine's indexes and auto-vacuum writes in %.2f x the plain "
                    "table's time (cpu %.2f x)",
                    engineSchema.write / raw.write, engineSchema.cpuWrite / raw.cpuWrite);
        if (withLibrary)
            std::printf("; the library writes in %.2f x that time", library.write / engineSchema.write);
        std::printf("\n");
    }

    if (withLibrary) {
        const int small = notes / 10;
        std::printf("\nmodified since (20 changed documents), the engine's query on a library database:\n");
        std::printf("  %6d documents: %8.1f us\n", small, modifiedSinceIn(session, small));
        std::printf("  %6d documents: %8.1f us\n", notes, library.modifiedSince);
    }

    session.Term(0);
    std::filesystem::remove_all(dir);
    return 0;
}
