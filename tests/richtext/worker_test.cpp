// Putting objects and whole rich texts into a container: the records written back, where the
// cursor ends, paragraph ids of inserted text renumbered above the target's, the paragraph
// structure an empty rich text gets, refused objects, and a failure that leaves the tree as it
// was (the run split at the cursor joined again).
#include "rtfixture.h"

using namespace rt;

namespace {

class WorkerTest : public RichTextTest {};

}  // namespace

TEST_F(WorkerTest, RichTextGoesBetweenTheSplitRunWithFreshIds) {
    WYRichTextBody* target = parsed(definition(3) + reference(3) + run("abcdefghij"));
    WYRichTextBody* source = parsed(definition(1) + reference(1) + run("XY") + mark() + definition(2) + reference(2) +
                                    run("Z"));
    const std::string sourceBefore = writeBack(source);
    WYRTCursor cursor = cursorAt(children(top(target)).at(2), 3, FALSE);
    ASSERT_EQ(topBody(target)->Insert(WYRichText(source), &cursor), 0UL);
    EXPECT_EQ(writeBack(target), definition(3) + reference(3) + written("ab") + definition(4) + reference(4) + run("XY") +
                                     mark() + definition(5) + reference(5) + run("Z") + written("cdefghij"));
    EXPECT_EQ(placeOf(cursor), (std::pair<std::string, unsigned long>{"cdefghij", 1}));
    EXPECT_EQ(topBody(target)->GetNewPABID(), 6);
    // The source keeps its content and ids.
    EXPECT_EQ(writeBack(source), sourceBefore);
}

TEST_F(WorkerTest, ObjectsAtACursorAndAtTheEnd) {
    WYRichTextBody* holder = parsed(reference(1) + run("t") + mark() + tableBegin() + cell(0, 0) + reference(1) + run("c") +
                                    tableEnd() + run("u") + hotspotBegin(0xFFAD, 1, 0) + run("in") + hotspotEnd() +
                                    run("v"));
    const std::vector<WYRTObject> held = children(top(holder));
    const WYRTObject table = held.at(3);

    // An object at a cursor inside a run: the run splits, the copy goes between, in a
    // paragraph of its own.
    WYRichTextBody* text = parsed(reference(1) + run("abcd"));
    WYRTCursor cursor = cursorAt(children(top(text)).at(1), 3, FALSE);
    WYRTObject placed;
    ASSERT_EQ(topBody(text)->Insert(table, &cursor, &placed), 0UL);
    EXPECT_EQ(types(children(top(text))),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_REFERENCE, WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_NEW_PARAGRAPH,
                                     WYRTTYPE_TABLE, WYRTTYPE_NEW_PARAGRAPH, WYRTTYPE_PAB_REFERENCE,
                                     WYRTTYPE_STYLIZED_TEXT}));
    EXPECT_EQ(wy::RTAccess::Body(placed), wy::RTAccess::Body(children(top(text)).at(3)));
    EXPECT_EQ(placeOf(cursor), (std::pair<std::string, unsigned long>{"cd", 1}));
    EXPECT_EQ(children(top(holder)).size(), held.size());

    // An empty rich text gets a reference and runs around a table.
    WYRichTextBody* empty = parsed("");
    ASSERT_EQ(topBody(empty)->Append(table, nullptr), 0UL);
    EXPECT_EQ(types(children(top(empty))),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_REFERENCE, WYRTTYPE_STYLIZED_TEXT, WYRTTYPE_NEW_PARAGRAPH,
                                     WYRTTYPE_TABLE, WYRTTYPE_NEW_PARAGRAPH, WYRTTYPE_PAB_REFERENCE,
                                     WYRTTYPE_STYLIZED_TEXT}));

    // No object without a cursor, no table inside a hotspot.
    EXPECT_EQ(topBody(text)->Insert(table, nullptr, nullptr), WYERR_INVALID_PARAMETER);
    const std::string before = writeBack(holder);
    auto* hotspot = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(held.at(5)));
    WYRTObject inside = wy::RTAccess::Handle(hotspot->FirstChild());
    WYRTCursor inHotspot = cursorAt(inside, 2, FALSE);
    EXPECT_EQ(topBody(holder)->Insert(table, &inHotspot, nullptr), WYERR_RT_HOTSPOT_CONTENT);
    EXPECT_EQ(writeBack(holder), before);
}

TEST_F(WorkerTest, AFailedInsertionLeavesTheTreeAsItWas) {
    // The target's ids reach the top of the range: the inserted ids cannot be renumbered.
    const std::string stream = definition(0xFFFE) + reference(0xFFFE) + run("abcdef");
    WYRichTextBody* target = parsed(stream);
    WYRichTextBody* source = parsed(definition(1) + reference(1) + run("x") + mark() + definition(2) + reference(2) +
                                    run("y"));
    WYRTCursor cursor = cursorAt(children(top(target)).at(2), 3, FALSE);
    EXPECT_EQ(topBody(target)->Insert(WYRichText(source), &cursor), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(writeBack(target), stream);
    EXPECT_EQ(placeOf(cursor), (std::pair<std::string, unsigned long>{"abcdef", 3}));
}

TEST_F(WorkerTest, SetValueReplacesTheContent) {
    WYRichTextBody* text = parsed(reference(1) + run("old") + mark() + reference(1) + run("text"));
    ASSERT_EQ(topBody(text)->SetValue(WYString("new"), FALSE), 0UL);
    WYString value;
    ASSERT_EQ(top(text).GetText(&value), 0UL);
    EXPECT_EQ(std::string(value.GetBuf(), value.GetBufLength()), "new");
    // An empty container just takes the text.
    WYRichTextBody* empty = parsed("");
    ASSERT_EQ(topBody(empty)->SetValue(WYString("a\nb"), TRUE), 0UL);
    ASSERT_EQ(top(empty).GetText(&value), 0UL);
    EXPECT_EQ(std::string(value.GetBuf(), value.GetBufLength()), "a\nb");
}
