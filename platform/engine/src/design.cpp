// Design notes by name: the "$TITLE" of a design note holds its name and its aliases,
// separated by "|" (the entries of a text list count as further aliases).
#include "storage.h"

#include <cstring>

namespace eng {

// Finds a live design note by scanning the titled notes and comparing each name in a title with
// the wanted one. Both sides go through the same folding, which trims blanks and tabs and lowers
// ASCII letters only, so other bytes must match exactly. The shared and private lookups differ
// only in the flag they pass.
std::string foldDesignName(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    std::string t = s.substr(b, e - b + 1);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return t;
}

// The wanted name must be folded already. For "Main View|MV" the loop compares "main view", then
// "mv", and ends with i at 13, past the size of 12.
bool titleNames(const std::string& title, const std::string& wanted) {
    size_t i = 0;
    while (i <= title.size()) {
        size_t j = title.find('|', i);
        if (j == std::string::npos) j = title.size();
        if (foldDesignName(title.substr(i, j - i)) == wanted) return true;
        i = j + 1;
    }
    return false;
}

STATUS findDesign(DBHANDLE db, const char* name, WORD noteClass, bool privateOnly, NOTEID* id) {
    if (id) *id = 0;
    STATUS st;
    Database* d = findDatabase(db, &st);
    if (!d) return st;
    if (!name || !id) return ERR_BAD_PARAM;
    std::string wanted = foldDesignName(name);
    if (wanted.empty()) return ERR_BAD_PARAM;
    // The private bit is judged separately below; if no class bits remain, notes of every class
    // are considered.
    WORD kinds = noteClass & NOTE_CLASS_ALL & ~NOTE_CLASS_PRIVATE;
    // SQLite refuses the statement if it cannot use the named partial index, so the title
    // condition must stay. Of several matches the lowest note ID wins.
    Stmt q(*d->file, "SELECT id, class, title FROM notes INDEXED BY notes_design"
                     " WHERE title IS NOT NULL AND deleted = 0 ORDER BY id");
    if ((st = q.status())) return st;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        auto cls = static_cast<WORD>(q.integer(1));
        if (kinds && !(cls & kinds)) continue;
        if (((cls & NOTE_CLASS_PRIVATE) != 0) != privateOnly) continue;
        if (!titleNames(q.text(2), wanted)) continue;
        *id = static_cast<NOTEID>(q.integer(0));
        return NOERROR;
    }
    return rc == SQLITE_DONE ? ERR_NOT_FOUND : sqlStatus(rc);
}

}  // namespace eng

extern "C" {

STATUS EngDesignFindShared(DBHANDLE db, const char* name, WORD noteClass, NOTEID* id) {
    ENG_ENTRY("EngDesignFindShared");
    return eng::findDesign(db, name, noteClass, false, id);
}

STATUS EngDesignFindPrivate(DBHANDLE db, const char* name, WORD noteClass, NOTEID* id) {
    ENG_ENTRY("EngDesignFindPrivate");
    return eng::findDesign(db, name, noteClass, true, id);
}

}  // extern "C"
