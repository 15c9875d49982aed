// wymetafile.h - metafiles of rich-text graphics, in four kinds: Windows, PM and Macintosh
// metafiles (a header record and the segment records that carry the metafile's bytes) and CGM
// metafiles (one record). Read only.
//
// Value results throw 0xC000001E for a handle without a body and throw a failed read of the
// record; status results return 0xC000001E for such a handle and their failures (thrown as
// well under throw-all).
#ifndef WYMETAFILE_H
#define WYMETAFILE_H

#include "wycommon.h"
#include "wyrtobj.h"

// The kind of a metafile.
typedef enum {
    WYMETAFILETYPE_CGM = 0,
    WYMETAFILETYPE_PM = 1,
    WYMETAFILETYPE_MAC = 2,
    WYMETAFILETYPE_WIN = 3
} WYMETAFILETYPE;

class WYWinMetafileBody;
class WYPMMetafileBody;
class WYMacMetafileBody;
class WYCGMMetafileBody;
class WYWinMetafileSegmentBody;
class WYPMMetafileSegmentBody;
class WYMacMetafileSegmentBody;
class WYWinMetafile;
class WYPMMetafile;
class WYMacMetafile;

// A metafile of any kind (RT type 8 and the kinds below it).
class WYAPI WYMetafile : public WYRTObject {
public:
    // A null handle.
    WYMetafile();
    // A handle to the other's object (the body is shared).
    WYMetafile(const WYMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYMetafile(const WYRTObject& other);
    // Lets go of the body.
    ~WYMetafile() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYMetafile& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYMetafile& operator=(const WYMetafile& other);
    // WYCLASSID_WYMETAFILE.
    WYCLASSID GetClassID() const override;
    // The kind; a handle without a body throws 0xC000001E.
    WYMETAFILETYPE GetMetafileType() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A segment of a Windows metafile.
class WYAPI WYWinMetafileSegment : public WYRTObject {
public:
    // A null handle.
    WYWinMetafileSegment();
    // A handle to the other's object (the body is shared).
    WYWinMetafileSegment(const WYWinMetafileSegment& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYWinMetafileSegment(const WYRTObject& other);
    // Lets go of the body.
    ~WYWinMetafileSegment() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYWinMetafileSegment& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYWinMetafileSegment& operator=(const WYWinMetafileSegment& other);
    // WYCLASSID_WYWINMETAFILESEGMENT.
    WYCLASSID GetClassID() const override;
    // The metafile holding the segment; none: 0xD00000FA (never thrown); a parent of another kind
    // throws 0xC0000021; a null argument 0xC0000017.
    unsigned long GetMetafile(WYWinMetafile* metafile) const;
    // The bytes of data the segment holds.
    unsigned long GetDataSize() const;
    // Copies count bytes of the segment's data from offset on: a null buffer 0xC0000017, a range
    // past the data size 0xC000001A, a count of 0 0xC0000019, data past the record 0xC000009D.
    unsigned long Read(unsigned long count, void* buffer, unsigned long offset);

protected:
    unsigned long GetSegmentSize() const;
    WYWinMetafileSegmentBody* GetWinMetafileSegmentBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A Windows metafile.
class WYAPI WYWinMetafile : public WYMetafile {
public:
    // A null handle.
    WYWinMetafile();
    // A handle to the other's object (the body is shared).
    WYWinMetafile(const WYWinMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYWinMetafile(const WYRTObject& other);
    // Lets go of the body.
    ~WYWinMetafile() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYWinMetafile& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYWinMetafile& operator=(const WYWinMetafile& other);
    // WYCLASSID_WYWINMETAFILE.
    WYCLASSID GetClassID() const override;
    // The mapping mode and the extents are signed (widened with their sign).
    short GetMappingMode() const;
    // The width the metafile is drawn at (its extent).
    unsigned long GetDrawingWidth() const;
    // The height the metafile is drawn at (its extent).
    unsigned long GetDrawingHeight() const;
    // The metafile's original width.
    unsigned long GetOriginalWidth() const;
    // The metafile's original height.
    unsigned long GetOriginalHeight() const;
    // The metafile's size in bytes, as its header gives it.
    unsigned long GetMetafileSize() const;
    // The number of segments the header announces.
    unsigned long GetSegmentCount() const;
    // The segment at a 0-based index: no segments or an index not below the count throws
    // 0xC000001B, a segment the header announces but the metafile lacks 0xC0000024.
    WYWinMetafileSegment operator[](unsigned long index) const;

protected:
    WYWinMetafileBody* GetWinMetafileBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A segment of a PM metafile.
class WYAPI WYPMMetafileSegment : public WYRTObject {
public:
    // A null handle.
    WYPMMetafileSegment();
    // A handle to the other's object (the body is shared).
    WYPMMetafileSegment(const WYPMMetafileSegment& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYPMMetafileSegment(const WYRTObject& other);
    // Lets go of the body.
    ~WYPMMetafileSegment() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYPMMetafileSegment& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYPMMetafileSegment& operator=(const WYPMMetafileSegment& other);
    // WYCLASSID_WYPMMETAFILESEGMENT.
    WYCLASSID GetClassID() const override;
    // The metafile holding the segment; none: 0xD00000FA (never thrown); a parent of another kind
    // throws 0xC0000021; a null argument 0xC0000017.
    unsigned long GetMetafile(WYPMMetafile* metafile) const;
    // The bytes of data the segment holds.
    unsigned long GetDataSize() const;
    // Copies count bytes of the segment's data from offset on: a null buffer 0xC0000017, a range
    // past the data size 0xC000001A, a count of 0 0xC0000019, data past the record 0xC000009D.
    unsigned long Read(unsigned long count, void* buffer, unsigned long offset);

protected:
    unsigned long GetSegmentSize() const;
    WYPMMetafileSegmentBody* GetPMMetafileSegmentBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A PM metafile.
class WYAPI WYPMMetafile : public WYMetafile {
public:
    // A null handle.
    WYPMMetafile();
    // A handle to the other's object (the body is shared).
    WYPMMetafile(const WYPMMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYPMMetafile(const WYRTObject& other);
    // Lets go of the body.
    ~WYPMMetafile() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYPMMetafile& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYPMMetafile& operator=(const WYPMMetafile& other);
    // WYCLASSID_WYPMMETAFILE.
    WYCLASSID GetClassID() const override;
    // The mapping mode and the extents are signed (widened with their sign).
    short GetMappingMode() const;
    // The width the metafile is drawn at (its extent).
    unsigned long GetDrawingWidth() const;
    // The height the metafile is drawn at (its extent).
    unsigned long GetDrawingHeight() const;
    // The metafile's original width.
    unsigned long GetOriginalWidth() const;
    // The metafile's original height.
    unsigned long GetOriginalHeight() const;
    // The metafile's size in bytes, as its header gives it.
    unsigned long GetMetafileSize() const;
    // The number of segments the header announces.
    unsigned long GetSegmentCount() const;
    // The segment at a 0-based index: no segments or an index not below the count throws
    // 0xC000001B, a segment the header announces but the metafile lacks 0xC0000024.
    WYPMMetafileSegment operator[](unsigned long index) const;

protected:
    WYPMMetafileBody* GetPMMetafileBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A segment of a Macintosh metafile.
class WYAPI WYMacMetafileSegment : public WYRTObject {
public:
    // A null handle.
    WYMacMetafileSegment();
    // A handle to the other's object (the body is shared).
    WYMacMetafileSegment(const WYMacMetafileSegment& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYMacMetafileSegment(const WYRTObject& other);
    // Lets go of the body.
    ~WYMacMetafileSegment() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYMacMetafileSegment& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYMacMetafileSegment& operator=(const WYMacMetafileSegment& other);
    // WYCLASSID_WYMACMETAFILESEGMENT.
    WYCLASSID GetClassID() const override;
    // The metafile holding the segment; none: 0xD00000FA (never thrown); a parent of another kind
    // throws 0xC0000021; a null argument 0xC0000017.
    unsigned long GetMetafile(WYMacMetafile* metafile) const;
    // The bytes of data the segment holds.
    unsigned long GetDataSize() const;
    // Copies count bytes of the segment's data from offset on: a null buffer 0xC0000017, a range
    // past the data size 0xC000001A, a count of 0 0xC0000019, data past the record 0xC000009D.
    unsigned long Read(unsigned long count, void* buffer, unsigned long offset);

protected:
    unsigned long GetSegmentSize() const;
    WYMacMetafileSegmentBody* GetMacMetafileSegmentBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A Macintosh metafile.
class WYAPI WYMacMetafile : public WYMetafile {
public:
    // A null handle.
    WYMacMetafile();
    // A handle to the other's object (the body is shared).
    WYMacMetafile(const WYMacMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYMacMetafile(const WYRTObject& other);
    // Lets go of the body.
    ~WYMacMetafile() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYMacMetafile& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYMacMetafile& operator=(const WYMacMetafile& other);
    // WYCLASSID_WYMACMETAFILE.
    WYCLASSID GetClassID() const override;
    // The metafile's original width.
    unsigned long GetOriginalWidth() const;
    // The metafile's original height.
    unsigned long GetOriginalHeight() const;
    // The metafile's size in bytes, as its header gives it.
    unsigned long GetMetafileSize() const;
    // The number of segments the header announces.
    unsigned long GetSegmentCount() const;
    // The segment at a 0-based index: no segments or an index not below the count throws
    // 0xC000001B, a segment the header announces but the metafile lacks 0xC0000024.
    WYMacMetafileSegment operator[](unsigned long index) const;

protected:
    WYMacMetafileBody* GetMacMetafileBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A CGM metafile.
class WYAPI WYCGMMetafile : public WYMetafile {
public:
    // A null handle.
    WYCGMMetafile();
    // A handle to the other's object (the body is shared).
    WYCGMMetafile(const WYCGMMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYCGMMetafile(const WYRTObject& other);
    // Lets go of the body.
    ~WYCGMMetafile() override;
    // Refers to the other rich-text object; one of another kind throws WYERR_CONVERSION.
    WYCGMMetafile& operator=(const WYRTObject& other);
    // Refers to the other's object, letting go of its own.
    WYCGMMetafile& operator=(const WYCGMMetafile& other);
    // WYCLASSID_WYCGMMETAFILE.
    WYCLASSID GetClassID() const override;
    // The mapping mode and the extents are signed (widened with their sign).
    short GetMappingMode() const;
    // The width the metafile is drawn at (its extent).
    unsigned long GetDrawingWidth() const;
    // The height the metafile is drawn at (its extent).
    unsigned long GetDrawingHeight() const;
    // The metafile's original width.
    unsigned long GetOriginalWidth() const;
    // The metafile's original height.
    unsigned long GetOriginalHeight() const;

protected:
    WYCGMMetafileBody* GetCGMMetafileBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
