// Folder contents: the documents put into a folder (table folder_members of the folder's
// database) and the folder's engine state (table folder_state: the generation of its contents,
// which every change moves on so that each view index of the folder takes the change in when it
// is next brought up to date, and the name the engine last gave the folder).
#include "acl.h"
#include "notes.h"
#include "viewindex.h"

#include <cstring>

namespace eng {
namespace view {
namespace {

// True only when the table is there. On false, st tells the cases apart: an error code when the
// query failed, NOERROR when the database has no folder tables yet. Callers therefore return st
// directly, and a database without folders reads as empty rather than as an error.
bool hasTable(DbFile& file, STATUS* st) {
    Stmt q(file, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'folder_state'");
    if ((*st = q.status())) return false;
    int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) *st = sqlStatus(rc);
    return rc == SQLITE_ROW;
}

// Puts the notes of an ID table into a folder or takes them out; with all set, table is ignored
// and the folder is emptied. The rows, the marks and the new generation are written in one
// transaction, so an early return below commits none of them.
STATUS changeMembers(DBHANDLE db, NOTEID folder, DHANDLE table, bool add, bool all) {
    STATUS st;
    Database* d = findDatabase(db, &st);
    if (!d) return st;
    Design design;
    if ((st = loadDesign(*d->file, folder, &design))) return st;
    if (!design.folder) return ERR_NOT_FOLDER;
    // The design has to be loaded first, since this check needs its note class.
    if ((st = checkFolderContents(*d, folder, design.noteClass))) return st;
    // Stays empty when all is set, so the loop over it further down does nothing then.
    std::vector<DWORD> ids;
    if (!all) {
        if (table == NULLHANDLE) return ERR_BAD_PARAM;
        if ((st = idTableIds(table, &ids))) return st;
    }
    DbFile& file = *d->file;
    if ((st = ensureFolderTables(file))) return st;
    Transaction tx(file);
    if ((st = tx.status())) return st;
    if (all) {
        // Each document taken out is marked out, so that replicas take the change too.
        std::vector<NOTEID> members;
        int64_t generation = 0;
        // The members have to be read before the DELETE below, which leaves nothing to list.
        if ((st = folderMembers(file, folder, &members, &generation)) ||
            (st = markFolderContents(file, folder, members, false)))
            return st;
        Stmt q(file, "DELETE FROM folder_members WHERE folder = ?1");
        if ((st = q.status())) return st;
        q.bind(1, static_cast<int64_t>(folder));
        if ((st = q.run())) return st;
    }
    for (DWORD id : ids) {
        // An ID whose note is missing, deleted or not a document selects no row: nothing is
        // inserted and the call still succeeds.
        if (add) {
            // Only live documents go into a folder.
            Stmt q(file, "INSERT OR IGNORE INTO folder_members(folder, note) SELECT ?1, id FROM notes"
                         " WHERE id = ?2 AND deleted = 0 AND (class & 1) != 0");
            if ((st = q.status())) return st;
            q.bind(1, static_cast<int64_t>(folder)).bind(2, static_cast<int64_t>(id));
            if ((st = q.run())) return st;
        } else {
            Stmt q(file, "DELETE FROM folder_members WHERE folder = ?1 AND note = ?2");
            if ((st = q.status())) return st;
            q.bind(1, static_cast<int64_t>(folder)).bind(2, static_cast<int64_t>(id));
            if ((st = q.run())) return st;
        }
    }
    // The generation moves on even when no row changed, for example when the IDs removed were not
    // in the folder.
    if ((st = markFolderContents(file, folder, ids, add)) || (st = folderContentsChanged(file, folder))) return st;
    return tx.commit();
}

}  // namespace

// Gives the members in ascending ID order with the folder's generation. The generation is read
// first: if a change slips in between the two reads, the list is paired with an older generation,
// never a newer one.
STATUS folderMembers(DbFile& file, NOTEID folder, std::vector<NOTEID>* members, int64_t* generation) {
    members->clear();
    STATUS st = folderGeneration(file, folder, generation);
    if (st || !hasTable(file, &st)) return st;
    Stmt q(file, "SELECT note FROM folder_members WHERE folder = ?1 ORDER BY note");
    if ((st = q.status())) return st;
    q.bind(1, static_cast<int64_t>(folder));
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) members->push_back(static_cast<NOTEID>(q.integer(0)));
    // On an error the list may hold the rows read so far, so callers must check the status before
    // using it.
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// Generation 0 stands for a folder without recorded state: no table, or no row for it.
STATUS folderGeneration(DbFile& file, NOTEID folder, int64_t* generation) {
    *generation = 0;
    STATUS st;
    if (!hasTable(file, &st)) return st;
    Stmt q(file, "SELECT gen FROM folder_state WHERE folder = ?1");
    if ((st = q.status())) return st;
    q.bind(1, static_cast<int64_t>(folder));
    int rc = q.step();
    if (rc == SQLITE_ROW) *generation = q.integer(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

STATUS folderHolds(DbFile& file, NOTEID folder, NOTEID note, bool* holds) {
    *holds = false;
    STATUS st;
    if (!hasTable(file, &st)) return st;
    Stmt q(file, "SELECT 1 FROM folder_members WHERE folder = ?1 AND note = ?2");
    if ((st = q.status())) return st;
    q.bind(1, static_cast<int64_t>(folder)).bind(2, static_cast<int64_t>(note));
    int rc = q.step();
    *holds = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// The reverse of folderMembers: the folders whose contents include the note, in ascending ID
// order.
STATUS foldersHolding(DbFile& file, NOTEID note, std::vector<NOTEID>* folders) {
    folders->clear();
    STATUS st;
    if (!hasTable(file, &st)) return st;
    Stmt q(file, "SELECT folder FROM folder_members WHERE note = ?1 ORDER BY folder");
    if ((st = q.status())) return st;
    q.bind(1, static_cast<int64_t>(note));
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) folders->push_back(static_cast<NOTEID>(q.integer(0)));
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

}  // namespace view
}  // namespace eng

extern "C" {

STATUS EngCollectionFolderAdd(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DHANDLE idTable, DWORD) try {
    ENG_ENTRY("EngCollectionFolderAdd");
    if (reserved) return ERR_BAD_PARAM;
    // A null ID table is refused in changeMembers, after the database and folder checks, so their
    // errors come first.
    return eng::view::changeMembers(db, folderId, idTable, true, false);
} ENG_CATCH

STATUS EngCollectionFolderRemove(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DHANDLE idTable, DWORD) try {
    ENG_ENTRY("EngCollectionFolderRemove");
    if (reserved) return ERR_BAD_PARAM;
    // IDs that are not in the folder delete no row and are no error.
    return eng::view::changeMembers(db, folderId, idTable, false, false);
} ENG_CATCH

STATUS EngCollectionFolderRemoveAll(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DWORD) try {
    ENG_ENTRY("EngCollectionFolderRemoveAll");
    if (reserved) return ERR_BAD_PARAM;
    // The null table is accepted here only because all is true.
    return eng::view::changeMembers(db, folderId, NULLHANDLE, false, true);
} ENG_CATCH

}  // extern "C"
