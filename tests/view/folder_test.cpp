// Opening views and folders, the states of the handle, folder contents, the views and folders
// of a database, and note arrays of a view's documents.
#include "collection.h"

TEST_F(CollectionTest, OpeningRules) {
    makeCategorized();
    WYViewFolder view = viewOf(viewID_);
    const struct {
        unsigned long flags;
        unsigned long status;
    } refused[] = {{0x20004, WYERR_INVALID_PARAMETER}, {8, WYERR_INVALID_PARAMETER}};
    for (const auto& r : refused) EXPECT_EQ(view.Open(r.flags), r.status) << r.flags;
    EXPECT_EQ(view.Open(WYVFOPENFLAGS_DESIGN_ONLY, db_), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(view.GetBody(), nullptr);  // the refused open left the handle closed

    // Design only, then the collection added without loading the design again.
    ASSERT_EQ(view.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    WYVFEntry entry;
    EXPECT_EQ(view.GotoFirst(&entry), WYERR_DESIGN_ONLY);
    EXPECT_EQ(thrown([&] { view.GetEntryCount(); }), WYERR_DESIGN_ONLY);
    WYVFColumn column;
    ASSERT_EQ(view.GetColumn(0, &column), 0UL);
    ASSERT_EQ(view.Open(0), 0UL);
    EXPECT_FALSE(column.IsNull());
    EXPECT_EQ(column.GetColumnNumber(), 0UL);  // still the loaded design's column
    EXPECT_EQ(view.GetEntryCount(), 10UL);
    EXPECT_EQ(view.Open(0), WYWARN_ALREADY_OPEN);
    view.Close();

    // A collection the engine would have to build is refused with NO_CREATE; the same caused
    // by unsaved design changes reads as a view that must be saved first.
    const NOTEID fresh = makeView("Fresh", {{"Subject"}});
    WYViewFolder unbuilt = viewOf(fresh);
    EXPECT_EQ(unbuilt.Open(WYVFOPENFLAGS_NO_CREATE), WYERR_NO_CREATE);
    ASSERT_EQ(unbuilt.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    ASSERT_EQ(unbuilt.SetComment(WYString("changed")), 0UL);
    EXPECT_EQ(unbuilt.Open(0), WYERR_VIEW_NOT_SAVED);
    unbuilt.Close();

    // Null, closed and typed handles.
    WYViewFolder null;
    EXPECT_EQ(null.Open(0), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(null.Refresh(), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(null.GetDescendants(nullptr, 0), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(thrown([&] { null.GetEntryCount(); }), WYERR_OBJECT_NOT_INITIALIZED);
    WYViewFolder typed = viewOf(viewID_);
    EXPECT_EQ(typed.IsView(), 1);
    EXPECT_EQ(typed.IsFolder(), 0);
    ASSERT_NE(typed.GetBody(), nullptr);  // typed: a body without design or collection
    EXPECT_EQ(typed.SetName(WYString("x")), WYERR_VIEW_NOT_OPEN);
    EXPECT_EQ(typed.Refresh(), WYERR_VIEW_NOT_OPEN);
    EXPECT_EQ(typed.Find(WYString("Blue"), &entry, nullptr, nullptr), WYERR_VIEW_NOT_OPEN);
    EXPECT_EQ(thrown([&] { typed.GetName(); }), WYERR_VIEW_NOT_OPEN);
    ASSERT_EQ(typed.Open(0), 0UL);
    EXPECT_EQ(bytesOf(typed.GetName()), "By Category");
    typed.Close();

    // A handle of another note class.
    const NOTEID form = store(NOTE_CLASS_FORM, {});
    WYNote note;
    ASSERT_EQ(db_.GetNote(static_cast<unsigned long>(form), &note), 0UL);
    EXPECT_EQ(thrown([&] { WYViewFolder wrong(note); }), WYERR_NOTE_TYPE);

    // A navigator is of the view class but no view: its handle opens nothing.
    const NOTEID navigator = storeDesign("Map", "G");
    WYViewFolder map;
    ASSERT_EQ(db_.GetNote(static_cast<unsigned long>(navigator), static_cast<WYNote*>(&map)), 0UL);
    EXPECT_EQ(map.Open(0), WYERR_NOTE_TYPE);
    EXPECT_EQ(map.GetBody(), nullptr);
    EXPECT_EQ(thrown([&] { map.GetType(); }), WYERR_NOTE_TYPE);
}

TEST_F(CollectionTest, FolderContents) {
    makeCategorized();
    const NOTEID folderID = makeView("Keep", {{"Subject"}}, "F");
    WYViewFolder folder = viewOf(folderID);
    // Folder changes need no open folder.
    EXPECT_EQ(folder.IsFolder(), 1);
    WYDocument a1;
    ASSERT_EQ(db_.GetDocument(static_cast<unsigned long>(expected_[1].id), &a1), 0UL);
    ASSERT_EQ(folder.FolderAddDocument(a1), 0UL);
    ASSERT_EQ(folder.Open(0), 0UL);
    EXPECT_EQ(folder.GetEntryCount(), 1UL);

    WYNoteArray two(db_);
    ASSERT_EQ(two.Add(static_cast<unsigned long>(expected_[4].id)), 0UL);
    ASSERT_EQ(two.Add(static_cast<unsigned long>(expected_[6].id)), 0UL);
    ASSERT_EQ(folder.FolderAddDocuments(two), 0UL);
    ASSERT_EQ(folder.Refresh(), 0UL);
    EXPECT_EQ(folder.GetEntryCount(), 3UL);

    // Everything of a view, then out by navigator, by note ID, and all.
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    ASSERT_EQ(folder.FolderAddDocuments(view), 0UL);
    ASSERT_EQ(folder.Refresh(), 0UL);
    EXPECT_EQ(folder.GetEntryCount(), 7UL);
    WYVFNavigator blue;
    ASSERT_EQ(view.GotoFirst(nullptr), 0UL);
    ASSERT_EQ(view.GetDescendants(&blue), 0UL);
    ASSERT_EQ(folder.FolderRemoveDocuments(blue), 0UL);
    ASSERT_EQ(folder.FolderRemoveDocument(static_cast<unsigned long>(expected_[6].id)), 0UL);
    ASSERT_EQ(folder.Refresh(), 0UL);
    EXPECT_EQ(folder.GetEntryCount(), 2UL);  // d1 and its response
    ASSERT_EQ(folder.FolderRemoveAllDocuments(), 0UL);
    ASSERT_EQ(folder.Refresh(), 0UL);
    EXPECT_EQ(folder.GetEntryCount(), 0UL);

    // What folders refuse.
    WYDocument unsaved;
    ASSERT_EQ(db_.CreateDocument(&unsaved), 0UL);
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(0UL), 0UL);
    WYDocument stranger;
    ASSERT_EQ(other.CreateDocument(&stranger), 0UL);
    ASSERT_EQ(stranger.Save(0), 0UL);
    const struct {
        const char* what;
        std::function<unsigned long()> call;
        unsigned long status;
    } cases[] = {
        {"a view", [&] { return view.FolderAddDocument(a1); }, 0xC000006DUL},
        {"an unsaved document", [&] { return folder.FolderAddDocument(unsaved); }, WYERR_NOTE_NOT_SAVED},
        {"removing an unsaved document", [&] { return folder.FolderRemoveDocument(unsaved); }, 0UL},
        {"another database's document", [&] { return folder.FolderAddDocument(stranger); }, WYERR_DIFFERENT_DATABASE},
        {"removing another database's document", [&] { return folder.FolderRemoveDocument(stranger); },
         WYERR_DIFFERENT_DATABASE},
        {"note ID 0", [&] { return folder.FolderAddDocument(0UL); }, WYERR_INVALID_PARAMETER},
        {"no ID table", [&] { return folder.FolderAddDocuments(DHANDLE(0)); }, WYERR_INVALID_PARAMETER},
        {"an empty array", [&] { return folder.FolderAddDocuments(WYNoteArray(db_)); }, WYERR_EMPTY_COLLECTION},
        {"a null note", [&] { return folder.FolderAddDocument(WYNote()); }, WYERR_UNINITIALIZED_ARGUMENT},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.status) << c.what;
    unsaved.Close();
    view.Close();
    folder.Close();
}

TEST_F(CollectionTest, ViewsAndFoldersOfADatabase) {
    makeCategorized();
    const NOTEID folderID = makeView("Keep", {{"Subject"}}, "F");
    storeDesign("Hidden", "G");
    EXPECT_EQ(db_.ViewFolderExists(WYString("by category")), 1);
    EXPECT_EQ(db_.ViewFolderExists(WYString("Nope")), 0);
    WYViewFolder found;
    ASSERT_EQ(db_.GetViewFolder(WYString("Keep"), &found), 0UL);
    EXPECT_EQ(found.GetNoteID(), folderID);
    EXPECT_NE(db_.GetViewFolder(WYString("Nope"), &found), 0UL);

    struct Listing {
        unsigned long (WYDatabase::*list)(WYViewFolderArray*);
        unsigned long status;
        unsigned long count;
    } listings[] = {{&WYDatabase::GetViews, 0, 1}, {&WYDatabase::GetFolders, 0, 1}, {&WYDatabase::GetViewFolders, 0, 2}};
    for (const Listing& l : listings) {
        WYViewFolderArray array;
        EXPECT_EQ((db_.*l.list)(&array), l.status);
        EXPECT_EQ(array.GetCount(), l.count);
    }
    WYViewFolderArray folders;
    ASSERT_EQ(db_.GetFolders(&folders), 0UL);
    EXPECT_EQ(folders[0].GetNoteID(), folderID);

    WYNote defaultView;
    EXPECT_EQ(db_.GetDefaultViewFolder(&defaultView), WYWARN_NOT_FOUND);
    WYForm form;
    EXPECT_EQ(db_.GetDefaultViewFolder(&form), WYERR_NOTE_TYPE);
    WYViewFolder empty;
    EXPECT_EQ(db_.MoveFolder(empty, found), WYERR_UNINITIALIZED_ARGUMENT);

    // Deleting a view removes its note record and leaves the handle empty.
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(db_.DeleteViewFolder(&view), 0UL);
    EXPECT_TRUE(view.IsNull());
    EXPECT_EQ(db_.ViewFolderExists(WYString("By Category")), 0);
    EXPECT_EQ(db_.DeleteViewFolder(&view), WYERR_INVALID_PARAMETER);
}

// The mail folders as a handheld's mail exchange uses them: each folder found by its name,
// read in order (its column sorts without regard to case), a document moved from one to another,
// and a document found by key in a mapping view.
TEST_F(CollectionTest, MailFoldersAndAMappingView) {
    const NOTEID first = document({{"Subject", "Lunch"}, {"ConduitID", "c-1"}});
    const NOTEID second = document({{"Subject", "agenda"}, {"ConduitID", "c-2"}});
    const NOTEID third = document({{"Subject", "Minutes"}, {"ConduitID", "c-3"}});
    for (const char* name : {"($Inbox)", "($Drafts)", "($Sent)", "($Trash)"}) 
        makeView(name, {{"Subject", false, WYVFSORTOPTION_ASCENDING, false, true}}, "F");
    makeView("(Mapping)", {{"ConduitID"}});

    WYViewFolder inbox, trash;
    ASSERT_EQ(db_.GetViewFolder("($Inbox)", &inbox), 0UL);
    ASSERT_EQ(db_.GetViewFolder("($Trash)", &trash), 0UL);
    EXPECT_EQ(inbox.IsFolder(), 1);
    for (NOTEID id : {first, second, third}) ASSERT_EQ(inbox.FolderAddDocument(static_cast<unsigned long>(id)), 0UL);
    auto subjects = [](WYViewFolder& folder) {
        std::vector<std::string> seen;
        WYVFEntry entry;
        for (unsigned long s = folder.GotoFirst(&entry); s == 0; s = folder.GotoNext(&entry))
            seen.push_back(bytesOf(WYText(entry[WYString("Subject")])[0]));
        return seen;
    };
    ASSERT_EQ(inbox.Open(0), 0UL);
    EXPECT_EQ(subjects(inbox), (std::vector<std::string>{"agenda", "Lunch", "Minutes"}));

    // Moving to the trash: out of one folder, into the other; both see it once refreshed.
    ASSERT_EQ(inbox.FolderRemoveDocument(static_cast<unsigned long>(first)), 0UL);
    ASSERT_EQ(trash.FolderAddDocument(static_cast<unsigned long>(first)), 0UL);
    ASSERT_EQ(inbox.Refresh(), 0UL);
    ASSERT_EQ(trash.Open(0), 0UL);
    EXPECT_EQ(subjects(inbox), (std::vector<std::string>{"agenda", "Minutes"}));
    EXPECT_EQ(subjects(trash), (std::vector<std::string>{"Lunch"}));

    WYViewFolder mapping;
    ASSERT_EQ(db_.GetViewFolder("(Mapping)", &mapping), 0UL);
    ASSERT_EQ(mapping.Open(0), 0UL);
    WYVFFindOptions whole;
    whole.SetMatchWholeWord(1);
    WYVFEntry entry;
    unsigned long count = 0;
    ASSERT_EQ(mapping.Find(WYString("c-2"), whole, &entry, &count, nullptr), 0UL);
    EXPECT_EQ(entry.GetNoteID(), second);
    EXPECT_EQ(count, 1UL);
    EXPECT_EQ(mapping.Find(WYString("c-9"), whole, &entry, &count, nullptr), WYWARN_NOT_FOUND);
    mapping.Close();
    trash.Close();
    inbox.Close();
}

// A note array of a view's documents: a view without a collection passes its own status on, to
// the array made from it and to Add and Remove; a null view makes a null array.
TEST_F(CollectionTest, NoteArraysTakeAViewsOwnFailure) {
    makeCategorized();
    WYViewFolder made;
    ASSERT_EQ(db_.CreateView(WYString("Fresh"), &made), 0UL);
    WYViewFolder designOnly = viewOf(viewID_);
    ASSERT_EQ(designOnly.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    WYViewFolder closed = viewOf(viewID_);
    WYNoteArray all(db_);
    ASSERT_EQ(all.Add(static_cast<unsigned long>(expected_[1].id)), 0UL);
    const struct {
        const char* what;
        WYViewFolder* view;
        unsigned long status;
    } cases[] = {
        {"made by CreateView", &made, WYERR_DESIGN_ONLY},
        {"opened for its design only", &designOnly, WYERR_DESIGN_ONLY},
        {"not opened", &closed, WYERR_VIEW_NOT_OPEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(thrown([&] { WYNoteArray of(*c.view); }), c.status);
        EXPECT_EQ(all.Add(*c.view), c.status);
        EXPECT_EQ(all.Remove(*c.view), c.status);
    }
    EXPECT_EQ(all.GetCount(), 1UL);

    WYViewFolder open = viewOf(viewID_);
    ASSERT_EQ(open.Open(0), 0UL);
    EXPECT_EQ(WYNoteArray(open).GetCount(), 7UL);  // the documents, not the category rows
    ASSERT_EQ(all.Add(open), 0UL);
    EXPECT_EQ(all.GetCount(), 7UL);
    ASSERT_EQ(all.Remove(open), 0UL);
    EXPECT_EQ(all.GetCount(), 0UL);

    const WYViewFolder none;
    WYNoteArray nothing(none);
    EXPECT_EQ(nothing.GetCount(), 0UL);
    EXPECT_EQ(nothing.Add(static_cast<unsigned long>(expected_[1].id)), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(all.Add(none), WYERR_UNINITIALIZED_ARGUMENT);
    made.Close();
    designOnly.Close();
    open.Close();
}
