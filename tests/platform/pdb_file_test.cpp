// Handheld database files: the format round trip, damaged files and interrupted writes.
#include "npendrel_test.h"
#include "pdbfile.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace wy::pdb;

namespace {

// Checks the database format from both sides: Write and Read go through a file, Serialise and
// Parse through a byte vector, and the tests then look at or damage single bytes. The sample's
// block and record sizes fix the offsets used below, so changing them moves those offsets. Its 300
// bytes of application info start at 104, the 3 of sort info at 404, and the records at 407, 410
// and 411. Injected file failures stay set until they are cleared, so each one is cleared before
// the file is looked at again.
Database sample() {
    Database db;
    db.name = "MailDB";
    db.attributes = kAttrBackup;
    db.version = 3;
    db.creationDate = 0xB0000000;
    db.modificationNumber = 7;
    db.type = FourCC("DATA");
    db.creator = FourCC("mail");
    db.uniqueIdSeed = 40;
    db.appInfo = std::vector<std::uint8_t>(300, 0x11);
    db.sortInfo = {1, 2, 3};
    Record plain;
    // Three different bytes, so that a wrong byte order in the 24-bit field would show.
    plain.uniqueId = 0x123456;
    plain.category = 4;
    plain.flags = kRecDirty | kRecSecret;
    plain.data = {'a', 'b', 'c'};
    Record archived;
    archived.uniqueId = 2;
    archived.flags = kRecDeleted | kRecArchived;
    archived.data = {'x'};
    // A deleted record without data: its entry points at 411, the very end of the file.
    Record gone;
    gone.uniqueId = 3;
    gone.flags = kRecDeleted;
    db.records = {plain, archived, gone};
    return db;
}

// Reads four bytes, highest first: B0 00 00 00 gives 0xB0000000. The caller makes sure that at + 3
// lies inside the vector.
std::uint32_t be32(const std::vector<std::uint8_t>& b, size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

}  // namespace

TEST(PdbFile, RoundTripKeepsEveryFieldAndLaysOutTheStandardHeader) {
    wytest::TempDir dir;
    Database db = sample();
    ASSERT_TRUE(Write(dir.file("MailDB.pdb"), db));
    Database back;
    Result r = Read(dir.file("MailDB.pdb"), &back);
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(back.name, "MailDB");
    EXPECT_EQ(back.attributes, kAttrBackup);
    EXPECT_EQ(back.version, 3);
    EXPECT_EQ(back.creationDate, 0xB0000000u);
    EXPECT_EQ(back.modificationNumber, 7u);
    EXPECT_EQ(FourCCText(back.type), "DATA");
    EXPECT_EQ(FourCCText(back.creator), "mail");
    EXPECT_EQ(back.uniqueIdSeed, 40u);
    EXPECT_EQ(back.appInfo, db.appInfo);
    EXPECT_EQ(back.sortInfo, db.sortInfo);
    ASSERT_EQ(back.records.size(), 3u);
    EXPECT_EQ(back.records[0].uniqueId, 0x123456u);
    EXPECT_EQ(back.records[0].category, 4);
    EXPECT_EQ(back.records[0].flags, kRecDirty | kRecSecret);
    EXPECT_EQ(back.records[0].data, db.records[0].data);
    EXPECT_EQ(back.records[1].flags, kRecDeleted | kRecArchived);
    EXPECT_EQ(back.records[1].data, db.records[1].data);
    EXPECT_EQ(back.records[2].flags, kRecDeleted);
    EXPECT_TRUE(back.records[2].data.empty());

    // The bytes: 78-byte header, 8-byte entries (offset, attributes, 24-bit ID), big-endian.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Serialise(db, &bytes));
    // Built from a C string, so it stops at the first zero and shows that the name is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "MailDB");
    EXPECT_EQ((bytes[76] << 8) | bytes[77], 3);
    // Header, three entries and two pad bytes: 78 + 24 + 2 = 104.
    const std::uint32_t appInfoAt = 78 + 3 * 8 + 2;
    EXPECT_EQ(be32(bytes, 52), appInfoAt);
    EXPECT_EQ(be32(bytes, 56), appInfoAt + 300);
    EXPECT_EQ(be32(bytes, 78), appInfoAt + 303);                 // first record
    // Flags and category share one byte, so the category must stay clear of the flag bits.
    EXPECT_EQ(bytes[78 + 4], kRecDirty | kRecSecret | 4);         // flags and category
    EXPECT_EQ(bytes[78 + 5], 0x12);
    EXPECT_EQ(bytes[78 + 7], 0x56);
    // The second entry starts at 78 + 8 = 86, and its attribute byte follows the four offset
    // bytes, at 90.
    EXPECT_EQ(bytes[78 + 8 + 4], kRecDeleted | kRecArchived);
    // 104 + 303 + 3 + 1 = 411: the third record adds an entry but no data.
    EXPECT_EQ(bytes.size(), appInfoAt + 303 + 3 + 1);
}

TEST(PdbFile, DamagedFilesAreRefusedWithAReasonAndLeaveTheCallersDatabaseAlone) {
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(Serialise(sample(), &good));
    // Takes the vector by value, so good stays intact and each case carries a single kind of
    // damage. The shift runs 24, 16, 8, 0, which stores the highest byte first.
    auto set32 = [](std::vector<std::uint8_t> b, size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        Error error;
    };
    std::vector<std::uint8_t> noTerminator = good;
    // Fills the whole 32-byte name field, leaving no zero in it.
    std::memset(noTerminator.data(), 'A', 32);
    std::vector<std::uint8_t> resource = good;
    resource[33] |= kAttrResourceDb;
    std::vector<std::uint8_t> manyRecords = good;
    // Only the high byte of the count changes: 0x7F03 is 32,515 entries of 8 bytes, against a file
    // of 411 bytes.
    manyRecords[76] = 0x7F;  // a list far longer than the file
    std::vector<std::uint8_t> dupId = good;
    // Gives the second record the ID 0x123456, which the first one already has.
    dupId[78 + 8 + 5] = 0x12, dupId[78 + 8 + 6] = 0x34, dupId[78 + 8 + 7] = 0x56;
    // The last record runs to the end of the file: one byte more than a handheld's record holds
    // is a damaged file (what the handheld refuses to write), not a full one.
    std::vector<std::uint8_t> hugeRecord = good;
    // The third entry, at 78 + 16, holds the offset of the last record, so the new size makes that
    // record exactly one byte too long.
    hugeRecord.resize(be32(good, 78 + 16) + kMaxRecordSize + 1, 'x');
    // The expected error depends on where an offset lands: 150 for the second record lies inside
    // the file but before the first record's 407, so it is BadOffsets, while 0x7FFFFFFF lies
    // beyond the end and is Truncated. The header cut at 77 bytes is one short of the full 78.
    const Case cases[] = {
        {"empty", {}, Error::Truncated},
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 77), Error::Truncated},
        {"name without terminator", noTerminator, Error::BadHeader},
        {"resource database", resource, Error::BadHeader},
        {"chained list", set32(good, 72, 1), Error::BadHeader},
        {"record list past end", manyRecords, Error::Truncated},
        {"record inside the header", set32(good, 78, 10), Error::BadOffsets},
        {"record past end", set32(good, 78 + 16, 0x7FFFFFFF), Error::Truncated},
        {"records out of order", set32(good, 78 + 8, 150), Error::BadOffsets},
        {"app info past the records", set32(good, 52, static_cast<std::uint32_t>(good.size() - 1)), Error::BadOffsets},
        {"duplicate unique ID", dupId, Error::DuplicateId},
        {"record larger than a handheld holds", hugeRecord, Error::BadOffsets},
    };
    for (const Case& c : cases) {
        Database db;
        // A marker that Parse would overwrite if it filled the caller's database before finishing
        // its checks.
        db.name = "untouched";
        Result r = Parse(c.bytes, &db);
        EXPECT_EQ(r.error, c.error) << c.what << ": " << r.message;
        EXPECT_FALSE(r.message.empty()) << c.what;
        EXPECT_EQ(db.name, "untouched") << c.what;
    }
}

TEST(PdbFile, WhatTheFormatCannotHoldIsRefusedBeforeWriting) {
    Database db = sample();
    // 32 characters fill the name field and leave no room for the terminating zero.
    db.name = std::string(32, 'n');
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(Serialise(db, &bytes).error, Error::BadHeader);
    // Each case starts again from the sample, so the error can only come from the one value
    // changed after it.
    db = sample();
    db.records[0].data.assign(kMaxRecordSize + 1, 0);
    EXPECT_EQ(Serialise(db, &bytes).error, Error::TooLarge);
    db = sample();
    db.records[1].uniqueId = db.records[0].uniqueId;
    EXPECT_EQ(Serialise(db, &bytes).error, Error::DuplicateId);
    db = sample();
    // One more than 0xFFFFFF, the largest ID that 24 bits hold.
    db.records[0].uniqueId = 0x1000000;
    EXPECT_EQ(Serialise(db, &bytes).error, Error::BadHeader);
}

TEST(PdbFile, AFailedWriteLeavesTheOldFileWhole) {
    wytest::TempDir dir;
    const std::string path = dir.file("MailDB.pdb");
    ASSERT_TRUE(Write(path, sample()));
    const std::string before = wytest::readFile(path);
    Database changed = sample();
    // The new content differs clearly from the old, so a file replaced even in part would fail the
    // comparison.
    changed.records.clear();
    // Fails the write, the sync and the rename in turn; even at the rename, the last step, the old
    // file must still be there byte for byte.
    for (WORD op : {WORD(FILE_OP_WRITE), WORD(FILE_OP_SYNC), WORD(FILE_OP_RENAME)}) {
        EngTestFailFile(op, 1, 1, FILE_FAULT_DISK_FULL, nullptr);
        Result r = Write(path, changed);
        EngTestClearFileFailures();
        EXPECT_EQ(r.error, Error::Io) << op;
        EXPECT_EQ(wytest::readFile(path), before) << op;
    }
    Database back;
    ASSERT_TRUE(Read(path, &back));
    EXPECT_EQ(back.records.size(), 3u);
    // A file that does not exist has its own error, apart from the Io of a failed operation.
    EXPECT_EQ(Read(dir.file("none.pdb"), &back).error, Error::NotFound);
}

TEST(PdbFile, CategoryBlockKeepsWhatFollowsIt) {
    // Longer than the category block and filled with a marker, so that a write past the block's
    // end shows.
    std::vector<std::uint8_t> block(300, 0xEE);
    Categories c;
    // Sets the highest and the lowest bit, so the two bytes checked below, 0x80 and 0x01, also
    // prove the byte order.
    c.renamed = 0x8001;
    c.names[0] = "Inbox";
    c.names[15] = "A name longer than fifteen";
    c.ids[0] = 0;
    c.ids[15] = 0x90;
    c.lastUniqueId = 0x90;
    WriteCategories(c, &block);
    EXPECT_EQ(block[0], 0x80);
    EXPECT_EQ(block[1], 0x01);
    // The IDs follow the two bytes of renamed bits and 16 names of 16 bytes: 2 + 256 = 258, which
    // puts the last ID at 273.
    EXPECT_EQ(block[258 + 15], 0x90);
    // The first byte after the block, which must keep its marker.
    EXPECT_EQ(block[276], 0xEE);
    EXPECT_EQ(block[299], 0xEE);
    Categories back;
    ASSERT_TRUE(ReadCategories(block, &back));
    EXPECT_EQ(back.renamed, 0x8001);
    EXPECT_EQ(back.names[0], "Inbox");
    EXPECT_EQ(back.names[15], "A name longer t");  // 15 bytes and a zero
    EXPECT_EQ(back.names[1], "");
    // One byte short of a whole block, so it is refused.
    EXPECT_FALSE(ReadCategories(std::vector<std::uint8_t>(275), &back));
    std::vector<std::uint8_t> empty;
    // A block that is too small is grown to the full size rather than refused.
    WriteCategories(c, &empty);
    EXPECT_EQ(empty.size(), kCategoryBlockSize);
}

// A header that counts fewer records than its list holds: every record is read, and the notice
// says so; the Sync Manager logs it and writes the right count back.
TEST(PdbFile, AHeaderCountingTooFewRecordsLosesNone) {
    wytest::TempDir dir;
    const std::string path = dir.file("MailDB.pdb");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Serialise(sample(), &bytes));
    for (std::uint8_t counted : {0, 1, 2}) {
        std::vector<std::uint8_t> damaged = bytes;
        // The low byte of the count; the high byte at 76 is already zero, so the header now counts
        // 0, 1 or 2 records.
        damaged[77] = counted;
        Database db;
        Result r = Parse(damaged, &db);
        ASSERT_TRUE(r) << r.message;
        EXPECT_EQ(db.records.size(), 3u) << int(counted);
        EXPECT_EQ(db.records[0].data, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
        EXPECT_EQ(db.records[1].data, std::vector<std::uint8_t>{'x'});
        // Parse succeeds here, so the notice is the only sign of the wrong count.
        EXPECT_EQ(r.notice, "the header counts " + std::to_string(counted) + " records but the record list holds 3; all 3 were read");
    }
    Database db;
    Result r = Parse(bytes, &db);
    // With the right count there is nothing to report.
    EXPECT_TRUE(r.notice.empty());
}
