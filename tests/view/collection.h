// A categorised view with responses, the documents it shows and a reference walk over its
// entries that says where each navigation mode leads, for the collection tests.
#pragma once

#include "viewfixture.h"

#include <algorithm>

// One column of a design made for a test.
struct ColumnSpec {
    std::string field;
    bool categorized = false;
    WYVFSORTOPTION sort = WYVFSORTOPTION_ASCENDING;
    bool responsesOnly = false;
    bool caseInsensitive = false;
    bool accentInsensitive = false;
};

// An entry as the reference expects it.
struct Expected {
    std::string label;  // the category value or the document's subject
    std::vector<DWORD> position;
    bool category = false;
    WORD indent = 0;
    NOTEID id = 0;  // documents only
    bool unread = false;
    WORD level() const { return static_cast<WORD>(position.size() - 1); }
    bool mainTopic() const { return !category && indent == 0; }
};

class CollectionTest : public ViewTest {
protected:
    // A view design of the columns (field columns titled by their field), saved; its note ID.
    NOTEID makeView(const std::string& name, const std::vector<ColumnSpec>& columns, const std::string& flags = "") {
        WYViewFolder view = viewOf(storeDesign(name, flags));
        EXPECT_EQ(view.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
        EXPECT_EQ(view.DeleteColumn(0UL), 0UL);
        for (const ColumnSpec& spec : columns) {
            WYVFColumn column;
            EXPECT_EQ(view.AppendColumn(&column), 0UL);
            EXPECT_EQ(column.SetFieldName(WYString(spec.field.c_str())), 0UL);
            EXPECT_EQ(column.SetTitle(WYString(spec.field.c_str())), 0UL);
            if (spec.categorized) column.SetIsCategorized(1);
            EXPECT_EQ(column.SetSortOption(spec.sort), 0UL);
            if (spec.responsesOnly) column.SetShowResponsesOnly(1);
            if (spec.caseInsensitive) column.SetUseCaseSensitiveSort(0);
            if (spec.accentInsensitive) column.SetUseAccentSensitiveSort(0);
        }
        EXPECT_EQ(view.Save(0), 0UL);
        const NOTEID id = view.GetNoteID();
        view.Close();
        return id;
    }

    // A document with the fields, optionally a response to parent; its note ID.
    NOTEID document(const std::vector<std::pair<std::string, std::string>>& fields, NOTEID parent = 0) {
        WYDocument doc;
        EXPECT_EQ(db_.CreateDocument(&doc), 0UL);
        for (const auto& field : fields) {
            WYText value;
            value << WYString(field.second.c_str());
            EXPECT_EQ(doc.CreateItem(WYString(field.first.c_str()), value, 5, WYITEMOPTION_REPLACE_EXISTING, nullptr),
                      0UL);
        }
        if (parent) {
            WYDocument up;
            EXPECT_EQ(db_.GetDocument(static_cast<unsigned long>(parent), &up), 0UL);
            EXPECT_EQ(doc.MakeResponse(up), 0UL);
        }
        EXPECT_EQ(doc.Save(0), 0UL);
        const NOTEID id = doc.GetNoteID();
        doc.Close();
        return id;
    }

    // The categorised view "By Category" (Category, then Subject) over seven documents, three of
    // them responses; the entries in collection order.
    void makeCategorized() {
        viewID_ = makeView("By Category", {{"Category", true}, {"Subject"}});
        const NOTEID a = document({{"Category", "Blue"}, {"Subject", "a1"}});
        const NOTEID ar = document({{"Subject", "a1 re"}}, a);
        const NOTEID arr = document({{"Subject", "a1 re re"}}, ar);
        const NOTEID b = document({{"Category", "Blue"}, {"Subject", "b1"}});
        const NOTEID c = document({{"Category", "Green"}, {"Subject", "c1"}});
        const NOTEID d = document({{"Category", "Red"}, {"Subject", "d1"}});
        const NOTEID dr = document({{"Subject", "d1 re"}}, d);
        expected_ = {
            {"Blue", {1}, true},
            {"a1", {1, 1}, false, 0, a},
            {"a1 re", {1, 1, 1}, false, 1, ar},
            {"a1 re re", {1, 1, 1, 1}, false, 2, arr},
            {"b1", {1, 2}, false, 0, b},
            {"Green", {2}, true},
            {"c1", {2, 1}, false, 0, c},
            {"Red", {3}, true},
            {"d1", {3, 1}, false, 0, d},
            {"d1 re", {3, 1, 1}, false, 1, dr},
        };
    }

    // Marks the documents unread for the user (the rest read).
    void setUnread(const std::vector<NOTEID>& unread) {
        WYNoteArray table;
        ASSERT_EQ(db_.GetUnreadList(&table, 1), 0UL);
        ASSERT_EQ(table.RemoveAll(), 0UL);
        for (NOTEID id : unread) ASSERT_EQ(table.Add(static_cast<unsigned long>(id)), 0UL);
        ASSERT_EQ(db_.SetUnreadList(&table, nullptr, 0), 0UL);
        for (Expected& e : expected_)
            e.unread = !e.category && std::find(unread.begin(), unread.end(), e.id) != unread.end();
    }

    // Where the mode leads from entry c of the reference (-1: nowhere), as a reader walking the
    // entries in collection order answers.
    long reference(unsigned long mode, long c) const {
        const long n = static_cast<long>(expected_.size());
        const Expected& e = expected_[static_cast<std::size_t>(c)];
        const WORD level = e.level();
        auto walk = [&](long step, auto take) -> long {
            for (long i = c + step; i >= 0 && i < n; i += step) {
                const long r = take(expected_[static_cast<std::size_t>(i)], i);
                if (r != -2) return r;
            }
            return -1;
        };
        switch (mode) {
            case 0: return c + 1 < n && expected_[static_cast<std::size_t>(c + 1)].level() > level ? c + 1 : -1;
            case 1: return 0;
            case 3: return n - 1;
            case 2: case 4: {
                long kept = c;
                const long step = mode == 2 ? -1 : 1;
                for (long i = c + step; i >= 0 && i < n; i += step) {
                    const WORD l = expected_[static_cast<std::size_t>(i)].level();
                    if (l < level) break;
                    if (l == level) kept = i;
                }
                return kept;
            }
            case 5:
                if (e.mainTopic()) return c;
                if (e.category) return -1;
                return walk(-1, [](const Expected& x, long i) { return x.mainTopic() ? i : -2; });
            case 6: return c + 1 < n ? c + 1 : -1;
            case 15: return c > 0 ? c - 1 : -1;
            case 7: case 16:
                return walk(mode == 7 ? 1 : -1, [](const Expected& x, long i) { return x.category ? i : -2; });
            case 8: case 17:
                return walk(mode == 8 ? 1 : -1, [](const Expected& x, long i) { return x.mainTopic() ? i : -2; });
            case 9: case 18:
                return walk(mode == 9 ? 1 : -1, [](const Expected& x, long i) { return !x.category ? i : -2; });
            case 10: case 14:
                return walk(mode == 10 ? 1 : -1, [&](const Expected& x, long i) { return x.level() < level ? i : -2; });
            case 11: case 20:
                return walk(mode == 11 ? 1 : -1, [&](const Expected& x, long i) {
                    if (x.level() < level) return -1L;
                    return x.level() == level ? i : -2L;
                });
            case 12: case 21:
                return walk(mode == 12 ? 1 : -1, [](const Expected& x, long i) { return x.unread ? i : -2; });
            case 13: case 22:
                return walk(mode == 13 ? 1 : -1,
                            [](const Expected& x, long i) { return x.unread && x.mainTopic() ? i : -2; });
            case 19: {
                const long parent = walk(-1, [&](const Expected& x, long i) { return x.level() < level ? i : -2; });
                if (parent < 0) return -1;
                const WORD up = expected_[static_cast<std::size_t>(parent)].level();
                for (long i = parent - 1; i >= 0; --i) {
                    const WORD l = expected_[static_cast<std::size_t>(i)].level();
                    if (l < up) return -1;
                    if (l == up) return i;
                }
                return -1;
            }
        }
        return -1;
    }

    // The position of the reference entry.
    static std::string docNumber(const Expected& e) {
        std::string s;
        for (DWORD p : e.position) s += (s.empty() ? "" : ".") + std::to_string(p);
        return s;
    }

    // Sets the cache limit the navigators made from now on read ("" removes the entry).
    static void cacheLimit(const char* value) { ASSERT_EQ(EngEnvSetString("$WYOBJKIT_MAX_CACHE_ENTRIES", value), 0); }

    NOTEID viewID_ = 0;
    std::vector<Expected> expected_;
};
