// The objects of notes whose "$FILE" values the engine cannot read: the values of an encrypted
// note are sealed, so the object IDs they name are kept beside the note in the clear (table
// object_names: the note's universal ID, the ID a value names, the object of this database
// that holds its bytes). A note's own objects are listed under their own IDs; a sealed note
// received from another replica names that replica's IDs, which cannot be rewritten without
// the note's key, so each is listed with the copy made here, and decryption makes the values
// name the copies. A clear value made to name a copy lists it too, so that a signature (made
// over the values as the signer's database named them) still holds.
#pragma once

#include "storage.h"

#include <string>
#include <vector>

namespace eng {

struct ObjectName {
    DWORD named = 0;   // as a value of the note names it
    DWORD object = 0;  // the object of this database holding it (0: none, the bytes are gone)
};

// The objects listed for a note (none when nothing is).
STATUS listedObjects(DbFile& file, const UNIVERSALNOTEID& unid, std::vector<ObjectName>* names);
// Lists objects for a note, in the caller's transaction: with `replace`, they take the place of
// those listed before; otherwise they are added (a name listed already keeps its object).
STATUS listObjects(DbFile& file, const UNIVERSALNOTEID& unid, const std::vector<ObjectName>& names, bool replace);
// Moves what is listed for one note to another.
STATUS moveListedObjects(DbFile& file, const UNIVERSALNOTEID& from, const UNIVERSALNOTEID& to);
// The object of this database that holds what a value of the note names: the listed one, else
// the named ID itself.
STATUS localObject(DbFile& file, const UNIVERSALNOTEID& unid, DWORD named, DWORD* object);
// The ID a value of the note named before it was made to name this database's object: the
// listed name of the object, else the object's own ID.
STATUS namedObject(DbFile& file, const UNIVERSALNOTEID& unid, DWORD object, DWORD* named);
// The same for a note in memory: the list it holds (a copy of an encrypted note before it is
// stored), else its database's.
STATUS noteLocalObject(DbFile& file, const Note& note, DWORD named, DWORD* object);
STATUS noteNamedObject(DbFile& file, const Note& note, DWORD object, DWORD* named);
// Takes over the list of the objects an encrypted note's sealed file values name (when it has
// sealed file values and holds none yet): its database's list for its universal ID, less the
// objects its clear file values name. A copy keeps it while it is given copies of its own.
STATUS holdSealedList(DbFile& file, Note& note);
// Takes a freed object out of the lists.
STATUS unlistObject(DbFile& file, DWORD object);
// Makes the IDs this database gives new objects greater than `id`, so that no new object of
// a note takes an ID that the note's list holds for another replica's object.
STATUS reserveObjectIds(DbFile& file, DWORD id);

// Frees the objects a stored note owns (objowners.h) and empties its list, in the caller's
// transaction: a deletion takes only the note's own objects, whatever its values name. `keep`
// (not 0) stays: the version that replaces the note takes it over.
STATUS freeNoteObjects(DbFile& file, NOTEID id, const UNIVERSALNOTEID& unid, DWORD keep = 0);

// Frees an object, zeroing its pages, and takes it off the clear list; *found (may be null)
// tells whether there was one.
STATUS freeObject(DbFile& file, DWORD id, bool* found = nullptr);

}  // namespace eng
