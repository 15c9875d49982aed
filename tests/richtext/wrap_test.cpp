// Wrapping ranges into hotspots: the run pieces between the cursors move into the hotspot with
// a text run on each side, ranges holding tables or hotspots are refused and keep their text,
// and a hotspot after the range does not stop the wrap.
#include "rtfixture.h"

using namespace rt;

namespace {

class WrapTest : public RichTextTest {
protected:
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
        EXPECT_EQ(topBody(text)->InsertHotspot(newHotspot(), &a, &b), c.status);
        EXPECT_EQ(outline(top(text)), c.expected);
    }

    // A table in the range: refused, the text stays (the cell shows no text before its mark).
    WYRichTextBody* text = parsed(reference(1) + run("ab") + mark() + tableBegin() + cell(0, 0) + reference(1) +
                                  run("t") + tableEnd() + run("cd"));
    const std::vector<WYRTObject> kids = children(top(text));
    WYRTCursor a = cursorAt(kids.at(1), 2, FALSE);
    WYRTCursor b = cursorAt(kids.at(4), 1, TRUE);
    EXPECT_EQ(topBody(text)->InsertHotspot(newHotspot(), &a, &b), WYERR_RT_HOTSPOT_CONTENT);
    WYString plain;
    ASSERT_EQ(top(text).GetText(&plain), 0UL);
    EXPECT_EQ(std::string(plain.GetBuf(), plain.GetBufLength()), "ab\ncd");
}

TEST_F(WrapTest, SectionsAroundARange) {
    WYRichTextBody* text = parsed(reference(1) + run("abcdef"));
    std::vector<WYRTObject> kids = children(top(text));
    WYRTCursor a = cursorAt(kids.at(1), 3, FALSE);
    WYRTCursor b = cursorAt(kids.at(1), 5, FALSE);
    ASSERT_EQ(topBody(text)->CreateStringSection(WYString("Title"), &a, &b), 0UL);
    // The records in order, composite records by signature.
    std::string order;
    for (const WYRTObject& o : children(top(text))) {
        if (!order.empty()) order += ' ';
        if (o.IsType(WYRTTYPE_COMPOSITE_DATA)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%X", WYCompositeData(o).GetCDSignature());
            order += hex;
        } else if (o.IsType(WYRTTYPE_STYLIZED_TEXT)) {
            order += "'" + static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(o))->GetTextBytes() + "'";
        } else {
            order += o.IsType(WYRTTYPE_NEW_PARAGRAPH) ? "|" : o.IsType(WYRTTYPE_PAB_DEFINITION) ? "D" : "r";
        }
    }
    // The section opens in a new indented paragraph and is followed by a paragraph of its own.
    EXPECT_EQ(order, "r 'ab' | D r '' FFAD FFAC '' | r 'cd' AE '' | r 'ef'");
    // The header record: fixed part, type word 13, the title, a closing zero word.
    const std::string records = writeBack(text);
    const std::string header = le16(0xFFAC) + le16(12 + 2 + 5 + 2) + le32(0x14000000) + le32(0x0A000001) + le16(13) +
                               "Title" + le16(0);
    EXPECT_NE(records.find(header), std::string::npos);
    EXPECT_NE(records.find(le16(0xFFAD) + le16(12) + le16(12) + le32(0x10000009) + le16(0)), std::string::npos);
    // The section's paragraph is indented by 1080 twips.
    WYParagraphStyle style;
    ASSERT_EQ(cursorAt(children(top(text)).at(5), 1, FALSE).GetParagraphStyle(&style), 0UL);
    ASSERT_EQ(style.SetUnits(WYUNITS_TWIPS), 0UL);
    EXPECT_DOUBLE_EQ(style.GetLeftMargin(), 1080.0);

    // An empty title, and a range inside a table: refused before anything changes.
    WYRichTextBody* other = parsed(reference(1) + run("abcdef") + mark() + tableBegin() + cell(0, 0) + mark() +
                                   reference(1) + run("cell") + tableEnd());
    const std::string before = writeBack(other);
    kids = children(top(other));
    WYRTCursor c = cursorAt(kids.at(1), 2, FALSE);
    WYRTCursor d = cursorAt(kids.at(1), 4, FALSE);
    EXPECT_EQ(topBody(other)->CreateStringSection(WYString(""), &c, &d), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(writeBack(other), before);
    auto* table = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(kids.at(3)));
    WYRTObject cellRun;
    ASSERT_EQ(table->FindFirst(WYRTTYPE_STYLIZED_TEXT, &cellRun), 0UL);
    WYRTCursor e = cursorAt(wy::RTAccess::Handle(wy::RTAccess::Body(cellRun)), 1, FALSE);
    WYRTCursor f = cursorAt(wy::RTAccess::Handle(wy::RTAccess::Body(cellRun)), 3, FALSE);
    EXPECT_EQ(topBody(other)->CreateStringSection(WYString("T"), &e, &f), WYERR_RT_SELECTION_INVALID);
    WYString plain;
    ASSERT_EQ(top(other).GetText(&plain), 0UL);
    EXPECT_EQ(std::string(plain.GetBuf(), plain.GetBufLength()), "abcdef\ncell");
}
