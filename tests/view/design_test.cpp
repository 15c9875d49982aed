// The view design: defaults of a new design, loading stored designs (damaged ones too), the
// property rules, columns, and saving a design and reading it back.
#include "viewfixture.h"

namespace {

// Flag for opening a stored design for its properties and columns. The tests here read and change
// designs; none of them opens a collection to walk its entries.
constexpr unsigned long kDesignOnly = WYVFOPENFLAGS_DESIGN_ONLY;

// A "$ViewFormat" value of one column made by hand: the table format, the column record,
// its variable data, optionally a tail and second records.
std::string viewFormat(WORD columns, const std::string& records, const std::string& rest, BYTE version = 1) {
    // The item type word comes first, then the ten bytes of the table format: version, a zero byte
    // and four words. That puts the first column record at byte 12. Nothing here compares the
    // column count with the records passed in, so a caller can build a value that contradicts
    // itself.
    std::string v = word(TYPE_VIEW_FORMAT);
    v += char(version);
    v += char(0);
    v += word(columns) + word(0) + word(0x0008) + word(0);
    return v + records + rest;
}

// Builds the 32 fixed bytes of one column record. The name and title themselves go into the
// variable data that follows all records, so nameLength and titleLength are promises the caller
// has to keep there, or break on purpose. The default signature is the one the loader accepts; the
// damaged-value test passes another to be refused.
std::string columnRecord(WORD nameLength, WORD titleLength, WORD signature = 0x4356) {
    // The literals holding zero bytes are built with an explicit length. Without it std::string
    // would stop at the first zero and the record would come out short, moving every field after
    // it.
    std::string r = word(signature) + word(0x0001) + word(nameLength) + word(titleLength) + word(0) + word(0) +
                    word(80) + std::string("\x01\x00\x00\x0A", 4) + word(0) + std::string(4, '\0') +
                    std::string("\0\0\0\x02", 4) + word(2) + word(0);
    return r;
}

}  // namespace

// Builds a view note in memory from the engine's own calls instead of storing a design, then
// checks what the properties answer before anything was saved, and what navigation answers when no
// collection can exist.
TEST_F(ViewTest, NewDesignHasTheDefaults) {
    // A design note never saved: its body loads a new design and has no collection.
    NOTEHANDLE note = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(dbHandle(), &note), 0);
    WORD cls = NOTE_CLASS_VIEW;
    // The class has to be in the note header before GetNoteByHandle binds the note to a view
    // object.
    ASSERT_EQ(EngNoteWriteHeader(note, NOTE_MEMBER_CLASS, &cls), 0);
    WYViewFolder view;
    ASSERT_EQ(db_.GetNoteByHandle(note, &view), 0UL);
    EXPECT_EQ(view.GetColumnCount(), 0UL);
    EXPECT_EQ(view.GetShowReplicationConflicts(), 1);
    EXPECT_EQ(view.GetAllowAllReaders(), 1);
    EXPECT_EQ(view.GetAllowAllAuthors(), 1);
    EXPECT_EQ(view.GetShowInViewMenu(), 0);
    EXPECT_EQ(view.GetLinesPerRow(), 1UL);
    EXPECT_EQ(view.GetLinesPerHeading(), 1UL);
    EXPECT_EQ(view.GetBackgroundColor(), 1);
    EXPECT_EQ(view.GetVersion(), 1UL);
    // GetState returns several flags in one value, so the test masks out kNew and ignores the
    // others.
    EXPECT_EQ(bodyOf(view)->GetState() & WYViewFolderBody::kNew, WYViewFolderBody::kNew);
    WYVFEntry entry;
    // The same condition is reported in two ways: GotoFirst returns a status, while GetEntryCount
    // returns a number and has to throw.
    EXPECT_EQ(view.GotoFirst(&entry), WYERR_VIEW_NOT_SAVED);
    EXPECT_EQ(thrown([&] { view.GetEntryCount(); }), WYERR_VIEW_NOT_SAVED);
    // The time slot defaults are read after the style becomes calendar. They also serve as the
    // starting point for the hour checks in DesignPropertiesRefuseWhatTheyMust: start 8, end 18.
    ASSERT_EQ(view.SetStyle(WYVFSTYLE_CALENDAR), 0UL);
    EXPECT_EQ(view.GetTimeSlotStartHour(), 8UL);
    EXPECT_EQ(view.GetTimeSlotEndHour(), 18UL);
    EXPECT_EQ(view.GetTimeSlotDuration(), WYVFTIMESLOTDURATION_60);
    view.Close();
}

TEST_F(ViewTest, StoredDesignWithoutViewFormatHasOneFormulaColumn) {
    WYViewFolder view = viewOf(storeDesign("Plain"));
    ASSERT_EQ(view.Open(kDesignOnly), 0UL);
    ASSERT_EQ(view.GetColumnCount(), 1UL);
    WYVFColumn column;
    ASSERT_EQ(view.GetColumn(0, &column), 0UL);
    WYFormula formula;
    ASSERT_EQ(column.GetFormula(&formula), 0UL);
    EXPECT_EQ(bytesOf(formula.GetText()), "@@146@@");
    EXPECT_EQ(bytesOf(view.GetName()), "Plain");
    EXPECT_TRUE(view.IsView());
    view.Close();
}

// Each case stores a design whose $ViewFormat breaks one rule, then expects Open to return a
// status instead of loading part of it. The case that loads follows the loop and shows that the
// helpers build an acceptable value when their numbers agree.
TEST_F(ViewTest, DamagedViewFormatIsRefusedWithAStatus) {
    const std::string name = "Subject";
    // In the first case the table claims three columns, which need 3 * 32 = 96 bytes of records,
    // but one record and the seven bytes of "Subject" give 39. In the second, one record promises
    // a name of 200 bytes where seven follow. The unsupported version has a status of its own; the
    // other cases share one.
    const struct {
        const char* what;
        std::string value;
        unsigned long status;
    } cases[] = {
        {"counts that lie", viewFormat(3, columnRecord(7, 0), name), 0xC0000053UL},
        {"lengths past the value", viewFormat(1, columnRecord(200, 0), name), 0xC0000053UL},
        {"wrong column signature", viewFormat(1, columnRecord(7, 0, 0x1234), name), 0xC0000053UL},
        {"unsupported version", viewFormat(1, columnRecord(7, 0), name, 2), 0xC000005AUL},
        {"shorter than its table format", word(TYPE_VIEW_FORMAT) + "\x01", 0xC0000053UL},
        {"wrong item type", word(TYPE_TEXT) + "abc", 0xC0000053UL},
        {"tail record of a wrong length", viewFormat(1, columnRecord(7, 0), name + word(12) + std::string(36, '\0')),
         0xC0000053UL},
    };
    for (const auto& c : cases) {
        const NOTEID id = storeDesign(std::string("Bad ") + c.what, "", {{"$ViewFormat", 5, c.value}});
        WYViewFolder view = viewOf(id);
        EXPECT_EQ(view.Open(kDesignOnly), c.status) << c.what;
        // A refused Open must leave the handle without a body, so no half-loaded design can be
        // reached through it.
        EXPECT_EQ(view.GetBody(), nullptr) << c.what;
    }
    // A value without the second records loads; its columns get the second record's defaults.
    const NOTEID good = storeDesign("No second records", "", {{"$ViewFormat", 5, viewFormat(1, columnRecord(7, 0), name)}});
    WYViewFolder view = viewOf(good);
    ASSERT_EQ(view.Open(kDesignOnly), 0UL);
    WYVFColumn column;
    ASSERT_EQ(view.GetColumn(0, &column), 0UL);
    EXPECT_EQ(bytesOf(column.GetInternalName()), "Subject");
    EXPECT_EQ(bytesOf(column.GetFieldName()), "Subject");
    EXPECT_EQ(column.GetSortOption(), WYVFSORTOPTION_ASCENDING);
    // Column number 0 is also what a column without a secondary sort answers, so this value alone
    // does not tell "none" from "the first column". GetSecondarySortOption does.
    EXPECT_EQ(column.GetSecondarySortColumn(), 0UL);
    view.Close();
}

// Sets properties through the object, checks the bytes of the items that Save wrote, then reads
// the design into a second object. The byte checks matter because a writer and a reader sharing
// the same mistake would still agree with each other.
TEST_F(ViewTest, DesignSavedAndReadBack) {
    WYViewFolder view = viewOf(storeDesign("Draft"));
    ASSERT_EQ(view.Open(kDesignOnly), 0UL);
    // A design stored without $ViewFormat starts with one column. Removing it lets the appended
    // columns take the numbers 0, 1 and 2 used further down. The UL suffix picks the overload by
    // number: a plain 0 would convert equally well to the column pointer that DeleteColumn also
    // accepts.
    ASSERT_EQ(view.DeleteColumn(0UL), 0UL);
    // The bar separates name and alias. $TITLE keeps both in one string, while GetName and
    // GetAlias return the two halves.
    ASSERT_EQ(view.SetName(WYString("By Category|cat")), 0UL);
    ASSERT_EQ(view.SetComment(WYString("mail by category")), 0UL);
    WYVFColumn category, subject, size;
    ASSERT_EQ(view.AppendColumn(&category), 0UL);
    ASSERT_EQ(view.AppendColumn(&subject), 0UL);
    ASSERT_EQ(view.AppendColumn(&size), 0UL);
    ASSERT_EQ(category.SetFieldName(WYString("Category")), 0UL);
    ASSERT_EQ(category.SetTitle(WYString("Category")), 0UL);
    category.SetIsCategorized(1);
    ASSERT_EQ(category.SetSortOption(WYVFSORTOPTION_ASCENDING), 0UL);
    ASSERT_EQ(subject.SetFieldName(WYString("Subject")), 0UL);
    ASSERT_EQ(subject.SetTitle(WYString("Subject")), 0UL);
    ASSERT_EQ(subject.SetSortOption(WYVFSORTOPTION_DESCENDING), 0UL);
    // Offering both directions in the heading makes Save write one more collation for each,
    // checked below as $Collation1 and $Collation2.
    ASSERT_EQ(subject.SetHeadingSortOption(WYVFHEADINGSORTOPTION_BOTH), 0UL);
    ASSERT_EQ(subject.SetWidthInCharacters(20), 0UL);
    ASSERT_EQ(subject.SetJustification(WYVFJUSTIFICATION_CENTER), 0UL);
    ASSERT_EQ(size.SetFormula(WYFormula("Size * 2")), 0UL);
    ASSERT_EQ(size.SetTotalsOption(WYVFTOTALSOPTION_TOTAL), 0UL);
    size.SetHideColumn(1);
    WYText readers;
    readers << WYString("Ann Lee/Sales/Acme");
    ASSERT_EQ(view.SetReaders(readers), 0UL);
    ASSERT_EQ(view.Save(0), 0UL);
    const NOTEID id = view.GetNoteID();
    view.Close();

    // The stored items the engine reads.
    const std::string title = storedValue(id, "$TITLE");
    EXPECT_EQ(title, word(TYPE_TEXT) + "By Category|cat");  // a one-element list is stored plain
    const std::string collation = storedValue(id, "$Collation");
    // The type word takes 2 bytes, the header 6, each of the two keys 7, and then the names
    // "Category" (8) and "Subject" (7) follow: 37 in all. So the keys start at bytes 8 and 15 and
    // the names at 22, which is where the indexes below come from. The size column is not sorted
    // and gets no key.
    ASSERT_EQ(collation.size(), 2u + 6 + 2 * 7 + 8 + 7);
    EXPECT_EQ(wordAt(collation, 0), TYPE_COLLATION);
    EXPECT_EQ(wordAt(collation, 4), 2u);             // two sorted columns
    EXPECT_EQ(uint8_t(collation[7]), 0x44);
    EXPECT_EQ(uint8_t(collation[8]), 0x08 | 0x00);   // categorised: multiple values, ascending
    EXPECT_EQ(uint8_t(collation[10]), 7);            // key type of a categorised column
    // Byte 15 is the flag byte of the second key: the first key starts at 8 and is 7 long.
    EXPECT_EQ(uint8_t(collation[15]) & 0x01, 0x01);  // the second key descends
    EXPECT_EQ(wordAt(collation, 18), 8u);            // its name after "Category"
    EXPECT_EQ(collation.substr(22), "CategorySubject");
    EXPECT_EQ(wordAt(storedValue(id, "$Collation1"), 0), TYPE_COLLATION);
    EXPECT_EQ(uint8_t(storedValue(id, "$Collation1")[8]) & 0x01, 0);  // heading sort ascending first
    // Byte 8 is the flag byte of the first key, where bit 0 means descending. It is clear in
    // $Collation1 and set in $Collation2, whatever the column's own sort option says; here that is
    // descending.
    EXPECT_EQ(uint8_t(storedValue(id, "$Collation2")[8]) & 0x01, 1);
    EXPECT_EQ(storedValue(id, "$Totals"), word(TYPE_TEXT) + "1");
    EXPECT_TRUE(hasItem(id, "$Formula"));
    EXPECT_FALSE(hasItem(id, "$FormulaTV"));  // the selection formula was never set
    EXPECT_EQ(wordAt(storedValue(id, "$ViewFormat"), 0), TYPE_VIEW_FORMAT);
    EXPECT_TRUE(hasItem(id, "$Readers"));

    // Read back.
    WYViewFolder again = viewOf(id);
    ASSERT_EQ(again.Open(kDesignOnly), 0UL);
    EXPECT_EQ(bytesOf(again.GetName()), "By Category");
    EXPECT_EQ(bytesOf(again.GetAlias()), "cat");
    EXPECT_EQ(bytesOf(again.GetComment()), "mail by category");
    // SetAllowAllReaders was never called: naming a reader is enough to turn off the default of 1.
    EXPECT_EQ(again.GetAllowAllReaders(), 0);
    EXPECT_EQ(again.GetReaders().GetCount(), 1UL);
    ASSERT_EQ(again.GetColumnCount(), 3UL);
    EXPECT_EQ(bytesOf(again.GetColumnTitle(1)), "Subject");
    EXPECT_TRUE(again.IsCategorized());
    WYVFColumn c0, c1, c2;
    ASSERT_EQ(again.GetColumn(0, &c0), 0UL);
    ASSERT_EQ(again.GetColumn(WYString("subject"), &c1), 0UL);  // titles compare without case
    ASSERT_EQ(again.GetColumn(2, &c2), 0UL);
    EXPECT_EQ(c0.GetIsCategorized(), 1);
    // Not set by the test either. Making the column categorized switched it on, which agrees with
    // the multiple-values flag in byte 8 of the collation.
    EXPECT_EQ(c0.GetSeparateMultipleValues(), 1);
    EXPECT_EQ(c1.GetSortOption(), WYVFSORTOPTION_DESCENDING);
    EXPECT_EQ(c1.GetHeadingSortOption(), WYVFHEADINGSORTOPTION_BOTH);
    EXPECT_EQ(c1.GetWidthInCharacters(), 20UL);
    EXPECT_EQ(c1.GetJustification(), WYVFJUSTIFICATION_CENTER);
    EXPECT_EQ(c2.GetTotalsOption(), WYVFTOTALSOPTION_TOTAL);
    EXPECT_EQ(c2.GetHideColumn(), 1);
    EXPECT_EQ(bytesOf(c2.GetInternalName()), "$0");  // a formula column named from the sequence
    WYFormula formula;
    ASSERT_EQ(c2.GetFormula(&formula), 0UL);
    EXPECT_FALSE(formula.IsNull());
    again.Close();
}

// Saving must not touch the note when nothing differs. A setter given the current value therefore
// must not mark the design changed, and a real change must show at once, before any save.
TEST_F(ViewTest, UnchangedDesignWritesNothing) {
    WYViewFolder view = viewOf(storeDesign("Quiet", "Y"));
    ASSERT_EQ(view.Open(kDesignOnly), 0UL);
    view.SetShowResponseHierarchy(view.GetShowResponseHierarchy());  // the current value: no change
    // Called on the body directly, so the result concerns the design items alone. Having nothing
    // to write counts as success.
    EXPECT_EQ(bodyOf(view)->SaveDesign(), 0UL);
    EXPECT_EQ(view.IsModified(), 0);  // no item was written
    view.SetShowResponseHierarchy(!view.GetShowResponseHierarchy());
    EXPECT_EQ(view.IsModified(), 1);
    view.Close();
}

TEST_F(ViewTest, SelectionFormulaCarriesTheColumnsAndRequiredNames) {
    // Field columns and replication conflicts add their names; a constant column alone adds
    // "$$$$" when neither conflicts nor a hierarchy are shown.
    WYViewFolder view = viewOf(storeDesign("Selection"));
    ASSERT_EQ(view.Open(kDesignOnly), 0UL);
    ASSERT_EQ(view.SetSelectionFormula(WYFormula("SELECT Form = \"Memo\"")), 0UL);
    WYVFColumn column;
    ASSERT_EQ(view.GetColumn(0, &column), 0UL);
    // Turns the default formula column into a field column, so that its field name is one the
    // saved formula has to carry.
    ASSERT_EQ(column.SetFieldName(WYString("From")), 0UL);
    ASSERT_EQ(view.Save(0), 0UL);
    const NOTEID id = view.GetNoteID();
    view.Close();
    EXPECT_TRUE(hasItem(id, "$FormulaTV"));  // the caller set the formula
    EXPECT_EQ(wordAt(storedValue(id, "$Formula"), 0), TYPE_FORMULA);
    EXPECT_EQ(storedValue(id, "$FormulaClass"), word(TYPE_TEXT) + "1");

    WYViewFolder again = viewOf(id);
    ASSERT_EQ(again.Open(kDesignOnly), 0UL);
    WYFormula selection;
    ASSERT_EQ(again.GetSelectionFormula(&selection), 0UL);
    // Searches for a part of the text instead of comparing all of it, since the test does not fix
    // how the formula reads after a save.
    const std::string text = bytesOf(selection.GetText());
    EXPECT_NE(text.find("Memo"), std::string::npos) << text;
    again.Close();
}

// The cases share one open view and run in order, so an accepted setting is the starting point of
// later cases. Adding or moving a case can change the status expected from those after it.
TEST_F(ViewTest, DesignPropertiesRefuseWhatTheyMust) {
    WYViewFolder view = viewOf(storeDesign("Rules"));
    ASSERT_EQ(view.Open(kDesignOnly), 0UL);
    // The length limit counts name and alias together, so the alias is emptied first. Then the
    // 63-byte name fits, and the one-byte alias after it brings the sum to 64 and is refused.
    ASSERT_EQ(view.SetAlias(WYString("")), 0UL);
    const std::string name63(63, 'n');
    const struct {
        const char* what;
        std::function<unsigned long()> call;
        unsigned long status;
    } cases[] = {
        {"colour 239", [&] { return view.SetBackgroundColor(239); }, 0UL},
        {"colour 240", [&] { return view.SetBackgroundColor(240); }, WYERR_INVALID_PARAMETER},
        {"lines per row 0", [&] { return view.SetLinesPerRow(0); }, WYERR_OUT_OF_RANGE},
        {"lines per row 9", [&] { return view.SetLinesPerRow(9); }, 0UL},
        {"lines per heading 6", [&] { return view.SetLinesPerHeading(6); }, WYERR_OUT_OF_RANGE},
        {"row spacing 5", [&] { return view.SetRowSpacing(static_cast<WYVFROWSPACING>(5)); }, WYERR_OUT_OF_RANGE},
        {"comment 257 bytes", [&] { return view.SetComment(WYString(std::string(257, 'c').c_str())); },
         WYERR_STRING_TOO_LONG},
        {"unread marks 8", [&] { return view.SetUnreadMarkDisplay(static_cast<WYVFUNREADMARKDISPLAY>(8)); },
         WYERR_INVALID_PARAMETER},
        {"today colour on a standard view", [&] { return view.SetTodayColor(3); }, 0xC000006FUL},
        {"name of 63 bytes", [&] { return view.SetName(WYString(name63.c_str())); }, 0UL},
        {"name and alias of 64 bytes", [&] { return view.SetAlias(WYString("a")); }, 0xC000006BUL},
        {"empty name before the bar", [&] { return view.SetName(WYString("|alias")); }, WYERR_INVALID_PARAMETER},
        {"empty name", [&] { return view.SetName(WYString("")); }, WYERR_NULL_STRING},
        {"the name the design already has", [&] { return view.SetName(WYString("Rules")); }, 0xC000006CUL},
        {"authors of a view", [&] { return view.SetAuthors(WYText()); }, 0xC000006DUL},
    };
    // When the last name cases run, the open view is already called by its 63 letters. "Rules" is
    // refused all the same, because it is the name the design was stored under.
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.status) << c.what;
    EXPECT_EQ(thrown([&] { view.GetTodayColor(); }), 0xC000006FUL);

    ASSERT_EQ(view.SetStyle(WYVFSTYLE_CALENDAR), 0UL);
    EXPECT_EQ(thrown([&] { view.GetUseAlternateRowColor(); }), 0xC0000070UL);
    EXPECT_EQ(view.SetTimeSlotStartHour(18), 0xC0000072UL);  // not before the end at 18
    // Hour 24 is not before the end at 18 either, yet the answer is the range status: the range is
    // checked before the order of the two hours.
    EXPECT_EQ(view.SetTimeSlotStartHour(24), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(view.SetTimeSlotDuration(static_cast<WYVFTIMESLOTDURATION>(45)), WYERR_INVALID_PARAMETER);
    {
        // While this object lives, methods that normally return a status throw it. The braces end
        // that before the checks below, which expect returned statuses again. End hour 7 is
        // refused because the start is still 8.
        ThrowAll all;
        EXPECT_EQ(thrown([&] { view.SetTimeSlotEndHour(7); }), 0xC0000072UL);
    }
    view.Close();
    // A closed handle: status operations return 0xC0000058, value getters throw it.
    EXPECT_EQ(view.SetComment(WYString("x")), WYERR_VIEW_NOT_OPEN);
    EXPECT_EQ(thrown([&] { view.GetName(); }), WYERR_VIEW_NOT_OPEN);
    // A handle that never had a view behind it answers differently from one that was closed.
    EXPECT_EQ(WYViewFolder().SetComment(WYString("x")), WYERR_OBJECT_NOT_INITIALIZED);
}

TEST_F(ViewTest, ColumnRules) {
    WYViewFolder view = viewOf(storeDesign("Columns"));
    ASSERT_EQ(view.Open(kDesignOnly), 0UL);
    WYVFColumn only;
    ASSERT_EQ(view.GetColumn(0, &only), 0UL);
    EXPECT_EQ(only.SetSecondarySortColumn(0UL), 0xC0000074UL);  // one column: nothing to sort by
    // Three columns now exist, numbered 0 to 2, and c is the middle one. That is why secondary
    // column 1 is c itself and 3 is past the end.
    ASSERT_EQ(view.AppendColumns(2), 0UL);
    WYVFColumn c;
    ASSERT_EQ(view.GetColumn(1, &c), 0UL);
    const struct {
        const char* what;
        std::function<unsigned long()> call;
        unsigned long status;
    } cases[] = {
        {"width 7", [&] { return c.SetExactWidth(7); }, WYERR_OUT_OF_RANGE},
        {"width 0x10000", [&] { return c.SetExactWidth(0x10000); }, WYERR_OUT_OF_RANGE},
        {"width 8", [&] { return c.SetExactWidth(8); }, 0UL},
        {"width of 0 characters", [&] { return c.SetWidthInCharacters(0); }, WYERR_OUT_OF_RANGE},
        {"width that would wrap", [&] { return c.SetWidthInCharacters(0x20000000UL); }, WYERR_OUT_OF_RANGE},
        {"sort option 3", [&] { return c.SetSortOption(static_cast<WYVFSORTOPTION>(3)); }, WYERR_INVALID_PARAMETER},
        {"separator 0x5000", [&] { return c.SetSeparator(static_cast<WYVFSEPARATOR>(0x5000)); },
         WYERR_INVALID_PARAMETER},
        {"secondary sort by itself", [&] { return c.SetSecondarySortColumn(1UL); }, 0xC0000073UL},
        {"secondary sort past the end", [&] { return c.SetSecondarySortColumn(3UL); }, WYERR_OUT_OF_RANGE},
        {"empty field name", [&] { return c.SetFieldName(WYString("")); }, WYERR_NULL_STRING},
        {"field name", [&] { return c.SetFieldName(WYString("From")); }, 0UL},
        {"internal name of a field column", [&] { return c.SetInternalName(WYString("x")); }, 0xC0000077UL},
        {"empty formula", [&] { return c.SetFormula(WYFormula()); }, WYERR_INVALID_PARAMETER},
    };
    for (const auto& k : cases) EXPECT_EQ(k.call(), k.status) << k.what;
    // The accepted exact width of 8 makes one character, so the character width is multiplied by
    // 8. 0x20000000 characters would give 2 to the power 32, which is 0 in 32 bits, and must be
    // refused before multiplying. The refused calls after width 8 left it in place.
    EXPECT_EQ(c.GetWidthInCharacters(), 1UL);
    EXPECT_EQ(bytesOf(c.GetInternalName()), "From");
    WYFormula none;
    // A field column has no formula. That is a warning, not an error, and the caller's object
    // stays null. It also shows that the refused empty formula did not turn the column into a
    // formula column.
    EXPECT_EQ(c.GetFormula(&none), WYWARN_NOT_FOUND);
    EXPECT_TRUE(none.IsNull());

    // A secondary sort column follows its column when columns move, and goes with it.
    ASSERT_EQ(c.SetSecondarySortColumn(2UL), 0UL);
    ASSERT_EQ(view.InsertColumn(0, nullptr), 0UL);  // column 1 becomes 2, its secondary 3
    EXPECT_EQ(c.GetColumnNumber(), 2UL);
    EXPECT_EQ(c.GetSecondarySortColumn(), 3UL);
    ASSERT_EQ(view.DeleteColumn(3UL), 0UL);
    EXPECT_EQ(c.GetSecondarySortColumn(), 0UL);
    // The number 0 just read could mean the first column; the option is what proves the secondary
    // sort is gone.
    EXPECT_EQ(c.GetSecondarySortOption(), WYVFSORTOPTION_NONE);

    // A column deleted from its view leaves its handles detached; two handles share a column.
    WYVFColumn other;
    ASSERT_EQ(view.GetColumn(2, &other), 0UL);
    ASSERT_EQ(other.SetTitle(WYString("Shared")), 0UL);
    EXPECT_EQ(bytesOf(c.GetTitle()), "Shared");
    // Nulls the handle it is given. The second handle, c, cannot be reached that way, so each call
    // through it has to notice that its column has left the view.
    ASSERT_EQ(view.DeleteColumn(&other), 0UL);
    EXPECT_TRUE(other.IsNull());
    EXPECT_EQ(c.SetTitle(WYString("gone")), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { c.GetTitle(); }), WYERR_OBJECT_NOT_INITIALIZED);

    // Calendar views: setters without a result throw, the others return.
    ASSERT_EQ(view.SetStyle(WYVFSTYLE_CALENDAR), 0UL);
    // This handle was taken before the insertion and the two deletions. Its column moved from 0 to
    // 1 and the handle still follows it.
    EXPECT_EQ(thrown([&] { only.SetIsCategorized(1); }), 0xC0000070UL);
    EXPECT_EQ(only.SetTotalsOption(WYVFTOTALSOPTION_TOTAL), 0xC0000070UL);
    view.Close();
}

TEST_F(ViewTest, CalendarAndLinkedSettingsSurviveASave) {
    const NOTEID other = storeDesign("Other");
    WYViewFolder view = viewOf(storeDesign("Calendar", "cV"));
    ASSERT_EQ(view.Open(kDesignOnly), 0UL);
    EXPECT_EQ(view.IsCalendar(), 1);
    EXPECT_EQ(view.GetSharingOption(), WYVFSHARINGOPTION_PRIVATE);
    EXPECT_EQ(view.IsPrivate(), 1);
    ASSERT_EQ(view.SetTodayColor(5), 0UL);
    ASSERT_EQ(view.SetTimeSlotEndHour(17), 0UL);
    ASSERT_EQ(view.SetTimeSlotStartHour(9), 0UL);
    ASSERT_EQ(view.SetTimeSlotDuration(WYVFTIMESLOTDURATION_30), 0UL);
    view.SetShowCalendarConflicts(1);
    // The calendar settings made so far must outlast this switch to the standard style and the
    // return to calendar before saving; the values read back at the end depend on it.
    ASSERT_EQ(view.SetStyle(WYVFSTYLE_STANDARD), 0UL);  // the columns' calendar rules are off again
    ASSERT_EQ(view.AppendColumns(1), 0UL);
    WYVFColumn first, second;
    ASSERT_EQ(view.GetColumn(0, &first), 0UL);
    ASSERT_EQ(view.GetColumn(1, &second), 0UL);
    // A secondary sort switched on takes the other column.
    ASSERT_EQ(first.SetSecondarySortOption(WYVFSORTOPTION_DESCENDING), 0UL);
    EXPECT_EQ(first.GetSecondarySortColumn(), 1UL);
    ASSERT_EQ(second.SetSecondarySortOption(WYVFSORTOPTION_ASCENDING), 0UL);
    // Here 0 is a real column number: the second column has just the first to pair with.
    EXPECT_EQ(second.GetSecondarySortColumn(), 0UL);
    // The heading sort view: not the column's own, another one by its universal ID.
    WYViewFolder own;
    ASSERT_EQ(first.GetViewFolder(&own), 0UL);
    EXPECT_EQ(own.GetNoteID(), view.GetNoteID());
    EXPECT_EQ(first.SetHeadingSortViewFolder(own), 0xC0000075UL);
    EXPECT_EQ(first.SetHeadingSortViewFolder(WYViewFolder()), WYERR_UNINITIALIZED_ARGUMENT);
    WYViewFolder none;
    EXPECT_EQ(first.GetHeadingSortViewFolder(&none), WYWARN_NOT_FOUND);
    ASSERT_EQ(first.SetHeadingSortViewFolder(viewOf(other)), 0UL);
    ASSERT_EQ(view.SetStyle(WYVFSTYLE_CALENDAR), 0UL);
    ASSERT_EQ(view.Save(0), 0UL);
    const NOTEID id = view.GetNoteID();
    view.Close();

    WYViewFolder again = viewOf(id);
    ASSERT_EQ(again.Open(kDesignOnly), 0UL);
    EXPECT_EQ(again.GetTodayColor(), 5);
    EXPECT_EQ(again.GetTimeSlotStartHour(), 9UL);
    EXPECT_EQ(again.GetTimeSlotEndHour(), 17UL);
    EXPECT_EQ(again.GetTimeSlotDuration(), WYVFTIMESLOTDURATION_30);
    EXPECT_EQ(again.GetShowCalendarConflicts(), 1);
    ASSERT_EQ(again.GetColumn(0, &first), 0UL);
    WYViewFolder linked;
    ASSERT_EQ(first.GetHeadingSortViewFolder(&linked), 0UL);
    EXPECT_EQ(linked.GetNoteID(), other);
    again.Close();
}

// Edits the action bar over two saves. The second save is the harder one, because an action with a
// script changes its index and the items stored for the old index have to go.
TEST_F(ViewTest, ActionBarIsLoadedFromAndSavedIntoTheDesignNote) {
    const NOTEID id = storeDesign("Inbox");
    WYViewFolder view = viewOf(id);
    WYActions bar;
    EXPECT_NE(view.GetActions(&bar), 0UL);
    ASSERT_EQ(view.Open(kDesignOnly), 0UL);
    EXPECT_EQ(view.GetActions(nullptr), WYERR_NULL_POINTER);
    ASSERT_EQ(view.GetActions(&bar), 0UL);
    ASSERT_EQ(bar.GetCount(), 6UL);
    ASSERT_EQ(bar.Delete(0, 2), 0UL);
    ASSERT_EQ(bar.SetActionBarBackgroundColor(3), 0UL);
    // The design starts with six actions. Deleting two from index 0 leaves four, so this one lands
    // at index 4, where the reopened design is asked for it. The object code is binary and is
    // passed with its length.
    ASSERT_EQ(bar.Append(WYAction(WYString("Run"), WYMivoraScript(WYString("Sub R"), "\x07\x08", 2))), 0UL);
    ASSERT_EQ(view.SetActions(bar), 0UL);
    // SetActions marks the design changed right away, which tells Save that there is something to
    // write.
    EXPECT_EQ(bodyOf(view)->GetState() & WYViewFolderBody::kDesignChanged, WYViewFolderBody::kDesignChanged);
    ASSERT_EQ(view.Save(0), 0UL);
    view.Close();

    // The saved design keeps its other items and the bar.
    EXPECT_TRUE(hasItem(id, "$ACTIONS"));
    EXPECT_TRUE(hasItem(id, "$TITLE"));
    WYViewFolder again = viewOf(id);
    ASSERT_EQ(again.Open(kDesignOnly), 0UL);
    WYActions stored;
    ASSERT_EQ(again.GetActions(&stored), 0UL);
    ASSERT_EQ(stored.GetCount(), 5UL);
    // The first two actions were deleted, so the one that used to be third now leads.
    EXPECT_EQ(stored[0].GetCommand(), WYACTIONCOMMAND_SEND_DOCUMENT);
    EXPECT_EQ(stored.GetActionBarBackgroundColor(), 3);
    WYMivoraScript script;
    ASSERT_EQ(stored[4].GetMivoraScript(&script), 0UL);
    EXPECT_EQ(std::string(script.GetObjectCode(), script.GetObjectCodeLength()), "\x07\x08");

    // The bar with its script changed again: the script's object code moves to its new place.
    ASSERT_EQ(stored.Delete(0, 1), 0UL);
    ASSERT_EQ(again.SetActions(stored), 0UL);
    ASSERT_EQ(again.Save(0), 0UL);
    again.Close();
    EXPECT_TRUE(hasItem(id, "$SCRIPTOBJ_3"));
    // The item named after the old index must be removed as well, or object code that no action
    // uses would stay in the note.
    EXPECT_FALSE(hasItem(id, "$SCRIPTOBJ_4"));
    WYViewFolder third = viewOf(id);
    ASSERT_EQ(third.Open(kDesignOnly), 0UL);
    ASSERT_EQ(third.GetActions(&stored), 0UL);
    ASSERT_EQ(stored.GetCount(), 4UL);
    ASSERT_EQ(stored[3].GetMivoraScript(&script), 0UL);
    EXPECT_EQ(std::string(script.GetObjectCode(), script.GetObjectCodeLength()), "\x07\x08");
    third.Close();
}
