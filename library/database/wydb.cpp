// The database handle, and the session's lookups that give a program a database handle: by
// path, by replica ID and over an engine database handle.
#include "wycoreint.h"
#include "wydatabase.h"
#include "wysession.h"
#include "npendrel.h"

#include <cstring>

// ---- WYDatabase -------------------------------------------------------------------------------

WYDatabase::WYDatabase() = default;

WYDatabase::WYDatabase(const WYDatabase& other) : WYSmartPtr(other) {}

WYDatabase::~WYDatabase() = default;

WYDatabase& WYDatabase::operator=(const WYDatabase& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYDatabase& WYDatabase::operator=(WYDatabaseBody* body) {
    WYSmartPtr::operator=(static_cast<WYBody*>(body));
    return *this;
}

WYCLASSID WYDatabase::GetClassID() const { return WYCLASSID_WYDATABASE; }

WYDatabaseBody* WYDatabase::RequireBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody();
}

unsigned long WYDatabase::CreateDatabaseBody(WYPendrelSession* session, const WYString& path,
                                             const WYString& server) {
    unsigned long status = 0;
    auto* body = new WYDatabaseBody(session, path, server, &status);
    if (status != 0) {
        delete body;
        return WYCheckStatus(status);
    }
    *this = body;
    return 0;
}

unsigned long WYDatabase::Open() { return Open(WYDBOPEN_SESSION_FLAGS); }

unsigned long WYDatabase::Open(unsigned long flags) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->Open(flags);
}

unsigned long WYDatabase::Close() {
    if (!Body) return WYWARN_NOT_OPEN;
    return GetDatabaseBody()->Close();
}

bool WYDatabase::IsOpen() const { return Body && GetDatabaseBody()->IsOpen(); }

bool WYDatabase::IsRemote() const { return RequireBody()->Server[0] != 0; }

bool WYDatabase::IsLocal() const { return !IsRemote(); }

DBHANDLE WYDatabase::GetDatabaseHandle() {
    WYDatabaseBody* body = RequireBody();
    const DBHANDLE handle = body->GetDatabaseHandle();
    body->ReleaseDatabaseHandle();
    DeleteBody();
    return handle;
}

unsigned long WYDatabase::GetDatabaseOpenFlags() const { return RequireBody()->GetDatabaseOpenFlags(); }

WYString WYDatabase::GetFilepath() const { return RequireBody()->GetFilepath(); }

WYString WYDatabase::GetPort() const { return RequireBody()->GetPort(); }

WYString WYDatabase::GetOwnerName() const { return RequireBody()->GetOwnerName(); }

unsigned long WYDatabase::GetACL(WYACL* acl) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->GetACL(acl);
}

// ---- The session's database lookups -----------------------------------------------------------

unsigned long WYPendrelSession::GetDatabase(const WYString& path, WYDatabase* database, const WYString& server) {
    unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (!database) return WYCheckStatus(WYERR_NULL_POINTER);
    status = database->CreateDatabaseBody(this, path, server);
    if (status) return status;
    const unsigned long error = AddObjectToList(database->GetDatabaseBody());
    WY_ASSERT_TEXT(error == 0, "error == 0", "session");
    return 0;
}

unsigned long WYPendrelSession::GetDatabase(TIMEDATE replicaID, WYDatabase* database, const WYString& server) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    char buffer[256] = {};
    if (server.GetBufLength() != 0) {
        const char* port = PortName.GetBufLength() ? PortName.GetBuf() : nullptr;
        const STATUS engine = EngFileBuildNetPath(port, server.GetBuf(), "", buffer);
        if (engine != NOERROR) return WYCheckStatus(engine);
    } else if (EngFileGetDataDirectory(buffer) == 0) {
        // No directory text: the empty path names the local data directory as well.
        buffer[0] = 0;
    }
    DBHANDLE directory = NULLHANDLE;
    STATUS engine = EngDbOpen(buffer, &directory);
    if (engine != NOERROR) return WYCheckStatus(engine);
    engine = EngDbFindByReplicaId(directory, &replicaID, buffer, sizeof buffer);
    EngDbClose(directory);
    if (engine != NOERROR) return WYCheckStatus(engine);
    buffer[sizeof buffer - 1] = 0;
    return GetDatabase(WYString(reinterpret_cast<const int*>(buffer)), database, server);
}

unsigned long WYPendrelSession::GetDatabase(DBHANDLE handle, WYDatabase* database) {
    unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (handle == NULLHANDLE) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!database) return WYCheckStatus(WYERR_NULL_POINTER);
    char path[256] = {};
    const STATUS engine = EngDbGetPath(handle, path, nullptr);
    if (engine != NOERROR) return WYCheckStatus(engine);
    auto* body = new WYDatabaseBody(this, path, handle, &status);
    if (status) {
        // The body never adopted the handle: deleting it leaves the engine database open.
        delete body;
        return WYCheckStatus(status);
    }
    try {
        status = AddObjectToList(body);
    } catch (...) {
        delete body;  // closes the adopted handle
        throw;
    }
    if (status) {
        delete body;
        return WYCheckStatus(status);
    }
    *database = body;
    return 0;
}
