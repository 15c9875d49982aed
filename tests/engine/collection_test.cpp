// Collections: order, categories, responses, navigation codes, level limits, the index kept up to
// date from changed notes, find by key and damaged designs.
#include "view_fixture.h"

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

class FindByKey : public Collections {
protected:
    static std::string keys(const std::vector<std::string>& texts) {
        std::string t;
        size_t total = 4;
        for (const auto& s : texts) total += 4 + 2 + s.size();
        put16(&t, total);
        put16(&t, texts.size());
        for (const auto& s : texts) {
            put16(&t, 0);
            put16(&t, s.size() + 2);
        }
        for (const auto& s : texts) {
            put16(&t, TYPE_TEXT);
            t += s;
        }
        return t;
    }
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
    EngCollectionClose(c);
}

}  // namespace
