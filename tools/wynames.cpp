// Makes the user's local address book for a configuration: the database named by the entry
// "names" (else "names.qsf") in the data directory with its views, the user's Person document,
// the Locations "Office" (the user's, mail on the configured mail server) and "Travel" (every
// user's, a local mail file) and a group. The entry "Location" is set to "Office" when it is
// empty. Exits with 0 when every step succeeded.
#include "addressbook/addressbook.h"
#include "wyapi20.h"

#include <cstdio>
#include <string>

namespace {

std::string text(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

std::string firstOf(const std::string& list) { return list.substr(0, list.find(',')); }

int run(WYPendrelSession& session) {
    std::string path = firstOf(text(session.GetEnvironmentString(WYString("names"))));
    if (path.empty()) path = "names.qsf";
    const std::string user = text(session.GetUserName());
    const std::string mailFile = text(session.GetEnvironmentString(WYString("MailFile")));
    const std::string mailServer = text(session.GetEnvironmentString(WYString("MailServer")));
    unsigned long status = addressbook::make(session, path, addressbook::demoContents(user, mailFile, mailServer));
    if (status == 0 && session.GetEnvironmentString(WYString("Location")).GetBufLength() == 0)
        status = session.SetEnvironmentString(WYString("Location"), WYString("Office"));
    if (status) {
        char message[256];
        WYGetErrorMessageText(status, message, sizeof message);
        std::fprintf(stderr, "wynames: 0x%08lX %s\n", status, message);
        return 1;
    }
    std::printf("wynames: address book %s for %s (Locations Office and Travel)\n", path.c_str(), user.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wynames CONFIGURATION-FILE\n");
        return 2;
    }
    WYPendrelSession session;
    const unsigned long started = session.Init(argv[1]);
    if (started) {
        std::fprintf(stderr, "wynames: the session did not start: 0x%08lX\n", started);
        return 1;
    }
    int result = 1;
    try {
        result = run(session);
    } catch (unsigned long status) {
        std::fprintf(stderr, "wynames: 0x%08lX\n", status);
    }
    const unsigned long stopped = session.Term(1);
    return stopped == 0 ? result : 1;
}
