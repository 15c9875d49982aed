// wyaddin.h - a server add-in: its default status line and further ones, the idle, timing and
// terminate tests, and log messages (WYPendrelSession::GetServerAddin attaches one).
#ifndef WYADDIN_H
#define WYADDIN_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_types.h"

#define WYERR_ADDIN_INITIALIZED      0xC0000010UL  // "Pendrel Addin has already been initialized"
#define WYERR_BAD_STATUS_LINE_ID     0xC0000011UL  // "An invalid Addin Status Line ID has been passed in"
#define WYERR_DEFAULT_STATUS_LINE    0xC0000012UL  // "Cannot delete the default status line for this Addin"

// The ID that names an add-in's default status line.
#define WYADDIN_DEFAULT_LINE_ID 65519UL

class WYServerAddin;

// One status line of an add-in; made and owned by the add-in.
class WYAPI WYAddinStatusLine : public WYPendrelClass {
public:
    // Deletes the line's engine status line.
    ~WYAddinStatusLine() override;
    // Nothing to close: 0.
    unsigned long Close() override;
    // WYCLASSID_WYADDINSTATUSLINE.
    WYCLASSID GetClassID() const override;

private:
    friend class WYServerAddin;
    WYAddinStatusLine(WYServerAddin* addin, const WYString& taskName, const WYString& text);
    explicit WYAddinStatusLine(DHANDLE line);
    WYAddinStatusLine(const WYAddinStatusLine&) = delete;
    WYAddinStatusLine& operator=(const WYAddinStatusLine&) = delete;

    DHANDLE Line = NULLHANDLE;
    WYString TaskName;
    WYString Text;
    WYServerAddin* Addin = nullptr;
    std::uint32_t ID = 0;
};

// A server add-in, made by the program and attached to a session by GetServerAddin.
class WYAPI WYServerAddin : public WYPendrelClass {
public:
    // An add-in not yet attached: WYPendrelSession::GetServerAddin attaches it and makes its
    // default status line.
    WYServerAddin();
    // Deletes its status lines and lets the session take another add-in.
    ~WYServerAddin() override;
    // WYCLASSID_WYSERVERADDIN.
    WYCLASSID GetClassID() const override;

    // A further status line; its ID goes to id.
    unsigned long CreateStatusLine(const WYString& taskName, const WYString& text, unsigned long* id);
    // 0xC0000012 for the default line's ID, 0xC0000011 for an ID not in use.
    unsigned long DeleteStatusLine(unsigned long id);
    // The task name of the status line of the ID (WYADDIN_DEFAULT_LINE_ID: the default one), into
    // taskName. WYERR_NULL_POINTER, WYERR_BAD_STATUS_LINE_ID for an ID not in use.
    unsigned long GetStatusLineTaskName(unsigned long id, WYString* taskName);
    // The text of the status line of the ID, into text; statuses as GetStatusLineTaskName.
    unsigned long GetStatusLineText(unsigned long id, WYString* text);
    // A new task name replaces the engine line by a new one with the same text and ID.
    unsigned long SetStatusLineTaskName(unsigned long id, const WYString& taskName);
    // Sets the text of the status line of the ID; WYERR_BAD_STATUS_LINE_ID for an ID not in use.
    unsigned long SetStatusLineText(unsigned long id, const WYString& text);
    // Makes the line the default line (the old default line goes); id becomes 65519.
    unsigned long SetDefaultStatusLine(unsigned long* id);
    // The default status line's task name (the add-in must be attached: an assertion fails
    // otherwise).
    WYString GetDefaultStatusLineTaskName();
    // The default status line's text.
    WYString GetDefaultStatusLineText();
    // Sets the default status line's task name.
    void SetDefaultStatusLineTaskName(const WYString& taskName);
    // Sets the default status line's text.
    void SetDefaultStatusLineText(const WYString& text);
    // Writes the text to the server log.
    void AppendLogMessage(const WYString& text);
    // The engine's answers: nonzero when the add-in should end (Idle), when the time has passed,
    // on a new day, and when the server asks the add-in to end.
    int Idle();
    // The same, yielding for at most delay milliseconds first.
    int Idle(unsigned long delay);
    // Nonzero once that many seconds have passed since the last time this answered nonzero.
    int HaveSecondsElapsed(unsigned long seconds);
    // The same in minutes.
    int HaveMinutesElapsed(unsigned long minutes);
    // Nonzero on the first call of a new day.
    int IsNewDay();
    // Nonzero when the server asks the add-in to end.
    int ShouldAddinTerminate();

private:
    friend class WYPendrelSession;
    friend class WYAddinStatusLine;
    WYServerAddin(const WYServerAddin&) = delete;
    WYServerAddin& operator=(const WYServerAddin&) = delete;
    // Deletes every line and lets the session take another add-in; always 0.
    unsigned long Close() override;
    unsigned long CreateStatusLine(const WYString& taskName, const WYString& text, unsigned long id);
    void CreateDefaultStatusLine(const WYString& taskName, const WYString& text);
    int FindStatusLine(const WYObjectList& list, unsigned long id, WYAddinStatusLine** line);
    void ServerAddinInit(const WYString& taskName, const WYString& text, WYPendrelSession* session);

    WYAddinStatusLine* DefaultLine = nullptr;
    WYObjectList StatusLines;
};

#endif
