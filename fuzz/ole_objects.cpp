// OLE objects from a database made elsewhere: a note of fuzzed items (the "$OLEOBJINFO" entries,
// the pages and tables of their storages among the note's files, and the rich text "Body" with
// its OLE records) read through the library. Every field reads or fails with a status; a storage
// that opens takes a new stream, which reads back after a save; an object copied into the rich
// text keeps its storage; one taken out of the rich text takes its entry with the save unless
// another object still shows it; the note reads again (its rich text when the input edited it).
//
// Input: the note's records (note_items.h).
#include "rtobjects.h"

#include "comstorage.h"

#include <algorithm>
#include <cstring>

namespace {

const char16_t kStream[] = u"FuzzStream";
const char kWritten[] = "bytes a storage keeps";

// Reads what the storage holds under the names OLE objects use, and, when asked, writes a
// stream into it: whether that write was committed.
bool touchStorage(WYOLEObject& entry, bool write) {
    IStorage* storage = nullptr;
    const unsigned long mode = write ? (STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED)
                                     : (STGM_READ | STGM_SHARE_EXCLUSIVE);
    if (entry.GetOLEIStorage(mode, reinterpret_cast<void**>(&storage)) != 0 || !storage) return false;
    STATSTG stat;
    (void)storage->Stat(&stat, STATFLAG_NONAME);
    for (const char16_t* name : {u"Contents", u"\u0001Ole", u"\u0001CompObj", u"CONTENTS", kStream}) {
        IStream* stream = nullptr;
        if (FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) continue;
        char buffer[512];
        ULONG got = 0;
        const HRESULT read = stream->Read(buffer, sizeof buffer, &got);
        FUZZ_CHECK(FAILED(read) || got <= sizeof buffer, "a stream reads into its buffer");
        stream->Release();
    }
    bool committed = false;
    if (write) {
        IStream* stream = nullptr;
        if (SUCCEEDED(storage->CreateStream(kStream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0,
                                            &stream))) {
            ULONG put = 0;
            const bool written = SUCCEEDED(stream->Write(kWritten, sizeof kWritten, &put)) && put == sizeof kWritten;
            stream->Release();
            committed = written && storage->Commit(0) == S_OK;
        }
    }
    storage->Release();
    return committed;
}

// The stream written before reads back from the storage.
bool storageKeeps(WYOLEObject& entry) {
    IStorage* storage = nullptr;
    if (entry.GetOLEIStorage(STGM_READ | STGM_SHARE_EXCLUSIVE, reinterpret_cast<void**>(&storage)) != 0 || !storage)
        return false;
    IStream* stream = nullptr;
    bool same = false;
    if (SUCCEEDED(storage->OpenStream(kStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
        char buffer[sizeof kWritten + 8];
        ULONG got = 0;
        same = SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got == sizeof kWritten &&
               std::memcmp(buffer, kWritten, got) == 0;
        stream->Release();
    }
    storage->Release();
    return same;
}

void readEntry(WYOLEObject& entry) {
    fuzz::answers([&] { (void)entry.GetAttachmentName(); });
    fuzz::answers([&] { (void)entry.GetOLEUserType(); });
    fuzz::answers([&] { (void)entry.GetFieldName(); });
    fuzz::answers([&] { (void)entry.GetOLEClipboardFormat(); });
    WYOLEGUID id;
    (void)entry.GetOLEClassID(&id);
}

void readObject(WYRTOLEObject& object) {
    fuzz::answers([&] { (void)object.GetAttachmentName(); });
    fuzz::answers([&] { (void)object.GetOLEClassName(); });
    fuzz::answers([&] { (void)object.GetOLEObjectType(); });
    fuzz::answers([&] { (void)object.GetNewObjectFlag(); });
    WYGraphic picture;
    (void)object.GetGraphic(&picture);
    WYOLEObject entry;
    if (object.GetOLEObject(&entry) == 0) readEntry(entry);
}

// The names of the OLE objects that the rich text shows.
std::vector<std::string> shownNames(WYRichText& text) {
    std::vector<std::string> names;
    for (WYRTObject& found : fuzz::objectsOfType(text, WYRTTYPE_OLE_OBJECT)) {
        WYRTOLEObject object;
        if (!fuzz::answers([&] { object = found; })) continue;
        fuzz::answers([&] { names.push_back(fuzz::bytesOf(object.GetAttachmentName())); });
    }
    return names;
}

// Whether the name stands once among the names (and holds no zero byte, which a C name cuts).
bool once(const std::vector<std::string>& names, const std::string& name) {
    return name.find('\0') == std::string::npos && std::count(names.begin(), names.end(), name) == 1;
}

// Whether the stored note has rich text in an item other than "Body".
bool otherRichText(NOTEID id) {
    NOTEHANDLE note = NULLHANDLE;
    if (EngNoteOpen(fuzz::engineDatabase(), id, 0, &note) != NOERROR) return true;
    bool other = false;
    fuzz::forEachItem(note, [&](BLOCKID, const std::string& name, WORD type, BLOCKID, DWORD) {
        if (type == TYPE_COMPOSITE && name != "Body") other = true;
    });
    EngNoteClose(note);
    return other;
}

void exercise(NOTEID id, WYNote& note, const std::string& scratch) {
    // The note's own OLE objects: each reads, writes its storage out, and the first takes a stream.
    std::string written;
    std::vector<std::string> entryNames;
    WYOLEObjectArray entries;
    if (note.GetOLEObjects(&entries) == 0) {
        for (unsigned long i = 0; i < entries.GetCount(); ++i) {
            WYOLEObject entry = entries[i];
            fuzz::answers([&] { entryNames.push_back(fuzz::bytesOf(entry.GetAttachmentName())); });
            if (i >= 8) continue;
            readEntry(entry);
            (void)entry.Detach(WYString((scratch + "/storage.out").c_str()));
            if (touchStorage(entry, written.empty()) && written.empty())
                fuzz::answers([&] { written = fuzz::bytesOf(entry.GetAttachmentName()); });
        }
    }
    entries = WYOLEObjectArray();

    // The objects of the rich text: read, one copied in again, the first taken out.
    std::string removed;
    bool bodyChanged = false;
    {
        WYRichText body;
        if (note.GetItem(WYString("Body"), &body) == 0) {
            std::vector<WYRTObject> objects = fuzz::objectsOfType(body, WYRTTYPE_OLE_OBJECT);
            for (WYRTObject& found : objects) {
                WYRTOLEObject object;
                if (fuzz::answers([&] { object = found; })) readObject(object);
            }
            if (!objects.empty()) {
                bodyChanged = true;
                WYRTOLEObject first;
                if (fuzz::answers([&] { first = objects.front(); })) {
                    WYRTCursor end;
                    WYRTOLEObject copy;
                    if (body.GetEndCursor(&end) == 0) (void)body.CreateOLEObject(first, &end, &copy);
                    fuzz::answers([&] { removed = fuzz::bytesOf(first.GetAttachmentName()); });
                    if (body.Delete(&objects.front()) != 0) removed.clear();
                }
            }
        }
    }
    const unsigned long saved = note.Save(0);
    FUZZ_CHECK(saved == 0 || WYIsError(saved), "a save answers with a status");
    note.Close();

    WYNote again;
    if (fuzz::libraryDatabase().GetNote(id, &again) != 0 || again.Open(0) != 0) return;
    if (saved == 0 && once(entryNames, written) && written != removed) {
        WYOLEObject entry;
        if (again.GetOLEObject(WYString(written.c_str()), &entry) == 0)
            FUZZ_CHECK(storageKeeps(entry), "a stream written into a storage reads back after the save");
    }
    // "Body" reads again when this input edited it: a load leaves the records clean, and records
    // the save did not write read as they did at the start.
    if (bodyChanged) {
        WYRichText reread;
        if (again.GetItem(WYString("Body"), &reread) == 0) {
            const std::vector<std::string> shown = shownNames(reread);
            // The entry of the object taken out went with the save, unless an object still shows
            // it (in "Body": the input's other rich text is left out of the check).
            if (saved == 0 && !removed.empty() && once(entryNames, removed) && !otherRichText(id) &&
                std::find(shown.begin(), shown.end(), removed) == shown.end())
                FUZZ_CHECK(!again.HasOLEObject(WYString(removed.c_str())), "an object taken out takes its entry");
        }
    }
    again.Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::libraryDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::runOnStoredNote(data, size, &exercise);
}
