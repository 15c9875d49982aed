// Database files: one SQLite file per database in WAL mode, opened, created, upgraded and
// removed here; the handle table's databases; the space freed in a file given back. The calls
// on database handles are in database/dbopen.cpp.
#include "files.h"
#include "objowners.h"
#include "objrows.h"
#include "storage.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace eng {
namespace {

// "PNDB": marks an SQLite file as one of the engine's databases.
constexpr int32_t kApplicationId = 0x504E4442;
// Version of the schema below; a file of a later version is refused, an earlier one is
// upgraded on open (version 2 added the refs table, version 3 the unread table, version 4
// narrowed the class index, version 5 packed the deletion stubs apart from freed space, version
// 6 split objects into blocks, version 7 moved the blocks' bytes into the side file, version 8
// made the index of modified times cover the modified-since query, version 9 added the indexes
// of live documents and of design notes by modification, version 10 found view index rows by
// note in a table of their own, version 11 made the index of live documents cover their query,
// version 12 kept each note's summary items beside its items, version 13 gave objects their
// owners and holders, version 14 gave every object named by a note an owner and freed the
// rest, version 15 counted the entries of view index pages, version 16 kept the restricted
// documents' readers beside their notes, version 17 kept with each note what its version descends
// from). An engine of an earlier version refuses a file of this one: it would store items without
// their summary, objects that nothing owns, documents whose readers the table does not know, and
// versions without what they descend from.
constexpr int64_t kSchemaVersion = 17;
constexpr int kBusyTimeoutMs = 10000;
constexpr size_t kInfoSize = 128;

// Version 9: the live documents' IDs and first-save stamps (read by the unread tables without
// the notes' bodies), and the design notes by modification (the design's last change without
// walking every document). The conditions are those of the queries that use them. The index of
// live documents holds the columns of its condition too: SQLite reads the note rows for any
// column a query names that its index lacks, the condition's among them.
#define LIVE_DOCUMENTS_INDEX \
    "CREATE INDEX IF NOT EXISTS notes_live_documents ON notes(id, added, deleted, class)" \
    " WHERE deleted = 0 AND (class & 32767) = 1;"
#define DESIGN_MODIFIED_INDEX \
    "CREATE INDEX IF NOT EXISTS notes_design_by_modified ON notes(modified) WHERE (class & 32766) != 0;"

const char* const kSchema =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    "CREATE TABLE notes("
    " id INTEGER PRIMARY KEY,"       // note ID
    " unid BLOB NOT NULL UNIQUE,"    // universal ID, 16 bytes
    " seq INTEGER NOT NULL,"         // originator ID: update sequence number
    " seq_time INTEGER NOT NULL,"    // and its time (stamp)
    " class INTEGER NOT NULL,"       // note class, default bit 0x8000 included
    " modified INTEGER NOT NULL,"    // stamp of the last change (deletion included)
    " added INTEGER NOT NULL,"       // stamp of the first save in this database
    " deleted INTEGER NOT NULL DEFAULT 0,"  // 1: deletion stub (no items)
    " privileges INTEGER NOT NULL DEFAULT 0,"
    " flags INTEGER NOT NULL DEFAULT 0,"
    " title TEXT,"                   // $TITLE of design notes, for lookups by name
    " summary BLOB,"                 // the summary items alone (summaryOfItems), or NULL: read the items
    " items BLOB,"                   // the items, serialised (item.cpp)
    " versions BLOB);"               // what the version descends from (notes/versions.h), or NULL: not recorded
    // Covers the modified-since query (note ID, class, stub flag): it reads no note rows.
    "CREATE INDEX notes_by_change ON notes(modified, class, deleted);"
    // Special notes only (the default bit 0x8000): documents never write to it.
    "CREATE INDEX notes_special ON notes(class, modified) WHERE class >= 32768;"
    "CREATE INDEX notes_design ON notes(class, title) WHERE title IS NOT NULL;"
    LIVE_DOCUMENTS_INDEX
    DESIGN_MODIFIED_INDEX
    "CREATE TABLE objects("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " class INTEGER NOT NULL,"
    " privileges INTEGER NOT NULL,"
    " size INTEGER NOT NULL,"         // stored bytes
    " owner INTEGER,"                 // the stored note whose file values name it (objowners.h)
    " holder TEXT);"                  // else the process that made it
    OBJECT_OWNER_INDEXES
    "CREATE TABLE object_extents("    // where the side file holds objects' bytes, 64 KiB a row (objrows.h)
    " id INTEGER PRIMARY KEY,"        // object ID x 65536 + block index
    " pos INTEGER NOT NULL,"          // offset in the side file
    " length INTEGER NOT NULL);"
    "CREATE TABLE refs("                 // parents of live notes that are responses (response.cpp)
    " id INTEGER PRIMARY KEY,"           // the response's note ID
    " parent BLOB NOT NULL);"            // the universal ID its first "$REF" names
    "CREATE INDEX refs_by_parent ON refs(parent);"
    "CREATE TABLE unread("
    " user TEXT PRIMARY KEY COLLATE NOCASE,"  // canonical user name
    " ids BLOB NOT NULL,"                     // unread note IDs, ascending DWORDs
    " seen INTEGER NOT NULL) WITHOUT ROWID;"  // documents added at or after this stamp are unread
    "CREATE TABLE note_readers("          // live documents whose readers items name someone (notereaders.cpp)
    " id INTEGER PRIMARY KEY,"            // the document's note ID
    " names BLOB NOT NULL);";             // its readers' and authors' names

// Version 2: the parent index, filled from the stored notes.
STATUS addRefs(DbFile& file);
// Version 3: per-user unread tables.
STATUS addUnread(DbFile& file);
// Version 4: the class index holds the special notes only.
STATUS narrowClassIndex(DbFile& file);
// Version 5: deletion stubs written again, so that the pages their notes' bodies left nearly
// empty are merged and freed.
STATUS packStubs(DbFile& file);
// Version 6: the bytes of objects move into rows of 64 KiB (objrows.h).
STATUS splitObjects(DbFile& file);
// Version 7: the bytes of those rows move into the side file (objfile.h).
STATUS objectsToFile(DbFile& file);
// Version 8: the index of modified times also holds the class and the stub flag.
STATUS coverModifiedIndex(DbFile& file);
// Version 9: the indexes of live documents and of design notes by modification.
STATUS addNoteIndexes(DbFile& file) { return file.exec(LIVE_DOCUMENTS_INDEX DESIGN_MODIFIED_INDEX); }
// Version 10: view index rows by note in a table of their own (viewindex.cpp).
// Version 11: the index of live documents made again, covering its query.
STATUS coverLiveDocumentsIndex(DbFile& file) { return file.exec("DROP INDEX IF EXISTS notes_live_documents;" LIVE_DOCUMENTS_INDEX); }
// Version 12: the summary column. Added at the end of the rows, NULL in every stored note (its
// readers then read the items), and filled as notes are stored again: no note is rewritten.
STATUS addSummaryColumn(DbFile& file) {
    bool has = false;
    if (STATUS st = columnExists(file, "notes", "summary", &has)) return st;
    return has ? NOERROR : file.exec("ALTER TABLE notes ADD COLUMN summary BLOB");
}
// Version 13: the objects' owners and holders (addObjectOwners, objowners.cpp).
// Version 14: agents' run information, copies of encrypted notes' sealed objects and what
// nothing names (ownEveryObject, notes/objectupgrade.cpp).
// Version 15: view index pages keep their number of entries (view::addPageCounts).
// Version 16: the restricted documents' readers (addReadersTable, notereaders.cpp).
// Version 17: what each note's version descends from. Added at the end of the rows, NULL in
// every stored note (a version made before records were kept), and written by each change.
STATUS addVersionsColumn(DbFile& file) {
    bool has = false;
    if (STATUS st = columnExists(file, "notes", "versions", &has)) return st;
    return has ? NOERROR : file.exec("ALTER TABLE notes ADD COLUMN versions BLOB");
}

// What each version adds to the one before (index 0: from 1 to 2), run inside one transaction.
STATUS (*const kUpgrades[])(DbFile&) = {addRefs,      addUnread,     narrowClassIndex, packStubs,
                                        splitObjects, objectsToFile, coverModifiedIndex, addNoteIndexes,
                                        view::splitViewNotes, coverLiveDocumentsIndex, addSummaryColumn,
                                        addObjectOwners, ownEveryObject, view::addPageCounts, addReadersTable,
                                        addVersionsColumn};
static_assert(sizeof kUpgrades / sizeof kUpgrades[0] == kSchemaVersion - 1, "one upgrade per version");

std::map<std::string, std::weak_ptr<DbFile>>& openFiles() {
    static auto* files = new std::map<std::string, std::weak_ptr<DbFile>>();  // never destroyed, as the handle table
    return *files;
}

}  // namespace

std::shared_ptr<DbFile> liveFile(const std::string& path) {
    auto& files = openFiles();
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    std::shared_ptr<DbFile> f = it->second.lock();
    if (!f) files.erase(it);
    return f;
}

namespace {

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The first `size` bytes of a database file, read through SQLite's file layer, never with a
// descriptor of our own: POSIX locks belong to the process, and closing any descriptor of a
// file drops every lock the process holds on it. A connection of this process to the file would
// be left holding none, and another process closing the file would take itself for its last
// user, fold the log and remove it while this one still writes to it. SQLite's layer keeps such
// a descriptor open until those locks go. Bytes past the end of a shorter file read as zeros.
// Returns an errno value.
int readFileStart(const std::string& path, unsigned char* buffer, size_t size) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(vfsName());
    if (!vfs) return EIO;
    auto* f = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
    if (!f) return ENOMEM;
    std::memset(f, 0, static_cast<size_t>(vfs->szOsFile));
    // A name laid out as SQLite lays out the names it opens.
    sqlite3_filename name = sqlite3_create_filename(path.c_str(), "", "", 0, nullptr);
    int rc = SQLITE_NOMEM, outFlags = 0;
    errno = 0;
    if (name) rc = vfs->xOpen(vfs, name, f, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &outFlags);
    int error = rc == SQLITE_OK ? 0 : !name ? ENOMEM : errno != 0 ? errno : EIO;
    if (rc == SQLITE_OK && size > 0) {
        rc = f->pMethods->xRead(f, buffer, static_cast<int>(size), 0);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) error = EIO;
    }
    if (f->pMethods) f->pMethods->xClose(f);
    sqlite3_free(f);
    sqlite3_free_filename(name);
    return error;
}

// Looks at the file's header before SQLite does: refuses files that are not the engine's
// databases and files cut short.
STATUS checkHeader(const std::string& path) {
    unsigned char h[100];
    if (int error = readFileStart(path, h, sizeof h)) return fs::statusOf(error);
    // The size is taken after the header: a file that another process's checkpoint grows
    // meanwhile (its header first) is not taken for one cut short.
    struct stat sb;
    if (int error = fs::stat(path, &sb)) return fs::statusOf(error);
    if (sb.st_size < static_cast<off_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0)
        return ERR_NOT_A_DATABASE;
    if (static_cast<int32_t>(bigEndian32(h + 68)) != kApplicationId) return ERR_NOT_A_DATABASE;
    uint32_t pageSize = (uint32_t(h[16]) << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    uint32_t pages = bigEndian32(h + 28);
    bool sizeValid = pages != 0 && bigEndian32(h + 24) == bigEndian32(h + 92);
    struct stat wal;
    bool walPending = fs::stat(path + "-wal", &wal) == 0 && wal.st_size > 0;
    if (sizeValid && !walPending && static_cast<uint64_t>(sb.st_size) < uint64_t(pages) * pageSize)
        return ERR_CORRUPT;
    return NOERROR;
}

// How a connection writes: through the write-ahead log (every database in use), or straight
// into the file, flushed at each commit (a new file being built under a temporary name, which
// is thrown away unless it was built whole).
enum class Journal { Wal, Build };

// Sets the journal mode of the file's connection: the log, or none.
STATUS setJournal(DbFile& file, Journal journal) {
    Stmt q(file, journal == Journal::Wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=OFF");
    if (STATUS st = q.row(ERR_IO)) return st;
    return q.text(0) == (journal == Journal::Wal ? "wal" : "off") ? NOERROR : ERR_IO;
}

// Opens the file's connection with the engine's settings, through the engine's VFS.
STATUS connect(DbFile& file, int flags, Journal journal = Journal::Wal) {
    // Every use of a connection happens under the engine lock, so SQLite's own locking of the
    // connection would only repeat it.
    int rc = sqlite3_open_v2(file.path.c_str(), &file.sql, flags | SQLITE_OPEN_NOMUTEX, vfsName());
    // The file closes it. A file that cannot be opened says why when the VFS knew it (no
    // permission, a read-only file system, a missing folder for a file being made).
    if (rc != SQLITE_OK && rc != SQLITE_CANTOPEN) return sqlStatus(rc);
    if (rc == SQLITE_CANTOPEN) {
        const STATUS st = recordedFailure() ? recordedFailure() : ERR_IO;
        return st == ERR_NOEXIST && (flags & SQLITE_OPEN_CREATE) ? ERR_NO_FOLDER : st;
    }
    if ((rc = sqlite3_busy_timeout(file.sql, kBusyTimeoutMs)) != SQLITE_OK) return sqlStatus(rc);
    if (STATUS st = addSearchFunction(file)) return st;
    if (STATUS st = setJournal(file, journal)) return st;
    if (STATUS st = file.exec(kCacheSize)) return st;
    return file.exec(journal == Journal::Wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
}

}  // namespace

STATUS openHeldRead(const DbFile& file, std::unique_ptr<DbFile>* out) {
    out->reset();
    auto reader = std::make_unique<DbFile>();
    reader->path = file.path;
    reader->holdsRead_ = true;
    int rc = sqlite3_open_v2(reader->path.c_str(), &reader->sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, vfsName());
    if (rc != SQLITE_OK) return rc == SQLITE_CANTOPEN && recordedFailure() ? recordedFailure() : sqlStatus(rc);
    if ((rc = sqlite3_busy_timeout(reader->sql, kBusyTimeoutMs)) != SQLITE_OK) return sqlStatus(rc);
    // Pages are read once each as the walk goes: a small cache serves the inner pages of the
    // B-trees it passes through again.
    if (STATUS st = reader->exec("PRAGMA query_only=1; PRAGMA cache_size=-256")) return st;
    {
        Stmt mode(*reader, "PRAGMA journal_mode");
        if (STATUS st = mode.row(ERR_IO)) return st;
        if (mode.text(0) != "wal") return NOERROR;
    }
    // The read transaction begins with the first read.
    if (STATUS st = reader->exec("BEGIN; SELECT 1 FROM sqlite_schema LIMIT 1")) return st;
    *out = std::move(reader);
    return NOERROR;
}

namespace {

// The tables and columns every version of the schema has, and those this version adds: a file
// that lacks one is damaged, and no statement of the engine meets a missing table or index.
const char* const kBaseSchemaCheck =
    "WITH need(t, c) AS (VALUES ('meta', 'key'), ('meta', 'value'), ('notes', 'id'), ('notes', 'unid'),"
    " ('notes', 'seq'), ('notes', 'seq_time'), ('notes', 'class'), ('notes', 'modified'), ('notes', 'added'),"
    " ('notes', 'deleted'), ('notes', 'privileges'), ('notes', 'flags'), ('notes', 'title'), ('notes', 'items'),"
    " ('objects', 'id'), ('objects', 'class'), ('objects', 'privileges'))"
    " SELECT count(*) FROM need WHERE NOT EXISTS (SELECT 1 FROM pragma_table_info(need.t) AS p WHERE p.name = need.c)";
const char* const kSchemaCheck =
    "SELECT (WITH need(t, c) AS (VALUES ('refs', 'id'), ('refs', 'parent'), ('unread', 'user'), ('unread', 'ids'),"
    " ('unread', 'seen'), ('objects', 'size'), ('object_extents', 'id'), ('object_extents', 'pos'),"
    " ('object_extents', 'length'), ('notes', 'summary'), ('objects', 'owner'), ('objects', 'holder'),"
    " ('note_readers', 'id'), ('note_readers', 'names'), ('notes', 'versions'))"
    " SELECT count(*) FROM need WHERE NOT EXISTS (SELECT 1 FROM pragma_table_info(need.t) AS p WHERE p.name = need.c))"
    " + 8 - (SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name IN"
    " ('notes_by_change', 'notes_special', 'notes_design', 'refs_by_parent', 'notes_live_documents',"
    " 'notes_design_by_modified', 'objects_by_owner', 'objects_held'))";

// ERR_CORRUPT when the query counts anything missing.
STATUS checkSchema(DbFile& file, const char* check) {
    Stmt q(file, check);
    if (STATUS st = q.row(ERR_INTERNAL)) return st;
    return q.integer(0) == 0 ? NOERROR : ERR_CORRUPT;
}

// The schema version the file records (0 when none).
STATUS schemaVersion(DbFile& file, int64_t* version) {
    return Stmt(file, "SELECT value FROM meta WHERE key = 'schema_version'").integerRow(0, version);
}

// Brings a file of an earlier schema version up to this one, in the transaction given. The
// version is read again inside it: another process may have done the work meanwhile (*done
// stays false then).
STATUS upgrade(DbFile& file, Transaction& tx, bool* done) {
    *done = false;
    int64_t version = 0;
    STATUS st = schemaVersion(file, &version);
    if (st) return st;
    if (version >= kSchemaVersion) return NOERROR;
    if (version <= 0) return ERR_CORRUPT;
    for (int64_t v = version; v < kSchemaVersion; ++v)
        if ((st = kUpgrades[v - 1](file))) return st;
    if ((st = setMeta(file, "schema_version", kSchemaVersion))) return st;
    if ((st = tx.commit())) return st;
    *done = true;
    return NOERROR;
}

// A file made before free pages were given back is rebuilt once, right after its upgrade, so
// that it can give them back from now on (and shrinks to what it holds). VACUUM is atomic of
// its own; when it cannot run (another process is writing, the disk is full) the file keeps
// working as it is, reusing its free pages without giving them back.
void enableReclaim(DbFile& file) {
    {
        Stmt q(file, "PRAGMA auto_vacuum");
        if (q.status() || q.step() != SQLITE_ROW || q.integer(0) == 2) return;
    }
    if (file.exec("PRAGMA auto_vacuum=INCREMENTAL") == NOERROR) file.exec("VACUUM");
}

// One attempt at upgrading a file with no other connection to it, of this process or another:
// an engine of an earlier version holding it reads the schema version once, at its open, and
// would go on writing the file its own way (agents without run information of their own, notes
// without summaries). With SQLite's exclusive locking the upgrade's transaction takes the
// file's exclusive lock, which no connection gets while another has the file open (in WAL mode
// each keeps a shared lock on it from its first read on). *alone is false when another has it;
// nothing is changed then. The connection's locks are shared again when it returns.
STATUS upgradeAlone(DbFile& file, bool* alone, bool* done) {
    *alone = *done = false;
    STATUS st = file.exec("PRAGMA locking_mode=EXCLUSIVE");
    if (!st) {
        std::optional<Transaction> tx;
        st = beginWithoutWaiting(file, &tx, alone);
        if (!st && *alone) st = upgrade(file, *tx, done);
        tx.reset();
        if (!st && *done) enableReclaim(file);
    }
    // The exclusive lock goes with the next read after the mode is back.
    const STATUS back = file.exec("PRAGMA locking_mode=NORMAL; SELECT 1 FROM meta LIMIT 1");
    return st ? st : back;
}

// A pause before the next attempt at an upgrade that another connection kept from running (see
// upgradeAlone): a few milliseconds, longer each time and drawn apart, so that processes
// upgrading the file at the same moment pass one after the other. ERR_DB_IN_USE once the pauses
// add up to the busy timeout: the older engine still holds the file. Each pause counts as a call
// of "DbUpgrade:wait", where tests make it fail or let the holder go.
STATUS pauseForUpgrade(int attempt, int* waitedMs) {
    static CallSite site("DbUpgrade:wait");
    {
        CallScope scope(site);
        if (STATUS st = scope.injected()) return st;
    }
    if (*waitedMs >= kBusyTimeoutMs) return ERR_DB_IN_USE;
    const int base = 1 << std::min(attempt, 5);
    const int pause = base + static_cast<int>(randomBits() % static_cast<uint64_t>(base));
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    *waitedMs += pause;
    return NOERROR;
}

STATUS openFile(const std::string& path, std::shared_ptr<DbFile>* out) {
    if (auto f = liveFile(path)) {
        *out = f;
        return NOERROR;
    }
    STATUS st = checkHeader(path);
    if (st) return st;
    auto file = std::make_shared<DbFile>();
    file->path = path;
    // Taken before the connection can write to the file.
    KeptFileState kept = takeKeptFile(path);
    for (int attempt = 0, waitedMs = 0;; ++attempt) {
        if ((st = connect(*file, SQLITE_OPEN_READWRITE))) return st;
        if ((st = checkSchema(*file, kBaseSchemaCheck))) return st;
        int64_t version = 0;
        if ((st = schemaVersion(*file, &version))) return st;
        if (version <= 0) return ERR_CORRUPT;
        if (version > kSchemaVersion) return ERR_DB_NEWER;
        if (version == kSchemaVersion) break;
        bool alone = false, upgraded = false;
        if ((st = upgradeAlone(*file, &alone, &upgraded))) return st;
        if (alone) break;
        // Closed while it waits, so that it keeps no other process's upgrade waiting in turn.
        file->close();
        if ((st = pauseForUpgrade(attempt, &waitedMs))) return st;
    }
    if ((st = checkSchema(*file, kSchemaCheck))) return st;
    // The objects that ended processes made for notes they never stored go. Best effort: a file
    // that cannot be written now keeps them for a later open, and so does one that another
    // process is writing (the open does not wait for its write lock).
    int rc = sqlite3_busy_timeout(file->sql, 0);
    if (rc != SQLITE_OK) return sqlStatus(rc);
    if (reclaimAbandonedObjects(*file) != NOERROR) clearFailure();
    if ((rc = sqlite3_busy_timeout(file->sql, kBusyTimeoutMs)) != SQLITE_OK) return sqlStatus(rc);
    file->views = std::move(kept.views);
    file->liveDocuments = std::move(kept.liveDocuments);
    auto& files = openFiles();
    if (files.size() >= 64) {  // forget files closed since
        for (auto it = files.begin(); it != files.end();) it = it->second.expired() ? files.erase(it) : std::next(it);
    }
    files[path] = file;
    *out = std::move(file);
    return NOERROR;
}

STATUS addRefs(DbFile& file) {
    STATUS st = file.exec("CREATE TABLE IF NOT EXISTS refs(id INTEGER PRIMARY KEY, parent BLOB NOT NULL);"
                               "CREATE INDEX IF NOT EXISTS refs_by_parent ON refs(parent);"
                               "DELETE FROM refs;");
    if (st) return st;
    std::vector<std::pair<NOTEID, UNIVERSALNOTEID>> parents;
    {
        Stmt q(file, "SELECT id, items FROM notes WHERE deleted = 0");
        if ((st = q.status())) return st;
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            size_t size = 0;
            const uint8_t* items = q.blob(1, &size);
            UNIVERSALNOTEID parent;
            if (storedParent(items, size, &parent)) parents.emplace_back(static_cast<NOTEID>(q.integer(0)), parent);
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    for (const auto& p : parents)
        if ((st = indexParent(file, p.first, &p.second))) return st;
    return NOERROR;
}

STATUS addUnread(DbFile& file) {
    return file.exec(
                "CREATE TABLE IF NOT EXISTS unread(user TEXT PRIMARY KEY COLLATE NOCASE, ids BLOB NOT NULL,"
                " seen INTEGER NOT NULL) WITHOUT ROWID;");
}

STATUS narrowClassIndex(DbFile& file) {
    return file.exec(
                "DROP INDEX IF EXISTS notes_by_class;"
                "CREATE INDEX IF NOT EXISTS notes_special ON notes(class, modified) WHERE class >= 32768;");
}

// Stubs made by updating the note's row in place stay on the pages the note's body filled,
// one small row per page: taken out and put back, they are packed together.
STATUS packStubs(DbFile& file) {
    return file.exec(
                "CREATE TEMP TABLE packed_stubs AS SELECT * FROM notes WHERE deleted = 1;"
                "DELETE FROM notes WHERE deleted = 1;"
                "INSERT INTO notes SELECT * FROM temp.packed_stubs;"
                "DROP TABLE temp.packed_stubs;");
}

STATUS splitObjects(DbFile& file) {
    bool old = false;
    if (STATUS st = columnExists(file, "objects", "data", &old)) return st;
    if (!old) return file.exec("CREATE TABLE IF NOT EXISTS object_blocks(id INTEGER PRIMARY KEY, data BLOB NOT NULL);");
    return file.exec(
        "CREATE TABLE object_blocks(id INTEGER PRIMARY KEY, data BLOB NOT NULL);"
        "WITH RECURSIVE b(object, n) AS (SELECT id, 0 FROM objects WHERE length(data) > 0"
        " UNION ALL SELECT b.object, b.n + 1 FROM b JOIN objects o ON o.id = b.object"
        " WHERE (b.n + 1) * 65536 < length(o.data))"
        " INSERT INTO object_blocks(id, data)"
        " SELECT b.object * 65536 + b.n, substr(o.data, b.n * 65536 + 1, 65536) FROM b JOIN objects o ON o.id = b.object;"
        "ALTER TABLE objects ADD COLUMN size INTEGER NOT NULL DEFAULT 0;"
        "UPDATE objects SET size = length(data);"
        "ALTER TABLE objects DROP COLUMN data;");
}

STATUS objectsToFile(DbFile& file) {
    if (STATUS st = file.exec("CREATE TABLE IF NOT EXISTS object_extents(id INTEGER PRIMARY KEY,"
                              " pos INTEGER NOT NULL, length INTEGER NOT NULL);"))
        return st;
    bool blocks = false;
    if (STATUS st = tableExists(file, "object_blocks", &blocks)) return st;
    return blocks ? moveBlockRowsToFile(file) : NOERROR;
}

STATUS coverModifiedIndex(DbFile& file) {
    return file.exec(
                "DROP INDEX IF EXISTS notes_by_modified;"
                "CREATE INDEX IF NOT EXISTS notes_by_change ON notes(modified, class, deleted);");
}

// The replication cutoff interval of a new database: deletion stubs older than this many days
// are removed.
constexpr int64_t kDefaultCutoffDays = 90;

// Writes the schema, the database's identity and its icon note into a new, empty file.
STATUS initialise(DbFile& file, WORD createFlags, BYTE encryption, DWORD sizeLimit) {
    // First, while the file is empty: free pages can then be given back as the database goes.
    STATUS st = file.exec("PRAGMA auto_vacuum=INCREMENTAL");
    std::string pragma = "PRAGMA application_id=" + std::to_string(kApplicationId);
    if (!st) st = file.exec(pragma.c_str());
    if (st) return st;
    Transaction tx(file);
    if ((st = tx.status())) return st;
    if ((st = file.exec(kSchema))) return st;
    // The creation time; the database's identity is drawn at random (giveDatabaseId).
    const int64_t now = nowHundredths();
    TIMEDATE created = timedateFromHundredths(now);
    // The replica ID is a TIMEDATE too: the creation day with random bits for the time word,
    // so that databases created in the same instant still differ.
    TIMEDATE replica{{static_cast<DWORD>(randomBits()), created.Innards[1]}};
    unsigned char info[kInfoSize] = {};
    if ((st = setMeta(file, "schema_version", kSchemaVersion)) || (st = setMeta(file, "created", now)) ||
        (st = giveDatabaseId(file, now, nullptr)) ||
        (st = setMeta(file, "replica_id", (int64_t(replica.Innards[1]) << 32) | replica.Innards[0])) ||
        (st = setMetaBlob(file, "info", info, sizeof info)) || (st = setMeta(file, "options", 0)) ||
        (st = setMeta(file, "create_flags", createFlags)) ||
        (st = setMeta(file, "encryption", (createFlags & DB_CREATE_ENCRYPT) ? encryption : 0)) ||
        (st = setMeta(file, "size_limit", (createFlags & DB_CREATE_SIZE_LIMIT) ? sizeLimit : 0)) ||
        (st = setMeta(file, "replica_remove_days", kDefaultCutoffDays)))
        return st;
    // Every database has an icon note: the special note of class 0x0010.
    UNIVERSALNOTEID unid{{{static_cast<DWORD>(randomBits()), static_cast<DWORD>(randomBits() >> 32)}}, created};
    Stmt q(file,
           "INSERT INTO notes(id, unid, seq, seq_time, class, modified, added, items)"
           " VALUES(1, ?1, 1, ?2, ?3, ?2, ?2, x'')");
    if ((st = q.status())) return st;
    q.bind(1, &unid, sizeof unid).bind(2, now).bind(3, NOTE_CLASS_DEFAULT | NOTE_CLASS_ICON);
    if ((st = q.run())) return st;
    return tx.commit();
}

// Removes a database's log and shared-memory index (what is left of them is a failure's
// debris); 0 or the errno of the first that could not be removed.
int removeLog(const std::string& wal, const std::string& shm) {
    int walError = fs::remove(wal);
    int shmError = fs::remove(shm);
    if (walError == ENOENT) walError = 0;
    if (shmError == ENOENT) shmError = 0;
    return walError ? walError : shmError;
}

int removeLog(const std::string& path) { return removeLog(path + "-wal", path + "-shm"); }

// Removes the side file of a database's object bytes (best effort: a side file left behind
// holds no bytes that a new database's rows name).
void removeObjectFile(const std::string& path) { (void)fs::remove(path + "-objects"); }

}  // namespace

TempFileSet::~TempFileSet() {
    fs::remove(path);
    fs::remove(objects);
    removeLog(wal, shm);
}

// Creates the folders of a path below its root.
STATUS makeParents(const ResolvedPath& path) {
    std::string dir = path.base;
    size_t i = 0;
    const std::string& rel = path.relative;
    for (;;) {
        size_t slash = rel.find('/', i);
        if (slash == std::string::npos) return NOERROR;
        dir += "/" + rel.substr(i, slash - i);
        int error = fs::makeDir(dir, 0755);
        if (error && error != EEXIST) return fs::statusOf(error);
        struct stat sb;
        if (fs::stat(dir, &sb) != 0 || !S_ISDIR(sb.st_mode)) return ERR_BAD_PATH;
        i = slash + 1;
    }
}

namespace {

// Writes everything in a file's log into the file itself and flushes it: afterwards the file
// alone holds the database. The connection stays open.
STATUS foldLog(sqlite3* sql) {
    int rc = sqlite3_wal_checkpoint_v2(sql, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return rc == SQLITE_OK ? NOERROR : sqlStatus(rc);
}

// Before a database file is replaced: an existing log is folded into the old file first, so
// that removing it loses nothing should the replacement fail, and a log left without its file
// never meets the new one.
STATUS settleLog(const std::string& path) {
    struct stat sb;
    int error = fs::stat(path + "-wal", &sb);
    if (error == ENOENT) return fs::statusOf(removeLog(path));
    if (error) return fs::statusOf(error);
    error = fs::stat(path, &sb);
    if (error == 0 && sb.st_size > 0) {
        DbFile old;
        old.path = path;
        STATUS st = connect(old, SQLITE_OPEN_READWRITE);
        if (!st) st = foldLog(old.sql);
        if (!st) st = old.close();
        if (st) return st;
    } else if (error && error != ENOENT) {
        return fs::statusOf(error);
    }
    return fs::statusOf(removeLog(path));
}

}  // namespace

STATUS lockRoot(const ResolvedPath& path, fs::File* root) {
    int error = root->open(path.base.empty() ? "/" : path.base, O_RDONLY | O_DIRECTORY);
    if (!error) error = root->lockExclusive();
    return error ? fs::statusOf(error) : NOERROR;
}

STATUS placeNewDatabase(const std::string& temp, const ResolvedPath& path, bool overwrite, bool objectsPlaced,
                        const std::function<STATUS()>& underLock) {
    // Creators under one root take turns from here until the name is taken, so that a creator
    // that lost the race to another process finds the name taken and leaves it alone: the log
    // beside it is then the winner's live log, not debris to remove. The lock is the root's, not
    // the database's own folder's: a HotSync holds the lock of its user's folder, where the
    // mapping database is made, for its whole length.
    const std::string& absolute = path.absolute;
    fs::File root;
    if (STATUS st = lockRoot(path, &root)) return st;
    struct stat sb;
    int error;
    if (!overwrite) {
        error = fs::stat(absolute, &sb);
        if (error == 0) return ERR_DB_EXISTS;
        if (error != ENOENT) return fs::statusOf(error);
    }
    if (underLock)
        if (STATUS st = underLock()) return st;
    // A log without its file (the file deleted after a crash left the log) is removed; that of
    // a file being replaced is folded into it first.
    STATUS st = settleLog(absolute);
    // A damaged old database cannot have its log folded; it is replaced as it is.
    if (overwrite && (st == ERR_CORRUPT || st == ERR_NOT_A_DATABASE)) st = fs::statusOf(removeLog(absolute));
    if (st) return st;
    // The object bytes of a database deleted before go before the name is taken; those of a
    // database replaced go with it.
    if (!overwrite && !objectsPlaced) removeObjectFile(absolute);
    error = overwrite ? fs::rename(temp, absolute) : fs::link(temp, absolute);
    if (error) return error == EEXIST ? ERR_DB_EXISTS : fs::statusOf(error);
    if (overwrite && !objectsPlaced) removeObjectFile(absolute);
    fs::syncFolder(absolute);
    return NOERROR;
}

// Makes a new database file (EngDbCreate). It is built under a temporary name and moved into
// place whole, so that a failure or a crash never leaves a half-made database under the real
// name, nor takes the old one when it was to be replaced.
STATUS createDatabase(const ResolvedPath& path, bool overwrite, WORD createFlags, BYTE encryption, DWORD sizeLimit,
                      const std::function<STATUS(DbFile&)>& prepare) {
    if (path.relative.empty()) return ERR_DIRECTORY;
    if (STATUS st = checkDatabaseName(path)) return st;
    // What a dead process's creation or copy of the name left, whether or not the name is taken
    // (one killed after its link leaves a second name of the file).
    fs::removeLeftovers(path.absolute);
    struct stat sb;
    int error = fs::stat(path.absolute, &sb);
    if (error == 0) {
        if (S_ISDIR(sb.st_mode)) return ERR_DIRECTORY;
        if (!overwrite) return ERR_DB_EXISTS;
        if (!S_ISREG(sb.st_mode)) return ERR_NOT_A_DATABASE;
        if (liveFile(path.absolute)) return ERR_DB_IN_USE;
        // Only a database (sound or damaged) is replaced, never some other file, nor a file that
        // cannot be told.
        STATUS header = checkHeader(path.absolute);
        if (header != NOERROR && header != ERR_CORRUPT && header != ERR_NOEXIST) return header;
    } else if (error != ENOENT && error != ENOTDIR) {
        return fs::statusOf(error);
    }
    STATUS st = makeParents(path);
    if (st) return st;
    const TempFileSet temp(fs::tempName(path.absolute));
    {
        DbFile file;
        file.path = temp.path;
        st = connect(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, Journal::Build);
        if (!st) st = initialise(file, createFlags, encryption, sizeLimit);
        if (!st && prepare) st = prepare(file);
        // Marked for the write-ahead log, as every database in use is; closed with nothing left
        // in the log, so that the file alone holds the database.
        if (!st) st = setJournal(file, Journal::Wal);
        if (!st) st = file.close();
    }
    return st ? st : placeNewDatabase(temp.path, path, overwrite, false);
}

STATUS removeDatabaseFile(const ResolvedPath& path) {
    if (liveFile(path.absolute)) return ERR_DB_IN_USE;
    const std::string wal = path.absolute + "-wal", shm = path.absolute + "-shm";
    if (int error = fs::remove(path.absolute)) return fs::statusOf(error);
    // The database is gone with its file; a log or side file that stays behind is removed by
    // the next database made under the name.
    removeLog(wal, shm);
    removeObjectFile(path.absolute);
    fs::syncFolder(path.absolute);
    return NOERROR;
}

STATUS checkDatabaseHeader(const std::string& absolutePath) { return checkHeader(absolutePath); }

STATUS setMeta(DbFile& file, const char* key, int64_t value) {
    Stmt q(file, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
    if (STATUS st = q.status()) return st;
    q.bindText(1, key).bind(2, value);
    return q.run();
}

STATUS setMetaBlob(DbFile& file, const char* key, const void* bytes, size_t size) {
    Stmt q(file, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
    if (STATUS st = q.status()) return st;
    q.bindText(1, key).bind(2, bytes, size);
    return q.run();
}

namespace {

STATUS modifiedOf(DbFile& file, const char* sqlText, int64_t fallback, TIMEDATE* out) {
    if (!out) return NOERROR;
    int64_t modified;
    if (STATUS st = Stmt(file, sqlText).integerRow(fallback, &modified)) return st;
    *out = timedateFromHundredths(modified);
    return NOERROR;
}

}  // namespace

STATUS beginWithoutWaiting(DbFile& file, std::optional<Transaction>* tx, bool* begun) {
    *begun = false;
    int rc = sqlite3_busy_timeout(file.sql, 0);
    if (rc != SQLITE_OK) return sqlStatus(rc);
    tx->emplace(file);
    const STATUS st = (*tx)->status();
    if ((rc = sqlite3_busy_timeout(file.sql, kBusyTimeoutMs)) != SQLITE_OK) {
        tx->reset();
        return sqlStatus(rc);
    }
    if (st == NOERROR) {
        *begun = true;
        return NOERROR;
    }
    tx->reset();
    if (st != ERR_DB_IN_USE) return st;
    clearFailure();  // the lock was held: nothing failed
    return NOERROR;
}

STATUS databaseIdOf(DbFile& file, TIMEDATE* id) {
    int64_t stored = 0;
    Stmt q(file, "SELECT value FROM meta WHERE key = 'database_id'");
    STATUS st = q.status();
    if (st) return st;
    const int rc = q.step();
    if (rc == SQLITE_ROW) {
        stored = q.integer(0);
        *id = TIMEDATE{{static_cast<DWORD>(uint64_t(stored)), static_cast<DWORD>(uint64_t(stored) >> 32)}};
        return NOERROR;
    }
    if (rc != SQLITE_DONE) return sqlStatus(rc);
    // A file made before database IDs were drawn at random: its ID stays its creation stamp.
    if ((st = Stmt(file, "SELECT value FROM meta WHERE key = 'created'").integerRow(0, &stored))) return st;
    *id = timedateFromHundredths(stored);
    return NOERROR;
}

STATUS giveDatabaseId(DbFile& file, int64_t made, const TIMEDATE* other) {
    // The day it was made and a time of that day drawn at random (a valid TIMEDATE, whose time
    // is what GetCreated shows): never derived from a clock or a stamp, which replicas made from
    // one source in the same hundredth (or after a burst of saves) share.
    const TIMEDATE day = timedateFromHundredths(made);
    TIMEDATE id;
    do {
        id = TIMEDATE{{static_cast<DWORD>(randomBits() % kHundredthsPerDay), day.Innards[1]}};
    } while (other && id.Innards[0] == other->Innards[0] && id.Innards[1] == other->Innards[1]);
    return setMeta(file, "database_id", static_cast<int64_t>((uint64_t(id.Innards[1]) << 32) | id.Innards[0]));
}

STATUS modifiedTimes(DbFile& file, TIMEDATE* dataModified, TIMEDATE* designModified) {
    int64_t created = 0;
    STATUS st;
    if ((st = Stmt(file, "SELECT value FROM meta WHERE key = 'created'").integerRow(0, &created)) ||
        (st = modifiedOf(file, "SELECT modified FROM notes WHERE (class & 1) != 0 ORDER BY modified DESC LIMIT 1",
                         created, dataModified)) ||
        // The planner would rather walk the modified times of every document down to the
        // newest design note: the index of design notes by modification is named.
        (st = modifiedOf(file,
                         "SELECT modified FROM notes INDEXED BY notes_design_by_modified"
                         " WHERE (class & 32766) != 0 ORDER BY modified DESC LIMIT 1",
                         created, designModified)))
        return st;
    return NOERROR;
}

STATUS openDatabaseFile(const std::string& absolutePath, std::shared_ptr<DbFile>* out) {
    return openFile(absolutePath, out);
}

Database* findDatabase(DBHANDLE handle, STATUS* status, bool allowDirectory) {
    auto* db = find<Database>(handle, Kind::Database);
    if (!db) {
        *status = ERR_BAD_HANDLE;
        return nullptr;
    }
    if (db->directory && !allowDirectory) {
        *status = ERR_DIRECTORY;
        return nullptr;
    }
    // A transaction a failed rollback left open ends before the database is used again.
    if (db->file && (*status = db->file->settle())) return nullptr;
    return db;
}

STATUS nextStamp(DbFile& file, int64_t* stamp) {
    int64_t latest;
    if (!file.markedStamp(&latest))
        if (STATUS st = Stmt(file, "SELECT max(modified) FROM notes").integerRow(INT64_MIN, &latest)) return st;
    const int64_t now = nowHundredths();
    *stamp = latest >= now ? latest + 1 : now;
    return NOERROR;
}

STATUS uncommittedStampBound(DbFile& file, std::unique_ptr<Stmt>* held, int64_t* bound) {
    // A writer's stamp is later than every stamp committed when its write transaction began
    // (nextStamp), and no commit falls between that and its own.
    *held = std::make_unique<Stmt>(file, "SELECT max(modified) FROM notes");
    int64_t latest;
    if (STATUS st = (*held)->integerRow(INT64_MIN, &latest)) return st;
    *bound = latest == INT64_MIN ? 0 : latest + 1;
    return NOERROR;
}

STATUS uncommittedStampBound(DbFile& file, int64_t* bound) {
    std::unique_ptr<Stmt> held;
    return uncommittedStampBound(file, &held, bound);
}

int64_t sinceBound(const TIMEDATE& since) {
    DWORD time = since.Innards[0];
    DWORD date = since.Innards[1] & 0xFFFFFF;
    if (time == 0xFFFFFFFFu && date == 0xFFFFFF) return INT64_MIN;  // wildcard: everything
    if (time == 0xFFFFFFFFu || time >= kHundredthsPerDay) time = 0;  // date only: from its start
    return (static_cast<int64_t>(date) - kUnixEpochJulianDay) * kHundredthsPerDay + time;
}

}  // namespace eng

