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

enum WYVFSORTOPTION : std::uint32_t {
    WYVFSORTOPTION_NONE = 0,
    WYVFSORTOPTION_ASCENDING = 1,
    WYVFSORTOPTION_DESCENDING = 2
};

// A column of a view or folder design. Copies share the column body, which belongs to its
// view's design; a column deleted from its view leaves its handles detached (0xC000001E).
// Getters and setters without a result throw their failures; the others return them (and
// throw them as well while the throw-all switch is on).
class WYAPI WYVFColumn : public WYSmartPtr {
public:
    WYVFColumn();
    WYVFColumn(const WYVFColumn& other);
    ~WYVFColumn();
    WYVFColumn& operator=(const WYVFColumn& other);
    WYCLASSID GetClassID() const override;

    unsigned long GetColumnNumber() const;
    WYDatetimeFormat GetDatetimeFormat() const;
    unsigned long SetDatetimeFormat(const WYDatetimeFormat& format);
    int GetDisplayValuesAsIcons() const;
    void SetDisplayValuesAsIcons(int on);
    // Widths count eighths of a character: 8 to 0xFFFF.
    unsigned long GetExactWidth() const;
    unsigned long SetExactWidth(unsigned long width);
    unsigned long GetWidthInCharacters() const;
    unsigned long SetWidthInCharacters(unsigned long characters);
    WYString GetFieldName() const;
    unsigned long SetFieldName(const WYString& name);
    // 0xD00000FA (the output null) when the column has no formula.
    unsigned long GetFormula(WYFormula* formula) const;
    unsigned long SetFormula(const WYFormula& formula);
    WYVFHEADINGSORTOPTION GetHeadingSortOption() const;
    unsigned long SetHeadingSortOption(WYVFHEADINGSORTOPTION option);
    // 0xD00000FA (the output null) when no view is set.
    unsigned long GetHeadingSortViewFolder(WYViewFolder* view) const;
    unsigned long SetHeadingSortViewFolder(const WYViewFolder& view);
    int GetHideColumn() const;
    void SetHideColumn(int on);
    int GetHideDetailRows() const;
    void SetHideDetailRows(int on);
    WYString GetInternalName() const;
    unsigned long SetInternalName(const WYString& name);
    int GetIsCategorized() const;
    void SetIsCategorized(int on);
    int GetIsResizable() const;
    void SetIsResizable(int on);
    WYVFJUSTIFICATION GetJustification() const;
    unsigned long SetJustification(WYVFJUSTIFICATION justification);
    WYNumberFormat GetNumberFormat() const;
    unsigned long SetNumberFormat(const WYNumberFormat& format);
    unsigned long GetSecondarySortColumn() const;
    unsigned long SetSecondarySortColumn(unsigned long index);
    unsigned long SetSecondarySortColumn(const WYString& title);
    WYVFSORTOPTION GetSecondarySortOption() const;
    unsigned long SetSecondarySortOption(WYVFSORTOPTION option);
    int GetSeparateMultipleValues() const;
    void SetSeparateMultipleValues(int on);
    WYVFSEPARATOR GetSeparator() const;
    unsigned long SetSeparator(WYVFSEPARATOR separator);
    int GetShowResponsesOnly() const;
    void SetShowResponsesOnly(int on);
    int GetShowTwistie() const;
    void SetShowTwistie(int on);
    int GetShowValuesAsLinks() const;
    void SetShowValuesAsLinks(int on);
    WYVFSORTOPTION GetSortOption() const;
    unsigned long SetSortOption(WYVFSORTOPTION option);
    WYString GetTitle() const;
    unsigned long SetTitle(const WYString& title);
    WYVFJUSTIFICATION GetTitleJustification() const;
    unsigned long SetTitleJustification(WYVFJUSTIFICATION justification);
    // The fonts of the column's values and of its title; a setter enters the style's face
    // into the view note's font table; a null style is 0xC000001F.
    WYFontStyle GetFontStyle() const;
    unsigned long SetFontStyle(const WYFontStyle& style);
    WYFontStyle GetTitleFontStyle() const;
    unsigned long SetTitleFontStyle(const WYFontStyle& style);
    WYVFTOTALSOPTION GetTotalsOption() const;
    unsigned long SetTotalsOption(WYVFTOTALSOPTION option);
    int GetUseAccentSensitiveSort() const;
    void SetUseAccentSensitiveSort(int on);
    int GetUseCaseSensitiveSort() const;
    void SetUseCaseSensitiveSort(int on);
    unsigned long GetViewFolder(WYViewFolder* view) const;

private:
    friend class WYViewFolderBody;
    WYVFColumn& operator=(WYVFColumnBody* body);
    // The body; 0xC000001E (thrown) without one.
    WYVFColumnBody* RequireBody() const;
};

#endif
