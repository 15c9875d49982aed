// Database files: one SQLite file per database in WAL mode, opened, created and deleted here;
// database and directory handles.
#include "security.h"
#include "storage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace {

// "PNDB": marks an SQLite file as one of the engine's databases.
constexpr int32_t kApplicationId = 0x504E4442;
// Version of the schema below; a file of a later version is refused, an earlier one is
// upgraded on open (version 2 added the refs table, version 3 the unread table).
constexpr int64_t kSchemaVersion = 4;
constexpr int kBusyTimeoutMs = 10000;
constexpr size_t kInfoSize = 128;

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
    " items BLOB);"                  // the items, serialised (item.cpp)
    "CREATE INDEX notes_by_modified ON notes(modified);"
    // Special notes only (the default bit 0x8000): documents never write to it.
    "CREATE INDEX notes_special ON notes(class, modified) WHERE class >= 32768;"
    "CREATE INDEX notes_design ON notes(class, title) WHERE title IS NOT NULL;"
    "CREATE TABLE objects("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " class INTEGER NOT NULL,"
    " privileges INTEGER NOT NULL,"
    " data BLOB NOT NULL);"
    "CREATE TABLE refs("                 // parents of live notes that are responses (response.cpp)
    " id INTEGER PRIMARY KEY,"           // the response's note ID
    " parent BLOB NOT NULL);"            // the universal ID its first "$REF" names
    "CREATE INDEX refs_by_parent ON refs(parent);"
    "CREATE TABLE unread("
    " user TEXT PRIMARY KEY COLLATE NOCASE,"  // canonical user name
    " ids BLOB NOT NULL,"                     // unread note IDs, ascending DWORDs
    " seen INTEGER NOT NULL) WITHOUT ROWID;"; // documents added at or after this stamp are unread

// Version 2: the parent index, filled from the stored notes.
STATUS addRefs(DbFile& file);
// Version 3: per-user unread tables.
STATUS addUnread(DbFile& file);
// Version 4: the class index holds the special notes only.
STATUS narrowClassIndex(DbFile& file);

// What each version adds to the one before (index 0: from 1 to 2), run inside one transaction.
STATUS (*const kUpgrades[])(DbFile&) = {addRefs, addUnread, narrowClassIndex};
static_assert(sizeof kUpgrades / sizeof kUpgrades[0] == kSchemaVersion - 1, "one upgrade per version");

std::map<std::string, std::weak_ptr<DbFile>>& openFiles() {
    static auto* files = new std::map<std::string, std::weak_ptr<DbFile>>();  // never destroyed, as the handle table
    return *files;
}

std::shared_ptr<DbFile> liveFile(const std::string& path) {
    auto& files = openFiles();
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    std::shared_ptr<DbFile> f = it->second.lock();
    if (!f) files.erase(it);
    return f;
}

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Looks at the file's header before SQLite does: refuses files that are not the engine's
// databases and files cut short.
STATUS checkHeader(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ERR_NOEXIST : ERR_IO;
    unsigned char h[100];
    ssize_t n = ::pread(fd, h, sizeof h, 0);
    struct stat sb;
    int statRc = ::fstat(fd, &sb);
    ::close(fd);
    if (n < 0 || statRc != 0) return ERR_IO;
    if (n < static_cast<ssize_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) return ERR_NOT_A_DATABASE;
    if (static_cast<int32_t>(bigEndian32(h + 68)) != kApplicationId) return ERR_NOT_A_DATABASE;
    uint32_t pageSize = (uint32_t(h[16]) << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    uint32_t pages = bigEndian32(h + 28);
    bool sizeValid = pages != 0 && bigEndian32(h + 24) == bigEndian32(h + 92);
    struct stat wal;
    bool walPending = ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
    if (sizeValid && !walPending && static_cast<uint64_t>(sb.st_size) < uint64_t(pages) * pageSize)
        return ERR_CORRUPT;
    return NOERROR;
}

STATUS exec(sqlite3* db, const char* sqlText) {
    return sqlStatus(sqlite3_exec(db, sqlText, nullptr, nullptr, nullptr));
}

// Opens a connection to an SQLite file with the engine's settings.
STATUS connect(const std::string& path, int flags, sqlite3** out) {
    *out = nullptr;
    sqlite3* db = nullptr;
    // Every use of a connection happens under the engine lock, so SQLite's own locking of the
    // connection would only repeat it.
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return rc == SQLITE_CANTOPEN ? ERR_IO : sqlStatus(rc);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    bool wal = false;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(st, 0);
        wal = mode && std::strcmp(reinterpret_cast<const char*>(mode), "wal") == 0;
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    STATUS status = sqlStatus(rc);
    if (!status && !wal) status = ERR_IO;
    if (!status) status = exec(db, "PRAGMA synchronous=NORMAL");
    if (status) {
        sqlite3_close(db);
        return status;
    }
    *out = db;
    return NOERROR;
}

STATUS setMeta(DbFile& file, const char* key, int64_t value);

// Brings a file of an earlier schema version up to this one, in one transaction. The version
// is read again inside it: another process may have done the work meanwhile.
STATUS upgrade(DbFile& file) {
    Transaction tx(file);
    STATUS st = tx.status();
    if (st) return st;
    int64_t version = 0;
    {
        Stmt q(file, "SELECT value FROM meta WHERE key = 'schema_version'");
        if ((st = q.status())) return st;
        if (q.step() == SQLITE_ROW) version = q.integer(0);
    }
    if (version >= kSchemaVersion) return NOERROR;
    if (version <= 0) return ERR_CORRUPT;
    for (int64_t v = version; v < kSchemaVersion; ++v)
        if ((st = kUpgrades[v - 1](file))) return st;
    if ((st = setMeta(file, "schema_version", kSchemaVersion))) return st;
    return tx.commit();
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
    st = connect(path, SQLITE_OPEN_READWRITE, &file->sql);
    if (st) return st;
    int64_t version = 0;
    {
        Stmt q(*file, "SELECT value FROM meta WHERE key = 'schema_version'");
        if ((st = q.status())) return st;
        int rc = q.step();
        if (rc == SQLITE_ROW)
            version = q.integer(0);
        else if (rc != SQLITE_DONE)
            return sqlStatus(rc);
    }
    if (version <= 0) return ERR_CORRUPT;
    if (version > kSchemaVersion) return ERR_DB_NEWER;
    if (version < kSchemaVersion && (st = upgrade(*file))) return st;
    auto& files = openFiles();
    if (files.size() >= 64) {  // forget files closed since
        for (auto it = files.begin(); it != files.end();) it = it->second.expired() ? files.erase(it) : std::next(it);
    }
    files[path] = file;
    *out = std::move(file);
    return NOERROR;
}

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

STATUS addRefs(DbFile& file) {
    STATUS st = exec(file.sql, "CREATE TABLE IF NOT EXISTS refs(id INTEGER PRIMARY KEY, parent BLOB NOT NULL);"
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
    return exec(file.sql,
                "CREATE TABLE IF NOT EXISTS unread(user TEXT PRIMARY KEY COLLATE NOCASE, ids BLOB NOT NULL,"
                " seen INTEGER NOT NULL) WITHOUT ROWID;");
}

STATUS narrowClassIndex(DbFile& file) {
    return exec(file.sql,
                "DROP INDEX IF EXISTS notes_by_class;"
                "CREATE INDEX IF NOT EXISTS notes_special ON notes(class, modified) WHERE class >= 32768;");
}

// Writes the schema, the database's identity and its icon note into a new, empty file.
STATUS initialise(DbFile& file, WORD createFlags, BYTE encryption, DWORD sizeLimit) {
    std::string pragma = "PRAGMA application_id=" + std::to_string(kApplicationId);
    STATUS st = exec(file.sql, pragma.c_str());
    if (st) return st;
    Transaction tx(file);
    if ((st = tx.status())) return st;
    if ((st = exec(file.sql, kSchema))) return st;
    int64_t now = nowHundredths();
    TIMEDATE created = timedateFromHundredths(now);
    // The replica ID is a TIMEDATE too: the creation day with random bits for the time word,
    // so that databases created in the same instant still differ.
    TIMEDATE replica{{static_cast<DWORD>(randomBits()), created.Innards[1]}};
    unsigned char info[kInfoSize] = {};
    if ((st = setMeta(file, "schema_version", kSchemaVersion)) || (st = setMeta(file, "created", now)) ||
        (st = setMeta(file, "replica_id", (int64_t(replica.Innards[1]) << 32) | replica.Innards[0])) ||
        (st = setMetaBlob(file, "info", info, sizeof info)) || (st = setMeta(file, "options", 0)) ||
        (st = setMeta(file, "create_flags", createFlags)) ||
        (st = setMeta(file, "encryption", (createFlags & DB_CREATE_ENCRYPT) ? encryption : 0)) ||
        (st = setMeta(file, "size_limit", (createFlags & DB_CREATE_SIZE_LIMIT) ? sizeLimit : 0)))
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

void removeFileSet(const std::string& path) {
    ::unlink(path.c_str());
    ::unlink((path + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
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
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return ERR_IO;
        struct stat sb;
        if (::stat(dir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return ERR_BAD_PATH;
        i = slash + 1;
    }
}

STATUS modifiedOf(DbFile& file, const char* sqlText, int64_t fallback, TIMEDATE* out) {
    if (!out) return NOERROR;
    Stmt q(file, sqlText);
    if (STATUS st = q.status()) return st;
    int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlStatus(rc);
    *out = timedateFromHundredths(rc == SQLITE_ROW ? q.integer(0) : fallback);
    return NOERROR;
}

STATUS openPath(const char* netPath, WORD options, DBHANDLE* handle, TIMEDATE* dataModified,
                TIMEDATE* designModified) {
    if (!handle) return ERR_BAD_PARAM;
    *handle = NULLHANDLE;
    auto db = std::make_unique<Database>();
    STATUS st = resolveNetPath(netPath, &db->path);
    if (st) return st;
    db->options = options;
    struct stat sb;
    if (::stat(db->path.absolute.c_str(), &sb) != 0) return errno == ENOENT || errno == ENOTDIR ? ERR_NOEXIST : ERR_IO;
    if (S_ISDIR(sb.st_mode)) {
        db->directory = true;
    } else {
        if (!S_ISREG(sb.st_mode)) return ERR_NOT_A_DATABASE;
        if ((st = openFile(db->path.absolute, &db->file))) return st;
        int64_t created = 0;
        {
            Stmt q(*db->file, "SELECT value FROM meta WHERE key = 'created'");
            if ((st = q.status())) return st;
            if (q.step() == SQLITE_ROW) created = q.integer(0);
        }
        if ((st = modifiedOf(*db->file,
                             "SELECT modified FROM notes WHERE (class & 1) != 0 ORDER BY modified DESC LIMIT 1",
                             created, dataModified)) ||
            (st = modifiedOf(*db->file,
                             "SELECT modified FROM notes WHERE (class & 32766) != 0 ORDER BY modified DESC LIMIT 1",
                             created, designModified)))
            return st;
    }
    // Opening a database or reaching a server needs the user's ID open (password prompt).
    if ((!db->directory || !db->path.server.empty()) && (st = sec::unlockForOpen())) return st;
    DHANDLE h = addHandle(Kind::Database, std::move(db));
    if (h == NULLHANDLE) return ERR_MEMORY;
    *handle = h;
    return NOERROR;
}

// Looks for the database with a replica ID in a folder and the folders below it.
bool findReplica(const std::string& dir, const std::string& relative, int64_t replica, int depth, std::string* found) {
    if (depth > 16) return false;
    for (const std::string& name : folderEntries(dir)) {
        std::string path = dir + "/" + name;
        std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat sb;
        if (::lstat(path.c_str(), &sb) != 0) continue;
        if (S_ISDIR(sb.st_mode)) {
            if (findReplica(path, rel, replica, depth + 1, found)) return true;
            continue;
        }
        if (!S_ISREG(sb.st_mode) || checkHeader(path) != NOERROR) continue;
        std::shared_ptr<DbFile> file;
        if (openFile(path, &file) != NOERROR) continue;
        Stmt q(*file, "SELECT value FROM meta WHERE key = 'replica_id'");
        if (q.status() == NOERROR && q.step() == SQLITE_ROW && q.integer(0) == replica) {
            *found = rel;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- SQLite helpers ---------------------------------------------------------------------------

STATUS sqlStatus(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return NOERROR;
    case SQLITE_NOMEM:
        return ERR_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:  // a table or column missing: the file is damaged
    case SQLITE_SCHEMA:
    case SQLITE_FORMAT:
        return ERR_CORRUPT;
    case SQLITE_NOTADB:
        return ERR_NOT_A_DATABASE;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERR_DB_IN_USE;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return ERR_BAD_PARAM;
    case SQLITE_TOOBIG:
        return ERR_TOO_BIG;
    default:
        return ERR_IO;
    }
}

DbFile::~DbFile() {
    for (auto& s : statements_) sqlite3_finalize(s.second);
    if (sql) sqlite3_close(sql);
}

sqlite3_stmt* DbFile::statement(const char* sqlText, int* rc) {
    auto it = statements_.find(sqlText);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    *rc = sqlite3_prepare_v3(sql, sqlText, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (*rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    statements_.emplace(sqlText, st);
    return st;
}

bool CommitMark::operator==(const CommitMark& other) const {
    return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

bool DbFile::commitMark(CommitMark* mark) {
    // The WAL index starts with two copies of its header; a writer updates the second copy,
    // then the first. Both read alike: no commit was under way.
    constexpr int kIndexRegion = 32768;
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(sql, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
        f->pMethods->iVersion < 2 || !f->pMethods->xShmMap)
        return false;
    void volatile* region = nullptr;
    if (f->pMethods->xShmMap(f, 0, kIndexRegion, 0, &region) != SQLITE_OK || !region) return false;
    // Another process writes the header while this one reads it: the copies are taken apart,
    // with a fence between them, and compared.
    const auto* header = static_cast<const uint8_t*>(const_cast<void*>(region));
    uint8_t second[sizeof mark->bytes];
    std::atomic_thread_fence(std::memory_order_acquire);
    std::memcpy(mark->bytes, header, sizeof mark->bytes);
    std::atomic_thread_fence(std::memory_order_acquire);
    std::memcpy(second, header + sizeof second, sizeof second);
    return std::memcmp(mark->bytes, second, sizeof second) == 0;
}

Stmt::~Stmt() {
    if (st_) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
}

Stmt& Stmt::bind(int index, int64_t value) {
    if (st_) sqlite3_bind_int64(st_, index, value);
    return *this;
}

Stmt& Stmt::bind(int index, const void* bytes, size_t size) {
    if (!st_) return *this;
    if (!bytes)
        sqlite3_bind_null(st_, index);
    else
        sqlite3_bind_blob64(st_, index, size ? bytes : "", size, SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::bindStatic(int index, const void* bytes, size_t size) {
    if (st_) sqlite3_bind_blob64(st_, index, size ? bytes : "", size, SQLITE_STATIC);
    return *this;
}

Stmt& Stmt::bindText(int index, const std::string& text) {
    if (st_) sqlite3_bind_text64(st_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Stmt& Stmt::bindNull(int index) {
    if (st_) sqlite3_bind_null(st_, index);
    return *this;
}

int Stmt::step() {
    if (!st_) return rc_ == SQLITE_OK ? SQLITE_MISUSE : rc_;
    return sqlite3_step(st_);
}

STATUS Stmt::run() {
    int rc = step();
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return NOERROR;
    return sqlStatus(rc);
}

const uint8_t* Stmt::blob(int column, size_t* size) const {
    const void* p = sqlite3_column_blob(st_, column);
    *size = static_cast<size_t>(sqlite3_column_bytes(st_, column));
    return static_cast<const uint8_t*>(p);
}

std::string Stmt::text(int column) const {
    const unsigned char* p = sqlite3_column_text(st_, column);
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st_, column)));
}

// The transaction statements are prepared once per file, like the others: a note's save
// does not parse them again.
Transaction::Transaction(DbFile& file) : file_(file) {
    status_ = Stmt(file, "BEGIN IMMEDIATE").run();
    open_ = status_ == NOERROR;
}

Transaction::~Transaction() {
    if (open_) Stmt(file_, "ROLLBACK").run();
}

STATUS Transaction::commit() {
    if (!open_) return status_ ? status_ : ERR_BAD_PARAM;
    const STATUS st = Stmt(file_, "COMMIT").run();
    if (st) return st;  // still open: the destructor rolls back
    open_ = false;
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
    *status = NOERROR;
    return db;
}

STATUS nextStamp(DbFile& file, int64_t* stamp) {
    Stmt q(file, "SELECT max(modified) FROM notes");
    if (STATUS st = q.status()) return st;
    int rc = q.step();
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    int64_t now = nowHundredths();
    *stamp = (!q.isNull(0) && q.integer(0) >= now) ? q.integer(0) + 1 : now;
    return NOERROR;
}

int64_t sinceBound(const TIMEDATE& since) {
    DWORD time = since.Innards[0];
    DWORD date = since.Innards[1] & 0xFFFFFF;
    if (time == 0xFFFFFFFFu && date == 0xFFFFFF) return INT64_MIN;  // wildcard: everything
    if (time == 0xFFFFFFFFu || time >= kHundredthsPerDay) time = 0;  // date only: from its start
    return (static_cast<int64_t>(date) - kUnixEpochJulianDay) * kHundredthsPerDay + time;
}

uint64_t randomBits() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

}  // namespace eng

extern "C" {

STATUS EngDbOpen(const char* netPath, DBHANDLE* db) {
    ENG_ENTRY("EngDbOpen");
    return eng::openPath(netPath, 0, db, nullptr, nullptr);
}

STATUS EngDbOpenEx(const char* netPath, WORD options, DHANDLE names, const TIMEDATE* since, DBHANDLE* db,
                   TIMEDATE* dataModified, TIMEDATE* designModified) {
    ENG_ENTRY("EngDbOpenEx");
    (void)names;
    (void)since;
    return eng::openPath(netPath, options, db, dataModified, designModified);
}

STATUS EngDbClose(DBHANDLE db) {
    ENG_ENTRY("EngDbClose");
    if (!eng::find<eng::Database>(db, eng::Kind::Database)) return ERR_BAD_HANDLE;
    eng::removeHandle(db);
    return NOERROR;
}

STATUS EngDbGetPathKind(DBHANDLE db, WORD* kind) {
    ENG_ENTRY("EngDbGetPathKind");
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st, true);
    if (!d) return st;
    if (!kind) return ERR_BAD_PARAM;
    *kind = d->directory ? DB_KIND_DIRECTORY : DB_KIND_DATABASE;
    return NOERROR;
}

STATUS EngDbGetPath(DBHANDLE db, char* canonical, char* expanded) {
    ENG_ENTRY("EngDbGetPath");
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st, true);
    if (!d) return st;
    std::string canon = eng::canonicalNetPath(d->path);
    std::string full = d->path.server.empty() ? d->path.absolute : d->path.server + "!!" + d->path.absolute;
    if ((canonical && canon.size() >= NET_PATH_SIZE) || (expanded && full.size() >= NET_PATH_SIZE))
        return ERR_PATH_TOO_LONG;
    if (canonical) eng::copyText(canon, canonical, NET_PATH_SIZE);
    if (expanded) eng::copyText(full, expanded, NET_PATH_SIZE);
    return NOERROR;
}

STATUS EngDbGetBuildVersion(DBHANDLE db, WORD* version) {
    ENG_ENTRY("EngDbGetBuildVersion");
    STATUS st;
    if (!eng::findDatabase(db, &st, true)) return st;
    if (!version) return ERR_BAD_PARAM;
    *version = eng::kBuildVersion;
    return NOERROR;
}

STATUS EngDbFindByReplicaId(DBHANDLE directory, const TIMEDATE* replicaId, char* path, WORD size) {
    ENG_ENTRY("EngDbFindByReplicaId");
    if (path && size) path[0] = 0;
    STATUS st;
    eng::Database* d = eng::findDatabase(directory, &st, true);
    if (!d) return st;
    if (!d->directory) return ERR_BAD_PARAM;
    if (!replicaId || !path || size == 0) return ERR_BAD_PARAM;
    int64_t wanted = (int64_t(replicaId->Innards[1]) << 32) | replicaId->Innards[0];
    std::string found;
    if (!eng::findReplica(d->path.absolute, d->path.relative, wanted, 0, &found)) return ERR_NOEXIST;
    if (found.size() >= size) return ERR_PATH_TOO_LONG;
    eng::copyText(found, path, size);
    return NOERROR;
}

STATUS EngDbCreate(const char* netPath, WORD fileClass, BOOL overwrite, WORD createFlags, BYTE encryption,
                   DWORD sizeLimit) {
    ENG_ENTRY("EngDbCreate");
    (void)fileClass;
    eng::ResolvedPath path;
    STATUS st = eng::resolveNetPath(netPath, &path);
    if (st) return st;
    if (path.relative.empty()) return ERR_DIRECTORY;
    struct stat sb;
    if (::stat(path.absolute.c_str(), &sb) == 0) {
        if (S_ISDIR(sb.st_mode)) return ERR_DIRECTORY;
        if (!overwrite) return ERR_DB_EXISTS;
        if (!S_ISREG(sb.st_mode)) return ERR_NOT_A_DATABASE;
        if (eng::liveFile(path.absolute)) return ERR_DB_IN_USE;
        // Only a database (sound or damaged) is replaced, never some other file.
        if (eng::checkHeader(path.absolute) == ERR_NOT_A_DATABASE) return ERR_NOT_A_DATABASE;
    }
    if ((st = eng::makeParents(path))) return st;
    // Built under a temporary name and moved into place whole, so that a failure or a crash
    // never leaves a half-made database under the real name.
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".new-%d-%08x", static_cast<int>(::getpid()),
                  static_cast<unsigned>(eng::randomBits()));
    std::string temp = path.absolute + suffix;
    {
        eng::DbFile file;
        file.path = temp;
        st = eng::connect(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &file.sql);
        if (!st) st = eng::initialise(file, createFlags, encryption, sizeLimit);
    }
    if (!st) {
        if (overwrite) {
            ::unlink((path.absolute + "-wal").c_str());
            ::unlink((path.absolute + "-shm").c_str());
            if (::rename(temp.c_str(), path.absolute.c_str()) != 0) st = ERR_IO;
        } else if (::link(temp.c_str(), path.absolute.c_str()) != 0) {
            st = errno == EEXIST ? ERR_DB_EXISTS : ERR_IO;
        }
    }
    eng::removeFileSet(temp);
    return st;
}

STATUS EngDbDelete(const char* netPath) {
    ENG_ENTRY("EngDbDelete");
    eng::ResolvedPath path;
    STATUS st = eng::resolveNetPath(netPath, &path);
    if (st) return st;
    struct stat sb;
    if (::stat(path.absolute.c_str(), &sb) != 0) return errno == ENOENT || errno == ENOTDIR ? ERR_NOEXIST : ERR_IO;
    if (S_ISDIR(sb.st_mode)) return ERR_DIRECTORY;
    if (!S_ISREG(sb.st_mode) || eng::checkHeader(path.absolute) == ERR_NOT_A_DATABASE) return ERR_NOT_A_DATABASE;
    if (eng::liveFile(path.absolute)) return ERR_DB_IN_USE;
    if (::unlink(path.absolute.c_str()) != 0) return ERR_IO;
    ::unlink((path.absolute + "-wal").c_str());
    ::unlink((path.absolute + "-shm").c_str());
    return NOERROR;
}

}  // extern "C"
