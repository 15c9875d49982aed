// wyformula.h - compiled formulas: a formula of the engine's formula language kept as its
// compiled code and its source text, compiled, rendered as text and evaluated by the engine.
#ifndef WYFORMULA_H
#define WYFORMULA_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_types.h"

class WYDatabaseBody;
class WYItem;
class WYNote;

// Flags that Evaluate reports about the note record.
#define WYFORMULAFLAG_MATCHES 0x0001   // the formula selects the note record
#define WYFORMULAFLAG_DELETE 0x0002    // the formula asks for the note record to be deleted
#define WYFORMULAFLAG_MODIFIED 0x0004  // the formula changed items of the note record

// The body of a formula: the compiled code in an engine memory block that stays locked while
// the body holds usable code, the evaluation context kept between evaluations, and the text.
// Status operations return their errors and, in throw-all mode, throw them.
class WYAPI WYFormulaBody : public WYBody {
public:
    // An empty body: no code, no text.
    WYFormulaBody();
    // Frees the code and stops the evaluation context.
    ~WYFormulaBody() override;

    // Stops the evaluation context, frees the code and empties the text; returns 0.
    unsigned long Close() override;
    // WYCLASSID_WYFORMULABODY.
    WYCLASSID GetClassID() const override;

    // Compiles text (as a column formula when columnName is given and not empty). On a syntax
    // error the engine's specific compile error is returned with the position and length of
    // the text at fault (each output may be null); the body is then unchanged.
    unsigned long Compile(const WYString& text, const WYString* columnName, unsigned long* errorPosition,
                          unsigned long* errorLength);
    // Takes a copy of length bytes of compiled code and the engine's text for it. selection is
    // nonzero for a selection formula.
    unsigned long SetCode(const char* code, unsigned long length, int selection);
    // Evaluates the code, on note when given (an open note record), into result: a text,
    // number or date/time value that belongs to no note record, or no value. flags (may be
    // null) receives WYFORMULAFLAG_... bits.
    unsigned long Evaluate(WYItem* result, const WYNote* note, unsigned short* flags);
    // Adds a result (summary) item name to the code.
    unsigned long AddResultItemName(const WYString& name);
    // Merges the code of a column formula into this selection formula.
    unsigned long AppendFormula(const WYFormulaBody* columnFormula);

    // The code's address (null when the body holds no usable code), length and handle.
    char* GetCode() const { return Code; }
    // The code's length in bytes.
    unsigned long GetCodeLength() const { return CodeLength; }
    // The engine memory block of the code.
    MEMHANDLE GetCodeHandle() const { return CodeHandle; }
    // The formula's text.
    const WYString& GetText() const { return Text; }

private:
    friend class WYFormula;

    WYFormulaBody(const WYFormulaBody&) = delete;
    WYFormulaBody& operator=(const WYFormulaBody&) = delete;

    // The operations without the throw-all rule (the handle needs the status to clean up).
    unsigned long CompileText(const WYString& text, const WYString* columnName, unsigned long* errorPosition,
                              unsigned long* errorLength);
    unsigned long TakeCode(const char* code, unsigned long length, int selection);
    unsigned long Compute(WYItem* result, const WYNote* note, unsigned short* flags);
    // Unlocks the code and stops the context before the engine rewrites the code in place.
    unsigned long ReleaseCodeForChange();
    // Settles the code after the engine changed it in place (status of that change).
    unsigned long SettleChangedCode(STATUS changed);
    unsigned long StopCompute();

    MEMHANDLE CodeHandle = NULLHANDLE;  // owned; freed by Close whether or not Code is set
    std::uint32_t CodeLength = 0;
    char* Code = nullptr;               // locked address of CodeHandle, or null
    DHANDLE ComputeContext = NULLHANDLE;
    WYString Text;
};

// A formula: a handle over a formula body. Copies share the body; setting a new text or code
// gives the handle a body of its own first. A formula without body is null: it has neither
// code nor text. Constructors, operator=, GetCode and GetCodeLength throw their failures.
class WYAPI WYFormula : public WYSmartPtr {
public:
    // A null handle.
    WYFormula();
    // A handle to the other's object (the body is shared).
    WYFormula(const WYFormula& other);
    // Compiles the text; a null or empty text leaves the formula null.
    WYFormula(const WYString& text);
    // Compiles the platform text; a compile error is thrown.
    WYFormula(const char* text);
    // Takes a copy of compiled code.
    WYFormula(const char* code, unsigned long length, int selection);
    // Lets go of the body.
    ~WYFormula();

    // Refers to the other's object, letting go of its own.
    WYFormula& operator=(const WYFormula& other);
    // Compiles the text into a formula of its own; a compile error is thrown.
    WYFormula& operator=(const WYString& text);
    // Compiles the platform text into a formula of its own; a compile error is thrown.
    WYFormula& operator=(const char* text);

    // WYCLASSID_WYFORMULA.
    WYCLASSID GetClassID() const override;

    // Compiles text; an empty text makes the formula null. A failure makes the formula null
    // and returns the status (a syntax error: the engine's compile error with position and
    // length of the text at fault; either output may be null).
    unsigned long SetText(const WYString& text, unsigned long* errorPosition, unsigned long* errorLength);
    // Takes a copy of compiled code; a failure makes the formula null.
    unsigned long SetCode(const char* code, unsigned long length, int selection);
    // Evaluates without a note record, or on an open one. 0xC000001E for a null formula.
    unsigned long Evaluate(WYItem* result) const;
    // Evaluates the formula on the open note record into result (a text, number or date/time value
    // of no note record, or no value); flags (may be null) receives WYFORMULAFLAG_ bits.
    // WYERR_OBJECT_NOT_INITIALIZED for a null formula; a closed note: WYERR_NOTE_NOT_OPEN; the
    // engine's status.
    unsigned long Evaluate(WYItem* result, const WYNote& note, unsigned short* flags) const;
    // The code and its length; 0xC000001E (thrown) for a null formula.
    char* GetCode() const;
    // The code's length in bytes; throws WYERR_OBJECT_NOT_INITIALIZED for a null formula.
    unsigned long GetCodeLength() const;
    // The text; empty for a null formula.
    WYString GetText() const;

    // The body, for the library's own families; null for a null formula.
    WYFormulaBody* GetFormulaBody() const { return static_cast<WYFormulaBody*>(Body); }

private:
    friend class WYDatabaseBody;

    void Init(const WYString& text);
    // The engine handle of the code, or 0 for a null formula.
    MEMHANDLE GetCodeHandle() const;
    // Gives the handle a body that no other handle shares.
    void PrepareToModify();
};

#endif
