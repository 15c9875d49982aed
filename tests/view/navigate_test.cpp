// Navigation: every mode from every entry of a categorised view with responses, checked against a
// reference walk, with the entry cache unlimited, limited and switched off; unread modes with and
// without the unread list; the window reads the cache saves.
#include "collection.h"

#include <iterator>

namespace {

// The cache settings every navigation test runs under: unlimited, a window of 3, switched off.
class Navigation : public CollectionTest, public ::testing::WithParamInterface<const char*> {};

// The note ID the reference expects of an entry (categories: any with bit 31).
bool sameEntry(const Expected& e, const WYVFEntry& entry) {
    WYVFPosition position;
    if (entry.GetPosition(&position) != 0) return false;
    std::string number = bytesOf(position.GetDocNumber('.'));
    std::string want;
    for (DWORD p : e.position) want += (want.empty() ? "" : ".") + std::to_string(p);
    if (number != want) return false;
    if (e.category) return entry.IsCategory() == 1;
    return entry.GetNoteID() == e.id && entry.GetIndentLevels() == e.indent;
}

}  // namespace

TEST_P(Navigation, EveryModeFromEveryEntryAnswersAsTheReference) {
    cacheLimit(GetParam());
    makeCategorized();
    setUnread({expected_[2].id, expected_[6].id, expected_[9].id});
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(WYVFOPENFLAGS_USE_UNREAD_LIST), 0UL);
    ASSERT_EQ(view.GetEntryCount(), expected_.size());

    // The positions of the entries, read by index.
    std::vector<WYVFPosition> positions;
    for (unsigned long i = 0; i < expected_.size(); ++i) {
        const WYVFEntry entry = view[i];
        ASSERT_TRUE(sameEntry(expected_[i], entry)) << "index " << i;
        EXPECT_EQ(entry.IsUnread(), expected_[i].unread ? 1 : 0) << "index " << i;
        positions.emplace_back();
        ASSERT_EQ(entry.GetPosition(&positions.back()), 0UL);
    }
    for (unsigned long mode = 0; mode < 23; ++mode) {
        for (long c = 0; c < static_cast<long>(expected_.size()); ++c) {
            WYVFEntry entry;
            ASSERT_EQ(view.SetPosition(positions[static_cast<std::size_t>(c)]), 0UL);
            const unsigned long got = [&] {
                switch (mode) {
                    case 0: return view.GotoChild(&entry);
                    case 1: return view.GotoFirst(&entry);
                    case 2: return view.GotoFirstSibling(&entry);
                    case 3: return view.GotoLast(&entry);
                    case 4: return view.GotoLastSibling(&entry);
                    case 5: return view.GotoMain(&entry);
                    case 6: return view.GotoNext(&entry);
                    case 7: return view.GotoNextCategory(&entry);
                    case 8: return view.GotoNextMain(&entry);
                    case 9: return view.GotoNextNonCategory(&entry);
                    case 10: return view.GotoNextParent(&entry);
                    case 11: return view.GotoNextSibling(&entry);
                    case 12: return view.GotoNextUnread(&entry);
                    case 13: return view.GotoNextUnreadMain(&entry);
                    case 14: return view.GotoParent(&entry);
                    case 15: return view.GotoPrevious(&entry);
                    case 16: return view.GotoPreviousCategory(&entry);
                    case 17: return view.GotoPreviousMain(&entry);
                    case 18: return view.GotoPreviousNonCategory(&entry);
                    case 19: return view.GotoPreviousParent(&entry);
                    case 20: return view.GotoPreviousSibling(&entry);
                    case 21: return view.GotoPreviousUnread(&entry);
                    default: return view.GotoPreviousUnreadMain(&entry);
                }
            }();
            const long want = reference(mode, c);
            if (want < 0) {
                EXPECT_EQ(got, WYWARN_NOT_FOUND) << "mode " << mode << " from " << expected_[c].label;
                continue;
            }
            ASSERT_EQ(got, 0UL) << "mode " << mode << " from " << expected_[c].label;
            EXPECT_TRUE(sameEntry(expected_[static_cast<std::size_t>(want)], entry))
                << "mode " << mode << " from " << expected_[c].label << " wanted " << expected_[want].label;
            // The view's position moved to the answer.
            WYVFPosition now;
            ASSERT_EQ(view.GetPosition(&now), 0UL);
            EXPECT_TRUE(now == positions[static_cast<std::size_t>(want)]) << "mode " << mode;
        }
    }
    view.Close();
}

TEST_P(Navigation, MovesWithoutEntriesAndWalksBothWays) {
    cacheLimit(GetParam());
    makeCategorized();
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    // Forwards and backwards over every entry, then past both ends.
    WYVFEntry entry;
    ASSERT_EQ(view.GotoFirst(&entry), 0UL);
    for (std::size_t i = 1; i < expected_.size(); ++i) {
        ASSERT_EQ(view.GotoNext(&entry), 0UL) << i;
        EXPECT_TRUE(sameEntry(expected_[i], entry)) << i;
    }
    EXPECT_EQ(view.GotoNext(&entry), WYWARN_NOT_FOUND);
    for (std::size_t i = expected_.size() - 1; i-- > 0;) {
        ASSERT_EQ(view.GotoPrevious(&entry), 0UL) << i;
        EXPECT_TRUE(sameEntry(expected_[i], entry)) << i;
    }
    EXPECT_EQ(view.GotoPrevious(&entry), WYWARN_NOT_FOUND);
    // Moves without an entry move the position all the same.
    ASSERT_EQ(view.GotoLast(nullptr), 0UL);
    ASSERT_EQ(view.GetEntry(&entry), 0UL);
    EXPECT_TRUE(sameEntry(expected_.back(), entry));
    ASSERT_EQ(view.GotoParent(nullptr), 0UL);
    ASSERT_EQ(view.GetEntry(&entry), 0UL);
    EXPECT_TRUE(sameEntry(expected_[8], entry));
    // Unread modes need the unread list.
    EXPECT_EQ(view.GotoNextUnread(&entry), WYERR_NEEDS_UNREAD_LIST);
    EXPECT_EQ(thrown([&] { entry.IsUnread(); }), WYERR_NEEDS_UNREAD_LIST);
    view.Close();
}

// One handle walked over every entry answers each entry's own counts and values; copies of it
// taken along the way keep the entry they were taken at.
TEST_P(Navigation, AWalkingHandleAndItsCopiesEachShowTheirOwnEntry) {
    cacheLimit(GetParam());
    makeCategorized();
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    WYVFEntry kept[16];
    ASSERT_LE(expected_.size(), std::size(kept));
    std::size_t walked = 0;
    WYVFEntry entry;
    for (unsigned long st = view.GotoFirst(&entry); st != WYWARN_NOT_FOUND; st = view.GotoNext(&entry)) {
        ASSERT_EQ(st, 0UL);
        const std::size_t i = walked++;
        ASSERT_LT(i, expected_.size());
        ASSERT_TRUE(sameEntry(expected_[i], entry)) << i;
        const WYVFEntry fresh = view[i];
        EXPECT_EQ(entry.GetChildCount(), fresh.GetChildCount()) << i;
        EXPECT_EQ(entry.GetDescendantCount(), fresh.GetDescendantCount()) << i;
        EXPECT_EQ(entry.GetSiblingCount(), fresh.GetSiblingCount()) << i;
        const WYItem value = entry.GetColumnItem(expected_[i].category ? 0 : 1, 0);
        EXPECT_EQ(value.IsNull(), 0) << i;
        if (i % 2 == 0) kept[i] = entry;  // shared from here on
        else kept[i] = view[i];
    }
    ASSERT_EQ(walked, expected_.size());
    for (std::size_t i = 0; i < walked; ++i) EXPECT_TRUE(sameEntry(expected_[i], kept[i])) << i;
    view.Close();
}

INSTANTIATE_TEST_SUITE_P(Cache, Navigation, ::testing::Values("", "3", "0"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] ? (info.param[0] == '0' ? "Off" : "Limited") : "On");
                         });

TEST_F(CollectionTest, TheCacheReadsOneWindowAtATime) {
    makeCategorized();
    struct Case {
        const char* limit;
        uint32_t reads;  // entry reads for a walk over the ten entries
    } cases[] = {{"", 1}, {"abc", 1}, {"99999999999", 1}, {"4", 4}, {"0", 11}};
    for (const Case& c : cases) {
        cacheLimit(c.limit);
        WYViewFolder view = viewOf(viewID_);
        ASSERT_EQ(view.Open(0), 0UL);
        ASSERT_EQ(view.GetEntryCount(), 10UL);
        EngTestResetCounts();
        WYVFEntry entry;
        ASSERT_EQ(view.GotoFirst(&entry), 0UL);
        for (int i = 1; i < 10; ++i) ASSERT_EQ(view.GotoNext(&entry), 0UL);
        EXPECT_EQ(view.GotoNext(&entry), WYWARN_NOT_FOUND);
        // The count is known: the walk reads its windows (without the cache, every entry and the
        // failed move past the end).
        EXPECT_EQ(EngTestCallCount("QIFReadEntries"), c.reads) << "limit " << c.limit;
        // Index access inside the window reads nothing more.
        if (c.reads == 1) {
            EngTestResetCounts();
            EXPECT_TRUE(view[5].IsCategory());
            EXPECT_TRUE(view[6].IsMainTopic());
            EXPECT_TRUE(view[2].IsResponse());
            EXPECT_EQ(EngTestCallCount("QIFReadEntries"), 0u);
        }
        view.Close();
    }
}
