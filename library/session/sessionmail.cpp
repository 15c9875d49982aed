// The session's mail lookups: the user's mail database and mail server.
#include "wysessionint.h"
#include "wydatabase.h"
#include "npendrel.h"

namespace {

constexpr WORD kBufferSize = 256;

// An environment entry as engine text; empty when absent.
WYString environmentText(const char* name) {
    char buffer[kBufferSize] = {};
    if (!EngEnvGetString(name, buffer, kBufferSize - 1)) buffer[0] = 0;
    buffer[kBufferSize - 1] = 0;
    return WYString(reinterpret_cast<const int*>(buffer));
}

}  // namespace

// The environment entries "MailFile" and "MailServer" name the user's mail. (The current
// Location document, once the library reads it, comes before them here.)
void WYPendrelSession::LookupMail(WYString* mailFile, WYString* mailServer) {
    if (mailFile) *mailFile = environmentText("MailFile");
    if (mailServer) *mailServer = environmentText("MailServer");
}

unsigned long WYPendrelSession::GetMailDatabase(WYDatabase* database) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (!database) return WYCheckStatus(WYERR_NULL_POINTER);
    WYString file;
    WYString server;
    LookupMail(&file, &server);
    if (file.GetBufLength() == 0) return WYCheckStatus(WYERR_NO_MAIL_DATABASE);
    return GetDatabase(file, database, server);
}

WYString WYPendrelSession::GetMailServer() {
    RequireInitialized();
    WYString server;
    LookupMail(nullptr, &server);
    return server;
}
