// Cursors over parsed rich text: the positions a step visits (characters, run and paragraph
// boundaries, empty runs, attachments), walks forward and back over every fixture stream, the
// handle's arithmetic and comparisons, scopes, and the jumps by type, character and text.
#include "rtfixture.h"

using namespace rt;

namespace {

class CursorTest : public RichTextTest {
protected:
    // A cursor at the start of the rich text over the stream.
    WYRTCursor start(const std::string& stream) {
        WYRTCursor cursor;
        EXPECT_EQ(top(parsed(stream)).GetCursor(&cursor), 0UL);
        return cursor;
    }
    // Offsets count from 1 and name the gap before a character: in run("ab") 1 is before 'a', 2
    // before 'b' and 3 behind 'b'. The largest offset is thus the character count plus one.
    static unsigned long offset(const WYRTCursor& c) { return wy::RTAccess::CursorBody(c)->GetOffset(); }
    static int after(const WYRTCursor& c) { return wy::RTAccess::CursorBody(c)->IsAfter(); }
    // The text of the run the cursor stands in (or before).
    static std::string runText(const WYRTCursor& c) {
        WYRTObject run;
        EXPECT_EQ(c.GetObject(&run), 0UL);
        WYString text;
        EXPECT_EQ(run.GetText(&text), 0UL);
        return static_cast<const char*>(text);
    }
};

}  // namespace

// ---- Steps ----------------------------------------------------------------------------------------------

TEST_F(CursorTest, StepsOverEachCharacterAndStaysAtTheEnd) {
    WYRTCursor c = start(run("ab"));
    EXPECT_TRUE(c.IsAtStart());
    EXPECT_EQ(offset(c), 1UL);
    ++c;
    EXPECT_EQ(offset(c), 2UL);
    EXPECT_FALSE(c.IsAtEnd());
    WYRTCursor& same = c++;
    EXPECT_EQ(&same, &c);  // the postfix form moves and returns the cursor itself
    EXPECT_EQ(offset(c), 3UL);
    EXPECT_TRUE(c.IsAtEnd());
    // A step at the end is no error; the cursor stays at offset 3.
    ++c;
    EXPECT_EQ(offset(c), 3UL);
    WYRTObject object;
    // Behind the last character no object follows, so the call gives a warning and leaves the
    // result null.
    EXPECT_EQ(c.GetObject(&object), WYWARN_NOT_FOUND);
    EXPECT_TRUE(object.IsNull());
}

TEST_F(CursorTest, RunsOfOneParagraphShareTheirBoundaryAndAMarkSeparatesThem) {
    // The boundary of two runs in one paragraph is one position with two spellings: offset 3 in
    // "ab" or offset 1 in "cd". A walk forward arrives at the first, a walk back at the second.
    WYRTCursor a = start(run("ab") + run("cd"));
    WYRTCursor b(a);
    ++b;
    ++b;  // after 'b'
    // Has to stand before the comparison below, which rewrites this cursor to the other spelling
    // although the position stays the same.
    EXPECT_EQ(offset(b), 3UL);
    WYRTCursor c = a + 2;
    ++c;
    --c;  // before 'c'
    EXPECT_TRUE(b == c);
    EXPECT_FALSE(b < c);
    EXPECT_FALSE(c < b);
    EXPECT_EQ(offset(b), 1UL);  // the comparison normalised it into the run 'cd'
    EXPECT_EQ(runText(b), "cd");
    // The shared boundary counts once: the steps from before 'a' lead behind 'a', to the boundary
    // and then before 'd', so the distance is 3.
    WYRTCursor d = a + 3;  // before 'd'
    EXPECT_EQ(runText(d), "cd");
    EXPECT_EQ(offset(d), 2UL);
    EXPECT_EQ(d - a, 3L);
    EXPECT_EQ(a - d, -3L);
    EXPECT_EQ(a - a, 0L);

    // With a mark between the runs the two places are no longer one: two steps lead behind 'b',
    // and the third crosses the mark to stand before 'c'.
    WYRTCursor p = start(run("ab") + mark() + run("cd"));
    WYRTCursor afterB = p + 2;
    WYRTCursor beforeC = p + 3;
    EXPECT_FALSE(afterB == beforeC);
    EXPECT_EQ(runText(beforeC), "cd");
    --beforeC;
    EXPECT_TRUE(beforeC == afterB);
    // Equal here means the same spelling too: the step back over the mark lands behind 'b', at
    // offset 3 of "ab".
    EXPECT_EQ(offset(beforeC), 3UL);
}

TEST_F(CursorTest, AnEmptyRunIsOnePosition) {
    WYRTCursor c = start(record(0x02, "") + run("") + record(0x04, ""));
    ++c;  // after the first record: the empty run
    // The empty run has no separate start and end to step between, so one step leaves it and the
    // next object is the second record.
    ++c;
    WYRTObject object;
    ASSERT_EQ(c.GetObject(&object), 0UL);
    EXPECT_EQ(object.GetType(), WYRTTYPE_COMPOSITE_DATA);
    --c;
    auto* body = wy::RTAccess::CursorBody(c);
    EXPECT_EQ(body->GetElement().GetOffset(), 1UL);
    // The run holds no character, yet its one position is given as a character element at offset
    // 1, and as standing before it, not after.
    EXPECT_EQ(body->GetElement().GetType(), WYRTTYPE_CHAR);
    EXPECT_FALSE(after(c));
}

// A step back lands where a step forward went: both walks over a whole tree take the same
// number of steps, which cursor subtraction counts too.
TEST_F(CursorTest, WalksForwardAndBackTakeTheSameSteps) {
    std::vector<Fixture> streams = fixtures();
    // Shapes added to the fixture streams where a step could count differently in the two
    // directions: an attachment with a mark right behind it, an attachment that ends the body, and
    // empty runs between marks.
    streams.push_back({"AttachmentBeforeAMark", hotspotBegin(0xFFAD, 4, 0) + hotspotEnd() + mark() + record(0x02, "")});
    streams.push_back({"AttachmentLast", run("a") + hotspotBegin(0xFFAD, 4, 0) + hotspotEnd()});
    streams.push_back({"EmptyRunsAndMarks", run("") + mark() + run("") + mark() + run("x") + mark() + run("")});
    for (const Fixture& f : streams) {
        SCOPED_TRACE(f.name);
        WYRTCursor first;
        const unsigned long placed = top(parsed(f.stream)).GetCursor(&first);
        if (placed == WYWARN_NOT_FOUND) continue;  // no elements
        ASSERT_EQ(placed, 0UL);
        WYRTCursor c(first);
        long forward = 0;
        // The cap ends a walk that never reaches its goal, so a faulty step makes the test fail
        // and not hang.
        for (; !c.IsAtEnd() && forward < 10000; ++forward) ++c;
        // Keeps the end position, since the walk back moves the cursor itself and the subtraction
        // needs both ends.
        WYRTCursor end(c);
        long back = 0;
        for (; !c.IsAtStart() && back < 10000; ++back) --c;
        EXPECT_EQ(forward, back);
        EXPECT_TRUE(c == first);
        EXPECT_EQ(end - first, forward);
    }
}

// ---- The handle ------------------------------------------------------------------------------------------

TEST_F(CursorTest, ACursorWithoutBody) {
    WYRTCursor none;
    // Calls that return a status answer with it; a predicate or an operator has none to give, so
    // it throws.
    EXPECT_EQ(thrown([&] { none.IsAtEnd(); }), WYERR_RT_CURSOR_INVALID);
    EXPECT_EQ(none.GotoFirst(WYRTTYPE_CHAR), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { ++none; }), WYERR_OBJECT_NOT_INITIALIZED);
    const std::vector<WYRTObject> kids = children(top(parsed(run("ab") + record(0x02, ""))));
    // Going to an object needs no earlier position: it takes the tree from the object, and the
    // empty cursor becomes usable.
    ASSERT_EQ(none.GotoObject(kids[1]), 0UL);
    WYRTObject object;
    ASSERT_EQ(none.GetObject(&object), 0UL);
    EXPECT_EQ(object.GetType(), WYRTTYPE_COMPOSITE_DATA);
}

TEST_F(CursorTest, ArithmeticStopsAtTheEndsAndCopiesAreIndependent) {
    WYRTCursor a = start(run("abc"));
    EXPECT_TRUE(a + 0 == a);
    // Moves past the end stop there: behind 'c' is offset 4, and any further addition leaves it
    // so.
    a += 1000;
    EXPECT_TRUE(a.IsAtEnd());
    EXPECT_EQ(offset(a), 4UL);
    EXPECT_TRUE(a + 5 == a);
    WYRTCursor b;
    b = a;
    // Moves the copy alone, from offset 4 to 2; the cursor it was assigned from must still be at
    // 4.
    b -= 2;
    EXPECT_EQ(offset(a), 4UL);
    EXPECT_EQ(offset(b), 2UL);
    EXPECT_EQ(a - b, 2L);
    const WYRTCursor& self = a;
    a = self;  // assignment to itself changes nothing
    EXPECT_EQ(offset(a), 4UL);
    WYRTCursor shared;
    wy::RTAccess::SetCursorBody(shared, wy::RTAccess::CursorBody(a));
    // Two handles on one body cannot be copied onto each other and the call refuses, whereas the
    // assignment of a handle to itself passes quietly.
    EXPECT_EQ(shared.Copy(a), WYERR_INVALID_PARAMETER);
}

TEST_F(CursorTest, CursorsOfDifferentTreesNeverMeet) {
    WYRTCursor a = start(run("ab"));
    WYRTCursor b = start(run("cd"));
    // There is no path from one tree to the other, so no distance exists, even though both cursors
    // have the same offset in their runs.
    EXPECT_EQ(thrown([&] { (void)(b - a); }), WYERR_RT_CURSOR_INVALID);
}

TEST_F(CursorTest, AScopeBoundsMovesAndMustHoldTheCursor) {
    WYRichTextBody* body = parsed(run("before") + tableBegin() + cell(0, 0) + run("in") + tableEnd() + run("after"));
    const std::vector<WYRTObject> kids = children(top(body));
    // The records between the table's begin and end sit under the table, so the top level has just
    // the run, the table and the run.
    ASSERT_EQ(kids.size(), 3u);
    WYRTContainer table(kids[1]);
    const std::vector<WYRTObject> cells = children(table);
    WYRTContainer cellBody(cells.at(0));
    WYRTCursor c;
    ASSERT_EQ(top(body).GetCursor(&c), 0UL);
    // The cursor still stands in "before", outside the cell. It has to be moved into the container
    // first; only then is the scope accepted.
    EXPECT_EQ(c.SetScope(cellBody), WYERR_RT_NOT_MEMBER);
    ASSERT_EQ(c.GotoStart(cellBody), 0UL);
    ASSERT_EQ(c.SetScope(cellBody), 0UL);
    EXPECT_TRUE(c.IsAtStart());
    // With the scope set, start and end mean those of the cell: the move stops behind 'n' at
    // offset 3 and does not run on into "after".
    c += 100;
    EXPECT_TRUE(c.IsAtEnd());
    EXPECT_EQ(runText(c - 1), "in");
    EXPECT_EQ(offset(c), 3UL);
    // A jump to a container outside the scope is refused and the cursor keeps its place.
    EXPECT_EQ(c.GotoEnd(WYRTContainer(kids[2])), WYERR_RT_NOT_MEMBER);
    EXPECT_EQ(offset(c), 3UL);
    ASSERT_EQ(c.RemoveScope(), 0UL);
    // Once the scope is gone the same step leaves the cell, and the end is again that of the whole
    // body.
    ++c;
    EXPECT_FALSE(c.IsAtEnd());
}

// ---- Jumps -----------------------------------------------------------------------------------------------

TEST_F(CursorTest, JumpsByType) {
    WYRTCursor c = start(run("hello") + mark() + run("") + mark() + run("xy") + record(0x02, ""));
    // GotoEnd and GotoStart with a type work on the run the cursor is in: behind the 'o' of
    // "hello" is offset 6, before its 'h' is offset 1.
    ASSERT_EQ(c.GotoEnd(WYRTTYPE_STYLIZED_TEXT), 0UL);
    EXPECT_EQ(offset(c), 6UL);
    ASSERT_EQ(c.GotoStart(WYRTTYPE_STYLIZED_TEXT), 0UL);
    EXPECT_EQ(offset(c), 1UL);
    WYRTObject found;
    ASSERT_EQ(c.GotoNext(WYRTTYPE_STYLIZED_TEXT, &found), 0UL);
    EXPECT_EQ(wy::RTAccess::CursorBody(c)->GetElement().GetOffset(), 1UL);
    ASSERT_EQ(c.GotoEnd(WYRTTYPE_STYLIZED_TEXT), 0UL);  // the empty run
    EXPECT_EQ(offset(c), 1UL);
    EXPECT_FALSE(after(c));
    // A jump to a paragraph leads to the start of its content, not onto the mark. The last
    // paragraph therefore begins at "xy", and the first one at the start of the body, where no
    // mark stands.
    ASSERT_EQ(c.GotoLast(WYRTTYPE_NEW_PARAGRAPH), 0UL);
    EXPECT_EQ(runText(c), "xy");
    ASSERT_EQ(c.GotoFirst(WYRTTYPE_NEW_PARAGRAPH), 0UL);
    EXPECT_TRUE(c.IsAtStart());
    // A type that isn't found leaves the cursor where it was.
    EXPECT_EQ(c.GotoNext(WYRTTYPE_TABLE), WYWARN_NOT_FOUND);
    EXPECT_TRUE(c.IsAtStart());
    c += 3;  // before the fourth character
    // From inside "hello" the previous object is the run itself, so the cursor goes back from
    // offset 4 to 1.
    ASSERT_EQ(c.GotoPrevious(WYRTTYPE_OBJECT), 0UL);
    EXPECT_EQ(offset(c), 1UL);
}

struct SearchCase {
    const char* text;
    const char* pattern;
    unsigned long options;
    // Counted from 1 in the run that holds the text, which leaves 0 free to mean that nothing is
    // found.
    unsigned long offset;  // 0: not found
};

class SearchTest : public CursorTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, FindsTextUnderTheOptions) {
    const SearchCase& p = GetParam();
    // The text searched stands in a second paragraph, so a hit has to move the cursor across the
    // mark, and a cursor still at the start shows that a failed search didn't move it.
    WYRTCursor c = start(run("start") + mark() + run(p.text));
    ASSERT_EQ(c.SetSearchOptions(p.options), 0UL);
    const unsigned long status = c.GotoFirst(WYString(p.pattern));
    if (p.offset == 0) {
        EXPECT_EQ(status, WYWARN_NOT_FOUND);
        EXPECT_TRUE(c.IsAtStart());
        return;
    }
    ASSERT_EQ(status, 0UL);
    EXPECT_EQ(offset(c), p.offset);
    EXPECT_EQ(runText(c), p.text);
}

// Without options neither case nor accents count: "abc" is found in "xxABC" at offset 3, and
// "cafe" matches the accented word at offset 1. Setting 0x0002 makes case count, and 0x0001 makes
// accents count.
INSTANTIATE_TEST_SUITE_P(Search, SearchTest,
                         ::testing::Values(SearchCase{"xxABC", "abc", 0, 3}, SearchCase{"xxABC", "abc", 0x0002, 0},
                                           SearchCase{"xxABC", "ABC", 0x0002, 3},
                                           SearchCase{"caf\xC3\xA9", "cafe", 0, 1},
                                           SearchCase{"caf\xC3\xA9", "cafe", 0x0001, 0},
                                           SearchCase{"no match", "zz", 0, 0}));

TEST_F(CursorTest, SuccessiveSearchesAndCharacters) {
    WYRTCursor c = start(run("xax") + mark() + run("bx"));
    WYRTCursor byChar(c), byString(c);
    ASSERT_EQ(byChar.GotoFirst('x'), 0UL);
    ASSERT_EQ(byString.GotoFirst(WYString("x")), 0UL);
    EXPECT_TRUE(byChar == byString);
    EXPECT_TRUE(byChar == c);  // the first element starts with 'x'
    // GotoFirst may match where the cursor stands, but GotoNext looks beyond it. From the 'x' at
    // offset 1 the hits are offset 3 of "xax", then offset 2 of "bx", then none.
    ASSERT_EQ(c.GotoNext(WYString("x")), 0UL);
    EXPECT_EQ(offset(c), 3UL);
    ASSERT_EQ(c.GotoNext(WYString("x")), 0UL);
    EXPECT_EQ(runText(c), "bx");
    EXPECT_EQ(offset(c), 2UL);
    EXPECT_EQ(c.GotoNext(WYString("x")), WYWARN_NOT_FOUND);
    // The failed search left the cursor in "bx", so the way back crosses the mark to the 'a' at
    // offset 2 of "xax".
    ASSERT_EQ(c.GotoPrevious('a'), 0UL);
    EXPECT_EQ(runText(c), "xax");
    EXPECT_EQ(offset(c), 2UL);
    ASSERT_EQ(c.GotoLast(WYString("x")), 0UL);
    EXPECT_EQ(runText(c), "bx");
}

TEST_F(CursorTest, StylesAtTheCursor) {
    WYRTCursor c = start(record(0x02, "") + run("big", 0x0C010104));
    WYFontStyle style;
    ASSERT_EQ(c.GetFontStyle(&style), 0UL);
    WYFontStyle defaults;
    ASSERT_EQ(defaults.SetDefaults(), 0UL);
    EXPECT_EQ(style.GetFontID(), defaults.GetFontID());  // nothing before: the default
    // The first step passes the record and stands before 'b', the second stands behind it. Now a
    // character of the run precedes the cursor and gives its font.
    c += 2;
    ASSERT_EQ(c.GetFontStyle(&style), 0UL);
    EXPECT_EQ(style.GetFontID(), 0x0C010104UL);
}

TEST_F(CursorTest, MovingOntoAContainerWithoutElementsLeavesNoPosition) {
    WYRichTextBody* body = parsed(run("a") + tableBegin() + cell(0, 0) + tableEnd());
    const std::vector<WYRTObject> kids = children(top(body));
    WYRTCursor c;
    ASSERT_EQ(top(body).GetCursor(&c), 0UL);
    WYRTObject emptyCell = children(kids.at(1)).at(0);
    // Unlike a jump by type that finds nothing, this one gives up the old position: the cell has
    // no element to stand on, and the cursor is invalid until another jump succeeds.
    EXPECT_EQ(c.GotoObject(emptyCell), WYWARN_NOT_FOUND);
    EXPECT_EQ(thrown([&] { c.IsAtEnd(); }), WYERR_RT_CURSOR_INVALID);
    ASSERT_EQ(c.GotoObject(kids[0]), 0UL);
    EXPECT_TRUE(c.IsAtStart());
}
