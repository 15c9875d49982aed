/*
 * npendrel_repl.h - replication of the local databases with a server.
 *
 * Every local database that has a replica (the same replica ID) on the server exchanges with
 * it the changes made since their last replication: new and changed notes by their originator
 * ID and deletion stubs (special notes, the ACL note among them, stay each replica's own). docs/engine.md ("Replication") gives the rules: which
 * version wins, conflict documents, the replication history, and how an interrupted
 * replication is completed by the next one.
 */
#ifndef NPENDREL_REPL_H
#define NPENDREL_REPL_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* Option word of EngReplReplicate. Direction: neither bit means both. File kinds: neither bit
 * means every database. Priority: only replicas whose replica priority is at least the one
 * asked (REPL_PRIORITY_MEDIUM: medium and high; REPL_PRIORITY_HIGH: high; neither: all). */
#define REPL_RECEIVE 0x0001          /* server to local */
#define REPL_SEND 0x0002             /* local to server */
#define REPL_DATABASES 0x0004        /* database files (any name but ".qtf") */
#define REPL_CLOSE_SESSION 0x0040    /* accepted; the simulated server keeps no session */
#define REPL_TEMPLATES 0x0400        /* template files (".qtf") */
#define REPL_PRIORITY_MEDIUM 0x4000  /* replicas of medium priority and above */
#define REPL_PRIORITY_HIGH 0x8000  /* replicas of high priority */
/* The options of a default replication: both ways, databases and templates, replicas of medium
 * priority and above, REPL_CLOSE_SESSION. */
#define REPL_DEFAULT_OPTIONS 0x4447

/* Size of the file-list buffer: names separated (and ended) by zero bytes. */
#define REPL_FILE_LIST_SIZE 128

#pragma pack(push, 1)
/* Counts of one direction. */
typedef struct {
    DWORD TotalFiles;    /* databases replicated in this direction */
    DWORD ChangedFiles;  /* of them, those that took in at least one change */
    DWORD NotesAdded;    /* notes new to the receiving replica */
    DWORD NotesDeleted;  /* notes the receiving replica turned into deletion stubs */
    DWORD NotesUpdated;  /* notes the receiving replica took a newer version of */
    DWORD Conflicts;     /* conflict documents made */
    DWORD Failures;      /* databases whose replication in this direction failed */
    DWORD Errors;        /* failures counted over the databases */
} REPLFILESTATS;

/* The counts of a replication. */
typedef struct {
    REPLFILESTATS Received;  /* server to local */
    REPLFILESTATS Sent;  /* local to server */
    DWORD StubsInitialized;      /* deletion stubs taken in for notes the receiver never had */
    DWORD TotalUnreadExchanges;  /* always 0: unread tables are not replicated */
    DWORD NumberErrors;          /* all failures */
    STATUS LastError;            /* the last failure, 0 when none */
} REPLSTATS;
#pragma pack(pop)

/* Replicates with server (port: null or a port name, which plays no part). fileCount names in
 * fileList (each ended by a zero byte, REPL_FILE_LIST_SIZE bytes at most) restrict the local
 * databases to those of these file names (the last component of their paths); 0 replicates
 * every local database with a replica on the server. reserved must be null. stats (may be
 * null) receives the counts, on a failure too. The result is the first failure, else 0. */
NPAPI STATUS EngReplReplicate(const char* port, const char* server, DWORD options, WORD fileCount,
                              const char* fileList, const void* reserved, REPLSTATS* stats);

NP_EXTERN_C_END

#endif
