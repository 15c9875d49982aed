// The database body: the network path and its parts, opening and closing the engine database,
// the objects made through the database, and handing the engine database over to a caller.
#include "wydbint.h"
#include "wydatabase.h"
#include "wyacl.h"
#include "npendrel.h"

#include <cstring>

namespace {

constexpr const char* kModule = "wydbbody";

// A string of engine text.
WYString engineText(const char* text) { return WYString(reinterpret_cast<const int*>(text)); }

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

WYDatabaseBody::WYDatabaseBody(WYPendrelSession* session, const WYString& path, const WYString& server,
                               unsigned long* status, const WYString* title)
    : WYBody(session) {
    WY_ASSERT_TEXT(status != nullptr, "status", kModule);
    Reset();
    if (path.GetBufLength() == 0) {
        *status = WYERR_BAD_DATABASE_PATH;
        return;
    }
    WY_ASSERT(session, kModule);
    unsigned long result = wy::Sessions().BuildNetPath(*session, path, server, NetPath);
    if (result == 0) result = SplitNetPath();
    if (result == 0 && title) Title = *title;
    *status = result;
}

WYDatabaseBody::WYDatabaseBody(WYPendrelSession* session, const char* netPath, DBHANDLE handle,
                               unsigned long* status)
    : WYBody(session) {
    WY_ASSERT_TEXT(status != nullptr, "status", kModule);
    WY_ASSERT(session, kModule);
    Reset();
    // The engine's paths fit 255 bytes; a longer or missing one names no database.
    const void* end = netPath ? std::memchr(netPath, 0, sizeof NetPath) : nullptr;
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - netPath) : 0;
    if (length == 0) {
        *status = WYERR_BAD_DATABASE_PATH;
        return;
    }
    std::memcpy(NetPath, netPath, length);
    NetPath[length] = 0;
    const unsigned long result = SplitNetPath();
    if (result == 0) DatabaseHandle = handle;  // adopted: open, flags 0, update option off
    *status = result;
}

WYDatabaseBody::~WYDatabaseBody() {
    try {
        CloseDatabase();
    } catch (...) {
        // A destructor cannot report a failed close; the engine database is closed either way.
    }
}

void WYDatabaseBody::Reset() {
    ACLObject = nullptr;
    DatabaseHandle = NULLHANDLE;
    StateFlags = 0;
    FileNamePosition = nullptr;
    OpenFlags = 0;
    FTIndexFlags = 0x100;
    FilePath[0] = 0;
    NetPath[0] = 0;
    Port[0] = 0;
    Server[0] = 0;
}

unsigned long WYDatabaseBody::SplitNetPath() { return EngFileSplitNetPath(NetPath, Port, Server, FilePath); }

WYCLASSID WYDatabaseBody::GetClassID() const { return WYCLASSID_WYDATABASEBODY; }

// ---- Open and close -------------------------------------------------------------------------

unsigned long WYDatabaseBody::Open(unsigned long flags) {
    if (IsOpen()) return WYWARN_ALREADY_OPEN;
    std::uint32_t effective;
    if (flags == WYDBOPEN_SESSION_FLAGS) {
        // The session keeps only flags that Open accepts.
        effective = static_cast<std::uint32_t>(wy::Sessions().GetDatabaseOpenFlags(*GetSession()));
    } else {
        if ((flags & ~WYDBOPEN_ALLOWED_FLAGS) != 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        effective = static_cast<std::uint32_t>(flags);
    }
    DBHANDLE handle = NULLHANDLE;
    STATUS engine = EngDbOpenEx(NetPath, static_cast<WORD>(effective & 0xFFFFu), NULLHANDLE, nullptr, &handle,
                                nullptr, nullptr);
    if (engine != NOERROR) return WYCheckStatus(engine);
    WORD kind = 0;
    engine = EngDbGetPathKind(handle, &kind);
    if (engine != NOERROR || kind != DB_KIND_DATABASE) {
        // The database stays closed; why it could not be opened is the result.
        wy::Unreported(EngDbClose(handle));
        return WYCheckStatus(engine != NOERROR ? engine : WYERR_DATABASE_IS_DIRECTORY);
    }
    DatabaseHandle = handle;
    if (effective & WYDBOPEN_UPDATE_OPTION)
        StateFlags |= kUpdateOption;
    else
        StateFlags &= static_cast<std::uint16_t>(~kUpdateOption);
    OpenFlags = effective;
    Title = WYString();
    return 0;
}

unsigned long WYDatabaseBody::Close() { return WYCheckStatus(CloseDatabase()); }

unsigned long WYDatabaseBody::CloseDatabase() {
    if (!IsOpen()) return WYWARN_NOT_OPEN;
    // Reached again from the close of a child object: the first close finishes the work.
    if (StateFlags & kClosing) return 0;
    StateFlags |= kClosing;
    // Children first: note bodies and ID tables go before the database they belong to.
    const unsigned long childStatus = DeleteChildren();
    unsigned long aclStatus = 0;
    if (ACLObject) {
        WYPendrelClass* acl = ACLObject;
        ACLObject = nullptr;
        try {
            aclStatus = acl->Close();
        } catch (unsigned long status) {
            aclStatus = status;
        }
    }
    const STATUS engine = EngDbClose(DatabaseHandle);
    DatabaseHandle = NULLHANDLE;
    StateFlags &= static_cast<std::uint16_t>(~kClosing);
    if (engine != NOERROR) return engine;
    if (aclStatus != 0) return aclStatus;
    return childStatus;
}

unsigned long WYDatabaseBody::DeleteChildren() {
    // A child whose close fails is already out of the list, so the others are still closed
    // or deleted; the first failure is the result.
    unsigned long first = 0;
    for (;;) {
        const unsigned long before = ChildObjects.GetCount();
        try {
            ChildObjects.DeleteAllObjects();
            return first;
        } catch (unsigned long status) {
            if (first == 0) first = status;
            if (ChildObjects.GetCount() >= before) return first;  // no progress: give up
        }
    }
}

DBHANDLE WYDatabaseBody::GetDatabaseHandle() const {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    return DatabaseHandle;
}

int WYDatabaseBody::GetUpdateOptionFlag() const {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    return (StateFlags & kUpdateOption) ? 1 : 0;
}

unsigned long WYDatabaseBody::GetDatabaseOpenFlags() const {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    return OpenFlags;
}

void WYDatabaseBody::ReleaseDatabaseHandle() {
    // The engine database now belongs to the caller: forget it before the children go, so
    // that nothing below closes it.
    DatabaseHandle = NULLHANDLE;
    DeleteChildren();
    if (ACLObject) {
        WYPendrelClass* acl = ACLObject;
        ACLObject = nullptr;
        try {
            acl->Close();
        } catch (unsigned long) {
            // Its status is not reported: the handle has been handed over already.
        }
    }
    Reset();
}

// ---- Access control list and children ---------------------------------------------------------

unsigned long WYDatabaseBody::GetACL(WYACL* acl) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!acl) return WYCheckStatus(WYERR_NULL_POINTER);
    if (ACLObject) return WYCheckStatus(WYERR_ONE_ACL_ONLY);
    const unsigned long status = acl->Assign(this);
    if (status) return WYCheckStatus(status);
    ACLObject = acl;
    return 0;
}

void WYDatabaseBody::DetachACL() { ACLObject = nullptr; }

unsigned long WYDatabaseBody::AddChildObject(WYPendrelClass* object) { return ChildObjects.AddObject(object); }

void WYDatabaseBody::RemoveChildObject(WYPendrelClass* object) {
    if (!object) return;
    try {
        ChildObjects.RemoveObject(object);  // 0xC0000013 when it is not (or no longer) listed
    } catch (unsigned long) {
    }
}

// ---- Path parts and owner ---------------------------------------------------------------------

WYString WYDatabaseBody::GetFilepath() const { return engineText(FilePath); }

WYString WYDatabaseBody::GetPort() const { return engineText(Port); }

WYString WYDatabaseBody::GetOwnerName() const { return OwnerName; }

// ---- The session's answers ----------------------------------------------------------------------

namespace {

// Written once while the library is loaded, read afterwards.
const wy::SessionServices* g_sessionServices = nullptr;

}  // namespace

const wy::SessionServices& wy::Sessions() {
    if (!g_sessionServices) Throw(WYERR_NOT_INITIALIZED);
    return *g_sessionServices;
}

void wy::RegisterSessionServices(const SessionServices* services) { g_sessionServices = services; }
