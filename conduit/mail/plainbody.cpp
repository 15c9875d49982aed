// Whether a mail body is plain text: decided from the stored records of the body item, one
// signature and length at a time, without building the library's rich-text objects. A plain
// body compares like any other field; any other body may lose something on the handheld, except
// one that is plain apart from the files it shows, which a change from the handheld keeps.
#include "mailconduit.h"

#include "sync/resources.h"

#include "npendrel.h"

#include <cstring>

namespace {

constexpr WORD kCompositeType = 1;
constexpr WORD kNoSuchItem = 0x222;

// Record signatures a plain body may hold besides its text runs.
bool IsPlainRecord(WORD signature)
{
    return signature == 0x81 || signature == 0x83 || signature == 0xA6 || signature == 0xFF82 || signature == 0xFFBB;
}

constexpr WORD kHotspotBegin = 0xFFA9;
constexpr WORD kHotspotEnd = 0xAA;
constexpr WORD kFileHotspot = 4;

// Walks the records of a composite value (after its type word): 1 when every record is plain, 0
// when one is not, -1 when a record's stored length reaches past the value (damaged). A file
// shown in the body (a file hotspot, up to its end) sets *files and counts as plain here.
int PlainRecords(const std::uint8_t* value, DWORD length, bool* files)
{
    DWORD offset = 2;
    bool inFile = false;
    while (offset + 2 <= length) {
        void* cursor = const_cast<std::uint8_t*>(value + offset);
        WORD signature = 0;
        EngOdsRead(&cursor, _WORD, &signature, 1);
        DWORD recordLength = 0;
        DWORD header = 2;
        if ((signature >> 8) == 0x00) {
            if (offset + 6 > length)
                return 0;
            EngOdsRead(&cursor, _DWORD, &recordLength, 1);
            header = 6;
        } else if ((signature >> 8) == 0xFF) {
            if (offset + 4 > length)
                return 0;
            WORD shortLength = 0;
            EngOdsRead(&cursor, _WORD, &shortLength, 1);
            recordLength = shortLength;
            header = 4;
        } else {
            recordLength = signature >> 8;
            signature &= 0xFF;
        }
        if (recordLength > length - offset)
            return -1;
        if (inFile) {
            inFile = signature != kHotspotEnd;
        } else if (signature == kHotspotBegin && offset + 6 <= length && recordLength >= 6) {
            WORD hotspotType = 0;
            EngOdsRead(&cursor, _WORD, &hotspotType, 1);
            if (hotspotType != kFileHotspot)
                return 0;
            *files = inFile = true;
        } else if (signature == 0xFF85) {
            bool plain = recordLength == 8;
            if (!plain && offset + 8 <= length) {
                const std::uint8_t* font = value + offset + 4;
                plain = font[0] == 1 && font[1] == 0 && font[2] == 0 && font[3] >= 9 && font[3] <= 12;
            }
            if (!plain)
                return 0;
        } else if (!IsPlainRecord(signature)) {
            return 0;
        }
        DWORD step = recordLength ? recordLength : header;
        if (step < header)
            step = header;  // a stored length that lies cannot move the walk backwards
        if (step > length - offset)
            return -1;  // nor past the value's end (nor round past 4 GiB)
        offset += step;
        offset += offset & 1;
    }
    return 1;
}

}  // namespace

int IsPlainTextBody(WYDatabase* database, const UNIVERSALNOTEID* unid, const char* itemName, bool* plainWithFiles)
{
    if (plainWithFiles)
        *plainWithFiles = false;
    NOTEHANDLE note = NULLHANDLE;
    try {
        WYNote opened;
        database->GetNote(unid, &opened);
        const unsigned long status = opened.Open(0);
        if (status)
            throw status;
        note = opened.GetNoteHandle();
    } catch (unsigned long status) {
        char text[512] = {};
        WYGetErrorMessageText(status, text, sizeof text);
        text[sizeof text - 1] = '\0';
        LogLine(ResourceText(3544) + ResourceText(3548) + text, 22);
        return 0;
    }
    int answer = 0;
    WORD type = 0;
    BLOCKID value{};
    DWORD length = 0;
    const WORD nameLength = static_cast<WORD>(std::strlen(itemName));
    const STATUS found = EngItemFind(note, itemName, nameLength, nullptr, &type, &value, &length);
    if (found != NOERROR) {
        answer = (found & 0x3FFF) == kNoSuchItem ? 1 : 0;
    } else {
        auto* base = static_cast<std::uint8_t*>(EngMemLock(value.pool));
        if (!base || length < 2) {
            answer = base ? 1 : 0;
        } else {
            const std::uint8_t* bytes = base + value.block;
            void* cursor = const_cast<std::uint8_t*>(bytes);
            WORD valueType = 0;
            EngOdsRead(&cursor, _WORD, &valueType, 1);
            bool files = false;
            answer = valueType != kCompositeType ? 1 : PlainRecords(bytes, length, &files);
            if (answer == 1 && files) {
                answer = 0;
                if (plainWithFiles)
                    *plainWithFiles = true;
            }
        }
        if (base)
            EngMemUnlock(value.pool);
    }
    EngNoteClose(note);
    return answer;
}
