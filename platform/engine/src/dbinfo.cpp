// Database information: the information text, replica settings, options, identity, times,
// space and type.
#include "engine.h"

extern "C" {

// Answers the calls on a database's information without reaching any database. Each function that
// returns a STATUS gives ERR_NOT_SUPPORTED and ignores its arguments, so a bad handle or a null
// pointer gets that same answer and not an error of its own. Output parameters are left unwritten,
// so a caller has to test the status before it reads them. The one function without a status
// reports through its buffer instead.
STATUS EngDbGetInfo(DBHANDLE db, char* info) {
    ENG_ENTRY("EngDbGetInfo");
    (void)db;
    (void)info;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbSetInfo(DBHANDLE db, const char* info) {
    ENG_ENTRY("EngDbSetInfo");
    (void)db;
    (void)info;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbInfoSetField(char* info, WORD selector, const char* text) {
    ENG_ENTRY("EngDbInfoSetField");
    (void)info;
    (void)selector;
    (void)text;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbGetReplicaInfo(DBHANDLE db, DBREPLICAINFO* info) {
    ENG_ENTRY("EngDbGetReplicaInfo");
    (void)db;
    (void)info;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbSetReplicaInfo(DBHANDLE db, const DBREPLICAINFO* info) {
    ENG_ENTRY("EngDbSetReplicaInfo");
    (void)db;
    (void)info;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbGetOptions(DBHANDLE db, DWORD* options) {
    ENG_ENTRY("EngDbGetOptions");
    (void)db;
    (void)options;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbSetOptions(DBHANDLE db, DWORD bits, DWORD mask) {
    ENG_ENTRY("EngDbSetOptions");
    (void)db;
    (void)bits;
    (void)mask;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbGetModifiedTimes(DBHANDLE db, TIMEDATE* dataModified, TIMEDATE* designModified) {
    ENG_ENTRY("EngDbGetModifiedTimes");
    (void)db;
    (void)dataModified;
    (void)designModified;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbGetId(DBHANDLE db, TIMEDATE* id) {
    ENG_ENTRY("EngDbGetId");
    (void)db;
    (void)id;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbGetSpaceUsage(DBHANDLE db, DWORD* used, DWORD* free) {
    ENG_ENTRY("EngDbGetSpaceUsage");
    (void)db;
    (void)used;
    (void)free;
    return ERR_NOT_SUPPORTED;
}

STATUS EngDbGetType(DBHANDLE db, WORD* type) {
    ENG_ENTRY("EngDbGetType");
    (void)db;
    (void)type;
    return ERR_NOT_SUPPORTED;
}

// With no status to return, an empty string is the only answer the caller gets, whatever the
// selector.
void EngDbInfoGetField(const char* info, WORD selector, char* buffer, WORD size) {
    ENG_ENTRY_NOFAIL("EngDbInfoGetField");
    (void)info;
    (void)selector;
    // The terminator needs one byte, so a size of 0 leaves the buffer untouched, as a null buffer
    // is skipped.
    if (buffer && size) buffer[0] = 0;
}

}  // extern "C"
