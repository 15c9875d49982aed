// Shared by the targets over the objects of rich text: a database kept open through the library,
// a note of fuzzed items stored in it and opened, the objects of a type in its rich text, and
// scratch folders.
#pragma once

#include "library.h"
#include "note_items.h"

#include "rtitems.h"

#include <string>
#include <vector>

namespace fuzz {

// The library's handle of "base.qsf", opened once, and its engine handle.
WYDatabase& libraryDatabase();
DBHANDLE engineDatabase();

// A new, empty folder under the data directory (removed with everything in it by the caller's
// removeFolder).
std::string newFolder(const char* name);
void removeFolder(const std::string& path);
// The names in a folder (none when it is missing).
std::vector<std::string> folderNames(const std::string& path);

// The note stored from the input, opened through the library; false when the engine refused it.
bool openStoredNote(Input& in, const std::string& scratch, NOTEID* id, WYNote* note);
// Deletes the note from the database (after its handles are gone).
void deleteNote(NOTEID id);

// The objects of the type in the loaded rich text of the item (at most 64; none when the item
// is missing or does not load).
std::vector<WYRTObject> objectsOfType(WYRichText& text, WYRTTYPE type);

// One input of a target: the note stored from it is opened and handed to exercise (with the
// scratch folder), then closed and deleted; no engine handle may stay behind.
using NoteExercise = void (*)(NOTEID id, WYNote& note, const std::string& scratch);
int runOnStoredNote(const uint8_t* data, size_t size, NoteExercise exercise);

// Runs a library call that returns a value: a thrown status must be an error.
template <class Call>
bool answers(Call call) {
    try {
        call();
        return true;
    } catch (unsigned long status) {
        FUZZ_CHECK(WYIsError(status), "a value call throws only error statuses");
        return false;
    }
}

inline std::string bytesOf(const WYString& s) {
    return s.IsNull() ? std::string() : std::string(s.GetBuf(), s.GetBufLength());
}

}  // namespace fuzz
