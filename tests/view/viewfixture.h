// Shared set-up of the view tests: a started session over a private data directory with one
// open database, design notes stored through the engine (so that tests can store designs the
// library would not write), documents made through the library, and readers of stored items.
#pragma once

#include "wyapi20.h"
#include "wylibtest.h"
#include "wyrecords.h"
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
    NOTEID store(WORD noteClass, const std::vector<RawItem>& items) { return wytest::storeNote(dbHandle(), noteClass, items); }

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
        return wytest::readStoredItems(dbHandle(), id);
    }

    // The stored value of the first item of the name ("" when there is none).
    std::string storedValue(NOTEID id, const std::string& name) { return wytest::readStoredValue(dbHandle(), id, name); }

    bool hasItem(NOTEID id, const std::string& name) {
        for (const auto& item : storedItems(id))
            if (item.first == name) return true;
        return false;
    }

    // The body of an open view handle.
    static WYViewFolderBody* bodyOf(const WYViewFolder& view) {
        return static_cast<WYViewFolderBody*>(view.GetBody());
    }

    wytest::TestEnv env_{{"UserName", "Ann Lee/Sales/Acme"}};
    WYPendrelSession session_;
    WYDatabase db_;
};
