/*
 * npendrel_item.h - items of note records, and text lists.
 *
 * A note's items keep their stored order; several may share a name (names are 1 to 255
 * bytes and compare without regard to ASCII case). An item is addressed by a block ID
 * {note handle, slot} that stays valid while the note is open: across appends, deletions of
 * other items and EngNoteUpdate. Each value (type word first) lives in its own engine memory
 * block: the value block ID is {that memory handle, 0}; the note frees the block when the
 * item goes or the note closes, and EngMemFree/EngMemRealloc refuse it (ERR_MEM_OWNED).
 * docs/engine.md describes the rules each call chooses.
 */
#ifndef NPENDREL_ITEM_H
#define NPENDREL_ITEM_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* ---- Item types (the first WORD of a value) ------------------------------------------ */
#define TYPE_COMPOSITE 0x0001  /* composite (rich text and other records) */
#define TYPE_OBJECT 0x0003        /* object descriptor (structure _OBJECT_DESCRIPTOR) follows */
#define TYPE_NOTE_REFS 0x0004     /* {WORD count, UNIVERSALNOTEID[count]}: "$REF" */
#define TYPE_LINK_LIST 0x0007     /* {WORD count, NOTELINK[count]} */
#define TYPE_NUMBER 0x0300        /* one double, or nothing */
#define TYPE_NUMBER_RANGE 0x0301  /* {WORD list count, WORD range count, doubles, pairs} */
#define TYPE_TIME 0x0400          /* one TIMEDATE, or nothing */
#define TYPE_TIME_RANGE 0x0401    /* {WORD list count, WORD range count, TIMEDATEs, pairs} */
#define TYPE_TEXT 0x0500          /* text bytes, no terminator */
#define TYPE_TEXT_LIST 0x0501     /* {WORD count, WORD lengths[count], texts} */

/* ---- Item flags ------------------------------------------------------------------------
 * Besides ITEM_SIGN and ITEM_SEAL (npendrel_sec.h) the engine acts on these; every other bit
 * is kept and returned as given. On a document, an item flagged ITEM_READERS (and any item
 * "$Readers") lists who may read it, and one flagged ITEM_AUTHORS who wrote it, who may read it
 * too; docs/engine.md, "Access control". */
/* The summary flag: the item is kept in the note's summary (searches and views read it). */
#define ITEM_SUMMARY 0x0004
#define ITEM_AUTHORS 0x0020 /* the item names who wrote the document (they may read it too) */
#define ITEM_READERS 0x0400 /* the item names who may read the document */
/* Largest value (type word included) of a summary item; a larger one is refused with
 * ERR_SUMMARY_TOO_BIG. Values of any item are at most ITEM_MAX_VALUE bytes. */
#define ITEM_MAX_SUMMARY_VALUE 32768u
/* The largest value of any item, type word included. */
#define ITEM_MAX_VALUE 0xFFFFu
#define ITEM_NAME_SIZE 256 /* a buffer that holds any item name and its terminator */

/* A text length that stands for "up to the terminator". */
#define TEXT_NUL_TERMINATED 0xFFFF

/* Stored structure: object descriptor {WORD object type, DWORD object ID} (6 bytes). */
#define _OBJECT_DESCRIPTOR 27

#pragma pack(push, 1)
/* A link to a database, view or document (40 bytes). */
typedef struct {
    TIMEDATE ReplicaId;    /* replica ID of the database */
    UNIVERSALNOTEID View;  /* view's universal ID; all zero: a database link */
    UNIVERSALNOTEID Note;  /* document's universal ID; all zero: no document */
} NOTELINK;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(NOTELINK) == 40, "NOTELINK is 40 bytes");
#endif

/* ---- Finding and reading items --------------------------------------------------------
 * EngItemFind: the first item of the name; a null name (or length 0) finds the first item.
 * EngItemFindNext: the next item after the item block previous, of the name (null or
 * length 0: of any name), in stored order; previous may be an item deleted meanwhile (the
 * walk goes on from where it stood). Missing or the end of a walk: ERR_ITEM_NOT_FOUND. Every
 * output may be null. */
/* Finds the first item of the name (null or length 0: the first item) into the outputs (each may be
 * null); ERR_ITEM_NOT_FOUND. */
NPAPI STATUS EngItemFind(NOTEHANDLE note, const char* name, WORD nameLength, BLOCKID* item, WORD* type,
                         BLOCKID* value, DWORD* valueLength);
/* Finds the next item after previous, of the name (null: any), in stored order; ERR_ITEM_NOT_FOUND
 * at the end. */
NPAPI STATUS EngItemFindNext(NOTEHANDLE note, BLOCKID previous, const char* name, WORD nameLength, BLOCKID* item,
                             WORD* type, BLOCKID* value, DWORD* valueLength);
/* The item's name (copied into a buffer of nameSize bytes and terminated; a name that does
 * not fit is ERR_RESULT_TOO_LONG), its flags, type, value block and value length. Every
 * output may be null (name with nameSize 0). */
NPAPI STATUS EngItemQuery(NOTEHANDLE note, BLOCKID item, char* name, WORD nameSize, WORD* nameLength, WORD* flags,
                          WORD* type, BLOCKID* value, DWORD* valueLength);
/* The headers of a note's items in stored order, from the item at position start (0: the
 * first) on: up to capacity of them are filled into headers, *count gets how many, *total
 * (may be null) the number of items the note has. A start at or past the end fills none. One
 * call gives what a walk with EngItemFind, EngItemFindNext and EngItemQuery gives item by
 * item. */
typedef struct {
    BLOCKID Item;              /* the item's block ID */
    BLOCKID Value;             /* its value's block ID */
    DWORD ValueLength;         /* value length, type word included */
    WORD Type;                 /* the value's type word */
    WORD Flags;                /* item flags */
    WORD NameLength;           /* name length in bytes */
    char Name[ITEM_NAME_SIZE]; /* the name, terminated */
} ITEM_HEADER;
/* Fills up to capacity item headers from position start on (see above). */
NPAPI STATUS EngItemGetHeaders(NOTEHANDLE note, DWORD start, ITEM_HEADER* headers, DWORD capacity, DWORD* count,
                               DWORD* total);
/* A number (version[0] low, version[1] high double word) that changes whenever the engine adds
 * or deletes an item of an open note, moves an item's value to another block or changes its
 * length, in any note. While it reads the same, what a caller learnt of a note's items (names,
 * order, blocks, lengths) still holds; bytes written in place through a lock do not change it.
 * Read without the engine's lock, so that checking it costs next to nothing: the call is
 * neither counted nor made to fail by the test controls. */
NPAPI void EngItemGetListVersion(DWORD version[2]);
/* Time of the item's last change: the stamp of the update that stored it last changed, the
 * current time for an item changed since the note was opened or updated. flags: 0. */
NPAPI STATUS EngItemGetModifiedTime(NOTEHANDLE note, BLOCKID item, WORD flags, TIMEDATE* modified);

/* ---- Adding, changing and deleting items -----------------------------------------------
 * Every new item is appended last. A value the engine knows the layout of (numbers, times,
 * text lists, note references, note links) must be well formed: a count that does not fit
 * the value is ERR_CORRUPT. A summary item (ITEM_SUMMARY) larger than
 * ITEM_MAX_SUMMARY_VALUE is ERR_SUMMARY_TOO_BIG (0x231); nothing is appended then.
 *
 * EngItemAppend: type is the value's type word, value and valueLength the bytes after it. */
/* Appends an item (see above). */
NPAPI STATUS EngItemAppend(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, WORD type,
                           const void* value, DWORD valueLength);
/* EngItemAppend that gives the new item's block ID and its value's block ID (either may be
 * null), so that no search is needed to find the item just appended. */
NPAPI STATUS EngItemAppendEx(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, WORD type,
                             const void* value, DWORD valueLength, BLOCKID* item, BLOCKID* valueBlock);
/* The value (type word first) lies in engine memory at value. A memory block that belongs to
 * no item, passed at offset 0, is taken over: it becomes the item's value block and the caller
 * no longer frees it. Any other value (another item's, of this or another note, or at an
 * offset) is copied and stays as it was. item may be null. */
NPAPI STATUS EngItemAppendByBlock(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, BLOCKID value,
                                  DWORD valueLength, BLOCKID* item);
/* Appends a copy of an item of any open note (this one or another) under its own name and
 * flags. An object value (TYPE_OBJECT) brings a copy of its database object, made in the
 * target note's database, so that each item owns its object. */
NPAPI STATUS EngItemCopy(NOTEHANDLE note, BLOCKID source);
/* Deletes the item of the block. */
NPAPI STATUS EngItemDeleteByBlock(NOTEHANDLE note, BLOCKID item);
/* Resizes the value of an item of an open note (the item block names the note): the first
 * min(old, new) bytes stay, added bytes are zero; value gets the value block (unchanged
 * here: the block grows or shrinks in place; a locked block cannot grow, ERR_LOCKED). */
NPAPI STATUS EngItemReallocValue(BLOCKID item, BLOCKID* value, DWORD size);

/* ---- Calls for agents' design notes ------------------------------------------------------
 * EngItemGetNumber: the first number of the first item of the name (a number or number-list
 * value) toward zero, held within the 32-bit range; defaultValue when the note has no such item
 * or it holds no number.
 * EngItemAppendFromHandle: appends an item whose value (type word first) is the first
 * valueLength bytes of a memory block. takeOver nonzero: the note takes the block over (the
 * caller no longer frees it; a block that belongs to a note is ERR_MEM_OWNED); 0: the bytes are
 * copied and the caller keeps the block.
 * EngItemConvertToText: the plain text of a composite value (type word TYPE_COMPOSITE first) at
 * value, length bytes: the text of its text runs, the delimiter between paragraphs, lines
 * longer than charsPerLine (0: no limit) broken with the delimiter; strip nonzero drops
 * trailing blanks and delimiters. *text is a new memory block of *textLength bytes (no
 * terminator) that the caller frees. A value of another type is ERR_BAD_PARAM, records whose
 * lengths do not fit it ERR_CORRUPT. */
/* The first number of the first item of the name (see above), defaultValue without one. */
NPAPI int32_t EngItemGetNumber(NOTEHANDLE note, const char* name, int32_t defaultValue);
/* Appends an item whose value is the block's first valueLength bytes (see above). */
NPAPI STATUS EngItemAppendFromHandle(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength,
                                     MEMHANDLE value, DWORD valueLength, BOOL takeOver);
/* The plain text of a composite value (see above). */
NPAPI STATUS EngItemConvertToText(BLOCKID value, DWORD length, const char* delimiter, WORD charsPerLine,
                                  MEMHANDLE* text, DWORD* textLength, BOOL strip);

/* ---- Text calls ------------------------------------------------------------------------ */
/* Text of an item (a text list's entries joined with ";"), terminated; returns its length. */
NPAPI WORD EngItemGetText(NOTEHANDLE note, const char* name, char* buffer, WORD size);
/* Replaces every item of the name by one text item; length TEXT_NUL_TERMINATED for a
 * terminated text. */
NPAPI STATUS EngItemSetText(NOTEHANDLE note, const char* name, const char* text, WORD length);
/* Deletes every item of the name. */
NPAPI STATUS EngItemDeleteByName(NOTEHANDLE note, const char* name, WORD nameLength);
/* The number of entries of the text list of the name (0 without one). */
NPAPI WORD EngItemGetTextListCount(NOTEHANDLE note, const char* name);
/* Copies entry index of the text list of the name into buffer (terminated, cut to size); its
 * length. */
NPAPI WORD EngItemGetTextListEntry(NOTEHANDLE note, const char* name, WORD index, char* buffer, WORD size);

/* ---- Text lists ------------------------------------------------------------------------
 * A text list is {WORD count, WORD lengths[count], texts}; with prefix TRUE it starts with
 * the type word TYPE_TEXT_LIST, as in an item value. Lists are at most 0xFFFF bytes (the
 * prefix included). The calls that take a pointer need it to lie in engine memory: the list
 * must fit between the pointer and the end of that memory block. The calls that take a handle
 * find the list at offset 0 of the block; *size is its length (at most the block's size) and
 * receives the new length. A list whose count or lengths do not fit is ERR_CORRUPT; an index
 * at or beyond the count is ERR_LIST_INDEX. Nothing is changed by a call that fails. */
/* A list of count empty entries with room for textSize bytes of text, zero-filled: size is
 * header + textSize, filled by EngListSetEntry. Given locked when list is not null. */
NPAPI STATUS EngListCreate(WORD count, WORD textSize, BOOL prefix, MEMHANDLE* handle, void** list, WORD* size);
/* Sets the text of an entry in place; the entries after it move. The list cannot grow past
 * its memory block (ERR_TOO_BIG). */
NPAPI STATUS EngListSetEntry(void* list, BOOL prefix, WORD index, const char* text, WORD length);
/* text points into the list (not terminated). */
NPAPI STATUS EngListGetEntry(void* list, BOOL prefix, WORD index, char** text, WORD* length);
/* Inserts an entry before index; an index beyond the count appends. The block grows as
 * needed (it must be unlocked to grow). */
NPAPI STATUS EngListInsertEntry(MEMHANDLE handle, BOOL prefix, WORD* size, WORD index, const char* text, WORD length);
/* Deletes entry index of the list in the block; *size gets the new length. */
NPAPI STATUS EngListDeleteEntry(MEMHANDLE handle, BOOL prefix, WORD* size, WORD index);
/* Leaves a list with no entries. */
NPAPI STATUS EngListDeleteAll(MEMHANDLE handle, BOOL prefix, WORD* size);
/* Length of the list (prefix included), 0 when it is not a well-formed list in engine memory. */
NPAPI WORD EngListGetSize(const void* list, BOOL prefix);
/* Number of entries, 0 when it is not a well-formed list in engine memory. */
NPAPI WORD EngListGetCount(const void* list, BOOL prefix);
/* A copy of the list (its length: EngListGetSize) in a new, unlocked memory block. */
NPAPI STATUS EngListCopyToHandle(const void* list, BOOL prefix, MEMHANDLE* handle);

NP_EXTERN_C_END

#endif
