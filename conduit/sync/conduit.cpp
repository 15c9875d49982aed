// The generic synchronisation object: its life and the fixed road of one HotSync.
#include "syncint.h"

#include "exceptions.h"
#include "resources.h"

#include "hslog.h"
#include "npendrel.h"
#include "win32process.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Runs one HotSync, from registering with the Sync Manager to the closing log line. Engage chooses
// by sync type and turns stray failures into the conduit's exceptions; EngageStandard opens the
// tables, moves the records by one of three passes, resets the handheld's change flags and
// unregisters. Non-fatal failures inside that run are logged and it goes on to its end, while
// fatal ones are rethrown with traces added on the way up. Databases, views, buffers and the
// session belong to the object and last until its destructor, which yields to the Sync Manager
// between its steps.
CPendrelConduit* g_CurrentConduit = nullptr;

std::string ReadPropertyText(const std::uint8_t* block, std::uint32_t offset, std::uint32_t slot)
{
    const char* text = reinterpret_cast<const char*>(block + offset);
    // The slot size bounds the read, so a text that fills its slot needs no terminator.
    return std::string(text, strnlen(text, slot));
}

CPendrelConduit::CPendrelConduit(std::uint8_t* syncProperties, std::uint16_t rawRecordSize, const char* syncSetName)
    : m_SyncProperties(syncProperties), m_ResourceModule(g_ResourceModule), m_RawRecordSize(rawRecordSize),
      m_SyncSetName(syncSetName ? syncSetName : "")
{
    // Zeroed so that the destructor can free the buffers even when no block was ever read: free
    // accepts null.
    std::memset(&m_AppInfo, 0, sizeof m_AppInfo);
    std::memset(&m_PositionMap, 0, sizeof m_PositionMap);
    m_HandledHandheldIds = new CIdList;
    m_DuplicateDocIds = new CIdList;
    InitializeCriticalSection(&m_SyncManagerLock);
}

// The yield of the clean-up, under the lock as every call of this object; its answer is of no
// use there, and the clean-up goes on whatever it is.
void CPendrelConduit::StayAliveQuietly()
{
    CallLocked(&m_SyncManagerLock, [] { return SyncYieldCycles(1); });
}

CPendrelConduit::~CPendrelConduit()
{
    // An exception leaving a destructor would end the process, so thrown errors are off until the
    // last line.
    WYSetThrowAllErrors(0);
    CloseProgressDialog();
    // The loop takes the members' addresses, so that it can clear the members themselves and not
    // copies.
    for (WYViewFolder** view : {&m_RecordMapView, &m_NoteMapView}) {
        if (*view) {
            if ((*view)->IsOpen())
                (*view)->Close();
            DeleteHandle(*view);
            *view = nullptr;
        }
    }
    if (m_BusyHandlerInstalled) {
        EngMiscSetSignalHandler(SIGNAL_BUSY, reinterpret_cast<ENG_SIGNAL_PROC>(PreviousBusyHandler));
        PreviousBusyHandler = nullptr;
        m_BusyHandlerInstalled = 0;
    }
    StayAliveQuietly();
    delete m_CategoryNames;
    m_CategoryNames = nullptr;
    std::free(m_AppInfo.m_pBytes);
    m_AppInfo.m_pBytes = nullptr;
    if (m_PositionMap.m_TotalBytes)
        std::free(m_PositionMap.m_pBytes);
    m_PositionMap.m_pBytes = nullptr;
    StayAliveQuietly();
    // One database object can serve as both map and mail database. The map pointer is then
    // dropped, so that the object is closed and deleted once only.
    const bool mapIsMail = m_MapDatabase == m_MailDatabase;
    if (mapIsMail)
        m_MapDatabase = nullptr;
    if (m_MailDatabase) {
        if (m_MailDatabase->IsOpen())
            m_MailDatabase->Close();
        DeleteHandle(m_MailDatabase);
    }
    StayAliveQuietly();
    if (m_MapDatabase) {
        if (m_MapDatabase->IsOpen())
            m_MapDatabase->Close();
        DeleteHandle(m_MapDatabase);
    }
    m_MailDatabase = nullptr;
    m_MapDatabase = nullptr;
    StayAliveQuietly();
    m_HandheldChangedMapDocs = WYNoteArray();
    // The session ends after the views and databases that were opened under it are gone.
    if (m_Session) {
        m_Session->Term(0);
        delete m_Session;
        m_Session = nullptr;
        CurrentSession = nullptr;
    }
    delete m_HandledHandheldIds;
    delete m_DuplicateDocIds;
    std::free(m_SavedLocation);
    std::free(m_Location);
    // Only now can the lock go: StayAliveQuietly enters it up to this point.
    DeleteCriticalSection(&m_SyncManagerLock);
    delete m_Link;
    WYSetThrowAllErrors(1);
}

std::string CPendrelConduit::GetDocumentDescription(WYDocument*) { return std::string(); }
void CPendrelConduit::ReadAppPreferenceText() {}
void CPendrelConduit::AfterLocalTablesOpened() {}
void CPendrelConduit::AfterPilotRecordChanged(CBriscaRecord*, RawRecord*, WYDocument*, std::int32_t) {}
void CPendrelConduit::AfterPilotRecordAdded(CBriscaRecord*, RawRecord*, WYDocument*) {}
std::int32_t CPendrelConduit::IsLocationSwitchVetoed() { return 0; }
// FastSyncRecords and SlowSyncRecords call these first; with the empty bodies nothing is taken
// over from the handheld.
void CPendrelConduit::SlowPalmToPendrel() {}
void CPendrelConduit::FastPalmToPendrel() {}
std::int32_t CPendrelConduit::ExtendSyncRecord(WYDocument*, CBriscaRecord*) { return 0; }

bool CPendrelConduit::DocumentChangedSinceSync(WYDocument* mapDocument, WYDocument* document)
{
    return MappedDocumentChanged(mapDocument, document);
}
void CPendrelConduit::WriteVerboseSummary() {}

std::uint32_t CPendrelConduit::GetSyncType() const { return ReadProperty32(m_SyncProperties, kPropSyncType); }

void CPendrelConduit::SetSyncType(std::uint32_t type)
{
    // Only a fast HotSync can be turned into a slow one. If the type is kSyncDesktopOverwrites, a
    // request for kSyncSlow changes nothing, so the overwrite still takes place.
    if (type == kSyncSlow && GetSyncType() != kSyncFast)
        return;
    WriteProperty32(m_SyncProperties, kPropSyncType, type);
}

void CPendrelConduit::RestoreLocation()
{
    // Nothing is put back unless the Location was switched and the earlier one is known by name.
    if (m_LocationSwitched && m_SavedLocation && *m_SavedLocation)
        EngEnvSetString("Location", m_SavedLocation);
}

void CPendrelConduit::Engage()
{
    WYSetThrowAllErrors(1);
    // The inner try translates failures and the outer one restores the Location. An exception
    // thrown from an inner handler skips the handlers beside it and lands in the outer catch.
    try {
        try {
            const std::uint32_t type = GetSyncType();
            // A type in this range without a case in EngageStandard's switch raises there;
            // kSyncDoNothing falls through both tests and ends quietly.
            if (type <= kSyncDesktopOverwrites)
                EngageStandard();
            else if (type != kSyncDoNothing)
                throw CBriscaInternalException(1, ResourceText(res::kSyncTypeNotHandled), "Engage", 2, 5);
        } catch (unsigned long status) {
            throw CPendrelOBJKITException(1, "CPendrelConduit::Engage", 10, status);
        } catch (CBriscaException& e) {
            e.AddTrace("CPendrelConduit::Engage", 20);
            throw;
        } catch (...) {
            throw CBriscaInternalException(1, ResourceText(res::kUnexpectedException), "CPendrelConduit::Engage", 30, 7);
        }
    } catch (...) {
        // The Location switched for this HotSync goes back after a failure too.
        RestoreLocation();
        throw;
    }
    RestoreLocation();
}

void CPendrelConduit::EngageStandard()
{
    try {
        CONDHANDLE handle = 0;
        const SYNC_STATUS registered =
            CallLocked(&m_SyncManagerLock, [&] { return SyncRegisterConduit(&handle); });
        // A failure here leaves nothing to unregister, so it goes straight to the outermost
        // handler.
        if (registered != 0)
            throw CSyncManagerAPIException(1, ResourceText(res::kRegisterFailed), "CPendrelConduit::RegisterConduit", 1,
                                           registered, "SyncRegisterConduit");
        m_ConduitHandle = handle;
        bool unregistered = false;
        try {
            LogLine("", 19);
            try {
                ObtainLocalTables();
                ObtainRemoteTables();
                TakeOverHeldBack();
                ReadAppPreferenceText();
                GetRemoteCategories();
                m_HandheldChangedMapDocs = WYNoteArray(*m_MapDatabase);
                // The type is read only now, so a change made through SetSyncType during the steps
                // above still decides the pass.
                switch (GetSyncType()) {
                case kSyncFast: FastSyncRecords(); break;
                case kSyncSlow: SlowSyncRecords(); break;
                case kSyncDesktopOverwrites: CopyRecordsPCtoHH(); break;
                default:
                    throw CBriscaInternalException(1, ResourceText(res::kHandheldOverwritesRefused), "EngageStandard",
                                                   1, 5);
                }
                // Written after the records, because packing them can add categories to the table.
                SetRemoteCategories();
            } catch (CBriscaException& e) {
                e.AddTrace("CPendrelConduit::EngageStandard", 10);
                // A fatal failure leaves before the flags are reset, so this run does not clear
                // the handheld's change marks. After any other failure the run goes on below.
                if (e.m_Fatal)
                    throw;
                e.ReportToLog();
            }
            // Noted before the calls below, which work on the held-back records.
            const bool heldBackKept = !m_HeldBack.empty() || !m_HeldBackLeft.empty();
            if (!m_HeldBack.empty())
                KeepHeldBack();
            const SYNC_STATUS reset =
                CallLocked(&m_SyncManagerLock, [&] { return SyncResetSyncFlags(m_PalmDbHandle); });
            if (reset != 0)
                throw CSyncManagerAPIException(1, std::string(), "CPendrelConduit::ResetSyncFlags", 1, reset,
                                               "SyncResetSyncFlags");
            // This has to follow the reset, which clears the change flags of the database's
            // records and would wipe marks set earlier.
            MarkHeldBackChanged();
            if (heldBackKept)
                KeepHeldBackValue(std::string());
            ClosePalmDatabase(m_PalmDbHandle, GetPalmDBName());
            UpdateSyncDB();
            // Reached also after a non-fatal failure in the record passes, but not when the reset,
            // the close or UpdateSyncDB raises.
            m_HotSyncFinished = 1;
            const std::string commandLine = GetCommandLine() ? GetCommandLine() : "";
            if (commandLine.find("-v") != std::string::npos || commandLine.find("-V") != std::string::npos)
                WriteVerboseSummary();
        } catch (CBriscaException& e) {
            e.AddTrace("CPendrelConduit::EngageStandard", 15);
            // The handheld database may still be open. A second failure while closing it is
            // dropped, so that the first one is the one reported.
            if (m_PalmDbOpen) {
                try {
                    ClosePalmDatabase(m_PalmDbHandle, GetPalmDBName());
                } catch (CBriscaException&) {
                }
            }
            if (e.m_Fatal) {
                // The status is ignored here, since the exception under way matters more.
                CallLocked(&m_SyncManagerLock, [&] { return SyncUnRegisterConduit(m_ConduitHandle); });
                unregistered = true;
                throw;
            }
            e.ReportToLog();
        }
        if (!unregistered) {
            const SYNC_STATUS status =
                CallLocked(&m_SyncManagerLock, [&] { return SyncUnRegisterConduit(m_ConduitHandle); });
            if (status != 0)
                throw CSyncManagerAPIException(1, std::string(), "CPendrelConduit::UnRegisterConduit", 1, status,
                                               "SyncUnRegisterConduit");
        }
        char name[260] = {};
        GetConduitDisplayName(name, sizeof name);
        name[sizeof name - 1] = '\0';
        if (m_FullFailure) {
            // Everything but what the handheld had no room for went across, and the next HotSync
            // starts from here; the run still ends as failed, saying what was left out.
            m_FullFailure->m_LeftOut = m_LeftOutCount;
            m_FullFailure->ReportToLog();
            LogLine(name, 21);
        } else {
            LogLine(name, 20);
        }
    } catch (CBriscaException& e) {
        // For a fatal failure in FastSyncRecords the trace grows by its 10, then 10, 15 and 20
        // here, and last Engage's 20.
        e.AddTrace("CPendrelConduit::EngageStandard", 20);
        throw;
    }
}

void CPendrelConduit::FastSyncRecords()
{
    try {
        // The handheld's changes come in first. The position map is read and the views are
        // refreshed only after the purge, so PendrelToPalm starts from the state those steps left.
        FastPalmToPendrel();
        PurgeDeletedRecs();
        ReadPositionMap();
        RefreshPdamapViews();
        PendrelToPalm();
    } catch (CBriscaException& e) {
        e.AddTrace("CPendrelConduit::FastSyncRecords", 10);
        throw;
    }
}

void CPendrelConduit::SlowSyncRecords()
{
    try {
        // Only this first step differs from the fast pass.
        SlowPalmToPendrel();
        PurgeDeletedRecs();
        ReadPositionMap();
        RefreshPdamapViews();
        PendrelToPalm();
    } catch (CBriscaException& e) {
        e.AddTrace("CPendrelConduit::SlowSyncRecords", 10);
        throw;
    }
}

void CPendrelConduit::CopyRecordsPCtoHH()
{
    try {
        // The handheld database is emptied first and nothing is read from it, so its records are
        // lost even if PendrelToPalm then fails.
        PurgeAllRecs(m_PalmDbHandle, GetPalmDBName());
        PendrelToPalm();
    } catch (CBriscaException& e) {
        e.AddTrace("CPendrelConduit::CopyRecordsPCtoHH", 10);
        throw;
    }
}

void CPendrelConduit::WriteLogHeading()
{
    // The heading is written only into a log without lines, so repeated calls do not add it again.
    if (HotSyncLogHasLines() != 0)
        return;
    char name[500] = {};
    GetConduitDisplayName(name, sizeof name);
    name[sizeof name - 1] = '\0';
    std::string line = std::string("-- ") + name;
    // The prefix adds 3 characters: a name of 499 makes 502, cut back to 499.
    if (line.size() > 499)
        line.resize(499);
    LogLine(line, -1);
}
