/* npendrel_formula.h - formulas: compile, render as text, extend and evaluate compiled code.
 *
 * The language and the layout of compiled code are described in docs/engine.md ("Formula
 * language"). Compiled code is a block of bytes only the engine reads; the engine checks every
 * block it is given and refuses a damaged one with ERR_FORMULA_BAD_CODE. Handles returned here
 * (code, text, result) are engine memory that the caller frees with EngMemFree. */
#ifndef NPENDREL_FORMULA_H
#define NPENDREL_FORMULA_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* Compiles text (textLength bytes, engine character set). A column name (or null, 0) makes the
 * code a column formula of that name. On a syntax error the result is ERR_FORMULA_COMPILE and
 * compileError receives the specific error (ERR_FORMULA_SYNTAX ...), errorLine and errorColumn
 * its place (1-based; the column counts characters), errorPosition and errorLength the byte
 * offset and byte length of the text at fault. The error out-arguments may be null. */
NPAPI STATUS EngFormulaCompile(const char* columnName, WORD columnNameLength, const char* text,
                               WORD textLength, MEMHANDLE* code, DWORD* codeLength,
                               STATUS* compileError, WORD* errorLine, WORD* errorColumn,
                               WORD* errorPosition, WORD* errorLength);

/* Renders compiled code as source text that compiles back to the same program. The selection
 * flag tells the engine the caller holds a selection formula; the code itself says whether it
 * selects, so the text is the same either way. */
NPAPI STATUS EngFormulaDecompile(const void* code, BOOL selection, MEMHANDLE* text,
                                 DWORD* textLength);

/* Length in bytes of the code held in a memory block. */
NPAPI STATUS EngFormulaGetSize(MEMHANDLE code, DWORD* length);

/* Adds a result (summary) item name to the code held in a memory block, which grows; a name
 * already there is not added twice. A locked block cannot grow (ERR_LOCKED). */
NPAPI STATUS EngFormulaAddSummaryName(MEMHANDLE code, const char* name, WORD nameLength);

/* Merges the column formula held in columnCode into the selection formula held in
 * selectionCode; a merged column of the same name is replaced. */
NPAPI STATUS EngFormulaMergeColumn(MEMHANDLE columnCode, MEMHANDLE selectionCode);

/* Opens an evaluation context over a copy of the code at the address (reserved must be 0). */
NPAPI STATUS EngFormulaStartCompute(DWORD reserved, const void* code, DHANDLE* context);

/* Evaluates the formula, on a note or (note 0) on no note. The result is a memory block of the
 * value's item type word followed by its bytes (handle 0 and length 0 when the formula gives no
 * value). matches: the formula selects the note; shouldDelete: it asked for the note to be
 * deleted; modified: it assigned a field. The flag out-arguments may be null. */
NPAPI STATUS EngFormulaEvaluate(DHANDLE context, NOTEHANDLE note, MEMHANDLE* result,
                                DWORD* resultLength, BOOL* matches, BOOL* shouldDelete,
                                BOOL* modified);

/* Ends the evaluation context. */
NPAPI STATUS EngFormulaStopCompute(DHANDLE context);

/* ---- Computing a document with its form -------------------------------------------------
 * Until forms keep their fields in rich text, a form note carries one item "$FieldFormula" per
 * field, in the form's field order: the value is TYPE_FIELD_FORMULA, then BYTE kind
 * (FIELD_FORMULA_...), BYTE 0, WORD name length (1 to 255), the field name, and the field's
 * compiled formula (as EngFormulaCompile gives it; nothing when the field has no formula).
 * The forms code writes them from the field records when it saves a form. */
/* The type word of a "$FieldFormula" value. */
#define TYPE_FIELD_FORMULA 0x0610
#define FIELD_FORMULA_DEFAULT 1               /* evaluated when the document lacks the field */
#define FIELD_FORMULA_COMPUTED 2              /* evaluated every time */
#define FIELD_FORMULA_COMPUTED_WHEN_COMPOSED 3 /* evaluated while the document was never stored */
#define FIELD_FORMULA_TRANSLATION 4           /* evaluated when the document has the field */
#define FIELD_FORMULA_VALIDATION 5            /* passes with a nonzero number; else ERR_FIELD_VALIDATION */
/* No formula: the field is a readers (authors) field, and the computation gives the note's items
 * of its name the flag ITEM_READERS (ITEM_AUTHORS, npendrel_item.h). */
#define FIELD_FORMULA_READERS_FIELD 6         /* its items get ITEM_READERS */
#define FIELD_FORMULA_AUTHORS_FIELD 7         /* its items get ITEM_AUTHORS */

/* Called for a field whose formula failed when the computation continues on errors; a nonzero
 * answer ends the computation with that status. */
typedef STATUS (*CWF_ERROR_PROC)(void* context, const char* field, WORD fieldLength, STATUS error);

/* Computes the open note with a form: the open form note given, or (form 0) the form named by
 * the note's "Form" item, else the database's default form (none: ERR_NOT_FOUND). Each field's
 * formula runs on the note as the fields before it left it; its result becomes the field's value.
 * The values are written into the note in memory (not saved) only when the computation succeeds;
 * a failed field fails it unless continueOnError is TRUE, in which case the field is left as it
 * was and the callback (may be null) is told. */
NPAPI STATUS EngNoteComputeWithForm(NOTEHANDLE note, NOTEHANDLE form, BOOL continueOnError, CWF_ERROR_PROC callback,
                                    void* context);

NP_EXTERN_C_END

#endif
