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
    std::uint8_t Signature;   // 0xA3.
    std::uint8_t Length;      // The stored length of the record.
    std::uint16_t LeftMargin; // The table's left edge, in twips.
    std::uint16_t HorizontalSpacing;        // column spacing while flag 0x02 is clear
    std::uint16_t VerticalSpacing;          // row spacing while flag 0x02 is clear
    std::uint16_t SecondHorizontalSpacing;  // column spacing while flag 0x02 is set
    std::uint16_t SecondVerticalSpacing;    // row spacing while flag 0x02 is set
    std::uint16_t Flags;  // TABLEFLAG_ bits; others are kept as they are.
};

// Table-cell record 0xA4 (stored structure 177), 18 bytes.
struct CDTABLECELL {
    std::uint8_t Signature;        // 0xA4.
    std::uint8_t Length;           // The stored length of the record.
    std::uint8_t Row;              // The cell's row, from 0.
    std::uint8_t Column;           // The cell's column, from 0.
    std::uint16_t LeftPosition;    // The cell's left edge, in twips (the table's left margin's scale).
    std::uint16_t RightPosition;   // The cell's right edge, in twips.
    std::uint16_t FractionalWidth;  // share of the table width scaled to 28800
    std::uint8_t BorderTypes;       // two bits an edge: left, right, top, bottom
    std::uint8_t Flags;             // CELLFLAG_ bits; others are kept as they are.
    std::uint16_t BorderWidths;     // four bits an edge: left, right, top, bottom
    std::uint8_t RowSpan;           // Rows the cell spans (stored, not laid out).
    std::uint8_t ColumnSpan;        // Columns the cell spans (stored, not laid out).
    std::uint16_t BackgroundColor;  // Colour index, which applies while CELLFLAG_BACKGROUND is set.
};

// Table-end record 0xA5 (stored structure 178), 6 bytes.
struct CDTABLEEND {
    std::uint8_t Signature;  // 0xA5.
    std::uint8_t Length;     // The stored length of the record.
    std::uint32_t Reserved;  // Kept as it is.
};
#pragma pack(pop)
static_assert(sizeof(CDTABLEBEGIN) == 14, "CDTABLEBEGIN is 14 bytes");
static_assert(sizeof(CDTABLECELL) == 18, "CDTABLECELL is 18 bytes");
static_assert(sizeof(CDTABLEEND) == 6, "CDTABLEEND is 6 bytes");

// Flags of the table-begin record.
#define TABLEFLAG_AUTOMATIC_WIDTH 0x0001  // The table fits the window; cells carry fractional widths.
#define TABLEFLAG_SECOND_SPACING 0x0002   // The second pair of spacings applies.
#define TABLEFLAG_BORDER_BIT4 0x0004      // Border style WYTABLEBORDERSTYLE_BIT4.
#define TABLEFLAG_BORDER_BIT8 0x0008      // Border style WYTABLEBORDERSTYLE_BIT8.
// Flags of the cell record.
#define CELLFLAG_BACKGROUND 0x01  // The background colour applies (clear: transparent).
#define CELLFLAG_NEW 0x02         // Set in every cell the library makes.

// Limits of a table: rows, columns, a spacing or column width in twips, and a fractional width
// (20 inches in twips).
// @{
#define WYTABLE_MAX_ROWS 255
#define WYTABLE_MAX_COLS 64
#define WYTABLE_MAX_SPACING 32760
#define WYTABLE_MAX_FRACTIONAL_WIDTH 28800
// @}

// The line of a cell's edge.
enum WYTABLEBORDERTYPE {
    WYTABLEBORDERTYPE_NONE = 0,
    WYTABLEBORDERTYPE_SINGLE = 1,
    WYTABLEBORDERTYPE_DOUBLE = 2,
};

// The border style of a table: plain (neither style flag), or the style flag 0x04 or 0x08.
enum WYTABLEBORDERSTYLE {
    WYTABLEBORDERSTYLE_PLAIN = 2,
    WYTABLEBORDERSTYLE_BIT4 = 4,
    WYTABLEBORDERSTYLE_BIT8 = 8,
};

#define WYERR_NOT_TABLE 0xC00000BDUL               // "Input object is not a table"
#define WYERR_LEFT_MARGIN 0xC00000BEUL             // "Left margin cannot be greater than right margin"
#define WYERR_COLUMN_WIDER_THAN_TABLE 0xC00000BFUL // "Column width cannot exceed table width"
#define WYERR_COLUMN_LEAVES_TOO_LITTLE 0xC00000C0UL  // "Column width cannot be greater than current table width - minimum width for remaining cells"
#define WYERR_COLUMN_TOO_NARROW 0xC00000C1UL       // "Column width is too small"
#define WYERR_FRACTIONAL_WIDTH 0xC00000C2UL        // "Fractional width exceeds maximum of 20 inches"
#define WYERR_ZERO_ROWS_COLUMNS 0xC00000C3UL       // "Cannot insert/append zero rows or columns"
#define WYERR_ROWS_EXCEED 0xC00000C4UL             // "Count plus exisiting rows exceeds max rows of 255"
#define WYERR_TOO_MANY_ROWS 0xC00000C5UL  // "A table can have a maximum of 255 rows; number input exceeds this maximum"
#define WYERR_COLUMNS_EXCEED 0xC00000C6UL          // "Count plus exisiting columns exceeds max columns of 64"
#define WYERR_TOO_MANY_COLUMNS 0xC00000C7UL  // "A table can have a maximum of 64 columns; number input exceeds this maximum"
#define WYERR_ROW_RANGE 0xC00000C8UL               // "Row position is out of range"
#define WYERR_COLUMN_RANGE 0xC00000C9UL            // "Column position is out of range"
#define WYERR_DELETE_ALL 0xC00000CAUL  // "Cannot delete all rows or columns; table requires 1 row and column"
#define WYERR_DELETE_PAST_END 0xC00000CBUL  // "Starting position plus count is greater than rows/columns in table"
#define WYERR_TABLE_APPEND 0xC00000CCUL  // "Cannot append to a table; use table cells or the cursor to insert items in cells"
#define WYERR_NOT_TABLE_CELL 0xC00000CEUL  // "Object is not a table cell; cannot assign, copy, etc."
#define WYERR_CURSOR_NOT_IN_CELL 0xC00000D0UL  // "First child containing cursor in table must be a table cell; object corrupt"
#define WYERR_CELL_WITHOUT_TABLE 0xC00000D1UL  // "A table cell must have a table as a parent; this is invalid rich text"
#define WYERR_BORDER_WIDTH 0xC00000D2UL  // "A table cell can have a maximum border width of 10; number inout exceeds maximum"
#define WYERR_SPACING 0xC00000D3UL                 // "Cell spacing exceeds maximum allowable"
#define WYERR_CELL_WITHOUT_REFERENCE 0xC00000D4UL  // "All table cells must contain at least one PAB REFERENCE; invalid rich text"
#define WYWARN_FRACTIONAL_NO_OP 0xD0000109UL  // "This function is a no op unless set to window (automatic width) is TRUE"

class WYTable;
class WYTableBody;
class WYTableCellBody;

// A cell of a table (RT type 33): a container of rich text (its content starts with a paragraph
// mark and a paragraph reference) with its cell record. Without a body the status operations
// report 0xC000001E and the value operations throw it; a record that cannot be read is thrown
// by the getters.
class WYAPI WYTableCell : public WYRTContainer {
public:
    WYTableCell();  // A null handle.
    // Shares the other's body; throws WYERR_NOT_INITIALIZED (0xC000000B) before the library is
    // started.
    WYTableCell(const WYTableCell& other);
    // Shares the object's body when it is a cell (a null object: a null handle); another type
    // throws WYERR_CONVERSION (0xC0000021).
    WYTableCell(const WYRTObject& other);
    ~WYTableCell() override;  // Lets go of the body (the table keeps its cells).
    // Shares the object's body (a null object: a null handle); another type throws
    // WYERR_CONVERSION and leaves the handle as it was.
    WYTableCell& operator=(const WYRTObject& other);
    WYTableCell& operator=(const WYTableCell& other);  // Shares the other's body.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYTABLECELL.

    using WYRTContainer::Append;
    // Append to the end of the cell's content (rich text takes the cell's margins); as
    // WYRTContainer::Append, but a handle without a body throws 0xC000001E. A table cannot go
    // into a cell.
    // @{
    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;
    unsigned long Append(const WYString& text, int newParagraphs) override;
    // @}

    // The cell's row and column in its table, from 0.
    // @{
    unsigned long GetRowIndex() const;
    unsigned long GetColumnIndex() const;
    // @}
    // Makes table a handle to the cell's table; a null table: WYERR_NULL_ARGUMENT (0xC0000018);
    // a cell outside a table: WYERR_CELL_WITHOUT_TABLE.
    unsigned long GetTable(WYTable* table) const;
    // Copies the cell record into cell; a null cell: WYERR_NULL_ARGUMENT.
    unsigned long GetCDTableCell(CDTABLECELL* cell) const;

    // The stored background colour index, whether it applies or not (see SetTransparent).
    WORD GetBackgroundColor() const;
    // The line of each edge of the cell (a new cell: single on every edge).
    // @{
    WYTABLEBORDERTYPE GetLeftBorderType() const;
    WYTABLEBORDERTYPE GetRightBorderType() const;
    WYTABLEBORDERTYPE GetTopBorderType() const;
    WYTABLEBORDERTYPE GetBottomBorderType() const;
    // @}
    // The width of each edge's line, 0 to 10 (a new cell: 1).
    // @{
    unsigned long GetLeftBorderWidth() const;
    unsigned long GetRightBorderWidth() const;
    unsigned long GetTopBorderWidth() const;
    unsigned long GetBottomBorderWidth() const;
    // @}

    // Sets the colour and makes it apply.
    unsigned long SetBackgroundColor(WORD color);
    // Sets the line of one edge (a type outside the enum is an assertion failure, 0xC0000001).
    // @{
    unsigned long SetLeftBorderType(WYTABLEBORDERTYPE type);
    unsigned long SetRightBorderType(WYTABLEBORDERTYPE type);
    unsigned long SetTopBorderType(WYTABLEBORDERTYPE type);
    unsigned long SetBottomBorderType(WYTABLEBORDERTYPE type);
    // @}
    // 0 to 10; more gives 0xC00000D2.
    // @{
    unsigned long SetLeftBorderWidth(unsigned long width);
    unsigned long SetRightBorderWidth(unsigned long width);
    unsigned long SetTopBorderWidth(unsigned long width);
    unsigned long SetBottomBorderWidth(unsigned long width);
    // @}
    // Nonzero: the background colour no longer applies (the colour stays stored); 0: it
    // applies again.
    unsigned long SetTransparent(int transparent);
    // Row and column spans are stored, not laid out.
    // @{
    void SetCDTableCellRowSpan(BYTE span);
    void SetCDTableCellColumnSpan(BYTE span);
    // @}
    // Stores the flags byte of the record as it is (CELLFLAG_ bits and others).
    void SetCDTableCellFlags(BYTE flags);

protected:
    friend class WYTable;
    WYTableCell(WYTableCellBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    WYTableCellBody* GetTableCellBody() const;
};

// A table (RT type 32): a container whose children are its cells (WYTableCell) and a
// table-end object. Made free by the constructor of a size, or at a cursor by
// WYRTContainer::CreateTable. Without a body the status operations report 0xC000001E and the
// value operations throw it. Lengths are in the table's units (GetUnits). An operation on rows,
// columns, widths, spacing or borders that fails leaves the table as it was.
class WYAPI WYTable : public WYRTContainer {
public:
    WYTable();  // A null handle.
    // Shares the other's body; throws WYERR_NOT_INITIALIZED (0xC000000B) before the library is
    // started.
    WYTable(const WYTable& other);
    // Shares the object's body when it is a table (a null object: a null handle); another type
    // throws WYERR_CONVERSION (0xC0000021).
    WYTable(const WYRTObject& other);
    // A new free table of 1 to 255 rows and 1 to 64 columns, 20 inches wide with automatic
    // width; lengths in the units of the international settings. 0 rows or columns throws
    // WYERR_INVALID_PARAMETER; too many WYERR_TOO_MANY_ROWS or WYERR_TOO_MANY_COLUMNS.
    WYTable(DWORD rows, DWORD columns);
    // Lets go of the body; the last handle of a table that no rich text holds closes it.
    ~WYTable() override;
    // Shares the object's body (a null object: a null handle); another type throws
    // WYERR_CONVERSION and leaves the handle as it was.
    WYTable& operator=(const WYRTObject& other);
    WYTable& operator=(const WYTable& other);  // Shares the other's body.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYTABLE.

    // The cell at a place; out of range throws 0xC00000C8 or 0xC00000C9.
    WYTableCell operator()(DWORD row, DWORD column) const;

    // A table takes no objects directly: 0xC00000CC. Put content into its cells.
    // @{
    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;
    unsigned long Append(const WYString& text, int newParagraphs) override;
    unsigned long SetValue(const WYString& text, int newParagraphs) override;
    // @}

    // Appends count empty rows after the last (columns after the last). Count 0:
    // WYERR_ZERO_ROWS_COLUMNS; past 255 rows (64 columns) in all: WYERR_ROWS_EXCEED
    // (WYERR_COLUMNS_EXCEED).
    // @{
    unsigned long AppendRows(DWORD count);
    unsigned long AppendColumns(DWORD count);
    // @}
    // Inserts count empty rows (columns) before the one at position, with the statuses of the
    // append forms; a position past the last: WYERR_ROW_RANGE (WYERR_COLUMN_RANGE).
    // @{
    unsigned long InsertRows(DWORD position, DWORD count);
    unsigned long InsertColumns(DWORD position, DWORD count);
    // @}
    // Deletes count rows (columns) from first on, with their content. Count 0:
    // WYERR_ZERO_ROWS_COLUMNS; first past the last: WYERR_ROW_RANGE (WYERR_COLUMN_RANGE); all
    // of them: WYERR_DELETE_ALL; a range past the end: WYERR_DELETE_PAST_END.
    // @{
    unsigned long DeleteRows(DWORD first, DWORD count);
    unsigned long DeleteColumns(DWORD first, DWORD count);
    // @}
    // Sets a column's width; with automatic width the other columns share what it leaves of
    // the table's width (wider than the table: WYERR_COLUMN_WIDER_THAN_TABLE; leaving them
    // under a quarter inch each: WYERR_COLUMN_LEAVES_TOO_LITTLE), else the columns to its right
    // move. A quarter inch or less: WYERR_COLUMN_TOO_NARROW; past WYTABLE_MAX_SPACING twips:
    // WYERR_SPACING; a column past the last: WYERR_COLUMN_RANGE; a negative width:
    // WYERR_INVALID_PARAMETER.
    unsigned long SetColumnWidth(DWORD column, const double& width);
    // A column's width; a column past the last throws WYERR_COLUMN_RANGE.
    double GetColumnWidth(DWORD column) const;

    // The number of rows / columns.
    // @{
    DWORD GetRowCount() const;
    DWORD GetColumnCount() const;
    // @}
    // The units in which the table takes and gives lengths (inches, centimetres or twips).
    WYUNITS GetUnits() const;
    // WYUNITS_DEFAULT stores centimetres or inches as the international settings say. Another
    // value: WYERR_INVALID_PARAMETER.
    unsigned long SetUnits(WYUNITS units);
    // The space between columns and between rows, and the table's left margin. A new table:
    // spacing 0, margin one inch.
    // @{
    double GetColumnSpacing() const;
    double GetRowSpacing() const;
    double GetLeftMargin() const;
    // @}
    // Set them; the cells move to keep their widths (with automatic width, a column spacing
    // narrows the cells instead). Past WYTABLE_MAX_SPACING twips: WYERR_SPACING; a negative
    // or too large length: WYERR_INVALID_PARAMETER; a margin that leaves a column under half
    // an inch with automatic width: WYERR_LEFT_MARGIN.
    // @{
    unsigned long SetColumnSpacing(const double& spacing);
    unsigned long SetRowSpacing(const double& spacing);
    unsigned long SetLeftMargin(const double& margin);
    // @}
    // Whether the table fits the window (its cells then carry fractional widths, set again
    // when this changes); a new table has it.
    // @{
    int GetAutomaticWidth() const;
    unsigned long SetAutomaticWidth(int on);
    // @}
    // The table's border style; the setter refuses a value outside the enum with
    // WYERR_INVALID_PARAMETER. Leaving the plain style moves the first column's left paragraph
    // margin 30 twips right (back when it returns to plain).
    // @{
    WYTABLEBORDERSTYLE GetBorderStyle() const;
    unsigned long SetBorderStyle(WYTABLEBORDERSTYLE style);
    // @}
    // Outer edges of the table get the type (or style); inner edges none.
    // @{
    unsigned long Outline(WYTABLEBORDERTYPE type);
    unsigned long Outline(WYTABLEBORDERSTYLE style);
    // @}
    // Gives every cell the background colour (WYTableCell::SetBackgroundColor), or makes every
    // cell transparent.
    // @{
    unsigned long SetBackgroundColor(WORD color);
    unsigned long SetTransparent();
    // @}
    // Copies the table-begin or table-end record; a null record: WYERR_NULL_ARGUMENT
    // (0xC0000018); a table without a table-end object: WYWARN_NOT_FOUND.
    // @{
    unsigned long GetCDTableBegin(CDTABLEBEGIN* record) const;
    unsigned long GetCDTableEnd(CDTABLEEND* record) const;
    // @}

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
