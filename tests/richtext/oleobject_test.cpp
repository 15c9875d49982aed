// Embedded-object hotspots and OLE objects of rich text: their records read through the
// handles and written back byte for byte, their setters, stored lengths that lie, the end
// record, and new OLE objects placed for a file or for an OLE object the note record holds.
#include "rtfixture.h"
#include "rtkinds.h"
#include "rtobjects.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace rt;

namespace {

const WYOLEGUID kOleClass = {0x00020906, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// An item value starts with its two-byte type word, low byte first; the tests put it in front of
// the records they give to noteWith.
const std::string kComposite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};

// The length comes from the string itself, so zero bytes inside survive, and a null string
// compares as empty instead of having its buffer read.
std::string oleObjectBytes(const WYString& s) { return s.IsNull() ? std::string() : std::string(s.GetBuf(), s.GetBufLength()); }

// Reaches the protected record operations of an embedded object.
struct Embedded : WYRTEmbeddedObject {
    // Takes an object of whatever type without a check, which lets a test wrap any child and reach
    // the protected calls; the assignment brought in below does check.
    explicit Embedded(const WYRTObject& o) : WYRTEmbeddedObject(o) {}
    using WYRTEmbeddedObject::GetData;
    using WYRTEmbeddedObject::GetHotspotFlags;
    using WYRTEmbeddedObject::GetHotspotType;
    using WYRTEmbeddedObject::SetData;
    using WYRTEmbeddedObject::SetHotspotFlags;
    using WYRTEmbeddedObject::SetHotspotType;
    using WYRTEmbeddedObject::operator=;
};

// An OLE begin record: flags, clipboard format, the three names, and bytes behind them.
std::string oleBegin(std::uint32_t flags, unsigned format, const std::string& name, const std::string& className,
                     const std::string& third = "", const std::string& further = "", long storedLength = -1) {
    // The three lengths stand together ahead of the three names, and the names carry no
    // terminators, so a reader can split them only by those lengths. The fixed part is 18 bytes: 4
    // of record header, 2 + 4 + 2 for the leading word, flags and format, and 6 for the lengths. A
    // storedLength other than the default lets a test write a length field that disagrees with the
    // bytes.
    return record(0xFFA7,
                  le16(2) + le32(flags) + le16(format) + le16(unsigned(name.size())) +
                      le16(unsigned(className.size())) + le16(unsigned(third.size())) + name + className + third +
                      further,
                  storedLength);
}

std::string picture() { return graphic() + bitmapHeader(1, 0, 0) + bitmapSegment("px"); }

class OLEObjectTest : public RichTextTest {
protected:
    // Keeps the slash, so callers append a bare file name. Without a slash in the path, npos + 1
    // wraps to 0 and the result is empty, which makes the names relative to the working directory.
    std::string directory() const {
        const std::string& ini = env_.iniPath();
        return ini.substr(0, ini.find_last_of('/') + 1);
    }

    static std::string fileBytes(const std::string& path) {
        // A file that cannot be opened reads as an empty string, so a missing file shows up as a
        // failed comparison in the test that asked for it.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The first object of the type at the top of a parsed rich text.
    template <class Handle>
    Handle firstOf(WYRichTextBody* body, WYRTTYPE type) {
        // Looks only at the direct children of the top, not inside them. A miss is recorded as a
        // failure but does not stop the test, which goes on with a default handle.
        for (const WYRTObject& child : children(top(body)))
            if (child.IsType(type)) return Handle(child);
        ADD_FAILURE() << "none of type " << type;
        return Handle();
    }

    WYRTCursor cursorIn(WYRichText& text) {
        // The item needs a text run at its top level; the tests that call this build theirs with
        // run("ab"). Otherwise a failure is recorded and a default cursor comes back.
        for (const WYRTObject& child : children(top(text.GetRichTextBody())))
            if (child.IsType(WYRTTYPE_STYLIZED_TEXT)) return cursorAt(child, 1, TRUE);
        ADD_FAILURE() << "no run";
        return WYRTCursor();
    }
};

}  // namespace

// ---- Embedded objects ---------------------------------------------------------------------------------

TEST_F(OLEObjectTest, EmbeddedObjectDataFollowTheLengthFieldAndSettersKeepTheRecordWhole) {
    // Length 20 (eight data bytes), a data-length field of 5.
    const std::string begin = record(0xFFA9, le16(4) + le32(9) + le16(5) + std::string("abc\0abc\0", 8));
    const std::string stream = begin + graphic() + run(" - abc") + hotspotEnd(0xAA) + run("x");
    WYRichTextBody* body = parsed(stream);
    // The parser presents this record as an attachment. Embedded wraps the same underlying object,
    // so changes made through it appear when the body is written back.
    Embedded object(firstOf<WYRTAttachment>(body, WYRTTYPE_ATTACHMENT));
    EXPECT_EQ(object.GetClassID(), WYCLASSID_WYRTEMBEDDEDOBJECT);
    unsigned short size = 0;
    char* data = nullptr;
    ASSERT_EQ(object.GetData(&size, &data), 0UL);
    // The size handed out is the record length less its 12 fixed bytes, 20 - 12 = 8, and not the 5
    // in the data-length field. The explicit 8 in the expected string keeps the zero bytes, at
    // which a plain literal would end.
    EXPECT_EQ(std::string(data, size), std::string("abc\0abc\0", 8));
    // GetData hands over a malloc buffer that the caller has to free.
    std::free(data);
    EXPECT_EQ(object.GetHotspotType(), 4u);
    EXPECT_EQ(object.GetHotspotFlags(), 9UL);
    EXPECT_EQ(writeBack(body), stream);

    // Refused changes leave the record as it was.
    EXPECT_EQ(object.SetData(0, 0, data), 0xC0000019UL);
    EXPECT_EQ(object.SetData(3, 3, nullptr), 0xC0000019UL);
    EXPECT_EQ(writeBack(body), stream);

    char six[] = "qwerty";
    // The two numbers go to different places: 6 is how many bytes are stored, 4 is only what the
    // data-length field will say. The terminator of the array is not among the six.
    ASSERT_EQ(object.SetData(6, 4, six), 0UL);
    ASSERT_EQ(object.GetData(&size, &data), 0UL);
    EXPECT_EQ(std::string(data, size), "qwerty");
    std::free(data);
    EXPECT_EQ(object.SetHotspotFlags(9), 0UL);
    ASSERT_EQ(object.SetHotspotType(7), 0UL);
    // Six data bytes behind the 12 fixed ones make the record length 18, down from 20. The type is
    // now 7, the flags are still 9 and the data-length field holds the 4 given to SetData.
    EXPECT_EQ(writeBack(body).substr(0, 18), le16(0xFFA9) + le16(18) + le16(7) + le32(9) + le16(4) + "qwerty");

    // The assignment checks the type, the converting constructor does not.
    EXPECT_NO_THROW(object = WYRTObject());
    // A null object passes the type check and empties the handle; the run assigned next is not
    // null and has the wrong type, so it throws.
    EXPECT_TRUE(object.IsNull());
    const WYRTObject run0 = children(top(body)).back();
    EXPECT_EQ(thrown([&] { object = run0; }), 0xC0000021UL);
    EXPECT_FALSE(Embedded(run0).IsNull());
}

TEST_F(OLEObjectTest, EmbeddedObjectLengthsThatLieGiveAClearStatus) {
    struct Case {
        const char* what;
        long storedLength;
    };
    for (const Case& c : {Case{"below the fixed part", 8}, Case{"past the record", 40}}) {
        SCOPED_TRACE(c.what);
        // The record really holds 4 + 8 + 4 = 16 bytes. A stored length of 8 ends inside the
        // 12-byte fixed part, and 40 reaches 24 bytes beyond the record.
        const std::string begin = record(0xFFA9, le16(4) + le32(9) + le16(4) + std::string("a\0a\0", 4), c.storedLength);
        unsigned long status = 0;
        WYRichTextBody* body = parsed(begin + hotspotEnd(0xAA), &status);
        if (status) continue;  // the parser may refuse the record itself
        Embedded object(firstOf<WYRTAttachment>(body, WYRTTYPE_ATTACHMENT));
        // Both outputs start with values that are neither zero nor null, so the checks below prove
        // that a failing GetData resets them. The made-up pointer is only compared, not followed
        // or freed.
        unsigned short size = 1;
        char* data = reinterpret_cast<char*>(1);
        EXPECT_EQ(object.GetData(&size, &data), 0xC000009DUL);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(data, nullptr);
    }
}

// ---- OLE objects read and written ---------------------------------------------------------------------

TEST_F(OLEObjectTest, ParsedObjectsWriteBackAsReadWhateverTheyHold) {
    const std::string begin = oleBegin(0xF1, 3, "EXT00001", "Sheet", "3rd", "tail");
    struct Case {
        const char* what;
        std::string inside;
    };
    const Case cases[] = {
        {"runs around a picture", run("a") + picture() + run("b")},
        {"a picture first", picture() + run("b")},
        {"a third run and a second picture", run("a") + picture() + run("b") + run("c") + picture()},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stray end record outside the object stays where it was.
        const std::string stream = run("s") + begin + c.inside + oleEnd() + oleEnd() + run("t");
        // The first end record closes the object and the second has nothing left to close, which
        // is why the size checked below counts just one of them.
        WYRichTextBody* body = parsed(stream);
        EXPECT_EQ(writeBack(body), stream);
        WYRTOLEObject ole = firstOf<WYRTOLEObject>(body, WYRTTYPE_OLE_OBJECT);
        EXPECT_EQ(ole.GetSize(), begin.size() + c.inside.size() + oleEnd().size());
        // Nothing inside is found from the object; the object is found from outside.
        WYRTObject found;
        EXPECT_EQ(wy::RTAccess::Body(ole)->IsType(WYRTTYPE_OLE_OBJECT), 1);
        // A search started at the object looks only at what it contains, so it does not report the
        // object itself.
        EXPECT_EQ(static_cast<WYRTOLEObjectBody*>(wy::RTAccess::Body(ole))->FindFirst(WYRTTYPE_OLE_OBJECT, &found),
                  WYWARN_NOT_FOUND);
        EXPECT_EQ(topBody(body)->FindFirst(WYRTTYPE_OLE_OBJECT, &found), 0UL);
        // The search from the top does not go down into the object: a picture inside it stays
        // hidden, even in the cases that hold one or two.
        EXPECT_EQ(topBody(body)->FindFirst(WYRTTYPE_GRAPHIC, &found), WYWARN_NOT_FOUND);
    }
}

TEST_F(OLEObjectTest, FieldsNamesAndFlagsReadAndChange) {
    const std::string stream = oleBegin(0xF1, 3, "EXT00001", "Sheet", "3rd", "tail") + run("a") + picture() +
                               run("b") + oleEnd();
    WYRichTextBody* body = parsed(stream);
    WYRTOLEObject ole = firstOf<WYRTOLEObject>(body, WYRTTYPE_OLE_OBJECT);
    EXPECT_EQ(ole.GetClassID(), WYCLASSID_WYRTOLEOBJECT);
    EXPECT_EQ(oleObjectBytes(ole.GetAttachmentName()), "EXT00001");
    EXPECT_EQ(oleObjectBytes(ole.GetOLEClassName()), "Sheet");
    EXPECT_EQ(ole.GetOLEClipboardFormat(), 3u);
    EXPECT_EQ(ole.GetOLEObjectType(), 1u);
    // With each getter giving 0 or 1, the sum is 4 only if all four flags are set, as the high
    // digit F of 0xF1 has them.
    EXPECT_EQ(ole.GetNewObjectFlag() + ole.GetPastedFlag() + ole.GetSaveWhenChangedFlag() + ole.GetNoVisualizeFlag(),
              4);
    WYGraphic shown;
    ASSERT_EQ(ole.GetGraphic(&shown), 0UL);
    EXPECT_FALSE(shown.IsNull());
    EXPECT_EQ(ole.GetGraphic(nullptr), 0xC0000017UL);

    ASSERT_EQ(ole.SetOLEObjectType(2), 0UL);
    EXPECT_EQ(ole.GetOLEObjectType(), 2u);
    ASSERT_EQ(ole.SetOLEObjectType(3), 0UL);
    // 3 is the last type accepted and 4 the first refused. Neither this value nor the refused
    // format 5 may leave a trace in the record compared at the end.
    EXPECT_EQ(ole.SetOLEObjectType(4), 0xC0000019UL);
    EXPECT_EQ(ole.SetOLEClipboardFormat(5), 0xC0000019UL);
    ASSERT_EQ(ole.SetOLEClipboardFormat(9), 0UL);
    ASSERT_EQ(ole.SetPastedFlag(0), 0UL);
    ASSERT_EQ(ole.SetOLEClassName(WYString("Workbook")), 0UL);
    EXPECT_EQ(oleObjectBytes(ole.GetOLEClassName()), "Workbook");
    // Flags 0xF1 became 0xDA; the third name and the bytes behind the names stay.
    std::string rewritten = oleBegin(0xDA, 9, "EXT00001", "Workbook", "3rd", "tail");
    // The new record is 18 + 8 + 8 + 3 + 4 = 41 bytes long, so the last byte here is the padding
    // behind it and "tail" is not touched. In the flags, the high digit went from F to D, the bit
    // 0x20 cleared by SetPastedFlag(0); the low digit A shows that type 3 is not stored as a plain
    // 3.
    rewritten.back() = '\0';  // a rewritten record of odd length is padded with a zero byte
    const std::string expected = rewritten + run("a") + picture() + run("b") + oleEnd();
    EXPECT_EQ(writeBack(body), expected);
}

TEST_F(OLEObjectTest, NameLengthsThatLieGiveAClearStatusAndChangeNothing) {
    struct Case {
        const char* what;
        long storedLength;
        unsigned nameLength;
    };
    for (const Case& c : {Case{"record shorter than its fixed part", 10, 8}, Case{"names past the record", -1, 60}}) {
        SCOPED_TRACE(c.what);
        // The true length is 18 + 8 = 26. In the first case the length field says 10, less than
        // the fixed 18; in the second the record length is right, but a name of 60 would end at
        // 78.
        const std::string begin = record(0xFFA7, le16(2) + le32(1) + le16(9) + le16(c.nameLength) + le16(0) + le16(0) +
                                                     "EXT00001", c.storedLength);
        unsigned long status = 0;
        WYRichTextBody* body = parsed(begin + oleEnd(), &status);
        if (status) continue;
        WYRTOLEObject ole = firstOf<WYRTOLEObject>(body, WYRTTYPE_OLE_OBJECT);
        // The getter returns a string and has no room for a status, so it throws the same code
        // that the setters return.
        EXPECT_EQ(thrown([&] { ole.GetAttachmentName(); }), 0xC000009DUL);
        EXPECT_EQ(ole.SetOLEClassName(WYString("X")), 0xC000009DUL);
        // The flags lie ahead of the false lengths, yet changing them is refused too: a setter
        // does not rewrite a record whose lengths do not add up.
        EXPECT_EQ(ole.SetNewObjectFlag(1), 0xC000009DUL);
        EXPECT_EQ(writeBack(body), begin + oleEnd());
    }
}

TEST_F(OLEObjectTest, EndRecordsAreMadeCopiedAndTypeChecked) {
    // The constructor argument decides whether a record is made: 0 leaves the handle null, 1 gives
    // a free-standing end record.
    const WYRTOLEObjectEnd none(0);
    EXPECT_TRUE(none.IsNull());
    const WYRTOLEObjectEnd made(1);
    EXPECT_EQ(made.GetClassID(), WYCLASSID_WYRTOLEOBJECTEND);
    WYRichTextBody* body = parsed(run("a"));
    WYRTObject copy;
    ASSERT_EQ(wy::RTAccess::CopyRTObject(copy, made, WYRTCOPYOPTIONS_DEEP), 0UL);
    for (const WYRTObject* end : {static_cast<const WYRTObject*>(&made), static_cast<const WYRTObject*>(&copy)}) {
        WYRTObjectBody* b = wy::RTAccess::Body(*end);
        std::string bytes(8, '\0');
        ASSERT_EQ(b->Read(8, &bytes[0], 0), 0UL);
        // The bytes are the signature 0xFFA8 and the length 8, both low byte first, then four
        // zeros. The length counts its own four header bytes, and the deep copy must give the same
        // eight.
        EXPECT_EQ(bytes, std::string("\xA8\xFF\x08\x00\x00\x00\x00\x00", 8));
        EXPECT_EQ(b->GetSize(), 8UL);
    }
    // A wrong type is reported in two ways: the handle's constructor throws 0xC0000021, while
    // CopyFrom on the body returns 0xC0000023.
    EXPECT_EQ(thrown([&] { WYRTOLEObjectEnd bad(children(top(body)).front()); }), 0xC0000021UL);
    EXPECT_EQ(static_cast<WYRTOLEObjectEndBody*>(wy::RTAccess::Body(made))
                  ->CopyFrom(wy::RTAccess::Body(children(top(body)).front()), WYRTCOPYOPTIONS_DEEP),
              0xC0000023UL);
}

// ---- New OLE objects ------------------------------------------------------------------------------------

TEST_F(OLEObjectTest, AnObjectForAFileBringsItsStorageAndTheBuiltInPictureAndSurvivesASave) {
    WYNote note = noteWith({{"Body", kComposite + reference(1) + run("ab")}});
    WYRichText text = bodyItem(note);
    const std::string path = directory() + "sheet.bin";
    std::ofstream(path, std::ios::binary) << "sheet bytes";
    WYRTCursor at = cursorIn(text);
    WYRTOLEObject made;
    ASSERT_EQ(text.CreateOLEObject(WYString(path.c_str()), kOleClass, 3, WYString("Sheet"), WYString("Chart"), &at,
                                   WYString(""), &made),
              0UL);
    const std::string name = oleObjectBytes(made.GetAttachmentName());
    ASSERT_EQ(name.size(), 8u);
    EXPECT_EQ(name.substr(0, 3), "EXT");
    EXPECT_EQ(made.GetOLEClipboardFormat(), 3u);  // the format given is the one written
    EXPECT_EQ(made.GetOLEObjectType(), 1u);
    EXPECT_EQ(oleObjectBytes(made.GetOLEClassName()), "Sheet");
    WYGraphic picture;
    ASSERT_EQ(made.GetGraphic(&picture), 0UL);
    ASSERT_FALSE(picture.IsNull());
    // The order counts as well as the kinds: the metafile comes first, then the bitmap. The same
    // list is expected again after the save.
    EXPECT_EQ(types(children(picture)), (std::vector<WYRTTYPE>{WYRTTYPE_WIN_METAFILE, WYRTTYPE_BITMAP}));
    // A name the note record already uses is refused and nothing is added.
    WYRTOLEObject again;
    // The format 9 is a valid one, so the name in use is the only reason for this refusal; in the
    // next call the format 5 is the only one.
    EXPECT_EQ(text.CreateOLEObject(WYString(path.c_str()), kOleClass, 9, WYString("Sheet"), WYString("Chart"), &at,
                                   WYString(name.c_str()), &again),
              0xC0000041UL);
    EXPECT_EQ(text.CreateOLEObject(WYString(path.c_str()), kOleClass, 5, WYString("Sheet"), WYString("Chart"), &at,
                                   WYString(""), &again),
              0xC0000019UL);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = static_cast<NOTEID>(note.GetNoteID());
    // The object, its text and the note are let go from the inside out, so that the checks below
    // look at what Save stored. The note ID had to be taken before this.
    made = WYRTOLEObject();
    text = WYRichText();
    note = WYNote();

    WYNote reread = reopened(id);
    WYRichText stored = bodyItem(reread);
    WYRTOLEObject shown;
    ASSERT_EQ(stored.GetOLEObject(WYString(name.c_str()), &shown), 0UL);
    ASSERT_EQ(shown.GetGraphic(&picture), 0UL);
    EXPECT_EQ(types(children(picture)), (std::vector<WYRTTYPE>{WYRTTYPE_WIN_METAFILE, WYRTTYPE_BITMAP}));
    // What was read is written back as it was.
    const std::string first = writeBack(stored.GetRichTextBody());
    EXPECT_EQ(writeBack(richTextOf(reread)), first);
    WYOLEObject entry;
    // The rich text object leads to the note's entry of the same name, which holds the user type
    // "Chart" given at creation; the class name "Sheet" was read from the rich text record above.
    ASSERT_EQ(shown.GetOLEObject(&entry), 0UL);
    EXPECT_EQ(oleObjectBytes(entry.GetOLEUserType()), "Chart");
    const std::string out = directory() + "out.bin";
    ASSERT_EQ(shown.Detach(WYString(out.c_str())), 0UL);
    EXPECT_EQ(fileBytes(out), "sheet bytes");

    // Deleting the object through its rich text deletes the note record's OLE object too.
    ASSERT_EQ(stored.DeleteOLEObject(WYString(name.c_str()), 1), 0UL);
    EXPECT_FALSE(reread.HasOLEObject(WYString(name.c_str())));
}

TEST_F(OLEObjectTest, AnObjectForAnOLEObjectOfTheNoteIsShownOnce) {
    WYNote note = noteWith({{"Body", kComposite + reference(1) + run("ab")}});
    const std::string path = directory() + "doc.bin";
    std::ofstream(path, std::ios::binary) << "doc";
    // This makes the OLE object in the note alone; nothing in the rich text shows it until the
    // CreateOLEObject call on the text below.
    ASSERT_EQ(note.CreateOLEObject(WYString(path.c_str()), kOleClass, 9, WYString("Body"), WYString("Doc"),
                                   WYString("EXT00007"), nullptr),
              0UL);
    WYOLEObject entry;
    ASSERT_EQ(note.GetOLEObject(WYString("EXT00007"), &entry), 0UL);
    WYRichText text = bodyItem(note);
    WYRTCursor at = cursorIn(text);
    WYRTOLEObject made;
    // This form takes no name: the new record gets the entry's own, and that shared name is how
    // made finds its way back to the entry.
    ASSERT_EQ(text.CreateOLEObject(entry, 4, WYString("Word"), &at, &made), 0UL);
    EXPECT_EQ(oleObjectBytes(made.GetAttachmentName()), "EXT00007");
    EXPECT_EQ(made.GetOLEClipboardFormat(), 4u);
    WYOLEObject found;
    ASSERT_EQ(made.GetOLEObject(&found), 0UL);
    EXPECT_EQ(oleObjectBytes(found.GetAttachmentName()), "EXT00007");
    // A second object for the same OLE object would delete its data with the first one removed.
    WYRTOLEObject second;
    EXPECT_EQ(text.CreateOLEObject(entry, 9, WYString("Word"), &at, &second), 0xC0000041UL);
    WYRTCursor none;
    // The entry is still shown already, yet the status is the cursor's and not 0xC0000041, so the
    // cursor is checked before the duplicate.
    EXPECT_EQ(text.CreateOLEObject(entry, 9, WYString("Word"), &none, &second), 0xC00000ABUL);

    // Removing an object whose OLE object is already gone removes the object all the same.
    ASSERT_EQ(note.DeleteOLEObject(WYString("EXT00007"), 0), 0UL);
    ASSERT_EQ(static_cast<WYRTOLEObjectBody*>(wy::RTAccess::Body(made))->RemoveAndClose(), 0UL);
    EXPECT_FALSE(text.HasOLEObjects());
}

TEST_F(OLEObjectTest, FreeStandingObjectsHaveNoNoteObject) {
    // This body is parsed from bytes and belongs to no note, so there is no place to look up the
    // name EXT00001.
    WYRichTextBody* body = parsed(oleBegin(1, 9, "EXT00001", "Sheet") + run("a") + run("b") + oleEnd());
    WYRTOLEObject ole = firstOf<WYRTOLEObject>(body, WYRTTYPE_OLE_OBJECT);
    WYOLEObject entry;
    EXPECT_EQ(ole.GetOLEObject(&entry), WYWARN_NOT_FOUND);
    // A null output pointer is reported as an error ahead of the missing note object, which alone
    // would give just the warning.
    EXPECT_EQ(ole.GetOLEObject(nullptr), 0xC0000018UL);
    EXPECT_EQ(ole.Detach(WYString("/nowhere")), WYWARN_NOT_FOUND);
    // A picture given to an object without one goes between its runs.
    WYRichTextBody* other = parsed(picture() + run("z"));
    // The picture belongs to another rich text. SetGraphic copies it, as the write-back of that
    // other text shows: its picture is still there afterwards.
    WYGraphic given(children(top(other)).front());
    ASSERT_EQ(ole.SetGraphic(given), 0UL);
    EXPECT_EQ(writeBack(body), oleBegin(1, 9, "EXT00001", "Sheet") + run("a") + picture() + run("b") + oleEnd());
    EXPECT_EQ(writeBack(other), picture() + run("z"));
    // A null graphic gives the same status as a null pointer passed to GetGraphic.
    EXPECT_EQ(ole.SetGraphic(WYGraphic()), 0xC0000017UL);
}
