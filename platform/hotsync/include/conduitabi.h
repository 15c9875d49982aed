// What passes between the HotSync Manager and a conduit: the entry points a conduit exports
// (found by name), the sync-properties block of one HotSync and the preference block of
// ConfigureConduit, with the byte positions the conduit reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wy {
namespace hotsync {

// Sync types at byte 0 of the sync-properties block.
enum SyncType : std::uint32_t {
    kFastSync = 0,
    kSlowSync = 1,
    kHHtoPC = 2,
    kPCtoHH = 3,
    kInstall = 4,
    kBackup = 5,
    kDoNothing = 6,
    kProfileInstall = 7,
};

// The sync-properties block: little-endian numbers, zero-terminated texts.
constexpr std::size_t kPropsSize = 1024;          // the driver's block (at least 930 bytes)
constexpr std::size_t kPropsSyncType = 0;         // u32
constexpr std::size_t kPropsUserFolder = 4;       // text; ends in "/"
constexpr std::size_t kPropsUserFolderSize = 512;
constexpr std::size_t kPropsUserName = 516;       // text
constexpr std::size_t kPropsUserNameSize = 392;
constexpr std::size_t kPropsCreator = 908;        // u32: creator of the handheld databases
constexpr std::size_t kPropsCardNo = 912;         // u8: memory card
constexpr std::size_t kPropsDbType = 914;         // u32: type of the handheld databases
constexpr std::size_t kPropsFirstSync = 926;      // u32: 2 for a handheld synchronised afresh

// Reasons the loader gives the library's start and stop.
constexpr std::uint32_t kDllProcessDetach = 0;
constexpr std::uint32_t kDllProcessAttach = 1;
constexpr std::uint32_t kDllThreadAttach = 2;
constexpr std::uint32_t kDllThreadDetach = 3;

// The preference block of ConfigureConduit.
constexpr std::size_t kPrefsSize = 1024;
constexpr std::size_t kPrefsKind = 0x204;         // u32: set to 1 when the user chose OK
constexpr std::size_t kPrefsSyncType = 0x208;     // u32: the sync type chosen

}  // namespace hotsync
}  // namespace wy

extern "C" {
// Entry points of a conduit, looked up by name.
typedef long (*OpenConduitFn)(void* progressCallback, void* syncProperties);
typedef long (*GetConduitNameFn)(char* buffer, std::uint16_t bufferSize);
typedef std::uint32_t (*GetConduitVersionFn)(void);
typedef long (*ConfigureConduitFn)(void* preferences);
// The library's start and stop, called by the loader when the conduit is loaded (process
// attach) and freed (process detach); a conduit that answers 0 to the attach is not loaded.
typedef std::int32_t (*ConduitDllMainFn)(void* module, std::uint32_t reason, void* reserved);
}
