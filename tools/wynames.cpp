// Makes the user's local address book for a configuration: the database named by the entry
// "names" (else "names.qsf") in the data directory with its views, the user's Person document,
// the Locations "Office" (the user's, mail on the configured mail server) and "Travel" (every
// user's, a local mail file) and a group. The entry "Location" is set to "Office" when it is
// empty (and the tool says so), before anything is made, so that a configuration file that cannot be written leaves
// no address book behind. A file that is not a configuration file, or one without "UserName",
// is refused. Exits with 0 when every step succeeded, 1 when one failed, 2 on wrong usage.
#include "addressbook/addressbook.h"
#include "demo/demosupport.h"
#include "toolargs.h"
#include "wyapi20.h"

#include <cstdio>
#include <string>

namespace {

const char kUsage[] = "usage: wynames CONFIGURATION-FILE\n";

using demo::statusText;
using demo::text;

std::string firstOf(const std::string& list) { return list.substr(0, list.find(',')); }

int failed(const char* what, unsigned long status) {
    std::fprintf(stderr, "wynames: %s: 0x%08lX %s\n", what, status, statusText(status).c_str());
    return 1;
}

int run(WYPendrelSession& session, const char* ini) {
    const std::string user = text(session.GetUserName());
    if (user.empty()) {
        std::fprintf(stderr, "wynames: the configuration file %s has no UserName entry: whose address book?\n", ini);
        return 1;
    }
    if (session.GetEnvironmentString(WYString("Location")).GetBufLength() == 0) {
        if (unsigned long status = session.SetEnvironmentString(WYString("Location"), WYString("Office")))
            return failed("cannot set the Location", status);
        std::printf("wynames: added Location=Office to %s (the Location through which the mail database is found)\n",
                    ini);
    }
    std::string path = firstOf(text(session.GetEnvironmentString(WYString("names"))));
    if (path.empty()) path = "names.qsf";
    const std::string mailFile = text(session.GetEnvironmentString(WYString("MailFile")));
    const std::string mailServer = text(session.GetEnvironmentString(WYString("MailServer")));
    if (unsigned long status =
            addressbook::make(session, path, addressbook::demoContents(user, mailFile, mailServer)))
        return failed("cannot make the address book", status);
    std::printf("wynames: address book %s for %s (Locations Office and Travel)\n", path.c_str(), user.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolargs::helpAsked(argc, argv)) return toolargs::help(kUsage);
    if (const char* option = toolargs::optionAmong(argc, argv, 1))
        return toolargs::wrong("wynames", std::string("unknown option ") + option, kUsage);
    if (argc != 2)
        return toolargs::wrong("wynames", argc < 2 ? "no configuration file given" : "more than one argument given",
                               kUsage);
    WYPendrelSession session;
    if (unsigned long started = session.Init(argv[1])) return failed("the session did not start", started);
    int result = 1;
    try {
        result = run(session, argv[1]);
    } catch (unsigned long status) {
        result = failed("failed", status);
    }
    const unsigned long stopped = session.Term(1);
    if (stopped) result = failed("the session did not end cleanly", stopped);
    return result;
}
