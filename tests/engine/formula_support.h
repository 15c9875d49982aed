// Helpers of the formula tests: compile through the engine interface, render values in formula
// notation, evaluate without a note.
#pragma once

#include "formula.h"
#include "npendrel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace ftest {

// A compiled formula in engine memory, freed with the object.
struct Compiled {
    // The status is what the compile call returns; error and the fields after it are filled in by
    // the call to describe a formula it could not compile.
    STATUS status = 0;
    MEMHANDLE code = NULLHANDLE;
    DWORD length = 0;
    STATUS error = 0;
    WORD line = 0, column = 0, position = 0, errorLength = 0;

    // The text is passed with its length as a WORD, so it must stay within 65535 bytes. Without a
    // column name the call gets null and length 0.
    explicit Compiled(const std::string& text, const char* columnName = nullptr) {
        status = EngFormulaCompile(columnName, static_cast<WORD>(columnName ? std::strlen(columnName) : 0),
                                   text.data(), static_cast<WORD>(text.size()), &code, &length, &error,
                                   &line, &column, &position, &errorLength);
    }
    ~Compiled() {
        if (code) EngMemFree(code);
    }
    // A copy would hold the same handle, and both destructors would free it.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    // Copies the code out, so the bytes remain usable after this object has freed its memory. Call
    // it only when the compile succeeded.
    std::vector<uint8_t> bytes() const {
        DWORD size = 0;
        EngFormulaGetSize(code, &size);
        const auto* p = static_cast<const uint8_t*>(EngMemLock(code));
        std::vector<uint8_t> out(p, p + size);
        EngMemUnlock(code);
        return out;
    }
};

// Escapes quotes and backslashes and writes a newline as \n, so a"b becomes "a\"b" and each value
// stays on one line.
inline std::string renderText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

inline std::string renderNumber(double d) {
    std::ostringstream os;
    // 15 digits hide binary rounding: 0.1 prints as 0.1, where 17 digits would give
    // 0.10000000000000001.
    os.precision(15);
    os << d;
    return os.str();
}

// A value in formula notation: "a" : "b", 1 : 2, [2026-12-31]; ranges as lo~hi.
inline std::string render(const eng::formula::Value& v) {
    using eng::formula::ValueType;
    // Single values come before ranges, whatever their order in the formula.
    std::vector<std::string> parts;
    switch (v.type) {
    case ValueType::Text:
        for (const auto& t : v.texts) parts.push_back(renderText(t));
        break;
    case ValueType::Number:
        for (double d : v.numbers) parts.push_back(renderNumber(d));
        for (const auto& r : v.numberRanges) parts.push_back(renderNumber(r.first) + "~" + renderNumber(r.second));
        break;
    case ValueType::Time:
        for (const auto& t : v.times) parts.push_back("[" + eng::ftime::literalText(t, true) + "]");
        for (const auto& r : v.timeRanges)
            parts.push_back("[" + eng::ftime::literalText(r.Lower, true) + "]~[" + eng::ftime::literalText(r.Upper, true) + "]");
        break;
    }
    // No elements at all, unlike one empty text, which renders as "".
    if (parts.empty()) return "(empty)";
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? " : " : "") + parts[i];
    return out;
}

// The type and value mean something only when hasValue is true.
struct Evaluation {
    STATUS status = 0;
    bool hasValue = false;
    WORD type = 0;
    std::string value;  // rendered
    BOOL matches = FALSE, shouldDelete = FALSE, modified = FALSE;
};

// Compiles and evaluates through the engine interface, without a note.
inline Evaluation evaluateText(const std::string& text) {
    Evaluation e;
    Compiled c(text);
    // A compile error is reported through the same status as an evaluation error, so a test can
    // check either in one place.
    if (c.status != 0) {
        e.status = c.status;
        return e;
    }
    void* code = EngMemLock(c.code);
    DHANDLE ctx = 0;
    e.status = EngFormulaStartCompute(0, code, &ctx);
    // The code is locked only while the context is being started; the evaluation runs with it
    // unlocked.
    EngMemUnlock(c.code);
    if (e.status != 0) return e;
    MEMHANDLE result = 0;
    DWORD length = 0;
    e.status = EngFormulaEvaluate(ctx, 0, &result, &length, &e.matches, &e.shouldDelete, &e.modified);
    // Comes before any look at the status, so the context is released after a failed evaluation
    // too. The result block is separate and is read afterwards.
    EngFormulaStopCompute(ctx);
    if (result) {
        const auto* p = static_cast<const uint8_t*>(EngMemLock(result));
        EXPECT_GE(length, 2u);
        std::memcpy(&e.type, p, 2);
        eng::formula::Value v;
        // Skips the two type bytes; the rest is decoded by its type.
        EXPECT_EQ(eng::formula::valueFromItem(e.type, p + 2, length - 2, &v), 0);
        e.value = render(v);
        e.hasValue = true;
        EngMemUnlock(result);
        EngMemFree(result);
    }
    return e;
}

}  // namespace ftest
