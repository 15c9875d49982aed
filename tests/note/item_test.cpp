// Item handles and bodies: byte access to free-standing values and its bounds, what a value
// of a note record refuses, null items, and the library item types.
#include "notefixture.h"

namespace {

// An item handle that reaches the free-standing value calls.
class TestItem : public WYItem {
public:
    using WYItem::Alloc;
    using WYItem::Expand;
    using WYItem::Shorten;
};

using Items = NoteTest;

}  // namespace

TEST_F(Items, FreeStandingBytesStayInsideTheValue) {
    TestItem item;
    // The size includes the type word: 6 bytes are the word 7 and four zero bytes.
    ASSERT_EQ(item.Alloc(6, 0x0007), 0UL);
    EXPECT_EQ(valueOf(item), word(7) + std::string(4, '\0'));
    char four[] = "abcd";
    // Offsets count from the start of the value, type word included, so offset 2 is the first byte
    // after it and 2 + 4 reaches the end exactly.
    EXPECT_EQ(item.Write(2, 4, four), 0UL);
    EXPECT_TRUE(item.IsModified());

    char buffer[8] = {};
    struct Case {
        unsigned long offset, count, status;
    };
    // Reading nothing at the very end (6, 0) is allowed; 3 + 4 = 7 passes the end by one. In 32
    // bits 0xFFFFFFFF + 2 wraps round to 1, so a check on the plain sum would let it through.
    for (const Case& c : {Case{2, 4, 0}, Case{6, 0, 0}, Case{3, 4, 0xC0000043}, Case{0xFFFFFFFF, 2, 0xC0000043}})
        EXPECT_EQ(item.Read(c.offset, c.count, buffer), c.status) << c.offset << "+" << c.count;
    EXPECT_EQ(item.Write(5, 2, four), 0xC0000043UL);

    // The size is 6, so offset 7 lies past the end and is refused. Expanding at 6 gives 8 bytes,
    // and at 2 it gives 10, with "abcd" moved up behind the gap.
    EXPECT_EQ(item.Expand(7, 1), 0xC0000043UL);
    EXPECT_EQ(item.Expand(6, 2), 0UL);  // at the end: appends
    EXPECT_EQ(item.Expand(2, 2), 0UL);  // the gap reads as zero bytes
    EXPECT_EQ(valueOf(item), word(7) + std::string(2, '\0') + "abcd" + std::string(2, '\0'));
    // 9 + 2 = 11 exceeds the 10 bytes. The next call takes the two gap bytes out again and leaves
    // 8.
    EXPECT_EQ(item.Shorten(9, 2), 0xC0000043UL);
    EXPECT_EQ(item.Shorten(2, 2), 0UL);
    EXPECT_EQ(valueOf(item), word(7) + "abcd" + std::string(2, '\0'));
    EXPECT_EQ(item.GetType(), 7UL);
    // 0xFFFFFFFF matches an item whatever its type; the value here has type 7.
    EXPECT_TRUE(item.IsType(0xFFFFFFFF));
    EXPECT_FALSE(item.IsNoteItem());
    // A free-standing value has no name and gives an empty one, but asking for its time of change
    // throws.
    EXPECT_EQ(bytesOf(item.GetName()), "");
    EXPECT_EQ(thrown([&] { item.GetLastModified(); }), 0xC0000048UL);
}

TEST_F(Items, NullItemsReportThatTheyAreNull) {
    WYItem item;
    char buffer[4];
    // Calls that return a status report the null item that way; the getters below have no status
    // to return and throw it.
    EXPECT_EQ(item.Read(0, 2, buffer), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { item.GetType(); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { item.IsType(0xFFFFFFFF); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { item.GetName(); }), 0xC000001EUL);
    // These two have a sensible answer for a null item and so do not throw.
    EXPECT_FALSE(item.IsNoteItem());
    EXPECT_TRUE(item.GetNote().IsNull());
    ThrowAll all;
    EXPECT_EQ(thrown([&] { item.Write(0, 2, buffer); }), 0xC000001EUL);
}

TEST_F(Items, AValueOfANoteRecordIsNotWrittenByteWise) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Code", 0, word(0x600) + "xy"}});
    TestNote note = open(id);
    WYItem item;
    ASSERT_EQ(note.GetItem(text("Code"), &item), 0UL);
    EXPECT_TRUE(item.IsNoteItem());
    EXPECT_EQ(bytesOf(item.GetName()), "Code");
    char two[] = "ZZ";
    // The range is valid, 2 + 2 = 4 bytes, so the refusal is due to the value belonging to a note
    // record. Value and modified flag stay as they were.
    EXPECT_EQ(item.Write(2, 2, two), 0xC000003FUL);
    EXPECT_EQ(valueOf(item), word(0x600) + "xy");
    EXPECT_FALSE(item.IsModified());
    EXPECT_TRUE(item.GetLastModified() == note.GetLastModified());

    // Once the note record is closed the handle sees an item without a value.
    ASSERT_EQ(note.Close(), 0UL);
    EXPECT_EQ(bytesOf(item.GetName()), "");
    char buffer[2];
    // The status differs from the 0xC000001E of a null item: the handle still has its item body,
    // but the value went with the record.
    EXPECT_EQ(item.Read(0, 2, buffer), 0xC0000040UL);
    EXPECT_FALSE(item.IsNoteItem());
}

TEST(ItemTypes, LibraryTypesFollowTheTypeWordAndTheBody) {
    struct Case {
        unsigned short type;
        WYCLASSID body;
        unsigned long expected;
    };
    // The type word alone is not enough for TYPE_COMPOSITE, where the body class picks one of four
    // results. Numbers and number ranges share 0x301. Of the other words, 7, 24 and 0x600 come
    // back unchanged, while 23 and 0x0502 give 0.
    const Case cases[] = {
        {TYPE_NUMBER, WYCLASSID_WYNUMBERSBODY, 0x301},     {TYPE_NUMBER_RANGE, WYCLASSID_WYITEMBODY, 0x301},
        {TYPE_TIME, WYCLASSID_WYDATETIMESBODY, 0x401},     {TYPE_TEXT, WYCLASSID_WYTEXTBODY, 0x501},
        {TYPE_COMPOSITE, WYCLASSID_WYITEMBODY, 1},         {TYPE_COMPOSITE, WYCLASSID_WYFONTTABLEBODY, 0x80000001},
        {TYPE_COMPOSITE, WYCLASSID_WYACTIONSBODY, 0xA0000001}, {TYPE_COMPOSITE, WYCLASSID_WYOLEOBJECTBODY, 0xC0000001},
        {7, WYCLASSID_WYITEMBODY, 7},                      {24, WYCLASSID_WYITEMBODY, 24},
        {23, WYCLASSID_WYITEMBODY, 0},                     {0x600, WYCLASSID_WYITEMBODY, 0x600},
        {0x0502, WYCLASSID_WYITEMBODY, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(WYItemTypeFromQSFType(c.type, 0, c.body), c.expected) << std::hex << c.type;
}
