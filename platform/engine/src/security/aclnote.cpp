// The ACL note of a database (class NOTE_CLASS_DEFAULT | NOTE_CLASS_ACL, one item "$ACL"), and
// the calls that read and store a database's ACL.
#include "acl.h"

#include "names.h"

#include <cstring>

namespace eng {
namespace {

// Keeps a database's ACL as one item inside a row of the notes table and moves it between that
// row, an Acl in memory and the handles callers hold. Reading looks the note up by class, loads
// its items blob and decodes the ACL item; writing serialises first, then updates the row or
// inserts one. writeAclNote opens no transaction itself, so EngAclStore puts one around it and
// commits last.
constexpr const char* kAclItem = "$ACL";
constexpr WORD kAclNoteClass = NOTE_CLASS_DEFAULT | NOTE_CLASS_ACL;

// The serialised items of an ACL note holding the ACL.
STATUS aclItems(const Acl& acl, int64_t stamp, std::string* items) {
    // The value starts with its type word, which aclOfItems checks and strips before it decodes
    // the rest.
    std::string value;
    putWord(value, TYPE_ACL);
    value += encodeAcl(acl);
    // The length is handed on as a DWORD, so a larger size would be cut by the cast below.
    if (value.size() > MAXDWORD) return ERR_TOO_BIG;
    Note note;
    if (STATUS st = appendItem(note, kAclItem, 0, value.data(), static_cast<DWORD>(value.size()))) return st;
    return encodeItems(note, {stamp}, items);
}

}  // namespace

// Uses the first item with the ACL's name and ignores later ones. Items that do not parse, or hold
// no such item, count as a damaged ACL and not as a missing one.
STATUS aclOfItems(const uint8_t* items, size_t size, Acl* acl) {
    std::vector<ItemRef> refs;
    if (parseItems(items, size, &refs) != NOERROR) return ERR_ACL_DAMAGED;
    for (const ItemRef& ref : refs) {
        if (!sameItemName(ref.name, kAclItem)) continue;
        // The length is tested first so that the type word is not read past a shorter value. A
        // value of exactly 2 bytes passes and gives decodeAcl zero bytes.
        if (ref.length < 2 || readWord(ref.value) != TYPE_ACL) return ERR_ACL_DAMAGED;
        return decodeAcl(ref.value + 2, ref.length - 2, acl);
    }
    return ERR_ACL_DAMAGED;
}

// present tells a stored ACL from the default made here. It turns true only after the stored one
// has decoded, so it is false on every error too.
STATUS readAclNote(DbFile& file, Acl* acl, bool* present) {
    if (present) *present = false;
    NOTEID id = 0;
    STATUS st = specialNoteId(file, NOTE_CLASS_ACL, &id);
    if (st == ERR_SPECIAL_ID) {
        // No ACL was ever stored: the database is open to every user.
        *acl = newAcl();
        acl->entries.front().level = ACL_LEVEL_MANAGER;
        return NOERROR;
    }
    if (st) return st;
    Stmt q(file, "SELECT items FROM notes WHERE id = ?1");
    if ((st = q.status())) return st;
    q.bind(1, id);
    int rc = q.step();
    // The id was just looked up, so a row that is not there means a damaged ACL; other SQLite
    // results are passed on as their own status.
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERR_ACL_DAMAGED : sqlStatus(rc);
    size_t size = 0;
    // The bytes belong to the statement, so they are decoded while q is alive and before it steps
    // again.
    const uint8_t* items = q.blob(0, &size);
    if ((st = aclOfItems(items, size, acl))) return st;
    if (present) *present = true;
    return NOERROR;
}

STATUS writeAclNote(DbFile& file, const Acl& acl) {
    int64_t stamp;
    STATUS st = nextStamp(file, &stamp);
    if (st) return st;
    std::string items;
    // Serialising comes before the lookup, so an ACL that cannot be encoded leaves its note
    // untouched.
    if ((st = aclItems(acl, stamp, &items))) return st;
    NOTEID id = 0;
    st = specialNoteId(file, NOTE_CLASS_ACL, &id);
    if (st && st != ERR_SPECIAL_ID) return st;
    if (st == NOERROR) {
        // An existing note keeps its id and unid and only moves up one revision: seq 3 becomes 4,
        // with one stamp for both times.
        Stmt q(file, "UPDATE notes SET seq = seq + 1, seq_time = ?2, modified = ?2, summary = NULL, items = ?3 WHERE id = ?1");
        if ((st = q.status())) return st;
        q.bind(1, id).bind(2, stamp).bindStatic(3, items.data(), items.size());
        if ((st = q.run())) return st;
    } else {
        const TIMEDATE now = timedateFromHundredths(stamp);
        const uint64_t bits = randomBits();
        // The 64 random bits are split low half first: 0x1122334455667788 gives 0x55667788, then
        // 0x11223344. The note's creation time completes the id.
        const UNIVERSALNOTEID unid{{{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)}}, now};
        Stmt q(file,
               "INSERT INTO notes(unid, seq, seq_time, class, modified, added, items)"
               " VALUES(?1, 1, ?2, ?3, ?2, ?2, ?4)");
        if ((st = q.status())) return st;
        q.bind(1, &unid, sizeof unid).bind(2, stamp).bind(3, kAclNoteClass).bindStatic(4, items.data(), items.size());
        if ((st = q.run())) return st;
    }
    aclChanged(file);
    return NOERROR;
}

}  // namespace eng

extern "C" {

STATUS EngAclRead(DBHANDLE db, DHANDLE* acl) try {
    ENG_ENTRY("EngAclRead");
    if (!acl) return ERR_BAD_PARAM;
    *acl = NULLHANDLE;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::Acl a;
    if ((st = eng::judgingAcl(*d, &a))) return st;
    return eng::newAclHandle(a, acl);
} ENG_CATCH

STATUS EngAclStore(DBHANDLE db, DHANDLE acl, DWORD reserved, WORD flags) try {
    ENG_ENTRY("EngAclStore");
    if (reserved) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::Acl a;
    // The ACL is copied out of its handle, so the entry added below does not change the caller's
    // ACL.
    if ((st = eng::aclOfHandle(acl, &a))) return st;
    if ((st = eng::checkLevel(*d, ACL_LEVEL_MANAGER))) return st;
    if ((flags & ACL_STORE_NEW_DATABASE) && !d->path.server.empty()) {
        // The creator of a server database keeps control of it, and a server's own file what it
        // was made with.
        const std::string user = eng::currentUserName();
        // An entry the user already has stays at its level. The size test keeps the list within
        // 0xFFFF entries: one of 0xFFFE can still grow, a full one is stored as it is.
        if (!user.empty() && !eng::findEntry(a, user) && a.entries.size() < 0xFFFF)
            a.entries.push_back({eng::storedEntryName(user), ACL_LEVEL_MANAGER, ACL_ENTRY_PERSON, {}});
        eng::keepOwnFileAcl(d->path, &a);
    }
    eng::Transaction tx(*d->file);
    if ((st = tx.status())) return st;
    if ((st = eng::writeAclNote(*d->file, a))) return st;
    return tx.commit();
} ENG_CATCH

}  // extern "C"
