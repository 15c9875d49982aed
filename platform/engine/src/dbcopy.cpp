// Copies, replicas and compaction of database files.
#include "engine.h"

extern "C" {

STATUS EngDbCopyContents(const char* sourcePath, const char* destinationPath, WORD classMask, WORD sizeLimitMB, DWORD copyFlags, DBHANDLE* newDb) {
    ENG_ENTRY("EngDbCopyContents");
    (void)sourcePath;
    (void)destinationPath;
    (void)classMask;
    (void)sizeLimitMB;
    (void)copyFlags;
    (void)newDb;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbCompact(const char* path, DWORD options, COMPACT_STATS* stats) {
    ENG_ENTRY("EngDbCompact");
    (void)path;
    (void)options;
    (void)stats;
    return ERR_NOT_SUPPORTED;
}

}  // extern "C"
