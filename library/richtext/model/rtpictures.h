// The bodies of the pictures inside graphics: bitmaps with their segments and colour, pattern and
// transparency tables, and metafiles of the four kinds with their segments. Each holds one
// record of a known structure, reads its fields afresh on every call, is copied only from a body
// of its own RT type, and can be made from the memory form of its structure.
#pragma once

#include "wyrtint.h"

namespace wy {

// A field of the record's structure (width 1, 2 or 4 bytes at offset), the structure converted
// whole for it; a failed read is thrown.
unsigned long PictureField(WYRTObjectBody* body, WORD structure, unsigned offset, unsigned width);
// Writes the memory form of a long-header structure as the start of the body's record, which is
// made at least as long as the structure's length field says (made even); a length past the
// longest record is refused (0xC0000019). Throws.
void WriteStructure(WYRTObjectBody* body, WORD structure, const void* memory);
// The checks of copying into a picture body: null or itself 0xC0000019, either closed
// 0xC000001D, a source of another RT type 0xC0000006 (reported); 0 when the copy may go on.
unsigned long CheckPictureCopy(WYRTObjectBody* target, WYRTObjectBody* source, WYRTTYPE type);
// Copies count bytes of the data behind a record's header (header bytes long), from offset on,
// of which readable bytes may be read: a null buffer 0xC0000017, a range past them 0xC000001A,
// then the record's own read (0 bytes 0xC0000019, past the record 0xC000009D). Reported.
unsigned long ReadPictureData(WYRTObjectBody* body, unsigned long count, void* buffer, unsigned long offset,
                              unsigned long readable, unsigned long header);
// The child at a 0-based index among the container's descendants of the type, found by the
// container base's first search and then its next search; an index not below count throws
// 0xC000001B, running out of them 0xC0000024; another failure of a search is thrown as it is,
// or as 0xC0000024 with anyFailureCorrupt.
WYRTObject NthPicturePart(WYRTBaseContainerBody* container, WYRTTYPE type, unsigned long index,
                          unsigned long count, bool anyFailureCorrupt);

// What every picture body shares: its RT type, structure and class ID, and the three
// constructors (new and empty, over a stored record, from the structure's memory form).
template <class Base, WYRTTYPE Type, WORD Structure, WYCLASSID ClassID>
class PictureBody : public Base {
public:
    PictureBody() : Base(static_cast<WORD>(0)) { this->SetType(Type); }
    PictureBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
        : Base(signature, memory, offset, length) {
        this->SetType(Type);
    }
    // Throws.
    explicit PictureBody(const void* structure) : PictureBody() { WriteStructure(this, Structure, structure); }
    WYCLASSID GetClassID() const override { return ClassID; }
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override {
        const unsigned long status = CheckPictureCopy(this, source, Type);
        return status ? status : Base::CopyFrom(source, options);
    }
    // A field of the structure; throws.
    unsigned long Field(unsigned offset, unsigned width) { return PictureField(this, Structure, offset, width); }
    // Where the data behind the structure starts.
    static unsigned long StructureLength() { return ODSLength(Structure); }
};

// A table of three-byte entries behind its header.
template <WYRTTYPE Type, WORD Structure, WYCLASSID ClassID>
class PictureTableBody : public PictureBody<WYRTObjectBody, Type, Structure, ClassID> {
public:
    using PictureBody<WYRTObjectBody, Type, Structure, ClassID>::PictureBody;
    // The bytes behind the header, as the record's length says (shorter than the header:
    // 0xC000009D); throws.
    unsigned long EntryBytes() {
        unsigned long length = 0;
        this->GetCDSignature(&length);
        if (length < this->StructureLength()) Throw(WYERR_RT_INVALID);
        return length - this->StructureLength();
    }
    unsigned long GetCount() { return EntryBytes() / 3; }
    unsigned long ReadData(unsigned long count, void* buffer, unsigned long offset) {
        return ReadPictureData(this, count, buffer, offset, EntryBytes(), this->StructureLength());
    }
};

// One byte of a three-byte entry of a table of count entries whose entries start at header: an
// index not below the count throws 0xC000001B, a component past the entry 0xC0000019, an entry
// past the record 0xC000009D.
unsigned long TableEntry(WYRTObjectBody* table, unsigned long header, unsigned long count, unsigned long index,
                         unsigned long component);

}  // namespace wy

// ---- Bitmaps ------------------------------------------------------------------------------------------

// The segment of pixel data (structure 163): scan-line count and data size, the data behind.
class WYBitmapSegmentBody
    : public wy::PictureBody<WYRTObjectBody, WYRTTYPE_BITMAP_SEGMENT, _CDBITMAPSEGMENT, WYCLASSID_WYBITMAPSEGMENTBODY> {
public:
    using PictureBody::PictureBody;
    unsigned long GetScanlineCount() { return Field(14, 2); }
    unsigned long GetDataSize() { return Field(16, 2); }
    unsigned long ReadData(unsigned long count, void* buffer, unsigned long offset) {
        return wy::ReadPictureData(this, count, buffer, offset, GetDataSize(), StructureLength());
    }
};

class WYBitmapColorTableBody
    : public wy::PictureTableBody<WYRTTYPE_BITMAP_COLOR_TABLE, _CDCOLORTABLE, WYCLASSID_WYBITMAPCOLORTABLEBODY> {
public:
    using PictureTableBody::PictureTableBody;
};

class WYBitmapPatternTableBody
    : public wy::PictureTableBody<WYRTTYPE_BITMAP_PATTERN_TABLE, _CDPATTERNTABLE, WYCLASSID_WYBITMAPPATTERNTABLEBODY> {
public:
    using PictureTableBody::PictureTableBody;
};

// The transparency table (structure 541): its count field says how many entries follow. It is
// never made from a structure.
class WYBitmapTransparencyTableBody
    : public wy::PictureBody<WYRTObjectBody, WYRTTYPE_BITMAP_TRANSPARENCY_TABLE, _CDTRANSPARENTTABLE,
                             WYCLASSID_WYBITMAPTRANSPARENCYTABLEBODY> {
public:
    WYBitmapTransparencyTableBody() = default;
    WYBitmapTransparencyTableBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
        : PictureBody(signature, memory, offset, length) {}
    unsigned long GetCount() { return Field(8, 2); }
    unsigned long ReadData(unsigned long count, void* buffer, unsigned long offset) {
        return wy::ReadPictureData(this, count, buffer, offset, GetCount(), StructureLength());
    }
};

// A bitmap (structure 162): its header announces the segments and tables that follow, which are
// its children. Searches from outside never reach into it.
class WYBitmapBody
    : public wy::PictureBody<WYRTBaseContainerBody, WYRTTYPE_BITMAP, _CDBITMAPHEADER, WYCLASSID_WYBITMAPBODY> {
public:
    using PictureBody::PictureBody;
    unsigned long FindFirst(WYRTTYPE type, WYRTObject* out) override;
    unsigned long FindLast(WYRTTYPE type, WYRTObject* out) override;

    unsigned long GetDestinationWidth() { return Field(6, 2); }
    unsigned long GetDestinationHeight() { return Field(8, 2); }
    unsigned long GetWidth() { return Field(22, 2); }
    unsigned long GetHeight() { return Field(24, 2); }
    unsigned long GetBitsPerPixel() { return Field(26, 2); }
    unsigned long GetSegmentCount() { return Field(32, 2); }
    unsigned long GetColorCount() { return Field(34, 2); }
    unsigned long GetPatternCount() { return Field(36, 2); }
    // The first child of the table's RT type; none: 0xD00000FA and a null result.
    unsigned long GetTable(WYRTTYPE type, WYRTObject* out) const;
    // The segment at a 0-based index; throws.
    WYRTObject operator[](unsigned long index) {
        return wy::NthPicturePart(this, WYRTTYPE_BITMAP_SEGMENT, index, GetSegmentCount(), true);
    }
};

// ---- Metafiles ------------------------------------------------------------------------------------------

// A Windows, PM or Macintosh metafile: its header announces the segments that follow, which are
// its children.
class WYMetafileHeaderBody : public WYRTBaseContainerBody {
public:
    using WYRTBaseContainerBody::WYRTBaseContainerBody;
    // The header's segment count and the RT type of the kind's segments; throws.
    virtual unsigned long GetSegmentCount() = 0;
    virtual WYRTTYPE GetSegmentType() const = 0;
    // The segment of the kind at a 0-based index; throws.
    WYRTObject operator[](unsigned long index) {
        return wy::NthPicturePart(this, GetSegmentType(), index, GetSegmentCount(), false);
    }
};

namespace wy {

// The header of a Windows or PM metafile (structures 168, 167): mapping mode and extents
// (signed), original size, metafile size, segment count. A CGM record has the same fields up
// to the original size.
template <class Base, WYRTTYPE Type, WORD Structure, WYCLASSID ClassID>
class ExtentMetafileBody : public PictureBody<Base, Type, Structure, ClassID> {
public:
    using PictureBody<Base, Type, Structure, ClassID>::PictureBody;
    short GetMappingMode() { return static_cast<short>(this->Field(6, 2)); }
    // (Widened to 32 bits: -1 is 0xFFFFFFFF.)
    unsigned long GetDrawingWidth() { return Widened(this->Field(8, 2)); }
    unsigned long GetDrawingHeight() { return Widened(this->Field(10, 2)); }
    unsigned long GetOriginalWidth() { return this->Field(12, 2); }
    unsigned long GetOriginalHeight() { return this->Field(14, 2); }

private:
    static unsigned long Widened(unsigned long word) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(word)));
    }
};

template <WYRTTYPE Type, WORD Structure, WYCLASSID ClassID, WYRTTYPE SegmentType>
class SegmentedExtentMetafileBody : public ExtentMetafileBody<WYMetafileHeaderBody, Type, Structure, ClassID> {
public:
    using ExtentMetafileBody<WYMetafileHeaderBody, Type, Structure, ClassID>::ExtentMetafileBody;
    unsigned long GetMetafileSize() { return this->Field(16, 4); }
    unsigned long GetSegmentCount() override { return this->Field(20, 2); }
    WYRTTYPE GetSegmentType() const override { return SegmentType; }
};

// A metafile segment (structures 172, 171, 173): data size and segment size, the data behind.
template <WYRTTYPE Type, WORD Structure, WYCLASSID ClassID>
class MetafileSegmentBody : public PictureBody<WYRTObjectBody, Type, Structure, ClassID> {
public:
    using PictureBody<WYRTObjectBody, Type, Structure, ClassID>::PictureBody;
    unsigned long GetDataSize() { return this->Field(6, 2); }
    unsigned long GetSegmentSize() { return this->Field(8, 2); }
    unsigned long ReadData(unsigned long count, void* buffer, unsigned long offset) {
        return ReadPictureData(this, count, buffer, offset, GetDataSize(), this->StructureLength());
    }
};

}  // namespace wy

class WYWinMetafileBody : public wy::SegmentedExtentMetafileBody<WYRTTYPE_WIN_METAFILE, _CDWINMETAHEADER,
                                                                  WYCLASSID_WYWINMETAFILEBODY,
                                                                  WYRTTYPE_WIN_METAFILE_SEGMENT> {
public:
    using SegmentedExtentMetafileBody::SegmentedExtentMetafileBody;
};

class WYPMMetafileBody : public wy::SegmentedExtentMetafileBody<WYRTTYPE_PM_METAFILE, _CDPMMETAHEADER,
                                                                 WYCLASSID_WYPMMETAFILEBODY,
                                                                 WYRTTYPE_PM_METAFILE_SEGMENT> {
public:
    using SegmentedExtentMetafileBody::SegmentedExtentMetafileBody;
};

// The Macintosh header (structure 169): original size, metafile size, segment count.
class WYMacMetafileBody : public wy::PictureBody<WYMetafileHeaderBody, WYRTTYPE_MAC_METAFILE, _CDMACMETAHEADER,
                                                 WYCLASSID_WYMACMETAFILEBODY> {
public:
    using PictureBody::PictureBody;
    unsigned long GetOriginalWidth() { return Field(6, 2); }
    unsigned long GetOriginalHeight() { return Field(8, 2); }
    unsigned long GetMetafileSize() { return Field(10, 4); }
    unsigned long GetSegmentCount() override { return Field(14, 2); }
    WYRTTYPE GetSegmentType() const override { return WYRTTYPE_MAC_METAFILE_SEGMENT; }
};

// A CGM metafile (structure 170): one record, no segments.
class WYCGMMetafileBody : public wy::ExtentMetafileBody<WYRTBaseContainerBody, WYRTTYPE_CGM_METAFILE, _CDCGMMETA,
                                                        WYCLASSID_WYCGMMETAFILEBODY> {
public:
    using ExtentMetafileBody::ExtentMetafileBody;
};

class WYWinMetafileSegmentBody : public wy::MetafileSegmentBody<WYRTTYPE_WIN_METAFILE_SEGMENT, _CDWINMETASEG,
                                                                WYCLASSID_WYWINMETAFILESEGMENTBODY> {
public:
    using MetafileSegmentBody::MetafileSegmentBody;
};

class WYPMMetafileSegmentBody : public wy::MetafileSegmentBody<WYRTTYPE_PM_METAFILE_SEGMENT, _CDPMMETASEG,
                                                               WYCLASSID_WYPMMETAFILESEGMENTBODY> {
public:
    using MetafileSegmentBody::MetafileSegmentBody;
};

class WYMacMetafileSegmentBody : public wy::MetafileSegmentBody<WYRTTYPE_MAC_METAFILE_SEGMENT, _CDMACMETASEG,
                                                                WYCLASSID_WYMACMETAFILESEGMENTBODY> {
public:
    using MetafileSegmentBody::MetafileSegmentBody;
};
