// wybitmap.h - bitmaps of rich-text graphics: the bitmap (its header record) and its parts, the
// segments that carry the pixels and the colour, pattern and transparency tables. Read only.
//
// Value results throw 0xC000001E for a handle without a body and throw a failed read of the
// record; status results return 0xC000001E for such a handle and their failures (thrown as
// well under throw-all).
#ifndef WYBITMAP_H
#define WYBITMAP_H

#include "wycommon.h"
#include "wyrtobj.h"

// A component of a table entry: the entries of colour, pattern and transparency tables are three
// bytes each, in this order.
typedef enum {
    WYBITMAPCOLORVALUE_RED = 0,
    WYBITMAPCOLORVALUE_GREEN = 1,
    WYBITMAPCOLORVALUE_BLUE = 2
} WYBITMAPCOLORVALUE;

class WYBitmapBody;
class WYBitmapSegmentBody;
class WYBitmapColorTableBody;
class WYBitmapPatternTableBody;
class WYBitmapTransparencyTableBody;
class WYBitmap;

// A segment of pixel data (RT type 17).
class WYAPI WYBitmapSegment : public WYRTObject {
public:
    // A null handle.
    WYBitmapSegment();
    // A handle to the other's object (the body is shared).
    WYBitmapSegment(const WYBitmapSegment& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYBitmapSegment(const WYRTObject& other);
    // Lets go of the body.
    ~WYBitmapSegment() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYBitmapSegment& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYBitmapSegment& operator=(const WYBitmapSegment& other);
    // WYCLASSID_WYBITMAPSEGMENT.
    WYCLASSID GetClassID() const override;
    // The bitmap holding the segment; none: 0xD00000FA (never thrown); a parent of another kind
    // 0xC0000024; a null argument 0xC0000017.
    unsigned long GetBitmap(WYBitmap* bitmap) const;
    // Without a body these answer 0xC000001E as the value.
    unsigned long GetDataSize() const;
    // The number of scan lines the segment holds (0xC000001E as the value without a body).
    unsigned long GetScanlineCount() const;
    // Copies count bytes of pixel data from offset on: a null buffer 0xC0000017, a range past the
    // data size 0xC000001A, a count of 0 0xC0000019, data past the record 0xC000009D.
    unsigned long Read(unsigned long count, void* buffer, unsigned long offset);

protected:
    WYBitmapSegmentBody* GetBitmapSegmentBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// The colour table of a bitmap (RT type 18).
class WYAPI WYBitmapColorTable : public WYRTObject {
public:
    // A null handle.
    WYBitmapColorTable();
    // A handle to the other's object (the body is shared).
    WYBitmapColorTable(const WYBitmapColorTable& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYBitmapColorTable(const WYRTObject& other);
    // Lets go of the body.
    ~WYBitmapColorTable() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYBitmapColorTable& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYBitmapColorTable& operator=(const WYBitmapColorTable& other);
    // WYCLASSID_WYBITMAPCOLORTABLE.
    WYCLASSID GetClassID() const override;
    // The bitmap holding the table; statuses as WYBitmapSegment::GetBitmap.
    unsigned long GetBitmap(WYBitmap* bitmap) const;
    // The entries the record holds; a record shorter than its header throws 0xC000009D.
    unsigned long GetCount();
    // Copies count bytes of the entries from offset on (checks as the segment's).
    unsigned long Read(unsigned long count, void* buffer, unsigned long offset);
    // A component of the entry at index: an index not below the count throws 0xC000001B, an
    // unknown component 0xC0000019.
    unsigned long operator()(unsigned long index, WYBITMAPCOLORVALUE component) const;

protected:
    WYBitmapColorTableBody* GetBitmapColorTableBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// The pattern table of a bitmap (RT type 19).
class WYAPI WYBitmapPatternTable : public WYRTObject {
public:
    // A null handle.
    WYBitmapPatternTable();
    // A handle to the other's object (the body is shared).
    WYBitmapPatternTable(const WYBitmapPatternTable& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYBitmapPatternTable(const WYRTObject& other);
    // Lets go of the body.
    ~WYBitmapPatternTable() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYBitmapPatternTable& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYBitmapPatternTable& operator=(const WYBitmapPatternTable& other);
    // WYCLASSID_WYBITMAPPATTERNTABLE.
    WYCLASSID GetClassID() const override;
    // The bitmap holding the table; statuses as WYBitmapSegment::GetBitmap.
    unsigned long GetBitmap(WYBitmap* bitmap) const;
    // The number of entries of the table.
    unsigned long GetCount() const;
    // Copies count bytes of the entries from offset on (checks as WYBitmapSegment::Read).
    unsigned long Read(unsigned long count, void* buffer, unsigned long offset);
    // A component of the entry at index: an index not below the count throws WYERR_SUBSCRIPT, an
    // unknown component WYERR_INVALID_PARAMETER.
    unsigned long operator()(unsigned long index, WYBITMAPCOLORVALUE component) const;

protected:
    WYBitmapPatternTableBody* GetBitmapPatternTableBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// The transparency table of a bitmap (RT type 20): its count is the record's count field.
class WYAPI WYBitmapTransparencyTable : public WYRTObject {
public:
    // A null handle.
    WYBitmapTransparencyTable();
    // A handle to the other's object (the body is shared).
    WYBitmapTransparencyTable(const WYBitmapTransparencyTable& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYBitmapTransparencyTable(const WYRTObject& other);
    // Lets go of the body.
    ~WYBitmapTransparencyTable() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYBitmapTransparencyTable& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYBitmapTransparencyTable& operator=(const WYBitmapTransparencyTable& other);
    // WYCLASSID_WYBITMAPTRANSPARENCYTABLE.
    WYCLASSID GetClassID() const override;
    // The bitmap holding the table; statuses as WYBitmapSegment::GetBitmap.
    unsigned long GetBitmap(WYBitmap* bitmap) const;
    // The number of entries, the record's count field.
    unsigned long GetCount() const;
    // The readable bytes are as many as the count says.
    unsigned long Read(unsigned long count, void* buffer, unsigned long offset);
    // A component of the entry at index; throws as WYBitmapPatternTable's.
    unsigned long operator()(unsigned long index, WYBITMAPCOLORVALUE component) const;

protected:
    WYBitmapTransparencyTableBody* GetBitmapTransparencyTableBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A bitmap of a graphic (RT type 16): its header and, as children, its parts.
class WYAPI WYBitmap : public WYRTObject {
public:
    // A null handle.
    WYBitmap();
    // A handle to the other's object (the body is shared).
    WYBitmap(const WYBitmap& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYBitmap(const WYRTObject& other);
    // Lets go of the body.
    ~WYBitmap() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYBitmap& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYBitmap& operator=(const WYBitmap& other);
    // WYCLASSID_WYBITMAP.
    WYCLASSID GetClassID() const override;
    // The width in pixels.
    unsigned long GetWidth() const;
    // The height in pixels.
    unsigned long GetHeight() const;
    // The bits of a pixel.
    unsigned long GetBitsPerPixel() const;
    // The width the bitmap is drawn at.
    unsigned long GetDestinationWidth() const;
    // The height the bitmap is drawn at.
    unsigned long GetDestinationHeight() const;
    // The number of segments the header announces.
    unsigned long GetSegmentCount() const;
    // The first table of the kind among the children; none: 0xD00000FA and a null argument
    // handle; a null argument 0xC0000017.
    unsigned long GetColorTable(WYBitmapColorTable* table) const;
    // The first pattern table among the bitmap's children; statuses as GetColorTable.
    unsigned long GetPatternTable(WYBitmapPatternTable* table) const;
    // The first transparency table among the bitmap's children; statuses as GetColorTable.
    unsigned long GetTransparencyTable(WYBitmapTransparencyTable* table) const;
    // The segment at a 0-based index: an index not below the header's segment count throws
    // 0xC000001B, a segment the header announces but the bitmap lacks 0xC0000024.
    WYBitmapSegment operator[](unsigned long index) const;

protected:
    WYBitmapBody* GetBitmapBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
