// The formula-search workload shared by the search benchmarks (engine and library level): a
// database of documents with a few fields, a selection formula of three field comparisons that
// picks one document in ten, the baseline that the target names (raw SQLite doing the search's
// reads on the engine's own file, the floor), raw SQLite scanning a plain table of the same
// values with the same predicate (a figure), and the rounds that measure them in turn.
#pragma once

#include "bench_support.h"
#include "npendrel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace searchbench {

using bench::secondsSince;
using bench::sqliteCheck;

// Target: the formula search takes at most this many times raw SQLite doing its reads (floorScan).
constexpr double kTargetRatio = 1.3;

// The values of document i.
inline const char* formOf(int i) { return i % 2 == 0 ? "Memo" : "Reply"; }
inline const char* statusOf(int i) { return (i / 8) % 5 == 0 ? "Closed" : "Open"; }
inline int amountOf(int i) { return ((i / 2) % 4) * 250; }
inline std::string subjectOf(int i) { return "Document " + std::to_string(i); }
inline const std::string& bodyText() {
    static const std::string body(200, 'x');
    return body;
}

// Form = "Memo" for one document in two, Amount >= 750 for one in four of those, Status is not
// "Closed" for four in five of those: one document in ten (exactly, for counts divisible by 40).
constexpr const char* kSelection = "SELECT Form = \"Memo\" & Amount >= 750 & Status != \"Closed\"";

inline int expectedMatches(int documents) {
    int n = 0;
    for (int i = 0; i < documents; ++i)
        if (i % 2 == 0 && (i / 2) % 4 == 3 && (i / 8) % 5 != 0) ++n;
    return n;
}

[[noreturn]] inline void fail(const char* what, STATUS status) {
    std::fprintf(stderr, "%s failed: status 0x%04X\n", what, static_cast<unsigned>(status));
    std::exit(1);
}

inline void check(const char* what, STATUS status) {
    if (status != NOERROR) fail(what, status);
}

// Compiled code in engine memory (the caller frees it with EngMemFree).
inline MEMHANDLE compile(const std::string& text) {
    MEMHANDLE code = NULLHANDLE;
    DWORD length = 0;
    check("EngFormulaCompile", EngFormulaCompile(nullptr, 0, text.data(), static_cast<WORD>(text.size()), &code,
                                                 &length, nullptr, nullptr, nullptr, nullptr, nullptr));
    return code;
}

// Fills an open database with the documents of the workload. The number field is written by a
// formula, as the engine offers no other way to write one.
inline void fill(DBHANDLE db, int documents) {
    MEMHANDLE amount = compile("FIELD Amount := @TextToNumber(AmountText)");
    DHANDLE ctx = NULLHANDLE;
    check("EngFormulaStartCompute", EngFormulaStartCompute(0, EngMemLock(amount), &ctx));
    EngMemUnlock(amount);
    for (int i = 0; i < documents; ++i) {
        NOTEHANDLE n = NULLHANDLE;
        check("EngNoteCreate", EngNoteCreate(db, &n));
        check("EngItemSetText", EngItemSetText(n, "Form", formOf(i), TEXT_NUL_TERMINATED));
        check("EngItemSetText", EngItemSetText(n, "Subject", subjectOf(i).c_str(), TEXT_NUL_TERMINATED));
        check("EngItemSetText", EngItemSetText(n, "Status", statusOf(i), TEXT_NUL_TERMINATED));
        check("EngItemSetText", EngItemSetText(n, "Body", bodyText().c_str(), TEXT_NUL_TERMINATED));
        check("EngItemSetText",
              EngItemSetText(n, "AmountText", std::to_string(amountOf(i)).c_str(), TEXT_NUL_TERMINATED));
        MEMHANDLE result = NULLHANDLE;
        DWORD length = 0;
        check("EngFormulaEvaluate", EngFormulaEvaluate(ctx, n, &result, &length, nullptr, nullptr, nullptr));
        if (result) EngMemFree(result);
        EngItemDeleteByName(n, "AmountText", 10);
        check("EngNoteUpdate", EngNoteUpdate(n, 0));
        EngNoteClose(n);
    }
    EngFormulaStopCompute(ctx);
    EngMemFree(amount);
}

// ---- The baseline: raw SQLite ---------------------------------------------------------------

// A plain SQLite table of the same documents, one row each with the same values (no index
// beyond the row ID), open on the returned connection.
inline sqlite3* fillSqlite(const std::string& path, int documents) {
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open(path.c_str(), &db), db, "open");
    sqliteCheck(sqlite3_exec(db,
                             "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                             "CREATE TABLE docs(id INTEGER PRIMARY KEY, form TEXT, subject TEXT, status TEXT,"
                             " body TEXT, amount REAL); BEGIN",
                             nullptr, nullptr, nullptr),
                db, "schema");
    sqlite3_stmt* insert = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "INSERT INTO docs VALUES(?, ?, ?, ?, ?, ?)", -1, &insert, nullptr), db,
                "prepare");
    for (int i = 0; i < documents; ++i) {
        const std::string subject = subjectOf(i);
        sqlite3_bind_int(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, formOf(i), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, subject.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, statusOf(i), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, bodyText().c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 6, amountOf(i));
        sqliteCheck(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqliteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    return db;
}

// The selection formula's predicate in SQL, scanning every row; the number of matches.
inline int sqliteScan(sqlite3* db) {
    sqlite3_stmt* select = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "SELECT id FROM docs WHERE form = 'Memo' AND amount >= 750 AND status != 'Closed'",
                                   -1, &select, nullptr),
                db, "prepare");
    int matches = 0;
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) ++matches;
    sqliteCheck(rc, db, "scan");
    sqlite3_finalize(select);
    return matches;
}

// ---- The floor: raw SQLite doing the search's reads on the engine's own file ------------------

// The value of a little-endian WORD or DWORD.
inline uint32_t readLe(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// The workload's selection tested on a note's summary items as the engine stores them (a DWORD
// count, or 0xFFFFFFFE and then the count; per item a WORD flags, WORD name length, DWORD value
// length, a QWORD change stamp in the second form, the name, the value: a WORD type, then the
// text or the double): 1 when the note is a document whose Form is "Memo", Amount at least 750
// and Status not "Closed", else 0. The SQL function of the floor's query, as the engine tests a
// row's summary inside its query.
inline void floorTest(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool memo = false, amount = false, closed = false;
    const auto* p = static_cast<const unsigned char*>(sqlite3_value_blob(argv[1]));
    const size_t size = static_cast<size_t>(sqlite3_value_bytes(argv[1]));
    if ((sqlite3_value_int64(argv[0]) & NOTE_CLASS_DOCUMENT) && p && size >= 8) {
        const bool stamped = readLe(p, 4) == 0xFFFFFFFEu;
        const uint32_t count = readLe(p + (stamped ? 4 : 0), 4);
        const size_t fixed = stamped ? 16 : 8;
        size_t at = stamped ? 8 : 4;
        for (uint32_t i = 0; i < count && size - at >= fixed; ++i) {
            const size_t nameLength = readLe(p + at + 2, 2), valueLength = readLe(p + at + 4, 4);
            at += fixed;
            if (size - at < nameLength + valueLength || valueLength < 2) break;
            const std::string_view name(reinterpret_cast<const char*>(p + at), nameLength);
            const unsigned char* value = p + at + nameLength;
            const std::string_view text(reinterpret_cast<const char*>(value + 2), valueLength - 2);
            const uint32_t type = readLe(value, 2);
            if (name == "Form") memo = type == TYPE_TEXT && text == "Memo";
            else if (name == "Status") closed = type == TYPE_TEXT && text == "Closed";
            else if (name == "Amount" && type == TYPE_NUMBER && valueLength == 10) {
                double number;
                std::memcpy(&number, value + 2, 8);
                amount = number >= 750;
            }
            at += nameLength + valueLength;
        }
    }
    sqlite3_result_int(ctx, memo && amount && !closed);
}

// A connection of its own to the engine's database file, read-only, mapped into memory as the
// engine's searches map it, with the floor's test.
inline sqlite3* openFloor(const std::string& path) {
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open the engine's file");
    sqliteCheck(sqlite3_exec(db, "PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr), db, "mmap");
    sqliteCheck(sqlite3_create_function_v2(db, "floor_test", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                           floorTest, nullptr, nullptr, nullptr),
                db, "function");
    return db;
}

// The search's reads in raw SQLite: every note row of the engine's file, its class and summary
// handed to the test inside the query, and each matching row handed over with its items and note
// columns, its items walked; the number of matches.
inline int floorScan(sqlite3* db) {
    sqlite3_stmt* select = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db,
                                   "SELECT items, id, unid, seq, seq_time, class, modified, added, deleted, privileges,"
                                   " flags FROM notes WHERE floor_test(class, summary, id)",
                                   -1, &select, nullptr),
                db, "prepare");
    int matches = 0;
    int rc;
    size_t read = 0;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        ++matches;
        const auto* items = static_cast<const unsigned char*>(sqlite3_column_blob(select, 0));
        const size_t size = static_cast<size_t>(sqlite3_column_bytes(select, 0));
        // Walks the items as the engine checks a matching note's items before handing it over.
        if (items && size >= 8) {
            const bool stamped = readLe(items, 4) == 0xFFFFFFFEu;
            const uint32_t count = readLe(items + (stamped ? 4 : 0), 4);
            size_t at = stamped ? 8 : 4;
            for (uint32_t i = 0; i < count && size - at >= (stamped ? 16u : 8u); ++i)
                at += (stamped ? 16 : 8) + readLe(items + at + 2, 2) + readLe(items + at + 4, 4);
            read += at;
        }
        for (int column = 1; column < 11; ++column) read += static_cast<size_t>(sqlite3_column_bytes(select, column));
    }
    sqliteCheck(rc, db, "scan");
    sqlite3_finalize(select);
    return read > 0 ? matches : -1;
}

// ---- Measure and report ---------------------------------------------------------------------------

// Takes the search, the floor (the baseline its target names: floorScan on the engine's file),
// the raw scan of the plain table and the plain read (figures without a target) in turn, `rounds`
// rounds, in processor time, and prints each with the median ratio of the rounds and the target's
// verdict; gives whether the target is met. Each call gives its number of matches (the read gives
// 0); a search, floor or scan that finds other than `matches` stops the program.
template <class Search, class Floor, class Scan, class Read>
bool measureAndReport(const char* level, int rounds, int matches, Search search, Floor floor, Scan scan, Read read,
                      const char* readWhat, int documents) {
    bench::Rounds againstFloor, againstScan, againstRead;
    for (int r = 0; r < rounds; ++r) {
        int found = 0, floored = 0, scanned = 0;
        const double s = bench::cpuTimeOf([&] { found = search(); });
        const double f = bench::cpuTimeOf([&] { floored = floor(); });
        const double c = bench::cpuTimeOf([&] { scanned = scan(); });
        const double d = bench::cpuTimeOf([&] { read(); });
        if (found != matches || floored != matches || scanned != matches) {
            std::fprintf(stderr, "the search found %d documents, the floor %d, SQLite %d, expected %d\n", found,
                         floored, scanned, matches);
            std::exit(1);
        }
        againstFloor.add(s, f);
        againstScan.add(s, c);
        againstRead.add(s, d);
    }
    std::printf("formula search %s (%s), %d matches, processor time:\n", level, kSelection, matches);
    const bool met = bench::reportTarget("the search",
                                         "raw SQLite doing the search's reads on the engine's file: each note's class "
                                         "and summary tested in the query, each match read with its items",
                                         againstFloor, kTargetRatio);
    std::printf("  no target: raw SQLite scanning a plain table of the same values with the same predicate: %.3f ms;"
                " search / scan, median of the rounds: %.2f\n",
                againstScan.baselineMedian() * 1e3, againstScan.ratio());
    std::printf("  no target: plain read %s: %.3f ms; search / read, median of the rounds: %.2f\n", readWhat,
                againstRead.baselineMedian() * 1e3, againstRead.ratio());
    std::printf("  documents searched per processor second: %.0f\n", documents / againstFloor.figureMedian());
    return met;
}

}  // namespace searchbench
