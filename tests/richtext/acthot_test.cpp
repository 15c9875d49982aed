// Action hotspots: stored hotspots of each kind of code read and written back, new hotspots
// writing their records, the code changed from one kind to another, and hotspots made around a
// range through the container, the rich-text handle and the item.
#include "rtfixture.h"
#include "rtkinds.h"

using namespace rt;

namespace {

std::string text(const WYString& s) { return wytest::bytesOf(s); }

// The records as the library writes them: the pad byte after an odd record is zero.
std::string z(std::string records) {
    // Walks the records in place. The sum in the loop test lets a string shorter than 4 bytes, or
    // an empty one, pass through unchanged, where size() - 4 would wrap around.
    std::size_t at = 0;
    while (at + 4 <= records.size()) {
        // The length word is little-endian at offset 2. The unsigned char casts keep a byte above
        // 0x7F from turning negative: bytes 90 01 give 0x190, or 400.
        const std::size_t length = static_cast<unsigned char>(records[at + 2]) | static_cast<unsigned char>(records[at + 3]) << 8;
        // The length counts from the record's own first byte, so a length of zero would never
        // advance; callers pass well-formed records.
        at += length;
        // An odd length leaves the pad byte out. With length 25 at offset 0, byte 25 is
        // overwritten with zero and the next record starts at 26. Nothing is inserted, and even
        // records stay as they are.
        if (length & 1) records[at++] = '\0';
    }
    return records;
}

// A list of one action, read back below as WYSIMPLEACTIONTYPE_PLAIN_88. The same bytes serve as
// stored input in one test and as expected output in the next, so a change here affects both.
const std::string kList = std::string("\x81\x02", 2) + std::string("\x88\x06", 2) + zeros(4);

class ActionHotspotTest : public RichTextTest {
protected:
    // Gives the bytes of one object alone, whereas writeBack gives the whole body.
    std::string written(const WYRTObject& object) { return writtenInRichText(object); }
};

}  // namespace

TEST_F(ActionHotspotTest, StoredHotspotsOfEveryKindWriteBackAndGiveTheirCode) {
    const WYFormula compiled("1");
    // Built with an explicit length, so a zero byte inside the compiled code would not cut the
    // string short.
    const std::string code(compiled.GetCode(), compiled.GetCodeLength());
    struct Case {
        const char* name;
        std::string records;
        // What GetActionType must report. OldForm expects NONE although it carries the same flags
        // and code as Formula: only its begin signature differs, and all three getters must then
        // refuse while the bytes still round-trip.
        WYACTIONTYPE kind;
    } cases[] = {
        {"Formula", hotspotBegin(0xFFAD, 2, 0x10010015, code), WYACTIONTYPE_FORMULA},
        {"Script", hotspotBegin(0xFFAD, 2, 0x10010105, "Sub Click") + record(0xFFB1, zeros(12) + "obj"),
         WYACTIONTYPE_MIVORASCRIPT},
        {"SimpleActions", hotspotBegin(0xFFAD, 2, 0x10010085, le16(16) + kList), WYACTIONTYPE_SIMPLE_ACTIONS},
        // Both bits: simple actions win.
        {"BothBits", hotspotBegin(0xFFAD, 2, 0x10010185, le16(16) + kList), WYACTIONTYPE_SIMPLE_ACTIONS},
        {"OldForm", hotspotBegin(0xFFA9, 2, 0x10010015, code), WYACTIONTYPE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The end record has to pair with the begin record: 0xAA closes 0xFFA9 and 0xAE closes
        // 0xFFAD. One side is made a std::string because comparing two char pointers would compare
        // addresses.
        const std::string hotspot = c.records + run("go") + hotspotEnd(c.name == std::string("OldForm") ? 0xAA : 0xAE);
        const std::string stream = reference(1) + run("x") + hotspot;
        WYRichTextBody* body = parsed(stream);
        const std::vector<WYRTObject> kids = children(top(body));
        // The children are the reference, the run "x" and the hotspot. The assertion stops the
        // test before kids[2] could be read out of range.
        ASSERT_EQ(kids.size(), 3UL);
        const WYActionHotspot action(kids[2]);
        EXPECT_EQ(action.GetActionType(), c.kind);
        // Compared without z(): an untouched stored hotspot must come back byte for byte, pad
        // bytes included.
        EXPECT_EQ(writeBack(body), stream);
        EXPECT_EQ(written(action), hotspot);

        WYFormula formula;
        WYMivoraScript script;
        WYSimpleActions actions;
        // At most one of the three getters may succeed for a row; a getter for another kind
        // returns 0xC0000023.
        EXPECT_EQ(action.GetFormula(&formula), c.kind == WYACTIONTYPE_FORMULA ? 0UL : 0xC0000023UL);
        EXPECT_EQ(action.GetMivoraScript(&script), c.kind == WYACTIONTYPE_MIVORASCRIPT ? 0UL : 0xC0000023UL);
        EXPECT_EQ(action.GetSimpleActions(&actions), c.kind == WYACTIONTYPE_SIMPLE_ACTIONS ? 0UL : 0xC0000023UL);
        if (c.kind == WYACTIONTYPE_FORMULA) {
            EXPECT_EQ(std::string(formula.GetCode(), formula.GetCodeLength()), code);
        }
        if (c.kind == WYACTIONTYPE_MIVORASCRIPT) {
            EXPECT_EQ(text(script.GetSource()), "Sub Click");
            EXPECT_EQ(std::string(script.GetObjectCode(), script.GetObjectCodeLength()), "obj");
        }
        if (c.kind == WYACTIONTYPE_SIMPLE_ACTIONS) {
            ASSERT_EQ(actions.GetCount(), 1UL);
            EXPECT_EQ(actions[0].GetSimpleActionType(), WYSIMPLEACTIONTYPE_PLAIN_88);
            // A list that already holds actions refuses the stored header.
            EXPECT_EQ(action.GetSimpleActions(&actions), 0xC000009CUL);
        }
    }
    // The hotspot handle takes action hotspots only.
    WYRichTextBody* body = parsed(reference(1) + run("x"));
    // Child 1 is the plain run, so the handle is refused for its kind; the null object below gets
    // a different status. The braces there keep the line from being parsed as a function
    // declaration.
    EXPECT_EQ(thrown([&] { WYActionHotspot a(children(top(body))[1]); }), 0xC0000021UL);
    EXPECT_EQ(thrown([] { WYActionHotspot a{WYRTObject()}; }), 0xC000001EUL);
}

TEST_F(ActionHotspotTest, NewHotspotsWriteTheirCodeRecords) {
    const WYFormula formula("1 + 1");
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    WYSimpleActions list;
    ASSERT_EQ(list.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88)), 0UL);
    const WYMivoraScript sourceOnly(WYString("Sub Go"));
    // The pointer and length form makes a script with object code but no source, which the checks
    // on back confirm.
    const WYMivoraScript codeOnly("\x01\x02\x03", 3);
    struct Case {
        const char* name;
        WYActionHotspot made;
        // Only the records in front of the text; the loop adds the run and the end record, which
        // are the same for each row. A script always expects a second record, 0xFFB1, even when it
        // has no object code.
        std::string records;
    } cases[] = {
        {"Formula", WYActionHotspot(formula, WYString("go")), z(hotspotBegin(0xFFAD, 2, 0x10010015, code))},
        {"ScriptSource", WYActionHotspot(sourceOnly, WYString("go")),
         hotspotBegin(0xFFAD, 2, 0x10010105, "Sub Go") + record(0xFFB1, zeros(12))},
        {"ScriptCode", WYActionHotspot(codeOnly, WYString("go")),
         z(hotspotBegin(0xFFAD, 2, 0x10010105) + record(0xFFB1, zeros(12) + "\x01\x02\x03"))},
        {"OneAction", WYActionHotspot(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88), WYString("go")),
         hotspotBegin(0xFFAD, 2, 0x10010085, le16(16) + kList)},
        {"List", WYActionHotspot(list, WYString("go")), hotspotBegin(0xFFAD, 2, 0x10010085, le16(16) + kList)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.made), c.records + run("go") + hotspotEnd(0xAE));
    }
    WYMivoraScript back;
    // Index 2 is the ScriptCode row, so this depends on the order of the table.
    ASSERT_EQ(cases[2].made.GetMivoraScript(&back), 0UL);
    EXPECT_EQ(back.HasSource(), 0);
    EXPECT_EQ(back.GetObjectCodeLength(), 3UL);

    // Constructors report an empty code by throwing, and the status depends on the kind:
    // 0xC0000019 for a formula or a list, 0xC0000017 for a script.
    EXPECT_EQ(thrown([] { WYActionHotspot(WYFormula(), WYString("x")); }), 0xC0000019UL);
    EXPECT_EQ(thrown([] { WYActionHotspot(WYMivoraScript(), WYString("x")); }), 0xC0000017UL);
    EXPECT_EQ(thrown([] { WYActionHotspot(WYSimpleActions(), WYString("x")); }), 0xC0000019UL);
}

// One hotspot goes from script to formula to simple action. Its whole output is compared after
// each change, so a record left over from the previous kind would show.
TEST_F(ActionHotspotTest, ChangingTheCodeReplacesTheRecords) {
    WYActionHotspot action(WYMivoraScript(WYString("Sub A"), "xyz", 3), WYString("go"));
    // Text and end record stay the same through each change of code.
    const std::string tail = run("go") + hotspotEnd(0xAE);
    EXPECT_EQ(written(action), z(hotspotBegin(0xFFAD, 2, 0x10010105, "Sub A") + record(0xFFB1, zeros(12) + "xyz")) + tail);

    // A formula drops the action record.
    const WYFormula formula("2");
    ASSERT_EQ(action.SetFormula(formula), 0UL);
    EXPECT_EQ(action.GetActionType(), WYACTIONTYPE_FORMULA);
    EXPECT_EQ(written(action),
              z(hotspotBegin(0xFFAD, 2, 0x10010015, std::string(formula.GetCode(), formula.GetCodeLength()))) + tail);

    // Refusals change nothing.
    const std::string before = written(action);
    // The setters return their refusal, and here it is 0xC0000017 for each kind, unlike the
    // constructors, which give 0xC0000019 for an empty formula or list.
    EXPECT_EQ(action.SetFormula(WYFormula()), 0xC0000017UL);
    EXPECT_EQ(action.SetMivoraScript(WYMivoraScript()), 0xC0000017UL);
    EXPECT_EQ(action.SetSimpleAction(WYSimpleAction()), 0xC0000017UL);
    EXPECT_EQ(action.SetSimpleActions(WYSimpleActions()), 0xC0000017UL);
    EXPECT_EQ(written(action), before);

    // Typed simple actions are written in their stored form.
    WYSimpleRunAgentAction agent;
    ASSERT_EQ(agent.SetAgentName(WYString("Nightly")), 0UL);
    ASSERT_EQ(action.SetSimpleAction(agent), 0UL);
    // The record length word of a changed record counts its pad byte.
    const std::string agentRecord = le16(0xFF90) + le16(20) + le32(0) + le16(7) + le16(0) + "Nightly" + zeros(1);
    EXPECT_EQ(written(action),
              hotspotBegin(0xFFAD, 2, 0x10010085, le16(16) + std::string("\x81\x02", 2) + agentRecord) + tail);
    WYSimpleActions back;
    ASSERT_EQ(action.GetSimpleActions(&back), 0UL);
    EXPECT_EQ(text(WYSimpleRunAgentAction(back[0]).GetAgentName()), "Nightly");

    WYActionHotspot none;
    EXPECT_EQ(none.SetFormula(formula), 0xC000001EUL);
    // GetActionType returns the kind itself and has no room for a status, so a null handle throws
    // the code that SetFormula returns.
    EXPECT_EQ(thrown([&] { none.GetActionType(); }), 0xC000001EUL);
}

TEST_F(ActionHotspotTest, HotspotsAreMadeAroundARangeThroughEveryLayer) {
    WYRichTextBody* body = parsed(reference(1) + run("abcdef"));
    WYRTContainer container = top(body);
    WYRTCursor from;
    WYRTCursor to;
    ASSERT_EQ(container.GetCursor(&from), 0UL);
    ASSERT_EQ(from.GotoFirst(WYRTTYPE_STYLIZED_TEXT), 0UL);
    ASSERT_EQ(container.GetCursor(&to), 0UL);
    // This cursor stops in front of "ef", and the range ends there without including it, so
    // "abcdef" yields a hotspot around "abcd".
    ASSERT_EQ(to.GotoFirst(WYString("ef")), 0UL);
    const WYFormula formula("1");
    WYActionHotspot made;
    ASSERT_EQ(container.CreateActionHotspot(formula, &from, &to, &made), 0UL);
    ASSERT_FALSE(made.IsNull());
    EXPECT_EQ(made.GetActionType(), WYACTIONTYPE_FORMULA);
    WYString inside;
    ASSERT_EQ(made.GetText(&inside), 0UL);
    EXPECT_EQ(text(inside), "abcd");
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    // The hotspot's begin record, then the range it took (behind the records the insertion puts first).
    const std::string placed = writeBack(body);
    const std::size_t begin = placed.find(z(hotspotBegin(0xFFAD, 2, 0x10010015, code)));
    ASSERT_NE(begin, std::string::npos);
    // Searching from begin skips anything written earlier. Joining both parts into one search
    // string also proves that the run was split after "abcd" and that the end record follows it
    // directly.
    EXPECT_NE(placed.find(run("abcd") + hotspotEnd(0xAE), begin), std::string::npos);

    // A refused code leaves the rich text as it was and the result untouched.
    const std::string before = writeBack(body);
    WYActionHotspot refused;
    // The cursors from the successful call are used again, so the empty formula is the reason for
    // the refusal; the status matches the constructor's.
    EXPECT_EQ(container.CreateActionHotspot(WYFormula(), &from, &to, &refused), 0xC0000019UL);
    EXPECT_TRUE(refused.IsNull());
    EXPECT_EQ(writeBack(body), before);

    // Through the rich-text handle of an item.
    WYRichTextBody* other = parsed(reference(1) + run("abcdef"));
    WYRichText rich(other);
    WYRTCursor a;
    WYRTCursor b;
    ASSERT_EQ(rich.GetCursor(&a), 0UL);
    ASSERT_EQ(a.GotoFirst(WYRTTYPE_STYLIZED_TEXT), 0UL);
    ASSERT_EQ(rich.GetCursor(&b), 0UL);
    ASSERT_EQ(b.GotoFirst(WYString("ef")), 0UL);
    // The result handle is optional: with nullptr the hotspot is still made, and the test finds it
    // in the written body.
    ASSERT_EQ(rich.CreateActionHotspot(WYMivoraScript(WYString("Sub S")), &a, &b, nullptr), 0UL);
    EXPECT_NE(writeBack(other).find(z(hotspotBegin(0xFFAD, 2, 0x10010105, "Sub S")) + record(0xFFB1, zeros(12))),
              std::string::npos);

    WYRichText none;
    WYRTContainer empty;
    WYRTCursor c;
    EXPECT_EQ(none.CreateActionHotspot(formula, &c, &c, nullptr), 0xC000001EUL);
    // The list is empty too, yet the status is the one for a null handle, not the 0xC0000019 an
    // empty list gives elsewhere.
    EXPECT_EQ(empty.CreateActionHotspot(WYSimpleActions(), &c, &c, nullptr), 0xC000001EUL);
}
