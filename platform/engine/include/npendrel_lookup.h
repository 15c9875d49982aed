/* Name lookup in the directory: the documents of the address book "names.qsf" of the data
 * directory (the empty server name; another server has no directory here), found by name in a
 * namespace, with the items asked for. The namespace "Groups" holds the documents whose "Form"
 * is "Group", named by their "ListName" (compared without regard to ASCII case).
 *
 * NAMELookup answers an engine memory handle (the caller frees it with EngMemFree) that the
 * walkers below read once it is locked: for each name asked for, in order, an entry with its
 * number of matches; for each match the items asked for, in order, each as a text list. The
 * walkers check every address against the block and answer null rather than read past it. */
#ifndef NPENDREL_LOOKUP_H
#define NPENDREL_LOOKUP_H

#include "npendrel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ERR_NAME_NO_DIRECTORY 0x0309   /* no address book to look names up in */
#define ERR_NAME_NO_MORE_VALUES 0x0311 /* past the last value of an item */

/* names: nameCount zero-terminated names one after the other; namespaces and items likewise. */
NPAPI STATUS NAMELookup(const char* server, WORD flags, WORD namespaceCount, const char* namespaces, WORD nameCount,
                        const char* names, WORD itemCount, const char* items, MEMHANDLE* result);
/* The entry after `previous` (the first for null) and its number of matches; null past the last. */
NPAPI void* EngNameLookupNextName(void* result, void* previous, WORD* matches);
/* The match of the entry after `previous` (the first for null); null past the last. */
NPAPI void* EngNameLookupNextMatch(void* result, void* entry, void* previous);
/* The item of the match at `index` (in the order asked for), its type and the size of its
 * value after the type word; null when the document does not have it. */
NPAPI void* EngNameLookupFindItem(void* match, WORD index, WORD* type, WORD* size);
/* Value `valueIndex` of item `index` as zero-terminated text (cut to size - 1 bytes):
 * ERR_NAME_NO_MORE_VALUES past the last one or for a missing item. */
NPAPI STATUS EngNameLookupGetText(void* match, WORD index, WORD valueIndex, char* buffer, WORD size);

#ifdef __cplusplus
}
#endif

#endif
