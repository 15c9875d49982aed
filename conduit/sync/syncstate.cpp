// The sync-state records kept on the handheld, the choice of a fast or slow sync they lead to,
// and the opening (or creation) of the handheld's mail database.
#include "syncint.h"

#include "exceptions.h"
#include "resources.h"

#include "win32ui.h"

#include <cstring>

namespace {

constexpr std::uint32_t kStateRecordSize = 28;
constexpr std::uint16_t kStateBufferSize = 256;
// The sync-state database may hold records another tool wrote, of any size a handheld record
// has: each is read whole, so that none stops the HotSync (a record of ours longer than ours is
// read by its first bytes and written back as ours; any other is passed over).
constexpr std::uint32_t kStateReadBufferSize = SYNC_MAX_RECORD_SIZE;

bool SameTimedate(const TIMEDATE& a, const TIMEDATE& b)
{
    return a.Innards[0] == b.Innards[0] && a.Innards[1] == b.Innards[1];
}

bool IsZero(const TIMEDATE& t) { return t.Innards[0] == 0 && t.Innards[1] == 0; }

TIMEDATE ReadTimedate(const std::uint8_t* bytes)
{
    TIMEDATE t;
    for (int i = 0; i < 2; ++i)
        t.Innards[i] = static_cast<DWORD>(bytes[i * 4]) | static_cast<DWORD>(bytes[i * 4 + 1]) << 8 |
                       static_cast<DWORD>(bytes[i * 4 + 2]) << 16 | static_cast<DWORD>(bytes[i * 4 + 3]) << 24;
    return t;
}

void WriteTimedate(std::uint8_t* bytes, const TIMEDATE& t)
{
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>((t.Innards[i] >> (8 * b)) & 0xFF);
}

TIMEDATE TimedateOf(WYDatetime& value)
{
    TIMEDATE t = {};
    try {
        if (const TIMEDATE* p = value.GetTIMEDATE())
            t = *p;
    } catch (unsigned long) {
    }
    return t;
}

}  // namespace

std::string CPendrelConduit::GetSyncDBName() { return GetPalmDBName() + "Sync"; }

// The creation record of a handheld database, from the sync-properties block.
static CreateDBRecord MakeCreationRecord(const std::uint8_t* properties, const std::string& name)
{
    CreateDBRecord record;
    std::memset(&record, 0, sizeof record);
    record.m_Creator = ReadProperty32(properties, kPropCreator);
    record.m_CardNo = properties[kPropCardNo];
    std::strncpy(record.m_Name, name.c_str(), sizeof record.m_Name - 1);
    record.m_Type = ReadProperty32(properties, kPropDbType);
    return record;
}

void CPendrelConduit::ObtainRemoteTables()
{
    const TIMEDATE databaseId = *m_MailDatabase->GetDatabaseID();
    const TIMEDATE replicaId = *m_MailDatabase->GetReplicaID();
    const std::string stateName = GetSyncDBName();
    const std::string palmName = GetPalmDBName();
    RawRecord raw;
    std::memset(&raw, 0, sizeof raw);
    std::uint8_t stateHandle = 0;
    bool stateOpen = false;
    try {
        AllocateRawRecordMemory(&raw, kStateReadBufferSize);
        if (!OpenPalmDatabase(stateName, 0, &stateHandle)) {
            m_LastSyncTime = WYDatetime(static_cast<WYDATETIMESPECIAL>(0));
            m_ReplicaRecordId = 0;
            m_DatabaseRecordId = 0;
            SetSyncType(kSyncSlow);
            WriteProperty32(m_SyncProperties, kPropFirstSync, 2);
        } else {
            stateOpen = true;
            bool haveReplica = false;
            TIMEDATE storedReplica = {};
            TIMEDATE storedDatabase = {};
            bool matched = false;
            TIMEDATE matchedTime = {};
            TIMEDATE matchedEnd = {};
            TIMEDATE lastOtherTime = {};
            for (std::uint16_t index = 0;; ++index) {
                raw.m_FileHandle = stateHandle;
                raw.m_RecIndex = index;
                raw.m_RecSize = 0;
                raw.m_TotalBytes = kStateReadBufferSize;
                if (!ReadRecordByIndex(&raw))
                    break;
                if (raw.m_RecSize < kStateRecordSize)
                    continue;  // too short to be one of ours: ignored like a foreign record
                const std::uint8_t* bytes = raw.m_pBytes;
                if (bytes[0] == 'r') {
                    haveReplica = true;
                    m_ReplicaRecordId = raw.m_RecId;
                    storedReplica = ReadTimedate(bytes + 3);
                    storedDatabase = ReadTimedate(bytes + 11);
                } else if (bytes[0] == 'd') {
                    if (SameTimedate(ReadTimedate(bytes + 3), databaseId)) {
                        matched = true;
                        m_DatabaseRecordId = raw.m_RecId;
                        matchedTime = ReadTimedate(bytes + 11);
                        matchedEnd = ReadTimedate(bytes + 19);
                    } else if (!matched) {
                        lastOtherTime = ReadTimedate(bytes + 11);
                    }
                }
                if (index == 0xFFFF)
                    break;
            }
            const WYDatetime minimum(static_cast<WYDATETIMESPECIAL>(0));
            if (!haveReplica || IsZero(storedReplica)) {
                m_LastSyncTime = minimum;
                SetSyncType(kSyncSlow);
                m_ReplicaRecordId = 0;
                m_DatabaseRecordId = 0;
            } else if (!SameTimedate(storedReplica, replicaId)) {
                const std::string question = ResourceText(res::kReplicaChangedQuestion);
                const int answer = MessageBox(nullptr, question.c_str(), "", MB_YESNO | MB_ICONEXCLAMATION);
                if (answer == IDNO)
                    throw CBriscaInternalException(1, DescribeDatabase(m_MailDatabase),
                                                   "CPendrelConduit::ObtainRemoteTables", 2, 4);
                PurgeAllRecs(stateHandle, stateName);
                m_LastSyncTime = minimum;
                SetSyncType(kSyncSlow);
                m_ReplicaRecordId = 0;
                m_DatabaseRecordId = 0;
                CleanUpPdaMapFile();
            } else if (!matched && m_MailOnOtherServer) {
                m_LastSyncTime = IsZero(lastOtherTime) ? minimum : WYDatetime(lastOtherTime);
            } else if (!matched) {
                m_LastSyncTime = minimum;
                SetSyncType(kSyncSlow);
                m_DatabaseRecordId = 0;
                LogLine(ResourceText(res::kNoSyncRecordForDatabase), 22);
            } else {
                m_LastSyncTime = WYDatetime(matchedTime);
                if (!IsZero(matchedEnd))
                    m_LastSyncEnd = WYDatetime(matchedEnd);
                if (!SameTimedate(storedDatabase, databaseId) && !m_MailOnOtherServer)
                    LogLine(ResourceText(res::kNoSyncRecordForDatabase), 22);
            }
            stateOpen = false;
            ClosePalmDatabase(stateHandle, stateName);
        }
        if (!OpenPalmDatabase(palmName, 0, &m_PalmDbHandle)) {
            CreateDBRecord record = MakeCreationRecord(m_SyncProperties, palmName);
            CreatePalmDatabase(&record, palmName);
            m_PalmDbCreated = 1;
            m_PalmDbHandle = record.m_FileHandle;
            // A handheld database made anew holds nothing that the pairings name, whatever the
            // sync-state records say: the HotSync is a first one, so that every message goes
            // to the handheld again. So too for a handheld without them (a new one, or one
            // reset) where pairings of earlier HotSyncs are kept: they name another handheld's
            // records.
            if (ReadProperty32(m_SyncProperties, kPropFirstSync) != 2) {
                SetSyncType(kSyncSlow);
                WriteProperty32(m_SyncProperties, kPropFirstSync, 2);
                CleanUpPdaMapFile();
                LogLine(ResourceText(res::kHandheldDbMadeAgain) + palmName, 22);
            } else if (MapHoldsPairings()) {
                CleanUpPdaMapFile();
                LogLine(ResourceText(res::kNewHandheld), 22);
            }
        }
        m_PalmDbOpen = 1;
        FreeRawRecordMemory(&raw);
    } catch (CBriscaException& e) {
        if (stateOpen) {
            try {
                ClosePalmDatabase(stateHandle, stateName);
            } catch (CBriscaException&) {
            }
        }
        e.m_ShowTrace = 0;
        FreeRawRecordMemory(&raw);
        throw;
    } catch (...) {
        if (stateOpen) {
            try {
                ClosePalmDatabase(stateHandle, stateName);
            } catch (CBriscaException&) {
            }
        }
        FreeRawRecordMemory(&raw);
        throw;
    }
}

void CPendrelConduit::UpdateSyncDB()
{
    const std::string stateName = GetSyncDBName();
    RawRecord raw;
    std::memset(&raw, 0, sizeof raw);
    std::uint8_t handle = 0;
    bool open = false;
    try {
        if (!OpenPalmDatabase(stateName, 0, &handle)) {
            CreateDBRecord record = MakeCreationRecord(m_SyncProperties, stateName);
            CreatePalmDatabase(&record, stateName);
            handle = record.m_FileHandle;
        }
        open = true;
        const TIMEDATE replicaId = *m_MailDatabase->GetReplicaID();
        const TIMEDATE databaseId = *m_MailDatabase->GetDatabaseID();
        const TIMEDATE openedAt = TimedateOf(m_MailLastModified);
        WYDatetime nowModified = m_MailDatabase->GetLastModified();
        // Pairings dropped in this HotSync are made again by the next one, which tells the
        // desktop's changes by this time: it stays the last one that saw every pairing (none when
        // that is not known), so that a change this HotSync left with its dropped pairing counts.
        TIMEDATE endAt{};
        if (!m_PairingsToMend)
            endAt = TimedateOf(nowModified);
        else if (m_LastSyncEnd.IsDateDefined())
            endAt = TimedateOf(m_LastSyncEnd);
        AllocateRawRecordMemory(&raw, kStateBufferSize);
        raw.m_FileHandle = handle;

        std::memset(raw.m_pBytes, 0, kStateBufferSize);
        raw.m_pBytes[0] = 'r';
        WriteTimedate(raw.m_pBytes + 3, replicaId);
        WriteTimedate(raw.m_pBytes + 11, databaseId);
        WriteTimedate(raw.m_pBytes + 19, endAt);
        raw.m_RecId = m_ReplicaRecordId;
        raw.m_RecSize = kStateRecordSize;
        raw.m_Attribs = 0;
        raw.m_CatId = 0;
        try {
            WritePalmRecord(&raw);
        } catch (CBriscaException& e) {
            e.m_Detail += ResourceText(res::kWriteReplicaRecordFailed);
            e.AddTrace("CPendrelConduit::UpdateSyncDB", 1);
            throw;
        }
        m_ReplicaRecordId = raw.m_RecId;

        std::memset(raw.m_pBytes, 0, kStateBufferSize);
        raw.m_pBytes[0] = 'd';
        WriteTimedate(raw.m_pBytes + 3, databaseId);
        WriteTimedate(raw.m_pBytes + 11, openedAt);
        WriteTimedate(raw.m_pBytes + 19, endAt);
        raw.m_RecId = m_DatabaseRecordId;
        raw.m_RecSize = kStateRecordSize;
        try {
            WritePalmRecord(&raw);
        } catch (CBriscaException& e) {
            e.m_Detail += ResourceText(res::kWriteDatabaseRecordFailed);
            e.AddTrace("CPendrelConduit::UpdateSyncDB", 2);
            throw;
        }
        m_DatabaseRecordId = raw.m_RecId;
        FreeRawRecordMemory(&raw);
        open = false;
        ClosePalmDatabase(handle, stateName);
    } catch (CBriscaException& e) {
        if (open) {
            try {
                ClosePalmDatabase(handle, stateName);
            } catch (CBriscaException&) {
            }
        }
        FreeRawRecordMemory(&raw);
        e.AddTrace("CPendrelConduit::UpdateSyncDB", 10);
        throw;
    }
}
