// The run information of agents as a database holds it: the object that an agent note's
// "$AssistRunInfo" value names (a header, a table of entries, then the entries' bytes). Each
// agent owns its own, as a note owns its attachments' objects: a store, a replication and a run
// that find the value naming another note's object, or none, give the agent its stored
// version's or a new one, and it goes when the agent is deleted.
#include "notes.h"
#include "objowners.h"
#include "objrows.h"

#include <cstring>

namespace eng {
namespace {

constexpr WORD kRunInfoObject = 8;  // the object type of the value's descriptor
constexpr size_t kHeader = 8;       // structure 374
constexpr size_t kEntry = 8;        // structure 375

// Where the run-information value of serialised items names its object: the offset of the
// object ID in the bytes (0: no such value).
STATUS runInfoIdAt(const uint8_t* items, size_t size, size_t* at, DWORD* object) {
    *at = 0;
    std::vector<ItemRef> refs;
    if (STATUS st = parseItems(items, size, &refs)) return st;
    for (const ItemRef& r : refs)
        if (runInfoObjectOf(r.name, r.value, r.length, object)) {
            *at = static_cast<size_t>(r.value - items) + 4;
            return NOERROR;
        }
    return NOERROR;
}

// The stored note a note in memory goes over when stored (0: a new note).
STATUS storedVersion(DbFile& file, const Note& note, NOTEID* id) {
    *id = note.id;
    if (note.id || note.freshUnid) return NOERROR;
    const UNIVERSALNOTEID unid{note.oid.File, note.oid.Note};
    Stmt q(file, "SELECT id FROM notes WHERE unid = ?1 AND deleted = 0");
    q.bind(1, &unid, sizeof unid);
    const STATUS st = q.row(ERR_NOTE_NOT_FOUND);
    if (st == ERR_NOTE_NOT_FOUND) return NOERROR;
    if (st) return st;
    *id = static_cast<NOTEID>(q.integer(0));
    return NOERROR;
}

}  // namespace

// The item that holds an agent's run information.
constexpr std::string_view kRunInfoItem = "$AssistRunInfo";

bool runInfoObjectOf(std::string_view name, const uint8_t* value, DWORD length, DWORD* id) {
    if (!sameItemName(name, kRunInfoItem) || !value || length < 8) return false;
    if (readWord(value) != TYPE_OBJECT || readWord(value + 2) != kRunInfoObject) return false;
    *id = readDword(value + 4);
    return *id != 0;
}

bool runInfoTable(const uint8_t* bytes, size_t available, size_t objectSize, std::vector<RunInfoEntry>* entries) {
    entries->clear();
    if (available < kHeader || available > objectSize) return false;
    const size_t count = readWord(bytes + 4);
    if (count == 0 || (available - kHeader) / kEntry < count) return false;
    size_t at = kHeader + count * kEntry;
    for (size_t i = 0; i < count; ++i) {
        const size_t length = readDword(bytes + kHeader + i * kEntry);
        if (at > objectSize || length > objectSize - at) return false;
        entries->push_back({at, length});
        at += length;
    }
    return true;
}

STATUS runInfoLaidOut(DbFile& file, DWORD object, bool* laidOut) {
    *laidOut = false;
    ObjectInfo info;
    STATUS st = objectInfo(file, object, &info);
    if (st == ERR_OBJECT_NOT_FOUND) return NOERROR;
    if (st) return st;
    if (info.size < kHeader) return NOERROR;
    std::vector<uint8_t> table(kHeader);
    StoredReader reader(file, object, info.size);
    if ((st = reader.read(0, table.data(), kHeader))) return st == ERR_CORRUPT ? NOERROR : st;
    const size_t length = kHeader + kEntry * size_t(readWord(table.data() + 4));
    if (length > info.size) return NOERROR;
    table.resize(length);
    if ((st = reader.read(kHeader, table.data() + kHeader, length - kHeader))) return st == ERR_CORRUPT ? NOERROR : st;
    std::vector<RunInfoEntry> entries;
    *laidOut = runInfoTable(table.data(), table.size(), info.size, &entries) &&
               entries.back().offset + entries.back().length == info.size;
    return NOERROR;
}

STATUS newRunInfo(DbFile& file, WORD noteClass, DWORD* id) {
    // A header with one empty entry, as a new agent's; class as the library gives it.
    uint8_t bytes[kHeader + kEntry] = {};
    bytes[4] = 1;
    const WORD objectClass = (noteClass & NOTE_CLASS_PRIVATE) ? WORD(NOTE_CLASS_AGENT | NOTE_CLASS_PRIVATE) : WORD(1);
    if (STATUS st = newObjectRow(file, sizeof bytes, objectClass, 0, id)) return st;
    return writeStoredBytes(file, *id, sizeof bytes, 0, bytes, sizeof bytes);
}

STATUS storedRunInfo(DbFile& file, NOTEID id, DWORD* object) {
    *object = 0;
    Stmt q(file, "SELECT items FROM notes WHERE id = ?1 AND deleted = 0");
    q.bind(1, id);
    STATUS st = q.row(ERR_NOTE_NOT_FOUND);
    if (st == ERR_NOTE_NOT_FOUND) return NOERROR;
    if (st) return st;
    size_t size = 0, at = 0;
    const uint8_t* items = q.blob(0, &size);
    DWORD named = 0;
    if (!items || runInfoIdAt(items, size, &at, &named) || !at) return NOERROR;  // a damaged note names none
    NOTEID owner = 0;
    bool heldHere = false;
    st = objectOwner(file, named, &owner, &heldHere);
    if (st == ERR_OBJECT_NOT_FOUND) return NOERROR;
    if (st) return st;
    if (owner == id) *object = named;
    return NOERROR;
}

STATUS giveRunInfo(DbFile& file, NOTEID id, WORD noteClass, DWORD* object) {
    std::vector<uint8_t> items;
    std::string summary;
    {
        Stmt q(file, "SELECT items FROM notes WHERE id = ?1 AND deleted = 0");
        q.bind(1, id);
        if (STATUS st = q.row(ERR_NOTE_NOT_FOUND)) return st;
        size_t size = 0;
        const uint8_t* bytes = q.blob(0, &size);
        if (bytes) items.assign(bytes, bytes + size);
    }
    size_t at = 0;
    DWORD named = 0;
    if (STATUS st = runInfoIdAt(items.data(), items.size(), &at, &named)) return st;
    if (!at) return ERR_ITEM_NOT_FOUND;
    if (STATUS st = newRunInfo(file, noteClass, object)) return st;
    if (STATUS st = setObjectOwner(file, *object, id)) return st;
    // The value is the engine's record of the agent's runs, not a change of the agent: its
    // version stays (a replica keeps its own run information).
    std::memcpy(&items[at], object, sizeof *object);
    Stmt up(file, "UPDATE notes SET items = ?2, summary = ?3 WHERE id = ?1");
    up.bind(1, id).bindStatic(2, items.data(), items.size());
    if (summaryOfItems(items.data(), items.size(), &summary))
        up.bindStatic(3, summary.data(), summary.size());
    else
        up.bindNull(3);
    return up.run();
}

STATUS receiveRunInfo(DbFile& file, std::string* items, WORD noteClass, DWORD keep, DWORD* object) {
    *object = 0;
    size_t at = 0;
    DWORD named = 0;
    // Items that do not read are stored as they came (a reader refuses them).
    if (runInfoIdAt(reinterpret_cast<const uint8_t*>(items->data()), items->size(), &at, &named) || !at)
        return NOERROR;
    if (keep)
        *object = keep;
    else if (STATUS st = newRunInfo(file, noteClass, object))
        return st;
    std::memcpy(&(*items)[at], object, sizeof *object);
    return NOERROR;
}

STATUS prepareRunInfo(Note& note) {
    Database* db = nullptr;
    for (Item& item : note.items) {
        // Every item of every save is asked: its value is looked up only under the name.
        if (!sameItemName(item.name, kRunInfoItem)) continue;
        const uint8_t* value = itemValue(item);
        DWORD named = 0;
        if (!runInfoObjectOf(item.name, value, item.length, &named)) continue;
        STATUS st;
        if (!db && !(db = findDatabase(note.db, &st))) return st;
        DbFile& file = *db->file;
        NOTEID stored = 0;
        if ((st = storedVersion(file, note, &stored))) return st;
        st = noteHoldsObject(file, stored, named);
        if (st != ERR_OBJECT_NOT_FOUND) {
            if (st) return st;
            continue;
        }
        // Another note's object (a copy's source, or whatever the ID names here when the agent
        // came from another database or replica), or none: the stored version's own, else a new
        // one, made for the note as an attachment's object is.
        DWORD own = 0;
        if (stored && (st = storedRunInfo(file, stored, &own))) return st;
        if (!own) {
            Transaction tx(file);
            if ((st = tx.status()) || (st = newRunInfo(file, note.noteClass, &own)) || (st = tx.commit())) return st;
            note.unstoredObjects.push_back(own);
        }
        std::vector<uint8_t> bytes(value, value + item.length);
        std::memcpy(&bytes[4], &own, sizeof own);
        MEMHANDLE h = NULLHANDLE;
        if ((st = newItemValue(bytes.data(), item.length, &h))) return st;
        replaceValue(item, h, item.length);
    }
    return NOERROR;
}

}  // namespace eng
