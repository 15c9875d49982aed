// Entries and navigators over a collection: kinds, column values, counts, documents, index
// access, descendants, empty views, several navigators at once, refreshing and deleting.
#include "collection.h"

TEST_F(CollectionTest, EntriesTellTheirKindValuesAndCounts) {
    makeCategorized();
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    EXPECT_EQ(view.GetEntryCount(), 10UL);

    const WYVFEntry blue = view[0];
    EXPECT_EQ(blue.GetType(), WYVFENTRYTYPE_CATEGORY);
    EXPECT_EQ(blue.GetNoteID() & NOTEID_CATEGORY, NOTEID_CATEGORY);
    EXPECT_EQ(bytesOf(WYText(blue[0])[0]), "Blue");
    EXPECT_TRUE(blue[1].IsNull());  // a category shows its categorised column only
    EXPECT_EQ(blue.GetChildCount(), 2UL);
    EXPECT_EQ(blue.GetDescendantCount(), 4UL);
    EXPECT_EQ(blue.GetSiblingCount(), 3UL);
    WYDocument document;
    EXPECT_EQ(blue.GetDocument(&document), 0xC0000064UL);
    EXPECT_TRUE(document.IsNull());

    const WYVFEntry a1 = view[1];
    EXPECT_EQ(a1.GetType(), WYVFENTRYTYPE_MAIN_TOPIC);
    EXPECT_TRUE(a1[0].IsNull());  // a document shows no categorised column
    EXPECT_EQ(bytesOf(WYText(a1[1])[0]), "a1");
    EXPECT_EQ(bytesOf(WYText(a1[WYString("subject")])[0]), "a1");
    EXPECT_EQ(a1.GetChildCount(), 1UL);
    EXPECT_EQ(a1.GetDescendantCount(), 2UL);
    EXPECT_EQ(a1.GetSiblingCount(), 2UL);
    EXPECT_EQ(a1.GetDocLevel(), 2UL);
    ASSERT_EQ(a1.GetDocument(&document), 0UL);
    EXPECT_EQ(document.GetNoteID(), expected_[1].id);
    EXPECT_EQ(document.IsOpen(), 0);  // bound, not opened

    const WYVFEntry reply = view[3];
    EXPECT_EQ(reply.GetType(), WYVFENTRYTYPE_RESPONSE);
    EXPECT_EQ(reply.GetIndentLevels(), 2UL);
    EXPECT_EQ(thrown([&] { reply.GetColumnItem(2, 1); }), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(thrown([&] { reply[WYString("Nothing")]; }), WYERR_NO_MATCH);

    // Counts are read once: a later change of the collection leaves them as they were.
    document = WYDocument();
    const unsigned long children = blue.GetChildCount();
    CollectionTest::document({{"Category", "Blue"}, {"Subject", "b2"}});
    ASSERT_EQ(view.Refresh(), 0UL);
    EXPECT_EQ(blue.GetChildCount(), children);
    EXPECT_EQ(view.GetEntryCount(), 11UL);
    EXPECT_EQ(view[0].GetChildCount(), 3UL);

    // A null entry.
    const WYVFEntry none;
    WYVFPosition position;
    EXPECT_EQ(none.GetPosition(nullptr), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.GetDocument(&document), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { none.GetNoteID(); }), WYERR_OBJECT_NOT_INITIALIZED);
    view.Close();
}

TEST_F(CollectionTest, ASortedColumnComparesCaseAndAccentsUnlessToldNotTo) {
    for (const char* subject : {"apple", "Zlib", "zeta", "\xC3\x81lvaro"}) document({{"Subject", subject}});
    struct Case {
        const char* name;
        bool caseInsensitive, accentInsensitive;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"Default", false, false, {"Zlib", "apple", "zeta", "\xC3\x81lvaro"}},
        {"WithoutCase", true, false, {"apple", "zeta", "Zlib", "\xC3\x81lvaro"}},
        {"WithoutAccents", false, true, {"\xC3\x81lvaro", "Zlib", "apple", "zeta"}},
        {"WithoutEither", true, true, {"\xC3\x81lvaro", "apple", "zeta", "Zlib"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColumnSpec subject{"Subject"};
        subject.caseInsensitive = c.caseInsensitive;
        subject.accentInsensitive = c.accentInsensitive;
        WYViewFolder view = viewOf(makeView(c.name, {subject}));
        ASSERT_EQ(view.Open(0), 0UL);
        std::vector<std::string> order;
        for (unsigned long i = 0; i < view.GetEntryCount(); ++i) order.push_back(bytesOf(WYText(view[i][0])[0]));
        EXPECT_EQ(order, c.order);
        view.Close();
    }
}

TEST_F(CollectionTest, HiddenAndResponseOnlyColumns) {
    viewID_ = makeView("Threads", {{"Subject"}, {"Note", false, WYVFSORTOPTION_NONE, true}, {"Size", false, WYVFSORTOPTION_NONE}});
    WYViewFolder design = viewOf(viewID_);
    ASSERT_EQ(design.Open(WYVFOPENFLAGS_DESIGN_ONLY), 0UL);
    WYVFColumn size;
    ASSERT_EQ(design.GetColumn(2, &size), 0UL);
    size.SetHideColumn(1);
    ASSERT_EQ(design.Save(0), 0UL);
    design.Close();
    const NOTEID top = document({{"Subject", "top"}, {"Note", "n"}, {"Size", "big"}});
    document({{"Subject", "re"}, {"Note", "answer"}, {"Size", "small"}}, top);

    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    const WYVFEntry main = view[0];
    const WYVFEntry response = view[1];
    ASSERT_TRUE(response.IsResponse());
    EXPECT_TRUE(main[1].IsNull());                               // responses only
    EXPECT_EQ(bytesOf(WYText(response[1])[0]), "answer");
    EXPECT_TRUE(response[2].IsNull());                           // after the responses-only column
    EXPECT_TRUE(main[2].IsNull());                               // hidden
    EXPECT_EQ(bytesOf(WYText(main.GetColumnItem(2, 1))[0]), "big");
    view.Close();
}

TEST_F(CollectionTest, DescendantsAndEmptyNavigators) {
    makeCategorized();
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    ASSERT_EQ(view.GotoFirst(nullptr), 0UL);  // Blue
    WYVFNavigator children;
    ASSERT_EQ(view.GetChildren(&children), 0UL);
    EXPECT_EQ(children.GetEntryCount(), 2UL);
    WYVFEntry entry;
    ASSERT_EQ(children.GotoFirst(&entry), 0UL);
    EXPECT_EQ(entry.GetNoteID(), expected_[1].id);
    ASSERT_EQ(children.GotoNext(&entry), 0UL);
    EXPECT_EQ(entry.GetNoteID(), expected_[4].id);
    EXPECT_EQ(children.GotoNext(&entry), WYWARN_NOT_FOUND);
    EXPECT_EQ(children.GotoParent(&entry), WYWARN_NOT_FOUND);  // never above the range
    EXPECT_EQ(thrown([&] { children[2]; }), WYERR_SUBSCRIPT);

    WYVFNavigator all;
    ASSERT_EQ(view.GetDescendants(&all), 0UL);
    EXPECT_EQ(all.GetEntryCount(), 4UL);
    EXPECT_EQ(all[3].GetNoteID(), expected_[4].id);
    EXPECT_EQ(view.GetDescendants(&all, 0), WYERR_OUT_OF_RANGE);

    // Two handles of one navigator walk on their own.
    WYVFNavigator other(all);
    ASSERT_EQ(all.GotoLast(&entry), 0UL);
    ASSERT_EQ(other.GotoFirst(&entry), 0UL);
    EXPECT_EQ(entry.GetNoteID(), expected_[1].id);

    // A leaf has no descendants: no navigator, no collection left open.
    ASSERT_EQ(view.GotoNext(nullptr), 0UL);
    ASSERT_EQ(view.GotoNext(nullptr), 0UL);
    ASSERT_EQ(view.GotoNext(nullptr), 0UL);  // a1 re re
    WYVFNavigator none;
    EXPECT_EQ(view.GetDescendants(&none), WYERR_NO_MATCH);
    EXPECT_TRUE(none.IsNull());
    view.Close();

    WYViewFolder empty = viewOf(makeView("Nothing", {{"Missing"}}));
    // A view over a database without documents.
    ASSERT_EQ(EngDbCreate("empty.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other_db;
    ASSERT_EQ(session_.GetDatabase("empty.qsf", &other_db, ""), 0UL);
    ASSERT_EQ(other_db.Open(0UL), 0UL);
    ASSERT_EQ(empty.Open(0, other_db), 0UL);
    EXPECT_EQ(empty.GetEntryCount(), 0UL);
    EXPECT_EQ(empty.GotoFirst(&entry), WYWARN_NOT_FOUND);
    EXPECT_EQ(empty.GetEntry(&entry), WYERR_NO_ENTRIES);
    EXPECT_EQ(thrown([&] { empty[0]; }), WYERR_NO_ENTRIES);
    EXPECT_EQ(empty.GetEntryDatabase().GetDatabaseBody(), other_db.GetDatabaseBody());
    empty.Close();
}

TEST_F(CollectionTest, DeletingEntries) {
    makeCategorized();
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    WYVFEntry blue = view[0];
    EXPECT_EQ(view.DeleteEntries(&blue, 0), 0xC0000063UL);
    WYVFNavigator another;
    ASSERT_EQ(view.GetEntries(&another), 0UL);
    WYVFEntry foreign = another[1];
    EXPECT_EQ(view.DeleteEntries(&foreign, 1), 0xC0000067UL);
    // a1 with its two responses.
    WYVFEntry a1 = view[1];
    ASSERT_EQ(view.DeleteEntries(&a1, 1), 0UL);
    EXPECT_TRUE(a1.IsNull());
    WYDocument gone;
    ASSERT_EQ(db_.GetDocument(static_cast<unsigned long>(expected_[3].id), &gone), 0UL);
    EXPECT_EQ(gone.IsDeleted(), 1);
    // The collection keeps its snapshot until it is refreshed.
    EXPECT_EQ(view.GetEntryCount(), 10UL);
    ASSERT_EQ(view.Refresh(), 0UL);
    EXPECT_EQ(view.GetEntryCount(), 7UL);
    // By position, one document.
    WYVFPosition position;
    ASSERT_EQ(view[5].GetPosition(&position), 0UL);  // d1
    ASSERT_EQ(view.DeleteEntries(position, 0), 0UL);
    ASSERT_EQ(view.Refresh(), 0UL);
    EXPECT_EQ(view.GetEntryCount(), 4UL);  // its response and its category left the view with it
    // Everything a navigator covers: the documents under Green.
    ASSERT_EQ(view.Find(WYString("Green"), nullptr, nullptr, nullptr), 0UL);
    WYVFNavigator green;
    ASSERT_EQ(view.GetDescendants(&green), 0UL);
    EXPECT_EQ(green.GetEntryDatabase().GetDatabaseBody(), dbBody());
    WYViewFolder owner;
    ASSERT_EQ(green.GetViewFolder(&owner), 0UL);
    EXPECT_EQ(owner.GetNoteID(), viewID_);
    ASSERT_EQ(green.DeleteAllEntries(), 0UL);
    ASSERT_EQ(view.Refresh(), 0UL);
    EXPECT_EQ(view.GetEntryCount(), 2UL);
    view.Close();
}

// Entry data the engine hands over is checked before it is read.
TEST_F(CollectionTest, EntryDataIsChecked) {
    makeCategorized();
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    WYViewFolderBody* body = bodyOf(view);
    WYVFNavigatorBody* navigator = nullptr;
    ASSERT_EQ(body->CreateNavigatorBody(&navigator, nullptr, 0, 0), 0UL);
    // A header and a summary whose length runs one byte past the block.
    const std::string data = std::string(4, '\x05') + word(0) + word(0) + word(0) + word(6) + word(0) + "x";
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const COLLECTIONPOSITION position{};
    unsigned long status = 0;
    WYVFEntryBody* entry = new WYVFEntryBody(navigator, &position, bytes, 10, bytes + 10,
                                             static_cast<DWORD>(data.size() - 10), &status);
    EXPECT_EQ(status, 0xC0000066UL);
    // A body taking the next entry in place refuses the same bytes and keeps its own entry.
    const std::string good = std::string(4, '\x07') + word(0) + word(0) + word(0) + word(4) + word(0);
    const auto* goodBytes = reinterpret_cast<const unsigned char*>(good.data());
    WYVFEntryBody* kept = new WYVFEntryBody(navigator, &position, goodBytes, 10, goodBytes + 10, 4, &status);
    delete entry;  // the navigator lives on in the kept entry
    ASSERT_EQ(status, 0UL);
    EXPECT_EQ(kept->Reload(navigator, &position, bytes, 10, bytes + 10, static_cast<DWORD>(data.size() - 10)),
              0xC0000066UL);
    EXPECT_EQ(kept->GetNoteID(), 0x07070707UL);
    EXPECT_EQ(kept->GetDataSize(), 14UL);
    delete kept;

    // Summary items matched to columns by name: a column without an item maps to none and the
    // next column to the next item.
    ASSERT_EQ(body->GetColumns().GetCount(), 2UL);
    const std::string summary = word(4 + 4 + 7 + 4) + word(1) + word(7) + word(4) + "Subject" + word(TYPE_TEXT) + "ab";
    body->MapSummaryColumns(summary.data(), 1);
    EXPECT_EQ(body->GetColumns()[0]->GetSummaryIndex(), 0xFFFF);
    EXPECT_EQ(body->GetColumns()[1]->GetSummaryIndex(), 0);
    EXPECT_EQ(body->GetState() & WYViewFolderBody::kColumnsMapped, WYViewFolderBody::kColumnsMapped);
    // A summary whose item table claims more than it holds maps nothing.
    const std::string lying = word(8) + word(40) + word(7) + word(4);
    body->MapSummaryColumns(lying.data(), 0);
    view.Close();
}

// An ID table of more entries than one engine read returns (16,383 note IDs a read) holds every
// entry once, also for a navigator over a counted run of matches.
TEST_F(CollectionTest, IDTablesSpanSeveralReads) {
    viewID_ = makeView("All", {{"Subject"}});
    const int documents = 16500;
    for (int i = 0; i < documents; ++i) store(NOTE_CLASS_DOCUMENT, {{"Subject", 4, word(TYPE_TEXT) + std::to_string(i)}});
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    EXPECT_EQ(WYNoteArray(view).GetCount(), static_cast<unsigned long>(documents));
    WYVFFindOptions after;
    ASSERT_EQ(after.SetComparison(WYVFCOMPARISON_GREATER), 0UL);
    WYVFNavigator found;
    unsigned long count = 0;
    ASSERT_EQ(view.Find(WYString("0"), after, nullptr, &count, &found), 0UL);
    ASSERT_EQ(count, static_cast<unsigned long>(documents - 1));
    EXPECT_EQ(WYNoteArray(found).GetCount(), count);
    view.Close();
}

// A column value is an item of its own: it outlives the entry and its view, can be read while
// the navigator moves on, changed as a list, and stored in a document.
TEST_F(CollectionTest, ColumnValuesAreItemsOfTheirOwn) {
    makeCategorized();
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    WYVFNavigator navigator;
    ASSERT_EQ(view.GetEntries(&navigator), 0UL);
    WYVFEntry entry;
    ASSERT_EQ(navigator.GotoFirst(&entry), 0UL);
    ASSERT_EQ(navigator.GotoNext(&entry), 0UL);  // a1
    WYText subject = entry.GetColumnItem(1UL, 0);
    WYText other = entry.GetColumnItem(1UL, 0);
    ASSERT_EQ(navigator.GotoNext(&entry), 0UL);  // the entry is reused for the next one
    view.Close();
    navigator = WYVFNavigator();
    entry = WYVFEntry();

    EXPECT_EQ(bytesOf(subject[0]), "a1");
    char bytes[4] = {};
    ASSERT_EQ(subject.Read(2, 2, bytes), 0UL);
    EXPECT_EQ(std::string(bytes, 2), "a1");

    // Becoming a list, growing and being written changes this value only.
    ASSERT_EQ(subject.Append(WYString("second")), 0UL);
    ASSERT_EQ(subject.Insert(0, WYString("first")), 0UL);
    ASSERT_EQ(subject.GetCount(), 3UL);
    EXPECT_EQ(bytesOf(subject[0]), "first");
    EXPECT_EQ(bytesOf(subject[2]), "second");
    EXPECT_EQ(subject.GetType(), static_cast<unsigned long>(TYPE_TEXT_LIST));
    EXPECT_EQ(bytesOf(other[0]), "a1");
    char two[] = "b2";
    ASSERT_EQ(other.Write(2, 2, two), 0UL);
    EXPECT_EQ(bytesOf(other[0]), "b2");

    // Both go into a document and read back from it.
    WYDocument doc;
    ASSERT_EQ(db_.CreateDocument(&doc), 0UL);
    ASSERT_EQ(doc.CreateItem(WYString("Listed"), subject, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
    ASSERT_EQ(doc.CreateItem(WYString("Single"), other, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
    ASSERT_EQ(doc.Save(0), 0UL);
    const unsigned long id = doc.GetNoteID();
    doc.Close();
    WYDocument back;
    ASSERT_EQ(db_.GetDocument(id, &back), 0UL);
    ASSERT_EQ(back.Open(0), 0UL);
    WYItem listed;
    WYItem single;
    ASSERT_EQ(back.GetItem(WYString("Listed"), &listed), 0UL);
    ASSERT_EQ(back.GetItem(WYString("Single"), &single), 0UL);
    const WYText listedText = listed;
    ASSERT_EQ(listedText.GetCount(), 3UL);
    EXPECT_EQ(bytesOf(listedText[1]), "a1");
    EXPECT_EQ(bytesOf(WYText(single)[0]), "b2");
}

// A walk hands out each entry's column values as items: whatever the caller keeps, changes or
// lets go of, every item reads its own entry's value, however the values' lengths vary.
TEST_F(CollectionTest, ColumnValuesFollowTheWalkWhateverTheCallerKeeps) {
    viewID_ = makeView("Flat", {{"Subject"}});
    const std::vector<std::string> subjects = {"a", "b is a much longer subject than a", "c", "d", "e, longer again than b was"};
    for (const std::string& subject : subjects) document({{"Subject", subject}});
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    WYVFNavigator navigator;
    ASSERT_EQ(view.GetEntries(&navigator), 0UL);
    WYVFEntry entry;
    std::vector<std::pair<WYText, std::string>> kept;
    size_t i = 0;
    for (unsigned long st = navigator.GotoFirst(&entry); st == 0; st = navigator.GotoNext(&entry), ++i) {
        ASSERT_LT(i, subjects.size());
        WYText value = entry.GetColumnItem(0UL, 0);
        EXPECT_EQ(bytesOf(value[0]), subjects[i]);
        EXPECT_EQ(value.GetValueSize(), subjects[i].size() + 2);
        if (i == 1) kept.emplace_back(value, subjects[i]);  // kept while the walk goes on
        if (i == 2) {
            // Changed and let go: the next value is the entry's, not this change.
            char x[] = "x";
            ASSERT_EQ(value.Write(2, 1, x), 0UL);
            EXPECT_EQ(bytesOf(value[0]), "x");
        }
        if (i == 3) {
            ASSERT_EQ(value.Append(WYString("more")), 0UL);  // became a list and let go
        }
        // Asked again: the same value, also while the first item is still held.
        const WYText again = entry.GetColumnItem(0UL, 0);
        EXPECT_EQ(bytesOf(again[0]), subjects[i]);
        if (i == 4) kept.emplace_back(again, subjects[i]);
    }
    EXPECT_EQ(i, subjects.size());
    view.Close();
    navigator = WYVFNavigator();
    entry = WYVFEntry();
    for (const auto& [value, text] : kept) {
        EXPECT_EQ(value.GetCount(), 1UL);
        EXPECT_EQ(bytesOf(value[0]), text);
    }
}

// Numbers and date/times are handed out the same way: each item holds its own entry's value,
// kept or not, and a value of another form (a list) in the same column reads as it is.
TEST_F(CollectionTest, NumberAndTimeColumnValuesFollowTheWalk) {
    viewID_ = makeView("Typed", {{"Subject"}, {"Size", false, WYVFSORTOPTION_NONE}, {"When", false, WYVFSORTOPTION_NONE}});
    auto eight = [](std::uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
    auto number = [&](double d) {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        return eight(v);
    };
    struct Row {
        std::string subject, size, when;  // value bytes after the type words
        WORD sizeType;
    };
    const std::vector<Row> rows = {
        {"a", number(1.5), eight(0x0102030405060708ULL), TYPE_NUMBER},
        {"b", number(-2), eight(0x1112131415161718ULL), TYPE_NUMBER},
        {"c", word(2) + word(0) + number(3) + number(4), eight(0x2122232425262728ULL), TYPE_NUMBER_RANGE},
        {"d", number(1e9), eight(0x3132333435363738ULL), TYPE_NUMBER},
    };
    for (const Row& row : rows)
        store(NOTE_CLASS_DOCUMENT, {{"Subject", 4, word(TYPE_TEXT) + row.subject},
                                    {"Size", 4, word(row.sizeType) + row.size},
                                    {"When", 4, word(TYPE_TIME) + row.when}});
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    WYVFNavigator navigator;
    ASSERT_EQ(view.GetEntries(&navigator), 0UL);
    WYVFEntry entry;
    auto bytesOfItem = [](const WYItem& item) {
        std::string bytes(item.GetValueSize(), '\0');
        EXPECT_EQ(item.Read(0, static_cast<unsigned long>(bytes.size()), &bytes[0]), 0UL);
        return bytes;
    };
    std::vector<std::pair<WYItem, std::string>> kept;
    size_t i = 0;
    for (unsigned long st = navigator.GotoFirst(&entry); st == 0; st = navigator.GotoNext(&entry), ++i) {
        ASSERT_LT(i, rows.size());
        const WYItem size = entry.GetColumnItem(1UL, 0);
        const WYItem when = entry.GetColumnItem(2UL, 0);
        EXPECT_EQ(size.GetType(), WYITEMTYPE_NUMBERS) << i;
        EXPECT_EQ(when.GetType(), WYITEMTYPE_DATETIMES) << i;
        EXPECT_EQ(bytesOfItem(size), word(rows[i].sizeType) + rows[i].size) << i;
        EXPECT_EQ(bytesOfItem(when), word(TYPE_TIME) + rows[i].when) << i;
        if (i == 0) {
            kept.emplace_back(size, bytesOfItem(size));
            kept.emplace_back(when, bytesOfItem(when));
        }
    }
    EXPECT_EQ(i, rows.size());
    view.Close();
    for (const auto& [item, bytes] : kept) EXPECT_EQ(bytesOfItem(item), bytes);
}
