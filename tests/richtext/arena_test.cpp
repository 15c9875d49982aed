// Where parsed bodies live: the chunks of the parse's arena, which stay while any body in them
// lives (a handle may outlive its rich text) and come back once every body in them has gone,
// also after a parse that failed half-way. Bodies made outside a parse stay library blocks.
#include "rtfixture.h"

using namespace rt;

namespace {

// Enough paragraphs that their bodies fill several chunks.
std::string manyParagraphs(int count) {
    std::string stream = definition(1);
    for (int p = 0; p < count; ++p)
        stream += reference(1) + run("paragraph " + std::to_string(p)) + prefix(0x0C010104) + run("bold") + mark();
    return stream;
}

class ArenaTest : public RichTextTest {
protected:
    void SetUp() override {
        RichTextTest::SetUp();
        wy::ReleaseKeptArenaChunks();
    }
};

}  // namespace

TEST_F(ArenaTest, AHandleKeepsItsChunkAfterTheRichTextClosesAndTheChunksComeBackAfterIt) {
    WYRichTextBody* body = parsed(manyParagraphs(2000));
    std::vector<WYRTObject> objects = children(top(body));
    ASSERT_GT(objects.size(), 2000u);
    EXPECT_FALSE(wy::IsLibraryBlock(wy::RTAccess::Body(objects[1])));
    WYRTObject first = objects[1];
    WYRTObject last = objects.back();
    objects.clear();
    EXPECT_EQ(wy::KeptArenaBytes(), 0u);

    ASSERT_EQ(body->Close(), 0UL);
    // The chunks without a held body came back; the two held bodies are closed but still there.
    const std::size_t whileHeld = wy::KeptArenaBytes();
    EXPECT_GT(whileHeld, 0u);
    EXPECT_EQ(wy::RTAccess::Body(first)->GetType(), WYRTTYPE_PAB_REFERENCE);
    EXPECT_EQ(wy::RTAccess::Body(last)->GetType(), WYRTTYPE_NEW_PARAGRAPH);
    EXPECT_TRUE(wy::RTAccess::Body(first)->IsClosed());
    first = WYRTObject();
    last = WYRTObject();
    EXPECT_GT(wy::KeptArenaBytes(), whileHeld);

    // A run made outside a parse is a block of the library allocator.
    WYStylizedText made(WYString("made by hand"));
    EXPECT_TRUE(wy::IsLibraryBlock(wy::RTAccess::Body(made)));
}

TEST_F(ArenaTest, AParseThatFailsHalfWayGivesEveryChunkBack) {
    // A stored length past the end of its segment stops the parse after thousands of bodies.
    unsigned long status = 0;
    WYRichTextBody* body = parsed(manyParagraphs(2000) + rt::le16(0xFF85) + rt::le16(400), &status);
    EXPECT_EQ(status, WYERR_CORRUPT);
    EXPECT_EQ(body->WriteContent(), WYERR_CORRUPT);
    ASSERT_EQ(body->Close(), 0UL);
    const std::size_t afterFailure = wy::KeptArenaBytes();
    EXPECT_GT(afterFailure, 0u);

    // The same records without the damage take the same chunks again, and give them back.
    WYRichTextBody* again = parsed(manyParagraphs(2000));
    EXPECT_EQ(wy::KeptArenaBytes(), 0u);
    EXPECT_EQ(writeBack(again), manyParagraphs(2000));
    ASSERT_EQ(again->Close(), 0UL);
    EXPECT_EQ(wy::KeptArenaBytes(), afterFailure);
}
