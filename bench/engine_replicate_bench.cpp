// Replicating two replicas of N documents (default 20,000): the full first replication (every
// document sent to an empty replica on the server), then replications after 200 and after 2,000
// documents changed on each side. The cost must follow the changes, not the database: the same
// runs over replicas of 4,000 documents are the baseline, and the target is that each
// replication after changes takes at most 1.5 times its baseline (the full first replication,
// which moves every document, is shown for scale). The two sizes are replicas side by side in one
// folder, and each round replicates the changes of the one and then of the other, so that both
// meet the same load; processor time, the median ratio of five rounds. A replication that finds
// nothing to send or to take must hardly follow the database: over N documents it costs at most
// 1.3 times the same over a tenth of them (judged on the instructions where the processor counts
// them, else, valgrind on PATH, on those of one replication of each counted under callgrind in a
// run of the program of its own that makes only these replicas, else on the median ratio of the
// rounds' processor times; five rounds in turn).
//   bench_engine_replicate [documents]
#include "npendrel.h"

#include "bench_support.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kTarget = 1.5;
constexpr double kNothingTarget = 1.3;
constexpr int kRounds = 5;

void check(const char* what, STATUS st) {
    if (st != NOERROR) {
        std::fprintf(stderr, "%s: status 0x%04X\n", what, static_cast<unsigned>(st));
        std::exit(1);
    }
}

std::vector<NOTEID> documentIds(DBHANDLE db) {
    DHANDLE table = NULLHANDLE;
    TIMEDATE until;
    check("EngDbGetModifiedNoteIds", EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table));
    std::vector<NOTEID> ids;
    DWORD id;
    for (BOOL more = EngIdTableScan(table, TRUE, &id); more; more = EngIdTableScan(table, FALSE, &id))
        if (!(id & NOTEID_DELETED_MASK)) ids.push_back(id);
    EngIdTableDestroy(table);
    return ids;
}

// Changes `count` documents of a database, every step-th from `first`.
void changeDocuments(const char* path, size_t first, size_t count, size_t stepBy, const char* text) {
    DBHANDLE db = NULLHANDLE;
    check("EngDbOpen", EngDbOpen(path, &db));
    const std::vector<NOTEID> ids = documentIds(db);
    for (size_t i = 0, at = first; i < count; ++i, at += stepBy) {
        NOTEHANDLE note = NULLHANDLE;
        check("EngNoteOpen", EngNoteOpen(db, ids[at % ids.size()], 0, &note));
        check("EngItemSetText", EngItemSetText(note, "Status", text, TEXT_NUL_TERMINATED));
        check("EngNoteUpdate", EngNoteUpdate(note, 0));
        EngNoteClose(note);
    }
    EngDbClose(db);
}

// Replicates one local database (by its file name) with its replica on the server; processor
// seconds.
double replicate(const std::string& name, REPLSTATS* stats) {
    char list[REPL_FILE_LIST_SIZE] = {};
    std::snprintf(list, sizeof list, "%s", name.c_str());
    return bench::cpuTimeOf(
        [&] { check("EngReplReplicate", EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, stats)); });
}

// A local database of `documents` documents with its replica on the server, replicated once in
// full (printed, with a replication that finds nothing changed).
void makeReplicas(const std::string& name, int documents) {
    check("EngDbCreate", EngDbCreate(name.c_str(), 0, FALSE, 0, 0, 0));
    check("EngDbCopyContents",
          EngDbCopyContents(name.c_str(), ("Srv!!" + name).c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr));
    DBHANDLE db = NULLHANDLE;
    check("EngDbOpen", EngDbOpen(name.c_str(), &db));
    const std::string body(500, 'b');
    const auto start = bench::Clock::now();
    for (int i = 0; i < documents; ++i) {
        NOTEHANDLE note = NULLHANDLE;
        check("EngNoteCreate", EngNoteCreate(db, &note));
        check("EngItemSetText", EngItemSetText(note, "Form", "Memo", TEXT_NUL_TERMINATED));
        check("EngItemSetText", EngItemSetText(note, "Number", std::to_string(i).c_str(), TEXT_NUL_TERMINATED));
        check("EngItemSetText", EngItemSetText(note, "Body", body.c_str(), TEXT_NUL_TERMINATED));
        check("EngNoteUpdate", EngNoteUpdate(note, 0));
        EngNoteClose(note);
    }
    EngDbClose(db);
    REPLSTATS stats{};
    const double full = replicate(name, &stats);
    if (stats.Sent.NotesAdded != static_cast<DWORD>(documents)) {
        std::fprintf(stderr, "the first replication sent %u documents, expected %d\n", stats.Sent.NotesAdded, documents);
        std::exit(1);
    }
    const double idle = replicate(name, &stats);
    std::printf("replicas of %d documents (made in %.1f s): full first replication %.3f s, with nothing changed"
                " %.3f s (processor time)\n",
                documents, bench::secondsSince(start), full, idle);
}

// A replication of a pair of replicas in step: what it cost (it must find nothing to move).
bench::Cost replicateNothing(const std::string& name) {
    char list[REPL_FILE_LIST_SIZE] = {};
    std::snprintf(list, sizeof list, "%s", name.c_str());
    REPLSTATS stats{};
    const bench::Cost cost =
        bench::costOf([&] { check("EngReplReplicate", EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, &stats)); });
    for (const REPLFILESTATS* side : {&stats.Sent, &stats.Received})
        if (side->NotesAdded || side->NotesDeleted || side->NotesUpdated || side->Conflicts) {
            std::fprintf(stderr, "%s: a replication with nothing changed moved notes\n", name.c_str());
            std::exit(1);
        }
    return cost;
}

// Changes `count` documents on each side of a pair of replicas (the local side the even ones,
// the server the odd) and replicates; processor seconds of the replication.
double changeAndReplicate(const std::string& name, size_t count, int round) {
    const std::string text = "round " + std::to_string(round) + " of " + std::to_string(count);
    changeDocuments(name.c_str(), 0, count, 2, text.c_str());
    changeDocuments(("Srv!!" + name).c_str(), 1, count, 2, text.c_str());
    REPLSTATS stats{};
    const double seconds = replicate(name, &stats);
    if (stats.Received.NotesUpdated != count || stats.Sent.NotesUpdated != count) {
        std::fprintf(stderr, "%s: received %u and sent %u updates, expected %zu each\n", name.c_str(),
                     stats.Received.NotesUpdated, stats.Sent.NotesUpdated, count);
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int documents = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int small = 4000;
    if (documents < small) {
        std::fprintf(stderr, "usage: %s [documents, at least %d]\n", argv[0], small);
        return 2;
    }
    bench::countGrowth(argc, argv);
    // The run under callgrind that counts the growth case builds its replicas and skips the rest.
    const bool counting = bench::callgrind::countingOnly();
    const std::string dir = bench::makeTempFolder("wybench-replicate");
    ::mkdir((dir + "/servers").c_str(), 0755);
    ::mkdir((dir + "/servers/Srv").c_str(), 0755);
    ::mkdir((dir + "/data").c_str(), 0755);
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "/data\nServersDirectory=" << dir
                                        << "/servers\n";
    check("EngInitStartFromConfig", EngInitStartFromConfig((dir + "/PENDREL.INI").c_str()));
    if (!counting) makeReplicas("small.qsf", small);
    makeReplicas("big.qsf", documents);
    makeReplicas("tenth.qsf", documents / 10);

    bool met = true;
    {
        const bench::Growth nothing = bench::growthInTurn(
            "nothing", kRounds, [] { return replicateNothing("big.qsf"); }, [] { return replicateNothing("tenth.qsf"); });
        char what[96], baseline[96];
        std::snprintf(what, sizeof what, "a replication with nothing changed over %d documents", documents);
        std::snprintf(baseline, sizeof baseline, "the same over %d documents", documents / 10);
        std::printf("replications with nothing changed:\n");
        met &= bench::reportGrowth(what, baseline, nothing, kNothingTarget);
    }

    // Each round replicates the changes at the two sizes in turn, so that both meet the same load.
    const size_t counts[2] = {200, 2000};
    if (!counting) std::printf("replications after changes on each side (processor time):\n");
    for (int k = 0; k < 2 && !counting; ++k) {
        const bench::Rounds rounds = bench::inTurn(kRounds, [&, r = 0]() mutable { return changeAndReplicate("big.qsf", counts[k], r++); },
                                                   [&, r = 0]() mutable { return changeAndReplicate("small.qsf", counts[k], r++); });
        char what[96], baseline[96];
        std::snprintf(what, sizeof what, "%zu changes on each side over %d documents", counts[k], documents);
        std::snprintf(baseline, sizeof baseline, "the same over %d documents", small);
        met &= bench::reportTarget(what, baseline, rounds, kTarget);
    }
    EngInitStop();
    std::filesystem::remove_all(dir);
    return met ? 0 : 1;
}
