// The Sync Manager stand-in: the calls a conduit makes on the handheld during a HotSync, over a
// simulated handheld that is a folder of handheld database files (pdbfile.h; docs/handheld.md).
// Every call answers a 32-bit status: 0 on success, SYNCERR_FILE_NOT_FOUND (exactly 0x4003)
// where a database or record is not there, another SYNCERR_ value on any other failure.
//
// The records handed to the calls are native structures: the fields and their order are the
// platform's, buffers are native pointers.
#pragma once

#include <cstdint>

// Statuses, numbered as the platform numbers them (names 0x4001 to 0x4015 in order).
#define SYNCERR_NONE 0x0000u
#define SYNCERR_UNKNOWN 0x4001u
#define SYNCERR_MORE 0x4002u
#define SYNCERR_FILE_NOT_FOUND 0x4003u        // no such database or record
#define SYNCERR_FILE_NOT_OPEN 0x4004u         // not an open database's handle
#define SYNCERR_FILE_OPEN 0x4005u
#define SYNCERR_RECORD_BUSY 0x4006u
#define SYNCERR_RECORD_DELETED 0x4007u
#define SYNCERR_ROM_BASED 0x4008u
#define SYNCERR_READ_ONLY 0x4009u             // a change through a handle opened without write
#define SYNCERR_COMM_NOT_INIT 0x400Au         // no handheld attached
#define SYNCERR_FILE_ALREADY_EXIST 0x400Bu    // creating a database that exists
#define SYNCERR_FILE_ALREADY_OPEN 0x400Cu     // opening a database that is open
#define SYNCERR_NO_FILES_OPEN 0x400Du
#define SYNCERR_BAD_OPERATION 0x400Eu         // not registered, or registered twice
#define SYNCERR_REMOTE_BAD_ARG 0x400Fu        // a value out of range (name, category, ID, size)
#define SYNCERR_BAD_ARG_WRAPPER 0x4010u
#define SYNCERR_ARG_MISSING 0x4011u           // a null record or buffer
#define SYNCERR_LOCAL_BUFF_TOO_SMALL 0x4012u  // the caller's buffer cannot hold what is asked
#define SYNCERR_REMOTE_MEM 0x4013u
#define SYNCERR_REMOTE_NO_SPACE 0x4014u       // the database cannot hold more
#define SYNCERR_REMOTE_SYS 0x4015u            // the handheld's file cannot be read or written, or is damaged
// Link failures carry bit 0x10000000.
#define SYNCERR_COMM_FLAG 0x10000000u
#define SYNCERR_TOO_MANY_FILES 0x10004403u    // too many databases open

// Record attribute bits.
#define SYNC_REC_DELETED 0x80u
#define SYNC_REC_DIRTY 0x40u
#define SYNC_REC_BUSY 0x20u
#define SYNC_REC_PRIVATE 0x10u
#define SYNC_REC_ARCHIVED 0x08u

// Open modes of SyncOpenDB (read 0x80, write 0x40, exclusive 0x20, show secret records 0x10).
#define SYNC_OPEN_READ 0x80u
#define SYNC_OPEN_WRITE 0x40u
#define SYNC_OPEN_EXCLUSIVE 0x20u
#define SYNC_OPEN_SECRET 0x10u

#define SYNC_DB_NAME_SIZE 32
#define SYNC_MAX_RECORD_SIZE 65505u  // the largest record a handheld database holds
#define SYNC_APP_INFO_MAX 65000u

#ifdef __cplusplus
extern "C" {
#endif

typedef std::uint32_t SYNC_STATUS;
typedef std::uint32_t CONDHANDLE;

// A record travelling to or from the handheld.
struct RawRecord {
    std::uint8_t m_FileHandle;   // handle of the open database
    std::uint32_t m_RecId;       // record ID; 0 on a write of a new record, then the new ID
    std::uint16_t m_RecIndex;    // position, for ReadRecordByIndex
    std::uint8_t m_Attribs;      // SYNC_REC_ bits
    std::int16_t m_CatId;        // category index 0-15
    std::uint32_t m_ConduitId;   // not used; 0
    std::uint32_t m_RecSize;     // bytes of the record in the buffer
    std::uint16_t m_TotalBytes;  // size of the buffer
    std::uint8_t* m_pBytes;      // the buffer
    std::uint32_t m_dwReserved;  // 0
};

// The record that asks for the application-info block of a database (read or written).
struct AppInfoRecord {
    char m_Name[SYNC_DB_NAME_SIZE];  // the database's name
    std::uint16_t m_TotalBytes;      // size of the buffer
    std::uint16_t m_BytesRead;       // filled on a read: bytes of the block; on a write: bytes to write
    std::uint8_t* m_pBytes;          // the buffer
    std::uint32_t m_dwReserved;      // 0
};

// The record that asks for the record IDs of a database in position order. The buffer size is
// 32 bits wide here, so that the map of a database of any record count fits.
struct PositionMapRecord {
    std::uint8_t m_FileHandle;
    std::uint16_t m_FirstPos;     // position of the first ID wanted
    std::uint16_t m_MaxEntries;   // IDs wanted
    std::uint16_t m_NumReadIn;    // filled: IDs given
    std::uint32_t m_TotalBytes;   // size of the buffer in bytes
    std::uint32_t* m_pBytes;      // IDs, each big-endian
};

// The creation record of a database: packed, 52 bytes, the layout the conduit fills.
#pragma pack(push, 1)
struct CreateDBRecord {
    std::uint8_t m_FileHandle;       // filled: the new database's handle
    std::uint32_t m_Creator;         // creator, as the HotSync Manager gave it
    std::uint32_t m_Flags;           // database attribute flags
    std::uint8_t m_CardNo;           // memory card
    char m_Name[SYNC_DB_NAME_SIZE];  // name, zero-terminated
    std::uint32_t m_Type;            // database type
    std::uint16_t m_Version;
    std::uint32_t m_dwReserved;
};
#pragma pack(pop)
static_assert(sizeof(CreateDBRecord) == 52, "creation record is 52 bytes");

// A request for a preference of a handheld application.
struct AppPreferenceRequest {
    std::uint16_t m_Reserved;      // 0
    std::uint32_t m_Creator;       // the application's creator
    std::uint16_t m_PrefId;        // preference number
    std::uint16_t m_Version;       // 0xFFFF: any version
    std::uint16_t m_PrefSize;      // filled: bytes of the preference
    std::uint16_t m_PrefVersion;   // filled: its version
    std::uint32_t m_Backup;        // 1: the backed-up preferences
    std::uint32_t m_TotalBytes;    // size of the buffer
    std::uint8_t* m_pBytes;        // the buffer
    std::uint32_t m_dwReserved;    // 0
};

SYNC_STATUS SyncRegisterConduit(CONDHANDLE* handle);
SYNC_STATUS SyncUnRegisterConduit(CONDHANDLE handle);
// Opens a database by name (card number 0) in the given mode; 0x4003 when it does not exist.
SYNC_STATUS SyncOpenDB(const char* name, int cardNo, std::uint8_t* handle, std::uint8_t mode);
// Creates a database and leaves it open; the handle goes into the record's first byte.
SYNC_STATUS SyncCreateDB(CreateDBRecord* record);
SYNC_STATUS SyncCloseDB(std::uint8_t handle);
// Clears the dirty bit of every record and marks the database synchronised.
SYNC_STATUS SyncResetSyncFlags(std::uint8_t handle);
SYNC_STATUS SyncWriteRec(RawRecord* record);
SYNC_STATUS SyncDeleteRec(RawRecord* record);
SYNC_STATUS SyncReadRecordById(RawRecord* record);
SYNC_STATUS ReadRecordByIndex(RawRecord* record);
SYNC_STATUS SyncReadNextModifiedRec(RawRecord* record);
SYNC_STATUS SyncReadDBAppInfoBlock(std::uint8_t handle, AppInfoRecord* record);
SYNC_STATUS SyncWriteDBAppInfoBlock(std::uint8_t handle, AppInfoRecord* record);
SYNC_STATUS SyncPurgeDeletedRecs(std::uint8_t handle);
SYNC_STATUS SyncPurgeAllRecs(std::uint8_t handle);
SYNC_STATUS SyncGetDBRecordCount(std::uint8_t handle, std::uint16_t* count);
SYNC_STATUS SyncReadNextRecInCategory(RawRecord* record);
SYNC_STATUS SyncReadPositionXMap(PositionMapRecord* record);
SYNC_STATUS SyncResetRecordIndex(std::uint8_t handle);
SYNC_STATUS SyncYieldCycles(std::uint16_t maxMilliseconds);
SYNC_STATUS SyncReadAppPreference(AppPreferenceRequest* request);

// --- Stand-in control (the HotSync Manager driver and tests) ---
// The folder that holds the handheld's databases; null or "" detaches the handheld (every call
// that needs it then answers SYNCERR_COMM_NOT_INIT). Attaching starts afresh: every open
// database is closed, the registration, the call counts and an armed failure are forgotten, so
// arm failures after attaching. With WY_SYNC_KILL_AT=n in the environment when attaching, the
// process raises SIGKILL at its n-th Sync Manager call (of any function), before the call acts;
// with WY_SYNC_STOP_AT=n it raises SIGSTOP at its n-th call and at every one after it, and each
// call acts once the process is continued (SIGCONT).
void WySyncSetHandheld(const char* folder);
// Makes the n-th call from now of the named function ("SyncWriteRec", "ReadRecordByIndex" …, or
// "*" for any) fail with `status` (n counts from 1; 0 disarms). One armed failure at a time.
void WySyncFailCall(const char* function, std::uint32_t n, SYNC_STATUS status);
// Calls made so far of the named function ("*": all) since the handheld was set.
std::uint32_t WySyncCalls(const char* function);
// Calls of the named function ("*": all) made while the calling thread held a critical section
// (win32sync.h): tests check which calls a conduit makes under its lock.
std::uint32_t WySyncCallsLocked(const char* function);
// Databases open right now, and whether a conduit is registered.
std::uint32_t WySyncOpenDatabases(void);
int WySyncRegistered(void);

#ifdef __cplusplus
}
#endif
