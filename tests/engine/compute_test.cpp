// Computing a document with its form: the kinds of field formulas, their order, the form found
// by the note's "Form" item (or the default form), and failures that leave the note alone.
#include "formula_support.h"
#include "storage_fixture.h"

namespace {

// A "$FieldFormula" value after its type word: kind, field name, compiled formula.
std::string fieldFormula(BYTE kind, const std::string& name, const std::string& formula) {
    // Four header bytes come before the name: the kind with a zero byte, then the name's length,
    // low byte first. "Title" gives 05 00, followed by its five letters with no terminator or
    // padding.
    std::string v{char(kind), '\0', char(name.size() & 0xFF), char(name.size() >> 8)};
    v += name;
    // With an empty formula the value ends right after the name. The readers and authors fields
    // below are written this way.
    if (!formula.empty()) {
        ftest::Compiled code(formula);
        EXPECT_EQ(code.status, 0) << formula;
        const std::vector<uint8_t> bytes = code.bytes();
        v.append(bytes.begin(), bytes.end());
    }
    return v;
}

struct Field {
    BYTE kind;
    const char* name;
    const char* formula;
};

struct Failure {
    std::string field;
    STATUS error;
};

// The context must point to a vector of Failure. The name comes as pointer and length, so it is
// copied by that length. The first failure answers NOERROR and the computation goes on; the second
// answers ERR_BAD_PARAM, which the compute call then returns as its own status.
STATUS recordFailure(void* context, const char* field, WORD length, STATUS error) {
    auto* failures = static_cast<std::vector<Failure>*>(context);
    failures->push_back({std::string(field, length), error});
    return failures->size() > 1 ? ERR_BAD_PARAM : NOERROR;  // the second failure stops it
}

// Each test stores one or more forms with saveForm, computes a document from newDocument against
// them, and reads the items back. The forms have to be in the database because the lookup goes
// through it, while the documents start out unsaved, which decides how computed-when-composed
// fields behave.
class ComputeWithForm : public EngineStorage {
protected:
    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
    }

    // A form note with a title and its field definitions (raw values allowed); its note ID.
    NOTEID saveForm(WORD noteClass, const char* title, const std::vector<Field>& fields,
                    const std::vector<std::string>& raw = {}) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db_, &n), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &noteClass), 0);
        if (title) {
            EXPECT_EQ(EngItemSetText(n, "$TITLE", title, TEXT_NUL_TERMINATED), 0);
        }
        // Raw values go in ahead of the compiled ones, so a damaged definition stands before the
        // good fields of its form.
        std::vector<std::string> values = raw;
        for (const Field& f : fields) values.push_back(fieldFormula(f.kind, f.name, f.formula));
        // Every definition is an item of its own under the same name, appended rather than set so
        // that none replaces another. Their order is the order in which the fields are computed.
        for (const std::string& v : values)
            EXPECT_EQ(EngItemAppend(n, 0, "$FieldFormula", 13, TYPE_FIELD_FORMULA, v.data(), static_cast<DWORD>(v.size())),
                      0);
        // Stored before the ID is read, since callers use that ID to open the form from the
        // database again. This handle is closed here and not put in notes_.
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        return id;
    }
    // A new document in memory with text items.
    NOTEHANDLE newDocument(const std::vector<std::pair<const char*, const char*>>& texts) {
        // The note is not updated here, so the first computation sees a document that was never
        // stored. Its handle goes to notes_, and the tests do not close it.
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db_, &n), 0);
        for (const auto& t : texts) EXPECT_EQ(EngItemSetText(n, t.first, t.second, TEXT_NUL_TERMINATED), 0);
        notes_.push_back(n);
        return n;
    }
    bool has(NOTEHANDLE n, const char* name) {
        return EngItemFind(n, name, static_cast<WORD>(std::strlen(name)), nullptr, nullptr, nullptr, nullptr) == NOERROR;
    }

    DBHANDLE db_ = 0;
};

}  // namespace

TEST_F(ComputeWithForm, FieldKindsRunInTheFormsOrder) {
    // The document below names this form by "O", the part of the title after the bar.
    saveForm(NOTE_CLASS_FORM, "Order|O",
             {{FIELD_FORMULA_DEFAULT, "Status", "\"New\""},
              {FIELD_FORMULA_DEFAULT, "Item", "\"default item\""},
              {FIELD_FORMULA_COMPUTED, "Label", "@UpperCase(Item)"},
              {FIELD_FORMULA_COMPUTED, "Echo", "Label + \"!\""},  // sees the field before it
              {FIELD_FORMULA_COMPUTED_WHEN_COMPOSED, "Composed", "Item"},
              {FIELD_FORMULA_COMPUTED, "Side", "FIELD Extra := \"x\"; \"side\""},
              {FIELD_FORMULA_COMPUTED, "NoFormula", ""}});
    NOTEHANDLE doc = newDocument({{"Form", "O"}, {"Item", "pen"}});
    ASSERT_EQ(EngNoteComputeWithForm(doc, 0, FALSE, nullptr, nullptr), 0);
    // "Extra" is no field of the form: the formula of "Side" writes it on the way to its own
    // result. "Item" keeps "pen" because a default is used only where the item is missing.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Status", "New"}, {"Item", "pen"}, {"Label", "PEN"}, {"Echo", "PEN!"},
        {"Composed", "pen"}, {"Side", "side"}, {"Extra", "x"}};
    for (const auto& e : expected) EXPECT_EQ(text(doc, e.first), e.second) << e.first;
    EXPECT_FALSE(has(doc, "NoFormula"));

    // Once stored, computed-when-composed fields and defaults of present fields stay.
    ASSERT_EQ(EngNoteUpdate(doc, 0), 0);
    // Changing the source tells the two kinds apart: "Label" is computed again from "ink", while
    // "Composed" still holds the "pen" of the first computation.
    ASSERT_EQ(EngItemSetText(doc, "Item", "ink", TEXT_NUL_TERMINATED), 0);
    // With "Status" gone its default applies again, though the document is now stored.
    ASSERT_EQ(EngItemDeleteByName(doc, "Status", 6), 0);
    ASSERT_EQ(EngNoteComputeWithForm(doc, 0, FALSE, nullptr, nullptr), 0);
    EXPECT_EQ(text(doc, "Label"), "INK");
    EXPECT_EQ(text(doc, "Composed"), "pen");
    EXPECT_EQ(text(doc, "Status"), "New");
}

TEST_F(ComputeWithForm, TranslationAndValidationSeeTheValueEntered) {
    saveForm(NOTE_CLASS_FORM, "Order",
             {{FIELD_FORMULA_DEFAULT, "Title", "\"untitled\""},
              {FIELD_FORMULA_TRANSLATION, "Title", "@UpperCase(Title)"},
              {FIELD_FORMULA_TRANSLATION, "Absent", "\"never\""},  // only a field the document has
              {FIELD_FORMULA_VALIDATION, "Title", "@Length(Title) < 10"},
              {FIELD_FORMULA_VALIDATION, "Check", "1"}});  // its result is never written
    // No title is given, so all three steps show: the default puts in "untitled", translation
    // makes it "UNTITLED", and its 8 characters pass the check for fewer than 10.
    NOTEHANDLE doc = newDocument({{"Form", "Order"}});
    ASSERT_EQ(EngNoteComputeWithForm(doc, 0, FALSE, nullptr, nullptr), 0);
    EXPECT_EQ(text(doc, "Title"), "UNTITLED");
    EXPECT_FALSE(has(doc, "Absent"));
    EXPECT_FALSE(has(doc, "Check"));

    // These 20 characters fail the check. The title must also keep its lower case afterwards,
    // which shows that the translated value was not written either.
    NOTEHANDLE refused = newDocument({{"Form", "Order"}, {"Title", "far too long a title"}});
    EXPECT_EQ(EngNoteComputeWithForm(refused, 0, FALSE, nullptr, nullptr), ERR_FIELD_VALIDATION);
    EXPECT_EQ(text(refused, "Title"), "far too long a title");
    std::vector<Failure> failures;
    ASSERT_EQ(EngNoteComputeWithForm(refused, 0, TRUE, recordFailure, &failures), 0);
    // Stops the test here if the count is wrong, as the lines below index the vector.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].field, "Title");
    EXPECT_EQ(failures[0].error, ERR_FIELD_VALIDATION);
}

TEST_F(ComputeWithForm, AFailedFieldFailsOrIsPassedOver) {
    saveForm(NOTE_CLASS_FORM, "Order",
             {{FIELD_FORMULA_COMPUTED, "A", "\"a\""},
              {FIELD_FORMULA_COMPUTED, "B", "1 / 0"},
              {FIELD_FORMULA_COMPUTED, "C", "\"c\""},
              {FIELD_FORMULA_COMPUTED, "D", "1 + \"x\""}});
    NOTEHANDLE doc = newDocument({{"Form", "Order"}, {"B", "kept"}});
    EXPECT_EQ(EngNoteComputeWithForm(doc, 0, FALSE, nullptr, nullptr), ERR_FORMULA_DIVIDE_ZERO);
    // "A" was computed before "B" failed, yet it is missing: results reach the note only when the
    // whole computation succeeds.
    EXPECT_FALSE(has(doc, "A"));

    // The callback hears of each failed field; its second answer stops the computation.
    std::vector<Failure> failures;
    // "B" is the first failure and is passed over, "C" succeeds, and "D" is the second, which ends
    // the run with the callback's status.
    EXPECT_EQ(EngNoteComputeWithForm(doc, 0, TRUE, recordFailure, &failures), ERR_BAD_PARAM);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].field, "B");
    EXPECT_EQ(failures[0].error, ERR_FORMULA_DIVIDE_ZERO);
    EXPECT_EQ(failures[1].error, ERR_FORMULA_TYPE);
    EXPECT_FALSE(has(doc, "A"));

    // Without a callback, failed fields are passed over: "B" keeps its earlier value and "D" gets
    // no item.
    ASSERT_EQ(EngNoteComputeWithForm(doc, 0, TRUE, nullptr, nullptr), 0);
    EXPECT_EQ(text(doc, "A"), "a");
    EXPECT_EQ(text(doc, "B"), "kept");
    EXPECT_EQ(text(doc, "C"), "c");
    EXPECT_FALSE(has(doc, "D"));
}

TEST_F(ComputeWithForm, TheFormComesFromTheNoteOrTheDatabase) {
    NOTEHANDLE doc = newDocument({});
    EXPECT_EQ(EngNoteComputeWithForm(doc, 0, FALSE, nullptr, nullptr), ERR_NOT_FOUND);
    saveForm(NOTE_CLASS_DEFAULT | NOTE_CLASS_FORM, "Default", {{FIELD_FORMULA_COMPUTED, "Which", "\"default\""}});
    ASSERT_EQ(EngNoteComputeWithForm(doc, 0, FALSE, nullptr, nullptr), 0);
    EXPECT_EQ(text(doc, "Which"), "default");

    // The default form is still there, but it does not stand in for a form that is named and
    // cannot be found.
    ASSERT_EQ(EngItemSetText(doc, "Form", "Nowhere", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngNoteComputeWithForm(doc, 0, FALSE, nullptr, nullptr), ERR_NOT_FOUND);

    // A form note given by the caller; a note of another class is refused.
    const NOTEID other = saveForm(NOTE_CLASS_FORM, "Other", {{FIELD_FORMULA_COMPUTED, "Which", "\"other\""}});
    // The form passed in wins over the "Form" item, which still says "Nowhere". A zero in its
    // place, as in the calls above, asks for the lookup.
    ASSERT_EQ(EngNoteComputeWithForm(doc, open(db_, other), FALSE, nullptr, nullptr), 0);
    EXPECT_EQ(text(doc, "Which"), "other");
    EXPECT_EQ(EngNoteComputeWithForm(doc, doc, FALSE, nullptr, nullptr), ERR_BAD_PARAM);
    EXPECT_EQ(EngNoteComputeWithForm(0, 0, FALSE, nullptr, nullptr), ERR_BAD_HANDLE);
}

// A readers or authors field makes the items of its name readers or authors items, whatever gave
// them their value; other items keep their flags.
TEST_F(ComputeWithForm, ReadersAndAuthorsFieldsMarkTheirItems) {
    saveForm(NOTE_CLASS_FORM, "Order",
             {{FIELD_FORMULA_DEFAULT, "DocReaders", "\"Staff\""},
              {FIELD_FORMULA_READERS_FIELD, "DocReaders", ""},
              {FIELD_FORMULA_AUTHORS_FIELD, "Owner", ""},
              {FIELD_FORMULA_AUTHORS_FIELD, "Absent", ""},
              {FIELD_FORMULA_COMPUTED, "Plain", "\"x\""}});
    // "Owner" has its value from the document and "DocReaders" from its default; "Absent" has
    // none, and marking it must not create an item.
    NOTEHANDLE doc = newDocument({{"Form", "Order"}, {"Owner", "Ed"}});
    ASSERT_EQ(EngNoteComputeWithForm(doc, 0, FALSE, nullptr, nullptr), 0);
    const auto flags = [&](const char* name) {
        BLOCKID item{};
        EXPECT_EQ(EngItemFind(doc, name, static_cast<WORD>(std::strlen(name)), &item, nullptr, nullptr, nullptr), 0)
            << name;
        WORD f = 0;
        EXPECT_EQ(EngItemQuery(doc, item, nullptr, 0, nullptr, &f, nullptr, nullptr, nullptr), 0);
        // Only the two flags under test are kept, so other flags an item may carry do not disturb
        // the comparison.
        return f & (ITEM_READERS | ITEM_AUTHORS);
    };
    EXPECT_EQ(flags("DocReaders"), ITEM_READERS);
    EXPECT_EQ(flags("Owner"), ITEM_AUTHORS);
    EXPECT_EQ(flags("Plain"), 0);
    EXPECT_FALSE(has(doc, "Absent"));
    EXPECT_EQ(text(doc, "DocReaders"), "Staff");
}

// A definition that does not hold together fails the computation before anything is written.
TEST_F(ComputeWithForm, DamagedDefinitionsAreRefused) {
    // The lengths are spelled out because the values contain zero bytes, at which a string built
    // from the bare literal would end.
    const std::vector<std::string> damaged = {
        std::string("\x01\x00", 2),                    // too short
        std::string("\x08\x00\x01\x00X", 5),           // unknown kind
        std::string("\x02\x00\x09\x00Name", 8),        // name longer than the value
        std::string("\x02\x00\x00\x00", 4),            // no name
        std::string("\x02\x00\x04\x00NameJUNK", 12),   // code that is no formula: the field fails
    };
    // Matched to the values above by position, so both lists must keep the same order and length.
    const STATUS expected[] = {ERR_CORRUPT, ERR_CORRUPT, ERR_CORRUPT, ERR_CORRUPT, ERR_FORMULA_BAD_CODE};
    for (size_t i = 0; i < damaged.size(); ++i) {
        // Forms of earlier rounds stay in the database, so each round needs its own title
        // ("Form0", "Form1") to find its own damaged form.
        const std::string title = "Form" + std::to_string(i);
        saveForm(NOTE_CLASS_FORM, title.c_str(), {{FIELD_FORMULA_COMPUTED, "Good", "\"g\""}}, {damaged[i]});
        NOTEHANDLE doc = newDocument({{"Form", title.c_str()}});
        EXPECT_EQ(EngNoteComputeWithForm(doc, 0, FALSE, nullptr, nullptr), expected[i]) << i;
        EXPECT_FALSE(has(doc, "Good")) << i;
    }
}
