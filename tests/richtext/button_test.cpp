// Buttons: a new formula button's records, buttons of every kind read and written back, the
// parser's rule for a button's second begin record, the formula and the kind changing to it,
// label, width in each unit and wrapping.
#include "rtfixture.h"
#include "rtkinds.h"

using namespace rt;

namespace {

std::string buttonText(const WYString& s) { return wytest::bytesOf(s); }

// A label record is a 4-byte header (signature and length word), four 16-bit words, a 32-bit font
// ID and then the label, so the label starts at byte 16. The defaults are what a new button is
// expected to write: flags 0, a width of 2880 twips and font 0x0A000001.
std::string buttonRecord(const std::string& label, unsigned flags = 0, unsigned width = 2880) {
    return record(0xFFAB, le16(flags) + le16(width) + le16(0) + le16(5) + le32(0x0A000001) + label);
}

class ButtonTest : public RichTextTest {
protected:
    // Gives the records of the one object, without the paragraph reference or neighbouring runs,
    // so tests can compare it directly with a button's own records.
    std::string written(const WYRTObject& object) { return writtenInRichText(object); }
};

}  // namespace

// A new formula button is three records in order: a type-3 begin record carrying the compiled
// formula, the label record and the end record. An empty label or an empty formula must make the
// constructor throw.
TEST_F(ButtonTest, ANewFormulaButtonWritesItsRecords) {
    const WYFormula formula("1");
    WYButton button(WYString("Press"), formula);
    EXPECT_EQ(button.GetActionType(), WYACTIONTYPE_FORMULA);
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    std::string begin = hotspotBegin(0xFFA9, 3, 0x10010009, code);
    // An odd code length leaves a pad byte at the end of the begin record. Without this the
    // helper's pad byte would be compared with the zero the library writes; with an even length
    // the last byte is code and must stay.
    if (code.size() % 2) begin.back() = '\0';
    std::string label = buttonRecord("Press");
    label.back() = '\0';  // the library pads with zero
    EXPECT_EQ(written(button), begin + label + hotspotEnd(0xAA));
    EXPECT_EQ(buttonText(button.GetLabel()), "Press");

    // The constructor gives one status for both missing parts. The setters answer an empty label
    // or formula with a different one, 0xC0000017.
    EXPECT_EQ(thrown([&] { WYButton(WYString(""), formula); }), 0xC0000019UL);
    EXPECT_EQ(thrown([&] { WYButton(WYString("x"), WYFormula()); }), 0xC0000019UL);
}

// The flags of the first begin record tell the kind: 0x10010009 formula, 0x10010108 script,
// 0x10010088 simple actions. The last two kinds open with 0xFFAD and carry a second begin record,
// 0xFFA9 with flags 0x10010018, that belongs to the same button.
TEST_F(ButtonTest, StoredButtonsOfEveryKindWriteBack) {
    // Here the helpers' pad bytes are left as they are. Stored records must come back byte for
    // byte, while newly made ones get a zero pad.
    const WYFormula compiled("1");
    const std::string formula = hotspotBegin(0xFFA9, 3, 0x10010009,
                                             std::string(compiled.GetCode(), compiled.GetCodeLength())) +
                                buttonRecord("F") + hotspotEnd(0xAA);
    const std::string script = hotspotBegin(0xFFAD, 3, 0x10010108, "source") + record(0xFFB1, zeros(14) + "obj") +
                               hotspotBegin(0xFFA9, 3, 0x10010018, "fallback") + buttonRecord("S") + hotspotEnd(0xAA);
    const std::string actions = hotspotBegin(0xFFAD, 3, 0x10010088, le16(0x10) + "acts") +
                                hotspotBegin(0xFFA9, 3, 0x10010018, "fallback") + buttonRecord("A") + hotspotEnd(0xAA);
    struct Case {
        std::string stream;
        WYACTIONTYPE kind;
    } cases[] = {{formula, WYACTIONTYPE_FORMULA}, {script, WYACTIONTYPE_SCRIPT}, {actions, WYACTIONTYPE_SIMPLE_ACTIONS}};
    for (const Case& c : cases) {
        const std::string stream = reference(1) + run("x") + c.stream + run("y");
        WYRichTextBody* body = parsed(stream);
        const std::vector<WYRTObject> kids = children(top(body));
        // Reference, run, button, run: however many records a button has, it counts as one child
        // and sits at index 2.
        ASSERT_EQ(kids.size(), 4UL);
        const WYButton button(kids[2]);
        EXPECT_EQ(button.GetActionType(), c.kind);
        EXPECT_EQ(writeBack(body), stream);
        EXPECT_EQ(written(button), c.stream);
        WYFormula got;
        // Script and action buttons do store a formula in their second begin record, but
        // GetFormula must refuse it, since it is not the button's action.
        EXPECT_EQ(button.GetFormula(&got), c.kind == WYACTIONTYPE_FORMULA ? 0UL : 0xC0000023UL);
    }
    // Two 0xFFA9 type-3 records make two buttons.
    const std::string two = reference(1) + hotspotBegin(0xFFA9, 3, 0x10010009, "a") + buttonRecord("1") +
                            hotspotEnd(0xAA) + hotspotBegin(0xFFA9, 3, 0x10010009, "b") + buttonRecord("2") +
                            hotspotEnd(0xAA);
    WYRichTextBody* body = parsed(two);
    // With no 0xFFAD record in front, the second 0xFFA9 record starts a button of its own instead
    // of being taken as the fallback of the first.
    EXPECT_EQ(types(children(top(body))),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_REFERENCE, WYRTTYPE_BUTTON, WYRTTYPE_BUTTON}));
    EXPECT_EQ(writeBack(body), two);
}

// The change must rewrite the records around the label. The 0xFFAD record and the fallback become
// one 0xFFA9 record, and the end record goes from 0xAE to 0xAA to match it.
TEST_F(ButtonTest, SettingAFormulaMakesAFormulaButton) {
    const std::string actions = hotspotBegin(0xFFAD, 3, 0x10010088, le16(0x10) + "acts") +
                                hotspotBegin(0xFFA9, 3, 0x10010018, "fallback") + buttonRecord("A") + hotspotEnd(0xAE);
    WYRichTextBody* body = parsed(reference(1) + actions);
    WYButton button(children(top(body)).back());
    const WYFormula formula("2");
    ASSERT_EQ(button.SetFormula(formula), 0UL);
    EXPECT_EQ(button.GetActionType(), WYACTIONTYPE_FORMULA);
    WYFormula got;
    ASSERT_EQ(button.GetFormula(&got), 0UL);
    EXPECT_EQ(std::string(got.GetCode(), got.GetCodeLength()), std::string(formula.GetCode(), formula.GetCodeLength()));
    std::string begin = hotspotBegin(0xFFA9, 3, 0x10010009, std::string(formula.GetCode(), formula.GetCodeLength()));
    // Only the begin record is new, so only its pad becomes zero. The label record is expected
    // with its stored pad byte, because the change must not touch it.
    if (formula.GetCodeLength() % 2) begin.back() = '\0';
    EXPECT_EQ(writeBack(body), reference(1) + begin + buttonRecord("A") + hotspotEnd(0xAA));
    EXPECT_EQ(button.SetFormula(WYFormula()), 0xC0000017UL);
}

// The width is kept in twips and converted on reading, so changing the units leaves the stored
// value alone: 2880 twips are 2 inches (1440 each) or 5.08 cm. The cases run in order, and the
// last one leaves the button in centimeters for the next step.
TEST_F(ButtonTest, LabelWidthUnitsAndWrapping) {
    WYButton button(WYString("Go"), WYFormula("1"));
    struct Case {
        WYUNITS units;
        double width;
    } cases[] = {{WYUNITS_INCHES, 2.0}, {WYUNITS_TWIPS, 2880.0}, {WYUNITS_CENTIMETERS, 5.08}};
    for (const Case& c : cases) {
        ASSERT_EQ(button.SetUnits(c.units), 0UL);
        EXPECT_NEAR(button.GetWidth(), c.width, 1e-9);
    }
    // Still in centimeters: 1 / 2.54 * 1440 is 566.93 twips, and the fraction is cut off rather
    // than rounded, which gives 566.
    ASSERT_EQ(button.SetWidth(1.0), 0UL);
    ASSERT_EQ(button.SetUnits(WYUNITS_TWIPS), 0UL);
    EXPECT_DOUBLE_EQ(button.GetWidth(), 566.0);
    EXPECT_EQ(button.SetWidth(-1.0), 0xC0000019UL);
    // The record holds the width in a 16-bit word, so 65536 twips is the first value too large.
    // After both refusals the old width must still be there.
    EXPECT_EQ(button.SetWidth(65536.0), 0xC0000019UL);
    EXPECT_DOUBLE_EQ(button.GetWidth(), 566.0);

    // A new button wraps although its flags word is written as 0, so wrapping is the state without
    // a flag.
    EXPECT_TRUE(button.GetWrapText());
    // The argument is not a plain truth value: 2 turns wrapping off although it is not zero.
    ASSERT_EQ(button.SetWrapText(2), 0UL);
    EXPECT_FALSE(button.GetWrapText());
    ASSERT_EQ(button.SetWrapText(1), 0UL);
    EXPECT_TRUE(button.GetWrapText());

    ASSERT_EQ(button.SetLabel(WYString("A longer label")), 0UL);
    EXPECT_EQ(buttonText(button.GetLabel()), "A longer label");
    // The setter answers an empty label with a status other than the constructor's 0xC0000019, and
    // the old label stays.
    EXPECT_EQ(button.SetLabel(WYString("")), 0xC0000017UL);
    EXPECT_EQ(buttonText(button.GetLabel()), "A longer label");

    // Without a body the status is the value; throw-all mode throws it.
    EXPECT_EQ(WYButton().GetWidth(), 3221225502.0);
    // The cast compares the status as 32 unsigned bits; its top bit is set, so a signed result
    // would otherwise read as negative.
    EXPECT_EQ(static_cast<std::uint32_t>(WYButton().GetWrapText()), 0xC000001EU);
    {
        // The inner block limits throw-all mode to these two calls. After it, SetLabel on an empty
        // button is again expected to return its status.
        ThrowAll all;
        EXPECT_EQ(thrown([] { WYButton().GetWidth(); }), 0xC000001EUL);
        EXPECT_EQ(thrown([] { WYButton().GetWrapText(); }), 0xC000001EUL);
    }
    EXPECT_EQ(WYButton().SetLabel(WYString("x")), 0xC000001EUL);
    WYRichTextBody* body = parsed(reference(1) + run("x"));
    // The last child is the text run, and an object of another kind is refused at construction.
    EXPECT_EQ(thrown([&] { WYButton b(children(top(body)).back()); }), 0xC0000021UL);
}

// ---- Scripts, simple actions and the label's font ------------------------------------------------------------

namespace {

// A record as the library writes it: a pad byte after an odd length is zero.
std::string written0(std::string r, std::size_t length) {
    // The length counts the header and leaves out the pad. A label record for "B" is 16 + 1 = 17
    // bytes, so its 18th byte is the pad and becomes zero; for "Go" it is 18, and the last byte is
    // text that must not be overwritten.
    if (length % 2) r.back() = '\0';
    return r;
}

// Twelve bytes precede the data, so the parity of the data decides the pad: "Sub Click" gives 12 +
// 9 = 21 and is padded.
std::string beginWritten(unsigned signature, std::uint32_t flags, const std::string& data) {
    return written0(hotspotBegin(signature, 3, flags, data), 12 + data.size());
}

// The code follows a 4-byte header and 12 zero bytes. "CODE!" makes 21 bytes and a pad, "CODE"
// makes 20 and none.
std::string actionWritten(const std::string& code) {
    return written0(record(0xFFB1, zeros(12) + code), 16 + code.size());
}

// The second begin record that the library adds to a new script or action button. The text must
// equal the library's own character for character, since its compiled code is compared byte by
// byte.
std::string fallbackWritten() {
    const WYFormula fallback("@Prompt([OK];\"New Button\";\"Need a newer version of Pendrel to execute this button.\")");
    return beginWritten(0xFFA9, 0x10010018, std::string(fallback.GetCode(), fallback.GetCodeLength()));
}

std::string labelWritten(const std::string& label) { return written0(buttonRecord(label), 16 + label.size()); }

// The explicit length is needed because the bytes contain zeros; read as a C string, the list
// would end after four bytes. The first 8 bytes are the data expected for a button with the first
// action alone.
const std::string kActionList = std::string("\x81\x02\x88\x06\0\0\0\0\x8A\x06\0\0\0\0", 14);

// The order of the two appends must match kActionList, which is compared as one run of bytes.
WYSimpleActions twoActions() {
    WYSimpleActions actions;
    actions.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88));
    actions.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_8A));
    return actions;
}

}  // namespace

// Each case is checked twice, as a new button against hand-built records and as the same records
// parsed back, so that an error shared by writer and parser does not pass unseen.
TEST_F(ButtonTest, NewScriptAndSimpleActionButtonsRoundTrip) {
    struct Case {
        const char* name;
        WYButton button;
        std::string records;
    } cases[] = {
        {"ScriptWithCode", WYButton(WYString("Run"), WYMivoraScript(WYString("Sub Click"), "CODE!", 5)),
         beginWritten(0xFFAD, 0x10010108, "Sub Click") + actionWritten("CODE!") + fallbackWritten() +
             labelWritten("Run") + hotspotEnd(0xAA)},
        {"ScriptCodeOnly", WYButton(WYString("Run"), WYMivoraScript("CODE", 4)),
         beginWritten(0xFFAD, 0x10010108, "") + actionWritten("CODE") + fallbackWritten() + labelWritten("Run") +
             hotspotEnd(0xAA)},
        {"OneAction", WYButton(WYString("Act"), WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88)),
         beginWritten(0xFFAD, 0x10010088, le16(0x10) + kActionList.substr(0, 8)) + fallbackWritten() +
             labelWritten("Act") + hotspotEnd(0xAA)},
        {"TwoActions", WYButton(WYString("Act"), twoActions()),
         beginWritten(0xFFAD, 0x10010088, le16(0x10) + kActionList) + fallbackWritten() + labelWritten("Act") +
             hotspotEnd(0xAA)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.button), c.records);
        // Parsed back, the button gives its action and writes the same bytes.
        const std::string stream = reference(1) + c.records;
        WYRichTextBody* body = parsed(stream);
        EXPECT_EQ(writeBack(body), stream);
        const WYButton read(children(top(body)).back());
        EXPECT_EQ(read.GetActionType(), c.button.GetActionType());
        WYMivoraScript script;
        WYSimpleActions actions;
        if (read.GetActionType() == WYACTIONTYPE_SCRIPT) {
            ASSERT_EQ(read.GetMivoraScript(&script), 0UL);
            WYMivoraScript made;
            ASSERT_EQ(c.button.GetMivoraScript(&made), 0UL);
            EXPECT_EQ(script.HasSource(), made.HasSource());
            // A script made from object code alone has no source; its begin record is written with
            // empty data and must not come back as an empty source.
            if (made.HasSource()) {
                EXPECT_EQ(buttonText(script.GetSource()), buttonText(made.GetSource()));
            }
            EXPECT_EQ(std::string(script.GetObjectCode(), script.GetObjectCodeLength()),
                      std::string(made.GetObjectCode(), made.GetObjectCodeLength()));
            EXPECT_EQ(read.GetSimpleActions(&actions), 0xC0000023UL);
        } else {
            ASSERT_EQ(read.GetSimpleActions(&actions), 0UL);
            // The expected count hangs on the case's name, so renaming "OneAction" or adding a
            // case with another number of actions means changing this line too.
            EXPECT_EQ(actions.GetCount(), std::string(c.name) == "OneAction" ? 1UL : 2UL);
            EXPECT_EQ(actions[0].GetSimpleActionType(), WYSIMPLEACTIONTYPE_PLAIN_88);
            EXPECT_EQ(read.GetMivoraScript(&script), 0xC0000023UL);
        }
        WYFormula formula;
        // None of the cases is a formula button, so the fallback must not be handed out as a
        // formula here either.
        EXPECT_EQ(read.GetFormula(&formula), 0xC0000023UL);
    }
    EXPECT_EQ(thrown([] { WYButton(WYString(""), WYMivoraScript(WYString("s"))); }), 0xC0000019UL);
    // A missing action gives a different status from a missing label, unlike the formula
    // constructor, which uses one for both.
    EXPECT_EQ(thrown([] { WYButton(WYString("x"), WYMivoraScript()); }), 0xC0000017UL);
    EXPECT_EQ(thrown([] { WYButton(WYString("x"), WYSimpleAction()); }), 0xC0000017UL);
}

// Each change of kind adds or drops the action record and the second begin record, in stream
// order; a refused change leaves the button as it was.
TEST_F(ButtonTest, ChangingTheKindFollowsItsRecords) {
    const WYFormula formula("1");
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    const std::string formulaRecords = beginWritten(0xFFA9, 0x10010009, code) + labelWritten("B") + hotspotEnd(0xAA);
    const std::string actionRecords = beginWritten(0xFFAD, 0x10010088, le16(0x10) + kActionList) + fallbackWritten() +
                                      labelWritten("B") + hotspotEnd(0xAA);
    const std::string scriptRecords = beginWritten(0xFFAD, 0x10010108, "S") + actionWritten("C") + fallbackWritten() +
                                      labelWritten("B") + hotspotEnd(0xAA);
    const WYMivoraScript script(WYString("S"), "C", 1);

    // One button passes through all the steps, each starting from the kind the step before left.
    // The six steps cover each change between two of the three kinds, so their order matters.
    WYButton button(WYString("B"), formula);
    struct Step {
        const char* name;
        std::function<unsigned long()> change;
        // A reference to the strings above: they must stay alive and unchanged while the steps
        // run.
        const std::string& records;
    } steps[] = {
        {"FormulaToActions", [&] { return button.SetSimpleActions(twoActions()); }, actionRecords},
        {"ActionsToScript", [&] { return button.SetMivoraScript(script); }, scriptRecords},
        {"ScriptToFormula", [&] { return button.SetFormula(formula); }, formulaRecords},
        {"FormulaToScript", [&] { return button.SetMivoraScript(script); }, scriptRecords},
        {"ScriptToActions", [&] { return button.SetSimpleActions(twoActions()); }, actionRecords},
        {"ActionsToFormula", [&] { return button.SetFormula(formula); }, formulaRecords},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(s.change(), 0UL);
        EXPECT_EQ(written(button), s.records);
    }
    // Back to a script first, so the refusals below have an action record and a fallback that a
    // half-done change could damage.
    ASSERT_EQ(button.SetMivoraScript(script), 0UL);
    EXPECT_EQ(button.SetMivoraScript(WYMivoraScript()), 0xC0000017UL);
    EXPECT_EQ(button.SetSimpleAction(WYSimpleAction()), 0xC0000017UL);
    // 0xFFF0 bytes of code and the 16 bytes before them make 65536, one more than the record's
    // 16-bit length can hold, so the size must be checked before anything is replaced.
    const std::string big(0xFFF0, 'c');
    EXPECT_EQ(button.SetMivoraScript(WYMivoraScript(big.data(), static_cast<unsigned long>(big.size()))),
              0xC0000019UL);
    EXPECT_EQ(written(button), scriptRecords);
}

// Damage is reported when the action is asked for, not by losing the button: it still parses as
// one and writes its records back unchanged. The begin record's flags still decide the kind, so
// the getter of the other kind answers 0xC0000023 in each case.
TEST_F(ButtonTest, DamagedStoredActionsAreReported) {
    struct Case {
        const char* name;
        std::string records;
        unsigned long script;
        unsigned long actions;
    } cases[] = {
        // The script's begin record carries the other signature.
        {"ScriptUnderFFA9", hotspotBegin(0xFFA9, 3, 0x10010108, "src") + buttonRecord("S") + hotspotEnd(0xAA),
         0xC000001EUL, 0xC0000023UL},
        // The action record is shorter than its fixed part.
        {"ShortActionRecord",
         hotspotBegin(0xFFAD, 3, 0x10010108, "src") + record(0xFFB1, zeros(4)) +
             hotspotBegin(0xFFA9, 3, 0x10010018, "f") + buttonRecord("S") + hotspotEnd(0xAA),
         0xC0000024UL, 0xC0000023UL},
        // Simple-action data without the mark word.
        {"NoMarkWord",
         hotspotBegin(0xFFAD, 3, 0x10010088, "x") + hotspotBegin(0xFFA9, 3, 0x10010018, "f") + buttonRecord("A") +
             hotspotEnd(0xAA),
         0xC0000023UL, 0xC0000024UL},
        // An action record of a kind that no simple action has.
        {"UnknownAction",
         hotspotBegin(0xFFAD, 3, 0x10010088, le16(0x10) + "\x81\x02\x89\x02") + hotspotBegin(0xFFA9, 3, 0x10010018, "f") +
             buttonRecord("A") + hotspotEnd(0xAA),
         0xC0000023UL, 0xC000009CUL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = reference(1) + c.records;
        WYRichTextBody* body = parsed(stream);
        const WYButton button(children(top(body)).back());
        WYMivoraScript script;
        WYSimpleActions actions;
        EXPECT_EQ(button.GetMivoraScript(&script), c.script);
        EXPECT_EQ(button.GetSimpleActions(&actions), c.actions);
        EXPECT_EQ(writeBack(body), stream);
    }
}

TEST_F(ButtonTest, LabelFontStyleIsKeptAndRegistered) {
    WYButton button(WYString("Go"), WYFormula("1"));
    EXPECT_EQ(button.GetLabelFontStyle().GetFontID(), 0x0A000001UL);
    WYFontStyle bold;
    ASSERT_EQ(bold.SetDefaults(), 0UL);
    ASSERT_EQ(bold.SetAttributes(WYFONTATTRIB_BOLD), 0UL);
    ASSERT_EQ(button.SetLabelFontStyle(bold), 0UL);
    EXPECT_EQ(button.GetLabelFontStyle().GetFontID(), bold.GetFontID());
    std::string label = labelWritten("Go");
    // The font ID sits at byte 12 of the label record, after the 4-byte header and four 16-bit
    // words.
    label.replace(12, 4, le32(bold.GetFontID()));
    const std::string withBold = written(button);
    // Counted from the end, so the length of the formula record does not matter: the last 2 bytes
    // are the end record, and the label record lies just before them.
    EXPECT_EQ(withBold.substr(withBold.size() - label.size() - 2, label.size()), label);
    EXPECT_EQ(button.SetLabelFontStyle(WYFontStyle()), 0xC0000017UL);
    EXPECT_EQ(thrown([] { WYButton().GetLabelFontStyle(); }), 0xC000001EUL);
    // Without a body this setter throws even outside throw-all mode, while an empty style given to
    // a real button comes back as a returned status.
    EXPECT_EQ(thrown([] { WYButton().SetLabelFontStyle(WYFontStyle()); }), 0xC000001EUL);

    // A stored button names a face of the note's font table.
    const std::string stored = reference(1) + hotspotBegin(0xFFA9, 3, 0x10010009, "a") +
                               record(0xFFAB, le16(0) + le16(2880) + le16(0) + le16(5) + le32(0x0A000005) + "L") +
                               hotspotEnd(0xAA);
    // Face number 5 in the table is the low byte of the label's font ID 0x0A000005; that is how
    // the stored button finds its face name.
    WYNote source = noteWith({{"$Fonts", fontsValue({face(5, 0x20, "Garamond")})}, {"Body", le16(TYPE_COMPOSITE) + stored}});
    const WYButton read(children(top(richTextOf(source))).back());
    EXPECT_EQ(buttonText(WYString(read.GetLabelFontStyle().GetFaceName())), "Garamond");

    // Placed in a note without that face, the face is entered in its font table and the
    // button record names it there.
    WYNote target = noteWith({{"Body", le16(TYPE_COMPOSITE) + reference(1) + run("x")}});
    WYRichTextBody* body = richTextOf(target);
    WYRTObject placed;
    ASSERT_EQ(top(body).Append(read, &placed), 0UL);
    const WYButton copy(placed);
    EXPECT_EQ(buttonText(WYString(copy.GetLabelFontStyle().GetFaceName())), "Garamond");
    WYFontTable table;
    // The call must succeed although the target was built from a Body item alone, with no $Fonts.
    ASSERT_EQ(noteBody(target)->GetFontTable(&table), 0UL);
    const std::string all = writeBack(body);
    const unsigned long id = copy.GetLabelFontStyle().GetFontID();
    // In a label record the font ID is directly followed by the label, so finding the ID with "L"
    // behind it shows that the written record uses the number the copy reports, which need not be
    // the source note's 5.
    EXPECT_NE(all.find(le32(static_cast<std::uint32_t>(id)) + "L"), std::string::npos);
}

// A button is made only from a button: other kinds and empty objects are refused, and a copy
// into a button body from another kind too.
TEST_F(ButtonTest, ButtonsComeOnlyFromButtons) {
    // A popup is a hotspot too, but of type 1 where buttons have type 3. The length 4 keeps the
    // zero byte that ends its text.
    WYRichTextBody* body = parsed(reference(1) + hotspotBegin(0xFFAD, 1, 0x00010005, std::string("pop\0", 4)) +
                                  run("t") + hotspotEnd(0xAE));
    const WYRTObject popup = children(top(body)).back();
    EXPECT_EQ(thrown([&] { WYButton b(popup); }), 0xC0000021UL);
    // Braces are needed here: with parentheses this would declare a function named b and construct
    // nothing.
    EXPECT_EQ(thrown([] { WYButton b{WYRTObject()}; }), 0xC000001EUL);
    WYButton button(WYString("B"), WYFormula("1"));
    // Copying between bodies goes past the WYButton constructor, so the body has to refuse the
    // other kind itself and keep its records.
    EXPECT_EQ(wy::RTAccess::Body(button)->CopyFrom(wy::RTAccess::Body(popup), WYRTCOPYOPTIONS_DEEP), 0xC0000006UL);
    EXPECT_EQ(written(button), beginWritten(0xFFA9, 0x10010009, std::string(WYFormula("1").GetCode(), WYFormula("1").GetCodeLength())) +
                                   labelWritten("B") + hotspotEnd(0xAA));
}

// The rich text makes buttons of every kind at a cursor (none: at the end); without a body it
// refuses, and a failing button leaves the text as it was.
TEST_F(ButtonTest, RichTextMakesButtonsOfEveryKind) {
    WYRichText rt(WYString("x"));
    WYButton script;
    WYButton one;
    WYButton many;
    ASSERT_EQ(rt.CreateButton(WYString("S"), WYMivoraScript("CODE", 4), nullptr, &script), 0UL);
    ASSERT_EQ(rt.CreateButton(WYString("A"), WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88), nullptr, &one), 0UL);
    WYRTCursor start;
    ASSERT_EQ(rt.GetCursor(&start), 0UL);
    // The first two buttons went to the end, after the text; this one goes in at the start, so it
    // must come first although it was made last.
    ASSERT_EQ(rt.CreateButton(WYString("M"), twoActions(), &start, &many), 0UL);
    EXPECT_EQ(script.GetActionType(), WYACTIONTYPE_SCRIPT);
    EXPECT_EQ(one.GetActionType(), WYACTIONTYPE_SIMPLE_ACTIONS);
    EXPECT_EQ(many.GetActionType(), WYACTIONTYPE_SIMPLE_ACTIONS);
    // A fresh cursor searches from the start of the text, so finding "M" first proves where the
    // third button was placed.
    WYRTCursor at;
    ASSERT_EQ(rt.GetCursor(&at), 0UL);
    WYRTObject found;
    ASSERT_EQ(at.GotoFirst(WYRTTYPE_BUTTON, &found), 0UL);
    EXPECT_EQ(WYButton(found).GetLabel().GetBuf(), std::string("M"));

    WYRTContainer top;
    ASSERT_EQ(rt.GetRichTextBody()->GetTopContainer(&top), 0UL);
    // The size taken before the failing call shows whether a refused button left any records
    // behind.
    const unsigned long size = rt.GetValueSize();
    EXPECT_EQ(top.CreateButton(WYString("x"), WYSimpleAction(), nullptr, nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(rt.GetValueSize(), size);

    WYRichText none;
    EXPECT_EQ(none.CreateButton(WYString("S"), WYMivoraScript("CODE", 4), nullptr, nullptr),
              WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(WYRTContainer().CreateButton(WYString("A"), twoActions(), nullptr, nullptr),
              WYERR_OBJECT_NOT_INITIALIZED);
}
