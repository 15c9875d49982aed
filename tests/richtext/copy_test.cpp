// Copies of rich text as a new rich text: the selected characters, the reference in force
// where the copy starts, the definitions its references use, no attachments; the source stays
// as it was.
#include "rtfixture.h"

using namespace rt;

namespace {

class CopyTest : public RichTextTest {
protected:
    // Copies the whole range of the stored stream; gives the copy's records and sets *loaded to
    // the source's records after the copy.
    std::string copiedWhole(const std::string& stream, std::string* loaded) {
        WYRichText text(parsed(stream));
        WYRTCursor start, end;
        EXPECT_EQ(text.GetCursor(&start), 0UL);
        EXPECT_EQ(text.GetEndCursor(&end), 0UL);
        WYRichText copy;
        EXPECT_EQ(text.GetRichText(start, end, &copy), 0UL);
        texts_.push_back(Held{copy});
        *loaded = writeBack(text.GetRichTextBody());
        return writeBack(copy.GetRichTextBody());
    }
};

}  // namespace

TEST_F(CopyTest, CopiesOfRanges) {
    struct Case {
        const char* name;
        std::string stream;
        std::size_t startChild;
        unsigned long startOffset;
        std::size_t endChild;
        unsigned long endOffset;
        std::string expected;
    };
    const std::string attachment = hotspotBegin(0xFFAD, 4, 0) + hotspotEnd();
    const std::vector<Case> cases = {
        // Inside one run: the copy starts with the reference in force there.
        {"InsideOneRun", reference(1) + run("abcdef"), 1, 2, 1, 4, reference(1) + written("bcd")},
        // A definition before the range comes along once, before the first reference using it.
        {"DefinitionBefore", definition(5) + reference(5) + run("ab") + mark() + reference(5) + run("cd"), 2, 2, 5, 1,
         definition(5) + reference(5) + written("b") + mark() + reference(5) + written("c")},
        // Each reference gets the nearest definition of its id before the range, once; an id
        // that no definition carries gets none, however often it is used.
        {"NearestDefinitions",
         definition(5, 0x0100, 100) + definition(7) + definition(5, 0x0100, 200) + reference(7) + run("ab") + mark() +
             reference(9) + run("cd") + mark() + reference(5) + run("ef") + mark() + reference(9) + run("gh"),
         4, 2, 13, 1,
         definition(7) + reference(7) + written("b") + mark() + reference(9) + run("cd") + mark() +
             definition(5, 0x0100, 200) + reference(5) + run("ef") + mark() + reference(9) + written("g")},
        // Attachments stay with the source's note.
        {"NoAttachments", reference(1) + run("ab") + attachment + run("cd"), 1, 1, 3, 2,
         reference(1) + run("ab") + run("cd")},
        // A source without any reference gives the copy a new one.
        {"NoReference", run("abc"), 0, 1, 0, 2, reference(1) + run("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichTextBody* body = parsed(c.stream);
        WYRTContainer t = top(body);
        const std::vector<WYRTObject> kids = children(t);
        const WYRTCursor start = cursorAt(kids.at(c.startChild), c.startOffset, FALSE);
        const WYRTCursor end = cursorAt(kids.at(c.endChild), c.endOffset, TRUE);
        WYRichText copy;
        ASSERT_EQ(t.GetRichText(start, end, &copy), 0UL);
        texts_.push_back(Held{copy});
        EXPECT_EQ(writeBack(copy.GetRichTextBody()), c.expected);
        EXPECT_EQ(writeBack(body), c.stream);
    }
}

TEST_F(CopyTest, EmptyAndRefusedCopies) {
    WYRichTextBody* body = parsed(reference(1) + run("abc"));
    WYRTContainer t = top(body);
    const WYRTObject r = children(t).at(1);
    const WYRTCursor at = cursorAt(r, 2, FALSE);
    WYRichText copy;
    ASSERT_EQ(t.GetRichText(at, at, &copy), 0UL);
    texts_.push_back(Held{copy});
    EXPECT_FALSE(copy.GetRichTextBody()->GetTopContainerBody()->HasChildren());
    EXPECT_EQ(t.GetRichText(at, at, nullptr), WYERR_INVALID_PARAMETER);
    WYRichTextBody* other = parsed(reference(1) + run("xyz"));
    const WYRTCursor elsewhere = cursorAt(children(top(other)).at(1), 1, FALSE);
    WYRichText none;
    EXPECT_EQ(t.GetRichText(elsewhere, at, &none), WYERR_RT_CURSOR_INVALID);
    // A whole run as an object.
    WYRichText ofRun;
    ASSERT_EQ(t.GetRichText(r, &ofRun), 0UL);
    texts_.push_back(Held{ofRun});
    EXPECT_EQ(writeBack(ofRun.GetRichTextBody()), reference(1) + run("abc"));
}

// The whole range of a body that holds a table, an empty one, or one that opens the body (after
// its paragraph reference) copies as the records it holds, no more.
TEST_F(CopyTest, TheWholeRangeAroundATableCopiesAsItStands) {
    // A table that ends the body is copied whole and closed by a paragraph of its own.
    const std::string closing = mark() + reference(1) + run("");
    const std::string link = rt::link(true, true);
    struct Case {
        const char* name;
        std::string stream;
        std::string copied;
    };
    const std::vector<Case> cases = {
        {"EmptyTable", reference(1) + run("x") + mark() + reference(1) + tableBegin() + tableEnd() + run("y"), ""},
        {"OneCell", reference(1) + run("x") + mark() + tableBegin() + cell(0, 0) + tableEnd() + run("y"), ""},
        {"OpensTheBody", reference(1) + tableBegin() + cell(0, 0) + run("") + tableEnd() + run("y"), ""},
        {"EndsTheBody",
         reference(1) + run("x") + mark() + reference(1) + tableBegin() + cell(0, 0) + run("") + tableEnd() + run(""), ""},
        {"LastInTheBody",
         reference(1) + run("x") + mark() + reference(1) + tableBegin() + cell(0, 0) + run("a") + cell(0, 1) +
             run("b") + tableEnd(),
         reference(1) + run("x") + mark() + reference(1) + tableBegin() + cell(0, 0) + run("a") + cell(0, 1) +
             run("b") + tableEnd() + closing},
        {"OnlyCells", reference(1) + tableBegin() + cell(0, 0) + run("a") + cell(0, 1) + run("b") + tableEnd(),
         reference(1) + tableBegin() + cell(0, 0) + run("a") + cell(0, 1) + run("b") + tableEnd() + closing},
        // A link before the table's reference; the copy gets the reference in force at its start.
        {"LinkThenCells", link + reference(1) + tableBegin() + cell(0, 0) + cell(0, 1) + run("b") + tableEnd(),
         reference(1) + link + reference(1) + tableBegin() + cell(0, 0) + cell(0, 1) + run("b") + tableEnd() + closing},
        // All the text in one cell that starts with paragraph records: the table comes whole.
        {"OneCellOpenedByADefinition",
         reference(1) + tableBegin() + cell(0, 0) + definition(2) + reference(2) + run("a") + tableEnd(),
         reference(1) + tableBegin() + cell(0, 0) + definition(2) + reference(2) + run("a") + tableEnd() + closing},
        {"OneCellOpenedByAMark", reference(1) + tableBegin() + cell(0, 0) + mark() + reference(1) + run("a") + tableEnd(),
         reference(1) + tableBegin() + cell(0, 0) + mark() + reference(1) + run("a") + tableEnd() + closing},
        // No reference in the source: the copy opens with one, before the table, and gets no
        // paragraph break there; the cell keeps its records.
        {"OpensWithoutAReference", tableBegin() + cell(0, 0) + run("a") + tableEnd() + run("y"),
         reference(1) + tableBegin() + cell(0, 0) + run("a") + tableEnd() + run("y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string loaded;
        EXPECT_EQ(copiedWhole(c.stream, &loaded), c.copied.empty() ? c.stream : c.copied);
        EXPECT_EQ(loaded, c.stream);
    }
}

// A body whose tables hold no text loads with an empty run after them: it has a start and an end,
// and its whole range copies the tables. A body of paragraph records alone still has no cursor.
TEST_F(CopyTest, ABodyWhoseTablesHoldNoTextCopiesWhole) {
    const std::string emptyRun = run("");
    struct Case {
        const char* name;
        std::string stream;
        std::string loaded;
        std::string copied;
    };
    const std::vector<Case> cases = {
        {"EmptyTable", reference(1) + tableBegin() + tableEnd(), reference(1) + tableBegin() + tableEnd() + emptyRun,
         reference(1) + tableBegin() + tableEnd() + emptyRun},
        {"CellsWithoutText", reference(1) + tableBegin() + cell(0, 0) + cell(0, 1) + tableEnd(),
         reference(1) + tableBegin() + cell(0, 0) + cell(0, 1) + tableEnd() + emptyRun,
         reference(1) + tableBegin() + cell(0, 0) + cell(0, 1) + tableEnd() + emptyRun},
        // No paragraph break in front of the table, only the reference the copy needs.
        {"NoReference", tableBegin() + tableEnd(), tableBegin() + tableEnd() + emptyRun,
         reference(1) + tableBegin() + tableEnd() + emptyRun},
        // An empty run in the cell is the body's one position, its start and its end.
        {"AnEmptyRunInTheCell", reference(1) + tableBegin() + cell(0, 0) + emptyRun + tableEnd(),
         reference(1) + tableBegin() + cell(0, 0) + emptyRun + tableEnd(),
         reference(1) + tableBegin() + cell(0, 0) + emptyRun + tableEnd() + mark() + reference(1) + emptyRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string loaded;
        EXPECT_EQ(copiedWhole(c.stream, &loaded), c.copied);
        EXPECT_EQ(loaded, c.loaded);
    }
    WYRichText bare(parsed(reference(1)));
    WYRTCursor none;
    EXPECT_EQ(bare.GetCursor(&none), WYWARN_NOT_FOUND);
    EXPECT_EQ(writeBack(bare.GetRichTextBody()), reference(1));
}
