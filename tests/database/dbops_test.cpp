// Tests of the session's operations on whole database files (create, copy, template copy,
// compact, delete, replicate) and of the database lists of a directory.
#include "dbfixture.h"
#include "wyfailsites.h"

#include <cstring>
#include <set>
#include <vector>
#include <string>
#include <unistd.h>

namespace {

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

constexpr STATUS kOpsFailure = ERR_MEMORY;

class DbOpsTest : public DatabaseTest {
protected:
    std::string local(const std::string& name) const { return env_.file(name); }
    std::string onServer(const std::string& name) const { return servers_.file("Mail1/" + name); }
};

}  // namespace

// Every operation refuses a session that was never started, and the arguments it cannot use.
TEST_F(DbOpsTest, RefusedArguments) {
    WYPendrelSession idle;
    WYDatabase none;
    EXPECT_EQ(idle.CreateDatabase("a.qsf", "", nullptr), WYERR_NOT_INITIALIZED);
    EXPECT_EQ(idle.CreateDatabaseCopy("a.qsf", "", "b.qsf", "", nullptr), WYERR_NOT_INITIALIZED);
    EXPECT_EQ(idle.CompactDatabase("a.qsf", nullptr, nullptr), WYERR_NOT_INITIALIZED);
    EXPECT_EQ(idle.DeleteDatabase("a.qsf", ""), WYERR_NOT_INITIALIZED);
    EXPECT_EQ(idle.Replicate(kServer), WYERR_NOT_INITIALIZED);
    WYDatabaseArray array;
    EXPECT_EQ(idle.GetDatabases(&array, "", "", 1), WYERR_NOT_INITIALIZED);

    EXPECT_EQ(session_.CreateDatabaseCopy(none, "b.qsf", "", nullptr), WYERR_UNINITIALIZED_ARGUMENT);
    EXPECT_EQ(session_.CreateDatabaseReplica(none, "b.qsf", "", nullptr), WYERR_UNINITIALIZED_ARGUMENT);
    EXPECT_EQ(session_.CreateDatabaseFromTemplate(none, "b.qsf", "", nullptr), WYERR_UNINITIALIZED_ARGUMENT);
    EXPECT_EQ(session_.CompactDatabase(none, nullptr, nullptr), WYERR_UNINITIALIZED_ARGUMENT);
    EXPECT_EQ(session_.DeleteDatabase(&none), WYERR_UNINITIALIZED_ARGUMENT);
    EXPECT_EQ(session_.DeleteDatabase(nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(session_.CreateDatabase("", "", nullptr), WYERR_BAD_DATABASE_PATH);
    EXPECT_EQ(session_.CompactDatabase("", nullptr, nullptr), WYERR_NULL_STRING);

    // An open or a remote database is not compacted.
    WYDatabase open = makeDatabase("open.qsf");
    ASSERT_EQ(open.Open(), 0UL);
    EXPECT_EQ(session_.CompactDatabase(open, nullptr, nullptr), static_cast<unsigned long>(ERR_DB_IN_USE));
    makeFile(std::string(kServer) + "!!remote.qsf");
    WYDatabase remote;
    ASSERT_EQ(session_.GetDatabase("remote.qsf", &remote, kServer), 0UL);
    EXPECT_EQ(session_.CompactDatabase(remote, nullptr, nullptr), static_cast<unsigned long>(ERR_REMOTE_COMPACT));

    EXPECT_EQ(session_.GetDatabases(nullptr, "", "", 1), WYERR_NULL_POINTER);
    for (unsigned short flags : {0, 8, 0x4}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(session_.GetDatabases(&array, "", "", flags), WYERR_INVALID_PARAMETER);
    }
}

// A copy never overwrites an existing file unless the options allow it; the probe of the
// destination passes other engine failures up.
TEST_F(DbOpsTest, CopyOntoAnExistingFile) {
    makeFile("source.qsf");
    makeFile("taken.qsf");
    EXPECT_EQ(session_.CreateDatabaseCopy("source.qsf", "", "taken.qsf", "", nullptr), WYERR_DATABASE_EXISTS);
    EXPECT_EQ(session_.CreateDatabaseReplica("source.qsf", "", "taken.qsf", "", nullptr), WYERR_DATABASE_EXISTS);
    EXPECT_EQ(EngTestCallCount("EngDbCopyContents"), 0U);

    EngTestFailCall("EngDbOpenEx", 1, kOpsFailure);
    EXPECT_EQ(session_.CreateDatabaseCopy("source.qsf", "", "new.qsf", "", nullptr), static_cast<unsigned long>(kOpsFailure));
    EXPECT_FALSE(fileExists(local("new.qsf")));
    EngTestClearFailures();

    // With overwriting allowed the probe is skipped and the copy is the engine's.
    WYCreateDatabaseOptions overwrite;
    overwrite.SetOverwriteExistingFile(1);
    EngTestResetCounts();
    EngTestFailCall("EngDbCopyContents", 1, kOpsFailure);
    EXPECT_EQ(session_.CreateDatabaseCopy("source.qsf", "", "taken.qsf", "", overwrite, nullptr),
              static_cast<unsigned long>(kOpsFailure));
    EXPECT_EQ(EngTestCallCount("EngDbOpenEx"), 0U);
    EXPECT_TRUE(fileExists(local("taken.qsf")));
}

// A new database whose ACL cannot be made, filled or stored gives 0xC0000035; the file the
// engine created stays, and nothing is left open.
TEST_F(DbOpsTest, CreateDatabaseFailuresKeepTheFile) {
    EngTestFailCall("EngDbCreate", 1, kOpsFailure);
    EXPECT_EQ(session_.CreateDatabase("none.qsf", "", nullptr), static_cast<unsigned long>(kOpsFailure));
    EXPECT_FALSE(fileExists(local("none.qsf")));
    EngTestClearFailures();

    // Each step of the first ACL: the file stays, nothing is handed out or left open.
    const struct {
        const char* function;
        std::uint32_t nth;
    } steps[] = {{"EngAclCreate", 1}, {"EngAclAddEntry", 1}, {"EngAclAddEntry", 2}, {"EngAclStore", 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.function) + " #" + std::to_string(step.nth));
        const std::string name = std::string("made") + std::to_string(&step - steps) + ".qsf";
        const std::uint32_t handles = EngTestLiveHandles();
        EngTestResetCounts();
        EngTestFailCall(step.function, step.nth, kOpsFailure);
        WYDatabase db;
        EXPECT_EQ(session_.CreateDatabase(name.c_str(), "", &db), WYERR_CANNOT_CREATE_ACL);
        EXPECT_GE(EngTestCallCount(step.function), step.nth);
        EXPECT_TRUE(db.IsNull());
        EXPECT_TRUE(fileExists(local(name)));
        EXPECT_EQ(EngTestLiveHandles(), handles);
        EngTestClearFailures();
    }

    // The existing file is refused without the overwrite option.
    EXPECT_NE(session_.CreateDatabase("made0.qsf", "", nullptr), 0UL);
    EXPECT_TRUE(fileExists(local("made0.qsf")));
}

// A new database without a handle is made, gets its first ACL (the domain's servers manage it)
// and is closed again; with a handle it comes back open. Overwriting replaces the file.
TEST_F(DbOpsTest, CreateDatabase) {
    const std::uint32_t handles = EngTestLiveHandles();
    ASSERT_EQ(session_.CreateDatabase("fresh.qsf", "", nullptr), 0UL);
    EXPECT_EQ(EngTestLiveHandles(), handles);

    WYDatabase db;
    ASSERT_EQ(session_.GetDatabase("fresh.qsf", &db, ""), 0UL);
    ASSERT_EQ(db.Open(), 0UL);
    WYACL acl;
    ASSERT_EQ(db.GetACL(&acl), 0UL);
    for (const char* server : {"LocalDomainServers", "OtherDomainServers"}) {
        WYACLEntry entry;
        ASSERT_EQ(acl.GetEntry(server, &entry), 0UL) << server;
        EXPECT_EQ(entry.GetAccessLevel(), WYACLLEVEL_MANAGER);
        EXPECT_EQ(entry.GetUserType(), WYACLUSERTYPE_SERVER_GROUP);
    }
    EXPECT_EQ(acl.Close(), 0UL);
    WYDocument doc;
    ASSERT_EQ(db.CreateDocument(&doc), 0UL);
    ASSERT_EQ(doc.Save(0), 0UL);
    ASSERT_EQ(db.Close(), 0UL);

    WYCreateDatabaseOptions overwrite;
    overwrite.SetOverwriteExistingFile(1);
    WYDatabase fresh;
    ASSERT_EQ(session_.CreateDatabase("fresh.qsf", "", overwrite, &fresh), 0UL);
    EXPECT_TRUE(fresh.IsOpen());
    WYDocumentArray documents;
    EXPECT_EQ(fresh.GetDocuments(&documents), WYWARN_NOT_FOUND);
}

// Deleting through a handle closes the database, removes the file and leaves the handle null; a
// failed delete keeps the (closed) body. A server's file is deleted by its path and server.
TEST_F(DbOpsTest, DeleteDatabase) {
    WYDatabase db = makeDatabase("gone.qsf");
    ASSERT_EQ(db.Open(), 0UL);
    EngTestFailCall("EngDbDelete", 1, kOpsFailure);
    EXPECT_EQ(session_.DeleteDatabase(&db), static_cast<unsigned long>(kOpsFailure));
    EXPECT_FALSE(db.IsNull());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(fileExists(local("gone.qsf")));
    EngTestClearFailures();

    EXPECT_EQ(session_.DeleteDatabase(&db), 0UL);
    EXPECT_TRUE(db.IsNull());
    EXPECT_FALSE(fileExists(local("gone.qsf")));

    makeFile(std::string(kServer) + "!!served.qsf");
    EXPECT_EQ(session_.DeleteDatabase("served.qsf", kServer), 0UL);
    EXPECT_FALSE(fileExists(onServer("served.qsf")));
    EXPECT_NE(session_.DeleteDatabase("served.qsf", kServer), 0UL);
}

// The file list goes to the engine in 128 bytes: names whose lengths plus one make exactly 128
// fit, one byte more is refused before the engine is asked. Replicate(server) never throws.
TEST_F(DbOpsTest, ReplicateFileListAndStatuses) {
    const std::string a(63, 'a');  // 64 bytes with its zero
    WYText exact;
    ASSERT_EQ(exact.Append(a.c_str()), 0UL);
    ASSERT_EQ(exact.Append(std::string(63, 'b').c_str()), 0UL);
    WYText over;
    ASSERT_EQ(over.Append(a.c_str()), 0UL);
    ASSERT_EQ(over.Append(std::string(64, 'b').c_str()), 0UL);

    WYReplicationOptions options;
    ASSERT_EQ(options.SetFileList(over), 0UL);
    EXPECT_EQ(session_.Replicate(kServer, options, nullptr), WYERR_FILE_LIST_TOO_LONG);
    EXPECT_EQ(EngTestCallCount("EngReplReplicate"), 0U);

    ASSERT_EQ(options.SetFileList(exact), 0UL);
    EngTestFailCall("EngReplReplicate", 1, kOpsFailure);
    EXPECT_EQ(session_.Replicate(kServer, options, nullptr), static_cast<unsigned long>(kOpsFailure));
    EXPECT_EQ(EngTestCallCount("EngReplReplicate"), 1U);

    ThrowAll throwAll;
    EngTestFailCall("EngReplReplicate", 1, kOpsFailure);
    unsigned long status = 0;
    EXPECT_EQ(thrownBy([&] { status = session_.Replicate(kServer); }), 0UL);
    EXPECT_EQ(status, static_cast<unsigned long>(kOpsFailure));
    EngTestFailCall("EngReplReplicate", 1, kOpsFailure);
    EXPECT_EQ(thrownBy([&] { session_.Replicate(kServer, options, nullptr); }), static_cast<unsigned long>(kOpsFailure));
}

// The databases of a directory: databases, templates or both, with or without the folders
// below; an element is a database handle (not opened) for its path.
TEST_F(DbOpsTest, DatabaseListsOfADirectoryWithSubfolders) {
    ::mkdir(local("mail").c_str(), 0755);
    ::mkdir(local("mail/old").c_str(), 0755);
    ::mkdir(local("empty").c_str(), 0755);
    for (const char* name : {"top.qsf", "design.qtf", "mail/inbox.qsf", "mail/old/archive.qsf", "mail/old/form.qtf"})
        makeFile(name);

    const auto pathsOf = [&](const std::string& directory, unsigned short flags) {
        WYDatabaseArray array;
        std::set<std::string> paths;
        const unsigned long status = session_.GetDatabases(&array, "", directory.c_str(), flags);
        EXPECT_EQ(status, 0UL) << directory << " " << flags;
        for (unsigned long i = 0; i < array.GetCount(); ++i) {
            WYDatabase db = array[i];
            EXPECT_FALSE(db.IsOpen());
            paths.insert(db.GetFilepath().GetBuf());
        }
        EXPECT_EQ(array.GetCount(), paths.size());
        return paths;
    };
    using Paths = std::set<std::string>;
    EXPECT_EQ(pathsOf("", 0x1), (Paths{"top.qsf"}));
    EXPECT_EQ(pathsOf("", 0x2), (Paths{"design.qtf"}));
    EXPECT_EQ(pathsOf("", 0x3), (Paths{"top.qsf", "design.qtf"}));
    EXPECT_EQ(pathsOf("", 0x1 | 0x4), (Paths{"top.qsf", "mail/inbox.qsf", "mail/old/archive.qsf"}));
    EXPECT_EQ(pathsOf("mail", 0x2 | 0x4), (Paths{"mail/old/form.qtf"}));

    // An element opens as the database at its path.
    WYDatabaseArray array;
    ASSERT_EQ(session_.GetDatabases(&array, "", "mail", 0x1), 0UL);
    ASSERT_EQ(array.GetCount(), 1UL);
    WYDatabase inbox = array[0];
    EXPECT_EQ(inbox.Open(), 0UL);
    EXPECT_EQ(thrownBy([&] { array[1]; }), WYERR_SUBSCRIPT);

    // None found: a warning and an empty list; a missing directory is the engine's failure.
    WYDatabaseArray none;
    EXPECT_EQ(session_.GetDatabases(&none, "", "empty", 0x3), WYWARN_NOT_FOUND);
    EXPECT_EQ(none.GetCount(), 0UL);
    EXPECT_NE(session_.GetDatabases(&none, "", "missing", 0x3), 0UL);

    // A server's directory lists the server's files.
    makeFile(std::string(kServer) + "!!served.qsf");
    WYDatabaseArray served;
    ASSERT_EQ(session_.GetDatabases(&served, kServer, "", 0x1), 0UL);
    ASSERT_EQ(served.GetCount(), 1UL);
    EXPECT_STREQ(served[0].GetFilepath().GetBuf(), "served.qsf");
    EXPECT_EQ(served[0].IsRemote(), 1);
}

// Failures of the engine's search and of the address books reach the caller; the array stays
// as it was.
TEST_F(DbOpsTest, DatabaseListFailures) {
    makeFile("one.qsf");
    WYDatabaseArray array;
    ASSERT_EQ(session_.GetDatabases(&array, "", "", 0x1), 0UL);
    for (const char* function : {"EngDbSearch", "EngDbOpen", "EngNameGetAddressBooks"}) {
        SCOPED_TRACE(function);
        EngTestFailCall(function, 1, kOpsFailure);
        const unsigned long status = std::string(function) == "EngNameGetAddressBooks"
                                         ? session_.GetAddressBooks(&array, "")
                                         : session_.GetDatabases(&array, "", "", 0x1);
        EXPECT_EQ(status, static_cast<unsigned long>(kOpsFailure));
        EXPECT_EQ(array.GetCount(), 1UL);
        EngTestClearFailures();
    }
}

// Design inheritance needs a template name; without it the template name is never read.
TEST_F(DbOpsTest, FromTemplateNeedsATemplateNameOnlyToInherit) {
    makeFile("plain.qsf");
    WYCreateDatabaseOptions inherit;
    inherit.SetInheritDesign(1);
    EngTestResetCounts();
    EXPECT_EQ(session_.CreateDatabaseFromTemplate("plain.qsf", "", "new.qsf", "", inherit, nullptr),
              WYERR_NOT_A_TEMPLATE);
    EXPECT_EQ(EngTestCallCount("EngDbCopyContents"), 0U);
    EXPECT_FALSE(fileExists(local("new.qsf")));

    // The default options inherit the design.
    EXPECT_EQ(session_.CreateDatabaseFromTemplate("plain.qsf", "", "new.qsf", "", nullptr), WYERR_NOT_A_TEMPLATE);
    WYCreateDatabaseOptions copyOnly;
    copyOnly.SetInheritDesign(0);
    EngTestResetCounts();
    EngTestFailCall("EngDbCopyContents", 1, kOpsFailure);
    EXPECT_EQ(session_.CreateDatabaseFromTemplate("plain.qsf", "", "new.qsf", "", copyOnly, nullptr),
              static_cast<unsigned long>(kOpsFailure));
    EXPECT_EQ(EngTestCallCount("EngDbGetInfo"), 0U);
    EngTestClearFailures();
}

// The user's address book comes first, then the server's; each element keeps the title found
// with it without being opened.
TEST_F(DbOpsTest, AddressBooks) {
    WYDatabaseArray books;
    EXPECT_EQ(session_.GetAddressBooks(&books, ""), WYWARN_NOT_FOUND);
    EXPECT_EQ(books.GetCount(), 0UL);

    WYDatabase local = makeDatabase("names.qsf");
    ASSERT_EQ(local.Open(), 0UL);
    ASSERT_EQ(local.SetTitle("Local book"), 0UL);
    ASSERT_EQ(local.Close(), 0UL);
    EngTestSetUser("Mail1");  // a server's address book is the server's (named by its folder) to make
    makeFile(std::string(kServer) + "!!names.qsf");
    EngTestSetUser(nullptr);

    ASSERT_EQ(session_.GetAddressBooks(&books, ""), 0UL);
    EXPECT_EQ(books.GetCount(), 1UL);
    ASSERT_EQ(session_.GetAddressBooks(&books, kServer), 0UL);
    ASSERT_EQ(books.GetCount(), 2UL);
    WYDatabase first = books[0];
    EXPECT_STREQ(first.GetFilepath().GetBuf(), "names.qsf");
    EXPECT_EQ(first.IsRemote(), 0);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_STREQ(first.GetTitle().GetBuf(), "Local book");
    WYDatabase second = books[1];
    EXPECT_STREQ(second.GetFilepath().GetBuf(), "names.qsf");
    EXPECT_EQ(second.IsRemote(), 1);
    EXPECT_EQ(second.Open(), 0UL);
}

namespace {

// Stores an empty document; its note ID (0 on failure).
NOTEID storeEmptyDocument(WYDatabase& db) {
    WYDocument doc;
    if (db.CreateDocument(&doc) != 0 || doc.Save(0) != 0) return 0;
    return doc.GetNoteID();
}

unsigned long documentCount(WYDatabase& db) {
    WYDocumentArray documents;
    db.GetDocuments(&documents);
    return documents.GetCount();
}

}  // namespace

// A replica made on the server shares the replica ID and a copy does not; replication through
// the session sends and receives new documents and deletions and counts them, and a second run
// moves nothing.
TEST_F(DbOpsTest, ReplicaAndReplicationThroughTheSession) {
    // The ACL comes along to the server, where it counts: its user is made Manager first.
    const char* user = "CN=Mia Boss/O=Acme";
    EngTestSetUser(user);
    WYDatabase local;
    ASSERT_EQ(session_.CreateDatabase("app.qsf", "", &local), 0UL);
    {
        WYACL acl;
        ASSERT_EQ(local.GetACL(&acl), 0UL);
        ASSERT_EQ(acl.CreateEntry(user, WYACLLEVEL_MANAGER), 0UL);
        ASSERT_EQ(acl.Save(), 0UL);
    }
    ASSERT_NE(storeEmptyDocument(local), 0U);
    const NOTEID gone = storeEmptyDocument(local);
    ASSERT_NE(gone, 0U);
    WYDatabase replica;
    ASSERT_EQ(session_.CreateDatabaseReplica(local, "app.qsf", kServer, &replica), 0UL);
    WYDatabase copy;
    ASSERT_EQ(session_.CreateDatabaseCopy(local, "copy.qsf", "", &copy), 0UL);
    EXPECT_EQ(std::memcmp(local.GetReplicaID(), replica.GetReplicaID(), sizeof(TIMEDATE)), 0);
    EXPECT_NE(std::memcmp(local.GetReplicaID(), copy.GetReplicaID(), sizeof(TIMEDATE)), 0);
    EXPECT_EQ(documentCount(replica), 2UL);
    EXPECT_EQ(documentCount(copy), 2UL);

    ASSERT_NE(storeEmptyDocument(replica), 0U);
    ASSERT_NE(storeEmptyDocument(local), 0U);
    ASSERT_EQ(local.DeleteNote(gone), 0UL);
    ASSERT_EQ(local.Close(), 0UL);
    ASSERT_EQ(replica.Close(), 0UL);

    WYReplicationOptions options;
    WYReplicationStatistics statistics;
    ASSERT_EQ(session_.Replicate(kServer, options, &statistics), 0UL);
    EXPECT_EQ(statistics.GetReceivedStatistics().GetPendrelAdded(), 1UL);
    EXPECT_EQ(statistics.GetSentStatistics().GetPendrelAdded(), 1UL);
    EXPECT_EQ(statistics.GetSentStatistics().GetPendrelDeleted(), 1UL);
    EXPECT_EQ(statistics.GetNumberOfErrors(), 0UL);
    ASSERT_EQ(local.Open(), 0UL);
    ASSERT_EQ(replica.Open(), 0UL);
    // Two kept, one deleted, one new on each side.
    EXPECT_EQ(documentCount(local), 3UL);
    EXPECT_EQ(documentCount(replica), 3UL);
    ASSERT_EQ(local.Close(), 0UL);
    ASSERT_EQ(replica.Close(), 0UL);

    ASSERT_EQ(session_.Replicate(kServer, options, &statistics), 0UL);
    EXPECT_EQ(statistics.GetReceivedStatistics().GetPendrelAdded(), 0UL);
    EXPECT_EQ(statistics.GetSentStatistics().GetPendrelAdded(), 0UL);
    EXPECT_EQ(statistics.GetSentStatistics().GetPendrelDeleted(), 0UL);

    // The Manager replaces the server's replica by a new one under its own name; under another
    // name a second replica is refused, and no file is left there.
    WYCreateDatabaseOptions overwrite;
    overwrite.SetOverwriteExistingFile(1);
    WYDatabase again;
    ASSERT_EQ(session_.CreateDatabaseReplica("app.qsf", "", "app.qsf", kServer, overwrite, &again), 0UL);
    ASSERT_EQ(local.Open(), 0UL);
    EXPECT_EQ(std::memcmp(local.GetReplicaID(), again.GetReplicaID(), sizeof(TIMEDATE)), 0);
    EXPECT_EQ(documentCount(again), 3UL);
    ASSERT_EQ(again.Close(), 0UL);
    ASSERT_EQ(local.Close(), 0UL);
    WYDatabase second;
    EXPECT_NE(session_.CreateDatabaseReplica("app.qsf", "", "second.qsf", kServer, overwrite, &second), 0UL);
    DBHANDLE probe = NULLHANDLE;
    EXPECT_EQ(EngDbOpen((std::string(kServer) + "!!second.qsf").c_str(), &probe), ERR_NOEXIST);
    EngTestSetUser(nullptr);
}

// Compacting a closed local database keeps its documents and gives the bytes before (third
// argument) and after (second).
TEST_F(DbOpsTest, CompactDatabase) {
    WYDatabase db = makeDatabase("packed.qsf");
    ASSERT_EQ(db.Open(), 0UL);
    std::vector<NOTEID> ids;
    for (int i = 0; i < 40; ++i) ids.push_back(storeEmptyDocument(db));
    for (std::size_t i = 0; i < ids.size(); i += 2) ASSERT_EQ(db.DeleteNote(ids[i]), 0UL);
    ASSERT_EQ(db.Close(), 0UL);
    unsigned long before = 0;
    unsigned long after = 0;
    ASSERT_EQ(session_.CompactDatabase(db, &after, &before), 0UL);
    EXPECT_GT(after, 0UL);
    EXPECT_GE(before, after);
    ASSERT_EQ(db.Open(), 0UL);
    EXPECT_EQ(documentCount(db), 20UL);
    EXPECT_NE(session_.CompactDatabase("missing.qsf", nullptr, nullptr), 0UL);
}

// The full-text option of a new database or a copy builds an index there, so that a search works
// at once; without it, or for a database on a server, there is none, and a copy never takes the
// source's index along.
TEST_F(DbOpsTest, FullTextIndexOfNewDatabasesAndCopies) {
    WYCreateDatabaseOptions indexed;
    indexed.SetCreateFTIndex(1);
    WYDatabase fresh;
    ASSERT_EQ(session_.CreateDatabase("fresh.qsf", "", indexed, &fresh), 0UL);
    EXPECT_EQ(fresh.IsFTIndexed(), 1);
    WYDocumentArray found;
    EXPECT_EQ(fresh.FTSearch("walrus", &found), WYWARN_NOT_FOUND);

    WYDocument doc;
    ASSERT_EQ(fresh.CreateDocument(&doc), 0UL);
    ASSERT_EQ(doc.SetForm("Walrus"), 0UL);
    ASSERT_EQ(doc.Save(0), 0UL);
    ASSERT_EQ(fresh.CreateFTIndex(0, "", nullptr), 0UL);

    // The copy asked for an index finds the document at once; the others have no index.
    WYDatabase copy;
    ASSERT_EQ(session_.CreateDatabaseCopy(fresh, "copy.qsf", "", indexed, &copy), 0UL);
    ASSERT_EQ(copy.FTSearch("walrus", &found), 0UL);
    EXPECT_EQ(found.GetCount(), 1UL);
    WYDatabase plain;
    ASSERT_EQ(session_.CreateDatabaseCopy(fresh, "plain.qsf", "", &plain), 0UL);
    EXPECT_EQ(plain.IsFTIndexed(), 0);
    WYCreateDatabaseOptions designOnly(indexed);
    designOnly.SetCopyDesignOnly(1);
    WYDatabase design;
    ASSERT_EQ(session_.CreateDatabaseCopy(fresh, "design.qsf", "", designOnly, &design), 0UL);
    EXPECT_EQ(design.FTSearch("walrus", &found), WYWARN_NOT_FOUND);  // no words of left-out documents
    WYDatabase replica;
    ASSERT_EQ(session_.CreateDatabaseReplica(fresh, "replica.qsf", "", indexed, &replica), 0UL);
    ASSERT_EQ(replica.FTSearch("walrus", &found), 0UL);

    EngTestResetCounts();
    WYDatabase remote;
    ASSERT_EQ(session_.CreateDatabase("remote.qsf", kServer, indexed, &remote), 0UL);
    EXPECT_EQ(EngTestCallCount("EngFullTextIndex"), 0U);
    EXPECT_EQ(remote.IsFTIndexed(), 0);

    // A failed index build is the result: nothing handed out, the file stays.
    EngTestFailCall("EngFullTextIndex", 1, kOpsFailure);
    WYDatabase failed;
    EXPECT_EQ(session_.CreateDatabase("failed.qsf", "", indexed, &failed), static_cast<unsigned long>(kOpsFailure));
    EXPECT_TRUE(failed.IsNull());
    EXPECT_TRUE(fileExists(local("failed.qsf")));
}

// Replication options take the file names (no folders) of a database array, in its order; an
// empty array gives an empty list.
TEST_F(DbOpsTest, ReplicationFileListFromADatabaseArray) {
    ::mkdir(local("mail").c_str(), 0755);
    for (const char* name : {"mail/inbox.qsf", "mail/archive.qsf"}) makeFile(name);
    WYDatabaseArray array;
    ASSERT_EQ(session_.GetDatabases(&array, "", "mail", 0x1), 0UL);
    ASSERT_EQ(array.GetCount(), 2UL);

    WYReplicationOptions options;
    ASSERT_EQ(options.SetFileList(array), 0UL);
    const WYText files = options.GetFileList();
    ASSERT_EQ(files.GetCount(), 2UL);
    for (unsigned long i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(WYString(files[i]).GetBuf(), array[i].GetFilename().GetBuf());
        EXPECT_EQ(std::strchr(WYString(files[i]).GetBuf(), '/'), nullptr);
    }
    std::set<std::string> names{WYString(files[0]).GetBuf(), WYString(files[1]).GetBuf()};
    EXPECT_EQ(names, (std::set<std::string>{"inbox.qsf", "archive.qsf"}));

    WYDatabaseArray none;
    ASSERT_EQ(options.SetFileList(none), 0UL);
    EXPECT_EQ(options.GetFileList().GetCount(), 0UL);
}
