// Who an object belongs to. An object that a stored note's file values name is that note's (the
// objects row's `owner`: its note ID); every other object belongs to the process that made it
// (`holder`: the machine's boot, the process ID and its start time), until a stored note names
// it. An object no stored note names whose process has ended is named by nothing that can still
// store it: it is reclaimed (reclaimAbandonedObjects).
#pragma once

#include "storage.h"

#include <string>
#include <vector>

// The indexes that find a note's objects and the held ones (the schema's and the upgrade's).
#define OBJECT_OWNER_INDEXES                                                                      \
    "CREATE INDEX IF NOT EXISTS objects_by_owner ON objects(owner) WHERE owner IS NOT NULL;" \
    "CREATE INDEX IF NOT EXISTS objects_held ON objects(holder) WHERE holder IS NOT NULL;"

namespace eng {

// This process as holders name it; empty when the system does not tell (its objects are then
// never taken for abandoned).
const std::string& thisProcessHolder();

// The object a TYPE_OBJECT value names (type word, object descriptor: object type, object ID);
// false for another value.
bool objectNamedBy(const uint8_t* value, DWORD length, WORD* objectType, DWORD* id);

// The stored note that owns an object (0: none), and whether no note owns it and this process
// holds it (made here for a note not stored yet); ERR_OBJECT_NOT_FOUND when there is no object.
STATUS objectOwner(DbFile& file, DWORD id, NOTEID* owner, bool* heldHere);
// The rule of every road that reads, writes or frees an object through a note (its values): the
// object must be the note's own (a stored note of that ID owns it), or one no stored note owns
// that this process holds (made for the note before it is stored). Another note's object, one
// another process holds or nothing holds, and one that is gone: ERR_OBJECT_NOT_FOUND. `note` 0
// (a note never stored) has only what this process holds.
STATUS noteHoldsObject(DbFile& file, NOTEID note, DWORD id);

// Whose an object is, with its row, for the calls on objects by ID (database/object.cpp), which
// check the current user's rights against it.
struct ObjectWhose {
    DWORD size = 0;
    WORD objectClass = 0;
    WORD privileges = 0;
    NOTEID owner = 0;         // the stored note that owns it (0: none)
    WORD ownerClass = 0;      // that note's class
    bool ownerLive = false;   // that note is stored and not deleted
    bool heldHere = false;    // no note owns it and this process holds it
};
// ERR_OBJECT_NOT_FOUND when there is no object.
STATUS whoseObject(DbFile& file, DWORD id, ObjectWhose* whose);

// Makes a note the owner of an object (in the caller's transaction); its holder lets it go.
STATUS setObjectOwner(DbFile& file, DWORD id, NOTEID owner);
// Gives the objects one note owns to another (a conflict document taking its version's).
STATUS moveObjectOwner(DbFile& file, NOTEID from, NOTEID to);
// The objects a note owns.
STATUS ownedObjects(DbFile& file, NOTEID owner, std::vector<DWORD>* ids);
// Frees, in a transaction of its own, the objects no stored note owns whose holder has ended.
// Nothing is written when there are none.
STATUS reclaimAbandonedObjects(DbFile& file);

// Schema upgrade: the owner and holder columns, and the owners of the objects the stored notes
// name (their clear file values' objects of the value's size, and those listed for their sealed
// values), inside the upgrade's transaction.
STATUS addObjectOwners(DbFile& file);

}  // namespace eng
