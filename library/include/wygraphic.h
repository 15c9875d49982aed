// wygraphic.h - pictures in rich text: a graphic (its record and the bitmaps or metafiles that
// make its picture; their handles are in wybitmap.h and wymetafile.h).
#ifndef WYGRAPHIC_H
#define WYGRAPHIC_H

#include "wycommon.h"
#include "wyrtobj.h"
#include "wybitmap.h"
#include "wymetafile.h"

#define WYERR_ATTACHMENT_UNINITIALIZED 0xC00000AAUL  // "Cannot create new attachment from uninitialized argument"

// The stored format byte of a graphic, passed on unchanged.
typedef unsigned char WYGRAPHICFORMAT;

class WYGraphicBody;

// A graphic of rich text (RT type 7). Every accessor throws 0xC000001E without a body.
class WYAPI WYGraphic : public WYRTElement {
public:
    // A null handle.
    WYGraphic();
    // A handle to the other's object (the body is shared).
    WYGraphic(const WYGraphic& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYGraphic(const WYRTObject& other);
    // Lets go of the body.
    ~WYGraphic() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYGraphic& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYGraphic& operator=(const WYGraphic& other);
    // WYCLASSID_WYGRAPHIC.
    WYCLASSID GetClassID() const override;

    // The first bitmap (metafile) of the picture; none: 0xD00000FA and a null result; a null
    // out argument 0xC000001E.
    unsigned long GetBitmap(WYBitmap* bitmap) const;
    // The first metafile of the picture; none: 0xD00000FA and a null result; a null out argument
    // WYERR_OBJECT_NOT_INITIALIZED.
    unsigned long GetMetafile(WYMetafile* metafile) const;
    // The destination size; flag bit 0x01 of the record goes to the out argument (null: throws
    // 0xC0000017).
    unsigned long GetDestinationWidth(int* flag) const;
    // The destination height; flag bit 0x01 of the record goes to the out argument (null: throws
    // WYERR_NULL_POINTER).
    unsigned long GetDestinationHeight(int* flag) const;
    // The stored format byte of the picture.
    WYGRAPHICFORMAT GetGraphicFormat() const;
    // 1 when the picture was resized (its record holds a crop or size), else 0.
    int IsResized() const;

protected:
    WYGraphicBody* GetGraphicBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
