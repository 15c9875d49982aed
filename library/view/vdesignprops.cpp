// The design properties of a view or folder with their rules: those held in the state word, in
// the design flag letters, in the two table formats and in the calendar format, and the texts,
// lists and formulas of the design.
#include "wyviewint.h"
#include "wyformula.h"

#include <cstring>

namespace {

// Table flags.
constexpr WORD kCollapse = 0x0001;
constexpr WORD kNoHierarchy = 0x0002;
constexpr WORD kUnreadDocuments = 0x0004;
// Set and cleared through SetShowReplicationConflicts, which also asks for the selection to be
// rebuilt.
constexpr WORD kConflicts = 0x0008;
constexpr WORD kUnreadAll = 0x0010;
constexpr WORD kOpenTop = 0x0020;
constexpr WORD kOpenBottom = 0x0040;
constexpr WORD kAlternateRows = 0x0080;
constexpr WORD kHeadingSimple = 0x0100;
constexpr WORD kNoMargin = 0x0200;
constexpr WORD kHeadingBeveled = 0x0400;
constexpr WORD kShrinkRows = 0x0800;
// Two bits holding one option with the four values 0, 0x1000, 0x2000 and 0x3000. The option is
// passed in and out in this position, without shifting.
constexpr WORD kRefreshMask = 0x3000;
constexpr WORD kExtendLast = 0x4000;

}  // namespace

// ---- Properties held in the state word -----------------------------------------------------------

#define WY_STATE_PROPERTY(Name, bit)          \
    int WYViewFolderBody::Get##Name() {       \
        RequireDesign();                      \
        return (State & (bit)) ? 1 : 0;       \
    }                                         \
    void WYViewFolderBody::Set##Name(int on) { \
        RequireDesign();                      \
        SetState(bit, on != 0);               \
        State |= kDesignChanged;              \
    }

// Each use makes a getter and a setter over one bit of State. Both throw if the design cannot be
// used, and the setter marks the design changed even when the value stays the same.
WY_STATE_PROPERTY(AllowAllAuthors, kAllAuthors)
WY_STATE_PROPERTY(AllowAllReaders, kAllReaders)
WY_STATE_PROPERTY(AllowPublicAccessUsers, kPublicAccess)
WY_STATE_PROPERTY(GenerateUniqueKeys, kUniqueKeys)
WY_STATE_PROPERTY(IsDefaultViewFolder, kDefaultView)

#undef WY_STATE_PROPERTY

// ---- Properties held in design flag letters ------------------------------------------------------

#define WY_LETTER_PROPERTY(Name, Word, bit, inverted)                      \
    int WYViewFolderBody::Get##Name() {                                    \
        RequireDesign();                                                   \
        const bool set = (DesignFlags.Word & (bit)) != 0;                  \
        return (inverted ? !set : set) ? 1 : 0;                            \
    }                                                                      \
    void WYViewFolderBody::Set##Name(int on) {                             \
        RequireDesign();                                                   \
        DesignFlags.Set##Word##Flag(bit, (inverted) ? !on : on);           \
    }

WY_LETTER_PROPERTY(AllowDesignRefreshToModify, FourthWord, kLetterNoRefresh, true)
WY_LETTER_PROPERTY(HideFromBrowsers, FourthWord, kLetterHideBrowsers, false)
WY_LETTER_PROPERTY(HideFromClients, FourthWord, kLetterHideClients, false)
WY_LETTER_PROPERTY(HideFromR4Clients, FourthWord, kHideR4, false)
WY_LETTER_PROPERTY(IsDefaultDesign, FourthWord, kLetterDefaultDesign, false)
WY_LETTER_PROPERTY(ShowInViewMenu, FourthWord, kLetterNotInMenu, true)

#undef WY_LETTER_PROPERTY

unsigned long WYViewFolderBody::GetSharingOption() {
    RequireDesign();
    // The private letter decides before the others. Without it the result is 0 when kLetterP is
    // missing, and otherwise 3 or 2 depending on kLetterO, which therefore counts only together
    // with kLetterP.
    if (DesignFlags.FourthWord & kLetterPrivate) return 1;
    if (!(DesignFlags.ThirdWord & kLetterP)) return 0;
    return (DesignFlags.ThirdWord & kLetterO) ? 3 : 2;
}

unsigned long WYViewFolderBody::GetStyle() {
    RequireDesign();
    return IsCalendar() ? 1 : 0;
}

// Style 1 is the calendar and 0 the plain outline; other numbers are refused before the flag is
// touched.
unsigned long WYViewFolderBody::SetStyle(unsigned long style) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (style > 1) return wy::Status(WYERR_INVALID_PARAMETER);
    DesignFlags.SetThirdWordFlag(kLetterCalendar, style == 1);
    return 0;
}

// ---- Properties held in the table format --------------------------------------------------------

int WYViewFolderBody::GetCollapseOnOpen() { return TableFlag(kCollapse); }
void WYViewFolderBody::SetCollapseOnOpen(int on) { SetTableFlag(kCollapse, on); }
int WYViewFolderBody::GetExtendLastColumn() { return TableFlag(kExtendLast); }
void WYViewFolderBody::SetExtendLastColumn(int on) { SetTableFlag(kExtendLast, on); }
int WYViewFolderBody::GetShrinkRows() { return TableFlag(kShrinkRows); }
void WYViewFolderBody::SetShrinkRows(int on) { SetTableFlag(kShrinkRows, on); }
// The stored bit says that there is no margin, so getter and setter both turn the value round. A
// format with the bit clear shows the margin.
int WYViewFolderBody::GetShowSelectionMargin() { return TableFlag(kNoMargin) ? 0 : 1; }
void WYViewFolderBody::SetShowSelectionMargin(int on) { SetTableFlag(kNoMargin, !on); }

int WYViewFolderBody::GetShowReplicationConflicts() { return TableFlag(kConflicts); }

void WYViewFolderBody::SetShowReplicationConflicts(int on) {
    // An unchanged value returns early, because kSelectionRebuild must be set only for a real
    // change. The argument is reduced to 1 or 0 first, so 5 counts as on.
    if (TableFlag(kConflicts) == (on ? 1 : 0)) return;
    SetTableFlag(kConflicts, on);
    State |= kSelectionRebuild;
}

int WYViewFolderBody::GetShowResponseHierarchy() { return TableFlag(kNoHierarchy) ? 0 : 1; }

// The stored bit has the opposite sense, so the comparison goes through the getter and the write
// uses !on. As with the conflicts, only a real change asks for a rebuild.
void WYViewFolderBody::SetShowResponseHierarchy(int on) {
    if (GetShowResponseHierarchy() == (on ? 1 : 0)) return;
    SetTableFlag(kNoHierarchy, !on);
    State |= kSelectionRebuild;
}

int WYViewFolderBody::GetUseAlternateRowColor() {
    // Alternate row colours do not apply to a calendar, and asking for them there throws.
    RequireNotCalendar();
    return TableFlag(kAlternateRows);
}

void WYViewFolderBody::SetUseAlternateRowColor(int on) {
    RequireNotCalendar();
    SetTableFlag(kAlternateRows, on);
}

unsigned long WYViewFolderBody::GetHeadingDisplay() {
    RequireNotCalendar();
    // The simple bit wins if both bits are set. With neither bit the result is 2.
    if (TableFormat.Flags & kHeadingSimple) return 0;
    return (TableFormat.Flags & kHeadingBeveled) ? 1 : 2;
}

unsigned long WYViewFolderBody::SetHeadingDisplay(unsigned long display) {
    if (unsigned long s = CheckNotCalendar()) return wy::Status(s);
    if (display > 2) return wy::Status(WYERR_INVALID_PARAMETER);
    // Both bits are cleared before one is set, so the styles exclude each other: flags 0x0408 with
    // display 0 become 0x0008 and then 0x0108. Display 2 leaves both clear.
    WORD flags = static_cast<WORD>(TableFormat.Flags & ~(kHeadingSimple | kHeadingBeveled));
    if (display == 0) flags |= kHeadingSimple;
    if (display == 1) flags |= kHeadingBeveled;
    TableFormat.Flags = flags;
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetOpenPosition() {
    RequireDesign();
    // The top bit wins if both are stored, so the result is one of the three values that
    // SetOpenPosition accepts.
    if (TableFormat.Flags & kOpenTop) return 0x20;
    return TableFormat.Flags & kOpenBottom;
}

unsigned long WYViewFolderBody::SetOpenPosition(unsigned long position) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (position != 0 && position != 0x20 && position != 0x40) return wy::Status(WYERR_INVALID_PARAMETER);
    // The accepted positions are the flag bits themselves and can be put in directly. Flags 0x0028
    // with position 0x40 lose 0x0020 and become 0x0048.
    TableFormat.Flags = static_cast<WORD>((TableFormat.Flags & ~(kOpenTop | kOpenBottom)) | position);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetRefreshOption() {
    RequireDesign();
    return TableFormat.Flags & kRefreshMask;
}

unsigned long WYViewFolderBody::SetRefreshOption(unsigned long option) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    // A bit outside the mask would change a neighbouring flag: 0x4000, for example, is
    // kExtendLast. All four values inside the mask pass.
    if (option & ~static_cast<unsigned long>(kRefreshMask)) return wy::Status(WYERR_INVALID_PARAMETER);
    TableFormat.Flags = static_cast<WORD>((TableFormat.Flags & ~kRefreshMask) | option);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetUnreadMarkDisplay() {
    RequireDesign();
    // Results are the flag values 4, 16 or 0. If both bits are stored, 4 wins.
    if (TableFormat.Flags & kUnreadDocuments) return 4;
    return TableFormat.Flags & kUnreadAll;
}

unsigned long WYViewFolderBody::SetUnreadMarkDisplay(unsigned long display) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (display != 0 && display != 4 && display != 16) return wy::Status(WYERR_INVALID_PARAMETER);
    // Clearing both bits first keeps the two displays from being set together.
    TableFormat.Flags = static_cast<WORD>((TableFormat.Flags & ~(kUnreadDocuments | kUnreadAll)) | display);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetVersion() {
    RequireDesign();
    return TableFormat.Version;
}

// ---- Properties held in the second table format -------------------------------------------------

namespace {

// The highest colour accepted is 239.
unsigned long checkColor(unsigned short color) { return color >= 240 ? WYERR_INVALID_PARAMETER : 0; }

}  // namespace

// Shared by the setters of one-byte fields. The caller works out check beforehand, and a failed
// check is reported before the range is looked at. Both limits are inclusive and must fit into a
// byte, since the value is cut to one when stored.
unsigned long WYViewFolderBody::SetSmallNumber(BYTE* field, unsigned long value, unsigned long lowest,
                                              unsigned long highest, unsigned long check) {
    if (check) return wy::Status(check);
    if (value < lowest || value > highest) return wy::Status(WYERR_OUT_OF_RANGE);
    *field = static_cast<BYTE>(value);
    State |= kDesignChanged;
    return 0;
}

// The field lies in a packed record: it is written byte-wise.
unsigned long WYViewFolderBody::SetColor(void* field, unsigned short color, unsigned long check) {
    // The caller has already taken the address of the field, but nothing is written until this
    // check and the colour check have both passed.
    if (check) return wy::Status(check);
    if (checkColor(color)) return wy::Status(checkColor(color));
    const WORD value = color;
    // Copies exactly two bytes, so the field behind the pointer must be a WORD; the void pointer
    // lets the compiler check nothing.
    std::memcpy(field, &value, sizeof value);
    State |= kDesignChanged;
    return 0;
}

unsigned short WYViewFolderBody::GetAlternateRowColor() {
    RequireNotCalendar();
    return TableFormat2.AlternateRowColor;
}

// A calendar is refused through the status that CheckNotCalendar returns, while the getter throws
// for it.
unsigned long WYViewFolderBody::SetAlternateRowColor(unsigned short color) {
    return SetColor(&TableFormat2.AlternateRowColor, color, CheckNotCalendar());
}

unsigned short WYViewFolderBody::GetBackgroundColor() {
    RequireDesign();
    return TableFormat2.BackgroundColor;
}

unsigned long WYViewFolderBody::SetBackgroundColor(unsigned short color) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (checkColor(color)) return wy::Status(checkColor(color));
    TableFormat2.BackgroundColor = color;
    // The colour is kept twice, as given and as the code the engine maps it to. Both are written
    // together, because CheckTableFormat2 restores the first from the second when the marker is
    // missing.
    TableFormat2.BackgroundColorCode = EngMiscMapColor(color);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetLinesPerHeading() {
    RequireNotCalendar();
    return TableFormat2.LinesPerHeading;
}

// Accepts 1 to 5 lines and is refused for a calendar.
unsigned long WYViewFolderBody::SetLinesPerHeading(unsigned long lines) {
    return SetSmallNumber(&TableFormat2.LinesPerHeading, lines, 1, 5, CheckNotCalendar());
}

unsigned long WYViewFolderBody::GetLinesPerRow() {
    RequireDesign();
    return TableFormat2.LinesPerRow;
}

// Accepts 1 to 9 lines. Unlike the heading lines, this applies to a calendar too.
unsigned long WYViewFolderBody::SetLinesPerRow(unsigned long lines) {
    return SetSmallNumber(&TableFormat2.LinesPerRow, lines, 1, 9, CheckDesign());
}

unsigned long WYViewFolderBody::GetRowSpacing() {
    RequireDesign();
    return TableFormat2.RowSpacing;
}

// Zero is a valid spacing here, and 4 is the largest.
unsigned long WYViewFolderBody::SetRowSpacing(unsigned long spacing) {
    return SetSmallNumber(&TableFormat2.RowSpacing, spacing, 0, 4, CheckDesign());
}

int WYViewFolderBody::GetTreatContentsAsHTML() {
    RequireDesign();
    return (TableFormat2.Flags & 0x02) ? 1 : 0;
}

void WYViewFolderBody::SetTreatContentsAsHTML(int on) {
    RequireDesign();
    // Only bit 0x02 changes. The cast is needed because the operators work on int.
    TableFormat2.Flags = static_cast<BYTE>(on ? (TableFormat2.Flags | 0x02) : (TableFormat2.Flags & ~0x02));
    State |= kDesignChanged;
}

// ---- Calendar properties ------------------------------------------------------------------------

unsigned short WYViewFolderBody::GetBusyRowColor() {
    RequireCalendar();
    return CalendarFormat.BusyRowColor;
}

// The calendar colours go through the same SetColor as the table colours, so the same limit holds;
// only the check differs and demands a calendar.
unsigned long WYViewFolderBody::SetBusyRowColor(unsigned short color) {
    return SetColor(&CalendarFormat.BusyRowColor, color, CheckCalendar());
}

unsigned short WYViewFolderBody::GetDaySeparatorColor() {
    RequireCalendar();
    return CalendarFormat.DaySeparatorColor;
}

unsigned long WYViewFolderBody::SetDaySeparatorColor(unsigned short color) {
    return SetColor(&CalendarFormat.DaySeparatorColor, color, CheckCalendar());
}

unsigned short WYViewFolderBody::GetTodayColor() {
    RequireCalendar();
    return CalendarFormat.TodayColor;
}

unsigned long WYViewFolderBody::SetTodayColor(unsigned short color) {
    return SetColor(&CalendarFormat.TodayColor, color, CheckCalendar());
}

int WYViewFolderBody::GetShowCalendarConflicts() {
    RequireCalendar();
    return (CalendarFormat.Flags & 0x0001) ? 1 : 0;
}

void WYViewFolderBody::SetShowCalendarConflicts(int on) {
    RequireCalendar();
    CalendarFormat.Flags = static_cast<WORD>(on ? (CalendarFormat.Flags | 1) : (CalendarFormat.Flags & ~1));
    State |= kDesignChanged;
}

unsigned long WYViewFolderBody::GetTimeSlotDisplay() {
    RequireCalendar();
    // Bit 0x0002 turns the time slots on, and 0x0004 counts only together with it. Flags 0x0004
    // alone give 0, and 0x0006 give 2.
    if (!(CalendarFormat.Flags & 0x0002)) return 0;
    return (CalendarFormat.Flags & 0x0004) ? 2 : 1;
}

unsigned long WYViewFolderBody::SetTimeSlotDisplay(unsigned long display) {
    if (unsigned long s = CheckCalendar()) return wy::Status(s);
    if (display > 2) return wy::Status(WYERR_INVALID_PARAMETER);
    // Both bits are rebuilt from nothing, so going from display 2 to 1 also removes 0x0004. The
    // conflict bit 0x0001 is kept.
    WORD flags = static_cast<WORD>(CalendarFormat.Flags & ~0x0006);
    if (display >= 1) flags |= 0x0002;
    if (display == 2) flags |= 0x0004;
    CalendarFormat.Flags = flags;
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetTimeSlotDuration() {
    RequireCalendar();
    const WORD d = CalendarFormat.TimeSlotDuration;
    // A loaded format may hold another duration, since LoadDesign checks only its version. Such a
    // value is reported as 60, and the stored one stays as it is.
    return (d == 15 || d == 30 || d == 60 || d == 120) ? d : 60;
}

unsigned long WYViewFolderBody::SetTimeSlotDuration(unsigned long duration) {
    if (unsigned long s = CheckCalendar()) return wy::Status(s);
    if (duration != 15 && duration != 30 && duration != 60 && duration != 120)
        return wy::Status(WYERR_INVALID_PARAMETER);
    CalendarFormat.TimeSlotDuration = static_cast<WORD>(duration);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetTimeSlotStartHour() {
    RequireCalendar();
    // Whole hours only: a stored start of 510 minutes gives 8, and the half hour is dropped.
    return CalendarFormat.TimeSlotStart / 60;
}

unsigned long WYViewFolderBody::SetTimeSlotStartHour(unsigned long hour) {
    if (unsigned long s = CheckCalendar()) return wy::Status(s);
    if (hour > 23) return wy::Status(WYERR_OUT_OF_RANGE);
    // The start must lie before the end. With the default end of 1080, hour 17 gives 1020 and
    // passes, while hour 18 gives 1080 and is refused. To move the slots from 8-18 to 19-22 the
    // end must be set first, because 19 * 60 = 1140 lies past the old end.
    if (hour * 60 >= CalendarFormat.TimeSlotEnd) return wy::Status(0xC0000072UL);
    CalendarFormat.TimeSlotStart = static_cast<WORD>(hour * 60);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetTimeSlotEndHour() {
    RequireCalendar();
    return CalendarFormat.TimeSlotEnd / 60;
}

unsigned long WYViewFolderBody::SetTimeSlotEndHour(unsigned long hour) {
    if (unsigned long s = CheckCalendar()) return wy::Status(s);
    // The latest end is 23 o'clock; 24 is refused, so slots cannot run to midnight.
    if (hour > 23) return wy::Status(WYERR_OUT_OF_RANGE);
    // Mirrors the test in SetTimeSlotStartHour. With a start of 480, hour 8 is refused and hour 9,
    // at 540 minutes, passes.
    if (hour * 60 <= CalendarFormat.TimeSlotStart) return wy::Status(0xC0000072UL);
    CalendarFormat.TimeSlotEnd = static_cast<WORD>(hour * 60);
    State |= kDesignChanged;
    return 0;
}

// ---- Texts, lists and formulas ------------------------------------------------------------------

WYText WYViewFolderBody::GetAuthors() {
    RequireDesign();
    // Only a folder has authors; a view throws. GetType may itself throw if the kind has to be
    // read from the note.
    if (GetType() != WYVFTYPE_FOLDER) wy::Throw(0xC000006DUL);
    WYText copy;
    // A list without a body gives an empty text. Otherwise the caller gets a list filled by
    // SetValue, not the member itself.
    if (!Authors.IsNull() && Authors.GetBody()) {
        const unsigned long status = copy.SetValue(Authors);
        if (status) wy::Throw(status);
    }
    return copy;
}

unsigned long WYViewFolderBody::SetAuthors(const WYText& authors) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    const unsigned long kind = wy::StatusOrThrown([&] { return static_cast<unsigned long>(GetType()); });
    // kind holds either a kind or the status GetType threw. A view gets the status for a wrong
    // kind, and anything else is passed on as the failure it is.
    if (kind != WYVFTYPE_FOLDER) return wy::Status(kind == WYVFTYPE_VIEW ? 0xC000006DUL : kind);
    // The list is copied into a local first, so a failing copy leaves the old authors in place.
    WYText copy;
    if (authors.GetBody()) {
        const unsigned long status = copy.SetValue(authors);
        if (status) return wy::Status(status);
    }
    Authors = copy;
    // The bit follows the list: a copy without a body means that all authors are allowed, and a
    // copy with one turns that off.
    SetState(kAllAuthors, !copy.GetBody());
    State |= kDesignChanged;
    return 0;
}

WYText WYViewFolderBody::GetReaders() {
    RequireDesign();
    WYText copy;
    if (Readers.GetBody()) {
        const unsigned long status = copy.SetValue(Readers);
        if (status) wy::Throw(status);
    }
    return copy;
}

// Works like SetAuthors but without the test of the kind, because views and folders both have
// readers.
unsigned long WYViewFolderBody::SetReaders(const WYText& readers) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    WYText copy;
    if (readers.GetBody()) {
        const unsigned long status = copy.SetValue(readers);
        if (status) return wy::Status(status);
    }
    Readers = copy;
    SetState(kAllReaders, !copy.GetBody());
    State |= kDesignChanged;
    return 0;
}

WYString WYViewFolderBody::GetComment() {
    RequireDesign();
    return Comment;
}

unsigned long WYViewFolderBody::SetComment(const WYString& comment) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    // A comment of 256 bytes still fits; 257 is refused and the old one stays.
    if (comment.GetBufLength() > 256) return wy::Status(WYERR_STRING_TOO_LONG);
    Comment = comment;
    State |= kDesignChanged;
    return 0;
}

WYString WYViewFolderBody::GetInheritsFromTemplateName() {
    RequireDesign();
    return TemplateName;
}

unsigned long WYViewFolderBody::SetInheritsFromTemplateName(const WYString& name) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    TemplateName = name;
    State |= kDesignChanged;
    return 0;
}

// The formula is assigned even when it is null, and the warning tells the caller so. A caller that
// treats each nonzero result as a failure would misread a design without a form formula.
unsigned long WYViewFolderBody::GetFormFormula(WYFormula* formula) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (!formula) return wy::Status(WYERR_NULL_POINTER);
    *formula = FormFormula;
    return FormFormula.IsNull() ? WYWARN_NOT_FOUND : 0;
}

unsigned long WYViewFolderBody::SetFormFormula(const WYFormula& formula) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    FormFormula = formula;
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetSelectionFormula(WYFormula* formula) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    // GetType can throw, and StatusOrThrown turns that into a value. The two tests below separate
    // the folder, the view and a thrown status, so the order of the tests decides which status
    // comes back.
    const unsigned long kind = wy::StatusOrThrown([&] { return static_cast<unsigned long>(GetType()); });
    if (kind == WYVFTYPE_FOLDER) return wy::Status(0xC000006EUL);
    if (kind != WYVFTYPE_VIEW) return wy::Status(kind);
    // The kind is tested before the pointer, so a folder gets its own status even when formula is
    // null.
    if (!formula) return wy::Status(WYERR_NULL_POINTER);
    *formula = SelectionFormula;
    return SelectionFormula.IsNull() ? WYWARN_NOT_FOUND : 0;
}

unsigned long WYViewFolderBody::SetSelectionFormula(const WYFormula& formula) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    const unsigned long kind = wy::StatusOrThrown([&] { return static_cast<unsigned long>(GetType()); });
    if (kind == WYVFTYPE_FOLDER) return wy::Status(0xC000006EUL);
    if (kind != WYVFTYPE_VIEW) return wy::Status(kind);
    SelectionFormula = formula;
    // kSelectionSet records that the selection formula was set here and not loaded; LoadDesign
    // fills the same member without touching this bit.
    State |= kDesignChanged | kSelectionSet;
    return 0;
}
