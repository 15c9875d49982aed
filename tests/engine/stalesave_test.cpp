// A save through a handle opened before the note changed (by replication, another handle or
// another process) never undoes that change: it is refused with ERR_NOTE_CHANGED, whatever the
// note holds, and the handle opened again saves.
#include "replica_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

class StaleSave : public EngineReplicate {};

TEST_F(StaleSave, ASaveOverAChangeItDidNotSeeIsRefused) {
    enum class By { Replication, OtherHandle, OtherProcess };
    for (By by : {By::Replication, By::OtherHandle, By::OtherProcess}) {
        for (bool attached : {false, true}) {
            const std::string name = "app" + std::to_string(static_cast<int>(by)) + (attached ? "a" : "") + ".qsf";
            SCOPED_TRACE(name);
            makePair(name.c_str());
            const NOTEID k1 = add(name, "first");
            if (attached) {
                DBHANDLE db = openDb(name);
                NOTEHANDLE n = open(db, k1);
                wytest::writeFile(env_.file("in.bin"), "BYTES");
                ASSERT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("in.bin").c_str(), "in.bin", 0), 0);
                ASSERT_EQ(EngNoteUpdate(n, 0), 0);
            }
            REPLSTATS stats{};
            ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);

            DBHANDLE db = openDb(name);
            NOTEHANDLE mine = open(db, k1);
            EngTestAdvanceClock(1);
            switch (by) {
                case By::Replication:
                    change("Srv!!" + name, idOf("Srv!!" + name, "first"), "theirs");
                    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
                    ASSERT_EQ(stats.Received.NotesUpdated, 1u);
                    break;
                case By::OtherHandle:
                    change(name, k1, "theirs");
                    break;
                case By::OtherProcess: {
                    const pid_t child = ::fork();
                    if (child == 0) {
                        DBHANDLE d = NULLHANDLE;
                        NOTEHANDLE n = NULLHANDLE;
                        ::_exit(EngDbOpen(name.c_str(), &d) || EngNoteOpen(d, k1, 0, &n) ||
                                        EngItemSetText(n, "Subject", "theirs", TEXT_NUL_TERMINATED) ||
                                        EngNoteUpdate(n, 0)
                                    ? 1
                                    : 0);
                    }
                    int status = 0;
                    ASSERT_EQ(::waitpid(child, &status, 0), child);
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                    break;
                }
            }
            ASSERT_EQ(EngItemSetText(mine, "Body", "mine", TEXT_NUL_TERMINATED), 0);
            EXPECT_EQ(EngNoteUpdate(mine, 0), ERR_NOTE_CHANGED);
            EXPECT_EQ(subjects(name), std::vector<std::string>{"theirs"});

            // Opened again, it saves; nothing was lost on either replica.
            NOTEHANDLE again = open(db, k1);
            ASSERT_EQ(EngItemSetText(again, "Body", "mine", TEXT_NUL_TERMINATED), 0);
            EXPECT_EQ(EngNoteUpdate(again, 0), 0);
            EXPECT_EQ(EngNoteUpdate(again, 0), 0);  // its own save is no change it did not see
            ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
            EXPECT_EQ(subjects("Srv!!" + name), std::vector<std::string>{"theirs"});
        }
    }
}

}  // namespace

// Both replicas change a note in the same hundredth: the two versions share their sequence and
// sequence time, and the sender's may win by what it holds. A handle opened on the receiver's
// version before replication put the sender's in its place saw neither that version nor its
// loss: its save is refused, so that the winner is never undone, on either replica.
TEST_F(StaleSave, ASaveOverAVersionOfTheSameHundredthIsRefused) {
    int replaced = 0;
    for (int trial = 0; trial < 12; ++trial) {
        const std::string name = "same" + std::to_string(trial) + ".qsf";
        SCOPED_TRACE(name);
        makePair(name.c_str());
        const NOTEID k1 = add(name, "first");
        REPLSTATS stats{};
        ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
        EngTestAdvanceClock(5);  // both files' next stamps are the clock's, in one hundredth
        const std::string ours = "ours " + std::to_string(trial), theirs = "theirs " + std::to_string(trial * 7);
        change(name, k1, ours);
        change("Srv!!" + name, idOf("Srv!!" + name, "first"), theirs);

        DBHANDLE db = openDb(name);
        NOTEHANDLE mine = open(db, k1);
        ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
        const bool theirsWon = idOf(name, theirs) == k1;
        replaced += theirsWon;
        ASSERT_EQ(EngItemSetText(mine, "Body", "mine", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngNoteUpdate(mine, 0), theirsWon ? ERR_NOTE_CHANGED : NOERROR);
        ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
        const std::string winner = theirsWon ? theirs : ours, loser = theirsWon ? ours : theirs;
        const std::vector<std::string> both{"!" + loser, winner};
        EXPECT_EQ(subjects(name), both);
        EXPECT_EQ(subjects("Srv!!" + name), both);
    }
    EXPECT_GT(replaced, 0);  // the sender's version won in some trials
}
