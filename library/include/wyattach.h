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
    ~WYAttachmentBody() override;
    // True for a value that holds a file object record and a name that fits in it.
    static int IsFileValue(WORD type, BLOCKID value, DWORD size);
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    // Points the body at another item and reads its record again.
    void Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) override;

    // Getters throw 0xC000001E when the body is not attached to an item of an open note record.
    WYString GetAttachmentName() const;
    WYATTACHMENTTYPE GetAttachmentType() const;
    WYDatetime GetFileCreated() const;
    WYDatetime GetFileLastModified() const;
    WYString GetFilepath() const;
    unsigned long GetFileSize() const;
    int IsCompressed() const;
    int IsFilePrivate() const;
    int IsFileReadOnly() const;
    int IsInRichText() const;
    int IsSigned() const;
    // Writes the file to path (status).
    unsigned long Detach(const WYString& path);
    // Renames the attachment in place, keeping what follows the name in the value (status).
    unsigned long SetAttachmentName(const WYString& name);
    // Bytes [offset, offset + length) of the object: into a new engine memory handle (the
    // caller frees it) or a caller buffer; written from a handle or a buffer. Status.
    unsigned long ReadObjectData(unsigned long offset, unsigned long length, MEMHANDLE* data);
    unsigned long WriteObjectData(unsigned long offset, unsigned long length, MEMHANDLE data);
    unsigned long WriteObjectBytes(unsigned long offset, unsigned long length, const void* bytes);
    unsigned long ReadObjectBytes(unsigned long offset, unsigned long length, void* buffer);
    // The database object that holds the file.
    WYStorageElement GetStorageElement();

    void SetFilepath(const WYString& path) { Filepath = path; }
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
    WYAttachment();
    WYAttachment(const WYAttachment& other);
    // An item handle whose body is null or an attachment body (else 0xC0000042, thrown).
    WYAttachment(const WYItem& item);
    ~WYAttachment();
    WYAttachment& operator=(const WYAttachment& other);
    WYAttachment& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;

    // Getters throw 0xC000001E without a body attached to an open note record.
    WYString GetAttachmentName() const;
    WYATTACHMENTTYPE GetAttachmentType() const;
    WYDatetime GetFileLastModified() const;
    WYString GetFilepath() const;
    unsigned long GetFileSize() const;
    int IsCompressed() const;
    int IsFilePrivate() const;
    int IsFileReadOnly() const;
    int IsInRichText() const;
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
    WYAttachmentArray();
    WYAttachmentArray(const WYAttachmentArray& other);
    ~WYAttachmentArray();
    WYAttachmentArray& operator=(const WYAttachmentArray& other);
    WYCLASSID GetClassID() const override;
    WYAttachment operator[](unsigned long index) const;
};

#endif
