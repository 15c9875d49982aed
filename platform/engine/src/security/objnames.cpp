// The clear list of the objects that notes with sealed "$FILE" values name (objnames.h). The
// table is made with the first list, so files without sealed attachments never hold it.
#include "objnames.h"
#include "objowners.h"
#include "objrows.h"

#include <algorithm>

namespace eng {
namespace {

// False has two meanings, told apart by *st: NOERROR means the table was never made, anything else
// means the check failed. Callers therefore return st as it is, and a file without the table
// counts as one with empty lists.
bool hasListTable(DbFile& file, STATUS* st) {
    Stmt q(file, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'object_names'");
    if ((*st = q.status())) return false;
    const int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) *st = sqlStatus(rc);
    return rc == SQLITE_ROW;
}

// The primary key gives each name of a note one object. The index serves the searches by object
// alone, which the key, starting with unid, cannot.
STATUS ensureListTable(DbFile& file) {
    return file.exec("CREATE TABLE IF NOT EXISTS object_names(unid BLOB NOT NULL, named INTEGER NOT NULL,"
                     " object INTEGER NOT NULL, PRIMARY KEY(unid, named)) WITHOUT ROWID;"
                     "CREATE INDEX IF NOT EXISTS object_names_by_object ON object_names(object);");
}

// The other ID of the note's row that the query finds by one (`key` itself when none does).
STATUS listedPartner(DbFile& file, const char* query, const UNIVERSALNOTEID& unid, DWORD key, DWORD* partner) {
    *partner = key;
    STATUS st;
    // *partner already holds `key` here, so a file without the table answers with the ID asked
    // about and NOERROR.
    if (!hasListTable(file, &st)) return st;
    Stmt q(file, query);
    if ((st = q.status())) return st;
    q.bind(1, &unid, sizeof unid).bind(2, int64_t(key));
    const int rc = q.step();
    if (rc == SQLITE_ROW) *partner = static_cast<DWORD>(q.integer(0));
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

STATUS unlistNote(DbFile& file, const UNIVERSALNOTEID& unid) {
    STATUS st;
    if (!hasListTable(file, &st)) return st;
    Stmt q(file, "DELETE FROM object_names WHERE unid = ?1");
    if ((st = q.status())) return st;
    q.bind(1, &unid, sizeof unid);
    return q.run();
}

}  // namespace

// An error midway leaves the rows read so far in *names, so the list counts only when NOERROR is
// returned.
STATUS listedObjects(DbFile& file, const UNIVERSALNOTEID& unid, std::vector<ObjectName>* names) {
    names->clear();
    STATUS st;
    if (!hasListTable(file, &st)) return st;
    Stmt q(file, "SELECT named, object FROM object_names WHERE unid = ?1 ORDER BY named");
    if ((st = q.status())) return st;
    q.bind(1, &unid, sizeof unid);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW)
        names->push_back({static_cast<DWORD>(q.integer(0)), static_cast<DWORD>(q.integer(1))});
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

STATUS listObjects(DbFile& file, const UNIVERSALNOTEID& unid, const std::vector<ObjectName>& names, bool replace) {
    STATUS st;
    // The old rows must go before the inserts, since OR IGNORE would keep them. With 5→12 listed
    // and 5→20 given, `replace` ends with 5→20; without it 5→12 stays.
    if (replace && (st = unlistNote(file, unid))) return st;
    // Returning before the table is made lets a call with no names, even one that empties a list,
    // leave a file without the table as it was.
    if (names.empty()) return NOERROR;
    if ((st = ensureListTable(file))) return st;
    for (const ObjectName& n : names) {
        Stmt q(file, "INSERT OR IGNORE INTO object_names(unid, named, object) VALUES(?1, ?2, ?3)");
        if ((st = q.status())) return st;
        q.bind(1, &unid, sizeof unid).bind(2, int64_t(n.named)).bind(3, int64_t(n.object));
        if ((st = q.run())) return st;
    }
    return NOERROR;
}

STATUS moveListedObjects(DbFile& file, const UNIVERSALNOTEID& from, const UNIVERSALNOTEID& to) {
    STATUS st;
    if (!hasListTable(file, &st)) return st;
    // On a clash of names the moved row wins, and other rows of `to` stay. Moving 5→12 to a note
    // that lists 5→9 and 7→11 leaves it with 5→12 and 7→11.
    Stmt q(file, "UPDATE OR REPLACE object_names SET unid = ?2 WHERE unid = ?1");
    if ((st = q.status())) return st;
    q.bind(1, &from, sizeof from).bind(2, &to, sizeof to);
    return q.run();
}

STATUS localObject(DbFile& file, const UNIVERSALNOTEID& unid, DWORD named, DWORD* object) {
    return listedPartner(file, "SELECT object FROM object_names WHERE unid = ?1 AND named = ?2", unid, named, object);
}

STATUS namedObject(DbFile& file, const UNIVERSALNOTEID& unid, DWORD object, DWORD* named) {
    // A row with object 0 stands for lost bytes, and several names may share it, so a search for 0
    // could return the name of an unrelated lost object.
    if (!object) {
        *named = 0;
        return NOERROR;
    }
    return listedPartner(file, "SELECT named FROM object_names WHERE unid = ?1 AND object = ?2", unid, object, named);
}

// Looks in three places in turn: the list held in memory, the table under the note's universal ID,
// and last the named ID itself.
STATUS noteLocalObject(DbFile& file, const Note& note, DWORD named, DWORD* object) {
    if (note.sealedListHeld)
        for (const auto& listed : note.sealedList)
            if (listed.first == named) {
                *object = listed.second;
                return NOERROR;
            }
    return localObject(file, UNIVERSALNOTEID{note.oid.File, note.oid.Note}, named, object);
}

STATUS noteNamedObject(DbFile& file, const Note& note, DWORD object, DWORD* named) {
    // Object 0 skips the held list too, as its entries may also carry 0; namedObject then answers
    // 0.
    if (note.sealedListHeld && object)
        for (const auto& listed : note.sealedList)
            if (listed.second == object) {
                *named = listed.first;
                return NOERROR;
            }
    return namedObject(file, UNIVERSALNOTEID{note.oid.File, note.oid.Note}, object, named);
}

// A note without sealed "$FILE" values is left unmarked, so a later call looks at its items again.
STATUS holdSealedList(DbFile& file, Note& note) {
    if (note.sealedListHeld) return NOERROR;
    std::vector<DWORD> clear;
    bool sealed = false;
    for (const Item& item : note.items) {
        const uint8_t* value = itemValue(item);
        WORD type = 0;
        DWORD id = 0;
        if (value && readWord(value) == TYPE_SEALED && sameItemName(item.name, "$FILE")) sealed = true;
        if (objectNamedBy(value, item.length, &type, &id)) clear.push_back(id);
    }
    if (!sealed) return NOERROR;
    std::vector<ObjectName> names;
    if (STATUS st = listedObjects(file, UNIVERSALNOTEID{note.oid.File, note.oid.Note}, &names)) return st;
    note.sealedList.clear();
    // Clear IDs are compared with the object, not the name, because clear values name objects of
    // this database. With 5→12 and 7→14 listed and 14 named in the clear, only 5→12 is held.
    for (const ObjectName& n : names)
        if (std::find(clear.begin(), clear.end(), n.object) == clear.end()) note.sealedList.emplace_back(n.named, n.object);
    // Set only after the list was read, so a failed call can be repeated. It is set for an empty
    // list as well.
    note.sealedListHeld = true;
    return NOERROR;
}

// Goes by object alone, so rows of every note that lists it are removed.
STATUS unlistObject(DbFile& file, DWORD object) {
    STATUS st;
    if (!hasListTable(file, &st)) return st;
    Stmt q(file, "DELETE FROM object_names WHERE object = ?1");
    if ((st = q.status())) return st;
    q.bind(1, int64_t(object));
    return q.run();
}

STATUS reserveObjectIds(DbFile& file, DWORD id) {
    // The objects table counts its IDs in sqlite_sequence (AUTOINCREMENT): raising the count
    // keeps IDs from being given out, as freeing does.
    Stmt up(file, "UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'objects' AND seq < ?1");
    STATUS st = up.status();
    if (st) return st;
    up.bind(1, int64_t(id));
    if ((st = up.run())) return st;
    // SQLite adds the sequence row at a table's first insert, so before any object was stored the
    // update above finds nothing to raise. This insert then makes the row, and does nothing when
    // there is one.
    Stmt add(file, "INSERT INTO sqlite_sequence(name, seq) SELECT 'objects', ?1"
                   " WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'objects')");
    if ((st = add.status())) return st;
    add.bind(1, int64_t(id));
    return add.run();
}

STATUS freeNoteObjects(DbFile& file, NOTEID id, const UNIVERSALNOTEID& unid, DWORD keep) {
    std::vector<DWORD> owned;
    STATUS st = ownedObjects(file, id, &owned);
    if (st) return st;
    // A failure stops the loop with earlier objects already freed, so the caller has to roll its
    // transaction back.
    for (DWORD object : owned)
        if (object != keep && (st = freeObject(file, object))) return st;
    // Removes what freeing the objects did not: rows with object 0, rows for objects the note does
    // not own, and the row of `keep`. A list for the replacing version must therefore be written
    // after this call.
    return unlistNote(file, unid);
}

STATUS freeObject(DbFile& file, DWORD id, bool* found) {
    // Also inside a caller's transaction: no transaction of its own. The object's bytes leave
    // the side file once the change is committed, so that the bytes of a deleted attachment (or
    // the clear original of a sealed one) do not stay behind.
    if (STATUS st = deleteObjectRows(file, id, found)) return st;
    return unlistObject(file, id);
}

}  // namespace eng
