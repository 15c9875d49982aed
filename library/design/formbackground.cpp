// A form's background graphic: the rich-text item "$Background" holding one picture, read as a
// copy and written into the note at once; and the form handle's forwarders.
#include "wydesignint.h"
#include "wyform.h"
#include "wygraphic.h"
#include "wyrichtx.h"

namespace {

// Works on the background item directly, with no member or change bit, so WriteAttributes has no
// part in it. The three form methods begin with the open check, and the handle's methods pass
// their arguments on to them.
const char* const kBackground = "$Background";

}  // namespace

unsigned long WYFormBody::GetBackgroundGraphic(WYGraphic* graphic) {
    WY_FORM_OPEN_OR_RETURN();
    if (!graphic) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYString name(kBackground);
    // No background is a warning, not an error, and *graphic stays as it was.
    if (!HasItem(name)) return WYWARN_NOT_FOUND;
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        WYRichText picture;
        unsigned long status = GetItem(name, &picture);
        if (status) return status;
        WYRTCursor cursor;
        status = picture.GetCursor(&cursor);
        if (status) return status;
        WYRTObject found;
        status = cursor.GotoFirst(WYRTTYPE_GRAPHIC, &found);
        if (status) return status;
        // The found object belongs to the local rich text, so it is copied before that goes out of
        // scope.
        return graphic->Copy(found);
    }));
}

unsigned long WYFormBody::SetBackgroundGraphic(const WYGraphic& graphic) {
    WY_FORM_OPEN_OR_RETURN();
    // A null graphic does not remove the background; RemoveBackgroundGraphic does that.
    if (graphic.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        WYRichText picture;
        const unsigned long status = picture.Append(graphic);
        if (status) return status;
        // Replacing the existing item keeps an earlier picture from remaining beside the new one.
        return CreateItem(WYString(kBackground), picture, 1, WYITEMOPTION_REPLACE_EXISTING, nullptr);
    }));
}

unsigned long WYFormBody::RemoveBackgroundGraphic() {
    WY_FORM_OPEN_OR_RETURN();
    const WYString name(kBackground);
    if (!HasItem(name)) return WYWARN_NOT_FOUND;
    return WYCheckStatus(DeleteItem(name));
}

// ---- The handle ---------------------------------------------------------------------------------

unsigned long WYForm::GetBackgroundGraphic(WYGraphic* graphic) const { WY_FORM_STATUS(GetBackgroundGraphic(graphic)); }
unsigned long WYForm::SetBackgroundGraphic(const WYGraphic& graphic) { WY_FORM_STATUS(SetBackgroundGraphic(graphic)); }
unsigned long WYForm::RemoveBackgroundGraphic() { WY_FORM_STATUS(RemoveBackgroundGraphic()); }
