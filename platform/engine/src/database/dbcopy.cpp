// Copies, replicas and compaction of database files.
#include "acl.h"
#include "dbadmin.h"
#include "files.h"
#include "objfile.h"
#include "objrows.h"

#include <sys/stat.h>

#include <cerrno>

namespace eng {
namespace {

// The size of a database file and its side file of object bytes, clamped to a DWORD
// (0xFFFFFFFF for 4 GB or more).
DWORD fileBytes(const std::string& path, const std::string& objects) {
    uint64_t total = 0;
    for (const std::string* p : {&path, &objects}) {
        struct stat sb;
        if (fs::stat(*p, &sb) == 0 && sb.st_size > 0) total += static_cast<uint64_t>(sb.st_size);
    }
    return total >= MAXDWORD ? MAXDWORD : static_cast<DWORD>(total);
}

// Takes out of the copy the notes its maker may not read in the source: design notes
// (another's private ones, those whose readers list leaves the maker out) and documents whose
// readers leave the maker out.
STATUS leaveOutUnreadable(DbFile& file, Database& from) {
    Rights rights;
    if (STATUS st = rightsIn(from, &rights)) return st;
    if (!rights.enforced) return NOERROR;
    std::vector<NOTEID> out;
    if (STATUS st = hiddenDocuments(from.path, rights, file, &out)) return st;
    {
        Stmt q(file, "SELECT id, class FROM notes WHERE deleted = 0 AND (class & 1) = 0", Stmt::own);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            const auto id = static_cast<NOTEID>(q.integer(0));
            const auto cls = static_cast<WORD>(q.integer(1));
            if (!guardedClass(cls)) continue;
            bool readable = false;
            if (STATUS st = storedNoteReadable(from.path, rights, file, id, cls, &readable)) return st;
            if (!readable) out.push_back(id);
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    for (NOTEID id : out) {
        Stmt q(file, "DELETE FROM notes WHERE id = ?1");
        q.bind(1, id);
        if (STATUS st = q.run()) return st;
    }
    return NOERROR;
}

// Turns the whole copy of a database (at temp) into the copy asked for, in one transaction:
// the classes of the mask (less what the user may not read) and nothing else of the notes left
// out (leaveOutTraces), its own identity unless a replica,
// a full-text index of its own unless DBCOPY_NO_FULLTEXT, and the bytes of its objects in a
// side file of its own.
STATUS shapeCopy(DbFile& source, const std::string& temp, WORD classMask, WORD sizeLimitMB, DWORD copyFlags,
                 Database& from, const ResolvedPath& dest) {
    std::shared_ptr<DbFile> file;
    STATUS st = openDatabaseFile(temp, &file);
    if (st) return st;
    // What the copy leaves out is overwritten where it stood, not only let go of.
    if ((st = file->exec("PRAGMA secure_delete=ON"))) return st;
    Transaction tx(*file);
    if ((st = tx.status())) return st;
    const bool replica = copyFlags & DBCOPY_REPLICA;
    // The ACL note goes by the copy flags, not by the class mask.
    {
        Stmt q(*file, "DELETE FROM notes WHERE (class & ?1) = 0 AND (class & 32767) != ?2");
        q.bind(1, classMask & NOTE_CLASS_ALL).bind(2, NOTE_CLASS_ACL);
        if ((st = q.run())) return st;
    }
    if ((st = leaveOutUnreadable(*file, from))) return st;
    if (copyFlags & DBCOPY_NO_ACL) {
        Stmt q(*file, "DELETE FROM notes WHERE (class & 32767) = ?1");
        q.bind(1, NOTE_CLASS_ACL);
        if ((st = q.run())) return st;
    }
    // A server's own file has the ACL it is made with, whatever the source's.
    Acl own;
    if (ownFileAcl(dest, &own) && (st = writeAclNote(*file, own))) return st;
    // Deletion stubs matter only between replicas.
    if (!replica && (st = file->exec("DELETE FROM notes WHERE deleted != 0"))) return st;
    if ((st = file->exec("DELETE FROM refs WHERE id NOT IN (SELECT id FROM notes WHERE deleted = 0);"
                         "DELETE FROM note_readers WHERE id NOT IN (SELECT id FROM notes WHERE deleted = 0)")) ||
        (st = leaveOutTraces(*file)))
        return st;
    // The objects of the notes left out stay behind: their rows go before the bytes of the rest
    // are copied. So do the objects no note owns (a process's work on notes it has not stored,
    // which are the source's, never the copy's): nothing in the copy names them.
    if ((st = file->exec("DELETE FROM object_extents WHERE id / 65536 IN (SELECT id FROM objects WHERE owner IS NULL"
                         " OR owner NOT IN (SELECT id FROM notes WHERE deleted = 0));"
                         "DELETE FROM objects WHERE owner IS NULL OR owner NOT IN (SELECT id FROM notes WHERE deleted = 0)")) ||
        (st = copyObjectsFrom(source, *file)))
        return st;
    int64_t stamp;
    if ((st = nextStamp(*file, &stamp))) return st;
    if (!replica && !(copyFlags & DBCOPY_KEEP_MODIFIED)) {
        Stmt q(*file, "UPDATE notes SET modified = ?1");
        q.bind(1, stamp);
        if ((st = q.run())) return st;
    }
    TIMEDATE sourceId;
    if ((st = databaseIdOf(source, &sourceId)) || (st = setMeta(*file, "created", stamp)) ||
        (st = giveDatabaseId(*file, stamp, &sourceId)))
        return st;
    if (!replica) {
        DBREPLICAINFO info;
        if ((st = readReplicaInfo(*file, &info))) return st;
        const TIMEDATE now = timedateFromHundredths(stamp);
        info.ReplicaID = TIMEDATE{{static_cast<DWORD>(randomBits()), now.Innards[1]}};
        if ((st = writeReplicaInfo(*file, info))) return st;
    }
    if ((st = forgetReplicationHistory(*file)) || (st = setMeta(*file, "size_limit", sizeLimitMB)) ||
        (st = setMeta(*file, "encryption", (copyFlags & DBCOPY_ENCRYPT_MASK) >> 6)))
        return st;
    // The source's index holds the words of notes the copy may have left out: it never comes
    // along, and one of the copy's own notes is built when asked for.
    if ((st = dropFullText(*file))) return st;
    if (!(copyFlags & DBCOPY_NO_FULLTEXT)) {
        FT_INDEX_STATS stats{};
        if ((st = indexFullText(*file, 0, &stats))) return st;
    }
    return tx.commit();
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngDbCopyContents(const char* sourcePath, const char* destinationPath, WORD classMask, WORD sizeLimitMB,
                         DWORD copyFlags, DBHANDLE* newDb) try {
    ENG_ENTRY("EngDbCopyContents");
    if (newDb) *newDb = NULLHANDLE;
    if (!sourcePath || !destinationPath) return ERR_BAD_PARAM;
    // The source is opened as the user: its ACL decides what may be copied.
    eng::HandleGuard source;
    STATUS st = eng::openPath(sourcePath, 0, source.out(), nullptr, nullptr);
    if (st) return st;
    eng::Database* src = eng::findDatabase(source.get(), &st);
    if (!src) return st;
    if ((st = eng::readableClasses(*src, &classMask))) return st;
    eng::ResolvedPath dest;
    if ((st = eng::resolveNetPath(destinationPath, &dest)) || (st = eng::checkNewDatabase(dest))) return st;
    if (dest.relative.empty()) return ERR_DIRECTORY;
    if ((st = eng::checkDatabaseName(dest))) return st;
    if (dest.absolute == src->path.absolute) return ERR_DB_EXISTS;
    // What a copy to the name that a dead process began left behind goes first, whether or not
    // the name is taken (a copy killed after its link leaves a second name of the file).
    eng::fs::removeLeftovers(dest.absolute);
    // A replica on a server shares in the source's replication there: only the source's
    // Manager or the server itself may place one, and the server holds one of each replica ID.
    // A database under the destination's name is no other one: the copy is refused for the
    // name taken (ERR_DB_EXISTS), so that one who may replace it (the library's overwrite)
    // replaces a replica by a new one of it.
    const bool replicaOnServer = (copyFlags & DBCOPY_REPLICA) && !dest.server.empty();
    DBREPLICAINFO replicaInfo{};
    if (replicaOnServer) {
        if ((st = eng::readReplicaInfo(*src->file, &replicaInfo))) return st;
        // A local source's Manager is anyone who may give it a replica ID: the servers that
        // hold the ID say who may place more of it.
        if (!eng::actsAsServer(dest) &&
            ((st = eng::checkLevel(*src, ACL_LEVEL_MANAGER)) ||
             (src->path.server.empty() && (st = eng::checkIdentityHolder(replicaInfo.ReplicaID)))))
            return st;
        if ((st = eng::checkOneReplica(dest, replicaInfo.ReplicaID, dest.absolute))) return st;
    }
    struct stat sb;
    int error = eng::fs::stat(dest.absolute, &sb);
    if (error == 0) return S_ISDIR(sb.st_mode) ? ERR_DIRECTORY : ERR_DB_EXISTS;
    if (error != ENOENT && error != ENOTDIR) return eng::fs::statusOf(error);
    if ((st = eng::makeParents(dest))) return st;
    // Built whole under a temporary name beside the destination and moved into place, so that
    // a failure or a crash never leaves a half-made copy under the real name.
    const eng::TempFileSet temp(eng::fs::tempName(dest.absolute));
    {
        eng::Stmt q(*src->file, "VACUUM INTO ?1");
        q.bindText(1, temp.path);
        if ((st = q.run())) return st;
    }
    if ((st = eng::shapeCopy(*src->file, temp.path, classMask, sizeLimitMB, copyFlags, *src, dest))) return st;
    // The object bytes are in place before the database that names them.
    const std::string destObjects = dest.absolute + "-objects";
    error = eng::fs::rename(temp.objects, destObjects);
    if (error == ENOENT && (error = eng::fs::remove(destObjects)) == ENOENT) error = 0;  // none to copy
    if (error) return eng::fs::statusOf(error);
    const auto oneReplica = [&] { return eng::checkOneReplica(dest, replicaInfo.ReplicaID, std::string()); };
    if ((st = eng::placeNewDatabase(temp.path, dest, false, true,
                                    replicaOnServer ? std::function<STATUS()>(oneReplica) : nullptr))) {
        (void)eng::fs::remove(destObjects);
        return st;
    }
    if (!newDb) return NOERROR;
    if ((st = eng::openPath(destinationPath, 0, newDb, nullptr, nullptr))) {
        // The caller is told the copy failed, so it is taken away again (with any log the
        // failed open began), rather than left to block the next copy as an existing file.
        for (const char* suffix : {"-wal", "-shm", "-objects", ""}) (void)eng::fs::remove(dest.absolute + suffix);
        return st;
    }
    return NOERROR;
} ENG_CATCH

STATUS EngDbCompact(const char* path, DWORD options, COMPACT_STATS* stats) try {
    ENG_ENTRY("EngDbCompact");
    if (stats) *stats = COMPACT_STATS{0, 0};
    if (!path || options) return ERR_BAD_PARAM;
    eng::ResolvedPath resolved;
    STATUS st = eng::resolveNetPath(path, &resolved);
    if (st) return st;
    if (!resolved.server.empty()) return ERR_REMOTE_COMPACT;
    struct stat sb;
    if (int error = eng::fs::stat(resolved.absolute, &sb)) return eng::fs::statusOf(error);
    if (S_ISDIR(sb.st_mode)) return ERR_DIRECTORY;
    if (eng::liveFile(resolved.absolute)) return ERR_DB_IN_USE;
    eng::fs::removeLeftovers(resolved.absolute);
    std::shared_ptr<eng::DbFile> file;
    if ((st = eng::openDatabaseFile(resolved.absolute, &file))) return st;
    // Everything in the main file first, so that the counts are of the file as it stands.
    if ((st = file->exec("PRAGMA wal_checkpoint(TRUNCATE)"))) return st;
    const std::string objects = resolved.absolute + "-objects";
    const DWORD before = eng::fileBytes(resolved.absolute, objects);
    // VACUUM rewrites the file in a transaction: a crash leaves it as before or as after. The
    // side file of object bytes is packed in steps that each leave it whole.
    if ((st = file->exec("VACUUM")) || (st = eng::compactObjects(*file)) ||
        (st = file->exec("PRAGMA wal_checkpoint(TRUNCATE)")))
        return st;
    if (stats) *stats = COMPACT_STATS{before, eng::fileBytes(resolved.absolute, objects)};
    return NOERROR;
} ENG_CATCH

}  // extern "C"
