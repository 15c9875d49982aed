// The handles of metafiles and their segments: the kind of a metafile, its header's fields, its
// segments by index, a segment's metafile, and reads of a segment's data.
#include "rthandles.h"
#include "rtkinds.h"
#include "wylibrary.h"
#include "wymetafile.h"

// Gives callers handles onto metafile bodies that hold the actual data, with one pair of metafile
// and segment handles for each of the Win, PM and Mac kinds and a CGM metafile handle beside them.
// WYMetafile is their common base and can tell which kind it stands for. From a metafile, the
// index operator leads down to a segment, and GetMetafile leads back up through the segment's
// parent. Getters fetch the typed body on each call and return its value directly, while
// GetMetafile and Read report through a status.
WY_RT_STARTED_HANDLE(WYMetafile, WYRTObject, WYRTTYPE_METAFILE, false, WYCLASSID_WYMETAFILE)

WYMETAFILETYPE WYMetafile::GetMetafileType() const {
    // The kind is read from the body's own type and not from the handle's class, so a general
    // WYMetafile handle gives the same answer as a specific one.
    switch (wy::RequireBody<WYRTObjectBody>(*this)->GetType()) {
    case WYRTTYPE_CGM_METAFILE:
        return WYMETAFILETYPE_CGM;
    case WYRTTYPE_PM_METAFILE:
        return WYMETAFILETYPE_PM;
    case WYRTTYPE_MAC_METAFILE:
        return WYMETAFILETYPE_MAC;
    // Win is the fallback and not a tested case: a body type that is none of the three above is
    // also reported as Win. A new metafile kind needs its own case here.
    default:
        return WYMETAFILETYPE_WIN;
    }
}

namespace {

// The metafile a segment lies in: none 0xD00000FA (never thrown); the handle's assignment throws
// 0xC0000021 for a parent of another kind.
template <class Metafile>
unsigned long metafileOf(const WYRTObject& segment, Metafile* out) {
    // The segment is tested before the output pointer, so an empty handle together with a null
    // pointer reports the uninitialized object.
    auto* body = wy::RTAccess::Body(segment);
    if (!body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!out) return wy::Report(WYERR_NULL_POINTER);
    WYRTBaseContainerBody* parent = body->Parent();
    // A segment that is in no container is an ordinary outcome, so the warning is returned bare,
    // without going through Report as the two errors above do.
    if (!parent) return WYWARN_NOT_FOUND;
    *out = wy::RTAccess::Handle(parent);
    return 0;
}

}  // namespace

// ---- Win ----------------------------------------------------------------------------------------

WY_RT_STARTED_HANDLE(WYWinMetafile, WYMetafile, WYRTTYPE_WIN_METAFILE, true, WYCLASSID_WYWINMETAFILE)
WYWinMetafileBody* WYWinMetafile::GetWinMetafileBody() const { return wy::RequireBody<WYWinMetafileBody>(*this); }
// The getters keep no copy in the handle, so a value always comes from the body the handle refers
// to at the time of the call.
short WYWinMetafile::GetMappingMode() const { return GetWinMetafileBody()->GetMappingMode(); }
unsigned long WYWinMetafile::GetDrawingWidth() const { return GetWinMetafileBody()->GetDrawingWidth(); }
unsigned long WYWinMetafile::GetDrawingHeight() const { return GetWinMetafileBody()->GetDrawingHeight(); }
unsigned long WYWinMetafile::GetOriginalWidth() const { return GetWinMetafileBody()->GetOriginalWidth(); }
unsigned long WYWinMetafile::GetOriginalHeight() const { return GetWinMetafileBody()->GetOriginalHeight(); }
unsigned long WYWinMetafile::GetMetafileSize() const { return GetWinMetafileBody()->GetMetafileSize(); }
unsigned long WYWinMetafile::GetSegmentCount() const { return GetWinMetafileBody()->GetSegmentCount(); }

// The index goes to the body's own operator unchanged; its starting value and its range are
// decided there. The result is wrapped in a segment handle and returned by value.
WYWinMetafileSegment WYWinMetafile::operator[](unsigned long index) const {
    return WYWinMetafileSegment((*GetWinMetafileBody())[index]);
}

WY_RT_STARTED_HANDLE(WYWinMetafileSegment, WYRTObject, WYRTTYPE_WIN_METAFILE_SEGMENT, true, WYCLASSID_WYWINMETAFILESEGMENT)
WYWinMetafileSegmentBody* WYWinMetafileSegment::GetWinMetafileSegmentBody() const {
    return wy::RequireBody<WYWinMetafileSegmentBody>(*this);
}
// The output handle's type chooses the template instance, and so which parent is acceptable.
// Callers have to expect a status for a missing parent and an exception for a parent of another
// kind.
unsigned long WYWinMetafileSegment::GetMetafile(WYWinMetafile* metafile) const { return metafileOf(*this, metafile); }
unsigned long WYWinMetafileSegment::GetDataSize() const { return GetWinMetafileSegmentBody()->GetDataSize(); }
unsigned long WYWinMetafileSegment::GetSegmentSize() const { return GetWinMetafileSegmentBody()->GetSegmentSize(); }

// The order is count, buffer, offset. Count and offset share a type, so swapping them compiles
// without complaint.
unsigned long WYWinMetafileSegment::Read(unsigned long count, void* buffer, unsigned long offset) {
    // WithBody finds the typed body and runs the lambda on it; the lambda's status becomes the
    // result. Count, buffer and offset are not checked at this level.
    return wy::WithBody<WYWinMetafileSegmentBody>(
        *this, [&](WYWinMetafileSegmentBody* body) { return body->ReadData(count, buffer, offset); });
}

// ---- PM -----------------------------------------------------------------------------------------

WY_RT_STARTED_HANDLE(WYPMMetafile, WYMetafile, WYRTTYPE_PM_METAFILE, true, WYCLASSID_WYPMMETAFILE)
WYPMMetafileBody* WYPMMetafile::GetPMMetafileBody() const { return wy::RequireBody<WYPMMetafileBody>(*this); }
// The PM handle offers the same set of header values as the Win one but reads them from its own
// body class, so a change to one set does not carry over to the other.
short WYPMMetafile::GetMappingMode() const { return GetPMMetafileBody()->GetMappingMode(); }
unsigned long WYPMMetafile::GetDrawingWidth() const { return GetPMMetafileBody()->GetDrawingWidth(); }
unsigned long WYPMMetafile::GetDrawingHeight() const { return GetPMMetafileBody()->GetDrawingHeight(); }
unsigned long WYPMMetafile::GetOriginalWidth() const { return GetPMMetafileBody()->GetOriginalWidth(); }
unsigned long WYPMMetafile::GetOriginalHeight() const { return GetPMMetafileBody()->GetOriginalHeight(); }
unsigned long WYPMMetafile::GetMetafileSize() const { return GetPMMetafileBody()->GetMetafileSize(); }
unsigned long WYPMMetafile::GetSegmentCount() const { return GetPMMetafileBody()->GetSegmentCount(); }

WYPMMetafileSegment WYPMMetafile::operator[](unsigned long index) const {
    return WYPMMetafileSegment((*GetPMMetafileBody())[index]);
}

WY_RT_STARTED_HANDLE(WYPMMetafileSegment, WYRTObject, WYRTTYPE_PM_METAFILE_SEGMENT, true, WYCLASSID_WYPMMETAFILESEGMENT)
WYPMMetafileSegmentBody* WYPMMetafileSegment::GetPMMetafileSegmentBody() const {
    return wy::RequireBody<WYPMMetafileSegmentBody>(*this);
}
// Shares metafileOf with the other kinds, so the order of the checks and the statuses are the same
// for all of them.
unsigned long WYPMMetafileSegment::GetMetafile(WYPMMetafile* metafile) const { return metafileOf(*this, metafile); }
unsigned long WYPMMetafileSegment::GetDataSize() const { return GetPMMetafileSegmentBody()->GetDataSize(); }
unsigned long WYPMMetafileSegment::GetSegmentSize() const { return GetPMMetafileSegmentBody()->GetSegmentSize(); }

unsigned long WYPMMetafileSegment::Read(unsigned long count, void* buffer, unsigned long offset) {
    return wy::WithBody<WYPMMetafileSegmentBody>(
        *this, [&](WYPMMetafileSegmentBody* body) { return body->ReadData(count, buffer, offset); });
}

// ---- Mac ----------------------------------------------------------------------------------------

WY_RT_STARTED_HANDLE(WYMacMetafile, WYMetafile, WYRTTYPE_MAC_METAFILE, true, WYCLASSID_WYMACMETAFILE)
WYMacMetafileBody* WYMacMetafile::GetMacMetafileBody() const { return wy::RequireBody<WYMacMetafileBody>(*this); }
// The Mac handle has neither a mapping mode nor a drawing size, only the original size, the data
// size and the segment count. Code that works on several kinds cannot rely on those getters here.
unsigned long WYMacMetafile::GetOriginalWidth() const { return GetMacMetafileBody()->GetOriginalWidth(); }
unsigned long WYMacMetafile::GetOriginalHeight() const { return GetMacMetafileBody()->GetOriginalHeight(); }
unsigned long WYMacMetafile::GetMetafileSize() const { return GetMacMetafileBody()->GetMetafileSize(); }
unsigned long WYMacMetafile::GetSegmentCount() const { return GetMacMetafileBody()->GetSegmentCount(); }

WYMacMetafileSegment WYMacMetafile::operator[](unsigned long index) const {
    return WYMacMetafileSegment((*GetMacMetafileBody())[index]);
}

WY_RT_STARTED_HANDLE(WYMacMetafileSegment, WYRTObject, WYRTTYPE_MAC_METAFILE_SEGMENT, true, WYCLASSID_WYMACMETAFILESEGMENT)
WYMacMetafileSegmentBody* WYMacMetafileSegment::GetMacMetafileSegmentBody() const {
    return wy::RequireBody<WYMacMetafileSegmentBody>(*this);
}
unsigned long WYMacMetafileSegment::GetMetafile(WYMacMetafile* metafile) const { return metafileOf(*this, metafile); }
unsigned long WYMacMetafileSegment::GetDataSize() const { return GetMacMetafileSegmentBody()->GetDataSize(); }
unsigned long WYMacMetafileSegment::GetSegmentSize() const { return GetMacMetafileSegmentBody()->GetSegmentSize(); }

// The lambda captures by reference, which is enough because its status is handed back as the
// result of this same call.
unsigned long WYMacMetafileSegment::Read(unsigned long count, void* buffer, unsigned long offset) {
    return wy::WithBody<WYMacMetafileSegmentBody>(
        *this, [&](WYMacMetafileSegmentBody* body) { return body->ReadData(count, buffer, offset); });
}

// ---- CGM ----------------------------------------------------------------------------------------

WY_RT_STARTED_HANDLE(WYCGMMetafile, WYMetafile, WYRTTYPE_CGM_METAFILE, true, WYCLASSID_WYCGMMETAFILE)
WYCGMMetafileBody* WYCGMMetafile::GetCGMMetafileBody() const { return wy::RequireBody<WYCGMMetafileBody>(*this); }
// Mapping mode and drawing size are available again for CGM, as for Win and PM.
short WYCGMMetafile::GetMappingMode() const { return GetCGMMetafileBody()->GetMappingMode(); }
unsigned long WYCGMMetafile::GetDrawingWidth() const { return GetCGMMetafileBody()->GetDrawingWidth(); }
unsigned long WYCGMMetafile::GetDrawingHeight() const { return GetCGMMetafileBody()->GetDrawingHeight(); }
unsigned long WYCGMMetafile::GetOriginalWidth() const { return GetCGMMetafileBody()->GetOriginalWidth(); }
unsigned long WYCGMMetafile::GetOriginalHeight() const { return GetCGMMetafileBody()->GetOriginalHeight(); }
