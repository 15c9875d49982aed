// Compacting a database of N documents (default 50,000, about 1 KB each) after a tenth more were
// made and deleted and a fifth rewritten larger: the time EngDbCompact takes and the file's
// bytes before and after, beside raw SQLite's VACUUM of a copy of the same file, closed so that its
// WAL is folded in (the baseline; target: compacting takes at most 1.5 times the raw VACUUM, the
// median ratio of five rounds that take the two in turn, each on a fresh copy; and the file
// shrinks).
//   bench_engine_compact [documents]
#include "npendrel.h"

#include "bench_support.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kTarget = 1.5;
constexpr int kRounds = 5;

void check(const char* what, STATUS st) {
    if (st != NOERROR) {
        std::fprintf(stderr, "%s: status 0x%04X\n", what, static_cast<unsigned>(st));
        std::exit(1);
    }
}

NOTEID saveDocument(DBHANDLE db, const std::string& body, int n) {
    NOTEHANDLE note = NULLHANDLE;
    check("EngNoteCreate", EngNoteCreate(db, &note));
    check("EngItemSetText", EngItemSetText(note, "Form", "Memo", TEXT_NUL_TERMINATED));
    check("EngItemSetText", EngItemSetText(note, "Number", std::to_string(n).c_str(), TEXT_NUL_TERMINATED));
    check("EngItemSetText", EngItemSetText(note, "Body", body.c_str(), TEXT_NUL_TERMINATED));
    check("EngNoteUpdate", EngNoteUpdate(note, 0));
    NOTEID id = 0;
    EngNoteReadHeader(note, NOTE_MEMBER_ID, &id);
    EngNoteClose(note);
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    const int documents = argc > 1 ? std::atoi(argv[1]) : 50000;
    if (documents <= 0) {
        std::fprintf(stderr, "usage: %s [documents]\n", argv[0]);
        return 2;
    }
    const std::string dir = bench::makeTempFolder("wybench-compact");
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    check("EngInitStartFromConfig", EngInitStartFromConfig((dir + "/PENDREL.INI").c_str()));
    check("EngDbCreate", EngDbCreate("compact.qsf", 0, FALSE, 0, 0, 0));
    DBHANDLE db = NULLHANDLE;
    check("EngDbOpen", EngDbOpen("compact.qsf", &db));

    const std::string body(1000, 'b'), larger(3000, 'l');
    auto start = bench::Clock::now();
    std::vector<NOTEID> ids;
    const int extra = documents / 10;
    for (int i = 0; i < documents + extra; ++i) ids.push_back(saveDocument(db, body, i));
    for (int i = 0; i < extra; ++i) check("EngNoteDelete", EngNoteDelete(db, ids[documents + i], 0));
    for (int i = 0; i < documents; i += 5) {
        NOTEHANDLE note = NULLHANDLE;
        check("EngNoteOpen", EngNoteOpen(db, ids[i], 0, &note));
        check("EngItemSetText", EngItemSetText(note, "Body", larger.c_str(), TEXT_NUL_TERMINATED));
        check("EngNoteUpdate", EngNoteUpdate(note, 0));
        EngNoteClose(note);
    }
    check("EngDbClose", EngDbClose(db));
    std::printf("documents: %d (%d more made and deleted, %d rewritten larger; made in %.1f s)\n", documents, extra,
                documents / 5, bench::secondsSince(start));

    // Each round compacts a copy of the file as it stands now, then vacuums another copy with raw
    // SQLite, so that the two meet the same load; the copies are made outside the timed calls.
    const std::string pristine = dir + "/compact.qsf";
    bench::Rounds wall, cpu;
    COMPACT_STATS stats{};
    unsigned long long rawBefore = 0, rawAfter = 0;
    std::string compacted;
    for (int round = 0; round < kRounds; ++round) {
        compacted = "compact-" + std::to_string(round) + ".qsf";
        bench::copyDatabase(pristine, dir + "/" + compacted);
        double engineCpu = 0;
        const double engine = bench::wallTimeOf([&] {
            engineCpu = bench::cpuTimeOf([&] { check("EngDbCompact", EngDbCompact(compacted.c_str(), 0, &stats)); });
        });

        const std::string copy = dir + "/raw-" + std::to_string(round) + ".sqlite";
        std::filesystem::copy_file(pristine, copy);
        sqlite3* raw = nullptr;
        bench::sqliteCheck(sqlite3_open(copy.c_str(), &raw), raw, "open");
        rawBefore = std::filesystem::file_size(copy);
        double rawCpu = 0;
        const double baseline = bench::wallTimeOf([&] {
            rawCpu = bench::cpuTimeOf([&] {
                bench::sqliteCheck(sqlite3_exec(raw, "VACUUM", nullptr, nullptr, nullptr), raw, "VACUUM");
                // Closing folds the WAL into the file, as the engine does before it counts the bytes.
                bench::sqliteCheck(sqlite3_close(raw), raw, "close");
            });
        });
        rawAfter = std::filesystem::file_size(copy);
        std::filesystem::remove(copy);
        wall.add(engine, baseline);
        cpu.add(engineCpu, rawCpu);
    }

    check("EngDbOpen", EngDbOpen(compacted.c_str(), &db));
    DHANDLE table = NULLHANDLE;
    TIMEDATE until;
    check("EngDbGetModifiedNoteIds", EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table));
    DWORD id, live = 0;
    for (BOOL more = EngIdTableScan(table, TRUE, &id); more; more = EngIdTableScan(table, FALSE, &id))
        if (!(id & NOTEID_DELETED_MASK)) ++live;
    EngIdTableDestroy(table);
    EngDbClose(db);
    EngInitStop();
    std::filesystem::remove_all(dir);
    if (live != static_cast<DWORD>(documents)) {
        std::fprintf(stderr, "after compacting %u documents remain, expected %d\n", live, documents);
        return 1;
    }

    std::printf("EngDbCompact: bytes before %u, after %u; raw SQLite VACUUM of a copy: bytes before %llu, after %llu\n",
                stats.BytesBefore, stats.BytesAfter, rawBefore, rawAfter);
    const bool met = bench::reportTarget("compacting (wall-clock time)", "raw SQLite VACUUM of a copy", wall, kTarget);
    std::printf("  processor time: %.3f ms against %.3f ms, median ratio %.2f x (no target)\n", cpu.figureMedian() * 1e3,
                cpu.baselineMedian() * 1e3, cpu.ratio());
    const bool shrinks = stats.BytesAfter < stats.BytesBefore;
    std::printf("  target: the file shrinks -> %s\n", bench::verdict(shrinks).c_str());
    return met && shrinks ? 0 : 1;
}
