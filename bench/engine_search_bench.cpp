// Formula search at the engine's interface against raw SQLite doing the same work: a search over
// N documents (default 100,000) selecting one in ten by three field comparisons, beside raw SQLite
// doing the search's reads on the engine's own file (the floor: each row's summary tested inside
// the query, each match read with its items; target: the search takes at most 1.3 times the
// floor). SQL with the same predicate scanning a plain table of the same values, and opening and
// closing every note, are shown without a target. The four are taken in turn over seven rounds
// (processor time; the median ratio).
//   bench_engine_search [documents]
#include "search_workload.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

struct Count {
    int matches = 0;
};

STATUS countMatches(void* context, const SEARCH_MATCH* match, const void*) {
    if (match->MatchFlags & SEARCH_MATCH_MATCHES) ++static_cast<Count*>(context)->matches;
    return NOERROR;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace searchbench;
    int documents = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (documents <= 0) {
        std::fprintf(stderr, "usage: %s [documents]\n", argv[0]);
        return 2;
    }
    const std::string dir = bench::makeTempFolder("wybench-search");
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    check("EngInitStartFromConfig", EngInitStartFromConfig((dir + "/PENDREL.INI").c_str()));
    DBHANDLE db = NULLHANDLE;
    check("EngDbCreate", EngDbCreate("search.qsf", 0, FALSE, 0, 0, 0));
    check("EngDbOpen", EngDbOpen("search.qsf", &db));

    auto start = std::chrono::steady_clock::now();
    fill(db, documents);
    std::printf("documents: %d (made in %.1f s)\n", documents, secondsSince(start));

    std::vector<NOTEID> ids;
    {
        DHANDLE table = NULLHANDLE;
        TIMEDATE until;
        check("EngDbGetModifiedNoteIds",
              EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table));
        DWORD id;
        for (BOOL more = EngIdTableScan(table, TRUE, &id); more; more = EngIdTableScan(table, FALSE, &id))
            ids.push_back(id);
        EngIdTableDestroy(table);
    }

    MEMHANDLE code = compile(kSelection);
    sqlite3* raw = fillSqlite(dir + "/raw.sqlite", documents);
    sqlite3* floorDb = openFloor(dir + "/search.qsf");
    const bool met = measureAndReport(
        "at the engine", 7, expectedMatches(documents),
        [&] {
            Count count;
            TIMEDATE until;
            // The matching notes with their summaries, as the SQL hands over the matching rows.
            check("EngDbSearch", EngDbSearch(db, code, nullptr, SEARCH_SUMMARY | SEARCH_MATCHING, NOTE_CLASS_DOCUMENT,
                                             nullptr, countMatches, &count, &until));
            return count.matches;
        },
        [&] { return floorScan(floorDb); },
        [&] { return sqliteScan(raw); },
        [&] {
            for (NOTEID id : ids) {
                NOTEHANDLE n = NULLHANDLE;
                check("EngNoteOpen", EngNoteOpen(db, id, 0, &n));
                EngNoteClose(n);
            }
        },
        "(open and close each note)", documents);
    sqlite3_close(raw);
    sqlite3_close(floorDb);
    EngMemFree(code);

    EngDbClose(db);
    EngInitStop();
    std::filesystem::remove_all(dir);
    return met ? 0 : 1;
}
