// Compiled formulas: compiling text into code and code back into text through the engine,
// evaluating the code on a note record or on none, and the two changes of compiled code that
// view designs make (result item names, merged column formulas).
#include "wycoreint.h"
#include "wyformula.h"
#include "wydatetimes.h"
#include "wyitem.h"
#include "wynote.h"
#include "wynumbers.h"
#include "wytext.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Compiled code and texts are engine blocks with 32-bit lengths.
constexpr unsigned long kMax32 = 0xFFFFFFFFUL;

// Engine memory locked for the scope.
class MemLock {
public:
    explicit MemLock(MEMHANDLE handle) : Handle(handle), Address(handle ? EngMemLock(handle) : nullptr) {}
    ~MemLock() {
        if (Address) EngMemUnlock(Handle);
    }
    MemLock(const MemLock&) = delete;
    MemLock& operator=(const MemLock&) = delete;
    const unsigned char* get() const { return static_cast<const unsigned char*>(Address); }

private:
    MEMHANDLE Handle;
    void* Address;
};

// The status an operation throws or returns.
template <class F>
unsigned long statusOf(F f) {
    try {
        return f();
    } catch (unsigned long status) {
        return status;
    }
}

// A free-standing item body holding a formula's result (value bytes after the type word), or
// null for a type that no item class takes. *status receives 0xC0000042 when the result's
// class does not take the value's type.
WYItemBody* makeResultBody(WYCLASSID resultClass, WORD type, const unsigned char* value, unsigned long length,
                           unsigned long* status) {
    *status = 0;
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
            return nullptr;
    }
    if (resultClass != WYCLASSID_WYITEM && resultClass != typedClass) {
        *status = WYERR_ITEM_TYPE;
        return nullptr;
    }
    // An item value is at most 0xFFFF bytes with its type word.
    if (length > 0xFFFDUL) {
        *status = WYERR_CORRUPT;
        return nullptr;
    }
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

// ---- WYFormulaBody ----------------------------------------------------------------------------

WYFormulaBody::WYFormulaBody() = default;

WYFormulaBody::~WYFormulaBody() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report a failure; the engine blocks are released either way.
    }
}

WYCLASSID WYFormulaBody::GetClassID() const { return WYCLASSID_WYFORMULABODY; }

void WYFormulaBody::StopCompute() {
    if (ComputeContext == NULLHANDLE) return;
    EngFormulaStopCompute(ComputeContext);
    ComputeContext = NULLHANDLE;
}

// The code handle is freed also when a failed change left the body without usable code: the
// block is still the body's, and nothing else frees it.
unsigned long WYFormulaBody::Close() {
    StopCompute();
    if (CodeHandle != NULLHANDLE) {
        if (Code) EngMemUnlock(CodeHandle);
        Code = nullptr;
        EngMemFree(CodeHandle);
        CodeHandle = NULLHANDLE;
    }
    Code = nullptr;
    CodeLength = 0;
    if (!Text.IsNull()) Text = WYString();
    return 0;
}

// ---- Compile ----------------------------------------------------------------------------------

unsigned long WYFormulaBody::Compile(const WYString& text, const WYString* columnName, unsigned long* errorPosition,
                                     unsigned long* errorLength) {
    return WYCheckStatus(CompileText(text, columnName, errorPosition, errorLength));
}

unsigned long WYFormulaBody::CompileText(const WYString& text, const WYString* columnName,
                                         unsigned long* errorPosition, unsigned long* errorLength) {
    if (text.GetBufLength() == 0) return WYERR_NULL_STRING;
    // The text may be the body's own: keep it before Close empties that.
    const WYString source(text);
    const char* name = nullptr;
    WORD nameLength = 0;
    if (columnName && !columnName->IsNull()) {
        name = columnName->GetBuf();
        nameLength = static_cast<WORD>(columnName->GetBufLength());
    }
    MEMHANDLE code = NULLHANDLE;
    DWORD codeLength = 0;
    STATUS compileError = NOERROR;
    WORD line = 0;
    WORD column = 0;
    WORD position = 0;
    WORD length = 0;
    const STATUS engine = EngFormulaCompile(name, nameLength, source.GetBuf(), static_cast<WORD>(source.GetBufLength()),
                                            &code, &codeLength, &compileError, &line, &column, &position, &length);
    if (engine != NOERROR) {
        unsigned long result = engine;
        if ((engine & ERR_MASK) == ERR_FORMULA_COMPILE && compileError != NOERROR) {
            result = compileError;
        } else {
            position = 0;
            length = 0;
        }
        if (errorPosition) *errorPosition = position;
        if (errorLength) *errorLength = length;
        return result;
    }
    Close();
    CodeHandle = code;
    CodeLength = codeLength;
    Code = static_cast<char*>(EngMemLock(code));
    Text = source;
    return 0;
}

// ---- SetCode ----------------------------------------------------------------------------------

unsigned long WYFormulaBody::SetCode(const char* code, unsigned long length, int selection) {
    return WYCheckStatus(TakeCode(code, length, selection));
}

// The code is copied into a block of the body's own before the engine renders it: the engine
// takes only an address, and a block it knows bounds every read.
unsigned long WYFormulaBody::TakeCode(const char* code, unsigned long length, int selection) {
    if (!code) return WYERR_NULL_POINTER;
    if (length == 0 || length > kMax32) return WYERR_INVALID_PARAMETER;
    MEMHANDLE handle = NULLHANDLE;
    STATUS engine = EngMemAlloc(0, static_cast<DWORD>(length), &handle);
    if (engine != NOERROR) return engine;
    auto* address = static_cast<char*>(EngMemLock(handle));
    std::memcpy(address, code, length);
    MEMHANDLE textHandle = NULLHANDLE;
    DWORD textLength = 0;
    engine = EngFormulaDecompile(address, selection ? TRUE : FALSE, &textHandle, &textLength);
    if (engine != NOERROR) {
        if (textHandle) EngMemFree(textHandle);
        EngMemUnlock(handle);
        EngMemFree(handle);
        return engine;
    }
    WYString text;
    unsigned long status = 0;
    {
        const MemLock lock(textHandle);
        DWORD size = 0;
        if (textLength != 0 && (!lock.get() || EngMemGetSize(textHandle, &size) != NOERROR || size < textLength))
            status = WYERR_CORRUPT;
        else if (textLength != 0)
            status = statusOf([&] {
                text = WYString(reinterpret_cast<const int*>(lock.get()), textLength);
                return 0UL;
            });
    }
    if (textHandle) EngMemFree(textHandle);
    if (status) {
        EngMemUnlock(handle);
        EngMemFree(handle);
        return status;
    }
    Close();
    CodeHandle = handle;
    CodeLength = static_cast<std::uint32_t>(length);
    Code = address;
    Text = text;
    return 0;
}

// ---- Evaluate ---------------------------------------------------------------------------------

unsigned long WYFormulaBody::Evaluate(WYItem* result, const WYNote* note, unsigned short* flags) {
    return WYCheckStatus(statusOf([&] { return Compute(result, note, flags); }));
}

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
        const unsigned long flushed = noteBody->FlushItemBodies();
        if (flushed) return flushed;
    }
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
        if (resultHandle) EngMemFree(resultHandle);
        return evaluated;
    }
    unsigned long status = 0;
    if (noteBody && modified) status = statusOf([&] { return noteBody->ResyncItemBodies(); });
    WYItemBody* value = nullptr;
    if (status == 0 && resultLength != 0) {
        const MemLock lock(resultHandle);
        DWORD size = 0;
        // The result is its type word and the value; a block shorter than it says is refused.
        if (resultLength < 2 || !lock.get() || EngMemGetSize(resultHandle, &size) != NOERROR || size < resultLength) {
            status = WYERR_CORRUPT;
        } else {
            const WORD type = static_cast<WORD>(lock.get()[0] | (lock.get()[1] << 8));
            const unsigned long valueLength = resultLength - 2UL;
            if (valueLength != 0) value = makeResultBody(result->GetClassID(), type, lock.get() + 2, valueLength, &status);
        }
    }
    if (resultHandle) EngMemFree(resultHandle);
    if (status) return status;
    try {
        result->Assign(nullptr, value);
    } catch (...) {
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

// ---- Changes of compiled code -----------------------------------------------------------------

void WYFormulaBody::ReleaseCodeForChange() {
    // The engine rewrites the block in place and may move it: it must not be locked.
    if (Code) EngMemUnlock(CodeHandle);
    Code = nullptr;
    StopCompute();
}

// After a failure the engine has left the code as it was, but the body no longer counts it as
// usable; the block stays the body's, so Close frees it.
unsigned long WYFormulaBody::SettleChangedCode(STATUS changed) {
    DWORD length = 0;
    if (changed == NOERROR) changed = EngFormulaGetSize(CodeHandle, &length);
    if (changed != NOERROR) return changed;
    CodeLength = length;
    Code = static_cast<char*>(EngMemLock(CodeHandle));
    return 0;
}

unsigned long WYFormulaBody::AddResultItemName(const WYString& name) {
    if (!Code) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    ReleaseCodeForChange();
    const STATUS added =
        EngFormulaAddSummaryName(CodeHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()));
    return WYCheckStatus(SettleChangedCode(added));
}

unsigned long WYFormulaBody::AppendFormula(const WYFormulaBody* columnFormula) {
    if (!Code) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!columnFormula) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!columnFormula->Code) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    ReleaseCodeForChange();
    const STATUS merged = EngFormulaMergeColumn(columnFormula->CodeHandle, CodeHandle);
    return WYCheckStatus(SettleChangedCode(merged));
}

// ---- WYFormula --------------------------------------------------------------------------------

WYFormula::WYFormula() = default;

WYFormula::WYFormula(const WYFormula& other) : WYSmartPtr(other) {}

WYFormula::WYFormula(const WYString& text) { Init(text); }

WYFormula::WYFormula(const char* text) { Init(WYString(text)); }

WYFormula::WYFormula(const char* code, unsigned long length, int selection) {
    auto* body = new WYFormulaBody();
    const unsigned long status = body->TakeCode(code, length, selection);
    if (status) {
        delete body;
        wy::Throw(status);
    }
    WYSmartPtr::operator=(body);
}

WYFormula::~WYFormula() = default;

void WYFormula::Init(const WYString& text) {
    if (text.IsNull()) return;
    auto* body = new WYFormulaBody();
    const unsigned long status = body->CompileText(text, nullptr, nullptr, nullptr);
    if (status) {
        delete body;
        wy::Throw(status);
    }
    WYSmartPtr::operator=(body);
}

WYFormula& WYFormula::operator=(const WYFormula& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYFormula& WYFormula::operator=(const WYString& text) {
    // The status is thrown whatever the throw-all switch says.
    const unsigned long status = statusOf([&] { return SetText(text, nullptr, nullptr); });
    if (status) wy::Throw(status);
    return *this;
}

WYFormula& WYFormula::operator=(const char* text) { return *this = WYString(text); }

WYCLASSID WYFormula::GetClassID() const { return WYCLASSID_WYFORMULA; }

void WYFormula::PrepareToModify() {
    if (Body && Body->RefCount == 1) return;
    WYSmartPtr::operator=(new WYFormulaBody());
}

unsigned long WYFormula::SetText(const WYString& text, unsigned long* errorPosition, unsigned long* errorLength) {
    if (text.IsNull()) {
        DeleteBody();
        return 0;
    }
    // The text may belong to this formula's body, which the compile replaces.
    const WYString source(text);
    PrepareToModify();
    const unsigned long status = GetFormulaBody()->CompileText(source, nullptr, errorPosition, errorLength);
    if (status) DeleteBody();
    return WYCheckStatus(status);
}

unsigned long WYFormula::SetCode(const char* code, unsigned long length, int selection) {
    PrepareToModify();
    const unsigned long status = GetFormulaBody()->TakeCode(code, length, selection);
    if (status) DeleteBody();
    return WYCheckStatus(status);
}

unsigned long WYFormula::Evaluate(WYItem* result) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFormulaBody()->Evaluate(result, nullptr, nullptr);
}

unsigned long WYFormula::Evaluate(WYItem* result, const WYNote& note, unsigned short* flags) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFormulaBody()->Evaluate(result, &note, flags);
}

char* WYFormula::GetCode() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFormulaBody()->GetCode();
}

unsigned long WYFormula::GetCodeLength() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetFormulaBody()->GetCodeLength();
}

MEMHANDLE WYFormula::GetCodeHandle() const { return Body ? GetFormulaBody()->GetCodeHandle() : NULLHANDLE; }

WYString WYFormula::GetText() const { return Body ? GetFormulaBody()->GetText() : WYString(); }
