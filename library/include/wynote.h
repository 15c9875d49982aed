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
// The display format of an OLE object (a clipboard format word), as wyoleobj.h declares it.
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
// wyerror; the creator deletes a body whose status is not 0. Programs use it through WYNote
// and its derived handles; its members not named there serve the library. Operations on a
// closed note record give WYERR_NOTE_NOT_OPEN (0xC000003B), thrown by those that give a
// value.
class WYAPI WYNoteBody : public WYBody {
public:
    // A new note record of the class in the open database.
    WYNoteBody(WYDatabaseBody* db, unsigned short noteClass, unsigned long* wyerror);
    // A body over an engine note that the caller has opened; the body takes it over.
    WYNoteBody(NOTEHANDLE hnote, WYDatabaseBody* db, unsigned long* wyerror);
    // Closes the note record (changes not saved are lost) and leaves the database's object list.
    ~WYNoteBody() override;

    // Releases the item bodies and closes the engine note; 0xD00000FC when not open.
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNOTEBODY.
    // A handle let go of the body, or (ItemHandleReleased) of one of its item bodies once its
    // own handles let it go: when no handle can reach the note record any more, its only
    // references being those of its own item bodies, it closes, which lets them go and itself
    // with them.
    // @{
    void HandleReleased() override;
    void ItemHandleReleased();
    // @}
    // The design name's alias and name from "$TITLE" (thrown failures).
    virtual WYString GetAlias();
    // True for bodies that their handle keeps when the note record closes.
    virtual int IsKeptOnClose() const { return 0; }
    // The design name of a design note (the first part of "$TITLE"); empty for a document. Failures
    // are thrown.
    virtual WYString GetName();
    // TRUE when the note record or one of its items has changed since it was opened or saved.
    virtual int IsModified();
    // Reopens the note record by its note ID; 0xD00000FD when it is open.
    virtual unsigned long Open(unsigned long flags);
    // Writes the item bodies' changes into the note record and stores it in the database; flags are
    // the engine's update flags. WYERR_NOTE_NOT_OPEN, else the engine's status. A signed note
    // record is signed again.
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

    // TRUE while the body holds an engine note.
    int IsOpen() const { return NoteHandle != NULLHANDLE; }
    // Called by a handle about to let go of the body (handlesLeaving 1), or once a handle has
    // let go of it (0): when no other handle holds a design note's body (only its own item
    // bodies, the parts it owns and array snapshots that no handle holds refer to it), the open
    // body is closed, so that it does not stay in its database until the database closes.
    void CloseIfLastHandle(std::uint32_t handlesLeaving = 1);
    // The engine note handle; 0xC000003B (thrown) when closed.
    NOTEHANDLE GetNoteHandle() const;
    // The flags the note record was opened with; throws WYERR_NOTE_NOT_OPEN when closed.
    unsigned long GetOpenFlags() const;
    // The note ID (0 for a note record never saved).
    NOTEID GetNoteID() const { return NoteID; }
    // The class, whole for 0x8008 and 0x8004, else without bit 0x8000.
    unsigned short GetNoteType() const;
    // The originator ID (its first 16 bytes are the universal ID); valid while the body lives.
    const ORIGINATORID* GetOriginatorID() const { return &OID; }
    // The last-modified time as last read from the engine; valid while the body lives.
    const TIMEDATE* GetLastModifiedTimedate() const { return &LastModified; }
    // The body of the note record's database.
    WYDatabaseBody* GetDatabaseBody() const { return Database.GetDatabaseBody(); }
    // Writes the class into the open note record.
    void SetNoteClass(unsigned short noteClass);
    // Set by the database body on a view or folder it has just created.
    void SetDeleteAtClose(int on) { DeleteAtClose = on ? 1 : 0; }
    // TRUE when the note record is deleted from its database at its close unless saved before.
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
    // @{
    WYDatetime GetCreated();
    WYDatetime GetLastAccessed();
    WYDatetime GetAddedToFile();
    // @}
    // The bytes of every value (type words not counted) and of every attached object;
    // WYERR_NOTE_SIZE (0xC000003E) thrown when an object's size cannot be had.
    unsigned long GetSize();
    // The name that signed the note record, and the name that certified the signer, as the
    // signature check gives them; the check's failure is thrown (an unsigned note record).
    // @{
    WYString GetSigner();
    WYString GetVerifier();
    // @}
    // The note record's privileges word (header member 5).
    unsigned short GetNotePrivileges();
    // TRUE when the note record is encrypted.
    int IsEncrypted();
    // Decrypts the note record in memory with a key of the user's ID; status.
    unsigned long Decrypt();
    // Replaces the note record in memory with an encrypted copy (option 0 or 1, else
    // WYERR_INVALID_PARAMETER); the copy replaces the stored one at the next save. Status.
    unsigned long Encrypt(WYENCRYPTOPTION option);
    // Writes the key names into "SecretEncryptionKeys", then encrypts for them; an empty key
    // (or first key) gives WYERR_NULL_STRING, an empty list WYERR_UNINITIALIZED_ARGUMENT.
    // Status.
    // @{
    unsigned long Encrypt(const WYString& key);
    unsigned long Encrypt(const WYText& keys);
    // @}
    // Removes the signature in memory; status.
    unsigned long Unsign();
    // The key of a decrypted note record (null otherwise); valid until the body closes.
    const DECRYPTION_KEY* GetDecryptionKey() const { return Decrypted ? &DecryptionKey : nullptr; }

    // ---- Attachments ("$FILE" items) --------------------------------------------------------
    // Each needs the note record open (0xC000003B; thrown by HasAttachment(s)). Names are keyed
    // by their file-name part (after the last backslash, slash or colon).

    // Attaches the file at path under name (empty: the file's name), compressed when compress
    // is nonzero, marked as shown in rich text when inRichText is; result (may be null) is
    // bound to it. WYERR_NULL_STRING for an empty path, WYERR_ITEM_EXISTS (0xC0000041) for a
    // name the note record already has, WYERR_INVALID_PARAMETER for a name of no file-name
    // part.
    unsigned long CreateAttachment(const WYString& path, int inRichText, const WYString& name, int compress,
                                   WYAttachment* result);
    // A copy of another attachment, under its own name or a new one.
    unsigned long CreateAttachment(const WYAttachment& source, const WYString* newName, WYItem* result);
    // An attachment of an existing database object.
    unsigned long CreateAttachment(const WYString& name, const WYStorageElement& element, unsigned short hostType,
                                   int inRichText, int readOnly, int isPrivate, WYItem* result);
    // Attaches the file at path under name (empty: the file's name) as an attachment that rich
    // text shows; statuses as CreateAttachment.
    unsigned long CreateRTAttachment(const WYString& path, const WYString& name, WYItem* result);
    // An applet's file attached in place of the note record's attachment of that name, which
    // goes (with the objects that show it in rich text) only once the new file is in: a file
    // that cannot be attached leaves the old one as it was.
    unsigned long ReplaceRTAttachment(const WYString& path, const WYString& name, WYItem* result);
    // An attachment of a new, zero-filled database object of size bytes.
    unsigned long AllocateAttachment(const WYString& path, unsigned long size, unsigned short hostType, WYItem* result,
                                     const WYString& name, int inRichText, int readOnly, int isPrivate,
                                     unsigned short objectClass, unsigned short privileges);
    // Appends a "$FILE" item for the database object of the ID and size under name;
    // WYERR_ITEM_EXISTS for a name the note record already has. Status.
    unsigned long AttachObject(const WYString& name, unsigned long objectID, unsigned long size,
                               unsigned short hostType, int inRichText, int readOnly, int isPrivate, WYItem* result);
    // Binds result to the attachment of the name: WYERR_NO_MATCH (0xC0000003) when there is
    // none, WYERR_NULL_STRING for an empty name, WYERR_NULL_POINTER for a null result.
    unsigned long GetAttachment(const WYString& name, WYItem* result);
    // Binds the array to the note record's attachments; WYWARN_NOT_FOUND (0xD00000FA) and an
    // empty array when there are none, WYERR_NULL_POINTER for a null array.
    unsigned long GetAttachments(WYItemArray* array);
    // TRUE when the note record has an attachment of the name; throws WYERR_NULL_STRING for an
    // empty name.
    int HasAttachment(const WYString& name);
    // TRUE when the note record has an attachment.
    int HasAttachments();
    // Deletes the attachment of the name, or the one given, with its object; with richText
    // the attachment hotspots of that name go from the rich-text items too. WYERR_NO_MATCH
    // when there is none; for a handle: WYERR_NULL_POINTER, WYERR_UNINITIALIZED_ARGUMENT for a
    // null one, WYERR_INVALID_PARAMETER for one that is no WYAttachment.
    // @{
    unsigned long DeleteAttachment(const WYString& name, int richText);
    unsigned long DeleteAttachment(WYAttachment* attachment, int richText);
    // @}
    // The body of the attachment of the name (its file-name part), or null.
    WYAttachmentBody* FindAttachmentBody(const WYString& name) const;
    // Attaches a disk file with the engine's encoding word; status.
    unsigned long AttachFile(const WYString& path, const WYString& name, unsigned short encoding, WYItem* result);
    // Writes the attachment, else the OLE object, of that name to the file path; status.
    unsigned long Detach(const WYString& name, const WYString& path);

    // ---- OLE objects ("$OLEOBJINFO" items with their storage) --------------------------------
    // Each needs the note record open (0xC000003B; thrown by HasOLEObject(s)). Storage names
    // are compared whole. An empty storage name leaves the naming to the engine.

    // Makes an OLE object of the file at path: its storage attachment under storageName, the
    // class identifier, clipboard format, rich-text item name (fieldName, empty for none) and
    // user type; result (may be null) is bound to it. WYERR_NULL_STRING for an empty path,
    // WYERR_ITEM_EXISTS for a storage name in use, else the engine's status.
    unsigned long CreateOLEObject(const WYString& path, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                  const WYString& fieldName, const WYString& userType, const WYString& storageName,
                                  WYItem* result);
    // Copies an OLE object of another note record, with its storage, into this one under the
    // storage name and field name; a failure leaves this note record as it was.
    // WYERR_ITEM_EXISTS for an empty storage name or one in use, WYERR_UNINITIALIZED_ARGUMENT
    // for a null source, WYERR_OLE_COPY (0xC00000E8) when the storage cannot be copied.
    unsigned long CopyOLEObject(const WYOLEObject& source, const WYString& fieldName, const WYString& storageName,
                                WYOLEObject* result);
    // Binds result to the OLE object of the storage name: WYERR_NO_MATCH when there is none,
    // WYERR_NULL_STRING for an empty name, WYERR_NULL_POINTER for a null result.
    unsigned long GetOLEObject(const WYString& name, WYItem* result);
    // Binds the array to the note record's OLE objects; WYWARN_NOT_FOUND and an empty array
    // when there are none, WYERR_NULL_POINTER for a null array.
    unsigned long GetOLEObjects(WYItemArray* array);
    // TRUE when the note record has an OLE object of the storage name; throws
    // WYERR_NULL_STRING for an empty name.
    int HasOLEObject(const WYString& name);
    // TRUE when the note record has an OLE object.
    int HasOLEObjects();
    // Deletes the OLE object of the storage name, or the one given, with its storage; with
    // richText the objects showing it go from the rich-text items too. WYERR_NO_MATCH when
    // there is none; for a handle: WYERR_NULL_POINTER, WYERR_UNINITIALIZED_ARGUMENT for a null
    // one, WYERR_INVALID_PARAMETER for one that is no WYOLEObject.
    // @{
    unsigned long DeleteOLEObject(const WYString& name, int richText);
    unsigned long DeleteOLEObject(WYOLEObject* object, int richText);
    // @}
    // The body of the OLE object of the storage name, or null.
    WYOLEObjectBody* FindOLEObjectBody(const WYString& name) const;

    // ---- Items of the note record -------------------------------------------------------
    // What WYNote's members of the same names do (the statuses are given there).

    // Creates an empty item of the kind of item's class (text, numbers, date/times, rich text,
    // note links, font table, actions) and binds item to it.
    unsigned long CreateItem(const WYString& name, WYItem* item, unsigned short flags, WYITEMOPTION option);
    // Creates an item of the engine type from length bytes of value after the type word.
    unsigned long CreateItem(const WYString& name, unsigned long type, const void* value, unsigned long length,
                             unsigned short flags, WYITEMOPTION option, WYItem* result);
    // Copies an item of a note record under its own name and flags, or under the name and
    // flags given.
    // @{
    unsigned long CreateItem(const WYItem& item, WYITEMOPTION option, WYItem* result);
    unsigned long CreateItem(const WYString& name, const WYItem& item, unsigned short flags, WYITEMOPTION option,
                             WYItem* result);
    // @}
    // Binds item to the first item of the name (WYNote::GetItem).
    unsigned long GetItem(const WYString& name, WYItem* item);
    // TRUE when the note record has an item of the name.
    int HasItem(const WYString& name);
    // The library item type of the item of the name; 0x80000000 when there is none.
    unsigned long GetItemType(const WYString& name);
    // The number of items.
    unsigned long GetItemCount();
    // Binds the array to the items of the library item type (WYNote::GetItems).
    unsigned long GetItems(WYItemArray* array, unsigned long type);
    // Binds the array to a new snapshot of the item bodies of the library item type, or (a
    // nonzero bodyClass) of the body class; status of the snapshot.
    unsigned long ListItems(WYItemArray* array, unsigned long type, WYCLASSID bodyClass);
    // Deletes every item of the name (WYNote::DeleteItem).
    unsigned long DeleteItem(const WYString& name) { return DeleteItem(name, 0); }
    // With acceptMissing, a name no item has is not an error.
    unsigned long DeleteItem(const WYString& name, int acceptMissing);
    // Deletes the item the handle is bound to (WYNote::DeleteItem).
    unsigned long DeleteItem(WYItem* item);
    // Deletes every item of the note record.
    unsigned long DeleteAllItems();
    // Renames the item of the name, or the item given (WYNote::RenameItem).
    // @{
    unsigned long RenameItem(const WYString& oldName, const WYString& newName);
    unsigned long RenameItem(WYItem& item, const WYString& newName);
    // @}
    // TRUE when the note record has a note-link list or a rich text holding a link.
    int HasLinks();

    // Services of the item machinery (library use).

    // The first listed body of the item of the name (length bytes), or null.
    WYItemBody* FindItemBody(const char* name, WORD length) const;
    // The first listed body of a note-link list item (type 7), or null.
    WYItemBody* FindNoteLinkItemBody() const;
    // The first listed body with the engine type word and exactly the name, or null.
    WYItemBody* FindTypedItemBody(const char* name, WORD length, WORD type) const;
    // Binds the handle (may be null) to the listed body of the item block; a status when no body is
    // listed for it.
    unsigned long BindItem(BLOCKID item, WYItem* handle);
    // Binds the handle to a listed body: WYERR_INVALID_PARAMETER when the handle's class does
    // not read the body's class.
    unsigned long BindBody(WYItemBody* body, WYItem* handle);
    // Makes the body of an existing item, its class chosen from the type and, for a composite item,
    // its name, and lists it; failures are thrown.
    WYItemBody* MakeItemBody(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    // MakeItemBody for an item whose name the caller has just read or written (the body takes it
    // instead of asking the engine).
    WYItemBody* MakeItemBody(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size, const char* name,
                             WORD nameLength);
    // Makes and lists the body of an item just created, its class following the stored type word
    // (libraryType is not used).
    WYItemBody* MakeNewItemBody(unsigned long libraryType, BLOCKID item, WORD type, WORD flags, BLOCKID value,
                                DWORD size);
    // The name of the item a body is being made for by MakeItemBody with a name; null for
    // any other item.
    const char* GetKnownItemName(BLOCKID item, WORD* length) const;
    // The address of an engine memory block of the note's values, kept from one lock while
    // the engine moves and frees no memory; null when the block cannot be locked.
    const unsigned char* PeekEngineMemory(MEMHANDLE block);
    // Makes the body of a composite item by its name (rich text, OLE object, actions, a registered
    // kind), not listed; failures are thrown.
    WYItemBody* MakeCompositeItemBody(BLOCKID item, WORD flags, BLOCKID value, DWORD size);
    // Appends an empty item of the engine type; the new item's block, its value block and the
    // value's size (each may be null).
    unsigned long CreateEmptyItem(const WYString& name, WORD type, WORD flags, BLOCKID* item = nullptr,
                                  BLOCKID* value = nullptr, DWORD* size = nullptr);
    // Lists a body made with new (the list holds a reference); a body that cannot be listed and
    // that nothing refers to is deleted. Status.
    unsigned long AddItemBody(WYItemBody* body);
    // Closes the body and takes it off the list (which lets go of its reference); status.
    unsigned long RemoveItemBody(WYItemBody* body);
    // Readies the item bodies of a note record just opened: they are made when first asked
    // for (GetItem makes the body of the item it finds; anything else that needs the list
    // makes every one, in stored order).
    unsigned long LoadItemBodies();
    // Makes the bodies not made yet, so that the list holds one per item in stored order;
    // status.
    unsigned long MakeDeferredBodies();
    // Pairs the bodies with the items again after the engine replaced the note record's items
    // (decrypt, encrypt, sign): a body whose item is gone is closed and unlisted, every new item
    // gets a body. WYERR_NOTE_NOT_OPEN when closed.
    unsigned long ResyncItemBodies();
    // Writes the pending changes of the item bodies into the engine note (a save does it first);
    // status.
    unsigned long FlushItemBodies();
    // Lets go of the item bodies and the item-array bodies (at the close).
    void ReleaseItemBodies();
    // The first item of the note record, or the one after previous, with its type, flags, value
    // block and size; the engine's status (its item-not-found status after the last).
    // @{
    unsigned long GetFirstItem(BLOCKID* item, WORD* type, WORD* flags, BLOCKID* value, DWORD* size) const;
    unsigned long GetNextItem(BLOCKID previous, BLOCKID* item, WORD* type, WORD* flags, BLOCKID* value,
                              DWORD* size) const;
    // @}
    // The first item of the name that no listed body stands for; the engine's status when there is
    // none.
    unsigned long FindUnboundItem(const char* name, WORD length, BLOCKID* item, WORD* type, BLOCKID* value,
                                  DWORD* size) const;
    // The last item of the name (the one just appended); engine status.
    unsigned long FindLastItem(const char* name, WORD length, BLOCKID* item, WORD* type, BLOCKID* value,
                               DWORD* size) const;
    // Copies size bytes of a value block into new engine memory that the caller owns; status
    // (WYERR_ITEM_NO_VALUE when the source cannot be read).
    unsigned long CopyValueBlock(BLOCKID source, DWORD size, BLOCKID* copy) const;
    // The item kind and engine type a typed item handle class asks for; either may be null.
    static void GetItemTypeForClass(WYCLASSID cls, unsigned long* kind, unsigned short* type);
    // Keeps an item-array body handed out for this note record (released at its close); status.
    unsigned long AddArrayBody(WYItemArrayBody* array);
    // These make the bodies not made yet first (failures thrown).

    // The list of item bodies, one per item in stored order; valid until the list changes.
    const WYObjectList& GetItemBodies() const { return Bodies(); }
    // The number of attachment bodies listed.
    unsigned long GetAttachmentCount() const {
        Bodies();
        return AttachmentCount;
    }
    // The body of the note's "$Fonts" item, or null.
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
    // The deletion of DeleteDataNoLongerShown, made by the next save (for data an edit could
    // not delete at once).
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

// The handle of a note record: a document or a design element of a database. Besides the body it
// caches the note record's database, note ID (bit 31: a deletion stub), class, originator ID and
// modified time, so that it answers identity questions while closed and opens the note record on
// the first Open. Handles come from the database (WYDatabase::GetNote, CreateNote and the like),
// from note arrays and views. Copies share the body: a note record opened through one is open for
// all. Changes stay in memory until Save; closing without a save drops them. Its operations that
// need the open note record give WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) for a handle that names
// no note record and WYERR_NOTE_NOT_OPEN (0xC000003B) for one that is not open; those that give a
// value throw them.
class WYAPI WYNote : public WYSmartPtr {
public:
    // A null handle.
    WYNote();
    // A handle to the same note record (sharing its body, if open).
    WYNote(const WYNote& other);
    // Lets go of the body; a design note's body no other handle holds is closed (changes not
    // saved are lost).
    ~WYNote();
    // Refers to the other's note record, sharing its body; a derived handle throws
    // WYERR_NOTE_TYPE (0xC000003D) for a note record of a class it does not take.
    WYNote& operator=(const WYNote& other);

    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNOTE.
    // Null: class 0 and bit 31 of the note ID clear.
    int IsNull() const override;
    // Closes the note record: changes not saved are lost; a note record never saved (or marked
    // to be deleted at its close) is dropped and the handle becomes null. WYWARN_NOT_OPEN
    // (0xD00000FC) when it is not open. A document keeps its body and reopens it on Open.
    virtual unsigned long Close();
    // Opens the note record with the engine's open flags (0: a plain open). WYWARN_ALREADY_OPEN
    // (0xD00000FD) when open, WYERR_OBJECT_NOT_INITIALIZED for a null handle,
    // WYERR_DATABASE_NOT_OPEN (0xC0000030) for a closed database, WYERR_INVALID_PARAMETER for
    // flags above 0xFFFF, WYERR_NOTE_TYPE when the note record's class does not suit the
    // handle, else the engine's status (a note record deleted meanwhile).
    virtual unsigned long Open(unsigned long openFlags);

    // TRUE while the note record is open.
    int IsOpen() const;
    // The note record's database (a null handle for a null note).
    WYDatabase GetDatabase() const { return Database; }
    // The note ID (0 for a note record never saved; bit 31 for a deletion stub); throws
    // WYERR_OBJECT_NOT_INITIALIZED for a null handle.
    NOTEID GetNoteID() const;
    // The note class (NOTE_CLASS_...), whole for the default form 0x8004 and view 0x8008, else
    // without bit 0x8000; throws WYERR_OBJECT_NOT_INITIALIZED for a null handle.
    unsigned short GetNoteType() const;
    // The originator ID, and the universal ID (its first 16 bytes): the same 28 bytes, valid
    // while the handle lives and names this note record; throws WYERR_OBJECT_NOT_INITIALIZED
    // for a null handle.
    // @{
    const ORIGINATORID* GetOriginatorID() const;
    const UNIVERSALNOTEID* GetUniversalID() const;
    // @}
    // The last-modified time as last read; throws WYERR_OBJECT_NOT_INITIALIZED for a null
    // handle.
    WYDatetime GetLastModified() const;
    // TRUE when the note record has been deleted from its database (the database is asked
    // when the handle does not know yet). Throws WYERR_OBJECT_NOT_INITIALIZED for a null
    // handle, WYERR_DATABASE_NOT_OPEN for a closed database.
    int IsDeleted() const;
    // Gives the engine note to the caller, who closes it; the handle becomes null. Pending item
    // changes are written into the engine note first. Throws WYERR_OBJECT_NOT_INITIALIZED or
    // WYERR_NOTE_NOT_OPEN.
    NOTEHANDLE GetNoteHandle();

    // Forwarded to the open note record's body: 0xC000001E for a handle that names no note
    // record, 0xC000003B for one without a body (thrown by operations that give a value).

    // Creates an empty item of the kind of item's class (WYText, WYNumbers, WYDatetimes,
    // WYRichText, WYLinks, WYFontTable, WYActions) and binds item to it. flags are the engine's
    // item flags (0x0004 summary; 0x0008 summary when the type allows). The option says what
    // happens when the name exists: WYITEMOPTION_ADD_ANOTHER (refused for rich text),
    // WYITEMOPTION_REPLACE_EXISTING, WYITEMOPTION_FAIL_IF_PRESENT (WYERR_ITEM_EXISTS,
    // 0xC0000041). WYERR_NULL_STRING for a null name, WYERR_NULL_POINTER for a null item,
    // WYERR_INVALID_PARAMETER for another option or a class of no item kind.
    unsigned long CreateItem(const WYString& name, WYItem* item, unsigned short flags, WYITEMOPTION option);
    // Creates an item of the engine type from length bytes of value after the type word (a
    // number's 8 bytes, a text's bytes); result (may be null) is bound to it and, when typed,
    // must suit the type (else WYERR_ITEM_TYPE, 0xC0000042). Option and statuses as the
    // CreateItem from a typed handle.
    unsigned long CreateItem(const WYString& name, unsigned long type, void* value, unsigned long length,
                             unsigned short flags, WYITEMOPTION option, WYItem* result);
    // Copies an item of a note record (this one or another) under its own name and flags, or under
    // the name and flags given; result (may be null) is bound to the copy. Option and statuses as
    // the CreateItem from a typed handle; WYERR_UNINITIALIZED_ARGUMENT for a null item,
    // WYERR_INVALID_PARAMETER for one of no note record.
    // @{
    unsigned long CreateItem(const WYItem& item, WYITEMOPTION option, WYItem* result);
    unsigned long CreateItem(const WYString& name, const WYItem& item, unsigned short flags, WYITEMOPTION option,
                             WYItem* result);
    // @}
    // Deletes every item of the note record.
    unsigned long DeleteAllItems();
    // Deletes every item of the name; a note-link list goes with the links of the rich text
    // that name its entries. The engine's ERR_ITEM_NOT_FOUND (0x0222) when there is none,
    // WYERR_INVALID_PARAMETER for a null name.
    unsigned long DeleteItem(const WYString& name);
    // Deletes the item the handle is bound to (an item of this note record);
    // WYERR_INVALID_PARAMETER for another.
    unsigned long DeleteItem(WYItem* item);
    // Renames every item of the name, or the item given; WYWARN_NOT_FOUND when there is none,
    // WYERR_ITEM_EXISTS for a new name in use, WYERR_INVALID_PARAMETER for a null name.
    // @{
    unsigned long RenameItem(const WYString& oldName, const WYString& newName);
    unsigned long RenameItem(WYItem& item, const WYString& newName);
    // @}
    // Binds item to the first item of the name; a typed handle (WYText, WYRichText, ...) must
    // suit the item (else WYERR_ITEM_TYPE). The engine's ERR_ITEM_NOT_FOUND (0x0222) when there
    // is none, WYERR_NULL_STRING for a null name, WYERR_NULL_POINTER for a null item.
    unsigned long GetItem(const WYString& name, WYItem* item);
    // Binds the array to the note record's items of the library item type (WYITEMTYPE_...; 0:
    // all); WYWARN_NOT_FOUND (0xD00000FA) and an empty array when there is none,
    // WYERR_INVALID_PARAMETER for a null array.
    unsigned long GetItems(WYItemArray* array, unsigned long type);
    // The number of items.
    unsigned long GetItemCount();
    // The library item type of the item of the name; 0x80000000 when there is none.
    unsigned long GetItemType(const WYString& name);
    // TRUE when the note record has an item of the name.
    int HasItem(const WYString& name);
    // TRUE when the note record has a note-link list or a rich text holding a link.
    int HasLinks();
    // The design name and alias of a design note (from "$TITLE", "name|alias"); empty for a
    // document.
    // @{
    WYString GetName();
    WYString GetAlias();
    // @}
    // TRUE when the note record or one of its items has changed since it was opened or saved.
    int IsModified();
    // Writes the changes into the note record and stores it in the database (flags: the
    // engine's update flags, 0 for a plain save); a signed note record is signed again. The
    // note record stays open. The engine's status on a failure.
    unsigned long Save(unsigned short flags);

    // Properties, encryption and signatures of the open note record (see WYNoteBody).

    // Decrypts the note record in memory with a key of the user's ID; status.
    unsigned long Decrypt();
    // Replaces the note record in memory with an encrypted copy, stored by the next save:
    // option 0 encrypts for the keys of "SecretEncryptionKeys", 1 for the user's own public key
    // too; another option WYERR_INVALID_PARAMETER.
    unsigned long Encrypt(WYENCRYPTOPTION option);
    // Writes the key names into "SecretEncryptionKeys", then encrypts for them; an empty key
    // gives WYERR_NULL_STRING, an empty list WYERR_UNINITIALIZED_ARGUMENT.
    // @{
    unsigned long Encrypt(const WYString& key);
    unsigned long Encrypt(const WYText& keys);
    // @}
    // Signs the note record in memory with the user's ID (the next saves sign it again); status.
    unsigned long Sign();
    // Removes the signature in memory; status.
    unsigned long Unsign();
    // Writes the attachment, else the OLE object, of the name to the file path;
    // WYERR_NULL_STRING for an empty path, WYERR_NO_MATCH when the note has neither.
    unsigned long Detach(const WYString& name, const WYString& path);

    // Attachments of the open note record (see WYNoteBody).

    // Attaches the file at path under name (empty: the file's name; names are keyed by their
    // file-name part), compressed when compress is nonzero; result (may be null) is bound to
    // it. WYERR_NULL_STRING for an empty path, WYERR_ITEM_EXISTS for a name the note has.
    unsigned long CreateAttachment(const WYString& path, const WYString& name, int compress, WYAttachment* result);
    // Attaches the file at path under its own name, compressed.
    unsigned long CreateAttachment(const WYString& path, WYAttachment* result) {
        return CreateAttachment(path, WYString(), 1, result);
    }
    // Copies an attachment of another note record, with its file, under its own name or the
    // name given; WYERR_ITEM_EXISTS when this note has the name (a copy into the same note
    // record needs a new name), WYERR_UNINITIALIZED_ARGUMENT for a null source.
    // @{
    unsigned long CreateAttachment(const WYAttachment& source, WYAttachment* result);
    unsigned long CreateAttachment(const WYAttachment& source, const WYString& name, WYAttachment* result);
    // @}
    // Binds result to the attachment of the name (its file-name part): WYERR_NO_MATCH when
    // there is none.
    unsigned long GetAttachment(const WYString& name, WYAttachment* result);
    // Binds the array to the note record's attachments; WYWARN_NOT_FOUND and an empty array
    // when there are none.
    unsigned long GetAttachments(WYAttachmentArray* array);
    // TRUE when the note record has an attachment of the name, or any attachment.
    // @{
    int HasAttachment(const WYString& name);
    int HasAttachments();
    // @}
    // Deletes the attachment of the name, or the one given, with its file; with richText the
    // hotspots showing it go from the rich-text items too. WYERR_NO_MATCH when there is none.
    // @{
    unsigned long DeleteAttachment(const WYString& name, int richText);
    unsigned long DeleteAttachment(WYAttachment* attachment, int richText);
    // @}

    // OLE objects of the open note record (see WYNoteBody).

    // Makes an OLE object of the file at path with its storage under storageName (empty: a
    // name the engine chooses), class identifier, clipboard format, the name of the rich-text
    // item it belongs to (empty: none) and user type; result (may be null) is bound to it.
    // WYERR_NULL_STRING for an empty path, WYERR_ITEM_EXISTS for a storage name in use.
    unsigned long CreateOLEObject(const WYString& path, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                  const WYString& fieldName, const WYString& userType, const WYString& storageName,
                                  WYOLEObject* result);
    // Binds result to the OLE object of the storage name: WYERR_NO_MATCH when there is none.
    unsigned long GetOLEObject(const WYString& name, WYOLEObject* result);
    // Binds the array to the note record's OLE objects; WYWARN_NOT_FOUND and an empty array
    // when there are none.
    unsigned long GetOLEObjects(WYOLEObjectArray* array);
    // TRUE when the note record has an OLE object of the storage name, or any OLE object.
    // @{
    int HasOLEObject(const WYString& name);
    int HasOLEObjects();
    // @}
    // Deletes the OLE object of the storage name, or the one given, with its storage; with
    // richText the objects showing it go from the rich-text items too. WYERR_NO_MATCH when
    // there is none.
    // @{
    unsigned long DeleteOLEObject(const WYString& name, int richText);
    unsigned long DeleteOLEObject(WYOLEObject* object, int richText);
    // @}
    // TRUE when the note record is encrypted, or signed.
    // @{
    int IsEncrypted();
    int IsSigned();
    // @}
    // The first name of "$UpdatedBy", else of "From"; empty when there is none.
    WYString GetAuthor();
    // Creation time (bytes 8-15 of the universal ID), last access, and first save in this
    // database file.
    // @{
    WYDatetime GetCreated();
    WYDatetime GetLastAccessed();
    WYDatetime GetAddedToFile();
    // @}
    // The name that signed the note record, and the name that certified the signer; the
    // signature check's failure is thrown (an unsigned note record).
    // @{
    WYString GetSigner();
    WYString GetVerifier();
    // @}
    // The bytes of every value (type words not counted) and of every attached object;
    // WYERR_NOTE_SIZE (0xC000003E) thrown when an object's size cannot be had.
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

// A set of note records of one database: a handle over a WYIDTable body, its members in
// ascending note ID order, each once. Arrays come from the database (its documents, forms,
// views, a search, the unread list) or are made empty and filled. Copies share the set. A
// member handed out by operator[] carries the array, so that a member opened through the array
// is found open again. The changes give WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) for a null
// array and WYERR_FT_RESULT (0xC0000047) for the result of a full-text search, which cannot
// change; note records and arrays of another database give WYERR_DIFFERENT_DATABASE
// (0xC0000031).
class WYAPI WYNoteArray : public WYSmartPtr {
public:
    // A null array (no set).
    WYNoteArray();
    // An empty set of the database's note records; a null database throws
    // WYERR_UNINITIALIZED_ARGUMENT (0xC000001F).
    explicit WYNoteArray(const WYDatabase& db);
    // The documents of a view or navigator as they are now (a null one gives a null array);
    // failures are thrown.
    // @{
    explicit WYNoteArray(const WYViewFolder& view);
    explicit WYNoteArray(const WYVFNavigator& navigator);
    // @}
    // A handle to the same set (changes through one show through the other; Copy makes a
    // separate set).
    WYNoteArray(const WYNoteArray& other);
    // Lets go of the set.
    virtual ~WYNoteArray();
    // Refers to the other's set.
    WYNoteArray& operator=(const WYNoteArray& other);

    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNOTEARRAY.
    // The session of the array's database (null for a null array).
    WYPendrelSession* GetSession() const override;

    // The ID-table forms take an engine ID table (DHANDLE); they are named apart from
    // Add(noteID) so that a 32-bit note ID never meets the table overload. The forms with a
    // void* take the table handle's value carried in a pointer
    // (reinterpret_cast<void*>(std::uintptr_t(idtable))) and call them; a value wider than
    // 32 bits counts as null (0xC0000019).
    // @{
    unsigned long Add(void* idtable);
    unsigned long Remove(void* idtable);
    // @}
    // Adds every note ID of the engine ID table (the caller keeps the table).
    // WYERR_INVALID_PARAMETER for a null table, WYERR_EMPTY_COLLECTION (0xC0000056) for an
    // empty one.
    virtual unsigned long AddIDTable(DHANDLE idtable);
    // Adds the members of the other array; WYERR_UNINITIALIZED_ARGUMENT for a null other,
    // WYERR_EMPTY_COLLECTION for an empty one.
    virtual unsigned long Add(const WYNoteArray& other);
    // Adds the note ID; WYERR_INVALID_PARAMETER for 0. One already there stays once.
    virtual unsigned long Add(unsigned long noteID);
    // Adds the note record; WYERR_NOTE_NOT_SAVED (0xC000003C) for one never saved,
    // WYERR_UNINITIALIZED_ARGUMENT for a null one.
    virtual unsigned long Add(const WYNote& note);
    // The documents of a view or navigator of the array's database (as the view shows them
    // now); WYERR_UNINITIALIZED_ARGUMENT for a null one, WYERR_EMPTY_COLLECTION when it shows
    // none.
    // @{
    virtual unsigned long Add(const WYVFNavigator& navigator);
    virtual unsigned long Add(const WYViewFolder& view);
    // @}
    // Makes target a new, separate set holding this array's members; WYERR_NULL_POINTER for a
    // null target, WYERR_OBJECT_NOT_INITIALIZED for a null array.
    virtual unsigned long Copy(WYNoteArray* target) const;
    // TRUE when the note ID is a member; throws WYERR_OBJECT_NOT_INITIALIZED for a null array,
    // WYERR_INVALID_PARAMETER for 0.
    virtual int Contains(unsigned long noteID) const;
    // TRUE when the note record is a member (FALSE for one never saved); throws
    // WYERR_OBJECT_NOT_INITIALIZED for a null array, WYERR_UNINITIALIZED_ARGUMENT for a null
    // note.
    virtual int Contains(const WYNote& note) const;
    // Removes every note ID of the engine ID table (the caller keeps the table); statuses as
    // AddIDTable's.
    virtual unsigned long RemoveIDTable(DHANDLE idtable);
    // Removes the members of the other array; statuses as Add's.
    virtual unsigned long Remove(const WYNoteArray& other);
    // Removes the note ID (one not there is no error); WYERR_INVALID_PARAMETER for 0.
    virtual unsigned long Remove(unsigned long noteID);
    // Removes the note record (one never saved is in no array: nothing happens);
    // WYERR_UNINITIALIZED_ARGUMENT for a null note.
    virtual unsigned long Remove(const WYNote& note);
    // Removes the documents the view or navigator shows now; statuses as Add's.
    // @{
    virtual unsigned long Remove(const WYVFNavigator& navigator);
    virtual unsigned long Remove(const WYViewFolder& view);
    // @}
    // Empties the set.
    virtual unsigned long RemoveAll();

    // The number of members; 0 for a null array.
    unsigned long GetCount() const;
    // The note ID at index (from 0, ascending); throws WYERR_SUBSCRIPT (0xC000001B) at or past
    // the count, WYERR_OBJECT_NOT_INITIALIZED for a null array.
    unsigned long GetNoteID(unsigned long index) const;
    // A handle to the member at index, not opened (one the array opened before comes open);
    // throws as GetNoteID, and the handle class's type check.
    WYNote operator[](unsigned long index) const;
    // The array's database.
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

// A note array of the database's agents (WYDatabase hands them out); its members come as WYAgent
// handles.
class WYAPI WYAgentArray : public WYNoteArray {
public:
    // A null array.
    WYAgentArray() = default;
    // A handle to the same set.
    WYAgentArray(const WYAgentArray& other) : WYNoteArray(other) {}
    // Refers to the other's set.
    WYAgentArray& operator=(const WYAgentArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYAGENTARRAY.
    // The member at index as a WYAgent (not opened); throws WYERR_SUBSCRIPT at or past the count.
    WYAgent operator[](unsigned long index) const;
};

// A note array of the database's documents (WYDatabase hands them out); its members come as
// WYDocument handles.
class WYAPI WYDocumentArray : public WYNoteArray {
public:
    // A null array.
    WYDocumentArray() = default;
    // A handle to the same set.
    WYDocumentArray(const WYDocumentArray& other) : WYNoteArray(other) {}
    // Refers to the other's set.
    WYDocumentArray& operator=(const WYDocumentArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYDOCUMENTARRAY.
    // The member at index as a WYDocument (not opened); throws WYERR_SUBSCRIPT at or past the
    // count. A member of a full-text result carries its score (WYDocument::GetFTSearchScore).
    WYDocument operator[](unsigned long index) const;
    // True when the array holds the result of a full-text search.
    int IsFTSearch() const;

private:
    unsigned long GetFTSearchScore(unsigned long index) const;
};

// A note array of the database's forms (WYDatabase hands them out); its members come as WYForm
// handles.
class WYAPI WYFormArray : public WYNoteArray {
public:
    // A null array.
    WYFormArray() = default;
    // A handle to the same set.
    WYFormArray(const WYFormArray& other) : WYNoteArray(other) {}
    // Refers to the other's set.
    WYFormArray& operator=(const WYFormArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYFORMARRAY.
    // The member at index as a WYForm (not opened); throws WYERR_SUBSCRIPT at or past the count.
    WYForm operator[](unsigned long index) const;
};

// A note array of the database's views and folders (WYDatabase hands them out); its members come as
// WYViewFolder handles.
class WYAPI WYViewFolderArray : public WYNoteArray {
public:
    // A null array.
    WYViewFolderArray() = default;
    // A handle to the same set.
    WYViewFolderArray(const WYViewFolderArray& other) : WYNoteArray(other) {}
    // Refers to the other's set.
    WYViewFolderArray& operator=(const WYViewFolderArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVIEWFOLDERARRAY.
    // The member at index as a WYViewFolder (not opened); throws WYERR_SUBSCRIPT at or past the
    // count.
    WYViewFolder operator[](unsigned long index) const;
};

// A note array of the database's shared fields (WYDatabase hands them out); its members come as
// WYSharedField handles.
class WYAPI WYSharedFieldArray : public WYNoteArray {
public:
    // A null array.
    WYSharedFieldArray() = default;
    // A handle to the same set.
    WYSharedFieldArray(const WYSharedFieldArray& other) : WYNoteArray(other) {}
    // Refers to the other's set.
    WYSharedFieldArray& operator=(const WYSharedFieldArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSHAREDFIELDARRAY.
    // The member at index as a WYSharedField (not opened); throws WYERR_SUBSCRIPT at or past the
    // count.
    WYSharedField operator[](unsigned long index) const;
};

// A note array of the database's subforms (WYDatabase hands them out); its members come as
// WYSubform handles.
class WYAPI WYSubformArray : public WYNoteArray {
public:
    // A null array.
    WYSubformArray() = default;
    // A handle to the same set.
    WYSubformArray(const WYSubformArray& other) : WYNoteArray(other) {}
    // Refers to the other's set.
    WYSubformArray& operator=(const WYSubformArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSUBFORMARRAY.
    // The member at index as a WYSubform (not opened); throws WYERR_SUBSCRIPT at or past the count.
    WYSubform operator[](unsigned long index) const;
};

#endif
