// The names lists of design notes on a server's database: a view's readers ("$Readers"), a
// folder's authors ("$Updaters") and a form's users ("$FormUsers"), each tried as the user the
// list leaves out, with a user it names (by name, by group or by role) as control.
#include "npendrel_repl.h"
#include "server_fixture.h"
#include "view_design.h"

#include <algorithm>
#include <cstring>

namespace {

// Ann is an Editor like Ed, so where one is refused and the other is not, the names list decides
// and not the access level. Rob is a Reader who holds the role "[Audit]".
constexpr const char* kAnn = "CN=Ann Other/O=Acme";
constexpr const char* kRob = "CN=Rob Role/O=Acme";

class EngineDesignLists : public EngineServerDb {
protected:
    // The tests leave the current user set to whoever acted last, so it is reset before the base
    // fixture cleans up.
    void TearDown() override {
        EngTestSetUser(nullptr);
        EngineServerDb::TearDown();
    }

    static void setList(NOTEHANDLE n, const char* name, const std::vector<std::string>& entries) {
        appendList(n, name, ITEM_SUMMARY, entries);
    }
    // Adds a names list to a stored note (as its Manager).
    void addList(DBHANDLE db, NOTEID id, const char* name, const std::vector<std::string>& entries) {
        NOTEHANDLE n = open(db, id);
        setList(n, name, entries);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
    }
    // Stores a form (as the Manager) with a names list.
    void saveForm(DBHANDLE db, WORD formClass, const char* title, const char* listName,
                  const std::vector<std::string>& entries) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // go on without its form.
        NOTEHANDLE form = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(db, &form), 0);
        // The class is written before the update so that the note is stored as a form. The caller
        // may add NOTE_CLASS_DEFAULT to make it the default form.
        EXPECT_EQ(EngNoteWriteHeader(form, NOTE_MEMBER_CLASS, &formClass), 0);
        EXPECT_EQ(EngItemSetText(form, "$TITLE", title, TEXT_NUL_TERMINATED), 0);
        setList(form, listName, entries);
        EXPECT_EQ(EngNoteUpdate(form, 0), 0);
        EngNoteClose(form);
    }
    // Builds the database the tests share and returns the Manager's handle. The document is saved
    // first and the access list stored last, with its role already added. Users whom the list does
    // not name have no access, so a names list is tried only on users who can open the database.
    DBHANDLE makeApp() {
        addGroup("Staff", {kRita});
        EngTestSetUser(kMia);
        EXPECT_EQ(EngDbCreate(kApp, 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(kMia, kApp, &db), 0);
        doc_ = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "minutes"}});
        DHANDLE acl = makeAcl(ACL_LEVEL_NOACCESS, {{kMia, ACL_LEVEL_MANAGER, 0},
                                                   {kEd, ACL_LEVEL_EDITOR, 0},
                                                   {kAnn, ACL_LEVEL_EDITOR, 0},
                                                   {kRita, ACL_LEVEL_READER, 0}});
        addWithRole(acl, "[Audit]", kRob, ACL_LEVEL_READER);
        storeAcl(db, acl);
        return db;
    }
    // The document that makeApp saves; the folder test files it and takes it out again.
    NOTEID doc_ = 0;
};

TEST_F(EngineDesignLists, AViewsReadersListNamesWhoReadsIt) {
    DBHANDLE db = makeApp();
    NOTEID boss = 0, staff = 0;
    ASSERT_EQ(viewdesign::saveView(db, "Boss view", {{"Subject", true}}, "SELECT @All", false, false, &boss), 0);
    ASSERT_EQ(viewdesign::saveView(db, "Staff view", {{"Subject", true}}, "SELECT @All", false, false, &staff), 0);
    addList(db, boss, "$Readers", {kMia});
    // This list names Mia directly, Rita through the group "Staff" and Rob through his role, so
    // one list covers all three kinds of entry.
    addList(db, staff, "$Readers", {kMia, "Staff", "[Audit]"});
    // Ed is refused both views although his level is above that of Rita and Rob: a readers list
    // narrows access whatever the level.
    const struct {
        const char* user;
        NOTEID view;
        bool reads;
    } cases[] = {{kRita, boss, false}, {kEd, boss, false}, {kRob, boss, false}, {kMia, boss, true},
                 {kRita, staff, true},  {kRob, staff, true}, {kEd, staff, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.view == boss ? " boss" : " staff"));
        DBHANDLE as_ = as(c.user);
        NOTEHANDLE n = NULLHANDLE;
        // The view is reached in four ways: opening its note, opening its collection, finding it
        // by name and listing the modified views. All four must agree, or the list could be
        // bypassed through one of them.
        const STATUS opened = EngNoteOpen(as_, c.view, 0, &n);
        EXPECT_EQ(opened, c.reads ? NOERROR : ERR_NO_READ_ACCESS);
        if (n) EngNoteClose(n);
        HCOLLECTION col = 0;
        EXPECT_EQ(EngCollectionOpen(as_, as_, c.view, 0, NULLHANDLE, &col, nullptr, nullptr, nullptr, nullptr),
                  c.reads ? NOERROR : ERR_NO_READ_ACCESS);
        if (col) EngCollectionClose(col);
        NOTEID found = 0;
        // Looking by name reports a withheld view as not found rather than refused, so the answer
        // does not reveal that it exists.
        EXPECT_EQ(EngDesignFindShared(as_, c.view == boss ? "Boss view" : "Staff view", NOTE_CLASS_VIEW, &found),
                  c.reads ? NOERROR : ERR_NOT_FOUND);
        DHANDLE table = NULLHANDLE;
        TIMEDATE since{}, until{};
        // Starting from the earliest time takes in every stored view, so a missing one is missing
        // because of its list and not because of its date.
        EngTimeSetSpecial(TIMEDATE_MINIMUM, &since);
        std::vector<DWORD> listed;
        if (EngDbGetModifiedNoteIds(as_, NOTE_CLASS_VIEW, since, &until, &table) == 0) {  // none: ERR_NO_MODIFIED_NOTES
            listed = ids(table);
            EngIdTableDestroy(table);
        }
        // The check counts this one view, because a user refused one view may still be shown the
        // other: Rita's list lacks the boss view but holds the staff view.
        EXPECT_EQ(std::count(listed.begin(), listed.end(), c.view), c.reads ? 1 : 0);
    }
}

TEST_F(EngineDesignLists, AFoldersAuthorsListNamesWhoFilesIntoIt) {
    DBHANDLE db = makeApp();
    NOTEID folder = 0;
    // The last flag is true here and false for the views above; it makes this design note a
    // folder.
    ASSERT_EQ(viewdesign::saveView(db, "Filed", {{"Subject", true}}, "SELECT @All", false, true, &folder), 0);
    addList(db, folder, "$Updaters", {kEd});
    for (const char* user : {kAnn, kEd}) {
        SCOPED_TRACE(user);
        DBHANDLE as_ = as(user);
        DHANDLE table = NULLHANDLE;
        ASSERT_EQ(EngIdTableCreate(sizeof(NOTEID), &table), 0);
        ASSERT_EQ(EngIdTableInsert(table, doc_, nullptr), 0);
        // This compares pointers, not text. It works because the loop runs over the same
        // constants; a copy of the name would not match.
        const STATUS expected = user == kEd ? NOERROR : ERR_NO_UPDATE_ACCESS;
        EXPECT_EQ(EngCollectionFolderAdd(as_, NULLHANDLE, folder, table, 0), expected);
        // Ed removes what he has just added. Ann's add was refused, so her removal shows that
        // access is reported even when the document is not in the folder.
        EXPECT_EQ(EngCollectionFolderRemove(as_, NULLHANDLE, folder, table, 0), expected);
        EngIdTableDestroy(table);
    }
}

TEST_F(EngineDesignLists, AFormsUsersListNamesWhoMakesDocumentsWithIt) {
    DBHANDLE db = makeApp();
    // The title carries an alias after the bar. The list must hold for both names, so Ann is tried
    // with "Payroll order" and with "order".
    saveForm(db, NOTE_CLASS_FORM, "Payroll order|order", "$FormUsers", {kEd, "[Audit]"});
    // Ann may still save a "Memo", which the list does not concern, and Mia may use the form
    // although the list does not name her.
    const struct {
        const char* user;
        const char* form;
        STATUS expected;
    } cases[] = {{kAnn, "order", ERR_NO_CREATE_ACCESS}, {kAnn, "Payroll order", ERR_NO_CREATE_ACCESS},
                 {kAnn, "Memo", NOERROR},               {kEd, "order", NOERROR},
                 {kMia, "order", NOERROR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.form);
        DBHANDLE as_ = as(c.user);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(as_, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Form", c.form, TEXT_NUL_TERMINATED), 0);
        // Creating the note and setting its form succeed for everyone; the list is applied only
        // when the note is saved.
        EXPECT_EQ(EngNoteUpdate(n, 0), c.expected);
        EngNoteClose(n);
    }
}

TEST_F(EngineDesignLists, ADocumentChangedToNameAFormIsMadeWithThatForm) {
    DBHANDLE db = makeApp();
    saveForm(db, NOTE_CLASS_FORM, "Payroll order|order", "$FormUsers", {kEd});
    // Ann, whom the list leaves out, and Ed, whom it names: a memo each, then renamed to the form.
    for (const char* user : {kAnn, kEd}) {
        SCOPED_TRACE(user);
        const STATUS expected = user == kEd ? NOERROR : ERR_NO_CREATE_ACCESS;
        DBHANDLE as_ = as(user);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(as_, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Form", "Memo", TEXT_NUL_TERMINATED), 0);
        // The memo must be stored first, so that a refusal of the second save can only come from
        // the changed form name.
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        // The spaces and capitals differ from the alias "order" on purpose: the name must still
        // match the form, or Ann could get past the list by spelling it differently.
        EXPECT_EQ(EngItemSetText(n, "Form", " ORDER ", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), expected);
        EngNoteClose(n);
    }
    // The same change made on a replica of her own is not taken by the server; Ed's is.
    for (const char* user : {kAnn, kEd}) {
        SCOPED_TRACE(user);
        // The memo is stored before the copy is made, so that the replica contains it.
        const NOTEID memo = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Form", "Memo"}});
        EngTestSetUser(user);
        const std::string local = std::string(user == kEd ? "ed" : "ann") + ".qsf";
        DBHANDLE replica = NULLHANDLE;
        ASSERT_EQ(EngDbCopyContents(kApp, local.c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, &replica), 0);
        UNIVERSALNOTEID unid{};
        ORIGINATORID oid{};
        // A note ID holds only within one database, so the memo is found in the replica by its
        // universal ID, built from the file and note parts of its originator ID.
        ASSERT_EQ(EngNoteGetInfoById(db, memo, &oid, nullptr, nullptr), 0);
        unid.File = oid.File;
        unid.Note = oid.Note;
        NOTEID there = 0;
        ASSERT_EQ(EngNoteGetInfoByUnid(replica, &unid, &there, nullptr, nullptr, nullptr), 0);
        NOTEHANDLE n = open(replica, there);
        EXPECT_EQ(EngItemSetText(n, "Form", "order", TEXT_NUL_TERMINATED), 0);
        // The local save succeeds for both users; the list takes effect only when the server
        // receives the change.
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        REPLSTATS stats{};
        // The replication reports success even when the server does not take Ann's change, so the
        // outcome has to be read from the server's document.
        ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
        EXPECT_EQ(text(open(as(kMia), memo), "Form"), user == kEd ? "order" : "Memo");
        // The replica is closed and deleted before the next round, because the replication call
        // names no file to limit itself to.
        EngDbClose(replica);
        EXPECT_EQ(EngDbDelete(local.c_str()), 0);
    }
    // Ed's order stays an order when Ann edits it otherwise.
    DBHANDLE ed = as(kEd);
    // Ann changes only the subject, so the form stays the one Ed was allowed to use. The list is
    // tried when a document takes on the form, not at every later save.
    const NOTEID order = saveNote(ed, NOTE_CLASS_DOCUMENT, {{"Form", "order"}, {"Subject", "pay"}});
    ASSERT_NE(order, 0u);
    NOTEHANDLE n = open(as(kAnn), order);
    EXPECT_EQ(EngItemSetText(n, "Subject", "pay more", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngNoteUpdate(n, 0), 0);
}

TEST_F(EngineDesignLists, ADefaultFormsReadersListNamesWhoComputesWithIt) {
    DBHANDLE db = makeApp();
    saveForm(db, NOTE_CLASS_FORM | NOTE_CLASS_DEFAULT, "Secret", "$Readers", {kMia, "[Audit]"});
    // Rita and Rob are both Readers; only Rob's role "[Audit]" puts him on the list.
    for (const char* user : {kRita, kRob, kMia}) {
        SCOPED_TRACE(user);
        DBHANDLE as_ = as(user);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(as_, &n), 0);
        // The note has no "Form" item and no form is passed, so the default form is used and its
        // readers list applies. The note is never saved, so a Reader's level is enough for the
        // rest.
        EXPECT_EQ(EngNoteComputeWithForm(n, NULLHANDLE, FALSE, nullptr, nullptr),
                  user == kRita ? ERR_NO_READ_ACCESS : NOERROR);
        EngNoteClose(n);
    }
}

}  // namespace
