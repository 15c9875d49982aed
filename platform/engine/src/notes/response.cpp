// Response information: the parent of a document and its direct responses, from the "$REF"
// items of stored notes. Each save keeps an index of parents (the refs table: one row per live
// stored note that names a parent), so that reading a note's responses costs one index lookup.
// The responses are those the user may read, as every list of notes hands out.
#include "acl.h"
#include "notes.h"

namespace eng {

STATUS readResponses(Note& note) {
    if (note.responsesRead) return NOERROR;
    STATUS st;
    Database* db = findDatabase(note.db, &st);
    if (!db) return st;
    DbFile& file = *db->file;
    NOTEID parent = 0;
    if (note.id != 0) {
        // The parent must be a live note of this database.
        Stmt q(file, "SELECT n.id FROM refs r JOIN notes n ON n.unid = r.parent WHERE r.id = ?1 AND n.deleted = 0");
        if ((st = q.status())) return st;
        q.bind(1, note.id);
        int rc = q.step();
        if (rc == SQLITE_ROW)
            parent = static_cast<NOTEID>(q.integer(0));
        else if (rc != SQLITE_DONE)
            return sqlStatus(rc);
    }
    std::vector<DWORD> children;
    {
        Rights rights;
        if ((st = rightsIn(*db, &rights))) return st;
        UNIVERSALNOTEID unid{note.oid.File, note.oid.Note};
        Stmt q(file,
               "SELECT r.id, n.class FROM refs r JOIN notes n ON n.id = r.id WHERE r.parent = ?1 AND n.deleted = 0"
               " ORDER BY r.id",
               Stmt::own);
        if ((st = q.status())) return st;
        q.bind(1, &unid, sizeof unid);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            const NOTEID id = static_cast<NOTEID>(q.integer(0));
            bool readable = true;
            if ((st = storedNoteReadable(db->path, rights, file, id, static_cast<WORD>(q.integer(1)), &readable)))
                return st;
            if (readable) children.push_back(id);
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    MEMHANDLE table = NULLHANDLE;
    if (!children.empty()) {
        if ((st = newIdTable(children, &table))) return st;
        findMem(table)->owned = true;
    }
    note.parent = parent;
    note.responseCount = static_cast<DWORD>(children.size());
    note.responses = table;
    note.responsesRead = true;
    return NOERROR;
}

}  // namespace eng
