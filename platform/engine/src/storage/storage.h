// Internal interface of the storage modules: path resolution, database files on SQLite, open
// databases; and the in-memory notes, items and ID tables that every folder above works on
// (kept here, under the folders that implement them, so that security can seal and sign them).
#pragma once

#include "encoding.h"
#include "engine.h"
#include "sql.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// ---- Paths (paths.cpp) --------------------------------------------------------------------
// Whether a name holds a control character (below 0x20, or 0x7F): such a name names no server,
// database or folder of the engine's.
bool holdsControlCharacter(std::string_view name);
// The folder name of a server: its common name ("Mail1" for "CN=Mail1/O=Acme" or
// "Mail1/Acme"). Empty when the name cannot name a folder.
std::string serverFolder(const std::string& server);
// The folder holding the servers' folders (the ServersDirectory entry, absolute);
// ERR_SERVER_NOT_FOUND when there is no such entry.
STATUS serversRoot(std::string* root);
// The folder of a server (it must exist): ERR_BAD_PATH when the name cannot name a folder or
// the folder is a link that leads out of the servers' folder, ERR_SERVER_NOT_FOUND when there
// is none.
STATUS serverDirectory(const std::string& server, std::string* dir);
// Whether an absolute path lies in the servers' folder (or is it), by its text or through a
// link: a local path may not reach a server's files.
bool reachesServers(const std::string& absolute);
// Whether a file (its status) is a regular file that has another name in the servers' folder than
// own (its path there, empty for a file outside it): a hard link to a server's file, by which a
// local path or another server's would reach it. The names the engine gives a file while it makes
// it under own (tempName's) are no other name.
bool hasNameInServers(const struct stat& sb, const std::string& own = std::string());

// A network path taken apart and resolved inside the data directory or a server's directory.
struct ResolvedPath {
    std::string port;      // as given
    std::string server;    // as given; empty for a local path
    std::string base;      // absolute root: the data directory or the server's directory
    std::string relative;  // normalised path below base, '/'-separated; empty for base itself
    std::string absolute;  // base + "/" + relative (or base)
};

STATUS splitNetPath(const std::string& netPath, std::string* port, std::string* server, std::string* file);
// Resolves a network path. Refuses (ERR_BAD_PATH) a file part that leaves its root through
// "..", an absolute path or a symbolic link, and server names that cannot name a folder;
// ERR_SERVER_NOT_FOUND when the server has no folder.
STATUS resolveNetPath(const char* netPath, ResolvedPath* out);
// The network path naming a resolved path: "server!!relative" or "relative".
std::string canonicalNetPath(const ResolvedPath& path);
// The longest file name (the last part of the path) of a database the engine makes: within the
// 255 bytes a name may have, the temporary name it is built under adds up to 35 bytes
// (fs::tempName), and that name's side files ("-journal", "-objects") 8 more.
constexpr size_t kMaxDatabaseName = 255 - 35 - 8;
// ERR_PATH_TOO_LONG for a path whose file name is longer than that.
STATUS checkDatabaseName(const ResolvedPath& path);
// The canonical name of the server a resolved path reaches (servers.cpp): the name in its
// folder's "server.name", else the folder's name; empty for a local path.
std::string serverNameOf(const ResolvedPath& path);

// ---- Database files (db.cpp) ---------------------------------------------------------------
// The name of the engine's SQLite VFS (vfs.cpp): the default one with every file operation
// passed through the file seam's injected failures. Null when it could not be registered.
const char* vfsName();

// What the current user may do in a database (acl.h, access.cpp).
struct Rights {
    bool enforced = false;  // the ACL is honoured: a server's database, or uniform access
    WORD level = ACL_LEVEL_MANAGER;
    WORD flags = 0;
    std::vector<std::string> roles;  // the roles the user's entry holds (design notes' lists name them)
};

// An open database or directory behind a database handle.
struct Database : Object {
    bool directory = false;
    ResolvedPath path;
    WORD options = 0;
    std::shared_ptr<DbFile> file;  // null for a directory
    Rights rights;                 // valid while rightsGeneration is the file's aclGeneration
    uint64_t rightsGeneration = 0;
};

// Opens (or shares) the connection to an engine database file, checking its header and schema
// as EngDbOpen does.
STATUS openDatabaseFile(const std::string& absolutePath, std::shared_ptr<DbFile>* out);

// The database behind a handle; ERR_BAD_HANDLE when none, ERR_DIRECTORY for a directory
// when a database is needed.
Database* findDatabase(DBHANDLE handle, STATUS* status, bool allowDirectory = false);

// Time stamps: hundredths of a second since 1970-01-01 UTC.
// The next change stamp of a database: now, but always later than every stamp it holds, so
// that changes stay ordered and a query's end time never equals a later change.
STATUS nextStamp(DbFile& file, int64_t* stamp);
// The stamp that every change not yet committed to the file reaches or passes: one past the
// highest stamp the file holds as the connection reads it now (0 for a file without notes).
// A change not seen by a read made after this one has a stamp at or above it, whatever the
// clocks of the writers say.
STATUS uncommittedStampBound(DbFile& file, int64_t* bound);
// The same, read by a statement left on its row in *held: until it goes, the statements the
// connection begins read the state it read (a query that runs callbacks, and so no transaction
// of its own, reads the state its end time is exact for).
STATUS uncommittedStampBound(DbFile& file, std::unique_ptr<Stmt>* held, int64_t* bound);
// The lower bound that a "since" TIMEDATE stands for (wildcards: no bound).
int64_t sinceBound(const TIMEDATE& since);

namespace fs {
class File;
}

// Makes a new database file at a path (EngDbCreate): built under a temporary name and moved
// into place whole. `prepare`, when given, writes what the new database holds from the start
// (its ACL) into the file before it takes the name; its failure is returned.
STATUS createDatabase(const ResolvedPath& path, bool overwrite, WORD createFlags, BYTE encryption, DWORD sizeLimit,
                      const std::function<STATUS(DbFile&)>& prepare = nullptr);
// Puts a database built whole at `temp` under the path: in place of the file there (overwrite)
// or under a free name (ERR_DB_EXISTS when it is taken). A log that a database of that name left
// behind goes first, so that the new file never takes it. `objectsPlaced`: the new database's
// side file of object bytes is under the name already. `underLock`, when given, runs while the
// name is taken under the root's lock (lockRoot) before it is taken; its failure is returned.
STATUS placeNewDatabase(const std::string& temp, const ResolvedPath& path, bool overwrite, bool objectsPlaced,
                        const std::function<STATUS()>& underLock = nullptr);
// Takes the lock of a path's root (the data directory or the server's folder), under which new
// databases take their names; it goes when `root` closes.
STATUS lockRoot(const ResolvedPath& path, fs::File* root);
// Looks at a file's header before SQLite does: ERR_NOT_A_DATABASE for a file that is not one of
// the engine's databases, ERR_CORRUPT for one cut short.
STATUS checkDatabaseHeader(const std::string& absolutePath);
// Removes a database file that no handle of the process has open (ERR_DB_IN_USE), with its log
// and side file.
STATUS removeDatabaseFile(const ResolvedPath& path);
// The connection this process holds to a database file, or null when it has none.
std::shared_ptr<DbFile> liveFile(const std::string& absolutePath);
// Creates the folders of a path below its root.
STATUS makeParents(const ResolvedPath& path);
// A database file made under a temporary name: the file and its companions (WAL,
// shared-memory and object files) go with the object, whether the call succeeded (the file was linked or
// moved into place) or not. The names are made first, so that removing them allocates nothing.
struct TempFileSet {
    explicit TempFileSet(std::string p)
        : path(std::move(p)), wal(path + "-wal"), shm(path + "-shm"), objects(path + "-objects") {}
    ~TempFileSet();
    TempFileSet(const TempFileSet&) = delete;
    TempFileSet& operator=(const TempFileSet&) = delete;
    const std::string path, wal, shm, objects;
};

// Begins a write transaction only when the write lock is free at once (never waiting for another
// writer): *begun tells whether it was; a failure other than the lock being held is returned.
STATUS beginWithoutWaiting(DbFile& file, std::optional<Transaction>* tx, bool* begun);

// Values of the meta table (inside the caller's transaction when they change something).
STATUS setMeta(DbFile& file, const char* key, int64_t value);
STATUS setMetaBlob(DbFile& file, const char* key, const void* bytes, size_t size);
// The database ID (`meta` key "database_id"; a file made before it was stored: its creation
// stamp), and a new one drawn at random for a file being made (inside the caller's
// transaction), made on the day of the stamp `made` and never equal to `other` when given.
STATUS databaseIdOf(DbFile& file, TIMEDATE* id);
STATUS giveDatabaseId(DbFile& file, int64_t made, const TIMEDATE* other);
// The last change of a document and of any other note (the creation time when none); either
// output may be null.
STATUS modifiedTimes(DbFile& file, TIMEDATE* dataModified, TIMEDATE* designModified);

// Copies text into a terminated buffer of size bytes, cut at a character boundary when it does
// not fit; gives the length copied.
WORD copyCut(const char* text, size_t length, char* buffer, WORD size);

// ---- Design names (designnames.cpp) ---------------------------------------------------------
// A design name without the blanks around it.
std::string_view trimmedDesignName(std::string_view name);
// A design name as lookups compare it: blanks around it dropped, ASCII letters in lower case.
std::string foldDesignName(const std::string& name);
// Whether a "$TITLE" text (names separated by "|") holds a name: one of its parts, blanks around
// it dropped, is the name as item names compare.
bool titleNames(std::string_view title, std::string_view name);
// The form a document's serialised items name ("Form", its first entry that is not empty);
// none: empty.
std::string formOfItems(const uint8_t* items, size_t size);
// The serialised items of the shared form of that name (the first by note ID, as the form
// lookups find it); *found false when there is none.
STATUS sharedFormItems(DbFile& file, const std::string& form, std::string* items, bool* found);

// ---- Notes and items (item.cpp, notemodel.cpp) ----------------------------------------------
// Gives the file's connection the SQL function with which the note search tests each row
// inside its query: called by each new connection, defined with the search (formula/search.cpp).
STATUS addSearchFunction(DbFile& file);

struct Item {
    std::string name;
    WORD flags = 0;
    WORD slot = 0;           // block of the item's block ID {note handle, slot}
    // The memory block holding the value (type word first) and where in it the value starts:
    // the note's value pool for values read from the database, else a block of the item's own
    // at offset 0.
    MEMHANDLE value = 0;
    DWORD offset = 0;        // at most 0xFFFF: the block part of the value's block ID
    DWORD length = 0;        // value length, type word included
    bool pooled = false;     // the value lies in one of the note's pools (the note frees them)
    uint64_t order = 0;      // place in stored order: ascending along the note's items
    int64_t modified = 0;    // stamp of the update that last stored a change of the item
    uint64_t savedHash = 0;  // hash of flags and value as last read or stored (see storedAt)
    // While nonzero, savedHash is not worked out yet: the item's entry as read starts here in
    // the note's storedItems (savedHash() gives the hash either way).
    DWORD storedAt = 0;
    bool changed = true;     // added or given a new value since then
};

struct SealState;  // the seal of a decrypted note (security.h)

struct Note : Object {
    ~Note() override;
    DBHANDLE db = 0;
    NOTEID id = 0;
    ORIGINATORID oid{};
    WORD noteClass = NOTE_CLASS_DOCUMENT;
    WORD privileges = 0;
    WORD flags = 0;
    int64_t modified = 0;  // stamps, hundredths since 1970
    int64_t added = 0;
    // The universal ID was made for this note by EngNoteCreate and has not been stored or
    // replaced since: no stored note can have it, so its first save looks for none.
    bool freshUnid = false;
    std::vector<Item> items;  // stored order (ascending order keys)
    WORD nextSlot = 1;
    uint64_t nextOrder = 1;
    // Order key of every slot handed out while the note is open (indexed by slot; 0: never
    // given out), deleted items' included, so that a walk can go on after the item it stands
    // on was deleted.
    std::vector<uint64_t> slotOrder;
    // Blocks (owned by the note) holding the values read from the database, one after the
    // other, so that opening a note makes one block (or one per 64 KB of values), not one per
    // item. A value stays there until it is replaced or grows; the note frees the pools.
    std::vector<MEMHANDLE> pools;
    // The stored items the note was read from, when it took them over (decodeItems): the items
    // read from them hash their values as read only when a comparison first needs it.
    std::vector<uint8_t> storedItems;
    // Response information (header members 10 to 12), read from the database on demand.
    bool responsesRead = false;
    NOTEID parent = 0;
    DWORD responseCount = 0;
    MEMHANDLE responses = 0;  // ID table owned by the note, or 0
    std::shared_ptr<SealState> seal;  // set while the note is decrypted
    // Objects of the stored note that this note no longer names (deleted attachments, objects
    // replaced by sealed copies): freed when the note is stored over that note in that file.
    struct DroppedObject {
        std::weak_ptr<DbFile> file;
        DWORD id = 0;
        bool secret = false;  // the clear original of a sealed object: its bytes are scrubbed
    };
    std::vector<DroppedObject> droppedObjects;
    // The file values still name the objects of the note this one duplicates (EngNoteDuplicate):
    // the note gets copies of its own when it moves to another database (made there) or, short
    // of that, at the next call that may use them (notes/noteobjects.cpp).
    bool borrowsObjects = false;
    // Objects of the note's database made for this note (attached files, OLE storages, copies of
    // other notes' objects) that no stored note names: freed when it closes, or moves to another
    // database, without storing them; its store hands them to the stored note.
    std::vector<DWORD> unstoredObjects;
    // The objects its sealed file values name, as seen in the clear when they were sealed:
    // listed beside the note when it is stored (objnames.h), in place of the list stored before
    // when every file value was seen.
    bool sealedObjectsSeen = false;
    bool sealedObjectsWhole = false;
    std::vector<DWORD> sealedObjects;
    // The objects its sealed file values name (the values' IDs, and the objects of the note's
    // database holding them), kept with a copy of an encrypted note that is not decrypted: its
    // database lists them under the source's universal ID, and its own copies of them are made
    // before it is stored (objnames.h). Listed for the note when it is stored.
    bool sealedListHeld = false;
    std::vector<std::pair<DWORD, DWORD>> sealedList;  // named, object (0: gone)
};

Note* findNote(NOTEHANDLE handle);
// A new note in memory with the header of another (database, identity, class, flags, times),
// without items.
std::unique_ptr<Note> copyNoteHeader(const Note& note);

// The first item of a name, or null.
Item* firstItemNamed(Note& note, std::string_view name);
const Item* firstItemNamed(const Note& note, std::string_view name);
// Refuses a missing or empty name (ERR_BAD_PARAM) and one longer than 255 bytes (ERR_TOO_BIG).
STATUS checkName(const char* name, size_t length);
// The order key of a slot the open note gave out, or 0 when it never gave it out.
uint64_t orderOfSlot(const Note& note, WORD slot);
// The live item of a slot, or null.
Item* findItem(Note& note, WORD slot);
// The note and live item of an item block ID; ERR_BAD_HANDLE for a note handle that is not
// open, ERR_BAD_PARAM for a block of another note, ERR_ITEM_NOT_FOUND for a deleted item.
STATUS itemOf(BLOCKID block, Note** note, Item** item);

// The value bytes of an item (null when its memory is gone or shorter than the length).
const uint8_t* itemValue(const Item& item);
// The same in the item's value block, found by the caller (null: none).
inline const uint8_t* itemValueIn(const MemBlock* block, const Item& item) {
    if (!block || item.length < 2 || block->size < item.offset || block->size - item.offset < item.length)
        return nullptr;
    return block->data + item.offset;
}
// Appends an item with a copy of the value bytes (type word included); *added (may be null)
// receives the new item.
STATUS appendItem(Note& note, std::string_view name, WORD flags, const void* value, DWORD length,
                  Item** added = nullptr);
// Appends an item whose value is the memory block given (taken over by the note).
STATUS adoptItem(Note& note, std::string_view name, WORD flags, MEMHANDLE value, DWORD length,
                 Item** added = nullptr);
// The same for a caller that has checked the name and made the block (newItemBlock) at least
// `length` long.
STATUS appendBlock(Note& note, std::string_view name, WORD flags, MEMHANDLE value, MemBlock* block, DWORD length,
                   Item** added);
// Takes an item appended during a call out again when the call fails after it: unless kept,
// the items appended since the guard was made go, and the note's slot and order counters are
// as before, so the note is exactly as it was.
class AppendedItems {
public:
    explicit AppendedItems(Note& note);
    ~AppendedItems();
    AppendedItems(const AppendedItems&) = delete;
    AppendedItems& operator=(const AppendedItems&) = delete;
    void keep() { kept_ = true; }

private:
    Note& note_;
    size_t count_;
    WORD nextSlot_;
    uint64_t nextOrder_;
    bool kept_ = false;
};
// A number that changes whenever an item of an open note is added or dropped or its value
// moves to another block or changes its length, in any note (EngItemGetListVersion).
uint64_t itemListVersion();
void itemListChanged();
// Gives an item a new value block (taken over), freeing the old one.
void replaceValue(Item& item, MEMHANDLE value, DWORD length);
// Frees an item's value block unless the value lies in one of the note's pools.
void releaseValue(Item& item);
// Deletes the item at a position of note.items, with its value memory.
void removeItem(Note& note, size_t index);
// Serialised items of a note with their change stamps, and back (ERR_CORRUPT for malformed
// bytes; items stored without stamps take fallbackStamp).
// The value bytes may be given, one per item, as itemValue finds them.
STATUS encodeItems(const Note& note, const std::vector<int64_t>& stamps, std::string* bytes,
                   const std::vector<const uint8_t*>* values = nullptr);
// With `keep`, the vector holding exactly the bytes: the note takes it over as its
// storedItems, and the items' saved hashes are worked out from it when first asked for.
STATUS decodeItems(Note& note, const uint8_t* bytes, size_t size, int64_t fallbackStamp,
                   std::vector<uint8_t>* keep = nullptr);
// The parent universal ID named by the first "$REF" item of serialised items; false when
// there is none (or it is malformed).
bool storedParent(const uint8_t* bytes, size_t size, UNIVERSALNOTEID* parent);
// The parent universal ID named by the note's first "$REF" item.
bool noteParent(const Note& note, UNIVERSALNOTEID* parent);
// Hash of an item's flags and value, to tell whether it changed since it was read; the same
// of flags and value bytes given.
uint64_t itemHash(const Item& item);
uint64_t valueHash(WORD flags, const uint8_t* value, DWORD length);
// The hash of the item's flags and value as last read or stored.
uint64_t savedHash(const Note& note, const Item& item);
// Records the hash of the item as just stored.
inline void setSavedHash(Item& item, uint64_t hash) {
    item.savedHash = hash;
    item.storedAt = 0;
}
// An item seen in place, in a note's serialised items or an open note: nothing is copied.
struct ItemRef {
    std::string_view name;
    WORD flags = 0;
    const uint8_t* value = nullptr;  // type word first
    DWORD length = 0;                // value length, type word included
};
// The items of an open note that have their value, in stored order (the refs point into them).
std::vector<ItemRef> itemRefsOf(const Note& note);
// The items of a serialised blob, checked as decodeItems checks them (ERR_CORRUPT). The refs
// point into the bytes.
STATUS parseItems(const uint8_t* bytes, size_t size, std::vector<ItemRef>* items);
// The first item of the name in a serialised blob, found without checking the items behind it:
// false when there is none before the bytes stop adding up. For a reader that checks the whole
// blob (parseItems) before it relies on what it found.
bool findStoredItem(const uint8_t* bytes, size_t size, std::string_view name, ItemRef* item);
// The note's summary as stored beside its items (the notes table's summary column): its small
// items of the ITEM_SUMMARY flag (values of up to kMaxSummaryColumnValue bytes), in the same
// stored form and order, so that a reader of them (a search) need not read the rest, and the
// row stays small. A name that also has an item left out is left out whole, so that an item
// found in the summary is always the first of its name in the whole note; a reader that does
// not find a name there reads the items. False (and no summary: the column stays NULL, readers
// take the items) when the bytes do not add up.
constexpr DWORD kMaxSummaryColumnValue = 512;
bool summaryOfItems(const uint8_t* bytes, size_t size, std::string* summary);
// Reading serialised items one at a time, for the walks over them: the layout is a DWORD
// count (or kStoredStampedForm and then the count), then per item {WORD flags, WORD name
// length, DWORD value length, [QWORD change stamp in the stamped form,] name, value}.
constexpr size_t kMaxItemName = 255;
// First DWORD of the stored form that carries change stamps (the older form starts with the
// item count, which can never be this large).
constexpr DWORD kStoredStampedForm = 0xFFFFFFFEu;

// The item count of serialised items and where the first item begins; false when the bytes are
// too short to hold them.
inline bool readStoredStart(const uint8_t* bytes, size_t size, DWORD* count, size_t* at, bool* stamped) {
    if (!bytes || size < 4) return false;
    *at = 4;
    *count = readDword(bytes);
    *stamped = *count == kStoredStampedForm;
    if (*stamped) {
        if (size < 8) return false;
        *count = readDword(bytes + 4);
        *at = 8;
    }
    return true;
}

// One serialised item as its header gives it.
struct StoredEntry {
    const char* name;
    WORD nameLength;
    WORD flags;
    const uint8_t* value;
    DWORD valueLength;
    int64_t stamp;  // -1 when the form has none
};

// Reads the item at *at and moves past it; false when the bytes do not add up. Without
// checkNames, a name is not checked for zero bytes (a reader that only compares it).
[[gnu::always_inline]] inline bool readStoredEntry(const uint8_t* bytes, size_t size, size_t* at, bool stamped,
                                                   bool checkNames, StoredEntry* e) {
    const size_t fixed = stamped ? 16 : 8;
    size_t pos = *at;
    if (size - pos < fixed) return false;
    e->flags = readWord(bytes + pos);
    e->nameLength = readWord(bytes + pos + 2);
    e->valueLength = readDword(bytes + pos + 4);
    e->stamp = stamped ? static_cast<int64_t>(readQword(bytes + pos + 8)) : -1;
    pos += fixed;
    if (e->nameLength == 0 || e->nameLength > kMaxItemName || e->valueLength < 2 || size - pos < e->nameLength ||
        size - pos - e->nameLength < e->valueLength || (checkNames && std::memchr(bytes + pos, 0, e->nameLength)))
        return false;  // (a zero byte would cut the name where callers read it as text)
    e->name = reinterpret_cast<const char*>(bytes + pos);
    e->value = bytes + pos + e->nameLength;
    *at = pos + e->nameLength + e->valueLength;
    return true;
}

// Checks the layout of a value whose type the engine knows (numbers, times, text lists, note
// references, note links): ERR_CORRUPT when a count or length does not fit.
STATUS checkValue(const uint8_t* value, DWORD length);
// The entries of a text (one) or text-list value (type word first); false for other types and
// for lists whose count or lengths do not fit.
bool valueTexts(const uint8_t* value, DWORD length, std::vector<TextEntry>* entries);
// The text of "$TITLE" (list entries joined with "|"), or false when there is none.
bool titleText(const Note& note, std::string* title);
// Frees the value memory of every item.
void freeItems(Note& note);
// A new value block of the kind items keep their values in.
STATUS newItemValue(const void* bytes, DWORD length, MEMHANDLE* handle);
// The same, with bytes the caller fills, and the block itself.
STATUS newItemBlock(DWORD length, MEMHANDLE* handle, MemBlock** block);
// A value for the items of a name, in a block of its own (a new item value).
struct NamedValue {
    std::string name;
    HandleGuard value;
    DWORD length = 0;
};
// Gives each name its value: the first item of the name keeps its place, slot and flags and
// takes the value, the other items of the name go; a name without an item is appended as a
// summary item (a plain one when the value is too large for the summary). All or nothing: the
// note takes over every block, or (on a failure) is as it was and the blocks are left.
STATUS putItemValues(Note& note, std::vector<NamedValue>& values);

// Forgets the response information read for an open note (freeing its table), so that the next
// read asks the database again.
void forgetResponses(Note& note);
// Keeps the parent index of a stored note (inside the caller's transaction): parent null for
// a note that is no response or is deleted.
STATUS indexParent(DbFile& file, NOTEID id, const UNIVERSALNOTEID* parent);

// ---- Readers of documents (notereaders.cpp) -------------------------------------------------
// What a document's items say of who reads it: its readers items ("$Readers", and every item
// flagged ITEM_READERS) and its authors items (flagged ITEM_AUTHORS). A document is restricted
// when a readers item names someone; its readers are then the names of all those items.
struct DocumentReaders {
    bool restricted = false;
    std::vector<std::string> names;
};
// From the items of a note (open, or as serialised). A readers item whose value is not text (a
// sealed one, a number), and serialised items that do not add up, restrict the document to no
// name: a list that cannot be read lets no one in. No items at all (a stub) restrict nothing.
void readersOfItems(const std::vector<ItemRef>& items, DocumentReaders* readers);
void readersOfNote(const Note& note, DocumentReaders* readers);
void readersOfStoredItems(const uint8_t* items, size_t size, DocumentReaders* readers);
// Keeps the file's table of restricted documents for a note just written (inside the caller's
// transaction): its row goes (fresh: a note ID new to the file has none), and a live document
// that is restricted gets one anew.
STATUS indexReaders(DbFile& file, NOTEID id, WORD noteClass, bool deleted, const uint8_t* items, size_t size,
                    bool fresh = false);
// The readers of a stored note, as the table keeps them (unrestricted when it has no row).
STATUS storedReaders(DbFile& file, NOTEID id, DocumentReaders* readers);
// Visits every restricted live document in note ID order; the first failure ends the walk.
STATUS forEachRestricted(DbFile& file, const std::function<STATUS(NOTEID, const DocumentReaders&)>& visit);
// Schema upgrade (version 16): the table, filled from the stored documents.
STATUS addReadersTable(DbFile& file);

// The special note of a class (the live note of NOTE_CLASS_DEFAULT | class saved last);
// ERR_SPECIAL_ID when none (notemodel.cpp).
STATUS specialNoteId(DbFile& file, WORD noteClass, NOTEID* id);

// ---- Folders (folders.cpp) -----------------------------------------------------------------
// How many levels below its folder a walk goes.
constexpr int kMaxFolderDepth = 16;
// The names in a folder (not "." and ".."), in byte order: ERR_NOEXIST when there is no such
// folder, ERR_IO when it cannot be read.
STATUS readFolder(const std::string& dir, std::vector<std::string>* names);
// The names in a folder, in byte order; empty when it cannot be read.
std::vector<std::string> folderEntries(const std::string& dir);
// Visits the regular files in a folder, and with subfolders in the folders below it down to
// kMaxFolderDepth levels: names in byte order, each folder's files where the folder stands among
// its siblings. Symbolic links and other entries are passed over. visit(path relative to the
// folder, absolute path) returns true to end the walk; walkFiles tells whether one did.
// A walk of the data directory leaves out the servers' folder and the files that have a name in
// it; a walk in the servers' folder the files that have another name there (hasNameInServers).
bool walkFiles(const std::string& dir, bool subfolders,
               const std::function<bool(const std::string& relative, const std::string& path)>& visit);
// The same walk with subfolders, passing over no file for its other names.
bool walkEveryFile(const std::string& dir,
                   const std::function<bool(const std::string& relative, const std::string& path)>& visit);
// The name ends in the extension (".qtf"), compared without regard to ASCII case.
bool hasExtension(std::string_view name, std::string_view extension);

// ---- View index tables ---------------------------------------------------------------------
namespace view {
// Schema upgrade, defined with the view index tables (view/viewindex.cpp): the rows of view
// indexes found by note ID move from an index of view_rows into table view_notes (nothing to do
// in a file that has no view index yet).
STATUS splitViewNotes(DbFile& file);
// Schema upgrade (view/viewpages.cpp): view index pages and view_index get the columns that keep
// each page's number of entries and the generation of rows those counts hold for.
STATUS addPageCounts(DbFile& file);
}  // namespace view

// ---- Objects ---------------------------------------------------------------------------------
// Schema upgrade (version 14), defined with the objects notes own (notes/objectupgrade.cpp):
// each agent gets run information of its own, each copy of an encrypted note copies of the
// sealed objects it shared with its source, and the objects nothing names go.
STATUS ownEveryObject(DbFile& file);

}  // namespace eng
