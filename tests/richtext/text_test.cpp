// Plain text of rich text: what each kind of object gives, the text between two cursors, and
// the cut of a text at 0xFFFE bytes with the text-end cursor that marks it.
#include "rtfixture.h"

using namespace rt;

namespace {

class TextTest : public RichTextTest {
protected:
    static std::string bytesOf(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }
    std::string textOf(const std::string& stream) {
        WYString text;
        EXPECT_EQ(top(parsed(stream)).GetText(&text), 0UL);
        return bytesOf(text);
    }
    static WYStylizedTextBody* runOf(const WYRTObject& o) {
        return static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(o));
    }
    static WYRTCursor cursorAt(const WYRTObject& run, unsigned long offset, int after) {
        WYRTCursor c;
        wy::RTAccess::SetCursorBody(c, new WYRTCursorBody(runOf(run), offset, after));
        return c;
    }
};

}  // namespace

TEST_F(TextTest, EachKindOfObjectGivesItsText) {
    const std::string cellA = cell(0, 0) + mark() + run("a");
    const std::string cellB = cell(0, 1) + mark() + run("b");
    const std::string cellC = cell(1, 0) + mark() + run("c");
    const std::string cellD = cell(1, 1) + mark() + run("d");
    struct Case {
        const char* name;
        std::string stream;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"RunsAndMarks", reference(1) + run("Hello") + mark() + run("World"), "Hello\nWorld"},
        {"TrailingMark", run("x") + mark(), "x\n"},
        {"Table", tableBegin() + cellA + cellB + cellC + cellD + tableEnd(), "a\tb\nc\td"},
        // A cell's text starts after its first paragraph mark.
        {"CellAfterItsMark", tableBegin() + cell(0, 0) + run("hidden") + mark() + run("x") + tableEnd(), "x"},
        {"ObjectsBetweenRuns", run("ab") + graphic() + link(true, true) + run("cd"), "abcd"},
        {"Hotspot", run("a") + hotspotBegin(0xFFAD, 1, 0) + run("in") + hotspotEnd() + run("b"), "ainb"},
        {"Empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.stream), c.text);
    }
}

TEST_F(TextTest, TheTextBetweenTwoCursors) {
    WYRichTextBody* body = parsed(reference(1) + run("Hello") + mark() + run("World") + mark() + run("Again"));
    const WYRTContainer t = top(body);
    const std::vector<WYRTObject> kids = children(t);
    struct Case {
        const char* name;
        WYRTCursor from, to;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"InsideOneRun", cursorAt(kids[1], 2, FALSE), cursorAt(kids[1], 4, FALSE), "el"},
        {"AcrossAMark", cursorAt(kids[1], 4, FALSE), cursorAt(kids[3], 3, FALSE), "lo\nWo"},
        {"WholeRunsBetween", cursorAt(kids[1], 5, FALSE), cursorAt(kids[5], 1, TRUE), "o\nWorld\nA"},
        {"ToTheEnd", cursorAt(kids[3], 1, FALSE), cursorAt(kids[5], 5, TRUE), "World\nAgain"},
        {"Equal", cursorAt(kids[3], 2, FALSE), cursorAt(kids[3], 2, FALSE), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYString text("junk");
        EXPECT_EQ(t.GetText(c.from, c.to, &text), 0UL);
        EXPECT_EQ(bytesOf(text), c.text);
    }
    WYString text("junk");
    EXPECT_EQ(t.GetText(cursorAt(kids[3], 3, FALSE), cursorAt(kids[1], 2, FALSE), &text), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(bytesOf(text), "");
}

TEST_F(TextTest, ARangeOutsideAContainerGivesNothing) {
    WYRichTextBody* body =
        parsed(run("before") + tableBegin() + cell(0, 0) + mark() + run("in") + tableEnd() + run("after"));
    const std::vector<WYRTObject> kids = children(top(body));
    const WYRTObject table = kids[1];
    WYString text("junk");
    EXPECT_EQ(table.GetText(cursorAt(kids[0], 1, FALSE), cursorAt(kids[0], 3, FALSE), &text), 0UL);
    EXPECT_EQ(bytesOf(text), "");
    EXPECT_EQ(table.GetText(cursorAt(kids[2], 1, FALSE), cursorAt(kids[2], 3, FALSE), &text), 0UL);
    EXPECT_EQ(bytesOf(text), "");
    EXPECT_EQ(top(body).GetText(cursorAt(kids[0], 3, FALSE), cursorAt(kids[2], 3, FALSE), &text), 0UL);
    EXPECT_EQ(bytesOf(text), "foreinaf");
}

// A table names what is wrong with the cursors it is given.
TEST_F(TextTest, ATableNamesItsCursorFaults) {
    WYRichTextBody* body = parsed(run("before") + tableBegin() + run("stray") + cell(0, 0) + mark() + run("in") +
                                  cell(0, 1) + mark() + run("out") + tableEnd() + run("after"));
    const std::vector<WYRTObject> kids = children(top(body));
    const WYRTObject table = kids.at(1);
    const std::vector<WYRTObject> parts = children(table);
    WYRTObject stray = parts.at(0);
    const WYRTObject in = children(parts.at(1)).back();
    const WYRTObject out = children(parts.at(2)).back();
    // A run of another body whose place falls inside the table: no container leads to it.
    WYRichTextBody* other = parsed(run("a") + run("b") + run("c") + run("d") + run("e") + run("f"));
    const std::vector<WYRTObject> loose = children(top(other));
    struct Case {
        const char* name;
        WYRTCursor from, to;
        unsigned long status;
    };
    const std::vector<Case> cases = {
        {"WrongOrder", cursorAt(out, 2, FALSE), cursorAt(in, 1, FALSE), WYERR_RT_CURSOR_ORDER},
        {"NoParent", cursorAt(loose.at(2), 1, FALSE), cursorAt(out, 2, FALSE), WYERR_RT_CURSOR_NO_PARENT},
        {"OutsideACell", cursorAt(stray, 2, FALSE), cursorAt(out, 2, FALSE), WYERR_CURSOR_NOT_IN_CELL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYString text("junk");
        EXPECT_EQ(table.GetText(c.from, c.to, &text), c.status);
        EXPECT_EQ(bytesOf(text), "");
    }
    // The same cursors in the right order give the cells' text.
    WYString text;
    ASSERT_EQ(table.GetText(cursorAt(in, 1, FALSE), cursorAt(out, 2, FALSE), &text), 0UL);
    EXPECT_EQ(bytesOf(text), "in\to");
}

TEST_F(TextTest, TextIsCutBeforeTheChildThatPassesTheLimit) {
    // Runs of 0x7FF0 bytes and a last one that reaches 0xFFFE bytes exactly, then one more byte.
    const std::string big(0x7FF0, 'x');
    const std::string rest(0xFFFE - 2 * 0x7FF0, 'y');
    WYRichTextBody* exact = parsed(run(big) + run(big) + run(rest));
    WYString text;
    EXPECT_EQ(top(exact).GetText(&text), 0UL);
    EXPECT_EQ(text.GetBufLength(), 0xFFFEUL);

    WYRichTextBody* over = parsed(run(big) + run(big) + run(rest + "z") + run("tail"));
    WYRTCursor end;
    ASSERT_EQ(top(over).GetCursor(&end), 0UL);
    over->RegisterTextEndCursor(&end);
    EXPECT_EQ(top(over).GetText(&text), WYWARN_RT_TEXT_64K);
    over->RegisterTextEndCursor(nullptr);
    EXPECT_EQ(text.GetBufLength(), 2UL * 0x7FF0);
    // The text-end cursor stands on the run that did not fit.
    WYRTObject at;
    ASSERT_EQ(end.GetObject(&at), 0UL);
    EXPECT_EQ(wy::RTAccess::Body(at), wy::RTAccess::Body(children(top(over))[2]));

    // A container that belongs to no rich text still cuts its text.
    WYRTContainer loose;
    ASSERT_EQ(loose.Append(WYStylizedText(wy::EngineString(big.data(), big.size())), nullptr), 0UL);
    ASSERT_EQ(loose.Append(WYStylizedText(wy::EngineString(big.data(), big.size())), nullptr), 0UL);
    ASSERT_EQ(loose.Append(WYStylizedText(wy::EngineString(big.data(), big.size())), nullptr), 0UL);
    EXPECT_EQ(loose.GetText(&text), WYWARN_RT_TEXT_64K);
    EXPECT_EQ(text.GetBufLength(), 2UL * 0x7FF0);
}

// The guide's loop over a body longer than one string: the parts join to the whole text,
// paragraph breaks included, wherever a part comes out exactly full (a line whose text ends at
// the 0xFFFE-th byte, its break past it) or just short of it.
TEST_F(TextTest, PartsOfALongTextJoinToTheWholeText) {
    for (const std::size_t length : {3u, 4u, 5u, 14u, 15u, 16u, 254u, 255u, 256u}) {
        SCOPED_TRACE(length);
        std::string line;
        for (std::size_t i = 0; i < length; ++i) line += static_cast<char>('a' + (i % 26));
        std::string whole;
        while (whole.size() < 150000) whole += line + "\n";
        whole += "end";
        WYRichText body;
        for (std::size_t from = 0; from < whole.size(); from += 60000) {
            const std::string chunk = whole.substr(from, 60000);
            ASSERT_EQ(body.Append(wy::EngineString(chunk.data(), chunk.size()), 1), 0UL);
        }
        WYRTCursor stop, end;
        ASSERT_EQ(body.GetEndCursor(&end), 0UL);
        WYString part;
        unsigned long status = body.GetText(&part, &stop);
        std::string all = bytesOf(part);
        int parts = 1;
        while (status == WYWARN_RT_TEXT_64K && parts < 10) {
            const WYRTCursor from = stop;
            status = body.GetText(from, end, &part, &stop);
            all += bytesOf(part);
            ++parts;
        }
        ASSERT_EQ(status, 0UL);
        EXPECT_GE(parts, 3);
        ASSERT_EQ(all.size(), whole.size());
        EXPECT_TRUE(all == whole);
    }
}

TEST_F(TextTest, QueriesOnClosedOrMissingOutputs) {
    WYRTContainer t = top(parsed(run("a")));
    EXPECT_EQ(t.GetText(nullptr), WYERR_INVALID_PARAMETER);
    WYRTCursor a;
    ASSERT_EQ(t.GetCursor(&a), 0UL);
    EXPECT_EQ(t.GetText(a, a, nullptr), WYERR_INVALID_PARAMETER);
}

TEST_F(TextTest, SearchesFindPatternsThatSpanRuns) {
    struct Case {
        const char* name;
        std::string stream;
        const char* pattern;
        // Each match in turn: the text of the run holding its first character, and the offset.
        std::vector<std::pair<std::string, unsigned long>> matches;
    };
    const std::vector<Case> cases = {
        {"MarkBetween", run("he") + mark() + run("llo hello"), "hello", {{"he", 1}, {"llo hello", 5}}},
        {"GraphicBetween", run("xxab") + graphic() + run("cab") + run("c"), "abc", {{"xxab", 3}, {"cab", 2}}},
        // Candidates at the end of a run that do not match keep the window going.
        {"FalseStarts", run("zzzzza") + run("b") + run("zzab") + run("cz"), "abc", {{"zzab", 3}}},
        {"InATable", run("a") + tableBegin() + cell(0, 0) + mark() + run("xabc") + tableEnd() + run("abc"), "abc",
         {{"xabc", 2}, {"abc", 1}}},
        {"None", run("ab") + mark() + run("ab"), "abc", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* t = static_cast<WYRTContainerBody*>(wy::RTAccess::Body(top(parsed(c.stream))));
        WYStylizedText found;
        unsigned long offset = 0;
        unsigned long status = t->FindFirstString(WYString(c.pattern), 0, &found, &offset);
        for (const auto& match : c.matches) {
            ASSERT_EQ(status, 0UL);
            EXPECT_EQ(runOf(found)->GetTextBytes(), match.first);
            EXPECT_EQ(offset, match.second);
            status = t->FindNextString(WYString(c.pattern), 0, &found, &offset);
        }
        EXPECT_EQ(status, WYWARN_NOT_FOUND);
        // Backwards the same matches come in reverse, those that reach into later runs too.
        status = t->FindLastString(WYString(c.pattern), 0, &found, &offset);
        for (auto match = c.matches.rbegin(); match != c.matches.rend(); ++match) {
            ASSERT_EQ(status, 0UL);
            EXPECT_EQ(runOf(found)->GetTextBytes(), match->first);
            EXPECT_EQ(offset, match->second);
            status = t->FindPreviousString(WYString(c.pattern), 0, &found, &offset);
        }
        EXPECT_EQ(status, WYWARN_NOT_FOUND);
    }
}

TEST_F(TextTest, CharacterSearchesAndLongBackwardSearches) {
    auto* t = static_cast<WYRTContainerBody*>(
        wy::RTAccess::Body(top(parsed(run("Xa") + mark() + run("bÉc") + run("e")))));
    WYStylizedText found;
    WYString prepared;
    unsigned long offset = 0;
    // Options 0 fold case and accents; the run's prepared text comes along.
    ASSERT_EQ(t->FindFirstChar(WYChar('e'), 0, &found, &prepared, &offset), 0UL);
    EXPECT_EQ(runOf(found)->GetTextBytes(), "bÉc");
    EXPECT_EQ(offset, 2UL);
    EXPECT_EQ(bytesOf(prepared), "bec");
    ASSERT_EQ(t->FindNextChar(WYChar('e'), 0, &found, &prepared, &offset), 0UL);
    EXPECT_EQ(runOf(found)->GetTextBytes(), "e");
    ASSERT_EQ(t->FindPreviousChar(WYChar('x'), 0, &found, &prepared, &offset), 0UL);
    EXPECT_EQ(offset, 1UL);
    EXPECT_EQ(t->FindPreviousChar(WYChar('x'), 0, &found, &prepared, &offset), WYWARN_NOT_FOUND);
    EXPECT_EQ(bytesOf(prepared), "");
    EXPECT_EQ(t->FindLastChar(WYChar('E'), 3, &found, nullptr, &offset), WYWARN_NOT_FOUND);
    offset = 0;
    EXPECT_EQ(t->FindPreviousChar(WYChar('a'), 0, &found, nullptr, &offset), WYERR_INVALID_PARAMETER);

    // A backward search over far more text than one string holds keeps only a small window.
    std::string stream = run("needle");
    for (int i = 0; i < 200; ++i) stream += mark() + run(std::string(1000, 'n'));
    auto* big = static_cast<WYRTContainerBody*>(wy::RTAccess::Body(top(parsed(stream))));
    ASSERT_EQ(big->FindLastString(WYString("needle"), 0, &found, &offset), 0UL);
    EXPECT_EQ(runOf(found)->GetTextBytes(), "needle");
    EXPECT_EQ(offset, 1UL);
}

TEST_F(TextTest, EditedAndStoredRunsOverSegmentsGiveOneText) {
    // Runs stored in two segments (two engine blocks) and one run edited in place.
    const std::string first = reference(1) + run("alpha") + mark() + reference(1);
    const std::string second = run("beta") + mark() + reference(1) + run("gamma");
    WYRichTextBody* body = richText({le16(1) + first, le16(1) + second});
    ASSERT_EQ(body->Load(0, nullptr, nullptr), 0UL);
    WYRTContainer container = top(body);
    ASSERT_EQ(runOf(children(container).at(4))->InsertText(2, WYString("-")), 0UL);
    WYString text;
    ASSERT_EQ(container.GetText(&text), 0UL);
    EXPECT_EQ(bytesOf(text), "alpha\nbe-ta\ngamma");
    // Between cursors: the edited run cut at both ends, the stored ones whole.
    WYString part;
    ASSERT_EQ(container.GetText(cursorAt(children(container).at(1), 3, FALSE), cursorAt(children(container).at(7), 2, FALSE),
                                &part),
              0UL);
    EXPECT_EQ(bytesOf(part), "pha\nbe-ta\ng");
}
