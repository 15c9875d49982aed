/*
 * npendrel_view.h - collections of views and folders, find by key, folder contents, folder
 * designs, special column values and the full-text index and search.
 *
 * A collection is the ordered, categorised list of the entries of a view or folder of one
 * database, opened from the view's design note. It keeps its own snapshot of the entries from
 * its open (or its last EngCollectionUpdate) on. Entries are named by COLLECTIONPOSITIONs:
 * the entry's level and its 1-based ordinal among its siblings at every level down to it.
 * docs/engine.md ("Views and folders", "Full text") describes the model and every choice the
 * calls make.
 */
#ifndef NPENDREL_VIEW_H
#define NPENDREL_VIEW_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* ---- Collection positions ------------------------------------------------------------ */
#define COLLECTION_MAX_LEVEL 31 /* deepest level; MaxLevel 31 means unrestricted */

#pragma pack(push, 1)
/* The place of an entry in a collection (132 bytes, packed). */
typedef struct {
    WORD Level;                /* depth of the entry, 0 = top level */
    BYTE MinLevel;             /* with NAVIGATE_MINLEVEL: no move reaches a shallower level */
    BYTE MaxLevel;             /* with NAVIGATE_MAXLEVEL: deeper entries are passed over */
    DWORD SiblingNumbers[32];  /* sibling number i (1-based) at level i, for i = 0 .. Level */
} COLLECTIONPOSITION;

/* The counts of one entry: the record of read mask READ_MASK_COUNTS and the counts given to
 * EngCollectionTranslateSpecial. */
typedef struct {
    DWORD Siblings;     /* entries with the same parent, the entry included */
    DWORD Children;     /* entries one level below it */
    DWORD Descendants;  /* entries at every level below it */
    WORD AnyUnread;     /* nonzero: the entry or one of its descendants is unread */
} COLLECTION_COUNTS;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(COLLECTIONPOSITION) == 132, "COLLECTIONPOSITION is 132 bytes");
static_assert(sizeof(COLLECTION_COUNTS) == 14, "COLLECTION_COUNTS is 14 bytes");
#endif

/* Bytes of a position that are in use: the header and Level + 1 sibling numbers. */
#define COLLECTIONPOSITION_USED(level) (4u * (unsigned)(level) + 8u)

/* Note ID marks of entries that are no documents. */
#define NOTEID_CATEGORY 0x80000000u
#define NOTEID_CATEGORY_TOTAL 0xC0000000u /* a totals entry (the engine makes none) */

/* ---- Opening a collection -------------------------------------------------------------
 * EngCollectionOpen(viewDb, entryDb, viewNoteId, openFlags, unreadTable, &collection, 0, 0,
 * 0, 0): the view or folder is the design note viewNoteId of viewDb; its entries are the
 * documents of entryDb (the same database or another). unreadTable (0 for none) is an ID
 * table of unread note IDs; the collection keeps a copy taken at the open. The last four
 * arguments are reserved and must be null. A missing view index is built unless
 * COLLECTION_OPEN_NO_CREATE forbids it (ERR_COLLECTION_NOT_BUILT). */
#define COLLECTION_OPEN_REBUILD 0x0001   /* discard the view index and build it anew */
#define COLLECTION_OPEN_FLAG2 0x0002     /* accepted; no effect */
#define COLLECTION_OPEN_NO_CREATE 0x0004 /* do not build a missing or outdated index */
#define COLLECTION_OPEN_UPDATE 0x0020    /* bring the index up to date with the notes first */

/* Opens the collection of a view or folder into *collection (the arguments above). */
NPAPI STATUS EngCollectionOpen(DBHANDLE viewDb, DBHANDLE entryDb, NOTEID viewNoteId, WORD openFlags,
                               DHANDLE unreadTable, HCOLLECTION* collection, void* reserved1, void* reserved2,
                               void* reserved3, void* reserved4);
/* Closes the collection; ERR_BAD_HANDLE when it is not open. */
NPAPI STATUS EngCollectionClose(HCOLLECTION collection);
/* Brings the collection up to date: the index takes the notes changed since, and the
 * collection's snapshot becomes the index as it is now (a full-text result state ends). */
NPAPI STATUS EngCollectionUpdate(HCOLLECTION collection);

/* ---- Reading entries ------------------------------------------------------------------
 * QIFReadEntries(collection, &position, skipNavigation, skipCount, returnNavigation,
 * returnCount, readMask, &buffer, &length, &skipped, &returned, &signal): first moves
 * skipCount times from the position with the skip navigation, then returns up to
 * returnCount entries: the entry reached, then each entry the return navigation reaches from
 * the one before. The position is updated in place: it names the last entry returned, or the
 * entry reached by the skip when nothing is returned. A move that cannot be made, or a
 * position that names no entry, gives ERR_NOT_FOUND (a skip of 0xFFFFFFFF entries, or with
 * NAVIGATE_CONTINUE, stops at the last entry it reaches and succeeds). The buffer (a memory
 * handle the caller frees) never passes 0xFFFF bytes: when it would, the read stops there and
 * the signal flags hold SIGNAL_MORE_TO_DO. Every output may be null. */
#define NAVIGATE_CURRENT 0             /* stay: the entry at the position */
#define NAVIGATE_NEXT 1                /* next entry in collection order */
#define NAVIGATE_PARENT 3              /* the parent */
#define NAVIGATE_CHILD 4               /* first child */
#define NAVIGATE_NEXT_PEER 5           /* next sibling */
#define NAVIGATE_PREV_PEER 6           /* previous sibling */
#define NAVIGATE_FIRST_PEER 7          /* first sibling (the entry itself when alone) */
#define NAVIGATE_LAST_PEER 8           /* last sibling */
#define NAVIGATE_PREV 9                /* previous entry in collection order */
#define NAVIGATE_NEXT_UNREAD 10        /* next unread entry */
#define NAVIGATE_CURRENT_MAIN 11       /* the entry itself when a main document, else the main
                                          document above it */
#define NAVIGATE_NEXT_MAIN 12          /* next main document (no category, indent level 0) */
#define NAVIGATE_PREV_MAIN 13          /* previous main document */
#define NAVIGATE_DESCENDANTS 17        /* return navigation: the entries below the first one */
#define NAVIGATE_NEXT_UNREAD_MAIN 18   /* next unread main document */
#define NAVIGATE_NEXT_PARENT 19        /* next entry shallower than the current one */
#define NAVIGATE_PREV_PARENT 20        /* the parent's previous sibling */
#define NAVIGATE_PREV_UNREAD 21        /* previous unread entry */
#define NAVIGATE_NEXT_HIT 29           /* full-text result: next hit */
#define NAVIGATE_PREV_HIT 30           /* full-text result: previous hit */
#define NAVIGATE_CURRENT_HIT 31        /* full-text result: the hit at the position */
#define NAVIGATE_PREV_UNREAD_MAIN 34   /* previous unread main document */
#define NAVIGATE_NEXT_UNREAD_HIT 37    /* full-text result: next unread hit */
#define NAVIGATE_PREV_UNREAD_HIT 38    /* full-text result: previous unread hit */
#define NAVIGATE_NEXT_CATEGORY 41      /* next category */
#define NAVIGATE_PREV_CATEGORY 42      /* previous category */
#define NAVIGATE_NEXT_NONCATEGORY 43   /* next entry that is no category */
#define NAVIGATE_PREV_NONCATEGORY 44   /* previous entry that is no category */
/* Modifier bits of a navigation word. */
#define NAVIGATE_MINLEVEL 0x0100       /* never reach a level shallower than MinLevel */
#define NAVIGATE_MAXLEVEL 0x0200       /* pass over entries deeper than MaxLevel */
#define NAVIGATE_CONTINUE 0x8000       /* skip as far as possible */
#define NAVIGATE_MASK 0x00FF           /* the navigation code without its modifier bits */

/* Read mask bits; the fields of an entry follow each other in this order, packed. */
#define READ_MASK_NOTEID 0x0001        /* DWORD note ID (NOTEID_CATEGORY for categories) */
#define READ_MASK_NOTECLASS 0x0004     /* WORD note class (0 for categories) */
#define READ_MASK_INDEXSIBLINGS 0x0008 /* DWORD siblings */
#define READ_MASK_INDEXCHILDREN 0x0010 /* DWORD children */
#define READ_MASK_INDEXDESCENDANTS 0x0020 /* DWORD descendants */
#define READ_MASK_INDENTLEVELS 0x0080  /* WORD response depth (0 unless a response) */
#define READ_MASK_SCORE 0x0200         /* WORD full-text relevance score (0 to 100) */
#define READ_MASK_INDEXANYUNREAD 0x0400 /* WORD unread mark (READ_MASK_COUNTS: any unread below) */
#define READ_MASK_INDEXPOSITION 0x4000 /* the entry's COLLECTIONPOSITION, its used bytes only */
#define READ_MASK_SUMMARY 0x8000       /* the summary buffer of the entry's column values */
#define READ_MASK_COUNTS 0x0438        /* siblings, children, descendants, any unread */
#define READ_MASK_SUPPORTED 0xC6BD     /* every bit the engine reads; another gives ERR_BAD_PARAM */

/* Signal flags. */
#define SIGNAL_MORE_TO_DO 0x0020       /* more entries were asked for than the buffer holds */
#define SIGNAL_FT_RESULT 0x0040        /* the collection is a full-text result */

/* Skips, then reads entries from the position (the arguments above). A read mask bit outside
 * READ_MASK_SUPPORTED, or a position deeper than level 31, gives ERR_BAD_PARAM. */
NPAPI STATUS QIFReadEntries(HCOLLECTION collection, COLLECTIONPOSITION* position, WORD skipNavigation,
                            DWORD skipCount, WORD returnNavigation, DWORD returnCount, DWORD readMask,
                            MEMHANDLE* buffer, WORD* bufferLength, DWORD* entriesSkipped,
                            DWORD* entriesReturned, WORD* signalFlags);

/* The note IDs of the collection's documents (its entries but categories; a full-text result's
 * hits) into a new ID table (*idTable, NULLHANDLE on failure), without reading the entries in
 * order where the stored index can tell them. */
NPAPI STATUS EngCollectionGetIdTable(HCOLLECTION collection, DHANDLE* idTable);

/* ---- Find by key ----------------------------------------------------------------------
 * keyTable: WORD total length (header included), WORD key count n, n × {WORD name length
 * (0), WORD value length}, then the values (type word first: TYPE_TEXT, TYPE_TIME or
 * TYPE_NUMBER). Key i is compared with the view's i-th sorted column. The position receives
 * the first match (the last match with FIND_LESS_THAN or FIND_GREATER_THAN); matchCount (may
 * be null) the number of matching entries, which are consecutive siblings. No match:
 * ERR_NOT_FOUND; more keys than sorted columns: ERR_TOO_MANY_KEYS. */
#define FIND_PARTIAL 0x0001            /* text keys match the start of a value */
#define FIND_CASE_INSENSITIVE 0x0002   /* accepted; the sorted column's options decide */
#define FIND_ACCENT_INSENSITIVE 0x0008 /* accepted; the sorted column's options decide */
#define FIND_UPDATE_IF_NOT_FOUND 0x0020 /* update the collection and try again when nothing matches */
#define FIND_COMPARE_MASK 0x00C0       /* the bits that choose the comparison */
#define FIND_EQUAL 0x0000              /* entries whose values equal the keys */
#define FIND_LESS_THAN 0x0040          /* entries whose values sort before the keys */
#define FIND_GREATER_THAN 0x0080       /* entries whose values sort after the keys */
#define FIND_LESS_OR_EQUAL 0x00C0      /* ... before or equal to the keys */
#define FIND_RANGE_OVERLAP 0x0100      /* accepted; no effect (no range values are indexed) */
#define FIND_RETURN_ANY_NON_CATEGORY_MATCH 0x0200 /* category keys may also match documents */
#define FIND_NONCATEGORY_ONLY 0x0400   /* never match category entries */

/* Finds the entries that match the keys (above) in the collection's snapshot. */
NPAPI STATUS EngCollectionFindByKey(HCOLLECTION collection, const void* keyTable, WORD findFlags,
                                    COLLECTIONPOSITION* position, DWORD* matchCount);

/* ---- Folder contents and folder designs -------------------------------------------------
 * A folder is a view design note whose "$Flags" hold "F"; its entries are the documents
 * put into it. reserved arguments must be 0. Where the database's ACL counts, changing a
 * folder's contents or its design takes the rights docs/engine.md ("Access control") names. */

/* Puts the documents of idTable into the folder: live documents only, those already in it stay. A
 * view instead of a folder gives ERR_NOT_FOLDER. */
NPAPI STATUS EngCollectionFolderAdd(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DHANDLE idTable, DWORD flags);
/* Takes the documents of idTable out of the folder. */
NPAPI STATUS EngCollectionFolderRemove(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DHANDLE idTable,
                                       DWORD flags);
/* Takes every document out of the folder. */
NPAPI STATUS EngCollectionFolderRemoveAll(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DWORD flags);

/* Creates and stores a new folder named name (nameLength bytes; "\" separates the names of
 * nested folders), copying the design of formatNoteId of formatDb (0, 0: the default view, or
 * a design of one column when there is none). designType 0 shared, 1 private. */
NPAPI STATUS EngDesignCreateFolder(DBHANDLE db, DHANDLE reserved, NOTEID formatNoteId, DBHANDLE formatDb,
                                   const char* name, WORD nameLength, WORD designType, DWORD flags, NOTEID* newId);
/* Copies a folder (design and contents) or a view design under a new name. */
NPAPI STATUS EngDesignCopyViewFolder(DBHANDLE db, DHANDLE reserved, NOTEID sourceId, const char* name,
                                     WORD nameLength, DWORD flags, NOTEID* newId);
/* Renames a folder: name is its full name ("\" between levels); the folders nested in it follow. */
NPAPI STATUS EngDesignRenameFolder(DBHANDLE db, DHANDLE reserved, NOTEID folderId, const char* name,
                                   WORD nameLength, DWORD flags);
/* Deletes a folder with the folders nested in it; the documents stay. */
NPAPI STATUS EngDesignDeleteFolder(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DWORD flags);
/* Moves a folder (with its nested folders) under the folder parentId (0: to the top). */
NPAPI STATUS EngDesignMoveFolder(DBHANDLE db, DHANDLE reserved, NOTEID folderId, DHANDLE reserved2,
                                 NOTEID parentId, DWORD flags);

/* ---- Special column values --------------------------------------------------------------
 * A constant column value may hold special values: the byte 0x7F followed by one code byte
 * (SPECIAL_...). EngCollectionTranslateSpecial copies source (sourceLength bytes) into dest
 * (destSize bytes) with every special value replaced by its text for the entry; resultLength
 * receives the bytes written. Too small a destination: ERR_RESULT_TOO_LONG. */
#define SPECIAL_MARK 0x7F            /* the byte that begins a special value */
#define SPECIAL_DOC_NUMBER 'N'       /* the entry's document number, e.g. "2.1.3" */
#define SPECIAL_DOC_LEVEL 'L'        /* the entry's level + 1 */
#define SPECIAL_CHILDREN 'C'         /* the number of children */
#define SPECIAL_DESCENDANTS 'D'      /* the number of descendants */
#define SPECIAL_SIBLINGS 'S'         /* the number of siblings */
#define SPECIAL_IS_UNREAD 'U'        /* "1" when unread, else "0" */
#define SPECIAL_ANY_UNREAD 'A'       /* "1" when the entry or an entry below is unread */
#define SPECIAL_DB_TITLE 'T'         /* the database title */
#define SPECIAL_VIEW_TITLE 'V'       /* the view title */
#define SPECIAL_NOTE_ID 'I'          /* the note ID, 8 hexadecimal digits */

/* Copies source into dest with its special values replaced (above) for the entry noteId at position
 * with counts. unreadTable answers U and A; newIdTable is not used; a null title is empty. */
NPAPI STATUS EngCollectionTranslateSpecial(const char* source, WORD sourceLength, char* dest, WORD destSize,
                                           NOTEID noteId, const COLLECTIONPOSITION* position,
                                           const COLLECTION_COUNTS* counts, DHANDLE unreadTable,
                                           DHANDLE newIdTable, const char* dbTitle, const char* viewTitle,
                                           WORD* resultLength);

/* ---- Stored design records of views -----------------------------------------------------
 * Structure types of ODSLength / EngOdsRead / EngOdsWrite; the layouts are in docs/engine.md. */
#define _VIEW_TABLE_FORMAT 29     /* 10 bytes */
#define _VIEW_COLUMN_FORMAT 30    /* 32 bytes */
#define _VIEW_TABLE_FORMAT2 43    /* 38 bytes */
#define _COLLATION 59             /* 6 bytes */
#define _COLLATE_DESCRIPTOR 60    /* 7 bytes */
#define _VIEW_COLUMN_FORMAT2 428  /* 46 bytes */
#define _VIEW_CALENDAR_FORMAT 513 /* 58 bytes */

#define TYPE_COLLATION 0x0002       /* value type of "$Collation" */
#define TYPE_VIEW_FORMAT 0x0005     /* value type of "$ViewFormat" */
#define TYPE_CALENDAR_FORMAT 0x0018 /* value type of a calendar view's format */
#define TYPE_FORMULA 0x0600         /* value type of a compiled formula ("$Formula") */

/* ---- Full-text index ----------------------------------------------------------------------
 * One index per database, kept in the database file and brought up to date from the notes
 * changed since it was last updated. It holds the words of each document's text, text-list and
 * rich-text items (names not beginning with "$"), each item and each list entry apart, so that
 * a phrase never runs from one into the next. */
#pragma pack(push, 1)
/* The counts of one EngFullTextIndex run. */
typedef struct {
    DWORD DocsAdded;    /* documents indexed for the first time */
    DWORD DocsUpdated;  /* documents indexed again */
    DWORD DocsDeleted;  /* documents taken out of the index */
    DWORD BytesIndexed; /* bytes of text indexed */
} FT_INDEX_STATS;
#pragma pack(pop)

#define FT_INDEX_UPDATE 0x0100  /* bring the index up to date (made when missing) */

/* options: 0 (or any bits but FT_INDEX_UPDATE) builds the index anew. There are no stop
 * words: stopWords (may be null) is accepted and not used, and every word is indexed. stats
 * may be null. Building or deleting an index needs a Designer, an update the right to read
 * documents. */
NPAPI STATUS EngFullTextIndex(DBHANDLE db, WORD options, const char* stopWords, FT_INDEX_STATS* stats);
/* Deletes the database's full-text index, if it has one. */
NPAPI STATUS EngFullTextDeleteIndex(DBHANDLE db);
/* The time of the last index update; ERR_FT_NOT_INDEXED when the database has no index. */
NPAPI STATUS EngFullTextGetLastIndexed(DBHANDLE db, TIMEDATE* last);

/* ---- Full-text search ---------------------------------------------------------------------
 * EngFullTextSearch(db, &search, collection, query, options, limit, refineTable, &hits, 0,
 * &results) searches the documents of db (of the collection when one is given) for the query:
 * words (a trailing "*" matches every word it begins), "quoted phrases", AND, OR, NOT and
 * parentheses; words next to each other must all be present. Case and accents do not count.
 * limit 0: no limit. No match: ERR_FT_NO_MATCH. A query is data: nothing in it reaches the
 * index as anything but words. results (may be null) receives, with FT_SEARCH_RET_IDTABLE, an
 * ID table of the hits; else a result buffer: DWORD count, WORD flags (FT_RESULTS_SCORES:
 * scores follow), WORD 0, count DWORD note IDs in result order, then (with scores) count BYTE
 * scores. */
#define FT_SEARCH_SET_COLL 0x0001       /* the collection becomes the list of hits */
#define FT_SEARCH_REFINE 0x0004         /* search only the notes of refineTable */
#define FT_SEARCH_SCORES 0x0008         /* order by relevance (and give scores) */
#define FT_SEARCH_RET_IDTABLE 0x0010    /* results: an ID table of the hits */
#define FT_SEARCH_SORT_DATE 0x0020      /* order by date modified, newest first */
#define FT_SEARCH_SORT_ASCEND 0x0040    /* with FT_SEARCH_SORT_DATE: oldest first */
#define FT_SEARCH_TOP_SCORES 0x0080     /* accepted; the limit always keeps the first hits */
#define FT_SEARCH_STEM_WORDS 0x0200     /* words also match their stems ("indexing": "index*") */
#define FT_SEARCH_THESAURUS 0x0400      /* accepted; there is no thesaurus */

#define FT_RESULTS_SCORES 0x0001 /* result buffer flag: the scores follow the note IDs */

/* A search handle for EngFullTextSearch (it keeps nothing from one search to the next). */
NPAPI STATUS EngFullTextOpenSearch(DHANDLE* search);
/* Searches for the query (the arguments above); search is a handle from EngFullTextOpenSearch. */
NPAPI STATUS EngFullTextSearch(DBHANDLE db, DHANDLE* search, HCOLLECTION collection, const char* query,
                               DWORD options, WORD limit, DHANDLE refineTable, DWORD* hits, DWORD reserved,
                               MEMHANDLE* results);
/* Frees a search handle; ERR_BAD_HANDLE when it is not one. */
NPAPI STATUS EngFullTextCloseSearch(DHANDLE search);

NP_EXTERN_C_END

#endif
