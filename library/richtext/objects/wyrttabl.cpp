// Tables: the table-begin and table-end records, a new table of a given size, the cell lookup,
// spacing, left margin, automatic width, border style, outline and colours, the paragraph
// definitions a table must own before it changes them, and the table handle with its units.
#include "rthandles.h"
#include "rttables.h"

#include <cmath>

namespace {

// Turns the not-found warning into 0, so a search that finds nothing counts as success while other
// statuses pass through unchanged.
unsigned long found(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }

WYRTObject handleOf(WYRTObjectBody* body) { return wy::RTAccess::Handle(body); }

// Whether the body lies in the tree of a rich-text item.
bool inRichText(WYRTObjectBody* body) {
    // Climbs the parent links to the topmost node. A table with no parent is its own root and
    // gives false, and so does one whose root container has no rich-text body behind it.
    WYRTObjectBody* root = body;
    while (root->Parent()) root = root->Parent();
    return root != body && root->IsType(WYRTTYPE_BASE_CONTAINER) &&
           static_cast<WYRTBaseContainerBody*>(root)->GetRichTextBody() != nullptr;
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------------------

WYTableBody::WYTableBody() : WYRTContainerBody(static_cast<WORD>(0xA3)) { SetType(WYRTTYPE_TABLE); }

// Wraps a begin record that already exists in memory. The row and column counts are not read here;
// UpdateDimensions derives them from the cells.
WYTableBody::WYTableBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTContainerBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_TABLE);
}

// Sets limits and counts but creates no cells or begin record; Build does that and must follow.
// Zero rows or columns pass here, so the caller has to exclude them, as the WYTable constructor
// does.
WYTableBody::WYTableBody(unsigned long rows, unsigned long columns, WYUNITS units)
    : WYRTContainerBody(static_cast<WORD>(0xA3)) {
    SetType(WYRTTYPE_TABLE);
    if (rows > WYTABLE_MAX_ROWS) wy::Throw(WYERR_TOO_MANY_ROWS);
    if (columns > WYTABLE_MAX_COLS) wy::Throw(WYERR_TOO_MANY_COLUMNS);
    Rows = static_cast<std::uint32_t>(rows);
    Columns = static_cast<std::uint32_t>(columns);
    SetUnits(units);
}

// Writes the begin record, then the cells row by row, then the end record. That order matters: the
// lookups and position loops below depend on cells being stored in row-major order with the end
// record behind them. Failures are thrown, not returned.
void WYTableBody::Build() {
    // The second spacing pair stays zero from the initialiser, and TABLEFLAG_SECOND_SPACING makes
    // that pair the effective one. A new table therefore has spacing 0, while 40 and 60 fill the
    // first pair.
    CDTABLEBEGIN begin{};
    begin.LeftMargin = 1440;
    begin.HorizontalSpacing = 40;
    begin.VerticalSpacing = 60;
    begin.Flags = TABLEFLAG_AUTOMATIC_WIDTH | TABLEFLAG_SECOND_SPACING;
    unsigned long status = WriteBegin(begin);
    if (status) wy::Throw(status);
    // Shares 28800 twips equally, so Columns must not be zero. Three columns get 9600 each; a
    // remainder from the integer division is dropped.
    const DWORD width = 28800 / Columns;
    // Reads the spacing back from the stored record, so this must come after WriteBegin.
    const DWORD spacing = GetColumnSpacing();
    for (std::uint32_t r = 0; r < Rows; ++r) {
        // Each row starts again at the left margin plus one spacing. With three columns and
        // spacing 0 the cells span 1440 to 11040, 11040 to 20640 and 20640 to 30240.
        DWORD x = spacing + 1440;
        for (std::uint32_t c = 0; c < Columns; ++c) {
            auto* cell = new WYTableCellBody(r, c);
            const WYRTObject handle = handleOf(cell);
            // Goes through AppendChild because the table's own Append overloads refuse everything.
            status = AppendChild(handle);
            if (status) wy::Throw(status);
            cell->InitNewCell(x, x + width, width, kCellMargin);
            // Neighbouring cells are two spacings apart, one belonging to each cell.
            // RepositionCells and GetTableWidth count the gaps in the same way.
            x += width + 2 * spacing;
        }
    }
    auto* end = new WYRTObjectBody(static_cast<WORD>(0xA5));
    end->SetType(WYRTTYPE_TABLE_END);
    const WYRTObject endHandle = handleOf(end);
    CDTABLEEND record{};
    record.Signature = 0xA5;
    record.Length = static_cast<std::uint8_t>(ODSLength(_CDTABLEEND));
    // The end record is filled before it joins the tree, and it is appended after the last cell,
    // where ReadEnd looks first.
    status = end->WriteODS(_CDTABLEEND, &record, 0, 0);
    if (!status) status = AppendChild(endHandle);
    if (status) wy::Throw(status);
}

// Accepts a table as source and refuses when this table is closed. Units and counts live in the
// object and not in the begin record, so they are taken over here before the base class copies the
// rest.
unsigned long WYTableBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source || !source->IsType(WYRTTYPE_TABLE)) return wy::Report(WYERR_NOT_TABLE);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    auto* table = static_cast<WYTableBody*>(source);
    Units = table->Units;
    Rows = table->Rows;
    Columns = table->Columns;
    return WYRTContainerBody::CopyFrom(source, options);
}

// Content belongs in the cells, so the general ways of adding to a container all report
// WYERR_TABLE_APPEND.
unsigned long WYTableBody::Append(const WYRTObject&, WYRTObject*) { return wy::Report(WYERR_TABLE_APPEND); }
unsigned long WYTableBody::Append(const WYString&, int) { return wy::Report(WYERR_TABLE_APPEND); }
unsigned long WYTableBody::SetValue(const WYString&, int) { return wy::Report(WYERR_TABLE_APPEND); }

// Refuses a table directly inside a table, and a loose cell that would not be reflected in Rows
// and Columns.
int WYTableBody::CanInsertType(WYRTTYPE type) {
    return (type == WYRTTYPE_TABLE || type == WYRTTYPE_TABLE_CELL) ? FALSE : TRUE;
}

// Takes the counts from the last cell, which is enough because cells are in row-major order: a
// last cell at row 2, column 3 means 3 rows and 4 columns. Without a cell the old counts stay and
// the not-found warning is returned.
unsigned long WYTableBody::UpdateDimensions() {
    for (WYRTObjectBody* child = LastChild(); child; child = child->Previous()) {
        if (child->GetType() != WYRTTYPE_TABLE_CELL) continue;
        auto* cell = static_cast<WYTableCellBody*>(child);
        Rows = static_cast<std::uint32_t>(cell->GetRow() + 1);
        Columns = static_cast<std::uint32_t>(cell->GetColumn() + 1);
        return 0;
    }
    return WYWARN_NOT_FOUND;
}

WYUNITS WYTableBody::GetUnits() {
    // Resolves the default on first use and stores the result, so later calls on this table keep
    // giving the same unit.
    if (Units == WYUNITS_DEFAULT) Units = static_cast<std::uint8_t>(WYPABDefinitionBody::ResolveUnits(WYUNITS_DEFAULT));
    return static_cast<WYUNITS>(Units);
}

void WYTableBody::SetUnits(WYUNITS units) {
    Units = static_cast<std::uint8_t>(units == WYUNITS_DEFAULT ? WYPABDefinitionBody::ResolveUnits(units) : units);
}

// ---- Cells and records -----------------------------------------------------------------------------------

WYTableCellBody* WYTableBody::GetCell(unsigned long row, unsigned long column) {
    // Both indexes are zero-based and checked against the counts before the search. Since they are
    // unsigned, a caller passing Columns - 1 for a table without columns ends up with a range
    // error as well.
    if (row >= Rows) wy::Throw(WYERR_ROW_RANGE);
    if (column >= Columns) wy::Throw(WYERR_COLUMN_RANGE);
    // Starts from the nearer end of the child list. With 10 rows, rows 0 to 4 are searched
    // forwards and rows 5 to 9 backwards; both directions find the same cell.
    const bool forwards = row < Rows / 2;
    for (WYRTObjectBody* child = forwards ? FirstChild() : LastChild(); child;
         child = forwards ? child->Next() : child->Previous()) {
        if (child->GetType() != WYRTTYPE_TABLE_CELL) continue;
        auto* cell = static_cast<WYTableCellBody*>(child);
        if (cell->GetRow() == row && cell->GetColumn() == column) return cell;
    }
    // Reached when the indexes fit the counts but no such cell exists, meaning the counts and the
    // tree disagree.
    wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
}

// Collects the cells in sibling order into a separate list, so callers can change the contents of
// cells while looping. The pointers are borrowed from the tree and become stale once a cell is
// removed.
std::vector<WYTableCellBody*> WYTableBody::Cells() const {
    std::vector<WYTableCellBody*> cells;
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next())
        if (child->GetType() == WYRTTYPE_TABLE_CELL) cells.push_back(static_cast<WYTableCellBody*>(child));
    return cells;
}

unsigned long WYTableBody::ReadBegin(CDTABLEBEGIN* begin) { return ReadODS(_CDTABLEBEGIN, begin, 0); }

// Sets signature and length on a private copy, so callers may pass a record they built from zeros
// as well as one they read. Once the write succeeds the table is marked dirty.
unsigned long WYTableBody::WriteBegin(const CDTABLEBEGIN& begin) {
    CDTABLEBEGIN record = begin;
    record.Signature = 0xA3;
    record.Length = static_cast<std::uint8_t>(ODSLength(_CDTABLEBEGIN));
    const unsigned long status = WriteODS(_CDTABLEBEGIN, &record, 0, 0);
    if (status) return status;
    return SetDirty(TRUE);
}

unsigned long WYTableBody::ReadEnd(CDTABLEEND* end) {
    WYRTObjectBody* last = LastChild();
    // The end record is normally the last child. If something else follows it, the children are
    // searched backwards, and a table without one gives the not-found warning.
    if (!last || last->GetType() != WYRTTYPE_TABLE_END) {
        last = nullptr;
        for (WYRTObjectBody* child = LastChild(); child && !last; child = child->Previous())
            if (child->GetType() == WYRTTYPE_TABLE_END) last = child;
    }
    if (!last) return WYWARN_NOT_FOUND;
    return last->ReadODS(_CDTABLEEND, end, 0);
}

namespace {

// Throwing variant of ReadBegin, for getters that return a plain value and have no status to hand
// back.
CDTABLEBEGIN readBegin(WYTableBody* table) {
    CDTABLEBEGIN begin{};
    const unsigned long status = table->ReadBegin(&begin);
    if (status) wy::Throw(status);
    return begin;
}

// The flag decides which of the two stored spacing pairs is in force. Code that needs the real
// spacing must go through this helper and rowSpacing, because the first pair may hold a raised
// minimum instead.
DWORD columnSpacing(const CDTABLEBEGIN& b) {
    return (b.Flags & TABLEFLAG_SECOND_SPACING) ? b.SecondHorizontalSpacing : b.HorizontalSpacing;
}

DWORD rowSpacing(const CDTABLEBEGIN& b) {
    return (b.Flags & TABLEFLAG_SECOND_SPACING) ? b.SecondVerticalSpacing : b.VerticalSpacing;
}

}  // namespace

DWORD WYTableBody::GetColumnSpacing() { return columnSpacing(readBegin(this)); }
DWORD WYTableBody::GetRowSpacing() { return rowSpacing(readBegin(this)); }
DWORD WYTableBody::GetLeftMargin() { return readBegin(this).LeftMargin; }
int WYTableBody::GetAutomaticWidth() { return (readBegin(this).Flags & TABLEFLAG_AUTOMATIC_WIDTH) ? TRUE : FALSE; }

DWORD WYTableBody::GetTableWidth() {
    // Measures along row 0 and adds one spacing on each outer side. With three columns and spacing
    // 100, edges at 1540 and 30140 give 28600 + 200 = 28800, the same width as with spacing 0.
    const DWORD right = wy::CellRight(GetCell(0, Columns - 1));
    const DWORD left = wy::CellLeft(GetCell(0, 0));
    return right - left + 2 * GetColumnSpacing();
}

// ---- Keeping state for a failed edit ------------------------------------------------------------------------

void WYTableBody::KeepCounts(wy::EditJournal& journal) {
    // The roll-back step captures a handle and the old counts by value, and looks the body up
    // again when it runs, so it does not depend on the this pointer.
    const WYRTObject self = handleOf(this);
    journal.onRollBack([self, rows = Rows, columns = Columns] {
        auto* table = static_cast<WYTableBody*>(wy::RTAccess::Body(self));
        table->Rows = rows;
        table->Columns = columns;
    });
}

// Must be called before the changed record is written, since it saves whatever is stored at that
// moment.
void WYTableBody::KeepBegin(wy::EditJournal& journal) {
    const CDTABLEBEGIN saved = readBegin(this);
    const WYRTObject self = handleOf(this);
    journal.onRollBack([self, saved] {
        auto* table = static_cast<WYTableBody*>(wy::RTAccess::Body(self));
        // A closed table can no longer be written, so the restore is skipped for it.
        if (!table->IsClosed()) table->WriteBegin(saved);
    });
}

void WYTableBody::Place(WYTableCellBody* cell, WYRTObjectBody* neighbour, bool after, wy::EditJournal& journal) {
    const WYRTObject handle = handleOf(cell);
    const unsigned long status = after ? neighbour->InsertNextSibling(cell) : neighbour->InsertPreviousSibling(cell);
    if (status) wy::Throw(status);
    // The journal hears of the cell after the insertion succeeded; a failed insertion throws first
    // and leaves no entry for a cell that is not in the tree.
    journal.added(cell);
}

// ---- Spacing, margin, width ------------------------------------------------------------------------------------

unsigned long WYTableBody::SetRowSpacing(DWORD spacing) {
    // The limit is checked before the edit begins, so a refused value touches nothing. The value
    // reaching this point is in twips.
    if (spacing > WYTABLE_MAX_SPACING) return wy::Report(WYERR_SPACING);
    return Edit([&](wy::EditJournal&) -> unsigned long {
        CDTABLEBEGIN begin = readBegin(this);
        if (rowSpacing(begin) == spacing) return 0;
        if (begin.Flags & TABLEFLAG_SECOND_SPACING) {
            begin.SecondVerticalSpacing = static_cast<std::uint16_t>(spacing);
            // While the second pair is in force, the first never drops below 60: a spacing of 20
            // stores 20 and 60, a spacing of 100 stores 100 in both.
            begin.VerticalSpacing = static_cast<std::uint16_t>(std::max<DWORD>(spacing, 60));
        } else {
            begin.VerticalSpacing = static_cast<std::uint16_t>(spacing);
        }
        return WriteBegin(begin);
    });
}

unsigned long WYTableBody::SetColumnSpacing(DWORD spacing) {
    if (spacing > WYTABLE_MAX_SPACING) return wy::Report(WYERR_SPACING);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        CDTABLEBEGIN begin = readBegin(this);
        const DWORD old = columnSpacing(begin);
        // An unchanged value returns before the paragraph definitions are separated, so setting
        // the same spacing again does not renumber any IDs.
        if (old == spacing) return 0;
        // Moving cells can change paragraph definitions that another table refers to, so this
        // table must have its own before RepositionCells runs.
        unsigned long status = SeparatePABDefinitions(journal);
        if (status) return status;
        KeepBegin(journal);
        if (begin.Flags & TABLEFLAG_SECOND_SPACING) {
            begin.SecondHorizontalSpacing = static_cast<std::uint16_t>(spacing);
            begin.HorizontalSpacing = static_cast<std::uint16_t>(std::max<DWORD>(spacing, 40));
        } else {
            begin.HorizontalSpacing = static_cast<std::uint16_t>(spacing);
        }
        // The record has to be written before the cells move, because RepositionCells reads the
        // new spacing from it. The old spacing survives in the local variable and is passed along.
        status = WriteBegin(begin);
        if (status) return status;
        return RepositionCells(old, journal);
    });
}

// Lays the cells out again from the stored margin and spacing, keeping widths or, with automatic
// width, narrowing or widening them to hold the table's total width.
unsigned long WYTableBody::RepositionCells(DWORD oldSpacing, wy::EditJournal& journal) {
    const CDTABLEBEGIN begin = readBegin(this);
    const DWORD spacing = columnSpacing(begin);
    const bool automatic = (begin.Flags & TABLEFLAG_AUTOMATIC_WIDTH) != 0;
    DWORD x = 0;
    for (WYTableCellBody* cell : Cells()) {
        cell->Keep(journal);
        // Column 0 marks the start of a row and resets x. This relies on cells arriving in
        // row-major order, since x otherwise carries on from the cell before.
        if (cell->GetColumn() == 0) x = begin.LeftMargin + spacing;
        DWORD width = 0;
        unsigned long status = cell->GetWidth(&width);
        if (status) return status;
        // With automatic width the table keeps its width: the cells give up what the spacing
        // gains.
        if (automatic) {
            // The factor 2 covers the spacing on both sides of a cell. Going from 0 to 100 takes
            // 200 off each cell, so 9600 becomes 9400. The arithmetic is signed because a smaller
            // spacing gives a negative change that widens the cells.
            const long change = 2 * (static_cast<long>(spacing) - static_cast<long>(oldSpacing));
            const long narrowed = static_cast<long>(width) - change;
            // A cell must stay wider than its two inner margins together, or no room for content
            // would remain.
            if (narrowed <= static_cast<long>(2 * kCellMargin)) return wy::Report(WYERR_COLUMN_TOO_NARROW);
            width = static_cast<DWORD>(narrowed);
        }
        const DWORD right = x + width;
        status = cell->SetPositionsAndMargins(x, right, kCellMargin);
        // The not-found warning ends the whole pass with success rather than failing the edit; the
        // cells after this one are not visited.
        if (status == WYWARN_NOT_FOUND) return 0;
        if (status) return status;
        x = right + 2 * spacing;
    }
    return 0;
}

unsigned long WYTableBody::SetLeftMargin(DWORD margin) {
    // The margin is stored in a 16-bit field, so larger values would be cut off.
    if (margin > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        CDTABLEBEGIN begin = readBegin(this);
        // Measured before any cell moves, because ShiftCell needs the old total width to scale
        // from.
        const DWORD tableWidth = GetTableWidth();
        KeepBegin(journal);
        begin.LeftMargin = static_cast<std::uint16_t>(margin);
        unsigned long status = WriteBegin(begin);
        if (status) return status;
        const DWORD spacing = columnSpacing(begin);
        const bool automatic = (begin.Flags & TABLEFLAG_AUTOMATIC_WIDTH) != 0;
        const DWORD x0 = margin + spacing;
        const DWORD right = wy::CellRight(GetCell(0, Columns - 1));
        // With automatic width the right edge stays put, so the columns must fit between it and
        // the new start at an average of 720 twips or more. Three columns ending at 30240 allow a
        // start of up to 28080.
        if (automatic && static_cast<std::uint32_t>(right - 720 * Columns) < x0) return wy::Report(WYERR_LEFT_MARGIN);
        // The first cell already sits where the new margin puts it, so the record alone needed
        // writing. That is why this test comes after WriteBegin.
        if (wy::CellLeft(GetCell(0, 0)) - spacing == margin) return 0;
        // Scales the cells into the remaining room when the width is automatic. Moving the margin
        // from 1440 to 2880 with spacing 0 and a right edge of 30240 gives 27360 / 28800 = 0.95.
        // Without automatic width, or with a zero table width, the factor is 1.
        const double factor = automatic && tableWidth ? (static_cast<double>(right) - x0) / tableWidth : 1.0;
        DWORD x = x0;
        for (WYTableCellBody* cell : Cells()) {
            cell->Keep(journal);
            if (cell->GetColumn() == 0) x = x0;
            // x is passed by address and carried from one cell to the next within a row; the line
            // above resets it for each new row.
            status = cell->ShiftCell(&x, factor, spacing, kCellMargin, tableWidth, automatic);
            if (status) return status;
        }
        return 0;
    });
}

unsigned long WYTableBody::SetAutomaticWidth(int on) {
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        CDTABLEBEGIN begin = readBegin(this);
        // Both sides are reduced to true or false first, so any nonzero argument means on and an
        // unchanged setting returns without writing.
        if (((begin.Flags & TABLEFLAG_AUTOMATIC_WIDTH) != 0) == (on != 0)) return 0;
        KeepBegin(journal);
        begin.Flags = static_cast<std::uint16_t>(on ? (begin.Flags | TABLEFLAG_AUTOMATIC_WIDTH)
                                                    : (begin.Flags & ~TABLEFLAG_AUTOMATIC_WIDTH));
        unsigned long status = WriteBegin(begin);
        if (status) return status;
        const DWORD spacing = columnSpacing(begin);
        // Flipping the flag moves no cell, so the width measured here is still the one the
        // fractional widths are to be based on.
        const DWORD tableWidth = GetTableWidth();
        for (WYTableCellBody* cell : Cells()) {
            cell->Keep(journal);
            status = cell->UpdateFractionalWidth(on, spacing, tableWidth);
            if (status) return status;
        }
        return 0;
    });
}

// ---- Borders and colours ------------------------------------------------------------------------------------

WYTABLEBORDERSTYLE WYTableBody::GetBorderStyle() {
    // The styles are two flag bits in the begin record. If both were set, BIT4 would win, and with
    // neither the style is plain.
    const CDTABLEBEGIN begin = readBegin(this);
    if (begin.Flags & TABLEFLAG_BORDER_BIT4) return WYTABLEBORDERSTYLE_BIT4;
    if (begin.Flags & TABLEFLAG_BORDER_BIT8) return WYTABLEBORDERSTYLE_BIT8;
    return WYTABLEBORDERSTYLE_PLAIN;
}

unsigned long WYTableBody::SetBorderStyle(WYTABLEBORDERSTYLE style) {
    return Edit([&](wy::EditJournal& journal) { return BorderStyleSteps(style, journal); });
}

// Holds the steps without opening an edit of its own, so that SetBorderStyle and the style form of
// Outline can each run them inside their single edit and journal.
unsigned long WYTableBody::BorderStyleSteps(WYTABLEBORDERSTYLE style, wy::EditJournal& journal) {
    if (style != WYTABLEBORDERSTYLE_PLAIN && style != WYTABLEBORDERSTYLE_BIT4 && style != WYTABLEBORDERSTYLE_BIT8)
        return wy::Report(WYERR_INVALID_PARAMETER);
    unsigned long status = SeparatePABDefinitions(journal);
    if (status) return status;
    CDTABLEBEGIN begin = readBegin(this);
    // The style values double as flag bits: they are tested here and set below without
    // translation, so the enumeration and the TABLEFLAG constants must stay in step.
    if (begin.Flags & style) return 0;
    KeepBegin(journal);
    WYTABLEBORDERSTYLE previous = WYTABLEBORDERSTYLE_PLAIN;
    if (begin.Flags & TABLEFLAG_BORDER_BIT4) {
        begin.Flags &= static_cast<std::uint16_t>(~TABLEFLAG_BORDER_BIT4);
        previous = WYTABLEBORDERSTYLE_BIT4;
    }
    if (begin.Flags & TABLEFLAG_BORDER_BIT8) {
        begin.Flags &= static_cast<std::uint16_t>(~TABLEFLAG_BORDER_BIT8);
        previous = WYTABLEBORDERSTYLE_BIT8;
    }
    begin.Flags |= static_cast<std::uint16_t>(style);
    // Introduces the second pair with the old values, so the effective spacing does not change.
    // Column spacing 20 and row spacing 30 move to the second pair, while the first becomes 40 and
    // 60; with 100 and 30 the first becomes 100 and 100.
    if (!(begin.Flags & TABLEFLAG_SECOND_SPACING)) {
        begin.Flags |= TABLEFLAG_SECOND_SPACING;
        begin.SecondHorizontalSpacing = begin.HorizontalSpacing;
        begin.SecondVerticalSpacing = begin.VerticalSpacing;
        begin.HorizontalSpacing = std::max<std::uint16_t>(begin.SecondHorizontalSpacing, 40);
        // The first-form row spacing follows the column spacing, as stored tables have it.
        begin.VerticalSpacing = std::max<std::uint16_t>(begin.SecondHorizontalSpacing, 60);
    }
    status = WriteBegin(begin);
    if (status) return status;

    WYTableCellBody* first = GetCell(0, 0);
    WYRTObject definition;
    for (WYRTObjectBody* child = first->FirstChild(); child && definition.IsNull(); child = child->Next())
        if (child->GetType() == WYRTTYPE_PAB_DEFINITION) definition = handleOf(child);
    // The top-left cell must contain a paragraph definition, because its left margin is what makes
    // room for the border. This is checked even when no shift follows.
    if (definition.IsNull()) return wy::Report(WYERR_CORRUPT);
    first->Keep(journal);
    // Going from plain to a bordered style moves the margin 30 to the right, going back to plain
    // takes the 30 off again, and changing between the two bordered styles leaves it alone.
    int shift = 0;
    if (previous == WYTABLEBORDERSTYLE_PLAIN)
        shift = 30;
    else if (style == WYTABLEBORDERSTYLE_PLAIN)
        shift = -30;
    if (!shift) return 0;
    auto* body = static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition));
    CDPABDEFINITION d{};
    status = body->ReadDefinition(&d);
    if (status) return status;
    // Computed in a signed long so that a result below zero, such as 20 - 30, is caught before it
    // is stored in the 16-bit field.
    const long left = static_cast<long>(d.LeftMargin) + shift;
    if (left < 0 || left > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    d.LeftMargin = static_cast<std::uint16_t>(left);
    return body->WriteDefinition(&d, false);
}

unsigned long WYTableBody::Outline(WYTABLEBORDERTYPE type) {
    if (type < WYTABLEBORDERTYPE_NONE || type > WYTABLEBORDERTYPE_DOUBLE) return wy::Report(WYERR_INVALID_PARAMETER);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        for (WYTableCellBody* cell : Cells()) {
            cell->Keep(journal);
            // Passes the highest column and row index along, from which a cell can tell whether it
            // lies on the table's edge.
            const unsigned long status = cell->SetOutlineBorderTypes(Columns - 1, Rows - 1, type);
            if (status) return status;
        }
        return 0;
    });
}

unsigned long WYTableBody::Outline(WYTABLEBORDERSTYLE style) {
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        // The style change and the border widths share one journal, so a failure in a later cell
        // also concerns the style steps done here.
        unsigned long status = BorderStyleSteps(style, journal);
        if (status) return status;
        for (WYTableCellBody* cell : Cells()) {
            cell->Keep(journal);
            status = cell->KeepOutlineBorderWidths(Columns - 1, Rows - 1);
            if (status) return status;
        }
        return 0;
    });
}

unsigned long WYTableBody::SetBackgroundColor(WORD color) {
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        for (WYTableCellBody* cell : Cells()) {
            // Each cell is noted in the journal before it is changed, so a failure half-way
            // through can be undone for the cells already coloured.
            cell->Keep(journal);
            const unsigned long status = cell->SetBackgroundColor(color);
            if (status) return status;
        }
        return 0;
    });
}

unsigned long WYTableBody::SetTransparent() {
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        for (WYTableCellBody* cell : Cells()) {
            cell->Keep(journal);
            const unsigned long status = cell->SetTransparent(TRUE);
            if (status) return status;
        }
        return 0;
    });
}

// ---- Shared paragraph definitions ----------------------------------------------------------------------------

unsigned long WYTableBody::GetNextTable(WYTableBody** table) {
    *table = nullptr;
    // Returns 1 with the table set, 0 when there is no parent or no further table, and otherwise
    // an error status. Callers must therefore compare with 1 and not treat nonzero as failure.
    WYRTBaseContainerBody* parent = Parent();
    if (!parent) return 0;
    WYRTObject next;
    const unsigned long status = parent->FindNext(handleOf(this), WYRTTYPE_TABLE, &next);
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    *table = static_cast<WYTableBody*>(wy::RTAccess::Body(next));
    return 1;
}

unsigned long WYTableBody::GetPreviousTable(WYTableBody** table) {
    *table = nullptr;
    // Same return convention as GetNextTable, searching towards the start of the parent.
    WYRTBaseContainerBody* parent = Parent();
    if (!parent) return 0;
    WYRTObject previous;
    const unsigned long status = parent->FindPrevious(handleOf(this), WYRTTYPE_TABLE, &previous);
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    *table = static_cast<WYTableBody*>(wy::RTAccess::Body(previous));
    return 1;
}

int WYTableBody::HasPABDefinitionID(WORD id) {
    for (WYTableCellBody* cell : Cells())
        if (cell->HasPABDefinitionID(id)) return TRUE;
    return FALSE;
}

int WYTableBody::FirstCellReferencesPABID(WORD id) {
    // GetCell would throw on a table without cells; here such a table simply does not refer to the
    // ID.
    if (!Rows || !Columns) return FALSE;
    return GetCell(0, 0)->HasPABReferenceID(id);
}

// Copies the first definition of each row-0 cell into the matching cell of this table. The loop
// runs over the other table's columns, so this table needs at least as many or GetCell throws.
// Each copy is reported to the journal once it is in the tree.
void WYTableBody::CopyPABDefinitionsFrom(WYTableBody* other, wy::EditJournal& journal) {
    for (unsigned long c = 0; c < other->Columns; ++c) {
        WYRTObject copy;
        if (!other->GetCell(0, c)->CopyFirstPABDefinition(&copy)) wy::Throw(WYERR_RT_INVALID);
        if (!GetCell(0, c)->InsertAfterParagraphMark(copy)) wy::Throw(WYERR_RT_INVALID);
        journal.added(wy::RTAccess::Body(copy));
    }
}

// Gives each definition in the table a fresh ID and points the cells' references at it. Row 0 has
// to come first, because its IDs are remembered per column for later cells that have no definition
// of their own.
unsigned long WYTableBody::AssignNewPABIDs(wy::EditJournal& journal) {
    if (!inRichText(this)) return wy::Report(WYERR_RT_INVALID);
    WORD ids[WYTABLE_MAX_COLS] = {};
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        // The first child that is not a cell, normally the end record, finishes the work
        // successfully.
        if (child->GetType() != WYRTTYPE_TABLE_CELL) return 0;
        auto* cell = static_cast<WYTableCellBody*>(child);
        // Protects the fixed-size ids array, which the column number indexes both here and further
        // down.
        if (cell->GetColumn() >= WYTABLE_MAX_COLS) return wy::Report(WYERR_CORRUPT);
        cell->Keep(journal);
        WORD id = 0;
        WYRTObject definition;
        for (WYRTObjectBody* c = cell->FirstChild(); c && definition.IsNull(); c = c->Next())
            if (c->GetType() == WYRTTYPE_PAB_DEFINITION) definition = handleOf(c);
        if (!definition.IsNull()) {
            id = GetNewPABID();
            if (cell->GetRow() == 0) ids[cell->GetColumn()] = id;
            auto* body = static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition));
            if (cell->GetRow() != 0) {
                // Only row-0 definitions are noted by the cell; keep this one too.
                const WORD old = body->GetPABID();
                journal.onRollBack([definition, old] {
                    static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(definition))->SetPABID(old);
                });
            }
            const unsigned long status = body->SetPABID(id);
            if (status) return status;
        } else {
            // Without its own definition a cell uses the one from row 0 of its column: if cell (0,
            // 2) received ID 7, the reference in cell (1, 2) becomes 7 too.
            id = ids[cell->GetColumn()];
        }
        WYRTObject reference;
        for (WYRTObjectBody* c = cell->FirstChild(); c && reference.IsNull(); c = c->Next())
            if (c->GetType() == WYRTTYPE_PAB_REFERENCE) reference = handleOf(c);
        // The first reference in the cell is the one updated, and a cell without any is an error,
        // since nothing would tie it to its definition.
        if (reference.IsNull()) return wy::Report(WYERR_CELL_WITHOUT_REFERENCE);
        const unsigned long status = WYPABReference(reference).SetPABID(id);
        if (status) return status;
        // Something must follow every cell, if nothing else then the end record. Running out of
        // children here means the table is incomplete.
        if (!child->Next()) return wy::Report(WYERR_RT_INVALID);
    }
    return 0;
}

// Definitions are found by ID and can serve several tables, with the earlier table holding them.
// This leaves the table with definitions of its own, so changing them does not alter a neighbour.
// It may insert copies into this table or a later one, and records them in the journal.
unsigned long WYTableBody::SeparatePABDefinitions(wy::EditJournal& journal) {
    // Outside a rich-text item there is nothing to separate, and AssignNewPABIDs would report an
    // error there.
    if (!inRichText(this)) return 0;
    if (!Rows || !Columns) return wy::Report(WYERR_RT_INVALID);
    WORD id = 0;
    // This table holds the definitions. The nearest later table using the same ID receives copies
    // and keeps its references, while this table moves on to new IDs below.
    if (GetCell(0, 0)->GetFirstPABDefinitionID(&id)) {
        WYTableBody* table = this;
        for (;;) {
            WYTableBody* next = nullptr;
            const unsigned long status = table->GetNextTable(&next);
            // No later table refers to the ID, so nothing is shared and the present IDs can stay.
            // Other statuses are passed on as errors.
            if (status != 1) return found(status);
            if (next->FirstCellReferencesPABID(id)) {
                next->CopyPABDefinitionsFrom(this, journal);
                break;
            }
            table = next;
        }
    } else {
        const std::vector<WYTableCellBody*> cells = Cells();
        if (cells.empty()) wy::Throw(WYERR_RT_INVALID);
        // This table borrows its definitions, so the ID is taken from its first reference and the
        // holder is looked for among the earlier tables.
        cells.front()->GetFirstPABReferenceID(&id);
        WYTableBody* table = this;
        for (;;) {
            WYTableBody* previous = nullptr;
            const unsigned long status = table->GetPreviousTable(&previous);
            // A reference whose definition no earlier table holds cannot be resolved, so running
            // out of tables is an error here, unlike in the forward search.
            if (status == 0) return wy::Report(WYERR_RT_INVALID);
            if (status != 1) return status;
            if (previous->HasPABDefinitionID(id)) {
                // The copies go into row 0 of this table, where AssignNewPABIDs then renumbers
                // them and redirects the references, leaving the earlier table untouched.
                CopyPABDefinitionsFrom(previous, journal);
                break;
            }
            table = previous;
        }
    }
    // Reached after copies were made in either direction. The new IDs are what finally cuts the
    // link between the two tables.
    return AssignNewPABIDs(journal);
}

// ---- Paragraph repair around a table ------------------------------------------------------------------------

unsigned long WYTableBody::EnsureParagraphText(int before, int after, WYRTCursor* cursor) {
    // The calls below may throw a status as well as return one; the handler turns a thrown status
    // into a returned one.
    try {
        WYRTObject self = handleOf(this);
        unsigned long status = 0;
        // A paragraph mark must stand directly before the table. One that is already there is
        // kept, so repeated calls do not pile up marks on this side.
        if (before && (!Previous() || Previous()->GetType() != WYRTTYPE_NEW_PARAGRAPH)) {
            WYNewParagraph mark;
            mark.Create();
            status = self.InsertPreviousSibling(&mark);
            if (status) return status;
            WYRTObjectBody* earlier = wy::RTAccess::Body(mark)->Previous();
            // If the new mark would follow something that is neither an element nor a text run, an
            // empty run is put in front of it so the paragraph has text to end.
            if (earlier && !earlier->IsType(WYRTTYPE_ELEMENT) && !earlier->IsType(WYRTTYPE_STYLIZED_TEXT)) {
                WYRTObject run = WYStylizedText(WYString(""));
                status = mark.InsertPreviousSibling(&run);
                if (status) return status;
            }
        }
        if (after) {
            // Looks at the node directly behind the table, so it must run before the reference and
            // the mark are inserted there.
            if (!Next() || Next()->GetType() != WYRTTYPE_STYLIZED_TEXT) {
                status = InsertEmptyRun(true, cursor);
                if (status) return status;
            }
            // Both insertions go directly behind the table, so they are made in reverse: first the
            // reference, then the mark, which ends up between the table and the reference. Unlike
            // the side before the table, this happens on every call with after set.
            WYRTObject reference = WYPABReference(1);
            status = self.InsertNextSibling(&reference);
            if (status) return status;
            WYNewParagraph mark;
            mark.Create();
            status = self.InsertNextSibling(&mark);
            if (status) return status;
        }
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- The handle ---------------------------------------------------------------------------------------

WY_RT_HANDLE(WYTable, WYRTContainer, WYRTTYPE_TABLE, true, WYCLASSID_WYTABLE)

WYTable::WYTable(WYTableBody* body) : WYRTContainer() { WYRTObject::operator=(static_cast<WYRTObjectBody*>(body)); }

WYTable::WYTable(DWORD rows, DWORD columns) : WYRTContainer() {
    wy::RequireStarted();
    // Rejects zero here because Build divides by the column count. The upper limits are left to
    // the body's constructor.
    if (rows == 0 || columns == 0) wy::Throw(WYERR_INVALID_PARAMETER);
    auto* body = new WYTableBody(rows, columns, WYUNITS_DEFAULT);
    // The handle takes hold of the body before Build runs, since Build can throw part-way through.
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
    body->Build();
}

WYTableBody* WYTable::GetTableBody() const {
    auto* body = static_cast<WYTableBody*>(GetRTObjectBody());
    // An empty handle ends in an exception here, so callers can use the returned pointer without
    // testing it.
    if (!body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return body;
}

WYTableCell WYTable::operator()(DWORD row, DWORD column) const {
    return WYTableCell(GetTableBody()->GetCell(row, column));
}

unsigned long WYTable::Append(const WYRTObject&, WYRTObject*) { return wy::Report(WYERR_TABLE_APPEND); }
unsigned long WYTable::Append(const WYString&, int) { return wy::Report(WYERR_TABLE_APPEND); }
unsigned long WYTable::SetValue(const WYString&, int) { return wy::Report(WYERR_TABLE_APPEND); }

// Turns stored twips into the table's unit at 1440 twips to the inch: 2160 becomes 1.5 inches,
// 3.81 centimetres or 2160 twips.
double WYTable::Convert(DWORD twips) const {
    switch (GetTableBody()->GetUnits()) {
    case WYUNITS_INCHES:
        return twips / 1440.0;
    case WYUNITS_CENTIMETERS:
        return twips * 2.54 / 1440.0;
    case WYUNITS_TWIPS:
        return twips;
    // GetUnits has already resolved the default, so a value arriving here matches none of the
    // known units.
    default:
        wy::Throw(WYERR_CORRUPT);
    }
}

DWORD WYTable::Convert(const double& value) const {
    // Written as a negated comparison so that a NaN is refused together with negative values.
    if (!(value >= 0)) wy::Throw(WYERR_INVALID_PARAMETER);
    switch (GetTableBody()->GetUnits()) {
    case WYUNITS_INCHES:
        // The limits keep the result within 16 bits: 45 inches are 64800 twips, and 115
        // centimetres come to 65197.
        if (value > 45) wy::Throw(WYERR_INVALID_PARAMETER);
        // Adding 0.5 before truncating rounds to the nearest twip, so a product that lands just
        // below a whole number is not cut down by one.
        return static_cast<DWORD>(std::trunc(value * 1440 + 0.5));
    case WYUNITS_CENTIMETERS:
        if (value > 115) wy::Throw(WYERR_INVALID_PARAMETER);
        return static_cast<DWORD>(std::trunc(value / 2.54 * 1440 + 0.5));
    case WYUNITS_TWIPS:
        if (value > 65535) wy::Throw(WYERR_INVALID_PARAMETER);
        // Twips are not rounded: 99.9 becomes 99.
        return static_cast<DWORD>(std::trunc(value));
    default:
        wy::Throw(WYERR_CORRUPT);
    }
}

DWORD WYTable::GetRowCount() const { return GetTableBody()->GetRowCount(); }
DWORD WYTable::GetColumnCount() const { return GetTableBody()->GetColumnCount(); }
WYUNITS WYTable::GetUnits() const { return GetTableBody()->GetUnits(); }

unsigned long WYTable::SetUnits(WYUNITS units) {
    // The range test relies on the enumeration running from inches to the default value. The
    // default is allowed, and the body resolves it when storing.
    if (units < WYUNITS_INCHES || units > WYUNITS_DEFAULT) return wy::Report(WYERR_INVALID_PARAMETER);
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) -> unsigned long {
        // Changes how sizes are read and reported through this handle; the stored twips are not
        // touched.
        body->SetUnits(units);
        return 0;
    });
}

double WYTable::GetColumnSpacing() const { return Convert(GetTableBody()->GetColumnSpacing()); }
double WYTable::GetRowSpacing() const { return Convert(GetTableBody()->GetRowSpacing()); }
double WYTable::GetLeftMargin() const { return Convert(GetTableBody()->GetLeftMargin()); }

unsigned long WYTable::SetColumnSpacing(const double& spacing) {
    // The value is converted with the table's present units inside the WithBody call, so an
    // exception from Convert takes the same path as one from the body.
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->SetColumnSpacing(Convert(spacing)); });
}

unsigned long WYTable::SetRowSpacing(const double& spacing) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->SetRowSpacing(Convert(spacing)); });
}

unsigned long WYTable::SetLeftMargin(const double& margin) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->SetLeftMargin(Convert(margin)); });
}

int WYTable::GetAutomaticWidth() const { return GetTableBody()->GetAutomaticWidth(); }

unsigned long WYTable::SetAutomaticWidth(int on) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->SetAutomaticWidth(on); });
}

WYTABLEBORDERSTYLE WYTable::GetBorderStyle() const { return GetTableBody()->GetBorderStyle(); }

unsigned long WYTable::SetBorderStyle(WYTABLEBORDERSTYLE style) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->SetBorderStyle(style); });
}

unsigned long WYTable::Outline(WYTABLEBORDERTYPE type) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->Outline(type); });
}

unsigned long WYTable::Outline(WYTABLEBORDERSTYLE style) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->Outline(style); });
}

unsigned long WYTable::SetBackgroundColor(WORD color) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->SetBackgroundColor(color); });
}

unsigned long WYTable::SetTransparent() {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->SetTransparent(); });
}

unsigned long WYTable::GetCDTableBegin(CDTABLEBEGIN* record) const {
    if (!record) return wy::Report(WYERR_NULL_ARGUMENT);
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->ReadBegin(record); });
}

unsigned long WYTable::GetCDTableEnd(CDTABLEEND* record) const {
    // A table without an end record gives the not-found warning from ReadEnd, not an error of its
    // own.
    if (!record) return wy::Report(WYERR_NULL_ARGUMENT);
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->ReadEnd(record); });
}

unsigned long WYTable::AppendRows(DWORD count) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->AppendRows(count); });
}

unsigned long WYTable::AppendColumns(DWORD count) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->AppendColumns(count); });
}

unsigned long WYTable::InsertRows(DWORD position, DWORD count) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->InsertRows(position, count); });
}

unsigned long WYTable::InsertColumns(DWORD position, DWORD count) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->InsertColumns(position, count); });
}

unsigned long WYTable::DeleteRows(DWORD first, DWORD count) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->DeleteRows(first, count); });
}

unsigned long WYTable::DeleteColumns(DWORD first, DWORD count) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->DeleteColumns(first, count); });
}

unsigned long WYTable::SetColumnWidth(DWORD column, const double& width) {
    // The width is given in the table's units and handed to the body in twips.
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->SetColumnWidth(column, Convert(width)); });
}

double WYTable::GetColumnWidth(DWORD column) const {
    DWORD width = 0;
    const unsigned long status = GetTableBody()->GetColumnWidth(column, &width);
    // The return value carries the width, so a failure has to be thrown.
    if (status) wy::Throw(status);
    return Convert(width);
}

unsigned long WYTable::SetFractionalColumnWidth(DWORD column, const double& width) {
    return wy::WithBody<WYTableBody>(*this, [&](WYTableBody* body) { return body->SetFractionalColumnWidth(column, Convert(width)); });
}

double WYTable::GetFractionalColumnWidth(DWORD column) const {
    WYTableBody* body = GetTableBody();
    // Checked before GetCell, which tests the row first, so a bad column is reported as a column
    // error even when the table has no rows.
    if (column >= body->GetColumnCount()) wy::Throw(WYERR_COLUMN_RANGE);
    // The row-0 cell stands for the whole column, and its width is converted from twips like the
    // other sizes.
    return Convert(static_cast<DWORD>(body->GetCell(0, column)->GetFractionalWidth()));
}

