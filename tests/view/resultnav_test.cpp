// Every mode from every entry of the other navigators (descendants, full-text results, find
// results) with the entry cache unlimited, limited and off, against reference walks.
#include "collection.h"

namespace {

// Drives 23 navigation modes from each entry of three kinds of navigator and compares the entry
// reached with a reference answer. checkAll does the walking: it records every entry's position
// and note ID, then jumps back to a starting entry before each step, so no step depends on the one
// before. The expected index comes from the caller's function, which is the fixture's reference()
// over a slice of expected_ for descendants, and flat() for full-text and find results. The test
// parameter sets the entry cache limit and must not change any answer.
class Navigators : public CollectionTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Goto by mode number.
    static unsigned long go(WYVFNavigator& nav, unsigned long mode, WYVFEntry* entry) {
        using Step = unsigned long (WYVFNavigator::*)(WYVFEntry*);
        // A mode number is an index into this table, and flat() switches on the same numbers. The
        // methods stand in alphabetical order, so 6 is GotoNext and 15 is GotoPrevious; inserting
        // or reordering a method shifts the meaning of the cases there.
        static const Step steps[23] = {
            &WYVFNavigator::GotoChild,           &WYVFNavigator::GotoFirst,
            &WYVFNavigator::GotoFirstSibling,    &WYVFNavigator::GotoLast,
            &WYVFNavigator::GotoLastSibling,     &WYVFNavigator::GotoMain,
            &WYVFNavigator::GotoNext,            &WYVFNavigator::GotoNextCategory,
            &WYVFNavigator::GotoNextMain,        &WYVFNavigator::GotoNextNonCategory,
            &WYVFNavigator::GotoNextParent,      &WYVFNavigator::GotoNextSibling,
            &WYVFNavigator::GotoNextUnread,      &WYVFNavigator::GotoNextUnreadMain,
            &WYVFNavigator::GotoParent,          &WYVFNavigator::GotoPrevious,
            &WYVFNavigator::GotoPreviousCategory, &WYVFNavigator::GotoPreviousMain,
            &WYVFNavigator::GotoPreviousNonCategory, &WYVFNavigator::GotoPreviousParent,
            &WYVFNavigator::GotoPreviousSibling, &WYVFNavigator::GotoPreviousUnread,
            &WYVFNavigator::GotoPreviousUnreadMain};
        // The mode is not range-checked here, so callers keep it below 23.
        return (nav.*steps[mode])(entry);
    }

    // Runs every mode from every entry of the navigator; want(mode, c) gives the index of the
    // answer among the navigator's entries, or -1.
    template <class Want>
    void checkAll(WYVFNavigator& nav, const char* what, Want want) {
        const unsigned long n = nav.GetEntryCount();
        // Positions and IDs are gathered before any step is tried, so the expected answers do not
        // come from the navigation under test.
        std::vector<WYVFPosition> positions(n);
        std::vector<NOTEID> ids(n);
        for (unsigned long i = 0; i < n; ++i) {
            const WYVFEntry entry = nav[i];
            ASSERT_EQ(entry.GetPosition(&positions[i]), 0UL);
            ids[i] = static_cast<NOTEID>(entry.GetNoteID());
        }
        for (unsigned long mode = 0; mode < 23; ++mode) {
            for (unsigned long c = 0; c < n; ++c) {
                // The last step may have moved the navigator, so each mode starts again from the
                // recorded position of entry c.
                ASSERT_EQ(nav.SetPosition(positions[c]), 0UL) << what;
                WYVFEntry entry;
                const unsigned long got = go(nav, mode, &entry);
                const long w = want(mode, static_cast<long>(c));
                if (w < 0) {
                    EXPECT_EQ(got, WYWARN_NOT_FOUND) << what << " mode " << mode << " from " << c;
                } else {
                    // A failed step ends checkAll here, because the entry would hold no answer to
                    // compare. A wrong entry or a wrong "not found" is only noted, and the
                    // remaining combinations still run.
                    ASSERT_EQ(got, 0UL) << what << " mode " << mode << " from " << c;
                    EXPECT_EQ(static_cast<NOTEID>(entry.GetNoteID()), ids[static_cast<std::size_t>(w)])
                        << what << " mode " << mode << " from " << c;
                }
            }
        }
    }
};

// The flat walks of full-text results (search) and find results (siblings of one level).
long flat(unsigned long mode, long c, long n, const std::vector<bool>& unread) {
    // Walks from c in steps of 1 or -1 and never answers c itself. With n = 5 and c = 4, a forward
    // step begins at 5, fails the bound at once and gives -1.
    auto next = [&](long step, bool unreadOnly) {
        for (long i = c + step; i >= 0 && i < n; i += step)
            if (!unreadOnly || unread[static_cast<std::size_t>(i)]) return i;
        // The L suffix matters: both returns must have type long for the lambda's return type to
        // be deduced.
        return -1L;
    };
    switch (mode) {
        case 1: case 2: return 0;
        case 3: case 4: return n - 1;
        // With a single level each entry is its own main entry, so GotoMain stays where it is.
        case 5: return c;
        case 6: case 11: return next(1, false);
        case 15: case 20: return next(-1, false);
        case 8: case 9: return next(1, false);    // no categories among the entries
        case 17: case 18: return next(-1, false);
        case 12: case 13: return next(1, true);
        case 21: case 22: return next(-1, true);
        // What is left are the child, parent and category modes (0, 7, 10, 14, 16 and 19), which
        // have no target in a flat list.
        default: return -1;
    }
}

}  // namespace

TEST_P(Navigators, EveryModeOfDescendantsFullTextAndFindResults) {
    cacheLimit(GetParam());
    makeCategorized();
    // The IDs are read from expected_, so it has to be filled by now. The marks are set before the
    // views are opened with the unread list in use.
    setUnread({expected_[2].id, expected_[4].id, expected_[6].id, expected_[9].id});
    const NOTEID flatView = makeView("By Subject", {{"Subject"}});
    ASSERT_EQ(db_.CreateFTIndex(0, WYString(""), nullptr), 0UL);

    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(WYVFOPENFLAGS_USE_UNREAD_LIST), 0UL);
    // The descendants of Blue: the reference over the entries below it.
    ASSERT_EQ(view.GotoFirst(nullptr), 0UL);
    WYVFNavigator below;
    // The descendants are those of the view's current entry, which is why GotoFirst comes directly
    // before this.
    ASSERT_EQ(view.GetDescendants(&below), 0UL);
    // expected_[0] is Blue itself, so its descendants are expected_[1] to expected_[4]. The unread
    // entries 2 and 4 therefore have indexes 1 and 3 within the slice.
    const long first = 1, count = 4;
    checkAll(below, "descendants", [&](unsigned long mode, long c) {
        // reference() works on the member expected_, so the slice is swapped in for the call and
        // the full list put back after it. Without the restore, the next call would slice past the
        // end of a four-entry vector.
        std::vector<Expected> all = expected_;
        expected_.assign(all.begin() + first, all.begin() + first + count);
        const long r = reference(mode, c);
        expected_ = all;
        return r;
    });

    // A full-text result: hits in result order.
    WYVFNavigator hits;
    ASSERT_EQ(view.FTSearch(WYString("a1 OR d1"), &hits), 0UL);
    ASSERT_EQ(hits.GetEntryCount(), 5UL);
    std::vector<bool> unread;
    // Read from the hits themselves, since their order is that of the search result and not that
    // of expected_.
    for (unsigned long i = 0; i < 5; ++i) unread.push_back(hits[i].IsUnread() != 0);
    checkAll(hits, "full text", [&](unsigned long mode, long c) { return flat(mode, c, 5, unread); });
    view.Close();

    // A find result: b1, c1 and d1 after a1 on the top level of a flat view.
    WYViewFolder subjects = viewOf(flatView);
    ASSERT_EQ(subjects.Open(WYVFOPENFLAGS_USE_UNREAD_LIST), 0UL);
    WYVFFindOptions after;
    ASSERT_EQ(after.SetComparison(WYVFCOMPARISON_GREATER), 0UL);
    WYVFNavigator found;
    unsigned long matches = 0;
    ASSERT_EQ(subjects.Find(WYString("a1"), after, nullptr, &matches, &found), 0UL);
    ASSERT_EQ(matches, 3UL);
    unread.clear();
    for (unsigned long i = 0; i < 3; ++i) unread.push_back(found[i].IsUnread() != 0);
    // Pins a mix that exercises both outcomes of the unread modes: from 0 the next unread entry is
    // 1, while from 1 only the read entry 2 follows and the answer is "not found".
    EXPECT_EQ(unread, (std::vector<bool>{true, true, false}));
    checkAll(found, "find", [&](unsigned long mode, long c) { return flat(mode, c, 3, unread); });
    subjects.Close();
}

INSTANTIATE_TEST_SUITE_P(Cache, Navigators, ::testing::Values("", "2", "0"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest needs a distinct alphanumeric name for each parameter,
                             // so the name is chosen by the first character: '0' gives Off,
                             // another character Limited, and none On.
                             return std::string(info.param[0] ? (info.param[0] == '0' ? "Off" : "Limited") : "On");
                         });
