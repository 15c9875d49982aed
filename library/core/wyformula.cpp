// Compiled formulas: compiling text into code and code back into text through the engine, and
// the two changes of compiled code that view designs make (result item names, merged column
// formulas). Evaluating the code, whose result is an item, belongs to the note folder.
#include "wycoreint.h"
#include "wyformula.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Compiled code and texts are engine blocks with 32-bit lengths.
constexpr unsigned long kMax32 = 0xFFFFFFFFUL;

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

unsigned long WYFormulaBody::StopCompute() {
    if (ComputeContext == NULLHANDLE) return 0;
    const DHANDLE context = ComputeContext;
    ComputeContext = NULLHANDLE;
    return EngFormulaStopCompute(context);
}

// The code handle is freed also when a failed change left the body without usable code: the
// block is still the body's, and nothing else frees it. Everything is released whatever the
// engine answers; its first failure is the result.
unsigned long WYFormulaBody::Close() {
    unsigned long status = StopCompute();
    if (CodeHandle != NULLHANDLE) {
        if (Code) status = wy::FirstFailure(status, EngMemUnlock(CodeHandle));
        Code = nullptr;
        status = wy::FirstFailure(status, EngMemFree(CodeHandle));
        CodeHandle = NULLHANDLE;
    }
    Code = nullptr;
    CodeLength = 0;
    // Dropping the text allocates nothing, so that the final sweep can close the body.
    Text.DeleteBody();
    return status;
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
    auto* address = static_cast<char*>(EngMemLock(code));
    if (!address) {
        wy::Unreported(EngMemFree(code));
        return WYERR_CORRUPT;
    }
    // The new code stands; a failure to let the old code go is still reported.
    const unsigned long closed = Close();
    CodeHandle = code;
    CodeLength = codeLength;
    Code = address;
    Text = source;
    return closed;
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
    if (!address) {
        wy::Unreported(EngMemFree(handle));
        return WYERR_CORRUPT;
    }
    // Every failure from here gives both blocks back; the first failure is the result.
    const auto dropCode = [&](unsigned long failure) {
        wy::Unreported(EngMemUnlock(handle));
        wy::Unreported(EngMemFree(handle));
        return failure;
    };
    std::memcpy(address, code, length);
    MEMHANDLE textHandle = NULLHANDLE;
    DWORD textLength = 0;
    engine = EngFormulaDecompile(address, selection ? TRUE : FALSE, &textHandle, &textLength);
    if (engine != NOERROR) {
        if (textHandle) wy::Unreported(EngMemFree(textHandle));
        return dropCode(engine);
    }
    WYString text;
    unsigned long status = 0;
    {
        const wy::MemLock lock(textHandle);
        DWORD size = 0;
        if (textLength != 0 && (!lock.get() || EngMemGetSize(textHandle, &size) != NOERROR || size < textLength))
            status = WYERR_CORRUPT;
        else if (textLength != 0)
            status = wy::StatusOrThrown([&] {
                text = WYString(reinterpret_cast<const int*>(lock.get()), textLength);
                return 0UL;
            });
    }
    if (textHandle) status = wy::FirstFailure(status, EngMemFree(textHandle));
    if (status) return dropCode(status);
    // The new code stands; a failure to let the old code go is still reported.
    const unsigned long closed = Close();
    CodeHandle = handle;
    CodeLength = static_cast<std::uint32_t>(length);
    Code = address;
    Text = text;
    return closed;
}

// ---- Changes of compiled code -----------------------------------------------------------------

unsigned long WYFormulaBody::ReleaseCodeForChange() {
    // The engine rewrites the block in place and may move it: it must not be locked.
    const unsigned long unlocked = Code ? EngMemUnlock(CodeHandle) : 0;
    Code = nullptr;
    return wy::FirstFailure(unlocked, StopCompute());
}

// After a failure the engine has left the code as it was, but the body no longer counts it as
// usable; the block stays the body's, so Close frees it.
unsigned long WYFormulaBody::SettleChangedCode(STATUS changed) {
    DWORD length = 0;
    if (changed == NOERROR) changed = EngFormulaGetSize(CodeHandle, &length);
    if (changed != NOERROR) return changed;
    auto* address = static_cast<char*>(EngMemLock(CodeHandle));
    if (!address) return WYERR_CORRUPT;
    CodeLength = length;
    Code = address;
    return 0;
}

unsigned long WYFormulaBody::AddResultItemName(const WYString& name) {
    if (!Code) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    const unsigned long released = ReleaseCodeForChange();
    const STATUS added =
        released ? NOERROR : EngFormulaAddSummaryName(CodeHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()));
    return WYCheckStatus(wy::FirstFailure(released, SettleChangedCode(added)));
}

unsigned long WYFormulaBody::AppendFormula(const WYFormulaBody* columnFormula) {
    if (!Code) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!columnFormula) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!columnFormula->Code) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    const unsigned long released = ReleaseCodeForChange();
    const STATUS merged = released ? NOERROR : EngFormulaMergeColumn(columnFormula->CodeHandle, CodeHandle);
    return WYCheckStatus(wy::FirstFailure(released, SettleChangedCode(merged)));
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
    const unsigned long status = wy::StatusOrThrown([&] { return SetText(text, nullptr, nullptr); });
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
