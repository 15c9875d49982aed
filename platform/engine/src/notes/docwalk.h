// Walking the documents of a database through the engine's own calls, with handles that
// close themselves, and reading a text item: shared by the modules that read address books
// and mail databases.
#pragma once

#include "npendrel.h"

#include <algorithm>
#include <string>

namespace eng::walk {

constexpr WORD kTextSize = 256;

// Keeps an engine handle and closes it at the end of the scope.
template <class Handle, STATUS (*Close)(Handle)>
struct Owned {
    Handle handle = 0;
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (handle) (void)Close(handle);
    }
};
using OwnedDb = Owned<DBHANDLE, EngDbClose>;
using OwnedNote = Owned<NOTEHANDLE, EngNoteClose>;
using OwnedTable = Owned<DHANDLE, EngIdTableDestroy>;

// Calls visit with each document of the database (open); the first failure ends the walk.
template <class Visit>
STATUS forEachDocument(DBHANDLE db, Visit visit) {
    TIMEDATE since;
    since.Innards[0] = 0xFFFFFFFFu;  // wildcard: every note
    since.Innards[1] = 0xFFFFFFFFu;
    TIMEDATE until;
    OwnedTable table;
    STATUS status = EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, since, &until, &table.handle);
    if (status == ERR_NO_MODIFIED_NOTES) return NOERROR;  // a database without documents
    if (status != NOERROR) return status;
    DWORD id = 0;
    for (BOOL first = TRUE; EngIdTableScan(table.handle, first, &id); first = FALSE) {
        if (id & NOTEID_DELETED_MASK) continue;
        OwnedNote note;
        status = EngNoteOpen(db, id, 0, &note.handle);
        if (status == ERR_NOTE_NOT_FOUND) continue;
        if (status != NOERROR) return status;
        status = visit(note.handle, static_cast<NOTEID>(id));
        if (status != NOERROR) return status;
    }
    return NOERROR;
}

// The text of an item (the first entry of a list), cut to 255 bytes; empty when there is none.
inline std::string itemText(NOTEHANDLE note, const char* name) {
    char buffer[kTextSize] = {};
    const WORD length = EngItemGetText(note, name, buffer, kTextSize);
    return std::string(buffer, std::min<size_t>(length, kTextSize - 1));
}

}  // namespace eng::walk
