// Shared set-up of the view tests: a started session over a private data directory with one
// open database, design notes stored through the engine (so that tests can store designs the
// library would not write), documents made through the library, and readers of stored items.
#pragma once

#include "wyapi20.h"
#include "wylibtest.h"
#include "wytest.h"
#include "wyviewint.h"
#include "npendrel.h"
#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using wytest::bytesOf;
using wytest::thrown;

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

// Raw item bytes: name, flags and the whole value (type word first).
struct RawItem {
    std::string name;
    WORD flags;
    std::string value;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
        EngTestSetClock(1709294400, 0);
        ASSERT_EQ(EngDbCreate("views.qsf", 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(session_.GetDatabase("views.qsf", &db_, ""), 0UL);
        ASSERT_EQ(db_.Open(0UL), 0UL);
    }
    void TearDown() override {
        WYSetThrowAllErrors(0);
        EngTestClearFailures();
        db_ = WYDatabase();
        session_.Term(0);
    }

    WYDatabaseBody* dbBody() const { return db_.GetDatabaseBody(); }
    DBHANDLE dbHandle() const { return dbBody()->GetDatabaseHandle(); }

    // Stores a note record of the class with the items (through the engine); its note ID.
    NOTEID store(WORD noteClass, const std::vector<RawItem>& items) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(dbHandle(), &n), 0);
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

    // A view (or, with "F" in the flags, folder) design note named name with further items.
    NOTEID storeDesign(const std::string& name, const std::string& flags = "",
                       std::vector<RawItem> items = {}) {
        items.push_back({"$TITLE", 5, word(TYPE_TEXT_LIST) + listBytes({name})});
        if (!flags.empty()) items.push_back({"$Flags", 4, word(TYPE_TEXT) + flags});
        return store(NOTE_CLASS_VIEW, items);
    }

    // A handle of the design note (not opened).
    WYViewFolder viewOf(NOTEID id) {
        WYViewFolder view;
        EXPECT_EQ(db_.GetViewFolder(static_cast<unsigned long>(id), &view), 0UL);
        return view;
    }

    // The stored items of a note record, read through the engine: name and whole value.
    std::vector<std::pair<std::string, std::string>> storedItems(NOTEID id) {
        std::vector<std::pair<std::string, std::string>> items;
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(dbHandle(), id, 0, &n), 0);
        BLOCKID item{}, value{};
        DWORD length = 0;
        for (STATUS st = EngItemFind(n, nullptr, 0, &item, nullptr, &value, &length); st == 0;
             st = EngItemFindNext(n, item, nullptr, 0, &item, nullptr, &value, &length)) {
            char name[ITEM_NAME_SIZE];
            WORD nameLength = 0;
            EngItemQuery(n, item, name, sizeof name, &nameLength, nullptr, nullptr, nullptr, nullptr);
            auto* p = static_cast<const char*>(EngMemLock(value.pool));
            items.emplace_back(std::string(name, nameLength), std::string(p + value.block, length));
            EngMemUnlock(value.pool);
        }
        EngNoteClose(n);
        return items;
    }

    // The stored value of the first item of the name ("" when there is none).
    std::string storedValue(NOTEID id, const std::string& name) {
        for (const auto& item : storedItems(id))
            if (item.first == name) return item.second;
        return std::string();
    }

    bool hasItem(NOTEID id, const std::string& name) {
        for (const auto& item : storedItems(id))
            if (item.first == name) return true;
        return false;
    }

    // A document with text fields, saved; its note ID.
    NOTEID addDocument(const std::vector<std::pair<std::string, std::string>>& fields) {
        WYDocument doc;
        EXPECT_EQ(db_.CreateDocument(&doc), 0UL);
        for (const auto& field : fields) {
            WYText value;
            value << WYString(field.second.c_str());
            EXPECT_EQ(doc.CreateItem(WYString(field.first.c_str()), value, 5, WYITEMOPTION_REPLACE_EXISTING, nullptr),
                      0UL);
        }
        EXPECT_EQ(doc.Save(0), 0UL);
        const NOTEID id = doc.GetNoteID();
        doc.Close();
        return id;
    }

    // The body of an open view handle.
    static WYViewFolderBody* bodyOf(const WYViewFolder& view) {
        return static_cast<WYViewFolderBody*>(view.GetBody());
    }

    wytest::TestEnv env_{{"UserName", "Ann Lee/Sales/Acme"}};
    WYPendrelSession session_;
    WYDatabase db_;
};
