// Formula source text: compiles, and whatever compiles is rendered back into text that compiles
// to the same code; the code also evaluates (on no note) without fault.
#include "support.h"

#include <cstring>

namespace {

// Compiles text; the code's bytes, or false with the error place checked to lie in the text.
bool compile(const std::string& text, std::string* code) {
    MEMHANDLE handle = NULLHANDLE;
    DWORD length = 0;
    STATUS error = 0;
    WORD line = 0, column = 0, position = 0, errorLength = 0;
    // The length parameter is a WORD, so a text of 65,540 bytes would be passed as 4.
    STATUS st = EngFormulaCompile(nullptr, 0, text.data(), static_cast<WORD>(text.size()), &handle, &length, &error,
                                  &line, &column, &position, &errorLength);
    if (st != NOERROR) {
        FUZZ_CHECK(handle == NULLHANDLE, "no code on failure");
        // Other failure statuses return false with no check of the error place.
        if (st == ERR_FORMULA_COMPILE) {
            FUZZ_CHECK(error != 0 && line >= 1 && column >= 1, "an error has a place");
            // An error may reach the end of the text but not pass it: in a 10-byte text, position
            // 8 with length 2 passes and length 3 fails.
            FUZZ_CHECK(size_t(position) + errorLength <= text.size() || text.size() > 0xFFFF, "the place is in the text");
        }
        return false;
    }
    *code = fuzz::memText(handle, length);
    DWORD size = 0;
    // The engine works out the size from the block alone, so this must come before the block is
    // freed.
    FUZZ_CHECK(EngFormulaGetSize(handle, &size) == NOERROR && size == length, "the code knows its size");
    EngMemFree(handle);
    return true;
}

std::string decompile(const std::string& code) {
    MEMHANDLE block = fuzz::memOf(code);
    const void* p = EngMemLock(block);
    MEMHANDLE text = NULLHANDLE;
    DWORD length = 0;
    STATUS st = EngFormulaDecompile(p, FALSE, &text, &length);
    EngMemUnlock(block);
    EngMemFree(block);
    FUZZ_CHECK(st == NOERROR, "code the engine made decompiles: status " + std::to_string(st));
    std::string s = fuzz::memText(text, length);
    EngMemFree(text);
    return s;
}

void evaluate(const std::string& code) {
    MEMHANDLE block = fuzz::memOf(code);
    DHANDLE context = NULLHANDLE;
    // The block is unlocked and freed before evaluation, so the context has to work without the
    // caller's copy of the code.
    STATUS st = EngFormulaStartCompute(0, EngMemLock(block), &context);
    EngMemUnlock(block);
    EngMemFree(block);
    FUZZ_CHECK(st == NOERROR, "code the engine made starts");
    MEMHANDLE result = NULLHANDLE;
    DWORD length = 0;
    BOOL matches, remove, modified;
    // A formula may fail to evaluate without a note, so a bad status is accepted; the context is
    // stopped either way.
    if (EngFormulaEvaluate(context, NULLHANDLE, &result, &length, &matches, &remove, &modified) == NOERROR && result) {
        FUZZ_CHECK(length >= 2, "a result has its type word");
        EngMemFree(result);
    }
    EngFormulaStopCompute(context);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // 65,535 is the longest text whose length a WORD holds; 65,536 would become 0.
    if (size > 0xFFFF) return 0;
    fuzz::NoLeaks noLeaks;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string code;
    if (!compile(text, &code)) return 0;
    const std::string rendered = decompile(code);
    std::string again;
    FUZZ_CHECK(compile(rendered, &again), "the rendered text compiles: " + rendered);
    // The code is compared, not the source, because rendered text may differ from what was typed.
    FUZZ_CHECK(again == code, "the rendered text compiles to the same code: " + rendered);
    // Both codes are equal by now, so this checks that the same bytes render the same text twice.
    FUZZ_CHECK(decompile(again) == rendered, "rendering is stable");
    evaluate(code);
    return 0;
}
