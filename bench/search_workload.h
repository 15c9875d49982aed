// The formula-search workload shared by the search benchmarks (engine and library level): a
// database of documents with a few fields, a selection formula of three field comparisons that
// picks one document in ten, and a clock for timing.
#pragma once

#include "npendrel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace searchbench {

// Form = "Memo" for one document in two, Amount >= 750 for one in four of those, Status is not
// "Closed" for four in five of those: one document in ten (exactly, for counts divisible by 40).
constexpr const char* kSelection = "SELECT Form = \"Memo\" & Amount >= 750 & Status != \"Closed\"";

inline int expectedMatches(int documents) {
    int n = 0;
    for (int i = 0; i < documents; ++i)
        if (i % 2 == 0 && (i / 2) % 4 == 3 && (i / 8) % 5 != 0) ++n;
    return n;
}

[[noreturn]] inline void fail(const char* what, STATUS status) {
    std::fprintf(stderr, "%s failed: status 0x%04X\n", what, static_cast<unsigned>(status));
    std::exit(1);
}

inline void check(const char* what, STATUS status) {
    if (status != NOERROR) fail(what, status);
}

// Compiled code in engine memory (the caller frees it with EngMemFree).
inline MEMHANDLE compile(const std::string& text) {
    MEMHANDLE code = NULLHANDLE;
    DWORD length = 0;
    check("EngFormulaCompile", EngFormulaCompile(nullptr, 0, text.data(), static_cast<WORD>(text.size()), &code,
                                                 &length, nullptr, nullptr, nullptr, nullptr, nullptr));
    return code;
}

// Fills an open database with the documents of the workload. The number field is written by a
// formula, as the engine offers no other way to write one.
inline void fill(DBHANDLE db, int documents) {
    MEMHANDLE amount = compile("FIELD Amount := @TextToNumber(AmountText)");
    DHANDLE ctx = NULLHANDLE;
    check("EngFormulaStartCompute", EngFormulaStartCompute(0, EngMemLock(amount), &ctx));
    EngMemUnlock(amount);
    const std::string body(200, 'x');
    for (int i = 0; i < documents; ++i) {
        NOTEHANDLE n = NULLHANDLE;
        check("EngNoteCreate", EngNoteCreate(db, &n));
        EngItemSetText(n, "Form", i % 2 == 0 ? "Memo" : "Reply", TEXT_NUL_TERMINATED);
        EngItemSetText(n, "Subject", ("Document " + std::to_string(i)).c_str(), TEXT_NUL_TERMINATED);
        EngItemSetText(n, "Status", (i / 8) % 5 == 0 ? "Closed" : "Open", TEXT_NUL_TERMINATED);
        EngItemSetText(n, "Body", body.c_str(), TEXT_NUL_TERMINATED);
        EngItemSetText(n, "AmountText", std::to_string(((i / 2) % 4) * 250).c_str(), TEXT_NUL_TERMINATED);
        MEMHANDLE result = NULLHANDLE;
        DWORD length = 0;
        check("EngFormulaEvaluate", EngFormulaEvaluate(ctx, n, &result, &length, nullptr, nullptr, nullptr));
        if (result) EngMemFree(result);
        EngItemDeleteByName(n, "AmountText", 10);
        check("EngNoteUpdate", EngNoteUpdate(n, 0));
        EngNoteClose(n);
    }
    EngFormulaStopCompute(ctx);
    EngMemFree(amount);
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs f `rounds` times and gives the fastest time in seconds.
template <class F>
double fastest(int rounds, F f) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        f();
        double t = secondsSince(start);
        if (t < best) best = t;
    }
    return best;
}

}  // namespace searchbench
