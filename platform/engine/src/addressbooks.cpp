// The user's and the server's address books.
#include "engine.h"

extern "C" {

STATUS EngNameGetAddressBooks(const char* server, WORD options, WORD* count, WORD* size, MEMHANDLE* books) try {
    ENG_ENTRY("EngNameGetAddressBooks");
    (void)server;
    (void)options;
    (void)count;
    (void)size;
    (void)books;
    return ERR_NOT_SUPPORTED;
} ENG_CATCH

}  // extern "C"
