// wypdamap: makes the conduit's mapping database template.
//   wypdamap [PATH]     PATH defaults to "PdaMap.qtf" in the engine's data directory
// The engine starts from PENDREL_INI (or ./PENDREL.INI). Exit status: 0 made, 1 failed, 2
// wrong usage.
#include "demo/demosupport.h"
#include "pdamap/pdamaptemplate.h"
#include "toolargs.h"

#include <cstdio>

namespace {

const char kUsage[] =
    "usage: wypdamap [PATH]\n"
    "  makes the mapping database template PATH (default PdaMap.qtf in the data directory);\n"
    "  the configuration file is PENDREL_INI, else ./PENDREL.INI\n";

}  // namespace

int main(int argc, char** argv)
{
    if (toolargs::helpAsked(argc, argv))
        return toolargs::help(kUsage);
    if (const char* option = toolargs::optionAmong(argc, argv, 1))
        return toolargs::wrong("wypdamap", std::string("unknown option ") + option, kUsage);
    if (argc > 2)
        return toolargs::wrong("wypdamap", std::string("unexpected argument ") + argv[2], kUsage);
    const std::string path = argc > 1 ? argv[1] : "PdaMap.qtf";
    WYPendrelSession session;
    unsigned long status = session.Init(0, nullptr);
    if (status == 0)
        status = pdamap::MakeTemplate(session, path);
    // The text is taken before the session ends: it names the file the failure concerns.
    const std::string message = status ? demo::statusText(status) : std::string();
    session.Term(0);
    if (status) {
        std::fprintf(stderr, "wypdamap: 0x%08lX %s\n", status, message.c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
