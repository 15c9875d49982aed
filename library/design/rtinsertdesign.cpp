// Shared fields and named subforms placed in rich text through the rich-text and container
// handles: both take design notes, which stand above rich text, so these members live here.
#include "rtitems.h"
#include "rtkinds.h"
#include "wydesignint.h"
#include "wyform.h"
#include "wyrtfield.h"
#include "wyrtsubf.h"

namespace {

// A named subform built from its subform note (the constructor is the subform handle's own).
struct NewSubform : WYRTSubform {
    explicit NewSubform(const WYSubform& subform) : WYRTSubform(subform) {}
};

template <class Place>
unsigned long withSubform(const WYSubform& subform, Place place) {
    try {
        const WYRTSubform made = NewSubform(subform);
        return place(made);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

}  // namespace

unsigned long WYRTContainer::InsertSharedField(const WYSharedField& sharedField, WYRTCursor* cursor,
                                               WYFormField* result) {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYRTContainerBody*>(GetRTObjectBody())->InsertSharedField(sharedField, cursor, result);
}

unsigned long WYRTContainer::InsertSubform(const WYSubform& subform, WYRTCursor* cursor, WYRTSubform* result) {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    auto* body = static_cast<WYRTContainerBody*>(GetRTObjectBody());
    return withSubform(subform, [&](const WYRTSubform& made) { return body->InsertSubform(made, cursor, result); });
}

unsigned long WYRichText::InsertSharedField(const WYSharedField& sharedField, WYRTCursor* cursor,
                                            WYFormField* result) {
    WYRichTextBody* body = GetRichTextBody();
    if (!body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    try {
        return body->InsertSharedField(sharedField, cursor, result);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

unsigned long WYRichText::InsertSubform(const WYSubform& subform, WYRTCursor* cursor, WYRTSubform* result) {
    WYRichTextBody* body = GetRichTextBody();
    if (!body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return withSubform(subform, [&](const WYRTSubform& made) { return body->InsertSubform(made, cursor, result); });
}
