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
class WYAPI WYReplicationOptions : public WYPendrelClass {
public:
    WYReplicationOptions();
    // Copies share the file list and take the flags; the port is not copied (a copy starts
    // without one, an assignment keeps the target's).
    WYReplicationOptions(const WYReplicationOptions& other);
    WYReplicationOptions& operator=(const WYReplicationOptions& other);
    ~WYReplicationOptions() override;
    WYCLASSID GetClassID() const override;

    int GetCloseSession() const;
    void SetCloseSession(int flag);
    WYREPLICATIONDIRECTION GetDirection() const;
    // 3 or more: 0xC0000019; a negative value changes nothing.
    unsigned long SetDirection(WYREPLICATIONDIRECTION direction);
    WYREPLICATIONFILETYPE GetFileType() const;
    // 4 or more: 0xC0000019; a negative value changes nothing.
    unsigned long SetFileType(WYREPLICATIONFILETYPE fileType);
    WYREPLICATIONPRIORITY GetPriority() const;
    // A value outside the enumeration fails the assertion.
    unsigned long SetPriority(WYREPLICATIONPRIORITY priority);
    WYText GetFileList() const;
    unsigned long SetFileList(const WYText& files);
    // The file names (last path components) of the array's databases, in order; when an insert
    // fails the options keep their list.
    unsigned long SetFileList(WYDatabaseArray& databases);
    WYString GetPort() const;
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

// Counts of one direction of a replication.
class WYAPI WYReplicationFileStatistics : public WYPendrelClass {
public:
    WYReplicationFileStatistics();
    WYReplicationFileStatistics(const WYReplicationFileStatistics& other);
    WYReplicationFileStatistics& operator=(const WYReplicationFileStatistics& other);
    ~WYReplicationFileStatistics() override;
    WYCLASSID GetClassID() const override;

    unsigned long GetTotalFiles() const;
    unsigned long GetPendrelAdded() const;
    unsigned long GetPendrelDeleted() const;
    unsigned long GetFailures() const;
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
class WYAPI WYReplicationStatistics : public WYPendrelClass {
public:
    WYReplicationStatistics();
    WYReplicationStatistics(const WYReplicationStatistics& other);
    WYReplicationStatistics& operator=(const WYReplicationStatistics& other);
    ~WYReplicationStatistics() override;
    WYCLASSID GetClassID() const override;

    WYReplicationFileStatistics GetReceivedStatistics() const;
    WYReplicationFileStatistics GetSentStatistics() const;
    unsigned long GetStubsInitialized() const;
    unsigned long GetTotalUnreadExchanges() const;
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
