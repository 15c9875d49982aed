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
NPAPI STATUS EngInitStart(int argc, char** argv);
NPAPI STATUS EngInitStartFromConfig(const char* iniPath);
NPAPI STATUS EngInitStop(void);
/* Further threads: only while the engine is started. */
NPAPI STATUS EngInitThreadStart(void);
NPAPI STATUS EngInitThreadStop(void);

/* ---- Memory ------------------------------------------------------------------------
 * Movable blocks behind 32-bit handles. Locks nest; a locked block never moves. A bad or
 * freed handle gives ERR_BAD_HANDLE (EngMemLock gives a null address). */
NPAPI STATUS EngMemAlloc(WORD type, DWORD size, MEMHANDLE* handle);
NPAPI void* EngMemLock(MEMHANDLE handle);
NPAPI STATUS EngMemUnlock(MEMHANDLE handle);
NPAPI STATUS EngMemFree(MEMHANDLE handle);
/* Keeps the first min(old, new) bytes; a locked block may shrink but not grow (ERR_LOCKED). */
NPAPI STATUS EngMemRealloc(MEMHANDLE handle, DWORD size);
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
#define _WORD 0
#define _DWORD 1
#define _IDTABLE_HEADER 31
NPAPI WORD ODSLength(WORD type);
NPAPI void EngOdsRead(void** cursor, WORD type, void* dest, WORD count);
NPAPI void EngOdsWrite(void** cursor, WORD type, const void* src, WORD count);
/* Memory-form length of one structure, 0 for an unknown type. */
NPAPI WORD ODSMemoryLength(WORD type);

/* ---- Configuration ------------------------------------------------------------------
 * Entries of the [Pendrel] section of the configuration file; names compare without case.
 * EngEnvGetString copies at most size-1 bytes and a terminator; TRUE when the entry exists.
 * Setting an entry rewrites the file through a new file renamed over the old one. */
NPAPI BOOL EngEnvGetString(const char* name, char* buffer, WORD size);
NPAPI int32_t EngEnvGetInt(const char* name);
NPAPI STATUS EngEnvSetString(const char* name, const char* value);
NPAPI STATUS EngEnvSetInt(const char* name, int32_t value);

/* ---- Messages -----------------------------------------------------------------------
 * Copies the text of string number code (a status masked with 0x3FFF, or another string
 * number such as 1093) and returns its length, 0 when there is no such string. */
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
NPAPI WORD EngMiscMapColor(WORD color);

NP_EXTERN_C_END

#endif
