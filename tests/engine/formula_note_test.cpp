// Formulas evaluated on open notes: items read in place, FIELD assignments written into the note
// (only when the evaluation succeeds), and the note's own @functions.
#include "formula_support.h"
#include "storage.h"
#include "storage_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// What one evaluation on a note gave back. The status is that of the evaluation itself; a failed
// compile or start is reported as a test failure instead.
struct OnNote {
    STATUS status = 0;
    std::string value;  // rendered, "(none)" without a result
    BOOL modified = FALSE;
    BOOL matches = FALSE;
};

// Compiles the text, starts a context on the locked code, evaluates it against the note and
// renders the result. What FIELD writes stays in the note, so calls on one handle build on each
// other.
OnNote evaluateOn(NOTEHANDLE note, const std::string& text) {
    OnNote r;
    ftest::Compiled code(text);
    EXPECT_EQ(code.status, 0) << text;
    DHANDLE ctx = 0;
    EXPECT_EQ(EngFormulaStartCompute(0, EngMemLock(code.code), &ctx), 0);
    EngMemUnlock(code.code);
    MEMHANDLE result = 0;
    DWORD length = 0;
    // The null argument is the should-delete answer, which evaluateText asks for and these tests
    // do not.
    r.status = EngFormulaEvaluate(ctx, note, &result, &length, &r.matches, nullptr, &r.modified);
    EngFormulaStopCompute(ctx);
    // Stays when the engine hands back no result block, as for a formula that is only a FIELD
    // assignment.
    r.value = "(none)";
    if (result) {
        const auto* p = static_cast<const uint8_t*>(EngMemLock(result));
        // The block holds a two-byte type and then the value. The length counts both, so the value
        // is the length - 2 bytes from p + 2.
        WORD type;
        std::memcpy(&type, p, 2);
        eng::formula::Value v;
        EXPECT_EQ(eng::formula::valueFromItem(type, p + 2, length - 2, &v), 0);
        r.value = ftest::render(v);
        EngMemUnlock(result);
        EngMemFree(result);
    }
    return r;
}

// Gives each test its own new note, not yet saved, with a Form, a Subject and a Body. The expected
// values in the tables rest on these three items.
class FormulaOnOpenNote : public EngineStorage {
protected:
    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
        ASSERT_EQ(EngNoteCreate(db_, &note_), 0);
        // A test that closes this note itself must also take the handle out of notes_.
        notes_.push_back(note_);
        ASSERT_EQ(EngItemSetText(note_, "Form", "Memo", TEXT_NUL_TERMINATED), 0);
        ASSERT_EQ(EngItemSetText(note_, "Subject", "Lunch", TEXT_NUL_TERMINATED), 0);
        // A rich-text item: a type the formula language does not handle.
        const uint8_t body[] = {0x01, 0x00, 0xAA, 0xBB};
        // The first two bytes are the type, low byte first (0x0001); AA BB is the value.
        ASSERT_EQ(eng::appendItem(*eng::findNote(note_), "Body", 0, body, sizeof body), 0);
    }

    WORD typeOf(const char* name) {
        WORD type = 0;
        EXPECT_EQ(EngItemFind(note_, name, static_cast<WORD>(std::strlen(name)), nullptr, &type, nullptr, nullptr), 0)
            << name;
        return type;
    }

    DBHANDLE db_ = 0;
    NOTEHANDLE note_ = 0;
};

}  // namespace

TEST_F(FormulaOnOpenNote, FormulasReadAndWriteTheNote) {
    EngTestSetUser("CN=Ann Lee/O=Acme");
    struct Case {
        const char* formula;
        const char* value;
        BOOL modified;
    };
    // The rows share one note and run in order. Count is set to 4 and a later row makes it 5;
    // "Lunch!" is expected only because that row comes before the one that rewrites Subject.
    const Case cases[] = {
        {"Subject + \"!\"", "\"Lunch!\"", FALSE},
        {"SELECT Form = \"Memo\" & @Contains(SUBJECT; \"unc\")", "1", FALSE},
        {"Body : @Text(@IsAvailable(Body))", "\"\" : \"1\"", FALSE},  // rich text reads as the empty text
        {"@Text(@Created) : @Text(@Modified)", "\"03/01/2024 12:00:00 PM\" : \"03/01/2024 12:00:00 PM\"", FALSE},
        {"@IsResponseDoc : @IsAvailable(Missing)", "0 : 0", FALSE},
        {"@UserName", "\"CN=Ann Lee/O=Acme\"", FALSE},
        {"FIELD Count := 4; FIELD Tags := \"a\" : \"b\"; Count * 2", "8", TRUE},
        {"FIELD Subject := Subject + \" at noon\"; Subject", "\"Lunch at noon\"", TRUE},
        {"FIELD Count := Count + 1; Count", "5", TRUE},  // the earlier assignment is in the note now
        {"FIELD Due := [2024-03-04]", "(none)", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        OnNote r = evaluateOn(note_, c.formula);
        // Stops at the first failure, because later rows read what earlier rows wrote.
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.modified, c.modified);
    }
    // The type follows the assigned value: a number gives 0x0300, two texts a text list, a date
    // 0x0400.
    EXPECT_EQ(typeOf("Count"), 0x0300);
    EXPECT_EQ(typeOf("Tags"), TYPE_TEXT_LIST);
    EXPECT_EQ(typeOf("Due"), 0x0400);
    EXPECT_EQ(text(note_, "Tags"), "a;b");
    EXPECT_EQ(text(note_, "Subject"), "Lunch at noon");
    EXPECT_EQ(EngItemGetTextListCount(note_, "Subject"), 1);

    // The values written are stored with the note when the caller saves it.
    ASSERT_EQ(EngNoteUpdate(note_, 0), 0);
    NOTEID id = 0;
    EngNoteReadHeader(note_, NOTE_MEMBER_ID, &id);
    // A second handle opened by note ID shows what was saved, not what note_ holds in memory.
    NOTEHANDLE again = open(db_, id);
    EXPECT_EQ(evaluateOn(again, "Count : @Elements(Tags)").value, "5 : 2");
}

TEST_F(FormulaOnOpenNote, IdentityComesFromTheNote) {
    ORIGINATORID oid;
    ASSERT_EQ(EngNoteReadHeader(note_, NOTE_MEMBER_OID, &oid), 0);
    // Each pair is printed with its higher index first. 32 hex digits, two quotes and the
    // terminator take 35 of the 40 bytes.
    char unid[40];
    std::snprintf(unid, sizeof unid, "\"%08X%08X%08X%08X\"", oid.File.Innards[1], oid.File.Innards[0],
                  oid.Note.Innards[1], oid.Note.Innards[0]);
    EXPECT_EQ(evaluateOn(note_, "@DocumentUniqueID").value, unid);
    // A note-reference list reads as the texts of the universal IDs it holds.
    unsigned char refs[2 + 2 * sizeof(UNIVERSALNOTEID)] = {2, 0};
    // The originator ID begins with the universal ID, so copying that many bytes gives this note's
    // own ID as the first reference.
    std::memcpy(refs + 2, &oid, sizeof(UNIVERSALNOTEID));
    // Equal bytes read the same in any order, so the expected text is simply AB sixteen times.
    std::memset(refs + 2 + sizeof(UNIVERSALNOTEID), 0xAB, sizeof(UNIVERSALNOTEID));
    ASSERT_EQ(EngItemAppend(note_, 0, "Refs", 4, TYPE_NOTE_REFS, refs, sizeof refs), 0);
    EXPECT_EQ(evaluateOn(note_, "@Text(Refs)").value,
              std::string(unid) + " : \"ABABABABABABABABABABABABABABABAB\"");
    // Without this item @IsResponseDoc gave 0 in the first test. A plain text value is enough to
    // turn it to 1.
    ASSERT_EQ(EngItemSetText(note_, "$REF", "parent", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(evaluateOn(note_, "@IsResponseDoc").value, "1");
    // @Modified follows the saves, @Created stays the universal ID's time.
    EngTestAdvanceClock(360000);
    ASSERT_EQ(EngNoteUpdate(note_, 0), 0);
    // The clock moved 360000 hundredths of a second before the save, and the difference of two
    // times is in seconds: 3600.
    EXPECT_EQ(evaluateOn(note_, "@Modified - @Created").value, "3600");
}

TEST_F(FormulaOnOpenNote, AFailedEvaluationLeavesTheNoteAlone) {
    struct Case {
        const char* formula;
        STATUS status;
    };
    // Both rows assign first and fail in the last statement, so the writes have to be held back
    // until the outcome is known.
    const Case cases[] = {
        {"FIELD Subject := \"changed\"; FIELD Fresh := 1; 1 / 0", ERR_FORMULA_DIVIDE_ZERO},
        {"FIELD Subject := \"changed\"; Subject * 2", ERR_FORMULA_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        OnNote r = evaluateOn(note_, c.formula);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.modified);
        EXPECT_EQ(text(note_, "Subject"), "Lunch");
        EXPECT_EQ(EngItemFind(note_, "Fresh", 5, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);
    }
    // A note handle that is gone is refused.
    NOTEHANDLE gone = note_;
    EngNoteClose(note_);
    // The handle is closed already, so the fixture must not keep it.
    notes_.clear();
    EXPECT_EQ(evaluateOn(gone, "1").status, ERR_BAD_HANDLE);
}

// A comparison inside &, |, ! or @If reads literals and single text or number items where they
// are stored; it must give what the comparison of the values gives, errors included.
TEST_F(FormulaOnOpenNote, ComparisonsOfItemsInPlaceAgreeWithValues) {
    // Appends raw bytes, type word first, so that a test can store values the text setter would
    // not produce.
    auto add = [&](const char* name, const std::string& value) {
        ASSERT_EQ(eng::appendItem(*eng::findNote(note_), name, 0, reinterpret_cast<const uint8_t*>(value.data()),
                                  value.size()),
                  0);
    };
    auto number = [](double d) {
        // The explicit length is needed because the first byte is zero and would end a C string.
        std::string v("\x00\x03", 2);
        v.append(reinterpret_cast<const char*>(&d), 8);
        return v;
    };
    add("Amount", number(750));
    add("NaN", number(std::nan("")));
    // A number type with no bytes after it: an item without a value.
    add("NoNumber", std::string("\x00\x03", 2));
    add("High", std::string("\x00\x05\xE9t\xE9", 5));
    // Type 0x0501, a count of 2, two lengths of 1, then the characters: 10 bytes. The literal is
    // split because "ab" would otherwise be read as more hex digits of the last \x00.
    add("List", std::string("\x01\x05\x02\x00\x01\x00\x01\x00" "ab", 10));
    struct Case {
        const char* comparison;
        const char* truth;  // "1", "0", or null: the evaluation fails
    };
    // The FIELD row replaces the stored 750 with 5 for good, so rows that need 750 must stand
    // before it. In the High row, 0xE9 (233) is above "z" (122) only when bytes are unsigned.
    const Case cases[] = {
        {"Form = \"Memo\"", "1"},
        {"\"Memo\" != Form", "0"},
        {"Form < Subject", "0"},
        {"Form = \"Mem\"", "0"},      // texts of other lengths: unequal, ordered by their bytes
        {"Form != \"Memos\"", "1"},
        {"Form < \"Memos\"", "1"},
        {"Form >= \"Mem\"", "1"},
        {"Form > \"N\"", "0"},
        {"Form != Form", "0"},
        {"Amount >= 750", "1"},
        {"750 < Amount", "0"},
        {"NaN != 1", "1"},
        {"NaN = NaN", "0"},
        {"NaN < 1", "0"},
        {"NaN >= NaN", "0"},
        {"High > \"z\"", "1"},  // bytes compare unsigned
        {"NoNumber = 0", "0"},  // no elements: nothing pairs
        {"Missing = \"\"", "1"},
        {"Body = \"\"", "1"},
        {"List = \"b\"", "1"},
        {"Amount = \"750\"", nullptr},
        {"Form > 1", nullptr},
        {"FIELD Amount := 5; Amount < 100", "1"},   // an assignment hides the stored item
        {"Amount := \"x\"; Amount = \"x\"", "1"},  // so does a temporary
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comparison);
        std::string text = c.comparison;
        // Splits off the last statement, skipping the semicolon and one space. "FIELD Amount := 5;
        // Amount < 100" has its semicolon at 17, so the comparison starts at 19. Without a
        // semicolon the head is empty.
        const size_t split = text.rfind(';') == std::string::npos ? 0 : text.rfind(';') + 2;
        const std::string head = text.substr(0, split), last = text.substr(split);
        const OnNote plain = evaluateOn(note_, text);
        // Each wrapping keeps the truth of the comparison: @If maps it to 1 or 0, two negations
        // cancel out, and 0 | x is x. The head stays outside, so its assignment still runs first.
        for (const std::string& wrapped : {head + "@If(" + last + "; 1; 0)", head + "!(!(" + last + "))",
                                           head + "0 | " + last}) {
            SCOPED_TRACE(wrapped);
            const OnNote fast = evaluateOn(note_, wrapped);
            // Compared for failing rows too, so the wrapped form must fail with the same code as
            // the plain one.
            EXPECT_EQ(fast.status, plain.status);
            if (c.truth) {
                EXPECT_EQ(plain.status, 0);
                EXPECT_EQ(plain.value, c.truth);
                EXPECT_EQ(fast.value, c.truth);
            } else {
                EXPECT_NE(plain.status, 0);
            }
        }
    }
}
