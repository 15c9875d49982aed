// Folder contents replicate: each document filed into or taken out of a folder on one replica
// is so on the other, the later change of each document winning, and a folder new on one
// replica arrives with its contents.
#include "replica_fixture.h"

#include "sqlfile.h"

namespace {

class ReplicatedFolders : public EngineReplicate {
protected:
    std::string fileOf(const std::string& path) {
        const size_t bang = path.find("!!");
        return bang == std::string::npos ? env_.file(path)
                                         : env_.file("servers/" + path.substr(0, bang) + "/" + path.substr(bang + 2));
    }
    NOTEID makeFolder(const std::string& path, const std::string& name, bool privateFolder = false) {
        DBHANDLE db = openDb(path);
        NOTEID id = 0;
        EXPECT_EQ(EngDesignCreateFolder(db, 0, 0, 0, name.data(), static_cast<WORD>(name.size()), privateFolder ? 1 : 0,
                                        0, &id),
                  0);
        return id;
    }
    // Files the documents of these subjects into the folder (or takes them out).
    void file(const std::string& path, const std::string& folder, const std::vector<std::string>& subjects,
              bool in = true, bool privateFolder = false) {
        DBHANDLE db = openDb(path);
        DHANDLE table = NULLHANDLE;
        ASSERT_EQ(EngIdTableCreate(4, &table), 0);
        for (const std::string& s : subjects) EngIdTableInsert(table, idOf(path, s), nullptr);
        const NOTEID f = folderId(path, folder, privateFolder);
        EXPECT_EQ(in ? EngCollectionFolderAdd(db, 0, f, table, 0) : EngCollectionFolderRemove(db, 0, f, table, 0), 0);
        EngIdTableDestroy(table);
    }
    // The live shared (or private) folders of a name.
    std::string foldersNamed(const std::string& folder, bool privateFolder) {
        return " FROM notes WHERE title = '" + folder + "' AND deleted = 0 AND (class & 8) != 0 AND (class & " +
               std::to_string(NOTE_CLASS_PRIVATE) + ") = " + std::to_string(privateFolder ? NOTE_CLASS_PRIVATE : 0);
    }
    NOTEID folderId(const std::string& path, const std::string& folder, bool privateFolder = false) {
        return static_cast<NOTEID>(sqlInt(fileOf(path), "SELECT id" + foldersNamed(folder, privateFolder)));
    }
    // Which of the subjects the folder holds.
    std::vector<std::string> contents(const std::string& path, const std::string& folder,
                                      const std::vector<std::string>& subjects, bool privateFolder = false) {
        for (NOTEHANDLE n : notes_) EngNoteClose(n);
        for (DBHANDLE d : dbs_) EngDbClose(d);
        notes_.clear();
        dbs_.clear();
        const NOTEID f = folderId(path, folder, privateFolder);
        std::vector<std::string> out;
        for (const std::string& s : subjects)
            if (sqlInt(fileOf(path), "SELECT count(*) FROM folder_members WHERE folder = " + std::to_string(f) +
                                         " AND note = " + std::to_string(idOf(path, s))))
                out.push_back(s);
        return out;
    }
    void replicate(DWORD options = 0, const char* server = "Srv") {
        REPLSTATS stats{};
        ASSERT_EQ(EngReplReplicate(nullptr, server, options, 0, nullptr, nullptr, &stats), 0) << server;
    }
};

// A folder holds A on both replicas; locally B goes in and A out, on the server C goes in, each
// trial in the same hundredth of a second or an hour apart either way: both replicas end with
// B and C. A folder made on the server arrives with its contents; filing the same document on
// both sides, or taking it out, changes nothing more.
TEST_F(ReplicatedFolders, FolderContentsConvergeDocumentByDocument) {
    const std::vector<std::string> all{"A", "B", "C"};
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        const std::string name = "mail" + std::to_string(trial) + ".qsf", server = "Srv!!" + name;
        makePair(name.c_str());
        for (const std::string& s : all) add(name, s);
        makeFolder(name, "Work");
        file(name, "Work", {"A"});
        replicate();
        EXPECT_EQ(contents(server, "Work", all), std::vector<std::string>{"A"});

        EngTestAdvanceClock(100 * 3600);
        const int apart = trial % 3 == 0 ? 0 : trial % 3 == 1 ? 360000 : -360000;
        if (apart < 0) {
            file(server, "Work", {"C"});
            EngTestAdvanceClock(-apart);
        }
        file(name, "Work", {"B"});
        file(name, "Work", {"A"}, false);
        if (apart >= 0) {
            EngTestAdvanceClock(apart);
            file(server, "Work", {"C"});
        }
        replicate();
        EXPECT_EQ(contents(name, "Work", all), (std::vector<std::string>{"B", "C"}));
        EXPECT_EQ(contents(server, "Work", all), (std::vector<std::string>{"B", "C"}));

        makeFolder(server, "New");
        file(server, "New", {"A", "C"});
        EngTestAdvanceClock(1);
        file(name, "Work", {"B"}, false);
        file(server, "Work", {"B"}, false);
        replicate();
        EXPECT_EQ(contents(name, "New", all), (std::vector<std::string>{"A", "C"}));
        EXPECT_EQ(contents(name, "Work", all), std::vector<std::string>{"C"});
        EXPECT_EQ(contents(server, "Work", all), std::vector<std::string>{"C"});
    }
}

// A document filed in one replica and taken out in the other in the same hundredth of a second:
// it stays in, on both; one filed out on one side later than it was filed in on the other is out.
TEST_F(ReplicatedFolders, TheLaterChangeOfADocumentWinsAndFilingWinsATie) {
    makePair("mail.qsf");
    add("mail.qsf", "A");
    makeFolder("mail.qsf", "Work");
    file("mail.qsf", "Work", {"A"});
    replicate();
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        EngTestAdvanceClock(100 * 3600);
        file("mail.qsf", "Work", {"A"}, false);
        file("Srv!!mail.qsf", "Work", {"A"});  // filed again
        replicate();
        EXPECT_EQ(contents("mail.qsf", "Work", {"A"}), std::vector<std::string>{"A"});
        EXPECT_EQ(contents("Srv!!mail.qsf", "Work", {"A"}), std::vector<std::string>{"A"});
        EngTestAdvanceClock(100 * 3600);
        file("Srv!!mail.qsf", "Work", {"A"});
        EngTestAdvanceClock(1);
        file("mail.qsf", "Work", {"A"}, false);
        replicate();
        EXPECT_EQ(contents("mail.qsf", "Work", {"A"}), std::vector<std::string>{});
        EXPECT_EQ(contents("Srv!!mail.qsf", "Work", {"A"}), std::vector<std::string>{});
        file("mail.qsf", "Work", {"A"});
        replicate();
    }
}

// A file whose folders were filed before marks were kept (no table of marks): its contents are
// marked when it next replicates, and travel.
TEST_F(ReplicatedFolders, ContentsFiledBeforeMarksWereKeptReplicate) {
    makePair("mail.qsf");
    add("mail.qsf", "A");
    add("mail.qsf", "B");
    makeFolder("mail.qsf", "Work");
    replicate();
    file("mail.qsf", "Work", {"A", "B"});
    contents("mail.qsf", "Work", {});  // closes every handle
    sqlExec(fileOf("mail.qsf"), "DROP TABLE folder_marks");
    replicate();
    EXPECT_EQ(contents("Srv!!mail.qsf", "Work", {"A", "B"}), (std::vector<std::string>{"A", "B"}));
}

// A folder of one name made on each replica apart ("($Inbox)" of a new mail database on both
// sides, say) becomes one as they replicate: the one whose universal ID sorts first is kept on
// both, with what each side filed (a document taken out later on one side is out), and the other
// is deleted on both. A private folder of the name stays apart; a second replication changes
// nothing. Each side's folder is the one kept in a trial.
TEST_F(ReplicatedFolders, SharedFoldersOfOneNameMadeApartBecomeOne) {
    const std::vector<std::string> all{"A", "B", "C", "D"};
    bool keptLocal = false, keptServer = false;
    for (int trial = 0; trial < 8 && !(keptLocal && keptServer); ++trial) {
        SCOPED_TRACE(trial);
        const std::string name = "new" + std::to_string(trial) + ".qsf", server = "Srv!!" + name;
        const std::string folder = trial % 2 ? "($Inbox)" : "Projects";
        makePair(name.c_str());
        for (const std::string& s : all) add(name, s);
        replicate();
        EngTestAdvanceClock(100 * 3600);
        // Universal IDs made later in a process mostly sort later: each side's folder is made
        // first in turn.
        if (trial % 2) makeFolder(server, folder);
        makeFolder(name, folder);
        file(name, folder, {"A", "B"});
        if (trial % 2 == 0) makeFolder(server, folder);
        file(server, folder, {"B", "C"});
        makeFolder(server, folder, true);
        file(server, folder, {"D"}, true, true);
        EngTestAdvanceClock(100 * 3600);
        file(server, folder, {"B"}, false);
        contents(name, folder, {});  // closes every handle
        const std::string localUnid = sqlBlob(fileOf(name), "SELECT unid" + foldersNamed(folder, false));
        const std::string serverUnid = sqlBlob(fileOf(server), "SELECT unid" + foldersNamed(folder, false));
        (localUnid < serverUnid ? keptLocal : keptServer) = true;

        replicate();
        for (const std::string& path : {name, server}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(sqlInt(fileOf(path), "SELECT count(*)" + foldersNamed(folder, false)), 1);
            EXPECT_EQ(sqlBlob(fileOf(path), "SELECT unid" + foldersNamed(folder, false)),
                      std::min(localUnid, serverUnid));
            EXPECT_EQ(contents(path, folder, all), (std::vector<std::string>{"A", "C"}));
            EXPECT_EQ(sqlInt(fileOf(path), "SELECT count(*)" + foldersNamed(folder, true)), 1);
            EXPECT_EQ(contents(path, folder, all, true), std::vector<std::string>{"D"});
        }
        REPLSTATS stats{};
        ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
        for (const REPLFILESTATS& d : {stats.Received, stats.Sent})
            EXPECT_EQ(d.NotesAdded + d.NotesDeleted + d.NotesUpdated + d.Conflicts + d.ChangedFiles, 0u);
        EXPECT_EQ(stats.StubsInitialized, 0u);
        for (const std::string& path : {name, server}) {
            EXPECT_EQ(sqlInt(fileOf(path), "SELECT count(*)" + foldersNamed(folder, false)), 1);
            EXPECT_EQ(contents(path, folder, all), (std::vector<std::string>{"A", "C"}));
        }
    }
    EXPECT_TRUE(keptLocal && keptServer);
}

// Replication that stops after one direction (the local replica merged the server's folder into
// its own, the server did not yet): what the server files into its folder meanwhile goes into
// the kept one, on the local replica as the mark arrives, on the server as the deletion of its
// folder does (the next replication sending first or receiving first).
TEST_F(ReplicatedFolders, AFilingIntoTheMergedFolderBeforeItsReplicaMergedGoesIntoTheKeptOne) {
    const std::vector<std::string> all{"A", "B", "X"};
    for (DWORD next : {DWORD(0), DWORD(REPL_SEND)}) {
        SCOPED_TRACE(next);
        const std::string name = "mail" + std::to_string(next) + ".qsf", server = "Srv!!" + name;
        makePair(name.c_str());
        for (const std::string& s : all) add(name, s);
        replicate();
        makeFolder(name, "Projects");  // made first: its universal ID sorts first
        file(name, "Projects", {"A"});
        makeFolder(server, "Projects");
        file(server, "Projects", {"B"});
        replicate(REPL_RECEIVE);
        EXPECT_EQ(contents(name, "Projects", all), (std::vector<std::string>{"A", "B"}));
        EngTestAdvanceClock(100);
        file(server, "Projects", {"X"});
        replicate(next);
        EXPECT_EQ(contents(next ? server : name, "Projects", all), all);
        replicate();
        for (const std::string& path : {name, server}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(sqlInt(fileOf(path), "SELECT count(*)" + foldersNamed("Projects", false)), 1);
            EXPECT_EQ(contents(path, "Projects", all), all);
        }
    }
}

// A local replica between two servers passes on each server's filing to the other, changes
// made in the same hundredth of a second on the three replicas included.
TEST_F(ReplicatedFolders, FilingTravelsThroughAReplicaBetweenTwoServers) {
    ::mkdir(env_.file("servers/Srv2").c_str(), 0755);
    const std::vector<std::string> all{"A", "B", "C"};
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        const std::string name = "hub" + std::to_string(trial) + ".qsf", one = "Srv!!" + name, two = "Srv2!!" + name;
        ASSERT_EQ(EngDbCreate(name.c_str(), 0, FALSE, 0, 0, 0), 0);
        for (const std::string& s : all) add(name, s);
        makeFolder(name, "Work");
        for (const std::string& there : {one, two})
            ASSERT_EQ(EngDbCopyContents(name.c_str(), there.c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
        EngTestAdvanceClock(100 * 3600);
        file(one, "Work", {"A"});
        file(two, "Work", {"B"});
        file(name, "Work", {"C"});
        for (const char* server : {"Srv", "Srv2", "Srv", "Srv2"}) replicate(0, server);
        for (const std::string& path : {name, one, two}) EXPECT_EQ(contents(path, "Work", all), all) << path;
        EngTestAdvanceClock(1);
        file(two, "Work", {"A"}, false);
        for (const char* server : {"Srv2", "Srv"}) replicate(0, server);
        for (const std::string& path : {name, one, two})
            EXPECT_EQ(contents(path, "Work", all), (std::vector<std::string>{"B", "C"})) << path;
    }
}

}  // namespace
