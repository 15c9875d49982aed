// The record-holding bodies of tables, hotspots, buttons, links, graphics and their parts, OLE
// and active objects, subforms and form fields: their rich-text types, what they read from
// their records, and the parser hooks that hand them the records they keep.
#include "rtkinds.h"

#include <cstring>

namespace {

// Resolves the handle to its body and files that body under the position, which is a child index
// or one of the HeldRecords constants. A null handle is reported as WYERR_NULL_POINTER and nothing
// is added.
unsigned long keep(wy::HeldRecords& held, const WYRTObject& object, std::uint32_t position) {
    WYRTObjectBody* body = wy::RTAccess::Body(object);
    if (!body) return wy::Report(WYERR_NULL_POINTER);
    held.add(body, position);
    return 0;
}

// An end record (and what follows it) goes after every child the container has when written.
unsigned long keepLast(wy::HeldRecords& held, const WYRTObject& object) {
    return keep(held, object, wy::HeldRecords::kAfterChildren);
}

// A held text run stands outside the child list with the whole index range.
void placeApart(WYRTObjectBody* run) {
    // The run is dereferenced unchecked, so callers must rule out a null handle first.
    run->SetIndexValue(WYRT_MIN_INDEX_VALUE);
    // Only container runs have an end index, so the type test has to come before the cast.
    if (run->IsType(WYRTTYPE_BASE_CONTAINER)) static_cast<WYRTBaseContainerBody*>(run)->SetEndIndexValue(wy::kRTMaxIndex);
}

}  // namespace

// ---- Hotspots ----------------------------------------------------------------------------------------

WYHotspotBody::WYHotspotBody() : WYRTHoldingContainerBody(static_cast<WORD>(0xFFAD)) { SetType(WYRTTYPE_HOTSPOT); }

WYHotspotBody::WYHotspotBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTHoldingContainerBody(signature, memory, offset, length) {
    // The derived kinds set their own type in their constructor bodies, which run after this one
    // and replace this value.
    SetType(WYRTTYPE_HOTSPOT);
}

unsigned long WYHotspotBody::SetHotspotEnd(const WYHotspotEnd& end) { return keepLast(HeldObjects, end); }

// Defines both constructors of a hotspot kind. The default one goes through WYHotspotBody() and so
// takes the signature 0xFFAD.
#define WY_HOTSPOT_KIND(Name, Type)                                                                    \
    Name::Name() { SetType(Type); }                                                                    \
    Name::Name(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)                           \
        : WYHotspotBody(signature, memory, offset, length) {                                           \
        SetType(Type);                                                                                 \
    }

WY_HOTSPOT_KIND(WYLinkHotspotBody, WYRTTYPE_LINK_HOTSPOT)
WY_HOTSPOT_KIND(WYURLLinkBody, WYRTTYPE_URL_LINK)
WY_HOTSPOT_KIND(WYTextPopupBody, WYRTTYPE_TEXT_POPUP)
WY_HOTSPOT_KIND(WYFormulaPopupBody, WYRTTYPE_FORMULA_POPUP)
WY_HOTSPOT_KIND(WYActionHotspotBody, WYRTTYPE_ACTION_HOTSPOT)

#undef WY_HOTSPOT_KIND

unsigned long WYLinkHotspotBody::SetHotspotText(WYStylizedText* text) {
    if (!text || text->IsNull()) return wy::Report(WYERR_NULL_POINTER);
    placeApart(wy::RTAccess::Body(*text));
    // The position is the child count at the moment of the call: with two children already
    // appended the run is held at 2, after both. The hook therefore has to be called when the
    // parser meets the run, not later.
    return keep(HeldObjects, *text, ChildCount);
}

// The type of the object is not checked here, but Link() and HasLink() look it up by
// WYRTTYPE_LINK, so an object of another type would be held without being found by them.
unsigned long WYLinkHotspotBody::SetLink(const WYRTObject* link) {
    if (!link || link->IsNull()) return wy::Report(WYERR_NULL_POINTER);
    return keep(HeldObjects, *link, ChildCount);
}

unsigned long WYActionHotspotBody::SetActionRecord(const WYRTObject& record) {
    return keep(HeldObjects, record, ChildCount);
}

// ---- Buttons and subforms -----------------------------------------------------------------------------

WYButtonBody::WYButtonBody() : WYRTHoldingElementBody(static_cast<WORD>(0xFFAD)) { SetType(WYRTTYPE_BUTTON); }

WYButtonBody::WYButtonBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTHoldingElementBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_BUTTON);
}

// A null or empty font table leaves Fonts as it was, and the record is still kept.
unsigned long WYButtonBody::SetButtonRecord(const WYRTObject& record, WYFontTable* fonts) {
    // The label's font id names a face of this font table.
    if (fonts && !fonts->IsNull()) Fonts.reset(wy::RTAccess::FontTableBody(*fonts));
    return keep(HeldObjects, record, ChildCount);
}

unsigned long WYButtonBody::SetHotspotEnd(const WYRTObject& end) { return keepLast(HeldObjects, end); }

// Takes the same position as the button record if no child was appended between the two calls, so
// the position alone does not tell them apart.
unsigned long WYButtonBody::SetSecondHotspotRecord(const WYRTObject& record) {
    return keep(HeldObjects, record, ChildCount);
}

unsigned long WYButtonBody::SetActionRecord(const WYRTObject& record) { return keep(HeldObjects, record, ChildCount); }

WYRTSubformBody::WYRTSubformBody(WYRTTYPE type) : WYRTHoldingElementBody(static_cast<WORD>(0xFFAD)) { SetType(type); }

WYRTSubformBody::WYRTSubformBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTHoldingElementBody(signature, memory, offset, length) {
    // The stored type depends on the record itself: flags 0x11 have bit 0x10 set and give a
    // computed subform, flags 0x01 give a plain one. A failed read is thrown because a constructor
    // has no status to return.
    wy::HotspotBegin begin{};
    const unsigned long status = ReadODS(_CDHOTSPOTBEGIN, &begin, 0);
    if (status) wy::Throw(status);
    SetType((begin.flags & 0x10) ? WYRTTYPE_COMPUTED_SUBFORM : WYRTTYPE_SUBFORM);
}

unsigned long WYRTSubformBody::SetHotspotEnd(const WYRTObject& end) { return keepLast(HeldObjects, end); }

unsigned long WYRTSubformBody::SetLeadingText(WYStylizedText* text) {
    if (!text || text->IsNull()) return wy::Report(WYERR_NULL_POINTER);
    placeApart(wy::RTAccess::Body(*text));
    // Held ahead of the subform's own begin record, so it does not depend on how many children
    // exist yet.
    return keep(HeldObjects, *text, wy::HeldRecords::kBeforeRecord);
}

// The run shares the position after all children with the end record from SetHotspotEnd; the
// position does not say which of the two comes first.
unsigned long WYRTSubformBody::SetTrailingText(WYStylizedText* text) {
    if (!text || text->IsNull()) return wy::Report(WYERR_NULL_POINTER);
    placeApart(wy::RTAccess::Body(*text));
    return keepLast(HeldObjects, *text);
}

WYRTLinkBody* WYLinkHotspotBody::Link() const {
    return static_cast<WYRTLinkBody*>(HeldObjects.find(WYRTTYPE_LINK));
}

// ---- OLE and active objects ---------------------------------------------------------------------------

WYRTOLEObjectBody::WYRTOLEObjectBody() : WYRTHoldingElementBody(static_cast<WORD>(0xFFA7)) {
    SetType(WYRTTYPE_OLE_OBJECT);
}

WYRTOLEObjectBody::WYRTOLEObjectBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTHoldingElementBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_OLE_OBJECT);
}

unsigned long WYRTOLEObjectBody::SetGraphic(const WYRTObject& graphic) { return keep(HeldObjects, graphic, ChildCount); }

unsigned long WYRTOLEObjectBody::AddParsedText(WYStylizedText* text) {
    if (!text || text->IsNull()) return wy::Report(WYERR_NULL_POINTER);
    // The state goes from 0 to 1 on the first run and to 3 on the second, and stays 3 for later
    // runs, which are still kept below.
    if (ParseState == 0)
        ParseState = 1;
    else if (ParseState == 1 || ParseState == 2)
        ParseState = 3;
    placeApart(wy::RTAccess::Body(*text));
    return keep(HeldObjects, *text, ChildCount);
}

unsigned long WYRTOLEObjectBody::SetOLEObjectEnd(const WYRTObject& end) { return keepLast(HeldObjects, end); }

unsigned long WYActiveObjectBody::AddText(WYStylizedText* text) {
    if (!text || text->IsNull()) return wy::Report(WYERR_NULL_POINTER);
    // Tested before anything changes, so a refused run leaves the object as it was: two calls
    // bring Texts to 2 and the third stops here.
    if (Texts >= 2) return wy::Report(WYERR_RT_INVALID);
    ++Texts;
    placeApart(wy::RTAccess::Body(*text));
    return keep(HeldObjects, *text, ChildCount);
}

// AlternateTextRecord() finds this record by WYRTTYPE_OBJECT, so the caller must hand over a
// record with that type; it is not checked here.
unsigned long WYActiveObjectBody::SetActiveObjectRecord(const WYRTObject& record) {
    return keep(HeldObjects, record, ChildCount);
}

unsigned long WYActiveObjectBody::SetHotspotEnd(const WYRTObject& end) { return keepLast(HeldObjects, end); }

// ---- Form fields ---------------------------------------------------------------------------------------

WYFormFieldBody::WYFormFieldBody(WYRTTYPE type) : WYRTHoldingElementBody(static_cast<WORD>(0xFF8A)) {
    // The general WYRTTYPE_FORM_FIELD is not singled out here, whereas the constructor from a
    // record refuses it.
    if (!WYRTTypeIsA(type, WYRTTYPE_FORM_FIELD)) wy::Throw(WYERR_INVALID_PARAMETER);
    SetType(type);
    MakeFontStyle(WYFONTID_DEFAULT, nullptr);
}

// The steps depend on their order: an old record is converted first, so that the reference check
// and the font lookup after it work on the current layout.
WYFormFieldBody::WYFormFieldBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length, const WYRichText& richText,
                                 WYFontTable* fonts, WYRTTYPE type, const WYRTObject& prefix)
    : WYRTHoldingElementBody(signature, memory, offset, length) {
    if (!WYRTTypeIsA(type, WYRTTYPE_FORM_FIELD) || type == WYRTTYPE_FORM_FIELD) wy::Throw(WYERR_INVALID_PARAMETER);
    SetType(type);
    if (signature == 0xFF84) {
        // The old record: the same fixed fields without the choices length, which the current
        // form adds (0) before the variable part.
        const unsigned long length16 = std::min(HeaderLength(), CurrentBlockSize());
        const unsigned long oldFixed = ODSLength(_CDFIELD_PRE_36);
        const unsigned long newFixed = ODSLength(_CDFIELD);
        // A record shorter than the old fixed part could not be split into fixed and variable
        // bytes below.
        if (length16 < oldFixed) wy::Throw(WYERR_CORRUPT);
        std::string record(length16, '\0');
        unsigned long status = Read(length16, &record[0], 0);
        if (status) wy::Throw(status);
        // Splits the record at the end of the old fixed part and puts zeros between the halves. If
        // the fixed sizes differ by 2, a record with 7 variable bytes keeps those 7 bytes, moved
        // up by 2.
        std::string converted = record.substr(0, oldFixed);
        converted.append(newFixed - oldFixed, '\0');
        converted += record.substr(oldFixed);
        // Keeps the record at an even size; the padding byte is counted in the length written
        // below.
        if (converted.size() % 2) converted.push_back('\0');
        // The length field is a WORD. As padding comes first, a converted size of 0xFFFF has
        // already become 0x10000 and is refused, before the stored block is touched.
        if (converted.size() > 0xFFFF) wy::Throw(WYERR_CORRUPT);
        const WORD newSignature = 0xFF8A;
        const auto newLength = static_cast<WORD>(converted.size());
        // The copied bytes still begin with the old signature and length, so both are overwritten,
        // at offsets 0 and 2.
        std::memcpy(&converted[0], &newSignature, 2);
        std::memcpy(&converted[2], &newLength, 2);
        // The converted record is longer than the old one, so the block must grow before the
        // write.
        ResizeValueBlock(converted.size());
        status = Write(static_cast<unsigned long>(converted.size()), converted.data(), 0, 0);
        if (status) wy::Throw(status);
    }
    if (!prefix.IsNull()) HoldBefore(wy::RTAccess::Body(prefix));
    DropDanglingReference(richText);
    DWORD fontID = WYFONTID_DEFAULT;
    // The font id takes bytes 18 to 21, so 22 bytes are needed to read it; a shorter record keeps
    // WYFONTID_DEFAULT.
    if (std::min(HeaderLength(), CurrentBlockSize()) >= 22) {
        const unsigned long status = Read(sizeof fontID, &fontID, 18);
        if (status) wy::Throw(status);
    }
    MakeFontStyle(fontID, fonts);
}
