// Shared set-up of the search, modified-note and unread-list tests: an open database and
// note records stored through the engine one second apart, with their modification times.
#pragma once

#include "dbfixture.h"

#include <map>
#include <vector>

class SearchTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        EngTestSetUser("Ann Lee/Sales/Acme");
        db_ = makeDatabase("search.qsf");
        ASSERT_EQ(db_.Open(0), 0UL);
    }
    void TearDown() override {
        EngTestClearFailures();
        db_ = WYDatabase();
        DatabaseTest::TearDown();
    }

    DBHANDLE handle() const { return db_.GetDatabaseBody()->GetDatabaseHandle(); }

    // Stores a note record of the class with a number item "N" one second after the last
    // one; its note ID. Its modification time goes into modified_.
    NOTEID store(WORD noteClass, double n) {
        EngTestAdvanceClock(100);
        NOTEHANDLE note = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(handle(), &note), 0);
        EXPECT_EQ(EngNoteWriteHeader(note, NOTE_MEMBER_CLASS, &noteClass), 0);
        EXPECT_EQ(EngItemAppend(note, 0, "N", 1, TYPE_NUMBER, &n, 8), 0);
        EXPECT_EQ(EngNoteUpdate(note, 0), 0);
        NOTEID id = 0;
        TIMEDATE modified{};
        EngNoteReadHeader(note, NOTE_MEMBER_ID, &id);
        EngNoteReadHeader(note, NOTE_MEMBER_MODIFIED, &modified);
        EngNoteClose(note);
        modified_[id] = modified;
        return id;
    }

    // The note IDs of an array in ascending order.
    static std::vector<DWORD> ids(const WYNoteArray& array) {
        std::vector<DWORD> v;
        for (unsigned long i = 0; i < array.GetCount(); ++i) v.push_back(static_cast<DWORD>(array.GetNoteID(i)));
        return v;
    }

    WYDatabase db_;
    std::map<NOTEID, TIMEDATE> modified_;
};
