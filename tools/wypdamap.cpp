// wypdamap: makes the conduit's mapping database template.
//   wypdamap [path]     path defaults to "PdaMap.qtf" in the engine's data directory
// The engine starts from PENDREL_INI (or ./PENDREL.INI).
#include "pdamap/pdamaptemplate.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "PdaMap.qtf";
    WYPendrelSession session;
    unsigned long status = session.Init(0, nullptr);
    if (status == 0)
        status = pdamap::MakeTemplate(session, path);
    char message[512] = {};
    if (status)
        WYGetErrorMessageText(status, message, sizeof message, 0);
    session.Term(0);
    if (status) {
        std::fprintf(stderr, "wypdamap: %s (0x%lX)\n", message, status);
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
