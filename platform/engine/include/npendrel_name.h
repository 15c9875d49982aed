/*
 * npendrel_name.h - user and server names, the current user, and the simulated servers.
 *
 * A hierarchical name has a canonical form ("CN=Alice Smith/OU=Sales/O=Acme/C=US") and an
 * abbreviated form ("Alice Smith/Sales/Acme/US"); a flat name ("Alice Smith") has only one.
 * Servers are the folders of the configuration entry ServersDirectory; docs/engine.md
 * ("Names and servers") gives the rules for names, server folders and console commands.
 */
#ifndef NPENDREL_NAME_H
#define NPENDREL_NAME_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

#define MAXUSERNAME 255 /* bytes of a name without its terminator */

/* Name conversions. flags and context are reserved (0 and null). The result goes to buffer
 * (size bytes, terminator included) and its length, without the terminator, to *length
 * when length is not null. A name that cannot be converted gives ERR_NAME_INVALID and the
 * buffer holds the input unchanged (empty when even that does not fit); a result that does
 * not fit gives ERR_RESULT_TOO_LONG, also with the input in the buffer. Flat names pass
 * through unchanged. */
NPAPI STATUS EngNameAbbreviate(DWORD flags, const char* context, const char* name, char* buffer, WORD size,
                               WORD* length);
/* The canonical form of the name ("CN=Ann/O=Acme"), as EngNameAbbreviate. */
NPAPI STATUS EngNameCanonicalize(DWORD flags, const char* context, const char* name, char* buffer, WORD size,
                                 WORD* length);

/* The current user's name in canonical form (buffer of MAXUSERNAME + 1 bytes): the user a
 * test chose, else the configuration entry UserName. Empty when neither is set. */
NPAPI STATUS EngNameGetUserName(char* buffer);

/* The simulated servers as a new memory block (the caller frees it): a text list
 * {WORD count, WORD lengths[count], texts without terminators}, canonical names in byte
 * order. The port (may be null) plays no part. No ServersDirectory or no such folder gives an
 * empty list. */
NPAPI STATUS EngNameListServers(const char* port, MEMHANDLE* list);

/* 0 when the server is reachable: its folder exists and holds no "server.down" marker.
 * Else ERR_SERVER_NOT_FOUND or ERR_SERVER_NOT_RESPONDING. latency (may be null) receives
 * the round trip in milliseconds (0 for a simulated server); reserved must be null. */
NPAPI STATUS EngMiscPingServer(const char* server, DWORD* latency, DWORD* reserved);

/* Runs a console command on a reachable server. The reply is a new memory block holding
 * terminated text (the caller frees it), or 0 when the command gives no reply. */
NPAPI STATUS EngMiscServerCommand(const char* server, const char* command, MEMHANDLE* reply);

/* The address books: the user's local ones (the databases the configuration entry "names"
 * lists, separated by commas, default "names.qsf", that exist in the data directory), then,
 * when server is not null or empty, the server's "names.qsf" when it has one. The block (a
 * new memory handle, the caller frees it; NULLHANDLE when count is 0) holds count entries:
 * the network path, a zero byte, and with ADDRESS_BOOKS_TITLES the database's title and a
 * zero byte; size is its length in bytes. */
#define ADDRESS_BOOKS_TITLES 0x0001
/* The address books (see above); books gets the block. */
NPAPI STATUS EngNameGetAddressBooks(const char* server, WORD options, WORD* count, WORD* size, MEMHANDLE* books);

/* Splits a mail address of `length` bytes into its local part and its domain: the domain is
 * what follows the last "@" (of the text between "<" and ">" when the address has them), the
 * local part what precedes it (the whole address without an "@"). Each part is copied into
 * its buffer (cut to size - 1 bytes and terminated; a null buffer or size 0 copies nothing);
 * each length out (may be null) receives the part's whole length, so a domain length of 0
 * means the address has no domain. A part cut to fit gives ERR_RESULT_TOO_LONG with both
 * lengths and the cut parts set. */
NPAPI STATUS EngMailParseAddress(const char* address, WORD length, char* local, WORD localSize, WORD* localLength,
                                 char* domain, WORD domainSize, WORD* domainLength);

NP_EXTERN_C_END

#endif
