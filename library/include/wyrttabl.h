// wyrttabl.h - tables in rich text: the table-begin, cell and table-end records, the table and
// cell handles, and the row, column, spacing, margin, border and colour operations on them.
//
// A table is a container whose children are its cells in row order (within a row in column
// order) followed by one table-end object. Each cell is a container of its own whose content
// starts with a paragraph mark and a paragraph reference; the row-0 cell of each column holds
// that column's paragraph definition and the other cells of the column refer to it.
// Lengths are given and taken in the table's units; the records hold twips (1440 an inch).
#ifndef WYRTTABL_H
#define WYRTTABL_H

#include "wycommon.h"
#include "wyrtobj.h"
#include "wyrtstyl.h"

#include <cstdint>

#pragma pack(push, 1)
// Table-begin record 0xA3 (stored structure 176), 14 bytes.
struct CDTABLEBEGIN {
    std::uint8_t Signature;
    std::uint8_t Length;
    std::uint16_t LeftMargin;
    std::uint16_t HorizontalSpacing;        // column spacing while flag 0x02 is clear
    std::uint16_t VerticalSpacing;          // row spacing while flag 0x02 is clear
    std::uint16_t SecondHorizontalSpacing;  // column spacing while flag 0x02 is set
    std::uint16_t SecondVerticalSpacing;    // row spacing while flag 0x02 is set
    std::uint16_t Flags;
};

// Table-cell record 0xA4 (stored structure 177), 18 bytes.
struct CDTABLECELL {
    std::uint8_t Signature;
    std::uint8_t Length;
    std::uint8_t Row;
    std::uint8_t Column;
    std::uint16_t LeftPosition;
    std::uint16_t RightPosition;
    std::uint16_t FractionalWidth;  // share of the table width scaled to 28800
    std::uint8_t BorderTypes;       // two bits an edge: left, right, top, bottom
    std::uint8_t Flags;
    std::uint16_t BorderWidths;     // four bits an edge: left, right, top, bottom
    std::uint8_t RowSpan;
    std::uint8_t ColumnSpan;
    std::uint16_t BackgroundColor;
};

// Table-end record 0xA5 (stored structure 178), 6 bytes.
struct CDTABLEEND {
    std::uint8_t Signature;
    std::uint8_t Length;
    std::uint32_t Reserved;
};
#pragma pack(pop)
static_assert(sizeof(CDTABLEBEGIN) == 14, "CDTABLEBEGIN is 14 bytes");
static_assert(sizeof(CDTABLECELL) == 18, "CDTABLECELL is 18 bytes");
static_assert(sizeof(CDTABLEEND) == 6, "CDTABLEEND is 6 bytes");

// Flags of the table-begin record.
#define TABLEFLAG_AUTOMATIC_WIDTH 0x0001
#define TABLEFLAG_SECOND_SPACING 0x0002
#define TABLEFLAG_BORDER_BIT4 0x0004
#define TABLEFLAG_BORDER_BIT8 0x0008
// Flags of the cell record.
#define CELLFLAG_BACKGROUND 0x01
#define CELLFLAG_NEW 0x02

#define WYTABLE_MAX_ROWS 255
#define WYTABLE_MAX_COLS 64
#define WYTABLE_MAX_SPACING 32760
#define WYTABLE_MAX_FRACTIONAL_WIDTH 28800

enum WYTABLEBORDERTYPE {
    WYTABLEBORDERTYPE_NONE = 0,
    WYTABLEBORDERTYPE_SINGLE = 1,
    WYTABLEBORDERTYPE_DOUBLE = 2,
};

enum WYTABLEBORDERSTYLE {
    WYTABLEBORDERSTYLE_PLAIN = 2,
    WYTABLEBORDERSTYLE_BIT4 = 4,
    WYTABLEBORDERSTYLE_BIT8 = 8,
};

#define WYERR_NOT_TABLE 0xC00000BDUL               // "Input object is not a table"
#define WYERR_LEFT_MARGIN 0xC00000BEUL             // "Left margin cannot be greater than right margin"
#define WYERR_COLUMN_WIDER_THAN_TABLE 0xC00000BFUL // "Column width cannot exceed table width"
#define WYERR_COLUMN_LEAVES_TOO_LITTLE 0xC00000C0UL
#define WYERR_COLUMN_TOO_NARROW 0xC00000C1UL       // "Column width is too small"
#define WYERR_FRACTIONAL_WIDTH 0xC00000C2UL        // "Fractional width exceeds maximum of 20 inches"
#define WYERR_ZERO_ROWS_COLUMNS 0xC00000C3UL       // "Cannot insert/append zero rows or columns"
#define WYERR_ROWS_EXCEED 0xC00000C4UL             // "Count plus exisiting rows exceeds max rows of 255"
#define WYERR_TOO_MANY_ROWS 0xC00000C5UL
#define WYERR_COLUMNS_EXCEED 0xC00000C6UL          // "Count plus exisiting columns exceeds max columns of 64"
#define WYERR_TOO_MANY_COLUMNS 0xC00000C7UL
#define WYERR_ROW_RANGE 0xC00000C8UL               // "Row position is out of range"
#define WYERR_COLUMN_RANGE 0xC00000C9UL            // "Column position is out of range"
#define WYERR_DELETE_ALL 0xC00000CAUL
#define WYERR_DELETE_PAST_END 0xC00000CBUL
#define WYERR_TABLE_APPEND 0xC00000CCUL
#define WYERR_NOT_TABLE_CELL 0xC00000CEUL
#define WYERR_CURSOR_NOT_IN_CELL 0xC00000D0UL
#define WYERR_CELL_WITHOUT_TABLE 0xC00000D1UL
#define WYERR_BORDER_WIDTH 0xC00000D2UL
#define WYERR_SPACING 0xC00000D3UL                 // "Cell spacing exceeds maximum allowable"
#define WYERR_CELL_WITHOUT_REFERENCE 0xC00000D4UL
#define WYWARN_FRACTIONAL_NO_OP 0xD0000109UL

class WYTable;
class WYTableBody;
class WYTableCellBody;

// A cell of a table (RT type 33). Without a body the status operations report 0xC000001E and
// the value operations throw it.
class WYAPI WYTableCell : public WYRTContainer {
public:
    WYTableCell();
    WYTableCell(const WYTableCell& other);
    WYTableCell(const WYRTObject& other);
    ~WYTableCell() override;
    WYTableCell& operator=(const WYRTObject& other);
    WYTableCell& operator=(const WYTableCell& other);
    WYCLASSID GetClassID() const override;

    // Append to the end of the cell's content (rich text takes the cell's margins).
    using WYRTContainer::Append;
    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;
    unsigned long Append(const WYString& text, int newParagraphs) override;

    unsigned long GetRowIndex() const;
    unsigned long GetColumnIndex() const;
    unsigned long GetTable(WYTable* table) const;
    unsigned long GetCDTableCell(CDTABLECELL* cell) const;

    WORD GetBackgroundColor() const;
    WYTABLEBORDERTYPE GetLeftBorderType() const;
    WYTABLEBORDERTYPE GetRightBorderType() const;
    WYTABLEBORDERTYPE GetTopBorderType() const;
    WYTABLEBORDERTYPE GetBottomBorderType() const;
    unsigned long GetLeftBorderWidth() const;
    unsigned long GetRightBorderWidth() const;
    unsigned long GetTopBorderWidth() const;
    unsigned long GetBottomBorderWidth() const;

    // Sets the colour and makes it apply.
    unsigned long SetBackgroundColor(WORD color);
    unsigned long SetLeftBorderType(WYTABLEBORDERTYPE type);
    unsigned long SetRightBorderType(WYTABLEBORDERTYPE type);
    unsigned long SetTopBorderType(WYTABLEBORDERTYPE type);
    unsigned long SetBottomBorderType(WYTABLEBORDERTYPE type);
    // 0 to 10; more gives 0xC00000D2.
    unsigned long SetLeftBorderWidth(unsigned long width);
    unsigned long SetRightBorderWidth(unsigned long width);
    unsigned long SetTopBorderWidth(unsigned long width);
    unsigned long SetBottomBorderWidth(unsigned long width);
    unsigned long SetTransparent(int transparent);
    // Row and column spans are stored, not laid out.
    void SetCDTableCellRowSpan(BYTE span);
    void SetCDTableCellColumnSpan(BYTE span);
    void SetCDTableCellFlags(BYTE flags);

protected:
    friend class WYTable;
    WYTableCell(WYTableCellBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    WYTableCellBody* GetTableCellBody() const;
};

// A table (RT type 32). Without a body the status operations report 0xC000001E and the value
// operations throw it.
class WYAPI WYTable : public WYRTContainer {
public:
    WYTable();
    WYTable(const WYTable& other);
    WYTable(const WYRTObject& other);
    // A new free table of 1 to 255 rows and 1 to 64 columns, 20 inches wide with automatic
    // width; lengths in the units of the international settings.
    WYTable(DWORD rows, DWORD columns);
    ~WYTable() override;
    WYTable& operator=(const WYRTObject& other);
    WYTable& operator=(const WYTable& other);
    WYCLASSID GetClassID() const override;

    // The cell at a place; out of range throws 0xC00000C8 or 0xC00000C9.
    WYTableCell operator()(DWORD row, DWORD column) const;

    // A table takes no objects directly: 0xC00000CC.
    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;
    unsigned long Append(const WYString& text, int newParagraphs) override;
    unsigned long SetValue(const WYString& text, int newParagraphs) override;

    // Rows and columns. A failing operation leaves the table as it was.
    unsigned long AppendRows(DWORD count);
    unsigned long AppendColumns(DWORD count);
    unsigned long InsertRows(DWORD position, DWORD count);
    unsigned long InsertColumns(DWORD position, DWORD count);
    unsigned long DeleteRows(DWORD first, DWORD count);
    unsigned long DeleteColumns(DWORD first, DWORD count);
    unsigned long SetColumnWidth(DWORD column, const double& width);
    double GetColumnWidth(DWORD column) const;

    DWORD GetRowCount() const;
    DWORD GetColumnCount() const;
    WYUNITS GetUnits() const;
    // WYUNITS_DEFAULT stores centimetres or inches as the international settings say.
    unsigned long SetUnits(WYUNITS units);
    double GetColumnSpacing() const;
    double GetRowSpacing() const;
    double GetLeftMargin() const;
    unsigned long SetColumnSpacing(const double& spacing);
    unsigned long SetRowSpacing(const double& spacing);
    unsigned long SetLeftMargin(const double& margin);
    int GetAutomaticWidth() const;
    unsigned long SetAutomaticWidth(int on);
    WYTABLEBORDERSTYLE GetBorderStyle() const;
    unsigned long SetBorderStyle(WYTABLEBORDERSTYLE style);
    // Outer edges of the table get the type (or style); inner edges none.
    unsigned long Outline(WYTABLEBORDERTYPE type);
    unsigned long Outline(WYTABLEBORDERSTYLE style);
    unsigned long SetBackgroundColor(WORD color);
    unsigned long SetTransparent();
    unsigned long GetCDTableBegin(CDTABLEBEGIN* record) const;
    unsigned long GetCDTableEnd(CDTABLEEND* record) const;

protected:
    WYTable(WYTableBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    WYTableBody* GetTableBody() const;

private:
    friend class WYTableBody;
    // Lengths between the table's units and twips; out of range throws 0xC0000019.
    double Convert(DWORD twips) const;
    DWORD Convert(const double& value) const;
    unsigned long SetFractionalColumnWidth(DWORD column, const double& width);
    double GetFractionalColumnWidth(DWORD column) const;
};

#endif
