// The HotSync log: the entries of the current HotSync, in order.
#include "hslog.h"

#include <mutex>

namespace {

std::mutex logLock;
std::vector<wy::hslog::Entry>& entries() {
    static std::vector<wy::hslog::Entry> list;
    return list;
}

}  // namespace

extern "C" {

long HotSyncLogAdd(const char* text, std::int32_t activity, std::int32_t flag) try {
    std::lock_guard<std::mutex> lock(logLock);
    entries().push_back(wy::hslog::Entry{text ? text : "", activity, flag});
    return 0;
} catch (...) {
    return -1;
}

std::uint16_t HotSyncLogHasLines(void) {
    std::lock_guard<std::mutex> lock(logLock);
    return entries().empty() ? 0 : 1;
}

}  // extern "C"

namespace wy {
namespace hslog {

std::vector<Entry> Entries() {
    std::lock_guard<std::mutex> lock(logLock);
    return entries();
}

void Clear() {
    std::lock_guard<std::mutex> lock(logLock);
    entries().clear();
}

}  // namespace hslog
}  // namespace wy
