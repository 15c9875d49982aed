// Which files replication pairs and what a lookup by replica ID answers: every local replica of
// a server's database, never the temporary file of a copy, and a pair that cannot be opened is
// counted as failed.
#include "replica_fixture.h"

#include <sys/wait.h>

#include <filesystem>
#include <fstream>

namespace {

class ReplicaPairs : public EngineReplicate {
protected:
    static TIMEDATE replicaIdAt(const std::string& path) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), 0) << path;
        DBREPLICAINFO info{};
        EXPECT_EQ(EngDbGetReplicaInfo(db, &info), 0);
        EngDbClose(db);
        return info.ReplicaID;
    }
    // What EngDbFindByReplicaId answers in a folder: its status and the path it gives.
    static std::pair<STATUS, std::string> lookUp(const char* folder, const TIMEDATE& replicaId) {
        DBHANDLE dir = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(folder, &dir), 0) << folder;
        char path[256] = "untouched";
        const STATUS st = EngDbFindByReplicaId(dir, &replicaId, path, sizeof path);
        EngDbClose(dir);
        return {st, path};
    }
    void copyFile(const std::string& from, const std::string& to) {
        std::ifstream in(env_.file(from), std::ios::binary);
        std::ofstream out(env_.file(to), std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(out.good()) << to;
    }
};

// Two local replicas of one server database (an archive beside the working copy): both
// replicate, so that what either holds reaches the server and, through it, the other.
TEST_F(ReplicaPairs, EveryLocalReplicaOfAServerDatabaseReplicates) {
    makePair("archive.qsf");
    ASSERT_EQ(EngDbCopyContents("archive.qsf", "payroll.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    add("archive.qsf", "old");
    add("payroll.qsf", "march");
    REPLSTATS stats{};
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(stats.Sent.TotalFiles, 2u);
    EXPECT_EQ(stats.Sent.NotesAdded, 2u);
    EXPECT_EQ(subjects("Srv!!archive.qsf"), (std::vector<std::string>{"march", "old"}));
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    for (const char* local : {"archive.qsf", "payroll.qsf"})
        EXPECT_EQ(subjects(local), (std::vector<std::string>{"march", "old"})) << local;
}

// A copy onto a server killed before it was put in place leaves the whole file under its
// temporary name: no lookup answers it (saves through it would be swept with it). A second file
// of one replica ID on a server makes the lookup say so rather than pick one by name.
TEST_F(ReplicaPairs, ALookupAnswersNeitherACopysTemporaryFileNorOneOfTwo) {
    makePair("pay.qsf");
    const TIMEDATE id = replicaIdAt("pay.qsf");
    EXPECT_EQ(lookUp("Srv!!", id), std::make_pair(STATUS(NOERROR), std::string("pay.qsf")));
    const std::string left = "servers/Srv/pay.qsf.new-" + std::to_string(::getpid()) + "-0-0000abcd";
    ASSERT_EQ(::rename(env_.file("servers/Srv/pay.qsf").c_str(), env_.file(left).c_str()), 0);
    EXPECT_EQ(lookUp("Srv!!", id).first, ERR_NOEXIST);
    EXPECT_EQ(lookUp("Srv!!", id).second, "");

    ASSERT_EQ(::rename(env_.file(left).c_str(), env_.file("servers/Srv/pay.qsf").c_str()), 0);
    copyFile("servers/Srv/pay.qsf", "servers/Srv/a-copy.qsf");
    EXPECT_EQ(lookUp("Srv!!", id).first, ERR_REPLICA_EXISTS);
    // Locally, every replica is one: the first answers.
    ASSERT_EQ(EngDbCopyContents("pay.qsf", "b-pay.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    EXPECT_EQ(lookUp("", id), std::make_pair(STATUS(NOERROR), std::string("b-pay.qsf")));
}

// A replica copy onto the server killed before it was put in place leaves its temporary file:
// no directory search lists it, and no path opens it or makes a database of its name (saves
// through it would be swept with it). A database whose name merely holds ".new-" and digits is a
// database like any other: it replicates and its replica ID finds it.
TEST_F(ReplicaPairs, ACopysTemporaryFileIsNoDatabaseToAnyRoadAndALikeNameIs) {
    ASSERT_EQ(EngDbCreate("pay.qsf", 0, FALSE, 0, 0, 0), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        EngTestFailFile(FILE_OP_RENAME, 1, 1, FILE_FAULT_KILL, nullptr);
        EngDbCopyContents("pay.qsf", "Srv!!pay.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(env_.file("servers/Srv")))
        if (const std::string name = entry.path().filename().string(); name.rfind("pay.qsf.new-", 0) == 0) left = name;
    ASSERT_FALSE(left.empty());
    DBHANDLE dir = NULLHANDLE;
    ASSERT_EQ(EngDbOpen("Srv!!", &dir), 0);
    int listed = 0;
    EXPECT_EQ(EngDbSearch(
                  dir, NULLHANDLE, nullptr, SEARCH_FILETYPE, SEARCH_FILE_ALL, nullptr,
                  [](void* context, const SEARCH_MATCH*, const void*) -> STATUS {
                      ++*static_cast<int*>(context);
                      return NOERROR;
                  },
                  &listed, nullptr),
              0);
    EXPECT_EQ(listed, 0);
    EngDbClose(dir);
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(EngDbOpen(("Srv!!" + left).c_str(), &db), ERR_BAD_PATH);
    EXPECT_EQ(db, NULLHANDLE);
    EXPECT_EQ(EngDbCreate("other.qsf.new-1-0-0000abcd", 0, FALSE, 0, 0, 0), ERR_BAD_PATH);

    for (const char* name : {"plan.new-2024-q1.qsf", "budget.new-7-3-0badc0de.qsf"}) {
        SCOPED_TRACE(name);
        makePair(name);
        add(name, "local work");
        REPLSTATS stats{};
        ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
        EXPECT_EQ(subjects(std::string("Srv!!") + name), std::vector<std::string>{"local work"});
        EXPECT_EQ(lookUp("", replicaIdAt(name)), std::make_pair(STATUS(NOERROR), std::string(name)));
    }
}

// A local replica that cannot be opened is a pair that failed: counted, and the first failure
// is the result, while the other pairs go on.
TEST_F(ReplicaPairs, APairThatCannotBeOpenedIsCountedAsFailed) {
    ASSERT_EQ(EngDbCreate("pay.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(EngDbCopyContents("pay.qsf", "Srv!!payroll.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    makePair("app.qsf");
    add("app.qsf", "plain");
    EngTestFailFile(FILE_OP_OPEN, 1, 0, FILE_FAULT_IO, "pay.qsf*");
    REPLSTATS stats{};
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), ERR_IO);
    EngTestClearFileFailures();
    EXPECT_EQ(stats.Received.Failures + stats.Sent.Failures, 1u);
    EXPECT_EQ(stats.NumberErrors, 1u);
    EXPECT_EQ(stats.LastError, ERR_IO);
    EXPECT_EQ(subjects("Srv!!app.qsf"), std::vector<std::string>{"plain"});
}

// A direction that fails takes in nothing, and counts nothing taken in: its changes are counted
// once, by the run that takes them in.
TEST_F(ReplicaPairs, AFailedDirectionCountsNothingItTookIn) {
    makePair("app.qsf");
    add("app.qsf", "local");
    add("Srv!!app.qsf", "server one");
    add("Srv!!app.qsf", "server two");
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full disk" : "a failed commit");
        // The received direction comes first: its commit is the second step.
        if (full)
            EngTestSetDiskRoom(0);
        else
            EngTestFailCall("EngReplReplicate:step", 2, ERR_IO);
        REPLSTATS stats{};
        EXPECT_NE(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
        EngTestSetDiskRoom(-1);
        EngTestClearFailures();
        EXPECT_EQ(stats.Received.Failures, 1u);
        EXPECT_EQ(stats.Received.NotesAdded + stats.Received.ChangedFiles, 0u);
        EXPECT_EQ(stats.Sent.NotesAdded, full ? 0u : 1u);
        EXPECT_EQ(subjects("app.qsf"), std::vector<std::string>{"local"});
    }
    REPLSTATS stats{};
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
    EXPECT_EQ(stats.Received.NotesAdded, 2u);
    EXPECT_EQ(stats.Received.ChangedFiles, 1u);
    EXPECT_EQ(subjects("app.qsf"), (std::vector<std::string>{"local", "server one", "server two"}));
}

}  // namespace
