/* npendrel_compound.h - compound text: a context that collects rich-text records (paragraphs,
 * runs of text, documents rendered as text) and writes them as a rich-text item of a note. */
#ifndef NPENDREL_COMPOUND_H
#define NPENDREL_COMPOUND_H

#include "npendrel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A paragraph style of compound text (the engine keeps only its name and id). */
typedef struct {
    WORD LeftMargin;  /* twips */
    WORD FirstLineLeftMargin;  /* twips */
    WORD RightMargin;  /* twips */
    WORD Flags;  /* not used by the engine */
} COMPOUNDSTYLE;

/* EngCompoundCreate starts a context that will write the item name of the note (itemName
 * NUL-terminated). EngCompoundInitStyle fills the default style; EngCompoundDefineStyle gives
 * a style id (from 1) for a named style. EngCompoundAddParagraph starts a paragraph in the
 * style with one run of text (length bytes, none for 0). EngCompoundAddText adds text in the
 * font id: each lineDelim (NUL-terminated, may be null) in it starts a new paragraph.
 * EngCompoundAddRenderedNote renders a document: the fields that the form note's "$Fields"
 * list names, in that order (form 0, or a form without the list: every item of the document
 * whose name does not start with "$", in stored order); a rich-text item gives its records as
 * they are, any other item a paragraph "Name: value" (text lists joined by ", ", numbers in
 * %g; other types give their name only). EngCompoundClose writes the records as items of the
 * name (type 1, flags ITEM_SIGN|ITEM_SEAL off: flags 0), each at most 40960 bytes, a record
 * never split; the context is gone afterwards, also on a failure. EngCompoundDiscard drops a
 * context without writing. An unknown context is ERR_BAD_HANDLE. */
NPAPI STATUS EngCompoundCreate(NOTEHANDLE note, const char* itemName, DHANDLE* context);
/* Fills the style with the defaults. */
NPAPI void EngCompoundInitStyle(COMPOUNDSTYLE* style);
/* A style id (from 1) for the named style, into styleID. */
NPAPI STATUS EngCompoundDefineStyle(DHANDLE context, const char* name, const COMPOUNDSTYLE* style, DWORD* styleID);
/* Starts a paragraph in the style with one run of text in the font (length bytes; 0: none). */
NPAPI STATUS EngCompoundAddParagraph(DHANDLE context, DWORD styleID, DWORD fontID, const char* text, DWORD length,
                                     DWORD flags);
/* Adds text in the font; each lineDelim in it starts a new paragraph. */
NPAPI STATUS EngCompoundAddText(DHANDLE context, DWORD styleID, DWORD fontID, const char* text, DWORD length,
                                const char* lineDelim, DWORD flags, void* reserved);
/* Renders the document as text by the form's fields (form 0: every item not beginning with "$"). */
NPAPI STATUS EngCompoundAddRenderedNote(DHANDLE context, NOTEHANDLE document, NOTEHANDLE form, DWORD flags);
/* Writes the records as items of the name (at most 40960 bytes each); the context is gone
 * afterwards, also on a failure. */
NPAPI STATUS EngCompoundClose(DHANDLE context, void* reserved1, void* reserved2, void* reserved3, void* reserved4);
/* Drops the context without writing. */
NPAPI void EngCompoundDiscard(DHANDLE context);

#ifdef __cplusplus
}
#endif

#endif
