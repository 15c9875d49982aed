/* npendrel_filter.h - import and export filter libraries, loaded by name from the directory
 * that the configuration entry FilterDirectory names. */
#ifndef NPENDREL_FILTER_H
#define NPENDREL_FILTER_H

#include "npendrel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The entry point of a filter library, exported as "FilterEntry": the filter block, the
 * numbers 3 and 0, the filter argument and the user's file name (NUL-terminated); the low 16
 * bits of the result are a status. An import filter reads the user's file and writes the
 * exchange file named in the block; an export filter reads the exchange file and writes the
 * user's file. */
typedef DWORD (*ENG_FILTER_PROC)(void* block, WORD command, WORD flags, const char* argument, const char* file);
/* The name the entry point is exported under. */
#define FILTER_ENTRY_NAME "FilterEntry"
/* The signal a filter may raise while it runs; its handler answers FILTER_SIGNAL_ANSWER. */
#define SIGNAL_FILTER 8
/* What the handler of SIGNAL_FILTER answers. */
#define FILTER_SIGNAL_ANSWER 295

/* EngMiscLoadLibrary loads the library of that plain file name (no directory part, no "..")
 * from the FilterDirectory (a relative one is taken from the configuration file's folder; with
 * none configured, the installed filters' folder wyapi20/filters beside libnpendrel.so);
 * flags must be 0. On success *module and *entry are set.
 * ERR_BAD_PARAM: a name with a directory part or no name; ERR_NOEXIST: no FilterDirectory
 * and no installed filters, or no such library; ERR_NOT_SUPPORTED: a file that is no library this process loads, or
 * one without FilterEntry. EngMiscGetLastError names the library with the folder looked in.
 * EngMiscFreeLibrary unloads it (ERR_BAD_HANDLE for an unknown module); it keeps the failure
 * that the filter told (EngMiscFilterFailure), so its caller still learns the file. */
NPAPI STATUS EngMiscLoadLibrary(const char* name, DWORD flags, DHANDLE* module, ENG_FILTER_PROC* entry);
/* Unloads the filter library (see above). */
NPAPI STATUS EngMiscFreeLibrary(DHANDLE module);
/* A filter tells the file its failure concerns (the user's file it cannot read or write):
 * EngMiscGetLastError then gives status with that file's name, until the next engine call
 * that returns a status (EngMiscFreeLibrary aside). */
NPAPI void EngMiscFilterFailure(STATUS status, const char* file);

#ifdef __cplusplus
}
#endif

#endif
