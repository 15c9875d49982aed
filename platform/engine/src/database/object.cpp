// Database objects: blocks of bytes stored in a database outside any note, read and written
// in parts.
#include "acl.h"
#include "objnames.h"
#include "objowners.h"
#include "objrows.h"
#include "objstream.h"

namespace eng {
namespace {

bool inRange(DWORD offset, DWORD length, DWORD size) { return uint64_t(offset) + length <= size; }

// New objects are made, like notes, only by a user who may create notes of the object's class
// (class 0 counts as a document's).
STATUS checkObjectCreate(Database& db, WORD objectClass) {
    return checkAccess(db, Action::Create, objectClass ? objectClass : WORD(NOTE_CLASS_DOCUMENT));
}

enum class Use { Read, Change };

// Asks once whose the object is, then what the current user may do with it: an object a stored
// note owns takes that note's rights (to read it, to change it for a write, a new size or a
// free); one no note owns yet that this process holds, the rights it was made with (to create
// notes of its class; reading it back also with the right to read them). Any other object (one
// another process holds for a note it has not stored, one whose note is gone) is none of this
// caller's: ERR_OBJECT_NOT_FOUND.
STATUS checkObjectUse(Database& db, DWORD id, Use use, ObjectWhose* whose) {
    if (STATUS st = whoseObject(*db.file, id, whose)) return st;
    if (whose->owner) {
        if (!whose->ownerLive) return ERR_OBJECT_NOT_FOUND;
        return checkStoredNote(db, use == Use::Read ? Action::Read : Action::Update, whose->owner, whose->ownerClass);
    }
    if (!whose->heldHere) return ERR_OBJECT_NOT_FOUND;
    const WORD cls = whose->objectClass ? whose->objectClass : WORD(NOTE_CLASS_DOCUMENT);
    const STATUS made = checkAccess(db, Action::Create, cls);
    if (use == Use::Change || made == NOERROR) return made;
    return checkAccess(db, Action::Read, cls) == NOERROR ? NOERROR : made;
}

}  // namespace

}  // namespace eng

using eng::Database;

extern "C" {

STATUS EngObjectAlloc(DBHANDLE db, DWORD size, WORD objectClass, WORD privileges, DWORD* objectId) try {
    ENG_ENTRY("EngObjectAlloc");
    if (objectId) *objectId = 0;
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!objectId) return ERR_BAD_PARAM;
    if (size > 0x7FFFFFFFu) return ERR_TOO_BIG;
    if ((st = eng::checkObjectCreate(*d, objectClass))) return st;
    eng::Transaction tx(*d->file);
    if ((st = tx.status())) return st;
    // The object reads as zero bytes until its blocks are written.
    DWORD id = 0;
    if ((st = eng::newObjectRow(*d->file, size, objectClass, privileges, &id))) return st;
    if ((st = tx.commit())) return st;
    *objectId = id;
    return NOERROR;
} ENG_CATCH

STATUS EngObjectFree(DBHANDLE db, DWORD objectId) try {
    ENG_ENTRY("EngObjectFree");
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::Transaction tx(*d->file);
    if ((st = tx.status())) return st;
    eng::ObjectWhose whose;
    if ((st = eng::checkObjectUse(*d, objectId, eng::Use::Change, &whose))) return st;
    bool found = false;
    if ((st = eng::freeObject(*d->file, objectId, &found))) return st;
    if (!found) return ERR_OBJECT_NOT_FOUND;
    return tx.commit();
} ENG_CATCH

STATUS EngObjectGetSize(DBHANDLE db, DWORD objectId, WORD objectClass, DWORD* size, WORD* cls, WORD* privileges) try {
    ENG_ENTRY("EngObjectGetSize");
    (void)objectClass;  // any class: callers pass either OBJECT_ANY_CLASS or the class they expect
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::ObjectWhose whose;
    if ((st = eng::checkObjectUse(*d, objectId, eng::Use::Read, &whose))) return st;
    if (size) *size = whose.size;
    if (cls) *cls = whose.objectClass;
    if (privileges) *privileges = whose.privileges;
    return NOERROR;
} ENG_CATCH

STATUS EngObjectRead(DBHANDLE db, DWORD objectId, DWORD offset, DWORD length, MEMHANDLE* data) try {
    ENG_ENTRY("EngObjectRead");
    if (data) *data = NULLHANDLE;
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!data) return ERR_BAD_PARAM;
    eng::ObjectWhose whose;
    if ((st = eng::checkObjectUse(*d, objectId, eng::Use::Read, &whose))) return st;
    if (!eng::inRange(offset, length, whose.size)) return ERR_BAD_PARAM;
    MEMHANDLE h;
    if ((st = eng::newMem(0, nullptr, length, &h))) return st;
    try {
        eng::StoredReader reader(*d->file, objectId, whose.size);
        st = reader.read(offset, eng::findMem(h)->data, length);
    } catch (...) {
        eng::removeHandle(h);
        throw;
    }
    if (st) {
        eng::removeHandle(h);
        return st;
    }
    *data = h;
    return NOERROR;
} ENG_CATCH

STATUS EngObjectWrite(DBHANDLE db, DWORD objectId, MEMHANDLE data, DWORD offset, DWORD length) try {
    ENG_ENTRY("EngObjectWrite");
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::MemBlock* block = eng::findMem(data);
    if (!block) return ERR_BAD_HANDLE;
    if (length > block->size) return ERR_BAD_PARAM;
    eng::Transaction tx(*d->file);
    if ((st = tx.status())) return st;
    eng::ObjectWhose whose;
    if ((st = eng::checkObjectUse(*d, objectId, eng::Use::Change, &whose))) return st;
    if (!eng::inRange(offset, length, whose.size)) return ERR_BAD_PARAM;  // objects keep their size
    if ((st = eng::writeStoredBytes(*d->file, objectId, whose.size, offset, block->data, length))) return st;
    return tx.commit();
} ENG_CATCH

STATUS EngObjectRealloc(DBHANDLE db, DWORD objectId, DWORD size) try {
    ENG_ENTRY("EngObjectRealloc");
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (size > 0x7FFFFFFFu) return ERR_TOO_BIG;
    eng::Transaction tx(*d->file);
    if ((st = tx.status())) return st;
    eng::ObjectWhose whose;
    if ((st = eng::checkObjectUse(*d, objectId, eng::Use::Change, &whose))) return st;
    if ((st = eng::resizeObjectRows(*d->file, objectId, whose.size, size))) return st;
    return tx.commit();
} ENG_CATCH

}  // extern "C"
