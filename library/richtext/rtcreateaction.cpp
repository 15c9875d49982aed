// Action hotspots made around the range between two cursors: the container body builds the
// hotspot with its code and wraps the range in it through the insertion worker; the container
// handle, the rich-text item body and the rich-text handle hand the call down unchanged.
#include "wyrtint.h"
#include "wyrtacthot.h"

namespace {

// Builds the hotspot and wraps the range into it; the result is set only on success.
template <class Code>
unsigned long wrapAction(WYRTContainerBody* container, const Code& code, WYRTCursor* start, WYRTCursor* end,
                         WYActionHotspot* result) {
    try {
        const WYActionHotspot made = container->NewActionHotspot(code);
        const unsigned long status = container->InsertHotspot(made, start, end);
        if (status) return status;
        if (result) *result = made;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

}  // namespace

template <class Code>
WYActionHotspot WYRTContainerBody::NewActionHotspot(const Code& code) {
    return WYActionHotspot(code);
}

// The four forms of the call, one per kind of code, for a class whose Forward(code, start,
// end, result) does the work.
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

#define WY_ACTION_FORWARD return wrapAction(this, code, start, end, result)
WY_ACTION_HOTSPOT_FORMS(WYRTContainerBody)
#undef WY_ACTION_FORWARD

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
