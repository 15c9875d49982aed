// A view without categories or responses read from its stored index in a process that did not
// build it: its size, positions and finds by key come from the counts its stored pages keep, its
// entries from the pages a call reaches. Each answers as the view read whole; files without the
// counts, counts left by a writer that did not keep them, and pages that do not match them read
// as the rows say, or fail with a clear status, never with a wrong entry.
#include "view_fixture.h"

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPagedDocuments = 2500;  // many pages of the index

}  // namespace

class PagedView : public EngineViews {
protected:
    void SetUp() override {
        EngineViews::SetUp();
        db_ = makeDb();
        view_ = saveView(db_, "By subject", {{"Subject", true}}, "SELECT @All", false);
        std::mt19937 rng(20261226);
        for (int i = 0; i < kPagedDocuments; ++i) {
            // Many equal subjects: ties are placed by note ID.
            const std::string subject = i % 10 == 0 ? "same" : "w" + std::to_string(rng() % 100000);
            ids_.push_back(saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", subject}, {"Body", std::string(60, 'b')}}));
        }
        EngCollectionClose(open());
    }
    HCOLLECTION open(WORD flags = COLLECTION_OPEN_UPDATE) {
        HCOLLECTION c = 0;
        EXPECT_EQ(EngCollectionOpen(db_, db_, view_, flags, 0, &c, nullptr, nullptr, nullptr, nullptr), 0);
        return c;
    }
    // SQL on the file itself, every connection of the engine closed meanwhile; with `value`, a
    // query whose first value comes back.
    void onFile(const std::string& sql, int64_t* value = nullptr) {
        ASSERT_NO_FATAL_FAILURE(sqlOnClosedFile("test.qsf", sql, value));
        db_ = openDb("test.qsf");
    }
    // Another generation of the stored rows, its counts kept with it: the next open reads the
    // index from the file rather than the entries kept in memory.
    void storedAgain() { onFile("UPDATE view_index SET gen = gen + 1, counted = counted + 1 WHERE counted = gen"); }

    static std::string read(HCOLLECTION c, DWORD from, DWORD count) {
        COLLECTIONPOSITION pos = at({from});
        MEMHANDLE buffer = NULLHANDLE;
        WORD length = 0;
        DWORD returned = 0;
        const STATUS st = QIFReadEntries(c, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, count, 0xC485, &buffer, &length,
                                         nullptr, &returned, nullptr);
        if (st) return "error " + std::to_string(st);
        std::string out;
        for (const EntryRead& e : decode(buffer, length, returned)) {
            out += std::to_string(e.id) + "@" + e.position;
            for (const auto& v : e.values) out += " " + v.second;
            out += ";";
        }
        EngMemFree(buffer);
        return out;
    }
    static std::string count(HCOLLECTION c) {
        COLLECTIONPOSITION pos = at({0});
        DWORD skipped = 0;
        const STATUS st = QIFReadEntries(c, &pos, NAVIGATE_NEXT, 0xFFFFFFFF, 0, 0, 0, nullptr, nullptr, &skipped, nullptr,
                                         nullptr);
        return st && st != ERR_NOT_FOUND ? "error " + std::to_string(st) : std::to_string(skipped);
    }
    static std::string find(HCOLLECTION c, const std::string& key, WORD flags) {
        const std::string table = textKeys({key});
        COLLECTIONPOSITION pos{};
        DWORD matches = 0;
        const STATUS st = EngCollectionFindByKey(c, table.data(), flags, &pos, &matches);
        return st ? "error " + std::to_string(st) : docNumber(pos) + " x" + std::to_string(matches);
    }
    // The answers of a table of calls: finds of keys before, among, between and after the
    // subjects, each way of comparing; reads at the first, middle and last positions and past
    // the end; the entry count; then the whole view read in small steps.
    std::vector<std::string> answers(HCOLLECTION c) {
        std::vector<std::string> out;
        for (const char* key : {"a", "same", "w5", "w50000", "w99999", "x", "W1"})
            for (int flags : {FIND_EQUAL, FIND_LESS_THAN, FIND_GREATER_THAN, FIND_LESS_OR_EQUAL, FIND_PARTIAL})
                out.push_back(std::string(key) + "/" + std::to_string(flags) + ": " + find(c, key, static_cast<WORD>(flags)));
        for (DWORD from : {0u, 1u, 1249u, 2490u, 2499u, 2500u})
            out.push_back("read " + std::to_string(from) + ": " + read(c, from, 12));
        out.push_back("count " + count(c));
        DHANDLE table = NULLHANDLE;
        std::string all = "ids";
        if (EngCollectionGetIdTable(c, &table) == 0) {
            for (DWORD id : ids(table)) all += " " + std::to_string(id);
            EngIdTableDestroy(table);
        }
        out.push_back(all);
        for (DWORD from = 0; from < kPagedDocuments; from += 250) out.push_back(read(c, from, 250));
        return out;
    }

    DBHANDLE db_ = NULLHANDLE;
    NOTEID view_ = 0;
    std::vector<NOTEID> ids_;
};

// Read whole in the process that built it, and read page by page from the stored index.
TEST_F(PagedView, AnswersAsTheViewReadWhole) {
    HCOLLECTION whole = open();
    const std::vector<std::string> expected = answers(whole);
    EngCollectionClose(whole);
    ASSERT_EQ(expected[expected.size() - kPagedDocuments / 250 - 2], "count " + std::to_string(kPagedDocuments));
    ASSERT_NO_FATAL_FAILURE(storedAgain());
    // The finds, reads and count of a fresh read reach their answers without reading the pages
    // before them: the statement that reads the pages in order is never run.
    EngTestFailSql("SELECT first, body", 1, SQLITE_IOERR, FALSE);
    HCOLLECTION paged = open();
    const std::vector<std::string> got = answers(paged);
    EngTestClearFailures();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << i;
    EngCollectionClose(paged);
    // Changes taken in while a collection holds the view with pages unread: it reads as one
    // built anew.
    ASSERT_NO_FATAL_FAILURE(storedAgain());
    HCOLLECTION held = open();
    EXPECT_NE(read(held, 1249, 1).find("@1250 "), std::string::npos);  // a page in the middle read
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "w50001"}});
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "a"}});
    ASSERT_EQ(EngNoteDelete(db_, ids_[17], 0), 0);
    ASSERT_EQ(EngCollectionUpdate(held), 0);
    const std::vector<std::string> changed = answers(held);
    HCOLLECTION fresh = 0;
    ASSERT_EQ(EngCollectionOpen(db_, db_, view_, COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD, 0, &fresh, nullptr,
                                nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(changed, answers(fresh));
    EngCollectionClose(fresh);
    EngCollectionClose(held);
}

// Counts that cannot be trusted are not used: a file written before they were kept, counts left
// by a writer that did not keep them (the rows' generation moved on without them); and pages
// whose bodies do not hold together give the rows of their ranges. The next change of the rows
// counts the pages again.
TEST_F(PagedView, UntrustedCountsAndDamagedPagesReadAsTheRows) {
    for (const char* damage :
         {"UPDATE view_pages SET n = NULL; UPDATE view_index SET counted = 0",  // a file from before the counts
          "UPDATE view_pages SET n = n + 3 WHERE id % 5 = 0; UPDATE view_index SET gen = gen + 1",
          "UPDATE view_pages SET body = x'0500000041' WHERE id % 3 = 0",
          "UPDATE view_pages SET body = substr(body, 1, length(body) - 3) WHERE id % 2 = 0"}) {
        HCOLLECTION whole = open(COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD);
        const std::vector<std::string> expected = answers(whole);
        EngCollectionClose(whole);
        ASSERT_NO_FATAL_FAILURE(storedAgain());
        ASSERT_NO_FATAL_FAILURE(onFile(damage));
        HCOLLECTION c = open(0);
        EXPECT_EQ(answers(c), expected) << damage;
        EngCollectionClose(c);
        saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "zz"}});
        EngCollectionClose(open());
        int64_t counted = 0;
        ASSERT_NO_FATAL_FAILURE(onFile("SELECT (SELECT counted = gen FROM view_index)"
                                       " AND NOT EXISTS (SELECT 1 FROM view_pages WHERE n IS NULL)"
                                       " AND (SELECT sum(n) FROM view_pages) = (SELECT count(*) FROM view_rows)",
                                       &counted));
        EXPECT_EQ(counted, 1) << damage;
    }
}

// A page that does not match its trusted count: the reads that reach it fail with a clear status
// and give no entry of it; those before it answer as before. The process then no longer trusts
// the counts: the next open reads the view as the rows say.
TEST_F(PagedView, APageThatDoesNotMatchItsCountFailsClearly) {
    HCOLLECTION whole = open();
    const std::string before = read(whole, 0, 40), all = read(whole, 0, 0xFFFF);
    EngCollectionClose(whole);
    ASSERT_NO_FATAL_FAILURE(storedAgain());
    // Page 10 in key order: its count one more than it holds, and its rows too few for it.
    ASSERT_NO_FATAL_FAILURE(onFile("UPDATE view_pages SET n = n + 1 WHERE id = (SELECT id FROM view_pages ORDER BY first"
                                   " LIMIT 1 OFFSET 10)"));
    HCOLLECTION c = open(0);
    EXPECT_EQ(read(c, 0, 40), before);
    EXPECT_EQ(read(c, 0, 0xFFFF), "error " + std::to_string(ERR_CORRUPT));
    EngCollectionClose(c);
    c = open(0);
    EXPECT_EQ(read(c, 0, 0xFFFF), all);
    EngCollectionClose(c);
}
