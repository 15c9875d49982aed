// Searches: a formula over the notes of a database, read in one pass straight from storage (each
// note's items are read in place, the formula is decoded once), and the listing of the database
// files of a directory; the summary buffers handed to the callback.
#include "acl.h"
#include "files.h"
#include "formula_note.h"
#include "formula_plan.h"
#include "notes.h"
#include "summary.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

static_assert(sizeof(SEARCH_MATCH) == 64, "the match record is 64 bytes");
static_assert(offsetof(SEARCH_MATCH, Modified) == 8, "modified time at byte 8");
static_assert(offsetof(SEARCH_MATCH, NoteID) == 16, "note ID at byte 16");
static_assert(offsetof(SEARCH_MATCH, MatchFlags) == 50, "match flags at byte 50");

namespace eng {
namespace {

using formula::Code;
using formula::EvalResult;
using formula::ItemsContext;
using formula::Program;
using formula::Value;


// Failures that end a search: the engine's resources and storage. A formula that fails on one
// note for that note's values (types, arithmetic, bad arguments, dates, damaged values) only
// keeps that note from matching.
bool endsSearch(STATUS st) {
    return st == ERR_MEMORY || st == ERR_FORMULA_LIMIT || st == ERR_FORMULA_BUDGET || st == ERR_FORMULA_BAD_CODE;
}

struct NoteSearch {
    const Code* code = nullptr;  // null: every note matches
    const Program* program = nullptr;
    const formula::SelectionPlan* plan = nullptr;  // the program as a plan, where it makes one
    WORD flags = 0;
    WORD classMask = 0;
    int64_t since = INT64_MIN;
    WORD rowClasses = 0;  // nonzero: the query left the class to test; notes of none of these pass
    bool readsUnid = false;  // the formula reads the universal ID (@DocumentUniqueID, @Created)
    bool bySummary = false;  // the test reads the note's summary items first (eng_search_summary)
    int argDeleted = -1;   // the test's argument with the stub mark, if it is given one
    int argUnid = -1;      // the test's argument with the universal ID, if it is given one
    int argModified = -1;  // the test's argument with the change stamp, if it is given one
    DBSEARCHPROC callback = nullptr;
    void* context = nullptr;
};

// The search query's columns: the items first, then the note row. SQLite reads the row's
// columns faster when the last column of the record, the items, is asked for first.
#define SEARCH_COLUMNS "items, " NOTE_ROW_COLUMNS
constexpr int kItemsColumn = 0;
constexpr int kRowColumn = 1;
constexpr int kClassColumn = kRowColumn + kNoteRowClass;
constexpr int kDeletedColumn = kRowColumn + kNoteRowDeleted;

// The match record of the note row at the query's row (flags: a deletion stub's) and the
// row's change stamp.
STATUS matchOf(const Stmt& q, SEARCH_MATCH* m, int64_t* modified) {
    NoteRow row;
    if (STATUS st = readNoteRow(q, &row, kRowColumn)) return st;
    *m = SEARCH_MATCH{};
    m->NoteID = row.id;
    m->Unid = row.unid;
    m->Sequence = row.seq;
    m->SequenceTime = timedateFromHundredths(row.seqTime);
    m->NoteClass = row.noteClass;
    m->Modified = timedateFromHundredths(row.modified);
    m->Added = timedateFromHundredths(row.added);
    m->Privileges = row.privileges;
    m->Flags = row.flags;
    if (row.deleted) {
        m->NoteID |= NOTEID_DELETED_MASK;
        m->MatchFlags = SEARCH_MATCH_STUB;
    }
    *modified = row.modified;
    return NOERROR;
}

// What the formula made of a note: its match flags and its failure on that note.
struct Outcome {
    BYTE flags = 0;
    STATUS failure = NOERROR;
};

// The arguments of the SQL function that tests a row inside the query (rowTest below): the
// row's class, items and note ID; then its stub mark only when stubs are asked for (otherwise
// visit passes over stubs, which carry no items), the universal ID only for a formula that reads
// it (@DocumentUniqueID, @Created) and the change stamp only for one that reads it (@Modified).
#define ROW_TEST_ARGUMENTS "class, items, id"
#define SUMMARY_TEST_ARGUMENTS "class, summary, id"  // the same, the summary in the items' place
constexpr int kArgClass = 0;
constexpr int kArgItems = 1;
constexpr int kArgId = 2;
constexpr int kRowTestArguments = 3;  // without the optional ones
constexpr int kIdColumn = kRowColumn + kNoteRowId;

// The visits of a search's notes, one after the other: the formula on the note's stored items
// read in place, the summary, the callback. The buffers serve note after note.
//
// A search of every note runs the formula inside its query (test, through an SQL function), so
// that the rows the callback is not to see never leave SQLite; the outcome is kept for the row
// the query hands over next. Otherwise (and for a row the test did not see) visit runs it on
// the row handed over. Either way, the rest of the row is read only for a note handed over.
// When only matching notes are asked for, the test reads just the items the formula names, and
// the items of a note that matches are checked whole before it is handed over. It reads them
// from the note's summary items where it can (bySummary): a note's body is then read only when
// the note is handed over, or when the formula asks for an item its summary lacks.
class NoteVisits {
public:
    explicit NoteVisits(const NoteSearch& s) : s_(s) {}

    // Whether the row of these values is to reach the callback: *keep. A failure that ends
    // the search is returned. With fromSummary, the items argument is the row's summary column
    // and *decided is false where it cannot tell (no summary stored, or an item the formula asks
    // for that it lacks): the row's items must.
    STATUS test(int argc, sqlite3_value** argv, bool fromSummary, bool* keep, bool* decided) {
        tested_ = false;
        *keep = false;
        *decided = true;
        if (s_.rowClasses && !(sqlite3_value_int64(argv[kArgClass]) & s_.rowClasses)) return NOERROR;
        if (fromSummary && sqlite3_value_type(argv[kArgItems]) == SQLITE_NULL) {
            *decided = false;
            return NOERROR;
        }
        *keep = true;
        const bool knowsStubs = s_.argDeleted >= 0 && s_.argDeleted < argc;
        if (knowsStubs && sqlite3_value_int64(argv[s_.argDeleted]) != 0) return NOERROR;  // a stub, asked for
        UNIVERSALNOTEID unid{};
        if (s_.argUnid >= 0 && s_.argUnid < argc) {
            if (sqlite3_value_bytes(argv[s_.argUnid]) != sizeof unid) return NOERROR;  // visit reports the damage
            const void* unidBytes = sqlite3_value_blob(argv[s_.argUnid]);
            if (!unidBytes) return ERR_MEMORY;
            std::memcpy(&unid, unidBytes, sizeof unid);
        }
        testedId_ = sqlite3_value_int64(argv[kArgId]);
        const size_t size = static_cast<size_t>(sqlite3_value_bytes(argv[kArgItems]));
        const auto* items = static_cast<const uint8_t*>(sqlite3_value_blob(argv[kArgItems]));
        if (!items && size) return ERR_MEMORY;
        if (size == 0) {
            if (fromSummary) {
                *decided = *keep = false;  // no summary items: the items tell
                return NOERROR;
            }
            if (!knowsStubs) return NOERROR;  // a stub, or a note without items: visit decides
        }
        // A note that does not match is not handed over, nor is one that fails: with
        // SEARCH_MATCHING the items are checked only for a note that matches (visit).
        const bool checked = !(s_.flags & SEARCH_MATCHING);
        const int64_t modified =
            s_.argModified >= 0 && s_.argModified < argc ? sqlite3_value_int64(argv[s_.argModified]) : 0;
        bool missed = false;
        const STATUS st = select(items, size, checked, unid, modified, &outcome_, fromSummary, &missed);
        if (missed) {
            *decided = *keep = false;
            return NOERROR;
        }
        if (st) {
            // What the formula made of the items ends the search only for a note, not for a
            // stub: visit knows which this row is and runs it again.
            if (!knowsStubs && st != ERR_MEMORY) return NOERROR;
            return st;
        }
        tested_ = true;
        *keep = (outcome_.flags & SEARCH_MATCH_MATCHES) || !(s_.flags & SEARCH_MATCHING);
        return NOERROR;
    }

    // Ends the search with a failure of the test; stopped() gives it back.
    void stop(STATUS st) { stopped_ = st; }
    STATUS stopped() const { return stopped_; }

    // Visits the note at the query's row; a failure ends the search.
    STATUS visit(const Stmt& q) {
        if (s_.rowClasses && !(q.integer(kClassColumn) & s_.rowClasses)) return NOERROR;
        const bool stub = q.integer(kDeletedColumn) != 0;
        if (stub && !(s_.flags & SEARCH_STUBS)) return NOERROR;
        Outcome outcome;
        bool parsed = false;  // items_ holds this row's items
        if (!stub) {
            if (tested_ && q.integer(kIdColumn) == testedId_) {
                outcome = outcome_;
                if (s_.flags & SEARCH_MATCHING) {
                    // Matched on items read unchecked: a note whose items do not hold up fails.
                    size_t size = 0;
                    const uint8_t* items = q.blob(kItemsColumn, &size);
                    if (parseItems(items, size, &items_) != NOERROR) return NOERROR;
                    parsed = true;
                }
            } else {
                // The universal ID only for a formula that reads it: a note handed over has its
                // ID read with the rest of its row (matchOf).
                UNIVERSALNOTEID unid{};
                if (s_.readsUnid) {
                    if (STATUS st = readUnid(q, kRowColumn + kNoteRowUnid, &unid)) return st;
                }
                size_t size = 0;
                const uint8_t* items = q.blob(kItemsColumn, &size);
                if (STATUS st = select(items, size, true, unid, q.integer(kRowColumn + kNoteRowModified), &outcome))
                    return st;
                parsed = true;
            }
            tested_ = false;
            if (!(outcome.flags & SEARCH_MATCH_MATCHES) && (s_.flags & SEARCH_MATCHING)) return NOERROR;
        }
        SEARCH_MATCH m;
        int64_t modified;
        if (STATUS st = matchOf(q, &m, &modified)) return st;
        const void* summary = nullptr;
        if ((outcome.flags & SEARCH_MATCH_MATCHES) && (s_.flags & SEARCH_SUMMARY)) {
            size_t size = 0;
            const uint8_t* items = parsed ? nullptr : q.blob(kItemsColumn, &size);
            if (!parsed && (outcome.failure = parseItems(items, size, &items_)) != NOERROR) {
                outcome.flags &= static_cast<BYTE>(~SEARCH_MATCH_MATCHES);  // the bytes changed since the test
            } else {
                if (STATUS st = summarize(m.Unid, modified, &outcome.failure)) return st;
                if (outcome.failure == NOERROR) {
                    summary = summaryBytes_.data();
                    m.SummaryLength = static_cast<DWORD>(summaryBytes_.size());
                }
            }
        }
        m.MatchFlags |= outcome.flags;
        if (outcome.failure != NOERROR) {
            m.MatchFlags |= SEARCH_MATCH_FAILED;
            m.Status = outcome.failure;
        }
        return s_.callback(s_.context, &m, summary);
    }

private:
    // Runs the formula on the note's items (as its plan, where the plan answers): checked first
    // (parseItems), or unchecked, looked up as the formula reads them. A failure that concerns this note only (its values, damaged
    // items) goes to the outcome; one that ends the search is returned. With summaryOnly (the
    // bytes are the note's summary items), *missed tells that the formula asked for an item they
    // lack: the outcome is then not the note's.
    [[gnu::always_inline]] STATUS select(const uint8_t* bytes, size_t size, bool checked, const UNIVERSALNOTEID& unid,
                                         int64_t modified, Outcome* outcome, bool summaryOnly = false,
                                         bool* missed = nullptr) {
        *outcome = Outcome();
        if (checked && (outcome->failure = parseItems(bytes, size, &items_)) != NOERROR) return NOERROR;
        if (!s_.code) {
            outcome->flags = SEARCH_MATCH_MATCHES;
            return NOERROR;
        }
        if (s_.plan) {
            const auto answer = s_.plan->run(bytes, size, summaryOnly);
            if (answer != formula::SelectionPlan::Answer::Unknown) {
                if (answer == formula::SelectionPlan::Answer::Match) outcome->flags = SEARCH_MATCH_MATCHES;
                return NOERROR;
            }
        }
        return evaluate(bytes, size, checked, unid, modified, outcome, summaryOnly, missed);
    }

    // select's evaluator part: the formula run on the note's items.
    [[gnu::noinline]] STATUS evaluate(const uint8_t* bytes, size_t size, bool checked, const UNIVERSALNOTEID& unid,
                                      int64_t modified, Outcome* outcome, bool summaryOnly, bool* missed) {
        if (checked) context_.reset(&items_, unid, modified);
        else if (summaryOnly) context_.resetSummary(bytes, size, unid, modified);
        else context_.resetStored(bytes, size, unid, modified);
        EvalResult& r = result_;
        outcome->failure = formula::evaluate(*s_.program, context_, &r);
        if (context_.missed()) {
            *missed = true;
            return NOERROR;
        }
        if (endsSearch(outcome->failure)) return outcome->failure;
        if (outcome->failure == NOERROR && r.matches) outcome->flags |= SEARCH_MATCH_MATCHES;
        if (r.shouldDelete) outcome->flags |= SEARCH_MATCH_DELETE;
        if (r.modified) outcome->flags |= SEARCH_MATCH_MODIFIED;
        return NOERROR;
    }

    // Builds the summary buffer of a matching note: the code's result names (merged columns
    // computed on the note as stored, other names its items), else its summary items.
    STATUS summarize(const UNIVERSALNOTEID& unid, int64_t modified, STATUS* failure) {
        summary_.clear();
        if (s_.code && !s_.code->summaryNames.empty()) {
            context_.reset(&items_, unid, modified);
            *failure = formula::evaluateSummary(*s_.code, context_, &columns_);
            if (endsSearch(*failure)) return *failure;
            encoded_.resize(columns_.size());
            for (size_t i = 0; *failure == NOERROR && i < columns_.size(); ++i) {
                *failure = formula::encodeValue(columns_[i].second, &encoded_[i]);
                if (*failure == ERR_FORMULA_LIMIT) {  // too large for a summary: left out
                    encoded_[i].clear();
                    *failure = NOERROR;
                }
                if (*failure == NOERROR && !encoded_[i].empty())
                    summary_.add(columns_[i].first, encoded_[i].data(), encoded_[i].size());
            }
            if (endsSearch(*failure)) return *failure;
        } else {
            for (const ItemRef& item : items_)
                if (item.flags & ITEM_SUMMARY) summary_.add(item.name, item.value, item.length);
        }
        if (*failure == NOERROR) summary_.build(&summaryBytes_);
        return NOERROR;
    }

    const NoteSearch& s_;
    STATUS stopped_ = NOERROR;
    bool tested_ = false;  // the test saw the note of testedId_ last, its outcome in outcome_
    int64_t testedId_ = 0;
    Outcome outcome_;
    ItemsContext context_;
    std::vector<ItemRef> items_;
    EvalResult result_;  // the formula's result, its room kept from note to note
    Summary summary_;
    std::vector<uint8_t> summaryBytes_;
    std::vector<std::vector<uint8_t>> encoded_;
    std::vector<std::pair<std::string, Value>> columns_;
};

// The SQL functions of the search's query: 1 for a row the callback is to see, else 0; from the
// row's summary (summaryTest), NULL where the summary cannot tell. The search's visits are those
// of the search whose query the file's connection is stepping; a failure that ends the search
// is kept there and stops the query.
void testRow(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool fromSummary) noexcept {
    auto* visits = static_cast<NoteVisits*>(static_cast<DbFile*>(sqlite3_user_data(ctx))->noteSearch);
    if (!visits || argc < kRowTestArguments) {
        sqlite3_result_error(ctx, "not a note search", -1);
        return;
    }
    bool keep = false, decided = true;
    STATUS st;
    try {
        st = visits->test(argc, argv, fromSummary, &keep, &decided);
    } catch (const std::bad_alloc&) {
        st = ERR_MEMORY;
    } catch (...) {
        st = ERR_INTERNAL;
    }
    if (st != NOERROR) {
        visits->stop(st);
        sqlite3_result_error_code(ctx, SQLITE_ABORT);
        return;
    }
    if (decided)
        sqlite3_result_int(ctx, keep ? 1 : 0);
    else
        sqlite3_result_null(ctx);
}

void rowTest(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept { testRow(ctx, argc, argv, false); }
void summaryTest(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept { testRow(ctx, argc, argv, true); }

// Visits the notes of the class changed since the search's start, in note ID order, through a
// statement of the search's own, so that a callback may search or change the same database
// meanwhile. *end: the time to search from next, exact for the state of the file the query reads
// (uncommittedStampBound).
STATUS runNoteSearch(DbFile& file, const NoteSearch& s, int64_t* end) {
    // Read first and held until the query has begun, so that the query reads the same state.
    std::unique_ptr<Stmt> bound;
    if (STATUS st = uncommittedStampBound(file, &bound, end)) return st;
    const WORD classes = s.classMask & NOTE_CLASS_ALL;
    if (classes == 0) return NOERROR;
    // The notes' pages are read from the file mapped into memory, each once and without a system
    // call, rather than again from the system's file cache at every search: the connection's page
    // cache holds a small part of a large database.
    file.mapForScans();
    NoteSearch search = s;
    search.readsUnid =
        s.program && (s.program->calls(formula::Fn::DocumentUniqueID) || s.program->calls(formula::Fn::Created));
    // Only where the test is the only reader of the note until it matches (the items of a note
    // handed over are read with its row), and not for @IsResponseDoc, which asks for an item
    // most notes lack: a summary cannot tell that it is missing from the rest of the note.
    search.bySummary = (s.flags & SEARCH_MATCHING) && s.program && !s.program->calls(formula::Fn::IsResponseDoc);
    NoteVisits visits(search);
    std::string sql = "SELECT " SEARCH_COLUMNS " FROM notes WHERE ";
    if (s.since == INT64_MIN) {
        // Every row, in the order of the table (the note IDs): the formula runs in the query.
        search.rowClasses = classes;
        int next = kRowTestArguments;
        std::string more;  // the optional arguments
        if (s.flags & SEARCH_STUBS) {
            search.argDeleted = next++;
            more += ", deleted";
        }
        if (search.readsUnid) {
            search.argUnid = next++;
            more += ", unid";
        }
        if (s.program && s.program->calls(formula::Fn::Modified)) {
            search.argModified = next++;
            more += ", modified";
        }
        // SQLite reads the items of a row only when the summary's test gives NULL.
        if (search.bySummary) sql += "coalesce(eng_search_summary(" SUMMARY_TEST_ARGUMENTS + more + "), ";
        sql += "eng_search_row(" ROW_TEST_ARGUMENTS + more + ")";
        if (search.bySummary) sql += ")";
    } else {
        // The changed notes, found through their index and sorted: the test would run on each
        // before the first is handed over, so the formula runs on each row handed over. A term of
        // the query makes SQLite read its column twice, the second time for the result: when
        // documents are searched, which make up nearly every database, the class is tested on
        // the row read instead (the few design notes are read for nothing).
        const bool classInQuery = !(classes & NOTE_CLASS_DOCUMENT);
        if (classInQuery) sql += "(class & ?2) != 0 AND ";
        else search.rowClasses = classes;
        sql += "modified >= ?3 ORDER BY id";
    }
    Stmt q(file, sql.c_str(), Stmt::own);
    if (s.since != INT64_MIN) {
        if (!search.rowClasses) q.bind(2, classes);
        q.bind(3, s.since);
    }
    int rc;
    for (;;) {
        // A callback's own search steps its query meanwhile: the file names the search whose
        // query steps now.
        void* const outer = file.noteSearch;
        file.noteSearch = &visits;
        rc = q.step();
        file.noteSearch = outer;
        bound.reset();  // the query holds the state now
        if (rc != SQLITE_ROW) break;
        if (STATUS st = visits.visit(q)) return st;
    }
    if (STATUS st = visits.stopped()) return st;
    return sqlStatus(rc);
}

// ---- Directory search ---------------------------------------------------------------------

// The information buffer of a database without its trailing zero bytes, and its last change.
STATUS databaseSummary(DbFile& file, std::string* info, int64_t* lastChange) {
    {
        Stmt q(file, "SELECT value FROM meta WHERE key = 'info'");
        if (STATUS st = q.status()) return st;
        int rc = q.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlStatus(rc);
        info->clear();
        if (rc == SQLITE_ROW) {
            size_t size = 0;
            const uint8_t* bytes = q.blob(0, &size);
            if (bytes) info->assign(reinterpret_cast<const char*>(bytes), std::min<size_t>(size, 128));
        }
        while (!info->empty() && info->back() == 0) info->pop_back();
    }
    return Stmt(file, "SELECT max(modified) FROM notes").integerRow(0, lastChange);
}

STATUS runDirectorySearch(const Database& dir, WORD fileType, DBSEARCHPROC callback, void* context) {
    WORD kind = fileType & static_cast<WORD>(~SEARCH_FILE_SUBFOLDERS);
    if (kind != SEARCH_FILE_ALL && kind != SEARCH_FILE_DATABASES && kind != SEARCH_FILE_TEMPLATES)
        return ERR_BAD_PARAM;
    // The files are listed first: the callback may change the folder.
    std::vector<std::string> files;
    walkFiles(dir.path.absolute, (fileType & SEARCH_FILE_SUBFOLDERS) != 0, [&](const std::string& rel, const std::string&) {
        files.push_back(rel);
        return false;
    });
    std::vector<uint8_t> bytes;
    for (const std::string& rel : files) {
        bool templ = hasExtension(rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1), ".qtf");
        if ((kind == SEARCH_FILE_DATABASES && templ) || (kind == SEARCH_FILE_TEMPLATES && !templ)) continue;
        // Files that are not sound engine databases are not listed.
        std::shared_ptr<DbFile> file;
        if (openDatabaseFile(dir.path.absolute + "/" + rel, &file) != NOERROR) continue;
        std::string info;
        int64_t lastChange = 0;
        if (databaseSummary(*file, &info, &lastChange) != NOERROR) continue;
        file.reset();
        std::string path = dir.path.relative.empty() ? rel : dir.path.relative + "/" + rel;
        if (path.size() >= NET_PATH_SIZE) continue;  // could not be opened by its path
        std::string pathValue = textItemValue(path), infoValue = textItemValue(info);
        Summary summary;
        summary.add("$Path", reinterpret_cast<const uint8_t*>(pathValue.data()), pathValue.size());
        summary.add("$Info", reinterpret_cast<const uint8_t*>(infoValue.data()), infoValue.size());
        summary.build(&bytes);
        SEARCH_MATCH m{};
        m.Modified = timedateFromHundredths(lastChange);
        m.MatchFlags = SEARCH_MATCH_MATCHES;
        m.SummaryLength = static_cast<DWORD>(bytes.size());
        if (STATUS st = callback(context, &m, bytes.data())) return st;
    }
    return NOERROR;
}

}  // namespace

STATUS addSearchFunction(DbFile& file) {
    // Not deterministic (its result depends on the search), and for the engine's own queries
    // only: a trigger or view in a file cannot call it.
    if (int rc = sqlite3_create_function_v2(file.sql, "eng_search_row", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &file,
                                            rowTest, nullptr, nullptr, nullptr))
        return sqlStatus(rc);
    return sqlStatus(sqlite3_create_function_v2(file.sql, "eng_search_summary", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                                &file, summaryTest, nullptr, nullptr, nullptr));
}

// A search's matches pass through this where the ACL is honoured: a design note the user may
// not read (another's private one) and a document whose readers leave the user out are not given
// to the caller.
struct GuardedSearch {
    ResolvedPath path;
    Rights rights;
    std::shared_ptr<DbFile> file;
    // Read at the first document, in the state of the file the search reads.
    bool hiddenRead = false;
    std::vector<NOTEID> hidden;  // ascending
    DBSEARCHPROC callback = nullptr;
    void* context = nullptr;

    static STATUS match(void* self, const SEARCH_MATCH* match, const void* summary) {
        auto& g = *static_cast<GuardedSearch*>(self);
        if (match && (match->NoteClass & NOTE_CLASS_DOCUMENT)) {
            if (!g.hiddenRead) {
                if (STATUS st = hiddenDocuments(g.path, g.rights, *g.file, &g.hidden)) return st;
                g.hiddenRead = true;
            }
            if (isHidden(g.hidden, match->NoteID)) return NOERROR;
        }
        if (match && guardedClass(match->NoteClass) && !(match->NoteID & NOTEID_DELETED_MASK)) {
            bool readable = false;
            if (STATUS st = storedNoteReadable(g.path, g.rights, *g.file, match->NoteID, match->NoteClass, &readable))
                return st;
            if (!readable) return NOERROR;
        }
        return g.callback(g.context, match, summary);
    }
};

}  // namespace eng

extern "C" {

STATUS EngDbSearch(DBHANDLE db, MEMHANDLE formula, const char* viewTitle, WORD searchFlags, WORD classMask,
                   const TIMEDATE* since, DBSEARCHPROC callback, void* context, TIMEDATE* until) try {
    ENG_ENTRY("EngDbSearch");
    // Until the search has visited everything, the time to search from next is the same start
    // again, so that a caller who takes it misses nothing.
    TIMEDATE again = since ? *since : TIMEDATE{{0xFFFFFFFFu, 0xFFFFFFFFu}};
    if (until) *until = again;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st, true);
    if (!d) return st;
    if (!callback) return ERR_BAD_PARAM;
    if (viewTitle) return ERR_NOT_SUPPORTED;  // searches through a view's selection are not offered
    if (searchFlags & SEARCH_FILETYPE) {
        if (!d->directory) return ERR_BAD_PARAM;
        TIMEDATE now = eng::nowTimedate();
        if ((st = eng::runDirectorySearch(*d, classMask, callback, context))) return st;
        if (until) *until = now;
        return NOERROR;
    }
    if (d->directory) return ERR_DIRECTORY;
    eng::formula::Code code;
    eng::formula::Program program;
    eng::formula::SelectionPlan plan;
    eng::NoteSearch s;
    if (formula != NULLHANDLE) {
        eng::MemBlock* block = eng::findMem(formula);
        if (!block) return ERR_BAD_HANDLE;
        if ((st = eng::formula::parseCode(block->data, block->size, &code, &program))) return st;
        s.code = &code;
        s.program = &program;
        if (plan.make(program)) s.plan = &plan;
    }
    s.flags = searchFlags;
    if ((st = eng::readableClasses(*d, &classMask))) return st;
    s.classMask = classMask;
    s.since = since ? eng::sinceBound(*since) : INT64_MIN;
    s.callback = callback;
    s.context = context;
    // The database stays open for the search even if the callback closes its handle.
    std::shared_ptr<eng::DbFile> file = d->file;
    eng::GuardedSearch guarded;
    if ((st = eng::rightsIn(*d, &guarded.rights))) return st;
    if (guarded.rights.enforced) {
        guarded.path = d->path;
        guarded.file = file;
        guarded.callback = callback;
        guarded.context = context;
        s.callback = &eng::GuardedSearch::match;
        s.context = &guarded;
    }
    int64_t end;
    if ((st = eng::runNoteSearch(*file, s, &end))) return st;
    if (until) *until = eng::timedateFromHundredths(end);
    return NOERROR;
} ENG_CATCH

BOOL EngItemGetSummaryValue(const void* summary, const char* name, const void** value, WORD* length, WORD* type) try {
    ENG_ENTRY_NOFAIL("EngItemGetSummaryValue");
    if (value) *value = nullptr;
    if (length) *length = 0;
    if (type) *type = 0;
    if (!summary || !name) return FALSE;
    const auto* p = static_cast<const uint8_t*>(summary);
    size_t total = eng::readWord(p);
    size_t count = eng::readWord(p + 2);
    if (total < 4 || count > (total - 4) / 4) return FALSE;
    size_t nameLength = std::strlen(name);
    size_t at = 4 + 4 * count;
    for (size_t i = 0; i < count; ++i) {
        size_t n = eng::readWord(p + 4 + 4 * i);
        size_t v = eng::readWord(p + 6 + 4 * i);
        if (v < 2 || n > total - at || v > total - at - n) return FALSE;
        if (eng::sameItemName(std::string_view(reinterpret_cast<const char*>(p + at), n),
                              std::string_view(name, nameLength))) {
            if (value) *value = p + at + n + 2;
            if (length) *length = static_cast<WORD>(v - 2);
            if (type) *type = eng::readWord(p + at + n);
            return TRUE;
        }
        at += n + v;
    }
    return FALSE;
} ENG_CATCH_RETURN(FALSE)

}  // extern "C"
