// Full text over mail at the engine's interface: databases of 100,000 mail documents (and of a
// tenth of that, for the figure that must not follow the database's size), each with a subject,
// a sender and a rich-text body of about 1 KiB in three paragraphs; one document in a hundred has
// the word "needle" in its body only. Times are processor time of the process, figures and their
// baselines measured in rounds that take the two in turn (so that both meet the same load of a
// busy machine), each the median of its rounds. Prints, each with its baseline and verdict:
// - a full-text search for "needle" (by relevance, as the library's FTSearch asks) against raw
//   SQLite's FTS5 query of the same index (the engine's own table, read through a connection of
//   its own): target at most 1.5 times;
// - the index update after 100 documents' bodies changed, against the same update at a tenth of
//   the documents: it must follow the changes, not the database: at most 1.5 times;
// - the index's size on disk per document (its tables' pages, read with SQLite's dbstat), beside
//   the text indexed per document; no target.
//   bench_fulltext [documents]
#include "bench_support.h"
#include "npendrel.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using bench::checkpointFile;
using bench::cpuSeconds;
using bench::median;
using bench::sqliteCheck;
using bench::verdict;

constexpr double kSearchTarget = 1.5;
constexpr double kUpdateTarget = 1.5;  // the update after 100 changes, 10 times the documents
constexpr int kChanges = 100;
constexpr int kRounds = 15;

[[noreturn]] void fail(const char* what, STATUS status) {
    std::fprintf(stderr, "%s failed: status 0x%04X\n", what, static_cast<unsigned>(status));
    std::exit(1);
}

void check(const char* what, STATUS status) {
    if (status != NOERROR) fail(what, status);
}

// Words of a small language: syllables put together by a number, so that bodies vary and the
// index holds many distinct words, as mail does.
std::string word(std::uint32_t n) {
    static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "su", "ta", "ri", "po", "da", "ve",
                                             "gu", "ho", "ze", "bi", "fa", "yo"};
    std::string w = kSyllables[n % 16];
    n /= 16;
    w += kSyllables[n % 16];
    n /= 16;
    if (n % 3) w += kSyllables[(n / 3) % 16];
    return w;
}

// The three paragraphs of document i's body in round r (about 1 KiB); one in a hundred holds
// "needle" in the second paragraph.
std::vector<std::string> paragraphsOf(int i, int round) {
    std::uint32_t state = static_cast<std::uint32_t>(i) * 2654435761u + static_cast<std::uint32_t>(round) * 40503u + 1;
    std::vector<std::string> paragraphs(3);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        for (int k = 0; k < 55; ++k) {
            state = state * 1664525u + 1013904223u;
            paragraphs[p] += (k ? " " : "") + word(state >> 20);
        }
        if (p == 1 && i % 100 == 7) paragraphs[p] += " needle";
        paragraphs[p] += ".";
    }
    return paragraphs;
}

void put16(std::string* b, unsigned v) {
    *b += static_cast<char>(v & 0xFF);
    *b += static_cast<char>((v >> 8) & 0xFF);
}

// A rich-text value's records (after the type word): a paragraph mark and a text run for each
// paragraph.
std::string bodyRecords(const std::vector<std::string>& paragraphs) {
    std::string records;
    for (const std::string& text : paragraphs) {
        records += '\x81';
        records += '\x02';
        put16(&records, 0xFF85);
        put16(&records, static_cast<unsigned>(8 + text.size()));
        put16(&records, 0x0001);
        put16(&records, 0x0A00);
        records += text;
        if (text.size() % 2) records += '\0';
    }
    return records;
}

void setBody(NOTEHANDLE n, int i, int round) {
    const std::string records = bodyRecords(paragraphsOf(i, round));
    const STATUS removed = EngItemDeleteByName(n, "Body", 4);  // a new note has none yet
    if (removed != NOERROR && removed != ERR_ITEM_NOT_FOUND) fail("EngItemDeleteByName", removed);
    check("EngItemAppend", EngItemAppend(n, 0, "Body", 4, TYPE_COMPOSITE, records.data(),
                                         static_cast<DWORD>(records.size())));
}

void setText(NOTEHANDLE n, const char* name, const std::string& text) {
    check("EngItemSetText", EngItemSetText(n, name, text.c_str(), static_cast<WORD>(text.size())));
}

struct Database {
    std::string path, file;
    int documents = 0;
    DBHANDLE db = NULLHANDLE;
    std::vector<NOTEID> ids;
    int round = 0;
    long bodyBytes = 0;  // the text of the bodies as made
};

// Mail document i: its form, subject, sender and body.
NOTEID addMail(DBHANDLE db, int i) {
    NOTEHANDLE n = NULLHANDLE;
    check("EngNoteCreate", EngNoteCreate(db, &n));
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"Form", "Memo"},
                                      {"Subject", "Weekly report " + std::to_string(i)},
                                      {"From", "Sender " + std::to_string(i % 250) + "/Sales/Acme"}})
        setText(n, name, value);
    setBody(n, i, 0);
    check("EngNoteUpdate", EngNoteUpdate(n, 0));
    NOTEID id = 0;
    check("EngNoteReadHeader", EngNoteReadHeader(n, NOTE_MEMBER_ID, &id));
    EngNoteClose(n);
    return id;
}

void create(Database* d, const std::string& dir, const std::string& path, int documents) {
    *d = Database{};
    d->path = path;
    d->file = dir + "/" + path;
    d->documents = documents;
    check("EngDbCreate", EngDbCreate(path.c_str(), 0, FALSE, 0, 0, 0));
    check("EngDbOpen", EngDbOpen(path.c_str(), &d->db));
    for (int i = 0; i < documents; ++i) {
        d->ids.push_back(addMail(d->db, i));
        for (const std::string& p : paragraphsOf(i, 0)) d->bodyBytes += static_cast<long>(p.size());
    }
}

// Gives `count` documents, spread over the database, a new body.
void changeBodies(Database* d, int count) {
    ++d->round;
    for (int k = 0; k < count; ++k) {
        const size_t i = bench::spreadIndex(static_cast<size_t>(k), static_cast<size_t>(count), d->ids.size(), d->round);
        NOTEHANDLE n = NULLHANDLE;
        check("EngNoteOpen", EngNoteOpen(d->db, d->ids[i], 0, &n));
        setBody(n, static_cast<int>(i), d->round);
        check("EngNoteUpdate", EngNoteUpdate(n, 0));
        EngNoteClose(n);
    }
}

double updateAfterChanges(Database* d) {
    changeBodies(d, kChanges);
    checkpointFile(d->file);
    FT_INDEX_STATS stats{};
    const double start = cpuSeconds();
    check("EngFullTextIndex", EngFullTextIndex(d->db, FT_INDEX_UPDATE, nullptr, &stats));
    const double t = cpuSeconds() - start;
    if (stats.DocsUpdated != static_cast<DWORD>(kChanges)) {
        std::fprintf(stderr, "the update took %u documents in, expected %d\n", stats.DocsUpdated, kChanges);
        std::exit(1);
    }
    return t;
}

// The engine's search as the library's FTSearch makes it (relevance order, scores, a result
// buffer): its time, and the number of hits.
double engineSearch(const Database& d, const char* query, DWORD* hits) {
    const double start = cpuSeconds();
    DHANDLE s = NULLHANDLE;
    check("EngFullTextOpenSearch", EngFullTextOpenSearch(&s));
    MEMHANDLE results = NULLHANDLE;
    check("EngFullTextSearch",
          EngFullTextSearch(d.db, &s, 0, query, FT_SEARCH_SCORES | FT_SEARCH_STEM_WORDS, 0, 0, hits, 0, &results));
    EngMemFree(results);
    EngFullTextCloseSearch(s);
    return cpuSeconds() - start;
}

// Raw FTS5 on the same index: the engine's table, queried through a connection of its own for
// the same word in relevance order, every hit read.
double rawSearch(sqlite3* db, const char* word, long* hits) {
    const double start = cpuSeconds();
    sqlite3_stmt* q = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "SELECT rowid, bm25(ft_text) FROM ft_text WHERE ft_text MATCH ?1 ORDER BY rank",
                                   -1, &q, nullptr),
                db, "prepare");
    const std::string quoted = std::string("\"") + word + "\"";
    sqlite3_bind_text(q, 1, quoted.c_str(), -1, SQLITE_TRANSIENT);
    *hits = 0;
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) ++*hits;
    sqliteCheck(rc, db, "search");
    sqlite3_finalize(q);
    return cpuSeconds() - start;
}

// The bytes of the index's tables in the file (the pages dbstat counts).
long indexBytes(const Database& d) {
    checkpointFile(d.file);
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open_v2(d.file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt* q = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'ft\\_%' ESCAPE '\\'", -1, &q,
                                   nullptr),
                db, "dbstat");
    sqliteCheck(sqlite3_step(q), db, "dbstat");
    const long bytes = static_cast<long>(sqlite3_column_int64(q, 0));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const int documents = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (documents < 10000 || argc > 2) {
        std::fprintf(stderr, "usage: %s [documents, at least 10000]\n", argv[0]);
        return 2;
    }
    const std::string dir = bench::makeTempFolder("wybench-fulltext");
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    check("EngInitStartFromConfig", EngInitStartFromConfig((dir + "/PENDREL.INI").c_str()));

    auto made = bench::Clock::now();
    Database big, small;
    create(&big, dir, "big.qsf", documents);
    create(&small, dir, "small.qsf", documents / 10);
    std::printf("mail documents: %d and %d, each a subject, a sender and a rich-text body of three paragraphs"
                " (made in %.1f s)\n",
                big.documents, small.documents, bench::secondsSince(made));

    FT_INDEX_STATS stats{};
    const double buildStart = cpuSeconds();
    check("EngFullTextIndex", EngFullTextIndex(big.db, 0, nullptr, &stats));
    const double build = cpuSeconds() - buildStart;
    check("EngFullTextIndex", EngFullTextIndex(small.db, 0, nullptr, nullptr));
    const long bytes = indexBytes(big);

    // ---- Search: the engine and raw FTS5 on the same index, in turn.
    sqlite3* raw = nullptr;
    sqliteCheck(sqlite3_open_v2(big.file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), raw, "open");
    std::vector<double> engineTimes, rawTimes;
    DWORD hits = 0;
    long rawHits = 0;
    for (int r = 0; r < kRounds; ++r) {
        engineTimes.push_back(engineSearch(big, "needle", &hits));
        rawTimes.push_back(rawSearch(raw, "needle", &rawHits));
    }
    sqlite3_close(raw);
    if (static_cast<long>(hits) != rawHits || hits != static_cast<DWORD>(big.documents / 100)) {
        std::fprintf(stderr, "the search found %u documents, raw FTS5 %ld, expected %d\n", hits, rawHits,
                     big.documents / 100);
        return 1;
    }
    std::vector<double> searchRatios;
    for (int r = 0; r < kRounds; ++r) searchRatios.push_back(engineTimes[r] / rawTimes[r]);

    // ---- The update after 100 changed bodies, at both sizes in turn.
    std::vector<double> updates, updatesSmall, updateRatios;
    for (int r = 0; r < kRounds; ++r) {
        updates.push_back(updateAfterChanges(&big));
        updatesSmall.push_back(updateAfterChanges(&small));
        updateRatios.push_back(updates.back() / updatesSmall.back());
    }

    std::printf("\nfull text over rich-text bodies (index built in %.1f s of processor time; %u documents, %u bytes"
                " of text indexed)\n",
                build, stats.DocsAdded, stats.BytesIndexed);
    std::printf("  search for a word in 1%% of the bodies (%u documents), by relevance: %.3f ms (median of %d)\n", hits,
                median(engineTimes) * 1e3, kRounds);
    std::printf("  baseline: raw SQLite FTS5, the same query on the same index: %.3f ms\n", median(rawTimes) * 1e3);
    const double searchRatio = median(searchRatios);
    const bool searchMet = searchRatio <= kSearchTarget;
    std::printf("  target: <= %.1f x the baseline: %.2f x (median of the rounds' ratios) -> %s\n", kSearchTarget,
                searchRatio, verdict(searchMet).c_str());
    std::printf("  index update after %d changed bodies: %.2f ms (median of %d, in turn with the baseline's)\n",
                kChanges, median(updates) * 1e3, kRounds);
    std::printf("  baseline: the same update at %d documents: %.2f ms\n", small.documents, median(updatesSmall) * 1e3);
    const double updateRatio = median(updateRatios);
    const bool updateMet = updateRatio <= kUpdateTarget;
    std::printf("  target: follows the changes, not the database: <= %.1f x the baseline: %.2f x -> %s\n",
                kUpdateTarget, updateRatio, verdict(updateMet).c_str());
    std::printf("  index size: %.1f MiB, %.0f bytes a document (the text indexed: %.0f bytes a document, of which"
                " %.0f the bodies'); no target\n",
                static_cast<double>(bytes) / (1024.0 * 1024.0), static_cast<double>(bytes) / big.documents,
                static_cast<double>(stats.BytesIndexed) / big.documents,
                static_cast<double>(big.bodyBytes) / big.documents);

    for (Database* d : {&big, &small}) EngDbClose(d->db);
    EngInitStop();
    std::filesystem::remove_all(dir);
    return searchMet && updateMet ? 0 : 1;
}
