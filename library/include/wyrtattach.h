// wyrtattach.h - file attachments and OLE objects shown in rich text.
//
// An attachment hotspot (a hotspot of type 4) stands for a file attached to the same note
// record and names it by its attachment name; an OLE object record names the storage
// attachment that holds the object's data. Both are found in a rich-text item by that name.
#ifndef WYRTATTACH_H
#define WYRTATTACH_H

#include "wycommon.h"
#include "wyoleobj.h"
#include "wyrtobj.h"
#include "wystring.h"

class WYAttachment;
class WYFontStyle;
class WYGraphic;
class WYRTEmbeddedObjectBody;
class WYRTOLEObjectBody;
class WYNote;

// The kind of an OLE object in rich text, from the low four bits of its flags: 1 (bit 0x01),
// 2 (0x02 with 0x04), 3 (0x02 with 0x08), else 0.
typedef unsigned short WYOLEOBJECTTYPE;

// An embedded object of rich text (RT type 21): a hotspot-begin record 0xFFA9 with its hotspot
// type, flags and data, and what stands up to its hotspot end. Only derived kinds are made; the
// record operations serve them.
class WYAPI WYRTEmbeddedObject : public WYRTElement {
public:
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTEMBEDDEDOBJECT.

protected:
    WYRTEmbeddedObject();
    // Shares the body of any object; no type check (the assignment checks).
    WYRTEmbeddedObject(const WYRTObject& other);
    WYRTEmbeddedObject(const WYRTEmbeddedObject& other);
    ~WYRTEmbeddedObject() override;
    WYRTEmbeddedObject& operator=(const WYRTObject& other);
    WYRTEmbeddedObject& operator=(const WYRTEmbeddedObject& other);

    // The record's data in a new buffer from malloc, which the caller frees, and its size; a
    // record without data gives 0xC0000019, a length field below the fixed part or past the
    // record 0xC000009D (outputs then null and 0).
    unsigned long GetData(unsigned short* size, char** data) const;
    // Replaces the data; the length field follows the size, the data-length field takes
    // dataLength as given. A null pointer or size 0 gives 0xC0000019, a record past 0xFFFF
    // bytes too; the record is left as it was then.
    unsigned long SetData(unsigned short size, unsigned short dataLength, char* data);
    // Both throw a failed read.
    unsigned long GetHotspotFlags() const;
    unsigned short GetHotspotType() const;
    // The flags are written only when they change; the type always.
    unsigned long SetHotspotFlags(unsigned long flags);
    unsigned long SetHotspotType(unsigned short type);

private:
    // 0xC000001E (thrown) without a body.
    WYRTEmbeddedObjectBody* GetEmbeddedObjectBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// An attachment hotspot of rich text (RT type 22): an icon and a caption standing for a file
// attached to the same note record. Made in place by WYRTContainer::CreateAttachment and
// WYRichText::CreateAttachment, or found in a rich text (WYRichText::GetAttachment, a cursor).
// Without a body the status operations report WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) and
// the value operations throw it.
class WYAPI WYRTAttachment : public WYRTEmbeddedObject {
public:
    // A null handle.
    WYRTAttachment();
    // A handle to the same attachment hotspot.
    WYRTAttachment(const WYRTAttachment& other);
    // Another kind of object throws WYERR_CONVERSION (0xC0000021); an empty object leaves the
    // handle empty.
    WYRTAttachment(const WYRTObject& other);
    // Lets go of the hotspot (the note's attachment stays).
    ~WYRTAttachment() override;
    // Refers to the object, as the constructor from an object does.
    WYRTAttachment& operator=(const WYRTObject& other);
    // Refers to the other's hotspot.
    WYRTAttachment& operator=(const WYRTAttachment& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTATTACHMENT.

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

// An OLE object of rich text (RT type 51): it shows an OLE object of the note record (its data
// in a storage attachment, WYOLEObject) with a presentation picture. Made in place by
// WYRichText::CreateOLEObject, or found in a rich text. Without a body the status operations
// report WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) and the value operations throw it.
class WYAPI WYRTOLEObject : public WYRTElement {
public:
    // A null handle.
    WYRTOLEObject();
    // A handle to the same object.
    WYRTOLEObject(const WYRTOLEObject& other);
    // Another kind of object throws WYERR_CONVERSION (0xC0000021); an empty object leaves the
    // handle empty.
    WYRTOLEObject(const WYRTObject& other);
    // Lets go of the object (the note's OLE object stays).
    ~WYRTOLEObject() override;
    // Refers to the object, as the constructor from an object does.
    WYRTOLEObject& operator=(const WYRTObject& other);
    // Refers to the other's object.
    WYRTOLEObject& operator=(const WYRTOLEObject& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTOLEOBJECT.

    // The storage attachment name kept in the object's record, and the OLE class name; both
    // throw WYERR_OBJECT_NOT_INITIALIZED without a body and WYERR_RT_INVALID (0xC000009D) when
    // the names run past the record.
    // @{
    WYString GetAttachmentName() const;
    WYString GetOLEClassName() const;
    // @}
    // The clipboard format the presentation is kept in, and the object's kind (0 to 3, from
    // the low flag bits); a failed read is thrown.
    // @{
    WYOLECLIPBOARDFORMAT GetOLEClipboardFormat() const;
    WYOLEOBJECTTYPE GetOLEObjectType() const;
    // @}
    // 1 when the record's flag bit is set, else 0: new object (0x10), pasted (0x20), save
    // when changed (0x40), not visualized (0x80). A failed read is thrown.
    // @{
    int GetNewObjectFlag() const;
    int GetPastedFlag() const;
    int GetSaveWhenChangedFlag() const;
    int GetNoVisualizeFlag() const;
    // @}
    // Each sets (nonzero) or clears its flag bit, the others kept; status.
    // @{
    unsigned long SetNewObjectFlag(int on);
    unsigned long SetPastedFlag(int on);
    unsigned long SetSaveWhenChangedFlag(int on);
    unsigned long SetNoVisualizeFlag(int on);
    // @}
    // 1, 2 or 3 (else 0xC0000019); the low four flag bits become 0x1, 0x6 or 0xA.
    unsigned long SetOLEObjectType(WYOLEOBJECTTYPE type);
    // 1, 2, 3, 4 or 9 (else 0xC0000019, nothing changed).
    unsigned long SetOLEClipboardFormat(WYOLECLIPBOARDFORMAT format);
    // Replaces the class name; the attachment name, the third name and any bytes behind them
    // stay. A record past 0xFFFF bytes is refused (0xC0000019) and nothing changes.
    unsigned long SetOLEClassName(const WYString& className);
    // The presentation picture (a null handle when the object has none); 0xC0000017 for a null
    // out argument.
    unsigned long GetGraphic(WYGraphic* graphic) const;
    // Takes the picture in place of the one the object shows (a picture that stands in a tree
    // is copied); 0xC0000017 for a null graphic.
    unsigned long SetGraphic(const WYGraphic& graphic);
    // The note record's OLE object of the attachment name, looked up once and then kept;
    // 0xD00000FA for an object in no rich text of a note record, 0xC0000018 for a null out
    // argument.
    unsigned long GetOLEObject(WYOLEObject* object) const;
    // Writes the storage of the note record's OLE object to the file path; the flag is unused.
    unsigned long Detach(const WYString& path, int flags = 0);

protected:
    friend class WYRichTextBody;
    explicit WYRTOLEObject(WYRTOLEObjectBody* body);
    // A new object for the note record's OLE object of the attachment name (in and out: an
    // empty name gets a free "EXT" name): the begin record with the clipboard format and class
    // name, an empty run before and after the built-in picture, and the end record. A format
    // other than 1, 2, 3, 4, 9 throws 0xC0000019, a null name 0xC0000017. The note record's
    // OLE object is neither made nor looked at.
    WYRTOLEObject(const WYNote& note, WYOLECLIPBOARDFORMAT format, const WYString& className,
                  WYString* attachmentName);
    WYRTOLEObjectBody* GetRTOLEObjectBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
