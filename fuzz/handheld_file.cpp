// Handheld database files from outside: a file image is parsed or refused (a record stored with
// unique ID 0 is given one); what parses writes back as a file that parses to the same database,
// and the Sync Manager opens it and walks, reads, maps and purges it without leaving its buffers;
// what does not parse the Sync Manager refuses with a status and leaves as it was.
//
// Input: the bytes of one handheld database file.
#include "pdbfile.h"
#include "pdbstore.h"
#include "support.h"
#include "syncmgr.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool same(const wy::pdb::Database& a, const wy::pdb::Database& b) {
    if (a.name != b.name || a.attributes != b.attributes || a.type != b.type || a.creator != b.creator ||
        a.appInfo != b.appInfo || a.sortInfo != b.sortInfo || a.records.size() != b.records.size())
        return false;
    for (size_t i = 0; i < a.records.size(); ++i) {
        const auto &x = a.records[i], &y = b.records[i];
        if (x.uniqueId != y.uniqueId || x.flags != y.flags || x.category != y.category || x.data != y.data)
            return false;
    }
    return true;
}

// The handheld's folder, under $TMPDIR as the engine's (fuzz/run puts it in memory: every change
// of a handheld file is flushed, which on a disk sets the pace).
const std::string& folder() {
    static const std::string dir = fuzz::scratchFolder("handheld");
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    wy::pdb::Database db;
    const bool parsed = static_cast<bool>(wy::pdb::Parse(bytes, &db));
    if (parsed) {
        for (const auto& r : db.records)
            FUZZ_CHECK(r.uniqueId != 0, "a record read with unique ID 0 is given one");
        std::vector<std::uint8_t> again;
        FUZZ_CHECK(wy::pdb::Serialise(db, &again), "a parsed database serialises");
        wy::pdb::Database back;
        FUZZ_CHECK(wy::pdb::Parse(again, &back), "what was written parses");
        FUZZ_CHECK(same(db, back), "what was written parses to the same database");
    }

    const std::string path = folder() + "/Fuzz.pdb";
    // A journal left beside the last input's file (by a close that failed) goes with it.
    ::unlink(wy::pdb::JournalPath(path).c_str());
    if (!fuzz::writeFile(path, std::string(bytes.begin(), bytes.end()))) fuzz::fail("write the file");
    WySyncSetHandheld(folder().c_str());
    CONDHANDLE conduit = 0;
    FUZZ_CHECK(SyncRegisterConduit(&conduit) == SYNCERR_NONE, "register");
    std::uint8_t handle = 0;
    SYNC_STATUS status = SyncOpenDB("Fuzz", 0, &handle, 0xE0);
    if (!parsed) {
        FUZZ_CHECK(status == SYNCERR_REMOTE_SYS, "a damaged file is refused with a status");
        FUZZ_CHECK(fuzz::readFile(path) == std::string(bytes.begin(), bytes.end()), "a refused file stays as it was");
        SyncUnRegisterConduit(conduit);
        return 0;
    }
    FUZZ_CHECK(status == SYNCERR_NONE, "a file that parses opens");
    std::vector<std::uint8_t> buffer(65535);
    auto raw = [&]() {
        RawRecord r = {};
        r.m_FileHandle = handle;
        r.m_pBytes = buffer.data();
        r.m_TotalBytes = static_cast<std::uint16_t>(buffer.size());
        return r;
    };
    size_t modified = 0;
    for (RawRecord r = raw(); SyncReadNextModifiedRec(&r) == SYNCERR_NONE; r = raw()) {
        FUZZ_CHECK(r.m_RecSize <= r.m_TotalBytes, "a record fits the buffer it was read into");
        FUZZ_CHECK(++modified <= db.records.size(), "the modified walk ends");
    }
    for (std::int16_t category = 0; category < 16; ++category) {
        size_t seen = 0;
        RawRecord r = raw();
        r.m_CatId = category;
        while (SyncReadNextRecInCategory(&r) == SYNCERR_NONE) {
            FUZZ_CHECK(r.m_CatId == category, "the category walk stays in its category");
            FUZZ_CHECK(++seen <= db.records.size(), "the category walk ends");
            r = raw();
            r.m_CatId = category;
        }
    }
    std::vector<std::uint32_t> ids(db.records.size() + 1);
    PositionMapRecord map = {};
    map.m_FileHandle = handle;
    map.m_MaxEntries = static_cast<std::uint16_t>(db.records.size());
    map.m_TotalBytes = static_cast<std::uint32_t>(ids.size() * 4);
    map.m_pBytes = ids.data();
    FUZZ_CHECK(SyncReadPositionXMap(&map) == SYNCERR_NONE, "the position map reads");
    FUZZ_CHECK(map.m_NumReadIn == db.records.size(), "the position map is whole");
    AppInfoRecord info = {};
    info.m_TotalBytes = static_cast<std::uint16_t>(buffer.size());
    info.m_pBytes = buffer.data();
    status = SyncReadDBAppInfoBlock(handle, &info);
    FUZZ_CHECK(status == SYNCERR_NONE || (status == SYNCERR_LOCAL_BUFF_TOO_SMALL && db.appInfo.size() > buffer.size()),
               "the application-info block reads unless it is larger than the buffer");
    FUZZ_CHECK(SyncResetSyncFlags(handle) == SYNCERR_NONE, "flags reset");
    FUZZ_CHECK(SyncPurgeDeletedRecs(handle) == SYNCERR_NONE, "deleted records purged");
    FUZZ_CHECK(SyncCloseDB(handle) == SYNCERR_NONE, "close");
    FUZZ_CHECK(SyncUnRegisterConduit(conduit) == SYNCERR_NONE, "unregister");
    wy::pdb::Database after;
    FUZZ_CHECK(wy::pdb::Read(path, &after), "the file the Sync Manager wrote reads");
    return 0;
}
