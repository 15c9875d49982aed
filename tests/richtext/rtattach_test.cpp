// Attachment hotspots and OLE objects of rich text by attachment name: lookups (first in
// document order, exact names, damaged records matching nothing), removals with and without the
// note record's data, and a note record that deletes its attachment or OLE object taking the
// records that show it out of every rich-text item.
#include "rtfixture.h"

#include <fstream>

using namespace rt;

namespace {

const WYOLEGUID kAttachClass = {0x00020906, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// An attachment hotspot: begin record of type 4 with the attachment and file names, the
// caption and the end record.
std::string attachment(const std::string& name, const std::string& file = "file.txt") {
    return hotspotBegin(0xFFA9, 4, 9, name + std::string(1, '\0') + file + std::string(1, '\0')) + run(" - " + file) +
           hotspotEnd(0xAA);
}

// An OLE object: the begin record with its attachment and class names, two runs and the end.
std::string attachedOleObject(const std::string& name, const std::string& className = "Sheet") {
    const std::string begin = record(0xFFA7, le16(2) + le32(0) + le16(9) + le16(unsigned(name.size())) +
                                                 le16(unsigned(className.size())) + le16(0) + name + className);
    return begin + run("a") + run("b") + oleEnd();
}

class RTAttachTest : public RichTextTest {
protected:
    static std::string bytesOf(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

    // A disk file of the name next to the configuration, holding the bytes.
    std::string diskFile(const std::string& name, const std::string& bytes) {
        const std::string& ini = env_.iniPath();
        const std::string path = ini.substr(0, ini.find_last_of('/') + 1) + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A saved note record with the attachments (made as lying in rich text), the OLE objects
    // (storage names given, field "Body") and the rich-text items; its note ID.
    NOTEID storeNote(const std::vector<std::string>& files, const std::vector<std::string>& oleObjects,
                     const std::vector<std::pair<std::string, std::string>>& items) {
        WYNote note = noteWith({});
        WYNoteBody* nb = noteBody(note);
        for (const std::string& name : files)
            EXPECT_EQ(nb->CreateAttachment(WYString(diskFile(name, name).c_str()), 1, WYString(name.c_str()), 0, nullptr),
                      0UL);
        for (const std::string& name : oleObjects) {
            WYOLEObject made;
            EXPECT_EQ(note.CreateOLEObject(WYString(diskFile(name + ".bin", name).c_str()), kAttachClass, 9, WYString("Body"),
                                           WYString("Sheet"), WYString(name.c_str()), &made),
                      0UL);
        }
        for (const auto& [name, stream] : items)
            for (const std::string& value : segments(stream))
                EXPECT_EQ(EngItemAppend(nb->GetNoteHandle(), 0, name.data(), static_cast<WORD>(name.size()),
                                        TYPE_COMPOSITE, value.data() + 2, static_cast<DWORD>(value.size() - 2)),
                          0);
        EXPECT_EQ(note.Save(0), 0UL);
        return static_cast<NOTEID>(note.GetNoteID());
    }

    // The bytes of a file.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The note record's attachment or OLE object of the name written to a file; its path.
    std::string detached(WYNote& note, const char* name, bool ole) {
        const std::string out = diskFile(std::string("out-") + name, "");
        if (ole) {
            WYOLEObject object;
            EXPECT_EQ(note.GetOLEObject(WYString(name), &object), 0UL);
            EXPECT_EQ(object.Detach(WYString(out.c_str())), 0UL);
        } else {
            EXPECT_EQ(note.Detach(WYString(name), WYString(out.c_str())), 0UL);
        }
        return out;
    }

    WYNote openNote(NOTEID id) {
        WYNote note;
        EXPECT_EQ(db_.GetNote(id, &note), 0UL);
        EXPECT_EQ(note.Open(0), 0UL);
        return note;
    }

    static WYRichText itemOf(WYNote& note, const char* name) {
        WYRichText text;
        EXPECT_EQ(note.GetItem(WYString(name), &text), 0UL);
        return text;
    }
};

}  // namespace

TEST_F(RTAttachTest, LookupsFindTheFirstOfAnExactName) {
    const std::string damagedHotspot = hotspotBegin(0xFFA9, 4, 9, "no-terminator");
    const std::string damagedOLE = record(0xFFA7, le16(2) + le32(0) + le16(9) + le16(200) + le16(0) + le16(0) + "x");
    WYRichTextBody* body =
        parsed(reference(1) + run("x") + attachment("a.txt") + attachment("b.txt") + attachment("a.txt") +
               attachedOleObject("EXT00001") + damagedHotspot + hotspotEnd(0xAA) + damagedOLE + run("y") + oleEnd() +
               tableBegin() + cell(0, 0) + reference(1) + attachment("c.txt") + tableEnd());
    WYRichText text(body);
    const std::vector<WYRTObject> kids = children(top(body));
    // The children: reference, run, three hotspots, the OLE object, the damaged hotspot, the
    // damaged OLE object, then the cell's records.
    ASSERT_GE(kids.size(), 8u);

    struct Case {
        const char* name;
        bool ole;
        unsigned long status;
        int child;  // the object found (-1: none)
    } cases[] = {
        {"b.txt", false, 0, 3},
        {"a.txt", false, 0, 2},
        {"A.TXT", false, WYWARN_NOT_FOUND, -1},
        {"file.txt", false, WYWARN_NOT_FOUND, -1},
        {"EXT00001", false, WYWARN_NOT_FOUND, -1},
        {"EXT00001", true, 0, 5},
        {"a.txt", true, WYWARN_NOT_FOUND, -1},
        {"no-terminator", false, WYWARN_NOT_FOUND, -1},
        {"", false, WYERR_INVALID_PARAMETER, -1},
        {"", true, WYERR_INVALID_PARAMETER, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRTObject found;
        if (c.ole) {
            WYRTOLEObject object;
            EXPECT_EQ(text.GetOLEObject(WYString(c.name), &object), c.status);
            found = object;
            if (!c.status) {
                EXPECT_EQ(bytesOf(object.GetAttachmentName()), c.name);
            }
        } else {
            WYRTAttachment hotspot;
            EXPECT_EQ(text.GetAttachment(WYString(c.name), &hotspot), c.status);
            found = hotspot;
            if (!c.status) {
                EXPECT_EQ(bytesOf(hotspot.GetAttachmentName()), c.name);
            }
        }
        if (c.child >= 0) {
            EXPECT_TRUE(found == kids[c.child]);
        } else {
            EXPECT_TRUE(found.IsNull());
        }
    }
    // A hotspot inside a table cell is found too.
    WYRTAttachment inCell;
    ASSERT_EQ(text.GetAttachment(WYString("c.txt"), &inCell), 0UL);
    EXPECT_EQ(bytesOf(inCell.GetAttachmentName()), "c.txt");
    // Damaged records name nothing: reading their names reports the damage.
    EXPECT_EQ(thrown([&] { WYRTAttachment(kids[6]).GetAttachmentName(); }), WYERR_CORRUPT);
    EXPECT_EQ(thrown([&] { WYRTOLEObject(kids[7]).GetAttachmentName(); }), WYERR_RT_INVALID);
    // The handles accept only their own kind.
    EXPECT_EQ(thrown([&] { WYRTAttachment wrong(kids[1]); }), WYERR_CONVERSION);
    EXPECT_EQ(thrown([&] { WYRTOLEObject wrong(kids[2]); }), WYERR_CONVERSION);

    // Without a body: the result is emptied and nothing is found; removals are refused.
    WYRichText none;
    WYRTAttachment held(kids[2]);
    EXPECT_EQ(none.GetAttachment(WYString("a.txt"), &held), WYWARN_NOT_FOUND);
    EXPECT_TRUE(held.IsNull());
    EXPECT_EQ(none.DeleteAttachment(WYString("a.txt"), 0), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.DeleteOLEObject(WYString("EXT00001"), 0), WYERR_OBJECT_NOT_INITIALIZED);
}

TEST_F(RTAttachTest, RemovalTakesTheFirstOutAndTheNoteDataWhenAsked) {
    WYNote note = openNote(storeNote({"r.txt"}, {"EXT00042"},
                                     {{"Body", reference(1) + run("see") + attachment("r.txt") + run("and") +
                                                   attachment("r.txt") + attachedOleObject("EXT00042")}}));
    WYRichText body = itemOf(note, "Body");

    // Flag 0: the first hotspot goes, the second and the note's attachment stay.
    ASSERT_EQ(body.DeleteAttachment(WYString("r.txt"), 0), 0UL);
    EXPECT_TRUE(note.HasAttachment(WYString("r.txt")));
    WYRTAttachment left;
    ASSERT_EQ(body.GetAttachment(WYString("r.txt"), &left), 0UL);
    WYRTObject before;
    ASSERT_EQ(left.GetPreviousSibling(&before), 0UL);
    WYString beforeText;
    ASSERT_EQ(before.GetText(&beforeText), 0UL);
    EXPECT_EQ(bytesOf(beforeText), "and");
    WYString text;
    ASSERT_EQ(body.GetText(&text), 0UL);
    EXPECT_EQ(bytesOf(text), "seeand");
    // A nonzero flag: the note's attachment goes with the second hotspot.
    WYAttachment attached;
    ASSERT_EQ(note.GetAttachment(WYString("r.txt"), &attached), 0UL);
    ASSERT_EQ(body.DeleteAttachment(&attached, 1), 0UL);
    EXPECT_FALSE(body.HasAttachments());
    EXPECT_FALSE(note.HasAttachment(WYString("r.txt")));
    EXPECT_EQ(body.DeleteAttachment(WYString("r.txt"), 1), WYWARN_NOT_FOUND);

    // The OLE object by its rich-text handle, with the note's object and storage.
    WYRTOLEObject object;
    ASSERT_EQ(body.GetOLEObject(WYString("EXT00042"), &object), 0UL);
    ASSERT_EQ(body.DeleteOLEObject(object, 1), 0UL);
    EXPECT_FALSE(body.HasOLEObjects());
    EXPECT_FALSE(note.HasOLEObject(WYString("EXT00042")));
    ASSERT_EQ(note.Save(0), 0UL);

    // A free-standing rich text removes the object and touches no note record.
    WYRichText free(parsed(reference(1) + attachedOleObject("EXT00042") + run("z")));
    EXPECT_EQ(free.DeleteOLEObject(WYString("EXT00042"), 1), 0UL);
    EXPECT_FALSE(free.HasOLEObjects());
}

// Deleting a note's attachment or OLE object with the rich-text flag takes every record that
// shows it out of every rich-text item; without the flag the records stay.
TEST_F(RTAttachTest, NoteDeletionRemovesTheRecordsFromItsRichText) {
    const std::string body = reference(1) + run("one") + attachment("f.txt") + attachment("g.txt") +
                             attachedOleObject("EXT00007") + attachment("f.txt") + run("two");
    const std::string other = reference(1) + attachment("f.txt") + run("three");
    WYNote note = openNote(storeNote({"f.txt", "g.txt"}, {"EXT00007"}, {{"Body", body}, {"Other", other}}));
    ASSERT_EQ(note.DeleteAttachment(WYString("f.txt"), 1), 0UL);
    ASSERT_EQ(note.DeleteAttachment(WYString("g.txt"), 0), 0UL);
    ASSERT_EQ(note.DeleteOLEObject(WYString("EXT00007"), 1), 0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    note.Close();

    ASSERT_EQ(note.Open(0), 0UL);
    EXPECT_FALSE(note.HasAttachment(WYString("f.txt")));
    EXPECT_FALSE(note.HasAttachment(WYString("g.txt")));
    EXPECT_FALSE(note.HasOLEObject(WYString("EXT00007")));
    WYRichText stored = itemOf(note, "Body");
    WYRichText storedOther = itemOf(note, "Other");
    WYRTAttachment hotspot;
    EXPECT_EQ(stored.GetAttachment(WYString("f.txt"), &hotspot), WYWARN_NOT_FOUND);
    EXPECT_EQ(storedOther.GetAttachment(WYString("f.txt"), &hotspot), WYWARN_NOT_FOUND);
    EXPECT_FALSE(storedOther.HasAttachments());
    WYRTOLEObject object;
    EXPECT_EQ(stored.GetOLEObject(WYString("EXT00007"), &object), WYWARN_NOT_FOUND);
    // The attachment deleted without the flag keeps its hotspot.
    ASSERT_EQ(stored.GetAttachment(WYString("g.txt"), &hotspot), 0UL);
    WYString text;
    ASSERT_EQ(stored.GetText(&text), 0UL);
    EXPECT_EQ(bytesOf(text), "onetwo");
}

// An object taken out of the rich text by an edit takes the note record's data out of the open
// note record at once: by object, through the container, and inside a range. The stored data go
// with the save; a note record closed without a save keeps them.
TEST_F(RTAttachTest, DeletedObjectsTakeTheirDataAtOnceAndFromStoreWithTheSave) {
    const std::string stream = reference(1) + run("see") + attachment("r.txt") + run("and") + attachedOleObject("EXT00042") +
                               run("end");
    enum How { kRichText, kContainer, kRange, kUnsaved };
    for (How how : {kRichText, kContainer, kRange, kUnsaved}) {
        SCOPED_TRACE(how);
        const NOTEID id = storeNote({"r.txt"}, {"EXT00042"}, {{"Body", stream}});
        {
            WYNote note = openNote(id);
            WYRichText body = itemOf(note, "Body");
            WYRTAttachment hotspot;
            WYRTOLEObject object;
            ASSERT_EQ(body.GetAttachment(WYString("r.txt"), &hotspot), 0UL);
            ASSERT_EQ(body.GetOLEObject(WYString("EXT00042"), &object), 0UL);
            WYRTObject a = hotspot, o = object;
            if (how == kRange) {
                WYRTCursor start, end;
                ASSERT_EQ(body.GetCursor(&start), 0UL);
                ASSERT_EQ(start.GotoFirst(WYRTTYPE_ATTACHMENT, nullptr), 0UL);
                ASSERT_EQ(body.GetEndCursor(&end), 0UL);
                ASSERT_EQ(body.Delete(&start, &end), 0UL);
            } else if (how == kContainer) {
                WYRTContainer top;
                ASSERT_EQ(body.GetRichTextBody()->GetTopContainer(&top), 0UL);
                ASSERT_EQ(top.Delete(&a), 0UL);
                ASSERT_EQ(top.Delete(&o), 0UL);
            } else {
                ASSERT_EQ(body.Delete(&a), 0UL);
                ASSERT_EQ(body.Delete(&o), 0UL);
            }
            EXPECT_FALSE(body.HasAttachments());
            EXPECT_FALSE(body.HasOLEObjects());
            EXPECT_FALSE(note.HasAttachment(WYString("r.txt")));
            EXPECT_FALSE(note.HasOLEObject(WYString("EXT00042")));
            WYAttachmentArray files;
            EXPECT_EQ(note.GetAttachments(&files), WYWARN_NOT_FOUND);
            if (how != kUnsaved) {
                ASSERT_EQ(note.Save(0), 0UL);
            }
            note.Close();
        }
        WYNote again = openNote(id);
        const bool kept = how == kUnsaved;
        EXPECT_EQ(again.HasAttachment(WYString("r.txt")), kept ? 1 : 0);
        EXPECT_EQ(again.HasOLEObject(WYString("EXT00042")), kept ? 1 : 0);
        // The storage's pages went with the OLE object.
        WYAttachmentArray files;
        const unsigned long listed = again.GetAttachments(&files);
        EXPECT_EQ(listed, kept ? 0UL : WYWARN_NOT_FOUND);
        if (kept) {
            EXPECT_EQ(contents(detached(again, "r.txt", false)), "r.txt");
            EXPECT_EQ(contents(detached(again, "EXT00042", true)), "EXT00042");
        }
    }
}

// The user's sequence: the object leaves the rich text, the name is free at once, a new file (or
// OLE object) comes in under it and the note record is saved: the reopened note holds the new
// data and the other object's data.
TEST_F(RTAttachTest, ANameFreedByARemovalKeepsTheNewData) {
    const std::string stream = reference(1) + run("see") + attachment("r.txt") + attachedOleObject("EXT00042") + run("end");
    for (bool ole : {false, true}) {
        SCOPED_TRACE(ole ? "OLE object" : "attachment");
        const WYString name(ole ? "EXT00042" : "r.txt");
        const NOTEID id = storeNote({"r.txt"}, {"EXT00042"}, {{"Body", stream}});
        {
            WYNote note = openNote(id);
            WYRichText body = itemOf(note, "Body");
            WYRTObject gone;
            if (ole) {
                WYRTOLEObject object;
                ASSERT_EQ(body.GetOLEObject(name, &object), 0UL);
                gone = object;
            } else {
                WYRTAttachment hotspot;
                ASSERT_EQ(body.GetAttachment(name, &hotspot), 0UL);
                gone = hotspot;
            }
            ASSERT_EQ(body.Delete(&gone), 0UL);
            const std::string path = diskFile("new.bin", "new");
            if (ole) {
                EXPECT_FALSE(note.HasOLEObject(name));
                EXPECT_EQ(note.DeleteOLEObject(name, 0), WYERR_NO_MATCH);
                WYOLEObject made;
                ASSERT_EQ(note.CreateOLEObject(WYString(path.c_str()), kAttachClass, 9, WYString("Body"), WYString("Sheet"), name,
                                               &made),
                          0UL);
            } else {
                EXPECT_FALSE(note.HasAttachment(name));
                EXPECT_EQ(note.DeleteAttachment(name, 0), WYERR_NO_MATCH);
                WYAttachment made;
                ASSERT_EQ(note.CreateAttachment(WYString(path.c_str()), name, 0, &made), 0UL);
            }
            ASSERT_EQ(note.Save(0), 0UL);
        }
        WYNote again = openNote(id);
        EXPECT_EQ(contents(detached(again, ole ? "EXT00042" : "r.txt", ole)), "new");
        EXPECT_EQ(contents(detached(again, ole ? "r.txt" : "EXT00042", !ole)), ole ? "r.txt" : "EXT00042");
    }
}

// Data the edit cannot delete when it completes (the engine refuses) go with the save: the edit
// stands, and only that item goes, not a file the program attached under the name meanwhile.
TEST_F(RTAttachTest, DataLeftByAFailedDeletionGoWithTheSaveAndOnlyThey) {
    const std::string stream = reference(1) + run("see") + attachment("r.txt") + run("end");
    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused);
        const NOTEID id = storeNote({"r.txt"}, {}, {{"Body", stream}});
        {
            WYNote note = openNote(id);
            WYRichText body = itemOf(note, "Body");
            WYRTAttachment hotspot;
            ASSERT_EQ(body.GetAttachment(WYString("r.txt"), &hotspot), 0UL);
            WYRTObject gone = hotspot;
            EngTestFailCall("EngNoteDeleteAttachment", 1, ERR_MEMORY);
            const unsigned long status = body.Delete(&gone);
            EngTestClearFailures();
            ASSERT_EQ(status, 0UL);
            EXPECT_FALSE(body.HasAttachments());
            EXPECT_TRUE(note.HasAttachment(WYString("r.txt")));
            if (reused) {
                ASSERT_EQ(note.DeleteAttachment(WYString("r.txt"), 0), 0UL);
                WYAttachment made;
                ASSERT_EQ(note.CreateAttachment(WYString(diskFile("new.txt", "new").c_str()), WYString("r.txt"), 0, &made),
                          0UL);
            }
            ASSERT_EQ(note.Save(0), 0UL);
        }
        WYNote again = openNote(id);
        EXPECT_EQ(again.HasAttachment(WYString("r.txt")), reused ? 1 : 0);
        if (reused) {
            EXPECT_EQ(contents(detached(again, "r.txt", false)), "new");
        }
    }
}

// An edit that fails half-way is taken back whole: the object is in the rich text again and
// the save keeps its data; a second object that still shows a file keeps it too.
TEST_F(RTAttachTest, DataShownAgainBeforeTheSaveStay) {
    // The range holds a link whose entry leaves the note's link table last: the table's new value
    // is engine memory, which fails after the objects left the tree.
    const std::string stream = reference(1) + run("see") + indexedLink(0) + attachment("r.txt") + run("and") +
                               attachment("s.txt") + attachment("s.txt") + indexedLink(1) + run("end");
    const std::string links = le16(7) + le16(2) + std::string(40, '\1') + std::string(40, '\2');
    int failures = 0;
    bool completed = false;
    for (uint32_t nth = 1; nth < 80 && !completed; ++nth) {
        SCOPED_TRACE(nth);
        NOTEID id = 0;
        {
            WYNote made = noteWith({{"Body", le16(TYPE_COMPOSITE) + stream}, {"$Links", links}});
            for (const char* name : {"r.txt", "s.txt"})
                ASSERT_EQ(noteBody(made)->CreateAttachment(WYString(diskFile(name, name).c_str()), 1, WYString(name), 0,
                                                           nullptr),
                          0UL);
            ASSERT_EQ(made.Save(0), 0UL);
            id = static_cast<NOTEID>(made.GetNoteID());
        }
        {
            WYNote note = openNote(id);
            WYRichText body = itemOf(note, "Body");
            const std::vector<WYRTObject> kids = children(top(body.GetRichTextBody()));
            WYRTCursor start = cursorAt(kids.at(1), 2, FALSE), end = cursorAt(kids.at(4), 2, TRUE);
            EngTestFailCall("EngMemAlloc", nth, ERR_MEMORY);
            const unsigned long status = body.Delete(&start, &end);
            EngTestClearFailures();
            completed = status == 0;
            if (!completed) ++failures;
            WYRTAttachment first;
            EXPECT_EQ(body.GetAttachment(WYString("r.txt"), &first), completed ? WYWARN_NOT_FOUND : 0UL);
            // One of two objects of one file goes.
            WYRTAttachment second;
            ASSERT_EQ(body.GetAttachment(WYString("s.txt"), &second), 0UL);
            WYRTObject gone = second;
            ASSERT_EQ(body.Delete(&gone), 0UL);
            ASSERT_EQ(note.Save(0), 0UL);
        }
        WYNote again = openNote(id);
        EXPECT_EQ(again.HasAttachment(WYString("r.txt")), completed ? 0 : 1);
        EXPECT_TRUE(again.HasAttachment(WYString("s.txt")));
        WYRichText body = itemOf(again, "Body");
        WYRTAttachment shown;
        ASSERT_EQ(body.GetAttachment(WYString("s.txt"), &shown), 0UL);
        WYAttachment file;
        EXPECT_EQ(shown.GetAttachment(&file), 0UL);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
}

// The names of a stored attachment object come from its record's length; the data-length word
// the writer left (smaller or larger than the data) is not read.
TEST_F(RTAttachTest, NamesFollowTheRecordLengthNotItsDataLengthWord) {
    const std::string data = std::string("r.txt") + '\0' + "report.txt" + '\0';
    for (unsigned word : {3u, 0u, 200u}) {
        SCOPED_TRACE(word);
        const std::string begin = record(0xFFA9, le16(4) + le32(9) + le16(word) + data);
        const NOTEID id = storeNote({"r.txt"}, {}, {{"Body", reference(1) + begin + run(" - r") + hotspotEnd(0xAA)}});
        WYNote note = openNote(id);
        WYRichText body = itemOf(note, "Body");
        WYRTAttachment hotspot;
        ASSERT_EQ(body.GetAttachment(WYString("r.txt"), &hotspot), 0UL);
        EXPECT_EQ(bytesOf(hotspot.GetAttachmentName()), "r.txt");
        EXPECT_EQ(bytesOf(hotspot.GetFilename()), "report.txt");
        WYAttachment file;
        ASSERT_EQ(hotspot.GetAttachment(&file), 0UL);
        const std::string out = diskFile("out.txt", "");
        ASSERT_EQ(hotspot.Detach(WYString(out.c_str())), 0UL);
        EXPECT_EQ(contents(out), "r.txt");

        // Appended into another note record, the file comes along.
        const std::string composite = le16(TYPE_COMPOSITE);
        WYNote other = noteWith({{"Body", composite + reference(1) + run("o")}});
        WYRichText target = itemOf(other, "Body");
        ASSERT_EQ(target.Append(body), 0UL);
        EXPECT_TRUE(other.HasAttachment(WYString("r.txt")));
    }
}
