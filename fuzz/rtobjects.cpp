// The database, notes, folders and object walks shared by the targets over rich-text objects.
#include "rtobjects.h"

#include <dirent.h>

#include <filesystem>

namespace fuzz {

// The first call starts the session and opens the database; later calls share both. The object is
// never deleted, so the reference stays good until the process ends.
WYDatabase& libraryDatabase() {
    static WYDatabase* db = [] {
        auto* opened = new WYDatabase;
        static WYPendrelSession* session = startLibrary();
        if (session->GetDatabase("base.qsf", opened, "") != 0 || opened->Open(0) != 0) fail("open base.qsf");
        return opened;
    }();
    return *db;
}

DBHANDLE engineDatabase() { return libraryDatabase().GetDatabaseBody()->GetDatabaseHandle(); }

std::string newFolder(const char* name) {
    const std::string path = dataDir() + "/" + name;
    std::filesystem::remove_all(path);
    if (!std::filesystem::create_directory(path)) fail("make a scratch folder", path);
    return path;
}

void removeFolder(const std::string& path) { std::filesystem::remove_all(path); }

std::vector<std::string> folderNames(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) names.push_back(entry.path().filename());
    return names;
}

// True leaves an open note that the caller must close and delete; false leaves nothing stored.
bool openStoredNote(Input& in, const std::string& scratch, NOTEID* id, WYNote* note) {
    *id = storeNoteItems(engineDatabase(), in, scratch);
    if (!*id) return false;
    if (libraryDatabase().GetNote(*id, note) != 0) fail("a stored note has a handle");
    if (note->Open(0) != 0) {
        *note = WYNote();
        deleteNote(*id);
        return false;
    }
    return true;
}

void deleteNote(NOTEID id) {
    if (EngNoteDelete(engineDatabase(), id, 0) != NOERROR) fail("delete a fuzzed note");
}

int runOnStoredNote(const uint8_t* data, size_t size, NoteExercise exercise) {
    if (size > 0x40000) return 0;
    Input in(data, size);
    const std::string scratch = newFolder("scratch");
    {
        // Declared before the note, so it is destroyed after it, when the note's handle is already
        // gone.
        NoLeaks noLeaks;
        NOTEID id = 0;
        WYNote note;
        if (openStoredNote(in, scratch, &id, &note)) {
            try {
                exercise(id, note, scratch);
            } catch (unsigned long status) {
                fail("a status call threw", "status " + std::to_string(status));
            }
            // The order matches the refusal path in openStoredNote: the handle is let go before
            // the stored note is deleted.
            note.Close();
            note = WYNote();
            deleteNote(id);
        }
    }
    removeFolder(scratch);
    return 0;
}

// A text that does not load gives an empty list, the same as one without such objects.
std::vector<WYRTObject> objectsOfType(WYRichText& text, WYRTTYPE type) {
    std::vector<WYRTObject> found;
    WYRichTextBody* body = text.GetRichTextBody();
    if (!body || body->EnsureLoaded() != 0) return found;
    WYRTContainerBody* top = body->GetTopContainerBody();
    if (!top) return found;
    WYRTObject current;
    unsigned long status = top->FindFirst(type, &current);
    // A tree with more than 64 matches gives just the first 64, and the cap also ends a search
    // that would keep finding objects.
    while (status == 0 && !current.IsNull() && found.size() < 64) {
        found.push_back(current);
        WYRTObject next;
        status = top->FindNext(current, type, &next);
        current = next;
    }
    FUZZ_CHECK(status == 0 || status == WYWARN_NOT_FOUND || WYIsError(status), "a search answers with a status");
    return found;
}

}  // namespace fuzz
