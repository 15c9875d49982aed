// The database handle.
#include "wydbint.h"
#include "wydatabase.h"
#include "npendrel.h"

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

// The body's constructor reports a bad path through status instead of throwing. The new body is
// attached only after success, so on such a failure the handle keeps the body it had.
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
    // Closing a handle without a body is only a warning and, unlike in Open, does not pass through
    // WYCheckStatus.
    if (!Body) return WYWARN_NOT_OPEN;
    return GetDatabaseBody()->Close();
}

bool WYDatabase::IsOpen() const { return Body && GetDatabaseBody()->IsOpen(); }

// An empty server part of the net path means local. Without a body this throws, and so does
// IsLocal.
bool WYDatabase::IsRemote() const { return RequireBody()->Server[0] != 0; }

bool WYDatabase::IsLocal() const { return !IsRemote(); }

// Hands the engine database to the caller, who must close it from now on. The order matters: the
// body's getter throws if the database is not open, leaving everything as it was, and the release
// makes the body forget the handle, since its destructor would otherwise close the database.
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
