// What rich-text bodies keep beside them rather than in each body: the table itself (its
// remembered last hit must never outlive a replaced or removed entry), the value blocks of
// changed records and the item body of a top container coming and going with them, and a run's
// font table kept through its character handles.
#include "rtfixture.h"

using namespace rt;

namespace {

class SideTableTest : public RichTextTest {
protected:
    static std::string faceOf(WYStylizedTextBody* run) {
        WYFontStyle style;
        EXPECT_EQ(run->GetFontStyle(&style), 0UL);
        return wytest::bytesOf(style.GetFaceName());
    }
};

}  // namespace

TEST(SideTable, AHitIsRememberedOnlyUntilItsEntryChanges) {
    wy::SideTable<std::unique_ptr<int>> table;
    int bodies[2] = {};
    EXPECT_EQ(table.Find(&bodies[0]), nullptr);
    table.Put(&bodies[0], std::make_unique<int>(1));
    table.Put(&bodies[1], std::make_unique<int>(2));
    ASSERT_NE(table.Find(&bodies[0]), nullptr);
    EXPECT_EQ(**table.Find(&bodies[0]), 1);  // asked twice: the second answer is the remembered one

    // Replaced, taken away, made again: each answer is the table's, never the remembered one.
    table.Put(&bodies[0], std::make_unique<int>(3));
    EXPECT_EQ(**table.Find(&bodies[0]), 3);
    table.Put(&bodies[0], nullptr);
    EXPECT_EQ(table.Find(&bodies[0]), nullptr);
    EXPECT_EQ(**table.Find(&bodies[1]), 2);
    table.Put(&bodies[0], std::make_unique<int>(4));
    EXPECT_EQ(**table.Find(&bodies[0]), 4);
    // A change to another body's entry does not disturb this one.
    table.Put(&bodies[1], nullptr);
    EXPECT_EQ(**table.Find(&bodies[0]), 4);
    EXPECT_EQ(table.Size(), 1u);
    table.Put(&bodies[0], nullptr);
    EXPECT_EQ(table.Size(), 0u);
}

TEST_F(SideTableTest, ValueBlocksAndTheTopsItemBodyGoWithTheirBodies) {
    const std::size_t blocks = wy::ValueBlocks().Size();
    const std::size_t tops = wy::TopRichTexts().Size();
    {
        WYRichTextBody* text = parsed(reference(1) + run("abc") + run("de"));
        EXPECT_EQ(wy::TopRichTexts().Size(), tops + 1);
        EXPECT_EQ(topBody(text)->GetRichTextBody(), text);
        EXPECT_EQ(wy::ValueBlocks().Size(), blocks);  // a parsed record is read in place

        const std::vector<WYRTObject> parts = children(top(text));
        auto* first = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(parts.at(1)));
        auto* second = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(parts.at(2)));
        ASSERT_EQ(first->InsertText(3, WYString("XY")), 0UL);
        ASSERT_EQ(second->InsertText(0, WYString("Z")), 0UL);
        EXPECT_EQ(wy::ValueBlocks().Size(), blocks + 2);
        EXPECT_EQ(first->GetTextBytes(), "abcXY");

        // Written back, the records live in the written blocks and the private copies go.
        EXPECT_EQ(writeBack(text), reference(1) + written("abcXY") + written("Zde"));
        EXPECT_EQ(wy::ValueBlocks().Size(), blocks);
        EXPECT_EQ(first->GetTextBytes(), "abcXY");

        // Changed again and then closed with its rich text: nothing is left behind.
        ASSERT_EQ(first->InsertText(0, WYString("-")), 0UL);
        EXPECT_EQ(wy::ValueBlocks().Size(), blocks + 1);
    }
    texts_.clear();
    EXPECT_EQ(wy::ValueBlocks().Size(), blocks);
    EXPECT_EQ(wy::TopRichTexts().Size(), tops);
}

TEST_F(SideTableTest, ARunKeepsItsFontTableWhileCharacterHandlesComeAndGo) {
    WYNote note = noteWith({{"$Fonts", fontsValue({face(5, 0x20, "Garamond")})},
                            {"Body", le16(TYPE_COMPOSITE) + reference(1) + run("abcd", 0x0A000005)}});
    WYRichTextBody* text = richTextOf(note);
    auto* run = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(children(top(text)).at(1)));
    EXPECT_EQ(faceOf(run), "Garamond");
    {
        WYRTObject early = wy::RTAccess::Char(run, 1);
        WYRTObject late = wy::RTAccess::Char(run, 4);
        EXPECT_EQ(run->RegisteredChars().size(), 2u);
        EXPECT_EQ(faceOf(run), "Garamond");

        // Split behind the handles' run: the new run takes the font table and the late handle.
        ASSERT_EQ(run->SplitText(3), 0UL);
        auto* rest = static_cast<WYStylizedTextBody*>(run->Next());
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->GetTextBytes(), "cd");
        EXPECT_EQ(faceOf(rest), "Garamond");
        EXPECT_EQ(rest->RegisteredChars(), std::vector<WYRTObject*>{&late});
        EXPECT_EQ(run->RegisteredChars(), std::vector<WYRTObject*>{&early});
        EXPECT_EQ(late.GetOffset(), 2UL);
    }
    EXPECT_TRUE(run->RegisteredChars().empty());
    EXPECT_EQ(faceOf(run), "Garamond");
    // Closed, the run lets go of its font table and keeps no handle.
    ASSERT_EQ(run->Close(), 0UL);
    EXPECT_TRUE(run->RegisteredChars().empty());
}
