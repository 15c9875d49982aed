// Helpers for tests that store and read note records through the engine: the throw-all switch
// for a scope, stored words and text lists, and raw items written and read back.
#pragma once

#include "wycommon.h"
#include "npendrel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Turns the throw-all switch on for the scope.
class ThrowAll {
public:
    ThrowAll() { WYSetThrowAllErrors(1); }
    ~ThrowAll() { WYSetThrowAllErrors(0); }
};

inline std::string word(unsigned w) { return std::string{char(w & 0xFF), char((w >> 8) & 0xFF)}; }

inline unsigned wordAt(const std::string& bytes, std::size_t at) {
    return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// A text list value after its type word: {count, lengths, texts}.
inline std::string listBytes(const std::vector<std::string>& texts) {
    std::string b = word(static_cast<unsigned>(texts.size()));
    for (const auto& t : texts) b += word(static_cast<unsigned>(t.size()));
    for (const auto& t : texts) b += t;
    return b;
}

// A "$FieldFormula" value: kind, field name and the compiled formula.
inline std::string fieldFormula(BYTE kind, const std::string& name, const std::string& formula) {
    MEMHANDLE code = NULLHANDLE;
    DWORD length = 0;
    EXPECT_EQ(EngFormulaCompile(nullptr, 0, formula.data(), static_cast<WORD>(formula.size()), &code, &length,
                                nullptr, nullptr, nullptr, nullptr, nullptr),
              0)
        << formula;
    std::string value = word(TYPE_FIELD_FORMULA) + std::string(1, char(kind)) + std::string(1, '\0') +
                        word(static_cast<unsigned>(name.size())) + name;
    value.append(static_cast<const char*>(EngMemLock(code)), length);
    EngMemUnlock(code);
    EngMemFree(code);
    return value;
}

// Raw item bytes: name, flags and the whole value (type word first).
struct RawItem {
    std::string name;
    WORD flags;
    std::string value;
};

namespace wytest {

// Stores a note record of the class with the items through the engine; its note ID.
inline NOTEID storeNote(DBHANDLE db, WORD noteClass, const std::vector<RawItem>& items) {
    NOTEHANDLE n = NULLHANDLE;
    EXPECT_EQ(EngNoteCreate(db, &n), 0);
    EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &noteClass), 0);
    for (const RawItem& item : items) {
        const WORD type = static_cast<WORD>(wordAt(item.value, 0));
        EXPECT_EQ(EngItemAppend(n, item.flags, item.name.data(), static_cast<WORD>(item.name.size()), type,
                                item.value.data() + 2, static_cast<DWORD>(item.value.size() - 2)),
                  0)
            << item.name;
    }
    EXPECT_EQ(EngNoteUpdate(n, 0), 0);
    NOTEID id = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
    EXPECT_EQ(EngNoteClose(n), 0);
    return id;
}

// Calls f(name, flags, value) for each stored item of a note record, read through the engine,
// in stored order; value is the whole value with its type word.
template <class F>
void forEachStoredItem(DBHANDLE db, NOTEID id, F f) {
    NOTEHANDLE n = NULLHANDLE;
    EXPECT_EQ(EngNoteOpen(db, id, 0, &n), 0);
    BLOCKID item{}, value{};
    DWORD length = 0;
    for (STATUS st = EngItemFind(n, nullptr, 0, &item, nullptr, &value, &length); st == 0;
         st = EngItemFindNext(n, item, nullptr, 0, &item, nullptr, &value, &length)) {
        char name[ITEM_NAME_SIZE];
        WORD nameLength = 0;
        WORD flags = 0;
        EngItemQuery(n, item, name, sizeof name, &nameLength, &flags, nullptr, nullptr, nullptr);
        auto* p = static_cast<const char*>(EngMemLock(value.pool));
        f(std::string(name, nameLength), flags, std::string(p + value.block, length));
        EngMemUnlock(value.pool);
    }
    EngNoteClose(n);
}

// The stored items of a note record, read through the engine: name and whole value.
inline std::vector<std::pair<std::string, std::string>> readStoredItems(DBHANDLE db, NOTEID id) {
    std::vector<std::pair<std::string, std::string>> items;
    forEachStoredItem(db, id, [&](std::string name, WORD, std::string value) {
        items.emplace_back(std::move(name), std::move(value));
    });
    return items;
}

// The stored value of the first item of the name ("" when there is none).
inline std::string readStoredValue(DBHANDLE db, NOTEID id, const std::string& name) {
    for (const auto& item : readStoredItems(db, id))
        if (item.first == name) return item.second;
    return std::string();
}

}  // namespace wytest
