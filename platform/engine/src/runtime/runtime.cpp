// Engine lock, call accounting, injected failures, the handle table and the test controls.
#include "engine.h"
#include "npendrel_test.h"

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <map>
#include <string_view>
#include <thread>

namespace eng {

std::recursive_mutex& engineMutex() {
    static auto* m = new std::recursive_mutex();  // never destroyed: see table()
    return *m;
}

namespace {

struct PendingFailure {
    std::string function;
    uint32_t atCall;  // fails when the function's call count reaches this value
    STATUS status;
    bool kill = false;  // ends the process there instead (EngTestKillAtCall)
    void (*callback)(void*) = nullptr;  // calls it there instead (EngTestCallAtCall)
    void* context = nullptr;
};

struct Accounting {
    std::vector<CallSite*> sites;  // every function called so far (a name may have several)
    std::vector<PendingFailure> failures;
};

Accounting& accounting() {
    static auto* a = new Accounting();  // never destroyed: see table()
    return *a;
}

struct TestControls {
    bool clockSet = false;
    int64_t clock = 0;
    bool zoneSet = false;
    int32_t zone = 0;
    int32_t dst = 0;
    bool userSet = false;
    std::string user;
};

TestControls& controls() {
    static auto* c = new TestControls();  // never destroyed: see table()
    return *c;
}

// A failure of an SQL statement a test asked for: the nth use of a statement whose text starts
// with the prefix fails with the result, at its binds or at its step.
struct SqlFailure {
    std::string prefix;
    uint32_t nth;
    int result;
    bool atBind;
    bool kill = false;  // ends the process there instead (EngTestKillAtSql)
    bool stop = false;  // stops the process at every use instead (EngTestStopAtSql)
};

std::vector<SqlFailure>& sqlFailures() {
    static auto* f = new std::vector<SqlFailure>();  // never destroyed: see table()
    return *f;
}

// An allocation failure a test asked for: the next call of `function` counts the allocations
// of the engine's own code and makes the nth one throw std::bad_alloc.
struct AllocationTrap {
    std::string function;              // pending until that call begins; empty otherwise
    uint32_t nth = 0;
    const CallScope* counting = nullptr;  // the call counting its allocations
    uint32_t fired = 0;                // failures made so far
};

AllocationTrap& trap() {
    static auto* t = new AllocationTrap();  // never destroyed: see table()
    return *t;
}

// Allocations still to go before the one that fails (0: none is counted), and the thread of the
// call counting them. Read by operator new, which must not take the engine lock.
std::atomic<uint32_t> allocationsLeft{0};
std::atomic<std::thread::id> countingThread{};

}  // namespace

bool allocationFails() noexcept {
    if (allocationsLeft.load(std::memory_order_relaxed) == 0) return false;
    if (countingThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) return false;
    if (allocationsLeft.fetch_sub(1, std::memory_order_relaxed) != 1) return false;
    ++trap().fired;  // the thread holds the engine lock: the call is under way
    return true;
}

int injectedSqlFailure(const char* sqlText, bool* atBind) noexcept {
    auto& failures = sqlFailures();
    for (auto f = failures.begin(); f != failures.end(); ++f) {
        if (std::strncmp(sqlText, f->prefix.c_str(), f->prefix.size()) != 0) continue;
        if (f->stop) {
            std::raise(SIGSTOP);  // and the statement runs once the process is continued
            continue;
        }
        if (--f->nth != 0) continue;
        if (f->kill) ::kill(::getpid(), SIGKILL);
        const int result = f->result;
        *atBind = f->atBind;
        failures.erase(f);
        return result;
    }
    return SQLITE_OK;
}

STATUS exceptionStatus() noexcept {
    try {
        throw;
    } catch (const StatusError& e) {
        return e.status;
    } catch (const std::bad_alloc&) {
        return ERR_MEMORY;
    } catch (...) {
        return ERR_INTERNAL;
    }
}

namespace {
STATUS (*pendingWork)() = nullptr;  // under the engine lock
}  // namespace

void setPendingWork(STATUS (*work)()) { pendingWork = work; }

STATUS finishPendingWork() { return pendingWork ? pendingWork() : NOERROR; }

namespace {

// The calls between a note's ID and its items, as a reader of many notes makes them one note
// after the other: each keeps the note reads held across a caller's reads, and the two that
// read the file keep only a current one.
HeldReads heldReadsOf(const char* name) {
    static const char* const kKeepCurrent[] = {"EngNoteGetInfoById", "EngNoteOpen"};
    static const char* const kKeep[] = {"EngNoteClose",      "EngNoteReadHeader", "EngNoteReadIdentity",
                                        "EngItemGetHeaders", "EngItemQuery",      "EngItemGetText",
                                        "EngMemLock",        "EngMemUnlock"};
    for (const char* keep : kKeepCurrent)
        if (std::strcmp(name, keep) == 0) return HeldReads::KeepCurrent;
    for (const char* keep : kKeep)
        if (std::strcmp(name, keep) == 0) return HeldReads::Keep;
    return HeldReads::LetGo;
}

void (*heldReadsAtEntry)(HeldReads) = nullptr;  // under the engine lock
thread_local int callDepth = 0;

}  // namespace

void setHeldReadsAtEntry(void (*atEntry)(HeldReads)) { heldReadsAtEntry = atEntry; }

bool outermostCall() { return callDepth == 1; }

CallSite::CallSite(const char* name) : function(name), heldReads(heldReadsOf(name)) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    accounting().sites.push_back(this);
}

CallScope::CallScope(CallSite& site) : lock_(engineMutex()), site_(site) {
    ++callDepth;
    if (heldReadsAtEntry && site.heldReads != HeldReads::Keep) heldReadsAtEntry(site.heldReads);
    uint32_t n = ++site.count;
    AllocationTrap& t = trap();
    if (!t.function.empty() && t.function == site.function) {
        t.function.clear();
        t.counting = this;
        countingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        allocationsLeft.store(t.nth, std::memory_order_relaxed);
    }
    Accounting& a = accounting();
    if (a.failures.empty()) return;
    for (auto f = a.failures.begin(); f != a.failures.end(); ++f) {
        if (f->atCall == n && f->function == site.function) {
            if (f->kill) ::kill(::getpid(), SIGKILL);
            void (*callback)(void*) = f->callback;
            void* context = f->context;
            if (!callback) injected_ = f->status;
            a.failures.erase(f);
            if (callback) callback(context);
            return;
        }
    }
}

CallScope::~CallScope() {
    --callDepth;
    AllocationTrap& t = trap();
    if (t.counting == this) {
        allocationsLeft.store(0, std::memory_order_relaxed);
        t.counting = nullptr;
    }
}

// ---- Handle table -----------------------------------------------------------------------

namespace {

constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

struct Slot {
    Kind kind = Kind::None;
    uint8_t generation = 1;
    std::unique_ptr<Object> object;
};

struct Table {
    std::vector<Slot> slots;       // slot i has handle index i + 1
    std::vector<uint32_t> free;    // indexes of empty slots
    uint32_t live = 0;
};

// The engine's statics are never destroyed: a process may end while the engine is started, or
// stop it from an exit handler, and the objects of the table reach the other statics as they go.
Table& table() {
    static auto* t = new Table();
    return *t;
}

Slot* slotOf(DHANDLE handle) {
    uint32_t index = handle & kIndexMask;
    if (index == 0) return nullptr;
    Table& t = table();
    if (index > t.slots.size()) return nullptr;
    Slot& s = t.slots[index - 1];
    if (s.kind == Kind::None || s.generation != static_cast<uint8_t>(handle >> kIndexBits)) return nullptr;
    return &s;
}

}  // namespace

DHANDLE addHandle(Kind kind, std::unique_ptr<Object> object) {
    Table& t = table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        if (t.slots.size() >= kIndexMask) return NULLHANDLE;
        // The free list has room for every slot, so that freeing a handle never allocates.
        if (t.free.capacity() < t.slots.size() + 1) t.free.reserve(2 * t.slots.size() + 16);
        t.slots.emplace_back();
        index = static_cast<uint32_t>(t.slots.size());
    }
    Slot& s = t.slots[index - 1];
    s.kind = kind;
    s.object = std::move(object);
    ++t.live;
    return (static_cast<uint32_t>(s.generation) << kIndexBits) | index;
}

Object* findHandle(DHANDLE handle, Kind kind) {
    Slot* s = slotOf(handle);
    if (!s || s->kind != kind) return nullptr;
    return s->object.get();
}

Kind handleKind(DHANDLE handle) {
    Slot* s = slotOf(handle);
    return s ? s->kind : Kind::None;
}

namespace {
// Empties a live slot: its handle is dead from here on; the object goes to the caller.
std::unique_ptr<Object> emptySlot(Slot& s, DHANDLE handle) {
    std::unique_ptr<Object> object = std::move(s.object);
    s.kind = Kind::None;
    s.generation = static_cast<uint8_t>(s.generation + 1 == 0 ? 1 : s.generation + 1);
    Table& t = table();
    t.free.push_back(handle & kIndexMask);
    --t.live;
    return object;
}
}  // namespace

std::unique_ptr<Object> releaseHandle(DHANDLE handle, Kind kind) {
    Slot* s = slotOf(handle);
    if (!s || s->kind != kind) return nullptr;
    return emptySlot(*s, handle);
}

bool removeHandle(DHANDLE handle) {
    Slot* s = slotOf(handle);
    if (!s) return false;
    // The object is destroyed after its slot is emptied: its destructor may free handles.
    std::unique_ptr<Object> object = emptySlot(*s, handle);
    object.reset();
    return true;
}

uint32_t liveHandles(Kind kind) {
    Table& t = table();
    if (kind == Kind::None) return t.live;
    uint32_t n = 0;
    for (const Slot& s : t.slots)
        if (s.kind == kind) ++n;
    return n;
}

void clearHandles() {
    Table& t = table();
    // Objects may free further handles while they are destroyed: take them out first.
    std::vector<std::unique_ptr<Object>> objects;
    objects.reserve(t.live);
    for (uint32_t i = 0; i < t.slots.size(); ++i) {
        Slot& s = t.slots[i];
        if (s.kind == Kind::None) continue;
        objects.push_back(std::move(s.object));
        s.kind = Kind::None;
        s.generation = static_cast<uint8_t>(s.generation + 1 == 0 ? 1 : s.generation + 1);
        t.free.push_back(i + 1);
    }
    t.live = 0;
    objects.clear();
}

// ---- Test controls as seen by the modules ------------------------------------------------

bool testClockSet() { return controls().clockSet; }
int64_t testClockHundredths() { return controls().clock; }
bool testZoneSet() { return controls().zoneSet; }
int32_t testZone() { return controls().zone; }
int32_t testDstRule() { return controls().dst; }
bool testUserSet() { return controls().userSet; }
const std::string& testUser() { return controls().user; }

size_t copyText(const std::string& text, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n) std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n;
}

}  // namespace eng

// ---- Exported test controls ---------------------------------------------------------------

using eng::engineMutex;

namespace {

// The calls counted for a function name since the last reset.
uint32_t countOf(const eng::Accounting& a, std::string_view function) {
    uint32_t n = 0;
    for (const eng::CallSite* site : a.sites)
        if (function == site->function) n += site->count;
    return n;
}

}  // namespace

extern "C" {

void EngTestSetClock(int64_t unixSeconds, int32_t hundredths) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().clockSet = true;
    eng::controls().clock = unixSeconds * 100 + hundredths;
} ENG_CATCH_VOID

void EngTestAdvanceClock(int64_t hundredths) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().clock += hundredths;
} ENG_CATCH_VOID

void EngTestUseRealClock(void) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().clockSet = false;
} ENG_CATCH_VOID

void EngTestSetZone(int32_t zone, int32_t dstRule) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().zoneSet = true;
    eng::controls().zone = zone;
    eng::controls().dst = dstRule;
} ENG_CATCH_VOID

void EngTestUseDefaultZone(void) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().zoneSet = false;
} ENG_CATCH_VOID

void EngTestSetUser(const char* name) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().userSet = name != nullptr;
    eng::controls().user = name ? name : "";
} ENG_CATCH_VOID

void EngTestFailCall(const char* function, uint32_t nth, STATUS status) try {
    if (!function || nth == 0 || status == 0) return;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::Accounting& a = eng::accounting();
    a.failures.push_back({function, countOf(a, function) + nth, status});
} ENG_CATCH_VOID

void EngTestKillAtCall(const char* function, uint32_t nth) try {
    if (!function || nth == 0) return;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::Accounting& a = eng::accounting();
    a.failures.push_back({function, countOf(a, function) + nth, ERR_IO, true});
} ENG_CATCH_VOID

void EngTestCallAtCall(const char* function, uint32_t nth, void (*callback)(void*), void* context) try {
    if (!function || nth == 0 || !callback) return;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::Accounting& a = eng::accounting();
    eng::PendingFailure call{function, countOf(a, function) + nth, NOERROR};
    call.callback = callback;
    call.context = context;
    a.failures.push_back(std::move(call));
} ENG_CATCH_VOID

void EngTestClearFailures(void) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::accounting().failures.clear();
    eng::trap().function.clear();
    eng::sqlFailures().clear();
} ENG_CATCH_VOID

void EngTestFailSql(const char* sqlPrefix, uint32_t nth, int32_t result, BOOL atBind) try {
    if (!sqlPrefix || nth == 0 || result == 0) return;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::sqlFailures().push_back({sqlPrefix, nth, result, atBind != FALSE});
} ENG_CATCH_VOID

void EngTestKillAtSql(const char* sqlPrefix, uint32_t nth) try {
    if (!sqlPrefix || nth == 0) return;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::sqlFailures().push_back({sqlPrefix, nth, SQLITE_IOERR, false, true});
} ENG_CATCH_VOID

void EngTestStopAtSql(const char* sqlPrefix) try {
    if (!sqlPrefix) return;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::sqlFailures().push_back({sqlPrefix, 0, SQLITE_OK, false, false, true});
} ENG_CATCH_VOID

void EngTestFailAllocation(const char* function, uint32_t nth) try {
    if (!function || nth == 0) return;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::trap().function = function;
    eng::trap().nth = nth;
} ENG_CATCH_VOID

uint32_t EngTestFailedAllocations(void) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    return eng::trap().fired;
} ENG_CATCH_RETURN(0)

uint32_t EngTestCallCount(const char* function) try {
    if (!function) return 0;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    return countOf(eng::accounting(), function);
} ENG_CATCH_RETURN(0)

void EngTestResetCounts(void) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::Accounting& a = eng::accounting();
    // Pending failures are relative to the counts: keep them pointing at the same calls.
    for (auto& f : a.failures) f.atCall -= countOf(a, f.function);
    for (eng::CallSite* site : a.sites) {
        site->count = 0;
        site->flags = 0xFFFFFFFFu;
    }
} ENG_CATCH_VOID

uint32_t EngTestLastFlags(const char* function) try {
    if (!function) return 0xFFFFFFFFu;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    for (const eng::CallSite* site : eng::accounting().sites)
        if (std::string_view(function) == site->function) return site->flags;
    return 0xFFFFFFFFu;
} ENG_CATCH_RETURN(0)

uint32_t EngTestLiveHandles(void) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    return eng::liveHandles(eng::Kind::None);
} ENG_CATCH_RETURN(0)

uint32_t EngTestLiveMemHandles(void) try {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    return eng::liveHandles(eng::Kind::Memory);
} ENG_CATCH_RETURN(0)

}  // extern "C"
