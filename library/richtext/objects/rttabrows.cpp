// Rows and columns of a table: appending, inserting and deleting them, and column widths. Each
// edit keeps the cells in row order with matching indexes and positions, keeps the row-0 cell
// of every column holding the column's paragraph definition, and puts the table back as it
// was when it fails part-way.
#include "rtobjects.h"
#include "rttables.h"

#include <cmath>

namespace {

// Turns a failing status into a throw, so that nested loops can stop at the first failure without
// carrying a status outwards.
void check(unsigned long status) {
    if (status) wy::Throw(status);
}

// The checks of a deletion of count rows (or columns) from first out of total, before any change.
unsigned long deletionCheck(unsigned long first, unsigned long count, unsigned long total, unsigned long outOfRange) {
    // The order decides which error is given. With 5 rows, first 5 is out of range, first 0 with
    // count 5 or 7 is a deletion of everything, first 3 with count 3 runs past the end, and first
    // 3 with count 2 passes.
    if (count == 0) return WYERR_ZERO_ROWS_COLUMNS;
    if (first >= total) return outOfRange;
    if (first == 0 && count >= total) return WYERR_DELETE_ALL;
    if (first + count > total) return WYERR_DELETE_PAST_END;
    return 0;
}

// The checks of an addition of count rows (or columns) to total, before any change.
unsigned long additionCheck(unsigned long count, unsigned long total, unsigned long most, unsigned long tooMany) {
    // Reaching the limit exactly is allowed; only a sum above it is refused.
    if (count == 0) return WYERR_ZERO_ROWS_COLUMNS;
    if (count + total > most) return tooMany;
    return 0;
}

}  // namespace

// Must run before an edit changes the indexes or positions of existing cells, so that the journal
// holds their earlier state.
void WYTableBody::KeepCells(wy::EditJournal& journal) {
    for (WYTableCellBody* cell : Cells()) cell->Keep(journal);
}

// Common start of the edits that move cells sideways. The cells are kept before the paragraph
// definitions are separated, and the table's width, spacing and automatic setting are read while
// no cell has moved yet, so the callers calculate from the old layout.
WYTableBody::ColumnEdit WYTableBody::BeginColumnEdit(wy::EditJournal& journal) {
    KeepCells(journal);
    check(SeparatePABDefinitions(journal));
    return ColumnEdit{GetTableWidth(), GetColumnSpacing(), GetAutomaticWidth()};
}

// Reads the paragraph reference of each column from row 0. New cells are given the same IDs, so a
// new row follows the paragraph definitions its columns already use.
std::vector<WORD> WYTableBody::ColumnIDs() {
    std::vector<WORD> ids(Columns, 0);
    for (unsigned long c = 0; c < Columns; ++c) check(GetCell(0, c)->GetFirstPABReferenceID(&ids[c]));
    return ids;
}

// ---- Rows ---------------------------------------------------------------------------------------------

unsigned long WYTableBody::AppendRows(unsigned long count) {
    if (const unsigned long refused = additionCheck(count, Rows, WYTABLE_MAX_ROWS, WYERR_ROWS_EXCEED))
        return wy::Report(refused);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        // The row-0 cells serve as templates, so the new cells of a column start from the cell
        // record of that column's first row.
        std::vector<CDTABLECELL> templates(Columns);
        for (unsigned long c = 0; c < Columns; ++c) check(GetCell(0, c)->ReadCell(&templates[c]));
        const std::vector<WORD> ids = ColumnIDs();
        const std::vector<WYTableCellBody*> cells = Cells();
        if (cells.empty()) return wy::Report(WYERR_RT_INVALID);
        WYRTObjectBody* previous = cells.back();
        // Each new cell goes behind the one made before it, which keeps the row order. With 3 rows
        // and a count of 2, rows 3 and 4 are made, starting behind the old last cell.
        for (unsigned long r = Rows; r < Rows + count; ++r) {
            for (unsigned long c = 0; c < Columns; ++c) {
                auto* cell = new WYTableCellBody(r, c, templates[c]);
                Place(cell, previous, true, journal);
                // No definition is passed, only the ID: the definition stays in row 0 and the new
                // cells refer to it.
                cell->InitCellContents(WYRTObject(), &ids[c]);
                previous = cell;
            }
        }
        // Raised only after the loop, because both loop bounds are built from the old number of
        // rows.
        Rows += static_cast<std::uint32_t>(count);
        return 0;
    });
}

unsigned long WYTableBody::InsertRows(unsigned long position, unsigned long count) {
    if (const unsigned long refused = additionCheck(count, Rows, WYTABLE_MAX_ROWS, WYERR_ROWS_EXCEED))
        return wy::Report(refused);
    if (position >= Rows) return wy::Report(WYERR_ROW_RANGE);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        KeepCells(journal);
        // Definitions move into the new row 0: the table must own them first.
        if (position == 0) check(SeparatePABDefinitions(journal));
        std::vector<CDTABLECELL> templates(Columns);
        for (unsigned long c = 0; c < Columns; ++c) check(GetCell(0, c)->ReadCell(&templates[c]));
        // The IDs are read while row 0 still has its definitions; below, an insertion at position
        // 0 takes them out.
        const std::vector<WORD> ids = ColumnIDs();
        std::vector<WYRTObject> definitions(Columns);
        if (position == 0) {
            for (unsigned long c = 0; c < Columns; ++c) {
                const unsigned long status = GetCell(0, c)->RemoveFirstPABDefinition(&definitions[c], journal);
                // A column without a definition is no failure: its entry stays null and its new
                // cell gets only the ID.
                if (status && status != WYWARN_NOT_FOUND) return status;
            }
        }
        WYTableCellBody* current = GetCell(position, 0);
        // This list is taken before the new cells are placed, so the renumbering below touches old
        // cells only.
        const std::vector<WYTableCellBody*> cells = Cells();
        for (unsigned long r = position; r < position + count; ++r) {
            for (unsigned long c = 0; c < Columns; ++c) {
                auto* cell = new WYTableCellBody(r, c, templates[c]);
                // All new cells go directly before the same old cell, so they stand in the order
                // in which they are made.
                Place(cell, current, false, journal);
                // Row 0 is among the new rows only when position is 0. Its cells then take over
                // the definitions; the other new rows just refer to them.
                cell->InitCellContents(r == 0 ? definitions[c] : WYRTObject(), &ids[c]);
            }
        }
        // Cells are in row order, so everything from current onwards moves down. Inserting 2 rows
        // at position 1 leaves row 0 alone and turns old row 1 into row 3.
        bool shifting = false;
        for (WYTableCellBody* cell : cells) {
            if (cell == current) shifting = true;
            if (shifting) check(cell->SetRowIndex(cell->GetRow() + count));
        }
        Rows += static_cast<std::uint32_t>(count);
        return 0;
    });
}

unsigned long WYTableBody::DeleteRows(unsigned long first, unsigned long count) {
    if (const unsigned long refused = deletionCheck(first, count, Rows, WYERR_ROW_RANGE)) return wy::Report(refused);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        KeepCells(journal);
        if (first == 0) check(SeparatePABDefinitions(journal));
        WORD id = 0;
        // The cell at row 0, column 0 decides for the whole row whether there are definitions to
        // rescue, and this matters only when row 0 is deleted.
        const bool moveDefinitions = first == 0 && GetCell(0, 0)->GetFirstPABDefinitionID(&id);
        std::vector<WYRTObject> definitions(Columns);
        std::vector<WYTableCellBody*> remaining;
        for (WYTableCellBody* cell : Cells()) {
            const unsigned long row = cell->GetRow();
            if (row < first || row >= first + count) {
                // Cells below the deleted rows are collected and renumbered after the removal;
                // cells above need no change. Deleting 2 rows from row 1 of 6 turns rows 3, 4 and
                // 5 into 1, 2 and 3.
                if (row >= first + count) remaining.push_back(cell);
                continue;
            }
            if (row == 0 && moveDefinitions) {
                // The definition must come out before its cell is taken, or it would leave the
                // table with the cell while later rows still refer to it.
                const unsigned long status = cell->RemoveFirstPABDefinition(&definitions[cell->GetColumn()], journal);
                if (status && status != WYWARN_NOT_FOUND) return status;
            }
            check(journal.take(cell, true));
        }
        for (WYTableCellBody* cell : remaining) {
            const unsigned long row = cell->GetRow() - count;
            check(cell->SetRowIndex(row));
            WYRTObject& definition = definitions[cell->GetColumn()];
            // The cell that becomes row 0 receives its column's definition ahead of its first
            // reference, restoring the rule that row 0 holds the definitions.
            if (row == 0 && !definition.IsNull()) check(cell->InsertBeforeFirstPABReference(definition));
        }
        Rows -= static_cast<std::uint32_t>(count);
        return 0;
    });
}

// ---- Columns ------------------------------------------------------------------------------------------

unsigned long WYTableBody::AppendColumns(unsigned long count) {
    if (const unsigned long refused = additionCheck(count, Columns, WYTABLE_MAX_COLS, WYERR_COLUMNS_EXCEED))
        return wy::Report(refused);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        const auto [tableWidth, spacing, automatic] = BeginColumnEdit(journal);
        // Keeps the index of the old last column, since Columns is raised before the loop that
        // looks for it.
        const unsigned long last = Columns - 1;
        // Each new column is counted at the last column's width. With a table width of 6000, a
        // last column of 2000 and one new column, the factor is 6000 / 8000 = 0.75, so that column
        // shrinks to 1500 and the new one is also 1500.
        const DWORD lastWidth = wy::CellWidth(GetCell(0, last));
        // The old columns shrink so that the table keeps its width.
        const double factor = static_cast<double>(tableWidth) / (tableWidth + static_cast<double>(count) * lastWidth);
        const std::vector<WYTableCellBody*> cells = Cells();
        if (cells.empty()) return wy::Report(WYERR_RT_INVALID);
        const DWORD x0 = wy::CellLeft(cells.front());
        Columns += static_cast<std::uint32_t>(count);
        DWORD x = x0;
        for (WYTableCellBody* cell : cells) {
            // x is the left edge of the next cell and runs along one row, so it returns to the
            // table's left edge at each column 0.
            if (cell->GetColumn() == 0) x = x0;
            check(cell->ShiftCell(&x, factor, spacing, kCellMargin, tableWidth, automatic));
            if (cell->GetColumn() != last) continue;
            // Read after ShiftCell has scaled the cell, so the new columns copy the shrunken width
            // and need no scaling of their own.
            const DWORD width = wy::CellWidth(cell);
            const DWORD fractional = cell->GetFractionalWidth();
            WYRTObjectBody* previous = cell;
            for (unsigned long k = 1; k <= count; ++k) {
                auto* added = new WYTableCellBody(cell->GetRow(), last + k);
                Place(added, previous, true, journal);
                added->InitNewCell(x, x + width, fractional, kCellMargin);
                // Neighbouring cells lie two spacings apart: with a width of 1500 and a spacing of
                // 100, the next cell starts 1700 further on.
                x += width + 2 * spacing;
                previous = added;
            }
        }
        return 0;
    });
}

unsigned long WYTableBody::InsertColumns(unsigned long position, unsigned long count) {
    if (position >= Columns) return wy::Report(WYERR_COLUMN_RANGE);
    if (const unsigned long refused = additionCheck(count, Columns, WYTABLE_MAX_COLS, WYERR_COLUMNS_EXCEED))
        return wy::Report(refused);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        const auto [tableWidth, spacing, automatic] = BeginColumnEdit(journal);
        // Only a table of automatic width scales its columns to make room. Otherwise the factor is
        // 1.0 and the columns keep their widths.
        const double factor =
            automatic ? static_cast<double>(tableWidth) /
                            (tableWidth + static_cast<double>(count) * wy::CellWidth(GetCell(0, position)))
                      : 1.0;
        const DWORD x0 = wy::CellLeft(GetCell(0, 0));
        const std::vector<WYTableCellBody*> cells = Cells();
        Columns += static_cast<std::uint32_t>(count);
        DWORD x = x0;
        // Counts the columns of the current row with the new ones included. Inserting 2 columns at
        // position 1 of 3 keeps column 0, numbers the new cells 1 and 2, and turns old columns 1
        // and 2 into 3 and 4.
        unsigned long index = 0;
        for (WYTableCellBody* cell : cells) {
            const unsigned long column = cell->GetColumn();
            if (column == 0) {
                x = x0;
                index = 0;
            }
            if (column == position) {
                // The old cell has not been shifted yet, so its width is scaled here. Adding 0.5
                // before truncating rounds to the nearest whole: 1001 at 0.75 is 750.75 and
                // becomes 751.
                const auto width = static_cast<DWORD>(std::trunc(wy::CellWidth(cell) * factor + 0.5));
                const auto fractional = static_cast<DWORD>(std::trunc(cell->GetFractionalWidth() * factor + 0.5));
                for (unsigned long k = 0; k < count; ++k) {
                    auto* added = new WYTableCellBody(cell->GetRow(), index);
                    Place(added, cell, false, journal);
                    added->InitNewCell(x, x + width, fractional, kCellMargin);
                    x += width + 2 * spacing;
                    ++index;
                }
            }
            // Cells left of position already have the right index; index has counted the new cells
            // by now, so it is the old cell's new number.
            if (column >= position) check(cell->SetColumnIndex(index));
            check(cell->ShiftCell(&x, factor, spacing, kCellMargin, tableWidth, automatic));
            ++index;
        }
        return 0;
    });
}

unsigned long WYTableBody::DeleteColumns(unsigned long first, unsigned long count) {
    if (const unsigned long refused = deletionCheck(first, count, Columns, WYERR_COLUMN_RANGE))
        return wy::Report(refused);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        const auto [tableWidth, spacing, automatic] = BeginColumnEdit(journal);
        double factor = 1.0;
        // The removed width runs from the left edge of the first deleted column to the right edge
        // of the last, including the gaps between them. Removing 1500 from 6000 gives 6000 / 4500,
        // about 1.33. If nothing would be left, the factor stays 1.0, which avoids a zero or
        // negative divisor.
        if (automatic) {
            const double removed =
                static_cast<double>(wy::CellRight(GetCell(0, first + count - 1))) - wy::CellLeft(GetCell(0, first));
            // The remaining columns grow so that the table keeps its width.
            if (tableWidth > removed) factor = tableWidth / (tableWidth - removed);
        }
        DWORD x = 0;
        for (WYTableCellBody* cell : Cells()) {
            const unsigned long column = cell->GetColumn();
            // Read even when column 0 itself is deleted, so the first remaining cell starts at the
            // row's old left edge.
            if (column == 0) x = wy::CellLeft(cell);
            // x does not advance for a removed cell, so the next remaining cell closes the gap.
            if (column >= first && column < first + count) {
                check(journal.take(cell, true));
                continue;
            }
            check(cell->ShiftCell(&x, factor, spacing, kCellMargin, tableWidth, automatic));
            if (column >= first + count) check(cell->SetColumnIndex(column - count));
        }
        Columns -= static_cast<std::uint32_t>(count);
        return 0;
    });
}

// ---- Column widths -----------------------------------------------------------------------------------------

unsigned long WYTableBody::GetColumnWidth(unsigned long column, DWORD* width) {
    if (column >= Columns) return wy::Report(WYERR_COLUMN_RANGE);
    try {
        // The row-0 cell stands for the whole column.
        return GetCell(0, column)->GetWidth(width);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYTableBody::SetColumnWidth(unsigned long column, DWORD width) {
    if (column >= Columns) return wy::Report(WYERR_COLUMN_RANGE);
    if (width > WYTABLE_MAX_SPACING) return wy::Report(WYERR_SPACING);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        const auto [tableWidth, spacing, automatic] = BeginColumnEdit(journal);
        if (automatic) {
            if (width > tableWidth) return wy::Report(WYERR_COLUMN_WIDER_THAN_TABLE);
            // The other columns must keep an average of at least 360 after rounding. With a table
            // width of 3000 and 4 columns, a width of 1950 leaves 350 each and is refused, while
            // 1920 leaves exactly 360 and passes. A single column has no others to protect and
            // would divide by zero.
            if (Columns > 1 &&
                std::trunc(static_cast<double>(tableWidth - width) / (Columns - 1) + 0.5) < 360)
                return wy::Report(WYERR_COLUMN_LEAVES_TOO_LITTLE);
        }
        const DWORD old = wy::CellWidth(GetCell(0, column));
        const DWORD x0 = GetLeftMargin() + spacing;
        // The other columns share the change in proportion. Widening a column from 2000 to 3000 in
        // a table of 6000 gives 3000 / 4000 = 0.75 for the rest. A column as wide as the table
        // would make the divisor zero, so the factor is then 1.0.
        const double factor = automatic && tableWidth != old
                                  ? (static_cast<double>(tableWidth) - width) / (static_cast<double>(tableWidth) - old)
                                  : 1.0;
        DWORD x = x0;
        for (WYTableCellBody* cell : Cells()) {
            if (cell->GetColumn() == 0) x = x0;
            if (cell->GetColumn() == column) {
                // The chosen column gets exactly the requested width in every row; the other cells
                // are scaled and moved to follow it.
                check(cell->SetCellPositions(x, x + width, spacing, kCellMargin, tableWidth, automatic));
                x += width + 2 * spacing;
            } else {
                check(cell->ShiftCell(&x, factor, spacing, kCellMargin, tableWidth, automatic));
            }
        }
        return 0;
    });
}

unsigned long WYTableBody::SetFractionalColumnWidth(unsigned long column, DWORD width) {
    try {
        // This comes before the range checks, so a table without automatic width answers with the
        // warning even for a column that does not exist, and nothing is changed.
        if (!GetAutomaticWidth()) return WYWARN_FRACTIONAL_NO_OP;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    if (column >= Columns) return wy::Report(WYERR_COLUMN_RANGE);
    if (width > WYTABLE_MAX_FRACTIONAL_WIDTH) return wy::Report(WYERR_FRACTIONAL_WIDTH);
    return Edit([&](wy::EditJournal& journal) -> unsigned long {
        // Only fractional widths change here, not positions or definitions, so keeping the cells
        // is enough and BeginColumnEdit is not needed.
        KeepCells(journal);
        const DWORD tableWidth = GetTableWidth();
        const WORD old = GetCell(0, column)->GetFractionalWidth();
        // Both comparisons keep the factor below positive and its divisor above zero. With a table
        // width of 6000, going from 2000 to 3000 scales the others by 0.75; a width of 6000 would
        // leave them nothing and is refused.
        if (tableWidth <= width || tableWidth <= old) return wy::Report(WYERR_FRACTIONAL_WIDTH);
        // The other columns share what the column leaves of the table's width.
        const double factor = (static_cast<double>(tableWidth) - width) / (static_cast<double>(tableWidth) - old);
        for (WYTableCellBody* cell : Cells()) {
            const unsigned long status =
                cell->GetColumn() == column ? cell->SetFractionalWidth(width) : cell->ScaleFractionalWidth(factor);
            if (status) return status;
        }
        return 0;
    });
}
