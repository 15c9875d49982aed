// OLE objects copied from the rich text of one note record into another: the note record's OLE
// object and storage come along under a new name and survive a save, and every refusal or
// failure leaves the target note record and its rich text as they were.
#include "rtfixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace rt;

namespace {

const WYOLEGUID kClass = {0x00020906, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

std::string oleCopyBytes(const WYString& s) { return s.IsNull() ? std::string() : std::string(s.GetBuf(), s.GetBufLength()); }

// An OLE object: the begin record (flags 0xF2, clipboard format 3, a third name), a run before
// and after and the end.
std::string oleObject(const std::string& name) {
    const std::string className = "Sheet";
    const std::string begin = record(0xFFA7, le16(2) + le32(0xF2) + le16(3) + le16(unsigned(name.size())) +
                                                 le16(unsigned(className.size())) + le16(3) + name + className + "xyz");
    return begin + run("before") + run("after") + oleEnd();
}

class OLECopyTest : public RichTextTest {
protected:
    std::string directory() const {
        const std::string& ini = env_.iniPath();
        return ini.substr(0, ini.find_last_of('/') + 1);
    }

    std::string fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void SetUp() override {
        RichTextTest::SetUp();
        const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
        source_ = noteWith({{"Body", composite + reference(1) + run("s") + oleObject("EXT00042")}});
        const std::string path = directory() + "storage.bin";
        std::ofstream(path, std::ios::binary) << "the storage bytes";
        ASSERT_EQ(source_.CreateOLEObject(WYString(path.c_str()), kClass, 9, WYString("Body"), WYString("Chart"),
                                          WYString("EXT00042"), nullptr),
                  0UL);
        sourceText_ = bodyItem(source_);
        ASSERT_EQ(sourceText_.GetOLEObject(WYString("EXT00042"), &template_), 0UL);
        target_ = noteWith({{"Other", composite + reference(1) + run("ab")}});
        ASSERT_EQ(target_.GetItem(WYString("Other"), &targetText_), 0UL);
        ASSERT_EQ(targetText_.GetRichTextBody()->EnsureLoaded(), 0UL);
        before_ = textOf(targetText_);
    }

    void TearDown() override {
        template_ = WYRTOLEObject();
        sourceText_ = targetText_ = WYRichText();
        source_ = target_ = WYNote();
        RichTextTest::TearDown();
    }

    static std::string textOf(WYRichText& text) {
        WYString value;
        EXPECT_EQ(text.GetText(&value), 0UL);
        return oleCopyBytes(value);
    }

    WYRTCursor cursor() {
        for (const WYRTObject& child : children(top(targetText_.GetRichTextBody())))
            if (child.IsType(WYRTTYPE_STYLIZED_TEXT)) return cursorAt(child, 1, TRUE);
        ADD_FAILURE() << "no run";
        return WYRTCursor();
    }

    // The target has no OLE object and writes the records it had.
    void expectTargetUnchanged() {
        EXPECT_FALSE(target_.HasOLEObjects());
        EXPECT_FALSE(targetText_.HasOLEObjects());
        EXPECT_EQ(textOf(targetText_), before_);
        EXPECT_EQ(children(top(targetText_.GetRichTextBody())).size(), 2u);
    }

    WYNote source_, target_;
    WYRichText sourceText_, targetText_;
    WYRTOLEObject template_;
    std::string before_;
};

}  // namespace

TEST_F(OLECopyTest, CopyBringsTheNotesObjectAndStorageAndSurvivesASave) {
    WYRTCursor at = cursor();
    WYRTOLEObject made;
    ASSERT_EQ(targetText_.CreateOLEObject(template_, &at, &made), 0UL);
    const std::string name = oleCopyBytes(made.GetAttachmentName());
    ASSERT_EQ(name.size(), 8u);
    EXPECT_EQ(name.substr(0, 3), "EXT");
    EXPECT_EQ(name.find_first_not_of("0123456789", 3), std::string::npos);
    ASSERT_EQ(target_.Save(0), 0UL);
    // The begin record: flags 1, the template's clipboard format and class name, no third name;
    // the runs before and after the picture come along.
    const std::string written = writeBack(targetText_.GetRichTextBody());
    const std::string begin =
        le16(0xFFA7) + le16(31) + le16(2) + le32(1) + le16(3) + le16(8) + le16(5) + le16(0) + name + "Sheet";
    const std::size_t at0 = written.find(begin);
    ASSERT_NE(at0, std::string::npos);
    EXPECT_EQ(written.find(run("before") + run("after") + oleEnd(), at0), at0 + begin.size() + 1);
    const NOTEID id = static_cast<NOTEID>(target_.GetNoteID());
    targetText_ = WYRichText();
    target_ = WYNote();

    WYNote again = reopened(id);
    WYRichText text;
    ASSERT_EQ(again.GetItem(WYString("Other"), &text), 0UL);
    WYRTOLEObject shown;
    ASSERT_EQ(text.GetOLEObject(WYString(name.c_str()), &shown), 0UL);
    WYOLEObject entry;
    ASSERT_EQ(again.GetOLEObject(WYString(name.c_str()), &entry), 0UL);
    EXPECT_EQ(oleCopyBytes(entry.GetOLEUserType()), "Chart");
    EXPECT_EQ(oleCopyBytes(entry.GetFieldName()), "Other");
    WYOLEGUID id2{};
    ASSERT_EQ(entry.GetOLEClassID(&id2), 0UL);
    EXPECT_EQ(std::memcmp(&id2, &kClass, sizeof id2), 0);
    const std::string out = directory() + "copied.bin";
    ASSERT_EQ(entry.Detach(WYString(out.c_str())), 0UL);
    EXPECT_EQ(fileBytes(out), "the storage bytes");
    // The source keeps its own object under its own name.
    EXPECT_TRUE(source_.HasOLEObject(WYString("EXT00042")));
    EXPECT_FALSE(source_.HasOLEObject(WYString(name.c_str())));

    // A second copy into the same note record gets another name.
    WYRTCursor end;
    ASSERT_EQ(text.GetEndCursor(&end), 0UL);
    WYRTOLEObject second;
    ASSERT_EQ(text.CreateOLEObject(template_, &end, &second), 0UL);
    EXPECT_NE(oleCopyBytes(second.GetAttachmentName()), name);
    EXPECT_TRUE(again.HasOLEObject(second.GetAttachmentName()));
}

TEST_F(OLECopyTest, RefusalsAndFailuresLeaveTheTargetAsItWas) {
    struct Case {
        const char* what;
        const char* failing;  // engine call made to fail, or null
        unsigned long status;
    } cases[] = {
        {"storage cannot be read", "EngObjectOleExtract", ERR_CORRUPT},
        {"storage cannot be stored", "EngObjectOleCreate", ERR_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WYRTCursor at = cursor();
        EngTestFailCall(c.failing, 1, static_cast<STATUS>(c.status));
        EXPECT_EQ(targetText_.CreateOLEObject(template_, &at, nullptr), c.status);
        EngTestClearFailures();
        expectTargetUnchanged();
    }

    WYRTCursor at = cursor();
    EXPECT_EQ(targetText_.CreateOLEObject(WYRTOLEObject(), &at, nullptr), WYERR_INVALID_PARAMETER);
    expectTargetUnchanged();

    // A template that stands in no note record's rich text has no object to bring.
    WYRichText free(parsed(reference(1) + oleObject("EXT00042")));
    WYRTOLEObject loose;
    ASSERT_EQ(free.GetOLEObject(WYString("EXT00042"), &loose), 0UL);
    EXPECT_EQ(targetText_.CreateOLEObject(loose, &at, nullptr), WYWARN_NOT_FOUND);
    expectTargetUnchanged();

    // A template whose note record lost its object.
    ASSERT_EQ(source_.DeleteOLEObject(WYString("EXT00042"), 0), 0UL);
    EXPECT_NE(targetText_.CreateOLEObject(template_, &at, nullptr), 0UL);
    expectTargetUnchanged();
}

TEST_F(OLECopyTest, APlacementThatFailsTakesTheCopiedObjectAway) {
    // A cursor of another rich text cannot place the object: the copied object goes again.
    WYRTCursor elsewhere;
    ASSERT_EQ(sourceText_.GetEndCursor(&elsewhere), 0UL);
    EXPECT_NE(targetText_.CreateOLEObject(template_, &elsewhere, nullptr), 0UL);
    expectTargetUnchanged();
    EXPECT_TRUE(source_.HasOLEObject(WYString("EXT00042")));
}

// The name drawn for a copy, or for a new object from a file, is free among all the note
// record's attachments: a file attachment already bearing it makes the draw go on.
TEST_F(OLECopyTest, NewNamesPassOverTheNotesFileAttachments) {
    char taken[16];
    std::srand(77);
    std::snprintf(taken, sizeof taken, "EXT%05u", unsigned(std::rand()) % 32768);
    const std::string path = directory() + "plain.txt";
    std::ofstream(path, std::ios::binary) << "a file";
    ASSERT_EQ(target_.CreateAttachment(WYString(path.c_str()), WYString(taken), 0, nullptr), 0UL);

    std::srand(77);
    WYRTCursor at = cursor();
    WYRTOLEObject copy;
    ASSERT_EQ(targetText_.CreateOLEObject(template_, &at, &copy), 0UL);
    EXPECT_NE(oleCopyBytes(copy.GetAttachmentName()), taken);

    std::srand(77);
    const std::string file = directory() + "new.bin";
    std::ofstream(file, std::ios::binary) << "new storage";
    WYRTCursor end;
    ASSERT_EQ(targetText_.GetEndCursor(&end), 0UL);
    WYRTOLEObject made;
    ASSERT_EQ(targetText_.CreateOLEObject(WYString(file.c_str()), kClass, 9, WYString("Sheet"), WYString("Chart"), &end,
                                          WYString(""), &made),
              0UL);
    EXPECT_NE(oleCopyBytes(made.GetAttachmentName()), taken);
    ASSERT_EQ(target_.Save(0), 0UL);
    const std::string out = directory() + "plain.out";
    ASSERT_EQ(target_.Detach(WYString(taken), WYString(out.c_str())), 0UL);
    EXPECT_EQ(fileBytes(out), "a file");
}
