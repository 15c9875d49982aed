// The record parser and writer: which object each record becomes, the containers it opens and
// closes, the records that larger objects keep, byte-identical round trips of the fixture set,
// the writer's blocks, and bad input (lengths that lie, unmatched ends, nesting too deep).
#include "rtfixture.h"
#include "rtkinds.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace rt;

namespace {

// The record stream of a rich text built from the pieces, its round trip checked.
class ParserTest : public RichTextTest {
protected:
    void expectRoundTrip(const std::string& stream) {
        WYRichTextBody* body = parsed(stream);
        EXPECT_EQ(writeBack(body), stream);
    }
};

// The index values below a container in document order, each container's end after its
// subtree's values.
void collectValues(WYRTBaseContainerBody* container, std::vector<std::uint32_t>* out) {
    for (WYRTObjectBody* child = container->FirstChild(); child; child = child->Next()) {
        out->push_back(child->GetIndexValue());
        if (child->IsType(WYRTTYPE_BASE_CONTAINER)) {
            collectValues(static_cast<WYRTBaseContainerBody*>(child), out);
            out->push_back(child->GetEndIndexValue());
        }
    }
}

std::vector<std::uint32_t> valuesBelow(WYRTBaseContainerBody* container) {
    std::vector<std::uint32_t> values{container->GetIndexValue()};
    collectValues(container, &values);
    values.push_back(container->GetEndIndexValue());
    return values;
}

bool rising(const std::vector<std::uint32_t>& values) {
    return std::adjacent_find(values.begin(), values.end(), std::greater_equal<std::uint32_t>()) == values.end();
}

}  // namespace

// ---- Round trips of the fixture set -----------------------------------------------------------------

class RoundTripTest : public ParserTest, public ::testing::WithParamInterface<rt::Fixture> {};

TEST_P(RoundTripTest, WritesBackTheSameRecords) { expectRoundTrip(GetParam().stream); }

// The load numbers the objects with the records as a bound on their count; with a bound short
// of them, values that would run past the range have the objects counted.
TEST_P(RoundTripTest, NumbersTheObjectsInDocumentOrderHoweverTheyAreCounted) {
    WYRichTextBody* body = parsed(GetParam().stream);
    auto* t = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top(body)));
    const std::vector<std::uint32_t> loaded = valuesBelow(t);
    EXPECT_TRUE(rising(loaded));
    for (std::uint32_t bound : {0u, 1u}) {
        SCOPED_TRACE(bound);
        ASSERT_EQ(t->RenumberChildrenLeavingRoomAtTheEnd(bound), 0UL);
        EXPECT_TRUE(rising(valuesBelow(t)));
    }
    EXPECT_EQ(loaded.size(), valuesBelow(t).size());
}

// A deep copy of the tree is numbered in document order, and moved in front of another rich
// text's content it writes the same records there.
TEST_P(RoundTripTest, ADeepCopyHoldsTheSameRecordsInDocumentOrder) {
    WYRTObject copy;
    ASSERT_EQ(wy::RTAccess::CopyRTObject(copy, top(parsed(GetParam().stream)), WYRTCOPYOPTIONS_DEEP), 0UL);
    auto* c = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(copy));
    EXPECT_TRUE(rising(valuesBelow(c)));
    WYRichTextBody* target = parsed(run("after"));
    ASSERT_EQ(topBody(target)->AdoptChildren(c, nullptr), 0UL);
    EXPECT_TRUE(rising(valuesBelow(topBody(target))));
    EXPECT_EQ(writeBack(target), GetParam().stream + run("after"));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RoundTripTest, ::testing::ValuesIn(fixtures()),
    [](const ::testing::TestParamInfo<rt::Fixture>& info) { return std::string(info.param.name); });

TEST_F(ParserTest, AContainerSpansSegmentBoundaries) {
    std::string inner;
    for (int i = 0; i < 2000; ++i) inner += run("text of a run " + std::to_string(i)) + mark();
    const std::string stream = tableBegin() + cell(0, 0) + inner + tableEnd() + run("after");
    const auto values = segments(stream, 4096);
    ASSERT_GT(values.size(), 3u);
    WYRichTextBody* body = richText(values);
    ASSERT_EQ(body->Load(0, nullptr, nullptr), 0UL);
    EXPECT_EQ(types(children(top(body))), (std::vector<WYRTTYPE>{WYRTTYPE_TABLE, WYRTTYPE_STYLIZED_TEXT}));
    EXPECT_EQ(writeBack(body), stream);
}

// ---- What the records become --------------------------------------------------------------------------

TEST_F(ParserTest, TextAndParagraphRecordsBecomeTheirObjects) {
    WYRichTextBody* body = parsed(definition(1) + plainText());
    const auto objects = children(top(body));
    EXPECT_EQ(types(objects),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_DEFINITION, WYRTTYPE_PAB_REFERENCE, WYRTTYPE_STYLIZED_TEXT,
                                     WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_NEW_PARAGRAPH, WYRTTYPE_PAB_REFERENCE,
                                     WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_NEW_PARAGRAPH, WYRTTYPE_STYLIZED_TEXT}));
    // The prefix is the child of the run it precedes and overrides the run's font id.
    EXPECT_EQ(types(children(objects[3])), std::vector<WYRTTYPE>{WYRTTYPE_TEXT_RUN_PREFIX});
    WYFontStyle style;
    ASSERT_EQ(WYStylizedText(objects[3]).GetFontStyle(&style), 0UL);
    EXPECT_EQ(style.GetFontID(), 0x0C010104UL);
    WYString text;
    ASSERT_EQ(objects[2].GetText(&text), 0UL);
    EXPECT_STREQ(text.GetBuf(), "Hello ");
    // The top container knows the highest PAB id of the parsed paragraph records.
    EXPECT_EQ(body->GetTopContainerBody()->GetHighestPABID(), 1);
    // Index values grow in document order once the tree is built.
    for (std::size_t i = 1; i < objects.size(); ++i) EXPECT_TRUE(objects[i - 1].IsLeftOf(objects[i])) << i;
    EXPECT_FALSE(top(body).IsDirty());
}

TEST_F(ParserTest, UnknownRecordsInEveryHeaderFormAreCompositeDataWhereTheyStand) {
    WYRichTextBody* body = parsed(record(0xA1, "b") + record(0xFFA1, "w") + longRecord(0x42, "l") + tableBegin() +
                                  cell(0, 0) + record(0xA2, "in cell") + tableEnd() + hotspotBegin(0xFFAD, 1, 0) +
                                  record(0xFFA1, "in hotspot") + hotspotEnd());
    const auto objects = children(top(body));
    ASSERT_EQ(objects.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(objects[i].GetType(), WYRTTYPE_COMPOSITE_DATA);
    EXPECT_EQ(WYCompositeData(objects[0]).GetCDSignature(), 0xA1);
    EXPECT_EQ(WYCompositeData(objects[1]).GetCDSignature(), 0xFFA1);
    EXPECT_EQ(WYCompositeData(objects[2]).GetCDSignature(), 0x42);
    const auto cells = children(objects[3]);
    ASSERT_EQ(types(cells), (std::vector<WYRTTYPE>{WYRTTYPE_TABLE_CELL, WYRTTYPE_TABLE_END}));
    EXPECT_EQ(types(children(cells[0])), std::vector<WYRTTYPE>{WYRTTYPE_COMPOSITE_DATA});
    EXPECT_EQ(objects[4].GetType(), WYRTTYPE_TEXT_POPUP);
    EXPECT_EQ(types(children(objects[4])), std::vector<WYRTTYPE>{WYRTTYPE_COMPOSITE_DATA});
}

TEST_F(ParserTest, TablesCloseTheirCellsAndCountRowsAndColumns) {
    WYRichTextBody* body = parsed(tableBegin() + cell(0, 0) + run("a") + cell(0, 1) + run("b") + cell(1, 0) + run("c") +
                                  cell(1, 1) + tableEnd() + run("after"));
    const auto objects = children(top(body));
    ASSERT_EQ(types(objects), (std::vector<WYRTTYPE>{WYRTTYPE_TABLE, WYRTTYPE_STYLIZED_TEXT}));
    auto* table = static_cast<WYTableBody*>(wy::RTAccess::Body(objects[0]));
    EXPECT_EQ(table->GetRowCount(), 2UL);
    EXPECT_EQ(table->GetColumnCount(), 2UL);
    EXPECT_EQ(children(objects[0]).size(), 5u);
}

TEST_F(ParserTest, GraphicsHoldTheBitmapsAndWindowsMetafilesThatFollowThem) {
    WYRichTextBody* body = parsed(graphic() + bitmapHeader(2, 1, 0) + bitmapSegment() + bitmapSegment() + colorTable() +
                                  metafileHeader(0x9F, 3) + metafileSegment(0x9B) + metafileSegment(0x9A) +
                                  metafileSegment(0x9C) + run("x") + graphic() + metafileHeader(0x9E, 1) +
                                  metafileSegment(0x9A) + graphic() + cgm());
    const auto objects = children(top(body));
    ASSERT_EQ(types(objects),
              (std::vector<WYRTTYPE>{WYRTTYPE_GRAPHIC, WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_GRAPHIC, WYRTTYPE_PM_METAFILE,
                                     WYRTTYPE_GRAPHIC, WYRTTYPE_CGM_METAFILE}));
    const auto held = children(objects[0]);
    ASSERT_EQ(types(held), (std::vector<WYRTTYPE>{WYRTTYPE_BITMAP, WYRTTYPE_WIN_METAFILE}));
    // The colour table closes a bitmap that announces no pattern table; the third segment of
    // any kind closes a metafile that announces three.
    EXPECT_EQ(types(children(held[0])), (std::vector<WYRTTYPE>{WYRTTYPE_BITMAP_SEGMENT, WYRTTYPE_BITMAP_SEGMENT,
                                                                 WYRTTYPE_BITMAP_COLOR_TABLE}));
    EXPECT_EQ(children(held[1]).size(), 3u);
    EXPECT_TRUE(children(objects[2]).empty());
}

TEST_F(ParserTest, HotspotsByTypeAndTheRecordsTheyKeep) {
    const std::string stream =
        hotspotBegin(0xFFAD, 1, 0x10) + hotspotEnd() + hotspotBegin(0xFFAD, 2, 0) + record(0xFFB1, "act") +
        hotspotEnd() + hotspotBegin(0xFFAD, 3, 0) + hotspotBegin(0xFFAD, 3, 0) + hotspotEnd() +
        hotspotBegin(0xFFA9, 3, 0) + hotspotBegin(0xFFA9, 3, 0) + hotspotEnd(0xAA) + hotspotEnd(0xAA) +
        hotspotBegin(0xFFAD, 4, 0) + run("in attachment") + hotspotEnd() + hotspotBegin(0xFFAD, 11, 0x1000) +
        hotspotEnd() + hotspotBegin(0xFFAD, 11, 0) + run("text") + link(true, true) + run("child") + hotspotEnd() +
        hotspotBegin(0xFFAD, 15, 9, activeObject(1)) + hotspotEnd() + hotspotBegin(0xFFAD, 15, 9, activeObject(3)) +
        hotspotEnd() + hotspotBegin(0xFFAD, 7, 0) + hotspotEnd() + hotspotEnd(0xAA);
    WYRichTextBody* body = parsed(stream);
    const auto objects = children(top(body));
    ASSERT_EQ(types(objects),
              (std::vector<WYRTTYPE>{WYRTTYPE_FORMULA_POPUP, WYRTTYPE_ACTION_HOTSPOT, WYRTTYPE_BUTTON, WYRTTYPE_BUTTON,
                                     WYRTTYPE_ATTACHMENT, WYRTTYPE_URL_LINK, WYRTTYPE_LINK_HOTSPOT,
                                     WYRTTYPE_JAVA_APPLET, WYRTTYPE_ACTIVE_OBJECT, WYRTTYPE_COMPOSITE_DATA,
                                     WYRTTYPE_COMPOSITE_DATA, WYRTTYPE_COMPOSITE_DATA}));
    // A second type-3 record inside a 0xFFAD button is kept by it; inside a 0xFFA9 button it
    // starts a nested button.
    auto* button = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(objects[2]));
    EXPECT_NE(button->Held()->find(WYRTTYPE_BUTTON_HOTSPOT, true), nullptr);
    EXPECT_EQ(types(children(objects[3])), std::vector<WYRTTYPE>{WYRTTYPE_BUTTON});
    // The run inside an attachment is composite data, and so is the attachment's end.
    EXPECT_EQ(types(children(objects[4])),
              (std::vector<WYRTTYPE>{WYRTTYPE_COMPOSITE_DATA, WYRTTYPE_HOTSPOT_END}));
    // The first run of a link hotspot is its text, the link its link, a later run a child.
    auto* hotspot = static_cast<WYLinkHotspotBody*>(wy::RTAccess::Body(objects[6]));
    EXPECT_TRUE(hotspot->HasHotspotText());
    EXPECT_TRUE(hotspot->HasLink());
    EXPECT_EQ(types(children(objects[6])), std::vector<WYRTTYPE>{WYRTTYPE_STYLIZED_TEXT});
    EXPECT_EQ(writeBack(body), stream);
}

TEST_F(ParserTest, SubformsTakeTheEmptyRunsBesideThem) {
    const std::string stream = run("kept") + run("") + hotspotBegin(0xFFAD, 14, 0x19, "code") + hotspotEnd() + run("") +
                               run("text") + hotspotBegin(0xFFAD, 14, 0x09, "Name") + hotspotEnd() + run("after");
    WYRichTextBody* body = parsed(stream);
    const auto objects = children(top(body));
    ASSERT_EQ(types(objects), (std::vector<WYRTTYPE>{WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_COMPUTED_SUBFORM,
                                                      WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_SUBFORM,
                                                      WYRTTYPE_STYLIZED_TEXT}));
    auto* subform = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(objects[1]));
    int runs = 0;
    subform->Held()->forEach([&](WYRTObjectBody* b, std::uint32_t) { runs += b->IsType(WYRTTYPE_STYLIZED_TEXT); });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(writeBack(body), stream);
}

struct FieldCase {
    unsigned flags;
    unsigned dataType;
    WYRTTYPE type;
};

class FieldTypeTest : public ParserTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTypeTest, FollowsDataTypeAndFlags) {
    WYRichTextBody* body = parsed(field(0xFF8A, GetParam().flags, GetParam().dataType));
    EXPECT_EQ(types(children(top(body))), std::vector<WYRTTYPE>{GetParam().type});
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldTypeTest,
                         ::testing::Values(FieldCase{0x0014, 0x0500, WYRTTYPE_READERS_FIELD},
                                           FieldCase{0x0005, 0x0500, WYRTTYPE_AUTHORS_FIELD},
                                           FieldCase{0x0004, 0x0501, WYRTTYPE_NAMES_FIELD},
                                           FieldCase{0x0200, 0x0500, WYRTTYPE_KEYWORDS_FIELD},
                                           FieldCase{0x0000, 0x0500, WYRTTYPE_TEXT_FIELD},
                                           FieldCase{0x0000, 0x0301, WYRTTYPE_NUMBER_FIELD},
                                           FieldCase{0x0000, 0x0400, WYRTTYPE_DATETIME_FIELD},
                                           FieldCase{0x0000, 0x0001, WYRTTYPE_RICH_TEXT_FIELD},
                                           FieldCase{0x0000, 0x0700, WYRTTYPE_AUTHORS_FIELD},
                                           FieldCase{0x0000, 0x0200, WYRTTYPE_COMPOSITE_DATA}));

TEST_F(ParserTest, ARecordWhoseLengthShrinksInPlaceIsWrittenWithItsNewLength) {
    WYRichTextBody* body = parsed(record(0xA1, "abcdef") + run("x"));
    WYCompositeData data(children(top(body))[0]);
    // The stored length now says 5 bytes: the record ends inside its block, and the byte after
    // it is its pad byte.
    EXPECT_EQ(data.Write(1, "\x05", 1), 0UL);
    const std::string shorter = std::string("\xA1\x05" "abcd", 6) + run("x");
    EXPECT_EQ(writeBack(body), shorter);
    // Written again from its new place, it keeps that length.
    EXPECT_EQ(writeBack(body), shorter);
}

TEST_F(ParserTest, TheOldFieldRecordIsWrittenBackInItsCurrentForm) {
    const std::string old = field(0xFF84, 0, 0x0500, "Odd");
    WYRichTextBody* body = parsed(fieldPrefix() + old);
    EXPECT_EQ(types(children(top(body))), std::vector<WYRTTYPE>{WYRTTYPE_TEXT_FIELD});
    // The rewritten record lives only in its private copy: it stays dirty after the load, and
    // is clean once written.
    WYRTObject converted = children(top(body))[0];
    EXPECT_TRUE(converted.IsDirty());
    // The current form adds the choices length (0) after the fixed fields and pads to an even
    // length that counts the pad byte.
    std::string current = field(0xFF8A, 0, 0x0500, "Odd");
    current.back() = '\0';
    current[2] = char(current.size());
    EXPECT_EQ(writeBack(body), fieldPrefix() + current);
    EXPECT_FALSE(converted.IsDirty());
}

TEST_F(ParserTest, RecordsOutsideTheirObjectAreKept) {
    // A stray OLE end, an unmatched hotspot end and a button record without a button stay in
    // the tree as composite data and are written back.
    const std::string stream = oleEnd() + hotspotEnd() + record(0xFFAB, "btn") + record(0xFFB1, "act") +
                               record(0xFFCA, zeros(8)) + run("x");
    WYRichTextBody* body = parsed(stream);
    EXPECT_EQ(types(children(top(body))),
              (std::vector<WYRTTYPE>{WYRTTYPE_COMPOSITE_DATA, WYRTTYPE_COMPOSITE_DATA, WYRTTYPE_COMPOSITE_DATA,
                                     WYRTTYPE_COMPOSITE_DATA, WYRTTYPE_COMPOSITE_DATA, WYRTTYPE_STYLIZED_TEXT}));
    EXPECT_EQ(writeBack(body), stream);
}

// ---- Bad input --------------------------------------------------------------------------------------------

struct BadStream {
    const char* name;
    std::string stream;
    unsigned long status;
};

class BadStreamTest : public ParserTest, public ::testing::WithParamInterface<BadStream> {};

TEST_P(BadStreamTest, GivesAStatusAndWritesNothingBack) {
    unsigned long status = 0;
    WYRichTextBody* body = parsed(GetParam().stream, &status);
    EXPECT_EQ(status, GetParam().status);
    // A tree that did not load completely is not written back over the item.
    EXPECT_EQ(body->WriteContent(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Parser, BadStreamTest,
    ::testing::Values(
        BadStream{"LengthPastTheSegment", run("a") + record(0xFF85, le32(1) + "b", 200), WYERR_CORRUPT},
        BadStream{"LengthShorterThanTheHeader", record(0xFF85, le32(1) + "b", 3), WYERR_CORRUPT},
        BadStream{"LongLengthAboveTheLimit", longRecord(0x42, "x", 66561), WYERR_CORRUPT},
        BadStream{"RunShorterThanItsHeader", record(0xFF85, "ab"), WYERR_RT_INVALID},
        BadStream{"UnclosedContainer", tableBegin() + cell(0, 0) + run("a"), WYERR_RT_TRUNCATED},
        BadStream{"TooDeep", [] {
                      std::string s;
                      for (int i = 0; i < 11; ++i) s += hotspotBegin(0xFFAD, 1, 0);
                      return s;
                  }(),
                  WYERR_RT_STACK_OVERFLOW},
        BadStream{"HideWithoutPrecedingSibling", hide(1, "C"), WYERR_CORRUPT},
        BadStream{"StyleNameWithoutPrecedingSibling", styleName(1, "S"), WYERR_CORRUPT},
        // Paragraph records shorter than their structure.
        BadStream{"ShortParagraphReference", record(0x83, "") + run("a"), WYERR_CORRUPT},
        BadStream{"ShortParagraphDefinition", record(0xFF82, le16(1) + zeros(8)) + run("a"), WYERR_CORRUPT},
        BadStream{"ShortFormulaReference", record(0xBC, le16(1)) + run("a"), WYERR_CORRUPT},
        BadStream{"CellWithoutTable", cell(0, 0), WYERR_ASSERTION_FAILED},
        BadStream{"SegmentWithoutHeader", bitmapSegment(), WYERR_ASSERTION_FAILED},
        BadStream{"ThirdRunInActiveObject",
                  hotspotBegin(0xFFAD, 15, 9, activeObject(2)) + run("a") + run("b") + run("c") + hotspotEnd(),
                  WYERR_RT_INVALID}),
    [](const ::testing::TestParamInfo<BadStream>& info) { return std::string(info.param.name); });

TEST_F(ParserTest, TenOpenContainersAreAllowed) {
    std::string s;
    for (int i = 0; i < 10; ++i) s += hotspotBegin(0xFFAD, 1, 0);
    for (int i = 0; i < 10; ++i) s += hotspotEnd();
    expectRoundTrip(s);
}

TEST_F(ParserTest, ShortHotspotRecordsAreKeptAsTheyAre) {
    // Too short for the hotspot fields, or for the active-object data after them.
    expectRoundTrip(record(0xFFAD, "ab") + record(0xFFAD, le16(15) + le32(9) + le16(4) + "abcd") + run("x"));
}

// A segment may end without the last record's pad byte, but a byte that starts no record is
// corrupt.
TEST_F(ParserTest, AStrayByteAfterTheLastRecordIsCorrupt) {
    WYRichTextBody* body = richText({le16(1) + run("a") + "z"});
    EXPECT_EQ(body->Load(0, nullptr, nullptr), WYERR_CORRUPT);
}

// ---- The writer's blocks --------------------------------------------------------------------------------

TEST_F(ParserTest, TheWriterStartsANewBlockWhereARecordWouldNotFit) {
    // 40958 bytes of records fill one block of 40960; one byte more needs a second block.
    const std::string big = record(0xFFA1, zeros(20474 - 4));
    ASSERT_EQ(big.size(), 20474u);
    const std::string exact = big + big + record(0xA1, zeros(8));
    ASSERT_EQ(exact.size(), 40958u);
    std::vector<unsigned long> sizes;
    EXPECT_EQ(writeBack(parsed(exact), &sizes), exact);
    EXPECT_EQ(sizes, std::vector<unsigned long>{40960});
    const std::string over = exact + record(0xA1, "");
    sizes.clear();
    EXPECT_EQ(writeBack(parsed(over), &sizes), over);
    EXPECT_EQ(sizes, (std::vector<unsigned long>{40960, 4}));
}

TEST_F(ParserTest, ARecordLargerThanABlockGetsABlockOfItsOwn) {
    const std::string huge = longRecord(0x42, zeros(66560 - 6));
    const std::string stream = run("before") + huge + run("after");
    std::vector<unsigned long> sizes;
    EXPECT_EQ(writeBack(parsed(stream), &sizes), stream);
    EXPECT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[1], 66562UL);
}

TEST_F(ParserTest, AChangedRecordIsWrittenAndTheTreeReadsTheWrittenItem) {
    WYRichTextBody* body = parsed(record(0xA1, "abcd") + run("x"));
    WYCompositeData data(children(top(body))[0]);
    EXPECT_EQ(data.Write(2, "XY", 2), 0UL);
    EXPECT_TRUE(top(body).IsDirty());
    EXPECT_EQ(writeBack(body), record(0xA1, "XYcd") + run("x"));
    EXPECT_FALSE(top(body).IsDirty());
    // A second write starts from the blocks of the first.
    EXPECT_EQ(writeBack(body), record(0xA1, "XYcd") + run("x"));
}

TEST_F(ParserTest, AfterAWriteTheTreeReadsNoneOfTheItemsOwnBlocks) {
    // Records of odd and even length over several segments and written blocks: once written,
    // each is read where the write put it, so spoiling the item's blocks changes nothing.
    std::string stream;
    for (int p = 0; p < 1500; ++p)
        stream += reference(1 + p % 2) + prefix(0x0C010104) + run(std::string("run ") + std::to_string(p) + (p % 2 ? "" : "!")) + mark();
    const std::vector<std::string> values = segments(stream);
    ASSERT_GT(values.size(), 1u);
    std::vector<MEMHANDLE> blocks;
    for (const std::string& value : values) blocks.push_back(memoryOf(value));
    {
        auto* body = new WYRichTextBody(BLOCKID{blocks[0], 0}, TYPE_COMPOSITE, static_cast<unsigned long>(values[0].size()));
        const WYRichText text(body);
        for (std::size_t i = 1; i < values.size(); ++i)
            body->AddSegment(BLOCKID{0, 0}, BLOCKID{blocks[i], 0}, static_cast<DWORD>(values[i].size()));
        ASSERT_EQ(body->Load(0, nullptr, nullptr), 0UL);
        std::vector<unsigned long> sizes;
        ASSERT_EQ(writeBack(body, &sizes), stream);
        ASSERT_GT(sizes.size(), 1u);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            std::memset(EngMemLock(blocks[i]), 0xEE, values[i].size());
            EngMemUnlock(blocks[i]);
        }
        EXPECT_EQ(writeBack(body), stream);
    }
    for (MEMHANDLE h : blocks) EngMemFree(h);
}
