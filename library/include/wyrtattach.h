// wyrtattach.h - file attachments and OLE objects shown in rich text.
//
// An attachment hotspot (a hotspot of type 4) stands for a file attached to the same note
// record and names it by its attachment name; an OLE object record names the storage
// attachment that holds the object's data. Both are found in a rich-text item by that name.
#ifndef WYRTATTACH_H
#define WYRTATTACH_H

#include "wycommon.h"
#include "wyrtobj.h"
#include "wystring.h"

// An attachment hotspot of rich text (RT type 22).
class WYAPI WYRTAttachment : public WYRTElement {
public:
    WYRTAttachment();
    WYRTAttachment(const WYRTAttachment& other);
    // Another kind of object throws 0xC0000021; an empty object leaves the handle empty.
    WYRTAttachment(const WYRTObject& other);
    ~WYRTAttachment() override;
    WYRTAttachment& operator=(const WYRTObject& other);
    WYRTAttachment& operator=(const WYRTAttachment& other);
    WYCLASSID GetClassID() const override;

    // The name of the note record's attachment that the hotspot carries; throws 0xC000001E
    // without a body and 0xC0000024 when the record's data holds no terminated name.
    WYString GetAttachmentName() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// An OLE object of rich text (RT type 51).
class WYAPI WYRTOLEObject : public WYRTElement {
public:
    WYRTOLEObject();
    WYRTOLEObject(const WYRTOLEObject& other);
    // Another kind of object throws 0xC0000021; an empty object leaves the handle empty.
    WYRTOLEObject(const WYRTObject& other);
    ~WYRTOLEObject() override;
    WYRTOLEObject& operator=(const WYRTObject& other);
    WYRTOLEObject& operator=(const WYRTOLEObject& other);
    WYCLASSID GetClassID() const override;

    // The storage attachment name kept in the object's record; throws 0xC000001E without a
    // body and 0xC0000024 when the names run past the record.
    WYString GetAttachmentName() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
