// Design notes by name: the "$TITLE" of a design note holds its name and its aliases,
// separated by "|" (the entries of a text list count as further aliases; see designnames.cpp).
#include "acl.h"
#include "notes.h"

#include <cstring>

namespace eng {

STATUS findDesign(DBHANDLE db, const char* name, WORD noteClass, bool privateOnly, NOTEID* id) {
    if (id) *id = 0;
    STATUS st;
    Database* d = findDatabase(db, &st);
    if (!d) return st;
    if (!name || !id) return ERR_BAD_PARAM;
    const std::string_view wanted = trimmedDesignName(name);
    if (wanted.empty()) return ERR_BAD_PARAM;
    WORD kinds = noteClass & NOTE_CLASS_ALL & ~NOTE_CLASS_PRIVATE;
    Rights rights;
    if ((st = rightsIn(*d, &rights))) return st;
    Stmt q(*d->file, "SELECT id, class, title FROM notes INDEXED BY notes_design"
                     " WHERE title IS NOT NULL AND deleted = 0 ORDER BY id");
    if ((st = q.status())) return st;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        auto cls = static_cast<WORD>(q.integer(1));
        if (kinds && !(cls & kinds)) continue;
        if (((cls & NOTE_CLASS_PRIVATE) != 0) != privateOnly) continue;
        if (!titleNames(q.text(2), wanted)) continue;
        // Only what the user may read is found: another's private design note is not.
        bool readable = true;
        if (rights.enforced &&
            (st = storedNoteReadable(d->path, rights, *d->file, static_cast<NOTEID>(q.integer(0)), cls, &readable)))
            return st;
        if (!readable) continue;
        *id = static_cast<NOTEID>(q.integer(0));
        return NOERROR;
    }
    return rc == SQLITE_DONE ? ERR_NOT_FOUND : sqlStatus(rc);
}

}  // namespace eng

extern "C" {

STATUS EngDesignFindShared(DBHANDLE db, const char* name, WORD noteClass, NOTEID* id) try {
    ENG_ENTRY("EngDesignFindShared");
    return eng::findDesign(db, name, noteClass, false, id);
} ENG_CATCH

STATUS EngDesignFindPrivate(DBHANDLE db, const char* name, WORD noteClass, NOTEID* id) try {
    ENG_ENTRY("EngDesignFindPrivate");
    return eng::findDesign(db, name, noteClass, true, id);
} ENG_CATCH

}  // extern "C"
