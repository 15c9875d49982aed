// A depositor's question about its own deposit (EngDbFindOwnDeposit) on a server's database
// open to deposits only, as a "mail.box" is: each depositor finds what it deposited and nothing of
// anyone else's, whatever the documents claim; one who may read the documents finds any of them.
#include "server_fixture.h"

namespace {

constexpr const char* kBox = "Srv!!box.qsf";

class DepositsTest : public EngineServerDb {
protected:
    void SetUp() override {
        EngineServerDb::SetUp();
        ASSERT_EQ(EngDbCreate(kBox, 0, FALSE, 0, 0, 0), 0);
        DBHANDLE manager = NULLHANDLE;
        ASSERT_EQ(openAs(kMia, kBox, &manager), 0);
        storeAcl(manager, makeAcl(ACL_LEVEL_DEPOSITOR, {{kMia, ACL_LEVEL_MANAGER, 0}, {kRita, ACL_LEVEL_READER, 0}}));
    }
    void TearDown() override {
        EngTestSetUser(nullptr);
        EngineServerDb::TearDown();
    }
    // A document deposited by the user with the texts; its note ID.
    NOTEID deposit(const char* user, const std::vector<std::pair<std::string, std::string>>& texts) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(user, kBox, &db), 0) << user;
        return saveNote(db, NOTE_CLASS_DOCUMENT, texts);
    }
    // What the user's question answers ("found", "none", or the status).
    std::string asks(const char* user, const char* item, const char* key) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(user, kBox, &db), 0) << user;
        BOOL found = TRUE;
        const STATUS st = EngDbFindOwnDeposit(db, item, key, &found);
        return st ? "status " + std::to_string(st) : found ? "found" : "none";
    }
};

}  // namespace

TEST_F(DepositsTest, EachDepositorFindsItsOwnDepositAndNothingOfAnyoneElses) {
    // Dee's deposit claims to be Eve's; the store records who deposited it.
    const NOTEID dees = deposit(kDee, {{"Key", "k-dee"}, {"Subject", "for the board"}, {"$Depositor", kEve}});
    deposit(kEve, {{"Key", "k-eve"}, {"Subject", "for Eve only"}});
    const struct {
        const char* user;
        const char* item;
        const char* key;
        const char* answer;
    } cases[] = {
        {kDee, "Key", "k-dee", "found"},
        {kDee, "key", "k-dee", "found"},  // item names compare without case
        {kDee, "Key", "k-eve", "none"},
        {kDee, "Subject", "for Eve only", "none"},
        {kEve, "Key", "k-dee", "none"},  // what a document claims names no depositor
        {kEve, "Key", "k-eve", "found"},
        {kEve, "Key", "k-", "none"},     // the whole key, never a part of it
        {kRita, "Key", "k-dee", "found"},  // a Reader finds any document
        {kRita, "Subject", "for Eve only", "found"},
        {kMia, "Key", "k-eve", "found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asks(c.user, c.item, c.key), c.answer) << c.user << " " << c.item << "=" << c.key;
    // The server reads who deposited it.
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(openAs(kMia, kBox, &db), 0);
    EXPECT_EQ(text(open(db, dees), "$Depositor"), kDee);
    // A deposit the server took away is no longer there.
    ASSERT_EQ(EngNoteDelete(db, dees, 0), 0);
    EXPECT_EQ(asks(kDee, "Key", "k-dee"), "none");
}

TEST_F(DepositsTest, OnlyADepositorsDocumentsRecordTheirDepositorAndTheQuestionNeedsItsParts) {
    // A Reader's document and one of a local database record no depositor.
    DBHANDLE app = NULLHANDLE;
    ASSERT_EQ(openAs(kMia, kBox, &app), 0);
    const NOTEID managers = saveNote(app, NOTE_CLASS_DOCUMENT, {{"Key", "k-mia"}});
    EXPECT_EQ(text(open(app, managers), "$Depositor"), "");
    EngTestSetUser(nullptr);
    const DBHANDLE local = makeDb("local.qsf");
    const NOTEID own = saveNote(local, NOTE_CLASS_DOCUMENT, {{"Key", "k-local"}});
    EXPECT_EQ(text(open(local, own), "$Depositor"), "");
    BOOL found = FALSE;
    EXPECT_EQ(EngDbFindOwnDeposit(local, "Key", "k-local", &found), 0);
    EXPECT_TRUE(found);
    const struct {
        const char* item;
        const char* key;
    } missing[] = {{nullptr, "k"}, {"Key", nullptr}, {"", "k"}, {"Key", ""}};
    for (const auto& m : missing) EXPECT_EQ(EngDbFindOwnDeposit(local, m.item, m.key, &found), ERR_BAD_PARAM);
    EXPECT_EQ(EngDbFindOwnDeposit(local, "Key", "k", nullptr), ERR_BAD_PARAM);
    EXPECT_EQ(EngDbFindOwnDeposit(NULLHANDLE, "Key", "k", &found), ERR_BAD_HANDLE);
}

// A depositor's documents reach the box through the depositor's replica of it as well: the
// replication that takes them in records who deposited them, as the store does, whatever they
// claim; so the depositor finds them, and the one they claim does not.
TEST_F(DepositsTest, ADepositThroughAReplicaRecordsItsDepositor) {
    EngTestSetUser(kDee);
    ASSERT_EQ(EngDbCopyContents(kBox, "box.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    DBHANDLE local = NULLHANDLE;
    ASSERT_EQ(openAs(kDee, "box.qsf", &local), 0);
    saveNote(local, NOTE_CLASS_DOCUMENT, {{"Key", "k-dee"}});
    saveNote(local, NOTE_CLASS_DOCUMENT, {{"Key", "k-claim"}, {"$Depositor", kEve}});
    EngTestSetUser(kDee);
    REPLSTATS stats{};
    char list[REPL_FILE_LIST_SIZE] = "box.qsf";
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, &stats), 0);
    EXPECT_EQ(stats.Sent.NotesAdded, 2u);
    EXPECT_EQ(asks(kDee, "Key", "k-dee"), "found");
    EXPECT_EQ(asks(kDee, "Key", "k-claim"), "found");
    EXPECT_EQ(asks(kEve, "Key", "k-claim"), "none");
    // Replicated by one who may read the box, a document keeps what it holds.
    EngTestSetUser(kMia);
    ASSERT_EQ(EngDbCopyContents(kBox, "read.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    DBHANDLE mine = NULLHANDLE;
    ASSERT_EQ(openAs(kMia, "read.qsf", &mine), 0);
    saveNote(mine, NOTE_CLASS_DOCUMENT, {{"Key", "k-mia"}, {"$Depositor", kEve}});
    std::memcpy(list, "read.qsf", sizeof "read.qsf");
    EngTestSetUser(kMia);
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, &stats), 0);
    EXPECT_EQ(asks(kEve, "Key", "k-mia"), "found");
}
