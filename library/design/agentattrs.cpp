// Agent attributes: names, comment, template and server names, the agent flags with their
// letters in "$AssistFlags" and "$Flags", and WriteAttributes, which writes every item of the
// agent note in one fixed order.
#include "wydesignint.h"
#include "wyagent.h"
#include "wydesflags.h"
#include "npendrel.h"

#include <algorithm>
#include <cstring>

namespace {

// Agent flags.
constexpr unsigned long kServerRun = 0x0001;
// SetIsEnabled notes a change of this bit in kEnabledChanged, not through MarkChanged, so
// WriteAttributes can rewrite just the letters of "$AssistFlags".
constexpr unsigned long kEnabled = 0x0002;
constexpr unsigned long kHideBrowsers = 0x0004;
constexpr unsigned long kHideClients = 0x0008;
constexpr unsigned long kHideR4 = 0x0010;
// There is no setter here: the bit carries the letter N from ReadLetters to WriteNewForm, which
// rebuilds "$AssistFlags" from the flags and would otherwise lose it.
constexpr unsigned long kLetterN = 0x0020;
constexpr unsigned long kTrigger3 = 0x0040;
constexpr unsigned long kPrivate = 0x0080;
constexpr unsigned long kPublicAccess = 0x0100;
constexpr unsigned long kWebUser = 0x0200;
// Marks the older macro form. While it is set, WriteAttributes writes the whole newer form even if
// nothing else changed, unless the agent stays in the older form; WriteNewForm clears it.
constexpr unsigned long kMacroForm = 0x0400;
// Holds the opposite of what GetAllowDesignRefreshToModify returns, so a cleared bit means that
// refresh is allowed.
constexpr unsigned long kNoRefresh = 0x0800;
constexpr unsigned long kSearchBar = 0x1000;
constexpr unsigned long kHighlights = 0x2000;

// Schedule flags.
constexpr unsigned long kHidden = 0x1;
// With this bit set, WriteServerName removes "$MachineName" even when ServerName holds a name.
constexpr unsigned long kChooseServer = 0x8;

// "$Flags" letters: first word.
constexpr unsigned short kB = 0x001, kS = 0x002, kE = 0x004, kf = 0x008, kI = 0x010, kJ = 0x020, kL = 0x040,
                         kq = 0x080, ku = 0x800;
// Fourth word.
constexpr unsigned short kM = 0x002, kP = 0x010, kV = 0x040, kn = 0x100, kw = 0x200, k3 = 0x400, kDigits = 0x800;

bool hasLetter(const WYString& text, char letter) {
    const char* p = text.GetBuf();
    // The search is bounded by the buffer length and not by an ending zero, and case counts: 'e'
    // does not match 'E'.
    return std::memchr(p, letter, text.GetBufLength()) != nullptr;
}

// A date/time list of one entry.
std::string timeListValue(const TIMEDATE& td) {
    std::string value;
    // The entry count of 1 and a zero word come first, then the raw bytes of the TIMEDATE;
    // numberListValue builds the same header before its double.
    wy::agent::PutWord(value, 1);
    wy::agent::PutWord(value, 0);
    value.append(reinterpret_cast<const char*>(&td), sizeof td);
    return value;
}

// A number list of one entry.
std::string numberListValue(double number) {
    std::string value;
    wy::agent::PutWord(value, 1);
    wy::agent::PutWord(value, 0);
    value.append(reinterpret_cast<const char*>(&number), sizeof number);
    return value;
}

// 2 and 7 are not options, so a plain range check from 0 to 8 would let too much through.
bool validDocumentsOption(unsigned long option) {
    return option == 0 || option == 1 || option == 3 || option == 4 || option == 5 || option == 6 || option == 8;
}

}  // namespace

// Marks the agent changed even when the bit already has the wanted value. Most callers pass on ==
// 1, so an argument of 2 clears the bit.
unsigned long WYAgentBody::SetFlag(unsigned long bit, bool on) {
    MarkChanged();
    if (on)
        AgentFlags |= bit;
    else
        AgentFlags &= ~bit;
    return 0;
}

// Returns the bare status of the write; the caller decides whether it goes through WYCheckStatus.
unsigned long WYAgentBody::WriteTextItem(const char* name, const WYString& text, unsigned short flags) {
    return wy::agent::WriteItem(this, name, wy::agent::kTypeTextList, wy::agent::TextListValue(text), flags);
}

unsigned long WYAgentBody::DeleteItemIfPresent(const char* name) { return wy::agent::DeleteItem(this, name); }

// ---- Names ---------------------------------------------------------------------------------------

unsigned long WYAgentBody::SetName(const WYString& text) {
    MarkChanged();
    const unsigned long bytes = text.IsNull() ? 0 : text.GetByteLength();
    if (bytes == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // Counts bytes of the whole text, aliases and separators included: 129 pass, 130 do not.
    // WriteNewForm holds the formatted title to the same bound.
    if (bytes > 129) return WYCheckStatus(0xC0000096UL);
    WYText parts;
    const unsigned long status = text.Parse(WYString("|;"), &parts, 1);
    // The warning is no failure: parts is used as it stands, and an empty list ends at the check
    // for an empty name below.
    if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
    const unsigned long count = parts.GetCount();
    // The first part is the name and the rest are joined as aliases: parts Daily, d1 and d2 give
    // the alias "d1 | d2" and the title "Daily | d1 | d2".
    WYString alias("");
    for (unsigned long i = 1; i < count; ++i) {
        if (i > 1) alias << WYString(" | ");
        alias << WYString(parts[i]);
    }
    const WYString name = count ? WYString(parts[0]) : WYString("");
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The database is asked only when an agent that already has a name gets a different one, so
    // setting the present name again does not collide with the agent itself. A first name is not
    // looked up here.
    if (Name.GetBufLength() != 0 && WYStringCompare(Name, name, 1) != 0) {
        WYDatabaseBody* db = GetDatabaseBody();
        if (db && db->AgentExists(name)) return WYCheckStatus(0xC000009AUL);
    }
    // Members change only after every check has passed, so a refused name leaves Name, Alias and
    // Title as they were.
    Name = name;
    // A text without aliases keeps the present alias: renaming "A | x" to "B" gives the title "B |
    // x". SetAlias with an empty text takes the alias away.
    if (alias.GetBufLength()) Alias = alias;
    Title = Name;
    if (Alias.GetBufLength()) Title << WYString(" | ") << Alias;
    return 0;
}

unsigned long WYAgentBody::SetAlias(const WYString& alias) {
    MarkChanged();
    const unsigned long aliasBytes = alias.IsNull() ? 0 : alias.GetByteLength();
    // Name and alias share one limit: a name of 100 bytes takes an alias of 29 bytes but not of
    // 30. An empty or null alias skips the test and clears Alias.
    if (aliasBytes && Name.GetByteLength() + aliasBytes >= 130) return WYCheckStatus(0xC0000096UL);
    Alias = alias.IsNull() ? WYString("") : alias;
    Title = Name;
    if (Alias.GetBufLength()) Title << WYString(" | ") << Alias;
    return 0;
}

// ---- Strings ---------------------------------------------------------------------------------

WYString WYAgentBody::GetComment(int noteMode) { return noteMode ? wy::agent::JoinedText(this, "$Comment") : Comment; }

// The text stays in memory until WriteNewForm, where an empty comment deletes the stored
// "$Comment".
unsigned long WYAgentBody::SetComment(const WYString& comment) {
    MarkChanged();
    Comment = comment;
    return 0;
}

WYString WYAgentBody::GetInheritsFromTemplateName(int noteMode) {
    // A nonzero noteMode reads the item stored in the note; zero returns the member, which may
    // hold a value not yet written.
    return noteMode ? wy::agent::JoinedText(this, "$Class") : TemplateName;
}

unsigned long WYAgentBody::SetInheritsFromTemplateName(const WYString& name) {
    MarkChanged();
    TemplateName = name;
    return 0;
}

unsigned long WYAgentBody::SetServerName(const WYString& name) {
    // Checked before anything changes, so a name that is too long leaves both the old name and the
    // change flag alone. A length of exactly 256 passes.
    if (!name.IsNull() && name.GetLength() > 256) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    // The server name has its own change flag, so WriteAttributes can write it without rewriting
    // the rest of the agent.
    ChangeFlags |= kServerChanged;
    ServerName = name.IsNull() ? WYString("") : name;
    return 0;
}

unsigned long WYAgentBody::ReadServerName() {
    // Cleared first, so a missing item, an empty list or a failed read leaves an empty name and
    // not a stale one.
    ServerName = WYString("");
    if (!HasItem(WYString("$MachineName"))) return 0;
    WYText names;
    const unsigned long status = GetItem(WYString("$MachineName"), &names);
    if (status) return WYCheckStatus(status);
    if (names.GetCount()) ServerName = WYString(names[0]);
    return 0;
}

// ---- Flags -----------------------------------------------------------------------------------

int WYAgentBody::GetIsEnabled() const { return (AgentFlags & kEnabled) ? 1 : 0; }

unsigned long WYAgentBody::SetIsEnabled(int on) {
    ChangeFlags |= kEnabledChanged;
    if (on == 1)
        AgentFlags |= kEnabled;
    else
        AgentFlags &= ~kEnabled;
    return 0;
}

int WYAgentBody::GetIsShared() const { return (AgentFlags & kPrivate) ? 0 : 1; }
int WYAgentBody::GetHideFromBrowsers() const { return (AgentFlags & kHideBrowsers) ? 1 : 0; }
unsigned long WYAgentBody::SetHideFromBrowsers(int on) { return SetFlag(kHideBrowsers, on == 1); }
int WYAgentBody::GetHideFromClients() const { return (AgentFlags & kHideClients) ? 1 : 0; }
unsigned long WYAgentBody::SetHideFromClients(int on) { return SetFlag(kHideClients, on == 1); }
int WYAgentBody::GetHideFromR4Clients() const { return (AgentFlags & kHideR4) ? 1 : 0; }
unsigned long WYAgentBody::SetHideFromR4Clients(int on) { return SetFlag(kHideR4, on == 1); }
int WYAgentBody::GetRunAsWebUser() const { return (AgentFlags & kWebUser) ? 1 : 0; }
unsigned long WYAgentBody::SetRunAsWebUser(int on) { return SetFlag(kWebUser, on == 1); }
int WYAgentBody::GetShowSearchInSearchBarMenu() const { return (AgentFlags & kSearchBar) ? 1 : 0; }
unsigned long WYAgentBody::SetShowSearchInSearchBarMenu(int on) { return SetFlag(kSearchBar, on == 1); }
int WYAgentBody::GetStoreHighlightsInDocuments() const { return (AgentFlags & kHighlights) ? 1 : 0; }
unsigned long WYAgentBody::SetStoreHighlightsInDocuments(int on) { return SetFlag(kHighlights, on == 1); }
int WYAgentBody::GetChooseServerWhenEnabled() const { return (ScheduleFlags & kChooseServer) ? 1 : 0; }

// Written out by hand because SetFlag works on AgentFlags, while this bit lives in ScheduleFlags.
unsigned long WYAgentBody::SetChooseServerWhenEnabled(int on) {
    MarkChanged();
    if (on == 1)
        ScheduleFlags |= kChooseServer;
    else
        ScheduleFlags &= ~kChooseServer;
    return 0;
}

int WYAgentBody::GetAllowPublicAccessUsers(int noteMode) {
    if (!noteMode) return (AgentFlags & kPublicAccess) ? 1 : 0;
    // In note mode a missing item means no public access; a stored one counts only if its text
    // compares equal to "1".
    if (!HasItem(WYString("$PublicAccess"))) return 0;
    return WYStringCompare(wy::agent::JoinedText(this, "$PublicAccess"), WYString("1"), 3) == 0 ? 1 : 0;
}

// Tests the lowest bit, unlike the setters that compare with 1: 3 turns the flag on and 2 turns it
// off.
unsigned long WYAgentBody::SetAllowPublicAccessUsers(int on) { return SetFlag(kPublicAccess, (on & 1) != 0); }
int WYAgentBody::GetAllowDesignRefreshToModify() const { return (AgentFlags & kNoRefresh) ? 0 : 1; }
// The sense is reversed: 0 sets kNoRefresh, and any other value clears it.
unsigned long WYAgentBody::SetAllowDesignRefreshToModify(int on) { return SetFlag(kNoRefresh, on == 0); }

WYAGENTDOCUMENTSOPTION WYAgentBody::GetAgentDocumentsOption() const {
    // The getter has no status to return, so a bad stored value is thrown; the setter returns the
    // same error as a status.
    if (!validDocumentsOption(DocumentsOption)) wy::Throw(WYERR_INVALID_PARAMETER);
    return static_cast<WYAGENTDOCUMENTSOPTION>(DocumentsOption);
}

unsigned long WYAgentBody::SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION option) {
    MarkChanged();
    if (!validDocumentsOption(option)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    DocumentsOption = option;
    return 0;
}

int WYAgentBody::IsR3Macro() const { return (AgentFlags & kMacroForm) ? 1 : 0; }

// The letters of "$AssistFlags" and "$Flags" into the agent flags. A note without "$Flags"
// reads as one with no letters.
unsigned long WYAgentBody::ReadLetters() {
    // "$AssistFlags" is required, while "$Flags" may be absent. Bits are only added below, so one
    // already set in AgentFlags stays set when its letter is missing.
    if (!HasItem(WYString("$AssistFlags"))) return WYCheckStatus(WYERR_CORRUPT);
    const WYString letters = wy::agent::JoinedText(this, "$AssistFlags");
    if (hasLetter(letters, 'E')) AgentFlags |= kEnabled;
    if (hasLetter(letters, 'N')) AgentFlags |= kLetterN;
    if (hasLetter(letters, 'P')) AgentFlags |= kPrivate;
    WYDesignFlags flags;
    const unsigned long status = flags.ReadFromNote(this);
    if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
    // WriteNewForm writes these same eight pairs back to "$Flags", so a pair added or changed here
    // needs the same change there.
    const std::pair<bool, unsigned long> bits[] = {
        {(flags.FourthWord & kP) != 0, kNoRefresh},  {(flags.FirstWord & kq) != 0, kSearchBar},
        {(flags.FourthWord & kn) != 0, kHideClients}, {(flags.FourthWord & kDigits) != 0, kHideR4},
        {(flags.FirstWord & kI) != 0, kTrigger3},    {(flags.FirstWord & kS) != 0, kServerRun},
        {(flags.FourthWord & kw) != 0, kHideBrowsers}, {(flags.FirstWord & ku) != 0, kWebUser},
    };
    for (const auto& b : bits)
        if (b.first) AgentFlags |= b.second;
    return 0;
}

// ---- Writing ----------------------------------------------------------------------------------

unsigned long WYAgentBody::WriteServerName() {
    const bool serverTrigger = Trigger == 1 || Trigger == 2 || Trigger == 5;
    // The item is kept only for triggers 1, 2 and 5 with a fixed, non-empty server. An unchanged
    // name then leaves the stored item alone; in all other cases the item is deleted.
    if (serverTrigger && !(ScheduleFlags & kChooseServer) && ServerName.GetBufLength()) {
        if (ChangeFlags & kServerChanged) return WriteTextItem("$MachineName", ServerName, 5);
        return 0;
    }
    return DeleteItemIfPresent("$MachineName");
}

unsigned long WYAgentBody::WriteAttributes() {
    // An agent that has not been loaded is refused before any item is touched, since its members
    // would replace what the note holds.
    if (!(ChangeFlags & kLoaded)) return WYCheckStatus(0xC0000098UL);
    unsigned long status = 0;
    // A change of just the enabled switch or the server name does not set a new "$AssistVersion"
    // time.
    if (ChangeFlags & kChanged) {
        TIMEDATE now;
        EngTimeNow(&now);
        status = wy::agent::WriteItem(this, "$AssistVersion", wy::agent::kTypeTimeList, timeListValue(now), 4);
        if (status) return WYCheckStatus(status);
    }
    // An agent not yet in the newer form stays in the older one when FitsR3Macro returns 0. This
    // branch returns on its own, so none of the newer items below are written.
    if (!(ChangeFlags & kNewForm) && FitsR3Macro() == 0) {
        if (ChangeFlags & kChanged) {
            status = WriteR3Macro();
            if (status) return WYCheckStatus(status);
        }
        // The older form keeps a server name for trigger 1 alone, a narrower rule than that of
        // WriteServerName.
        if (Trigger == 1 && ServerName.GetBufLength()) {
            if (ChangeFlags & kServerChanged) status = WriteTextItem("$MachineName", ServerName, 5);
        } else {
            status = DeleteItemIfPresent("$MachineName");
        }
        return WYCheckStatus(status);
    }
    if ((ChangeFlags & kChanged) || (AgentFlags & kMacroForm)) {
        status = WriteNewForm();
    } else if (ChangeFlags & kEnabledChanged) {
        // The stored letters are edited and not rebuilt, so letters unknown to this code survive:
        // enabling turns "NP" into "NPE", and disabling turns "ENP" into "NP".
        WYString letters("");
        if (HasItem(WYString("$AssistFlags"))) {
            WYText stored;
            status = GetItem(WYString("$AssistFlags"), &stored);
            if (status) return WYCheckStatus(status);
            if (stored.GetCount()) letters = WYString(stored[0]);
        }
        std::string text(letters.GetBuf(), letters.GetBufLength());
        if (AgentFlags & kEnabled) {
            if (text.find('E') == std::string::npos) text += 'E';
        } else {
            text.erase(std::remove(text.begin(), text.end(), 'E'), text.end());
        }
        status = WriteTextItem("$AssistFlags", WYString(reinterpret_cast<const int*>(text.c_str()),
                                                         static_cast<unsigned long>(text.size())),
                               5);
    }
    if (status) return WYCheckStatus(status);
    // Reached even when neither branch above ran, so a change of the server name alone is still
    // written.
    return WYCheckStatus(WriteServerName());
}

// The whole newer form (every item but the server name).
unsigned long WYAgentBody::WriteNewForm() {
    // An agent converted from the older form gets its run data as a new agent does.
    const bool converted = (AgentFlags & kMacroForm) && !HasItem(WYString("$AssistRunInfo"));
    // Cleared only after converted was worked out, because that test needs the old value of the
    // bit.
    AgentFlags &= ~kMacroForm;
    // From here on WriteAttributes no longer takes the branch of the older form for this agent.
    ChangeFlags |= kNewForm;
    static const char* const kMacroItems[] = {"$SimpleQuery", "$Formula", "$Formula2", "$Type",
                                              "$Operation",   "$Scan",    "$Period",   "$Highlight"};
    unsigned long status = 0;
    // The older items go first, and a failed delete returns before any item of the newer form
    // below is written.
    for (const char* item : kMacroItems)
        if ((status = DeleteItemIfPresent(item))) return status;
    const unsigned short noteClass = (AgentFlags & kPrivate) ? 0x1200 : NOTE_CLASS_AGENT;
    // The lambda itself yields only 0, so a failure of SetNoteClass reaches status as something
    // thrown.
    status = wy::StatusOrThrown([&]() -> unsigned long {
        SetNoteClass(noteClass);
        return 0;
    });
    if (status) return status & ERR_MASK;

    WYString title;
    status = FormatTitle(Title, &title, Trigger == 4 && (ScheduleFlags & kHidden) ? 1 : 0);
    if (status) return status;
    // Measured after formatting, because the formatted title is what gets stored and it can differ
    // in length from Title.
    if (title.GetBufLength() >= 130) return 0xC0000096UL;
    if ((status = WriteTextItem("$TITLE", title, 5))) return status;
    status = Comment.GetBufLength() ? WriteTextItem("$Comment", Comment, 5) : DeleteItemIfPresent("$Comment");
    if (status) return status;
    // Rebuilt from the flags alone: an enabled, hidden, private agent gives "EHP". With no flag
    // set, an empty text is still written, as ReadLetters needs the item to exist.
    std::string letters;
    if (AgentFlags & kEnabled) letters += 'E';
    if (AgentFlags & kLetterN) letters += 'N';
    if (ScheduleFlags & kHidden) letters += 'H';
    if (AgentFlags & kPrivate) letters += 'P';
    status = WriteTextItem("$AssistFlags",
                           WYString(reinterpret_cast<const int*>(letters.c_str()), static_cast<unsigned long>(letters.size())),
                           5);
    if (status) return status;
    // An emptied template name takes the stored one away.
    if (!(AgentFlags & (kPrivate | kNoRefresh)) && TemplateName.GetBufLength())
        status = WriteTextItem("$Class", TemplateName, 4);
    else
        status = DeleteItemIfPresent("$Class");
    if (status) return status;
    if ((status = WriteTextItem("$AssistTrigger", WYString(Trigger), 5))) return status;
    if ((status = WriteScheduleRecord())) return status;
    if ((status = SetSearches(Searches, 1))) return status;
    // One setter runs, fed from the member that belongs to the action type. An unknown type ends
    // with WYERR_CORRUPT, after the title, letters and trigger have already been written to the
    // note.
    switch (ActionType) {
    case WYACTIONTYPE_SIMPLE_ACTIONS:
        status = SetSimpleActions(Actions, 1);
        break;
    case WYACTIONTYPE_FORMULA:
        status = SetFormula(Formula, static_cast<WYAGENTFORMULATYPE>(FormulaType), 1);
        break;
    case WYACTIONTYPE_MIVORASCRIPT:
        status = SetMivoraScript(Script, 1);
        break;
    case WYACTIONTYPE_JAVA: {
        // Passing a copy keeps the argument intact should CreateJavaCode change the member Java
        // while it works.
        const WYAgentJava own = Java;
        status = CreateJavaCode(own, nullptr);
        break;
    }
    default:
        status = WYERR_CORRUPT;
        break;
    }
    if (status) return status;

    WYDesignFlags flags;
    // The stored flags are the starting point, so letters not set or cleared below are kept. A
    // note without the item starts from the fresh object.
    if (HasItem(WYString(WYDESFLAGS_ITEM_NAME))) {
        status = flags.ReadFromNote(this);
        if (status && status != WYWARN_NOT_FOUND) return status;
    }
    flags.SetFirstWordFlag(kL, ActionType == WYACTIONTYPE_MIVORASCRIPT);
    flags.SetFirstWordFlag(kJ, ActionType == WYACTIONTYPE_JAVA);
    char user[MAXUSERNAME + 1] = {};
    const STATUS written = EngSecGetIdUserName(SEC_ID_USER_NAME, user, 0);
    if (written != NOERROR) return written & ERR_MASK;
    if ((status = WriteTextItem("$UpdatedBy", WYString(reinterpret_cast<const int*>(user)), 4))) return status;
    // The trigger decides kServerRun, whatever ReadLetters found. This must come before the letter
    // kS is set from it below.
    const bool serverRun = Trigger == 1 || Trigger == 2 || Trigger == 5;
    if (serverRun)
        AgentFlags |= kServerRun;
    else
        AgentFlags &= ~kServerRun;
    flags.SetFirstWordFlag(kf, 1);
    flags.SetFirstWordFlag(kI, AgentFlags & kTrigger3);
    flags.SetFourthWordFlag(kP, AgentFlags & kNoRefresh);
    // Written for private agents but not read back from here: ReadLetters takes kPrivate from the
    // P in "$AssistFlags".
    flags.SetFourthWordFlag(kV, AgentFlags & kPrivate);
    flags.SetFirstWordFlag(kq, AgentFlags & kSearchBar);
    flags.SetFourthWordFlag(kw, AgentFlags & kHideBrowsers);
    flags.SetFourthWordFlag(kn, AgentFlags & kHideClients);
    flags.SetFourthWordFlag(kDigits, AgentFlags & kHideR4);
    flags.SetFirstWordFlag(ku, AgentFlags & kWebUser);
    flags.SetFirstWordFlag(kS, AgentFlags & kServerRun);
    // The item is either "1" or absent, the two states GetAllowPublicAccessUsers tells apart in
    // note mode.
    status = (AgentFlags & kPublicAccess) ? WriteTextItem("$PublicAccess", WYString("1"), 4)
                                           : DeleteItemIfPresent("$PublicAccess");
    if (status) return status;
    // These letters do not depend on the agent: k3 is set and kB, kE and kM are cleared, whatever
    // the note held before.
    flags.SetFourthWordFlag(k3, 1);
    flags.SetFirstWordFlag(kB | kE, 0);
    flags.SetFourthWordFlag(kM, 0);
    if ((status = flags.WriteToNote(this))) return status;

    // Only a new agent, or a converted one without "$AssistRunInfo", has its run data reset; an
    // ordinary save must leave the last run and document count alone.
    if ((ChangeFlags & kNew) || converted) {
        TIMEDATE zero = {};
        EngTimeSetSpecial(0, &zero);
        if ((status = wy::agent::WriteItem(this, "$AssistLastRun", wy::agent::kTypeTimeList, timeListValue(zero), 5)))
            return status;
        if ((status = wy::agent::WriteItem(this, "$AssistDocCount", wy::agent::kTypeNumberList, numberListValue(0), 5)))
            return status;
        if ((status = DeleteItemIfPresent("$LeftToDo"))) return status;
        if ((status = CreateRunInfo())) return status;
    }
    return 0;
}
