// The identity of replicas: every database made (created, copied, replicated) has a database ID
// of its own whatever the clock, so that a local replica keeps one history per server and
// passes on to each what another sent it.
#include "replica_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <set>

namespace {

class ReplicaIdentity : public EngineReplicate {
protected:
    ReplicaIdentity() { ::mkdir(env_.file("servers/Srv2").c_str(), 0755); }
    static int64_t idOfDb(const std::string& path) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), 0) << path;
        TIMEDATE id{};
        EXPECT_EQ(EngDbGetId(db, &id), 0);
        EngDbClose(db);
        return static_cast<int64_t>((uint64_t(id.Innards[1]) << 32) | id.Innards[0]);
    }
};

// Under a clock that stands still (every file made in one hundredth of a second), after a burst
// of saves that puts the source's stamps ahead of the clock: two replicas, a copy and a database
// created in another process all get IDs of their own, trial after trial.
TEST_F(ReplicaIdentity, EveryFileMadeInOneHundredthHasItsOwnId) {
    for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE(trial);
        const std::string name = "app" + std::to_string(trial) + ".qsf";
        ASSERT_EQ(EngDbCreate(name.c_str(), 0, FALSE, 0, 0, 0), 0);
        {
            DBHANDLE db = openDb(name);
            for (int i = 0; i < 50; ++i) saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "burst"}});
        }
        std::set<int64_t> seen{idOfDb(name)};
        for (const char* server : {"Srv", "Srv2"}) {
            const std::string there = std::string(server) + "!!" + name;
            ASSERT_EQ(EngDbCopyContents(name.c_str(), there.c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
            EXPECT_TRUE(seen.insert(idOfDb(there)).second) << there;
        }
        const std::string copy = "copy" + std::to_string(trial) + ".qsf";
        ASSERT_EQ(EngDbCopyContents(name.c_str(), copy.c_str(), NOTE_CLASS_ALL, 0, 0, nullptr), 0);
        EXPECT_TRUE(seen.insert(idOfDb(copy)).second) << copy;

        // Two processes creating a database in the same hundredth.
        const std::string mine = "made" + std::to_string(trial) + "a.qsf";
        const std::string other = "made" + std::to_string(trial) + "b.qsf";
        const pid_t child = ::fork();
        if (child == 0) ::_exit(EngDbCreate(other.c_str(), 0, FALSE, 0, 0, 0) == 0 ? 0 : 1);
        ASSERT_EQ(EngDbCreate(mine.c_str(), 0, FALSE, 0, 0, 0), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(seen.insert(idOfDb(mine)).second);
        EXPECT_TRUE(seen.insert(idOfDb(other)).second);
    }
}

// A local replica between two servers whose replicas were made in one hundredth, after a burst
// of saves: what one server sends reaches the other through it, both ways, and a later edit too.
TEST_F(ReplicaIdentity, ALocalReplicaPassesOnWhatEachServerSends) {
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        const std::string name = "hub" + std::to_string(trial) + ".qsf";
        const std::string one = "Srv!!" + name, two = "Srv2!!" + name;
        ASSERT_EQ(EngDbCreate(name.c_str(), 0, FALSE, 0, 0, 0), 0);
        const NOTEID doc = add(name, "first");
        {
            DBHANDLE db = openDb(name);
            for (int i = 0; i < 50; ++i) saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "burst"}});
        }
        for (const std::string& there : {one, two})
            ASSERT_EQ(EngDbCopyContents(name.c_str(), there.c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
        char list[REPL_FILE_LIST_SIZE] = {};
        std::memcpy(list, name.c_str(), name.size());
        const auto replicate = [&](const char* server) {
            REPLSTATS stats{};
            EXPECT_EQ(EngReplReplicate(nullptr, server, 0, 1, list, nullptr, &stats), 0) << server;
        };
        replicate("Srv");
        replicate("Srv2");

        EngTestAdvanceClock(1);
        change(one, idOf(one, "first"), "edited on one");
        add(one, "new on one");
        replicate("Srv");
        replicate("Srv2");
        EXPECT_EQ(idOf(two, "edited on one"), doc);
        EXPECT_NE(idOf(two, "new on one"), 0u);

        EngTestAdvanceClock(1);
        change(two, doc, "edited on two");
        replicate("Srv2");
        replicate("Srv");
        EXPECT_EQ(idOf(one, "edited on two"), idOf(name, "edited on two"));
        EXPECT_NE(idOf(one, "edited on two"), 0u);
        EXPECT_EQ(subjects(one), subjects(two));
        EXPECT_EQ(subjects(name), subjects(two));
    }
}

}  // namespace
