// The HotSync Manager driver (entry points not connected yet).
#include "hotsyncdriver.h"

namespace wy {
namespace hotsync {

std::vector<std::uint8_t> BuildSyncProperties(const SyncSettings&) { return std::vector<std::uint8_t>(kPropsSize); }
std::vector<std::uint8_t> BuildPreferences(std::uint32_t) { return std::vector<std::uint8_t>(kPrefsSize); }
std::uint32_t ReadU32(const std::vector<std::uint8_t>&, std::size_t) { return 0; }
Driver::~Driver() = default;
bool Driver::Load(const std::string&, std::string*) { return false; }
void Driver::Unload() {}
void Driver::SetHandheld(const std::string&) {}
void Driver::SetCommandLine(const std::string&) {}
bool Driver::SetScript(const std::string&, std::string*) { return false; }
long Driver::Sync(const SyncSettings&, std::vector<std::uint8_t>*) { return -1; }
long Driver::Name(std::string*, std::uint16_t) { return -1; }
std::uint32_t Driver::Version() { return 0; }
long Driver::Configure(std::vector<std::uint8_t>*) { return -1; }
std::vector<hslog::Entry> Driver::Log() const { return hslog::Entries(); }
std::string Driver::FormatLog(const std::vector<hslog::Entry>&) { return std::string(); }

}  // namespace hotsync
}  // namespace wy
