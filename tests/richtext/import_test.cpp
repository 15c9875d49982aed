// Import and export through the filter libraries: the configuration entries that choose a
// filter by extension, round trips of plain text and of the HTML subset, the records put in
// front of an import, faces made portable on export, file streams, and a missing, broken or
// failing filter (a status, the rich text unchanged, no exchange file left).
#include "rtfixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace rt;

namespace {

class ImportTest : public RichTextTest {
protected:
    void SetUp() override {
        RichTextTest::SetUp();
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(chdir(env_.dir().c_str()), 0);
        setEnv("FilterDirectory", WY_FILTER_DIR);
        setEnv("EDITIMP1", "Rich,x,wyfilter_none.so,,.RTF,");
        setEnv("EDITIMP2", "Text,x,wyfilter_text.so,,.TXT,.ASC");
        setEnv("EDITIMP3", "HTML,x,wyfilter_html.so,,.HTM,.HTML,");
        setEnv("EDITEXP1", "Text,x,wyfilter_text.so,,.TXT,");
        setEnv("EDITEXP2", "HTML,x,wyfilter_html.so,,.HTML,");
    }
    void TearDown() override {
        EXPECT_EQ(chdir(previous_), 0);
        RichTextTest::TearDown();
    }
    static void setEnv(const char* name, const char* value) { ASSERT_EQ(EngEnvSetString(name, value), 0); }
    void write(const std::string& name, const std::string& bytes) { std::ofstream(env_.file(name), std::ios::binary) << bytes; }
    std::string read(const std::string& name) {
        std::ifstream in(env_.file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) { return std::ifstream(env_.file(name)).good(); }
    static std::string textOf(const WYRichText& text) {
        WYString s;
        EXPECT_EQ(text.GetText(&s), 0UL);
        return std::string(s.GetBuf(), s.GetBufLength());
    }
    unsigned long exportAll(WYRichText& text, const char* file, const WYString& type = WYString()) {
        WYRTCursor start, end;
        EXPECT_EQ(text.GetCursor(&start), 0UL);
        EXPECT_EQ(text.GetEndCursor(&end), 0UL);
        return text.Export(WYString(file), start, end, type);
    }

    char previous_[4096] = {};
};

}  // namespace

TEST_F(ImportTest, PlainTextRoundTripsWithTheDefaultParagraphInFront) {
    write("in.txt", "first line\r\nsecond line\nthird");
    WYRichText text;
    ASSERT_EQ(text.Import(WYString("in.txt"), nullptr, WYString()), 0UL);
    EXPECT_EQ(textOf(text), "\nfirst line\nsecond line\nthird");
    // The filter's records follow a paragraph definition, a reference to it and a mark.
    const std::vector<WYRTObject> kids = children(top(text.GetRichTextBody()));
    ASSERT_GE(kids.size(), 4u);
    EXPECT_EQ(types({kids[0], kids[1], kids[2]}),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_DEFINITION, WYRTTYPE_PAB_REFERENCE, WYRTTYPE_NEW_PARAGRAPH}));
    EXPECT_FALSE(exists("DEFAULT.CD"));

    ASSERT_EQ(exportAll(text, "out.txt"), 0UL);
    EXPECT_EQ(read("out.txt"), "\nfirst line\nsecond line\nthird");
    EXPECT_FALSE(exists("DEFAULT.CD"));
}

TEST_F(ImportTest, TheHTMLSubsetRoundTripsThroughRecords) {
    write("in.html", "<p>Plain <b>bold</b> <i>it</i> <u>under</u></p><p>see <a href=\"http://x.example/?a=1&amp;b\">"
                     "the site</a></p>");
    WYRichText text;
    ASSERT_EQ(text.Import(WYString("in.html"), nullptr, WYString()), 0UL);
    EXPECT_EQ(textOf(text), "\nPlain bold it under\nsee the site");
    EXPECT_TRUE(text.GetRichTextBody()->HasObjectOfType(WYRTTYPE_HOTSPOT) ||
                text.GetRichTextBody()->HasObjectOfType(WYRTTYPE_LINK_HOTSPOT) || !text.IsPlainText());
    ASSERT_EQ(exportAll(text, "out.html"), 0UL);
    EXPECT_EQ(read("out.html"),
              "<p></p>\n<p>Plain <b>bold</b> <i>it</i> <u>under</u></p>\n<p>see <a href=\"http://x.example/?a=1&amp;b\">"
              "the site</a></p>\n");
}

TEST_F(ImportTest, ARangeEndingInsideALinkExportsItClosed) {
    write("in.html", "<p>see <a href=\"http://x.example/\">the site</a> now</p>");
    WYRichText text;
    ASSERT_EQ(text.Import(WYString("in.html"), nullptr, WYString()), 0UL);
    WYRTObject hotspot;
    for (const WYRTObject& o : children(top(text.GetRichTextBody())))
        if (o.IsType(WYRTTYPE_HOTSPOT)) hotspot = o;
    ASSERT_FALSE(hotspot.IsNull());
    WYRTCursor start, end = cursorAt(children(hotspot).at(0), 6, FALSE);
    ASSERT_EQ(text.GetCursor(&start), 0UL);
    // The copy of the range keeps the link's end record.
    WYRichText range;
    ASSERT_EQ(text.GetRichTextBody()->GetRichText(start, end, &range), 0UL);
    std::vector<WYRTObject> copied = children(top(range.GetRichTextBody()));
    ASSERT_FALSE(copied.empty());
    EXPECT_NE(writeBack(range.GetRichTextBody()).find(hotspotEnd()), std::string::npos);
    ASSERT_EQ(text.Export(WYString("out.html"), start, end, WYString()), 0UL);
    EXPECT_EQ(read("out.html"), "<p></p>\n<p>see <a href=\"http://x.example/\">the s</a></p>\n");
}

TEST_F(ImportTest, TheConfigurationChoosesTheFilterByExtension) {
    write("note", "no dot");
    write("data.asc", "ascii");
    write("data.bin", "x");
    struct Case {
        const char* name;
        const char* file;
        const char* type;
        unsigned long status;
    };
    const std::vector<Case> cases = {
        {"NoDotIsText", "note", nullptr, 0},
        {"TypeGiven", "data.bin", "txt", 0},
        // ".ASC" is not followed by a comma: it is no extension of the entry.
        {"TextAfterTheLastComma", "data.asc", nullptr, WYERR_NO_IMPORT_FILTER},
        {"NoEntry", "data.bin", nullptr, WYERR_NO_IMPORT_FILTER},
        // Entry 1 names a library that does not exist.
        {"MissingLibrary", "data.bin", "RTF", ERR_NOEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichText text(WYString("keep"));
        EXPECT_EQ(text.Import(WYString(c.file), nullptr, c.type ? WYString(c.type) : WYString()), c.status);
        if (c.status) {
            EXPECT_EQ(textOf(text), "keep");
        }
    }
    WYRichText text(WYString("x"));
    EXPECT_EQ(text.Import(WYString(""), nullptr, WYString()), WYERR_IMPORT_FILE_MISSING);
    EXPECT_EQ(text.Import(WYString("x.txt"), WYString(), nullptr, WYString()), WYERR_NO_IMPORT_FILTER);
    WYRTCursor start, end;
    EXPECT_EQ(text.Export(WYString(""), start, end, WYString()), WYERR_EXPORT_FILE_MISSING);
    EXPECT_EQ(exportAll(text, "out.doc"), WYERR_NO_EXPORT_FILTER);
    // An entry of fewer than four commas ends the lookup.
    setEnv("EDITIMP1", "Rich,x,lib");
    EXPECT_EQ(text.Import(WYString("in.txt"), nullptr, WYString()), WYERR_INVALID_PARAMETER);
}

TEST_F(ImportTest, BadFilesAndLibrariesChangeNothing) {
    struct Case {
        const char* name;
        const char* library;
        std::string bytes;
        unsigned long status;
    };
    const std::vector<Case> cases = {
        {"NotText", "wyfilter_text.so", std::string("bin\0ary", 7), ERR_NOT_SUPPORTED},
        {"NoFile", "wyfilter_text.so", "", ERR_NOEXIST},
        // A name with a directory part never reaches the loader.
        {"OutsideTheDirectory", "../filters/wyfilter_text.so", "x", ERR_BAD_PARAM},
        {"NoEntryPoint", "libc.so.6", "x", ERR_NOEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) {
            write("bad.txt", c.bytes);
        } else {
            std::remove(env_.file("bad.txt").c_str());
        }
        WYRichText text(WYString("keep"));
        EXPECT_EQ(text.Import(WYString("bad.txt"), WYString(c.library), nullptr, WYString()), c.status);
        EXPECT_EQ(textOf(text), "keep");
        EXPECT_FALSE(exists("DEFAULT.CD"));
    }
}

TEST_F(ImportTest, AFailingFilterOrADamagedExchangeFileChangesNothing) {
    setEnv("FilterDirectory", WY_TEST_FILTER_DIR);
    write("in.txt", "text");
    WYRichText text(WYString("keep"));
    EXPECT_EQ(text.Import(WYString("in.txt"), WYString("wytest_brokenfilter.so"), nullptr, WYString("fail")),
              static_cast<unsigned long>(ERR_BAD_PARAM));
    EXPECT_EQ(text.Import(WYString("in.txt"), WYString("wytest_brokenfilter.so"), nullptr, WYString("damaged")),
              WYERR_CORRUPT);
    EXPECT_EQ(textOf(text), "keep");
    EXPECT_FALSE(exists("DEFAULT.CD"));
    // A last record of odd length without its pad byte is whole.
    ASSERT_EQ(text.Import(WYString("in.txt"), WYString("wytest_brokenfilter.so"), nullptr, WYString("odd")), 0UL);
    const std::string imported = textOf(text);
    EXPECT_EQ(imported.substr(imported.size() - 3), "abc");
    EXPECT_FALSE(exists("DEFAULT.CD"));
}

TEST_F(ImportTest, ExportedFacesAboveTheStandardOnesBecomeFaceOne) {
    WYRichText text(parsed(reference(1) + run("wide", 0x0A000007) + run("std", 0x0A000003)));
    ASSERT_EQ(exportAll(text, "out.txt"), 0UL);
    EXPECT_EQ(read("out.txt"), "widestd");
    // The exchange file the filter saw: written again here by exporting through a library that
    // does not exist, which leaves it in place.
    WYRTCursor start, end;
    ASSERT_EQ(text.GetCursor(&start), 0UL);
    ASSERT_EQ(text.GetEndCursor(&end), 0UL);
    EXPECT_EQ(text.Export(WYString("out.txt"), WYString("wyfilter_none.so"), start, end, WYString()), ERR_NOEXIST);
    const std::string exchange = read("DEFAULT.CD");
    EXPECT_NE(exchange.find(run("wide", 0x0A000001)), std::string::npos);
    EXPECT_NE(exchange.find(run("std", 0x0A000003)), std::string::npos);
}

TEST_F(ImportTest, FileStreams) {
    WYFile file(WYString("stream.bin"));
    EXPECT_EQ(file.Open(8), WYERR_FILE_MODE);
    EXPECT_EQ(file.Open(0), WYERR_FILE_OPEN);
    ASSERT_EQ(file.Open(2), 0UL);
    DWORD size = 1;
    EXPECT_EQ(file.GetSize(&size), 0UL);
    EXPECT_EQ(size, 0u);
    char byte = 0;
    EXPECT_EQ(file.Read(1, &byte), WYERR_FILE_READ);
    EXPECT_EQ(file.Write(0, "x"), WYERR_FILE_WRITE);
    ASSERT_EQ(file.Write(5, "hello"), 0UL);
    ASSERT_EQ(file.GetSize(&size), 0UL);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(file.Seek(1, 0), 0UL);
    char four[4];
    ASSERT_EQ(file.Read(4, four), 0UL);
    EXPECT_EQ(std::string(four, 4), "ello");
    EXPECT_EQ(file.Read(0, four), WYERR_FILE_READ);
    ASSERT_EQ(file.Close(), 0UL);
    EXPECT_EQ(file.Delete(), 0UL);
    EXPECT_EQ(file.Delete(), WYERR_FILE_REMOVE);
    EXPECT_TRUE(file.IsNull());
    EXPECT_EQ(file.GetClassID(), WYCLASSID_WYFILE);
}
