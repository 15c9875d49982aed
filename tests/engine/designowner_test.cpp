// Private design notes on a server's database are their owner's: each road that reads, lists,
// changes, deletes, copies or runs one, tried as the users who must be refused (a Reader allowed
// personal agents and folders, a Depositor), with their owner and the Manager as controls.
#include "npendrel_agent.h"
#include "server_fixture.h"

#include <algorithm>

namespace {

constexpr WORD kPrivateAgent = NOTE_CLASS_AGENT | NOTE_CLASS_PRIVATE;
constexpr WORD kPrivateView = NOTE_CLASS_VIEW | NOTE_CLASS_PRIVATE;
constexpr WORD kDesignMask = NOTE_CLASS_AGENT | NOTE_CLASS_VIEW | NOTE_CLASS_PRIVATE;

class EngineDesignOwner : public EngineServerDb {
protected:
    void TearDown() override {
        EngTestSetUser(nullptr);
        EngineServerDb::TearDown();
    }

    // The Manager's database: a document, his private agent and view, and the ACL of the tests.
    void makeApp() {
        EngTestSetUser(kMia);
        ASSERT_EQ(EngDbCreate(kApp, 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(openAs(kMia, kApp, &db), 0);
        saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "minutes"}});
        agent_ = saveNote(db, kPrivateAgent, {{"$TITLE", "Boss tidy"}, {"$Scan", "1"}, {"$Query", "@DeleteDocument"}});
        view_ = saveNote(db, kPrivateView, {{"$TITLE", "Boss notes"}, {"Comment", "PRIVCANARY bank pin 4711"}});
        const WORD personal = ACL_ENTRY_PERSONAL_AGENTS | ACL_ENTRY_PERSONAL_FOLDERS;
        storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{kMia, ACL_LEVEL_MANAGER, 0},
                                                  {kRita, ACL_LEVEL_READER, personal},
                                                  {kDee, ACL_LEVEL_DEPOSITOR, personal}}));
    }
    DBHANDLE as(const char* user) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(user, kApp, &db), 0) << user;
        return db;
    }
    // The design notes a user's listing, search and lookup give.
    std::vector<DWORD> listed(DBHANDLE db) {
        DHANDLE table = NULLHANDLE;
        TIMEDATE since{}, until{};
        EngTimeSetSpecial(TIMEDATE_MINIMUM, &since);
        std::vector<DWORD> out;
        if (EngDbGetModifiedNoteIds(db, kDesignMask, since, &until, &table) == 0) {
            out = ids(table);
            EngIdTableDestroy(table);
        }
        return out;
    }
    static std::vector<DWORD> searched(DBHANDLE db) {
        std::vector<DWORD> out;
        EXPECT_EQ(EngDbSearch(db, NULLHANDLE, nullptr, 0, kDesignMask, nullptr,
                              [](void* context, const SEARCH_MATCH* m, const void*) -> STATUS {
                                  static_cast<std::vector<DWORD>*>(context)->push_back(m->NoteID);
                                  return NOERROR;
                              },
                              &out, nullptr),
                  0);
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool has(const std::vector<DWORD>& ids, NOTEID id) { return std::count(ids.begin(), ids.end(), id) != 0; }

    NOTEID agent_ = 0;
    NOTEID view_ = 0;
};

TEST_F(EngineDesignOwner, OnlyTheOwnerReadsListsFindsRunsOrChangesAPrivateNote) {
    makeApp();
    for (const char* user : {kRita, kDee}) {
        SCOPED_TRACE(user);
        DBHANDLE db = as(user);
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(db, agent_, 0, &n), ERR_NO_READ_ACCESS);
        EXPECT_EQ(EngNoteOpen(db, view_, 0, &n), ERR_NO_READ_ACCESS);
        EXPECT_FALSE(has(listed(db), agent_));
        EXPECT_FALSE(has(listed(db), view_));
        EXPECT_FALSE(has(searched(db), agent_));
        EXPECT_FALSE(has(searched(db), view_));
        NOTEID found = 0;
        EXPECT_EQ(EngDesignFindPrivate(db, "Boss tidy", NOTE_CLASS_AGENT, &found), ERR_NOT_FOUND);
        DHANDLE agent = NULLHANDLE;
        EXPECT_EQ(EngAgentOpen(db, agent_, &agent), ERR_NO_READ_ACCESS);
        HCOLLECTION c = 0;
        EXPECT_EQ(EngCollectionOpen(db, db, view_, 0, NULLHANDLE, &c, nullptr, nullptr, nullptr, nullptr),
                  ERR_NO_READ_ACCESS);
        EXPECT_EQ(EngNoteDelete(db, agent_, 0), ERR_NO_DELETE_ACCESS);
        EXPECT_EQ(EngNoteDelete(db, view_, 0), ERR_NO_DELETE_ACCESS);
        // A note of her own made to bring the agent's identity: storing it would replace his.
        ORIGINATORID oid{};
        ASSERT_EQ(EngNoteGetInfoById(db, agent_, &oid, nullptr, nullptr), 0);
        ASSERT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &kPrivateAgent), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_OID, &oid), 0);
        EXPECT_EQ(EngItemSetText(n, "$TITLE", "Boss tidy", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngItemSetText(n, "$PrivateOwner", kMia, TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), ERR_NO_UPDATE_ACCESS);
        EngNoteClose(n);
    }
    // The owner: everything, and the agent and view as he made them.
    DBHANDLE mine = as(kMia);
    EXPECT_TRUE(has(listed(mine), agent_));
    EXPECT_TRUE(has(searched(mine), view_));
    NOTEID found = 0;
    EXPECT_EQ(EngDesignFindPrivate(mine, "Boss tidy", NOTE_CLASS_AGENT, &found), 0);
    EXPECT_EQ(found, agent_);
    NOTEHANDLE n = open(mine, agent_);
    EXPECT_EQ(text(n, "$Query"), "@DeleteDocument");
    EXPECT_EQ(text(n, "$PrivateOwner"), kMia);
    EXPECT_EQ(text(open(mine, view_), "Comment"), "PRIVCANARY bank pin 4711");
    DHANDLE agent = NULLHANDLE;
    ASSERT_EQ(EngAgentOpen(mine, agent_, &agent), 0);
    EXPECT_EQ(EngAgentClose(agent), 0);
    EXPECT_EQ(EngItemSetText(n, "$Query", "minutes", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngNoteUpdate(n, 0), 0);
}

TEST_F(EngineDesignOwner, APrivateNoteIsItsMakersWhateverItSaysAndTheManagerMayDeleteIt) {
    makeApp();
    // Rita's own private agent, made with a forged owner: it is hers.
    DBHANDLE rita = as(kRita);
    const NOTEID hers = saveNote(rita, kPrivateAgent, {{"$TITLE", "Rita tidy"}, {"$PrivateOwner", kMia}});
    ASSERT_NE(hers, 0u);
    NOTEHANDLE n = open(rita, hers);
    EXPECT_EQ(text(n, "$PrivateOwner"), kRita);
    EXPECT_TRUE(has(listed(rita), hers));
    NOTEID found = 0;
    EXPECT_EQ(EngDesignFindPrivate(rita, "Rita tidy", NOTE_CLASS_AGENT, &found), 0);
    // Changing the owner in her copy changes nothing: the stored owner stays.
    EXPECT_EQ(EngItemSetText(n, "$PrivateOwner", kMia, TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngNoteUpdate(n, 0), 0);
    EXPECT_EQ(text(n, "$PrivateOwner"), kRita);
    // The Manager neither reads nor changes it, yet may delete it; Dee may not.
    DBHANDLE dee = as(kDee);
    EXPECT_EQ(EngNoteDelete(dee, hers, 0), ERR_NO_DELETE_ACCESS);
    DBHANDLE mine = as(kMia);
    NOTEHANDLE other = NULLHANDLE;
    EXPECT_EQ(EngNoteOpen(mine, hers, 0, &other), ERR_NO_READ_ACCESS);
    EXPECT_FALSE(has(listed(mine), hers));
    EXPECT_EQ(EngNoteDelete(mine, hers, 0), 0);
    // Rita deletes her own.
    const NOTEID second = saveNote(rita, kPrivateView, {{"$TITLE", "Rita notes"}});
    EXPECT_EQ(EngNoteDelete(rita, second, 0), 0);
}

TEST_F(EngineDesignOwner, CopiesAndReplicasLeaveOutAnothersPrivateNotes) {
    makeApp();
    DBHANDLE rita = as(kRita);
    const NOTEID hers = saveNote(rita, kPrivateAgent, {{"$TITLE", "Rita tidy"}});
    for (DWORD flags : {DWORD(0), DWORD(DBCOPY_REPLICA)}) {
        SCOPED_TRACE(flags);
        const std::string dest = flags ? "rita-replica.qsf" : "rita-copy.qsf";
        EngTestSetUser(kRita);
        DBHANDLE copy = NULLHANDLE;
        ASSERT_EQ(EngDbCopyContents(kApp, dest.c_str(), NOTE_CLASS_ALL, 0, flags, &copy), 0);
        dbs_.push_back(copy);
        // The copy is local: its user reads everything it holds.
        std::vector<std::string> titles;
        for (DWORD id : listed(copy)) {
            NOTEHANDLE n = open(copy, id);
            titles.push_back(text(n, "$TITLE"));
        }
        EXPECT_EQ(titles, std::vector<std::string>{"Rita tidy"});
        EXPECT_EQ(wytest::readFile(env_.file(dest)).find("PRIVCANARY"), std::string::npos);
    }
    // The Manager's copy keeps his own and leaves out Rita's.
    EngTestSetUser(kMia);
    DBHANDLE copy = NULLHANDLE;
    ASSERT_EQ(EngDbCopyContents(kApp, "mia-copy.qsf", NOTE_CLASS_ALL, 0, 0, &copy), 0);
    dbs_.push_back(copy);
    const std::vector<DWORD> kept = listed(copy);
    EXPECT_EQ(kept.size(), 2u);
    static_cast<void>(hers);
}

TEST_F(EngineDesignOwner, ReplicationSendsAndTakesOnlyTheUsersOwnPrivateNotes) {
    makeApp();
    EngTestSetUser(kRita);
    DBHANDLE local = NULLHANDLE;
    ASSERT_EQ(EngDbCopyContents(kApp, "rita.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, &local), 0);
    dbs_.push_back(local);
    // Made after the replica: the Manager's new private agent, and Rita's own on her replica.
    DBHANDLE server = as(kMia);
    const NOTEID later = saveNote(server, kPrivateAgent, {{"$TITLE", "Boss later"}});
    ASSERT_NE(later, 0u);
    EngTestSetUser(kRita);
    saveNote(local, kPrivateAgent, {{"$TITLE", "Rita local"}});
    REPLSTATS stats{};
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    std::vector<std::string> titles;
    for (DWORD id : listed(local)) titles.push_back(text(open(local, id), "$TITLE"));
    EXPECT_EQ(titles, std::vector<std::string>{"Rita local"});
    // The server took hers, as hers; the Manager does not read it.
    DBHANDLE back = as(kRita);
    NOTEID found = 0;
    ASSERT_EQ(EngDesignFindPrivate(back, "Rita local", NOTE_CLASS_AGENT, &found), 0);
    EXPECT_EQ(text(open(back, found), "$PrivateOwner"), kRita);
    DBHANDLE mine = as(kMia);
    NOTEHANDLE n = NULLHANDLE;
    EXPECT_EQ(EngNoteOpen(mine, found, 0, &n), ERR_NO_READ_ACCESS);
}

TEST_F(EngineDesignOwner, EachUsersPrivateFoldersHaveNamesOfTheirOwn) {
    makeApp();
    DBHANDLE rita = as(kRita);
    NOTEID hers = 0, again = 0;
    // The Manager's private view "Boss notes" neither takes the name from Rita nor tells it exists.
    EngTestSetUser(kRita);
    EXPECT_EQ(EngDesignCreateFolder(rita, NULLHANDLE, 0, NULLHANDLE, "boss NOTES", 10, 1, 0, &hers), 0);
    EXPECT_EQ(EngDesignCreateFolder(rita, NULLHANDLE, 0, NULLHANDLE, "Boss notes", 10, 1, 0, &again),
              ERR_FOLDER_EXISTS);
    NOTEID found = 0;
    EXPECT_EQ(EngDesignFindPrivate(rita, "Boss notes", NOTE_CLASS_VIEW, &found), 0);
    EXPECT_EQ(found, hers);
    // Nor hers from him; his own names stay his.
    DBHANDLE mia = as(kMia);
    NOTEID his = 0;
    EXPECT_EQ(EngDesignCreateFolder(mia, NULLHANDLE, 0, NULLHANDLE, "Rita's", 6, 1, 0, &his), 0);
    EXPECT_EQ(EngDesignRenameFolder(mia, NULLHANDLE, his, "Boss NOTES", 10, 0), ERR_FOLDER_EXISTS);
    EngTestSetUser(kRita);
    EXPECT_EQ(EngDesignRenameFolder(rita, NULLHANDLE, hers, "Rita's", 6, 0), 0);
    EngTestSetUser(kMia);
    EXPECT_EQ(EngDesignFindPrivate(mia, "Boss notes", NOTE_CLASS_VIEW, &found), 0);
    EXPECT_EQ(found, view_);
}

TEST_F(EngineDesignOwner, AnothersPrivateFolderNamedInsideTheUsersTreeIsNotPartOfIt) {
    makeApp();
    DBHANDLE mia = as(kMia);
    NOTEID shared = 0, boss = 0, bossOwn = 0;
    ASSERT_EQ(EngDesignCreateFolder(mia, NULLHANDLE, 0, NULLHANDLE, "Projects", 8, 0, 0, &shared), 0);
    ASSERT_EQ(EngDesignCreateFolder(mia, NULLHANDLE, 0, NULLHANDLE, "Boss", 4, 1, 0, &boss), 0);
    ASSERT_EQ(EngDesignCreateFolder(mia, NULLHANDLE, 0, NULLHANDLE, "Boss\\Own", 8, 1, 0, &bossOwn), 0);
    // Rita names private folders of hers inside his trees.
    DBHANDLE rita = as(kRita);
    NOTEID inShared = 0, inBoss = 0;
    ASSERT_EQ(EngDesignCreateFolder(rita, NULLHANDLE, 0, NULLHANDLE, "Projects\\Mine", 13, 1, 0, &inShared), 0);
    ASSERT_EQ(EngDesignCreateFolder(rita, NULLHANDLE, 0, NULLHANDLE, "Boss\\Mine", 9, 1, 0, &inBoss), 0);
    // He renames and deletes his folders, his own nested one with them; hers stay as they were.
    EngTestSetUser(kMia);
    EXPECT_EQ(EngDesignRenameFolder(mia, NULLHANDLE, shared, "Plans", 5, 0), 0);
    EXPECT_EQ(EngDesignRenameFolder(mia, NULLHANDLE, boss, "Chief", 5, 0), 0);
    EXPECT_EQ(text(open(mia, bossOwn), "$TITLE"), "Chief\\Own");
    EXPECT_EQ(EngDesignDeleteFolder(mia, NULLHANDLE, boss, 0), 0);
    NOTEHANDLE gone = NULLHANDLE;
    EXPECT_EQ(EngNoteOpen(mia, bossOwn, 0, &gone), ERR_NOTE_NOT_OPENABLE);
    EngTestSetUser(kRita);
    EXPECT_EQ(text(open(rita, inShared), "$TITLE"), "Projects\\Mine");
    EXPECT_EQ(text(open(rita, inBoss), "$TITLE"), "Boss\\Mine");
}

}  // namespace
