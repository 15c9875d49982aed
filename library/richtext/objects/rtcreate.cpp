// New objects made in place: tables, buttons, links, anchor locations, form fields and computed
// subforms at a cursor through the insertion worker (the very object built enters the tree),
// popups, URL links and link hotspots around a range through the hotspot wrapper.
// Constructors report their failures by throwing.
#include "rtobjects.h"
#include "wyrtactive.h"
#include "wyrtbtn.h"
#include "wyrtfield.h"
#include "wyrthot.h"
#include "wyrtacthot.h"
#include "wyrtlink.h"
#include "wyrtsubf.h"
#include "wyrttabl.h"

namespace {

// Builds the object and places it at the cursor (or the end) with paragraph repair; the result
// refers to the object now in the tree.
template <typename Made, typename Make>
unsigned long placeNew(WYRTContainerBody* container, Make make, WYRTCursor* cursor, Made* result) {
    // The lambda make runs inside this try because the constructors it calls throw an unsigned
    // long status, which the catch below turns into a return code. Building comes before Append,
    // so a constructor that fails leaves the container unchanged.
    try {
        const Made made = make();
        WYRTObject placed;
        // Append reports the object now in the tree through placed, and result is filled from that
        // handle, not from made. On a nonzero status result keeps what it held before the call.
        const unsigned long status = container->Append(made, TRUE, FALSE, TRUE, cursor, &placed);
        if (status) return status;
        // A null result is allowed: the object is in the tree by now, and the caller merely goes
        // without a handle to it.
        if (result) *result = placed;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Builds the hotspot and wraps the range into it; the result is set only on success.
template <typename Made, typename Make>
unsigned long wrapNew(WYRTContainerBody* container, Make make, WYRTCursor* start, WYRTCursor* end, Made* result) {
    // Same order as in placeNew, build first and touch the tree second, but the hotspot goes
    // around an existing range. A status thrown by make or InsertHotspot ends in the catch and is
    // returned.
    try {
        const Made made = make();
        const unsigned long status = container->InsertHotspot(made, start, end);
        if (status) return status;
        // InsertHotspot gives back no handle of its own, so the caller receives made, the handle
        // that was just inserted.
        if (result) *result = made;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

}  // namespace

// Neither count is checked here. A call with 3 and 2 asks for WYTable(3, 2), and a size the
// constructor refuses comes back as the status it throws.
unsigned long WYRTContainerBody::CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor,
                                             WYTable* result) {
    // Capturing by reference works because placeNew calls the lambda before it returns and does
    // not keep it.
    return placeNew(this, [&] { return WYTable(rows, columns); }, cursor, result);
}

// The four CreateButton forms differ only in the type of the code argument, which selects the
// WYButton constructor. Placing and error handling are shared, so a change in placeNew reaches all
// four.
unsigned long WYRTContainerBody::CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor,
                                              WYButton* result) {
    return placeNew(this, [&] { return WYButton(label, formula); }, cursor, result);
}

unsigned long WYRTContainerBody::CreateButton(const WYString& label, const WYSimpleAction& action,
                                              WYRTCursor* cursor, WYButton* result) {
    return placeNew(this, [&] { return WYButton(label, action); }, cursor, result);
}

unsigned long WYRTContainerBody::CreateButton(const WYString& label, const WYSimpleActions& actions,
                                              WYRTCursor* cursor, WYButton* result) {
    return placeNew(this, [&] { return WYButton(label, actions); }, cursor, result);
}

unsigned long WYRTContainerBody::CreateButton(const WYString& label, const WYMivoraScript& script,
                                              WYRTCursor* cursor, WYButton* result) {
    return placeNew(this, [&] { return WYButton(label, script); }, cursor, result);
}

// The links made from view objects are built by their constructors in the view layer.
unsigned long WYRTContainerBody::CreateViewLink(const WYDatabase& database, const WYViewFolder& view,
                                                WYRTCursor* cursor, WYViewLink* result) {
    // This form builds the link from database and view objects, while the overload further down
    // starts from a replica id and a note id; both end in placeNew.
    return placeNew(this, [&] { return WYViewLink(database, view); }, cursor, result);
}

unsigned long WYRTContainerBody::CreateDocumentLink(const WYViewFolder& view, const WYDocument& document,
                                                    WYRTCursor* cursor, WYDocumentLink* result) {
    return placeNew(this, [&] { return WYDocumentLink(view, document); }, cursor, result);
}

unsigned long WYRTContainerBody::CreateAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location,
                                                  WYRTCursor* cursor, WYAnchorLink* result) {
    return placeNew(this, [&] { return WYAnchorLink(view, location); }, cursor, result);
}

// Here the anchor is given by document and name, where the form above takes a WYAnchorLocation.
unsigned long WYRTContainerBody::CreateAnchorLink(const WYViewFolder& view, const WYDocument& document,
                                                  const WYString& anchorName, WYRTCursor* cursor,
                                                  WYAnchorLink* result) {
    return placeNew(this, [&] { return WYAnchorLink(view, document, anchorName); }, cursor, result);
}

unsigned long WYRTContainerBody::CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor,
                                                    WYDatabaseLink* result) {
    return placeNew(this, [&] { return WYDatabaseLink(database); }, cursor, result);
}

// For callers that hold a replica id instead of a WYDatabase. The session is passed on unchecked,
// so the WYDatabaseLink constructor decides what a null one means.
unsigned long WYRTContainerBody::CreateDatabaseLink(TIMEDATE replicaID, const WYString& description,
                                                    WYPendrelSession* session, WYRTCursor* cursor,
                                                    WYDatabaseLink* result) {
    return placeNew(this, [&] { return WYDatabaseLink(replicaID, description, session); }, cursor, result);
}

unsigned long WYRTContainerBody::CreateViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                                const WYString& description, WYPendrelSession* session,
                                                WYRTCursor* cursor, WYViewLink* result) {
    return placeNew(this, [&] { return WYViewLink(replicaID, view, description, session); }, cursor, result);
}

// The two UNIVERSALNOTEID pointers have the same type, view first and document second, so swapped
// arguments still compile.
unsigned long WYRTContainerBody::CreateDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                                    const UNIVERSALNOTEID* document, const WYString& description,
                                                    WYPendrelSession* session, WYRTCursor* cursor,
                                                    WYDocumentLink* result) {
    return placeNew(
        this, [&] { return WYDocumentLink(replicaID, view, document, description, session); }, cursor, result);
}

// Besides the two ids, description and anchorText also share a type; their order here has to stay
// in step with the constructor call below.
unsigned long WYRTContainerBody::CreateAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view,
                                                  const UNIVERSALNOTEID* document, const WYString& description,
                                                  const WYString& anchorText, WYPendrelSession* session,
                                                  WYRTCursor* cursor, WYAnchorLink* result) {
    return placeNew(
        this, [&] { return WYAnchorLink(replicaID, view, document, description, anchorText, session); }, cursor,
        result);
}

// An anchor location is a single object at the cursor, so it needs no range. A name the
// constructor refuses comes back as its thrown status.
unsigned long WYRTContainerBody::CreateAnchorLocation(const WYString& name, WYRTCursor* cursor,
                                                      WYAnchorLocation* result) {
    return placeNew(this, [&] { return WYAnchorLocation(name); }, cursor, result);
}

unsigned long WYRTContainerBody::CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor,
                                                         WYRTComputedSubform* result) {
    return placeNew(this, [&] { return WYRTComputedSubform(formula); }, cursor, result);
}

unsigned long WYRTContainerBody::CreateFormField(const WYString& name, WYRTTYPE type, WYRTCursor* cursor,
                                                 WYFormField* result) {
    // IsNull is asked first so that the length is read only from a string that exists. Both a null
    // and an empty name give WYERR_NULL_STRING before a field is built or the tree is touched.
    if (name.IsNull() || name.GetBufLength() == 0) return wy::Report(WYERR_NULL_STRING);
    return placeNew(this, [&] { return WYFormField(name, type); }, cursor, result);
}

// A popup covers content that is already there, so it takes two cursors and goes through wrapNew.
unsigned long WYRTContainerBody::CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end,
                                                 WYTextPopup* result) {
    return wrapNew(this, [&] { return WYTextPopup(text, WYString("")); }, start, end, result);
}

unsigned long WYRTContainerBody::CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                                    WYFormulaPopup* result) {
    return wrapNew(this, [&] { return WYFormulaPopup(formula, WYString("")); }, start, end, result);
}

// The link passed in only serves to build the hotspot; what InsertHotspot receives is the new
// WYLinkHotspot.
unsigned long WYRTContainerBody::CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                                   WYLinkHotspot* result) {
    return wrapNew(this, [&] { return WYLinkHotspot(link, WYString("")); }, start, end, result);
}

unsigned long WYRTContainerBody::CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end,
                                               WYURLLink* result) {
    // wrapNew does not fit because a second step follows the insertion: result may be set only
    // after the range has been restyled as well.
    try {
        const WYURLLink link(url, WYString(""));
        unsigned long status = InsertHotspot(link, start, end);
        if (status) return status;
        // The text of the range takes the link attributes (bits 0x01 and 0x04) and keeps the rest;
        // a failure here leaves the link in place.
        WYFontStyle style;
        // The 5 is used twice: here as the attribute values of the style, below as the mask of
        // attributes to change. Text with attributes 0x02 ends up with 0x07, since 0x02 lies
        // outside the mask and stays.
        status = style.SetAttributes(5);
        // SetFontStyle takes the cursors by reference, so start and end must not be null once this
        // step is reached.
        if (!status) status = SetFontStyle(*start, *end, style, 5);
        if (status) return status;
        if (result) *result = link;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Action hotspots: the hotspot is built with its code (rtcreateaction.cpp), then wraps the range.
unsigned long WYRTContainerBody::CreateActionHotspot(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                                     WYActionHotspot* result) {
    // NewActionHotspot is called inside the lambda so that a status thrown by the WYActionHotspot
    // constructor is caught in wrapNew. Calls on the container handle and the item body arrive
    // here after their own checks.
    return wrapNew(this, [&] { return NewActionHotspot(formula); }, start, end, result);
}

unsigned long WYRTContainerBody::CreateActionHotspot(const WYMivoraScript& script, WYRTCursor* start, WYRTCursor* end,
                                                     WYActionHotspot* result) {
    return wrapNew(this, [&] { return NewActionHotspot(script); }, start, end, result);
}

unsigned long WYRTContainerBody::CreateActionHotspot(const WYSimpleAction& action, WYRTCursor* start, WYRTCursor* end,
                                                     WYActionHotspot* result) {
    return wrapNew(this, [&] { return NewActionHotspot(action); }, start, end, result);
}

unsigned long WYRTContainerBody::CreateActionHotspot(const WYSimpleActions& actions, WYRTCursor* start,
                                                     WYRTCursor* end, WYActionHotspot* result) {
    return wrapNew(this, [&] { return NewActionHotspot(actions); }, start, end, result);
}

// ---- Applets --------------------------------------------------------------------------------------------

namespace {

// A new applet named by its class (and its alternate text when given), placed at the cursor;
// the import runs on the applet in place, whose files need the note record of the rich text.
template <typename Import>
unsigned long placeApplet(WYRTContainerBody* container, const WYString& className, const WYString* alternateText,
                          WYRTCursor* cursor, WYRTJavaApplet* result, Import import) {
    // The names are set while applet is still a local object, so a class name or alternate text
    // that is refused returns with the container unchanged.
    try {
        WYRTJavaApplet applet;
        unsigned long status = applet.SetBaseClassName(className);
        if (status) return status;
        // A null pointer means that no alternate text was given and skips the call; an empty
        // string is still passed on.
        if (alternateText) {
            status = applet.SetAlternateText(*alternateText);
            if (status) return status;
        }
        WYRTObject placed;
        status = container->Append(applet, TRUE, FALSE, TRUE, cursor, &placed);
        if (status) return status;
        // Set before the import, so the caller has the handle even when the import fails.
        if (result) *result = placed;
        // The status of the import becomes the status of the whole call. A nonzero value from here
        // does not mean that nothing was created: the applet has already been placed.
        return import(applet);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

}  // namespace

unsigned long WYRTContainerBody::CreateJavaApplet(const WYString& className, WYRTCursor* cursor,
                                                  WYRTJavaApplet* result) {
    // With no files to load, the import step is a lambda that answers 0, and nullptr skips the
    // alternate text.
    return placeApplet(this, className, nullptr, cursor, result, [](WYRTJavaApplet&) { return 0UL; });
}

unsigned long WYRTContainerBody::CreateJavaApplet(const WYString& className, const WYString& alternateText,
                                                  const WYString& file, const WYString& directory,
                                                  WYRTCursor* cursor, WYRTJavaApplet* result) {
    // The alternate text goes in by address, so this form sets it even when it is empty.
    return placeApplet(this, className, &alternateText, cursor, result,
                       [&](WYRTJavaApplet& applet) { return applet.ImportFile(file, directory); });
}

unsigned long WYRTContainerBody::CreateJavaApplet(const WYString& className, const WYString& alternateText,
                                                  const WYText& files, const WYString& directory,
                                                  WYRTCursor* cursor, WYRTJavaApplet* result) {
    // Differs from the form above only in the import step: the whole list goes to ImportFiles in
    // one call, which gives a single status for all the files.
    return placeApplet(this, className, &alternateText, cursor, result,
                       [&](WYRTJavaApplet& applet) { return applet.ImportFiles(files, directory); });
}
