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
// The update option: note saves and deletes in the database pass the engine's update option.
#define WYDBOPEN_UPDATE_OPTION 0x10000UL
// Open with the session's database open flags (alone, not with other bits).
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
    // Closes the database (Close) and frees the body.
    ~WYDatabaseBody() override;

    // Closes the child objects, the ACL object and the engine database; the path stays, so
    // Open works again. 0xD00000FC when not open; 0 when reached again during a close.
    unsigned long Close() override;
    // WYCLASSID_WYDATABASEBODY.
    WYCLASSID GetClassID() const override;

    // Opens the engine database; flags 0x20000 alone take the session's open flags.
    unsigned long Open(unsigned long flags);
    // True while the engine database is open.
    bool IsOpen() const { return DatabaseHandle != NULLHANDLE; }
    // These three throw 0xC0000030 when the database is not open.
    DBHANDLE GetDatabaseHandle() const;
    // 1 when the database was opened with the update option (WYDBOPEN_UPDATE_OPTION), else 0.
    int GetUpdateOptionFlag() const;
    // The open flags the database was opened with.
    unsigned long GetDatabaseOpenFlags() const;
    // Hands the open engine database to the caller: forgets the handle without closing it,
    // deletes the child objects, closes the ACL object and empties the body.
    void ReleaseDatabaseHandle();
    // As WYDatabase::GetACL.
    unsigned long GetACL(WYACL* acl);
    // As WYDatabase::GetFilepath.
    WYString GetFilepath() const;
    // As WYDatabase::GetPort.
    WYString GetPort() const;
    // As WYDatabase::GetOwnerName.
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
    // The same for the secret keys of the list.
    unsigned long CreateEncryptedNote(WYNote& source, const WYText& keys, WYNote* copy);
    // DeleteNote (document).
    unsigned long DeleteDocument(WYNote* document);
    // Closes the handle, deletes its note record (a deletion stub remains) and empties the
    // handle, whatever the engine answered. A note record never saved: 0xC0000019; one of
    // another database: 0xC0000031.
    unsigned long DeleteNote(WYNote* note);
    // The note record of the ID: deleted from the open database (a deletion stub remains), with the
    // update option when the database was opened with it; the engine's status.
    unsigned long DeleteNote(unsigned long noteID);
    // Deletes every note record of the array (one of this database, not empty).
    unsigned long DeletePendrel(const WYNoteArray& array);
    // Every document, or every note record, as an array of this database; none: an empty
    // array and 0xD00000FA (never thrown).
    unsigned long GetDocuments(WYNoteArray* array);
    // Every note record of the database, of every class, as a note array; none: an empty array and
    // 0xD00000FA.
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
    // As WYDatabase::CreateFolder (format: null, or a view or folder whose design is copied).
    unsigned long CreateFolder(const WYString& name, unsigned long option, const WYNote* format, WYViewFolder* folder);
    // As WYDatabase::CreateView.
    unsigned long CreateView(const WYString& name, unsigned long option, const WYNote* format, WYViewFolder* view);
    // A copy of a view or folder under a new name.
    unsigned long CreateViewFolder(const WYString& name, WYViewFolder& source, WYViewFolder* view);
    // As WYDatabase::DeleteViewFolder.
    unsigned long DeleteViewFolder(const WYString& name);
    // As WYDatabase::DeleteViewFolder.
    unsigned long DeleteViewFolder(WYViewFolder* view);
    // As WYDatabase::GetDefaultViewFolder.
    unsigned long GetDefaultViewFolder(WYNote* view);
    // As WYDatabase::GetViewFolder.
    unsigned long GetViewFolder(const WYString& name, WYNote* view);
    // kind 0 views, 1 folders, 2 both; none: an empty array and 0xD00000FA.
    unsigned long GetViewFolders(WYNoteArray* array, unsigned long kind);
    // As WYDatabase::MoveFolder.
    unsigned long MoveFolder(const WYString& folder, const WYString& parent);
    // As WYDatabase::MoveFolder.
    unsigned long MoveFolder(const WYViewFolder& folder, const WYViewFolder& parent);
    // Throws 0xC0000030 when the database is not open.
    int ViewFolderExists(const WYString& name);
    // ---- end of views and folders -------------------------------------------------------

    // ---- Storage elements -----------------------------------------------------------------

    // Allocates a storage element (wystorage.h) of size bytes with the object class and privileges
    // in the database; element (may be null) receives it. Statuses as WYStorageElement::Allocate.
    unsigned long CreateStorageElement(unsigned long size, unsigned short objectClass, unsigned short privileges,
                                       WYStorageElement* element);
    // The storage element of the object ID, bound and not read.
    WYStorageElement GetStorageElement(unsigned long objectID);
    // Frees the storage element of the object ID (WYStorageElement::Free).
    unsigned long DeleteStorageElement(unsigned long objectID);
    // Frees the storage element (WYStorageElement::Free).
    unsigned long DeleteStorageElement(WYStorageElement& element);
    // ---- end of storage elements ----------------------------------------------------------

    // ---- Full text ------------------------------------------------------------------------

    // The index holds the words of the documents' text, text-list and rich-text items (names
    // not beginning with "$"); a phrase is found inside one item, or one entry of a list, only.
    // There are no stop words: text, passed to the engine as its stop-word list, is not used,
    // and every word is indexed (docs/engine.md, "Full text").
    // As WYDatabase::CreateFTIndex.
    unsigned long CreateFTIndex(unsigned short options, const WYString& text, WYFTIndexStatistics* statistics);
    // As WYDatabase::UpdateFTIndex.
    unsigned long UpdateFTIndex(WYFTIndexStatistics* statistics);
    // As WYDatabase::DeleteFTIndex.
    unsigned long DeleteFTIndex();
    // As WYDatabase::GetFTIndexFlags.
    unsigned long GetFTIndexFlags(unsigned short* flags);
    // As WYDatabase::GetLastFTIndexed.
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
    // As WYDatabase::AgentExists.
    int AgentExists(const WYString& name);
    // Binds the handle to that agent (not opened); none: 0xC0000003, the handle unchanged.
    unsigned long GetAgent(const WYString& name, WYAgent* agent);
    // Every agent, by note ID; none: 0xD00000FA and an empty array.
    unsigned long GetAgents(WYAgentArray* agents);
    // A new agent (saved by its Save), and a copy of an agent into this database.
    unsigned long CreateAgent(const WYString& name, int isShared, WYAgent* agent);
    // As WYDatabase::CreateAgent.
    unsigned long CreateAgent(WYAgent& source, WYAgent* copy);
    // Deletes the agent that GetAgent would give for the name (0xC0000003 when there is none).
    unsigned long DeleteAgent(const WYString& name);
    // As WYDatabase::DeleteAgent.
    unsigned long DeleteAgent(WYAgent* agent);

    // ---- Forms and subforms ----------------------------------------------------------------

    // Binds the handle to the form (kind 0) or subform (kind 1) named by the first part of
    // the name (up to "|" or ";"), matched against every name and alias of the form note
    // records; among several of the kind the lowest note ID wins. None: the handle emptied
    // and 0xC0000003. A closed database is 0xC0000030, returned and never thrown.
    // As WYDatabase::GetForm for kind 0, GetSubform for kind 1.
    unsigned long FindFormNote(const WYString& name, int kind, WYNote* handle);
    // FindFormNote of a form, after the open, name and handle checks (0xC0000019).
    unsigned long GetForm(const WYString& name, WYNote* form);
    // Binds the handle to the shared field of the name; none: the handle emptied and
    // 0xD00000FA. A closed database is 0xC0000030.
    unsigned long FindSharedField(const WYString& name, WYNote* handle);
    // True when a form of the name exists; "not found" and names too long to exist give 0,
    // a closed database 0xC0000030, an empty name 0xC0000025 and other failures are thrown.
    int FormExists(const WYString& name);
    // As WYDatabase::SubformExists.
    int SubformExists(const WYString& name);
    // Every form (kind 0) or subform (kind 1) by note ID; none: 0xD00000FA and an empty array.
    unsigned long GetFormList(int kind, WYNoteArray* array);
    // As WYDatabase::GetForms.
    unsigned long GetForms(WYFormArray* forms);
    // As WYDatabase::GetSubforms.
    unsigned long GetSubforms(WYSubformArray* subforms);
    // A new form, open and not saved (its Save stores it); a name in use: 0xC0000039.
    unsigned long CreateForm(const WYString& name, WYForm* form);
    // A copy of the form in this database (CreateNote from a source): open in the handle and
    // not saved, or stored at once without a handle. An open source's unsaved attributes and
    // fields are written into its note first, so that the copy holds them.
    unsigned long CreateForm(WYForm& source, WYForm* copy);
    // Deletes the form that GetForm gives for the name (0xC0000003 when there is none).
    unsigned long DeleteForm(const WYString& name);
    // As WYDatabase::DeleteForm.
    unsigned long DeleteForm(WYForm* form);
    // The form of note class 0x8004; none: 0xD00000FA.
    unsigned long GetDefaultForm(WYNote* form);
    // ---- end of forms and subforms ----------------------------------------------------------

    // ---- Subforms and shared fields ---------------------------------------------------------

    // FindFormNote of a subform, after the open, name and handle checks (0xC0000019).
    // As WYDatabase::GetSubform.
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
    // As WYDatabase::DeleteSubform.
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
    // As WYDatabase::DeleteSharedField.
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
    // As WYDatabase::SetDatabaseCatalogCategories.
    unsigned long SetDatabaseCatalogCategories(const WYText& categories);
    // As WYDatabase::GetTemplateName.
    WYString GetTemplateName();
    // As WYDatabase::SetTemplateName.
    unsigned long SetTemplateName(const WYString& name);
    // As WYDatabase::GetInheritsFromTemplateName.
    WYString GetInheritsFromTemplateName();
    // As WYDatabase::SetInheritsFromTemplateName.
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    // Whether the icon note carries the information text ("$TITLE"), so that it replicates.
    int GetReplicateSendTitleAndCatalogInfo();
    // As WYDatabase::SetReplicateSendTitleAndCatalogInfo.
    unsigned long SetReplicateSendTitleAndCatalogInfo(int flag);
    // Kept in the body only.
    unsigned long SetOwnerName(const WYString& name);

    // As WYDatabase::GetDisableReplication.
    int GetDisableReplication();
    // As WYDatabase::SetDisableReplication.
    unsigned long SetDisableReplication(int flag);
    // As WYDatabase::GetHideDesign.
    int GetHideDesign();
    // As WYDatabase::SetHideDesign.
    unsigned long SetHideDesign(int flag);
    // As WYDatabase::GetListInDatabaseCatalog.
    int GetListInDatabaseCatalog();
    // As WYDatabase::SetListInDatabaseCatalog.
    unsigned long SetListInDatabaseCatalog(int flag);
    // As WYDatabase::GetRemoveOldDocuments.
    int GetRemoveOldDocuments();
    // As WYDatabase::SetRemoveOldDocuments.
    unsigned long SetRemoveOldDocuments(int flag);
    // As WYDatabase::GetNeverReplicate.
    int GetNeverReplicate();
    // As WYDatabase::SetNeverReplicate.
    unsigned long SetNeverReplicate(int flag);
    // As WYDatabase::GetReplicateReceiveSummaries.
    int GetReplicateReceiveSummaries();
    // As WYDatabase::SetReplicateReceiveSummaries.
    unsigned long SetReplicateReceiveSummaries(int flag);
    // As WYDatabase::GetShowInOpenDatabaseDialog.
    int GetShowInOpenDatabaseDialog();
    // As WYDatabase::SetShowInOpenDatabaseDialog.
    unsigned long SetShowInOpenDatabaseDialog(int flag);
    // As WYDatabase::GetReplicateSendDeletions.
    int GetReplicateSendDeletions();
    // As WYDatabase::SetReplicateSendDeletions.
    unsigned long SetReplicateSendDeletions(int flag);
    // As WYDatabase::GetReplicationPriority.
    WYREPLICATIONPRIORITY GetReplicationPriority();
    // As WYDatabase::SetReplicationPriority.
    unsigned long SetReplicationPriority(WYREPLICATIONPRIORITY priority);
    // As WYDatabase::GetRemoveOldDocumentsDays.
    unsigned long GetRemoveOldDocumentsDays();
    // The days are kept in 16 bits: the low 16 bits of the value are stored.
    unsigned long SetRemoveOldDocumentsDays(unsigned long days);
    // Points at the body's copy, valid while the body lives.
    TIMEDATE* GetReplicaID();

    // As WYDatabase::GetDisableBackgroundAgents.
    int GetDisableBackgroundAgents();
    // As WYDatabase::SetDisableBackgroundAgents.
    unsigned long SetDisableBackgroundAgents(int flag);
    // As WYDatabase::GetDataLastModified.
    WYDatetime GetDataLastModified();
    // As WYDatabase::GetDesignLastModified.
    WYDatetime GetDesignLastModified();
    // The later of the two; the data time when they are equal.
    WYDatetime GetLastModified();
    // As WYDatabase::GetDatabaseID.
    TIMEDATE* GetDatabaseID();
    // As WYDatabase::GetCreated.
    WYDatetime GetCreated();
    // Bytes used and free together.
    unsigned long GetSize();
    // Used bytes in percent of the size; 0 for a database that reports no space at all.
    double GetPercentageUsed();
    // As WYDatabase::GetType.
    WYDBTYPE GetType();
    // The last component of the file path (no open database needed).
    WYString GetFilename();
    // ---- end of information and replica settings ----------------------------------------------

    // ---- About, icon and using documents -----------------------------------------------------

    // The special note records of the database: made new, copied from another database's, or
    // found (0xD00000FA when there is none). About and icon notes exist at most once
    // (0xC0000039).
    // As WYDatabase::CreateAboutDatabaseDocument.
    unsigned long CreateAboutDatabaseDocument(WYDocument* document);
    // As WYDatabase::CreateAboutDatabaseDocument.
    unsigned long CreateAboutDatabaseDocument(WYDocument& source, WYDocument* document);
    // As WYDatabase::CreateIcon.
    unsigned long CreateIcon(WYNote* note);
    // As WYDatabase::CreateIcon.
    unsigned long CreateIcon(WYNote& source, WYNote* note);
    // As WYDatabase::CreateUsingDatabaseDocument.
    unsigned long CreateUsingDatabaseDocument(WYDocument* document);
    // As WYDatabase::CreateUsingDatabaseDocument.
    unsigned long CreateUsingDatabaseDocument(WYDocument& source, WYDocument* document);
    // As WYDatabase::GetAboutDatabaseDocument.
    unsigned long GetAboutDatabaseDocument(WYDocument* document);
    // As WYDatabase::GetIcon.
    unsigned long GetIcon(WYNote* note);
    // As WYDatabase::GetUsingDatabaseDocument.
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
    // A null handle (no database); the session's GetDatabase, GetMailDatabase and the like give one
    // a body.
    WYDatabase();
    // A handle to the other's database (the body is shared).
    WYDatabase(const WYDatabase& other);
    // Lets go of the body; the last handle closes the database.
    ~WYDatabase();
    // Refers to the other's database, letting go of its own.
    WYDatabase& operator=(const WYDatabase& other);
    // WYCLASSID_WYDATABASE.
    WYCLASSID GetClassID() const override;

    // Opens with the session's database open flags.
    unsigned long Open();
    // Opens the database with the session's database open flags; WYWARN_ALREADY_OPEN (0xD00000FD)
    // when it is open, the engine's status when it cannot be opened (ERR_NOEXIST for a missing
    // file, ERR_NOT_A_DATABASE), WYERR_DATABASE_IS_DIRECTORY for a folder.
    unsigned long Open(unsigned long flags);
    // Opens the database with the open flags: only the bits of WYDBOPEN_ALLOWED_FLAGS (else
    // WYERR_INVALID_PARAMETER), WYDBOPEN_UPDATE_OPTION among them; WYDBOPEN_SESSION_FLAGS alone
    // takes the session's. Returns as Open().
    unsigned long Close();
    // Closes the objects made through the database (notes, arrays, the ACL), then the engine
    // database; the handle keeps the path, so Open works again. WYWARN_NOT_OPEN (0xD00000FC) when
    // it is not open (or the handle is null).
    bool IsOpen() const;
    // True when the database is open (false for a null handle).
    // True when the database is named with a server (open or not).
    bool IsRemote() const;
    // True when the database is named without a server (not IsRemote).
    bool IsLocal() const;
    // Takes the open engine database out of the library: the handle becomes null and the
    // caller owns the engine database (WYPendrelSession::GetDatabase gives it back).
    DBHANDLE GetDatabaseHandle();
    // The open flags the database was opened with; throws WYERR_DATABASE_NOT_OPEN.
    unsigned long GetDatabaseOpenFlags() const;
    // The database's file path (without port and server), as the engine names it: relative to the
    // data directory or the server's directory.
    WYString GetFilepath() const;
    // The port of the network path; empty when none.
    WYString GetPort() const;
    // The owner name kept in the body (SetOwnerName); empty when none was set.
    WYString GetOwnerName() const;
    // Hands out the database's access control list (wyacl.h) into acl, read into engine memory; its
    // Save writes it. WYERR_DATABASE_NOT_OPEN, WYERR_NULL_POINTER, WYERR_ONE_ACL_ONLY while another
    // WYACL of the database is held.
    unsigned long GetACL(WYACL* acl);

    // ---- Searches, modified notes and unread lists ----

    // Runs the compiled selection formula over the note records (options: the classes, a window of
    // modification dates and a maximum; null: documents, wysearch.h) into array. 0xD00000FA with an
    // empty array when none matches; WYERR_DATABASE_NOT_OPEN; the engine's failures.
    unsigned long Search(const WYFormula& formula, WYNoteArray* array, WYSearchOptions* options = nullptr);
    // Documents (class 1) unless a class mask is given; the text forms parse since as a date
    // (a text that does not parse is thrown).
    unsigned long GetModifiedPendrel(const WYDatetime& since, WYNoteArray* array, unsigned short noteClass,
                                     WYDatetime* until = nullptr);
    // The same for documents.
    unsigned long GetModifiedPendrel(const WYDatetime& since, WYNoteArray* array, WYDatetime* until = nullptr);
    // The same with since given as a date text (wydtime.h); a text that is no date is thrown.
    unsigned long GetModifiedPendrel(const WYString& since, WYNoteArray* array, unsigned short noteClass,
                                     WYDatetime* until = nullptr);
    // The same for documents, since given as a date text.
    unsigned long GetModifiedPendrel(const WYString& since, WYNoteArray* array, WYDatetime* until = nullptr);
    // The session's user's unread list: the documents the user has not read, into array. With
    // create nonzero, a user without a stored list gets one with every document unread; with 0 such
    // a user gives an empty array and 0xD00000FA. A document saved for the first time after the
    // list was stored counts as unread. WYERR_NULL_POINTER, WYERR_DATABASE_NOT_OPEN, the engine's
    // status (a user who may not read the list: ERR_NO_READ_ACCESS).
    unsigned long GetUnreadList(WYNoteArray* array, int create);
    // The same for the named user (canonical or abbreviated); an empty name is WYERR_NULL_STRING.
    unsigned long GetUnreadList(WYNoteArray* array, const WYString& userName, int create);
    // Stores the session's user's unread list: the documents in unread become unread, the others
    // read. earlier (may be null) is the list as GetUnreadList gave it, before the caller's
    // changes: then only the caller's changes (documents taken out: read; added: unread) are
    // applied to the stored list, so that changes stored meanwhile (by a HotSync or another
    // program) stay; without it unread is stored as it is. Both arrays are then read again with the
    // stored result. flag is passed to the engine only for a database opened with the update
    // option, and this engine stores every list at once whatever it is (pass 1).
    // WYERR_NULL_POINTER, WYERR_UNINITIALIZED_ARGUMENT for an array without body,
    // WYERR_INVALID_PARAMETER for an array that is no unread list, WYERR_DATABASE_NOT_OPEN, the
    // engine's status (ERR_NO_UPDATE_ACCESS for another user's list).
    unsigned long SetUnreadList(WYNoteArray* unread, WYNoteArray* earlier, int flag);
    // The same for the named user; an empty name is WYERR_NULL_STRING.
    unsigned long SetUnreadList(WYNoteArray* unread, WYNoteArray* earlier, const WYString& userName, int flag);
    // Brings the unread list (as GetUnreadList gave it) in step with the database, in place:
    // documents added and deleted since, and changes stored since, the caller's own changes kept.
    // Statuses as SetUnreadList's.
    unsigned long UpdateUnreadList(WYNoteArray* array);
    // ---- end of searches, modified notes and unread lists ----
    // ---- Note records and documents -------------------------------------------------------

    // A new, unsaved document of the database in the handle (a WYDocument, WYMailMessage or
    // WYCalendarEntry): set its items, then Save stores it. WYERR_DATABASE_NOT_OPEN,
    // WYERR_NULL_POINTER.
    unsigned long CreateDocument(WYDocument* document);
    // The same with its "Form" item set to the form name (an empty name: WYERR_NULL_STRING).
    unsigned long CreateDocument(WYDocument* document, const WYString& form);
    // A copy of the source document (of any database; opened for the copy when closed) in this
    // database with a fresh originator ID: unsaved in the copy handle, or stored at once when copy
    // is null.
    unsigned long CreateDocument(WYDocument& source, WYDocument* copy);
    // As DeleteNote.
    unsigned long DeleteDocument(WYDocument* document);
    // Every document of the database, into array; none: an empty array and 0xD00000FA (never
    // thrown). WYERR_DATABASE_NOT_OPEN, WYERR_NULL_POINTER.
    unsigned long GetDocuments(WYDocumentArray* array);
    // A new, unsaved note record of the class: about and using documents (0x0002, 0x0100) in a
    // document handle, the icon (0x0010) and the classes 0x0080, 0x0400, 0x0800, 0x1000 in a plain
    // WYNote handle; other classes WYERR_INVALID_PARAMETER, another handle WYERR_NOTE_TYPE.
    unsigned long CreateNote(unsigned short noteClass, WYNote* note);
    // A copy of the source note record (opened for the copy when closed) in this database with a
    // fresh originator ID: unsaved in the copy handle, or stored at once when copy is null.
    unsigned long CreateNote(WYNote& source, WYNote* copy);
    // An encrypted copy of the source in this database: option 0 encrypts it for the keys its
    // "SecretEncryptionKeys" item names, 1 for the user's own public key too. Unsaved in the copy
    // handle, or stored at once when copy is null.
    unsigned long CreateEncryptedNote(WYNote& source, WYENCRYPTOPTION option, WYNote* copy);
    // The same, encrypted for the named secret key: the source's "SecretEncryptionKeys" holds it
    // while the copy is made and is put back afterwards.
    unsigned long CreateEncryptedNote(WYNote& source, const WYString& key, WYNote* copy);
    // The same for the secret keys of the list.
    unsigned long CreateEncryptedNote(WYNote& source, const WYText& keys, WYNote* copy);
    // As CreateEncryptedNote (source, option, copy).
    unsigned long CreateEncryptedNote(WYNote& source, WYNote* copy, WYENCRYPTOPTION option);
    // An encrypted copy for the source's "SecretEncryptionKeys" and the user's own key (option 1).
    unsigned long CreateEncryptedNote(WYNote& source, WYNote* copy);
    // Closes the handle, deletes its note record (a deletion stub remains) and empties the handle,
    // whatever the engine answered. A note record never saved: WYERR_INVALID_PARAMETER; one of
    // another database: WYERR_DIFFERENT_DATABASE; WYERR_DATABASE_NOT_OPEN, WYERR_NULL_POINTER.
    unsigned long DeleteNote(WYNote* note);
    // Deletes the note record of the ID (a deletion stub remains); WYERR_DATABASE_NOT_OPEN, the
    // engine's status (ERR_NOTE_NOT_FOUND, ERR_NOTE_DELETED).
    unsigned long DeleteNote(unsigned long noteID);
    // Deletes every note record of the array, which must be of this database
    // (WYERR_DIFFERENT_DATABASE) and not empty (WYERR_EMPTY_COLLECTION).
    unsigned long DeletePendrel(const WYNoteArray& array);
    // Every note record of the database, of every class, into array; none: an empty array and
    // 0xD00000FA.
    unsigned long GetPendrel(WYNoteArray* array);
    // The handle names the note record (not opened): a null handle or universal ID is
    // 0xC0000017; a closed database (0xC0000030), the engine's failures and a class the
    // handle cannot hold (0xC000003D) are thrown.
    unsigned long GetNote(unsigned long noteID, WYNote* note);
    // The same by universal ID.
    unsigned long GetNote(const UNIVERSALNOTEID* unid, WYNote* note);
    // As GetNote, into a document handle.
    unsigned long GetDocument(unsigned long noteID, WYDocument* document);
    // As GetNote by universal ID, into a document handle.
    unsigned long GetDocument(const UNIVERSALNOTEID* unid, WYDocument* document);
    // Over an engine note the caller opened (the library takes it over); one function for
    // every kind of note handle, named apart from the note-ID forms since both are 32-bit.
    // A null engine note is 0xC0000019.
    unsigned long GetNoteByHandle(NOTEHANDLE handle, WYNote* note);
    // The same with the engine note handle's value carried in a pointer
    // (reinterpret_cast<void*>(std::uintptr_t(handle))); null, or a value wider than 32 bits,
    // is 0xC0000019. GetDocument and GetViewFolder with a handle are this one function.
    unsigned long GetNote(void* noteHandle, WYNote* note);
    // As GetNote over an engine note handle, into a document handle.
    unsigned long GetDocument(void* noteHandle, WYDocument* document);
    // ---- end of note records and documents ----------------------------------------------

    // ---- Forms (forwarded to the body; see WYDatabaseBody) -----------------------------------

    // 1 when a form of the name (a title or alias; up to "|" or ";") exists, else 0 (also for a
    // name too long to exist). Throws WYERR_DATABASE_NOT_OPEN, WYERR_NULL_STRING for an empty name
    // and the engine's failures.
    int FormExists(const WYString& name);
    // The same for a subform.
    int SubformExists(const WYString& name);
    // Binds the form handle to the form of the name (a title or alias, up to "|" or ";"; among
    // several the lowest note ID), not opened. None: the handle emptied and WYERR_NO_MATCH
    // (0xC0000003); WYERR_DATABASE_NOT_OPEN, WYERR_INVALID_PARAMETER for an empty name or a null
    // handle.
    unsigned long GetForm(const WYString& name, WYForm* form);
    // Every form of the database, by note ID (wyform.h); none: 0xD00000FA and an empty array.
    unsigned long GetForms(WYFormArray* forms);
    // Every subform, by note ID; none: 0xD00000FA and an empty array.
    unsigned long GetSubforms(WYSubformArray* subforms);
    // Binds the handle to the default form (note class 0x8004); none: 0xD00000FA.
    unsigned long GetDefaultForm(WYForm* form);
    // A new form of the name, open and not saved (its Save stores it); a name in use:
    // WYERR_NOTE_EXISTS, a name with its aliases too long: WYERR_FORM_NAME_TOO_LONG.
    unsigned long CreateForm(const WYString& name, WYForm* form);
    // A copy of the form in this database: open in the copy handle and not saved, or stored at once
    // when copy is null. An open source's unsaved attributes and fields go into the copy.
    unsigned long CreateForm(WYForm& source, WYForm* copy);
    // Deletes the form that GetForm gives for the name (WYERR_NO_MATCH when there is none).
    unsigned long DeleteForm(const WYString& name);
    // Deletes the form of the handle and empties the handle.
    unsigned long DeleteForm(WYForm* form);

    // ---- Subforms and shared fields (forwarded to the body; see WYDatabaseBody) -------------

    // Binds the subform handle to the subform of the name, as GetForm does.
    unsigned long GetSubform(const WYString& name, WYSubform* subform);
    // A new subform (an empty name: WYERR_INVALID_PARAMETER): open and not stored in the handle, or
    // stored at once when subform is null (the name of another subform: 0xC0000088).
    unsigned long CreateSubform(const WYString& name, WYSubform* subform);
    // A copy of a subform in this database: stored at once when copy is null (a subform of its name
    // there: 0xC000008C), else open in the handle and checked at its first Save. A source without
    // body: WYERR_OBJECT_NOT_INITIALIZED.
    unsigned long CreateSubform(WYSubform& source, WYSubform* copy);
    // Deletes the subform that GetSubform gives for the name (WYERR_NO_MATCH when there is none).
    unsigned long DeleteSubform(const WYString& name);
    // Deletes the subform of the handle and empties the handle.
    unsigned long DeleteSubform(WYSubform* subform);
    // 1 when a shared field of the name exists, else 0 (also for a name too long to exist); throws
    // WYERR_DATABASE_NOT_OPEN, WYERR_INVALID_PARAMETER for a null name and the engine's failures.
    int SharedFieldExists(const WYString& name);
    // Binds the handle to the shared field of the name (not opened); none: the engine's status.
    unsigned long GetSharedField(const WYString& name, WYSharedField* sharedField);
    // Every shared field, by note ID; none: 0xD00000FA and an empty array.
    unsigned long GetSharedFields(WYSharedFieldArray* sharedFields);
    // A new shared field holding a copy of the form field (one without body:
    // WYERR_INVALID_PARAMETER): open and not stored in the handle, or stored at once when
    // sharedField is null (the name of another shared field: 0xC0000090).
    unsigned long CreateSharedField(const WYFormField& field, WYSharedField* sharedField);
    // The same for a new field of the name and form-field RT type (an empty name:
    // WYERR_NULL_STRING; another type throws WYERR_INVALID_PARAMETER).
    unsigned long CreateSharedField(const WYString& name, WYRTTYPE type, WYSharedField* sharedField);
    // A copy of a shared field in this database, as CreateSubform's copy (0xC0000090 for a name in
    // use).
    unsigned long CreateSharedField(WYSharedField& source, WYSharedField* copy);
    // Deletes the shared field that GetSharedField gives for the name.
    unsigned long DeleteSharedField(const WYString& name);
    // Deletes the shared field of the handle and empties the handle.
    unsigned long DeleteSharedField(WYSharedField* sharedField);

    // ---- Agents (forwarded to the body; see WYDatabaseBody) ----------------------------------

    // 1 when an agent of the name (its title or an alias; enclosing parentheses ignored) exists,
    // else 0. Throws WYERR_DATABASE_NOT_OPEN, WYERR_NULL_STRING for an empty name and a failing
    // lookup.
    int AgentExists(const WYString& name);
    // Binds the agent handle to the agent of the name (not opened); none: WYERR_NO_MATCH, the
    // handle unchanged.
    unsigned long GetAgent(const WYString& name, WYAgent* agent);
    // The same with the name as platform text.
    unsigned long GetAgent(const char* name, WYAgent* agent);
    // Binds the agent handle to the agent of the note ID (not opened).
    unsigned long GetAgent(unsigned long noteID, WYAgent* agent);
    // The same by universal ID.
    unsigned long GetAgent(const UNIVERSALNOTEID* unid, WYAgent* agent);
    // The same over an engine note the caller opened (as GetNote with a handle).
    unsigned long GetAgent(void* noteHandle, WYAgent* agent);
    // Every agent, by note ID (wyagent.h); none: 0xD00000FA and an empty array.
    unsigned long GetAgents(WYAgentArray* agents);
    // A new agent of the name, shared when isShared is nonzero, in the handle (its Save stores it).
    unsigned long CreateAgent(const WYString& name, int isShared, WYAgent* agent);
    // A copy of the agent in this database, in the copy handle.
    unsigned long CreateAgent(WYAgent& source, WYAgent* copy);
    // Deletes the agent that GetAgent gives for the name (WYERR_NO_MATCH when there is none).
    unsigned long DeleteAgent(const WYString& name);
    // Deletes the agent of the handle and empties the handle.
    unsigned long DeleteAgent(WYAgent* agent);

    // ---- Information and replica settings (forwarded to the body; see WYDatabaseBody) ----

    // The database's title, kept once read; a closed database gives what is kept (empty when
    // nothing was read). Throws the engine's failures.
    WYString GetTitle();
    // Sets the title in the database's information text (mirrored into the icon note's "$TITLE"
    // when it has one). WYERR_DATABASE_NOT_OPEN.
    unsigned long SetTitle(const WYString& title);
    // The catalog categories of the information text (separated by commas there). Throws
    // WYERR_DATABASE_NOT_OPEN.
    WYText GetDatabaseCatalogCategories();
    // Sets the catalog categories: joined with commas, at most 127 bytes (WYERR_STRING_TOO_LONG for
    // more).
    unsigned long SetDatabaseCatalogCategories(const WYText& categories);
    // The name the database has as a template (empty: none). Throws WYERR_DATABASE_NOT_OPEN.
    WYString GetTemplateName();
    // Sets the database's template name.
    unsigned long SetTemplateName(const WYString& name);
    // The name of the template the design is inherited from (empty: none).
    WYString GetInheritsFromTemplateName();
    // Sets the name of the template the design is inherited from.
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    // 1 when the icon note carries the information text ("$TITLE"), so that title and catalog
    // information replicate, else 0.
    int GetReplicateSendTitleAndCatalogInfo();
    // Makes the icon note carry the information text (flag nonzero) or not.
    unsigned long SetReplicateSendTitleAndCatalogInfo(int flag);
    // Sets the owner name kept in the body (GetOwnerName); nothing is written to the database.
    unsigned long SetOwnerName(const WYString& name);
    // A replica setting of the database, as 1 or 0: replication disabled. Get throws its failures
    // (WYERR_DATABASE_NOT_OPEN); Set (flag nonzero: on) returns a status.
    // @{
    int GetDisableReplication();
    unsigned long SetDisableReplication(int flag);
    // @}
    // A replica setting: the design hidden. As GetDisableReplication.
    // @{
    int GetHideDesign();
    unsigned long SetHideDesign(int flag);
    // @}
    // A replica setting: listed in the database catalog. As GetDisableReplication.
    // @{
    int GetListInDatabaseCatalog();
    unsigned long SetListInDatabaseCatalog(int flag);
    // @}
    // A replica setting: old documents removed after GetRemoveOldDocumentsDays. As
    // GetDisableReplication.
    // @{
    int GetRemoveOldDocuments();
    unsigned long SetRemoveOldDocuments(int flag);
    // @}
    // A replica setting: never replicated. As GetDisableReplication.
    // @{
    int GetNeverReplicate();
    unsigned long SetNeverReplicate(int flag);
    // @}
    // A replica setting: only summaries received in replication. As GetDisableReplication.
    // @{
    int GetReplicateReceiveSummaries();
    unsigned long SetReplicateReceiveSummaries(int flag);
    // @}
    // A replica setting: shown in the open-database dialog. As GetDisableReplication.
    // @{
    int GetShowInOpenDatabaseDialog();
    unsigned long SetShowInOpenDatabaseDialog(int flag);
    // @}
    // A replica setting: deletions sent in replication. As GetDisableReplication.
    // @{
    int GetReplicateSendDeletions();
    unsigned long SetReplicateSendDeletions(int flag);
    // @}
    // The replication priority (WYREPLICATIONPRIORITY): Get throws its failures, Set returns a
    // status.
    // @{
    WYREPLICATIONPRIORITY GetReplicationPriority();
    unsigned long SetReplicationPriority(WYREPLICATIONPRIORITY priority);
    // @}
    // The days after which old documents are removed (GetRemoveOldDocuments). Throws its failures.
    unsigned long GetRemoveOldDocumentsDays();
    // Sets those days; only the low 16 bits of the value are stored.
    unsigned long SetRemoveOldDocumentsDays(unsigned long days);
    // The replica ID, pointing at the body's copy (valid while the body lives). Throws its
    // failures.
    TIMEDATE* GetReplicaID();
    // A database setting: background agents disabled. As GetDisableReplication.
    // @{
    int GetDisableBackgroundAgents();
    unsigned long SetDisableBackgroundAgents(int flag);
    // @}
    // When documents were last changed. Throws WYERR_DATABASE_NOT_OPEN and the engine's failures.
    WYDatetime GetDataLastModified();
    // When the design (other note records) was last changed. Throws as GetDataLastModified.
    WYDatetime GetDesignLastModified();
    // The later of GetDataLastModified and GetDesignLastModified.
    WYDatetime GetLastModified();
    // The database ID (the creation day), pointing at the body's copy. Throws its failures.
    TIMEDATE* GetDatabaseID();
    // When the database was created. Throws WYERR_DATABASE_NOT_OPEN and the engine's failures.
    WYDatetime GetCreated();
    // The database's size in bytes (used and free together). Throws its failures.
    unsigned long GetSize();
    // The bytes used in percent of the size; 0 for a database that reports no space. Throws its
    // failures.
    double GetPercentageUsed();
    // The engine's type word of the database, passed through. Throws its failures.
    WYDBTYPE GetType();
    // The last component of the file path (no open database needed).
    WYString GetFilename();
    // The server of the database: from the engine's expanded path for a database opened with open
    // flag 0x80 (a failure is thrown), else the server part of the network path (empty for a local
    // database). No open database needed.
    WYString GetServer() const;
    // ---- end of information and replica settings ----------------------------------------------
    // ---- About, icon and using documents (forwarded to the body) ----------------------------

    // A new, unsaved "About this database" document (note class 0x0002) in the handle; one exists
    // at most once (WYERR_NOTE_EXISTS).
    unsigned long CreateAboutDatabaseDocument(WYDocument* document);
    // A copy of another database's "About" document in this one, in the handle.
    unsigned long CreateAboutDatabaseDocument(WYDocument& source, WYDocument* document);
    // A new, unsaved icon note (note class 0x0010) in the handle; at most one (WYERR_NOTE_EXISTS).
    unsigned long CreateIcon(WYNote* note);
    // A copy of another database's icon note in this one, in the handle.
    unsigned long CreateIcon(WYNote& source, WYNote* note);
    // A new, unsaved "Using this database" document (note class 0x0100) in the handle.
    unsigned long CreateUsingDatabaseDocument(WYDocument* document);
    // A copy of another database's "Using" document in this one, in the handle.
    unsigned long CreateUsingDatabaseDocument(WYDocument& source, WYDocument* document);
    // Binds the handle to the "About" document; none: 0xD00000FA.
    unsigned long GetAboutDatabaseDocument(WYDocument* document);
    // Binds the handle to the icon note; none: 0xD00000FA.
    unsigned long GetIcon(WYNote* note);
    // Binds the handle to the "Using" document; none: 0xD00000FA.
    unsigned long GetUsingDatabaseDocument(WYDocument* document);
    // ---- end of about, icon and using documents ---------------------------------------------
    // ---- Views and folders (forwarded to the body) -------------------------------------

    // A new shared folder of the name (1 to 63 bytes: WYERR_NULL_STRING, WYERR_STRING_TOO_LONG)
    // with the default design. With a handle it is opened there design only (wyview.h) and deleted
    // again when the handle is closed without a Save; without one it is stored at once.
    // WYERR_DATABASE_NOT_OPEN, the engine's status (a name in use).
    unsigned long CreateFolder(const WYString& name, WYViewFolder* folder = nullptr);
    // The same with the sharing option: 0 shared, 1 private (else WYERR_INVALID_PARAMETER).
    unsigned long CreateFolder(const WYString& name, unsigned long option, WYViewFolder* folder = nullptr);
    // The same with the design of the format, a view or folder of this or another database
    // (WYERR_NOTE_TYPE for another note record, WYERR_INVALID_PARAMETER for one without note ID).
    unsigned long CreateFolder(const WYString& name, unsigned long option, const WYNote& format,
                               WYViewFolder* folder = nullptr);
    // A new shared view of the name, as CreateFolder makes a folder.
    unsigned long CreateView(const WYString& name, WYViewFolder* view = nullptr);
    // The same with the sharing option (0 shared, 1 private).
    unsigned long CreateView(const WYString& name, unsigned long option, WYViewFolder* view = nullptr);
    // The same with the design of the format view or folder.
    unsigned long CreateView(const WYString& name, unsigned long option, const WYNote& format,
                             WYViewFolder* view = nullptr);
    // A copy of the view or folder under a new name (1 to 63 bytes): unsaved in the handle or
    // stored at once without one. A folder of another database gets its design, not its documents.
    unsigned long CreateViewFolder(const WYString& name, WYViewFolder& source, WYViewFolder* view = nullptr);
    // Deletes the view or folder of the name (WYERR_NULL_STRING for an empty name; the engine's
    // status when there is none).
    unsigned long DeleteViewFolder(const WYString& name);
    // Closes the handle, deletes its view or folder (a folder with its membership) and empties the
    // handle. One without note ID: WYERR_INVALID_PARAMETER.
    unsigned long DeleteViewFolder(WYViewFolder* view);
    // Binds the handle (a WYViewFolder or WYNote) to the default view; none: 0xD00000FA, another
    // handle WYERR_NOTE_TYPE.
    unsigned long GetDefaultViewFolder(WYNote* view);
    // Binds the handle to the view or folder of the name (its title or an alias; shared ones before
    // private ones), not opened: Open it (wyview.h) to read its entries or change its documents.
    // WYERR_DATABASE_NOT_OPEN, WYERR_NULL_STRING for an empty name, the engine's status when there
    // is none (ERR_NOTE_NOT_FOUND).
    unsigned long GetViewFolder(const WYString& name, WYViewFolder* view);
    // The same with the name as platform text.
    unsigned long GetViewFolder(const char* name, WYViewFolder* view);
    // Binds the handle to the view or folder of the note ID (as GetNote).
    unsigned long GetViewFolder(unsigned long noteID, WYViewFolder* view);
    // The same by universal ID.
    unsigned long GetViewFolder(const UNIVERSALNOTEID* unid, WYViewFolder* view);
    // Over an engine note the caller opened: GetNote (noteHandle, view).
    unsigned long GetViewFolder(void* noteHandle, WYViewFolder* view);
    // Every view of the database; none: 0xD00000FA and an empty array.
    unsigned long GetViews(WYViewFolderArray* array);
    // Every folder of the database; none: 0xD00000FA and an empty array.
    unsigned long GetFolders(WYViewFolderArray* array);
    // Every view and folder of the database; none: 0xD00000FA and an empty array.
    unsigned long GetViewFolders(WYViewFolderArray* array);
    // Moves the folder of the name into the parent folder of the name (both looked up as
    // GetViewFolder).
    unsigned long MoveFolder(const WYString& folder, const WYString& parent);
    // Moves the folder into the parent folder (handles that name them are enough;
    // WYERR_UNINITIALIZED_ARGUMENT for a null one).
    unsigned long MoveFolder(const WYViewFolder& folder, const WYViewFolder& parent);
    // 1 when a view or folder of the name exists, else 0. Throws WYERR_DATABASE_NOT_OPEN and
    // WYERR_NULL_STRING for an empty name.
    int ViewFolderExists(const WYString& name);
    // ---- end of views and folders -------------------------------------------------------

    // ---- Full text (forwarded to the body) -----------------------------------------------

    // Makes the full-text index of the database (wyftsearch.h: options, statistics may be null). It
    // holds the words of the documents' text, text-list and rich-text items (names not beginning
    // with "$"); a phrase is found inside one item, or one entry of a list, only. There are no stop
    // words: text is not used (docs/engine.md, "Full text").
    unsigned long CreateFTIndex(unsigned short options, const WYString& text, WYFTIndexStatistics* statistics = nullptr);
    // Brings the full-text index up to date; statistics may be null.
    unsigned long UpdateFTIndex(WYFTIndexStatistics* statistics = nullptr);
    // Deletes the full-text index.
    unsigned long DeleteFTIndex();
    // The index's option flags, into flags.
    unsigned long GetFTIndexFlags(unsigned short* flags);
    // When the index was last brought up to date, into when.
    unsigned long GetLastFTIndexed(WYDatetime* when);
    // 1 when the database has a full-text index, else 0; throws its failures.
    int IsFTIndexed();
    // The documents that match the full-text query, into result; nothing found: 0xD00000FA with an
    // empty result.
    unsigned long FTSearch(const WYString& query, WYDocumentArray* result);
    // The same with search options (wyftsearch.h).
    unsigned long FTSearch(const WYString& query, WYDocumentArray* result, const WYFTSearchOptions& options);
    // The same, searching only the documents of the array.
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
