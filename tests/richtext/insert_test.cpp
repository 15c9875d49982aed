// Text into containers: appending at the end of a container and inserting at a cursor, with
// and without line feeds that start paragraphs; the records written back, where the cursor
// ends, and an edit that fails half-way leaving the tree as it was.
#include "rtfixture.h"
#include "build_paths.h"

#include <fstream>

#include <algorithm>

using namespace rt;

namespace {

class InsertTest : public RichTextTest {};

}  // namespace

TEST_F(InsertTest, AppendingTextToAContainer) {
    struct Case {
        const char* name;
        std::string stream;
        std::string text;
        int paragraphs;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // An empty rich text first gets a paragraph reference to a new PAB id.
        {"EmptyGetsAReference", "", "abc", FALSE, reference(1) + written("abc")},
        {"LeadingLineFeed", "", "\nabc", TRUE, reference(1) + run("") + mark() + reference(1) + written("abc")},
        {"LineFeedInside", "", "ab\ncd", TRUE, reference(1) + run("ab") + mark() + reference(1) + run("cd")},
        {"Nothing", "", "", TRUE, reference(1) + run("")},
        {"OnlyALineFeed", "", "\n", TRUE, reference(1) + run("") + mark() + reference(1) + run("")},
        {"WindowsLineEnds", "", "a\r\nbc\r\nd", TRUE,
         reference(1) + written("a") + mark() + reference(1) + run("bc") + mark() + reference(1) + written("d")},
        // An empty line between two is a run of its own; an empty last line is not.
        {"EmptyLineInside", "", "a\n\nb", TRUE,
         reference(1) + written("a") + mark() + reference(1) + run("") + mark() + reference(1) + written("b")},
        {"EmptyLastLine", "", "ab\n\n", TRUE,
         reference(1) + run("ab") + mark() + reference(1) + mark() + reference(1) + run("")},
        // A last line ending in a line feed is a run of its own, an empty run after its break.
        {"EndsInALineFeed", "", "a\nbc\n", TRUE,
         reference(1) + written("a") + mark() + reference(1) + run("bc") + mark() + reference(1) + run("")},
        {"OddAndEvenLines", "", "abc\nde\nf", TRUE,
         reference(1) + written("abc") + mark() + reference(1) + run("de") + mark() + reference(1) + written("f")},
        // Text joins a last run; without the flag a line feed stays in the run (a zero byte).
        {"JoinsTheLastRun", reference(3) + run("ab"), "c\nd", FALSE, reference(3) + written(std::string("abc\0d", 5))},
        // The end of a container is after its last element: a trailing mark is not one, so the
        // text joins the run before it.
        {"AfterAMark", reference(3) + run("ab") + mark(), "cd\n", TRUE,
         reference(3) + run("abcd") + mark() + reference(3) + run("") + mark()},
        // Each line keeps its place when the text ends with a line feed.
        {"LinesEndingInALineFeed", reference(3) + run("ab"), "c\nd\n", TRUE,
         reference(3) + written("abc") + mark() + reference(3) + written("d") + mark() + reference(3) + run("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichTextBody* body = parsed(c.stream);
        WYRTContainer t = top(body);
        ASSERT_EQ(t.Append(WYString(c.text.c_str()), c.paragraphs), 0UL);
        EXPECT_EQ(writeBack(body), c.expected);
    }
}

// The records of text set into an empty rich text are edited, saved and read like any others.
TEST_F(InsertTest, TextSetIntoAnEmptyRichTextOfANoteRecord) {
    struct Case {
        const char* name;
        WORD noteClass;
        std::string plain;
        std::string expected;
    };
    // A form's rich text starts with a paragraph mark.
    const std::vector<Case> cases = {
        {"Document", NOTE_CLASS_DOCUMENT, "ab\ncdX\nY",
         reference(1) + run("ab") + mark() + reference(1) + written("cdX") + mark() + reference(1) + written("Y")},
        {"Form", NOTE_CLASS_FORM, "\nab\ncdX\nY",
         mark() + reference(1) + run("ab") + mark() + reference(1) + written("cdX") + mark() + reference(1) +
             written("Y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYNote note = noteWith({{"$TITLE", le16(TYPE_TEXT) + "T"}}, c.noteClass);
        WYRichText text;
        ASSERT_EQ(note.CreateItem(WYString("Body"), &text, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
        ASSERT_EQ(text.SetValue(WYString("ab\ncd"), TRUE), 0UL);
        EXPECT_TRUE(text.GetRichTextBody()->IsDirty());
        // Later edits change the records set, which the tree holds like records it loaded.
        ASSERT_EQ(text.Append(WYString("X\nY"), TRUE), 0UL);
        WYString plain;
        ASSERT_EQ(text.GetText(&plain), 0UL);
        EXPECT_EQ(std::string(plain.GetBuf(), plain.GetBufLength()), c.plain);
        ASSERT_EQ(note.Save(0), 0UL);
        text = WYRichText();
        WYNote again = reopened(note.GetNoteID());
        EXPECT_EQ(writeBack(richTextOf(again)), c.expected);
    }
}

// An engine failure while text is set into an empty rich text is its status, and the rich text
// stays empty and takes the text later.
TEST_F(InsertTest, AFailureSettingTextLeavesTheRichTextEmpty) {
    // Lines long enough that records of their size take engine memory.
    const std::string first(40, 'a');
    const std::string second(41, 'b');
    const WYString text((first + "\n" + second).c_str());
    const std::string expected = reference(1) + run(first) + mark() + reference(1) + written(second);
    bool completed = false;
    int failures = 0;
    for (uint32_t nth = 1; nth < 40 && !completed; ++nth) {
        SCOPED_TRACE(nth);
        WYRichTextBody* body = parsed("");
        WYRTContainer t = top(body);
        EngTestFailCall("EngMemAlloc", nth, ERR_MEMORY);
        const unsigned long status = t.Append(text, TRUE);
        EngTestClearFailures();
        if (status == 0) {
            completed = true;
            EXPECT_EQ(writeBack(body), expected);
            continue;
        }
        ++failures;
        EXPECT_EQ(status, static_cast<unsigned long>(ERR_MEMORY));
        EXPECT_TRUE(children(t).empty());
        // The rich text takes the text once the engine gives the memory.
        ASSERT_EQ(t.Append(text, TRUE), 0UL);
        EXPECT_EQ(writeBack(body), expected);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
}

TEST_F(InsertTest, InsertingTextAtACursor) {
    const std::string table = tableBegin() + cell(0, 0) + mark() + run("in") + tableEnd();
    struct Case {
        const char* name;
        std::string stream;
        std::size_t child;
        unsigned long offset;
        int after;
        std::string text;
        int paragraphs;
        std::string expected;
        std::pair<std::string, unsigned long> cursor;
    };
    const std::vector<Case> cases = {
        {"BetweenTwoRuns", reference(1) + run("ab") + run("cd"), 1, 2, TRUE, "x\ny", TRUE,
         reference(1) + written("abx") + mark() + reference(1) + written("ycd"), {"ycd", 2}},
        // A last line that ends with a line feed is a run of its own, its break after it.
        {"EndsInALineFeedBeforeARun", reference(1) + run("ab") + run("cd"), 1, 2, TRUE, "x\ny\n", TRUE,
         reference(1) + written("abx") + mark() + reference(1) + written("y") + mark() + reference(1) + run("cd"),
         {"cd", 1}},
        // Without paragraphs the run at the cursor's normal form (before the next character)
        // takes the text.
        {"WithoutTheFlagOneRun", reference(1) + run("ab") + run("cd"), 1, 2, TRUE, "x\ny", FALSE,
         reference(1) + run("ab") + written(std::string("x\0ycd", 5)), {std::string("x\0ycd", 5), 4}},
        {"FlagWithoutLineFeed", reference(1) + run("ab") + run("cd"), 1, 2, TRUE, "xy", TRUE,
         reference(1) + run("ab") + run("xycd"), {"xycd", 3}},
        // A cursor inside a run splits it; the text lands between the parts.
        {"SplitsARun", reference(1) + run("abcd"), 1, 2, FALSE, "X\nY", TRUE,
         reference(1) + run("aX") + mark() + reference(1) + run("Ybcd"), {"Ybcd", 2}},
        {"EndOfRunNoSplit", reference(1) + run("abcd"), 1, 4, TRUE, "\nz", TRUE,
         reference(1) + run("abcd") + mark() + reference(1) + written("z"), {"z", 2}},
        // Before an object that is not a run, an empty run follows the new reference.
        {"BeforeATable", reference(1) + run("ab") + table, 1, 2, TRUE, "x\n", TRUE,
         reference(1) + written("abx") + mark() + reference(1) + run("") + table, {"", 1}},
        // A tree without any reference hands out one new PAB id.
        {"NoReferenceYet", run("ab"), 0, 2, TRUE, "x\ny", TRUE,
         written("abx") + mark() + reference(1) + written("y"), {"y", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichTextBody* body = parsed(c.stream);
        WYRTContainer t = top(body);
        WYRTCursor at = cursorAt(children(t).at(c.child), c.offset, c.after);
        ASSERT_EQ(t.Insert(WYString(c.text.c_str()), &at, c.paragraphs), 0UL);
        EXPECT_EQ(writeBack(body), c.expected);
        EXPECT_EQ(placeOf(at), c.cursor);
    }
}

TEST_F(InsertTest, RefusedInsertions) {
    WYRichTextBody* body = parsed(reference(1) + run("ab"));
    WYRTContainer t = top(body);
    WYStylizedText loose{WYString("zz")};
    WYRTCursor elsewhere = cursorAt(loose, 1, FALSE);
    EXPECT_EQ(t.Insert(WYString("x"), &elsewhere, FALSE), WYERR_RT_CURSOR_INVALID);
    // Without elements there is no end to insert at.
    WYRTContainer empty = top(parsed(""));
    WYRTCursor none;
    EXPECT_EQ(wy::RTAccess::Body(empty) != nullptr, true);
    EXPECT_EQ(static_cast<WYRTContainerBody*>(wy::RTAccess::Body(empty))->Insert(WYString("x"), nullptr, FALSE),
              WYWARN_NOT_FOUND);
    EXPECT_EQ(writeBack(body), reference(1) + run("ab"));
}

TEST_F(InsertTest, AFailureHalfWayLeavesTheTreeAsItWas) {
    // Runs long enough that each change of their records takes engine memory.
    const std::string a80(80, 'a');
    const std::string stream = reference(1) + run(a80 + "cd") + mark() + run("ef");
    bool completed = false;
    int failures = 0;
    for (uint32_t nth = 1; nth < 60 && !completed; ++nth) {
        SCOPED_TRACE(nth);
        WYRichTextBody* body = parsed(stream);
        WYRTContainer t = top(body);
        const std::vector<WYRTObject> kids = children(t);
        WYRTCursor at = cursorAt(kids[1], 81, FALSE);
        const WYRTObject onE = wy::RTAccess::Char(
            static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(kids[3])), 1);
        EngTestFailCall("EngMemAlloc", nth, ERR_MEMORY);
        const unsigned long status = t.Insert(WYString("X\nY\nZ"), &at, TRUE);
        EngTestClearFailures();
        if (status == 0) {
            completed = true;
            EXPECT_EQ(writeBack(body), reference(1) + written(a80 + "X") + mark() + reference(1) + written("Y") + mark() +
                                           reference(1) + written("Zcd") + mark() + run("ef"));
            continue;
        }
        ++failures;
        EXPECT_EQ(writeBack(body), stream);
        EXPECT_EQ(placeOf(at), std::make_pair(a80 + "cd", 81UL));
        EXPECT_EQ(onE.GetOffset(), 1UL);
        EXPECT_EQ(children(t).size(), kids.size());
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
}

TEST_F(InsertTest, CopyingAContainerBringsItsHighestPABID) {
    WYRichTextBody* body = parsed(reference(7) + run("a"));
    auto* source = static_cast<WYRTContainerBody*>(wy::RTAccess::Body(top(body)));
    WYRTContainer target;
    ASSERT_EQ(target.Append(WYString("x"), FALSE), 0UL);
    auto* copy = static_cast<WYRTContainerBody*>(wy::RTAccess::Body(target));
    ASSERT_EQ(copy->CopyFrom(source, WYRTCOPYOPTIONS_DEEP), 0UL);
    EXPECT_EQ(copy->GetHighestPABID(), 7);
    EXPECT_EQ(copy->CopyFrom(copy, WYRTCOPYOPTIONS_DEEP), WYERR_INVALID_PARAMETER);
    // Composite data holds children but is no container.
    WYRichTextBody* other = parsed(record(0x02, "") + run("b"));
    EXPECT_EQ(copy->CopyFrom(wy::RTAccess::Body(children(top(other)).at(0)), WYRTCOPYOPTIONS_DEEP), WYERR_INAPPROPRIATE);
    // A run copies only another run.
    auto* run = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(children(top(other)).at(1)));
    EXPECT_EQ(run->CopyFrom(source, WYRTCOPYOPTIONS_DEEP), WYERR_INAPPROPRIATE);
}

// One rule for line ends on every road text takes into rich text: a line feed ends a line (a
// paragraph, or a line break inside a run) with the carriage returns right before it; any other
// "\r" is text and stays.
TEST_F(InsertTest, LineEndsFollowOneRuleOnEveryRoad) {
    // What a container holds, a line end written "\n": a paragraph mark or a run's zero byte.
    const auto lines = [](const WYRTObject& container) {
        std::string out;
        for (const WYRTObject& child : children(container)) {
            if (child.GetType() == WYRTTYPE_NEW_PARAGRAPH) out += '\n';
            if (child.GetType() != WYRTTYPE_STYLIZED_TEXT) continue;
            std::string bytes = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(child))->GetTextBytes();
            for (char& c : bytes)
                if (c == '\0') c = '\n';
            out += bytes;
        }
        return out;
    };
    struct Road {
        const char* name;
        std::function<std::string(const std::string&)> take;  // what the road stores of the text
    };
    const std::vector<Road> roads = {
        {"set into an empty rich text",
         [&](const std::string& text) {
             WYRTContainer t = top(parsed(""));
             EXPECT_EQ(t.Append(WYString(text.c_str()), TRUE), 0UL);
             return lines(t);
         }},
        {"appended after text",
         [&](const std::string& text) {
             WYRTContainer t = top(parsed(reference(1) + run("x")));
             EXPECT_EQ(t.Append(WYString(text.c_str()), TRUE), 0UL);
             return lines(t).substr(1);
         }},
        {"inserted inside a run",
         [&](const std::string& text) {
             WYRTContainer t = top(parsed(reference(1) + run("xy")));
             WYRTCursor at = cursorAt(children(t)[1], 1, TRUE);
             EXPECT_EQ(t.Insert(WYString(text.c_str()), &at, TRUE), 0UL);
             const std::string all = lines(t);
             return all.substr(1, all.size() - 2);
         }},
        {"line breaks into an empty rich text",
         [&](const std::string& text) {
             WYRTContainer t = top(parsed(""));
             EXPECT_EQ(t.Append(WYString(text.c_str()), FALSE), 0UL);
             return lines(t);
         }},
        {"line breaks appended to a run",
         [&](const std::string& text) {
             WYRTContainer t = top(parsed(reference(1) + run("x")));
             EXPECT_EQ(t.Append(WYString(text.c_str()), FALSE), 0UL);
             return lines(t).substr(1);
         }},
        {"the plain-text import",
         [&](const std::string& text) {
             std::ofstream(env_.file("lines.txt"), std::ios::binary) << text;
             EXPECT_EQ(EngEnvSetString("FilterDirectory", wytest::build::filterDir), 0);
             EXPECT_EQ(EngEnvSetString("EDITIMP1", "Text,x,wyfilter_text.so,,.TXT,"), 0);
             WYRichText imported;
             EXPECT_EQ(imported.Import(WYString(env_.file("lines.txt").c_str()), nullptr, WYString()), 0UL);
             return lines(top(imported.GetRichTextBody())).substr(1);  // after the paragraph put in front
         }},
        {"a run's value",
         [&](const std::string& text) {
             WYStylizedText r{WYString("")};
             EXPECT_EQ(r.SetValue(WYString(text.c_str()), FALSE), 0UL);
             std::string bytes = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(r))->GetTextBytes();
             for (char& c : bytes)
                 if (c == '\0') c = '\n';
             return bytes;
         }},
    };
    const std::pair<std::string, std::string> cases[] = {
        {"a\rb", "a\rb"},       {"a\r\nb", "a\nb"},     {"a\r\r\nb", "a\nb"},   {"a\r\r\r\nb", "a\nb"},
        {"a\n\rb", "a\n\rb"},   {"a\r\n\r\nb", "a\n\nb"}, {"a\r", "a\r"},        {"\rb", "\rb"},
        {"a\r\n", "a\n"},       {"\r\n", "\n"},         {"a\r\rb", "a\r\rb"},   {"a\r\r\n\r\nb", "a\n\nb"},
    };
    for (const Road& road : roads) {
        for (const auto& [text, expected] : cases) {
            std::string seen;
            for (char c : text) seen += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
            EXPECT_EQ(road.take(text), expected) << road.name << ": " << seen;
        }
    }
}

// A run holds no more text than a saved item can store (its record and the item's type word in
// one value of at most 0xFFFF bytes): longer text set into rich text goes on in the next run, in
// the same font, on every road, and the note record saves and reads it back whole; a run's own
// value refuses it.
TEST_F(InsertTest, TextLongerThanARunHoldsGoesOnInTheNextRun) {
    // The value holds the type word and the run's record at an even length: one byte more
    // (2 + 8 + 65525 and a pad byte) passes 0xFFFF.
    const unsigned long longest = 65524;
    // Set into an empty rich text, a line longer than a run holds goes on in the next run,
    // first line or not.
    const std::string full(longest, 'x');
    const struct {
        std::string lines;
        std::string records;
    } longLines[] = {
        {full, reference(1) + written(full)},
        {full + "yz", reference(1) + written(full) + written("yz")},
        {"a\n" + full + "y\nb",
         reference(1) + written("a") + mark() + reference(1) + written(full) + written("y") + mark() +
             reference(1) + written("b")},
    };
    for (const auto& c : longLines) {
        WYRichTextBody* body = parsed("");
        ASSERT_EQ(top(body).Append(WYString(c.lines.c_str()), TRUE), 0UL);
        EXPECT_TRUE(writeBack(body) == c.records);
    }
    struct Road {
        const char* name;
        std::string before;    // the rich text's text first
        unsigned long joined;  // bytes of it in the run the text joins
        std::function<unsigned long(WYRichText&, const std::string&)> set;
    };
    const auto insertAt = [](WYRichText& t, const std::string& s, unsigned long position) {
        WYRTCursor at;
        unsigned long status = t.GetCursor(&at);
        if (!status) status = at.GotoFirst(WYRTTYPE_STYLIZED_TEXT);
        if (!status) at += position;
        return status ? status : t.Insert(WYString(s.c_str()), &at, FALSE);
    };
    const std::vector<Road> roads = {
        {"set into an empty rich text", "", 0, [](WYRichText& t, const std::string& s) { return t.SetValue(WYString(s.c_str()), TRUE); }},
        {"a new paragraph", "xy", 0,
         [](WYRichText& t, const std::string& s) { return t.Append(WYString(("\n" + s).c_str()), TRUE); }},
        {"appended to a run", "xy", 2, [](WYRichText& t, const std::string& s) { return t.Append(WYString(s.c_str()), FALSE); }},
        {"inserted at a run's end", "xy", 2,
         [](WYRichText& t, const std::string& s) {
             WYRTCursor end;
             const unsigned long status = t.GetEndCursor(&end);
             return status ? status : t.Insert(WYString(s.c_str()), &end, FALSE);
         }},
        {"inserted inside a run", "xy", 2, [&](WYRichText& t, const std::string& s) { return insertAt(t, s, 1); }},
        {"inserted at a run's start", "xy", 2, [&](WYRichText& t, const std::string& s) { return insertAt(t, s, 0); }},
    };
    for (const Road& road : roads) {
        for (const unsigned long extra : {0UL, 1UL, 8UL}) {
            SCOPED_TRACE(std::string(road.name) + " +" + std::to_string(extra));
            WYNote note = noteWith({{"$TITLE", le16(TYPE_TEXT) + "T"}});
            WYRichText text;
            ASSERT_EQ(note.CreateItem(WYString("Body"), &text, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            if (!road.before.empty()) ASSERT_EQ(text.SetValue(WYString(road.before.c_str()), TRUE), 0UL);
            const std::string line(longest - road.joined + extra, 'x');
            ASSERT_EQ(road.set(text, line), 0UL);
            ASSERT_EQ(note.Save(0), 0UL);
            const NOTEID id = note.GetNoteID();
            text = WYRichText();
            note = WYNote();
            WYNote again = reopened(id);
            // Every run holds what a run holds, and they hold every byte: the text given, and
            // the two characters that were there.
            std::size_t bytes = 0;
            WYRichText stored = bodyItem(again);
            for (const WYRTObject& child : children(top(stored.GetRichTextBody()))) {
                if (child.GetType() != WYRTTYPE_STYLIZED_TEXT) continue;
                const std::string held = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(child))->GetTextBytes();
                EXPECT_LE(held.size(), longest);
                EXPECT_EQ(held.find_first_not_of("xy"), std::string::npos);
                bytes += held.size();
            }
            EXPECT_EQ(bytes, line.size() + road.before.size());
        }
    }
    // The guide's longer text: pieces of 40,000 bytes, and lines of 1,000 bytes, appended one
    // after the other without paragraphs; a run never ends inside a character.
    const std::string euro = "\xE2\x82\xAC";
    const struct {
        const char* name;
        std::function<std::string(std::size_t)> piece;
    } pieces[] = {
        {"pieces of 40,000 bytes", [](std::size_t i) { return std::string(39999, char('a' + i % 26)) + "\n"; }},
        {"lines of 1,000 bytes", [](std::size_t i) { return std::string(999, char('a' + i % 26)) + "\n"; }},
        {"characters of three bytes",
         [&](std::size_t) {
             std::string s;
             while (s.size() < 39990) s += euro;
             return s + "\n";
         }},
    };
    for (const auto& p : pieces) {
        SCOPED_TRACE(p.name);
        WYRichText text;
        std::string all;
        for (std::size_t i = 0; all.size() < 150000; ++i) {
            const std::string given = p.piece(i);
            ASSERT_EQ(text.Append(WYString(given.c_str())), 0UL);
            all += given;
        }
        std::string held;
        for (const WYRTObject& child : children(top(text.GetRichTextBody()))) {
            if (child.GetType() != WYRTTYPE_STYLIZED_TEXT) continue;
            const std::string bytes = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(child))->GetTextBytes();
            EXPECT_LE(bytes.size(), longest);
            ASSERT_FALSE(bytes.empty());
            EXPECT_NE(static_cast<unsigned char>(bytes[0]) & 0xC0, 0x80);
            held += bytes;
        }
        // A line feed without paragraphs is a zero byte in the run.
        std::replace(all.begin(), all.end(), '\n', '\0');
        EXPECT_TRUE(held == all);
    }
    // A run's own value holds what a run holds, no more.
    WYRichTextBody* body = parsed(reference(1) + run("xy"));
    auto* run = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(children(top(body)).back()));
    EXPECT_EQ(run->SetValue(WYString(std::string(longest, 'x').c_str()), FALSE), 0UL);
    EXPECT_EQ(run->SetValue(WYString(std::string(longest + 1, 'x').c_str()), FALSE), WYERR_STRING_TOO_LONG);
}
