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

// Whether an Open failed because the database does not exist.
inline bool noSuchDatabase(unsigned long status) { return status < 0x10000 && (status & 0x3FFF) == ERR_NOEXIST; }

// Makes a database on the mail server with the ACL a server gives it: CreateDatabase leaves its
// maker a Manager and the default entry without access; the server, which also routes the mail,
// becomes a Manager and the default entry takes `defaultLevel`.
inline void createOnMailServer(WYPendrelSession& session, const WYString& path, const WYString& server,
                               WYACLLEVEL defaultLevel, WYDatabase* db) {
    check("CreateDatabase", session.CreateDatabase(path, server, db));
    WYACL acl;
    check("GetACL", db->GetACL(&acl));
    WYACLEntry maker;  // the server making its own database is its Manager already
    if (server.GetBufLength() > 0 && acl.GetEntry(server, &maker) != 0)
        check("CreateEntry", acl.CreateEntry(server, WYACLLEVEL_MANAGER));
    check("SetDefaultAccessLevel", acl.SetDefaultAccessLevel(defaultLevel));
    check("Save ACL", acl.Save());
    acl.Close();
}

// What an administrator runs to give the mail server's "mail.box" its ACL: the server's own
// command, with the server's configuration file.
constexpr const char* kServeCommand = "wymaildemo serve SERVER.INI (a configuration whose UserName is the mail server)";

// Gives a database that an earlier version made (without an ACL, so open to everyone as a
// Manager) the ACL a new one gets: `owner` and the server Managers, everyone else
// `defaultLevel`. One whose ACL is that strict already is left as it is. Prints what it did, or,
// when the user may not change the ACL, what an administrator must run; true when the ACL is as
// a new one's afterwards.
inline bool upgradeAcl(WYDatabase* db, const WYString& owner, const WYString& server, WYACLLEVEL defaultLevel,
                       const char* remedy) {
    WYACL acl;
    check("GetACL", db->GetACL(&acl));
    const auto managed = [&acl](const WYString& name) {
        WYACLEntry entry;
        return name.GetBufLength() == 0 || (acl.GetEntry(name, &entry) == 0 && entry.GetAccessLevel() == WYACLLEVEL_MANAGER);
    };
    if (acl.GetDefaultAccessLevel() <= defaultLevel && managed(owner) && managed(server)) {
        acl.Close();
        return true;
    }
    unsigned long status = 0;
    for (const WYString* name : {&owner, &server}) {
        if (status || managed(*name)) continue;
        WYACLEntry entry;
        status = acl.GetEntry(*name, &entry) == 0 ? entry.SetAccessLevel(WYACLLEVEL_MANAGER)
                                                   : acl.CreateEntry(*name, WYACLLEVEL_MANAGER);
    }
    if (!status) status = acl.SetDefaultAccessLevel(defaultLevel);
    if (!status) status = acl.Save();
    acl.Close();
    const char* path = db->GetDatabaseBody()->GetNetworkPath();
    if (status) {
        std::printf("the ACL of %s, made by an earlier version, lets everyone in and could not be changed here "
                    "(%s): an administrator must run %s\n",
                    path, statusText(status).c_str(), remedy);
        return false;
    }
    std::printf("upgraded %s, made by an earlier version: it now has the ACL a new one gets\n", path);
    return true;
}

// Opens the user's mail database, creating it when it does not exist yet: its owner and the
// server are Managers, no one else has any access. One an earlier version made gets that ACL.
inline void ensureMailDatabase(WYPendrelSession& session, WYDatabase* mail) {
    unsigned long status = session.GetMailDatabase(mail);
    check("GetMailDatabase", status);
    status = mail->Open();
    if (noSuchDatabase(status)) {
        std::printf("creating the mail database %s\n", mail->GetDatabaseBody()->GetNetworkPath());
        const WYString path = mail->GetFilepath(), server = mail->GetServer();
        mail->Close();
        createOnMailServer(session, path, server, WYACLLEVEL_NOACCESS, mail);
        return;
    }
    check("Open mail database", status);
    upgradeAcl(mail, session.GetUserName(), mail->GetServer(), WYACLLEVEL_NOACCESS,
               "wymaildemo make with the mail database's owner's configuration");
}

// Opens the mail server's "mail.box", as a server has it: everyone may deposit mail there (and
// read or delete none), the server routes it. With `create` the server makes it when it does
// not exist yet (on a server, no one else may), and gives one an earlier version made that ACL;
// without it, it is only opened.
inline unsigned long openMailBox(WYPendrelSession& session, WYDatabase* box, bool create) {
    const WYString server = session.GetMailServer();
    check("GetDatabase mail.box", session.GetDatabase("mail.box", box, server));
    unsigned long status = box->Open();
    if (!create) return status;
    if (noSuchDatabase(status)) {
        box->Close();
        createOnMailServer(session, WYString("mail.box"), server, WYACLLEVEL_DEPOSITOR, box);
        return 0;
    }
    if (status == 0) upgradeAcl(box, server, server, WYACLLEVEL_DEPOSITOR, kServeCommand);
    return status;
}

}  // namespace demo
