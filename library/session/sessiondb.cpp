// The session's lookups that give a program a database handle: by path, by replica ID and over
// an engine database handle. Each new database body is kept in the session's object list.
#include "wysessionint.h"
#include "wydatabase.h"
#include "npendrel.h"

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
    const STATUS closed = EngDbClose(directory);
    if (engine == NOERROR) engine = closed;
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
