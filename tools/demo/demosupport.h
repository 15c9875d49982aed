// What the demo programs share: a library status checked and reported by step, a string's
// text, and the user's mail database opened (and made first when it does not exist yet).
#pragma once

#include "npendrel.h"
#include "wyapi20.h"

#include <cstdio>
#include <string>

namespace demo {

inline std::string text(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

inline std::string statusText(unsigned long status) {
    char buffer[256];
    WYGetErrorMessageText(status, buffer, sizeof buffer);
    return buffer;
}

// Stops the program with the failing step's status text (thrown as the status).
inline void check(const char* step, unsigned long status) {
    if (status == 0 || !WYIsError(status)) return;
    std::fprintf(stderr, "%s failed: 0x%08lX %s\n", step, status, statusText(status).c_str());
    throw status;
}

// Makes a database on the mail server with the ACL a server gives it: CreateDatabase leaves its
// maker a Manager and the default entry without access; the server, which also routes the mail,
// becomes a Manager and the default entry takes `defaultLevel`.
inline void createOnMailServer(WYPendrelSession& session, const WYString& path, const WYString& server,
                               WYACLLEVEL defaultLevel, WYDatabase* db) {
    check("CreateDatabase", session.CreateDatabase(path, server, db));
    WYACL acl;
    check("GetACL", db->GetACL(&acl));
    if (server.GetBufLength() > 0) check("CreateEntry", acl.CreateEntry(server, WYACLLEVEL_MANAGER));
    check("SetDefaultAccessLevel", acl.SetDefaultAccessLevel(defaultLevel));
    check("Save ACL", acl.Save());
    acl.Close();
}

// Opens the user's mail database, creating it when it does not exist yet: its owner and the
// server are Managers, no one else has any access.
inline void ensureMailDatabase(WYPendrelSession& session, WYDatabase* mail) {
    unsigned long status = session.GetMailDatabase(mail);
    check("GetMailDatabase", status);
    status = mail->Open();
    if (status < 0x10000 && (status & 0x3FFF) == ERR_NOEXIST) {
        std::printf("creating the mail database %s\n", mail->GetDatabaseBody()->GetNetworkPath());
        const WYString path = mail->GetFilepath(), server = mail->GetServer();
        mail->Close();
        createOnMailServer(session, path, server, WYACLLEVEL_NOACCESS, mail);
        status = 0;
    }
    check("Open mail database", status);
}

// Opens the mail server's "mail.box", creating it when it does not exist yet, as a server has it:
// everyone may deposit mail there (and read or delete none), the server routes it. `create` 0
// only opens it.
inline unsigned long openMailBox(WYPendrelSession& session, WYDatabase* box, bool create) {
    const WYString server = session.GetMailServer();
    check("GetDatabase mail.box", session.GetDatabase("mail.box", box, server));
    unsigned long status = box->Open();
    if (create && status < 0x10000 && (status & 0x3FFF) == ERR_NOEXIST) {
        box->Close();
        createOnMailServer(session, WYString("mail.box"), server, WYACLLEVEL_DEPOSITOR, box);
        status = 0;
    }
    return status;
}

}  // namespace demo
