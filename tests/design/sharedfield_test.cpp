// Shared fields made through the library: the stored note of a new shared field, the first-save
// name check, renaming through the field, the field shared with its note, and the database's
// lookups, copies and deletion of shared fields.
#include "../note/notefixture.h"
#include "wyform.h"
#include "wyrichtx.h"
#include "npendrel_test.h"

namespace {

class SharedFieldTest : public NoteTest {
protected:
    // The stored shared field of the name, opened.
    WYSharedField opened(const std::string& name) {
        WYSharedField shared;
        EXPECT_EQ(db_.GetSharedField(text(name), &shared), 0UL);
        EXPECT_EQ(shared.Open(0), 0UL);
        return shared;
    }
    // The names of the stored items of a note record, in order.
    std::vector<std::string> itemNames(NOTEID id) {
        std::vector<std::string> names;
        for (const auto& item : storedItems(id)) names.push_back(item.first);
        return names;
    }
    unsigned long sharedFieldCount() {
        WYSharedFieldArray all;
        const unsigned long status = db_.GetSharedFields(&all);
        EXPECT_TRUE(status == 0 || status == WYWARN_NOT_FOUND);
        return all.GetCount();
    }
};

}  // namespace

TEST_F(SharedFieldTest, NewSharedFieldIsStoredWithItsField) {
    WYSharedField total;
    ASSERT_EQ(db_.CreateSharedField(text("Total"), WYRTTYPE_NUMBER_FIELD, &total), 0UL);
    ASSERT_TRUE(total.IsOpen());
    WYFormField field;
    ASSERT_EQ(total.GetField(&field), 0UL);
    EXPECT_EQ(wytest::bytesOf(field.GetName()), "Total");
    EXPECT_EQ(field.GetDataType(), 0x0300);
    EXPECT_TRUE(field.IsShared());
    EXPECT_EQ(total.GetField(nullptr), WYERR_NULL_POINTER);
    // The field is the note's own: a change made through it is stored with the note.
    ASSERT_EQ(field.SetHelpDescription(text("Sum of the lines")), 0UL);
    ASSERT_EQ(total.Save(0), 0UL);
    const NOTEID id = total.GetNoteID();
    EXPECT_EQ(itemNames(id), (std::vector<std::string>{"$TITLE", "$Info", "$Flags", "Total", "$Fields", "$Body"}));
    EXPECT_EQ(storedValue(id, "$TITLE"), word(TYPE_TEXT) + "Total");
    EXPECT_EQ(storedValue(id, "$Fields"), word(TYPE_TEXT) + "Total");
    EXPECT_EQ(storedValue(id, "Total"), word(TYPE_NUMBER) + std::string(8, '\0'));
    EXPECT_EQ(storedValue(id, "$Flags"), word(TYPE_TEXT));
    EXPECT_EQ(static_cast<unsigned char>(storedValue(id, "$Info")[2]), 0x86);

    // Read back through the database.
    EXPECT_EQ(db_.SharedFieldExists(text("Total")), 1);
    WYSharedField again = opened("Total");
    EXPECT_EQ(again.GetNoteID(), id);
    EXPECT_EQ(again.Open(0), WYWARN_ALREADY_OPEN);
    WYFormField stored;
    ASSERT_EQ(again.GetField(&stored), 0UL);
    EXPECT_TRUE(stored.IsShared());
    EXPECT_EQ(wytest::bytesOf(stored.GetHelpDescription()), "Sum of the lines");
    EXPECT_EQ(stored.Share(), WYWARN_FIELD_SHARED);
}

TEST_F(SharedFieldTest, TheFirstSaveRefusesATakenName) {
    ASSERT_EQ(db_.CreateSharedField(text("Total"), WYRTTYPE_TEXT_FIELD, nullptr), 0UL);
    EXPECT_EQ(sharedFieldCount(), 1UL);
    // Without a handle: refused by the save, nothing stored.
    EXPECT_EQ(db_.CreateSharedField(text("Total"), WYRTTYPE_NUMBER_FIELD, nullptr), WYERR_SHARED_FIELD_EXISTS);
    EXPECT_EQ(sharedFieldCount(), 1UL);
    // With one: refused by every save while new; a rename makes it storable.
    WYSharedField late;
    ASSERT_EQ(db_.CreateSharedField(text("Total"), WYRTTYPE_NUMBER_FIELD, &late), 0UL);
    EXPECT_EQ(late.Save(0), WYERR_SHARED_FIELD_EXISTS);
    EXPECT_EQ(late.Save(0), WYERR_SHARED_FIELD_EXISTS);
    ASSERT_EQ(late.SetName(text("Net")), 0UL);
    ASSERT_EQ(late.Save(0), 0UL);
    EXPECT_EQ(sharedFieldCount(), 2UL);
    // A failing lookup is no free name: the save fails with it, nothing stored.
    EngTestFailCall("EngDesignFindShared", 1, ERR_DISK_FULL);
    EXPECT_EQ(db_.CreateSharedField(text("Fresh"), WYRTTYPE_TEXT_FIELD, nullptr), static_cast<unsigned long>(ERR_DISK_FULL));
    EngTestClearFailures();
    EXPECT_EQ(sharedFieldCount(), 2UL);
    // Names too long to be a field's are no shared field's.
    EXPECT_EQ(db_.SharedFieldExists(text(std::string(65, 'n'))), 0);
    // A stored shared field saves again without a name check.
    WYSharedField stored = opened("Total");
    EXPECT_EQ(stored.Save(0), 0UL);
}

TEST_F(SharedFieldTest, RenamingTheFieldRenamesTheNote) {
    ASSERT_EQ(db_.CreateSharedField(text("A"), WYRTTYPE_DATETIME_FIELD, nullptr), 0UL);
    ASSERT_EQ(db_.CreateSharedField(text("Other"), WYRTTYPE_TEXT_FIELD, nullptr), 0UL);
    WYSharedField shared = opened("A");
    const NOTEID id = shared.GetNoteID();
    EXPECT_EQ(shared.SetName(text("Other")), WYERR_SHARED_FIELD_EXISTS);
    EXPECT_EQ(shared.SetName(text("A")), 0UL);
    ASSERT_EQ(shared.SetName(text("B")), 0UL);
    EXPECT_FALSE(shared.HasItem(text("A")));
    EXPECT_TRUE(shared.HasItem(text("B")));
    ASSERT_EQ(shared.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "$TITLE"), word(TYPE_TEXT) + "B");
    EXPECT_EQ(storedValue(id, "$Fields"), word(TYPE_TEXT) + "B");
    EXPECT_EQ(storedValue(id, "B"), word(TYPE_TIME) + std::string(8, '\0'));
    WYSharedField found;
    ASSERT_EQ(db_.GetSharedField(text("B"), &found), 0UL);
    EXPECT_EQ(found.GetNoteID(), id);
    // No shared field of a name: the engine's status, and a null handle.
    EXPECT_EQ(db_.GetSharedField(text("A"), &found), static_cast<unsigned long>(ERR_NOT_FOUND));
    EXPECT_TRUE(found.IsNull());
    // The field renamed directly renames the note too.
    WYFormField field;
    ASSERT_EQ(shared.GetField(&field), 0UL);
    ASSERT_EQ(field.SetName(text("C")), 0UL);
    EXPECT_EQ(wytest::bytesOf(shared.GetName()), "C");
}

TEST_F(SharedFieldTest, ErrorsOfHandlesAndCreation) {
    WYSharedField none;
    WYFormField field;
    EXPECT_EQ(none.GetField(&field), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.SetName(text("x")), WYERR_NOTE_NOT_OPEN);
    ASSERT_EQ(db_.CreateSharedField(text("Total"), WYRTTYPE_NUMBER_FIELD, nullptr), 0UL);
    WYSharedField closed;
    ASSERT_EQ(db_.GetSharedField(text("Total"), &closed), 0UL);
    EXPECT_EQ(closed.GetField(&field), WYERR_NOTE_NOT_OPEN);
    // Creation: the type must be a form field's (thrown whatever the switch says), the name not
    // empty, the field not null.
    EXPECT_EQ(wytest::thrown([&] { db_.CreateSharedField(text("T"), WYRTTYPE_TABLE, nullptr); }), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(db_.CreateSharedField(text(""), WYRTTYPE_TEXT_FIELD, nullptr), WYERR_NULL_STRING);
    EXPECT_EQ(db_.CreateSharedField(WYFormField(), nullptr), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(wytest::thrown([&] { db_.SharedFieldExists(WYString()); }), WYERR_INVALID_PARAMETER);
    // A shared-field note whose "$Body" holds no field cannot be opened as one.
    const NOTEID bare = store(NOTE_CLASS_SHARED_FIELD, {{"$TITLE", 0, word(TYPE_TEXT) + "Bare"}});
    WYSharedField empty;
    ASSERT_EQ(db_.GetSharedField(text("Bare"), &empty), 0UL);
    EXPECT_EQ(empty.GetNoteID(), bare);
    EXPECT_EQ(empty.Open(0), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_FALSE(empty.IsOpen());
    // A closed database.
    ASSERT_EQ(db_.Close(), 0UL);
    EXPECT_EQ(wytest::thrown([&] { db_.SharedFieldExists(text("Total")); }), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(db_.CreateSharedField(text("Late"), WYRTTYPE_TEXT_FIELD, nullptr), WYERR_DATABASE_NOT_OPEN);
}

TEST_F(SharedFieldTest, DatabaseListsCopiesAndDeletes) {
    WYSharedFieldArray all;
    ASSERT_EQ(db_.CreateSharedField(text("Total"), WYRTTYPE_NUMBER_FIELD, nullptr), 0UL);
    ASSERT_EQ(db_.CreateSharedField(text("Net"), WYRTTYPE_NUMBER_FIELD, nullptr), 0UL);
    ASSERT_EQ(db_.GetSharedFields(&all), 0UL);
    EXPECT_EQ(all.GetCount(), 2UL);

    // A copy into the same database: refused at once without a handle, at the first save with
    // one; the source stays as it was.
    WYSharedField source;
    ASSERT_EQ(db_.GetSharedField(text("Total"), &source), 0UL);
    EXPECT_EQ(db_.CreateSharedField(source, nullptr), WYERR_SHARED_FIELD_EXISTS);
    EXPECT_FALSE(source.IsOpen());
    WYSharedField copy;
    ASSERT_EQ(db_.CreateSharedField(source, &copy), 0UL);
    EXPECT_EQ(copy.Save(0), WYERR_SHARED_FIELD_EXISTS);
    ASSERT_EQ(copy.SetName(text("Gross")), 0UL);
    ASSERT_EQ(copy.Save(0), 0UL);
    EXPECT_EQ(db_.SharedFieldExists(text("Gross")), 1);

    // Deletion by name and by handle; then an empty list, not the old one.
    ASSERT_EQ(db_.DeleteSharedField(text("Total")), 0UL);
    EXPECT_EQ(db_.SharedFieldExists(text("Total")), 0);
    EXPECT_EQ(db_.DeleteSharedField(text("Total")), static_cast<unsigned long>(ERR_NOT_FOUND));
    ASSERT_EQ(db_.DeleteSharedField(&copy), 0UL);
    ASSERT_EQ(db_.DeleteSharedField(text("Net")), 0UL);
    EXPECT_EQ(db_.GetSharedFields(&all), WYWARN_NOT_FOUND);
    EXPECT_EQ(all.GetCount(), 0UL);
    WYDatabase nobody;
    EXPECT_EQ(nobody.DeleteSharedField(text("Net")), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(wytest::thrown([&] { nobody.SharedFieldExists(text("Net")); }), WYERR_OBJECT_NOT_INITIALIZED);
}

// A form made through the library that places a subform and a shared field: stored, listed,
// opened again and read back.
TEST_F(SharedFieldTest, FormWithASubformAndASharedField) {
    {
        WYSubform addr;
        ASSERT_EQ(db_.CreateSubform(text("Addr"), &addr), 0UL);
        WYRichText body;
        ASSERT_EQ(addr.GetSubformBody(&body), 0UL);
        ASSERT_EQ(body.CreateFormField(text("City"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
        ASSERT_EQ(addr.Save(0), 0UL);
        ASSERT_EQ(db_.CreateSharedField(text("Total"), WYRTTYPE_NUMBER_FIELD, nullptr), 0UL);

        WYForm form;
        ASSERT_EQ(db_.CreateForm(text("Order"), &form), 0UL);
        ASSERT_EQ(form.GetFormBody(&body), 0UL);
        WYSharedField total = [&] {
            WYSharedField shared;
            EXPECT_EQ(db_.GetSharedField(text("Total"), &shared), 0UL);
            EXPECT_EQ(shared.Open(0), 0UL);
            return shared;
        }();
        ASSERT_EQ(body.InsertSubform(addr, nullptr, nullptr), 0UL);
        ASSERT_EQ(body.InsertSharedField(total, nullptr, nullptr), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    WYFormArray forms;
    WYSubformArray subforms;
    WYSharedFieldArray shared;
    ASSERT_EQ(db_.GetForms(&forms), 0UL);
    ASSERT_EQ(db_.GetSubforms(&subforms), 0UL);
    ASSERT_EQ(db_.GetSharedFields(&shared), 0UL);
    ASSERT_EQ(forms.GetCount(), 1UL);
    ASSERT_EQ(subforms.GetCount(), 1UL);
    ASSERT_EQ(shared.GetCount(), 1UL);

    WYForm form = forms[0];
    ASSERT_EQ(form.Open(0), 0UL);
    EXPECT_EQ(wytest::bytesOf(form.GetName()), "Order");
    WYText placed;
    ASSERT_EQ(form.GetItem(text("$SubForms"), &placed), 0UL);
    ASSERT_EQ(placed.GetCount(), 1UL);
    EXPECT_EQ(wytest::bytesOf(WYString(placed[0])), "Addr");
    WYFormField city, total;
    ASSERT_EQ(form.GetFormField(text("City"), &city), 0UL);
    ASSERT_EQ(form.GetFormField(text("Total"), &total), 0UL);
    EXPECT_TRUE(total.IsShared());
    EXPECT_EQ(total.GetDataType(), 0x0300);
    WYSubform addr = subforms[0];
    ASSERT_EQ(addr.Open(0), 0UL);
    EXPECT_EQ(wytest::bytesOf(addr.GetName()), "Addr");
    ASSERT_EQ(addr.GetSubformField(text("City"), &city), 0UL);
    WYSharedField definition = shared[0];
    ASSERT_EQ(definition.Open(0), 0UL);
    ASSERT_EQ(definition.GetField(&total), 0UL);
    EXPECT_EQ(wytest::bytesOf(total.GetName()), "Total");
}
