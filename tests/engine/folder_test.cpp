// Folders: contents put in and taken out (seen by collections when they are brought up to date),
// folder designs made, copied, renamed, moved and deleted with the folders nested in them, and
// the special values of constant column values; deleting views and folders drops their indexes.
#include "view_fixture.h"

#include <functional>

namespace {

class Folders : public EngineViews {
protected:
    void SetUp() override {
        EngineViews::SetUp();
        db_ = makeDb();
        view_ = saveView(db_, "All", {{"Subject", true}});
        for (const char* s : {"delta", "alpha", "charlie", "bravo"})
            docs_.push_back(saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", s}}));
    }
    NOTEID create(const std::string& name, NOTEID format = 0, WORD type = 0, STATUS expect = 0) {
        NOTEID id = 0;
        EXPECT_EQ(EngDesignCreateFolder(db_, 0, format, 0, name.data(), static_cast<WORD>(name.size()), type, 0, &id),
                  expect)
            << name;
        return id;
    }
    STATUS change(STATUS (*call)(DBHANDLE, DHANDLE, NOTEID, DHANDLE, DWORD), NOTEID folder,
                  const std::vector<NOTEID>& ids) {
        DHANDLE table = NULLHANDLE;
        EXPECT_EQ(EngIdTableCreate(4, &table), 0);
        for (NOTEID id : ids) EngIdTableInsert(table, id, nullptr);
        STATUS st = call(db_, 0, folder, table, 0);
        EngIdTableDestroy(table);
        return st;
    }
    // The subjects of a collection's documents, in collection order.
    std::string subjects(HCOLLECTION c) {
        std::string out;
        for (const EntryRead& e : readAll(c))
            for (const auto& v : e.values)
                if (v.first == "Subject") out += (out.empty() ? "" : ",") + v.second;
        return out;
    }
    HCOLLECTION openOn(NOTEID id, WORD flags = COLLECTION_OPEN_UPDATE) {
        HCOLLECTION c = 0;
        EXPECT_EQ(EngCollectionOpen(db_, db_, id, flags, 0, &c, nullptr, nullptr, nullptr, nullptr), 0);
        return c;
    }
    std::string title(NOTEID id, const char* item = "$TITLE") { return text(open(db_, id), item); }
    NOTEID find(const char* name) {
        NOTEID id = 0;
        return EngDesignFindShared(db_, name, NOTE_CLASS_VIEW, &id) == 0 ? id : 0;
    }
    STATUS rename(NOTEID id, const std::string& name) {
        return EngDesignRenameFolder(db_, 0, id, name.data(), static_cast<WORD>(name.size()), 0);
    }

    DBHANDLE db_ = NULLHANDLE;
    NOTEID view_ = 0;
    std::vector<NOTEID> docs_;
};

TEST_F(Folders, ContentsChangeAndOpenCollectionsTakeThemInWhenUpdated) {
    NOTEID folder = create("Work", view_);
    ASSERT_NE(folder, 0u);
    ASSERT_EQ(change(EngCollectionFolderAdd, folder, {docs_[0], docs_[1], docs_[2], view_}), 0);
    HCOLLECTION c = openOn(folder);
    EXPECT_EQ(subjects(c), "alpha,charlie,delta");  // sorted as the format view sorts; no design notes
    ASSERT_EQ(change(EngCollectionFolderRemove, folder, {docs_[2]}), 0);
    ASSERT_EQ(change(EngCollectionFolderAdd, folder, {docs_[3]}), 0);
    // The open collection keeps its snapshot until it is updated; a new open sees the change.
    EXPECT_EQ(subjects(c), "alpha,charlie,delta");
    HCOLLECTION fresh = openOn(folder);
    EXPECT_EQ(subjects(fresh), "alpha,bravo,delta");
    ASSERT_EQ(EngCollectionUpdate(c), 0);
    EXPECT_EQ(subjects(c), "alpha,bravo,delta");
    // A member that changes moves; one deleted leaves the folder.
    NOTEHANDLE n = open(db_, docs_[1]);
    ASSERT_EQ(EngItemSetText(n, "Subject", "echo", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    ASSERT_EQ(EngNoteDelete(db_, docs_[0], 0), 0);
    ASSERT_EQ(EngCollectionUpdate(c), 0);
    EXPECT_EQ(subjects(c), "bravo,echo");
    ASSERT_EQ(EngCollectionFolderRemoveAll(db_, 0, folder, 0), 0);
    ASSERT_EQ(EngCollectionUpdate(c), 0);
    EXPECT_EQ(subjects(c), "");
    // Contents calls refuse views, missing tables and reserved arguments.
    EXPECT_EQ(change(EngCollectionFolderAdd, view_, {docs_[1]}), ERR_NOT_FOLDER);
    EXPECT_EQ(EngCollectionFolderAdd(db_, 0, folder, NULLHANDLE, 0), ERR_BAD_PARAM);
    EXPECT_EQ(EngCollectionFolderRemoveAll(db_, 1, folder, 0), ERR_BAD_PARAM);
    EngCollectionClose(c);
    EngCollectionClose(fresh);
}

TEST_F(Folders, NewFoldersTakeTheirDesignAndRefuseBadOrUsedNames) {
    // Without a format or a default view: one column showing the subject.
    NOTEID plain = create("Plain");
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(title(plain), "Plain");
    EXPECT_EQ(title(plain, "$Name"), "Plain");
    EXPECT_EQ(title(plain, "$Flags"), "F3");
    ASSERT_EQ(change(EngCollectionFolderAdd, plain, {docs_[0]}), 0);
    HCOLLECTION c = openOn(plain);
    EXPECT_EQ(subjects(c), "delta");
    EngCollectionClose(c);
    // A private folder: its class has the private bit; its name may repeat a shared one.
    NOTEID mine = create("Plain", view_, 1);
    ASSERT_NE(mine, 0u);
    WORD cls = 0;
    ASSERT_EQ(EngNoteGetInfoById(db_, mine, nullptr, nullptr, &cls), 0);
    EXPECT_EQ(cls, NOTE_CLASS_VIEW | NOTE_CLASS_PRIVATE);
    struct Bad {
        std::string name;
        WORD type;
        STATUS status;
    } bad[] = {
        {"", 0, ERR_BAD_PARAM},       {"a\\\\b", 0, ERR_BAD_PARAM}, {"a\\", 0, ERR_BAD_PARAM},
        {"a|b", 0, ERR_BAD_PARAM},    {"x", 2, ERR_BAD_PARAM},      {" plain ", 0, ERR_FOLDER_EXISTS},
        {"ALL", 0, ERR_FOLDER_EXISTS},
    };
    for (const Bad& b : bad) create(b.name, 0, b.type, b.status);
    NOTEID id = 0;
    EXPECT_EQ(EngDesignCreateFolder(db_, 0, docs_[0], 0, "X", 1, 0, 0, &id), ERR_VIEW_DESIGN);
    EXPECT_EQ(EngDesignCreateFolder(db_, 0, 0, 0, "X", 1, 0, 0, nullptr), ERR_BAD_PARAM);
}

TEST_F(Folders, RenameMoveAndDeleteCarryTheNestedFolders) {
    NOTEID mail = create("Mail", view_);
    NOTEID old = create("Mail\\Old", view_);
    NOTEID older = create("Mail\\Old\\Older", view_);
    NOTEID other = create("Other", view_);
    ASSERT_EQ(change(EngCollectionFolderAdd, older, {docs_[1]}), 0);

    // A caller that stored a provisional title first: the folder's real name still finds the
    // nested folders; aliases stay.
    NOTEHANDLE n = open(db_, mail);
    ASSERT_EQ(EngItemSetText(n, "$TITLE", "Post$|m", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    ASSERT_EQ(rename(mail, "Post"), 0);
    EXPECT_EQ(title(mail), "Post|m");
    EXPECT_EQ(title(old), "Post\\Old");
    EXPECT_EQ(title(older, "$Name"), "Post\\Old\\Older");
    EXPECT_EQ(find("Post\\Old\\Older"), older);

    EXPECT_EQ(rename(mail, "other"), ERR_FOLDER_EXISTS);
    EXPECT_EQ(rename(mail, "Post\\Old\\x"), ERR_BAD_PARAM);  // into itself
    EXPECT_EQ(rename(view_, "y"), ERR_NOT_FOLDER);
    EXPECT_EQ(rename(0x7777, "y"), ERR_NOTE_NOT_FOUND);

    // Moving "Old" under "Other", then back to the top.
    ASSERT_EQ(EngDesignMoveFolder(db_, 0, old, 0, other, 0), 0);
    EXPECT_EQ(title(old), "Other\\Old");
    EXPECT_EQ(title(older), "Other\\Old\\Older");
    EXPECT_EQ(EngDesignMoveFolder(db_, 0, old, 0, older, 0), ERR_BAD_PARAM);
    EXPECT_EQ(EngDesignMoveFolder(db_, 0, old, 0, view_, 0), ERR_NOT_FOLDER);
    ASSERT_EQ(EngDesignMoveFolder(db_, 0, old, 0, 0, 0), 0);
    EXPECT_EQ(title(older), "Old\\Older");

    // Deleting "Old" takes "Old\Older" with it; the documents stay, other folders too.
    HCOLLECTION c = openOn(older);
    ASSERT_EQ(EngDesignDeleteFolder(db_, 0, old, 0), 0);
    EXPECT_EQ(find("Old"), 0u);
    EXPECT_EQ(find("Old\\Older"), 0u);
    EXPECT_EQ(find("Post"), mail);
    NOTEHANDLE doc = NULLHANDLE;
    EXPECT_EQ(EngNoteOpen(db_, docs_[1], 0, &doc), 0);
    EngNoteClose(doc);
    EXPECT_EQ(EngCollectionUpdate(c), ERR_NOTE_NOT_FOUND);
    EngCollectionClose(c);
    EXPECT_EQ(EngDesignDeleteFolder(db_, 0, old, 0), ERR_NOTE_NOT_FOUND);
    EXPECT_EQ(EngDesignDeleteFolder(db_, 0, view_, 0), ERR_NOT_FOLDER);
}

// Deleting a view or a folder, by each call that deletes, drops its index: the stored rows in the
// deleting transaction, the index held in memory once it is committed. A deletion that fails
// leaves both; a collection open on the deleted view still reads what it holds; an updated view
// keeps its index.
TEST_F(Folders, DeletingAViewDropsItsIndexInTheFileAndInMemory) {
    const std::string path = env_.file("test.qsf");
    // Index rows in the file, and those belonging to no index.
    auto stored = [&] {
        return sqlInt(path, "SELECT (SELECT count(*) FROM view_index) + (SELECT count(*) FROM view_rows)"
                            " + (SELECT count(*) FROM view_notes) + (SELECT count(*) FROM view_pages)");
    };
    auto orphans = [&] {
        const char* of = " WHERE ix NOT IN (SELECT id FROM view_index))";
        return sqlInt(path, std::string("SELECT (SELECT count(*) FROM view_rows") + of + " + (SELECT count(*) FROM view_notes" +
                                of + " + (SELECT count(*) FROM view_pages" + of);
    };
    auto byTable = [this](NOTEID id) {
        DHANDLE table = NULLHANDLE;
        EXPECT_EQ(EngIdTableCreate(4, &table), 0);
        EngIdTableInsert(table, id, nullptr);
        const STATUS st = EngDbDeleteByIdTable(db_, table, 0);
        EngIdTableDestroy(table);
        return st;
    };
    struct Case {
        const char* call;
        bool folder;
        std::function<STATUS(NOTEID)> remove;
    } cases[] = {
        {"EngNoteDelete", false, [this](NOTEID id) { return EngNoteDelete(db_, id, 0); }},
        {"EngDbDeleteByIdTable", false, byTable},
        {"EngDesignDeleteFolder", true, [this](NOTEID id) { return EngDesignDeleteFolder(db_, 0, id, 0); }},
    };
    HCOLLECTION all = openOn(view_);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.call);
        const int64_t storedBefore = stored();
        const uint32_t heldBefore = EngTestHeldViewIndexes(db_);
        NOTEID gone = 0;
        if (k.folder) {
            gone = create(std::string("Gone ") + k.call, view_);
            ASSERT_EQ(change(EngCollectionFolderAdd, gone, {docs_[0], docs_[1]}), 0);
        } else {
            gone = saveView(db_, std::string("Gone ") + k.call, {{"Subject", true}});
        }
        ASSERT_NE(gone, 0u);
        HCOLLECTION c = openOn(gone);
        const std::string seen = subjects(c);
        ASSERT_FALSE(seen.empty());
        const int64_t storedWith = stored();
        ASSERT_GT(storedWith, storedBefore);
        ASSERT_EQ(EngTestHeldViewIndexes(db_), heldBefore + 1);

        // A deletion whose writes fail leaves the note, the rows and the index in memory.
        EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "test.qsf*");
        EXPECT_EQ(k.remove(gone), ERR_DISK_FULL);
        EngTestClearFileFailures();
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(db_, gone, 0, &n), 0);
        EngNoteClose(n);
        EXPECT_EQ(stored(), storedWith);
        EXPECT_EQ(EngTestHeldViewIndexes(db_), heldBefore + 1);

        ASSERT_EQ(k.remove(gone), 0);
        EXPECT_EQ(stored(), storedBefore);
        EXPECT_EQ(orphans(), 0);
        EXPECT_EQ(EngTestHeldViewIndexes(db_), heldBefore);
        // The open collection still reads (its entries, without the summaries its stored rows
        // held); bringing it up to date finds its view gone.
        EXPECT_EQ(readAll(c).size(), static_cast<size_t>(std::count(seen.begin(), seen.end(), ',') + 1));
        EXPECT_EQ(EngCollectionUpdate(c), ERR_NOTE_NOT_FOUND);
        EngCollectionClose(c);
    }
    // A view that is only changed keeps its index.
    const int64_t storedBefore = stored();
    NOTEHANDLE n = open(db_, view_);
    ASSERT_EQ(EngItemSetText(n, "$Comment", "changed", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    ASSERT_EQ(EngCollectionUpdate(all), 0);
    EXPECT_EQ(stored(), storedBefore);
    EXPECT_EQ(EngTestHeldViewIndexes(db_), 1u);
    EngCollectionClose(all);
}

TEST_F(Folders, CopiesTakeTheDesignAndAFoldersContents) {
    NOTEID folder = create("Work", view_);
    ASSERT_EQ(change(EngCollectionFolderAdd, folder, {docs_[0], docs_[3]}), 0);
    NOTEID copy = 0;
    ASSERT_EQ(EngDesignCopyViewFolder(db_, 0, folder, "Work copy", 9, 0, &copy), 0);
    EXPECT_EQ(title(copy, "$Name"), "Work copy");
    HCOLLECTION c = openOn(copy);
    EXPECT_EQ(subjects(c), "bravo,delta");
    EngCollectionClose(c);
    // A copy of a view is a view with the view's selection.
    NOTEID viewCopy = 0;
    ASSERT_EQ(EngDesignCopyViewFolder(db_, 0, view_, "All again", 9, 0, &viewCopy), 0);
    c = openOn(viewCopy);
    EXPECT_EQ(subjects(c), "alpha,bravo,charlie,delta");
    EngCollectionClose(c);
    EXPECT_EQ(change(EngCollectionFolderAdd, viewCopy, {docs_[0]}), ERR_NOT_FOLDER);
    EXPECT_EQ(EngDesignCopyViewFolder(db_, 0, folder, "work", 4, 0, &copy), ERR_FOLDER_EXISTS);
    EXPECT_EQ(EngDesignCopyViewFolder(db_, 0, docs_[0], "Z", 1, 0, &copy), ERR_NOTE_NOT_FOUND);
}

TEST(SpecialValues, MarksBecomeTheEntrysValues) {
    COLLECTIONPOSITION pos{};
    pos.Level = 2;
    pos.SiblingNumbers[0] = 2, pos.SiblingNumbers[1] = 1, pos.SiblingNumbers[2] = 3;
    const COLLECTION_COUNTS counts = {4, 5, 6, 0};
    DHANDLE unread = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(4, &unread), 0);
    EngIdTableInsert(unread, 0x2A, nullptr);
    auto run = [&](const std::string& source, NOTEID id, WORD room = 64, const COLLECTIONPOSITION* p = nullptr) {
        char out[64];
        WORD length = 0;
        STATUS st = EngCollectionTranslateSpecial(source.data(), static_cast<WORD>(source.size()), out, room, id,
                                                  p ? p : &pos, &counts, unread, NULLHANDLE, "Mail", "Inbox", &length);
        return st ? "error " + std::to_string(st) : std::string(out, length);
    };
    struct Case {
        std::string source;
        NOTEID id;
        std::string out;
    } cases[] = {
        {"#\x7FN level \x7FL", 0x2A, "#2.1.3 level 3"},
        {"\x7F" "C/\x7F" "D/\x7FS", 0x2A, "5/6/4"},
        {"\x7FU\x7F" "A", 0x2A, "11"},
        {"\x7FU\x7F" "A", 0x2B, "00"},
        {"\x7FU", NOTEID_CATEGORY | 0x2A, "0"},
        {"\x7FT: \x7FV", 0x2A, "Mail: Inbox"},
        {"\x7FI", 0x2A, "0000002A"},
        {"\x7Fz and \x7F", 0x2A, "\x7Fz and \x7F"},  // unknown code and a final mark stay
        {"plain", 0x2A, "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.source, c.id), c.out) << c.source;
    EXPECT_EQ(run("\x7FN", 1, 4), "error " + std::to_string(ERR_RESULT_TOO_LONG));
    EXPECT_EQ(run("\x7FN", 1, 5), "2.1.3");
    COLLECTIONPOSITION deep = pos;
    deep.Level = 40;
    EXPECT_EQ(run("\x7FN", 1, 64, &deep), "error " + std::to_string(ERR_BAD_PARAM));
    EXPECT_EQ(run("\x7FL", 1, 64, &deep), "error " + std::to_string(ERR_BAD_PARAM));
    EngIdTableDestroy(unread);
}

}  // namespace
