// wynote.h - note records: the handle of a note record of a database (a document or a design
// element), the body behind an open note record with the bodies of its items, and note arrays
// (sets of note records of one database over an ID table).
#ifndef WYNOTE_H
#define WYNOTE_H

#include "wycommon.h"
#include "wydatabase.h"
#include "wyitem.h"
#include "wystring.h"
#include "npendrel_db.h"
#include "npendrel_sec.h"

#include <vector>

class WYAgent;
class WYAttachment;
class WYAttachmentArray;
class WYAttachmentBody;
class WYStorageElement;
class WYDatetime;
class WYDocument;
class WYFontStyle;
class WYFontTable;
class WYForm;
class WYIDTable;
class WYOLEObject;
class WYOLEObjectArray;
class WYOLEObjectBody;
struct WYOLEGUID;
typedef unsigned short WYOLECLIPBOARDFORMAT;
class WYSharedField;
class WYSubform;
class WYText;
class WYViewFolder;
class WYVFNavigator;

#define WYERR_DIFFERENT_DATABASE 0xC0000031UL  // "Specified note(s) and note array must be in the same database"
#define WYERR_FT_RESULT 0xC0000047UL           // "This operation cannot be performed on the result of a full-text search"
#define WYERR_EMPTY_COLLECTION 0xC0000056UL    // "Empty array, view/folder, or navigator passed to function"
#define WYERR_NOTE_SIZE 0xC000003EUL           // "Unable to calculate note size"

// The body of an open note record. It owns the engine note handle, caches the header, keeps
// one item body per item of the note record and the bodies of the item arrays handed out for
// it, and lives in its database body's object list. Constructors report their result through
// wyerror; the creator deletes a body whose status is not 0.
class WYAPI WYNoteBody : public WYBody {
public:
    // A new note record of the class in the open database.
    WYNoteBody(WYDatabaseBody* db, unsigned short noteClass, unsigned long* wyerror);
    // A body over an engine note that the caller has opened; the body takes it over.
    WYNoteBody(NOTEHANDLE hnote, WYDatabaseBody* db, unsigned long* wyerror);
    ~WYNoteBody() override;

    // Releases the item bodies and closes the engine note; 0xD00000FC when not open.
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    // A handle let go of the body, or (ItemHandleReleased) of one of its item bodies once its
    // own handles let it go: when no handle can reach the note record any more, its only
    // references being those of its own item bodies, it closes, which lets them go and itself
    // with them.
    void HandleReleased() override;
    void ItemHandleReleased();
    // The design name's alias and name from "$TITLE" (thrown failures).
    virtual WYString GetAlias();
    // True for bodies that their handle keeps when the note record closes.
    virtual int IsKeptOnClose() const { return 0; }
    virtual WYString GetName();
    virtual int IsModified();
    // Reopens the note record by its note ID; 0xD00000FD when it is open.
    virtual unsigned long Open(unsigned long flags);
    virtual unsigned long Save(unsigned short flags);
    // Before a copy is made of the open note record: writes what the body holds beyond its
    // items (a design kept in memory) and the item bodies' pending changes into the engine note,
    // as a save does before it stores; status.
    virtual unsigned long WriteForCopy() { return FlushItemBodies(); }
    // The body of a copy just made of another note record, not stored yet: drops what must stay
    // the source's own. With storeNow the copy is stored next as it stands, without a save of
    // the body. Status.
    virtual unsigned long MarkAsCopy(int storeNow) {
        (void)storeNow;
        return 0;
    }

    int IsOpen() const { return NoteHandle != NULLHANDLE; }
    // Called by a handle about to let go of the body (handlesLeaving 1), or once a handle has
    // let go of it (0): when no other handle holds a design note's body (only its own item
    // bodies, the parts it owns and array snapshots that no handle holds refer to it), the open
    // body is closed, so that it does not stay in its database until the database closes.
    void CloseIfLastHandle(std::uint32_t handlesLeaving = 1);
    // The engine note handle; 0xC000003B (thrown) when closed.
    NOTEHANDLE GetNoteHandle() const;
    unsigned long GetOpenFlags() const;
    NOTEID GetNoteID() const { return NoteID; }
    // The class, whole for 0x8008 and 0x8004, else without bit 0x8000.
    unsigned short GetNoteType() const;
    const ORIGINATORID* GetOriginatorID() const { return &OID; }
    const TIMEDATE* GetLastModifiedTimedate() const { return &LastModified; }
    WYDatabaseBody* GetDatabaseBody() const { return Database.GetDatabaseBody(); }
    // Writes the class into the open note record.
    void SetNoteClass(unsigned short noteClass);
    // Set by the database body on a view or folder it has just created.
    void SetDeleteAtClose(int on) { DeleteAtClose = on ? 1 : 0; }
    int GetDeleteAtClose() const { return DeleteAtClose; }
    // Flushes the items and gives the engine note to the caller; the body ends up empty.
    void HandOverNoteHandle();
    // True when the note record is a deletion stub in its database (thrown failures).
    int IsDeleted();
    // Name and alias from "$TITLE"; status.
    unsigned long GetTitleNameAndAlias(WYString* name, WYString* alias);
    // The note record carries a signature (thrown failures).
    int IsSigned();
    // Signatures of this class cover the items' data: documents, shared fields, forms
    // without "$ECLObject".
    int SignsAsData();
    // Signs the note record in memory with the user's ID; status.
    unsigned long Sign();

    // ---- Properties, encryption and signatures ------------------------------------------
    // Each needs the note record open (0xC000003B, thrown by those that give a value).
    // The first name of "$UpdatedBy", else of "From"; empty when there is none.
    WYString GetAuthor();
    // Creation time (bytes 8-15 of the universal ID), last access and first save in the file.
    WYDatetime GetCreated();
    WYDatetime GetLastAccessed();
    WYDatetime GetAddedToFile();
    // The bytes of every value (type words not counted) and of every attached object.
    unsigned long GetSize();
    // Names that the signature check gives.
    WYString GetSigner();
    WYString GetVerifier();
    unsigned short GetNotePrivileges();
    int IsEncrypted();
    // Decrypts the note record in memory with a key of the user's ID; status.
    unsigned long Decrypt();
    // Replaces the note record in memory with an encrypted copy (option 0 or 1); status.
    unsigned long Encrypt(WYENCRYPTOPTION option);
    // Writes the key names into "SecretEncryptionKeys", then encrypts for them; status.
    unsigned long Encrypt(const WYString& key);
    unsigned long Encrypt(const WYText& keys);
    // Removes the signature in memory; status.
    unsigned long Unsign();
    // The key of a decrypted note record (null otherwise); valid until the body closes.
    const DECRYPTION_KEY* GetDecryptionKey() const { return Decrypted ? &DecryptionKey : nullptr; }

    // ---- Attachments ("$FILE" items) --------------------------------------------------------
    // Each needs the note record open (0xC000003B; thrown by HasAttachment(s)). Names are keyed
    // by their file-name part (after the last backslash, slash or colon).
    unsigned long CreateAttachment(const WYString& path, int inRichText, const WYString& name, int compress,
                                   WYAttachment* result);
    // A copy of another attachment, under its own name or a new one.
    unsigned long CreateAttachment(const WYAttachment& source, const WYString* newName, WYItem* result);
    // An attachment of an existing database object.
    unsigned long CreateAttachment(const WYString& name, const WYStorageElement& element, unsigned short hostType,
                                   int inRichText, int readOnly, int isPrivate, WYItem* result);
    unsigned long CreateRTAttachment(const WYString& path, const WYString& name, WYItem* result);
    // An applet's file attached in place of the note record's attachment of that name, which
    // goes (with the objects that show it in rich text) only once the new file is in: a file
    // that cannot be attached leaves the old one as it was.
    unsigned long ReplaceRTAttachment(const WYString& path, const WYString& name, WYItem* result);
    // An attachment of a new, zero-filled database object of size bytes.
    unsigned long AllocateAttachment(const WYString& path, unsigned long size, unsigned short hostType, WYItem* result,
                                     const WYString& name, int inRichText, int readOnly, int isPrivate,
                                     unsigned short objectClass, unsigned short privileges);
    unsigned long AttachObject(const WYString& name, unsigned long objectID, unsigned long size,
                               unsigned short hostType, int inRichText, int readOnly, int isPrivate, WYItem* result);
    unsigned long GetAttachment(const WYString& name, WYItem* result);
    unsigned long GetAttachments(WYItemArray* array);
    int HasAttachment(const WYString& name);
    int HasAttachments();
    unsigned long DeleteAttachment(const WYString& name, int richText);
    unsigned long DeleteAttachment(WYAttachment* attachment, int richText);
    WYAttachmentBody* FindAttachmentBody(const WYString& name) const;
    // Attaches a disk file with the engine's encoding word; status.
    unsigned long AttachFile(const WYString& path, const WYString& name, unsigned short encoding, WYItem* result);
    // Writes the attachment, else the OLE object, of that name to the file path; status.
    unsigned long Detach(const WYString& name, const WYString& path);

    // ---- OLE objects ("$OLEOBJINFO" items with their storage) --------------------------------
    // Each needs the note record open (0xC000003B; thrown by HasOLEObject(s)). Storage names
    // are compared whole. An empty storage name leaves the naming to the engine.
    unsigned long CreateOLEObject(const WYString& path, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                  const WYString& fieldName, const WYString& userType, const WYString& storageName,
                                  WYItem* result);
    unsigned long CopyOLEObject(const WYOLEObject& source, const WYString& fieldName, const WYString& storageName,
                                WYOLEObject* result);
    unsigned long GetOLEObject(const WYString& name, WYItem* result);
    unsigned long GetOLEObjects(WYItemArray* array);
    int HasOLEObject(const WYString& name);
    int HasOLEObjects();
    unsigned long DeleteOLEObject(const WYString& name, int richText);
    unsigned long DeleteOLEObject(WYOLEObject* object, int richText);
    WYOLEObjectBody* FindOLEObjectBody(const WYString& name) const;

    // ---- Items of the note record -------------------------------------------------------
    unsigned long CreateItem(const WYString& name, WYItem* item, unsigned short flags, WYITEMOPTION option);
    unsigned long CreateItem(const WYString& name, unsigned long type, const void* value, unsigned long length,
                             unsigned short flags, WYITEMOPTION option, WYItem* result);
    unsigned long CreateItem(const WYItem& item, WYITEMOPTION option, WYItem* result);
    unsigned long CreateItem(const WYString& name, const WYItem& item, unsigned short flags, WYITEMOPTION option,
                             WYItem* result);
    unsigned long GetItem(const WYString& name, WYItem* item);
    int HasItem(const WYString& name);
    unsigned long GetItemType(const WYString& name);
    unsigned long GetItemCount();
    unsigned long GetItems(WYItemArray* array, unsigned long type);
    // Binds the array to a new snapshot of the item bodies of the library item type, or (a
    // nonzero bodyClass) of the body class; status of the snapshot.
    unsigned long ListItems(WYItemArray* array, unsigned long type, WYCLASSID bodyClass);
    unsigned long DeleteItem(const WYString& name) { return DeleteItem(name, 0); }
    // With acceptMissing, a name no item has is not an error.
    unsigned long DeleteItem(const WYString& name, int acceptMissing);
    unsigned long DeleteItem(WYItem* item);
    unsigned long DeleteAllItems();
    unsigned long RenameItem(const WYString& oldName, const WYString& newName);
    unsigned long RenameItem(WYItem& item, const WYString& newName);
    int HasLinks();

    // Services of the item machinery.
    WYItemBody* FindItemBody(const char* name, WORD length) const;
    WYItemBody* FindNoteLinkItemBody() const;
    WYItemBody* FindTypedItemBody(const char* name, WORD length, WORD type) const;
    unsigned long BindItem(BLOCKID item, WYItem* handle);
    // Binds the handle to a listed body: WYERR_INVALID_PARAMETER when the handle's class does
    // not read the body's class.
    unsigned long BindBody(WYItemBody* body, WYItem* handle);
    WYItemBody* MakeItemBody(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    // The same for an item whose name the caller has just read or written (the body takes it
    // instead of asking the engine).
    WYItemBody* MakeItemBody(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size, const char* name,
                             WORD nameLength);
    WYItemBody* MakeNewItemBody(unsigned long libraryType, BLOCKID item, WORD type, WORD flags, BLOCKID value,
                                DWORD size);
    // The name of the item a body is being made for by MakeItemBody with a name; null for
    // any other item.
    const char* GetKnownItemName(BLOCKID item, WORD* length) const;
    // The address of an engine memory block of the note's values, kept from one lock while
    // the engine moves and frees no memory; null when the block cannot be locked.
    const unsigned char* PeekEngineMemory(MEMHANDLE block);
    WYItemBody* MakeCompositeItemBody(BLOCKID item, WORD flags, BLOCKID value, DWORD size);
    // Appends an empty item of the engine type; the new item's block, its value block and the
    // value's size (each may be null).
    unsigned long CreateEmptyItem(const WYString& name, WORD type, WORD flags, BLOCKID* item = nullptr,
                                  BLOCKID* value = nullptr, DWORD* size = nullptr);
    unsigned long AddItemBody(WYItemBody* body);
    unsigned long RemoveItemBody(WYItemBody* body);
    // Readies the item bodies of a note record just opened: they are made when first asked
    // for (GetItem makes the body of the item it finds; anything else that needs the list
    // makes every one, in stored order).
    unsigned long LoadItemBodies();
    // Makes the bodies not made yet, so that the list holds one per item in stored order;
    // status.
    unsigned long MakeDeferredBodies();
    unsigned long ResyncItemBodies();
    unsigned long FlushItemBodies();
    void ReleaseItemBodies();
    unsigned long GetFirstItem(BLOCKID* item, WORD* type, WORD* flags, BLOCKID* value, DWORD* size) const;
    unsigned long GetNextItem(BLOCKID previous, BLOCKID* item, WORD* type, WORD* flags, BLOCKID* value,
                              DWORD* size) const;
    unsigned long FindUnboundItem(const char* name, WORD length, BLOCKID* item, WORD* type, BLOCKID* value,
                                  DWORD* size) const;
    // The last item of the name (the one just appended); engine status.
    unsigned long FindLastItem(const char* name, WORD length, BLOCKID* item, WORD* type, BLOCKID* value,
                               DWORD* size) const;
    unsigned long CopyValueBlock(BLOCKID source, DWORD size, BLOCKID* copy) const;
    // The item kind and engine type a typed item handle class asks for; either may be null.
    static void GetItemTypeForClass(WYCLASSID cls, unsigned long* kind, unsigned short* type);
    unsigned long AddArrayBody(WYItemArrayBody* array);
    // These make the bodies not made yet first (failures thrown).
    const WYObjectList& GetItemBodies() const { return Bodies(); }
    unsigned long GetAttachmentCount() const {
        Bodies();
        return AttachmentCount;
    }
    WYItemBody* GetFontTableBody() const {
        Bodies();
        return FontTable;
    }
    // The note's font table ("$Fonts"): 0xD00000FA (out null) when the note has none.
    unsigned long GetFontTable(WYFontTable* table);
    // Enters a style's custom face into the note's font table (made when missing) and points
    // the style at the table's id for it; standard faces are left alone.
    unsigned long RegisterFontFace(WYFontStyle* style);
    // An attachment or OLE object of this note record whose object an edit took out of rich
    // text: deleted from the open note record unless a rich-text item of it still shows its
    // name (the stored data go with the next save); one already gone is left alone; status.
    unsigned long DeleteDataNoLongerShown(const WYItem& data);
    // The same deletion, made by the next save (for data an edit could not delete at once).
    void RemoveDataAtSave(const WYItem& data);

protected:
    // The database's key-name encryption puts the modified flag back.
    friend class WYDatabaseBody;
    // Documents bind their parent and form handles (BindNote).
    friend class WYDocument;
    friend class WYRichTextBody;  // reads the further segments of its item
    // The common start of both constructors.
    void Setup(WYDatabaseBody* db);
    // Reads note ID, originator ID, modified time and, with withClass, the class from the
    // open note; the engine's status (nothing changes on a failure).
    unsigned long ReadIdentity(int withClass);
    // After a failed open: lets the item bodies go and closes the engine note; the status.
    unsigned long AbandonOpen(unsigned long status);
    // 0 when open, else the status for operations on a closed note record.
    unsigned long CheckOpen() const { return NoteHandle ? 0 : 0xC000003BUL; }
    void MarkModified() { Modified = 1; }
    // The body-level deletion of one listed body (engine item, segments, list); status.
    unsigned long DeleteItemBody(WYItemBody* body);
    // The further stored items (segments) of a composite item's name that follow it; the
    // engine's status.
    unsigned long GetSegments(const WYItemBody* body, std::vector<BLOCKID>* segments) const;
    unsigned long RenameItemBody(WYItemBody* body, const WYString& newName);
    // Appends a copy of an attachment item, with a copy of its object, under the name and
    // flags; the new item's block, its value block and the value's size; the engine's status.
    unsigned long CopyAttachmentItem(WYItemBody* source, const char* name, WORD length, WORD flags, BLOCKID* item,
                                     BLOCKID* value, DWORD* size);
    // The existing-name rules shared by the creation forms; status. Replaced items stay until
    // the new one is made (DropReplacedItems).
    unsigned long ApplyOption(const WYString& name, WYITEMOPTION option, unsigned long libraryType);
    // Deletes the items of the name that stand before the new item's body; status.
    unsigned long DropReplacedItems(const WYString& name, WYItemBody* made);
    // Binds a note handle to the note record of that ID in the database (not opened; the
    // handle's class rules apply and throw).
    static void BindNote(WYNote* note, WYDatabaseBody* db, unsigned long noteID);

    // The list of item bodies, every body made (failures thrown).
    WYObjectList& Bodies() {
        if (BodiesDeferred) MakeDeferredOrThrow();
        return ListedBodies;
    }
    const WYObjectList& Bodies() const { return const_cast<WYNoteBody*>(this)->Bodies(); }

    std::uint32_t AttachmentCount = 0;
    std::uint32_t OLEObjectCount = 0;
    WYDatabase Database;
    std::int32_t DeleteAtClose = 0;
    std::int32_t Modified = 0;
    std::int32_t HandedOver = 0;
    WYItemBody* FontTable = nullptr;
    TIMEDATE LastModified = {};
    std::int32_t Decrypted = 0;
    NOTEHANDLE NoteHandle = NULLHANDLE;
    NOTEID NoteID = 0;
    std::uint16_t Class = 0;
    WYObjectList ArrayBodies;
    std::uint32_t OpenFlags = 0;
    ORIGINATORID OID = {};
    std::int32_t Signed = 0;
    DECRYPTION_KEY DecryptionKey = {};

protected:
    // Whether the body closes once no handle reaches it (documents: a program makes and lets go
    // of them by the thousand), and its close then, as its destruction would close it. Design
    // notes close by CloseIfLastHandle instead, which keeps one open while a part bound to it
    // (its code, a column) is held.
    virtual bool ClosesWhenUnreached() const { return false; }
    virtual unsigned long CloseUnreached() { return Close(); }
    // The references on the body that parts it owns hold and no handle outside reaches (a
    // view's own navigator): CloseIfLastHandle counts them as the body's own.
    virtual std::uint32_t ReferencesOfOwnParts() const { return 0; }

private:
    WYNoteBody(const WYNoteBody&) = delete;
    WYNoteBody& operator=(const WYNoteBody&) = delete;

    // True when the body's references are all those its listed item bodies hold, and nothing
    // but the list refers to those.
    bool HeldOnlyByItsItems() const;
    void CloseWhenUnreached();
    // A handle of the body itself let go of it.
    bool LetGo = false;

    // CreateOLEObject with the record's storage format, flags and format version given.
    unsigned long CreateOLEObject(const WYString& path, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                  const WYString& fieldName, const WYString& userType, const WYString& storageName,
                                  WORD storageFormat, DWORD flags, WORD formatVersion, WYItem* result);

    // The save's first step: the data RemoveDataAtSave holds that no rich-text item shows
    // any more is deleted; status (what is not deleted yet waits for the next save).
    unsigned long RemoveDataNoLongerShown();
    std::vector<WYItem> RemovedFromRichText;

    // The item bodies made so far: one per item (further segments of a composite item left
    // out) once every body is made, else the bodies GetItem made.
    WYObjectList ListedBodies;
    // Bodies not made yet: the item headers GetItem finds names in (read at the open, again
    // after a body left the list) with the body made for each, valid while the engine reports
    // the item-list version of the open.
    bool BodiesDeferred = false;
    bool HeadersRead = false;
    DWORD DeferredVersion[2] = {0, 0};
    std::vector<ITEM_HEADER> Headers;
    std::vector<WYItemBody*> HeaderBodies;
    // The body of the first item of the name made from the headers and bound to the handle;
    // false (nothing done) when the headers cannot answer, the caller then makes every body.
    bool GetDeferredItem(const char* name, WORD length, WYItem* item, unsigned long* status);
    // The walk that makes every body of a note record just opened.
    unsigned long LoadAllItemBodies();
    // ResyncItemBodies once every body is made.
    unsigned long ResyncListedBodies();
    void DropHeaders();
    STATUS ReadHeaders();
    void MakeDeferredOrThrow();

    // Names the item whose body is being made, for the time the scope lives.
    class KnownNameScope;
    // The item MakeItemBody with a name is making a body for, and that name.
    BLOCKID KnownItem = {0, 0};
    const char* KnownItemName = nullptr;
    WORD KnownItemNameLength = 0;

    // The listed bodies in the stored order of their items (further segments of a composite
    // item left out), made when the bodies were last loaded or re-synchronised, and the
    // engine's item-list version then. GetItem finds names there while the engine reports
    // the same version; any change to the list of bodies drops it.
    std::vector<WYItemBody*> ItemIndex;
    DWORD ItemIndexVersion[2] = {0, 0};
    bool ItemIndexValid = false;
    // The block PeekEngineMemory gave last, its address and the engine's memory-move version
    // then.
    MEMHANDLE PeekedBlock = NULLHANDLE;
    const unsigned char* PeekedAddress = nullptr;
    DWORD PeekedVersion[2] = {0, 0};
    void DropItemIndex() {
        ItemIndexValid = false;
        ItemIndex.clear();
    }
    void KeepItemIndex(std::vector<WYItemBody*>&& bodies, const DWORD version[2]);
    // The body of the first item of the name from the index; *known is false when the index
    // cannot tell (the engine is asked then).
    WYItemBody* FindIndexedItem(const char* name, WORD length, bool* known);
};

class WYItemArray;

// The handle of a note record. Besides the body it caches the note record's database, note
// ID (bit 31: a deletion stub), class, originator ID and modified time, so that it answers
// identity questions while closed and opens the note record on the first Open.
class WYAPI WYNote : public WYSmartPtr {
public:
    WYNote();
    WYNote(const WYNote& other);
    ~WYNote();
    WYNote& operator=(const WYNote& other);

    WYCLASSID GetClassID() const override;
    // Null: class 0 and bit 31 of the note ID clear.
    int IsNull() const override;
    virtual unsigned long Close();
    virtual unsigned long Open(unsigned long openFlags);

    int IsOpen() const;
    WYDatabase GetDatabase() const { return Database; }
    NOTEID GetNoteID() const;
    unsigned short GetNoteType() const;
    const ORIGINATORID* GetOriginatorID() const;
    const UNIVERSALNOTEID* GetUniversalID() const;
    WYDatetime GetLastModified() const;
    int IsDeleted() const;
    // Gives the engine note to the caller, who closes it; the handle becomes null.
    NOTEHANDLE GetNoteHandle();

    // Forwarded to the open note record's body: 0xC000001E for a handle that names no note
    // record, 0xC000003B for one without a body (thrown by operations that give a value).
    unsigned long CreateItem(const WYString& name, WYItem* item, unsigned short flags, WYITEMOPTION option);
    unsigned long CreateItem(const WYString& name, unsigned long type, void* value, unsigned long length,
                             unsigned short flags, WYITEMOPTION option, WYItem* result);
    unsigned long CreateItem(const WYItem& item, WYITEMOPTION option, WYItem* result);
    unsigned long CreateItem(const WYString& name, const WYItem& item, unsigned short flags, WYITEMOPTION option,
                             WYItem* result);
    unsigned long DeleteAllItems();
    unsigned long DeleteItem(const WYString& name);
    unsigned long DeleteItem(WYItem* item);
    unsigned long RenameItem(const WYString& oldName, const WYString& newName);
    unsigned long RenameItem(WYItem& item, const WYString& newName);
    unsigned long GetItem(const WYString& name, WYItem* item);
    unsigned long GetItems(WYItemArray* array, unsigned long type);
    unsigned long GetItemCount();
    unsigned long GetItemType(const WYString& name);
    int HasItem(const WYString& name);
    int HasLinks();
    WYString GetName();
    WYString GetAlias();
    int IsModified();
    unsigned long Save(unsigned short flags);

    // Properties, encryption and signatures of the open note record (see WYNoteBody).
    unsigned long Decrypt();
    unsigned long Encrypt(WYENCRYPTOPTION option);
    unsigned long Encrypt(const WYString& key);
    unsigned long Encrypt(const WYText& keys);
    unsigned long Sign();
    unsigned long Unsign();
    unsigned long Detach(const WYString& name, const WYString& path);

    // Attachments of the open note record (see WYNoteBody).
    unsigned long CreateAttachment(const WYString& path, const WYString& name, int compress, WYAttachment* result);
    unsigned long CreateAttachment(const WYString& path, WYAttachment* result) {
        return CreateAttachment(path, WYString(), 1, result);
    }
    unsigned long CreateAttachment(const WYAttachment& source, WYAttachment* result);
    unsigned long CreateAttachment(const WYAttachment& source, const WYString& name, WYAttachment* result);
    unsigned long GetAttachment(const WYString& name, WYAttachment* result);
    unsigned long GetAttachments(WYAttachmentArray* array);
    int HasAttachment(const WYString& name);
    int HasAttachments();
    unsigned long DeleteAttachment(const WYString& name, int richText);
    unsigned long DeleteAttachment(WYAttachment* attachment, int richText);

    // OLE objects of the open note record (see WYNoteBody).
    unsigned long CreateOLEObject(const WYString& path, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                  const WYString& fieldName, const WYString& userType, const WYString& storageName,
                                  WYOLEObject* result);
    unsigned long GetOLEObject(const WYString& name, WYOLEObject* result);
    unsigned long GetOLEObjects(WYOLEObjectArray* array);
    int HasOLEObject(const WYString& name);
    int HasOLEObjects();
    unsigned long DeleteOLEObject(const WYString& name, int richText);
    unsigned long DeleteOLEObject(WYOLEObject* object, int richText);
    int IsEncrypted();
    int IsSigned();
    WYString GetAuthor();
    WYDatetime GetCreated();
    WYDatetime GetLastAccessed();
    WYDatetime GetAddedToFile();
    WYString GetSigner();
    WYString GetVerifier();
    unsigned long GetSize();

protected:
    friend class WYItemArrayBody;
    friend class WYItemBody;
    friend class WYNoteArray;
    friend class WYNoteBody;
    // The paged file of an OLE object's storage allocates its attachments through the body.
    friend class WYExtendableFile;
    // The database's note-record operations bind, empty and open handles.
    friend class WYDatabase;
    friend class WYDatabaseBody;

    WYNote(WYDatabaseBody* db, unsigned long noteID);
    WYNote& operator=(WYNoteBody* body);
    void Assign(WYDatabaseBody* db, unsigned long noteID);
    void Assign(WYDatabaseBody* db, const UNIVERSALNOTEID* unid);
    // Wraps an engine note that the caller has opened (the body takes it over).
    void AssignNoteHandle(WYDatabaseBody* db, NOTEHANDLE noteHandle);
    void SetIDTable(WYIDTable* table);
    WYIDTable* GetIDTable() const { return IDTable; }
    int IsDeletionStub() const { return (NoteID & NOTEID_DELETED_MASK) != 0; }
    WYDatabaseBody* GetDatabaseBody() const { return Database.GetDatabaseBody(); }
    WYNoteBody* GetNoteBody() const { return static_cast<WYNoteBody*>(Body); }

    virtual unsigned long CreateNoteBody(unsigned long openFlags, unsigned long viewFlags, int useViewFlags);
    virtual unsigned long CreateNoteBody(unsigned long openFlags);
    // The class rules of derived handles; they throw 0xC000003D.
    virtual void ValidateNoteType(unsigned short noteClass);
    virtual void ValidateNoteType(const WYNoteBody* body);
    virtual void ValidateNoteType(const WYNote& note);
    // Makes and takes the body of the note record open under noteHandle; status.
    unsigned long CreateNoteBody(WYDatabaseBody* db, unsigned short noteClass, NOTEHANDLE noteHandle,
                                 unsigned long viewFlags, int useViewFlags);
    // True when the form note's "$Flags" text holds "U" (thrown 0xC0000024 when unreadable).
    static int IsSubform(NOTEHANDLE noteHandle);
    // The forwarding checks: 0, 0xC000001E or 0xC000003B.
    unsigned long CheckBody() const;
    // The body, after those checks (thrown).
    WYNoteBody* RequireBody() const;

private:
    // ValidateNoteType on the cached note class, or on a body made for the handle, as a status.
    unsigned long CheckNoteType();
    unsigned long CheckNoteType(const WYNoteBody* body);
    // Drops the body's registration in the handle's ID table, if any.
    void ForgetInIDTable(WYNoteBody* body);
    // Before the handle takes another body (or none): the body it lets go is closed when no
    // other handle holds it.
    void LetGoOfBody(const WYBody* next);
    // Reads originator ID, modified time and class by note ID; true for a deletion stub.
    bool ReadInfoById(WYDatabaseBody* db, unsigned long noteID);
    void Reset();

    WYDatabase Database;
    WYIDTable* IDTable = nullptr;  // counted reference
    NOTEID NoteID = 0;
    TIMEDATE Modified = {};
    std::uint16_t Class = 0;
    ORIGINATORID OID = {};
};

// A set of note records of one database: a handle over a WYIDTable body.
class WYAPI WYNoteArray : public WYSmartPtr {
public:
    WYNoteArray();
    explicit WYNoteArray(const WYDatabase& db);
    // The documents of a view or navigator as they are now (a null one gives a null array);
    // failures are thrown.
    explicit WYNoteArray(const WYViewFolder& view);
    explicit WYNoteArray(const WYVFNavigator& navigator);
    WYNoteArray(const WYNoteArray& other);
    virtual ~WYNoteArray();
    WYNoteArray& operator=(const WYNoteArray& other);

    WYCLASSID GetClassID() const override;
    WYPendrelSession* GetSession() const override;

    // The ID-table forms take an engine ID table (DHANDLE); they are named apart from
    // Add(noteID) so that a 32-bit note ID never meets the table overload. The forms with a
    // void* take the table handle's value carried in a pointer
    // (reinterpret_cast<void*>(std::uintptr_t(idtable))) and call them; a value wider than
    // 32 bits counts as null (0xC0000019).
    unsigned long Add(void* idtable);
    unsigned long Remove(void* idtable);
    virtual unsigned long AddIDTable(DHANDLE idtable);
    virtual unsigned long Add(const WYNoteArray& other);
    virtual unsigned long Add(unsigned long noteID);
    virtual unsigned long Add(const WYNote& note);
    // The documents of a view or navigator of the array's database.
    virtual unsigned long Add(const WYVFNavigator& navigator);
    virtual unsigned long Add(const WYViewFolder& view);
    virtual unsigned long Copy(WYNoteArray* target) const;
    virtual int Contains(unsigned long noteID) const;
    virtual int Contains(const WYNote& note) const;
    virtual unsigned long RemoveIDTable(DHANDLE idtable);
    virtual unsigned long Remove(const WYNoteArray& other);
    virtual unsigned long Remove(unsigned long noteID);
    virtual unsigned long Remove(const WYNote& note);
    virtual unsigned long Remove(const WYVFNavigator& navigator);
    virtual unsigned long Remove(const WYViewFolder& view);
    virtual unsigned long RemoveAll();

    unsigned long GetCount() const;
    unsigned long GetNoteID(unsigned long index) const;
    WYNote operator[](unsigned long index) const;
    WYDatabase GetDatabase() const { return Database; }

protected:
    friend class WYDatabaseBody;
    friend class WYDocument;
    friend class WYDocumentBody;
    friend class WYViewFolderBody;
    DHANDLE GetIDTable() const;
    WYDatabaseBody* GetDatabaseBody() const { return Database.GetDatabaseBody(); }
    WYIDTable* GetTable() const;
    void CreateWYIDTable(DHANDLE idtable);
    void Assign(WYDatabaseBody* db, WYIDTable* table, unsigned short noteClass);
    // Fills note with the member at index (its handle type's checks apply).
    void GetNote(unsigned long index, WYNote* note) const;
    // 0 when the array can change, else its status.
    unsigned long CheckChangeable() const;
    int IsFTResult() const;
    // The navigator a view's documents are read through (its failures thrown), and the ID
    // table of a view's or navigator's documents (one of the two given) for a change of this
    // array; status.
    static WYVFNavigator ViewNavigator(const WYViewFolder& view);
    unsigned long SourceTable(const WYViewFolder* view, const WYVFNavigator* navigator, DHANDLE* table) const;

    WYDatabase Database;
    std::uint16_t NoteClass = 0;
};

class WYAPI WYAgentArray : public WYNoteArray {
public:
    WYAgentArray() = default;
    WYAgentArray(const WYAgentArray& other) : WYNoteArray(other) {}
    WYAgentArray& operator=(const WYAgentArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;
    WYAgent operator[](unsigned long index) const;
};

class WYAPI WYDocumentArray : public WYNoteArray {
public:
    WYDocumentArray() = default;
    WYDocumentArray(const WYDocumentArray& other) : WYNoteArray(other) {}
    WYDocumentArray& operator=(const WYDocumentArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;
    WYDocument operator[](unsigned long index) const;
    // True when the array holds the result of a full-text search.
    int IsFTSearch() const;

private:
    unsigned long GetFTSearchScore(unsigned long index) const;
};

class WYAPI WYFormArray : public WYNoteArray {
public:
    WYFormArray() = default;
    WYFormArray(const WYFormArray& other) : WYNoteArray(other) {}
    WYFormArray& operator=(const WYFormArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;
    WYForm operator[](unsigned long index) const;
};

class WYAPI WYViewFolderArray : public WYNoteArray {
public:
    WYViewFolderArray() = default;
    WYViewFolderArray(const WYViewFolderArray& other) : WYNoteArray(other) {}
    WYViewFolderArray& operator=(const WYViewFolderArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;
    WYViewFolder operator[](unsigned long index) const;
};

class WYAPI WYSharedFieldArray : public WYNoteArray {
public:
    WYSharedFieldArray() = default;
    WYSharedFieldArray(const WYSharedFieldArray& other) : WYNoteArray(other) {}
    WYSharedFieldArray& operator=(const WYSharedFieldArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;
    WYSharedField operator[](unsigned long index) const;
};

class WYAPI WYSubformArray : public WYNoteArray {
public:
    WYSubformArray() = default;
    WYSubformArray(const WYSubformArray& other) : WYNoteArray(other) {}
    WYSubformArray& operator=(const WYSubformArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;
    WYSubform operator[](unsigned long index) const;
};

#endif
