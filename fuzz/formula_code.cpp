// Compiled formula code from outside (a view's or an agent's stored formula): the engine checks
// every block before it reads it. Code it accepts renders as text that compiles again, and it
// evaluates on a note without fault; summary names and column merges keep it sound.
#include "support.h"

namespace {

NOTEHANDLE g_note = NULLHANDLE;  // an open document of the base database

std::string decompiled(const void* code, STATUS* st) {
    MEMHANDLE text = NULLHANDLE;
    DWORD length = 0;
    *st = EngFormulaDecompile(code, FALSE, &text, &length);
    if (*st != NOERROR) {
        FUZZ_CHECK(text == NULLHANDLE, "no text on failure");
        return {};
    }
    std::string s = fuzz::memText(text, length);
    EngMemFree(text);
    return s;
}

// Evaluates on a copy of the document (field assignments change the note), or on no note.
void evaluate(const void* code, bool onNote) {
    NOTEHANDLE note = NULLHANDLE;
    if (onNote && EngNoteDuplicate(g_note, &note) != NOERROR) fuzz::fail("EngNoteDuplicate");
    DHANDLE context = NULLHANDLE;
    if (EngFormulaStartCompute(0, code, &context) != NOERROR) {
        if (note) EngNoteClose(note);
        return;
    }
    MEMHANDLE result = NULLHANDLE;
    DWORD length = 0;
    if (EngFormulaEvaluate(context, note, &result, &length, nullptr, nullptr, nullptr) == NOERROR && result) {
        DWORD size = 0;
        FUZZ_CHECK(EngMemGetSize(result, &size) == NOERROR && size == length && length >= 2, "result length");
        EngMemFree(result);
    }
    EngFormulaStopCompute(context);
    if (note) EngNoteClose(note);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    DBHANDLE db;
    if (EngDbOpen("base.qsf", &db) != NOERROR) fuzz::fail("open base.qsf");
    if (EngNoteOpen(db, 2, 0, &g_note) != NOERROR) fuzz::fail("open a document");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::NoLeaks noLeaks;
    fuzz::Input in(data, size);
    const uint8_t op = in.u8();
    const std::string bytes = in.rest();
    MEMHANDLE block = fuzz::memOf(bytes);
    void* code = EngMemLock(block);
    STATUS st;
    const std::string text = decompiled(code, &st);
    DWORD length = 0;
    const STATUS sized = EngFormulaGetSize(block, &length);
    FUZZ_CHECK((st == NOERROR) == (sized == NOERROR), "decompiling and sizing agree on the code");
    if (st == NOERROR) {
        // Code the engine accepts says what it is: its text compiles again.
        MEMHANDLE again = NULLHANDLE;
        DWORD againLength = 0;
        STATUS compiled = EngFormulaCompile(nullptr, 0, text.data(), static_cast<WORD>(text.size()), &again,
                                            &againLength, nullptr, nullptr, nullptr, nullptr, nullptr);
        FUZZ_CHECK(compiled == NOERROR || text.size() > 0xFFFF, "accepted code renders as formula text: " + text);
        if (again) {
            STATUS st2;
            FUZZ_CHECK(decompiled(EngMemLock(again), &st2) == text, "its text renders the same again");
            EngMemUnlock(again);
            EngMemFree(again);
        }
        evaluate(code, op & 1);
    } else {
        DHANDLE context = NULLHANDLE;
        FUZZ_CHECK(EngFormulaStartCompute(0, code, &context) != NOERROR && context == NULLHANDLE,
                   "refused code does not start");
    }
    EngMemUnlock(block);
    if (op & 2) {
        // Changes to the code block: a summary name, and a merge with a column formula.
        const char name[] = "Subject";
        if (EngFormulaAddSummaryName(block, name, sizeof name - 1) == NOERROR) {
            STATUS again;
            decompiled(EngMemLock(block), &again);
            EngMemUnlock(block);
            FUZZ_CHECK(again == NOERROR, "code stays sound after a summary name");
        }
        MEMHANDLE column = NULLHANDLE;
        DWORD columnLength = 0;
        if (EngFormulaCompile("Total", 5, "Amount * 2", 10, &column, &columnLength, nullptr, nullptr, nullptr, nullptr,
                              nullptr) == NOERROR) {
            if (EngFormulaMergeColumn(column, block) == NOERROR) {
                STATUS again;
                decompiled(EngMemLock(block), &again);
                EngMemUnlock(block);
                FUZZ_CHECK(again == NOERROR, "code stays sound after a merge");
                evaluate(EngMemLock(block), true);
                EngMemUnlock(block);
            }
            EngFormulaMergeColumn(block, column);  // the fuzzed code as the column
            EngMemFree(column);
        }
    }
    EngMemFree(block);
    return 0;
}
