// Shared set-up of the storage tests: a started engine over a private data directory, a
// pinned clock, and small helpers to make notes.
#pragma once

#include "npendrel.h"
#include "npendrel_test.h"
#include "sqlfile.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

class EngineStorage : public ::testing::Test {
public:
    // 2024-03-01 12:00:00 UTC
    static constexpr int64_t kClock = 1709294400;

protected:

    explicit EngineStorage(wytest::TestEnv::Entries entries = {}) : env_(entries) {}

    void SetUp() override {
        ASSERT_EQ(EngInitStartFromConfig(env_.iniPath().c_str()), 0);
        EngTestSetClock(kClock, 0);
    }
    void TearDown() override {
        for (NOTEHANDLE n : notes_) EngNoteClose(n);
        for (DBHANDLE d : dbs_) EngDbClose(d);
        EngInitStop();
    }

    // Creates and opens a database (closed again at the end of the test).
    DBHANDLE makeDb(const std::string& path = "test.qsf") {
        EXPECT_EQ(EngDbCreate(path.c_str(), 0, FALSE, 0, 0, 0), 0) << path;
        return openDb(path);
    }
    DBHANDLE openDb(const std::string& path) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), 0) << path;
        if (db) dbs_.push_back(db);
        return db;
    }
    // A new note of the class with text items {name, text}, saved; returns its note ID.
    NOTEID saveNote(DBHANDLE db, WORD noteClass, const std::vector<std::pair<std::string, std::string>>& texts = {}) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &noteClass), 0);
        for (const auto& t : texts) EXPECT_EQ(EngItemSetText(n, t.first.c_str(), t.second.c_str(), TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        return id;
    }
    NOTEHANDLE open(DBHANDLE db, NOTEID id) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(db, id, 0, &n), 0) << id;
        if (n) notes_.push_back(n);
        return n;
    }
    std::string text(NOTEHANDLE n, const char* name) {
        char buf[256];
        WORD len = EngItemGetText(n, name, buf, sizeof buf);
        return std::string(buf, len);
    }
    std::vector<DWORD> ids(DHANDLE table) {
        std::vector<DWORD> out;
        DWORD id;
        for (BOOL more = EngIdTableScan(table, TRUE, &id); more; more = EngIdTableScan(table, FALSE, &id))
            out.push_back(id);
        return out;
    }

    // The bytes of a closed database's files (the file, its log, its objects; none when absent),
    // and putting them back in place of what stands there then.
    using FileCopy = std::vector<std::pair<std::string, std::optional<std::string>>>;
    FileCopy copyFiles(const std::string& path) {
        FileCopy copy;
        for (const char* part : {"", "-wal", "-objects"}) {
            const std::string file = env_.file(path + part);
            std::optional<std::string> bytes;
            if (::access(file.c_str(), F_OK) == 0) bytes = wytest::readFile(file);
            copy.emplace_back(file, bytes);
        }
        return copy;
    }
    static void restoreFiles(const FileCopy& copy) {
        for (const auto& [file, bytes] : copy) {
            if (bytes)
                wytest::writeFile(file, *bytes);
            else
                ::unlink(file.c_str());
        }
    }
    // Closes a database this fixture opened.
    void closeDb(DBHANDLE db) {
        dbs_.erase(std::remove(dbs_.begin(), dbs_.end(), db), dbs_.end());
        EXPECT_EQ(EngDbClose(db), 0);
    }

    wytest::TestEnv env_;
    std::vector<DBHANDLE> dbs_;
    std::vector<NOTEHANDLE> notes_;
};

inline bool operator==(const TIMEDATE& a, const TIMEDATE& b) {
    return a.Innards[0] == b.Innards[0] && a.Innards[1] == b.Innards[1];
}

// The engine's TIMEDATE of a Unix time (UTC) plus hundredths.
inline TIMEDATE engineTime(int64_t unixSeconds, int64_t hundredths = 0) {
    int64_t h = unixSeconds * 100 + hundredths;
    int64_t day = h / 8640000;
    return TIMEDATE{{static_cast<DWORD>(h - day * 8640000), static_cast<DWORD>(day + 2440588)}};
}

