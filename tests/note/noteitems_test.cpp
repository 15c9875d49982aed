// Items of a note record: creation with the item options and the summary flag, one body per
// item (made when first asked for), typed handles and the bodies they bind to, deleting, renaming, item arrays, copying and
// re-synchronising after the engine rewrote the note record.
#include "notefixture.h"

#include <functional>

namespace {

// The user the fixture saves as, whom every document save records in "$UpdatedBy".
const std::string kUser = "CN=Ann Lee/OU=Sales/O=Acme";

using NoteItems = NoteTest;

std::vector<std::string> namesOf(const std::vector<std::pair<std::string, std::string>>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.first);
    return names;
}

// The engine's flags of the first stored item of the name.
WORD storedFlags(NOTEHANDLE n, const char* name) {
    BLOCKID item{};
    EXPECT_EQ(EngItemFind(n, name, static_cast<WORD>(std::strlen(name)), &item, nullptr, nullptr, nullptr), 0);
    WORD flags = 0;
    EngItemQuery(n, item, nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr);
    return flags;
}

}  // namespace

TEST_F(NoteItems, CreatingFollowsTheItemOptions) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Tags", 0, word(TYPE_TEXT) + "a"}, {"Tags", 0, word(TYPE_TEXT) + "b"},
                                                  {"Body", 0, word(TYPE_TEXT) + "x"}});
    TestNote note = open(id);
    WYText tags;
    ASSERT_EQ(note.CreateItem(text("Tags"), &tags, WYITEMFLAG_SUMMARY_IF_POSSIBLE, WYITEMOPTION_REPLACE_EXISTING), 0UL);
    EXPECT_EQ(tags.GetCount(), 0UL);
    EXPECT_EQ(tags.GetFlags(), WYITEMFLAG_SUMMARY_IF_POSSIBLE);
    // Both old items went; the new one is an empty list with the engine's summary flag.
    EXPECT_EQ(storedFlags(note.GetNoteBody()->GetNoteHandle(), "Tags"), ITEM_SUMMARY);
    tags << text("one");
    EXPECT_EQ(note.GetItemCount(), 2UL);

    WYText other;
    EXPECT_EQ(note.CreateItem(text("Tags"), &other, 0, WYITEMOPTION_FAIL_IF_PRESENT), 0xC0000041UL);
    EXPECT_EQ(note.CreateItem(text("Tags"), &other, 0, 0), 0xC0000019UL);
    WYItem plain;
    EXPECT_EQ(note.CreateItem(text("Plain"), &plain, 0, WYITEMOPTION_ADD_ANOTHER), 0xC0000019UL);
    EXPECT_EQ(note.CreateItem(WYString(), &other, 0, WYITEMOPTION_ADD_ANOTHER), 0xC0000025UL);
    EXPECT_EQ(note.CreateItem(text("Tags"), static_cast<WYItem*>(nullptr), 0, WYITEMOPTION_ADD_ANOTHER), 0xC0000017UL);

    // Another item of the name: the new body stands for the last one.
    ASSERT_EQ(note.CreateItem(text("Tags"), &other, 0, WYITEMOPTION_ADD_ANOTHER), 0UL);
    other << text("two");
    EXPECT_NE(other.GetBody(), tags.GetBody());
    ASSERT_EQ(note.Save(0), 0UL);
    // The save records its author after the items ("$UpdatedBy").
    EXPECT_EQ(namesOf(storedItems(id)), (std::vector<std::string>{"Body", "Tags", "Tags", "$UpdatedBy"}));
    EXPECT_EQ(storedItems(id)[1].second, word(TYPE_TEXT) + "one");
    EXPECT_EQ(storedItems(id)[2].second, word(TYPE_TEXT) + "two");
}

TEST_F(NoteItems, TheSummaryFlagIsLeftOffWhenTheEngineRefusesIt) {
    TestNote note = create();
    const std::string big(40000, 'x');
    ASSERT_EQ(note.CreateItem(text("Big"), TYPE_TEXT, const_cast<char*>(big.data()), big.size(),
                              WYITEMFLAG_SUMMARY_IF_POSSIBLE, WYITEMOPTION_REPLACE_EXISTING, nullptr),
              0UL);
    ASSERT_EQ(note.CreateItem(text("Small"), TYPE_TEXT, const_cast<char*>("s"), 1, WYITEMFLAG_SUMMARY_IF_POSSIBLE,
                              WYITEMOPTION_REPLACE_EXISTING, nullptr),
              0UL);
    const NOTEHANDLE n = note.GetNoteBody()->GetNoteHandle();
    EXPECT_EQ(storedFlags(n, "Big"), 0);
    EXPECT_EQ(storedFlags(n, "Small"), ITEM_SUMMARY);
}

// A replacing item that the engine refuses leaves the old items as they were: the new one is
// appended before they go.
TEST_F(NoteItems, AReplacementTheEngineRefusesKeepsTheOldItems) {
    const std::string big(40000, 'x');
    WYText bigList;
    bigList << WYString(big.c_str());
    struct Case {
        const char* how;
        std::function<unsigned long(TestNote&)> replace;
    } cases[] = {
        {"bytes",
         [&](TestNote& note) {
             return note.CreateItem(text("Subject"), TYPE_TEXT, const_cast<char*>(big.data()), big.size(),
                                    WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr);
         }},
        {"copy", [&](TestNote& note) {
             return note.CreateItem(text("Subject"), bigList, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Subject", ITEM_SUMMARY, word(TYPE_TEXT) + "old"},
                                                      {"Subject", 0, word(TYPE_TEXT) + "older"}});
        TestNote note = open(id);
        EXPECT_NE(c.replace(note), 0UL);
        WYText kept;
        ASSERT_EQ(note.GetItem(text("Subject"), &kept), 0UL);
        EXPECT_EQ(valueOf(kept), word(TYPE_TEXT) + "old");
        ASSERT_EQ(note.Save(0), 0UL);
        EXPECT_EQ(namesOf(storedItems(id)), (std::vector<std::string>{"Subject", "Subject", "$UpdatedBy"}));
        // The same replacement that fits takes the place of both.
        ASSERT_EQ(note.CreateItem(text("Subject"), TYPE_TEXT, const_cast<char*>("new"), 3, WYITEMFLAG_SUMMARY,
                                  WYITEMOPTION_REPLACE_EXISTING, nullptr),
                  0UL);
        ASSERT_EQ(note.Save(0), 0UL);
        EXPECT_EQ(namesOf(storedItems(id)), (std::vector<std::string>{"$UpdatedBy", "Subject"}));
        EXPECT_EQ(storedValue(id, "Subject"), word(TYPE_TEXT) + "new");
    }
}

TEST_F(NoteItems, HandlesOfOneItemShareItsBody) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Subject", 0, word(TYPE_TEXT) + "hello"}});
    TestNote note = open(id);
    WYText first, second;
    ASSERT_EQ(note.GetItem(text("Subject"), &first), 0UL);
    ASSERT_EQ(note.GetItem(text("subject"), &second), 0UL);  // the engine's names ignore case
    EXPECT_EQ(first.GetBody(), second.GetBody());
    first[0] = text("changed");
    EXPECT_EQ(bytesOf(second[0]), "changed");

    WYNumbers numbers;
    EXPECT_EQ(note.GetItem(text("Subject"), &numbers), 0xC0000042UL);
    WYItem any;
    EXPECT_EQ(note.GetItem(text("Subject"), &any), 0UL);
    EXPECT_EQ(any.GetType(), 0x501UL);
    EXPECT_EQ(note.GetItem(text("Missing"), &any), ERR_ITEM_NOT_FOUND);
    EXPECT_EQ(note.GetItemType(text("Missing")), 0x80000000UL);
    EXPECT_EQ(note.GetItemType(text("Subject")), 0x501UL);
    EXPECT_EQ(thrown([&] { WYNumbers wrong(any); }), 0xC0000042UL);
}

// Values made from bytes of a plain type get the typed body that typed handles read.
TEST_F(NoteItems, ItemsMadeFromBytesBindToTheirTypedHandles) {
    TestNote note = create();
    const std::string number = doubleBytes(2.5);
    ASSERT_EQ(note.CreateItem(text("N"), TYPE_NUMBER, const_cast<char*>(number.data()), 8, 0,
                              WYITEMOPTION_REPLACE_EXISTING, nullptr),
              0UL);
    ASSERT_EQ(note.CreateItem(text("T"), TYPE_TEXT, const_cast<char*>("plain"), 5, 0, WYITEMOPTION_REPLACE_EXISTING,
                              nullptr),
              0UL);
    WYText asText;
    ASSERT_EQ(note.GetItem(text("T"), &asText), 0UL);
    EXPECT_EQ(bytesOf(asText[0]), "plain");
    WYNumbers numbers;
    ASSERT_EQ(note.GetItem(text("N"), &numbers), 0UL);
    EXPECT_EQ(static_cast<double>(numbers[0]), 2.5);
    numbers << 3.0;
    EXPECT_EQ(numbers.GetCount(), 2UL);
}

// A typed result handle takes bytes of its own library type only; nothing is appended else.
TEST_F(NoteItems, ATypedResultRefusesBytesOfAnotherType) {
    TestNote note = create();
    const std::string number = doubleBytes(2.5);
    const std::string emptyList(2, '\0');
    WYText texts;
    WYNumbers numbers;
    WYDatetimes times;
    struct Case {
        WYItem* result;
        unsigned long type;
        const std::string bytes;
        unsigned long expected;
    } cases[] = {
        {&texts, TYPE_TEXT, "plain", 0xC0000042UL},       {&times, TYPE_TEXT, "x", 0xC0000042UL},
        {&numbers, TYPE_NUMBER, number, 0xC0000042UL},    {&texts, 0x10501, "x", 0xC0000042UL},
        {&texts, TYPE_TEXT_LIST, emptyList, 0UL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(note.CreateItem(text("D"), c.type, const_cast<char*>(c.bytes.data()), c.bytes.size(), 0,
                                  WYITEMOPTION_REPLACE_EXISTING, c.result),
                  c.expected);
        EXPECT_EQ(note.HasItem(text("D")), c.expected == 0);
    }
    EXPECT_EQ(texts.GetCount(), 0UL);
}

TEST_F(NoteItems, DeletingAnItemDetachesEveryHandle) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"A", 0, word(TYPE_TEXT) + "a"}, {"B", 0, word(TYPE_TEXT) + "b"},
                                                  {"B", 0, word(TYPE_TEXT) + "b2"}});
    TestNote note = open(id);
    WYText a, kept;
    ASSERT_EQ(note.GetItem(text("A"), &a), 0UL);
    kept = a;
    ASSERT_EQ(note.DeleteItem(&a), 0UL);
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(kept.IsDeleted());
    char buffer[2];
    EXPECT_EQ(kept.Read(0, 2, buffer), 0xC0000040UL);
    EXPECT_EQ(note.DeleteItem(&kept), 0xC0000019UL);
    EXPECT_EQ(note.DeleteItem(text("A")), ERR_ITEM_NOT_FOUND);
    EXPECT_EQ(note.DeleteItem(text("B")), 0UL);  // every item of the name
    EXPECT_EQ(note.GetItemCount(), 0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    EXPECT_EQ(namesOf(storedItems(id)), std::vector<std::string>{"$UpdatedBy"});  // the save's own
}

TEST_F(NoteItems, RenamingKeepsTheValueAndTheHandles) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Old", 4, word(TYPE_TEXT) + "v1"}, {"Old", 4, word(TYPE_TEXT) + "v2"},
                                                  {"Other", 0, word(TYPE_TEXT) + "o"}});
    TestNote note = open(id);
    WYText held;
    ASSERT_EQ(note.GetItem(text("Old"), &held), 0UL);
    EXPECT_EQ(note.RenameItem(text("Missing"), text("X")), 0xD00000FAUL);
    EXPECT_EQ(note.RenameItem(text("Old"), text("Other")), 0xC0000041UL);
    ASSERT_EQ(note.RenameItem(text("Old"), text("New")), 0UL);
    EXPECT_EQ(bytesOf(held.GetName()), "New");
    EXPECT_EQ(bytesOf(held[0]), "v1");
    held << text("more");
    ASSERT_EQ(note.RenameItem(held, text("Newer")), 0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    const auto items = storedItems(id);
    ASSERT_EQ(items.size(), 4u);  // and "$UpdatedBy" last
    EXPECT_EQ(items[0].first, "Other");
    EXPECT_EQ(items[1], std::make_pair(std::string("New"), word(TYPE_TEXT) + "v2"));
    EXPECT_EQ(items[2], std::make_pair(std::string("Newer"), word(TYPE_TEXT_LIST) + listBytes({"v1", "more"})));
}

// An item that the engine added behind the body list cannot be bound: deleting or renaming it
// by name gives 0xC0000003 and leaves it as it is.
TEST_F(NoteItems, AnItemWithoutABodyIsNotDeletedOrRenamedByName) {
    TestNote note = create();
    ASSERT_EQ(EngItemAppend(note.GetNoteBody()->GetNoteHandle(), 0, "Stray", 5, TYPE_TEXT, "s", 1), 0);
    EXPECT_EQ(note.DeleteItem(text("Stray")), 0xC0000003UL);
    EXPECT_EQ(note.RenameItem(text("Stray"), text("Other")), 0xC0000003UL);
    EXPECT_TRUE(note.HasItem(text("Stray")));
    EXPECT_FALSE(note.HasItem(text("Other")));
    EXPECT_EQ(note.GetItemCount(), 0UL);
}

// Finding an item by name answers as the engine's lookup does (first item of the name, ASCII
// case ignored, a missing one "not found"), also after items
// changed at the engine behind the note record's back and after a re-sync.
TEST_F(NoteItems, FindingAnItemAnswersAsTheEngineDoes) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Subject", 0, word(TYPE_TEXT) + "s"},
                                                  {"Tag", 0, word(TYPE_TEXT) + "t1"},
                                                  {"tag", 0, word(TYPE_TEXT) + "t2"},
                                                  {"\xC4hre", 0, word(TYPE_TEXT) + "umlaut"}});
    TestNote note = open(id);
    const NOTEHANDLE n = note.GetNoteBody()->GetNoteHandle();
    // name, the text found ("" for not found)
    const auto expectFound = [&](const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& c : cases) {
            WYText found;
            const unsigned long status = note.GetItem(text(c.first), &found);
            if (c.second.empty()) {
                EXPECT_EQ(status, WYCheckStatus(ERR_ITEM_NOT_FOUND)) << c.first;
            } else {
                ASSERT_EQ(status, 0UL) << c.first;
                EXPECT_EQ(bytesOf(found[0]), c.second) << c.first;
            }
        }
    };
    expectFound({{"TAG", "t1"}, {"tag", "t1"}, {"subject", "s"}, {"Missing", ""}, {"Ta", ""},
                 {"\xC4HRE", "umlaut"}, {"\xE4hre", ""}});
    // The engine deletes the first "Tag" and adds "Late": the lookup follows.
    BLOCKID first{};
    ASSERT_EQ(EngItemFind(n, "Tag", 3, &first, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(EngItemDeleteByBlock(n, first), 0);
    ASSERT_EQ(EngItemAppend(n, 0, "Late", 4, TYPE_TEXT, "l", 1), 0);
    expectFound({{"Tag", "t2"}, {"late", "l"}, {"Subject", "s"}});
    ASSERT_EQ(note.GetNoteBody()->ResyncItemBodies(), 0UL);
    expectFound({{"TAG", "t2"}, {"Late", "l"}, {"Missing", ""}});
    // An item made through the library is found at once, and an earlier one of its name first.
    WYText made;
    ASSERT_EQ(note.CreateItem(text("Subject"), &made, 0, WYITEMOPTION_ADD_ANOTHER), 0UL);
    made << text("second");
    ASSERT_EQ(note.CreateItem(text("Fresh"), &made, 0, WYITEMOPTION_ADD_ANOTHER), 0UL);
    made << text("f");
    expectFound({{"subject", "s"}, {"Fresh", "f"}});
}

// A text read after its value moved, or after another item's value was freed, reads the bytes
// there are now: the value's address is kept only while the engine moves no memory.
TEST_F(NoteItems, ReadsFollowValuesThatMoved) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"A", 0, word(TYPE_TEXT) + "a"}, {"B", 0, word(TYPE_TEXT) + "b"}});
    TestNote note = open(id);
    WYText a, b;
    ASSERT_EQ(note.GetItem(text("A"), &a), 0UL);
    ASSERT_EQ(note.GetItem(text("B"), &b), 0UL);
    EXPECT_EQ(bytesOf(a[0]), "a");
    EXPECT_EQ(bytesOf(b[0]), "b");
    // A value of its own that grows keeps its memory handle while its bytes move.
    auto* body = static_cast<WYItemBody*>(b.GetBody());
    for (const std::string& grown : {std::string(400, 'p'), std::string(9000, 'q'), std::string(50000, 'r')}) {
        ASSERT_EQ(body->SetValueSize(grown.size() + 2), 0UL);
        std::memcpy(static_cast<char*>(body->LockValue()) + 2, grown.data(), grown.size());
        body->UnlockValue(0);
        EXPECT_EQ(bytesOf(b[0]), grown);
    }
    for (const std::string& grown : {std::string(300, 'x'), std::string(5000, 'y'), std::string(60000, 'z')}) {
        ASSERT_EQ(a.SetValue(text(grown)), 0UL);
        EXPECT_EQ(bytesOf(a[0]), grown);
        EXPECT_EQ(bytesOf(b[0]), std::string(50000, 'r'));
    }
    ASSERT_EQ(b.SetValue(text("bb")), 0UL);
    EXPECT_EQ(bytesOf(b[0]), "bb");
    // The same body opened again reads the note record's new memory.
    ASSERT_EQ(note.Save(0), 0UL);
    ASSERT_EQ(note.Close(), 0UL);
    ASSERT_EQ(note.Open(0), 0UL);
    WYText again;
    ASSERT_EQ(note.GetItem(text("B"), &again), 0UL);
    EXPECT_EQ(bytesOf(again[0]), "bb");
}

// An item array is a snapshot: renaming and deleting during a walk over it leave its entries
// in place, deleted ones marked.
TEST_F(NoteItems, AnItemArrayIsASnapshot) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"T1", 0, word(TYPE_TEXT) + "x"},
                                                  {"N", 0, word(TYPE_NUMBER) + doubleBytes(1)},
                                                  {"T2", 0, word(TYPE_TEXT_LIST) + listBytes({"a", "b"})}});
    TestNote note = open(id);
    WYItemArray all;
    ASSERT_EQ(note.GetItems(&all, 0xFFFFFFFF), 0UL);
    ASSERT_EQ(all.GetCount(), 3UL);
    for (unsigned long i = 0; i < all.GetCount(); ++i) {
        WYItem item = all[i];
        if (item.GetType() == 0x301UL)
            EXPECT_EQ(note.DeleteItem(&item), 0UL);
        else
            EXPECT_EQ(note.RenameItem(item, text("R" + std::to_string(i))), 0UL);
    }
    EXPECT_TRUE(all[1].IsDeleted());
    EXPECT_EQ(bytesOf(all[2].GetName()), "R2");
    EXPECT_EQ(note.GetItemCount(), 2UL);
    EXPECT_EQ(thrown([&] { all[3]; }), 0xC000001BUL);

    WYItemArray texts, numbers;
    EXPECT_EQ(note.GetItems(&texts, 0x501), 0UL);
    EXPECT_EQ(texts.GetCount(), 2UL);  // plain text and text list alike
    EXPECT_EQ(note.GetItems(&numbers, 0x300), 0xD00000FAUL);
    EXPECT_EQ(numbers.GetCount(), 0UL);
    EXPECT_EQ(thrown([&] { numbers[0]; }), 0xC000001BUL);
    EXPECT_EQ(note.GetItems(nullptr, 0x501), 0xC0000019UL);

    // The note record's close closes its arrays: a count is never taken for a status.
    ASSERT_EQ(note.Close(), 0UL);
    EXPECT_EQ(thrown([&] { all.GetCount(); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { all[0]; }), 0xC000001EUL);
    EXPECT_EQ(thrown([] { WYItemArray().GetCount(); }), 0xC000001EUL);
}

TEST_F(NoteItems, CopyingAnItem) {
    const NOTEID from = store(NOTE_CLASS_DOCUMENT, {{"When", 0, word(TYPE_TIME) + timedateBytes(100, 2460000)}});
    TestNote source = open(from);
    TestNote target = create();
    WYDatetimes copy;
    WYItem when;
    ASSERT_EQ(source.GetItem(text("When"), &when), 0UL);
    ASSERT_EQ(target.CreateItem(text("Copied"), when, 0, WYITEMOPTION_REPLACE_EXISTING, &copy), 0UL);
    EXPECT_EQ(valueOf(copy), word(TYPE_TIME) + timedateBytes(100, 2460000));
    WYText wrong;
    EXPECT_EQ(target.CreateItem(text("Again"), when, 0, WYITEMOPTION_REPLACE_EXISTING, &wrong), 0xC0000042UL);
    // An item does not replace itself, and nothing is deleted for trying.
    EXPECT_EQ(source.CreateItem(when, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0xC0000019UL);
    EXPECT_TRUE(source.HasItem(text("When")));
    EXPECT_EQ(target.CreateItem(when, WYITEMOPTION_ADD_ANOTHER, nullptr), 0UL);  // under its own name
    EXPECT_TRUE(target.HasItem(text("When")));
    EXPECT_EQ(target.CreateItem(text("X"), WYItem(), 0, WYITEMOPTION_ADD_ANOTHER, nullptr), 0xC000001FUL);

    // A free-standing value is written into the note record the same way.
    WYText value;
    value << text("first") << text("second");
    ASSERT_EQ(target.CreateItem(text("List"), value, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
    WYText read;
    ASSERT_EQ(target.GetItem(text("List"), &read), 0UL);
    EXPECT_EQ(read.GetCount(), 2UL);
}

// Signing rewrites the note record in the engine; the bodies are paired with the items again
// and the handles that refer to them go on working.
TEST_F(NoteItems, HandlesSurviveASignatureAndASave) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"A", ITEM_SIGN, word(TYPE_TEXT) + "a"},
                                                  {"A", ITEM_SIGN, word(TYPE_TEXT) + "second"},
                                                  {"Count", ITEM_SIGN, word(TYPE_NUMBER) + doubleBytes(7)}});
    TestNote note = open(id);
    WYText a1, a2;
    WYItemArray all;
    ASSERT_EQ(note.GetItems(&all, 0x501), 0UL);
    a1 = all[0];
    a2 = all[1];
    WYNumbers count;
    ASSERT_EQ(note.GetItem(text("Count"), &count), 0UL);
    ASSERT_EQ(note.GetNoteBody()->Sign(), 0UL);
    EXPECT_EQ(bytesOf(a1[0]), "a");
    EXPECT_EQ(bytesOf(a2[0]), "second");
    EXPECT_EQ(static_cast<double>(count[0]), 7.0);
    a2 << text("third");
    count << 8.0;
    ASSERT_EQ(note.Save(0), 0UL);  // signed again
    EXPECT_EQ(EngNoteVerifySignature(note.GetNoteBody()->GetNoteHandle(), 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(bytesOf(a2[1]), "third");
    EXPECT_EQ(note.GetItemCount(), 5UL);  // with "$Signature" and "$UpdatedBy"
}

// The engine changes the note record behind live handles: each handle stays with its own item
// (paired by block, then by name in order), the body of a deleted item leaves the note, and new
// items get bodies.
TEST_F(NoteItems, ResyncPairsLiveHandlesWithTheItemsLeft) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"A", 0, word(TYPE_TEXT) + "a1"}, {"B", 0, word(TYPE_TEXT) + "b"},
                                                  {"A", 0, word(TYPE_TEXT) + "a2"}, {"C", 0, word(TYPE_TEXT) + "c"}});
    TestNote note = open(id);
    WYItemArray all;
    ASSERT_EQ(note.GetItems(&all, 0x501), 0UL);
    WYText a1 = all[0], b = all[1], a2 = all[2], c = all[3];
    const NOTEHANDLE n = note.GetNoteBody()->GetNoteHandle();
    BLOCKID item{};
    ASSERT_EQ(EngItemFind(n, "B", 1, &item, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(EngItemDeleteByBlock(n, item), 0);
    ASSERT_EQ(EngItemFind(n, "A", 1, &item, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(EngItemDeleteByBlock(n, item), 0);  // the first A: a1's item
    ASSERT_EQ(EngItemAppend(n, 0, "A", 1, TYPE_TEXT, "a3", 2), 0);
    ASSERT_EQ(EngItemAppend(n, 0, "D", 1, TYPE_TEXT, "d", 1), 0);

    ASSERT_EQ(note.GetNoteBody()->ResyncItemBodies(), 0UL);
    EXPECT_EQ(bytesOf(a2[0]), "a2");
    EXPECT_EQ(bytesOf(c[0]), "c");
    // The body of a deleted item of a name that is still there takes the next item of the name.
    EXPECT_EQ(bytesOf(a1[0]), "a3");
    EXPECT_EQ(note.GetItemCount(), 4UL);
    WYText d;
    ASSERT_EQ(note.GetItem(text("D"), &d), 0UL);
    EXPECT_EQ(bytesOf(d[0]), "d");
    ASSERT_EQ(note.Save(0), 0UL);
    EXPECT_EQ(storedItems(id), (std::vector<std::pair<std::string, std::string>>{{"A", word(TYPE_TEXT) + "a2"},
                                                                                 {"C", word(TYPE_TEXT) + "c"},
                                                                                 {"A", word(TYPE_TEXT) + "a3"},
                                                                                 {"D", word(TYPE_TEXT) + "d"},
                                                                                 {"$UpdatedBy", word(TYPE_TEXT) + kUser}}));
}

// GetItem makes the body of the item it finds; whatever lists the items later gets one body per
// item in stored order, the bodies handed out among them, with the changes made through them.
TEST_F(NoteItems, BodiesMadeOnDemandJoinTheListInStoredOrder) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"A", 0, word(TYPE_TEXT) + "a1"},
                                                  {"B", 0, word(TYPE_NUMBER) + doubleBytes(1)},
                                                  {"A", 0, word(TYPE_TEXT) + "a2"},
                                                  {"C", 0, word(TYPE_TEXT_LIST) + listBytes({"x", "y"})}});
    TestNote note = open(id);
    WYText c, a, again;
    ASSERT_EQ(note.GetItem(text("c"), &c), 0UL);
    ASSERT_EQ(note.GetItem(text("A"), &a), 0UL);
    ASSERT_EQ(note.GetItem(text("C"), &again), 0UL);
    EXPECT_EQ(c.GetBody(), again.GetBody());
    EXPECT_EQ(bytesOf(a[0]), "a1");  // the first item of the name
    c[1] = text("changed");
    WYItemArray all;
    ASSERT_EQ(note.GetItems(&all, 0xFFFFFFFF), 0UL);
    ASSERT_EQ(all.GetCount(), 4UL);
    const char* const names[] = {"A", "B", "A", "C"};
    for (unsigned long i = 0; i < 4; ++i) EXPECT_EQ(bytesOf(all[i].GetName()), names[i]) << i;
    EXPECT_EQ(all[0].GetBody(), a.GetBody());
    EXPECT_EQ(all[3].GetBody(), c.GetBody());
    EXPECT_TRUE(note.IsModified());
    ASSERT_EQ(note.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "C"), word(TYPE_TEXT_LIST) + listBytes({"x", "changed"}));

    // Items deleted and made before the others have bodies: the list follows the note record.
    ASSERT_EQ(note.Close(), 0UL);
    ASSERT_EQ(note.Open(0), 0UL);
    WYNumbers b;
    ASSERT_EQ(note.GetItem(text("B"), &b), 0UL);
    ASSERT_EQ(note.DeleteItem(&b), 0UL);
    WYText d;
    ASSERT_EQ(note.CreateItem(text("D"), &d, 0, WYITEMOPTION_ADD_ANOTHER), 0UL);
    d << text("d");
    WYText first;
    ASSERT_EQ(note.GetItem(text("A"), &first), 0UL);
    EXPECT_EQ(bytesOf(first[0]), "a1");
    ASSERT_EQ(note.GetItems(&all, 0xFFFFFFFF), 0UL);
    ASSERT_EQ(all.GetCount(), 5UL);
    // "$UpdatedBy" came with the first save.
    const char* const after[] = {"A", "A", "C", "$UpdatedBy", "D"};
    for (unsigned long i = 0; i < 5; ++i) EXPECT_EQ(bytesOf(all[i].GetName()), after[i]) << i;
    EXPECT_EQ(all[4].GetBody(), d.GetBody());
    EXPECT_EQ(note.GetItemCount(), 5UL);
}

// Opening and re-synchronising read the item headers in batches, never item by item, and
// creating an item asks the engine for nothing but the append.
TEST_F(NoteItems, ManyItemsTakeFewEngineCalls) {
    constexpr int kItems = 10000;
    std::vector<RawItem> items;
    for (int i = 0; i < kItems; ++i)
        items.push_back({i % 10 ? "I" + std::to_string(i) : std::string("Same"), 0, word(TYPE_TEXT) + "v"});
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, items);
    const char* const itemByItem[] = {"EngItemFind", "EngItemFindNext", "EngItemQuery"};
    const uint32_t batches = kItems / 16 + 1;

    EngTestResetCounts();
    TestNote note = open(id);
    EXPECT_EQ(note.GetItemCount(), static_cast<unsigned long>(kItems));
    for (const char* call : itemByItem) EXPECT_EQ(EngTestCallCount(call), 0u) << call;
    EXPECT_LE(EngTestCallCount("EngItemGetHeaders"), batches);

    WYText same, last;
    ASSERT_EQ(note.GetItem(text("Same"), &same), 0UL);
    // An item past the first batch of headers is found with its value.
    ASSERT_EQ(note.GetItem(text("I9999"), &last), 0UL);
    EXPECT_EQ(bytesOf(last[0]), "v");
    EngTestResetCounts();
    ASSERT_EQ(note.GetNoteBody()->ResyncItemBodies(), 0UL);
    for (const char* call : itemByItem) EXPECT_EQ(EngTestCallCount(call), 0u) << call;
    EXPECT_LE(EngTestCallCount("EngItemGetHeaders"), batches);
    EXPECT_EQ(note.GetItemCount(), static_cast<unsigned long>(kItems));
    EXPECT_EQ(bytesOf(same[0]), "v");

    EngTestResetCounts();
    WYText added;
    ASSERT_EQ(note.CreateItem(text("Same"), &added, 0, WYITEMOPTION_ADD_ANOTHER), 0UL);
    char value[] = "n";
    ASSERT_EQ(note.CreateItem(text("New"), TYPE_TEXT, value, 1, 0, WYITEMOPTION_ADD_ANOTHER, nullptr), 0UL);
    for (const char* call : itemByItem) EXPECT_EQ(EngTestCallCount(call), 0u) << call;
    EXPECT_EQ(EngTestCallCount("EngItemAppendEx"), 2u);
    added << text("w");
    EXPECT_EQ(note.GetItemCount(), static_cast<unsigned long>(kItems + 2));
}
