// Replication of local databases with their replicas on a server: both directions, conflicts,
// deletions, histories, what a replication with nothing to move reads, and a replication
// interrupted at any step completed by the next one.
#include "replica_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST_F(EngineReplicate, TwoWayReplicationWithAConflictAndDeletions) {
    makePair("app.qsf");
    const NOTEID both = add("app.qsf", "shared");
    const NOTEID doomed = add("app.qsf", "doomed");
    REPLSTATS stats{};
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(stats.Sent.NotesAdded, 2u);
    EXPECT_EQ(subjects("Srv!!app.qsf"), (std::vector<std::string>{"doomed", "shared"}));

    // Each side changes the shared note once (one sequence, two versions), deletes or adds.
    const NOTEID there = idOf("Srv!!app.qsf", "shared");
    EngTestAdvanceClock(10);
    change("app.qsf", both, "local version");
    EngTestAdvanceClock(10);
    change("Srv!!app.qsf", there, "server version");
    remove("Srv!!app.qsf", idOf("Srv!!app.qsf", "doomed"));
    add("app.qsf", "new here");
    add("Srv!!app.qsf", "new there");
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    const std::vector<std::string> expected{"!local version", "new here", "new there", "server version"};
    EXPECT_EQ(subjects("app.qsf"), expected);
    EXPECT_EQ(subjects("Srv!!app.qsf"), expected);
    EXPECT_EQ(stats.Received.NotesDeleted, 1u);
    EXPECT_EQ(stats.Received.Conflicts, 1u);
    EXPECT_EQ(stats.Received.NotesUpdated, 1u);
    EXPECT_EQ(stats.Received.NotesAdded, 1u);
    EXPECT_EQ(stats.Sent.NotesAdded, 2u);  // the new note and the conflict document
    (void)doomed;

    // Nothing changed since: nothing moves; one direction alone.
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(stats.Received.ChangedFiles + stats.Sent.ChangedFiles, 0u);
    add("app.qsf", "only sent");
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", REPL_RECEIVE, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(subjects("Srv!!app.qsf").size(), 4u);
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", REPL_SEND, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(subjects("Srv!!app.qsf").size(), 5u);
    EXPECT_EQ(EngReplReplicate(nullptr, "Nowhere", 0, 0, nullptr, nullptr, &stats), ERR_SERVER_NOT_FOUND);
}

// Both replicas change a note in the same hundredth of a second (one sequence, one time): two
// different versions are a conflict all the same, and both replicas end with the same winner and
// the same conflict document; the same change made on both sides is one version.
TEST_F(EngineReplicate, ChangesInOneHundredthOfASecondConverge) {
    makePair("app.qsf");
    const NOTEID both = add("app.qsf", "shared");
    const NOTEID alike = add("app.qsf", "alike");
    REPLSTATS stats{};
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    const NOTEID there = idOf("Srv!!app.qsf", "shared"), alikeThere = idOf("Srv!!app.qsf", "alike");
    EngTestAdvanceClock(100 * 3600);  // past every stamp either replica holds: each change is stamped now
    change("app.qsf", both, "local edit");
    change("Srv!!app.qsf", there, "server edit");
    change("app.qsf", alike, "same edit");
    change("Srv!!app.qsf", alikeThere, "same edit");
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(stats.Received.Conflicts + stats.Sent.Conflicts, 1u);
    const std::vector<std::string> local = subjects("app.qsf");
    EXPECT_EQ(subjects("Srv!!app.qsf"), local);
    EXPECT_TRUE(local == (std::vector<std::string>{"!local edit", "same edit", "server edit"}) ||
                local == (std::vector<std::string>{"!server edit", "local edit", "same edit"}))
        << testing::PrintToString(local);

    // Nothing moves after that.
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(stats.Received.ChangedFiles + stats.Sent.ChangedFiles, 0u);
    EXPECT_EQ(subjects("app.qsf"), local);
    EXPECT_EQ(subjects("Srv!!app.qsf"), local);
}

// A replication that finds nothing to move reads a few pages of each replica, not its documents:
// 300 documents of a page each, and every read of either replica from the 100th on fails (a walk
// of the notes takes more than 600).
TEST_F(EngineReplicate, NothingChangedReadsNoDocument) {
    makePair("big.qsf");
    DBHANDLE db = openDb("big.qsf");
    const std::string body(3000, 'b');
    for (int i = 0; i < 300; ++i) saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", std::to_string(i)}, {"Body", body}});
    closeDb(db);
    char list[REPL_FILE_LIST_SIZE] = "big.qsf";
    REPLSTATS stats{};
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, &stats), 0);
    ASSERT_EQ(stats.Sent.NotesAdded, 300u);
    EngTestFailFile(FILE_OP_READ, 100, 0, FILE_FAULT_IO, "big.qsf*");
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, &stats), 0);
    EXPECT_EQ(EngTestFileFailuresPending(), 1u);
    EngTestClearFileFailures();
    EXPECT_EQ(stats.Received.ChangedFiles + stats.Sent.ChangedFiles, 0u);
}

TEST_F(EngineReplicate, OnlyReplicasExchangeAndADamagedHistoryReplicatesInFull) {
    makePair("app.qsf");
    // Another database on the server holds a note of the same universal ID (a copy, not a
    // replica): its deletion must never reach the local one.
    const NOTEID local = add("app.qsf", "mine");
    ASSERT_EQ(EngDbCopyContents("app.qsf", "Srv!!other.qsf", NOTE_CLASS_ALL, 0, DBCOPY_KEEP_MODIFIED, nullptr), 0);
    remove("Srv!!other.qsf", idOf("Srv!!other.qsf", "mine"));
    REPLSTATS stats{};
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(subjects("app.qsf"), std::vector<std::string>{"mine"});
    EXPECT_EQ(subjects("Srv!!app.qsf"), std::vector<std::string>{"mine"});
    (void)local;

    sqlExec(env_.file("servers/Srv/app.qsf"), "UPDATE meta SET value = 'junk' WHERE key LIKE 'repl_history:%'");
    add("app.qsf", "later");
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), ERR_REPL_HISTORY);
    EXPECT_EQ(subjects("Srv!!app.qsf"), (std::vector<std::string>{"later", "mine"}));
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);  // the history is whole again
}

TEST_F(EngineReplicate, AnInterruptedReplicationIsCompletedByTheNextRun) {
    // A failure at each step, then the process killed at each step (in a child), each on a
    // pair of its own; the next run completes the replication.
    for (uint32_t nth = 1; nth <= 4; ++nth) {
        for (bool kill : {false, true}) {
            SCOPED_TRACE(std::to_string(nth) + (kill ? " kill" : " fail"));
            const std::string name = "app" + std::to_string(nth) + (kill ? "k" : "f") + ".qsf";
            makePair(name.c_str());
            std::vector<std::string> all;
            for (int i = 0; i < 3; ++i) {
                add(name, "local " + std::to_string(i));
                add("Srv!!" + name, "server " + std::to_string(i));
                all.push_back("local " + std::to_string(i));
            }
            for (int i = 0; i < 3; ++i) all.push_back("server " + std::to_string(i));
            char list[REPL_FILE_LIST_SIZE] = {};
            std::memcpy(list, name.c_str(), name.size());
            if (kill) {
                const pid_t child = ::fork();
                if (child == 0) {
                    EngTestKillAtCall("EngReplReplicate:step", nth);
                    EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, nullptr);
                    ::_exit(0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFSIGNALED(status));
            } else {
                EngTestFailCall("EngReplReplicate:step", nth, ERR_IO);
                EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, nullptr), ERR_IO);
                EngTestClearFailures();
            }
            REPLSTATS stats{};
            ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, &stats), 0);
            EXPECT_EQ(subjects(name), all);
            EXPECT_EQ(subjects("Srv!!" + name), all);
        }
    }
}

}  // namespace
