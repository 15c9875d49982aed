// Form fields made, changed, saved and read back through the library: every kind of field with
// its attributes, keywords and names choices, the stored records byte for byte, field arrays,
// the field formulas a saved form hands the engine, and the refusals.
#include "rtfixture.h"
#include "rtkinds.h"

#include "wydocument.h"
#include "wyform.h"
#include "wyrtfield.h"
#include "wytext.h"

using namespace rt;

namespace {

// The status these tests expect when a record's own length words do not fit its bytes. Getters
// throw it and SetHelpDescription returns it.
constexpr unsigned long kRtInvalid = WYERR_RT_INVALID;

std::string formFieldText(const WYString& s) { return wytest::bytesOf(s); }

// Keeps the order and the empty entries of the list, so a list of "red", an empty string and
// "blue" gives three strings, not two.
std::vector<std::string> entries(const WYText& list) {
    std::vector<std::string> out;
    for (unsigned long i = 0; i < list.GetCount(); ++i) out.push_back(formFieldText(WYString(list[i])));
    return out;
}

// Formulas are compared by their code: the tests build the expected formula again from its text
// and compare both results. The length is passed to the string so that a zero byte inside the code
// does not cut it short, and a null formula gives an empty string instead of reading its code.
std::string code(const WYFormula& formula) {
    return formula.IsNull() ? std::string() : std::string(formula.GetCode(), formula.GetCodeLength());
}

class FormFieldsTest : public RichTextTest {
protected:
    // A stored form: "$TITLE" the name, "$Body" the record stream.
    NOTEID storeForm(const std::string& name, const std::string& stream) {
        // Each item value starts with its type as a little-endian word, followed by the contents,
        // so the stream goes in as a composite item exactly as the test spelled it.
        return wytest::storeNote(db_.GetDatabaseBody()->GetDatabaseHandle(), NOTE_CLASS_FORM,
                                 {{"$TITLE", 0, le16(TYPE_TEXT) + name}, {"$Body", 0, le16(TYPE_COMPOSITE) + stream}});
    }

    // The checks are EXPECT because a gtest ASSERT can only leave a function that returns void. A
    // failed open is recorded and the caller goes on with the handle as it is, so the first
    // failure reported is the one to read.
    WYForm openForm(NOTEID id) {
        WYForm form;
        EXPECT_EQ(db_.GetNote(id, &form), 0UL);
        EXPECT_EQ(form.Open(0), 0UL);
        return form;
    }

    // A new field of the kind placed in the form's rich text, as the form holds it.
    static WYFormField place(WYForm& form, const char* name, WYRTTYPE type) {
        // The field is made through the rich text but fetched again by name through the form, so
        // every use also checks that the form finds a field just placed in its body. Names must
        // therefore be unique within one form.
        WYRichText body;
        EXPECT_EQ(form.GetFormBody(&body), 0UL);
        EXPECT_EQ(body.CreateFormField(WYString(name), type, nullptr, nullptr), 0UL);
        WYFormField field;
        EXPECT_EQ(form.GetFormField(WYString(name), &field), 0UL);
        return field;
    }

    static WYFormField fieldOf(WYForm& form, const char* name) {
        WYFormField field;
        EXPECT_EQ(form.GetFormField(WYString(name), &field), 0UL);
        return field;
    }

    // Reads the item from the database by note ID, not through an open form, so it shows what Save
    // wrote and not what a handle still holds in memory.
    std::string storedBody(NOTEID id) {
        return wytest::readStoredValue(db_.GetDatabaseBody()->GetDatabaseHandle(), id, "$Body");
    }

    // A paragraph reference and one empty run: a body without fields, for tests that place their
    // own.
    const std::string emptyBody_ = reference(1) + run("");
};

}  // namespace

// Sets the same attributes on one field of each kind, saves, drops the handles by leaving the
// block, and reads everything back from a freshly opened form. Nothing checked in the second half
// can come from the objects that were set.
TEST_F(FormFieldsTest, EveryKindKeepsItsAttributesThroughSaveAndReopen) {
    const NOTEID id = storeForm("Order", emptyBody_);
    struct Kind {
        const char* name;
        WYRTTYPE type;
        bool list;  // a list type: multiple values and separators
    };
    // The order matters: after the reopen, all[i] is compared with kinds[i], which holds because
    // the fields come back in the order they were placed. A new kind also has to raise the
    // expected count of 8. Authors is marked false, so multiple values are not asked for there and
    // are expected to read FALSE.
    const Kind kinds[] = {{"Text", WYRTTYPE_TEXT_FIELD, true},      {"When", WYRTTYPE_DATETIME_FIELD, true},
                          {"Total", WYRTTYPE_NUMBER_FIELD, true},   {"Pick", WYRTTYPE_KEYWORDS_FIELD, true},
                          {"Notes", WYRTTYPE_RICH_TEXT_FIELD, false}, {"Who", WYRTTYPE_NAMES_FIELD, true},
                          {"Authors", WYRTTYPE_AUTHORS_FIELD, false}, {"Readers", WYRTTYPE_READERS_FIELD, true}};
    // The members are checked one by one after the reopen: 4 digits, format 1, and the bits 0x01
    // and 0x04 read as punctuated and percentage, with parentheses off. The four time members 1,
    // 2, 1, 3 come back as date format, time format, zone display and date-time display.
    NFMT nfmt{4, 1, 0x01 | 0x04, 0};
    TFMT tfmt{1, 2, 1, 3};
    {
        WYForm form = openForm(id);
        for (const Kind& k : kinds) {
            SCOPED_TRACE(k.name);
            WYFormField field = place(form, k.name, k.type);
            EXPECT_EQ(field.GetClassID(), WYCLASSID_WYFORMFIELD);
            if (k.list) field.SetAllowMultiValues(TRUE);
            field.SetComputeAfterValidation(TRUE);
            field.SetGiveDefaultFocus(TRUE);
            ASSERT_EQ(field.SetHelpDescription(WYString("Help for the field")), 0UL);
            ASSERT_EQ(field.SetSecurityFlags(0x1000), 0UL);
            // Both formats are set on every kind, not just on number and date fields, and the
            // second half expects them back from every kind: the record carries them whatever the
            // field's type is.
            ASSERT_EQ(field.SetNumberFormat(WYNumberFormat(nfmt)), 0UL);
            ASSERT_EQ(field.SetDatetimeFormat(WYDatetimeFormat(tfmt)), 0UL);
            ASSERT_EQ(field.SetValueFormula(WYFormula("\"default\"")), 0UL);
            ASSERT_EQ(field.SetInputTranslationFormula(WYFormula("@Trim(Text)")), 0UL);
            ASSERT_EQ(field.SetInputValidationFormula(WYFormula("@True")), 0UL);
            ASSERT_EQ(field.SetHTMLAttributesFormula(WYFormula("\"class=x\"")), 0UL);
            if (k.list) {
                ASSERT_EQ(field.SetDisplayValueSeparator(4), 0UL);
                ASSERT_EQ(field.SetInputValueSeparators(0x02 | 0x04), 0UL);
            }
        }
        WYKeywordsField pick(fieldOf(form, "Pick"));
        WYText choices;
        // The empty entry in the middle is deliberate: it has to come back as an entry of its own,
        // so the stored list cannot treat a zero length as the end.
        choices << WYString("red") << WYString("") << WYString("blue");
        ASSERT_EQ(pick.SetChoicesList(choices), 0UL);
        ASSERT_EQ(pick.SetInterfaceColumnCount(3), 0UL);
        ASSERT_EQ(pick.SetInterfaceFrameOption(WYKWFRAMEOPTION_STYLE2), 0UL);
        pick.SetRefreshFieldsOnChange(TRUE);
        pick.SetRefreshChoicesOnDocRefresh(TRUE);
        // A names handle made from the field just fetched works on the same field in the form.
        // What is set through it is saved with the form, with no step to put it back.
        WYNamesField who(fieldOf(form, "Who"));
        ASSERT_EQ(who.SetChoicesOption(WYNAMESCHOICES_KIND2), 0UL);
        ASSERT_EQ(who.SetChoicesViewDatabase(WYString("names.qsf")), 0UL);
        ASSERT_EQ(who.SetChoicesView(WYString("People")), 0UL);
        ASSERT_EQ(who.SetChoicesViewColumnNumber(2), 0UL);
        who.SetLookUpNames(TRUE);
        who.SetDontDisplayHelperButton(TRUE);
        who.SetAllowValuesNotInList(TRUE);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    WYForm form = openForm(id);
    WYFormFieldArray all;
    // WYRTTYPE_FORM_FIELD as the filter matches every kind of field, while a specific type such as
    // WYRTTYPE_NAMES_FIELD below narrows the result.
    ASSERT_EQ(form.GetFormFields(&all, WYRTTYPE_FORM_FIELD), 0UL);
    ASSERT_EQ(all.GetCount(), 8UL);
    for (unsigned long i = 0; i < all.GetCount(); ++i) {
        const Kind& k = kinds[i];
        SCOPED_TRACE(k.name);
        WYFormField field = all[i];
        EXPECT_EQ(formFieldText(field.GetName()), k.name);
        // Allowing values not in the list (Who) makes a field single-valued on save.
        EXPECT_EQ(field.GetAllowMultiValues(), k.list && k.type != WYRTTYPE_NAMES_FIELD ? TRUE : FALSE);
        EXPECT_EQ(field.GetComputeOption(), WYCOMPUTEOPTION_EDITABLE);
        EXPECT_EQ(field.GetComputeAfterValidation(), TRUE);
        EXPECT_EQ(field.GetGiveDefaultFocus(), TRUE);
        EXPECT_EQ(formFieldText(field.GetHelpDescription()), "Help for the field");
        EXPECT_EQ(field.GetSecurityFlags(), 0x1000);
        WYNumberFormat n = field.GetNumberFormat();
        EXPECT_EQ(n.GetDigits(), 4UL);
        EXPECT_EQ(n.GetFormat(), 1);
        EXPECT_TRUE(n.GetPunctuated() && n.GetPercentage() && !n.GetParentheses());
        WYDatetimeFormat t = field.GetDatetimeFormat();
        EXPECT_EQ(int(t.GetDateFormat()), 1);
        EXPECT_EQ(int(t.GetTimeFormat()), 2);
        EXPECT_EQ(int(t.GetTimeZoneDisplay()), 1);
        EXPECT_EQ(int(t.GetDatetimeDisplay()), 3);
        EXPECT_EQ(code(field.GetValueFormula()), code(WYFormula("\"default\"")));
        EXPECT_EQ(code(field.GetInputTranslationFormula()), code(WYFormula("@Trim(Text)")));
        EXPECT_EQ(code(field.GetInputValidationFormula()), code(WYFormula("@True")));
        EXPECT_EQ(code(field.GetHTMLAttributesFormula()), code(WYFormula("\"class=x\"")));
        // The loop above gave Pick the same separators as the other list kinds, 4 and 0x06, yet
        // they read 2 and 0x02 here. Who falls into neither branch, since it comes back
        // single-valued, and the two kinds marked false were not given separators at all.
        if (k.type == WYRTTYPE_KEYWORDS_FIELD) {
            // A keywords list shows and takes its values with separator 2.
            EXPECT_EQ(field.GetDisplayValueSeparator(), 2);
            EXPECT_EQ(field.GetInputValueSeparators(), 0x02);
        } else if (k.list && k.type != WYRTTYPE_NAMES_FIELD) {
            EXPECT_EQ(field.GetDisplayValueSeparator(), 4);
            // Normalisation on save adds the display separator's own input bit.
            EXPECT_EQ(field.GetInputValueSeparators(), 0x06);
        }
    }
    WYKeywordsField pick(fieldOf(form, "Pick"));
    EXPECT_EQ(pick.GetClassID(), WYCLASSID_WYKEYWORDSFIELD);
    EXPECT_EQ(entries(pick.GetChoicesList()), (std::vector<std::string>{"red", "", "blue"}));
    EXPECT_EQ(pick.GetChoicesOption(), WYKWCHOICES_LIST);
    EXPECT_EQ(pick.GetInterfaceColumnCount(), 3UL);
    EXPECT_EQ(pick.GetInterfaceFrameOption(), WYKWFRAMEOPTION_STYLE2);
    EXPECT_EQ(pick.GetRefreshFieldsOnChange(), TRUE);
    EXPECT_EQ(pick.GetRefreshChoicesOnDocRefresh(), TRUE);
    WYNamesField who(fieldOf(form, "Who"));
    EXPECT_EQ(who.GetChoicesOption(), WYNAMESCHOICES_KIND2);
    EXPECT_EQ(formFieldText(who.GetChoicesViewDatabase()), "names.qsf");
    EXPECT_EQ(formFieldText(who.GetChoicesView()), "People");
    EXPECT_EQ(who.GetChoicesViewColumnNumber(), 2UL);
    EXPECT_EQ(who.GetLookUpNames(), TRUE);
    EXPECT_EQ(who.GetDontDisplayHelperButton(), TRUE);
    EXPECT_EQ(who.GetAllowValuesNotInList(), TRUE);
    // The names kinds 47 and 48 come back as names fields.
    WYFormFieldArray names;
    ASSERT_EQ(form.GetFormFields(&names, WYRTTYPE_NAMES_FIELD), 0UL);
    // Who, Authors and Readers make the three.
    EXPECT_EQ(names.GetCount(), 3UL);
}

// The record is built by hand so that its layout is pinned independently of the library's own
// writer. Comparing whole bodies then catches a lost padding byte or an altered word that the
// getters would not show.
TEST_F(FormFieldsTest, AStoredFieldIsWrittenBackByteForByte) {
    // A field extension with view names and an HTML block, then a field record with every member
    // (formulas as plain bytes, which the library copies without reading them).
    const std::string ext = le16(0xFFB0) + le16(20 + 3 + 4 + 4 + 2) + le32(0x00010000) + le32(0x2) + le16(0) +
                            le16(3) + le16(4) + le16(7) + "abcview" + le16(2) + le16(0) + "hh";
    // The pieces have to match the length words of the record below: 3, 2 and 4 bytes of formulas,
    // a 5-byte name, a 4-byte description and 6 bytes of choices (a count of 1, a length of 2,
    // then "ok"). That makes 24 bytes, and with the 36-byte fixed part a record of 60.
    const std::string members = std::string("DEF") + "TR" + "VAL1" + "Field" + "desc" + (le16(1) + le16(2) + "ok");
    // Already normalised (a keywords list with separators 0x2002), so that saving changes nothing.
    const std::string rec = le16(0xFF8A) + le16(36 + unsigned(members.size())) + le16(0x028A) + le16(0x0501) +
                            le16(0x2002) + le32(0x00000002) + le32(0x02000000) + le32(0x0A000001) + le16(3) +
                            le16(2) + le16(0x7777) + le16(4) + le16(5) + le16(4) + le16(6) + members;
    // The extension is 33 bytes long: 20 fixed, 3 and 4 for the two names, 4 for the HTML block's
    // two words and 2 for its text. The zero byte after it brings the next record to an even
    // offset and is not counted in the extension's length. The field record has 60 bytes and needs
    // no such byte.
    const std::string stream = reference(1) + run("") + ext + '\0' + rec + run("");
    const NOTEID id = storeForm("Order", stream);
    const std::string before = storedBody(id);
    {
        WYForm form = openForm(id);
        WYFormField field = fieldOf(form, "Field");
        // Change and restore a member: the record is decoded, rewritten and encoded again.
        ASSERT_EQ(field.SetHelpDescription(WYString("other text")), 0UL);
        // "other text" is 6 bytes longer than "desc", so the choices stored behind the description
        // have to move out and back again. The record must end with the lengths and bytes it began
        // with.
        ASSERT_EQ(field.SetHelpDescription(WYString("desc")), 0UL);
        EXPECT_EQ(WYKeywordsField(field).GetLookUpNames(), TRUE);
        EXPECT_EQ(entries(WYKeywordsField(field).GetChoicesList()), std::vector<std::string>{"ok"});
        ASSERT_EQ(form.Save(0), 0UL);
    }
    EXPECT_EQ(storedBody(id), before);
}

TEST_F(FormFieldsTest, RefusalsLeaveTheRecordAsItWas) {
    const NOTEID id = storeForm("Order", emptyBody_);
    WYForm form = openForm(id);
    WYFormField number = place(form, "Total", WYRTTYPE_NUMBER_FIELD);
    WYFormField rich = place(form, "Body", WYRTTYPE_RICH_TEXT_FIELD);
    // A member that would pass the record's limit is refused before anything is written.
    ASSERT_EQ(number.SetHelpDescription(WYString("short")), 0UL);
    // Each formula holds 0x5800 = 22528 letters. Two of them take 45056 bytes, but a third would
    // bring the record to at least 67584, more than the 65535 its 16-bit length word can express.
    // That is why the first two calls succeed and the third is refused.
    const WYFormula big(("\"" + std::string(0x5800, 'a') + "\"").c_str());
    ASSERT_EQ(number.SetValueFormula(big), 0UL);
    ASSERT_EQ(number.SetInputTranslationFormula(big), 0UL);
    EXPECT_EQ(number.SetInputValidationFormula(big), WYERR_FIELD_TOO_LARGE);
    // After the refusal the members on both sides are read again: the description and the
    // translation formula are intact, and the validation formula is still unset, not partly
    // written.
    EXPECT_EQ(formFieldText(number.GetHelpDescription()), "short");
    EXPECT_TRUE(number.GetInputValidationFormula().IsNull());
    EXPECT_EQ(code(number.GetInputTranslationFormula()), code(big));
    // A null formula clears the member. Besides making room, this leaves the field without a value
    // formula, which the NO_COMPUTED_FORMULA checks further down depend on.
    ASSERT_EQ(number.SetValueFormula(WYFormula()), 0UL);
    ASSERT_EQ(number.SetInputTranslationFormula(WYFormula()), 0UL);

    EXPECT_EQ(number.SetSecurityFlags(0x0001), WYERR_INVALID_PARAMETER);
    // 0x0001 alone is an error, but next to 0x1000 it is just dropped: the call returns 0 and the
    // flags read 0x1000. A status of 0 does not mean that every bit was kept.
    EXPECT_EQ(number.SetSecurityFlags(0x1001), 0UL);
    EXPECT_EQ(number.GetSecurityFlags(), 0x1000);
    // This field has not been allowed multiple values, so the separator is accepted with status 0
    // but still reads 0. The first test allows multiple values before it sets separators, and
    // there the 4 is kept.
    EXPECT_EQ(number.SetDisplayValueSeparator(3), 0UL);
    EXPECT_EQ(number.GetDisplayValueSeparator(), 0);
    EXPECT_EQ(number.SetNumberFormat(WYNumberFormat(NFMT{16, 0, 0, 0})), WYERR_OUT_OF_RANGE);
    // The refused 16 digits leave the new field's own 2 in place.
    EXPECT_EQ(number.GetNumberFormat().GetDigits(), 2UL);
    EXPECT_EQ(rich.SetComputeOption(WYCOMPUTEOPTION_COMPUTED_WHEN_COMPOSED), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(number.SetComputeOption(WYCOMPUTEOPTION_COMPUTED_WHEN_COMPOSED), 0UL);
    EXPECT_EQ(number.GetComputeOption(), WYCOMPUTEOPTION_COMPUTED_WHEN_COMPOSED);
    // A computed field without a formula cannot be saved.
    EXPECT_EQ(number.Validate(), WYERR_NO_COMPUTED_FORMULA);
    // Save applies the same check as Validate and returns the same status, so one incomplete field
    // stops the whole form from being saved. Giving it the formula "1" is enough to pass.
    EXPECT_EQ(form.Save(0), WYERR_NO_COMPUTED_FORMULA);
    ASSERT_EQ(number.SetValueFormula(WYFormula("1")), 0UL);
    EXPECT_EQ(number.Validate(), 0UL);
    rich.SetAllowMultiValues(TRUE);  // nothing for rich text
    EXPECT_EQ(rich.GetAllowMultiValues(), FALSE);

    // Names: the rule, a name another field has, the current name.
    struct Case {
        const char* name;
        unsigned long status;
    } cases[] = {{"", WYERR_NULL_STRING},          {"1abc", WYERR_FIELD_NAME},
                 {"has space", WYERR_FIELD_NAME},  {"a-b", WYERR_FIELD_NAME},
                 {"Body", WYERR_FIELD_EXISTS},     {"Total", 0},
                 {"$Amount_1.x", 0},               {"abcdefghijklmnopqrstuvwxyz012345", 0},
                 {"abcdefghijklmnopqrstuvwxyz0123456", WYERR_OUT_OF_RANGE}};
    // The cases run in order on one field, and each success renames it. "Body" is refused because
    // the rich text field has that name, while "Total" is accepted because it is the field's own.
    // The length limit lies between the last two: 26 letters and 6 digits make 32 and pass, one
    // more makes 33 and fails. The refused name leaves the 32-character one, as checked after the
    // loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(number.SetName(WYString(c.name)), c.status);
    }
    EXPECT_EQ(formFieldText(number.GetName()), "abcdefghijklmnopqrstuvwxyz012345");

    // Keywords choices: a zero byte in an entry is refused, a formula is not a list.
    WYKeywordsField pick(place(form, "Pick", WYRTTYPE_KEYWORDS_FIELD));
    EXPECT_EQ(pick.GetChoicesOption(), WYKWCHOICES_LIST);
    EXPECT_EQ(pick.GetChoicesList().GetCount(), 0UL);
    EXPECT_EQ(pick.GetInterfaceColumnCount(), 1UL);
    EXPECT_EQ(pick.GetInterfaceFrameOption(), WYKWFRAMEOPTION_STYLE1);
    // Choices are either a list or a formula, and setting one replaces the other. The option
    // follows by itself, and asking for the form not in use throws its own status, here for the
    // list and below for the formula.
    ASSERT_EQ(pick.SetChoicesFormula(WYFormula("\"a\":\"b\"")), 0UL);
    EXPECT_EQ(pick.GetChoicesOption(), WYKWCHOICES_FORMULA);
    EXPECT_EQ(thrown([&] { pick.GetChoicesList(); }), WYERR_NO_CHOICES_LIST);
    WYText two;
    two << WYString("abc") << WYString("defgh");
    ASSERT_EQ(pick.SetChoicesList(two), 0UL);
    EXPECT_EQ(thrown([&] { pick.GetChoicesFormula(); }), WYERR_NO_CHOICES_FORMULA);
    EXPECT_EQ(pick.SetInterfaceColumnCount(9), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(pick.SetChoicesView(WYString(std::string(131, 'v').c_str())), WYERR_OUT_OF_RANGE);
    // The two settings are tied in both directions: allowing values outside the list moves the
    // interface to style 1, and choosing style 0 turns the allowance off again. Code that sets
    // both has to mind the order, because the later call wins.
    pick.SetAllowValuesNotInList(TRUE);
    EXPECT_EQ(pick.GetInterfaceOption(), WYKWINTERFACEOPTION_STYLE1);
    ASSERT_EQ(pick.SetInterfaceOption(WYKWINTERFACEOPTION_STYLE0), 0UL);
    EXPECT_EQ(pick.GetAllowValuesNotInList(), FALSE);
    // A keywords handle over a names field: its keywords-only operations are inappropriate.
    WYKeywordsField notKeywords(place(form, "Who", WYRTTYPE_NAMES_FIELD));
    EXPECT_EQ(thrown([&] { notKeywords.GetChoicesList(); }), WYERR_INAPPROPRIATE);
    // The keywords-only setters that return a status return it (thrown only in throw-all mode).
    const std::vector<std::function<unsigned long()>> setters = {
        [&] { return notKeywords.SetChoicesList(two); },
        [&] { return notKeywords.SetChoicesFormula(WYFormula("\"a\"")); },
        [&] { return notKeywords.SetInterfaceOption(WYKWINTERFACEOPTION_STYLE1); },
        [&] { return notKeywords.SetInterfaceFrameOption(WYKWFRAMEOPTION_STYLE2); },
        [&] { return notKeywords.SetInterfaceColumnCount(2); },
    };
    // Every setter runs twice: first it must return the status without throwing, then with
    // throw-all on it must throw the same status. The mode outlives the call, so it is switched
    // back in each round; otherwise the next setter's first check would meet an exception. The
    // checks are EXPECT, so a failed one does not leave the mode on.
    for (std::size_t i = 0; i < setters.size(); ++i) {
        unsigned long status = 0;
        EXPECT_EQ(thrown([&] { status = setters[i](); }), 0UL) << i;
        EXPECT_EQ(status, WYERR_INAPPROPRIATE) << i;
        WYSetThrowAllErrors(1);
        EXPECT_EQ(thrown([&] { setters[i](); }), WYERR_INAPPROPRIATE) << i;
        WYSetThrowAllErrors(0);
    }
    // Looking up names is not a keywords-only operation, so the same handle answers it without
    // throwing.
    EXPECT_EQ(notKeywords.GetLookUpNames(), FALSE);
    WYKeywordsField assigned;
    // Constructing a keywords handle from the names field was accepted above, but assigning the
    // same field as a plain WYRTObject checks the type and throws. The names constructor likewise
    // refuses the keywords type.
    EXPECT_EQ(thrown([&] { assigned = WYRTObject(notKeywords); }), WYERR_CONVERSION);
    EXPECT_EQ(thrown([&] { WYNamesField(WYString("N"), WYRTTYPE_KEYWORDS_FIELD); }), WYERR_CONVERSION);
    // An empty handle.
    WYFormField empty;
    // On an empty handle the getter has no way to return a status and throws it, while the setter
    // returns it.
    EXPECT_EQ(thrown([&] { empty.GetComputeOption(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(empty.SetComputeOption(WYCOMPUTEOPTION_EDITABLE), WYERR_OBJECT_NOT_INITIALIZED);
}

TEST_F(FormFieldsTest, AFieldRecordWhoseLengthsLieIsRefused) {
    // A length word below the fixed part, and a name length past the record.
    std::string shortRecord = field(0xFF8A, 0x008A, 0x0500, "Short");
    // Byte 2 is the low byte of the record's length word. 20 is less than the 36 bytes of the
    // fixed part, so not even the members at fixed offsets can be relied on.
    shortRecord[2] = 20;
    // The form is stored with a sound record so that it opens and the field can be found by name.
    // The bad records are then put under the live handle with ReplaceRecord, which bypasses the
    // setters.
    const NOTEID id = storeForm("Order", reference(1) + run("") + field(0xFF8A, 0x008A, 0x0500, "Good"));
    WYForm form = openForm(id);
    WYFormField good = fieldOf(form, "Good");
    auto* body = static_cast<WYFormFieldBody*>(wy::RTAccess::Body(good));
    std::string lying = field(0xFF8A, 0x008A, 0x0500, "Good");
    // Byte 30 is the low byte of the name length, with 22 to 29 holding the four length words
    // before it. The name has 4 letters, so 60 reaches beyond the end of the record.
    lying[30] = 60;  // the name length
    ASSERT_EQ(wy::ReplaceRecord(body, lying), 0UL);
    EXPECT_EQ(thrown([&] { good.GetHelpDescription(); }), kRtInvalid);
    ASSERT_EQ(wy::ReplaceRecord(body, shortRecord), 0UL);
    // The compute option lies in the fixed part, yet reading it fails too: the record's length is
    // checked before any member is used.
    EXPECT_EQ(thrown([&] { good.GetComputeOption(); }), kRtInvalid);
    EXPECT_EQ(good.SetHelpDescription(WYString("x")), kRtInvalid);
}

TEST_F(FormFieldsTest, FieldArraysAreSnapshotsClosedWithTheForm) {
    const NOTEID id = storeForm("Order", emptyBody_);
    WYForm form = openForm(id);
    place(form, "A", WYRTTYPE_TEXT_FIELD);
    place(form, "K1", WYRTTYPE_KEYWORDS_FIELD);
    place(form, "B", WYRTTYPE_TEXT_FIELD);
    place(form, "K2", WYRTTYPE_KEYWORDS_FIELD);
    WYFormFieldArray keywords;
    ASSERT_EQ(form.GetFormFields(&keywords, WYRTTYPE_KEYWORDS_FIELD), 0UL);
    ASSERT_EQ(keywords.GetCount(), 2UL);
    // The filter skips A and B but keeps the order of placement.
    EXPECT_EQ(formFieldText(keywords[0].GetName()), "K1");
    EXPECT_EQ(formFieldText(keywords[1].GetName()), "K2");
    WYFormFieldArray copy(keywords);
    WYFormFieldArray names;
    // No match is a warning and not an error: the array is filled in and counts 0. Indexing it
    // throws a subscript error, not the status for an uninitialised object.
    EXPECT_EQ(form.GetFormFields(&names, WYRTTYPE_NAMES_FIELD), WYWARN_NOT_FOUND);
    EXPECT_EQ(names.GetCount(), 0UL);
    EXPECT_EQ(thrown([&] { names[0]; }), WYERR_SUBSCRIPT);
    EXPECT_EQ(form.GetFormFields(&names, WYRTTYPE_STYLIZED_TEXT), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(form.GetFormFields(nullptr, WYRTTYPE_FORM_FIELD), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(copy.GetForm().GetNoteID(), form.GetNoteID());
    ASSERT_EQ(form.Close(), 0UL);
    // Once the form is closed, GetCount returns the status itself in place of a number, so callers
    // must not use the result as a loop bound without checking it. An array that was not filled
    // throws the same status instead, as shown below. The copy is affected although it was made
    // before the close.
    EXPECT_EQ(copy.GetCount(), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { keywords[0]; }), WYERR_OBJECT_NOT_INITIALIZED);
    WYFormFieldArray none;
    EXPECT_EQ(thrown([&] { none.GetCount(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_TRUE(none.GetForm().IsNull());
}

// Each of the four fields carries one thing the engine has to take from the saved form: a default
// value, an input translation, an input validation and a computed value. The documents below name
// the form "Order" in their Form item, which matches the $TITLE it was stored under.
TEST_F(FormFieldsTest, ADocumentComputedWithTheSavedFormGetsItsFieldFormulas) {
    const NOTEID formId = storeForm("Order", emptyBody_);
    {
        WYForm form = openForm(formId);
        WYFormField status = place(form, "Status", WYRTTYPE_TEXT_FIELD);
        ASSERT_EQ(status.SetValueFormula(WYFormula("\"new\"")), 0UL);
        WYFormField title = place(form, "Title", WYRTTYPE_TEXT_FIELD);
        ASSERT_EQ(title.SetInputTranslationFormula(WYFormula("@UpperCase(Title)")), 0UL);
        WYFormField qty = place(form, "Qty", WYRTTYPE_NUMBER_FIELD);
        ASSERT_EQ(qty.SetInputValidationFormula(WYFormula("Qty > 0")), 0UL);
        WYFormField label = place(form, "Label", WYRTTYPE_TEXT_FIELD);
        ASSERT_EQ(label.SetValueFormula(WYFormula("Title + \"!\"")), 0UL);
        ASSERT_EQ(label.SetComputeOption(WYCOMPUTEOPTION_COMPUTED), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    const DBHANDLE dbh = db_.GetDatabaseBody()->GetDatabaseHandle();
    auto document = [&](double qty) {
        // The number is stored as the 8 raw bytes of the double behind its type word. Status and
        // Label are left out, so they can only come from the form's formulas.
        const NOTEID id = wytest::storeNote(dbh, NOTE_CLASS_DOCUMENT,
                                            {{"Form", 0, le16(TYPE_TEXT) + "Order"},
                                             {"Title", 0, le16(TYPE_TEXT) + "abc"},
                                             {"Qty", 0, le16(TYPE_NUMBER) + std::string(reinterpret_cast<char*>(&qty), 8)}});
        WYDocument doc;
        EXPECT_EQ(db_.GetNote(id, &doc), 0UL);
        EXPECT_EQ(doc.Open(0), 0UL);
        return doc;
    };
    WYDocument good = document(5);
    ASSERT_EQ(good.ComputeWithForm(0), 0UL);
    auto value = [](WYDocument& doc, const char* name) {
        WYText t;
        EXPECT_EQ(doc.GetItem(WYString(name), &t), 0UL);
        return t.GetCount() ? formFieldText(WYString(t[0])) : std::string();
    };
    EXPECT_EQ(value(good, "Status"), "new");
    EXPECT_EQ(value(good, "Title"), "ABC");
    // The capitals show that Label's formula saw Title after its translation, not the stored
    // "abc".
    EXPECT_EQ(value(good, "Label"), "ABC!");
    WYDocument bad = document(0);
    EXPECT_EQ(bad.ComputeWithForm(0), static_cast<unsigned long>(ERR_FIELD_VALIDATION));
    // Qty is 0, so "Qty > 0" fails. Status is placed before Qty on the form, but its default is
    // not left behind in the document: a failed computation adds no items from the fields that
    // came first.
    EXPECT_FALSE(bad.HasItem(WYString("Status")));
}

// The saved form tells the engine its readers and authors fields: the computed document's items
// of those names are readers and authors items, which decide who may read it.
TEST_F(FormFieldsTest, AReadersFieldMakesReadersItems) {
    const NOTEID formId = storeForm("Memo", emptyBody_);
    {
        WYForm form = openForm(formId);
        WYFormField readers = place(form, "DocReaders", WYRTTYPE_READERS_FIELD);
        ASSERT_EQ(readers.SetValueFormula(WYFormula("\"Staff\"")), 0UL);
        place(form, "Owner", WYRTTYPE_AUTHORS_FIELD);
        place(form, "Topic", WYRTTYPE_NAMES_FIELD);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    // Owner and Topic are stored as plain text items, and DocReaders is not stored at all. The
    // flags checked below therefore come from the form: Owner is marked on an existing item, and
    // DocReaders is created by its value formula.
    const NOTEID id = wytest::storeNote(db_.GetDatabaseBody()->GetDatabaseHandle(), NOTE_CLASS_DOCUMENT,
                                        {{"Form", 0, le16(TYPE_TEXT) + "Memo"},
                                         {"Owner", 0, le16(TYPE_TEXT) + "Ed"},
                                         {"Topic", 0, le16(TYPE_TEXT) + "Ann"}});
    WYDocument doc;
    ASSERT_EQ(db_.GetNote(id, &doc), 0UL);
    ASSERT_EQ(doc.Open(0), 0UL);
    ASSERT_EQ(doc.ComputeWithForm(0), 0UL);
    // The check opens the note again through the engine, so the computed items have to be saved
    // first.
    ASSERT_EQ(doc.Save(0), 0UL);
    // The items as stored.
    NOTEHANDLE note = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(db_.GetDatabaseBody()->GetDatabaseHandle(), id, 0, &note), 0);
    const auto flags = [&](const char* name) {
        BLOCKID item{};
        EXPECT_EQ(EngItemFind(note, name, static_cast<WORD>(std::strlen(name)), &item, nullptr, nullptr, nullptr), 0)
            << name;
        WORD f = 0;
        EXPECT_EQ(EngItemQuery(note, item, nullptr, 0, nullptr, &f, nullptr, nullptr, nullptr), 0);
        // Only the two access flags are compared; other bits the item may carry do not matter
        // here. Topic gives 0, since an ordinary names field grants no access.
        return f & (ITEM_READERS | ITEM_AUTHORS);
    };
    EXPECT_EQ(flags("DocReaders"), ITEM_READERS);
    EXPECT_EQ(flags("Owner"), ITEM_AUTHORS);
    EXPECT_EQ(flags("Topic"), 0);
    EngNoteClose(note);
}

TEST_F(FormFieldsTest, AFieldsFontFollowsItsStyleIntoTheRecord) {
    const NOTEID id = storeForm("Order", emptyBody_);
    unsigned long saved = 0;
    {
        WYForm form = openForm(id);
        WYFormField total = place(form, "Total", WYRTTYPE_NUMBER_FIELD);
        WYFormField other = place(form, "Other", WYRTTYPE_TEXT_FIELD);
        WYFontStyle style = total.GetFontStyle();
        EXPECT_EQ(style.GetFontID(), WYFONTID_DEFAULT);
        // The style handed out is a copy: changing it changes nothing until it is set.
        ASSERT_EQ(style.SetPointSize(14), 0UL);
        EXPECT_NE(total.GetFontStyle().GetPointSize(), 14UL);
        ASSERT_EQ(total.SetFontStyle(style), 0UL);
        EXPECT_EQ(total.GetFontStyle().GetPointSize(), 14UL);
        // A style that was default-constructed and not filled holds nothing to set, so it is
        // refused.
        EXPECT_EQ(total.SetFontStyle(WYFontStyle()), WYERR_NULL_POINTER);

        // A colour set over the whole rich text reaches every field in it, and only the colour.
        WYRichText body;
        ASSERT_EQ(form.GetFormBody(&body), 0UL);
        WYRTCursor start, end;
        ASSERT_EQ(body.GetCursor(&start), 0UL);
        ASSERT_EQ(body.GetEndCursor(&end), 0UL);
        WYFontStyle red = total.GetFontStyle();
        ASSERT_EQ(red.SetColor(2), 0UL);
        // The size of 30 is a decoy: the mask names only the colour, so Total must keep its 14
        // points while both fields take colour 2.
        ASSERT_EQ(red.SetPointSize(30), 0UL);
        ASSERT_EQ(body.SetFontStyle(start, end, red, WYFONTMASK_COLOR), 0UL);
        EXPECT_EQ(total.GetFontStyle().GetColor(), 2);
        EXPECT_EQ(total.GetFontStyle().GetPointSize(), 14UL);
        EXPECT_EQ(other.GetFontStyle().GetColor(), 2);
        // Taken after both changes, so the ID compared after the reopen combines the 14 points
        // with colour 2.
        saved = total.GetFontStyle().GetFontID();
        ASSERT_EQ(form.Save(0), 0UL);
    }
    // The stored record carries the style's font id.
    WYForm form = openForm(id);
    EXPECT_EQ(fieldOf(form, "Total").GetFontStyle().GetFontID(), saved);
    EXPECT_EQ(fieldOf(form, "Other").GetFontStyle().GetColor(), 2);
}

TEST_F(FormFieldsTest, ExtensionRecordOperationsOfTheFieldBody) {
    const NOTEID id = storeForm("Order", emptyBody_);
    {
        WYForm form = openForm(id);
        WYFormField field = place(form, "Pick", WYRTTYPE_KEYWORDS_FIELD);
        auto* body = static_cast<WYFormFieldBody*>(wy::RTAccess::Body(field));
        // A field without an extension reads the empty image, and the rest needs the record.
        WYFieldExtensionFixed fixed;
        // Filled with a value that is not empty, so that the check below proves ReadExtension
        // overwrote it. Even without a record the image carries the signature 0xFFB0.
        fixed.Options = 0xFFFF;
        ASSERT_EQ(body->ReadExtension(&fixed), 0UL);
        EXPECT_TRUE(WYFormFieldBody::IsExtensionEmpty(fixed));
        EXPECT_EQ(fixed.Signature, 0xFFB0);
        char bytes[4] = {};
        EXPECT_EQ(body->ReadExtensionBytes(2, bytes, 0), WYERR_OBJECT_NOT_INITIALIZED);
        EXPECT_EQ(body->WriteExtensionODS(_WORD, bytes, 20), WYERR_OBJECT_NOT_INITIALIZED);
        // Moving 0 bytes succeeds without a record, while reading and writing need one. Writing an
        // empty fixed part also succeeds, and does not create a record.
        EXPECT_EQ(body->MoveExtensionBytes(0, 4, 20), 0UL);
        ASSERT_EQ(body->WriteExtension(fixed), 0UL);
        EXPECT_EQ(body->GetExtension(), nullptr);

        // Writing a fixed part with a view name makes the record; the name follows it.
        fixed.Options = 0x00080000;
        fixed.ViewLength = 4;
        // 20 bytes of fixed part and 4 of view name. The fixed part goes first because its length
        // makes the room that the name is then written into.
        fixed.Length = 24;
        ASSERT_EQ(body->WriteExtension(fixed), 0UL);
        ASSERT_NE(body->GetExtension(), nullptr);
        ASSERT_EQ(body->WriteExtensionBytes(4, "View", 20), 0UL);
        // Two bytes move from offset 22 down to 20, turning "View" into "ewew". Writing "Vi" at 20
        // restores "View", so the name read below is right only if both steps hit their offsets.
        ASSERT_EQ(body->MoveExtensionBytes(2, -2, 22), 0UL);
        ASSERT_EQ(body->WriteExtensionBytes(2, "Vi", 20), 0UL);
        WORD column = 3;
        // Offset 18 is the last word of the fixed part, the view column. It is changed in place,
        // without writing the whole fixed part again, and is read as 3 after the reopen.
        ASSERT_EQ(body->WriteExtensionODS(_WORD, &column, 18), 0UL);
        EXPECT_TRUE(field.GetComputeAfterValidation());
        EXPECT_EQ(formFieldText(WYKeywordsField(field).GetChoicesView()), "View");
        ASSERT_EQ(form.Save(0), 0UL);
    }
    WYForm form = openForm(id);
    WYFormField field = fieldOf(form, "Pick");
    auto* body = static_cast<WYFormFieldBody*>(wy::RTAccess::Body(field));
    WYFieldExtensionFixed fixed;
    ASSERT_EQ(body->ReadExtension(&fixed), 0UL);
    EXPECT_EQ(fixed.ViewColumn, 3);
    char view[4] = {};
    ASSERT_EQ(body->ReadExtensionBytes(4, view, 20), 0UL);
    EXPECT_EQ(std::string(view, 4), "View");
    // An emptied fixed part drops the record.
    ASSERT_EQ(body->WriteExtension(WYFieldExtensionFixed()), 0UL);
    EXPECT_EQ(body->GetExtension(), nullptr);
    // The setting lived in the extension's options, so it goes away with the record.
    EXPECT_FALSE(field.GetComputeAfterValidation());
}
