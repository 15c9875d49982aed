// A note record stored from a fuzz input, and a stored note encoded back into that input form.
#include "note_items.h"

#include <cstring>

namespace fuzz {
namespace {

constexpr int kMostRecords = 64;

// Low byte first whatever the machine's own order: 0x0123 gives the bytes 0x23, 0x01.
std::string word(WORD w) { return std::string{char(w & 0xFF), char(w >> 8)}; }

}  // namespace

NOTEID storeNoteItems(DBHANDLE db, Input& in, const std::string& scratch) {
    NOTEHANDLE note = NULLHANDLE;
    if (EngNoteCreate(db, &note) != NOERROR) fail("EngNoteCreate");
    const std::string file = scratch + "/attached";
    for (int records = 0; !in.empty() && records < kMostRecords; ++records) {
        // Any byte picks a kind by its low bit, so 7 is a file and 8 is an item.
        const uint8_t kind = in.u8() % 2;
        const std::string name = in.piece(255);
        const WORD type = in.u16();  // the host type of a file
        const WORD length = in.u16();
        const std::string bytes = in.bytes(length);
        // Fewer bytes than asked for means the input ended inside the value; this record is
        // dropped, while those before it stay.
        if (bytes.size() < length) break;
        // What the engine refuses is left out, as a database made elsewhere would not hold it.
        if (kind == 0) {
            (void)EngItemAppend(note, 0, name.data(), static_cast<WORD>(name.size()), type, bytes.data(),
                                static_cast<DWORD>(bytes.size()));
        } else {
            // Every file record overwrites the same scratch file, so it must be attached before
            // the next record.
            if (!writeFile(file, bytes)) fail("write a file to attach", file);
            (void)EngNoteAttachFile(note, "$FILE", 5, file.c_str(), name.c_str(), type);
        }
    }
    // Stays 0 unless the update succeeds, and callers take 0 as nothing stored.
    NOTEID id = 0;
    if (EngNoteUpdate(note, 0) == NOERROR) EngNoteReadHeader(note, NOTE_MEMBER_ID, &id);
    if (EngNoteClose(note) != NOERROR) fail("EngNoteClose");
    return id;
}

// The search for the next item starts from the current one after visit returns, so visit must
// leave that item in the note.
void forEachItem(NOTEHANDLE note,
                 const std::function<void(BLOCKID, const std::string&, WORD, BLOCKID, DWORD)>& visit) {
    BLOCKID item, value;
    WORD type = 0;
    DWORD length = 0;
    for (STATUS st = EngItemFind(note, nullptr, 0, &item, &type, &value, &length); st == NOERROR;
         st = EngItemFindNext(note, item, nullptr, 0, &item, &type, &value, &length)) {
        char name[ITEM_NAME_SIZE];
        WORD nameLength = 0;
        if (EngItemQuery(note, item, name, sizeof name, &nameLength, nullptr, nullptr, nullptr, nullptr) != NOERROR)
            fail("EngItemQuery");
        visit(item, std::string(name, nameLength), type, value, length);
    }
}

std::string encodeNoteItems(NOTEHANDLE note, const std::string& scratch) {
    std::string out;
    forEachItem(note, [&](BLOCKID item, const std::string& name, WORD type, BLOCKID value, DWORD length) {
        // Text is asked for up to the value's end, then what precedes the value is cut: block 100
        // and length 12 ask for 112 bytes and keep the last 12.
        const std::string bytes = memText(value.pool, value.block + length).substr(value.block);
        // The value starts with its two-byte type word, which the form carries on its own, so the
        // longest value that fits is 65537 bytes: 2 and then 65535.
        if (bytes.size() < 2 || length - 2 > 0xFFFF) fail("an item that fits the input form", name);
        FILEOBJECT file{};
        if (type == TYPE_OBJECT && bytes.size() >= 2 + sizeof file) {
            std::memcpy(&file, bytes.data() + 2, sizeof file);
            const std::string attached = bytes.substr(2 + sizeof file, file.FileNameLength);
            const std::string path = scratch + "/extracted";
            if (EngNoteExtractFile(note, item, path.c_str(), nullptr) != NOERROR) fail("extract a seed's file", attached);
            const std::string contents = readFile(path);
            if (contents.size() > 0xFFFF) fail("a seed's file that fits the input form", attached);
            const WORD encoding = static_cast<WORD>((file.HostType & ATTACH_HOST_MASK) |
                                                    ((file.Flags & FILEFLAG_INDOC) ? ATTACH_IN_RICH_TEXT : 0));
            out += '\1' + std::string(1, char(attached.size())) + attached + word(encoding) +
                   word(static_cast<WORD>(contents.size())) + contents;
        } else {
            // The zero is a char, so it is added as a byte; a "\0" literal would add nothing.
            out += '\0' + std::string(1, char(name.size())) + name + word(type) +
                   word(static_cast<WORD>(bytes.size() - 2)) + bytes.substr(2);
        }
    });
    return out;
}

}  // namespace fuzz
