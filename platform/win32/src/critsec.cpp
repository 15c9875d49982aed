// Critical sections over a recursive mutex, with the owning thread kept so that tests can ask
// whether a call ran under one.
#include "win32sync.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

namespace {

struct Section {
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    int depth = 0;
};

thread_local int sectionsHeld = 0;

}  // namespace

extern "C" {

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    if (section)
        section->lock = new (std::nothrow) Section;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    if (!section || !section->lock)
        return;
    auto* s = static_cast<Section*>(section->lock);
    s->mutex.lock();
    s->owner = std::this_thread::get_id();
    ++s->depth;
    ++sectionsHeld;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    if (!section || !section->lock)
        return;
    auto* s = static_cast<Section*>(section->lock);
    if (s->owner != std::this_thread::get_id() || s->depth == 0)
        return;  // not held by this thread: leaving would unlock another's hold
    if (--s->depth == 0)
        s->owner = std::thread::id();
    --sectionsHeld;
    s->mutex.unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    if (!section || !section->lock)
        return;
    delete static_cast<Section*>(section->lock);
    section->lock = nullptr;
}

BOOL WyCriticalSectionHeld(const CRITICAL_SECTION* section) {
    if (!section || !section->lock)
        return FALSE;
    auto* s = static_cast<const Section*>(section->lock);
    return s->owner.load() == std::this_thread::get_id() ? TRUE : FALSE;
}

BOOL WyAnyCriticalSectionHeld(void) { return sectionsHeld > 0 ? TRUE : FALSE; }

}  // extern "C"
