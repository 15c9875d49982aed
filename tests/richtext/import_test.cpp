// Import and export through the filter libraries: the configuration entries that choose a
// filter by extension, round trips of plain text and of HTML, what the HTML import reads as text
// and links, the records put in front of an import, faces made portable on export, file
// streams, and a missing, broken or failing filter (a status, the rich text unchanged, no
// exchange file left anywhere).
#include "rtfixture.h"
#include "build_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
        setEnv("FilterDirectory", wytest::build::filterDir);
        setEnv("EDITIMP1", "Rich,x,wyfilter_none.so,,.RTF,");
        setEnv("EDITIMP2", "Text,x,wyfilter_text.so,,.TXT,.ASC");
        setEnv("EDITIMP3", "HTML,x,wyfilter_html.so,,.HTM,.HTML,");
        setEnv("EDITEXP1", "Text,x,wyfilter_text.so,,.TXT,");
        setEnv("EDITEXP2", "HTML,x,wyfilter_html.so,,.HTML,");
        // Exchange files are made in a temporary folder of this test's own.
        const char* was = std::getenv("TMPDIR");
        if (was) oldTemp_ = was;
        hadTemp_ = was != nullptr;
        temp_ = env_.file("tmp");
        ASSERT_EQ(mkdir(temp_.c_str(), 0700), 0);
        setenv("TMPDIR", temp_.c_str(), 1);
    }
    void TearDown() override {
        EXPECT_TRUE(exchangeFolders().empty());
        if (hadTemp_) setenv("TMPDIR", oldTemp_.c_str(), 1);
        else unsetenv("TMPDIR");
        EXPECT_EQ(chdir(previous_), 0);
        RichTextTest::TearDown();
    }
    std::string oldTemp_;
    bool hadTemp_ = false;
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

    // The records of the rich text as a short HTML-like text: a paragraph mark is "\n", a line
    // break "<br>", bold, italic and underlined runs are in <b>, <i>, <u>, a URL link is
    // "[address|text]"; the paragraph records put in front of an import are left out.
    static std::string shown(WYRichText& text) {
        const std::string records = writeBack(text.GetRichTextBody());
        std::string out;
        for (size_t at = 0; at + 2 <= records.size();) {
            const auto byte = [&](size_t i) { return static_cast<unsigned char>(records[i]); };
            size_t header = 2, length = byte(at + 1);
            unsigned signature = byte(at);
            if (byte(at + 1) == 0xFF) {
                header = 4;
                signature |= 0xFF00;
                length = byte(at + 2) | byte(at + 3) << 8;
            } else if (byte(at + 1) == 0) {
                header = 6;
                length = byte(at + 2) | byte(at + 3) << 8 | size_t(byte(at + 4)) << 16;
            }
            if (length == 0) length = header;
            const std::string body = records.substr(at + header, length - header);
            if (signature == 0xFF85) {
                const unsigned attributes = static_cast<unsigned char>(body[1]);
                std::string run;
                for (char c : body.substr(4)) run += c == '\0' ? std::string("<br>") : std::string(1, c);
                if (attributes & 4) run = "<u>" + run + "</u>";
                if (attributes & 2) run = "<i>" + run + "</i>";
                if (attributes & 1) run = "<b>" + run + "</b>";
                out += run;
            } else if (signature == 0x81) {
                out += "\n";
            } else if (signature == 0xFFAD) {
                const size_t size = static_cast<unsigned char>(body[6]) | static_cast<unsigned char>(body[7]) << 8;
                out += "[" + body.substr(8, size - 1) + "|";
            } else if (signature == 0xAE) {
                out += "]";
            }
            at += (length + 1) & ~size_t(1);
        }
        return out.substr(out.find('\n') + 1);
    }
    std::string imported(const std::string& html) {
        write("in.html", html);
        WYRichText text;
        EXPECT_EQ(text.Import(WYString("in.html"), nullptr, WYString()), 0UL);
        return shown(text);
    }
    // A page and what its import shows.
    struct Page {
        const char* name;
        std::string html;
        std::string shown;
    };
    void expectShown(const std::vector<Page>& pages) {
        for (const Page& page : pages) {
            SCOPED_TRACE(page.name);
            EXPECT_EQ(imported(page.html), page.shown);
        }
    }
    // The HTML document the export writes around its paragraphs.
    static std::string document(const std::string& paragraphs) {
        return "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n<body>\n" + paragraphs +
               (paragraphs.empty() ? "" : "\n") + "</body>\n</html>\n";
    }
    // The message of a status, asked for right after the call that gave it.
    static std::string messageOf(unsigned long status) {
        char text[512];
        WYGetErrorMessageText(status, text, sizeof text);
        return text;
    }
    // The entries of the folder that the library makes its exchange files in.
    std::vector<std::string> exchangeFolders() {
        std::vector<std::string> names;
        if (DIR* folder = opendir(temp_.c_str())) {
            while (const dirent* entry = readdir(folder))
                if (std::string(entry->d_name).rfind("wyexchange", 0) == 0) names.push_back(entry->d_name);
            closedir(folder);
        }
        return names;
    }

    char previous_[4096] = {};
    std::string temp_;
};

}  // namespace

TEST_F(ImportTest, PlainTextRoundTripsWithTheDefaultParagraphInFront) {
    write("in.txt", "first line\r\nsecond line\r\r\nthird");
    WYRichText text;
    ASSERT_EQ(text.Import(WYString("in.txt"), nullptr, WYString()), 0UL);
    EXPECT_EQ(textOf(text), "\nfirst line\nsecond line\nthird");
    // The filter's records follow a paragraph definition, a reference to it and a mark.
    const std::vector<WYRTObject> kids = children(top(text.GetRichTextBody()));
    ASSERT_GE(kids.size(), 4u);
    EXPECT_EQ(types({kids[0], kids[1], kids[2]}),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_DEFINITION, WYRTTYPE_PAB_REFERENCE, WYRTTYPE_NEW_PARAGRAPH}));
    EXPECT_FALSE(exists("DEFAULT.CD"));

    // The mark in front of the first paragraph opens it: the export gains no empty line.
    ASSERT_EQ(exportAll(text, "out.txt"), 0UL);
    EXPECT_EQ(read("out.txt"), "first line\nsecond line\nthird");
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
              document("<p>Plain <b>bold</b> <i>it</i> <u>under</u></p>\n<p>see <a href=\"http://x.example/?a=1&amp;b\">"
                       "the site</a></p>"));
    // Imported and exported again, the page stays the same: no empty paragraph comes in front.
    const std::string once = read("out.html");
    WYRichText again;
    ASSERT_EQ(again.Import(WYString("out.html"), nullptr, WYString()), 0UL);
    ASSERT_EQ(exportAll(again, "again.html"), 0UL);
    EXPECT_EQ(read("again.html"), once);
    // A first paragraph that holds only a link without text stays a paragraph of its own.
    WYRichText link(parsed(reference(1) + hotspotBegin(0xFFAD, 11, 0x1000, std::string("http://u/", 10)) +
                           hotspotEnd() + mark() + run("x")));
    ASSERT_EQ(exportAll(link, "link.html"), 0UL);
    EXPECT_EQ(read("link.html"), document("<p><a href=\"http://u/\"></a></p>\n<p>x</p>"));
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
    EXPECT_EQ(read("out.html"), document("<p>see <a href=\"http://x.example/\">the s</a></p>"));
}

TEST_F(ImportTest, TheConfigurationChoosesTheFilterByExtension) {
    write("note", "no dot");
    write("data.asc", "ascii");
    write("data.bin", "x");
    ASSERT_EQ(mkdir(env_.file("my.dir").c_str(), 0700), 0);
    write("my.dir/page.html", "<p>x</p>");
    write("my.dir/note", "no dot");
    write("data.bin.txt", "x");
    struct Case {
        const char* name;
        const char* file;
        const char* type;
        unsigned long status;
    };
    const std::vector<Case> cases = {
        {"NoDotIsText", "note", nullptr, 0},
        // The extension is the file name's own, from its last dot.
        {"DotInTheFolder", "my.dir/page.html", nullptr, 0},
        {"NoDotAfterTheFolder", "my.dir/note", nullptr, 0},
        {"LastDot", "data.bin.txt", nullptr, 0},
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

TEST_F(ImportTest, AMissingFilterNamesTheExtensionAndTheLineToAdd) {
    WYRichText text(WYString("x"));
    ASSERT_EQ(text.Import(WYString("data.bin"), nullptr, WYString()), WYERR_NO_IMPORT_FILTER);
    EXPECT_EQ(messageOf(WYERR_NO_IMPORT_FILTER),
              "Can't find any import dll that supports the input file format: the file's extension \".BIN\" is listed "
              "by no EDITIMP<n> entry of the configuration; add a line EDITIMP<n>=Name,Name,LIBRARY.so,,.BIN,");
    ASSERT_EQ(exportAll(text, "out.doc"), WYERR_NO_EXPORT_FILTER);
    EXPECT_NE(messageOf(WYERR_NO_EXPORT_FILTER).find("extension \".DOC\" is listed by no EDITEXP<n> entry"),
              std::string::npos);
    // A library named by the caller that is empty says so, not the extension of an earlier call.
    EXPECT_EQ(text.Import(WYString("x.txt"), WYString(), nullptr, WYString()), WYERR_NO_IMPORT_FILTER);
    EXPECT_EQ(messageOf(WYERR_NO_IMPORT_FILTER),
              "Can't find any import dll that supports the input file format: no filter library was named");
}

// A configuration that names no EDITIMP or EDITEXP entry gets the installed filters for the
// standard extensions.
TEST_F(ImportTest, AConfigurationWithoutEntriesGetsTheStandardFilters) {
    for (const char* name : {"EDITIMP1", "EDITIMP2", "EDITIMP3", "EDITEXP1", "EDITEXP2"}) setEnv(name, "");
    write("in.html", "<p>page</p>");
    write("in.txt", "line");
    WYRichText text;
    ASSERT_EQ(text.Import(WYString("in.html"), nullptr, WYString()), 0UL);
    ASSERT_EQ(text.Import(WYString(env_.file("in.txt").c_str()), nullptr, WYString()), 0UL);
    EXPECT_EQ(textOf(text), "\npage\nline");
    ASSERT_EQ(exportAll(text, "out.htm"), 0UL);
    EXPECT_NE(read("out.htm").find("page"), std::string::npos);
    ASSERT_EQ(exportAll(text, "out.txt"), 0UL);
    EXPECT_EQ(text.Import(WYString("in.rtf"), nullptr, WYString()), WYERR_NO_IMPORT_FILTER);
    EXPECT_NE(messageOf(WYERR_NO_IMPORT_FILTER).find("of the installed filters (the configuration names none)"),
              std::string::npos)
        << messageOf(WYERR_NO_IMPORT_FILTER);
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
    setEnv("FilterDirectory", wytest::build::testFilterDir);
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
    // The exchange file the filter saw, copied by a filter that shows it.
    setEnv("FilterDirectory", wytest::build::testFilterDir);
    WYRTCursor start, end;
    ASSERT_EQ(text.GetCursor(&start), 0UL);
    ASSERT_EQ(text.GetEndCursor(&end), 0UL);
    ASSERT_EQ(text.Export(WYString("out.cd"), WYString("wytest_brokenfilter.so"), start, end, WYString("copy")), 0UL);
    const std::string exchange = read("out.cd");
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

TEST_F(ImportTest, TheHTMLImportReadsTheTextAndLinksABrowserShows) {
    expectShown({
        {"AttributeQuoting",
         "<p><a title='x href=\"http://evil/\"' href='http://a/'>A</a> <a href=http://b/?q=1&amp;r=2>B</a> "
         "<A HREF = \"http://c/\">C</A> <a name=\"top\">plain</a></p>",
         "[http://a/|A] [http://b/?q=1&r=2|B] [http://c/|C] plain"},
        {"StrayLessThan", "<p>1 < 2 and 3 > 2, a<-b</p>", "1 < 2 and 3 > 2, a<-b"},
        {"HiddenElements",
         "<html><head><title>Title</title><style>p { color: red }</style></head><body><script>var a = \"<p>\";"
         "</script><p>shown</p><template>not</template></body></html>",
         "shown"},
        {"Entities", "<p>&eacute;&nbsp;&#x263A;&#8230;&lt;&amp;&gt;&quot;&apos;</p>",
         "\xC3\xA9\xC2\xA0\xE2\x98\xBA\xE2\x80\xA6<&>\"'"},
        {"BlocksAndWhiteSpace", "  <div>a</div>\n<div>  b\n\t c </div><h1>d<br>e </h1><ul><li>f</li><li>g</li></ul>",
         "a\nb c\nd<br>e\nf\ng"},
        {"Preformatted", "<pre>x  y\nz</pre>", "x  y<br>z"},
        // "\r\n" and a lone "\r" end a line as "\n" does.
        {"PreformattedLineEnds", "<pre>a\rb\r\nc\r\rd</pre><p>e\rf</p>", "a<br>b<br>c<br><br>d\ne f"},
        // Each form control is a word apart; a drop-down list shows its first option, a hidden input nothing.
        {"FormControls",
         "<form><select><option>one</option><option>two</option></select><button>Send</button>"
         "<textarea>note</textarea><input type=text>x<input type=hidden>y</form>",
         "one Send note xy"},
        {"Attributes", "<p>a<b>b<i>c</i></b><strong>d</strong><em>e</em><u>f</u></p>",
         "a<b>b</b><b><i>c</i></b><b>d</b><i>e</i><u>f</u>"},
        // The parser drops control characters, as a reference or raw.
        {"ControlCharacters", "<p>a&#1;b\x1F" "c</p>", "abc"},
    });
}

// A page may leave out <html>, <head> and <body> and their ends: the head ends at the first text
// or element that does not belong there, and what follows </body> and </html> is body text.
TEST_F(ImportTest, APageWithoutItsOptionalTagsShowsEveryWord) {
    expectShown({
        {"HeadWithoutItsTags",
         "<meta charset=utf-8><title>Minutes</title><header><h1>Minutes of the meeting</h1></header>"
         "<main><p>Present: Ann, Bob.</p></main>",
         "Minutes of the meeting\nPresent: Ann, Bob."},
        {"HeadWithoutItsEnd", "<html><head><link rel=stylesheet href=a.css><style>p {}</style><main>Main <mark>text</mark>",
         "Main text"},
        {"TextInTheHead", "<head><title>T</title> Loose text</head><body><p>Body</p>", "Loose text\nBody"},
        {"AfterTheEndOfThePage",
         "<html><body><p>Text</p></body></html><p>Disclaimer: this mail is confidential.</p><div>A div</div>plain",
         "Text\nDisclaimer: this mail is confidential.\nA div\nplain"},
        {"AfterTheEndOfTheBody", "<body><p>one</body> two</html> three", "one two three"},
        {"SecondBodyHidden", "<p>Shown</p><body hidden><p>too</p>", ""},
        {"Frameset", "<head></head><frameset><frame src=a.html><noframes>No frames</noframes></frameset>Text", ""},
    });
}

// Broken markup goes where the standard's tree builder puts it, in its table, select and body
// modes: text and tags of a table outside its cells before the table, a list ended by a control,
// stray table parts and a second form dropped, a paragraph ended by every block; template
// content apart, and isindex an element like any other (where html5lib keeps older rules).
TEST_F(ImportTest, BrokenMarkupIsPlacedAsTheStandardPlacesIt) {
    expectShown({
        {"TextOutsideTheCells", "<table><td>gamma</td>nov", "nov\ngamma"},
        {"TextAfterAnInnerTable", "<table><td><table></table>;mike</td>golf", "golf\n;mike"},
        {"ElementsOutsideTheCells", "<table><div hidden>gone<tr><td>cell</td></tr><b>bold</b></table>end",
         "<b>bold</b>\ncell\nend"},
        // A table ends a paragraph, but not in quirks mode (no doctype, or an old one).
        {"TableInAParagraphInQuirksMode", "<p>a<table>b<tr><td>c</table>", "ab\nc"},
        {"TableAfterAParagraph", "<!DOCTYPE html><p>a<table>b<tr><td>c</table>", "a\nb\nc"},
        {"ColumnGroupEndedByText", "<table><colgroup><col>x</colgroup><tr><td>c</table>", "x\nc"},
        {"ListEndedByAControl", "<select><option>a<input value=\"nov\"><select><keygen>india", "a nov india"},
        {"ListEndedBySecondList", "<select><option>x<select>tango", "x tango"},
        {"TagsInAListDropped", "echo<select><body hidden><div>no</div><option>o</select>", "echo o"},
        {"ListInACellEndedByTheCell", "<table><tr><td><select><option>a<td>b</table>", "a b"},
        {"StrayCellInAHiddenParagraph", "<p hidden=\"\"><td>romeo", ""},
        {"SecondFormInAHiddenParagraph", "<form><p hidden=\"\"><form>mike", ""},
        // The list ends the paragraph and the bold with it; the bold begins again at the list's text.
        {"BlocksEndAHiddenParagraph", "<p hidden><summary>gamma<p hidden><b><ul><li>delta<p hidden><dialog open>d",
         "gamma\n<b>delta</b>\nd"},
        {"NotAcrossAButton", "<p hidden><button><section>in button", ""},
        // A formatting element's end taken apart around the block begun inside it.
        {"BoldEndedInsideAParagraph", "<b>one<p>two</b>three", "<b>one</b>\n<b>two</b>three"},
        {"LinkEndedInsideADivision", "<a href=\"http://x.example/\">one<div>two</a>three",
         "[http://x.example/|one]\n[http://x.example/|two]three"},
        {"StrayTableParts", "a<tr>b<td>c<caption>d</caption>e", "abcde"},
        {"NestedForms", "<form>a<form>b</form>c</form>d", "ab\ncd"},
        {"TemplateInATable", "<table><template><td>x</td></template>y<tr><td>z", "y\nz"},
        {"FramesetAfterATemplate", "<template></template><div><frameset>shown", "shown"},
        {"SVGInATemplateEndsWithIt", "a<template><svg></template><![CDATA[x]]>b", "ab"},
        {"IsIndex", "x<isindex prompt=\"p\">y", "xy"},
    });
}

// A link whose address a browser runs as code (javascript:, vbscript:, data:, the scheme in any
// case, after blanks and control characters, with tabs and line ends inside) keeps its text
// without the link, on import and on export.
TEST_F(ImportTest, ALinkThatRunsCodeKeepsItsTextAlone) {
    EXPECT_EQ(imported("<p><a href=\"javascript:alert(1)\">a</a> <a href=\" JaVaScRiPt:x\">b</a> "
                       "<a href=\"&#1;&#9; java&#10;scr&#13;ipt&#9;:x\">c</a> <a href=\"vbscript:msgbox(1)\">d</a> "
                       "<a href=\"data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;\">e</a> "
                       "<a href=\"Data:image/svg+xml;base64,PHN2Zz4=\">f</a> <a href=\"javascript-guide.html\">g</a> "
                       "<a href=\"java script:x\">h</a> <a href=\"http://x/?u=javascript:x\">i</a></p>"),
              "a b c d e f [javascript-guide.html|g] [java script:x|h] [http://x/?u=javascript:x|i]");
    const auto link = [](const std::string& address, const std::string& text) {
        return hotspotBegin(0xFFAD, 11, 0x1000, address + '\0') + run(text) + hotspotEnd();
    };
    WYRichText stored(parsed(reference(1) + link("javascript:alert(1)", "a") + run(" ") +
                             link("\x01 VBScript:x", "b") + run(" ") + link("da\tta:text/html,x", "c") + run(" ") +
                             link("http://x/", "d")));
    ASSERT_EQ(exportAll(stored, "out.html"), 0UL);
    EXPECT_EQ(read("out.html"), document("<p>a b c <a href=\"http://x/\">d</a></p>"));
}

TEST_F(ImportTest, ALinkTooLongForItsRecordIsTakenAsTextAlone) {
    // A saved value holds a link record of up to 65,519 bytes of address; the note saves
    // whichever way the link is taken.
    for (size_t length : {size_t(65519), size_t(65520), size_t(65522), size_t(70000)}) {
        SCOPED_TRACE(length);
        const std::string url = "http://x/" + std::string(length - 9, 'a');
        write("in.html", "<p>before <a href=\"" + url + "\">link</a> after</p><p>next</p>");
        WYNote note = noteWith({{"$TITLE", le16(TYPE_TEXT) + "T"}});
        WYRichText text;
        ASSERT_EQ(note.CreateItem(WYString("Body"), &text, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
        ASSERT_EQ(text.Import(WYString("in.html"), nullptr, WYString()), 0UL);
        EXPECT_EQ(shown(text), length <= 65519 ? "before [" + url + "|link] after\nnext" : "before link after\nnext");
        EXPECT_EQ(note.Save(0), 0UL);
    }
}

TEST_F(ImportTest, ExportKeepsLineBreaksAndWritesCleanUTF8) {
    WYRichText text(parsed(reference(1) + run(std::string("one\0two", 7)) + mark() +
                           run(std::string("<bell>\x07 & del\x7F \xFF", 16), 0x0A000101)));
    ASSERT_EQ(exportAll(text, "out.txt"), 0UL);
    EXPECT_EQ(read("out.txt"), std::string("one\ntwo\n<bell>\x07 & del\x7F \xFF", 24));
    ASSERT_EQ(exportAll(text, "out.html"), 0UL);
    EXPECT_EQ(read("out.html"), document("<p>one<br>two</p>\n<p><b>&lt;bell&gt;\xEF\xBF\xBD &amp; del\xEF\xBF\xBD "
                                         "\xEF\xBF\xBD</b></p>"));
    // What the export writes, the import reads back.
    WYRichText back;
    ASSERT_EQ(back.Import(WYString("out.html"), nullptr, WYString()), 0UL);
    EXPECT_EQ(shown(back), "one<br>two\n<b><bell>\xEF\xBF\xBD & del\xEF\xBF\xBD \xEF\xBF\xBD</b>");
}

TEST_F(ImportTest, TheExchangeFileNeverOutlivesTheCallNorLiesInTheWorkingFolder) {
    setEnv("FilterDirectory", wytest::build::testFilterDir);
    WYRichText text(WYString("keep"));
    WYRTCursor start, end;
    ASSERT_EQ(text.GetCursor(&start), 0UL);
    ASSERT_EQ(text.GetEndCursor(&end), 0UL);
    EXPECT_EQ(text.Export(WYString("out.txt"), WYString("wytest_brokenfilter.so"), start, end, WYString("fail")),
              static_cast<unsigned long>(ERR_BAD_PARAM));
    EXPECT_FALSE(exists("DEFAULT.CD"));
    EXPECT_TRUE(exchangeFolders().empty());
    // An import filter that names the user's file as its exchange file gets neither it read nor
    // removed.
    write("in.txt", "mine");
    EXPECT_EQ(text.Import(WYString("in.txt"), WYString("wytest_brokenfilter.so"), nullptr, WYString("redirect")),
              WYERR_FILE_OPEN);
    EXPECT_EQ(read("in.txt"), "mine");
    EXPECT_EQ(textOf(text), "keep");
    EXPECT_TRUE(exchangeFolders().empty());
}

TEST_F(ImportTest, LoadedBodiesExportWhole) {
    for (const rt::Fixture& fixture : rt::fixtures()) {
        SCOPED_TRACE(fixture.name);
        // An empty body has no range to export.
        if (fixture.stream.empty()) continue;
        unsigned long status = 0;
        WYRichText text(parsed(fixture.stream, &status));
        if (status) continue;
        EXPECT_EQ(exportAll(text, "out.txt"), 0UL);
        if (std::string(fixture.name) == "Tables") {
            // A body that opens with a table, one nested in it: every cell's text is exported.
            const std::string exported = read("out.txt");
            for (const char* part : {"a", "b", "inner", "c", "after"})
                EXPECT_NE(exported.find(part), std::string::npos) << part << " in " << exported;
        }
        EXPECT_EQ(exportAll(text, "out.html"), 0UL);
    }
}

TEST_F(ImportTest, BodiesThatEndWithATableExportWhole) {
    using namespace rt;
    const std::vector<std::pair<std::string, std::vector<const char*>>> cases = {
        {reference(1) + link(true, true) + reference(1) + tableBegin() + cell(0, 0) + run("a") + cell(0, 1) + run("b") +
             tableEnd(),
         {"a", "b"}},
        // Tables without any text.
        {reference(1) + tableBegin() + tableEnd(), {}},
        {tableBegin() + cell(0, 0) + cell(0, 1) + tableEnd(), {}},
    };
    for (const auto& [stream, parts] : cases) {
        SCOPED_TRACE(testing::PrintToString(stream));
        WYRichText text(parsed(stream));
        ASSERT_EQ(exportAll(text, "out.txt"), 0UL);
        const std::string exported = read("out.txt");
        for (const char* part : parts)
            EXPECT_NE(exported.find(part), std::string::npos) << part << " in " << exported;
        EXPECT_EQ(exportAll(text, "out.html"), 0UL);
    }
}

TEST_F(ImportTest, TextAtAnyDepthArrives) {
    // 10,000 levels of <b><i> (20,000 elements) around a word, text after it and a later
    // paragraph: all of it arrives.
    std::string open, close;
    for (int i = 0; i < 10000; ++i) {
        open += "<b><i>";
        close += "</i></b>";
    }
    write("deep.html", "<p>before " + open + "word" + close + " after</p><p>later</p>");
    WYRichText text;
    ASSERT_EQ(text.Import(WYString("deep.html"), nullptr, WYString()), 0UL);
    EXPECT_EQ(textOf(text), "\nbefore word after\nlater");
    EXPECT_EQ(shown(text), "before <b><i>word</i></b> after\nlater");
}

TEST_F(ImportTest, APageIsReadInTheCharacterSetItDeclares) {
    struct Case {
        const char* name;
        std::string page;
        unsigned long status;
        std::string text;
    };
    const std::string euroCafe = "\xE2\x82\xAC caf\xC3\xA9";  // "€ café" in UTF-8
    const std::vector<Case> cases = {
        {"Windows1252Meta", "<html><head><meta charset=\"windows-1252\"></head><body><p>\x80 caf\xE9</p></body></html>",
         0, euroCafe},
        // ISO-8859-1 is read as Windows-1252, as browsers read it.
        {"Latin1HttpEquiv",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"><p>\x80 caf\xE9</p>", 0, euroCafe},
        {"Latin9", "<meta charset='iso-8859-15'><p>\xA4 caf\xE9</p>", 0, euroCafe},
        {"UndefinedByte", "<meta charset=windows-1252><p>a\x81z</p>", 0, "a\xEF\xBF\xBDz"},
        {"UTF16LittleEndian", std::string("\xFF\xFE<\0p\0>\0\xAC\x20 \0c\0a\0f\0\xE9\0", 20), 0, euroCafe},
        {"UTF16BigEndian", std::string("\xFE\xFF\0<\0p\0>\x20\xAC\0 \0c\0a\0f\0\xE9", 20), 0, euroCafe},
        {"UTF8Mark", "\xEF\xBB\xBF<p>" + euroCafe + "</p>", 0, euroCafe},
        // A page that declares nothing is UTF-8 when its bytes are, else Windows-1252; a
        // declaration inside a comment says nothing.
        {"UndeclaredUTF8", "<p>" + euroCafe + "</p>", 0, euroCafe},
        {"UndeclaredLatin", "<p>\x80 caf\xE9</p>", 0, euroCafe},
        {"InAComment", "<!-- <meta charset=\"utf-8\"> --><p>\x80 caf\xE9</p>", 0, euroCafe},
        // In UTF-8 a malformed sequence is one U+FFFD: a stray byte, a sequence cut short, an
        // overlong form and a surrogate (one for each byte that cannot begin a character).
        {"StrayByte", "<meta charset=\"utf-8\"><p>caf\xE9 ok</p>", 0, "caf\xEF\xBF\xBD ok"},
        {"Malformed", "\xEF\xBB\xBF<p>a\xE2\x82z\xC0\xAF!\xED\xA0\x80.</p>", 0,
         "a\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD!\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD."},
        // A NUL in text shows nothing, in any character set; a "<" before one starts no tag, so a
        // UTF-16 page without its mark shows its markup; in a field or a value it is U+FFFD.
        {"NulUTF8", std::string("<p>a\0b</p>", 10), 0, "ab"},
        {"NulLatin", std::string("<meta charset=windows-1252><p>caf\xE9") + '\0' + "!</p>", 0, "caf\xC3\xA9!"},
        {"UTF16WithoutAMark", std::string("<\0p\0>\0a\0<\0/\0p\0>\0", 16), 0, "<p>a</p>"},
        {"NulInFieldsAndValues", std::string("<p>a<\0i>b</p><textarea>c\0d</textarea><input value=\"e\0f\">", 56), 0,
         "a<i>b\nc\xEF\xBF\xBD" "d e\xEF\xBF\xBD" "f"},
        // A page declared in a set this filter does not read is refused.
        {"OtherSet", "<meta charset=\"koi8-r\"><p>\xC1</p>", ERR_NOT_SUPPORTED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("page.html", c.page);
        WYRichText text(WYString("keep"));
        ASSERT_EQ(text.Import(WYString("page.html"), nullptr, WYString()), c.status);
        EXPECT_EQ(textOf(text), c.status ? "keep" : "keep\n" + c.text);
    }
}

// The character references, comments and markup of small pages, read as a browser reads them.
TEST_F(ImportTest, MarkupIsReadAsABrowserReadsIt) {
    const std::vector<Page> cases = {
        // Numbers 0x80 to 0x9F are Windows-1252's characters; those it leaves undefined show nothing,
        // also in a value that shows; an address takes them percent-encoded, as a browser requests it.
        {"Windows1252Numbers", "<p>1&#150;2 &#128;&#x99;&#x9D; &#151;</p>",
         "1\xE2\x80\x93" "2 \xE2\x82\xAC\xE2\x84\xA2 \xE2\x80\x94"},
        {"Windows1252NumbersInAttributes",
         "<p><input value=\"a&#x81;b&#x8D;c&#x8F;d&#x90;e&#x9D;f&#x80;\x01&#xFFFF;\"><select><option label=\"l&#x9D;m\">o"
         "</select><a href=\"/&#x81;\x01&#x9D;\">x</a></p>",
         "abcdef\xE2\x82\xAC lm [/%C2%81%01%C2%9D|x]"},
        {"NumbersOutOfRange", "<p>&#0;&#x110000;&#xD800;&#99999999999;</p>", std::string(4, '.')},
        {"NoNumber", "<p>&#; &#x; &#xZ &#65&#x41;</p>", "&#; &#x; &#xZ AA"},
        // The legacy names stand without ";"; the longest name that fits is taken.
        {"LegacyNames", "<p>&amp &copy 2024 AT&T &lt;x&gt &AMP;</p>", "& \xC2\xA9 2024 AT&T <x> &"},
        {"LongestName", "<p>&notanentity; &notin; &ampere; &bogus; &not</p>",
         "\xC2\xAC" "anentity; \xE2\x88\x89 &ere; &bogus; \xC2\xAC"},
        {"NamesOfEveryKind", "<p>&CounterClockwiseContourIntegral;&zwnj;&NotNestedGreaterGreater;</p>",
         "\xE2\x88\xB3\xE2\x80\x8C\xE2\xAA\xA2\xCC\xB8"},
        // In an attribute a name without ";" that runs on into a letter, a digit or "=" is text.
        {"InAnAddress", "<p><a href=\"/?a=1&copy=2&not;x&notx&amp;y&lt=z\">l</a></p>",
         "[/?a=1&copy=2\xC2\xACx&notx&y&lt=z|l]"},
        // A CDATA section in HTML is a bogus comment, to its first ">"; in SVG it is text.
        {"CDATAInHTML", "<p>a<![CDATA[x > y]]>b</p><p>c<![CDATA[<b>not bold</b>]]>d</p>", "a y]]>b\ncnot bold]]>d"},
        {"CDATAInSVG", "<p>a<svg><![CDATA[x<y]]></svg>b</p>", "ax<yb"},
        {"CDATAUnclosed", "<p>a<![CDATA[x<y</p><p>b <a href=\"http://u/\">link</a></p><![CDATA[z",
         "a\nb [http://u/|link]"},
        {"Comments", "<p>a<!-->b<!--->c<!-- x -- y --!>d<?pi>e</ x>f</>g<!-- never closed</p><p>h", "abcdefg"},
        // Inside a script "<!--" and "<script" hide its first "</script>".
        {"ScriptText", "<script><!--<script>x</script>y</script>z<script>a<!--b</script>c", "zc"},
        {"RawAndEscapedText", "<xmp><b>x</b>&amp;</xmp><textarea>&lt;t&gt; <b>u</b></textarea><plaintext><i>p</i>&amp;",
         "<b>x</b>&amp;\n<t> <b>u</b>\n<i>p</i>&amp;"},
        {"TagsCutShort", "<p>a</p><p>b<a href=\"http://u/\"", "a\nb"},
        // A line end right after <pre> is none; a "</p>" with no paragraph open is an empty one.
        {"LineEndAfterPre", "<pre>\nx\ny</pre><listing>\nz</listing>", "x<br>y\nz"},
        {"StrayParagraphEnd", "<div>x<p>y<div>z</div>w</p>v</div>", "x\ny\nz\nw\nv"},
        // A form feed is white space, a control character nothing.
        {"FormFeed", "<p>a\fb c\vd</p><pre>e\ff</pre>", "a b cd\ne f"},
    };
    for (const Page& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown = imported(c.html);
        // U+FFFD as "." keeps the expected texts short.
        for (size_t at; (at = shown.find("\xEF\xBF\xBD")) != std::string::npos;) shown.replace(at, 3, ".");
        EXPECT_EQ(shown, c.shown);
    }
}

// What a browser does not draw gives no words; a button's label and a text field's text do.
TEST_F(ImportTest, OnlyTheTextABrowserDrawsIsTaken) {
    expectShown({
        {"ButtonsAndFields",
         "<form><input type=submit value=\"Search ...\"><input type=reset value=Clear><input type=button value=Go>"
         "<input name=q value=typed><input type=bogus value=odd><input type=password value=secret>"
         "<input type=checkbox value=no><input type=submit></form>",
         "Search ... Clear Go typed odd"},
        {"NoScript", "<head><noscript><p>Enable scripts</p></noscript></head><p>a<noscript>x</noscript>b</p>", "ab"},
        {"HiddenAttribute",
         "<p>a<span hidden>x</span>b</p><div hidden=\"until-found\"><p>gone</p></div><p>c<br hidden>d</p>",
         "ab\ncd"},
        {"ClosedDetails",
         "<details><p>before</p><summary>History</summary>text<summary>second</summary><p>v1</p></details>"
         "<details open><summary>Open</summary>shown</details>",
         "History\nOpen\nshown"},
        // A dialog, a block, ends the paragraph it starts in.
        {"Dialogs", "<p>a<dialog>closed</dialog>b<dialog open>open</dialog></p>", "a\nb\nopen"},
        {"FallbackContent",
         "<p>a<video>no video</video>b<audio>x</audio>c<canvas>y</canvas>d<iframe>f</iframe>e<noembed>n</noembed></p>"
         "<datalist><option>listed</option></datalist><ruby>kan<rp>(</rp><rt>ji</rt><rp>)</rp></ruby>",
         "abcde\nkanji"},
        {"DropDownLists",
         "<select><option>one<option selected>two<option>three</select> <select><option disabled>no<option "
         "label=\"Label\">text</select> <select multiple><option>a<option>b</select> <select size=3><option>c</select>",
         "two Label a b c"},
        {"TitleInTheBody", "<p>B<title>title</title>D</p>", "BD"},
    });
}

TEST_F(ImportTest, LineEndsAreOneAndNoExportWritesALoneCarriageReturn) {
    // "\r\n" appended through the library is one line end: a paragraph, or one line break.
    WYRichText paragraphs;
    ASSERT_EQ(paragraphs.Append(WYString("one\r\ntwo\r\n\r\nthree"), 1), 0UL);
    EXPECT_EQ(textOf(paragraphs), "one\ntwo\n\nthree");
    WYRichText breaks;
    ASSERT_EQ(breaks.Append(WYString("a\r\nb"), 0), 0UL);
    ASSERT_EQ(breaks.Append(WYString("\r\nc"), 0), 0UL);
    ASSERT_EQ(exportAll(breaks, "breaks.txt"), 0UL);
    EXPECT_EQ(read("breaks.txt"), "a\nb\nc");
    // A "\r" that a run holds is written as a line end.
    WYRichText stored(parsed(reference(1) + run("x\r\ny\rz")));
    ASSERT_EQ(exportAll(stored, "stored.txt"), 0UL);
    EXPECT_EQ(read("stored.txt"), "x\ny\nz");
    ASSERT_EQ(exportAll(stored, "stored.html"), 0UL);
    EXPECT_EQ(read("stored.html").find('\r'), std::string::npos);
    EXPECT_EQ(read("stored.html"), document("<p>x\ny\nz</p>"));
}

TEST_F(ImportTest, AnEmptyRichTextExportsAnEmptyDocument) {
    // The empty body of a document: its cursors are null ("No match found": no position).
    WYDocument doc;
    ASSERT_EQ(db_.CreateDocument(&doc, WYString("Memo")), 0UL);
    WYRichText empty;
    ASSERT_EQ(doc.CreateItem(WYString("Body"), &empty, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    ASSERT_EQ(doc.GetItem(WYString("Body"), &empty), 0UL);
    WYRTCursor start, end;
    EXPECT_EQ(empty.GetCursor(&start), WYWARN_NOT_FOUND);
    EXPECT_EQ(empty.GetEndCursor(&end), WYWARN_NOT_FOUND);
    ASSERT_EQ(empty.Export(WYString("empty.txt"), start, end, WYString()), 0UL);
    EXPECT_EQ(read("empty.txt"), "");
    ASSERT_EQ(empty.Export(WYString("empty.html"), start, end, WYString()), 0UL);
    EXPECT_EQ(read("empty.html"), document(""));
    // An empty run is no text either.
    WYRichText blank(WYString(""));
    ASSERT_EQ(exportAll(blank, "blank.html"), 0UL);
    EXPECT_EQ(read("blank.html"), document(""));
    // What the export wrote, the import reads as nothing.
    WYRichText back(WYString("keep"));
    ASSERT_EQ(back.Import(WYString("empty.html"), nullptr, WYString()), 0UL);
    EXPECT_EQ(textOf(back), "keep\n");
}

// A page without text imports into a rich text that has its cursors, as a new rich text has,
// and exports an empty document that imports again with no words.
TEST_F(ImportTest, AnImportedPageWithoutTextHasCursorsAndExportsEmpty) {
    const struct {
        const char* file;
        const char* page;
    } pages[] = {
        {"p.html", "<p></p>"},
        {"blocks.html", "<html><body><p></p><div></div></body></html>"},
        {"blank.html", "<p> \n </p><div>\t</div>"},
        {"head.html", "<html><head><title>only a title</title></head><body></body></html>"},
        {"empty.txt", ""},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.file);
        write(page.file, page.page);
        WYRichText text;
        ASSERT_EQ(text.Import(WYString(page.file), nullptr, WYString()), 0UL);
        WYRTCursor start, end;
        ASSERT_EQ(text.GetCursor(&start), 0UL);
        ASSERT_EQ(text.GetEndCursor(&end), 0UL);
        ASSERT_EQ(text.Export(WYString("out.html"), start, end, WYString()), 0UL);
        EXPECT_EQ(read("out.html"), document(""));
        ASSERT_EQ(text.Export(WYString("out.txt"), start, end, WYString()), 0UL);
        EXPECT_EQ(read("out.txt"), "");
        WYRichText again;
        ASSERT_EQ(again.Import(WYString("out.html"), nullptr, WYString()), 0UL);
        EXPECT_EQ(textOf(again).find_first_not_of("\n"), std::string::npos) << textOf(again);
        EXPECT_EQ(again.GetCursor(&start), 0UL);
    }
    // The same into a document's empty body, which keeps it when the document is saved.
    WYDocument doc;
    ASSERT_EQ(db_.CreateDocument(&doc, WYString("Memo")), 0UL);
    WYRichText body;
    ASSERT_EQ(doc.CreateItem(WYString("Body"), &body, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    ASSERT_EQ(body.Import(WYString("p.html"), nullptr, WYString()), 0UL);
    ASSERT_EQ(doc.Save(0), 0UL);
    WYRichText stored;
    ASSERT_EQ(doc.GetItem(WYString("Body"), &stored), 0UL);
    WYRTCursor start;
    EXPECT_EQ(stored.GetCursor(&start), 0UL);
}

// An import at a cursor inside a run goes in there and leaves the cursor after it; what it
// brought is stored with the document and read back from it.
TEST_F(ImportTest, AnImportAtACursorGoesInThereAndIsStoredWithTheDocument) {
    write("in.html", "<p>one <b>two</b></p><p>three</p>");
    const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
    const NOTEID id = noteWith({{"Body", composite + reference(1) + run("keep")}}).GetNoteID();
    {
        WYDocument doc;
        ASSERT_EQ(db_.GetDocument(id, &doc), 0UL);
        ASSERT_EQ(doc.Open(0), 0UL);
        WYRichText body;
        ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
        ASSERT_EQ(body.GetRichTextBody()->EnsureLoaded(), 0UL);
        WYRTCursor at = cursorAt(children(top(body.GetRichTextBody())).at(1), 3, FALSE);
        ASSERT_EQ(body.Import(WYString("in.html"), &at, WYString()), 0UL);
        ASSERT_EQ(body.Insert(WYString("X"), &at), 0UL);
        EXPECT_EQ(textOf(body), "ke\none two\nthreeXep");
        ASSERT_EQ(doc.Save(0), 0UL);
    }
    WYDocument doc;
    ASSERT_EQ(db_.GetDocument(id, &doc), 0UL);
    ASSERT_EQ(doc.Open(0), 0UL);
    WYRichText stored;
    ASSERT_EQ(doc.GetItem(WYString("Body"), &stored), 0UL);
    EXPECT_EQ(textOf(stored), "ke\none two\nthreeXep");
    EXPECT_EQ(shown(stored), "one <b>two</b>\nthreeXep");
}

TEST_F(ImportTest, ARelativeFilterFolderIsTakenFromTheConfigurationFilesFolder) {
    write("in.html", "<p>x</p>");
    // The working folder is another one.
    ASSERT_EQ(chdir(temp_.c_str()), 0);
    setEnv("FilterDirectory", std::filesystem::relative(wytest::build::filterDir, env_.dir()).c_str());
    WYRichText text;
    ASSERT_EQ(text.Import(WYString(env_.file("in.html").c_str()), nullptr, WYString()), 0UL);
    EXPECT_EQ(textOf(text), "\nx");
    setEnv("FilterDirectory", "nowhere");
    const unsigned long status = text.Import(WYString(env_.file("in.html").c_str()), nullptr, WYString());
    ASSERT_EQ(status, static_cast<unsigned long>(ERR_NOEXIST));
    EXPECT_EQ(messageOf(status), "File does not exist: " + env_.dir() + "/nowhere/wyfilter_html.so");
}

TEST_F(ImportTest, AFailureNamesTheFilterOrTheFileItConcerns) {
    write("in.html", "<p>x</p>");
    WYRichText text(WYString("keep"));
    // Entry 1 names a library that is not in the filter folder.
    unsigned long status = text.Import(WYString("in.rtf"), nullptr, WYString());
    ASSERT_EQ(status, static_cast<unsigned long>(ERR_NOEXIST));
    EXPECT_EQ(messageOf(status), std::string("File does not exist: ") + wytest::build::filterDir + "/wyfilter_none.so");
    status = text.Import(WYString("missing.html"), nullptr, WYString());
    ASSERT_EQ(status, static_cast<unsigned long>(ERR_NOEXIST));
    EXPECT_EQ(messageOf(status), "File does not exist: missing.html");
    status = text.Import(WYString("missing.txt"), nullptr, WYString());
    ASSERT_EQ(status, static_cast<unsigned long>(ERR_NOEXIST));
    EXPECT_EQ(messageOf(status), "File does not exist: missing.txt");
    // An export into a folder that is not there names the file.
    status = exportAll(text, "nowhere/out.html");
    ASSERT_EQ(status, static_cast<unsigned long>(ERR_IO));
    EXPECT_NE(messageOf(status).find("nowhere/out.html"), std::string::npos) << messageOf(status);
    // A file the filter refuses is named with the cause.
    write("nul.txt", std::string("a\0b", 3));
    status = text.Import(WYString("nul.txt"), nullptr, WYString());
    ASSERT_EQ(status, static_cast<unsigned long>(ERR_NOT_SUPPORTED));
    EXPECT_EQ(messageOf(status), "Operation is not supported: nul.txt (it holds a NUL byte)");
    write("latin.txt", "caf\xE9");
    status = text.Import(WYString("latin.txt"), nullptr, WYString());
    ASSERT_EQ(status, static_cast<unsigned long>(ERR_NOT_SUPPORTED));
    EXPECT_EQ(messageOf(status), "Operation is not supported: latin.txt (it is not UTF-8 text)");
    write("cyrillic.html", "<meta charset=\" KOI8-R \"><p>\xC1</p>");
    status = text.Import(WYString("cyrillic.html"), nullptr, WYString());
    ASSERT_EQ(status, static_cast<unsigned long>(ERR_NOT_SUPPORTED));
    EXPECT_EQ(messageOf(status), "Operation is not supported: cyrillic.html (declared in the character set \"KOI8-R\", "
                                 "which the filter does not read)");
    // Without a filter folder in the configuration, the message says so.
    setEnv("FilterDirectory", "");
    status = text.Import(WYString("in.html"), nullptr, WYString());
    ASSERT_EQ(status, static_cast<unsigned long>(ERR_NOEXIST));
    EXPECT_NE(messageOf(status).find("wyfilter_html.so"), std::string::npos) << messageOf(status);
    EXPECT_NE(messageOf(status).find("FilterDirectory"), std::string::npos) << messageOf(status);
    EXPECT_EQ(textOf(text), "keep");
}

