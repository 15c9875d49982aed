// Shared set-up of the note tests: a started session over a private data directory with one
// open database, helpers that store note records through the engine (so that tests can make
// values the library would not write), and a note handle that reaches the protected set-up.
#pragma once

#include "wyapi20.h"
#include "wylibtest.h"
#include "wyrecords.h"
#include "wytest.h"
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


inline WYString text(const std::string& s) {
    return WYString(reinterpret_cast<const int*>(s.data()), static_cast<unsigned long>(s.size()));
}

inline std::string doubleBytes(double d) {
    std::string b(8, '\0');
    std::memcpy(&b[0], &d, 8);
    return b;
}

inline std::string timedateBytes(DWORD time, DWORD date) {
    TIMEDATE td{{time, date}};
    return std::string(reinterpret_cast<const char*>(&td), sizeof td);
}


// A note handle that opens up the protected set-up for the tests.
class TestNote final : public WYNote {
public:
    TestNote() = default;
    TestNote(const WYNote& other) : WYNote(other) {}
    using WYNote::Assign;
    using WYNote::AssignNoteHandle;
    using WYNote::GetNoteBody;
    void Take(WYNoteBody* body) { WYNote::operator=(body); }
};


class NoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
        EngTestSetClock(1709294400, 0);
        ASSERT_EQ(EngDbCreate("notes.qsf", 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(session_.GetDatabase("notes.qsf", &db_, ""), 0UL);
        ASSERT_EQ(db_.Open(openFlags()), 0UL);
    }
    void TearDown() override {
        WYSetThrowAllErrors(0);
        EngTestClearFailures();
        db_ = WYDatabase();
        session_.Term(0);
    }
    virtual unsigned long openFlags() const { return 0; }

    WYDatabaseBody* dbBody() const { return db_.GetDatabaseBody(); }
    DBHANDLE dbHandle() const { return dbBody()->GetDatabaseHandle(); }

    // Stores a note record of the class with the items (through the engine); its note ID. Stored
    // as by a program that names no user, so that it holds the items given alone (the store
    // records a user who saves a document in "$UpdatedBy").
    NOTEID store(WORD noteClass, const std::vector<RawItem>& items) {
        EngTestSetUser("");
        const NOTEID id = wytest::storeNote(dbHandle(), noteClass, items);
        EngTestSetUser(nullptr);
        return id;
    }

    // A handle of the stored note record, opened.
    TestNote open(NOTEID id) {
        TestNote note;
        note.Assign(dbBody(), static_cast<unsigned long>(id));
        EXPECT_EQ(note.Open(0), 0UL);
        return note;
    }

    // A new, unsaved note record of the class.
    TestNote create(unsigned short noteClass = NOTE_CLASS_DOCUMENT) {
        unsigned long status = 0;
        auto* body = new WYNoteBody(dbBody(), noteClass, &status);
        EXPECT_EQ(status, 0UL);
        TestNote note;
        note.Take(body);
        return note;
    }

    // The stored items of a note record, read through the engine: name and whole value.
    std::vector<std::pair<std::string, std::string>> storedItems(NOTEID id) {
        return wytest::readStoredItems(dbHandle(), id);
    }

    // The stored value of the first item of the name ("" when there is none).
    std::string storedValue(NOTEID id, const std::string& name) { return wytest::readStoredValue(dbHandle(), id, name); }

    // The whole value of an item through the library.
    static std::string valueOf(const WYItem& item) {
        std::string bytes(item.GetValueSize(), '\0');
        EXPECT_EQ(item.Read(0, item.GetValueSize(), &bytes[0]), 0UL);
        return bytes;
    }

    // Lets the database go and gives the bytes of its file, log and side file of object bytes,
    // then opens it again.
    std::string storedBytesAcrossReopen() {
        db_ = WYDatabase();
        std::string bytes = wytest::readFile(env_.file("notes.qsf")) + wytest::readFile(env_.file("notes.qsf-wal")) +
                            wytest::readFile(env_.file("notes.qsf-objects"));
        EXPECT_EQ(session_.GetDatabase("notes.qsf", &db_, ""), 0UL);
        EXPECT_EQ(db_.Open(0), 0UL);
        return bytes;
    }

    // The user's ID file, for the tests that sign.
    wytest::TestEnv env_{{"UserName", "Ann Lee/Sales/Acme"}, {"KeyFileName", "user.id"}, {"CreateKeyFile", "1"}};
    WYPendrelSession session_;
    WYDatabase db_;
};

// A note test that also makes disk files in its data directory (attachments, OLE objects).
class DiskFileTest : public NoteTest {
protected:
    // A disk file in the data directory with the bytes; its path.
    WYString file(const std::string& name, const std::string& bytes) {
        wytest::writeFile(env_.file(name), bytes);
        return WYString(env_.file(name).c_str());
    }
    std::string read(const std::string& name) { return wytest::readFile(env_.file(name)); }
    WYString out(const std::string& name) { return WYString(env_.file(name).c_str()); }
};
