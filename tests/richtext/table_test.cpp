// Tables: a new table's records and layout, the limits and unit conversions, cells and their
// borders and colours, the text of a table, parse and write round trips, and the row and
// column edits, which keep cells, indexes and paragraph definitions consistent and leave the
// table as it was when they fail.
#include "rtfixture.h"
#include "rttables.h"

using namespace rt;

namespace {

// The cast is unchecked, so the handle must hold a table. The pointer goes straight to the body,
// which lets a test read records that the handle's own methods do not expose.
WYTableBody* bodyOf(const WYRTObject& table) { return static_cast<WYTableBody*>(wy::RTAccess::Body(table)); }

// The helper returns a value, so it can only use the non-fatal EXPECT. The record starts zeroed,
// so a failed read is reported and the caller goes on with defined fields.
CDTABLECELL recordOf(WYTableCellBody* cell) {
    CDTABLECELL c{};
    EXPECT_EQ(cell->ReadCell(&c), 0UL);
    return c;
}

// Looks only at the cell's direct children and returns the first definition, or null when there is
// none. expectConsistent relies on that null for cells below row 0; tests that dereference the
// result directly ask for cells in row 0.
WYPABDefinitionBody* definitionIn(WYRTBaseContainerBody* cell) {
    for (WYRTObjectBody* c = cell->FirstChild(); c; c = c->Next())
        if (c->GetType() == WYRTTYPE_PAB_DEFINITION) return static_cast<WYPABDefinitionBody*>(c);
    return nullptr;
}

// Returns the id of the first reference among the direct children. 0 stands for "no reference", so
// a cell that lost its reference shows up as an id mismatch in expectConsistent.
WORD referenceIn(WYRTBaseContainerBody* cell) {
    for (WYRTObjectBody* c = cell->FirstChild(); c; c = c->Next())
        if (c->GetType() == WYRTTYPE_PAB_REFERENCE) return WYPABReference(wy::RTAccess::Handle(c)).GetPABID();
    return 0;
}

// Every record of the subtree in document order, with its RT type.
std::string dump(WYRTObjectBody* body) {
    std::string out = std::to_string(body->GetType()) + ":";
    // The size comes from the body itself, so the whole record is read, including bytes beyond the
    // fields that the typed readers know.
    const unsigned long size = body->RecordSize();
    std::string bytes(size, '\0');
    if (size) {
        EXPECT_EQ(body->Read(size, &bytes[0], 0), 0UL);
    }
    out += bytes + ";";
    // Recursion after the body's own bytes gives a preorder walk. Two equal dumps therefore mean
    // the same types, nesting order and record bytes, which is how the failure tests show that
    // nothing changed.
    if (body->IsType(WYRTTYPE_BASE_CONTAINER))
        for (WYRTObjectBody* c = static_cast<WYRTBaseContainerBody*>(body)->FirstChild(); c; c = c->Next())
            out += dump(c);
    return out;
}

// The table's shape holds: R x C cells in row order then the table end, each row laid out left
// to right, each row-0 cell holding its column's definition and every cell referring to it.
void expectConsistent(WYTableBody* table) {
    // The ASSERT lines below leave only this helper, not the test that called it, so a test
    // continues after a fatal mismatch here.
    const unsigned long rows = table->GetRowCount();
    const unsigned long columns = table->GetColumnCount();
    // Filled while row 0 is walked and compared in later rows. This works only because cells come
    // in row order, which the position checks in the loop establish.
    std::vector<WORD> ids(columns, 0);
    unsigned long index = 0;
    DWORD lastRight = 0;
    WYRTObjectBody* child = table->FirstChild();
    for (; child && child->GetType() == WYRTTYPE_TABLE_CELL; child = child->Next(), ++index) {
        auto* cell = static_cast<WYTableCellBody*>(child);
        const CDTABLECELL c = recordOf(cell);
        // The running index gives the expected place: with 3 columns, index 4 must be row 1,
        // column 1. The body's own row and column are checked first, then the copies stored in its
        // record, since an edit has to renumber both.
        ASSERT_EQ(cell->GetRow(), index / columns);
        ASSERT_EQ(cell->GetColumn(), index % columns);
        EXPECT_EQ(c.Row, cell->GetRow());
        EXPECT_EQ(c.Column, cell->GetColumn());
        EXPECT_LT(c.LeftPosition, c.RightPosition);
        // Column 0 starts a new row, so its left edge is not compared with the right edge of the
        // previous row's last cell. Within a row a gap is allowed but an overlap is not.
        if (c.Column) {
            EXPECT_LE(lastRight, c.LeftPosition);
        }
        lastRight = c.RightPosition;
        WYPABDefinitionBody* definition = definitionIn(cell);
        if (c.Row == 0) {
            ASSERT_NE(definition, nullptr) << "column " << int(c.Column);
            ids[c.Column] = definition->GetPABID();
            EXPECT_EQ(definition->GetPABID(), referenceIn(cell));
        } else {
            // Only row 0 may hold definitions. A second one further down would mean that a row
            // edit copied or moved a cell without taking its definition out.
            EXPECT_EQ(definition, nullptr);
            EXPECT_EQ(referenceIn(cell), ids[c.Column]) << "cell " << int(c.Row) << "," << int(c.Column);
        }
    }
    // The loop stops at the first child that is not a cell, so this count catches both a missing
    // cell and a foreign child between cells. The child it stopped at must then be the table end,
    // with nothing after it.
    EXPECT_EQ(index, rows * columns);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetType(), WYRTTYPE_TABLE_END);
    EXPECT_EQ(child->Next(), nullptr);
}

class TableTest : public RichTextTest {
protected:
    static std::string textOf(const WYRTObject& o) {
        WYString text;
        EXPECT_EQ(o.GetText(&text), 0UL);
        return wytest::bytesOf(text);
    }

    // Texts go in row order: in a table of 2 columns the third text lands in row 1, column 0.
    // There must be no more texts than cells, because addressing a cell past the last row throws.
    static void fill(WYTable& table, const std::vector<std::string>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The cell is a handle onto the table's own cell, so what is appended through it shows
            // up in the table's text.
            WYTableCell cell = table(static_cast<DWORD>(i / table.GetColumnCount()),
                                     static_cast<DWORD>(i % table.GetColumnCount()));
            ASSERT_EQ(cell.Append(WYString(texts[i].c_str()), FALSE), 0UL);
        }
    }

    // A parsed rich text holding one table (the first child of the top container).
    static WYRTObject firstTable(WYRichTextBody* body) {
        for (const WYRTObject& o : children(top(body)))
            if (o.IsType(WYRTTYPE_TABLE)) return o;
        // Records a failure without stopping the test, and the empty object returned next is what
        // the caller then works with.
        ADD_FAILURE() << "no table";
        return WYRTObject();
    }

    static std::string cellStream(unsigned row, unsigned column, const std::string& content) {
        return cell(row, column) + mark() + content;
    }

    // A cell record laid out as a new table lays it: 14400 twips wide from 1440.
    static std::string placedCell(unsigned row, unsigned column, const std::string& content) {
        // Column 1 runs from 15840 to 30240. Up to column 3 the right edge, 59040, still fits in
        // 16 bits; column 4 would need 73440.
        const unsigned left = 1440 + 14400 * column;
        // The fields follow in record order: row, column, left, right, fractional width, border
        // types, flags, border widths, the two spans and the background colour, 16 bytes in all.
        // The values from 0x55 on are the defaults that a new table's cells have.
        return record(0xA4, std::string{char(row), char(column)} + le16(left) + le16(left + 14400) + le16(14400) +
                                std::string{char(0x55), char(0x02)} + le16(0x1111) + std::string{1, 1} + le16(0)) +
               mark() + content;
    }
};

}  // namespace

TEST_F(TableTest, ANewTableHasItsRecordsCellsAndDefaults) {
    WYTable table(2, 3);
    WYTableBody* body = bodyOf(table);
    EXPECT_EQ(table.GetRowCount(), 2UL);
    EXPECT_EQ(table.GetColumnCount(), 3UL);
    expectConsistent(body);

    for (unsigned long r = 0; r < 2; ++r) {
        for (unsigned long c = 0; c < 3; ++c) {
            const CDTABLECELL cell = recordOf(body->GetCell(r, c));
            // The table starts at 1440 and is 28800 wide, so each of the 3 columns gets 9600:
            // column 1 runs from 11040 to 20640 and column 2 ends at 30240.
            EXPECT_EQ(cell.LeftPosition, 1440 + 9600 * c);
            EXPECT_EQ(cell.RightPosition, 1440 + 9600 * (c + 1));
            EXPECT_EQ(cell.FractionalWidth, 9600);
            EXPECT_EQ(cell.BorderTypes, 0x55);
            EXPECT_EQ(cell.Flags, 0x02);
            EXPECT_EQ(cell.BorderWidths, 0x1111);
            EXPECT_EQ(cell.RowSpan, 1);
            EXPECT_EQ(cell.ColumnSpan, 1);
            EXPECT_EQ(cell.BackgroundColor, 0);
        }
        // Content: mark, (row 0: definition,) reference, empty run.
        std::vector<WYRTTYPE> expected{WYRTTYPE_NEW_PARAGRAPH, WYRTTYPE_PAB_REFERENCE, WYRTTYPE_STYLIZED_TEXT};
        // The definition goes right after the paragraph mark and so ahead of the reference that
        // names it.
        if (r == 0) expected.insert(expected.begin() + 1, WYRTTYPE_PAB_DEFINITION);
        EXPECT_EQ(types(children(wy::RTAccess::Handle(body->GetCell(r, 1)))), expected);
    }
    CDPABDEFINITION d{};
    ASSERT_EQ(definitionIn(body->GetCell(0, 1))->ReadDefinition(&d), 0UL);
    // The paragraph margins lie inside the cell by the horizontal spacing of 40. Column 1 spans
    // 11040 to 20640, which gives 11040 + 40 = 11080 and 20640 - 40 = 20600.
    EXPECT_EQ(d.LeftMargin, 11080);
    EXPECT_EQ(d.RightMargin, 20600);
    EXPECT_EQ(d.FirstLineMargin, 11080);
    EXPECT_EQ(d.Flags, 0x0186);
    EXPECT_EQ(d.TabPositions[0], 720);

    CDTABLEBEGIN begin{};
    ASSERT_EQ(table.GetCDTableBegin(&begin), 0UL);
    EXPECT_EQ(begin.LeftMargin, 1440);
    EXPECT_EQ(begin.HorizontalSpacing, 40);
    EXPECT_EQ(begin.VerticalSpacing, 60);
    EXPECT_EQ(begin.SecondHorizontalSpacing, 0);
    EXPECT_EQ(begin.Flags, 0x0003);
    CDTABLEEND end{};
    ASSERT_EQ(table.GetCDTableEnd(&end), 0UL);
    EXPECT_EQ(end.Signature, 0xA5);

    EXPECT_EQ(table.GetColumnSpacing(), 0.0);
    EXPECT_TRUE(table.GetAutomaticWidth());
    EXPECT_EQ(table.GetBorderStyle(), WYTABLEBORDERSTYLE_PLAIN);
    // Changing the units changes only how lengths are reported: the stored 1440 twips read as 1
    // inch, then as 2.54 centimetres.
    ASSERT_EQ(table.SetUnits(WYUNITS_INCHES), 0UL);
    EXPECT_DOUBLE_EQ(table.GetLeftMargin(), 1.0);
    ASSERT_EQ(table.SetUnits(WYUNITS_CENTIMETERS), 0UL);
    EXPECT_DOUBLE_EQ(table.GetLeftMargin(), 2.54);
    ASSERT_EQ(table.SetUnits(WYUNITS_TWIPS), 0UL);
    EXPECT_DOUBLE_EQ(table.GetColumnWidth(2), 9600.0);
}

TEST_F(TableTest, SizesBeyondTheLimitsAreRefused) {
    struct Case {
        DWORD rows, columns;
        // 255 rows and 64 columns are the largest accepted sizes, and one more of either has its
        // own status. A zero count is reported as a bad argument instead.
        unsigned long status;
    } cases[] = {{255, 64, 0}, {256, 1, 0xC00000C5}, {1, 65, 0xC00000C7}, {0, 1, 0xC0000019}, {1, 0, 0xC0000019}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        DWORD rows = 0;
        // A constructor cannot return a status, so it throws one. The variable stays 0 unless
        // construction and the row count both succeed.
        EXPECT_EQ(thrown([&] { rows = WYTable(c.rows, c.columns).GetRowCount(); }), c.status);
        if (!c.status) {
            EXPECT_EQ(rows, c.rows);
        }
    }
    WYTable table(2, 2);
    // Indexes count from zero, so 2 is the first one outside a table of 2 by 2. Rows and columns
    // report different statuses.
    EXPECT_EQ(thrown([&] { table(2, 0); }), 0xC00000C8UL);
    EXPECT_EQ(thrown([&] { table(0, 2); }), 0xC00000C9UL);
    // On an empty handle, a getter that returns a value throws the status, while an edit that
    // returns a status hands back the same code.
    EXPECT_EQ(thrown([] { WYTable().GetRowCount(); }), 0xC000001EUL);
    EXPECT_EQ(WYTable().AppendRows(1), 0xC000001EUL);
}

TEST_F(TableTest, LengthsConvertWithinEachUnitsLimit) {
    WYTable table(1, 2);
    // A value the conversion accepts reaches the spacing check (0xC00000D3); one past the
    // limit of its units does not.
    struct Case {
        WYUNITS units;
        double value;
        // The inch and centimetre limits are tighter than 16 bits would demand: 45.5 inches is
        // 65520 twips, which would fit, yet it is refused. Spacing itself stops at 32760. That
        // accepted value comes last because the checks after the loop read it back.
        unsigned long status;
    } cases[] = {{WYUNITS_INCHES, 45.0, 0xC00000D3},          {WYUNITS_INCHES, 45.5, 0xC0000019},
                 {WYUNITS_CENTIMETERS, 115.0, 0xC00000D3},    {WYUNITS_CENTIMETERS, 115.1, 0xC0000019},
                 {WYUNITS_TWIPS, 65535.0, 0xC00000D3},        {WYUNITS_TWIPS, 65535.5, 0xC0000019},
                 {WYUNITS_TWIPS, -1.0, 0xC0000019},           {WYUNITS_TWIPS, 32761.0, 0xC00000D3},
                 {WYUNITS_TWIPS, 32760.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " " + std::to_string(c.value));
        ASSERT_EQ(table.SetUnits(c.units), 0UL);
        EXPECT_EQ(table.SetRowSpacing(c.value), c.status);
    }
    // The units are still twips from the last case, and none of the refused values before it has
    // left a trace. The accepted spacing is stored in both vertical spacing fields of the table
    // record.
    EXPECT_DOUBLE_EQ(table.GetRowSpacing(), 32760.0);
    CDTABLEBEGIN begin{};
    ASSERT_EQ(table.GetCDTableBegin(&begin), 0UL);
    EXPECT_EQ(begin.SecondVerticalSpacing, 32760);
    EXPECT_EQ(begin.VerticalSpacing, 32760);
    ASSERT_EQ(table.SetUnits(WYUNITS_INCHES), 0UL);
    // Two columns share 28800 twips, so each is 14400 twips, or 10 inches.
    EXPECT_DOUBLE_EQ(table.GetColumnWidth(0), 10.0);
}

TEST_F(TableTest, TheTextOfATableRunsRowByRow) {
    WYTable table(2, 2);
    fill(table, {"a", "b", "c", "d"});
    // Tabs separate columns and line breaks separate rows. Neither follows the last cell, so there
    // is no trailing separator.
    EXPECT_EQ(textOf(table), "a\tb\nc\td");
    EXPECT_EQ(textOf(table(1, 0)), "c");
    EXPECT_EQ(textOf(table(0, 1)), "b");
    // A null result is a null argument for a table and for a cell.
    EXPECT_EQ(table.GetText(nullptr), WYERR_NULL_ARGUMENT);
    EXPECT_EQ(table(1, 0).GetText(nullptr), WYERR_NULL_ARGUMENT);
}

TEST_F(TableTest, ParsedTablesWriteBackByteForByte) {
    const std::string one = tableBegin() + cellStream(0, 0, definition(1) + reference(1) + run("a")) +
                            cellStream(0, 1, definition(2) + reference(2) + run("b")) + tableEnd();
    // A cell record longer than today's keeps its extra bytes; so does an unknown record inside a cell.
    const std::string longCell = record(0xA4, std::string{0, 0} + zeros(14) + "more");
    const std::string two = tableBegin() + longCell + mark() + definition(1) + reference(1) + record(0xFFEE, "??") +
                            run("x") + tableEnd();
    for (const std::string& stream : {one, two}) {
        // Text on both sides of the table shows that parsing finds where the table ends. The
        // paragraph after it needs its own mark and reference.
        const std::string whole = reference(1) + run("before") + stream + mark() + reference(1) + run("after");
        WYRichTextBody* body = parsed(whole);
        EXPECT_EQ(writeBack(body), whole);
        const WYRTObject table = firstTable(body);
        // The size counts the table from its begin record to its end record, without the
        // surrounding paragraphs.
        EXPECT_EQ(table.GetSize(), stream.size());
    }
    const WYTable table = firstTable(parsed(one));
    EXPECT_EQ(table.GetRowCount(), 1UL);
    EXPECT_EQ(table.GetColumnCount(), 2UL);
    EXPECT_EQ(textOf(table), "a\tb");
}

TEST_F(TableTest, ANewTableWrittenIntoRichTextParsesBackTheSame) {
    WYTable table(2, 2);
    fill(table, {"a", "b", "c", "d"});
    // One setting on the table and one on a cell differ from the defaults, so losing either kind
    // in the round trip would be noticed.
    ASSERT_EQ(table.SetBorderStyle(WYTABLEBORDERSTYLE_BIT4), 0UL);
    ASSERT_EQ(table(1, 1).SetBackgroundColor(7), 0UL);
    WYRichTextBody* body = parsed(reference(1) + run("x"));
    WYRTContainer t = top(body);
    WYRTObject copy;
    ASSERT_EQ(t.Append(table, &copy), 0UL);
    const std::string written = writeBack(body);

    WYRichTextBody* again = parsed(written);
    // Writing the reparsed text must reproduce the same bytes, so parsing and writing settle after
    // one pass.
    EXPECT_EQ(writeBack(again), written);
    WYTable parsedTable = firstTable(again);
    EXPECT_EQ(parsedTable.GetRowCount(), 2UL);
    EXPECT_EQ(parsedTable.GetColumnCount(), 2UL);
    EXPECT_EQ(textOf(parsedTable), "a\tb\nc\td");
    EXPECT_EQ(parsedTable.GetBorderStyle(), WYTABLEBORDERSTYLE_BIT4);
    EXPECT_EQ(parsedTable(1, 1).GetBackgroundColor(), 7);
    expectConsistent(bodyOf(parsedTable));
    // Compares the reparsed table with the one that Append placed in the rich text, record by
    // record, which also covers what the getters above do not show.
    EXPECT_EQ(dump(bodyOf(parsedTable)), dump(bodyOf(copy)));
}

TEST_F(TableTest, CellBordersColoursAndSpans) {
    WYTable table(2, 2);
    WYTableCell cell = table(0, 0);
    WYTableCellBody* body = static_cast<WYTableCellBody*>(wy::RTAccess::Body(cell));

    EXPECT_EQ(cell.SetLeftBorderWidth(10), 0UL);
    EXPECT_EQ(cell.GetLeftBorderWidth(), 10UL);
    const std::string before = dump(body);
    // 10 is the widest border. A refused width must leave the whole cell as it was, so the dump is
    // compared and not just the width.
    EXPECT_EQ(cell.SetLeftBorderWidth(11), 0xC00000D2UL);
    EXPECT_EQ(dump(body), before);

    EXPECT_EQ(cell.SetTopBorderType(WYTABLEBORDERTYPE_DOUBLE), 0UL);
    // Each side takes two bits of the byte: 1 is single, 2 is double. 0x55 is single on all four
    // sides, and setting the top bits to 2 gives 0x65.
    EXPECT_EQ(recordOf(body).BorderTypes, 0x65);
    EXPECT_EQ(cell.GetTopBorderType(), WYTABLEBORDERTYPE_DOUBLE);
    EXPECT_EQ(cell.GetBottomBorderType(), WYTABLEBORDERTYPE_SINGLE);

    // The stored colour 0 starts to apply; the same call again changes nothing.
    EXPECT_EQ(cell.SetBackgroundColor(0), 0UL);
    // The lowest flag bit tells whether the stored colour applies. The colour value was 0 already,
    // so only the flags show the change. Transparency clears and sets that same bit.
    EXPECT_EQ(recordOf(body).Flags, 0x03);
    EXPECT_EQ(cell.SetTransparent(TRUE), 0UL);
    EXPECT_EQ(recordOf(body).Flags, 0x02);
    EXPECT_EQ(cell.SetTransparent(FALSE), 0UL);
    EXPECT_EQ(recordOf(body).Flags, 0x03);

    // The span setters store what they are given: 3 columns is accepted although the table has
    // only 2.
    cell.SetCDTableCellRowSpan(2);
    cell.SetCDTableCellColumnSpan(3);
    EXPECT_EQ(recordOf(body).RowSpan, 2);
    EXPECT_EQ(recordOf(body).ColumnSpan, 3);

    // A cell takes text but neither a table nor another cell, so tables do not nest.
    EXPECT_FALSE(body->CanInsertType(WYRTTYPE_TABLE));
    EXPECT_FALSE(body->CanInsertType(WYRTTYPE_TABLE_CELL));
    EXPECT_TRUE(body->CanInsertType(WYRTTYPE_STYLIZED_TEXT));

    WYTable parent;
    EXPECT_EQ(cell.GetTable(&parent), 0UL);
    EXPECT_EQ(parent.GetRowCount(), 2UL);

    // Handles take only their own kind.
    EXPECT_EQ(thrown([&] { WYTableCell c(static_cast<const WYRTObject&>(table)); }), 0xC0000021UL);
    EXPECT_EQ(thrown([&] { WYTable t(static_cast<const WYRTObject&>(cell)); }), 0xC0000021UL);
    // Text belongs in a cell; the table itself refuses it with a status.
    EXPECT_EQ(table.Append(WYString("x"), FALSE), 0xC00000CCUL);

    ASSERT_EQ(table.Outline(WYTABLEBORDERTYPE_DOUBLE), 0UL);
    // Outline also clears the inner sides. 0x22 holds a 2 for top and left and 0 for the other
    // two, although these sides were single before.
    EXPECT_EQ(recordOf(bodyOf(table)->GetCell(0, 0)).BorderTypes, 0x22);  // top and left
    EXPECT_EQ(recordOf(bodyOf(table)->GetCell(1, 1)).BorderTypes, 0x88);  // bottom and right
}

TEST_F(TableTest, ACellOutsideATableHasNoTable) {
    WYTableCell cell(wy::RTAccess::Handle(new WYTableCellBody(0, 0)));
    WYTable table;
    // The result argument is valid here, so the status comes from the missing parent. The null
    // call below gets another status on the same cell, which shows that the argument is checked
    // before the parent.
    EXPECT_EQ(cell.GetTable(&table), 0xC00000D1UL);
    EXPECT_EQ(cell.GetTable(nullptr), 0xC0000018UL);
}

TEST_F(TableTest, BorderStyleMovesTheFirstColumnMargin) {
    WYTable table(1, 2);
    CDPABDEFINITION d{};
    ASSERT_EQ(table.SetBorderStyle(WYTABLEBORDERSTYLE_BIT4), 0UL);
    EXPECT_EQ(table.GetBorderStyle(), WYTABLEBORDERSTYLE_BIT4);
    ASSERT_EQ(definitionIn(bodyOf(table)->GetCell(0, 0))->ReadDefinition(&d), 0UL);
    // 1480 is the first column's default margin, the table's left edge at 1440 plus the spacing of
    // 40. This border style adds 30 more.
    EXPECT_EQ(d.LeftMargin, 1480 + 30);
    // Plain again on a table with the second spacing form changes nothing (its bit is set).
    ASSERT_EQ(table.SetBorderStyle(WYTABLEBORDERSTYLE_PLAIN), 0UL);
    EXPECT_EQ(table.GetBorderStyle(), WYTABLEBORDERSTYLE_BIT4);
}

// ---- Rows and columns ---------------------------------------------------------------------------------

TEST_F(TableTest, AppendingAndInsertingRows) {
    WYTable table(2, 2);
    WYTableBody* body = bodyOf(table);
    // Colours only row 0, so the appended row shows which row it was modelled on: finding colour 5
    // there means row 0, since row 1 still has the default.
    ASSERT_EQ(table(0, 1).SetBackgroundColor(5), 0UL);
    const WORD id0 = definitionIn(body->GetCell(0, 0))->GetPABID();

    ASSERT_EQ(table.AppendRows(1), 0UL);
    EXPECT_EQ(table.GetRowCount(), 3UL);
    expectConsistent(body);
    EXPECT_EQ(recordOf(body->GetCell(2, 1)).BackgroundColor, 5);
    EXPECT_EQ(recordOf(body->GetCell(2, 1)).LeftPosition, recordOf(body->GetCell(0, 1)).LeftPosition);

    // The body pointer is kept across the insert because the old cell must be moved down, not
    // rebuilt. Its definition goes to the new first row with the same id, and it keeps only a
    // reference.
    WYTableCellBody* oldFirst = body->GetCell(0, 0);
    ASSERT_EQ(table.InsertRows(0, 1), 0UL);
    EXPECT_EQ(table.GetRowCount(), 4UL);
    expectConsistent(body);
    EXPECT_EQ(definitionIn(body->GetCell(0, 0))->GetPABID(), id0);
    EXPECT_EQ(oldFirst->GetRow(), 1UL);
    EXPECT_EQ(definitionIn(oldFirst), nullptr);

    ASSERT_EQ(table.InsertRows(2, 2), 0UL);
    EXPECT_EQ(table.GetRowCount(), 6UL);
    expectConsistent(body);

    EXPECT_EQ(table.AppendRows(0), 0xC00000C3UL);
    // 6 rows plus 250 would be 256, one over the limit of 255.
    EXPECT_EQ(table.AppendRows(250), 0xC00000C4UL);
    // Position 6 is just past the last row. Inserting there is refused, so adding at the end takes
    // AppendRows.
    EXPECT_EQ(table.InsertRows(6, 1), 0xC00000C8UL);
    EXPECT_EQ(table.GetRowCount(), 6UL);
}

TEST_F(TableTest, DeletingRows) {
    struct Case {
        DWORD first, count;
        unsigned long status;
        DWORD rows;
    } cases[] = {{1, 1, 0, 1}, {0, 1, 0, 1}, {0, 2, 0xC00000CA, 2}, {1, 2, 0xC00000CB, 2},
                 {2, 1, 0xC00000C8, 2}, {0, 0, 0xC00000C3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count));
        WYTable table(2, 2);
        fill(table, {"a", "b", "c", "d"});
        EXPECT_EQ(table.DeleteRows(c.first, c.count), c.status);
        EXPECT_EQ(table.GetRowCount(), c.rows);
        // Checked after refused deletions too, so a refusal must leave a table that still holds
        // together.
        expectConsistent(bodyOf(table));
    }
    WYTable table(3, 2);
    fill(table, {"a", "b", "c", "d", "e", "f"});
    // The definitions must end up in the old row 2, the only row left, which becomes row 0.
    ASSERT_EQ(table.DeleteRows(0, 2), 0UL);
    EXPECT_EQ(textOf(table), "e\tf");
    expectConsistent(bodyOf(table));
}

TEST_F(TableTest, AppendingAndInsertingColumns) {
    {
        WYTable table(2, 2);
        ASSERT_EQ(table.SetUnits(WYUNITS_TWIPS), 0UL);
        ASSERT_EQ(table.AppendColumns(1), 0UL);
        EXPECT_EQ(table.GetColumnCount(), 3UL);
        expectConsistent(bodyOf(table));
        double total = 0;
        for (DWORD c = 0; c < 3; ++c) total += table.GetColumnWidth(c);
        // The table keeps its total width when a column is added. The tolerance allows for one
        // twip of rounding in each of the 3 columns.
        EXPECT_NEAR(total, 28800.0, 3.0);
    }
    {
        // With automatic width every column shrinks by the grow factor (here 3/4).
        WYTable table(2, 3);
        fill(table, {"a", "b", "c", "d", "e", "f"});
        ASSERT_EQ(table.SetUnits(WYUNITS_TWIPS), 0UL);
        ASSERT_EQ(table.InsertColumns(1, 1), 0UL);
        EXPECT_EQ(table.GetColumnCount(), 4UL);
        expectConsistent(bodyOf(table));
        // 3 columns of 9600 become 4 of 7200, so the total stays 28800.
        for (DWORD c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(table.GetColumnWidth(c), 7200.0);
        // The new column is empty, which shows as two tabs in a row between the first and second
        // texts.
        EXPECT_EQ(textOf(table), "a\t\tb\tc\nd\t\te\tf");
    }
    {
        // Without it the columns from the position on move right and keep their widths.
        WYTable table(1, 3);
        ASSERT_EQ(table.SetAutomaticWidth(FALSE), 0UL);
        ASSERT_EQ(table.InsertColumns(1, 1), 0UL);
        WYTableBody* body = bodyOf(table);
        expectConsistent(body);
        // The old columns 1 and 2 move from 11040 and 20640 to 20640 and 30240, and the new one
        // takes the gap with the same width of 9600. The table grows wider instead of shrinking
        // its columns.
        const DWORD lefts[] = {1440, 11040, 20640, 30240};
        for (DWORD c = 0; c < 4; ++c) {
            EXPECT_EQ(recordOf(body->GetCell(0, c)).LeftPosition, lefts[c]);
            EXPECT_EQ(recordOf(body->GetCell(0, c)).RightPosition, lefts[c] + 9600);
            EXPECT_EQ(recordOf(body->GetCell(0, c)).FractionalWidth, 0);
        }
    }
    WYTable table(1, 64);
    EXPECT_EQ(table.AppendColumns(1), 0xC00000C6UL);
    // This call breaks two rules, the position and the limit of 64 columns. The status shows that
    // the position is checked first.
    EXPECT_EQ(table.InsertColumns(64, 1), 0xC00000C9UL);
    EXPECT_EQ(table.InsertColumns(0, 0), 0xC00000C3UL);
}

TEST_F(TableTest, DeletingColumns) {
    WYTable table(2, 3);
    fill(table, {"a", "b", "c", "d", "e", "f"});
    ASSERT_EQ(table.DeleteColumns(2, 1), 0UL);
    EXPECT_EQ(table.GetColumnCount(), 2UL);
    expectConsistent(bodyOf(table));
    EXPECT_EQ(textOf(table), "a\tb\nd\te");
    // Removing column 0 renumbers the remaining cells and shifts them back to the table's left
    // edge, which the consistency check and the text then cover.
    ASSERT_EQ(table.DeleteColumns(0, 1), 0UL);
    expectConsistent(bodyOf(table));
    EXPECT_EQ(textOf(table), "b\ne");
    // The remaining column takes the table's width again.
    ASSERT_EQ(table.SetUnits(WYUNITS_TWIPS), 0UL);
    EXPECT_NEAR(table.GetColumnWidth(0), 28800.0, 1.0);

    // With one column left, deleting it is refused because a table cannot be left without columns.
    EXPECT_EQ(table.DeleteColumns(0, 1), 0xC00000CAUL);
    EXPECT_EQ(table.DeleteColumns(1, 1), 0xC00000C9UL);

    // 28800 does not divide evenly by 63 (about 457.14), so this checks that rounding leaves the
    // cells in order and without overlap.
    WYTable wide(1, 64);
    ASSERT_EQ(wide.DeleteColumns(1, 1), 0UL);
    EXPECT_EQ(wide.GetColumnCount(), 63UL);
    expectConsistent(bodyOf(wide));
    // 63 columns remain, numbered up to 62, so 4 columns starting at 60 would run one past the
    // end.
    EXPECT_EQ(wide.DeleteColumns(60, 4), 0xC00000CBUL);
}

TEST_F(TableTest, ColumnWidths) {
    WYTable table(2, 2);
    ASSERT_EQ(table.SetUnits(WYUNITS_TWIPS), 0UL);
    // A column must be wider than 360 twips, so 361 is the narrowest that works.
    EXPECT_EQ(table.SetColumnWidth(0, 360), 0xC00000C1UL);
    EXPECT_DOUBLE_EQ(table.GetColumnWidth(0), 14400.0);
    ASSERT_EQ(table.SetColumnWidth(0, 361), 0UL);
    EXPECT_DOUBLE_EQ(table.GetColumnWidth(0), 361.0);
    EXPECT_NEAR(table.GetColumnWidth(1), 28800.0 - 361, 1.0);
    expectConsistent(bodyOf(table));
    // 32761 is also wider than the table, but the general limit on lengths is checked first. 28801
    // then fails against the table's width of 28800, and 28500 fails because it would leave only
    // 300 for the other column.
    EXPECT_EQ(table.SetColumnWidth(0, 32761), 0xC00000D3UL);
    EXPECT_EQ(table.SetColumnWidth(0, 28801), 0xC00000BFUL);
    EXPECT_EQ(table.SetColumnWidth(0, 28500), 0xC00000C0UL);
    EXPECT_EQ(thrown([&] { table.GetColumnWidth(2); }), 0xC00000C9UL);

    WYTableBody* body = bodyOf(table);
    ASSERT_EQ(body->SetFractionalColumnWidth(0, 7200), 0UL);
    EXPECT_EQ(recordOf(body->GetCell(1, 0)).FractionalWidth, 7200);
    // The other column takes the rest of the table's share.
    EXPECT_NEAR(recordOf(body->GetCell(1, 1)).FractionalWidth, 21600, 1);
    ASSERT_EQ(table.SetAutomaticWidth(FALSE), 0UL);
    // Fractional widths exist only with automatic width; turning it off clears them, and setting
    // one is then refused without any change.
    EXPECT_EQ(recordOf(body->GetCell(1, 0)).FractionalWidth, 0);
    const std::string before = dump(body);
    EXPECT_EQ(body->SetFractionalColumnWidth(0, 7200), 0xD0000109UL);
    EXPECT_EQ(dump(body), before);
}

// A failure part-way through an edit puts the table back: same records, same counts.
TEST_F(TableTest, AFailedEditLeavesTheTableAsItWas) {
    using Edit = std::function<unsigned long(WYTable&)>;
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"append columns", [](WYTable& t) { return t.AppendColumns(2); }},
        {"insert columns", [](WYTable& t) { return t.InsertColumns(1, 2); }},
    };
    for (const auto& edit : edits) {
        int failures = 0;
        bool completed = false;
        // Each round builds a new table and fails a later allocation, until the edit finishes
        // without reaching the failing one. That walks the failure through the allocations the
        // edit makes.
        for (uint32_t nth = 1; nth < 60 && !completed; ++nth) {
            SCOPED_TRACE(std::string(edit.first) + " " + std::to_string(nth));
            WYTable table(3, 3);
            fill(table, {"a", "b", "c", "d", "e", "f", "g", "h", "i"});
            ASSERT_EQ(table.SetUnits(WYUNITS_TWIPS), 0UL);
            const std::string before = dump(bodyOf(table));
            // Armed only after the table is built and dumped, so that the count starts with the
            // edit's own allocations.
            EngTestFailCall("EngMemAlloc", nth, ERR_MEMORY);
            const unsigned long status = edit.second(table);
            // Cleared before the checks, which allocate memory themselves and must not run into a
            // failure that is still armed.
            EngTestClearFailures();
            expectConsistent(bodyOf(table));
            if (status == 0) {
                completed = true;
                continue;
            }
            ++failures;
            EXPECT_EQ(table.GetRowCount(), 3UL);
            EXPECT_EQ(table.GetColumnCount(), 3UL);
            EXPECT_EQ(dump(bodyOf(table)), before);
        }
        // The edit must succeed within 59 rounds, or some later failure points were not tried. At
        // least one failure is required as well, because otherwise the undo would not have been
        // tested.
        EXPECT_TRUE(completed) << edit.first;
        EXPECT_GT(failures, 0) << edit.first;
    }
}

TEST_F(TableTest, AStructuralFailureHalfWayIsUndone) {
    // Row 1 lacks its paragraph reference: deleting row 0 fails when the definitions move
    // into it, after the first row is gone.
    const std::string stream = reference(1) + run("x") + tableBegin() +
                               cellStream(0, 0, definition(1) + reference(1) + run("a")) +
                               cellStream(1, 0, run("b")) + cellStream(2, 0, reference(1) + run("c")) + tableEnd();
    WYRichTextBody* body = parsed(stream);
    WYTable table = firstTable(body);
    EXPECT_EQ(table.DeleteRows(0, 1), 0xC00000D4UL);
    EXPECT_EQ(table.GetRowCount(), 3UL);
    EXPECT_EQ(writeBack(body), stream);

    // A column too narrow to scale fails the automatic-width layout after others moved.
    WYTable narrow(1, 2);
    ASSERT_EQ(narrow.SetUnits(WYUNITS_TWIPS), 0UL);
    ASSERT_EQ(narrow.SetColumnWidth(1, 400), 0UL);
    const std::string before = dump(bodyOf(narrow));
    // Adding a column to 2 scales them by 2/3, and 400 becomes about 266, below the minimum of
    // 361.
    EXPECT_EQ(narrow.InsertColumns(0, 1), 0xC00000C1UL);
    EXPECT_EQ(narrow.GetColumnCount(), 2UL);
    EXPECT_EQ(dump(bodyOf(narrow)), before);
    // Moving the left margin from 1440 to 8000 scales the columns as well, and the narrow one
    // fails on the same minimum.
    EXPECT_EQ(narrow.SetLeftMargin(8000), 0xC00000C1UL);
    EXPECT_EQ(dump(bodyOf(narrow)), before);
}

TEST_F(TableTest, ATableSharingDefinitionsGetsItsOwnBeforeChangingThem) {
    // The second table refers to the first one's definitions (a copy kept their ids).
    const std::string first = tableBegin() + placedCell(0, 0, definition(1) + reference(1) + run("a")) +
                              placedCell(0, 1, definition(2) + reference(2) + run("b")) + tableEnd();
    const std::string second = tableBegin() + placedCell(0, 0, reference(1) + run("c")) +
                               placedCell(0, 1, reference(2) + run("d")) + tableEnd();
    WYRichTextBody* body = parsed(reference(1) + run("x") + first + mark() + reference(1) + second);
    std::vector<WYTable> tables;
    for (const WYRTObject& o : children(top(body)))
        if (o.IsType(WYRTTYPE_TABLE)) tables.push_back(o);
    ASSERT_EQ(tables.size(), 2UL);
    ASSERT_EQ(tables[1].SetUnits(WYUNITS_TWIPS), 0UL);
    // Column spacing affects paragraph margins, which live in the definitions. The second table
    // holds none, so it must first get its own copies under new ids; changing the shared ones
    // would move the first table's text too.
    ASSERT_EQ(tables[1].SetColumnSpacing(100), 0UL);
    WYTableBody* second1 = bodyOf(tables[1]);
    // This could not hold before the edit, since row 0 of the second table had references but no
    // definitions.
    expectConsistent(second1);
    const WORD a = definitionIn(second1->GetCell(0, 0))->GetPABID();
    const WORD b = definitionIn(second1->GetCell(0, 1))->GetPABID();
    EXPECT_NE(a, 1);
    EXPECT_NE(b, 2);
    EXPECT_NE(a, b);
    // The first table is untouched.
    expectConsistent(bodyOf(tables[0]));
    EXPECT_EQ(definitionIn(bodyOf(tables[0])->GetCell(0, 0))->GetPABID(), 1);
    const std::string again = writeBack(body);
    EXPECT_EQ(writeBack(parsed(again)), again);
}

TEST_F(TableTest, ParagraphsAroundAnInsertedTable) {
    WYRichTextBody* body = parsed(reference(1) + run("x"));
    WYRTContainer t = top(body);
    WYRTObject copy;
    // Appending repairs the paragraphs around the table.
    ASSERT_EQ(t.Append(WYTable(1, 1), &copy), 0UL);
    // The appended table gets a paragraph mark before it, and a mark, a reference and a text run
    // after it, so the rich text does not end in a table.
    EXPECT_EQ(types(children(t)),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_REFERENCE, WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_NEW_PARAGRAPH,
                                     WYRTTYPE_TABLE, WYRTTYPE_NEW_PARAGRAPH, WYRTTYPE_PAB_REFERENCE,
                                     WYRTTYPE_STYLIZED_TEXT}));
    const std::string written = writeBack(body);
    EXPECT_EQ(writeBack(parsed(written)), written);
}

// Paragraph styles inside a cell: a style over several paragraphs of one cell reaches each of
// them, and both a style set there and rich text inserted there keep the cell's own margins
// (a cell below the first row takes those of its column).
TEST_F(TableTest, ParagraphsInACellKeepTheCellsMargins) {
    WYRichText rt(WYString("before"));
    WYTable table;
    ASSERT_EQ(rt.CreateTable(2, 1, nullptr, &table), 0UL);
    WYTableCell first = table(0, 0);
    WYTableCell second = table(1, 0);
    ASSERT_EQ(first.Append(WYString("a1"), FALSE), 0UL);
    ASSERT_EQ(second.Append(WYString("b1\nb2\nb3"), TRUE), 0UL);

    // Finds the first occurrence, so each text used in this test must be unique in the document.
    auto at = [&](const char* text) {
        WYRTCursor c;
        EXPECT_EQ(rt.GetCursor(&c), 0UL);
        EXPECT_EQ(c.GotoFirst(WYString(text)), 0UL) << text;
        return c;
    };
    // Converts each style to twips, so that margins can be compared directly with one another and
    // with the 4000 set below.
    auto styleAt = [&](const char* text) {
        WYParagraphStyle style;
        EXPECT_EQ(rt.GetParagraphStyle(at(text), &style), 0UL) << text;
        EXPECT_EQ(style.SetUnits(WYUNITS_TWIPS), 0UL);
        return style;
    };
    // The column's margins, from the definition that its cell in the first row holds.
    const WYParagraphStyle cellStyle = styleAt("a1");
    const double cellLeft = cellStyle.GetLeftMargin();
    const double cellRight = cellStyle.GetRightMargin();
    // Guards the test itself: if the cell's margin happened to be 4000, the margin checks below
    // could not tell a kept margin from an overwritten one.
    ASSERT_NE(cellLeft, 4000.0);

    WYParagraphStyle wide;
    ASSERT_EQ(wide.SetUnits(WYUNITS_TWIPS), 0UL);
    ASSERT_EQ(wide.SetLeftMargin(4000), 0UL);
    ASSERT_EQ(wide.SetAlignment(1), 0UL);
    ASSERT_EQ(wide.SetSpacingBelow(2), 0UL);
    // Only the first and last paragraphs are named, so b2 shows that the range covers what lies
    // between them.
    ASSERT_EQ(rt.SetParagraphStyle(at("b1"), at("b3"), wide), 0UL);
    for (const char* text : {"b1", "b2", "b3"}) {
        const WYParagraphStyle got = styleAt(text);
        EXPECT_EQ(got.GetAlignment(), 1) << text;
        EXPECT_EQ(got.GetSpacingBelow(), 2) << text;
        EXPECT_EQ(got.GetLeftMargin(), cellLeft) << text;
        EXPECT_EQ(got.GetRightMargin(), cellRight) << text;
    }
    // The other row keeps its style.
    EXPECT_EQ(styleAt("a1").GetAlignment(), 0);

    // Rich text of its own margins inserted into a cell.
    WYRichText source;
    ASSERT_EQ(source.Append(WYString("x1\nx2"), TRUE), 0UL);
    WYRTCursor from;
    WYRTCursor to;
    ASSERT_EQ(source.GetCursor(&from), 0UL);
    ASSERT_EQ(source.GetEndCursor(&to), 0UL);
    // The source paragraphs carry a left margin of 4000, which must be dropped on insertion, while
    // their alignment must survive.
    ASSERT_EQ(source.SetParagraphStyle(from, to, wide), 0UL);
    ASSERT_EQ(first.Append(source), 0UL);
    // Read again after the insertion, so the new paragraphs are compared with the cell as it is
    // now.
    const WYParagraphStyle firstStyle = styleAt("a1");
    for (const char* text : {"x1", "x2"}) {
        const WYParagraphStyle got = styleAt(text);
        EXPECT_EQ(got.GetAlignment(), 1) << text;
        EXPECT_EQ(got.GetLeftMargin(), firstStyle.GetLeftMargin()) << text;
        EXPECT_EQ(got.GetRightMargin(), firstStyle.GetRightMargin()) << text;
    }
}
