// Rights for the writes that do not pass the note store: what folders hold, folder designs, the
// full-text index and database objects, on a server's database whose ACL counts. A refusal
// changes nothing.
#include "server_fixture.h"

namespace {

constexpr const char* kRightsPath = "Srv!!rights.qsf";
constexpr const char* kManager = "CN=Mia Boss/O=Acme";
constexpr const char* kDesigner = "CN=Dee Signer/O=Acme";
constexpr const char* kEditor = "CN=Ed Itor/O=Acme";
constexpr const char* kAuthor = "CN=Al Thor/O=Acme";
constexpr const char* kReader = "CN=Rita Reader/O=Acme";
constexpr const char* kPublicWriter = "CN=Wanda Public/O=Acme";
constexpr const char* kPersonal = "CN=Paul Own/O=Acme";
constexpr const char* kDepositor = "CN=Dep Ositor/O=Acme";
constexpr const char* kShut = "CN=Nora Gone/O=Acme";

class WriteRights : public EngineServerDb {
protected:
    void SetUp() override {
        EngineServerDb::SetUp();
        ASSERT_EQ(EngDbCreate(kRightsPath, 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(openAs(kManager, kRightsPath, &manager_), 0);
        storeAcl(manager_, acl(ACL_LEVEL_READER));
        doc_ = saveNote(manager_, NOTE_CLASS_DOCUMENT, {{"Subject", "walrus"}});
        shared_ = createFolder(manager_, "Shared", 0);
    }
    void TearDown() override {
        EngTestSetUser(nullptr);
        EngineServerDb::TearDown();
    }
    // The ACL of the tests; shutLevel is the level of the user whose access is taken away.
    static DHANDLE acl(WORD shutLevel) {
        return makeAcl(ACL_LEVEL_NOACCESS, {{kManager, ACL_LEVEL_MANAGER, 0},
                                            {kDesigner, ACL_LEVEL_DESIGNER, 0},
                                            {kEditor, ACL_LEVEL_EDITOR, 0},
                                            {kAuthor, ACL_LEVEL_AUTHOR, 0},
                                            {kReader, ACL_LEVEL_READER, 0},
                                            {kPublicWriter, ACL_LEVEL_READER, ACL_ENTRY_WRITE_PUBLIC},
                                            {kPersonal, ACL_LEVEL_READER, ACL_ENTRY_PERSONAL_FOLDERS},
                                            {kDepositor, ACL_LEVEL_DEPOSITOR, 0},
                                            {kShut, shutLevel, 0}});
    }
    // A handle of the database for a user, who is the current user from now on. The user whose
    // access is taken away opens while still a Reader and is then shut out.
    DBHANDLE as(const char* user) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(user, kRightsPath, &db), 0) << user;
        if (user == kShut) {
            EngTestSetUser(kManager);
            storeAcl(manager_, acl(ACL_LEVEL_NOACCESS));
            EngTestSetUser(kShut);
        }
        return db;
    }
    static NOTEID createFolder(DBHANDLE db, const std::string& name, WORD type, STATUS expect = NOERROR) {
        NOTEID id = 0;
        EXPECT_EQ(EngDesignCreateFolder(db, 0, 0, 0, name.data(), static_cast<WORD>(name.size()), type, 0, &id), expect)
            << name;
        return id;
    }
    static STATUS put(DBHANDLE db, NOTEID folder, NOTEID note, bool add) {
        DHANDLE table = NULLHANDLE;
        EXPECT_EQ(EngIdTableCreate(4, &table), 0);
        EXPECT_EQ(EngIdTableInsert(table, note, nullptr), 0);
        const STATUS st = add ? EngCollectionFolderAdd(db, 0, folder, table, 0)
                              : EngCollectionFolderRemove(db, 0, folder, table, 0);
        EngIdTableDestroy(table);
        return st;
    }
    // A count read from the database file with SQLite itself.
    int64_t count(const std::string& sql) { return sqlInt(env_.file("servers/Srv/rights.qsf"), sql); }
    int64_t members(NOTEID folder) {
        return count("SELECT count(*) FROM folder_members WHERE folder = " + std::to_string(folder));
    }

    DBHANDLE manager_ = NULLHANDLE;
    NOTEID doc_ = 0;
    NOTEID shared_ = 0;
};

// Putting documents into a shared folder and taking them out needs an Editor, or a Reader
// allowed to write public documents; a private folder, whoever may change its design.
TEST_F(WriteRights, FolderContents) {
    const struct {
        const char* user;
        STATUS result;
    } cases[] = {{kShut, ERR_NO_UPDATE_ACCESS},    {kDepositor, ERR_NO_UPDATE_ACCESS},
                 {kReader, ERR_NO_UPDATE_ACCESS},  {kAuthor, ERR_NO_UPDATE_ACCESS},
                 {kPublicWriter, NOERROR},         {kEditor, NOERROR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        DBHANDLE db = as(c.user);
        EXPECT_EQ(put(db, shared_, doc_, true), c.result);
        EXPECT_EQ(members(shared_), c.result ? 0 : 1);
        EngTestSetUser(kManager);
        ASSERT_EQ(put(manager_, shared_, doc_, true), 0);
        EngTestSetUser(c.user);
        EXPECT_EQ(put(db, shared_, doc_, false), c.result);
        EXPECT_EQ(EngCollectionFolderRemoveAll(db, 0, shared_, 0), c.result);
        EXPECT_EQ(members(shared_), c.result ? 1 : 0);
        EngTestSetUser(kManager);
        ASSERT_EQ(EngCollectionFolderRemoveAll(manager_, 0, shared_, 0), 0);
    }

    const NOTEID mine = createFolder(as(kPersonal), "Mine", 1);
    EXPECT_EQ(put(as(kPersonal), mine, doc_, true), NOERROR);
    EXPECT_EQ(put(as(kEditor), mine, doc_, false), ERR_NO_UPDATE_ACCESS);
    EXPECT_EQ(members(mine), 1);
}

// Folder designs need what the note store asks of design notes (a Designer; for private ones a
// Reader allowed personal folders too), checked for the folder and every folder nested in it
// before anything changes.
TEST_F(WriteRights, FolderDesigns) {
    const std::string name = "Other";
    const struct {
        const char* user;
        STATUS create, copy, rename, move, remove;
    } cases[] = {{kShut, ERR_NO_CREATE_ACCESS, ERR_NO_CREATE_ACCESS, ERR_NO_UPDATE_ACCESS, ERR_NO_UPDATE_ACCESS,
                  ERR_NO_DELETE_ACCESS},
                 {kPersonal, ERR_NO_CREATE_ACCESS, ERR_NO_CREATE_ACCESS, ERR_NO_UPDATE_ACCESS, ERR_NO_UPDATE_ACCESS,
                  ERR_NO_DELETE_ACCESS},
                 {kEditor, ERR_NO_CREATE_ACCESS, ERR_NO_CREATE_ACCESS, ERR_NO_UPDATE_ACCESS, ERR_NO_UPDATE_ACCESS,
                  ERR_NO_DELETE_ACCESS}};
    const NOTEID parent = createFolder(manager_, "Parent", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        DBHANDLE db = as(c.user);
        createFolder(db, name, 0, c.create);
        NOTEID copy = 0;
        EXPECT_EQ(EngDesignCopyViewFolder(db, 0, shared_, name.data(), static_cast<WORD>(name.size()), 0, &copy), c.copy);
        EXPECT_EQ(EngDesignRenameFolder(db, 0, shared_, name.data(), static_cast<WORD>(name.size()), 0), c.rename);
        EXPECT_EQ(EngDesignMoveFolder(db, 0, shared_, 0, parent, 0), c.move);
        EXPECT_EQ(EngDesignDeleteFolder(db, 0, shared_, 0), c.remove);
        EXPECT_EQ(count("SELECT count(*) FROM notes WHERE deleted = 0 AND (class & 8) != 0"), 2);
        EXPECT_EQ(count("SELECT count(*) FROM folder_state WHERE name = 'Shared'"), 1);
    }

    // A private folder nested in a shared one: its owner may not delete the shared one, and
    // the nested folder is not deleted either.
    createFolder(as(kPersonal), "Shared\\Mine", 1);
    EXPECT_EQ(EngDesignDeleteFolder(as(kPersonal), 0, shared_, 0), ERR_NO_DELETE_ACCESS);
    EXPECT_EQ(count("SELECT count(*) FROM notes WHERE deleted = 0 AND (class & 8) != 0"), 3);

    DBHANDLE designer = as(kDesigner);
    const NOTEID other = createFolder(designer, name, 0);
    EXPECT_NE(other, 0u);
    EXPECT_EQ(EngDesignMoveFolder(designer, 0, other, 0, parent, 0), NOERROR);
    EXPECT_EQ(EngDesignDeleteFolder(designer, 0, parent, 0), NOERROR);
}

// Building or deleting the full-text index needs a Designer; bringing it up to date, the right to
// read documents. One who may not read documents finds nothing.
TEST_F(WriteRights, FullTextIndex) {
    const struct {
        const char* user;
        STATUS build, update, remove, search;
    } cases[] = {{kShut, ERR_NO_ACCESS, ERR_NO_ACCESS, ERR_NO_ACCESS, ERR_FT_NO_MATCH},
                 {kDepositor, ERR_NO_DESIGN_ACCESS, ERR_NO_READ_ACCESS, ERR_NO_DESIGN_ACCESS, ERR_FT_NO_MATCH},
                 {kReader, ERR_NO_DESIGN_ACCESS, NOERROR, ERR_NO_DESIGN_ACCESS, NOERROR},
                 {kEditor, ERR_NO_DESIGN_ACCESS, NOERROR, ERR_NO_DESIGN_ACCESS, NOERROR},
                 {kDesigner, NOERROR, NOERROR, NOERROR, NOERROR}};
    const auto search = [](DBHANDLE db) {
        DHANDLE handle = NULLHANDLE;
        EXPECT_EQ(EngFullTextOpenSearch(&handle), 0);
        DWORD hits = 0;
        const STATUS st = EngFullTextSearch(db, &handle, 0, "walrus", 0, 0, NULLHANDLE, &hits, 0, nullptr);
        EngFullTextCloseSearch(handle);
        return st;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        EngTestSetUser(kManager);
        ASSERT_EQ(EngFullTextIndex(manager_, 0, nullptr, nullptr), 0);
        DBHANDLE db = as(c.user);
        EXPECT_EQ(EngFullTextIndex(db, 0, nullptr, nullptr), c.build);
        EXPECT_EQ(EngFullTextIndex(db, FT_INDEX_UPDATE, nullptr, nullptr), c.update);
        EXPECT_EQ(search(db), c.search);
        EXPECT_EQ(EngFullTextDeleteIndex(db), c.remove);
        EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'ft_meta'"), c.remove ? 1 : 0);
        // Without an index, an update would build one.
        EngTestSetUser(kManager);
        ASSERT_EQ(EngFullTextDeleteIndex(manager_), 0);
        EngTestSetUser(c.user);
        EXPECT_EQ(EngFullTextIndex(db, FT_INDEX_UPDATE, nullptr, nullptr), c.build);
    }
}

}  // namespace

TEST_F(WriteRights, DatabaseObjects) {
    DWORD object = 0;
    ASSERT_EQ(EngObjectAlloc(manager_, 8, NOTE_CLASS_DOCUMENT, 0, &object), 0);
    DWORD design = 0;
    ASSERT_EQ(EngObjectAlloc(manager_, 8, NOTE_CLASS_FORM, 0, &design), 0);
    MEMHANDLE bytes = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, 8, &bytes), 0);
    std::memcpy(EngMemLock(bytes), "ABCDEFGH", 8);
    EngMemUnlock(bytes);
    // Who may create documents writes documents' objects; design objects need a Designer.
    const struct {
        const char* user;
        STATUS document;
        STATUS form;
    } cases[] = {
        {kEditor, NOERROR, ERR_NO_CREATE_ACCESS},     {kAuthor, NOERROR, ERR_NO_CREATE_ACCESS},
        {kReader, ERR_NO_CREATE_ACCESS, ERR_NO_CREATE_ACCESS}, {kDesigner, NOERROR, NOERROR},
        {kShut, ERR_NO_CREATE_ACCESS, ERR_NO_CREATE_ACCESS},
    };
    for (const auto& c : cases) {
        DBHANDLE db = as(c.user);
        DWORD made = 0;
        EXPECT_EQ(EngObjectAlloc(db, 4, NOTE_CLASS_DOCUMENT, 0, &made), c.document) << c.user;
        EXPECT_EQ(EngObjectWrite(db, object, bytes, 0, 8), c.document) << c.user;
        EXPECT_EQ(EngObjectWrite(db, design, bytes, 0, 8), c.form) << c.user;
        if (made) {
            EXPECT_EQ(EngObjectFree(db, made), c.document) << c.user;
        }
        EngTestSetUser(kManager);
        storeAcl(manager_, acl(ACL_LEVEL_READER));
        EngDbClose(db);
    }
    // A refused free leaves the object.
    DBHANDLE reader = as(kReader);
    EXPECT_EQ(EngObjectFree(reader, object), ERR_NO_CREATE_ACCESS);
    DWORD size = 0;
    EXPECT_EQ(EngObjectGetSize(reader, object, OBJECT_ANY_CLASS, &size, nullptr, nullptr), 0);
    EngDbClose(reader);
    EngMemFree(bytes);
}

// An object a document owns takes the document's rights: a Depositor (who may create documents
// but read none) and a user without access find nothing of it by ID, read it, rewrite it, give it
// another size or free it; whoever reads documents reads it, an Editor changes it. The agent's
// design object the same: a Designer's to change.
TEST_F(WriteRights, ObjectsTakeTheRightsOfTheNoteThatOwnsThem) {
    const std::string bytes(5000, 'q');
    wytest::writeFile(env_.file("in.bin"), bytes);
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(manager_, doc_, 0, &n), 0);
    ASSERT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("in.bin").c_str(), "in.bin", 0), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    BLOCKID item{}, value{};
    ASSERT_EQ(EngItemFind(n, "$FILE", 5, &item, nullptr, &value, nullptr), 0);
    DWORD object = 0;
    std::memcpy(&object, static_cast<const char*>(EngMemLock(value.pool)) + value.block + 4, sizeof object);
    EngMemUnlock(value.pool);
    EngNoteClose(n);
    MEMHANDLE other = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, 8, &other), 0);
    std::memcpy(EngMemLock(other), "REWRITE!", 8);
    EngMemUnlock(other);
    const auto stored = [&]() {
        return count("SELECT size FROM objects WHERE id = " + std::to_string(object));
    };

    const struct {
        const char* user;
        STATUS read;
        STATUS change;
    } cases[] = {
        {kShut, ERR_NO_ACCESS, ERR_NO_UPDATE_ACCESS},        {kDepositor, ERR_NO_READ_ACCESS, ERR_NO_UPDATE_ACCESS},
        {kReader, NOERROR, ERR_NO_UPDATE_ACCESS},            {kAuthor, NOERROR, ERR_NO_UPDATE_ACCESS},
        {kDesigner, NOERROR, NOERROR},                       {kEditor, NOERROR, NOERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        DBHANDLE db = as(c.user);
        DWORD size = 0;
        EXPECT_EQ(EngObjectGetSize(db, object, OBJECT_ANY_CLASS, &size, nullptr, nullptr), c.read);
        EXPECT_EQ(size, c.read ? 0u : bytes.size());
        MEMHANDLE read = NULLHANDLE;
        EXPECT_EQ(EngObjectRead(db, object, 0, 16, &read), c.read);
        if (read) {
            EXPECT_EQ(std::string(static_cast<const char*>(EngMemLock(read)), 16), bytes.substr(0, 16));
            EngMemUnlock(read);
            EngMemFree(read);
        }
        if (c.change) {
            EXPECT_EQ(EngObjectWrite(db, object, other, 0, 8), c.change);
            EXPECT_EQ(EngObjectRealloc(db, object, 10), c.change);
            EXPECT_EQ(EngObjectFree(db, object), c.change);
            EXPECT_EQ(stored(), int64_t(bytes.size()));  // as it was
        } else {
            EXPECT_EQ(EngObjectRealloc(db, object, DWORD(bytes.size())), 0);
        }
        EngTestSetUser(kManager);
        storeAcl(manager_, acl(ACL_LEVEL_READER));
        EngDbClose(db);
    }
    // An Editor's write and free go through; the document's file is gone then.
    DBHANDLE editor = as(kEditor);
    EXPECT_EQ(EngObjectWrite(editor, object, other, 0, 8), 0);
    EXPECT_EQ(EngObjectFree(editor, object), 0);
    EXPECT_EQ(EngObjectGetSize(editor, object, OBJECT_ANY_CLASS, nullptr, nullptr, nullptr), ERR_OBJECT_NOT_FOUND);
    EngMemFree(other);
}
