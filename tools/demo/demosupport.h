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

// Opens the user's mail database, creating it when it does not exist yet.
inline void ensureMailDatabase(WYPendrelSession& session, WYDatabase* mail) {
    unsigned long status = session.GetMailDatabase(mail);
    check("GetMailDatabase", status);
    status = mail->Open();
    if (status < 0x10000 && (status & 0x3FFF) == ERR_NOEXIST) {
        const char* path = mail->GetDatabaseBody()->GetNetworkPath();
        std::printf("creating the mail database %s\n", path);
        check("EngDbCreate", EngDbCreate(path, 0, FALSE, 0, 0, 0));
        status = mail->Open();
    }
    check("Open mail database", status);
}

}  // namespace demo
