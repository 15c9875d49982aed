// View and folder design notes as the library writes them ("$ViewFormat" with its columns,
// "$Collation" with one key per sorted column, "$Formula" with the selection and the columns as
// result names), for the engine's tests and benchmarks.
#pragma once

#include "npendrel.h"

#include <string>
#include <vector>

namespace viewdesign {

struct Column {
    std::string name;  // item shown (and internal name)
    bool sorted = false;
    bool categorized = false;
    bool descending = false;
};

inline void put16(std::string* b, size_t v) {
    b->push_back(static_cast<char>(v & 0xFF));
    b->push_back(static_cast<char>((v >> 8) & 0xFF));
}

// "$ViewFormat" (without its type word): the table format, one record per column, the names.
inline std::string viewFormat(const std::vector<Column>& columns, bool hierarchy) {
    std::string format;
    format.push_back(1);
    format.push_back(0);
    put16(&format, columns.size());
    put16(&format, 0);
    put16(&format, hierarchy ? 0x0008 : 0x000A);
    put16(&format, 0);
    for (const Column& c : columns) {
        put16(&format, 0x4356);
        put16(&format, (c.sorted ? 1 : 0) | (c.categorized ? 2 : 0) | (c.descending ? 4 : 0) | 0xC000);
        put16(&format, c.name.size());
        put16(&format, 0);
        put16(&format, 0);
        put16(&format, 0);
        format.append(16, '\0');
        put16(&format, 2);
        put16(&format, 0);
    }
    for (const Column& c : columns) format += c.name;
    return format;
}

// "$Collation" (without its type word): one case- and accent-insensitive key per sorted or
// categorised column; empty when there is none.
inline std::string collation(const std::vector<Column>& columns) {
    std::string descriptors, names;
    size_t keys = 0;
    for (const Column& c : columns) {
        if (!c.sorted && !c.categorized) continue;
        ++keys;
        descriptors.push_back(static_cast<char>((c.descending ? 1 : 0) | 2 | 4));
        descriptors.push_back(0x66);
        descriptors.push_back(c.categorized ? 7 : 0);
        put16(&descriptors, names.size());
        put16(&descriptors, c.name.size());
        names += c.name;
    }
    if (keys == 0) return {};
    std::string out;
    put16(&out, 6 + descriptors.size() + names.size());
    put16(&out, keys);
    out.push_back(0);
    out.push_back(0x44);
    return out + descriptors + names;
}

// Stores a view (or, with folder, a folder) design note; *id receives its note ID. The first
// failing engine call's status is the result.
inline STATUS saveView(DBHANDLE db, const std::string& title, const std::vector<Column>& columns,
                       const std::string& selection, bool hierarchy, bool folder, NOTEID* id) {
    NOTEHANDLE n = NULLHANDLE;
    STATUS st = EngNoteCreate(db, &n);
    if (st) return st;
    auto step = [&](STATUS s) {
        if (st == NOERROR) st = s;
        return st == NOERROR;
    };
    WORD cls = NOTE_CLASS_VIEW;
    step(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &cls));
    step(EngItemSetText(n, "$TITLE", title.c_str(), TEXT_NUL_TERMINATED));
    if (folder) step(EngItemSetText(n, "$Flags", "F3", TEXT_NUL_TERMINATED));
    const std::string format = viewFormat(columns, hierarchy);
    step(EngItemAppend(n, ITEM_SUMMARY | 1, "$ViewFormat", 11, TYPE_VIEW_FORMAT, format.data(),
                       static_cast<DWORD>(format.size())));
    const std::string keys = collation(columns);
    if (!keys.empty())
        step(EngItemAppend(n, ITEM_SUMMARY, "$Collation", 10, TYPE_COLLATION, keys.data(),
                           static_cast<DWORD>(keys.size())));
    MEMHANDLE code = NULLHANDLE;
    DWORD length = 0;
    if (step(EngFormulaCompile(nullptr, 0, selection.c_str(), static_cast<WORD>(selection.size()), &code, &length,
                               nullptr, nullptr, nullptr, nullptr, nullptr))) {
        for (const Column& c : columns)
            step(EngFormulaAddSummaryName(code, c.name.c_str(), static_cast<WORD>(c.name.size())));
        if (hierarchy) step(EngFormulaAddSummaryName(code, "$REF", 4));
        step(EngFormulaGetSize(code, &length));
        step(EngItemAppend(n, ITEM_SUMMARY | 1, "$Formula", 8, TYPE_FORMULA, EngMemLock(code), length));
        EngMemUnlock(code);
        EngMemFree(code);
    }
    step(EngNoteUpdate(n, 0));
    step(EngNoteReadHeader(n, NOTE_MEMBER_ID, id));
    EngNoteClose(n);
    return st;
}

}  // namespace viewdesign
