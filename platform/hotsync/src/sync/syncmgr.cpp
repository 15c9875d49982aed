// The Sync Manager over the simulated handheld (not connected yet: every call fails).
#include "syncmgr.h"

extern "C" {

SYNC_STATUS SyncRegisterConduit(CONDHANDLE*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncUnRegisterConduit(CONDHANDLE) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncOpenDB(const char*, int, std::uint8_t*, std::uint8_t) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncCreateDB(CreateDBRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncCloseDB(std::uint8_t) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncResetSyncFlags(std::uint8_t) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncWriteRec(RawRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncDeleteRec(RawRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncReadRecordById(RawRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS ReadRecordByIndex(RawRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncReadNextModifiedRec(RawRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncReadDBAppInfoBlock(std::uint8_t, AppInfoRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncWriteDBAppInfoBlock(std::uint8_t, AppInfoRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncPurgeDeletedRecs(std::uint8_t) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncPurgeAllRecs(std::uint8_t) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncGetDBRecordCount(std::uint8_t, std::uint16_t*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncReadNextRecInCategory(RawRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncReadPositionXMap(PositionMapRecord*) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncResetRecordIndex(std::uint8_t) { return SYNCERR_UNKNOWN; }
SYNC_STATUS SyncYieldCycles(std::uint16_t) { return SYNCERR_NONE; }
SYNC_STATUS SyncReadAppPreference(AppPreferenceRequest*) { return SYNCERR_UNKNOWN; }
void WySyncSetHandheld(const char*) {}
void WySyncFailCall(const char*, std::uint32_t, SYNC_STATUS) {}
std::uint32_t WySyncCalls(const char*) { return 0; }
std::uint32_t WySyncOpenDatabases(void) { return 0; }
int WySyncRegistered(void) { return 0; }

}  // extern "C"
