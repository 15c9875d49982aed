// The session: start and stop of the library and the engine for a program or a thread, the
// objects the session keeps, and the database open flags.
#include "wysessionint.h"
#include "wyaddin.h"
#include "npendrel.h"

#include <cstdlib>
#include <new>

namespace {
constexpr const char* kModule = "session";
// Bits that database open flags may hold.
constexpr std::uint32_t kOpenFlagsMask = 0x103BF;
}  // namespace

// The port name gets its text body from Initialize: a session that is never started (a thread
// session, say) holds no library block that the last stop would count, and making one
// allocates none that a last stop on another thread could sweep.
WYPendrelSession::WYPendrelSession() : PortName(WYString::NoBody{}) {}

WYPendrelSession::~WYPendrelSession() {
    if (Flags & kInitialized) {
        Term(0);
    } else if (Flags & kThreadInitialized) {
        try {
            TermThread();
        } catch (...) {
            // A destructor cannot report a failed close; the session ends either way.
        }
    }
    std::free(DataDirectory);
    std::free(UserName);
    DataDirectory = nullptr;
    UserName = nullptr;
}

void* WYPendrelSession::operator new(std::size_t size) {
    void* p = std::malloc(size);
    if (!p) wy::Throw(WYERR_NO_MEMORY);
    return p;
}

void WYPendrelSession::operator delete(void* p) { std::free(p); }

WYCLASSID WYPendrelSession::GetClassID() const { return WYCLASSID_WYPENDRELSESSION; }

unsigned long WYPendrelSession::CheckInitialized() const {
    return (Flags & (kInitialized | kThreadInitialized)) ? 0 : WYERR_NOT_INITIALIZED;
}

void WYPendrelSession::RequireInitialized() const {
    if (CheckInitialized()) wy::Throw(WYERR_NOT_INITIALIZED);
}

unsigned long WYPendrelSession::Initialize(unsigned long version, int argc, char** argv, const char* iniPath) {
    if (Flags & (kInitialized | kThreadInitialized)) return WYCheckStatus(WYERR_ALREADY_INITIALIZED);
    // Checked before the library start, so that a wrong call leaves the use count as it was.
    if (iniPath) WY_ASSERT_TEXT(argc == 0 && argv == nullptr, "argc == 0 && argv == 0", kModule);
    unsigned long status = WYStartLibrary(version);
    if (status) return WYCheckStatus(status);
    const STATUS engine = iniPath ? EngInitStartFromConfig(iniPath) : EngInitStart(argc, argv);
    if (engine != NOERROR) {
        // The engine's failure is the result; the stop only undoes this start.
        wy::Unreported(WYStopLibrary());
        return WYCheckStatus(engine);
    }
    if (!PortName.GetBody()) PortName = static_cast<const WYStringBody*>(nullptr);
    Flags |= kInitialized;
    return 0;
}

unsigned long WYPendrelSession::InitThread() {
    if (Flags & (kInitialized | kThreadInitialized)) return WYCheckStatus(WYERR_ALREADY_INITIALIZED);
    // A thread session never starts the library; another session must have started it.
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    const STATUS engine = EngInitThreadStart();
    if (engine != NOERROR) return WYCheckStatus(engine);
    Flags |= kThreadInitialized;
    return 0;
}

unsigned long WYPendrelSession::Term(int reportLeftovers) {
    if (!(Flags & kInitialized)) return WYERR_NOT_INITIALIZED;
    unsigned long stop = 0;
    STATUS engineStop = NOERROR;
    try {
        Objects.DeleteAllObjects();
        Flags &= static_cast<std::uint16_t>(~kInitialized);
        if (ServerAddin) {
            // The add-in's lines go with the engine; the add-in object belongs to the caller.
            wy::Unreported(ServerAddin->Close());
            ServerAddin = nullptr;
        }
        PortName.DeleteBody();
        stop = WYStopLibrary();
        engineStop = EngInitStop();
        std::free(DataDirectory);
        std::free(UserName);
        DataDirectory = nullptr;
        UserName = nullptr;
        DatabaseOpenFlags = 0;
        MailProgram = kMailProgramUnknown;
    } catch (unsigned long status) {
        return status;
    }
    // A failure of the library stop comes first, then the engine's; leftovers are reported
    // only when asked for.
    if (WYIsError(stop)) return stop;
    if (engineStop != NOERROR) return engineStop;
    if (stop == WYWARN_LEFTOVERS && reportLeftovers == 0) return 0;
    return stop;
}

unsigned long WYPendrelSession::TermThread() {
    if (!(Flags & kThreadInitialized)) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    Objects.DeleteAllObjects();
    Flags &= static_cast<std::uint16_t>(~kThreadInitialized);
    return WYCheckStatus(EngInitThreadStop());
}

unsigned long WYPendrelSession::GetDatabaseOpenFlags() const {
    RequireInitialized();
    return DatabaseOpenFlags;
}

unsigned long WYPendrelSession::SetDatabaseOpenFlags(unsigned long flags) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    // Only flags that opening a database accepts are kept: a bit outside the mask would be
    // refused there, or reach the engine through the session's flags.
    if ((flags & ~static_cast<unsigned long>(kOpenFlagsMask)) != 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    DatabaseOpenFlags = static_cast<std::uint32_t>(flags);
    return 0;
}

unsigned long WYPendrelSession::AddObjectToList(WYPendrelClass* object) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    return Objects.AddObject(object);
}
