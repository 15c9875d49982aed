// Replication options (direction, file types, priority, port, close session, file list) in the
// form of the engine's option word, and the statistics of a replication.
#include "wynoteint.h"
#include "wyreplication.h"

#include <cstring>

namespace {

// Packs replication choices into the bits of one word, Flags, and decodes counters from
// fixed-layout byte records. Each flag setter touches only its own bits, so the options in the
// word don't disturb one another; the file list and port are held apart from it. The statistics
// classes copy a raw record when constructed and decode it when a getter asks, so they don't need
// the source buffer afterwards. WYReplicationStatistics carries two one-direction records at its
// front and hands them out as WYReplicationFileStatistics copies.
constexpr const char* kModule = "wyrepopt";

// The sum of the bits 0x4000, 0x0400, 0x0040, 0x0004, 0x0002 and 0x0001 below: medium priority,
// templates and databases, close session, send and receive.
constexpr std::uint32_t kDefaultFlags = 0x4447;
constexpr std::uint32_t kReceive = 0x0001;
constexpr std::uint32_t kSend = 0x0002;
constexpr std::uint32_t kDatabases = 0x0004;
constexpr std::uint32_t kTemplates = 0x0400;
constexpr std::uint32_t kCloseSession = 0x0040;
// Low priority has no bit of its own; it is the state in which neither kMedium nor kHigh is set.
constexpr std::uint32_t kMedium = 0x4000;
constexpr std::uint32_t kHigh = 0x8000;

// A little-endian 32-bit count of a statistics record.
unsigned long countAt(const unsigned char* record, std::size_t offset) {
    // Builds the number byte by byte, so neither alignment nor the machine's byte order matters.
    // Each byte is widened before its shift, as a high byte of 0x80 or more would not fit a signed
    // int. The bytes 01 02 00 00 give 513.
    return static_cast<unsigned long>(record[offset]) | static_cast<unsigned long>(record[offset + 1]) << 8 |
           static_cast<unsigned long>(record[offset + 2]) << 16 | static_cast<unsigned long>(record[offset + 3]) << 24;
}

}  // namespace

// ---- Options ----------------------------------------------------------------------------------

WYReplicationOptions::WYReplicationOptions() : Flags(kDefaultFlags) {}

WYReplicationOptions::WYReplicationOptions(const WYReplicationOptions& other)
    : WYPendrelClass(other), Flags(kDefaultFlags) {
    // Overwrites the default flags set in the initializer list with those of the other object.
    CopyOpts(other);
}

WYReplicationOptions& WYReplicationOptions::operator=(const WYReplicationOptions& other) {
    if (this == &other) return *this;
    WYPendrelClass::operator=(other);
    CopyOpts(other);
    return *this;
}

WYReplicationOptions::~WYReplicationOptions() = default;

WYCLASSID WYReplicationOptions::GetClassID() const { return WYCLASSID_WYREPLICATIONOPTIONS; }

void WYReplicationOptions::CopyOpts(const WYReplicationOptions& other) {
    FileList = other.FileList;
    Flags = other.Flags;
}

int WYReplicationOptions::GetCloseSession() const { return (Flags & kCloseSession) ? 1 : 0; }

void WYReplicationOptions::SetCloseSession(int flag) {
    if (flag)
        Flags |= kCloseSession;
    else
        Flags &= ~kCloseSession;
}

WYREPLICATIONDIRECTION WYReplicationOptions::GetDirection() const {
    // Masks out the other options so that only the two direction bits are compared. Both bits set
    // and neither bit set each fall to the default and read as both directions.
    switch (Flags & (kReceive | kSend)) {
        case kReceive:
            return WYREPLICATIONDIRECTION_RECEIVE;
        case kSend:
            return WYREPLICATIONDIRECTION_SEND;
        default:
            return WYREPLICATIONDIRECTION_BOTH;
    }
}

unsigned long WYReplicationOptions::SetDirection(WYREPLICATIONDIRECTION direction) {
    const auto value = static_cast<std::int32_t>(direction);
    // The two range tests keep the value within the three-entry table below. Too large a value is
    // refused with a status; a negative one returns 0 and leaves Flags as it was.
    if (value >= 3) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (value < 0) return 0;
    static constexpr std::uint32_t kBits[] = {kReceive | kSend, kReceive, kSend};
    // Clears both direction bits before adding the new ones; without that, going from both to one
    // direction would change nothing. Value 2 turns the default 0x4447 into 0x4446.
    Flags = (Flags & ~(kReceive | kSend)) | kBits[value];
    return 0;
}

WYREPLICATIONFILETYPE WYReplicationOptions::GetFileType() const {
    // The two bits are independent, so having both is tested first; otherwise it would be reported
    // as only one of the types.
    const bool databases = (Flags & kDatabases) != 0;
    const bool templates = (Flags & kTemplates) != 0;
    if (databases && templates) return WYREPLICATIONFILETYPE_ALL;
    if (templates) return WYREPLICATIONFILETYPE_TEMPLATES;
    if (databases) return WYREPLICATIONFILETYPE_DATABASES;
    return WYREPLICATIONFILETYPE_NONE;
}

unsigned long WYReplicationOptions::SetFileType(WYREPLICATIONFILETYPE fileType) {
    const auto value = static_cast<std::int32_t>(fileType);
    // As in SetDirection, the tests bound the table index: 4 and above are refused, and negative
    // values return 0 without a change.
    if (value >= 4) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (value < 0) return 0;
    static constexpr std::uint32_t kBits[] = {0, kDatabases, kTemplates, kDatabases | kTemplates};
    // Value 0 only clears the two bits, which GetFileType reports as none. Value 1 turns the
    // default 0x4447 into 0x4047, dropping templates and keeping databases.
    Flags = (Flags & ~(kDatabases | kTemplates)) | kBits[value];
    return 0;
}

WYREPLICATIONPRIORITY WYReplicationOptions::GetPriority() const {
    // High is tested first, so it wins if both priority bits are set.
    if (Flags & kHigh) return WYREPLICATIONPRIORITY_HIGH;
    if (Flags & kMedium) return WYREPLICATIONPRIORITY_MEDIUM;
    return WYREPLICATIONPRIORITY_LOW;
}

unsigned long WYReplicationOptions::SetPriority(WYREPLICATIONPRIORITY priority) {
    WY_ASSERT_TEXT(priority == WYREPLICATIONPRIORITY_HIGH || priority == WYREPLICATIONPRIORITY_LOW ||
                       priority == WYREPLICATIONPRIORITY_MEDIUM,
                   "(priority == WYREPLICATIONPRIORITY_HIGH) || (priority == WYREPLICATIONPRIORITY_LOW) || "
                   "(priority == WYREPLICATIONPRIORITY_MEDIUM)",
                   kModule);
    // Both bits are cleared first, since low priority is stored as neither. Setting high on the
    // default 0x4447 gives 0x8447.
    Flags &= ~(kMedium | kHigh);
    if (priority == WYREPLICATIONPRIORITY_MEDIUM) Flags |= kMedium;
    if (priority == WYREPLICATIONPRIORITY_HIGH) Flags |= kHigh;
    return 0;
}

WYText WYReplicationOptions::GetFileList() const { return FileList; }

unsigned long WYReplicationOptions::SetFileList(const WYText& files) {
    FileList = files;
    return 0;
}

WYString WYReplicationOptions::GetPort() const { return Port; }

unsigned long WYReplicationOptions::SetPort(const WYString& port) {
    Port = port;
    return 0;
}

// ---- Statistics of one direction ----------------------------------------------------------

WYReplicationFileStatistics::WYReplicationFileStatistics() { std::memset(Record, 0, sizeof Record); }

// Copies sizeof Record bytes, so record must point to at least that many; null is not handled.
WYReplicationFileStatistics::WYReplicationFileStatistics(const void* record) {
    std::memcpy(Record, record, sizeof Record);
}

WYReplicationFileStatistics::WYReplicationFileStatistics(const WYReplicationFileStatistics& other)
    : WYPendrelClass(other) {
    std::memcpy(Record, other.Record, sizeof Record);
}

WYReplicationFileStatistics& WYReplicationFileStatistics::operator=(const WYReplicationFileStatistics& other) {
    if (this == &other) return *this;
    WYPendrelClass::operator=(other);
    std::memcpy(Record, other.Record, sizeof Record);
    return *this;
}

WYReplicationFileStatistics::~WYReplicationFileStatistics() = default;

WYCLASSID WYReplicationFileStatistics::GetClassID() const { return WYCLASSID_WYREPLICATIONFILESTATISTICS; }

// The record is an array of 4-byte little-endian counts, so word 3, for instance, starts at byte
// 12.
unsigned long WYReplicationFileStatistics::Word(std::size_t index) const { return countAt(Record, index * 4); }

// Words 1, 4 and 5 of the record are not read.
unsigned long WYReplicationFileStatistics::GetTotalFiles() const { return Word(0); }
unsigned long WYReplicationFileStatistics::GetPendrelAdded() const { return Word(2); }
unsigned long WYReplicationFileStatistics::GetPendrelDeleted() const { return Word(3); }
unsigned long WYReplicationFileStatistics::GetFailures() const { return Word(6); }
unsigned long WYReplicationFileStatistics::GetNumberOfErrors() const { return Word(7); }

// ---- Statistics of a replication ------------------------------------------------------------

namespace {
// Offsets within the whole record: the received part comes first, then the sent part, then the
// shared counts. With the total of 78 checked below, a one-direction record is 32 bytes, which
// puts these at 0, 32, 64, 68, 72 and 76.
constexpr std::size_t kReceived = 0;
constexpr std::size_t kSent = WYReplicationFileStatistics::kRecordSize;
constexpr std::size_t kStubs = 2 * WYReplicationFileStatistics::kRecordSize;
constexpr std::size_t kUnread = kStubs + 4;
constexpr std::size_t kErrors = kUnread + 4;
constexpr std::size_t kLastError = kErrors + 4;
// Stops the build if the sizes no longer add up. The 2 is the width of the last error, which is a
// 16-bit field unlike the counts.
static_assert(kLastError + 2 == WYReplicationStatistics::kRecordSize, "78-byte statistics record");
}  // namespace

WYReplicationStatistics::WYReplicationStatistics() { std::memset(Record, 0, sizeof Record); }

WYReplicationStatistics::WYReplicationStatistics(const void* record) { std::memcpy(Record, record, sizeof Record); }

WYReplicationStatistics::WYReplicationStatistics(const WYReplicationStatistics& other) : WYPendrelClass(other) {
    std::memcpy(Record, other.Record, sizeof Record);
}

WYReplicationStatistics& WYReplicationStatistics::operator=(const WYReplicationStatistics& other) {
    if (this == &other) return *this;
    WYPendrelClass::operator=(other);
    std::memcpy(Record, other.Record, sizeof Record);
    return *this;
}

WYReplicationStatistics::~WYReplicationStatistics() = default;

WYCLASSID WYReplicationStatistics::GetClassID() const { return WYCLASSID_WYREPLICATIONSTATISTICS; }

WYReplicationFileStatistics WYReplicationStatistics::GetReceivedStatistics() const {
    // The part is copied into the returned object, so it stays valid after this one is gone.
    return WYReplicationFileStatistics(Record + kReceived);
}

WYReplicationFileStatistics WYReplicationStatistics::GetSentStatistics() const {
    return WYReplicationFileStatistics(Record + kSent);
}

unsigned long WYReplicationStatistics::GetStubsInitialized() const { return countAt(Record, kStubs); }
unsigned long WYReplicationStatistics::GetTotalUnreadExchanges() const { return countAt(Record, kUnread); }
unsigned long WYReplicationStatistics::GetNumberOfErrors() const { return countAt(Record, kErrors); }

unsigned long WYReplicationStatistics::GetLastError() const {
    // Reads two bytes only; countAt would take four and run past the end of the 78-byte record.
    return static_cast<unsigned long>(Record[kLastError]) | static_cast<unsigned long>(Record[kLastError + 1]) << 8;
}
