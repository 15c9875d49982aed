/* npendrel_types.h - basic types and records of the engine interface. */
#ifndef NPENDREL_TYPES_H
#define NPENDREL_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* Opens the C linkage block of a header (nothing in C). */
#define NP_EXTERN_C_BEGIN extern "C" {
/* Closes the C linkage block. */
#define NP_EXTERN_C_END }
#else
#define NP_EXTERN_C_BEGIN
#define NP_EXTERN_C_END
#endif

/* Marks what the engine exports. */
#define NPAPI __attribute__((visibility("default")))

/* A status: 0 (NOERROR) or a code of npendrel_status.h, compared as ERR(status). */
typedef uint16_t STATUS;
/* An unsigned 8-bit value. */
typedef uint8_t BYTE;
/* An unsigned 16-bit value. */
typedef uint16_t WORD;
/* An unsigned 32-bit value. */
typedef uint32_t DWORD;
#ifndef WY_BOOL_DEFINED
/* Defined once BOOL is. */
#define WY_BOOL_DEFINED
/* The engine's truth value: 0 false, anything else true. */
typedef int BOOL;
#endif
#ifndef TRUE
#define TRUE 1  /* True. */
#endif
#ifndef FALSE
#define FALSE 0  /* False. */
#endif

/* The status of a call that succeeded. */
#define NOERROR 0
/* The largest WORD. */
#define MAXWORD 0xFFFFu
/* The largest DWORD. */
#define MAXDWORD 0xFFFFFFFFu

/* Handles: 32-bit integers from the engine's handle tables; 0 means none. */
typedef uint32_t DHANDLE;
/* A handle of engine memory (EngMemAlloc). */
typedef DHANDLE MEMHANDLE;
/* A handle of an open database (EngDbOpen). */
typedef DHANDLE DBHANDLE;
/* A handle of an open note (EngNoteOpen, EngNoteCreate). */
typedef DHANDLE NOTEHANDLE;
/* A handle of an open collection of a view (EngCollectionOpen). */
typedef uint16_t HCOLLECTION;
/* A note's ID within its database (NOTEID_DELETED_MASK set: a deleted note's stub). */
typedef uint32_t NOTEID;
/* No handle. */
#define NULLHANDLE 0u

/* Note ID marks. */
#define NOTEID_DELETED_MASK 0x80000000u

/* A date and time: two 32-bit words (time of day, day number with zone mark). */
typedef struct {
    DWORD Innards[2];  /* Time of day and day number with zone mark. */
} TIMEDATE;

/* A begin and an end date and time. */
typedef struct {
    TIMEDATE Lower;  /* The begin. */
    TIMEDATE Upper;  /* The end. */
} TIMEDATE_PAIR;

/* A value or item inside engine memory: a memory handle and an offset into it. */
typedef struct {
    DWORD pool;  /* The memory handle. */
    WORD block;  /* The offset into it. */
} BLOCKID;

/* Universal note ID: 16 bytes; the second TIMEDATE is the note's creation time. */
typedef struct {
    TIMEDATE File;  /* The database's part: its replica ID. */
    TIMEDATE Note;  /* The note's part: its creation time. */
} UNIVERSALNOTEID;

/* Originator ID: the universal ID, the update sequence number and its time (28 bytes). */
typedef struct {
    TIMEDATE File;  /* The database's part. */
    TIMEDATE Note;  /* The note's part. */
    DWORD Sequence;  /* The update sequence number. */
    TIMEDATE SequenceTime;  /* When the sequence number was last raised. */
} ORIGINATORID;

#ifdef __cplusplus
static_assert(sizeof(TIMEDATE) == 8, "TIMEDATE is 8 bytes");
static_assert(sizeof(TIMEDATE_PAIR) == 16, "TIMEDATE_PAIR is 16 bytes");
static_assert(sizeof(UNIVERSALNOTEID) == 16, "UNIVERSALNOTEID is 16 bytes");
static_assert(sizeof(ORIGINATORID) == 28, "ORIGINATORID is 28 bytes");
#endif

#endif
