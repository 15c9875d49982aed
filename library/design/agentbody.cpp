// The agent body's life: a new agent in a database, the body over an agent note (registered
// with the note folder's choice of body), load, open, close and save, and titles split into
// name and alias.
#include "wydesignint.h"
#include "wyagent.h"
#include "wydesflags.h"
#include "npendrel.h"
#include "npendrel_agent.h"

namespace {

// The body is returned even when its constructor puts an error in *status, so *status decides
// whether it can be used.
WYNoteBody* makeAgentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status, unsigned long) {
    return new WYAgentBody(db, note, status);
}

// The agent's Java code refers back to the agent: while a handle holds it, the agent stays open.
bool javaCodeHeld(const WYNoteBody* body) {
    // The cast is unchecked: this function relies on being registered for agent bodies alone.
    // GetJavaCode is not const, hence the const_cast.
    auto* agent = const_cast<WYAgentBody*>(static_cast<const WYAgentBody*>(body));
    try {
        WYAgentJava java;
        // Mode 0 asks for the cached handle, so no item is read. An agent of another kind answers
        // with an error and counts as not held. With the local handle and the agent's own the
        // count is 2; one outside handle makes it 3.
        if (agent->GetJavaCode(&java, 0) != 0 || java.IsNull()) return false;
        // This handle's reference and the agent's own.
        return java.GetBody()->RefCount > 2;
    } catch (unsigned long) {
        // A status thrown on the way counts as not held.
        return false;
    }
}

const wy::DesignBodyRegistration g_agentBody(wy::DesignBody::Agent, makeAgentBody, javaCodeHeld);

// True when the database inherits its design from a template.
bool inheritsDesign(WYDatabaseBody* db) {
    // Both buffers start zeroed, so a field that is never filled in reads as an empty name, which
    // means no template.
    char info[DBINFO_SIZE] = {};
    if (!db || EngDbGetInfo(db->GetDatabaseHandle(), info) != NOERROR) return false;
    char name[DBINFO_SIZE] = {};
    EngDbInfoGetField(info, INFOPARSE_DESIGN_CLASS, name, 127);
    return name[0] != 0;
}

}  // namespace

// Gives the string fields empty values instead of null ones. Both constructors run it before any
// step that can fail.
void WYAgentBody::InitFields() {
    Comment = WYString("");
    Name = WYString("");
    Alias = WYString("");
    Title = WYString("");
    TemplateName = WYString("");
    ServerName = WYString("");
}

WYAgentBody::WYAgentBody(WYDatabaseBody* db, const WYString& name, int isShared, unsigned long* wyerror)
    : WYNoteBody(db, NOTE_CLASS_AGENT, wyerror) {
    if (*wyerror) return;
    *wyerror = wy::StatusOrThrown([&]() -> unsigned long {
        InitFields();
        WYAssert(db && name.GetBufLength() ? 1 : 0, "db && *name && wystat", "wyagent", 1);
        // The reset has to come before the defaults below: it zeroes the flags, trigger and
        // document option and sets the action type to none.
        unsigned long status = ResetAttributes();
        if (!status) status = FormatTitle(name, &Title, 0);
        // "(Daily|dly)" is kept as Title "Daily|dly", Name "Daily" and Alias "dly".
        if (!status) status = SplitTitle(Title, &Name, &Alias);
        if (status) return status;
        // ResetAttributes left an empty action list behind, so a new agent starts as a valid list
        // without actions.
        ActionType = WYACTIONTYPE_SIMPLE_ACTIONS;
        FormulaType = WYAGENTFORMULATYPE_3;
        AgentFlags |= 0x0002;
        if (!isShared) AgentFlags |= 0x0080;
        Trigger = 4;
        DocumentsOption = 4;
        if (inheritsDesign(db)) AgentFlags |= 0x0800;
        Searches = WYSearches(static_cast<const WYSearchesBody*>(nullptr));
        // Plain assignment replaces whatever flags were there. kLoaded keeps Open from reading the
        // note over these defaults, and kNew makes Save look for an agent of the same name.
        ChangeFlags = kNew | kLoaded | kChanged | kServerChanged | kEnabledChanged | kNewForm;
        return WriteAttributes();
    });
}

WYAgentBody::WYAgentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror) : WYNoteBody(note, db, wyerror) {
    if (*wyerror) return;
    *wyerror = wy::StatusOrThrown([&]() -> unsigned long {
        InitFields();
        return Load();
    });
}

// A destructor can't report a status, so Close's is dropped. ReleaseJava then clears the pointer
// back to this agent, since Java handles held elsewhere may outlive it.
WYAgentBody::~WYAgentBody() {
    wy::Unreported(Close());
    ReleaseJava();
}

WYCLASSID WYAgentBody::GetClassID() const { return WYCLASSID_WYAGENTBODY; }

WYString WYAgentBody::GetAlias() { return Alias; }

WYString WYAgentBody::GetName() { return Name; }

// The run context goes before the agent handle. Both are nulled afterwards, so a second call does
// nothing; ResetAttributes and Close both rely on that.
void WYAgentBody::EndRunHandles() {
    // Runs hold these only while they last; a body closed during a run ends them.
    if (RunContext) wy::Unreported(EngAgentDestroyRunContext(RunContext));
    if (AgentHandle) wy::Unreported(EngAgentClose(AgentHandle));
    AgentHandle = NULLHANDLE;
    RunContext = NULLHANDLE;
}

// Title, name, alias and comment are left alone; flags, trigger, schedule, run handles and code go
// back to blank.
unsigned long WYAgentBody::ResetAttributes() {
    AgentFlags = 0;
    Trigger = DocumentsOption = IntervalType = Interval = Time1 = Time2 = 0;
    StartDate = TIMEDATE{};
    EndDate = TIMEDATE{};
    ScheduleFlags = 0;
    EndRunHandles();
    const unsigned long status = ClearCode();
    if (status == 0) ChangeFlags &= ~kLoaded;
    return WYCheckStatus(status);
}

// With addParentheses 0, "(Daily)" becomes "Daily"; with 1, "Daily" becomes "(Daily)". A title
// already in the wanted form comes back unchanged, and so does one with a single parenthesis, such
// as "(Daily".
unsigned long WYAgentBody::FormatTitle(const WYString& source, WYString* title, int addParentheses) {
    if (!title) return WYCheckStatus(WYERR_NULL_POINTER);
    const unsigned long length = source.GetBufLength();
    // This check also protects front() and back() below, which need at least one character.
    if (source.IsNull() || length == 0) return WYCheckStatus(WYERR_NULL_STRING);
    const std::string text(source.GetBuf(), length);
    const bool opens = text.front() == '(';
    const bool closes = text.back() == ')' && !(length == 1 && opens);
    if (opens != closes) {
        *title = source;
        return 0;
    }
    // Either both parentheses are there or neither is.
    std::string inner = text;
    if (addParentheses && !opens) inner = "(" + text + ")";
    if (!addParentheses && opens) inner = text.substr(1, text.size() - 2);
    *title = WYString(reinterpret_cast<const int*>(inner.c_str()), static_cast<unsigned long>(inner.size()));
    return 0;
}

// Either output may be null, but not both. "Daily|dly" gives "Daily" and "dly"; a missing part
// gives an empty string, and parts past the second are not used.
unsigned long WYAgentBody::SplitTitle(const WYString& title, WYString* name, WYString* alias) {
    if (!name && !alias) return WYCheckStatus(WYERR_NULL_POINTER);
    WYText parts;
    const unsigned long status = title.Parse(WYString("|"), &parts, 3);
    // WYWARN_NOT_FOUND is accepted here; the number of parts decides what is filled in.
    if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
    const unsigned long count = parts.GetCount();
    if (name) *name = count > 0 ? WYString(parts[0]) : WYString("");
    if (alias) *alias = count > 1 ? WYString(parts[1]) : WYString("");
    return 0;
}

// Replaces the cached attributes with those in the note. kLoaded is dropped at the start and set
// again at the very end, so after a failure halfway Open reads the note again instead of reporting
// it as already open.
unsigned long WYAgentBody::Load() {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    unsigned long status = ResetAttributes();
    if (status) return status;
    // Pending changes are forgotten here, before the note is checked, so they are gone even if a
    // later step fails.
    ChangeFlags &= ~(kNew | kChanged | kServerChanged | kEnabledChanged);
    if (!(GetNoteType() & NOTE_CLASS_AGENT)) return WYCheckStatus(WYERR_NOTE_TYPE);
    if (GetItemType(WYString("$TITLE")) != wy::agent::kTypeTextList) return WYCheckStatus(0xC0000095UL);
    WYText titles;
    status = GetItem(WYString("$TITLE"), &titles);
    if (status) return WYCheckStatus(status);
    const WYString first = titles[0];
    status = FormatTitle(first, &Title, 0);
    if (!status) status = SplitTitle(Title, &Name, &Alias);
    if (status) return status;
    Comment = GetComment(1);
    TemplateName = GetInheritsFromTemplateName(1);
    // A note without "$AssistInfo" is in the older form. LoadR3Macro takes over completely and the
    // steps below are skipped.
    if (!HasItem(WYString("$AssistInfo"))) {
        ChangeFlags &= ~kLoaded;
        return LoadR3Macro();
    }
    ChangeFlags |= kNewForm;
    status = ReadScheduleRecord();
    if (!status) status = ReadLetters();
    if (status) return status;
    if (GetAllowPublicAccessUsers(1)) AgentFlags |= 0x0100;
    status = ReadServerName();
    if (!status) status = GetSearches(&Searches, 1);
    if (!status) status = ClearCode();
    if (status) return status;
    // The type must be set after ClearCode, which resets it, and before the getters below:
    // GetMivoraScript and GetJavaCode test this field even when they read from the note.
    ActionType = GetActionType(1);
    switch (ActionType) {
    case WYACTIONTYPE_FORMULA: {
        WYAGENTFORMULATYPE type = WYAGENTFORMULATYPE_NONE;
        status = GetFormula(&Formula, &type, 1);
        FormulaType = type;
        break;
    }
    case WYACTIONTYPE_MIVORASCRIPT:
        status = GetMivoraScript(&Script, 1);
        break;
    case WYACTIONTYPE_SIMPLE_ACTIONS:
        status = GetSimpleActions(&Actions, 1);
        break;
    case WYACTIONTYPE_JAVA:
        // This reads the names and the file list; the class files stay attached to the note.
        status = GetJavaCode(&Java, 1);
        break;
    default:
        break;
    }
    if (status) return status;
    ChangeFlags |= kLoaded;
    return 0;
}

// An agent that is open and loaded gives a warning, not an error. One that is open but not loaded
// skips the base class and is just loaded.
unsigned long WYAgentBody::Open(unsigned long flags) {
    if (flags != 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (IsOpen() && (ChangeFlags & kLoaded)) return WYWARN_ALREADY_OPEN;
    if (!IsOpen()) {
        const unsigned long status = WYNoteBody::Open(0);
        if (status) return WYCheckStatus(status);
    }
    return WYCheckStatus(Load());
}

// Dropping kLoaded makes the next Open read the attributes again. The change flags are kept.
unsigned long WYAgentBody::Close() {
    if (!IsOpen()) return WYWARN_NOT_OPEN;
    EndRunHandles();
    ChangeFlags &= ~kLoaded;
    return WYNoteBody::Close();
}

// The copy counts as new and fully changed, so WriteForCopy writes its attributes and Save checks
// its name.
unsigned long WYAgentBody::MarkCopied() {
    ChangeFlags |= kNew | kChanged | kServerChanged | kEnabledChanged;
    return 0;
}

// Pending attributes go into the note first, so that the base class copies the current values.
unsigned long WYAgentBody::WriteForCopy() {
    if (ChangeFlags & (kNew | kChanged | kServerChanged | kEnabledChanged)) {
        const unsigned long status = WriteAttributes();
        if (status) return status;
    }
    return WYNoteBody::WriteForCopy();
}

unsigned long WYAgentBody::MarkAsCopy(int storeNow) {
    // The copied "$AssistRunInfo" names the source's object (another database's when the copy
    // went there). A copy in the newer form gets an object of its own as a new agent does: at
    // its first save, or now when it is stored as it stands.
    const unsigned long status = DeleteItemIfPresent("$AssistRunInfo");
    // A copy in the older form ends here with status 0 and gets no run object.
    if (status || !HasItem(WYString("$AssistInfo"))) return status;
    ChangeFlags |= kRunInfoDue;
    return storeNow ? CreateRunInfo() : 0;
}

// The order matters: name check, attributes, run object, then the note itself, because the earlier
// steps change items that the base class saves.
unsigned long WYAgentBody::Save(unsigned short flags) {
    if (ChangeFlags & kNew) {
        WYDatabaseBody* db = GetDatabaseBody();
        if (!db) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
        bool exists = false;
        // The lookup may throw a status; wrapped like this, it comes back as an ordinary return
        // value.
        const unsigned long looked = wy::StatusOrThrown([&]() -> unsigned long {
            exists = db->AgentExists(Name);
            return 0;
        });
        if (looked) return WYCheckStatus(looked);
        // A name already taken is refused for new agents only; an agent saved before skips this
        // check.
        if (exists) return WYCheckStatus(0xC000009AUL);
        MarkModified();
    }
    unsigned long status = WriteAttributes();
    if (!status && (ChangeFlags & kRunInfoDue) && HasItem(WYString("$AssistInfo"))) status = CreateRunInfo();
    if (status) return WYCheckStatus(status);
    status = WYNoteBody::Save(flags);
    if (status) return WYCheckStatus(status);
    // The flags are cleared after the base save has succeeded, so a failed save can be tried again
    // with its changes still pending.
    ChangeFlags &= ~(kNew | kChanged | kEnabledChanged | kServerChanged | kRunInfoDue);
    return 0;
}
