/*
 * npendrel_dbinfo.h - a database as a whole: its information text, replica settings, options,
 * identity, times, space and type; copies, replicas and compaction.
 *
 * docs/engine.md ("Database information", "Copies and compaction") says what each call does
 * where its callers leave it open.
 */
#ifndef NPENDREL_DBINFO_H
#define NPENDREL_DBINFO_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* ---- Information text -----------------------------------------------------------------
 * A terminated text of at most DBINFO_SIZE - 1 bytes in a buffer of DBINFO_SIZE bytes: the
 * fields below, in order, separated by line feeds (trailing empty fields left out). */
/* The bytes of an information buffer, terminator included. */
#define DBINFO_SIZE 128
/* The title field. */
#define INFOPARSE_TITLE 0
#define INFOPARSE_CATEGORIES 1   /* catalog categories, separated by commas */
#define INFOPARSE_CLASS 2        /* the template name of a design template */
#define INFOPARSE_DESIGN_CLASS 3 /* the template name this database inherits its design from */

/* Copies the information text into info (DBINFO_SIZE bytes). */
NPAPI STATUS EngDbGetInfo(DBHANDLE db, char* info);
/* Stores the information text (read up to its terminator, at most DBINFO_SIZE bytes). */
NPAPI STATUS EngDbSetInfo(DBHANDLE db, const char* info);
/* Copies a field into buffer (size bytes, terminator included; a longer field is cut at a
 * character boundary). info is read up to its first zero byte and never past DBINFO_SIZE
 * bytes, nor past size bytes: a value of size bytes need not be terminated. An unknown
 * selector gives an empty text. */
NPAPI void EngDbInfoGetField(const char* info, WORD selector, char* buffer, WORD size);
/* Sets a field of the information text in place. A text holding a line feed, or a selector
 * beyond INFOPARSE_DESIGN_CLASS: ERR_BAD_PARAM; a result longer than DBINFO_SIZE - 1 bytes:
 * ERR_TOO_BIG. The buffer is unchanged on a failure. */
NPAPI STATUS EngDbInfoSetField(char* info, WORD selector, const char* text);

/* ---- Replica settings ------------------------------------------------------------------ */
#define REPLICA_DISABLED 0x0004          /* replication of this replica is disabled */
#define REPLICA_HIDE_DESIGN 0x0020  /* the design is hidden */
#define REPLICA_NOT_IN_CATALOG 0x0040  /* not listed in the catalog */
#define REPLICA_REMOVE_OLD_DOCS 0x0080  /* old documents are removed after RemoveOldDays */
#define REPLICA_NEVER_REPLICATE 0x0100  /* never replicated */
#define REPLICA_RECEIVE_SUMMARIES 0x0200  /* only summaries are received */
#define REPLICA_NOT_IN_OPEN_DIALOG 0x0400  /* not shown in the open-database dialog */
#define REPLICA_NO_SEND_DELETIONS 0x1000 /* deletions are not sent from this replica */
/* The priority bits of Flags. */
#define REPLICA_PRIORITY_MASK 0xC000
#define REPLICA_PRIORITY_MEDIUM 0x0000  /* medium priority */
#define REPLICA_PRIORITY_HIGH 0x4000  /* high priority */
#define REPLICA_PRIORITY_LOW 0xC000  /* low priority */

#pragma pack(push, 1)
/* The replica settings of a database. */
typedef struct {
    TIMEDATE ReplicaID;   /* 0: shared by every replica of the database */
    WORD Flags;           /* 8: REPLICA_... */
    WORD RemoveOldDays;   /* 10: days after which old documents may be removed */
    BYTE Reserved[8];     /* 12: kept as given */
} DBREPLICAINFO;
#pragma pack(pop)

/* The replica settings into info. */
NPAPI STATUS EngDbGetReplicaInfo(DBHANDLE db, DBREPLICAINFO* info);
/* Writes the record whole. A new replica ID makes the database a replica of the databases of
 * that ID (and forgets its replication history). */
NPAPI STATUS EngDbSetReplicaInfo(DBHANDLE db, const DBREPLICAINFO* info);

/* ---- Options, identity, times, space, type --------------------------------------------- */
/* Option bit: no background agents run. */
#define DBOPTION_NO_BACKGROUND_AGENTS 0x00000200u

/* The database's option bits into options. */
NPAPI STATUS EngDbGetOptions(DBHANDLE db, DWORD* options);
/* The bits of mask take the values of bits; the others stay. */
NPAPI STATUS EngDbSetOptions(DBHANDLE db, DWORD bits, DWORD mask);
/* The last change of a document and of any other note (the creation time when none).
 * Either output may be null. */
NPAPI STATUS EngDbGetModifiedTimes(DBHANDLE db, TIMEDATE* dataModified, TIMEDATE* designModified);
/* The database ID: drawn at random when the database file is made (a copy or replica gets its
 * own): the day it was made and a random time of that day. */
NPAPI STATUS EngDbGetId(DBHANDLE db, TIMEDATE* id);
/* The moment the database file was made (a copy or replica: when it was copied), which the
 * database ID's random time of day does not tell. */
NPAPI STATUS EngDbGetCreated(DBHANDLE db, TIMEDATE* created);
/* Bytes in use and bytes free (freed pages the file still holds). Either may be null. */
NPAPI STATUS EngDbGetSpaceUsage(DBHANDLE db, DWORD* used, DWORD* free);

/* The type of a database file. */
#define DBTYPE_DATABASE 1
#define DBTYPE_TEMPLATE 2 /* a file named ".qtf" */
/* DBTYPE_DATABASE or DBTYPE_TEMPLATE into type. */
NPAPI STATUS EngDbGetType(DBHANDLE db, WORD* type);

/* ---- Copies, replicas and compaction ---------------------------------------------------- */
/* Copy flags of EngDbCopyContents. */
#define DBCOPY_REPLICA 0x0001           /* the copy shares the source's replica ID */
#define DBCOPY_NO_ACL 0x0010            /* the copy gets a new ACL instead of the source's */
#define DBCOPY_NO_FULLTEXT 0x0020       /* no full-text index is built */
#define DBCOPY_ENCRYPT_MASK 0x01C0      /* 0x0040, 0x0080, 0x0100: local encryption 1 to 3 */
#define DBCOPY_KEEP_MODIFIED 0x0200     /* notes keep their modification times */

/* Copies the notes of the classes in classMask (the ACL note goes by copyFlags) of the source
 * into a new database file at destination, and gives the new database open. The destination
 * must not exist (ERR_DB_EXISTS). sizeLimitMB (0: none) is kept as the new database's limit.
 * The copy is built under a temporary name and appears whole or not at all. */
NPAPI STATUS EngDbCopyContents(const char* sourcePath, const char* destinationPath, WORD classMask,
                               WORD sizeLimitMB, DWORD copyFlags, DBHANDLE* newDb);

/* Counts of a compaction: the bytes of the file and of its side file of object bytes, before and
 * after (0xFFFFFFFF for 4 GB or more). */
typedef struct {
    DWORD BytesBefore;  /* bytes before */
    DWORD BytesAfter;  /* bytes after */
} COMPACT_STATS;

/* Rewrites a local database file (path: a plain path, as for a network path without server;
 * options: 0) without its free space, keeping every note. A server's database:
 * ERR_REMOTE_COMPACT; a database open in this process: ERR_DB_IN_USE. stats may be null. */
NPAPI STATUS EngDbCompact(const char* path, DWORD options, COMPACT_STATS* stats);

NP_EXTERN_C_END

#endif
