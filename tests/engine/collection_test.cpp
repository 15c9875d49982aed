// Collections: order, categories, responses, navigation codes, level limits, the index kept up to
// date from changed notes, find by key and damaged designs.
#include "view_fixture.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <random>

namespace {

class Collections : public EngineViews {
protected:
    void SetUp() override {
        EngineViews::SetUp();
        db_ = makeDb();
        // Category "Cat", sorted "Subject".
        view_ = saveView(db_, "By category", {{"Cat", true, true}, {"Subject", true}});
        a1_ = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "alpha"}, {"Subject", "b-one"}});
        a2_ = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "Alpha"}, {"Subject", "a-two"}});
        b1_ = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "beta"}, {"Subject", "c-three"}});
        r1_ = saveResponse(db_, a2_, {{"Subject", "re: a-two"}});
    }
    HCOLLECTION openView(WORD flags = COLLECTION_OPEN_UPDATE, DHANDLE unread = NULLHANDLE) {
        HCOLLECTION c = 0;
        EXPECT_EQ(EngCollectionOpen(db_, db_, view_, flags, unread, &c, nullptr, nullptr, nullptr, nullptr), 0);
        return c;
    }
    std::string walk(HCOLLECTION c, std::vector<DWORD> from, WORD code, DWORD count = 1, BYTE minLevel = 0,
                     BYTE maxLevel = 31) {
        COLLECTIONPOSITION pos = at(from, minLevel, maxLevel);
        DWORD skipped = 0;
        STATUS st = QIFReadEntries(c, &pos, code, count, 0, 0, 0, nullptr, nullptr, &skipped, nullptr, nullptr);
        if (st) return "error " + std::to_string(st);
        return docNumber(pos) + "/" + std::to_string(skipped);
    }
    DBHANDLE db_ = NULLHANDLE;
    NOTEID view_ = 0, a1_ = 0, a2_ = 0, b1_ = 0, r1_ = 0;
};

TEST_F(Collections, EntriesComeInCategoryAndSortOrderWithResponsesUnderTheirParents) {
    HCOLLECTION c = openView();
    std::vector<EntryRead> all = readAll(c);
    ASSERT_EQ(all.size(), 6u);
    // alpha: a-two (with its response), b-one; beta: c-three.
    EXPECT_EQ(all[0].id & NOTEID_CATEGORY, NOTEID_CATEGORY);
    EXPECT_EQ(all[0].position, "1");
    ASSERT_FALSE(all[0].values.empty());
    EXPECT_EQ(all[0].values[0].first, "Cat");
    EXPECT_EQ(all[0].values[0].second, "Alpha");  // the value of its first document
    EXPECT_EQ(all[1].id, a2_);
    EXPECT_EQ(all[1].position, "1.1");
    EXPECT_EQ(all[2].id, r1_);
    EXPECT_EQ(all[2].position, "1.1.1");
    EXPECT_EQ(all[2].indent, 1);
    EXPECT_EQ(all[3].id, a1_);
    EXPECT_EQ(all[3].position, "1.2");
    EXPECT_EQ(all[4].position, "2");
    EXPECT_EQ(all[5].id, b1_);
    EXPECT_EQ(all[5].values[1].second, "c-three");
    EXPECT_EQ(EngCollectionClose(c), 0);
    EXPECT_EQ(EngCollectionClose(c), ERR_BAD_HANDLE);
}

TEST_F(Collections, NavigationCodesMoveAsACollectionReaderWould) {
    HCOLLECTION c = openView();
    struct Case {
        std::vector<DWORD> from;
        WORD code;
        const char* to;
    } cases[] = {
        {{1}, NAVIGATE_NEXT, "1.1/1"},
        {{1, 1, 1}, NAVIGATE_NEXT, "1.2/1"},
        {{1, 2}, NAVIGATE_PREV, "1.1.1/1"},
        {{1}, NAVIGATE_CHILD, "1.1/1"},
        {{1, 2}, NAVIGATE_CHILD, "error 1028"},
        {{1, 1, 1}, NAVIGATE_PARENT, "1.1/1"},
        {{1}, NAVIGATE_PARENT, "error 1028"},
        {{1}, NAVIGATE_NEXT_PEER, "2/1"},
        {{2}, NAVIGATE_NEXT_PEER, "error 1028"},
        {{1, 2}, NAVIGATE_PREV_PEER, "1.1/1"},
        {{1, 2}, NAVIGATE_FIRST_PEER, "1.1/1"},
        {{1, 1}, NAVIGATE_LAST_PEER, "1.2/1"},
        {{1, 1, 1}, NAVIGATE_CURRENT_MAIN, "1.1/1"},
        {{1}, NAVIGATE_CURRENT_MAIN, "error 1028"},
        {{1}, NAVIGATE_NEXT_MAIN, "1.1/1"},
        {{1, 1}, NAVIGATE_NEXT_MAIN, "1.2/1"},
        {{2}, NAVIGATE_PREV_MAIN, "1.2/1"},
        {{1, 1}, NAVIGATE_NEXT_CATEGORY, "2/1"},
        {{2, 1}, NAVIGATE_PREV_CATEGORY, "2/1"},
        {{1}, NAVIGATE_NEXT_NONCATEGORY, "1.1/1"},
        {{2}, NAVIGATE_PREV_NONCATEGORY, "1.2/1"},
        {{1, 1, 1}, NAVIGATE_NEXT_PARENT, "1.2/1"},
        {{1, 2}, NAVIGATE_NEXT_PARENT, "2/1"},
        {{2, 1}, NAVIGATE_PREV_PARENT, "1/1"},
        {{0}, NAVIGATE_NEXT, "1/1"},
        {{7}, NAVIGATE_NEXT, "error 1028"},
    };
    for (const Case& k : cases) EXPECT_EQ(walk(c, k.from, k.code), k.to) << docNumber(at(k.from)) << " code " << k.code;
    // Counting skips: every entry from before the first; as far as possible with 0x8000.
    EXPECT_EQ(walk(c, {0}, NAVIGATE_NEXT, 0xFFFFFFFF), "2.1/6");
    EXPECT_EQ(walk(c, {1}, NAVIGATE_NEXT | NAVIGATE_CONTINUE, 0xFFFFFFFF), "2.1/5");
    EXPECT_EQ(walk(c, {1}, NAVIGATE_NEXT, 9), "error 1028");
    // Level limits: from the first child of category 1, staying at level 1 and below.
    EXPECT_EQ(walk(c, {1, 1}, NAVIGATE_NEXT | NAVIGATE_MINLEVEL | NAVIGATE_MAXLEVEL, 0xFFFFFFFF, 1, 1), "1.2/1");
    EXPECT_EQ(walk(c, {1, 1}, NAVIGATE_NEXT | NAVIGATE_MINLEVEL, 0xFFFFFFFF, 1), "1.2/2");
    // Positions deeper than 31 levels are refused.
    COLLECTIONPOSITION deep = at({1});
    deep.Level = 32;
    EXPECT_EQ(QIFReadEntries(c, &deep, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr), ERR_BAD_PARAM);
    EngCollectionClose(c);
}

// A plain skip forward or back is counted, not walked: from every entry and before the first,
// for counts up to past either end, it must land and count as the step-by-step walk that a
// level limit nothing exceeds makes.
TEST_F(Collections, CountedSkipsLandAsTheStepByStepWalk) {
    HCOLLECTION c = openView();
    const std::vector<std::vector<DWORD>> starts = {{0}, {1}, {1, 1}, {1, 1, 1}, {1, 2}, {2}, {2, 1}};
    for (const auto& from : starts)
        for (WORD code : {NAVIGATE_NEXT, NAVIGATE_PREV})
            for (WORD more : {WORD(0), WORD(NAVIGATE_CONTINUE)})
                for (DWORD count : {1u, 2u, 5u, 6u, 7u, 0xFFFFFFFFu}) {
                    const std::string counted = walk(c, from, code | more, count);
                    const std::string walked = walk(c, from, code | more | NAVIGATE_MAXLEVEL, count, 0, 31);
                    EXPECT_EQ(counted, walked) << docNumber(at(from)) << " code " << code << " more " << more
                                               << " count " << count;
                }
    EXPECT_EQ(walk(c, {2, 1}, NAVIGATE_PREV, 5), "1/5");
    EXPECT_EQ(walk(c, {2, 1}, NAVIGATE_PREV, 6), "error 1028");
    EXPECT_EQ(walk(c, {0}, NAVIGATE_PREV, 1), "error 1028");
    EngCollectionClose(c);
}

// A skip whose navigation stays on its entry ends there, however large its count (a walk of
// four billion steps that never moves would hold the caller for many seconds).
TEST_F(Collections, SkipsThatStayPutEndAtOnceWithTheWholeCount) {
    HCOLLECTION c = openView();
    struct Case {
        std::vector<DWORD> from;
        WORD code;
        const char* to;
    } cases[] = {
        {{1, 2}, NAVIGATE_CURRENT, "1.2/4294967295"},
        {{1, 1, 1}, NAVIGATE_CURRENT_MAIN, "1.1/4294967295"},
        {{1, 2}, NAVIGATE_FIRST_PEER, "1.1/4294967295"},
        {{1, 1}, NAVIGATE_LAST_PEER | NAVIGATE_CONTINUE, "1.2/4294967295"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(walk(c, k.from, k.code, 0xFFFFFFFF), k.to) << docNumber(at(k.from)) << " code " << k.code;
    EXPECT_EQ(walk(c, {1, 2}, NAVIGATE_CURRENT, 3), "1.2/3");
    EngCollectionClose(c);
}

TEST_F(Collections, UnreadCodesAndCountsFollowTheUnreadTable) {
    DHANDLE unread = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(4, &unread), 0);
    EngIdTableInsert(unread, r1_, nullptr);
    EngIdTableInsert(unread, b1_, nullptr);
    HCOLLECTION c = openView(COLLECTION_OPEN_UPDATE, unread);
    EngIdTableDestroy(unread);
    EXPECT_EQ(walk(c, {1}, NAVIGATE_NEXT_UNREAD), "1.1.1/1");
    EXPECT_EQ(walk(c, {1}, NAVIGATE_NEXT_UNREAD_MAIN), "2.1/1");
    EXPECT_EQ(walk(c, {2, 1}, NAVIGATE_PREV_UNREAD), "1.1.1/1");
    COLLECTIONPOSITION pos = at({1});
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0;
    ASSERT_EQ(QIFReadEntries(c, &pos, 0, 0, 0, 1, READ_MASK_COUNTS, &buffer, &length, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(length, 14);
    COLLECTION_COUNTS k;
    std::memcpy(&k, EngMemLock(buffer), sizeof k);
    EngMemUnlock(buffer);
    EngMemFree(buffer);
    EXPECT_EQ(k.Siblings, 2u);
    EXPECT_EQ(k.Children, 2u);
    EXPECT_EQ(k.Descendants, 3u);
    EXPECT_EQ(k.AnyUnread, 1);
    EngCollectionClose(c);
}

TEST_F(Collections, TheIndexTakesInChangedNotesAndEachCollectionKeepsItsSnapshot) {
    HCOLLECTION before = openView();
    NOTEID a3 = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "alpha"}, {"Subject", "a-one"}});
    ASSERT_EQ(EngNoteDelete(db_, b1_, 0), 0);
    // Without an update the index stays as it was.
    HCOLLECTION stale = openView(0);
    EXPECT_EQ(readAll(stale).size(), 6u);
    HCOLLECTION after = openView();
    std::vector<EntryRead> all = readAll(after);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1].id, a3);
    EXPECT_EQ(all[1].values[1].second, "a-one");
    // The first collection still shows what it opened with.
    EXPECT_EQ(readAll(before).size(), 6u);
    ASSERT_EQ(EngCollectionUpdate(before), 0);
    EXPECT_EQ(readAll(before).size(), 5u);
    EngCollectionClose(before);
    EngCollectionClose(stale);
    EngCollectionClose(after);
}

// A file closed and opened again in the process finds its index's entries kept in memory only
// while the stored index is the one they were made from: not after the file was replaced by a
// copy whose index went another way from the same point.
TEST_F(Collections, AFileOpenedAgainShowsItsOwnIndexEvenWhenReplacedByACopy) {
    // The view's entries (position and subject), read without bringing the index up to date.
    auto subjects = [&] {
        db_ = openDb("test.qsf");
        HCOLLECTION c = openView(0);
        std::string out;
        for (const EntryRead& e : readAll(c)) {
            out += e.position;
            for (const auto& v : e.values)
                if (v.first == "Subject") out += " " + v.second;
            out += ",";
        }
        EngCollectionClose(c);
        closeDb(db_);
        return out;
    };
    auto addAndUpdate = [&](const std::string& subject) {
        db_ = openDb("test.qsf");
        saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "alpha"}, {"Subject", subject}});
        EngCollectionClose(openView());
        closeDb(db_);
    };
    EngCollectionClose(openView());
    closeDb(db_);
    const FileCopy start = copyFiles("test.qsf");
    addAndUpdate("x-added");
    const FileCopy withX = copyFiles("test.qsf");
    EXPECT_EQ(subjects(), "1,1.1 a-two,1.1.1 re: a-two,1.2 b-one,1.3 x-added,2,2.1 c-three,");
    restoreFiles(start);
    EXPECT_EQ(subjects(), "1,1.1 a-two,1.1.1 re: a-two,1.2 b-one,2,2.1 c-three,");
    addAndUpdate("y-added");
    EXPECT_EQ(subjects(), "1,1.1 a-two,1.1.1 re: a-two,1.2 b-one,1.3 y-added,2,2.1 c-three,");
    restoreFiles(withX);
    EXPECT_EQ(subjects(), "1,1.1 a-two,1.1.1 re: a-two,1.2 b-one,1.3 x-added,2,2.1 c-three,");
}

// Column values come from the stored pages of the index: they follow a view that empties and
// fills again, with keys before, between and after the ones it held.
TEST_F(Collections, ValuesFollowAViewThatEmptiesAndFillsAgain) {
    HCOLLECTION c = openView();
    auto values = [&] {
        std::string out;
        for (const EntryRead& e : readAll(c)) {
            for (const auto& v : e.values) out += v.second + ",";
            out += ";";
        }
        return out;
    };
    ASSERT_EQ(readAll(c).size(), 6u);
    for (NOTEID id : {a1_, a2_, b1_}) ASSERT_EQ(EngNoteDelete(db_, id, 0), 0);
    ASSERT_EQ(EngCollectionUpdate(c), 0);
    EXPECT_EQ(values(), "");
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "m"}, {"Subject", "middle"}});
    ASSERT_EQ(EngCollectionUpdate(c), 0);
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "a"}, {"Subject", "first"}});
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "z"}, {"Subject", "last"}});
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "m"}, {"Subject", "later"}});
    ASSERT_EQ(EngCollectionUpdate(c), 0);
    EXPECT_EQ(values(), "a,;a,first,;m,;m,later,;m,middle,;z,;z,last,;");
    EngCollectionClose(c);
}

TEST_F(Collections, AMissingIndexIsBuiltUnlessForbidden) {
    HCOLLECTION c = 0;
    EXPECT_EQ(EngCollectionOpen(db_, db_, view_, COLLECTION_OPEN_NO_CREATE, 0, &c, nullptr, nullptr, nullptr, nullptr),
              ERR_COLLECTION_NOT_BUILT);
    EXPECT_EQ(c, 0);
    c = openView();
    EngCollectionClose(c);
    EXPECT_EQ(EngCollectionOpen(db_, db_, view_, COLLECTION_OPEN_NO_CREATE, 0, &c, nullptr, nullptr, nullptr, nullptr),
              0);
    EngCollectionClose(c);
}

// Once a scan of the summaries has mapped the file, a read failure a test arms is still met:
// while one is armed every page is read.
TEST_F(Collections, ReadFailuresAreMetInAFileTheSummaryScanMapped) {
    EngCollectionClose(openView());
    // Reopened, the file holds what its log held and the connection has read no page of it.
    for (NOTEHANDLE n : notes_) EngNoteClose(n);
    notes_.clear();
    for (DBHANDLE d : dbs_) EngDbClose(d);
    dbs_.clear();
    db_ = openDb("test.qsf");
    HCOLLECTION c = openView();
    ASSERT_EQ(readAll(c).size(), 6u);
    EngTestFailFile(FILE_OP_READ, 1, 0, FILE_FAULT_IO, "test.qsf*");
    COLLECTIONPOSITION pos = at({0});
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0;
    DWORD returned = 0;
    const STATUS st = QIFReadEntries(c, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 0xFFFFFFFF, 0xC485, &buffer, &length,
                                     nullptr, &returned, nullptr);
    const uint32_t pending = EngTestFileFailuresPending();
    EngTestClearFileFailures();
    if (buffer) EngMemFree(buffer);
    EXPECT_NE(st, NOERROR);
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(readAll(c).size(), 6u);
    EngCollectionClose(c);
}

TEST_F(Collections, ADamagedDesignIsAStatus) {
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db_, &n), 0);
    WORD cls = NOTE_CLASS_VIEW;
    EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &cls);
    // One column whose name length runs past the value.
    std::string format = {1, 0, 1, 0, 0, 0, 8, 0, 0, 0};
    std::string column(32, '\0');
    column[0] = 0x56, column[1] = 0x43, column[4] = 0x7F;
    format += column;
    ASSERT_EQ(EngItemAppend(n, 5, "$ViewFormat", 11, 5, format.data(), static_cast<DWORD>(format.size())), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    NOTEID bad = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_ID, &bad);
    EngNoteClose(n);
    HCOLLECTION c = 0;
    EXPECT_EQ(EngCollectionOpen(db_, db_, bad, COLLECTION_OPEN_UPDATE, 0, &c, nullptr, nullptr, nullptr, nullptr),
              ERR_VIEW_DESIGN);
    EXPECT_EQ(EngCollectionOpen(db_, db_, a1_, COLLECTION_OPEN_UPDATE, 0, &c, nullptr, nullptr, nullptr, nullptr),
              ERR_VIEW_DESIGN);
}

// Categories take their value from the first document under them, which a read in key order
// reaches next: with two category levels, both categories and the documents show the right
// values, whether the entries come in one read or one a read (each starting after the last).
class TwoCategoryLevels : public EngineViews {};

TEST_F(TwoCategoryLevels, CategoriesAndTheirFirstDocumentReadAlikeWholeOrOneAtATime) {
    const DBHANDLE db = makeDb();
    const NOTEID nested = saveView(db, "Two levels", {{"Cat", true, true}, {"Kind", true, true}, {"Subject", true}});
    saveNote(db, NOTE_CLASS_DOCUMENT, {{"Cat", "beta"}, {"Kind", "x"}, {"Subject", "s3"}});
    saveNote(db, NOTE_CLASS_DOCUMENT, {{"Cat", "alpha"}, {"Kind", "y"}, {"Subject", "s2"}});
    saveNote(db, NOTE_CLASS_DOCUMENT, {{"Cat", "alpha"}, {"Kind", "x"}, {"Subject", "s1"}});
    saveNote(db, NOTE_CLASS_DOCUMENT, {{"Cat", "alpha"}, {"Kind", "x"}, {"Subject", "s0"}});
    // Each entry as its position, then its values' texts.
    const std::vector<std::string> expected = {
        "1 alpha",  "1.1 x", "1.1.1 alpha x s0", "1.1.2 alpha x s1", "1.2 y", "1.2.1 alpha y s2",
        "2 beta",   "2.1 x", "2.1.1 beta x s3",
    };
    // A collection of its own for each way of reading, so that neither finds the categories made.
    for (DWORD perRead : {DWORD{0xFFFFFFFF}, DWORD{1}}) {
        HCOLLECTION c = 0;
        ASSERT_EQ(EngCollectionOpen(db, db, nested, COLLECTION_OPEN_UPDATE, NULLHANDLE, &c, nullptr, nullptr, nullptr,
                                    nullptr),
                  0);
        std::vector<std::string> got;
        for (const EntryRead& e : readAll(c, perRead)) {
            std::string line = e.position;
            for (const auto& v : e.values) line += " " + v.second;
            got.push_back(line);
        }
        EngCollectionClose(c);
        EXPECT_EQ(got, expected) << perRead << " a read";
    }
}

TEST_F(Collections, TheBufferStopsBelow64KWithTheMoreSignal) {
    std::string big(3000, 'x');
    for (int i = 0; i < 30; ++i) saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "gamma"}, {"Subject", big + std::to_string(i)}});
    HCOLLECTION c = openView();
    COLLECTIONPOSITION pos = at({0});
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0, signal = 0;
    DWORD returned = 0;
    ASSERT_EQ(QIFReadEntries(c, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 0xFFFFFFFF, 0x8001, &buffer, &length, nullptr,
                             &returned, &signal),
              0);
    EXPECT_TRUE(signal & SIGNAL_MORE_TO_DO);
    EXPECT_LT(returned, 36u);
    EXPECT_GT(returned, 10u);
    EngMemFree(buffer);
    EngCollectionClose(c);
}

// A view big enough for many chunks of entries, changed at random: after each round of changes
// the collection brought up to date reads exactly as one built anew, and the navigation codes
// answer as a walk over the entries it read would.
class ChangingView : public Collections {
protected:
    void SetUp() override {
        Collections::SetUp();
        again_ = saveView(db_, "Same again", {{"Cat", true, true}, {"Subject", true}});
        for (int i = 0; i < 1200; ++i) add();
        for (int i = 0; i < 150; ++i) respond();
    }
    std::string word() { return "w" + std::to_string(rng_() % 5000); }
    NOTEID pick() { return live_[rng_() % live_.size()]; }
    void add() {
        live_.push_back(saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "c" + std::to_string(rng_() % 12)}, {"Subject", word()}}));
    }
    void respond() { live_.push_back(saveResponse(db_, pick(), {{"Subject", word()}})); }
    // Runs SQL on the file itself, every connection of the engine closed meanwhile; with `value`,
    // the statement is a query and its first value comes back.
    void onFile(const std::string& sql, int64_t* value = nullptr) {
        ASSERT_NO_FATAL_FAILURE(sqlOnClosedFile("test.qsf", sql, value));
        db_ = openDb("test.qsf");
    }
    // The view brought up to date reads as the same view built anew.
    void expectSameAsBuiltAnew() {
        HCOLLECTION c = openView();
        HCOLLECTION fresh = 0;
        ASSERT_EQ(EngCollectionOpen(db_, db_, again_, COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD, 0, &fresh,
                                    nullptr, nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(shape(readAll(c)), shape(readAll(fresh)));
        EngCollectionClose(fresh);
        EngCollectionClose(c);
    }
    void change(const char* item, const std::string& value) { set(pick(), item, value); }
    void set(NOTEID id, const char* item, const std::string& value) {
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(db_, id, 0, &n), 0);
        ASSERT_EQ(EngItemSetText(n, item, value.c_str(), TEXT_NUL_TERMINATED), 0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        EngNoteClose(n);
    }
    void changeAtRandom() {
        switch (rng_() % 8) {
        case 0: change("Subject", word()); break;
        case 1: change("Cat", "c" + std::to_string(rng_() % 14)); break;
        case 6: {  // into a category of its own, out of it again later: categories come and go
            NOTEID id = pick();
            ASSERT_NO_FATAL_FAILURE(set(id, "Cat", "rare" + std::to_string(rng_() % 3)));
            rare_.push_back(id);
            break;
        }
        case 7:
            if (!rare_.empty()) {
                NOTEID id = rare_.back();
                rare_.pop_back();
                if (std::find(live_.begin(), live_.end(), id) != live_.end()) {
                    ASSERT_NO_FATAL_FAILURE(set(id, "Cat", "c0"));
                }
            }
            break;
        case 2: {
            size_t k = rng_() % live_.size();
            ASSERT_EQ(EngNoteDelete(db_, live_[k], 0), 0);
            live_.erase(live_.begin() + static_cast<long>(k));
            break;
        }
        case 3: add(); break;
        case 4: respond(); break;
        default: change("Subject", "same");  // many equal values: ties by note ID
        }
    }
    static std::string shape(const std::vector<EntryRead>& all) {
        std::string out;
        for (const EntryRead& e : all) {
            out += (e.id & NOTEID_CATEGORY) ? "cat" : std::to_string(e.id);
            out += " " + e.position + " " + std::to_string(e.indent);
            for (const auto& v : e.values) out += " " + v.first + "=" + v.second;
            out += "\n";
        }
        return out;
    }
    std::string move(HCOLLECTION c, const std::string& from, WORD code) {
        COLLECTIONPOSITION pos{};
        pos.MaxLevel = 31;
        size_t level = 0, at = 0;
        while (at <= from.size()) {
            size_t dot = from.find('.', at);
            if (dot == std::string::npos) dot = from.size();
            pos.SiblingNumbers[level++] = static_cast<DWORD>(std::stoul(from.substr(at, dot - at)));
            at = dot + 1;
        }
        pos.Level = static_cast<WORD>(level - 1);
        STATUS st = QIFReadEntries(c, &pos, code, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        return st ? "none" : docNumber(pos);
    }
    // What find by key answers: the position and count, or the status.
    static std::string findAnswer(HCOLLECTION c, const std::vector<std::string>& texts, WORD flags) {
        const std::string table = textKeys(texts);
        COLLECTIONPOSITION pos{};
        DWORD count = 0;
        STATUS st = EngCollectionFindByKey(c, table.data(), flags, &pos, &count);
        return st ? "error " + std::to_string(st) : docNumber(pos) + " x" + std::to_string(count);
    }
    NOTEID again_ = 0;
    std::vector<NOTEID> live_, rare_;
    std::mt19937 rng_{20260214};
};

TEST_F(ChangingView, UpdatesReadAsAnIndexBuiltAnewAndNavigateAsTheirEntries) {
    HCOLLECTION kept = openView();
    for (int round = 0; round < 5; ++round) {
        for (int k = 0; k < 60; ++k) changeAtRandom();
        ASSERT_EQ(EngCollectionUpdate(kept), 0);
        HCOLLECTION fresh = 0;
        ASSERT_EQ(EngCollectionOpen(db_, db_, again_, COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD, 0, &fresh,
                                    nullptr, nullptr, nullptr, nullptr),
                  0);
        const std::vector<EntryRead> all = readAll(kept);
        ASSERT_GT(all.size(), 1300u);
        ASSERT_EQ(shape(all), shape(readAll(fresh))) << "round " << round;
        // Find by key answers on the collection brought up to date as on the one built anew.
        for (const char* cat : {"c0", "c5", "c13", "rare1"})
            for (int flags : {0x000A, 0x000A | FIND_GREATER_THAN, 0x000B | FIND_LESS_THAN}) {
                for (const std::vector<std::string>& k :
                     {std::vector<std::string>{cat}, std::vector<std::string>{cat, "same"}, std::vector<std::string>{cat, "w2"}})
                    EXPECT_EQ(findAnswer(kept, k, static_cast<WORD>(flags)), findAnswer(fresh, k, static_cast<WORD>(flags)))
                        << cat << " " << k.size() << " flags " << flags;
            }
        EngCollectionClose(fresh);
    }
    // The navigation codes against a walk over the entries read: parent, peers, child, parents.
    const std::vector<EntryRead> all = readAll(kept);
    auto level = [&](size_t i) { return std::count(all[i].position.begin(), all[i].position.end(), '.'); };
    for (size_t i = 0; i < all.size(); i += 7) {
        const auto l = level(i);
        std::string parent = "none", next = "none", prev = "none", child = "none", nextParent = "none";
        for (size_t j = i; j-- > 0;)
            if (level(j) < l) {
                parent = all[j].position;
                break;
            }
        for (size_t j = i + 1; j < all.size() && level(j) >= l; ++j)
            if (level(j) == l) {
                next = all[j].position;
                break;
            }
        for (size_t j = i; j-- > 0 && level(j) >= l;)
            if (level(j) == l) {
                prev = all[j].position;
                break;
            }
        if (i + 1 < all.size() && level(i + 1) > l) child = all[i + 1].position;
        for (size_t j = i + 1; j < all.size(); ++j)
            if (level(j) < l) {
                nextParent = all[j].position;
                break;
            }
        const std::string& at = all[i].position;
        EXPECT_EQ(move(kept, at, NAVIGATE_PARENT), parent) << at;
        EXPECT_EQ(move(kept, at, NAVIGATE_NEXT_PEER), next) << at;
        EXPECT_EQ(move(kept, at, NAVIGATE_PREV_PEER), prev) << at;
        EXPECT_EQ(move(kept, at, NAVIGATE_CHILD), child) << at;
        EXPECT_EQ(move(kept, at, NAVIGATE_NEXT_PARENT), nextParent) << at;
    }
    EngCollectionClose(kept);
    // A new connection reads the stored index back as it was; a damaged one is built anew.
    const std::string before = shape(all);
    for (DBHANDLE d : dbs_) EngDbClose(d);
    dbs_.clear();
    db_ = openDb("test.qsf");
    kept = openView(0);
    EXPECT_EQ(shape(readAll(kept)), before);
    EngCollectionClose(kept);
    for (DBHANDLE d : dbs_) EngDbClose(d);
    dbs_.clear();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(env_.file("test.qsf").c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE view_rows SET key = x'3001' WHERE key = (SELECT max(key) FROM view_rows)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    db_ = openDb("test.qsf");
    kept = openView(0);
    EXPECT_EQ(shape(readAll(kept)), before);
    EngCollectionClose(kept);
}

// With no collection open, the index changes its snapshot in place: after each round it reads
// as one built anew, as it does when a collection kept open makes it change a copy.
TEST_F(ChangingView, UpdatesWithNoCollectionOpenReadAsAnIndexBuiltAnew) {
    ASSERT_NO_FATAL_FAILURE(expectSameAsBuiltAnew());
    for (int round = 0; round < 5; ++round) {
        for (int k = 0; k < 60; ++k) ASSERT_NO_FATAL_FAILURE(changeAtRandom());
        ASSERT_NO_FATAL_FAILURE(expectSameAsBuiltAnew()) << "round " << round;
    }
}

// A file opened anew reads its snapshot from the stored rows as it is walked: taking changes in
// then changes the rows without reading the snapshot to its end; the next open reads them anew
// (as a view built anew, find by key alike), and a walk begun before answers the state it began in.
TEST_F(ChangingView, ChangesTakenInWhileTheSnapshotIsStillReadFromTheRows) {
    auto ids = [](const std::vector<EntryRead>& all) {
        std::string out;
        for (const EntryRead& e : all) out += ((e.id & NOTEID_CATEGORY) ? std::string("cat") : std::to_string(e.id)) + " " + e.position + "\n";
        return out;
    };
    for (const bool walking : {false, true}) {
        SCOPED_TRACE(walking ? "a walk under way" : "no collection open");
        HCOLLECTION c = openView();
        const std::string before = ids(readAll(c));
        EngCollectionClose(c);
        // Another generation of the rows, as another process leaves them: the next open reads them.
        ASSERT_NO_FATAL_FAILURE(onFile("UPDATE view_index SET gen = gen + 1"));
        HCOLLECTION walk = 0;
        if (walking) {
            walk = openView(0);
            COLLECTIONPOSITION pos = at({0});
            ASSERT_EQ(QIFReadEntries(walk, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 40, READ_MASK_NOTEID, nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
                      0);
        }
        for (int k = 0; k < 60; ++k) ASSERT_NO_FATAL_FAILURE(changeAtRandom());
        // Taking the changes in reads no page of the rows: the snapshot is not read to its end.
        EngTestFailSql("SELECT first, body", 1, SQLITE_IOERR, FALSE);
        c = openView();
        EngTestClearFailures();
        HCOLLECTION fresh = 0;
        ASSERT_EQ(EngCollectionOpen(db_, db_, again_, COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD, 0, &fresh,
                                    nullptr, nullptr, nullptr, nullptr),
                  0);
        for (const char* cat : {"c0", "c7", "rare1", "zz"})
            for (int flags : {0x000A, 0x000A | FIND_GREATER_THAN, 0x000B | FIND_LESS_THAN})
                for (const std::vector<std::string>& k : {std::vector<std::string>{cat}, std::vector<std::string>{cat, "same"}})
                    EXPECT_EQ(findAnswer(c, k, static_cast<WORD>(flags)), findAnswer(fresh, k, static_cast<WORD>(flags)))
                        << cat << " " << k.size() << " flags " << flags;
        EXPECT_EQ(shape(readAll(c)), shape(readAll(fresh)));
        EngCollectionClose(fresh);
        EngCollectionClose(c);
        if (walking) {
            EXPECT_EQ(ids(readAll(walk)), before);
            EngCollectionClose(walk);
        }
    }
}

// The note IDs of a collection as an ID table are its documents' IDs: for a categorised view with
// responses, a flat one, a flat one without responses and a folder of documents; from a snapshot in memory and
// from one still read from the stored rows, part walked or not, before and after changes. A flat
// collection without responses tells them from the rows by note, reading no page of its entries.
TEST_F(ChangingView, IdTablesHoldTheDocumentsOfTheCollection) {
    const NOTEID flat = saveView(db_, "Flat", {{"Subject", true}});
    const NOTEID plain = saveView(db_, "Plain", {{"Subject", true}}, "SELECT !@IsResponseDoc");
    const NOTEID folder = saveView(db_, "Folder", {{"Subject", true}}, "SELECT @All", true, true);
    {
        NOTEHANDLE members = NULLHANDLE;
        ASSERT_EQ(EngIdTableCreate(4, &members), 0);
        for (size_t k = 0; k < 1200; k += 3) ASSERT_EQ(EngIdTableInsert(members, live_[k], nullptr), 0);
        ASSERT_EQ(EngCollectionFolderAdd(db_, NULLHANDLE, folder, members, 0), 0);
        EngIdTableDestroy(members);
    }
    auto open = [&](NOTEID view, WORD flags) {
        HCOLLECTION c = 0;
        EXPECT_EQ(EngCollectionOpen(db_, db_, view, flags, 0, &c, nullptr, nullptr, nullptr, nullptr), 0);
        return c;
    };
    auto tableIds = [](HCOLLECTION c) {
        std::vector<DWORD> ids;
        DHANDLE table = NULLHANDLE;
        EXPECT_EQ(EngCollectionGetIdTable(c, &table), 0);
        DWORD id = 0;
        for (BOOL first = TRUE; EngIdTableScan(table, first, &id); first = FALSE) ids.push_back(id);
        EngIdTableDestroy(table);
        return ids;
    };
    auto walkedIds = [&](NOTEID view) {
        HCOLLECTION fresh = open(view, COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD);
        std::vector<DWORD> ids;
        for (const EntryRead& e : readAll(fresh))
            if (!(e.id & NOTEID_CATEGORY)) ids.push_back(e.id);
        EngCollectionClose(fresh);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    for (int round = 0; round < 2; ++round) {
        for (const NOTEID view : {again_, flat, plain, folder}) {
            SCOPED_TRACE("view " + std::to_string(view) + ", round " + std::to_string(round));
            const std::vector<DWORD> expected = walkedIds(view);
            ASSERT_FALSE(expected.empty());
            HCOLLECTION c = open(view, COLLECTION_OPEN_UPDATE);
            EXPECT_EQ(tableIds(c), expected) << "in memory";
            EngCollectionClose(c);
            for (const DWORD walked : {0u, 40u}) {
                // Another generation of the rows: the next open reads them as it is walked.
                ASSERT_NO_FATAL_FAILURE(onFile("UPDATE view_index SET gen = gen + 1"));
                c = open(view, COLLECTION_OPEN_UPDATE);
                COLLECTIONPOSITION pos = at({0});
                if (walked) {
                    ASSERT_EQ(QIFReadEntries(c, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, walked, READ_MASK_NOTEID, nullptr,
                                             nullptr, nullptr, nullptr, nullptr),
                              0);
                }
                if (view == plain || view == folder) EngTestFailSql("SELECT first, body", 1, SQLITE_IOERR, FALSE);
                EXPECT_EQ(tableIds(c), expected) << "read from the rows, " << walked << " entries walked";
                EngTestClearFailures();
                EngCollectionClose(c);
            }
        }
        for (int k = 0; k < 60; ++k) ASSERT_NO_FATAL_FAILURE(changeAtRandom());
    }
    DHANDLE table = NULLHANDLE;
    EXPECT_EQ(EngCollectionGetIdTable(0, &table), ERR_BAD_HANDLE);
}

// The summaries of main documents are also kept packed into pages, read in key order: pages that
// a file written before them lacks are made on open, and damaged ones are not trusted (the
// entries read as the rows say, and the pages are made anew at the next change).
TEST_F(ChangingView, MissingOrDamagedPagesReadAsTheRows) {
    HCOLLECTION c = openView();
    const std::string before = shape(readAll(c));
    EngCollectionClose(c);
    for (const char* damage :
         {"DROP TABLE view_pages",  // a file from before the pages
          "UPDATE view_pages SET body = x'0500000041' WHERE id % 3 = 0",  // lengths past the end
          "UPDATE view_pages SET body = substr(body, 1, length(body) - 3) WHERE id % 2 = 0",
          "UPDATE view_pages SET body = x'FFFFFFFF'"}) {
        ASSERT_NO_FATAL_FAILURE(onFile(damage));
        c = openView();
        EXPECT_EQ(shape(readAll(c)), before) << damage;
        EngCollectionClose(c);
    }
    int64_t pages = 0;
    ASSERT_NO_FATAL_FAILURE(onFile("SELECT count(*) FROM view_pages", &pages));
    EXPECT_GT(pages, 20) << "pages made again for the file without them";
    // Changes over damaged pages: the index brought up to date reads as one built anew.
    ASSERT_NO_FATAL_FAILURE(onFile("UPDATE view_pages SET body = x'0100'"));
    for (int k = 0; k < 40; ++k) ASSERT_NO_FATAL_FAILURE(changeAtRandom());
    expectSameAsBuiltAnew();
}

// A build stores its rows in sorted batches of bounded size: built in many small ones, the view
// reads as one built at once, in memory and from the stored rows and pages after a close, and
// takes changes in as one built anew.
TEST_F(ChangingView, ABuildInManyBatchesReadsAsOneBuiltAtOnce) {
    HCOLLECTION c = openView(COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD);
    const std::string before = shape(readAll(c));
    EngCollectionClose(c);
    struct SmallBatches {
        SmallBatches() { EngTestSetViewBuildBatch(4096); }
        ~SmallBatches() { EngTestSetViewBuildBatch(0); }
    } small;
    c = openView(COLLECTION_OPEN_UPDATE | COLLECTION_OPEN_REBUILD);
    EXPECT_EQ(shape(readAll(c)), before);
    EngCollectionClose(c);
    int64_t pages = 0;
    ASSERT_NO_FATAL_FAILURE(onFile("SELECT count(*) FROM view_pages", &pages));
    EXPECT_GT(pages, 20);
    c = openView();
    EXPECT_EQ(shape(readAll(c)), before);
    EngCollectionClose(c);
    for (int k = 0; k < 40; ++k) ASSERT_NO_FATAL_FAILURE(changeAtRandom());
    EngTestSetViewBuildBatch(0);
    expectSameAsBuiltAnew();
}

// A file whose view index found its rows by note ID through an index of view_rows (an earlier
// schema) is upgraded on open: the index reads as before and takes changes in as one built anew.
TEST_F(ChangingView, IndexOfAnEarlierSchemaIsUpgraded) {
    HCOLLECTION c = openView();
    const std::string before = shape(readAll(c));
    EngCollectionClose(c);
    ASSERT_NO_FATAL_FAILURE(onFile("DROP TABLE view_notes; CREATE INDEX view_rows_by_note ON view_rows(ix, note);"
                                   "UPDATE meta SET value = 9 WHERE key = 'schema_version'"));
    c = openView();
    EXPECT_EQ(shape(readAll(c)), before);
    EngCollectionClose(c);
    int64_t same = 0;
    ASSERT_NO_FATAL_FAILURE(onFile("SELECT (SELECT count(*) FROM view_notes) = (SELECT count(*) FROM view_rows)"
                                   " AND (SELECT count(*) FROM view_rows) > 0"
                                   " AND NOT EXISTS (SELECT 1 FROM sqlite_schema WHERE name = 'view_rows_by_note')",
                                   &same));
    EXPECT_EQ(same, 1);
    for (int k = 0; k < 40; ++k) ASSERT_NO_FATAL_FAILURE(changeAtRandom());
    expectSameAsBuiltAnew();
}

class FindByKey : public Collections {
protected:
    static std::string keys(const std::vector<std::string>& texts) { return textKeys(texts); }
    std::string find(HCOLLECTION c, const std::vector<std::string>& texts, WORD flags, DWORD* count = nullptr) {
        std::string table = keys(texts);
        COLLECTIONPOSITION pos{};
        STATUS st = EngCollectionFindByKey(c, table.data(), flags, &pos, count);
        return st ? "error " + std::to_string(st) : docNumber(pos);
    }
};

TEST_F(FindByKey, KeysMatchCategoriesThenDocuments) {
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", "beta"}, {"Subject", "c-four"}});
    HCOLLECTION c = openView();
    DWORD count = 0;
    // One category key: the first entry inside the first matching category (default flags: partial,
    // case- and accent-insensitive).
    EXPECT_EQ(find(c, {"BET"}, 0x000B, &count), "2.1");
    EXPECT_EQ(find(c, {"bet"}, 0x000A), "error 1028");  // whole word
    EXPECT_EQ(find(c, {"beta", "c-"}, 0x000B, &count), "2.1");
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(find(c, {"beta", "c-four"}, 0x000A, &count), "2.1");
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(find(c, {"zeta"}, 0x000B), "error 1028");
    EXPECT_EQ(find(c, {"a", "b", "c"}, 0x000B), "error " + std::to_string(ERR_TOO_MANY_KEYS));
    // Greater than: the last of the run after the key.
    EXPECT_EQ(find(c, {"alpha"}, 0x000A | FIND_GREATER_THAN, &count), "2");
    EXPECT_EQ(count, 1u);
    std::string broken = keys({"alpha"});
    broken[0] = 9;  // shorter than its key
    COLLECTIONPOSITION pos{};
    EXPECT_EQ(EngCollectionFindByKey(c, broken.data(), 0x000B, &pos, nullptr), ERR_BAD_PARAM);
    // A table too short to hold its key count is refused without a read past its length.
    const std::unique_ptr<char[]> tiny(new char[2]{2, 0});
    EXPECT_EQ(EngCollectionFindByKey(c, tiny.get(), 0x000B, &pos, nullptr), ERR_BAD_PARAM);
    EngCollectionClose(c);
}

// Whole keys over a view of many chunks, a descending column among them, answer where the entries
// stand: values that begin others, long shared starts, case that the collation folds, and keys
// between values (none equal; those before them counted).
TEST_F(FindByKey, WholeKeysOverManyChunksFindWhereTheEntriesStand) {
    const NOTEID view = saveView(db_, "Descending", {{"Cat", true, true}, {"Subject", true, false, true}});
    const std::vector<std::string> cats{"kappa", "lambda", "mu"};
    std::map<std::string, std::vector<std::string>> subjects;  // per category, as the view sorts them
    for (const std::string& cat : cats)
        for (int k = 0; k < 150; ++k) {
            const std::string start = k % 3 == 0 ? "" : k % 3 == 1 ? "ab" : "a-long-start-that-many-share-";
            const std::string subject = start + (k % 10 == 0 ? "" : std::to_string(k));
            if (subject.empty() || std::find(subjects[cat].begin(), subjects[cat].end(), subject) != subjects[cat].end())
                continue;
            subjects[cat].push_back(subject);
            std::string storedCat = cat, stored = subject;
            if (k % 5 == 0) storedCat[0] = static_cast<char>(std::toupper(storedCat[0]));
            if (k % 4 == 0) std::transform(stored.begin(), stored.end(), stored.begin(), ::toupper);
            saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Cat", storedCat}, {"Subject", stored}});
        }
    HCOLLECTION c = 0;
    ASSERT_EQ(EngCollectionOpen(db_, db_, view, COLLECTION_OPEN_UPDATE, 0, &c, nullptr, nullptr, nullptr, nullptr), 0);
    for (size_t ci = 0; ci < cats.size(); ++ci) {
        std::vector<std::string>& list = subjects[cats[ci]];
        std::sort(list.rbegin(), list.rend());  // descending
        const std::string at = std::to_string(ci + 3) + ".";  // after the fixture's "alpha" and "beta"
        DWORD count = 0;
        for (size_t si = 0; si < list.size(); ++si) {
            EXPECT_EQ(find(c, {cats[ci], list[si]}, 0x000A, &count), at + std::to_string(si + 1)) << list[si];
            EXPECT_EQ(count, 1u);
            // Just past the value (a byte more sorts before it, descending): none equal, the
            // entries up to this one before it.
            const std::string past = list[si] + "!";
            if (std::find(list.begin(), list.end(), past) != list.end()) continue;
            EXPECT_EQ(find(c, {cats[ci], past}, 0x000A), "error 1028") << past;
            EXPECT_EQ(find(c, {cats[ci], past}, 0x000A | FIND_LESS_THAN, &count),
                      si == 0 ? "error 1028" : at + std::to_string(si))
                << past;
            EXPECT_EQ(count, si);
        }
        EXPECT_EQ(find(c, {cats[ci]}, 0x000A), at + "1");
    }
    EXPECT_EQ(find(c, {"lambd"}, 0x000A), "error 1028");
    EXPECT_EQ(find(c, {"lambdaa"}, 0x000A), "error 1028");
    EngCollectionClose(c);
}

}  // namespace
