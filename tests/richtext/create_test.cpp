// New objects made in place: tables and buttons at a cursor (the object built is the one in
// the tree), URL links and popups around a range, and refusals that leave the tree unchanged.
#include "rtfixture.h"

#include "wyrtbtn.h"
#include "wyrthot.h"
#include "wyrttabl.h"

using namespace rt;

namespace {

class CreateTest : public RichTextTest {};

WYStylizedTextBody* runBody(const WYRTObject& o) { return static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(o)); }

}  // namespace

TEST_F(CreateTest, ObjectsAtACursorAreTheObjectsBuilt) {
    WYRichTextBody* text = parsed(reference(1) + run("abcd"));
    WYRTCursor cursor = cursorAt(children(top(text)).at(1), 3, FALSE);
    WYTable table;
    ASSERT_EQ(topBody(text)->CreateTable(2, 3, &cursor, &table), 0UL);
    std::vector<WYRTObject> kids = children(top(text));
    EXPECT_EQ(types(kids), (std::vector<WYRTTYPE>{WYRTTYPE_PAB_REFERENCE, WYRTTYPE_STYLIZED_TEXT,
                                                  WYRTTYPE_NEW_PARAGRAPH, WYRTTYPE_TABLE, WYRTTYPE_NEW_PARAGRAPH,
                                                  WYRTTYPE_PAB_REFERENCE, WYRTTYPE_STYLIZED_TEXT}));
    EXPECT_EQ(wy::RTAccess::Body(table), wy::RTAccess::Body(kids.at(3)));
    EXPECT_EQ(table.GetRowCount(), 2UL);
    EXPECT_EQ(placeOf(cursor), (std::pair<std::string, unsigned long>{"cd", 1}));

    // Without a cursor or a result the object goes at the end.
    ASSERT_EQ(topBody(text)->CreateButton(WYString("Go"), WYFormula("1"), nullptr, nullptr), 0UL);
    kids = children(top(text));
    EXPECT_TRUE(kids.at(kids.size() - 2).IsType(WYRTTYPE_BUTTON));

    // A constructor's refusal and a table inside a hotspot change nothing.
    WYRichTextBody* holder = parsed(reference(1) + run("u") + hotspotBegin(0xFFAD, 1, 0) + run("in") + hotspotEnd());
    const std::string before = writeBack(holder);
    auto* hotspot = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(children(top(holder)).at(2)));
    WYRTCursor inside = cursorAt(wy::RTAccess::Handle(hotspot->FirstChild()), 2, FALSE);
    WYTable untouched;
    EXPECT_EQ(topBody(holder)->CreateTable(1, 1, &inside, &untouched), WYERR_RT_HOTSPOT_CONTENT);
    EXPECT_TRUE(untouched.IsNull());
    EXPECT_EQ(topBody(holder)->CreateButton(WYString(""), WYFormula("1"), &inside, nullptr), 0xC0000019UL);
    EXPECT_EQ(writeBack(holder), before);
}

TEST_F(CreateTest, HotspotsAroundARange) {
    // A URL link sets the attribute bits 0x01 and 0x04 of its text and keeps the others.
    WYRichTextBody* text = parsed(reference(1) + run("abcde", 0x0A000201));
    WYRTCursor a = cursorAt(children(top(text)).at(1), 2, FALSE);
    WYRTCursor b = cursorAt(children(top(text)).at(1), 5, FALSE);
    WYURLLink link;
    ASSERT_EQ(topBody(text)->CreateURLLink(WYString("http://x.example/"), &a, &b, &link), 0UL);
    ASSERT_FALSE(link.IsNull());
    std::string inLink;
    for (const WYRTObject& o : children(link)) {
        if (!o.IsType(WYRTTYPE_STYLIZED_TEXT)) continue;
        WYString s;
        ASSERT_EQ(o.GetText(&s), 0UL);
        inLink += std::string(s.GetBuf(), s.GetBufLength());
        if (runBody(o)->GetCharacterCount()) {
            EXPECT_EQ(runBody(o)->GetFontID(), 0x0A000701UL);
        }
    }
    EXPECT_EQ(inLink, "bcd");
    for (const WYRTObject& o : children(top(text))) {
        if (o.IsType(WYRTTYPE_STYLIZED_TEXT) && runBody(o)->GetCharacterCount()) {
            EXPECT_EQ(runBody(o)->GetFontID(), 0x0A000201UL);
        }
    }

    // A popup around a range that holds a table is refused; the result stays empty.
    WYRichTextBody* tabled = parsed(reference(1) + run("t") + mark() + tableBegin() + cell(0, 0) + reference(1) +
                                    run("c") + tableEnd() + run("u"));
    const std::string before = writeBack(tabled);
    std::vector<WYRTObject> kids = children(top(tabled));
    WYRTCursor c = cursorAt(kids.at(1), 1, FALSE);
    WYRTCursor d = cursorAt(kids.back(), 2, FALSE);
    WYTextPopup popup;
    EXPECT_EQ(topBody(tabled)->CreateTextPopup(WYString("tip"), &c, &d, &popup), WYERR_RT_HOTSPOT_CONTENT);
    EXPECT_TRUE(popup.IsNull());
    EXPECT_EQ(writeBack(tabled), before);
}
