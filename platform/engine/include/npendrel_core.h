/* npendrel_core.h - start and stop, memory, stored structures, configuration, messages. */
#ifndef NPENDREL_CORE_H
#define NPENDREL_CORE_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* ---- Start and stop ---------------------------------------------------------------
 * The engine finds its configuration file "PENDREL.INI": the path given to
 * EngInitStartFromConfig, else the environment variable PENDREL_INI, else ./PENDREL.INI.
 * None found: ERR_NO_INI (421); a file that cannot be read: ERR_INI_READ; an empty one:
 * ERR_INI_EMPTY. Starts nest: each start needs one stop. */
/* Starts the engine (the arguments are not used) with the configuration file of PENDREL_INI, else
 * ./PENDREL.INI; ERR_NO_INI, ERR_INI_READ, ERR_INI_EMPTY, ERR_INI_FORMAT. A start while started
 * only counts. */
NPAPI STATUS EngInitStart(int argc, char** argv);
/* Starts the engine with the configuration file at the path (null or empty: ERR_NO_INI). */
NPAPI STATUS EngInitStartFromConfig(const char* iniPath);
/* Counts one start down; the last stop ends the engine. */
NPAPI STATUS EngInitStop(void);
/* Further threads: only while the engine is started. */
NPAPI STATUS EngInitThreadStart(void);
/* Ends the calling thread's use of the engine. */
NPAPI STATUS EngInitThreadStop(void);

/* ---- Memory ------------------------------------------------------------------------
 * Movable blocks behind 32-bit handles. Locks nest; a locked block never moves. A bad or
 * freed handle gives ERR_BAD_HANDLE (EngMemLock gives a null address). */
/* A zero-filled block of size bytes (the type is kept, with no behaviour) into handle; ERR_MEMORY,
 * ERR_TOO_BIG. */
NPAPI STATUS EngMemAlloc(WORD type, DWORD size, MEMHANDLE* handle);
/* Locks the block and gives its address (null for a bad handle). */
NPAPI void* EngMemLock(MEMHANDLE handle);
/* Undoes one lock. */
NPAPI STATUS EngMemUnlock(MEMHANDLE handle);
/* Frees the block; ERR_MEM_OWNED for a block a note owns. */
NPAPI STATUS EngMemFree(MEMHANDLE handle);
/* Keeps the first min(old, new) bytes; a locked block may shrink but not grow (ERR_LOCKED). */
NPAPI STATUS EngMemRealloc(MEMHANDLE handle, DWORD size);
/* The block's size into size. */
NPAPI STATUS EngMemGetSize(MEMHANDLE handle, DWORD* size);
/* A number (version[0] low, version[1] high double word) that changes whenever a block moves
 * or is freed. While it reads the same, an address a lock gave stays the block's address after
 * the unlock, so that a caller may read there again without a lock. Read without the engine's
 * lock, so that checking it costs next to nothing: the call is neither counted nor made to fail
 * by the test controls. */
NPAPI void EngMemGetMoveVersion(DWORD version[2]);

/* ---- Stored (canonical) structures --------------------------------------------------
 * Stored form is little-endian and packed. EngOdsRead converts count structures from the
 * stored form at *cursor into memory form and advances *cursor; EngOdsWrite the reverse.
 * ODSLength gives the stored length of one structure, 0 for an unknown type. */
/* The stored structure type of a 16-bit word. */
#define _WORD 0
/* The stored structure type of a 32-bit word. */
#define _DWORD 1
/* The stored structure type of an ID table's header. */
#define _IDTABLE_HEADER 31
/* The stored length of one structure of the type; 0 for an unknown type. */
NPAPI WORD ODSLength(WORD type);
/* Converts count structures of the type from stored form at *cursor into memory form at dest and
 * advances *cursor. */
NPAPI void EngOdsRead(void** cursor, WORD type, void* dest, WORD count);
/* Converts count structures of the type from memory form at src into stored form at *cursor and
 * advances *cursor. */
NPAPI void EngOdsWrite(void** cursor, WORD type, const void* src, WORD count);
/* Memory-form length of one structure, 0 for an unknown type. */
NPAPI WORD ODSMemoryLength(WORD type);

/* ---- Configuration ------------------------------------------------------------------
 * Entries of the [Pendrel] section of the configuration file; names compare without case.
 * EngEnvGetString copies at most size-1 bytes and a terminator; TRUE when the entry exists.
 * Setting an entry rewrites the file through a new file renamed over the old one. */
/* Copies the entry's value (at most size - 1 bytes and a terminator) into buffer; TRUE when the
 * entry exists. */
NPAPI BOOL EngEnvGetString(const char* name, char* buffer, WORD size);
/* The entry's value as a decimal or 0x hexadecimal 32-bit integer; 0 when absent or no number. */
NPAPI int32_t EngEnvGetInt(const char* name);
/* Sets the entry (rewriting the file); ERR_INI_WRITE when it cannot be written. */
NPAPI STATUS EngEnvSetString(const char* name, const char* value);
/* Sets the entry to the number in decimal. */
NPAPI STATUS EngEnvSetInt(const char* name, int32_t value);

/* ---- Messages -----------------------------------------------------------------------
 * Copies the text of string number code (a status masked with 0x3FFF, or another string
 * number such as 1093) and returns its length, 0 when there is no such string. */
/* Copies the text of string number code into buffer (cut to size) and returns its length, 0 when
 * there is no such string. module is not used (0). */
NPAPI WORD EngMiscLoadString(DHANDLE module, WORD code, char* buffer, WORD size);
/* The failure of the calling thread's last engine call (of those that return a status) when
 * it concerned a file: returns its status and puts its message, naming the file, into buffer
 * ("Disk full: mail.box"; a database by its path below the data directory, other files by
 * their full path), terminated and cut to size at a character boundary. Returns 0 with an
 * empty text when that call met no failure of a file. Callers use it for the status the call
 * returned (a call may overcome a failure and succeed). */
NPAPI STATUS EngMiscGetLastError(char* buffer, WORD size);

/* ---- Colours -------------------------------------------------------------------------
 * The colour code that stored designs keep for a palette colour (0 to 239); docs/engine.md says
 * what the codes are. Any other number gives 0. */
/* The colour code of the palette colour (0 to 239); another number gives 0. */
NPAPI WORD EngMiscMapColor(WORD color);

NP_EXTERN_C_END

#endif
