// Access control lists: the in-memory ACL and its calls, the ACL note, damaged ACLs, and the
// rights each level and flag gives on a server's database.
#include "server_fixture.h"

#include <map>

namespace {

class EngineAcl : public EngineServerDb {};

std::string role(DHANDLE acl, WORD slot) {
    char buffer[ACL_ROLE_SIZE];
    EXPECT_EQ(EngAclGetRoleName(acl, slot, buffer), 0);
    return buffer;
}

ACL_PRIVILEGES slots(std::initializer_list<int> which) {
    ACL_PRIVILEGES p{};
    for (int n : which) p.BitMask[n / 8] |= static_cast<BYTE>(1u << (n % 8));
    return p;
}

TEST_F(EngineAcl, AnInMemoryAclRoundTripsThroughTheDatabase) {
    DBHANDLE db = makeDb();
    DHANDLE acl = NULLHANDLE;
    ASSERT_EQ(EngAclCreate(0, 0, 0, ACL_FORMAT, &acl), 0);
    EXPECT_EQ(entries(acl), (std::vector<std::string>{"-Default-=0/0"}));

    const ACL_PRIVILEGES sales = slots({5, 9});
    EXPECT_EQ(EngAclAddEntry(acl, "Ann Lee/Sales/Acme", ACL_LEVEL_EDITOR, &sales, ACL_ENTRY_PERSON), 0);
    EXPECT_EQ(EngAclAddEntry(acl, "Staff", ACL_LEVEL_READER, nullptr, ACL_ENTRY_GROUP | 0x1000), 0);
    EXPECT_EQ(EngAclSetRoleName(acl, 5, "Sales"), 0);
    EXPECT_EQ(EngAclSetRoleName(acl, 9, "[Audit]"), 0);
    EXPECT_EQ(EngAclSetRoleName(acl, 79, "Last"), 0);
    EXPECT_EQ(EngAclSetAdminServer(acl, "Hub/Acme"), 0);
    EXPECT_EQ(EngAclSetFlags(acl, ACL_UNIFORM_ACCESS | 0x40), 0);
    // Rename (canonical name), then level and flags under the new name; the default entry by null.
    EXPECT_EQ(EngAclUpdateEntry(acl, "Staff", ACL_UPDATE_NAME | ACL_UPDATE_LEVEL, "All Staff", ACL_LEVEL_AUTHOR,
                                nullptr, 0),
              0);
    EXPECT_EQ(EngAclUpdateEntry(acl, "all staff", ACL_UPDATE_FLAGS, nullptr, 0, nullptr, ACL_ENTRY_GROUP), 0);
    EXPECT_EQ(EngAclUpdateEntry(acl, nullptr, ACL_UPDATE_LEVEL, nullptr, ACL_LEVEL_READER, nullptr, 0), 0);
    EXPECT_EQ(EngAclStore(db, acl, 0, 0), 0);
    EXPECT_EQ(EngMemFree(acl), 0);

    ASSERT_EQ(EngAclRead(db, &acl), 0);
    EXPECT_EQ(entries(acl), (std::vector<std::string>{"-Default-=2/0", "CN=Ann Lee/OU=Sales/O=Acme=4/32",
                                                      "All Staff=3/64"}));
    EXPECT_EQ(role(acl, 5), "[Sales]");
    EXPECT_EQ(role(acl, 9), "[Audit]");
    EXPECT_EQ(role(acl, 79), "[Last]");
    EXPECT_EQ(role(acl, 6), "");
    char server[256];
    EXPECT_EQ(EngAclGetAdminServer(acl, server), 0);
    EXPECT_STREQ(server, "CN=Hub/O=Acme");
    DWORD flags = 0;
    EXPECT_EQ(EngAclGetFlags(acl, &flags), 0);
    EXPECT_EQ(flags, ACL_UNIFORM_ACCESS | 0x40);

    // The privileges the enumeration hands over are the entry's own: a bit set there stays.
    std::map<std::string, ACL_PRIVILEGES> seen;
    struct Context {
        std::map<std::string, ACL_PRIVILEGES>* seen;
    } context{&seen};
    EXPECT_EQ(EngAclEnumEntries(
                  acl,
                  [](void* c, const char* name, WORD, ACL_PRIVILEGES* p, WORD) {
                      (*static_cast<Context*>(c)->seen)[name] = *p;
                      if (std::string(name) == "All Staff") p->BitMask[0] |= 0x20;  // slot 5
                  },
                  &context),
              0);
    EXPECT_EQ(std::memcmp(&seen["CN=Ann Lee/OU=Sales/O=Acme"], &sales, sizeof sales), 0);
    seen.clear();
    EngAclEnumEntries(
        acl, [](void* c, const char* name, WORD, ACL_PRIVILEGES* p, WORD) { (*static_cast<Context*>(c)->seen)[name] = *p; },
        &context);
    EXPECT_EQ(seen["All Staff"].BitMask[0], 0x20);

    EXPECT_EQ(EngAclDeleteEntry(acl, "CN=Ann Lee/OU=Sales/O=Acme"), 0);
    EXPECT_EQ(EngAclSetRoleName(acl, 5, ""), 0);
    EXPECT_EQ(entries(acl), (std::vector<std::string>{"-Default-=2/0", "All Staff=3/64"}));
    EXPECT_EQ(role(acl, 5), "");
    EXPECT_EQ(EngMemFree(acl), 0);
}

TEST_F(EngineAcl, RefusedCallsLeaveTheAclAsItWas) {
    DHANDLE acl = makeAcl(ACL_LEVEL_READER, {{"Ann Lee/Acme", ACL_LEVEL_EDITOR, 0}, {"Bob", ACL_LEVEL_AUTHOR, 0}});
    const std::vector<std::string> before = entries(acl);
    char buffer[ACL_ROLE_SIZE];
    const std::string tooLong(300, 'x');
    struct Case {
        const char* what;
        STATUS got;
        STATUS want;
    };
    const Case cases[] = {
        {"add a name that is there", EngAclAddEntry(acl, "CN=Ann Lee/O=Acme", 1, nullptr, 0), ERR_ACL_ENTRY_EXISTS},
        {"add with a bad level", EngAclAddEntry(acl, "Cy", 7, nullptr, 0), ERR_BAD_PARAM},
        {"add an empty name", EngAclAddEntry(acl, "", 1, nullptr, 0), ERR_BAD_PARAM},
        {"add a long name", EngAclAddEntry(acl, tooLong.c_str(), 1, nullptr, 0), ERR_TOO_BIG},
        {"delete an unknown name", EngAclDeleteEntry(acl, "Cy"), ERR_ACL_NO_ENTRY},
        {"delete the default entry", EngAclDeleteEntry(acl, "-Default-"), ERR_BAD_PARAM},
        {"update an unknown name", EngAclUpdateEntry(acl, "Cy", ACL_UPDATE_LEVEL, nullptr, 2, nullptr, 0),
         ERR_ACL_NO_ENTRY},
        {"rename onto another entry", EngAclUpdateEntry(acl, "Bob", ACL_UPDATE_NAME, "Ann Lee/Acme", 0, nullptr, 0),
         ERR_ACL_ENTRY_EXISTS},
        {"rename the default entry", EngAclUpdateEntry(acl, nullptr, ACL_UPDATE_NAME, "Zed", 0, nullptr, 0),
         ERR_BAD_PARAM},
        {"rename with a bad level", EngAclUpdateEntry(acl, "Bob", ACL_UPDATE_NAME | ACL_UPDATE_LEVEL, "Rob", 9, nullptr, 0),
         ERR_BAD_PARAM},
        {"slot 80", EngAclGetRoleName(acl, ACL_SLOTS, buffer), ERR_ACL_NO_ENTRY},
        {"set slot 80", EngAclSetRoleName(acl, ACL_SLOTS, "X"), ERR_ACL_NO_ENTRY},
        {"a long role", EngAclSetRoleName(acl, 5, tooLong.c_str()), ERR_TOO_BIG},
        {"create with a bad format", EngAclCreate(0, 0, 0, 4, nullptr), ERR_BAD_PARAM},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(entries(acl), before);

    // Handles that are no ACL.
    DHANDLE table = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(4, &table), 0);
    DWORD flags;
    EXPECT_EQ(EngAclGetFlags(table, &flags), ERR_HANDLE_KIND);
    EXPECT_EQ(EngAclStore(makeDb(), table, 0, 0), ERR_HANDLE_KIND);
    EngIdTableDestroy(table);
    EXPECT_EQ(EngMemFree(acl), 0);
    EXPECT_EQ(EngAclGetFlags(acl, &flags), ERR_BAD_HANDLE);
}

TEST_F(EngineAcl, ADatabaseWithoutAnAclIsOpenAndADamagedAclIsReported) {
    ASSERT_EQ(EngDbCreate("Srv!!app.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(EngDbCreate("local.qsf", 0, FALSE, 0, 0, 0), 0);
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(openAs("Anyone", "Srv!!app.qsf", &db), 0);
    DHANDLE acl = NULLHANDLE;
    ASSERT_EQ(EngAclRead(db, &acl), 0);
    EXPECT_EQ(entries(acl), (std::vector<std::string>{"-Default-=6/0"}));
    EngMemFree(acl);
    const NOTEID doc = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "kept"}});
    storeAcl(db, makeAcl(ACL_LEVEL_EDITOR, {}));
    DBHANDLE local = openDb("local.qsf");
    storeAcl(local, makeAcl(ACL_LEVEL_NOACCESS, {}));
    const NOTEID localDoc = saveNote(local, NOTE_CLASS_DOCUMENT, {{"Subject", "mine"}});
    for (DBHANDLE d : dbs_) EngDbClose(d);
    dbs_.clear();

    // The "$ACL" item's bytes damaged, in both databases.
    for (const char* file : {"servers/Srv/app.qsf", "local.qsf"})
        sqlExec(env_.file(file), "UPDATE notes SET items = substr(items, 1, length(items) - 3) WHERE class = 32832");
    EXPECT_EQ(openAs("Anyone", "Srv!!app.qsf", &db), ERR_ACL_DAMAGED);
    ASSERT_EQ(openAs("Anyone", "local.qsf", &db), 0);  // a local database stays its user's
    EXPECT_EQ(EngAclRead(db, &acl), ERR_ACL_DAMAGED);
    EXPECT_EQ(text(open(db, localDoc), "Subject"), "mine");
    // Nothing was lost: the server's document is still there.
    EXPECT_EQ(sqlInt(env_.file("servers/Srv/app.qsf"),
                     "SELECT count(*) FROM notes WHERE id = " + std::to_string(doc) + " AND deleted = 0"),
              1);
    // An ACL note with damaged bytes is refused when stored through a note, too.
    storeAcl(db, makeAcl(ACL_LEVEL_MANAGER, {}));
    NOTEID aclNote = 0;
    ASSERT_EQ(EngDbGetSpecialNoteId(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_ACL, &aclNote), 0);
    NOTEHANDLE n = open(db, aclNote);
    ASSERT_EQ(EngItemSetText(n, "$ACL", "not an ACL", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngNoteUpdate(n, 0), ERR_ACL_DAMAGED);
    ASSERT_EQ(EngAclRead(db, &acl), 0);
    EngMemFree(acl);
}

// Every level (and the two document flags) against open, read, create, update and delete, on a
// server's database; a user who is not in the ACL takes the default entry's level.
TEST_F(EngineAcl, EachLevelAllowsWhatItShould) {
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(EngDbCreate("Srv!!app.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(openAs("CN=Mia Boss/O=Acme", "Srv!!app.qsf", &db), 0);
    storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{"Mia Boss/Acme", ACL_LEVEL_MANAGER, 0},
                                              {"Dep", ACL_LEVEL_DEPOSITOR, 0},
                                              {"Rea", ACL_LEVEL_READER, 0},
                                              {"Aut", ACL_LEVEL_AUTHOR, 0},
                                              {"AutNoCreate", ACL_LEVEL_AUTHOR, ACL_ENTRY_NO_CREATE_DOCS},
                                              {"Edi", ACL_LEVEL_EDITOR, 0},
                                              {"EdiNoDelete", ACL_LEVEL_EDITOR, ACL_ENTRY_NO_DELETE_DOCS},
                                              {"Des", ACL_LEVEL_DESIGNER, 0},
                                              {"Man", ACL_LEVEL_MANAGER, 0}}));
    const NOTEID form = saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}});

    constexpr STATUS ok = NOERROR;
    struct Case {
        const char* user;
        STATUS open, read, create, update, del, design, acl;
    };
    const Case cases[] = {
        {"Stranger", ERR_NO_ACCESS, ok, ok, ok, ok, ok, ok},
        {"Dep", ok, ERR_NO_READ_ACCESS, ok, ERR_NO_UPDATE_ACCESS, ERR_NO_DELETE_ACCESS, ERR_NO_CREATE_ACCESS,
         ERR_NO_MANAGER_ACCESS},
        {"Rea", ok, ok, ERR_NO_CREATE_ACCESS, ERR_NO_UPDATE_ACCESS, ERR_NO_DELETE_ACCESS, ERR_NO_CREATE_ACCESS,
         ERR_NO_MANAGER_ACCESS},
        {"Aut", ok, ok, ok, ERR_NO_UPDATE_ACCESS, ERR_NO_DELETE_ACCESS, ERR_NO_CREATE_ACCESS, ERR_NO_MANAGER_ACCESS},
        {"AutNoCreate", ok, ok, ERR_NO_CREATE_ACCESS, ERR_NO_UPDATE_ACCESS, ERR_NO_DELETE_ACCESS,
         ERR_NO_CREATE_ACCESS, ERR_NO_MANAGER_ACCESS},
        {"Edi", ok, ok, ok, ok, ok, ERR_NO_CREATE_ACCESS, ERR_NO_MANAGER_ACCESS},
        {"EdiNoDelete", ok, ok, ok, ok, ERR_NO_DELETE_ACCESS, ERR_NO_CREATE_ACCESS, ERR_NO_MANAGER_ACCESS},
        {"Des", ok, ok, ok, ok, ok, ok, ERR_NO_MANAGER_ACCESS},
        {"Man", ok, ok, ok, ok, ok, ok, ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        EngTestSetUser("CN=Mia Boss/O=Acme");
        const NOTEID doc = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "original"}});
        DBHANDLE as = NULLHANDLE;
        ASSERT_EQ(openAs(c.user, "Srv!!app.qsf", &as), c.open);
        if (c.open) continue;
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(as, doc, 0, &n), c.read);
        if (n) EngNoteClose(n);
        ASSERT_EQ(EngNoteOpen(as, form, 0, &n), ok);  // the design is open to every user
        EngNoteClose(n);
        // Create: a new document; update: the stored one changed through a note of this handle.
        ASSERT_EQ(EngNoteCreate(as, &n), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), c.create);
        EngNoteClose(n);
        NOTEHANDLE mine = NULLHANDLE;
        EngTestSetUser("CN=Mia Boss/O=Acme");
        ASSERT_EQ(EngNoteOpen(db, doc, 0, &mine), 0);
        ASSERT_EQ(EngNoteWriteHeader(mine, NOTE_MEMBER_DB, &as), 0);
        ASSERT_EQ(EngItemSetText(mine, "Subject", "changed", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngNoteUpdate(mine, 0), c.update);
        EngNoteClose(mine);
        EXPECT_EQ(EngNoteDelete(as, doc, 0), c.del);
        ASSERT_EQ(EngNoteCreate(as, &n), 0);
        const WORD viewClass = NOTE_CLASS_VIEW;
        EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &viewClass);
        EXPECT_EQ(EngNoteUpdate(n, 0), c.design);
        EngNoteClose(n);
        DHANDLE acl = NULLHANDLE;
        ASSERT_EQ(EngAclRead(as, &acl), 0);
        EXPECT_EQ(EngAclStore(as, acl, 0, 0), c.acl);
        EngMemFree(acl);
        // What was refused left the document as it was.
        if (c.update && c.del) {
            EXPECT_EQ(text(open(db, doc), "Subject"), "original");
        }
    }
}

TEST_F(EngineAcl, GroupsOfTheServersAddressBookGiveTheirLevel) {
    addGroup("Sales", {"Ann Lee/Acme", "Field Team"});
    addGroup("Field Team", {"CN=Bob Ray/O=Acme"});
    addGroup("Audit", {"Cy"});
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(EngDbCreate("Srv!!app.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(openAs("CN=Mia Boss/O=Acme", "Srv!!app.qsf", &db), 0);
    storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{"Mia Boss/Acme", ACL_LEVEL_MANAGER, 0},
                                              {"Sales", ACL_LEVEL_EDITOR, ACL_ENTRY_GROUP},
                                              {"Audit", ACL_LEVEL_READER, ACL_ENTRY_GROUP},
                                              {"Cy", ACL_LEVEL_DEPOSITOR, 0}}));
    const NOTEID doc = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "x"}});
    struct Case {
        const char* user;
        STATUS open, read;
    };
    const Case cases[] = {
        {"CN=Ann Lee/O=Acme", NOERROR, NOERROR},  // a member of Sales
        {"Bob Ray/Acme", NOERROR, NOERROR},       // through Field Team, a member of Sales
        {"Cy", NOERROR, ERR_NO_READ_ACCESS},      // a person's own entry wins over the group's
        {"Dee", ERR_NO_ACCESS, ERR_NO_ACCESS},    // in no group: the default entry
    };
    for (const Case& c : cases) {
        DBHANDLE as = NULLHANDLE;
        EXPECT_EQ(openAs(c.user, "Srv!!app.qsf", &as), c.open) << c.user;
        if (!as) continue;
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(as, doc, 0, &n), c.read) << c.user;
        if (n) EngNoteClose(n);
    }
}

// Groups nest up to 8 deep, whether their names sort along the chain (each group after the one
// it holds) or against it: a chain deeper than that gives nothing.
TEST_F(EngineAcl, GroupsNestUpToEightDeepWhateverOrderTheirNamesSortIn) {
    struct Case {
        int depth;
        bool along;
        STATUS open;
    };
    const Case cases[] = {{8, true, NOERROR},        {8, false, NOERROR},        {9, true, ERR_NO_ACCESS},
                          {9, false, ERR_NO_ACCESS}, {12, true, ERR_NO_ACCESS}, {12, false, ERR_NO_ACCESS}};
    const auto user = [](const Case& c) { return "CN=U" + std::to_string(c.depth) + (c.along ? "a" : "b") + "/O=Acme"; };
    // Level 1 holds the user; each level above holds the one below. Along the chain the names
    // sort with the levels, against it the other way round.
    const auto group = [](const Case& c, int level) {
        const int rank = c.along ? level : 99 - level;
        return "D" + std::to_string(c.depth) + (c.along ? "a" : "b") + "-" + (rank < 10 ? "0" : "") +
               std::to_string(rank);
    };
    for (const Case& c : cases)
        for (int level = 1; level <= c.depth; ++level)
            addGroup(group(c, level), {level == 1 ? user(c) : group(c, level - 1)});
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(EngDbCreate("Srv!!app.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(openAs(kMia, "Srv!!app.qsf", &db), 0);
    DHANDLE acl = makeAcl(ACL_LEVEL_NOACCESS, {{kMia, ACL_LEVEL_MANAGER, 0}});
    for (const Case& c : cases)
        EXPECT_EQ(EngAclAddEntry(acl, group(c, c.depth).c_str(), ACL_LEVEL_MANAGER, nullptr, ACL_ENTRY_GROUP), 0);
    storeAcl(db, acl);
    for (const Case& c : cases) {
        DBHANDLE as = NULLHANDLE;
        EXPECT_EQ(openAs(user(c).c_str(), "Srv!!app.qsf", &as), c.open) << c.depth << (c.along ? " along" : " against");
    }
}

TEST_F(EngineAcl, SearchesAndListingsLeaveOutWhatTheUserMayNotRead) {
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(EngDbCreate("Srv!!app.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(openAs("CN=Mia Boss/O=Acme", "Srv!!app.qsf", &db), 0);
    storeAcl(db, makeAcl(ACL_LEVEL_DEPOSITOR, {{"Mia Boss/Acme", ACL_LEVEL_MANAGER, 0}}));
    saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "secret"}});
    const NOTEID form = saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}});
    DBHANDLE as = NULLHANDLE;
    ASSERT_EQ(openAs("Depositor", "Srv!!app.qsf", &as), 0);
    TIMEDATE until;
    DHANDLE table = NULLHANDLE;
    EXPECT_EQ(EngDbGetModifiedNoteIds(as, NOTE_CLASS_DOCUMENT, TIMEDATE{}, &until, &table), ERR_NO_MODIFIED_NOTES);
    ASSERT_EQ(EngDbGetModifiedNoteIds(as, NOTE_CLASS_ALL, TIMEDATE{}, &until, &table), 0);
    EXPECT_TRUE(EngIdTableIsPresent(table, form));
    for (DWORD id : ids(table)) {
        WORD cls = 0;
        EngNoteGetInfoById(as, id, nullptr, nullptr, &cls);
        EXPECT_FALSE(cls & NOTE_CLASS_DOCUMENT) << id;
    }
    EngIdTableDestroy(table);
    int seen = 0;
    EXPECT_EQ(EngDbSearch(
                  as, NULLHANDLE, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr,
                  [](void* c, const SEARCH_MATCH*, const void*) -> STATUS {
                      ++*static_cast<int*>(c);
                      return 0;
                  },
                  &seen, nullptr),
              0);
    EXPECT_EQ(seen, 0);
}

TEST_F(EngineAcl, UniformAccessIsHonouredOnALocalDatabaseAndACreatorKeepsAServerDatabase) {
    DBHANDLE db = makeDb("local.qsf");
    storeAcl(db, makeAcl(ACL_LEVEL_READER, {{"Mia Boss/Acme", ACL_LEVEL_MANAGER, 0}}));
    DBHANDLE as = NULLHANDLE;
    ASSERT_EQ(openAs("Other", "local.qsf", &as), 0);
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(as, &n), 0);
    EXPECT_EQ(EngNoteUpdate(n, 0), NOERROR);  // not uniform: a local database is its user's
    EngNoteClose(n);
    EngTestSetUser(nullptr);
    DHANDLE acl = makeAcl(ACL_LEVEL_READER, {{"Mia Boss/Acme", ACL_LEVEL_MANAGER, 0}});
    EXPECT_EQ(EngAclSetFlags(acl, ACL_UNIFORM_ACCESS), 0);
    storeAcl(db, acl);
    ASSERT_EQ(openAs("Other", "local.qsf", &as), 0);  // a Reader now
    ASSERT_EQ(EngNoteCreate(as, &n), 0);
    EXPECT_EQ(EngNoteUpdate(n, 0), ERR_NO_CREATE_ACCESS);
    EngNoteClose(n);

    // A new server database's ACL written with ACL_STORE_NEW_DATABASE keeps its creator a Manager.
    EngTestSetUser(nullptr);
    ASSERT_EQ(EngDbCreate("Srv!!new.qsf", 0, FALSE, 0, 0, 0), 0);
    DBHANDLE created = NULLHANDLE;
    ASSERT_EQ(openAs("CN=Mia Boss/O=Acme", "Srv!!new.qsf", &created), 0);
    acl = makeAcl(ACL_LEVEL_NOACCESS, {{"LocalDomainServers", ACL_LEVEL_MANAGER, 0x42}});
    EXPECT_EQ(EngAclStore(created, acl, 0, ACL_STORE_NEW_DATABASE), 0);
    EngMemFree(acl);
    ASSERT_EQ(EngAclRead(created, &acl), 0);
    EXPECT_EQ(entries(acl), (std::vector<std::string>{"-Default-=0/0", "LocalDomainServers=6/66",
                                                      "CN=Mia Boss/O=Acme=6/32"}));
    EngMemFree(acl);
    ASSERT_EQ(openAs("CN=Mia Boss/O=Acme", "Srv!!new.qsf", &created), 0);
    EXPECT_EQ(openAs("Other", "Srv!!new.qsf", &created), ERR_NO_ACCESS);
}

}  // namespace
