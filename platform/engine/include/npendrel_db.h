/*
 * npendrel_db.h - network paths, databases, note records, ID tables and database objects.
 * Items of notes and text lists: npendrel_item.h.
 *
 * A database is one file (".qsf", templates ".qtf") under the data directory or under a
 * simulated server's directory; docs/engine.md describes the file layout, the path rules and
 * what each call chooses where its callers leave the behaviour open.
 */
#ifndef NPENDREL_DB_H
#define NPENDREL_DB_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* ---- Network paths and the data directory -------------------------------------------
 * A network path is "port!!server!!file" with a port, "server!!file" with a server and the
 * plain file path without one (the port is used only with a server). Parts must not hold
 * "!!"; a port or server must not end with '!'. Port at most 39 bytes, server and file at
 * most 255, the whole path at most 255: buffers of 40 and 256 bytes always suffice.
 * EngFileSplitNetPath gives back exactly the parts that EngFileBuildNetPath put in; each
 * output may be null. EngFileGetDataDirectory returns the length of the path (0 on failure). */
#define NET_PORT_SIZE 40
#define NET_PATH_SIZE 256
NPAPI STATUS EngFileBuildNetPath(const char* port, const char* server, const char* path, char* netPath);
NPAPI STATUS EngFileSplitNetPath(const char* netPath, char* port, char* server, char* path);
NPAPI WORD EngFileGetDataDirectory(char* buffer);

/* ---- Databases ----------------------------------------------------------------------
 * EngDbOpen and EngDbOpenEx open a database file or a directory (the data directory, a
 * server's directory or a folder inside them); a directory handle serves the directory
 * calls (EngDbGetBuildVersion, EngDbFindByReplicaId) and is refused by the others with
 * ERR_DIRECTORY. A missing file gives ERR_NOEXIST; a file that is not a database gives
 * ERR_NOT_A_DATABASE; a damaged one ERR_CORRUPT. */
#define DB_KIND_DATABASE 1
#define DB_KIND_DIRECTORY 2

/* Create flags of EngDbCreate. */
#define DB_CREATE_ENCRYPT 0x0001
#define DB_CREATE_SIZE_LIMIT 0x0004

NPAPI STATUS EngDbOpen(const char* netPath, DBHANDLE* db);
/* names, since, dataModified and designModified may be 0: the names list and the time are
 * not used; the two outputs receive the last change of documents and of other notes. */
NPAPI STATUS EngDbOpenEx(const char* netPath, WORD options, DHANDLE names, const TIMEDATE* since, DBHANDLE* db,
                         TIMEDATE* dataModified, TIMEDATE* designModified);
NPAPI STATUS EngDbClose(DBHANDLE db);
NPAPI STATUS EngDbGetPathKind(DBHANDLE db, WORD* kind);
/* canonical: the network path relative to the data or server directory; expanded: the
 * absolute path of the file, after "server!!" for a server's database. 256-byte buffers,
 * either may be null. */
NPAPI STATUS EngDbGetPath(DBHANDLE db, char* canonical, char* expanded);
NPAPI STATUS EngDbGetBuildVersion(DBHANDLE db, WORD* version);
/* Searches the directory (and its subfolders) for the database with that replica ID and
 * copies its path, relative to the data or server directory. None: ERR_NOEXIST. */
NPAPI STATUS EngDbFindByReplicaId(DBHANDLE directory, const TIMEDATE* replicaId, char* path, WORD size);
/* fileClass is reserved (0). An existing file is refused with ERR_DB_EXISTS unless
 * overwrite is TRUE. encryption is kept with DB_CREATE_ENCRYPT, sizeLimit (bytes) with
 * DB_CREATE_SIZE_LIMIT. */
NPAPI STATUS EngDbCreate(const char* netPath, WORD fileClass, BOOL overwrite, WORD createFlags, BYTE encryption,
                         DWORD sizeLimit);
NPAPI STATUS EngDbDelete(const char* netPath);

/* ---- Note records -------------------------------------------------------------------- */
#define NOTE_CLASS_DOCUMENT 0x0001
#define NOTE_CLASS_ABOUT 0x0002
#define NOTE_CLASS_FORM 0x0004
#define NOTE_CLASS_VIEW 0x0008
#define NOTE_CLASS_ICON 0x0010
#define NOTE_CLASS_USING 0x0100
#define NOTE_CLASS_AGENT 0x0200
#define NOTE_CLASS_SHARED_FIELD 0x0400
#define NOTE_CLASS_PRIVATE 0x1000
#define NOTE_CLASS_DEFAULT 0x8000 /* the special note of its class */
#define NOTE_CLASS_ALL 0x7FFF
/* Class mask bit of EngDbGetModifiedNoteIds: also list deletion stubs (with their ID or'd
 * with NOTEID_DELETED_MASK). */
#define NOTE_CLASS_WITH_STUBS 0x8000

/* EngNoteOpen of NOTEID_SPECIAL | class opens the special note of that class. */
#define NOTEID_SPECIAL 0xFFFF0000u
#define NOTEID_ICON (NOTEID_SPECIAL | NOTE_CLASS_ICON)

/* Open flag of EngNoteOpen: read the note's response information (header members 10 to 12)
 * from the database at the open. Without it they are read the first time one is asked for;
 * EngNoteUpdate of the note makes the next read fetch them again. Other open flags are
 * accepted and change nothing. */
#define OPEN_RESPONSE_INFO 0x1000

/* Update and delete option: the caller's database was opened for updates. */
#define UPDATE_OPTION 0x0004

/* Header members of EngNoteReadHeader / EngNoteWriteHeader and their value types. */
#define NOTE_MEMBER_DB 0          /* DBHANDLE (read, write) */
#define NOTE_MEMBER_ID 1          /* NOTEID (read; write: null value = a new note) */
#define NOTE_MEMBER_OID 2         /* ORIGINATORID (read, write) */
#define NOTE_MEMBER_CLASS 3       /* WORD (read, write) */
#define NOTE_MEMBER_MODIFIED 4    /* TIMEDATE (read) */
#define NOTE_MEMBER_PRIVILEGES 5  /* WORD (read, write) */
#define NOTE_MEMBER_FIRST_ITEM 6  /* BLOCKID of the first item, {0, 0} when none (read) */
#define NOTE_MEMBER_FLAGS 7       /* WORD (read, write) */
#define NOTE_MEMBER_ACCESSED 8    /* TIMEDATE (read) */
#define NOTE_MEMBER_PARENT 10     /* NOTEID of the parent document, 0 when none (read) */
#define NOTE_MEMBER_RESPONSE_COUNT 11 /* DWORD: number of direct responses (read) */
#define NOTE_MEMBER_RESPONSES 12  /* DHANDLE: ID table of the direct responses, owned by the
                                   * note (gone when it closes or is updated); NULLHANDLE
                                   * when none (read) */
#define NOTE_MEMBER_ADDED 13      /* TIMEDATE (read) */

NPAPI STATUS EngNoteCreate(DBHANDLE db, NOTEHANDLE* note);
NPAPI STATUS EngNoteOpen(DBHANDLE db, NOTEID id, WORD flags, NOTEHANDLE* note);
NPAPI STATUS EngNoteClose(NOTEHANDLE note);
NPAPI STATUS EngNoteUpdate(NOTEHANDLE note, WORD flags);
NPAPI STATUS EngNoteDelete(DBHANDLE db, NOTEID id, WORD flags);
NPAPI STATUS EngNoteDuplicate(NOTEHANDLE note, NOTEHANDLE* copy);
NPAPI STATUS EngNoteReadHeader(NOTEHANDLE note, WORD member, void* value);
NPAPI STATUS EngNoteWriteHeader(NOTEHANDLE note, WORD member, const void* value);
/* Outputs may be null. A deletion stub gives ERR_NOTE_DELETED with the outputs filled. */
NPAPI STATUS EngNoteGetInfoById(DBHANDLE db, NOTEID id, ORIGINATORID* oid, TIMEDATE* modified, WORD* noteClass);
NPAPI STATUS EngNoteGetInfoByUnid(DBHANDLE db, const UNIVERSALNOTEID* unid, NOTEID* id, ORIGINATORID* oid,
                                  TIMEDATE* modified, WORD* noteClass);
NPAPI STATUS EngDbNewOriginatorId(DBHANDLE db, ORIGINATORID* oid);
/* classWithDefault: NOTE_CLASS_DEFAULT | class. None: ERR_SPECIAL_ID. */
NPAPI STATUS EngDbGetSpecialNoteId(DBHANDLE db, WORD classWithDefault, NOTEID* id);
/* Notes whose class has a bit of classMask, changed at or after since, in a new ID table.
 * until receives the time to pass as since next time. None: ERR_NO_MODIFIED_NOTES. */
NPAPI STATUS EngDbGetModifiedNoteIds(DBHANDLE db, WORD classMask, TIMEDATE since, TIMEDATE* until, DHANDLE* table);
NPAPI STATUS EngDbDeleteByIdTable(DBHANDLE db, DHANDLE table, WORD flags);
/* Design notes by "$TITLE" name or alias, without regard to case. Not found: ERR_NOT_FOUND. */
NPAPI STATUS EngDesignFindShared(DBHANDLE db, const char* name, WORD noteClass, NOTEID* id);
NPAPI STATUS EngDesignFindPrivate(DBHANDLE db, const char* name, WORD noteClass, NOTEID* id);

/* ---- ID tables -----------------------------------------------------------------------
 * An ID table is an engine memory handle (lockable, freeable with EngMemFree) whose bytes
 * are an IDTABLE_HEADER (stored structure _IDTABLE_HEADER) followed by 5-byte runs
 * {BYTE n, DWORD first}: a run holds first, first + step, ..., first + n * step; runs
 * ascend. With IDTABLE_SCAN_ONLY in Flags the runs must be read with EngIdTableScan. */
#define IDTABLE_SCAN_ONLY 0x8000
#define IDTABLE_SCANNING 0x0001 /* engine's: EngIdTableScan has delivered ScanLast */
#pragma pack(push, 1)
typedef struct {
    DWORD Step;     /* difference between the IDs of a run */
    WORD Reserved;
    WORD Runs;      /* number of runs (0xFFFF when there are more) */
    WORD Flags;
    DWORD Count;    /* number of IDs */
    DWORD AllRuns;  /* number of runs */
    DWORD ScanLast; /* last ID delivered by EngIdTableScan */
} IDTABLE_HEADER;
#pragma pack(pop)

NPAPI STATUS EngIdTableCreate(DWORD idSize, DHANDLE* table);
NPAPI STATUS EngIdTableDestroy(DHANDLE table);
NPAPI STATUS EngIdTableInsert(DHANDLE table, DWORD id, BOOL* inserted);
NPAPI STATUS EngIdTableDelete(DHANDLE table, DWORD id, BOOL* deleted);
NPAPI STATUS EngIdTableDeleteAll(DHANDLE table);
NPAPI STATUS EngIdTableInsertTable(DHANDLE table, DHANDLE other);
NPAPI STATUS EngIdTableDeleteTable(DHANDLE table, DHANDLE other);
NPAPI BOOL EngIdTableIsPresent(DHANDLE table, DWORD id);
NPAPI BOOL EngIdTableScan(DHANDLE table, BOOL first, DWORD* id);
NPAPI STATUS EngIdTableCopy(DHANDLE table, DHANDLE* copy);
NPAPI DWORD IDEntries(DHANDLE table);

/* ---- Database objects -----------------------------------------------------------------
 * Blocks of bytes kept in a database outside any note, zero-filled when allocated. Object
 * IDs are never reused, so a freed object stays unreadable (ERR_OBJECT_NOT_FOUND). */
#define OBJECT_ANY_CLASS 0xFFFF
NPAPI STATUS EngObjectAlloc(DBHANDLE db, DWORD size, WORD objectClass, WORD privileges, DWORD* objectId);
NPAPI STATUS EngObjectFree(DBHANDLE db, DWORD objectId);
NPAPI STATUS EngObjectGetSize(DBHANDLE db, DWORD objectId, WORD objectClass, DWORD* size, WORD* cls,
                              WORD* privileges);
NPAPI STATUS EngObjectRead(DBHANDLE db, DWORD objectId, DWORD offset, DWORD length, MEMHANDLE* data);
NPAPI STATUS EngObjectWrite(DBHANDLE db, DWORD objectId, MEMHANDLE data, DWORD offset, DWORD length);

NP_EXTERN_C_END

#endif
