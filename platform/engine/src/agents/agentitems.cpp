// Item and security calls that agents' design notes need: a number item read as an integer, an
// item made from a memory block the note takes over, the plain text of a composite value, and
// the current user's name by ID selector.
#include "cdrecords.h"
#include "encoding.h"
#include "names.h"
#include "storage.h"

#include <cmath>
#include <cstring>
#include <string>

namespace eng {
namespace {

constexpr WORD kTextRun = 0xFF85;
constexpr BYTE kParagraph = 0x81;

// The first number of a number or number-list value, or false.
bool firstNumber(const uint8_t* value, DWORD length, double* out) {
    if (length < 2) return false;
    const WORD type = readWord(value);
    if (type == TYPE_NUMBER && length >= 10) {
        std::memcpy(out, value + 2, 8);
        return true;
    }
    if (type == TYPE_NUMBER_RANGE && length >= 6 && readWord(value + 2) > 0 && length >= 14) {
        std::memcpy(out, value + 6, 8);
        return true;
    }
    return false;
}

// Breaks a line of text at every width characters with the delimiter.
void appendLine(std::string* out, const std::string& line, const std::string& delimiter, WORD width) {
    if (width == 0 || delimiter.empty() || line.size() <= width) {
        out->append(line);
        return;
    }
    for (size_t at = 0; at < line.size(); at += width) {
        if (at) out->append(delimiter);
        out->append(line, at, width);
    }
}

}  // namespace

// The text runs of a composite value (type word first), one line per paragraph.
STATUS compositePlainText(const uint8_t* value, DWORD length, const std::string& delimiter, WORD width, bool strip,
                          std::string* text) {
    if (length < 2 || readWord(value) != TYPE_COMPOSITE) return ERR_BAD_PARAM;
    // The last record may lack its pad byte.
    std::string records(reinterpret_cast<const char*>(value) + 2, length - 2);
    if (records.size() % 2) records.push_back('\0');
    const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
    std::string line;
    // A paragraph mark before any text run opens the first paragraph; every later one ends a
    // paragraph (rich text made by the library starts with its first run, an import with a mark).
    bool begun = false;
    for (size_t at = 0; at < records.size();) {
        const size_t size = recordLength(bytes, records.size(), at);
        if (size == 0) return ERR_CORRUPT;
        if (bytes[at] == kParagraph && bytes[at + 1] != 0 && bytes[at + 1] != 0xFF) {
            if (begun) {
                appendLine(text, line, delimiter, width);
                text->append(delimiter);
                line.clear();
            }
            begun = true;
        } else if (readWord(bytes + at) == kTextRun && size >= 8) {
            begun = true;
            const size_t declared = readWord(bytes + at + 2);
            if (declared < 8 || declared > size) return ERR_CORRUPT;
            line.append(reinterpret_cast<const char*>(bytes) + at + 8, declared - 8);
        }
        at += size;
    }
    appendLine(text, line, delimiter, width);
    if (strip) {
        while (!text->empty() && (text->back() == ' ' || text->back() == '\0')) text->pop_back();
        while (!delimiter.empty() && text->size() >= delimiter.size() &&
               text->compare(text->size() - delimiter.size(), delimiter.size(), delimiter) == 0)
            text->erase(text->size() - delimiter.size());
    }
    return NOERROR;
}

}  // namespace eng

extern "C" {

int32_t EngItemGetNumber(NOTEHANDLE note, const char* name, int32_t defaultValue) try {
    ENG_ENTRY_NOFAIL("EngItemGetNumber");
    eng::Note* n = eng::findNote(note);
    if (!n || !name) return defaultValue;
    const eng::Item* item = eng::firstItemNamed(*n, name);
    if (!item) return defaultValue;
    const uint8_t* value = eng::itemValue(*item);
    double number = 0;
    if (!value || !eng::firstNumber(value, item->length, &number) || std::isnan(number)) return defaultValue;
    // Toward zero, held within the 32-bit range.
    if (number >= 2147483647.0) return INT32_MAX;
    if (number <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(number);
} ENG_CATCH_RETURN(defaultValue)

STATUS EngItemAppendFromHandle(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, MEMHANDLE value,
                               DWORD valueLength, BOOL takeOver) try {
    ENG_ENTRY("EngItemAppendFromHandle");
    eng::MemBlock* block = eng::findMem(value);
    if (!block) return ERR_BAD_HANDLE;
    if (takeOver && block->owned) return ERR_MEM_OWNED;
    if (takeOver) return EngItemAppendByBlock(note, flags, name, nameLength, BLOCKID{value, 0}, valueLength, nullptr);
    // Copied: the caller keeps the block.
    if (valueLength > block->size || valueLength < 2) return ERR_BAD_PARAM;
    return EngItemAppend(note, flags, name, nameLength, eng::readWord(block->data), block->data + 2, valueLength - 2);
} ENG_CATCH

STATUS EngItemConvertToText(BLOCKID value, DWORD length, const char* delimiter, WORD charsPerLine, MEMHANDLE* text,
                            DWORD* textLength, BOOL strip) try {
    ENG_ENTRY("EngItemConvertToText");
    if (text) *text = NULLHANDLE;
    if (textLength) *textLength = 0;
    if (!text || !textLength) return ERR_BAD_PARAM;
    eng::MemBlock* block = eng::findMem(value.pool);
    if (!block) return ERR_BAD_HANDLE;
    if (uint64_t(value.block) + length > block->size) return ERR_BAD_PARAM;
    std::string out;
    STATUS st = eng::compositePlainText(block->data + value.block, length, delimiter ? delimiter : "", charsPerLine,
                                        strip != 0, &out);
    if (st) return st;
    if (out.size() > 0xFFFFFFF0u) return ERR_TOO_BIG;
    if ((st = eng::newMem(0, out.data(), static_cast<DWORD>(out.size()), text))) return st;
    *textLength = static_cast<DWORD>(out.size());
    return NOERROR;
} ENG_CATCH

STATUS EngSecGetIdUserName(WORD selector, char* buffer, WORD flags) try {
    ENG_ENTRY("EngSecGetIdUserName");
    (void)flags;  // reserved
    if (!buffer) return ERR_BAD_PARAM;
    buffer[0] = 0;
    if (selector != SEC_ID_USER_NAME) return ERR_BAD_PARAM;
    return EngNameGetUserName(buffer);
} ENG_CATCH

}  // extern "C"
