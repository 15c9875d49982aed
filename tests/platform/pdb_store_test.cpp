// Open handheld databases with their journals: a kill at any point of a write leaves the
// database as after one of its changes, a journal of another file is ignored, and at close the
// journal is folded into the file (in place when little of it moves), so that the file alone
// holds the database; a fold a kill broke off is finished by the next open.
#include "npendrel_test.h"
#include "pdbfile.h"
#include "pdbstore.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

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

// The names of a folder's files, sorted.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

off_t sizeOf(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 ? sb.st_size : 0;
}

ino_t inodeOf(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 ? sb.st_ino : 0;
}

// Bytes as their start, size and a hash: short lines when two databases differ.
std::string digest(const std::vector<std::uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    return text.substr(0, 8) + "/" + std::to_string(text.size()) + "/" + std::to_string(std::hash<std::string>()(text) % 100000);
}

// What a database holds, one line per part, for comparing two of them (not its dates, which
// take the clock's time).
std::vector<std::string> describe(const Database& db) {
    std::vector<std::string> lines = {db.name + " mod " + std::to_string(db.modificationNumber) + " seed " +
                                          std::to_string(db.uniqueIdSeed),
                                      "app " + digest(db.appInfo)};
    for (const Record& r : db.records)
        lines.push_back(std::to_string(r.uniqueId) + " " + std::to_string(r.category) + " " + std::to_string(r.flags) + " " +
                        digest(r.data));
    return lines;
}

// A database of `count` records of about 2 KB ("0:...", "1:..."), IDs 1 to count, written whole.
void writeBase(const std::string& path, int count) {
    Database db;
    db.name = "MailDB";
    db.type = FourCC("DATA");
    db.creator = FourCC("mail");
    db.appInfo.assign(276, 'a');
    for (int i = 0; i < count; ++i) {
        Record r;
        r.uniqueId = static_cast<std::uint32_t>(i + 1);
        r.flags = i % 3 == 0 ? kRecDirty : 0;
        const std::string text = std::to_string(i) + ":" + std::string(2000 + i % 7, static_cast<char>('a' + i % 26));
        r.data.assign(text.begin(), text.end());
        db.records.push_back(r);
    }
    db.uniqueIdSeed = static_cast<std::uint32_t>(count);
    ASSERT_TRUE(Write(path, db));
}

Record changed(std::uint32_t id, const std::string& text) {
    Record r = record(text);
    r.uniqueId = id;
    return r;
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

// A journal a kill left behind is applied by every reader; a writable open takes it on from its
// last whole entry (what follows a damaged entry is dropped, so that it never comes back behind
// the changes written after it), and its close folds it into the file.
TEST_F(PdbStore, AJournalAKillLeftIsTakenOnFromItsLastWholeEntryAndFoldedAtClose) {
    std::uint32_t kept = 0;
    ASSERT_TRUE(store.PutRecord(record("kept"), &kept));  // killed: no close
    EXPECT_TRUE(fileAlone(path).records.empty());
    {
        Store reader;
        ASSERT_TRUE(reader.Open(path, false));
        EXPECT_EQ(texts(reader.db()), std::vector<std::string>{"kept*"});
    }
    std::size_t second = 0;  // where the entry of "second" begins
    {
        Store writer;
        ASSERT_TRUE(writer.Open(path, true));
        ASSERT_TRUE(writer.ClearDirty());
        second = wytest::readFile(JournalPath(path)).size();
        ASSERT_TRUE(writer.PutRecord(record("second"), nullptr));
        ASSERT_TRUE(writer.RemoveRecord(kept));
    }  // killed again
    std::string damaged = wytest::readFile(JournalPath(path));
    damaged[second + 12] ^= 0x55;
    wytest::writeFile(JournalPath(path), damaged);
    {
        Store next;
        ASSERT_TRUE(next.Open(path, true));
        EXPECT_EQ(texts(next.db()), std::vector<std::string>{"kept"});
        ASSERT_TRUE(next.PutRecord(record("SECOND"), nullptr));  // an entry the damaged one's size
        ASSERT_TRUE(next.Close());
    }
    EXPECT_FALSE(exists(JournalPath(path)));
    EXPECT_EQ(texts(fileAlone(path)), (std::vector<std::string>{"kept", "SECOND*"}));
    // Closing with nothing changed writes nothing.
    Store idle;
    ASSERT_TRUE(idle.Open(path, true));
    EngTestFailFile(FILE_OP_ALL, 1, 0, FILE_FAULT_IO, "MailDB.pdb*");
    EXPECT_TRUE(idle.Close());
    EngTestClearFileFailures();
}

// After a close the file alone holds the database, with no journal beside it and no byte
// between records. Few bytes moving, the file is written in place (the records that stay
// where they lie, the room after the record list taking up a head that grew or shrank); many,
// or a room used up, it is written anew.
TEST_F(PdbStore, AtCloseTheFileAloneHoldsTheDatabaseWrittenInPlaceWhenLittleMoves) {
    constexpr int kRecords = 200;  // about 400 KB
    auto grown = [](std::uint32_t id, std::size_t by) { return changed(id, std::string(2000 + by, '+')); };
    const struct Case {
        const char* what;
        std::function<Result(Store&)> change;
        bool inPlace;
    } cases[] = {
        {"dirty bits cleared", [](Store& s) { return s.ClearDirty(); }, true},
        {"a record changed at its size", [](Store& s) { return s.PutRecord(changed(101, "100:" + std::string(2000 + 100 % 7, '=')), nullptr); }, true},
        {"the first record grown", [&](Store& s) { return s.PutRecord(grown(1, 60), nullptr); }, true},
        {"the first record grown past the room", [&](Store& s) { return s.PutRecord(grown(1, 5000), nullptr); }, false},
        {"the last record shrunk", [](Store& s) { return s.PutRecord(changed(kRecords, "short"), nullptr); }, true},
        {"a record near the front removed", [](Store& s) { return s.RemoveRecord(3); }, true},
        {"a record near the end removed", [](Store& s) { return s.RemoveRecord(kRecords - 2); }, true},
        {"a record in the middle removed", [](Store& s) { return s.RemoveRecord(kRecords / 2); }, false},
        {"records added", [](Store& s) {
             for (int i = 0; i < 5; ++i)
                 if (Result r = s.PutRecord(record("new " + std::to_string(i)), nullptr); !r)
                     return r;
             return Result();
         }, true},
        {"more records added than the room holds", [](Store& s) {
             for (int i = 0; i < 40; ++i)
                 if (Result r = s.PutRecord(record("new " + std::to_string(i)), nullptr); !r)
                     return r;
             return Result();
         }, false},
        {"the application-info block grown", [](Store& s) { return s.SetAppInfo(std::vector<std::uint8_t>(376, 'b')); }, true},
        {"every record purged", [](Store& s) { return s.PurgeAll(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected;
        {
            writeBase(path, kRecords);
            Store s;
            ASSERT_TRUE(s.Open(path, true));
            ASSERT_TRUE(c.change(s));
            ASSERT_TRUE(s.LoadAll());
            expected = describe(s.db());
        }
        writeBase(path, kRecords);  // without the journal that store left
        const ino_t before = inodeOf(path);
        {
            Store s;
            ASSERT_TRUE(s.Open(path, true));
            ASSERT_TRUE(c.change(s));  // the records it does not change stay unread
            ASSERT_TRUE(s.Close());
        }
        EXPECT_FALSE(exists(JournalPath(path)));
        EXPECT_EQ(describe(fileAlone(path)), expected);
        EXPECT_EQ(inodeOf(path) == before, c.inPlace);
        Database db;
        ASSERT_TRUE(Read(path, &db));
        EXPECT_EQ(describe(db), expected);
    }
}

namespace {

// Closes a store after `change` in a child process killed before the nth write or rename of a
// file matching `pattern`: false when the close ended before it.
bool killedClose(const std::string& path, const std::function<void(Store&)>& change, std::uint32_t n,
                 const char* pattern) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        Store s;
        if (!s.Open(path, true))
            _exit(2);
        change(s);
        EngTestFailFile(FILE_OP_WRITE | FILE_OP_RENAME, n, 1, FILE_FAULT_KILL, pattern);
        _exit(s.Close() ? 0 : 3);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return false;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return true;
}

}  // namespace

// A close killed before any of its writes (to the journal or the file, in place or anew) leaves
// a database that every reader takes as it was after the last change, and that the next
// writable open and close leave whole in the file alone.
TEST_F(PdbStore, AFoldKilledAtAnyWriteIsFinishedByTheNextOpen) {
    constexpr int kRecords = 200;
    const struct {
        const char* what;
        std::function<void(Store&)> change;
    } cases[] = {
        {"in place, the file growing", [](Store& s) {
             s.PutRecord(changed(1, std::string(2010, 'F')), nullptr);  // 8 bytes longer
             s.RemoveRecord(kRecords - 1);
             for (int i = 0; i < 3; ++i)
                 s.PutRecord(record(std::string(3000, static_cast<char>('0' + i))), nullptr);
         }},
        {"anew", [](Store& s) {
             s.RemoveRecord(kRecords / 2);
             s.ClearDirty();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBase(path, kRecords);
        std::vector<std::string> expected;
        {
            Store s;
            ASSERT_TRUE(s.Open(path, true));
            c.change(s);
            ASSERT_TRUE(s.LoadAll());
            expected = describe(s.db());
        }
        std::uint32_t n = 1;
        for (;; ++n) {
            writeBase(path, kRecords);
            ::unlink(JournalPath(path).c_str());
            if (!killedClose(path, c.change, n, "MailDB.pdb*") || HasFailure())
                break;
            SCOPED_TRACE("killed before write " + std::to_string(n));
            // A copy of the folder (its files with inode numbers of their own, as a backup
            // restored gives them) finishes the fold as well.
            wytest::TempDir copyDir;
            const std::string copy = copyDir.file("MailDB.pdb");
            std::filesystem::copy_file(path, copy);
            if (exists(JournalPath(path)))
                std::filesystem::copy_file(JournalPath(path), JournalPath(copy));
            {
                Store moved;
                ASSERT_TRUE(moved.Open(copy, true));
                ASSERT_TRUE(moved.LoadAll());
                EXPECT_EQ(describe(moved.db()), expected);
                ASSERT_TRUE(moved.Close());
            }
            Database db;
            ASSERT_TRUE(Read(path, &db));
            EXPECT_EQ(describe(db), expected);
            Store next;
            ASSERT_TRUE(next.Open(path, true));
            ASSERT_TRUE(next.LoadAll());
            EXPECT_EQ(describe(next.db()), expected);
            ASSERT_TRUE(next.Close());
            EXPECT_FALSE(exists(JournalPath(path)));
            EXPECT_EQ(describe(fileAlone(path)), expected);
            EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"MailDB.pdb"});  // nor a new file the kill left
            if (HasFailure())
                return;
        }
        EXPECT_GT(n, 3u);
    }
}

// A close whose fold fails at any of its writes reports it and loses nothing: a fold that reached
// the file in part (the records it moved perhaps gone from their old places) is neither written
// anew nor followed by a change, and the next open finishes it.
TEST_F(PdbStore, AFoldThatFailsPartWayIsFinishedByTheNextOpen) {
    constexpr int kRecords = 200;
    auto change = [](Store& s) {
        ASSERT_TRUE(s.PutRecord(changed(1, std::string(2010, 'F')), nullptr));
        ASSERT_TRUE(s.RemoveRecord(kRecords - 1));
        ASSERT_TRUE(s.PutRecord(record("added"), nullptr));
    };
    writeBase(path, kRecords);
    std::vector<std::string> expected;
    {
        Store s;
        ASSERT_TRUE(s.Open(path, true));
        change(s);
        ASSERT_TRUE(s.LoadAll());
        expected = describe(s.db());
    }
    for (std::uint32_t n = 1;; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " fails");
        writeBase(path, kRecords);
        ::unlink(JournalPath(path).c_str());
        Store s;
        ASSERT_TRUE(s.Open(path, true));
        change(s);  // the records it does not change stay unread
        EngTestFailFile(FILE_OP_WRITE, n, 1, FILE_FAULT_IO, "MailDB.pdb*");
        const Result folded = s.Fold();
        const bool struck = EngTestFileFailuresPending() == 0;
        EngTestClearFileFailures();
        if (!struck) {
            ASSERT_TRUE(folded);
            EXPECT_GT(n, 5u);
            break;
        }
        // Before the fold was closed in the journal the file is written anew instead.
        if (!folded)
            EXPECT_EQ(s.PutRecord(record("later"), nullptr).error, Error::Io);
        Database db;
        ASSERT_TRUE(Read(path, &db));
        EXPECT_EQ(describe(db), expected);
        Store next;
        ASSERT_TRUE(next.Open(path, true));
        ASSERT_TRUE(next.Close());
        EXPECT_FALSE(exists(JournalPath(path)));
        EXPECT_EQ(describe(fileAlone(path)), expected);
        if (HasFailure())
            return;
    }
}

// A fold broken off after its journal entry was closed, whose file another tool then replaced:
// the fold is not laid over the other tool's file, which is taken as it is (its layout is
// neither the one the journal follows nor the fold's).
TEST_F(PdbStore, AFoldOfAFileReplacedSinceIsNotLaidOverIt) {
    writeBase(path, 20);
    ASSERT_TRUE(killedClose(path, [](Store& s) { s.PutRecord(changed(1, std::string(2002, 'c')), nullptr); }, 1, "MailDB.pdb"));
    ASSERT_TRUE(exists(JournalPath(path)));
    Database other;
    other.name = "MailDB";
    other.records.push_back(changed(7, "the other tool's"));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Serialise(other, &bytes));
    wytest::writeFile(path + ".other", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(::rename((path + ".other").c_str(), path.c_str()), 0);
    Database db;
    ASSERT_TRUE(Read(path, &db));
    EXPECT_EQ(texts(db), std::vector<std::string>{"the other tool's*"});
    Store next;
    ASSERT_TRUE(next.Open(path, true));
    ASSERT_TRUE(next.Close());
    EXPECT_FALSE(exists(JournalPath(path)));
    EXPECT_EQ(texts(fileAlone(path)), std::vector<std::string>{"the other tool's*"});
}

// The room a file written whole keeps after its record list never takes it past the handheld's
// storage; a database that with a journal left behind is larger than the storage is refused as
// a file too large is.
TEST_F(PdbStore, TheRoomAfterTheRecordListStaysWithinTheStorage) {
    {
        Storage small("64K");
        for (int i = 0; i < 7; ++i)  // 65,516 bytes with the standard two pad bytes
            ASSERT_TRUE(store.PutRecord(record(std::string(9340, static_cast<char>('a' + i))), nullptr)) << i;
        ASSERT_TRUE(store.Close());
        EXPECT_LE(sizeOf(path), 64 * 1024);
        Database db;
        ASSERT_TRUE(Read(path, &db));
        EXPECT_EQ(db.records.size(), 7u);
        ASSERT_TRUE(store.Open(path, true));
        ASSERT_TRUE(store.PurgeAll());
        ASSERT_TRUE(store.Close());
    }
    Storage roomy("1M");
    ASSERT_TRUE(store.Open(path, true));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(store.PutRecord(record(std::string(10000, '+')), nullptr));
    // killed: no close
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

// "MailDB.pdb" holds the user's mail in the clear: a database, its journal and a file written
// anew at close are readable and writable by their owner alone, whatever the file creation mask.
TEST_F(PdbStore, TheFilesOfADatabaseAreTheOwnersAlone) {
    struct Mask {
        mode_t before = ::umask(022);
        ~Mask() { ::umask(before); }
    } mask;
    auto modeOf = [](const std::string& file) {
        struct stat sb {};
        return ::stat(file.c_str(), &sb) == 0 ? sb.st_mode & 0777 : 0;
    };
    writeBase(path, 50);
    EXPECT_EQ(modeOf(path), 0600u);
    Store s;
    ASSERT_TRUE(s.Open(path, true));
    ASSERT_TRUE(s.PutRecord(record("a new message"), nullptr));
    EXPECT_EQ(modeOf(JournalPath(path)), 0600u);
    ASSERT_TRUE(s.PurgeAll());  // the file is written anew at close
    const ino_t before = inodeOf(path);
    ASSERT_TRUE(s.Close());
    EXPECT_NE(inodeOf(path), before);
    EXPECT_EQ(modeOf(path), 0600u);
}
