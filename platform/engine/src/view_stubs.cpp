// Collections, folders and full text: the calls are declared; their implementation follows.
#include "engine.h"

extern "C" {

STATUS EngCollectionOpen(DBHANDLE, DBHANDLE, NOTEID, WORD, DHANDLE, HCOLLECTION* collection, void*, void*, void*,
                         void*) {
    ENG_ENTRY("EngCollectionOpen");
    if (collection) *collection = 0;
    return ERR_NOT_SUPPORTED;
}
STATUS EngCollectionClose(HCOLLECTION) {
    ENG_ENTRY("EngCollectionClose");
    return ERR_NOT_SUPPORTED;
}
STATUS EngCollectionUpdate(HCOLLECTION) {
    ENG_ENTRY("EngCollectionUpdate");
    return ERR_NOT_SUPPORTED;
}
STATUS QIFReadEntries(HCOLLECTION, COLLECTIONPOSITION*, WORD, DWORD, WORD, DWORD, DWORD, MEMHANDLE* buffer, WORD*,
                      DWORD*, DWORD*, WORD*) {
    ENG_ENTRY("QIFReadEntries");
    if (buffer) *buffer = 0;
    return ERR_NOT_SUPPORTED;
}
STATUS EngCollectionFindByKey(HCOLLECTION, const void*, WORD, COLLECTIONPOSITION*, DWORD*) {
    ENG_ENTRY("EngCollectionFindByKey");
    return ERR_NOT_SUPPORTED;
}
STATUS EngCollectionFolderAdd(DBHANDLE, DHANDLE, NOTEID, DHANDLE, DWORD) {
    ENG_ENTRY("EngCollectionFolderAdd");
    return ERR_NOT_SUPPORTED;
}
STATUS EngCollectionFolderRemove(DBHANDLE, DHANDLE, NOTEID, DHANDLE, DWORD) {
    ENG_ENTRY("EngCollectionFolderRemove");
    return ERR_NOT_SUPPORTED;
}
STATUS EngCollectionFolderRemoveAll(DBHANDLE, DHANDLE, NOTEID, DWORD) {
    ENG_ENTRY("EngCollectionFolderRemoveAll");
    return ERR_NOT_SUPPORTED;
}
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
STATUS EngCollectionTranslateSpecial(const char*, WORD, char*, WORD, NOTEID, const COLLECTIONPOSITION*,
                                     const COLLECTION_COUNTS*, DHANDLE, DHANDLE, const char*, const char*, WORD*) {
    ENG_ENTRY("EngCollectionTranslateSpecial");
    return ERR_NOT_SUPPORTED;
}
STATUS EngFullTextIndex(DBHANDLE, WORD, const char*, FT_INDEX_STATS*) {
    ENG_ENTRY("EngFullTextIndex");
    return ERR_NOT_SUPPORTED;
}
STATUS EngFullTextDeleteIndex(DBHANDLE) {
    ENG_ENTRY("EngFullTextDeleteIndex");
    return ERR_NOT_SUPPORTED;
}
STATUS EngFullTextGetLastIndexed(DBHANDLE, TIMEDATE*) {
    ENG_ENTRY("EngFullTextGetLastIndexed");
    return ERR_NOT_SUPPORTED;
}
STATUS EngFullTextOpenSearch(DHANDLE* search) {
    ENG_ENTRY("EngFullTextOpenSearch");
    if (search) *search = 0;
    return ERR_NOT_SUPPORTED;
}
STATUS EngFullTextSearch(DBHANDLE, DHANDLE*, HCOLLECTION, const char*, DWORD, WORD, DHANDLE, DWORD*, DWORD,
                         MEMHANDLE* results) {
    ENG_ENTRY("EngFullTextSearch");
    if (results) *results = 0;
    return ERR_NOT_SUPPORTED;
}
STATUS EngFullTextCloseSearch(DHANDLE) {
    ENG_ENTRY("EngFullTextCloseSearch");
    return ERR_NOT_SUPPORTED;
}

}  // extern "C"
