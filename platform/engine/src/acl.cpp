// Access control lists: the in-memory ACL behind a memory handle, and its calls.
#include "engine.h"

extern "C" {

// Gives the C interface its access control list calls, each of which, past the entry macro, does
// nothing but return ERR_NOT_SUPPORTED. The casts to void mark the arguments as unused; no handle
// is looked up and no pointer is followed, so an argument's value makes no difference to the body.
// Output arguments stay as the caller left them, so the status must be tested before one is read.
// The calls share no state and need no order among themselves.
STATUS EngAclCreate(DWORD reserved1, DWORD reserved2, DWORD reserved3, WORD format, DHANDLE* acl) {
    ENG_ENTRY("EngAclCreate");
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    (void)format;
    (void)acl;
    return ERR_NOT_SUPPORTED;
}

// *acl is not cleared here, unlike in EngAgentOpen, which nulls its handle first; a caller that
// cleans up by handle should start from NULLHANDLE.
STATUS EngAclRead(DBHANDLE db, DHANDLE* acl) {
    ENG_ENTRY("EngAclRead");
    (void)db;
    (void)acl;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclStore(DBHANDLE db, DHANDLE acl, DWORD reserved, WORD flags) {
    ENG_ENTRY("EngAclStore");
    (void)db;
    (void)acl;
    (void)reserved;
    (void)flags;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclAddEntry(DHANDLE acl, const char* name, WORD level, const ACL_PRIVILEGES* privileges, WORD flags) {
    ENG_ENTRY("EngAclAddEntry");
    (void)acl;
    (void)name;
    (void)level;
    (void)privileges;
    (void)flags;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclDeleteEntry(DHANDLE acl, const char* name) {
    ENG_ENTRY("EngAclDeleteEntry");
    (void)acl;
    (void)name;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclUpdateEntry(DHANDLE acl, const char* name, WORD changes, const char* newName, WORD level, const ACL_PRIVILEGES* privileges, WORD flags) {
    ENG_ENTRY("EngAclUpdateEntry");
    (void)acl;
    (void)name;
    (void)changes;
    (void)newName;
    (void)level;
    (void)privileges;
    (void)flags;
    return ERR_NOT_SUPPORTED;
}

// The callback is not called even once, so a caller must tell this from an empty list by the
// status.
STATUS EngAclEnumEntries(DHANDLE acl, ACLENTRYPROC callback, void* context) {
    ENG_ENTRY("EngAclEnumEntries");
    (void)acl;
    (void)callback;
    (void)context;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclGetRoleName(DHANDLE acl, WORD slot, char* buffer) {
    ENG_ENTRY("EngAclGetRoleName");
    (void)acl;
    (void)slot;
    (void)buffer;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclSetRoleName(DHANDLE acl, WORD slot, const char* name) {
    ENG_ENTRY("EngAclSetRoleName");
    (void)acl;
    (void)slot;
    (void)name;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclGetAdminServer(DHANDLE acl, char* buffer) {
    ENG_ENTRY("EngAclGetAdminServer");
    (void)acl;
    (void)buffer;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclSetAdminServer(DHANDLE acl, const char* server) {
    ENG_ENTRY("EngAclSetAdminServer");
    (void)acl;
    (void)server;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclGetFlags(DHANDLE acl, DWORD* flags) {
    ENG_ENTRY("EngAclGetFlags");
    (void)acl;
    (void)flags;
    return ERR_NOT_SUPPORTED;
}

STATUS EngAclSetFlags(DHANDLE acl, DWORD flags) {
    ENG_ENTRY("EngAclSetFlags");
    (void)acl;
    (void)flags;
    return ERR_NOT_SUPPORTED;
}

}  // extern "C"
