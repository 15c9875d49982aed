// The bodies of tables and table cells: the records they keep, their layout operations, the
// paragraph definitions that the row-0 cells hold for their columns, and the row and column
// edits of a table.
#pragma once

#include "wyrtint.h"
#include "wyrttabl.h"

#include <vector>

class WYTableBody;
class WYTableCellBody;

namespace wy {
// A cell's positions and width in twips; read failures are thrown.
DWORD CellLeft(WYTableCellBody* cell);
DWORD CellRight(WYTableCellBody* cell);
DWORD CellWidth(WYTableCellBody* cell);
}  // namespace wy

// Twips between a cell's edges and its column's paragraph margins.
constexpr DWORD kCellMargin = 40;

class WYTableCellBody : public WYRTContainerBody {
public:
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

    // Empty, for a copy (filled by CopyFrom).
    WYTableCellBody();
    // Over a stored record found by the parser.
    WYTableCellBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    // A new cell at a place; InitNewCell writes its record and content.
    WYTableCellBody(unsigned long row, unsigned long column);
    // A new cell at a place from a template record (positions, borders, colour); the record is
    // written at once, the content with InitCellContents.
    WYTableCellBody(unsigned long row, unsigned long column, const CDTABLECELL& model);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYTABLECELLBODY; }
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    unsigned long EnsureParagraphText(int, int, WYRTCursor*) override { return 0; }
    int CanInsertType(WYRTTYPE type) override;
    // A cell's text starts after its first paragraph mark.
    WYRTObjectBody* FirstTextChild() override;
    // The style with the cell's own margins and tabs (rtcellstyle.cpp).
    unsigned long AdjustParagraphStyle(const WYParagraphStyle& style, WYParagraphStyle* adjusted) override;

    unsigned long GetRow() const { return Row; }
    unsigned long GetColumn() const { return Column; }
    WYTableBody* Table() const;

    // The record in memory form; writing it refreshes the cached row and column.
    unsigned long ReadCell(CDTABLECELL* cell);
    unsigned long SetCDTableCell(const CDTABLECELL& cell);
    unsigned long SetRowIndex(unsigned long row);
    unsigned long SetColumnIndex(unsigned long column);

    // New record with the defaults, and content (paragraph mark, row 0: the column's paragraph
    // definition, reference, empty run); throws.
    void InitNewCell(DWORD left, DWORD right, DWORD fractional, DWORD margin);
    // Content for a cell made from a template: mark, the definition when given, reference (to
    // the definition, else to the id given, else to the column's), empty run; throws.
    void InitCellContents(const WYRTObject& definition, const WORD* id = nullptr);

    unsigned long GetWidth(DWORD* width);
    unsigned long GetLeftPosition(DWORD* left);
    unsigned long GetRightPosition(DWORD* right);
    WORD GetFractionalWidth();
    unsigned long SetCellPositions(DWORD left, DWORD right, DWORD spacing, DWORD margin, DWORD tableWidth,
                                   int automatic);
    // Lays the cell out at *x with its width scaled; *x moves past it and the spacing.
    unsigned long ShiftCell(DWORD* x, double factor, DWORD spacing, DWORD margin, DWORD tableWidth, int automatic);
    unsigned long SetPositionsAndMargins(DWORD left, DWORD right, DWORD margin);
    unsigned long SetFractionalWidth(DWORD width);
    unsigned long ScaleFractionalWidth(double factor);
    unsigned long UpdateFractionalWidth(int automatic, DWORD spacing, DWORD tableWidth);
    unsigned long SetOutlineBorderTypes(unsigned long lastColumn, unsigned long lastRow, WYTABLEBORDERTYPE type);
    unsigned long KeepOutlineBorderWidths(unsigned long lastColumn, unsigned long lastRow);

    // Record fields for the handle: an edge (0 left, 1 right, 2 top, 3 bottom).
    unsigned long GetBorderType(int edge, WYTABLEBORDERTYPE* type);
    unsigned long GetBorderWidth(int edge, unsigned long* width);
    unsigned long SetBorderType(int edge, WYTABLEBORDERTYPE type);
    unsigned long SetBorderWidth(int edge, unsigned long width);
    unsigned long SetBackgroundColor(WORD color);
    unsigned long SetTransparent(int transparent);
    // Stores a byte of the record (spans, flags) unless it holds it already.
    unsigned long SetRecordByte(std::size_t offset, BYTE value);

    // Paragraph definitions and references of the cell.
    WORD GetColumnPABID();
    unsigned long GetFirstPABReferenceID(WORD* id);
    int GetFirstPABDefinitionID(WORD* id);
    int HasPABDefinitionID(WORD id);
    int HasPABReferenceID(WORD id);
    int CopyFirstPABDefinition(WYRTObject* copy);
    int InsertAfterParagraphMark(WYRTObject& object);
    unsigned long RemoveFirstPABDefinition(WYRTObject* definition, wy::EditJournal& journal);
    unsigned long InsertBeforeFirstPABReference(WYRTObject& object);
    WYUNITS GetTableUnits();

    // Notes the record, the row-0 definition and the first reference so that a failed table
    // edit can put them back.
    void Keep(wy::EditJournal& journal);

private:
    unsigned long SetPABDefinitionMargins(WORD left, WORD right);
    unsigned long InsertNewPABDefinition(WORD left, WORD right);
    WYRTObject NewColumnDefinition(WORD left, WORD right);
    unsigned long FirstOf(WYRTTYPE type, WYRTObject* out);

    std::uint32_t Row = kNoIndex;
    std::uint32_t Column = kNoIndex;
};

class WYTableBody : public WYRTContainerBody {
public:
    // Empty, for a copy (filled by CopyFrom).
    WYTableBody();
    // Over a stored record found by the parser; counts 0 until the table end.
    WYTableBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    // A new table of that size (the records and cells are written by Build); throws beyond the
    // limits.
    WYTableBody(unsigned long rows, unsigned long columns, WYUNITS units);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYTABLEBODY; }
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;
    unsigned long Append(const WYString& text, int newParagraphs) override;
    unsigned long SetValue(const WYString& text, int newParagraphs) override;
    int CanInsertType(WYRTTYPE type) override;
    unsigned long EnsureParagraphText(int before, int after, WYRTCursor* cursor) override;
    std::string TextSeparatorAfter(WYRTObjectBody* child) override;

    // Writes the default table-begin record, the cells and the table end; throws.
    void Build();
    // The counts from the last cell (parser hook at the table end); 0xD00000FA without cells.
    unsigned long UpdateDimensions();
    unsigned long GetRowCount() const { return Rows; }
    unsigned long GetColumnCount() const { return Columns; }
    WYUNITS GetUnits();
    void SetUnits(WYUNITS units);

    // The cell at a place; out of range throws 0xC00000C8 or 0xC00000C9.
    WYTableCellBody* GetCell(unsigned long row, unsigned long column);
    std::vector<WYTableCellBody*> Cells() const;
    unsigned long ReadBegin(CDTABLEBEGIN* begin);
    unsigned long WriteBegin(const CDTABLEBEGIN& begin);
    unsigned long ReadEnd(CDTABLEEND* end);
    // Record values in twips; read failures are thrown.
    DWORD GetTableWidth();
    DWORD GetColumnSpacing();
    DWORD GetRowSpacing();
    DWORD GetLeftMargin();
    int GetAutomaticWidth();

    unsigned long SetRowSpacing(DWORD spacing);
    unsigned long SetColumnSpacing(DWORD spacing);
    unsigned long SetLeftMargin(DWORD margin);
    unsigned long SetAutomaticWidth(int on);
    WYTABLEBORDERSTYLE GetBorderStyle();
    unsigned long SetBorderStyle(WYTABLEBORDERSTYLE style);
    unsigned long Outline(WYTABLEBORDERTYPE type);
    unsigned long Outline(WYTABLEBORDERSTYLE style);
    unsigned long SetBackgroundColor(WORD color);
    unsigned long SetTransparent();

    // Shared paragraph definitions (a table copied with the ids of another).
    unsigned long SeparatePABDefinitions(wy::EditJournal& journal);
    unsigned long GetNextTable(WYTableBody** table);
    unsigned long GetPreviousTable(WYTableBody** table);
    int HasPABDefinitionID(WORD id);
    int FirstCellReferencesPABID(WORD id);
    void CopyPABDefinitionsFrom(WYTableBody* other, wy::EditJournal& journal);
    unsigned long AssignNewPABIDs(wy::EditJournal& journal);

    // Rows and columns.
    unsigned long AppendRows(unsigned long count);
    unsigned long InsertRows(unsigned long position, unsigned long count);
    unsigned long DeleteRows(unsigned long first, unsigned long count);
    unsigned long AppendColumns(unsigned long count);
    unsigned long InsertColumns(unsigned long position, unsigned long count);
    unsigned long DeleteColumns(unsigned long first, unsigned long count);
    unsigned long SetColumnWidth(unsigned long column, DWORD width);
    unsigned long GetColumnWidth(unsigned long column, DWORD* width);
    unsigned long SetFractionalColumnWidth(unsigned long column, DWORD width);

    // Runs a change of the table: on a failure every noted change is undone, the counts
    // included; its status (reported).
    template <class Steps>
    unsigned long Edit(Steps steps);

private:
    unsigned long BorderStyleSteps(WYTABLEBORDERSTYLE style, wy::EditJournal& journal);
    void KeepCounts(wy::EditJournal& journal);
    void KeepCells(wy::EditJournal& journal);
    // What a column edit starts with: the cells noted, the table owning its paragraph
    // definitions, and its width, column spacing and automatic-width flag before the change.
    struct ColumnEdit {
        DWORD tableWidth;
        DWORD spacing;
        int automatic;
    };
    ColumnEdit BeginColumnEdit(wy::EditJournal& journal);
    // The PAB id each column's row-0 cell refers to.
    std::vector<WORD> ColumnIDs();
    void KeepBegin(wy::EditJournal& journal);
    // Lays every cell out again after a change of the column spacing.
    unsigned long RepositionCells(DWORD spacing, wy::EditJournal& journal);
    // Inserts a free cell after (or before) a sibling and notes it.
    static void Place(WYTableCellBody* cell, WYRTObjectBody* neighbour, bool after, wy::EditJournal& journal);

    std::uint32_t Rows = 0;
    std::uint32_t Columns = 0;
    std::uint8_t Units = WYUNITS_DEFAULT;
};

template <class Steps>
unsigned long WYTableBody::Edit(Steps steps) {
    if (IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    wy::EditJournal journal;
    unsigned long status = 0;
    try {
        KeepCounts(journal);
        status = steps(journal);
        if (!status) status = journal.Commit();
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        journal.rollBack();
        return wy::Report(status);
    }
    return status;
}
