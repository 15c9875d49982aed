// wyoleobj.h - OLE objects of a note record: a "$OLEOBJINFO" item (the object information
// record and four strings) together with the object's storage, a paged file kept among the
// note record's attachments. The body of the item, its handle and the array of a note record's
// OLE objects.
#ifndef WYOLEOBJ_H
#define WYOLEOBJ_H

#include "wyitem.h"
#include "wystring.h"
#include "npendrel_ods.h"

#include <cstdint>

// An OLE class identifier, kept byte for byte.
struct WYOLEGUID {
    std::uint32_t Data1;     // The first 4 bytes.
    std::uint16_t Data2;     // The next 2 bytes.
    std::uint16_t Data3;     // The next 2 bytes.
    std::uint8_t Data4[8];   // The last 8 bytes.
};

// The display format of an OLE object (a clipboard format word).
typedef unsigned short WYOLECLIPBOARDFORMAT;

// Flags of the object information record (WYOLEObject's flag getters and setters read and
// write them): scripted, run read-only, an OLE control, fit to the window, fit below the
// fields, update from the document, include rich text.
// @{
#define WYOLEFLAG_SCRIPTED 0x01UL
#define WYOLEFLAG_RUN_READONLY 0x02UL
#define WYOLEFLAG_IS_CONTROL 0x04UL
#define WYOLEFLAG_FIT_TO_WINDOW 0x08UL
#define WYOLEFLAG_FIT_BELOW_FIELDS 0x10UL
#define WYOLEFLAG_UPDATE_FROM_DOCUMENT 0x20UL
#define WYOLEFLAG_INCLUDE_RICHTEXT 0x40UL
// @}

#define WYERR_OLE_VERSION 0xC00000E3UL     // "Incompatible OLE object storage version number"
#define WYERR_OLE_OPEN 0xC00000E4UL        // "OLE object is already open"
#define WYERR_OLE_NOT_OPEN 0xC00000E5UL    // "OLE object is not open"
#define WYERR_OLE_PAGE_INDEX 0xC00000E6UL  // "OLE object page index is invalid"
#define WYERR_OLE_CANNOT_OPEN 0xC00000E7UL // "Cannot open OLE object"
#define WYERR_OLE_COPY 0xC00000E8UL        // "Copy of OLE object failed"
#define WYWARN_OLE_END 0xD000010AUL        // "End of OLE object data"

// The object information record in memory form: the lengths of the four strings that follow
// it in the item (storage attachment name, user type, field name, text-index name), the class
// identifier, the formats and the flags.
struct WYOLEObjectInfo {
    WORD Signature;             // 0xFFC1.
    WORD Length;                // The record's stored length, without the strings.
    WORD AttachmentNameLength;  // Bytes of the storage attachment name.
    WORD UserTypeLength;        // Bytes of the user type.
    WORD FieldNameLength;       // Bytes of the field name; not 0 for an object of rich text.
    WORD TextIndexNameLength;   // Bytes of the text-index attachment name.
    BYTE ClassID[16];           // The OLE class identifier (a WYOLEGUID).
    WORD StorageFormat;         // Kept as stored.
    WORD ClipboardFormat;       // The display format.
    DWORD Flags;                // WYOLEFLAG_... bits.
    WORD FormatVersion;         // Kept as stored.
    WORD HTMLDataLength;        // Written 0.
    WORD Reserved1;             // 0.
    WORD Reserved2;             // 0.
    DWORD Reserved3;            // 0.
};

// The body of a "$OLEOBJINFO" item: the record, read when the body is built. The note body
// makes one for each such item of an open note record; WYOLEObject hands it out. Its setters
// change free-standing values only: for an item of a note record they give WYERR_ITEM_IN_NOTE
// (0xC000003F) and change nothing.
class WYAPI WYOLEObjectBody : public WYItemBody {
public:
    // Over a composite value of at least ODSLength(_CDOLEOBJ_INFO) + 2 bytes (else an
    // assertion failure).
    WYOLEObjectBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    // Frees nothing beyond the item body.
    ~WYOLEObjectBody() override;
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYOLEOBJECTBODY.
    // True for a value that can carry the body: composite, long enough, signature 0xFFC1.
    static int IsInfoValue(WORD type, BLOCKID value, DWORD size);

    // The four strings: storage attachment name, user type, field name, text-index attachment
    // name; empty for an item without a value, other failures thrown (WYERR_ITEM_OFFSET,
    // 0xC0000043, for lengths that run past the value).
    // @{
    WYString GetAttachmentName();
    WYString GetOLEUserType();
    WYString GetFieldName();
    WYString GetTextIndexName();
    // @}
    // The record's flags (WYOLEFLAG_... bits), as read when the body was built or last set.
    unsigned long GetOLEFlags() const { return Info.Flags; }
    // Copies the 16 bytes of the class identifier into id (which must be given).
    void GetOLEClassID(WYOLEGUID* id) const;
    // The display format.
    WYOLECLIPBOARDFORMAT GetOLEClipboardFormat() const { return Info.ClipboardFormat; }
    // True when the object belongs to a rich-text item (its field name is not empty).
    int IsInRichText() const { return Info.FieldNameLength != 0; }
    // The record in memory form; valid while the body lives.
    const WYOLEObjectInfo& GetInfo() const { return Info; }

    // Sets (value nonzero) or clears the flag bit in the stored record; status.
    unsigned long SetFlag(int value, unsigned long bit);
    // Replaces the class identifier in the stored record; WYERR_NULL_POINTER for a null id.
    unsigned long SetOLEClassID(const WYOLEGUID* id);
    // Replace one of the strings, the other three and the bytes behind them kept;
    // WYERR_STRING_TOO_LONG (0xC0000026) past 65,535 bytes.
    // @{
    unsigned long SetFieldName(const WYString& name);
    unsigned long SetOLEUserType(const WYString& type);
    unsigned long SetTextIndexName(const WYString& name);
    // @}

    // Writes the storage's bytes to the file at path with the engine's mode word. Status:
    // WYERR_OBJECT_NOT_INITIALIZED for a body of no open note record's item, WYERR_NOTE_NOT_OPEN
    // (0xC000003B) for a closed note record, WYERR_NULL_STRING for an empty path, else the
    // engine's.
    unsigned long Detach(const WYString& path, unsigned short mode);
    // The storage as an ILockBytes (ILockBytes**) or an IStorage (IStorage**), with one
    // reference for the caller; status. A storage from outside opens in time proportional to its
    // size whatever the shape of its directory; one that cannot be read (bytes that are no
    // compound file, storages deeper than 64 levels) gives WYERR_OLE_CANNOT_OPEN. A storage
    // attachment the note does not hold yet is started empty. WYERR_NULL_POINTER for a null
    // out, WYERR_OBJECT_NOT_INITIALIZED for a body of no open note record's item.
    // @{
    unsigned long GetOLEILockBytes(void** lockBytes);
    unsigned long GetOLEIStorage(unsigned long mode, void** storage);
    // @}

    // The four strings in order (storage name, user type, field name, text-index name); each
    // pair may be null. The texts are C heap buffers ended by 0 that the caller frees.
    // WYERR_ITEM_NO_VALUE (0xC0000040) without a value, WYERR_ITEM_OFFSET for lengths past the
    // value, WYERR_NO_MEMORY (nothing handed out then).
    unsigned long ReadStrings(WORD* length1, char** text1, WORD* length2, char** text2, WORD* length3, char** text3,
                              WORD* length4, char** text4);
    // Replaces the four strings (a null text writes an empty one), keeping the bytes behind
    // them; the value grows as needed. WYERR_ITEM_IN_NOTE for an item of a note record.
    unsigned long WriteStrings(WORD length1, const char* text1, WORD length2, const char* text2, WORD length3,
                               const char* text3, WORD length4, const char* text4);

private:
    // One string of the four (index 0 to 3) as a WYString; 0xC0000040 gives an empty one.
    WYString ReadString(int index);
    // Replaces one string of the four, keeping the other three (status).
    unsigned long ReplaceString(int index, const WYString& text);
    // 0 when attached to an item of an open note record, else 0xC000001E.
    unsigned long CheckAttached() const;

    WYOLEObjectInfo Info = {};
};

// The handle of an OLE object of a note record (WYNote::GetOLEObject, GetOLEObjects,
// CreateOLEObject); copies share the body. Every member throws WYERR_OBJECT_NOT_INITIALIZED
// (0xC000001E) without a body. The setters change free-standing values only: on an OLE
// object of a note record they give WYERR_ITEM_IN_NOTE (0xC000003F) and change nothing.
class WYAPI WYOLEObject : public WYItem {
public:
    // A null handle.
    WYOLEObject();
    // A handle to the same object.
    WYOLEObject(const WYOLEObject& other);
    // An item handle whose body is null or an OLE-object body (else WYERR_ITEM_TYPE,
    // 0xC0000042, thrown; WYERR_NOT_INITIALIZED before the library is started).
    WYOLEObject(const WYItem& item);
    // Lets go of the object (the note record keeps it).
    ~WYOLEObject();
    // Refers to the other's object.
    WYOLEObject& operator=(const WYOLEObject& other);
    // Refers to the item's object, as the constructor from an item does.
    WYOLEObject& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYOLEOBJECT.

    // 1 when the record's flag is set, else 0: scripted, run read-only, an OLE control, fit to
    // the window, fit below the fields, update from the document, include rich text.
    // @{
    int GetScriptedFlag() const;
    int GetRunReadOnlyFlag() const;
    int GetIsOLEControlFlag() const;
    int GetFitToWindowFlag() const;
    int GetFitBelowFieldsFlag() const;
    int GetUpdateFromDocumentFlag() const;
    int GetIncludeRichTextFlag() const;
    // @}
    // Set (nonzero) or clear the flag of the getter of the same name; status.
    // @{
    unsigned long SetScriptedFlag(int on);
    unsigned long SetRunReadOnlyFlag(int on);
    unsigned long SetIsOLEControlFlag(int on);
    unsigned long SetFitToWindowFlag(int on);
    unsigned long SetFitBelowFieldsFlag(int on);
    unsigned long SetUpdateFromDocumentFlag(int on);
    unsigned long SetIncludeRichTextFlag(int on);
    // @}

    // The name of the rich-text item the object belongs to (empty for none), the user type
    // (the kind of object as its program names it) and the storage attachment name; empty for
    // an object without a value, other failures thrown.
    // @{
    WYString GetFieldName() const;
    WYString GetOLEUserType() const;
    WYString GetAttachmentName() const;
    // @}
    // Replace the field name or the user type; status.
    // @{
    unsigned long SetFieldName(const WYString& name);
    unsigned long SetOLEUserType(const WYString& type);
    // @}
    // Copies the class identifier into id, which must be given (else an assertion failure);
    // always 0.
    unsigned long GetOLEClassID(WYOLEGUID* id) const;
    // Replaces the class identifier; WYERR_NULL_POINTER for a null id.
    unsigned long SetOLEClassID(WYOLEGUID* id);
    // The display format.
    WYOLECLIPBOARDFORMAT GetOLEClipboardFormat() const;
    // True when the object belongs to a rich-text item.
    int IsInRichText() const;
    // Writes the storage's bytes to the file at path; WYERR_NOTE_NOT_OPEN (0xC000003B) for a
    // closed note record, WYERR_NULL_STRING for an empty path, else the engine's status.
    unsigned long Detach(const WYString& path);
    // *lockBytes: an ILockBytes*; *storage: an IStorage* opened with the mode flags; each with
    // one reference the caller releases. A storage's changes reach the note record when it is
    // committed (then stored with the note record's save); WYERR_OLE_CANNOT_OPEN for bytes that
    // are no compound file, WYERR_NULL_POINTER for a null out.
    // @{
    unsigned long GetOLEILockBytes(void** lockBytes);
    unsigned long GetOLEIStorage(unsigned long mode, void** storage);
    // @}

protected:
    friend class WYNoteBody;
    WYOLEObjectBody* GetOLEObjectBody() const;
};

// The OLE objects of a note record (WYNote::GetOLEObjects): an item array whose elements are
// the note's "$OLEOBJINFO" items.
class WYAPI WYOLEObjectArray : public WYItemArray {
public:
    // A null array.
    WYOLEObjectArray();
    // A handle to the same array.
    WYOLEObjectArray(const WYOLEObjectArray& other);
    // Lets go of the array.
    ~WYOLEObjectArray();
    // Refers to the other's array.
    WYOLEObjectArray& operator=(const WYOLEObjectArray& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYOLEOBJECTARRAY.
    // The object at index (from 0), as WYItemArray::operator[] (failures thrown).
    WYOLEObject operator[](unsigned long index) const;
};

#endif
