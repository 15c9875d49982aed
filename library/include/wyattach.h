// wyattach.h - file attachments of a note record: the "$FILE" items whose value describes a
// file kept in the database as a database object. The body of an attachment item, its handle
// and the array of a note record's attachments.
#ifndef WYATTACH_H
#define WYATTACH_H

#include "wyitem.h"
#include "wystorage.h"
#include "wystring.h"
#include "npendrel_attach.h"

class WYDatetime;

// The attachment type: bits 0x0F00 of the record's host type.
typedef unsigned short WYATTACHMENTTYPE;

// The body of an attachment item: its name, the disk path it was created from in this
// session, and the file object record.
class WYAPI WYAttachmentBody : public WYItemBody {
public:
    // Over an item of type 3 whose value holds a file object record and the name.
    WYAttachmentBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    // Lets go of the item.
    ~WYAttachmentBody() override;
    // True for a value that holds a file object record and a name that fits in it.
    static int IsFileValue(WORD type, BLOCKID value, DWORD size);
    // Nothing of its own to close: 0.
    unsigned long Close() override;
    // WYCLASSID_WYATTACHMENTBODY.
    WYCLASSID GetClassID() const override;
    // Points the body at another item and reads its record again.
    void Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) override;

    // Getters throw 0xC000001E when the body is not attached to an item of an open note record.
    WYString GetAttachmentName() const;
    // As WYAttachment::GetAttachmentType.
    WYATTACHMENTTYPE GetAttachmentType() const;
    // When the file was created, as its record holds it.
    WYDatetime GetFileCreated() const;
    // As WYAttachment::GetFileLastModified.
    WYDatetime GetFileLastModified() const;
    // As WYAttachment::GetFilepath.
    WYString GetFilepath() const;
    // As WYAttachment::GetFileSize.
    unsigned long GetFileSize() const;
    // As WYAttachment::IsCompressed.
    int IsCompressed() const;
    // As WYAttachment::IsFilePrivate.
    int IsFilePrivate() const;
    // As WYAttachment::IsFileReadOnly.
    int IsFileReadOnly() const;
    // As WYAttachment::IsInRichText.
    int IsInRichText() const;
    // As WYAttachment::IsSigned.
    int IsSigned() const;
    // Writes the file to path (status).
    unsigned long Detach(const WYString& path);
    // Renames the attachment in place, keeping what follows the name in the value (status).
    unsigned long SetAttachmentName(const WYString& name);
    // Bytes [offset, offset + length) of the object: into a new engine memory handle (the
    // caller frees it) or a caller buffer; written from a handle or a buffer. Status.
    unsigned long ReadObjectData(unsigned long offset, unsigned long length, MEMHANDLE* data);
    // Writes length bytes from the engine memory handle at offset of the object; status.
    unsigned long WriteObjectData(unsigned long offset, unsigned long length, MEMHANDLE data);
    // Writes length bytes from the buffer at offset of the object; status.
    unsigned long WriteObjectBytes(unsigned long offset, unsigned long length, const void* bytes);
    // Reads length bytes at offset of the object into the buffer; status.
    unsigned long ReadObjectBytes(unsigned long offset, unsigned long length, void* buffer);
    // The database object that holds the file.
    WYStorageElement GetStorageElement();

    // Sets the disk path kept for the attachment (GetFilepath).
    void SetFilepath(const WYString& path) { Filepath = path; }
    // The file object record as read.
    const FILEOBJECT& GetFileObject() const { return FileObject; }

private:
    // Reads the record and the name from the value.
    void ReadRecord();
    // 0 when attached to an item of an open note record, else 0xC000001E.
    unsigned long CheckAttached() const;
    const WYAttachmentBody* RequireAttached() const;
    // The open database's engine handle (throws 0xC0000030 when it is not open).
    DBHANDLE DatabaseHandle() const;

    WYString AttachmentName;
    WYString Filepath;
    FILEOBJECT FileObject = {};
};

// The handle of an attachment; copies share the body.
class WYAPI WYAttachment : public WYItem {
public:
    // A null handle; an item handle of an attachment, or WYNote's attachment calls, give one a
    // body.
    WYAttachment();
    // A handle to the other's attachment (the body is shared).
    WYAttachment(const WYAttachment& other);
    // An item handle whose body is null or an attachment body (else 0xC0000042, thrown).
    WYAttachment(const WYItem& item);
    // Lets go of the body.
    ~WYAttachment();
    // Refers to the other's attachment.
    WYAttachment& operator=(const WYAttachment& other);
    // Refers to the item's attachment; an item that is not an attachment throws WYERR_WRONG_TYPE.
    WYAttachment& operator=(const WYItem& item);
    // WYCLASSID_WYATTACHMENT.
    WYCLASSID GetClassID() const override;

    // Getters throw 0xC000001E without a body attached to an open note record.
    WYString GetAttachmentName() const;
    // The attachment's type: the host system bits (0x0F00) of its record.
    WYATTACHMENTTYPE GetAttachmentType() const;
    // When the file was last modified, as its record holds it.
    WYDatetime GetFileLastModified() const;
    // The disk path the file was attached from in this session; empty for an attachment read from a
    // note.
    WYString GetFilepath() const;
    // The file's size in bytes.
    unsigned long GetFileSize() const;
    // 1 when the file is stored compressed, else 0.
    int IsCompressed() const;
    // 1 when the file has the private attribute, else 0.
    int IsFilePrivate() const;
    // 1 when the file has the read-only attribute, else 0.
    int IsFileReadOnly() const;
    // 1 when the attachment belongs to rich text (shown in a rich-text item), else 0.
    int IsInRichText() const;
    // 1 when the attachment is signed, else 0.
    int IsSigned() const;
    // Writes the file to path; status.
    unsigned long Detach(const WYString& path);

protected:
    friend class WYNoteBody;
    friend class WYExtendableFile;  // reads and writes the pages of an OLE object's storage
    WYAttachmentBody* GetAttachmentBody() const;

private:
    const WYAttachmentBody* Require() const;
};

// The attachments of a note record.
class WYAPI WYAttachmentArray : public WYItemArray {
public:
    // An empty array; WYNote::GetAttachments fills one.
    WYAttachmentArray();
    // A copy that shares the other's list.
    WYAttachmentArray(const WYAttachmentArray& other);
    // Lets go of the list.
    ~WYAttachmentArray();
    // Shares the other's list.
    WYAttachmentArray& operator=(const WYAttachmentArray& other);
    // WYCLASSID_WYATTACHMENTARRAY.
    WYCLASSID GetClassID() const override;
    // The attachment at the index (from 0); an index at or past the count throws WYERR_SUBSCRIPT.
    WYAttachment operator[](unsigned long index) const;
};

#endif
