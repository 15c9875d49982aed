/* npendrel_ods.h - codes of the stored structures of rich-text records and composite items.
 *
 * ODSLength, EngOdsRead and EngOdsWrite (npendrel_core.h) take these codes. The stored form
 * of every structure is packed and little-endian, and its memory form is the same bytes, so
 * the field offsets below hold in both. Lengths are those ODSLength gives. */
#ifndef NPENDREL_ODS_H
#define NPENDREL_ODS_H

#include "npendrel_types.h"

/* Design records of forms (a compact block: the forms' structure codes). */
#define _NUMBER 2               /* 8: a number value (IEEE double) */
#define _TIMEDATE 10            /* 8: a date/time value (two DWORDs) */
#define _LIST 13                /* 2: a list header, WORD entry count */
#define _CDDESIGNINFO 114       /* 24: the design info record of "$Info" */
#define _CDAUTOLAUNCH 350       /* 50: the auto-launch record of "$AUTOLAUNCH" */
/* Links: 0xFF91 (WORD sig, WORD length, WORD link index) and 0xFF92 (WORD sig, WORD length,
 * replica id 8, view id 16, note id 16). */
#define _CDLINK 72              /* 6 */
#define _CDLINKEXPORT2 97       /* 44 */
/* Paragraph records. */
#define _CDPARAGRAPH 109        /* 2: BYTE 0x81, BYTE length */
#define _CDPABDEFINITION 110    /* 70: see the paragraph definition */
#define _CDPABREFERENCE 111     /* 4: BYTE 0x83, BYTE length, WORD PAB id */
#define _CDFIELD_PRE_36 112     /* 34: the old form-field record 0xFF84 */
#define _CDTEXT 113             /* 8: WORD 0xFF85, WORD length, DWORD font id; the text follows */
#define _CDFIELD 118            /* 36: the form-field record 0xFF8A */
#define _CDFONTTABLE 119        /* 6: WORD 0xFF8B, WORD length, WORD face count */
#define _CDFACE 120             /* 34: BYTE face id, BYTE family, char name[32] */
/* Graphics: long records (WORD sig, DWORD length, fields). */
#define _CDBITMAPHEADER 162     /* 38 */
#define _CDBITMAPSEGMENT 163    /* 18 */
#define _CDCOLORTABLE 164       /* 6 */
#define _CDPATTERNTABLE 165     /* 6 */
#define _CDGRAPHIC 166          /* 28 */
#define _CDPMMETAHEADER 167     /* 22 */
#define _CDWINMETAHEADER 168    /* 22 */
#define _CDMACMETAHEADER 169    /* 16 */
#define _CDCGMMETA 170          /* 16 */
#define _CDPMMETASEG 171        /* 10 */
#define _CDWINMETASEG 172       /* 10 */
#define _CDMACMETASEG 173       /* 10 */
/* Tables: byte records. */
#define _CDTABLEBEGIN 176       /* 14 */
#define _CDTABLECELL 177        /* 18: sig, length, BYTE row, BYTE column, ... */
#define _CDTABLEEND 178         /* 6 */
#define _CDSTYLENAME 188        /* 44: BYTE 0xA6, BYTE length, DWORD flags, WORD PAB id, char name[36] */
#define _CDOLEBEGIN 218         /* 18 */
#define _CDOLEEND 219           /* 8 */
#define _CDHOTSPOTBEGIN 230     /* 12: WORD sig, WORD length, WORD type, DWORD flags, WORD data length */
#define _CDHOTSPOTEND 231       /* 2: BYTE sig, BYTE length */
#define _CDBEGINRECORD_SECTION 308 /* 12: WORD 0xFFAC, WORD length, DWORD flags, DWORD font id */
#define _CDACTIONHEADER 316     /* 2: BYTE 0x81, BYTE length: the header of a stored simple-action list */
#define _CDSAMODIFYFIELD 317    /* 12: WORD 0xFF82, WORD length, DWORD flags, WORD name length, WORD value length */
#define _CDSAREPLY 327          /* 10: WORD 0xFF83, WORD length, DWORD flags, WORD body length */
#define _CDSAFORMULA 332        /* 10: WORD 0xFF84 (or 0xFF92), WORD length, DWORD flags, WORD code length */
#define _CDSASENDMAIL 335       /* 18: WORD 0xFF86, WORD length, DWORD flags, 5 WORD part lengths */
#define _CDSADATABASE 336       /* 12: WORD 0xFF87, WORD length, DWORD flags, WORD server length, WORD path length */
#define _CDACTIONPLAIN 337      /* 6: BYTE signature 0x88, BYTE length, DWORD */
#define _CDSAFIELDSINFORM 338   /* 12: WORD 0xFF89, WORD length, DWORD flags, WORD entry count, WORD form name length */
#define _CDSAFIELDVALUE 339     /* 12: WORD total length, WORD operator, WORD name length, WORD value length, 2 WORDs */
#define _CDACTIONENTRY 340      /* 22: WORD 0xFFBE, DWORD length, WORD type, WORD icon, DWORD flags, WORD title
                                   length, WORD formula length, DWORD reserved: one action of an action bar */
#define _CDACTIONPLAIN2 341     /* 6: BYTE signature 0x8A or 0x8B, BYTE length, DWORD */
#define _CDEXTFIELD 342         /* 20: the field extension record 0xFFB0 */
#define _PAGEDFILE_TABLE 348    /* 32: DWORD version 1, page count, page size, reserved, file size
                                   (0: page count x page size), 3 reserved DWORDs */
#define _CDPABHIDE 358          /* 16: WORD 0xFFBB, WORD length, WORD PAB id, 10 reserved bytes */
#define _CDPABFORMULAREF 359    /* 6: BYTE 0xBC, BYTE length, WORD first id, WORD definition id */
#define _CDACTIONBAR 360        /* 28: BYTE 0xBD, BYTE length, WORD background colour, WORD line colour, WORD line
                                   style, WORD line type, WORD line length, DWORD flags, 3 reserved DWORDs */
#define _CDSAFOLDER 361         /* 12: WORD 0xFF8C/0xFF8D/0xFF8E, WORD length, DWORD flags, WORD name length, WORD */
#define _CDSANEWSLETTER 362     /* 26: WORD 0xFF8F, WORD length, DWORD flags, DWORD gather count, WORD view name
                                   length, WORD, 5 WORD part lengths */
#define _CDSARUNAGENT 363       /* 12: WORD 0xFF90, WORD length, DWORD flags, WORD name length, WORD */
#define _CDACTIONPLAIN3 364     /* 6: BYTE signature 0x91, BYTE length, DWORD */
#define _CDOLEOBJ_INFO 379      /* 48: WORD 0xFFC1, WORD length, WORD lengths of the storage name,
                                   user type, field name and text-index name, BYTE class ID[16],
                                   WORD storage format, WORD clipboard format, DWORD flags, WORD
                                   format version, WORD HTML data length, WORD, WORD, DWORD */
#define _CDACTION 482           /* 16: WORD 0xFFB1, WORD length, WORD type, WORD, DWORD flags, DWORD;
                                   a script's object code follows */
#define _CDEFFECTDATA 508       /* 8: WORD 0xFFC3, WORD length, DWORD font id */
#define _CDACTIVEOBJECT 516     /* 52: active-object data after a hotspot begin */
#define _CDACTIVEOBJECTPARAM 517 /* 6 */
#define _CDACTIVEOBJECTLINK 518  /* 8 */
#define _CDTRANSPARENTTABLE 541  /* 10 */
#define _CDANCHOR 559            /* 10: WORD 0xFFCB, WORD length, WORD text length, DWORD flags */
#define _CDALTTEXT 561           /* 12: WORD 0xFFCA, WORD length, WORD text length, WORD, DWORD */

/* Agents: the query records of "$AssistQuery", the schedule record, the code records of
 * "$AssistAction" and the run-information object. */
#define _CDQUERYHEADER 314         /* 6: BYTE 0x81, BYTE length, DWORD 0 */
#define _CDQUERYTEXTTERMS 315      /* 48: WORD 0xFF82, WORD length, DWORD flags, 10 DWORD term lengths */
#define _ODS_ASSISTSTRUCT 318      /* 102: WORD version, trigger, documents, interval type, interval,
                                      DWORD time 1, time 2, TIMEDATE start, end, DWORD flags, 16 DWORDs */
#define _ODS_ASSISTRUNINFO 326     /* 40: TIMEDATE run time, DWORD processed, TIMEDATE agent modified,
                                      TIMEDATE database ID, DWORD exit code, 2 reserved DWORDs */
#define _CDACTIONSCRIPT 333        /* 12: WORD 0xFF85, WORD length, DWORD flags, DWORD byte count */
#define _CDQUERYFIELD 334          /* 48: WORD 0xFF83, WORD length, DWORD kind, WORD value type, WORD
                                      operator, TIMEDATE date 1, date 2, double 1, 2, WORD name length,
                                      WORD value length */
#define _CDQUERYFIELDSINFORM 373   /* 12: WORD 0xFF87, WORD length, DWORD, WORD entry count, WORD form
                                      name length */
#define _ODS_RUNINFOHEADER 374     /* 8: DWORD, WORD entry count, WORD */
#define _ODS_RUNINFOENTRY 375      /* 8: DWORD data length, DWORD */
#define _CDQUERYFOLDER 413         /* 10: WORD 0xFF88, WORD length, DWORD flags, WORD name length */
#define _CDQUERYFORMS 423          /* 8: WORD 0xFF89, WORD length, DWORD 0; a list header follows */
#define _CDACTIONJAVA 562          /* 18: WORD 0xFF93, WORD length, WORD class, path and list lengths,
                                      8 reserved bytes */

#endif
