// Shared set-up of the replication tests: a local database and its replica on the server
// "Srv", and helpers that add, change, delete and list documents by their "Subject".
#pragma once

#include "server_fixture.h"

#include <algorithm>
#include <functional>

class EngineReplicate : public EngineServerDb {
protected:
    // A local database and its replica on the server "Srv".
    void makePair(const char* name) {
        ASSERT_EQ(EngDbCreate(name, 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(EngDbCopyContents(name, (std::string("Srv!!") + name).c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA,
                                    nullptr),
                  0);
    }
    // The live documents as "Subject" texts, sorted, with "!" before a conflict document's.
    std::vector<std::string> subjects(const std::string& path) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), 0) << path;
        std::vector<std::string> out;
        TIMEDATE until{};
        DHANDLE table = NULLHANDLE;
        if (EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table) == 0) {
            for (DWORD id : ids(table)) {
                if (id & NOTEID_DELETED_MASK) continue;
                NOTEHANDLE n = NULLHANDLE;
                if (EngNoteOpen(db, id, 0, &n) != 0) continue;
                out.push_back((text(n, "$Conflict") == "1" ? "!" : "") + text(n, "Subject"));
                EngNoteClose(n);
            }
            EngIdTableDestroy(table);
        }
        EngDbClose(db);
        std::sort(out.begin(), out.end());
        return out;
    }
    NOTEID add(const std::string& path, const std::string& subject) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), 0);
        const NOTEID id = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", subject}});
        EngDbClose(db);
        return id;
    }
    // Opens a note, applies a change to it and stores it.
    void edit(const std::string& path, NOTEID id, const std::function<void(NOTEHANDLE)>& change) {
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(EngDbOpen(path.c_str(), &db), 0);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(db, id, 0, &n), 0);
        change(n);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        EngNoteClose(n);
        EngDbClose(db);
    }
    void change(const std::string& path, NOTEID id, const std::string& subject) {
        edit(path, id, [&](NOTEHANDLE n) {
            EXPECT_EQ(EngItemSetText(n, "Subject", subject.c_str(), TEXT_NUL_TERMINATED), 0);
        });
    }
    void remove(const std::string& path, NOTEID id) {
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(EngDbOpen(path.c_str(), &db), 0);
        EXPECT_EQ(EngNoteDelete(db, id, 0), 0);
        EngDbClose(db);
    }
    // The note ID in a database of the note with a subject.
    NOTEID idOf(const std::string& path, const std::string& subject) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(path.c_str(), &db), 0);
        NOTEID found = 0;
        TIMEDATE until{};
        DHANDLE table = NULLHANDLE;
        EXPECT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table), 0);
        for (DWORD id : ids(table)) {
            NOTEHANDLE n = NULLHANDLE;
            if (!(id & NOTEID_DELETED_MASK) && EngNoteOpen(db, id, 0, &n) == 0) {
                if (text(n, "Subject") == subject) found = id;
                EngNoteClose(n);
            }
        }
        EngIdTableDestroy(table);
        EngDbClose(db);
        return found;
    }
};
