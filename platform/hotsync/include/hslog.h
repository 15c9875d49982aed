// The HotSync log stand-in: keeps every entry a conduit adds during a HotSync; the driver prints
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#ifdef __cplusplus
extern "C" {
#endif

// Adds an entry (text, activity code, flag); answers 0.
long HotSyncLogAdd(const char* text, std::int32_t activity, std::int32_t flag);
// 1 when the log holds any entry, else 0.
std::uint16_t HotSyncLogHasLines(void);

#ifdef __cplusplus
}
#endif

namespace wy {
namespace hslog {

struct Entry {
    std::string text;
    std::int32_t activity = 0;
    std::int32_t flag = 0;
};

std::vector<Entry> Entries();
void Clear();

}  // namespace hslog
}  // namespace wy
