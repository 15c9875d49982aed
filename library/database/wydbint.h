// The database folder's internal interface: what its modules share and what the folders above
// it use (not part of the public interface).
#pragma once

#include "wycoreint.h"

class WYDatabase;
class WYInternational;
class WYString;

// The state that an ACL shares with the entries and role lists taken from it: its in-memory
// handle while it is open, 0 once it is closed. Counted: the ACL and every holder keep it.
struct WYACLLink {
    DHANDLE Handle;
    std::uint32_t Users;
};

// The body of a WYDatabase handle's status operation: 0xC000001E without a body, else the
// body's operation.
#define WY_DB_FORWARD(call)                                                   \
    do {                                                                      \
        if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);        \
        return GetDatabaseBody()->call;                                       \
    } while (0)

namespace wy {

// What the folders under the session ask of the session that an object belongs to. The
// session folder answers with the session's own operations and registers its answer when the
// library is loaded, so that these folders never include the session's header.
class SessionServices {
public:
    // The network path of a database on a server (an empty server: local) into a buffer of 256
    // bytes, with the session's port; the status as it is, without the throw-all rule.
    virtual unsigned long BuildNetPath(const WYPendrelSession& session, const WYString& path, const WYString& server,
                                       char* buffer) const = 0;
    // The flags that opening a database takes when asked for the session's flags.
    virtual unsigned long GetDatabaseOpenFlags(const WYPendrelSession& session) const = 0;
    // The current user's canonical name.
    virtual WYString GetUserName(WYPendrelSession& session) const = 0;
    // A hierarchical name in canonical form; 0xC0000025 for an empty name, else the engine's
    // status (result untouched on failure).
    virtual unsigned long CanonicalizeName(const WYPendrelSession& session, const WYString& name,
                                           WYString* result) const = 0;
    // The user's mail server; empty when none is configured.
    virtual WYString GetMailServer(WYPendrelSession& session) const = 0;
    // Makes database refer to a new body for the database at path on server, kept in the
    // session's object list (not opened).
    virtual unsigned long GetDatabase(WYPendrelSession& session, const WYString& path, WYDatabase* database,
                                      const WYString& server) const = 0;
    // The session's international settings.
    virtual WYInternational GetInternational(const WYPendrelSession& session) const = 0;
    // Makes database refer to the user's mail database (not opened); status.
    virtual unsigned long GetMailDatabase(WYPendrelSession& session, WYDatabase* database) const = 0;

protected:
    ~SessionServices() = default;
};

// A link for an open ACL, held once (throws 0xC0000028 when memory runs out); another hold, a
// release that frees it with the last holder, and the handle it gives (0: none or closed).
WYACLLink* NewACLLink(DHANDLE handle);
WYACLLink* HoldACLLink(WYACLLink* link);
void ReleaseACLLink(WYACLLink* link);
inline DHANDLE ACLHandleOf(const WYACLLink* link) { return link ? link->Handle : NULLHANDLE; }
// The name of the default ACL entry, loaded into the 256-byte buffer when it is still empty.
void LoadDefaultEntryName(char* buffer);
// True for an access level of 0 to 6.
inline bool ValidACLLevel(unsigned long level) { return level <= 6; }
// True when the text begins with "[" or "(", as the names of role slots do.
inline bool IsRoleSlotName(const char* name) { return name[0] == '[' || name[0] == '('; }
// True when two engine texts are equal under text comparison option 0.
bool SameText(const char* a, const char* b);
// The engine text "[role]" of a role name.
std::string BracketedRole(const WYString& role);
// 0 when a role name has no bracket at either end, else 0xC0000038.
unsigned long CheckRoleName(const WYString& role);

// The session's answers; throws 0xC000000B when none is registered.
const SessionServices& Sessions();

// Registers the session's answers (the session folder's one object, at load).
void RegisterSessionServices(const SessionServices* services);

}  // namespace wy
