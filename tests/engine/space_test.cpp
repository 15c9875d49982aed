// Space in a database file: deleted notes' space is reused and, once enough is free, given
// back; files of the earlier schema are packed when they are upgraded.
#include "storage_fixture.h"

#include <random>
#include <vector>

namespace {

// The bytes the database holds, its log included: pages times page size.
int64_t databaseBytes(const std::string& path) {
    return sqlInt(path, "PRAGMA page_count") * sqlInt(path, "PRAGMA page_size");
}

}  // namespace

class EngineSpace : public EngineStorage {
protected:
    // A document with a body of some kilobytes.
    NOTEID saveDocument(DBHANDLE db, size_t bodySize) {
        return saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "document"}, {"Body", std::string(bodySize, 'b')}});
    }
    std::vector<NOTEID> saveDocuments(DBHANDLE db, int count, size_t bodySize) {
        std::vector<NOTEID> ids;
        for (int i = 0; i < count; ++i) ids.push_back(saveDocument(db, bodySize));
        return ids;
    }
    void closeAll() {
        for (DBHANDLE d : dbs_) EXPECT_EQ(EngDbClose(d), 0);
        dbs_.clear();
    }
};

// With a constant number of live documents, creating one and deleting another at random grows
// the file by the deletion stubs alone: the deleted bodies' pages are used again.
TEST_F(EngineSpace, ASteadyCreateDeleteWorkloadKeepsTheFileBounded) {
    DBHANDLE db = makeDb("steady.qsf");
    const std::string path = env_.file("steady.qsf");
    std::mt19937 random(7);
    std::vector<NOTEID> live;
    for (int i = 0; i < 100; ++i) live.push_back(saveDocument(db, 2000 + random() % 2000));
    auto step = [&] {
        live.push_back(saveDocument(db, 2000 + random() % 2000));
        size_t victim = random() % live.size();
        ASSERT_EQ(EngNoteDelete(db, live[victim], 0), 0);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
    };
    for (int i = 0; i < 200; ++i) step();
    const int64_t before = databaseBytes(path);
    constexpr int kSteps = 800;
    for (int i = 0; i < kSteps; ++i) step();
    const int64_t growth = databaseBytes(path) - before;
    // A stub takes some 100 bytes with its index entries; a body kept its page (4 KiB) before.
    EXPECT_LT(growth, kSteps * 256) << "grew " << growth / kSteps << " bytes per deletion";
    for (NOTEID id : live) EXPECT_EQ(text(open(db, id), "Subject"), "document");
}

// Deleting most of a database gives the space back to the file system as the deletion goes.
TEST_F(EngineSpace, AMassDeletionGivesTheSpaceBack) {
    DBHANDLE db = makeDb("mass.qsf");
    const std::string path = env_.file("mass.qsf");
    const std::vector<NOTEID> ids = saveDocuments(db, 400, 3000);
    const int64_t full = databaseBytes(path);
    DHANDLE table = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(sizeof(NOTEID), &table), 0);
    for (NOTEID id : ids) EngIdTableInsert(table, id, nullptr);
    ASSERT_EQ(EngDbDeleteByIdTable(db, table, 0), 0);
    EngIdTableDestroy(table);
    EXPECT_LT(databaseBytes(path), full / 4);
    EXPECT_LT(sqlInt(path, "PRAGMA freelist_count"), 256);
    EXPECT_EQ(sqlInt(path, "PRAGMA auto_vacuum"), 2);  // incremental
    // The stubs stay.
    EXPECT_EQ(EngNoteGetInfoById(db, ids[17], nullptr, nullptr, nullptr), ERR_NOTE_DELETED);
    EXPECT_EQ(sqlInt(path, "SELECT count(*) FROM notes WHERE deleted = 1"), 400);
}

// Large notes made small by updates free their overflow pages: those go back to the file
// system at the updates' commits, while new notes saved in between (which free nothing) leave
// the free pages alone.
TEST_F(EngineSpace, LargeNotesMadeSmallGiveTheSpaceBack) {
    DBHANDLE db = makeDb("shrink.qsf");
    const std::string path = env_.file("shrink.qsf");
    const std::vector<NOTEID> ids = saveDocuments(db, 150, 20000);
    const int64_t full = databaseBytes(path);
    for (size_t i = 0; i < ids.size(); ++i) {
        NOTEHANDLE n = open(db, ids[i]);
        ASSERT_EQ(EngItemSetText(n, "Body", "b", TEXT_NUL_TERMINATED), 0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        if (i % 10 == 0) saveDocument(db, 10);
    }
    EXPECT_LT(databaseBytes(path), full / 3);
    EXPECT_LT(sqlInt(path, "PRAGMA freelist_count"), 256);
    EXPECT_EQ(text(open(db, ids[17]), "Body"), "b");
}

// A file of the earlier schema, whose stubs each sit alone on a page and which cannot give
// free pages back, is packed when it is opened, in its one upgrade; what it holds stays.
TEST_F(EngineSpace, AnEarlierFileIsPackedWhenItIsUpgraded) {
    DBHANDLE db = makeDb("old.qsf");
    const std::string path = env_.file("old.qsf");
    std::vector<NOTEID> ids;
    for (int i = 0; i < 300; ++i) ids.push_back(saveDocument(db, 3000));
    closeAll();
    // As the earlier engine left it: no giving back, stubs updated in place.
    sqlExec(path, "PRAGMA auto_vacuum=0; VACUUM;");
    sqlExec(path,
            "UPDATE notes SET deleted = 1, items = NULL, title = NULL, seq = seq + 1 WHERE id % 3 != 0 AND id > 1;"
            "UPDATE meta SET value = 4 WHERE key = 'schema_version';");
    const int64_t sparse = databaseBytes(path);
    ASSERT_EQ(sqlInt(path, "PRAGMA auto_vacuum"), 0);

    db = openDb("old.qsf");
    EXPECT_EQ(sqlInt(path, "SELECT value FROM meta WHERE key = 'schema_version'"), 17);
    EXPECT_EQ(sqlInt(path, "PRAGMA auto_vacuum"), 2);
    EXPECT_LT(databaseBytes(path), sparse / 2);
    for (NOTEID id : ids) {
        if (id % 3 != 0)
            EXPECT_EQ(EngNoteGetInfoById(db, id, nullptr, nullptr, nullptr), ERR_NOTE_DELETED) << id;
        else
            EXPECT_EQ(text(open(db, id), "Subject"), "document") << id;
    }
    EXPECT_EQ(sqlInt(path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}
