// Actions of action bars: each kind of code written into an item of a note and read back at the
// same place, the script's object code in its own item written when a bar is saved, stored
// actions that lie, the action handle's defaults, flags and copy on write, and a fields-in-form
// action built from a form's fields.
#include "rtfixture.h"
#include "wyactbar.h"
#include "wyform.h"
#include "wynumbers.h"
#include "wyrtfield.h"
#include "wytext.h"

using namespace rt;

namespace {

std::string actionEntryText(const WYString& s) { return wytest::bytesOf(s); }

class ActionEntryTest : public RichTextTest {
protected:
    std::string valueOf(WYItemBody* item) {
        std::string value(item->GetValueSize(), '\0');
        EXPECT_EQ(item->Read(0, static_cast<unsigned long>(value.size()), &value[0]), 0UL);
        return value;
    }
};

// A free-standing composite value of size bytes, which actions can be written into.
struct FreeItem {
    explicit FreeItem(unsigned long size) : body(new WYItemBody(nullptr, TYPE_COMPOSITE, size)) {}
    ~FreeItem() { delete body; }
    WYItemBody* body;
};

struct Holder : WYAction {
    explicit Holder(WYActionBody* b) : WYAction(b) {}
};

// A stored script action: record, title, source, each padded to even.
std::string storedScript(const std::string& title, const std::string& source) {
    auto pad = [](std::string s) { return s.size() & 1 ? s + std::string(1, '\0') : s; };
    const std::string rest = pad(title) + pad(source);
    return le16(0xFFBE) + le32(static_cast<std::uint32_t>(22 + rest.size())) + le16(2) + le16(0) + le32(0x19F) +
           le16(static_cast<unsigned>(title.size())) + le16(0) + le32(0) + rest;
}

WYActionBody* body(const WYAction& action) { return static_cast<WYActionBody*>(action.GetBody()); }

}  // namespace

TEST_F(ActionEntryTest, EveryKindIsWrittenAndReadBackAtItsPlace) {
    const WYFormula formula("1");
    const WYFormula hide("@True");
    WYSimpleRunAgentAction agent;
    ASSERT_EQ(agent.SetAgentName(WYString("Nightly")), 0UL);
    WYAction actions[] = {
        WYAction(WYString("Go"), formula),
        WYAction(WYString("Acts"), agent),
        WYAction(),
    };
    ASSERT_EQ(actions[2].SetTitle(WYString("Fwd")), 0UL);
    ASSERT_EQ(actions[2].SetCommand(WYACTIONCOMMAND_FORWARD), 0UL);
    ASSERT_EQ(actions[2].SetHideIfFormula(hide), 0UL);
    ASSERT_EQ(actions[2].SetIconIndex(0x10007), 0UL);
    actions[2].SetHideFromWeb(1);

    unsigned long total = 2;
    for (const WYAction& a : actions) total += a.GetSize();
    FreeItem item(total);
    unsigned long at = 2;
    for (unsigned long i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        unsigned long next = 0;
        ASSERT_EQ(body(actions[i])->Write(i, item.body, at, &next), 0UL);
        EXPECT_EQ(next - at, actions[i].GetSize());
        at = next;
    }
    EXPECT_EQ(at, total);
    const std::string stored = valueOf(item.body);

    at = 2;
    WYAction read[3];
    for (unsigned long i = 0; i < 3; ++i) {
        unsigned long next = 0;
        read[i] = Holder(WYActionBody::ReadRecord(i, item.body, at, &next));
        at = next;
    }
    EXPECT_EQ(at, total);
    EXPECT_EQ(read[0].GetActionType(), WYACTIONTYPE_FORMULA);
    EXPECT_EQ(actionEntryText(read[0].GetTitle()), "Go");
    WYFormula back;
    ASSERT_EQ(read[0].GetFormula(&back), 0UL);
    // A code of odd length comes back with its zero pad byte.
    EXPECT_EQ(back.GetCodeLength(), formula.GetCodeLength() + (formula.GetCodeLength() & 1));
    WYSimpleActions list;
    ASSERT_EQ(read[1].GetSimpleActions(&list), 0UL);
    EXPECT_EQ(actionEntryText(WYSimpleRunAgentAction(list[0]).GetAgentName()), "Nightly");
    EXPECT_EQ(read[2].GetCommand(), WYACTIONCOMMAND_FORWARD);
    EXPECT_EQ(read[2].GetIconIndex(), 7UL);
    EXPECT_EQ(read[2].GetHideFromWeb(), 1);
    EXPECT_EQ(read[2].GetShowInButtonBar(), 1);
    WYFormula hideBack;
    ASSERT_EQ(read[2].GetHideIfFormula(&hideBack), 0UL);
    EXPECT_EQ(std::string(hideBack.GetCode(), hide.GetCodeLength()), std::string(hide.GetCode(), hide.GetCodeLength()));

    // Written again, the actions read make the same value.
    at = 2;
    for (unsigned long i = 0; i < 3; ++i) ASSERT_EQ(body(read[i])->Write(i, item.body, at, &at), 0UL);
    EXPECT_EQ(valueOf(item.body), stored);

    // Into a list that holds actions, the stored list replaces them.
    WYSimpleActions held;
    ASSERT_EQ(held.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_91)), 0UL);
    ASSERT_EQ(read[1].GetSimpleActions(&held), 0UL);
    ASSERT_EQ(held.GetCount(), 1UL);
    EXPECT_EQ(held[0].GetSimpleActionType(), WYSIMPLEACTIONTYPE_RUN_AGENT);

    // A script action is written where no note holds the value: its object code stays with the
    // action until the bar is saved into a note.
    const WYAction script(WYString("Run"), WYMivoraScript(WYString("Sub Click"), "\x01\x02\x03", 3));
    FreeItem scriptItem(2 + script.GetSize());
    unsigned long next = 0;
    ASSERT_EQ(body(script)->Write(0, scriptItem.body, 2, &next), 0UL);
    EXPECT_EQ(next, 2 + script.GetSize());
}

TEST_F(ActionEntryTest, AScriptActionTakesItsObjectCodeFromTheNote) {
    const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
    const std::string first = storedScript("Run", "Sub A");
    const std::string second = storedScript("Two", "Sub B");
    const std::string bar = std::string("\xBD\x1C", 2) + le16(15) + zeros(24);
    WYNote note = noteWith({{"$ACTIONS", composite + bar + first + second}, {"$SCRIPTOBJ_1", le16(20) + "obj"}},
                           NOTE_CLASS_FORM);
    WYItem item;
    ASSERT_EQ(note.GetItem(WYString("$ACTIONS"), &item), 0UL);
    auto* value = static_cast<WYItemBody*>(item.GetBody());
    unsigned long next = 0;
    const WYAction a = Holder(WYActionBody::ReadRecord(0, value, 2 + 28, &next));
    const WYAction b = Holder(WYActionBody::ReadRecord(1, value, next, &next));
    EXPECT_EQ(next, 2 + bar.size() + first.size() + second.size());
    // The note's bar reads the same actions.
    const WYActions actions(item);
    ASSERT_EQ(actions.GetCount(), 2UL);
    EXPECT_EQ(actions.GetActionBarBackgroundColor(), 15);
    WYMivoraScript script;
    ASSERT_EQ(a.GetMivoraScript(&script), 0UL);
    EXPECT_EQ(actionEntryText(script.GetSource()), "Sub A");
    EXPECT_EQ(script.HasObjectCode(), 0);
    ASSERT_EQ(b.GetMivoraScript(&script), 0UL);
    EXPECT_EQ(actionEntryText(script.GetSource()), "Sub B");
    EXPECT_EQ(std::string(script.GetObjectCode(), script.GetObjectCodeLength()), "obj");
}

TEST_F(ActionEntryTest, StoredActionsThatLieAreRefused) {
    FreeItem free(2 + 22 + 4);
    WYItemBody* item = free.body;
    struct Case {
        const char* name;
        unsigned long length;
        unsigned short type;
        unsigned long status;
    } cases[] = {
        {"UnknownType", 26, 9, 0xC000009DUL},
        {"LengthPastValue", 400, 1, 0xC0000043UL},
        {"LengthBelowTitle", 10, 1, 0xC000009DUL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYActionRecord r{};
        r.Signature = 0xFFBE;
        r.Length = static_cast<std::uint32_t>(c.length);
        r.Type = c.type;
        r.TitleLength = 2;
        r.Flags = 0x80;
        ASSERT_EQ(item->WriteODS(2, _CDACTIONENTRY, &r), 0UL);
        EXPECT_EQ(thrown([&] { delete WYActionBody::ReadRecord(0, item, 2, nullptr); }), c.status);
    }
    EXPECT_EQ(thrown([] { WYActionBody::ReadRecord(0, nullptr, 2, nullptr); }), 0xC0000019UL);

    // Formula bytes behind an action without hide-when formula are skipped and not counted when
    // it is written back.
    FreeItem stored(2 + 22 + 2 + 2 + 2);
    WYActionRecord r{};
    r.Signature = 0xFFBE;
    r.Length = 22 + 2 + 2 + 2;
    r.Type = 1;
    r.TitleLength = 2;
    r.FormulaLength = 2;
    r.Flags = 0x80;
    ASSERT_EQ(stored.body->WriteODS(2, _CDACTIONENTRY, &r), 0UL);
    ASSERT_EQ(stored.body->Write(24, 6, "Go\x01\x02\x03\x04"), 0UL);
    unsigned long next = 0;
    const WYAction read = Holder(WYActionBody::ReadRecord(0, stored.body, 2, &next));
    EXPECT_EQ(next, 30UL);
    FreeItem again(2 + read.GetSize());
    ASSERT_EQ(body(read)->Write(0, again.body, 2, &next), 0UL);
    EXPECT_EQ(next, 2 + read.GetSize());
    const WYAction reread = Holder(WYActionBody::ReadRecord(0, again.body, 2, &next));
    EXPECT_EQ(next, 2 + read.GetSize());
    EXPECT_EQ(reread.GetActionType(), WYACTIONTYPE_FORMULA);
    EXPECT_EQ(actionEntryText(reread.GetTitle()), "Go");

    // A stored list that cannot be read leaves the caller's list as it was.
    const std::string list = le16(16) + std::string("\x81\x02", 2) + le16(0xFF93) + le16(4);
    FreeItem refused(2 + 22 + 2 + list.size());
    r.Length = static_cast<std::uint32_t>(22 + 2 + list.size());
    r.Type = 3;
    r.FormulaLength = 0;
    ASSERT_EQ(refused.body->WriteODS(2, _CDACTIONENTRY, &r), 0UL);
    ASSERT_EQ(refused.body->Write(24, static_cast<unsigned long>(2 + list.size()), ("Go" + list).data()), 0UL);
    const WYAction bad = Holder(WYActionBody::ReadRecord(0, refused.body, 2, &next));
    WYSimpleActions held;
    ASSERT_EQ(held.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_91)), 0UL);
    EXPECT_EQ(bad.GetSimpleActions(&held), 0xC000009CUL);
    ASSERT_EQ(held.GetCount(), 1UL);
    EXPECT_EQ(held[0].GetSimpleActionType(), WYSIMPLEACTIONTYPE_PLAIN_91);
}

// An action read is written back with the lengths of what it holds, so that the action after it
// still reads: a script's source loses its trailing zero bytes when read.
TEST_F(ActionEntryTest, AnActionReadIsWrittenBackWithTheLengthsOfWhatItHolds) {
    struct Case {
        const char* name;
        std::string first;
    } cases[] = {
        {"ScriptEndingInZeros", storedScript("Run", std::string("Sub Cli\xF4\0\0\0", 11))},
        {"ScriptOfOddLength", storedScript("Run", "Sub A")},
        {"TitleWithAZeroByte", storedScript(std::string("R\0n", 3), "Sub B")},
    };
    const std::string second = storedScript("Two", "Sub C");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeItem stored(static_cast<unsigned long>(2 + c.first.size() + second.size()));
        ASSERT_EQ(stored.body->Write(2, static_cast<unsigned long>(c.first.size() + second.size()),
                                     (c.first + second).data()),
                  0UL);
        unsigned long next = 0;
        const WYAction a = Holder(WYActionBody::ReadRecord(0, stored.body, 2, &next));
        const WYAction b = Holder(WYActionBody::ReadRecord(1, stored.body, next, &next));
        FreeItem again(2 + a.GetSize() + b.GetSize());
        ASSERT_EQ(body(a)->Write(0, again.body, 2, &next), 0UL);
        ASSERT_EQ(body(b)->Write(1, again.body, next, &next), 0UL);
        ASSERT_EQ(next, 2 + a.GetSize() + b.GetSize());
        const WYAction ra = Holder(WYActionBody::ReadRecord(0, again.body, 2, &next));
        EXPECT_EQ(next, 2 + a.GetSize());
        const WYAction rb = Holder(WYActionBody::ReadRecord(1, again.body, next, &next));
        EXPECT_EQ(next, 2 + a.GetSize() + b.GetSize());
        EXPECT_EQ(actionEntryText(ra.GetTitle()), actionEntryText(a.GetTitle()));
        EXPECT_EQ(actionEntryText(rb.GetTitle()), "Two");
        WYMivoraScript script;
        ASSERT_EQ(rb.GetMivoraScript(&script), 0UL);
        EXPECT_EQ(actionEntryText(script.GetSource()), "Sub C");
    }
}

TEST_F(ActionEntryTest, TheHandleKeepsDefaultsFlagsAndCopiesOnWrite) {
    const WYFormula formula("1");
    WYAction action(WYString("Go"), formula);
    const std::uint32_t flags = body(action)->Record.Flags;
    EXPECT_EQ(flags, 0x19FU);
    EXPECT_EQ(action.GetShowInButtonBar(), 1);
    EXPECT_EQ(action.GetHideFromWeb(), 0);
    WYFormula hide;
    EXPECT_EQ(action.GetHideIfFormula(&hide), 0xC0000007UL);
    EXPECT_EQ(thrown([&] { action.GetCommand(); }), 0xC0000007UL);
    WYMivoraScript script;
    EXPECT_EQ(action.GetMivoraScript(&script), 0xC0000007UL);
    EXPECT_EQ(thrown([&] { action.SetCommand(static_cast<WYACTIONCOMMAND>(7)); }), 0xC0000019UL);
    const std::uint32_t length = body(action)->Record.Length;
    EXPECT_EQ(length, action.GetSize());

    WYAction empty;
    EXPECT_EQ(empty.SetIconIndex(3), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { empty.SetShowInMenu(1); }), 0xC000001EUL);
    ASSERT_EQ(empty.SetTitle(WYString("New")), 0UL);
    EXPECT_EQ(empty.GetActionType(), WYACTIONTYPE_NONE);

    // A change through a copy leaves the original as it was.
    WYAction copy = action;
    ASSERT_EQ(copy.SetTitle(WYString("Other")), 0UL);
    copy.SetShowInMenu(0);
    EXPECT_EQ(actionEntryText(action.GetTitle()), "Go");
    EXPECT_EQ(action.GetShowInMenu(), 1);
    EXPECT_EQ(copy.GetShowInMenu(), 0);

    // A list given to an action is read back as a copy, into a handle with or without a list.
    WYSimpleActions list;
    ASSERT_EQ(list.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88)), 0UL);
    ASSERT_EQ(action.SetSimpleActions(list), 0UL);
    WYSimpleActions other;
    ASSERT_EQ(other.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_91)), 0UL);
    ASSERT_EQ(action.GetSimpleActions(&other), 0UL);
    ASSERT_EQ(other.GetCount(), 1UL);
    EXPECT_EQ(other[0].GetSimpleActionType(), WYSIMPLEACTIONTYPE_PLAIN_88);
}

namespace {

// A bar's Load and Save are the forms' and views'; tests reach them through a derived handle.
class Bar : public WYActions {
public:
    using WYActions::Load;
    using WYActions::Save;
};

std::string valueOfItem(const WYItem& item) {
    std::string value(item.GetValueSize(), '\0');
    EXPECT_EQ(item.Read(0, static_cast<unsigned long>(value.size()), &value[0]), 0UL);
    return value;
}

}  // namespace

TEST_F(ActionEntryTest, ABarLoadsChangesInACopyAndSaves) {
    // A form without a bar gets the six built-in actions.
    WYNote form = noteWith({{"Title", le16(0x500) + "F"}}, NOTE_CLASS_FORM);
    Bar bar;
    ASSERT_EQ(bar.Load(static_cast<WYNoteBody*>(form.GetBody())), 0UL);
    ASSERT_EQ(bar.GetCount(), 6UL);
    EXPECT_EQ(bar[3].GetCommand(), WYACTIONCOMMAND_FORWARD);
    EXPECT_EQ(bar[0].GetShowInButtonBar(), 0);
    EXPECT_EQ(bar.GetActionBarLineStyle(), 1UL);
    EXPECT_EQ(bar.GetActionBarUseSystemColor(), 1);
    EXPECT_EQ(bar.SetActionBarLineStyle(0), 0xC0000019UL);
    const WYFormula formula("1");
    ASSERT_EQ(bar.Insert(0, WYAction(WYString("First"), formula)), 0UL);
    EXPECT_EQ(bar.Delete(5, 10), 0xD000010CUL);
    EXPECT_EQ(bar.Delete(6, 1), 0xC000001BUL);
    ASSERT_EQ(bar.GetCount(), 5UL);
    ASSERT_EQ(bar.SetActionBarBackgroundColor(3), 0UL);
    // The value is the type word, the bar record and the actions, nothing more.
    EXPECT_EQ(bar.GetValueSize(), bar.GetSize() + 2);
    ASSERT_EQ(bar.Save(static_cast<WYNoteBody*>(form.GetBody())), 0UL);

    // The note's bar reads back what was saved; a change goes to a copy, the note's stays.
    Bar again;
    ASSERT_EQ(again.Load(static_cast<WYNoteBody*>(form.GetBody())), 0UL);
    ASSERT_EQ(again.GetCount(), 5UL);
    EXPECT_EQ(actionEntryText(again[0].GetTitle()), "First");
    EXPECT_EQ(again.GetActionBarBackgroundColor(), 3);
    EXPECT_EQ(valueOfItem(again), valueOfItem(bar));
    WYItem stored;
    ASSERT_EQ(form.GetItem(WYString("$ACTIONS"), &stored), 0UL);
    const std::string before = valueOfItem(stored);
    ASSERT_EQ(again.Delete(0, 1), 0UL);
    EXPECT_EQ(again.GetCount(), 4UL);
    ASSERT_EQ(form.GetItem(WYString("$ACTIONS"), &stored), 0UL);
    EXPECT_EQ(valueOfItem(stored), before);

    // A null bar: Append makes a new one of the six built-in actions and the appended one.
    WYActions fresh;
    EXPECT_EQ(thrown([&] { fresh.GetCount(); }), 0xC000001EUL);
    EXPECT_EQ(fresh.Delete(0, 1), 0xC000001EUL);
    ASSERT_EQ(fresh.Append(WYAction(WYString("Last"), formula)), 0UL);
    EXPECT_EQ(fresh.GetCount(), 7UL);
    EXPECT_EQ(thrown([&] { WYActions wrong{WYItem()}; }), 0UL);
    WYItem title;
    ASSERT_EQ(form.GetItem(WYString("Title"), &title), 0UL);
    EXPECT_EQ(thrown([&] { WYActions wrong(title); }), 0xC0000042UL);
}

TEST_F(ActionEntryTest, AFormHandsItsNoteToTheBarAndKeepsItOnSave) {
    const NOTEID id = noteWith({{"$TITLE", le16(TYPE_TEXT) + "Memo"}}, NOTE_CLASS_FORM).GetNoteID();
    WYForm form;
    ASSERT_EQ(db_.GetNote(id, &form), 0UL);
    WYActions bar;
    // The form must be open; a null output is refused.
    EXPECT_EQ(form.GetActions(&bar), WYERR_FORM_NOT_OPEN);
    EXPECT_EQ(form.SetActions(bar), WYERR_FORM_NOT_OPEN);
    ASSERT_EQ(form.Open(0), 0UL);
    EXPECT_EQ(form.GetActions(nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(form.SetActions(WYActions()), WYERR_OBJECT_NOT_INITIALIZED);

    ASSERT_EQ(form.GetActions(&bar), 0UL);
    ASSERT_EQ(bar.GetCount(), 6UL);
    ASSERT_EQ(bar.Append(WYAction(WYString("Approve"), WYFormula("1"))), 0UL);
    ASSERT_EQ(bar.SetActionBarLineColor(4), 0UL);
    // A changed bar reaches the note only through SetActions.
    EXPECT_FALSE(form.HasItem(WYString("$ACTIONS")));
    ASSERT_EQ(form.SetActions(bar), 0UL);
    ASSERT_EQ(form.Save(0), 0UL);
    form.Close();

    WYForm again;
    ASSERT_EQ(db_.GetNote(id, &again), 0UL);
    ASSERT_EQ(again.Open(0), 0UL);
    WYActions stored;
    ASSERT_EQ(again.GetActions(&stored), 0UL);
    ASSERT_EQ(stored.GetCount(), 7UL);
    EXPECT_EQ(actionEntryText(stored[6].GetTitle()), "Approve");
    EXPECT_EQ(stored.GetActionBarLineColor(), 4);
}

TEST_F(ActionEntryTest, AChangedBarWithScriptsIsSavedWithTheirObjectCode) {
    // The note holds an object-code item of a place that no script will hold.
    const NOTEID id =
        noteWith({{"$TITLE", le16(TYPE_TEXT) + "Memo"}, {"$SCRIPTOBJ_9", le16(20) + "old"}}, NOTE_CLASS_FORM).GetNoteID();
    WYForm form;
    ASSERT_EQ(db_.GetNote(id, &form), 0UL);
    ASSERT_EQ(form.Open(0), 0UL);
    WYActions bar;
    ASSERT_EQ(form.GetActions(&bar), 0UL);
    ASSERT_EQ(bar.Append(WYAction(WYString("Compiled"), WYMivoraScript(WYString("Sub A"), "\x01\x02\x03", 3))), 0UL);
    ASSERT_EQ(bar.Append(WYAction(WYString("Source"), WYMivoraScript(WYString("Sub B")))), 0UL);
    ASSERT_EQ(form.SetActions(bar), 0UL);
    EXPECT_TRUE(form.HasItem(WYString("$SCRIPTOBJ_6")));
    EXPECT_FALSE(form.HasItem(WYString("$SCRIPTOBJ_7")));
    EXPECT_FALSE(form.HasItem(WYString("$SCRIPTOBJ_9")));
    ASSERT_EQ(form.Save(0), 0UL);
    form.Close();

    WYForm again;
    ASSERT_EQ(db_.GetNote(id, &again), 0UL);
    ASSERT_EQ(again.Open(0), 0UL);
    WYActions stored;
    ASSERT_EQ(again.GetActions(&stored), 0UL);
    ASSERT_EQ(stored.GetCount(), 8UL);
    WYMivoraScript script;
    ASSERT_EQ(stored[6].GetMivoraScript(&script), 0UL);
    EXPECT_EQ(actionEntryText(script.GetSource()), "Sub A");
    EXPECT_EQ(std::string(script.GetObjectCode(), script.GetObjectCodeLength()), "\x01\x02\x03");
    ASSERT_EQ(stored[7].GetMivoraScript(&script), 0UL);
    EXPECT_EQ(script.HasObjectCode(), 0);
    // The unchanged bar saved into its own note has nothing to write.
    EXPECT_EQ(again.SetActions(stored), 0UL);

    // A bar read from the note with its scripts can be changed: the object code moves with its
    // action, and the item of the place left behind goes.
    WYActions changed = stored;
    ASSERT_EQ(changed.Delete(0, 1), 0UL);
    ASSERT_EQ(again.SetActions(changed), 0UL);
    EXPECT_TRUE(again.HasItem(WYString("$SCRIPTOBJ_5")));
    EXPECT_FALSE(again.HasItem(WYString("$SCRIPTOBJ_6")));
    WYActions reread;
    ASSERT_EQ(again.GetActions(&reread), 0UL);
    ASSERT_EQ(reread.GetCount(), 7UL);
    ASSERT_EQ(reread[5].GetMivoraScript(&script), 0UL);
    EXPECT_EQ(std::string(script.GetObjectCode(), script.GetObjectCodeLength()), "\x01\x02\x03");
}

TEST_F(ActionEntryTest, AFieldsInFormActionOfAFormsFieldsIsKeptInItsBar) {
    const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
    const NOTEID id = noteWith({{"$TITLE", le16(TYPE_TEXT) + "Order"}, {"$Body", composite + reference(1) + run("")}},
                               NOTE_CLASS_FORM)
                          .GetNoteID();
    {
        WYForm form;
        ASSERT_EQ(db_.GetNote(id, &form), 0UL);
        ASSERT_EQ(form.Open(0), 0UL);
        WYRichText body;
        ASSERT_EQ(form.GetFormBody(&body), 0UL);
        ASSERT_EQ(body.CreateFormField(WYString("Status"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
        ASSERT_EQ(body.CreateFormField(WYString("Total"), WYRTTYPE_NUMBER_FIELD, nullptr, nullptr), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
    }
    WYForm form;
    ASSERT_EQ(db_.GetNote(id, &form), 0UL);
    ASSERT_EQ(form.Open(0), 0UL);
    WYFormFieldArray fields;
    ASSERT_EQ(form.GetFormFields(&fields, WYRTTYPE_FORM_FIELD), 0UL);
    ASSERT_EQ(fields.GetCount(), 2UL);
    // The array closes with the form: the names are kept.
    const WYString names[] = {fields[0].GetName(), fields[1].GetName()};

    // One entry per field of the form: a text value replaces Status, a number is added to Total.
    WYText status;
    ASSERT_EQ(status.SetValue(WYString("Closed")), 0UL);
    WYNumbers total;
    total.Append(42.0);
    const WYItem* values[] = {&status, &total};
    const WYSIMPLEACTIONOPERATOR operators[] = {static_cast<WYSIMPLEACTIONOPERATOR>(1),
                                                static_cast<WYSIMPLEACTIONOPERATOR>(2)};
    WYSimpleFieldsInFormAction action;
    ASSERT_EQ(action.SetFormName(WYString("Order")), 0UL);
    for (unsigned long i = 0; i < 2; ++i) {
        WYSimpleFieldValue value;
        ASSERT_EQ(value.SetFieldName(names[i]), 0UL);
        ASSERT_EQ(value.SetValueItem(*values[i]), 0UL);
        ASSERT_EQ(value.SetActionOperator(operators[i]), 0UL);
        ASSERT_EQ(action.Append(value), 0UL);
    }
    WYActions bar;
    ASSERT_EQ(form.GetActions(&bar), 0UL);
    ASSERT_EQ(bar.Append(WYAction(WYString("Close order"), action)), 0UL);
    ASSERT_EQ(form.SetActions(bar), 0UL);
    ASSERT_EQ(form.Save(0), 0UL);
    form.Close();

    WYForm again;
    ASSERT_EQ(db_.GetNote(id, &again), 0UL);
    ASSERT_EQ(again.Open(0), 0UL);
    WYActions stored;
    ASSERT_EQ(again.GetActions(&stored), 0UL);
    ASSERT_EQ(stored.GetCount(), 7UL);
    WYSimpleActions list;
    ASSERT_EQ(stored[6].GetSimpleActions(&list), 0UL);
    ASSERT_EQ(list.GetCount(), 1UL);
    const WYSimpleFieldsInFormAction back(list[0]);
    EXPECT_EQ(actionEntryText(back.GetFormName()), "Order");
    ASSERT_EQ(back.GetFieldCount(), 2UL);
    for (unsigned long i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const WYSimpleFieldValue value = back[i];
        EXPECT_EQ(actionEntryText(value.GetFieldName()), actionEntryText(names[i]));
        EXPECT_TRUE(again.HasFormField(value.GetFieldName()));
        EXPECT_EQ(value.GetActionOperator(), operators[i]);
        WYItem item;
        ASSERT_EQ(value.GetValueItem(&item), 0UL);
        EXPECT_EQ(valueOfItem(item), valueOfItem(*values[i]));
    }
    EXPECT_EQ(back.GetSimpleActionType(), WYSIMPLEACTIONTYPE_FIELDS_IN_FORM);
}
