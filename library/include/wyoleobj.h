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
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

// The display format of an OLE object (a clipboard format word).
typedef unsigned short WYOLECLIPBOARDFORMAT;

// Flags of the object information record.
#define WYOLEFLAG_SCRIPTED 0x01UL
#define WYOLEFLAG_RUN_READONLY 0x02UL
#define WYOLEFLAG_IS_CONTROL 0x04UL
#define WYOLEFLAG_FIT_TO_WINDOW 0x08UL
#define WYOLEFLAG_FIT_BELOW_FIELDS 0x10UL
#define WYOLEFLAG_UPDATE_FROM_DOCUMENT 0x20UL
#define WYOLEFLAG_INCLUDE_RICHTEXT 0x40UL

#define WYERR_OLE_VERSION 0xC00000E3UL     // "Incompatible OLE object storage version number"
#define WYERR_OLE_OPEN 0xC00000E4UL        // "OLE object is already open"
#define WYERR_OLE_NOT_OPEN 0xC00000E5UL    // "OLE object is not open"
#define WYERR_OLE_PAGE_INDEX 0xC00000E6UL  // "OLE object page index is invalid"
#define WYERR_OLE_CANNOT_OPEN 0xC00000E7UL // "Cannot open OLE object"
#define WYERR_OLE_COPY 0xC00000E8UL        // "Copy of OLE object failed"
#define WYWARN_OLE_END 0xD000010AUL        // "End of OLE object data"

// The object information record in memory form.
struct WYOLEObjectInfo {
    WORD Signature;
    WORD Length;
    WORD AttachmentNameLength;
    WORD UserTypeLength;
    WORD FieldNameLength;
    WORD TextIndexNameLength;
    BYTE ClassID[16];
    WORD StorageFormat;
    WORD ClipboardFormat;
    DWORD Flags;
    WORD FormatVersion;
    WORD HTMLDataLength;
    WORD Reserved1;
    WORD Reserved2;
    DWORD Reserved3;
};

// The body of a "$OLEOBJINFO" item: the record, read when the body is built.
class WYAPI WYOLEObjectBody : public WYItemBody {
public:
    // Over a composite value of at least ODSLength(_CDOLEOBJ_INFO) + 2 bytes.
    WYOLEObjectBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    ~WYOLEObjectBody() override;
    WYCLASSID GetClassID() const override;
    // True for a value that can carry the body: composite, long enough, signature 0xFFC1.
    static int IsInfoValue(WORD type, BLOCKID value, DWORD size);

    WYString GetAttachmentName();
    WYString GetOLEUserType();
    WYString GetFieldName();
    WYString GetTextIndexName();
    unsigned long GetOLEFlags() const { return Info.Flags; }
    void GetOLEClassID(WYOLEGUID* id) const;
    WYOLECLIPBOARDFORMAT GetOLEClipboardFormat() const { return Info.ClipboardFormat; }
    int IsInRichText() const { return Info.FieldNameLength != 0; }
    const WYOLEObjectInfo& GetInfo() const { return Info; }

    unsigned long SetFlag(int value, unsigned long bit);
    unsigned long SetOLEClassID(const WYOLEGUID* id);
    unsigned long SetFieldName(const WYString& name);
    unsigned long SetOLEUserType(const WYString& type);
    unsigned long SetTextIndexName(const WYString& name);

    // Writes the storage's bytes to the file at path (status).
    unsigned long Detach(const WYString& path, unsigned short mode);
    // The storage as an ILockBytes (ILockBytes**) or an IStorage (IStorage**), with one
    // reference for the caller; status. A storage from outside opens in time proportional to its
    // size whatever the shape of its directory; one that cannot be read (bytes that are no
    // compound file, storages deeper than 64 levels) gives WYERR_OLE_CANNOT_OPEN.
    unsigned long GetOLEILockBytes(void** lockBytes);
    unsigned long GetOLEIStorage(unsigned long mode, void** storage);

    // The four strings in order (storage name, user type, field name, text-index name); each
    // pair may be null. The texts are C heap buffers ended by 0 that the caller frees.
    unsigned long ReadStrings(WORD* length1, char** text1, WORD* length2, char** text2, WORD* length3, char** text3,
                              WORD* length4, char** text4);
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

// The handle of an OLE object; copies share the body.
class WYAPI WYOLEObject : public WYItem {
public:
    WYOLEObject();
    WYOLEObject(const WYOLEObject& other);
    // An item handle whose body is null or an OLE-object body (else 0xC0000042, thrown).
    WYOLEObject(const WYItem& item);
    ~WYOLEObject();
    WYOLEObject& operator=(const WYOLEObject& other);
    WYOLEObject& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;

    int GetScriptedFlag() const;
    int GetRunReadOnlyFlag() const;
    int GetIsOLEControlFlag() const;
    int GetFitToWindowFlag() const;
    int GetFitBelowFieldsFlag() const;
    int GetUpdateFromDocumentFlag() const;
    int GetIncludeRichTextFlag() const;
    unsigned long SetScriptedFlag(int on);
    unsigned long SetRunReadOnlyFlag(int on);
    unsigned long SetIsOLEControlFlag(int on);
    unsigned long SetFitToWindowFlag(int on);
    unsigned long SetFitBelowFieldsFlag(int on);
    unsigned long SetUpdateFromDocumentFlag(int on);
    unsigned long SetIncludeRichTextFlag(int on);

    WYString GetFieldName() const;
    WYString GetOLEUserType() const;
    WYString GetAttachmentName() const;
    unsigned long SetFieldName(const WYString& name);
    unsigned long SetOLEUserType(const WYString& type);
    unsigned long GetOLEClassID(WYOLEGUID* id) const;
    unsigned long SetOLEClassID(WYOLEGUID* id);
    WYOLECLIPBOARDFORMAT GetOLEClipboardFormat() const;
    int IsInRichText() const;
    // Writes the storage's bytes to the file at path; status.
    unsigned long Detach(const WYString& path);
    // *lockBytes: an ILockBytes*; *storage: an IStorage* opened with the mode flags.
    unsigned long GetOLEILockBytes(void** lockBytes);
    unsigned long GetOLEIStorage(unsigned long mode, void** storage);

protected:
    friend class WYNoteBody;
    WYOLEObjectBody* GetOLEObjectBody() const;
};

// The OLE objects of a note record.
class WYAPI WYOLEObjectArray : public WYItemArray {
public:
    WYOLEObjectArray();
    WYOLEObjectArray(const WYOLEObjectArray& other);
    ~WYOLEObjectArray();
    WYOLEObjectArray& operator=(const WYOLEObjectArray& other);
    WYCLASSID GetClassID() const override;
    WYOLEObject operator[](unsigned long index) const;
};

#endif
