// Formula search through the library against raw SQLite doing the same work: WYDatabase::Search
// with WYSearchOptions (a begin date and the document class) over N documents (default 100,000)
// selecting one in ten by three field comparisons, beside raw SQLite doing the search's reads on
// the engine's own file (the floor: each row's summary tested inside the query, each match read
// with its items; target: the search takes at most 1.3 times the floor). SQL with the same
// predicate scanning a plain table of the same values, and opening and closing every document as
// note handles of the array that lists them, are shown without a target. The four are taken in
// turn over seven rounds (processor time; the median ratio).
//   bench_library_search [documents]
#include "search_workload.h"
#include "wyapi20.h"

#include <filesystem>
#include <fstream>

namespace {

void require(const char* what, unsigned long status) {
    if (status != 0) {
        std::fprintf(stderr, "%s failed: status 0x%08lX\n", what, status);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace searchbench;
    const int documents = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (documents <= 0) {
        std::fprintf(stderr, "usage: %s [documents]\n", argv[0]);
        return 2;
    }
    const std::string dir = bench::makeTempFolder("wybench-libsearch");
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";

    auto* session = new WYPendrelSession;
    require("WYPendrelSession::Init", session->Init((dir + "/PENDREL.INI").c_str()));
    bool met = false;
    {
        check("EngDbCreate", EngDbCreate("search.qsf", 0, FALSE, 0, 0, 0));
        DBHANDLE db = NULLHANDLE;
        check("EngDbOpen", EngDbOpen("search.qsf", &db));
        const auto start = std::chrono::steady_clock::now();
        fill(db, documents);
        EngDbClose(db);
        std::printf("documents: %d (made in %.1f s)\n", documents, secondsSince(start));

        WYDatabase database;
        require("GetDatabase", session->GetDatabase("search.qsf", &database, ""));
        require("Open", database.Open(0));
        WYNoteArray all;
        require("GetModifiedPendrel", database.GetModifiedPendrel(WYDatetime(WYDATETIMESPECIAL_MINIMUM), &all));
        const unsigned long count = all.GetCount();

        const WYFormula formula(kSelection);
        WYSearchOptions options;
        require("SetBeginDate", options.SetBeginDate(WYDatetime(WYDATETIMESPECIAL_MINIMUM)));
        require("SetNoteType", options.SetNoteType(1));
        sqlite3* raw = fillSqlite(dir + "/raw.sqlite", documents);
        sqlite3* floorDb = openFloor(dir + "/search.qsf");
        met = measureAndReport(
            "through the library", 7, expectedMatches(documents),
            [&] {
                WYNoteArray found;
                require("Search", database.Search(formula, &found, &options));
                return static_cast<int>(found.GetCount());
            },
            [&] { return floorScan(floorDb); },
            [&] { return sqliteScan(raw); },
            [&] {
                for (unsigned long i = 0; i < count; ++i) {
                    WYNote note = all[i];
                    require("WYNote::Open", note.Open(0));
                    note.Close();
                }
            },
            "(open and close each note of the array)", documents);
        sqlite3_close(raw);
        sqlite3_close(floorDb);
        database.Close();
    }
    session->Term(0);
    delete session;
    std::filesystem::remove_all(dir);
    return met ? 0 : 1;
}
