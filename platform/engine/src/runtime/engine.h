// Internal interface shared by the engine's modules: the engine lock, call accounting and
// injected failures, the handle table, memory blocks, the engine's start state and helpers.
#pragma once

#include "npendrel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace eng {

// Failure details (messages.cpp): records that the calling thread's engine call fails with
// this status because of a file (its absolute path), for EngMiscGetLastError: a database is
// named by its path below the data directory (as callers name it; a database's log or journal
// stands for the database), any other file by its full path. clearFailure forgets it.
void recordFailure(STATUS status, const std::string& path);
void recordDatabaseFailure(STATUS status, const std::string& path);
// The same for the first `length` bytes of path; allocates nothing (for SQLite's callbacks).
void recordDatabaseFailure(STATUS status, const char* path, size_t length) noexcept;
void clearFailure();
// The status of the failure recorded for the calling thread's current call (NOERROR: none).
STATUS recordedFailure();

// One engine-wide lock around each call (recursive: engine functions may call each other).
std::recursive_mutex& engineMutex();

// What an exported function does with the note reads held across a caller's reads (a read
// transaction kept open between calls, storage/sql.h): most let them go at their entry; the
// calls of the road from a note's ID to its items keep them, and those among them that read
// the file keep only a read that nothing was committed after.
enum class HeldReads : uint8_t { LetGo, Keep, KeepCurrent };
// Set by storage while a file holds such a read (null otherwise): called at the entry of every
// exported function with what it does with them.
void setHeldReadsAtEntry(void (*atEntry)(HeldReads));
// Whether the calling thread's current exported function is the outermost one (not called by
// another engine function): only such a call begins a held read.
bool outermostCall();

// The accounting of one exported function: made once, at its first call, and kept for the
// life of the process, so that a call counts itself without looking its name up.
struct CallSite {
    explicit CallSite(const char* function);
    const char* function;
    uint32_t count = 0;
    uint32_t flags = 0xFFFFFFFFu;  // the flags word of the last call that recorded one
    HeldReads heldReads = HeldReads::LetGo;  // what the call does with held note reads
};

// Entry of an exported function: takes the engine lock, counts the call and tells whether a
// test asked this call to fail (EngTestFailCall) or to fail one of its allocations
// (EngTestFailAllocation).
class CallScope {
public:
    explicit CallScope(CallSite& site);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    STATUS injected() const { return injected_; }
    // The engine lock this call holds, for a call that waits on a condition (and so lets
    // other threads' calls run meanwhile).
    std::unique_lock<std::recursive_mutex>& lock() { return lock_; }
    // Records the flags word the call received, for EngTestLastFlags.
    void recordFlags(WORD flags) { site_.flags = flags; }

private:
    std::unique_lock<std::recursive_mutex> lock_;
    CallSite& site_;
    STATUS injected_ = 0;
};

// Work a call leaves for the next one (a duplicate's copies of its source's objects,
// notes/noteobjects.cpp): run at the entry of the next call that reports a status (ENG_ENTRY),
// before it does anything else, so that its failure is that call's; the calls that must not run
// it enter with ENG_ENTRY_LEAVING_PENDING. The work clears itself when done (setPendingWork with
// null); a failure or an exception leaves it for the next call.
void setPendingWork(STATUS (*work)());
STATUS finishPendingWork();

// A failure that code deep in a call hands back to the exported function by an exception, where
// the functions between return values rather than statuses (a view snapshot read as it is
// walked meets a failure of the storage it reads).
struct StatusError {
    STATUS status;
};

// The status an exception that reached an exported function stands for: a StatusError's own,
// ERR_MEMORY for an allocation failure, ERR_INTERNAL for anything else. Only for use inside a
// handler.
STATUS exceptionStatus() noexcept;

// True when a test made this allocation of the engine's own code fail (operator new,
// allocation.cpp).
bool allocationFails() noexcept;

}  // namespace eng

// Every exported function is a function-try-block, so that no C++ exception leaves the engine:
//
//     STATUS EngSomething(...) try {
//         ENG_ENTRY("EngSomething");
//         ...
//     } ENG_CATCH
//
// ENG_CATCH returns the exception's status (exceptionStatus); a function without a status
// ends with ENG_CATCH_RETURN(value) (its neutral answer: 0, FALSE, null) or ENG_CATCH_VOID.
// What the call changed is undone by the destructors the exception runs, so a call that fails
// this way leaves the engine as it was.
#define ENG_CATCH \
    catch (...) { return ::eng::exceptionStatus(); }
#define ENG_CATCH_RETURN(value) \
    catch (...) { return value; }
#define ENG_CATCH_VOID \
    catch (...) {}

// Use at the top of every exported function that returns a STATUS (fn: a string literal).
// The call starts without a failure detail (see recordFailure).
// It first finishes the work an earlier call left (see setPendingWork).
#define ENG_ENTRY(fn)                                                  \
    ENG_ENTRY_LEAVING_PENDING(fn);                                     \
    if (STATUS eng_pending_ = ::eng::finishPendingWork()) return eng_pending_
// The same for the calls that leave that work waiting.
#define ENG_ENTRY_LEAVING_PENDING(fn)                \
    static ::eng::CallSite eng_site_(fn);            \
    ::eng::CallScope eng_scope_(eng_site_);          \
    ::eng::clearFailure();                           \
    if (eng_scope_.injected() != 0) return eng_scope_.injected()
// The same for a call that keeps the failure detail of the call before it (EngMiscFreeLibrary
// keeps what the filter it unloads told).
#define ENG_ENTRY_KEEPING_FAILURE(fn)                \
    static ::eng::CallSite eng_site_(fn);            \
    ::eng::CallScope eng_scope_(eng_site_);          \
    if (eng_scope_.injected() != 0) return eng_scope_.injected()
// Use in exported functions that cannot report a status (counted, never failed).
#define ENG_ENTRY_NOFAIL(fn)              \
    static ::eng::CallSite eng_site_(fn); \
    ::eng::CallScope eng_scope_(eng_site_)

namespace eng {

// ---- Handle table -----------------------------------------------------------------------
// Every engine object lives behind a 32-bit handle: the low 24 bits index a slot, the high
// 8 bits are the slot's generation, so a stale handle is refused instead of reaching a new
// object in the same slot.
enum class Kind : uint8_t {
    None = 0,
    Memory,
    Database,
    Note,
    Queue,
    StatusLine,
    ComputeContext,
    CertifierContext,
    FullTextSearch,
    Agent,
    AgentRunContext,
    Other,
};

class Object {
public:
    virtual ~Object() = default;
};

DHANDLE addHandle(Kind kind, std::unique_ptr<Object> object);
// The object behind a handle of the given kind, or null.
Object* findHandle(DHANDLE handle, Kind kind);
template <class T>
T* find(DHANDLE handle, Kind kind) {
    return static_cast<T*>(findHandle(handle, kind));
}
Kind handleKind(DHANDLE handle);
// Removes the handle and destroys its object; false when the handle is not valid.
bool removeHandle(DHANDLE handle);
// Takes the object out of the table without destroying it.
std::unique_ptr<Object> releaseHandle(DHANDLE handle, Kind kind);
uint32_t liveHandles(Kind kind);  // Kind::None counts all
void clearHandles();

// A handle made during a call, removed again unless the call hands it on (release), so that a
// failure or an exception on the way leaves no handle behind.
class HandleGuard {
public:
    explicit HandleGuard(DHANDLE handle = NULLHANDLE) : handle_(handle) {}
    ~HandleGuard() {
        if (handle_) removeHandle(handle_);
    }
    HandleGuard(HandleGuard&& other) noexcept : handle_(other.release()) {}
    HandleGuard& operator=(HandleGuard&& other) noexcept {
        if (this != &other) {
            if (handle_) removeHandle(handle_);
            handle_ = other.release();
        }
        return *this;
    }
    DHANDLE get() const { return handle_; }
    DHANDLE* out() { return &handle_; }  // for a call that makes the handle (empty guard only)
    DHANDLE release() {
        DHANDLE h = handle_;
        handle_ = NULLHANDLE;
        return h;
    }

private:
    DHANDLE handle_;
};

// ---- Memory blocks ----------------------------------------------------------------------
struct MemBlock : Object {
    uint8_t* data = nullptr;
    DWORD size = 0;
    size_t capacity = 0;  // bytes allocated; blocks that grow step by step grow geometrically
    WORD type = 0;
    uint32_t locks = 0;
    // Locks and resizes by callers over the block's life: the only ways its bytes change from
    // outside the engine. A service that checked the bytes notes the count (checkedAt) and
    // need not check them again while it stays the same and the block is not locked.
    uint64_t handedOut = 0;
    uint64_t checkedAt = UINT64_MAX;
    // Held by a note (an item's value, a response table): the note frees it, callers may lock
    // and read it but neither free nor resize it.
    bool owned = false;
    uint64_t serial = 0;  // never the same for two blocks of the process (a handle may be reused)
    bool indexed = false;  // in the address index
    // Locked but not yet in the address index: its place in the list of such blocks, which the
    // index takes in when an address is first looked up (most blocks never are).
    uint32_t pendingSlot = UINT32_MAX;
    // For a block holding several values (a note's value pool): the byte ranges [first, second)
    // of the values, ascending, so that a pointer into one value is bounded by its end.
    std::vector<std::pair<DWORD, DWORD>> extents;
    // The bytes lie right behind the block, in its own allocation (a small block, as most item
    // values are: one allocation instead of two); a block that outgrows them moves its bytes
    // into an allocation of their own.
    bool inlineData = false;
    ~MemBlock() override;

    // Room for `bytes` behind the block.
    struct Trailing {
        size_t bytes;
    };
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void* operator new(std::size_t size, Trailing trailing) { return ::operator new(size + trailing.bytes); }
    static void operator delete(void* p) { ::operator delete(p); }
    static void operator delete(void* p, Trailing) { ::operator delete(p); }
};

MemBlock* findMem(MEMHANDLE handle);
// The block whose bytes (or whose end) hold the address, or null; *available gets the bytes from
// the address to the block's end.
MemBlock* findMemContaining(const void* address, size_t* available);
// Allocates a block holding a copy of the bytes (zero-filled when bytes is null).
STATUS newMem(WORD type, const void* bytes, DWORD size, MEMHANDLE* handle);
// Makes a block of bytes allocated with malloc (capacity bytes, size of them in use), which it
// takes over: they are freed with the block, or at once when it cannot be made.
STATUS adoptMem(WORD type, uint8_t* data, DWORD size, size_t capacity, MEMHANDLE* handle);
// A new block whose bytes the caller fills (none is set), and the block itself.
STATUS newMemBlock(WORD type, DWORD size, MEMHANDLE* handle, MemBlock** block);
STATUS reallocMem(MemBlock* block, DWORD size);
// Locks a block and gives its address (the block can be found from addresses into it from
// its first lock on).
uint8_t* lockMem(MemBlock* block);

// ---- Engine state -----------------------------------------------------------------------
// Build number of this engine (EngDbGetBuildVersion, a server's "show server").
constexpr WORD kBuildVersion = 400;

struct State {
    int starts = 0;          // EngInitStart calls not yet matched by EngInitStop
    int threadStarts = 0;    // EngInitThreadStart calls not yet matched
    std::string iniPath;     // absolute path of the configuration file
    std::string iniDir;      // its folder
    std::string dataDir;     // absolute data directory, without a trailing '/'
};
State& state();
bool started();

// Functions run at the last EngInitStop (modules close what they keep open), newest first.
void addShutdownHook(std::function<void()> hook);
void runShutdownHooks();

// Reads the configuration file (made absolute) and sets the state's paths and data directory
// from it: ERR_NO_INI, ERR_INI_READ, ERR_INI_EMPTY or ERR_INI_FORMAT as the file is missing,
// unreadable, empty or not a configuration file (the failure recorded for the path).
STATUS loadConfig(const std::string& path);
// Forgets the configuration read.
void unloadConfig();

// Configuration entries (valid while started).
bool envGet(const std::string& name, std::string* value);
// A path that a configuration entry names: as it stands when absolute, else taken from the
// configuration file's folder.
std::string configuredPath(const std::string& path);
STATUS envSet(const std::string& name, const std::string& value);

// Test controls consulted by the modules.
bool testClockSet();
int64_t testClockHundredths();  // hundredths since 1970-01-01 UTC
bool testZoneSet();
int32_t testZone();
int32_t testDstRule();
bool testUserSet();
const std::string& testUser();
// A failure of an SQL statement a test asked for (EngTestFailSql), taken by the statement it is
// meant for: the SQLite result to give, or SQLITE_OK when there is none.
int injectedSqlFailure(const char* sqlText, bool* atBind) noexcept;

// Random 64-bit values for universal and replica IDs (random.cpp).
uint64_t randomBits();

// Changes in a process made by fork(): what a process draws for its identifiers is drawn again
// there, so that it never repeats its parent's. Asked per note made, where getpid() would be a
// system call each time.
unsigned processGeneration();

// Copies text into a caller's buffer of the given size (terminator included); returns the
// number of bytes copied without the terminator.
size_t copyText(const std::string& text, char* buffer, size_t size);

// Text of a numbered engine string (status code or other string number), or null.
const char* messageText(WORD code);

// True for the engine's character-set information (or null, which stands for it).
bool knownCharset(const CHARSETINFO* cs);

}  // namespace eng

namespace eng {

// ---- Time values used inside the engine ------------------------------------------------------
// A TIMEDATE holds hundredths of a second since midnight UTC in Innards[0] and the Julian day
// number in the low 24 bits of Innards[1]; the top byte of Innards[1] carries the zone and
// daylight-saving mark (0 for values the engine stamps itself, which are UTC).
constexpr int64_t kUnixEpochJulianDay = 2440588;  // 1970-01-01
constexpr int64_t kHundredthsPerDay = 8640000;

// Current time in hundredths since 1970-01-01 UTC (the test clock when set).
int64_t nowHundredths();
TIMEDATE timedateFromHundredths(int64_t hundredthsSinceEpoch);
int64_t timedateToHundredths(const TIMEDATE& td);
inline TIMEDATE nowTimedate() { return timedateFromHundredths(nowHundredths()); }

}  // namespace eng
