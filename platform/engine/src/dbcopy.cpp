// Copies, replicas and compaction of database files.
#include "engine.h"

extern "C" {

// Both calls answer ERR_NOT_SUPPORTED without looking at their arguments: no file is touched, and
// newDb and stats keep whatever the caller had in them, so neither may be read afterwards.
STATUS EngDbCopyContents(const char* sourcePath, const char* destinationPath, WORD classMask, WORD sizeLimitMB, DWORD copyFlags, DBHANDLE* newDb) try {
    ENG_ENTRY("EngDbCopyContents");
    (void)sourcePath;
    (void)destinationPath;
    (void)classMask;
    (void)sizeLimitMB;
    (void)copyFlags;
    (void)newDb;
    return ERR_NOT_SUPPORTED;
} ENG_CATCH

STATUS EngDbCompact(const char* path, DWORD options, COMPACT_STATS* stats) try {
    ENG_ENTRY("EngDbCompact");
    (void)path;
    (void)options;
    (void)stats;
    return ERR_NOT_SUPPORTED;
} ENG_CATCH

}  // extern "C"
