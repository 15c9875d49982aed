// Scripted answers for the headless dialogs and message boxes, and the record of what was shown.
//
// A script is a list of entries, each answering one appearance of a dialog (by template ID) or
// of a message box. When a dialog or box appears, the first unused entry for it is taken; an
// appearance without one answers by itself (win32ui.h). A script in text form has one entry per
// line ("#" starts a comment):
//   dialog <template> <step>; <step>; ...
//   messagebox <answer>                 answer: ok, cancel, yes, no (or a number)
// Steps: click <id> | check <id> <0|1> | select <id> <index> | text <id> <text to end of step>
//        (a control of a registered class is typed into, a character message each)
//        | wait <seconds> | timeout
// "wait" runs the dialog's timers for that long; "timeout" lets the dialog end by itself. A
// dialog that has not ended when its steps run out goes on by itself as if unscripted.
#pragma once

#include "win32base.h"

#include <string>
#include <vector>

namespace wy {
namespace ui {

struct Step {
    enum Kind { Click, Check, Select, Text, Wait, Timeout } kind = Click;
    int control = 0;
    long value = 0;     // check state, index, seconds
    std::string text;   // Text
};

struct ScriptEntry {
    bool messageBox = false;
    int templateId = 0;  // dialogs
    int answer = 0;      // message boxes
    std::vector<Step> steps;
};

// A control of a dialog as it was when the dialog ended.
struct ControlState {
    int id = 0;
    std::string className;
    std::string text;
    unsigned check = 0;
    int selection = -1;
    bool enabled = true;
    std::string display;  // what it showed (see WyGetWindowDisplay)
};

// What was shown: a dialog or message box, its texts and how it ended.
struct Shown {
    bool messageBox = false;
    int templateId = 0;
    std::string text;     // message boxes
    std::string caption;  // the caption at the end (dialogs: the last title set)
    std::vector<std::string> captions;  // every title a dialog was given, in order
    unsigned type = 0;    // message box type
    long result = 0;
    bool scripted = false;
    std::vector<ControlState> controls;  // dialogs
};

// Parses a script; on a fault answers false with the line number and reason in *error.
bool ParseScript(const std::string& text, std::vector<ScriptEntry>* entries, std::string* error);
// Replaces the script with these entries.
void SetScript(const std::vector<ScriptEntry>& entries);
void AddScriptEntry(const ScriptEntry& entry);
// Script entries not used yet.
size_t UnusedScriptEntries();
// Everything shown since the last reset, in order.
std::vector<Shown> ShownSoFar();
// Help requests: "<file>|<command>|<data>".
std::vector<std::string> HelpRequests();
// Every cursor set with SetCursor since the last reset, in order.
std::vector<HCURSOR> CursorsSet();
// Calls `observer` with each title a dialog is given, as it is given (a driver shows the progress
// of a run so); null stops it. Kept across resets.
void SetCaptionObserver(void (*observer)(int templateId, const char* caption));
// Calls `observer` with each text a dialog's control is given (a progress window's counter), with
// the dialog's template and the control's ID, as it is given; null stops it. Kept across resets.
void SetControlTextObserver(void (*observer)(int templateId, int controlId, const char* text));

}  // namespace ui
}  // namespace wy
