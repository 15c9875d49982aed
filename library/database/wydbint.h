// The database folder's internal interface: what its modules share and what the folders above
// it use (not part of the public interface).
#pragma once

#include "wycoreint.h"

class WYDatabase;
class WYString;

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

protected:
    ~SessionServices() = default;
};

// The session's answers; throws 0xC000000B when none is registered.
const SessionServices& Sessions();

// Registers the session's answers (the session folder's one object, at load).
void RegisterSessionServices(const SessionServices* services);

}  // namespace wy
