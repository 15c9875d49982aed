// Copies, replicas and compaction of database files.
#include "server_fixture.h"
#include "view_design.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

class EngineDbCopy : public EngineServerDb {
protected:
    TIMEDATE replicaId(DBHANDLE db) {
        DBREPLICAINFO r{};
        EXPECT_EQ(EngDbGetReplicaInfo(db, &r), 0);
        return r.ReplicaID;
    }
    static bool sameTime(const TIMEDATE& a, const TIMEDATE& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    // The live note IDs of the classes in a mask, and the deletion stubs.
    std::vector<DWORD> live(DBHANDLE db, WORD mask) {
        TIMEDATE since{{0, 0}}, until{};
        DHANDLE table = NULLHANDLE;
        std::vector<DWORD> out;
        const STATUS st = EngDbGetModifiedNoteIds(db, mask, since, &until, &table);
        if (st == ERR_NO_MODIFIED_NOTES) return out;
        EXPECT_EQ(st, 0);
        for (DWORD id : ids(table))
            if (!(id & NOTEID_DELETED_MASK)) out.push_back(id);
        EngIdTableDestroy(table);
        return out;
    }
    std::vector<std::string> folder(const std::string& dir) {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(env_.file(dir).c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(EngineDbCopy, CopiesTakeTheClassesAskedForAndReplicasShareTheReplicaId) {
    DBHANDLE src = makeDb("src.qsf");
    const NOTEID doc = saveNote(src, NOTE_CLASS_DOCUMENT, {{"Subject", "one"}});
    const NOTEID gone = saveNote(src, NOTE_CLASS_DOCUMENT, {{"Subject", "two"}});
    const NOTEID form = saveNote(src, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}});
    ASSERT_EQ(EngNoteDelete(src, gone, 0), 0);
    char info[DBINFO_SIZE] = "Source title";
    ASSERT_EQ(EngDbSetInfo(src, info), 0);

    const struct {
        const char* path;
        WORD mask;
        DWORD flags;
        bool replica;
        std::vector<DWORD> docs, forms;
    } cases[] = {{"copy.qsf", NOTE_CLASS_ALL, 0, false, {doc}, {form}},
                 {"sub/design.qtf", NOTE_CLASS_ALL & ~NOTE_CLASS_DOCUMENT, 0, false, {}, {form}},
                 {"replica.qsf", NOTE_CLASS_ALL, DBCOPY_REPLICA, true, {doc}, {form}}};
    for (const auto& c : cases) {
        DBHANDLE copy = NULLHANDLE;
        ASSERT_EQ(EngDbCopyContents("src.qsf", c.path, c.mask, 0, c.flags, &copy), 0) << c.path;
        dbs_.push_back(copy);
        EXPECT_EQ(live(copy, NOTE_CLASS_DOCUMENT), c.docs) << c.path;
        EXPECT_EQ(live(copy, NOTE_CLASS_FORM), c.forms) << c.path;
        EXPECT_EQ(sameTime(replicaId(copy), replicaId(src)), c.replica) << c.path;
        TIMEDATE a{}, b{};
        ASSERT_EQ(EngDbGetId(copy, &a), 0);
        ASSERT_EQ(EngDbGetId(src, &b), 0);
        EXPECT_FALSE(sameTime(a, b)) << c.path;
        char back[DBINFO_SIZE] = {};
        ASSERT_EQ(EngDbGetInfo(copy, back), 0);
        EXPECT_STREQ(back, "Source title");
        // Only a replica keeps the deletion stub, which replication needs.
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(copy, gone, 0, &n), c.replica ? ERR_NOTE_NOT_OPENABLE : ERR_NOTE_NOT_FOUND) << c.path;
    }
    // An existing destination is left alone.
    EXPECT_EQ(EngDbCopyContents("src.qsf", "copy.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), ERR_DB_EXISTS);
    EXPECT_EQ(EngDbCopyContents("missing.qsf", "new.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), ERR_NOEXIST);
    for (const std::string& name : folder("sub")) EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
}

TEST_F(EngineDbCopy, AFailedCopyLeavesNothingBehind) {
    DBHANDLE src = makeDb("src.qsf");
    saveNote(src, NOTE_CLASS_DOCUMENT, {{"Subject", "one"}});
    for (const char* sql : {"VACUUM INTO", "UPDATE notes SET modified", "INSERT OR REPLACE INTO meta"}) {
        EngTestFailSql(sql, 1, SQLITE_IOERR, FALSE);
        EXPECT_NE(EngDbCopyContents("src.qsf", "out/copy.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), 0) << sql;
        EngTestClearFailures();
        EXPECT_EQ(folder("out"), std::vector<std::string>{}) << sql;
    }
    ASSERT_EQ(EngDbCopyContents("src.qsf", "out/copy.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), 0);
    EXPECT_EQ(folder("out"), (std::vector<std::string>{"copy.qsf"}));
}

// A process killed in the middle of a copy leaves the copy under its temporary name beside the
// destination ("NAME.new-<process>-…", with its log when it was still being shaped). The next
// copy to the name removes that once the process is gone, and so do the next open and
// compaction; what a process still running has there stays.
TEST_F(EngineDbCopy, WhatAKilledCopyLeftIsRemovedByTheNextUseOfTheName) {
    DBHANDLE src = makeDb("src.qsf");
    saveNote(src, NOTE_CLASS_DOCUMENT, {{"Subject", "one"}});
    closeDb(src);  // the copying processes open it themselves
    auto leftovers = [&] {
        std::vector<std::string> names;
        for (const std::string& name : folder("out"))
            if (name.rfind("copy.qsf.new-", 0) == 0) names.push_back(name);
        return names;
    };
    // Killed while the copy is shaped (it leaves the copy with its log), then before it is put
    // in place: the second copy removes what the first left.
    pid_t dead = 0;
    for (const size_t left : {3u, 1u}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (left == 3)
                EngTestKillAtSql("COMMIT", 1);
            else
                EngTestFailFile(FILE_OP_RENAME, 1, 1, FILE_FAULT_KILL, "copy.qsf");
            EngDbCopyContents("src.qsf", "out/copy.qsf", NOTE_CLASS_ALL, 0, 0, nullptr);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        const std::vector<std::string> names = leftovers();
        ASSERT_EQ(names.size(), left) << testing::PrintToString(names);
        for (const std::string& name : names) EXPECT_EQ(name.rfind("copy.qsf.new-" + std::to_string(child) + "-", 0), 0u);
        dead = child;
    }
    // A new copy removes it too, but not what a process still running has there.
    const std::string running = "copy.qsf.new-" + std::to_string(::getpid()) + "-99-00000000";
    wytest::writeFile(env_.file("out/" + running), "in the making");
    ASSERT_EQ(EngDbCopyContents("src.qsf", "out/copy.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), 0);
    EXPECT_EQ(leftovers(), std::vector<std::string>{running});

    // So do an open and a compaction of the name.
    const std::string left = "copy.qsf.new-" + std::to_string(dead) + "-0-0000abcd";
    for (const bool compact : {false, true}) {
        for (const char* suffix : {"", "-wal", "-shm", "-objects"}) wytest::writeFile(env_.file("out/" + left + suffix), "x");
        if (compact) {
            EXPECT_EQ(EngDbCompact("out/copy.qsf", 0, nullptr), 0);
        } else {
            closeDb(openDb("out/copy.qsf"));
        }
        EXPECT_EQ(leftovers(), std::vector<std::string>{running}) << compact;
    }
}

// What a killed copy, creation or extraction left beside a name goes also when the next use of
// the name fails: an open of a name that is not there (the copy was killed before its rename),
// a copy or creation refused because the name is taken (killed after its link, it leaves a
// second name of the file); and the next extraction to a name removes a killed one's partial file.
TEST_F(EngineDbCopy, AFailedUseOfTheNameSweepsWhatAKilledWriterLeft) {
    DBHANDLE src = makeDb("src.qsf");
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(src, &n), 0);
    wytest::writeFile(env_.file("in.bin"), std::string(300000, 'x'));
    ASSERT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("in.bin").c_str(), "in.bin", 0), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    NOTEID id = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
    EngNoteClose(n);
    closeDb(src);
    ::mkdir(env_.file("out").c_str(), 0755);
    const auto left = [&](const std::string& name) {
        std::vector<std::string> names;
        for (const std::string& f : folder("out"))
            if (f.rfind(name + ".new-", 0) == 0) names.push_back(f);
        return names;
    };
    const auto killed = [&](const std::function<void()>& run) {
        const pid_t child = ::fork();
        if (child == 0) {
            run();
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        return child;
    };
    const pid_t dead = killed([] {
        EngTestFailFile(FILE_OP_RENAME, 1, 1, FILE_FAULT_KILL, "gone.qsf");
        EngDbCopyContents("src.qsf", "out/gone.qsf", NOTE_CLASS_ALL, 0, 0, nullptr);
    });
    ASSERT_EQ(left("gone.qsf").size(), 1u);
    DBHANDLE none = NULLHANDLE;
    EXPECT_EQ(EngDbOpen("out/gone.qsf", &none), ERR_NOEXIST);
    EXPECT_TRUE(left("gone.qsf").empty());

    // A second name of the file a dead process linked into place, beside the name it took.
    ASSERT_EQ(EngDbCopyContents("src.qsf", "out/taken.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), 0);
    for (const bool create : {false, true}) {
        const std::string second = "out/taken.qsf.new-" + std::to_string(dead) + (create ? "-1-" : "-0-") + "0000abcd";
        ASSERT_EQ(::link(env_.file("out/taken.qsf").c_str(), env_.file(second).c_str()), 0);
        EXPECT_EQ(create ? EngDbCreate("out/taken.qsf", 0, FALSE, 0, 0, 0)
                         : EngDbCopyContents("src.qsf", "out/taken.qsf", NOTE_CLASS_ALL, 0, 0, nullptr),
                  ERR_DB_EXISTS);
        EXPECT_TRUE(left("taken.qsf").empty()) << create;
    }

    // An extraction killed while it writes; the next one to the name.
    const std::string target = env_.file("out/in.out");
    const auto extract = [&] {
        DBHANDLE db = NULLHANDLE;
        NOTEHANDLE note = NULLHANDLE;
        BLOCKID item{};
        return EngDbOpen("src.qsf", &db) || EngNoteOpen(db, id, 0, &note) ||
                       EngItemFind(note, "$FILE", 5, &item, nullptr, nullptr, nullptr) ||
                       EngNoteExtractFile(note, item, target.c_str(), nullptr)
                   ? 1
                   : 0;
    };
    killed([&] {
        EngTestFailFile(FILE_OP_WRITE, 1, 1, FILE_FAULT_KILL, "in.out.new-*");
        extract();
    });
    ASSERT_EQ(left("in.out").size(), 1u);
    EXPECT_EQ(extract(), 0);
    EXPECT_TRUE(left("in.out").empty());
    EXPECT_EQ(wytest::readFile(target).size(), 300000u);
}

TEST_F(EngineDbCopy, ACopyHoldsOnlyWhatItsMakerMayReadAndMayDropTheAcl) {
    ASSERT_EQ(EngDbCreate("Srv!!app.qsf", 0, FALSE, 0, 0, 0), 0);
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(openAs("CN=Mia Boss/O=Acme", "Srv!!app.qsf", &db), 0);
    saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "secret"}});
    saveNote(db, NOTE_CLASS_VIEW, {{"$TITLE", "All"}});
    storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{"CN=Mia Boss/O=Acme", ACL_LEVEL_MANAGER, 0},
                                              {"CN=Dee Posit/O=Acme", ACL_LEVEL_DEPOSITOR, 0}}));
    EngTestSetUser("CN=Dee Posit/O=Acme");
    DBHANDLE copy = NULLHANDLE;
    ASSERT_EQ(EngDbCopyContents("Srv!!app.qsf", "mine.qsf", NOTE_CLASS_ALL, 0, DBCOPY_NO_ACL, &copy), 0);
    dbs_.push_back(copy);
    EXPECT_TRUE(live(copy, NOTE_CLASS_DOCUMENT).empty());
    EXPECT_EQ(live(copy, NOTE_CLASS_VIEW).size(), 1u);
    DHANDLE acl = NULLHANDLE;
    ASSERT_EQ(EngAclRead(copy, &acl), 0);
    EXPECT_EQ(entries(acl), (std::vector<std::string>{"-Default-=6/0"}));
    EngMemFree(acl);
    // Who may not open the source copies nothing.
    EngTestSetUser("CN=Nobody/O=Acme");
    EXPECT_EQ(EngDbCopyContents("Srv!!app.qsf", "none.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), ERR_NO_ACCESS);
    const std::vector<std::string> names = folder("");
    EXPECT_EQ(std::find(names.begin(), names.end(), "none.qsf"), names.end());

    // Only a Manager deletes a server's database.
    for (DBHANDLE d : dbs_) EngDbClose(d);
    dbs_.clear();
    EngTestSetUser("CN=Dee Posit/O=Acme");
    EXPECT_EQ(EngDbDelete("Srv!!app.qsf"), ERR_NO_MANAGER_ACCESS);
    EngTestSetUser("CN=Mia Boss/O=Acme");
    EXPECT_EQ(EngDbDelete("Srv!!app.qsf"), 0);
    EXPECT_EQ(EngDbDelete("Srv!!app.qsf"), ERR_NOEXIST);
}

// A Depositor's copy or replica holds no document of the source, and nothing else of them either:
// no view index with their column values, no folder contents naming them, no unread list of
// another user, and no bytes of theirs in the file, where any SQLite reader would find them.
TEST_F(EngineDbCopy, ACopyCarriesNothingOfTheNotesItLeavesOut) {
    ASSERT_EQ(EngDbCreate("Srv!!app.qsf", 0, FALSE, 0, 0, 0), 0);
    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(openAs("CN=Mia Boss/O=Acme", "Srv!!app.qsf", &db), 0);
    const NOTEID doc = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "walrus secret"}});
    NOTEID view = 0;
    ASSERT_EQ(viewdesign::saveView(db, "All", {{"Subject", true}}, "SELECT @All", true, false, &view), 0);
    HCOLLECTION c = 0;
    ASSERT_EQ(EngCollectionOpen(db, db, view, COLLECTION_OPEN_UPDATE, NULLHANDLE, &c, nullptr, nullptr, nullptr, nullptr), 0);
    EngCollectionClose(c);
    const std::string name = "Kept";
    NOTEID folder = 0;
    ASSERT_EQ(EngDesignCreateFolder(db, 0, 0, 0, name.data(), static_cast<WORD>(name.size()), 0, 0, &folder), 0);
    DHANDLE table = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(4, &table), 0);
    ASSERT_EQ(EngIdTableInsert(table, doc, nullptr), 0);
    ASSERT_EQ(EngCollectionFolderAdd(db, 0, folder, table, 0), 0);
    EngIdTableDestroy(table);
    ASSERT_EQ(EngDbGetUnreadTable(db, "CN=Mia Boss/O=Acme", TEXT_NUL_TERMINATED, TRUE, &table), 0);
    EngIdTableDestroy(table);
    storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS, {{"CN=Mia Boss/O=Acme", ACL_LEVEL_MANAGER, 0},
                                              {"CN=Dee Posit/O=Acme", ACL_LEVEL_DEPOSITOR, 0}}));
    EngTestSetUser("CN=Dee Posit/O=Acme");
    const struct {
        const char* path;
        DWORD flags;
    } roads[] = {{"mine.qsf", 0}, {"replica.qsf", DBCOPY_REPLICA}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.path);
        ASSERT_EQ(EngDbCopyContents("Srv!!app.qsf", road.path, NOTE_CLASS_ALL, 0, road.flags | DBCOPY_NO_ACL, nullptr),
                  0);
        const std::string copy = env_.file(road.path);
        EXPECT_EQ(sqlInt(copy, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'view%'"), 0);
        EXPECT_EQ(sqlInt(copy, "SELECT count(*) FROM folder_members"), 0);
        EXPECT_EQ(sqlInt(copy, "SELECT count(*) FROM unread"), 0);
        // The design stays.
        EXPECT_EQ(sqlInt(copy, "SELECT count(*) FROM notes WHERE id = " + std::to_string(folder)), 1);
        struct stat sb;
        EXPECT_NE(::stat((copy + "-wal").c_str(), &sb), 0);
        EXPECT_EQ(wytest::readFile(copy).find("walrus"), std::string::npos);
        // The copy's view shows what the copy holds.
        DBHANDLE mine = openDb(road.path);
        ASSERT_EQ(EngCollectionOpen(mine, mine, view, COLLECTION_OPEN_UPDATE, NULLHANDLE, &c, nullptr, nullptr,
                                    nullptr, nullptr),
                  0);
        DHANDLE shown = NULLHANDLE;
        ASSERT_EQ(EngCollectionGetIdTable(c, &shown), 0);
        EXPECT_TRUE(ids(shown).empty());
        EngIdTableDestroy(shown);
        EngCollectionClose(c);
    }
}

TEST_F(EngineDbCopy, CompactingShrinksTheFileAndKeepsEveryNote) {
    DBHANDLE db = makeDb("big.qsf");
    const std::string filler(2000, 'x');
    std::vector<NOTEID> kept;
    for (int i = 0; i < 300; ++i) {
        const NOTEID id = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Body", filler}, {"N", std::to_string(i)}});
        if (i % 10 == 0)
            kept.push_back(id);
        else
            ASSERT_EQ(EngNoteDelete(db, id, 0), 0);
    }
    EXPECT_EQ(EngDbCompact("big.qsf", 0, nullptr), ERR_DB_IN_USE);
    EngDbClose(db);
    dbs_.clear();
    COMPACT_STATS stats{};
    ASSERT_EQ(EngDbCompact("big.qsf", 0, &stats), 0);
    EXPECT_GT(stats.BytesBefore, stats.BytesAfter);
    struct stat sb;
    ASSERT_EQ(::stat(env_.file("big.qsf").c_str(), &sb), 0);
    EXPECT_EQ(static_cast<DWORD>(sb.st_size), stats.BytesAfter);
    db = openDb("big.qsf");
    EXPECT_EQ(live(db, NOTE_CLASS_DOCUMENT), std::vector<DWORD>(kept.begin(), kept.end()));
    EXPECT_EQ(text(open(db, kept[3]), "N"), "30");

    EXPECT_EQ(EngDbCompact("Srv!!big.qsf", 0, &stats), ERR_REMOTE_COMPACT);
    EXPECT_EQ(EngDbCompact("missing.qsf", 0, &stats), ERR_NOEXIST);
    EXPECT_EQ(EngDbCompact("big.qsf", 1, &stats), ERR_BAD_PARAM);
}

}  // namespace
