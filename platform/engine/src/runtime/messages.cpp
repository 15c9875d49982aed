// Message texts of the engine: one per status code, and the other numbered strings; the
// detail of the calling thread's last failure, naming the file it concerns.
#include "engine.h"
#include "npendrel_agent.h"
#include "npendrel_lookup.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace eng {
namespace {

// Turns status codes into readable text and remembers, for each thread, which file the latest
// failure concerned. The texts sit in a constant table ordered by code, which a binary search
// reads. Code that meets a file failure records status and path in a thread-local record, and
// clearing that record resets its status alone. The two exported calls read from this: one copies
// the text of a given code, the other joins the text of the recorded status with the file's name.
// A failure can therefore be read back only on the thread that recorded it.
struct Text {
    // The search key: unique in the table, and in rising order.
    WORD code;
    // A string literal, so a pointer handed out by messageText stays valid for the life of the
    // process and is not to be freed.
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
    {ERR_MEM_OWNED, "Memory block belongs to a note and cannot be freed or resized"},
    {ERR_INTERNAL, "Internal error in the engine"},
    {ERR_DISK_FULL, "Disk full"},
    {ERR_INI_EMPTY, "The configuration file is empty"},
    {ERR_INI_READ, "Unable to read the configuration file"},
    {ERR_READ_ONLY, "The file or its folder is read-only"},
    {ERR_NO_PERMISSION, "Permission denied"},
    {ERR_NO_FOLDER, "The folder for the file does not exist"},
    {ERR_INI_FORMAT, "The file is not a configuration file"},
    {ERR_NO_INI, "Unable to find the configuration file PENDREL.INI"},
    {ERR_REMOTE_COMPACT, "Cannot compact a remote database"},
    {ERR_ITEM_NOT_FOUND, "Note item not found"},
    {ERR_NOTE_DELETED, "Document has been deleted"},
    {ERR_NOTE_NOT_FOUND, "Invalid or nonexistent document"},
    {ERR_DB_IN_USE, "Database is in use"},
    {ERR_SUMMARY_TOO_BIG, "Field is too large to be a summary field"},
    {ERR_LIST_INDEX, "Text list entry index is out of range"},
    {ERR_NO_MODIFIED_NOTES, "No documents found"},
    {ERR_SPECIAL_ID, "Special database object cannot be located"},
    {ERR_NOTE_NOT_OPENABLE, "Document cannot be opened"},
    {ERR_DB_EXISTS, "Database file already exists"},
    {ERR_DB_NEWER, "Database was created by a newer version of the engine"},
    {ERR_OBJECT_NOT_FOUND, "Database object does not exist"},
    {ERR_PATH_TOO_LONG, "Path name is too long"},
    {ERR_DIRECTORY, "Path names a directory, not a database"},
    {ERR_DB_LOG_KEPT, "The database was closed, but its write-ahead log could not be written back into it; "
                      "the changes are kept in the log"},
    {ERR_NOT_AN_AGENT, "The note is not an agent"},
    {ERR_AGENT_NO_RUNTIME, "This engine cannot run the agent's code (script or Java)"},
    {ERR_AGENT_NESTING, "Agents run each other too deeply"},
    {ERR_AGENT_ACTION, "The agent holds an action this engine cannot carry out"},
    {ERR_NOTE_CHANGED, "The note was changed since it was opened; open it again"},
    {ERR_RESPONSE_LOOP, "A document cannot be a response to itself or to one of its responses"},
    {ERR_NOT_A_DATABASE, "File is not a database"},
    {ERR_NAME_NO_DIRECTORY, "No address book to look names up in"},
    {ERR_COLLECTION_NOT_BUILT, "Collection index has not been built"},
    {ERR_NAME_NO_MORE_VALUES, "No more values in the item"},
    {ERR_TOO_MANY_KEYS, "More search keys than sorted columns"},
    {ERR_VIEW_DESIGN, "View or folder design is invalid"},
    {ERR_NOT_FOLDER, "View is not a folder"},
    {ERR_FOLDER_EXISTS, "A view or folder of that name already exists"},
    {ERR_NOT_FOUND, "Entry not found"},
    {ERR_NUMBER_TEXT, "Text cannot be converted to a number"},
    {ERR_ACL_NO_ENTRY, "Entry not found in access control list"},
    {ERR_ACL_ENTRY_EXISTS, "An entry of that name is already in the access control list"},
    {ERR_ACL_DAMAGED, "Access control list is damaged"},
    {ERR_NO_ACCESS, "You are not authorized to access the database"},
    {ERR_NO_READ_ACCESS, "You are not authorized to read the note"},
    {ERR_NO_CREATE_ACCESS, "You are not authorized to create the note"},
    {ERR_NO_UPDATE_ACCESS, "You are not authorized to change the note"},
    {ERR_NO_DELETE_ACCESS, "You are not authorized to delete the note"},
    {ERR_NO_MANAGER_ACCESS, "Only a Manager may change the access control list or the replica settings"},
    {ERR_NO_DESIGN_ACCESS, "Only a Designer may change the database information"},
    {ERR_REPL_HISTORY, "Replication history was damaged; the database was replicated in full"},
    {ERR_REPLICA_EXISTS, "The server holds a replica of that database already"},
    {1093, "-Default-"},  // name of the default entry of an access control list
    {ERR_FIND_NO_COUNT, "Number of matches cannot be given"},
    {ERR_QUEUE_EMPTY, "Message queue is empty"},
    {ERR_QUEUE_EXISTS, "A message queue of that name already exists"},
    {ERR_QUEUE_NOT_FOUND, "No message queue of that name exists"},
    {ERR_QUEUE_FULL, "Message queue is full"},
    {ERR_QUEUE_QUIT, "Message queue: quit requested"},
    {ERR_FORMULA_COMPILE, "Formula error"},
    {ERR_FORMULA_SYNTAX, "Formula error: unexpected text"},
    {ERR_FORMULA_UNTERMINATED, "Formula error: text or date is not closed"},
    {ERR_FORMULA_UNKNOWN_FUNCTION, "Formula error: unknown @function"},
    {ERR_FORMULA_ARG_COUNT, "Formula error: wrong number of arguments for @function"},
    {ERR_FORMULA_BAD_NUMBER, "Formula error: number is out of range"},
    {ERR_FORMULA_BAD_DATE, "Formula error: invalid date or time"},
    {ERR_FORMULA_BAD_ESCAPE, "Formula error: invalid escape in text"},
    {ERR_FORMULA_NESTING, "Formula error: nested too deeply"},
    {ERR_FORMULA_NAME_EXPECTED, "Formula error: a field name is required here"},
    {ERR_FORMULA_UNKNOWN_BUILTIN, "Formula error: unknown built-in formula reference"},
    {ERR_FORMULA_END, "Formula error: unexpected end of formula"},
    {ERR_FORMULA_TOO_LARGE, "Formula is too large"},
    {ERR_FORMULA_BAD_CODE, "Compiled formula is invalid or corrupt"},
    {ERR_FORMULA_TYPE, "Incorrect data type for operator or @function"},
    {ERR_FORMULA_DIVIDE_ZERO, "Division by zero in formula"},
    {ERR_FORMULA_LIMIT, "Formula list or text is too large"},
    {ERR_FORMULA_BUDGET, "Formula evaluation exceeded its work limit"},
    {ERR_FORMULA_BAD_ARG, "Invalid argument for @function"},
    {ERR_FORMULA_OVERFLOW, "Number is out of range in formula"},
    {ERR_FIELD_VALIDATION, "The field's value was refused by its validation formula"},
    {ERR_PORT_DISABLED, "Port is not enabled"},
    {ERR_SERVER_NOT_FOUND, "Server not found"},
    {ERR_SERVER_NOT_RESPONDING, "Server is not responding"},
    {ERR_NAME_INVALID, "Invalid name"},
    {ERR_NAME_AMBIGUOUS, "Ambiguous name: give it in canonical form"},
    {ERR_TIME_INVALID, "Invalid date or time"},
    {ERR_TIME_RANGE, "Date is out of range"},
    {ERR_TIME_TEXT, "Unable to interpret the date or time"},
    {ERR_TIME_FORMAT, "Invalid date/time format"},
    {ERR_TIME_ZONE, "Invalid time zone"},
    {ERR_TIME_NO_PART, "The date or time part is missing"},
    {ERR_NUMBER_FORMAT, "Invalid number format"},
    {ERR_NUMBER_RANGE, "Number is out of range"},
    {ERR_RESULT_TOO_LONG, "Result does not fit in the buffer"},
    {ERR_SCHED_NO_CALENDAR, "No calendar found for the person in the address book"},
    {ERR_FT_NOT_INDEXED, "Database is not full text indexed"},
    {ERR_FT_QUERY, "Full text query is invalid"},
    {ERR_FT_NO_MATCH, "No documents found"},
    {ERR_TEXT_NOT_FOUND, "Text not found"},
    {ERR_TEXT_END, "The text holds no further character"},
    {ERR_SEC_NO_PASSWORD, "No password was supplied for the ID file"},
    {ERR_SEC_NO_ID_FILE, "No ID file is configured or the ID file cannot be found"},
    {ERR_SEC_BAD_ID_FILE, "The file is not an ID file or is damaged"},
    {ERR_SEC_NOT_SIGNED, "The document is not signed"},
    {ERR_SEC_MODIFIED, "The document has been modified or damaged since it was signed"},
    {ERR_SEC_UNTRUSTED, "The signature was not made with the key of the signer's ID"},
    {ERR_SEC_NOT_ENCRYPTED, "The document is not encrypted"},
    {ERR_SEC_NO_KEY, "You do not have any of the keys needed to decrypt this document"},
    {ERR_SEC_WRONG_PASSWORD, "Wrong password"},
    {ERR_SEC_TAMPERED, "The encrypted data has been modified or damaged"},
    {ERR_SEC_KEY_NOT_FOUND, "Your ID file has no encryption key of that name"},
    {ERR_SEC_NO_RECIPIENTS, "No encryption keys were given to encrypt with"},
    {ERR_SEC_KEY_EXISTS, "An encryption key of that name already exists"},
    {ERR_SEC_CRYPTO, "A cryptographic operation failed"},
    {ERR_SEC_ID_FILE_EXISTS, "An ID file already exists at that path"},
    {ERR_SEC_WRONG_USER, "The ID file belongs to another user than the configuration names"},
    {ERR_SEC_ID_FILE_MISSING, "The configured ID file does not exist"},
    {ERR_SEC_CERT_UNTRUSTED, "No certificate from a trusted certifier vouches for the key"},
    {ERR_SEC_CERT_EXPIRED, "The certificate that vouches for the key has expired"},
    {ERR_SEC_NOT_CERTIFIER, "The ID file is not a certifier's"},
    {ERR_SEC_ENTRY_EXISTS, "The address book already has an entry of that name"},
    {ERR_SEC_PASSWORD_TOO_SHORT, "The password is shorter than the minimum length"},
    {ERR_SEC_FILES_NOT_SIGNED, "The signature does not cover the attached files: sign the document again"},
    {ERR_SEC_PASSWORD_TOO_LONG, "The password is longer than a password prompt can give (1,023 bytes)"},
};

// Evaluated by the compiler alone, through the static_assert below. The test is strict, so two
// entries with the same code fail it just as two in the wrong order do.
constexpr bool sorted() {
    // Starts at 1 because each pass compares an entry with the one before it.
    for (size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].code >= kTexts[i].code) return false;
    return true;
}
// messageText depends on this order: with an entry out of place, its binary search could miss
// codes that are in the table. A new entry put in the wrong position stops the build instead.
static_assert(sorted(), "the message table is sorted by code");

// The last failure of the thread's current (or last) engine call that concerned a file. Plain
// bytes, with nothing to destroy: the engine may run from exit handlers, after the thread's
// objects are gone.
struct Detail {
    // NOERROR means that nothing is recorded; the other two fields then carry no meaning and may
    // hold leftovers.
    STATUS status = NOERROR;
    // True lets shownPath shorten the path to the part below the data directory.
    bool database = false;
    // Zero-terminated, with at most 4095 bytes of path; record cuts a longer one.
    char path[4096] = {};
};

// Each thread gets its own record at first use, so no lock is needed to write or read it. The
// reference is good only as long as that thread lives.
Detail& detail() {
    thread_local Detail d;
    return d;
}

// How a message names a file: a database below the data directory by its path there (as
// callers name it), any other file by its full path.
std::string shownPath(const Detail& d) {
    const std::string path = d.path;
    // A failure recorded with a path of length zero still gets a readable name.
    if (path.empty()) return "a temporary file";
    const std::string& dir = state().dataDir;
    // The size test asks for at least one byte after the slash, and the slash test keeps a sibling
    // with the same beginning from matching. With the data directory "/data", "/data/mail/a.db" is
    // shown as "mail/a.db", while "/database/x.db" stays whole because the byte after the prefix
    // is "b".
    if (d.database && started() && !dir.empty() && path.size() > dir.size() + 1 &&
        path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/')
        return path.substr(dir.size() + 1);
    return path;
}

// Writes into the thread's fixed buffer and allocates nothing, so a failure can be noted even when
// memory has run out. The path comes with its length and needs no terminating zero. A later
// failure replaces an earlier one.
void record(STATUS status, const char* path, size_t length, bool database) noexcept {
    // A success must not wipe out a failure noted before it; clearFailure is the way to do that.
    if (status == NOERROR) return;
    Detail& d = detail();
    d.status = status;
    d.database = database;
    // Leaves the last byte for the zero: a path of 5000 bytes is cut to 4095.
    length = std::min(length, sizeof d.path - 1);
    std::memcpy(d.path, path, length);
    d.path[length] = 0;
}

}  // namespace

// Returns null for a code without an entry, and the callers choose what to do then:
// EngMiscLoadString gives back 0, EngMiscGetLastError uses a general phrase.
const char* messageText(WORD code) {
    auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), code,
                               [](const Text& t, WORD v) { return t.code < v; });
    // lower_bound stops at the first code not below the one sought. For an absent code that is the
    // next higher entry, or the end, which must be tested first because it cannot be read.
    if (it == std::end(kTexts) || it->code != code) return nullptr;
    return it->text;
}

// For files other than databases: the message shows the full path even if it lies in the data
// directory.
void recordFailure(STATUS status, const std::string& path) { record(status, path.data(), path.size(), false); }

void recordDatabaseFailure(STATUS status, const std::string& path) { record(status, path.data(), path.size(), true); }

// For callers that hold the path as raw bytes: no std::string is built, so nothing here can throw.
void recordDatabaseFailure(STATUS status, const char* path, size_t length) noexcept {
    record(status, path, length, true);
}

// The path bytes stay behind, which does no harm: EngMiscGetLastError returns before reading them
// when the status is NOERROR.
void clearFailure() { detail().status = NOERROR; }

STATUS recordedFailure() { return detail().status; }

}  // namespace eng

// Returns the number of bytes copied, without the terminating zero. "Insufficient memory" has 19
// bytes; a buffer of 10 receives "Insuffici" and the result is 9. An unknown code, a null buffer
// or a size of 0 gives 0.
extern "C" WORD EngMiscLoadString(DHANDLE module, WORD code, char* buffer, WORD size) try {
    ENG_ENTRY_NOFAIL("EngMiscLoadString");
    (void)module;
    // Done before the lookup, so that an unknown code leaves an empty string and not the caller's
    // old bytes.
    if (buffer && size) buffer[0] = 0;
    const char* text = eng::messageText(code);
    if (!text || !buffer || size == 0) return 0;
    // The cast loses nothing: copyText returns at most size - 1, and size is itself a WORD.
    return static_cast<WORD>(eng::copyText(text, buffer, size));
} ENG_CATCH_RETURN(0)

extern "C" STATUS EngMiscGetLastError(char* buffer, WORD size) try {
    ENG_ENTRY_NOFAIL("EngMiscGetLastError");
    // The caller finds an empty string when no failure is recorded.
    if (buffer && size) buffer[0] = 0;
    const eng::Detail& d = eng::detail();
    if (d.status == NOERROR) return NOERROR;
    // Without a usable buffer the call still reports the status.
    if (buffer && size) {
        const char* text = eng::messageText(ERR(d.status));
        // Gives, for example, "Disk full: mail/a.db".
        std::string message = std::string(text ? text : "File operation failed") + ": " + eng::shownPath(d);
        // Equal length is already too long, as the zero needs a byte: with a size of 20, at most
        // 19 bytes of text fit.
        if (message.size() >= size) {
            // Cut at a character boundary: never in the middle of a UTF-8 sequence.
            size_t end = size - 1;
            while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
            // The byte at end is the first one dropped. With size 4 and the bytes a, b, C3, A9,
            // end starts at 3 on a continuation byte, moves to the lead byte at 2 and stops,
            // leaving "ab" and no half character.
            message.resize(end);
        }
        // The message fits by now, so copyText does not cut it a second time at an arbitrary byte.
        eng::copyText(message, buffer, size);
    }
    // The status as it was recorded, even if the text had to be cut.
    return d.status;
} ENG_CATCH
