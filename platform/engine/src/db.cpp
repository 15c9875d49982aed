// Database files: one SQLite file per database in WAL mode, opened, created and deleted here;
// database and directory handles.
#include "security.h"
#include "storage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Opens the file's connection with the engine's settings.
STATUS connect(DbFile& file, int flags) {
    // Every use of a connection happens under the engine lock, so SQLite's own locking of the
    // connection would only repeat it.
    int rc = sqlite3_open_v2(file.path.c_str(), &file.sql, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return rc == SQLITE_CANTOPEN ? ERR_IO : sqlStatus(rc);  // the file closes it
    if ((rc = sqlite3_busy_timeout(file.sql, kBusyTimeoutMs)) != SQLITE_OK) return sqlStatus(rc);
    {
        Stmt q(file, "PRAGMA journal_mode=WAL");
        if (STATUS st = q.row(ERR_IO)) return st;
        if (q.text(0) != "wal") return ERR_IO;
    }
    return file.exec("PRAGMA synchronous=NORMAL");
}

// The tables and columns every version of the schema has, and those this version adds: a file
// that lacks one is damaged, and no statement of the engine meets a missing table or index.
const char* const kBaseSchemaCheck =
    "WITH need(t, c) AS (VALUES ('meta', 'key'), ('meta', 'value'), ('notes', 'id'), ('notes', 'unid'),"
    " ('notes', 'seq'), ('notes', 'seq_time'), ('notes', 'class'), ('notes', 'modified'), ('notes', 'added'),"
    " ('notes', 'deleted'), ('notes', 'privileges'), ('notes', 'flags'), ('notes', 'title'), ('notes', 'items'),"
    " ('objects', 'id'), ('objects', 'class'), ('objects', 'privileges'), ('objects', 'data'))"
    " SELECT count(*) FROM need WHERE NOT EXISTS (SELECT 1 FROM pragma_table_info(need.t) AS p WHERE p.name = need.c)";
const char* const kSchemaCheck =
    "SELECT (WITH need(t, c) AS (VALUES ('refs', 'id'), ('refs', 'parent'), ('unread', 'user'), ('unread', 'ids'),"
    " ('unread', 'seen'))"
    " SELECT count(*) FROM need WHERE NOT EXISTS (SELECT 1 FROM pragma_table_info(need.t) AS p WHERE p.name = need.c))"
    " + 4 - (SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name IN"
    " ('notes_by_modified', 'notes_special', 'notes_design', 'refs_by_parent'))";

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

STATUS setMeta(DbFile& file, const char* key, int64_t value);

// Brings a file of an earlier schema version up to this one, in one transaction. The version
// is read again inside it: another process may have done the work meanwhile.
STATUS upgrade(DbFile& file) {
    Transaction tx(file);
    STATUS st = tx.status();
    if (st) return st;
    int64_t version = 0;
    if ((st = schemaVersion(file, &version))) return st;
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
    if ((st = connect(*file, SQLITE_OPEN_READWRITE))) return st;
    if ((st = checkSchema(*file, kBaseSchemaCheck))) return st;
    int64_t version = 0;
    if ((st = schemaVersion(*file, &version))) return st;
    if (version <= 0) return ERR_CORRUPT;
    if (version > kSchemaVersion) return ERR_DB_NEWER;
    if (version < kSchemaVersion && (st = upgrade(*file))) return st;
    if ((st = checkSchema(*file, kSchemaCheck))) return st;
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

// Writes the schema, the database's identity and its icon note into a new, empty file.
STATUS initialise(DbFile& file, WORD createFlags, BYTE encryption, DWORD sizeLimit) {
    std::string pragma = "PRAGMA application_id=" + std::to_string(kApplicationId);
    STATUS st = file.exec(pragma.c_str());
    if (st) return st;
    Transaction tx(file);
    if ((st = tx.status())) return st;
    if ((st = file.exec(kSchema))) return st;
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

// A database file made under a temporary name: the file and its companions go with the object,
// whether the call succeeded (the file was linked or moved into place) or not.
struct TempFileSet {
    explicit TempFileSet(std::string p) : path(std::move(p)), wal(path + "-wal"), shm(path + "-shm") {}
    ~TempFileSet() {
        ::unlink(path.c_str());
        ::unlink(wal.c_str());
        ::unlink(shm.c_str());
    }
    TempFileSet(const TempFileSet&) = delete;
    TempFileSet& operator=(const TempFileSet&) = delete;
    const std::string path, wal, shm;
};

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
    int64_t modified;
    if (STATUS st = Stmt(file, sqlText).integerRow(fallback, &modified)) return st;
    *out = timedateFromHundredths(modified);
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
        if ((st = Stmt(*db->file, "SELECT value FROM meta WHERE key = 'created'").integerRow(0, &created)) ||
            (st = modifiedOf(*db->file,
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

// Looks for the database with a replica ID in a folder and the folders below it: its path
// relative to the folder's root.
bool findReplica(const Database& dir, int64_t replica, std::string* found) {
    return walkFiles(dir.path.absolute, true, [&](const std::string& relative, const std::string& path) {
        std::shared_ptr<DbFile> file;
        if (checkHeader(path) != NOERROR || openFile(path, &file) != NOERROR) return false;
        // A file that cannot be read is passed over, as one that is no database.
        int64_t id = 0;
        if (Stmt(*file, "SELECT value FROM meta WHERE key = 'replica_id'").integerRow(0, &id) != NOERROR || id != replica)
            return false;
        *found = dir.path.relative.empty() ? relative : dir.path.relative + "/" + relative;
        return true;
    });
}

}  // namespace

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
    if (STATUS st = Stmt(file, "SELECT max(modified) FROM notes").integerRow(INT64_MIN, &latest)) return st;
    const int64_t now = nowHundredths();
    *stamp = latest >= now ? latest + 1 : now;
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

STATUS EngDbOpen(const char* netPath, DBHANDLE* db) try {
    ENG_ENTRY("EngDbOpen");
    return eng::openPath(netPath, 0, db, nullptr, nullptr);
} ENG_CATCH

STATUS EngDbOpenEx(const char* netPath, WORD options, DHANDLE names, const TIMEDATE* since, DBHANDLE* db,
                   TIMEDATE* dataModified, TIMEDATE* designModified) try {
    ENG_ENTRY("EngDbOpenEx");
    (void)names;
    (void)since;
    return eng::openPath(netPath, options, db, dataModified, designModified);
} ENG_CATCH

STATUS EngDbClose(DBHANDLE db) try {
    ENG_ENTRY("EngDbClose");
    if (!eng::find<eng::Database>(db, eng::Kind::Database)) return ERR_BAD_HANDLE;
    eng::removeHandle(db);
    return NOERROR;
} ENG_CATCH

STATUS EngDbGetPathKind(DBHANDLE db, WORD* kind) try {
    ENG_ENTRY("EngDbGetPathKind");
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st, true);
    if (!d) return st;
    if (!kind) return ERR_BAD_PARAM;
    *kind = d->directory ? DB_KIND_DIRECTORY : DB_KIND_DATABASE;
    return NOERROR;
} ENG_CATCH

STATUS EngDbGetPath(DBHANDLE db, char* canonical, char* expanded) try {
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
} ENG_CATCH

STATUS EngDbGetBuildVersion(DBHANDLE db, WORD* version) try {
    ENG_ENTRY("EngDbGetBuildVersion");
    STATUS st;
    if (!eng::findDatabase(db, &st, true)) return st;
    if (!version) return ERR_BAD_PARAM;
    *version = eng::kBuildVersion;
    return NOERROR;
} ENG_CATCH

STATUS EngDbFindByReplicaId(DBHANDLE directory, const TIMEDATE* replicaId, char* path, WORD size) try {
    ENG_ENTRY("EngDbFindByReplicaId");
    if (path && size) path[0] = 0;
    STATUS st;
    eng::Database* d = eng::findDatabase(directory, &st, true);
    if (!d) return st;
    if (!d->directory) return ERR_BAD_PARAM;
    if (!replicaId || !path || size == 0) return ERR_BAD_PARAM;
    int64_t wanted = (int64_t(replicaId->Innards[1]) << 32) | replicaId->Innards[0];
    std::string found;
    if (!eng::findReplica(*d, wanted, &found)) return ERR_NOEXIST;
    if (found.size() >= size) return ERR_PATH_TOO_LONG;
    eng::copyText(found, path, size);
    return NOERROR;
} ENG_CATCH

STATUS EngDbCreate(const char* netPath, WORD fileClass, BOOL overwrite, WORD createFlags, BYTE encryption,
                   DWORD sizeLimit) try {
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
    const eng::TempFileSet temp(path.absolute + suffix);
    {
        eng::DbFile file;
        file.path = temp.path;
        st = eng::connect(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!st) st = eng::initialise(file, createFlags, encryption, sizeLimit);
    }
    if (st) return st;
    if (overwrite) {
        const std::string wal = path.absolute + "-wal", shm = path.absolute + "-shm";
        ::unlink(wal.c_str());
        ::unlink(shm.c_str());
        if (::rename(temp.path.c_str(), path.absolute.c_str()) != 0) return ERR_IO;
    } else if (::link(temp.path.c_str(), path.absolute.c_str()) != 0) {
        return errno == EEXIST ? ERR_DB_EXISTS : ERR_IO;
    }
    return NOERROR;
} ENG_CATCH

STATUS EngDbDelete(const char* netPath) try {
    ENG_ENTRY("EngDbDelete");
    eng::ResolvedPath path;
    STATUS st = eng::resolveNetPath(netPath, &path);
    if (st) return st;
    struct stat sb;
    if (::stat(path.absolute.c_str(), &sb) != 0) return errno == ENOENT || errno == ENOTDIR ? ERR_NOEXIST : ERR_IO;
    if (S_ISDIR(sb.st_mode)) return ERR_DIRECTORY;
    if (!S_ISREG(sb.st_mode) || eng::checkHeader(path.absolute) == ERR_NOT_A_DATABASE) return ERR_NOT_A_DATABASE;
    if (eng::liveFile(path.absolute)) return ERR_DB_IN_USE;
    const std::string wal = path.absolute + "-wal", shm = path.absolute + "-shm";
    if (::unlink(path.absolute.c_str()) != 0) return ERR_IO;
    ::unlink(wal.c_str());
    ::unlink(shm.c_str());
    return NOERROR;
} ENG_CATCH

}  // extern "C"
