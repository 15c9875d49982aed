// Message texts of the engine: one per status code, and the other numbered strings.
#include "engine.h"

#include <algorithm>
#include <iterator>

namespace eng {
namespace {

// Turns a numeric code into its fixed English text through one constant table. messageText finds
// the entry by binary search, and EngMiscLoadString copies the text into a caller's buffer. The
// search works only on ascending codes, so the order is checked while compiling and a misplaced
// entry stops the build.
struct Text {
    WORD code;
    const char* text;
};

// Sorted by code.
constexpr Text kTexts[] = {
    {ERR_MEMORY, "Insufficient memory"},
    {ERR_BAD_HANDLE, "Invalid handle"},
    {ERR_NOEXIST, "File does not exist"},
    {ERR_BAD_PARAM, "Invalid argument"},
    {ERR_LOCKED, "Memory block is locked and cannot be moved"},
    {ERR_ODS_TYPE, "Unknown stored structure type"},
    {ERR_NOT_STARTED, "The engine has not been started"},
    {ERR_HANDLE_KIND, "Handle is of the wrong kind"},
    {ERR_TOO_BIG, "Value is too large"},
    {ERR_IO, "File read or write failed"},
    {ERR_INI_WRITE, "Unable to write the configuration file"},
    {ERR_NOT_SUPPORTED, "Operation is not supported"},
    {ERR_BAD_PATH, "Invalid path name"},
    {ERR_CORRUPT, "Stored data is corrupt"},
    {ERR_NO_INI, "Unable to find the configuration file PENDREL.INI"},
    {ERR_REMOTE_COMPACT, "Cannot compact a remote database"},
    {ERR_ITEM_NOT_FOUND, "Note item not found"},
    {ERR_NOTE_DELETED, "Document has been deleted"},
    {ERR_NOTE_NOT_FOUND, "Invalid or nonexistent document"},
    {ERR_DB_IN_USE, "Database is in use"},
    {ERR_SUMMARY_TOO_BIG, "Field is too large to be a summary field"},
    {ERR_NO_MODIFIED_NOTES, "No documents found"},
    {ERR_SPECIAL_ID, "Special database object cannot be located"},
    {ERR_NOTE_NOT_OPENABLE, "Document cannot be opened"},
    {ERR_DB_EXISTS, "Database file already exists"},
    {ERR_DB_NEWER, "Database was created by a newer version of the engine"},
    {ERR_OBJECT_NOT_FOUND, "Database object does not exist"},
    {ERR_PATH_TOO_LONG, "Path name is too long"},
    {ERR_DIRECTORY, "Path names a directory, not a database"},
    {ERR_NOT_A_DATABASE, "File is not a database"},
    {ERR_NOT_FOUND, "Entry not found"},
    {ERR_NUMBER_TEXT, "Text cannot be converted to a number"},
    {ERR_ACL_NO_ENTRY, "Entry not found in access control list"},
    {1093, "-Default-"},  // name of the default entry of an access control list
    {ERR_QUEUE_EMPTY, "Message queue is empty"},
    {ERR_FORMULA_COMPILE, "Formula error"},
    {ERR_PORT_DISABLED, "Port is not enabled"},
    {ERR_SERVER_NOT_FOUND, "Server not found"},
    {ERR_FT_NOT_INDEXED, "Database is not full text indexed"},
    {ERR_FT_NO_MATCH, "No documents found"},
    {ERR_TEXT_NOT_FOUND, "Text not found"},
};

// Compares each code with the one before it. Equal codes fail as well, so two constants that share
// a value cannot both have an entry.
constexpr bool sorted() {
    for (size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].code >= kTexts[i].code) return false;
    return true;
}
static_assert(sorted(), "the message table is sorted by code");

}  // namespace

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed. An unknown code gives null, which callers have to expect.
const char* messageText(WORD code) {
    auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), code,
                               [](const Text& t, WORD v) { return t.code < v; });
    // The search stops at the first code that is not smaller, which for an unknown code is the
    // next larger one or the end. The end must be tested first, since there is no entry there to
    // read.
    if (it == std::end(kTexts) || it->code != code) return nullptr;
    return it->text;
}

}  // namespace eng

extern "C" WORD EngMiscLoadString(DHANDLE module, WORD code, char* buffer, WORD size) {
    ENG_ENTRY_NOFAIL("EngMiscLoadString");
    (void)module;
    // Emptied before the lookup, so an unknown code leaves an empty string instead of the buffer's
    // old content.
    if (buffer && size) buffer[0] = 0;
    const char* text = eng::messageText(code);
    // A return of 0 covers an unknown code as well as a missing or zero-sized buffer; the caller
    // cannot tell them apart.
    if (!text || !buffer || size == 0) return 0;
    return static_cast<WORD>(eng::copyText(text, buffer, size));
}
