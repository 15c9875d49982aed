// The Sync Manager over a handheld folder: statuses, record walks, blocks, the position map,
// the fault switch, and changes that cannot be written.
#include "handheld.h"
#include "hslog.h"
#include "npendrel_test.h"
#include "pdbfile.h"
#include "pdbstore.h"
#include "syncmgr.h"
#include "win32sync.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Runs the Sync Manager calls on a temporary folder that stands for the handheld, where each
// database is a .pdb file. A test usually creates or opens a database, works through its handle,
// and then compares the answers with the file read directly. Changes by the handheld's user come
// from the wy::handheld functions, which work on the folder and not through a handle, so the
// database is closed around them. A conduit has to be registered and a folder attached before a
// database can be opened; the fixture does both and undoes them afterwards.
class SyncManager : public ::testing::Test {
protected:
    void SetUp() override {
        WySyncSetHandheld(dir.path().c_str());
        ASSERT_EQ(SyncRegisterConduit(&conduit), SYNCERR_NONE);
    }
    void TearDown() override {
        // Unregistering also closes databases that a test left open, so tests need not close every
        // handle, and a failed one leaves none to the next.
        SyncUnRegisterConduit(conduit);
        WySyncSetHandheld(nullptr);
    }
    // The database comes back open, so opening it by name is refused until this handle is closed.
    // The name has to fit in m_Name with its zero.
    std::uint8_t create(const char* name) {
        CreateDBRecord record = {};
        std::strcpy(record.m_Name, name);
        record.m_Creator = wy::pdb::FourCC("mail");
        record.m_Type = wy::pdb::FourCC("DATA");
        EXPECT_EQ(SyncCreateDB(&record), SYNCERR_NONE);
        return record.m_FileHandle;
    }
    // An ID of 0 asks for a new one, and the ID used is returned from the record the call filled
    // in. The text's length goes through a 16-bit field, so it must stay within 65,535 bytes.
    std::uint32_t write(std::uint8_t handle, std::int16_t category, const std::string& text, std::uint32_t id = 0,
                        std::uint8_t attributes = 0) {
        RawRecord raw = {};
        raw.m_FileHandle = handle;
        raw.m_RecId = id;
        raw.m_CatId = category;
        raw.m_Attribs = attributes;
        raw.m_pBytes = reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.data()));
        raw.m_TotalBytes = static_cast<std::uint16_t>(text.size());
        raw.m_RecSize = static_cast<std::uint32_t>(text.size());
        EXPECT_EQ(SyncWriteRec(&raw), SYNCERR_NONE);
        return raw.m_RecId;
    }
    // Every record made here points to the fixture's one buffer, so a read replaces the bytes of
    // the one before. Tests build a fresh record for each step because the calls also fill in its
    // fields.
    RawRecord reader(std::uint8_t handle) {
        RawRecord raw = {};
        raw.m_FileHandle = handle;
        raw.m_pBytes = buffer;
        raw.m_TotalBytes = sizeof buffer;
        return raw;
    }
    // Takes the length from m_RecSize, since record data has no terminating zero. Use it before
    // the next read overwrites the shared buffer.
    std::string text(const RawRecord& raw) { return std::string(reinterpret_cast<const char*>(raw.m_pBytes), raw.m_RecSize); }
    // Reads the file without the Sync Manager, even while the database is open there, and so shows
    // that a change was saved at once and not only at closing.
    wy::pdb::Database onDisk(const char* name) {
        wy::pdb::Database db;
        EXPECT_TRUE(wy::pdb::Read(dir.file(std::string(name) + ".pdb"), &db));
        return db;
    }

    wytest::TempDir dir;
    CONDHANDLE conduit = 0;
    std::uint8_t buffer[256] = {};
};

}  // namespace

TEST_F(SyncManager, OpeningAndCreatingAnswerTheirStatuses) {
    std::uint8_t handle = 0;
    EXPECT_EQ(SyncOpenDB("MailDB", 0, &handle, 0xE0), 0x4003u);  // exactly, no flag bits
    std::uint8_t made = create("MailDB");
    // Zero is never expected as a handle, so it can serve as "none".
    EXPECT_NE(made, 0);
    EXPECT_EQ(SyncOpenDB("MailDB", 0, &handle, 0xE0), SYNCERR_FILE_ALREADY_OPEN);
    ASSERT_EQ(SyncCloseDB(made), SYNCERR_NONE);
    EXPECT_EQ(SyncCloseDB(made), SYNCERR_FILE_NOT_OPEN);
    CreateDBRecord again = {};
    std::strcpy(again.m_Name, "MailDB");
    EXPECT_EQ(SyncCreateDB(&again), SYNCERR_FILE_ALREADY_EXIST);
    ASSERT_EQ(SyncOpenDB("MailDB", 0, &handle, 0xE0), SYNCERR_NONE);
    EXPECT_EQ(onDisk("MailDB").creator, wy::pdb::FourCC("mail"));
    // A name becomes a file name in the handheld's folder, so separators and ".." are refused. The
    // last one has 34 characters, more than the 32-byte name field of a database header can hold.
    for (const char* bad : {"", "../MailDB", "a/b", "..", "0123456789012345678901234567890123"})
        EXPECT_EQ(SyncOpenDB(bad, 0, &handle, 0xE0), SYNCERR_REMOTE_BAD_ARG) << bad;
    EXPECT_EQ(SyncOpenDB(nullptr, 0, &handle, 0xE0), SYNCERR_ARG_MISSING);
    EXPECT_EQ(SyncOpenDB("MailDB", 1, &handle, 0xE0), SYNCERR_REMOTE_BAD_ARG);

    // Registration and the attached handheld come first.
    EXPECT_EQ(SyncRegisterConduit(&conduit), SYNCERR_BAD_OPERATION);
    ASSERT_EQ(SyncUnRegisterConduit(conduit), SYNCERR_NONE);
    // The database opened above was not closed by the test: ending the registration did it.
    EXPECT_EQ(WySyncOpenDatabases(), 0u);
    EXPECT_EQ(SyncOpenDB("MailDB", 0, &handle, 0xE0), SYNCERR_BAD_OPERATION);
    // The two conditions are tried one at a time: above, a folder without a conduit; here, a
    // conduit without a folder. Registering again succeeds with no handheld attached and also
    // gives TearDown a registration to end.
    WySyncSetHandheld(nullptr);
    ASSERT_EQ(SyncRegisterConduit(&conduit), SYNCERR_NONE);
    EXPECT_EQ(SyncOpenDB("MailDB", 0, &handle, 0xE0), SYNCERR_COMM_NOT_INIT);
}

TEST_F(SyncManager, RecordsAreWrittenReadDeletedAndKeptInTheFile) {
    std::uint8_t h = create("MailDB");
    std::uint32_t first = write(h, 0, "first");
    std::uint32_t second = write(h, 3, "second", 0, SYNC_REC_PRIVATE | SYNC_REC_DELETED);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(write(h, 4, "FIRST", first), first);  // rewrite in place
    EXPECT_EQ(write(h, 0, "chosen", 777), 777u);    // an unknown ID is taken as given

    RawRecord raw = reader(h);
    raw.m_RecId = first;
    ASSERT_EQ(SyncReadRecordById(&raw), SYNCERR_NONE);
    EXPECT_EQ(text(raw), "FIRST");
    EXPECT_EQ(raw.m_CatId, 4);
    // The rewrite changed the text and the category but kept the record's position.
    EXPECT_EQ(raw.m_RecIndex, 0);
    raw = reader(h);
    raw.m_RecIndex = 1;
    ASSERT_EQ(ReadRecordByIndex(&raw), SYNCERR_NONE);
    EXPECT_EQ(raw.m_RecId, second);
    EXPECT_EQ(raw.m_Attribs, SYNC_REC_PRIVATE);  // a write never marks a record deleted
    // Three records stand at 0 to 2, so index 3 is the first past the end and gives the same
    // status as an ID that does not exist.
    raw.m_RecIndex = 3;
    EXPECT_EQ(ReadRecordByIndex(&raw), 0x4003u);

    raw = reader(h);
    raw.m_RecId = second;
    ASSERT_EQ(SyncDeleteRec(&raw), SYNCERR_NONE);
    EXPECT_EQ(SyncDeleteRec(&raw), 0x4003u);
    EXPECT_EQ(SyncReadRecordById(&raw), 0x4003u);
    std::uint16_t count = 0;
    ASSERT_EQ(SyncGetDBRecordCount(h, &count), SYNCERR_NONE);
    // Three written, one deleted. The second deletion above failed and must not lower the count
    // again.
    EXPECT_EQ(count, 2);

    // A buffer too small for the record, and bad arguments.
    raw = reader(h);
    raw.m_RecId = first;
    // The record holds 5 bytes and 2 are offered: the read is refused, not shortened.
    raw.m_TotalBytes = 2;
    EXPECT_EQ(SyncReadRecordById(&raw), SYNCERR_LOCAL_BUFF_TOO_SMALL);
    RawRecord bad = reader(h);
    // Categories run from 0 to 15, so 16 is the first one refused. The size is set to 1 so that
    // nothing else is wrong with the record.
    bad.m_CatId = 16;
    bad.m_RecSize = 1;
    EXPECT_EQ(SyncWriteRec(&bad), SYNCERR_REMOTE_BAD_ARG);
    bad.m_CatId = 0;
    // States 257 bytes for a buffer of 256; accepting it would mean reading past the buffer's end.
    bad.m_RecSize = bad.m_TotalBytes + 1u;
    EXPECT_EQ(SyncWriteRec(&bad), SYNCERR_REMOTE_BAD_ARG);
    EXPECT_EQ(SyncWriteRec(nullptr), SYNCERR_ARG_MISSING);

    ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
    wy::pdb::Database db = onDisk("MailDB");
    ASSERT_EQ(db.records.size(), 2u);
    EXPECT_EQ(std::string(db.records[0].data.begin(), db.records[0].data.end()), "FIRST");
    // With "second" gone, the record with the chosen ID moves up to position 1.
    EXPECT_EQ(db.records[1].uniqueId, 777u);
}

TEST_F(SyncManager, ModifiedAndCategoryWalksFollowTheHandheldUsersChanges) {
    std::uint8_t h = create("MailDB");
    std::uint32_t a = write(h, 0, "a");
    std::uint32_t b = write(h, 1, "b");
    std::uint32_t c = write(h, 1, "c");
    std::uint32_t d = write(h, 1, "d");
    // Closed first, because the changes below are made to the database in the folder, and the Sync
    // Manager sees them when it opens it again.
    ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
    const std::string folder = dir.path();
    ASSERT_TRUE(wy::handheld::MoveRecord(folder, "MailDB", a, 1));
    ASSERT_TRUE(wy::handheld::DeleteRecord(folder, "MailDB", c, false));
    ASSERT_TRUE(wy::handheld::SetAttributes(folder, "MailDB", b, 0, 0));  // nothing changed, not dirty
    ASSERT_TRUE(wy::handheld::ChangeRecord(folder, "MailDB", d, {'D'}));
    std::uint32_t e = 0;
    ASSERT_TRUE(wy::handheld::AddRecord(folder, "MailDB", 1, {'e'}, false, &e));

    std::uint8_t handle = 0;
    ASSERT_EQ(SyncOpenDB("MailDB", 0, &handle, 0xE0), SYNCERR_NONE);
    std::vector<std::uint32_t> modified;
    RawRecord raw = reader(handle);
    while (SyncReadNextModifiedRec(&raw) == SYNCERR_NONE) {
        modified.push_back(raw.m_RecId);
        if (raw.m_RecId == c) {  // deleting behind the walk neither skips nor repeats a record
            // The order is a, b, c, d, e. With c just read, removing b moves d from index 3 to 2,
            // so a walk that kept a plain index of 3 would go straight to e.
            RawRecord del = reader(handle);
            del.m_RecId = b;
            ASSERT_EQ(SyncDeleteRec(&del), SYNCERR_NONE);
        }
        raw = reader(handle);
    }
    // The deleted record c is reported as well, since a conduit must learn of deletions; b is
    // missing because setting the attributes it already had did not make it dirty.
    EXPECT_EQ(modified, (std::vector<std::uint32_t>{a, c, d, e}));

    // The category walk skips deleted records and other categories; a reset starts it again.
    std::vector<std::uint32_t> inOutbox;
    raw = reader(handle);
    // The category is an input of every step, so it is set again each time the record is rebuilt.
    raw.m_CatId = 1;
    while (SyncReadNextRecInCategory(&raw) == SYNCERR_NONE) {
        inOutbox.push_back(raw.m_RecId);
        raw = reader(handle);
        raw.m_CatId = 1;
    }
    // Record a counts as moved into category 1 by the user; b was deleted during the first walk
    // and c by the user.
    EXPECT_EQ(inOutbox, (std::vector<std::uint32_t>{a, d, e}));
    ASSERT_EQ(SyncResetRecordIndex(handle), SYNCERR_NONE);
    raw = reader(handle);
    raw.m_CatId = 1;
    ASSERT_EQ(SyncReadNextRecInCategory(&raw), SYNCERR_NONE);
    EXPECT_EQ(raw.m_RecId, a);

    // After the HotSync: flags reset, deleted records purged; nothing is modified any more.
    ASSERT_EQ(SyncResetSyncFlags(handle), SYNCERR_NONE);
    ASSERT_EQ(SyncPurgeDeletedRecs(handle), SYNCERR_NONE);
    raw = reader(handle);
    EXPECT_EQ(SyncReadNextModifiedRec(&raw), 0x4003u);
    std::uint16_t count = 0;
    ASSERT_EQ(SyncGetDBRecordCount(handle, &count), SYNCERR_NONE);
    // Of five records, b went during the walk and c in the purge, which leaves a, d and e.
    EXPECT_EQ(count, 3);
    ASSERT_EQ(SyncPurgeAllRecs(handle), SYNCERR_NONE);
    ASSERT_EQ(SyncGetDBRecordCount(handle, &count), SYNCERR_NONE);
    EXPECT_EQ(count, 0);
}

TEST_F(SyncManager, ApplicationInfoBlockReadsEmptyAndIsNeverCut) {
    std::uint8_t h = create("MailDB");
    std::uint8_t block[800];
    AppInfoRecord info = {};
    std::strcpy(info.m_Name, "MailDB");
    info.m_TotalBytes = sizeof block;
    info.m_pBytes = block;
    ASSERT_EQ(SyncReadDBAppInfoBlock(h, &info), SYNCERR_NONE);
    EXPECT_EQ(info.m_BytesRead, 0);
    // Written back without a read: the whole buffer.
    std::memset(block, 0, sizeof block);
    block[2] = 'I';
    // The read found an empty block and left m_BytesRead at 0, so the size written is
    // m_TotalBytes, 800. After a read that found data, m_BytesRead decides instead, as the end of
    // this test shows.
    ASSERT_EQ(SyncWriteDBAppInfoBlock(h, &info), SYNCERR_NONE);
    EXPECT_EQ(onDisk("MailDB").appInfo.size(), 800u);

    std::vector<std::uint8_t> big(900, 7);
    ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
    // The large block is put into the file directly while the database is closed, to get one that
    // the 800-byte buffer cannot take.
    wy::pdb::Database db = onDisk("MailDB");
    db.appInfo = big;
    ASSERT_TRUE(wy::pdb::Write(dir.file("MailDB.pdb"), db));
    ASSERT_EQ(SyncOpenDB("MailDB", 0, &h, 0xE0), SYNCERR_NONE);
    info.m_BytesRead = 0;
    // The refusal matters because conduits write the block back: a cut read of 800 bytes would
    // lose the last 100 for good.
    EXPECT_EQ(SyncReadDBAppInfoBlock(h, &info), SYNCERR_LOCAL_BUFF_TOO_SMALL);
    std::vector<std::uint8_t> large(1000);
    info.m_pBytes = large.data();
    info.m_TotalBytes = 1000;
    ASSERT_EQ(SyncReadDBAppInfoBlock(h, &info), SYNCERR_NONE);
    EXPECT_EQ(info.m_BytesRead, 900);
    // The buffer has 1000 bytes but 900 were read, and only those go back; writing all of it would
    // add 100 bytes to the block.
    ASSERT_EQ(SyncWriteDBAppInfoBlock(h, &info), SYNCERR_NONE);  // back at the size read
    EXPECT_EQ(onDisk("MailDB").appInfo, big);
}

TEST_F(SyncManager, PositionMapOfAnyRecordCountIsWholeAndBigEndian) {
    wy::pdb::Database db;
    db.name = "MailDB";
    for (std::uint32_t i = 0; i < 20000; ++i) {
        wy::pdb::Record r;
        // The lowest ID has a different value in each of its bytes, 00 01 02 03, so that a wrong
        // byte order cannot go unnoticed.
        r.uniqueId = 0x010203 + i;
        db.records.push_back(r);
    }
    ASSERT_TRUE(wy::pdb::Write(dir.file("MailDB.pdb"), db));
    std::uint8_t h = 0;
    ASSERT_EQ(SyncOpenDB("MailDB", 0, &h, 0xE0), SYNCERR_NONE);
    std::vector<std::uint32_t> ids(20000);
    PositionMapRecord map = {};
    map.m_FileHandle = h;
    map.m_MaxEntries = 20000;
    map.m_TotalBytes = 4 * 20000 - 4;  // one ID short: refused, never a short map
    map.m_pBytes = ids.data();
    EXPECT_EQ(SyncReadPositionXMap(&map), SYNCERR_LOCAL_BUFF_TOO_SMALL);
    // 80,000 bytes in all, more than a 16-bit byte count could express, so the whole map only fits
    // if sizes are kept wider than that.
    map.m_TotalBytes = 4 * 20000;
    ASSERT_EQ(SyncReadPositionXMap(&map), SYNCERR_NONE);
    EXPECT_EQ(map.m_NumReadIn, 20000);
    // Looks at the bytes in memory and not at the integers, whose value would depend on the byte
    // order of the machine running the test.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(ids.data());
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x02);
    EXPECT_EQ(bytes[3], 0x03);
    const std::uint8_t* last = bytes + 4 * 19999;
    // Puts the last entry together from its highest byte down. 0x010203 is 66,051; with 19,999
    // added it is 86,050, stored as 00 01 50 22.
    std::uint32_t lastId = (std::uint32_t(last[0]) << 24) | (last[1] << 16) | (last[2] << 8) | last[3];
    EXPECT_EQ(lastId, 0x010203u + 19999);
}

TEST_F(SyncManager, FaultSwitchFailsTheNthCallWithTheChosenStatus) {
    std::uint8_t h = create("MailDB");
    WySyncFailCall("SyncWriteRec", 2, 0x4014);
    write(h, 0, "one");
    // Calls the function directly, as the write helper expects success and would report the
    // planned failure as an error.
    RawRecord raw = reader(h);
    std::memcpy(buffer, "two", 3);
    raw.m_RecSize = 3;
    EXPECT_EQ(SyncWriteRec(&raw), 0x4014u);
    write(h, 0, "three");
    std::uint16_t count = 0;
    ASSERT_EQ(SyncGetDBRecordCount(h, &count), SYNCERR_NONE);
    // "one" and "three" are stored; the failed call stored nothing. The call count below is 3 all
    // the same, since it includes calls that were made to fail.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(WySyncCalls("SyncWriteRec"), 3u);

    // The star matches whichever function is called next, and the status returns with its high
    // bits intact. One call uses it up.
    WySyncFailCall("*", 1, 0x10004405);
    EXPECT_EQ(SyncYieldCycles(1), 0x10004405u);
    EXPECT_EQ(SyncYieldCycles(1), SYNCERR_NONE);

    // Which calls ran under a critical section is counted too.
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EnterCriticalSection(&lock);
    SyncYieldCycles(1);
    LeaveCriticalSection(&lock);
    SyncYieldCycles(1);
    DeleteCriticalSection(&lock);
    // Two calls before the lock, one inside it and one after it make 4, of which just one is
    // counted as locked.
    EXPECT_EQ(WySyncCalls("SyncYieldCycles"), 4u);
    EXPECT_EQ(WySyncCallsLocked("SyncYieldCycles"), 1u);
    EXPECT_EQ(WySyncCallsLocked("SyncWriteRec"), 0u);
}

TEST_F(SyncManager, AChangeThatCannotBeWrittenIsUndoneAndReported) {
    std::uint8_t h = create("MailDB");
    write(h, 0, "kept");
    // Set after "kept" is stored, so the fault meets the save of the next record.
    EngTestFailFile(FILE_OP_WRITE, 1, 1, FILE_FAULT_DISK_FULL, nullptr);
    RawRecord raw = reader(h);
    std::memcpy(buffer, "lost", 4);
    raw.m_RecSize = 4;
    EXPECT_EQ(SyncWriteRec(&raw), SYNCERR_REMOTE_SYS);
    EngTestClearFileFailures();
    // Both sides are checked: the file must hold the one old record, and the open database must
    // not count a record that the file lacks.
    EXPECT_EQ(onDisk("MailDB").records.size(), 1u);
    std::uint16_t count = 0;
    ASSERT_EQ(SyncGetDBRecordCount(h, &count), SYNCERR_NONE);
    EXPECT_EQ(count, 1);

    // A damaged file is a status, and stays as it was.
    ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
    wytest::writeFile(dir.file("Broken.pdb"), "not a database");
    EXPECT_EQ(SyncOpenDB("Broken", 0, &h, 0xE0), SYNCERR_REMOTE_SYS);
    EXPECT_EQ(wytest::readFile(dir.file("Broken.pdb")), "not a database");
}

TEST_F(SyncManager, ReadOnlyHandlesRefuseChanges) {
    // Made through the handheld functions, because the fixture's create would leave the database
    // open through its own handle.
    ASSERT_TRUE(wy::handheld::CreateDatabase(dir.path(), "MailDB", wy::pdb::FourCC("DATA"), wy::pdb::FourCC("mail")));
    std::uint8_t h = 0;
    ASSERT_EQ(SyncOpenDB("MailDB", 0, &h, SYNC_OPEN_READ), SYNCERR_NONE);
    // The record itself is acceptable, with 1 byte in category 0, so the handle's mode is the only
    // ground for refusing it.
    RawRecord raw = reader(h);
    raw.m_RecSize = 1;
    EXPECT_EQ(SyncWriteRec(&raw), SYNCERR_READ_ONLY);
    EXPECT_EQ(SyncPurgeAllRecs(h), SYNCERR_READ_ONLY);
}

TEST_F(SyncManager, ApplicationPreferencesAreReadByCreatorAndNumber) {
    const std::string signature = "Sent from my handheld";
    ASSERT_TRUE(wy::handheld::SetPreference(dir.path(), wy::pdb::FourCC("mail"), 3, 1,
                                            std::vector<std::uint8_t>(signature.begin(), signature.end() + 1)));
    std::vector<std::uint8_t> prefBuffer(24000);
    AppPreferenceRequest request = {};
    request.m_Creator = wy::pdb::FourCC("mail");
    request.m_PrefId = 3;
    request.m_Version = 0xFFFF;
    request.m_Backup = 1;
    request.m_TotalBytes = 24000;
    request.m_pBytes = prefBuffer.data();
    ASSERT_EQ(SyncReadAppPreference(&request), SYNCERR_NONE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(prefBuffer.data())), signature);
    // The size includes the text's terminating zero: 21 characters give 22.
    EXPECT_EQ(request.m_PrefSize, signature.size() + 1);
    // Same creator, but a number that was never stored, so the number takes part in the lookup.
    request.m_PrefId = 4;
    EXPECT_EQ(SyncReadAppPreference(&request), 0x4003u);
}

// A header that counts too few records: opening reads them all and logs it; closing writes the
// right count back.
TEST_F(SyncManager, AHeaderCountingTooFewRecordsIsLoggedAndMended) {
    std::uint8_t h = create("MailDB");
    write(h, 0, "first");
    write(h, 1, "outgoing");
    ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
    ASSERT_TRUE(wy::pdb::Fold(dir.file("MailDB.pdb")));  // the file alone holds the records
    std::string bytes = wytest::readFile(dir.file("MailDB.pdb"));
    // The two bytes at 76 and 77 of a .pdb header hold the record count, high byte first; this
    // turns 2 into 1 while both records stay in the list.
    bytes[77] = 1;
    wytest::writeFile(dir.file("MailDB.pdb"), bytes);
    // Emptied just before opening, so that the single entry expected below can only come from this
    // opening.
    wy::hslog::Clear();
    ASSERT_EQ(SyncOpenDB("MailDB", 0, &h, 0xE0), SYNCERR_NONE);
    std::uint16_t count = 0;
    ASSERT_EQ(SyncGetDBRecordCount(h, &count), SYNCERR_NONE);
    EXPECT_EQ(count, 2);
    const auto log = wy::hslog::Entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].activity, 22);
    EXPECT_EQ(log[0].text, "MailDB: the header counts 1 records but the record list holds 2; all 2 were read");
    ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
    // No record was changed between opening and closing, so the mended count is not a side effect
    // of some other write by the test.
    EXPECT_EQ(static_cast<std::uint8_t>(wytest::readFile(dir.file("MailDB.pdb"))[77]), 2);
}
