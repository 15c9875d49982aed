// Schema upgrade to version 14: every object is some stored note's own or goes. Files of the
// versions before gave agents' run information no owner (copies of an agent shared their
// source's object, or named whatever the ID named in another database), let copies of encrypted
// notes that were not decrypted name their source's sealed objects, and kept objects nothing
// names for good. Run in the upgrade's transaction (storage/db.cpp).
#include "notes.h"
#include "objnames.h"
#include "objowners.h"
#include "objrows.h"
#include "objstream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace eng {
namespace {

struct StoredNote {
    NOTEID id = 0;
    WORD noteClass = 0;
    UNIVERSALNOTEID unid{};
    DWORD runInfo = 0;                       // the run-information value's object
    std::vector<std::pair<DWORD, DWORD>> files;  // clear file values: object, file size
    std::vector<DWORD> others;               // other object values
    bool sealed = false;                     // has a "$Seal"
    std::string sealId;
};

STATUS readNotes(DbFile& file, std::vector<StoredNote>* out) {
    Stmt q(file, "SELECT id, class, unid, items FROM notes WHERE deleted = 0 AND items IS NOT NULL ORDER BY id",
           Stmt::own);
    if (STATUS st = q.status()) return st;
    std::vector<ItemRef> refs;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        size_t size = 0;
        const uint8_t* items = q.blob(3, &size);
        if (parseItems(items, size, &refs) != NOERROR) continue;  // read as damaged when opened
        StoredNote n;
        n.id = static_cast<NOTEID>(q.integer(0));
        n.noteClass = static_cast<WORD>(q.integer(1));
        if (readUnid(q, 2, &n.unid)) continue;
        for (const ItemRef& r : refs) {
            WORD type = 0;
            DWORD object = 0, fileSize = 0;
            if (sameItemName(r.name, "$Seal") && r.length >= 20 && readWord(r.value) == TYPE_SEAL && !n.sealed) {
                n.sealed = true;
                n.sealId.assign(reinterpret_cast<const char*>(r.value + 4), kSealIdSize);
            } else if (!n.runInfo && runInfoObjectOf(r.name, r.value, r.length, &object)) {
                n.runInfo = object;
            } else if (fileObjectOf(r.value, r.length, &object, &fileSize)) {
                n.files.emplace_back(object, fileSize);
            } else if (objectNamedBy(r.value, r.length, &type, &object) && object) {
                n.others.push_back(object);
            }
        }
        out->push_back(std::move(n));
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// Makes a note the owner of an object that no note owns yet (one that is gone or owned stays so).
STATUS claim(DbFile& file, NOTEID id, DWORD object) {
    NOTEID owner = 0;
    bool heldHere = false;
    STATUS st = objectOwner(file, object, &owner, &heldHere);
    if (st == ERR_OBJECT_NOT_FOUND || (!st && owner)) return NOERROR;
    return st ? st : setObjectOwner(file, object, id);
}

// Every agent runs on run information of its own: the object its value names when no other note
// owns it and it is laid out as run information (the first agent in note order, a copy's source,
// takes one that several name), else a new one.
STATUS ownRunInfo(DbFile& file, const std::vector<StoredNote>& notes) {
    for (const StoredNote& n : notes) {
        if (!n.runInfo) continue;
        NOTEID owner = 0;
        bool heldHere = false, laidOut = false;
        STATUS st = objectOwner(file, n.runInfo, &owner, &heldHere);
        if (st && st != ERR_OBJECT_NOT_FOUND) return st;
        if (!st && owner == n.id) continue;
        if (!st && owner == 0 && (st = runInfoLaidOut(file, n.runInfo, &laidOut))) return st;
        if (laidOut) {
            if ((st = setObjectOwner(file, n.runInfo, n.id))) return st;
            continue;
        }
        DWORD object = 0;
        if ((st = giveRunInfo(file, n.id, n.noteClass, &object))) return st;
    }
    return NOERROR;
}

// A clear file value owns an object no note owns of its clear or sealed size (a note stored in
// the clear after its "$Seal" was deleted names sealed ones); other object values the first to
// name them.
STATUS ownNamedObjects(DbFile& file, const std::vector<StoredNote>& notes) {
    for (const StoredNote& n : notes) {
        for (const auto& f : n.files) {
            ObjectInfo info;
            STATUS st = objectInfo(file, f.first, &info);
            if (st == ERR_OBJECT_NOT_FOUND) continue;
            // A row whose size lies cannot be told from the value's: it stays the note's, its
            // bytes kept and its reads refused, and the rest of the file upgrades.
            const bool damaged = st == ERR_CORRUPT;
            if (st && !damaged) return st;
            if ((damaged || info.size == f.second || info.size == sealedSize(f.second)) &&
                (st = claim(file, n.id, f.first)))
                return st;
        }
        for (DWORD object : n.others)
            if (STATUS st = claim(file, n.id, object)) return st;
    }
    return NOERROR;
}

// Notes that share a seal (a note encrypted once and copies of it made without decrypting) name
// the same objects: the first that owns its listed objects keeps them, each other gets copies of
// its own, listed under the IDs their values name. Sealed objects no note owns go to the first
// note of their seal that lists them, else to the first of the seal.
STATUS ownSealedObjects(DbFile& file, const std::vector<StoredNote>& notes) {
    std::map<std::string, std::vector<const StoredNote*>> seals;
    for (const StoredNote& n : notes)
        if (n.sealed) seals[n.sealId].push_back(&n);
    if (seals.empty()) return NOERROR;
    std::map<std::string, std::vector<DWORD>> unowned;
    {
        std::vector<DWORD> ids;
        Stmt q(file, "SELECT id FROM objects WHERE owner IS NULL");
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) ids.push_back(static_cast<DWORD>(q.integer(0)));
        if (rc != SQLITE_DONE) return sqlStatus(rc);
        for (DWORD id : ids) {
            bool sealed = false;
            uint8_t sealId[kSealIdSize];
            if (STATUS st = objectSealId(file, id, &sealed, sealId)) return st;
            if (sealed) unowned[std::string(reinterpret_cast<const char*>(sealId), kSealIdSize)].push_back(id);
        }
    }
    for (const auto& seal : seals) {
        const std::vector<const StoredNote*>& group = seal.second;
        std::vector<std::vector<ObjectName>> lists(group.size());
        for (size_t i = 0; i < group.size(); ++i)
            if (STATUS st = listedObjects(file, group[i]->unid, &lists[i])) return st;
        auto found = unowned.find(seal.first);
        for (DWORD object : found == unowned.end() ? std::vector<DWORD>() : found->second) {
            size_t at = 0;
            while (at < group.size() && std::none_of(lists[at].begin(), lists[at].end(),
                                                     [&](const ObjectName& o) { return o.object == object; }))
                ++at;
            if (at == group.size()) {
                at = 0;
                lists[0].push_back({object, object});
                if (STATUS st = listObjects(file, group[0]->unid, {ObjectName{object, object}}, false)) return st;
            }
            if (STATUS st = setObjectOwner(file, object, group[at]->id)) return st;
        }
        if (group.size() < 2) continue;
        // Whether a note's list names objects that are all its own (at least one).
        auto ownsList = [&](size_t i, bool* owns) -> STATUS {
            *owns = false;
            for (const ObjectName& o : lists[i]) {
                if (!o.object) continue;
                NOTEID owner = 0;
                bool heldHere = false;
                const STATUS st = objectOwner(file, o.object, &owner, &heldHere);
                if (st == ERR_OBJECT_NOT_FOUND) continue;
                if (st) return st;
                if (owner != group[i]->id) {
                    *owns = false;
                    return NOERROR;
                }
                *owns = true;
            }
            return NOERROR;
        };
        size_t source = group.size();
        std::vector<bool> owning(group.size());
        for (size_t i = 0; i < group.size(); ++i) {
            bool owns = false;
            if (STATUS st = ownsList(i, &owns)) return st;
            owning[i] = owns;
            if (owns && source == group.size()) source = i;
        }
        if (source == group.size()) continue;
        for (size_t i = 0; i < group.size(); ++i) {
            if (owning[i]) continue;
            std::vector<ObjectName> copies;
            for (const ObjectName& o : lists[source]) {
                ObjectName copy{o.named, 0};
                if (o.object) {
                    const STATUS st = copyObject(file, o.object, file, &copy.object);
                    if (st && st != ERR_OBJECT_NOT_FOUND) return st;
                    if (copy.object)
                        if (STATUS own = setObjectOwner(file, copy.object, group[i]->id)) return own;
                }
                copies.push_back(copy);
            }
            if (STATUS st = listObjects(file, group[i]->unid, copies, true)) return st;
        }
    }
    return NOERROR;
}

// What nothing names goes: objects no note owns and no process holds, and those whose note is
// gone. The rows of files this old may lie (a block's place on another object's bytes): only
// bytes that no other object's row names are given back.
STATUS freeUnnamedObjects(DbFile& file) {
    std::vector<DWORD> ids;
    {
        Stmt q(file, "SELECT id FROM objects WHERE (owner IS NULL AND holder IS NULL) OR (owner IS NOT NULL AND"
                     " owner NOT IN (SELECT id FROM notes WHERE deleted = 0))");
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) ids.push_back(static_cast<DWORD>(q.integer(0)));
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    if (ids.empty()) return NOERROR;
    NamedPlaces kept;
    if (STATUS st = namedPlacesBesides(file, ids, &kept)) return st;
    for (DWORD id : ids)
        if (STATUS st = deleteObjectRows(file, id, nullptr, &kept); st || (st = unlistObject(file, id))) return st;
    return NOERROR;
}

}  // namespace

STATUS ownEveryObject(DbFile& file) {
    std::vector<StoredNote> notes;
    STATUS st;
    if ((st = readNotes(file, &notes)) || (st = ownRunInfo(file, notes)) || (st = ownNamedObjects(file, notes)) ||
        (st = ownSealedObjects(file, notes)))
        return st;
    return freeUnnamedObjects(file);
}

}  // namespace eng
