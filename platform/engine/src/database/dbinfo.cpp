// Database information: the information text, replica settings, options, identity, times,
// space and type, kept in the database's meta table.
#include "acl.h"
#include "dbadmin.h"
#include "files.h"

#include <strings.h>

#include <cstring>

namespace eng {
namespace {

// Serves the descriptive values of an open database through C entry points that take a handle. The
// entry points resolve the handle with findDatabase, and the namespace helpers read and write the
// single meta rows behind them. The three setters that store something check the caller's ACL
// level, open a transaction and commit last, so an early return commits nothing. EngDbInfoGetField
// and EngDbInfoSetField work on text in the caller's memory and touch no database: a caller
// fetches the text with EngDbGetInfo, edits it, and stores it with EngDbSetInfo. Space comes from
// SQLite's page counters and the type from the path alone.
constexpr WORD kInfoFields = INFOPARSE_DESIGN_CLASS + 1;

// A meta value that must be a blob of at most maxSize bytes; ERR_CORRUPT otherwise (a missing
// value reads as empty).
STATUS metaBlob(DbFile& file, const char* key, size_t maxSize, std::string* out) {
    // The type is asked for beside the value because SQLite also hands out text and numbers as
    // bytes, so a wrongly typed value would otherwise pass as a blob.
    Stmt q(file, "SELECT typeof(value), value FROM meta WHERE key = ?1");
    q.bindText(1, key);
    const int rc = q.step();
    out->clear();
    if (rc == SQLITE_DONE) return NOERROR;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    const std::string type = q.text(0);
    if (type == "null") return NOERROR;
    if (type != "blob") return ERR_CORRUPT;
    size_t size = 0;
    const uint8_t* bytes = q.blob(1, &size);
    if (size > maxSize) return ERR_CORRUPT;
    // SQLite gives a null pointer for a blob of no bytes; out is already empty then.
    if (bytes) out->assign(reinterpret_cast<const char*>(bytes), size);
    return NOERROR;
}

STATUS metaInteger(DbFile& file, const char* key, int64_t* value) {
    Stmt q(file, "SELECT value FROM meta WHERE key = ?1");
    q.bindText(1, key);
    return q.integerRow(0, value);
}

// The fields of an information text (at most kInfoFields; the last holds the rest).
std::vector<std::string> infoFields(const std::string& text) {
    // The result has kInfoFields entries however few lines the text has, so callers may index it
    // with any selector below that: "a\nb" gives "a", "b" and empty strings.
    std::vector<std::string> fields(kInfoFields);
    size_t at = 0;
    for (WORD i = 0; i < kInfoFields; ++i) {
        // The last field does not look for a line feed, so any further ones stay inside it and
        // survive a split and join.
        const size_t lf = i + 1 < kInfoFields ? text.find('\n', at) : std::string::npos;
        fields[i] = text.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
        if (lf == std::string::npos) break;
        // After a line feed that ends the text, this equals the text's length, which substr still
        // accepts and answers with an empty field.
        at = lf + 1;
    }
    return fields;
}

// Undoes infoFields, dropping empty fields at the end but keeping those in the middle, since a
// field is known only by its position: "a", "", "c", "" becomes "a\n\nc".
std::string joinInfo(const std::vector<std::string>& fields) {
    size_t count = fields.size();
    while (count > 0 && fields[count - 1].empty()) --count;
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i) text += '\n';
        text += fields[i];
    }
    return text;
}

// Saturates instead of wrapping: 5368709120 bytes (5 GiB) is reported as MAXDWORD, not as the 1
// GiB its low 32 bits would give.
DWORD clampDword(int64_t value) {
    if (value < 0) return 0;
    return value > static_cast<int64_t>(MAXDWORD) ? MAXDWORD : static_cast<DWORD>(value);
}

// The low half of the stored integer is Innards[0] and the high half Innards[1]:
// 0x0000000200000001 gives {1, 2}. writeReplicaInfo packs them the same way, so the two must
// change together.
TIMEDATE replicaIdOf(int64_t stored) {
    const uint64_t bits = static_cast<uint64_t>(stored);
    return TIMEDATE{{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)}};
}

}  // namespace

// The stored information text: the bytes up to the first zero; a record that is not a blob of
// DBINFO_SIZE bytes at most, or holds no terminator, is damaged.
STATUS readInfo(DbFile& file, std::string* text) {
    std::string bytes;
    if (STATUS st = metaBlob(file, "info", DBINFO_SIZE, &bytes)) return st;
    const size_t end = bytes.find('\0');
    // A shorter blob without a zero is taken whole as the text. One that fills DBINFO_SIZE without
    // a zero is refused, so the text returned always leaves room for a terminator in a buffer of
    // DBINFO_SIZE bytes.
    if (end == std::string::npos && bytes.size() >= DBINFO_SIZE) return ERR_CORRUPT;
    *text = bytes.substr(0, end);
    return NOERROR;
}

// A selector out of range reads as an empty field, not as an error.
std::string infoField(const std::string& text, WORD selector) {
    return selector < kInfoFields ? infoFields(text)[selector] : std::string();
}

STATUS readReplicaInfo(DbFile& file, DBREPLICAINFO* info) {
    int64_t id = 0, flags = 0, days = 0;
    std::string reserved;
    STATUS st;
    if ((st = metaInteger(file, "replica_id", &id)) || (st = metaInteger(file, "replica_flags", &flags)) ||
        (st = metaInteger(file, "replica_remove_days", &days)) ||
        (st = metaBlob(file, "replica_reserved", sizeof info->Reserved, &reserved)))
        return st;
    // Reached only when the four reads have succeeded, so a failure leaves info untouched.
    // Clearing it first leaves zeros in Reserved where the stored blob is missing or shorter.
    std::memset(info, 0, sizeof *info);
    info->ReplicaID = replicaIdOf(id);
    info->Flags = static_cast<WORD>(flags);
    info->RemoveOldDays = static_cast<WORD>(days);
    // Cannot overrun Reserved, because metaBlob refused anything longer than it.
    std::memcpy(info->Reserved, reserved.data(), reserved.size());
    return NOERROR;
}

// Opens no transaction itself; EngDbSetReplicaInfo runs it in the one that stores the new ID, so
// history and ID change together.
STATUS forgetReplicationHistory(DbFile& file) {
    Stmt q(file, "DELETE FROM meta WHERE key LIKE 'repl_history:%'");
    return q.run();
}

STATUS writeReplicaInfo(DbFile& file, const DBREPLICAINFO& info) {
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    const int64_t id = static_cast<int64_t>((uint64_t(info.ReplicaID.Innards[1]) << 32) | info.ReplicaID.Innards[0]);
    STATUS st;
    // These are four separate rows, so the caller must hold a transaction or a failure midway
    // could leave a mix of old and new settings.
    if ((st = setMeta(file, "replica_id", id)) || (st = setMeta(file, "replica_flags", info.Flags)) ||
        (st = setMeta(file, "replica_remove_days", info.RemoveOldDays)) ||
        (st = setMetaBlob(file, "replica_reserved", info.Reserved, sizeof info.Reserved)))
        return st;
    return NOERROR;
}

}  // namespace eng

extern "C" {

STATUS EngDbGetInfo(DBHANDLE db, char* info) try {
    ENG_ENTRY("EngDbGetInfo");
    if (!info) return ERR_BAD_PARAM;
    // Emptied before the handle is looked at, so the caller has a valid string even when the call
    // fails.
    info[0] = 0;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    std::string text;
    if ((st = eng::readInfo(*d->file, &text))) return st;
    eng::copyText(text, info, DBINFO_SIZE);
    return NOERROR;
} ENG_CATCH

STATUS EngDbSetInfo(DBHANDLE db, const char* info) try {
    ENG_ENTRY("EngDbSetInfo");
    if (!info) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    // The scan stops at DBINFO_SIZE, so a text with no terminator is not read past that; the
    // longest text accepted is DBINFO_SIZE - 1 bytes.
    const size_t length = strnlen(info, DBINFO_SIZE);
    if (length >= DBINFO_SIZE) return ERR_TOO_BIG;
    if ((st = eng::checkLevel(*d, ACL_LEVEL_DESIGNER))) return st;
    // The whole zero-filled array is stored, not just the text, so the record holds the terminator
    // readInfo looks for.
    char bytes[DBINFO_SIZE] = {};
    std::memcpy(bytes, info, length);
    eng::Transaction tx(*d->file);
    if ((st = tx.status()) || (st = eng::setMetaBlob(*d->file, "info", bytes, sizeof bytes))) return st;
    return tx.commit();
} ENG_CATCH

void EngDbInfoGetField(const char* info, WORD selector, char* buffer, WORD size) try {
    ENG_ENTRY_NOFAIL("EngDbInfoGetField");
    if (!buffer || size == 0) return;
    // A null info or a selector out of range thus reads as an empty field.
    buffer[0] = 0;
    if (!info || selector >= eng::kInfoFields) return;
    const size_t length = strnlen(info, std::min<size_t>(DBINFO_SIZE, size));
    const std::string field = eng::infoFields(std::string(info, length))[selector];
    eng::copyCut(field.data(), field.size(), buffer, size);
} ENG_CATCH_VOID

STATUS EngDbInfoSetField(char* info, WORD selector, const char* text) try {
    ENG_ENTRY("EngDbInfoSetField");
    if (!info || selector >= eng::kInfoFields) return ERR_BAD_PARAM;
    // A null text clears the field.
    const std::string value = text ? text : "";
    // A line feed would split the value in two and push the later fields out of place.
    if (value.find('\n') != std::string::npos) return ERR_BAD_PARAM;
    std::vector<std::string> fields = eng::infoFields(std::string(info, strnlen(info, DBINFO_SIZE - 1)));
    fields[selector] = value;
    const std::string joined = eng::joinInfo(fields);
    // Checked before info is written, so a text too long leaves it as it was. The joined text may
    // be longer than the old one: info must have room for DBINFO_SIZE bytes.
    if (joined.size() >= DBINFO_SIZE) return ERR_TOO_BIG;
    std::memcpy(info, joined.data(), joined.size());
    info[joined.size()] = 0;
    return NOERROR;
} ENG_CATCH

STATUS EngDbGetReplicaInfo(DBHANDLE db, DBREPLICAINFO* info) try {
    ENG_ENTRY("EngDbGetReplicaInfo");
    if (!info) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    // Read into a local, so the caller's structure keeps its contents on failure.
    DBREPLICAINFO read;
    if ((st = eng::readReplicaInfo(*d->file, &read))) return st;
    *info = read;
    return NOERROR;
} ENG_CATCH

STATUS EngDbSetReplicaInfo(DBHANDLE db, const DBREPLICAINFO* info) try {
    ENG_ENTRY("EngDbSetReplicaInfo");
    if (!info) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if ((st = eng::checkLevel(*d, ACL_LEVEL_MANAGER))) return st;
    DBREPLICAINFO before;
    if ((st = eng::readReplicaInfo(*d->file, &before))) return st;
    const bool newId = std::memcmp(&before.ReplicaID, &info->ReplicaID, sizeof before.ReplicaID) != 0;
    // Another replica ID on a server makes the file a replica there of whatever database has
    // that ID: the server's alone to give, and never one another of its databases has. The
    // root's lock keeps a copy from placing one meanwhile.
    eng::fs::File root;
    // A local database, one with no server in its path, skips these checks and may take any
    // replica ID.
    if (newId && !d->path.server.empty()) {
        if (!eng::actsAsServer(d->path)) return ERR_NO_ACCESS;
        // The lock comes before the search, or a replica could appear between the two. The
        // database's own path is left out of the search, and root is declared outside this block
        // so that it outlives the commit.
        if ((st = eng::lockRoot(d->path, &root)) ||
            (st = eng::checkOneReplica(d->path, info->ReplicaID, d->path.absolute)))
            return st;
    }
    eng::Transaction tx(*d->file);
    if ((st = tx.status()) || (st = eng::readReplicaInfo(*d->file, &before))) return st;
    // Another replica ID makes this a replica of other databases: what it knew of the old
    // ones' replication no longer holds.
    if (newId && (st = eng::forgetReplicationHistory(*d->file))) return st;
    if ((st = eng::writeReplicaInfo(*d->file, *info))) return st;
    return tx.commit();
} ENG_CATCH

STATUS EngDbGetOptions(DBHANDLE db, DWORD* options) try {
    ENG_ENTRY("EngDbGetOptions");
    if (!options) return ERR_BAD_PARAM;
    *options = 0;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    int64_t value = 0;
    if ((st = eng::metaInteger(*d->file, "options", &value))) return st;
    *options = static_cast<DWORD>(value);
    return NOERROR;
} ENG_CATCH

STATUS EngDbSetOptions(DBHANDLE db, DWORD bits, DWORD mask) try {
    ENG_ENTRY("EngDbSetOptions");
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if ((st = eng::checkLevel(*d, ACL_LEVEL_MANAGER))) return st;
    eng::Transaction tx(*d->file);
    int64_t value = 0;
    if ((st = tx.status()) || (st = eng::metaInteger(*d->file, "options", &value))) return st;
    // Only bits set in mask change: stored 0xC with mask 0x6 and bits 0x3 keeps 0x8, takes 0x2 and
    // gives 0xA. The old value is read in the same transaction that writes the merged one.
    const DWORD options = (static_cast<DWORD>(value) & ~mask) | (bits & mask);
    if ((st = eng::setMeta(*d->file, "options", options))) return st;
    return tx.commit();
} ENG_CATCH

STATUS EngDbGetModifiedTimes(DBHANDLE db, TIMEDATE* dataModified, TIMEDATE* designModified) try {
    ENG_ENTRY("EngDbGetModifiedTimes");
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    // Null pointers are passed straight on; opening with EngDbOpen also hands modifiedTimes two of
    // them.
    return eng::modifiedTimes(*d->file, dataModified, designModified);
} ENG_CATCH

STATUS EngDbGetId(DBHANDLE db, TIMEDATE* id) try {
    ENG_ENTRY("EngDbGetId");
    if (!id) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    return eng::databaseIdOf(*d->file, id);
} ENG_CATCH

STATUS EngDbGetCreated(DBHANDLE db, TIMEDATE* created) try {
    ENG_ENTRY("EngDbGetCreated");
    if (!created) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    int64_t stamp = 0;
    if ((st = eng::metaInteger(*d->file, "created", &stamp))) return st;
    *created = eng::timedateFromHundredths(stamp);
    return NOERROR;
} ENG_CATCH

STATUS EngDbGetSpaceUsage(DBHANDLE db, DWORD* used, DWORD* free) try {
    ENG_ENTRY("EngDbGetSpaceUsage");
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    int64_t pages = 0, freePages = 0, pageSize = 0;
    if ((st = eng::Stmt(*d->file, "PRAGMA page_count").integerRow(0, &pages)) ||
        (st = eng::Stmt(*d->file, "PRAGMA freelist_count").integerRow(0, &freePages)) ||
        (st = eng::Stmt(*d->file, "PRAGMA page_size").integerRow(0, &pageSize)))
        return st;
    // The page count includes the free pages, so they are taken off: 100 pages of 4096 bytes with
    // 10 free give 368640 used and 40960 free. The counters are read by separate statements, and
    // clampDword turns a negative difference into 0. Either pointer may be null.
    if (used) *used = eng::clampDword((pages - freePages) * pageSize);
    if (free) *free = eng::clampDword(freePages * pageSize);
    return NOERROR;
} ENG_CATCH

STATUS EngDbGetType(DBHANDLE db, WORD* type) try {
    ENG_ENTRY("EngDbGetType");
    if (!type) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    const std::string& path = d->path.absolute;
    // Judged by the last four characters in any case, never by the file's contents, so renaming a
    // file changes its type. The length test keeps the pointer from starting before the string.
    const bool isTemplate = path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".qtf") == 0;
    *type = isTemplate ? DBTYPE_TEMPLATE : DBTYPE_DATABASE;
    return NOERROR;
} ENG_CATCH

}  // extern "C"
