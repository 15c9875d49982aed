// Rich text brought into another: a document's "Body" of fuzzed records, stored through the
// engine as a database made elsewhere holds it, is appended (whole, as a range copied out of it,
// or at a cursor) into the sound body of another document, which is then saved. What a road
// takes reads back after the save, and the host's own text is never lost: a road that takes the
// records leaves a body that reads with the host's text first, one that refuses them leaves the
// host as it was.
//
// Input: BYTE road (bits 0-1: 0 append, 1 a copied range appended, 2 insert at the host's start
// cursor, 3 the item copied into the host as "Copy"; bit 2: the source's text is read first),
// then the records of the stored "Body".
#include "rtobjects.h"

namespace {

const char kHostText[] = "host words";

NOTEID storedNote(const std::string& body) {
    NOTEHANDLE note = NULLHANDLE;
    NOTEID id = 0;
    if (EngNoteCreate(fuzz::engineDatabase(), &note) != NOERROR) fuzz::fail("make a note");
    const STATUS appended = body.empty() ? NOERROR
                                         : EngItemAppend(note, 0, "Body", 4, TYPE_COMPOSITE, body.data(),
                                                         static_cast<DWORD>(body.size()));
    if (appended == NOERROR && EngNoteUpdate(note, 0) == NOERROR) EngNoteReadHeader(note, NOTE_MEMBER_ID, &id);
    EngNoteClose(note);
    return id;
}

std::string textOf(WYRichText& text, unsigned long* status) {
    WYString words;
    *status = text.GetText(&words);
    return fuzz::bytesOf(words);
}

// The host's rich text of the name as it reads after the save: its status and its text (none
// and 0xD00000FA when the item is missing).
std::string hostAfterSave(NOTEID id, const char* name, unsigned long* status) {
    WYNote note;
    WYRichText body;
    if (fuzz::libraryDatabase().GetNote(id, &note) != 0 || note.Open(0) != 0) fuzz::fail("reopen the host");
    *status = WYWARN_NOT_FOUND;
    std::string text;
    if (note.HasItem(WYString(name)) && note.GetItem(WYString(name), &body) == 0) text = textOf(body, status);
    body = WYRichText();
    note.Close();
    return text;
}

void exercise(uint8_t road, NOTEID sourceId, NOTEID hostId) {
    WYNote source;
    WYRichText from;
    if (fuzz::libraryDatabase().GetNote(sourceId, &source) != 0 || source.Open(0) != 0 ||
        source.GetItem(WYString("Body"), &from) != 0)
        return;
    WYNote host;
    WYRichText body;
    if (fuzz::libraryDatabase().GetNote(hostId, &host) != 0 || host.Open(0) != 0 ||
        host.GetItem(WYString("Body"), &body) != 0)
        fuzz::fail("open the host");
    if (road & 4) {
        unsigned long status = 0;
        (void)textOf(from, &status);
    }
    unsigned long taken = 0;
    switch (road & 3) {
    case 0: taken = body.Append(from); break;
    case 1: {
        WYRTCursor start, end;
        WYRichText range;
        taken = from.GetCursor(&start);
        if (!taken) taken = from.GetEndCursor(&end);
        if (!taken) taken = from.GetRichText(start, end, &range);
        if (!taken) taken = body.Append(range);
        break;
    }
    case 2: {
        WYRTCursor start;
        taken = body.GetCursor(&start);
        if (!taken) taken = body.Insert(from, &start);
        break;
    }
    default: {
        WYItem copy;
        taken = host.CreateItem(WYString("Copy"), from, 0, WYITEMOPTION_REPLACE_EXISTING, &copy);
        break;
    }
    }
    const unsigned long saved = host.Save(0);
    FUZZ_CHECK(saved == 0, "the host saves whatever a road did: " + std::to_string(saved));
    body = WYRichText();
    host.Close();
    from = WYRichText();
    source.Close();

    unsigned long read = 0;
    const std::string text = hostAfterSave(hostId, "Body", &read);
    FUZZ_CHECK(read == 0, "the host reads back after the save: " + std::to_string(read));
    if (taken != 0 || (road & 3) == 3) FUZZ_CHECK(text == kHostText, "a road that refuses leaves the host as it was");
    else FUZZ_CHECK(text.find(kHostText) != std::string::npos, "the host keeps its own text");
    if ((road & 3) == 3) {
        (void)hostAfterSave(hostId, "Copy", &read);
        FUZZ_CHECK(taken != 0 ? read == WYWARN_NOT_FOUND : read == 0,
                   "a copied item reads back, a refused one is not there: " + std::to_string(read));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::libraryDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t road = in.u8();
    const std::string records = in.rest();
    const fuzz::NoLeaks noLeaks;
    const NOTEID sourceId = storedNote(records);
    // The host: a paragraph of text, as the library's own editing leaves it.
    const std::string host = std::string("\x83\x04\x01\x00", 4) + std::string("\x85\xFF", 2) +
                             std::string(1, char(4 + 4 + sizeof kHostText - 1)) + std::string(1, '\0') +
                             std::string("\x01\x00\x00\x0A", 4) + kHostText;
    const NOTEID hostId = storedNote(host);
    if (!hostId) fuzz::fail("store the host");
    if (sourceId) exercise(road, sourceId, hostId);
    if (sourceId) fuzz::deleteNote(sourceId);
    fuzz::deleteNote(hostId);
    return 0;
}
