// The formula-search workload shared by the search benchmarks (engine and library level): a
// database of documents with a few fields, a selection formula of three field comparisons that
// picks one document in ten, the baseline that the target names (raw SQLite scanning a plain
// table of the same values with the same predicate), and the rounds that measure the two in turn.
#pragma once

#include "bench_support.h"
#include "npendrel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace searchbench {

using bench::secondsSince;
using bench::sqliteCheck;

// Target: the formula search takes at most this many times the SQLite scan.
constexpr double kTargetRatio = 3.0;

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

// ---- Measure and report ---------------------------------------------------------------------------

// Takes the search, the raw scan (the baseline its target names) and the plain read (a second
// baseline, no target) in turn, `rounds` rounds, in processor time, and prints each with the
// median ratio of the rounds and the target's verdict; gives whether the target is met. Each call
// gives its number of matches (the read gives 0); a search or scan that finds other than `matches`
// stops the program.
template <class Search, class Scan, class Read>
bool measureAndReport(const char* level, int rounds, int matches, Search search, Scan scan, Read read,
                      const char* readWhat, int documents) {
    bench::Rounds againstScan, againstRead;
    for (int r = 0; r < rounds; ++r) {
        int found = 0, scanned = 0;
        const double s = bench::cpuTimeOf([&] { found = search(); });
        const double c = bench::cpuTimeOf([&] { scanned = scan(); });
        const double d = bench::cpuTimeOf([&] { read(); });
        if (found != matches || scanned != matches) {
            std::fprintf(stderr, "the search found %d documents, SQLite %d, expected %d\n", found, scanned, matches);
            std::exit(1);
        }
        againstScan.add(s, c);
        againstRead.add(s, d);
    }
    std::printf("formula search %s (%s), %d matches, processor time:\n", level, kSelection, matches);
    const bool met = bench::reportTarget(
        "the search", "raw SQLite scanning a plain table of the same values with the same predicate", againstScan,
        kTargetRatio);
    std::printf("  second baseline (no target): plain read %s: %.3f ms; search / read, median of the rounds: %.2f\n",
                readWhat, againstRead.baselineMedian() * 1e3, againstRead.ratio());
    std::printf("  documents searched per processor second: %.0f\n", documents / againstScan.figureMedian());
    return met;
}

}  // namespace searchbench
