// Collections, folders and full text: the calls are declared; their implementation follows.
#include "engine.h"

extern "C" {

// Passes its own name to ENG_ENTRY and returns ERR_NOT_SUPPORTED, as do the other calls here. The
// parameters stay unnamed because none is read. The NOTEID behind the last pointer is left as the
// caller had it, so the status must be tested before that ID is used.
STATUS EngDesignCreateFolder(DBHANDLE, DHANDLE, NOTEID, DBHANDLE, const char*, WORD, WORD, DWORD, NOTEID*) {
    ENG_ENTRY("EngDesignCreateFolder");
    return ERR_NOT_SUPPORTED;
}
STATUS EngDesignCopyViewFolder(DBHANDLE, DHANDLE, NOTEID, const char*, WORD, DWORD, NOTEID*) {
    ENG_ENTRY("EngDesignCopyViewFolder");
    return ERR_NOT_SUPPORTED;
}
STATUS EngDesignRenameFolder(DBHANDLE, DHANDLE, NOTEID, const char*, WORD, DWORD) {
    ENG_ENTRY("EngDesignRenameFolder");
    return ERR_NOT_SUPPORTED;
}
STATUS EngDesignDeleteFolder(DBHANDLE, DHANDLE, NOTEID, DWORD) {
    ENG_ENTRY("EngDesignDeleteFolder");
    return ERR_NOT_SUPPORTED;
}
STATUS EngDesignMoveFolder(DBHANDLE, DHANDLE, NOTEID, DHANDLE, NOTEID, DWORD) {
    ENG_ENTRY("EngDesignMoveFolder");
    return ERR_NOT_SUPPORTED;
}
// Neither the char buffer nor the WORD behind the last pointer is written, so both hold whatever
// the caller put there.
STATUS EngCollectionTranslateSpecial(const char*, WORD, char*, WORD, NOTEID, const COLLECTIONPOSITION*,
                                     const COLLECTION_COUNTS*, DHANDLE, DHANDLE, const char*, const char*, WORD*) {
    ENG_ENTRY("EngCollectionTranslateSpecial");
    return ERR_NOT_SUPPORTED;
}

}  // extern "C"
