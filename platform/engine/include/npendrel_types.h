/* npendrel_types.h - basic types and records of the engine interface. */
#ifndef NPENDREL_TYPES_H
#define NPENDREL_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define NP_EXTERN_C_BEGIN extern "C" {
#define NP_EXTERN_C_END }
#else
#define NP_EXTERN_C_BEGIN
#define NP_EXTERN_C_END
#endif

#define NPAPI __attribute__((visibility("default")))

typedef uint16_t STATUS;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
#ifndef WY_BOOL_DEFINED
#define WY_BOOL_DEFINED
typedef int BOOL;
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define NOERROR 0
#define MAXWORD 0xFFFFu
#define MAXDWORD 0xFFFFFFFFu

/* Handles: 32-bit integers from the engine's handle tables; 0 means none. */
typedef uint32_t DHANDLE;
typedef DHANDLE MEMHANDLE;
typedef DHANDLE DBHANDLE;
typedef DHANDLE NOTEHANDLE;
typedef uint16_t HCOLLECTION;
typedef uint32_t NOTEID;
#define NULLHANDLE 0u

/* Note ID marks. */
#define NOTEID_DELETED_MASK 0x80000000u

/* A date and time: two 32-bit words (time of day, day number with zone mark). */
typedef struct {
    DWORD Innards[2];
} TIMEDATE;

typedef struct {
    TIMEDATE Lower;
    TIMEDATE Upper;
} TIMEDATE_PAIR;

/* A value or item inside engine memory: a memory handle and an offset into it. */
typedef struct {
    DWORD pool;
    WORD block;
} BLOCKID;

/* Universal note ID: 16 bytes; the second TIMEDATE is the note's creation time. */
typedef struct {
    TIMEDATE File;
    TIMEDATE Note;
} UNIVERSALNOTEID;

/* Originator ID: the universal ID, the update sequence number and its time (28 bytes). */
typedef struct {
    TIMEDATE File;
    TIMEDATE Note;
    DWORD Sequence;
    TIMEDATE SequenceTime;
} ORIGINATORID;

#ifdef __cplusplus
static_assert(sizeof(TIMEDATE) == 8, "TIMEDATE is 8 bytes");
static_assert(sizeof(TIMEDATE_PAIR) == 16, "TIMEDATE_PAIR is 16 bytes");
static_assert(sizeof(UNIVERSALNOTEID) == 16, "UNIVERSALNOTEID is 16 bytes");
static_assert(sizeof(ORIGINATORID) == 28, "ORIGINATORID is 28 bytes");
#endif

#endif
