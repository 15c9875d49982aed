// Owners and holders of database objects (objowners.h): a stored note owns the objects its file
// values name; until then an object is held by the process that made it, and an object whose
// process has ended without a stored note naming it is reclaimed.
#include "objowners.h"
#include "files.h"
#include "objrows.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace eng {
namespace {

// The identity of this boot of the machine (a process ID is only unique within one).
std::string bootId() {
    std::string text;
    if (fs::readSystemFile("/proc/sys/kernel/random/boot_id", &text, 64)) return std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.find(' ') == std::string::npos ? text : std::string();
}

// The start time of a process (clock ticks since the boot, as text). ESRCH for a process that
// has ended, a zombie included; another errno value when it cannot be told.
int processStart(long pid, std::string* start) {
    std::string line;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    if (int error = fs::readSystemFile(path.c_str(), &line)) return error == ENOENT ? ESRCH : error;
    // "pid (name) state ppid ...": the name may hold anything, so the fields start after its
    // last parenthesis; the state is field 3, the start time field 22.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return EINVAL;
    std::vector<std::string> fields;
    size_t at = close + 1;
    while (fields.size() < 20) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos) return EINVAL;
        const size_t end = line.find(' ', at);
        fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end;
    }
    if (fields.size() < 20) return EINVAL;
    if (fields[0] == "Z" || fields[0] == "X") return ESRCH;
    *start = fields[19];
    return 0;
}

}  // namespace

const std::string& thisProcessHolder() {
    // Worked out once per process: a process made by fork() is another holder.
    static long madeIn = 0;
    static std::string holder;
    const long pid = ::getpid();
    if (pid != madeIn) {
        madeIn = pid;
        holder.clear();
        std::string start;
        const std::string boot = bootId();
        if (!boot.empty() && processStart(pid, &start) == 0)
            holder = boot + " " + std::to_string(pid) + " " + start;
    }
    return holder;
}

namespace {

// Whether the process a holder names may still run: false only when it surely does not (another
// boot, no such process, or another process under its ID).
bool holderAlive(const std::string& holder) {
    if (holder == thisProcessHolder()) return true;
    const size_t first = holder.find(' '), second = first == std::string::npos ? first : holder.find(' ', first + 1);
    if (second == std::string::npos) return true;  // not a holder this engine wrote: left alone
    const std::string boot = bootId();
    if (boot.empty()) return true;
    if (holder.compare(0, first, boot) != 0) return false;  // made before the machine started again
    char* end = nullptr;
    const std::string pidText = holder.substr(first + 1, second - first - 1);
    const long pid = std::strtol(pidText.c_str(), &end, 10);
    if (pid <= 0 || !end || *end) return true;
    std::string start;
    const int error = processStart(pid, &start);
    if (error == ESRCH) return false;
    return error != 0 || holder.compare(second + 1, std::string::npos, start) == 0;
}

// Whether the holder column of an object's row names this process. A process the system does
// not name makes objects that no process holds.
bool heldByThisProcess(const Stmt& q, int column) {
    return q.isNull(column) ? thisProcessHolder().empty() : q.text(column) == thisProcessHolder();
}

}  // namespace

bool objectNamedBy(const uint8_t* value, DWORD length, WORD* objectType, DWORD* id) {
    if (!value || length < 8 || readWord(value) != TYPE_OBJECT) return false;
    *objectType = readWord(value + 2);
    *id = readDword(value + 4);
    return true;
}

STATUS objectOwner(DbFile& file, DWORD id, NOTEID* owner, bool* heldHere) {
    Stmt q(file, "SELECT owner, holder FROM objects WHERE id = ?1");
    q.bind(1, int64_t(id));
    if (STATUS st = q.row(ERR_OBJECT_NOT_FOUND)) return st;
    const int64_t value = q.isNull(0) ? 0 : q.integer(0);
    if (value < 0 || value > 0xFFFFFFFFll) return ERR_CORRUPT;
    *owner = static_cast<NOTEID>(value);
    *heldHere = value == 0 && heldByThisProcess(q, 1);
    return NOERROR;
}

STATUS noteHoldsObject(DbFile& file, NOTEID note, DWORD id) {
    NOTEID owner = 0;
    bool heldHere = false;
    if (STATUS st = objectOwner(file, id, &owner, &heldHere)) return st;
    return heldHere || (note != 0 && owner == note) ? NOERROR : ERR_OBJECT_NOT_FOUND;
}

STATUS whoseObject(DbFile& file, DWORD id, ObjectWhose* whose) {
    Stmt q(file, "SELECT o.class, o.privileges, o.size, o.owner, o.holder, n.class, n.deleted FROM objects o"
                 " LEFT JOIN notes n ON n.id = o.owner WHERE o.id = ?1");
    q.bind(1, int64_t(id));
    if (STATUS st = q.row(ERR_OBJECT_NOT_FOUND)) return st;
    const int64_t size = q.integer(2), owner = q.isNull(3) ? 0 : q.integer(3);
    if (size < 0 || size > 0x7FFFFFFF || owner < 0 || owner > 0xFFFFFFFFll) return ERR_CORRUPT;
    *whose = ObjectWhose();
    whose->objectClass = static_cast<WORD>(q.integer(0));
    whose->privileges = static_cast<WORD>(q.integer(1));
    whose->size = static_cast<DWORD>(size);
    whose->owner = static_cast<NOTEID>(owner);
    if (owner) {
        whose->ownerLive = !q.isNull(5) && q.integer(6) == 0;
        whose->ownerClass = static_cast<WORD>(q.integer(5));
    } else {
        whose->heldHere = heldByThisProcess(q, 4);
    }
    return NOERROR;
}

STATUS setObjectOwner(DbFile& file, DWORD id, NOTEID owner) {
    Stmt q(file, "UPDATE objects SET owner = ?2, holder = NULL WHERE id = ?1");
    q.bind(1, int64_t(id)).bind(2, int64_t(owner));
    return q.run();
}

STATUS moveObjectOwner(DbFile& file, NOTEID from, NOTEID to) {
    Stmt q(file, "UPDATE objects SET owner = ?2 WHERE owner = ?1");
    q.bind(1, int64_t(from)).bind(2, int64_t(to));
    return q.run();
}

STATUS ownedObjects(DbFile& file, NOTEID owner, std::vector<DWORD>* ids) {
    ids->clear();
    Stmt q(file, "SELECT id FROM objects WHERE owner = ?1");
    q.bind(1, int64_t(owner));
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) ids->push_back(static_cast<DWORD>(q.integer(0)));
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

STATUS reclaimAbandonedObjects(DbFile& file) {
    std::vector<std::string> ended;
    {
        Stmt q(file, "SELECT DISTINCT holder FROM objects WHERE holder IS NOT NULL");
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            std::string holder = q.text(0);
            if (!holderAlive(holder)) ended.push_back(std::move(holder));
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    if (ended.empty()) return NOERROR;
    Transaction tx(file);
    if (STATUS st = tx.status()) return st;
    for (const std::string& holder : ended) {
        std::vector<DWORD> ids;
        {
            Stmt q(file, "SELECT id FROM objects WHERE holder = ?1 AND owner IS NULL");
            q.bindText(1, holder);
            int rc;
            while ((rc = q.step()) == SQLITE_ROW) ids.push_back(static_cast<DWORD>(q.integer(0)));
            if (rc != SQLITE_DONE) return sqlStatus(rc);
        }
        for (DWORD id : ids)
            if (STATUS st = deleteObjectRows(file, id, nullptr)) return st;
    }
    return tx.commit();
}

STATUS addObjectOwners(DbFile& file) {
    for (const char* column : {"owner", "holder"}) {
        bool has = false;
        if (STATUS st = columnExists(file, "objects", column, &has)) return st;
        if (has) continue;
        const std::string add = std::string("ALTER TABLE objects ADD COLUMN ") + column +
                                (std::strcmp(column, "owner") == 0 ? " INTEGER" : " TEXT");
        if (STATUS st = file.exec(add.c_str())) return st;
    }
    if (STATUS st = file.exec(OBJECT_OWNER_INDEXES)) return st;
    int64_t any = 0;
    if (STATUS st = Stmt(file, "SELECT EXISTS (SELECT 1 FROM objects WHERE owner IS NULL)").integerRow(0, &any))
        return st;
    if (!any) return NOERROR;
    // The objects listed for sealed values are their note's.
    bool listed = false;
    if (STATUS st = tableExists(file, "object_names", &listed)) return st;
    if (listed)
        if (STATUS st = file.exec("UPDATE objects SET owner = (SELECT n.id FROM object_names l JOIN notes n ON"
                                  " n.unid = l.unid AND n.deleted = 0 WHERE l.object = objects.id LIMIT 1)"
                                  " WHERE owner IS NULL"))
            return st;
    // A clear file value's object holds the file's bytes as they are: one of another size is
    // not the value's (a value received from another replica without its bytes names that
    // replica's ID).
    Stmt notes(file, "SELECT id, items FROM notes WHERE deleted = 0 AND items IS NOT NULL", Stmt::own);
    int rc;
    while ((rc = notes.step()) == SQLITE_ROW) {
        size_t size = 0;
        const uint8_t* items = notes.blob(1, &size);
        std::vector<ItemRef> refs;
        if (parseItems(items, size, &refs) != NOERROR) continue;  // read as damaged when opened
        for (const ItemRef& r : refs) {
            WORD type = 0;
            DWORD id = 0;
            constexpr DWORD kFileValue = 2 + 36;  // type word, file object record
            if (!objectNamedBy(r.value, r.length, &type, &id) || (type & OBJECT_TYPE_MASK) != OBJECT_FILE ||
                r.length < kFileValue)
                continue;
            Stmt own(file, "UPDATE objects SET owner = ?2 WHERE id = ?1 AND owner IS NULL AND size = ?3");
            own.bind(1, int64_t(id)).bind(2, notes.integer(0)).bind(3, int64_t(readDword(r.value + 18)));
            if (STATUS st = own.run()) return st;
        }
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

}  // namespace eng
