// Library start and stop: the first start checks the interface version and prepares the
// process; the last stop sweeps the allocator.
#include "wycoreint.h"
#include "wylibrary.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

constexpr unsigned long kVersion = 200;
constexpr std::uint32_t kMarker = 91283;

std::atomic<std::uint32_t> g_useCount{0};
std::atomic<std::uint32_t> g_marker{0};
// Starts and stops run one at a time, so that a session starting on another thread waits
// until the first start has prepared the process. Recursive: the fatal exit stops the
// library from whatever thread, possibly one that is inside a start.
std::recursive_mutex g_startStop;

}  // namespace

unsigned long WYGetAPILibraryVersion() { return kVersion; }

const char* WYGetAPILibraryVersionText(int) { return "Mivora Pendrel Tessel API Release 2.0 for Pendrel 4.5"; }

// Every library object's constructor asks this, so the marker is written only when it does not
// hold its value yet: a store to it each time is a full fence, which waits for the caller's own
// pending writes (a parse making bodies one after the other spent most of its time there).
int WYIsPendrelInitialized() {
    if (g_marker.load(std::memory_order_relaxed) != kMarker) g_marker = kMarker;
    return g_useCount.load() != 0 ? 1 : 0;
}

// The use count is raised only once the first start has prepared the process, so that no
// thread sees the library started (and allocates) before the allocator is ready.
unsigned long WYStartLibrary(unsigned long version) {
    const std::lock_guard<std::recursive_mutex> serial(g_startStop);
    g_marker = kMarker;
    if (g_useCount.load() != 0) {
        ++g_useCount;
        return 0;
    }
    if (version != kVersion) return WYERR_INCOMPATIBLE_VERSION;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    unsigned long status = WYInstallHandlers();
    if (status == 0) status = WYMemoryInit();
    ++g_useCount;  // raised whatever the preparation gave
    return status;
}

unsigned long WYStopLibrary() {
    const std::lock_guard<std::recursive_mutex> serial(g_startStop);
    if (g_marker.load() != kMarker) return WYERR_NOT_INITIALIZED;
    const std::uint32_t count = g_useCount.load();
    if (count == 0) return WYERR_NOT_INITIALIZED;
    g_useCount = count - 1;
    if (count - 1 > 0) return 0;
    const int taken = WYDeleteAllObjects();
    const unsigned long stopped = WYMemoryTerm();
    if (stopped) return stopped;
    return taken ? WYWARN_LEFTOVERS : 0;
}

namespace wy {
unsigned long StartLibrary(unsigned long version) { return WYStartLibrary(version); }
unsigned long StopLibrary() { return WYStopLibrary(); }
}  // namespace wy
