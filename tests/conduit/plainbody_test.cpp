// Whether a stored mail body counts as plain text, decided from its rich-text records: plain
// paragraphs and runs in the default font are plain (plain apart from its files, when it shows
// files); any styled run or other record is not; a record cut short ends the walk, and a length
// that lies marks the body damaged, without reading past the value.
#include "mail/mailconduit.h"

#include "wyapi20.h"
#include "wyrecords.h"
#include "wytest.h"

#include <gtest/gtest.h>

namespace {

std::string TextRun(const std::string& font, const std::string& text)
{
    std::string record = word(0xFF85) + word(static_cast<unsigned>(8 + text.size())) + font + text;
    if (record.size() % 2)
        record += '\0';
    return record;
}

const std::string kDefaultFont("\x01\x00\x00\x0A", 4);
const std::string kParagraph = word(0x0281);

// A hotspot of the type (4: a file shown in the body) with a caption in bold and its end.
std::string Hotspot(unsigned type)
{
    return word(0xFFA9) + word(16) + word(type) + word(0) + word(0) + word(4) + "a.tx" +
           TextRun(std::string("\x01\x01\x00\x0A", 4), " - a.tx") + word(0x02AA);
}

}  // namespace

TEST(PlainTextBody, DecidedFromTheStoredRecords)
{
    struct Case {
        const char* what;
        bool hasBody;
        std::string value;  // whole value, type word first
        int plain;
        bool plainWithFiles = false;
    };
    const Case cases[] = {
        {"no body item", false, "", 1},
        {"body stored as plain text", true, word(TYPE_TEXT) + "Hello", 1},
        {"one paragraph in the default font", true,
         word(TYPE_COMPOSITE) + kParagraph + TextRun(kDefaultFont, "Hi there") + kParagraph + TextRun(kDefaultFont, "Bye"), 1},
        {"12-point default face", true, word(TYPE_COMPOSITE) + TextRun(std::string("\x01\x00\x00\x0C", 4), "Hi"), 1},
        {"a run without characters in any font", true,
         word(TYPE_COMPOSITE) + word(0xFF85) + word(8) + std::string("\x04\x02\x03\x30", 4), 1},
        {"a bold run", true, word(TYPE_COMPOSITE) + kParagraph + TextRun(std::string("\x01\x01\x00\x0A", 4), "Bold"), 0},
        {"a 14-point run", true, word(TYPE_COMPOSITE) + TextRun(std::string("\x01\x00\x00\x0E", 4), "Big"), 0},
        {"a table record", true, word(TYPE_COMPOSITE) + kParagraph + word(0xFFA3) + word(4), 0},
        // A file shown in the body, whatever its caption, leaves the text plain; another hotspot,
        // or a bold run beside the file, does not.
        {"a file after plain text", true,
         word(TYPE_COMPOSITE) + kParagraph + TextRun(kDefaultFont, "See") + Hotspot(4) + kParagraph, 0, true},
        {"a file and a bold run", true,
         word(TYPE_COMPOSITE) + Hotspot(4) + TextRun(std::string("\x01\x01\x00\x0A", 4), "Bold"), 0},
        {"another hotspot", true, word(TYPE_COMPOSITE) + kParagraph + Hotspot(2), 0},
        {"a record cut short", true, word(TYPE_COMPOSITE) + kParagraph + word(0x0081), 0},
        {"a length that lies past the end", true,
         word(TYPE_COMPOSITE) + word(0xFF85) + word(5000) + kDefaultFont + "xy", -1},
        // 0xFFFFFFF0 past its offset would wrap round to the start and walk for ever.
        {"a 32-bit length near 4 GiB", true,
         word(TYPE_COMPOSITE) + kParagraph + word(0x0081) + word(0xFFF0) + word(0xFFFF) + kParagraph, -1},
    };
    wytest::TestEnv env;
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env.iniPath().c_str()), 0UL);
    {
        WYDatabase db;
        ASSERT_EQ(session.CreateDatabase(WYString("mail.qsf"), WYString(""), &db), 0UL);
        db.Close();
        DBHANDLE handle = NULLHANDLE;
        ASSERT_EQ(EngDbOpen("mail.qsf", &handle), 0);
        std::vector<NOTEID> ids;
        for (const Case& c : cases) {
            std::vector<RawItem> items = {{"Subject", 0, word(TYPE_TEXT) + c.what}};
            if (c.hasBody)
                items.push_back({"Body", 0, c.value});
            ids.push_back(wytest::storeNote(handle, NOTE_CLASS_DOCUMENT, items));
        }
        EngDbClose(handle);

        ASSERT_EQ(db.Open(0), 0UL);
        // A body the library writes from plain text is plain.
        {
            WYDocument written;
            ASSERT_EQ(db.CreateDocument(&written), 0UL);
            WYRichText text;
            ASSERT_EQ(written.CreateItem(WYString("Body"), &text, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
            ASSERT_EQ(text.SetValue(WYString("First line\nSecond line")), 0UL);
            ASSERT_EQ(written.Save(0), 0UL);
            const UNIVERSALNOTEID unid = *written.GetUniversalID();
            written.Close();
            EXPECT_EQ(IsPlainTextBody(&db, &unid, "Body"), 1);
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            WYDocument document;
            ASSERT_EQ(db.GetDocument(ids[i], &document), 0UL);
            const UNIVERSALNOTEID unid = *document.GetUniversalID();
            bool plainWithFiles = !cases[i].plainWithFiles;
            EXPECT_EQ(IsPlainTextBody(&db, &unid, "Body", &plainWithFiles), cases[i].plain) << cases[i].what;
            EXPECT_EQ(plainWithFiles, cases[i].plainWithFiles) << cases[i].what;
        }
        db.Close();
    }
    session.Term(0);
}
