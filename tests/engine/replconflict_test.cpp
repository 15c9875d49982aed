// Changes made on two replicas without seeing each other: every one of them is kept (the later
// version wins on both replicas, the other becomes a conflict document answering it), a change
// made against a deletion stays, a form that asks for it merges changes of other items into one
// version, and a change made after seeing the other side's is a plain update. Files stored before
// versions recorded what they descend from keep replicating.
#include "replica_fixture.h"

#include <functional>

namespace {

class ReplicaConflicts : public EngineReplicate {
protected:
    // Replicates the pair of one database with the server, both ways.
    REPLSTATS replicate(const std::string& name) {
        char list[REPL_FILE_LIST_SIZE] = {};
        std::memcpy(list, name.c_str(), name.size());
        REPLSTATS stats{};
        EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, &stats), 0) << name;
        return stats;
    }
    static DWORD conflicts(const REPLSTATS& s) { return s.Received.Conflicts + s.Sent.Conflicts; }
    static DWORD changedFiles(const REPLSTATS& s) { return s.Received.ChangedFiles + s.Sent.ChangedFiles; }

    // The note a note answers (0: none).
    NOTEID parentOf(const std::string& path, NOTEID id) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), 0);
        NOTEHANDLE n = NULLHANDLE;
        NOTEID parent = 0;
        if (EngNoteOpen(db, id, 0, &n) == 0) {
            EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_PARENT, &parent), 0);
            EngNoteClose(n);
        }
        EngDbClose(db);
        return parent;
    }
    // The texts of some items of a note ("-" for one it lacks).
    std::vector<std::string> texts(const std::string& path, NOTEID id, const std::vector<const char*>& names) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), 0);
        NOTEHANDLE n = NULLHANDLE;
        std::vector<std::string> out;
        if (EngNoteOpen(db, id, 0, &n) == 0) {
            for (const char* name : names)
                out.push_back(EngItemFind(n, name, static_cast<WORD>(std::strlen(name)), nullptr, nullptr, nullptr, nullptr) == 0
                                  ? text(n, name)
                                  : "-");
            EngNoteClose(n);
        }
        EngDbClose(db);
        return out;
    }
};

// Each side saves a document a number of times, neither having seen the other's saves, and
// then one side may delete it; a second document changes on one side only. After one
// replication both replicas hold the same: the later version and a conflict document of the
// other, or the change where the other side deleted; the one-sided change is a plain update.
TEST_F(ReplicaConflicts, SavesMadeApartOnEachSideAreAllKept) {
    struct Case {
        int local, server;
        bool localDeletes, serverDeletes;
        std::vector<std::string> expected;
    } const cases[] = {
        {1, 1, false, false, {"!L1", "S1", "solo edited"}},
        {2, 1, false, false, {"!L2", "S1", "solo edited"}},
        {1, 2, false, false, {"!L1", "S2", "solo edited"}},
        {5, 4, false, false, {"!L5", "S4", "solo edited"}},
        {2, 1, true, false, {"S1", "solo edited"}},   // the side with more saves deletes
        {1, 1, false, true, {"L1", "solo edited"}},   // the side that saved last deletes
    };
    for (const Case& c : cases) {
        const std::string name = "apart" + std::to_string(c.local) + std::to_string(c.server) +
                                 (c.localDeletes ? "l" : c.serverDeletes ? "s" : "") + ".qsf";
        const std::string server = "Srv!!" + name;
        SCOPED_TRACE(name);
        makePair(name.c_str());
        const NOTEID doc = add(name, "base"), solo = add(name, "solo");
        replicate(name);
        const NOTEID docThere = idOf(server, "base");
        // A second apart: each save is stamped at its time, the server's last the latest.
        for (int i = 1; i <= c.local; ++i) {
            EngTestAdvanceClock(100);
            change(name, doc, "L" + std::to_string(i));
        }
        for (int i = 1; i <= c.server; ++i) {
            EngTestAdvanceClock(100);
            change(server, docThere, "S" + std::to_string(i));
        }
        EngTestAdvanceClock(100);
        if (c.localDeletes) remove(name, doc);
        if (c.serverDeletes) remove(server, docThere);
        change(name, solo, "solo edited");
        const REPLSTATS stats = replicate(name);
        EXPECT_EQ(subjects(name), c.expected);
        EXPECT_EQ(subjects(server), c.expected);
        EXPECT_EQ(conflicts(stats), c.localDeletes || c.serverDeletes ? 0u : 1u);
        // The conflict document answers the document.
        if (!c.localDeletes && !c.serverDeletes)
            for (const std::string& path : {name, server}) {
                const std::string lost = "L" + std::to_string(c.local), kept = "S" + std::to_string(c.server);
                EXPECT_EQ(parentOf(path, idOf(path, lost)), idOf(path, kept)) << path;
            }
        // The one-sided change and the later version or the change kept against the deletion.
        EXPECT_GE(stats.Sent.NotesUpdated + stats.Received.NotesUpdated, 2u);
        EXPECT_EQ(changedFiles(replicate(name)), 0u);  // nothing left to move
    }
}

// A change made after replication brought the other side's is a plain update, however many
// saves either side made before: no conflict, on either side.
TEST_F(ReplicaConflicts, AChangeAfterSeeingTheOtherSideIsAnUpdate) {
    makePair("seen.qsf");
    const NOTEID doc = add("seen.qsf", "base");
    replicate("seen.qsf");
    const NOTEID there = idOf("Srv!!seen.qsf", "base");
    for (int i = 0; i < 4; ++i) change("seen.qsf", doc, "local " + std::to_string(i));
    EXPECT_EQ(replicate("seen.qsf").Sent.NotesUpdated, 1u);
    EngTestAdvanceClock(100);
    change("Srv!!seen.qsf", there, "server after");
    const REPLSTATS stats = replicate("seen.qsf");
    EXPECT_EQ(conflicts(stats), 0u);
    EXPECT_EQ(stats.Received.NotesUpdated, 1u);
    EXPECT_EQ(subjects("seen.qsf"), std::vector<std::string>{"server after"});
    EXPECT_EQ(subjects("Srv!!seen.qsf"), std::vector<std::string>{"server after"});
}

// A document whose form holds "$ConflictAction", changed on both sides in other items, becomes
// one version holding both changes on both replicas, without a conflict document; a change of
// the same item on both sides, or a form that does not ask, keeps a conflict document.
TEST_F(ReplicaConflicts, AFormAskingForMergesTakesChangesOfOtherItemsIntoOneVersion) {
    const auto set = [](const char* item, const char* value) {
        return [item, value](NOTEHANDLE n) { EXPECT_EQ(EngItemSetText(n, item, value, TEXT_NUL_TERMINATED), 0); };
    };
    const auto drop = [](const char* item) {
        return [item](NOTEHANDLE n) { EXPECT_EQ(EngItemDeleteByName(n, item, static_cast<WORD>(std::strlen(item))), 0); };
    };
    struct Case {
        const char* form;
        std::function<void(NOTEHANDLE)> local, server;
        std::vector<std::string> expected;  // Subject, Body, Extra of the live document
        DWORD conflicts;
    } const cases[] = {
        {"Memo", set("Subject", "local"), set("Body", "server"), {"local", "server", "-"}, 0},
        {"Memo", set("Extra", "local"), drop("Body"), {"s0", "-", "local"}, 0},
        {"Memo", set("Subject", "local"), set("Subject", "server"), {"server", "b0", "-"}, 1},
        {"Plain", set("Subject", "local"), set("Body", "server"), {"s0", "server", "-"}, 1},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "merge" + std::to_string(index++) + ".qsf", server = "Srv!!" + name;
        SCOPED_TRACE(name);
        DBHANDLE db = makeDb(name);
        saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}, {"$ConflictAction", "1"}});
        saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "Plain"}});
        const NOTEID doc = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Form", c.form}, {"Subject", "s0"}, {"Body", "b0"}});
        closeDb(db);
        ASSERT_EQ(EngDbCopyContents(name.c_str(), server.c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
        EngTestAdvanceClock(100);
        edit(name, doc, c.local);
        EngTestAdvanceClock(100);
        edit(server, doc, c.server);
        const REPLSTATS stats = replicate(name);
        EXPECT_EQ(conflicts(stats), c.conflicts);
        const std::vector<const char*> items{"Subject", "Body", "Extra"};
        EXPECT_EQ(texts(name, doc, items), c.expected);
        EXPECT_EQ(texts(server, doc, items), c.expected);
        EXPECT_EQ(subjects(name), subjects(server));
        EXPECT_EQ(changedFiles(replicate(name)), 0u);
        // A later change on one side after the merge is a plain update.
        edit(server, doc, set("Subject", "later"));
        EXPECT_EQ(conflicts(replicate(name)), 0u);
        EXPECT_EQ(texts(name, doc, {"Subject"}), std::vector<std::string>{"later"});
    }
}

// Replicas whose files were made before versions recorded what they descend from: a change made
// on one side before the upgrade is taken as an update (the higher sequence, as before); changes
// made on both sides after it are both kept, and a change on one side after it is an update.
TEST_F(ReplicaConflicts, FilesWithoutRecordedVersionsKeepReplicating) {
    makePair("old.qsf");
    add("old.qsf", "before");
    const NOTEID both = add("old.qsf", "both"), after = add("old.qsf", "after");
    replicate("old.qsf");
    change("Srv!!old.qsf", idOf("Srv!!old.qsf", "before"), "changed before");
    // As the previous version stored them: no column of versions, schema version 16.
    for (const std::string& file : {env_.file("old.qsf"), env_.file("servers/Srv/old.qsf")})
        sqlExec(file, "ALTER TABLE notes DROP COLUMN versions; UPDATE meta SET value = 16 WHERE key = 'schema_version'");
    change("old.qsf", both, "both local");
    EngTestAdvanceClock(100);
    const NOTEID bothThere = idOf("Srv!!old.qsf", "both");
    change("Srv!!old.qsf", bothThere, "both server");
    change("Srv!!old.qsf", bothThere, "both server again");
    change("old.qsf", after, "after local");
    const REPLSTATS stats = replicate("old.qsf");
    const std::vector<std::string> expected{"!both local", "after local", "both server again", "changed before"};
    EXPECT_EQ(subjects("old.qsf"), expected);
    EXPECT_EQ(subjects("Srv!!old.qsf"), expected);
    EXPECT_EQ(conflicts(stats), 1u);
    EXPECT_EQ(changedFiles(replicate("old.qsf")), 0u);
}

// A record that does not read (damaged, or cut short) is taken for none: the version is known by
// its sequence and time, and replication neither fails nor loses a change. A change made over it
// is never taken for one the other replica has seen already.
TEST_F(ReplicaConflicts, ADamagedRecordReadsAsNone) {
    makePair("damaged.qsf");
    const NOTEID one = add("damaged.qsf", "one"), two = add("damaged.qsf", "two");
    replicate("damaged.qsf");
    const NOTEID twoThere = idOf("Srv!!damaged.qsf", "two");
    sqlExec(env_.file("damaged.qsf"), "UPDATE notes SET versions = x'01ffffffff' WHERE id = " + std::to_string(one));
    sqlExec(env_.file("servers/Srv/damaged.qsf"),
            "UPDATE notes SET versions = substr(versions, 1, length(versions) - 3) WHERE id = " +
                std::to_string(twoThere));
    change("damaged.qsf", one, "one local");
    change("damaged.qsf", two, "two local");
    EngTestAdvanceClock(100);
    change("Srv!!damaged.qsf", twoThere, "two server");
    const REPLSTATS stats = replicate("damaged.qsf");
    const std::vector<std::string> expected{"!two local", "one local", "two server"};
    EXPECT_EQ(subjects("damaged.qsf"), expected);
    EXPECT_EQ(subjects("Srv!!damaged.qsf"), expected);
    EXPECT_EQ(conflicts(stats), 1u);
}

}  // namespace
