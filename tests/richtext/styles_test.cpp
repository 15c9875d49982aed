// Paragraph records and named styles: references that turn into formula references and back,
// paragraphs that may merge, hide-when records, style-name records (names, font ids, user names,
// flags) written back by the writer, and named styles as values.
#include "rtfixture.h"

#include <cstring>

using namespace rt;

namespace {

class StylesTest : public RichTextTest {
protected:
    static std::string bytesOf(const WYRTObject& o) {
        WYRTObjectBody* body = wy::RTAccess::Body(o);
        std::string out(body->GetSize(), '\0');
        EXPECT_EQ(body->Read(static_cast<unsigned long>(out.size()), &out[0], 0), 0UL);
        return out;
    }
    // The style-name record of a parsed stream (its first child).
    // A style-name record follows the definition it names.
    WYPABStyleName styleNameOf(const std::string& record) {
        return WYPABStyleName(children(top(parsed(definition(3) + record))).at(1));
    }
    static WYPABStyleName newStyleName(const char* name) {
        WYPABStyleName s;
        EXPECT_EQ(s.SetName(WYString(name)), 0UL);
        return s;
    }
};

}  // namespace

// ---- References ----------------------------------------------------------------------------------------------

TEST_F(StylesTest, ReferencesTurnIntoFormulaReferencesAndBack) {
    WYPABReference plain(5);
    ASSERT_EQ(plain.SetPABIDs(5, 5), 0UL);
    EXPECT_EQ(plain.GetType(), WYRTTYPE_PAB_REFERENCE);
    EXPECT_EQ(plain.GetPABID(), 5);
    ASSERT_EQ(plain.SetPABIDs(5, 7), 0UL);
    EXPECT_EQ(plain.GetType(), WYRTTYPE_PAB_FORMULA_REFERENCE);
    const WYPABFormulaReference formula(plain);
    EXPECT_EQ(formula.GetPABID(), 5);
    EXPECT_EQ(formula.GetFirstPABID(), 7);
    EXPECT_EQ(plain.GetPABID(), 7);  // the plain view reads the first id
    EXPECT_EQ(bytesOf(plain), formulaReference(7, 5));

    WYPABFormulaReference back(plain);
    ASSERT_EQ(back.SetPABIDs(9, 9), 0UL);
    EXPECT_EQ(back.GetType(), WYRTTYPE_PAB_REFERENCE);
    EXPECT_EQ(bytesOf(back), reference(9));

    WYPABFormulaReference none;
    ASSERT_EQ(none.SetPABID(4), 0UL);
    EXPECT_EQ(bytesOf(none), formulaReference(4, 4));
}

TEST_F(StylesTest, WhichParagraphsMayMergeWithThePreviousOne) {
    struct Case {
        std::string stream;
        std::vector<int> merge;
    };
    const std::string inCell = tableBegin() + cell(0, 0) + reference(1) + run("in") + tableEnd();
    const std::string noReference = tableBegin() + cell(0, 0) + run("in") + tableEnd();
    for (const Case& c : {
             // first of the rich text; second of plain text; first of a cell; after a cell's paragraph
             Case{reference(1) + run("a") + mark() + reference(1) + run("b") + inCell + mark() + reference(1) + run("c"),
                  {FALSE, TRUE, FALSE, TRUE}},
             // the previous reference lies before a table
             Case{reference(1) + run("a") + noReference + mark() + reference(1) + run("b"), {FALSE, FALSE}},
         }) {
        WYRTCursor cursor;
        ASSERT_EQ(top(parsed(c.stream)).GetCursor(&cursor), 0UL);
        std::vector<int> merge;
        WYRTObject found;
        for (unsigned long st = cursor.GotoFirst(WYRTTYPE_PAB_REFERENCE, &found); st == 0 && merge.size() < 10;
             st = cursor.GotoNext(WYRTTYPE_PAB_REFERENCE, &found))
            merge.push_back(WYPABReference(found).CanMergeWithPrevious());
        EXPECT_EQ(merge, c.merge);
        // and back: each jump moves on
        std::size_t back = 0;
        while (cursor.GotoPrevious(WYRTTYPE_PAB_REFERENCE, &found) == 0 && back < 10) ++back;
        EXPECT_EQ(back, c.merge.size() - 1);
    }
}

// ---- Hide-when records ---------------------------------------------------------------------------------------

TEST_F(StylesTest, HideWhenRecordsHoldCompiledFormulas) {
    const WYFormula formula("Subject = \"secret\"");
    const WYPABHide hide(3, formula);
    EXPECT_EQ(hide.GetPABID(), 3);
    EXPECT_EQ(hide.GetSize(), 16 + formula.GetCodeLength() + formula.GetCodeLength() % 2);
    WORD length = 0;
    std::memcpy(&length, bytesOf(hide).data() + 2, 2);
    EXPECT_EQ(length, 16 + formula.GetCodeLength());

    WYPABHide copy;
    ASSERT_EQ(copy.Copy(hide), 0UL);
    WYFormula got;
    ASSERT_EQ(copy.GetHideIfFormula(&got), 0UL);
    ASSERT_EQ(copy.SetHideIfFormula(got), 0UL);
    EXPECT_TRUE(copy == hide);
    EXPECT_FALSE(WYPABHide(3, WYFormula("Subject = \"other text\"")) == hide);

    EXPECT_EQ(thrown([] { WYPABHide().GetPABID(); }), WYERR_OBJECT_NOT_INITIALIZED);
    // A record shorter than its header is refused with the item.
    unsigned long status = 0;
    parsed(definition(2) + record(0xFFBB, le16(2) + zeros(2)) + run("x"), &status);
    EXPECT_EQ(status, WYERR_CORRUPT);
}

// ---- Style-name records -------------------------------------------------------------------------------------

TEST_F(StylesTest, StyleNamesKeepAtMost35Bytes) {
    const std::string exact(35, 'e');
    EXPECT_STREQ(newStyleName(exact.c_str()).GetName(), exact.c_str());
    EXPECT_STREQ(newStyleName((exact + "XYZ").c_str()).GetName(), exact.c_str());
}

TEST_F(StylesTest, AFontStyleAddsItsIdToTheRecord) {
    WYPABStyleName s = newStyleName("Heading");
    const std::string plain = bytesOf(s);
    ASSERT_EQ(s.SetFontStyle(WYFontStyle(0x0C000104, static_cast<const WYFontTable*>(nullptr))), 0UL);
    EXPECT_TRUE(s.HasFontStyle());
    const std::string withFont = bytesOf(s);
    EXPECT_EQ(withFont.size(), plain.size() + 4);
    EXPECT_EQ(uint8_t(withFont[1]), plain.size() + 4);
    EXPECT_EQ(withFont.substr(plain.size()), le32(0x0C000104));
    EXPECT_EQ(withFont[2] & 1, 1);
    ASSERT_EQ(s.SetFontStyle(WYFontStyle()), 0UL);
    EXPECT_FALSE(s.HasFontStyle());
    EXPECT_EQ(bytesOf(s), plain);
}

// A record with a user name keeps it when its font id comes and goes, and the writer writes
// what the record became.
TEST_F(StylesTest, AUserNameSurvivesFontChanges) {
    const std::string stream = definition(3) + styleName(3, "Mine", 4, 0, "CN=Alice") + run("x");
    WYRichTextBody* body = parsed(stream);
    WYPABStyleName s(children(top(body)).at(1));
    EXPECT_EQ(s.GetIsAvailableToAllDocuments(), 4);
    EXPECT_EQ(s.SetIsAvailableToAllDocuments(FALSE), WYERR_NOT_IMPLEMENTED);
    EXPECT_EQ(s.GetIsAvailableToAllDocuments(), 4);
    // A rewritten record of odd length gets a zero pad byte.
    const auto rewritten = [](std::string record) {
        if (uint8_t(record[1]) % 2) record.back() = '\0';
        return record;
    };
    ASSERT_EQ(s.SetFontStyle(WYFontStyle(0x0A000001, static_cast<const WYFontTable*>(nullptr))), 0UL);
    EXPECT_STREQ(s.GetUserNameA(), "CN=Alice");
    EXPECT_EQ(writeBack(body), definition(3) + rewritten(styleName(3, "Mine", 5, 0x0A000001, "CN=Alice")) + run("x"));
    ASSERT_EQ(s.SetFontStyle(WYFontStyle()), 0UL);
    EXPECT_STREQ(s.GetUserNameA(), "CN=Alice");
    EXPECT_EQ(writeBack(body), definition(3) + rewritten(styleName(3, "Mine", 4, 0, "CN=Alice")) + run("x"));

    // A record whose length would not fit the byte header is refused.
    const std::string longUser(205, 'u');  // 252 bytes; 256 with a font id
    WYPABStyleName big = styleNameOf(styleName(3, "Big", 4, 0, longUser));
    EXPECT_EQ(big.SetFontStyle(WYFontStyle(0x0A000001, static_cast<const WYFontTable*>(nullptr))),
              WYERR_INVALID_PARAMETER);
    EXPECT_FALSE(big.HasFontStyle());
}

TEST_F(StylesTest, StyleNameFlagsAndEquality) {
    WYPABStyleName s = styleNameOf(styleName(3, "Cycled", 2));
    EXPECT_EQ(s.IsOnCycleList(), 2);
    ASSERT_EQ(s.RemoveFromCycleList(), 0UL);
    EXPECT_EQ(s.IsOnCycleList(), 0);
    const WYPABStyleName alice = styleNameOf(styleName(3, "Same", 4, 0, "CN=Alice"));
    const WYPABStyleName bob = styleNameOf(styleName(3, "Same", 4, 0, "CN=Bob"));
    EXPECT_TRUE(alice == bob);
    const WYPABStyleName other = styleNameOf(styleName(3, "Different", 4, 0, "CN=Bob"));
    EXPECT_FALSE(alice == other);
}

// ---- Named styles -------------------------------------------------------------------------------------------

TEST_F(StylesTest, NamedStylesCarryNameFontAndCycleButNoFormula) {
    WYParagraphStyle hidden;
    ASSERT_EQ(hidden.SetDefaults(), 0UL);
    ASSERT_EQ(hidden.SetHideIfFormula(WYFormula("1")), 0UL);
    ASSERT_EQ(hidden.SetAlignment(2), 0UL);

    WYNamedStyle named(WYString("Title"), hidden);
    EXPECT_TRUE(named.IsNamed());
    EXPECT_EQ(named.GetAlignment(), 2);
    WYFormula f;
    EXPECT_EQ(named.GetHideIfFormula(&f), WYWARN_NOT_FOUND);
    CDPABDEFINITION d{};
    ASSERT_EQ(named.GetCDPABDefinition(&d), 0UL);
    EXPECT_EQ(d.Flags & PABFLAG_HIDE_IF, 0);
    EXPECT_EQ(named.SetHideIfFormula(WYFormula("1")), WYERR_INAPPROPRIATE);

    ASSERT_EQ(named.SetFontStyle(WYFontStyle(0x0E000001, static_cast<const WYFontTable*>(nullptr))), 0UL);
    ASSERT_EQ(named.AssignToCycleList(), 0UL);
    WYNamedStyle other(WYString("Other"));
    ASSERT_EQ(other.SetAlignment(3), 0UL);
    ASSERT_EQ(named.Redefine(other), 0UL);
    EXPECT_STREQ(named.GetName(), "Title");
    EXPECT_EQ(named.GetAlignment(), 3);
    EXPECT_TRUE(named.HasFontStyle());
    EXPECT_EQ(named.IsOnCycleList(), 2);

    ASSERT_EQ(named.Copy(hidden), 0UL);
    EXPECT_STREQ(named.GetName(), "Title");
    EXPECT_EQ(named.GetHideIfFormula(&f), WYWARN_NOT_FOUND);
}

TEST_F(StylesTest, NamedStyleEqualityAndAssignment) {
    WYNamedStyle a(WYString("Same")), b(WYString("Same"));
    EXPECT_TRUE(a == b);
    ASSERT_EQ(b.SetAlignment(1), 0UL);
    EXPECT_FALSE(a == b);
    WYParagraphStyle plain;
    ASSERT_EQ(plain.SetDefaults(), 0UL);
    EXPECT_FALSE(a == plain);
    EXPECT_FALSE(plain == a);

    EXPECT_EQ(thrown([&] { a = plain; }), WYERR_CONVERSION);
    a = WYParagraphStyle();
    EXPECT_TRUE(a.IsNull());

    // A null named style that is changed becomes a named style with a placeholder name.
    WYNamedStyle made;
    ASSERT_EQ(made.SetAlignment(1), 0UL);
    EXPECT_TRUE(made.IsNamed());
    EXPECT_STREQ(made.GetName(), "a");
    WYNamedStyle none;
    EXPECT_EQ(none.SetDefaults(), WYERR_OBJECT_NOT_INITIALIZED);
}
