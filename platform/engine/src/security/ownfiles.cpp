// The server's own files (its address book, mail template and "mail.box") and the ACL each has
// from the moment it is made; one an earlier version made without an ACL is judged by that ACL
// and gets it when the server opens it, and whoever opens a server's database that has no ACL is
// told so (docs/engine.md, "Access control").
#include "acl.h"

#include "names.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace eng {
namespace {

struct OwnFile {
    const char* name;
    WORD defaultLevel;  // everyone but the server
};

// The address book and the template are read by every user (names are looked up, mail databases
// designed from the template); "mail.box" takes deposits from anyone and is read by the server
// alone, which routes what it holds.
constexpr OwnFile kOwnFiles[] = {
    {"names.qsf", ACL_LEVEL_READER}, {"mail.qtf", ACL_LEVEL_READER}, {"mail.box", ACL_LEVEL_DEPOSITOR}};

// Says a thing about a database once in the process, on standard error.
void noticeOnce(const std::string& absolute, const std::string& text) {
    static auto* told = new std::set<std::string>();  // never destroyed, as the engine's other statics
    if (!told->insert(absolute + '\n' + text).second) return;
    std::fprintf(stderr, "npendrel: %s\n", text.c_str());
}

// Whether a database holds a document (a database just made holds none yet).
bool holdsDocuments(DbFile& file) {
    Stmt q(file, "SELECT 1 FROM notes WHERE deleted = 0 AND (class & 1) != 0 LIMIT 1");
    return q.status() == NOERROR && q.step() == SQLITE_ROW;
}

}  // namespace

bool actsAsServer(const ResolvedPath& where) {
    const std::string user = currentUserName();
    return !where.server.empty() && !user.empty() && aclNameKey(user) == aclNameKey(serverNameOf(where));
}

bool ownFileAcl(const ResolvedPath& path, Acl* acl) {
    if (path.server.empty()) return false;
    for (const OwnFile& own : kOwnFiles) {
        if (strcasecmp(path.relative.c_str(), own.name) != 0) continue;
        *acl = newAcl();
        acl->entries.front().level = own.defaultLevel;
        const std::string server = serverNameOf(path);
        if (!server.empty()) acl->entries.push_back({storedEntryName(server), ACL_LEVEL_MANAGER, ACL_ENTRY_SERVER, {}});
        return true;
    }
    return false;
}

void keepOwnFileAcl(const ResolvedPath& path, Acl* acl) {
    Acl own;
    if (!ownFileAcl(path, &own)) return;
    AclEntry& given = acl->entries.front();
    given.level = std::max(given.level, own.entries.front().level);
    for (size_t i = 1; i < own.entries.size(); ++i)
        if (!findEntry(*acl, own.entries[i].name) && acl->entries.size() < 0xFFFF) acl->entries.push_back(own.entries[i]);
}

STATUS judgingAcl(const Database& db, Acl* acl) {
    bool present = false;
    if (STATUS st = readAclNote(*db.file, acl, &present)) return st;
    // Not open to everyone meanwhile: a stranger could store an ACL that names her, and so make
    // the book's writers look known, or change the design every new mail database copies.
    if (!present) ownFileAcl(db.path, acl);
    return NOERROR;
}

void meetDatabaseWithoutAcl(Database& db) {
    if (db.directory || db.path.server.empty()) return;
    Acl acl;
    bool present = false;
    if (readAclNote(*db.file, &acl, &present) != NOERROR || present) return;
    const std::string where = canonicalNetPath(db.path);
    Acl own;
    const bool ownFile = ownFileAcl(db.path, &own);
    if (ownFile && actsAsServer(db.path)) {
        STATUS st;
        {
            Transaction tx(*db.file);
            st = tx.status();
            if (!st) st = writeAclNote(*db.file, own);
            if (!st) st = tx.commit();
        }
        if (!st) {
            // The groups of a book everyone could write give rights again from now on.
            const bool book = isServerAddressBook(db.path);
            noticeOnce(db.path.absolute, where + ", made by an earlier version without an access control list, has the " +
                                             "one the server's own files get now: the server is its Manager" +
                                             (book ? "; its Group documents, which anyone could write until now, give "
                                                     "rights on the server's databases again: check them"
                                                   : ""));
            return;
        }
        // The open itself succeeded: what failed is said here, not left for the caller.
        clearFailure();
        const char* why = messageText(static_cast<WORD>(st & ERR_MASK));
        noticeOnce(db.path.absolute, where + " has no access control list, so every user may read, change and delete " +
                                         "it, and it could not be given one (" + (why ? why : "status " + std::to_string(st)) +
                                         "): open it as the server again");
        return;
    }
    if (ownFile) {
        const bool book = isServerAddressBook(db.path);
        noticeOnce(db.path.absolute,
                   where + ", made by an earlier version, has no access control list: until the server opens it, " +
                       "which gives it its access control list, everyone but the server is " +
                       (own.entries.front().level == ACL_LEVEL_DEPOSITOR ? "a Depositor" : "a Reader") + " of it" +
                       (book ? ", and its Group documents give no rights" : ""));
        return;
    }
    // Another database is told of once it holds what others may read (its maker stores its ACL
    // after making it).
    if (!holdsDocuments(*db.file)) return;
    noticeOnce(db.path.absolute,
               where + " has no access control list, so every user may read, change and delete it, until its " +
                   "Manager stores one");
}

}  // namespace eng
