// The objects a note in memory makes for itself. A duplicate borrows its source's objects until
// it moves to another database, where its copies are made, or until the next call that may use
// them, which makes them beside the source's: a copy into another database writes nothing into
// the source's. Copies a note made and never stored go when it closes or moves on.
#include "notes.h"
#include "objnames.h"
#include "objstream.h"

namespace eng {
namespace {

// Duplicates that may still borrow their source's objects (closed ones are passed over).
std::vector<NOTEHANDLE>& borrowers() {
    static std::vector<NOTEHANDLE> notes;
    return notes;
}

void keepCopies(Note& note, const std::vector<std::pair<DWORD, DWORD>>& made) {
    for (const auto& copy : made) note.unstoredObjects.push_back(copy.second);
}

// The work a duplicate leaves for the next call: copies of the objects it borrows.
STATUS copyBorrowedObjects() {
    std::vector<NOTEHANDLE>& notes = borrowers();
    while (!notes.empty()) {
        Note* n = findNote(notes.back());
        if (n && n->borrowsObjects) {
            STATUS st = NOERROR;
            std::vector<std::pair<DWORD, DWORD>> made;
            if (Database* db = findDatabase(n->db, &st)) st = copyNoteObjects(*n, *db->file, *db->file, &made);
            // A note whose database is closed can use no object: it is passed over, so that
            // the calls after it do not fail for it. Any other failure is tried again.
            if (st && st != ERR_BAD_HANDLE) return st;
            n->borrowsObjects = false;
            keepCopies(*n, made);
        }
        notes.pop_back();
    }
    setPendingWork(nullptr);
    return NOERROR;
}

// Frees the note's unstored objects, which lie in file, in one transaction. A duplicate that
// borrows them gets its copies first.
STATUS freeUnstored(Note& note, DbFile& file) {
    if (note.unstoredObjects.empty()) return NOERROR;
    STATUS st = finishPendingWork();
    if (st) return st;
    Transaction tx(file);
    if ((st = tx.status())) return st;
    for (DWORD id : note.unstoredObjects)
        if ((st = freeObject(file, id))) return st;
    if ((st = tx.commit())) return st;
    note.unstoredObjects.clear();
    return NOERROR;
}

}  // namespace

void borrowObjects(NOTEHANDLE duplicate) {
    Note* n = findNote(duplicate);
    if (!n) return;
    borrowers().push_back(duplicate);
    n->borrowsObjects = true;
    setPendingWork(copyBorrowedObjects);
}

STATUS moveNoteObjects(Note& note, DbFile& from, DbFile& to) {
    if (!note.unstoredObjects.empty())
        if (STATUS st = finishPendingWork()) return st;
    std::vector<std::pair<DWORD, DWORD>> made;
    if (STATUS st = copyNoteObjects(note, from, to, &made)) return st;
    // The values name the copies now. A failure to free what the note had made in `from` leaves
    // those objects named by nothing there; the move itself is done.
    static_cast<void>(freeUnstored(note, from));
    note.unstoredObjects.clear();
    note.borrowsObjects = false;
    keepCopies(note, made);
    return NOERROR;
}

void freeUnstoredObjects(Note& note) {
    if (note.unstoredObjects.empty()) return;
    STATUS st;
    Database* db = findDatabase(note.db, &st);
    // A failure leaves the objects named by nothing; the note closes all the same.
    if (db) static_cast<void>(freeUnstored(note, *db->file));
}

}  // namespace eng
