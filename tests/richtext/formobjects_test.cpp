// Form fields and subforms in a form's rich text: fields made in place with the defaults of
// their type, lookups and deletion by name (subforms by any alias), and the checks that keep a
// form's names unique and subforms out of subform notes.
#include "rtfixture.h"

#include "wyrtfield.h"
#include "wyrtsubf.h"

#include <functional>

using namespace rt;

namespace {

std::string formObjectText(const WYString& s) { return wytest::bytesOf(s); }

class FormObjectsTest : public RichTextTest {
protected:
    static std::string named(const std::string& name) {
        return hotspotBegin(0xFFAD, 14, 0x09, name + std::string(1, '\0')) + hotspotEnd();
    }

    // A design note of the class whose "Body" holds the stream; a subform note has "U" in its
    // "$Flags".
    WYNote formWith(const std::string& stream, bool subform = false) {
        std::vector<std::pair<std::string, std::string>> items = {{"Body", le16(1) + stream}};
        if (subform) items.emplace_back("$Flags", le16(TYPE_TEXT) + "U");
        return noteWith(items, NOTE_CLASS_FORM);
    }
};

}  // namespace

TEST_F(FormObjectsTest, FieldsAreMadeFoundAndDeletedByName) {
    WYNote form = formWith(reference(1) + run("Name: "));
    const NOTEID id = form.GetNoteID();
    {
        WYRichText body = bodyItem(form);
        WYFormField name;
        ASSERT_EQ(body.CreateFormField(WYString("Name"), WYRTTYPE_TEXT_FIELD, nullptr, &name), 0UL);
        EXPECT_EQ(formObjectText(name.GetName()), "Name");
        ASSERT_EQ(body.CreateFormField(WYString("Total"), WYRTTYPE_NUMBER_FIELD, nullptr, nullptr), 0UL);
        // A second field of a name the form holds is refused, also one that differs in case alone
        // (the engine's item names ignore case).
        EXPECT_EQ(body.CreateFormField(WYString("Name"), WYRTTYPE_NUMBER_FIELD, nullptr, nullptr), WYERR_FIELD_EXISTS);
        EXPECT_EQ(body.CreateFormField(WYString("name"), WYRTTYPE_DATETIME_FIELD, nullptr, nullptr), WYERR_FIELD_EXISTS);
        ASSERT_EQ(body.CreateFormField(WYString("When"), WYRTTYPE_DATETIME_FIELD, nullptr, nullptr), 0UL);
        ASSERT_EQ(body.DeleteFormField(WYString("When")), 0UL);
        EXPECT_EQ(body.DeleteFormField(WYString("When")), WYWARN_NOT_FOUND);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    form = WYNote();
    WYNote again = reopened(id);
    WYRichText body = bodyItem(again);
    WYFormField total;
    ASSERT_EQ(body.GetFormField(WYString("Total"), &total), 0UL);
    EXPECT_EQ(total.GetType(), WYRTTYPE_NUMBER_FIELD);
    EXPECT_EQ(total.GetDataType(), 0x0300);
    EXPECT_FALSE(total.IsShared());
    WYFormField gone(total);
    EXPECT_EQ(body.GetFormField(WYString("When"), &gone), WYWARN_NOT_FOUND);
    EXPECT_TRUE(gone.IsNull());
    EXPECT_EQ(body.GetFormField(WYString(""), nullptr), WYERR_NULL_STRING);
    // The new field's record as a field of that type starts.
    WYRichTextBody* one = parsed(reference(1) + run(""));
    ASSERT_EQ(top(one).CreateFormField(WYString("Subject"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
    EXPECT_NE(writeBack(one).find(record(0xFF8A, le16(0x008A) + le16(0x0500) + le16(0x3006) + std::string(1, '\2') +
                                                 zeros(6) + std::string(1, '\2') + le32(0x0A000001) + zeros(8) +
                                                 le16(7) + zeros(4) + "Subject" + std::string(1, '\0'))),
              std::string::npos);
}

TEST_F(FormObjectsTest, RefusedFieldsChangeNothing) {
    WYNote document = noteWith({{"Body", le16(1) + reference(1) + run("x")}});
    WYRichText documentBody = bodyItem(document);
    WYRichTextBody* loose = parsed(reference(1) + run("x"));
    const std::string before = writeBack(loose);
    WYRichText looseText(loose);
    struct Case {
        const char* name;
        std::function<unsigned long()> call;
        unsigned long status;
    } cases[] = {
        {"IntoADocument",
         [&] { return documentBody.CreateFormField(WYString("A"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr); },
         WYERR_NOT_FORM_NOTE},
        {"EmptyName", [&] { return looseText.CreateFormField(WYString(""), WYRTTYPE_TEXT_FIELD, nullptr, nullptr); },
         WYERR_NULL_STRING},
        {"DigitFirst",
         [&] { return looseText.CreateFormField(WYString("1st"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr); },
         WYERR_FIELD_NAME},
        {"Blank", [&] { return looseText.CreateFormField(WYString("a b"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr); },
         WYERR_FIELD_NAME},
        {"TooLong",
         [&] {
             return looseText.CreateFormField(WYString(std::string(33, 'a').c_str()), WYRTTYPE_TEXT_FIELD, nullptr,
                                              nullptr);
         },
         WYERR_OUT_OF_RANGE},
        {"NotAFieldType", [&] { return looseText.CreateFormField(WYString("A"), WYRTTYPE_TABLE, nullptr, nullptr); },
         WYERR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.status);
        EXPECT_EQ(writeBack(loose), before);
    }
    // Rich text of no note takes a field and registers nothing; "$_x.1" passes the name rule.
    EXPECT_EQ(looseText.CreateFormField(WYString("$_x.1"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
}

TEST_F(FormObjectsTest, SubformsAreFoundByAnyAlias) {
    WYRichTextBody* body =
        parsed(reference(1) + run("a") + named("Main") + run("b") + named("Postal|Address") + run("c"));
    WYRTContainer container = top(body);
    struct Case {
        const char* asked;
        unsigned long status;
        const char* found;
    } cases[] = {
        {"Address", 0, "Postal|Address"}, {"Address|Addr", 0, "Postal|Address"}, {"Address, Main", 0, "Postal|Address"},
        {"|Address", 0, "Postal|Address"}, {" Main ;x", 0, "Main"},              {"Other", WYWARN_NOT_FOUND, ""},
        {"  |Main", WYERR_INVALID_PARAMETER, ""}, {"", WYERR_NULL_STRING, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        WYRTSubform found;
        EXPECT_EQ(container.GetRTSubform(WYString(c.asked), &found), c.status);
        EXPECT_EQ(found.IsNull() ? std::string() : formObjectText(found.GetName()), c.found);
    }
    // Computed subforms have no name to be found by.
    ASSERT_EQ(container.CreateRTComputedSubform(WYFormula("\"Main\""), nullptr, nullptr), 0UL);
    ASSERT_EQ(container.DeleteRTSubform(WYString("Main")), 0UL);
    EXPECT_EQ(container.GetRTSubform(WYString("Main"), nullptr), WYWARN_NOT_FOUND);
    EXPECT_EQ(container.DeleteRTSubform(WYString("Main")), WYWARN_NOT_FOUND);
}

TEST_F(FormObjectsTest, SubformsStayOutOfSubformNotesAndKeepTheirNamesUnique) {
    WYNote subformNote = formWith(reference(1) + run("x"), true);
    WYRichText inSubform = bodyItem(subformNote);
    EXPECT_EQ(inSubform.CreateRTComputedSubform(WYFormula("\"S\""), nullptr, nullptr), WYERR_SUBFORM_IN_SUBFORM);
    // Fields are welcome in a subform note.
    EXPECT_EQ(inSubform.CreateFormField(WYString("F"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);

    // A named subform whose name the form already holds is refused; rich text of no note
    // cannot hold a named subform at all; one whose subform note is missing is refused too.
    WYNote form = formWith(reference(1) + run("a") + named("Head"));
    WYRichText body = bodyItem(form);
    WYRichTextBody* loose = parsed(reference(1) + run("z") + named("Head") + run("y"));
    WYRTSubform head;
    ASSERT_EQ(top(loose).GetRTSubform(WYString("Head"), &head), 0UL);
    EXPECT_EQ(body.Append(head, nullptr), 0xC000008BUL);
    noteWith({{"$TITLE", le16(TYPE_TEXT) + "Head"}, {"$Flags", le16(TYPE_TEXT) + "U"}}, NOTE_CLASS_FORM);
    WYNote holder = formWith(reference(1) + run("z") + named("Head") + run("y"));
    WYRichText source = bodyItem(holder);
    ASSERT_EQ(source.GetRTSubform(WYString("Head"), &head), 0UL);
    EXPECT_EQ(body.Append(head, nullptr), WYERR_SUBFORM_EXISTS);
    WYRichTextBody* other = parsed(reference(1) + run("q"));
    EXPECT_EQ(top(other).Append(head, nullptr), WYERR_SUBFORM_WITHOUT_DATABASE);
    // A whole rich text with a field of a name the form holds is refused as one.
    ASSERT_EQ(body.CreateFormField(WYString("Due"), WYRTTYPE_DATETIME_FIELD, nullptr, nullptr), 0UL);
    WYRichTextBody* more = parsed(reference(1) + run("m") + field(0xFF8A, 0x008A, 0x0400, "Due"));
    const std::string kept = writeBack(body.GetRichTextBody());
    EXPECT_EQ(body.Append(WYRichText(more)), WYERR_FIELD_EXISTS);
    EXPECT_EQ(writeBack(body.GetRichTextBody()), kept);
}
