/*
 * npendrel_ole.h - OLE objects of a note: a "$OLEOBJINFO" item (type word TYPE_COMPOSITE, the
 * _CDOLEOBJ_INFO record, then the storage name, user type, field name and text-index name) and
 * the object's storage, kept as a paged file among the note's attachments.
 *
 * The paged file: a "$FILE" attachment named by the storage name holds the page table (the
 * _PAGEDFILE_TABLE record, then one 10-byte slot per page holding the page's attachment name,
 * zero-padded); each page is a "$FILE" attachment named "EXT" and five digits holding exactly
 * page-size bytes. Pages and table have host type 0x0700 and belong to rich text.
 */
#ifndef NPENDREL_OLE_H
#define NPENDREL_OLE_H

#include "npendrel_types.h"
#include "npendrel_sec.h"

NP_EXTERN_C_BEGIN

/* The signature of the "$OLEOBJINFO" record. */
#define OLE_INFO_SIGNATURE 0xFFC1
/* The host type of an OLE storage's page attachments. */
#define OLE_PAGE_HOST_TYPE 0x0700
/* The slot of the page names in the record. */
#define OLE_PAGE_NAME_SLOT 10
/* The page size when none is configured. */
#define OLE_DEFAULT_PAGE_SIZE 8192
#define OLE_MAX_PAGE_SIZE 0x100000 /* a larger configured page size is taken as the default */

/* Stores the disk file at path as the storage of a new OLE object, in pages of the configured
 * size ("QSF_LOCKBYTES_PAGESIZE", else OLE_DEFAULT_PAGE_SIZE), and appends its "$OLEOBJINFO"
 * item: the last of that name. storageName null or empty: the engine names the storage
 * ("OLE" and five digits). storageFormat, flags and formatVersion go into the record as they
 * are; reserved must be 0. ERR_BAD_PARAM when a storage of that name exists. In an encrypted note
 * the pages are sealed. */
NPAPI STATUS EngObjectOleCreate(NOTEHANDLE note, const char* path, const char* storageName, WORD storageFormat,
                                const char* userType, const char* fieldName, const BYTE* classId,
                                WORD clipboardFormat, DWORD flags, WORD formatVersion, DWORD reserved);
/* Writes the bytes of the storage (null: the first OLE object's) to path through a new file
 * renamed into place. mode 1: the storage's bytes; reserved must be 0. key: the decryption key
 * of the note, or null. A page table that does not fit its attachment, or a page that is
 * missing or shorter than the table says, is ERR_CORRUPT and writes nothing. */
NPAPI STATUS EngObjectOleExtract(NOTEHANDLE note, const char* storageName, const char* path,
                                 const DECRYPTION_KEY* key, WORD mode, DWORD reserved);
/* Removes the storage's pages and page table and, with mode 1, the "$OLEOBJINFO" items naming
 * it; their objects are freed when the note is next stored. Pages the table names that are
 * already gone are passed over. ERR_ITEM_NOT_FOUND when nothing of that name is in the note. */
NPAPI STATUS EngObjectOleDelete(NOTEHANDLE note, const char* storageName, WORD mode, const DECRYPTION_KEY* key,
                                DWORD reserved);

NP_EXTERN_C_END

#endif
