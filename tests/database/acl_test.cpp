// Tests of access control lists through the library: refusals of an ACL that is not open, reading
// one with GetACL, round trips of entries, roles and flags through the database, and what each
// access level lets a user do on a server's database.
#include "dbfixture.h"
#include "wyfailsites.h"

#include <set>
#include <string>
#include <vector>

namespace {

constexpr STATUS kFailure = ERR_MEMORY;
constexpr const char* kBoss = "CN=Mia Boss/O=Acme";

class AclTest : public DatabaseTest {
protected:
    // An open database handle of a new local file.
    WYDatabase openDatabase(const std::string& path = "acl.qsf") {
        WYDatabase db = makeDatabase(path);
        EXPECT_EQ(db.Open(), 0UL);
        return db;
    }
};

// Replaces the subject of a document and saves it; the first failure.
unsigned long saveSubject(WYDocument& doc, const char* subject) {
    WYText value;
    unsigned long status = value.SetValue(WYString(subject));
    if (status == 0)
        status = doc.CreateItem(WYString("Subject"), value, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr);
    return status ? status : doc.Save(0);
}

// A new document with a subject; the first failure.
unsigned long storeDocument(WYDatabase& db, const char* subject, NOTEID* id) {
    WYDocument doc;
    unsigned long status = db.CreateDocument(&doc);
    if (status == 0) status = saveSubject(doc, subject);
    if (status == 0 && id) *id = doc.GetNoteID();
    return status;
}

std::vector<std::string> namesOf(const WYACLRoleArray& roles) {
    std::vector<std::string> names;
    for (unsigned long i = 0; i < roles.GetCount(); ++i) names.push_back(roles[i].GetBuf());
    return names;
}

}  // namespace

// An ACL object that was never filled refuses every operation; arguments are checked first.
TEST_F(AclTest, AnACLThatIsNotOpenRefusesEverything) {
    WYACL acl;
    EXPECT_FALSE(acl.IsOpen());
    WYACLEntry entry;
    WYACLEntryArray entries;
    WYACLRoleArray roles;
    WYText names;
    const struct {
        const char* what;
        std::function<unsigned long()> call;
        unsigned long expected;
    } cases[] = {
        {"empty name", [&] { return acl.CreateEntry("", WYACLLEVEL_READER); }, WYERR_NULL_STRING},
        {"level 7", [&] { return acl.CreateEntry("Ann", static_cast<WYACLLEVEL>(7)); }, WYERR_INVALID_PARAMETER},
        {"create", [&] { return acl.CreateEntry("Ann", WYACLLEVEL_READER); }, WYERR_ACL_NOT_OPEN},
        {"delete", [&] { return acl.DeleteEntry("Ann"); }, WYERR_ACL_NOT_OPEN},
        {"delete all", [&] { return acl.DeleteAllEntries(); }, WYERR_ACL_NOT_OPEN},
        {"get", [&] { return acl.GetEntry("Ann", &entry); }, WYERR_ACL_NOT_OPEN},
        {"get null", [&] { return acl.GetEntry("Ann", nullptr); }, WYERR_NULL_POINTER},
        {"entries", [&] { return acl.GetEntries(&entries); }, WYERR_ACL_NOT_OPEN},
        {"set level", [&] { return acl.SetAccessLevel("Ann", WYACLLEVEL_EDITOR); }, WYERR_ACL_NOT_OPEN},
        {"default level", [&] { return acl.SetDefaultAccessLevel(WYACLLEVEL_EDITOR); }, WYERR_ACL_NOT_OPEN},
        {"create role", [&] { return acl.CreateRole("Audit"); }, WYERR_ACL_NOT_OPEN},
        {"rename role", [&] { return acl.RenameRole("Audit", "Check"); }, WYERR_ACL_NOT_OPEN},
        {"roles", [&] { return acl.GetRoles(&roles); }, WYERR_ACL_NOT_OPEN},
        {"members", [&] { return acl.GetRoleMembers("Audit", &names); }, WYERR_ACL_NOT_OPEN},
        {"admin server", [&] { return acl.SetAdminServer(kServer); }, WYERR_ACL_NOT_OPEN},
        {"uniform", [&] { return acl.SetUniformAccess(1); }, WYERR_ACL_NOT_OPEN},
        {"entry without body", [&] { return entry.SetAccessLevel(WYACLLEVEL_READER); }, WYERR_OBJECT_NOT_INITIALIZED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wytest::statusOf(c.call), c.expected);
    }
    // These throw whatever the throw-all switch says.
    EXPECT_EQ(thrownBy([&] { acl.GetAccessLevel("Ann"); }), WYERR_ACL_NOT_OPEN);
    EXPECT_EQ(thrownBy([&] { acl.Save(); }), WYERR_ACL_NOT_OPEN);
    EXPECT_EQ(acl.Close(), 0UL);
}

// GetACL passes the engine's failure up and attaches nothing, so that a later GetACL is not
// refused as a second ACL; a closed database or a null object is refused first.
TEST_F(AclTest, GetACLFailuresAttachNothing) {
    WYDatabase db = makeDatabase();
    WYACL acl;
    EXPECT_EQ(db.GetACL(&acl), WYERR_DATABASE_NOT_OPEN);
    ASSERT_EQ(db.Open(), 0UL);
    EXPECT_EQ(db.GetACL(nullptr), WYERR_NULL_POINTER);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EngTestFailCall("EngAclRead", 1, kFailure);
        EXPECT_EQ(db.GetACL(&acl), static_cast<unsigned long>(kFailure));
        EXPECT_FALSE(acl.IsOpen());
    }
    EngTestClearFailures();
}

// Entries, levels, user types, flags, roles, the administration server and uniform access
// written through the library come back from the database; a second ACL object is refused while
// one is attached, and entries taken from a closed ACL refuse their changes.
TEST_F(AclTest, RoundTripWithRolesAndFlags) {
    EngTestSetUser(kBoss);
    WYDatabase db = openDatabase();
    {
        WYACL acl;
        ASSERT_EQ(db.GetACL(&acl), 0UL);
        WYACL second;
        EXPECT_EQ(db.GetACL(&second), WYERR_ONE_ACL_ONLY);

        // Uniform access makes the ACL count on this local database too: its user stays Manager.
        ASSERT_EQ(acl.CreateEntry(kBoss, WYACLLEVEL_MANAGER), 0UL);
        EXPECT_EQ(acl.CreateRole("Audit"), 0UL);
        EXPECT_EQ(acl.CreateRole("Pay"), 0UL);
        EXPECT_EQ(acl.CreateRole("[Bad]"), WYERR_INVALID_ROLE);
        WYACLEntry ann;
        ASSERT_EQ(acl.CreateEntry("Ann Lee/Acme", WYACLLEVEL_EDITOR, &ann), 0UL);
        EXPECT_EQ(acl.CreateEntry("CN=Ann Lee/O=Acme", WYACLLEVEL_READER), static_cast<unsigned long>(ERR_ACL_ENTRY_EXISTS));
        EXPECT_STREQ(ann.GetName().GetBuf(), "CN=Ann Lee/O=Acme");
        EXPECT_EQ(ann.SetUserType(WYACLUSERTYPE_PERSON), 0UL);
        ann.SetCanDeleteDocuments(0);
        ann.SetCanCreateSharedFolders(1);
        EXPECT_EQ(ann.EnableRole("Pay"), 0UL);
        EXPECT_EQ(ann.EnableRole("Nope"), WYERR_NO_MATCH);

        WYACLEntry staff;
        ASSERT_EQ(acl.CreateEntry("Staff", WYACLLEVEL_AUTHOR, &staff), 0UL);
        EXPECT_EQ(staff.SetUserType(WYACLUSERTYPE_GROUP), 0UL);
        EXPECT_EQ(staff.EnableRole("Audit"), 0UL);
        EXPECT_EQ(staff.EnableRole("Pay"), 0UL);
        EXPECT_EQ(staff.DisableRole("Pay"), 0UL);

        EXPECT_EQ(acl.SetDefaultAccessLevel(WYACLLEVEL_READER), 0UL);
        EXPECT_EQ(acl.SetAdminServer(kServer), 0UL);
        EXPECT_EQ(acl.SetUniformAccess(1), 0UL);
        EXPECT_EQ(acl.DeleteEntry("-Default-"), WYWARN_DEFAULT_ENTRY);
        EXPECT_EQ(acl.Save(), 0UL);
        EXPECT_EQ(acl.Close(), 0UL);
        // The entry outlives its ACL but cannot change it any more.
        EXPECT_EQ(wytest::statusOf([&] { return ann.SetAccessLevel(WYACLLEVEL_MANAGER); }), WYERR_ACL_NOT_OPEN);
    }
    ASSERT_EQ(db.Close(), 0UL);
    ASSERT_EQ(db.Open(), 0UL);

    WYACL acl;
    ASSERT_EQ(db.GetACL(&acl), 0UL);
    EXPECT_EQ(acl.GetDefaultAccessLevel(), WYACLLEVEL_READER);
    EXPECT_STREQ(acl.GetAdminServer().GetBuf(), kServer);
    EXPECT_EQ(acl.GetUniformAccess(), 1);
    WYACLRoleArray roles;
    ASSERT_EQ(acl.GetRoles(&roles), 0UL);
    EXPECT_EQ(namesOf(roles), (std::vector<std::string>{"Audit", "Pay"}));

    WYACLEntry ann;
    ASSERT_EQ(acl.GetEntry("Ann Lee/Acme", &ann), 0UL);
    EXPECT_EQ(ann.GetAccessLevel(), WYACLLEVEL_EDITOR);
    EXPECT_EQ(ann.GetUserType(), WYACLUSERTYPE_PERSON);
    EXPECT_EQ(ann.GetCanDeleteDocuments(), 0);
    EXPECT_EQ(ann.GetCanCreateDocuments(), 1);
    EXPECT_EQ(ann.GetCanCreateSharedFolders(), 1);
    EXPECT_EQ(ann.IsRoleEnabled("Pay"), 1);
    EXPECT_EQ(ann.IsRoleEnabled("Audit"), 0);
    WYACLRoleArray annRoles;
    ASSERT_EQ(ann.GetRoles(&annRoles), 0UL);
    EXPECT_EQ(namesOf(annRoles), (std::vector<std::string>{"Pay"}));

    WYText members;
    ASSERT_EQ(acl.GetRoleMembers("Audit", &members), 0UL);
    ASSERT_EQ(members.GetCount(), 1UL);
    EXPECT_STREQ(WYString(members[0]).GetBuf(), "Staff");
    EXPECT_EQ(acl.GetAccessLevel("Staff"), WYACLLEVEL_AUTHOR);

    WYACLEntryArray editors;
    ASSERT_EQ(acl.GetEntries(&editors, WYACLLEVEL_EDITOR), 0UL);
    ASSERT_EQ(editors.GetCount(), 2UL);
    EXPECT_EQ((std::set<std::string>{editors[0].GetName().GetBuf(), editors[1].GetName().GetBuf()}),
              (std::set<std::string>{"CN=Ann Lee/O=Acme", kBoss}));

    // Renaming and deleting roles and entries also survive a save.
    EXPECT_EQ(acl.RenameRole("Audit", "Check"), 0UL);
    EXPECT_EQ(acl.DeleteEntry("Staff"), 0UL);
    EXPECT_EQ(acl.DeleteEntry("Staff"), static_cast<unsigned long>(ERR_ACL_NO_ENTRY));
    EXPECT_EQ(acl.Save(), 0UL);
    EXPECT_EQ(acl.Close(), 0UL);
    ASSERT_EQ(db.GetACL(&acl), 0UL);
    ASSERT_EQ(acl.GetRoles(&roles), 0UL);
    EXPECT_EQ(namesOf(roles), (std::vector<std::string>{"Check", "Pay"}));
    EXPECT_EQ(acl.GetEntry("Staff", &ann), WYERR_NO_MATCH);
}

// Closing the database closes its ACL object.
TEST_F(AclTest, ClosingTheDatabaseClosesItsACL) {
    WYDatabase db = openDatabase();
    WYACL acl;
    ASSERT_EQ(db.GetACL(&acl), 0UL);
    ASSERT_TRUE(acl.IsOpen());
    ASSERT_EQ(db.Close(), 0UL);
    EXPECT_FALSE(acl.IsOpen());
    EXPECT_EQ(thrownBy([&] { acl.Save(); }), WYERR_ACL_NOT_OPEN);
    ASSERT_EQ(db.Open(), 0UL);
    EXPECT_EQ(db.GetACL(&acl), 0UL);
}

// On a server's database each level allows what it should through the library: opening,
// reading, creating, changing and deleting documents; a user not in the ACL gets the default
// entry's level (no access here). A refused change leaves the database as it was.
TEST_F(AclTest, AccessRefusedPerLevelOnAServerDatabase) {
    const std::string path = "guarded.qsf";
    EngTestSetUser(kBoss);
    WYDatabase db;
    ASSERT_EQ(session_.CreateDatabase(path.c_str(), kServer, &db), 0UL);
    NOTEID kept = 0;
    {
        WYACL acl;
        ASSERT_EQ(db.GetACL(&acl), 0UL);
        // The creator of a server's database is its first Manager.
        EXPECT_EQ(acl.GetAccessLevel(kBoss), WYACLLEVEL_MANAGER);
        const struct {
            const char* name;
            WYACLLEVEL level;
        } users[] = {{"Dep", WYACLLEVEL_DEPOSITOR}, {"Rea", WYACLLEVEL_READER}, {"Aut", WYACLLEVEL_AUTHOR},
                     {"Edi", WYACLLEVEL_EDITOR},   {"Des", WYACLLEVEL_DESIGNER}, {"Man", WYACLLEVEL_MANAGER}};
        for (const auto& u : users) ASSERT_EQ(acl.CreateEntry(u.name, u.level), 0UL) << u.name;
        ASSERT_EQ(acl.SetDefaultAccessLevel(WYACLLEVEL_NOACCESS), 0UL);
        ASSERT_EQ(acl.Save(), 0UL);
        ASSERT_EQ(storeDocument(db, "kept", &kept), 0UL);
    }
    ASSERT_EQ(db.Close(), 0UL);

    constexpr unsigned long ok = 0;
    const struct {
        const char* user;
        unsigned long open, read, create, update, remove;
    } rows[] = {
        {"Stranger", ERR_NO_ACCESS, ok, ok, ok, ok},
        {"Dep", ok, ERR_NO_READ_ACCESS, ok, ok, ERR_NO_DELETE_ACCESS},
        {"Rea", ok, ok, ERR_NO_CREATE_ACCESS, ERR_NO_UPDATE_ACCESS, ERR_NO_DELETE_ACCESS},
        {"Aut", ok, ok, ok, ERR_NO_UPDATE_ACCESS, ERR_NO_DELETE_ACCESS},
        {"Edi", ok, ok, ok, ok, ok},
        {"Des", ok, ok, ok, ok, ok},
        {"Man", ok, ok, ok, ok, ok},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.user);
        EngTestSetUser(row.user);
        WYDatabase as;
        ASSERT_EQ(session_.GetDatabase(path.c_str(), &as, kServer), 0UL);
        EXPECT_EQ(as.Open(), row.open);
        if (row.open != ok) continue;
        EXPECT_EQ(wytest::statusOf([&] { return storeDocument(as, "new", nullptr); }), row.create);
        WYDocument doc;
        const unsigned long read = wytest::statusOf([&] {
            const unsigned long status = as.GetDocument(kept, &doc);
            return status ? status : doc.Open(0);
        });
        EXPECT_EQ(read, row.read);
        if (read == 0) {
            EXPECT_EQ(wytest::statusOf([&] { return saveSubject(doc, row.user); }), row.update);
        }
        const unsigned long removed = wytest::statusOf([&] { return as.DeleteNote(kept); });
        EXPECT_EQ(removed, row.remove);
        if (removed == 0) {
            // The document comes back for the next user.
            EngTestSetUser(kBoss);
            WYDatabase boss;
            ASSERT_EQ(session_.GetDatabase(path.c_str(), &boss, kServer), 0UL);
            ASSERT_EQ(boss.Open(), 0UL);
            ASSERT_EQ(storeDocument(boss, "kept", &kept), 0UL);
        }
    }
    EngTestSetUser(nullptr);
}

// A document's readers through the library: GetDocuments hands out, and GetDocument opens, only
// what its readers let in (the Manager reads everything).
TEST_F(AclTest, ADocumentsReadersKeepItFromOthers) {
    const std::string path = "readers.qsf";
    EngTestSetUser(kBoss);
    WYDatabase db;
    ASSERT_EQ(session_.CreateDatabase(path.c_str(), kServer, &db), 0UL);
    NOTEID hidden = 0;
    {
        WYACL acl;
        ASSERT_EQ(db.GetACL(&acl), 0UL);
        for (const char* user : {"Rea", "Edi"}) ASSERT_EQ(acl.CreateEntry(user, WYACLLEVEL_EDITOR), 0UL);
        ASSERT_EQ(acl.SetDefaultAccessLevel(WYACLLEVEL_NOACCESS), 0UL);
        ASSERT_EQ(acl.Save(), 0UL);
        ASSERT_EQ(storeDocument(db, "open", nullptr), 0UL);
        WYDocument doc;
        ASSERT_EQ(db.CreateDocument(&doc), 0UL);
        WYText readers;
        ASSERT_EQ(readers.SetValue(WYString("Rea")), 0UL);
        ASSERT_EQ(doc.CreateItem(WYString("DocReaders"), readers, WYITEMFLAG_SUMMARY | ITEM_READERS,
                                 WYITEMOPTION_REPLACE_EXISTING, nullptr),
                  0UL);
        ASSERT_EQ(saveSubject(doc, "hidden"), 0UL);
        hidden = doc.GetNoteID();
    }
    ASSERT_EQ(db.Close(), 0UL);
    for (const auto& [user, count] : std::vector<std::pair<const char*, unsigned long>>{
             {"Edi", 1}, {"Rea", 2}, {kBoss, 2}}) {
        SCOPED_TRACE(user);
        EngTestSetUser(user);
        WYDatabase as;
        ASSERT_EQ(session_.GetDatabase(path.c_str(), &as, kServer), 0UL);
        ASSERT_EQ(as.Open(), 0UL);
        WYDocumentArray docs;
        ASSERT_EQ(as.GetDocuments(&docs), 0UL);
        EXPECT_EQ(docs.GetCount(), count);
        WYDocument doc;
        const unsigned long read = wytest::statusOf([&] {
            const unsigned long status = as.GetDocument(hidden, &doc);
            return status ? status : doc.Open(0);
        });
        EXPECT_EQ(read, count == 2 ? 0UL : static_cast<unsigned long>(ERR_NO_READ_ACCESS));
    }
    EngTestSetUser(nullptr);
}

// A Depositor of a server's database, through the library: replacing the database (a new one of
// its name over it) deletes it, which only its Manager may; another user's unread list is that
// user's. Both refusals leave the Manager's database and list as they were.
TEST_F(AclTest, ADepositorNeitherReplacesTheDatabaseNorTouchesAnotherUsersUnreadList) {
    const std::string path = "guarded.qsf";
    EngTestSetUser(kBoss);
    NOTEID kept = 0;
    {
        WYDatabase db;
        ASSERT_EQ(session_.CreateDatabase(path.c_str(), kServer, &db), 0UL);
        WYACL acl;
        ASSERT_EQ(db.GetACL(&acl), 0UL);
        ASSERT_EQ(acl.CreateEntry("Dep", WYACLLEVEL_DEPOSITOR), 0UL);
        ASSERT_EQ(acl.Save(), 0UL);
        ASSERT_EQ(storeDocument(db, "kept", &kept), 0UL);
        WYNoteArray unread;
        ASSERT_EQ(db.GetUnreadList(&unread, 1), 0UL);
        ASSERT_EQ(db.Close(), 0UL);
    }
    EngTestSetUser("Dep");
    WYCreateDatabaseOptions overwrite;
    overwrite.SetOverwriteExistingFile(1);
    overwrite.SetCreateFTIndex(0);
    EXPECT_EQ(session_.CreateDatabase(path.c_str(), kServer, overwrite, nullptr),
              static_cast<unsigned long>(ERR_NO_MANAGER_ACCESS));
    WYDatabase as;
    ASSERT_EQ(session_.GetDatabase(path.c_str(), &as, kServer), 0UL);
    ASSERT_EQ(as.Open(), 0UL);
    WYNoteArray theirs;
    EXPECT_EQ(as.GetUnreadList(&theirs, WYString(kBoss), 1), static_cast<unsigned long>(ERR_NO_READ_ACCESS));
    WYNoteArray mine;  // named: the session keeps the name it first found
    ASSERT_EQ(as.GetUnreadList(&mine, WYString("Dep"), 1), 0UL);
    EXPECT_EQ(as.SetUnreadList(&mine, nullptr, WYString(kBoss), 0), static_cast<unsigned long>(ERR_NO_UPDATE_ACCESS));
    ASSERT_EQ(as.Close(), 0UL);

    EngTestSetUser(kBoss);
    WYDatabase boss;
    ASSERT_EQ(session_.GetDatabase(path.c_str(), &boss, kServer), 0UL);
    ASSERT_EQ(boss.Open(), 0UL);
    WYNoteArray unread;
    ASSERT_EQ(boss.GetUnreadList(&unread, 0), 0UL);
    ASSERT_EQ(unread.GetCount(), 1UL);
    EXPECT_EQ(unread.GetNoteID(0), kept);
    ASSERT_EQ(boss.Close(), 0UL);
    EngTestSetUser(nullptr);
}
