// A note record as a database made elsewhere holds it, made from a fuzz input: items of any
// name, type and value, and files attached under any name. The targets over the objects of rich
// text store such a note and read it through the library; the seeds are notes the library made,
// encoded back into this form.
//
// Input form: records up to the end of the input, each a BYTE kind, then
//   kind 0, an item: BYTE name length, the name, WORD type, WORD value length, the value;
//   kind 1, a file:  BYTE name length, the name, WORD host type, WORD length, the bytes.
// A record cut short by the end of the input ends the note.
#pragma once

#include "support.h"

#include <functional>
#include <string>

namespace fuzz {

// Stores a new note of the records in the database (a file is attached through a disk file in
// the scratch folder): its note ID, or 0 when the engine refused it (nothing is left then).
NOTEID storeNoteItems(DBHANDLE db, Input& in, const std::string& scratch);

// The note's items in the input form (files by their name and bytes), for the seeds.
std::string encodeNoteItems(NOTEHANDLE note, const std::string& scratch);

// Calls visit(item, name, type, value block, value length) for each item of the note, in order.
void forEachItem(NOTEHANDLE note,
                 const std::function<void(BLOCKID, const std::string&, WORD, BLOCKID, DWORD)>& visit);

}  // namespace fuzz
