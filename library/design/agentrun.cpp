// Run information of agents: the value of a run's data, and the empty run-information object
// that an agent's first save makes and "$AssistRunInfo" names (the engine rewrites it in place
// at each run).
#include "wydesignint.h"
#include "wyagent.h"
#include "npendrel.h"

#include <cstring>

WYAgentRunData::WYAgentRunData() = default;
WYAgentRunData::WYAgentRunData(const WYAgentRunData& other) = default;
WYAgentRunData::~WYAgentRunData() = default;

WYAgentRunData& WYAgentRunData::operator=(const WYAgentRunData& other) {
    if (&other != this) {
        RunTime = other.RunTime;
        Processed = other.Processed;
        AgentModified = other.AgentModified;
        DatabaseID = other.DatabaseID;
        ExitCode = other.ExitCode;
        Log = other.Log;
    }
    return *this;
}

WYCLASSID WYAgentRunData::GetClassID() const { return WYCLASSID_WYAGENTRUNDATA; }

WYAgentRunData::WYAgentRunData(const ODS_ASSISTRUNINFO& record, const char* log)
    : RunTime(record.RunTime),
      Processed(record.ProcessedDocuments),
      AgentModified(record.AgentModified),
      DatabaseID(record.DatabaseID),
      ExitCode(record.ExitCode & ERR_MASK),
      Log(reinterpret_cast<const int*>(log ? log : "")) {}

static_assert(sizeof(ODS_ASSISTRUNINFO) == 40, "the run-information record as the engine stores it");

// The run-information object and its item are made once: a save that finds "$AssistRunInfo"
// makes neither again.
unsigned long WYAgentBody::CreateRunInfo() {
    if (HasItem(WYString("$AssistRunInfo"))) return 0;
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    const DBHANDLE dbh = db->GetDatabaseHandle();
    const DWORD header = ODSLength(_ODS_RUNINFOHEADER);
    const DWORD entry = ODSLength(_ODS_RUNINFOENTRY);
    const DWORD size = header + entry;
    const WORD objectClass = (GetIsShared() ? 1 : 0x1200);
    DWORD id = 0;
    STATUS st = EngObjectAlloc(dbh, size, objectClass, 0, &id);
    if (st != NOERROR) return WYCheckStatus(st & ERR_MASK);

    // The item: type word 3, then the object descriptor {8, ID}.
    const DWORD valueLength = ODSLength(_WORD) + ODSLength(_OBJECT_DESCRIPTOR);
    MEMHANDLE value = NULLHANDLE;
    st = EngMemAlloc(0, valueLength, &value);
    if (st != NOERROR) {
        wy::Unreported(EngObjectFree(dbh, id));
        return WYCheckStatus(st & ERR_MASK);
    }
    auto* p = static_cast<unsigned char*>(EngMemLock(value));
    if (!p) {
        wy::Unreported(EngMemFree(value));
        wy::Unreported(EngObjectFree(dbh, id));
        return WYCheckStatus(WYERR_NO_MEMORY);
    }
    std::string bytes;
    wy::agent::PutWord(bytes, TYPE_OBJECT);
    wy::agent::PutWord(bytes, 8);
    wy::agent::PutDword(bytes, id);
    std::memcpy(p, bytes.data(), valueLength);
    wy::Unreported(EngMemUnlock(value));
    st = EngItemAppendFromHandle(GetNoteHandle(), ITEM_SUMMARY, "$AssistRunInfo", 14, value, valueLength, TRUE);
    if (st != NOERROR) {
        wy::Unreported(EngMemFree(value));
        wy::Unreported(EngObjectFree(dbh, id));
        return WYCheckStatus(st & ERR_MASK);
    }
    MarkModified();
    wy::Unreported(ResyncItemBodies());

    // The object: a header with one entry, every other field 0.
    MEMHANDLE data = NULLHANDLE;
    st = EngMemAlloc(0, size, &data);
    if (st != NOERROR) return WYCheckStatus(st & ERR_MASK);
    p = static_cast<unsigned char*>(EngMemLock(data));
    if (!p) {
        wy::Unreported(EngMemFree(data));
        return WYCheckStatus(WYERR_NO_MEMORY);
    }
    std::memset(p, 0, size);
    p[4] = 1;  // entry count
    wy::Unreported(EngMemUnlock(data));
    st = EngObjectWrite(dbh, id, data, 0, size);
    wy::Unreported(EngMemFree(data));
    return WYCheckStatus(st & ERR_MASK);
}
