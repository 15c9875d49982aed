// New objects made in place: tables and buttons at a cursor through the insertion worker (the
// very object built enters the tree), popups, URL links and link hotspots around a range
// through the hotspot wrapper. Constructors report their failures by throwing.
#include "wyrtint.h"
#include "wyrtbtn.h"
#include "wyrthot.h"
#include "wyrtlink.h"
#include "wyrttabl.h"

namespace {

// Places a new object at the cursor (or the end) with paragraph repair; the result refers to it.
template <typename Made>
unsigned long placeNew(WYRTContainerBody* container, const Made& made, WYRTCursor* cursor, Made* result) {
    WYRTObject placed;
    const unsigned long status = container->Append(made, TRUE, FALSE, TRUE, cursor, &placed);
    if (status) return status;
    if (result) *result = placed;
    return 0;
}

// Wraps the range into a new hotspot; the result is set only on success.
template <typename Made>
unsigned long wrapNew(WYRTContainerBody* container, const Made& made, WYRTCursor* start, WYRTCursor* end,
                      Made* result) {
    const unsigned long status = container->InsertHotspot(made, start, end);
    if (status) return status;
    if (result) *result = made;
    return 0;
}

}  // namespace

unsigned long WYRTContainerBody::CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor,
                                             WYTable* result) {
    try {
        return placeNew(this, WYTable(rows, columns), cursor, result);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor,
                                              WYButton* result) {
    try {
        return placeNew(this, WYButton(label, formula), cursor, result);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end,
                                                 WYTextPopup* result) {
    try {
        return wrapNew(this, WYTextPopup(text, WYString("")), start, end, result);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                                    WYFormulaPopup* result) {
    try {
        return wrapNew(this, WYFormulaPopup(formula, WYString("")), start, end, result);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                                   WYLinkHotspot* result) {
    try {
        return wrapNew(this, WYLinkHotspot(link, WYString("")), start, end, result);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end,
                                               WYURLLink* result) {
    try {
        const WYURLLink link(url, WYString(""));
        unsigned long status = InsertHotspot(link, start, end);
        if (status) return status;
        // The text of the range takes the link attributes (bits 0x01 and 0x04) and keeps the rest;
        // a failure here leaves the link in place.
        WYFontStyle style;
        status = style.SetAttributes(5);
        if (!status) status = SetFontStyle(*start, *end, style, 5);
        if (status) return status;
        if (result) *result = link;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
