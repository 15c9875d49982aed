// Folders: the documents put into a folder (table folder_members of the folder's database) and
// the folder design calls. A change of a folder's contents drops its view index, which the next
// open builds again from the members.
#include "viewindex.h"

#include <cstring>

namespace eng {
namespace view {
namespace {

// The primary key allows a folder and note pair only once, which INSERT OR IGNORE in changeMembers
// relies on. WITHOUT ROWID stores the rows in key order, so the members of one folder lie
// together, sorted by note.
STATUS ensureMembers(DbFile& file) {
    char* message = nullptr;
    int rc = sqlite3_exec(file.sql,
                          "CREATE TABLE IF NOT EXISTS folder_members(folder INTEGER NOT NULL, note INTEGER NOT NULL,"
                          " PRIMARY KEY(folder, note)) WITHOUT ROWID;",
                          nullptr, nullptr, &message);
    // Stays null when the statement succeeded, which sqlite3_free accepts; the status comes from
    // rc alone.
    sqlite3_free(message);
    return rc == SQLITE_OK ? NOERROR : sqlStatus(rc);
}

// Lets the reading functions answer for a database in which no folder was ever changed, without
// creating the table just to read it.
bool noTable(DbFile& file) {
    Stmt q(file, "SELECT 1 FROM sqlite_master WHERE name = 'folder_members'");
    return q.status() != NOERROR || q.step() != SQLITE_ROW;
}

// The folder's design, which must be a folder.
STATUS folderDesign(Database& d, NOTEID folder, Design* design) {
    STATUS st = loadDesign(*d.file, folder, design);
    if (st) return st;
    return design->folder ? NOERROR : ERR_NOT_FOLDER;
}

// Drops both the index that forgetIndex knows of and the stored row, keyed by the design's unid
// rather than its note ID. Without a view_index table there is no stored row, which counts as
// success.
STATUS dropIndex(DbFile& file, const Design& design) {
    forgetIndex(file, design.unid);
    Stmt q(file, "SELECT 1 FROM sqlite_master WHERE name = 'view_index'");
    if (q.status() != NOERROR || q.step() != SQLITE_ROW) return NOERROR;
    Stmt del(file, "DELETE FROM view_index WHERE unid = ?1");
    if (STATUS st = del.status()) return st;
    del.bind(1, &design.unid, sizeof design.unid);
    return del.run();
}

// With all set, table and add are not looked at: ids stays empty, so the loop below does nothing
// after the single DELETE.
STATUS changeMembers(DBHANDLE db, NOTEID folder, DHANDLE table, bool add, bool all) {
    STATUS st;
    Database* d = findDatabase(db, &st);
    if (!d) return st;
    Design design;
    if ((st = folderDesign(*d, folder, &design))) return st;
    std::vector<DWORD> ids;
    if (!all) {
        if (table == NULLHANDLE) return ERR_BAD_PARAM;
        if ((st = idTableIds(table, &ids))) return st;
    }
    DbFile& file = *d->file;
    // Opened only after the handle, the folder and the ID table have been accepted. Every error
    // return below leaves before the commit.
    Transaction tx(file);
    if ((st = tx.status())) return st;
    // Needed for removals too, since their DELETE cannot be prepared without the table.
    if ((st = ensureMembers(file))) return st;
    if (all) {
        Stmt q(file, "DELETE FROM folder_members WHERE folder = ?1");
        if ((st = q.status())) return st;
        q.bind(1, static_cast<int64_t>(folder));
        if ((st = q.run())) return st;
    }
    for (DWORD id : ids) {
        // IDs that cannot be added are passed over without an error. If the folder holds 10 and
        // the call adds 10 and 12, with 12 deleted, the first hits the primary key, the second
        // selects no row, and the result is NOERROR.
        if (add) {
            // Only live documents go into a folder.
            Stmt q(file, "INSERT OR IGNORE INTO folder_members(folder, note) SELECT ?1, id FROM notes"
                         " WHERE id = ?2 AND deleted = 0 AND (class & 1) != 0");
            if ((st = q.status())) return st;
            q.bind(1, static_cast<int64_t>(folder)).bind(2, static_cast<int64_t>(id));
            if ((st = q.run())) return st;
        } else {
            // Notes are not consulted here, so a document deleted since it was added can still be
            // taken out; an ID that is not a member matches no row.
            Stmt q(file, "DELETE FROM folder_members WHERE folder = ?1 AND note = ?2");
            if ((st = q.status())) return st;
            q.bind(1, static_cast<int64_t>(folder)).bind(2, static_cast<int64_t>(id));
            if ((st = q.run())) return st;
        }
    }
    // Within the transaction, so that the member rows and the stored index change together.
    if ((st = dropIndex(file, design))) return st;
    return tx.commit();
}

}  // namespace

STATUS folderMembers(DbFile& file, NOTEID folder, std::vector<NOTEID>* members) {
    members->clear();
    if (noTable(file)) return NOERROR;
    Stmt q(file, "SELECT note FROM folder_members WHERE folder = ?1 ORDER BY note");
    if (STATUS st = q.status()) return st;
    q.bind(1, static_cast<int64_t>(folder));
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) members->push_back(static_cast<NOTEID>(q.integer(0)));
    // The loop ends on any code other than a row; only SQLITE_DONE means the list is complete.
    // After a failure, members may hold the part read so far.
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// There is no status to return, so a failed query also gives false.
bool folderHolds(DbFile& file, NOTEID folder, NOTEID note) {
    if (noTable(file)) return false;
    Stmt q(file, "SELECT 1 FROM folder_members WHERE folder = ?1 AND note = ?2");
    if (q.status()) return false;
    q.bind(1, static_cast<int64_t>(folder)).bind(2, static_cast<int64_t>(note));
    return q.step() == SQLITE_ROW;
}

}  // namespace view
}  // namespace eng

extern "C" {

STATUS EngCollectionFolderAdd(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DHANDLE idTable, DWORD) {
    ENG_ENTRY("EngCollectionFolderAdd");
    if (reserved) return ERR_BAD_PARAM;
    return eng::guarded([&] { return eng::view::changeMembers(db, folderId, idTable, true, false); });
}

STATUS EngCollectionFolderRemove(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DHANDLE idTable, DWORD) {
    ENG_ENTRY("EngCollectionFolderRemove");
    if (reserved) return ERR_BAD_PARAM;
    return eng::guarded([&] { return eng::view::changeMembers(db, folderId, idTable, false, false); });
}

// The null table handle is accepted only because all is true; the other two calls get
// ERR_BAD_PARAM for it.
STATUS EngCollectionFolderRemoveAll(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DWORD) {
    ENG_ENTRY("EngCollectionFolderRemoveAll");
    if (reserved) return ERR_BAD_PARAM;
    return eng::guarded([&] { return eng::view::changeMembers(db, folderId, NULLHANDLE, false, true); });
}

}  // extern "C"
