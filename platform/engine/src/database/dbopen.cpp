// Database handles: databases and directories opened by network path (with the user's ID
// unlocked and the ACL's leave to open), their paths, the search for a replica, and the
// creation and deletion of databases by path.
#include "acl.h"
#include "dbadmin.h"
#include "files.h"
#include "security.h"
#include "storage.h"

#include <sys/stat.h>

#include <cerrno>

namespace eng {
namespace {

// Opens the file or directory a resolved path names into the handle's object.
STATUS openResolved(Database& db, TIMEDATE* dataModified, TIMEDATE* designModified) {
    struct stat sb;
    if (int error = fs::stat(db.path.absolute, &sb)) {
        // A copy or creation a dead process began under the name, killed before it was moved
        // into place, left the whole file beside it.
        if (error == ENOENT) fs::removeLeftovers(db.path.absolute);
        return fs::statusOf(error);
    }
    if (S_ISDIR(sb.st_mode)) {
        db.directory = true;
        return NOERROR;
    }
    if (!S_ISREG(sb.st_mode)) return ERR_NOT_A_DATABASE;
    // The first open in the process removes what a copy or creation of the name that a dead
    // process began left beside it.
    if (!liveFile(db.path.absolute)) fs::removeLeftovers(db.path.absolute);
    STATUS st = openDatabaseFile(db.path.absolute, &db.file);
    if (st) return st;
    return modifiedTimes(*db.file, dataModified, designModified);
}

// Whether the current user may take away the database file at a path (delete it, or replace
// it with a new one): a server's database only a Manager of it.
STATUS checkMayRemove(const ResolvedPath& path) {
    if (path.server.empty()) return NOERROR;
    Database db;
    db.path = path;
    STATUS st = openDatabaseFile(path.absolute, &db.file);
    return st ? st : checkLevel(db, ACL_LEVEL_MANAGER);
}

// Deletes a database file (EngDbDelete) that no handle of the process has open.
STATUS deleteDatabase(const ResolvedPath& path) {
    struct stat sb;
    if (int error = fs::stat(path.absolute, &sb)) return fs::statusOf(error);
    if (S_ISDIR(sb.st_mode)) return ERR_DIRECTORY;
    if (!S_ISREG(sb.st_mode)) return ERR_NOT_A_DATABASE;
    // Only a database (sound or damaged), never some other file nor one that cannot be told.
    STATUS header = checkDatabaseHeader(path.absolute);
    if (header != NOERROR && header != ERR_CORRUPT) return header;
    if (STATUS st = checkMayRemove(path)) return st;
    return removeDatabaseFile(path);
}

// Whether a new database may be made at a path (EngDbCreate): a server's address book only by
// the server; and replacing a database (a sound or damaged one: what createDatabase replaces)
// takes the right to delete it.
STATUS checkCreate(const ResolvedPath& path, bool overwrite) {
    if (STATUS st = checkNewDatabase(path)) return st;
    struct stat sb;
    if (!overwrite || fs::stat(path.absolute, &sb) != 0 || !S_ISREG(sb.st_mode)) return NOERROR;
    const STATUS header = checkDatabaseHeader(path.absolute);
    if (header != NOERROR && header != ERR_CORRUPT) return NOERROR;  // refused as no database
    return checkMayRemove(path);
}

// Looks for the database with a replica ID in a folder and the folders below it: its path
// relative to the folder's root. The temporary files of copies are no databases; a server holds
// one database of a replica ID, so two files of one there (one put there by other means) are
// ERR_REPLICA_EXISTS rather than a pick by name. Locally every replica is one: the first answers.
STATUS findReplica(const Database& dir, const TIMEDATE& replicaId, std::string* found) {
    std::vector<std::string> matches;
    walkReplicas(dir.path.absolute, std::string(),
                 [&](const std::string& relative, const std::string&, const std::shared_ptr<DbFile>&,
                     const DBREPLICAINFO& info) {
                     if (sameReplicaId(info.ReplicaID, replicaId)) matches.push_back(relative);
                 });
    if (matches.empty()) return ERR_NOEXIST;
    if (matches.size() > 1 && !dir.path.server.empty()) return ERR_REPLICA_EXISTS;
    *found = dir.path.relative.empty() ? matches.front() : dir.path.relative + "/" + matches.front();
    return NOERROR;
}

}  // namespace

STATUS openPath(const char* netPath, WORD options, DBHANDLE* handle, TIMEDATE* dataModified,
                TIMEDATE* designModified) {
    if (!handle) return ERR_BAD_PARAM;
    *handle = NULLHANDLE;
    auto db = std::make_unique<Database>();
    STATUS st = resolveNetPath(netPath, &db->path);
    if (st) return st;
    db->options = options;
    if ((st = openResolved(*db, dataModified, designModified))) {
        recordDatabaseFailure(st, db->path.absolute);
        return st;
    }
    // Opening a database or reaching a server needs the user's ID open (password prompt).
    if ((!db->directory || !db->path.server.empty()) && (st = sec::unlockForOpen())) return st;
    if (!db->directory && (st = checkOpen(*db))) return st;
    meetDatabaseWithoutAcl(*db);
    DHANDLE h = addHandle(Kind::Database, std::move(db));
    if (h == NULLHANDLE) return ERR_MEMORY;
    *handle = h;
    return NOERROR;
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
    auto* d = eng::find<eng::Database>(db, eng::Kind::Database);
    if (!d) return ERR_BAD_HANDLE;
    std::shared_ptr<eng::DbFile> file = d->file;
    eng::removeHandle(db);
    // The handle is gone either way; the last one of a file closes it and says when its log
    // could not be folded back (ERR_DB_LOG_KEPT: nothing is lost, the next open reads it).
    if (file && file.use_count() == 1) return file->close();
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
    std::string found;
    if ((st = eng::findReplica(*d, *replicaId, &found))) return st;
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
    // A server's own file has its ACL from the start.
    eng::Acl own;
    const auto giveAcl = [&own](eng::DbFile& file) {
        eng::Transaction tx(file);
        STATUS made = tx.status();
        if (!made) made = eng::writeAclNote(file, own);
        return made ? made : tx.commit();
    };
    const bool ownFile = eng::ownFileAcl(path, &own);
    if ((st = eng::checkCreate(path, overwrite != FALSE)) ||
        (st = eng::createDatabase(path, overwrite != FALSE, createFlags, encryption, sizeLimit,
                                  ownFile ? std::function<STATUS(eng::DbFile&)>(giveAcl) : nullptr)))
        eng::recordDatabaseFailure(st, path.absolute);
    return st;
} ENG_CATCH

STATUS EngDbDelete(const char* netPath) try {
    ENG_ENTRY("EngDbDelete");
    eng::ResolvedPath path;
    STATUS st = eng::resolveNetPath(netPath, &path);
    if (st) return st;
    if ((st = eng::deleteDatabase(path))) eng::recordDatabaseFailure(st, path.absolute);
    return st;
} ENG_CATCH

}  // extern "C"
