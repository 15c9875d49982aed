// Open handheld databases with their journals: a kill at any point of a write leaves the
// database as after one of its changes, a journal of another file is ignored, and a journal
// stays beside its file between opens until it has grown large against the file.
#include "npendrel_test.h"
#include "pdbfile.h"
#include "pdbstore.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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

// The handheld's storage for one test.
struct Storage {
    explicit Storage(const char* size) { ::setenv("WY_HANDHELD_STORAGE", size, 1); }
    ~Storage() { ::unsetenv("WY_HANDHELD_STORAGE"); }
};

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

// A journal stays beside its file between opens, every reader applies it, and a writable open
// takes it on from its last whole entry: what follows a damaged entry is dropped, so that it
// never comes back behind the changes written after it.
TEST_F(PdbStore, AJournalLeftBetweenOpensIsReadAndTakenOnFromItsLastWholeEntry) {
    std::uint32_t kept = 0;
    ASSERT_TRUE(store.PutRecord(record("kept"), &kept));
    ASSERT_TRUE(store.Close());
    EXPECT_TRUE(fileAlone(path).records.empty());  // a small change is not folded in
    const std::string journal = wytest::readFile(JournalPath(path));
    {
        Store reader;
        ASSERT_TRUE(reader.Open(path, false));
        EXPECT_EQ(texts(reader.db()), std::vector<std::string>{"kept*"});
    }
    std::size_t second = 0;  // where the entry of "second" begins
    {
        Store writer;
        ASSERT_TRUE(writer.Open(path, true));
        EXPECT_EQ(wytest::readFile(JournalPath(path)), journal);  // neither folded nor begun afresh
        ASSERT_TRUE(writer.ClearDirty());
        second = wytest::readFile(JournalPath(path)).size();
        ASSERT_TRUE(writer.PutRecord(record("second"), nullptr));
        ASSERT_TRUE(writer.RemoveRecord(kept));
    }  // killed: no close
    std::string damaged = wytest::readFile(JournalPath(path));
    damaged[second + 12] ^= 0x55;
    wytest::writeFile(JournalPath(path), damaged);
    {
        Store next;
        ASSERT_TRUE(next.Open(path, true));
        EXPECT_EQ(texts(next.db()), std::vector<std::string>{"kept"});
        ASSERT_TRUE(next.PutRecord(record("SECOND"), nullptr));  // an entry the damaged one's size
    }  // killed again
    Database db;
    ASSERT_TRUE(Read(path, &db));
    EXPECT_EQ(texts(db), (std::vector<std::string>{"kept", "SECOND*"}));

    // Folded on demand, the file alone holds the same.
    ASSERT_TRUE(Fold(path));
    EXPECT_FALSE(exists(JournalPath(path)));
    EXPECT_EQ(texts(fileAlone(path)), (std::vector<std::string>{"kept", "SECOND*"}));
    // Closing with nothing changed writes nothing.
    Store idle;
    ASSERT_TRUE(idle.Open(path, true));
    EngTestFailFile(FILE_OP_ALL, 1, 0, FILE_FAULT_IO, "MailDB.pdb*");
    EXPECT_TRUE(idle.Close());
    EngTestClearFileFailures();
}

// At close, and at a writable open after a kill, the journal is folded into the file only once
// it holds more than an eighth of the file and more than 64 KiB; read unfolded, it gives what the
// folded file holds.
TEST_F(PdbStore, AJournalIsFoldedOnlyOnceItHasGrownLargeAgainstTheFile) {
    constexpr std::size_t kSize = 20000;
    struct Case {
        int records;  // in the file: 10 make 200 KB (an eighth 25 KB), 40 make 800 KB (100 KB)
        int changes;  // each 20 KB of journal
        bool closed;  // else killed, and opened for writing again
        bool folded;
    } cases[] = {
        {10, 3, true, false},  // past an eighth, not 64 KiB
        {40, 4, true, false},  // past 64 KiB, not an eighth
        {10, 4, true, true},   // past both
        {40, 6, true, true},
        {40, 4, false, false},
        {40, 6, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records, " + std::to_string(c.changes) +
                     (c.closed ? " changes, closed" : " changes, killed"));
        Database base = store.db();
        for (int i = 0; i < c.records; ++i) {
            base.records.push_back(record(std::to_string(i) + std::string(kSize, '.')));
            base.records.back().uniqueId = static_cast<std::uint32_t>(i + 1);
        }
        base.uniqueIdSeed = static_cast<std::uint32_t>(c.records);
        ASSERT_TRUE(Write(path, base));
        {
            Store changing;
            ASSERT_TRUE(changing.Open(path, true));
            for (int i = 0; i < c.changes; ++i) {
                Record changed = record(std::string(kSize, static_cast<char>('a' + i)));
                changed.uniqueId = static_cast<std::uint32_t>(1 + 2 * i);
                ASSERT_TRUE(changing.PutRecord(changed, nullptr));
            }
            if (c.closed)
                ASSERT_TRUE(changing.Close());
        }
        Database read;
        ASSERT_TRUE(Read(path, &read));
        if (!c.closed) {
            Store next;
            ASSERT_TRUE(next.Open(path, true));
        }
        EXPECT_EQ(!exists(JournalPath(path)), c.folded);
        ASSERT_TRUE(Fold(path));
        EXPECT_TRUE(texts(fileAlone(path)) == texts(read));
    }
}

// On a small handheld the floor shrinks with the storage, so that a journal kept between opens
// is folded long before it reaches its own bound; the storage counts what the journal holds.
TEST_F(PdbStore, OnASmallHandheldTheJournalIsFoldedBeforeItsBoundAndCountsAgainstTheStorage) {
    {
        Storage small("64K");
        std::uint32_t id = 0;
        ASSERT_TRUE(store.PutRecord(record(std::string(8000, '-')), &id));
        ASSERT_TRUE(store.Close());
        for (int i = 0; i < 40; ++i) {  // 320 KB of changes: more than the journal may hold
            Store next;
            ASSERT_TRUE(next.Open(path, true)) << i;
            Record changed = record(std::string(8000, static_cast<char>('a' + i % 26)));
            changed.uniqueId = id;
            ASSERT_TRUE(next.PutRecord(changed, nullptr)) << i;
            ASSERT_TRUE(next.Close());
            EXPECT_LE(sizeOf(JournalPath(path)), 16 * 1024 + 8100) << i;
        }
    }
    Storage roomy("1M");
    ASSERT_TRUE(Fold(path));
    ASSERT_TRUE(store.Open(path, true));
    for (int i = 0; i < 6; ++i)  // a journal below 64 KiB, the database above it
        ASSERT_TRUE(store.PutRecord(record(std::string(10000, '+')), nullptr));
    ASSERT_TRUE(store.Close());
    ASSERT_TRUE(exists(JournalPath(path)));
    ASSERT_LT(sizeOf(path), 64 * 1024);
    Storage small("64K");
    Database db;
    EXPECT_EQ(Read(path, &db).error, Error::TooLarge);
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
    ASSERT_TRUE(store.Fold());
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
    ASSERT_TRUE(store.Fold());
    EXPECT_EQ(fileAlone(path).records.size(), 700u);
}

// A store opened on a file reads its layout only, each record's bytes when first asked for:
// records never asked for still reach the file whole when a change rewrites it, and a file cut
// short meanwhile answers with a failure, not with other bytes.
TEST_F(PdbStore, RecordsAreReadWhenAskedForAndKeptWholeByARewrite) {
    const std::string pad(3000, '.');  // past the first bytes an open reads
    for (const char* text : {"alpha", "beta", "gamma", "delta"})
        ASSERT_TRUE(store.PutRecord(record(text + pad), nullptr));
    ASSERT_TRUE(store.Fold());  // the records in the file, not in the journal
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
    ASSERT_TRUE(lazy.Fold());
    EXPECT_EQ(texts(fileAlone(path)),
              (std::vector<std::string>{"alpha" + pad + "*", "BETA, longer now" + pad + "*", "gamma" + pad + "*", "delta" + pad + "*"}));

    Store cut;
    ASSERT_TRUE(cut.Open(path, false));
    ASSERT_EQ(truncate(path.c_str(), sizeOf(path) - 3), 0);
    EXPECT_TRUE(cut.RecordData(0, &data));
    EXPECT_EQ(cut.RecordData(3, &data).error, Error::Truncated);
}
