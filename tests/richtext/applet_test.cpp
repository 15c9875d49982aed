// Active objects and applets: stored records read and written back byte for byte, setters that
// keep the lengths in step, parameters and their list, damaged records kept as they are, new
// applets made at a cursor, and the applet's code files as attachments of the note record.
#include "rtfixture.h"
#include "rtkinds.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>

using namespace rt;

namespace {

std::string bytesOf(const WYString& s) { return s.IsNull() ? std::string() : std::string(s.GetBuf(), s.GetBufLength()); }

std::string codeOf(const WYFormula& f) { return std::string(f.GetCode(), f.GetCodeLength()); }

std::string textParameter(const std::string& name, const std::string& value) {
    const std::string text = name + "=" + value;
    return le16(unsigned(text.size())) + le16(0) + le16(0) + text;
}

std::string formulaParameter(const std::string& name, const std::string& code) {
    return le16(unsigned(name.size())) + le16(unsigned(code.size())) + le16(0) + name + code;
}

std::string internalLink(const std::string& name, unsigned second = 0, std::uint32_t third = 0) {
    return le16(unsigned(name.size())) + le16(second) + le32(third) + name;
}

struct StoredObject {
    unsigned kind = 1;
    std::string url = "http://host/a", codeBase = "base/", className = "Main", objectName = "obj";
    std::vector<std::string> parameters;
    std::vector<std::string> links;
    std::string altText = "alt";
};

// The record group of an active object: begin record with its data, the active-object record
// with alternate text, two runs and the end. Uninterpreted fields carry values a writer must keep.
std::string activeObjectRecords(const StoredObject& o) {
    std::string data = le16(0x1234) + le16(o.kind) + le32(0xAABBCCDD) + std::string{char(3), char(7)} + le32(640) +
                       le32(480) + le16(1) + le16(2) + le16(3) + le16(unsigned(o.url.size())) +
                       le16(unsigned(o.codeBase.size())) + le16(unsigned(o.className.size())) +
                       le16(unsigned(o.objectName.size())) + le16(unsigned(o.links.size())) +
                       le16(unsigned(o.parameters.size())) + std::string(16, '\x11');
    data += o.url + o.codeBase + o.className + o.objectName;
    for (const auto& p : o.parameters) data += p;
    for (const auto& l : o.links) data += l;
    return hotspotBegin(0xFFAD, 15, 9, data) + record(0xFFCA, le16(unsigned(o.altText.size())) + le16(5) + le32(6) + o.altText) +
           run("one") + run("two") + hotspotEnd(0xAE);
}

class AppletTest : public RichTextTest {
protected:
    // The first child of the rich text, as an applet.
    static WYRTJavaApplet firstApplet(WYRichTextBody* body) {
        return WYRTJavaApplet(children(top(body)).at(0));
    }

    std::string diskFile(const std::string& name, const std::string& bytes) {
        const std::string path = directory() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string directory() const {
        const std::string& ini = env_.iniPath();
        return ini.substr(0, ini.find_last_of('/') + 1);
    }

    // A stored note whose "Body" holds a paragraph of text; opened.
    WYNote noteWithBody() {
        const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
        return noteWith({{"Body", composite + reference(1) + run("x")}});
    }
};

TEST_F(AppletTest, StoredObjectReadsItsFieldsAndWritesBackByteForByte) {
    StoredObject o;
    const WYFormula formula("1+2");
    o.parameters = {textParameter("width", "a=b"), formulaParameter("calc", codeOf(formula))};
    o.links = {internalLink("a.class", 7, 9), internalLink("b.jar")};
    const std::string stream = activeObjectRecords(o);
    WYRichTextBody* body = parsed(stream);
    WYRTJavaApplet applet = firstApplet(body);
    EXPECT_EQ(applet.GetActiveObjectType(), WYACTIVEOBJECTTYPE_APPLET);
    EXPECT_EQ(bytesOf(applet.GetURL()), o.url);
    EXPECT_EQ(bytesOf(applet.GetCodeBase()), o.codeBase);
    EXPECT_EQ(bytesOf(applet.GetBaseClassName()), o.className);
    EXPECT_EQ(bytesOf(applet.GetObjectName()), o.objectName);
    EXPECT_EQ(bytesOf(applet.GetAlternateText()), o.altText);
    EXPECT_EQ(applet.GetWidth(), 640UL);
    EXPECT_EQ(applet.GetHeight(), 480UL);
    EXPECT_EQ(applet.GetWidthUnits(), WYACTIVEOBJECTUNIT_PERCENT);
    EXPECT_EQ(applet.GetHeightUnits(), WYACTIVEOBJECTUNIT_PIXELS);
    const WYText files = applet.GetFilenames();
    ASSERT_EQ(files.GetCount(), 2UL);
    EXPECT_EQ(bytesOf(WYString(files[0])), "a.class");
    EXPECT_EQ(bytesOf(WYString(files[1])), "b.jar");

    WYActiveObjectParameters parameters;
    ASSERT_EQ(applet.GetActiveObjectParameters(&parameters), 0UL);
    ASSERT_EQ(parameters.GetCount(), 2UL);
    // Only the first "=" separates name and value.
    EXPECT_EQ(bytesOf(parameters[0].GetParameterName()), "width");
    EXPECT_EQ(bytesOf(parameters[0].GetValueString()), "a=b");
    EXPECT_TRUE(parameters[1].IsValueFormula());
    WYFormula code;
    ASSERT_EQ(parameters[1].GetValueFormula(&code), 0UL);
    EXPECT_EQ(codeOf(code), codeOf(formula));
    EXPECT_EQ(thrown([&] { parameters[1].GetValueString(); }), WYERR_FIELD_HAS_FORMULA);
    EXPECT_EQ(parameters[0].GetValueFormula(&code), WYERR_FIELD_HAS_STRING);

    // The active-object type accepts the applet; the object's size covers its whole group.
    EXPECT_EQ(WYActiveObject(applet).GetWidth(), 640UL);
    EXPECT_EQ(applet.GetSize(), stream.size());
    EXPECT_EQ(writeBack(body), stream);
    // A copy in another rich text writes the same records and reads the same fields.
    EXPECT_EQ(writtenInRichText(applet), stream);
    WYRTObject copy;
    ASSERT_EQ(copy.Copy(applet), 0UL);
    EXPECT_EQ(bytesOf(WYRTJavaApplet(copy).GetObjectName()), o.objectName);
}

TEST_F(AppletTest, SettersKeepLengthsInStepAndTheRecordParsesBack) {
    StoredObject o;
    o.parameters = {textParameter("p", "1")};
    o.links = {internalLink("x.class", 3, 4)};
    WYRichTextBody* body = parsed(activeObjectRecords(o));
    WYRTJavaApplet applet = firstApplet(body);
    // The begin record's data length follows a text's change byte for byte.
    auto dataLength = [&] {
        const std::string w = writeBack(body);
        return unsigned(std::uint8_t(w[10])) | (unsigned(std::uint8_t(w[11])) << 8);
    };
    const unsigned before = dataLength();
    ASSERT_EQ(applet.SetURL(WYString("http://host/longer/path")), 0UL);
    EXPECT_EQ(dataLength(), before + 23 - o.url.size());
    ASSERT_EQ(applet.SetURL(WYString("")), 0UL);
    EXPECT_EQ(dataLength(), before - o.url.size());
    EXPECT_TRUE(applet.GetURL().IsNull());
    ASSERT_EQ(applet.SetObjectName(WYString("named")), 0UL);
    ASSERT_EQ(applet.SetAlternateText(WYString("other text")), 0UL);
    ASSERT_EQ(applet.SetWidth(10), 0UL);
    ASSERT_EQ(applet.SetWidthUnits(WYACTIVEOBJECTUNIT_PIXELS), 0UL);
    EXPECT_EQ(applet.SetHeightUnits(WYACTIVEOBJECTUNIT_PIXELS), 0UL);
    EXPECT_EQ(applet.SetHeightUnits(WYACTIVEOBJECTUNIT_PERCENT), WYERR_INVALID_PARAMETER);
    WYActiveObjectParameters parameters;
    ASSERT_EQ(parameters.CreateStringParameter(WYString("first"), WYString("v1")), 0UL);
    ASSERT_EQ(parameters.CreateFormulaParameter(WYString("second"), WYFormula("@Now")), 0UL);
    ASSERT_EQ(applet.SetActiveObjectParameters(parameters), 0UL);

    const std::string written = writeBack(body);
    EXPECT_EQ(written.size(), applet.GetSize());
    WYRTJavaApplet again = firstApplet(parsed(written));
    EXPECT_TRUE(again.GetURL().IsNull());
    EXPECT_EQ(bytesOf(again.GetObjectName()), "named");
    EXPECT_EQ(bytesOf(again.GetAlternateText()), "other text");
    EXPECT_EQ(again.GetWidth(), 10UL);
    EXPECT_EQ(again.GetWidthUnits(), WYACTIVEOBJECTUNIT_PIXELS);
    WYActiveObjectParameters read;
    ASSERT_EQ(again.GetActiveObjectParameters(&read), 0UL);
    ASSERT_EQ(read.GetCount(), 2UL);
    EXPECT_EQ(bytesOf(read[0].GetValueString()), "v1");
    EXPECT_TRUE(read[1].IsValueFormula());
    // The link's uninterpreted fields survive the rewrites.
    EXPECT_NE(written.find(internalLink("x.class", 3, 4)), std::string::npos);
    // The height unit code (7) is kept when the width's changes.
    EXPECT_EQ(written[12 + 9], '\x07');
}

TEST_F(AppletTest, DamagedRecordsAreKeptAndReportedNotCrashed) {
    struct Case {
        const char* what;
        std::string stream;
    };
    StoredObject noEquals;
    noEquals.parameters = {le16(3) + le16(0) + le16(0) + "abc"};
    StoredObject linkPastEnd;
    linkPastEnd.links = {le16(200) + le16(0) + le32(0) + "short"};
    StoredObject countPastEnd;
    countPastEnd.parameters = {textParameter("a", "b")};
    std::string tooMany = activeObjectRecords(countPastEnd);
    tooMany[12 + 34] = 9;  // parameter count 9, one stored
    const std::vector<Case> cases = {
        {"text parameter without =", activeObjectRecords(noEquals)},
        {"link name past the record", activeObjectRecords(linkPastEnd)},
        {"more parameters counted than stored", tooMany},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WYRichTextBody* body = parsed(c.stream);
        WYActiveObject object = firstApplet(body);
        EXPECT_EQ(thrown([&] { object.GetURL(); }), WYERR_RT_INVALID);
        EXPECT_EQ(object.SetURL(WYString("x")), WYERR_RT_INVALID);
        EXPECT_EQ(writeBack(body), c.stream);
    }
}

TEST_F(AppletTest, HandlesRefuseOtherKindsAndEmptyObjects) {
    WYRichTextBody* body = parsed(hotspotBegin(0xFFAD, 15, 9, activeObject(2)) + hotspotEnd() + run("x"));
    const WYRTObject first = children(top(body)).at(0);
    EXPECT_EQ(WYActiveObject(first).GetActiveObjectType(), WYACTIVEOBJECTTYPE_PLUGIN);
    EXPECT_EQ(thrown([&] { WYRTJavaApplet applet(first); }), WYERR_CONVERSION);
    WYRTObject next;
    ASSERT_EQ(first.GetNextSibling(&next), 0UL);
    EXPECT_EQ(thrown([&] { WYActiveObject object(next); }), WYERR_CONVERSION);
    EXPECT_EQ(thrown([&] { WYActiveObject object{WYRTObject()}; }), WYERR_OBJECT_NOT_INITIALIZED);
    WYRTJavaApplet empty;
    EXPECT_EQ(empty.RemoveFile(WYString("a")), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { empty.GetFilenames(); }), WYERR_OBJECT_NOT_INITIALIZED);
    // Naming gives an empty handle a new applet, which is in no rich text yet.
    ASSERT_EQ(empty.SetObjectName(WYString("o")), 0UL);
    EXPECT_EQ(empty.ImportFile(WYString("a.class"), WYString("/tmp")), WYWARN_NOT_FOUND);
    EXPECT_EQ(empty.GetFilenames().GetCount(), 0UL);
}

TEST_F(AppletTest, ParameterListEdits) {
    auto names = [](WYActiveObjectParameters& list) {
        std::string out;
        for (unsigned long i = 0; i < list.GetCount(); ++i) out += bytesOf(list[i].GetParameterName());
        return out;
    };
    struct Case {
        const char* what;
        std::function<unsigned long(WYActiveObjectParameters&)> edit;
        unsigned long status;
        std::string after;
    };
    const WYActiveObjectParameter p(WYString("p"));
    const std::vector<Case> cases = {
        {"insert in front", [&](auto& l) { return l.Insert(0, p); }, 0, "pabc"},
        {"insert at the end", [&](auto& l) { return l.Insert(3, p); }, 0, "abcp"},
        {"insert past the end", [&](auto& l) { return l.Insert(4, p); }, WYERR_SUBSCRIPT, "abc"},
        {"delete the last", [](auto& l) { return l.Delete(2, 1); }, 0, "ab"},
        {"delete all", [](auto& l) { return l.Delete(0, 3); }, 0, ""},
        {"delete past the end", [](auto& l) { return l.Delete(1, 3); }, WYERR_OUT_OF_RANGE, "abc"},
        {"delete at the count", [](auto& l) { return l.Delete(3, 1); }, WYERR_SUBSCRIPT, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WYActiveObjectParameters list;
        for (const char* n : {"a", "b", "c"}) ASSERT_EQ(list.CreateStringParameter(WYString(n), WYString("v")), 0UL);
        EXPECT_EQ(c.edit(list), c.status);
        EXPECT_EQ(names(list), c.after);
    }
    // Lists and parameters are values: a copy changes apart from its source.
    WYActiveObjectParameters one;
    ASSERT_EQ(one.CreateStringParameter(WYString("k"), WYString("v")), 0UL);
    WYActiveObjectParameters two(one);
    ASSERT_EQ(two[0].SetValueString(WYString("changed")), 0UL);
    EXPECT_EQ(bytesOf(one[0].GetValueString()), "v");
    EXPECT_EQ(one.GetSize(), 6UL + 3);
    // A parameter with a body but no name cannot be copied into a list.
    WYActiveObjectParameter unnamed(WYString(""));
    EXPECT_EQ(thrown([&] { one.Append(unnamed); }), WYERR_UNINITIALIZED_ARGUMENT);
    EXPECT_EQ(thrown([&] { one.Append(WYActiveObjectParameter()); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(one.GetCount(), 1UL);
}

TEST_F(AppletTest, NewAppletAtACursorHasTheDefaultsAndParsesBack) {
    WYRichTextBody* body = parsed(reference(1) + run("x"));
    WYRTJavaApplet made;
    ASSERT_EQ(top(body).CreateJavaApplet(WYString("Clock"), nullptr, &made), 0UL);
    // The very object built is the one in the tree.
    WYRTObject parent;
    ASSERT_EQ(made.GetParentContainer(&parent), 0UL);
    const std::string written = writeBack(body);
    WYRTJavaApplet again;
    for (const WYRTObject& child : children(top(parsed(written))))
        if (child.IsType(WYRTTYPE_JAVA_APPLET)) again = child;
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(again.GetActiveObjectType(), WYACTIVEOBJECTTYPE_APPLET);
    EXPECT_EQ(again.GetWidth(), 200UL);
    EXPECT_EQ(again.GetHeight(), 200UL);
    EXPECT_EQ(again.GetWidthUnits(), WYACTIVEOBJECTUNIT_PIXELS);
    EXPECT_EQ(bytesOf(again.GetCodeBase()), "pendrel:///./$FILE");
    EXPECT_EQ(bytesOf(again.GetBaseClassName()), "Clock");
    EXPECT_TRUE(again.GetURL().IsNull());
    EXPECT_EQ(bytesOf(again.GetAlternateText()), "");
    WYActiveObjectParameters parameters;
    ASSERT_EQ(again.GetActiveObjectParameters(&parameters), 0UL);
    EXPECT_EQ(parameters.GetCount(), 0UL);
    EXPECT_EQ(again.GetFilenames().GetCount(), 0UL);
    // The new record: hotspot type 15, flags 9, then the active-object record and the end.
    const std::string begin = written.substr(written.find(le16(0xFFAD)));
    EXPECT_EQ(begin.substr(4, 6), le16(15) + le32(9));
    EXPECT_NE(written.find(le16(0xFFCA) + le16(12) + le16(0)), std::string::npos);
}

TEST_F(AppletTest, CodeFilesAreAttachmentsOfTheNote) {
    for (const char* name : {"a.class", "b.class", "c.jar"}) diskFile(name, std::string("code of ") + name);
    WYNote note = noteWithBody();
    WYRichText text = bodyItem(note);
    WYText files;
    for (const char* name : {"a.class", "b.class", "c.jar"}) ASSERT_EQ(files.Append(WYString(name)), 0UL);
    WYRTJavaApplet applet;
    // The directory has no separator at its end: one is put in.
    std::string dir = directory();
    dir.pop_back();
    ASSERT_EQ(text.CreateJavaApplet(WYString("Main"), WYString("alt"), files, WYString(dir.c_str()), nullptr, &applet),
              0UL);
    for (const char* name : {"a.class", "b.class", "c.jar"}) EXPECT_TRUE(note.HasAttachment(WYString(name))) << name;
    EXPECT_EQ(applet.ImportFile(WYString("a.class"), WYString(dir.c_str())), WYERR_ALREADY_IN_LIST);
    EXPECT_EQ(applet.ImportFile(WYString(""), WYString(dir.c_str())), WYERR_INVALID_PARAMETER);
    // A file that does not exist attaches nothing and lists nothing.
    EXPECT_NE(applet.ImportFile(WYString("missing.class"), WYString(dir.c_str())), 0UL);
    EXPECT_EQ(applet.GetFilenames().GetCount(), 3UL);

    EXPECT_EQ(applet.ReorderFilename(WYString("a.class"), 3), WYERR_SUBSCRIPT);
    EXPECT_EQ(applet.ReorderFilename(WYString("zz"), 0), WYERR_NO_MATCH);
    ASSERT_EQ(applet.ReorderFilename(WYString("a.class"), 2), 0UL);
    WYText order = applet.GetFilenames();
    EXPECT_EQ(bytesOf(WYString(order[0])) + "," + bytesOf(WYString(order[1])) + "," + bytesOf(WYString(order[2])),
              "b.class,c.jar,a.class");
    ASSERT_EQ(applet.ReimportFile(WYString("b.class"), WYString(directory().c_str())), 0UL);
    EXPECT_EQ(bytesOf(WYString(applet.GetFilenames()[0])), "b.class");

    // Export writes the attached bytes; a file whose attachment went by other means is missing.
    const std::string out = directory() + "exported.class";
    ASSERT_EQ(applet.ExportFile(WYString("c.jar"), WYString(out.c_str())), 0UL);
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "code of c.jar");
    ASSERT_EQ(note.DeleteAttachment(WYString("c.jar"), 0), 0UL);
    EXPECT_EQ(applet.ExportFile(WYString("c.jar"), WYString(out.c_str())), WYERR_JAVA_CODE_MISSING);
    EXPECT_EQ(applet.RemoveFile(WYString("c.jar")), WYERR_JAVA_CODE_MISSING);

    // Saved and read again, the applet still lists its files beside the note's attachments.
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = static_cast<NOTEID>(note.GetNoteID());
    note = WYNote();
    text = WYRichText();
    applet = WYRTJavaApplet();
    WYNote again = reopened(id);
    WYRichText reread = bodyItem(again);
    ASSERT_EQ(reread.GetRichTextBody()->EnsureLoaded(), 0UL);
    const WYRTContainer t = top(reread.GetRichTextBody());
    WYRTJavaApplet stored;
    for (const WYRTObject& child : children(t))
        if (child.IsType(WYRTTYPE_JAVA_APPLET)) stored = child;
    ASSERT_FALSE(stored.IsNull());
    EXPECT_EQ(stored.GetFilenames().GetCount(), 3UL);
    EXPECT_EQ(bytesOf(stored.GetAlternateText()), "alt");
    ASSERT_EQ(stored.RemoveFile(WYString("a.class")), 0UL);
    EXPECT_FALSE(again.HasAttachment(WYString("a.class")));
    EXPECT_EQ(stored.RemoveAllFiles(), WYERR_JAVA_CODE_MISSING);  // c.jar went by other means
    EXPECT_FALSE(again.HasAttachment(WYString("b.class")));
    EXPECT_EQ(stored.GetFilenames().GetCount(), 1UL);
}

// Importing a file again under a listed name replaces the note's attachment only once the new
// file is in: a file that cannot be read leaves the old one, its bytes and the list as they were.
TEST_F(AppletTest, AFailedImportKeepsTheFileItWasToReplace) {
    diskFile("a.class", "old code");
    WYNote note = noteWithBody();
    WYRichText text = bodyItem(note);
    WYRTJavaApplet applet;
    ASSERT_EQ(text.CreateJavaApplet(WYString("Main"), WYString("alt"), WYString("a.class"),
                                    WYString(directory().c_str()), nullptr, &applet),
              0UL);
    auto attached = [&](const char* name) {
        const std::string out = directory() + "check.out";
        std::remove(out.c_str());
        if (note.Detach(WYString(name), WYString(out.c_str())) != 0) return std::string("<none>");
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The file cannot be opened: a folder stands in its place, then nothing at all.
    const std::string elsewhere = directory() + "elsewhere/";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((elsewhere + "a.class").c_str(), 0700), 0);
    const std::string missing = directory() + "missing/";
    for (const std::string& from : {elsewhere, missing}) {
        SCOPED_TRACE(from);
        EXPECT_NE(applet.ReimportFile(WYString("a.class"), WYString(from.c_str())), 0UL);
        EXPECT_EQ(attached("a.class"), "old code");
        EXPECT_EQ(applet.GetFilenames().GetCount(), 1UL);
    }
    // A name the note holds but the applet does not list yet.
    diskFile("b.class", "b of the note");
    ASSERT_EQ(note.CreateAttachment(WYString((directory() + "b.class").c_str()), WYString("b.class"), 0, nullptr), 0UL);
    EXPECT_NE(applet.ImportFile(WYString("b.class"), WYString(missing.c_str())), 0UL);
    EXPECT_EQ(attached("b.class"), "b of the note");
    EXPECT_EQ(applet.GetFilenames().GetCount(), 1UL);

    // A readable file takes the old one's place under its name; nothing else is left behind.
    ::rmdir((elsewhere + "a.class").c_str());
    std::ofstream(elsewhere + "a.class", std::ios::binary) << "new code";
    ASSERT_EQ(applet.ReimportFile(WYString("a.class"), WYString(elsewhere.c_str())), 0UL);
    EXPECT_EQ(attached("a.class"), "new code");
    ASSERT_EQ(applet.ImportFile(WYString("b.class"), WYString(directory().c_str())), 0UL);
    EXPECT_EQ(attached("b.class"), "b of the note");
    WYAttachmentArray all;
    ASSERT_EQ(note.GetAttachments(&all), 0UL);
    EXPECT_EQ(all.GetCount(), 2UL);
    ASSERT_EQ(note.Save(0), 0UL);
    WYNote again = reopened(static_cast<NOTEID>(note.GetNoteID()));
    EXPECT_TRUE(again.HasAttachment(WYString("a.class")));
}

// Stored file names come from a database made elsewhere: exporting them all writes each under its
// file-name part inside the folder, importing them again reads each from inside it, and a name
// that names no file is refused.
TEST_F(AppletTest, ExportingAllFilesStaysInItsFolder) {
    for (const char* name : {"escape.class", "plain.class"}) diskFile(name, std::string("code of ") + name);
    StoredObject o;
    o.links = {internalLink("plain.class"), internalLink("../escape.class")};
    WYNote note = noteWith({{"Body", le16(TYPE_COMPOSITE) + activeObjectRecords(o)}});
    for (const char* name : {"plain.class", "escape.class"})
        ASSERT_EQ(note.CreateAttachment(WYString((directory() + name).c_str()), WYString(name), 0, nullptr), 0UL);
    WYRichText text = bodyItem(note);
    ASSERT_EQ(text.GetRichTextBody()->EnsureLoaded(), 0UL);
    WYRTJavaApplet applet = firstApplet(text.GetRichTextBody());
    const std::string folder = directory() + "out/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    std::remove((directory() + "escape.class").c_str());
    ASSERT_EQ(applet.ExportAllFiles(WYString((directory() + "out").c_str())), 0UL);
    std::ifstream in(folder + "escape.class", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "code of escape.class");
    struct stat sb {};
    EXPECT_NE(::stat((directory() + "escape.class").c_str(), &sb), 0) << "nothing is written above the folder";
    // Imported again from the folder, each file is read from inside it, never from above.
    diskFile("escape.class", "a file outside the folder");
    ASSERT_EQ(applet.ReimportAllFiles(WYString(folder.c_str())), 0UL);
    const std::string check = directory() + "check.out";
    ASSERT_EQ(note.Detach(WYString("escape.class"), WYString(check.c_str())), 0UL);
    std::ifstream back(check, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "code of escape.class");

    // Names that name no file in a folder are refused.
    for (const char* bad : {"", "..", "sub/"}) {
        SCOPED_TRACE(bad);
        StoredObject damaged;
        damaged.links = {internalLink(bad)};
        WYNote other = noteWith({{"Body", le16(TYPE_COMPOSITE) + activeObjectRecords(damaged)}});
        WYRichText body = bodyItem(other);
        ASSERT_EQ(body.GetRichTextBody()->EnsureLoaded(), 0UL);
        EXPECT_EQ(firstApplet(body.GetRichTextBody()).ExportAllFiles(WYString(folder.c_str())), WYERR_INVALID_PARAMETER);
    }
}

// A parameter whose stored record would read back as another one is refused when it is set: a
// text value's name holding "=", a formula value without code.
TEST_F(AppletTest, ParametersThatWouldNotReadBackAreRefused) {
    WYActiveObjectParameters list;
    EXPECT_EQ(list.CreateStringParameter(WYString("a=b"), WYString("v")), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(list.CreateFormulaParameter(WYString("f"), WYFormula()), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(list.Append(WYActiveObjectParameter(WYString("x=y"))), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(list.GetCount(), 0UL);
    // A formula value may carry such a name: its record stores the name alone.
    const WYFormula formula("1 + 2");
    ASSERT_EQ(list.CreateFormulaParameter(WYString("a=b"), formula), 0UL);
    EXPECT_EQ(list[0].SetValueString(WYString("v")), WYERR_INVALID_PARAMETER);
    EXPECT_TRUE(list[0].IsValueFormula());
    ASSERT_EQ(list.CreateStringParameter(WYString("name"), WYString("v=w")), 0UL);
    EXPECT_EQ(list[1].SetParameterName(WYString("n=m")), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(bytesOf(list[1].GetParameterName()), "name");
    EXPECT_EQ(list[1].SetValueFormula(WYFormula()), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(bytesOf(list[1].GetValueString()), "v=w");

    // What a list holds reads back as it was set.
    WYRichTextBody* body = parsed(activeObjectRecords(StoredObject{}));
    WYRTJavaApplet applet = firstApplet(body);
    ASSERT_EQ(applet.SetActiveObjectParameters(list), 0UL);
    WYRichTextBody* again = parsed(writeBack(body));
    WYActiveObjectParameters read;
    ASSERT_EQ(firstApplet(again).GetActiveObjectParameters(&read), 0UL);
    ASSERT_EQ(read.GetCount(), 2UL);
    EXPECT_EQ(bytesOf(read[0].GetParameterName()), "a=b");
    EXPECT_TRUE(read[0].IsValueFormula());
    EXPECT_EQ(bytesOf(read[1].GetParameterName()), "name");
    EXPECT_EQ(bytesOf(read[1].GetValueString()), "v=w");
}

TEST_F(AppletTest, ImportNeedsTheAppletInTheRichTextOfANote) {
    diskFile("a.class", "x");
    // A rich text that belongs to no note record.
    WYRichTextBody* body = parsed(reference(1) + run("x"));
    WYRTJavaApplet applet;
    EXPECT_NE(top(body).CreateJavaApplet(WYString("Main"), WYString("alt"), WYString("a.class"),
                                         WYString(directory().c_str()), nullptr, &applet),
              0UL);
    // The applet stays in the rich text, without files.
    ASSERT_FALSE(applet.IsNull());
    EXPECT_EQ(applet.GetFilenames().GetCount(), 0UL);
    EXPECT_EQ(bytesOf(applet.GetAlternateText()), "alt");
}

}  // namespace

// The internal links as plain objects: read from the stored record at their offset, written back
// byte for byte (the kept fields included), edited as a list, and refused where the record lies.
TEST_F(AppletTest, InternalLinkListReadsWritesAndEdits) {
    StoredObject o;
    o.links = {internalLink("a.class", 7, 9), internalLink("b.jar"), internalLink("")};
    WYRichTextBody* body = parsed(activeObjectRecords(o));
    auto* active = static_cast<WYActiveObjectBody*>(wy::RTAccess::Body(firstApplet(body)));
    // Begin record's fixed part, the active-object data, then the four texts.
    const unsigned long offset = 12 + 52 + o.url.size() + o.codeBase.size() + o.className.size() + o.objectName.size();
    unsigned long next = 0;
    WYActiveObjectInternalLinks links(offset, active, &next);
    ASSERT_EQ(links.GetCount(), 3UL);
    EXPECT_EQ(bytesOf(links[0].GetName()), "a.class");
    EXPECT_EQ(bytesOf(links[1].GetName()), "b.jar");
    EXPECT_TRUE(links[2].GetName().IsNull());
    const std::string stored = o.links[0] + o.links[1] + o.links[2];
    EXPECT_EQ(links.GetSize(), stored.size());
    EXPECT_EQ(next, offset + stored.size());
    EXPECT_EQ(links.GetClassID(), WYCLASSID_WYACTIVEOBJECTINTERNALLINKS);
    EXPECT_EQ(links[0].GetClassID(), WYCLASSID_WYACTIVEOBJECTINTERNALLINK);

    // Written into a fresh record: the same bytes.
    auto* out = new WYRTObjectBody(static_cast<WORD>(0xFFAD));
    const WYRTObject holder = wy::RTAccess::Handle(out);
    ASSERT_EQ(links.Write(0, out, &next), 0UL);
    EXPECT_EQ(next, stored.size());
    std::string written(stored.size(), '\0');
    ASSERT_EQ(out->Read(static_cast<unsigned long>(written.size()), &written[0], 0), 0UL);
    EXPECT_EQ(written, stored);
    EXPECT_EQ(links.Write(0, nullptr, &next), WYERR_NULL_POINTER);

    // Edits: at the end, in front, the first of equal names, deletions and their errors.
    ASSERT_EQ(links.Insert(links.GetCount(), WYActiveObjectInternalLink(WYString("b.jar"))), 0UL);
    ASSERT_EQ(links.Insert(0, WYActiveObjectInternalLink(WYString("first"))), 0UL);
    ASSERT_EQ(links.GetCount(), 5UL);
    EXPECT_EQ(bytesOf(links[1].GetName()), "a.class");
    EXPECT_EQ(links.Find(WYString("b.jar")), 2);
    EXPECT_EQ(links.Find(WYString("none")), -1);
    EXPECT_EQ(links.Insert(6, WYActiveObjectInternalLink()), WYERR_SUBSCRIPT);
    EXPECT_EQ(links.Delete(5, 1), WYERR_SUBSCRIPT);
    EXPECT_EQ(links.Delete(3, 3), WYERR_OUT_OF_RANGE);
    ASSERT_EQ(links.Delete(4, 1), 0UL);
    EXPECT_EQ(bytesOf(links[3].GetName()), "");
    EXPECT_EQ(thrown([&] { (void)links[4]; }), WYERR_SUBSCRIPT);
    // Growing past the first ten slots keeps every link.
    WYActiveObjectInternalLinks many;
    for (int i = 0; i < 25; ++i) ASSERT_EQ(many.Append(WYActiveObjectInternalLink(WYString(std::to_string(i).c_str()))), 0UL);
    EXPECT_EQ(bytesOf(many[24].GetName()), "24");
    WYActiveObjectInternalLinks copy(many);
    ASSERT_EQ(copy.Delete(0, copy.GetCount()), 0UL);
    EXPECT_EQ(copy.GetCount(), 0UL);
    EXPECT_EQ(many.GetCount(), 25UL);
    EXPECT_EQ(many.Close(), 0UL);
    EXPECT_EQ(many.GetCount(), 0UL);

    // A link whose stored name runs past the record, or a structure cut short, is refused.
    auto* lying = new WYRTObjectBody(static_cast<WORD>(0xFFAD));
    const WYRTObject lyingHolder = wy::RTAccess::Handle(lying);
    const std::string bad = internalLink("abc").substr(0, 8) + "ab";
    ASSERT_EQ(lying->Write(static_cast<unsigned long>(bad.size()), bad.data(), 0, 0), 0UL);
    EXPECT_EQ(thrown([&] { WYActiveObjectInternalLink(0, lying, nullptr); }), WYERR_RT_INVALID);
    EXPECT_EQ(thrown([&] { WYActiveObjectInternalLink(4, lying, nullptr); }), WYERR_RT_INVALID);
}
