// Searches: a formula over the notes of a database, read in one pass straight from storage (each
// note's items are read in place, the formula is decoded once), and the listing of the database
// files of a directory; the summary buffers handed to the callback.
#include "formula_note.h"
#include "storage.h"
#include "summary.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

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

constexpr int kMaxFolderDepth = 16;

// Failures that end a search: the engine's resources and storage. A formula that fails on one
// note for that note's values (types, arithmetic, bad arguments, dates, damaged values) only
// keeps that note from matching.
bool endsSearch(STATUS st) {
    return st == ERR_MEMORY || st == ERR_FORMULA_LIMIT || st == ERR_FORMULA_BUDGET || st == ERR_FORMULA_BAD_CODE;
}

// A statement of its own for each search, so that a callback may search the same database
// again without disturbing this one.
class OwnStatement {
public:
    OwnStatement(sqlite3* db, const char* sqlText) {
        rc_ = sqlite3_prepare_v2(db, sqlText, -1, &st_, nullptr);
    }
    ~OwnStatement() { sqlite3_finalize(st_); }
    OwnStatement(const OwnStatement&) = delete;
    OwnStatement& operator=(const OwnStatement&) = delete;
    STATUS status() const { return rc_ == SQLITE_OK ? NOERROR : sqlStatus(rc_); }
    sqlite3_stmt* get() const { return st_; }

private:
    sqlite3_stmt* st_ = nullptr;
    int rc_ = SQLITE_OK;
};

struct NoteSearch {
    const Code* code = nullptr;  // null: every note matches
    const Program* program = nullptr;
    WORD flags = 0;
    WORD classMask = 0;
    int64_t since = INT64_MIN;
    DBSEARCHPROC callback = nullptr;
    void* context = nullptr;
};

STATUS runNoteSearch(DbFile& file, const NoteSearch& s) {
    const bool all = s.since == INT64_MIN;
    OwnStatement q(file.sql, all ? "SELECT id, unid, seq, seq_time, class, modified, added, deleted, privileges, flags,"
                                   " items FROM notes WHERE (class & ?2) != 0 AND (deleted = 0 OR ?3)"
                                 : "SELECT id, unid, seq, seq_time, class, modified, added, deleted, privileges, flags,"
                                   " items FROM notes WHERE modified >= ?1 AND (class & ?2) != 0 AND (deleted = 0 OR ?3)"
                                   " ORDER BY id");
    if (STATUS st = q.status()) return st;
    sqlite3_stmt* st = q.get();
    if (!all) sqlite3_bind_int64(st, 1, s.since);
    sqlite3_bind_int64(st, 2, s.classMask & NOTE_CLASS_ALL);
    sqlite3_bind_int(st, 3, (s.flags & SEARCH_STUBS) ? 1 : 0);

    ItemsContext context;
    std::vector<ItemRef> items;
    Summary summary;
    std::vector<uint8_t> summaryBytes;
    std::vector<std::vector<uint8_t>> encoded;
    std::vector<std::pair<std::string, Value>> columns;
    const bool wantSummary = (s.flags & SEARCH_SUMMARY) != 0;
    const bool summaryNames = s.code && !s.code->summaryNames.empty();

    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        SEARCH_MATCH m{};
        m.NoteID = static_cast<NOTEID>(sqlite3_column_int64(st, 0));
        const void* unid = sqlite3_column_blob(st, 1);
        if (!unid || sqlite3_column_bytes(st, 1) != static_cast<int>(sizeof m.Unid)) return ERR_CORRUPT;
        std::memcpy(&m.Unid, unid, sizeof m.Unid);
        m.Sequence = static_cast<DWORD>(sqlite3_column_int64(st, 2));
        m.SequenceTime = timedateFromHundredths(sqlite3_column_int64(st, 3));
        m.NoteClass = static_cast<WORD>(sqlite3_column_int64(st, 4));
        int64_t modified = sqlite3_column_int64(st, 5);
        m.Modified = timedateFromHundredths(modified);
        m.Added = timedateFromHundredths(sqlite3_column_int64(st, 6));
        m.Privileges = static_cast<WORD>(sqlite3_column_int64(st, 8));
        m.Flags = static_cast<WORD>(sqlite3_column_int64(st, 9));
        const void* summaryOut = nullptr;
        if (sqlite3_column_int64(st, 7) != 0) {
            m.NoteID |= NOTEID_DELETED_MASK;
            m.MatchFlags = SEARCH_MATCH_STUB;
        } else {
            const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(st, 10));
            size_t size = static_cast<size_t>(sqlite3_column_bytes(st, 10));
            STATUS failure = parseItems(blob, size, &items);
            bool matches = false;
            if (failure == NOERROR) {
                context.reset(&items, m.Unid, modified);
                if (!s.code) {
                    matches = true;
                } else {
                    EvalResult r;
                    failure = formula::evaluate(*s.program, context, &r);
                    if (endsSearch(failure)) return failure;
                    matches = failure == NOERROR && r.matches;
                    if (r.shouldDelete) m.MatchFlags |= SEARCH_MATCH_DELETE;
                    if (r.modified) m.MatchFlags |= SEARCH_MATCH_MODIFIED;
                }
            }
            if (matches && wantSummary) {
                summary.clear();
                if (summaryNames) {
                    // The result items of the code: merged columns computed on the note as
                    // stored, other names its items.
                    context.reset(&items, m.Unid, modified);
                    failure = formula::evaluateSummary(*s.code, context, &columns);
                    if (endsSearch(failure)) return failure;
                    encoded.resize(columns.size());
                    for (size_t i = 0; failure == NOERROR && i < columns.size(); ++i) {
                        failure = formula::encodeValue(columns[i].second, &encoded[i]);
                        if (failure == ERR_FORMULA_LIMIT) {  // too large for a summary: left out
                            encoded[i].clear();
                            failure = NOERROR;
                        }
                        if (failure == NOERROR && !encoded[i].empty())
                            summary.add(columns[i].first, encoded[i].data(), encoded[i].size());
                    }
                    if (endsSearch(failure)) return failure;
                } else {
                    for (const ItemRef& item : items)
                        if (item.flags & ITEM_SUMMARY) summary.add(item.name, item.value, item.length);
                }
                if (failure == NOERROR) {
                    summary.build(&summaryBytes);
                    summaryOut = summaryBytes.data();
                    m.SummaryLength = static_cast<DWORD>(summaryBytes.size());
                }
            }
            if (matches) m.MatchFlags |= SEARCH_MATCH_MATCHES;
            if (failure != NOERROR) {
                m.MatchFlags |= SEARCH_MATCH_FAILED;
                m.Status = failure;
            }
        }
        if (STATUS st2 = s.callback(s.context, &m, summaryOut)) return st2;
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// ---- Directory search ---------------------------------------------------------------------

// A text item value: the type word, then the text.
std::string textValue(const std::string& text) {
    std::string v(2, '\0');
    v[0] = static_cast<char>(TYPE_TEXT & 0xFF);
    v[1] = static_cast<char>(TYPE_TEXT >> 8);
    return v + text;
}

bool isTemplate(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return ext == ".qtf";
}

// The regular files of a folder (and of the folders below when asked), as paths relative to
// the folder, in byte order. Symbolic links are passed over, so the walk stays inside.
void listFiles(const std::string& dir, const std::string& relative, bool subfolders, int depth,
               std::vector<std::string>* files) {
    if (depth > kMaxFolderDepth) return;
    for (const std::string& name : folderEntries(dir)) {
        std::string path = dir + "/" + name;
        std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat sb;
        if (::lstat(path.c_str(), &sb) != 0) continue;
        if (S_ISDIR(sb.st_mode)) {
            if (subfolders) listFiles(path, rel, subfolders, depth + 1, files);
        } else if (S_ISREG(sb.st_mode)) {
            files->push_back(rel);
        }
    }
}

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
    Stmt q(file, "SELECT coalesce(max(modified), 0) FROM notes");
    if (STATUS st = q.status()) return st;
    if (q.step() != SQLITE_ROW) return ERR_CORRUPT;
    *lastChange = q.integer(0);
    return NOERROR;
}

STATUS runDirectorySearch(const Database& dir, WORD fileType, DBSEARCHPROC callback, void* context) {
    WORD kind = fileType & static_cast<WORD>(~SEARCH_FILE_SUBFOLDERS);
    if (kind != SEARCH_FILE_ALL && kind != SEARCH_FILE_DATABASES && kind != SEARCH_FILE_TEMPLATES)
        return ERR_BAD_PARAM;
    std::vector<std::string> files;
    listFiles(dir.path.absolute, std::string(), (fileType & SEARCH_FILE_SUBFOLDERS) != 0, 0, &files);
    std::vector<uint8_t> bytes;
    for (const std::string& rel : files) {
        std::string name = rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1);
        bool templ = isTemplate(name);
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
        std::string pathValue = textValue(path), infoValue = textValue(info);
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
                   const TIMEDATE* since, DBSEARCHPROC callback, void* context, TIMEDATE* until) {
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
    try {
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
    } catch (const std::bad_alloc&) {
        return ERR_MEMORY;
    } catch (const std::length_error&) {
        return ERR_MEMORY;
    }
}

BOOL EngItemGetSummaryValue(const void* summary, const char* name, const void** value, WORD* length, WORD* type) {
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
}

}  // extern "C"
