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
    WYMetafile();
    WYMetafile(const WYMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYMetafile(const WYRTObject& other);
    ~WYMetafile() override;
    WYMetafile& operator=(const WYRTObject& other);
    WYMetafile& operator=(const WYMetafile& other);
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
    WYWinMetafileSegment();
    WYWinMetafileSegment(const WYWinMetafileSegment& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYWinMetafileSegment(const WYRTObject& other);
    ~WYWinMetafileSegment() override;
    WYWinMetafileSegment& operator=(const WYRTObject& other);
    WYWinMetafileSegment& operator=(const WYWinMetafileSegment& other);
    WYCLASSID GetClassID() const override;
    // The metafile holding the segment; none: 0xD00000FA (never thrown); a parent of another kind
    // throws 0xC0000021; a null argument 0xC0000017.
    unsigned long GetMetafile(WYWinMetafile* metafile) const;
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
    WYWinMetafile();
    WYWinMetafile(const WYWinMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYWinMetafile(const WYRTObject& other);
    ~WYWinMetafile() override;
    WYWinMetafile& operator=(const WYRTObject& other);
    WYWinMetafile& operator=(const WYWinMetafile& other);
    WYCLASSID GetClassID() const override;
    // The mapping mode and the extents are signed (widened with their sign).
    short GetMappingMode() const;
    unsigned long GetDrawingWidth() const;
    unsigned long GetDrawingHeight() const;
    unsigned long GetOriginalWidth() const;
    unsigned long GetOriginalHeight() const;
    unsigned long GetMetafileSize() const;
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
    WYPMMetafileSegment();
    WYPMMetafileSegment(const WYPMMetafileSegment& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYPMMetafileSegment(const WYRTObject& other);
    ~WYPMMetafileSegment() override;
    WYPMMetafileSegment& operator=(const WYRTObject& other);
    WYPMMetafileSegment& operator=(const WYPMMetafileSegment& other);
    WYCLASSID GetClassID() const override;
    // The metafile holding the segment; none: 0xD00000FA (never thrown); a parent of another kind
    // throws 0xC0000021; a null argument 0xC0000017.
    unsigned long GetMetafile(WYPMMetafile* metafile) const;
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
    WYPMMetafile();
    WYPMMetafile(const WYPMMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYPMMetafile(const WYRTObject& other);
    ~WYPMMetafile() override;
    WYPMMetafile& operator=(const WYRTObject& other);
    WYPMMetafile& operator=(const WYPMMetafile& other);
    WYCLASSID GetClassID() const override;
    // The mapping mode and the extents are signed (widened with their sign).
    short GetMappingMode() const;
    unsigned long GetDrawingWidth() const;
    unsigned long GetDrawingHeight() const;
    unsigned long GetOriginalWidth() const;
    unsigned long GetOriginalHeight() const;
    unsigned long GetMetafileSize() const;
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
    WYMacMetafileSegment();
    WYMacMetafileSegment(const WYMacMetafileSegment& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYMacMetafileSegment(const WYRTObject& other);
    ~WYMacMetafileSegment() override;
    WYMacMetafileSegment& operator=(const WYRTObject& other);
    WYMacMetafileSegment& operator=(const WYMacMetafileSegment& other);
    WYCLASSID GetClassID() const override;
    // The metafile holding the segment; none: 0xD00000FA (never thrown); a parent of another kind
    // throws 0xC0000021; a null argument 0xC0000017.
    unsigned long GetMetafile(WYMacMetafile* metafile) const;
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
    WYMacMetafile();
    WYMacMetafile(const WYMacMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYMacMetafile(const WYRTObject& other);
    ~WYMacMetafile() override;
    WYMacMetafile& operator=(const WYRTObject& other);
    WYMacMetafile& operator=(const WYMacMetafile& other);
    WYCLASSID GetClassID() const override;
    unsigned long GetOriginalWidth() const;
    unsigned long GetOriginalHeight() const;
    unsigned long GetMetafileSize() const;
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
    WYCGMMetafile();
    WYCGMMetafile(const WYCGMMetafile& other);
    // Before the library is started throws 0xC000000B; another kind of object 0xC0000021.
    WYCGMMetafile(const WYRTObject& other);
    ~WYCGMMetafile() override;
    WYCGMMetafile& operator=(const WYRTObject& other);
    WYCGMMetafile& operator=(const WYCGMMetafile& other);
    WYCLASSID GetClassID() const override;
    // The mapping mode and the extents are signed (widened with their sign).
    short GetMappingMode() const;
    unsigned long GetDrawingWidth() const;
    unsigned long GetDrawingHeight() const;
    unsigned long GetOriginalWidth() const;
    unsigned long GetOriginalHeight() const;

protected:
    WYCGMMetafileBody* GetCGMMetafileBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
