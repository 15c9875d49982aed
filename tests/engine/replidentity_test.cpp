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
    // Replicas of a local database on "Srv" and "Srv2", under its name.
    static void placeOnBothServers(const std::string& name) {
        for (const char* server : {"Srv!!", "Srv2!!"})
            ASSERT_EQ(EngDbCopyContents(name.c_str(), (server + name).c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr),
                      0)
                << server;
    }
    static int64_t idOfDb(const std::string& path) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), 0) << path;
        TIMEDATE id{};
        EXPECT_EQ(EngDbGetId(db, &id), 0);
        EXPECT_GE(EngTimeGetTimePart(&id), 0) << path;  // a valid time, of the day it was made
        const TIMEDATE made = engineTime(kClock);
        EXPECT_EQ(EngTimeGetDatePart(&id), EngTimeGetDatePart(&made)) << path;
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
        placeOnBothServers(name);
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

// Three replicas (a local one between two servers) change one document in the same hundredth,
// each in its own way, or delete it: one live version wins everywhere and the other live ones
// are kept, each as a conflict document of its own, trial after trial.
TEST_F(ReplicaIdentity, ThreeVersionsOfOneHundredthAreAllKept) {
    for (int trial = 0; trial < 9; ++trial) {
        SCOPED_TRACE(trial);
        const std::string name = "three" + std::to_string(trial) + ".qsf";
        const std::string paths[] = {name, "Srv!!" + name, "Srv2!!" + name};
        ASSERT_EQ(EngDbCreate(name.c_str(), 0, FALSE, 0, 0, 0), 0);
        add(name, "first");
        placeOnBothServers(name);
        REPLSTATS stats{};
        const auto replicate = [&](const char* server) {
            EXPECT_EQ(EngReplReplicate(nullptr, server, 0, 0, nullptr, nullptr, &stats), 0) << server;
        };
        EngTestAdvanceClock(100 * 3600);  // past every stamp the replicas hold: each change is stamped now
        // Trials 0-2 edit on all three; 3-5 delete on one of them; 6-8 on two.
        size_t live = 0;
        for (int i = 0; i < 3; ++i) {
            const bool deleted = (trial >= 3 && i == trial % 3) || (trial >= 6 && i == (trial + 1) % 3);
            if (deleted) {
                remove(paths[i], idOf(paths[i], "first"));
            } else {
                change(paths[i], idOf(paths[i], "first"), "edit " + std::to_string(i) + "-" + std::to_string(trial));
                ++live;
            }
        }
        for (const char* server : {"Srv", "Srv2", "Srv", "Srv2"}) replicate(server);
        const std::vector<std::string> kept = subjects(name);
        EXPECT_EQ(subjects(paths[1]), kept);
        EXPECT_EQ(subjects(paths[2]), kept);
        ASSERT_EQ(kept.size(), live) << testing::PrintToString(kept);
        EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const std::string& s) { return s[0] == '!'; }),
                  static_cast<long>(live) - 1);
    }
}

class OneReplicaPerServer : public ReplicaIdentity {
protected:
    void TearDown() override {
        EngTestSetUser(nullptr);
        ReplicaIdentity::TearDown();
    }
    // Srv!!payroll.qsf, Mia its Manager, Dee a Depositor; Mia's local replica of it.
    void makePayroll() {
        EngTestSetUser(kMia);
        ASSERT_EQ(EngDbCreate("Srv!!payroll.qsf", 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(openAs(kMia, "Srv!!payroll.qsf", &db), 0);
        storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{kMia, ACL_LEVEL_MANAGER, 0},
                                                  {kDee, ACL_LEVEL_DEPOSITOR, 0},
                                                  {"Srv", ACL_LEVEL_READER, 0}}));
        ASSERT_EQ(EngDbCopyContents("Srv!!payroll.qsf", "payroll.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    }
    static TIMEDATE replicaIdOf(const char* path) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path, &db), 0) << path;
        DBREPLICAINFO info{};
        EXPECT_EQ(EngDbGetReplicaInfo(db, &info), 0);
        EngDbClose(db);
        return info.ReplicaID;
    }
};

// Who may place a replica on a server, by a copy or by taking another database's replica ID:
// the source's Manager or the server itself, and never a second one of an ID on one server.
TEST_F(OneReplicaPerServer, AReplicaOnAServerIsMadeOnceAndOnlyByOneWhoMay) {
    makePayroll();
    const DWORD replica = DBCOPY_REPLICA | DBCOPY_NO_ACL;
    struct Case {
        const char* user;
        const char* destination;
        STATUS expected;
    } cases[] = {{kDee, "Srv!!a.qsf", ERR_NO_MANAGER_ACCESS},   // a Depositor, beside the real one
                 {kDee, "Srv2!!a.qsf", ERR_NO_MANAGER_ACCESS},  // nor on a server that has none
                 {kMia, "Srv!!b.qsf", ERR_REPLICA_EXISTS},      // the Manager: one is there
                 {"Srv", "Srv!!c.qsf", ERR_REPLICA_EXISTS},     // the server may, but one is there
                 {"Srv", "Srv2!!c.qsf", ERR_NO_MANAGER_ACCESS}, // another server's is not its to make
                 {kMia, "Srv2!!payroll.qsf", NOERROR}};
    for (const Case& c : cases) {
        EngTestSetUser(c.user);
        EXPECT_EQ(EngDbCopyContents("Srv!!payroll.qsf", c.destination, NOTE_CLASS_ALL, 0, replica, nullptr), c.expected)
            << c.user << " " << c.destination;
    }
    // A plain copy is no replica: anyone who may read the source may make one.
    EngTestSetUser(kMia);
    EXPECT_EQ(EngDbCopyContents("Srv!!payroll.qsf", "Srv!!copy.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), 0);

    // Taking the replica ID of another database: on a server the server's alone, and not one
    // another database there has; locally the file's Manager may.
    const TIMEDATE payroll = replicaIdOf("Srv!!payroll.qsf");
    for (const char* user : {"CN=Eve Stranger/O=Other", "Srv"}) {
        EngTestSetUser(user);
        const std::string mine = std::string("Srv!!") + (user[0] == 'S' ? "server.qsf" : "eve.qsf");
        ASSERT_EQ(EngDbCreate(mine.c_str(), 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(openAs(user, mine, &db), 0);
        DBREPLICAINFO info{};
        ASSERT_EQ(EngDbGetReplicaInfo(db, &info), 0);
        info.ReplicaID = payroll;
        EXPECT_EQ(EngDbSetReplicaInfo(db, &info), user[0] == 'S' ? ERR_REPLICA_EXISTS : ERR_NO_ACCESS) << user;
        // Settings that keep the ID stay the file's Manager's to change.
        ASSERT_EQ(EngDbGetReplicaInfo(db, &info), 0);
        info.Flags = REPLICA_PRIORITY_HIGH;
        EXPECT_EQ(EngDbSetReplicaInfo(db, &info), 0) << user;
    }
    // Mia's replication reaches the one payroll.qsf of each server.
    EngTestSetUser(kMia);
    add("payroll.qsf", "salaries");
    REPLSTATS stats{};
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv2", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_NE(idOf("Srv!!payroll.qsf", "salaries"), 0u);
    EXPECT_NE(idOf("Srv2!!payroll.qsf", "salaries"), 0u);
    EngTestSetUser(kMia);
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    DBHANDLE local = openDb("other.qsf");
    DBREPLICAINFO info{};
    ASSERT_EQ(EngDbGetReplicaInfo(local, &info), 0);
    info.ReplicaID = payroll;
    EXPECT_EQ(EngDbSetReplicaInfo(local, &info), 0);
}

// A local database given the replica ID of a server's database (which its Manager, anyone
// locally, may do) places no replica of it on another server: the servers that hold the ID say
// who may; the Manager of one of them, or the server, still places one.
TEST_F(OneReplicaPerServer, ALocalDatabaseGivenAnothersReplicaIdPlacesNoReplicaOfIt) {
    makePayroll();
    const TIMEDATE payroll = replicaIdOf("Srv!!payroll.qsf");
    const char* kEve = "CN=Eve Stranger/O=Other";
    for (const char* user : {kDee, kEve}) {
        EngTestSetUser(user);
        const std::string mine = std::string(user == kDee ? "dee" : "eve") + ".qsf";
        ASSERT_EQ(EngDbCreate(mine.c_str(), 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = openDb(mine);
        DBREPLICAINFO info{};
        ASSERT_EQ(EngDbGetReplicaInfo(db, &info), 0);
        info.ReplicaID = payroll;
        ASSERT_EQ(EngDbSetReplicaInfo(db, &info), 0);
        EngDbClose(db);
        for (DWORD flags : {DWORD(DBCOPY_REPLICA), DWORD(DBCOPY_REPLICA | DBCOPY_NO_ACL)})
            EXPECT_EQ(EngDbCopyContents(mine.c_str(), ("Srv2!!" + mine).c_str(), NOTE_CLASS_ALL, 0, flags, nullptr),
                      ERR_NO_MANAGER_ACCESS)
                << user;
    }
    // Mia's replication with Srv2 then reaches no file of theirs.
    EngTestSetUser(kMia);
    add("payroll.qsf", "salaries");
    REPLSTATS stats{};
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv2", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(stats.Sent.NotesAdded, 0u);
    // Mia from her local replica, and the server Srv2 from anyone's, place one.
    EXPECT_EQ(EngDbCopyContents("payroll.qsf", "Srv2!!payroll.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    EngTestSetUser("Srv");
    EXPECT_EQ(EngDbCopyContents("eve.qsf", "Srv!!eve.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr),
              ERR_REPLICA_EXISTS);
    EngTestSetUser(kMia);
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv2", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_NE(idOf("Srv2!!payroll.qsf", "salaries"), 0u);
}

// A second file of a replica ID put on the server by other means (a file copied there): which
// is the replica cannot be told, so replication with that server refuses the pair, and the
// other databases still replicate.
TEST_F(OneReplicaPerServer, ReplicationRefusesAServerHoldingTwoFilesOfOneReplicaId) {
    makePayroll();
    makePair("app.qsf");
    ASSERT_EQ(EngDbCopyContents("payroll.qsf", "stray.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA | DBCOPY_NO_ACL, nullptr),
              0);
    ASSERT_EQ(::rename(env_.file("stray.qsf").c_str(), env_.file("servers/Srv/a.qsf").c_str()), 0);
    add("payroll.qsf", "salaries");
    add("app.qsf", "plain");
    REPLSTATS stats{};
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), ERR_REPLICA_EXISTS);
    EXPECT_EQ(stats.Received.Failures, 1u);
    EXPECT_EQ(subjects("Srv!!a.qsf"), std::vector<std::string>{});
    EXPECT_EQ(subjects("Srv!!payroll.qsf"), std::vector<std::string>{});
    EXPECT_EQ(subjects("Srv!!app.qsf"), std::vector<std::string>{"plain"});
}

// Processes placing replicas of one database on one server at the same moment under other
// names: one of them succeeds, every trial.
TEST_F(OneReplicaPerServer, RacingMakersPlaceOneReplica) {
    EngTestSetUser("Srv");
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        const std::string source = "src" + std::to_string(trial) + ".qsf";
        ASSERT_EQ(EngDbCreate(source.c_str(), 0, FALSE, 0, 0, 0), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 3; ++i) {
            const std::string destination = "Srv!!" + std::to_string(trial) + "-" + std::to_string(i) + ".qsf";
            const pid_t child = ::fork();
            if (child == 0) {
                const STATUS st =
                    EngDbCopyContents(source.c_str(), destination.c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr);
                ::_exit(st == NOERROR ? 0 : st == ERR_REPLICA_EXISTS ? 1 : 2);
            }
            children.push_back(child);
        }
        int made = 0, refused = 0;
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            (WEXITSTATUS(status) == 0 ? made : refused) += WEXITSTATUS(status) <= 1 ? 1 : 0;
        }
        EXPECT_EQ(made, 1);
        EXPECT_EQ(refused, 2);
    }
}

}  // namespace
