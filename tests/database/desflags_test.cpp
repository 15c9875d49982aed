// Design flags: decoding "$Flags" letters into the four words and the other letters, writing
// them back in their fixed order, the modified mark, and reading and writing a note's item.
#include "dbfixture.h"

#include <string>

namespace {

WYText textList(std::initializer_list<const char*> elements) {
    WYText t;
    for (const char* e : elements) t << WYString(e);
    return t;
}

std::string bytes(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

// Stands where a note body would: one "$Flags" item of a chosen type, and what was written.
class FakeNote {
public:
    unsigned long itemType = 0x80000000UL;  // no such item
    WYText item;
    unsigned long getStatus = 0;
    unsigned long createStatus = 0;
    WYText written;
    std::string writtenName;
    unsigned short writtenFlags = 0;
    unsigned long writtenOption = 0;

    unsigned long GetItemType(const WYString& name) {
        lastName = bytes(name);
        return itemType;
    }
    unsigned long GetItem(const WYString& name, WYText* out) {
        lastName = bytes(name);
        if (getStatus) return getStatus;
        *out = item;
        return 0;
    }
    unsigned long CreateItem(const WYString& name, const WYText& value, unsigned short flags, unsigned long option,
                             WYText* result) {
        EXPECT_EQ(result, nullptr);
        if (createStatus) return createStatus;
        writtenName = bytes(name);
        written = value;
        writtenFlags = flags;
        writtenOption = option;
        return 0;
    }
    std::string lastName;
};

using DesignFlagsTest = DatabaseTest;

}  // namespace

TEST_F(DesignFlagsTest, LettersRoundTrip) {
    struct Case {
        const char* item;
        std::uint16_t first, second, third, fourth;
        const char* others;
        const char* written;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, "", ""},
        {"Ua", 0, 0x0020, 0, 0, "a", "Ua"},
        {"3F?", 0, 0, 0x0002, 0x0400, "?", "F3?"},
        {"4567", 0, 0, 0, 0x0800, "", "456789"},
        {"5", 0, 0, 0, 0, "", ""},
        {"9x4", 0, 0x0040, 0, 0x0800, "", "x456789"},
        // Case counts: "c" and "C", "s" and "S" are different letters.
        {"cCsS", 0x0202, 0x0002, 0x0001, 0, "", "CcSs"},
        // Every letter, in a scrambled order, comes back in writer order.
        {"wnYVRPdOMQutsXqLJIfESBTpoGFcxUNHDCA3", 0x0FFF, 0x007F, 0x003F, 0x07FF, "",
         "ACDHNUxcFGopTBSEfIJLqXstuQMOdPRVYnw3"},
        // Unknown letters, digits below "3", blanks and bytes above 0x7F stay in their order.
        {"z0 A\xC3\xA9" "b2", 0, 0x0001, 0, 0, "z0 \xC3\xA9" "b2", "Az0 \xC3\xA9" "b2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        WYDesignFlags flags;
        flags.OtherFlags = "left over";
        flags.FirstWord = 0x1234;
        ASSERT_EQ(flags.ReadFromText(textList({c.item})), 0UL);
        EXPECT_EQ(flags.FirstWord, c.first);
        EXPECT_EQ(flags.SecondWord, c.second);
        EXPECT_EQ(flags.ThirdWord, c.third);
        EXPECT_EQ(flags.FourthWord, c.fourth);  // reading sets no modified mark
        EXPECT_EQ(bytes(flags.OtherFlags), c.others);
        EXPECT_EQ(bytes(flags.GetText()), c.written);
    }
    // A text without elements leaves the record empty; of a list only the first element counts.
    WYDesignFlags flags;
    flags.SecondWord = 1;
    EXPECT_EQ(flags.ReadFromText(WYText()), 0UL);
    EXPECT_EQ(flags.SecondWord, 0);
    EXPECT_EQ(flags.ReadFromText(textList({"F", "U"})), 0UL);
    EXPECT_EQ(flags.ThirdWord, 0x0002);
    EXPECT_EQ(flags.SecondWord, 0);
}

TEST_F(DesignFlagsTest, ManyOtherLettersAreWrittenBackWhole) {
    std::string item = "ACDHNUxcFGoTpBSEfIJLqXstuQMOdPRVYnw34";
    const std::string others(500, '?');
    WYDesignFlags flags;
    ASSERT_EQ(flags.ReadFromText(textList({(item + others).c_str()})), 0UL);
    EXPECT_EQ(bytes(flags.GetText()), "ACDHNUxcFGopTBSEfIJLqXstuQMOdPRVYnw3456789" + others);
}

TEST_F(DesignFlagsTest, SettersAndAssignmentMarkTheRecordModified) {
    WYDesignFlags flags;
    EXPECT_EQ(flags.FourthWord, 0);
    flags.SetThirdWordFlag(0x0002, 1);
    EXPECT_EQ(flags.ThirdWord, 0x0002);
    EXPECT_EQ(flags.FourthWord, WYDESFLAGS_MODIFIED);
    flags.FourthWord = 0;
    flags.SetFirstWordFlag(0x0100, 0);  // clearing a bit that was not set marks it too
    EXPECT_EQ(flags.FourthWord, WYDESFLAGS_MODIFIED);
    flags.SetFourthWordFlag(WYDESFLAGS_MODIFIED, 0);  // the mark comes back
    EXPECT_EQ(flags.FourthWord, WYDESFLAGS_MODIFIED);
    flags.SetSecondWordFlag(0x0021, 1);
    flags.SetSecondWordFlag(0x0001, 0);
    EXPECT_EQ(flags.SecondWord, 0x0020);

    WYDesignFlags copy;
    copy.OtherFlags = "q?";
    copy.Clear();
    EXPECT_EQ(bytes(copy.OtherFlags), "q?");  // Clear keeps the other letters
    flags.OtherFlags = "!";
    flags.FourthWord = 0x0400;
    copy = flags;
    EXPECT_EQ(copy.SecondWord, 0x0020);
    EXPECT_EQ(copy.ThirdWord, 0x0002);
    EXPECT_EQ(copy.FourthWord, 0x0400 | WYDESFLAGS_MODIFIED);
    EXPECT_EQ(bytes(copy.GetText()), "UF3!");
}

TEST_F(DesignFlagsTest, ReadingAndWritingANotesItem) {
    FakeNote note;
    WYDesignFlags flags;
    flags.SetSecondWordFlag(0x0020, 1);

    // No "$Flags", or one of another type: a warning, the record untouched.
    for (unsigned long type : {0x80000000UL, 0x300UL}) {
        note.itemType = type;
        EXPECT_EQ(flags.ReadFromNote(&note), WYWARN_NOT_FOUND);
        EXPECT_EQ(note.lastName, "$Flags");
        EXPECT_EQ(flags.SecondWord, 0x0020);
    }
    note.itemType = 0x501;
    note.getStatus = ERR_ITEM_NOT_FOUND;
    EXPECT_EQ(flags.ReadFromNote(&note), static_cast<unsigned long>(ERR_ITEM_NOT_FOUND));
    EXPECT_EQ(flags.SecondWord, 0x0020);
    note.getStatus = 0;
    note.item = textList({"GFz"});
    ASSERT_EQ(flags.ReadFromNote(&note), 0UL);
    EXPECT_EQ(flags.SecondWord, 0);
    EXPECT_EQ(flags.ThirdWord, 0x0006);

    // A failed write keeps the modified mark; a successful one clears it.
    flags.SetFourthWordFlag(0x0004, 1);
    note.createStatus = ERR_MEMORY;
    EXPECT_EQ(flags.WriteToNote(&note), static_cast<unsigned long>(ERR_MEMORY));
    EXPECT_EQ(flags.FourthWord, 0x0004 | WYDESFLAGS_MODIFIED);
    note.createStatus = 0;
    ASSERT_EQ(flags.WriteToNote(&note), 0UL);
    EXPECT_EQ(flags.FourthWord, 0x0004);
    EXPECT_EQ(note.writtenName, "$Flags");
    EXPECT_EQ(note.writtenFlags, 4);
    EXPECT_EQ(note.writtenOption, 0x20000UL);
    ASSERT_EQ(note.written.GetCount(), 1UL);
    EXPECT_EQ(bytes(note.written[0]), "FGOz");

    EXPECT_EQ(thrownBy([&] { flags.ReadFromNote(static_cast<FakeNote*>(nullptr)); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(thrownBy([&] { flags.WriteToNote(static_cast<FakeNote*>(nullptr)); }), WYERR_ASSERTION_FAILED);
}
