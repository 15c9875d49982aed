// Replicating two replicas of N documents (default 20,000): the full first replication (every
// document sent to an empty replica on the server), then replications after 200 and after 2,000
// documents changed on each side. The cost must follow the changes, not the database: the same
// runs over replicas of 4,000 documents are the baseline, and the target is that each
// replication after changes takes at most 1.5 times its baseline (the full first replication,
// which moves every document, is shown for scale).
//   bench_engine_replicate [documents]
#include "npendrel.h"

#include "bench_support.h"

#include <sys/stat.h>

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

double replicate(REPLSTATS* stats) {
    const auto start = bench::Clock::now();
    check("EngReplReplicate", EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, stats));
    return bench::secondsSince(start);
}

struct Times {
    double full = 0;
    double changed[2] = {0, 0};
};

// The replication times over replicas of a number of documents.
Times run(int documents) {
    Times result;
    Times* times = &result;
    char pattern[] = "/tmp/wybench-replicate-XXXXXX";
    if (!mkdtemp(pattern)) std::exit(1);
    const std::string dir = pattern;
    ::mkdir((dir + "/servers").c_str(), 0755);
    ::mkdir((dir + "/servers/Srv").c_str(), 0755);
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "/data\nServersDirectory=" << dir
                                        << "/servers\n";
    ::mkdir((dir + "/data").c_str(), 0755);
    check("EngInitStartFromConfig", EngInitStartFromConfig((dir + "/PENDREL.INI").c_str()));
    check("EngDbCreate", EngDbCreate("app.qsf", 0, FALSE, 0, 0, 0));
    check("EngDbCopyContents", EngDbCopyContents("app.qsf", "Srv!!app.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr));
    DBHANDLE db = NULLHANDLE;
    check("EngDbOpen", EngDbOpen("app.qsf", &db));
    const std::string body(500, 'b');
    auto start = bench::Clock::now();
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
    std::printf("replicas of %d documents (made in %.1f s)\n", documents, bench::secondsSince(start));

    REPLSTATS stats{};
    times->full = replicate(&stats);
    const double full = times->full;
    std::printf("full first replication: %.2f s (%u documents sent)\n", full, stats.Sent.NotesAdded);
    if (stats.Sent.NotesAdded != static_cast<DWORD>(documents)) std::exit(1);

    {
        const double idle = replicate(&stats);
        std::printf("replication with nothing changed: %.3f s\n", idle);
    }
    const size_t counts[2] = {200, 2000};
    for (int k = 0; k < 2; ++k) {
        // Different documents on each side: the local side the even ones, the server the odd.
        changeDocuments("app.qsf", 0, counts[k], 2, k ? "second" : "first");
        changeDocuments("Srv!!app.qsf", 1, counts[k], 2, k ? "second" : "first");
        times->changed[k] = replicate(&stats);
        std::printf("replication after %zu changes on each side: %.3f s (received %u, sent %u updates)\n", counts[k],
                    times->changed[k], stats.Received.NotesUpdated, stats.Sent.NotesUpdated);
        if (stats.Received.NotesUpdated != counts[k] || stats.Sent.NotesUpdated != counts[k]) std::exit(1);
    }
    EngInitStop();
    std::filesystem::remove_all(dir);

    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int documents = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int small = 4000;
    if (documents < small) {
        std::fprintf(stderr, "usage: %s [documents, at least %d]\n", argv[0], small);
        return 2;
    }
    const Times base = run(small);
    const Times big = run(documents);
    const size_t counts[2] = {200, 2000};
    for (int k = 0; k < 2; ++k) {
        const double ratio = big.changed[k] / base.changed[k];
        std::printf("target: %zu changes on each side over %d documents <= 1.5x the same over %d (baseline %.3f s): "
                    "%.3f s, %.2fx, %s\n",
                    counts[k], documents, small, base.changed[k], big.changed[k], ratio, ratio <= 1.5 ? "met" : "NOT met");
    }
    std::printf("full first replication of %d documents: %.2f s (of %d: %.2f s)\n", documents, big.full, small, base.full);
    return 0;
}
