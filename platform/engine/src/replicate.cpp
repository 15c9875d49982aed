// Replication of the local databases with a server.
#include "engine.h"

extern "C" {

STATUS EngReplReplicate(const char* port, const char* server, DWORD options, WORD fileCount, const char* fileList, const void* reserved, REPLSTATS* stats) try {
    ENG_ENTRY("EngReplReplicate");
    (void)port;
    (void)server;
    (void)options;
    (void)fileCount;
    (void)fileList;
    (void)reserved;
    (void)stats;
    return ERR_NOT_SUPPORTED;
} ENG_CATCH

}  // extern "C"
