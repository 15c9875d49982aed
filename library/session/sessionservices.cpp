// The session's answers to what the folders under it ask of the session that an object belongs
// to (wy::SessionServices), given by the session's own operations and registered at load.
#include "wysessionint.h"
#include "wyinter.h"

namespace {

class SessionAnswers final : public wy::SessionServices {
public:
    SessionAnswers() { wy::RegisterSessionServices(this); }

    unsigned long BuildNetPath(const WYPendrelSession& session, const WYString& path, const WYString& server,
                               char* buffer) const override {
        // The port is read through the check that the session has started (0xC000000B).
        WYString port;
        const unsigned long status = wy::StatusOrThrown([&] {
            port = session.GetPort();
            return 0UL;
        });
        if (status) return status;
        return wy::BuildNetPath(port, path, server, buffer);
    }

    unsigned long GetDatabaseOpenFlags(const WYPendrelSession& session) const override {
        return session.GetDatabaseOpenFlags();
    }

    WYString GetUserName(WYPendrelSession& session) const override { return session.GetUserName(); }

    unsigned long CanonicalizeName(const WYPendrelSession& session, const WYString& name,
                                   WYString* result) const override {
        return session.CanonicalizeName(name, result);
    }

    WYString GetMailServer(WYPendrelSession& session) const override { return session.GetMailServer(); }

    unsigned long GetDatabase(WYPendrelSession& session, const WYString& path, WYDatabase* database,
                              const WYString& server) const override {
        return session.GetDatabase(path, database, server);
    }

    WYInternational GetInternational(const WYPendrelSession& session) const override {
        return session.GetInternational();
    }

    unsigned long GetMailDatabase(WYPendrelSession& session, WYDatabase* database) const override {
        return session.GetMailDatabase(database);
    }
};

const SessionAnswers g_answers;

}  // namespace
