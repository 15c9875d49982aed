// Cost of the engine's storage calls as a database grows: a modified-note query must cost
// what the changed notes cost, not what the database holds, and so must reading a note's
// responses. Each series varies one thing at a time (the database's size, or the number of
// changed notes or responses that the call hands back), and the program ends with the ratios
// that show how the cost follows each, and the verdict of its target: 100 times the changed
// notes cost a modified-since query at most 150 times as much. Each benchmark runs in nine
// repetitions interleaved at random with the others' (unless the options say otherwise), and each
// ratio is the median of the ratios of their repetitions' processor times, the r-th of the one to
// the r-th of the other.
//   bench_engine_storage [Google Benchmark options]
#include "npendrel.h"
#include "npendrel_test.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The most that 100 times the changed notes may cost a modified-since query, times.
constexpr double kChangedTarget = 150;

// The data directory of the program: the engine runs on it from the start of main to its end.
std::string g_dir;

// Stops the program; the engine's files go with the data directory.
[[noreturn]] void fail(const char* what, STATUS status) {
    std::fprintf(stderr, "%s failed: status 0x%04X\n", what, static_cast<unsigned>(status));
    EngInitStop();
    if (!g_dir.empty()) std::filesystem::remove_all(g_dir);
    std::exit(1);
}

void check(const char* what, STATUS status) {
    if (status != NOERROR) fail(what, status);
}

// A new note saved in the database; its ID and, when asked, its universal ID.
NOTEID saveNote(DBHANDLE db, const std::string& subject, const UNIVERSALNOTEID* parent,
                UNIVERSALNOTEID* unid = nullptr) {
    NOTEHANDLE n = NULLHANDLE;
    check("EngNoteCreate", EngNoteCreate(db, &n));
    check("EngItemSetText", EngItemSetText(n, "Subject", subject.c_str(), TEXT_NUL_TERMINATED));
    if (parent) {
        // A response: "$REF" holds the parent's universal ID.
        std::string ref(2, '\0');
        ref[0] = 1;
        ref.append(reinterpret_cast<const char*>(parent), sizeof *parent);
        check("EngItemAppend", EngItemAppend(n, ITEM_SUMMARY, "$REF", 4, TYPE_NOTE_REFS, ref.data(),
                                             static_cast<DWORD>(ref.size())));
    }
    check("EngNoteUpdate", EngNoteUpdate(n, 0));
    NOTEID id = 0;
    check("EngNoteReadHeader", EngNoteReadHeader(n, NOTE_MEMBER_ID, &id));
    if (unid) {
        ORIGINATORID oid;
        check("EngNoteReadHeader", EngNoteReadHeader(n, NOTE_MEMBER_OID, &oid));
        *unid = UNIVERSALNOTEID{oid.File, oid.Note};
    }
    check("EngNoteClose", EngNoteClose(n));
    return id;
}

DBHANDLE newDatabase(const std::string& name) {
    DBHANDLE db = NULLHANDLE;
    check("EngDbCreate", EngDbCreate(name.c_str(), 0, FALSE, 0, 0, 0));
    check("EngDbOpen", EngDbOpen(name.c_str(), &db));
    return db;
}

// ---- Modified since and reading one note ----------------------------------------------------

struct Modified {
    DBHANDLE db = NULLHANDLE;
    TIMEDATE since{};
    std::vector<NOTEID> ids;
};

// A database of `notes` notes, of which `changed` were saved again after `since`; made once.
Modified& modifiedOf(int notes, int changed) {
    static std::map<std::pair<int, int>, Modified> made;
    auto it = made.find({notes, changed});
    if (it != made.end()) return it->second;
    Modified& d = made[{notes, changed}];
    d.db = newDatabase("modified" + std::to_string(notes) + "-" + std::to_string(changed) + ".qsf");
    EngTestSetClock(1700000000, 0);
    for (int i = 0; i < notes; ++i) d.ids.push_back(saveNote(d.db, "note " + std::to_string(i), nullptr));
    EngTestAdvanceClock(100 * 3600);
    DHANDLE table = NULLHANDLE;
    check("EngDbGetModifiedNoteIds", EngDbGetModifiedNoteIds(d.db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &d.since, &table));
    EngIdTableDestroy(table);
    for (int i = 0; i < changed; ++i) {
        NOTEHANDLE n = NULLHANDLE;
        check("EngNoteOpen", EngNoteOpen(d.db, d.ids[static_cast<size_t>(i) * d.ids.size() / changed], 0, &n));
        check("EngNoteUpdate", EngNoteUpdate(n, 0));
        EngNoteClose(n);
    }
    return d;
}

// range(0): notes in the database; range(1): notes changed since the query's time.
void ModifiedSince(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const int changed = static_cast<int>(state.range(1));
    Modified& d = modifiedOf(notes, changed);
    for (auto _ : state) {
        DHANDLE table = NULLHANDLE;
        TIMEDATE until;
        check("EngDbGetModifiedNoteIds", EngDbGetModifiedNoteIds(d.db, NOTE_CLASS_DOCUMENT, d.since, &until, &table));
        if (IDEntries(table) != static_cast<DWORD>(changed)) fail("changed count", 0);
        EngIdTableDestroy(table);
    }
    state.SetLabel(std::to_string(changed) + " changed of " + std::to_string(notes));
}
BENCHMARK(ModifiedSince)
    ->Args({1000, 20})
    ->Args({10000, 20})
    ->Args({50000, 20})
    ->Args({50000, 200})
    ->Args({50000, 2000})
    ->Unit(benchmark::kMicrosecond);

void OpenAndReadNote(benchmark::State& state) {
    Modified& d = modifiedOf(static_cast<int>(state.range(0)), 20);
    const NOTEID id = d.ids[d.ids.size() / 2];
    for (auto _ : state) {
        NOTEHANDLE n = NULLHANDLE;
        check("EngNoteOpen", EngNoteOpen(d.db, id, 0, &n));
        char buf[64];
        benchmark::DoNotOptimize(EngItemGetText(n, "Subject", buf, sizeof buf));
        EngNoteClose(n);
    }
}
BENCHMARK(OpenAndReadNote)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// ---- Responses --------------------------------------------------------------------------------

constexpr int kOtherParents = 100;

struct Responses {
    DBHANDLE db = NULLHANDLE;
    NOTEID parent = 0;
};

// A database of `notes` notes: one parent with `responses` responses, and every other note a
// response of one of kOtherParents other parents; made once.
Responses& responsesOf(int notes, int responses) {
    static std::map<std::pair<int, int>, Responses> made;
    auto it = made.find({notes, responses});
    if (it != made.end()) return it->second;
    if (notes < 1 + responses + kOtherParents) fail("responses: too few notes", 0);
    Responses& d = made[{notes, responses}];
    d.db = newDatabase("responses" + std::to_string(notes) + "-" + std::to_string(responses) + ".qsf");
    UNIVERSALNOTEID parent;
    d.parent = saveNote(d.db, "parent", nullptr, &parent);
    std::vector<UNIVERSALNOTEID> others(kOtherParents);
    for (auto& other : others) saveNote(d.db, "other parent", nullptr, &other);
    for (int i = 0; i < responses; ++i) saveNote(d.db, "response", &parent);
    for (int i = 1 + kOtherParents + responses; i < notes; ++i)
        saveNote(d.db, "other response", &others[static_cast<size_t>(i % kOtherParents)]);
    return d;
}

// range(0): notes in the database; range(1): responses of the note opened.
void OpenWithResponses(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const int responses = static_cast<int>(state.range(1));
    Responses& d = responsesOf(notes, responses);
    for (auto _ : state) {
        NOTEHANDLE n = NULLHANDLE;
        check("EngNoteOpen", EngNoteOpen(d.db, d.parent, OPEN_RESPONSE_INFO | 1, &n));
        DWORD count = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_RESPONSE_COUNT, &count);
        if (count != static_cast<DWORD>(responses)) fail("response count", 0);
        EngNoteClose(n);
    }
    state.SetLabel(std::to_string(responses) + " responses, " + std::to_string(notes) + " notes");
}
BENCHMARK(OpenWithResponses)
    ->Args({1000, 10})
    ->Args({20000, 10})
    ->Args({20000, 100})
    ->Args({20000, 1000})
    ->Unit(benchmark::kMicrosecond);

// ---- Report -----------------------------------------------------------------------------------

// The console report, keeping the processor time of each repetition of each benchmark for the
// ratios printed at the end.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }

    // One line: how much more the call costs when only `what` changes from `from` to `to`: the
    // median of the ratios of the r-th repetition of the one to the r-th of the other (the
    // repetitions of all are spread over the run at random, so that the two meet the same load);
    // 0 when either was not run.
    double ratio(const char* what, const std::string& from, const std::string& to) const {
        auto a = times_.find(from), b = times_.find(to);
        if (a == times_.end() || b == times_.end()) return 0;  // not run
        std::vector<double> ratios;
        for (size_t r = 0; r < a->second.size() && r < b->second.size(); ++r)
            if (a->second[r] > 0) ratios.push_back(b->second[r] / a->second[r]);
        if (ratios.empty()) return 0;
        const double median = bench::median(ratios);
        std::printf("  %-58s %8.2fx  (%s -> %s; median of %zu repetitions)\n", what, median, from.c_str(), to.c_str(),
                    ratios.size());
        return median;
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Unless told otherwise, each benchmark runs in nine repetitions interleaved at random with
    // those of the others, so that a figure and its baseline meet the same load of a busy machine.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9", interleave = "--benchmark_enable_random_interleaving=true";
    bool given[2] = {false, false};
    for (int i = 1; i < argc; ++i) {
        given[0] |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
        given[1] |= std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    }
    if (!given[0]) args.push_back(repetitions.data());
    if (!given[1]) args.push_back(interleave.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    argc = count;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_dir = bench::makeTempFolder("wybench");
    std::ofstream(g_dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << g_dir << "\n";
    check("EngInitStartFromConfig", EngInitStartFromConfig((g_dir + "/PENDREL.INI").c_str()));

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nHow the cost follows one thing at a time (1.00x: no change):\n");
    reporter.ratio("modified since, database 50x larger, same 20 changed", "ModifiedSince/1000/20",
                   "ModifiedSince/50000/20");
    const double changedRatio = reporter.ratio("modified since, 100x more changed, same database",
                                               "ModifiedSince/50000/20", "ModifiedSince/50000/2000");
    reporter.ratio("open and read a note, database 50x larger", "OpenAndReadNote/1000", "OpenAndReadNote/50000");
    reporter.ratio("open with responses, database 20x larger, same 10", "OpenWithResponses/1000/10",
                   "OpenWithResponses/20000/10");
    reporter.ratio("open with responses, 100x more responses, same database", "OpenWithResponses/20000/10",
                   "OpenWithResponses/20000/1000");
    // The target is judged when both of its benchmarks ran (a filter may leave them out).
    const bool met = changedRatio <= kChangedTarget;
    if (changedRatio > 0)
        std::printf("\ntarget: modified since, 100x more changed notes <= %.0fx the cost: %.2fx -> %s\n",
                    kChangedTarget, changedRatio, bench::verdict(met).c_str());
    benchmark::Shutdown();

    const STATUS stopped = EngInitStop();
    std::filesystem::remove_all(g_dir);
    return stopped == NOERROR && met ? 0 : 1;
}
