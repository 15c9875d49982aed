// The handles of bitmaps and their parts: the header's fields, the tables and segments of a
// bitmap, a part's bitmap, and reads of pixel data and table entries.
#include "rthandles.h"
#include "rtkinds.h"
#include "wybitmap.h"
#include "wylibrary.h"

// Connects the handles of a bitmap, its segments and its three kinds of table to the bodies that
// hold the data; the calls here keep no copy of a value and ask the body each time. Header fields,
// table counts and indexed access go through RequireBody, while table lookups, parent lookups and
// reads hand a lambda to WithBody and return its status. Control runs down from a bitmap through
// GetTable or the index operator, and back up from a part through its parent. A segment's two
// sizes take a third way, partValue, where the error code comes back in place of the number.
WY_RT_STARTED_HANDLE(WYBitmap, WYRTObject, WYRTTYPE_BITMAP, true, WYCLASSID_WYBITMAP)
WY_RT_STARTED_HANDLE(WYBitmapSegment, WYRTObject, WYRTTYPE_BITMAP_SEGMENT, true, WYCLASSID_WYBITMAPSEGMENT)
WY_RT_STARTED_HANDLE(WYBitmapColorTable, WYRTObject, WYRTTYPE_BITMAP_COLOR_TABLE, true, WYCLASSID_WYBITMAPCOLORTABLE)
WY_RT_STARTED_HANDLE(WYBitmapPatternTable, WYRTObject, WYRTTYPE_BITMAP_PATTERN_TABLE, true,
                     WYCLASSID_WYBITMAPPATTERNTABLE)
WY_RT_STARTED_HANDLE(WYBitmapTransparencyTable, WYRTObject, WYRTTYPE_BITMAP_TRANSPARENCY_TABLE, true,
                     WYCLASSID_WYBITMAPTRANSPARENCYTABLE)

WYBitmapBody* WYBitmap::GetBitmapBody() const { return wy::RequireBody<WYBitmapBody>(*this); }
// The template argument must stay paired with the handle's class: callers use the pointer as that
// body type at once and don't test it for null.
WYBitmapSegmentBody* WYBitmapSegment::GetBitmapSegmentBody() const {
    return wy::RequireBody<WYBitmapSegmentBody>(*this);
}
WYBitmapColorTableBody* WYBitmapColorTable::GetBitmapColorTableBody() const {
    return wy::RequireBody<WYBitmapColorTableBody>(*this);
}
WYBitmapPatternTableBody* WYBitmapPatternTable::GetBitmapPatternTableBody() const {
    return wy::RequireBody<WYBitmapPatternTableBody>(*this);
}
WYBitmapTransparencyTableBody* WYBitmapTransparencyTable::GetBitmapTransparencyTableBody() const {
    return wy::RequireBody<WYBitmapTransparencyTableBody>(*this);
}

// ---- The bitmap ---------------------------------------------------------------------------------------

unsigned long WYBitmap::GetWidth() const { return GetBitmapBody()->GetWidth(); }
// The header getters return the bare field, so there is no separate status a caller could test.
unsigned long WYBitmap::GetHeight() const { return GetBitmapBody()->GetHeight(); }
unsigned long WYBitmap::GetBitsPerPixel() const { return GetBitmapBody()->GetBitsPerPixel(); }
unsigned long WYBitmap::GetDestinationWidth() const { return GetBitmapBody()->GetDestinationWidth(); }
unsigned long WYBitmap::GetDestinationHeight() const { return GetBitmapBody()->GetDestinationHeight(); }
unsigned long WYBitmap::GetSegmentCount() const { return GetBitmapBody()->GetSegmentCount(); }

namespace {

// The bitmap's first table of the type into the handle.
template <class Table>
unsigned long tableOf(const WYBitmap& bitmap, WYRTTYPE type, Table* out) {
    // The table type is a run-time value and Table is deduced from the pointer, so the compiler
    // doesn't notice a constant that belongs to another handle class. Each caller has to pair the
    // two itself.
    return wy::WithBody<WYBitmapBody>(bitmap, [&](WYBitmapBody* body) -> unsigned long {
        if (!out) return wy::Report(WYERR_NULL_POINTER);
        WYRTObject found;
        // The status is held back until the handle has been assigned. The caller's handle is
        // therefore overwritten on failure too, and only the status tells whether a table was
        // found.
        const unsigned long status = body->GetTable(type, &found);
        *out = found;
        return status;
    });
}

}  // namespace

unsigned long WYBitmap::GetColorTable(WYBitmapColorTable* table) const {
    return tableOf(*this, WYRTTYPE_BITMAP_COLOR_TABLE, table);
}

unsigned long WYBitmap::GetPatternTable(WYBitmapPatternTable* table) const {
    return tableOf(*this, WYRTTYPE_BITMAP_PATTERN_TABLE, table);
}

unsigned long WYBitmap::GetTransparencyTable(WYBitmapTransparencyTable* table) const {
    return tableOf(*this, WYRTTYPE_BITMAP_TRANSPARENCY_TABLE, table);
}

// The inner parentheses matter: without them the index would apply to the body pointer instead of
// calling the body's own index operator.
WYBitmapSegment WYBitmap::operator[](unsigned long index) const { return WYBitmapSegment((*GetBitmapBody())[index]); }

// ---- The parts ----------------------------------------------------------------------------------------

namespace {

// The bitmap a part lies in: none 0xD00000FA (never thrown), a parent of another kind 0xC0000024.
unsigned long bitmapOf(const WYRTObject& part, WYBitmap* out) {
    // The return type is spelled out because a deduced one needs the same type from every return,
    // and the plain 0 is an int.
    return wy::WithBody<WYRTObjectBody>(part, [&](WYRTObjectBody* body) -> unsigned long {
        if (!out) return wy::Report(WYERR_NULL_POINTER);
        WYRTBaseContainerBody* parent = body->Parent();
        // From here on, a failed lookup leaves the caller's handle as it was, unlike tableOf,
        // which assigns it in every case but a null pointer.
        if (!parent) return WYWARN_NOT_FOUND;
        // The parent is known only as a general container, so its type is tested before Bind ties
        // a bitmap handle to it.
        if (parent->GetType() != WYRTTYPE_BITMAP) return wy::Report(WYERR_CORRUPT);
        wy::RTAccess::Bind(*out, parent);
        return 0;
    });
}

// A value of a part that answers 0xC000001E as the value without a body.
template <class Body, class Op>
unsigned long partValue(const WYRTObject& part, Op op) {
    // The cast makes no check at run time; Body has to be the body class of the handle passed in.
    auto* body = static_cast<Body*>(wy::RTAccess::Body(part));
    if (!body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return op(body);
}

}  // namespace

unsigned long WYBitmapSegment::GetBitmap(WYBitmap* bitmap) const { return bitmapOf(*this, bitmap); }

// An empty handle gives 0xC000001E, which read as a size is 3221225502, so compare with the error
// code before using the number.
unsigned long WYBitmapSegment::GetDataSize() const {
    return partValue<WYBitmapSegmentBody>(*this, [](WYBitmapSegmentBody* body) { return body->GetDataSize(); });
}

unsigned long WYBitmapSegment::GetScanlineCount() const {
    return partValue<WYBitmapSegmentBody>(*this, [](WYBitmapSegmentBody* body) { return body->GetScanlineCount(); });
}

// Count and offset have the same type and stand on either side of the buffer; swapping them would
// still compile.
unsigned long WYBitmapSegment::Read(unsigned long count, void* buffer, unsigned long offset) {
    return wy::WithBody<WYBitmapSegmentBody>(
        *this, [&](WYBitmapSegmentBody* body) { return body->ReadData(count, buffer, offset); });
}

unsigned long WYBitmapColorTable::GetBitmap(WYBitmap* bitmap) const { return bitmapOf(*this, bitmap); }
// Not const, unlike the count of the other two tables, so a const handle can't call it. The entry
// operator below is const and asks the body instead.
unsigned long WYBitmapColorTable::GetCount() { return GetBitmapColorTableBody()->GetCount(); }

unsigned long WYBitmapColorTable::Read(unsigned long count, void* buffer, unsigned long offset) {
    return wy::WithBody<WYBitmapColorTableBody>(
        *this, [&](WYBitmapColorTableBody* body) { return body->ReadData(count, buffer, offset); });
}

unsigned long WYBitmapColorTable::operator()(unsigned long index, WYBITMAPCOLORVALUE component) const {
    // Fetched once up front, since three arguments of the next call depend on it.
    WYBitmapColorTableBody* body = GetBitmapColorTableBody();
    return wy::TableEntry(body, body->StructureLength(), body->GetCount(), index, component);
}

unsigned long WYBitmapPatternTable::GetBitmap(WYBitmap* bitmap) const { return bitmapOf(*this, bitmap); }
unsigned long WYBitmapPatternTable::GetCount() const { return GetBitmapPatternTableBody()->GetCount(); }

unsigned long WYBitmapPatternTable::Read(unsigned long count, void* buffer, unsigned long offset) {
    return wy::WithBody<WYBitmapPatternTableBody>(
        *this, [&](WYBitmapPatternTableBody* body) { return body->ReadData(count, buffer, offset); });
}

unsigned long WYBitmapPatternTable::operator()(unsigned long index, WYBITMAPCOLORVALUE component) const {
    WYBitmapPatternTableBody* body = GetBitmapPatternTableBody();
    return wy::TableEntry(body, body->StructureLength(), body->GetCount(), index, component);
}

unsigned long WYBitmapTransparencyTable::GetBitmap(WYBitmap* bitmap) const { return bitmapOf(*this, bitmap); }
unsigned long WYBitmapTransparencyTable::GetCount() const { return GetBitmapTransparencyTableBody()->GetCount(); }

unsigned long WYBitmapTransparencyTable::Read(unsigned long count, void* buffer, unsigned long offset) {
    return wy::WithBody<WYBitmapTransparencyTableBody>(
        *this, [&](WYBitmapTransparencyTableBody* body) { return body->ReadData(count, buffer, offset); });
}

unsigned long WYBitmapTransparencyTable::operator()(unsigned long index, WYBITMAPCOLORVALUE component) const {
    WYBitmapTransparencyTableBody* body = GetBitmapTransparencyTableBody();
    return wy::TableEntry(body, body->StructureLength(), body->GetCount(), index, component);
}
