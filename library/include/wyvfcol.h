// wyvfcol.h - the columns of a view or folder design: the handle through which programs read
// and change a column's title, value, sorting, categorising, display and formats.
#ifndef WYVFCOL_H
#define WYVFCOL_H

#include "wycommon.h"
#include "wyformula.h"
#include "wyinter.h"
#include "wynumber.h"
#include "wystring.h"

class WYFontStyle;
class WYViewFolder;

// The name of a view's collation item: "$Collation" followed by the decimal number (the
// heading-sort items of the columns are numbered from 1).
WYAPI WYString WYMakeCollationItemName(unsigned long number);
class WYVFColumnBody;

// Alignment of a column's values or title.
enum WYVFJUSTIFICATION : std::uint32_t {
    WYVFJUSTIFICATION_LEFT = 0,
    WYVFJUSTIFICATION_RIGHT = 1,
    WYVFJUSTIFICATION_CENTER = 2
};

// What a column totals (the engine computes the totals).
enum WYVFTOTALSOPTION : std::uint32_t {
    WYVFTOTALSOPTION_NONE = 0,
    WYVFTOTALSOPTION_TOTAL = 4,
    WYVFTOTALSOPTION_AVERAGE_PER_CATEGORY = 8,
    WYVFTOTALSOPTION_PERCENT_OF_PARENT = 12,
    WYVFTOTALSOPTION_PERCENT = 16,
    WYVFTOTALSOPTION_AVERAGE_PER_DOCUMENT = 20
};

// How the values of a multi-valued column are separated.
enum WYVFSEPARATOR : std::uint32_t {
    WYVFSEPARATOR_NONE = 0,
    WYVFSEPARATOR_SPACE = 0x1000,
    WYVFSEPARATOR_COMMA = 0x2000,
    WYVFSEPARATOR_SEMICOLON = 0x3000,
    WYVFSEPARATOR_NEWLINE = 0x4000
};

// Sorting by a click on the column heading.
enum WYVFHEADINGSORTOPTION : std::uint32_t {
    WYVFHEADINGSORTOPTION_NONE = 0,
    WYVFHEADINGSORTOPTION_ASCENDING = 0x100,
    WYVFHEADINGSORTOPTION_DESCENDING = 0x200,
    WYVFHEADINGSORTOPTION_BOTH = 0x300,
    WYVFHEADINGSORTOPTION_CHANGE_VIEW = 0x800
};

// How the view sorts by a column (or by its secondary sort column).
enum WYVFSORTOPTION : std::uint32_t {
    WYVFSORTOPTION_NONE = 0,
    WYVFSORTOPTION_ASCENDING = 1,
    WYVFSORTOPTION_DESCENDING = 2
};

// A column of a view or folder design (WYViewFolder::GetColumn, InsertColumn, AppendColumn).
// Copies share the column body, which belongs to its view's design; a column deleted from its
// view, or of a view that was closed, leaves its handles detached (0xC000001E,
// WYERR_OBJECT_NOT_INITIALIZED, as a handle without a body gives). Getters and setters without
// a result throw their failures; the others return them (and throw them as well while the
// throw-all switch is on). A change marks the view's design changed; saving the view stores
// it. Sorting, categorising, totals and the secondary sort are refused on a calendar view with
// 0xC0000070.
class WYAPI WYVFColumn : public WYSmartPtr {
public:
    WYVFColumn();  // A null handle.
    WYVFColumn(const WYVFColumn& other);  // Shares the other's column.
    ~WYVFColumn();  // Lets go of the column; the last handle of a view nothing else holds closes it.
    WYVFColumn& operator=(const WYVFColumn& other);  // Shares the other's column.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVFCOLUMN.

    // The column's index in its view, from 0.
    unsigned long GetColumnNumber() const;
    // The format of the column's date/time values.
    // @{
    WYDatetimeFormat GetDatetimeFormat() const;
    unsigned long SetDatetimeFormat(const WYDatetimeFormat& format);
    // @}
    // Whether the column's values show as icons (numbers naming the view icons).
    // @{
    int GetDisplayValuesAsIcons() const;
    void SetDisplayValuesAsIcons(int on);
    // @}
    // Widths count eighths of a character: 8 to 0xFFFF (else WYERR_OUT_OF_RANGE, 0xC000001A).
    // A new column is 80 (10 characters).
    // @{
    unsigned long GetExactWidth() const;
    unsigned long SetExactWidth(unsigned long width);
    // @}
    // The width in whole characters (the exact width / 8); the setter takes 1 to 8191.
    // @{
    unsigned long GetWidthInCharacters() const;
    unsigned long SetWidthInCharacters(unsigned long characters);
    // @}
    // The item whose value the column shows; empty when a formula gives it. Setting a name
    // (empty: WYERR_NULL_STRING, 0xC0000025) drops the formula and makes the name the
    // column's internal name too.
    // @{
    WYString GetFieldName() const;
    unsigned long SetFieldName(const WYString& name);
    // @}
    // 0xD00000FA (the output null) when the column has no formula; a null output:
    // WYERR_NULL_POINTER.
    unsigned long GetFormula(WYFormula* formula) const;
    // Makes the formula (shared; compiled when the view is saved) give the column's value and
    // drops the field name. A null formula: WYERR_INVALID_PARAMETER (0xC0000019).
    unsigned long SetFormula(const WYFormula& formula);
    // Sorting by a click on the heading; the setter takes the enum's values only (else
    // WYERR_INVALID_PARAMETER). Ascending and descending each give the saved view a collation.
    // @{
    WYVFHEADINGSORTOPTION GetHeadingSortOption() const;
    unsigned long SetHeadingSortOption(WYVFHEADINGSORTOPTION option);
    // @}
    // 0xD00000FA (the output null) when no view is set.
    unsigned long GetHeadingSortViewFolder(WYViewFolder* view) const;
    // Makes a click on the heading switch to the view of the same database
    // (WYVFHEADINGSORTOPTION_CHANGE_VIEW). A null view: WYERR_UNINITIALIZED_ARGUMENT; the
    // column's own view: 0xC0000075.
    unsigned long SetHeadingSortViewFolder(const WYViewFolder& view);
    // Whether the column is hidden.
    // @{
    int GetHideColumn() const;
    void SetHideColumn(int on);
    // @}
    // Whether the column's detail rows under a category are hidden.
    // @{
    int GetHideDetailRows() const;
    void SetHideDetailRows(int on);
    // @}
    // The item name under which the view keeps the column's value for each entry; a formula
    // column without one gets "$" and a number when the view is saved. Refused with
    // 0xC0000077 while the column shows a field.
    // @{
    WYString GetInternalName() const;
    unsigned long SetInternalName(const WYString& name);
    // @}
    // Whether the view makes a category of each value of the column; on also separates
    // multiple values.
    // @{
    int GetIsCategorized() const;
    void SetIsCategorized(int on);
    // @}
    // Whether the user may resize the column (1 for a new column).
    // @{
    int GetIsResizable() const;
    void SetIsResizable(int on);
    // @}
    // Alignment of the column's values; the setter refuses a value above 2 with
    // WYERR_INVALID_PARAMETER.
    // @{
    WYVFJUSTIFICATION GetJustification() const;
    unsigned long SetJustification(WYVFJUSTIFICATION justification);
    // @}
    // The format of the column's number values.
    // @{
    WYNumberFormat GetNumberFormat() const;
    unsigned long SetNumberFormat(const WYNumberFormat& format);
    // @}
    // The column by which the view sorts after this one (its index; 0 when none is set).
    unsigned long GetSecondarySortColumn() const;
    // Sets the secondary sort column by index or by title. A view of one column: 0xC0000074;
    // this column: 0xC0000073; an index past the columns: WYERR_OUT_OF_RANGE; a title no
    // column has: the lookup's status.
    // @{
    unsigned long SetSecondarySortColumn(unsigned long index);
    unsigned long SetSecondarySortColumn(const WYString& title);
    // @}
    // The direction of the secondary sort (none when no secondary sort is set). Setting
    // ascending or descending without a secondary sort column takes the first other column;
    // none drops the secondary sort.
    // @{
    WYVFSORTOPTION GetSecondarySortOption() const;
    unsigned long SetSecondarySortOption(WYVFSORTOPTION option);
    // @}
    // Whether each value of a multi-valued item shows on its own (always 1 for a categorised
    // column).
    // @{
    int GetSeparateMultipleValues() const;
    void SetSeparateMultipleValues(int on);
    // @}
    // What separates the values of a multi-valued column; the setter takes the enum's values
    // only (else WYERR_INVALID_PARAMETER).
    // @{
    WYVFSEPARATOR GetSeparator() const;
    unsigned long SetSeparator(WYVFSEPARATOR separator);
    // @}
    // Whether the column shows values of response documents only.
    // @{
    int GetShowResponsesOnly() const;
    void SetShowResponsesOnly(int on);
    // @}
    // Whether the column shows a twistie for expanding and collapsing.
    // @{
    int GetShowTwistie() const;
    void SetShowTwistie(int on);
    // @}
    // Whether the column's values show as links to their documents.
    // @{
    int GetShowValuesAsLinks() const;
    void SetShowValuesAsLinks(int on);
    // @}
    // Whether and how the view sorts by the column; the setter refuses other values with
    // WYERR_INVALID_PARAMETER.
    // @{
    WYVFSORTOPTION GetSortOption() const;
    unsigned long SetSortOption(WYVFSORTOPTION option);
    // @}
    // The column's heading (any text, empty too).
    // @{
    WYString GetTitle() const;
    unsigned long SetTitle(const WYString& title);
    // @}
    // Alignment of the column's heading; the setter refuses a value above 2 with
    // WYERR_INVALID_PARAMETER.
    // @{
    WYVFJUSTIFICATION GetTitleJustification() const;
    unsigned long SetTitleJustification(WYVFJUSTIFICATION justification);
    // @}
    // The fonts of the column's values and of its title; a setter enters the style's face
    // into the view note's font table; a null style is 0xC000001F.
    // @{
    WYFontStyle GetFontStyle() const;
    unsigned long SetFontStyle(const WYFontStyle& style);
    WYFontStyle GetTitleFontStyle() const;
    unsigned long SetTitleFontStyle(const WYFontStyle& style);
    // @}
    // What the column totals; the setter takes the enum's values only (else
    // WYERR_INVALID_PARAMETER).
    // @{
    WYVFTOTALSOPTION GetTotalsOption() const;
    unsigned long SetTotalsOption(WYVFTOTALSOPTION option);
    // @}
    // Whether sorting by the column tells accented letters apart (1 for a new column).
    // @{
    int GetUseAccentSensitiveSort() const;
    void SetUseAccentSensitiveSort(int on);
    // @}
    // Whether sorting by the column tells upper and lower case apart (1 for a new column).
    // @{
    int GetUseCaseSensitiveSort() const;
    void SetUseCaseSensitiveSort(int on);
    // @}
    // Makes view a handle to the column's view; a null view: WYERR_NULL_POINTER.
    unsigned long GetViewFolder(WYViewFolder* view) const;

private:
    friend class WYViewFolderBody;
    WYVFColumn& operator=(WYVFColumnBody* body);
    // The body; 0xC000001E (thrown) without one.
    WYVFColumnBody* RequireBody() const;
};

#endif
