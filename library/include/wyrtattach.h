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

class WYAttachment;
class WYFontStyle;
class WYGraphic;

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
    // The file's name as the hotspot records it (thrown as the name).
    WYString GetFilename() const;
    // The note record's attachment of the object's name; 0xD00000FA when the object is in no
    // note or the note holds none.
    unsigned long GetAttachment(WYAttachment* attachment) const;
    // The path the note's attachment records; 0xD00000FA (thrown) when there is none.
    WYString GetFilepath() const;
    // The caption: the text of the object's text runs.
    WYString GetDisplayText() const;
    // The icon; 0xD00000FA when the object has none, 0xC0000017 for a null out argument.
    unsigned long GetGraphic(WYGraphic* graphic) const;
    // Replaces the caption by one run of the text (the first run after the icon keeps its
    // font); an empty text removes every run.
    unsigned long SetDisplayText(const WYString& text);
    // Replaces the icon by a copy of the graphic; an empty graphic removes the icon.
    unsigned long SetGraphic(const WYGraphic& graphic);
    // The caption's font (of its first run; the defaults without one); 0xC0000024 (thrown) for
    // an object with a caption in no rich text.
    WYFontStyle GetDisplayTextFontStyle() const;
    // Gives every caption run the font, its face entered in the note's font table.
    unsigned long SetDisplayTextFontStyle(const WYFontStyle& style);
    // Writes the note's attachment that the object shows to the path.
    unsigned long Detach(const WYString& path);

protected:
    friend class WYRTContainerBody;
    // A new object for the file at path under the attachment name (an empty name throws
    // 0xC0000019): the hotspot, the default icon, the caption " - file" and the end.
    WYRTAttachment(const WYString& path, const WYString& name);
    // A new object for a file attachment the note already holds.
    explicit WYRTAttachment(const WYAttachment& attachment);
    // Binds the object to the note's attachment and writes its name into the hotspot; status.
    unsigned long SetAttachment(const WYAttachment& attachment);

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
