// Forms made through the library from end to end: the background graphic, copies of a form,
// and a form with fields, attributes, launch settings and an action bar that is saved, listed,
// reopened and used to compute a document.
#include "../note/notefixture.h"
#include "../richtext/records.h"
#include "wyform.h"

namespace {

// A stored graphic record of that destination size, alone in a rich-text item.
std::string graphicRecord(unsigned width, unsigned height) {
    return rt::longRecord(0x99, rt::le16(width) + rt::le16(height) + rt::zeros(18));
}

std::string firstText(WYNote& note, const char* name) {
    WYText value;
    EXPECT_EQ(note.GetItem(WYString(name), &value), 0UL);
    return value.GetCount() ? std::string(WYString(value[0]).GetBuf()) : std::string();
}

}  // namespace

class FormRoundTripTest : public NoteTest {
protected:
    // A graphic of a stored document's rich text (the document stays open in pictures_).
    WYGraphic picture(unsigned width) {
        const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Pic", 0, word(TYPE_COMPOSITE) + graphicRecord(width, 20)}});
        pictures_.push_back(open(id));
        WYRichText rich;
        EXPECT_EQ(pictures_.back().GetItem(WYString("Pic"), &rich), 0UL);
        WYRTCursor cursor;
        EXPECT_EQ(rich.GetCursor(&cursor), 0UL);
        WYRTObject found;
        EXPECT_EQ(cursor.GotoFirst(WYRTTYPE_GRAPHIC, &found), 0UL);
        return WYGraphic(found);
    }
    static unsigned long widthOf(const WYGraphic& graphic) {
        int flag = 0;
        return graphic.GetDestinationWidth(&flag);
    }
    WYForm reopened(const char* name) {
        WYForm form;
        EXPECT_EQ(db_.GetForm(text(name), &form), 0UL);
        EXPECT_EQ(form.Open(0), 0UL);
        return form;
    }
    std::vector<TestNote> pictures_;
};

TEST_F(FormRoundTripTest, TheBackgroundGraphicIsWrittenAtOnceAndReadAsACopy) {
    WYForm form;
    WYGraphic out;
    EXPECT_EQ(form.GetBackgroundGraphic(&out), WYERR_OBJECT_NOT_INITIALIZED);
    ASSERT_EQ(db_.CreateForm(text("Plain"), &form), 0UL);
    EXPECT_EQ(form.GetBackgroundGraphic(nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(form.GetBackgroundGraphic(&out), WYWARN_NOT_FOUND);
    EXPECT_EQ(form.RemoveBackgroundGraphic(), WYWARN_NOT_FOUND);
    EXPECT_EQ(form.SetBackgroundGraphic(WYGraphic()), WYERR_INVALID_PARAMETER);

    ASSERT_EQ(form.SetBackgroundGraphic(picture(300)), 0UL);
    EXPECT_TRUE(form.HasItem(WYString("$Background")));
    // Replacing keeps one picture: the new one.
    ASSERT_EQ(form.SetBackgroundGraphic(picture(400)), 0UL);
    ASSERT_EQ(form.Save(0), 0UL);
    const NOTEID id = form.GetNoteID();
    form.Close();

    WYForm again = reopened("Plain");
    ASSERT_EQ(again.GetBackgroundGraphic(&out), 0UL);
    EXPECT_EQ(widthOf(out), 400UL);
    // The copy is free: taking it out of nothing leaves the form's picture as it was.
    WYRichText elsewhere;
    ASSERT_EQ(elsewhere.Append(out), 0UL);
    WYGraphic second;
    ASSERT_EQ(again.GetBackgroundGraphic(&second), 0UL);
    EXPECT_EQ(widthOf(second), 400UL);
    ASSERT_EQ(again.RemoveBackgroundGraphic(), 0UL);
    EXPECT_EQ(again.GetBackgroundGraphic(&out), WYWARN_NOT_FOUND);
    ASSERT_EQ(again.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "$Background"), "");
}

TEST_F(FormRoundTripTest, ACopyOfAFormHoldsWhatTheSourceHeldUnsaved) {
    WYForm source;
    ASSERT_EQ(db_.CreateForm(text("Source|Src"), &source), 0UL);
    ASSERT_EQ(source.SetWindowTitleFormula(WYFormula("\"Copied\"")), 0UL);
    ASSERT_EQ(source.SetAutoLaunchObjectType(8), 0UL);
    source.SetEditOnOpen(1);
    WYRichText body;
    ASSERT_EQ(source.GetFormBody(&body), 0UL);
    ASSERT_EQ(body.CreateFormField(WYString("Subject"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);

    // Into the same database, held open under a handle until saved under a name of its own.
    WYForm copy;
    ASSERT_EQ(db_.CreateForm(source, &copy), 0UL);
    EXPECT_EQ(copy.GetNoteID(), 0UL);
    // What the copy took is still the source's to save.
    EXPECT_TRUE(source.IsModified());
    EXPECT_STREQ(copy.GetName().GetBuf(), "Source");
    WYFormula formula;
    ASSERT_EQ(copy.GetWindowTitleFormula(&formula), 0UL);
    EXPECT_STREQ(formula.GetText().GetBuf(), "\"Copied\"");
    EXPECT_EQ(copy.GetAutoLaunchObjectType(), 8UL);
    EXPECT_EQ(copy.GetEditOnOpen(), 1);
    EXPECT_EQ(copy.HasFormField(WYString("Subject")), 1);
    ASSERT_EQ(copy.SetName(text("Copy")), 0UL);
    ASSERT_EQ(copy.Save(0), 0UL);
    // The source still saves what it held.
    ASSERT_EQ(source.Save(0), 0UL);
    EXPECT_EQ(reopened("Src").GetAutoLaunchObjectType(), 8UL);
    EXPECT_EQ(reopened("Copy").HasFormField(WYString("Subject")), 1);

    // Into another database without a handle: stored at once.
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(), 0UL);
    ASSERT_EQ(other.CreateForm(source, nullptr), 0UL);
    WYFormArray forms;
    ASSERT_EQ(other.GetForms(&forms), 0UL);
    ASSERT_EQ(forms.GetCount(), 1UL);
    WYForm stored = forms[0];
    ASSERT_EQ(stored.Open(0), 0UL);
    EXPECT_STREQ(stored.GetAlias().GetBuf(), "Src");
    EXPECT_EQ(stored.GetEditOnOpen(), 1);

    // A source that names no note, a handle of another kind, a database handle without body.
    WYForm empty;
    EXPECT_EQ(other.CreateForm(empty, nullptr), WYERR_UNINITIALIZED_ARGUMENT);
    EXPECT_EQ(WYDatabase().CreateForm(source, &copy), WYERR_OBJECT_NOT_INITIALIZED);
}

TEST_F(FormRoundTripTest, AFormMadeThroughTheLibraryIsSavedListedReopenedAndComputesDocuments) {
    {
        WYForm form;
        ASSERT_EQ(db_.CreateForm(text("Order | ord"), &form), 0UL);
        // Fields: a default, an input translation, a validated number and a computed label.
        WYRichText body;
        ASSERT_EQ(form.GetFormBody(&body), 0UL);
        for (const auto& f : {std::make_pair("Status", WYRTTYPE_TEXT_FIELD), std::make_pair("Title", WYRTTYPE_TEXT_FIELD),
                              std::make_pair("Qty", WYRTTYPE_NUMBER_FIELD), std::make_pair("Label", WYRTTYPE_TEXT_FIELD)})
            ASSERT_EQ(body.CreateFormField(WYString(f.first), f.second, nullptr, nullptr), 0UL);
        WYFormField field;
        ASSERT_EQ(form.GetFormField(WYString("Status"), &field), 0UL);
        ASSERT_EQ(field.SetValueFormula(WYFormula("\"new\"")), 0UL);
        ASSERT_EQ(form.GetFormField(WYString("Title"), &field), 0UL);
        ASSERT_EQ(field.SetInputTranslationFormula(WYFormula("@UpperCase(Title)")), 0UL);
        ASSERT_EQ(form.GetFormField(WYString("Qty"), &field), 0UL);
        ASSERT_EQ(field.SetInputValidationFormula(WYFormula("Qty > 0")), 0UL);
        ASSERT_EQ(form.GetFormField(WYString("Label"), &field), 0UL);
        ASSERT_EQ(field.SetValueFormula(WYFormula("Title + \"!\"")), 0UL);
        ASSERT_EQ(field.SetComputeOption(WYCOMPUTEOPTION_COMPUTED), 0UL);

        // Attributes of every kind: info record, formulas, design flags, items, lists.
        ASSERT_EQ(form.SetWindowTitleFormula(WYFormula("\"Order\"")), 0UL);
        ASSERT_EQ(form.SetFormType(1), 0UL);
        ASSERT_EQ(form.SetIncludeInMenuOption(1), 0UL);
        ASSERT_EQ(form.SetBackgroundColor(12), 0UL);
        form.SetStoreFormInDocument(1);
        form.SetAllowAllReaders(0);
        WYText readers;
        readers << text("Ann");
        ASSERT_EQ(form.SetReaders(readers), 0UL);
        // Launch settings and the background picture.
        ASSERT_EQ(form.SetAutoLaunchObjectType(2), 0UL);
        ASSERT_EQ(form.SetLaunchObjectWhenFlags(0x3), 0UL);
        ASSERT_EQ(form.SetHideDocumentWhenFlags(0x2), 0UL);
        form.SetPresentDocumentAsDialog(1);
        ASSERT_EQ(form.SetCreateObjectInFieldOption(4), 0UL);
        ASSERT_EQ(form.SetCreateObjectInFieldName(text("Sheet")), 0UL);
        ASSERT_EQ(form.SetBackgroundGraphic(picture(77)), 0UL);
        // An action bar with a formula and a compiled script.
        WYActions bar;
        ASSERT_EQ(form.GetActions(&bar), 0UL);
        ASSERT_EQ(bar.Delete(0, 6), 0UL);
        ASSERT_EQ(bar.Append(WYAction(WYString("Approve"), WYFormula("1"))), 0UL);
        ASSERT_EQ(bar.Append(WYAction(WYString("Run"), WYMivoraScript(WYString("Sub Click"), "\x01\x02", 2))), 0UL);
        ASSERT_EQ(form.SetActions(bar), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }

    WYFormArray forms;
    ASSERT_EQ(db_.GetForms(&forms), 0UL);
    ASSERT_EQ(forms.GetCount(), 1UL);
    WYForm form = reopened("ord");
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(form.GetNoteID(), forms[0].GetNoteID());
    EXPECT_STREQ(form.GetName().GetBuf(), "Order");
    WYFormFieldArray fields;
    ASSERT_EQ(form.GetFormFields(&fields, WYRTTYPE_FORM_FIELD), 0UL);
    ASSERT_EQ(fields.GetCount(), 4UL);
    EXPECT_STREQ(fields[3].GetName().GetBuf(), "Label");
    WYFormula formula;
    ASSERT_EQ(form.GetWindowTitleFormula(&formula), 0UL);
    EXPECT_STREQ(formula.GetText().GetBuf(), "\"Order\"");
    EXPECT_EQ(form.GetFormType(), 1UL);
    EXPECT_EQ(form.GetIncludeInMenuOption(), 1UL);
    EXPECT_EQ(form.GetBackgroundColor(), 12);
    EXPECT_EQ(form.GetStoreFormInDocument(), 1);
    EXPECT_EQ(form.GetAllowAllReaders(), 0);
    EXPECT_STREQ(WYString(form.GetReaders()[0]).GetBuf(), "Ann");
    EXPECT_EQ(form.GetAutoLaunchObjectType(), 2UL);
    EXPECT_EQ(form.GetLaunchObjectWhenFlags(), 0x3UL);
    EXPECT_EQ(form.GetHideDocumentWhenFlags(), 0x2UL);
    EXPECT_EQ(form.GetPresentDocumentAsDialog(), 1);
    EXPECT_EQ(form.GetCreateObjectInFieldOption(), 4UL);
    EXPECT_STREQ(form.GetCreateObjectInFieldName().GetBuf(), "Sheet");
    WYGraphic background;
    ASSERT_EQ(form.GetBackgroundGraphic(&background), 0UL);
    EXPECT_EQ(widthOf(background), 77UL);
    WYActions bar;
    ASSERT_EQ(form.GetActions(&bar), 0UL);
    ASSERT_EQ(bar.GetCount(), 2UL);
    EXPECT_STREQ(WYString(bar[0].GetTitle()).GetBuf(), "Approve");
    WYMivoraScript script;
    ASSERT_EQ(bar[1].GetMivoraScript(&script), 0UL);
    EXPECT_STREQ(script.GetSource().GetBuf(), "Sub Click");
    EXPECT_EQ(std::string(script.GetObjectCode(), script.GetObjectCodeLength()), "\x01\x02");
    form.Close();

    // A document of the form computed with it: defaults, translation, computed values, and a
    // validation that refuses.
    const auto document = [&](double qty) {
        WYDocument doc;
        EXPECT_EQ(db_.CreateDocument(&doc, text("Order")), 0UL);
        WYText title;
        EXPECT_EQ(title.SetValue(WYString("abc")), 0UL);
        EXPECT_EQ(doc.CreateItem(WYString("Title"), title, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        WYNumbers amount;
        amount.Append(qty);
        EXPECT_EQ(doc.CreateItem(WYString("Qty"), amount, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        return doc;
    };
    WYDocument good = document(5);
    ASSERT_EQ(good.ComputeWithForm(0), 0UL);
    EXPECT_EQ(firstText(good, "Status"), "new");
    EXPECT_EQ(firstText(good, "Title"), "ABC");
    EXPECT_EQ(firstText(good, "Label"), "ABC!");
    ASSERT_EQ(good.Save(0), 0UL);
    WYDocument bad = document(0);
    EXPECT_EQ(bad.ComputeWithForm(0), static_cast<unsigned long>(ERR_FIELD_VALIDATION));
    EXPECT_FALSE(bad.HasItem(WYString("Status")));
}
