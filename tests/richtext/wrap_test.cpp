// Wrapping ranges into hotspots: the run pieces between the cursors move into the hotspot with
// a text run on each side, ranges holding tables or hotspots are refused and keep their text,
// and a hotspot after the range does not stop the wrap.
#include "rtfixture.h"

using namespace rt;

namespace {

class WrapTest : public RichTextTest {
protected:
    static WYRTContainerBody* bodyOf(WYRichTextBody* text) {
        return static_cast<WYRTContainerBody*>(wy::RTAccess::Body(top(text)));
    }
    // A new, empty hotspot (a copy of one parsed without content).
    WYRTObject newHotspot() {
        WYRichTextBody* source = parsed(run("a") + hotspotBegin(0xFFAD, 1, 0) + hotspotEnd() + run("b"));
        WYRTObject made;
        EXPECT_EQ(made.Copy(children(top(source)).at(1)), 0UL);
        return made;
    }
    // The children as letters ("r" reference, "|" mark, "t"/"T" table, "H[...]" hotspot) with
    // the text of runs in quotes.
    static std::string outline(const WYRTObject& container) {
        std::string out;
        for (const WYRTObject& o : children(container)) {
            switch (o.GetType()) {
            case WYRTTYPE_STYLIZED_TEXT:
                out += "'" + static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(o))->GetTextBytes() + "'";
                break;
            case WYRTTYPE_PAB_REFERENCE:
                out += "r";
                break;
            case WYRTTYPE_NEW_PARAGRAPH:
                out += "|";
                break;
            default:
                out += o.IsType(WYRTTYPE_HOTSPOT) ? "H[" + outline(o) + "]" : "?";
            }
        }
        return out;
    }
};

const std::string kBegin = hotspotBegin(0xFFAD, 1, 0);

}  // namespace

TEST_F(WrapTest, RangesMoveIntoTheHotspot) {
    struct Case {
        const char* name;
        std::string stream;
        std::size_t startChild;
        unsigned long startOffset;
        std::size_t endChild;
        unsigned long endOffset;
        int endAfter;
        unsigned long status;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"InsideOneRun", reference(1) + run("abcdef"), 1, 3, 1, 5, FALSE, 0, "r'ab'H['cd']'ef'"},
        {"AcrossAMark", reference(1) + run("ab") + mark() + reference(1) + run("cd"), 1, 2, 4, 2, TRUE, 0,
         "r'a'H['b'|r'cd']''"},
        {"HotspotAfterTheRange", reference(1) + run("ab") + kBegin + run("x") + hotspotEnd() + run("c"), 1, 2, 1, 2,
         TRUE, 0, "r'a'H['b']''H['x']'c'"},
        {"HotspotInTheRange", reference(1) + run("ab") + kBegin + run("x") + hotspotEnd() + run("cd"), 1, 2, 3, 1,
         TRUE, WYERR_RT_HOTSPOT_CONTENT, "r'a''b'H['x']'c''d'"},  // the runs stay split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichTextBody* text = parsed(c.stream);
        const std::vector<WYRTObject> kids = children(top(text));
        WYRTCursor a = cursorAt(kids.at(c.startChild), c.startOffset, FALSE);
        WYRTCursor b = cursorAt(kids.at(c.endChild), c.endOffset, c.endAfter);
        EXPECT_EQ(bodyOf(text)->InsertHotspot(newHotspot(), &a, &b), c.status);
        EXPECT_EQ(outline(top(text)), c.expected);
    }

    // A table in the range: refused, the text stays (the cell shows no text before its mark).
    WYRichTextBody* text = parsed(reference(1) + run("ab") + mark() + tableBegin() + cell(0, 0) + reference(1) +
                                  run("t") + tableEnd() + run("cd"));
    const std::vector<WYRTObject> kids = children(top(text));
    WYRTCursor a = cursorAt(kids.at(1), 2, FALSE);
    WYRTCursor b = cursorAt(kids.at(4), 1, TRUE);
    EXPECT_EQ(bodyOf(text)->InsertHotspot(newHotspot(), &a, &b), WYERR_RT_HOTSPOT_CONTENT);
    WYString plain;
    ASSERT_EQ(top(text).GetText(&plain), 0UL);
    EXPECT_EQ(std::string(plain.GetBuf(), plain.GetBufLength()), "ab\ncd");
}
