// Engine lock, call accounting, injected failures, the handle table and the test controls.
#include "engine.h"
#include "npendrel_test.h"

#include <cstring>
#include <map>
#include <string_view>

namespace eng {

// Recursive, so that a thread already holding it, through a CallScope for instance, can take it
// again without blocking itself.
std::recursive_mutex& engineMutex() {
    static auto* m = new std::recursive_mutex();  // never destroyed: see table()
    return *m;
}

namespace {

// One failure a test has asked for, used up by the call that meets it.
struct PendingFailure {
    std::string function;
    uint32_t atCall;  // fails when the function's call count reaches this value
    STATUS status;
};

// Sites add themselves and are not taken out again, so a CallSite has to live as long as the
// engine's statics do.
struct Accounting {
    std::vector<CallSite*> sites;  // every function called so far (a name may have several)
    std::vector<PendingFailure> failures;
};

Accounting& accounting() {
    static auto* a = new Accounting();  // never destroyed: see table()
    return *a;
}

// Each flag tells whether the value beside it applies. Turning a control off clears the flag and
// may leave the old value in place.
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

}  // namespace

// Registers the site by address, under the lock because the list is shared by all threads.
CallSite::CallSite(const char* name) : function(name) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    accounting().sites.push_back(this);
}

// Counts the call and picks up a failure due at it. The count and the list are touched in the
// body, after lock_ has been taken.
CallScope::CallScope(CallSite& site) : lock_(engineMutex()), site_(site) {
    uint32_t n = ++site.count;
    Accounting& a = accounting();
    if (a.failures.empty()) return;
    for (auto f = a.failures.begin(); f != a.failures.end(); ++f) {
        if (f->atCall == n && f->function == site.function) {
            injected_ = f->status;
            // A failure strikes once. Erasing invalidates the iterator, so the search ends here,
            // and a call takes at most one failure.
            a.failures.erase(f);
            return;
        }
    }
}

// ---- Handle table -----------------------------------------------------------------------

namespace {

// A handle holds the slot's index in its low 24 bits and the slot's generation in the upper 8:
// index 1 in generation 1 is 0x01000001.
constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

// Releasing the object moves the generation on, so that a handle kept from before no longer
// matches when the slot is used again.
struct Slot {
    Kind kind = Kind::None;
    uint8_t generation = 1;
    std::unique_ptr<Object> object;
};

// Slots are emptied and reused but not erased, which keeps indexes and generations valid. live
// equals the number of slots whose kind is not None.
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

// The pointer is good only until a slot is added, as growing the vector can move the slots. The
// objects themselves stay where they are.
Slot* slotOf(DHANDLE handle) {
    uint32_t index = handle & kIndexMask;
    if (index == 0) return nullptr;
    Table& t = table();
    if (index > t.slots.size()) return nullptr;
    Slot& s = t.slots[index - 1];
    // Rejects an empty slot as well as a handle from an earlier use of the slot.
    if (s.kind == Kind::None || s.generation != static_cast<uint8_t>(handle >> kIndexBits)) return nullptr;
    return &s;
}

}  // namespace

// Takes ownership whatever happens: when the table is full, the object is destroyed and NULLHANDLE
// returned.
DHANDLE addHandle(Kind kind, std::unique_ptr<Object> object) {
    Table& t = table();
    uint32_t index;
    // Released slots are used before the table grows, the latest released first.
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        if (t.slots.size() >= kIndexMask) return NULLHANDLE;
        t.slots.emplace_back();
        index = static_cast<uint32_t>(t.slots.size());
    }
    Slot& s = t.slots[index - 1];
    s.kind = kind;
    s.object = std::move(object);
    ++t.live;
    return (static_cast<uint32_t>(s.generation) << kIndexBits) | index;
}

// The table keeps ownership, so the pointer lasts until the handle is released. A live handle of
// another kind gives null, just like a stale one.
Object* findHandle(DHANDLE handle, Kind kind) {
    Slot* s = slotOf(handle);
    if (!s || s->kind != kind) return nullptr;
    return s->object.get();
}

Kind handleKind(DHANDLE handle) {
    Slot* s = slotOf(handle);
    return s ? s->kind : Kind::None;
}

// Hands the object to the caller and empties the slot without destroying anything; a wrong kind
// leaves the table untouched.
std::unique_ptr<Object> releaseHandle(DHANDLE handle, Kind kind) {
    Slot* s = slotOf(handle);
    if (!s || s->kind != kind) return nullptr;
    std::unique_ptr<Object> object = std::move(s->object);
    s->kind = Kind::None;
    s->generation = static_cast<uint8_t>(s->generation + 1 == 0 ? 1 : s->generation + 1);
    Table& t = table();
    t.free.push_back(handle & kIndexMask);
    --t.live;
    return object;
}

bool removeHandle(DHANDLE handle) {
    Slot* s = slotOf(handle);
    if (!s) return false;
    // The slot is already free when the object is destroyed, so a destructor that looks up or
    // removes handles finds the table in order.
    std::unique_ptr<Object> object = releaseHandle(handle, s->kind);
    object.reset();
    return true;
}

uint32_t liveHandles(Kind kind) {
    Table& t = table();
    // Kind::None stands for all kinds here and is answered from the running count; a single kind
    // takes a walk over the slots.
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
    for (uint32_t i = 0; i < t.slots.size(); ++i) {
        Slot& s = t.slots[i];
        if (s.kind == Kind::None) continue;
        objects.push_back(std::move(s.object));
        s.kind = Kind::None;
        s.generation = static_cast<uint8_t>(s.generation + 1 == 0 ? 1 : s.generation + 1);
        t.free.push_back(i + 1);
    }
    // Set before the objects go: whatever their destructors do to the table is then counted from
    // zero, and handles they try to release are found empty already.
    t.live = 0;
    objects.clear();
}

// ---- Test controls as seen by the modules ------------------------------------------------

bool testClockSet() { return controls().clockSet; }
// Hundredths of a second since the Unix epoch; it means something only while testClockSet() is
// true. These readers take no lock, though the setters change the values under the engine lock.
int64_t testClockHundredths() { return controls().clock; }
bool testZoneSet() { return controls().zoneSet; }
int32_t testZone() { return controls().zone; }
int32_t testDstRule() { return controls().dst; }
bool testUserSet() { return controls().userSet; }
// Refers to the stored string itself, which the next EngTestSetUser changes.
const std::string& testUser() { return controls().user; }

// Cuts the text to fit and ends it with a zero whenever there is a buffer. The result leaves out
// that zero: "server" into 4 bytes gives "ser" and 3.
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

extern "C" {

void EngTestSetClock(int64_t unixSeconds, int32_t hundredths) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().clockSet = true;
    // 10 seconds and 25 hundredths become 1025. The value then stands still until a test sets or
    // advances it.
    eng::controls().clock = unixSeconds * 100 + hundredths;
}

// Moves the stored value only; it does not switch the test clock on, and a negative amount moves
// it back.
void EngTestAdvanceClock(int64_t hundredths) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().clock += hundredths;
}

void EngTestUseRealClock(void) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().clockSet = false;
}

void EngTestSetZone(int32_t zone, int32_t dstRule) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().zoneSet = true;
    eng::controls().zone = zone;
    eng::controls().dst = dstRule;
}

void EngTestUseDefaultZone(void) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::controls().zoneSet = false;
}

void EngTestSetUser(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    // Null goes back to no test user, whereas an empty string counts as a user that is set.
    eng::controls().userSet = name != nullptr;
    eng::controls().user = name ? name : "";
}

namespace {

// The calls counted for a function name since the last reset.
uint32_t countOf(const eng::Accounting& a, std::string_view function) {
    uint32_t n = 0;
    for (const eng::CallSite* site : a.sites)
        if (function == site->function) n += site->count;
    return n;
}

}  // namespace

void EngTestFailCall(const char* function, uint32_t nth, STATUS status) {
    // A status of 0 would mean success and nth counts from 1, so such requests are dropped.
    if (!function || nth == 0 || status == 0) return;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::Accounting& a = eng::accounting();
    // The relative request becomes an absolute count: after 5 calls, nth = 2 is stored as 7.
    a.failures.push_back({function, countOf(a, function) + nth, status});
}

void EngTestClearFailures(void) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::accounting().failures.clear();
}

uint32_t EngTestCallCount(const char* function) {
    if (!function) return 0;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    return countOf(eng::accounting(), function);
}

void EngTestResetCounts(void) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    eng::Accounting& a = eng::accounting();
    // Pending failures are relative to the counts: keep them pointing at the same calls.
    for (auto& f : a.failures) f.atCall -= countOf(a, f.function);
    // Zeroed only after the failures were shifted, which needs the old counts: with 5 calls made,
    // a failure at 7 becomes one at 2, still two calls away. The flags return to the value that
    // stands for none recorded.
    for (eng::CallSite* site : a.sites) {
        site->count = 0;
        site->flags = 0xFFFFFFFFu;
    }
}

// 0xFFFFFFFF is the answer for a null name, a function not yet called and one whose flags were
// reset.
uint32_t EngTestLastFlags(const char* function) {
    if (!function) return 0xFFFFFFFFu;
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    for (const eng::CallSite* site : eng::accounting().sites)
        if (std::string_view(function) == site->function) return site->flags;
    return 0xFFFFFFFFu;
}

uint32_t EngTestLiveHandles(void) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    return eng::liveHandles(eng::Kind::None);
}

uint32_t EngTestLiveMemHandles(void) {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    return eng::liveHandles(eng::Kind::Memory);
}

}  // extern "C"
