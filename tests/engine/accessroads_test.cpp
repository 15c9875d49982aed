// Access control on the roads besides opening, reading and storing notes, on a server's
// database, each tried as the user who must be refused: replacing a database, walking its views,
// unread lists, the server's address book and its groups (stored, replicated, or kept as a
// conflict), and the ACL of a mail database that registration makes.
#include "docwalk.h"
#include "server_fixture.h"
#include "view_design.h"

#include <sys/stat.h>

namespace {

constexpr const char* kBook = "Srv!!names.qsf";

class EngineAccessRoads : public EngineServerDb {
protected:
    void TearDown() override {
        EngTestSetUser(nullptr);
        EngineServerDb::TearDown();
    }

    // The application database: one document, and the ACL of the tests (no access by default).
    DBHANDLE makeApp(const char* subject = "walrus secret") {
        EngTestSetUser(kMia);
        EXPECT_EQ(EngDbCreate(kApp, 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(kMia, kApp, &db), 0);
        doc_ = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", subject}});
        storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{kMia, ACL_LEVEL_MANAGER, 0},
                                                  {kEd, ACL_LEVEL_EDITOR, 0},
                                                  {kRita, ACL_LEVEL_READER, 0},
                                                  {kDee, ACL_LEVEL_DEPOSITOR, 0},
                                                  {"LocalDomainServers", ACL_LEVEL_MANAGER, ACL_ENTRY_GROUP}}));
        return db;
    }
    void closeAll() {
        for (NOTEHANDLE n : notes_) EngNoteClose(n);
        for (DBHANDLE d : dbs_) EngDbClose(d);
        notes_.clear();
        dbs_.clear();
    }
    // The note ID of the Group document of a name.
    static NOTEID groupId(DBHANDLE db, const char* name) {
        NOTEID found = 0;
        eng::walk::forEachDocument(db, [&](NOTEHANDLE note, NOTEID id) -> STATUS {
            if (eng::walk::itemText(note, "ListName") == name) found = id;
            return NOERROR;
        });
        return found;
    }
    // A Group document's items on a new note of the database (not stored).
    static NOTEHANDLE groupNote(DBHANDLE db, const char* name, const std::vector<std::string>& members) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Form", "Group", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngItemSetText(n, "ListName", name, TEXT_NUL_TERMINATED), 0);
        setMembers(n, members);
        return n;
    }
    static void setMembers(NOTEHANDLE n, const std::vector<std::string>& members) {
        std::string list;
        viewdesign::put16(&list, members.size());
        for (const std::string& m : members) viewdesign::put16(&list, m.size());
        for (const std::string& m : members) list += m;
        EngItemDeleteByName(n, "Members", 7);
        EXPECT_EQ(EngItemAppend(n, 0, "Members", 7, TYPE_TEXT_LIST, list.data(), static_cast<DWORD>(list.size())), 0);
    }
    // The server's address book, made by the server, with an ACL: the administrator an Editor,
    // everyone else an Author (who may add documents but change none).
    void makeBook() {
        EngTestSetUser("Srv");
        ASSERT_EQ(EngDbCreate(kBook, 0, FALSE, 0, 0, 0), 0);
        DBHANDLE book = NULLHANDLE;
        ASSERT_EQ(openAs("Srv", kBook, &book), 0);
        storeAcl(book, makeAcl(ACL_LEVEL_AUTHOR, {{"Srv", ACL_LEVEL_MANAGER, ACL_ENTRY_SERVER},
                                                  {kAda, ACL_LEVEL_EDITOR, ACL_ENTRY_PERSON}}));
    }
    // Whether a user may open the application database.
    STATUS openApp(const char* user) {
        DBHANDLE db = NULLHANDLE;
        return openAs(user, kApp, &db);
    }

    NOTEID doc_ = 0;
};

TEST_F(EngineAccessRoads, ReplacingAServerDatabaseTakesTheRightToDeleteIt) {
    makeApp();
    closeAll();
    const struct {
        const char* user;
        STATUS expected;
    } refused[] = {{kEve, ERR_NO_ACCESS}, {kDee, ERR_NO_MANAGER_ACCESS}, {kEd, ERR_NO_MANAGER_ACCESS}};
    for (const auto& r : refused) {
        EngTestSetUser(r.user);
        EXPECT_EQ(EngDbCreate(kApp, 0, TRUE, 0, 0, 0), r.expected) << r.user;
    }
    // The database, its document and its ACL are as they were.
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(openAs(kMia, kApp, &db), 0);
    EXPECT_EQ(text(open(db, doc_), "Subject"), "walrus secret");
    EXPECT_EQ(openApp(kEve), ERR_NO_ACCESS);  // the ACL is the one stored
    closeAll();
    // Its Manager may replace it.
    EngTestSetUser(kMia);
    EXPECT_EQ(EngDbCreate(kApp, 0, TRUE, 0, 0, 0), 0);
}

TEST_F(EngineAccessRoads, ViewsLeaveOutTheRowsOfDocumentsTheUserMayNotRead) {
    DBHANDLE db = makeApp("alpha secret");
    saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "beta secret"}});
    NOTEID view = 0;
    ASSERT_EQ(viewdesign::saveView(db, "All", {{"Subject", true}}, "SELECT @All", true, false, &view), 0);
    // The index is built and held for the Manager first.
    HCOLLECTION c = 0;
    ASSERT_EQ(EngCollectionOpen(db, db, view, COLLECTION_OPEN_UPDATE, NULLHANDLE, &c, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(EngCollectionClose(c), 0);

    std::string key;  // one text key: "alpha secret"
    const std::string value = std::string("\x00\x05", 2) + "alpha secret";
    viewdesign::put16(&key, 8 + value.size());
    viewdesign::put16(&key, 1);
    viewdesign::put16(&key, 0);
    viewdesign::put16(&key, value.size());
    key += value;
    // Every road to the rows: entries and their values, the ID table, a find (with the update it
    // may make) and an update.
    const auto roads = [&](const char* user) {
        std::vector<std::string> seen;
        DBHANDLE as = NULLHANDLE;
        EXPECT_EQ(openAs(user, kApp, &as), 0) << user;
        HCOLLECTION col = 0;
        EXPECT_EQ(EngCollectionOpen(as, as, view, COLLECTION_OPEN_UPDATE, NULLHANDLE, &col, nullptr, nullptr, nullptr,
                                    nullptr),
                  0);
        COLLECTIONPOSITION pos{};
        MEMHANDLE buffer = NULLHANDLE;
        WORD length = 0;
        DWORD returned = 0;
        if (QIFReadEntries(col, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 0xFFFFFFFF, READ_MASK_NOTEID | READ_MASK_SUMMARY,
                           &buffer, &length, nullptr, &returned, nullptr) == 0) {
            const std::string bytes(static_cast<const char*>(EngMemLock(buffer)), length);
            EngMemUnlock(buffer);
            EngMemFree(buffer);
            for (const char* s : {"alpha secret", "beta secret"})
                if (bytes.find(s) != std::string::npos) seen.push_back(s);
        }
        DHANDLE table = NULLHANDLE;
        EXPECT_EQ(EngCollectionGetIdTable(col, &table), 0);
        seen.push_back("ids " + std::to_string(ids(table).size()));
        EngIdTableDestroy(table);
        DWORD matches = 0;
        seen.push_back("find " + std::to_string(EngCollectionFindByKey(col, key.data(), FIND_UPDATE_IF_NOT_FOUND,
                                                                        &pos, &matches)));
        EXPECT_EQ(EngCollectionUpdate(col), 0);
        seen.push_back("after update " + std::to_string(EngCollectionFindByKey(col, key.data(), 0, &pos, nullptr)));
        EXPECT_EQ(EngCollectionClose(col), 0);
        return seen;
    };
    const std::string none = std::to_string(ERR_NOT_FOUND);
    EXPECT_EQ(roads(kDee), (std::vector<std::string>{"ids 0", "find " + none, "after update " + none}));
    EXPECT_EQ(roads(kRita),
              (std::vector<std::string>{"alpha secret", "beta secret", "ids 2", "find 0", "after update 0"}));
}

TEST_F(EngineAccessRoads, AUsersUnreadListIsTheirs) {
    DBHANDLE db = makeApp();
    DHANDLE mine = NULLHANDLE;
    ASSERT_EQ(EngDbGetUnreadTable(db, kMia, TEXT_NUL_TERMINATED, TRUE, &mine), 0);
    EXPECT_EQ(ids(mine), std::vector<DWORD>{doc_});
    DHANDLE empty = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(4, &empty), 0);
    for (const char* user : {kDee, kRita, kEd}) {
        DBHANDLE as = NULLHANDLE;
        ASSERT_EQ(openAs(user, kApp, &as), 0);
        DHANDLE theirs = NULLHANDLE;
        EXPECT_EQ(EngDbGetUnreadTable(as, "Mia Boss/Acme", TEXT_NUL_TERMINATED, FALSE, &theirs), ERR_NO_READ_ACCESS)
            << user;
        EXPECT_EQ(theirs, NULLHANDLE);
        EXPECT_EQ(EngDbSetUnreadTable(as, kMia, TEXT_NUL_TERMINATED, FALSE, NULLHANDLE, empty), ERR_NO_UPDATE_ACCESS)
            << user;
        // A table handed to the Manager is not brought in step for another user either.
        EXPECT_EQ(EngDbUpdateUnreadTable(as, mine), ERR_NO_UPDATE_ACCESS) << user;
        // Their own list is theirs to read and write.
        DHANDLE own = NULLHANDLE;
        EXPECT_EQ(EngDbGetUnreadTable(as, user, TEXT_NUL_TERMINATED, TRUE, &own), 0) << user;
        EXPECT_EQ(EngDbSetUnreadTable(as, user, TEXT_NUL_TERMINATED, FALSE, NULLHANDLE, own), 0) << user;
        EngIdTableDestroy(own);
    }
    // The Manager's new mail still shows as unread.
    EngTestSetUser(kMia);
    DHANDLE again = NULLHANDLE;
    ASSERT_EQ(EngDbGetUnreadTable(db, kMia, TEXT_NUL_TERMINATED, FALSE, &again), 0);
    EXPECT_EQ(ids(again), std::vector<DWORD>{doc_});
    for (DHANDLE t : {mine, empty, again}) EngIdTableDestroy(t);
}

TEST_F(EngineAccessRoads, TheServersAddressBookIsMadeByTheServerAlone) {
    for (const char* user : {kEve, kMia}) {
        EngTestSetUser(user);
        EXPECT_EQ(EngDbCreate(kBook, 0, FALSE, 0, 0, 0), ERR_NO_ACCESS) << user;
        EXPECT_EQ(EngDbCreate(kBook, 0, TRUE, 0, 0, 0), ERR_NO_ACCESS) << user;
    }
    EngTestSetUser(kEve);
    ASSERT_EQ(EngDbCreate("evebook.qsf", 0, FALSE, 0, 0, 0), 0);
    EXPECT_EQ(EngDbCopyContents("evebook.qsf", kBook, NOTE_CLASS_ALL, 0, 0, nullptr), ERR_NO_ACCESS);
    struct stat sb;
    EXPECT_NE(::stat(env_.file("servers/Srv/names.qsf").c_str(), &sb), 0);
    // A server's address book elsewhere than at its folder's top is an ordinary database.
    EXPECT_EQ(EngDbCreate("Srv!!sub/names.qsf", 0, FALSE, 0, 0, 0), 0);
    makeBook();
}

TEST_F(EngineAccessRoads, GroupsComeOnlyFromGroupDocumentsTheirWriterCouldEdit) {
    makeBook();
    makeApp();
    // The administrator's groups count: "LocalDomainServers" (the server) and "Staff".
    DBHANDLE book = NULLHANDLE;
    ASSERT_EQ(openAs(kAda, kBook, &book), 0);
    for (const auto& [name, members] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {"LocalDomainServers", {"Srv"}}, {"Staff", {"CN=Ann Lee/O=Acme"}}}) {
        NOTEHANDLE n = groupNote(book, name, members);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0) << name;
        EngNoteClose(n);
    }
    EngTestSetUser(kMia);
    DBHANDLE app = NULLHANDLE;
    ASSERT_EQ(openAs(kMia, kApp, &app), 0);
    DHANDLE acl = NULLHANDLE;
    ASSERT_EQ(EngAclRead(app, &acl), 0);
    ASSERT_EQ(EngAclAddEntry(acl, "Staff", ACL_LEVEL_READER, nullptr, ACL_ENTRY_GROUP), 0);
    storeAcl(app, acl);
    EXPECT_EQ(openApp("CN=Ann Lee/O=Acme"), 0);
    EXPECT_EQ(openApp("Srv"), 0);

    // A stranger, an Author of the book, writes herself into "LocalDomainServers": by a Group
    // document of her own, or one that replaces a group of the book's.
    ASSERT_EQ(openAs(kEve, kBook, &book), 0);
    NOTEHANDLE n = groupNote(book, "LocalDomainServers", {"Srv", kEve});
    EXPECT_EQ(EngNoteUpdate(n, 0), ERR_NO_CREATE_ACCESS);
    EngNoteClose(n);
    // Other documents she may still add.
    saveNote(book, NOTE_CLASS_DOCUMENT, {{"Form", "Person"}, {"FullName", kEve}});
    EXPECT_EQ(openApp(kEve), ERR_NO_ACCESS);

    // Through her own replica of the book: a new Group document, and her change of the group that
    // conflicts with the administrator's (hers loses and would be kept beside it).
    EngTestSetUser(kEve);
    ASSERT_EQ(EngDbCopyContents(kBook, "evebook.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    DBHANDLE replica = NULLHANDLE;
    ASSERT_EQ(openAs(kEve, "evebook.qsf", &replica), 0);
    n = groupNote(replica, "Audit", {kEve});
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EngNoteClose(n);
    const NOTEID local = groupId(replica, "LocalDomainServers"), there = groupId(book, "LocalDomainServers");
    ASSERT_NE(local, 0u);
    EngTestAdvanceClock(10);
    NOTEHANDLE change = open(replica, local);
    setMembers(change, {"Srv", kEve});
    ASSERT_EQ(EngNoteUpdate(change, 0), 0);
    EngTestAdvanceClock(10);
    EngTestSetUser(kAda);
    DBHANDLE adminBook = NULLHANDLE;
    ASSERT_EQ(openAs(kAda, kBook, &adminBook), 0);
    change = open(adminBook, there);
    setMembers(change, {"Srv", "CN=Hub/O=Acme"});
    ASSERT_EQ(EngNoteUpdate(change, 0), 0);
    EngTestSetUser(kEve);
    REPLSTATS stats{};
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv", REPL_SEND, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(stats.Sent.NotesAdded, 0u);
    EXPECT_EQ(stats.Sent.Conflicts, 0u);
    EXPECT_EQ(openApp(kEve), ERR_NO_ACCESS);
    EXPECT_EQ(openApp("CN=Hub/O=Acme"), 0);
}

// A user registered with a mail database on a server: the database's ACL gives the owner, the
// mail server and the domain's servers Manager and no one else any access; a failure after it
// was made still takes it back.
TEST_F(EngineAccessRoads, ANewMailDatabaseIsItsOwnersAndTheServers) {
    EngTestSetUser("Srv");  // the server's mail template is the server's to make
    ASSERT_EQ(EngDbCreate("Srv!!mail.qtf", 0, FALSE, 0, 0, 0), 0);
    EngTestSetUser(kAda);
    const DHANDLE acme = acmeCertifier("acme.id");
    const auto registerAnn = [&](const char* idFile, const char* mailFile) {
        return EngSecRegisterUser(acme, 1, "", nullptr, "Lee", "Ann", nullptr, nullptr, env_.file(idFile).c_str(),
                                  nullptr, nullptr, 1, "Srv", mailFile, nullptr, nullptr, nullptr,
                                  REGISTER_MAIL_DATABASE, 0, 0, 0);
    };
    ASSERT_EQ(registerAnn("ann.id", "mail/ann.qsf"), 0);
    DBHANDLE mail = NULLHANDLE;
    ASSERT_EQ(openAs("CN=Ann Lee/O=Acme", "Srv!!mail/ann.qsf", &mail), 0);
    DHANDLE acl = NULLHANDLE;
    ASSERT_EQ(EngAclRead(mail, &acl), 0);
    EXPECT_EQ(entries(acl), (std::vector<std::string>{"-Default-=0/0", "CN=Ann Lee/O=Acme=6/32", "Srv=6/2",
                                                      "LocalDomainServers=6/66"}));
    EngMemFree(acl);
    DBHANDLE other = NULLHANDLE;
    for (const char* user : {kEve, kAda}) {
        EXPECT_EQ(openAs(user, "Srv!!mail/ann.qsf", &other), ERR_NO_ACCESS) << user;
        EXPECT_EQ(EngDbDelete("Srv!!mail/ann.qsf"), ERR_NO_ACCESS) << user;
    }

    // The ID file cannot be written: the mail database made before goes again.
    EngTestSetUser(kAda);
    EngTestFailFile(FILE_OP_WRITE, 1, 1, FILE_FAULT_DISK_FULL, "ann2.id*");
    EXPECT_EQ(registerAnn("ann2.id", "mail/ann2.qsf"), ERR_DISK_FULL);
    EngTestClearFileFailures();
    struct stat sb;
    EXPECT_NE(::stat(env_.file("servers/Srv/mail/ann2.qsf").c_str(), &sb), 0);
    EngSecFreeCertifierContext(acme);
}

}  // namespace
