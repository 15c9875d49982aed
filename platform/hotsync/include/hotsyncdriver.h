// The HotSync Manager driver in library form: loads a conduit by path, builds the
// sync-properties and preference blocks, sets the command line, the handheld folder and the
// dialog script, calls the entry points and collects the HotSync log. The `hotsync` program is a
// thin shell over it; tests drive conduits through it.
#pragma once

#include "conduitabi.h"
#include "hslog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wy {
namespace hotsync {

struct SyncSettings {
    std::uint32_t syncType = kFastSync;
    std::string userFolder;        // a "/" is added when it does not end in one
    std::string userName;
    std::uint32_t creator = 0x6D61696C;  // "mail"
    std::uint8_t cardNo = 0;
    std::uint32_t dbType = 0x44415441;   // "DATA"
    std::uint32_t firstSync = 0;   // 2 for a handheld synchronised for the first time
};

// The user's folder as the conduit is given it: whole (a relative one read against the working
// folder), without "." and ".." parts, ending in "/" ("" for "").
std::string WholeUserFolder(const std::string& folder);
// The sync-properties block of one HotSync, built from the settings; throws
// std::length_error when the folder or user name does not fit its field.
std::vector<std::uint8_t> BuildSyncProperties(const SyncSettings& settings);
// The preference block of ConfigureConduit with the sync type the HotSync Manager has set.
std::vector<std::uint8_t> BuildPreferences(std::uint32_t syncType);
std::uint32_t ReadU32(const std::vector<std::uint8_t>& block, std::size_t offset);

class Driver {
public:
    Driver() = default;
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Loads the conduit (a shared object path) and finds its entry points; false with *error.
    bool Load(const std::string& conduitPath, std::string* error);
    void Unload();
    bool Loaded() const { return module_ != nullptr; }

    // The handheld's folder, the command line ("-v" …) and the dialog script (text form of
    // win32script.h; false with *error on a fault).
    void SetHandheld(const std::string& folder);
    void SetCommandLine(const std::string& commandLine);
    bool SetScript(const std::string& script, std::string* error);
    // The HotSync user selected in the HotSync Manager's window: a top-level dialog window
    // "Custom" holding a combo box (ID 1008) with that user selected. "" removes the window.
    void SetConfigureUser(const std::string& user);
    // Entries the log holds when each HotSync starts, as if other conduits had run before
    // (none by default).
    void SetEarlierLog(const std::vector<hslog::Entry>& entries) { earlier_ = entries; }

    // Runs one HotSync: locks the handheld folder and the user's folder for its length, starts
    // the log afresh, builds the block, calls OpenConduit. Answers what OpenConduit answered, or
    // kSyncNotRun when a folder is missing or another HotSync holds it (Error() says which);
    // *props (when given) receives the block as the conduit left it.
    long Sync(const SyncSettings& settings, std::vector<std::uint8_t>* props = nullptr);
    static constexpr long kSyncNotRun = -2;
    // Why the last HotSync did not run ("" when it ran).
    const std::string& Error() const { return error_; }
    // GetConduitName (-1 when the conduit has none), GetConduitVersion, ConfigureConduit.
    long Name(std::string* name, std::uint16_t bufferSize = 256);
    std::uint32_t Version();
    long Configure(std::vector<std::uint8_t>* preferences);

    // Whether the conduit reported the last HotSync a success: it ran, and the entries it wrote
    // end its run with its display name (activity 20), none with a failure (activity 21).
    bool Succeeded() const;
    // The HotSync log of the last run, and its printed form (one line per entry:
    // "<activity>\t<text>").
    std::vector<hslog::Entry> Log() const;
    static std::string FormatLog(const std::vector<hslog::Entry>& log);

private:
    void* module_ = nullptr;
    std::string handheld_;
    std::vector<hslog::Entry> earlier_;
    std::string error_;
    std::size_t earlierCount_ = 0;  // entries of the last run's log that came before it
    OpenConduitFn open_ = nullptr;
    GetConduitNameFn name_ = nullptr;
    GetConduitVersionFn version_ = nullptr;
    ConfigureConduitFn configure_ = nullptr;
    ConduitDllMainFn start_ = nullptr;
};

}  // namespace hotsync
}  // namespace wy
