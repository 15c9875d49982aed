// Options of creating and replicating databases, and replication statistics: defaults, the flag
// bits each setter changes, refusals that change nothing, and copies.
#include "dbfixture.h"
#include "wylibtest.h"

#include <cstring>

// Checks that option setters change exactly the bits they should, that refused values leave an
// object as it was, and how copies differ from their source. The access struct hands the tests the
// raw flag words and the byte limit, and builds statistics from a raw record, so public getters
// can be compared with the underlying bits and bytes. Creation options and statistics are tested
// on their own, while the replication option tests run on a session fixture. Within a test the
// order matters, because one object often carries its state from step to step.
struct WYOptionsTestAccess {
    static unsigned long copyFlags(const WYCreateDatabaseOptions& o) { return o.GetCopyFlags(); }
    static unsigned short createFlags(const WYCreateDatabaseOptions& o) { return o.GetCreateFlags(); }
    static unsigned long sizeInBytes(const WYCreateDatabaseOptions& o) { return o.GetSizeLimitInBytes(); }
    static unsigned long flags(const WYReplicationOptions& o) { return o.GetFlags(); }
    static WYReplicationStatistics statistics(const unsigned char* record) { return WYReplicationStatistics(record); }
};

namespace {

using Access = WYOptionsTestAccess;

class OptionsTest : public wytest::SessionTest {};

// Stores the value least significant byte first, whatever the machine's own byte order: 0x1234
// becomes 34 12 00 00. The record must have four bytes from the offset on, as nothing is checked
// here.
void putWord(unsigned char* record, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

TEST(CreateDatabaseOptions, DefaultsAndFlagSetters) {
    WYCreateDatabaseOptions o;
    EXPECT_EQ(o.GetClassID(), WYCLASSID_WYCREATEDATABASEOPTIONS);
    EXPECT_EQ(o.GetCopyACL(), 1);
    EXPECT_EQ(o.GetCreateFTIndex(), 0);
    EXPECT_EQ(o.GetInheritDesign(), 1);
    EXPECT_EQ(o.GetOverwriteExistingFile(), 0);
    EXPECT_EQ(o.GetCopyDesignOnly(), 0);
    EXPECT_EQ(o.GetPreserveNoteModifiedTime(), 0);
    EXPECT_EQ(o.GetLocalEncryption(), WYLOCALENCRYPTION_NONE);
    EXPECT_EQ(o.GetSizeLimitInMB(), 0UL);
    // The single bit 0x20 says "no full-text index", so a fresh object does not have an all-zero
    // word.
    EXPECT_EQ(Access::copyFlags(o), 0x20UL);
    EXPECT_EQ(Access::createFlags(o), 0);

    // Copy flags: the ACL and full-text bits are "not" bits; preserving times sets 0x200.
    o.SetCopyACL(0);
    // Any nonzero argument counts as true: 7 is read back as 1 below.
    o.SetCreateFTIndex(7);
    o.SetPreserveNoteModifiedTime(1);
    // From 0x20, refusing the ACL adds 0x10, asking for the index removes 0x20, and keeping the
    // times adds 0x200, which gives 0x210.
    EXPECT_EQ(Access::copyFlags(o), 0x210UL);
    EXPECT_EQ(o.GetCopyACL(), 0);
    EXPECT_EQ(o.GetCreateFTIndex(), 1);
    EXPECT_EQ(o.GetPreserveNoteModifiedTime(), 1);
    o.SetOverwriteExistingFile(5);
    o.SetCopyDesignOnly(1);
    o.SetInheritDesign(0);
    EXPECT_EQ(o.GetOverwriteExistingFile(), 1);
    EXPECT_EQ(o.GetCopyDesignOnly(), 1);
    EXPECT_EQ(o.GetInheritDesign(), 0);

    // Copies take every field.
    WYCreateDatabaseOptions copy(o);
    // Still 0x210 after the three setters above: overwriting, design only and design inheritance
    // are not kept in this word.
    EXPECT_EQ(Access::copyFlags(copy), 0x210UL);
    EXPECT_EQ(copy.GetOverwriteExistingFile(), 1);
    WYCreateDatabaseOptions assigned;
    assigned = o;
    EXPECT_EQ(assigned.GetCopyDesignOnly(), 1);
    EXPECT_EQ(assigned.GetInheritDesign(), 0);
}

TEST(CreateDatabaseOptions, EncryptionAndSizeLimit) {
    WYCreateDatabaseOptions o;
    ASSERT_EQ(o.SetLocalEncryption(WYLOCALENCRYPTION_SIMPLE), 0UL);
    // The mask 0x1C0 picks out the encryption bits and hides the default 0x20.
    EXPECT_EQ(Access::copyFlags(o) & 0x1C0, 0x40UL);
    ASSERT_EQ(o.SetLocalEncryption(WYLOCALENCRYPTION_STRONG), 0UL);
    // The new level replaces the old one: 0x40 is gone, not combined with 0x100.
    EXPECT_EQ(Access::copyFlags(o) & 0x1C0, 0x100UL);
    // Encryption also shows in the create flags, as bit 1, so both words must change together.
    EXPECT_EQ(Access::createFlags(o) & 1, 1);
    EXPECT_EQ(o.GetLocalEncryption(), WYLOCALENCRYPTION_STRONG);
    // A level outside 0 to 3 changes nothing.
    EXPECT_EQ(o.SetLocalEncryption(static_cast<WYLOCALENCRYPTION>(4)), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(o.SetLocalEncryption(static_cast<WYLOCALENCRYPTION>(-1)), WYERR_INVALID_PARAMETER);
    // 0x100 for the strong level plus the untouched default 0x20.
    EXPECT_EQ(Access::copyFlags(o), 0x120UL);
    EXPECT_EQ(o.GetLocalEncryption(), WYLOCALENCRYPTION_STRONG);
    ASSERT_EQ(o.SetLocalEncryption(WYLOCALENCRYPTION_NONE), 0UL);
    EXPECT_EQ(Access::copyFlags(o), 0x20UL);
    EXPECT_EQ(Access::createFlags(o), 0);

    ASSERT_EQ(o.SetSizeLimitInMB(10), 0UL);
    // A nonzero limit sets bit 4. Bit 1 is clear because encryption was taken back just before.
    EXPECT_EQ(Access::createFlags(o), 4);
    EXPECT_EQ(Access::sizeInBytes(o), 10UL << 20);
    // 4096 megabytes is the largest limit; in 32-bit bytes it becomes the largest count, not 0.
    ASSERT_EQ(o.SetSizeLimitInMB(4096), 0UL);
    EXPECT_EQ(Access::sizeInBytes(o), 0xFFFFFFFFUL);
    EXPECT_EQ(o.SetSizeLimitInMB(4097), WYERR_OUT_OF_RANGE);
    // The limit in megabytes is still 4096, neither capped like the byte count nor replaced by the
    // refused 4097.
    EXPECT_EQ(o.GetSizeLimitInMB(), 4096UL);
    {
        // While this object lives the refusals arrive as exceptions with the same codes. The block
        // ends before the next call, whose status is read as a return value.
        ThrowAll on;
        EXPECT_EQ(thrownBy([&] { o.SetSizeLimitInMB(5000); }), WYERR_OUT_OF_RANGE);
        EXPECT_EQ(thrownBy([&] { o.SetLocalEncryption(static_cast<WYLOCALENCRYPTION>(9)); }), WYERR_INVALID_PARAMETER);
    }
    // Zero means no limit, so bit 4 goes away again.
    ASSERT_EQ(o.SetSizeLimitInMB(0), 0UL);
    EXPECT_EQ(Access::createFlags(o), 0);
}

TEST_F(OptionsTest, ReplicationOptionDefaultsAndSetters) {
    WYReplicationOptions o;
    EXPECT_EQ(o.GetClassID(), WYCLASSID_WYREPLICATIONOPTIONS);
    // The default is a sum: 1 receives, 2 sends, 4 and 0x400 choose the file types, 0x40 closes
    // the session and 0x4000 is medium priority.
    EXPECT_EQ(Access::flags(o), 0x4447UL);
    EXPECT_EQ(o.GetDirection(), WYREPLICATIONDIRECTION_BOTH);
    EXPECT_EQ(o.GetFileType(), WYREPLICATIONFILETYPE_ALL);
    EXPECT_EQ(o.GetCloseSession(), 1);
    EXPECT_EQ(o.GetPriority(), WYREPLICATIONPRIORITY_MEDIUM);
    EXPECT_EQ(o.GetPort().GetBufLength(), 0UL);
    EXPECT_EQ(o.GetFileList().GetCount(), 0UL);

    // The lambdas capture nothing, so they convert to this plain function pointer.
    struct Case {
        unsigned long (*set)(WYReplicationOptions&);
        unsigned long flags;
        unsigned long status;
    };
    // Each expected word is the default with one setting changed. Receiving only drops bit 2,
    // giving 0x4445, and low priority has no bit of its own, giving 0x0447.
    const Case cases[] = {
        {[](WYReplicationOptions& r) { return r.SetDirection(WYREPLICATIONDIRECTION_RECEIVE); }, 0x4445, 0},
        {[](WYReplicationOptions& r) { return r.SetDirection(WYREPLICATIONDIRECTION_SEND); }, 0x4446, 0},
        {[](WYReplicationOptions& r) { return r.SetFileType(WYREPLICATIONFILETYPE_NONE); }, 0x4043, 0},
        {[](WYReplicationOptions& r) { return r.SetFileType(WYREPLICATIONFILETYPE_DATABASES); }, 0x4047, 0},
        {[](WYReplicationOptions& r) { return r.SetFileType(WYREPLICATIONFILETYPE_TEMPLATES); }, 0x4443, 0},
        {[](WYReplicationOptions& r) { return r.SetPriority(WYREPLICATIONPRIORITY_HIGH); }, 0x8447, 0},
        {[](WYReplicationOptions& r) { return r.SetPriority(WYREPLICATIONPRIORITY_LOW); }, 0x0447, 0},
        {[](WYReplicationOptions& r) {
             r.SetCloseSession(0);
             // Supplies the status that the common signature asks for.
             return 0UL;
         },
         0x4407, 0},
        // Refused values and negative values change nothing.
        {[](WYReplicationOptions& r) { return r.SetDirection(static_cast<WYREPLICATIONDIRECTION>(3)); }, 0x4447,
         WYERR_INVALID_PARAMETER},
        {[](WYReplicationOptions& r) { return r.SetFileType(static_cast<WYREPLICATIONFILETYPE>(4)); }, 0x4447,
         WYERR_INVALID_PARAMETER},
        {[](WYReplicationOptions& r) { return r.SetDirection(static_cast<WYREPLICATIONDIRECTION>(-1)); }, 0x4447, 0},
        {[](WYReplicationOptions& r) { return r.SetFileType(static_cast<WYREPLICATIONFILETYPE>(-2)); }, 0x4447, 0},
    };
    // A fresh object for each case keeps changes from adding up. Too large a value returns an
    // error, while a negative one returns 0, though both leave 0x4447.
    for (const Case& c : cases) {
        WYReplicationOptions r;
        EXPECT_EQ(c.set(r), c.status);
        EXPECT_EQ(Access::flags(r), c.flags);
    }
    // Direction and file type read back what was set.
    WYReplicationOptions back;
    back.SetDirection(WYREPLICATIONDIRECTION_RECEIVE);
    back.SetFileType(WYREPLICATIONFILETYPE_TEMPLATES);
    EXPECT_EQ(back.GetDirection(), WYREPLICATIONDIRECTION_RECEIVE);
    EXPECT_EQ(back.GetFileType(), WYREPLICATIONFILETYPE_TEMPLATES);
    EXPECT_EQ(o.SetDirection(static_cast<WYREPLICATIONDIRECTION>(3)), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(o.SetFileType(static_cast<WYREPLICATIONFILETYPE>(4)), WYERR_INVALID_PARAMETER);

    WYReplicationOptions low;
    low.SetPriority(WYREPLICATIONPRIORITY_LOW);
    EXPECT_EQ(low.GetPriority(), WYREPLICATIONPRIORITY_LOW);
    // Unlike direction and file type, a bad priority throws here without any throwing mode
    // switched on. Starting from low rather than the default shows that the old value survives.
    EXPECT_EQ(wytest::thrown([&] { low.SetPriority(static_cast<WYREPLICATIONPRIORITY>(0x1000)); }),
              WYERR_ASSERTION_FAILED);
    EXPECT_EQ(low.GetPriority(), WYREPLICATIONPRIORITY_LOW);
}

TEST_F(OptionsTest, ReplicationOptionCopiesLeaveThePortBehind) {
    WYReplicationOptions o;
    WYText files;
    files << WYString("a.qsf") << WYString("b.qsf");
    ASSERT_EQ(o.SetFileList(files), 0UL);
    ASSERT_EQ(o.SetPort(WYString("TCPIP")), 0UL);
    // Moves the flags away from their default, so that the comparison below cannot pass on an
    // object that copied nothing.
    o.SetDirection(WYREPLICATIONDIRECTION_SEND);

    WYReplicationOptions copy(o);
    EXPECT_EQ(copy.GetPort().GetBufLength(), 0UL);
    EXPECT_EQ(Access::flags(copy), Access::flags(o));
    ASSERT_EQ(copy.GetFileList().GetCount(), 2UL);
    EXPECT_EQ(wytest::bytesOf(copy.GetFileList()[1]), "b.qsf");

    WYReplicationOptions assigned;
    // Assignment keeps the target's own port: it is neither emptied nor overwritten with "TCPIP".
    assigned.SetPort(WYString("X25"));
    assigned = o;
    EXPECT_EQ(wytest::bytesOf(assigned.GetPort()), "X25");
    EXPECT_EQ(assigned.GetDirection(), WYREPLICATIONDIRECTION_SEND);
    EXPECT_EQ(assigned.GetFileList().GetCount(), 2UL);
}

TEST(ReplicationStatistics, CountsComeFromTheirWordsOfTheRecord) {
    WYReplicationStatistics empty;
    EXPECT_EQ(empty.GetStubsInitialized() + empty.GetTotalUnreadExchanges() + empty.GetNumberOfErrors() +
                  empty.GetLastError() + empty.GetReceivedStatistics().GetTotalFiles() +
                  empty.GetSentStatistics().GetNumberOfErrors(),
              0UL);
    EXPECT_EQ(empty.GetClassID(), WYCLASSID_WYREPLICATIONSTATISTICS);

    // The layout is 32 bytes received, 32 sent, three four-byte counts and a two-byte last error:
    // 64 + 12 + 2 = 78.
    unsigned char record[78] = {};
    for (std::uint32_t w = 0; w < 8; ++w) {
        // Each value names its word, so a getter reading the wrong place is caught: 102 can only
        // be received word 2, at byte 8.
        putWord(record, w * 4, 100 + w);       // received
        putWord(record, 32 + w * 4, 200 + w);  // sent
    }
    putWord(record, 64, 7);
    putWord(record, 68, 8);
    putWord(record, 72, 9);
    // The last error is only two bytes, low byte first, hence 0x1234 below.
    record[76] = 0x34;
    record[77] = 0x12;
    const WYReplicationStatistics s = Access::statistics(record);
    const WYReplicationFileStatistics in = s.GetReceivedStatistics();
    EXPECT_EQ(in.GetClassID(), WYCLASSID_WYREPLICATIONFILESTATISTICS);
    EXPECT_EQ(in.GetTotalFiles(), 100UL);
    EXPECT_EQ(in.GetPendrelAdded(), 102UL);
    EXPECT_EQ(in.GetPendrelDeleted(), 103UL);
    EXPECT_EQ(in.GetFailures(), 106UL);
    EXPECT_EQ(in.GetNumberOfErrors(), 107UL);
    const WYReplicationFileStatistics out = s.GetSentStatistics();
    EXPECT_EQ(out.GetTotalFiles(), 200UL);
    // Sent word 3, at byte 32 + 12 = 44.
    EXPECT_EQ(out.GetPendrelDeleted(), 203UL);
    EXPECT_EQ(s.GetStubsInitialized(), 7UL);
    EXPECT_EQ(s.GetTotalUnreadExchanges(), 8UL);
    EXPECT_EQ(s.GetNumberOfErrors(), 9UL);
    EXPECT_EQ(s.GetLastError(), 0x1234UL);
    WYReplicationStatistics copy;
    copy = s;
    // Assignment carries the nested counts too: 206 is sent word 6.
    EXPECT_EQ(copy.GetSentStatistics().GetFailures(), 206UL);
}
