// Who may use a note, beyond what the ACL's level gives for its class: a private design note (a
// view, folder or agent of one user) is its owner's, recorded in "$PrivateOwner" when it is first
// stored; a design note's readers list ("$Readers") names who reads it; a folder's authors list
// ("$Updaters") who changes it and what it holds; a form's users list ("$FormUsers") who makes
// documents with it; a document's readers (docreaders.cpp) who reads, changes and deletes it. One
// check, for every road (docs/engine.md, "Access control").
#include "acl.h"

#include "names.h"

#include <set>

namespace eng {

const char kPrivateOwnerItem[] = "$PrivateOwner";

namespace {

// What a design note's items say about who uses it (the first item of each name counts).
struct Guard {
    bool owned = false;  // "$PrivateOwner" present (made by this engine's store)
    std::string owner;
    bool readersListed = false;
    std::vector<std::string> readers;
    bool updatersListed = false;
    std::vector<std::string> updaters;
};

std::vector<std::string> listOf(const ItemRef& ref) {
    std::vector<std::string> out;
    std::vector<TextEntry> texts;
    if (!valueTexts(ref.value, ref.length, &texts)) return out;
    for (const TextEntry& t : texts)
        if (t.length) out.emplace_back(t.text, t.length);
    return out;
}

void guardOf(const std::vector<ItemRef>& refs, Guard* g) {
    for (const ItemRef& r : refs) {
        if (!g->owned && sameItemName(r.name, kPrivateOwnerItem)) {
            g->owned = true;
            std::vector<std::string> l = listOf(r);
            if (!l.empty()) g->owner = l.front();
        } else if (!g->readersListed && sameItemName(r.name, "$Readers")) {
            g->readersListed = true;
            g->readers = listOf(r);
        } else if (!g->updatersListed && sameItemName(r.name, "$Updaters")) {
            g->updatersListed = true;
            g->updaters = listOf(r);
        }
    }
}

// Serialised items that do not parse guard nothing of their own: the note is refused where it
// is read (ERR_CORRUPT), and a private one has no owner, so none but a Manager uses it.
void guardOfItems(const uint8_t* items, size_t size, Guard* g) {
    std::vector<ItemRef> refs;
    if (items && parseItems(items, size, &refs) == NOERROR) guardOf(refs, g);
}

void guardOfNote(const Note& note, Guard* g) { guardOf(itemRefsOf(note), g); }

bool isCurrentUser(const std::string& name) {
    const std::string user = currentUserName();
    return !user.empty() && !name.empty() && aclNameKey(name) == aclNameKey(user);
}

// Whether a names list holds the current user (by name, group or role: UserNames).
STATUS listHoldsUser(const ResolvedPath& path, const Rights& rights, const std::vector<std::string>& list,
                     bool* holds) {
    UserNames names(path, rights);
    return names.holds(list, holds);
}

// What the note's own items allow, once its class allows the action. A Designer and above may
// rewrite a shared design note's lists, so the lists do not bind them; a private note binds
// everyone but its owner (a Manager may delete it, and one made before owners were recorded is
// the Manager's).
STATUS guardAllows(const ResolvedPath& path, const Rights& rights, Action action, WORD noteClass, const Guard& g) {
    if (!rights.enforced || !guardedClass(noteClass)) return NOERROR;
    if (noteClass & NOTE_CLASS_PRIVATE) {
        if (g.owned && isCurrentUser(g.owner)) return NOERROR;
        const bool manager = rights.level >= ACL_LEVEL_MANAGER;
        if (manager && (action == Action::Delete || !g.owned || g.owner.empty())) return NOERROR;
        return refusedAction(action);
    }
    if (rights.level >= ACL_LEVEL_DESIGNER) return NOERROR;
    bool holds = true;
    if (g.readersListed) {
        if (STATUS st = listHoldsUser(path, rights, g.readers, &holds)) return st;
        if (!holds) return refusedAction(action);
    }
    if (g.updatersListed && action != Action::Read && (noteClass & NOTE_CLASS_VIEW)) {
        if (STATUS st = listHoldsUser(path, rights, g.updaters, &holds)) return st;
        if (!holds) return refusedAction(action);
    }
    return NOERROR;
}

STATUS storedItemsOf(DbFile& file, NOTEID id, std::string* items) {
    Stmt q(file, "SELECT items FROM notes WHERE id = ?1", Stmt::own);
    q.bind(1, id);
    if (STATUS st = q.row(ERR_NOTE_NOT_FOUND)) return st;
    size_t size = 0;
    const uint8_t* bytes = q.blob(0, &size);
    items->assign(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? size : 0);
    return NOERROR;
}

}  // namespace

bool guardedClass(WORD noteClass) {
    const WORD cls = noteClass & NOTE_CLASS_ALL;
    return cls != 0 && !(cls & NOTE_CLASS_DOCUMENT) && !isAclClass(cls);
}

STATUS allowedNote(const ResolvedPath& path, const Rights& rights, Action action, WORD noteClass,
                   const uint8_t* items, size_t size) {
    if (STATUS st = allowed(rights, action, noteClass)) return st;
    if (rights.enforced && (noteClass & NOTE_CLASS_DOCUMENT)) {
        DocumentReaders readers;
        readersOfStoredItems(items, size, &readers);
        return readersAllow(path, rights, action, readers);
    }
    if (!rights.enforced || !guardedClass(noteClass)) return NOERROR;
    Guard g;
    guardOfItems(items, size, &g);
    return guardAllows(path, rights, action, noteClass, g);
}

STATUS checkNote(Database& db, Action action, WORD noteClass, const uint8_t* items, size_t size) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    return allowedNote(db.path, rights, action, noteClass, items, size);
}

STATUS checkOpenNote(Database& db, Action action, const Note& note) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    if (STATUS st = allowed(rights, action, note.noteClass)) return st;
    if (rights.enforced && (note.noteClass & NOTE_CLASS_DOCUMENT)) {
        DocumentReaders readers;
        readersOfNote(note, &readers);
        return readersAllow(db.path, rights, action, readers);
    }
    if (!rights.enforced || !guardedClass(note.noteClass)) return NOERROR;
    Guard g;
    guardOfNote(note, &g);
    return guardAllows(db.path, rights, action, note.noteClass, g);
}

STATUS checkStoredNote(Database& db, Action action, NOTEID id, WORD noteClass) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    if (STATUS st = allowed(rights, action, noteClass)) return st;
    return checkStoredLists(db, action, id, noteClass);
}

STATUS checkStoredLists(Database& db, Action action, NOTEID id, WORD noteClass) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    if (rights.enforced && (noteClass & NOTE_CLASS_DOCUMENT)) {
        DocumentReaders readers;
        if (STATUS st = storedReaders(*db.file, id, &readers)) return st;
        return readersAllow(db.path, rights, action, readers);
    }
    if (!rights.enforced || !guardedClass(noteClass)) return NOERROR;
    std::string items;
    if (STATUS st = storedItemsOf(*db.file, id, &items)) return st;
    Guard g;
    guardOfItems(reinterpret_cast<const uint8_t*>(items.data()), items.size(), &g);
    return guardAllows(db.path, rights, action, noteClass, g);
}

STATUS allowedWithForm(const Database& db, const Rights& rights, const uint8_t* items, size_t size) {
    if (!rights.enforced || rights.level >= ACL_LEVEL_DESIGNER) return NOERROR;
    std::string formItems;
    bool found = false;
    if (STATUS st = sharedFormItems(*db.file, formOfItems(items, size), &formItems, &found)) return st;
    std::vector<ItemRef> formRefs;
    if (!found || parseItems(reinterpret_cast<const uint8_t*>(formItems.data()), formItems.size(), &formRefs) != NOERROR)
        return NOERROR;
    for (const ItemRef& r : formRefs) {
        if (!sameItemName(r.name, "$FormUsers")) continue;
        bool holds = false;
        if (STATUS st = listHoldsUser(db.path, rights, listOf(r), &holds)) return st;
        return holds ? NOERROR : ERR_NO_CREATE_ACCESS;
    }
    return NOERROR;
}

STATUS allowedFormChange(const Database& db, const Rights& rights, const uint8_t* storedItems, size_t storedSize,
                         const uint8_t* items, size_t size) {
    if (!rights.enforced || rights.level >= ACL_LEVEL_DESIGNER) return NOERROR;
    const std::string form = formOfItems(items, size);
    if (trimmedDesignName(form).empty()) return NOERROR;
    if (foldDesignName(formOfItems(storedItems, storedSize)) == foldDesignName(form)) return NOERROR;
    return allowedWithForm(db, rights, items, size);
}

STATUS checkStoredFormChange(Database& db, const Rights& rights, NOTEID id, const uint8_t* items, size_t size) {
    if (!rights.enforced || rights.level >= ACL_LEVEL_DESIGNER || trimmedDesignName(formOfItems(items, size)).empty())
        return NOERROR;
    std::string stored;
    if (STATUS st = storedItemsOf(*db.file, id, &stored)) return st;
    return allowedFormChange(db, rights, reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), items, size);
}

STATUS checkStoredRead(Database& db, NOTEID id) {
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    if (!rights.enforced) return NOERROR;
    Stmt q(*db.file, "SELECT class, items FROM notes WHERE id = ?1 AND deleted = 0", Stmt::own);
    q.bind(1, id);
    STATUS st = q.row(ERR_NOTE_NOT_FOUND);
    if (st == ERR_NOTE_NOT_FOUND) return NOERROR;  // the caller's own lookup tells
    if (st) return st;
    size_t size = 0;
    const uint8_t* items = q.blob(1, &size);
    return allowedNote(db.path, rights, Action::Read, static_cast<WORD>(q.integer(0)), items, size);
}

STATUS storedNoteReadable(const ResolvedPath& path, const Rights& rights, DbFile& file, NOTEID id, WORD noteClass,
                          bool* readable) {
    *readable = allowed(rights, Action::Read, noteClass) == NOERROR;
    if (*readable && rights.enforced && (noteClass & NOTE_CLASS_DOCUMENT)) {
        DocumentReaders readers;
        if (STATUS st = storedReaders(file, id, &readers)) return st;
        return readersAdmit(path, rights, readers, readable);
    }
    if (!*readable || !rights.enforced || !guardedClass(noteClass)) return NOERROR;
    std::string items;
    STATUS st = storedItemsOf(file, id, &items);
    if (st == ERR_NOTE_NOT_FOUND) {
        *readable = false;
        return NOERROR;
    }
    if (st) return st;
    Guard g;
    guardOfItems(reinterpret_cast<const uint8_t*>(items.data()), items.size(), &g);
    st = guardAllows(path, rights, Action::Read, noteClass, g);
    *readable = st == NOERROR;
    return st == ERR_NO_READ_ACCESS || st == ERR_NO_ACCESS ? NOERROR : st;
}

STATUS recordPrivateOwner(Database& db, Note& note, const NoteRow* stored) {
    if (!(note.noteClass & NOTE_CLASS_PRIVATE) || !guardedClass(note.noteClass)) return NOERROR;
    std::string owner;
    if (stored && !stored->deleted && (stored->noteClass & NOTE_CLASS_PRIVATE)) {
        // The owner stays the one who first stored it (none for a note stored before owners
        // were recorded).
        std::string items;
        if (STATUS st = storedItemsOf(*db.file, stored->id, &items)) return st;
        Guard g;
        guardOfItems(reinterpret_cast<const uint8_t*>(items.data()), items.size(), &g);
        owner = g.owner;
    } else {
        owner = currentUserName();
    }
    Item* have = firstItemNamed(note, kPrivateOwnerItem);
    if (have) {
        const uint8_t* value = itemValue(*have);
        std::vector<TextEntry> texts;
        if (value && readWord(value) == TYPE_TEXT && valueTexts(value, have->length, &texts) && texts.size() == 1 &&
            std::string_view(texts.front().text, texts.front().length) == owner)
            return NOERROR;
    }
    for (size_t i = note.items.size(); i-- > 0;)
        if (sameItemName(note.items[i].name, kPrivateOwnerItem)) removeItem(note, i);
    if (owner.empty()) return NOERROR;
    std::string value(2, '\0');
    value[0] = static_cast<char>(TYPE_TEXT & 0xFF);
    value[1] = static_cast<char>(TYPE_TEXT >> 8);
    value += owner;
    if (value.size() > 0xFFFF) return ERR_TOO_BIG;
    return appendItem(note, kPrivateOwnerItem, ITEM_SUMMARY, value.data(), static_cast<DWORD>(value.size()));
}

}  // namespace eng
