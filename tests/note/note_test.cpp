// Note handles and bodies: handles without bodies, opening with the body class chosen from
// the class and "$Flags", saving new note records, closing, handing the engine note over,
// deletion stubs, design titles and the class rules of derived handles.
#include "notefixture.h"

namespace {

using Notes = NoteTest;

class UpdateOptionNotes : public NoteTest {
protected:
    unsigned long openFlags() const override { return 0x10000; }
};

std::string flagsText(const std::string& letters) { return word(TYPE_TEXT) + letters; }

}  // namespace

TEST_F(Notes, HandlesWithoutBodies) {
    WYNote null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.Open(0), 0xC000001EUL);
    EXPECT_EQ(null.Close(), 0xD00000FCUL);
    EXPECT_EQ(null.Save(0), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { null.GetNoteID(); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { null.HasItem(text("X")); }), 0xC000001EUL);

    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Subject", 0, word(TYPE_TEXT) + "s"}});
    TestNote identified;
    identified.Assign(dbBody(), static_cast<unsigned long>(id));
    EXPECT_FALSE(identified.IsOpen());
    EXPECT_EQ(identified.GetNoteID(), id);
    EXPECT_EQ(identified.GetNoteType(), NOTE_CLASS_DOCUMENT);
    EXPECT_FALSE(identified.IsDeleted());
    WYText item;
    EXPECT_EQ(identified.GetItem(text("Subject"), &item), 0xC000003BUL);
    EXPECT_EQ(thrown([&] { identified.GetItemCount(); }), 0xC000003BUL);
    {
        ThrowAll all;
        EXPECT_EQ(thrown([&] { identified.Save(0); }), 0xC000003BUL);
    }
    EngTestResetCounts();
    EXPECT_EQ(identified.Open(0x10000), 0xC0000019UL);
    EXPECT_EQ(EngTestCallCount("EngNoteOpen"), 0u);
    ASSERT_EQ(identified.Open(0), 0UL);
    EXPECT_EQ(identified.Open(0), 0xD00000FDUL);
    EXPECT_EQ(identified.GetItemCount(), 1UL);
    EXPECT_EQ(identified.GetNoteBody()->GetClassID(), WYCLASSID_WYDOCUMENTBODY);
    ASSERT_EQ(identified.Close(), 0UL);
    EXPECT_EQ(identified.GetNoteID(), id);  // identified again, without a body
    EXPECT_EQ(identified.GetBody(), nullptr);

    // A closed database opens nothing.
    ASSERT_EQ(db_.Close(), 0UL);
    EXPECT_EQ(identified.Open(0), 0xC0000030UL);
}

TEST_F(Notes, TheBodyClassFollowsTheClassAndFlags) {
    struct Case {
        WORD noteClass;
        std::vector<RawItem> items;
        WYCLASSID body;
    };
    const Case cases[] = {
        {NOTE_CLASS_DOCUMENT, {}, WYCLASSID_WYDOCUMENTBODY},
        {NOTE_CLASS_USING, {}, WYCLASSID_WYDOCUMENTBODY},
        {NOTE_CLASS_VIEW, {}, WYCLASSID_WYVIEWFOLDERBODY},
        {NOTE_CLASS_VIEW, {{"$Flags", 0, flagsText("FG")}}, WYCLASSID_WYNOTEBODY},
        // An agent body loads its note: a title, letters and a schedule record.
        {NOTE_CLASS_AGENT,
         {{"$Flags", 0, flagsText("fq")},
          {"$TITLE", 0, word(TYPE_TEXT) + "A"},
          {"$AssistFlags", 0, word(TYPE_TEXT) + "E"},
          {"$AssistInfo", 0, word(17) + std::string(102, '\0')}},
         WYCLASSID_WYAGENTBODY},
        {NOTE_CLASS_AGENT, {{"$Flags", 0, flagsText("fs")}}, WYCLASSID_WYNOTEBODY},
        {NOTE_CLASS_FORM, {}, WYCLASSID_WYFORMBODY},
        {NOTE_CLASS_FORM, {{"$Flags", 0, flagsText("CU")}}, WYCLASSID_WYSUBFORMBODY},
        {NOTE_CLASS_FORM, {{"$Flags", 0, word(TYPE_TEXT_LIST) + listBytes({"C", "U"})}}, WYCLASSID_WYSUBFORMBODY},
        // List counts and lengths are not letters: 85 is the code of "U".
        {NOTE_CLASS_FORM, {{"$Flags", 0, word(TYPE_TEXT_LIST) + listBytes({std::string(85, 'C')})}}, WYCLASSID_WYFORMBODY},
        {NOTE_CLASS_ICON, {}, WYCLASSID_WYNOTEBODY},
        {0x8004, {}, WYCLASSID_WYFORMBODY},
    };
    for (const Case& c : cases) {
        TestNote note = open(store(c.noteClass, c.items));
        ASSERT_NE(note.GetBody(), nullptr);
        EXPECT_EQ(note.GetNoteBody()->GetClassID(), c.body) << std::hex << c.noteClass;
    }
    TestNote defaultForm = open(store(0x8004, {}));
    EXPECT_EQ(defaultForm.GetNoteType(), 0x8004);
    TestNote defaultIcon = open(store(0x8010, {}));
    EXPECT_EQ(defaultIcon.GetNoteType(), NOTE_CLASS_ICON);

    // A shared-field body loads the field of "$Body": a note without one does not open.
    TestNote shared;
    shared.Assign(dbBody(), static_cast<unsigned long>(store(NOTE_CLASS_SHARED_FIELD, {})));
    EXPECT_EQ(shared.Open(0), 0xC000001EUL);
    EXPECT_FALSE(shared.IsOpen());

    // A "$Flags" that is not text makes the form unreadable.
    TestNote corrupt;
    corrupt.Assign(dbBody(), static_cast<unsigned long>(store(NOTE_CLASS_FORM, {{"$Flags", 0, word(TYPE_NUMBER) + doubleBytes(1)}})));
    EXPECT_EQ(corrupt.Open(0), 0xC0000024UL);
    EXPECT_FALSE(corrupt.IsOpen());
}

TEST_F(UpdateOptionNotes, NewNoteRecordsGetTheirIDWhenSaved) {
    TestNote note = create();
    EXPECT_EQ(note.GetNoteID(), 0u);
    EXPECT_EQ(note.GetNoteType(), NOTE_CLASS_DOCUMENT);
    WYText subject;
    ASSERT_EQ(note.CreateItem(text("Subject"), &subject, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    subject << text("hello");
    EXPECT_TRUE(note.IsModified());
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    EXPECT_NE(id, 0u);
    EXPECT_FALSE(note.IsModified());
    subject << text("again");
    EXPECT_TRUE(note.IsModified());
    ASSERT_EQ(note.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "Subject"), word(TYPE_TEXT_LIST) + listBytes({"hello", "again"}));

    // A new note record closed without a save is gone, and its handle is null.
    TestNote unsaved = create();
    ASSERT_EQ(unsaved.Close(), 0UL);
    EXPECT_TRUE(unsaved.IsNull());
    EXPECT_EQ(unsaved.Open(0), 0xC000001EUL);

    unsigned long status = 0;
    for (unsigned short refused : {0x20, 0x40, 0x2000, 0x4000}) {
        WYNoteBody body(dbBody(), refused, &status);
        EXPECT_EQ(status, 0xC0000019UL) << std::hex << refused;
    }
}

TEST_F(Notes, ClosingAViewMarkedForDeletionDeletesIt) {
    const NOTEID kept = store(NOTE_CLASS_VIEW, {});
    const NOTEID dropped = store(NOTE_CLASS_VIEW, {});
    TestNote saved = open(kept);
    saved.GetNoteBody()->SetDeleteAtClose(1);
    ASSERT_EQ(saved.Save(0), 0UL);  // a save keeps it
    ASSERT_EQ(saved.Close(), 0UL);
    EXPECT_FALSE(saved.IsNull());

    TestNote view = open(dropped);
    view.GetNoteBody()->SetDeleteAtClose(1);
    ASSERT_EQ(view.Close(), 0UL);
    EXPECT_TRUE(view.IsNull());
    WORD cls = 0;
    EXPECT_EQ(EngNoteGetInfoById(dbHandle(), dropped, nullptr, nullptr, &cls), ERR_NOTE_DELETED);
    EXPECT_EQ(EngNoteGetInfoById(dbHandle(), kept, nullptr, nullptr, &cls), 0);
}

TEST_F(Notes, DeletionStubsAreNotNull) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {});
    TestNote before;
    before.Assign(dbBody(), static_cast<unsigned long>(id));
    ASSERT_EQ(EngNoteDelete(dbHandle(), id, 0), 0);
    EXPECT_TRUE(before.IsDeleted());
    EXPECT_EQ(before.GetNoteID(), id | NOTEID_DELETED_MASK);

    TestNote stub;
    stub.Assign(dbBody(), static_cast<unsigned long>(id));
    EXPECT_FALSE(stub.IsNull());
    EXPECT_TRUE(stub.IsDeleted());
    EXPECT_EQ(stub.Open(0), ERR_NOTE_NOT_OPENABLE);
    EXPECT_EQ(thrown([&] { TestNote().Assign(dbBody(), 999UL); }), ERR_NOTE_NOT_FOUND);
}

TEST_F(Notes, HandingTheEngineNoteOverLeavesTheHandleNull) {
    TestNote note = open(store(NOTE_CLASS_DOCUMENT, {{"A", 0, word(TYPE_TEXT) + "a"}}));
    WYText a;
    ASSERT_EQ(note.GetItem(text("A"), &a), 0UL);
    a << text("b");
    const NOTEHANDLE handle = note.GetNoteHandle();
    EXPECT_TRUE(note.IsNull());
    EXPECT_EQ(note.Open(0), 0xC000001EUL);
    EXPECT_EQ(EngItemGetTextListCount(handle, "A"), 2);  // the change went with it
    EXPECT_EQ(EngNoteClose(handle), 0);
    EXPECT_EQ(thrown([&] { WYNote().GetNoteHandle(); }), 0xC000001EUL);
}

TEST_F(Notes, DesignTitlesGiveNameAndAlias) {
    struct Case {
        std::string title;
        std::string name, alias;
    };
    const Case cases[] = {
        {word(TYPE_TEXT_LIST) + listBytes({"A|B|C"}), "A", "B|C"},
        {word(TYPE_TEXT_LIST) + listBytes({"Main View | MV", "Other"}), "Main View", "MV|Other"},
        {word(TYPE_TEXT_LIST) + listBytes({"Main View", "Other"}), "Main View", "Other"},
        {word(TYPE_TEXT) + "Plain|P", "Plain", "P"},  // a one-element list as a save stores it
    };
    for (const Case& c : cases) {
        TestNote view = open(store(NOTE_CLASS_VIEW, {{"$TITLE", 0, c.title}}));
        EXPECT_EQ(bytesOf(view.GetName()), c.name);
        EXPECT_EQ(bytesOf(view.GetAlias()), c.alias);
    }
    TestNote document = open(store(NOTE_CLASS_DOCUMENT, {{"$TITLE", 0, cases[0].title}}));
    EXPECT_EQ(bytesOf(document.GetName()), "");
}

TEST_F(Notes, DerivedHandlesTakeOnlyTheirClasses) {
    const NOTEID viewID = store(NOTE_CLASS_VIEW, {});
    const NOTEID docID = store(NOTE_CLASS_DOCUMENT, {});
    TestNote view = open(viewID);
    WYDocument document;
    EXPECT_EQ(thrown([&] { document = static_cast<WYNote&>(view); }), 0xC000003DUL);
    TestNote closedView;
    closedView.Assign(dbBody(), static_cast<unsigned long>(viewID));
    EXPECT_EQ(thrown([&] { document = static_cast<WYNote&>(closedView); }), 0UL);  // no body: accepted

    WYViewFolder folder;
    EXPECT_EQ(thrown([&] { folder = WYViewFolder(); }), 0UL);
    WYForm form;
    EXPECT_EQ(thrown([&] { WYDocument d(static_cast<WYNote&>(view), 0); }), 0xC000003DUL);
    TestNote doc = open(docID);
    EXPECT_EQ(thrown([&] { WYDocument d(static_cast<WYNote&>(doc), 7); }), 0UL);
    WYDocument scored(static_cast<WYNote&>(doc), 7);
    EXPECT_EQ(scored.GetFTSearchScore(), 7UL);
    EXPECT_EQ(thrown([] { WYDocument().GetFTSearchScore(); }), 0xC000001EUL);

    // The type checks called directly, as a program may: classes, and handles with their bodies.
    WYDocument checker;
    WYViewFolder viewChecker;
    const struct {
        const char* what;
        std::function<void()> check;
        unsigned long thrown;
    } cases[] = {
        {"document class", [&] { checker.ValidateNoteType(static_cast<unsigned short>(NOTE_CLASS_DOCUMENT)); }, 0},
        {"view class in a document", [&] { checker.ValidateNoteType(static_cast<unsigned short>(NOTE_CLASS_VIEW)); },
         0xC000003DUL},
        {"open document", [&] { checker.ValidateNoteType(static_cast<WYNote&>(doc)); }, 0},
        {"open view in a document", [&] { checker.ValidateNoteType(static_cast<WYNote&>(view)); }, 0xC000003DUL},
        {"view class", [&] { viewChecker.ValidateNoteType(static_cast<unsigned short>(NOTE_CLASS_VIEW)); }, 0},
        {"document class in a view", [&] { viewChecker.ValidateNoteType(static_cast<unsigned short>(NOTE_CLASS_DOCUMENT)); },
         0xC000003DUL},
        {"open document in a view", [&] { viewChecker.ValidateNoteType(static_cast<WYNote&>(doc)); }, 0xC000003DUL},
    };
    for (const auto& c : cases) EXPECT_EQ(thrown(c.check), c.thrown) << c.what;
}

// The design flags record reads and writes "$Flags" through the note body; a form whose flags
// gain "U" opens as a subform.
TEST_F(Notes, DesignFlagsGoThroughTheNoteBody) {
    TestNote form = create(NOTE_CLASS_FORM);
    WYDesignFlags flags;
    EXPECT_EQ(flags.ReadFromNote(form.GetNoteBody()), 0xD00000FAUL);
    flags.SetSecondWordFlag(0x20, 1);  // "U"
    ASSERT_EQ(flags.WriteToNote(form.GetNoteBody()), 0UL);
    WYDesignFlags read;
    ASSERT_EQ(read.ReadFromNote(form.GetNoteBody()), 0UL);
    EXPECT_EQ(read.SecondWord, 0x20);
    ASSERT_EQ(form.Save(0), 0UL);
    const NOTEID id = form.GetNoteID();
    ASSERT_EQ(form.Close(), 0UL);
    EXPECT_EQ(open(id).GetNoteBody()->GetClassID(), WYCLASSID_WYSUBFORMBODY);
}

// A document let go without a close: its items refer back to it, yet once no handle reaches it
// (neither its own nor one of an item or of its rich text) its engine note closes, and with it
// what it held. A handle that still reaches it keeps it open.
TEST_F(Notes, ADocumentLetGoWithoutACloseCloses) {
    const uint32_t before = EngTestLiveHandles();
    const auto makeDocument = [&](WYDocument* doc) {
        ASSERT_EQ(db_.CreateDocument(doc), 0UL);
        WYText subject;
        subject << WYString("Subject");
        ASSERT_EQ(doc->CreateItem(WYString("Subject"), subject, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        WYRichText body;
        ASSERT_EQ(doc->CreateItem(WYString("Body"), &body, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
        ASSERT_EQ(doc->GetItem(WYString("Body"), &body), 0UL);
        ASSERT_EQ(body.SetValue(WYString("first paragraph\nsecond paragraph"), 1), 0UL);
        ASSERT_EQ(doc->Save(0), 0UL);
    };
    for (int n = 0; n < 3; ++n) {
        WYDocument doc;
        makeDocument(&doc);
    }
    EXPECT_EQ(EngTestLiveHandles(), before) << "documents dropped one after the other";

    // An item's handle outlives the document's: the note record stays open until it goes.
    {
        WYText subject;
        WYRichText body;
        {
            WYDocument doc;
            makeDocument(&doc);
            ASSERT_EQ(doc.GetItem(WYString("Subject"), &subject), 0UL);
            ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
        }
        EXPECT_GT(EngTestLiveHandles(), before);
        EXPECT_EQ(std::string(WYString(subject[0]).GetBuf()), "Subject");
        subject = WYText();
        EXPECT_GT(EngTestLiveHandles(), before) << "the rich text still reaches it";
        WYString plain;
        ASSERT_EQ(body.GetText(&plain), 0UL);
        EXPECT_NE(std::string(plain.GetBuf()).find("second paragraph"), std::string::npos);
    }
    EXPECT_EQ(EngTestLiveHandles(), before) << "the last item handle gone";

    // A cursor into the rich text reaches the note record too.
    {
        WYRTCursor cursor;
        {
            WYDocument doc;
            makeDocument(&doc);
            WYRichText body;
            ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
            ASSERT_EQ(body.GetCursor(&cursor), 0UL);
        }
        EXPECT_GT(EngTestLiveHandles(), before);
        EXPECT_EQ(cursor.GotoFirst(WYRTTYPE_STYLIZED_TEXT), 0UL);
    }
}
