// The handheld side: one wrapper per Sync Manager call (taken under the conduit's lock, a
// failure raised as a Sync Manager error naming the wrapper and the call), raw record buffers,
// the category block and the position map.
#include "syncint.h"

#include "exceptions.h"
#include "resources.h"

#include <cstdlib>
#include <new>

namespace {

// Wraps the Sync Manager calls so that callers see either a plain result or an exception. A
// wrapper runs its call through CallLocked, looks at the status afterwards and hands a failure to
// this helper, which raises it as fatal unless told otherwise. Opening a database and reading
// records turn "not found" into a result of 0 instead. The position map and the category block are
// kept in the conduit and read through m_PalmDbHandle, so that database must be open first, and
// GetRemoteCategories has to run before SetRemoteCategories has anything to write.
[[noreturn]] void RaiseSync(const std::string& detail, const char* method, SYNC_STATUS status, const char* api,
                            int position = 1, std::int32_t fatal = 1)
{
    throw CSyncManagerAPIException(fatal, detail, method, position, status, api);
}

}  // namespace

void AllocateRawRecordMemory(RawRecord* record, std::uint16_t size)
{
    // Stays 0 until the buffer exists, so a failed allocation leaves a record that claims no bytes
    // and can still go to FreeRawRecordMemory.
    record->m_TotalBytes = 0;
    // A size of 0 still asks for one byte: calloc may return null for none, which would pass for
    // lack of memory.
    record->m_pBytes = static_cast<std::uint8_t*>(std::calloc(size ? size : 1, 1));
    if (!record->m_pBytes)
        throw CBriscaInternalException(1, ResourceText(res::kOutOfMemory), "AllocateRawRecordMemory", 1, 2);
    record->m_TotalBytes = size;
}

void FreeRawRecordMemory(RawRecord* record)
{
    // Freeing twice does no harm, since the pointer is null after the first time. The buffer must
    // come from the C heap, as AllocateRawRecordMemory's does.
    std::free(record->m_pBytes);
    record->m_pBytes = nullptr;
    record->m_TotalBytes = 0;
}

void CPendrelConduit::CreatePalmDatabase(CreateDBRecord* record, const std::string& name)
{
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncCreateDB(record); });
    if (status)
        RaiseSync(ResourceText(res::kCreateDbFailed) + name, "CPendrelConduit::CreatePalmDatabase", status,
                  "SyncCreateDB");
}

std::int32_t CPendrelConduit::OpenPalmDatabase(const std::string& name, int number, std::uint8_t* handle)
{
    const SYNC_STATUS status =
        CallLocked(&m_SyncManagerLock, [&] { return SyncOpenDB(name.c_str(), number, handle, 0xE0); });
    // A missing database is an answer, not a failure: the caller gets 0 and can create it.
    if (status == SYNCERR_FILE_NOT_FOUND)
        return 0;
    if (status)
        RaiseSync(ResourceText(res::kOpenDbFailed) + name, "CPendrelConduit::OpenPalmDatabase", status, "SyncOpenDB");
    return 1;
}

void CPendrelConduit::WritePalmRecord(RawRecord* record)
{
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncWriteRec(record); });
    if (status)
        RaiseSync(std::string(), "CPendrelConduit::WritePalmRecord", status, "SyncWriteRec");
}

void CPendrelConduit::PurgeAllRecs(std::uint8_t handle, const std::string& name)
{
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncPurgeAllRecs(handle); });
    if (status)
        RaiseSync(ResourceText(res::kPurgeAllFailed) + name, "CPendrelConduit::PurgeAllRecs", status,
                  "SyncPurgeAllRecs");
}

void CPendrelConduit::ClosePalmDatabase(std::uint8_t handle, const std::string& name)
{
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncCloseDB(handle); });
    // Other databases are closed through here too, so the open flag falls only for the conduit's
    // own handle, and only when the close succeeded. This comes before the raise below, which
    // would skip it.
    if (handle == m_PalmDbHandle && m_PalmDbOpen && status == 0)
        m_PalmDbOpen = 0;
    if (status)
        RaiseSync(ResourceText(res::kCloseDbFailed) + name, "CPendrelConduit::ClosePalmDatabase", status,
                  "SyncCloseDB");
}

std::uint16_t CPendrelConduit::GetDBRecordCount(std::uint8_t handle)
{
    std::uint16_t count = 0;
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncGetDBRecordCount(handle, &count); });
    if (status)
        RaiseSync(std::string(), "CPendrelConduit::GetDBRecordCount", status, "SyncGetDBRecordCount");
    return count;
}

void CPendrelConduit::ReadPositionMap()
{
    // Asked for before the old map is freed: if the count fails, the earlier map is still whole.
    const std::uint16_t count = GetDBRecordCount(m_PalmDbHandle);
    if (m_PositionMap.m_TotalBytes)
        std::free(m_PositionMap.m_pBytes);
    // Cleared at once, so that a failed allocation below leaves no pointer to freed memory for the
    // next call to free again.
    m_PositionMap.m_pBytes = nullptr;
    m_PositionMap.m_TotalBytes = 0;
    // Sized in 32 bits: the map of a database of any record count is whole, since a record
    // missing from it would count as deleted on the handheld.
    const std::uint32_t bytes = 4u * count;
    // Four bytes per record: 20000 records need 80000 bytes, more than 16 bits can hold. An empty
    // database gets room for one entry, so that null can only mean lack of memory.
    auto* buffer = static_cast<std::uint32_t*>(std::calloc(bytes ? bytes : 4, 1));
    if (!buffer)
        throw CBriscaInternalException(1, ResourceText(res::kOutOfMemory), "CPendrelConduit::ReadPositionMap", 3, 2);
    m_PositionMap.m_FileHandle = m_PalmDbHandle;
    m_PositionMap.m_FirstPos = 0;
    m_PositionMap.m_MaxEntries = count;
    m_PositionMap.m_NumReadIn = 0;
    m_PositionMap.m_TotalBytes = bytes ? bytes : 4;
    m_PositionMap.m_pBytes = buffer;
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncReadPositionXMap(&m_PositionMap); });
    if (status)
        RaiseSync(std::string(), "CPendrelConduit::ReadPositionMap", status, "SyncReadPositionXMap", 3);
    // A read can succeed and still be short. With 300 records counted and 299 read, the map is
    // refused as a fatal error before m_Link converts it.
    if (m_PositionMap.m_NumReadIn != count)
        RaiseSync(std::string(), "CPendrelConduit::ReadPositionMap", SYNCERR_UNKNOWN, "SyncReadPositionXMap", 3);
    m_Link->ConvertPositionMap(m_PositionMap);
}

void CPendrelConduit::PurgeDeletedRecs()
{
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncPurgeDeletedRecs(m_PalmDbHandle); });
    if (status)
        RaiseSync(std::string(), "CPendrelConduit::PurgeDeletedRecs", status, "SyncPurgeDeletedRecs");
}

void CPendrelConduit::ResetRecordIndex()
{
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncResetRecordIndex(m_PalmDbHandle); });
    if (status)
        RaiseSync(std::string(), "CPendrelConduit::ResetRecordIndex", status, "SyncResetRecordIndex");
}

void CPendrelConduit::DeleteRec(RawRecord* record)
{
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncDeleteRec(record); });
    // A record already gone from the handheld is raised as not fatal, so the HotSync may go on;
    // any other status is fatal.
    if (status)
        RaiseSync(std::string(), "CPendrelConduit::DeleteRec", status, "SyncDeleteRec", 1,
                  status == SYNCERR_FILE_NOT_FOUND ? 0 : 1);
}

void CPendrelConduit::PilotStayAlive()
{
    // Gives the Sync Manager time to keep the connection to the handheld alive; long desktop work
    // calls this between its steps. A failure here is fatal.
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncYieldCycles(1); });
    if (status)
        RaiseSync(std::string(), "CPendrelConduit::PilotStayAlive", status, "SyncYieldCycles");
}

std::int32_t CPendrelConduit::ReadRecordByIndex(RawRecord* record)
{
    // The leading :: picks the library function. Without it the name would mean this method, which
    // would call itself without end.
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return ::ReadRecordByIndex(record); });
    // No record at that index ends a caller's loop with 0 instead of an exception.
    if (status == SYNCERR_FILE_NOT_FOUND)
        return 0;
    if (status)
        RaiseSync(ResourceText(res::kReadRecordFailed), "CPendrelConduit::ReadRecordByIndex", status,
                  "ReadRecordByIndex");
    return 1;
}

std::int32_t CPendrelConduit::ReadNextModifiedRec(RawRecord* record)
{
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncReadNextModifiedRec(record); });
    if (status == SYNCERR_FILE_NOT_FOUND)
        return 0;
    if (status)
        RaiseSync(ResourceText(res::kReadRecordFailed), "CPendrelConduit::ReadNextModifiedRec", status,
                  "SyncReadNextModifiedRec");
    return 1;
}

void CPendrelConduit::GetRemoteCategories()
{
    // The table and the block of an earlier call are released first, so the method can run again.
    // The table starts out empty and stays so if the read fails.
    delete m_CategoryNames;
    m_CategoryNames = new CategoryTable;
    std::free(m_AppInfo.m_pBytes);
    std::memset(&m_AppInfo, 0, sizeof m_AppInfo);
    m_AppInfo.m_TotalBytes = 800;
    m_AppInfo.m_pBytes = static_cast<std::uint8_t*>(std::calloc(800, 1));
    if (!m_AppInfo.m_pBytes)
        throw CBriscaInternalException(1, ResourceText(res::kOutOfMemory), "CPendrelConduit::GetRemoteCategories", 1,
                                       2);
    const std::string name = GetPalmDBName();
    // One byte less than the field is copied; the memset above left the last one zero, so a long
    // name is cut but still terminated.
    std::strncpy(m_AppInfo.m_Name, name.c_str(), sizeof m_AppInfo.m_Name - 1);
    const SYNC_STATUS status =
        CallLocked(&m_SyncManagerLock, [&] { return SyncReadDBAppInfoBlock(m_PalmDbHandle, &m_AppInfo); });
    if (status)
        RaiseSync(ResourceText(res::kReadCategoriesFailed), "CPendrelConduit::GetRemoteCategories", status,
                  "SyncReadDBAppInfoBlock");
    // A block shorter than the category block leaves the table empty (a database the conduit
    // made itself has none yet).
    if (m_AppInfo.m_BytesRead >= kCategoryBlockSize)
        m_Link->GetCategories(m_AppInfo, *m_CategoryNames);
    // One renamed category is enough to turn a fast HotSync into a slow one, hence the break. The
    // other sync types are left as they are.
    if (GetSyncType() == kSyncFast) {
        for (std::int32_t renamed : m_CategoryNames->renamed) {
            if (renamed) {
                WriteProperty32(m_SyncProperties, kPropSyncType, kSyncSlow);
                break;
            }
        }
    }
}

void CPendrelConduit::SetRemoteCategories()
{
    // Without the table and buffer that GetRemoteCategories makes there is nothing to write, and
    // the call does nothing.
    if (!m_CategoryNames || !m_AppInfo.m_pBytes)
        return;
    // Has to come before the write, which sends the same buffer. The names go into the block as it
    // was read, and m_BytesRead then serves as the length to write.
    m_Link->PutCategories(m_AppInfo, *m_CategoryNames);
    // A block shorter than the standard category block (a new database has none) is written as
    // a whole one: the names and IDs, then the last unique ID and a pad byte, both zero.
    if (m_AppInfo.m_BytesRead < kStandardCategoryBlockSize)
        m_AppInfo.m_BytesRead = kStandardCategoryBlockSize;
    const SYNC_STATUS status =
        CallLocked(&m_SyncManagerLock, [&] { return SyncWriteDBAppInfoBlock(m_PalmDbHandle, &m_AppInfo); });
    if (status)
        RaiseSync("Failed to set remote categories", "CPendrelConduit::SetRemoteCategories", status,
                  "SyncWriteDBAppInfoBlock");
}
