// Buttons: a new formula button's records, the kind of action a button holds and its formula,
// the label, width and wrapping kept in the button record, the units of the width, and the
// button handle.
#include "rthandles.h"
#include "rtkinds.h"

#include <cmath>
#include <cstring>

namespace {

using wy::RTAccess;

// The bytes ahead of the label in the button record. The fields used here are the signature at 0,
// the record's length at 2, the wrapping flags at 4, the width at 6 and the font id at 12; the
// label's bytes start at 16.
constexpr unsigned long kButtonFixed = 16;
// Has neither 0x80 nor 0x100 set, the two bits GetActionType tests, so a record with these flags
// is read as a formula.
constexpr DWORD kFormulaFlags = 0x10010009;
// The bit has the inverse sense: set means the label does not wrap. Flags of zero, as in a new
// button, mean wrapping.
constexpr WORD kNoWrap = 0x0002;

// Fields are copied bytewise in the machine's own byte order, which asks nothing of the buffer's
// alignment. The caller must make sure the field lies inside the string: the highest one, 4 bytes
// at 12, ends exactly at kButtonFixed.
void put16(std::string& bytes, std::size_t at, WORD value) { std::memcpy(&bytes[at], &value, 2); }
void put32(std::string& bytes, std::size_t at, DWORD value) { std::memcpy(&bytes[at], &value, 4); }

WORD get16(const std::string& bytes, std::size_t at) {
    WORD value = 0;
    std::memcpy(&value, &bytes[at], 2);
    return value;
}



// ---- The kinds of action ----------------------------------------------------------------------------------

constexpr DWORD kScriptFlags = 0x10010108;
// The 0x80 bit marks simple actions and the 0x100 bit of kScriptFlags marks a script;
// GetActionType depends on both.
constexpr DWORD kSimpleActionsFlags = 0x10010088;
constexpr DWORD kFallbackFlags = 0x10010018;
// The formula of the second begin record, run by readers that know no scripts or simple actions.
constexpr const char* kFallbackFormula =
    "@Prompt([OK];\"New Button\";\"Need a newer version of Pendrel to execute this button.\")";

// A begin record longer than a save can store: 0xC0000019.
unsigned long checkedBegin(WORD signature, DWORD flags, const std::string& data, std::string* record) {
    // The 12 bytes ahead of the data count towards the limit, so data of 100 bytes is tested as a
    // record of 112. The output record is not touched on refusal.
    if (12 + data.size() > wy::kMaxStoredRecord) return wy::Report(WYERR_INVALID_PARAMETER);
    *record = wy::HotspotBeginRecord(signature, 3, flags, data);
    return 0;
}

}  // namespace

// What a button's action writes: the first begin record, the action record when there is one,
// and whether the second begin record belongs.
struct wy::ButtonAction {
    // Becomes the signature of the button body itself: 0xFFA9 for a formula, 0xFFAD for a script
    // or simple actions. It has to agree with the signature inside begin, because the getters test
    // for it.
    WORD signature = 0xFFA9;
    // The complete begin record, header included, ready for ReplaceRecord.
    std::string begin;
    // Set for scripts alone. The flag, and not the length of action, decides whether an action
    // record is made.
    bool hasAction = false;
    std::string action;
    // Set for scripts and simple actions. A formula button leaves it false, since its first begin
    // record already holds a formula.
    bool second = false;
};

namespace {

using ActionRecords = wy::ButtonAction;

// Leaves hasAction and second at false. ChangeAction takes that as the order to remove both
// records when a button turns from a script into a formula.
unsigned long formulaRecords(const WYFormula& formula, ActionRecords* out) {
    if (formula.IsNull() || formula.GetCodeLength() == 0) return wy::Report(WYERR_NULL_POINTER);
    out->signature = 0xFFA9;
    return checkedBegin(0xFFA9, kFormulaFlags, std::string(formula.GetCode(), formula.GetCodeLength()), &out->begin);
}

// The output may be half filled when this fails, for example with begin set but no action. The
// callers drop it in that case: the setters return the status and newButtonRecords throws it.
unsigned long scriptRecords(const WYMivoraScript& script, ActionRecords* out) {
    if (!script.HasSource() && !script.HasObjectCode()) return wy::Report(WYERR_NULL_POINTER);
    out->signature = 0xFFAD;
    out->hasAction = true;
    out->second = true;
    const unsigned long status = checkedBegin(0xFFAD, kScriptFlags, wy::EngineBytes(script.HasSource() ? script.GetSource() : WYString()), &out->begin);
    return status ? status : wy::ScriptActionRecord(script, &out->action);
}

unsigned long simpleActionsRecords(const WYSimpleActions& actions, ActionRecords* out) {
    out->signature = 0xFFAD;
    out->second = true;
    std::string data;
    // The list is turned into bytes first, so a list that cannot be stored ends here with its own
    // status, before the length is tested.
    const unsigned long status = wy::SimpleActionsData(actions, &data);
    return status ? status : checkedBegin(0xFFAD, kSimpleActionsFlags, data, &out->begin);
}

// The second begin record with the compiled fallback formula.
WYRTObject fallbackRecord() {
    // The formula is compiled from its text on each call. A thrown status passes through to the
    // caller, which is why ChangeAction calls this inside its try block.
    const WYFormula formula(kFallbackFormula);
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    // The object type given here is the one ChangeAction searches for when it decides whether the
    // button already has its second begin record.
    return wy::NewRecordObject(0xFFA9, WYRTTYPE_BUTTON_HOTSPOT, wy::HotspotBeginRecord(0xFFA9, 3, kFallbackFlags, code));
}

// Turns a status into an exception while passing the records through, as a constructor's
// initializer has no other way to stop.
ActionRecords throwing(unsigned long status, ActionRecords records) {
    if (status) wy::Throw(status);
    return records;
}

// Runs as an argument of the delegated constructor, so a bad label or action throws before any
// part of the button is built. The action travels as a const void pointer, and each caller's
// lambda casts it back to its own type; lambda and pointer must therefore name the same type.
ActionRecords newButtonRecords(const WYString& label, unsigned long (*make)(const void*, ActionRecords*), const void* action,
                               unsigned long emptyStatus) {
    if (label.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    ActionRecords records;
    unsigned long status = make(action, &records);
    // Lets each constructor choose the status for an empty action: a formula is thrown as
    // WYERR_INVALID_PARAMETER, scripts and lists stay at WYERR_NULL_POINTER. Other failures pass
    // unchanged.
    if (status == WYERR_NULL_POINTER) status = emptyStatus;
    return throwing(status, records);
}

}  // namespace

// ---- The button body -------------------------------------------------------------------------------------

WYButtonBody::WYButtonBody(const WYString& label, const WYFormula& formula)
    : WYButtonBody(label, newButtonRecords(
                              label,
                              [](const void* f, ActionRecords* r) { return formulaRecords(*static_cast<const WYFormula*>(f), r); },
                              &formula, WYERR_INVALID_PARAMETER)) {}

// The lambdas capture nothing, which is what allows them to convert to the plain function pointer
// that newButtonRecords takes.
WYButtonBody::WYButtonBody(const WYString& label, const WYMivoraScript& script)
    : WYButtonBody(label, newButtonRecords(
                              label,
                              [](const void* s, ActionRecords* r) { return scriptRecords(*static_cast<const WYMivoraScript*>(s), r); },
                              &script, WYERR_NULL_POINTER)) {}

WYButtonBody::WYButtonBody(const WYString& label, const WYSimpleActions& actions)
    : WYButtonBody(label, newButtonRecords(
                              label,
                              [](const void* a, ActionRecords* r) {
                                  return simpleActionsRecords(*static_cast<const WYSimpleActions*>(a), r);
                              },
                              &actions, WYERR_NULL_POINTER)) {}

// Puts a new button together in stored order: its own begin record, the action record, the second
// begin record, the button record, and the end record behind the children. ChangeAction keeps the
// same order later, so a change to one must be made in both.
WYButtonBody::WYButtonBody(const WYString& label, const wy::ButtonAction& records)
    : WYRTHoldingElementBody(records.signature) {
    SetType(WYRTTYPE_BUTTON);
    if (kButtonFixed + label.GetBufLength() > wy::kMaxStoredRecord) wy::Throw(WYERR_INVALID_PARAMETER);
    // The begin record replaces whatever the base constructor set up for this signature.
    unsigned long status = wy::ReplaceRecord(this, records.begin);
    if (status) wy::Throw(status);
    if (records.hasAction) {
        const WYRTObject action = wy::NewRecordObject(0xFFB1, WYRTTYPE_ACTION_RECORD, records.action);
        HeldObjects.add(RTAccess::Body(action), 0);
    }
    if (records.second) {
        const WYRTObject second = fallbackRecord();
        HeldObjects.add(RTAccess::Body(second), 0);
    }

    // Filled with zeros first, so fields not set below read as zero. That covers the flags word at
    // 4, which makes a new button wrap its label.
    std::string button(kButtonFixed, '\0');
    put16(button, 0, 0xFFAB);
    // The length counts the fixed part and the label: a label of 5 bytes gives 21.
    // ReadButtonRecord finds the end of the label by this word.
    put16(button, 2, static_cast<WORD>(kButtonFixed + label.GetBufLength()));
    // The width in twips: 2880 / 1440 is 2 inches.
    put16(button, 6, 2880);
    put16(button, 10, 5);
    put32(button, 12, WYFONTID_DEFAULT);
    button.append(label.GetBuf(), label.GetBufLength());
    const WYRTObject record = wy::NewRecordObject(0xFFAB, WYRTTYPE_BUTTON_RECORD, button);
    HeldObjects.add(RTAccess::Body(record), 0);

    const std::string endBytes{char(0xAA), char(ODSLength(_CDHOTSPOTEND))};
    const WYRTObject end = wy::NewRecordObject(0xAA, WYRTTYPE_HOTSPOT_END, endBytes);
    // Placed after the children, so content added to the button later still comes before the
    // record that closes it.
    HeldObjects.add(RTAccess::Body(end), wy::HeldRecords::kAfterChildren);
}

unsigned long WYButtonBody::StoredSize(const WYSimpleActions& actions) { return actions.GetSize(); }

unsigned long WYButtonBody::StoreActions(const WYSimpleActions& actions, char* dest, char** next) {
    return actions.Update(dest, next);
}

// A button has no answer for "no action": a body with another signature, or a begin record that
// cannot be read, has flags of zero and counts as a formula. For flags 0x10010108 the 0x80 test
// fails and the 0x100 test gives a script.
WYACTIONTYPE WYButtonBody::GetActionType() {
    const WORD signature = GetCDSignature();
    wy::HotspotBegin begin{};
    if ((signature == 0xFFAD || signature == 0xFFA9) && ReadODS(_CDHOTSPOTBEGIN, &begin, 0) != 0) begin.flags = 0;
    if (begin.flags & 0x80) return WYACTIONTYPE_SIMPLE_ACTIONS;
    if (begin.flags & 0x100) return WYACTIONTYPE_SCRIPT;
    return WYACTIONTYPE_FORMULA;
}

// The data of record 1 when the button holds an action of the kind and its begin record has
// the signature that kind is written with.
unsigned long WYButtonBody::ActionData(WYACTIONTYPE kind, WORD signature, std::string* data) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (GetActionType() != kind) return wy::Report(WYERR_WRONG_TYPE);
    // Needed because a formula is also the fallback answer of GetActionType. A 0xFFAD button with
    // neither kind bit set passes the test above as a formula, and is stopped here because
    // formulas are written with 0xFFA9.
    if (GetCDSignature() != signature) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    wy::HotspotBegin begin{};
    return wy::ReadHotspotData(this, &begin, data);
}

unsigned long WYButtonBody::GetFormula(WYFormula* formula) {
    if (!formula) return wy::Report(WYERR_NULL_POINTER);
    std::string code;
    const unsigned long status = ActionData(WYACTIONTYPE_FORMULA, 0xFFA9, &code);
    if (status) return status;
    return formula->SetCode(code.data(), static_cast<unsigned long>(code.size()), 0);
}

// The source comes from the button's own begin record and the object code from the held action
// record; the caller's script is passed on only after both have been read.
unsigned long WYButtonBody::GetMivoraScript(WYMivoraScript* script) {
    if (!script) return wy::Report(WYERR_NULL_POINTER);
    std::string source;
    unsigned long status = ActionData(WYACTIONTYPE_SCRIPT, 0xFFAD, &source);
    if (status) return status;
    std::string code;
    status = wy::ReadScriptObjectCode(HeldObjects.find(WYRTTYPE_ACTION_RECORD, true), &code);
    return status ? status : wy::MakeScript(source, code, script);
}

unsigned long WYButtonBody::GetSimpleActions(WYSimpleActions* actions) {
    if (!actions) return wy::Report(WYERR_NULL_POINTER);
    std::string data;
    const unsigned long status = ActionData(WYACTIONTYPE_SIMPLE_ACTIONS, 0xFFAD, &data);
    if (status) return status;
    // The mark word is skipped whatever its value.
    if (data.size() < 2) return wy::Report(WYERR_CORRUPT);
    try {
        // Parsing goes into a list of its own, so data that fails to parse leaves the caller's
        // list as it was.
        WYSimpleActions parsed;
        const unsigned long parsedStatus =
            parsed.ParseSimpleActions(data.data() + 2, static_cast<unsigned long>(data.size() - 2));
        // Only an error stops here. A non-zero status that is not an error still lets the parsed
        // list through, and is returned along with it.
        if (WYIsError(parsedStatus)) return parsedStatus;
        *actions = parsed;
        return parsedStatus;
    } catch (unsigned long thrown) {
        return wy::Report(thrown);
    }
}

// Like the other setters, builds the new records before the button is looked at, so an empty
// formula is reported even when the button is closed.
unsigned long WYButtonBody::SetFormula(const WYFormula& formula) {
    ActionRecords records;
    const unsigned long status = formulaRecords(formula, &records);
    return status ? status : ChangeAction(records);
}

unsigned long WYButtonBody::SetMivoraScript(const WYMivoraScript& script) {
    ActionRecords records;
    const unsigned long status = scriptRecords(script, &records);
    return status ? status : ChangeAction(records);
}

unsigned long WYButtonBody::SetSimpleActions(const WYSimpleActions& actions) {
    ActionRecords records;
    const unsigned long status = simpleActionsRecords(actions, &records);
    return status ? status : ChangeAction(records);
}

// The new records are made before anything changes and the first record is rewritten before
// the members follow the kind: a failure leaves the button as it was.
unsigned long WYButtonBody::ChangeAction(const wy::ButtonAction& records) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WYRTObject action;
    WYRTObject second;
    try {
        if (records.hasAction) action = wy::NewRecordObject(0xFFB1, WYRTTYPE_ACTION_RECORD, records.action);
        // An existing second begin record is kept, since its formula is the same for scripts and
        // simple actions. A new one is made only when the button did not have one, as when a
        // formula button becomes a script button.
        if (records.second && !HeldObjects.find(WYRTTYPE_BUTTON_HOTSPOT, true)) second = fallbackRecord();
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    // From here on the button changes. The members still match the old kind, and the steps below
    // bring them in line with the new one.
    unsigned long status = wy::ReplaceRecord(this, records.begin);
    if (status) return status;
    // The second begin record goes directly ahead of the button record, as in a new button.
    if (!second.IsNull()) HeldObjects.insertBefore(ButtonRecord(), RTAccess::Body(second));
    // A formula button has one begin record, so a second one left from an earlier script is taken
    // out.
    if (!records.second)
        while (WYRTObjectBody* old = HeldObjects.find(WYRTTYPE_BUTTON_HOTSPOT, true)) HeldObjects.remove(old);
    while (WYRTObjectBody* old = HeldObjects.find(WYRTTYPE_ACTION_RECORD, true)) HeldObjects.remove(old);
    // The old action record is gone by now, so at most the new one remains. It goes ahead of the
    // second begin record: a formula button turned into a script ends up with begin record, action
    // record, second begin record, button record.
    if (!action.IsNull()) {
        WYRTObjectBody* next = HeldObjects.find(WYRTTYPE_BUTTON_HOTSPOT, true);
        HeldObjects.insertBefore(next ? next : ButtonRecord(), RTAccess::Body(action));
    }
    // A button ends with 0xAA, which closes its last 0xFFA9 begin record.
    if (WYRTObjectBody* end = HeldObjects.find(WYRTTYPE_HOTSPOT_END, true)) {
        const BYTE record[2] = {0xAA, static_cast<BYTE>(ODSLength(_CDHOTSPOTEND))};
        status = end->WriteODS(_CDHOTSPOTEND, record, 0, 0);
        if (status) return status;
        // The end record is an object of its own and carries its own changed mark, separate from
        // the button's.
        end->SetDirty(TRUE);
    }
    return SetDirty(TRUE);
}

// ---- Label, its font, width and wrapping -----------------------------------------------------------------

unsigned long WYButtonBody::ReadButtonRecord(std::string* record) {
    // Checks the record before others use it. On success the string holds at least 16 bytes, so
    // callers can use the fixed offsets without tests of their own, and its size equals the stored
    // length word.
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WYRTObjectBody* body = ButtonRecord();
    if (!body) return wy::Report(WYERR_CORRUPT);
    const unsigned long size = body->RecordSize();
    if (size < kButtonFixed) return wy::Report(WYERR_CORRUPT);
    record->assign(size, '\0');
    const unsigned long status = body->Read(size, &(*record)[0], 0);
    if (status) return status;
    // The label ends where the record's length says, inside the record.
    const WORD length = get16(*record, 2);
    // The length must cover the fixed part and must not reach beyond the record. With a record of
    // 24 bytes and a length of 21, the label is the 5 bytes from 16 to 20, and the last 3 are cut
    // off.
    if (length < kButtonFixed || length > size) return wy::Report(WYERR_CORRUPT);
    record->resize(length);
    return 0;
}

// The record is written as it stands, so a caller that changes its size must update the length
// word at 2 first, as SetLabel does. The change lands in the held button record, and the button
// itself is then marked as changed.
unsigned long WYButtonBody::WriteButtonRecord(const std::string& record) {
    WYRTObjectBody* body = ButtonRecord();
    if (!body) return wy::Report(WYERR_CORRUPT);
    const unsigned long status = wy::ReplaceRecord(body, record);
    if (status) return status;
    return SetDirty(TRUE);
}

unsigned long WYButtonBody::GetLabel(WYString* label) {
    // A record of exactly 16 bytes is valid and has an empty label: substr at the very end of the
    // string yields nothing and does not throw.
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    if (status) return status;
    *label = wy::EngineText(record.substr(kButtonFixed));
    return 0;
}

// Builds the label's style on first use and keeps it in Label. The pointer handed out refers to
// that member, so it is meant for immediate use: Close, CopyFrom and the setters change what it
// points to.
unsigned long WYButtonBody::LabelStyle(WYFontStyle** style) {
    if (Label.IsNull()) {
        std::string record;
        const unsigned long status = ReadButtonRecord(&record);
        if (status) return status;
        DWORD fontID = 0;
        std::memcpy(&fontID, &record[12], 4);
        try {
            WYFontTable table;
            // The font id is looked up through the table kept by RegisterFonts. When none has been
            // kept, the style is made with a table that has no such body attached.
            if (Fonts) RTAccess::SetFontTable(table, Fonts.get());
            Label = WYFontStyle(fontID, &table);
        } catch (unsigned long thrown) {
            return wy::Report(thrown);
        }
    }
    *style = &Label;
    return 0;
}

unsigned long WYButtonBody::GetLabelFontStyle(WYFontStyle* style) {
    WYFontStyle* label = nullptr;
    const unsigned long status = LabelStyle(&label);
    // The caller's style is filled through Copy, and the pointer to the kept style does not leave
    // the class.
    return status ? status : style->Copy(*label);
}

unsigned long WYButtonBody::SetLabelFontStyle(const WYFontStyle& style) {
    if (style.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    WYFontStyle* label = nullptr;
    // Loading the current style comes first so that, when none is kept yet, a closed button or a
    // damaged record is reported before the new style is copied.
    unsigned long status = LabelStyle(&label);
    if (status) return status;
    WYFontStyle copy;
    status = copy.Copy(style);
    if (status) return status;
    // The id goes into the record before Label is replaced. If writing fails, record and kept
    // style still agree on the old font.
    status = WriteLabelFontID(copy.GetFontID());
    if (status) return status;
    Label = copy;
    return 0;
}

// The button record names the label's font by its id.
unsigned long WYButtonBody::WriteLabelFontID(DWORD fontID) {
    std::string record;
    // The whole record is read, changed in 4 bytes and written back, so label, width and flags
    // stay as they are.
    const unsigned long status = ReadButtonRecord(&record);
    if (status) return status;
    put32(record, 12, fontID);
    return WriteButtonRecord(record);
}

// The label's face is entered in the font table of the item's note record, and the button
// record refers to it there.
unsigned long WYButtonBody::RegisterFonts(const WYItem& item) {
    // An item that is not a note item, or whose body is not rich text, has no font table to enter
    // the label in. That counts as success with nothing done.
    if (item.IsNull() || !item.IsNoteItem()) return 0;
    WYBody* body = item.GetBody();
    if (!body || body->GetClassID() != WYCLASSID_WYRICHTEXTBODY) return 0;
    auto* richText = static_cast<WYRichTextBody*>(body);
    try {
        WYFontStyle* label = nullptr;
        unsigned long status = LabelStyle(&label);
        if (status) return status;
        WYFontStyle registered;
        status = richText->RegisterFontStyle(label, &registered, 0xFFFFFFFFul);
        if (status) return status;
        // The registered style may have another id than the label had before, so the record is
        // updated first and the kept style follows.
        status = WriteLabelFontID(registered.GetFontID());
        if (status) return status;
        Label = registered;
        WYNoteBody* note = richText->GetNoteBody();
        if (!note) return 0;
        WYFontTable table;
        status = note->GetFontTable(&table);
        // The table is kept because the id now in the record refers to it; LabelStyle needs it
        // when the style has to be built again.
        if (status == 0 && !table.IsNull()) Fonts.reset(RTAccess::FontTableBody(table));
        // A note without a font table is not a failure, so that one warning becomes 0. Other
        // statuses are passed on.
        return status == WYWARN_NOT_FOUND ? 0 : status;
    } catch (unsigned long thrown) {
        return wy::Report(thrown);
    }
}

// The base class copies the records; this adds what the button keeps outside them: units, font
// table and label style. A source of another class has none of these, so the copy ends after the
// base part.
unsigned long WYButtonBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    const unsigned long status = WYRTHoldingElementBody::CopyFrom(source, options);
    if (status) return status;
    if (source->GetClassID() != WYCLASSID_WYBUTTONBODY) return 0;
    auto* from = static_cast<WYButtonBody*>(source);
    Units = from->Units;
    Fonts.reset(from->Fonts.get());
    // The old style is dropped even when the source has none to copy. Label then stays empty, and
    // LabelStyle builds it from the copied record when it is next needed.
    Label.DeleteBody();
    return from->Label.IsNull() ? 0 : Label.Copy(from->Label);
}

// The button's own state is let go before the base class closes. With Label emptied, a later style
// request has to go through ReadButtonRecord, which refuses a closed button.
unsigned long WYButtonBody::Close() {
    Label.DeleteBody();
    Fonts.reset();
    Units = WYUNITS_DEFAULT;
    return WYRTHoldingElementBody::Close();
}

unsigned long WYButtonBody::SetLabel(const WYString& label) {
    if (label.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    // The length is a WORD of the record, and the fixed part counts: at most 65535 - 16 = 65519
    // bytes of label pass this test. An empty label that is not null is accepted.
    if (kButtonFixed + label.GetBufLength() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    if (status) return status;
    // Cuts off the old label and keeps the fixed part with width, flags and font id. A new label
    // of 4 bytes then makes a record of 20 bytes, and 20 is written as its length.
    record.resize(kButtonFixed);
    record.append(label.GetBuf(), label.GetBufLength());
    put16(record, 2, static_cast<WORD>(record.size()));
    return WriteButtonRecord(record);
}

unsigned long WYButtonBody::GetWidthTwips(DWORD* twips) {
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    // The output is set on success only; a failed read leaves the caller's value as it was.
    if (!status) *twips = get16(record, 6);
    return status;
}

unsigned long WYButtonBody::SetWidthTwips(DWORD twips) {
    // The width is a WORD of the record.
    if (twips > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    if (status) return status;
    put16(record, 6, static_cast<WORD>(twips));
    return WriteButtonRecord(record);
}

unsigned long WYButtonBody::GetWrapText(int* wrap) {
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    if (!status) *wrap = (get16(record, 4) & kNoWrap) ? FALSE : TRUE;
    return status;
}

unsigned long WYButtonBody::SetWrapText(int wrap) {
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    if (status) return status;
    const WORD flags = get16(record, 4);
    // Only the value 1 turns wrapping on; 0, 2 or -1 all set the bit that turns it off. The other
    // bits of the flags word are kept: 0x0005 becomes 0x0007 without wrapping and 0x0005 again
    // with it.
    put16(record, 4, static_cast<WORD>(wrap == 1 ? (flags & ~kNoWrap) : (flags | kNoWrap)));
    return WriteButtonRecord(record);
}

// The default is resolved on the first call and the result is kept, so a button goes on using the
// same unit after that. Keeping it does not mark the button as changed.
WYUNITS WYButtonBody::GetUnits() {
    if (Units == WYUNITS_DEFAULT) Units = static_cast<std::uint8_t>(WYPABDefinitionBody::ResolveUnits(WYUNITS_DEFAULT));
    return static_cast<WYUNITS>(Units);
}

void WYButtonBody::SetUnits(WYUNITS units) {
    const WYUNITS resolved = units == WYUNITS_DEFAULT ? WYPABDefinitionBody::ResolveUnits(units) : units;
    // Both sides are resolved units. A button still on the default that is set to the unit the
    // default stands for is therefore not marked as changed.
    if (resolved != GetUnits()) {
        Units = static_cast<std::uint8_t>(resolved);
        SetDirty(TRUE);
    }
}

// ---- The handle ------------------------------------------------------------------------------------------

namespace {

template <class Op>
unsigned long withButton(const WYRTObject& handle, Op op) {
    return wy::WithBody<WYButtonBody>(handle, op);
}

}  // namespace

WY_RT_HANDLE_PARTS(WYButton, WYRTElement, WYRTTYPE_BUTTON, true, WYCLASSID_WYBUTTON)

// Only a button converts: an empty object or one of another kind is refused.
WYButton::WYButton(const WYRTObject& other) : WYRTElement() {
    // Comes before the test of the source, so a library that is not started is noticed before an
    // empty object is.
    wy::RequireStarted();
    if (other.IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    *this = other;
}

WYButton::WYButton(const WYString& label, const WYFormula& formula) {
    wy::RequireStarted();
    BindBody(new WYButtonBody(label, formula));
}

// Label and action are tested here, before the list is built, which gives each its own status:
// WYERR_INVALID_PARAMETER for the label, WYERR_NULL_POINTER for the action. From there on it is
// the constructor for a list with one entry.
WYButton::WYButton(const WYString& label, const WYSimpleAction& action) {
    wy::RequireStarted();
    WYSimpleActions actions;
    if (label.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    if (action.IsNull()) wy::Throw(WYERR_NULL_POINTER);
    const unsigned long status = actions.Append(action);
    if (status) wy::Throw(status);
    BindBody(new WYButtonBody(label, actions));
}

WYButton::WYButton(const WYString& label, const WYSimpleActions& actions) {
    wy::RequireStarted();
    BindBody(new WYButtonBody(label, actions));
}

WYButton::WYButton(const WYString& label, const WYMivoraScript& script) {
    wy::RequireStarted();
    BindBody(new WYButtonBody(label, script));
}

// For the calls that return a value and not a status: an empty handle is thrown, where withButton
// is used by calls that can return one.
WYButtonBody* WYButton::GetButtonBody() const {
    auto* body = static_cast<WYButtonBody*>(GetRTObjectBody());
    if (!body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return body;
}

WYACTIONTYPE WYButton::GetActionType() const { return GetButtonBody()->GetActionType(); }

unsigned long WYButton::GetFormula(WYFormula* formula) const {
    return withButton(*this, [&](WYButtonBody* body) { return body->GetFormula(formula); });
}

unsigned long WYButton::SetFormula(const WYFormula& formula) {
    return withButton(*this, [&](WYButtonBody* body) { return body->SetFormula(formula); });
}

unsigned long WYButton::GetMivoraScript(WYMivoraScript* script) const {
    return withButton(*this, [&](WYButtonBody* body) { return body->GetMivoraScript(script); });
}

unsigned long WYButton::GetSimpleActions(WYSimpleActions* actions) const {
    return withButton(*this, [&](WYButtonBody* body) { return body->GetSimpleActions(actions); });
}

unsigned long WYButton::SetMivoraScript(const WYMivoraScript& script) {
    return withButton(*this, [&](WYButtonBody* body) { return body->SetMivoraScript(script); });
}

unsigned long WYButton::SetSimpleAction(const WYSimpleAction& action) {
    return withButton(*this, [&](WYButtonBody* body) -> unsigned long {
        // Tested inside the call on the body, so the action is looked at only once withButton has
        // a button to work on.
        if (action.IsNull()) return wy::Report(WYERR_NULL_POINTER);
        WYSimpleActions actions;
        const unsigned long status = actions.Append(action);
        return status ? status : body->SetSimpleActions(actions);
    });
}

unsigned long WYButton::SetSimpleActions(const WYSimpleActions& actions) {
    return withButton(*this, [&](WYButtonBody* body) { return body->SetSimpleActions(actions); });
}

WYFontStyle WYButton::GetLabelFontStyle() const {
    WYFontStyle style;
    const unsigned long status = GetButtonBody()->GetLabelFontStyle(&style);
    if (status) wy::Throw(status);
    return style;
}

unsigned long WYButton::SetLabelFontStyle(const WYFontStyle& style) {
    // An empty handle is thrown by GetButtonBody, unlike in the setters that go through
    // withButton; failures of the style itself are still returned.
    return GetButtonBody()->SetLabelFontStyle(style);
}

WYString WYButton::GetLabel() const {
    WYString label;
    const unsigned long status = GetButtonBody()->GetLabel(&label);
    if (status) wy::Throw(status);
    return label;
}

unsigned long WYButton::SetLabel(const WYString& label) {
    return withButton(*this, [&](WYButtonBody* body) { return body->SetLabel(label); });
}

WYUNITS WYButton::GetUnits() const { return GetButtonBody()->GetUnits(); }

unsigned long WYButton::SetUnits(WYUNITS units) {
    // Depends on the order of the enumeration, with WYUNITS_INCHES lowest and WYUNITS_DEFAULT
    // highest. The default is accepted, and the body resolves it.
    if (units < WYUNITS_INCHES || units > WYUNITS_DEFAULT) return wy::Report(WYERR_INVALID_PARAMETER);
    return withButton(*this, [&](WYButtonBody* body) -> unsigned long {
        body->SetUnits(units);
        return 0;
    });
}

// Without a body the status is the value (thrown in throw-all mode), as for GetWrapText.
double WYButton::GetWidth() const {
    auto* body = static_cast<WYButtonBody*>(GetRTObjectBody());
    if (!body) return static_cast<double>(wy::Report(WYERR_OBJECT_NOT_INITIALIZED));
    DWORD twips = 0;
    const unsigned long status = body->GetWidthTwips(&twips);
    if (status) wy::Throw(status);
    // The record stores twips, 1440 to the inch, and the unit matters only for what the caller
    // sees. A width of 2880 is returned as 2880 in twips, 2 in inches and 5.08 in centimetres,
    // which is the default branch.
    switch (body->GetUnits()) {
    case WYUNITS_TWIPS:
        return twips;
    case WYUNITS_INCHES:
        return twips / 1440.0;
    default:
        return twips * 2.54 / 1440.0;
    }
}

unsigned long WYButton::SetWidth(double width) {
    return withButton(*this, [&](WYButtonBody* body) -> unsigned long {
        double twips = width;
        if (body->GetUnits() == WYUNITS_INCHES)
            twips = width * 1440;
        else if (body->GetUnits() != WYUNITS_TWIPS)
            twips = width * 1440 / 2.54;
        // Parts of a twip are dropped, not rounded: 1.0005 inches is 1440.72 twips and is stored
        // as 1440. A width read back can therefore be slightly smaller than the one set.
        twips = std::trunc(twips);
        // Written as a negated comparison so that a NaN is refused too. The range is tested before
        // the cast, because converting a double outside the target's range is undefined. The limit
        // of 65535 twips is about 45.5 inches.
        if (!(twips >= 0) || twips > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
        return body->SetWidthTwips(static_cast<DWORD>(twips));
    });
}

int WYButton::GetWrapText() const {
    auto* body = static_cast<WYButtonBody*>(GetRTObjectBody());
    // The status is narrowed to 32 bits and then read as signed, so one with its top bit set, such
    // as 0xC0000019, comes out as a negative number, here -1073741799. A caller can tell it from
    // TRUE and FALSE.
    if (!body) return static_cast<std::int32_t>(static_cast<std::uint32_t>(wy::Report(WYERR_OBJECT_NOT_INITIALIZED)));
    int wrap = FALSE;
    const unsigned long status = body->GetWrapText(&wrap);
    if (status) wy::Throw(status);
    return wrap;
}

unsigned long WYButton::SetWrapText(int wrap) {
    return withButton(*this, [&](WYButtonBody* body) { return body->SetWrapText(wrap); });
}
