// A column of a view design: its stored column records and variable data, the column
// properties with their rules, the preparation and writing of the stored form, and the
// heading-sort collation items.
#include "wyviewint.h"

#include <cstring>

namespace {

constexpr const char* kModule = "vcolbody";

constexpr WORD kSignature = 0x4356;
constexpr WORD kSignature2 = 0x4357;

// Dirty bits.
constexpr std::uint16_t kModified = 0x0001;
// The three work bits below put off their work: setters only mark it, and GetFormatDataSize or
// WriteFormat does it when the stored form is needed. Several changes in a row therefore cost one
// compilation.
constexpr std::uint16_t kCompile = 0x0002;
constexpr std::uint16_t kDropConstant = 0x0004;
constexpr std::uint16_t kMakeName = 0x0008;

// Flags word 1.
constexpr WORD kSorted = 0x0001;
constexpr WORD kCategorized = 0x0002;
constexpr WORD kDescending = 0x0004;
// Covers 0x0100, 0x0200 and 0x0800. The two directions may be set together (0x0300), and
// WriteSortCollations then makes two items; SetHeadingSortOption accepts 0x0800 only by itself.
constexpr WORD kHeadingSortMask = 0x0B00;
constexpr WORD kHeadingAscending = 0x0100;
constexpr WORD kHeadingDescending = 0x0200;
constexpr WORD kSecondary = 0x1000;
constexpr WORD kSecondaryDescending = 0x2000;
constexpr WORD kNotCaseSensitive = 0x4000;
constexpr WORD kNotAccentSensitive = 0x8000;

// Flags word 2.
constexpr WORD kJustificationMask = 0x0003;
// Bits 2 to 5. Option values are stored in place without a shift, which is why SetTotalsOption
// accepts multiples of 4 only.
constexpr WORD kTotalsMask = 0x003C;
constexpr WORD kTitleJustificationMask = 0x00C0;
constexpr WORD kMultiValues = 0x0100;
constexpr WORD kLinks = 0x2000;

// The stored texts lie back to back with no terminator, so the length has to come from the column
// record.
WYString engineText(const unsigned char* bytes, std::size_t length) {
    return wy::EngineString(reinterpret_cast<const char*>(bytes), length);
}

// Compares bytes, so the pointer may lead into a packed record where the ID is not aligned.
bool isZero(const void* unid) {
    static const UNIVERSALNOTEID zero = {};
    return std::memcmp(unid, &zero, sizeof zero) == 0;
}

}  // namespace

WYString WYMakeCollationItemName(unsigned long number) {
    WYString name("$Collation");
    name << WYString(number);
    return name;
}

// ---- Construction -------------------------------------------------------------------------------

void WYVFColumnBody::Reset() {
    // Leaves the texts, the formula and View alone. The zeroed records have no valid signature
    // yet, so each constructor that calls this must fill them afterwards.
    Record = WYColumnFormat{};
    Record2 = WYColumnFormat2{};
    ColumnNumber = 0;
    Dirty = 0;
    SummaryIndex = 0xFFFF;
    ConstantValue.clear();
}

// Both signatures must be set here: the reading constructor and ReadFormat2 refuse a stored column
// whose records lack them.
void WYVFColumnBody::SetDefaults() {
    Record = WYColumnFormat{};
    Record.Signature = kSignature;
    Record.DisplayWidth = 80;
    Record.FontID = 0x0A000001;
    Record.TimeFormat[3] = 2;
    Record.FormatWord = 2;
    Record2 = WYColumnFormat2{};
    Record2.Signature = kSignature2;
    Record2.TitleFont = 0x08000101;
}

WYVFColumnBody::WYVFColumnBody(WYViewFolderBody* view) : WYBody(view ? view->GetSession() : nullptr), View(view) {
    Reset();
    SetDefaults();
}

// Copies the design of a column into another view or the same one. ColumnNumber and SummaryIndex
// keep their reset values, because they belong to a place in a list; the array's Insert gives the
// copy its number.
WYVFColumnBody::WYVFColumnBody(WYViewFolderBody* view, const WYVFColumnBody* source)
    : WYBody(view ? view->GetSession() : nullptr), View(view) {
    WYAssert(view && source ? 1 : 0, "view && col", kModule, __LINE__);
    Reset();
    Record = source->Record;
    Record2 = source->Record2;
    ConstantValue = source->ConstantValue;
    FieldName = source->FieldName;
    Formula = source->Formula;
    InternalName = source->InternalName;
    Title = source->Title;
    // Work still pending on the source, such as an uncompiled formula, is pending on the copy too,
    // so those bits go along. Only the mark of a change is left behind.
    Dirty = static_cast<std::uint16_t>(source->Dirty & ~kModified);
}

// Reads one column from two cursors: the fixed record from *record and its texts from *data, with
// *remaining counting the text bytes left. Both text values move on only on success, so the next
// column starts where this one ended. The second record is read later by ReadFormat2; until then
// Record2 holds defaults.
WYVFColumnBody::WYVFColumnBody(WYViewFolderBody* view, const unsigned char** record, const unsigned char** data,
                               unsigned long* remaining, unsigned long* status)
    : WYBody(view ? view->GetSession() : nullptr), View(view) {
    WYAssert(view && record && data && remaining && status ? 1 : 0, "vcf && pdata && vcf2", kModule, __LINE__);
    *status = 0;
    Reset();
    Record2.Signature = kSignature2;
    Record2.TitleFont = 0x08000101;
    wy::ReadRecord(record, wy::kOdsColumnFormat, &Record);
    // Added up as unsigned long, since four 16-bit lengths can exceed 16 bits. With lengths 5, 7,
    // 20 and 0 the sum is 32, and the column is refused if *remaining is 31. The check must come
    // before any text is read.
    const unsigned long lengths = static_cast<unsigned long>(Record.ItemNameLength) + Record.TitleLength +
                                  Record.FormulaLength + Record.ConstantLength;
    if (Record.Signature != kSignature || lengths > *remaining) {
        *status = 0xC0000053UL;
        return;
    }
    // The order is internal name, title, formula, constant, and WriteFormat must put them in the
    // same order.
    const unsigned char* at = *data;
    InternalName = engineText(at, Record.ItemNameLength);
    at += Record.ItemNameLength;
    Title = engineText(at, Record.TitleLength);
    at += Record.TitleLength;
    if (Record.FormulaLength) {
        const unsigned long set =
            Formula.SetCode(reinterpret_cast<const char*>(at), Record.FormulaLength, 0);
        // A formula that cannot be taken over leaves by exception, whereas a bad record is told
        // through *status, so a caller has to handle both.
        if (set) wy::Throw(set);
    } else {
        // Without a formula the column shows a field, and the stored item name is that field's
        // name. A formula column keeps FieldName empty, which SetInternalName relies on.
        FieldName = InternalName;
    }
    at += Record.FormulaLength;
    ConstantValue.assign(reinterpret_cast<const char*>(at), Record.ConstantLength);
    at += Record.ConstantLength;
    *data = at;
    *remaining -= lengths;
}

WYVFColumnBody::~WYVFColumnBody() {
    try {
        Clear();
    } catch (...) {
        // A destructor cannot report a failure.
    }
}

// Detaches the column while handles to it may still exist. The column array calls this on removal
// when references besides its own remain.
unsigned long WYVFColumnBody::Close() {
    Clear();
    return 0;
}

WYCLASSID WYVFColumnBody::GetClassID() const { return WYCLASSID_WYVFCOLUMNBODY; }

// Dropping View is what marks the column as detached: from then on RequireAttached throws. The
// body itself stays valid until its last reference is released.
void WYVFColumnBody::Clear() {
    ConstantValue.clear();
    FieldName = "";
    InternalName = "";
    Title = "";
    Formula = WYFormula();
    ColumnNumber = 0;
    Dirty = 0;
    SummaryIndex = 0xFFFF;
    View = nullptr;
}

// A count of 1 here means that only one reference is left, as the column array holds one for each
// column in its list. The view may then be closed if nothing else keeps it open.
void WYVFColumnBody::HandleReleased() {
    // The last thing done here: the view's close detaches this column.
    if (View && RefCount == 1) View->CloseIfLastHandle(0);
}

// ---- Checks -------------------------------------------------------------------------------------

void WYVFColumnBody::RequireAttached() const {
    if (!View) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
}

// Uses View without a test, so callers must have checked that the column is attached first.
unsigned long WYVFColumnBody::CheckNotCalendar() const { return View->IsCalendar() ? 0xC0000070UL : 0; }

int WYVFColumnBody::Flag1(WORD bit) const {
    RequireAttached();
    return (Record.Flags1 & bit) ? 1 : 0;
}

// Checks come before the change, so a throw leaves the flags as they were. calendarCheck is for
// properties that a calendar view does not allow.
void WYVFColumnBody::SetFlag1(WORD bit, int on, bool calendarCheck) {
    RequireAttached();
    if (calendarCheck && CheckNotCalendar()) wy::Throw(0xC0000070UL);
    Record.Flags1 = static_cast<WORD>(on ? (Record.Flags1 | bit) : (Record.Flags1 & ~bit));
    MarkChanged();
}

// Marks both the column and its view, since the view's design is what gets saved. View is tested
// here because this function does not require an attached column.
void WYVFColumnBody::MarkChanged() {
    Dirty |= kModified;
    if (View) View->MarkDesignChanged(true);
}

// The array's MoveTail calls this when the column named as secondary is removed. Both bits go
// together, because a direction without a secondary column has no meaning.
void WYVFColumnBody::ClearSecondarySort() {
    Record.Flags1 &= static_cast<WORD>(~(kSecondary | kSecondaryDescending));
    Record2.SecondarySortColumn = 0;
}

// ---- Properties ---------------------------------------------------------------------------------

unsigned long WYVFColumnBody::GetColumnNumber() const {
    RequireAttached();
    return ColumnNumber;
}

WYDatetimeFormat WYVFColumnBody::GetDatetimeFormat() const {
    RequireAttached();
    TFMT format;
    // The record keeps the format as raw bytes, so it is copied into an aligned structure instead
    // of being read through a cast pointer.
    std::memcpy(&format, Record.TimeFormat, sizeof format);
    return WYDatetimeFormat(format);
}

unsigned long WYVFColumnBody::SetDatetimeFormat(const WYDatetimeFormat& format) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    std::memcpy(Record.TimeFormat, const_cast<WYDatetimeFormat&>(format).GetTFMT(), sizeof Record.TimeFormat);
    MarkChanged();
    return 0;
}

unsigned long WYVFColumnBody::GetExactWidth() const {
    RequireAttached();
    return Record.DisplayWidth;
}

unsigned long WYVFColumnBody::SetExactWidth(unsigned long width) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    // The upper limit is what the 16-bit DisplayWidth can hold; a larger width would be cut off by
    // the cast. For example, 65536 would become 0.
    if (width < 8 || width > 0xFFFF) return wy::Status(WYERR_OUT_OF_RANGE);
    Record.DisplayWidth = static_cast<WORD>(width);
    MarkChanged();
    return 0;
}

WYString WYVFColumnBody::GetFieldName() const {
    RequireAttached();
    return FieldName;
}

// A column shows either a field or a formula, so naming a field drops the formula. The internal
// name follows the field name, and a constant stored for the old content is dropped at the next
// write.
unsigned long WYVFColumnBody::SetFieldName(const WYString& name) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (name.GetBufLength() == 0) return wy::Status(WYERR_NULL_STRING);
    FieldName = name;
    InternalName = name;
    Formula = WYFormula();
    Dirty |= kCompile | kDropConstant;
    View->SetState(WYViewFolderBody::kSelectionRebuild, true);
    MarkChanged();
    return 0;
}

unsigned long WYVFColumnBody::GetFormula(WYFormula* formula) const {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (!formula) return wy::Status(WYERR_NULL_POINTER);
    *formula = Formula;
    // The handle is assigned in either case; for a field column the caller gets a null formula
    // together with the warning.
    return Formula.IsNull() ? WYWARN_NOT_FOUND : 0;
}

// The formula is only kept here; its text is compiled by CompileFormula when the column is sized
// or written. An error in it may therefore show up there and not in this call.
unsigned long WYVFColumnBody::SetFormula(const WYFormula& formula) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (formula.IsNull()) return wy::Status(WYERR_INVALID_PARAMETER);
    Formula = formula;
    FieldName = "";
    Dirty |= kCompile | kDropConstant | kMakeName;
    View->SetState(WYViewFolderBody::kSelectionRebuild, true);
    MarkChanged();
    return 0;
}

unsigned long WYVFColumnBody::GetHeadingSortOption() const {
    RequireAttached();
    return Record.Flags1 & kHeadingSortMask;
}

unsigned long WYVFColumnBody::SetHeadingSortOption(unsigned long option) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (CheckNotCalendar()) return wy::Status(CheckNotCalendar());
    if (option != 0 && option != 0x100 && option != 0x200 && option != 0x300 && option != 0x800)
        return wy::Status(WYERR_INVALID_PARAMETER);
    // Only the bits of the mask are replaced. With Flags1 0x0101 and option 0x0200 the result is
    // 0x0201, so the column's own sort bit survives.
    Record.Flags1 = static_cast<WORD>((Record.Flags1 & ~kHeadingSortMask) | option);
    MarkChanged();
    return 0;
}

unsigned long WYVFColumnBody::GetHeadingSortViewFolder(WYViewFolder* view) const {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (!view) return wy::Status(WYERR_NULL_POINTER);
    // A zero ID stands for no view. The caller's handle is then rebound to nothing, so it does not
    // go on naming an earlier view.
    if (isZero(&Record2.HeadingSortView)) {
        view->Bind(nullptr, 0UL);
        return WYWARN_NOT_FOUND;
    }
    UNIVERSALNOTEID unid;  // the packed record's bytes, aligned
    std::memcpy(&unid, &Record2.HeadingSortView, sizeof unid);
    try {
        view->Bind(View->GetDatabaseBody(), &unid);
    } catch (unsigned long thrown) {
        return wy::Status(thrown);
    }
    return 0;
}

unsigned long WYVFColumnBody::SetHeadingSortViewFolder(const WYViewFolder& view) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (CheckNotCalendar()) return wy::Status(CheckNotCalendar());
    if (view.IsNull()) return wy::Status(WYERR_UNINITIALIZED_ARGUMENT);
    const UNIVERSALNOTEID* unid = view.GetUniversalID();
    // A view may not name itself as the target of its own heading. The originator ID begins with
    // the universal ID, so comparing sizeof *unid bytes leaves out its sequence part.
    if (std::memcmp(unid, View->GetOriginatorID(), sizeof *unid) == 0) return wy::Status(0xC0000075UL);
    std::memcpy(&Record2.HeadingSortView, unid, sizeof *unid);
    MarkChanged();
    return 0;
}

WYString WYVFColumnBody::GetInternalName() const {
    RequireAttached();
    return InternalName;
}

unsigned long WYVFColumnBody::SetInternalName(const WYString& name) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    // The internal name of a field column is its field name and changes only through SetFieldName.
    // Setting it apart would make the column read another field once stored, because the reading
    // constructor takes FieldName from it.
    if (FieldName.GetBufLength() != 0) return wy::Status(0xC0000077UL);
    InternalName = name;
    // The internal name is passed to the formula's compilation, so a new name calls for compiling
    // again even when the text is unchanged.
    Dirty |= kCompile | kMakeName;
    MarkChanged();
    return 0;
}

void WYVFColumnBody::SetIsCategorized(int on) {
    RequireAttached();
    if (CheckNotCalendar()) wy::Throw(0xC0000070UL);
    if (on) {
        Record.Flags1 |= kCategorized;
        // GetCollateDescriptor looks at this bit alone for separate values, so a categorized
        // column sets it as well. Turning categories off leaves the bit set.
        Record.Flags2 |= kMultiValues;
    } else {
        Record.Flags1 &= static_cast<WORD>(~kCategorized);
    }
    MarkChanged();
}

unsigned long WYVFColumnBody::GetJustification() const {
    RequireAttached();
    return Record.Flags2 & kJustificationMask;
}

unsigned long WYVFColumnBody::SetJustification(unsigned long justification) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (justification > 2) return wy::Status(WYERR_INVALID_PARAMETER);
    Record.Flags2 = static_cast<WORD>((Record.Flags2 & ~kJustificationMask) | justification);
    MarkChanged();
    return 0;
}

WYNumberFormat WYVFColumnBody::GetNumberFormat() const {
    RequireAttached();
    NFMT format;
    std::memcpy(&format, Record.NumberFormat, sizeof format);
    return WYNumberFormat(format);
}

unsigned long WYVFColumnBody::SetNumberFormat(const WYNumberFormat& format) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    std::memcpy(Record.NumberFormat, const_cast<WYNumberFormat&>(format).GetNFMT(), sizeof Record.NumberFormat);
    MarkChanged();
    return 0;
}

unsigned long WYVFColumnBody::GetSecondarySortColumn() const {
    RequireAttached();
    if (CheckNotCalendar()) wy::Throw(0xC0000070UL);
    // A result of 0 means either no secondary column or the first column; GetSecondarySortOption
    // tells the two apart.
    return (Record.Flags1 & kSecondary) ? Record2.SecondarySortColumn : 0;
}

// The index counts from 0. In a view of three columns, column 1 may name 0 or 2; 1 gives
// 0xC0000073 and 3 is out of range. The array renumbers the stored index when columns move, so it
// goes on naming the same column.
unsigned long WYVFColumnBody::SetSecondarySortColumn(unsigned long index) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (CheckNotCalendar()) return wy::Status(CheckNotCalendar());
    const unsigned long count = View->GetColumns().GetCount();
    if (count < 2) return wy::Status(0xC0000074UL);
    if (index == ColumnNumber) return wy::Status(0xC0000073UL);
    if (index >= count) return wy::Status(WYERR_OUT_OF_RANGE);
    Record2.SecondarySortColumn = static_cast<WORD>(index);
    Record.Flags1 |= kSecondary;
    MarkChanged();
    return 0;
}

// The title is turned into an index at once and is not kept, so a later change of title does not
// affect the choice. The remaining rules are checked by the overload that takes an index.
unsigned long WYVFColumnBody::SetSecondarySortColumn(const WYString& title) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    unsigned long index = 0;
    const unsigned long found = wy::StatusOrThrown([&] { return View->FindColumnByTitle(title, &index); });
    if (found) return wy::Status(found);
    return SetSecondarySortColumn(index);
}

unsigned long WYVFColumnBody::GetSecondarySortOption() const {
    RequireAttached();
    if (CheckNotCalendar()) wy::Throw(0xC0000070UL);
    if (!(Record.Flags1 & kSecondary)) return 0;
    return (Record.Flags1 & kSecondaryDescending) ? 2 : 1;
}

unsigned long WYVFColumnBody::SetSecondarySortOption(unsigned long option) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (CheckNotCalendar()) return wy::Status(CheckNotCalendar());
    if (option == 0) {
        Record.Flags1 &= static_cast<WORD>(~(kSecondary | kSecondaryDescending));
        MarkChanged();
        return 0;
    }
    if (View->GetColumns().GetCount() < 2) return wy::Status(0xC0000074UL);
    if (option != 1 && option != 2) return wy::Status(WYERR_INVALID_PARAMETER);
    // Switching the option on without a chosen column takes the first other one: column 0, or
    // column 1 when this is column 0. The count check above ensures that it exists. A column
    // already chosen is kept.
    if (!(Record.Flags1 & kSecondary)) Record2.SecondarySortColumn = ColumnNumber == 0 ? 1 : 0;
    Record.Flags1 |= kSecondary;
    if (option == 2)
        Record.Flags1 |= kSecondaryDescending;
    else
        Record.Flags1 &= static_cast<WORD>(~kSecondaryDescending);
    MarkChanged();
    return 0;
}

int WYVFColumnBody::GetSeparateMultipleValues() const {
    RequireAttached();
    // A categorized column counts as separating its values whatever its own bit says, so the
    // result can be 1 after SetSeparateMultipleValues(0).
    return (Record.Flags2 & kMultiValues) || (Record.Flags1 & kCategorized) ? 1 : 0;
}

void WYVFColumnBody::SetSeparateMultipleValues(int on) {
    RequireAttached();
    Record.Flags2 = static_cast<WORD>(on ? (Record.Flags2 | kMultiValues) : (Record.Flags2 & ~kMultiValues));
    MarkChanged();
}

unsigned long WYVFColumnBody::GetSeparator() const {
    RequireAttached();
    // The separator is in the top four bits; the lower twelve are not part of the result, and
    // SetSeparator keeps them. With 0x1005 stored, setting 0x3000 gives 0x3005.
    return Record.Separator & 0xF000;
}

unsigned long WYVFColumnBody::SetSeparator(unsigned long separator) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (separator != 0 && separator != 0x1000 && separator != 0x2000 && separator != 0x3000 && separator != 0x4000)
        return wy::Status(WYERR_INVALID_PARAMETER);
    Record.Separator = static_cast<WORD>((Record.Separator & 0x0FFF) | separator);
    MarkChanged();
    return 0;
}

void WYVFColumnBody::SetShowResponsesOnly(int on) {
    SetFlag1(0x0010, on, true);
    // The view must look for its response column again after this change. View is not null here,
    // because SetFlag1 throws for a detached column.
    View->ForgetResponseColumn();
}

int WYVFColumnBody::GetShowValuesAsLinks() const {
    RequireAttached();
    return (Record.Flags2 & kLinks) ? 1 : 0;
}

void WYVFColumnBody::SetShowValuesAsLinks(int on) {
    RequireAttached();
    Record.Flags2 = static_cast<WORD>(on ? (Record.Flags2 | kLinks) : (Record.Flags2 & ~kLinks));
    MarkChanged();
}

unsigned long WYVFColumnBody::GetSortOption() const {
    RequireAttached();
    if (!(Record.Flags1 & kSorted)) return 0;
    return (Record.Flags1 & kDescending) ? 2 : 1;
}

unsigned long WYVFColumnBody::SetSortOption(unsigned long option) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    // Built in a local copy, so that an invalid option leaves the record untouched.
    WORD flags = static_cast<WORD>(Record.Flags1 & ~(kSorted | kDescending));
    if (option == 1)
        flags |= kSorted;
    else if (option == 2)
        flags |= kSorted | kDescending;
    else if (option != 0)
        return wy::Status(WYERR_INVALID_PARAMETER);
    Record.Flags1 = flags;
    MarkChanged();
    return 0;
}

WYString WYVFColumnBody::GetTitle() const {
    RequireAttached();
    return Title;
}

unsigned long WYVFColumnBody::SetTitle(const WYString& title) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    Title = title;
    MarkChanged();
    return 0;
}

unsigned long WYVFColumnBody::GetTitleJustification() const {
    RequireAttached();
    return (Record.Flags2 & kTitleJustificationMask) >> 6;
}

unsigned long WYVFColumnBody::SetTitleJustification(unsigned long justification) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (justification > 2) return wy::Status(WYERR_INVALID_PARAMETER);
    // Title justification uses bits 6 and 7, and column justification bits 0 and 1 of the same
    // word. A value of 2 is stored as 0x80 and comes back as 2 through the shift in
    // GetTitleJustification.
    Record.Flags2 = static_cast<WORD>((Record.Flags2 & ~kTitleJustificationMask) | (justification << 6));
    MarkChanged();
    return 0;
}

unsigned long WYVFColumnBody::GetTotalsOption() const {
    RequireAttached();
    return Record.Flags2 & kTotalsMask;
}

unsigned long WYVFColumnBody::SetTotalsOption(unsigned long option) {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (CheckNotCalendar()) return wy::Status(CheckNotCalendar());
    // Allows 0, 4, 8, 12, 16 and 20. A value such as 6 would also set bit 1, which belongs to the
    // column's justification.
    if (option > 20 || option % 4 != 0) return wy::Status(WYERR_INVALID_PARAMETER);
    Record.Flags2 = static_cast<WORD>((Record.Flags2 & ~kTotalsMask) | option);
    Dirty |= kDropConstant;
    MarkChanged();
    return 0;
}

unsigned long WYVFColumnBody::GetViewFolder(WYViewFolder* view) const {
    if (CheckAttached()) return wy::Status(CheckAttached());
    if (!view) return wy::Status(WYERR_NULL_POINTER);
    *view = View;
    return 0;
}

// ---- Stored form --------------------------------------------------------------------------------

unsigned long WYVFColumnBody::SetColumnNumber(unsigned long number) {
    // Column numbers must fit a WORD, since a secondary sort column is stored as one.
    if (number >= 0x10000) return WYERR_OUT_OF_RANGE;
    ColumnNumber = static_cast<std::uint32_t>(number);
    return 0;
}

// Gives a formula column without a name one from the view's running number: with ItemSequence 5
// the name is "$5" and the sequence becomes 6, so the next column made this way gets another name.
// An existing name is kept.
void WYVFColumnBody::MakeInternalName() {
    if (!Formula.IsNull() && InternalName.GetBufLength() == 0 && View) {
        WYTableFormat& table = View->GetTableFormat();
        InternalName = "$";
        InternalName << WYString(static_cast<unsigned long>(table.ItemSequence));
        ++table.ItemSequence;
    }
    Dirty &= static_cast<std::uint16_t>(~kMakeName);
}

// Does nothing unless the formula or its name changed. On failure the old formula and the kCompile
// bit stay, so the next sizing or writing tries again and reports the error again.
unsigned long WYVFColumnBody::CompileFormula() {
    if (!(Dirty & kCompile)) return 0;
    if (!Formula.IsNull()) {
        // The name has to exist first, because it is compiled in together with the text.
        MakeInternalName();
        // A formula of its own, so that a formula the caller shares keeps its code.
        const WYString text = Formula.GetText();
        WYFormula compiled;
        unsigned long status = compiled.SetText(text, nullptr, nullptr);
        if (status == 0 && compiled.IsNull()) status = WYERR_INVALID_PARAMETER;
        if (status == 0) status = compiled.GetFormulaBody()->Compile(text, &InternalName, nullptr, nullptr);
        if (status) return status;
        Formula = compiled;
    }
    Dirty &= static_cast<std::uint16_t>(~kCompile);
    return 0;
}

void WYVFColumnBody::DropConstantValue() {
    if (!(Dirty & kDropConstant)) return;
    ConstantValue.clear();
    Dirty &= static_cast<std::uint16_t>(~kDropConstant);
}

// Gives the number of text bytes WriteFormat will put at *data. It runs the same preparation
// first, because a made name, a new compilation or a dropped constant changes the size. The return
// value is a size, so a failed compilation is thrown.
unsigned long WYVFColumnBody::GetFormatDataSize() {
    MakeInternalName();
    const unsigned long compiled = CompileFormula();
    if (compiled) wy::Throw(compiled);
    DropConstantValue();
    const unsigned long formula = Formula.IsNull() ? 0 : Formula.GetCodeLength();
    return InternalName.GetBufLength() + Title.GetBufLength() + formula + ConstantValue.size();
}

// Writes through three cursors, for the column record, the texts and the second record, and moves
// each past what was written. The caller provides the room, with GetFormatDataSize giving the size
// of the texts. A compilation error is returned before any byte is written.
unsigned long WYVFColumnBody::WriteFormat(unsigned char** record, unsigned char** data, unsigned char** record2) {
    WYAssert(record && data && record2 ? 1 : 0, "vcf && pdata && vcf2", kModule, __LINE__);
    // Called here as well as inside CompileFormula, which returns early when nothing needs
    // compiling and would then leave an unnamed formula column without a name.
    MakeInternalName();
    const unsigned long compiled = CompileFormula();
    if (compiled) return compiled;
    DropConstantValue();
    // The lengths must be set before the record is written, as the reading constructor finds the
    // texts by them alone.
    Record.ItemNameLength = static_cast<WORD>(InternalName.GetBufLength());
    Record.TitleLength = static_cast<WORD>(Title.GetBufLength());
    Record.FormulaLength = static_cast<WORD>(Formula.IsNull() ? 0 : Formula.GetCodeLength());
    Record.ConstantLength = static_cast<WORD>(ConstantValue.size());
    wy::WriteRecord(record, wy::kOdsColumnFormat, Record);
    wy::WriteRecord(record2, wy::kOdsColumnFormat2, Record2);
    auto put = [data](const void* bytes, std::size_t length) {
        if (!length) return;
        std::memcpy(*data, bytes, length);
        *data += length;
    };
    put(InternalName.GetBuf(), Record.ItemNameLength);
    put(Title.GetBuf(), Record.TitleLength);
    if (Record.FormulaLength) put(Formula.GetCode(), Record.FormulaLength);
    put(ConstantValue.data(), Record.ConstantLength);
    Dirty = 0;
    return 0;
}

unsigned long WYVFColumnBody::ReadFormat2(const unsigned char** record2) {
    // Read into a local first, so that a wrong signature leaves the current Record2 in place.
    WYColumnFormat2 read = {};
    wy::ReadRecord(record2, wy::kOdsColumnFormat2, &read);
    if (read.Signature != kSignature2) return 0xC0000053UL;
    Record2 = read;
    return 0;
}

// Describes this column as one sort key. With descending order and separate values the flags are
// 0x01 + 0x08 = 0x09. NameOffset is right only for a first key; for a second one
// WriteSortCollations replaces it.
void WYVFColumnBody::GetCollateDescriptor(WYCollateDescriptor* descriptor) const {
    WYAssert(descriptor ? 1 : 0, "coll_desc", kModule, __LINE__);
    descriptor->Flags = 0;
    if (Record.Flags1 & kDescending) descriptor->Flags |= 0x01;
    if (Record.Flags1 & kNotCaseSensitive) descriptor->Flags |= 0x02;
    if (Record.Flags1 & kNotAccentSensitive) descriptor->Flags |= 0x04;
    if (Record.Flags2 & kMultiValues) descriptor->Flags |= 0x08;
    descriptor->Signature = 0x66;
    descriptor->KeyType = (Record.Flags1 & kCategorized) ? 7 : 0;
    descriptor->NameOffset = 0;
    descriptor->NameLength = static_cast<WORD>(InternalName.GetBufLength());
}

// Makes one collation item for each direction offered in the heading. *number is the number of the
// next item: with both directions and *number 1, it writes $Collation1 ascending and $Collation2
// descending and leaves 3. The internal names are taken as they stand, so they must have been made
// before this call.
unsigned long WYVFColumnBody::WriteSortCollations(unsigned long* number) {
    WYAssert(number ? 1 : 0, "item_num", kModule, __LINE__);
    if (!(Record.Flags1 & (kHeadingAscending | kHeadingDescending))) return 0;
    RequireAttached();
    WYCollateDescriptor keys[2];
    GetCollateDescriptor(&keys[0]);
    WORD keyCount = 1;
    std::string names(InternalName.GetBuf(), InternalName.GetBufLength());
    const WYVFColumnBody* secondary =
        (Record.Flags1 & kSecondary) ? View->GetColumns()[Record2.SecondarySortColumn] : nullptr;
    if (secondary && secondary != this) {
        secondary->GetCollateDescriptor(&keys[1]);
        // The direction of the secondary key is this column's choice, so the other column's own
        // descending bit is replaced. Its remaining flags stay.
        keys[1].Flags = static_cast<BYTE>((keys[1].Flags & ~0x01) | ((Record.Flags1 & kSecondaryDescending) ? 1 : 0));
        // Names follow one another after the descriptors. With a first name of 7 bytes the second
        // key's offset is 7, so it must be taken before the name is appended.
        keys[1].NameOffset = static_cast<WORD>(names.size());
        names.append(secondary->InternalName.GetBuf(), secondary->InternalName.GetBufLength());
        keyCount = 2;
    }
    const unsigned long length =
        ODSLength(wy::kOdsCollationHeader) + keyCount * ODSLength(wy::kOdsCollateDescriptor) + names.size();
    if (length > ITEM_MAX_VALUE - 2) return wy::Status(WYERR_STRING_TOO_LONG);
    unsigned long next = *number;
    for (int pass = 0; pass < 2; ++pass) {
        const WORD bit = pass == 0 ? kHeadingAscending : kHeadingDescending;
        if (!(Record.Flags1 & bit)) continue;
        // The heading's direction replaces the column's own sort order in the first key. The
        // secondary key is the same in both passes.
        keys[0].Flags = static_cast<BYTE>((keys[0].Flags & ~0x01) | (pass == 0 ? 0 : 1));
        std::string value(length, '\0');
        auto* cursor = reinterpret_cast<unsigned char*>(&value[0]);
        const WYCollationHeader header = {static_cast<WORD>(length), keyCount, 0, 0x44};
        wy::WriteRecord(&cursor, wy::kOdsCollationHeader, header);
        for (WORD k = 0; k < keyCount; ++k) wy::WriteRecord(&cursor, wy::kOdsCollateDescriptor, keys[k]);
        std::memcpy(cursor, names.data(), names.size());
        const unsigned long status = View->CreateItem(WYMakeCollationItemName(next), wy::kTypeCollation,
                                                      value.data(), value.size(), WYITEMFLAG_SUMMARY,
                                                      WYITEMOPTION_REPLACE_EXISTING, nullptr);
        // Returning here leaves *number unchanged, even if the ascending item was already written;
        // a repeated call with the same number replaces that item.
        if (status) return wy::Status(status);
        ++next;
    }
    *number = next;
    return 0;
}
