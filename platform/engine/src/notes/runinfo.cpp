// The run information of agents as a database holds it: the object that an agent note's
// "$AssistRunInfo" value names (a header, a table of entries, then the entries' bytes), read by
// agent runs, and freed when its agent is deleted, as an attachment goes with its note.
#include "notes.h"
#include "objnames.h"
#include "objrows.h"

namespace eng {
namespace {

constexpr WORD kRunInfoObject = 8;  // the object type of the value's descriptor
constexpr size_t kHeader = 8;       // structure 374
constexpr size_t kEntry = 8;        // structure 375

// Whether another live agent note than `id` names the object (copies made before every copy got
// run information of its own share their source's); a note whose items do not read counts as
// naming it.
STATUS namedByAnotherAgent(DbFile& file, NOTEID id, DWORD object, bool* named) {
    *named = false;
    Stmt q(file, "SELECT items FROM notes WHERE deleted = 0 AND id != ?1 AND (class & ?2) != 0");
    if (STATUS st = q.status()) return st;
    q.bind(1, id).bind(2, NOTE_CLASS_AGENT);
    int rc;
    std::vector<ItemRef> items;
    while ((rc = q.step()) == SQLITE_ROW) {
        size_t size = 0;
        const uint8_t* bytes = q.blob(0, &size);
        if (!bytes) continue;
        if (parseItems(bytes, size, &items)) {
            *named = true;
            return NOERROR;
        }
        for (const ItemRef& item : items) {
            DWORD other = 0;
            if (sameItemName(item.name, "$AssistRunInfo") && runInfoObjectOf(item.value, item.length, &other) &&
                other == object) {
                *named = true;
                return NOERROR;
            }
        }
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

}  // namespace

bool runInfoObjectOf(const uint8_t* value, DWORD length, DWORD* id) {
    if (!value || length < 8 || readWord(value) != TYPE_OBJECT || readWord(value + 2) != kRunInfoObject) return false;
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

STATUS freeRunInfo(DbFile& file, NOTEID id, const uint8_t* items, size_t size) {
    std::vector<ItemRef> refs;
    if (!items || parseItems(items, size, &refs)) return NOERROR;
    DWORD object = 0;
    for (const ItemRef& item : refs)
        if (sameItemName(item.name, "$AssistRunInfo") && runInfoObjectOf(item.value, item.length, &object)) break;
    if (!object) return NOERROR;
    // Only an object laid out as run information whose entries fill it: a copy from another
    // database may name an ID that is another object here (an attachment's).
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
    if (!runInfoTable(table.data(), table.size(), info.size, &entries) ||
        entries.back().offset + entries.back().length != info.size)
        return NOERROR;
    bool named = false;
    if ((st = namedByAnotherAgent(file, id, object, &named)) || named) return st;
    return freeObject(file, object);
}

}  // namespace eng
