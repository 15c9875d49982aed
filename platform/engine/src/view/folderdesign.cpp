// Folder designs: a new folder from a view's design, a copy of a view or folder under a new name,
// and the renaming, moving and deleting of folders. A folder's name carries the names of the
// folders it is nested in, separated by "\"; renaming, moving or deleting a folder does the same
// to the folders nested in it. The engine keeps the name it last gave each folder (folder_state),
// so that a caller that stored a provisional title before asking for the rename still finds the
// nested folders by the folder's real name.
#include "acl.h"
#include "notes.h"
#include "viewindex.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace view {
namespace {

constexpr char kNestMark = '\\';

// A name for a folder: not empty, no empty level, no "|" (which separates a title's aliases).
STATUS checkName(const char* name, WORD length, std::string* out) {
    if (!name || length == 0) return ERR_BAD_PARAM;
    std::string n(name, length);
    if (n.find('|') != std::string::npos || n.find('\0') != std::string::npos) return ERR_BAD_PARAM;
    for (size_t at = 0;;) {
        size_t end = n.find(kNestMark, at);
        if (end == std::string::npos) end = n.size();
        if (foldDesignName(n.substr(at, end - at)).empty()) return ERR_BAD_PARAM;
        if (end == n.size()) break;
        at = end + 1;
    }
    *out = std::move(n);
    return NOERROR;
}

// A live view or folder design note of a database, as the folder calls see it.
struct DesignNote {
    NOTEID id = 0;
    UNIVERSALNOTEID unid{};
    WORD noteClass = 0;
    bool folder = false;
    std::string title;  // "$TITLE", entries joined by "|"
    std::string name;   // the name the engine gave a folder, else the title's first name
    bool recorded = false;  // name is the engine's
    bool othersPrivate = false;  // a private design the user may not read: another's
};

bool isPrivate(const DesignNote& d) { return (d.noteClass & NOTE_CLASS_PRIVATE) != 0; }

STATUS listDesigns(DbFile& file, std::vector<DesignNote>* out) {
    if (STATUS st = ensureFolderTables(file)) return st;
    Stmt q(file, "SELECT n.id, n.unid, n.class, n.title, n.items, s.name FROM notes n"
                 " LEFT JOIN folder_state s ON s.folder = n.id WHERE (n.class & 8) != 0 AND n.deleted = 0");
    if (STATUS st = q.status()) return st;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        DesignNote d;
        d.id = static_cast<NOTEID>(q.integer(0));
        size_t size = 0;
        const uint8_t* unid = q.blob(1, &size);
        if (unid && size == sizeof d.unid) std::memcpy(&d.unid, unid, size);
        d.noteClass = static_cast<WORD>(q.integer(2));
        d.title = q.isNull(3) ? std::string() : q.text(3);
        const uint8_t* items = q.blob(4, &size);
        d.folder = items && holdsFolderFlag(items, size);
        d.recorded = d.folder && !q.isNull(5);
        d.name = d.recorded ? q.text(5) : d.title.substr(0, d.title.find('|'));
        out->push_back(std::move(d));
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

const DesignNote* designById(const std::vector<DesignNote>& designs, NOTEID id) {
    for (const DesignNote& d : designs)
        if (d.id == id) return &d;
    return nullptr;
}

// Whether name is nested in parent; rest gets what follows parent (from the "\" on).
bool nestedIn(const std::string& name, const std::string& parent, std::string* rest) {
    if (name.size() <= parent.size() || name[parent.size()] != kNestMark) return false;
    if (foldDesignName(name.substr(0, parent.size())) != foldDesignName(parent)) return false;
    if (rest) *rest = name.substr(parent.size());
    return true;
}

// The folders nested in a folder, at any depth. Another user's private folders are theirs: a
// name nested in the user's folder neither binds that folder nor goes with it.
std::vector<const DesignNote*> nestedFolders(const std::vector<DesignNote>& designs, const DesignNote& folder) {
    std::vector<const DesignNote*> out;
    for (const DesignNote& d : designs)
        if (d.folder && !d.othersPrivate && d.id != folder.id && nestedIn(d.name, folder.name, nullptr))
            out.push_back(&d);
    return out;
}

// ERR_FOLDER_EXISTS when a design of the same sharing (other than those being renamed) already
// has the name.
STATUS checkFree(const std::vector<DesignNote>& designs, const std::string& name, bool privateDesign,
                 const std::vector<NOTEID>& renamed) {
    const std::string wanted = foldDesignName(name);
    for (const DesignNote& d : designs) {
        if (isPrivate(d) != privateDesign || std::find(renamed.begin(), renamed.end(), d.id) != renamed.end()) continue;
        // Each user's private designs have names of their own: another's neither takes a name
        // from the user nor tells that it exists.
        if (d.othersPrivate) continue;
        if (titleNames(d.title, wanted) || foldDesignName(d.name) == wanted) return ERR_FOLDER_EXISTS;
    }
    return NOERROR;
}

STATUS recordName(DbFile& file, NOTEID id, const std::string* name) {
    Stmt q(file, "INSERT INTO folder_state(folder, name) VALUES(?1, ?2)"
                 " ON CONFLICT(folder) DO UPDATE SET name = excluded.name");
    if (STATUS st = q.status()) return st;
    q.bind(1, static_cast<int64_t>(id));
    if (name)
        q.bindText(2, *name);
    else
        q.bindNull(2);
    return q.run();
}

// An open note handle, closed when it goes.
struct OpenNote {
    NOTEHANDLE h = NULLHANDLE;
    ~OpenNote() {
        if (h) EngNoteClose(h);
    }
};

// Gives a stored design its title: "$TITLE" (and for a folder "$Name", which folders carry
// with the same text) becomes the text given.
STATUS writeTitle(DBHANDLE db, NOTEID id, const std::string& title, bool folder) {
    OpenNote n;
    STATUS st = EngNoteOpen(db, id, 0, &n.h);
    if (st) return st;
    if (title.size() > 0xFFFE) return ERR_TOO_BIG;
    const WORD length = static_cast<WORD>(title.size());
    if ((st = EngItemSetText(n.h, "$TITLE", title.data(), length))) return st;
    if (folder && (st = EngItemSetText(n.h, "$Name", title.data(), length))) return st;
    return EngNoteUpdate(n.h, 0);
}

// The title of a design under a new name: the aliases after the first "|" stay.
std::string retitled(const std::string& title, const std::string& name) {
    size_t bar = title.find('|');
    return bar == std::string::npos ? name : name + title.substr(bar);
}

// Whether the user may do the action to every design of a list: the first refusal, before any
// of them is changed.
STATUS mayChange(Database& d, Action action, const std::vector<const DesignNote*>& designs) {
    for (const DesignNote* design : designs)
        if (STATUS st = checkStoredNote(d, action, design->id, design->noteClass)) return st;
    return NOERROR;
}

// Gives a folder and the folders nested in it their new names. A failure part way puts the
// names already changed back.
STATUS renameTree(DBHANDLE db, Database& database, const std::vector<DesignNote>& designs, const DesignNote& folder,
                  const std::string& name) {
    DbFile& file = *database.file;
    std::vector<const DesignNote*> tree = nestedFolders(designs, folder);
    tree.insert(tree.begin(), &folder);
    if (nestedIn(name, folder.name, nullptr)) return ERR_BAD_PARAM;  // into itself
    if (STATUS st = mayChange(database, Action::Update, tree)) return st;
    std::vector<NOTEID> ids;
    std::vector<std::string> names;
    for (const DesignNote* d : tree) {
        std::string rest;
        nestedIn(d->name, folder.name, &rest);
        ids.push_back(d->id);
        names.push_back(name + rest);
    }
    for (size_t i = 0; i < tree.size(); ++i)
        if (STATUS st = checkFree(designs, names[i], isPrivate(*tree[i]), ids)) return st;
    for (size_t i = 0; i < tree.size(); ++i) {
        const DesignNote& d = *tree[i];
        STATUS st = writeTitle(db, d.id, retitled(d.title, names[i]), true);
        if (st == NOERROR) st = recordName(file, d.id, &names[i]);
        if (st == NOERROR) continue;
        for (size_t j = 0; j <= i; ++j) {
            writeTitle(db, tree[j]->id, tree[j]->title, true);
            recordName(file, tree[j]->id, tree[j]->recorded ? &tree[j]->name : nullptr);
        }
        return st;
    }
    return NOERROR;
}

// What the calls on a database's folders start from: the database of the handle, the name
// given (checked, when the call takes one) and the view and folder designs of the database.
struct Designs {
    Database* db = nullptr;
    std::string name;
    std::vector<DesignNote> list;
};

STATUS readDesigns(DBHANDLE db, const char* text, WORD length, bool named, Designs* out) {
    STATUS st;
    out->db = findDatabase(db, &st);
    if (!out->db) return st;
    if (named && (st = checkName(text, length, &out->name))) return st;
    if ((st = listDesigns(*out->db->file, &out->list))) return st;
    Rights rights;
    if ((st = rightsIn(*out->db, &rights))) return st;
    if (!rights.enforced) return NOERROR;
    for (DesignNote& d : out->list) {
        if (!isPrivate(d)) continue;
        bool readable = false;
        if ((st = storedNoteReadable(out->db->path, rights, *out->db->file, d.id, d.noteClass, &readable))) return st;
        d.othersPrivate = !readable;
    }
    return NOERROR;
}

// The folder of a design note ID: ERR_NOTE_NOT_FOUND when there is no live view design of that
// ID, ERR_NOT_FOLDER when it is a view.
STATUS folderOf(const std::vector<DesignNote>& designs, NOTEID id, const DesignNote** folder) {
    *folder = designById(designs, id);
    if (!*folder) return ERR_NOTE_NOT_FOUND;
    return (*folder)->folder ? NOERROR : ERR_NOT_FOLDER;
}

STATUS renameFolder(DBHANDLE db, NOTEID id, const char* text, WORD length) {
    Designs d;
    STATUS st = readDesigns(db, text, length, true, &d);
    if (st) return st;
    const DesignNote* folder = nullptr;
    if ((st = folderOf(d.list, id, &folder))) return st;
    return renameTree(db, *d.db, d.list, *folder, d.name);
}

STATUS moveFolder(DBHANDLE db, NOTEID id, NOTEID parentId) {
    Designs d;
    STATUS st = readDesigns(db, nullptr, 0, false, &d);
    if (st) return st;
    const std::vector<DesignNote>& designs = d.list;
    const DesignNote* folder = nullptr;
    if ((st = folderOf(designs, id, &folder))) return st;
    const size_t mark = folder->name.rfind(kNestMark);
    std::string name = mark == std::string::npos ? folder->name : folder->name.substr(mark + 1);
    if (parentId != 0) {
        const DesignNote* parent = nullptr;
        if ((st = folderOf(designs, parentId, &parent))) return st;
        if (parent->id == folder->id || nestedIn(parent->name, folder->name, nullptr)) return ERR_BAD_PARAM;
        name = parent->name + kNestMark + name;
    }
    return renameTree(db, *d.db, designs, *folder, name);
}

// Deletes a folder's note and what the engine keeps for it: its contents (the note's deletion
// drops its view index).
STATUS deleteOne(DBHANDLE db, DbFile& file, const DesignNote& folder) {
    STATUS st = EngNoteDelete(db, folder.id, 0);
    if (st) return st;
    Transaction tx(file);
    if ((st = tx.status())) return st;
    for (const char* text : {"DELETE FROM folder_members WHERE folder = ?1", "DELETE FROM folder_state WHERE folder = ?1"}) {
        Stmt q(file, text);
        if ((st = q.status())) return st;
        q.bind(1, static_cast<int64_t>(folder.id));
        if ((st = q.run())) return st;
    }
    return tx.commit();
}

STATUS deleteFolder(DBHANDLE db, NOTEID id) {
    Designs d;
    STATUS st = readDesigns(db, nullptr, 0, false, &d);
    if (st) return st;
    const DesignNote* folder = nullptr;
    if ((st = folderOf(d.list, id, &folder))) return st;
    // The deepest first, so that a failure never leaves a nested folder without its parent.
    std::vector<const DesignNote*> tree = nestedFolders(d.list, *folder);
    std::sort(tree.begin(), tree.end(), [](const DesignNote* a, const DesignNote* b) {
        return std::count(a->name.begin(), a->name.end(), kNestMark) > std::count(b->name.begin(), b->name.end(), kNestMark);
    });
    tree.push_back(folder);
    if ((st = mayChange(*d.db, Action::Delete, tree))) return st;
    for (const DesignNote* f : tree)
        if ((st = deleteOne(db, *d.db->file, *f))) return st;
    return NOERROR;
}

// The "$ViewFormat" of a folder made without a design to copy: one column showing "Subject".
std::string oneColumnFormat() {
    const std::string item = "Subject";
    std::string f;
    auto put16 = [&f](unsigned v) {
        f.push_back(static_cast<char>(v & 0xFF));
        f.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(TYPE_VIEW_FORMAT);
    f += std::string{1, 0};  // version 1
    put16(1);                 // columns
    put16(0);                 // item sequence
    put16(0);                 // table flags
    put16(0);
    put16(0x4356);
    put16(0);                 // column flags
    put16(item.size());       // item name
    put16(item.size());       // title
    put16(0);                 // formula
    put16(0);                 // constant value
    put16(20 * 8);            // width: 20 characters
    f.append(14, '\0');       // font, flags, number and time formats
    put16(2);
    put16(0);
    return f + item + item;
}

// A new design note in db: a copy of the design note sourceId of sourceDb (sourceId 0: the
// one-column folder design), stored with the class, title and "$Flags" given; the folder's
// contents are those of copyContentsOf (0: none).
STATUS storeDesign(DBHANDLE db, DBHANDLE sourceDb, NOTEID sourceId, WORD noteClass, const std::string& title,
                   bool folder, NOTEID copyContentsOf, NOTEID* newId) {
    OpenNote made;
    STATUS st;
    std::string flags;
    if (sourceId != 0) {
        OpenNote source;
        if ((st = EngNoteOpen(sourceDb, sourceId, 0, &source.h))) return st;
        WORD sourceClass = 0;
        if ((st = EngNoteReadHeader(source.h, NOTE_MEMBER_CLASS, &sourceClass))) return st;
        if ((sourceClass & NOTE_CLASS_VIEW) == 0) return ERR_VIEW_DESIGN;
        char text[64];
        WORD n = EngItemGetText(source.h, "$Flags", text, sizeof text);
        flags.assign(text, n);
        ORIGINATORID oid;
        if ((st = EngDbNewOriginatorId(db, &oid))) return st;
        // Nothing between the duplicate and its move: the copy's objects are made in db alone.
        if ((st = EngNoteDuplicate(source.h, &made.h))) return st;
        if ((st = EngNoteWriteHeader(made.h, NOTE_MEMBER_DB, &db)) ||
            (st = EngNoteWriteHeader(made.h, NOTE_MEMBER_ID, nullptr)) ||
            (st = EngNoteWriteHeader(made.h, NOTE_MEMBER_OID, &oid)))
            return st;
    } else {
        if ((st = EngNoteCreate(db, &made.h))) return st;
        const std::string format = oneColumnFormat();
        if ((st = EngItemAppend(made.h, ITEM_SUMMARY, "$ViewFormat", 11, TYPE_VIEW_FORMAT, format.data() + 2,
                                static_cast<DWORD>(format.size() - 2))))
            return st;
    }
    if (folder) {
        for (char mark : {'F', '3'})
            if (flags.find(mark) == std::string::npos) flags += mark;
    }
    if ((st = EngNoteWriteHeader(made.h, NOTE_MEMBER_CLASS, &noteClass))) return st;
    if (!flags.empty() && (st = EngItemSetText(made.h, "$Flags", flags.data(), static_cast<WORD>(flags.size()))))
        return st;
    if ((st = EngItemDeleteByName(made.h, "$Name", 5)) && st != ERR_ITEM_NOT_FOUND) return st;
    if ((st = EngItemSetText(made.h, "$TITLE", title.data(), static_cast<WORD>(title.size())))) return st;
    if (folder && (st = EngItemSetText(made.h, "$Name", title.data(), static_cast<WORD>(title.size())))) return st;
    if ((st = EngNoteUpdate(made.h, 0))) return st;
    NOTEID id = 0;
    if ((st = EngNoteReadHeader(made.h, NOTE_MEMBER_ID, &id))) return st;
    if (!folder) {
        *newId = id;
        return NOERROR;
    }
    // The folder's engine state; without it there is no folder.
    Database* d = findDatabase(db, &st);
    if (!d) return st;
    DbFile& file = *d->file;
    st = [&]() -> STATUS {
        Transaction tx(file);
        STATUS s = tx.status();
        if (s || (s = recordName(file, id, &title))) return s;
        if (copyContentsOf != 0) {
            Stmt q(file, "INSERT INTO folder_members(folder, note) SELECT ?1, note FROM folder_members WHERE folder = ?2");
            if ((s = q.status())) return s;
            q.bind(1, static_cast<int64_t>(id)).bind(2, static_cast<int64_t>(copyContentsOf));
            if ((s = q.run())) return s;
            std::vector<NOTEID> members;
            int64_t generation = 0;
            if ((s = folderMembers(file, id, &members, &generation)) || (s = markFolderContents(file, id, members, true)))
                return s;
        }
        return tx.commit();
    }();
    if (st) {
        EngNoteDelete(db, id, 0);
        return st;
    }
    *newId = id;
    return NOERROR;
}

STATUS createFolder(DBHANDLE db, NOTEID formatId, DBHANDLE formatDb, const char* text, WORD length, WORD designType,
              NOTEID* newId) {
    Designs d;
    STATUS st = readDesigns(db, text, length, true, &d);
    if (st) return st;
    if (designType > 1) return ERR_BAD_PARAM;
    if (formatDb == NULLHANDLE) formatDb = db;
    Database* f = findDatabase(formatDb, &st);
    if (!f) return st;
    if (formatId == 0) {
        // The default view, when the database has one.
        st = specialNoteId(*f->file, NOTE_CLASS_VIEW, &formatId);
        if (st && st != ERR_SPECIAL_ID) return st;
    }
    const WORD noteClass = NOTE_CLASS_VIEW | (designType == 1 ? NOTE_CLASS_PRIVATE : 0);
    if ((st = checkAccess(*d.db, Action::Create, noteClass))) return st;
    if ((st = checkFree(d.list, d.name, designType == 1, {}))) return st;
    return storeDesign(db, formatDb, formatId, noteClass, d.name, true, 0, newId);
}

STATUS copyDesign(DBHANDLE db, NOTEID sourceId, const char* text, WORD length, NOTEID* newId) {
    Designs d;
    STATUS st = readDesigns(db, text, length, true, &d);
    if (st) return st;
    const DesignNote* source = designById(d.list, sourceId);
    if (!source) return ERR_NOTE_NOT_FOUND;
    const WORD noteClass = source->noteClass & NOTE_CLASS_ALL;
    if ((st = checkAccess(*d.db, Action::Create, noteClass))) return st;
    if ((st = checkFree(d.list, d.name, isPrivate(*source), {}))) return st;
    return storeDesign(db, db, sourceId, noteClass, d.name, source->folder, source->folder ? sourceId : 0, newId);
}

}  // namespace
}  // namespace view
}  // namespace eng

extern "C" {

STATUS EngDesignCreateFolder(DBHANDLE db, DHANDLE reserved, NOTEID formatNoteId, DBHANDLE formatDb, const char* name,
                             WORD nameLength, WORD designType, DWORD, NOTEID* newId) try {
    ENG_ENTRY("EngDesignCreateFolder");
    if (newId) *newId = 0;
    if (reserved || !newId) return ERR_BAD_PARAM;
    return eng::view::createFolder(db, formatNoteId, formatDb, name, nameLength, designType, newId);
} ENG_CATCH

STATUS EngDesignCopyViewFolder(DBHANDLE db, DHANDLE reserved, NOTEID sourceId, const char* name, WORD nameLength,
                               DWORD, NOTEID* newId) try {
    ENG_ENTRY("EngDesignCopyViewFolder");
    if (newId) *newId = 0;
    if (reserved || !newId) return ERR_BAD_PARAM;
    return eng::view::copyDesign(db, sourceId, name, nameLength, newId);
} ENG_CATCH

STATUS EngDesignRenameFolder(DBHANDLE db, DHANDLE reserved, NOTEID folderId, const char* name, WORD nameLength,
                             DWORD) try {
    ENG_ENTRY("EngDesignRenameFolder");
    if (reserved) return ERR_BAD_PARAM;
    return eng::view::renameFolder(db, folderId, name, nameLength);
} ENG_CATCH

STATUS EngDesignDeleteFolder(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DWORD) try {
    ENG_ENTRY("EngDesignDeleteFolder");
    if (reserved) return ERR_BAD_PARAM;
    return eng::view::deleteFolder(db, folderId);
} ENG_CATCH

STATUS EngDesignMoveFolder(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DHANDLE reserved2, NOTEID parentId, DWORD) try {
    ENG_ENTRY("EngDesignMoveFolder");
    if (reserved || reserved2) return ERR_BAD_PARAM;
    return eng::view::moveFolder(db, folderId, parentId);
} ENG_CATCH

}  // extern "C"
