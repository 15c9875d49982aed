// Runs of agents and their run information: the three ways to run an agent through the engine
// with the capture of a script agent's output, the value of a run's data read back from the
// run-information object that "$AssistRunInfo" names, and the empty object that an agent's
// first save makes (the engine rewrites it in place at each run).
#include "wydesignint.h"
#include "wyagent.h"
#include "wydocument.h"
#include "npendrel.h"
#include "npendrel_agent.h"

#include <cstring>

// Construction and copying are defaulted here, while the assignment operator below is written out
// by hand.
WYAgentRunData::WYAgentRunData() = default;
WYAgentRunData::WYAgentRunData(const WYAgentRunData& other) = default;
WYAgentRunData::~WYAgentRunData() = default;

// Copies the fields one by one, so a field added to the class has to be added here too; the
// defaulted copy constructor picks it up by itself. Self-assignment changes nothing.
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

// Builds run data from the record and the log text that ReadRunData reads. The exit code is
// reduced to its ERR_MASK bits, and a null log is treated as an empty one.
WYAgentRunData::WYAgentRunData(const ODS_ASSISTRUNINFO& record, const char* log)
    : RunTime(record.RunTime),
      Processed(record.ProcessedDocuments),
      AgentModified(record.AgentModified),
      DatabaseID(record.DatabaseID),
      ExitCode(record.ExitCode & ERR_MASK),
      Log(reinterpret_cast<const int*>(log ? log : "")) {}

// ReadRunData copies stored bytes straight over this struct, so padding or a changed field size
// would shift the fields without any error at run time.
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
    // The object comes first because the item's value must carry the ID it returns. From here
    // until the item is appended, each failure path frees the object again, so that none is left
    // without an item naming it.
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
    // Builds the value in stored order: a type word, the object type word 8 and the four-byte ID,
    // 2 + 2 + 4 = 8 bytes. ReadRunData skips the first word and reads the other six bytes as the
    // descriptor.
    std::string bytes;
    wy::agent::PutWord(bytes, TYPE_OBJECT);
    wy::agent::PutWord(bytes, 8);
    wy::agent::PutDword(bytes, id);
    std::memcpy(p, bytes.data(), valueLength);
    wy::Unreported(EngMemUnlock(value));
    // 14 is the length of the item name without its terminator. The value block is freed here only
    // if the append fails.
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
    // The count is the word at offset 4, which ReadRunData reads back; its low byte is enough for
    // 1. With fewer than three entries, ReadRunData answers kRunInfoMissing, so an object still in
    // this first state yields no run data.
    p[4] = 1;  // entry count
    wy::Unreported(EngMemUnlock(data));
    st = EngObjectWrite(dbh, id, data, 0, size);
    wy::Unreported(EngMemFree(data));
    return WYCheckStatus(st & ERR_MASK);
}

// ---- Runs ----------------------------------------------------------------------------------------

namespace {

constexpr unsigned long kAgentNotOpen = 0xC0000093UL;
constexpr unsigned long kWrongAgentType = 0xC0000094UL;
constexpr unsigned long kNoRunData = 0xC0000099UL;
constexpr unsigned long kRunInfoMissing = 0xD0000110UL;
// Number of entry lengths ReadRunData keeps; it sizes the table and bounds both loops over it.
constexpr std::size_t kEntryTable = 5;

}  // namespace

unsigned long WYAgentBody::Execute(unsigned short flags, WYAGENTOUTPUTOPTION option) {
    if (!IsOpen()) return WYCheckStatus(kAgentNotOpen);
    return RunAgent(nullptr, flags, option);
}

// Runs a script agent on one open document; other action types are refused before a handle is
// opened. The address of the local note handle is passed because a non-null pointer is what tells
// RunAgent that this is a document run, even when the handle itself is null, which RunAgent then
// rejects.
unsigned long WYAgentBody::Execute(const WYDocument& document, unsigned short flags, WYAGENTOUTPUTOPTION option) {
    if (!IsOpen()) return WYCheckStatus(kAgentNotOpen);
    if (!document.IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (ActionType != WYACTIONTYPE_MIVORASCRIPT) return WYCheckStatus(kWrongAgentType);
    auto* body = static_cast<WYNoteBody*>(document.GetBody());
    const NOTEHANDLE note = body ? body->GetNoteHandle() : NULLHANDLE;
    return RunAgent(&note, flags, option);
}

// Runs the agent once per document, in array order, and stops at the first error, so later
// documents are not run. An empty array returns 0. With WYAGENTOUTPUTOPTION_TO_MEMORY each run
// clears OutputText first, so after three documents only the third one's lines remain; the append
// option keeps them all.
unsigned long WYAgentBody::Execute(const WYDocumentArray& documents, unsigned short flags, WYAGENTOUTPUTOPTION option) {
    if (documents.IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long count = documents.GetCount();
    for (unsigned long i = 0; i < count; ++i) {
        WYDocument document = documents[i];
        unsigned long status = document.Open(0);
        if (!WYIsError(status)) status = wy::StatusOrThrown([&] { return Execute(document, flags, option); });
        // The document is closed on every path (the sequence would leave an opened one open).
        const unsigned long closed = wy::StatusOrThrown([&] { return document.Close(); });
        // The status of the open or the run takes precedence over that of the close.
        if (WYIsError(status)) return WYCheckStatus(status);
        if (WYIsError(closed)) return WYCheckStatus(closed);
    }
    return 0;
}

// Moves the context's output into OutputText, one entry per line. It returns plain statuses and
// leaves the reporting to RunAgent, which must call it while RunContext still exists. Document
// runs report several failures as kNoRunData where a plain run passes on the status itself.
unsigned long WYAgentBody::CaptureOutput(bool onDocument, WYAGENTOUTPUTOPTION option) {
    MEMHANDLE block = NULLHANDLE;
    DWORD length = 0;
    const STATUS st = EngAgentGetOutput(RunContext, &block, &length);
    if (st != NOERROR) return st & ERR_MASK;
    if (!block) return onDocument ? WYERR_OBJECT_NOT_INITIALIZED : kNoRunData;
    const char* bytes = static_cast<const char*>(EngMemLock(block));
    if (!bytes) return kNoRunData;
    // Up to the length or the first zero byte; the block stays the context's.
    const void* zero = std::memchr(bytes, 0, length);
    // For example, a length of 10 with a zero byte at index 6 gives 6 characters; without a zero
    // byte all 10 are taken.
    const std::size_t size = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : length;
    const std::string text(bytes, size);
    wy::Unreported(EngMemUnlock(block));
    WYText lines;
    const unsigned long parsed =
        WYString(text.c_str(), static_cast<unsigned long>(text.size())).Parse(WYString("\n"), &lines, 0);
    // WYWARN_NOT_FOUND is accepted, since output without a line break is not a failure.
    if (parsed && parsed != WYWARN_NOT_FOUND) return kNoRunData;
    if (option == WYAGENTOUTPUTOPTION_TO_MEMORY) {
        if (!onDocument) {
            if (!OutputText.IsNull())
                if (const unsigned long cleared = OutputText.DeleteAll()) return cleared;
        } else if (!OutputText.IsNull() && OutputText.GetCount() > 0 && OutputText.DeleteAll()) {
            return kNoRunData;
        }
    }
    if (lines.IsNull() || (!onDocument && lines.GetCount() == 0)) return 0;
    // Inserting at the current count appends: after the clearing above that is index 0, while in
    // append mode three existing lines put the new ones at index 3.
    const unsigned long inserted = OutputText.Insert(OutputText.GetCount(), lines);
    if (inserted) return onDocument ? kNoRunData : inserted;
    return 0;
}

// Shared path of the runs: open the agent if no handle is held, create a context, set its output
// and document, run, capture the output, read the run data, then end the handles. A null document
// pointer means a run without a document.
unsigned long WYAgentBody::RunAgent(const NOTEHANDLE* document, unsigned short flags, WYAGENTOUTPUTOPTION option) {
    const bool onDocument = document != nullptr;
    if (!AgentHandle) {
        WYDatabaseBody* db = GetDatabaseBody();
        if (!db) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
        DHANDLE opened = NULLHANDLE;
        const STATUS st = EngAgentOpen(db->GetDatabaseHandle(), GetNoteID(), &opened);
        if (st != NOERROR) return WYCheckStatus(st & ERR_MASK);
        AgentHandle = opened;
    }
    if (!AgentHandle) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);

    STATUS engine = NOERROR;  // the last engine status the sequence recorded
    const bool script = ActionType == WYACTIONTYPE_MIVORASCRIPT;
    // Failures inside come back as a status instead of leaving the function, so EndRunHandles
    // below is reached after each of them.
    const unsigned long result = wy::StatusOrThrown([&]() -> unsigned long {
        DHANDLE context = NULLHANDLE;
        // Bit 1 of flags acts here and bit 2 at the run itself, so a value of 3 sets both.
        engine = EngAgentCreateRunContext(AgentHandle, 0, (flags & 1) ? AGENT_CONTEXT_FLAG_1 : 0, &context);
        RunContext = context;
        if (engine != NOERROR) return engine & ERR_MASK;
        if (!RunContext) return WYERR_OBJECT_NOT_INITIALIZED;
        if (script || onDocument) {
            // The unsigned cast makes a negative option large, so this one test covers both ends
            // of the range 0 to 3.
            if (static_cast<unsigned>(option) > 3) return WYERR_INVALID_PARAMETER;
            if ((engine = EngAgentRedirectOutput(RunContext, static_cast<WORD>(option)))) return engine & ERR_MASK;
        }
        if (onDocument) {
            if (!*document) return WYERR_OBJECT_NOT_INITIALIZED;
            if ((engine = EngAgentSetDocumentContext(RunContext, *document))) return engine & ERR_MASK;
        }
        // A failed run does not return here: its output and run data are still collected, and the
        // status kept in engine is reported after the clean-up.
        engine = EngAgentRun(AgentHandle, RunContext, 0, (flags & 2) ? AGENT_RUN_FLAG_10 : 0);
        if (script && (option == WYAGENTOUTPUTOPTION_TO_MEMORY || option == WYAGENTOUTPUTOPTION_TO_MEMORY_APPEND)) {
            // A capture error returns before ReadRunData, so RunData keeps its earlier value.
            if (const unsigned long captured = CaptureOutput(onDocument, option)) return captured;
        }
        const unsigned long read = ReadRunData();
        return onDocument && WYIsError(read) ? kNoRunData : read;
    });
    EndRunHandles();
    // An engine error outranks the result of the sequence, so a failed run is not hidden by a
    // later capture or read error.
    if (engine & ERR_MASK) return WYCheckStatus(engine & ERR_MASK);
    return WYCheckStatus(result);
}

// Follows the item's object ID to the stored object, laid out as a header, a table of entries, and
// then the data of each entry in table order. Entry 0 is the run record and entry 2 the log.
// RunData is replaced only once both have been read, so an earlier failure leaves the old values.
unsigned long WYAgentBody::ReadRunData() {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    // An agent without run information (the older macro form has none) keeps its run data.
    if (!HasItem(WYString("$AssistRunInfo"))) return 0;
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    const DBHANDLE dbh = db->GetDatabaseHandle();
    WYItem item;
    unsigned long status = GetItem(WYString("$AssistRunInfo"), &item);
    if (status) return WYCheckStatus(status);
    unsigned char descriptor[6] = {};
    if ((status = item.ReadODS(ODSLength(_WORD), _OBJECT_DESCRIPTOR, descriptor))) return WYCheckStatus(status);
    const WORD objectType = static_cast<WORD>(descriptor[0] | descriptor[1] << 8);
    DWORD id = 0;
    // Copied bytewise because the ID sits at offset 2, which need not be aligned for a DWORD.
    std::memcpy(&id, descriptor + 2, sizeof id);

    DWORD size = 0;
    STATUS st = EngObjectGetSize(dbh, id, objectType, &size, nullptr, nullptr);
    if (st != NOERROR) return WYCheckStatus(st & ERR_MASK);
    if (size == 0) return WYCheckStatus(WYERR_CORRUPT);
    // Reads length bytes at offset into out; every block is freed before the next read.
    auto read = [&](DWORD offset, DWORD length, std::string* out) -> unsigned long {
        if (length == 0) {
            out->clear();
            return 0;
        }
        MEMHANDLE block = NULLHANDLE;
        const STATUS got = EngObjectRead(dbh, id, offset, length, &block);
        if (got != NOERROR) return got & ERR_MASK;
        const char* p = static_cast<const char*>(EngMemLock(block));
        if (!p) {
            wy::Unreported(EngMemFree(block));
            return WYERR_NO_MEMORY;
        }
        out->assign(p, length);
        wy::Unreported(EngMemUnlock(block));
        wy::Unreported(EngMemFree(block));
        return 0;
    };
    const DWORD headerLength = ODSLength(_ODS_RUNINFOHEADER), entryLength = ODSLength(_ODS_RUNINFOENTRY);
    const DWORD recordLength = ODSLength(_ODS_ASSISTRUNINFO);
    std::string bytes;
    if ((status = read(0, headerLength, &bytes))) return WYCheckStatus(status);
    const std::size_t count = wy::agent::Word(bytes, 4);
    if (count < 3) return WYCheckStatus(kRunInfoMissing);
    // The table holds five entries: a stored object that declares more is read up to five.
    DWORD offset = headerLength;
    if ((status = read(offset, static_cast<DWORD>(count * entryLength), &bytes))) return WYCheckStatus(status);
    DWORD lengths[kEntryTable] = {};
    for (std::size_t i = 0; i < count && i < kEntryTable; ++i) lengths[i] = wy::agent::Dword(bytes, i * entryLength);
    if (lengths[0] == 0 || lengths[2] == 0) return WYCheckStatus(kRunInfoMissing);
    // Skips the whole declared table, not just the five entries kept: with a count of 7, the data
    // starts after seven entries.
    offset += static_cast<DWORD>(count * entryLength);
    ODS_ASSISTRUNINFO record = {};
    if ((status = read(offset, recordLength, &bytes))) return WYCheckStatus(status);
    std::memcpy(&record, bytes.data(), std::min<std::size_t>(sizeof record, bytes.size()));
    // Advances by the stored length, not by the size of the record, so a longer stored record
    // still leads to the right next offset. With lengths 40, 0 and 120, entry 1 is skipped and the
    // log starts 40 bytes after the record.
    offset += lengths[0];
    for (std::size_t i = 1; i < count && i < kEntryTable; ++i) {
        if (lengths[i] == 0) continue;
        if ((status = read(offset, lengths[i], &bytes))) return WYCheckStatus(status);
        if (i == 2) {
            // Going through c_str ends the log at its first zero byte, even if the entry is
            // longer.
            const std::string log(bytes.c_str());
            RunData = WYAgentRunData(record, log.c_str());
        }
        offset += lengths[i];
    }
    return 0;
}
