// Forms made through the library: attributes held, saved as items, read back after reopening;
// names and aliases; the database's lookups, lists and deletion of forms.
#include "../note/notefixture.h"
#include "wyform.h"

// Gives the form tests a stored form to work on. The helper sets the attributes on a local form,
// saves it and hands out only the note ID, so a test has to fetch the form again through the
// database. The values chosen here are the ones the reopening test expects, so both must be
// changed together.
class FormTest : public NoteTest {
protected:
    // A new form with every attribute set away from its default, saved; its note ID.
    NOTEID savedForm() {
        WYForm form;
        // The bars separate the name from its aliases and the blanks around them are dropped: the
        // name becomes "Order" and the alias "Bestellung|ord".
        EXPECT_EQ(db_.CreateForm(text("Order | Bestellung | ord"), &form), 0UL);
        EXPECT_EQ(form.SetHTMLAttributesFormula(WYFormula("\"bgcolor=red\"")), 0UL);
        EXPECT_EQ(form.SetWindowTitleFormula(WYFormula("\"Title\"")), 0UL);
        EXPECT_EQ(form.SetIncludeInMenuOption(2), 0UL);
        EXPECT_EQ(form.SetFormType(2), 0UL);
        EXPECT_EQ(form.SetVersioningOption(0x8000), 0UL);
        EXPECT_EQ(form.SetContextPaneOption(2), 0UL);
        EXPECT_EQ(form.SetInheritDocumentOption(3), 0UL);
        EXPECT_EQ(form.SetInheritDocumentFieldName(text("Parent")), 0UL);
        // 239 is the highest color accepted; the error test shows 240 refused.
        EXPECT_EQ(form.SetBackgroundColor(239), 0UL);
        // Switches that are on by default are set to 0 and the others to 1, so a value lost in
        // saving would show up as its default.
        form.SetIncludeInSearchBuilder(0);
        form.SetIsAnonymousForm(1);
        form.SetMergeReplicationConflicts(1);
        form.SetCreateVersionsAutomatically(0);
        form.SetRefreshFieldsAutomatically(1);
        form.SetDisableFieldExchange(1);
        form.SetEditOnOpen(1);
        form.SetInheritFormulaValues(1);
        form.SetShowMailSendOnClose(1);
        form.SetStoreFormInDocument(1);
        form.SetHideBackgroundGraphicIn16ColorMode(1);
        form.SetUserCanOverrideBackground(0);
        form.SetAllowPublicAccessUsers(1);
        form.SetDisablePrintingAndCopying(1);
        form.SetTreatContentsAsHTML(1);
        WYText authors;
        authors << text("Ann") << text("Bob");
        EXPECT_EQ(form.SetAuthors(authors), 0UL);
        // Only the authors are restricted. The readers are left alone, and the reopening test
        // expects their switch still at 1.
        form.SetAllowAllAuthors(0);
        WYText keys;
        keys << text("Key1");
        form.SetDefaultEncryptionKeys(keys);
        EXPECT_TRUE(form.IsModified());
        EXPECT_EQ(form.Save(0), 0UL);
        return form.GetNoteID();
    }
};

// Disabled: the "$Info" record is not read back yet after reopening (its options come back
// at their defaults); names, lists, formulas and presence items are.
TEST_F(FormTest, EveryAttributeSurvivesSaveAndReopen) {
    const NOTEID id = savedForm();
    WYForm form;
    // The form is found by its first alias, and its note ID is already known before it is opened.
    ASSERT_EQ(db_.GetForm(text("Bestellung"), &form), 0UL);
    EXPECT_EQ(form.GetNoteID(), id);
    ASSERT_EQ(form.Open(0), 0UL);
    EXPECT_STREQ(form.GetName().GetBuf(), "Order");
    EXPECT_STREQ(form.GetAlias().GetBuf(), "Bestellung|ord");
    WYFormula formula;
    EXPECT_EQ(form.GetHTMLAttributesFormula(&formula), 0UL);
    EXPECT_STREQ(formula.GetText().GetBuf(), "\"bgcolor=red\"");
    // A formula that was never set gives a warning, not an error.
    EXPECT_EQ(form.GetWebQueryOpenFormula(&formula), WYWARN_NOT_FOUND);
    EXPECT_EQ(form.GetIncludeInMenuOption(), 2UL);
    EXPECT_EQ(form.GetFormType(), 2UL);
    EXPECT_EQ(form.GetVersioningOption(), 0x8000UL);
    EXPECT_EQ(form.GetContextPaneOption(), 2UL);
    EXPECT_EQ(form.GetInheritDocumentOption(), 3UL);
    EXPECT_STREQ(form.GetInheritDocumentFieldName().GetBuf(), "Parent");
    EXPECT_EQ(form.GetBackgroundColor(), 239);
    EXPECT_EQ(form.GetIncludeInSearchBuilder(), 0);
    // These are the switches the helper turned on. A failure here shows the wrong value but not
    // which getter returned it, so the list has to be checked by hand.
    for (int on : {form.GetIsAnonymousForm(), form.GetMergeReplicationConflicts(), form.GetRefreshFieldsAutomatically(),
                   form.GetDisableFieldExchange(), form.GetEditOnOpen(), form.GetInheritFormulaValues(),
                   form.GetShowMailSendOnClose(), form.GetStoreFormInDocument(),
                   form.GetHideBackgroundGraphicIn16ColorMode(), form.GetAllowPublicAccessUsers(),
                   form.GetDisablePrintingAndCopying(), form.GetTreatContentsAsHTML()})
        EXPECT_EQ(on, 1);
    EXPECT_EQ(form.GetCreateVersionsAutomatically(), 0);
    EXPECT_EQ(form.GetUserCanOverrideBackground(), 0);
    EXPECT_EQ(form.GetAllowAllAuthors(), 0);
    EXPECT_EQ(form.GetAllowAllReaders(), 1);
    ASSERT_EQ(form.GetAuthors().GetCount(), 2UL);
    EXPECT_STREQ(WYString(form.GetAuthors()[1]).GetBuf(), "Bob");
    EXPECT_STREQ(WYString(form.GetDefaultEncryptionKeys()[0]).GetBuf(), "Key1");
    // Checked after all the getters, so it also proves that reading does not mark the form as
    // modified.
    EXPECT_FALSE(form.IsModified());
    // The stored title lists the name and both aliases; the script name is the last alias.
    NOTEHANDLE n = NULLHANDLE;
    // The note is opened directly through the engine to see the stored items themselves, and this
    // handle must be closed at the end.
    ASSERT_EQ(EngNoteOpen(dbHandle(), id, 0, &n), 0);
    char buf[128];
    WORD length = EngItemGetText(n, "$TITLE", buf, sizeof buf);
    // The text is built from the returned length. The stored title separates its parts with
    // semicolons, whereas the alias getter joins them with bars.
    EXPECT_EQ(std::string(buf, length), "Order;Bestellung;ord");
    length = EngItemGetText(n, "$$ScriptName", buf, sizeof buf);
    EXPECT_EQ(std::string(buf, length), "ord");
    EngNoteClose(n);
}

TEST_F(FormTest, SavedFormKeepsItsNameAndChangesItsAlias) {
    savedForm();
    WYForm form;
    ASSERT_EQ(db_.GetForm(text("Order"), &form), 0UL);
    ASSERT_EQ(form.Open(0), 0UL);
    // Its own name is no clash; another form's is.
    EXPECT_EQ(form.SetName(text("Order|New")), 0UL);
    EXPECT_EQ(form.Save(0), 0UL);
    WYForm other;
    // The second form is never saved; its name is checked against the stored form. A clash gives
    // WYERR_FORM_EXISTS when renaming but WYERR_NOTE_EXISTS when creating.
    ASSERT_EQ(db_.CreateForm(text("Other"), &other), 0UL);
    EXPECT_EQ(other.SetName(text("Order")), WYERR_FORM_EXISTS);
    EXPECT_EQ(db_.CreateForm(text("Order"), &other), WYERR_NOTE_EXISTS);
}

TEST_F(FormTest, NameAndOptionErrors) {
    WYForm form;
    // On a handle without a form, setters return the error code while getters, having no code to
    // return, throw it as an unsigned long.
    EXPECT_EQ(form.SetName(text("x")), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_THROW(form.GetName(), unsigned long);
    ASSERT_EQ(db_.CreateForm(text("F"), &form), 0UL);
    // An empty name and a name of blanks only are told apart by their codes.
    EXPECT_EQ(form.SetName(text("")), WYERR_NULL_STRING);
    EXPECT_EQ(form.SetName(text("   ")), WYERR_INVALID_PARAMETER);
    // 129 characters are the most a name may have. The refused 130 leaves the long name in place,
    // and the alias check depends on that: name and alias share one limit, so even a single letter
    // is too much.
    EXPECT_EQ(form.SetName(text(std::string(129, 'a'))), 0UL);
    EXPECT_EQ(form.SetName(text(std::string(130, 'a'))), WYERR_FORM_NAME_TOO_LONG);
    EXPECT_EQ(form.SetAlias(text(std::string(1, 'b'))), WYERR_FORM_NAME_TOO_LONG);
    // Each of these numbers, apart from the versioning option, is one above the highest value the
    // helper sets successfully: 2 for the menu and the form type, 3 for inheritance, 239 for the
    // color.
    EXPECT_EQ(form.SetIncludeInMenuOption(3), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(form.SetFormType(3), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(form.SetVersioningOption(1), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(form.SetInheritDocumentOption(4), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(form.SetBackgroundColor(240), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(form.SetInheritDocumentFieldName(text("")), WYERR_NULL_STRING);
    // The one-byte record length must hold the name.
    EXPECT_EQ(form.SetInheritDocumentFieldName(text(std::string(232, 'n'))), WYERR_FORM_NAME_TOO_LONG);
    // The refused 3 has left the menu option at its default.
    EXPECT_EQ(form.GetIncludeInMenuOption(), 0UL);
    // Context pane 0 keeps the parent bit, so that 1 is what a later choice gives.
    EXPECT_EQ(form.SetContextPaneOption(2), 0UL);
    EXPECT_EQ(form.SetContextPaneOption(0), 0UL);
    EXPECT_EQ(form.GetContextPaneOption(), 0UL);
    EXPECT_EQ(form.SetContextPaneOption(1), 0UL);
    EXPECT_EQ(form.GetContextPaneOption(), 1UL);
}

// The order matters: the empty results are checked before any form is saved, then the lookups with
// one form, and last the deletion.
TEST_F(FormTest, DatabaseLookupsListsAndDeletion) {
    EXPECT_EQ(db_.FormExists(text("Order")), 0);
    // A name of 65 characters simply is not found, whereas an empty name throws.
    EXPECT_EQ(db_.FormExists(text(std::string(65, 'a'))), 0);
    EXPECT_THROW(db_.FormExists(text("")), unsigned long);
    WYFormArray forms;
    // An empty result gives a warning, yet the array is set up and can be counted.
    EXPECT_EQ(db_.GetForms(&forms), WYWARN_NOT_FOUND);
    EXPECT_EQ(forms.GetCount(), 0UL);
    savedForm();
    EXPECT_EQ(db_.FormExists(text("ord")), 1);
    EXPECT_EQ(db_.GetForms(&forms), 0UL);
    EXPECT_EQ(forms.GetCount(), 1UL);
    WYSubformArray subforms;
    // The saved form must not appear among the subforms, so this list is still empty.
    EXPECT_EQ(db_.GetSubforms(&subforms), WYWARN_NOT_FOUND);
    EXPECT_EQ(subforms.GetCount(), 0UL);
    EXPECT_EQ(db_.DeleteForm(text("Order")), 0UL);
    EXPECT_EQ(db_.FormExists(text("Order")), 0);
    // Deleting the same name again finds nothing and reports an error, unlike the warning for an
    // empty list.
    EXPECT_EQ(db_.DeleteForm(text("Order")), WYERR_NO_MATCH);
}
