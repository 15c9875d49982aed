// The Sync Manager over the simulated handheld: a folder holding one handheld database file per
// database ("<name>.pdb"). An open database is held in memory; every change is on disk when the
// call returns (its file's journal, pdbstore.h), and a change that cannot be written is not made
// and answered with SYNCERR_REMOTE_SYS. docs/sync-manager.md says what each call does to the records.
#include "syncmgr.h"
#include "win32sync.h"
#include "handheld.h"
#include "hslog.h"
#include "pdbfile.h"
#include "pdbstore.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

using wy::pdb::Database;
using wy::pdb::Record;

namespace {

constexpr unsigned kMaxOpen = 32;

struct OpenDb {
    std::string name;
    std::unique_ptr<wy::pdb::Store> store;
    std::uint8_t mode = 0;
    size_t modifiedPos = 0;  // next position the modified-record walk looks at
    size_t categoryPos = 0;  // next position the category walk looks at
    int category = -1;       // the category of that walk
};

struct State {
    std::recursive_mutex lock;
    std::string folder;
    bool registered = false;
    CONDHANDLE conduit = 0;
    CONDHANDLE nextConduit = 1;
    std::map<std::uint8_t, OpenDb> open;
    std::map<std::string, std::uint32_t> calls;
    std::map<std::string, std::uint32_t> lockedCalls;
    std::string failFunction;
    std::uint32_t failAfter = 0;
    SYNC_STATUS failStatus = 0;
    std::uint32_t killAt = 0;  // the call (counting all) at which the process kills itself; 0: never
    std::uint32_t stopFrom = 0;  // the first call (counting all) at which the process stops itself; 0: never
};

State& state() {
    static State s;
    return s;
}

// Every call starts here: counts itself and answers an armed failure.
SYNC_STATUS enter(const char* function) {
    State& s = state();
    ++s.calls[function];
    const std::uint32_t call = ++s.calls["*"];
    if (call == s.killAt)
        std::raise(SIGKILL);  // a HotSync killed part-way, before this call does anything
    if (s.stopFrom && call >= s.stopFrom)
        std::raise(SIGSTOP);  // the files as that kill would leave them, for the waiting parent
    if (WyAnyCriticalSectionHeld()) {
        ++s.lockedCalls[function];
        ++s.lockedCalls["*"];
    }
    if (s.failAfter && (s.failFunction == function || s.failFunction == "*")) {
        if (--s.failAfter == 0) {
            s.failFunction.clear();
            return s.failStatus;
        }
    }
    return SYNCERR_NONE;
}

// The file of a database name ("" when the name cannot be one).
std::string pathOf(const char* name) {
    if (!name)
        return std::string();
    return wy::handheld::DatabasePath(state().folder, std::string(name, strnlen(name, SYNC_DB_NAME_SIZE)));
}

SYNC_STATUS statusOf(const wy::pdb::Result& result) {
    switch (result.error) {
    case wy::pdb::Error::None: return SYNCERR_NONE;
    case wy::pdb::Error::NotFound: return SYNCERR_FILE_NOT_FOUND;
    case wy::pdb::Error::Io: return SYNCERR_REMOTE_SYS;
    case wy::pdb::Error::TooLarge: return SYNCERR_REMOTE_NO_SPACE;
    default: return SYNCERR_REMOTE_SYS;
    }
}

// The status of a change to an open database (its file is there: not finding it is a fault).
SYNC_STATUS changeStatus(const wy::pdb::Result& result) {
    SYNC_STATUS status = statusOf(result);
    return status == SYNCERR_FILE_NOT_FOUND ? SYNCERR_REMOTE_SYS : status;
}

OpenDb* find(std::uint8_t handle) {
    auto it = state().open.find(handle);
    return it == state().open.end() ? nullptr : &it->second;
}

// The open database of a handle, for a call that needs one (and write access when `write`).
SYNC_STATUS lookup(std::uint8_t handle, bool write, OpenDb** out) {
    if (state().folder.empty())
        return SYNCERR_COMM_NOT_INIT;
    OpenDb* db = find(handle);
    if (!db)
        return SYNCERR_FILE_NOT_OPEN;
    if (write && !(db->mode & SYNC_OPEN_WRITE))
        return SYNCERR_READ_ONLY;
    *out = db;
    return SYNCERR_NONE;
}

// Walks that point past a removed position move back one, so they neither skip nor repeat.
void removedAt(OpenDb* open, size_t position) {
    if (open->modifiedPos > position)
        --open->modifiedPos;
    if (open->categoryPos > position)
        --open->categoryPos;
}

// A record that is there with a buffer for its size.
template <typename R>
bool hasBuffer(const R* record) {
    return record && (record->m_pBytes || !record->m_TotalBytes);
}

SYNC_STATUS checkBuffer(const RawRecord* record) { return hasBuffer(record) ? SYNCERR_NONE : SYNCERR_ARG_MISSING; }

// Copies a record out into the caller's raw record (its bytes read from the file first when
// they are not at hand yet).
SYNC_STATUS give(OpenDb* open, size_t position, RawRecord* out) {
    const std::vector<std::uint8_t>* data = nullptr;
    if (SYNC_STATUS status = statusOf(open->store->RecordData(position, &data)))
        return status == SYNCERR_FILE_NOT_FOUND ? SYNCERR_REMOTE_SYS : status;
    const Record& r = open->store->db().records[position];
    if (data->size() > out->m_TotalBytes)
        return SYNCERR_LOCAL_BUFF_TOO_SMALL;
    if (!data->empty())
        std::memcpy(out->m_pBytes, data->data(), data->size());
    out->m_RecId = r.uniqueId;
    out->m_RecIndex = static_cast<std::uint16_t>(position);
    out->m_Attribs = r.flags;
    out->m_CatId = static_cast<std::int16_t>(r.category);
    out->m_RecSize = static_cast<std::uint32_t>(data->size());
    return SYNCERR_NONE;
}

std::uint8_t freeHandle() {
    for (unsigned h = 1; h <= 255; ++h)
        if (!state().open.count(static_cast<std::uint8_t>(h)))
            return static_cast<std::uint8_t>(h);
    return 0;
}

// Closes a database: its journal is folded into its file, which then holds the database alone
// (pdbstore.h). Every change is on disk already, so a fold that fails now loses nothing: the
// journal stays, and the next open takes it in.
void closeDb(std::uint8_t handle) {
    auto it = state().open.find(handle);
    if (it == state().open.end())
        return;
    it->second.store->Close();
    state().open.erase(it);
}

void closeAll() {
    while (!state().open.empty())
        closeDb(state().open.begin()->first);
}

// Whether a database of this name may be opened now: a handheld attached, a conduit registered,
// the database not open already, a handle free.
SYNC_STATUS mayOpen(const std::string& name) {
    State& s = state();
    if (s.folder.empty())
        return SYNCERR_COMM_NOT_INIT;
    if (!s.registered)
        return SYNCERR_BAD_OPERATION;
    for (const auto& entry : s.open)
        if (entry.second.name == name)
            return SYNCERR_FILE_ALREADY_OPEN;
    return s.open.size() >= kMaxOpen ? SYNCERR_TOO_MANY_FILES : SYNCERR_NONE;
}

// Keeps an opened database under a free handle.
std::uint8_t keep(OpenDb&& open) {
    std::uint8_t handle = freeHandle();
    state().open[handle] = std::move(open);
    return handle;
}

template <typename F>
SYNC_STATUS guarded(const char* function, F body) {
    try {
        std::lock_guard<std::recursive_mutex> lock(state().lock);
        if (SYNC_STATUS status = enter(function))
            return status;
        return body();
    } catch (...) {
        return SYNCERR_UNKNOWN;
    }
}

// A call on an open database: counted, guarded, its arguments present (else
// SYNCERR_ARG_MISSING), the handle looked up.
template <typename F>
SYNC_STATUS onDatabase(const char* function, std::uint8_t handle, bool write, bool present, F body) {
    return guarded(function, [&]() -> SYNC_STATUS {
        if (!present)
            return SYNCERR_ARG_MISSING;
        OpenDb* open = nullptr;
        if (SYNC_STATUS status = lookup(handle, write, &open))
            return status;
        return body(open);
    });
}

// A call with a raw record: its buffer checked, then as onDatabase.
template <typename F>
SYNC_STATUS onRawRecord(const char* function, RawRecord* record, bool write, F body) {
    return guarded(function, [&]() -> SYNC_STATUS {
        if (SYNC_STATUS status = checkBuffer(record))
            return status;
        OpenDb* open = nullptr;
        if (SYNC_STATUS status = lookup(record->m_FileHandle, write, &open))
            return status;
        return body(open);
    });
}

// A call count of a function ("*" or null: all calls).
std::uint32_t countOf(std::map<std::string, std::uint32_t> State::*counts, const char* function) {
    std::lock_guard<std::recursive_mutex> lock(state().lock);
    try {
        const auto& table = state().*counts;
        auto it = table.find(function ? function : "*");
        return it == table.end() ? 0 : it->second;
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

SYNC_STATUS SyncRegisterConduit(CONDHANDLE* handle) {
    return guarded("SyncRegisterConduit", [&]() -> SYNC_STATUS {
        if (!handle)
            return SYNCERR_ARG_MISSING;
        State& s = state();
        if (s.registered)
            return SYNCERR_BAD_OPERATION;
        s.registered = true;
        s.conduit = s.nextConduit++;
        *handle = s.conduit;
        return SYNCERR_NONE;
    });
}

SYNC_STATUS SyncUnRegisterConduit(CONDHANDLE handle) {
    return guarded("SyncUnRegisterConduit", [&]() -> SYNC_STATUS {
        State& s = state();
        if (!s.registered || handle != s.conduit)
            return SYNCERR_BAD_OPERATION;
        s.registered = false;
        closeAll();
        return SYNCERR_NONE;
    });
}

SYNC_STATUS SyncOpenDB(const char* name, int cardNo, std::uint8_t* handle, std::uint8_t mode) {
    return guarded("SyncOpenDB", [&]() -> SYNC_STATUS {
        if (!handle || !name)
            return SYNCERR_ARG_MISSING;
        if (cardNo != 0 || pathOf(name).empty())
            return SYNCERR_REMOTE_BAD_ARG;
        if (SYNC_STATUS status = mayOpen(name))
            return status;
        OpenDb open;
        open.name = name;
        open.mode = mode;
        open.store.reset(new wy::pdb::Store);
        if (SYNC_STATUS status = statusOf(open.store->Open(pathOf(name), (mode & SYNC_OPEN_WRITE) != 0)))
            return status;
        if (!open.store->Notice().empty())
            HotSyncLogAdd(open.store->Notice().c_str(), 22, 0);  // mended while read: the user learns of it
        *handle = keep(std::move(open));
        return SYNCERR_NONE;
    });
}

SYNC_STATUS SyncCreateDB(CreateDBRecord* record) {
    return guarded("SyncCreateDB", [&]() -> SYNC_STATUS {
        if (!record)
            return SYNCERR_ARG_MISSING;
        char name[SYNC_DB_NAME_SIZE + 1] = {};
        std::memcpy(name, record->m_Name, SYNC_DB_NAME_SIZE);
        if (record->m_CardNo != 0 || pathOf(name).empty())
            return SYNCERR_REMOTE_BAD_ARG;
        if (SYNC_STATUS status = mayOpen(name))
            return status;
        OpenDb open;
        open.name = name;
        open.mode = SYNC_OPEN_READ | SYNC_OPEN_WRITE | SYNC_OPEN_EXCLUSIVE;
        open.store.reset(new wy::pdb::Store);
        Database db;
        db.name = open.name;
        db.attributes = static_cast<std::uint16_t>(record->m_Flags) & static_cast<std::uint16_t>(~wy::pdb::kAttrResourceDb);
        db.version = record->m_Version;
        db.creator = record->m_Creator;
        db.type = record->m_Type;
        db.creationDate = db.modificationDate = wy::pdb::NowSince1904();
        wy::pdb::Result made = open.store->Create(pathOf(name), db);
        if (made.error == wy::pdb::Error::BadHeader)
            return SYNCERR_FILE_ALREADY_EXIST;
        if (SYNC_STATUS status = changeStatus(made))
            return status;
        record->m_FileHandle = keep(std::move(open));
        return SYNCERR_NONE;
    });
}

SYNC_STATUS SyncCloseDB(std::uint8_t handle) {
    return onDatabase("SyncCloseDB", handle, false, true, [&](OpenDb*) -> SYNC_STATUS {
        closeDb(handle);
        return SYNCERR_NONE;
    });
}

SYNC_STATUS SyncResetSyncFlags(std::uint8_t handle) {
    return onDatabase("SyncResetSyncFlags", handle, true, true, [&](OpenDb* open) -> SYNC_STATUS {
        return changeStatus(open->store->ClearDirty());
    });
}

SYNC_STATUS SyncWriteRec(RawRecord* record) {
    return onRawRecord("SyncWriteRec", record, true, [&](OpenDb* open) -> SYNC_STATUS {
        if (record->m_CatId < 0 || record->m_CatId > 15 || record->m_RecId > wy::pdb::kMaxUniqueId)
            return SYNCERR_REMOTE_BAD_ARG;
        if (record->m_RecSize > record->m_TotalBytes)
            return SYNCERR_REMOTE_BAD_ARG;
        if (record->m_RecSize > SYNC_MAX_RECORD_SIZE)
            return SYNCERR_REMOTE_NO_SPACE;
        Record r;
        r.flags = record->m_Attribs & (wy::pdb::kRecDirty | wy::pdb::kRecSecret);
        r.category = static_cast<std::uint8_t>(record->m_CatId);
        r.uniqueId = record->m_RecId;
        r.data.assign(record->m_pBytes, record->m_pBytes + record->m_RecSize);
        std::uint32_t id = 0;
        SYNC_STATUS status = changeStatus(open->store->PutRecord(r, &id));
        if (status == SYNCERR_NONE)
            record->m_RecId = id;
        return status;
    });
}

SYNC_STATUS SyncDeleteRec(RawRecord* record) {
    return onDatabase("SyncDeleteRec", record ? record->m_FileHandle : 0, true, record != nullptr, [&](OpenDb* open) -> SYNC_STATUS {
        const auto& records = open->store->db().records;
        auto it = std::find_if(records.begin(), records.end(), [&](const Record& x) { return x.uniqueId == record->m_RecId; });
        if (it == records.end() || record->m_RecId == 0)
            return SYNCERR_FILE_NOT_FOUND;
        size_t position = static_cast<size_t>(it - records.begin());
        SYNC_STATUS status = changeStatus(open->store->RemoveRecord(record->m_RecId));
        if (status == SYNCERR_NONE)
            removedAt(open, position);
        return status;
    });
}

SYNC_STATUS SyncReadRecordById(RawRecord* record) {
    return onRawRecord("SyncReadRecordById", record, false, [&](OpenDb* open) -> SYNC_STATUS {
        const auto& records = open->store->db().records;
        for (size_t i = 0; i < records.size(); ++i)
            if (record->m_RecId && records[i].uniqueId == record->m_RecId)
                return give(open, i, record);
        return SYNCERR_FILE_NOT_FOUND;
    });
}

SYNC_STATUS ReadRecordByIndex(RawRecord* record) {
    return onRawRecord("ReadRecordByIndex", record, false, [&](OpenDb* open) -> SYNC_STATUS {
        size_t index = record->m_RecIndex;
        if (index >= open->store->db().records.size())
            return SYNCERR_FILE_NOT_FOUND;
        return give(open, index, record);
    });
}

SYNC_STATUS SyncReadNextModifiedRec(RawRecord* record) {
    return onRawRecord("SyncReadNextModifiedRec", record, false, [&](OpenDb* open) -> SYNC_STATUS {
        const auto& records = open->store->db().records;
        while (open->modifiedPos < records.size()) {
            size_t i = open->modifiedPos;
            if (records[i].flags & (wy::pdb::kRecDirty | wy::pdb::kRecDeleted)) {
                if (SYNC_STATUS status = give(open, i, record))
                    return status;  // the walk stays on this record: a larger buffer can read it
                ++open->modifiedPos;
                return SYNCERR_NONE;
            }
            ++open->modifiedPos;
        }
        return SYNCERR_FILE_NOT_FOUND;
    });
}

SYNC_STATUS SyncReadNextRecInCategory(RawRecord* record) {
    return onRawRecord("SyncReadNextRecInCategory", record, false, [&](OpenDb* open) -> SYNC_STATUS {
        if (record->m_CatId < 0 || record->m_CatId > 15)
            return SYNCERR_REMOTE_BAD_ARG;
        if (open->category != record->m_CatId) {
            open->category = record->m_CatId;
            open->categoryPos = 0;
        }
        const auto& records = open->store->db().records;
        while (open->categoryPos < records.size()) {
            size_t i = open->categoryPos;
            const Record& r = records[i];
            if (!(r.flags & wy::pdb::kRecDeleted) && r.category == record->m_CatId) {
                if (SYNC_STATUS status = give(open, i, record))
                    return status;
                ++open->categoryPos;
                return SYNCERR_NONE;
            }
            ++open->categoryPos;
        }
        return SYNCERR_FILE_NOT_FOUND;
    });
}

SYNC_STATUS SyncReadDBAppInfoBlock(std::uint8_t handle, AppInfoRecord* record) {
    return onDatabase("SyncReadDBAppInfoBlock", handle, false, hasBuffer(record), [&](OpenDb* open) -> SYNC_STATUS {
        const auto& block = open->store->db().appInfo;
        if (block.size() > record->m_TotalBytes)
            return SYNCERR_LOCAL_BUFF_TOO_SMALL;  // never a cut block: writing it back would lose the rest
        if (!block.empty())
            std::memcpy(record->m_pBytes, block.data(), block.size());
        record->m_BytesRead = static_cast<std::uint16_t>(block.size());
        return SYNCERR_NONE;
    });
}

SYNC_STATUS SyncWriteDBAppInfoBlock(std::uint8_t handle, AppInfoRecord* record) {
    return onDatabase("SyncWriteDBAppInfoBlock", handle, true, hasBuffer(record), [&](OpenDb* open) -> SYNC_STATUS {
        // The block read into this record is written back at its size; a record not read into
        // gives its whole buffer.
        std::uint16_t size = record->m_BytesRead ? record->m_BytesRead : record->m_TotalBytes;
        if (size > record->m_TotalBytes)
            return SYNCERR_REMOTE_BAD_ARG;
        return changeStatus(open->store->SetAppInfo(std::vector<std::uint8_t>(record->m_pBytes, record->m_pBytes + size)));
    });
}

SYNC_STATUS SyncPurgeDeletedRecs(std::uint8_t handle) {
    return onDatabase("SyncPurgeDeletedRecs", handle, true, true, [&](OpenDb* open) -> SYNC_STATUS {
        SYNC_STATUS status = changeStatus(open->store->PurgeDeleted());
        if (status == SYNCERR_NONE)
            open->modifiedPos = open->categoryPos = 0;
        return status;
    });
}

SYNC_STATUS SyncPurgeAllRecs(std::uint8_t handle) {
    return onDatabase("SyncPurgeAllRecs", handle, true, true, [&](OpenDb* open) -> SYNC_STATUS {
        SYNC_STATUS status = changeStatus(open->store->PurgeAll());
        if (status == SYNCERR_NONE)
            open->modifiedPos = open->categoryPos = 0;
        return status;
    });
}

SYNC_STATUS SyncGetDBRecordCount(std::uint8_t handle, std::uint16_t* count) {
    return onDatabase("SyncGetDBRecordCount", handle, false, count != nullptr, [&](OpenDb* open) -> SYNC_STATUS {
        *count = static_cast<std::uint16_t>(open->store->db().records.size());
        return SYNCERR_NONE;
    });
}

SYNC_STATUS SyncReadPositionXMap(PositionMapRecord* record) {
    return onDatabase("SyncReadPositionXMap", record ? record->m_FileHandle : 0, false, hasBuffer(record), [&](OpenDb* open) -> SYNC_STATUS {
        const auto& records = open->store->db().records;
        size_t first = record->m_FirstPos;
        size_t wanted = first >= records.size() ? 0 : std::min<size_t>(record->m_MaxEntries, records.size() - first);
        // A buffer that cannot hold every ID asked for is refused, never answered with a short map.
        if (static_cast<std::uint64_t>(wanted) * 4 > record->m_TotalBytes)
            return SYNCERR_LOCAL_BUFF_TOO_SMALL;
        for (size_t i = 0; i < wanted; ++i) {
            std::uint32_t id = records[first + i].uniqueId;
            std::uint8_t be[4] = {static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                                  static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
            std::memcpy(record->m_pBytes + i, be, 4);
        }
        record->m_NumReadIn = static_cast<std::uint16_t>(wanted);
        return SYNCERR_NONE;
    });
}

SYNC_STATUS SyncResetRecordIndex(std::uint8_t handle) {
    return onDatabase("SyncResetRecordIndex", handle, false, true, [&](OpenDb* open) -> SYNC_STATUS {
        open->modifiedPos = 0;
        open->categoryPos = 0;
        open->category = -1;
        return SYNCERR_NONE;
    });
}

SYNC_STATUS SyncYieldCycles(std::uint16_t) {
    return guarded("SyncYieldCycles", []() -> SYNC_STATUS { return SYNCERR_NONE; });
}

SYNC_STATUS SyncReadAppPreference(AppPreferenceRequest* request) {
    return guarded("SyncReadAppPreference", [&]() -> SYNC_STATUS {
        if (!hasBuffer(request))
            return SYNCERR_ARG_MISSING;
        if (state().folder.empty())
            return SYNCERR_COMM_NOT_INIT;
        Database prefs;
        if (SYNC_STATUS status = statusOf(wy::pdb::Read(pathOf(wy::handheld::kPreferencesDatabase), &prefs)))
            return status;
        // Each preference record: creator (4), preference number (2), version (2), the bytes.
        for (const Record& r : prefs.records) {
            if (r.data.size() < 8 || (r.flags & wy::pdb::kRecDeleted))
                continue;
            const std::uint8_t* p = r.data.data();
            std::uint32_t creator = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
            std::uint16_t id = static_cast<std::uint16_t>((p[4] << 8) | p[5]);
            std::uint16_t version = static_cast<std::uint16_t>((p[6] << 8) | p[7]);
            if (creator != request->m_Creator || id != request->m_PrefId)
                continue;
            if (request->m_Version != 0xFFFF && request->m_Version != version)
                continue;
            size_t size = r.data.size() - 8;
            if (size > request->m_TotalBytes)
                return SYNCERR_LOCAL_BUFF_TOO_SMALL;
            if (size)
                std::memcpy(request->m_pBytes, p + 8, size);
            request->m_PrefSize = static_cast<std::uint16_t>(size);
            request->m_PrefVersion = version;
            return SYNCERR_NONE;
        }
        return SYNCERR_FILE_NOT_FOUND;
    });
}

void WySyncSetHandheld(const char* folder) {
    std::lock_guard<std::recursive_mutex> lock(state().lock);
    State& s = state();
    closeAll();
    s.registered = false;
    s.calls.clear();
    s.lockedCalls.clear();
    s.failFunction.clear();
    s.failAfter = 0;
    const char* killAt = std::getenv("WY_SYNC_KILL_AT");
    s.killAt = killAt ? static_cast<std::uint32_t>(std::strtoul(killAt, nullptr, 10)) : 0;
    const char* stopAt = std::getenv("WY_SYNC_STOP_AT");
    s.stopFrom = stopAt ? static_cast<std::uint32_t>(std::strtoul(stopAt, nullptr, 10)) : 0;
    try {
        s.folder = folder ? folder : "";
        while (s.folder.size() > 1 && s.folder.back() == '/')
            s.folder.pop_back();
    } catch (...) {
        s.folder.clear();
    }
}

void WySyncFailCall(const char* function, std::uint32_t n, SYNC_STATUS status) {
    std::lock_guard<std::recursive_mutex> lock(state().lock);
    State& s = state();
    try {
        s.failFunction = function && n ? function : "";
    } catch (...) {
        s.failFunction.clear();
    }
    s.failAfter = s.failFunction.empty() ? 0 : n;
    s.failStatus = status;
}

std::uint32_t WySyncCalls(const char* function) { return countOf(&State::calls, function); }
std::uint32_t WySyncCallsLocked(const char* function) { return countOf(&State::lockedCalls, function); }

std::uint32_t WySyncOpenDatabases(void) {
    std::lock_guard<std::recursive_mutex> lock(state().lock);
    return static_cast<std::uint32_t>(state().open.size());
}

int WySyncRegistered(void) {
    std::lock_guard<std::recursive_mutex> lock(state().lock);
    return state().registered ? 1 : 0;
}

}  // extern "C"
