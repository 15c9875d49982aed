// Cost of the engine's storage calls as a database grows: a modified-note query must cost
// what the changed notes cost, not what the database holds, and so must reading a note's
// responses.
#include "npendrel.h"
#include "npendrel_test.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kChanged = 20;

struct Database {
    DBHANDLE db = 0;
    TIMEDATE since{};
};

// One data directory for the program, one database per size, made once.
Database& databaseOf(int notes) {
    static std::map<int, Database> made;
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/wybench-XXXXXX";
        dir = mkdtemp(pattern);
        std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
        if (EngInitStartFromConfig((dir + "/PENDREL.INI").c_str())) std::abort();
        std::atexit([] {
            EngInitStop();
            std::filesystem::remove_all(dir);
        });
    }
    auto it = made.find(notes);
    if (it != made.end()) return it->second;
    Database& d = made[notes];
    std::string name = "size" + std::to_string(notes) + ".qsf";
    if (EngDbCreate(name.c_str(), 0, FALSE, 0, 0, 0) || EngDbOpen(name.c_str(), &d.db)) std::abort();
    EngTestSetClock(1700000000, 0);
    std::vector<NOTEID> ids;
    for (int i = 0; i < notes; ++i) {
        NOTEHANDLE n;
        EngNoteCreate(d.db, &n);
        EngItemSetText(n, "Subject", ("note " + std::to_string(i)).c_str(), TEXT_NUL_TERMINATED);
        if (EngNoteUpdate(n, 0)) std::abort();
        NOTEID id;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        ids.push_back(id);
        EngNoteClose(n);
    }
    EngTestAdvanceClock(100 * 3600);
    DHANDLE table;
    EngDbGetModifiedNoteIds(d.db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &d.since, &table);
    EngIdTableDestroy(table);
    for (int i = 0; i < kChanged; ++i) {
        NOTEHANDLE n;
        EngNoteOpen(d.db, ids[static_cast<size_t>(i) * ids.size() / kChanged], 0, &n);
        EngNoteUpdate(n, 0);
        EngNoteClose(n);
    }
    return d;
}

void ModifiedSince(benchmark::State& state) {
    Database& d = databaseOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DHANDLE table = 0;
        TIMEDATE until;
        if (EngDbGetModifiedNoteIds(d.db, NOTE_CLASS_DOCUMENT, d.since, &until, &table)) std::abort();
        if (IDEntries(table) != kChanged) std::abort();
        EngIdTableDestroy(table);
    }
    state.SetLabel(std::to_string(kChanged) + " changed of " + std::to_string(state.range(0)));
}
BENCHMARK(ModifiedSince)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void OpenAndReadNote(benchmark::State& state) {
    Database& d = databaseOf(static_cast<int>(state.range(0)));
    NOTEID id = static_cast<NOTEID>(state.range(0) / 2);
    for (auto _ : state) {
        NOTEHANDLE n;
        if (EngNoteOpen(d.db, id, 0, &n)) std::abort();
        char buf[64];
        benchmark::DoNotOptimize(EngItemGetText(n, "Subject", buf, sizeof buf));
        EngNoteClose(n);
    }
}
BENCHMARK(OpenAndReadNote)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);

constexpr int kParents = 100;

// A database of notes, each a response ("$REF") of one of kParents parents, made once per size.
DBHANDLE responsesOf(int notes) {
    static std::map<int, DBHANDLE> made;
    databaseOf(1000);  // starts the engine
    auto it = made.find(notes);
    if (it != made.end()) return it->second;
    std::string name = "responses" + std::to_string(notes) + ".qsf";
    DBHANDLE db = 0;
    if (EngDbCreate(name.c_str(), 0, FALSE, 0, 0, 0) || EngDbOpen(name.c_str(), &db)) std::abort();
    std::vector<UNIVERSALNOTEID> parents;
    for (int i = 0; i < notes; ++i) {
        NOTEHANDLE n;
        EngNoteCreate(db, &n);
        if (i >= kParents) {
            std::string ref(2, '\0');
            ref[0] = 1;
            ref.append(reinterpret_cast<const char*>(&parents[static_cast<size_t>(i % kParents)]), 16);
            if (EngItemAppend(n, ITEM_SUMMARY, "$REF", 4, TYPE_NOTE_REFS, ref.data(), 18)) std::abort();
        }
        if (EngNoteUpdate(n, 0)) std::abort();
        if (i < kParents) {
            ORIGINATORID oid;
            EngNoteReadHeader(n, NOTE_MEMBER_OID, &oid);
            parents.push_back(UNIVERSALNOTEID{oid.File, oid.Note});
        }
        EngNoteClose(n);
    }
    return made[notes] = db;
}

void OpenWithResponses(benchmark::State& state) {
    int notes = static_cast<int>(state.range(0));
    DBHANDLE db = responsesOf(notes);
    for (auto _ : state) {
        NOTEHANDLE n;
        if (EngNoteOpen(db, 2, OPEN_RESPONSE_INFO | 1, &n)) std::abort();  // note 1 is the icon note
        DWORD count = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_RESPONSE_COUNT, &count);
        if (count != static_cast<DWORD>((notes - 1) / kParents)) std::abort();
        EngNoteClose(n);
    }
    state.SetLabel(std::to_string((notes - 1) / kParents) + " responses, " + std::to_string(notes) + " notes");
}
BENCHMARK(OpenWithResponses)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
