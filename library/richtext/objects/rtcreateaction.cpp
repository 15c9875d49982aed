// Action hotspots made around the range between two cursors: the container handle, the
// rich-text item body and the rich-text handle hand the call down to the container body.
#include "rtobjects.h"
#include "wyrtacthot.h"

WYActionHotspot WYRTContainerBody::NewActionHotspot(const WYFormula& formula) { return WYActionHotspot(formula); }
WYActionHotspot WYRTContainerBody::NewActionHotspot(const WYMivoraScript& script) { return WYActionHotspot(script); }
WYActionHotspot WYRTContainerBody::NewActionHotspot(const WYSimpleAction& action) { return WYActionHotspot(action); }
WYActionHotspot WYRTContainerBody::NewActionHotspot(const WYSimpleActions& actions) { return WYActionHotspot(actions); }

// The four forms of the call, one per kind of code, for a class whose WY_ACTION_FORWARD
// (with code, start, end and result) does the work.
#define WY_ACTION_HOTSPOT_FORMS(Class)                                                                         \
    unsigned long Class::CreateActionHotspot(const WYFormula& code, WYRTCursor* start, WYRTCursor* end,        \
                                             WYActionHotspot* result) {                                        \
        WY_ACTION_FORWARD;                                                                                     \
    }                                                                                                          \
    unsigned long Class::CreateActionHotspot(const WYMivoraScript& code, WYRTCursor* start, WYRTCursor* end,   \
                                             WYActionHotspot* result) {                                        \
        WY_ACTION_FORWARD;                                                                                     \
    }                                                                                                          \
    unsigned long Class::CreateActionHotspot(const WYSimpleAction& code, WYRTCursor* start, WYRTCursor* end,   \
                                             WYActionHotspot* result) {                                        \
        WY_ACTION_FORWARD;                                                                                     \
    }                                                                                                          \
    unsigned long Class::CreateActionHotspot(const WYSimpleActions& code, WYRTCursor* start, WYRTCursor* end,  \
                                             WYActionHotspot* result) {                                        \
        WY_ACTION_FORWARD;                                                                                     \
    }

// The container body's forms are in rtcreate.cpp, beside the other hotspots made around a range.

// An empty container handle answers 0xC000001E.
#define WY_ACTION_FORWARD                                                                                      \
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);                                             \
    return static_cast<WYRTContainerBody*>(GetRTObjectBody())->CreateActionHotspot(code, start, end, result)
WY_ACTION_HOTSPOT_FORMS(WYRTContainer)
#undef WY_ACTION_FORWARD

// The item body refuses when closed, loads the item on first use and checks the tree.
#define WY_ACTION_FORWARD                                                                                      \
    const unsigned long status = Ready(true);                                                                  \
    return status ? status : Top->CreateActionHotspot(code, start, end, result)
WY_ACTION_HOTSPOT_FORMS(WYRichTextBody)
#undef WY_ACTION_FORWARD

// A handle without body refuses; a status the body throws is reported as returned.
#define WY_ACTION_FORWARD                                                                                      \
    WYRichTextBody* body = GetRichTextBody();                                                                  \
    if (!body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);                                             \
    try {                                                                                                      \
        return body->CreateActionHotspot(code, start, end, result);                                            \
    } catch (unsigned long thrown) {                                                                           \
        return WYCheckStatus(thrown);                                                                          \
    }
WY_ACTION_HOTSPOT_FORMS(WYRichText)
#undef WY_ACTION_FORWARD

#undef WY_ACTION_HOTSPOT_FORMS
