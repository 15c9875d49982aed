// Editing text runs: inserting, appending, replacing and splitting their text with the
// character positions that follow it, counted in characters of the engine's character set; and
// the records a run writes back after an edit.
#include "rtfixture.h"

using namespace rt;

namespace {

// The tests edit runs through their bodies and take handles and cursors before the edit, so that
// the offsets read afterwards show how the run itself moved, dropped or handed over those
// positions.
class TextRunTest : public RichTextTest {
protected:
    // The first text run of a parsed stream.
    WYStylizedTextBody* firstRun(const std::string& stream) {
        WYRTObject found;
        auto* t = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top(parsed(stream))));
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // helper that returns one.
        EXPECT_EQ(t->FindFirst(WYRTTYPE_STYLIZED_TEXT, &found), 0UL);
        return static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(found));
    }
    static std::string textOf(WYStylizedTextBody* run) { return run->GetTextBytes(); }
    // A run record as an edit writes it: its pad byte is zero.
    static std::string written(const std::string& text) {
        std::string r = rt::run(text);
        // Only a text of odd length has a pad byte, and it is the last byte of the record: "cde"
        // gets its final byte cleared, while a text of two or twelve bytes equals the plain run
        // record.
        if (text.size() % 2) r.back() = '\0';
        return r;
    }
    // A cursor on the character of the run (after it when after is set).
    static WYRTCursor cursorAt(WYStylizedTextBody* run, unsigned long offset, int after) {
        WYRTCursor c;
        wy::RTAccess::SetCursorBody(c, new WYRTCursorBody(run, offset, after));
        return c;
    }
    static unsigned long position(const WYRTCursor& c) { return wy::RTAccess::CursorBody(c)->GetOffset(); }
};

}  // namespace

TEST_F(TextRunTest, InsertingMovesOnlyTheHandlesBehindTheInsertionPoint) {
    // The insertion point counts the characters before it, from 0, while handles count characters
    // from 1. A handle moves by the number of inserted characters when its offset is greater than
    // the insertion point: in "Middle", with point 2 and two characters inserted, offset 2 stays
    // and 3 becomes 5.
    struct Case {
        const char* name;
        std::string text;
        unsigned long before;
        std::string inserted;
        std::string expected;
        std::vector<unsigned long> handles, moved;
    };
    const std::vector<Case> cases = {
        {"Middle", "abcd", 2, "XY", "abXYcd", {1, 2, 3}, {1, 2, 5}},
        {"Front", "abcd", 0, "X", "Xabcd", {1, 4}, {2, 5}},
        {"End", "abcd", 4, "XY", "abcdXY", {4}, {4}},
        // Characters of several bytes: positions count characters, never bytes.
        {"MultiByte", "\xC3\xA4\xC3\xB6\xE2\x82\xAC", 1, "\xC3\x9F", "\xC3\xA4\xC3\x9F\xC3\xB6\xE2\x82\xAC",
         {1, 2, 3}, {1, 3, 4}},
        // A newline is stored as a zero byte and counts as one character.
        {"Newline", "ab", 1, "\n", std::string("a\0b", 3), {2}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable hides the record helper of the same name, even within its own initializer,
        // so the helper needs its namespace here.
        WYStylizedTextBody* run = firstRun(rt::run(c.text));
        std::vector<WYRTObject> handles;
        // Reserving keeps the registered handles from being relocated while the vector is filled.
        handles.reserve(c.handles.size());
        for (unsigned long k : c.handles) handles.push_back(wy::RTAccess::Char(run, k));
        ASSERT_EQ(run->InsertText(c.before, wy::EngineString(c.inserted.data(), c.inserted.size())), 0UL);
        EXPECT_EQ(textOf(run), c.expected);
        for (std::size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(handles[i].GetOffset(), c.moved[i]) << i;
        // Records stay even in size even when the text is not, as with the five bytes of "Xabcd".
        EXPECT_EQ(run->RecordSize() % 2, 0UL);
    }
}

TEST_F(TextRunTest, RefusedInsertionsLeaveTheRunAsItWas) {
    // One run takes all the refused calls in turn, so the checks of text, handle and dirty flag at
    // the end catch a call that changes something before it refuses.
    WYStylizedTextBody* run = firstRun(rt::run("abc"));
    const WYRTObject handle = wy::RTAccess::Char(run, 3);
    // Three characters allow the insertion points 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(run->InsertText(4, WYString("x")), WYERR_INVALID_PARAMETER);
    // The refusal needs both the flag and a newline in the text. With TRUE and no newline the text
    // is taken, as other tests here show with "!" and "ab".
    EXPECT_EQ(run->Append(WYString("x\ny"), TRUE), WYERR_RT_NULLS_TO_PARAGRAPHS);
    WYRTCursor at = cursorAt(run, 1, FALSE);
    EXPECT_EQ(run->Insert(WYString("x\ny"), &at, TRUE), WYERR_RT_NULLS_TO_PARAGRAPHS);
    EXPECT_EQ(run->SetValue(WYString("x\ny"), TRUE), WYERR_RT_NULLS_TO_PARAGRAPHS);
    // A run takes only its effect record as a child, and no object or rich text.
    EXPECT_EQ(run->AppendChild(WYStylizedText(WYString("x"))), WYERR_RT_CHARS_DIRECT);
    EXPECT_EQ(run->Append(WYStylizedText(WYString("x")), nullptr), WYERR_CANNOT_INSERT_TYPE);
    // A cursor from another run is not a place in this one.
    WYStylizedText other{WYString("zz")};
    WYRTCursor elsewhere = cursorAt(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(other)), 1, FALSE);
    EXPECT_EQ(run->Insert(WYString("x"), &elsewhere, FALSE), WYERR_RT_CURSOR_INVALID);
    EXPECT_EQ(textOf(run), "abc");
    EXPECT_EQ(handle.GetOffset(), 3UL);
    EXPECT_FALSE(run->IsDirty());
}

TEST_F(TextRunTest, AnEmptyRunTakesAnyInsertionPointAndWritesAFreshHeader) {
    WYStylizedText made{WYString("")};
    auto* run = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(made));
    EXPECT_EQ(run->GetByteCount(), 0UL);
    EXPECT_EQ(run->GetCharacterCount(), 0UL);
    // Point 7 is far past the end of an empty run and is still accepted, whereas a run with text
    // refuses a point just one past its last.
    ASSERT_EQ(run->InsertText(7, WYString("abc")), 0UL);
    EXPECT_EQ(textOf(run), "abc");
    EXPECT_EQ(run->GetFontID(), 0x0A000001UL);
    // Three text bytes: the length says 8 + 3, the record takes 8 + 4.
    EXPECT_EQ(run->RecordSize(), 12UL);
}

TEST_F(TextRunTest, ACursorEndsRightAfterTheTextInsertedAtIt) {
    WYStylizedTextBody* run = firstRun(rt::run("abcd"));
    WYRTCursor end = cursorAt(run, 4, TRUE);
    ASSERT_EQ(run->Insert(WYString("XY"), &end, FALSE), 0UL);
    EXPECT_EQ(textOf(run), "abcdXY");
    // A cursor after a character reports the offset that follows it, so behind the six characters
    // of "abcdXY" it stands at 7.
    EXPECT_EQ(position(end), 7UL);
    WYRTCursor before = cursorAt(run, 2, FALSE);
    // A cursor before character 2 inserts between "a" and "b". It stays with "b", whose offset
    // goes from 2 to 3, and the other cursor on the run moves along from 7 to 8.
    ASSERT_EQ(run->Insert(WYString("-"), &before, FALSE), 0UL);
    EXPECT_EQ(textOf(run), "a-bcdXY");
    EXPECT_EQ(position(before), 3UL);
    EXPECT_EQ(position(end), 8UL);
    // Appending moves no handle: a cursor after the last character now stands before the new text.
    ASSERT_EQ(run->Append(WYString("!"), TRUE), 0UL);
    EXPECT_EQ(position(end), 8UL);
    EXPECT_EQ(textOf(run), "a-bcdXY!");
}

TEST_F(TextRunTest, ReplacingTheTextDropsTheHandlesPastItsEnd) {
    WYStylizedTextBody* run = firstRun(rt::run("abcdefgh"));
    WYRTObject kept = wy::RTAccess::Char(run, 2);
    WYRTObject dropped = wy::RTAccess::Char(run, 7);
    // The new text has five characters. Offset 2 still exists and is kept, though it now means "w"
    // and not "b"; offset 7 lies past the end, so its handle becomes null.
    ASSERT_EQ(run->SetValue(WYString("vwxyz"), FALSE), 0UL);
    EXPECT_EQ(textOf(run), "vwxyz");
    EXPECT_EQ(kept.GetOffset(), 2UL);
    EXPECT_TRUE(dropped.IsNull());
}

TEST_F(TextRunTest, SplittingHandsTheSecondPartAndItsHandlesToANewRun) {
    WYRichTextBody* body = parsed(reference(1) + prefix(0x0A008001) + run("abcde", 0x0A000001) + mark());
    WYRTObject found;
    auto* t = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top(body)));
    ASSERT_EQ(t->FindFirst(WYRTTYPE_STYLIZED_TEXT, &found), 0UL);
    auto* run = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(found));
    WYRTObject one = wy::RTAccess::Char(run, 1);
    WYRTObject three = wy::RTAccess::Char(run, 3);
    WYRTObject five = wy::RTAccess::Char(run, 5);
    // The split position is the first character of the second part, counted from 1, unlike the
    // insertion point of InsertText. Splitting "abcde" at 3 leaves two characters, so handles from
    // 3 on go to the new run with 2 taken off: 3 becomes 1 and 5 becomes 3.
    ASSERT_EQ(run->SplitText(3), 0UL);
    EXPECT_EQ(textOf(run), "ab");
    auto* second = static_cast<WYStylizedTextBody*>(run->Next());
    ASSERT_TRUE(second && second->IsType(WYRTTYPE_STYLIZED_TEXT));
    EXPECT_EQ(textOf(second), "cde");
    EXPECT_EQ(wy::RTAccess::Body(one), run);
    EXPECT_EQ(one.GetOffset(), 1UL);
    EXPECT_EQ(wy::RTAccess::Body(three), second);
    EXPECT_EQ(three.GetOffset(), 1UL);
    EXPECT_EQ(five.GetOffset(), 3UL);
    // Both runs keep the effect record, which the writer puts before each of them.
    EXPECT_EQ(writeBack(body), reference(1) + prefix(0x0A008001) + rt::run("ab") + prefix(0x0A008001) +
                                   written("cde") + mark());
}

TEST_F(TextRunTest, SplitsThatWouldLeaveAnEmptyPartAreRefused) {
    // For three characters only 2 and 3 split the run. Position 1 would leave the first part
    // empty, 4 the second, and 0 is no character position.
    for (unsigned long at : {0UL, 1UL, 4UL}) {
        WYStylizedTextBody* run = firstRun(rt::run("abc"));
        EXPECT_EQ(run->SplitText(at), WYERR_INVALID_PARAMETER) << at;
        EXPECT_EQ(textOf(run), "abc");
        EXPECT_EQ(run->Next(), nullptr);
    }
    // A run of one character cannot be split at all: 1 would empty the first part and 2 the
    // second.
    EXPECT_EQ(firstRun(run("a"))->SplitText(2), WYERR_INVALID_PARAMETER);
}

TEST_F(TextRunTest, EditedRunsAreWrittenBack) {
    WYRichTextBody* body = parsed(reference(1) + run("Hello") + mark() + run("World"));
    const std::vector<WYRTObject> kids = children(top(body));
    auto* hello = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(kids[1]));
    auto* world = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(kids[3]));
    ASSERT_EQ(hello->InsertText(5, WYString(", there")), 0UL);
    // The split leaves "Wo" in this run and puts "rld" into a new one behind it. The SetValue that
    // follows therefore replaces only "Wo", and "rld" must still be written after "W".
    ASSERT_EQ(world->SplitText(3), 0UL);
    ASSERT_EQ(world->SetValue(WYString("W"), FALSE), 0UL);
    EXPECT_EQ(writeBack(body), reference(1) + run("Hello, there") + mark() + written("W") + written("rld"));
}

TEST_F(TextRunTest, TheRunHandleAppends) {
    WYStylizedText empty;
    // A handle without a body gets one from the first Append that succeeds; a refused Append must
    // leave it null.
    EXPECT_EQ(empty.Append(WYString("a\nb"), TRUE), WYERR_RT_NULLS_TO_PARAGRAPHS);
    EXPECT_TRUE(empty.IsNull());
    ASSERT_EQ(empty.Append(WYString("ab"), TRUE), 0UL);
    ASSERT_EQ(empty.Append(WYString("cd"), FALSE), 0UL);
    EXPECT_EQ(textOf(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(empty))), "abcd");
    EXPECT_EQ(empty.Append(WYStylizedText(WYString("x")), nullptr), WYERR_CANNOT_INSERT_TYPE);
}

TEST_F(TextRunTest, CharacterHandlesLetGoAndCopyNothing) {
    WYRichTextBody* text = parsed(reference(1) + run("abc"));
    auto* body = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(children(top(text)).at(1)));
    WYRTChar c(wy::RTAccess::Char(body, 2));
    EXPECT_EQ(c.GetClassID(), WYCLASSID_WYRTCHAR);
    EXPECT_EQ(c.GetOffset(), 2UL);
    // Just one registration is left: the temporary handle that the character was made from has
    // already gone from the run's list.
    EXPECT_EQ(body->RegisteredChars().size(), 1UL);
    EXPECT_EQ(thrown([&] { c = body; }), WYERR_CORRUPT);
    // A run's body is refused as the target of a character handle, but a null body is allowed and
    // takes the character off the run's list.
    c = static_cast<WYRTObjectBody*>(nullptr);
    EXPECT_TRUE(c.IsNull());
    EXPECT_TRUE(body->RegisteredChars().empty());
    EXPECT_EQ(thrown([&] { WYRTChar refused(children(top(text)).at(0)); }), WYERR_CONVERSION);
    WYRTChar made;
    EXPECT_EQ(made.Copy(children(top(text)).at(0)), WYERR_NOT_IMPLEMENTED);
}

TEST_F(TextRunTest, TheHandleArrayGrowsInOrderAndRefusesBadEntries) {
    // The array keeps the addresses of the handles, so the vector has its full size from the start
    // and is not resized while the array is in use.
    std::vector<WYRTObject> handles(65);
    WYRTCharArray array;
    for (WYRTObject& h : handles) array.Add(&h);
    ASSERT_EQ(array.GetCount(), 65UL);
    for (unsigned long i = 0; i < 65; ++i) EXPECT_EQ(array.GetAt(i), &handles[i]);

    // Out of the middle and from the front: the rest close up in order.
    array.Remove(&handles[40]);
    array.RemoveAt(0);
    ASSERT_EQ(array.GetCount(), 63UL);
    EXPECT_EQ(array.GetAt(0), &handles[1]);
    // With entries 40 and 0 gone, handles 1 to 39 sit at indexes 0 to 38 and handles 41 to 64 at
    // 39 to 62.
    EXPECT_EQ(array.GetAt(38), &handles[39]);
    EXPECT_EQ(array.GetAt(39), &handles[41]);
    EXPECT_EQ(array.GetAt(62), &handles[64]);

    EXPECT_EQ(thrown([&] { array.GetAt(63); }), WYERR_SUBSCRIPT);
    EXPECT_EQ(thrown([&] { array.Add(nullptr); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(thrown([&] { array.Remove(nullptr); }), WYERR_ASSERTION_FAILED);
    // This handle was taken out by RemoveAt(0) above, so the array no longer finds it.
    EXPECT_EQ(thrown([&] { array.Remove(&handles[0]); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(thrown([&] { array.RemoveAt(-1); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(thrown([&] { array.RemoveAt(63); }), WYERR_ASSERTION_FAILED);
    EXPECT_EQ(array.GetCount(), 63UL);
}

TEST_F(TextRunTest, ClosingARunMakesEveryPositionInItNull) {
    WYRichTextBody* text = parsed(reference(1) + run("abcdef"));
    auto* body = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(children(top(text)).at(1)));
    // More positions than the array holds in place, and a cursor.
    std::vector<WYRTObject> handles;
    handles.reserve(40);
    // The offsets run through 1 to 6 again and again. Several handles on one character are
    // registered separately, which with the cursor makes 41.
    for (unsigned long i = 0; i < 40; ++i) handles.push_back(wy::RTAccess::Char(body, 1 + i % 6));
    WYRTCursor cursor = cursorAt(body, 3, FALSE);
    ASSERT_EQ(body->RegisteredChars().size(), 41UL);

    ASSERT_EQ(body->Close(), 0UL);
    EXPECT_TRUE(body->RegisteredChars().empty());
    for (const WYRTObject& h : handles) {
        EXPECT_TRUE(h.IsNull());
        EXPECT_EQ(h.GetOffset(), 0UL);
    }
    // The cursor keeps its own body after the run is closed, but its offset falls back to 0, which
    // no character has.
    EXPECT_EQ(position(cursor), 0UL);

    // Clearing an array of positions in a live run resets them the same way.
    WYRichTextBody* other = parsed(reference(1) + run("xyz"));
    auto* live = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(children(top(other)).at(1)));
    WYRTObject a = wy::RTAccess::Char(live, 1);
    WYRTObject b = wy::RTAccess::Char(live, 3);
    {
        WYRTCharArray array;
        array.Add(&a);
        array.Add(&b);
        // Clear does more than empty this array: it resets the handles it points to, which also
        // takes them off the run's own list. A second Clear on the empty array must change
        // nothing.
        array.Clear();
        EXPECT_EQ(array.GetCount(), 0UL);
        array.Clear();
    }
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(b.IsNull());
    EXPECT_TRUE(live->RegisteredChars().empty());
}

// A run takes a whole font style; a run handle without a body refuses it.
TEST_F(TextRunTest, ARunTakesAWholeFontStyle) {
    WYStylizedText run(WYString("abc"));
    WYFontStyle style;
    ASSERT_EQ(style.SetAttributes(WYFONTATTRIB_ITALIC), 0UL);
    ASSERT_EQ(style.SetPointSize(14), 0UL);
    ASSERT_EQ(run.SetFontStyle(style), 0UL);
    WYFontStyle got;
    ASSERT_EQ(run.GetFontStyle(&got), 0UL);
    EXPECT_EQ(got.GetAttributes(), WYFONTATTRIB_ITALIC);
    EXPECT_EQ(got.GetPointSize(), 14UL);
    // Unlike Append, setting a style does not give an empty handle a body.
    EXPECT_EQ(WYStylizedText().SetFontStyle(style), WYERR_OBJECT_NOT_INITIALIZED);
}
