// Hotspots: what the parser makes of each begin record, round trips of every kind, new popups
// and URL links with their payloads (too long, unterminated or lying payloads refused), the
// border, the content as rich text or replaced, copies that keep their end record, and link
// hotspots with their link.
#include "rtfixture.h"
#include "rtkinds.h"

using namespace rt;

namespace {

std::string hotspotText(const WYString& s) { return wytest::bytesOf(s); }

WYHotspotBody* hotspotOf(const WYRTObject& o) { return static_cast<WYHotspotBody*>(wy::RTAccess::Body(o)); }

wy::HotspotBegin beginOf(const WYRTObject& o) {
    wy::HotspotBegin begin{};
    EXPECT_EQ(hotspotOf(o)->ReadBegin(&begin), 0UL);
    return begin;
}

class HotspotTest : public RichTextTest {
protected:
    using RichTextTest::written;
    // A record of odd length as the library pads it.
    static std::string zeroPadded(std::string record) {
        record.back() = '\0';
        return record;
    }

    static std::string textData(const std::string& s) { return s + std::string(1, '\0'); }

    std::string written(const WYRTObject& object) { return writtenInRichText(object); }
};

}  // namespace

TEST_F(HotspotTest, TheParserMakesEachKindAndWritesItBack) {
    const std::string content = run("click");
    struct Case {
        unsigned signature, type;
        std::uint32_t flags;
        std::string data;
        WYRTTYPE kind;
    } cases[] = {
        {0xFFAD, 1, 0x00010005, textData("pop"), WYRTTYPE_TEXT_POPUP},
        {0xFFAD, 1, 0x00010015, "code", WYRTTYPE_FORMULA_POPUP},
        {0xFFAD, 11, 0x10011009, textData("http://x"), WYRTTYPE_URL_LINK},
        {0xFFA9, 1, 0x00000005, "", WYRTTYPE_TEXT_POPUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const unsigned end = c.signature == 0xFFAD ? 0xAE : 0xAA;
        const std::string stream =
            reference(1) + hotspotBegin(c.signature, c.type, c.flags, c.data) + content + hotspotEnd(end) + run("y");
        WYRichTextBody* body = parsed(stream);
        const std::vector<WYRTObject> kids = children(top(body));
        ASSERT_EQ(kids.size(), 3UL);
        EXPECT_EQ(kids[1].GetType(), c.kind);
        EXPECT_EQ(types(children(kids[1])), std::vector<WYRTTYPE>{WYRTTYPE_STYLIZED_TEXT});
        EXPECT_EQ(writeBack(body), stream);
    }
    // Type 7 is kept as composite data; its content records stand beside it.
    const std::string other = reference(1) + hotspotBegin(0xFFAD, 7, 0) + content + hotspotEnd(0xAE);
    WYRichTextBody* body = parsed(other);
    EXPECT_EQ(types(children(top(body))), (std::vector<WYRTTYPE>{WYRTTYPE_PAB_REFERENCE, WYRTTYPE_COMPOSITE_DATA,
                                                                  WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_COMPOSITE_DATA}));
    EXPECT_EQ(writeBack(body), other);
}

TEST_F(HotspotTest, PopupTextsAndURLsSizeTheirRecords) {
    WYTextPopup popup(WYString("x"), WYString("click"));
    EXPECT_EQ(hotspotText(popup.GetPopupText()), "x");
    wy::HotspotBegin begin = beginOf(popup);
    EXPECT_EQ(begin.dataLength, 2);
    EXPECT_EQ(begin.length, 14);
    EXPECT_EQ(static_cast<unsigned long>(begin.flags), 0x00010005UL);

    const std::string before = written(popup);
    EXPECT_EQ(popup.SetPopupText(WYString("")), 0xC0000017UL);
    EXPECT_EQ(written(popup), before);
    // A text whose record would pass 0xFFFF bytes is refused and nothing changes.
    const std::string huge(0xFFF4, 'a');
    EXPECT_EQ(popup.SetPopupText(WYString(huge.c_str())), 0xC0000019UL);
    EXPECT_EQ(written(popup), before);
    ASSERT_EQ(popup.SetPopupText(WYString("a longer popup text")), 0UL);
    EXPECT_EQ(hotspotText(popup.GetPopupText()), "a longer popup text");
    ASSERT_EQ(popup.SetPopupText(WYString("ab")), 0UL);
    EXPECT_EQ(beginOf(popup).length, 15);
    EXPECT_EQ(written(popup),
              zeroPadded(hotspotBegin(0xFFAD, 1, 0x00010005, textData("ab"))) + written("click") + hotspotEnd(0xAE));

    const std::string url = "http://example.org/a";  // 20 bytes
    WYURLLink link(WYString(url.c_str()), WYString("here"));
    begin = beginOf(link);
    EXPECT_EQ(begin.dataLength, 21);
    EXPECT_EQ(begin.length, 33);
    EXPECT_EQ(static_cast<unsigned long>(begin.flags), 0x10011009UL);
    const std::string stream = written(link);
    EXPECT_EQ(stream.substr(0, 34), zeroPadded(hotspotBegin(0xFFAD, 11, 0x10011009, textData(url))));
    EXPECT_EQ(hotspotText(link.GetURL()), url);
    // The content is written in the link style.
    WYFontStyle style(0x0A000001UL, static_cast<const WYFontTable*>(nullptr));
    ASSERT_EQ(style.SetAttributes(5), 0UL);
    const WYRTObject content = children(link).at(0);
    EXPECT_EQ(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(content))->GetFontID(), style.GetFontID());
}

TEST_F(HotspotTest, StoredPayloadsAreReadOnlyWithinTheirData) {
    struct Case {
        std::string record;
        unsigned long status;
    } cases[] = {
        // No zero byte in the data.
        {hotspotBegin(0xFFAD, 1, 0x00010005, "abc"), 0xC0000024},
        // A data length past the record.
        {record(0xFFAD, le16(1) + le32(0x00010005) + le16(40) + "ab"), 0xC0000024},
        // The 0xFFA9 form holds no payload.
        {hotspotBegin(0xFFA9, 1, 0x00010005, textData("ab")), 0xC0000021},
    };
    for (const Case& c : cases) {
        const unsigned end = c.record.substr(0, 2) == le16(0xFFAD) ? 0xAE : 0xAA;
        const std::string stream = reference(1) + c.record + run("x") + hotspotEnd(end);
        WYRichTextBody* body = parsed(stream);
        const WYTextPopup popup(children(top(body)).at(1));
        EXPECT_EQ(thrown([&] { popup.GetPopupText(); }), c.status);
        EXPECT_EQ(writeBack(body), stream);
    }
}

TEST_F(HotspotTest, FormulasRoundTripAndTheBorderFlags) {
    WYFormula formula("1 + 2");
    WYFormulaPopup popup(formula, WYString("sum"));
    WYFormula back;
    ASSERT_EQ(popup.GetFormula(&back), 0UL);
    ASSERT_EQ(back.GetCodeLength(), formula.GetCodeLength());
    EXPECT_EQ(std::string(back.GetCode(), back.GetCodeLength()),
              std::string(formula.GetCode(), formula.GetCodeLength()));
    EXPECT_EQ(beginOf(popup).dataLength, formula.GetCodeLength());
    // A formula without a body is thrown whatever the throw-all switch says, and changes
    // nothing; a popup without a body reports.
    EXPECT_EQ(thrown([&] { popup.SetFormula(WYFormula()); }), 0xC000001EUL);
    EXPECT_EQ(beginOf(popup).dataLength, formula.GetCodeLength());
    EXPECT_EQ(WYFormulaPopup().SetFormula(formula), 0xC000001EUL);

    EXPECT_TRUE(popup.GetShowBorder());
    popup.SetShowBorder(TRUE);
    EXPECT_TRUE(popup.GetShowBorder());
    EXPECT_EQ(beginOf(popup).flags & 0x0C, 0x04UL);
    popup.SetShowBorder(FALSE);
    EXPECT_FALSE(popup.GetShowBorder());
    EXPECT_EQ(beginOf(popup).flags & 0x0C, 0x08UL);
    EXPECT_EQ(thrown([] { WYHotspot().GetShowBorder(); }), 0xC000001EUL);
    EXPECT_EQ(WYHotspot().Append(WYString("x"), FALSE), 0xC000001EUL);
}

TEST_F(HotspotTest, ContentAsRichTextAndReplaced) {
    WYTextPopup popup(WYString("pop"), WYString("inside"));
    WYRichText content;
    ASSERT_EQ(popup.GetRichText(&content), 0UL);
    WYString got;
    WYRTContainer contentTop;
    ASSERT_EQ(content.GetRichTextBody()->GetTopContainer(&contentTop), 0UL);
    ASSERT_EQ(contentTop.GetText(&got), 0UL);
    EXPECT_EQ(hotspotText(got), "inside");
    for (const WYRTObject& o : children(contentTop)) EXPECT_FALSE(o.IsType(WYRTTYPE_HOTSPOT));

    EXPECT_EQ(popup.SetValue(WYString(""), FALSE), 0xC0000017UL);
    ASSERT_EQ(popup.GetText(&got), 0UL);
    EXPECT_EQ(hotspotText(got), "inside");
    ASSERT_EQ(popup.SetValue(WYString("new"), FALSE), 0UL);
    ASSERT_EQ(popup.GetText(&got), 0UL);
    EXPECT_EQ(hotspotText(got), "new");

    WYRichTextBody* body = parsed(reference(1) + hotspotBegin(0xFFAD, 1, 0x00010005, textData("p")) + hotspotEnd());
    const WYHotspot empty(children(top(body)).at(1));
    EXPECT_EQ(empty.GetRichText(&content), 0xC0000024UL);
}

TEST_F(HotspotTest, CopiesKeepTheirEndRecord) {
    const std::string hotspot = hotspotBegin(0xFFA9, 1, 0x00010005) + run("in") + hotspotEnd(0xAA);
    const std::string link = hotspotBegin(0xFFAD, 11, 0x00000005, textData("desc")) + run("") +
                             rt::link(true, true) + run("in") + rt::link(false, false) + hotspotEnd();
    for (const std::string& object : {hotspot, link}) {
        WYRichTextBody* body = parsed(reference(1) + run("x") + object);
        EXPECT_EQ(written(children(top(body)).back()), object);
    }
    WYRichTextBody* body = parsed(reference(1) + run("x") + link);
    // The second link is an ordinary child.
    EXPECT_EQ(types(children(children(top(body)).back())),
              (std::vector<WYRTTYPE>{WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_DATABASE_LINK}));
    EXPECT_EQ(thrown([&] { WYTextPopup p(children(top(body)).back()); }), 0xC0000021UL);
    EXPECT_EQ(thrown([&] { WYHotspot h(children(top(body)).front()); }), 0xC0000021UL);
}

TEST_F(HotspotTest, ALinkWithoutDescriptionLeavesANewHotspotWithoutData) {
    const TIMEDATE replica = *db_.GetReplicaID();
    const UNIVERSALNOTEID view{{1, 2}, {3, 4}};
    const WYViewLink bare(replica, &view, WYString(""), &session_);
    const WYViewLink described(replica, &view, WYString("d"), &session_);
    std::string data;

    // Made from the link: no data at all, the new flags kept.
    WYLinkHotspot made(bare, WYString("in"));
    ASSERT_EQ(hotspotOf(made)->GetData(&data), 0UL);
    EXPECT_EQ(data, "");
    EXPECT_EQ(static_cast<unsigned long>(beginOf(made).flags), 0x00000005UL);
    EXPECT_EQ(beginOf(made).length, static_cast<WORD>(ODSLength(_CDHOTSPOTBEGIN)));

    // Given the link later: the description and its zero byte, even when empty.
    WYLinkHotspot set(described, WYString("in"));
    ASSERT_EQ(set.SetLink(bare), 0UL);
    ASSERT_EQ(hotspotOf(set)->GetData(&data), 0UL);
    EXPECT_EQ(data, textData(""));
    EXPECT_EQ(static_cast<unsigned long>(beginOf(set).flags & 0x00010000), 0UL);

    // Both write back and parse as the link hotspot they are.
    for (const WYLinkHotspot* hotspot : {&made, &set}) {
        const std::string stream = written(*hotspot);
        WYRichTextBody* body = parsed(reference(1) + run("x") + stream);
        EXPECT_EQ(writeBack(body), reference(1) + run("x") + stream);
        WYDatabaseLink again;
        ASSERT_EQ(WYLinkHotspot(children(top(body)).back()).GetLink(&again), 0UL);
        EXPECT_EQ(hotspotText(again.GetDescription()), "");
    }
}

TEST_F(HotspotTest, LinkHotspotsHoldACopyOfTheirLink) {
    const TIMEDATE replica = *db_.GetReplicaID();
    const UNIVERSALNOTEID view{{1, 2}, {3, 4}};
    WYViewLink link(replica, &view, WYString("to the view"), &session_);

    WYLinkHotspot hotspot;
    ASSERT_EQ(hotspot.SetLink(link), 0UL);
    WYString got;
    ASSERT_EQ(hotspot.GetText(&got), 0UL);
    EXPECT_EQ(hotspotText(got), "link hotspot");
    wy::HotspotBegin begin = beginOf(hotspot);
    EXPECT_EQ(static_cast<unsigned long>(begin.flags & 0x00010000), 0UL);
    std::string data;
    ASSERT_EQ(hotspotOf(hotspot)->GetData(&data), 0UL);
    EXPECT_EQ(data, textData("to the view"));

    WYDatabaseLink copy;
    ASSERT_EQ(hotspot.GetLink(&copy), 0UL);
    ASSERT_EQ(copy.SetDescription(WYString("changed")), 0UL);
    WYDatabaseLink again;
    ASSERT_EQ(hotspot.GetLink(&again), 0UL);
    EXPECT_EQ(hotspotText(again.GetDescription()), "to the view");
    ASSERT_EQ(hotspot.SetLink(copy), 0UL);
    ASSERT_EQ(hotspotOf(hotspot)->GetData(&data), 0UL);
    EXPECT_EQ(data, textData("changed"));

    // Written: begin, hotspot text, link, content, end; and parsed back the same.
    const std::string stream = written(hotspot);
    WYRichTextBody* body = parsed(reference(1) + run("x") + stream);
    EXPECT_EQ(writeBack(body), reference(1) + run("x") + stream);
    const WYLinkHotspot parsedHotspot(children(top(body)).back());
    ASSERT_EQ(parsedHotspot.GetLink(&again), 0UL);
    EXPECT_EQ(hotspotText(again.GetDescription()), "changed");
    EXPECT_EQ(WYLinkHotspot().GetLink(&again), 0xC000001EUL);
}

// A record is stored whole in one saved value, with the item's type word and a pad byte (65,532
// bytes at the most): a popup text, URL or anchor text whose record a save could not store is
// refused where it is set, and the note still saves; the longest that fits is kept and saved.
TEST_F(HotspotTest, PayloadsASaveCouldNotStoreAreRefusedWhereTheyAreSet) {
    const struct {
        const char* name;
        unsigned long longest;  // the record less its fixed bytes (and a text's terminator)
        std::function<unsigned long(WYRichText&, const std::string&)> set;
    } roads[] = {
        {"popup text", 65532 - 13,
         [](WYRichText& t, const std::string& s) {
             WYTextPopup popup(WYString("x"), WYString("click"));
             const unsigned long status = popup.SetPopupText(WYString(s.c_str()));
             WYRTObject added;
             return status ? status : t.Append(popup, &added);
         }},
        {"URL", 65532 - 13,
         [](WYRichText& t, const std::string& s) {
             WYURLLink link(WYString("http://x"), WYString("here"));
             const unsigned long status = link.SetURL(WYString(s.c_str()));
             WYRTObject added;
             return status ? status : t.Append(link, &added);
         }},
        {"anchor text", 65532 - 10,
         [](WYRichText& t, const std::string& s) {
             WYAnchorLocation place(WYString("x"));
             const unsigned long status = place.SetAnchorText(WYString(s.c_str()));
             WYRTObject added;
             return status ? status : t.Append(place, &added);
         }},
    };
    for (const auto& road : roads) {
        for (const unsigned long extra : {0UL, 1UL, 3UL}) {
            SCOPED_TRACE(std::string(road.name) + " +" + std::to_string(extra));
            WYNote note = noteWith({{"$TITLE", le16(TYPE_TEXT) + "T"}});
            WYRichText text;
            ASSERT_EQ(note.CreateItem(WYString("Body"), &text, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            EXPECT_EQ(road.set(text, std::string(road.longest + extra, 'a')), extra ? 0xC0000019UL : 0UL);
            EXPECT_EQ(note.Save(0), 0UL);
        }
    }
}
