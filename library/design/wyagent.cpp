// Agents: the handle's class rules, its checks and forwarding, arrays of agents, and the item
// helpers the agent's modules share.
#include "wydesignint.h"
#include "wyagent.h"
#include "npendrel.h"

#include <cstring>

namespace wy {
namespace agent {

// Builds the value of a text list with one entry: a count word of 1, a length word, then the text
// without a terminator. "abc" gives 1, 3 and the three letters, 7 bytes with two-byte words. The
// length goes into a single word, so the text has to fit one.
std::string TextListValue(const WYString& text) {
    std::string value;
    const unsigned long length = text.GetBufLength();
    PutWord(value, 1);
    PutWord(value, static_cast<unsigned>(length));
    value.append(text.GetBuf(), length);
    return value;
}

// A missing item is reported as WYWARN_NOT_FOUND and leaves bytes as it was, so callers can tell
// it from an empty item, which gives 0 and an empty string. When Read fails, bytes already has the
// item's size but not reliably its content, so check the status first.
unsigned long ReadItemBytes(WYNoteBody* note, const char* name, std::string* bytes) {
    if (!note->HasItem(WYString(name))) return WYWARN_NOT_FOUND;
    WYItem item;
    unsigned long status = note->GetItem(WYString(name), &item);
    if (status) return status;
    const unsigned long size = item.GetValueSize();
    bytes->assign(size, '\0');
    return size ? item.Read(0, size, &(*bytes)[0]) : 0;
}

// Replaces an item of the same name. The value is passed with its size, so zero bytes inside it,
// as in the words TextListValue writes, are stored too.
unsigned long WriteItem(WYNoteBody* note, const char* name, unsigned short type, const std::string& value,
                        unsigned short flags) {
    return note->CreateItem(WYString(name), type, value.data(), value.size(), flags, WYITEMOPTION_REPLACE_EXISTING,
                            nullptr);
}

unsigned long DeleteItem(WYNoteBody* note, const char* name) { return note->DeleteItem(WYString(name), 1); }

// Returns plain text, so a failure has to be thrown; a missing item is no failure and gives an
// empty string. A list of "a" and "b" comes back as "a;b", so an entry that holds a semicolon
// itself cannot be told apart afterwards.
WYString JoinedText(WYNoteBody* note, const char* name) {
    if (!note->HasItem(WYString(name))) return WYString("");
    WYText text;
    if (const unsigned long failed = note->GetItem(WYString(name), &text)) Throw(failed);
    WYString joined;
    if (const unsigned long failed = text.GetText(&joined, WYString(";"))) Throw(failed);
    return joined;
}

}  // namespace agent
}  // namespace wy

// ---- The handle --------------------------------------------------------------------------------

WYAgent::WYAgent() = default;

// The cast picks the WYNote overload of ValidateNoteType, which checks the handle's class and its
// body's class. A throw here ends the construction, and the copied base is destroyed with it.
WYAgent::WYAgent(const WYAgent& other) : WYNote(other) { ValidateNoteType(static_cast<const WYNote&>(other)); }

// An empty note handle gives an empty agent; a note of another kind throws 0xC000003D.
WYAgent::WYAgent(const WYNote& other) : WYNote() {
    // A note type of 0 passes unchecked, just like an empty handle. The check comes before the
    // assignment, so a refused note is not taken over.
    if (!other.IsNull() && other.GetNoteType()) ValidateNoteType(other.GetNoteType());
    WYNote::operator=(other);
}

// The check needs the note's type, so it follows the base constructor. Without a database no type
// is asked for, and the handle is built unchecked.
WYAgent::WYAgent(WYDatabaseBody* db, unsigned long noteID) : WYNote(db, noteID) {
    if (db) ValidateNoteType(GetNoteType());
}

WYAgent::~WYAgent() = default;

WYAgent& WYAgent::operator=(const WYAgent& other) {
    if (&other != this) WYNote::operator=(other);
    return *this;
}

// Checks before it assigns, so when a note of another class throws, this agent still holds the
// note it had.
WYAgent& WYAgent::operator=(const WYNote& other) {
    if (&other == this) return *this;
    if (!other.IsNull() && other.GetNoteType()) ValidateNoteType(other.GetNoteType());
    WYNote::operator=(other);
    return *this;
}

// The body's own class is checked rather than its note class, because GetAgentBody later casts to
// WYAgentBody without a check.
WYAgent& WYAgent::operator=(WYAgentBody* body) {
    ValidateNoteType(static_cast<const WYNoteBody*>(body));
    WYNote::operator=(static_cast<WYNoteBody*>(body));
    return *this;
}

WYCLASSID WYAgent::GetClassID() const { return WYCLASSID_WYAGENT; }

WYAgentBody* WYAgent::GetAgentBody() const { return static_cast<WYAgentBody*>(GetNoteBody()); }

// A handle with a body passes the flags to that body's Open; without one, CreateNoteBody makes the
// body with the same flags.
unsigned long WYAgent::Open(unsigned long flags) {
    if (GetBody()) return GetNoteBody()->Open(flags);
    return CreateNoteBody(0, flags, 1);
}

void WYAgent::ValidateNoteType(unsigned short noteClass) { wy::RequireNoteClass(noteClass, NOTE_CLASS_AGENT); }

void WYAgent::ValidateNoteType(const WYNoteBody* body) { wy::RequireBodyClass(body, WYCLASSID_WYAGENTBODY); }

void WYAgent::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYAGENT, WYCLASSID_WYNOTE}, WYCLASSID_WYAGENTBODY);
}

// On a failed check the status goes through WYCheckStatus and null is returned, so the macro below
// tells the two outcomes apart by the pointer alone and returns the status as it is.
WYAgentBody* WYAgent::StatusBody(unsigned long* status) const {
    *status = CheckBody();
    if (*status) {
        *status = WYCheckStatus(*status);
        return nullptr;
    }
    return GetAgentBody();
}

// For methods whose result leaves no room for a status: RequireBody is relied on to throw when
// there is no usable body, so the result can be used at once.
WYAgentBody* WYAgent::ValueBody() const { return static_cast<WYAgentBody*>(RequireBody()); }

// Stops before the call when the handle has no usable body, so the arguments are not evaluated and
// output pointers stay untouched. The do-while makes the expansion one statement. Since call is
// expanded inside the block, an argument named body or checked would refer to the macro's own
// variables.
#define WY_AGENT_STATUS(call)                         \
    do {                                              \
        unsigned long checked = 0;                    \
        WYAgentBody* body = StatusBody(&checked);     \
        return body ? body->call : checked;           \
    } while (0)
#define WY_AGENT_VALUE(call) return ValueBody()->call

unsigned long WYAgent::SetName(const WYString& name) { WY_AGENT_STATUS(SetName(name)); }
unsigned long WYAgent::SetAlias(const WYString& alias) { WY_AGENT_STATUS(SetAlias(alias)); }
WYString WYAgent::GetComment() { WY_AGENT_VALUE(GetComment(0)); }
unsigned long WYAgent::SetComment(const WYString& comment) { WY_AGENT_STATUS(SetComment(comment)); }
WYString WYAgent::GetInheritsFromTemplateName() { WY_AGENT_VALUE(GetInheritsFromTemplateName(0)); }
unsigned long WYAgent::SetInheritsFromTemplateName(const WYString& name) {
    WY_AGENT_STATUS(SetInheritsFromTemplateName(name));
}
WYString WYAgent::GetServerName() { WY_AGENT_VALUE(GetServerName()); }
unsigned long WYAgent::SetServerName(const WYString& name) { WY_AGENT_STATUS(SetServerName(name)); }
int WYAgent::GetIsEnabled() { WY_AGENT_VALUE(GetIsEnabled()); }
unsigned long WYAgent::SetIsEnabled(int on) { WY_AGENT_STATUS(SetIsEnabled(on)); }
int WYAgent::GetIsShared() { WY_AGENT_VALUE(GetIsShared()); }
int WYAgent::GetHideFromBrowsers() { WY_AGENT_VALUE(GetHideFromBrowsers()); }
unsigned long WYAgent::SetHideFromBrowsers(int on) { WY_AGENT_STATUS(SetHideFromBrowsers(on)); }
int WYAgent::GetHideFromClients() { WY_AGENT_VALUE(GetHideFromClients()); }
unsigned long WYAgent::SetHideFromClients(int on) { WY_AGENT_STATUS(SetHideFromClients(on)); }
int WYAgent::GetHideFromR4Clients() { WY_AGENT_VALUE(GetHideFromR4Clients()); }
unsigned long WYAgent::SetHideFromR4Clients(int on) { WY_AGENT_STATUS(SetHideFromR4Clients(on)); }
int WYAgent::GetRunAsWebUser() { WY_AGENT_VALUE(GetRunAsWebUser()); }
unsigned long WYAgent::SetRunAsWebUser(int on) { WY_AGENT_STATUS(SetRunAsWebUser(on)); }
int WYAgent::GetShowSearchInSearchBarMenu() { WY_AGENT_VALUE(GetShowSearchInSearchBarMenu()); }
unsigned long WYAgent::SetShowSearchInSearchBarMenu(int on) { WY_AGENT_STATUS(SetShowSearchInSearchBarMenu(on)); }
int WYAgent::GetStoreHighlightsInDocuments() { WY_AGENT_VALUE(GetStoreHighlightsInDocuments()); }
unsigned long WYAgent::SetStoreHighlightsInDocuments(int on) { WY_AGENT_STATUS(SetStoreHighlightsInDocuments(on)); }
int WYAgent::GetChooseServerWhenEnabled() { WY_AGENT_VALUE(GetChooseServerWhenEnabled()); }
unsigned long WYAgent::SetChooseServerWhenEnabled(int on) { WY_AGENT_STATUS(SetChooseServerWhenEnabled(on)); }
int WYAgent::GetAllowPublicAccessUsers() { WY_AGENT_VALUE(GetAllowPublicAccessUsers(0)); }
unsigned long WYAgent::SetAllowPublicAccessUsers(int on) { WY_AGENT_STATUS(SetAllowPublicAccessUsers(on)); }
int WYAgent::GetAllowDesignRefreshToModify() { WY_AGENT_VALUE(GetAllowDesignRefreshToModify()); }
unsigned long WYAgent::SetAllowDesignRefreshToModify(int on) { WY_AGENT_STATUS(SetAllowDesignRefreshToModify(on)); }
WYAGENTDOCUMENTSOPTION WYAgent::GetAgentDocumentsOption() { WY_AGENT_VALUE(GetAgentDocumentsOption()); }
unsigned long WYAgent::SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION option) {
    WY_AGENT_STATUS(SetAgentDocumentsOption(option));
}
int WYAgent::IsR3Macro() { WY_AGENT_VALUE(IsR3Macro()); }
unsigned long WYAgent::ConvertR3MacroToAgent() { WY_AGENT_STATUS(ConvertR3MacroToAgent()); }
WYText WYAgent::GetAgentOutputFromMemory() { WY_AGENT_VALUE(GetAgentOutputFromMemory()); }
WYAgentRunData WYAgent::GetAgentRunData() { WY_AGENT_VALUE(GetAgentRunData()); }
// The three Execute methods differ in what is passed on: no document, one document or an array.
// The first argument picks the matching overload in the body.
unsigned long WYAgent::Execute(unsigned short flags, WYAGENTOUTPUTOPTION option) {
    WY_AGENT_STATUS(Execute(flags, option));
}
unsigned long WYAgent::Execute(const WYDocument& document, unsigned short flags, WYAGENTOUTPUTOPTION option) {
    WY_AGENT_STATUS(Execute(document, flags, option));
}
unsigned long WYAgent::Execute(const WYDocumentArray& documents, unsigned short flags, WYAGENTOUTPUTOPTION option) {
    WY_AGENT_STATUS(Execute(documents, flags, option));
}

WYAGENTSCHEDULE WYAgent::GetAgentSchedule() { WY_AGENT_VALUE(GetAgentSchedule()); }
unsigned long WYAgent::SetAgentSchedule(WYAGENTSCHEDULE schedule) { WY_AGENT_STATUS(SetAgentSchedule(schedule)); }
unsigned long WYAgent::GetStartHour() { WY_AGENT_VALUE(GetStartHour()); }
// The hour is not checked at this level: SetStartHour(30) reaches the body as 30, and whatever
// status the body returns goes to the caller.
unsigned long WYAgent::SetStartHour(unsigned long hour) { WY_AGENT_STATUS(SetStartHour(hour)); }
unsigned long WYAgent::GetEndHour() { WY_AGENT_VALUE(GetEndHour()); }
unsigned long WYAgent::SetEndHour(unsigned long hour) { WY_AGENT_STATUS(SetEndHour(hour)); }
unsigned long WYAgent::GetDayOfMonth() { WY_AGENT_VALUE(GetDayOfMonth()); }
unsigned long WYAgent::SetDayOfMonth(unsigned long day) { WY_AGENT_STATUS(SetDayOfMonth(day)); }
WYDatetime WYAgent::GetStartDate() { WY_AGENT_VALUE(GetStartDate()); }
unsigned long WYAgent::SetStartDate(const WYDatetime& date) { WY_AGENT_STATUS(SetStartDate(date)); }
WYDatetime WYAgent::GetEndDate() { WY_AGENT_VALUE(GetEndDate()); }
unsigned long WYAgent::SetEndDate(const WYDatetime& date) { WY_AGENT_STATUS(SetEndDate(date)); }
int WYAgent::GetRunOnWeekends() { WY_AGENT_VALUE(GetRunOnWeekends()); }
unsigned long WYAgent::SetRunOnWeekends(int on) { WY_AGENT_STATUS(SetRunOnWeekends(on)); }

WYACTIONTYPE WYAgent::GetActionType() { WY_AGENT_VALUE(GetActionType(0)); }
// The formula and its type come back through the pointers, the status as the result. With an empty
// handle neither pointer is written, so callers must look at the status first.
unsigned long WYAgent::GetFormula(WYFormula* formula, WYAGENTFORMULATYPE* type) {
    WY_AGENT_STATUS(GetFormula(formula, type, 0));
}
unsigned long WYAgent::SetFormula(const WYFormula& formula, WYAGENTFORMULATYPE type) {
    WY_AGENT_STATUS(SetFormula(formula, type, 0));
}
unsigned long WYAgent::GetMivoraScript(WYMivoraScript* script) { WY_AGENT_STATUS(GetMivoraScript(script, 0)); }
unsigned long WYAgent::SetMivoraScript(const WYMivoraScript& script) { WY_AGENT_STATUS(SetMivoraScript(script, 0)); }
unsigned long WYAgent::GetSimpleActions(WYSimpleActions* actions) { WY_AGENT_STATUS(GetSimpleActions(actions, 0)); }
unsigned long WYAgent::SetSimpleActions(const WYSimpleActions& actions) {
    WY_AGENT_STATUS(SetSimpleActions(actions, 0));
}
unsigned long WYAgent::GetJavaCode(WYAgentJava* java) { WY_AGENT_STATUS(GetJavaCode(java, 0)); }
unsigned long WYAgent::CreateJavaCode(const WYString& className, const WYString& codePath, const WYText& files,
                                      WYAgentJava* result) {
    WY_AGENT_STATUS(CreateJavaCode(className, codePath, files, result));
}
unsigned long WYAgent::CreateJavaCode(const WYAgentJava& source, WYAgentJava* result) {
    WY_AGENT_STATUS(CreateJavaCode(source, result));
}
unsigned long WYAgent::GetSearches(WYSearches* searches) { WY_AGENT_VALUE(GetSearches(searches, 0)); }
unsigned long WYAgent::SetSearches(const WYSearches& searches) { WY_AGENT_STATUS(SetSearches(searches, 0)); }

// ---- Arrays of agents ---------------------------------------------------------------------------

WYCLASSID WYAgentArray::GetClassID() const { return WYCLASSID_WYAGENTARRAY; }

// Starts from an empty agent for GetNote to fill and returns it by value, so assigning another
// agent to the result does not replace the array's element.
WYAgent WYAgentArray::operator[](unsigned long index) const {
    WYAgent agent;
    GetNote(index, &agent);
    return agent;
}
