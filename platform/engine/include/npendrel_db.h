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
/* Bytes of a buffer that holds a port name. */
#define NET_PORT_SIZE 40
/* Bytes of a buffer that holds a network path or one of its parts. */
#define NET_PATH_SIZE 256
/* Builds "port!!server!!file" (or "server!!file", or the file alone) into netPath; ERR_BAD_PATH for
 * parts that hold "!!" or are too long. */
NPAPI STATUS EngFileBuildNetPath(const char* port, const char* server, const char* path, char* netPath);
/* Splits a network path into its parts (each output may be null). */
NPAPI STATUS EngFileSplitNetPath(const char* netPath, char* port, char* server, char* path);
/* Copies the absolute data directory (no trailing "/") into buffer; its length, 0 on failure. */
NPAPI WORD EngFileGetDataDirectory(char* buffer);

/* ---- Databases ----------------------------------------------------------------------
 * EngDbOpen and EngDbOpenEx open a database file or a directory (the data directory, a
 * server's directory or a folder inside them); a directory handle serves the directory
 * calls (EngDbGetBuildVersion, EngDbFindByReplicaId) and is refused by the others with
 * ERR_DIRECTORY. A missing file gives ERR_NOEXIST; a file that is not a database gives
 * ERR_NOT_A_DATABASE; a damaged one ERR_CORRUPT. */
/* The path names a database file. */
#define DB_KIND_DATABASE 1
/* The path names a directory. */
#define DB_KIND_DIRECTORY 2

/* Create flags of EngDbCreate. */
#define DB_CREATE_ENCRYPT 0x0001
/* Create flag: keep the size limit. */
#define DB_CREATE_SIZE_LIMIT 0x0004

/* Opens the database file or directory at the network path into db; ERR_NOEXIST,
 * ERR_NOT_A_DATABASE, ERR_CORRUPT, ERR_DB_NEWER. */
NPAPI STATUS EngDbOpen(const char* netPath, DBHANDLE* db);
/* names, since, dataModified and designModified may be 0: the names list and the time are
 * not used; the two outputs receive the last change of documents and of other notes. */
NPAPI STATUS EngDbOpenEx(const char* netPath, WORD options, DHANDLE names, const TIMEDATE* since, DBHANDLE* db,
                         TIMEDATE* dataModified, TIMEDATE* designModified);
/* Closes the database handle. */
NPAPI STATUS EngDbClose(DBHANDLE db);
/* DB_KIND_DATABASE or DB_KIND_DIRECTORY into kind. */
NPAPI STATUS EngDbGetPathKind(DBHANDLE db, WORD* kind);
/* canonical: the network path relative to the data or server directory; expanded: the
 * absolute path of the file, after "server!!" for a server's database. 256-byte buffers,
 * either may be null. */
NPAPI STATUS EngDbGetPath(DBHANDLE db, char* canonical, char* expanded);
/* The engine's build version (400) into version. */
NPAPI STATUS EngDbGetBuildVersion(DBHANDLE db, WORD* version);
/* Searches the directory (and its subfolders) for the database with that replica ID and
 * copies its path, relative to the data or server directory. None: ERR_NOEXIST. */
NPAPI STATUS EngDbFindByReplicaId(DBHANDLE directory, const TIMEDATE* replicaId, char* path, WORD size);
/* fileClass is reserved (0). An existing file is refused with ERR_DB_EXISTS unless
 * overwrite is TRUE. encryption is kept with DB_CREATE_ENCRYPT, sizeLimit (bytes) with
 * DB_CREATE_SIZE_LIMIT. */
NPAPI STATUS EngDbCreate(const char* netPath, WORD fileClass, BOOL overwrite, WORD createFlags, BYTE encryption,
                         DWORD sizeLimit);
/* Deletes the database file at the network path; ERR_DB_IN_USE while it is open. */
NPAPI STATUS EngDbDelete(const char* netPath);

/* ---- Note records -------------------------------------------------------------------- */
#define NOTE_CLASS_DOCUMENT 0x0001  /* Note class: documents */
#define NOTE_CLASS_ABOUT 0x0002  /* the "About" document */
#define NOTE_CLASS_FORM 0x0004  /* forms and subforms */
#define NOTE_CLASS_VIEW 0x0008  /* views and folders */
#define NOTE_CLASS_ICON 0x0010  /* the icon note */
#define NOTE_CLASS_USING 0x0100  /* the "Using" document */
#define NOTE_CLASS_AGENT 0x0200  /* agents */
#define NOTE_CLASS_SHARED_FIELD 0x0400  /* shared fields */
#define NOTE_CLASS_PRIVATE 0x1000  /* class bit of private design notes */
#define NOTE_CLASS_DEFAULT 0x8000 /* the special note of its class */
#define NOTE_CLASS_ALL 0x7FFF  /* every class */
/* Class mask bit of EngDbGetModifiedNoteIds: also list deletion stubs (with their ID or'd
 * with NOTEID_DELETED_MASK). */
#define NOTE_CLASS_WITH_STUBS 0x8000

/* EngNoteOpen of NOTEID_SPECIAL | class opens the special note of that class. */
#define NOTEID_SPECIAL 0xFFFF0000u
/* The ID that opens the icon note. */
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

/* A new document (class 0x0001) in memory in the database, with a fresh originator ID; stored by
 * EngNoteUpdate. */
NPAPI STATUS EngNoteCreate(DBHANDLE db, NOTEHANDLE* note);
/* Opens the note of the ID (NOTEID_SPECIAL | class: the special note); ERR_NOTE_NOT_FOUND,
 * ERR_NOTE_NOT_OPENABLE for a deletion stub. */
NPAPI STATUS EngNoteOpen(DBHANDLE db, NOTEID id, WORD flags, NOTEHANDLE* note);
/* Closes the note handle without storing it. */
NPAPI STATUS EngNoteClose(NOTEHANDLE note);
/* Stores the note in one transaction; ERR_NOTE_CHANGED when the stored note changed since it was
 * opened or last stored (open it again), ERR_NOTE_DELETED, ERR_NOTE_NOT_FOUND, ERR_CORRUPT. */
NPAPI STATUS EngNoteUpdate(NOTEHANDLE note, WORD flags);
/* Turns the note into a deletion stub; ERR_NOTE_DELETED for a stub, ERR_NOTE_NOT_FOUND. */
NPAPI STATUS EngNoteDelete(DBHANDLE db, NOTEID id, WORD flags);
/* An in-memory copy of the open note (its objects copied), not stored. */
NPAPI STATUS EngNoteDuplicate(NOTEHANDLE note, NOTEHANDLE* copy);
/* Reads the header member (NOTE_MEMBER_...) into value. */
NPAPI STATUS EngNoteReadHeader(NOTEHANDLE note, WORD member, void* value);
/* Writes the header member from value (the members marked write). */
NPAPI STATUS EngNoteWriteHeader(NOTEHANDLE note, WORD member, const void* value);
/* The identity members of an open note in one call: its ID, originator ID, last change and
 * class, as EngNoteReadHeader gives them one at a time. Outputs may be null. */
NPAPI STATUS EngNoteReadIdentity(NOTEHANDLE note, NOTEID* id, ORIGINATORID* oid, TIMEDATE* modified,
                                 WORD* noteClass);
/* Outputs may be null. A deletion stub gives ERR_NOTE_DELETED with the outputs filled. */
NPAPI STATUS EngNoteGetInfoById(DBHANDLE db, NOTEID id, ORIGINATORID* oid, TIMEDATE* modified, WORD* noteClass);
/* The same by universal ID. */
NPAPI STATUS EngNoteGetInfoByUnid(DBHANDLE db, const UNIVERSALNOTEID* unid, NOTEID* id, ORIGINATORID* oid,
                                  TIMEDATE* modified, WORD* noteClass);
/* A fresh originator ID of the database into oid. */
NPAPI STATUS EngDbNewOriginatorId(DBHANDLE db, ORIGINATORID* oid);
/* classWithDefault: NOTE_CLASS_DEFAULT | class. None: ERR_SPECIAL_ID. */
NPAPI STATUS EngDbGetSpecialNoteId(DBHANDLE db, WORD classWithDefault, NOTEID* id);
/* Notes whose class has a bit of classMask, changed at or after since, in a new ID table.
 * until receives the time to pass as since next time. None: ERR_NO_MODIFIED_NOTES. */
NPAPI STATUS EngDbGetModifiedNoteIds(DBHANDLE db, WORD classMask, TIMEDATE since, TIMEDATE* until, DHANDLE* table);
/* Deletes every note of the ID table in one transaction (IDs with bit 31 and stubs passed over). */
NPAPI STATUS EngDbDeleteByIdTable(DBHANDLE db, DHANDLE table, WORD flags);
/* Design notes by "$TITLE" name or alias, without regard to case. Not found: ERR_NOT_FOUND. */
NPAPI STATUS EngDesignFindShared(DBHANDLE db, const char* name, WORD noteClass, NOTEID* id);
/* The same among the private design notes of the user. */
NPAPI STATUS EngDesignFindPrivate(DBHANDLE db, const char* name, WORD noteClass, NOTEID* id);

/* ---- ID tables -----------------------------------------------------------------------
 * An ID table is an engine memory handle (lockable, freeable with EngMemFree) whose bytes
 * are an IDTABLE_HEADER (stored structure _IDTABLE_HEADER) followed by 5-byte runs
 * {BYTE n, DWORD first}: a run holds first, first + step, ..., first + n * step; runs
 * ascend. With IDTABLE_SCAN_ONLY in Flags the runs must be read with EngIdTableScan. */
/* Header flag: the runs must be read with EngIdTableScan. */
#define IDTABLE_SCAN_ONLY 0x8000
#define IDTABLE_SCANNING 0x0001 /* engine's: EngIdTableScan has delivered ScanLast */
#pragma pack(push, 1)
/* The header of an ID table's bytes (stored structure _IDTABLE_HEADER). */
typedef struct {
    DWORD Step;     /* difference between the IDs of a run */
    WORD Reserved;  /* not used */
    WORD Runs;      /* number of runs (0xFFFF when there are more) */
    WORD Flags;  /* IDTABLE_SCAN_ONLY, IDTABLE_SCANNING */
    DWORD Count;    /* number of IDs */
    DWORD AllRuns;  /* number of runs */
    DWORD ScanLast; /* last ID delivered by EngIdTableScan */
} IDTABLE_HEADER;
#pragma pack(pop)

/* A new, empty ID table (idSize: 4) into table. */
NPAPI STATUS EngIdTableCreate(DWORD idSize, DHANDLE* table);
/* Frees the table. */
NPAPI STATUS EngIdTableDestroy(DHANDLE table);
/* Inserts the ID (inserted, may be null, says whether it was not there); ERR_LOCKED for a locked
 * table that would grow. */
NPAPI STATUS EngIdTableInsert(DHANDLE table, DWORD id, BOOL* inserted);
/* Deletes the ID (deleted, may be null, says whether it was there). */
NPAPI STATUS EngIdTableDelete(DHANDLE table, DWORD id, BOOL* deleted);
/* Deletes every ID. */
NPAPI STATUS EngIdTableDeleteAll(DHANDLE table);
/* Inserts the IDs of the other table. */
NPAPI STATUS EngIdTableInsertTable(DHANDLE table, DHANDLE other);
/* Deletes the IDs of the other table. */
NPAPI STATUS EngIdTableDeleteTable(DHANDLE table, DHANDLE other);
/* TRUE when the ID is in the table (FALSE for a damaged one). */
NPAPI BOOL EngIdTableIsPresent(DHANDLE table, DWORD id);
/* The lowest ID above the last one delivered (first TRUE: the lowest) into id; FALSE at the end. */
NPAPI BOOL EngIdTableScan(DHANDLE table, BOOL first, DWORD* id);
/* An independent copy of the table into copy. */
NPAPI STATUS EngIdTableCopy(DHANDLE table, DHANDLE* copy);
/* The number of IDs in the table (0 for a damaged one). */
NPAPI DWORD IDEntries(DHANDLE table);

/* ---- Searches -------------------------------------------------------------------------
 * EngDbSearch visits the notes of a database, or (SEARCH_FILETYPE) the database files of a
 * directory, and calls the callback once for each with a match record and a summary buffer
 * (docs/engine.md, "Searches"). A nonzero status from the callback ends the search and is its
 * result. until (may be null) receives the time to pass as since next time.
 *
 * Note search: the notes whose class has a bit of classMask, changed at or after since (null:
 * all), in note ID order; the formula's code (a memory handle holding compiled code, or 0 for
 * "every note matches") is evaluated on each; the record says whether it matched (with
 * SEARCH_MATCHING, the notes that do not match are passed over unseen by the callback). The notes
 * are not changed: FIELD assignments and @DeleteDocument are only reported.
 * Directory search: db is a directory handle, classMask a file-type word (SEARCH_FILE_...);
 * the summary of each database holds the text items "$Path" (its path relative to the data or
 * server directory) and "$Info" (its information buffer). */
#define SEARCH_SUMMARY 0x0001  /* note search: a summary buffer for each matching note */
#define SEARCH_STUBS 0x0002    /* note search: deletion stubs too (never matching) */
#define SEARCH_FILETYPE 0x0004 /* directory search */
#define SEARCH_MATCHING 0x0008 /* note search: only the notes that match (and stubs with SEARCH_STUBS) */

#define SEARCH_FILE_ALL 2           /* databases and templates */
#define SEARCH_FILE_DATABASES 4     /* databases (any name but ".qtf") */
#define SEARCH_FILE_TEMPLATES 5     /* templates (".qtf") */
#define SEARCH_FILE_SUBFOLDERS 0x2000 /* also the folders below (16 levels) */

/* Match flags of a match record. */
#define SEARCH_MATCH_MATCHES 0x01  /* the note satisfies the formula */
#define SEARCH_MATCH_STUB 0x02     /* a deletion stub (NoteID has bit 31) */
#define SEARCH_MATCH_DELETE 0x04   /* the formula asked for the note to be deleted */
#define SEARCH_MATCH_MODIFIED 0x08 /* the formula assigned fields (not stored) */
#define SEARCH_MATCH_FAILED 0x10   /* the formula failed on this note; Status says why */

#pragma pack(push, 1)
/* The match record a search hands its callback for each note. */
typedef struct {
    TIMEDATE Added;         /*  0: first saved in this database */
    TIMEDATE Modified;      /*  8: last change (for a stub: the deletion) */
    NOTEID NoteID;          /* 16 */
    UNIVERSALNOTEID Unid;   /* 20 */
    DWORD Sequence;         /* 36 */
    TIMEDATE SequenceTime;  /* 40 */
    WORD NoteClass;         /* 48 */
    BYTE MatchFlags;        /* 50: SEARCH_MATCH_... */
    BYTE Reserved1;         /* 51 */
    WORD Privileges;        /* 52 */
    WORD Flags;             /* 54 */
    DWORD SummaryLength;    /* 56: bytes of the summary buffer, 0 when none is given */
    STATUS Status;          /* 60: with SEARCH_MATCH_FAILED, the formula's failure */
    WORD Reserved2;         /* 62 */
} SEARCH_MATCH;
#pragma pack(pop)

/* A search callback: a nonzero status ends the search and is its result. */
typedef STATUS (*DBSEARCHPROC)(void* context, const SEARCH_MATCH* match, const void* summary);

/* Searches the notes of the database (or, with SEARCH_FILETYPE, the files of a directory); see
 * above. */
NPAPI STATUS EngDbSearch(DBHANDLE db, MEMHANDLE formula, const char* viewTitle, WORD searchFlags, WORD classMask,
                         const TIMEDATE* since, DBSEARCHPROC callback, void* context, TIMEDATE* until);

/* A summary buffer is WORD total length (this word included), WORD item count n, n pairs
 * {WORD name length, WORD value length}, then each item's name and value (type word first).
 * Finds the first item of the name (without regard to ASCII case): value points behind the
 * value's type word, length counts the bytes there, type is the type word. Outputs may be null;
 * FALSE when there is no such item or the buffer does not hold together. */
NPAPI BOOL EngItemGetSummaryValue(const void* summary, const char* name, const void** value, WORD* length,
                                  WORD* type);

/* ---- A depositor's deposits -------------------------------------------------------------
 * Whether the database holds a document whose summary text item itemName has key as its first
 * text, looked for only among the documents the current user may read, or, for one who may not
 * read them, those the user deposited: a document stored by one who may create documents but
 * not read them (a Depositor) records that user in its summary item "$Depositor", whatever the
 * note brought. So a depositor (every user of a server's "mail.box") learns whether its own
 * deposit arrived, and nothing of anyone else's. *found is FALSE when there is none. */
/* Whether a document the user may read (or deposited) has key as the first text of itemName. */
NPAPI STATUS EngDbFindOwnDeposit(DBHANDLE db, const char* itemName, const char* key, BOOL* found);

/* ---- Unread tables ----------------------------------------------------------------------
 * Each database keeps one unread table per user (the note IDs of the documents the user has
 * not read), keyed by the user's canonical name (userName is nameLength bytes, canonical or
 * abbreviated). Documents saved for the first time after a table was written count as unread.
 * EngDbGetUnreadTable gives a new ID table (the caller frees it); for a user without a table
 * it makes one with every document unread when create is TRUE, else it gives table 0 and
 * NOERROR. EngDbSetUnreadTable stores unread; with an earlier table (the caller's table
 * before its changes) only the caller's changes are applied to the stored table, so that
 * changes made meanwhile stay. It then rewrites unread (and earlier) in place with the stored
 * result. EngDbUpdateUnreadTable brings a table in step with the database: documents added and
 * deleted since the engine gave it out, and changes stored since, keeping the caller's own
 * changes. Tables passed in must not be locked (ERR_LOCKED). */
/* The user's unread table (see above) into table. */
NPAPI STATUS EngDbGetUnreadTable(DBHANDLE db, const char* userName, WORD nameLength, BOOL create, DHANDLE* table);
/* Stores the user's unread table (see above); flag has no effect. */
NPAPI STATUS EngDbSetUnreadTable(DBHANDLE db, const char* userName, WORD nameLength, BOOL flag, DHANDLE earlier,
                                 DHANDLE unread);
/* Brings the table in step with the database (see above). */
NPAPI STATUS EngDbUpdateUnreadTable(DBHANDLE db, DHANDLE table);

/* ---- Database objects -----------------------------------------------------------------
 * Blocks of bytes kept in a database outside any note, zero-filled when allocated. Object
 * IDs are never reused, so a freed object stays unreadable (ERR_OBJECT_NOT_FOUND). */
/* Any object class (EngObjectGetSize). */
#define OBJECT_ANY_CLASS 0xFFFF
/* A new, zero-filled object of size bytes in the database; its ID into objectId. */
NPAPI STATUS EngObjectAlloc(DBHANDLE db, DWORD size, WORD objectClass, WORD privileges, DWORD* objectId);
/* Frees the object; ERR_OBJECT_NOT_FOUND for one that is not there. */
NPAPI STATUS EngObjectFree(DBHANDLE db, DWORD objectId);
/* The object's size, class and privileges (each output may be null); objectClass OBJECT_ANY_CLASS
 * or the class it must have. */
NPAPI STATUS EngObjectGetSize(DBHANDLE db, DWORD objectId, WORD objectClass, DWORD* size, WORD* cls,
                              WORD* privileges);
/* A new memory block holding length bytes of the object from offset (the caller frees it). */
NPAPI STATUS EngObjectRead(DBHANDLE db, DWORD objectId, DWORD offset, DWORD length, MEMHANDLE* data);
/* Writes length bytes of the memory block at offset of the object. */
NPAPI STATUS EngObjectWrite(DBHANDLE db, DWORD objectId, MEMHANDLE data, DWORD offset, DWORD length);
/* Gives an object a new size under the same ID: the first min(old, new) bytes stay, added
 * bytes read as zero. For objects a caller writes itself (not the objects of file values). */
NPAPI STATUS EngObjectRealloc(DBHANDLE db, DWORD objectId, DWORD size);

NP_EXTERN_C_END

#endif
