// Handheld mail records: the byte layout both ways, buffers that are too small or records whose
// texts lie about their ends, categories, and the comparison of a desktop and a handheld image.
#include "mail/mailconduit.h"
#include "mail/mailrecord.h"
#include "sync/exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Buffer {
    explicit Buffer(std::uint16_t size) : bytes(size, 0xEE)
    {
        raw.m_TotalBytes = size;
        raw.m_pBytes = bytes.data();
    }
    std::vector<std::uint8_t> bytes;
    RawRecord raw{};
};

// A raw record holding exactly the given bytes.
struct Record {
    explicit Record(const std::string& content, std::int16_t category = 0, std::uint8_t attributes = 0)
        : bytes(content.begin(), content.end())
    {
        raw.m_RecId = 77;
        raw.m_CatId = category;
        raw.m_Attribs = attributes;
        raw.m_RecSize = static_cast<std::uint32_t>(bytes.size());
        raw.m_TotalBytes = static_cast<std::uint16_t>(bytes.size());
        raw.m_pBytes = bytes.data();
    }
    std::vector<std::uint8_t> bytes;
    RawRecord raw{};
};

std::time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = 0;
    return std::mktime(&parts);
}

std::string Packed(const Buffer& buffer)
{
    return std::string(buffer.bytes.begin(), buffer.bytes.begin() + buffer.raw.m_RecSize);
}

} // namespace

TEST(MailRecord, PacksTheLayoutAndUnpacksItBack)
{
    CPendrelMailLink link;
    CBriscaMailRecord image;
    image.m_Time = LocalTime(2000, 2, 29, 10, 7);
    image.m_Flags = MAILFLAG_READ | MAILFLAG_RETURN_RECEIPT | (2 << 2);
    image.m_MailCategory = MAILCAT_FILED;
    image.m_Attributes = RECATTR_PRIVATE;
    image.SetText(&image.m_Subject, "Hi");
    image.SetText(&image.m_To, "a@x, b@y");
    image.SetText(&image.m_Cc, "");
    image.SetText(&image.m_Body, "line one\nline two");
    Buffer buffer(200);
    link.ConvertToPalm(&image, &buffer.raw, nullptr);

    const std::string expected = std::string("\xC0\x5D\x0A\x07", 4) + std::string(1, '\xA8') + std::string(1, '\0') +
                                 std::string("Hi\0\0a@x, b@y\0\0\0\0\0line one\nline two\0", 35);
    EXPECT_EQ(Packed(buffer), expected);
    EXPECT_EQ(buffer.raw.m_TotalBytes, expected.size());
    EXPECT_EQ(buffer.raw.m_Attribs, 0) << "the private bit does not reach the handheld";
    EXPECT_EQ(buffer.raw.m_CatId, MAILCAT_FILED);

    Record back(expected, MAILCAT_FILED);
    CBriscaMailRecord unpacked(back.raw, nullptr);
    EXPECT_EQ(unpacked.m_Time, image.m_Time);
    EXPECT_EQ(unpacked.m_Flags, image.m_Flags);
    EXPECT_EQ(unpacked.m_MailCategory, MAILCAT_FILED);
    EXPECT_STREQ(unpacked.m_Subject, "Hi");
    EXPECT_STREQ(unpacked.m_To, "a@x,b@y");
    EXPECT_EQ(unpacked.m_Cc, nullptr);
    EXPECT_EQ(unpacked.m_From, nullptr);
    EXPECT_STREQ(unpacked.m_Body, "line one\nline two");
    EXPECT_EQ(unpacked.m_RecordId, 77u);
    EXPECT_EQ(unpacked.m_LossyMask, FIELD_BODY);

    CBriscaMailRecord empty;
    Buffer small(14);
    link.ConvertToPalm(&empty, &small.raw, nullptr);
    EXPECT_EQ(small.raw.m_RecSize, 14u) << "all texts null: header and eight terminators";
}

TEST(MailRecord, MailCategoriesPackAndUnpackToDefinedValues)
{
    const struct {
        std::int32_t mailCategory;
        std::int16_t packed;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}};
    CPendrelMailLink link;
    for (const auto& c : cases) {
        CBriscaMailRecord image;
        image.m_MailCategory = c.mailCategory;
        Buffer buffer(64);
        link.ConvertToPalm(&image, &buffer.raw, nullptr);
        EXPECT_EQ(buffer.raw.m_CatId, c.packed) << c.mailCategory;
    }
    for (std::int16_t raw : {5, 15, -3}) {
        Record record(std::string(14, '\0'), raw);
        CBriscaMailRecord image(record.raw, nullptr);
        EXPECT_EQ(image.m_MailCategory, MAILCAT_INBOX) << raw;
    }
}

TEST(MailRecord, DeletedImagePacksNothing)
{
    CPendrelMailLink link;
    CBriscaMailRecord image;
    image.m_Attributes = RECATTR_DELETED;
    image.m_RecordId = 9;
    image.SetText(&image.m_Subject, "gone");
    Buffer buffer(40);
    buffer.raw.m_CatId = 3;
    CategoryTable table;
    link.ConvertToPalm(&image, &buffer.raw, &table);
    EXPECT_EQ(buffer.raw.m_RecSize, 0u);
    EXPECT_EQ(buffer.raw.m_Attribs, RECATTR_DELETED);
    EXPECT_EQ(buffer.raw.m_CatId, 3);
    EXPECT_EQ(buffer.raw.m_RecId, 9u);
    EXPECT_EQ(std::string(buffer.bytes.begin(), buffer.bytes.end()), std::string(40, '\0'));
}

TEST(MailRecord, OverlongTextsAreCutAtCharacterBoundaryWithinTheBuffer)
{
    CPendrelMailLink link;
    CBriscaMailRecord image;
    image.SetText(&image.m_Subject, "Subject");
    // "é" is two bytes of UTF-8 but one on the handheld: the cut counts the handheld's bytes.
    image.SetText(&image.m_Body, "abc\xC3\xA9xyz");
    // 14 bytes of frame + 7 subject + room for 4 body bytes: "abcé".
    Buffer buffer(14 + 7 + 4);
    buffer.bytes.push_back(0x55); // a guard byte past the buffer
    buffer.raw.m_pBytes = buffer.bytes.data();
    link.ConvertToPalm(&image, &buffer.raw, nullptr);
    EXPECT_EQ(buffer.bytes.back(), 0x55);
    EXPECT_LE(buffer.raw.m_RecSize, 25u);
    Record back(Packed(buffer));
    CBriscaMailRecord unpacked(back.raw, nullptr);
    EXPECT_STREQ(unpacked.m_Subject, "Subject");
    EXPECT_STREQ(unpacked.m_Body, "abc\xC3\xA9");
    EXPECT_EQ(back.bytes.at(6 + 8 + 6 + 3), 0xE9);  // header, subject, six empty texts, "abc"
    EXPECT_EQ(image.m_TruncatedMask, FIELD_BODY);

    // Earlier texts give way only when later ones are already empty.
    CBriscaMailRecord crowded;
    crowded.SetText(&crowded.m_Subject, "0123456789");
    crowded.SetText(&crowded.m_To, "someone");
    Buffer tight(14 + 4);
    link.ConvertToPalm(&crowded, &tight.raw, nullptr);
    EXPECT_EQ(tight.raw.m_RecSize, 18u);
    EXPECT_EQ(crowded.m_TruncatedMask, FIELD_SUBJECT | FIELD_TO);

    CBriscaMailRecord any;
    Buffer tiny(13);
    EXPECT_THROW(link.ConvertToPalm(&any, &tiny.raw, nullptr), CBriscaException);
}

TEST(MailRecord, UnpackingStaysWithinTheRecord)
{
    // Damaged: the eight texts do not all end inside the record.
    const struct {
        std::string bytes;
        const char* subject;
        const char* from;
        bool damaged;
    } cases[] = {
        {std::string("\xC0\x5D\x0A\x07\0\0Subj", 10), "Subj", nullptr, true},    // no terminator at the end
        {std::string("\xC0\x5D\x0A\x07\0\0Sub\0Fr", 12), "Sub", "Fr", true},   // texts missing after the second
        {std::string("\xC0\x5D", 2), nullptr, nullptr, true},                  // shorter than the header
        {std::string(), nullptr, nullptr, true},
        {std::string("\xC0\x5D\x0A\x07\0\0Sub\0Fr\0\0\0\0\0\0", 19), "Sub", "Fr", false},  // whole
        {std::string("\xC0\x5D\x0A\x07\0\0\0\0\0\0\0\0\0\0more", 18), nullptr, nullptr, false},  // bytes after
    };
    for (const auto& c : cases) {
        Record record(c.bytes);
        // The buffer says more than the record: bytes past the record's size are never read.
        record.bytes.resize(record.bytes.size() + 8, 'Z');
        record.raw.m_pBytes = record.bytes.data();
        record.raw.m_TotalBytes = static_cast<std::uint16_t>(record.bytes.size());
        CBriscaMailRecord image(record.raw, nullptr);
        if (c.subject)
            EXPECT_STREQ(image.m_Subject, c.subject);
        else
            EXPECT_EQ(image.m_Subject, nullptr);
        if (c.from)
            EXPECT_STREQ(image.m_From, c.from);
        else
            EXPECT_EQ(image.m_From, nullptr);
        EXPECT_EQ(image.m_Body, nullptr);
        EXPECT_EQ(image.m_Damaged, c.damaged) << c.bytes.size();
    }
    // A record size beyond the buffer is held to the buffer.
    Record lying(std::string("\xC0\x5D\x0A\x07\0\0ab", 8));
    lying.raw.m_RecSize = 5000;
    CBriscaMailRecord image(lying.raw, nullptr);
    EXPECT_STREQ(image.m_Subject, "ab");
}

TEST(MailRecord, DatesOutsideTheYearFieldAreHeldToItsRange)
{
    std::uint16_t date = 0;
    std::uint16_t clock = 0;
    MailDateWords(LocalTime(2036, 6, 1, 12, 0), &date, &clock);
    EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(clock, (23 << 8) | 59);
    MailDateWords(LocalTime(1903, 6, 1, 12, 0), &date, &clock);
    EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(clock, 0);
}

TEST(MailRecord, ListsAreTidiedAndNewlinesReplaced)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{" a ,b , c ", "a,b,c"}, {"a,,b", "a,,b"}, {" a b ", " a b "}, {"", ""}};
    for (const auto& c : cases) {
        std::string text = c.in;
        TidyList(text.data(), ",");
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    Record record(std::string("\0\0\0\0\0\0\0\0a\n b\0\0\0\0x\n y\0\0", 22));
    CBriscaMailRecord image(record.raw, nullptr);
    EXPECT_STREQ(image.m_To, "a,b");
    EXPECT_STREQ(image.m_SentTo, "x, y");
}

TEST(MailRecord, ComparisonIgnoresSenderSentToAndReadMark)
{
    CBriscaMailRecord desktop;
    CBriscaMailRecord handheld;
    desktop.ClearLossyFields();
    desktop.SetText(&desktop.m_Subject, "");
    desktop.SetText(&desktop.m_From, "A");
    handheld.SetText(&handheld.m_From, "B");
    handheld.SetText(&handheld.m_SentTo, "C");
    handheld.m_Flags = MAILFLAG_READ | MAILFLAG_SIGNATURE;
    EXPECT_EQ(desktop.CompareToHandheldRecord(&handheld), 0);
    EXPECT_EQ(desktop.m_ResultMask, 0u);

    handheld.m_Flags |= MAILFLAG_DELIVERY_REPORT;
    handheld.m_MailCategory = MAILCAT_DRAFT;
    handheld.SetText(&handheld.m_Cc, "x");
    EXPECT_EQ(desktop.CompareToHandheldRecord(&handheld), 1);
    EXPECT_EQ(desktop.m_DifferenceMask, FIELD_DELIVERY_REPORT | FIELD_MAIL_CATEGORY | FIELD_CC);
    EXPECT_TRUE(HasDifference(&desktop, FIELD_CC));
    EXPECT_FALSE(HasDifference(&desktop, FIELD_BODY));

    CBriscaMailRecord lossy;
    lossy.SetText(&lossy.m_Body, "new body");
    CBriscaMailRecord plain;
    EXPECT_EQ(lossy.CompareToHandheldRecord(&plain), 2) << "a differing body that does not survive the trip";

    plain.m_Attributes = RECATTR_DELETED;
    lossy.m_DifferenceMask = 0x1234;
    EXPECT_EQ(lossy.CompareToHandheldRecord(&plain), 2);
    EXPECT_EQ(lossy.m_DifferenceMask, 0x1234u);

    CBriscaRecord base;
    EXPECT_EQ(base.CompareToHandheldRecord(&plain), 2);
}

TEST(MailRecord, Descriptions)
{
    CBriscaMailRecord image;
    EXPECT_EQ(image.GetDescription(), "");
    image.SetText(&image.m_From, "A B");
    EXPECT_EQ(image.GetDescription(), "\nFrom: A B");
    image.SetText(&image.m_Subject, "Hi");
    EXPECT_EQ(image.GetDescription(), "Subject: Hi\nFrom: A B");
}

// The desktop's characters given back to what the handheld sends back of a text it holds with "?":
// each "?" that the alignment of the two texts tells takes its character again, wherever the user
// wrote around it; a "?" moved, or removed from among others alike, cannot be told. A name that
// reads as one of the desktop's is that name; a name with "?" that is none of them, or one of
// several alike of which the user kept only some, cannot be told.
TEST(MailRecord, LostCharactersComeBackWhereTheUserLeftTheText)
{
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // six Cyrillic letters
    const std::string pyotr = "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80/Acme";                // four
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/Acme";                 // four
    const std::string odin = "\xD0\x9E\xD0\xB4\xD0\xB8\xD0\xBD";                      // "Один"
    const std::string dva = "\xD0\x94\xD0\xB2\xD0\xB0";                                 // "Два"
    const std::string tri = "\xD1\x82\xD1\x80\xD0\xB8";                                 // "три"
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::string euro = "\xE2\x82\xAC";  // the handheld holds it
    const struct {
        const char* name;
        bool list;
        std::string desktop;
        std::string handheld;
        std::string restored;  // empty: cannot be told
    } cases[] = {
        {"text added at the end", false, privet + " Bob", "?????? Bobby", privet + " Bobby"},
        {"text added in the middle", false, privet + " Bob", "??????, dear Bob", privet + ", dear Bob"},
        {"a lost word replaced", false, privet + " Bob", "Hi Bob", "Hi Bob"},
        {"a question mark typed", false, privet + "?", "???????!", privet + "?!"},
        {"text added before and after", false, "Emoji " + smile + " draft", "Re: Emoji ? draft (2)",
         "Re: Emoji " + smile + " draft (2)"},
        {"lines added above and below", false, "Draft body " + smile + " " + euro + " euro",
         "Top line.\nDraft body ? " + euro + " euro\nSigned", "Top line.\nDraft body " + smile + " " + euro + " euro\nSigned"},
        {"lost words swapped", false, odin + " " + dva, "??? ????", ""},
        {"a question mark typed among lost ones", false, odin, "?????", ""},
        {"a lost word removed from among others alike", false, odin + " " + dva + " " + tri, "???? ???", ""},
        {"a lost word removed beside a kept one", false, odin + " Bob " + tri, "???? Bob", odin + " Bob"},
        {"a name removed", true, pyotr + ",Bob Stone", "????/Acme", pyotr},
        {"a name added", true, pyotr, "????/Acme,Ann Lee", pyotr + ",Ann Lee"},
        {"names alike, all kept", true, pyotr + "," + ivan, "????/Acme,????/Acme,Ann Lee",
         pyotr + "," + ivan + ",Ann Lee"},
        {"names alike, one removed", true, pyotr + "," + ivan, "????/Acme", ""},
        {"a lost name changed", true, pyotr, "???/Acme", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBriscaMailRecord desktop;
        CBriscaMailRecord handheld;
        char** mine = c.list ? &desktop.m_To : &desktop.m_Subject;
        char** theirs = c.list ? &handheld.m_To : &handheld.m_Subject;
        desktop.SetText(mine, c.desktop.c_str());
        handheld.SetText(theirs, c.handheld.c_str());
        MarkTextsTheHandheldCannotHold(&desktop);
        const std::uint32_t field = c.list ? FIELD_TO : FIELD_SUBJECT;
        const std::uint32_t unknown = RestoreLostCharacters(&handheld, &desktop, field);
        EXPECT_EQ(unknown, c.restored.empty() ? field : 0u);
        EXPECT_EQ(std::string(*theirs), c.restored.empty() ? c.handheld : c.restored);
    }
    // A long body written around at both ends is told; one changed too far to align, within what
    // the alignment works through, cannot be.
    const std::string page = std::string(10000, 'a') + smile + std::string(9990, 'b');
    const std::string held = std::string(10000, 'a') + "?" + std::string(9990, 'b');
    for (const bool far : {false, true}) {
        SCOPED_TRACE(far ? "changed too far" : "written around");
        CBriscaMailRecord desktop;
        CBriscaMailRecord handheld;
        desktop.SetText(&desktop.m_Body, page.c_str());
        const std::string around = far ? std::string(1000, 'c') : std::string("Top.\n");
        handheld.SetText(&handheld.m_Body, (around + held + around).c_str());
        MarkTextsTheHandheldCannotHold(&desktop);
        EXPECT_EQ(RestoreLostCharacters(&handheld, &desktop, FIELD_BODY), far ? std::uint32_t{FIELD_BODY} : 0u);
        EXPECT_EQ(std::string(handheld.m_Body), around + (far ? held : page) + around);
    }
    // A field the desktop holds whole on the handheld is the handheld's as it stands.
    CBriscaMailRecord desktop;
    CBriscaMailRecord handheld;
    desktop.SetText(&desktop.m_Subject, "Plain words");
    handheld.SetText(&handheld.m_Subject, "Plain words?");
    EXPECT_EQ(RestoreLostCharacters(&handheld, &desktop, FIELD_SUBJECT), 0u);
    EXPECT_STREQ(handheld.m_Subject, "Plain words?");
}

TEST(RecordImage, NewCategoryTakesFreeSlotAndSmallestUnusedId)
{
    CAlmLink link;
    CategoryTable table;
    table.names[0] = "Unfiled";
    table.names[1] = "Work";
    table.ids[1] = 18;
    table.names[2] = "Home";
    table.ids[2] = 19;
    table.names[4] = "Misc";
    table.ids[4] = 21;
    CBriscaRecord image;
    image.m_CategoryName = "Travel";
    RawRecord raw{};
    link.ConvertToPalm(&image, &raw, &table);
    EXPECT_EQ(raw.m_CatId, 3);
    EXPECT_EQ(table.names[3], "Travel");
    EXPECT_EQ(table.ids[3], 20);

    for (int i = 0; i < 16; ++i)
        table.names[i] = "C" + std::to_string(i);
    CBriscaRecord other;
    other.m_CategoryName = "Full";
    link.ConvertToPalm(&other, &raw, &table);
    EXPECT_EQ(raw.m_CatId, 0);
    EXPECT_EQ(table.names[15], "C15");

    RawRecord incoming{};
    incoming.m_CatId = 3;
    std::unique_ptr<CBriscaRecord> back(link.MakeRecordFromRaw(incoming, &table));
    EXPECT_EQ(back->m_CategoryName, "C3");
    incoming.m_CatId = 40;
    std::unique_ptr<CBriscaRecord> outside(link.MakeRecordFromRaw(incoming, &table));
    EXPECT_EQ(outside->m_CategoryIndex, 0);
}

TEST(RecordImage, CategoryNameLimitAndTextHelpers)
{
    CBriscaRecord image;
    image.m_CategoryName = std::string(15, 'x');
    image.LimitCategoryName();
    EXPECT_EQ(image.m_TruncatedMask, 0u);
    image.m_CategoryName = std::string(16, 'x');
    image.LimitCategoryName();
    EXPECT_EQ(image.m_CategoryName.size(), 15u);
    EXPECT_EQ(image.m_TruncatedMask, FIELD_CATEGORY_NAME);

    EXPECT_TRUE(TextsEqual(nullptr, "", 1));
    EXPECT_FALSE(TextsEqual(nullptr, "", 0));
    EXPECT_FALSE(TextsEqual("a", "A", 1));
    EXPECT_TRUE(HasDifference(nullptr, 0));

    char text[] = "abcdef";
    EXPECT_FALSE(TruncateText(text, 6));
    EXPECT_TRUE(TruncateText(text, 2));
    EXPECT_STREQ(text, "ab");
}
