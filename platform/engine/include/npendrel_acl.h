/*
 * npendrel_acl.h - access control lists of databases.
 *
 * A database keeps its access control list (ACL) in its ACL note (class NOTE_CLASS_ACL, one
 * item "$ACL"). EngAclRead gives an in-memory copy behind a memory handle, which the ACL calls
 * read and change and EngAclStore writes back; the caller frees it with EngMemFree. A new ACL
 * (EngAclCreate) holds the default entry ("-Default-", engine string 1093) at level
 * ACL_LEVEL_NOACCESS, no roles and no flags. A database that was never given an ACL is open to
 * every user: EngAclRead gives it as the default entry alone, at ACL_LEVEL_MANAGER.
 *
 * The engine honours the ACL of a database reached on a server (a network path with a server
 * name); docs/engine.md ("Access control") says what each level and flag allows, how the user
 * and the user's groups are found, and which calls check what.
 */
#ifndef NPENDREL_ACL_H
#define NPENDREL_ACL_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* Note class of the ACL note and the type of its "$ACL" item. */
#define NOTE_CLASS_ACL 0x0040
/* The item type of "$ACL". */
#define TYPE_ACL 0x0020

/* The access levels of entries, from none to manager: no access, depositor (may only add
 * documents), reader, author, editor, designer, manager; ACL_LEVEL_HIGHEST is the highest there is. */
// @{
#define ACL_LEVEL_NOACCESS 0
#define ACL_LEVEL_DEPOSITOR 1
#define ACL_LEVEL_READER 2
#define ACL_LEVEL_AUTHOR 3
#define ACL_LEVEL_EDITOR 4
#define ACL_LEVEL_DESIGNER 5
#define ACL_LEVEL_MANAGER 6
#define ACL_LEVEL_HIGHEST 6
// @}

/* Entry flags (a 16-bit word kept with each entry; bits not named here are kept as given). */
#define ACL_ENTRY_NO_CREATE_DOCS 0x0001  /* may not create documents */
#define ACL_ENTRY_SERVER 0x0002          /* the name is a server's */
#define ACL_ENTRY_NO_DELETE_DOCS 0x0004  /* may not delete documents */
#define ACL_ENTRY_PERSONAL_AGENTS 0x0008  /* may create personal agents */
#define ACL_ENTRY_PERSONAL_FOLDERS 0x0010  /* may create personal folders and views */
#define ACL_ENTRY_PERSON 0x0020          /* the name is a person's */
#define ACL_ENTRY_GROUP 0x0040           /* the name is a group's */
#define ACL_ENTRY_SHARED_FOLDERS 0x0080  /* may create shared folders and views */
#define ACL_ENTRY_SCRIPTS 0x0100  /* may create scripts */
#define ACL_ENTRY_READ_PUBLIC 0x0200  /* may read public documents */
#define ACL_ENTRY_WRITE_PUBLIC 0x0400  /* may write public documents */
#define ACL_ENTRY_ADMIN_SERVER 0x8000  /* the ACL's administration server */

/* ACL flags (EngAclGetFlags / EngAclSetFlags). With ACL_UNIFORM_ACCESS the ACL is honoured
 * on every replica, a local one too. Other bits are kept as given. */
#define ACL_UNIFORM_ACCESS 0x00000001u

/* Privilege slots: 80; a slot whose name begins with "[" or "(" holds a role. An entry holds
 * the role of slot n when bit (n mod 8) of byte n / 8 of its privileges is set. */
#define ACL_SLOTS 80
#define ACL_ROLE_SIZE 256 /* buffer of EngAclGetRoleName, terminator included */
/* An entry's role bits: one bit a slot. */
typedef struct {
    BYTE BitMask[10];  /* Bit n mod 8 of byte n / 8: the role of slot n. */
} ACL_PRIVILEGES;

/* Change mask of EngAclUpdateEntry. */
#define ACL_UPDATE_NAME 0x0001
#define ACL_UPDATE_LEVEL 0x0002  /* Change the level. */
#define ACL_UPDATE_PRIVILEGES 0x0004  /* Change the role bits. */
#define ACL_UPDATE_FLAGS 0x0008  /* Change the entry flags. */

/* Format argument of EngAclCreate (the only one). */
#define ACL_FORMAT 5

/* Flag of EngAclStore: the ACL of a database its caller has just created. On a server the
 * current user is then added as Manager when the ACL has no entry of that name, so that the
 * creator of a server database keeps control of it. */
#define ACL_STORE_NEW_DATABASE 0x0001

/* Entry callback of EngAclEnumEntries: once per entry, in the ACL's order (the default entry
 * first, then the others in the order they were added). privileges points into the ACL
 * itself: changing the bits changes the entry's roles. The callback may read the ACL
 * (EngAclGetRoleName and the like) but must not add, delete or rename entries. */
typedef void (*ACLENTRYPROC)(void* context, const char* name, WORD level, ACL_PRIVILEGES* privileges, WORD flags);

/* A new in-memory ACL. reserved1 to reserved3 must be 0; format ACL_FORMAT. */
NPAPI STATUS EngAclCreate(DWORD reserved1, DWORD reserved2, DWORD reserved3, WORD format, DHANDLE* acl);
/* The database's ACL as a new in-memory ACL. A damaged ACL note gives ERR_ACL_DAMAGED and
 * changes nothing. */
NPAPI STATUS EngAclRead(DBHANDLE db, DHANDLE* acl);
/* Writes the in-memory ACL into the database's ACL note (reserved: 0; flags:
 * ACL_STORE_NEW_DATABASE or 0). On a server database only a Manager may. */
NPAPI STATUS EngAclStore(DBHANDLE db, DHANDLE acl, DWORD reserved, WORD flags);

/* Entries are named by their canonical names (names compare without regard to ASCII case).
 * Adding a name that is there: ERR_ACL_ENTRY_EXISTS. A level above ACL_LEVEL_HIGHEST:
 * ERR_BAD_PARAM. privileges may be null (no roles). */
NPAPI STATUS EngAclAddEntry(DHANDLE acl, const char* name, WORD level, const ACL_PRIVILEGES* privileges, WORD flags);
/* No such entry: ERR_ACL_NO_ENTRY. The default entry cannot be deleted (ERR_BAD_PARAM). */
NPAPI STATUS EngAclDeleteEntry(DHANDLE acl, const char* name);
/* Changes the parts of an entry named in changes (ACL_UPDATE_...); name null is the default
 * entry. ACL_UPDATE_NAME renames to newName (ignored when newName is null; the default entry
 * cannot be renamed, nor an entry given a name that is there). No such entry: ERR_ACL_NO_ENTRY. */
NPAPI STATUS EngAclUpdateEntry(DHANDLE acl, const char* name, WORD changes, const char* newName, WORD level,
                               const ACL_PRIVILEGES* privileges, WORD flags);
/* Calls callback once per entry, in the ACL's order. */
NPAPI STATUS EngAclEnumEntries(DHANDLE acl, ACLENTRYPROC callback, void* context);

/* Role names. A role is stored under the plain name given to EngAclSetRoleName and reads back
 * in square brackets ("Sales" reads "[Sales]"); a name given with its brackets is stored
 * without them. An empty name frees the slot. A slot of 80 or more: ERR_ACL_NO_ENTRY. */
NPAPI STATUS EngAclGetRoleName(DHANDLE acl, WORD slot, char* buffer);
/* Sets the role name of the slot (an empty name frees it). */
NPAPI STATUS EngAclSetRoleName(DHANDLE acl, WORD slot, const char* name);

/* The administration server (canonical name; empty when none); buffer of 256 bytes. */
NPAPI STATUS EngAclGetAdminServer(DHANDLE acl, char* buffer);
/* Sets the administration server (empty: none). */
NPAPI STATUS EngAclSetAdminServer(DHANDLE acl, const char* server);

/* The ACL flags into flags (ACL_UNIFORM_ACCESS and the others kept as given). */
NPAPI STATUS EngAclGetFlags(DHANDLE acl, DWORD* flags);
/* Sets the ACL flags. */
NPAPI STATUS EngAclSetFlags(DHANDLE acl, DWORD flags);

NP_EXTERN_C_END

#endif
