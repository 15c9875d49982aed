/*
 * npendrel_attach.h - file attachments: disk files copied into a database object and named by
 * a "$FILE" item of the note, written back to disk, and removed again.
 */
#ifndef NPENDREL_ATTACH_H
#define NPENDREL_ATTACH_H

#include "npendrel_types.h"
#include "npendrel_sec.h"

NP_EXTERN_C_BEGIN

/* Stored structure: the file object record {object descriptor, WORD file-name length, WORD host
 * type, WORD compression, WORD attributes, WORD flags, DWORD file size, TIMEDATE created,
 * TIMEDATE modified} (36 bytes). A "$FILE" value is the type word TYPE_OBJECT, the record and
 * the file name. */
#define _FILEOBJECT 58
#pragma pack(push, 1)
/* The file object record of a "$FILE" value, in memory form. */
typedef struct {
    WORD ObjectType; /* low 14 bits: 0 for a file */
    DWORD ObjectId;  /* The database object holding the file. */
    WORD FileNameLength;  /* Bytes of the file name after the record. */
    WORD HostType;  /* The host type (bits 0x0F00). */
    WORD CompressionType;  /* 0: stored as it is. */
    WORD FileAttributes;  /* The file's attributes (0x0001 read-only, 0x0002 private). */
    WORD Flags;  /* FILEFLAG_ bits. */
    DWORD FileSize;  /* The file's size in bytes. */
    TIMEDATE FileCreated;  /* When the file was created. */
    TIMEDATE FileModified;  /* When the file was last modified. */
} FILEOBJECT;
#pragma pack(pop)

/* The object type of a file. */
#define OBJECT_FILE 0x0000
/* The bits of ObjectType that give the type. */
#define OBJECT_TYPE_MASK 0x3FFF
/* The attachment is signed. */
#define FILEFLAG_SIGN 0x0001
#define FILEFLAG_INDOC 0x0002 /* the attachment belongs to rich text */

/* Encoding of EngNoteAttachFile: 0x0001 asks for compression (the engine stores files as they
 * are, compression 0), 0x1000 marks the attachment as belonging to rich text, bits 0x0F00 give
 * the host type (0x0900: files of an applet). */
#define ATTACH_COMPRESS 0x0001
/* The attachment belongs to rich text. */
#define ATTACH_IN_RICH_TEXT 0x1000
/* The host type bits. */
#define ATTACH_HOST_MASK 0x0F00

/* Copies the disk file at path into a new object of the note's database and appends an item
 * of the name (flags ITEM_SIGN | ITEM_SEAL | ITEM_SUMMARY) naming it: the last item of that
 * name. attachName is stored as the attachment's name (data, never a path); null or empty:
 * the file-name part of path. In an encrypted note the object's bytes are sealed. */
NPAPI STATUS EngNoteAttachFile(NOTEHANDLE note, const char* itemName, WORD nameLength, const char* path,
                               const char* attachName, WORD encoding);
/* Writes the attachment of the item to path: a new file beside it, renamed into place. When
 * path is an existing folder the file goes into it under the attachment's name (its file-name
 * part; a name that is not one is ERR_BAD_PATH). key: the decryption key of the note, or null. */
NPAPI STATUS EngNoteExtractFile(NOTEHANDLE note, BLOCKID item, const char* path, const DECRYPTION_KEY* key);
/* Removes the attachment item from the note; its object is freed when the note is next stored
 * (until then the stored note still names it). */
NPAPI STATUS EngNoteDeleteAttachment(NOTEHANDLE note, BLOCKID item);

NP_EXTERN_C_END

#endif
