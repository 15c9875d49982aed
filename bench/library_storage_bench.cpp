// Storage through the library against raw SQLite: writing 50,000 documents of ten text items
// (about 1 KB each) with WYDatabase::CreateDocument, item creation and Save, reopening and
// reading every item of every document; then the same bytes with plain SQLite calls, one row
// per note holding the items as a blob, read back row by row with each item found by name and
// its text copied out. Both sides commit each note on its own (WAL, synchronous=NORMAL, as the
// engine stores notes), and each side's write ends when its database is closed. The sides take
// their work in turn, a tenth of the notes a round (the writes, then the reads), so that each
// round's slices meet the same load: the library beside the baseline of each target, the order
// reversed every other round; each target is judged on the median of the rounds' ratios per
// note. The targets: read at most 2.0 times raw SQLite on that plain table (the first
// baseline), and at most 2.0 times that baseline in processor time too; write at most 1.15 times raw
// SQLite writing the rows the library's save writes into the engine's schema of notes, taken from
// a file the engine made (the second baseline: every column and index the save writes, the items,
// summary and versions in the bytes the engine stores them in), in processor time, which a busy disk does
// not decide. Without a target: the write against the plain table, and the floor's own write
// against it (what the engine's schema alone costs raw SQLite). Prints the times, the verdict of
// each target, the memory in use while the library writes (between the library's slices; the raw
// sides close their connections after writing), and the cost of a modified-since query at two
// database sizes.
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
// The write may cost at most this many times the floor's, in processor time.
constexpr double kWriteTarget = 1.15;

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
    bench::phaseMark();
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    f();
    const double cpu = cpuSeconds() - cpuStart;
    Slice slice{secondsSince(start), cpu};
    bench::phaseMark();
    return slice;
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

// The bytes the engine stores for a note of the library side: its items in the engine's stamped
// form (a DWORD 0xFFFFFFFE and the item count, then per item its WORD flags, WORD name length,
// DWORD value length, the change stamp as a QWORD, the name and the value: the WORD type and the
// text) and its summary items in the same form (none: the items are not summary items). Made in
// buffers used again from note to note, inside the timed loop.
void makeEngineNote(int n, int64_t stamp, std::string* items, std::string* summary) {
    static const size_t size = [] {
        size_t total = 8;
        for (const char* name : kNames) total += 16 + std::strlen(name) + 2 + kValueBytes;
        return total;
    }();
    items->resize(size);
    char* at = &(*items)[0];
    const uint32_t form = 0xFFFFFFFEu, count = kItems;
    std::memcpy(at, &form, 4);
    std::memcpy(at + 4, &count, 4);
    at += 8;
    for (int i = 0; i < kItems; ++i) {
        const uint16_t flags = 0, nameLength = static_cast<uint16_t>(std::strlen(kNames[i])), type = TYPE_TEXT;
        const uint32_t valueLength = 2 + kValueBytes;
        std::memcpy(at, &flags, 2);
        std::memcpy(at + 2, &nameLength, 2);
        std::memcpy(at + 4, &valueLength, 4);
        std::memcpy(at + 8, &stamp, 8);
        std::memcpy(at + 16, kNames[i], nameLength);
        at += 16 + nameLength;
        std::memcpy(at, &type, 2);
        char value[kValueBytes + 1];
        fillValue(n, i, value);
        std::memcpy(at + 2, value, kValueBytes);
        at += 2 + kValueBytes;
    }
    summary->assign(reinterpret_cast<const char*>(&form), 4);
    const uint32_t none = 0;
    summary->append(reinterpret_cast<const char*>(&none), 4);
}

// What the engine records for a new note of the library side, that it descends from nothing but
// the change that made it (platform/engine/src/notes/versions.cpp): BYTE form 1, DWORD seq 1,
// QWORD sequence time (the stamp), BYTE flags 2 (the change is of that stamp), WORD 0 (its
// replica is the first of the list), WORD 1 and the list (QWORD replica, QWORD stamp), DWORD
// kItems and per item name, ascending in lower case, BYTE length, the name and BYTE 1 (the
// version's own change). Made in a buffer used again from note to note, inside the timed loop.
void makeEngineVersions(int64_t stamp, std::string* versions) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> folded;
        for (const char* name : kNames) {
            std::string f(name);
            for (char& c : f) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            folded.push_back(f);
        }
        std::sort(folded.begin(), folded.end());
        return folded;
    }();
    const uint32_t seq = 1, count = kItems;
    const uint16_t made = 0, seen = 1;
    const uint64_t replica = 0x0123456789ABCDEFull;
    versions->assign(1, '\1');
    versions->append(reinterpret_cast<const char*>(&seq), 4);
    versions->append(reinterpret_cast<const char*>(&stamp), 8);
    versions->push_back('\2');
    versions->append(reinterpret_cast<const char*>(&made), 2);
    versions->append(reinterpret_cast<const char*>(&seen), 2);
    versions->append(reinterpret_cast<const char*>(&replica), 8);
    versions->append(reinterpret_cast<const char*>(&stamp), 8);
    versions->append(reinterpret_cast<const char*>(&count), 4);
    for (const std::string& name : names) {
        versions->push_back(static_cast<char>(name.size()));
        versions->append(name);
        versions->push_back('\1');
    }
}

// The engine's schema of notes, taken from a file the engine made: the statements that make the
// notes table and every index on it (the table first), and the file's auto-vacuum mode. The note
// saved there by the library must have been stored in the bytes makeEngineNote makes: the floor
// writes what the library's save writes.
struct EngineSchema {
    std::vector<std::string> statements;
    int autoVacuum = 0;
};

EngineSchema engineSchemaOf(const std::string& file) {
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open the engine's file");
    EngineSchema schema;
    sqlite3_stmt* q = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db,
                                   "SELECT sql FROM sqlite_schema WHERE tbl_name = 'notes' AND sql IS NOT NULL"
                                   " ORDER BY type = 'table' DESC",
                                   -1, &q, nullptr),
                db, "schema");
    while (sqlite3_step(q) == SQLITE_ROW)
        schema.statements.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    sqliteCheck(sqlite3_prepare_v2(db, "PRAGMA auto_vacuum", -1, &q, nullptr), db, "auto_vacuum");
    if (sqlite3_step(q) == SQLITE_ROW) schema.autoVacuum = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    sqliteCheck(sqlite3_prepare_v2(db, "SELECT length(items), length(summary), length(versions) FROM notes WHERE class = 1",
                                   -1, &q, nullptr),
                db, "note");
    std::string items, summary, versions;
    makeEngineNote(1, 0, &items, &summary);
    makeEngineVersions(0, &versions);
    if (sqlite3_step(q) != SQLITE_ROW || sqlite3_column_int64(q, 0) != static_cast<int64_t>(items.size()) ||
        sqlite3_column_int64(q, 1) != static_cast<int64_t>(summary.size()) ||
        sqlite3_column_int64(q, 2) != static_cast<int64_t>(versions.size())) {
        std::fprintf(stderr, "the engine stores a note in other bytes than the floor writes\n");
        std::exit(1);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    if (schema.statements.size() < 2) {
        std::fprintf(stderr, "no schema of notes in %s\n", file.c_str());
        std::exit(1);
    }
    return schema;
}

// A raw SQLite table written slice by slice and read back slice by slice: a plain table of the
// note ID and the items (makeRawNote), or the engine's schema of notes (engineSchemaOf) with
// every column the engine's save writes (the note ID, a 16-byte universal ID made in creation
// order as the engine makes them, the sequence number and time, the class, the modified and
// first-save stamps, the stub flag, privileges and flags, the summary, the items and the record
// of what the version descends from as the engine stores them) and so every index that save keeps.
class RawSide : public Side {
public:
    RawSide(std::string path, int notes, const EngineSchema* engine = nullptr)
        : path_(std::move(path)), notes_(notes), engine_(engine != nullptr) {
        sqlite3* db = nullptr;
        sqliteCheck(sqlite3_open(path_.c_str(), &db), db, "open");
        if (engine) {
            const std::string vacuum = "PRAGMA auto_vacuum=" + std::to_string(engine->autoVacuum);
            sqliteCheck(sqlite3_exec(db, vacuum.c_str(), nullptr, nullptr, nullptr), db, "auto_vacuum");
        }
        sqliteCheck(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db, "journal");
        if (engine)
            for (const std::string& statement : engine->statements)
                sqliteCheck(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), db, "schema");
        else
            sqliteCheck(sqlite3_exec(db, "CREATE TABLE notes(id INTEGER PRIMARY KEY, items BLOB NOT NULL)", nullptr,
                                     nullptr, nullptr),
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
                                               engine_ ? "INSERT INTO notes(id, unid, seq, seq_time, class, modified,"
                                                         " added, deleted, privileges, flags, title, summary, items,"
                                                         " versions)"
                                                         " VALUES(?1, ?2, 1, ?3, 1, ?3, ?3, 0, 0, 0, NULL, ?4, ?5, ?6)"
                                                       : "INSERT INTO notes(id, items) VALUES(?, ?)",
                                               -1, &insert_, nullptr),
                            writer_, "prepare");
            }
            for (int n = from; n < to; ++n) {
                sqlite3_bind_int64(insert_, 1, n);
                if (engine_) {
                    unsigned char unid[16];
                    const uint64_t serial = 0x5EED000000000000ull + static_cast<uint64_t>(n);
                    for (int i = 0; i < 8; ++i) unid[i] = static_cast<unsigned char>(serial >> (56 - 8 * i));
                    const int64_t stamp = 170000000000ll + n;
                    std::memcpy(unid + 8, &stamp, 8);
                    makeEngineNote(n, stamp, &blob_, &summary_);
                    makeEngineVersions(stamp, &versions_);
                    sqlite3_bind_blob(insert_, 2, unid, sizeof unid, SQLITE_TRANSIENT);
                    sqlite3_bind_int64(insert_, 3, stamp);
                    sqlite3_bind_blob(insert_, 4, summary_.data(), static_cast<int>(summary_.size()), SQLITE_STATIC);
                    sqlite3_bind_blob(insert_, 5, blob_.data(), static_cast<int>(blob_.size()), SQLITE_STATIC);
                    sqlite3_bind_blob(insert_, 6, versions_.data(), static_cast<int>(versions_.size()), SQLITE_STATIC);
                } else {
                    makeRawNote(n, &blob_);
                    sqlite3_bind_blob(insert_, 2, blob_.data(), static_cast<int>(blob_.size()), SQLITE_STATIC);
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

    // The engine's table is only written (the reads are those of the plain table).
    void openForReading() override {
        if (engine_) return;
        sqliteCheck(sqlite3_open(path_.c_str(), &reader_), reader_, "reopen");
        sqliteCheck(sqlite3_prepare_v2(reader_, "SELECT items FROM notes WHERE id = ?", -1, &select_, nullptr), reader_,
                    "prepare");
    }

    // Reads notes [from, to) row by row, each item found by name and its text copied out.
    Slice read(int from, int to) override {
        if (engine_) return {};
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
        if (!engine_ && bytes_ != static_cast<unsigned long>(notes_) * kItems * kValueBytes)
            fail("raw bytes read", bytes_);
    }

private:
    std::string path_;
    int notes_;
    bool engine_;
    std::string blob_, summary_, versions_;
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

// Side j of round k: the sides in their order in even rounds, in the reverse order in odd ones,
// so that no side always comes first (right after the others' work of the round before) and
// neighbours stay neighbours.
size_t sideInRound(int k, size_t j, size_t sides) { return k % 2 == 0 ? j : sides - 1 - j; }

// Writes, then reads, the sides in `slices` slices each: round k takes slice k of every side in
// turn, so that the sides' k-th slices meet the same load of a busy machine.
std::vector<Series> inTurn(const std::vector<Side*>& sides, const std::vector<int>& notes, int slices) {
    std::vector<Series> series(sides.size());
    for (Series& s : series) {
        s.notes.resize(static_cast<size_t>(slices));
        s.writes.resize(static_cast<size_t>(slices));
        s.reads.resize(static_cast<size_t>(slices));
    }
    for (int k = 0; k < slices; ++k)
        for (size_t j = 0; j < sides.size(); ++j) {
            const size_t i = sideInRound(k, j, sides.size());
            const int from = sliceStart(k, slices, notes[i]), to = sliceStart(k + 1, slices, notes[i]);
            series[i].notes[static_cast<size_t>(k)] = to - from;
            series[i].writes[static_cast<size_t>(k)] = sides[i]->write(from, to);
        }
    for (Side* side : sides) side->openForReading();
    for (int k = 0; k < slices; ++k)
        for (size_t j = 0; j < sides.size(); ++j) {
            const size_t i = sideInRound(k, j, sides.size());
            series[i].reads[static_cast<size_t>(k)] =
                sides[i]->read(sliceStart(k, slices, notes[i]), sliceStart(k + 1, slices, notes[i]));
        }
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

// ---- The floor's sample ------------------------------------------------------------------------

// Saves one note of the library side's items through the library in a database of its own and
// gives the file's path: the engine's schema and the bytes of a stored note, for the floor.
std::string floorSample(WYPendrelSession& session, const std::string& dir) {
    check("EngDbCreate", EngDbCreate("floor.qsf", 0, FALSE, 0, 0, 0));
    WYDatabase db;
    check("GetDatabase", session.GetDatabase("floor.qsf", &db, ""));
    check("Open", db.Open(0));
    {
        WYDocument doc;
        check("CreateDocument", db.CreateDocument(&doc));
        char value[kValueBytes + 1];
        for (int i = 0; i < kItems; ++i) {
            fillValue(1, i, value);
            check("CreateItem", doc.CreateItem(WYString(kNames[i]), TYPE_TEXT, value, kValueBytes, 0,
                                               WYITEMOPTION_ADD_ANOTHER, nullptr));
        }
        check("Save", doc.Save(0));
        doc.Close();
    }
    check("Close", db.Close());
    return dir + "/floor.qsf";
}

// ---- Report --------------------------------------------------------------------------------------

void printTimes(const char* side, const Times& t) {
    std::printf("  %-54s write %8.3f s (cpu %7.3f s)   read %8.3f s (cpu %7.3f s)\n", side, t.write, t.cpuWrite,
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
    EngineSchema engineSchema;
    if (withLibrary) {
        sides.push_back(std::make_unique<LibrarySide>(session, "library.qsf", notes));
        library = static_cast<LibrarySide*>(sides.back().get());
        library->showMemory();
    }
    if (withSqlite) {
        engineSchema = engineSchemaOf(floorSample(session, dir));
        sides.push_back(std::make_unique<RawSide>(dir + "/raw.sqlite", notes));
        sides.push_back(std::make_unique<RawSide>(dir + "/engine.sqlite", notes, &engineSchema));
    }
    std::vector<Side*> order;
    for (auto& side : sides) order.push_back(side.get());
    // The library's neighbours are the baselines its targets stand against: the floor (whose
    // read is none) for the write, the plain table for the read.
    const bool both = withLibrary && withSqlite;
    if (both) std::swap(order[1], order[2]);
    std::vector<Series> series = inTurn(order, std::vector<int>(order.size(), notes), slices);
    if (both) std::swap(series[1], series[2]);
    double modifiedSinceUs = 0;
    if (library) modifiedSinceUs = library->finish();
    for (size_t i = withLibrary ? 1 : 0; i < sides.size(); ++i) static_cast<RawSide*>(sides[i].get())->finish();

    const char* const kPlain = "raw SQLite, plain table (baseline 1)";
    const char* const kFloor = "raw SQLite, the engine's schema of notes (baseline 2)";
    const Series* librarySeries = withLibrary ? &series[0] : nullptr;
    const Series* raw = withSqlite ? &series[withLibrary ? 1 : 0] : nullptr;
    std::printf("\ntimes (%d slices in turn):\n", slices);
    if (withLibrary) printTimes("library", librarySeries->total());
    if (withSqlite) {
        printTimes(kPlain, raw[0].total());
        printTimes(kFloor, raw[1].total());
    }
    bool allMet = true;
    if (withLibrary && withSqlite) {
        std::printf("targets (per note, the median ratio of the %d rounds):\n", slices);
        allMet &= wallTarget("read (wall-clock time)", kPlain, *librarySeries, raw[0], true, 2.0);
        allMet &= bench::reportTarget("read (processor time)", kPlain, perNote(*librarySeries, raw[0], true, true), 2.0,
                                      1e6, "us a note");
        // The floor: raw SQLite writing the rows the library's save writes, every column and
        // index of the engine's notes. Against the plain table the write is a figure only.
        allMet &= bench::reportTarget("write (processor time)", kFloor, perNote(*librarySeries, raw[1], false, true),
                                      kWriteTarget, 1e6, "us a note");
        std::printf("    wall-clock time: median ratio %.2f x\n", perNote(*librarySeries, raw[1], false, false).ratio());
        std::printf("no target: the library writes in %.2f x the plain table's time (cpu %.2f x)\n",
                    perNote(*librarySeries, raw[0], false, false).ratio(), perNote(*librarySeries, raw[0], false, true).ratio());
    }
    if (withSqlite)
        // What the engine's schema costs raw SQLite before any engine or library work.
        std::printf("no target: raw SQLite with the engine's schema of notes writes in %.2f x the plain table's time"
                    " (cpu %.2f x)\n",
                    perNote(raw[1], raw[0], false, false).ratio(), perNote(raw[1], raw[0], false, true).ratio());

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
