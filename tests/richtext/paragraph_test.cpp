// Paragraph formatting: definition defaults, units and margins, first-line indentation, the
// hide flags with their preview links, list styles, tab stops, and paragraph styles as values
// (null handles, copies, equality, hide-when formulas).
#include "rtfixture.h"

using namespace rt;

namespace {

class ParagraphTest : public RichTextTest {
protected:
    // The record of a default definition with changes applied.
    template <class Change>
    static CDPABDEFINITION record(Change change) {
        // Starting from the library's own defaults keeps the signature and length valid, so a test
        // sets just the fields it is about. The change writes straight into the record and can
        // build states that the setters would adjust or refuse.
        WYParagraphStyle defaults;
        EXPECT_EQ(defaults.SetDefaults(), 0UL);
        // The record is zeroed first, so a failed read shows up as zeros and not as random values.
        CDPABDEFINITION d{};
        EXPECT_EQ(defaults.GetCDPABDefinition(&d), 0UL);
        change(d);
        return d;
    }
    static CDPABDEFINITION record() {
        return record([](CDPABDEFINITION&) {});
    }
    static CDPABDEFINITION stored(const WYParagraphStyle& style) {
        CDPABDEFINITION d{};
        EXPECT_EQ(style.GetCDPABDefinition(&d), 0UL);
        return d;
    }
    // The returned tabs stay tied to the style: adding a stop through them changes the style's
    // record, even though the style is passed as const.
    static WYTabs tabsOf(const WYParagraphStyle& style) {
        WYTabs tabs;
        EXPECT_EQ(style.GetTabs(&tabs), 0UL);
        return tabs;
    }
    static std::vector<int> positions(const WYParagraphStyle& style) {
        const CDPABDEFINITION d = stored(style);
        // Only the first TabCount entries are in use, so the rest of the array is left out.
        return std::vector<int>(d.TabPositions, d.TabPositions + d.TabCount);
    }
};

}  // namespace

// ---- Definitions --------------------------------------------------------------------------------------------

TEST_F(ParagraphTest, ADefaultDefinition) {
    WYParagraphStyle style;
    ASSERT_EQ(style.SetDefaults(), 0UL);
    EXPECT_EQ(style.GetAlignment(), 0);
    EXPECT_EQ(style.GetLineSpacing(), 0);
    EXPECT_EQ(style.GetSpacingAbove() + style.GetSpacingBelow(), 0);
    EXPECT_EQ(style.GetUnits(), WYUNITS_INCHES);
    EXPECT_DOUBLE_EQ(style.GetLeftMargin(), 1.0);
    EXPECT_DOUBLE_EQ(style.GetRightMargin(), 0.0);
    // The first-line margin is measured from the same edge as the left margin and not from the
    // left margin itself. Equal values therefore mean no indentation.
    EXPECT_DOUBLE_EQ(style.GetFirstLineMargin(), 1.0);
    EXPECT_EQ(style.GetFirstLineIndentation(), WYINDENTATION_NONE);
    EXPECT_EQ(tabsOf(style).GetCount(), 0UL);
    const CDPABDEFINITION d = stored(style);
    EXPECT_EQ(d.Signature, SIG_CD_PABDEFINITION);
    EXPECT_EQ(d.Length, 70);
    EXPECT_EQ(d.Flags, PABFLAG_HIDE_UNLINK);
    EXPECT_EQ(d.Flags2, 0);
    EXPECT_EQ(d.PABID, 0);

    // A change of units alters how margins are reported, not where they are: 1 inch reads as 1440
    // twips. Setting the same units again succeeds.
    ASSERT_EQ(style.SetUnits(WYUNITS_TWIPS), 0UL);
    EXPECT_DOUBLE_EQ(style.GetLeftMargin(), 1440.0);
    EXPECT_EQ(style.SetUnits(WYUNITS_TWIPS), 0UL);
}

// Uses a plain TEST with its own session, because the setting has to be in the ini file before
// Init reads it.
TEST(ParagraphUnits, TheMetricSettingMakesCentimetresTheDefault) {
    wytest::TestEnv env({{"Preferences", "0x4001"}});
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env.iniPath().c_str()), 0UL);
    {
        // The block destroys the style before the session ends.
        WYParagraphStyle style;
        ASSERT_EQ(style.SetDefaults(), 0UL);
        EXPECT_EQ(style.GetUnits(), WYUNITS_CENTIMETERS);
        // The margin is still one inch, now reported as 2.54 centimetres.
        EXPECT_DOUBLE_EQ(style.GetLeftMargin(), 2.54);
    }
    EXPECT_EQ(session.Term(0), 0UL);
}

TEST_F(ParagraphTest, MarginsAndTheirLimits) {
    WYParagraphStyle style(record(), WYUNITS_INCHES);
    EXPECT_EQ(style.SetLeftMargin(-1.0), WYERR_INVALID_PARAMETER);
    // 100 inches would be 144000 twips, past what a margin may be.
    EXPECT_EQ(style.SetLeftMargin(100.0), WYERR_INVALID_PARAMETER);
    ASSERT_EQ(style.SetRightMargin(0.5), 0UL);
    EXPECT_EQ(stored(style).RightMargin, 720);
    ASSERT_EQ(style.SetUnits(WYUNITS_CENTIMETERS), 0UL);
    ASSERT_EQ(style.SetLeftMargin(2.54), 0UL);
    // Values are stored in twips whatever the units: 0.5 inch gives 720 and 2.54 centimetres give
    // 1440.
    EXPECT_EQ(stored(style).LeftMargin, 1440);
}

TEST_F(ParagraphTest, FirstLineIndentation) {
    WYParagraphStyle outdent(record(), WYUNITS_INCHES);
    ASSERT_EQ(outdent.SetFirstLineIndentation(WYINDENTATION_OUTDENT), 0UL);
    // The default amount is 360 twips, a quarter of an inch, so an outdent from 1440 puts the
    // first line at 1080.
    EXPECT_EQ(stored(outdent).FirstLineMargin, 1080);
    EXPECT_EQ(outdent.GetFirstLineIndentation(), WYINDENTATION_OUTDENT);
    WYParagraphStyle flush(record([](CDPABDEFINITION& d) { d.LeftMargin = d.FirstLineMargin = 0; }), WYUNITS_INCHES);
    // With the left margin at 0, an outdent would put the first line at a negative position, which
    // is refused.
    EXPECT_EQ(flush.SetFirstLineIndentation(WYINDENTATION_OUTDENT), WYERR_RT_MARGIN);

    WYParagraphStyle indent(record(), WYUNITS_INCHES);
    ASSERT_EQ(indent.SetFirstLineIndentation(WYINDENTATION_INDENT), 0UL);
    // The direction comes from the indentation kind, so the sign of the amount is dropped: -0.5
    // inch on an indent adds 720 twips.
    ASSERT_EQ(indent.SetFirstLineIndentationValue(-0.5), 0UL);
    EXPECT_EQ(stored(indent).FirstLineMargin, 1440 + 720);
    EXPECT_EQ(indent.SetFirstLineIndentationValue(45.1), WYERR_INVALID_PARAMETER);
    // 45 inches is the largest amount not refused as a bad parameter. The check leaves open which
    // other status comes back.
    EXPECT_NE(indent.SetFirstLineIndentationValue(45.0), WYERR_INVALID_PARAMETER);
}

// The indentation of a stored paragraph is what its record holds: moving the left margin keeps
// the first line the same distance from it.
TEST_F(ParagraphTest, AStoredIndentKeepsItsAmount) {
    // The last two arguments are the left margin, 0, and the first-line margin, 720. The amount to
    // keep is therefore 720 and not the default 360.
    WYRichTextBody* body = parsed(definition(1, 0x0100, 0, 720) + reference(1) + run("x"));
    WYParagraphStyle style;
    ASSERT_EQ(wy::RTAccess::FindParagraphStyle(top(body), children(top(body)).at(2), style), 0UL);
    EXPECT_EQ(style.GetFirstLineIndentation(), WYINDENTATION_INDENT);
    ASSERT_EQ(style.SetUnits(WYUNITS_TWIPS), 0UL);
    EXPECT_DOUBLE_EQ(style.GetFirstLineIndentationValue(), 720.0);
    ASSERT_EQ(style.SetLeftMargin(360), 0UL);
    // 360 plus the kept 720 gives 1080. Moving the margin to 100 below gives 820, so the amount
    // doesn't drift over several changes.
    EXPECT_EQ(stored(style).FirstLineMargin, 1080);
    ASSERT_EQ(style.SetLeftMargin(100), 0UL);
    EXPECT_EQ(stored(style).LeftMargin, 100);
    EXPECT_EQ(stored(style).FirstLineMargin, 820);

    // The same amount must come out when a style is built directly from a record and not found in
    // a parsed text.
    const WYParagraphStyle fromRecord(
        record([](CDPABDEFINITION& d) {
            d.LeftMargin = 0;
            d.FirstLineMargin = 720;
        }),
        WYUNITS_TWIPS);
    EXPECT_DOUBLE_EQ(fromRecord.GetFirstLineIndentationValue(), 720.0);
}

// ---- Flags --------------------------------------------------------------------------------------------------

TEST_F(ParagraphTest, HideFlagsAndTheirPreviewLinks) {
    // The flags are replaced, not added to, so PABFLAG_HIDE_UNLINK is off and the preview state is
    // linked to the reading state.
    const CDPABDEFINITION hiddenReading = record([](CDPABDEFINITION& d) { d.Flags = PABFLAG_HIDE_RO; });
    WYParagraphStyle style(hiddenReading, WYUNITS_INCHES);
    EXPECT_TRUE(style.GetHideWhenReadingPreview());  // linked: follows hide when reading
    EXPECT_TRUE(style.GetHideWhenPrinting());
    style.SetHideWhenPrinting(FALSE);
    EXPECT_TRUE(style.GetHideWhenPrinting());
    style.SetHideWhenReading(FALSE);
    // A change through a setter first ends the link: it sets HIDE_UNLINK and copies the reading
    // state into the preview flag. Clearing hide when reading then leaves the preview hidden.
    EXPECT_EQ(stored(style).Flags, PABFLAG_HIDE_UNLINK | PABFLAG_HIDE_PV);
    EXPECT_TRUE(style.GetHideWhenReadingPreview());
    EXPECT_FALSE(style.GetHideWhenReading());

    WYParagraphStyle raw(record(), WYUNITS_INCHES);
    // Raw flags are stored as given, without that step. The next setter makes it up, even one for
    // an unrelated flag such as keeping lines together.
    raw.SetCDPABDefinitionFlags(PABFLAG_HIDE_RO);
    EXPECT_EQ(stored(raw).Flags, PABFLAG_HIDE_RO);
    raw.SetKeepLinesTogether(TRUE);
    EXPECT_EQ(stored(raw).Flags,
              PABFLAG_HIDE_RO | PABFLAG_HIDE_UNLINK | PABFLAG_HIDE_PV | PABFLAG_KEEP_TOGETHER);
}

TEST_F(ParagraphTest, ListStyles) {
    WYParagraphStyle bulleted(record([](CDPABDEFINITION& d) { d.Flags |= PABFLAG_BULLET; }), WYUNITS_INCHES);
    EXPECT_EQ(bulleted.GetListStyle(), WYLISTSTYLE_BULLET);
    ASSERT_EQ(bulleted.SetListStyle(WYLISTSTYLE_NUMBERED), 0UL);
    // The two list flags exclude each other, so choosing numbered must also clear the bullet flag.
    EXPECT_EQ(stored(bulleted).Flags & (PABFLAG_BULLET | PABFLAG_NUMBEREDLIST), PABFLAG_NUMBEREDLIST);
    const WYParagraphStyle both(
        record([](CDPABDEFINITION& d) { d.Flags |= PABFLAG_BULLET | PABFLAG_NUMBEREDLIST; }), WYUNITS_INCHES);
    // A record can still hold both flags. Bullet is tested first and wins.
    EXPECT_EQ(both.GetListStyle(), WYLISTSTYLE_BULLET);
}

// ---- Tabs ---------------------------------------------------------------------------------------------------

TEST_F(ParagraphTest, TabStopsStayOrdered) {
    WYParagraphStyle style(record(), WYUNITS_INCHES);
    WYTabs tabs = tabsOf(style);
    // An empty list has no stop 0, and the subscript operator has no status to return, so it
    // throws.
    EXPECT_EQ(thrown([&] { tabs[0]; }), WYERR_SUBSCRIPT);
    ASSERT_EQ(tabs.Add(1.0, WYTABALIGNMENT_LEFT), 0UL);
    ASSERT_EQ(tabs.Add(0.5, WYTABALIGNMENT_DECIMAL), 0UL);
    // The stops were added as 1.0 and then 0.5 but are stored in rising order, and an index
    // follows that order.
    EXPECT_EQ(positions(style), (std::vector<int>{720, 1440}));
    EXPECT_DOUBLE_EQ(tabs[1], 1.0);
    // 0.5007 inch is 721 twips, one away from the stop at 720, and counts as the same stop.
    EXPECT_EQ(tabs.Add(0.5007, WYTABALIGNMENT_LEFT), WYWARN_TAB_EXISTS);
    EXPECT_EQ(tabs.GetCount(), 2UL);
    ASSERT_EQ(tabs.Add(2.0, WYTABALIGNMENT_RIGHT), 0UL);
    ASSERT_EQ(tabs.Remove(1.0), 0UL);
    WYTABALIGNMENT a = WYTABALIGNMENT_LEFT;
    // With the stop at 1.0 gone, the one at 2.0 moves from third to second place. Its alignment
    // must move with it, or it would take over the code of the removed stop.
    ASSERT_EQ(tabs.GetAlignment(0.5, &a), 0UL);
    EXPECT_EQ(a, WYTABALIGNMENT_DECIMAL);
    ASSERT_EQ(tabs.GetAlignment(2.0, &a), 0UL);
    EXPECT_EQ(a, WYTABALIGNMENT_RIGHT);
    EXPECT_EQ(tabs.Remove(3.0), WYWARN_NOT_FOUND);
    EXPECT_EQ(tabs.SetAlignment(2.0, WYTABALIGNMENT_RIGHT), 0UL);

    ASSERT_EQ(tabs.SetUnits(WYUNITS_CENTIMETERS), 0UL);
    ASSERT_EQ(tabs.Add(2.54, WYTABALIGNMENT_LEFT), 0UL);
    // 2.54 centimetres are 1440 twips, which fall between the stops at 720 and 2880 and so get
    // index 1.
    EXPECT_DOUBLE_EQ(tabs[1], 2.54);
    EXPECT_DOUBLE_EQ(style.GetLeftMargin(), 1.0);  // the margins keep their own units

    ASSERT_EQ(tabs.RemoveAll(), 0UL);
    EXPECT_EQ(stored(style).TabCount, 0);
    // The alignment codes are cleared together with the count, so stops added later don't inherit
    // old ones.
    EXPECT_EQ(stored(style).TabTypes, 0u);
}

// The alignment is a plain int so that the table can hold values outside the enumeration.
struct BadTab {
    double position;
    int alignment;
    unsigned long status;
};

TEST_F(ParagraphTest, TabStopsOutsideTheRecordAreRefused) {
    WYParagraphStyle style(record(), WYUNITS_TWIPS);
    WYTabs tabs = tabsOf(style);
    ASSERT_EQ(tabs.SetUnits(WYUNITS_TWIPS), 0UL);
    for (const BadTab& bad : {BadTab{-10, 0, WYERR_INVALID_PARAMETER}, BadTab{40000, 0, WYERR_INVALID_PARAMETER},
                              BadTab{100, 4, WYERR_INVALID_PARAMETER}}) {
        EXPECT_EQ(tabs.Add(bad.position, WYTABALIGNMENT(bad.alignment)), bad.status) << bad.position;
    }
    EXPECT_EQ(tabs.GetCount(), 0UL);
    // Twenty stops fill the record. The next one is refused although its position, 5000, is valid.
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(tabs.Add(100.0 * i, WYTABALIGNMENT_RIGHT), 0UL) << i;
    EXPECT_EQ(tabs.Add(5000, WYTABALIGNMENT_LEFT), WYERR_TABS_FULL);
    WYTABALIGNMENT a = WYTABALIGNMENT_RIGHT;
    // Position 1700 belongs to stop 17. It was added as right-aligned but reads back as left.
    ASSERT_EQ(tabs.GetAlignment(1700, &a), 0UL);
    EXPECT_EQ(a, WYTABALIGNMENT_LEFT);  // the 17th stop has no code of its own
    // The alignment can't be stored for this stop, so setting it is refused and not silently lost.
    EXPECT_EQ(tabs.SetAlignment(1700, WYTABALIGNMENT_RIGHT), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(tabs.SetAlignment(100, WYTABALIGNMENT(5)), WYERR_INVALID_PARAMETER);
}

TEST_F(ParagraphTest, TabIntervals) {
    struct Case {
        double inches;
        std::size_t count;
        int first, last;
    };
    // Half an inch fills all 20 places, the last at 20 * 720 = 14400. Two inches stop after 11, at
    // 31680, since a twelfth would be at 34560. An interval of 0 gives 20 stops at position 0.
    for (const Case& c : {Case{0.5, 20, 720, 14400}, Case{2.0, 11, 2880, 31680}, Case{0.0, 20, 0, 0}}) {
        WYParagraphStyle style(record(), WYUNITS_INCHES);
        ASSERT_EQ(tabsOf(style).SetInterval(c.inches, WYTABALIGNMENT_LEFT), 0UL);
        const std::vector<int> p = positions(style);
        ASSERT_EQ(p.size(), c.count) << c.inches;
        EXPECT_EQ(p.front(), c.first);
        EXPECT_EQ(p.back(), c.last);
    }
}

// ---- Paragraph styles ----------------------------------------------------------------------------------------

TEST_F(ParagraphTest, ANullStyleThrowsOnReadsAndIsMadeByWrites) {
    WYParagraphStyle style;
    // A getter returns its value directly and has no status for a missing body, so it throws. A
    // setter makes a default definition first, hence the left margin of 1.0 below.
    EXPECT_EQ(thrown([&] { style.GetLeftMargin(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { style.GetHideWhenReading(); }), WYERR_OBJECT_NOT_INITIALIZED);
    style.SetHideWhenReading(TRUE);
    EXPECT_TRUE(style.GetHideWhenReading());
    EXPECT_DOUBLE_EQ(style.GetLeftMargin(), 1.0);
}

TEST_F(ParagraphTest, StylesAreValues) {
    const WYParagraphStyle a(record([](CDPABDEFINITION& d) { d.PABID = 3; }), WYUNITS_INCHES);
    const WYParagraphStyle b(record([](CDPABDEFINITION& d) { d.PABID = 8; }), WYUNITS_INCHES);
    // An id only says where a definition stands in one text, so two styles with equal settings
    // compare equal under different ids.
    EXPECT_TRUE(a == b);  // PAB ids do not count
    const WYParagraphStyle c(record([](CDPABDEFINITION& d) { d.PABID = 3; }), WYUNITS_TWIPS);
    EXPECT_FALSE(a == c);  // units do
    const WYParagraphStyle hidden(record(), WYFormula("1"), WYUNITS_INCHES);
    EXPECT_FALSE(a == hidden);

    // Changing the copy must leave the original alone, whose alignment is checked below.
    WYParagraphStyle copy(a);
    ASSERT_EQ(copy.SetAlignment(2), 0UL);
    EXPECT_EQ(a.GetAlignment(), 0);
    EXPECT_FALSE(copy == a);
}

TEST_F(ParagraphTest, HideWhenFormulas) {
    WYParagraphStyle style(record(), WYFormula("Subject = \"x\""), WYUNITS_INCHES);
    // Giving a formula sets the hide-if flag in the record, and setting a null formula clears
    // both.
    EXPECT_EQ(stored(style).Flags & PABFLAG_HIDE_IF, PABFLAG_HIDE_IF);
    WYFormula formula;
    ASSERT_EQ(style.GetHideIfFormula(&formula), 0UL);
    EXPECT_STREQ(formula.GetText(), "Subject = \"x\"");
    ASSERT_EQ(style.SetHideIfFormula(WYFormula()), 0UL);
    EXPECT_EQ(stored(style).Flags & PABFLAG_HIDE_IF, 0);
    // The formula starts out non-null, so the null check below shows that the failed read has
    // reset it.
    WYFormula none("1");
    EXPECT_EQ(style.GetHideIfFormula(&none), WYWARN_NOT_FOUND);
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(style.SetHideIfFormula(WYFormula()), 0UL);
}

// ---- The record handles -------------------------------------------------------------------------------------

// A definition record read through its handle; a null handle throws from its value getters,
// returns 0xC000001E from its status operations and gets a default definition from a change;
// other records do not convert.
TEST_F(ParagraphTest, ADefinitionRecordThroughItsHandle) {
    // The children are the definition, the reference and the run, in that order. Margins are 0 and
    // 720, as in the stored indent test above.
    WYRichTextBody* body = parsed(definition(7, 0x0100 | PABFLAG_HIDE_IF, 0, 720) + reference(7) + run("x"));
    const std::vector<WYRTObject> kids = children(top(body));
    WYPABDefinition stored(kids.at(0));
    EXPECT_EQ(stored.GetPABID(), 7);
    EXPECT_TRUE(stored.GetHideIfFormula());
    EXPECT_EQ(stored.GetFirstLineIndentation(), WYINDENTATION_INDENT);
    ASSERT_EQ(stored.SetUnits(WYUNITS_TWIPS), 0UL);
    EXPECT_DOUBLE_EQ(stored.GetFirstLineMargin(), 720.0);
    EXPECT_DOUBLE_EQ(stored.GetFirstLineIndentationValue(), 720.0);
    ASSERT_EQ(stored.SetLeftMargin(100), 0UL);
    // The handle keeps the indentation just as a style does: 100 plus 720 gives 820.
    EXPECT_DOUBLE_EQ(stored.GetFirstLineMargin(), 820.0);
    stored.SetHideIfFormula(FALSE);
    stored.SetHideWhenReading(TRUE);
    EXPECT_TRUE(stored.GetHideWhenReading());
    ASSERT_EQ(stored.SetPABID(9), 0UL);
    CDPABDEFINITION d{};
    ASSERT_EQ(stored.GetCDPABDefinition(&d), 0UL);
    EXPECT_EQ(d.PABID, 9);
    EXPECT_EQ(d.LeftMargin, 100);
    EXPECT_EQ(d.Flags & PABFLAG_HIDE_IF, 0);
    EXPECT_TRUE(stored.IsDirty());
    // Child 2 is a run and child 1 a reference, and neither can become a definition handle.
    EXPECT_EQ(thrown([&] { WYPABDefinition wrong(kids.at(2)); wrong = kids.at(1); }), WYERR_CONVERSION);

    WYPABDefinition none;
    EXPECT_EQ(thrown([&] { none.GetAlignment(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { none.GetPABID(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.GetCDPABDefinition(&d), WYERR_OBJECT_NOT_INITIALIZED);
    WYTabs tabs;
    EXPECT_EQ(none.GetTabs(&tabs), WYERR_OBJECT_NOT_INITIALIZED);
    // Setting the id doesn't make a body, unlike the setters for flags and formatting, and the
    // handle is still null afterwards.
    EXPECT_EQ(none.SetPABID(3), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_TRUE(none.IsNull());
    none.SetKeepLinesTogether(TRUE);
    ASSERT_FALSE(none.IsNull());
    EXPECT_TRUE(none.GetKeepLinesTogether());
    EXPECT_EQ(none.GetPABID(), 0);
    EXPECT_EQ(none.GetListStyle(), WYLISTSTYLE_NONE);
    EXPECT_EQ(none.SetLeftMargin(-1.0), WYERR_INVALID_PARAMETER);
    none.SetCDPABDefinitionFlags(PABFLAG_HIDE_RO);
    ASSERT_EQ(none.GetCDPABDefinition(&d), 0UL);
    // Writing raw flags replaces them all, including the keep-together flag set above.
    EXPECT_EQ(d.Flags, PABFLAG_HIDE_RO);
    ASSERT_EQ(none.SetAlignment(2), 0UL);
    ASSERT_EQ(none.GetCDPABDefinition(&d), 0UL);
    // The alignment setter again ends the preview link, so HIDE_PV and HIDE_UNLINK join the raw
    // reading flag.
    EXPECT_EQ(d.Flags, PABFLAG_HIDE_RO | PABFLAG_HIDE_PV | PABFLAG_HIDE_UNLINK);
    EXPECT_EQ(none.GetAlignment(), 2);
}
