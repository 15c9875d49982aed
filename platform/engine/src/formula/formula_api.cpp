// Exported formula functions: compile, decompile, code size, summary names, column merging and
// evaluation contexts.
#include "formula.h"

#include <cstring>

using namespace eng::formula;

namespace eng {
namespace {

// Exposes compiled formulas to C callers as engine memory handles and raw code addresses. Each
// entry point clears the outputs it was given, checks its arguments, parses the code block and
// then works on the decoded copy. The two editing calls, for summary names and column merging,
// decode a block, change the in-memory form, re-encode all of it and write it back under the same
// handle. Evaluation needs a context: start decodes the program once into this struct, evaluate
// can then run it repeatedly against different notes, and stop removes the handle.
struct ComputeContext : Object {
    Code code;
    Program program;
};

// Saturates instead of wrapping, so a position of 70000 is reported as 65535 and not as 4464.
WORD clampWord(uint32_t v) { return static_cast<WORD>(v > 0xFFFF ? 0xFFFF : v); }

// Replaces the code held in a block with new bytes, growing the block when needed.
STATUS writeCode(MemBlock* block, const std::vector<uint8_t>& bytes) {
    // Shorter code leaves the block at its old size with stale bytes after the new end. That is
    // harmless to readers, because parsing stops at the total length stored in the header.
    if (bytes.size() > block->size) {
        STATUS st = reallocMem(block, static_cast<DWORD>(bytes.size()));
        if (st != NOERROR) return st;
    }
    // The data pointer is read from the block only after the resize, which may have moved the
    // memory. If the resize fails, nothing has been copied yet.
    std::memcpy(block->data, bytes.data(), bytes.size());
    return NOERROR;
}

STATUS codeOf(MEMHANDLE handle, MemBlock** block, Code* code) {
    *block = findMem(handle);
    // On success the decoded code owns copies of its names and program bytes, so callers may
    // resize the block while still using it.
    if (!*block) return ERR_BAD_HANDLE;
    return parseCode((*block)->data, (*block)->size, code);
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngFormulaCompile(const char* columnName, WORD columnNameLength, const char* text,
                         WORD textLength, MEMHANDLE* code, DWORD* codeLength, STATUS* compileError,
                         WORD* errorLine, WORD* errorColumn, WORD* errorPosition, WORD* errorLength) try {
    ENG_ENTRY("EngFormulaCompile");
    // The error details are optional and are cleared before any check, so they read as zero on
    // every result except ERR_FORMULA_COMPILE.
    if (compileError) *compileError = 0;
    if (errorLine) *errorLine = 0;
    if (errorColumn) *errorColumn = 0;
    if (errorPosition) *errorPosition = 0;
    if (errorLength) *errorLength = 0;
    // A null text is accepted only with length 0, which compiles as an empty formula text.
    if (!code || !codeLength || (!text && textLength)) return ERR_BAD_PARAM;
    *code = NULLHANDLE;
    *codeLength = 0;
    std::string_view name = columnName ? std::string_view(columnName, columnNameLength) : std::string_view();
    std::vector<uint8_t> bytes;
    CompileError error;
    STATUS st = compile(name, std::string_view(text ? text : "", textLength), &bytes, &error);
    if (st == ERR_FORMULA_COMPILE) {
        if (compileError) *compileError = error.status;
        if (errorLine) *errorLine = eng::clampWord(error.line);
        if (errorColumn) *errorColumn = eng::clampWord(error.column);
        if (errorPosition) *errorPosition = eng::clampWord(error.position);
        if (errorLength) *errorLength = eng::clampWord(error.length);
        return st;
    }
    if (st != NOERROR) return st;
    st = eng::newMem(0, bytes.data(), static_cast<DWORD>(bytes.size()), code);
    if (st == NOERROR) *codeLength = static_cast<DWORD>(bytes.size());
    return st;
} ENG_CATCH

STATUS EngFormulaDecompile(const void* code, BOOL selection, MEMHANDLE* text, DWORD* textLength) try {
    ENG_ENTRY("EngFormulaDecompile");
    (void)selection;
    if (!code || !text || !textLength) return ERR_BAD_PARAM;
    *text = NULLHANDLE;
    *textLength = 0;
    Code c;
    Program program;
    STATUS st = parseCodeAt(code, &c, &program);
    if (st != NOERROR) return st;
    std::string s = print(program);
    // Keeps the cast to DWORD below from truncating the length.
    if (s.size() > 0xFFFFFFF0u) return ERR_FORMULA_TOO_LARGE;
    st = eng::newMem(0, s.data(), static_cast<DWORD>(s.size()), text);
    if (st == NOERROR) *textLength = static_cast<DWORD>(s.size());
    return st;
} ENG_CATCH

STATUS EngFormulaGetSize(MEMHANDLE code, DWORD* length) try {
    ENG_ENTRY("EngFormulaGetSize");
    if (length) *length = 0;
    eng::MemBlock* block = eng::findMem(code);
    if (!block) return ERR_BAD_HANDLE;
    if (!length) return ERR_BAD_PARAM;
    Code c;
    // The whole block is parsed before the length at offset 8 is reported. That value is the
    // length of the code itself, which can be smaller than the memory block holding it.
    STATUS st = parseCode(block->data, block->size, &c);
    if (st != NOERROR) return st;
    *length = eng::readDword(block->data + 8);
    return NOERROR;
} ENG_CATCH

STATUS EngFormulaAddSummaryName(MEMHANDLE code, const char* name, WORD nameLength) try {
    ENG_ENTRY("EngFormulaAddSummaryName");
    eng::MemBlock* block;
    Code c;
    STATUS st = eng::codeOf(code, &block, &c);
    if (st != NOERROR) return st;
    if (!name || nameLength == 0) return ERR_BAD_PARAM;
    std::string_view n(name, nameLength);
    // Adding a name that is already present succeeds and leaves the block untouched.
    for (const std::string& s : c.summaryNames)
        if (eng::sameItemName(s, n)) return NOERROR;
    c.summaryNames.emplace_back(n);
    std::vector<uint8_t> bytes;
    st = buildCode(c, &bytes);
    if (st != NOERROR) return st;
    return eng::writeCode(block, bytes);
} ENG_CATCH

STATUS EngFormulaMergeColumn(MEMHANDLE columnCode, MEMHANDLE selectionCode) try {
    ENG_ENTRY("EngFormulaMergeColumn");
    eng::MemBlock* columnBlock;
    eng::MemBlock* block;
    Code column, selection;
    STATUS st = eng::codeOf(columnCode, &columnBlock, &column);
    if (st != NOERROR) return st;
    st = eng::codeOf(selectionCode, &block, &selection);
    if (st != NOERROR) return st;
    // parseBlock refuses a merged column that has merges of its own, so accepting one here would
    // produce code that can't be read back.
    if (!column.merged.empty()) return ERR_BAD_PARAM;  // merges do not nest
    bool replaced = false;
    // A named column replaces the merged entry of the same name and keeps its place in the order.
    // A column without a name is always appended.
    if (!column.columnName.empty()) {
        for (Code& m : selection.merged) {
            if (eng::sameItemName(m.columnName, column.columnName)) {
                m = column;
                replaced = true;
                break;
            }
        }
    }
    // Moving is fine here because the column is not used again once it has been appended.
    if (!replaced) selection.merged.push_back(std::move(column));
    std::vector<uint8_t> bytes;
    st = buildCode(selection, &bytes);
    if (st != NOERROR) return st;
    return eng::writeCode(block, bytes);
} ENG_CATCH

STATUS EngFormulaStartCompute(DWORD reserved, const void* code, DHANDLE* context) try {
    ENG_ENTRY("EngFormulaStartCompute");
    (void)reserved;
    if (context) *context = NULLHANDLE;
    if (!code || !context) return ERR_BAD_PARAM;
    auto cc = std::make_unique<eng::ComputeContext>();
    // Both parts are decoded into memory the context owns, so evaluation doesn't depend on the
    // caller's code block.
    STATUS st = parseCodeAt(code, &cc->code, &cc->program);
    if (st != NOERROR) return st;
    DHANDLE h = eng::addHandle(eng::Kind::ComputeContext, std::move(cc));
    if (h == NULLHANDLE) return ERR_MEMORY;
    *context = h;
    return NOERROR;
} ENG_CATCH

STATUS EngFormulaEvaluate(DHANDLE context, NOTEHANDLE note, MEMHANDLE* result, DWORD* resultLength,
                          BOOL* matches, BOOL* shouldDelete, BOOL* modified) try {
    ENG_ENTRY("EngFormulaEvaluate");
    if (result) *result = NULLHANDLE;
    if (resultLength) *resultLength = 0;
    if (matches) *matches = FALSE;
    if (shouldDelete) *shouldDelete = FALSE;
    if (modified) *modified = FALSE;
    auto* cc = eng::find<eng::ComputeContext>(context, eng::Kind::ComputeContext);
    if (!cc) return ERR_BAD_HANDLE;
    // The result handle and its length are required even for formulas that yield no value; the
    // three flags may be null.
    if (!result || !resultLength) return ERR_BAD_PARAM;
    std::unique_ptr<FormulaContext> ctx;
    if (note == NULLHANDLE) {
        ctx = std::make_unique<NoNoteContext>();
    } else {
        STATUS st = makeNoteContext(note, &ctx);
        if (st != NOERROR) return st;
    }
    EvalResult r;
    STATUS st = evaluate(cc->program, *ctx, &r);
    if (st != NOERROR) return st;
    // Holds the encoded result until all fallible steps are done, so a failed commit doesn't hand
    // the caller a block along with an error.
    eng::HandleGuard block;
    DWORD blockLength = 0;
    if (r.hasValue) {
        std::vector<uint8_t> bytes;
        st = encodeValue(r.value, &bytes);
        if (st != NOERROR) return st;
        st = eng::newMem(0, bytes.data(), static_cast<DWORD>(bytes.size()), block.out());
        if (st != NOERROR) return st;
        blockLength = static_cast<DWORD>(bytes.size());
    }
    // Field assignments reach the note only when everything else succeeded.
    if (r.modified && (st = ctx->commit()) != NOERROR) return st;
    *result = block.release();
    *resultLength = blockLength;
    // The flags are set after the commit, so a failed evaluation or commit leaves them FALSE.
    if (matches) *matches = r.matches ? TRUE : FALSE;
    if (shouldDelete) *shouldDelete = r.shouldDelete ? TRUE : FALSE;
    if (modified) *modified = r.modified ? TRUE : FALSE;
    return NOERROR;
} ENG_CATCH

STATUS EngFormulaStopCompute(DHANDLE context) try {
    ENG_ENTRY("EngFormulaStopCompute");
    // The kind is checked first, so a handle to some other object is not removed by mistake.
    if (!eng::find<eng::ComputeContext>(context, eng::Kind::ComputeContext)) return ERR_BAD_HANDLE;
    eng::removeHandle(context);
    return NOERROR;
} ENG_CATCH

}  // extern "C"
