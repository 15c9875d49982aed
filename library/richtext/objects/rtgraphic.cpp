// Graphics of rich text: the graphic record's fields, copying a graphic with its picture, and
// the graphic's handle.
#include "rthandles.h"
#include "rtkinds.h"
#include "wygraphic.h"
#include "wylibrary.h"

// ---- The body ----------------------------------------------------------------------------------------

WYGraphicBody::WYGraphicBody(const void* structure) : WYRTElementBody(static_cast<WORD>(0x99)) {
    SetType(WYRTTYPE_GRAPHIC);
    SetIndexValue(WYRT_MIN_INDEX_VALUE);
    SetEndIndexValue(wy::kRTMaxIndex);
    wy::WriteStructure(this, _CDGRAPHIC, structure);
}

// Checks run in order: null source, closed source or target, self-copy, wrong type. Only then does
// the container's copy run, called by its qualified name, so a refused copy has not touched this
// body.
unsigned long WYGraphicBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source) return wy::Report(WYERR_INVALID_PARAMETER);
    if (source->IsClosed() || Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (source == this) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!source->IsType(WYRTTYPE_GRAPHIC)) return wy::Report(WYERR_INAPPROPRIATE);
    return WYRTBaseContainerBody::CopyFrom(source, options);
}

// Reports nothing found for whatever type is asked and clears the result, so a general search does
// not reveal the picture objects held below a graphic.
unsigned long WYGraphicBody::FindFirst(WYRTTYPE, WYRTObject* out) {
    if (out) *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

unsigned long WYGraphicBody::FindLast(WYRTTYPE type, WYRTObject* out) { return FindFirst(type, out); }

// The parameter is a pointer to an array of exactly 28 bytes, so a buffer of another size does not
// compile. The bytes are usable only when the status is 0.
unsigned long WYGraphicBody::ReadFields(unsigned char (*fields)[28]) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    return ReadODS(_CDGRAPHIC, *fields, 0);
}

// ---- Handles ------------------------------------------------------------------------------------------

WYGraphic::WYGraphic(const WYRTObject& other) : WYRTElement() {
    // A constructor has no status to return, so a library that is not initialized is thrown,
    // before the assignment touches the other handle.
    if (!WYIsPendrelInitialized()) wy::Throw(WYERR_NOT_INITIALIZED);
    *this = other;
}

WY_RT_HANDLE_PARTS(WYGraphic, WYRTElement, WYRTTYPE_GRAPHIC, true, WYCLASSID_WYGRAPHIC)

WYGraphicBody* WYGraphic::GetGraphicBody() const { return wy::RequireBody<WYGraphicBody>(*this); }

namespace {

// The graphic's fields, read afresh; a failed read is thrown.
void fieldsOf(const WYGraphic& graphic, WYGraphicBody* body, unsigned char (*fields)[28]) {
    (void)graphic;
    const unsigned long status = body->ReadFields(fields);
    if (status) wy::Throw(status);
}

// The first picture object of the type among the graphic's descendants, in document order.
template <class Handle>
unsigned long firstPicture(WYGraphicBody* body, WYRTTYPE type, Handle* out) {
    if (!out) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    WYRTObject found;
    // The qualified call is needed: this class's own FindFirst answers WYWARN_NOT_FOUND for every
    // type, and no picture would ever be found.
    const unsigned long status = body->WYRTBaseContainerBody::FindFirst(type, &found);
    // On failure the caller's handle is emptied, so it cannot keep an earlier picture; the status,
    // not found included, goes back unreported.
    if (status) {
        *out = Handle();
        return status;
    }
    *out = found;
    return 0;
}

}  // namespace

// A handle without a body throws from GetGraphicBody, while a null result pointer or a missing
// picture comes back as a status.
unsigned long WYGraphic::GetBitmap(WYBitmap* bitmap) const {
    const WYGraphic self(*this);
    return firstPicture(self.GetGraphicBody(), WYRTTYPE_BITMAP, bitmap);
}

unsigned long WYGraphic::GetMetafile(WYMetafile* metafile) const {
    const WYGraphic self(*this);
    return firstPicture(self.GetGraphicBody(), WYRTTYPE_METAFILE, metafile);
}

namespace {

// The destination size word at the offset of the record; flag bit 0x01 goes to the argument.
unsigned long destination(const WYGraphic& graphic, WYGraphicBody* body, int* flag, unsigned offset) {
    if (!flag) wy::Throw(WYERR_NULL_POINTER);
    unsigned char fields[28];
    fieldsOf(graphic, body, &fields);
    *flag = (fields[25] & 0x01) ? 1 : 0;
    // Low byte first: bytes 0x40 and 0x01 give 0x0140, or 320. The offset must be at most 26, as
    // two bytes are read.
    return static_cast<unsigned long>(fields[offset] | (fields[offset + 1] << 8));
}

}  // namespace

unsigned long WYGraphic::GetDestinationWidth(int* flag) const {
    const WYGraphic self(*this);
    return destination(self, self.GetGraphicBody(), flag, 6);
}

unsigned long WYGraphic::GetDestinationHeight(int* flag) const {
    const WYGraphic self(*this);
    return destination(self, self.GetGraphicBody(), flag, 8);
}

WYGRAPHICFORMAT WYGraphic::GetGraphicFormat() const {
    const WYGraphic self(*this);
    unsigned char fields[28];
    fieldsOf(self, self.GetGraphicBody(), &fields);
    return fields[24];
}

int WYGraphic::IsResized() const {
    const WYGraphic self(*this);
    unsigned char fields[28];
    fieldsOf(self, self.GetGraphicBody(), &fields);
    // Either byte being nonzero is enough: 0x00 and 0x01 give TRUE, and only two zero bytes give
    // FALSE.
    return (fields[22] | fields[23]) ? TRUE : FALSE;
}
