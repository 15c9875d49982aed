// Library start and stop: the first start checks the interface version and prepares the
// process; the last stop sweeps the allocator.
#include "wycoreint.h"
#include "wylibrary.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace {

constexpr unsigned long kVersion = 200;
constexpr std::uint32_t kMarker = 91283;

std::atomic<std::uint32_t> g_useCount{0};
std::atomic<std::uint32_t> g_marker{0};

}  // namespace

unsigned long WYGetAPILibraryVersion() { return kVersion; }

const char* WYGetAPILibraryVersionText(int) { return "Mivora Pendrel Tessel API Release 2.0 for Pendrel 4.5"; }

int WYIsPendrelInitialized() {
    g_marker = kMarker;
    return g_useCount.load() != 0 ? 1 : 0;
}

unsigned long WYStartLibrary(unsigned long version) {
    g_marker = kMarker;
    std::uint32_t before = g_useCount.fetch_add(1);
    if (before != 0) return 0;
    if (version != kVersion) {
        g_useCount.fetch_sub(1);
        return WYERR_INCOMPATIBLE_VERSION;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    unsigned long status = WYInstallHandlers();
    if (status) return status;
    return WYMemoryInit();
}

unsigned long WYStopLibrary() {
    if (g_marker.load() != kMarker) return WYERR_NOT_INITIALIZED;
    std::uint32_t count = g_useCount.load();
    do {
        if (count == 0) return WYERR_NOT_INITIALIZED;
    } while (!g_useCount.compare_exchange_weak(count, count - 1));
    if (count - 1 > 0) return 0;
    int taken = WYDeleteAllObjects();
    WYMemoryTerm();
    return taken ? WYWARN_LEFTOVERS : 0;
}

namespace wy {
unsigned long StartLibrary(unsigned long version) { return WYStartLibrary(version); }
unsigned long StopLibrary() { return WYStopLibrary(); }
}  // namespace wy
