// What documents a folder holds, as replicas share it: each change of a folder's contents is
// kept as a mark per folder and document (table folder_marks, by their universal IDs: in or
// out, when the change was made, and the change stamp of the mark in this file), so that
// replication carries it to the other replicas, where the later change of each pair wins (the
// document in, when two were made in the same hundredth of a second). Shared folders of one
// name made apart on two replicas become one there.
#include "acl.h"
#include "notes.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace eng {
namespace {

// The next stamp of a mark: now, but later than every mark the file holds. Taken in the
// writer's transaction, so that marks committed later have later stamps.
STATUS nextMarkStamp(DbFile& file, int64_t* stamp) {
    int64_t latest = INT64_MIN;
    if (STATUS st = Stmt(file, "SELECT max(modified) FROM folder_marks").integerRow(INT64_MIN, &latest)) return st;
    const int64_t now = nowHundredths();
    *stamp = latest >= now ? latest + 1 : now;
    return NOERROR;
}

// The live note of a universal ID whose class has one of the bits (0: none).
STATUS liveNote(DbFile& file, const void* unid, size_t size, WORD classBits, NOTEID* id, WORD* noteClass) {
    *id = 0;
    Stmt q(file, "SELECT id, class FROM notes WHERE unid = ?1 AND deleted = 0");
    q.bind(1, unid, size);
    const int rc = q.step();
    if (rc == SQLITE_DONE) return NOERROR;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    if (!(q.integer(1) & classBits)) return NOERROR;
    *id = static_cast<NOTEID>(q.integer(0));
    *noteClass = static_cast<WORD>(q.integer(1));
    return NOERROR;
}

// Whether the file's own mark of a pair stands against another (member, changed): it is later,
// or as late and holds the document in (or is the same).
STATUS heldMarkWins(DbFile& file, const uint8_t* folder, size_t folderSize, const uint8_t* note, size_t noteSize,
                    int64_t member, int64_t changed, bool* wins) {
    *wins = false;
    Stmt have(file, "SELECT member, changed FROM folder_marks WHERE folder = ?1 AND note = ?2");
    have.bind(1, folder, folderSize).bind(2, note, noteSize);
    const int rc = have.step();
    if (rc == SQLITE_DONE) return NOERROR;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    *wins = have.integer(1) > changed || (have.integer(1) == changed && have.integer(0) >= member);
    return NOERROR;
}

// Keeps a mark (under the file's stamp of it) and puts the document in or out of the folder
// (`folderId`, 0 when the file holds no live folder of the mark) when the file holds it live.
STATUS putMark(DbFile& file, NOTEID folderId, const uint8_t* folder, size_t folderSize, const uint8_t* note,
               size_t noteSize, int64_t member, int64_t changed, int64_t stamp) {
    Stmt put(file,
             "INSERT INTO folder_marks(folder, note, member, changed, modified) VALUES(?1, ?2, ?3, ?4, ?5)"
             " ON CONFLICT(folder, note) DO UPDATE SET member = excluded.member, changed = excluded.changed,"
             " modified = excluded.modified");
    put.bind(1, folder, folderSize).bind(2, note, noteSize).bind(3, member).bind(4, changed).bind(5, stamp);
    if (STATUS st = put.run()) return st;
    if (!folderId) return NOERROR;
    NOTEID id = 0;
    WORD noteClass = 0;
    if (STATUS st = liveNote(file, note, noteSize, NOTE_CLASS_DOCUMENT, &id, &noteClass)) return st;
    if (!id) return NOERROR;
    Stmt change(file, member ? "INSERT OR IGNORE INTO folder_members(folder, note) VALUES(?1, ?2)"
                             : "DELETE FROM folder_members WHERE folder = ?1 AND note = ?2");
    change.bind(1, static_cast<int64_t>(folderId)).bind(2, static_cast<int64_t>(id));
    if (STATUS st = change.run()) return st;
    return folderContentsChanged(file, folderId);
}

// Takes a mark into a folder of the file (its note ID and universal ID) where the folder's own
// mark of the document does not stand against it.
STATUS takeMarkInto(DbFile& file, NOTEID intoId, const uint8_t* into, size_t intoSize, const uint8_t* note,
                    size_t noteSize, int64_t member, int64_t changed, int64_t stamp) {
    bool held = false;
    if (STATUS st = heldMarkWins(file, into, intoSize, note, noteSize, member, changed, &held)) return st;
    return held ? NOERROR : putMark(file, intoId, into, intoSize, note, noteSize, member, changed, stamp);
}

// A mark of a folder merged into another here (folder_merged: a replica that had not merged
// yet filed into it) goes into the one kept, where the user may change that one's contents.
STATUS redirectMark(Database& to, const uint8_t* folder, size_t folderSize, const uint8_t* note, size_t noteSize,
                    int64_t member, int64_t changed, int64_t stamp) {
    DbFile& file = *to.file;
    bool merged = false;
    if (STATUS st = tableExists(file, "folder_merged", &merged); st || !merged) return st;
    std::string kept;
    {
        Stmt q(file, "SELECT kept FROM folder_merged WHERE folder = ?1");
        q.bind(1, folder, folderSize);
        const int rc = q.step();
        if (rc == SQLITE_DONE) return NOERROR;
        if (rc != SQLITE_ROW) return sqlStatus(rc);
        size_t size = 0;
        const uint8_t* unid = q.blob(0, &size);
        if (!unid) return NOERROR;
        kept.assign(reinterpret_cast<const char*>(unid), size);
    }
    const auto* unid = reinterpret_cast<const uint8_t*>(kept.data());
    NOTEID id = 0;
    WORD folderClass = 0;
    if (STATUS st = liveNote(file, unid, kept.size(), NOTE_CLASS_VIEW, &id, &folderClass)) return st;
    if (!id || checkFolderContents(to, id, folderClass) != NOERROR) return NOERROR;
    return takeMarkInto(file, id, unid, kept.size(), note, noteSize, member, changed, stamp);
}

}  // namespace

STATUS ensureFolderTables(DbFile& file) {
    return file.exec("CREATE TABLE IF NOT EXISTS folder_members(folder INTEGER NOT NULL, note INTEGER NOT NULL,"
                     " PRIMARY KEY(folder, note)) WITHOUT ROWID;"
                     "CREATE TABLE IF NOT EXISTS folder_state(folder INTEGER PRIMARY KEY,"
                     " gen INTEGER NOT NULL DEFAULT 0, name TEXT);");
}

namespace {

// The table of marks, made on the first change of folder contents (inside the caller's write
// transaction): contents filed before marks were kept are marked then, so that they replicate.
STATUS ensureFolderMarks(DbFile& file) {
    bool marks = false, members = false;
    STATUS st;
    if ((st = tableExists(file, "folder_marks", &marks))) return st;
    if (marks) return NOERROR;
    if ((st = tableExists(file, "folder_members", &members)) || (st = ensureFolderTables(file)) ||
        (st = file.exec("CREATE TABLE folder_marks(folder BLOB NOT NULL, note BLOB NOT NULL,"
                        " member INTEGER NOT NULL, changed INTEGER NOT NULL, modified INTEGER NOT NULL,"
                        " PRIMARY KEY(folder, note)) WITHOUT ROWID;"
                        "CREATE INDEX folder_marks_by_modified ON folder_marks(modified)")))
        return st;
    if (!members) return NOERROR;
    int64_t stamp;
    if ((st = nextMarkStamp(file, &stamp))) return st;
    Stmt q(file,
           "INSERT OR IGNORE INTO folder_marks(folder, note, member, changed, modified)"
           " SELECT f.unid, n.unid, 1, ?1, ?1 FROM folder_members m JOIN notes f ON f.id = m.folder"
           " JOIN notes n ON n.id = m.note");
    q.bind(1, stamp);
    return q.run();
}

}  // namespace

STATUS folderContentsChanged(DbFile& file, NOTEID folder) {
    Stmt gen(file, "INSERT INTO folder_state(folder, gen) VALUES(?1, 1)"
                   " ON CONFLICT(folder) DO UPDATE SET gen = gen + 1");
    gen.bind(1, static_cast<int64_t>(folder));
    return gen.run();
}

STATUS markFolderContents(DbFile& file, NOTEID folder, const std::vector<NOTEID>& notes, bool member) {
    if (notes.empty()) return NOERROR;
    int64_t stamp;
    if (STATUS st = ensureFolderMarks(file)) return st;
    if (STATUS st = nextMarkStamp(file, &stamp)) return st;
    for (NOTEID note : notes) {
        // A document goes in only as it did into the folder: live; one that leaves is marked
        // out whatever it is now.
        Stmt q(file,
               "INSERT INTO folder_marks(folder, note, member, changed, modified)"
               " SELECT f.unid, n.unid, ?3, ?4, ?4 FROM notes f, notes n WHERE f.id = ?1 AND n.id = ?2"
               " AND (?3 = 0 OR (n.deleted = 0 AND (n.class & 1) != 0))"
               " ON CONFLICT(folder, note) DO UPDATE SET member = excluded.member, changed = excluded.changed,"
               " modified = excluded.modified");
        q.bind(1, static_cast<int64_t>(folder)).bind(2, static_cast<int64_t>(note)).bind(3, member ? 1 : 0);
        q.bind(4, stamp);
        if (STATUS st = q.run()) return st;
    }
    return NOERROR;
}

STATUS markEarlierContents(DbFile& file) {
    bool marks = false, members = false;
    STATUS st;
    if ((st = tableExists(file, "folder_marks", &marks)) || (st = tableExists(file, "folder_members", &members)))
        return st;
    if (marks || !members) return NOERROR;
    Transaction tx(file);
    if ((st = tx.status()) || (st = ensureFolderMarks(file))) return st;
    return tx.commit();
}

STATUS applyFolderMarks(DbFile& file, const UNIVERSALNOTEID& unid, NOTEID id, WORD noteClass) {
    bool marks = false;
    STATUS st = tableExists(file, "folder_marks", &marks);
    if (st || !marks || !(noteClass & (NOTE_CLASS_DOCUMENT | NOTE_CLASS_VIEW))) return st;
    // The folders the marks put the document in, or the documents they put in the folder.
    const bool document = noteClass & NOTE_CLASS_DOCUMENT;
    Stmt q(file, document ? "SELECT f.id FROM folder_marks m JOIN notes f ON f.unid = m.folder"
                            " WHERE m.note = ?1 AND m.member = 1 AND f.deleted = 0 AND (f.class & 8) != 0"
                          : "SELECT n.id FROM folder_marks m JOIN notes n ON n.unid = m.note"
                            " WHERE m.folder = ?1 AND m.member = 1 AND n.deleted = 0 AND (n.class & 1) != 0",
           Stmt::own);
    q.bind(1, &unid, sizeof unid);
    std::vector<NOTEID> others;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) others.push_back(static_cast<NOTEID>(q.integer(0)));
    if (rc != SQLITE_DONE) return sqlStatus(rc);
    for (NOTEID other : others) {
        const NOTEID folder = document ? other : id, note = document ? id : other;
        Stmt put(file, "INSERT OR IGNORE INTO folder_members(folder, note) VALUES(?1, ?2)");
        put.bind(1, static_cast<int64_t>(folder)).bind(2, static_cast<int64_t>(note));
        if ((st = put.run()) || (st = folderContentsChanged(file, folder))) return st;
    }
    return NOERROR;
}

STATUS receiveFolderMarks(DbFile& from, Database& to, const std::string& historyKey) {
    bool marks = false;
    STATUS st = tableExists(from, "folder_marks", &marks);
    if (st || !marks) return st;
    DbFile& file = *to.file;
    if ((st = ensureFolderMarks(file))) return st;
    int64_t since = 0;
    {
        Stmt h(file, "SELECT CASE typeof(value) WHEN 'integer' THEN value ELSE 0 END FROM meta WHERE key = ?1");
        h.bindText(1, historyKey);
        if ((st = h.integerRow(0, &since))) return st;
    }
    int64_t stamp;
    if ((st = nextMarkStamp(file, &stamp))) return st;
    int64_t upTo = since;
    Stmt q(from,
           "SELECT folder, note, member, changed, modified FROM folder_marks WHERE modified > ?1 ORDER BY modified",
           Stmt::own);
    q.bind(1, since);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        upTo = std::max(upTo, q.integer(4));
        size_t folderSize = 0, noteSize = 0;
        const uint8_t* folderUnid = q.blob(0, &folderSize);
        const uint8_t* noteUnid = q.blob(1, &noteSize);
        const int64_t member = q.integer(2), changed = q.integer(3);
        if (!folderUnid || !noteUnid) continue;
        bool held = false;
        if ((st = heldMarkWins(file, folderUnid, folderSize, noteUnid, noteSize, member, changed, &held))) return st;
        if (held) continue;
        NOTEID folder = 0;
        WORD folderClass = 0;
        if ((st = liveNote(file, folderUnid, folderSize, NOTE_CLASS_VIEW, &folder, &folderClass))) return st;
        // What the user may not change in the receiver's folders stays as it is there.
        if (folder && checkFolderContents(to, folder, folderClass) != NOERROR) continue;
        if ((st = putMark(file, folder, folderUnid, folderSize, noteUnid, noteSize, member, changed, stamp))) return st;
        if (!folder && (st = redirectMark(to, folderUnid, folderSize, noteUnid, noteSize, member, changed, stamp)))
            return st;
    }
    if (rc != SQLITE_DONE) return sqlStatus(rc);
    return upTo > since ? setMeta(file, historyKey.c_str(), upTo) : NOERROR;
}

bool holdsFolderFlag(const std::vector<ItemRef>& items) {
    for (const ItemRef& i : items) {
        if (!sameItemName(i.name, "$Flags")) continue;
        return i.length >= 2 && readWord(i.value) == TYPE_TEXT && std::memchr(i.value + 2, 'F', i.length - 2);
    }
    return false;
}

bool holdsFolderFlag(const uint8_t* items, size_t size) {
    std::vector<ItemRef> refs;
    if (parseItems(items, size, &refs) != NOERROR) return false;
    return holdsFolderFlag(refs);
}

namespace {

// Files a folder's contents into the one kept, mark by mark: each of its marks takes the kept
// folder's place where the kept folder's own mark of the document does not stand against it.
STATUS takeContents(DbFile& file, const SharedFolder& from, const SharedFolder& into, int64_t stamp) {
    Stmt q(file, "SELECT note, member, changed FROM folder_marks WHERE folder = ?1", Stmt::own);
    q.bind(1, from.unid.data(), from.unid.size());
    const auto* into_ = reinterpret_cast<const uint8_t*>(into.unid.data());
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        size_t noteSize = 0;
        const uint8_t* note = q.blob(0, &noteSize);
        if (!note) continue;
        if (STATUS st = takeMarkInto(file, into.id, into_, into.unid.size(), note, noteSize, q.integer(1),
                                     q.integer(2), stamp))
            return st;
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// What the engine keeps of a folder merged into another: which one it went into, for the marks
// that name it later (and so the folders merged into it before went there too); its contents
// and name are gone with it.
STATUS retireMerged(DbFile& file, const SharedFolder& other, const SharedFolder& kept) {
    for (const char* text : {"INSERT INTO folder_merged(folder, kept) VALUES(?1, ?2)"
                             " ON CONFLICT(folder) DO UPDATE SET kept = excluded.kept",
                             "UPDATE folder_merged SET kept = ?2 WHERE kept = ?1"}) {
        Stmt q(file, text);
        q.bind(1, other.unid.data(), other.unid.size()).bind(2, kept.unid.data(), kept.unid.size());
        if (STATUS st = q.run()) return st;
    }
    for (const char* text : {"DELETE FROM folder_members WHERE folder = ?1", "DELETE FROM folder_state WHERE folder = ?1"}) {
        Stmt q(file, text);
        q.bind(1, static_cast<int64_t>(other.id));
        if (STATUS st = q.run()) return st;
    }
    return NOERROR;
}

// Whether the folder is a deletion stub now.
STATUS isStub(DbFile& file, const SharedFolder& folder, bool* stub) {
    int64_t deleted = 0;
    Stmt q(file, "SELECT deleted FROM notes WHERE unid = ?1");
    q.bind(1, folder.unid.data(), folder.unid.size());
    STATUS st = q.integerRow(0, &deleted);
    *stub = deleted != 0;
    return st;
}

}  // namespace

STATUS listSharedFolders(DbFile& file, SharedFolders* out) {
    if (STATUS st = ensureFolderTables(file)) return st;
    // The name the engine gave the folder, else its title's first name. Read through the index
    // of design notes, named: the planner would rather walk every note, and a replication that
    // lists the folders twice each way would cost as much as the documents.
    Stmt q(file, "SELECT n.id, n.unid, n.class, n.title, n.items, s.name FROM notes n"
                 " INDEXED BY notes_design_by_modified LEFT JOIN folder_state s ON s.folder = n.id"
                 " WHERE (n.class & 32766) != 0 AND (n.class & 8) != 0 AND (n.class & 4096) = 0 AND n.deleted = 0");
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        size_t size = 0;
        const uint8_t* items = q.blob(4, &size);
        if (!items || !holdsFolderFlag(items, size)) continue;
        const uint8_t* unid = q.blob(1, &size);
        if (!unid) continue;
        const std::string title = q.isNull(3) ? std::string() : q.text(3);
        const std::string name = q.isNull(5) ? title.substr(0, title.find('|')) : q.text(5);
        (*out)[foldDesignName(name)].push_back(SharedFolder{static_cast<NOTEID>(q.integer(0)),
                                                            static_cast<WORD>(q.integer(2)),
                                                            std::string(reinterpret_cast<const char*>(unid), size)});
    }
    if (rc != SQLITE_DONE) return sqlStatus(rc);
    for (auto& [name, folders] : *out)
        std::sort(folders.begin(), folders.end(),
                  [](const SharedFolder& a, const SharedFolder& b) { return a.unid < b.unid; });
    return NOERROR;
}

STATUS mergeSameNamedFolders(Database& to, const SharedFolders& before, int64_t after,
                             std::vector<UNIVERSALNOTEID>* views) {
    DbFile& file = *to.file;
    SharedFolders byName;
    if (STATUS st = listSharedFolders(file, &byName)) return st;
    int64_t stamp = 0;
    for (const auto& [name, folders] : byName) {
        if (name.empty()) continue;
        const SharedFolder& kept = folders.front();
        // The folders of the name that a deletion of this direction took from here: merged on
        // the replica that sent it, so that what was filed here into them goes into the kept one.
        std::vector<const SharedFolder*> gone;
        if (auto b = before.find(name); b != before.end())
            for (const SharedFolder& f : b->second) {
                bool stub = false;
                if (f.unid <= kept.unid) continue;
                if (STATUS st = isStub(file, f, &stub)) return st;
                if (stub) gone.push_back(&f);
            }
        if (folders.size() < 2 && gone.empty()) continue;
        // A user who may not change the kept folder's contents leaves the folders as they are.
        if (checkFolderContents(to, kept.id, kept.noteClass) != NOERROR) continue;
        if (!stamp) {
            if (STATUS st = ensureFolderMarks(file)) return st;
            if (STATUS st = file.exec("CREATE TABLE IF NOT EXISTS folder_merged(folder BLOB PRIMARY KEY,"
                                      " kept BLOB NOT NULL) WITHOUT ROWID"))
                return st;
            if (STATUS st = nextStamp(file, &stamp)) return st;
            stamp = std::max(stamp, after + 1);
        }
        int64_t markStamp;
        if (STATUS st = nextMarkStamp(file, &markStamp)) return st;
        for (const SharedFolder* other : gone)
            if (STATUS st = takeContents(file, *other, kept, markStamp); st || (st = retireMerged(file, *other, kept)))
                return st;
        for (size_t i = 1; i < folders.size(); ++i) {
            const SharedFolder& other = folders[i];
            if (checkStoredNote(to, Action::Delete, other.id, other.noteClass) != NOERROR) continue;
            if (STATUS st = takeContents(file, other, kept, markStamp)) return st;
            if (STATUS st = stubNote(to, other.id, stamp, false, views)) return st;
            if (STATUS st = retireMerged(file, other, kept)) return st;
        }
    }
    return NOERROR;
}

}  // namespace eng
