// The objects a note in memory makes for itself, and those a stored note owns. A duplicate
// borrows its source's objects until it moves to another database, where its copies are made,
// or until the next call that may use them, which makes them beside the source's: a copy into
// another database writes nothing into the source's. Objects a note made and never stored go
// when it closes or moves on; a store makes the note the owner of the objects it names.
#include "notes.h"
#include "objnames.h"
#include "objowners.h"
#include "objstream.h"

#include <algorithm>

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
            // A value whose object is gone stays as it is: a store of it fails (ownStoredObjects).
            if (Database* db = findDatabase(n->db, &st))
                st = copyNoteObjects(*n, *db->file, *db->file, &made, GoneObjects::Keep);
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

// Frees the note's unstored objects, which lie in file, in one transaction: only those this
// process holds (a process made by fork() that closes a note it inherited leaves the objects
// its parent made for that note). A duplicate that borrows them gets its copies first.
STATUS freeUnstored(Note& note, DbFile& file) {
    if (note.unstoredObjects.empty()) return NOERROR;
    STATUS st = finishPendingWork();
    if (st) return st;
    std::vector<DWORD> held;
    for (DWORD id : note.unstoredObjects) {
        st = noteHoldsObject(file, 0, id);
        if (st == NOERROR) held.push_back(id);
        if (st && st != ERR_OBJECT_NOT_FOUND) return st;
    }
    if (!held.empty()) {
        Transaction tx(file);
        if ((st = tx.status())) return st;
        // Asked again under the write lock: freed only while still held here.
        for (DWORD id : held) {
            st = noteHoldsObject(file, 0, id);
            if (st == ERR_OBJECT_NOT_FOUND) continue;
            if (st || (st = freeObject(file, id))) return st;
        }
        if ((st = tx.commit())) return st;
    }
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
    // A value whose object is gone cannot come along: its ID would name whatever object of that
    // ID the other database holds. The objects of sealed file values come along by the list.
    if (STATUS st = holdSealedList(from, note)) return st;
    std::vector<std::pair<DWORD, DWORD>> made;
    if (STATUS st = copyNoteObjects(note, from, to, &made, GoneObjects::Refuse)) return st;
    // The values name the copies now. A failure to free what the note had made in `from` leaves
    // those objects named by nothing there; the move itself is done.
    static_cast<void>(freeUnstored(note, from));
    note.unstoredObjects.clear();
    note.borrowsObjects = false;
    keepCopies(note, made);
    return NOERROR;
}

STATUS ownStoredObjects(DbFile& file, const Note& note, NOTEID id, const std::vector<const uint8_t*>& values) {
    std::vector<DWORD> named;
    bool whole = true;  // every file value's object is known
    for (size_t i = 0; i < note.items.size(); ++i) {
        const Item& item = note.items[i];
        const uint8_t* value = values[i];
        if (value && readWord(value) == TYPE_SEALED) {
            whole = whole && ((note.sealedObjectsSeen && note.sealedObjectsWhole) || note.sealedListHeld);
            continue;
        }
        WORD type = 0;
        DWORD object = 0;
        // File values and the others alike (an agent's run information): each names the
        // note's own object.
        if (objectNamedBy(value, item.length, &type, &object) && object != 0) named.push_back(object);
    }
    if (note.sealedObjectsSeen)
        for (DWORD object : note.sealedObjects)
            if (object) named.push_back(object);
    if (note.sealedListHeld)
        for (const auto& listed : note.sealedList)
            if (listed.second) named.push_back(listed.second);
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (DWORD object : named) {
        // Gone (replaced or deleted through another handle since the note was read), another
        // note's, or none this process made (another process's work): the note cannot be
        // stored naming it.
        NOTEID owner = 0;
        bool heldHere = false;
        if (STATUS st = objectOwner(file, object, &owner, &heldHere)) return st;
        if (owner == id) continue;
        if (!heldHere) return ERR_OBJECT_NOT_FOUND;
        if (STATUS st = setObjectOwner(file, object, id)) return st;
    }
    if (!whole) return NOERROR;
    // What the note owned and this version no longer names (objects another handle stored for
    // it, which this version replaces) goes with the change.
    std::vector<DWORD> owned;
    if (STATUS st = ownedObjects(file, id, &owned)) return st;
    for (DWORD object : owned)
        if (!std::binary_search(named.begin(), named.end(), object))
            if (STATUS st = freeObject(file, object)) return st;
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
