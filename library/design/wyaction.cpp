// Actions of action bars: the action record, title, code and hide-when formula of one action,
// read from and written to an item value at an offset, a script's object code read from and
// saved into the note's "$SCRIPTOBJ_n" item, and the action handle with copy on write.
#include "wyactbar.h"
#include "wycoreint.h"
#include "wyitem.h"
#include "wymblock.h"
#include "wynote.h"
#include "npendrel.h"

#include <cstdio>
#include <cstring>

namespace {

// Converts one action between its stored form and a body object, and lets handles share that body.
// ReadRecord takes the record, title, code and hide-when formula from an item in that order, and
// Write puts them back in the same order with lengths worked out afresh. The Form field tells
// which member holds the code, so sizing, writing and the getters all depend on it. Handle setters
// call PrepareToModify before they touch the body, which gives a shared body a private copy.
// Script object code is kept apart, in a note item named by the action's index.
constexpr unsigned short kSignature = 0xFFBE;
// Includes the 0x80 bit, so a new action has no hide-when formula until SetHideIfFormula clears
// that bit.
constexpr std::uint32_t kNewFlags = 0x19F;
// The sense is negative: a set bit means that there is no formula, whatever the formula length
// says.
constexpr std::uint32_t kNoHideWhen = 0x80;
constexpr unsigned short kSimpleActionsWord = 16;
constexpr unsigned short kScriptObjectType = 20;

// Rounds up to a two-byte boundary: 5 becomes 6, and 6 stays 6.
unsigned long even(unsigned long n) { return n + (n & 1); }

// Reading, saving and deleting object code share this name, so they must agree on the index. The
// buffer fits the largest 64-bit index exactly: 11 characters of prefix, 20 digits and the closing
// zero.
WYString scriptItemName(unsigned long index) {
    char name[32];
    std::snprintf(name, sizeof name, "$SCRIPTOBJ_%lu", index);
    return WYString(name);
}

// An explicit byte count goes with the pointer, so the length does not depend on a closing zero;
// empty input gives a default WYString.
WYString engineString(const std::string& bytes) {
    return bytes.empty() ? WYString() : WYString(reinterpret_cast<const int*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
}

// Reads count bytes at offset of the item (failures thrown). A stored length that passes the
// item's end is refused before anything is allocated for it.
std::string readBytes(WYItemBody* item, unsigned long offset, unsigned long count) {
    const unsigned long size = item->GetValueSize();
    // Testing the offset first keeps the subtraction from wrapping. With a size of 10 and an
    // offset of 8, a count of 2 passes and a count of 4 is refused; adding offset and count
    // instead could overflow.
    if (offset > size || count > size - offset) wy::Throw(WYERR_ITEM_OFFSET);
    std::string bytes(count, '\0');
    if (count) {
        const unsigned long status = item->Read(offset, count, &bytes[0]);
        if (status) wy::Throw(status);
    }
    return bytes;
}

// Moves the offset past the bytes and one zero pad byte if needed: 5 bytes at offset 10 end at 15,
// and the pad brings it to 16. The pad follows the offset, not the count, so it agrees with even()
// only when the write starts at an even offset.
unsigned long writeBytes(WYItemBody* item, unsigned long* offset, const void* bytes, unsigned long count) {
    if (count) {
        const unsigned long status = item->Write(*offset, count, bytes);
        if (status) return status;
    }
    *offset += count;
    if (*offset & 1) {
        const char zero = 0;
        const unsigned long status = item->Write(*offset, 1, &zero);
        if (status) return status;
        ++*offset;
    }
    return 0;
}

}  // namespace

// ---- The body --------------------------------------------------------------------------------------------

WYActionBody::WYActionBody() {
    Record.Signature = kSignature;
    Record.Flags = kNewFlags;
    // With no title, code or formula yet, the length is that of the bare record.
    Record.Length = ODSLength(_CDACTIONENTRY);
}

WYActionBody::WYActionBody(const WYString& title, unsigned long command, unsigned short commandID) : WYActionBody() {
    if (command < 1 || command > 6) wy::Throw(WYERR_INVALID_PARAMETER);
    Title = title;
    Record.TitleLength = static_cast<unsigned short>(title.GetBufLength());
    // The new-action flags without 0x0002, so a command action starts with ShowInButtonBar off.
    Record.Flags = 0x19D;
    Record.Type = 5;
    // A command's code is two words, the command and then its ID, which gives the four bytes that
    // GetCommand insists on.
    const unsigned short words[2] = {static_cast<unsigned short>(command), commandID};
    Bytes.assign(4, '\0');
    void* cursor = &Bytes[0];
    EngOdsWrite(&cursor, _WORD, words, 2);
    Form = kBytes;
    // Comes last, since the size depends on the title, Form and Bytes set above.
    Resize();
}

WYCLASSID WYActionBody::GetClassID() const { return WYCLASSID_WYACTIONBODY; }

// The reference count is left out, because the copy is a body of its own with its own holders.
// PrepareToModify relies on this to separate a handle from the others.
unsigned long WYActionBody::CopyFrom(const WYActionBody& other) {
    Record = other.Record;
    Title = other.Title;
    HideWhen = other.HideWhen;
    Form = other.Form;
    Bytes = other.Bytes;
    Formula = other.Formula;
    Script = other.Script;
    Actions = other.Actions;  // a list of its own sharing the action bodies
    return 0;
}

// Gives the length without padding; GetSize rounds it. For a script only the source counts, as
// object code goes to a separate note item.
unsigned long WYActionBody::CodeLength() const {
    switch (Form) {
    case kBytes:
        return static_cast<unsigned long>(Bytes.size());
    case kFormula:
        return Formula.IsNull() ? 0 : Formula.GetCodeLength();
    case kScript:
        return Script.IsNull() ? 0 : Script.GetSourceCodeLength();
    case kSimpleActions:
        // The leading word is counted even for a null list, since it belongs to the code and not
        // to the list.
        return ODSLength(_WORD) + (Actions.IsNull() ? 0 : Actions.GetSize());
    default:
        return 0;
    }
}

// Whether the hide-when formula is written behind the code.
static bool writesHideWhen(const WYActionBody& body) {
    // GetSize and Write both ask this question, so the stored length and the bytes written agree
    // on whether a formula follows. A cleared bit with a null formula still writes nothing.
    return !(body.Record.Flags & kNoHideWhen) && !body.HideWhen.IsNull();
}

// Must count what Write puts out, padding included. Behind a record of even length, a 5-byte
// title, a 3-byte formula and 7 bytes of code add 6 + 4 + 7 = 17, rounded to 18.
unsigned long WYActionBody::GetSize() const {
    unsigned long size = ODSLength(_CDACTIONENTRY) + even(Title.GetBufLength());
    if (writesHideWhen(*this)) size += even(HideWhen.GetCodeLength());
    return even(size + CodeLength());
}

// The caller receives a newly allocated body. The index serves only to find a script's object-code
// item, and next may be null.
WYActionBody* WYActionBody::ReadRecord(unsigned long index, WYItemBody* item, unsigned long offset, unsigned long* next) {
    if (!item) wy::Throw(WYERR_INVALID_PARAMETER);
    auto* body = new WYActionBody();
    try {
        readInto(body, index, item, offset, next);
    } catch (...) {
        // No handle holds the body yet, so a failed read has to free it here before passing the
        // failure on.
        delete body;
        throw;
    }
    return body;
}

void WYActionBody::readInto(WYActionBody* body, unsigned long index, WYItemBody* item, unsigned long offset,
                            unsigned long* next) {
    unsigned long status = item->ReadODS(offset, _CDACTIONENTRY, &body->Record);
    if (status) wy::Throw(status);
    const WYActionRecord& r = body->Record;
    offset += ODSLength(_CDACTIONENTRY);
    // The length must hold the record, title and formula it claims.
    const unsigned long fixed = ODSLength(_CDACTIONENTRY) + even(r.TitleLength) + even(r.FormulaLength);
    // Also protects the subtraction below, which is unsigned and would wrap to a huge code length
    // if the record claimed less than its fixed parts.
    if (r.Length < fixed) wy::Throw(WYERR_RT_INVALID);
    // The code has no length field of its own; it is what remains. If 18 bytes follow the record,
    // with a 5-byte title and a 3-byte formula, 18 - 5 - 1 - 3 - 1 leaves 8, which includes the
    // pad byte of a 7-byte source.
    const unsigned long code = r.Length - ODSLength(_CDACTIONENTRY) - r.TitleLength - (r.TitleLength & 1u) -
                               r.FormulaLength - (r.FormulaLength & 1u);
    body->Title = engineString(readBytes(item, offset, r.TitleLength));
    offset += even(r.TitleLength);
    switch (r.Type) {
    case 2: {
        // The length counts the pad byte of an odd source: a zero byte is never source text.
        std::string source = readBytes(item, offset, code);
        while (!source.empty() && source.back() == '\0') source.pop_back();
        WYNoteBody* note = item->GetNoteBody();
        WYItem objectItem;
        // Object code is optional: without a note, an item or a value longer than two bytes, the
        // script is built from its source alone.
        if (note && note->HasItem(scriptItemName(index)) && note->GetItem(scriptItemName(index), &objectItem) == 0 &&
            objectItem.GetValueSize() > 2) {
            // The first two bytes of the value are skipped, so a 102-byte value yields 100 bytes
            // of object code.
            const unsigned long size = objectItem.GetValueSize() - 2;
            std::string object(size, '\0');
            status = objectItem.Read(2, size, &object[0]);
            if (status) wy::Throw(status);
            body->Script = WYMivoraScript(engineString(source), object.data(), size);
        } else {
            body->Script = WYMivoraScript(engineString(source));
        }
        body->Form = kScript;
        break;
    }
    case 1:
    case 3:
    case 4:
    case 5:
        // These kinds stay as raw bytes and are decoded only when GetFormula, GetSimpleActions or
        // GetCommand asks, so an action that is merely read and written back keeps its code bytes
        // as they were.
        body->Bytes = readBytes(item, offset, code);
        body->Form = kBytes;
        break;
    default:
        wy::Throw(WYERR_RT_INVALID);
    }
    offset += even(code);
    if (!(r.Flags & kNoHideWhen) && r.FormulaLength) {
        const std::string formula = readBytes(item, offset, r.FormulaLength);
        body->HideWhen = WYFormula(formula.data(), r.FormulaLength, 0);
    }
    // Advances even when the formula was not loaded, because its bytes still lie before whatever
    // comes next.
    offset += even(r.FormulaLength);
    // Formula bytes of an action that says it has no hide-when formula are not kept: the record
    // stops counting them, so that the action written back says what it holds.
    if ((r.Flags & kNoHideWhen) && r.FormulaLength) {
        // Taken before the length is cleared, since r refers to the same record and would then
        // read zero. A 7-byte formula takes 8 bytes off the record's length.
        const unsigned long skipped = even(r.FormulaLength);
        body->Record.FormulaLength = 0;
        body->Record.Length = static_cast<std::uint32_t>(body->Record.Length - skipped);
    }
    if (next) *next = offset;
}

// Unlike in ReadRecord, next is required here. It is set only when everything has been written; a
// failure part way leaves it alone, though earlier pieces may already be in the item.
unsigned long WYActionBody::Write(unsigned long /*index*/, WYItemBody* item, unsigned long offset, unsigned long* next) const {
    if (!item || !next) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        // The record's lengths are those of what follows it here, not those it was read with:
        // a script's source read loses its trailing zero bytes, and a length that said more
        // than is written would send a reader into the next action.
        const bool hideWhen = writesHideWhen(*this);
        // Works on a copy, so writing leaves the body's own record as it was.
        WYActionRecord record = Record;
        record.TitleLength = static_cast<unsigned short>(Title.GetBufLength());
        record.FormulaLength = hideWhen ? static_cast<unsigned short>(HideWhen.GetCodeLength()) : 0;
        // GetSize applies the same padding as writeBytes, so this length covers the pieces written
        // below.
        record.Length = static_cast<std::uint32_t>(GetSize());
        unsigned long status = item->WriteODS(offset, _CDACTIONENTRY, &record);
        if (status) return status;
        offset += ODSLength(_CDACTIONENTRY);
        status = writeBytes(item, &offset, Title.GetBuf(), Title.GetBufLength());
        if (status) return status;
        std::string code;
        switch (Form) {
        case kFormula:
            code.assign(Formula.GetCode(), Formula.GetCodeLength());
            break;
        case kScript:
            // The object code travels with the action; the bar writes it into its note's
            // object-code item when it is saved (SaveObjectCode).
            if (Script.HasSource()) code = std::string(Script.GetSource().GetBuf(), Script.GetSourceCodeLength());
            break;
        case kSimpleActions: {
            // The spare byte keeps the list's start address inside the string even when the list
            // takes no bytes; the resize below cuts it off again.
            code.assign(ODSLength(_WORD) + Actions.GetSize() + 1, '\0');
            void* cursor = &code[0];
            EngOdsWrite(&cursor, _WORD, &kSimpleActionsWord, 1);
            char* start = &code[ODSLength(_WORD)];
            char* end = nullptr;
            status = Actions.Update(start, &end);
            if (status) return status;
            // Update reports through end where the list stops, and only the bytes up to there are
            // written.
            code.resize(static_cast<std::size_t>(end - code.data()));
            break;
        }
        case kBytes:
            code = Bytes;
            break;
        default:
            break;
        }
        status = writeBytes(item, &offset, code.data(), static_cast<unsigned long>(code.size()));
        if (status) return status;
        if (hideWhen) {
            status = writeBytes(item, &offset, HideWhen.GetCode(), HideWhen.GetCodeLength());
            if (status) return status;
        }
        *next = offset;
        return 0;
    }));
}

WYString WYActionBody::ObjectCodeItemName(unsigned long index) { return scriptItemName(index); }

bool WYActionBody::HasObjectCode() const { return Form == kScript && Script.HasObjectCode(); }

// The index must be the one later given to ReadRecord, which attaches whatever item bears that
// number. Deleting an unwanted item therefore keeps old object code from being joined to another
// script at the same position.
unsigned long WYActionBody::SaveObjectCode(unsigned long index, WYNoteBody* note) const {
    if (!note) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const WYString name = scriptItemName(index);
    // A script without object code, or an action of another kind, keeps no object-code item.
    if (!HasObjectCode()) return note->HasItem(name) ? note->DeleteItem(name) : 0;
    return note->CreateItem(name, kScriptObjectType, Script.GetObjectCode(), Script.GetObjectCodeLength(), 8,
                            WYITEMOPTION_REPLACE_EXISTING, nullptr);
}

// ---- The handle ------------------------------------------------------------------------------------------

namespace {

// Leaves the record's length to the code setter that each calling constructor runs next.
WYActionBody* newCodeAction(const WYString& title) {
    auto* body = new WYActionBody();
    body->Title = title;
    body->Record.TitleLength = static_cast<unsigned short>(title.GetBufLength());
    return body;
}

}  // namespace

WYAction::WYAction() = default;
WYAction::WYAction(const WYAction& other) : WYSmartPtr(other) {}
WYAction::WYAction(WYActionBody* body) : WYSmartPtr(body) {}
WYAction::~WYAction() = default;

// A constructor's or setter's failure, thrown.
static void throwIf(unsigned long status) {
    // Warnings pass; only errors are thrown, as a constructor has no status to return.
    if (WYIsError(status)) wy::Throw(status);
}

// The handle owns the body before the setter runs. A null script makes the setter return an error,
// which is thrown here.
WYAction::WYAction(const WYString& title, const WYMivoraScript& script) : WYSmartPtr(newCodeAction(title)) {
    throwIf(SetMivoraScript(script));
}

WYAction::WYAction(const WYString& title, const WYFormula& formula) : WYSmartPtr(newCodeAction(title)) {
    throwIf(SetFormula(formula));
}

WYAction::WYAction(const WYString& title, const WYSimpleActions& actions) : WYSmartPtr(newCodeAction(title)) {
    throwIf(SetSimpleActions(actions));
}

// The single action is wrapped in a list, so it ends up stored in the same way as an action built
// from a list.
WYAction::WYAction(const WYString& title, const WYSimpleAction& action) : WYSmartPtr(newCodeAction(title)) {
    throwIf(SetSimpleAction(action));
}

WYAction& WYAction::operator=(const WYAction& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYCLASSID WYAction::GetClassID() const { return WYCLASSID_WYACTION; }

// Throws on an empty handle, so members that report by status test Body themselves before calling
// this.
WYActionBody* WYAction::GetActionBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYActionBody*>(Body);
}

// Call this before fetching the body to change it, since it may put another body in the handle. An
// empty handle gets a new body if create is set and is refused otherwise.
unsigned long WYAction::PrepareToModify(int create) {
    if (!Body) {
        if (!create) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
        WYSmartPtr::operator=(new WYActionBody());
        return 0;
    }
    // If two handles share a body and one sets a title, that one moves to a copy here and the
    // other keeps the old title.
    if (Body->RefCount > 1) {
        auto* copy = new WYActionBody();
        copy->CopyFrom(*GetActionBody());
        WYSmartPtr::operator=(copy);
    }
    return 0;
}

WYACTIONTYPE WYAction::GetActionType() const {
    switch (GetActionBody()->Record.Type) {
    case 1:
        return WYACTIONTYPE_FORMULA;
    case 2:
        return WYACTIONTYPE_MIVORASCRIPT;
    case 3:
        return WYACTIONTYPE_SIMPLE_ACTIONS;
    case 4:
    case 5:
        return WYACTIONTYPE_COMMAND;
    default:
        return WYACTIONTYPE_NONE;
    }
}

WYString WYAction::GetTitle() const { return GetActionBody()->Title; }
unsigned long WYAction::GetIconIndex() const { return GetActionBody()->Record.IconIndex; }
unsigned long WYAction::GetSize() const { return GetActionBody()->GetSize(); }

// Gives 1 or 0 rather than the bit's own value.
int WYAction::Flag(std::uint32_t bit) const { return (GetActionBody()->Record.Flags & bit) ? 1 : 0; }

void WYAction::SetFlag(std::uint32_t bit, int on) {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long status = PrepareToModify(0);
    if (status) wy::Throw(status);
    // Fetched after PrepareToModify, because a reference taken earlier could point into the body
    // still shared with other handles.
    WYActionRecord& record = GetActionBody()->Record;
    const std::uint32_t flags = record.Flags;
    // Other bits are kept: clearing 0x0002 in 0x19F leaves 0x19D.
    record.Flags = on ? (flags | bit) : (flags & ~bit);
}

#define WY_ACTION_FLAG(Name, Bit)                                    \
    int WYAction::Get##Name() const { return Flag(Bit); }            \
    void WYAction::Set##Name(int on) { SetFlag(Bit, on); }

// The bit 0x0080 has no accessor in this list; it changes through SetHideIfFormula, together with
// the formula it describes.
WY_ACTION_FLAG(ShowInMenu, 0x0001)
WY_ACTION_FLAG(ShowInButtonBar, 0x0002)
WY_ACTION_FLAG(ShowWhenPreviewing, 0x0004)
WY_ACTION_FLAG(ShowWhenReading, 0x0008)
WY_ACTION_FLAG(ShowWhenEditing, 0x0010)
WY_ACTION_FLAG(PublishWithOLE, 0x0020)
WY_ACTION_FLAG(CloseOLEObject, 0x0040)
WY_ACTION_FLAG(ShowWhenEditingPreview, 0x0100)
WY_ACTION_FLAG(OLEWindowToFront, 0x1000)
WY_ACTION_FLAG(HideFromPendrel, 0x2000)
WY_ACTION_FLAG(HideFromWeb, 0x4000)

#undef WY_ACTION_FLAG

WYACTIONCOMMAND WYAction::GetCommand() const {
    const WYActionBody* body = GetActionBody();
    // The size test guarantees the two words read below, since bytes taken from an item can have
    // another length.
    if ((body->Record.Type != 4 && body->Record.Type != 5) || body->Form != WYActionBody::kBytes || body->Bytes.size() != 4)
        wy::Throw(WYERR_UNEXPECTED_CALL);
    unsigned short words[2] = {0, 0};
    void* cursor = const_cast<char*>(body->Bytes.data());
    EngOdsRead(&cursor, _WORD, words, 2);
    // A stored command outside 1 to 6 is reported as none rather than as an error.
    return words[0] >= 1 && words[0] <= 6 ? static_cast<WYACTIONCOMMAND>(words[0]) : WYACTIONCOMMAND_NONE;
}

unsigned long WYAction::GetFormula(WYFormula* formula) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const WYActionBody* body = GetActionBody();
    if (body->Record.Type != 1 || !formula) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    // Code read from an item is still raw bytes, while code given to SetFormula is already a
    // formula, so both forms are answered.
    if (body->Form == WYActionBody::kBytes && !body->Bytes.empty())
        return formula->SetCode(body->Bytes.data(), static_cast<unsigned long>(body->Bytes.size()), 0);
    if (body->Form == WYActionBody::kFormula && !body->Formula.IsNull()) {
        *formula = body->Formula;
        return 0;
    }
    return WYCheckStatus(WYERR_UNEXPECTED_CALL);
}

unsigned long WYAction::GetMivoraScript(WYMivoraScript* script) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const WYActionBody* body = GetActionBody();
    // There is no raw-bytes case as for formulas, because reading an action builds the script
    // object at once.
    if (body->Record.Type != 2 || !script || body->Form != WYActionBody::kScript)
        return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    *script = body->Script;
    return 0;
}

unsigned long WYAction::GetSimpleActions(WYSimpleActions* actions) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const WYActionBody* body = GetActionBody();
    if (body->Record.Type != 3 || !actions) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        if (body->Form == WYActionBody::kSimpleActions) {
            *actions = body->Actions;
            return 0;
        }
        if (body->Form != WYActionBody::kBytes) return WYERR_UNEXPECTED_CALL;
        // The value-type word is skipped whatever its value. The stored list is read into a
        // list of its own, which the caller's list becomes unless the reading failed.
        const unsigned long word = ODSLength(_WORD);
        // Keeps the length passed to the parser from wrapping below zero when the code is shorter
        // than its leading word.
        if (body->Bytes.size() < word) return WYERR_UNEXPECTED_CALL;
        WYSimpleActions read;
        const unsigned long status =
            read.ParseSimpleActions(body->Bytes.data() + word, static_cast<unsigned long>(body->Bytes.size() - word));
        // A warning does not stop the result: the caller gets both the list and the warning.
        if (WYIsError(status)) return status;
        *actions = read;
        return status;
    }));
}

unsigned long WYAction::GetHideIfFormula(WYFormula* formula) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // Only the flag decides. With the bit clear and a stored formula length of zero, the call
    // succeeds and hands over a formula that was never filled.
    if ((GetActionBody()->Record.Flags & kNoHideWhen) || !formula) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    *formula = GetActionBody()->HideWhen;
    return 0;
}

unsigned long WYAction::SetTitle(const WYString& title) {
    if (const unsigned long status = PrepareToModify(1)) return status;
    WYActionBody* body = GetActionBody();
    body->Title = title;
    body->Record.TitleLength = static_cast<unsigned short>(title.GetBufLength());
    body->Resize();
    return 0;
}

// Replaces the code: the record type follows, and the length.
static unsigned long setCode(WYActionBody* body, unsigned short type, WYActionBody::CodeForm form) {
    // Clears every code form but the chosen one, so no stale code stays behind. Callers may
    // therefore store their new code first, in the member that this call leaves alone.
    body->Record.Type = type;
    body->Form = form;
    if (form != WYActionBody::kBytes) body->Bytes.clear();
    if (form != WYActionBody::kFormula) body->Formula = WYFormula();
    if (form != WYActionBody::kScript) body->Script = WYMivoraScript();
    if (form != WYActionBody::kSimpleActions) body->Actions = WYSimpleActions();
    body->Resize();
    return 0;
}

unsigned long WYAction::SetFormula(const WYFormula& formula) {
    // Tested before PrepareToModify, so a refused formula neither creates a body nor splits a
    // shared one.
    if (formula.IsNull()) return WYCheckStatus(WYERR_NULL_POINTER);
    if (const unsigned long status = PrepareToModify(1)) return status;
    GetActionBody()->Formula = formula;
    return setCode(GetActionBody(), 1, WYActionBody::kFormula);
}

unsigned long WYAction::SetMivoraScript(const WYMivoraScript& script) {
    if (script.IsNull()) return WYCheckStatus(WYERR_NULL_POINTER);
    if (const unsigned long status = PrepareToModify(1)) return status;
    GetActionBody()->Script = script;
    return setCode(GetActionBody(), 2, WYActionBody::kScript);
}

unsigned long WYAction::SetSimpleActions(const WYSimpleActions& actions) {
    if (actions.IsNull()) return WYCheckStatus(WYERR_NULL_POINTER);
    if (const unsigned long status = PrepareToModify(1)) return status;
    GetActionBody()->Actions = actions;
    return setCode(GetActionBody(), 3, WYActionBody::kSimpleActions);
}

unsigned long WYAction::SetSimpleAction(const WYSimpleAction& action) {
    WYSimpleActions list;
    const unsigned long status = list.Append(action);
    // Any nonzero status from Append, warnings included, ends the call with the action unchanged.
    return status ? status : SetSimpleActions(list);
}

unsigned long WYAction::SetCommand(WYACTIONCOMMAND command) {
    // An invalid command is thrown, while a failure to prepare the body is returned. The flags
    // stay as they are, unlike in the command constructor, which sets its own.
    if (command < 1 || command > 6) wy::Throw(WYERR_INVALID_PARAMETER);
    if (const unsigned long status = PrepareToModify(1)) return status;
    WYActionBody* body = GetActionBody();
    const unsigned short words[2] = {static_cast<unsigned short>(command), 0};
    std::string bytes(4, '\0');
    void* cursor = &bytes[0];
    EngOdsWrite(&cursor, _WORD, words, 2);
    setCode(body, 5, WYActionBody::kBytes);
    body->Bytes = bytes;
    // Needed a second time: setCode sized the action while Bytes still held its earlier content.
    body->Resize();
    return 0;
}

unsigned long WYAction::SetHideIfFormula(const WYFormula& formula) {
    if (formula.IsNull()) return WYCheckStatus(WYERR_NULL_POINTER);
    if (const unsigned long status = PrepareToModify(1)) return status;
    WYActionBody* body = GetActionBody();
    body->HideWhen = formula;
    // Has to precede Resize, because GetSize leaves the formula out while this bit is set.
    body->Record.Flags &= ~kNoHideWhen;
    body->Record.FormulaLength = static_cast<unsigned short>(formula.GetCodeLength());
    body->Resize();
    return 0;
}

unsigned long WYAction::SetIconIndex(unsigned long index) {
    // An icon alone does not create an action, so an empty handle is refused here, whereas
    // SetTitle would fill it. The index sits in the fixed record, so the size stays the same.
    if (const unsigned long status = PrepareToModify(0)) return status;
    GetActionBody()->Record.IconIndex = static_cast<unsigned short>(index);
    return 0;
}
