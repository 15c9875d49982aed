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

}  // namespace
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
