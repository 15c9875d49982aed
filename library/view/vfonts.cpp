// Font styles of a view design and of its columns: the font IDs held in the table formats, the
// calendar format and the column records, their faces entered into the design note's own font
// table ("$Fonts"), for the body and the handles.
#include "wyviewint.h"
#include "rtitems.h"

#include <cstring>

// ---- The design body ----------------------------------------------------------------------------

WYFontStyle WYViewFolderBody::MakeFontStyle(DWORD fontID) { return wy::RTAccess::NoteFontStyle(fontID, this); }

// Turns a style into a font ID that holds in this note: the copy's face is registered and the ID
// is then read from the copy. *fontID is written on success alone, and the status is returned raw,
// since SetFont() and the column setters pass it through wy::Status() themselves.
unsigned long WYViewFolderBody::RegisterFontID(const WYFontStyle& style, DWORD* fontID) {
    if (style.IsNull()) return WYERR_UNINITIALIZED_ARGUMENT;
    // The caller's style stays as it is: the face is entered through a copy of it.
    WYFontStyle own;
    unsigned long status = own.Copy(style);
    if (!status) status = RegisterFontFace(&own);
    if (status) return status;
    *fontID = static_cast<DWORD>(own.GetFontID());
    return 0;
}

// The field lies in a packed record: it is written byte-wise.
unsigned long WYViewFolderBody::SetFont(void* field, const WYFontStyle& style, unsigned long check) {
    // The callers evaluate their Check call as an argument, so a refusal arrives here as a value
    // and ends the call before a face is registered or the field is touched.
    if (check) return wy::Status(check);
    DWORD fontID = 0;
    try {
        if (unsigned long status = RegisterFontID(style, &fontID)) return wy::Status(status);
    } catch (unsigned long status) {
        return wy::Status(status);
    }
    // Reached only with a registered ID, so a failed call leaves the old font in the record and
    // does not mark the design changed.
    std::memcpy(field, &fontID, sizeof fontID);
    // IsModified() answers 1 from this bit while the view is open, so a change of font alone
    // counts as a change to save.
    State |= kDesignChanged;
    return 0;
}

namespace {

DWORD readFont(const void* field) {
    // The packed field may be unaligned for a DWORD, so its bytes are copied into a local instead
    // of being read through a cast pointer.
    DWORD fontID;
    std::memcpy(&fontID, field, sizeof fontID);
    return fontID;
}

}  // namespace

WYFontStyle WYViewFolderBody::GetBorderFontStyle() {
    // A getter returns the style itself and has no status to hand back, so it uses the Require
    // form of the check, before the record is read; the setter uses the Check form, whose result
    // SetFont() returns.
    RequireDesign();
    return MakeFontStyle(readFont(&TableFormat2.BorderFont));
}

unsigned long WYViewFolderBody::SetBorderFontStyle(const WYFontStyle& style) {
    return SetFont(&TableFormat2.BorderFont, style, CheckDesign());
}

WYFontStyle WYViewFolderBody::GetUnreadFontStyle() {
    RequireDesign();
    return MakeFontStyle(readFont(&TableFormat2.UnreadFont));
}

unsigned long WYViewFolderBody::SetUnreadFontStyle(const WYFontStyle& style) {
    return SetFont(&TableFormat2.UnreadFont, style, CheckDesign());
}

WYFontStyle WYViewFolderBody::GetTotalsFontStyle() {
    RequireNotCalendar();
    return MakeFontStyle(readFont(&TableFormat2.TotalsFont));
}

unsigned long WYViewFolderBody::SetTotalsFontStyle(const WYFontStyle& style) {
    return SetFont(&TableFormat2.TotalsFont, style, CheckNotCalendar());
}

WYFontStyle WYViewFolderBody::GetCalendarHeaderFontStyle() {
    RequireCalendar();
    return MakeFontStyle(readFont(&CalendarFormat.HeaderFont));
}

unsigned long WYViewFolderBody::SetCalendarHeaderFontStyle(const WYFontStyle& style) {
    // The address of the calendar field is merely formed here; SetFont() writes through it after
    // CheckCalendar() has answered 0, so a refused call keeps the record as it is.
    return SetFont(&CalendarFormat.HeaderFont, style, CheckCalendar());
}

WYFontStyle WYViewFolderBody::GetDateFontStyle() {
    RequireCalendar();
    return MakeFontStyle(readFont(&CalendarFormat.DateFont));
}

unsigned long WYViewFolderBody::SetDateFontStyle(const WYFontStyle& style) {
    return SetFont(&CalendarFormat.DateFont, style, CheckCalendar());
}

WYFontStyle WYViewFolderBody::GetTimeSlotFontStyle() {
    RequireCalendar();
    return MakeFontStyle(readFont(&CalendarFormat.TimeSlotFont));
}

unsigned long WYViewFolderBody::SetTimeSlotFontStyle(const WYFontStyle& style) {
    return SetFont(&CalendarFormat.TimeSlotFont, style, CheckCalendar());
}

// ---- The column body ------------------------------------------------------------------------------

WYFontStyle WYVFColumnBody::GetFontStyle() const {
    RequireAttached();
    // A font ID has meaning together with the font table of its note, so the column lets its view
    // build the style: MakeFontStyle() binds the ID to the view body.
    return View->MakeFontStyle(readFont(&Record.FontID));
}

WYFontStyle WYVFColumnBody::GetTitleFontStyle() const {
    RequireAttached();
    return View->MakeFontStyle(readFont(&Record2.TitleFont));
}

unsigned long WYVFColumnBody::SetFontStyle(const WYFontStyle& style) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    DWORD fontID = 0;
    try {
        // The face goes into the view's font table, not into one of the column; Record.FontID is
        // written after that, so a failure leaves the column's font as it was.
        if (unsigned long status = View->RegisterFontID(style, &fontID)) return wy::Status(status);
    } catch (unsigned long status) {
        return wy::Status(status);
    }
    std::memcpy(&Record.FontID, &fontID, sizeof fontID);
    MarkChanged();
    return 0;
}

unsigned long WYVFColumnBody::SetTitleFontStyle(const WYFontStyle& style) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    DWORD fontID = 0;
    try {
        if (unsigned long status = View->RegisterFontID(style, &fontID)) return wy::Status(status);
    } catch (unsigned long status) {
        return wy::Status(status);
    }
    std::memcpy(&Record2.TitleFont, &fontID, sizeof fontID);
    MarkChanged();
    return 0;
}

// ---- The handles ----------------------------------------------------------------------------------

#define WY_FONT_VIEW_STATUS(call)                                              \
    do {                                                                       \
        const unsigned long checked = CheckViewBody();                         \
        if (checked) return wy::Status(checked);                               \
        return GetViewFolderBody()->call;                                      \
    } while (0)

WYFontStyle WYViewFolder::GetBorderFontStyle() { return RequireViewBody()->GetBorderFontStyle(); }
// The macro returns from the enclosing function on both paths, with the check's status or with the
// body's own result, so no return follows it. The argument is pasted after GetViewFolderBody()->,
// which is why it is written as a bare member call.
unsigned long WYViewFolder::SetBorderFontStyle(const WYFontStyle& s) { WY_FONT_VIEW_STATUS(SetBorderFontStyle(s)); }
WYFontStyle WYViewFolder::GetCalendarHeaderFontStyle() { return RequireViewBody()->GetCalendarHeaderFontStyle(); }
unsigned long WYViewFolder::SetCalendarHeaderFontStyle(const WYFontStyle& s) {
    WY_FONT_VIEW_STATUS(SetCalendarHeaderFontStyle(s));
}
WYFontStyle WYViewFolder::GetDateFontStyle() { return RequireViewBody()->GetDateFontStyle(); }
unsigned long WYViewFolder::SetDateFontStyle(const WYFontStyle& s) { WY_FONT_VIEW_STATUS(SetDateFontStyle(s)); }
WYFontStyle WYViewFolder::GetTimeSlotFontStyle() { return RequireViewBody()->GetTimeSlotFontStyle(); }
unsigned long WYViewFolder::SetTimeSlotFontStyle(const WYFontStyle& s) { WY_FONT_VIEW_STATUS(SetTimeSlotFontStyle(s)); }
WYFontStyle WYViewFolder::GetTotalsFontStyle() { return RequireViewBody()->GetTotalsFontStyle(); }
unsigned long WYViewFolder::SetTotalsFontStyle(const WYFontStyle& s) { WY_FONT_VIEW_STATUS(SetTotalsFontStyle(s)); }
WYFontStyle WYViewFolder::GetUnreadFontStyle() { return RequireViewBody()->GetUnreadFontStyle(); }
unsigned long WYViewFolder::SetUnreadFontStyle(const WYFontStyle& s) { WY_FONT_VIEW_STATUS(SetUnreadFontStyle(s)); }

WYFontStyle WYVFColumn::GetFontStyle() const { return RequireBody()->GetFontStyle(); }
WYFontStyle WYVFColumn::GetTitleFontStyle() const { return RequireBody()->GetTitleFontStyle(); }

unsigned long WYVFColumn::SetFontStyle(const WYFontStyle& style) {
    // An empty handle is answered with a status here, before RequireBody() is reached, so the
    // setter reports it by value like its other failures.
    if (!Body) return wy::Status(WYERR_OBJECT_NOT_INITIALIZED);
    return RequireBody()->SetFontStyle(style);
}

unsigned long WYVFColumn::SetTitleFontStyle(const WYFontStyle& style) {
    if (!Body) return wy::Status(WYERR_OBJECT_NOT_INITIALIZED);
    return RequireBody()->SetTitleFontStyle(style);
}
