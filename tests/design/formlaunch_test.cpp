// A form's auto-launch settings: checks of the setters, the record written in a state that fits
// its object type with the launch bits of "$Info" derived from it, reading it back, and stored
// records that are not what they claim.
#include "../note/notefixture.h"
#include "wyform.h"

namespace {

// Puts a 32-bit value together from two 16-bit words, the low word first: 0x0002 at the offset and
// 0x0001 two bytes later give 0x00010002.
std::uint32_t dwordAt(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(wordAt(bytes, at)) | (static_cast<std::uint32_t>(wordAt(bytes, at + 2)) << 16);
}

// The stored "$AUTOLAUNCH" value: its type word, then the record.
struct StoredLaunch {
    // In the order in which the record holds them, so that launch() can fill the struct from
    // rising offsets.
    std::uint32_t type, hide, launch, ole, option;
    unsigned nameLength;
};

}  // namespace

class FormLaunchTest : public NoteTest {
protected:
    // A new form (of a name of its own) with the settings, saved.
    NOTEID saved(const std::function<void(WYForm&)>& set) {
        // The counter gives every form in a test its own name. The settings are made on the open
        // form before its first save, and only the note ID goes back, so the checks read what was
        // stored.
        WYForm form;
        EXPECT_EQ(db_.CreateForm(text("Launcher" + std::to_string(++made_)), &form), 0UL);
        set(form);
        EXPECT_EQ(form.Save(0), 0UL);
        return form.GetNoteID();
    }
    WYForm reopened(NOTEID id) {
        WYForm form;
        EXPECT_EQ(db_.GetNote(id, &form), 0UL);
        EXPECT_EQ(form.Open(0), 0UL);
        return form;
    }
    // The first flags word of the stored "$Info".
    unsigned infoFlags1(NOTEID id) { return wordAt(storedValue(id, "$Info"), 2 + 4); }
    StoredLaunch launch(NOTEID id) {
        const std::string v = storedValue(id, "$AUTOLAUNCH");
        EXPECT_GE(v.size(), 52u);
        // EXPECT_GE records a failure but goes on, so a short value has to leave here before the
        // offsets below are read. The 52 bytes are the type word and the 50 bytes of the record's
        // fixed part.
        if (v.size() < 52) return {};
        EXPECT_EQ(wordAt(v, 2), 0xFFBFu);
        // The type word takes bytes 0 and 1, the signature 2 and 3, and the record's length 4 and
        // 5. The 32-bit values follow from 6 in steps of four, and two that are not checked lie
        // between the option at 22 and the name length at 34.
        return {dwordAt(v, 6), dwordAt(v, 10), dwordAt(v, 14), dwordAt(v, 18), dwordAt(v, 22), wordAt(v, 34)};
    }
    int made_ = 0;
};

TEST_F(FormLaunchTest, NewFormDefaultsAndSetterChecks) {
    WYForm form;
    // On a handle without a form a setter returns the status, while a getter, whose return value
    // is the setting, throws it.
    EXPECT_EQ(form.SetAutoLaunchObjectType(2), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { form.GetAutoLaunchObjectType(); }), WYERR_OBJECT_NOT_INITIALIZED);
    ASSERT_EQ(db_.CreateForm(text("F"), &form), 0UL);
    EXPECT_EQ(form.GetAutoLaunchObjectType(), 0UL);
    EXPECT_EQ(form.GetHideDocumentWhenFlags(), 4UL);
    EXPECT_EQ(form.GetLaunchObjectWhenFlags(), 4UL);
    EXPECT_EQ(form.GetCreateObjectInFieldOption(), 2UL);
    EXPECT_STREQ(form.GetCreateObjectInFieldName().GetBuf(), "");

    struct Case {
        const char* what;
        std::function<unsigned long()> set;
        unsigned long status;
    };
    // All cases work on the one form in this order, so the checks after the loop depend on it. 8
    // and 64 are the first values outside the masks 7 and 63, and type 2 plus 2^32 would pass as 2
    // if its upper half were cut off.
    const Case cases[] = {
        {"type 1", [&] { return form.SetAutoLaunchObjectType(1); }, WYERR_INVALID_PARAMETER},
        {"type 16", [&] { return form.SetAutoLaunchObjectType(16); }, WYERR_INVALID_PARAMETER},
        {"type 2 plus 2^32", [&] { return form.SetAutoLaunchObjectType(0x100000002UL); }, WYERR_INVALID_PARAMETER},
        {"type 8", [&] { return form.SetAutoLaunchObjectType(8); }, 0},
        {"option 3", [&] { return form.SetCreateObjectInFieldOption(3); }, WYERR_INVALID_PARAMETER},
        {"option 4", [&] { return form.SetCreateObjectInFieldOption(4); }, 0},
        {"launch 8", [&] { return form.SetLaunchObjectWhenFlags(8); }, WYERR_INVALID_PARAMETER},
        {"launch 7", [&] { return form.SetLaunchObjectWhenFlags(7); }, 0},
        {"hide 64", [&] { return form.SetHideDocumentWhenFlags(64); }, WYERR_INVALID_PARAMETER},
        {"hide 63", [&] { return form.SetHideDocumentWhenFlags(63); }, 0},
        {"empty name", [&] { return form.SetCreateObjectInFieldName(text("")); }, WYERR_NULL_STRING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.set(), c.status);
    }
    // Refused values change nothing.
    EXPECT_EQ(form.GetAutoLaunchObjectType(), 8UL);
    // The launch and hide values still come from the accepted cases, although a refused value was
    // tried on each setting too.
    EXPECT_EQ(form.GetLaunchObjectWhenFlags(), 7UL);
    EXPECT_EQ(form.GetHideDocumentWhenFlags(), 63UL);
    EXPECT_TRUE(form.IsModified());

    // Launching in place and presenting as a dialog exclude each other.
    form.SetPresentDocumentAsDialog(1);
    // The later call wins: setting either option clears the other, and this is tried in both
    // directions.
    form.SetLaunchOLEObjectInPlace(1);
    EXPECT_EQ(form.GetPresentDocumentAsDialog(), 0);
    EXPECT_EQ(form.GetLaunchOLEObjectInPlace(), 1);
    form.SetPresentDocumentAsDialog(1);
    EXPECT_EQ(form.GetLaunchOLEObjectInPlace(), 0);
    form.SetPresentDocumentAsDialog(0);
    EXPECT_EQ(form.GetPresentDocumentAsDialog(), 0);
}

TEST_F(FormLaunchTest, ObjectTypeTwoKeepsItsConditionsAndDerivesTheLaunchBits) {
    struct Case {
        const char* what;
        int inPlace, dialog;
        unsigned long launchWhen, hideWhen;
        // Stored afterwards.
        std::uint32_t launch, hide, ole;
        unsigned bits;  // launch and launch-and-show bits of "$Info" (0x3F00)
    };
    // The "$Info" bits follow from the stored values: each launch condition sets its bit eight
    // places up, and each one that launches without hiding also sets a bit eleven places up.
    // Launch 1 with hide 0 gives 0x0100 and 0x0800; with hide 1 only 0x0100 remains.
    const Case cases[] = {
        {"launch 1, nothing hidden", 0, 0, 0x1, 0x00, 0x1, 0x00, 0, 0x0100 | 0x0800},
        {"launch 1, hidden", 0, 0, 0x1, 0x01, 0x1, 0x01, 0, 0x0100},
        // Hide bits of conditions that do not launch go, and so do those of "composed".
        {"launch 2, stray hide bits", 0, 0, 0x2, 0x3D, 0x2, 0x00, 0, 0x0200 | 0x1000},
        {"in place drops condition 4 and every hide bit", 1, 0, 0x5, 0x03, 0x1, 0x00, 1, 0x0100 | 0x0800},
        {"all hidden: no dialog", 0, 1, 0x7, 0x3F, 0x7, 0x3F, 0, 0x0700},
        {"dialog kept", 0, 1, 0x7, 0x07, 0x7, 0x07, 2, 0x0700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setters accept even combinations that do not fit together; what is dropped shows
        // only in the stored record. The in-place case sets launch 5 and hide 3, but 1 and 0 are
        // stored.
        const NOTEID id = saved([&](WYForm& form) {
            EXPECT_EQ(form.SetAutoLaunchObjectType(2), 0UL);
            if (c.inPlace) form.SetLaunchOLEObjectInPlace(1);
            if (c.dialog) form.SetPresentDocumentAsDialog(1);
            EXPECT_EQ(form.SetLaunchObjectWhenFlags(c.launchWhen), 0UL);
            EXPECT_EQ(form.SetHideDocumentWhenFlags(c.hideWhen), 0UL);
        });
        const StoredLaunch stored = launch(id);
        EXPECT_EQ(stored.type, 2u);
        EXPECT_EQ(stored.launch, c.launch);
        EXPECT_EQ(stored.hide, c.hide);
        EXPECT_EQ(stored.ole, c.ole);
        // The mask leaves out the other flags in the word, which have nothing to do with
        // launching.
        EXPECT_EQ(infoFlags1(id) & 0x3F00u, c.bits);
        WYForm form = reopened(id);
        EXPECT_EQ(form.GetLaunchObjectWhenFlags(), c.launch);
        EXPECT_EQ(form.GetHideDocumentWhenFlags(), c.hide);
        // In the stored value bit 0 means in place and bit 1 means dialog, so 2 reads back as a
        // dialog that is not in place.
        EXPECT_EQ(form.GetLaunchOLEObjectInPlace(), int(c.ole & 1));
        EXPECT_EQ(form.GetPresentDocumentAsDialog(), int(c.ole >> 1));
    }
}

TEST_F(FormLaunchTest, OtherTypesTakeTheDefaultConditionsAndStoreTheFieldName) {
    // Sets every launch setting to something other than its default, so that each value replaced
    // on saving can be seen.
    const NOTEID id = saved([](WYForm& form) {
        EXPECT_EQ(form.SetAutoLaunchObjectType(4), 0UL);
        EXPECT_EQ(form.SetLaunchObjectWhenFlags(1), 0UL);
        EXPECT_EQ(form.SetHideDocumentWhenFlags(0x30), 0UL);
        form.SetPresentDocumentAsDialog(1);
        EXPECT_EQ(form.SetCreateObjectInFieldOption(4), 0UL);
        EXPECT_EQ(form.SetCreateObjectInFieldName(text("Sheet")), 0UL);
    });
    const StoredLaunch stored = launch(id);
    EXPECT_EQ(stored.type, 4u);
    // The conditions, the dialog flag and the field option all return to the values a new form
    // has; of the settings made above only the type and the field name are stored.
    EXPECT_EQ(stored.hide, 4u);
    EXPECT_EQ(stored.launch, 4u);
    EXPECT_EQ(stored.ole, 0u);
    EXPECT_EQ(stored.option, 2u);
    EXPECT_EQ(stored.nameLength, 5u);
    // The name follows directly after the type word and the 50 fixed bytes, without a terminator,
    // so its length comes from the record.
    EXPECT_EQ(storedValue(id, "$AUTOLAUNCH").substr(52), "Sheet");
    // Launch condition 4 gives 0x0400. Since the same condition is also hidden, the bit 0x2000
    // stays clear.
    EXPECT_EQ(infoFlags1(id) & 0x3F00u, 0x0400u);
    // The name is stored but read back only with option 4, which the type took away.
    WYForm form = reopened(id);
    EXPECT_EQ(form.GetAutoLaunchObjectType(), 4UL);
    EXPECT_EQ(form.GetCreateObjectInFieldOption(), 2UL);
    EXPECT_STREQ(form.GetCreateObjectInFieldName().GetBuf(), "");
}

TEST_F(FormLaunchTest, ChangingTheTypeLeavesNoLaunchBitsOfTheOldOne) {
    const NOTEID id = saved([](WYForm& form) {
        EXPECT_EQ(form.SetAutoLaunchObjectType(2), 0UL);
        EXPECT_EQ(form.SetLaunchObjectWhenFlags(7), 0UL);
        EXPECT_EQ(form.SetHideDocumentWhenFlags(0), 0UL);
    });
    // All three conditions launch and none hides, so 0x0700 and 0x3800 together fill the whole
    // mask. This gives the next save the most bits to clear.
    EXPECT_EQ(infoFlags1(id) & 0x3F00u, 0x3F00u);
    {
        WYForm form = reopened(id);
        EXPECT_EQ(form.SetAutoLaunchObjectType(8), 0UL);
        EXPECT_EQ(form.Save(0), 0UL);
    }
    // Type 8 takes the default conditions, 4 for both launch and hide, so just 0x0400 is left of
    // the six bits.
    EXPECT_EQ(infoFlags1(id) & 0x3F00u, 0x0400u);
    {
        // Back to none: the item goes with every launch bit, and the hide-background option that
        // shares a bit with them is the user's again.
        WYForm form = reopened(id);
        // This option is stored in bit 0x2000, which type 2 uses for launching on condition 4
        // without hiding. It is set while the form has type 8, which leaves that bit alone.
        form.SetHideBackgroundGraphicIn16ColorMode(1);
        EXPECT_EQ(form.SetAutoLaunchObjectType(0), 0UL);
        EXPECT_EQ(form.Save(0), 0UL);
    }
    EXPECT_EQ(storedValue(id, "$AUTOLAUNCH"), "");
    EXPECT_EQ(infoFlags1(id) & 0x3F00u, 0x2000u);
    EXPECT_EQ(reopened(id).GetHideBackgroundGraphicIn16ColorMode(), 1);

    // From type 2, whose bits include the shared one, none clears them all.
    const NOTEID other = saved([](WYForm& form) {
        EXPECT_EQ(form.SetAutoLaunchObjectType(2), 0UL);
        EXPECT_EQ(form.SetLaunchObjectWhenFlags(4), 0UL);
        EXPECT_EQ(form.SetHideDocumentWhenFlags(0), 0UL);
    });
    // Condition 4 without hiding gives 0x0400 and 0x2000. Here the shared bit comes from the
    // launch settings and not from the user's option, so it has to go when the type becomes none.
    EXPECT_EQ(infoFlags1(other) & 0x3F00u, 0x2400u);
    WYForm form = reopened(other);
    EXPECT_EQ(form.SetAutoLaunchObjectType(0), 0UL);
    EXPECT_EQ(form.Save(0), 0UL);
    EXPECT_EQ(infoFlags1(other) & 0x3F00u, 0u);

    // A form that never launched anything saves type 0 without an item and without error.
    const NOTEID none = saved([](WYForm& f) { EXPECT_EQ(f.SetAutoLaunchObjectType(0), 0UL); });
    EXPECT_EQ(storedValue(none, "$AUTOLAUNCH"), "");
}

TEST_F(FormLaunchTest, StoredRecordsThatAreNotWhatTheyClaim) {
    // Builds a record of 50 bytes: signature and length, seven 32-bit values, the name length and
    // 16 zero bytes. The total is only what the record claims, so a test can make it differ from
    // the real size.
    const auto record = [](unsigned signature, std::uint32_t type, unsigned nameLength, unsigned total) {
        std::string r = word(signature) + word(total);
        // The values are type, hide, launch, OLE flags and option, then two zeros. The option is
        // 4, because the field name is read back only with that option.
        for (std::uint32_t v : {type, 4u, 4u, 0u, 4u, 0u, 0u}) r += word(v & 0xFFFF) + word(v >> 16);
        r += word(nameLength);
        return r + std::string(16, '\0');
    };
    const auto form = [&](const std::string& value) {
        return store(NOTE_CLASS_FORM, {{"$TITLE", 0, word(TYPE_TEXT) + "Odd"},
                                       {"$AUTOLAUNCH", 0, word(TYPE_COMPOSITE) + value}});
    };
    struct Case {
        const char* what;
        std::string value;
        unsigned long status;
        const char* name;
    };
    // The name is cut at the nearest limit. A total of 53 leaves three bytes after the fixed 50,
    // so a claimed length of 200 still gives "Abc"; a total of 51 leaves one, so only "A" is read
    // although all three letters are stored.
    const Case cases[] = {
        {"another record first", record(0xFF86, 2, 0, 50), WYERR_NO_MATCH, ""},
        {"shorter than its fixed part", record(0xFFBF, 2, 0, 50).substr(0, 30), WYERR_NO_MATCH, ""},
        {"a name length past the record", record(0xFFBF, 2, 200, 53) + "Abc", 0, "Abc"},
        {"a name length past its own length", record(0xFFBF, 2, 3, 51) + "Abc", 0, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WYForm odd;
        ASSERT_EQ(db_.GetNote(form(c.value), &odd), 0UL);
        EXPECT_EQ(odd.Open(0), c.status);
        // A form that did not open has no settings to ask for, so the refused records end here.
        if (c.status) continue;
        EXPECT_STREQ(odd.GetCreateObjectInFieldName().GetBuf(), c.name);
    }

    // A type no setter gives launches nothing: saving it removes the record.
    WYForm odd;
    const NOTEID id = form(record(0xFFBF, 3, 0, 50));
    ASSERT_EQ(db_.GetNote(id, &odd), 0UL);
    ASSERT_EQ(odd.Open(0), 0UL);
    // Open takes the type as it stands in the record, though SetAutoLaunchObjectType would not
    // accept every such number.
    EXPECT_EQ(odd.GetAutoLaunchObjectType(), 3UL);
    // Another launch setting is changed and the type stays 3, so the save has to deal with a type
    // that came from the stored record.
    odd.SetLaunchOLEObjectInPlace(1);
    ASSERT_EQ(odd.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "$AUTOLAUNCH"), "");
}
