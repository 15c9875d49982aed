// Internal interface of access control: the ACL model and its stored form (acl.cpp), the ACL
// note of a database (aclnote.cpp), and the rights of the current user in a database
// (access.cpp).
#pragma once

#include "storage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace eng {

// ---- The ACL model (acl.cpp) -------------------------------------------------------------------
struct AclEntry {
    std::string name;  // as stored: the canonical form of the name given
    WORD level = ACL_LEVEL_NOACCESS;
    WORD flags = 0;
    ACL_PRIVILEGES privileges{};
};

struct Acl {
    DWORD flags = 0;
    std::string adminServer;
    std::array<std::string, ACL_SLOTS> roles;  // plain names; empty: a free slot
    std::vector<AclEntry> entries;             // the default entry first
};

// The name of the default entry ("-Default-", engine string 1093).
const std::string& defaultEntryName();
// A new ACL: the default entry at No Access.
Acl newAcl();
// The stored form of an ACL (the bytes of an in-memory ACL and of the "$ACL" item's value
// after its type word), and back: ERR_ACL_DAMAGED for bytes that are not a sound ACL.
std::string encodeAcl(const Acl& acl);
STATUS decodeAcl(const uint8_t* bytes, size_t size, Acl* acl);
// The key under which entry names compare: the canonical form of the name, a lone common name
// as the flat name, in ASCII lower case; names that are not valid names compare as written.
std::string aclNameKey(const std::string& name);
// The entry of a name, or null.
AclEntry* findEntry(Acl& acl, const std::string& name);
const AclEntry* findEntry(const Acl& acl, const std::string& name);
// The name an entry is stored under: the canonical form of the name given, else the name itself.
std::string storedEntryName(const std::string& name);
// A new in-memory ACL (a memory handle) holding the ACL, and the ACL an in-memory one holds.
STATUS newAclHandle(const Acl& acl, DHANDLE* handle);
STATUS aclOfHandle(DHANDLE handle, Acl* acl);

// ---- The ACL note (aclnote.cpp) ----------------------------------------------------------------
// Reads the database's ACL from its ACL note; *present (may be null) is false for a database
// that was never given an ACL, which is open to every user: newAcl() with the default entry at
// Manager. ERR_ACL_DAMAGED for a note whose "$ACL" is not a sound ACL.
STATUS readAclNote(DbFile& file, Acl* acl, bool* present);
// Writes the ACL into the ACL note, inside the caller's transaction.
STATUS writeAclNote(DbFile& file, const Acl& acl);
// The ACL stored in a serialised ACL note's items: ERR_ACL_DAMAGED when there is no sound one.
STATUS aclOfItems(const uint8_t* items, size_t size, Acl* acl);
// True for the class of an ACL note.
inline bool isAclClass(WORD noteClass) { return (noteClass & NOTE_CLASS_ALL) == NOTE_CLASS_ACL; }

// ---- Address books and rights (access.cpp) ---------------------------------------------------
// Whether serialised items define a group of an address book: "Form" "Group", the group's name
// in "ListName" and its members in "Members" (text or text list); the first item of each name
// counts.
bool groupOfItems(const uint8_t* items, size_t size, std::string* group, std::vector<std::string>* members);
// Whether a path names a server's address book ("names.qsf" in the server's folder), whose
// groups access control honours on the server's databases.
bool isServerAddressBook(const ResolvedPath& path);

enum class Action { Read, Create, Update, Delete };

// The rights of the current user in a database reached through the path (taken again after the
// database's ACL changed). A database whose ACL is damaged is refused (ERR_ACL_DAMAGED) where
// the ACL is honoured.
STATUS rightsIn(Database& db, Rights* rights);
// Whether the rights allow an action on a note of the class: NOERROR or the ERR_NO_..._ACCESS
// status that refuses it.
STATUS allowed(const Rights& rights, Action action, WORD noteClass);
// The same for a version of a note (its serialised items) written into a database: in a
// server's address book, whose groups give rights on every database of the server, a Group
// document is written only by one who may change documents there (a new one is refused with
// ERR_NO_CREATE_ACCESS).
STATUS allowedVersion(const Database& db, const Rights& rights, Action action, WORD noteClass, const uint8_t* items,
                      size_t size);
// Shorthand: the rights in the database, then the check.
STATUS checkAccess(Database& db, Action action, WORD noteClass);
// The status that refuses an action (ERR_NO_READ_ACCESS, ERR_NO_CREATE_ACCESS, ...).
STATUS refusedAction(Action action);
// The keys of the groups of the address book at the root that hold the user's key.
STATUS groupsOfUser(const std::string& root, const std::string& user, std::set<std::string>* groups);

// ---- Names lists (usernames.cpp) ---------------------------------------------------------------
// Whether names lists hold the current user: by name, through a group of the address book at the
// path's root, or by a role of the user's entry ("[Role]"), as the ACL's entries name the user.
// The user's groups are read once, when a list first needs them.
class UserNames {
public:
    UserNames(const ResolvedPath& path, const Rights& rights);
    STATUS holds(const std::vector<std::string>& list, bool* holds);

private:
    const ResolvedPath& path_;
    const Rights& rights_;
    std::string user_;  // its key (aclNameKey); empty when there is no current user
    bool groupsRead_ = false;
    std::set<std::string> groups_;
};

// ---- Readers of documents (docreaders.cpp) -----------------------------------------------------
// Where the ACL is honoured, a restricted document (DocumentReaders) is read only by a Manager,
// by the server whose database it is, and by the names its readers and authors items list; the
// same holds for changing or deleting it, which needs it read. *admitted true elsewhere.
STATUS readersAdmit(const ResolvedPath& path, const Rights& rights, const DocumentReaders& readers, bool* admitted);
// The same as a check of an action on a document (NOERROR, or the status that refuses it); a
// new document is refused nothing.
STATUS readersAllow(const ResolvedPath& path, const Rights& rights, Action action, const DocumentReaders& readers);
// The live documents of a file that the user may not read for their readers, ascending (none
// where the ACL is not honoured, for a Manager or for the server), for the roads that list
// documents and leave those out.
STATUS hiddenDocuments(const ResolvedPath& path, const Rights& rights, DbFile& file, std::vector<NOTEID>* hidden);
STATUS hiddenDocuments(Database& db, std::vector<NOTEID>* hidden);
inline bool isHidden(const std::vector<NOTEID>& hidden, NOTEID id) {
    return !hidden.empty() && std::binary_search(hidden.begin(), hidden.end(), id);
}

// ---- Design notes' owners and lists (designaccess.cpp) -----------------------------------------
// The one check of a note, its own items considered: allowed() for its class, then, for a design
// note where the ACL is honoured, what its items say: a private design note is its owner's alone
// (kPrivateOwnerItem; a Manager may delete it, and one stored before owners were recorded is the
// Manager's); a readers list ("$Readers") names who reads a design note, a folder's authors list
// ("$Updaters") who changes it and what it holds; neither binds a Designer, who may rewrite them.
// For a document, its readers (readersAllow) decide in their place.
extern const char kPrivateOwnerItem[];
// Design notes, whose items may say who uses them: every class but documents and the ACL note.
bool guardedClass(WORD noteClass);
STATUS allowedNote(const ResolvedPath& path, const Rights& rights, Action action, WORD noteClass,
                   const uint8_t* items, size_t size);
STATUS checkNote(Database& db, Action action, WORD noteClass, const uint8_t* items, size_t size);
// The same for a note open in memory, and for a stored note by its ID (its items read only for a
// design note where the ACL is honoured).
STATUS checkOpenNote(Database& db, Action action, const Note& note);
STATUS checkStoredNote(Database& db, Action action, NOTEID id, WORD noteClass);
// Whether the user may make a new document (its serialised items) with the form its "Form"
// names: a form whose users list ("$FormUsers") leaves the user out is refused
// (ERR_NO_CREATE_ACCESS) below a Designer.
STATUS allowedWithForm(const Database& db, const Rights& rights, const uint8_t* items, size_t size);
// The same for a document changed to name another form than the version it replaces (stored
// items, then the new ones): naming a form whose users list leaves the user out makes a document
// with that form (ERR_NO_CREATE_ACCESS); a document that keeps its form is not asked again.
STATUS allowedFormChange(const Database& db, const Rights& rights, const uint8_t* storedItems, size_t storedSize,
                         const uint8_t* items, size_t size);
// allowedFormChange against the stored note of an ID.
STATUS checkStoredFormChange(Database& db, const Rights& rights, NOTEID id, const uint8_t* items, size_t size);
// Whether the user may read the stored note of an ID, for a road that reads it by other means
// (a view's design when its collection opens); no such note: NOERROR, the road tells.
STATUS checkStoredRead(Database& db, NOTEID id);
// What a stored design note's owner and lists say alone, for a road whose own rule stands in
// place of the class's (the documents a folder holds).
STATUS checkStoredLists(Database& db, Action action, NOTEID id, WORD noteClass);
// Whether the user may read a stored note, for the roads that list notes and leave out what the
// user may not read: a refusal is *readable false, a failure to tell its status.
STATUS storedNoteReadable(const ResolvedPath& path, const Rights& rights, DbFile& file, NOTEID id, WORD noteClass,
                          bool* readable);
// Gives a private design note about to be stored its owner: the one the stored note records
// (stored: the note it replaces, null for a new one), else the current user.
STATUS recordPrivateOwner(Database& db, Note& note, const NoteRow* stored);
// The level needed to change database-wide settings: ERR_NO_DESIGN_ACCESS or
// ERR_NO_MANAGER_ACCESS when the user's level is lower.
STATUS checkLevel(Database& db, WORD level);
// Whether the documents a folder holds may be changed (documents put in or taken out): a shared
// folder needs an Editor, or a Reader or above allowed to write public documents; a private
// folder whoever may change its design. Refused: ERR_NO_UPDATE_ACCESS.
STATUS checkFolderContents(Database& db, NOTEID folder, WORD folderClass);
// Whether the full-text index may be changed: building it anew or deleting it needs a Designer
// (ERR_NO_DESIGN_ACCESS); bringing an existing one up to date, the right to read documents
// (ERR_NO_READ_ACCESS). No access at all: ERR_NO_ACCESS.
STATUS checkFullTextChange(Database& db, bool update);
// Whether a note may be stored: an update of the stored note (null: a new note, or one that
// takes the place of a deletion stub) and of its new class. An ACL note must hold a sound ACL
// (ERR_ACL_DAMAGED); storing one marks the ACL changed.
STATUS checkStore(Database& db, const NoteRow* stored, WORD newClass, const std::string& items);
// Refuses to open a database the user may not access (ERR_NO_ACCESS) or whose honoured ACL is
// damaged.
STATUS checkOpen(Database& db);
// Whether a path names one of the files a server keeps for itself, at the top of its folder: its
// address book ("names.qsf"), whose groups give rights on all its databases; the mail template
// ("mail.qtf"), which designs every new user's mail database; and "mail.box", which routes mail
// (or a path below a folder of one of those names, which would keep the server from making it).
bool isServerOwnFile(const ResolvedPath& path);
// Whether a new database may be made at the path: a server's own files only by the server
// itself (ERR_NO_ACCESS), never by whoever asks first.
STATUS checkNewDatabase(const ResolvedPath& path);

// ---- The server's own files (ownfiles.cpp) -----------------------------------------------------
// Whether the current user is the server the path reaches (who makes its own files and may give
// its databases any identity).
bool actsAsServer(const ResolvedPath& where);
// The ACL a server's own file at the top of its folder (names.qsf, mail.qtf, mail.box; names
// compared without case) has from the moment it is made: the server its Manager, everyone else
// a Reader (the address book, the template) or a Depositor ("mail.box"). False for any other path.
bool ownFileAcl(const ResolvedPath& path, Acl* acl);
// An ACL stored into a server's own file as a new database's (ACL_STORE_NEW_DATABASE) keeps what
// the file was made with: the entries it lacks are added, and its default entry keeps at least
// the level of the made one's.
void keepOwnFileAcl(const ResolvedPath& path, Acl* acl);
// The ACL a database is judged by: the one it stores, or, for a server's own file that an earlier
// version made without one, the one it is made with now (ownFileAcl), until the server opens it
// and stores that one; any other database never given an ACL is open to every user (readAclNote).
STATUS judgingAcl(const Database& db, Acl* acl);
// On the open of a server's database that was never given an ACL: a server's own file opened by
// the server gets its ACL; otherwise the user is told, once in the process, that everyone may
// read, change and delete it (or, for one of the server's own files, that until the server opens
// it everyone else has what the server's own files give).
void meetDatabaseWithoutAcl(Database& db);
// Whether the list a database keeps for a user (the unread list) may be read (Action::Read) or
// written: where the ACL is honoured, only the current user's own (ERR_NO_READ_ACCESS,
// ERR_NO_UPDATE_ACCESS).
STATUS checkOwnList(Database& db, const std::string& user, Action action);
// Takes the classes of notes the user may not read out of a class mask.
STATUS readableClasses(Database& db, WORD* classMask);
// Marks the ACL of a file as changed, so that rights are taken again.
void aclChanged(DbFile& file);

}  // namespace eng
