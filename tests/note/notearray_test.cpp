// Note arrays over ID tables: the checks of adding and removing, members handed out that
// share the body of a member opened through the array, typed arrays, and copies.
#include "notefixture.h"

namespace {

// An array that reaches the database's filling call.
class TestArray : public WYNoteArray {
public:
    TestArray() = default;
    explicit TestArray(const WYDatabase& db) : WYNoteArray(db) {}
    using WYNoteArray::GetIDTable;
};

using NoteArrays = NoteTest;

}  // namespace

TEST_F(NoteArrays, AddingAndRemovingAreChecked) {
    const NOTEID a = store(NOTE_CLASS_DOCUMENT, {});
    const NOTEID b = store(NOTE_CLASS_DOCUMENT, {});
    TestArray array(db_);
    EXPECT_EQ(array.GetCount(), 0UL);
    ASSERT_EQ(array.Add(static_cast<unsigned long>(b)), 0UL);
    ASSERT_EQ(array.Add(open(a)), 0UL);
    EXPECT_EQ(array.GetCount(), 2UL);
    EXPECT_EQ(array.GetNoteID(0), a);  // lowest first
    EXPECT_TRUE(array.Contains(static_cast<unsigned long>(b)));
    EXPECT_EQ(thrown([&] { array.GetNoteID(2); }), 0xC000001BUL);
    EXPECT_EQ(thrown([&] { array.Contains(0UL); }), 0xC0000019UL);

    EXPECT_EQ(array.Add(0UL), 0xC0000019UL);
    EXPECT_EQ(array.Add(WYNote()), 0xC000001EUL);  // a null note has no note ID to give
    EXPECT_EQ(array.Add(create()), 0xC000003CUL);
    EXPECT_EQ(array.Add(TestArray(db_)), 0xC0000056UL);
    EXPECT_EQ(array.Add(TestArray()), 0xC000001FUL);
    EXPECT_EQ(TestArray().Add(1UL), 0xC000001EUL);
    EXPECT_EQ(TestArray().GetCount(), 0UL);

    // A note record of another database is refused both ways: its note ID names another
    // note record here.
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(), 0UL);
    TestNote foreign;
    foreign.Assign(other.GetDatabaseBody(), 1UL);  // its icon note, ID 1 as here
    EXPECT_EQ(array.Add(foreign), 0xC0000031UL);
    EXPECT_EQ(array.Remove(foreign), 0xC0000031UL);
    TestArray foreignArray(other);
    ASSERT_EQ(foreignArray.Add(1UL), 0UL);
    EXPECT_EQ(array.Remove(foreignArray), 0xC0000031UL);
    EXPECT_EQ(array.GetCount(), 2UL);

    TestArray some(db_);
    ASSERT_EQ(some.Add(static_cast<unsigned long>(a)), 0UL);
    ASSERT_EQ(array.Remove(some), 0UL);
    EXPECT_FALSE(array.Contains(static_cast<unsigned long>(a)));
    ASSERT_EQ(array.AddIDTable(some.GetIDTable()), 0UL);
    EXPECT_EQ(array.GetCount(), 2UL);
    EXPECT_EQ(array.RemoveIDTable(TestArray(db_).GetIDTable()), 0xC0000056UL);
    // The same through the forms that carry the table handle in a pointer.
    const auto asPointer = [](DHANDLE h) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(h)); };
    ASSERT_EQ(array.Remove(asPointer(some.GetIDTable())), 0UL);
    EXPECT_FALSE(array.Contains(static_cast<unsigned long>(a)));
    ASSERT_EQ(array.Add(asPointer(some.GetIDTable())), 0UL);
    EXPECT_TRUE(array.Contains(static_cast<unsigned long>(a)));
    EXPECT_EQ(array.Add(asPointer(TestArray(db_).GetIDTable())), 0xC0000056UL);
    EXPECT_EQ(array.Add(static_cast<void*>(nullptr)), 0xC0000019UL);
    EXPECT_EQ(array.Remove(reinterpret_cast<void*>(std::uintptr_t{1} << 40)), 0xC0000019UL);
    ASSERT_EQ(array.RemoveAll(), 0UL);
    EXPECT_EQ(array.GetCount(), 0UL);
}

// Removing checks what it is given as adding does; a note record without a note ID is in no
// array, so removing it does nothing.
TEST_F(NoteArrays, RemovingIsCheckedAsAddingIs) {
    const NOTEID a = store(NOTE_CLASS_DOCUMENT, {});
    TestArray array(db_);
    ASSERT_EQ(array.Add(static_cast<unsigned long>(a)), 0UL);
    EXPECT_EQ(array.Remove(0UL), 0xC0000019UL);
    EXPECT_EQ(array.Remove(WYNote()), 0xC000001EUL);
    EXPECT_EQ(array.Remove(create()), 0UL);
    EXPECT_EQ(array.Remove(TestArray()), 0xC000001FUL);
    EXPECT_EQ(array.RemoveIDTable(NULLHANDLE), 0xC0000019UL);
    EXPECT_EQ(TestArray().Remove(1UL), 0xC000001EUL);
    EXPECT_EQ(array.GetCount(), 1UL);
    ASSERT_EQ(array.Remove(open(a)), 0UL);
    EXPECT_EQ(array.GetCount(), 0UL);
}

TEST_F(NoteArrays, AMemberOpenedThroughTheArrayIsFoundAgain) {
    const NOTEID a = store(NOTE_CLASS_DOCUMENT, {{"S", 0, word(TYPE_TEXT) + "s"}});
    TestArray array(db_);
    ASSERT_EQ(array.Add(static_cast<unsigned long>(a)), 0UL);
    WYNote first = array[0];
    ASSERT_EQ(first.Open(0), 0UL);
    WYNote second = array[0];
    EXPECT_TRUE(second.IsOpen());
    EXPECT_EQ(second.GetBody(), first.GetBody());
    EXPECT_EQ(thrown([&] { array[1]; }), 0xC000001BUL);
    ASSERT_EQ(first.Close(), 0UL);  // unregistered from the array
    WYNote third = array[0];
    EXPECT_FALSE(third.IsOpen());
    EXPECT_EQ(thrown([] { WYNoteArray()[0]; }), 0xC000001EUL);
}

TEST_F(NoteArrays, TypedArraysTakeTheirKindOnly) {
    const NOTEID form = store(NOTE_CLASS_FORM, {});
    const NOTEID view = store(NOTE_CLASS_VIEW, {});
    WYFormArray forms;
    static_cast<WYNoteArray&>(forms) = TestArray(db_);
    ASSERT_EQ(forms.Add(static_cast<unsigned long>(form)), 0UL);
    ASSERT_EQ(forms.Add(static_cast<unsigned long>(view)), 0UL);
    WYForm first = forms[0];
    EXPECT_EQ(first.Open(0), 0UL);
    EXPECT_EQ(first.GetBody()->GetClassID(), WYCLASSID_WYFORMBODY);
    EXPECT_EQ(thrown([&] { forms[1]; }), 0xC000003DUL);
    WYViewFolderArray views;
    static_cast<WYNoteArray&>(views) = forms;
    EXPECT_EQ(views[1].Open(0), 0UL);
    EXPECT_EQ(views.GetClassID(), WYCLASSID_WYVIEWFOLDERARRAY);
}

TEST_F(NoteArrays, ACopyIsIndependent) {
    TestArray array(db_);
    ASSERT_EQ(array.Add(static_cast<unsigned long>(store(NOTE_CLASS_DOCUMENT, {}))), 0UL);
    WYNoteArray shared(array);
    TestArray copy;
    ASSERT_EQ(array.Copy(&copy), 0UL);
    ASSERT_EQ(array.Add(static_cast<unsigned long>(store(NOTE_CLASS_DOCUMENT, {}))), 0UL);
    EXPECT_EQ(shared.GetCount(), 2UL);
    EXPECT_EQ(copy.GetCount(), 1UL);
    EXPECT_EQ(array.Copy(nullptr), 0xC0000017UL);
    EXPECT_EQ(TestArray().Copy(&copy), 0xC000001EUL);
    WYDocumentArray documents;
    EXPECT_FALSE(documents.IsFTSearch());
}
