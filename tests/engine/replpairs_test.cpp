// Which files replication pairs and what a lookup by replica ID answers: every local replica of
// a server's database, never the temporary file of a copy, and a pair that cannot be opened is
// counted as failed.
#include "replica_fixture.h"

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

}  // namespace
