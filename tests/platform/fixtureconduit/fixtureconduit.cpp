// A small conduit for the driver's tests: it exercises the platform the way a conduit does
// (registration, a handheld database, the log, a message box, the command line, the resource
// library, the "Custom" window) and reports what it saw in the HotSync log.
#include "conduitabi.h"
#include "hslog.h"
#include "syncmgr.h"
#include "win32module.h"
#include "win32process.h"
#include "win32ui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint32_t u32(const std::uint8_t* block, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, block + offset, 4);
    return v;
}

void log(const std::string& text, std::int32_t activity = -1) { HotSyncLogAdd(text.c_str(), activity, 0); }

}  // namespace

extern "C" {

long OpenConduit(void*, void* properties) {
    auto* block = static_cast<std::uint8_t*>(properties);
    log("", 19);
    char line[600];
    std::snprintf(line, sizeof line, "type %u folder %s user %s creator %08X card %u dbtype %08X first %u",
                  u32(block, wy::hotsync::kPropsSyncType), reinterpret_cast<char*>(block + wy::hotsync::kPropsUserFolder),
                  reinterpret_cast<char*>(block + wy::hotsync::kPropsUserName), u32(block, wy::hotsync::kPropsCreator),
                  block[wy::hotsync::kPropsCardNo], u32(block, wy::hotsync::kPropsDbType),
                  u32(block, wy::hotsync::kPropsFirstSync));
    log(line);
    CONDHANDLE conduit = 0;
    if (SyncRegisterConduit(&conduit) != SYNCERR_NONE) {
        log("register failed", 22);
        return 0;
    }
    std::uint8_t handle = 0;
    SYNC_STATUS status = SyncOpenDB("FixtureDB", 0, &handle, 0xE0);
    if (status == SYNCERR_FILE_NOT_FOUND) {
        CreateDBRecord create = {};
        create.m_Creator = u32(block, wy::hotsync::kPropsCreator);
        create.m_Type = u32(block, wy::hotsync::kPropsDbType);
        std::strcpy(create.m_Name, "FixtureDB");
        status = SyncCreateDB(&create);
        handle = create.m_FileHandle;
        log("created FixtureDB");
    }
    if (status == SYNCERR_NONE) {
        std::uint8_t bytes[] = {'h', 'i'};
        RawRecord raw = {};
        raw.m_FileHandle = handle;
        raw.m_pBytes = bytes;
        raw.m_TotalBytes = sizeof bytes;
        raw.m_RecSize = sizeof bytes;
        status = SyncWriteRec(&raw);
        std::snprintf(line, sizeof line, "wrote record %u status %X", raw.m_RecId, status);
        log(line);
        SyncCloseDB(handle);
    } else {
        std::snprintf(line, sizeof line, "open failed %X", status);
        log(line, 22);
    }
    int answer = MessageBox(nullptr, "Go on?", "Fixture", MB_YESNO | MB_ICONQUESTION);
    log("answer " + std::to_string(answer));
    if (std::strstr(GetCommandLine(), "-v"))
        log("verbose");
    // A fast sync turns into a slow one, as a conduit may do.
    if (u32(block, wy::hotsync::kPropsSyncType) == 0) {
        std::uint32_t slow = 1;
        std::memcpy(block + wy::hotsync::kPropsSyncType, &slow, 4);
    }
    SyncUnRegisterConduit(conduit);
    // "-fail" on the command line: the run ends as a conduit's failed run does.
    log("Fixture", std::strstr(GetCommandLine(), "-fail") ? 21 : 20);
    return 0;
}

long GetConduitName(char* buffer, std::uint16_t size) {
    HMODULE resources = LoadLibrary("Qrpk10EN.dll");
    if (!resources)
        return -1;
    int length = LoadString(resources, 4000, buffer, size);
    FreeLibrary(resources);
    return length > 0 ? 0 : -1;
}

std::uint32_t GetConduitVersion(void) { return 0x101; }

// Loads minus frees seen by the library start; WY_FIXTURE_REFUSE_START makes the start fail.
int FixtureAttached = 0;

std::int32_t ConduitDllMain(void*, std::uint32_t reason, void*) {
    if (reason == wy::hotsync::kDllProcessAttach) {
        if (std::getenv("WY_FIXTURE_REFUSE_START"))
            return 0;
        ++FixtureAttached;
    } else if (reason == wy::hotsync::kDllProcessDetach) {
        --FixtureAttached;
    }
    return 1;
}

long ConfigureConduit(void* preferences) {
    auto* block = static_cast<std::uint8_t*>(preferences);
    HWND window = FindWindow("#32770", "Custom");
    HWND combo = window ? GetDlgItem(window, 1008) : nullptr;
    char user[256] = "";
    if (combo) {
        LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
        if (index >= 0 && SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < 256)
            SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(user));
    }
    HotSyncLogAdd(user, -1, 0);
    std::uint32_t kind = 1, type = 6;
    std::memcpy(block + wy::hotsync::kPrefsKind, &kind, 4);
    std::memcpy(block + wy::hotsync::kPrefsSyncType, &type, 4);
    return 0;
}
}
