// Agents in the older macro form: one-character items for the kind of run, the documents and
// the period, a compiled formula, an optional plain-text query and letters in "$Flags". The
// reader fills the agent's fields from them; the writer keeps an agent in that form while it
// still fits it, and writes what the reader reads.
#include "wydesignint.h"
#include "wyagent.h"
#include "wydesflags.h"
#include "npendrel.h"

namespace {

// One hour in hundredths of a second (60 * 60 * 100), the unit of Time1 and Time2 when they hold a
// time of day.
constexpr unsigned long kHour = 360000;
// Agent flags.
constexpr unsigned long kEnabled = 0x0002, kLetterN = 0x0020, kPrivate = 0x0080, kPublicAccess = 0x0100,
                        kMacroForm = 0x0400, kNoRefresh = 0x0800, kSearchBar = 0x1000, kHighlights = 0x2000;
// Schedule flags.
constexpr unsigned long kHidden = 0x1, kMacroClass = 0x2, kNoWeekends = 0x4, kChooseServer = 0x8;
// "$Flags" letters.
constexpr unsigned short kB = 0x001, kS = 0x002, kE = 0x004, kf = 0x008, kI = 0x010, kJ = 0x020, kL = 0x040,
                         kq = 0x080, ku = 0x800;
// These letters belong to the fourth word of the flags and the ones above to the first. Values
// repeat between the two sets (kM and kS are both 0x002), so each set must go only with the calls
// for its own word.
constexpr unsigned short kM = 0x002, kP = 0x010, kV = 0x040, kw = 0x200, k3 = 0x400, kDigits = 0x800;
constexpr char kSelectAll[] = "SELECT @All";

// The number of a one-character text item, or -1.
int digitItem(WYNoteBody* note, const char* name) {
    std::string value;
    if (wy::agent::ReadItemBytes(note, name, &value) != 0) return -1;
    // Three bytes are the type word and exactly one character; longer text counts as no digit at
    // all.
    if (value.size() != 3 || wy::agent::Word(value, 0) != TYPE_TEXT) return -1;
    // Nothing checks for a digit here: 'A' gives 17, which callers let fall into their default
    // case.
    return static_cast<unsigned char>(value[2]) - '0';
}

// A value outside low..high is replaced by the fallback, not clamped: 24 for the daily hour gives
// 1, not 23.
unsigned long environmentValue(const char* name, long low, long high, long fallback) {
    const long value = EngEnvGetInt(name);
    return static_cast<unsigned long>(value < low || value > high ? fallback : value);
}
unsigned long dailyHour() { return environmentValue("DailyMacrosHour", 1, 23, 1); }
unsigned long weeklyHour() { return environmentValue("WeeklyMacrosHour", 1, 23, 2); }
unsigned long weeklyDay() { return environmentValue("WeeklyMacrosDay", 1, 7, 1); }

bool allZero(const TIMEDATE& td) { return td.Innards[0] == 0 && td.Innards[1] == 0; }

unsigned long writeDigit(WYNoteBody* note, const char* name, char digit) {
    return wy::agent::WriteItem(note, name, TYPE_TEXT, std::string(1, digit), 4);
}

// The formula text without the "SELECT @All" the reader adds to a query macro's formula.
std::string withoutSelectAll(std::string text) {
    // The cut with the leading semicolon goes first. Were the bare statement cut first, "x :=
    // 1;SELECT @All" would become "x := 1;" and keep a stray separator.
    for (const std::string& cut : {std::string(";") + kSelectAll, std::string(kSelectAll)}) {
        // The search restarts from the beginning after each cut, so it removes repeated statements
        // as well; it ends because every cut shortens the text.
        for (std::size_t at = text.find(cut); at != std::string::npos; at = text.find(cut)) text.erase(at, cut.size());
    }
    return text;
}

}  // namespace

// Fills the fields in dependency order: the query first, then the trigger, the documents, the
// schedule and last the formula. kLoaded is set only at the end, so a load that failed can be
// tried again, while a second load after a success is refused.
unsigned long WYAgentBody::LoadR3Macro() {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (ChangeFlags & kLoaded) return WYCheckStatus(0xC0000097UL);
    ChangeFlags &= ~kNewForm;
    AgentFlags |= kEnabled | kMacroForm;
    Trigger = 4;
    // Zero means "not decided yet": unless "$Type" settles the documents, the "$Scan" step below
    // replaces it.
    DocumentsOption = 0;
    // A note without "$Flags" reads as one without letters.
    WYDesignFlags flags;
    unsigned long status = flags.ReadFromNote(this);
    if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
    // The letter decides whether there is a query, not the presence of "$Query"; it also decides
    // whether "$Formula2" is read.
    const bool hasQuery = (flags.FourthWord & kM) != 0;
    if (hasQuery && (status = ReadR3Query())) return status;

    WORD noteClass = 0;
    // A header that cannot be read is not an error here; the note then just counts as not having
    // the 0x8000 class bit.
    const bool classRead = EngNoteReadHeader(GetNoteHandle(), NOTE_MEMBER_CLASS, &noteClass) == NOERROR;
    const bool defaultClass = classRead && (noteClass & 0x8000) != 0;
    if (!HasItem(WYString("$Type"))) {
        if (defaultClass) {
            Trigger = 2;
            ScheduleFlags |= kMacroClass;
        }
    } else {
        // '1' and '3' settle the documents as well as the trigger, so "$Scan" matters only for '0'
        // and for a missing or unknown type, which keeps the defaults set above.
        switch (digitItem(this, "$Type")) {
        case 0:
            Trigger = 4;
            break;
        case 1:
            Trigger = 1;
            DocumentsOption = 3;
            break;
        case 2:
            Trigger = 2;
            if (defaultClass) ScheduleFlags |= kMacroClass;
            break;
        case 3:
            Trigger = 4;
            DocumentsOption = 8;
            break;
        default:
            break;
        }
    }
    // The inverse of the "$Scan" choice in WriteR3Macro: '5' gives 3, '1' gives 6, '2' gives 5 and
    // '3' gives 4. A missing item and every other character give 1.
    if (Trigger == 4 && DocumentsOption == 0) {
        switch (digitItem(this, "$Scan")) {
        case 5:
            DocumentsOption = 3;
            break;
        case 1:
            DocumentsOption = 6;
            break;
        case 2:
            DocumentsOption = 5;
            break;
        case 3:
            DocumentsOption = 4;
            break;
        default:
            DocumentsOption = 1;
            break;
        }
    }
    if (Trigger == 1) {
        int period = digitItem(this, "$Period");
        // A missing or unreadable period is treated as period 3, which disables the agent and
        // clears its schedule.
        if (period < 0) period = 3;
        switch (period) {
        case 1:
            // The item stores only "daily"; the start hour comes from the environment. With the
            // fallback hour 1, Time1 is 360000 and Time2 is 8280000. FitsR3Macro compares against
            // the same values.
            IntervalType = 2, Interval = 1, Time1 = dailyHour() * kHour, Time2 = 23 * kHour;
            break;
        case 0:
            IntervalType = 1, Interval = 60, Time1 = 0, Time2 = 24 * kHour;
            break;
        case 2:
            // For a weekly run Time2 holds the day number, 1 to 7, and not a time of day.
            IntervalType = 3, Interval = 1, Time1 = weeklyHour() * kHour, Time2 = weeklyDay();
            break;
        case 3:
            AgentFlags &= ~kEnabled;
            IntervalType = Interval = Time1 = Time2 = 0;
            break;
        default:
            break;
        }
        if (period >= 0 && period <= 3) ScheduleFlags &= ~kNoWeekends;
        if ((status = ReadServerName())) return status;
    }
    AgentFlags &= ~kLetterN;
    const int operation = digitItem(this, "$Operation");
    if (operation == 2) AgentFlags |= kLetterN;
    if ((status = ReadR3Formula(WYString("$Formula"), operation == 1, (AgentFlags & kLetterN) != 0, 0))) return status;
    // Read after "$Formula" so that, when present, it replaces that formula; when it is missing
    // the first one stays. The zero operation arguments make FormulaType 1.
    if (hasQuery && (status = ReadR3Formula(WYString("$Formula2"), 0, 0, 1))) return status;
    if (flags.FourthWord & kP) AgentFlags |= kNoRefresh;
    ChangeFlags |= kLoaded;
    return 0;
}

unsigned long WYAgentBody::ReadR3Query() {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    const unsigned long type = GetItemType(WYString("$Query"));
    if (HasItem(WYString("$Query")) && type == wy::agent::kTypeTextList) {
        const WYString query = wy::agent::JoinedText(this, "$Query");
        if (query.GetBufLength()) {
            // The list is built aside and assigned only after Append succeeds, so a failure leaves
            // Searches as it was.
            WYSearches searches(static_cast<const WYSearchesBody*>(nullptr));
            const unsigned long status = searches.Append(WYSearchByPlainText(query));
            if (status) return status;
            Searches = searches;
        }
    }
    const WYString highlight = wy::agent::JoinedText(this, "$Highlight");
    if (highlight.GetBufLength() && highlight.GetBuf()[0] == '1') AgentFlags |= kHighlights;
    // Set even when the query text is empty. FitsR3Macro accepts a plain-text search only with
    // this mark.
    ChangeFlags |= kQueryFromMacro;
    return 0;
}

// A missing item, an item of another type and one with nothing after its type word all return 0
// and leave Formula, ActionType and FormulaType untouched.
unsigned long WYAgentBody::ReadR3Formula(const WYString& item, int operation1, int operation2, int append) {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    std::string value;
    const unsigned long status = wy::agent::ReadItemBytes(this, item.GetBuf(), &value);
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return WYCheckStatus(status);
    if (wy::agent::Word(value, 0) != wy::agent::kTypeFormula || value.size() <= 2) return 0;
    WYFormula formula(value.data() + 2, static_cast<unsigned long>(value.size() - 2), 0);
    if (append) {
        // Compiled code cannot simply be extended, so the formula is turned back into text, given
        // ";SELECT @All" and compiled again. The writer takes the same text out with
        // withoutSelectAll.
        WYString text = formula.GetText();
        text << WYString(";") << WYString(kSelectAll);
        const unsigned long set = formula.SetText(text, nullptr, nullptr);
        if (set) return WYCheckStatus(set);
    }
    Formula = formula;
    ActionType = WYACTIONTYPE_FORMULA;
    // operation1 wins over operation2. The writer maps back: 3 to '1', 2 to '2' and 1 to '0'.
    FormulaType = operation1 ? 3 : operation2 ? 2 : 1;
    return 0;
}

// Returns 0 when the agent fits the older form and 1 when it does not, so the result must not be
// read as a yes. Each test guards something WriteR3Macro has no item for or the loader would bring
// back differently.
int WYAgentBody::FitsR3Macro() {
    if (AgentFlags & (kPrivate | kSearchBar | kPublicAccess)) return 1;
    // This also turns away a macro loaded with period 3, because the loader clears kEnabled for
    // it.
    if (!(AgentFlags & kEnabled)) return 1;
    // The older form stores no alias.
    if (Alias.GetBufLength()) return 1;
    bool plainQuery = false;
    if (!Searches.IsNull() && Searches.GetCount() > 0) {
        if (Searches.GetCount() > 1 || !(ChangeFlags & kQueryFromMacro) ||
            Searches[0].GetSearchType() != WYSEARCHTYPE_BY_PLAIN_TEXT)
            return 1;
        plainQuery = true;
    }
    if (ActionType != WYACTIONTYPE_FORMULA) return 1;
    if (ScheduleFlags & (kNoWeekends | kChooseServer)) return 1;
    if (!allZero(StartDate) || !allZero(EndDate)) return 1;
    switch (Trigger) {
    case 1:
        if (DocumentsOption != 3) return 1;
        switch (IntervalType) {
        case 2:
            // "$Period" holds no times, so only the exact schedule the loader would rebuild fits.
            // With a daily hour of 1, a start at 2 * kHour would come back as 1 * kHour and is
            // refused.
            return Interval == 1 && Time1 == dailyHour() * kHour && Time2 == 23 * kHour ? 0 : 1;
        case 1:
            return Interval == 60 && Time1 == 0 && Time2 == 24 * kHour ? 0 : 1;
        case 3:
            return Interval == 1 && Time1 == weeklyHour() * kHour && Time2 == weeklyDay() ? 0 : 1;
        case 0:
            return 0;
        default:
            return 1;
        }
    case 2:
        return plainQuery ? 1 : 0;
    case 4:
        return DocumentsOption == 1 || DocumentsOption == 3 || DocumentsOption == 4 || DocumentsOption == 5 ||
                       DocumentsOption == 6 || DocumentsOption == 8
                   ? 0
                   : 1;
    default:
        return 1;
    }
}

// Does not call FitsR3Macro itself; a trigger, formula type, interval or document choice without a
// character in this form ends in WYERR_CORRUPT. The items go onto the note one by one, and those
// already set are not undone when a later step fails.
unsigned long WYAgentBody::WriteR3Macro() {
    // 0x8200 carries the 0x8000 bit that the loader tests, so kMacroClass survives writing and
    // loading.
    const unsigned short noteClass = Trigger == 2 && (ScheduleFlags & kMacroClass) ? 0x8200 : NOTE_CLASS_AGENT;
    unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        SetNoteClass(noteClass);
        return 0;
    });
    if (status) return status & ERR_MASK;
    char user[MAXUSERNAME + 1] = {};
    const STATUS named = EngSecGetIdUserName(SEC_ID_USER_NAME, user, 0);
    if (named != NOERROR) return named & ERR_MASK;
    if ((status = wy::agent::WriteItem(this, "$UpdatedBy", TYPE_TEXT, user, 4))) return status;
    WYString title;
    if ((status = FormatTitle(Name, &title, Trigger == 4 && (ScheduleFlags & kHidden) ? 1 : 0))) return status;
    // The limit applies to the title as formatted, not to Name: 129 bytes pass and 130 do not.
    if (title.GetBufLength() >= 130) return 0xC0000096UL;
    if ((status = WriteTextItem("$TITLE", title, 5))) return status;
    status = Comment.GetBufLength() ? WriteTextItem("$Comment", Comment, 5) : DeleteItemIfPresent("$Comment");
    if (status) return status;

    // The query: one plain-text search, kept where the reader looks for it.
    std::string query;
    const bool hasQuery = !Searches.IsNull() && Searches.GetCount() > 0;
    if (hasQuery) {
        if (Searches.GetCount() != 1 || Searches[0].GetSearchType() != WYSEARCHTYPE_BY_PLAIN_TEXT) return WYERR_CORRUPT;
        const WYString text = WYSearchByPlainText(Searches[0]).GetSearchString();
        query.assign(text.GetBuf(), text.GetBufLength());
        if ((status = wy::agent::WriteItem(this, "$SimpleQuery", TYPE_TEXT, query, 5))) return status;
        if ((status = wy::agent::WriteItem(this, "$Query", TYPE_TEXT, query, 5))) return status;
        status = (AgentFlags & kHighlights) ? wy::agent::WriteItem(this, "$Highlight", TYPE_TEXT, "1", 4)
                                            : DeleteItemIfPresent("$Highlight");
        if (status) return status;
    }
    // Both go before either is written, because only one is wanted: a "$Formula" left beside a new
    // "$Formula2", or the reverse after the query is removed, would keep old code in the note.
    if ((status = DeleteItemIfPresent("$Formula2")) || (status = DeleteItemIfPresent("$Formula"))) return status;
    if (ActionType != WYACTIONTYPE_FORMULA) return WYERR_CORRUPT;
    // A null formula keeps '0' and gets no formula item.
    char operation = '0';
    if (!Formula.IsNull()) {
        switch (FormulaType) {
        case 1:
            operation = '0';
            break;
        case 2:
            operation = '2';
            break;
        case 3:
            operation = '1';
            break;
        default:
            return WYERR_CORRUPT;
        }
        WYFormula stored = Formula;
        // The loader appends the select statement to a query macro's formula, so it is taken out
        // and the rest recompiled before storing; otherwise each load and write would add another
        // one.
        if (hasQuery) {
            const WYString text = Formula.GetText();
            const std::string kept = withoutSelectAll(std::string(text.GetBuf(), text.GetBufLength()));
            stored = WYFormula();
            status = stored.SetText(WYString(reinterpret_cast<const int*>(kept.data()),
                                             static_cast<unsigned long>(kept.size())),
                                    nullptr, nullptr);
            if (status) return status;
        }
        // Compiled code is binary, so it is copied by length and may contain zero bytes.
        const std::string code(stored.GetCode(), stored.GetCodeLength());
        if ((status = wy::agent::WriteItem(this, "$FormulaAction", wy::agent::kTypeFormula, code, 1))) return status;
        if ((status = DeleteItemIfPresent("$FieldAction"))) return status;
        status = wy::agent::WriteItem(this, hasQuery ? "$Formula2" : "$Formula", wy::agent::kTypeFormula, code, 1);
        if (status) return status;
    }
    char type;
    switch (Trigger) {
    case 4:
        type = DocumentsOption == 8 ? '3' : '0';
        break;
    case 1:
        type = '1';
        break;
    case 2:
        type = '2';
        break;
    default:
        return WYERR_CORRUPT;
    }
    if ((status = writeDigit(this, "$Type", type)) || (status = writeDigit(this, "$Operation", operation))) return status;
    char scan;
    if (Trigger == 1) {
        // The loader does not consult "$Scan" for types '1' and '2'; '5' still agrees with
        // DocumentsOption 3, which type '1' implies.
        scan = '5';
    } else if (Trigger == 2) {
        scan = '4';
    } else {
        switch (DocumentsOption) {
        case 1:
            scan = '0';
            break;
        case 3:
            scan = '5';
            break;
        case 6:
            scan = '1';
            break;
        case 5:
            scan = '2';
            break;
        case 4:
        // Options 4 and 8 share '3'. "$Type" tells them apart: it is '3' for option 8 and '0' for
        // option 4.
        case 8:
            scan = '3';
            break;
        default:
            return WYERR_CORRUPT;
        }
    }
    if ((status = writeDigit(this, "$Scan", scan))) return status;
    if (Trigger == 1) {
        // Indexed by IntervalType, the reverse of the loader's period switch: none is '3', 1 is
        // '0', 2 is '1' and 3 is '2'. The check below keeps the index inside the table.
        static const char kPeriods[] = {'3', '0', '1', '2'};
        if (IntervalType > 3) return WYERR_CORRUPT;
        if ((status = writeDigit(this, "$Period", kPeriods[IntervalType]))) return status;
    }

    WYDesignFlags flags;
    // The stored flags are read first so that letters not touched below keep their state.
    status = flags.ReadFromNote(this);
    if (status && status != WYWARN_NOT_FOUND) return status;
    flags.SetFirstWordFlag(kB, Trigger == 1);
    flags.SetFirstWordFlag(kE, Trigger == 2);
    flags.SetFourthWordFlag(kP, (AgentFlags & kNoRefresh) != 0);
    // Clearing this letter is what turns a former query off: the loader then skips "$Query" and
    // "$Formula2".
    flags.SetFourthWordFlag(kM, hasQuery);
    flags.SetFirstWordFlag(kS | kf | kI | kq | kL | kJ | ku, 0);
    flags.SetFourthWordFlag(kV | k3 | kDigits | kw, 0);
    if ((status = flags.WriteToNote(this))) return status;

    static const char* const kNewerItems[] = {"$AssistInfo",    "$AssistType",     "$AssistQuery", "$AssistAction",
                                              "$AssistLastRun", "$AssistDocCount", "$AssistRunInfo",
                                              "$AssistAction_Ex", "$AssistFlags", "$AssistTrigger"};
    for (const char* item : kNewerItems)
        if ((status = DeleteItemIfPresent(item))) return status;
    // Only a new note loses "$LeftToDo"; for an existing one it is left in place.
    if ((ChangeFlags & kNew) && (status = DeleteItemIfPresent("$LeftToDo"))) return status;
    AgentFlags |= kMacroForm;
    return 0;
}

// Only marks the agent as changed and in the newer form; no item is written or removed here.
// LoadR3Macro clears the same kNewForm mark.
unsigned long WYAgentBody::ConvertR3MacroToAgent() {
    ChangeFlags |= kChanged | kNewForm;
    return 0;
}
