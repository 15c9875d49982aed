// Attachment hotspots made in place: the records of a new object (hotspot data, default icon,
// caption, end), free names for a taken one, refusals that leave the note record untouched, the
// forms for a note's attachment and for a copy of a hotspot, the files copied with the rich text
// into another note record, removal with the file, and graphics with their pictures.
#include "rtfixture.h"
#include "rtkinds.h"

#include <fstream>
#include <functional>

using namespace rt;

namespace {

// Maps a null string handle to "", so a missing name shows up as a failed comparison. The length
// is taken from the buffer length, so a zero byte inside the value does not cut it short.
std::string attachmentBytes(const WYString& s) { return s.IsNull() ? std::string() : std::string(s.GetBuf(), s.GetBufLength()); }

// Gives each test an open note record, note_, whose item "Body" holds one run "ab", and the handle
// text_ on that item. The tests insert objects between the two letters with cursor(), then check
// both sides of the result: attachmentCount() for the note's files, objectRecords() or writeBack
// for the records of the tree.
class RTAttachMakeTest : public RichTextTest {
protected:
    // Keeps the trailing slash, since the +1 steps past it: "/tmp/t/a.ini" gives "/tmp/t/".
    // Callers append a file name directly, and the refusal test passes the result itself as a path
    // that ends without a file name.
    std::string directory() const {
        const std::string& ini = env_.iniPath();
        return ini.substr(0, ini.find_last_of('/') + 1);
    }
    // Writes the bytes over whatever a file of that name held. Two calls with one name share one
    // path, so a test that needs both contents must attach the first before it writes the second.
    std::string diskFile(const std::string& name, const std::string& bytes) {
        const std::string path = directory() + name;
        // The stream is a temporary that is destroyed at the end of this statement, so the bytes
        // are flushed and the file is closed before the path is handed to the code under test.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    void SetUp() override {
        RichTextTest::SetUp();
        // The item value starts with its type as a 16-bit word, low byte first; the rich-text
        // records follow directly after it.
        const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
        note_ = noteWith({{"Body", composite + reference(1) + run("ab")}});
        text_ = bodyItem(note_);
        // Loads the records into the tree before the test body starts, because the helpers walk
        // and write back that tree. A fatal failure here makes the test framework skip the body.
        ASSERT_EQ(text_.GetRichTextBody()->EnsureLoaded(), 0UL);
    }
    void TearDown() override {
        // Members outlive TearDown, so both handles are emptied here by hand: first the rich text,
        // then the note record it belongs to, and both before the base class takes its environment
        // down.
        text_ = WYRichText();
        note_ = WYNote();
        RichTextTest::TearDown();
    }

    // A cursor after the first character of the body's run.
    WYRTCursor cursor() {
        // Looks at the direct children of the top container, so the caption run inside a hotspot
        // is not taken for body text. For the untouched body the cursor lies between "a" and "b";
        // after insertions it still uses the first run found.
        for (const WYRTObject& child : children(top(text_.GetRichTextBody())))
            if (child.IsType(WYRTTYPE_STYLIZED_TEXT)) return cursorAt(child, 1, TRUE);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and the caller gets an empty cursor.
        ADD_FAILURE() << "no run";
        return WYRTCursor();
    }

    // A note record without attachments answers with a nonzero status, which counts as 0 here.
    // Other failures of the listing read as 0 too, so a zero count alone does not tell the two
    // apart.
    unsigned long attachmentCount() {
        WYAttachmentArray all;
        const unsigned long status = note_.GetAttachments(&all);
        return status ? 0 : all.GetCount();
    }

    // The records the rich text writes, from the hotspot of the attachment object on.
    std::string objectRecords() {
        const std::string all = writeBack(text_.GetRichTextBody());
        // Searches the written bytes for A9 FF, the signature with its low byte first. The result
        // runs to the end of the stream, so it also holds the body text behind the object; with no
        // hotspot it is empty.
        const std::size_t at = all.find(le16(0xFFA9));
        return at == std::string::npos ? std::string() : all.substr(at);
    }

    WYNote note_;
    WYRichText text_;
};

// Follows one new object through three stages: the handle's answers, the exact bytes written for
// it, and the same object read from the stored note record. The font is changed in the first
// stage, so the byte comparison has to use the changed font ID.
TEST_F(RTAttachMakeTest, NewObjectHasItsRecordsAndIsBoundToTheNotesFile) {
    const std::string path = diskFile("report.txt", "the report");
    WYRTCursor at = cursor();
    WYRTAttachment made;
    ASSERT_EQ(text_.CreateAttachment(WYString(path.c_str()), &at, &made), 0UL);
    EXPECT_TRUE(note_.HasAttachment(WYString("report.txt")));
    EXPECT_EQ(attachmentBytes(made.GetAttachmentName()), "report.txt");
    EXPECT_EQ(attachmentBytes(made.GetFilename()), "report.txt");
    EXPECT_EQ(attachmentBytes(made.GetFilepath()), path);
    EXPECT_EQ(attachmentBytes(made.GetDisplayText()), " - report.txt");
    WYGraphic icon;
    ASSERT_EQ(made.GetGraphic(&icon), 0UL);
    WYBitmap bitmap;
    EXPECT_EQ(icon.GetBitmap(&bitmap), 0UL);
    EXPECT_EQ(icon.GetGraphicFormat(), 1);
    // The caption's font: the default run's, then bold over every run.
    EXPECT_EQ(made.GetDisplayTextFontStyle().GetFontID() & 0xFF00, 0UL);
    // This style has no font table of its own. The attached object can take it because its rich
    // text supplies a table; the free copy below has none to offer and refuses the same style.
    WYFontStyle bold(0x0A000001UL, static_cast<const WYFontTable*>(nullptr));
    ASSERT_EQ(bold.SetAttributes(1), 0UL);
    ASSERT_EQ(made.SetDisplayTextFontStyle(bold), 0UL);
    // The attributes are the second lowest byte of the font ID: 0x0A000101 >> 8 is 0x0A0001, and &
    // 0xFF leaves 1. The other bytes are not compared.
    EXPECT_EQ((made.GetDisplayTextFontStyle().GetFontID() >> 8) & 0xFF, 1UL);
    // A free copy lies in no rich text: its caption has no font table to name a face in.
    WYRTObject free;
    ASSERT_EQ(free.Copy(made), 0UL);
    EXPECT_EQ(WYRTAttachment(free).SetDisplayTextFontStyle(bold), WYERR_CORRUPT);
    EXPECT_EQ(thrown([&] { WYRTAttachment(free).GetDisplayTextFontStyle(); }), WYERR_CORRUPT);
    // Stores the object so that the last part of the test can open the note record by its ID and
    // read what really reached the database.
    ASSERT_EQ(note_.Save(0), 0UL);

    const std::string records = objectRecords();
    // Two zero-terminated names of 10 characters take 2 * (10 + 1) = 22 bytes. With the 12 bytes
    // in front of them (signature, length, type, a 32-bit field, data length) the record is 34
    // bytes long, the number expected in its length word.
    const std::string data = std::string("report.txt") + '\0' + "report.txt" + '\0';
    const DWORD boldID = static_cast<DWORD>(made.GetDisplayTextFontStyle().GetFontID());
    EXPECT_EQ(records.substr(0, 34), le16(0xFFA9) + le16(34) + le16(4) + le32(9) + le16(22) + data);
    // The icon: graphic (28), bitmap header (38), segment (526), colours (774), patterns (102).
    std::size_t at2 = 34;
    // These records have a 16-bit signature and a 32-bit length that counts the whole record,
    // header included, so adding the length lands on the next signature. The offset moves from 34
    // over 62, 100, 626 and 1400 to 1502.
    for (auto [signature, length] : std::vector<std::pair<unsigned, unsigned>>{
             {0x99, 28}, {0x95, 38}, {0x96, 526}, {0x97, 774}, {0x98, 102}}) {
        EXPECT_EQ(records.substr(at2, 6), le16(signature) + le32(length)) << std::hex << signature;
        at2 += length;
    }
    // The caption record has 4 bytes of signature and length, 4 of font ID and 13 characters. That
    // makes 21, and a zero byte brings it to the even 22. The first four bytes come from the
    // written() helper; the font ID is put in separately because it was set to bold.
    EXPECT_EQ(records.substr(at2, 8 + 13 + 1), written(" - report.txt").substr(0, 4) + le32(boldID) + " - report.txt" + '\0');
    at2 += 8 + 13 + 1;
    // The end record is just two bytes, the signature 0xAA and its own length 2.
    EXPECT_EQ(records.substr(at2, 2), (std::string{char(0xAA), char(2)}));
    // The object's size covers begin record, icon, caption and end record: the caption ends at
    // 1502 + 22 = 1524, and the end record makes it 1526.
    EXPECT_EQ(made.GetSize(), at2 + 2);

    // Saved and read again: the object, its icon and its caption parse back.
    const NOTEID id = static_cast<NOTEID>(note_.GetNoteID());
    // Opens the note record again by its ID, so the checks that follow go through a new handle and
    // not through the one that made the object.
    WYNote again = reopened(id);
    WYRichText reread = bodyItem(again);
    WYRTAttachment stored;
    ASSERT_EQ(reread.GetAttachment(WYString("report.txt"), &stored), 0UL);
    EXPECT_EQ(attachmentBytes(stored.GetDisplayText()), " - report.txt");
    WYGraphic storedIcon;
    ASSERT_EQ(stored.GetGraphic(&storedIcon), 0UL);
    EXPECT_EQ(storedIcon.GetBitmap(&bitmap), 0UL);
    const std::string out = directory() + "out.txt";
    WYAttachment file;
    ASSERT_EQ(stored.GetAttachment(&file), 0UL);
    // Detaching through the hotspot shows that the stored name still leads to the file's data, not
    // merely that the name was kept.
    ASSERT_EQ(stored.Detach(WYString(out.c_str())), 0UL);
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the report");
}

// The same path is attached three times. A taken name has its last character replaced by a digit,
// so "report.txt" becomes "report.tx1" and then "report.tx2", and the length stays the same.
TEST_F(RTAttachMakeTest, TakenNamesGetDigitsUnlessGivenExplicitly) {
    const std::string path = diskFile("report.txt", "r");
    for (const char* expected : {"report.txt", "report.tx1", "report.tx2"}) {
        WYRTCursor at = cursor();
        WYRTAttachment made;
        ASSERT_EQ(text_.CreateAttachment(WYString(path.c_str()), &at, &made), 0UL);
        EXPECT_EQ(attachmentBytes(made.GetAttachmentName()), expected);
        EXPECT_TRUE(note_.HasAttachment(WYString(expected)));
    }
    WYRTCursor at = cursor();
    WYRTAttachment refused;
    // With a name given explicitly there is no search for a free one: "report.tx1" is taken, so
    // the call fails instead of moving on to "report.tx3". The count of 3 afterwards shows that no
    // file was left behind.
    EXPECT_EQ(text_.CreateAttachment(WYString(path.c_str()), &at, WYString("report.tx1"), 1, &refused),
              WYERR_ITEM_EXISTS);
    EXPECT_TRUE(refused.IsNull());
    EXPECT_EQ(attachmentCount(), 3UL);
    // An explicit free name is used as it is.
    ASSERT_EQ(text_.CreateAttachment(WYString(path.c_str()), &at, WYString("other.txt"), 1, &refused), 0UL);
    EXPECT_EQ(attachmentBytes(refused.GetAttachmentName()), "other.txt");
    // The two names are independent: the attachment name is the one given, while the file name
    // still comes from the path.
    EXPECT_EQ(attachmentBytes(refused.GetFilename()), "report.txt");
}

// Runs the refused calls one after another on the same note record and compares the attachment
// count and the written tree after each one, so a leftover is reported under the case that caused
// it.
TEST_F(RTAttachMakeTest, RefusalsLeaveTheNoteAndTheTreeAsTheyWere) {
    const std::string path = diskFile("a.txt", "a");
    const std::string before = writeBack(text_.GetRichTextBody());
    struct Case {
        const char* what;
        // The call is kept as a function and made inside the loop, under the trace of its case.
        // Building the table creates nothing.
        std::function<unsigned long()> create;
        unsigned long status;
    };
    WYRTCursor at = cursor();
    const std::vector<Case> cases = {
        // The hotspot cannot be placed without a cursor: the file attached for it goes again.
        {"no cursor", [&] { return text_.CreateAttachment(WYString(path.c_str()), nullptr, nullptr); },
         WYERR_INVALID_PARAMETER},
        {"path without a file name", [&] { return text_.CreateAttachment(WYString(directory().c_str()), &at, nullptr); },
         WYERR_INVALID_PARAMETER},
        {"missing file", [&] { return text_.CreateAttachment(WYString((directory() + "none").c_str()), &at, nullptr); },
         0},
        {"empty hotspot", [&] { return text_.CreateAttachment(WYRTAttachment(), &at, nullptr); },
         WYERR_ATTACHMENT_UNINITIALIZED},
        {"empty attachment", [&] { return text_.CreateAttachment(WYAttachment(), &at, nullptr); },
         WYERR_ATTACHMENT_UNINITIALIZED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned long status = c.create();
        // A status of 0 in the table means that the exact error is left open, as for the missing
        // file: there it is enough that the call does not succeed.
        if (c.status)
            EXPECT_EQ(status, c.status);
        else
            EXPECT_NE(status, 0UL);
        EXPECT_EQ(attachmentCount(), 0UL);
        EXPECT_EQ(writeBack(text_.GetRichTextBody()), before);
    }
    // A rich text of no note record takes no attachment.
    WYRichTextBody* free = parsed(reference(1) + run("x"));
    // The cursor is null here as well, which alone gives WYERR_INVALID_PARAMETER in a rich text of
    // a note record. The different status shows that the missing note record is reported first.
    EXPECT_EQ(top(free).CreateAttachment(WYString(path.c_str()), nullptr, nullptr), WYERR_RT_EMBED_WITHOUT_NOTE);
}

// Covers the two forms that attach no new file: a hotspot for a file the note record already has,
// and a second hotspot made from an existing one.
TEST_F(RTAttachMakeTest, ObjectsForANotesAttachmentAndCopiesOfAHotspot) {
    const std::string path = diskFile("plan.txt", "p");
    WYAttachment file;
    // The file is attached through the note record alone, so at this point no hotspot in the rich
    // text shows it.
    ASSERT_EQ(note_.CreateAttachment(WYString(path.c_str()), &file), 0UL);
    WYRTCursor at = cursor();
    WYRTAttachment shown;
    ASSERT_EQ(text_.CreateAttachment(file, &at, &shown), 0UL);
    EXPECT_EQ(attachmentBytes(shown.GetAttachmentName()), "plan.txt");
    EXPECT_EQ(attachmentBytes(shown.GetFilepath()), path);
    // A copy of a hotspot is a second object naming the same file; the file is not copied.
    WYRTAttachment copy;
    ASSERT_EQ(text_.CreateAttachment(shown, &at, &copy), 0UL);
    EXPECT_TRUE(copy != shown);
    EXPECT_EQ(attachmentBytes(copy.GetAttachmentName()), "plan.txt");
    // Two hotspots now share one file. Code that removes a hotspot together with its data has to
    // reckon with such sharing.
    EXPECT_EQ(attachmentCount(), 1UL);
    // The container handle forwards the same call.
    WYRTContainer t = top(text_.GetRichTextBody());
    // The empty hotspot gives the same status as it does through the rich-text handle, so the
    // refusal is recognised here without a second insertion.
    EXPECT_EQ(t.CreateAttachment(WYRTAttachment(), &at, nullptr), WYERR_ATTACHMENT_UNINITIALIZED);
}

// Copies an item with two files into a note record that already has a "report.txt" of other
// content, then reads the data of each file to see that names and contents still belong together.
TEST_F(RTAttachMakeTest, CopiedRichTextBringsItsFilesUnderFreeNames) {
    WYRTCursor at = cursor();
    ASSERT_EQ(text_.CreateAttachment(WYString(diskFile("report.txt", "the report").c_str()), &at, nullptr), 0UL);
    ASSERT_EQ(text_.CreateAttachment(WYString(diskFile("plan.txt", "the plan").c_str()), &at, nullptr), 0UL);
    const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
    // The target's own item is called "Other", so the "Body" fetched later can only be the copy.
    WYNote target = noteWith({{"Other", composite + reference(1) + run("o")}});
    WYAttachment taken;
    // This overwrites the disk file that the source was made from. The source had attached it
    // before, so finding "the report" in the copy proves that the data came from the source note
    // record and not from the path.
    ASSERT_EQ(target.CreateAttachment(WYString(diskFile("report.txt", "someone else's").c_str()), &taken), 0UL);

    WYItem copied;
    ASSERT_EQ(target.CreateItem(text_, WYITEMOPTION_ADD_ANOTHER, &copied), 0UL);
    // The taken name gets a digit; the free one is kept; the source keeps its own files.
    EXPECT_TRUE(target.HasAttachment(WYString("report.tx1")));
    EXPECT_TRUE(target.HasAttachment(WYString("plan.txt")));
    EXPECT_EQ(attachmentCount(), 2UL);
    WYRichText copy;
    ASSERT_EQ(target.GetItem(WYString("Body"), &copy), 0UL);
    struct Shown {
        const char* name;
        const char* content;
    } shown[] = {{"report.tx1", "the report"}, {"plan.txt", "the plan"}};
    for (const Shown& c : shown) {
        SCOPED_TRACE(c.name);
        WYRTAttachment object;
        ASSERT_EQ(copy.GetAttachment(WYString(c.name), &object), 0UL);
        WYAttachment file;
        ASSERT_EQ(object.GetAttachment(&file), 0UL);
        // The copied hotspot must resolve to a file of the target. One still bound to the source
        // note record would give the right content but fail here.
        EXPECT_EQ(file.GetNote().GetBody(), target.GetBody());
        const std::string out = directory() + "out-" + c.name;
        ASSERT_EQ(object.Detach(WYString(out.c_str())), 0UL);
        std::ifstream in(out, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content);
    }
    // The other file of the name is untouched.
    const std::string out = directory() + "out-taken";
    // Reads the file that held the name first, to show that the copy neither replaced it nor
    // merged with it.
    ASSERT_EQ(target.Detach(WYString("report.txt"), WYString(out.c_str())), 0UL);
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
}

// The source has one file that could be copied and one that cannot be named in the target. The
// copy has to fail as a whole: no file added, no item left, the source unchanged.
TEST_F(RTAttachMakeTest, ACopyThatCannotNameAFileLeavesTheTargetsFilesAsTheyWere) {
    WYRTCursor at = cursor();
    const std::string path = diskFile("a.txt", "a");
    ASSERT_EQ(text_.CreateAttachment(WYString(path.c_str()), &at, nullptr), 0UL);
    // A one-character name with its nine one-digit names taken cannot be renamed.
    ASSERT_EQ(text_.CreateAttachment(WYString(path.c_str()), &at, WYString("b"), 1, nullptr), 0UL);
    const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
    WYNote target = noteWith({{"Other", composite + reference(1) + run("o")}});
    // Renaming replaces the last character by a digit. For "b" that leaves just "1" to "9", and
    // with those nine and "b" itself taken no name is free.
    for (const char* name : {"b", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        ASSERT_EQ(target.CreateAttachment(WYString(path.c_str()), WYString(name), 1, nullptr), 0UL);
    WYAttachmentArray before;
    ASSERT_EQ(target.GetAttachments(&before), 0UL);

    WYItem copied;
    EXPECT_EQ(target.CreateItem(text_, WYITEMOPTION_ADD_ANOTHER, &copied), WYERR_INVALID_PARAMETER);
    WYAttachmentArray after;
    ASSERT_EQ(target.GetAttachments(&after), 0UL);
    EXPECT_EQ(after.GetCount(), before.GetCount());
    // "a.txt" has a free name in the target, so it could have been copied. It must be gone as well
    // once the copy fails because of "b".
    EXPECT_FALSE(target.HasAttachment(WYString("a.txt")));
    // The rich text does not stay behind naming the target's own file "b".
    WYItem left;
    EXPECT_NE(target.GetItem(WYString("Body"), &left), 0UL);
    EXPECT_EQ(attachmentCount(), 2UL);
}

// Appending or inserting rich text (or one attachment object) of another note record brings the
// file along: the copy shows a file of its own note record that survives a save and a reopen.
TEST_F(RTAttachMakeTest, RichTextMovedIntoAnotherNoteBringsItsFiles) {
    WYRTCursor at = cursor();
    WYRTAttachment made;
    ASSERT_EQ(text_.CreateAttachment(WYString(diskFile("report.txt", "the report").c_str()), &at, &made), 0UL);
    const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
    struct Case {
        const char* how;
        // Each case is one way to bring the object over, taking the target as its argument. The
        // source objects text_ and made are captured by reference and serve all three cases.
        std::function<unsigned long(WYRichText&)> move;
    } cases[] = {
        {"append rich text", [&](WYRichText& target) { return target.Append(text_); }},
        {"insert rich text",
         [&](WYRichText& target) {
             // The insertion needs a position inside the target, so the cursor is built from the
             // target's own run, behind its single character "o".
             WYRTCursor there;
             for (const WYRTObject& child : children(top(target.GetRichTextBody())))
                 if (child.IsType(WYRTTYPE_STYLIZED_TEXT)) there = cursorAt(child, 1, FALSE);
             return target.Insert(text_, &there);
         }},
        {"append the object", [&](WYRichText& target) { return top(target.GetRichTextBody()).Append(made, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A new target for each case keeps "report.txt" free. In a shared target the second move
        // would find the name taken and give its file a digit.
        WYNote target = noteWith({{"Body", composite + reference(1) + run("o")}});
        WYRichText other = bodyItem(target);
        ASSERT_EQ(c.move(other), 0UL);
        EXPECT_TRUE(target.HasAttachment(WYString("report.txt")));
        ASSERT_EQ(target.Save(0), 0UL);
        const NOTEID id = target.GetNoteID();
        // Closing before the reopen makes the checks depend on what the save stored and not on the
        // open note record.
        target.Close();
        WYNote again = reopened(id);
        WYRichText shown = bodyItem(again);
        WYRTAttachment object;
        ASSERT_EQ(shown.GetAttachment(WYString("report.txt"), &object), 0UL);
        const std::string out = directory() + "out-moved";
        ASSERT_EQ(again.Detach(WYString("report.txt"), WYString(out.c_str())), 0UL);
        std::ifstream in(out, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the report");
    }
    // The source keeps its one file.
    EXPECT_EQ(attachmentCount(), 1UL);
}

// A move whose file cannot be named in the target leaves the target's files and text alone.
TEST_F(RTAttachMakeTest, AMoveThatCannotNameAFileLeavesTheTargetAsItWas) {
    WYRTCursor at = cursor();
    const std::string path = diskFile("b", "b");
    ASSERT_EQ(text_.CreateAttachment(WYString(path.c_str()), &at, WYString("b"), 1, nullptr), 0UL);
    const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
    WYNote target = noteWith({{"Body", composite + reference(1) + run("o")}});
    // The same ten names as in the item copy: "b" and each one-digit name that could replace it
    // are taken.
    for (const char* name : {"b", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        ASSERT_EQ(target.CreateAttachment(WYString(path.c_str()), WYString(name), 1, nullptr), 0UL);
    WYRichText other = bodyItem(target);
    // The target is loaded before its snapshot is taken, so both snapshots are written from a
    // loaded tree and a difference can only come from the append.
    ASSERT_EQ(other.GetRichTextBody()->EnsureLoaded(), 0UL);
    const std::string before = writeBack(other.GetRichTextBody());
    EXPECT_EQ(other.Append(text_), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(writeBack(other.GetRichTextBody()), before);
    WYAttachmentArray after;
    ASSERT_EQ(target.GetAttachments(&after), 0UL);
    // Ten is the number of files attached above, so the failed append has neither added nor
    // removed one.
    EXPECT_EQ(after.GetCount(), 10UL);
}

// Sets two operations side by side: copying a range that spans the object leaves the object out
// and the file in place, while removing the object itself takes the file out of the note record.
TEST_F(RTAttachMakeTest, RemovingTheObjectDeletesItsFileButACopyLeavesTheSourceAlone) {
    WYRTCursor at = cursor();
    WYRTAttachment made;
    ASSERT_EQ(text_.CreateAttachment(WYString(diskFile("gone.txt", "g").c_str()), &at, &made), 0UL);
    // A copy of the range holds no attachment object, and the file stays with the source.
    std::vector<WYRTObject> runs;
    for (const WYRTObject& child : children(top(text_.GetRichTextBody())))
        if (child.IsType(WYRTTYPE_STYLIZED_TEXT)) runs.push_back(child);
    // The new object has split the text, so there must be a run on either side of it. With a
    // single run the range below would not span the object, and its absence from the copy would
    // prove nothing.
    ASSERT_GE(runs.size(), 2UL);
    WYRichText part;
    ASSERT_EQ(text_.GetRichText(cursorAt(runs.front(), 1, FALSE), cursorAt(runs.back(), 1, TRUE), &part), 0UL);
    WYRTAttachment none;
    EXPECT_EQ(part.GetAttachment(WYString("gone.txt"), &none), WYWARN_NOT_FOUND);
    EXPECT_TRUE(note_.HasAttachment(WYString("gone.txt")));

    // Removes the object through its body and not through the rich-text handle. The file is gone
    // from the open note record directly afterwards, with no save in between.
    ASSERT_EQ(wy::RTAccess::Body(made)->RemoveAndClose(), 0UL);
    EXPECT_FALSE(note_.HasAttachment(WYString("gone.txt")));
    EXPECT_EQ(objectRecords(), "");
}

// Takes a hotspot with an icon and a caption of two runs through replacing, emptying and
// restoring, and checks that the parts return in the order icon, caption, end.
TEST_F(RTAttachMakeTest, CaptionAndIconAreReplaced) {
    const std::string data = std::string("f.txt") + '\0' + "f.txt" + '\0';
    WYRichTextBody* body = parsed(reference(1) + hotspotBegin(0xFFA9, 4, 9, data) + graphic() + run("a", 0x0B000002) +
                                  run("b") + hotspotEnd(0xAA) + run("x"));
    WYRTAttachment object;
    ASSERT_EQ(body->GetAttachment(WYString("f.txt"), &object), 0UL);
    EXPECT_EQ(attachmentBytes(object.GetDisplayText()), "ab");
    WYGraphic icon;
    ASSERT_EQ(object.GetGraphic(&icon), 0UL);

    // One run stays, with the font of the first run after the icon.
    ASSERT_EQ(object.SetDisplayText(WYString("new caption")), 0UL);
    EXPECT_EQ(attachmentBytes(object.GetDisplayText()), "new caption");
    std::string records = writeBack(body);
    // The helper supplies the expected signature and length, and the font ID is put in by hand:
    // 0x0B000002 is the font of run "a", the first after the icon. Run "b" must have disappeared.
    EXPECT_NE(records.find(written("new caption").substr(0, 4) + le32(0x0B000002) + "new caption"), std::string::npos);
    EXPECT_EQ(records.find(run("b")), std::string::npos);

    // Without a caption and an icon the object is its hotspot and end; both come back in place.
    ASSERT_EQ(object.SetDisplayText(WYString("")), 0UL);
    ASSERT_EQ(object.SetGraphic(WYGraphic()), 0UL);
    EXPECT_EQ(types(children(object)), std::vector<WYRTTYPE>{WYRTTYPE_HOTSPOT_END});
    EXPECT_EQ(object.GetGraphic(&icon), WYWARN_NOT_FOUND);
    WYRichTextBody* other = parsed(reference(1) + graphic() + run("y"));
    WYGraphic picture;
    for (const WYRTObject& child : children(top(other)))
        if (child.IsType(WYRTTYPE_GRAPHIC)) picture = child;
    ASSERT_EQ(object.SetGraphic(picture), 0UL);
    ASSERT_EQ(object.SetDisplayText(WYString("c")), 0UL);
    // The caption restored from nothing is a WYRTTYPE_COMPOSITE_DATA child, so code that looks for
    // the caption by the text-run type would miss it. Written and parsed again, it still reads as
    // "c".
    EXPECT_EQ(types(children(object)),
              (std::vector<WYRTTYPE>{WYRTTYPE_GRAPHIC, WYRTTYPE_COMPOSITE_DATA, WYRTTYPE_HOTSPOT_END}));
    records = writeBack(body);
    WYRTAttachment again;
    ASSERT_EQ(parsed(records)->GetAttachment(WYString("f.txt"), &again), 0UL);
    EXPECT_EQ(attachmentBytes(again.GetDisplayText()), "c");
    EXPECT_EQ(again.GetGraphic(&icon), 0UL);
}

// ---- Graphics -----------------------------------------------------------------------------------------

class GraphicTest : public RichTextTest {};

// Two graphics, one with a bitmap and one with a metafile, are read through their handles. The
// picture records belong to the graphic, so neither the top level nor a cursor search shows them
// separately.
TEST_F(GraphicTest, PictureIsFoundThroughTheGraphicOnly) {
    // The fields take 2 + 2 + 12 + 2 + 2 + 2 = 22 bytes, and the 6-byte header makes the usual 28.
    // The second graphic in the stream has the word 0 and the byte 0xFE where this one has 1 and
    // 0x01. In 0xFE just the lowest bit is clear, so a test for a nonzero byte would give the
    // wrong answer there.
    std::string fields = le16(640) + le16(480) + zeros(12) + le16(1) + std::string{char(2), char(0x01)} + zeros(2);
    const std::string stream = reference(1) + longRecord(0x99, fields) + bitmapHeader(1, 0, 0) + bitmapSegment() +
                               run("x") + longRecord(0x99, le16(1) + le16(2) + zeros(12) + le16(0) +
                                                              std::string{char(3), char(0xFE)} + zeros(2)) +
                               metafileHeader(0x9F, 1) + metafileSegment(0x9B);
    WYRichTextBody* body = parsed(stream);
    std::vector<WYGraphic> graphics;
    for (const WYRTObject& child : children(top(body)))
        if (child.IsType(WYRTTYPE_GRAPHIC)) graphics.push_back(child);
    ASSERT_EQ(graphics.size(), 2u);
    // Starts at a value that neither graphic yields, so the first check also proves that the call
    // stored the flag.
    int flag = -1;
    EXPECT_EQ(graphics[0].GetDestinationWidth(&flag), 640UL);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(graphics[0].GetDestinationHeight(&flag), 480UL);
    EXPECT_TRUE(graphics[0].IsResized());
    EXPECT_EQ(graphics[0].GetGraphicFormat(), 2);
    EXPECT_EQ(graphics[1].GetDestinationWidth(&flag), 1UL);
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(graphics[1].IsResized());
    EXPECT_EQ(thrown([&] { graphics[0].GetDestinationWidth(nullptr); }), WYERR_NULL_POINTER);

    WYBitmap bitmap;
    WYMetafile metafile;
    EXPECT_EQ(graphics[0].GetBitmap(&bitmap), 0UL);
    // Asking for the other kind of picture is a warning, not an exception, and leaves the result
    // handle null.
    EXPECT_EQ(graphics[0].GetMetafile(&metafile), WYWARN_NOT_FOUND);
    EXPECT_TRUE(metafile.IsNull());
    EXPECT_EQ(graphics[1].GetMetafile(&metafile), 0UL);
    EXPECT_TRUE(metafile.IsType(WYRTTYPE_WIN_METAFILE));
    // Searches of the rich text find graphics as a whole, never what they hold.
    WYRichText handle(body);
    WYRTCursor c;
    ASSERT_EQ(handle.GetCursor(&c), 0UL);
    EXPECT_EQ(c.GotoFirst(WYRTTYPE_BITMAP), WYWARN_NOT_FOUND);
    ASSERT_EQ(handle.GetCursor(&c), 0UL);
    EXPECT_EQ(c.GotoFirst(WYRTTYPE_GRAPHIC), 0UL);
    // Parsing, the lookups and the searches must not alter the records: the tree writes back the
    // same bytes it was read from.
    EXPECT_EQ(writeBack(body), stream);
}

// Uses the run "x", the last child, as an object of the wrong kind. The handle constructor reports
// the mismatch by throwing, whereas CopyFrom on the body returns a status.
TEST_F(GraphicTest, HandlesAndCopiesCheckTheKind) {
    WYRichTextBody* body = parsed(reference(1) + graphic() + run("x"));
    const std::vector<WYRTObject> all = children(top(body));
    WYGraphic g;
    for (const WYRTObject& child : all)
        if (child.IsType(WYRTTYPE_GRAPHIC)) g = child;
    ASSERT_FALSE(g.IsNull());
    EXPECT_EQ(thrown([&] { WYGraphic bad(all.back()); }), WYERR_CONVERSION);
    EXPECT_EQ(thrown([&] { WYGraphic().GetGraphicFormat(); }), WYERR_OBJECT_NOT_INITIALIZED);
    auto* graphicBody = static_cast<WYGraphicBody*>(wy::RTAccess::Body(g));
    EXPECT_EQ(graphicBody->CopyFrom(wy::RTAccess::Body(all.back()), WYRTCOPYOPTIONS_DEEP), WYERR_INAPPROPRIATE);
    WYRTObject copy;
    ASSERT_EQ(copy.Copy(g), 0UL);
    EXPECT_TRUE(copy.IsType(WYRTTYPE_GRAPHIC));
    // Equal sizes show that the copy took the picture records along and not just the graphic's own
    // record.
    EXPECT_EQ(copy.GetSize(), g.GetSize());
}

}  // namespace

namespace {

// Builds each kind of hotspot around the same graphic, writes it and parses it back. The errors
// and the change from text to graphic on an existing popup follow after the loop.
TEST_F(GraphicTest, HotspotsAroundAGraphicWriteAndReadBack) {
    // The segment carries the bytes "px", so the search for this string in the written records
    // compares picture data as well as headers.
    const std::string picture = longRecord(0x99, le16(5) + zeros(20)) + bitmapHeader(1, 0, 0) + bitmapSegment("px");
    WYRichTextBody* source = parsed(reference(1) + picture + run("x"));
    WYGraphic g;
    for (const WYRTObject& child : children(top(source)))
        if (child.IsType(WYRTTYPE_GRAPHIC)) g = child;
    ASSERT_FALSE(g.IsNull());

    struct Case {
        const char* what;
        std::function<WYHotspot()> make;
        WYRTTYPE type;
    };
    const std::vector<Case> cases = {
        {"text popup", [&] { return WYHotspot(WYTextPopup(WYString("pop"), g)); }, WYRTTYPE_TEXT_POPUP},
        {"formula popup", [&] { return WYHotspot(WYFormulaPopup(WYFormula("1"), g)); }, WYRTTYPE_FORMULA_POPUP},
        {"URL link", [&] { return WYHotspot(WYURLLink(WYString("http://x"), g)); }, WYRTTYPE_URL_LINK},
        {"formula action", [&] { return WYHotspot(WYActionHotspot(WYFormula("1"), g)); }, WYRTTYPE_ACTION_HOTSPOT},
        {"script action", [&] { return WYHotspot(WYActionHotspot(WYMivoraScript(WYString("Sub Go")), g)); },
         WYRTTYPE_ACTION_HOTSPOT},
        {"one action", [&] { return WYHotspot(WYActionHotspot(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88), g)); },
         WYRTTYPE_ACTION_HOTSPOT},
        {"action list",
         [&] {
             WYSimpleActions list;
             // The lambda returns a hotspot, so a fatal assertion would not compile here; a failed
             // append is recorded and the case goes on.
             EXPECT_EQ(list.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88)), 0UL);
             return WYHotspot(WYActionHotspot(list, g));
         },
         WYRTTYPE_ACTION_HOTSPOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WYHotspot hotspot = c.make();
        const std::string records = writtenInRichText(hotspot);
        // The begin record, the copied picture byte for byte, the end.
        const std::size_t at = records.find(picture);
        ASSERT_NE(at, std::string::npos);
        // Whatever follows the picture must be exactly the end record, which rules out a text run
        // left between the two.
        EXPECT_EQ(records.substr(at + picture.size()), hotspotEnd(0xAE));
        WYRichTextBody* again = parsed(reference(1) + records + run(""));
        WYRTObject parsedHotspot;
        for (const WYRTObject& child : children(top(again)))
            if (child.IsType(c.type)) parsedHotspot = child;
        ASSERT_FALSE(parsedHotspot.IsNull());
        // The graphic is the single child; the end record is not listed, unlike in an attachment
        // object, whose children finish with WYRTTYPE_HOTSPOT_END.
        EXPECT_EQ(types(children(parsedHotspot)), std::vector<WYRTTYPE>{WYRTTYPE_GRAPHIC});
    }

    // The code's own checks come first; a null graphic is refused.
    EXPECT_EQ(thrown([&] { WYActionHotspot(WYFormula(), g); }), 0xC0000019UL);
    EXPECT_EQ(thrown([&] { WYActionHotspot(WYMivoraScript(), g); }), 0xC0000017UL);
    EXPECT_EQ(thrown([] { WYActionHotspot(WYFormula("1"), WYGraphic()); }), WYERR_NULL_POINTER);
    WYActionHotspot action(WYFormula("1"), g);
    EXPECT_EQ(action.GetActionType(), WYACTIONTYPE_FORMULA);
    // The hotspot holds its own copy of the graphic, which is why the same g can serve each case
    // above and stay in its source rich text.
    EXPECT_TRUE(children(action)[0] != g);

    // An existing hotspot's text gives way to the graphic; a null graphic changes nothing.
    WYTextPopup popup(WYString("pop"), WYString("click"));
    EXPECT_EQ(popup.SetValue(WYGraphic()), WYERR_NULL_POINTER);
    // The refused call must not have removed the old text first: the popup still has its run and
    // no graphic.
    EXPECT_EQ(types(children(popup)), std::vector<WYRTTYPE>{WYRTTYPE_STYLIZED_TEXT});
    ASSERT_EQ(popup.SetValue(g), 0UL);
    EXPECT_EQ(types(children(popup)), std::vector<WYRTTYPE>{WYRTTYPE_GRAPHIC});
    EXPECT_TRUE(children(popup)[0] != g);
}

}  // namespace
