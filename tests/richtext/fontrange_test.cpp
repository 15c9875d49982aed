// Font styles over rich text: ranges within a run and across runs checked against the records
// written back (only the characters inside change, under the mask), the rest of a run from a
// cursor, refused ranges, and ranges that fail half-way leaving the runs as they were.
#include "rtfixture.h"

using namespace rt;

namespace {

class FontRangeTest : public RichTextTest {
protected:
    // A run record as an edit writes it, in a font.
    static std::string edited(const std::string& text, std::uint32_t font) {
        std::string r = run(text, font);
        if (text.size() % 2) r.back() = '\0';
        return r;
    }
    static WYFontStyle styleOf(std::uint32_t fontID) {
        WYFontStyle style;
        EXPECT_EQ(style.SetFontID(fontID, WYFONTMASK_ALL), 0UL);
        return style;
    }
};

constexpr std::uint32_t kOld = 0x0A000201;  // face 1, italic, 10 pt
constexpr std::uint32_t kNew = 0x0C030104;  // face 4, bold, colour 3, 12 pt

}  // namespace

TEST_F(FontRangeTest, RangesTakeTheMaskedParts) {
    struct Case {
        const char* name;
        std::string stream;
        std::size_t startChild;
        unsigned long startOffset;
        int startAfter;
        std::size_t endChild;
        unsigned long endOffset;
        int endAfter;
        unsigned long mask;
        unsigned long status;
        std::string expected;
    };
    const std::string two = reference(1) + run("abcd", kOld) + run("efgh", kOld);
    const std::vector<Case> cases = {
        {"InsideOneRun", reference(1) + run("abcdef", kOld), 1, 3, FALSE, 1, 5, FALSE, WYFONTMASK_ALL, 0,
         reference(1) + edited("ab", kOld) + edited("cd", kNew) + edited("ef", kOld)},
        {"WholeRunNoSplit", two, 1, 1, FALSE, 1, 4, TRUE, WYFONTMASK_ALL, 0,
         reference(1) + edited("abcd", kNew) + run("efgh", kOld)},
        {"AcrossRuns", two, 1, 3, FALSE, 2, 2, FALSE, WYFONTMASK_ALL, 0,
         reference(1) + edited("ab", kOld) + edited("cd", kNew) + edited("e", kNew) + edited("fgh", kOld)},
        {"SizeOnly", two, 1, 1, FALSE, 1, 4, TRUE, WYFONTMASK_SIZE, 0,
         reference(1) + edited("abcd", 0x0C000201) + run("efgh", kOld)},
        {"OneAttributeBit", two, 1, 1, FALSE, 1, 4, TRUE, 0x0001, 0,
         reference(1) + edited("abcd", 0x0A000301) + run("efgh", kOld)},
        {"EmptyRange", two, 1, 2, FALSE, 1, 2, FALSE, WYFONTMASK_ALL, 0, two},
        {"Backwards", two, 2, 2, FALSE, 1, 2, FALSE, WYFONTMASK_ALL, WYERR_INVALID_PARAMETER, two},
    };
    const WYFontStyle style = styleOf(kNew);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichTextBody* text = parsed(c.stream);
        const std::vector<WYRTObject> kids = children(top(text));
        const WYRTCursor a = cursorAt(kids.at(c.startChild), c.startOffset, c.startAfter);
        const WYRTCursor b = cursorAt(kids.at(c.endChild), c.endOffset, c.endAfter);
        EXPECT_EQ(topBody(text)->SetFontStyle(a, b, style, c.mask), c.status);
        EXPECT_EQ(writeBack(text), c.expected);
    }
}

TEST_F(FontRangeTest, StyleAtACursorTakesTheRestOfTheRun) {
    const WYFontStyle style = styleOf(kNew);
    WYRichTextBody* whole = parsed(reference(1) + run("abcd", kOld));
    EXPECT_EQ(topBody(whole)->SetFontStyle(cursorAt(children(top(whole)).at(1), 1, FALSE), style), 0UL);
    EXPECT_EQ(writeBack(whole), reference(1) + edited("abcd", kNew));

    WYRichTextBody* rest = parsed(reference(1) + run("abcd", kOld));
    EXPECT_EQ(topBody(rest)->SetFontStyle(cursorAt(children(top(rest)).at(1), 3, FALSE), style), 0UL);
    EXPECT_EQ(writeBack(rest), reference(1) + edited("ab", kOld) + edited("cd", kNew));

    WYRichTextBody* end = parsed(reference(1) + run("abcd", kOld));
    EXPECT_EQ(topBody(end)->SetFontStyle(cursorAt(children(top(end)).at(1), 4, TRUE), style),
              WYERR_INVALID_PARAMETER);
    EXPECT_EQ(writeBack(end), reference(1) + run("abcd", kOld));

    // The style a run hands out is a copy: changing it leaves the run alone.
    auto* run = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(children(top(end)).at(1)));
    WYFontStyle copy;
    ASSERT_EQ(run->GetFontStyle(&copy), 0UL);
    ASSERT_EQ(copy.SetPointSize(20), 0UL);
    EXPECT_EQ(run->GetFontID(), kOld);
}

TEST_F(FontRangeTest, AFailedRangeLeavesTheRunsAsTheyWere) {
    // The second run's new attributes would combine two exclusive effects: the first run,
    // already split and restyled, goes back too.
    const std::string stream = reference(1) + run("abcd", kOld) + run("efgh", 0x0A001001);
    WYRichTextBody* text = parsed(stream);
    const std::vector<WYRTObject> kids = children(top(text));
    const WYFontStyle effect = styleOf(0x0A002001);
    EXPECT_EQ(topBody(text)->SetFontStyle(cursorAt(kids.at(1), 3, FALSE), cursorAt(kids.at(2), 2, FALSE), effect, 0x0020),
              WYERR_INVALID_PARAMETER);
    EXPECT_EQ(writeBack(text), stream);
}
