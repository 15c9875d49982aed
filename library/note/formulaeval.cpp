// Evaluating compiled formulas, on an open note record or on none, into an item: the engine
// computes, and the result becomes a free-standing text, number or date/time item body.
#include "wynoteint.h"
#include "wydatetimes.h"
#include "wyformula.h"
#include "wynote.h"
#include "wynumbers.h"
#include "wytext.h"

namespace {

// A free-standing item body holding a formula's result (value bytes after the type word), or
// null for a type that no item class takes. *status receives 0xC0000042 when the result's
// class does not take the value's type.
WYItemBody* makeResultBody(WYCLASSID resultClass, WORD type, const unsigned char* value, unsigned long length,
                           unsigned long* status) {
    *status = 0;
    // kNone never reaches the second switch, because an unknown type returns first; its default
    // branch therefore means date/time values only.
    enum { kNone, kText, kNumbers, kDatetimes } kind = kNone;
    WYCLASSID typedClass = WYCLASSID_WYITEM;
    switch (type) {
        case TYPE_TEXT:
        case TYPE_TEXT_LIST:
            kind = kText;
            typedClass = WYCLASSID_WYTEXT;
            break;
        case TYPE_NUMBER:
        case TYPE_NUMBER_RANGE:
            kind = kNumbers;
            typedClass = WYCLASSID_WYNUMBERS;
            break;
        case TYPE_TIME:
        case TYPE_TIME_RANGE:
            kind = kDatetimes;
            typedClass = WYCLASSID_WYDATETIMES;
            break;
        default:
            // *status is still 0 here, so Compute does not fail: it assigns a null body to the
            // result.
            return nullptr;
    }
    // A plain WYItem result takes any of the three kinds; a typed one must match. A numbers result
    // given TYPE_TEXT, for example, ends in WYERR_ITEM_TYPE.
    if (resultClass != WYCLASSID_WYITEM && resultClass != typedClass) {
        *status = WYERR_ITEM_TYPE;
        return nullptr;
    }
    // An item value is at most 0xFFFF bytes with its type word.
    if (length > 0xFFFDUL) {
        *status = WYERR_CORRUPT;
        return nullptr;
    }
    // The narrowing loses nothing: at most 0xFFFD value bytes pass the test above, and with the
    // 2-byte type word that makes 0xFFFF.
    const auto size = static_cast<unsigned short>(length);
    try {
        switch (kind) {
            case kText:
                return new WYTextBody(value, type, size);
            case kNumbers:
                return new WYNumbersBody(value, type, size);
            default:
                return new WYDatetimesBody(value, type, size);
        }
    } catch (unsigned long thrown) {
        *status = thrown;
        return nullptr;
    }
}

}  // namespace

// ---- Evaluate ---------------------------------------------------------------------------------

unsigned long WYFormulaBody::Evaluate(WYItem* result, const WYNote* note, unsigned short* flags) {
    return WYCheckStatus(wy::StatusOrThrown([&] { return Compute(result, note, flags); }));
}

// Works in a fixed order: flush the note, evaluate, resync the note, build the body, free the
// engine's block, and only then touch result and flags. On an error status before the final
// assignment, both keep their former contents.
unsigned long WYFormulaBody::Compute(WYItem* result, const WYNote* note, unsigned short* flags) {
    if (!Code) return WYERR_OBJECT_NOT_INITIALIZED;
    if (!result) return WYERR_NULL_POINTER;
    WYNoteBody* noteBody = nullptr;
    NOTEHANDLE noteHandle = NULLHANDLE;
    if (note) {
        if (note->IsNull()) return WYERR_UNINITIALIZED_ARGUMENT;
        noteBody = static_cast<WYNoteBody*>(note->GetBody());
        if (!noteBody || !noteBody->IsOpen()) return WYERR_NOTE_NOT_OPEN;
        noteHandle = noteBody->GetNoteHandle();
        // Must come before the evaluation, so that changes still held in item bodies are in the
        // note when the formula reads it.
        const unsigned long flushed = noteBody->FlushItemBodies();
        if (flushed) return flushed;
    }
    // The context is started on first use and kept for later evaluations. It is stored only after
    // success, so a failed start is tried again on the next call.
    if (ComputeContext == NULLHANDLE) {
        DHANDLE context = NULLHANDLE;
        const STATUS started = EngFormulaStartCompute(0, Code, &context);
        if (started != NOERROR) return started;
        ComputeContext = context;
    }
    MEMHANDLE resultHandle = NULLHANDLE;
    DWORD resultLength = 0;
    BOOL matches = FALSE;
    BOOL shouldDelete = FALSE;
    BOOL modified = FALSE;
    const STATUS evaluated =
        EngFormulaEvaluate(ComputeContext, noteHandle, &resultHandle, &resultLength, &matches, &shouldDelete, &modified);
    if (evaluated != NOERROR) {
        // The evaluation's error is the one reported; the outcome of this free is dropped.
        if (resultHandle) wy::Unreported(EngMemFree(resultHandle));
        return evaluated;
    }
    unsigned long status = 0;
    // The formula may have changed the note beneath its item bodies. A failure does not return at
    // once, because the result block must still be freed below.
    if (noteBody && modified) status = wy::StatusOrThrown([&] { return noteBody->ResyncItemBodies(); });
    WYItemBody* value = nullptr;
    if (status == 0 && resultLength != 0) {
        // The inner scope ends the lock before EngMemFree is called on the same handle.
        const wy::MemLock lock(resultHandle);
        DWORD size = 0;
        // The result is its type word and the value; a block shorter than it says is refused.
        if (resultLength < 2 || !lock.get() || EngMemGetSize(resultHandle, &size) != NOERROR || size < resultLength) {
            status = WYERR_CORRUPT;
        } else {
            // The type word is stored low byte first: bytes 0x34 0x12 give 0x1234.
            const WORD type = static_cast<WORD>(lock.get()[0] | (lock.get()[1] << 8));
            // Cannot wrap, as lengths under 2 were refused above. A length of 10 leaves 8 value
            // bytes; a length of 2 leaves none, and the result then gets a null body.
            const unsigned long valueLength = resultLength - 2UL;
            if (valueLength != 0) value = makeResultBody(result->GetClassID(), type, lock.get() + 2, valueLength, &status);
        }
    }
    // An earlier failure takes precedence; the status of the free counts only when all went well
    // before it.
    if (resultHandle) status = wy::FirstFailure(status, EngMemFree(resultHandle));
    if (status) {
        // A count of 0 means that no item has taken the body, so it is still this function's to
        // delete.
        if (value && value->RefCount == 0) delete value;
        return status;
    }
    try {
        result->Assign(nullptr, value);
    } catch (...) {
        // Assign may throw before or after taking the body; the count tells which, and prevents a
        // double delete. The rethrown status is caught in Evaluate.
        if (value && value->RefCount == 0) delete value;
        throw;
    }
    if (flags) {
        unsigned short f = 0;
        if (matches) f |= WYFORMULAFLAG_MATCHES;
        if (shouldDelete) f |= WYFORMULAFLAG_DELETE;
        if (modified) f |= WYFORMULAFLAG_MODIFIED;
        *flags = f;
    }
    return 0;
}

// ---- WYFormula --------------------------------------------------------------------------------

unsigned long WYFormula::Evaluate(WYItem* result) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFormulaBody()->Evaluate(result, nullptr, nullptr);
}

// The note is optional only through the other overload. An empty note passed here is refused by
// Compute with WYERR_UNINITIALIZED_ARGUMENT, not treated as no note.
unsigned long WYFormula::Evaluate(WYItem* result, const WYNote& note, unsigned short* flags) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFormulaBody()->Evaluate(result, &note, flags);
}
