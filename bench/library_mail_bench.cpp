// Mail at scale through the library, measured as a user's program meets it: mail documents (the
// demo's messages: subject, sender, recipient, posted and delivered dates and a rich-text body of
// 2 to 4 KB, stored with demo::storeMail, one commit each) written into a database that grows to
// N documents (default 1,000,000), beside the raw floor: raw SQLite writing the same values into a
// table with the engine's columns and the indexes a document's save writes (universal ID, change
// time, live documents), in WAL mode with synchronous=NORMAL, one commit a document. The two
// databases grow in turn, step by step (a tenth of the first size a step up to it, then nine
// steps to each size ten times larger), so that each step of the library and the same step of
// the floor meet the same load; times are processor time.
//
// Targets, each printed with its figures, its baseline and its verdict:
// - the write path: a mail document costs at most 2.5 times the raw floor's processor time, at
//   each of the three sizes (N/100, N/10, N: the median ratio of the steps that lead to it);
// - memory: what the process holds does not grow with the documents it made and let go: its
//   resident memory after N documents at most 16 MiB above what it held after N/100;
// - appending a paragraph to a document's body and saving it costs the same at N documents as at
//   N/10 (a copy of the database kept when it held N/10): at most 1.3 times, the median ratio of
//   rounds that take the two in turn, both files read whole into the file cache first;
// - a formula search of the senders' mail since a date (WYDatabase::Search; the formula names
//   summary items only) at N documents at most 1.5 times raw SQLite scanning the floor's table
//   with the same predicate, rounds in turn.
//   bench_library_mail [documents (at least 10000)]
#include "bench_support.h"
#include "demosupport.h"
#include "mailmaker.h"
#include "wyapi20.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kWriteTarget = 2.5;
constexpr double kMemoryTargetMiB = 16;
constexpr double kAppendTarget = 1.3;
constexpr double kSearchTarget = 1.5;

constexpr const char* kRecipient = "Ann Walker/Acme";
constexpr int kFirstDay = 2460000;  // Julian day of the first message's date

// The message n: its sender, subject and a body of 2 to 4 KB, delivered n minutes after the
// first one's date.
demo::Mail message(int n) {
    TIMEDATE td{};
    td.Innards[0] = static_cast<DWORD>((n % 1440) * 6000);
    td.Innards[1] = static_cast<DWORD>(kFirstDay + n / 1440);
    return demo::Mail{demo::sender(n), kRecipient, demo::inboxSubject(n),
                      demo::bodyText(n, 2048 + static_cast<std::size_t>(n) * 1031 % 2048), WYDatetime(td)};
}

// The message's date as the raw floor keeps it: minutes since the first one's.
long long minuteOf(int n) { return n; }

// The search: the mail of one sender since a date (the last two thirds of it).
const int kSearchSender = 1;  // demo::sender(1)
std::string searchFormula(int documents) {
    // The date and time of message documents / 3 (the civil date of its Julian day number).
    const int n = documents / 3;
    const long a = kFirstDay + n / 1440 + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
    const long d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
    const long day = e - (153 * m + 2) / 5 + 1, month = m + 3 - 12 * (m / 10), year = 100 * b + d - 4800 + m / 10;
    char text[160];
    std::snprintf(text, sizeof text, "SELECT From = \"%s\" & PostedDate >= [%04ld-%02ld-%02ld %02d:%02d]",
                  demo::sender(kSearchSender), year, month, day, n % 1440 / 60, n % 60);
    return text;
}

// ---- The raw floor ------------------------------------------------------------------------------

class RawFloor {
public:
    explicit RawFloor(const std::string& path) {
        bench::sqliteCheck(sqlite3_open(path.c_str(), &db_), db_, "open");
        bench::sqliteCheck(
            sqlite3_exec(db_,
                         "PRAGMA auto_vacuum=INCREMENTAL; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                         "CREATE TABLE notes(id INTEGER PRIMARY KEY, unid BLOB NOT NULL UNIQUE, seq INTEGER NOT NULL,"
                         " seq_time INTEGER NOT NULL, class INTEGER NOT NULL, modified INTEGER NOT NULL,"
                         " added INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, subject TEXT, sender TEXT,"
                         " sendto TEXT, posted INTEGER, delivered INTEGER, form TEXT, body BLOB);"
                         "CREATE INDEX notes_by_change ON notes(modified, class, deleted);"
                         "CREATE INDEX notes_live ON notes(id, added, deleted, class) WHERE deleted = 0;",
                         nullptr, nullptr, nullptr),
            db_, "schema");
        bench::sqliteCheck(sqlite3_prepare_v2(db_,
                                              "INSERT INTO notes(id, unid, seq, seq_time, class, modified, added,"
                                              " subject, sender, sendto, posted, delivered, form, body)"
                                              " VALUES(?, ?, 1, ?, 1, ?, ?, ?, ?, ?, ?, ?, 'Memo', ?)",
                                              -1, &insert_, nullptr),
                           db_, "prepare");
    }
    ~RawFloor() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    // Writes the messages [from, to), one commit each.
    void write(int from, int to) {
        for (int n = from; n < to; ++n) {
            const demo::Mail m = message(n);
            unsigned char unid[16];
            const uint64_t serial = 0x5EED000000000000ull + static_cast<uint64_t>(n);
            for (int i = 0; i < 8; ++i) unid[i] = static_cast<unsigned char>(serial >> (56 - 8 * i));
            const int64_t stamp = 170000000000ll + n;
            std::memcpy(unid + 8, &stamp, 8);
            sqlite3_bind_int64(insert_, 1, n + 1);
            sqlite3_bind_blob(insert_, 2, unid, sizeof unid, SQLITE_TRANSIENT);
            for (int k = 3; k <= 5; ++k) sqlite3_bind_int64(insert_, k, stamp);
            sqlite3_bind_text(insert_, 6, m.subject.c_str(), static_cast<int>(m.subject.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert_, 7, m.from.c_str(), static_cast<int>(m.from.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert_, 8, m.to.c_str(), static_cast<int>(m.to.size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert_, 9, minuteOf(n));
            sqlite3_bind_int64(insert_, 10, minuteOf(n));
            sqlite3_bind_blob(insert_, 11, m.body.data(), static_cast<int>(m.body.size()), SQLITE_STATIC);
            bench::sqliteCheck(sqlite3_step(insert_), db_, "insert");
            sqlite3_reset(insert_);
        }
    }
    // The search's predicate in SQL over every row; the number of matches.
    int scan(int documents) {
        sqlite3_stmt* q = nullptr;
        bench::sqliteCheck(
            sqlite3_prepare_v2(db_, "SELECT id FROM notes WHERE sender = ? AND posted >= ?", -1, &q, nullptr), db_,
            "prepare");
        sqlite3_bind_text(q, 1, demo::sender(kSearchSender), -1, SQLITE_STATIC);
        sqlite3_bind_int64(q, 2, minuteOf(documents / 3));
        int matches = 0, rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) ++matches;
        bench::sqliteCheck(rc, db_, "scan");
        sqlite3_finalize(q);
        return matches;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// ---- The library --------------------------------------------------------------------------------

void writeMail(WYDatabase& db, int from, int to) {
    for (int n = from; n < to; ++n) demo::storeMail(db, message(n));
}

// Appends a paragraph to the body of `count` documents spread over the database (round r picks
// others) and saves each; processor seconds per document.
double appendAndSave(WYDatabase& db, int documents, int count, int round) {
    WYDocumentArray all;
    demo::check("GetDocuments", db.GetDocuments(&all));
    std::vector<unsigned long> ids;
    const unsigned long total = all.GetCount();
    for (int k = 0; k < count; ++k)
        ids.push_back(all.GetNoteID((static_cast<unsigned long>(k) * 7919 + static_cast<unsigned long>(round) * 104729) %
                                    total));
    (void)documents;
    const WYString paragraph("A paragraph appended to the message after it was stored.");
    return bench::cpuTimeOf([&] {
               for (unsigned long id : ids) {
                   WYDocument doc;
                   demo::check("GetDocument", db.GetDocument(id, &doc));
                   demo::check("Open", doc.Open(0));
                   WYRichText body;
                   demo::check("GetItem", doc.GetItem(WYString("Body"), &body));
                   demo::check("Append", body.Append(paragraph, 1));
                   demo::check("Save", doc.Save(0));
                   body = WYRichText();
                   doc.Close();
               }
           }) /
           count;
}

// The search's matches in the database.
unsigned long searchMail(WYDatabase& db, const WYFormula& formula) {
    WYSearchOptions options;
    demo::check("SetBeginDate", options.SetBeginDate(WYDatetime(WYDATETIMESPECIAL_MINIMUM)));
    demo::check("SetNoteType", options.SetNoteType(1));
    WYNoteArray found;
    demo::check("Search", db.Search(formula, &found, &options));
    return found.GetCount();
}

}  // namespace

int main(int argc, char** argv) {
    const int documents = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (documents < 10000 || argc > 2) {
        std::fprintf(stderr, "usage: %s [documents (at least 10000)]\n", argv[0]);
        return 2;
    }
    // The messages' dates are in UTC, as is the search's date.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string dir = bench::makeTempFolder("wybench-mail");
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    const int sizes[3] = {documents / 100, documents / 10, documents};
    bool allMet = true;
    {
        WYPendrelSession session;
        demo::check("Init", session.Init((dir + "/PENDREL.INI").c_str()));
        WYDatabase db;
        demo::check("CreateDatabase", session.CreateDatabase(WYString("mail.qsf"), WYString(""), &db));
        RawFloor raw(dir + "/raw.sqlite");
        std::printf("mail documents (subject, sender, recipient, two dates, a rich-text body of 2-4 KB) written"
                    " through the library and by raw SQLite, in turn, to %d, %d and %d documents\n",
                    sizes[0], sizes[1], sizes[2]);

        // ---- Growth, step by step in turn
        bench::Rounds writes[3];
        long residentAt[3] = {};
        int done = 0;
        const long residentStart = bench::residentKiB();
        for (int s = 0; s < 3; ++s) {
            const int steps = s == 0 ? 10 : 9;
            const int from = done;
            for (int k = 1; k <= steps; ++k) {
                const int to = from + static_cast<int>(static_cast<long long>(sizes[s] - from) * k / steps);
                const double library = bench::cpuTimeOf([&] { writeMail(db, done, to); });
                const double floor = bench::cpuTimeOf([&] { raw.write(done, to); });
                writes[s].add(library / (to - done), floor / (to - done));
                done = to;
            }
            residentAt[s] = bench::residentKiB();
            std::printf("  %8d documents: resident %ld KiB (+%ld KiB since the start)\n", done, residentAt[s],
                        residentAt[s] - residentStart);
            if (s == 1) {
                // A copy of the database at a tenth of the size, for the appends' baseline.
                demo::check("Close", db.Close());
                bench::copyDatabase(dir + "/mail.qsf", dir + "/mail-tenth.qsf");
                demo::check("Open", db.Open(0));
            }
        }

        // ---- Appending a paragraph and saving: at N against N/10, in turn
        WYDatabase tenth;
        demo::check("GetDatabase", session.GetDatabase("mail-tenth.qsf", &tenth, ""));
        demo::check("Open", tenth.Open(0));
        // Both files warm: the large one was just written, the copy at a tenth was left to the
        // file cache's turnover meanwhile.
        bench::warmDatabase(dir + "/mail.qsf");
        bench::warmDatabase(dir + "/mail-tenth.qsf");
        bench::Rounds appends;
        for (int r = 0; r < 7; ++r)
            appends.add(appendAndSave(db, sizes[2], 300, r), appendAndSave(tenth, sizes[1], 300, r));
        tenth.Close();

        // ---- A formula search over N documents against the raw scan, in turn
        const WYFormula formula(WYString(searchFormula(documents).c_str()));
        bench::Rounds searches;
        unsigned long found = 0;
        int scanned = 0;
        for (int r = 0; r < 3; ++r) {
            const double library = bench::cpuTimeOf([&] { found = searchMail(db, formula); });
            const double floor = bench::cpuTimeOf([&] { scanned = raw.scan(documents); });
            searches.add(library, floor);
        }
        demo::check("Close", db.Close());

        std::printf("\nthe write path (processor time per document):\n");
        for (int s = 0; s < 3; ++s) {
            char what[96];
            std::snprintf(what, sizeof what, "a mail document written at %d documents", sizes[s]);
            allMet &= bench::reportTarget(what, "the raw floor writing the same values", writes[s], kWriteTarget, 1e6,
                                          "us");
        }
        const double grownMiB = (residentAt[2] - residentAt[0]) / 1024.0;
        std::printf("\nmemory: resident %ld KiB after %d documents, %ld KiB after %d: grew by %.1f MiB (target <= %.0f"
                    " MiB: it does not grow with the documents made and let go) -> %s\n",
                    residentAt[0], sizes[0], residentAt[2], sizes[2], grownMiB, kMemoryTargetMiB,
                    grownMiB <= kMemoryTargetMiB ? "met" : "NOT met");
        allMet &= grownMiB <= kMemoryTargetMiB;
        std::printf("\nappending a paragraph to a body and saving (processor time per document):\n");
        char what[96];
        std::snprintf(what, sizeof what, "append and save at %d documents", sizes[2]);
        char baseline[96];
        std::snprintf(baseline, sizeof baseline, "the same at %d documents", sizes[1]);
        allMet &= bench::reportTarget(what, baseline, appends, kAppendTarget, 1e6, "us");
        std::printf("\na formula search (%s) at %d documents: %lu matches\n", searchFormula(documents).c_str(),
                    documents, found);
        if (static_cast<int>(found) != scanned) {
            std::fprintf(stderr, "the search found %lu documents, the raw scan %d\n", found, scanned);
            return 1;
        }
        allMet &= bench::reportTarget("the search", "raw SQLite scanning the floor's table with the same predicate",
                                      searches, kSearchTarget);
    }
    std::filesystem::remove_all(dir);
    return allMet ? 0 : 1;
}
