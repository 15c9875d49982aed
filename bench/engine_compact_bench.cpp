// Compacting a database of N documents (default 50,000, about 1 KB each) after a tenth more were
// made and deleted and a fifth rewritten larger: the time EngDbCompact takes and the file's
// bytes before and after, beside raw SQLite's VACUUM of a copy of the same file, closed so that its
// WAL is folded in (the baseline;
// target: compacting takes at most 1.5 times the raw VACUUM, and the file shrinks).
//   bench_engine_compact [documents]
#include "npendrel.h"

#include "bench_support.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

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
    char pattern[] = "/tmp/wybench-compact-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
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

    // The baseline works on a copy of the file as it stands now.
    const std::string file = dir + "/compact.qsf", copy = dir + "/raw.sqlite";
    std::filesystem::copy_file(file, copy);

    start = bench::Clock::now();
    COMPACT_STATS stats{};
    check("EngDbCompact", EngDbCompact("compact.qsf", 0, &stats));
    const double engine = bench::secondsSince(start);

    sqlite3* raw = nullptr;
    bench::sqliteCheck(sqlite3_open(copy.c_str(), &raw), raw, "open");
    const auto rawBefore = std::filesystem::file_size(copy);
    start = bench::Clock::now();
    bench::sqliteCheck(sqlite3_exec(raw, "VACUUM", nullptr, nullptr, nullptr), raw, "VACUUM");
    // Closing folds the WAL into the file, as the engine does before it counts the bytes.
    bench::sqliteCheck(sqlite3_close(raw), raw, "close");
    const double baseline = bench::secondsSince(start);
    const auto rawAfter = std::filesystem::file_size(copy);

    check("EngDbOpen", EngDbOpen("compact.qsf", &db));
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

    const double ratio = engine / baseline;
    std::printf("EngDbCompact: %.2f s, bytes before %u, after %u\n", engine, stats.BytesBefore, stats.BytesAfter);
    std::printf("baseline raw SQLite VACUUM of a copy: %.2f s, bytes before %llu, after %llu\n", baseline,
                static_cast<unsigned long long>(rawBefore), static_cast<unsigned long long>(rawAfter));
    std::printf("target: compact <= 1.5x the raw VACUUM: %.2fx, %s\n", ratio, ratio <= 1.5 ? "met" : "NOT met");
    std::printf("target: the file shrinks: %s\n", stats.BytesAfter < stats.BytesBefore ? "met" : "NOT met");
    return 0;
}
