// A walk of a collection reads one state of the stored view index: another process that
// rewrites the index between the walk's reads changes nothing of what the walk answers, and the
// next open answers the new state. A refresh of a view walked in part keeps what the walk took in.
#include "collection.h"
#include "storage.h"
#include "view_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kDocuments = 2000;  // a walk reads them in several batches
// Views of each database, all sorted by subject: more than a file holds reads for at once.
constexpr size_t kViews = eng::DbFile::kHeldReads + 1;
std::string viewName(size_t v) { return "By subject " + std::to_string(v); }

// The subject of document i: in creation order, or after the rewrite in the reverse order.
std::string subjectOf(int i, bool rewritten) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%05d", rewritten ? "t" : "s", rewritten ? kDocuments - 1 - i : i);
    return text;
}

// The other process: it waits for a command on `in` ('b': build the database, its views and
// their stored indexes, 'r': give every document its rewritten subject and bring the stored
// indexes up to date, 'q': end), with the database's number and its count of views after it,
// and answers each with one byte on `out` ('d' when done). Its engine is the one the test started before the fork; it opens no file the
// test has open.
[[noreturn]] void otherProcess(int in, int out) {
    auto fail = [&](char code) {
        if (::write(out, &code, 1) != 1) ::_exit(3);
        ::_exit(2);
    };
    std::map<char, std::vector<NOTEID>> made;  // the documents of each database, in creation order
    for (;;) {
        char command[3];
        if (::read(in, command, 3) != 3 || command[0] == 'q') ::_exit(0);
        const size_t views = static_cast<size_t>(command[2]);
        const std::string path = std::string("walk") + command[1] + ".qsf";
        DBHANDLE db = NULLHANDLE;
        NOTEID view = 0;
        if (command[0] == 'b') {
            if (EngDbCreate(path.c_str(), 0, FALSE, 0, 0, 0) || EngDbOpen(path.c_str(), &db)) fail('c');
            for (int i = 0; i < kDocuments; ++i) {
                NOTEHANDLE n = NULLHANDLE;
                NOTEID id = 0;
                if (EngNoteCreate(db, &n) || EngItemSetText(n, "Subject", subjectOf(i, false).c_str(), TEXT_NUL_TERMINATED) ||
                    EngNoteUpdate(n, 0) || EngNoteReadHeader(n, NOTE_MEMBER_ID, &id) || EngNoteClose(n))
                    fail('n');
                made[command[1]].push_back(id);
            }
            for (size_t v = 0; v < views; ++v)
                if (viewdesign::saveView(db, viewName(v), {{"Subject", true}}, "SELECT @All", true, false, &view)) fail('v');
        } else {
            if (EngDbOpen(path.c_str(), &db)) fail('o');
            for (int i = 0; i < kDocuments; ++i) {
                NOTEHANDLE n = NULLHANDLE;
                if (EngNoteOpen(db, made[command[1]][i], 0, &n) ||
                    EngItemSetText(n, "Subject", subjectOf(i, true).c_str(), TEXT_NUL_TERMINATED) ||
                    EngNoteUpdate(n, 0) || EngNoteClose(n))
                    fail('u');
            }
        }
        // The opens take every change into the stored indexes.
        for (size_t v = 0; v < views; ++v) {
            HCOLLECTION c = 0;
            if (EngDesignFindShared(db, viewName(v).c_str(), NOTE_CLASS_VIEW, &view) ||
                EngCollectionOpen(db, db, view, COLLECTION_OPEN_UPDATE, 0, &c, nullptr, nullptr, nullptr, nullptr))
                fail('i');
            EngCollectionClose(c);
        }
        EngDbClose(db);
        if (::write(out, "d", 1) != 1) ::_exit(3);
    }
}

class CollectionWalk : public EngineViews {
protected:
    void SetUp() override {
        EngineViews::SetUp();
        int toChild[2], toParent[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(toParent), 0);
        child_ = ::fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            otherProcess(toChild[0], toParent[1]);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        commands_ = toChild[1];
        answers_ = toParent[0];
    }
    void TearDown() override {
        if (child_ > 0) {
            (void)!::write(commands_, "q--", 3);
            int status = 0;
            ::waitpid(child_, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ::close(commands_);
        ::close(answers_);
        EngineViews::TearDown();
    }
    // Has the other process carry out a command on database walk<which>.qsf and its views.
    void inTheOtherProcess(char command, char which, size_t views) {
        const char message[3] = {command, which, static_cast<char>(views)};
        ASSERT_EQ(::write(commands_, message, 3), 3);
        char answer = 0;
        ASSERT_EQ(::read(answers_, &answer, 1), 1);
        ASSERT_EQ(answer, 'd') << "the other process failed at '" << answer << "'";
    }
    // The note IDs of up to `count` entries after the position (which moves to the last one).
    static std::vector<NOTEID> readIds(HCOLLECTION c, COLLECTIONPOSITION* pos, DWORD count) {
        std::vector<NOTEID> ids;
        while (ids.size() < count) {
            MEMHANDLE buffer = NULLHANDLE;
            WORD length = 0, signal = 0;
            DWORD returned = 0;
            const STATUS st = QIFReadEntries(c, pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT,
                                             static_cast<DWORD>(count - ids.size()), READ_MASK_NOTEID, &buffer, &length,
                                             nullptr, &returned, &signal);
            if (st == ERR_NOT_FOUND) break;  // past the last entry
            EXPECT_EQ(st, NOERROR);
            if (st || returned == 0) break;
            const auto* p = static_cast<const NOTEID*>(EngMemLock(buffer));
            ids.insert(ids.end(), p, p + returned);
            EngMemUnlock(buffer);
            EngMemFree(buffer);
        }
        return ids;
    }
    pid_t child_ = -1;
    int commands_ = -1, answers_ = -1;
};

// Walked in part, the index is rewritten by the other process (every document sorts anew); the
// rest of the walk answers the state it began in, whether it still reads as it goes or has let
// go of its read (the file folding its log to the end, or more walks of the file under way than
// it holds reads for), and the next open the new state.
TEST_F(CollectionWalk, AWalkAnswersTheStateItBeganInAndTheNextOpenTheNewOne) {
    struct Case {
        const char* name;
        char which;    // the database
        size_t walks;  // views walked at once
        bool letGo;    // the file asks its walks to let go before the rewrite
    };
    for (const Case& k : {Case{"reading as it goes", '0', 1, false}, Case{"let go before the rewrite", '1', 1, true},
                          Case{"more walks than held reads", '2', kViews, false}}) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(inTheOtherProcess('b', k.which, k.walks));
        DBHANDLE db = openDb(std::string("walk") + k.which + ".qsf");
        std::vector<NOTEID> views(k.walks);
        std::vector<HCOLLECTION> walks(k.walks);
        std::vector<COLLECTIONPOSITION> places(k.walks, at({0}));
        std::vector<std::vector<NOTEID>> walked(k.walks);
        for (size_t v = 0; v < k.walks; ++v) {
            ASSERT_EQ(EngDesignFindShared(db, viewName(v).c_str(), NOTE_CLASS_VIEW, &views[v]), 0);
            ASSERT_EQ(EngCollectionOpen(db, db, views[v], 0, 0, &walks[v], nullptr, nullptr, nullptr, nullptr), 0);
            walked[v] = readIds(walks[v], &places[v], 50);
        }
        if (k.letGo) {
            STATUS st = NOERROR;
            eng::findDatabase(db, &st)->file->letHoldersGo();
        }
        ASSERT_NO_FATAL_FAILURE(inTheOtherProcess('r', k.which, k.walks));
        for (size_t v = 0; v < k.walks; ++v) {
            const std::vector<NOTEID> rest = readIds(walks[v], &places[v], 0xFFFFFFFF);
            walked[v].insert(walked[v].end(), rest.begin(), rest.end());
            // Created in subject order: the old state lists the note IDs ascending.
            ASSERT_EQ(walked[v].size(), static_cast<size_t>(kDocuments)) << viewName(v);
            EXPECT_TRUE(std::is_sorted(walked[v].begin(), walked[v].end())) << viewName(v);
            EngCollectionClose(walks[v]);
        }
        HCOLLECTION c = 0;
        ASSERT_EQ(EngCollectionOpen(db, db, views[0], 0, 0, &c, nullptr, nullptr, nullptr, nullptr), 0);
        COLLECTIONPOSITION pos = at({0});
        std::vector<NOTEID> next = readIds(c, &pos, 0xFFFFFFFF);
        EngCollectionClose(c);
        std::reverse(next.begin(), next.end());
        EXPECT_EQ(next, walked[0]);
    }
}

// A view without categories or responses walked in part, then documents changed on both sides of
// where the walk stands (deleted, new, a subject moved from before it to after it and back): the
// refresh keeps the entries taken in, changed with the documents, and reads on after them; the
// whole view answers what the documents now say.
TEST_F(EngineViews, ARefreshOfAViewWalkedInPartKeepsWhatTheWalkTookIn) {
    constexpr int kNotes = 3000;  // the walk takes in the first batch only
    const std::string path = "refresh.qsf";
    DBHANDLE db = makeDb(path);
    std::map<NOTEID, std::string> subjects;
    auto subject = [](const char* lead, int i) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%05d", lead, i);
        return std::string(text);
    };
    std::vector<NOTEID> ids;
    for (int i = 0; i < kNotes; ++i) {
        ids.push_back(saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", subject("m", i)}}));
        subjects[ids.back()] = subject("m", i);
    }
    const NOTEID view = saveView(db, "By subject", {{"Subject", true}}, "SELECT @All", false);
    HCOLLECTION c = 0;
    ASSERT_EQ(EngCollectionOpen(db, db, view, COLLECTION_OPEN_UPDATE, 0, &c, nullptr, nullptr, nullptr, nullptr), 0);
    EngCollectionClose(c);
    // Closed, and the file marked as written since, so that the next open reads the index from
    // the file as it is walked.
    closeDb(db);
    const timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (env_.dir() + "/" + path).c_str(), times, 0), 0);
    db = openDb(path);
    ASSERT_EQ(EngCollectionOpen(db, db, view, COLLECTION_OPEN_UPDATE, 0, &c, nullptr, nullptr, nullptr, nullptr), 0);
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0, signal = 0;
    DWORD returned = 0;
    COLLECTIONPOSITION pos = at({0});
    ASSERT_EQ(QIFReadEntries(c, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 50, READ_MASK_NOTEID, &buffer, &length, nullptr, &returned,
                             &signal),
              0);
    EngMemFree(buffer);
    ASSERT_TRUE(eng::view::findCollection(c)->index.snapshot->streaming());
    EngTestAdvanceClock(100);
    auto setSubject = [&](NOTEID id, const std::string& text) {
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(db, id, 0, &n), 0);
        ASSERT_EQ(EngItemSetText(n, "Subject", text.c_str(), TEXT_NUL_TERMINATED), 0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        EngNoteClose(n);
        subjects[id] = text;
    };
    for (int i : {3, 2990}) {
        ASSERT_EQ(EngNoteDelete(db, ids[static_cast<size_t>(i)], 0), 0);
        subjects.erase(ids[static_cast<size_t>(i)]);
    }
    setSubject(ids[5], subject("z", 5));        // from the entries taken in to after them
    setSubject(ids[2800], subject("m", 7) + "a");  // from after them in among them
    setSubject(ids[20], subject("m", 20) + "b");   // among them, in place
    for (const std::string& text : {subject("a", 1), subject("m", 10) + "c", subject("y", 1)})
        subjects[saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", text}})] = text;
    ASSERT_EQ(EngCollectionUpdate(c), 0);
    const eng::view::Snapshot& after = *eng::view::findCollection(c)->index.snapshot;
    // Still read as it is walked, and holding the entries of the first batch (a snapshot read
    // from the start holds none until it is walked).
    EXPECT_TRUE(after.streaming());
    EXPECT_GT(after.memoryBytes(), 8000u) << "the refresh reads the view from its start";
    std::vector<std::pair<std::string, NOTEID>> expected;
    for (const auto& [id, text] : subjects) expected.emplace_back(text, id);
    std::sort(expected.begin(), expected.end());
    const std::vector<EntryRead> entries = readAll(c);
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].id, expected[i].second) << i;
        ASSERT_EQ(entries[i].position, std::to_string(i + 1));
    }
    EngCollectionClose(c);
}

}  // namespace
