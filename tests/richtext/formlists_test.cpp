// A form's own lists kept in step with its rich text: the field list written as "$Fields" with
// an item per field, "$SubForms", a subform note's field items; shared fields placed as
// references (plain when they come from another database) and named subforms placed from
// their subform notes.
#include "rtfixture.h"
#include "rtkinds.h"

#include "wyform.h"
#include "wyrtfield.h"
#include "wyrtsubf.h"
#include "wyrttabl.h"
#include "wytext.h"

#include <functional>

using namespace rt;

namespace {

std::string formListText(const WYString& s) { return wytest::bytesOf(s); }

constexpr unsigned long kForeignSubform = 0xC000008FUL;
constexpr unsigned long kForeignSharedField = 0xC0000091UL;

class FormListsTest : public RichTextTest {
protected:
    void SetUp() override {
        RichTextTest::SetUp();
        ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(session_.GetDatabase("other.qsf", &other_, ""), 0UL);
        ASSERT_EQ(other_.Open(0), 0UL);
    }
    void TearDown() override {
        other_ = WYDatabase();
        RichTextTest::TearDown();
    }

    // Stores a design note of the class in the database: "$Body" holds the stream, "$TITLE"
    // the name, a subform has "U" in its "$Flags"; its note ID.
    static NOTEID store(WYDatabase& db, WORD noteClass, const std::string& name, const std::string& stream,
                        bool subform = false, const std::vector<RawItem>& more = {}) {
        std::vector<RawItem> items = more;
        items.push_back({"$TITLE", 0, le16(TYPE_TEXT) + name});
        items.push_back({"$Body", 0, le16(TYPE_COMPOSITE) + stream});
        if (subform) items.push_back({"$Flags", 0, le16(TYPE_TEXT) + "U"});
        return wytest::storeNote(db.GetDatabaseBody()->GetDatabaseHandle(), noteClass, items);
    }

    template <class Handle>
    static Handle opened(WYDatabase& db, NOTEID id) {
        Handle handle;
        EXPECT_EQ(db.GetNote(id, &handle), 0UL);
        EXPECT_EQ(handle.Open(0), 0UL);
        return handle;
    }

    static WYRichText designBody(WYNote& note) {
        WYRichText body;
        EXPECT_EQ(note.GetItem(WYString("$Body"), &body), 0UL);
        return body;
    }

    static std::vector<std::string> textList(WYNote& note, const char* name) {
        std::vector<std::string> out;
        WYText list;
        if (note.GetItem(WYString(name), &list) != 0) return out;
        for (unsigned long i = 0; i < list.GetCount(); ++i) out.push_back(formListText(WYString(list[i])));
        return out;
    }

    // A shared field "Total" (a number field) and a subform "Addr" holding a field "City".
    NOTEID storeShared(WYDatabase& db, const std::string& name = "Total") {
        return store(db, NOTE_CLASS_SHARED_FIELD, name,
                     reference(1) + run("") + field(0xFF8A, 0x008A, 0x0300, name) + run(""));
    }
    NOTEID storeSubform(WYDatabase& db, const std::string& name = "Addr", const std::string& inside = "") {
        return store(db, NOTE_CLASS_FORM, name,
                     reference(1) + run("City: ") + field(0xFF8A, 0x008A, 0x0500, "City") + inside, true);
    }

    WYDatabase other_;
};

}  // namespace

TEST_F(FormListsTest, FieldListFollowsTheRichTextAndIsWrittenOnSave) {
    // A stored subform placement with a field inside; a stale "$Fields" that names an old
    // placeholder item, the form's own "$Body" and another item of the form ("$FormUsers"), which
    // must survive.
    const std::string stored =
        reference(1) + run("x") + hotspotBegin(0xFFAD, 14, 0x09, std::string("Addr") + '\0') +
        field(0xFF8A, 0x008A, 0x0500, "Street") + hotspotEnd();
    const NOTEID id = store(db_, NOTE_CLASS_FORM, "Order", stored, false,
                            {{"$Fields", 0,
                              le16(TYPE_TEXT_LIST) + le16(3) + le16(3) + le16(5) + le16(10) + "Old$Body$FormUsers"},
                             {"Old", 0, le16(TYPE_NUMBER) + zeros(8)},
                             {"$FormUsers", 0, le16(TYPE_TEXT) + "Ann"}});
    {
        WYForm form = opened<WYForm>(db_, id);
        WYRichText body;
        ASSERT_EQ(form.GetFormBody(&body), 0UL);
        ASSERT_EQ(body.CreateFormField(WYString("Subject"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
        ASSERT_EQ(body.CreateFormField(WYString("Total"), WYRTTYPE_NUMBER_FIELD, nullptr, nullptr), 0UL);
        // Fields inside a named subform belong to the form.
        WYFormField found;
        ASSERT_EQ(form.GetFormField(WYString("Subject"), &found), 0UL);
        EXPECT_EQ(found.GetDataType(), 0x0500);
        EXPECT_TRUE(form.HasFormField(WYString("Street")));
        EXPECT_EQ(form.GetFormField(WYString("Nope"), &found), 0xC0000003UL);
        EXPECT_EQ(form.GetFormField(WYString(""), &found), WYERR_NULL_STRING);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    {
        WYForm form = opened<WYForm>(db_, id);
        EXPECT_EQ(textList(form, "$Fields"), (std::vector<std::string>{"Street", "Subject", "Total"}));
        EXPECT_FALSE(form.HasItem(WYString("Old")));
        EXPECT_TRUE(form.HasItem(WYString("$Body")));
        EXPECT_TRUE(form.HasItem(WYString("$FormUsers")));
        EXPECT_TRUE(form.HasItem(WYString("Subject")));
        NOTEHANDLE n = noteBody(form)->GetNoteHandle();
        WORD type = 0;
        BLOCKID value{};
        DWORD length = 0;
        ASSERT_EQ(EngItemFind(n, "Total", 5, nullptr, &type, &value, &length), 0);
        EXPECT_EQ(type, TYPE_NUMBER);
        EXPECT_EQ(length, 2UL + sizeof(double));
        // A field deleted from the rich text leaves the list, and its item goes.
        WYRichText body;
        ASSERT_EQ(form.GetFormBody(&body), 0UL);
        ASSERT_EQ(body.DeleteFormField(WYString("Total")), 0UL);
        EXPECT_FALSE(form.HasFormField(WYString("Total")));
        ASSERT_EQ(form.Save(0), 0UL);
    }
    WYForm form = opened<WYForm>(db_, id);
    EXPECT_EQ(textList(form, "$Fields"), (std::vector<std::string>{"Subject", "Street"}));
    EXPECT_FALSE(form.HasItem(WYString("Total")));
}

TEST_F(FormListsTest, SubformNotesKeepAnItemPerField) {
    const NOTEID id = storeSubform(db_, "Addr");
    WYNote subform = opened<WYNote>(db_, id);
    {
        WYRichText body = designBody(subform);
        ASSERT_EQ(body.CreateFormField(WYString("Zip"), WYRTTYPE_NUMBER_FIELD, nullptr, nullptr), 0UL);
        EXPECT_EQ(textList(subform, "$Fields"), (std::vector<std::string>{"Zip"}));
        EXPECT_TRUE(subform.HasItem(WYString("Zip")));
        // An item of the name already there refuses the field, and the rich text is unchanged.
        char x[] = "x";
        ASSERT_EQ(subform.CreateItem(WYString("Note"), TYPE_TEXT, x, 1, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        const std::string before = writeBack(body.GetRichTextBody());
        EXPECT_EQ(body.CreateFormField(WYString("Note"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), WYERR_ITEM_EXISTS);
        EXPECT_EQ(writeBack(body.GetRichTextBody()), before);
        EXPECT_EQ(body.GetFormField(WYString("Note"), nullptr), WYWARN_NOT_FOUND);
    }
}

TEST_F(FormListsTest, PlacedSubformsEnterTheFormWithTheirFields) {
    const NOTEID addrID = storeSubform(db_, "Addr");
    WYSubform addr = opened<WYSubform>(db_, addrID);
    const NOTEID id = store(db_, NOTE_CLASS_FORM, "Order", reference(1) + run("Order"));
    {
        WYForm form = opened<WYForm>(db_, id);
        WYRichText body = designBody(form);
        WYRTSubform placed;
        ASSERT_EQ(body.InsertSubform(addr, nullptr, &placed), 0UL);
        EXPECT_EQ(formListText(placed.GetName()), "Addr");
        EXPECT_EQ(textList(form, "$SubForms"), (std::vector<std::string>{"Addr"}));
        EXPECT_TRUE(form.HasFormField(WYString("City")));
        // Placed once only; the container handle forwards the same way.
        EXPECT_EQ(body.InsertSubform(addr, nullptr, nullptr), WYERR_SUBFORM_EXISTS);
        EXPECT_EQ(top(body.GetRichTextBody()).InsertSubform(addr, nullptr, nullptr), WYERR_SUBFORM_EXISTS);
        EXPECT_EQ(WYRTContainer().InsertSubform(addr, nullptr, nullptr), WYERR_OBJECT_NOT_INITIALIZED);
        // Writing the form saves the subform note it places, with what was changed in it.
        char x[] = "x";
        ASSERT_EQ(addr.CreateItem(WYString("Extra"), TYPE_TEXT, x, 1, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
        WYNote stored = opened<WYNote>(db_, addrID);
        EXPECT_TRUE(stored.HasItem(WYString("Extra")));
    }
    {
        WYForm form = opened<WYForm>(db_, id);
        EXPECT_EQ(textList(form, "$Fields"), (std::vector<std::string>{"City"}));
        WYRichText body = designBody(form);
        WYRTSubform found;
        ASSERT_EQ(body.GetRTSubform(WYString("Addr"), &found), 0UL);
        WYSubform note;
        ASSERT_EQ(found.GetSubform(&note), 0UL);
        // Removing the subform takes its name and its fields out of the form.
        ASSERT_EQ(body.DeleteRTSubform(WYString("Addr")), 0UL);
        EXPECT_FALSE(form.HasItem(WYString("$SubForms")));
        EXPECT_FALSE(form.HasFormField(WYString("City")));
        ASSERT_EQ(form.Save(0), 0UL);
        EXPECT_FALSE(form.HasItem(WYString("$Fields")));
    }
    // A subform note cannot hold a subform.
    WYNote inner = opened<WYNote>(db_, storeSubform(db_, "Inner"));
    WYRichText innerBody = designBody(inner);
    EXPECT_EQ(innerBody.InsertSubform(addr, nullptr, nullptr), WYERR_SUBFORM_IN_SUBFORM);
}

TEST_F(FormListsTest, SubformsFromAnotherDatabase) {
    storeSubform(db_, "Addr");
    storeShared(other_, "Zip");
    WYSubform theirAddr = opened<WYSubform>(other_, storeSubform(other_, "Addr"));
    // Their "Post" holds a reference to their shared field "Zip".
    WYSubform post =
        opened<WYSubform>(other_, storeSubform(other_, "Post", field(0xFF8A, 0x088A, 0x0500, "Zip")));
    const NOTEID id = store(db_, NOTE_CLASS_FORM, "Order", reference(1) + run("Order"));
    WYForm form = opened<WYForm>(db_, id);
    WYRichText body = designBody(form);
    const std::string before = writeBack(body.GetRichTextBody());
    EXPECT_EQ(body.InsertSubform(theirAddr, nullptr, nullptr), kForeignSubform);
    EXPECT_EQ(writeBack(body.GetRichTextBody()), before);
    EXPECT_FALSE(form.HasItem(WYString("$SubForms")));

    ASSERT_EQ(body.InsertSubform(post, nullptr, nullptr), 0UL);
    WYFormField zip;
    ASSERT_EQ(form.GetFormField(WYString("Zip"), &zip), 0UL);
    EXPECT_FALSE(zip.IsShared());
    EXPECT_EQ(zip.GetDataType(), 0x0300);  // the definition of their shared field
    // The note they came from keeps its reference.
    WYRichText theirs;
    ASSERT_EQ(post.GetItem(WYString("$Body"), &theirs), 0UL);
    WYFormField kept;
    ASSERT_EQ(theirs.GetFormField(WYString("Zip"), &kept), 0UL);
    EXPECT_TRUE(kept.IsShared());
}

TEST_F(FormListsTest, SharedFieldsArePlacedAsReferences) {
    WYSharedField total = opened<WYSharedField>(db_, storeShared(db_));
    WYSharedField foreign = opened<WYSharedField>(other_, storeShared(other_, "Tax"));
    const NOTEID id = store(db_, NOTE_CLASS_FORM, "Order", reference(1) + run("Order"));
    {
        WYForm form = opened<WYForm>(db_, id);
        WYRichText body = designBody(form);
        WYFormField placed;
        ASSERT_EQ(body.InsertSharedField(total, nullptr, &placed), 0UL);
        EXPECT_TRUE(placed.IsShared());
        EXPECT_EQ(formListText(placed.GetName()), "Total");
        EXPECT_EQ(placed.GetDataType(), 0x0300);
        EXPECT_TRUE(form.HasFormField(WYString("Total")));
        ASSERT_EQ(form.Save(0), 0UL);
    }
    WYForm form = opened<WYForm>(db_, id);
    EXPECT_EQ(textList(form, "$Fields"), (std::vector<std::string>{"Total"}));
    WYFormField again;
    ASSERT_EQ(form.GetFormField(WYString("Total"), &again), 0UL);
    EXPECT_TRUE(again.IsShared());
    // The shared field's own note is untouched; its field, the definition, counts as shared.
    WYRichText definition;
    ASSERT_EQ(total.GetItem(WYString("$Body"), &definition), 0UL);
    WYFormField defining;
    ASSERT_EQ(definition.GetFormField(WYString("Total"), &defining), 0UL);
    EXPECT_TRUE(defining.IsShared());

    WYRichText body = designBody(form);
    WYRichTextBody* loose = parsed(reference(1) + run("x"));
    const std::string looseBefore = writeBack(loose);
    const std::string before = writeBack(body.GetRichTextBody());
    struct Case {
        const char* name;
        std::function<unsigned long()> call;
        unsigned long status;
    } cases[] = {
        {"Twice", [&] { return body.InsertSharedField(total, nullptr, nullptr); }, WYERR_FIELD_EXISTS},
        {"AnotherDatabase", [&] { return body.InsertSharedField(foreign, nullptr, nullptr); }, kForeignSharedField},
        {"NoNote", [&] { return top(loose).InsertSharedField(total, nullptr, nullptr); }, kForeignSharedField},
        {"NullField", [&] { return body.InsertSharedField(WYSharedField(), nullptr, nullptr); },
         WYERR_OBJECT_NOT_INITIALIZED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.status);
        EXPECT_EQ(writeBack(body.GetRichTextBody()), before);
        EXPECT_EQ(writeBack(loose), looseBefore);
    }
    // A container of no rich text has no database to judge by.
    WYTable table(1, 1);
    EXPECT_EQ(table(0, 0).InsertSharedField(total, nullptr, nullptr), WYWARN_NOT_FOUND);
    EXPECT_EQ(textList(form, "$Fields"), std::vector<std::string>{});
    EXPECT_TRUE(form.HasFormField(WYString("Total")));
}

TEST_F(FormListsTest, ChangesThroughAReferenceReachTheSharedField) {
    const NOTEID sharedID = storeShared(db_);
    const NOTEID formID = store(db_, NOTE_CLASS_FORM, "Order", reference(1) + run("Order"));
    {
        WYSharedField total = opened<WYSharedField>(db_, sharedID);
        WYForm form = opened<WYForm>(db_, formID);
        WYRichText body = designBody(form);
        ASSERT_EQ(body.InsertSharedField(total, nullptr, nullptr), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    {
        WYForm form = opened<WYForm>(db_, formID);
        WYFormField ref;
        ASSERT_EQ(form.GetFormField(WYString("Total"), &ref), 0UL);
        ASSERT_TRUE(ref.IsShared());
        // A status setter changes the shared field only; a setter without a result both.
        ASSERT_EQ(ref.SetHelpDescription(WYString("Sum of the lines")), 0UL);
        ref.SetAllowMultiValues(TRUE);
        EXPECT_EQ(formListText(ref.GetHelpDescription()), "Sum of the lines");
        EXPECT_TRUE(ref.GetAllowMultiValues());
        // Another lookup of the same field sees the change.
        WYFormField again;
        ASSERT_EQ(form.GetFormField(WYString("Total"), &again), 0UL);
        EXPECT_EQ(formListText(again.GetHelpDescription()), "Sum of the lines");
        ASSERT_EQ(form.Save(0), 0UL);
    }
    // Saving the form saved the shared field's note.
    WYSharedField total = opened<WYSharedField>(db_, sharedID);
    WYRichText definition = designBody(total);
    WYFormField defining;
    ASSERT_EQ(definition.GetFormField(WYString("Total"), &defining), 0UL);
    EXPECT_EQ(formListText(defining.GetHelpDescription()), "Sum of the lines");
    EXPECT_TRUE(defining.GetAllowMultiValues());
    WYForm form = opened<WYForm>(db_, formID);
    WYFormField ref;
    ASSERT_EQ(form.GetFormField(WYString("Total"), &ref), 0UL);
    EXPECT_EQ(formListText(ref.GetHelpDescription()), "Sum of the lines");
    EXPECT_TRUE(ref.GetAllowMultiValues());
}

TEST_F(FormListsTest, SharingAFieldMakesItsSharedFieldNote) {
    const NOTEID formID = store(db_, NOTE_CLASS_FORM, "Order", reference(1) + run("Order"));
    {
        WYForm form = opened<WYForm>(db_, formID);
        WYRichText body = designBody(form);
        WYFormField total;
        ASSERT_EQ(body.CreateFormField(WYString("Total"), WYRTTYPE_NUMBER_FIELD, nullptr, &total), 0UL);
        ASSERT_EQ(total.SetHelpDescription(WYString("Sum")), 0UL);
        ASSERT_EQ(total.Share(), 0UL);
        EXPECT_TRUE(total.IsShared());
        EXPECT_EQ(total.Share(), WYWARN_FIELD_SHARED);
        // Changes go to the shared definition, which the form's save stores.
        ASSERT_EQ(total.SetHelpDescription(WYString("Sum of the lines")), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    WYNote found;
    ASSERT_EQ(db_.GetDatabaseBody()->FindSharedField(WYString("Total"), &found), 0UL);
    WYSharedField shared = opened<WYSharedField>(db_, found.GetNoteID());
    EXPECT_EQ(textList(shared, "$TITLE"), std::vector<std::string>{"Total"});
    EXPECT_EQ(textList(shared, "$Fields"), std::vector<std::string>{"Total"});
    EXPECT_TRUE(shared.HasItem(WYString("$Info")));
    WYRichText definition = designBody(shared);
    WYFormField defining;
    ASSERT_EQ(definition.GetFormField(WYString("Total"), &defining), 0UL);
    EXPECT_TRUE(defining.IsShared());
    EXPECT_EQ(defining.GetDataType(), 0x0300);
    EXPECT_EQ(formListText(defining.GetHelpDescription()), "Sum of the lines");
    WYForm form = opened<WYForm>(db_, formID);
    WYFormField ref;
    ASSERT_EQ(form.GetFormField(WYString("Total"), &ref), 0UL);
    EXPECT_TRUE(ref.IsShared());
    EXPECT_EQ(formListText(ref.GetHelpDescription()), "Sum of the lines");

    // A second field of the name cannot be shared in the same database; a new field held by
    // nothing but its handle cannot be shared at all; one in a free container is only marked.
    WYRichText body = designBody(form);
    ASSERT_EQ(body.DeleteFormField(WYString("Total")), 0UL);
    WYFormField again;
    ASSERT_EQ(body.CreateFormField(WYString("Total"), WYRTTYPE_TEXT_FIELD, nullptr, &again), 0UL);
    EXPECT_EQ(again.Share(), WYERR_SHARED_FIELD_EXISTS);
    EXPECT_FALSE(again.IsShared());
    WYFormField loose(WYString("Loose"), WYRTTYPE_TEXT_FIELD);
    EXPECT_EQ(loose.Share(), WYERR_UNEXPECTED_CALL);
    WYTable table(1, 1);
    WYFormField inTable;
    ASSERT_EQ(table(0, 0).CreateFormField(WYString("Cell"), WYRTTYPE_TEXT_FIELD, nullptr, &inTable), 0UL);
    ASSERT_EQ(inTable.Share(), 0UL);
    EXPECT_TRUE(inTable.IsShared());
}

TEST_F(FormListsTest, CopiesOfASelectionHoldPlainFields) {
    const NOTEID sharedID = storeShared(db_);
    const NOTEID formID = store(db_, NOTE_CLASS_FORM, "Order", reference(1) + run("Order"));
    auto copyAll = [](WYRichText& from, WYRichText* out) {
        WYRTCursor start, end;
        EXPECT_EQ(from.GetCursor(&start), 0UL);
        EXPECT_EQ(from.GetEndCursor(&end), 0UL);
        return from.GetRichText(start, end, out);
    };
    // Whether the field "Total" of the rich text is a reference; its data type is kept.
    auto totalIsShared = [](WYRichText& in) {
        WYFormField field;
        EXPECT_EQ(in.GetFormField(WYString("Total"), &field), 0UL);
        EXPECT_EQ(field.GetDataType(), 0x0300);
        return field.IsShared();
    };
    {
        WYSharedField total = opened<WYSharedField>(db_, sharedID);
        WYForm form = opened<WYForm>(db_, formID);
        WYRichText body = designBody(form);
        ASSERT_EQ(body.InsertSharedField(total, nullptr, nullptr), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
        const std::string before = writeBack(body.GetRichTextBody());
        WYRichText copy;
        ASSERT_EQ(copyAll(body, &copy), 0UL);
        // The copy holds the shared definition as a plain field; the form keeps its reference.
        EXPECT_FALSE(totalIsShared(copy));
        EXPECT_TRUE(totalIsShared(body));
        EXPECT_EQ(writeBack(body.GetRichTextBody()), before);

        // The plain copy goes into another form without needing the shared-field note.
        WYForm other = opened<WYForm>(other_, store(other_, NOTE_CLASS_FORM, "Invoice", reference(1) + run("x")));
        WYRichText target = designBody(other);
        ASSERT_EQ(target.Insert(copy, nullptr), 0UL);
        EXPECT_FALSE(totalIsShared(target));
        EXPECT_TRUE(other.HasFormField(WYString("Total")));
    }

    // A reference whose shared field is gone loads as an ordinary field, and is copied so.
    ASSERT_EQ(EngNoteDelete(db_.GetDatabaseBody()->GetDatabaseHandle(), sharedID, 0), 0);
    WYForm form = opened<WYForm>(db_, formID);
    WYRichText stored = designBody(form);
    EXPECT_FALSE(totalIsShared(stored));
    WYFormField total;
    ASSERT_EQ(form.GetFormField(WYString("Total"), &total), 0UL);
    EXPECT_EQ(total.GetComputeOption(), WYCOMPUTEOPTION_EDITABLE);
    WYRichText copy;
    ASSERT_EQ(copyAll(stored, &copy), 0UL);
    EXPECT_FALSE(totalIsShared(copy));
}
