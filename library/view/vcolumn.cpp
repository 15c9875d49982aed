// The column handle: a shared column body and the forwarding of every column property.
#include "wyviewint.h"

WYVFColumn::WYVFColumn() = default;

WYVFColumn::WYVFColumn(const WYVFColumn& other) = default;

WYVFColumn::~WYVFColumn() = default;

// Replacing the body is left wholly to the base handle. This class adds no state of its own here,
// so a column-specific member added later would have to be copied in this operator too.
WYVFColumn& WYVFColumn::operator=(const WYVFColumn& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

// The cast to WYBody* selects the base assignment that takes a body rather than the one that takes
// another handle. Taking only a WYVFColumnBody* here is also what supports the unchecked downcasts
// in RequireBody and in the status macro.
WYVFColumn& WYVFColumn::operator=(WYVFColumnBody* body) {
    WYSmartPtr::operator=(static_cast<WYBody*>(body));
    return *this;
}

WYCLASSID WYVFColumn::GetClassID() const { return WYCLASSID_WYVFCOLUMN; }

// Used by the methods whose return type has no room for a status: an empty handle throws instead
// of answering a made-up value. The static_cast is unchecked and relies on Body holding a column
// body.
WYVFColumnBody* WYVFColumn::RequireBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYVFColumnBody*>(Body);
}

// The counterpart of RequireBody for methods that answer a status: an empty handle returns the
// error through wy::Status and the call is never evaluated. Both paths return, so nothing placed
// after the macro in a method would run. The call is looked up on the body class, which is why a
// method can forward to a body method of its own name without recursing.
#define WY_COLUMN_STATUS(call)                                                   \
    do {                                                                         \
        if (!Body) return wy::Status(WYERR_OBJECT_NOT_INITIALIZED);              \
        return static_cast<WYVFColumnBody*>(Body)->call;                         \
    } while (0)

unsigned long WYVFColumn::GetColumnNumber() const { return RequireBody()->GetColumnNumber(); }

WYDatetimeFormat WYVFColumn::GetDatetimeFormat() const { return RequireBody()->GetDatetimeFormat(); }

int WYVFColumn::GetDisplayValuesAsIcons() const { return RequireBody()->GetDisplayValuesAsIcons(); }

unsigned long WYVFColumn::GetExactWidth() const { return RequireBody()->GetExactWidth(); }

WYString WYVFColumn::GetFieldName() const { return RequireBody()->GetFieldName(); }

// The body's value is cast to the enumeration without a range check, so a value that matches no
// enumerator reaches the caller as it is. The other getters that answer an enumeration work the
// same way.
WYVFHEADINGSORTOPTION WYVFColumn::GetHeadingSortOption() const { return static_cast<WYVFHEADINGSORTOPTION>(RequireBody()->GetHeadingSortOption()); }

int WYVFColumn::GetHideColumn() const { return RequireBody()->GetHideColumn(); }

int WYVFColumn::GetHideDetailRows() const { return RequireBody()->GetHideDetailRows(); }

WYString WYVFColumn::GetInternalName() const { return RequireBody()->GetInternalName(); }

int WYVFColumn::GetIsCategorized() const { return RequireBody()->GetIsCategorized(); }

int WYVFColumn::GetIsResizable() const { return RequireBody()->GetIsResizable(); }

WYVFJUSTIFICATION WYVFColumn::GetJustification() const { return static_cast<WYVFJUSTIFICATION>(RequireBody()->GetJustification()); }

WYNumberFormat WYVFColumn::GetNumberFormat() const { return RequireBody()->GetNumberFormat(); }

unsigned long WYVFColumn::GetSecondarySortColumn() const { return RequireBody()->GetSecondarySortColumn(); }

WYVFSORTOPTION WYVFColumn::GetSecondarySortOption() const { return static_cast<WYVFSORTOPTION>(RequireBody()->GetSecondarySortOption()); }

int WYVFColumn::GetSeparateMultipleValues() const { return RequireBody()->GetSeparateMultipleValues(); }

WYVFSEPARATOR WYVFColumn::GetSeparator() const { return static_cast<WYVFSEPARATOR>(RequireBody()->GetSeparator()); }

int WYVFColumn::GetShowResponsesOnly() const { return RequireBody()->GetShowResponsesOnly(); }

int WYVFColumn::GetShowTwistie() const { return RequireBody()->GetShowTwistie(); }

int WYVFColumn::GetShowValuesAsLinks() const { return RequireBody()->GetShowValuesAsLinks(); }

WYVFSORTOPTION WYVFColumn::GetSortOption() const { return static_cast<WYVFSORTOPTION>(RequireBody()->GetSortOption()); }

WYString WYVFColumn::GetTitle() const { return RequireBody()->GetTitle(); }

WYVFJUSTIFICATION WYVFColumn::GetTitleJustification() const { return static_cast<WYVFJUSTIFICATION>(RequireBody()->GetTitleJustification()); }

WYVFTOTALSOPTION WYVFColumn::GetTotalsOption() const { return static_cast<WYVFTOTALSOPTION>(RequireBody()->GetTotalsOption()); }

int WYVFColumn::GetUseAccentSensitiveSort() const { return RequireBody()->GetUseAccentSensitiveSort(); }

int WYVFColumn::GetUseCaseSensitiveSort() const { return RequireBody()->GetUseCaseSensitiveSort(); }


// With an empty handle the macro returns before the body sees the pointer, so the caller's formula
// is left as it was. The same holds for the view handles that the next two methods fill.
unsigned long WYVFColumn::GetFormula(WYFormula* formula) const { WY_COLUMN_STATUS(GetFormula(formula)); }

unsigned long WYVFColumn::GetHeadingSortViewFolder(WYViewFolder* view) const { WY_COLUMN_STATUS(GetHeadingSortViewFolder(view)); }

unsigned long WYVFColumn::GetViewFolder(WYViewFolder* view) const { WY_COLUMN_STATUS(GetViewFolder(view)); }

unsigned long WYVFColumn::SetDatetimeFormat(const WYDatetimeFormat& format) { WY_COLUMN_STATUS(SetDatetimeFormat(format)); }

unsigned long WYVFColumn::SetExactWidth(unsigned long width) { WY_COLUMN_STATUS(SetExactWidth(width)); }

unsigned long WYVFColumn::SetFieldName(const WYString& name) { WY_COLUMN_STATUS(SetFieldName(name)); }

unsigned long WYVFColumn::SetFormula(const WYFormula& formula) { WY_COLUMN_STATUS(SetFormula(formula)); }

unsigned long WYVFColumn::SetHeadingSortOption(WYVFHEADINGSORTOPTION option) { WY_COLUMN_STATUS(SetHeadingSortOption(option)); }

unsigned long WYVFColumn::SetHeadingSortViewFolder(const WYViewFolder& view) { WY_COLUMN_STATUS(SetHeadingSortViewFolder(view)); }

unsigned long WYVFColumn::SetInternalName(const WYString& name) { WY_COLUMN_STATUS(SetInternalName(name)); }

unsigned long WYVFColumn::SetJustification(WYVFJUSTIFICATION justification) { WY_COLUMN_STATUS(SetJustification(justification)); }

unsigned long WYVFColumn::SetNumberFormat(const WYNumberFormat& format) { WY_COLUMN_STATUS(SetNumberFormat(format)); }

// The secondary sort column can be given by index or, in the next overload, by title. The macro
// passes the argument with its type unchanged, so overload resolution on the body picks the
// matching form.
unsigned long WYVFColumn::SetSecondarySortColumn(unsigned long index) { WY_COLUMN_STATUS(SetSecondarySortColumn(index)); }

unsigned long WYVFColumn::SetSecondarySortColumn(const WYString& title) { WY_COLUMN_STATUS(SetSecondarySortColumn(title)); }

unsigned long WYVFColumn::SetSecondarySortOption(WYVFSORTOPTION option) { WY_COLUMN_STATUS(SetSecondarySortOption(option)); }

unsigned long WYVFColumn::SetSeparator(WYVFSEPARATOR separator) { WY_COLUMN_STATUS(SetSeparator(separator)); }

unsigned long WYVFColumn::SetSortOption(WYVFSORTOPTION option) { WY_COLUMN_STATUS(SetSortOption(option)); }

unsigned long WYVFColumn::SetTitle(const WYString& title) { WY_COLUMN_STATUS(SetTitle(title)); }

unsigned long WYVFColumn::SetTitleJustification(WYVFJUSTIFICATION justification) { WY_COLUMN_STATUS(SetTitleJustification(justification)); }

unsigned long WYVFColumn::SetTotalsOption(WYVFTOTALSOPTION option) { WY_COLUMN_STATUS(SetTotalsOption(option)); }

// The on/off setters return void, so they go through RequireBody and throw on an empty handle,
// while the setters above return a status. Code that switches between the two kinds has to handle
// both ways of failing.
void WYVFColumn::SetDisplayValuesAsIcons(int on) { RequireBody()->SetDisplayValuesAsIcons(on); }

void WYVFColumn::SetHideColumn(int on) { RequireBody()->SetHideColumn(on); }

void WYVFColumn::SetHideDetailRows(int on) { RequireBody()->SetHideDetailRows(on); }

void WYVFColumn::SetIsCategorized(int on) { RequireBody()->SetIsCategorized(on); }

void WYVFColumn::SetIsResizable(int on) { RequireBody()->SetIsResizable(on); }

void WYVFColumn::SetSeparateMultipleValues(int on) { RequireBody()->SetSeparateMultipleValues(on); }

void WYVFColumn::SetShowResponsesOnly(int on) { RequireBody()->SetShowResponsesOnly(on); }

void WYVFColumn::SetShowTwistie(int on) { RequireBody()->SetShowTwistie(on); }

void WYVFColumn::SetShowValuesAsLinks(int on) { RequireBody()->SetShowValuesAsLinks(on); }

void WYVFColumn::SetUseAccentSensitiveSort(int on) { RequireBody()->SetUseAccentSensitiveSort(on); }

void WYVFColumn::SetUseCaseSensitiveSort(int on) { RequireBody()->SetUseCaseSensitiveSort(on); }

// One character counts as 8 units of exact width, and the division drops the remainder: an exact
// width of 100 answers 12, although 12 characters stand for 96. Widths that are multiples of 8
// convert without loss.
unsigned long WYVFColumn::GetWidthInCharacters() const { return RequireBody()->GetExactWidth() / 8; }

// A width that does not fit the width word is refused before it can wrap around.
unsigned long WYVFColumn::SetWidthInCharacters(unsigned long characters) {
    // The macro cannot be used alone here because the range check has to come between the body
    // check and the call. An empty handle is therefore reported first, even when the width is too
    // large as well.
    if (!Body) return wy::Status(WYERR_OBJECT_NOT_INITIALIZED);
    // The limit is 65535 / 8 = 8191 characters. 8191 * 8 = 65528 still fits in 16 bits, while 8192
    // * 8 = 65536 does not.
    if (characters > 0xFFFF / 8) return wy::Status(WYERR_OUT_OF_RANGE);
    return static_cast<WYVFColumnBody*>(Body)->SetExactWidth(characters * 8);
}

#undef WY_COLUMN_STATUS
