// Searches: a formula over the notes of a database, read in one pass straight from storage (each
// note's items are read in place, the formula is decoded once), and the listing of the database
// files of a directory; the summary buffers handed to the callback.
#include "acl.h"
#include "files.h"
#include "formula_note.h"
#include "storage.h"
#include "summary.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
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
    WORD flags = 0;
    WORD classMask = 0;
    int64_t since = INT64_MIN;
    WORD rowClasses = 0;  // nonzero: the query left the class to test; notes of none of these pass
    DBSEARCHPROC callback = nullptr;
    void* context = nullptr;
};

// The search query's columns: the items first, then the note row. SQLite reads the row's
// columns faster when the last column of the record, the items, is asked for first.
#define SEARCH_COLUMNS "items, " NOTE_ROW_COLUMNS
constexpr int kItemsColumn = 0;
constexpr int kRowColumn = 1;
constexpr int kClassColumn = kRowColumn + 4;  // "class" in NOTE_ROW_COLUMNS

// The match record of the note row at the query's row (flags: a deletion stub's).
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

// The visits of a search's notes, one after the other: the formula on the note's stored items
// read in place, the summary, the callback. The buffers serve note after note.
class NoteVisits {
public:
    explicit NoteVisits(const NoteSearch& s) : s_(s) {}

    // Visits the note at the query's row; a failure ends the search.
    STATUS visit(const Stmt& q) {
        SEARCH_MATCH m;
        int64_t modified;
        if (STATUS st = matchOf(q, &m, &modified)) {
            // A damaged row of a class not searched is passed over, as the query would have.
            if (s_.rowClasses && !(q.integer(kClassColumn) & s_.rowClasses)) return NOERROR;
            return st;
        }
        if (s_.rowClasses && !(m.NoteClass & s_.rowClasses)) return NOERROR;
        const void* summary = nullptr;
        if (!(m.MatchFlags & SEARCH_MATCH_STUB)) {
            size_t size = 0;
            const uint8_t* items = q.blob(kItemsColumn, &size);
            bool matches = false;
            STATUS failure = NOERROR;  // the formula's failure on this note
            if (STATUS st = select(items, size, modified, &m, &matches, &failure)) return st;
            if (matches && (s_.flags & SEARCH_SUMMARY)) {
                if (STATUS st = summarize(m, modified, &failure)) return st;
                if (failure == NOERROR) {
                    summary = summaryBytes_.data();
                    m.SummaryLength = static_cast<DWORD>(summaryBytes_.size());
                }
            }
            if (matches) m.MatchFlags |= SEARCH_MATCH_MATCHES;
            if (failure != NOERROR) {
                m.MatchFlags |= SEARCH_MATCH_FAILED;
                m.Status = failure;
            }
        }
        return s_.callback(s_.context, &m, summary);
    }

private:
    // Runs the formula on the note's items. A failure that concerns this note only (its values,
    // damaged items) goes to *failure; one that ends the search is returned.
    STATUS select(const uint8_t* bytes, size_t size, int64_t modified, SEARCH_MATCH* m, bool* matches,
                  STATUS* failure) {
        if ((*failure = parseItems(bytes, size, &items_)) != NOERROR) return NOERROR;
        context_.reset(&items_, m->Unid, modified);
        if (!s_.code) {
            *matches = true;
            return NOERROR;
        }
        EvalResult& r = result_;
        *failure = formula::evaluate(*s_.program, context_, &r);
        if (endsSearch(*failure)) return *failure;
        *matches = *failure == NOERROR && r.matches;
        if (r.shouldDelete) m->MatchFlags |= SEARCH_MATCH_DELETE;
        if (r.modified) m->MatchFlags |= SEARCH_MATCH_MODIFIED;
        return NOERROR;
    }

    // Builds the summary buffer of a matching note: the code's result names (merged columns
    // computed on the note as stored, other names its items), else its summary items.
    STATUS summarize(const SEARCH_MATCH& m, int64_t modified, STATUS* failure) {
        summary_.clear();
        if (s_.code && !s_.code->summaryNames.empty()) {
            context_.reset(&items_, m.Unid, modified);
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
    ItemsContext context_;
    std::vector<ItemRef> items_;
    EvalResult result_;  // the formula's result, its room kept from note to note
    Summary summary_;
    std::vector<uint8_t> summaryBytes_;
    std::vector<std::vector<uint8_t>> encoded_;
    std::vector<std::pair<std::string, Value>> columns_;
};

// Visits the notes of the class changed since the search's start, in note ID order, through a
// statement of the search's own, so that a callback may search or change the same database
// meanwhile.
STATUS runNoteSearch(DbFile& file, const NoteSearch& s) {
    // A term of the query makes SQLite read its column twice, the second time for the result:
    // when documents are searched, which make up nearly every database, the class is tested on
    // the row read instead (the few design notes are read for nothing).
    const WORD classes = s.classMask & NOTE_CLASS_ALL;
    const bool classInQuery = !(classes & NOTE_CLASS_DOCUMENT);
    std::string sql = "SELECT " SEARCH_COLUMNS " FROM notes WHERE (deleted = 0 OR ?3)";
    if (classInQuery) sql += " AND (class & ?2) != 0";
    if (s.since != INT64_MIN) sql += " AND modified >= ?1 ORDER BY id";
    Stmt q(file, sql.c_str(), Stmt::own);
    q.bind(3, (s.flags & SEARCH_STUBS) ? 1 : 0);
    if (classInQuery) q.bind(2, classes);
    if (s.since != INT64_MIN) q.bind(1, s.since);
    NoteSearch search = s;
    if (!classInQuery) search.rowClasses = classes;
    NoteVisits visits(search);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW)
        if (STATUS st = visits.visit(q)) return st;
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
    eng::NoteSearch s;
    if (formula != NULLHANDLE) {
        eng::MemBlock* block = eng::findMem(formula);
        if (!block) return ERR_BAD_HANDLE;
        if ((st = eng::formula::parseCode(block->data, block->size, &code, &program))) return st;
        s.code = &code;
        s.program = &program;
    }
    s.flags = searchFlags;
    if ((st = eng::readableClasses(*d, &classMask))) return st;
    s.classMask = classMask;
    s.since = since ? eng::sinceBound(*since) : INT64_MIN;
    s.callback = callback;
    s.context = context;
    // The database stays open for the search even if the callback closes its handle.
    std::shared_ptr<eng::DbFile> file = d->file;
    int64_t end;
    if ((st = eng::nextStamp(*file, &end))) return st;
    if ((st = eng::runNoteSearch(*file, s))) return st;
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
