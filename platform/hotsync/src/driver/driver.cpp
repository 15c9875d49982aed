// The HotSync Manager driver: loads a conduit, builds the blocks it is given, sets up the
// handheld, the command line and the dialog script, calls the entry points, keeps the log.
#include "hotsyncdriver.h"
#include "folderlock.h"
#include "syncmgr.h"
#include "win32process.h"
#include "win32script.h"
#include "win32ui.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace wy {
namespace hotsync {

namespace {

void putU32(std::vector<std::uint8_t>* block, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        (*block)[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putText(std::vector<std::uint8_t>* block, std::size_t offset, std::size_t size, const std::string& text,
             const char* what) {
    if (text.size() >= size || text.find('\0') != std::string::npos)
        throw std::length_error(std::string(what) + " does not fit the sync-properties block");
    std::memcpy(block->data() + offset, text.data(), text.size());
}

template <typename T>
T symbol(void* module, const char* name) {
    void* address = ::dlsym(module, name);
    T function = nullptr;
    static_assert(sizeof(function) == sizeof(address), "function and data pointers differ");
    std::memcpy(&function, &address, sizeof(function));
    return function;
}

}  // namespace

std::string WholeUserFolder(const std::string& folder) {
    std::string whole = folder;
    if (!whole.empty()) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(folder, error);
        if (!error)
            whole = path.lexically_normal().string();
    }
    if (!whole.empty() && whole.back() != '/')
        whole += '/';
    return whole;
}

std::vector<std::uint8_t> BuildSyncProperties(const SyncSettings& settings) {
    std::vector<std::uint8_t> block(kPropsSize, 0);
    putU32(&block, kPropsSyncType, settings.syncType);
    // The conduit opens the folder through the engine, which would read a relative path against
    // its data directory: the conduit is given the folder that was checked and locked here.
    putText(&block, kPropsUserFolder, kPropsUserFolderSize, WholeUserFolder(settings.userFolder), "the user folder");
    putText(&block, kPropsUserName, kPropsUserNameSize, settings.userName, "the user name");
    putU32(&block, kPropsCreator, settings.creator);
    block[kPropsCardNo] = settings.cardNo;
    putU32(&block, kPropsDbType, settings.dbType);
    putU32(&block, kPropsFirstSync, settings.firstSync);
    return block;
}

std::vector<std::uint8_t> BuildPreferences(std::uint32_t syncType) {
    std::vector<std::uint8_t> block(kPrefsSize, 0);
    putU32(&block, kPrefsSyncType, syncType);
    return block;
}

std::uint32_t ReadU32(const std::vector<std::uint8_t>& block, std::size_t offset) {
    if (offset + 4 > block.size())
        return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | block[offset + static_cast<std::size_t>(i)];
    return value;
}

Driver::~Driver() { Unload(); }

bool Driver::Load(const std::string& conduitPath, std::string* error) {
    Unload();
    // A conduit stays mapped once loaded, with the libraries it brought in (the engine and the
    // class library keep process-wide state for the life of the process), as a HotSync Manager
    // that runs many HotSyncs keeps them: loading it again finds the same module.
    void* module = ::dlopen(conduitPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        if (error) {
            const char* why = ::dlerror();
            *error = "cannot load " + conduitPath + ": " + (why ? why : "unknown reason");
        }
        return false;
    }
    auto open = symbol<OpenConduitFn>(module, "OpenConduit");
    if (!open) {
        if (error)
            *error = conduitPath + " has no entry point OpenConduit";
        ::dlclose(module);
        return false;
    }
    // The library's start runs on every load, as a loader runs it; a start that fails keeps the
    // conduit out.
    auto start = symbol<ConduitDllMainFn>(module, "ConduitDllMain");
    if (start && !start(module, kDllProcessAttach, nullptr)) {
        if (error)
            *error = conduitPath + " refused to load: its library start failed";
        ::dlclose(module);
        return false;
    }
    module_ = module;
    start_ = start;
    open_ = open;
    name_ = symbol<GetConduitNameFn>(module, "GetConduitName");
    version_ = symbol<GetConduitVersionFn>(module, "GetConduitVersion");
    configure_ = symbol<ConfigureConduitFn>(module, "ConfigureConduit");
    return true;
}

void Driver::Unload() {
    if (start_)
        start_(module_, kDllProcessDetach, nullptr);
    start_ = nullptr;
    if (module_)
        ::dlclose(module_);
    module_ = nullptr;
    open_ = nullptr;
    name_ = nullptr;
    version_ = nullptr;
    configure_ = nullptr;
}

void Driver::SetHandheld(const std::string& folder) {
    handheld_ = folder;
    WySyncSetHandheld(folder.c_str());
}

void Driver::SetCommandLine(const std::string& commandLine) { WySetCommandLine(commandLine.c_str()); }

bool Driver::SetScript(const std::string& script, std::string* error) {
    std::vector<ui::ScriptEntry> entries;
    if (!ui::ParseScript(script, &entries, error))
        return false;
    ui::SetScript(entries);
    return true;
}

void Driver::SetConfigureUser(const std::string& user) {
    while (HWND old = FindWindow("#32770", "Custom"))
        DestroyWindow(old);
    if (user.empty())
        return;
    HWND window = CreateWindowEx(0, "#32770", "Custom", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
    HWND combo = CreateWindowEx(0, "ComboBox", "", 0, 0, 0, 0, 0, window, 1008, nullptr, nullptr);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(user.c_str()));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
}

long Driver::Sync(const SyncSettings& settings, std::vector<std::uint8_t>* props) {
    if (!open_)
        return -1;
    std::vector<std::uint8_t> block = BuildSyncProperties(settings);
    error_.clear();
    earlierCount_ = earlier_.size();
    hslog::Clear();
    // Held until the HotSync ends: a second HotSync of this handheld or this user, or a change by
    // the handheld tool, is refused meanwhile.
    FolderLock handheldLock, userLock;
    if (!handheldLock.Lock(handheld_, "the handheld folder", &error_) ||
        !userLock.Lock(settings.userFolder, "the HotSync user's folder", &error_))
        return kSyncNotRun;
    for (const hslog::Entry& e : earlier_)
        HotSyncLogAdd(e.text.c_str(), e.activity, e.flag);
    long result = open_(nullptr, block.data());
    // A conduit that left itself registered or databases open leaves nothing behind for the
    // next HotSync: the handheld is attached afresh.
    if (WySyncRegistered() || WySyncOpenDatabases())
        WySyncSetHandheld(handheld_.c_str());
    if (props)
        *props = block;
    return result;
}

long Driver::Name(std::string* name, std::uint16_t bufferSize) {
    if (!name_ || bufferSize == 0)
        return -1;
    std::vector<char> buffer(bufferSize + 1u, '\0');
    long result = name_(buffer.data(), bufferSize);
    buffer[bufferSize] = '\0';
    if (name)
        *name = buffer.data();
    return result;
}

std::uint32_t Driver::Version() { return version_ ? version_() : 0; }

long Driver::Configure(std::vector<std::uint8_t>* preferences) {
    if (!configure_ || !preferences)
        return -1;
    if (preferences->size() < kPrefsSize)
        preferences->resize(kPrefsSize, 0);
    return configure_(preferences->data());
}

bool Driver::Succeeded() const {
    if (!error_.empty())
        return false;
    const std::vector<hslog::Entry> log = hslog::Entries();
    bool ended = false;
    for (std::size_t i = earlierCount_; i < log.size(); ++i) {
        if (log[i].activity == 21)
            return false;
        ended = ended || log[i].activity == 20;
    }
    return ended;
}

std::vector<hslog::Entry> Driver::Log() const { return hslog::Entries(); }

std::string Driver::FormatLog(const std::vector<hslog::Entry>& log) {
    std::string out;
    for (const hslog::Entry& e : log)
        out += std::to_string(e.activity) + "\t" + e.text + "\n";
    return out;
}

}  // namespace hotsync
}  // namespace wy
