// Open handheld databases with their journals: a kill at any point of a write leaves the
// database as after one of its changes, a journal of another file is ignored, and a writable
// open or a close puts every change into the file itself.
#include "npendrel_test.h"
#include "pdbfile.h"
#include "pdbstore.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace wy::pdb;

namespace {

Record record(const std::string& text, std::uint8_t category = 0) {
    Record r;
    r.category = category;
    r.flags = kRecDirty;
    r.data.assign(text.begin(), text.end());
    return r;
}

std::vector<std::string> texts(const Database& db) {
    std::vector<std::string> out;
    for (const Record& r : db.records)
        out.push_back(std::string(r.data.begin(), r.data.end()) + (r.flags & kRecDirty ? "*" : ""));
    return out;
}

// The database the file alone holds, without its journal.
Database fileAlone(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    Database db;
    EXPECT_TRUE(ReadImage(path, &bytes));
    EXPECT_TRUE(Parse(bytes, &db));
    return db;
}

bool exists(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0;
}

off_t sizeOf(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 ? sb.st_size : 0;
}

class PdbStore : public ::testing::Test {
protected:
    void SetUp() override {
        Database db;
        db.name = "MailDB";
        db.type = FourCC("DATA");
        db.creator = FourCC("mail");
        ASSERT_TRUE(store.Create(path, db));
    }
    wytest::TempDir dir;
    const std::string path = dir.file("MailDB.pdb");
    Store store;
};

}  // namespace

// Each change of a sequence is recorded with the journal's size after it; the journal cut at
// every length (a kill during any write) reads as the database after the last whole change.
TEST_F(PdbStore, AJournalCutAnywhereReadsAsTheDatabaseAfterOneOfItsChanges) {
    std::uint32_t first = 0, second = 0;
    std::vector<std::pair<std::size_t, std::vector<std::string>>> after;  // journal size, texts
    auto step = [&](const Result& r) {
        ASSERT_TRUE(r) << r.message;
        after.emplace_back(wytest::readFile(JournalPath(path)).size(), texts(store.db()));
    };
    step(store.PutRecord(record("one"), &first));
    step(store.PutRecord(record("two", 3), &second));
    Record changed = record("ONE");
    changed.uniqueId = first;
    step(store.PutRecord(changed, nullptr));
    step(store.ClearDirty());
    step(store.RemoveRecord(second));
    step(store.SetAppInfo(std::vector<std::uint8_t>(276, 0)));
    ASSERT_EQ(after.back().second, (std::vector<std::string>{"ONE"}));

    // The process ends here, as if killed: no close.
    const std::string journal = wytest::readFile(JournalPath(path));
    ASSERT_EQ(journal.size(), after.back().first);
    for (std::size_t cut = 0; cut <= journal.size(); ++cut) {
        wytest::writeFile(JournalPath(path), journal.substr(0, cut));
        std::vector<std::string> expected;  // the empty database: no whole change
        for (const auto& a : after)
            if (a.first <= cut)
                expected = a.second;
        Database db;
        ASSERT_TRUE(Read(path, &db)) << cut;
        EXPECT_EQ(texts(db), expected) << "journal cut to " << cut << " bytes";
        if (HasFailure())
            return;
    }
    // A damaged byte inside an entry ends the journal there.
    std::string damaged = journal;
    damaged[after[1].first + 10] ^= 0x55;
    wytest::writeFile(JournalPath(path), damaged);
    Database db;
    ASSERT_TRUE(Read(path, &db));
    EXPECT_EQ(texts(db), after[1].second);
}

TEST_F(PdbStore, ChangesReachTheFileAtCloseOrWhenOpenedForWritingAfterAKill) {
    std::uint32_t id = 0;
    ASSERT_TRUE(store.PutRecord(record("kept"), &id));
    EXPECT_TRUE(fileAlone(path).records.empty());  // the file is not rewritten for a change
    EXPECT_EQ(texts(store.db()), std::vector<std::string>{"kept*"});

    // Opened again for reading only (a kill before the close): the journal is read, not folded.
    {
        Store reader;
        ASSERT_TRUE(reader.Open(path, false));
        EXPECT_EQ(texts(reader.db()), std::vector<std::string>{"kept*"});
        EXPECT_TRUE(exists(JournalPath(path)));
    }
    // Opened for writing: folded into the file at once.
    {
        Store writer;
        ASSERT_TRUE(writer.Open(path, true));
        EXPECT_EQ(texts(fileAlone(path)), std::vector<std::string>{"kept*"});
        EXPECT_FALSE(exists(JournalPath(path)));
        ASSERT_TRUE(writer.ClearDirty());
        ASSERT_TRUE(writer.Close());
    }
    EXPECT_EQ(texts(fileAlone(path)), std::vector<std::string>{"kept"});
    EXPECT_FALSE(exists(JournalPath(path)));
    // Closing with nothing changed writes nothing.
    Store idle;
    ASSERT_TRUE(idle.Open(path, true));
    EngTestFailFile(FILE_OP_ALL, 1, 0, FILE_FAULT_IO, "MailDB.pdb*");
    EXPECT_TRUE(idle.Close());
    EngTestClearFileFailures();
}

// A kill between writing a new file and removing the journal leaves a journal that follows the
// old file: it is ignored.
TEST_F(PdbStore, AJournalOfAnEarlierFileIsIgnored) {
    ASSERT_TRUE(store.PutRecord(record("old"), nullptr));
    const std::string journal = wytest::readFile(JournalPath(path));
    Database replaced;
    ASSERT_TRUE(Read(path, &replaced));
    replaced.records[0].data = {'n', 'e', 'w'};
    ASSERT_TRUE(Write(path, replaced));
    EXPECT_FALSE(exists(JournalPath(path)));
    wytest::writeFile(JournalPath(path), journal);
    Database db;
    ASSERT_TRUE(Read(path, &db));
    EXPECT_EQ(texts(db), std::vector<std::string>{"new*"});
}

// A change that cannot be written is not made, in memory or on disk, whichever step fails.
TEST_F(PdbStore, AChangeThatCannotBeWrittenChangesNothing) {
    ASSERT_TRUE(store.PutRecord(record("first"), nullptr));  // a journal exists from here
    for (WORD op : {WORD(FILE_OP_OPEN), WORD(FILE_OP_WRITE), WORD(FILE_OP_SYNC)}) {
        EngTestFailFile(op, 1, 1, FILE_FAULT_DISK_FULL, "MailDB.pdb-journal");
        Result r = store.PutRecord(record("lost"), nullptr);
        EngTestClearFileFailures();
        EXPECT_EQ(r.error, Error::Io) << op;
        EXPECT_EQ(texts(store.db()), std::vector<std::string>{"first*"}) << op;
        Database db;
        ASSERT_TRUE(Read(path, &db));
        EXPECT_EQ(texts(db), std::vector<std::string>{"first*"}) << op;
    }
    // The same for the first change after the file was written (a new journal).
    ASSERT_TRUE(store.Close());
    ASSERT_TRUE(store.Open(path, true));
    EngTestFailFile(FILE_OP_SYNC, 1, 1, FILE_FAULT_DISK_FULL, "MailDB.pdb-journal");
    EXPECT_EQ(store.PutRecord(record("lost"), nullptr).error, Error::Io);
    EngTestClearFileFailures();
    EXPECT_FALSE(exists(JournalPath(path)));
    ASSERT_TRUE(store.PutRecord(record("second"), nullptr));
    Database db;
    ASSERT_TRUE(Read(path, &db));
    EXPECT_EQ(texts(db), (std::vector<std::string>{"first*", "second*"}));
}

// Many changes: the journal is folded into the file as it outgrows it, and new IDs stay
// distinct and follow the seed.
TEST_F(PdbStore, ALongRunOfChangesKeepsEveryRecord) {
    const std::string body(2000, 'x');
    std::uint32_t last = 0;
    for (int i = 0; i < 700; ++i) {
        std::uint32_t id = 0;
        ASSERT_TRUE(store.PutRecord(record(body + std::to_string(i)), &id));
        ASSERT_EQ(id, last + 1);
        last = id;
    }
    EXPECT_GT(fileAlone(path).records.size(), 0u);  // folded at least once on the way
    EXPECT_LE(sizeOf(JournalPath(path)), sizeOf(path));
    Database db;
    ASSERT_TRUE(Read(path, &db));
    ASSERT_EQ(db.records.size(), 700u);
    EXPECT_EQ(db.uniqueIdSeed, last);
    ASSERT_TRUE(store.Close());
    EXPECT_EQ(fileAlone(path).records.size(), 700u);
}

// A store opened on a file reads its layout only, each record's bytes when first asked for:
// records never asked for still reach the file whole when a change rewrites it, and a file cut
// short meanwhile answers with a failure, not with other bytes.
TEST_F(PdbStore, RecordsAreReadWhenAskedForAndKeptWholeByARewrite) {
    const std::string pad(3000, '.');  // past the first bytes an open reads
    for (const char* text : {"alpha", "beta", "gamma", "delta"})
        ASSERT_TRUE(store.PutRecord(record(text + pad), nullptr));
    ASSERT_TRUE(store.Close());
    Store lazy;
    ASSERT_TRUE(lazy.Open(path, true));
    ASSERT_EQ(lazy.db().records.size(), 4u);
    EXPECT_TRUE(lazy.db().records[2].data.empty());  // not read yet
    const std::vector<std::uint8_t>* data = nullptr;
    ASSERT_TRUE(lazy.RecordData(2, &data));
    EXPECT_EQ(std::string(data->begin(), data->end()), "gamma" + pad);
    Record changed = record("BETA, longer now" + pad);
    changed.uniqueId = lazy.db().records[1].uniqueId;
    ASSERT_TRUE(lazy.PutRecord(changed, nullptr));
    ASSERT_TRUE(lazy.Close());
    EXPECT_EQ(texts(fileAlone(path)),
              (std::vector<std::string>{"alpha" + pad + "*", "BETA, longer now" + pad + "*", "gamma" + pad + "*", "delta" + pad + "*"}));

    Store cut;
    ASSERT_TRUE(cut.Open(path, false));
    ASSERT_EQ(truncate(path.c_str(), sizeOf(path) - 3), 0);
    EXPECT_TRUE(cut.RecordData(0, &data));
    EXPECT_EQ(cut.RecordData(3, &data).error, Error::Truncated);
}
