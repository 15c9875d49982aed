// Buttons: a new formula button's records, buttons of every kind read and written back, the
// parser's rule for a button's second begin record, the formula and the kind changing to it,
// label, width in each unit and wrapping.
#include "rtfixture.h"
#include "rtkinds.h"

using namespace rt;

namespace {

std::string text(const WYString& s) { return wytest::bytesOf(s); }

std::string buttonRecord(const std::string& label, unsigned flags = 0, unsigned width = 2880) {
    return record(0xFFAB, le16(flags) + le16(width) + le16(0) + le16(5) + le32(0x0A000001) + label);
}

class ButtonTest : public RichTextTest {
protected:
    std::string written(const WYRTObject& object) { return writtenInRichText(object); }
};

}  // namespace

TEST_F(ButtonTest, ANewFormulaButtonWritesItsRecords) {
    const WYFormula formula("1");
    WYButton button(WYString("Press"), formula);
    EXPECT_EQ(button.GetActionType(), WYACTIONTYPE_FORMULA);
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    std::string begin = hotspotBegin(0xFFA9, 3, 0x10010009, code);
    if (code.size() % 2) begin.back() = '\0';
    std::string label = buttonRecord("Press");
    label.back() = '\0';  // the library pads with zero
    EXPECT_EQ(written(button), begin + label + hotspotEnd(0xAA));
    EXPECT_EQ(text(button.GetLabel()), "Press");

    EXPECT_EQ(thrown([&] { WYButton(WYString(""), formula); }), 0xC0000019UL);
    EXPECT_EQ(thrown([&] { WYButton(WYString("x"), WYFormula()); }), 0xC0000019UL);
}

TEST_F(ButtonTest, StoredButtonsOfEveryKindWriteBack) {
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
        ASSERT_EQ(kids.size(), 4UL);
        const WYButton button(kids[2]);
        EXPECT_EQ(button.GetActionType(), c.kind);
        EXPECT_EQ(writeBack(body), stream);
        EXPECT_EQ(written(button), c.stream);
        WYFormula got;
        EXPECT_EQ(button.GetFormula(&got), c.kind == WYACTIONTYPE_FORMULA ? 0UL : 0xC0000023UL);
    }
    // Two 0xFFA9 type-3 records make two buttons.
    const std::string two = reference(1) + hotspotBegin(0xFFA9, 3, 0x10010009, "a") + buttonRecord("1") +
                            hotspotEnd(0xAA) + hotspotBegin(0xFFA9, 3, 0x10010009, "b") + buttonRecord("2") +
                            hotspotEnd(0xAA);
    WYRichTextBody* body = parsed(two);
    EXPECT_EQ(types(children(top(body))),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_REFERENCE, WYRTTYPE_BUTTON, WYRTTYPE_BUTTON}));
    EXPECT_EQ(writeBack(body), two);
}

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
    if (formula.GetCodeLength() % 2) begin.back() = '\0';
    EXPECT_EQ(writeBack(body), reference(1) + begin + buttonRecord("A") + hotspotEnd(0xAA));
    EXPECT_EQ(button.SetFormula(WYFormula()), 0xC0000017UL);
}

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
    ASSERT_EQ(button.SetWidth(1.0), 0UL);
    ASSERT_EQ(button.SetUnits(WYUNITS_TWIPS), 0UL);
    EXPECT_DOUBLE_EQ(button.GetWidth(), 566.0);
    EXPECT_EQ(button.SetWidth(-1.0), 0xC0000019UL);
    EXPECT_EQ(button.SetWidth(65536.0), 0xC0000019UL);
    EXPECT_DOUBLE_EQ(button.GetWidth(), 566.0);

    EXPECT_TRUE(button.GetWrapText());
    ASSERT_EQ(button.SetWrapText(2), 0UL);
    EXPECT_FALSE(button.GetWrapText());
    ASSERT_EQ(button.SetWrapText(1), 0UL);
    EXPECT_TRUE(button.GetWrapText());

    ASSERT_EQ(button.SetLabel(WYString("A longer label")), 0UL);
    EXPECT_EQ(text(button.GetLabel()), "A longer label");
    EXPECT_EQ(button.SetLabel(WYString("")), 0xC0000017UL);
    EXPECT_EQ(text(button.GetLabel()), "A longer label");

    EXPECT_EQ(thrown([] { WYButton().GetWidth(); }), 0xC000001EUL);
    EXPECT_EQ(WYButton().SetLabel(WYString("x")), 0xC000001EUL);
    WYRichTextBody* body = parsed(reference(1) + run("x"));
    EXPECT_EQ(thrown([&] { WYButton b(children(top(body)).back()); }), 0xC0000021UL);
}
