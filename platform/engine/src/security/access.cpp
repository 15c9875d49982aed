// Rights of the current user in a database: the ACL entry that names the user, else the
// highest entry of a group the user belongs to (groups from the address book "names.qsf" of
// the database's server), else the default entry; what each level and flag allows; and who
// makes a server's address book and writes its groups, and whose unread list is whose
// (docs/engine.md, "Access control").
#include "acl.h"

#include "names.h"

#include <strings.h>

#include <map>
#include <set>

namespace eng {
namespace {

constexpr const char* kAddressBook = "names.qsf";

std::string itemText(const ItemRef& ref) {
    std::vector<TextEntry> texts;
    if (!valueTexts(ref.value, ref.length, &texts) || texts.empty()) return std::string();
    return std::string(texts.front().text, texts.front().length);
}

}  // namespace

bool groupOfItems(const uint8_t* items, size_t size, std::string* group, std::vector<std::string>* members) {
    std::vector<ItemRef> refs;
    if (parseItems(items, size, &refs) != NOERROR) return false;  // a damaged document is no group
    const ItemRef* form = nullptr;
    const ItemRef* name = nullptr;
    const ItemRef* list = nullptr;
    for (const ItemRef& r : refs) {
        if (!form && sameItemName(r.name, "Form")) form = &r;
        if (!name && sameItemName(r.name, "ListName")) name = &r;
        if (!list && sameItemName(r.name, "Members")) list = &r;
    }
    if (!form || !name || !list || !sameItemName(itemText(*form), "Group")) return false;
    *group = itemText(*name);
    std::vector<TextEntry> texts;
    if (group->empty() || !valueTexts(list->value, list->length, &texts)) return false;
    members->clear();
    for (const TextEntry& t : texts)
        if (t.length) members->push_back(std::string(t.text, t.length));
    return true;
}

bool isServerAddressBook(const ResolvedPath& path) { return !path.server.empty() && path.relative == kAddressBook; }

namespace {

constexpr int kMaxGroupNesting = 8;

// The groups of an address book: each group's key and the keys of its members.
struct GroupBook {
    int64_t mark = -1;  // the book's last change when it was read
    std::map<std::string, std::vector<std::string>> members;
};

// Whether a server's address book says whose its groups are: only one with an ACL whose default
// entry may not change documents has writers that its ACL names (a book never given an ACL is
// open to everyone as a Manager). A local book is its user's own.
STATUS writersKnown(DbFile& file, bool server, bool* known) {
    *known = true;
    if (!server) return NOERROR;
    Acl acl;
    bool present = false;
    const STATUS st = readAclNote(file, &acl, &present);
    if (st && st != ERR_ACL_DAMAGED) return st;
    *known = !st && present && acl.entries.front().level < ACL_LEVEL_EDITOR;
    return NOERROR;
}

std::map<std::string, GroupBook>& groupBooks() {
    static auto* books = new std::map<std::string, GroupBook>();  // never destroyed, as the engine's other statics
    return *books;
}

// Reads the "Group" documents of an address book (groupOfItems); a server's book whose writers
// are not known gives none.
STATUS readGroups(DbFile& file, bool server, GroupBook* book) {
    int64_t mark = 0;
    {
        Stmt q(file, "SELECT max(modified) FROM notes");
        if (STATUS st = q.status()) return st;
        if (q.step() != SQLITE_ROW) return ERR_CORRUPT;
        mark = q.integer(0);
    }
    if (mark == book->mark) return NOERROR;
    book->members.clear();
    bool known = false;
    if (STATUS st = writersKnown(file, server, &known)) return st;
    if (!known) {
        book->mark = mark;
        return NOERROR;
    }
    Stmt q(file, "SELECT items FROM notes WHERE deleted = 0 AND (class & 1) != 0");
    if (STATUS st = q.status()) return st;
    int rc;
    std::string group;
    std::vector<std::string> members;
    while ((rc = q.step()) == SQLITE_ROW) {
        size_t size = 0;
        const uint8_t* items = q.blob(0, &size);
        if (!groupOfItems(items, size, &group, &members)) continue;
        std::vector<std::string>& list = book->members[aclNameKey(group)];
        for (const std::string& m : members) list.push_back(aclNameKey(m));
    }
    if (rc != SQLITE_DONE) return sqlStatus(rc);
    book->mark = mark;
    return NOERROR;
}

}  // namespace

// The keys of the groups the user belongs to, directly or through groups nested in groups (at
// most kMaxGroupNesting deep). No address book: none.
STATUS groupsOfUser(const std::string& root, const std::string& user, std::set<std::string>* groups) {
    groups->clear();
    std::shared_ptr<DbFile> file;
    const std::string path = root + "/" + kAddressBook;
    STATUS st = openDatabaseFile(path, &file);
    if (st == ERR_NOEXIST) return NOERROR;
    if (st) return st;
    GroupBook& book = groupBooks()[path];
    if ((st = readGroups(*file, reachesServers(root), &book))) return st;
    // Level by level: the groups that hold the names found one level down, so that the bound
    // holds whatever order the groups' names sort in.
    std::set<std::string> found{user};
    for (int depth = 0; depth < kMaxGroupNesting && !found.empty(); ++depth) {
        std::set<std::string> next;
        for (const auto& g : book.members) {
            if (groups->count(g.first)) continue;
            for (const std::string& m : g.second) {
                if (found.count(m)) {
                    next.insert(g.first);
                    break;
                }
            }
        }
        groups->insert(next.begin(), next.end());
        found = std::move(next);
    }
    return NOERROR;
}

namespace {

STATUS computeRights(Database& db, Rights* rights) {
    Acl acl;
    const bool server = !db.path.server.empty();
    STATUS st = judgingAcl(db, &acl);
    if (st && server) return st;
    *rights = Rights{};
    // A local database is its user's, unless its ACL asks to be honoured everywhere (a damaged
    // one cannot ask).
    if (st || (!server && !(acl.flags & ACL_UNIFORM_ACCESS))) return NOERROR;
    rights->enforced = true;
    const AclEntry* entry = nullptr;
    const std::string user = currentUserName();
    if (!user.empty()) entry = findEntry(acl, user);
    if (!entry && !user.empty() && acl.entries.size() > 1) {
        std::set<std::string> groups;
        if ((st = groupsOfUser(db.path.base, aclNameKey(user), &groups))) return st;
        for (const AclEntry& e : acl.entries)
            if (groups.count(aclNameKey(e.name)) && (!entry || e.level > entry->level)) entry = &e;
    }
    if (!entry) entry = &acl.entries.front();
    rights->level = entry->level;
    rights->flags = entry->flags;
    // The roles of the entry: slot n when bit n % 8 of byte n / 8 is set.
    for (size_t slot = 0; slot < ACL_SLOTS; ++slot)
        if (!acl.roles[slot].empty() && (entry->privileges.BitMask[slot / 8] & (1u << (slot % 8))))
            rights->roles.push_back(acl.roles[slot]);
    return NOERROR;
}

STATUS refused(Action action) {
    switch (action) {
    case Action::Read:
        return ERR_NO_READ_ACCESS;
    case Action::Create:
        return ERR_NO_CREATE_ACCESS;
    case Action::Update:
        return ERR_NO_UPDATE_ACCESS;
    case Action::Delete:
        break;
    }
    return ERR_NO_DELETE_ACCESS;
}

}  // namespace

STATUS refusedAction(Action action) { return refused(action); }

void aclChanged(DbFile& file) { ++file.aclGeneration; }

STATUS rightsIn(Database& db, Rights* rights) {
    if (!db.file) return ERR_DIRECTORY;
    if (db.rightsGeneration != db.file->aclGeneration) {
        Rights r;
        if (STATUS st = computeRights(db, &r)) return st;
        db.rights = r;
        db.rightsGeneration = db.file->aclGeneration;
    }
    *rights = db.rights;
    return NOERROR;
}

STATUS allowed(const Rights& rights, Action action, WORD noteClass) {
    if (!rights.enforced) return NOERROR;
    const WORD level = rights.level;
    if (level == ACL_LEVEL_NOACCESS) return action == Action::Read ? ERR_NO_ACCESS : refused(action);
    const WORD cls = noteClass & NOTE_CLASS_ALL;
    bool ok = false;
    if (isAclClass(cls)) {
        // The ACL note is replaced by a Manager, never deleted.
        ok = action == Action::Read || (action != Action::Delete && level >= ACL_LEVEL_MANAGER);
    } else if (cls & NOTE_CLASS_DOCUMENT) {
        switch (action) {
        case Action::Read:
            ok = level >= ACL_LEVEL_READER;
            break;
        case Action::Create:
            ok = level >= ACL_LEVEL_EDITOR || (level != ACL_LEVEL_READER && !(rights.flags & ACL_ENTRY_NO_CREATE_DOCS));
            break;
        case Action::Update:
            ok = level >= ACL_LEVEL_EDITOR;
            break;
        case Action::Delete:
            ok = level >= ACL_LEVEL_EDITOR && !(rights.flags & ACL_ENTRY_NO_DELETE_DOCS);
            break;
        }
    } else if (action == Action::Read) {
        ok = true;  // the design of a database its user may open
    } else {
        // Design notes: a Designer; private ones (views, folders, agents of one user) also a
        // Reader allowed personal agents or personal folders.
        const WORD personal = (cls & NOTE_CLASS_AGENT) ? ACL_ENTRY_PERSONAL_AGENTS : ACL_ENTRY_PERSONAL_FOLDERS;
        ok = level >= ACL_LEVEL_DESIGNER ||
             ((cls & NOTE_CLASS_PRIVATE) && level >= ACL_LEVEL_READER && (rights.flags & personal));
    }
    return ok ? NOERROR : refused(action);
}

STATUS allowedVersion(const Database& db, const Rights& rights, Action action, WORD noteClass, const uint8_t* items,
                      size_t size) {
    if (STATUS st = allowed(rights, action, noteClass)) return st;
    // A private design note is made only as its maker's own.
    if ((noteClass & NOTE_CLASS_PRIVATE) && guardedClass(noteClass))
        return allowedNote(db.path, rights, action, noteClass, items, size);
    if (action != Action::Create || !(noteClass & NOTE_CLASS_DOCUMENT)) return NOERROR;
    if (STATUS st = allowedWithForm(db, rights, items, size)) return st;
    if (!isServerAddressBook(db.path)) return NOERROR;
    std::string group;
    std::vector<std::string> members;
    if (!groupOfItems(items, size, &group, &members)) return NOERROR;
    return allowed(rights, Action::Update, noteClass) ? ERR_NO_CREATE_ACCESS : NOERROR;
}

STATUS checkAccess(Database& db, Action action, WORD noteClass) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    return allowed(rights, action, noteClass);
}

STATUS checkFolderContents(Database& db, NOTEID folder, WORD folderClass) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    if (!rights.enforced) return NOERROR;
    if (folderClass & NOTE_CLASS_PRIVATE) return checkStoredNote(db, Action::Update, folder, folderClass);
    const bool ok = rights.level >= ACL_LEVEL_EDITOR ||
                    (rights.level >= ACL_LEVEL_READER && (rights.flags & ACL_ENTRY_WRITE_PUBLIC));
    if (!ok) return refused(Action::Update);
    // The folder's own lists (readers, authors) count as for a change of it.
    return checkStoredLists(db, Action::Update, folder, folderClass);
}

STATUS checkFullTextChange(Database& db, bool update) {
    if (!update) return checkLevel(db, ACL_LEVEL_DESIGNER);
    return checkAccess(db, Action::Read, NOTE_CLASS_DOCUMENT);
}

STATUS checkStore(Database& db, const NoteRow* stored, WORD newClass, const std::string& items) {
    Rights rights;
    STATUS st = rightsIn(db, &rights);
    if (st) return st;
    const auto* bytes = reinterpret_cast<const uint8_t*>(items.data());
    if (stored && !stored->deleted) {
        if ((st = checkStoredNote(db, Action::Update, stored->id, stored->noteClass))) return st;
        if (stored->noteClass != newClass && (st = allowed(rights, Action::Update, newClass))) return st;
        if ((newClass & NOTE_CLASS_DOCUMENT) && (st = checkStoredFormChange(db, rights, stored->id, bytes, items.size())))
            return st;
    } else if ((st = allowedVersion(db, rights, Action::Create, newClass, bytes, items.size()))) {
        return st;
    }
    // A private design note is stored only as its owner's (the store recorded the owner).
    if ((newClass & NOTE_CLASS_PRIVATE) && guardedClass(newClass) &&
        (st = allowedNote(db.path, rights, Action::Update, newClass, bytes, items.size())))
        return st;
    if (!isAclClass(newClass)) return NOERROR;
    Acl acl;
    if ((st = aclOfItems(reinterpret_cast<const uint8_t*>(items.data()), items.size(), &acl))) return st;
    aclChanged(*db.file);
    return NOERROR;
}

STATUS checkOpen(Database& db) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    return rights.enforced && rights.level == ACL_LEVEL_NOACCESS ? ERR_NO_ACCESS : NOERROR;
}

bool isServerOwnFile(const ResolvedPath& path) {
    if (path.server.empty()) return false;
    // The first part of the path: a folder of that name would keep the server from making the file.
    const std::string top = path.relative.substr(0, path.relative.find('/'));
    for (const char* own : {kAddressBook, "mail.qtf", "mail.box"})
        if (strcasecmp(top.c_str(), own) == 0) return true;
    return false;
}

STATUS checkNewDatabase(const ResolvedPath& path) {
    return !isServerOwnFile(path) || actsAsServer(path) ? NOERROR : ERR_NO_ACCESS;
}

STATUS checkOwnList(Database& db, const std::string& user, Action action) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    if (!rights.enforced || aclNameKey(user) == aclNameKey(currentUserName())) return NOERROR;
    return action == Action::Read ? ERR_NO_READ_ACCESS : ERR_NO_UPDATE_ACCESS;
}

STATUS readableClasses(Database& db, WORD* classMask) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    if (allowed(rights, Action::Read, NOTE_CLASS_DOCUMENT)) *classMask &= static_cast<WORD>(~NOTE_CLASS_DOCUMENT);
    return NOERROR;
}

STATUS checkLevel(Database& db, WORD level) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    if (!rights.enforced || rights.level >= level) return NOERROR;
    if (rights.level == ACL_LEVEL_NOACCESS) return ERR_NO_ACCESS;
    return level >= ACL_LEVEL_MANAGER ? ERR_NO_MANAGER_ACCESS : ERR_NO_DESIGN_ACCESS;
}

}  // namespace eng
