// Internal interface of the note calls, for the folders above them: note rows read from queries
// and the deletion stubs (note.cpp), response information (response.cpp), design notes by name
// (design.cpp) and ID tables (idtable.cpp).
#pragma once

#include "storage.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// ---- Folder contents as replicas share them (foldermarks.cpp) --------------------------------
// The tables of folder contents, made on first use.
STATUS ensureFolderTables(DbFile& file);
// Moves the generation of a folder's contents on (each change of them does).
STATUS folderContentsChanged(DbFile& file, NOTEID folder);
// Marks notes put into (member) or taken out of a folder, inside the caller's transaction (the
// first marks of a file mark the contents filed before marks were kept too).
STATUS markFolderContents(DbFile& file, NOTEID folder, const std::vector<NOTEID>& notes, bool member);
// Marks, in a transaction of its own, the contents of a file filed before marks were kept.
STATUS markEarlierContents(DbFile& file);
// Puts a note new to the file (a document or a folder) where its marks say, inside the caller's
// transaction.
STATUS applyFolderMarks(DbFile& file, const UNIVERSALNOTEID& unid, NOTEID id, WORD noteClass);
// Takes the sender's marks made since the receiver's history (meta key historyKey) into the
// receiver, and its folders' contents with them, inside the caller's transaction.
STATUS receiveFolderMarks(DbFile& from, Database& to, const std::string& historyKey);
// A file's live shared folders by name, as folder lookups compare names; those of a name sorted
// by their universal IDs' bytes.
struct SharedFolder {
    NOTEID id = 0;
    WORD noteClass = 0;
    std::string unid;  // the universal ID's bytes
};
using SharedFolders = std::map<std::string, std::vector<SharedFolder>>;
STATUS listSharedFolders(DbFile& file, SharedFolders* out);
// Makes the shared folders of one name in the receiver one folder, inside the caller's
// transaction: the one whose universal ID's bytes sort first takes in the others' contents with
// their marks (the later change of each document winning) and the others become deletion stubs
// of a stamp after `after`, their view indexes added to *views (for forgetViews after the
// commit). Those of its name in `before` (listed as the direction began) that a deletion of the
// direction took away are taken in too.
STATUS mergeSameNamedFolders(Database& to, const SharedFolders& before, int64_t after,
                             std::vector<UNIVERSALNOTEID>* views);
// Whether a view design's items mark it a folder ("F" in "$Flags").
bool holdsFolderFlag(const uint8_t* items, size_t size);
bool holdsFolderFlag(const std::vector<ItemRef>& items);  // the items parsed

// ---- Note rows and deletion stubs (note.cpp) ------------------------------------------------
// The columns of a note row, in the order readNoteRow reads them; a query may select further
// columns after them, from column kNoteRowColumns on, or before them (readNoteRow's first).
#define NOTE_ROW_COLUMNS "id, unid, seq, seq_time, class, modified, added, deleted, privileges, flags"
constexpr int kNoteRowColumns = 10;
// Reads the note row at the query's current row, its columns from column first on (ERR_CORRUPT
// for a universal ID that is not one).
STATUS readNoteRow(const Stmt& q, NoteRow* row, int first = 0);
// Where some of the note row's columns stand among them, for a reader that needs only those.
constexpr int kNoteRowId = 0;
constexpr int kNoteRowUnid = 1;
constexpr int kNoteRowClass = 4;
constexpr int kNoteRowModified = 5;
constexpr int kNoteRowDeleted = 7;
// The universal ID in the query's column (ERR_CORRUPT when it is not one).
STATUS readUnid(const Stmt& q, int column, UNIVERSALNOTEID* unid);
// Turns a stored note into a deletion stub of the stamp, inside the caller's transaction (the
// user must be allowed to delete it); a view's unid goes to *views, for forgetViews once the
// transaction is committed.
STATUS stubNote(Database& db, NOTEID id, int64_t stamp, bool missingIsError, std::vector<UNIVERSALNOTEID>* views);
void forgetViews(DbFile& file, const std::vector<UNIVERSALNOTEID>& views);

// Removes the deletion stubs older than the replica's cutoff interval (its days of
// REPLICA_REMOVE_OLD_DOCS; 0 keeps them), at most once a day, inside a deletion's transaction.
STATUS purgeOldStubs(DbFile& file, int64_t stamp);
// The stamp before which deletion stubs have been removed (none: INT64_MIN): what takes in
// changed notes from a stamp before it must start again from all notes.
STATUS stubsCutoff(DbFile& file, int64_t* cutoff);

// ---- Who saved a document (author.cpp) -------------------------------------------------------
// What recordAuthor changed in a note: taken back when it goes, unless the store that asked for
// it kept it, so that a store that fails leaves the note as it was.
class AuthorChange {
public:
    explicit AuthorChange(Note& note) : note_(note) {}
    ~AuthorChange();
    AuthorChange(const AuthorChange&) = delete;
    AuthorChange& operator=(const AuthorChange&) = delete;
    void keep();

private:
    friend STATUS recordAuthor(Database& db, const NoteRow* stored, AuthorChange* change);
    Note& note_;
    std::vector<Item> taken_;  // the items it took out, their values still held
    bool appended_ = false;
    WORD slot_ = 0;  // of the item it appended
    WORD nextSlot_ = 0;
    uint64_t nextOrder_ = 0;
};
// Gives a document about to be stored its "$UpdatedBy": the names the version it replaces lists
// (stored: that note, null for a new one), then the current user unless named last; at most 50,
// the creator kept first. What the note in memory brought in its place is dropped.
STATUS recordAuthor(Database& db, const NoteRow* stored, AuthorChange* change);

// ---- Objects made for notes in memory (noteobjects.cpp) ---------------------------------------
// A new duplicate borrows its source's objects (Note::borrowsObjects): the next call that may use
// them gives it copies of its own, unless it moves to another database first.
void borrowObjects(NOTEHANDLE duplicate);
// Gives a note that moves from one database file to another copies of its objects in `to` (its
// unstored objects now) and frees those it had made for itself in `from`.
STATUS moveNoteObjects(Note& note, DbFile& from, DbFile& to);
// Frees the objects a closing note made for itself and never stored (best effort).
void freeUnstoredObjects(Note& note);
// Makes a note just stored under an ID the owner of the objects its values name, in the store's
// transaction, and frees those it owned and no longer names (when every file value is seen).
// ERR_OBJECT_NOT_FOUND when a value names an object that is gone or that another note owns:
// the store must fail then, so that no stored note names bytes it does not hold. `values`: the
// items' values, in their order, as the store looked them up.
STATUS ownStoredObjects(DbFile& file, const Note& note, NOTEID id, const std::vector<const uint8_t*>& values);

// ---- Run information of agents (runinfo.cpp) ------------------------------------------------
// The run-information object that an agent's "$AssistRunInfo" value names (type word, object
// type 8, object ID); false for another item, and for a value of another shape. An item of
// another name is a value like any other, whatever it holds.
bool runInfoObjectOf(std::string_view name, const uint8_t* value, DWORD length, DWORD* id);
// One entry of a run-information object: where its bytes begin in the object, and how many.
struct RunInfoEntry {
    size_t offset = 0;
    size_t length = 0;
};
// The entries of a run-information object of objectSize bytes, from its first `available`
// bytes (header and entry table at least): false when the header, the table or an entry does
// not fit.
bool runInfoTable(const uint8_t* bytes, size_t available, size_t objectSize, std::vector<RunInfoEntry>* entries);
// Whether an object is laid out as run information whose entries fill it (false for none).
STATUS runInfoLaidOut(DbFile& file, DWORD object, bool* laidOut);
// A new run-information object as a new agent's (a header with one empty entry), held by this
// process, in the caller's transaction; its class as the library gives it (0x1200 for a private
// agent's, else 1).
STATUS newRunInfo(DbFile& file, WORD noteClass, DWORD* id);
// The run-information object a stored note's value names when the note owns it (0: none).
STATUS storedRunInfo(DbFile& file, NOTEID id, DWORD* object);
// Gives a stored agent a new run-information object of its own, in the caller's transaction:
// the value in its stored items names it, the note's version unchanged. ERR_ITEM_NOT_FOUND for
// a note without a run-information value.
STATUS giveRunInfo(DbFile& file, NOTEID id, WORD noteClass, DWORD* object);
// A version received from another replica names that replica's run information: its value in
// the serialised items is made to name the receiver's (`keep`, the one the replaced version
// owned, else a new one), in the caller's transaction. *object: the one named (0: the items
// hold no run-information value); the caller makes the stored note its owner.
STATUS receiveRunInfo(DbFile& file, std::string* items, WORD noteClass, DWORD keep, DWORD* object);
// Before a note is stored: each run-information value that names no object of the note's own
// (another note's, one of another database or replica, none) is made to name the stored
// version's, else a new one held for the note until it is stored.
STATUS prepareRunInfo(Note& note);

// ---- Response information (response.cpp) ----------------------------------------------------
// Reads members 10 to 12 of an open note when not read yet.
STATUS readResponses(Note& note);

// ---- Design notes (design.cpp) ------------------------------------------------------------
// The live design note whose "$TITLE" names it, among the notes with a class bit of noteClass,
// shared or private (EngDesignFindShared, EngDesignFindPrivate); ERR_NOT_FOUND when none.
STATUS findDesign(DBHANDLE db, const char* name, WORD noteClass, bool privateOnly, NOTEID* id);

// ---- ID tables (idtable.cpp) ---------------------------------------------------------------
// A new ID table holding the given IDs (ascending, without duplicates).
STATUS newIdTable(const std::vector<DWORD>& ids, MEMHANDLE* table);
// The IDs of a table, ascending.
STATUS idTableIds(MEMHANDLE table, std::vector<DWORD>* ids);
// Whether a table holds an ID.
STATUS idTableHas(MEMHANDLE table, DWORD id, bool* has);
// Replaces the IDs of a table in place (ascending, without duplicates); ERR_LOCKED when a
// locked table would have to grow.
STATUS setIdTableIds(MEMHANDLE table, const std::vector<DWORD>& ids);

}  // namespace eng
