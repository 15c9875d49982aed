// Table cells: the cell record with its positions, borders and colour, the content a new cell
// gets (the row-0 cell of a column holds the column's paragraph definition, every cell refers
// to it), the layout steps the table uses, and the cell handle.
#include "rthandles.h"
#include "rttables.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* kModule = "wyrttabc";

// Masks and shifts of the border types and widths by edge: left, right, top, bottom.
constexpr BYTE kTypeMask[4] = {0x03, 0x0C, 0x30, 0xC0};
// Each edge has two bits in one byte. In 0x55 every edge holds 1; for the top, 0x55 & 0x30 is
// 0x10, and shifted right by 4 that is 1.
constexpr int kTypeShift[4] = {0, 2, 4, 6};
// Widths take four bits for each edge, so 0x1111 means width 1 all round. All four tables are
// indexed by the same edge number, 0 to 3.
constexpr WORD kWidthMask[4] = {0x000F, 0x00F0, 0x0F00, 0xF000};
constexpr int kWidthShift[4] = {0, 4, 8, 12};

// Makes a search without a hit count as success. Callers must therefore test the handle for null
// as well.
unsigned long found(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }

// The cell's width plus the spacing on both sides, as a share of the table's width in units of
// 1/28800. Left 100, right 1540, spacing 30 and table width 6000 give 1500 * 28800 / 6000 = 7200.
// A table width of 0 gives 0.
DWORD computeFractionalWidth(DWORD left, DWORD right, DWORD spacing, DWORD tableWidth) {
    if (tableWidth == 0) return 0;
    // Working in double lets right lie below left without unsigned wrap-around; the negative
    // result becomes 0 below.
    const double share = (static_cast<double>(right) - left + 2.0 * spacing) * 28800.0 + 0.5;
    const double value = std::trunc(share / tableWidth);
    return value < 0 ? 0 : static_cast<DWORD>(value);
}

WYRTObject handleOf(WYRTObjectBody* body) { return wy::RTAccess::Handle(body); }

// A record's bytes, to write back when an edit fails.
std::string recordBytes(WYRTObjectBody* body) {
    // A record of size 0 gives an empty string, and a failed read is thrown, so no half-filled
    // copy is ever kept for a later restore.
    const unsigned long size = body->RecordSize();
    std::string bytes(size, '\0');
    if (size) {
        const unsigned long status = body->Read(size, &bytes[0], 0);
        if (status) wy::Throw(status);
    }
    return bytes;
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------------------

WYTableCellBody::WYTableCellBody() : WYRTContainerBody(static_cast<WORD>(0xA4)) { SetType(WYRTTYPE_TABLE_CELL); }

// Takes over a stored record. Row and Column are copies of the record's own fields, and the
// methods that change the record keep them in step.
WYTableCellBody::WYTableCellBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTContainerBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_TABLE_CELL);
    CDTABLECELL cell{};
    const unsigned long status = ReadODS(_CDTABLECELL, &cell, 0);
    if (status) wy::Throw(status);
    Row = cell.Row;
    Column = cell.Column;
}

// Only remembers the position; no cell record is written yet. InitNewCell later builds the record
// from Row and Column.
WYTableCellBody::WYTableCellBody(unsigned long row, unsigned long column)
    : WYRTContainerBody(static_cast<WORD>(0xA4)) {
    SetType(WYRTTYPE_TABLE_CELL);
    WY_ASSERT_TEXT(row < WYTABLE_MAX_ROWS, "row >= 0 && row < WYTABLE_MAX_ROWS", kModule);
    WY_ASSERT_TEXT(column < WYTABLE_MAX_COLS, "col >= 0 && col < WYTABLE_MAX_COLS", kModule);
    Row = static_cast<std::uint32_t>(row);
    Column = static_cast<std::uint32_t>(column);
}

// Takes widths, borders, colour and flags from the model and replaces just the position.
// SetCDTableCell then writes the record and sets the Row and Column members.
WYTableCellBody::WYTableCellBody(unsigned long row, unsigned long column, const CDTABLECELL& model)
    : WYRTContainerBody(static_cast<WORD>(0xA4)) {
    SetType(WYRTTYPE_TABLE_CELL);
    WY_ASSERT_TEXT(row < WYTABLE_MAX_ROWS, "row >= 0 && row < WYTABLE_MAX_ROWS", kModule);
    WY_ASSERT_TEXT(column < WYTABLE_MAX_COLS, "column >= 0 && column < WYTABLE_MAX_COLS", kModule);
    CDTABLECELL cell = model;
    // The record stores row and column in one byte each, which is why both are checked against the
    // table limits before the casts.
    cell.Row = static_cast<std::uint8_t>(row);
    cell.Column = static_cast<std::uint8_t>(column);
    const unsigned long status = SetCDTableCell(cell);
    if (status) wy::Throw(status);
}

unsigned long WYTableCellBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    // The type must be checked before the cast below, because the position is read through the
    // cell class.
    if (!source || !source->IsType(WYRTTYPE_TABLE_CELL)) return wy::Report(WYERR_NOT_TABLE_CELL);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    auto* cell = static_cast<WYTableCellBody*>(source);
    Row = cell->Row;
    Column = cell->Column;
    return WYRTContainerBody::CopyFrom(source, options);
}

// Tables and cells are kept out of a cell's direct children, so a table cannot be nested here.
int WYTableCellBody::CanInsertType(WYRTTYPE type) {
    return (type == WYRTTYPE_TABLE || type == WYRTTYPE_TABLE_CELL) ? FALSE : TRUE;
}

// Null means the cell does not stand directly in a table. GetTableUnits and GetColumnPABID turn
// that into an exception, the handle's GetTable into a status.
WYTableBody* WYTableCellBody::Table() const {
    WYRTBaseContainerBody* parent = Parent();
    if (!parent || parent->GetType() != WYRTTYPE_TABLE) return nullptr;
    return static_cast<WYTableBody*>(parent);
}

// ---- The record ---------------------------------------------------------------------------------------

unsigned long WYTableCellBody::ReadCell(CDTABLECELL* cell) { return ReadODS(_CDTABLECELL, cell, 0); }

// The setters of this class read the record, change a field and write it back through here. Row
// and Column are updated only after the write succeeded, so a failure leaves them matching the old
// record.
unsigned long WYTableCellBody::SetCDTableCell(const CDTABLECELL& cell) {
    CDTABLECELL record = cell;
    // Signature and length are set here whatever the caller passed, so a zeroed or copied
    // structure can be handed in.
    record.Signature = 0xA4;
    record.Length = static_cast<std::uint8_t>(ODSLength(_CDTABLECELL));
    unsigned long status = WriteODS(_CDTABLECELL, &record, 0, 0);
    if (status) return status;
    Row = record.Row;
    Column = record.Column;
    return SetDirty(TRUE);
}

unsigned long WYTableCellBody::SetRowIndex(unsigned long row) {
    // Checked before the cast to one byte, where a larger index would wrap to another row.
    if (row >= WYTABLE_MAX_ROWS) return wy::Report(WYERR_ROW_RANGE);
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    cell.Row = static_cast<std::uint8_t>(row);
    return SetCDTableCell(cell);
}

unsigned long WYTableCellBody::SetColumnIndex(unsigned long column) {
    if (column >= WYTABLE_MAX_COLS) return wy::Report(WYERR_COLUMN_RANGE);
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    cell.Column = static_cast<std::uint8_t>(column);
    return SetCDTableCell(cell);
}

// Records in the journal what an edit may change in this cell: the record bytes, the ID of its
// first paragraph reference and, in row 0, the column's paragraph definition. Call it before the
// edit, since the values are captured now.
void WYTableCellBody::Keep(wy::EditJournal& journal) {
    const WYRTObject self = handleOf(this);
    journal.onRollBack([self, bytes = recordBytes(this)] {
        auto* cell = static_cast<WYTableCellBody*>(wy::RTAccess::Body(self));
        // A cell closed in the meantime has no record left to restore.
        if (cell->IsClosed()) return;
        cell->Write(static_cast<unsigned long>(bytes.size()), bytes.data(), 0, 0);
        CDTABLECELL record{};
        // The bytes were written back directly, not through SetCDTableCell, so Row and Column must
        // be read again from the restored record.
        if (!cell->ReadCell(&record)) {
            cell->Row = record.Row;
            cell->Column = record.Column;
        }
    });
    WYRTObject reference;
    if (found(FirstOf(WYRTTYPE_PAB_REFERENCE, &reference)) == 0 && !reference.IsNull()) {
        const WORD id = WYPABReference(reference).GetPABID();
        journal.onRollBack([reference, id] { WYPABReference(reference).SetPABID(id); });
    }
    // Only row 0 holds the column's definition; for cells of other rows the record and the
    // reference are all there is to keep.
    if (Row != 0) return;
    WYRTObject definition;
    if (found(FirstOf(WYRTTYPE_PAB_DEFINITION, &definition)) != 0) return;
    if (definition.IsNull()) {
        // A definition the edit adds goes again.
        journal.onRollBack([self] {
            auto* cell = static_cast<WYTableCellBody*>(wy::RTAccess::Body(self));
            WYRTObject added;
            if (!cell->IsClosed() && cell->FirstOf(WYRTTYPE_PAB_DEFINITION, &added) == 0 && !added.IsNull())
                wy::RTAccess::Body(added)->RemoveAndClose();
        });
        return;
    }
    auto* body = static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition));
    CDPABDEFINITION saved{};
    if (body->ReadDefinition(&saved)) return;
    // The lambda is mutable because its saved copy is passed on by a non-const pointer.
    journal.onRollBack([definition, saved]() mutable {
        auto* d = static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition));
        if (d->IsClosed()) return;
        d->WriteDefinition(&saved, false);
        d->SetPABID(saved.PABID);
    });
}

// ---- New cells ----------------------------------------------------------------------------------------

WYRTObject WYTableCellBody::NewColumnDefinition(WORD left, WORD right) {
    // Builds the definition that the cells of a column share, with a new ID. The first line starts
    // at the left margin, so it has no indent of its own.
    CDPABDEFINITION d{};
    d.Signature = 0xFF82;
    d.Length = static_cast<std::uint16_t>(ODSLength(_CDPABDEFINITION));
    d.PABID = GetNewPABID();
    d.LeftMargin = left;
    d.RightMargin = right;
    d.FirstLineMargin = left;
    d.TabPositions[0] = 720;
    d.Flags = 0x0186;
    // The units come from the table, so the cell must already stand in one; otherwise
    // GetTableUnits throws.
    return WYPABDefinition(d, GetTableUnits());
}

// Fills a cell that so far has just a position: first the record, then the children in the order
// mark, definition (row 0 only), reference, empty run. Other methods here find and insert children
// by that order.
void WYTableCellBody::InitNewCell(DWORD left, DWORD right, DWORD fractional, DWORD margin) {
    if (left >= right) wy::Throw(WYERR_LEFT_MARGIN);
    // Positions and fractional width must fit 16 bits, and both margins must fit between the
    // edges. With left 100, right 1540 and margin 50, the definition gets margins 150 and 1490.
    if (right > 0xFFFF || fractional > 0xFFFF || right - left < 2 * margin) wy::Throw(WYERR_INVALID_PARAMETER);
    CDTABLECELL cell{};
    cell.Row = static_cast<std::uint8_t>(Row);
    cell.Column = static_cast<std::uint8_t>(Column);
    cell.LeftPosition = static_cast<std::uint16_t>(left);
    cell.RightPosition = static_cast<std::uint16_t>(right);
    cell.FractionalWidth = static_cast<std::uint16_t>(fractional);
    // By the masks above, this gives each of the four edges type 1, and the widths below give each
    // edge width 1.
    cell.BorderTypes = 0x55;
    cell.Flags = CELLFLAG_NEW;
    cell.BorderWidths = 0x1111;
    cell.RowSpan = 1;
    cell.ColumnSpan = 1;
    unsigned long status = SetCDTableCell(cell);
    if (status) wy::Throw(status);

    WYNewParagraph mark;
    mark.Create();
    status = AppendChild(mark);
    if (status) wy::Throw(status);
    WORD id = 0;
    // The top cell of a column creates the definition, and lower cells look its ID up there. Row 0
    // must therefore be filled before the rows below it.
    if (Row == 0) {
        const WYRTObject definition =
            NewColumnDefinition(static_cast<WORD>(left + margin), static_cast<WORD>(right - margin));
        status = AppendChild(definition);
        if (status) wy::Throw(status);
        // The ID is read from the definition after it was appended, so the reference names the ID
        // it really carries in the cell.
        id = static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition))->GetPABID();
    } else {
        id = GetColumnPABID();
    }
    status = AppendChild(WYPABReference(id));
    if (!status) status = AppendChild(WYStylizedText(WYString("")));
    if (status) wy::Throw(status);
}

// Adds the same children as InitNewCell but leaves the record alone. A given definition goes into
// the cell and supplies the ID; without one the ID is the caller's.
void WYTableCellBody::InitCellContents(const WYRTObject& definition, const WORD* columnID) {
    WYNewParagraph mark;
    mark.Create();
    unsigned long status = AppendChild(mark);
    if (status) wy::Throw(status);
    WORD id = 0;
    if (!definition.IsNull()) {
        status = AppendChild(definition);
        if (status) wy::Throw(status);
        id = static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition))->GetPABID();
    } else {
        // With neither a definition nor an ID, the column's row-0 cell is asked, which requires
        // the cell to be in a table.
        id = columnID ? *columnID : GetColumnPABID();
    }
    status = AppendChild(WYPABReference(id));
    if (!status) status = AppendChild(WYStylizedText(WYString("")));
    if (status) wy::Throw(status);
}

// ---- Positions and widths -------------------------------------------------------------------------------

unsigned long WYTableCellBody::GetLeftPosition(DWORD* left) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (!status) *left = cell.LeftPosition;
    return status;
}

unsigned long WYTableCellBody::GetRightPosition(DWORD* right) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (!status) *right = cell.RightPosition;
    return status;
}

// This and the two functions after it wrap the status-returning getters for code that works with
// exceptions and wants the plain value.
DWORD wy::CellLeft(WYTableCellBody* cell) {
    DWORD value = 0;
    const unsigned long status = cell->GetLeftPosition(&value);
    if (status) wy::Throw(status);
    return value;
}

DWORD wy::CellRight(WYTableCellBody* cell) {
    DWORD value = 0;
    const unsigned long status = cell->GetRightPosition(&value);
    if (status) wy::Throw(status);
    return value;
}

DWORD wy::CellWidth(WYTableCellBody* cell) {
    DWORD value = 0;
    const unsigned long status = cell->GetWidth(&value);
    if (status) wy::Throw(status);
    return value;
}

unsigned long WYTableCellBody::GetWidth(DWORD* width) {
    // When the right edge is not beyond the left one the width is 0, because the unsigned result
    // would otherwise wrap to a huge number.
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    *width = cell.RightPosition > cell.LeftPosition ? DWORD(cell.RightPosition - cell.LeftPosition) : 0;
    return 0;
}

WORD WYTableCellBody::GetFractionalWidth() {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) wy::Throw(status);
    return cell.FractionalWidth;
}

// Sets both edges and the fractional width in one write and, in row 0, moves the margins of the
// column's definition along.
unsigned long WYTableCellBody::SetCellPositions(DWORD left, DWORD right, DWORD spacing, DWORD margin,
                                                DWORD tableWidth, int automatic) {
    // This test comes first so that the subtraction in the next one cannot wrap. A width of
    // exactly 360 is refused and 361 is accepted.
    if (right < left) return wy::Report(WYERR_LEFT_MARGIN);
    if (right - left <= 360) return wy::Report(WYERR_COLUMN_TOO_NARROW);
    if (right > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    CDTABLECELL cell{};
    unsigned long status = ReadCell(&cell);
    if (status) return status;
    cell.LeftPosition = static_cast<std::uint16_t>(left);
    cell.RightPosition = static_cast<std::uint16_t>(right);
    // Without automatic sizing the stored fractional width is 0.
    const DWORD fractional = automatic ? computeFractionalWidth(left, right, spacing, tableWidth) : 0;
    cell.FractionalWidth = static_cast<std::uint16_t>(std::min<DWORD>(fractional, 0xFFFF));
    status = SetCDTableCell(cell);
    if (status) return status;
    // Cells below row 0 have no definition of their own; they follow the margins set here through
    // the shared ID.
    if (Row == 0) return SetPABDefinitionMargins(static_cast<WORD>(left + margin), static_cast<WORD>(right - margin));
    return 0;
}

// Places one cell of a row and moves x to where the next one starts, so a row is laid out by
// calling this from left to right with the same x. On failure x is unchanged.
unsigned long WYTableCellBody::ShiftCell(DWORD* x, double factor, DWORD spacing, DWORD margin, DWORD tableWidth,
                                         int automatic) {
    DWORD width = 0;
    unsigned long status = GetWidth(&width);
    if (status) return status;
    // Adding a half before cutting rounds to the nearest unit. Width 1000, factor 1.5, x 100 and
    // spacing 30 give a cell from 100 to 1600, and x becomes 1660.
    const auto scaled = static_cast<DWORD>(std::trunc(width * factor + 0.5));
    status = SetCellPositions(*x, *x + scaled, spacing, margin, tableWidth, automatic);
    if (status) return status;
    *x += scaled + 2 * spacing;
    return 0;
}

// Moves the edges without touching the fractional width and without the minimum of
// SetCellPositions. In row 0 a missing definition is returned as a warning here, not replaced by a
// new one.
unsigned long WYTableCellBody::SetPositionsAndMargins(DWORD left, DWORD right, DWORD margin) {
    if (right > 0xFFFF || right < left + 2 * margin) return wy::Report(WYERR_LEFT_MARGIN);
    CDTABLECELL cell{};
    unsigned long status = ReadCell(&cell);
    if (status) return status;
    cell.LeftPosition = static_cast<std::uint16_t>(left);
    cell.RightPosition = static_cast<std::uint16_t>(right);
    status = SetCDTableCell(cell);
    if (status || Row != 0) return status;
    WYRTObject definition;
    status = FirstOf(WYRTTYPE_PAB_DEFINITION, &definition);
    if (status) return status;
    return static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition))
        ->SetMargins(static_cast<WORD>(left + margin), static_cast<WORD>(right - margin));
}

unsigned long WYTableCellBody::SetFractionalWidth(DWORD width) {
    // The limit is tested before the cast, which would otherwise shorten a large value unnoticed.
    if (width > WYTABLE_MAX_FRACTIONAL_WIDTH) return wy::Report(WYERR_FRACTIONAL_WIDTH);
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    cell.FractionalWidth = static_cast<std::uint16_t>(width);
    return SetCDTableCell(cell);
}

unsigned long WYTableCellBody::ScaleFractionalWidth(double factor) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    const double scaled = std::trunc(cell.FractionalWidth * factor + 0.5);
    // Written as a negated comparison so that a NaN factor is refused too, since every comparison
    // with NaN is false. A stored 7200 with factor 1.25 becomes 9000 if the limit allows it.
    if (!(scaled >= 0) || scaled > WYTABLE_MAX_FRACTIONAL_WIDTH) return wy::Report(WYERR_FRACTIONAL_WIDTH);
    cell.FractionalWidth = static_cast<std::uint16_t>(scaled);
    return SetCDTableCell(cell);
}

// Recalculates the share from the edges already in the record, for when the table's width or
// spacing changed but the cell did not move.
unsigned long WYTableCellBody::UpdateFractionalWidth(int automatic, DWORD spacing, DWORD tableWidth) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    const DWORD value =
        automatic ? computeFractionalWidth(cell.LeftPosition, cell.RightPosition, spacing, tableWidth) : 0;
    cell.FractionalWidth = static_cast<std::uint16_t>(std::min<DWORD>(value, 0xFFFF));
    return SetCDTableCell(cell);
}

// ---- Borders and colour -------------------------------------------------------------------------------

unsigned long WYTableCellBody::GetBorderType(int edge, WYTABLEBORDERTYPE* type) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    // The edge must be 0 to 3, as it indexes the tables unchecked. Two bits can hold up to 3, so
    // the value is checked against the largest border type before it becomes the enum.
    const int value = (cell.BorderTypes & kTypeMask[edge]) >> kTypeShift[edge];
    WY_ASSERT_TEXT(value <= WYTABLEBORDERTYPE_DOUBLE,
                   "border >= WYTABLEBORDERTYPE_NONE && border <= WYTABLEBORDERTYPE_DOUBLE", kModule);
    *type = static_cast<WYTABLEBORDERTYPE>(value);
    return 0;
}

unsigned long WYTableCellBody::GetBorderWidth(int edge, unsigned long* width) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (!status) *width = (cell.BorderWidths & kWidthMask[edge]) >> kWidthShift[edge];
    return status;
}

unsigned long WYTableCellBody::SetBorderType(int edge, WYTABLEBORDERTYPE type) {
    WY_ASSERT_TEXT(type >= WYTABLEBORDERTYPE_NONE && type <= WYTABLEBORDERTYPE_DOUBLE,
                   "borderType >= WYTABLEBORDERTYPE_NONE && borderType <= WYTABLEBORDERTYPE_DOUBLE", kModule);
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    // Only this edge's bits change. Setting the right edge of 0x55 to 2 gives bits 0x08, and 0x51
    // | 0x08 is 0x59.
    const auto bits = static_cast<BYTE>((type << kTypeShift[edge]) & kTypeMask[edge]);
    // An unchanged type returns before the write, so the cell is not marked dirty for nothing. The
    // other setters that compare first do the same.
    if ((cell.BorderTypes & kTypeMask[edge]) == bits) return 0;
    cell.BorderTypes = static_cast<std::uint8_t>((cell.BorderTypes & ~kTypeMask[edge]) | bits);
    return SetCDTableCell(cell);
}

unsigned long WYTableCellBody::SetBorderWidth(int edge, unsigned long width) {
    // Four bits could hold 15, but the accepted range ends at 10.
    if (width > 10) return wy::Report(WYERR_BORDER_WIDTH);
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    const auto bits = static_cast<WORD>((width << kWidthShift[edge]) & kWidthMask[edge]);
    if ((cell.BorderWidths & kWidthMask[edge]) == bits) return 0;
    // Setting the top edge of 0x1111 to 3 gives 0x1311.
    cell.BorderWidths = static_cast<std::uint16_t>((cell.BorderWidths & ~kWidthMask[edge]) | bits);
    return SetCDTableCell(cell);
}

unsigned long WYTableCellBody::SetBackgroundColor(WORD color) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    // The colour alone is not enough: a transparent cell may already store this colour, and then
    // the flag still has to be set.
    if (cell.BackgroundColor == color && (cell.Flags & CELLFLAG_BACKGROUND)) return 0;
    cell.BackgroundColor = color;
    cell.Flags |= CELLFLAG_BACKGROUND;
    return SetCDTableCell(cell);
}

// Only the flag changes. The colour stays in the record, so a cell made transparent shows its old
// colour again when this is undone.
unsigned long WYTableCellBody::SetTransparent(int transparent) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    const bool applies = (cell.Flags & CELLFLAG_BACKGROUND) != 0;
    // Any nonzero argument counts as transparent. Nothing is written when the flag already says
    // what is asked.
    if (applies == !transparent) return 0;
    cell.Flags = static_cast<std::uint8_t>(transparent ? (cell.Flags & ~CELLFLAG_BACKGROUND)
                                                        : (cell.Flags | CELLFLAG_BACKGROUND));
    return SetCDTableCell(cell);
}

// Changes one single-byte field, given by its offset in CDTABLECELL, which must lie inside the
// structure. A new signature or length would not last, since SetCDTableCell sets both again.
unsigned long WYTableCellBody::SetRecordByte(std::size_t offset, BYTE value) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    auto* bytes = reinterpret_cast<unsigned char*>(&cell);
    if (bytes[offset] == value) return 0;
    bytes[offset] = value;
    return SetCDTableCell(cell);
}

unsigned long WYTableCellBody::SetOutlineBorderTypes(unsigned long lastColumn, unsigned long lastRow,
                                                     WYTABLEBORDERTYPE type) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    // Starting from 0 clears the inner edges; only edges on the table's outline get the type. With
    // type 1 the top left cell becomes 0x11, and a cell further along the top row, before the last
    // column, becomes 0x10.
    BYTE bits = 0;
    const BYTE t = static_cast<BYTE>(type & 0x03);
    if (Row == 0)
        bits |= static_cast<BYTE>(t << 4);
    else if (Row == lastRow)
        bits |= static_cast<BYTE>(t << 6);
    if (Column == 0)
        bits |= t;
    else if (Column == lastColumn)
        bits |= static_cast<BYTE>(t << 2);
    if (cell.BorderTypes == bits) return 0;
    cell.BorderTypes = bits;
    return SetCDTableCell(cell);
}

unsigned long WYTableCellBody::KeepOutlineBorderWidths(unsigned long lastColumn, unsigned long lastRow) {
    CDTABLECELL cell{};
    const unsigned long status = ReadCell(&cell);
    if (status) return status;
    // The mask collects the outline edges, whose widths are kept while the others drop to 0. In
    // the top left cell the mask is 0x0F0F, which turns 0x1111 into 0x0101.
    WORD mask = 0;
    if (Row == 0)
        mask |= kWidthMask[2];
    else if (Row == lastRow)
        mask |= kWidthMask[3];
    if (Column == 0)
        mask |= kWidthMask[0];
    else if (Column == lastColumn)
        mask |= kWidthMask[1];
    const auto widths = static_cast<std::uint16_t>(cell.BorderWidths & mask);
    if (widths == cell.BorderWidths) return 0;
    cell.BorderWidths = widths;
    return SetCDTableCell(cell);
}

// ---- Paragraph definitions and references ---------------------------------------------------------------

unsigned long WYTableCellBody::FirstOf(WYRTTYPE type, WYRTObject* out) {
    // Looks at direct children only, in order, and does not go down into them. Without a hit the
    // caller's handle is left as it was.
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        if (child->GetType() == type) {
            *out = handleOf(child);
            return 0;
        }
    }
    return WYWARN_NOT_FOUND;
}

WYUNITS WYTableCellBody::GetTableUnits() {
    WYTableBody* table = Table();
    if (!table) wy::Throw(WYERR_CELL_WITHOUT_TABLE);
    return table->GetUnits();
}

WORD WYTableCellBody::GetColumnPABID() {
    // The row-0 cell's first reference carries the ID for the whole column, so that cell must
    // exist and already have its reference.
    WYTableBody* table = Table();
    if (!table) wy::Throw(WYERR_CELL_WITHOUT_TABLE);
    WYRTObject reference;
    // A search that finds nothing is thrown whatever the throw-all switch says.
    if (table->GetCell(0, Column)->FirstOf(WYRTTYPE_PAB_REFERENCE, &reference)) wy::Throw(WYWARN_NOT_FOUND);
    return WYPABReference(reference).GetPABID();
}

unsigned long WYTableCellBody::GetFirstPABReferenceID(WORD* id) {
    WYRTObject reference;
    // A cell is expected to have a reference, so its absence is thrown and not returned as a
    // warning.
    if (FirstOf(WYRTTYPE_PAB_REFERENCE, &reference)) wy::Throw(WYERR_CELL_WITHOUT_REFERENCE);
    *id = WYPABReference(reference).GetPABID();
    return 0;
}

int WYTableCellBody::GetFirstPABDefinitionID(WORD* id) {
    WYRTObject definition;
    if (FirstOf(WYRTTYPE_PAB_DEFINITION, &definition)) return FALSE;
    *id = static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition))->GetPABID();
    return TRUE;
}

int WYTableCellBody::HasPABDefinitionID(WORD id) {
    WORD own = 0;
    // The ID is compared only after one was found, so asking for ID 0 does not match a cell
    // without a definition.
    return GetFirstPABDefinitionID(&own) && own == id ? TRUE : FALSE;
}

int WYTableCellBody::HasPABReferenceID(WORD id) {
    WYRTObject reference;
    if (FirstOf(WYRTTYPE_PAB_REFERENCE, &reference)) return FALSE;
    return WYPABReference(reference).GetPABID() == id ? TRUE : FALSE;
}

// FALSE covers both a cell without a definition and a copy that failed. In the first case the
// caller's handle is not changed.
int WYTableCellBody::CopyFirstPABDefinition(WYRTObject* copy) {
    WYRTObject definition;
    if (FirstOf(WYRTTYPE_PAB_DEFINITION, &definition)) return FALSE;
    *copy = WYRTObject();
    return copy->Copy(definition) == 0 ? TRUE : FALSE;
}

// Puts the object directly behind the first paragraph mark, the place InitNewCell gives the
// definition.
int WYTableCellBody::InsertAfterParagraphMark(WYRTObject& object) {
    WYRTObject mark;
    if (FirstOf(WYRTTYPE_NEW_PARAGRAPH, &mark)) return FALSE;
    return mark.InsertNextSibling(&object) == 0 ? TRUE : FALSE;
}

// Hands the column's definition to the journal rather than closing it here, and leaves the caller
// a handle to it. With no definition the warning comes back and the journal is not used.
unsigned long WYTableCellBody::RemoveFirstPABDefinition(WYRTObject* definition, wy::EditJournal& journal) {
    WY_ASSERT_TEXT(Row == 0, "Row == 0", kModule);
    if (!definition) return wy::Report(WYERR_NULL_ARGUMENT);
    const unsigned long status = FirstOf(WYRTTYPE_PAB_DEFINITION, definition);
    if (status) return status;
    return journal.take(wy::RTAccess::Body(*definition), false);
}

// Inserts ahead of the first reference, which keeps a definition before the reference that names
// it.
unsigned long WYTableCellBody::InsertBeforeFirstPABReference(WYRTObject& object) {
    WY_ASSERT_TEXT(Row == 0, "Row == 0", kModule);
    if (object.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    WYRTObject reference;
    if (FirstOf(WYRTTYPE_PAB_REFERENCE, &reference)) return wy::Report(WYERR_CELL_WITHOUT_REFERENCE);
    return reference.InsertPreviousSibling(&object);
}

unsigned long WYTableCellBody::SetPABDefinitionMargins(WORD left, WORD right) {
    WYRTObject definition;
    // A row-0 cell without a definition gets a new one with these margins, so callers need not
    // check first.
    if (FirstOf(WYRTTYPE_PAB_DEFINITION, &definition)) return InsertNewPABDefinition(left, right);
    return static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition))->SetMargins(left, right);
}

unsigned long WYTableCellBody::InsertNewPABDefinition(WORD left, WORD right) {
    try {
        WYRTObject definition = NewColumnDefinition(left, right);
        WYRTObject mark;
        const unsigned long status = FirstOf(WYRTTYPE_NEW_PARAGRAPH, &mark);
        WY_ASSERT_TEXT(status != WYWARN_NOT_FOUND, "wystatus != WYWARN_NOT_FOUND", kModule);
        // The definition goes between the mark and the reference, the same order a new cell has.
        unsigned long inserted = mark.InsertNextSibling(&definition);
        if (inserted) return inserted;
        WYRTObject next;
        // The new definition must be followed directly by the cell's reference. Having no sibling
        // there is reported as corrupt.
        if (found(definition.GetNextSibling(&next)) || next.IsNull()) return wy::Report(WYERR_CORRUPT);
        WY_ASSERT_TEXT(next.IsType(WYRTTYPE_PAB_REFERENCE), "parRef.IsType(WYRTTYPE_PAB_REFERENCE)", kModule);
        // The definition has a new ID, so the cell's reference has to be pointed at it; otherwise
        // the text would not use these margins.
        return WYPABReference(next).SetPABID(static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition))->GetPABID());
    } catch (unsigned long status) {
        // Looking up the table's units can throw, and the callers of this method work with
        // returned statuses.
        return wy::Report(status);
    }
}

// ---- The handle ---------------------------------------------------------------------------------------

WY_RT_HANDLE(WYTableCell, WYRTContainer, WYRTTYPE_TABLE_CELL, true, WYCLASSID_WYTABLECELL)

WYTableCell::WYTableCell(WYTableCellBody* body) : WYRTContainer() {
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
}

WYTableCellBody* WYTableCell::GetTableCellBody() const {
    // The cast does not check the type, so the handle must refer to a cell. A null handle is
    // thrown here, which spares the callers below their own test.
    auto* body = static_cast<WYTableCellBody*>(GetRTObjectBody());
    if (!body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return body;
}

unsigned long WYTableCell::Append(const WYRTObject& object, WYRTObject* result) {
    return GetTableCellBody()->Append(object, result);
}

unsigned long WYTableCell::Append(const WYString& text, int newParagraphs) {
    return GetTableCellBody()->Append(text, newParagraphs);
}

unsigned long WYTableCell::GetRowIndex() const { return GetTableCellBody()->GetRow(); }
unsigned long WYTableCell::GetColumnIndex() const { return GetTableCellBody()->GetColumn(); }

unsigned long WYTableCell::GetTable(WYTable* table) const {
    // Both null cases are reported as a status before the body is fetched, because fetching it
    // from a null handle would throw.
    if (!table) return wy::Report(WYERR_NULL_ARGUMENT);
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    try {
        WYTableBody* parent = GetTableCellBody()->Table();
        if (!parent) return wy::Report(WYERR_CELL_WITHOUT_TABLE);
        *table = wy::RTAccess::Handle(parent);
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYTableCell::GetCDTableCell(CDTABLECELL* cell) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!cell) return wy::Report(WYERR_NULL_ARGUMENT);
    return GetTableCellBody()->ReadCell(cell);
}

namespace {

// Serves getters that return a record field directly and so can pass on a failed read only by
// throwing.
CDTABLECELL readCell(WYTableCellBody* body) {
    CDTABLECELL cell{};
    const unsigned long status = body->ReadCell(&cell);
    if (status) wy::Throw(status);
    return cell;
}

}  // namespace

WORD WYTableCell::GetBackgroundColor() const { return readCell(GetTableCellBody()).BackgroundColor; }

// Generates the four border methods of one edge. The getters return the value and throw on
// failure, while the setters return the body's status.
#define WY_CELL_EDGE(Name, Edge)                                                                           \
    WYTABLEBORDERTYPE WYTableCell::Get##Name##BorderType() const {                                         \
        WYTABLEBORDERTYPE type = WYTABLEBORDERTYPE_NONE;                                                   \
        const unsigned long status = GetTableCellBody()->GetBorderType(Edge, &type);                       \
        if (status) wy::Throw(status);                                                                     \
        return type;                                                                                       \
    }                                                                                                      \
    unsigned long WYTableCell::Get##Name##BorderWidth() const {                                            \
        unsigned long width = 0;                                                                           \
        const unsigned long status = GetTableCellBody()->GetBorderWidth(Edge, &width);                     \
        if (status) wy::Throw(status);                                                                     \
        return width;                                                                                      \
    }                                                                                                      \
    unsigned long WYTableCell::Set##Name##BorderType(WYTABLEBORDERTYPE type) {                             \
        return wy::WithBody<WYTableCellBody>(                                                              \
            *this, [&](WYTableCellBody* body) { return body->SetBorderType(Edge, type); });                \
    }                                                                                                      \
    unsigned long WYTableCell::Set##Name##BorderWidth(unsigned long width) {                               \
        return wy::WithBody<WYTableCellBody>(                                                              \
            *this, [&](WYTableCellBody* body) { return body->SetBorderWidth(Edge, width); });              \
    }

// The numbers index the mask and shift tables at the top, so they must keep the order left, right,
// top, bottom.
WY_CELL_EDGE(Left, 0)
WY_CELL_EDGE(Right, 1)
WY_CELL_EDGE(Top, 2)
WY_CELL_EDGE(Bottom, 3)

#undef WY_CELL_EDGE

unsigned long WYTableCell::SetBackgroundColor(WORD color) {
    return wy::WithBody<WYTableCellBody>(*this, [&](WYTableCellBody* body) { return body->SetBackgroundColor(color); });
}

unsigned long WYTableCell::SetTransparent(int transparent) {
    return wy::WithBody<WYTableCellBody>(*this, [&](WYTableCellBody* body) { return body->SetTransparent(transparent); });
}

void WYTableCell::SetCDTableCellRowSpan(BYTE span) {
    // SetRecordByte replaces one byte, which suits the span as a BYTE, and returns without writing
    // when the value is the same.
    const unsigned long status = GetTableCellBody()->SetRecordByte(offsetof(CDTABLECELL, RowSpan), span);
    if (status) wy::Throw(status);
}

void WYTableCell::SetCDTableCellColumnSpan(BYTE span) {
    const unsigned long status = GetTableCellBody()->SetRecordByte(offsetof(CDTABLECELL, ColumnSpan), span);
    if (status) wy::Throw(status);
}

void WYTableCell::SetCDTableCellFlags(BYTE flags) {
    // Replaces the whole flags byte, including CELLFLAG_BACKGROUND. A caller that wants to keep
    // the background state must include that bit in the value.
    const unsigned long status = GetTableCellBody()->SetRecordByte(offsetof(CDTABLECELL, Flags), flags);
    if (status) wy::Throw(status);
}
