// Folder and view designs made, copied, renamed, moved and deleted through the database and the
// view body; constant column values with special values.
#include "collection.h"

TEST_F(CollectionTest, CreatingFoldersAndViews) {
    makeCategorized();
    const std::string name63(63, 'f');
    const struct {
        std::string name;
        unsigned long status;
    } names[] = {{name63, 0UL}, {std::string(64, 'f'), WYERR_STRING_TOO_LONG}, {"", WYERR_NULL_STRING}};
    for (const auto& n : names) EXPECT_EQ(db_.CreateFolder(WYString(n.name.c_str())), n.status) << n.name.size();
    EXPECT_EQ(db_.ViewFolderExists(WYString(name63.c_str())), 1);
    EXPECT_EQ(db_.CreateFolder(WYString("Wrong option"), 2UL), WYERR_INVALID_PARAMETER);

    // A folder made into a handle is there at once, and gone again when closed unsaved.
    WYViewFolder draft;
    ASSERT_EQ(db_.CreateFolder(WYString("Draft"), &draft), 0UL);
    EXPECT_EQ(db_.ViewFolderExists(WYString("Draft")), 1);
    EXPECT_EQ(draft.IsFolder(), 1);
    EXPECT_EQ(draft.GetColumnCount(), 1UL);  // no default view: a design of one column
    draft.Close();
    EXPECT_EQ(db_.ViewFolderExists(WYString("Draft")), 0);
    // Saved, it stays.
    WYViewFolder kept;
    ASSERT_EQ(db_.CreateFolder(WYString("Kept"), 0UL, viewOf(viewID_), &kept), 0UL);
    ASSERT_EQ(kept.Save(0), 0UL);
    kept.Close();
    EXPECT_EQ(db_.ViewFolderExists(WYString("Kept")), 1);

    // A view made without a handle is stored as a view; with a handle closed unsaved it goes.
    ASSERT_EQ(db_.CreateView(WYString("Plain View")), 0UL);
    WYViewFolder plain;
    ASSERT_EQ(db_.GetViewFolder(WYString("Plain View"), &plain), 0UL);
    EXPECT_EQ(plain.IsView(), 1);
    EXPECT_FALSE(hasItem(plain.GetNoteID(), "$Name"));
    WYViewFolder unsaved;
    ASSERT_EQ(db_.CreateView(WYString("Unsaved View"), &unsaved), 0UL);
    EXPECT_EQ(unsaved.IsView(), 1);
    unsaved.Close();
    EXPECT_EQ(db_.ViewFolderExists(WYString("Unsaved View")), 0);

    // Copies: a view copied in memory until saved, a folder by the engine.
    WYViewFolder source = viewOf(viewID_);
    ASSERT_EQ(source.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    WYViewFolder copy;
    ASSERT_EQ(db_.CreateViewFolder(WYString("Copy"), source, &copy), 0UL);
    EXPECT_EQ(bytesOf(copy.GetName()), "Copy");
    EXPECT_EQ(db_.ViewFolderExists(WYString("Copy")), 0);
    ASSERT_EQ(copy.Save(0), 0UL);
    EXPECT_EQ(db_.ViewFolderExists(WYString("Copy")), 1);
    copy.Close();
    source.Close();
    // A handle just bound by name is copied as it stands: a folder by the engine, a view saved.
    for (const char* name : {"Kept", "Plain View"}) {
        SCOPED_TRACE(name);
        WYViewFolder bound;
        ASSERT_EQ(db_.GetViewFolder(WYString(name), &bound), 0UL);
        const std::string copyName = std::string(name) + " Too";
        ASSERT_EQ(db_.CreateViewFolder(WYString(copyName.c_str()), bound), 0UL);
        WYViewFolder copied;
        ASSERT_EQ(db_.GetViewFolder(WYString(copyName.c_str()), &copied), 0UL);
        EXPECT_EQ(copied.IsFolder(), bound.IsFolder());
    }
    WYViewFolder none;
    EXPECT_EQ(db_.CreateViewFolder(WYString("Nothing"), none), WYERR_UNINITIALIZED_ARGUMENT);
}

TEST_F(CollectionTest, ACopyOfAnOpenViewTakesTheDesignItsHandleHolds) {
    makeCategorized();
    // A view that CreateView has just handed out is copied as a view, into a handle or stored.
    WYViewFolder fresh;
    ASSERT_EQ(db_.CreateView(WYString("Fresh"), &fresh), 0UL);
    WYViewFolder held;
    ASSERT_EQ(db_.CreateViewFolder(WYString("Fresh Held"), fresh, &held), 0UL);
    EXPECT_EQ(held.IsView(), 1);
    ASSERT_EQ(held.Save(0), 0UL);
    held.Close();
    ASSERT_EQ(db_.CreateViewFolder(WYString("Fresh Stored"), fresh), 0UL);
    for (const char* name : {"Fresh Held", "Fresh Stored"}) {
        WYViewFolder stored;
        ASSERT_EQ(db_.GetViewFolder(WYString(name), &stored), 0UL) << name;
        EXPECT_EQ(stored.IsView(), 1) << name;
        EXPECT_FALSE(hasItem(stored.GetNoteID(), "$Name")) << name;
    }
    fresh.Close();

    // The unsaved changes of an opened view go into its copy; the source stays unsaved.
    WYViewFolder source = viewOf(viewID_);
    ASSERT_EQ(source.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    const int menu = source.GetShowInViewMenu() ? 0 : 1;
    ASSERT_EQ(source.SetComment(WYString("not saved")), 0UL);
    ASSERT_EQ(source.SetAlias(WYString("ns")), 0UL);
    ASSERT_EQ(source.SetBackgroundColor(5), 0UL);
    source.SetShowInViewMenu(menu);
    ASSERT_EQ(db_.CreateViewFolder(WYString("Changed Copy"), source), 0UL);
    source.Close();
    WYViewFolder copy;
    ASSERT_EQ(db_.GetViewFolder(WYString("Changed Copy"), &copy), 0UL);
    ASSERT_EQ(copy.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    EXPECT_EQ(bytesOf(copy.GetComment()), "not saved");
    EXPECT_EQ(bytesOf(copy.GetAlias()), "ns");
    EXPECT_EQ(copy.GetBackgroundColor(), 5);
    EXPECT_EQ(copy.GetShowInViewMenu(), menu);
    copy.Close();
    WYViewFolder reopened = viewOf(viewID_);
    ASSERT_EQ(reopened.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    EXPECT_NE(bytesOf(reopened.GetComment()), "not saved");
}

TEST_F(CollectionTest, RenamingMovingAndDeletingFolders) {
    makeCategorized();
    ASSERT_EQ(db_.CreateFolder(WYString("Mail")), 0UL);
    ASSERT_EQ(db_.CreateFolder(WYString("Other")), 0UL);
    WYViewFolder folder;
    ASSERT_EQ(db_.GetViewFolder(WYString("Mail"), &folder), 0UL);
    ASSERT_EQ(folder.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    ASSERT_EQ(folder.SetName(WYString("Old_Mail|om")), 0UL);
    ASSERT_EQ(folder.Save(0), 0UL);
    const NOTEID id = folder.GetNoteID();
    folder.Close();
    const std::string title = word(TYPE_TEXT) + "Old_Mail|om";
    EXPECT_EQ(storedValue(id, "$TITLE"), title);
    EXPECT_EQ(storedValue(id, "$Name"), title);
    EXPECT_EQ(db_.ViewFolderExists(WYString("Old_Mail")), 1);

    // Moved under another folder by names: the name takes its parent's in front.
    ASSERT_EQ(db_.MoveFolder(WYString("Old_Mail"), WYString("Other")), 0UL);
    EXPECT_EQ(db_.ViewFolderExists(WYString("Other\\Old_Mail")), 1);

    // Deleted through the database, and when a folder marked for it is closed.
    ASSERT_EQ(db_.DeleteViewFolder(WYString("Other")), 0UL);
    EXPECT_EQ(db_.ViewFolderExists(WYString("Other")), 0);
    EXPECT_EQ(db_.ViewFolderExists(WYString("Other\\Old_Mail")), 0);
    WYViewFolder marked;
    ASSERT_EQ(db_.CreateFolder(WYString("Temporary"), &marked), 0UL);
    // The engine's refusal of the delete is the close's result.
    EngTestFailCall("EngDesignDeleteFolder", 1, ERR_CORRUPT);
    EXPECT_EQ(marked.Close(), static_cast<unsigned long>(ERR_CORRUPT));
    EngTestClearFailures();
}

TEST_F(CollectionTest, ConstantColumnsTranslateSpecialValues) {
    // "$ViewFormat" of a sorted field column and a column of constant text and a constant list.
    const auto column = [](WORD flags, WORD name, WORD title, WORD constant) {
        return word(0x4356) + word(flags) + word(name) + word(title) + word(0) + word(constant) + word(80) +
               std::string("\x01\x00\x00\x0A", 4) + word(0) + std::string(4, '\0') + std::string("\0\0\0\x02", 4) +
               word(2) + word(0);
    };
    const std::string text = word(TYPE_TEXT) + "Doc \x7FN of \x7FS";
    const std::string list = word(TYPE_TEXT_LIST) + listBytes({"#\x7FN", "L\x7FL"});
    std::string format = word(TYPE_VIEW_FORMAT) + "\x01" + std::string(1, '\0') + word(3) + word(0) + word(0x0008) +
                         word(0) + column(0x0001, 7, 7, 0) + column(0, 0, 1, static_cast<WORD>(text.size())) +
                         column(0, 0, 1, static_cast<WORD>(list.size())) + "Subject" + "Subject" + "A" + text + "B" + list;
    const NOTEID id = storeDesign("Numbered", "", {{"$ViewFormat", 5, format}});
    WYViewFolder design = viewOf(id);
    ASSERT_EQ(design.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    ASSERT_EQ(design.SetComment(WYString("numbered")), 0UL);
    ASSERT_EQ(design.Save(0), 0UL);  // the selection formula with the field column
    design.Close();
    for (const char* subject : {"one", "three", "two"}) document({{"Subject", subject}});

    WYViewFolder view = viewOf(id);
    ASSERT_EQ(view.Open(0), 0UL);
    ASSERT_EQ(view.GetEntryCount(), 3UL);
    const WYVFEntry second = view[1];
    EXPECT_EQ(bytesOf(WYText(second[0])[0]), "three");
    EXPECT_EQ(bytesOf(WYText(second[1])[0]), "Doc 2 of 3");
    const WYText translated(second[2]);
    ASSERT_EQ(translated.GetCount(), 2UL);
    EXPECT_EQ(bytesOf(translated[0]), "#2");
    EXPECT_EQ(bytesOf(translated[1]), "L1");
    view.Close();
}

// A folder of another database is copied from that database: its design, under the new name,
// and none of the note its ID names here (a document there, or another folder).
TEST_F(CollectionTest, AFolderOfAnotherDatabaseIsCopiedFromIt) {
    makeCategorized();
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(0), 0UL);
    // Folders of the other database until one has the ID of a document of this one, and one
    // the ID of a folder of this one.
    ASSERT_EQ(db_.CreateFolder(WYString("Here")), 0UL);
    WYViewFolder here;
    ASSERT_EQ(db_.GetViewFolder(WYString("Here"), &here), 0UL);
    const auto classHere = [&](NOTEID id) {
        WORD cls = 0;
        return EngNoteGetInfoById(dbHandle(), id, nullptr, nullptr, &cls) == NOERROR ? cls : WORD(0);
    };
    std::vector<WYViewFolder> sources;
    bool onDocument = false, onFolder = false;
    for (int i = 0; i < 40 && !(onDocument && onFolder); ++i) {
        const std::string name = "There " + std::to_string(i);
        WYViewFolder made;
        ASSERT_EQ(other.CreateFolder(WYString(name.c_str()), &made), 0UL);
        ASSERT_EQ(made.SetComment(WYString(("from there " + std::to_string(i)).c_str())), 0UL);
        ASSERT_EQ(made.Save(0), 0UL);
        const WORD cls = classHere(made.GetNoteID());
        const bool doc = cls == NOTE_CLASS_DOCUMENT, folder = made.GetNoteID() == here.GetNoteID();
        if ((doc && !onDocument) || (folder && !onFolder)) sources.push_back(made);
        onDocument = onDocument || doc;
        onFolder = onFolder || folder;
    }
    ASSERT_TRUE(onDocument && onFolder);
    for (size_t i = 0; i < sources.size(); ++i) {
        WYViewFolder& source = sources[i];
        const std::string comment = bytesOf(source.GetComment());
        SCOPED_TRACE(comment);
        const std::string copyName = "Copy " + std::to_string(i);
        WYViewFolder copy;
        ASSERT_EQ(db_.CreateViewFolder(WYString(copyName.c_str()), source, &copy), 0UL);
        ASSERT_EQ(copy.Save(0), 0UL);
        EXPECT_EQ(copy.IsFolder(), 1);
        EXPECT_EQ(bytesOf(copy.GetName()), copyName);
        EXPECT_EQ(bytesOf(copy.GetComment()), comment);
        EXPECT_NE(copy.GetNoteID(), source.GetNoteID());
        copy.Close();
        // Stored at once, the same.
        const std::string storedName = "Stored " + std::to_string(i);
        ASSERT_EQ(db_.CreateViewFolder(WYString(storedName.c_str()), source), 0UL);
        WYViewFolder stored;
        ASSERT_EQ(db_.GetViewFolder(WYString(storedName.c_str()), &stored), 0UL);
        ASSERT_EQ(stored.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
        EXPECT_EQ(bytesOf(stored.GetComment()), comment);
        stored.Close();
    }
}
