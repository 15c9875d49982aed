// The font of a form field: the style the field body keeps beside its record, built from the
// record's font id, registered in the note's font table when the field's item is saved, set
// through the field or through a cursor or range, and written back into the record's font id.
#include "rthandles.h"
#include "rtkinds.h"
#include "wyrtfield.h"

#include <cstring>

namespace {

using wy::RTAccess;

constexpr unsigned long kFontIDAt = 18;

}  // namespace

void WYFormFieldBody::MakeFontStyle(unsigned long fontID, const WYFontTable* fonts) {
    RTAccess::SetFontStyle(FontStyle, new WYFontStyleBody(fontID, fonts, this, nullptr));
}

int WYFormFieldBody::IsUnreferenced() const {
    if (Closed) return FALSE;
    // The style names this body as its owner: that reference is the body's own.
    const WYFontStyleBody* style = RTAccess::FontStyleBody(FontStyle);
    const std::uint32_t back = style && style->GetOwner() == this ? 1 : 0;
    return RefCount <= ChildCount + 1 + back ? TRUE : FALSE;
}

WYFontStyle WYFormFieldBody::GetFontStyle() const {
    CheckOpen();
    WYFontStyle copy;
    if (!FontStyle.IsNull()) {
        const unsigned long status = copy.Copy(FontStyle);
        if (status) wy::Throw(status);
    }
    return copy;
}

unsigned long WYFormFieldBody::SyncFontID() {
    if (FontStyle.IsNull()) return 0;
    DWORD stored = 0;
    unsigned long status = ReadODS(_DWORD, &stored, kFontIDAt);
    if (status) return status;
    const auto current = static_cast<DWORD>(FontStyle.GetFontID());
    if (stored == current) return 0;
    status = WriteODS(_DWORD, &current, kFontIDAt, 0);
    if (status) return status;
    return SetDirty(TRUE);
}

unsigned long WYFormFieldBody::SetFontStyle(const WYFontStyle& style) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (style.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    try {
        if (FontStyle.IsNull()) MakeFontStyle(style.GetFontID(), nullptr);
        unsigned long status = RTAccess::SetFontStyleParts(FontStyle, style, 0xFFFFFFFFul);
        if (!status) status = SyncFontID();
        return status ? wy::Report(status) : 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYFormFieldBody::SetFontStyle(const WYRTCursor& at, const WYFontStyle& style) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WYRTObject object;
    const unsigned long status = RTAccess::GetNextObject(at, &object);
    if ((status && status != WYWARN_NOT_FOUND) || RTAccess::Body(object) != this)
        return wy::Report(WYERR_OUT_OF_RANGE);
    return SetFontStyle(style);
}

unsigned long WYFormFieldBody::SetFontStyle(const WYRTCursor& from, const WYRTCursor& to, const WYFontStyle& style,
                                            unsigned long mask) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (style.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    try {
        if (to < from) return wy::Report(WYERR_INVALID_PARAMETER);
        WYRTCursor own;
        unsigned long status = GetCursor(&own);
        if (status) return status;
        // A field lies in the range when the cursor before it does: at the start, or before
        // the end.
        if (own < from || !(own < to)) return 0;
        if (FontStyle.IsNull()) MakeFontStyle(WYFONTID_DEFAULT, nullptr);
        status = RTAccess::SetFontStyleParts(FontStyle, style, mask);
        if (!status) status = SyncFontID();
        return status ? wy::Report(status) : 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYFormFieldBody::RegisterFonts(const WYItem& item) {
    if (item.IsNull() || !item.IsNoteItem() || FontStyle.IsNull()) return 0;
    WYBody* body = item.GetBody();
    if (!body || body->GetClassID() != WYCLASSID_WYRICHTEXTBODY) return 0;
    try {
        unsigned long status =
            static_cast<WYRichTextBody*>(body)->RegisterFontStyle(&FontStyle, &FontStyle, WYFONTMASK_ALL);
        if (!status) status = SyncFontID();
        return status ? wy::Report(status) : 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
