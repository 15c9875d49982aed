// What a user writes into a form is what a second session reads back: subforms placed after
// fields, a body copied from another form, a shared-field reference renamed, actions changed in place in the action bar, field
// names that differ only in case, fields deleted while an array holds them; and design notes that
// a form or subform handle refuses, or that are damaged, open with a status and lose nothing.
#include "../note/notefixture.h"
#include "wyform.h"
#include "wyrichtx.h"
#include "wyrtfield.h"
#include "wyrtsubf.h"

#include <cstring>

namespace {

// An absent item and an empty list both come back as an empty vector. The callers compare with
// lists that hold at least one name, so a missing item fails the comparison as well.
std::vector<std::string> texts(WYNote& note, const char* name) {
    std::vector<std::string> out;
    WYText list;
    if (note.GetItem(WYString(name), &list) != 0) return out;
    for (unsigned long i = 0; i < list.GetCount(); ++i) out.push_back(bytesOf(WYString(list[i])));
    return out;
}

// Adds a second session to the fixture, so that a test can write through db_ and check the result
// through a session that took no part in the writing. The second session starts only when a test
// first calls second().
class FormEditsTest : public NoteTest {
protected:
    // The order matters: the database handle belongs to other_, so it is let go of before Term
    // ends that session, and both go before the base fixture takes down what it set up.
    void TearDown() override {
        otherDb_ = WYDatabase();
        if (otherStarted_) other_.Term(0);
        NoteTest::TearDown();
    }

    // The database as a second session sees it.
    WYDatabase& second() {
        // Term must match an Init, so the flag records whether the session runs. A test that ends
        // the session itself has to clear the flag, or the next call would use a terminated
        // session.
        if (!otherStarted_) {
            EXPECT_EQ(other_.Init(env_.iniPath().c_str()), 0UL);
            otherStarted_ = true;
        }
        // Assigning an empty handle lets go of the database opened by the previous call, and the
        // lines below open it anew. The returned reference is to the member itself, so a reference
        // kept from an earlier call follows the change.
        otherDb_ = WYDatabase();
        EXPECT_EQ(other_.GetDatabase("notes.qsf", &otherDb_, ""), 0UL);
        EXPECT_EQ(otherDb_.Open(0), 0UL);
        return otherDb_;
    }

    // ASSERT_* returns from the function without a value, so helpers that return something use
    // EXPECT_* instead. A failed open is therefore recorded and the caller goes on with a form
    // that is not open.
    static WYForm openForm(WYDatabase& db, const char* name) {
        WYForm form;
        EXPECT_EQ(db.GetForm(text(name), &form), 0UL) << name;
        EXPECT_EQ(form.Open(0), 0UL) << name;
        return form;
    }

    // A stored subform holding one text field.
    void storeSubform(const char* name, const char* field) {
        // An ASSERT_* that fails here leaves only this helper: the failure is recorded, but the
        // calling test runs on and will probably fail again where it needs the subform.
        WYSubform subform;
        ASSERT_EQ(db_.CreateSubform(text(name), &subform), 0UL);
        WYRichText body;
        ASSERT_EQ(subform.GetSubformBody(&body), 0UL);
        ASSERT_EQ(body.CreateFormField(text(field), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
        ASSERT_EQ(subform.Save(0), 0UL);
    }

    // Gives an open handle in the first session, ready to be handed to InsertSubform or asked for
    // its note ID.
    WYSubform subform(const char* name) {
        WYSubform found;
        EXPECT_EQ(db_.GetSubform(text(name), &found), 0UL);
        EXPECT_EQ(found.Open(0), 0UL);
        return found;
    }

    // Asks the form object for its fields, where texts(form, "$Fields") reads the stored list.
    // Checking both shows that the list and the fields in the body agree. A failed call gives an
    // empty vector.
    static std::vector<std::string> fieldNames(WYForm& form) {
        std::vector<std::string> out;
        WYFormFieldArray fields;
        if (form.GetFormFields(&fields, WYRTTYPE_FORM_FIELD) != 0) return out;
        for (unsigned long i = 0; i < fields.GetCount(); ++i) out.push_back(bytesOf(fields[i].GetName()));
        return out;
    }

    WYPendrelSession other_;
    // True from a successful start in second() until the session is terminated; TearDown calls
    // Term only while it is set.
    bool otherStarted_ = false;
    WYDatabase otherDb_;
};

}  // namespace

TEST_F(FormEditsTest, SubformsPlacedAfterFieldsAreListedWithTheirFieldsAlsoInACopiedBody) {
    storeSubform("Addr", "City");
    storeSubform("Phone", "Number");
    {
        WYForm form;
        ASSERT_EQ(db_.CreateForm(text("Order"), &form), 0UL);
        WYRichText body;
        ASSERT_EQ(form.GetFormBody(&body), 0UL);
        ASSERT_EQ(body.CreateFormField(text("Subject"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
        WYRTSubform placed;
        // The subform goes in behind Subject, which is already in the body, so the expected field
        // order is Subject, City, Number.
        ASSERT_EQ(body.InsertSubform(subform("Addr"), nullptr, &placed), 0UL);
        EXPECT_FALSE(placed.IsNull());
        // The subform's field is one of the form's at once.
        WYFormField city;
        EXPECT_EQ(form.GetFormField(text("City"), &city), 0UL);
        ASSERT_EQ(body.InsertSubform(subform("Phone"), nullptr, &placed), 0UL);
        EXPECT_FALSE(placed.IsNull());
        WYRTComputedSubform computed;
        // A computed subform gets its name from a formula. It is placed in the body but adds no
        // entry to "$SubForms", although the formula here yields the name of a subform that
        // exists.
        ASSERT_EQ(body.CreateRTComputedSubform(WYFormula("\"Addr\""), nullptr, &computed), 0UL);
        EXPECT_FALSE(computed.IsNull());
        EXPECT_EQ(texts(form, "$SubForms"), (std::vector<std::string>{"Addr", "Phone"}));
        ASSERT_EQ(form.Save(0), 0UL);
        // The body copied into another form brings its fields and subforms into that form's lists.
        WYForm copy;
        ASSERT_EQ(db_.CreateForm(text("Copy"), &copy), 0UL);
        // The new form takes over the body of "Order" as a plain item write, not through
        // GetFormBody. Its lists are not written by the test, so the checks below show that they
        // were built from the copied body.
        ASSERT_EQ(copy.CreateItem(text("$Body"), body, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        ASSERT_EQ(copy.Save(0), 0UL);
    }
    for (const char* name : {"Order", "Copy"}) {
        SCOPED_TRACE(name);
        WYForm form = openForm(second(), name);
        EXPECT_EQ(texts(form, "$SubForms"), (std::vector<std::string>{"Addr", "Phone"}));
        // City appears once: the placed "Addr" brings it, and the computed subform that also
        // yields "Addr" does not bring it again.
        EXPECT_EQ(texts(form, "$Fields"), (std::vector<std::string>{"Subject", "City", "Number"}));
        EXPECT_EQ(fieldNames(form), (std::vector<std::string>{"Subject", "City", "Number"}));
    }
}

TEST_F(FormEditsTest, RenamingASharedFieldReferenceRenamesItsSharedFieldOrNothing) {
    // Two shared fields are needed: one to rename, the other to hold a name that the rename must
    // not take.
    ASSERT_EQ(db_.CreateSharedField(text("Total"), WYRTTYPE_NUMBER_FIELD, nullptr), 0UL);
    ASSERT_EQ(db_.CreateSharedField(text("Taken"), WYRTTYPE_NUMBER_FIELD, nullptr), 0UL);
    {
        WYSharedField total;
        ASSERT_EQ(db_.GetSharedField(text("Total"), &total), 0UL);
        ASSERT_EQ(total.Open(0), 0UL);
        WYForm form;
        ASSERT_EQ(db_.CreateForm(text("Order"), &form), 0UL);
        WYRichText body;
        ASSERT_EQ(form.GetFormBody(&body), 0UL);
        ASSERT_EQ(body.InsertSharedField(total, nullptr, nullptr), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    {
        // A fresh session: the reference is renamed before anything was read through it.
        WYForm form = openForm(second(), "Order");
        // Only the form has been opened in this session, not the shared field, so SetName has to
        // find the definition by itself.
        WYFormField reference;
        ASSERT_EQ(form.GetFormField(text("Total"), &reference), 0UL);
        ASSERT_TRUE(reference.IsShared());
        // The shared field is a note of its own, so the new name has to reach both that note and
        // the reference in the form. The last part of the test looks at each of them.
        ASSERT_EQ(reference.SetName(text("Sum")), 0UL);
        EXPECT_EQ(bytesOf(reference.GetName()), "Sum");
        // A name another shared field has is refused, and both keep theirs.
        EXPECT_EQ(reference.SetName(text("Taken")), WYERR_SHARED_FIELD_EXISTS);
        EXPECT_EQ(bytesOf(reference.GetName()), "Sum");
        ASSERT_EQ(form.Save(0), 0UL);
    }
    // Ends the second session and clears its flag, so that second() starts a new one and nothing
    // it kept in memory can answer the checks. The form went with its block, and the database
    // handle is dropped before Term.
    otherDb_ = WYDatabase();
    other_.Term(0);
    otherStarted_ = false;
    WYDatabase& db = second();
    WYSharedField sum;
    ASSERT_EQ(db.GetSharedField(text("Sum"), &sum), 0UL);
    ASSERT_EQ(sum.Open(0), 0UL);
    WYFormField definition;
    ASSERT_EQ(sum.GetField(&definition), 0UL);
    EXPECT_EQ(bytesOf(definition.GetName()), "Sum");
    WYSharedField old;
    // The shared field was renamed, not copied: nothing answers to the old name any more.
    EXPECT_NE(db.GetSharedField(text("Total"), &old), 0UL);
    WYForm form = openForm(db, "Order");
    EXPECT_EQ(texts(form, "$Fields"), std::vector<std::string>{"Sum"});
    WYFormField reference;
    ASSERT_EQ(form.GetFormField(text("Sum"), &reference), 0UL);
    EXPECT_TRUE(reference.IsShared());
    // The same data type as before the rename, that of a field created with WYRTTYPE_NUMBER_FIELD.
    EXPECT_EQ(reference.GetDataType(), 0x0300);
}

TEST_F(FormEditsTest, ActionsChangedInTheBarAreSaved) {
    {
        WYForm form;
        ASSERT_EQ(db_.CreateForm(text("Order"), &form), 0UL);
        WYActions bar;
        ASSERT_EQ(form.GetActions(&bar), 0UL);
        ASSERT_EQ(bar.Append(WYAction(WYString("Approve"), WYFormula("1"))), 0UL);
        // A new form's bar already holds six actions, so the appended one makes seven and sits at
        // index 6, which the rest of the test uses.
        ASSERT_EQ(bar.GetCount(), 7UL);
        // The entry is changed through the array element, with no copy put back. This works only
        // if bar[6] gives access to the action the bar itself holds.
        ASSERT_EQ(bar[6].SetTitle(WYString("Approve all")), 0UL);
        bar[6].SetHideFromWeb(1);
        // SetActions puts the changed bar into the form and Save then stores the form; the test
        // takes both steps after each change.
        ASSERT_EQ(form.SetActions(bar), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    {
        WYForm form = openForm(second(), "Order");
        WYActions bar;
        ASSERT_EQ(form.GetActions(&bar), 0UL);
        ASSERT_EQ(bar.GetCount(), 7UL);
        EXPECT_EQ(bytesOf(bar[6].GetTitle()), "Approve all");
        EXPECT_EQ(bar[6].GetHideFromWeb(), 1);
    }
    {
        // The stored bar changed through its own entries, then saved into its own note.
        WYForm form = openForm(db_, "Order");
        WYActions bar;
        ASSERT_EQ(form.GetActions(&bar), 0UL);
        // Index 0 is one of the six actions the form was created with. This time the bar has been
        // read from a stored note, not built in memory.
        ASSERT_EQ(bar[0].SetTitle(WYString("Sort")), 0UL);
        ASSERT_EQ(form.SetActions(bar), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    WYForm form = openForm(second(), "Order");
    WYActions bar;
    ASSERT_EQ(form.GetActions(&bar), 0UL);
    ASSERT_EQ(bar.GetCount(), 7UL);
    EXPECT_EQ(bytesOf(bar[0].GetTitle()), "Sort");
    // Changing the first action must leave the last as it was, so the title given in the first
    // round is checked again.
    EXPECT_EQ(bytesOf(bar[6].GetTitle()), "Approve all");
}

TEST_F(FormEditsTest, FieldNamesThatDifferOnlyInCaseAreRefused) {
    WYForm form;
    ASSERT_EQ(db_.CreateForm(text("Order"), &form), 0UL);
    WYRichText body;
    ASSERT_EQ(form.GetFormBody(&body), 0UL);
    ASSERT_EQ(body.CreateFormField(text("Total"), WYRTTYPE_NUMBER_FIELD, nullptr, nullptr), 0UL);
    // The names are compared without regard to case, and the type makes no difference: a text
    // field is refused because of a number field.
    EXPECT_EQ(body.CreateFormField(text("TOTAL"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), WYERR_FIELD_EXISTS);
    WYFormField other;
    ASSERT_EQ(body.CreateFormField(text("Other"), WYRTTYPE_TEXT_FIELD, nullptr, &other), 0UL);
    // Renaming obeys the same rule as creating, otherwise a second "total" could come in by that
    // way.
    EXPECT_EQ(other.SetName(text("total")), WYERR_FIELD_EXISTS);
    // A field may change the case of its own name.
    WYFormField total;
    ASSERT_EQ(form.GetFormField(text("Total"), &total), 0UL);
    ASSERT_EQ(total.SetName(text("TOTAL")), 0UL);
    ASSERT_EQ(form.Save(0), 0UL);
    WYForm again = openForm(second(), "Order");
    // The field keeps its place in front of "Other" under its new spelling, and the refused create
    // and rename left no entry behind.
    EXPECT_EQ(texts(again, "$Fields"), (std::vector<std::string>{"TOTAL", "Other"}));
}

TEST_F(FormEditsTest, AFieldDeletedAfterTheArrayWasBuiltStaysReadableThroughIt) {
    WYForm form;
    ASSERT_EQ(db_.CreateForm(text("Order"), &form), 0UL);
    WYRichText body;
    ASSERT_EQ(form.GetFormBody(&body), 0UL);
    ASSERT_EQ(body.CreateFormField(text("Subject"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
    ASSERT_EQ(body.CreateFormField(text("Total"), WYRTTYPE_NUMBER_FIELD, nullptr, nullptr), 0UL);
    WYFormFieldArray fields;
    // The array is filled while both fields exist; the deletion below happens behind its back.
    ASSERT_EQ(form.GetFormFields(&fields, WYRTTYPE_FORM_FIELD), 0UL);
    ASSERT_EQ(fields.GetCount(), 2UL);
    ASSERT_EQ(body.DeleteFormField(text("Subject")), 0UL);
    // The array keeps its own entries: index 0 still gives the deleted field with its name and
    // type, and "Total" stays at index 1 instead of moving up.
    EXPECT_EQ(bytesOf(fields[0].GetName()), "Subject");
    EXPECT_EQ(fields[0].GetDataType(), 0x0500);
    EXPECT_EQ(bytesOf(fields[1].GetName()), "Total");
    ASSERT_EQ(form.Save(0), 0UL);
    WYForm again = openForm(second(), "Order");
    // What the array still holds does not bring the field back: the saved form lists only "Total".
    EXPECT_EQ(texts(again, "$Fields"), std::vector<std::string>{"Total"});
}

TEST_F(FormEditsTest, FormAndSubformHandlesRefuseEachOthersNotes) {
    storeSubform("Addr", "City");
    {
        WYForm form;
        ASSERT_EQ(db_.CreateForm(text("Order"), &form), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    WYSubform addr = subform("Addr");
    // The IDs are taken while the notes are open, then the handles are closed, so that the opens
    // below start from notes that no other handle here keeps open.
    const unsigned long subformId = addr.GetNoteID();
    addr.Close();
    WYForm order = openForm(db_, "Order");
    const unsigned long formId = order.GetNoteID();
    order.Close();

    WYForm form;
    // GetNote accepts the ID for either kind of handle; the class of the note is checked only by
    // Open, so the refusal is expected there.
    ASSERT_EQ(db_.GetNote(subformId, &form), 0UL);
    EXPECT_EQ(form.Open(0), WYERR_NOTE_TYPE);
    EXPECT_FALSE(form.IsOpen());
    WYSubform sub;
    ASSERT_EQ(db_.GetNote(formId, &sub), 0UL);
    EXPECT_EQ(sub.Open(0), WYERR_NOTE_TYPE);
    EXPECT_FALSE(sub.IsOpen());
    // Each still opens through its own kind of handle.
    ASSERT_EQ(db_.GetNote(formId, &form), 0UL);
    EXPECT_EQ(form.Open(0), 0UL);
    ASSERT_EQ(db_.GetNote(subformId, &sub), 0UL);
    EXPECT_EQ(sub.Open(0), 0UL);
}

TEST_F(FormEditsTest, ADamagedActionBarOpensWithAStatusAndLosesNothing) {
    // The smallest damage, an "$ACTIONS" of its type word and two bytes, too short for the bar,
    // and a bar of another type.
    const std::pair<const char*, std::string> damages[] = {
        {"Broken", word(TYPE_COMPOSITE) + std::string(2, '\0')},
        {"Text", word(TYPE_TEXT) + "a bar in text"},
    };
    for (const auto& [title, damaged] : damages) {
        SCOPED_TRACE(title);
        const NOTEID id = store(NOTE_CLASS_FORM, {{"$TITLE", 0, word(TYPE_TEXT) + title},
                                                  {"$ACTIONS", 0, damaged},
                                                  {"Keep", 0, word(TYPE_TEXT) + "me"}});
        // Taken before the first attempt, so the comparison at the end covers every item, "Keep"
        // and the damaged bar included.
        const auto before = storedItems(id);
        // The second attempt shows that a failed open leaves nothing behind that would let the
        // next one succeed.
        for (int attempt = 0; attempt < 2; ++attempt) {
            WYForm form;
            ASSERT_EQ(db_.GetNote(static_cast<unsigned long>(id), &form), 0UL);
            EXPECT_EQ(form.Open(0), WYERR_ASSERTION_FAILED) << attempt;
            EXPECT_FALSE(form.IsOpen()) << attempt;
        }
        WYForm byName;
        // Finding the damaged form by its title is allowed to fail. If it is found, opening it
        // must be refused just as it is by note ID.
        if (db_.GetForm(text(title), &byName) == 0) {
            EXPECT_NE(byName.Open(0), 0UL);
        }
        EXPECT_EQ(storedItems(id), before);
    }

    // A bar whose first action claims a length past the item's end (about 4 GB) stops reading at
    // once with a status, allocating nothing for the bytes it claims (the test takes a minute and
    // gigabytes when it does).
    NOTEID made = 0;
    {
        WYForm form;
        ASSERT_EQ(db_.CreateForm(text("Made"), &form), 0UL);
        WYActions bar;
        ASSERT_EQ(form.GetActions(&bar), 0UL);
        // The bar is set back unchanged, so that the stored "$ACTIONS" holds real actions whose
        // bytes can be damaged in one place.
        ASSERT_EQ(form.SetActions(bar), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
        made = static_cast<NOTEID>(form.GetNoteID());
    }
    std::string bar = storedValue(made, "$ACTIONS");
    // The sum is 32, so the four bytes at 32 to 35 are overwritten. The size check below makes
    // sure that they lie inside the value.
    const size_t lengthAt = 2 + 28 + 2;  // type word, bar record, first action's signature
    ASSERT_GT(bar.size(), lengthAt + 4);
    // 4294967280, far more than the item holds, and so large that adding an offset to it in 32
    // bits would wrap round to a small number.
    const uint32_t claimed = 0xFFFFFFF0u;
    std::memcpy(&bar[lengthAt], &claimed, sizeof claimed);
    const NOTEID lying = store(NOTE_CLASS_FORM, {{"$TITLE", 0, word(TYPE_TEXT) + "Lying"}, {"$ACTIONS", 0, bar}});
    const auto stored = storedItems(lying);
    WYForm form;
    ASSERT_EQ(db_.GetNote(static_cast<unsigned long>(lying), &form), 0UL);
    // Unlike the bars above, this one has a header that passes, so Open and GetActions succeed and
    // the damage shows only when the actions are counted.
    ASSERT_EQ(form.Open(0), 0UL);
    WYActions read;
    ASSERT_EQ(form.GetActions(&read), 0UL);
    unsigned long status = 0;
    // GetCount returns a value and has no room for a status, so it throws the status as an
    // unsigned long. If nothing is thrown, status stays 0 and the check below fails.
    try {
        (void)read.GetCount();
    } catch (unsigned long thrown) {
        status = thrown;
    }
    EXPECT_EQ(status, WYERR_ITEM_OFFSET);
    ASSERT_EQ(form.Close(), 0UL);
    EXPECT_EQ(storedItems(lying), stored);
}

TEST_F(FormEditsTest, DesignNotesLetGoOfOpenAreClosedNotHeldByTheDatabase) {
    // Made, saved and let go of while open, again and again: nothing stays open behind them.
    const auto rounds = [&](const std::function<void(int)>& make) {
        make(0);
        const uint32_t before = EngTestLiveHandles();
        for (int i = 1; i <= 5; ++i) make(i);
        return EngTestLiveHandles() - before;
    };
    EXPECT_EQ(rounds([&](int i) {
                  WYForm form;
                  ASSERT_EQ(db_.CreateForm(text("Form " + std::to_string(i)), &form), 0UL);
                  WYRichText body;
                  ASSERT_EQ(form.GetFormBody(&body), 0UL);
                  ASSERT_EQ(body.CreateFormField(text("Subject"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
                  ASSERT_EQ(form.Save(0), 0UL);
                  // The same form is opened a second time while the first handle is still open.
                  // Neither is closed by hand: the array, both forms and the body all go at the
                  // end of the lambda.
                  WYForm again = openForm(db_, ("Form " + std::to_string(i)).c_str());
                  WYFormFieldArray fields;
                  ASSERT_EQ(again.GetFormFields(&fields, WYRTTYPE_FORM_FIELD), 0UL);
              }),
              0u);
    // The same for an agent, which is made and saved but not closed.
    EXPECT_EQ(rounds([&](int i) {
                  WYAgent agent;
                  ASSERT_EQ(db_.CreateAgent(text("Agent " + std::to_string(i)), 1, &agent), 0UL);
                  ASSERT_EQ(agent.Save(0), 0UL);
              }),
              0u);
    EXPECT_EQ(rounds([&](int i) { storeSubform(("Sub " + std::to_string(i)).c_str(), "City"); }), 0u);
    // A form let go of while another handle holds it stays open for that handle.
    WYForm held;
    {
        // "Form 1" was stored by round 1 of the first check above.
        WYForm form = openForm(db_, "Form 1");
        // Both handles now share one open form. The end of the block destroys form, and only the
        // last handle to go may close the note.
        held = form;
    }
    EXPECT_TRUE(held.IsOpen());
    EXPECT_EQ(bytesOf(held.GetName()), "Form 1");
}
