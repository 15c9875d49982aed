// wydatabase.h - databases: the handle through which programs open, close and use a database
// of the engine, and the shared body behind it.
#ifndef WYDATABASE_H
#define WYDATABASE_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_types.h"

class WYACL;
class WYAgent;
class WYAgentArray;
class WYDatabase;
class WYDatetime;
class WYForm;
class WYFormArray;
class WYFormula;
class WYSubformArray;
class WYSubform;
class WYSharedField;
class WYSharedFieldArray;
class WYFormField;
// The rich-text type of an object (wyrtobj.h).
enum WYRTTYPE : int;
class WYIDTable;
class WYNoteArray;
class WYSearchOptions;
class WYDocument;
class WYDocumentArray;
class WYNote;
class WYNoteArray;
class WYNoteBody;
class WYText;
class WYStorageElement;
class WYViewFolder;
class WYViewFolderArray;
class WYFTSearchOptions;
class WYFTIndexStatistics;

// Database open flags: bits that Open accepts, the update option (note saves and deletes in
// the database pass the engine's update option) and the request for the session's flags.
#define WYDBOPEN_ALLOWED_FLAGS 0x103BFUL
#define WYDBOPEN_UPDATE_OPTION 0x10000UL
#define WYDBOPEN_SESSION_FLAGS 0x20000UL

#define WYERR_DATABASE_IS_DIRECTORY 0xC0000032UL  // "Database pathname is a directory"
#define WYERR_ONE_ACL_ONLY          0xC0000036UL  // "Can only get one WYACL object"
#define WYERR_FORM_NAME_TOO_LONG    0xC000007CUL  // "Form name (including alias) is too long"
#define WYERR_SUBFORM_NAME_TOO_LONG 0xC000008DUL  // "Subform name (including alias) is too long"

// The engine's type word of a database, passed through unchanged.
typedef unsigned short WYDBTYPE;

#define WYERR_NOTE_EXISTS 0xC0000039UL  // "The note already exists in the database"

// Replication priority of a database (the two top bits of its replica settings) and of a
// replication.
enum WYREPLICATIONPRIORITY {
    WYREPLICATIONPRIORITY_MEDIUM = 0,
    WYREPLICATIONPRIORITY_HIGH = 0x4000,
    WYREPLICATIONPRIORITY_LOW = 0xC000
};

// ---- Note records and documents ----
// Encryption option of an encrypted copy: 0 for the note's "SecretEncryptionKeys" only, 1
// also for the user's own public key.
typedef std::uint32_t WYENCRYPTOPTION;

// Whether a handle of the class (its WYCLASSID) may hold a note record of the class
// (internal to the library).
WYAPI bool WYHandleAcceptsNoteClass(WYCLASSID handleClass, unsigned short noteClass);
// ---- end of note records and documents ----

// One database of the engine, named by a network path and, while open, held by an engine
// database handle that the body owns. It keeps the objects made through the database (note
// bodies, the ID tables of note collections) and closes them before the engine database.
// The families of database operations (notes, design elements, properties, searches ...) add
// their members to this class.
class WYAPI WYDatabaseBody : public WYBody {
public:
    // A closed body for the database at path on server (empty server: local). The status
    // receives 0, 0xC000002F for an empty path, or the engine's status of building or
    // splitting the network path; a body whose status is not 0 is deleted by its creator.
    WYDatabaseBody(WYPendrelSession* session, const WYString& path, const WYString& server, unsigned long* status,
                   const WYString* title = nullptr);
    // A body over a database the caller opened in the engine: when the network path splits,
    // the body is open with open flags 0 and owns the handle from then on.
    WYDatabaseBody(WYPendrelSession* session, const char* netPath, DBHANDLE handle, unsigned long* status);
    ~WYDatabaseBody() override;

    // Closes the child objects, the ACL object and the engine database; the path stays, so
    // Open works again. 0xD00000FC when not open; 0 when reached again during a close.
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;

    // Opens the engine database; flags 0x20000 alone take the session's open flags.
    unsigned long Open(unsigned long flags);
    bool IsOpen() const { return DatabaseHandle != NULLHANDLE; }
    // These three throw 0xC0000030 when the database is not open.
    DBHANDLE GetDatabaseHandle() const;
    int GetUpdateOptionFlag() const;
    unsigned long GetDatabaseOpenFlags() const;
    // Hands the open engine database to the caller: forgets the handle without closing it,
    // deletes the child objects, closes the ACL object and empties the body.
    void ReleaseDatabaseHandle();
    unsigned long GetACL(WYACL* acl);
    WYString GetFilepath() const;
    WYString GetPort() const;
    WYString GetOwnerName() const;

    // Objects made through the database (note bodies, ID tables of note collections) join
    // its child-object list; Close closes or deletes them.
    unsigned long AddChildObject(WYPendrelClass* object);
    // Takes an object out of the child-object list without touching it (nothing when it is not
    // there); a note body leaves it as it is deleted, so the list does not grow with every note
    // record opened while the database stays open.
    void RemoveChildObject(WYPendrelClass* object);
    // The ACL object handed out by GetACL lets go of the body with this.
    void DetachACL();

    // ---- Searches, modified notes and unread lists ----
    // Runs a compiled selection formula over the note records of options' classes (default
    // options without options) and hands back those that match within the options' window of
    // modification dates, at most their maximum. 0xD00000FA with an empty array when nothing
    // matched; an engine failure is returned as it is (the array is then unchanged).
    unsigned long Search(const WYFormula& formula, WYNoteArray* array, WYSearchOptions* options);
    // The note records of the class mask changed at or after since; until (may be null)
    // receives the time to pass as since next time. 0xD00000FA with an empty array when none.
    unsigned long GetModifiedPendrel(const WYDatetime& since, WYNoteArray* array, unsigned short noteClass,
                                     WYDatetime* until);
    // A user's unread table (userName null: the session's user); with create, a user without
    // one gets a table with every document unread. 0xD00000FA with an empty array when none.
    unsigned long GetUnreadList(WYNoteArray* array, const WYString* userName, int create);
    // Stores a user's unread table; with earlier (the table as it was read), only the
    // caller's changes are applied. Both arrays are read again afterwards.
    unsigned long SetUnreadList(WYNoteArray* unread, WYNoteArray* earlier, const WYString* userName, int flag);
    // Brings an unread table in step with the database.
    unsigned long UpdateUnreadList(WYNoteArray* array);
    // ---- end of searches, modified notes and unread lists ----
    // ---- Note records and documents ----------------------------------------------------
    // Each returns 0, an engine status or a library code (errors thrown in throw-all mode);
    // each first needs the database open (0xC0000030) unless said otherwise.

    // A new, unsaved document in the handle (a WYDocument, WYMailMessage, WYCalendarEntry or
    // WYNote handle, else 0xC000003D).
    unsigned long CreateDocument(WYNote* document);
    // The same with its "Form" item set; a plain WYNote handle is refused (0xC000003D).
    unsigned long CreateDocument(WYNote* document, const WYString& form);
    // Copies the source into this database: CreateNote (source, copy).
    unsigned long CreateDocument(WYNote& source, WYNote* copy);
    // A new, unsaved note record of the class: about and using documents (0x0002, 0x0100)
    // in a document handle, the icon (0x0010, stored as 0x8010) and 0x0080, 0x0400, 0x0800,
    // 0x1000 in a plain WYNote handle; other classes 0xC0000019.
    unsigned long CreateNote(unsigned short noteClass, WYNote* note);
    // Copies the source note record (opened for the copy when closed) into this database with
    // a fresh originator ID. With a copy handle, the handle holds the unsaved copy; without
    // one the copy is stored at once.
    unsigned long CreateNote(WYNote& source, WYNote* copy);
    // An encrypted copy of the source in this database (option 1 also encrypts for the
    // user's own key), held unsaved by the copy handle or stored at once without one.
    unsigned long CreateEncryptedNote(WYNote& source, WYENCRYPTOPTION option, WYNote* copy);
    // Encrypted for the named secret keys: the source's "SecretEncryptionKeys" holds them
    // while the copy is made and is put back afterwards.
    unsigned long CreateEncryptedNote(WYNote& source, const WYString& key, WYNote* copy);
    unsigned long CreateEncryptedNote(WYNote& source, const WYText& keys, WYNote* copy);
    // DeleteNote (document).
    unsigned long DeleteDocument(WYNote* document);
    // Closes the handle, deletes its note record (a deletion stub remains) and empties the
    // handle, whatever the engine answered. A note record never saved: 0xC0000019; one of
    // another database: 0xC0000031.
    unsigned long DeleteNote(WYNote* note);
    unsigned long DeleteNote(unsigned long noteID);
    // Deletes every note record of the array (one of this database, not empty).
    unsigned long DeletePendrel(const WYNoteArray& array);
    // Every document, or every note record, as an array of this database; none: an empty
    // array and 0xD00000FA (never thrown).
    unsigned long GetDocuments(WYNoteArray* array);
    unsigned long GetPendrel(WYNoteArray* array);
    // The body for a note record that the database opened, by its class (documents, views
    // and folders, agents, forms or subforms, shared fields, else a plain note body). The
    // body takes the engine note over; on failure the note is closed, the status set and
    // null returned.
    WYNoteBody* CreateNoteBody(unsigned short noteClass, NOTEHANDLE note, unsigned long* status);
    // ---- end of note records and documents ----------------------------------------------

    // ---- Views and folders (view/) ----------------------------------------------------
    // Status operations need the database open (0xC0000030). Names of new views and folders
    // are 1 to 63 bytes; sharing option 0 (shared) or 1 (private). A folder or view made into
    // a handle is opened design only and deleted again when it is closed without a save.
    unsigned long CreateFolder(const WYString& name, unsigned long option, const WYNote* format, WYViewFolder* folder);
    unsigned long CreateView(const WYString& name, unsigned long option, const WYNote* format, WYViewFolder* view);
    // A copy of a view or folder under a new name.
    unsigned long CreateViewFolder(const WYString& name, WYViewFolder& source, WYViewFolder* view);
    unsigned long DeleteViewFolder(const WYString& name);
    unsigned long DeleteViewFolder(WYViewFolder* view);
    unsigned long GetDefaultViewFolder(WYNote* view);
    unsigned long GetViewFolder(const WYString& name, WYNote* view);
    // kind 0 views, 1 folders, 2 both; none: an empty array and 0xD00000FA.
    unsigned long GetViewFolders(WYNoteArray* array, unsigned long kind);
    unsigned long MoveFolder(const WYString& folder, const WYString& parent);
    unsigned long MoveFolder(const WYViewFolder& folder, const WYViewFolder& parent);
    // Throws 0xC0000030 when the database is not open.
    int ViewFolderExists(const WYString& name);
    // ---- end of views and folders -------------------------------------------------------

    // ---- Storage elements -----------------------------------------------------------------
    unsigned long CreateStorageElement(unsigned long size, unsigned short objectClass, unsigned short privileges,
                                       WYStorageElement* element);
    WYStorageElement GetStorageElement(unsigned long objectID);
    unsigned long DeleteStorageElement(unsigned long objectID);
    unsigned long DeleteStorageElement(WYStorageElement& element);
    // ---- end of storage elements ----------------------------------------------------------

    // ---- Full text ------------------------------------------------------------------------
    // The index holds the words of the documents' text, text-list and rich-text items (names
    // not beginning with "$"); a phrase is found inside one item, or one entry of a list, only.
    // There are no stop words: text, passed to the engine as its stop-word list, is not used,
    // and every word is indexed (docs/engine.md, "Full text").
    unsigned long CreateFTIndex(unsigned short options, const WYString& text, WYFTIndexStatistics* statistics);
    unsigned long UpdateFTIndex(WYFTIndexStatistics* statistics);
    unsigned long DeleteFTIndex();
    unsigned long GetFTIndexFlags(unsigned short* flags);
    unsigned long GetLastFTIndexed(WYDatetime* when);
    // Throws its failures.
    int IsFTIndexed();
    // options and array may be null; nothing found: 0xD00000FA with an empty result.
    unsigned long FTSearch(const WYString& query, WYDocumentArray* result, const WYFTSearchOptions* options,
                           const WYNoteArray* array);
    // ---- end of full text -----------------------------------------------------------------

    // ---- Agents ------------------------------------------------------------------------------
    // An agent of the name (its title or an alias; enclosing parentheses ignored). A closed
    // database (0xC0000030), an empty name (0xC0000025) and a failing lookup are thrown.
    int AgentExists(const WYString& name);
    // Binds the handle to that agent (not opened); none: 0xC0000003, the handle unchanged.
    unsigned long GetAgent(const WYString& name, WYAgent* agent);
    // Every agent, by note ID; none: 0xD00000FA and an empty array.
    unsigned long GetAgents(WYAgentArray* agents);
    // A new agent (saved by its Save), and a copy of an agent into this database.
    unsigned long CreateAgent(const WYString& name, int isShared, WYAgent* agent);
    unsigned long CreateAgent(WYAgent& source, WYAgent* copy);
    // Deletes the agent that GetAgent would give for the name (0xC0000003 when there is none).
    unsigned long DeleteAgent(const WYString& name);
    unsigned long DeleteAgent(WYAgent* agent);

    // ---- Forms and subforms ----------------------------------------------------------------
    // Binds the handle to the form (kind 0) or subform (kind 1) named by the first part of
    // the name (up to "|" or ";"), matched against every name and alias of the form note
    // records; among several of the kind the lowest note ID wins. None: the handle emptied
    // and 0xC0000003. A closed database is 0xC0000030, returned and never thrown.
    unsigned long FindFormNote(const WYString& name, int kind, WYNote* handle);
    // FindFormNote of a form, after the open, name and handle checks (0xC0000019).
    unsigned long GetForm(const WYString& name, WYNote* form);
    // Binds the handle to the shared field of the name; none: the handle emptied and
    // 0xD00000FA. A closed database is 0xC0000030.
    unsigned long FindSharedField(const WYString& name, WYNote* handle);
    // True when a form of the name exists; "not found" and names too long to exist give 0,
    // a closed database 0xC0000030, an empty name 0xC0000025 and other failures are thrown.
    int FormExists(const WYString& name);
    int SubformExists(const WYString& name);
    // Every form (kind 0) or subform (kind 1) by note ID; none: 0xD00000FA and an empty array.
    unsigned long GetFormList(int kind, WYNoteArray* array);
    unsigned long GetForms(WYFormArray* forms);
    unsigned long GetSubforms(WYSubformArray* subforms);
    // A new form, open and not saved (its Save stores it); a name in use: 0xC0000039.
    unsigned long CreateForm(const WYString& name, WYForm* form);
    // A copy of the form in this database (CreateNote from a source): open in the handle and
    // not saved, or stored at once without a handle. An open source's unsaved attributes and
    // fields are written into its note first, so that the copy holds them.
    unsigned long CreateForm(WYForm& source, WYForm* copy);
    // Deletes the form that GetForm gives for the name (0xC0000003 when there is none).
    unsigned long DeleteForm(const WYString& name);
    unsigned long DeleteForm(WYForm* form);
    // The form of note class 0x8004; none: 0xD00000FA.
    unsigned long GetDefaultForm(WYNote* form);
    // ---- end of forms and subforms ----------------------------------------------------------

    // ---- Subforms and shared fields ---------------------------------------------------------
    // FindFormNote of a subform, after the open, name and handle checks (0xC0000019).
    unsigned long GetSubform(const WYString& name, WYSubform* subform);
    // A new subform (an empty or null name: 0xC0000019). With a handle it is left there open
    // and not stored; without, it is stored at once (the name of another subform: 0xC0000088).
    unsigned long CreateSubform(const WYString& name, WYSubform* subform);
    // A copy of a subform into this database; without a handle it is stored at once, and a
    // subform of its name already there gives 0xC000008C; with one, its first Save checks the
    // name. A source without body: 0xC000001E.
    unsigned long CreateSubform(WYSubform& source, WYSubform* copy);
    // Deletes the subform that GetSubform gives for the name (0xC0000003 when there is none).
    unsigned long DeleteSubform(const WYString& name);
    unsigned long DeleteSubform(WYSubform* subform);
    // True when a shared field of the name exists; "not found" and names too long to exist give
    // 0, a closed database 0xC0000030, a null name 0xC0000019 and other failures are thrown.
    int SharedFieldExists(const WYString& name);
    // Binds the handle to the shared field of the name (not opened); none: the engine's status.
    unsigned long GetSharedField(const WYString& name, WYSharedField* sharedField);
    // Every shared field by note ID; none: 0xD00000FA and an empty array.
    unsigned long GetSharedFields(WYSharedFieldArray* sharedFields);
    // A new shared field holding a copy of the form field (one without body: 0xC0000019). With
    // a handle it is left there open and not stored (its first Save checks the name); without,
    // it is stored at once (the name of another shared field: 0xC0000090).
    unsigned long CreateSharedField(const WYFormField& field, WYSharedField* sharedField);
    // The same for a new field of the name and form-field RT type (an empty name 0xC0000025;
    // another type throws 0xC0000019).
    unsigned long CreateSharedField(const WYString& name, WYRTTYPE type, WYSharedField* sharedField);
    // A copy of a shared field into this database, as CreateSubform's copy (0xC0000090).
    unsigned long CreateSharedField(WYSharedField& source, WYSharedField* copy);
    // Deletes the shared field that GetSharedField gives for the name.
    unsigned long DeleteSharedField(const WYString& name);
    unsigned long DeleteSharedField(WYSharedField* sharedField);
    // ---- end of subforms and shared fields --------------------------------------------------

    // ---- Information and replica settings ----------------------------------------------------
    // Getters that give a value throw their failures; setters return a status (errors thrown
    // in throw-all mode). A database that is not open is 0xC0000030, except where said.

    // The title, kept once read; a closed database gives what is kept (empty when nothing).
    WYString GetTitle();
    // Setting the title, categories and template names writes the information text and mirrors
    // it into the icon note's "$TITLE" when the icon note has one.
    unsigned long SetTitle(const WYString& title);
    // The catalog categories, separated by commas in the information text (joined, at most
    // 127 bytes: 0xC0000026 for more).
    WYText GetDatabaseCatalogCategories();
    unsigned long SetDatabaseCatalogCategories(const WYText& categories);
    WYString GetTemplateName();
    unsigned long SetTemplateName(const WYString& name);
    WYString GetInheritsFromTemplateName();
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    // Whether the icon note carries the information text ("$TITLE"), so that it replicates.
    int GetReplicateSendTitleAndCatalogInfo();
    unsigned long SetReplicateSendTitleAndCatalogInfo(int flag);
    // Kept in the body only.
    unsigned long SetOwnerName(const WYString& name);

    int GetDisableReplication();
    unsigned long SetDisableReplication(int flag);
    int GetHideDesign();
    unsigned long SetHideDesign(int flag);
    int GetListInDatabaseCatalog();
    unsigned long SetListInDatabaseCatalog(int flag);
    int GetRemoveOldDocuments();
    unsigned long SetRemoveOldDocuments(int flag);
    int GetNeverReplicate();
    unsigned long SetNeverReplicate(int flag);
    int GetReplicateReceiveSummaries();
    unsigned long SetReplicateReceiveSummaries(int flag);
    int GetShowInOpenDatabaseDialog();
    unsigned long SetShowInOpenDatabaseDialog(int flag);
    int GetReplicateSendDeletions();
    unsigned long SetReplicateSendDeletions(int flag);
    WYREPLICATIONPRIORITY GetReplicationPriority();
    unsigned long SetReplicationPriority(WYREPLICATIONPRIORITY priority);
    unsigned long GetRemoveOldDocumentsDays();
    // The days are kept in 16 bits: the low 16 bits of the value are stored.
    unsigned long SetRemoveOldDocumentsDays(unsigned long days);
    // Points at the body's copy, valid while the body lives.
    TIMEDATE* GetReplicaID();

    int GetDisableBackgroundAgents();
    unsigned long SetDisableBackgroundAgents(int flag);
    WYDatetime GetDataLastModified();
    WYDatetime GetDesignLastModified();
    // The later of the two; the data time when they are equal.
    WYDatetime GetLastModified();
    TIMEDATE* GetDatabaseID();
    WYDatetime GetCreated();
    // Bytes used and free together.
    unsigned long GetSize();
    // Used bytes in percent of the size; 0 for a database that reports no space at all.
    double GetPercentageUsed();
    WYDBTYPE GetType();
    // The last component of the file path (no open database needed).
    WYString GetFilename();
    // ---- end of information and replica settings ----------------------------------------------

    // ---- About, icon and using documents -----------------------------------------------------
    // The special note records of the database: made new, copied from another database's, or
    // found (0xD00000FA when there is none). About and icon notes exist at most once
    // (0xC0000039).
    unsigned long CreateAboutDatabaseDocument(WYDocument* document);
    unsigned long CreateAboutDatabaseDocument(WYDocument& source, WYDocument* document);
    unsigned long CreateIcon(WYNote* note);
    unsigned long CreateIcon(WYNote& source, WYNote* note);
    unsigned long CreateUsingDatabaseDocument(WYDocument* document);
    unsigned long CreateUsingDatabaseDocument(WYDocument& source, WYDocument* document);
    unsigned long GetAboutDatabaseDocument(WYDocument* document);
    unsigned long GetIcon(WYNote* note);
    unsigned long GetUsingDatabaseDocument(WYDocument* document);
    // ---- end of about, icon and using documents ----------------------------------------------

    // ---- Used by documents ------------------------------------------------------------------
    // The server of the database: from the engine's expanded path when the database was opened
    // with open flag 0x80 (a failure is thrown), else the server part of the network path
    // (empty for a local database). No open database needed.
    WYString GetServer() const;
    // The network path by which the engine opens the database.
    const char* GetNetworkPath() const { return NetPath; }
    // Wraps an engine ID table in a child object and gives it to array with the note-class
    // value; the table is destroyed when that fails. Status.
    unsigned long HandOutIDTable(DHANDLE table, WYNoteArray* array, unsigned short noteClass);
    // ---- end of the members used by documents -----------------------------------------------

private:
    friend class WYDatabase;

    static constexpr std::uint16_t kUpdateOption = 0x0001;
    static constexpr std::uint16_t kClosing = 0x0002;

    WYDatabaseBody(const WYDatabaseBody&) = delete;
    WYDatabaseBody& operator=(const WYDatabaseBody&) = delete;

    // ---- Searches, modified notes and unread lists ----
    // Gives array an empty table of this database; status.
    unsigned long HandOutEmpty(WYNoteArray* array, unsigned short noteClass);
    // The canonical form of the user name, or the session's user name; status.
    unsigned long MakeUserName(const WYString* userName, char* buffer, WORD* length);
    // ---- end of searches, modified notes and unread lists ----
    // ---- Note records and documents (private) ----
    // The handle takes a new body that was constructed with status, by the rules of its class;
    // on any failure the body is deleted. The failure, or 0.
    static unsigned long GiveNoteBody(WYNote* handle, WYNoteBody* body, unsigned long status);
    // Note records of the class mask changed since the time (null: every one) as a note array
    // of this database with the note-class value; none: an empty array and 0xD00000FA.
    unsigned long HandOutModifiedNotes(WYNoteArray* array, unsigned short classMask, unsigned short arrayClass,
                                       const TIMEDATE* since);
    // The copy and encryption steps, returning statuses without the throw-all rule.
    unsigned long CopyNote(WYNote& source, WYNote* copy);
    unsigned long CopyEncrypted(WYNote& source, WYENCRYPTOPTION option, WYNote* copy);
    unsigned long CopyEncryptedForKeys(WYNote& source, const WYText& keys, WYNote* copy);
    unsigned long RemoveNote(WYNote* note);
    // Gives a copy made in memory its database, a fresh originator ID and no note ID, then
    // to the handle or, without one, to the database; the copy is closed on every failure.
    unsigned long FinishCopy(NOTEHANDLE copy, WYNote* handle, int moveToThis);
    // ---- end of note records and documents (private) ----
    // A new folder or view design in the handle: bound, opened design only, marked for
    // deletion unless it is saved.
    unsigned long OpenNewDesign(unsigned long id, WYViewFolder* handle);

    // ---- Information and replica settings (private) ----
    // A field of the information text (selectors 0 to 3); thrown failures.
    WYString GetInfoField(unsigned short selector);
    // Writes a field of the information text and mirrors the text into the icon note; status.
    unsigned long SetInfoField(unsigned short selector, const char* text);
    // The replica settings record (20 bytes); the engine's status.
    unsigned long ReadReplicaInfo(void* record);
    int GetReplicaFlag(std::uint16_t bit, bool inverted);
    unsigned long SetReplicaFlag(std::uint16_t bit, bool inverted, int flag);
    // Changes the flag word (mask kept, bits set) or the days of the replica record; status.
    unsigned long ChangeReplicaInfo(std::uint16_t keep, std::uint16_t set, const std::uint16_t* days);
    // The two modified times; thrown failures.
    void GetModifiedTimes(TIMEDATE* data, TIMEDATE* design);
    // ---- end of information and replica settings (private) ----
    // ---- About, icon and using documents (private) ----
    unsigned long CreateSpecial(unsigned short noteClass, WYNote* note, unsigned long nullStatus);
    unsigned long CopySpecial(unsigned short noteClass, WYNote& source, WYNote* note, bool lookUp);
    unsigned long GetSpecial(unsigned short noteClass, WYNote* note, unsigned long nullStatus);
    // ---- end of about, icon and using documents (private) ----

    // Sets everything but the owner name and the title to the state of a body without a path.
    void Reset();
    // Splits NetPath into Port, Server and FilePath; the engine's status.
    unsigned long SplitNetPath();
    // Close without the throw-all rule (the destructor's close).
    unsigned long CloseDatabase();
    // Deletes or closes the child objects; the first failure of a close, or 0.
    unsigned long DeleteChildren();

    WYPendrelClass* ACLObject = nullptr;  // the WYACL handed out by GetACL; not owned
    TIMEDATE DatabaseID = {};             // written by GetDatabaseID
    TIMEDATE ReplicaID = {};              // written by GetReplicaID
    DBHANDLE DatabaseHandle = NULLHANDLE;  // owned while open
    std::uint16_t StateFlags = 0;
    char* FileNamePosition = nullptr;     // start of the last component of FilePath, once computed
    char FilePath[256] = {};  // engine texts: paths 256 bytes, port 40
    std::uint16_t FTIndexFlags = 0x100;
    char NetPath[256] = {};
    WYObjectList ChildObjects;
    std::uint32_t OpenFlags = 0;
    WYString OwnerName;
    char Port[40] = {};
    char Server[256] = {};
    WYString Title;
};

// The handle of a database. Copies share the body, so opening or closing through one copy is
// seen through all. Without a body, status operations return 0xC000001E and the others throw
// it, except Close (0xD00000FC) and IsOpen (false).
class WYAPI WYDatabase : public WYSmartPtr {
public:
    WYDatabase();
    WYDatabase(const WYDatabase& other);
    ~WYDatabase();
    WYDatabase& operator=(const WYDatabase& other);
    WYCLASSID GetClassID() const override;

    // Opens with the session's database open flags.
    unsigned long Open();
    unsigned long Open(unsigned long flags);
    unsigned long Close();
    bool IsOpen() const;
    // True when the database is named with a server (open or not).
    bool IsRemote() const;
    bool IsLocal() const;
    // Takes the open engine database out of the library: the handle becomes null and the
    // caller owns the engine database (WYPendrelSession::GetDatabase gives it back).
    DBHANDLE GetDatabaseHandle();
    unsigned long GetDatabaseOpenFlags() const;
    WYString GetFilepath() const;
    WYString GetPort() const;
    WYString GetOwnerName() const;
    unsigned long GetACL(WYACL* acl);

    // ---- Searches, modified notes and unread lists ----
    unsigned long Search(const WYFormula& formula, WYNoteArray* array, WYSearchOptions* options = nullptr);
    // Documents (class 1) unless a class mask is given; the text forms parse since as a date
    // (a text that does not parse is thrown).
    unsigned long GetModifiedPendrel(const WYDatetime& since, WYNoteArray* array, unsigned short noteClass,
                                     WYDatetime* until = nullptr);
    unsigned long GetModifiedPendrel(const WYDatetime& since, WYNoteArray* array, WYDatetime* until = nullptr);
    unsigned long GetModifiedPendrel(const WYString& since, WYNoteArray* array, unsigned short noteClass,
                                     WYDatetime* until = nullptr);
    unsigned long GetModifiedPendrel(const WYString& since, WYNoteArray* array, WYDatetime* until = nullptr);
    // Without a user name: the session's user.
    unsigned long GetUnreadList(WYNoteArray* array, int create);
    unsigned long GetUnreadList(WYNoteArray* array, const WYString& userName, int create);
    unsigned long SetUnreadList(WYNoteArray* unread, WYNoteArray* earlier, int flag);
    unsigned long SetUnreadList(WYNoteArray* unread, WYNoteArray* earlier, const WYString& userName, int flag);
    unsigned long UpdateUnreadList(WYNoteArray* array);
    // ---- end of searches, modified notes and unread lists ----
    // ---- Note records and documents -------------------------------------------------------
    // Forwarded to the body (0xC000001E without one).
    unsigned long CreateDocument(WYDocument* document);
    unsigned long CreateDocument(WYDocument* document, const WYString& form);
    unsigned long CreateDocument(WYDocument& source, WYDocument* copy);
    unsigned long DeleteDocument(WYDocument* document);
    unsigned long GetDocuments(WYDocumentArray* array);
    unsigned long CreateNote(unsigned short noteClass, WYNote* note);
    unsigned long CreateNote(WYNote& source, WYNote* copy);
    unsigned long CreateEncryptedNote(WYNote& source, WYENCRYPTOPTION option, WYNote* copy);
    unsigned long CreateEncryptedNote(WYNote& source, const WYString& key, WYNote* copy);
    unsigned long CreateEncryptedNote(WYNote& source, const WYText& keys, WYNote* copy);
    unsigned long CreateEncryptedNote(WYNote& source, WYNote* copy, WYENCRYPTOPTION option);
    // Also encrypted for the user's own key (option 1).
    unsigned long CreateEncryptedNote(WYNote& source, WYNote* copy);
    unsigned long DeleteNote(WYNote* note);
    unsigned long DeleteNote(unsigned long noteID);
    unsigned long DeletePendrel(const WYNoteArray& array);
    unsigned long GetPendrel(WYNoteArray* array);
    // The handle names the note record (not opened): a null handle or universal ID is
    // 0xC0000017; a closed database (0xC0000030), the engine's failures and a class the
    // handle cannot hold (0xC000003D) are thrown.
    unsigned long GetNote(unsigned long noteID, WYNote* note);
    unsigned long GetNote(const UNIVERSALNOTEID* unid, WYNote* note);
    unsigned long GetDocument(unsigned long noteID, WYDocument* document);
    unsigned long GetDocument(const UNIVERSALNOTEID* unid, WYDocument* document);
    // Over an engine note the caller opened (the library takes it over); one function for
    // every kind of note handle, named apart from the note-ID forms since both are 32-bit.
    // A null engine note is 0xC0000019.
    unsigned long GetNoteByHandle(NOTEHANDLE handle, WYNote* note);
    // The same with the engine note handle's value carried in a pointer
    // (reinterpret_cast<void*>(std::uintptr_t(handle))); null, or a value wider than 32 bits,
    // is 0xC0000019. GetDocument and GetViewFolder with a handle are this one function.
    unsigned long GetNote(void* noteHandle, WYNote* note);
    unsigned long GetDocument(void* noteHandle, WYDocument* document);
    // ---- end of note records and documents ----------------------------------------------

    // ---- Forms (forwarded to the body; see WYDatabaseBody) -----------------------------------
    int FormExists(const WYString& name);
    int SubformExists(const WYString& name);
    unsigned long GetForm(const WYString& name, WYForm* form);
    unsigned long GetForms(WYFormArray* forms);
    unsigned long GetSubforms(WYSubformArray* subforms);
    unsigned long GetDefaultForm(WYForm* form);
    unsigned long CreateForm(const WYString& name, WYForm* form);
    unsigned long CreateForm(WYForm& source, WYForm* copy);
    unsigned long DeleteForm(const WYString& name);
    unsigned long DeleteForm(WYForm* form);

    // ---- Subforms and shared fields (forwarded to the body; see WYDatabaseBody) -------------
    unsigned long GetSubform(const WYString& name, WYSubform* subform);
    unsigned long CreateSubform(const WYString& name, WYSubform* subform);
    unsigned long CreateSubform(WYSubform& source, WYSubform* copy);
    unsigned long DeleteSubform(const WYString& name);
    unsigned long DeleteSubform(WYSubform* subform);
    int SharedFieldExists(const WYString& name);
    unsigned long GetSharedField(const WYString& name, WYSharedField* sharedField);
    unsigned long GetSharedFields(WYSharedFieldArray* sharedFields);
    unsigned long CreateSharedField(const WYFormField& field, WYSharedField* sharedField);
    unsigned long CreateSharedField(const WYString& name, WYRTTYPE type, WYSharedField* sharedField);
    unsigned long CreateSharedField(WYSharedField& source, WYSharedField* copy);
    unsigned long DeleteSharedField(const WYString& name);
    unsigned long DeleteSharedField(WYSharedField* sharedField);

    // ---- Agents (forwarded to the body; see WYDatabaseBody) ----------------------------------
    int AgentExists(const WYString& name);
    unsigned long GetAgent(const WYString& name, WYAgent* agent);
    unsigned long GetAgent(const char* name, WYAgent* agent);
    unsigned long GetAgent(unsigned long noteID, WYAgent* agent);
    unsigned long GetAgent(const UNIVERSALNOTEID* unid, WYAgent* agent);
    unsigned long GetAgent(void* noteHandle, WYAgent* agent);
    unsigned long GetAgents(WYAgentArray* agents);
    unsigned long CreateAgent(const WYString& name, int isShared, WYAgent* agent);
    unsigned long CreateAgent(WYAgent& source, WYAgent* copy);
    unsigned long DeleteAgent(const WYString& name);
    unsigned long DeleteAgent(WYAgent* agent);

    // ---- Information and replica settings (forwarded to the body; see WYDatabaseBody) ----
    WYString GetTitle();
    unsigned long SetTitle(const WYString& title);
    WYText GetDatabaseCatalogCategories();
    unsigned long SetDatabaseCatalogCategories(const WYText& categories);
    WYString GetTemplateName();
    unsigned long SetTemplateName(const WYString& name);
    WYString GetInheritsFromTemplateName();
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    int GetReplicateSendTitleAndCatalogInfo();
    unsigned long SetReplicateSendTitleAndCatalogInfo(int flag);
    unsigned long SetOwnerName(const WYString& name);
    int GetDisableReplication();
    unsigned long SetDisableReplication(int flag);
    int GetHideDesign();
    unsigned long SetHideDesign(int flag);
    int GetListInDatabaseCatalog();
    unsigned long SetListInDatabaseCatalog(int flag);
    int GetRemoveOldDocuments();
    unsigned long SetRemoveOldDocuments(int flag);
    int GetNeverReplicate();
    unsigned long SetNeverReplicate(int flag);
    int GetReplicateReceiveSummaries();
    unsigned long SetReplicateReceiveSummaries(int flag);
    int GetShowInOpenDatabaseDialog();
    unsigned long SetShowInOpenDatabaseDialog(int flag);
    int GetReplicateSendDeletions();
    unsigned long SetReplicateSendDeletions(int flag);
    WYREPLICATIONPRIORITY GetReplicationPriority();
    unsigned long SetReplicationPriority(WYREPLICATIONPRIORITY priority);
    unsigned long GetRemoveOldDocumentsDays();
    unsigned long SetRemoveOldDocumentsDays(unsigned long days);
    TIMEDATE* GetReplicaID();
    int GetDisableBackgroundAgents();
    unsigned long SetDisableBackgroundAgents(int flag);
    WYDatetime GetDataLastModified();
    WYDatetime GetDesignLastModified();
    WYDatetime GetLastModified();
    TIMEDATE* GetDatabaseID();
    WYDatetime GetCreated();
    unsigned long GetSize();
    double GetPercentageUsed();
    WYDBTYPE GetType();
    WYString GetFilename();
    WYString GetServer() const;
    // ---- end of information and replica settings ----------------------------------------------
    // ---- About, icon and using documents (forwarded to the body) ----------------------------
    unsigned long CreateAboutDatabaseDocument(WYDocument* document);
    unsigned long CreateAboutDatabaseDocument(WYDocument& source, WYDocument* document);
    unsigned long CreateIcon(WYNote* note);
    unsigned long CreateIcon(WYNote& source, WYNote* note);
    unsigned long CreateUsingDatabaseDocument(WYDocument* document);
    unsigned long CreateUsingDatabaseDocument(WYDocument& source, WYDocument* document);
    unsigned long GetAboutDatabaseDocument(WYDocument* document);
    unsigned long GetIcon(WYNote* note);
    unsigned long GetUsingDatabaseDocument(WYDocument* document);
    // ---- end of about, icon and using documents ---------------------------------------------
    // ---- Views and folders (forwarded to the body) -------------------------------------
    unsigned long CreateFolder(const WYString& name, WYViewFolder* folder = nullptr);
    unsigned long CreateFolder(const WYString& name, unsigned long option, WYViewFolder* folder = nullptr);
    unsigned long CreateFolder(const WYString& name, unsigned long option, const WYNote& format,
                               WYViewFolder* folder = nullptr);
    unsigned long CreateView(const WYString& name, WYViewFolder* view = nullptr);
    unsigned long CreateView(const WYString& name, unsigned long option, WYViewFolder* view = nullptr);
    unsigned long CreateView(const WYString& name, unsigned long option, const WYNote& format,
                             WYViewFolder* view = nullptr);
    unsigned long CreateViewFolder(const WYString& name, WYViewFolder& source, WYViewFolder* view = nullptr);
    unsigned long DeleteViewFolder(const WYString& name);
    unsigned long DeleteViewFolder(WYViewFolder* view);
    unsigned long GetDefaultViewFolder(WYNote* view);
    unsigned long GetViewFolder(const WYString& name, WYViewFolder* view);
    unsigned long GetViewFolder(const char* name, WYViewFolder* view);
    unsigned long GetViewFolder(unsigned long noteID, WYViewFolder* view);
    unsigned long GetViewFolder(const UNIVERSALNOTEID* unid, WYViewFolder* view);
    // Over an engine note the caller opened: GetNote (noteHandle, view).
    unsigned long GetViewFolder(void* noteHandle, WYViewFolder* view);
    unsigned long GetViews(WYViewFolderArray* array);
    unsigned long GetFolders(WYViewFolderArray* array);
    unsigned long GetViewFolders(WYViewFolderArray* array);
    unsigned long MoveFolder(const WYString& folder, const WYString& parent);
    unsigned long MoveFolder(const WYViewFolder& folder, const WYViewFolder& parent);
    int ViewFolderExists(const WYString& name);
    // ---- end of views and folders -------------------------------------------------------

    // ---- Full text (forwarded to the body) -----------------------------------------------
    unsigned long CreateFTIndex(unsigned short options, const WYString& text, WYFTIndexStatistics* statistics = nullptr);
    unsigned long UpdateFTIndex(WYFTIndexStatistics* statistics = nullptr);
    unsigned long DeleteFTIndex();
    unsigned long GetFTIndexFlags(unsigned short* flags);
    unsigned long GetLastFTIndexed(WYDatetime* when);
    int IsFTIndexed();
    unsigned long FTSearch(const WYString& query, WYDocumentArray* result);
    unsigned long FTSearch(const WYString& query, WYDocumentArray* result, const WYFTSearchOptions& options);
    unsigned long FTSearch(const WYString& query, WYDocumentArray* result, const WYFTSearchOptions& options,
                           const WYNoteArray& array);
    // ---- end of full text ----------------------------------------------------------------

    // The body, for the library's own families; null without one.
    WYDatabaseBody* GetDatabaseBody() const { return static_cast<WYDatabaseBody*>(Body); }

private:
    friend class WYPendrelSession;
    friend class WYDatabaseArrayBody;

    WYDatabase& operator=(WYDatabaseBody* body);
    // Builds a body for path on server; on success the handle refers to it instead of its
    // former body, otherwise the handle is unchanged.
    unsigned long CreateDatabaseBody(WYPendrelSession* session, const WYString& path, const WYString& server);
    // The body; throws 0xC000001E without one.
    WYDatabaseBody* RequireBody() const;
};

#endif
