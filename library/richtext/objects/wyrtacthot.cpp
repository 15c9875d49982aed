// Action hotspots: the kind of code read from the begin record's flags, the code read back
// (formula code, script source with the action record's object code, the stored simple-action
// list), the code replaced, and the handle with its constructors.
#include "rthandles.h"
#include "rtkinds.h"
#include "wygraphic.h"
#include "wyrtacthot.h"

#include <cstring>

namespace {

using wy::RTAccess;

// Used for a new hotspot's begin record. ChangeCode keeps the type it finds in the record, so this
// value stays when the code is replaced.
constexpr WORD kActionHotspotType = 2;
// The four flag values share the bits of 0x10010005 and differ by one bit for the kind: 0x10 for a
// formula, 0x100 for a script, 0x80 for simple actions. GetActionType tests those same bits, so a
// changed value here must keep its bit.
constexpr DWORD kNoCodeFlags = 0x10010005;
constexpr DWORD kFormulaFlags = 0x10010015;
constexpr DWORD kScriptFlags = 0x10010105;
constexpr DWORD kSimpleActionsFlags = 0x10010085;

}  // namespace

// ---- The body --------------------------------------------------------------------------------------------

WYActionHotspotBody::WYActionHotspotBody(WORD signature, WORD type, DWORD flags) : WYHotspotBody(signature, type, flags) {
    SetType(WYRTTYPE_ACTION_HOTSPOT);
}

// The answer comes from the flags of the begin record. A body whose signature is not 0xFFAD is
// never read: begin stays zeroed and the answer is WYACTIONTYPE_NONE. A failing read is thrown,
// because the return value is a kind and has no room for a status.
WYACTIONTYPE WYActionHotspotBody::GetActionType() {
    wy::HotspotBegin begin{};
    if (GetCDSignature() == 0xFFAD) {
        const unsigned long status = ReadBegin(&begin);
        if (status) wy::Throw(status);
    }
    // The kinds are tested in a fixed order, so the first set bit decides. Flags 0x10010105 have
    // no 0x80 bit but do have 0x100, which gives a script; 0x10010005 passes all three tests and
    // gives no kind.
    if (begin.flags & 0x80) return WYACTIONTYPE_SIMPLE_ACTIONS;
    if (begin.flags & 0x100) return WYACTIONTYPE_MIVORASCRIPT;
    if (begin.flags & 0x10) return WYACTIONTYPE_FORMULA;
    return WYACTIONTYPE_NONE;
}

// Shared gate of the three getters: it refuses a closed body, then another kind of code, and then
// fetches the data behind the begin record. A body with another signature counts as
// WYACTIONTYPE_NONE, so the getters here get WYERR_WRONG_TYPE for it.
unsigned long WYActionHotspotBody::CodeData(WYACTIONTYPE kind, std::string* data) {
    if (IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    if (GetActionType() != kind) return wy::Report(WYERR_WRONG_TYPE);
    if (GetCDSignature() != 0xFFAD) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    wy::HotspotBegin begin{};
    return wy::ReadHotspotData(this, &begin, data);
}

unsigned long WYActionHotspotBody::GetFormula(WYFormula* formula) {
    if (!formula) return wy::Report(WYERR_NULL_POINTER);
    std::string code;
    const unsigned long status = CodeData(WYACTIONTYPE_FORMULA, &code);
    if (status) return status;
    // The size goes along with the bytes, so a zero byte inside the compiled code does not cut it
    // short.
    return formula->SetCode(code.data(), static_cast<unsigned long>(code.size()), 0);
}

// A script is stored in two places: its source is the data of the begin record, its object code is
// in the held action record. Both are read before MakeScript touches the caller's script.
unsigned long WYActionHotspotBody::GetMivoraScript(WYMivoraScript* script) {
    if (!script) return wy::Report(WYERR_NULL_POINTER);
    std::string source;
    unsigned long status = CodeData(WYACTIONTYPE_MIVORASCRIPT, &source);
    if (status) return status;
    std::string code;
    status = wy::ReadScriptObjectCode(HeldObjects.find(WYRTTYPE_ACTION_RECORD, true), &code);
    return status ? status : wy::MakeScript(source, code, script);
}

unsigned long WYActionHotspotBody::GetSimpleActions(WYSimpleActions* actions) {
    if (!actions) return wy::Report(WYERR_NULL_POINTER);
    std::string data;
    const unsigned long status = CodeData(WYACTIONTYPE_SIMPLE_ACTIONS, &data);
    if (status) return status;
    // The value-type word is skipped whatever its value; the list goes straight into the
    // caller's handle, which refuses a second header when it holds a list.
    if (data.size() < 2) return wy::Report(WYERR_CORRUPT);
    try {
        // Only the bytes after the two-byte word are parsed, so data of exactly 2 bytes passes the
        // size test and hands over a list of length 0.
        return actions->ParseSimpleActions(data.data() + 2, static_cast<unsigned long>(data.size() - 2));
    } catch (unsigned long thrown) {
        return wy::Report(thrown);
    }
}

// The one path by which the setters replace code. Whatever can be refused is checked or built
// first, then the begin record is rewritten, and last the action record is exchanged. A null
// action means the new code has no action record; the old one is still removed, so a script's
// object code does not outlive a change to a formula.
unsigned long WYActionHotspotBody::ChangeCode(DWORD flags, const std::string& data, const std::string* action) {
    if (IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    if (GetCDSignature() != 0xFFAD) return wy::Report(WYERR_CONVERSION);
    wy::HotspotBegin begin{};
    // The old begin record is read for its type, which the new record takes over; its flags and
    // data are replaced as a whole.
    unsigned long status = ReadBegin(&begin);
    if (status) return status;
    // The begin record's length is a WORD.
    if (ODSLength(_CDHOTSPOTBEGIN) + data.size() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    // The action record is made while the hotspot is still unchanged. If making it fails, the
    // thrown status is returned and the old code stays in place.
    WYRTObject record;
    try {
        if (action) record = wy::NewRecordObject(0xFFB1, WYRTTYPE_ACTION_RECORD, *action);
    } catch (unsigned long thrown) {
        return wy::Report(thrown);
    }
    status = wy::ReplaceRecord(this, wy::HotspotBeginRecord(0xFFAD, begin.type, flags, data));
    // Leaving here keeps the held action record, which still belongs to the begin record that was
    // not replaced.
    if (status) return status;
    while (WYRTObjectBody* old = HeldObjects.find(WYRTTYPE_ACTION_RECORD, true)) HeldObjects.remove(old);
    // The action record follows the begin record, before the content.
    if (!record.IsNull()) HeldObjects.add(RTAccess::Body(record), 0);
    return SetDirty(TRUE);
}

unsigned long WYActionHotspotBody::SetFormula(const WYFormula& formula) {
    // A formula that holds no compiled code is refused with the same status as a null one, so a
    // hotspot is never flagged as a formula with no data behind it.
    if (formula.IsNull() || formula.GetCodeLength() == 0) return wy::Report(WYERR_NULL_POINTER);
    return ChangeCode(kFormulaFlags, std::string(formula.GetCode(), formula.GetCodeLength()), nullptr);
}

unsigned long WYActionHotspotBody::SetMivoraScript(const WYMivoraScript& script) {
    // One of the two parts is enough. With object code alone, the begin record gets the bytes of
    // an empty WYString as its source, and the action record is still written.
    if (!script.HasSource() && !script.HasObjectCode()) return wy::Report(WYERR_NULL_POINTER);
    std::string action;
    const unsigned long status = wy::ScriptActionRecord(script, &action);
    if (status) return status;
    return ChangeCode(kScriptFlags, wy::EngineBytes(script.HasSource() ? script.GetSource() : WYString()), &action);
}

// A single action is stored as a list of one, so it is read back through GetSimpleActions like a
// longer list.
unsigned long WYActionHotspotBody::SetSimpleAction(const WYSimpleAction& action) {
    if (action.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    WYSimpleActions list;
    const unsigned long status = list.Append(action);
    return status ? status : SetSimpleActions(list);
}

unsigned long WYActionHotspotBody::SetSimpleActions(const WYSimpleActions& actions) {
    if (actions.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    // Tested here as well as in ChangeCode, so another signature gives
    // WYERR_OBJECT_NOT_INITIALIZED for simple actions, where SetFormula and SetMivoraScript give
    // WYERR_CONVERSION.
    if (GetCDSignature() != 0xFFAD) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    std::string data;
    const unsigned long status = wy::SimpleActionsData(actions, &data);
    return status ? status : ChangeCode(kSimpleActionsFlags, data, nullptr);
}

// ---- The handle ------------------------------------------------------------------------------------------

namespace {

// The new body starts with no code and is bound to the handle at once; the returned pointer is
// only borrowed for the setter call that follows. That setter needs the begin record to exist,
// since ChangeCode reads the type from it.
WYActionHotspotBody* newActionHotspot(WYRTObject& handle) {
    auto* body = new WYActionHotspotBody(0xFFAD, kActionHotspotType, kNoCodeFlags);
    RTAccess::Bind(handle, body);
    return body;
}

// A new hotspot's code; a failing setter is thrown.
void setCode(unsigned long status) {
    if (status) wy::Throw(status);
}

// The text is wrapped in a styled run and appended as a child, so it is content of the hotspot and
// not part of its begin record.
void appendContent(WYActionHotspotBody* body, const WYString& text) {
    WYStylizedText run(text);
    const unsigned long status = body->AppendChild(run);
    if (status) wy::Throw(status);
}

// A copy of the graphic becomes the new hotspot's only content; a failing copy is thrown.
void appendContent(WYActionHotspot& hotspot, const WYGraphic& graphic) {
    const unsigned long status = hotspot.SetValue(graphic);
    if (status) wy::Throw(status);
}

template <class Op>
unsigned long withActionHotspot(const WYRTObject& handle, Op op) {
    return wy::WithBody<WYActionHotspotBody>(handle, op);
}

}  // namespace

WY_RT_HANDLE_PARTS(WYActionHotspot, WYHotspot, WYRTTYPE_ACTION_HOTSPOT, true, WYCLASSID_WYACTIONHOTSPOT)

WYActionHotspot& WYActionHotspot::operator=(WYActionHotspotBody* body) {
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
    return *this;
}

WYActionHotspot::WYActionHotspot(const WYRTObject& other) : WYHotspot() {
    if (other.IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    *this = other;
}

// A null formula is thrown as WYERR_INVALID_PARAMETER here. One that is not null but has a code
// length of 0 gets past this test and is thrown as the setter's WYERR_NULL_POINTER.
WYActionHotspot::WYActionHotspot(const WYFormula& formula) {
    if (formula.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    setCode(newActionHotspot(*this)->SetFormula(formula));
}

WYActionHotspot::WYActionHotspot(const WYMivoraScript& script) {
    // The same test as in the setter, made before a body is allocated.
    if (!script.HasSource() && !script.HasObjectCode()) wy::Throw(WYERR_NULL_POINTER);
    setCode(newActionHotspot(*this)->SetMivoraScript(script));
}

WYActionHotspot::WYActionHotspot(const WYSimpleAction& action) {
    if (action.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    setCode(newActionHotspot(*this)->SetSimpleAction(action));
}

WYActionHotspot::WYActionHotspot(const WYSimpleActions& actions) {
    if (actions.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    setCode(newActionHotspot(*this)->SetSimpleActions(actions));
}

// The comma expression runs RequireStarted before the delegated constructor, which then receives
// the formula. The code is in place before the text is appended. When the append throws, the
// delegated constructor has already finished, so the handle's destructor runs.
WYActionHotspot::WYActionHotspot(const WYFormula& formula, const WYString& text)
    : WYActionHotspot((wy::RequireStarted(), formula)) {
    appendContent(static_cast<WYActionHotspotBody*>(RTAccess::Body(*this)), text);
}

WYActionHotspot::WYActionHotspot(const WYMivoraScript& script, const WYString& text)
    : WYActionHotspot((wy::RequireStarted(), script)) {
    appendContent(static_cast<WYActionHotspotBody*>(RTAccess::Body(*this)), text);
}

WYActionHotspot::WYActionHotspot(const WYSimpleAction& action, const WYString& text)
    : WYActionHotspot((wy::RequireStarted(), action)) {
    appendContent(static_cast<WYActionHotspotBody*>(RTAccess::Body(*this)), text);
}

WYActionHotspot::WYActionHotspot(const WYSimpleActions& actions, const WYString& text)
    : WYActionHotspot((wy::RequireStarted(), actions)) {
    appendContent(static_cast<WYActionHotspotBody*>(RTAccess::Body(*this)), text);
}

// The graphic constructors follow the same order as those with text, but set the content through
// the handle's SetValue and not through the body.
WYActionHotspot::WYActionHotspot(const WYFormula& formula, const WYGraphic& graphic)
    : WYActionHotspot((wy::RequireStarted(), formula)) {
    appendContent(*this, graphic);
}

WYActionHotspot::WYActionHotspot(const WYMivoraScript& script, const WYGraphic& graphic)
    : WYActionHotspot((wy::RequireStarted(), script)) {
    appendContent(*this, graphic);
}

WYActionHotspot::WYActionHotspot(const WYSimpleAction& action, const WYGraphic& graphic)
    : WYActionHotspot((wy::RequireStarted(), action)) {
    appendContent(*this, graphic);
}

WYActionHotspot::WYActionHotspot(const WYSimpleActions& actions, const WYGraphic& graphic)
    : WYActionHotspot((wy::RequireStarted(), actions)) {
    appendContent(*this, graphic);
}

// The result is a kind and not a status, so this call goes through RequireBody and not
// withActionHotspot. A begin record that cannot be read comes out as an exception.
WYACTIONTYPE WYActionHotspot::GetActionType() const {
    return wy::RequireBody<WYActionHotspotBody>(*this)->GetActionType();
}

unsigned long WYActionHotspot::GetFormula(WYFormula* formula) const {
    return withActionHotspot(*this, [&](WYActionHotspotBody* body) { return body->GetFormula(formula); });
}

unsigned long WYActionHotspot::GetMivoraScript(WYMivoraScript* script) const {
    return withActionHotspot(*this, [&](WYActionHotspotBody* body) { return body->GetMivoraScript(script); });
}

unsigned long WYActionHotspot::GetSimpleActions(WYSimpleActions* actions) const {
    return withActionHotspot(*this, [&](WYActionHotspotBody* body) { return body->GetSimpleActions(actions); });
}

unsigned long WYActionHotspot::SetFormula(const WYFormula& formula) {
    return withActionHotspot(*this, [&](WYActionHotspotBody* body) { return body->SetFormula(formula); });
}

unsigned long WYActionHotspot::SetMivoraScript(const WYMivoraScript& script) {
    return withActionHotspot(*this, [&](WYActionHotspotBody* body) { return body->SetMivoraScript(script); });
}

unsigned long WYActionHotspot::SetSimpleAction(const WYSimpleAction& action) {
    return withActionHotspot(*this, [&](WYActionHotspotBody* body) { return body->SetSimpleAction(action); });
}

unsigned long WYActionHotspot::SetSimpleActions(const WYSimpleActions& actions) {
    return withActionHotspot(*this, [&](WYActionHotspotBody* body) { return body->SetSimpleActions(actions); });
}
