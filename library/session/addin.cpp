// Server add-ins: the add-in's default status line and further lines by ID, the engine's idle,
// timing and terminate tests, log messages, and the session's attaching of an add-in.
#include "wysessionint.h"
#include "wyaddin.h"
#include "npendrel.h"

namespace {

// The IDs of further status lines: one counter for the process, never reused. Add-ins of
// several threads make lines one thread at a time.
std::uint32_t g_lastLineID = 0;

}  // namespace

// ---- Status lines -----------------------------------------------------------------------------

WYAddinStatusLine::WYAddinStatusLine(WYServerAddin* addin, const WYString& taskName, const WYString& text)
    : Addin(addin) {
    // The engine gets the task name only here, at creation, which is why renaming a line means
    // making a new one. TaskName and Text are copies that the getters answer from.
    Line = EngAddinCreateStatusLine(taskName.GetBuf());
    // Text goes through "%s" so that a percent sign in it is not taken as a format.
    EngAddinSetStatusText(Line, "%s", text.GetBuf());
    TaskName = taskName;
    Text = text;
}

// Wraps a line the engine already has. The destructor deletes that line as well, and both texts
// start empty because they are not read back.
WYAddinStatusLine::WYAddinStatusLine(DHANDLE line) : Line(line), TaskName(""), Text("") {}

// Deletes the engine's line and, if this was the add-in's default line, clears DefaultLine so that
// it does not dangle.
WYAddinStatusLine::~WYAddinStatusLine() {
    if (Line) {
        EngAddinDeleteStatusLine(Line);
        Line = NULLHANDLE;
        if (Addin && Addin->DefaultLine == this) Addin->DefaultLine = nullptr;
    }
}

// Does nothing; the engine's line lives until the destructor.
unsigned long WYAddinStatusLine::Close() { return 0; }

WYCLASSID WYAddinStatusLine::GetClassID() const { return WYCLASSID_WYADDINSTATUSLINE; }

// ---- The add-in -------------------------------------------------------------------------------

WYServerAddin::WYServerAddin() = default;

// A destructor can't return the status of Close, so it is dropped. Running Close again after an
// explicit call finds DefaultLine null and the session already released.
WYServerAddin::~WYServerAddin() { wy::Unreported(Close()); }

WYCLASSID WYServerAddin::GetClassID() const { return WYCLASSID_WYSERVERADDIN; }

unsigned long WYServerAddin::Close() {
    if (DefaultLine) {
        StatusLines.DeleteAllObjects();
        delete DefaultLine;  // clears DefaultLine
        DefaultLine = nullptr;
    }
    if (WYPendrelSession* session = GetSession()) {
        // Only this add-in's own registration is cleared. After that GetServerAddin can attach
        // another one.
        if (session->ServerAddin == this) session->ServerAddin = nullptr;
    }
    return 0;
}

// The session is set last, so an exception while the line is made leaves the add-in without a
// session.
void WYServerAddin::ServerAddinInit(const WYString& taskName, const WYString& text, WYPendrelSession* session) {
    CreateDefaultStatusLine(taskName, text);
    SetSession(session);
}

// Replaces the default line, both at first set-up and when its task name changes.
void WYServerAddin::CreateDefaultStatusLine(const WYString& taskName, const WYString& text) {
    DHANDLE task = NULLHANDLE, current = NULLHANDLE;
    // The engine call must stand first in the condition: it fills task, which is needed below even
    // when DefaultLine is null. On the first call nothing is deleted, since this add-in has made
    // no default line yet.
    if (EngAddinGetDefaultStatusLine(&task, &current) && DefaultLine) {
        delete DefaultLine;
        DefaultLine = nullptr;
    }
    DefaultLine = new WYAddinStatusLine(this, taskName, text);
    EngAddinSetDefaultStatusLine(task, DefaultLine->Line);
}

// Returns 0 when found and 1 otherwise, so callers can test it like a status. The default line is
// not in the list and its ID is never found here; *line is written only on success.
int WYServerAddin::FindStatusLine(const WYObjectList& list, unsigned long id, WYAddinStatusLine** line) {
    if (id == WYADDIN_DEFAULT_LINE_ID || list.GetCount() == 0) return 1;
    for (WYPendrelClass* o = list.GetFirst(); o; o = list.GetNext(o)) {
        auto* l = static_cast<WYAddinStatusLine*>(o);
        if (l->ID == id) {
            *line = l;
            return 0;
        }
    }
    return 1;
}

unsigned long WYServerAddin::CreateStatusLine(const WYString& taskName, const WYString& text, unsigned long* id) {
    // The number is taken before the line exists, so a failed creation uses it up. The first line
    // gets 1.
    const std::uint32_t lineID = ++g_lastLineID;
    const unsigned long status = CreateStatusLine(taskName, text, lineID);
    if (status) return status;
    if (id) *id = lineID;
    return 0;
}

// The ID must not be in the list already, because FindStatusLine stops at the first match.
unsigned long WYServerAddin::CreateStatusLine(const WYString& taskName, const WYString& text, unsigned long id) {
    auto* line = new WYAddinStatusLine(this, taskName, text);
    line->ID = static_cast<std::uint32_t>(id);
    unsigned long status = 0;
    // Until AddObject succeeds the line belongs to this method, which deletes it on an exception
    // and on a bad status alike; afterwards the list owns it.
    try {
        status = StatusLines.AddObject(line);
    } catch (...) {
        delete line;
        throw;
    }
    if (status) delete line;
    return WYCheckStatus(status);
}

unsigned long WYServerAddin::DeleteStatusLine(unsigned long id) {
    // The default line gets its own error, apart from that for unknown IDs.
    if (id == WYADDIN_DEFAULT_LINE_ID) return WYCheckStatus(WYERR_DEFAULT_STATUS_LINE);
    WYAddinStatusLine* line = nullptr;
    if (FindStatusLine(StatusLines, id, &line)) return WYCheckStatus(WYERR_BAD_STATUS_LINE_ID);
    return WYCheckStatus(StatusLines.DeleteObject(line));
}

// Answers from the kept copy. The default line has separate getters, so its ID is refused here.
unsigned long WYServerAddin::GetStatusLineTaskName(unsigned long id, WYString* taskName) {
    if (!taskName) return WYCheckStatus(WYERR_NULL_POINTER);
    WYAddinStatusLine* line = nullptr;
    if (FindStatusLine(StatusLines, id, &line)) return WYCheckStatus(WYERR_BAD_STATUS_LINE_ID);
    *taskName = line->TaskName;
    return 0;
}

unsigned long WYServerAddin::GetStatusLineText(unsigned long id, WYString* text) {
    if (!text) return WYCheckStatus(WYERR_NULL_POINTER);
    WYAddinStatusLine* line = nullptr;
    if (FindStatusLine(StatusLines, id, &line)) return WYCheckStatus(WYERR_BAD_STATUS_LINE_ID);
    *text = line->Text;
    return 0;
}

unsigned long WYServerAddin::SetStatusLineText(unsigned long id, const WYString& text) {
    WYAddinStatusLine* line = nullptr;
    if (FindStatusLine(StatusLines, id, &line)) return WYCheckStatus(WYERR_BAD_STATUS_LINE_ID);
    // The engine and the copy must change together, or GetStatusLineText would give the old text.
    EngAddinSetStatusText(line->Line, "%s", text.GetBuf());
    line->Text = text;
    return 0;
}

unsigned long WYServerAddin::SetStatusLineTaskName(unsigned long id, const WYString& taskName) {
    WYAddinStatusLine* line = nullptr;
    if (FindStatusLine(StatusLines, id, &line)) return WYCheckStatus(WYERR_BAD_STATUS_LINE_ID);
    // Copied first, because the line is deleted before its replacement is created under the same
    // ID.
    const WYString text = line->Text;
    const unsigned long deleted = StatusLines.DeleteObject(line);
    if (deleted) return WYCheckStatus(deleted);
    return CreateStatusLine(taskName, text, id);
}

// Moves a further line out of the list and makes it the default. Its old ID is no longer found
// afterwards, so *id is changed to the default ID.
unsigned long WYServerAddin::SetDefaultStatusLine(unsigned long* id) {
    if (!id) return WYCheckStatus(WYERR_NULL_POINTER);
    WYAddinStatusLine* line = nullptr;
    if (FindStatusLine(StatusLines, *id, &line)) return WYCheckStatus(WYERR_BAD_STATUS_LINE_ID);
    // RemoveObject takes the line off the list without deleting it. Left there, it would be owned
    // twice, and Close would delete it twice.
    const unsigned long removed = StatusLines.RemoveObject(line);
    if (removed) return WYCheckStatus(removed);
    DHANDLE task = NULLHANDLE, current = NULLHANDLE;
    if (EngAddinGetDefaultStatusLine(&task, &current) && DefaultLine) {
        delete DefaultLine;
        DefaultLine = nullptr;
    }
    EngAddinSetDefaultStatusLine(task, line->Line);
    *id = WYADDIN_DEFAULT_LINE_ID;
    DefaultLine = line;
    return 0;
}

WYString WYServerAddin::GetDefaultStatusLineTaskName() {
    // The four default-line methods need a default line, so ServerAddinInit or
    // SetDefaultStatusLine must have run.
    WY_ASSERT_TEXT(DefaultLine != nullptr, "DefaultLine", "wyaddin");
    return DefaultLine->TaskName;
}

WYString WYServerAddin::GetDefaultStatusLineText() {
    WY_ASSERT_TEXT(DefaultLine != nullptr, "DefaultLine", "wyaddin");
    return DefaultLine->Text;
}

void WYServerAddin::SetDefaultStatusLineTaskName(const WYString& taskName) {
    WY_ASSERT_TEXT(DefaultLine != nullptr, "DefaultLine", "wyaddin");
    // The copy is needed because CreateDefaultStatusLine deletes the old line before it uses the
    // text.
    const WYString text = DefaultLine->Text;
    CreateDefaultStatusLine(taskName, text);
}

void WYServerAddin::SetDefaultStatusLineText(const WYString& text) {
    WY_ASSERT_TEXT(DefaultLine != nullptr, "DefaultLine", "wyaddin");
    EngAddinSetDefaultStatusText("%s", text.GetBuf());
    DefaultLine->Text = text;
}

void WYServerAddin::AppendLogMessage(const WYString& text) { EngAddinLogMessage("%s", 0, text.GetBuf()); }

int WYServerAddin::Idle() { return EngAddinIdle(); }
int WYServerAddin::Idle(unsigned long delay) { return EngAddinIdleFor(static_cast<DWORD>(delay)); }
int WYServerAddin::HaveSecondsElapsed(unsigned long seconds) {
    return EngAddinSecondsElapsed(static_cast<DWORD>(seconds));
}
int WYServerAddin::HaveMinutesElapsed(unsigned long minutes) {
    // 5 minutes become 300 seconds. The product has to fit a DWORD, which sets the limit at
    // 71,582,788 minutes.
    return EngAddinSecondsElapsed(static_cast<DWORD>(minutes * 60));
}
int WYServerAddin::IsNewDay() { return EngAddinIsNewDay(); }
int WYServerAddin::ShouldAddinTerminate() { return EngAddinShouldTerminate(); }

// ---- Session ----------------------------------------------------------------------------------

unsigned long WYPendrelSession::GetServerAddin(const WYString& taskName, const WYString& text, WYServerAddin* addin) {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    if (!addin) return WYCheckStatus(WYERR_NULL_POINTER);
    // One add-in per session: a second is refused until the first is closed.
    if (ServerAddin) return WYCheckStatus(WYERR_ADDIN_INITIALIZED);
    addin->ServerAddinInit(taskName, text, this);
    // Set only after the add-in is initialized, so an exception there leaves the session free. The
    // session keeps a plain pointer, which the add-in's Close clears.
    ServerAddin = addin;
    return 0;
}
