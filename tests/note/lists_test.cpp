// Text, number and date/time lists bound to items of a note record: round trips through save
// and reopen, the forms values are stored in, failed changes that leave the value as it was,
// and stored values whose counts do not fit.
#include "notefixture.h"

namespace {

using Lists = NoteTest;

// Builds the four bytes that follow the type word of a list value: how many single entries there
// are, then how many range pairs. The singles come first and the pairs after them, so
// rangeHeader(1, 1) is followed by one single and one pair.
std::string rangeHeader(unsigned l, unsigned r) { return word(l) + word(r); }

}  // namespace

// Three items cover the three cases of a text's stored form: several elements, one element, and
// one element with the list form asked for. The stored bytes are compared first, then the record
// is reopened and edited, so a fault in writing is not hidden by a matching fault in reading.
TEST_F(Lists, TextRoundTripKeepsNewlinesAndTheListForm) {
    TestNote note = create();
    WYText subject, single, kept;
    ASSERT_EQ(note.CreateItem(text("Subject"), &subject, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    subject << text("one") << text("two\nlines");
    // Index 1 lies between the two elements already there, so the order becomes "one", "between",
    // "two\nlines".
    ASSERT_EQ(subject.Insert(1, text("between")), 0UL);
    ASSERT_EQ(note.CreateItem(text("Single"), &single, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    single << text("alone");
    ASSERT_EQ(note.CreateItem(text("Kept"), &kept, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    kept << text("alone");
    // Without this call the one-element text would be saved like "Single", as plain text without a
    // list header.
    kept.SetExpandOnSave(1);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    ASSERT_NE(id, 0u);
    ASSERT_EQ(note.Close(), 0UL);

    // A newline inside an element is stored as a zero byte. The expected string needs its explicit
    // length of 9 (3 + 1 + 5), since a constructor that looks for the terminator would stop after
    // "two".
    EXPECT_EQ(storedValue(id, "Subject"), word(TYPE_TEXT_LIST) + listBytes({"one", "between", std::string("two\0lines", 9)}));
    EXPECT_EQ(storedValue(id, "Single"), word(TYPE_TEXT) + "alone");  // one element is stored plain
    EXPECT_EQ(storedValue(id, "Kept"), word(TYPE_TEXT_LIST) + listBytes({"alone"}));

    TestNote again = open(id);
    WYText read;
    ASSERT_EQ(again.GetItem(text("Subject"), &read), 0UL);
    ASSERT_EQ(read.GetCount(), 3UL);
    EXPECT_EQ(bytesOf(read[2]), "two\nlines");
    WYString joined;
    ASSERT_EQ(read.GetText(&joined, text(", ")), 0UL);
    EXPECT_EQ(bytesOf(joined), "one, between, two\nlines");
    // Assigning through an element changes the text in the bound item, which the later Save writes
    // out.
    read[1] = text("middle");
    // A delete of no elements is refused with its own status, 0xC0000019. The next call asks for
    // elements 2 and 3 of a three-element list and is refused as out of range, although element 2
    // exists; nothing is deleted in part. Both must leave the list whole for the checked delete of
    // "one" that follows.
    EXPECT_EQ(read.Delete(0, 0), 0xC0000019UL);
    EXPECT_EQ(read.Delete(2, 2), 0xC000001AUL);
    ASSERT_EQ(read.Delete(0, 1), 0UL);
    ASSERT_EQ(again.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "Subject"), word(TYPE_TEXT_LIST) + listBytes({"middle", std::string("two\0lines", 9)}));
}

// A change of a list item is made in a copy; when the engine refuses to take it, the item's
// value stays as it was and the copy is not left behind.
TEST_F(Lists, AFailedTextChangeLeavesTheItemAsItWas) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"L", 0, word(TYPE_TEXT_LIST) + listBytes({"a", "b"})}});
    TestNote note = open(id);
    WYText list;
    ASSERT_EQ(note.GetItem(text("L"), &list), 0UL);
    const std::string before = valueOf(list);
    // The count is taken after the item is bound, so a higher number later can come from nothing
    // but the two failed changes.
    const uint32_t blocks = EngTestLiveMemHandles();
    // The two injected failures hit different engine calls: the insert fails at the append of the
    // changed item, the delete fails at the removal of an item. GetItemCount below must still give
    // 1, which shows that neither attempt left a second "L" in the note.
    EngTestFailCall("EngItemAppendByBlock", 1, ERR_MEMORY);
    EXPECT_EQ(list.Insert(1, text("x")), ERR_MEMORY);
    EngTestFailCall("EngItemDeleteByBlock", 1, ERR_MEMORY);
    EXPECT_EQ(list.Delete(0, 1), ERR_MEMORY);
    EXPECT_EQ(valueOf(list), before);
    EXPECT_EQ(list.GetCount(), 2UL);
    EXPECT_EQ(EngTestLiveMemHandles(), blocks);
    EXPECT_EQ(note.GetItemCount(), 1UL);
    // The handle stays usable after the failures. Index 2 equals the element count, which is
    // allowed and puts the text at the end.
    ASSERT_EQ(list.Insert(2, text("c")), 0UL);
    EXPECT_EQ(bytesOf(list[2]), "c");
}

// Follows one list through its layouts: a lone number is a plain value, a second number turns it
// into a counted list, and deleting down to one or none does not turn it back in memory. The
// contents go 3.5; 3.5, 4; 1, 3.5, 4; 4; then nothing.
TEST_F(Lists, NumbersKeepTheirLayout) {
    WYNumbers numbers;
    ASSERT_EQ(numbers.SetValue(3.5), 0UL);
    EXPECT_EQ(valueOf(numbers), word(TYPE_NUMBER) + doubleBytes(3.5));
    numbers << 4.0;
    EXPECT_EQ(valueOf(numbers), word(TYPE_NUMBER_RANGE) + rangeHeader(2, 0) + doubleBytes(3.5) + doubleBytes(4));
    ASSERT_EQ(numbers.Insert(0, 1.0), 0UL);
    EXPECT_EQ(valueOf(numbers),
              word(TYPE_NUMBER_RANGE) + rangeHeader(3, 0) + doubleBytes(1) + doubleBytes(3.5) + doubleBytes(4));
    // An element handle remembers its place in the list, and that place is checked again when it
    // is used. Index 2 is good here, but after two deletions one number is left, so the assignment
    // throws 0xC000001A. Indexing past the end fails at once, before an assignment, and with a
    // different status, 0xC000001B.
    WYNumbersElement stale = numbers[2];
    ASSERT_EQ(numbers.Delete(0, 2), 0UL);
    EXPECT_EQ(thrown([&] { stale = 9.0; }), 0xC000001AUL);
    EXPECT_EQ(thrown([&] { numbers[1]; }), 0xC000001BUL);
    ASSERT_EQ(numbers.Delete(0, 1), 0UL);
    // An emptied list still has a value, a header with two zero counts, and so its count is 0.
    // That differs from a default-constructed list, which has no value at all and answers
    // 0xC000001E below.
    EXPECT_EQ(valueOf(numbers), word(TYPE_NUMBER_RANGE) + rangeHeader(0, 0));
    EXPECT_EQ(numbers.GetCount(), 0UL);
    WYString none;
    EXPECT_EQ(WYNumbers().GetText(&none, text(";")), 0xC000001EUL);
    EXPECT_EQ(numbers.GetText(nullptr, text(";")), 0xC0000017UL);
    EXPECT_EQ(thrown([] { WYNumbers()[0]; }), 0xC000001EUL);

    // The emptied list can be filled again. The expected text is put together from the conversions
    // of the single numbers, so the test does not depend on how numbers are formatted.
    numbers << 1.0 << 2.5;
    WYString joined, one, two;
    ASSERT_EQ(numbers.GetText(&joined, text(";")), 0UL);
    WYNumber(1.0).GetText(&one);
    WYNumber(2.5).GetText(&two);
    EXPECT_EQ(bytesOf(joined), bytesOf(one) + ";" + bytesOf(two));
}

// Range pairs that another program stored stay in place: numbers go before them, a range
// reads as its lower bound and is never overwritten by a number.
TEST_F(Lists, NumberListsKeepStoredRanges) {
    // One single number, 5, and one pair from 10 to 20: three doubles in the value, but two
    // elements in the list.
    const std::string stored = word(TYPE_NUMBER_RANGE) + rangeHeader(1, 1) + doubleBytes(5) + doubleBytes(10) + doubleBytes(20);
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"N", 0, stored}});
    TestNote note = open(id);
    WYNumbers numbers;
    ASSERT_EQ(note.GetItem(text("N"), &numbers), 0UL);
    ASSERT_EQ(numbers.GetCount(), 2UL);
    EXPECT_EQ(static_cast<double>(numbers[1]), 10.0);
    // Index 1 is the range. Writing a number there would leave half a pair, and inserting at 2
    // would put a number behind a range; both would break the order of singles before pairs, so
    // both are refused with the value unchanged.
    EXPECT_EQ(thrown([&] { numbers[1] = 1.0; }), 0xC0000019UL);
    EXPECT_EQ(numbers.Insert(2, 1.0), 0xC0000019UL);
    EXPECT_EQ(valueOf(numbers), stored);
    // Append means after the last single number, not at the end of the value: 6 goes between 5 and
    // the pair, and the header changes from (1, 1) to (2, 1).
    ASSERT_EQ(numbers.Append(6.0), 0UL);
    EXPECT_EQ(valueOf(numbers), word(TYPE_NUMBER_RANGE) + rangeHeader(2, 1) + doubleBytes(5) + doubleBytes(6) +
                                    doubleBytes(10) + doubleBytes(20));
    ASSERT_EQ(numbers.Delete(0, 1), 0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "N"),
              word(TYPE_NUMBER_RANGE) + rangeHeader(1, 1) + doubleBytes(6) + doubleBytes(10) + doubleBytes(20));
}

TEST_F(Lists, SavedValuesTakeTheirStoredForm) {
    // Both values use the counted layout for one entry. The number could also be stored plain; the
    // pair could not, since the plain form has room for one double.
    const std::string oneNumber = word(TYPE_NUMBER_RANGE) + rangeHeader(1, 0) + doubleBytes(2);
    const std::string oneRange = word(TYPE_NUMBER_RANGE) + rangeHeader(0, 1) + doubleBytes(1) + doubleBytes(2);
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Plain", 0, word(TYPE_NUMBER) + doubleBytes(3)},
                                                  {"OneNumber", 0, oneNumber},
                                                  {"OneRange", 0, oneRange},
                                                  {"EmptyTime", 0, word(TYPE_TIME)}});
    TestNote note = open(id);
    WYNumbers plain;
    ASSERT_EQ(note.GetItem(text("Plain"), &plain), 0UL);
    // Asks for the opposite of the item's present form: a plain 3 has to come out as a counted
    // list of one number.
    plain.SetExpandOnSave(1);
    WYItem any;
    ASSERT_EQ(note.GetItem(text("OneNumber"), &any), 0UL);
    // The typed handle is a temporary made from the generic one, yet its setting reaches the item
    // in the note, as the collapsed "OneNumber" below shows.
    WYNumbers(any).SetExpandOnSave(0);  // marks the item changed
    ASSERT_EQ(note.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "Plain"), word(TYPE_NUMBER_RANGE) + rangeHeader(1, 0) + doubleBytes(3));
    EXPECT_EQ(storedValue(id, "OneNumber"), word(TYPE_NUMBER) + doubleBytes(2));
    // A lone range keeps the counted layout, because collapsing it would lose its upper bound.
    EXPECT_EQ(storedValue(id, "OneRange"), oneRange);
    // The item went in as a bare type word without counts or data; its saved form is an empty list
    // with both counts zero.
    EXPECT_EQ(storedValue(id, "EmptyTime"), word(TYPE_TIME_RANGE) + rangeHeader(0, 0));
    EXPECT_FALSE(note.IsModified());
}

// Indexes run through the single date/times first and then through the ranges, whatever order they
// were added in. The list built here is d0, d1, r0, r1 at indexes 0 to 3.
TEST_F(Lists, DatetimeListsPlaceSinglesBeforeRanges) {
    const TIMEDATE d0{{100, 2460000}}, d1{{200, 2460001}};
    const TIMEDATE_PAIR r0{{{300, 2460002}}, {{400, 2460003}}}, r1{{{500, 2460004}}, {{600, 2460005}}};
    WYDatetimes list;
    list << WYDatetime(d1) << WYDatetimeRange(r1);
    ASSERT_EQ(list.Insert(0, WYDatetime(d0)), 0UL);
    // With d0 and d1 in place, index 2 is the first range position, so r0 goes in before r1.
    ASSERT_EQ(list.Insert(2, WYDatetimeRange(r0)), 0UL);
    EXPECT_EQ(list.GetCount(), 4UL);
    EXPECT_EQ(list.GetDatetimeCount(), 2UL);
    EXPECT_EQ(list.GetDatetimeRangeCount(), 2UL);
    const auto pairBytes = [](const TIMEDATE_PAIR& p) { return std::string(reinterpret_cast<const char*>(&p), 16); };
    const auto tdBytes = [](const TIMEDATE& t) { return std::string(reinterpret_cast<const char*>(&t), 8); };
    const std::string full = word(TYPE_TIME_RANGE) + rangeHeader(2, 2) + tdBytes(d0) + tdBytes(d1) + pairBytes(r0) + pairBytes(r1);
    EXPECT_EQ(valueOf(list), full);  // d1 at 14, r0 at 22, r1 at 38; 54 bytes
    // An element converts to either kind. A range read as a date/time gives its lower bound; a
    // single read as a range has a beginning and no end.
    WYDatetime lower = list[2];
    EXPECT_TRUE(lower == WYDatetime(r0.Lower));
    const WYDatetimeRange single(list[1]);
    EXPECT_TRUE(single.IsBeginDefined());
    EXPECT_FALSE(single.IsEndDefined());
    WYDatetimeRange range;
    range = list[3];
    EXPECT_EQ(std::memcmp(range.GetTIMEDATEPAIR(), &r1, 16), 0);

    struct Case {
        unsigned long index;
        bool isRange;
        unsigned long status;
    };
    // With two singles and two ranges, a date/time at 3 would stand between ranges, and a range at
    // 1 between singles; each kind has its own status for that. Index 5 is beyond the end of four
    // elements and gives the general out-of-range status.
    for (const Case& c : {Case{3, false, 0xC000004B}, Case{1, true, 0xC000004A}, Case{5, false, 0xC000001A}}) {
        const unsigned long status = c.isRange ? list.Insert(c.index, WYDatetimeRange(r0)) : list.Insert(c.index, WYDatetime(d0));
        EXPECT_EQ(status, c.status) << c.index;
    }
    // Assignment through an element cannot change its kind either, since that would need the
    // counts and the layout to change; the same two statuses come back as for a misplaced insert.
    EXPECT_EQ(thrown([&] { list[0] = WYDatetimeRange(r0); }), 0xC000004AUL);
    EXPECT_EQ(thrown([&] { list[2] = WYDatetime(d0); }), 0xC000004BUL);
    EXPECT_EQ(list.Insert(0, WYDatetime()), 0xC000001FUL);
    WYDatetimes ranges;
    ranges << WYDatetimeRange(r0);
    // The list holds ranges alone and index 1 is among the singles. A whole list in the wrong
    // place gives 0xC0000049, not the status of a single misplaced range.
    EXPECT_EQ(list.Insert(1, ranges), 0xC0000049UL);
    EXPECT_EQ(valueOf(list), full);

    // The deleted stretch crosses the border between the two kinds, so one entry of 8 bytes and
    // one of 16 go, and both counts fall from 2 to 1.
    ASSERT_EQ(list.Delete(1, 2), 0UL);  // d1 and r0
    EXPECT_EQ(valueOf(list), word(TYPE_TIME_RANGE) + rangeHeader(1, 1) + tdBytes(d0) + pairBytes(r1));
    ASSERT_EQ(list.Append(WYDatetime(d1)), 0UL);  // before the ranges
    // After the append the list is d0, d1, r1, so index 3 is its end and r0 lands behind r1, the
    // reverse of the earlier order.
    ASSERT_EQ(list.Insert(3, ranges), 0UL);       // after them
    EXPECT_EQ(valueOf(list), word(TYPE_TIME_RANGE) + rangeHeader(2, 2) + tdBytes(d0) + tdBytes(d1) + pairBytes(r1) + pairBytes(r0));

    WYDatetimes plain, pair;
    // A range made from one date/time has no end, so it is stored as a plain date/time. A full
    // pair needs the counted layout with no singles and one range.
    ASSERT_EQ(plain.SetValue(WYDatetimeRange(d0)), 0UL);
    EXPECT_EQ(valueOf(plain), word(TYPE_TIME) + tdBytes(d0));
    ASSERT_EQ(pair.SetValue(WYDatetimeRange(r0)), 0UL);
    EXPECT_EQ(valueOf(pair), word(TYPE_TIME_RANGE) + rangeHeader(0, 1) + pairBytes(r0));
}

TEST_F(Lists, DatetimesRoundTripThroughANoteRecord) {
    const TIMEDATE d0{{100, 2460000}};
    const TIMEDATE_PAIR r0{{{300, 2460002}}, {{400, 2460003}}};
    TestNote note = create();
    WYDatetimes when;
    ASSERT_EQ(note.CreateItem(text("When"), &when, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    // The range is added first on purpose: after the reopen the date/time must still be found at
    // index 0 and the range at index 1.
    when << WYDatetimeRange(r0) << WYDatetime(d0);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    ASSERT_EQ(note.Close(), 0UL);
    TestNote again = open(id);
    WYDatetimes read;
    ASSERT_EQ(again.GetItem(text("When"), &read), 0UL);
    ASSERT_EQ(read.GetCount(), 2UL);
    EXPECT_TRUE(static_cast<WYDatetime>(read[0]) == WYDatetime(d0));
    EXPECT_EQ(std::memcmp(WYDatetimeRange(read[1]).GetTIMEDATEPAIR(), &r0, 16), 0);
}

// Stored counts that do not fit the value are refused, never read past, and change nothing;
// the whole value can still be replaced.
TEST_F(Lists, StoredCountsThatLieAreRefused) {
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(dbHandle(), &n), 0);
    // The engine checks a value when it is appended; the counts are raised afterwards, in place.
    const std::string numbers = rangeHeader(1, 0) + doubleBytes(1);
    // No singles and one pair of two date/times. The type is missing from these strings because it
    // is passed to EngItemAppend as a separate argument.
    const std::string times = rangeHeader(0, 1) + timedateBytes(1, 2) + timedateBytes(3, 4);
    ASSERT_EQ(EngItemAppend(n, 0, "N", 1, TYPE_NUMBER_RANGE, numbers.data(), static_cast<DWORD>(numbers.size())), 0);
    ASSERT_EQ(EngItemAppend(n, 0, "T", 1, TYPE_TIME_RANGE, times.data(), static_cast<DWORD>(times.size())), 0);
    for (const char* name : {"N", "T"}) {
        BLOCKID value{};
        ASSERT_EQ(EngItemFind(n, name, 1, nullptr, nullptr, &value, nullptr), 0);
        auto* bytes = static_cast<char*>(EngMemLock(value.pool));
        // In the locked value the type word takes bytes 0 and 1, the count of singles 2 and 3, and
        // the count of ranges starts at 4. "N" now claims one number and three pairs, 8 + 48 = 56
        // bytes, but holds 8; "T" claims 48 bytes and holds 16.
        bytes[value.block + 4] = 3;  // three ranges claimed
        EngMemUnlock(value.pool);
    }
    TestNote note;
    note.AssignNoteHandle(dbBody(), n);

    WYNumbers list;
    // Binding a handle does not check the counts, so GetItem succeeds for both items. The refusal
    // comes when an operation has to rely on the counts.
    ASSERT_EQ(note.GetItem(text("N"), &list), 0UL);
    WYDatetimes dates;
    ASSERT_EQ(note.GetItem(text("T"), &dates), 0UL);
    const std::string before = valueOf(list);
    EXPECT_EQ(thrown([&] { list.GetCount(); }), 0xC0000024UL);
    EXPECT_EQ(list.Insert(0, 2.0), 0xC0000024UL);
    EXPECT_EQ(list.Delete(0, 1), 0xC0000024UL);
    EXPECT_EQ(valueOf(list), before);
    EXPECT_EQ(thrown([&] { dates[0]; }), 0xC0000024UL);
    EXPECT_EQ(dates.Append(WYDatetime(TIMEDATE{{5, 2460000}})), 0xC0000024UL);
    EXPECT_EQ(thrown([&] { dates.GetDatetimeRangeCount(); }), 0xC0000024UL);
    // DeleteAll and SetValue put a new value in place of the old one and do not need the old
    // counts, so they work where Insert and Delete are refused. After DeleteAll the number item is
    // a bare type word.
    ASSERT_EQ(list.DeleteAll(), 0UL);
    EXPECT_EQ(valueOf(list), word(TYPE_NUMBER));
    ASSERT_EQ(dates.SetValue(WYDatetime(TIMEDATE{{5, 2460000}})), 0UL);
    EXPECT_EQ(dates.GetCount(), 1UL);
}

// Every kind of value written through its typed handle reads back the same after a save and a
// reopen.
TEST_F(Lists, EveryItemTypeRoundTrips) {
    const TIMEDATE d0{{100, 2460000}};
    NOTELINK link;
    // Fills the whole structure with one known byte, so that the comparison after the reopen
    // covers its full size.
    std::memset(&link, 'k', sizeof link);
    TestNote note = create();
    WYText texts;
    WYNumbers numbers;
    WYDatetimes times;
    WYLinks links;
    ASSERT_EQ(note.CreateItem(text("T"), &texts, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    ASSERT_EQ(note.CreateItem(text("N"), &numbers, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    ASSERT_EQ(note.CreateItem(text("D"), &times, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    // A links item cannot be created empty as the three above are. The list is therefore given its
    // value first, while bound to no item, and the item is made from it further down.
    ASSERT_EQ(note.CreateItem(text("$Links"), &links, 0, WYITEMOPTION_REPLACE_EXISTING), 0xC0000019UL);
    // The second byte is zero, so the length must be given for the first two bytes; with "code"
    // the value is 6 bytes.
    const std::string raw = std::string("\x02\x00", 2) + "code";
    ASSERT_EQ(note.CreateItem(text("Raw"), 0x600, const_cast<char*>(raw.data()), raw.size(), 0,
                              WYITEMOPTION_REPLACE_EXISTING, nullptr),
              0UL);
    texts << text("a") << text("b\nc");
    numbers << 1.5 << -2.0;
    times << WYDatetime(d0);
    ASSERT_EQ(links.SetValue(link), 0UL);
    ASSERT_EQ(note.CreateItem(text("$Links"), links, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    ASSERT_EQ(note.Close(), 0UL);

    TestNote again = open(id);
    WYText t;
    WYNumbers n;
    WYDatetimes d;
    // These two are fetched through the generic handle: the links are wrapped in their typed
    // handle afterwards, while the raw type is compared byte for byte.
    WYItem l, r;
    ASSERT_EQ(again.GetItem(text("T"), &t), 0UL);
    ASSERT_EQ(again.GetItem(text("N"), &n), 0UL);
    ASSERT_EQ(again.GetItem(text("D"), &d), 0UL);
    ASSERT_EQ(again.GetItem(text("$Links"), &l), 0UL);
    ASSERT_EQ(again.GetItem(text("Raw"), &r), 0UL);
    ASSERT_EQ(t.GetCount(), 2UL);
    EXPECT_EQ(bytesOf(t[1]), "b\nc");
    ASSERT_EQ(n.GetCount(), 2UL);
    EXPECT_EQ(static_cast<double>(n[1]), -2.0);
    ASSERT_EQ(d.GetCount(), 1UL);
    EXPECT_TRUE(static_cast<WYDatetime>(d[0]) == WYDatetime(d0));
    EXPECT_EQ(valueOf(d), word(TYPE_TIME) + timedateBytes(100, 2460000));  // one date/time is stored plain
    const NOTELINK first = WYLinks(l)[0];
    EXPECT_EQ(std::memcmp(&first, &link, sizeof link), 0);
    EXPECT_EQ(r.GetType(), 0x600UL);
    EXPECT_EQ(valueOf(r), word(0x600) + raw);
    // Five items were written here. The refused attempt at "$Links" must not have added another.
    EXPECT_EQ(again.GetItemCount(), 6UL);  // with the "$UpdatedBy" the store records
}

// Whole lists put into lists: where their elements go, what is refused, and copies.
TEST_F(Lists, WholeListsGoInByTheirKind) {
    WYNumbers numbers, three, none;
    numbers << 1.0 << 2.0;
    three << 3.0;
    // The source is a plain single number and the target a counted list. The result takes the
    // number in at index 1 and leaves out the source's own type word.
    ASSERT_EQ(numbers.Insert(1, three), 0UL);
    EXPECT_EQ(valueOf(numbers),
              word(TYPE_NUMBER_RANGE) + rangeHeader(3, 0) + doubleBytes(1) + doubleBytes(3) + doubleBytes(2));
    // The list has three elements, so 3 would be the last usable index. A source without a value
    // is a different error, and a target without a value accepts index 0 alone.
    EXPECT_EQ(numbers.Insert(4, three), 0xC000001AUL);
    EXPECT_EQ(numbers.Insert(0, none), 0xC000001FUL);
    EXPECT_EQ(none.Insert(1, three), 0xC000001AUL);
    ASSERT_EQ(none.Insert(0, three), 0UL);  // a null list takes a copy of the other's value
    EXPECT_EQ(valueOf(none), valueOf(three));
    // Changing the list that received the value must leave the source as it was; if the two shared
    // one value, "three" would now show the 4 as well.
    none << 4.0;
    EXPECT_EQ(valueOf(three), word(TYPE_NUMBER) + doubleBytes(3));
    // Setting a list from one without a value empties it: the count is 0 afterwards, where a list
    // without a value would throw.
    ASSERT_EQ(none.SetValue(WYNumbers()), 0UL);
    EXPECT_EQ(none.GetCount(), 0UL);

    const TIMEDATE d0{{100, 2460000}}, d1{{200, 2460001}};
    const TIMEDATE_PAIR r0{{{300, 2460002}}, {{400, 2460003}}}, r1{{{500, 2460004}}, {{600, 2460005}}};
    const auto tdBytes = [](const TIMEDATE& t) { return std::string(reinterpret_cast<const char*>(&t), 8); };
    const auto pairBytes = [](const TIMEDATE_PAIR& p) { return std::string(reinterpret_cast<const char*>(&p), 16); };
    WYDatetimes list, both;
    list << WYDatetime(d0) << WYDatetimeRange(r0);
    both << WYDatetime(d1) << WYDatetimeRange(r1);
    // d1 could go in at index 0 but r1 could not, so the whole list is refused. The one index that
    // suits both kinds is the number of singles, here 1, where d1 follows d0 and r1 comes before
    // r0.
    EXPECT_EQ(list.Insert(0, both), 0xC0000049UL);  // a list of both kinds goes in at L only
    WYDatetimes appended;
    // The copy has to be taken before the insert below, so that Insert and Append start from the
    // same two elements and differ just in the order of the ranges.
    ASSERT_EQ(appended.SetValue(list), 0UL);
    ASSERT_EQ(list.Insert(1, both), 0UL);
    const std::string merged =
        word(TYPE_TIME_RANGE) + rangeHeader(2, 2) + tdBytes(d0) + tdBytes(d1) + pairBytes(r1) + pairBytes(r0);
    EXPECT_EQ(valueOf(list), merged);
    ASSERT_EQ(appended.Append(both), 0UL);  // date/times after the date/times, ranges after the ranges
    EXPECT_EQ(valueOf(appended),
              word(TYPE_TIME_RANGE) + rangeHeader(2, 2) + tdBytes(d0) + tdBytes(d1) + pairBytes(r0) + pairBytes(r1));
    EXPECT_EQ(list.Append(WYDatetimes()), 0xC000001FUL);
    EXPECT_EQ(valueOf(list), merged);
}
