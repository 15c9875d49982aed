// Subforms made through the library: a new subform's stored items, names and aliases held until
// saving, the dialog flags, the field items and lookups in "$Body", and the database's lookups,
// copies and deletion of subforms.
#include "../note/notefixture.h"
#include "wyform.h"
#include "wyrichtx.h"
#include "npendrel_test.h"

namespace {

class SubformTest : public NoteTest {
protected:
    // The elements of a stored text or text-list value (type word first).
    static std::vector<std::string> textList(const std::string& value) {
        std::vector<std::string> out;
        if (value.size() < 2) return out;
        const unsigned type = wordAt(value, 0);
        if (type == TYPE_TEXT) return {value.substr(2)};
        const unsigned count = wordAt(value, 2);
        std::size_t at = 4 + 2 * count;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned length = wordAt(value, 4 + 2 * i);
            out.push_back(value.substr(at, length));
            at += length;
        }
        return out;
    }
    std::vector<std::string> title(NOTEID id) { return textList(storedValue(id, "$TITLE")); }

    // A stored subform of the name, opened through the database.
    WYSubform opened(const std::string& name) {
        WYSubform subform;
        EXPECT_EQ(db_.GetSubform(text(name), &subform), 0UL);
        EXPECT_EQ(subform.Open(0), 0UL);
        return subform;
    }
};

}  // namespace

TEST_F(SubformTest, NewSubformIsStoredWithItsDefaults) {
    WYSubform subform;
    ASSERT_EQ(db_.CreateSubform(text("Address | Addr"), &subform), 0UL);
    EXPECT_EQ(wytest::bytesOf(subform.GetName()), "Address");
    EXPECT_EQ(wytest::bytesOf(subform.GetAlias()), "Addr");
    EXPECT_EQ(subform.GetIncludeInSubformDialog(), 1);
    EXPECT_EQ(subform.GetIncludeInNewFormDialog(), 0);
    EXPECT_EQ(subform.GetHideFromR3Users(), 0);
    EXPECT_TRUE(subform.IsModified());
    ASSERT_EQ(subform.Save(0), 0UL);
    const NOTEID id = subform.GetNoteID();
    EXPECT_EQ(title(id), (std::vector<std::string>{"Address", "Addr"}));
    EXPECT_EQ(textList(storedValue(id, "$Flags")), std::vector<std::string>{"ACU3"});
    // "$Info" in stored form: signature, length, mapped colour 1, flags 0x0080, background 1.
    const std::string info = storedValue(id, "$Info");
    ASSERT_GE(info.size(), 2 + 24U);
    EXPECT_EQ(wordAt(info, 0), TYPE_COMPOSITE);
    EXPECT_EQ(static_cast<unsigned char>(info[2]), 0x86);
    EXPECT_EQ(static_cast<unsigned char>(info[3]), info.size() - 2);
    EXPECT_EQ(wordAt(info, 4), 1u);
    EXPECT_EQ(wordAt(info, 6), 0x0080u);
    EXPECT_EQ(wordAt(info, 14), 1u);
    EXPECT_EQ(info.substr(16), std::string(info.size() - 16, '\0'));
    EXPECT_EQ(wordAt(storedValue(id, "$Body"), 0), TYPE_COMPOSITE);

    // Read back: names, and flag changes that reach "$Flags" only when saved.
    WYSubform again = opened("Addr");
    EXPECT_EQ(again.GetNoteID(), id);
    EXPECT_EQ(wytest::bytesOf(again.GetName()), "Address");
    EXPECT_EQ(wytest::bytesOf(again.GetAlias()), "Addr");
    EXPECT_FALSE(again.IsModified());
    EXPECT_EQ(again.Open(0), WYWARN_ALREADY_OPEN);
    again.SetIncludeInSubformDialog(0);
    again.SetIncludeInNewFormDialog(1);
    again.SetHideFromR3Users(1);
    EXPECT_TRUE(again.IsModified());
    EXPECT_EQ(textList(storedValue(id, "$Flags")), std::vector<std::string>{"ACU3"});
    ASSERT_EQ(again.Save(0), 0UL);
    EXPECT_EQ(textList(storedValue(id, "$Flags")), std::vector<std::string>{"CNUx3"});
    ASSERT_EQ(again.Close(), 0UL);
    ASSERT_EQ(again.Open(0), 0UL);
    EXPECT_EQ(again.GetIncludeInSubformDialog(), 0);
    EXPECT_EQ(again.GetIncludeInNewFormDialog(), 1);
    EXPECT_EQ(again.GetHideFromR3Users(), 1);
}

TEST_F(SubformTest, NamesAndAliases) {
    WYSubform subform;
    ASSERT_EQ(db_.CreateSubform(text("Main"), &subform), 0UL);
    ASSERT_EQ(subform.Save(0), 0UL);
    const NOTEID id = subform.GetNoteID();
    struct Case {
        const char* label;
        std::string name;
        std::string aliasBefore;
        unsigned long status;
        std::string nameAfter, aliasAfter;
    };
    const Case cases[] = {
        {"Empty", "", "", WYERR_NULL_STRING, "Main", ""},
        {"NoNameBeforeSeparator", " | x", "", WYERR_INVALID_PARAMETER, "Main", ""},
        {"TooLong", std::string(100, 'n'), std::string(30, 'a'), WYERR_SUBFORM_NAME_TOO_LONG, "Main",
         std::string(30, 'a')},
        {"LongestThatFits", std::string(100, 'n'), std::string(29, 'a'), 0, std::string(100, 'n'),
         std::string(29, 'a')},
        {"ExtraAlias", "First | Second", "", 0, "First", "Second"},
        {"ExtraAliasAfterOld", "First ; Second", "Old", 0, "First", "Old|Second"},
        {"OwnName", "Main", "", 0, "Main", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(subform.SetName(text("Main")), 0UL);
        ASSERT_EQ(subform.SetAlias(text(c.aliasBefore)), 0UL);
        EXPECT_EQ(subform.SetName(text(c.name)), c.status);
        EXPECT_EQ(wytest::bytesOf(subform.GetName()), c.nameAfter);
        EXPECT_EQ(wytest::bytesOf(subform.GetAlias()), c.aliasAfter);
    }
    // Aliases are split at every separator when saved; the subform keeps its own name.
    ASSERT_EQ(subform.SetName(text("Main")), 0UL);
    ASSERT_EQ(subform.SetAlias(text("one ; two| three")), 0UL);
    ASSERT_EQ(subform.Save(0), 0UL);
    EXPECT_EQ(title(id), (std::vector<std::string>{"Main", "one", "two", "three"}));
    ASSERT_EQ(subform.SetAlias(text("")), 0UL);
    ASSERT_EQ(subform.Save(0), 0UL);
    EXPECT_EQ(title(id), std::vector<std::string>{"Main"});

    // Another subform's name: refused by SetName, and by the first save of a new subform,
    // which keeps its marks so that a save after a rename stores it.
    WYSubform other;
    ASSERT_EQ(db_.CreateSubform(text("Other"), &other), 0UL);
    EXPECT_EQ(other.SetName(text("Main")), WYERR_SUBFORM_EXISTS);
    WYSubform clash;
    ASSERT_EQ(db_.CreateSubform(text("Main|M2"), &clash), 0UL);
    EXPECT_EQ(clash.Save(0), WYERR_SUBFORM_EXISTS);
    EXPECT_TRUE(clash.IsModified());
    ASSERT_EQ(clash.SetName(text("Second")), 0UL);
    ASSERT_EQ(clash.Save(0), 0UL);
    EXPECT_EQ(title(clash.GetNoteID()), (std::vector<std::string>{"Second", "M2"}));
    // A form of the name is no subform.
    WYForm form;
    ASSERT_EQ(db_.CreateForm(text("Shared"), &form), 0UL);
    ASSERT_EQ(form.Save(0), 0UL);
    EXPECT_EQ(other.SetName(text("Shared")), 0UL);
}

TEST_F(SubformTest, HandleChecks) {
    WYSubform none;
    EXPECT_EQ(none.SetName(text("x")), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.GetSubformField(text("x"), nullptr), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(wytest::thrown([&] { none.GetName(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(wytest::thrown([&] { none.SetHideFromR3Users(1); }), WYERR_OBJECT_NOT_INITIALIZED);
    ASSERT_EQ(db_.CreateSubform(text("Main"), nullptr), 0UL);
    WYSubform closed;
    ASSERT_EQ(db_.GetSubform(text("Main"), &closed), 0UL);
    EXPECT_EQ(closed.SetAlias(text("x")), WYERR_NOTE_NOT_OPEN);
    EXPECT_EQ(wytest::thrown([&] { closed.GetIncludeInSubformDialog(); }), WYERR_NOTE_NOT_OPEN);
    // A form note is no subform body.
    WYForm form;
    ASSERT_EQ(db_.CreateForm(text("Order"), &form), 0UL);
    EXPECT_EQ(wytest::thrown([&] { WYSubform wrong(static_cast<const WYNote&>(form)); }), WYERR_NOTE_TYPE);
}

TEST_F(SubformTest, FieldItemsAndFieldsOfTheBody) {
    WYSubform subform;
    ASSERT_EQ(db_.CreateSubform(text("Addr"), &subform), 0UL);
    WYFormField field;
    EXPECT_EQ(subform.GetSubformField(text("City"), &field), WYWARN_NOT_FOUND);
    EXPECT_TRUE(field.IsNull());
    EXPECT_EQ(subform.GetSubformField(text(""), &field), WYERR_NULL_STRING);
    // A field made in "$Body" gets its item and its entry in "$Fields".
    WYRichText body;
    ASSERT_EQ(subform.GetSubformBody(&body), 0UL);
    ASSERT_EQ(body.CreateFormField(text("City"), WYRTTYPE_NUMBER_FIELD, nullptr, nullptr), 0UL);
    ASSERT_EQ(subform.GetSubformField(text("City"), &field), 0UL);
    EXPECT_EQ(wytest::bytesOf(field.GetName()), "City");
    WYSubformBody* own = subform.GetSubformBodyObject();
    EXPECT_EQ(own->AddFieldItem(text("City"), 0x0300), WYERR_ITEM_EXISTS);
    // A listed name without its item gets the item, listed once; the type follows the field's.
    ASSERT_EQ(subform.DeleteItem(text("City")), 0UL);
    ASSERT_EQ(own->AddFieldItem(text("City"), 0x0401), 0UL);
    ASSERT_EQ(own->AddFieldItem(text("Zip"), 0x0501), 0UL);
    EXPECT_EQ(own->AddFieldItem(text(""), 0x0500), WYERR_NULL_STRING);
    ASSERT_EQ(subform.Save(0), 0UL);
    const NOTEID id = subform.GetNoteID();
    EXPECT_EQ(textList(storedValue(id, "$Fields")), (std::vector<std::string>{"City", "Zip"}));
    EXPECT_EQ(storedValue(id, "City"), std::string("\x00\x04", 2) + std::string(8, '\0'));
    EXPECT_EQ(storedValue(id, "Zip"), std::string(2, '\0'));

    // A subform note stored without "$Body" gets an empty one from the lookup.
    const NOTEID bare = store(NOTE_CLASS_FORM, {{"$TITLE", 0, word(TYPE_TEXT) + "Bare"},
                                                {"$Flags", 0, word(TYPE_TEXT) + "U"}});
    WYSubform stored = opened("Bare");
    EXPECT_EQ(stored.GetNoteID(), bare);
    EXPECT_EQ(stored.GetSubformField(text("City"), &field), WYWARN_NOT_FOUND);
    EXPECT_TRUE(field.IsNull());
    EXPECT_TRUE(stored.HasItem(text("$Body")));
}

TEST_F(SubformTest, DatabaseListsCopiesAndDeletes) {
    WYSubformArray subforms;
    ASSERT_EQ(db_.CreateSubform(text("Addr"), nullptr), 0UL);
    EXPECT_EQ(db_.GetSubforms(&subforms), 0UL);
    ASSERT_EQ(subforms.GetCount(), 1UL);
    EXPECT_EQ(db_.SubformExists(text("Addr")), 1);
    // Without a handle the name is checked at once; nothing more is stored.
    EXPECT_EQ(db_.CreateSubform(text("Addr"), nullptr), WYERR_SUBFORM_EXISTS);
    EXPECT_EQ(db_.CreateSubform(text(""), nullptr), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(db_.SubformExists(text(std::string(65, 'a'))), 0);
    // A failing lookup is no free name: nothing is stored.
    EngTestFailCall("EngDesignFindShared", 1, ERR_DISK_FULL);
    EXPECT_EQ(db_.CreateSubform(text("Fresh"), nullptr), static_cast<unsigned long>(ERR_DISK_FULL));
    EngTestClearFailures();
    EXPECT_EQ(db_.SubformExists(text("Fresh")), 0);
    WYSubform missing;
    EXPECT_EQ(db_.GetSubform(text("Nope"), &missing), WYERR_NO_MATCH);
    EXPECT_EQ(db_.GetSubform(text("Addr"), nullptr), WYERR_INVALID_PARAMETER);

    // Copies: into the same database only with a handle, whose first save checks the name.
    WYSubform source;
    ASSERT_EQ(db_.GetSubform(text("Addr"), &source), 0UL);
    EXPECT_EQ(db_.CreateSubform(source, nullptr), WYERR_SUBFORM_COPY_EXISTS);
    EXPECT_TRUE(source.IsOpen());
    WYSubform copy;
    ASSERT_EQ(db_.CreateSubform(source, &copy), 0UL);
    EXPECT_EQ(copy.Save(0), WYERR_SUBFORM_EXISTS);
    ASSERT_EQ(copy.SetName(text("Addr2")), 0UL);
    ASSERT_EQ(copy.Save(0), 0UL);
    EXPECT_EQ(db_.GetSubforms(&subforms), 0UL);
    EXPECT_EQ(subforms.GetCount(), 2UL);
    WYSubform none;
    EXPECT_EQ(db_.CreateSubform(none, nullptr), WYERR_OBJECT_NOT_INITIALIZED);

    // Deletion by name and by handle; then an empty list, not the old one.
    ASSERT_EQ(db_.DeleteSubform(text("Addr")), 0UL);
    EXPECT_EQ(db_.SubformExists(text("Addr")), 0);
    EXPECT_EQ(db_.DeleteSubform(text("Addr")), WYERR_NO_MATCH);
    WYSubform second;
    ASSERT_EQ(db_.GetSubform(text("Addr2"), &second), 0UL);
    ASSERT_EQ(db_.DeleteSubform(&second), 0UL);
    EXPECT_EQ(db_.GetSubforms(&subforms), WYWARN_NOT_FOUND);
    EXPECT_EQ(subforms.GetCount(), 0UL);

    // A handle without database, and a closed database.
    WYDatabase nobody;
    EXPECT_EQ(nobody.GetSubform(text("Addr"), &second), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(wytest::thrown([&] { nobody.SubformExists(text("Addr")); }), WYERR_OBJECT_NOT_INITIALIZED);
    ASSERT_EQ(db_.Close(), 0UL);
    EXPECT_EQ(db_.CreateSubform(text("Late"), nullptr), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(wytest::thrown([&] { db_.SubformExists(text("Addr")); }), WYERR_DATABASE_NOT_OPEN);
}
