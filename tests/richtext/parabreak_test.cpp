// Paragraph breaks and paragraph records: starting and joining paragraphs checked against the
// records written back and where the cursors end, definitions released or moved when their
// reference goes, renumbering of paragraph ids, and references of a range pointed at one id.
#include "rtfixture.h"

#include <functional>

using namespace rt;

namespace {

class ParagraphBreakTest : public RichTextTest {};

// Selects the container call that the loop below makes for a case. MergeRange is the one value
// that needs a second cursor, so the other cases fill secondChild and secondOffset with 0.
enum class Edit { Start, MergeNext, MergePrevious, MergeRange };

}  // namespace

// Each case parses a stream, makes one edit and then checks three things: the status, the whole
// stream written back and the cursor's final place. A refused edit goes through the same three
// checks, so its expected stream is the input in written form.
TEST_F(ParagraphBreakTest, EditsAgainstTheRecordsWrittenBack) {
    // The paragraph mark is kept in a short name because the case table joins it into both input
    // and expected streams.
    const std::string p = mark();
    struct Case {
        const char* name;
        Edit edit;
        std::string stream;
        // An index into the top container's children as parsed, with definitions, references and
        // marks counted as well as runs. In reference, run, mark, reference, run, the second run
        // is therefore child 4.
        std::size_t child;  // the run the (first) cursor stands in
        // Offsets count characters from 1. With after FALSE the cursor stands before that
        // character: offset 3 in "abcd" splits it into "ab" and "cd".
        unsigned long offset;
        // TRUE puts the cursor behind the character at offset. Offset 2 in "ab" is then the end of
        // the run, and a break there leaves an empty run in the new paragraph.
        int after;
        std::size_t secondChild;  // MergeRange only
        unsigned long secondOffset;
        // 0 means the edit was made. WYWARN_NOT_FOUND is for a merge with no neighbour on the
        // wanted side, WYERR_INVALID_PARAMETER for a range whose second cursor lies before the
        // first.
        unsigned long status;
        std::string expected;
        // The text of the run the cursor ends in and its position there. A value one past the
        // length means the end of the run: {"ab", 3} stands after "b".
        std::pair<std::string, unsigned long> cursor;
    };
    // A new paragraph repeats the reference that governs the split run, a formula reference
    // included, without a second copy of the definition. Text with no reference gets reference(1)
    // in the new paragraph, while the old one stays without. A merge drops the reference of the
    // joined paragraph. Its definition goes too if nothing else refers to it, together with its
    // hide-when record; otherwise it moves to stand before the next reference that uses it. In the
    // four-paragraph range, cursors in "b" and "d" remove three marks, because "b" also joins "a".
    const std::vector<Case> cases = {
        {"StartInsideRun", Edit::Start, reference(1) + run("abcd"), 1, 3, FALSE, 0, 0, 0,
         reference(1) + written("ab") + p + reference(1) + written("cd"), {"cd", 1}},
        {"StartAtEnd", Edit::Start, reference(1) + run("ab"), 1, 2, TRUE, 0, 0, 0,
         reference(1) + written("ab") + p + reference(1) + written(""), {"", 1}},
        {"StartWithoutReference", Edit::Start, run("ab"), 0, 2, FALSE, 0, 0, 0,
         written("a") + p + reference(1) + written("b"), {"b", 1}},
        {"StartKeepsFormulaReference", Edit::Start, definition(4) + hide(9, "x") + formulaReference(9, 4) + run("xy"),
         3, 2, FALSE, 0, 0, 0,
         definition(4) + hide(9, "x") + formulaReference(9, 4) + written("x") + p + formulaReference(9, 4) +
             written("y"),
         {"y", 1}},
        {"MergeNext", Edit::MergeNext, reference(1) + run("ab") + p + reference(1) + run("cd"), 1, 1, FALSE, 0, 0, 0,
         reference(1) + written("ab") + written("cd"), {"ab", 1}},
        {"MergeNextDropsEmptyRun", Edit::MergeNext, reference(1) + run("ab") + p + reference(1) + run(""), 1, 2, TRUE,
         0, 0, 0, reference(1) + run("ab"), {"ab", 3}},
        {"MergeNextInLastParagraph", Edit::MergeNext, reference(1) + run("ab") + p + reference(1) + run("cd"), 4, 1,
         FALSE, 0, 0, WYWARN_NOT_FOUND, reference(1) + written("ab") + p + reference(1) + written("cd"), {"cd", 1}},
        {"MergeNextDropsUnusedDefinition", Edit::MergeNext,
         definition(2) + reference(2) + run("a") + p + definition(3) + hide(3, "x") + reference(3) + run("b"), 2, 1,
         FALSE, 0, 0, 0, definition(2) + reference(2) + run("a") + run("b"), {"a", 1}},
        {"MergeNextMovesDefinitionForward", Edit::MergeNext,
         definition(2) + reference(2) + run("a") + p + definition(3) + reference(3) + run("b") + p + reference(3) +
             run("c"),
         2, 1, FALSE, 0, 0, 0,
         definition(2) + reference(2) + run("a") + run("b") + p + definition(3) + reference(3) + run("c"),
         {"a", 1}},
        {"MergePrevious", Edit::MergePrevious, reference(1) + run("ab") + p + reference(1) + run("cd"), 4, 2, FALSE, 0,
         0, 0, reference(1) + written("ab") + written("cd"), {"cd", 2}},
        {"MergePreviousInFirstParagraph", Edit::MergePrevious, reference(1) + run("ab"), 1, 1, FALSE, 0, 0,
         WYWARN_NOT_FOUND, reference(1) + written("ab"), {"ab", 1}},
        {"MergeRangeJoinsIntoTheOneBefore", Edit::MergeRange,
         reference(1) + run("a") + p + reference(1) + run("b") + p + reference(1) + run("c") + p + reference(1) +
             run("d"),
         4, 1, FALSE, 10, 1, 0, reference(1) + run("a") + run("b") + run("c") + run("d"), {"b", 1}},
        {"MergeRangeBackwards", Edit::MergeRange, reference(1) + run("a") + p + reference(1) + run("b"), 4, 1, FALSE, 1,
         1, WYERR_INVALID_PARAMETER, reference(1) + run("a") + p + reference(1) + run("b"), {"b", 1}},
    };
    // Every case parses its own stream, so an edit in one case can't affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichTextBody* text = parsed(c.stream);
        WYRTContainerBody* container = topBody(text);
        // The children are listed before the edit because both indexes of a case refer to the
        // stream as parsed.
        const std::vector<WYRTObject> kids = children(top(text));
        WYRTCursor cursor = cursorAt(kids.at(c.child), c.offset, c.after);
        unsigned long status = 0;
        switch (c.edit) {
        case Edit::Start:
            status = container->StartNewParagraph(&cursor);
            break;
        case Edit::MergeNext:
            status = container->MergeNextParagraph(&cursor);
            break;
        case Edit::MergePrevious:
            status = container->MergePreviousParagraph(&cursor);
            break;
        case Edit::MergeRange: {
            // The second cursor stands before its character in every case, so the table has no
            // after field for it.
            WYRTCursor second = cursorAt(kids.at(c.secondChild), c.secondOffset, FALSE);
            status = container->MergeParagraphs(&cursor, &second);
            break;
        }
        }
        // These are EXPECT checks, not ASSERT, so a failing case still shows its stream and cursor
        // and the remaining cases still run.
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(writeBack(text), c.expected);
        EXPECT_EQ(placeOf(cursor), c.cursor);
    }
}

// Starts a paragraph from a cursor set on the mark itself and not inside a run, which the table
// above doesn't cover.
TEST_F(ParagraphBreakTest, StartingAParagraphBeforeItsFirstRunLeavesAnEmptyOneBefore) {
    // The cursor goes past the mark to the start of "cd": the old paragraph start stays empty.
    WYRichTextBody* text = parsed(reference(1) + run("ab") + mark() + reference(1) + run("cd"));
    WYRTContainerBody* container = topBody(text);
    const std::vector<WYRTObject> kids = children(top(text));
    WYRTCursor cursor;
    // Child 2 is the mark between "ab" and "cd": the children are reference, run, mark, reference,
    // run.
    ASSERT_EQ(cursor.GotoObject(kids.at(2)), 0UL);
    ASSERT_EQ(container->StartNewParagraph(&cursor), 0UL);
    // One mark becomes two. The empty paragraph between them has its own reference(1), so all
    // three paragraphs still name a definition id.
    EXPECT_EQ(writeBack(text), reference(1) + written("ab") + mark() + reference(1) + written("") + mark() +
                                   reference(1) + written("cd"));
    // The cursor ends before the "c", so text typed next would go into the paragraph with "cd" and
    // not into the empty one.
    EXPECT_EQ(placeOf(cursor), (std::pair<std::string, unsigned long>{"cd", 1}));
}

// New ids are handed out upwards from the number passed in, one for each different old id, and a
// later use of the same old id gets the same new one. Definitions, hide-when records and both
// kinds of reference must change together, or a reference would lose its definition.
TEST_F(ParagraphBreakTest, RenumberingMapsIdsByFirstAppearance) {
    // Ids 5, 5, 2, 2, 5 and a formula reference naming 8 and 3 against a highest id of 10.
    WYRichTextBody* text = parsed(definition(5) + reference(5) + run("a") + mark() + definition(2) + reference(2) +
                                  run("b") + mark() + reference(5) + run("c") + mark() + definition(8) + hide(3, "x") +
                                  formulaReference(3, 8) + run("d"));
    WYRTContainerBody* container = topBody(text);
    const std::string before = writeBack(text);
    WORD highest = 0;
    {
        // The first renumbering is recorded in a journal and rolled back. The block ends the
        // journal's life before the second call, which runs without one and starts from the
        // restored ids.
        wy::EditJournal journal;
        ASSERT_EQ(container->RenumberPABIDs(10, &highest, WYRTObject(), &journal), 0UL);
        journal.rollBack();
    }
    // Comparing the whole stream shows that the rollback restored every renumbered record and not
    // just the definitions.
    EXPECT_EQ(writeBack(text), before);

    ASSERT_EQ(container->RenumberPABIDs(10, &highest, WYRTObject()), 0UL);
    // Four different ids above 10 give 11 to 14: 5 becomes 11, 2 becomes 12, 8 becomes 13 and 3
    // becomes 14.
    EXPECT_EQ(highest, 14);
    // The arguments of formulaReference are the style id and then the definition id, so (3, 8)
    // turns into (14, 13). The third paragraph had id 5 again and gets 11, the same as the first.
    EXPECT_EQ(writeBack(text), definition(11) + reference(11) + run("a") + mark() + definition(12) +
                                   reference(12) + run("b") + mark() + reference(11) + run("c") + mark() +
                                   definition(13) + hide(14, "x") + formulaReference(14, 13) + run("d"));

    // More than ten ids, and ids that would pass 0xFFFF are refused.
    std::string many;
    // Builds 25 paragraphs, each with a definition of its own. The text parsed below adds a last
    // paragraph that goes back to id 1, so the first mapping must still be found after 24 others.
    for (unsigned id = 1; id <= 25; ++id) many += definition(id) + reference(id) + run("x") + mark();
    WYRichTextBody* more = parsed(many + reference(1) + run("y"));
    ASSERT_EQ(topBody(more)->RenumberPABIDs(100, &highest, WYRTObject()), 0UL);
    // 25 different ids above 100 end at 125. The reused id 1 adds nothing to the count.
    EXPECT_EQ(highest, 125);
    const std::string renumbered = writeBack(more);
    // 0xFFF0 is 65520, and 25 more would reach 65545, past the 65535 a 16-bit id can hold.
    EXPECT_EQ(topBody(more)->RenumberPABIDs(0xFFF0, &highest, WYRTObject()), WYERR_OUT_OF_RANGE);
    // The refusal must come before the first id is written. The text still has the ids 101 to 125
    // from the successful call and is not half renumbered.
    EXPECT_EQ(writeBack(more), renumbered);
}

// Passing a table cell as the third argument changes the result in two ways: a reference without a
// definition takes the id that the cell's own text refers to, and hide-when settings are removed.
TEST_F(ParagraphBreakTest, RenumberingForATableCellDropsHideWhen) {
    WYRichTextBody* cellText = parsed(tableBegin() + cell(0, 0) + reference(7) + run("in cell") + tableEnd());
    WYRTObject table = children(top(cellText)).at(0);
    WYRTObject cellObject;
    // The cell is found through the table's body, since the table stands as a single child of the
    // top container and its cells are not in the list that children() returns.
    ASSERT_EQ(static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(table))->FindFirst(WYRTTYPE_TABLE_CELL, &cellObject),
              0UL);

    // Id 4 has no definition in this text. Id 5 has one, with flags and a hide-when record that
    // the cell version must lose.
    WYRichTextBody* text = parsed(reference(4) + run("orphan") + mark() + definition(5, 0x0100 | 0x0800) +
                                  hide(5, "x") + reference(5) + run("hidden"));
    WORD highest = 0;
    ASSERT_EQ(topBody(text)->RenumberPABIDs(20, &highest, cellObject), 0UL);
    // The orphan reference 4 becomes 7, the id used inside the cell. Id 5 becomes 22 and not 21,
    // so id 4 ahead of it has still used up a number. The hide record is gone, and definition(22)
    // no longer has the flags the input gave.
    EXPECT_EQ(writeBack(text), reference(7) + written("orphan") + mark() + definition(22) + reference(22) +
                                   written("hidden"));
}

// The reference inside the table cell lies between the two ends of the range but belongs to the
// cell's text, so it must keep id 1.
TEST_F(ParagraphBreakTest, ResetReferencesSkipsTables) {
    WYRichTextBody* text = parsed(reference(1) + run("a") + tableBegin() + cell(0, 0) + reference(1) + run("t") +
                                  tableEnd() + mark() + reference(1) + run("b"));
    WYRTContainerBody* container = topBody(text);
    const std::vector<WYRTObject> kids = children(top(text));
    WYRTObject first = kids.at(0);
    // Child 4 is the reference after the mark, because the whole table counts as one child:
    // reference, run, table, mark, reference, run.
    WYRTObject last = kids.at(4);
    // The ids are the definition, 6, and the style, 9. They differ, so plain references become
    // formula references.
    ASSERT_EQ(container->ResetPABReferences(&first, &last, 6, 9), 0UL);
    EXPECT_EQ(writeBack(text), formulaReference(9, 6) + run("a") + tableBegin() + cell(0, 0) + reference(1) +
                                   run("t") + tableEnd() + mark() + formulaReference(9, 6) + run("b"));
    // One reference: only it changes, back to a plain reference.
    ASSERT_EQ(container->ResetPABReferences(&first, &first, 2, 2), 0UL);
    // Only the start of the stream is compared, which is where the changed reference is written.
    EXPECT_EQ(writeBack(text).substr(0, reference(2).size()), reference(2));
}

namespace {

// The paragraph records of a container as text: "D<id>" definitions, "R<id>" references
// ("R<definition>/<style>" formula references), "H<id>" hide-when records, "|" marks, "t" runs.
std::string outline(const std::vector<WYRTObject>& objects) {
    std::string out;
    for (const WYRTObject& o : objects) {
        if (!out.empty()) out += ' ';
        switch (o.GetType()) {
        case WYRTTYPE_PAB_DEFINITION:
        case WYRTTYPE_PAB_HIDE:
        case WYRTTYPE_PAB_STYLE_NAME:
            // The three kinds of record share one way to read their id. Style-name records come
            // out as "S<id>".
            out += (o.GetType() == WYRTTYPE_PAB_DEFINITION ? "D" : o.GetType() == WYRTTYPE_PAB_HIDE ? "H" : "S") +
                   std::to_string(wy::PABRecordID(o));
            break;
        case WYRTTYPE_PAB_REFERENCE:
        case WYRTTYPE_PAB_FORMULA_REFERENCE: {
            WORD d = 0;
            WORD s = 0;
            // For a plain reference both ids come back equal, which is how the text tells "R3"
            // from "R3/8" without looking at the type again.
            wy::ReferenceIDs(o, &d, &s);
            out += "R" + std::to_string(d) + (d == s ? "" : "/" + std::to_string(s));
            break;
        }
        case WYRTTYPE_NEW_PARAGRAPH:
            out += "|";
            break;
        // Whatever is not a paragraph record or a mark counts as "t", so this helper can't tell a
        // run from a table.
        default:
            out += "t";
        }
    }
    return out;
}

}  // namespace

// Setting a style looks for a definition that already has these settings before it adds one, then
// points the references of the range at it. The outlines show which ids were reused and where a
// definition ended up.
TEST_F(ParagraphBreakTest, SettingParagraphStyles) {
    WYParagraphStyle wide;
    ASSERT_EQ(wide.SetLeftMargin(2.0), 0UL);
    // Parses to D1 R1 t | R1 t | R1 t, so the runs "a", "b" and "c" are children 2, 5 and 8.
    const std::string three = definition(1) + reference(1) + run("a") + mark() + reference(1) + run("b") + mark() +
                              reference(1) + run("c");

    // A new style adds one definition before the paragraph's reference; the same style on
    // another paragraph reuses it and moves it in front of that paragraph.
    WYRichTextBody* text = parsed(three);
    WYRTContainerBody* container = topBody(text);
    std::vector<WYRTObject> kids = children(top(text));
    ASSERT_EQ(container->SetParagraphStyle(cursorAt(kids.at(8), 1, FALSE), wide), 0UL);
    EXPECT_EQ(outline(children(top(text))), "D1 R1 t | R1 t | D2 R2 t");
    // The children are listed again because the call before has added a definition to the
    // container. "b" is still child 5, as the new record stands behind it.
    kids = children(top(text));
    ASSERT_EQ(container->SetParagraphStyle(cursorAt(kids.at(5), 1, FALSE), wide), 0UL);
    // D2 has to move: a definition must come before the first reference that uses it, and the
    // second paragraph now refers to it ahead of the third.
    EXPECT_EQ(outline(children(top(text))), "D1 R1 t | D2 R2 t | R2 t");

    // A range over three paragraphs points the three references at one definition.
    WYRichTextBody* ranged = parsed(three);
    kids = children(top(ranged));
    ASSERT_EQ(topBody(ranged)->SetParagraphStyle(cursorAt(kids.at(2), 1, FALSE), cursorAt(kids.at(8), 1, TRUE), wide),
              0UL);
    // D2 stands once, before the first reference of the range. D1 stays in the text although no
    // reference names it any more.
    EXPECT_EQ(outline(children(top(ranged))), "D1 D2 R2 t | R2 t | R2 t");
    WYParagraphStyle read;
    // Child 9 is the run "c" now that one record has been added. Reading the style there shows
    // that the last reference finds the definition at the top of the text.
    ASSERT_EQ(cursorAt(children(top(ranged)).at(9), 1, FALSE).GetParagraphStyle(&read), 0UL);
    EXPECT_DOUBLE_EQ(read.GetLeftMargin(), 2.0);

    // A definition followed by a hide-when record of another id gives formula references.
    const WYFormula formula("Subject = \"secret\"");
    // The compiled formula is binary, so the string is built with its length and doesn't stop at a
    // zero byte.
    const std::string code(static_cast<const char*>(formula.GetCode()), formula.GetCodeLength());
    const std::string group = definition(3, 0x0100 | 0x0800) + hide(8, code);
    WYParagraphStyle hidden;
    // The style is read from a text of its own, so the match in the next text rests on equal
    // settings and formula and not on being the same record.
    ASSERT_EQ(cursorAt(children(top(parsed(group + formulaReference(8, 3) + run("h")))).at(3), 1, FALSE)
                  .GetParagraphStyle(&hidden),
              0UL);
    WYRichTextBody* reuse = parsed(group + formulaReference(8, 3) + run("h") + mark() + reference(3) + run("p"));
    kids = children(top(reuse));
    ASSERT_EQ(topBody(reuse)->SetParagraphStyle(cursorAt(kids.at(6), 1, FALSE), hidden), 0UL);
    // No record is added. The plain reference R3 becomes R3/8, because R3 alone would name the
    // definition without its hide-when formula.
    EXPECT_EQ(outline(children(top(reuse))), "D3 H8 R3/8 t | R3/8 t");

    // Without a reference before the range nothing changes.
    WYRichTextBody* bare = parsed(run("x"));
    // The governing reference is searched for backwards from the range. With none there, the call
    // must fail before it inserts a definition, which the unchanged stream shows.
    EXPECT_EQ(topBody(bare)->SetParagraphStyle(cursorAt(children(top(bare)).at(0), 1, FALSE), wide),
              WYERR_RT_NOT_MEMBER);
    EXPECT_EQ(writeBack(bare), run("x"));
    // A range backwards is refused.
    EXPECT_EQ(topBody(text)->SetParagraphStyle(cursorAt(children(top(text)).at(9), 1, FALSE),
                                              cursorAt(children(top(text)).at(2), 1, FALSE), wide),
              WYERR_INVALID_PARAMETER);
}

// The children are definition 5, style name 3, formula reference, "q", mark, definition 7,
// reference 7 and "p". The searches start at one child and walk backwards or forwards by record
// type and id.
TEST_F(ParagraphBreakTest, LookupsOfParagraphRecords) {
    WYRichTextBody* text = parsed(definition(5) + styleName(3, "Quote") + formulaReference(3, 5) + run("q") + mark() +
                                  definition(7) + reference(7) + run("p"));
    WYRTContainerBody* container = topBody(text);
    const std::vector<WYRTObject> kids = children(top(text));
    // A formula reference: its definition id finds the definition, its style id the style name.
    WYRTObject found;
    ASSERT_EQ(container->FindPreviousPABObject(kids.at(3), WYRTTYPE_PAB_DEFINITION, 5, 0, &found), 0UL);
    // Comparing the bodies checks that it is the very same record, not just one with the same id.
    EXPECT_EQ(wy::RTAccess::Body(found), wy::RTAccess::Body(kids.at(0)));
    ASSERT_EQ(container->FindPreviousPABObject(kids.at(3), WYRTTYPE_PAB_STYLE_NAME, 3, 0, &found), 0UL);
    EXPECT_EQ(wy::RTAccess::Body(found), wy::RTAccess::Body(kids.at(1)));
    // Asking for the plain reference type also finds formula references. Definition id 0 matches
    // nothing here, so the hit comes from style id 3 alone.
    ASSERT_EQ(container->FindNextPABObject(kids.at(0), WYRTTYPE_PAB_REFERENCE, 0, 3, &found), 0UL);
    EXPECT_EQ(wy::RTAccess::Body(found), wy::RTAccess::Body(kids.at(2)));
    EXPECT_EQ(container->FindNextPABObject(kids.at(2), WYRTTYPE_PAB_REFERENCE, 9, 9, &found), WYWARN_NOT_FOUND);
    // A type that isn't a paragraph record is an error of the caller, told apart from a search
    // that found nothing.
    EXPECT_EQ(container->FindNextPABObject(kids.at(0), WYRTTYPE_STYLIZED_TEXT, 5, 5, &found), WYERR_INVALID_PARAMETER);

    WYNamedStyle named;
    ASSERT_EQ(container->GetFirstParagraphStyle(named), 0UL);
    EXPECT_EQ(std::string(named.GetName().GetBuf(), named.GetName().GetBufLength()), "Quote");
    WYParagraphStyle none;
    // A text without a definition has no first style to give, which is reported as WYERR_CORRUPT
    // and not as "not found".
    EXPECT_EQ(topBody(parsed(""))->GetFirstParagraphStyle(none), WYERR_CORRUPT);
}

// A named style is matched by its name, so other settings under a known name change the existing
// definition. Paragraphs that already use the name change along with it.
TEST_F(ParagraphBreakTest, ANamedStyleOfOtherSettingsIsRedefinedInPlace) {
    WYRichTextBody* text = parsed(definition(5) + styleName(3, "Quote") + formulaReference(3, 5) + run("q") + mark() +
                                  definition(7) + reference(7) + run("p"));
    WYRTContainerBody* container = topBody(text);
    WYNamedStyle quote;
    ASSERT_EQ(container->GetFirstParagraphStyle(quote), 0UL);
    // The new margin makes the style differ from the stored "Quote", so the call below can't
    // simply reuse the definition as it is.
    ASSERT_EQ(quote.SetLeftMargin(2.5), 0UL);
    const std::vector<WYRTObject> kids = children(top(text));
    ASSERT_EQ(container->SetParagraphStyle(cursorAt(kids.back(), 1, FALSE), quote), 0UL);

    // No new definition: the one named "Quote" took the new settings and kept its ids, and the
    // second paragraph now refers to it.
    const std::vector<WYRTObject> after = children(top(text));
    std::vector<WORD> ids;
    for (const WYRTObject& o : after)
        if (o.IsType(WYRTTYPE_PAB_DEFINITION) || o.IsType(WYRTTYPE_PAB_STYLE_NAME)) ids.push_back(wy::PABRecordID(o));
    EXPECT_EQ(ids, (std::vector<WORD>{5, 3, 7}));
    // Child 3 is still "q", as no record was added before it, and the last child is "p". Both
    // paragraphs must show the new margin although the style was set on "p" alone.
    for (const WYRTObject* run : {&after.at(3), &after.back()}) {
        WYNamedStyle governing;
        ASSERT_EQ(container->FindParagraphStyle(*run, governing), 0UL);
        EXPECT_EQ(std::string(governing.GetName().GetBuf()), "Quote");
        EXPECT_DOUBLE_EQ(governing.GetLeftMargin(), 2.5);
    }
}

// ---- Through the public handles ----------------------------------------------------------------------

// A rich text and its top container break, join and style paragraphs, read the styles at a
// cursor and turn a hotspot back into text; handles without a body refuse all of it.
TEST_F(ParagraphBreakTest, ThePublicHandlesEditParagraphsAndStyles) {
    WYRichText rt;
    ASSERT_EQ(rt.Append(WYString("one\ntwo"), TRUE), 0UL);
    // The lambda returns a value, so it uses EXPECT: ASSERT returns without a value and works only
    // in functions returning void.
    auto text = [&] {
        WYString out;
        EXPECT_EQ(rt.GetText(&out), 0UL);
        return wytest::bytesOf(out);
    };
    // Each call takes a new cursor and searches by text, so no position from before an edit is
    // used after it.
    auto at = [&](const char* pattern) {
        WYRTCursor c;
        EXPECT_EQ(rt.GetCursor(&c), 0UL);
        EXPECT_EQ(c.GotoFirst(WYString(pattern)), 0UL) << pattern;
        return c;
    };
    // The text of two paragraphs is taken from the library once and compared later, so the test
    // doesn't fix how a paragraph break is written.
    const std::string twoParagraphs = text();
    WYRTCursor cursor = at("one");
    ASSERT_EQ(rt.MergeNextParagraph(&cursor), 0UL);
    EXPECT_EQ(text(), "onetwo");
    cursor = at("two");
    // "two" is now in the middle of the run "onetwo", and the break goes in right before its "t".
    ASSERT_EQ(rt.StartNewParagraph(&cursor), 0UL);
    EXPECT_EQ(text(), twoParagraphs);
    cursor = at("two");
    ASSERT_EQ(rt.MergePreviousParagraph(&cursor), 0UL);
    EXPECT_EQ(text(), "onetwo");
    cursor = at("two");
    ASSERT_EQ(rt.StartNewParagraph(&cursor), 0UL);
    WYRTCursor first = at("one");
    WYRTCursor second = at("two");
    ASSERT_EQ(rt.MergeParagraphs(&first, &second), 0UL);
    EXPECT_EQ(text(), "onetwo");
    cursor = at("two");
    // The merge above left one paragraph. It is split again so that the style checks below have
    // two paragraphs to tell apart.
    ASSERT_EQ(rt.StartNewParagraph(&cursor), 0UL);

    // Styles through the rich text and through its top container.
    WYParagraphStyle centred;
    ASSERT_EQ(centred.SetAlignment(3), 0UL);
    ASSERT_EQ(rt.SetParagraphStyle(at("two"), centred), 0UL);
    WYParagraphStyle got;
    ASSERT_EQ(rt.GetParagraphStyle(at("two"), &got), 0UL);
    EXPECT_EQ(got.GetAlignment(), 3);
    ASSERT_EQ(rt.GetParagraphStyle(at("one"), &got), 0UL);
    // "one" still has the default alignment, so the single-cursor call changed just the paragraph
    // of its cursor.
    EXPECT_EQ(got.GetAlignment(), 0);
    WYRTContainer top;
    ASSERT_EQ(rt.GetRichTextBody()->GetTopContainer(&top), 0UL);
    // The container handle works on the same content as rt, which is why cursors taken from rt are
    // valid here.
    ASSERT_EQ(top.SetParagraphStyle(at("one"), at("two"), centred), 0UL);
    ASSERT_EQ(top.GetParagraphStyle(at("one"), &got), 0UL);
    EXPECT_EQ(got.GetAlignment(), 3);

    WYFontStyle bold;
    ASSERT_EQ(bold.SetAttributes(WYFONTATTRIB_BOLD), 0UL);
    ASSERT_EQ(top.SetFontStyle(at("one"), at("two"), bold, WYFONTATTRIB_BOLD), 0UL);
    WYFontStyle font;
    ASSERT_EQ(rt.GetFontStyle(at("one"), &font), 0UL);
    EXPECT_TRUE(font.GetAttributes() & WYFONTATTRIB_BOLD);
    ASSERT_EQ(top.GetFontStyle(at("two"), &font), 0UL);
    // The end cursor stands before "two", and the range stops there: "one" becomes bold and "two"
    // doesn't.
    EXPECT_FALSE(font.GetAttributes() & WYFONTATTRIB_BOLD);

    // A popup around "one" goes, its text stays.
    WYTextPopup popup;
    WYRTCursor from = at("one");
    // Three characters on is the end of "one", so the popup covers exactly that word.
    WYRTCursor to = from + 3;
    ASSERT_EQ(rt.CreateTextPopup(WYString("tip"), &from, &to, &popup), 0UL);
    // Makes sure that a hotspot is there before it is cleared. Without this the "not found"
    // further down would prove nothing.
    ASSERT_TRUE(rt.GetCursor(&cursor) == 0 && cursor.GotoFirst(WYRTTYPE_HOTSPOT) == 0);
    EXPECT_EQ(top.ClearHotspot(nullptr), WYERR_NULL_POINTER);
    ASSERT_EQ(rt.ClearHotspot(&popup), 0UL);
    ASSERT_EQ(rt.GetCursor(&cursor), 0UL);
    EXPECT_EQ(cursor.GotoFirst(WYRTTYPE_HOTSPOT), WYWARN_NOT_FOUND);
    EXPECT_EQ(text(), twoParagraphs);

    WYRichText none;
    WYRTContainer empty;
    WYHotspot hotspot;
    // Each call is wrapped in a function, so it runs in the loop below and is reported by name.
    // The cursor, styles and rich text passed in are real, which leaves the missing body of none
    // or empty as the reason for refusal.
    const std::vector<std::pair<const char*, std::function<unsigned long()>>> refused = {
        {"rt SetParagraphStyle", [&] { return none.SetParagraphStyle(cursor, centred); }},
        {"rt SetParagraphStyle range", [&] { return none.SetParagraphStyle(cursor, cursor, centred); }},
        {"rt GetParagraphStyle", [&] { return none.GetParagraphStyle(cursor, &got); }},
        {"rt GetFontStyle", [&] { return none.GetFontStyle(cursor, &font); }},
        {"rt MergeNextParagraph", [&] { return none.MergeNextParagraph(&cursor); }},
        {"rt MergePreviousParagraph", [&] { return none.MergePreviousParagraph(&cursor); }},
        {"rt MergeParagraphs", [&] { return none.MergeParagraphs(&cursor, &cursor); }},
        {"rt StartNewParagraph", [&] { return none.StartNewParagraph(&cursor); }},
        {"rt ClearHotspot", [&] { return none.ClearHotspot(&hotspot); }},
        {"container SetParagraphStyle", [&] { return empty.SetParagraphStyle(cursor, centred); }},
        {"container GetParagraphStyle", [&] { return empty.GetParagraphStyle(cursor, &got); }},
        {"container GetFontStyle", [&] { return empty.GetFontStyle(cursor, &font); }},
        {"container SetFontStyle", [&] { return empty.SetFontStyle(cursor, bold); }},
        {"container MergeNextParagraph", [&] { return empty.MergeNextParagraph(&cursor); }},
        {"container StartNewParagraph", [&] { return empty.StartNewParagraph(&cursor); }},
        {"container ClearHotspot", [&] { return empty.ClearHotspot(&hotspot); }},
        {"container Insert rich text", [&] { return empty.Insert(rt, &cursor); }},
    };
    for (const auto& [name, call] : refused) EXPECT_EQ(call(), WYERR_OBJECT_NOT_INITIALIZED) << name;
    // Not even the editing calls may give the handle a body. The container's Append in the next
    // test does.
    EXPECT_TRUE(none.IsNull());
    EXPECT_TRUE(empty.IsNull());
}

// A container takes the content of another rich text at its end or at a cursor; an empty
// container is given a body first.
TEST_F(ParagraphBreakTest, AContainerTakesRichText) {
    const WYRichText source(WYString("mid"));
    WYRTContainer made;
    ASSERT_EQ(made.Append(source), 0UL);
    ASSERT_FALSE(made.IsNull());
    WYString text;
    ASSERT_EQ(made.GetText(&text), 0UL);
    EXPECT_EQ(wytest::bytesOf(text), "mid");

    WYRichText rt(WYString("ab"));
    WYRTContainer top;
    ASSERT_EQ(rt.GetRichTextBody()->GetTopContainer(&top), 0UL);
    WYRTCursor cursor;
    ASSERT_EQ(rt.GetCursor(&cursor), 0UL);
    ASSERT_EQ(cursor.GotoFirst(WYString("b")), 0UL);
    ASSERT_EQ(top.Insert(source, &cursor), 0UL);
    // A null cursor means the end. Starting from "ab", the text grows to "amidb", then "amidbmid",
    // and << adds the last "mid".
    ASSERT_EQ(top.Insert(source, nullptr), 0UL);
    top << source;
    ASSERT_EQ(rt.GetText(&text), 0UL);
    EXPECT_EQ(wytest::bytesOf(text), "amidbmidmid");
}
