// Sections around a range: a section header record with a title (a string or a compiled
// formula), wrapped with the range between a hotspot-begin record of type 12 and a hotspot
// end, with an empty text run on each side; the section starts a new indented paragraph and a
// paragraph follows it.
#include "rtobjects.h"
#include "rtkinds.h"

namespace {

using wy::RTAccess;

constexpr WORD kSectionSignature = 0xFFAC;
constexpr WORD kHotspotBeginSignature = 0xFFAD;
constexpr WORD kSectionHotspotType = 12;
constexpr DWORD kSectionHotspotFlags = 0x10000009;
constexpr DWORD kStringSectionFlags = 0x14000000;
constexpr DWORD kFormulaSectionFlags = 0x14002002;
constexpr DWORD kSectionFontID = 0x0A000001;
constexpr WORD kTitleType = 13;

#pragma pack(push, 1)
struct SectionHeader {
    WORD signature;
    WORD length;
    DWORD flags;
    DWORD fontID;
};
struct HotspotEnd {
    BYTE signature;
    BYTE length;
};
#pragma pack(pop)

// A write to a record another class owns is done all the same.
unsigned long written(unsigned long status) { return status == WYWARN_RT_CD_RECORD_OWNED ? 0 : status; }

// The header record: fixed part, the title's type word, the title bytes and, for a string,
// a closing zero word. A title that does not fit the record's 16-bit length is refused.
unsigned long makeHeader(DWORD flags, const char* bytes, unsigned long count, bool closing, WYCompositeData* out) {
    // A null or empty title is refused before anything is written, so a section cannot be made
    // without a title.
    if (!bytes || count == 0) return wy::Report(WYERR_INVALID_PARAMETER);
    const unsigned long fixed = ODSLength(_CDBEGINRECORD_SECTION);
    const unsigned long word = ODSLength(0);
    // The record's own length field must count the title, so the total is worked out before the
    // first write. A string title of 5 bytes takes the fixed part plus 5 plus two words; a formula
    // of 5 bytes takes one word less, having no closing word.
    const unsigned long total = fixed + word + count + (closing ? word : 0);
    if (total > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    const SectionHeader header{kSectionSignature, static_cast<WORD>(total), flags, kSectionFontID};
    unsigned long status = written(out->WriteODS(_CDBEGINRECORD_SECTION, &header, 0));
    const WORD type = kTitleType;
    if (!status) status = written(out->Write(word, &type, fixed));
    if (!status) status = written(out->Write(count, bytes, fixed + word));
    const WORD zero = 0;
    if (!status && closing) status = written(out->Write(word, &zero, fixed + word + count));
    return status;
}

// Climbs the parents until *object is a direct child of container. If the climb reaches an object
// without a parent first, it returns an unreported error and leaves *object at that topmost
// object; the caller does the reporting.
unsigned long raiseTo(WYRTObjectBody* container, WYRTObjectBody** object) {
    while ((*object)->Parent() != container) {
        if (!(*object)->Parent()) return WYERR_RT_TYPE_EXPECTED;
        *object = (*object)->Parent();
    }
    return 0;
}

// Only "not found" counts as being outside. Another failing status is thrown, and InsertSection
// catches and reports it.
bool inside(const WYRTObject& object, WYRTTYPE type) {
    WYRTObject around;
    const unsigned long status = object.FindContainer(type, &around);
    if (status && status != WYWARN_NOT_FOUND) wy::Throw(status);
    return status == 0;
}

// Unlike inside(), this throws nothing for a failing status: it is taken to mean that the cursor
// is not in such a container.
bool cursorInside(const WYRTCursor& cursor, WYRTTYPE type) {
    WYRTContainer around;
    return cursor.GetParentContainer(type, &around) == 0 && !around.IsNull();
}

}  // namespace

// The header is complete before the text is touched, so a title that makeHeader refuses changes
// nothing in the container.
unsigned long WYRTContainerBody::CreateStringSection(const WYString& title, WYRTCursor* start, WYRTCursor* end) {
    try {
        WYCompositeData header;
        const unsigned long status =
            makeHeader(kStringSectionFlags, title.GetBuf(), title.GetBufLength(), true, &header);
        if (status) return status;
        return InsertSection(header, start, end);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// The compiled code is copied by its stated length and gets no closing word, since the end of the
// code is not marked by a zero.
unsigned long WYRTContainerBody::CreateFormulaSection(const WYFormula& title, WYRTCursor* start, WYRTCursor* end) {
    try {
        WYCompositeData header;
        const unsigned long status =
            makeHeader(kFormulaSectionFlags, title.GetCode(), title.GetCodeLength(), false, &header);
        if (status) return status;
        return InsertSection(header, start, end);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::InsertSection(const WYRTObject& header, WYRTCursor* start, WYRTCursor* end) {
    if (header.IsNull() || !start || !end) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        WYRTSelection selection;
        if (!IsSelectionValid(*start, *end, TRUE, &selection)) return wy::Report(WYERR_RT_SELECTION_INVALID);
        // A selection whose common container lies in a table or hotspot is refused, because the
        // section's own hotspot records would have to go inside it.
        if (inside(selection.Container, WYRTTYPE_TABLE) || inside(selection.Container, WYRTTYPE_HOTSPOT))
            return wy::Report(WYERR_RT_SELECTION_INVALID);
        // The selection as a whole may be outside while one cursor still sits in a table or
        // hotspot at its edge. Start steps back and end steps forward, which widens the range
        // instead of cutting through that object. These are the caller's own cursors, so the
        // caller sees them move.
        if (cursorInside(*start, WYRTTYPE_TABLE) || cursorInside(*start, WYRTTYPE_HOTSPOT)) --(*start);
        if (cursorInside(*end, WYRTTYPE_TABLE) || cursorInside(*end, WYRTTYPE_HOTSPOT)) ++(*end);

        WYParagraphStyle style;
        unsigned long status = style.SetUnits(WYUNITS_TWIPS);
        // The units are set first so that this number is taken as twips: at 1440 to the inch, 1080
        // is a left margin of three quarters of an inch.
        if (!status) status = style.SetLeftMargin(1080.0);
        if (!status) status = StartNewParagraph(start);
        if (!status) status = StartNewParagraph(start);
        if (status) return status;
        // The section starts one step before start. A copy is moved, so this step leaves the
        // caller's cursor alone.
        WYRTCursor sectionStart(*start);
        --sectionStart;
        status = StartNewParagraph(end);
        if (status) return status;
        // End steps back after the new paragraph is made, so that the paragraph following the
        // section stays out of the range.
        --(*end);
        status = SetParagraphStyle(sectionStart, style);
        if (status) return status;

        // The first selection was taken before the cursors moved and the paragraphs went in, so
        // the range is resolved again instead of reusing its objects.
        WYRTSelection range;
        if (!IsSelectionValid(sectionStart, *end, TRUE, &range)) return wy::Report(WYERR_RT_SELECTION_INVALID);
        WYRTObjectBody* holder = RTAccess::Body(range.Container);
        // The records must stand beside whole objects. If the range lies within a text run, or its
        // container cannot hold children, the parent becomes the holder.
        if (!holder->IsType(WYRTTYPE_CONTAINER) || holder->IsType(WYRTTYPE_STYLIZED_TEXT)) holder = holder->Parent();
        WY_ASSERT_TEXT(holder != nullptr, "!selectionContainer.IsNull()", "wyrtcb1");
        WYRTObjectBody* first = RTAccess::Body(range.FirstObject);
        WYRTObjectBody* last = RTAccess::Body(range.LastObject);
        status = raiseTo(holder, &first);
        if (!status) status = raiseTo(holder, &last);
        if (status) return wy::Report(status);

        WYCompositeData begin;
        const wy::HotspotBegin beginRecord{kHotspotBeginSignature, static_cast<WORD>(ODSLength(_CDHOTSPOTBEGIN)),
                                       kSectionHotspotType, kSectionHotspotFlags, 0};
        status = written(begin.WriteODS(_CDHOTSPOTBEGIN, &beginRecord, 0));
        WYCompositeData finish;
        const HotspotEnd endRecord{0xAE, static_cast<BYTE>(ODSLength(_CDHOTSPOTEND))};
        if (!status) status = written(finish.WriteODS(_CDHOTSPOTEND, &endRecord, 0));
        if (status) return status;
        WYStylizedText before(WYString(""));
        WYStylizedText after(WYString(""));
        WYRTObject section;
        // The caller's header is const and stays the caller's; what goes into the text is a copy.
        status = section.Copy(header);
        // Each record goes directly before first, so they end up in list order. Behind last the
        // order is reversed: the text run goes in first and the hotspot end then slips between it
        // and last. The result is run, begin, header, range, end, run.
        for (WYRTObjectBody* record : {RTAccess::Body(before), RTAccess::Body(begin), RTAccess::Body(section)})
            if (!status) status = first->InsertPreviousSibling(record);
        if (!status) status = last->InsertNextSibling(RTAccess::Body(after));
        if (!status) status = last->InsertNextSibling(RTAccess::Body(finish));
        if (status) return wy::Report(status);
        SetDirty(TRUE);
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
