// wyreplication.h - the options of replicating with a server and the statistics of a
// replication.
#ifndef WYREPLICATION_H
#define WYREPLICATION_H

#include "wycommon.h"
#include "wydatabase.h"
#include "wystring.h"
#include "wytext.h"

class WYDatabaseArray;

// Which way changes move: both ways, only received from the server, only sent to it.
enum WYREPLICATIONDIRECTION {
    WYREPLICATIONDIRECTION_BOTH = 0,
    WYREPLICATIONDIRECTION_RECEIVE = 1,
    WYREPLICATIONDIRECTION_SEND = 2
};

// Which kinds of database file replicate.
enum WYREPLICATIONFILETYPE {
    WYREPLICATIONFILETYPE_NONE = 0,
    WYREPLICATIONFILETYPE_DATABASES = 1,
    WYREPLICATIONFILETYPE_TEMPLATES = 2,
    WYREPLICATIONFILETYPE_ALL = 3
};

// How to replicate: direction, file types, priority, port, the close-session setting and
// optionally the files, held in the option word and file list of the engine's replication call.
// Default: both directions, every file type, close session, medium priority, no port, no files
// named (every database that has a replica on the server).
// WYPendrelSession::Replicate takes them.
class WYAPI WYReplicationOptions : public WYPendrelClass {
public:
    // Both directions, every file type, close session, medium priority, no port, no files.
    WYReplicationOptions();
    // Copies share the file list and take the flags; the port is not copied (a copy starts
    // without one, an assignment keeps the target's).
    // @{
    WYReplicationOptions(const WYReplicationOptions& other);
    WYReplicationOptions& operator=(const WYReplicationOptions& other);
    // @}
    // Nothing to free beyond the members.
    ~WYReplicationOptions() override;
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYREPLICATIONOPTIONS.

    // 1 when the session to the server is closed after the replication, else 0.
    int GetCloseSession() const;
    // Closes the session to the server after the replication (nonzero) or keeps it (0).
    void SetCloseSession(int flag);
    // Which way changes move.
    WYREPLICATIONDIRECTION GetDirection() const;
    // Sets which way changes move: 3 or more gives WYERR_INVALID_PARAMETER (0xC0000019); a
    // negative value changes nothing.
    unsigned long SetDirection(WYREPLICATIONDIRECTION direction);
    // Which kinds of database file replicate.
    WYREPLICATIONFILETYPE GetFileType() const;
    // Sets which kinds of file replicate: 4 or more gives WYERR_INVALID_PARAMETER; a negative
    // value changes nothing.
    unsigned long SetFileType(WYREPLICATIONFILETYPE fileType);
    // The priority of the databases that replicate.
    WYREPLICATIONPRIORITY GetPriority() const;
    // Sets the priority; a value outside the enumeration fails the assertion (0xC0000001,
    // thrown).
    unsigned long SetPriority(WYREPLICATIONPRIORITY priority);
    // The names of the database files to replicate (empty: every database with a replica on
    // the server); a handle sharing the options' list.
    WYText GetFileList() const;
    // Replicates only the files named in the list (empty: all), which the options share; 0.
    unsigned long SetFileList(const WYText& files);
    // The file names (last path components) of the array's databases, in order; when an insert
    // fails the options keep their list and its status is returned.
    unsigned long SetFileList(WYDatabaseArray& databases);
    // The port to replicate through (empty: the session's default).
    WYString GetPort() const;
    // Sets the port to replicate through; 0.
    unsigned long SetPort(const WYString& port);

private:
    friend class WYPendrelSession;
    friend struct WYOptionsTestAccess;

    void CopyOpts(const WYReplicationOptions& other);
    unsigned long GetFlags() const { return Flags; }

    WYText FileList;
    WYString Port;
    std::uint32_t Flags;
};

// Counts of one direction of a replication, from WYReplicationStatistics; a copy of the
// engine's record, valid after the replication.
class WYAPI WYReplicationFileStatistics : public WYPendrelClass {
public:
    // All counts 0.
    WYReplicationFileStatistics();
    // A copy of the other's counts.
    // @{
    WYReplicationFileStatistics(const WYReplicationFileStatistics& other);
    WYReplicationFileStatistics& operator=(const WYReplicationFileStatistics& other);
    // @}
    // Nothing to free.
    ~WYReplicationFileStatistics() override;
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYREPLICATIONFILESTATISTICS.

    // The number of databases replicated in this direction.
    unsigned long GetTotalFiles() const;
    // The number of note records added, and deleted, in the receiving databases.
    // @{
    unsigned long GetPendrelAdded() const;
    unsigned long GetPendrelDeleted() const;
    // @}
    // The number of databases that failed to replicate in this direction.
    unsigned long GetFailures() const;
    // The number of errors met in this direction.
    unsigned long GetNumberOfErrors() const;

    // Bytes of the engine's record of one direction: eight 32-bit counts.
    static constexpr std::size_t kRecordSize = 32;

private:
    friend class WYReplicationStatistics;
    explicit WYReplicationFileStatistics(const void* record);
    unsigned long Word(std::size_t index) const;

    unsigned char Record[kRecordSize];
};

// What a replication moved: the counts received and sent, and the totals.
// WYPendrelSession::Replicate fills it.
class WYAPI WYReplicationStatistics : public WYPendrelClass {
public:
    // All counts 0.
    WYReplicationStatistics();
    // A copy of the other's record.
    // @{
    WYReplicationStatistics(const WYReplicationStatistics& other);
    WYReplicationStatistics& operator=(const WYReplicationStatistics& other);
    // @}
    // Nothing to free.
    ~WYReplicationStatistics() override;
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYREPLICATIONSTATISTICS.

    // The counts of what was received from the server, and of what was sent to it (copies).
    // @{
    WYReplicationFileStatistics GetReceivedStatistics() const;
    WYReplicationFileStatistics GetSentStatistics() const;
    // @}
    // The number of replica stubs initialised (new replicas that received their first
    // content).
    unsigned long GetStubsInitialized() const;
    // The number of exchanges of unread marks with the server.
    unsigned long GetTotalUnreadExchanges() const;
    // The number of errors met in the whole replication.
    unsigned long GetNumberOfErrors() const;
    // The engine status of the last error, 0 when none.
    unsigned long GetLastError() const;

    // Bytes of the engine's statistics record: received and sent counts, then stubs
    // initialised, unread exchanges and errors (32 bits each) and the last error (16 bits).
    static constexpr std::size_t kRecordSize = 78;

private:
    friend class WYPendrelSession;
    friend struct WYOptionsTestAccess;
    explicit WYReplicationStatistics(const void* record);

    unsigned char Record[kRecordSize];
};

#endif
