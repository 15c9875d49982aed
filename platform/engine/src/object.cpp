// Database objects: blocks of bytes stored in a database outside any note, read and written
// in parts.
#include "objstream.h"
#include "storage.h"

namespace eng {
namespace {

// What an objects row says of an object apart from its bytes. The size is measured from the stored
// data by objectInfo, since the row has no size column that could disagree with it.
struct ObjectInfo {
    DWORD size = 0;
    WORD objectClass = 0;
    WORD privileges = 0;
};

// Also serves as the test for existence: an ID without a row gives ERR_OBJECT_NOT_FOUND, and info
// is filled only once a row was read.
STATUS objectInfo(DbFile& file, DWORD id, ObjectInfo* info) {
    Stmt q(file, "SELECT class, privileges, length(data) FROM objects WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, id);
    int rc = q.step();
    if (rc == SQLITE_DONE) return ERR_OBJECT_NOT_FOUND;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    info->objectClass = static_cast<WORD>(q.integer(0));
    info->privileges = static_cast<WORD>(q.integer(1));
    info->size = static_cast<DWORD>(q.integer(2));
    return NOERROR;
}

// The sum is taken in 64 bits because it could wrap in 32: offset 0xFFFFFFFF with length 2 would
// become 1 and pass. A length of 0 at offset == size is in range.
bool inRange(DWORD offset, DWORD length, DWORD size) { return uint64_t(offset) + length <= size; }

// Reads or writes part of an object's bytes in place.
STATUS blobIo(DbFile& file, DWORD id, bool write, void* bytes, DWORD length, DWORD offset) {
    // An empty transfer opens no blob, so a null or empty buffer is never looked at.
    if (length == 0) return NOERROR;
    sqlite3_blob* blob = nullptr;
    // SQLite's incremental blob calls work on the bytes a row already has and cannot lengthen
    // them, so callers check the range against the stored size first.
    int rc = sqlite3_blob_open(file.sql, "main", "objects", "data", id, write ? 1 : 0, &blob);
    if (rc == SQLITE_OK) {
        rc = write ? sqlite3_blob_write(blob, bytes, static_cast<int>(length), static_cast<int>(offset))
                   : sqlite3_blob_read(blob, bytes, static_cast<int>(length), static_cast<int>(offset));
    }
    // Closing is done on every path; SQLite takes a null handle, left by a failed open, as a
    // no-op. A close can itself report a failed write, so its code counts when nothing failed
    // earlier, and the first error wins otherwise.
    int closeRc = sqlite3_blob_close(blob);
    if (rc == SQLITE_OK) rc = closeRc;
    return sqlStatus(rc);
}

}  // namespace

// The class and privileges are not carried by this call's arguments: only the ID, the stored size
// and the seal settings go to copyObjectBlocks.
STATUS copyObject(DbFile& from, DWORD id, DbFile& to, DWORD* newId) {
    ObjectInfo info;
    if (STATUS st = objectInfo(from, id, &info)) return st;
    // Copied block by block as stored (sealed bytes stay sealed): the stored size counts as
    // the clear size, so the reader asks for no key.
    auto asStored = [](ObjectSeal* seal) {
        seal->sealed = false;
        return NOERROR;
    };
    // The default ObjectSeal is for the target, while asStored answers for the source.
    return copyObjectBlocks(from, id, info.size, asStored, to, ObjectSeal(), newId);
}

STATUS freeObject(DbFile& file, DWORD id, bool* found) {
    // The object's pages are overwritten with zeros as they are freed, so that the bytes of a
    // deleted attachment (or the clear original of a sealed one) do not stay in the file.
    auto secureDelete = [&file](bool on) {
        Stmt p(file, on ? "PRAGMA secure_delete = 1" : "PRAGMA secure_delete = 0");
        if (STATUS st = p.status()) return st;
        int rc = p.step();
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? STATUS{NOERROR} : sqlStatus(rc);
    };
    // If the setting cannot be turned on, nothing is deleted, so the bytes are not freed without
    // being overwritten.
    if (STATUS st = secureDelete(true)) return st;
    Stmt q(file, "DELETE FROM objects WHERE id = ?1");
    STATUS st = q.status();
    if (!st) {
        q.bind(1, id);
        st = q.run();
    }
    // The count belongs to the DELETE just run. A missing object is no error here, only *found =
    // false; callers that do not care pass null.
    if (!st && found) *found = sqlite3_changes(file.sql) != 0;
    // Turned off again even when the DELETE failed, as the setting belongs to the connection and
    // would go on affecting later statements. The DELETE's error is reported before one from this
    // step.
    const STATUS off = secureDelete(false);
    return st ? st : off;
}

}  // namespace eng

using eng::Database;

extern "C" {

STATUS EngObjectAlloc(DBHANDLE db, DWORD size, WORD objectClass, WORD privileges, DWORD* objectId) try {
    ENG_ENTRY("EngObjectAlloc");
    // Cleared before any check, so the caller reads 0 after every failure below.
    if (objectId) *objectId = 0;
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!objectId) return ERR_BAD_PARAM;
    // Keeps sizes, and so the offsets and lengths within them, inside the int that blobIo casts
    // to.
    if (size > 0x7FFFFFFFu) return ERR_TOO_BIG;
    eng::Transaction tx(*d->file);
    if ((st = tx.status())) return st;
    // The row gets its full length in zeros at once, because blobIo can only fill existing bytes.
    // Parts not yet written read as zeros.
    eng::Stmt q(*d->file, "INSERT INTO objects(class, privileges, data) VALUES(?1, ?2, zeroblob(?3))");
    if ((st = q.status())) return st;
    q.bind(1, objectClass).bind(2, privileges).bind(3, size);
    if ((st = q.run())) return st;
    sqlite3_int64 id = sqlite3_last_insert_rowid(d->file->sql);
    // Row IDs are 64-bit but object IDs are DWORDs; one that does not fit is refused before the
    // commit.
    if (id <= 0 || id > 0xFFFFFFFF) return ERR_TOO_BIG;
    if ((st = tx.commit())) return st;
    *objectId = static_cast<DWORD>(id);
    return NOERROR;
} ENG_CATCH

STATUS EngObjectFree(DBHANDLE db, DWORD objectId) try {
    ENG_ENTRY("EngObjectFree");
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    bool found = false;
    // The helper treats a missing object as success, so the found flag is what becomes
    // ERR_OBJECT_NOT_FOUND here.
    if ((st = eng::freeObject(*d->file, objectId, &found))) return st;
    return found ? NOERROR : ERR_OBJECT_NOT_FOUND;
} ENG_CATCH

STATUS EngObjectGetSize(DBHANDLE db, DWORD objectId, WORD objectClass, DWORD* size, WORD* cls, WORD* privileges) try {
    ENG_ENTRY("EngObjectGetSize");
    (void)objectClass;  // any class: callers pass either OBJECT_ANY_CLASS or the class they expect
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::ObjectInfo info;
    if ((st = eng::objectInfo(*d->file, objectId, &info))) return st;
    // Each output is optional: a caller after the size alone passes null for the others.
    if (size) *size = info.size;
    if (cls) *cls = info.objectClass;
    if (privileges) *privileges = info.privileges;
    return NOERROR;
} ENG_CATCH

STATUS EngObjectRead(DBHANDLE db, DWORD objectId, DWORD offset, DWORD length, MEMHANDLE* data) try {
    ENG_ENTRY("EngObjectRead");
    if (data) *data = NULLHANDLE;
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!data) return ERR_BAD_PARAM;
    eng::ObjectInfo info;
    if ((st = eng::objectInfo(*d->file, objectId, &info))) return st;
    if (!eng::inRange(offset, length, info.size)) return ERR_BAD_PARAM;
    MEMHANDLE h;
    if ((st = eng::newMem(0, nullptr, length, &h))) return st;
    // The memory handle reaches the caller only after a full read; on failure it is removed here,
    // as nobody else knows of it.
    if ((st = eng::blobIo(*d->file, objectId, false, eng::findMem(h)->data, length, offset))) {
        eng::removeHandle(h);
        return st;
    }
    *data = h;
    return NOERROR;
} ENG_CATCH

STATUS EngObjectWrite(DBHANDLE db, DWORD objectId, MEMHANDLE data, DWORD offset, DWORD length) try {
    ENG_ENTRY("EngObjectWrite");
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::MemBlock* block = eng::findMem(data);
    if (!block) return ERR_BAD_HANDLE;
    // The block may be larger than the part written, never smaller. Its bytes are taken from its
    // start, while offset applies to the object alone.
    if (length > block->size) return ERR_BAD_PARAM;
    eng::Transaction tx(*d->file);
    if ((st = tx.status())) return st;
    eng::ObjectInfo info;
    // Read inside the transaction, so that the size checked is the size of the object written to.
    if ((st = eng::objectInfo(*d->file, objectId, &info))) return st;
    if (!eng::inRange(offset, length, info.size)) return ERR_BAD_PARAM;  // objects keep their size
    if ((st = eng::blobIo(*d->file, objectId, true, block->data, length, offset))) return st;
    return tx.commit();
} ENG_CATCH

}  // extern "C"
