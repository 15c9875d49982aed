// Headless dialogs: made from a resource module's template, driven by the script or by their
// own timers on the stand-in's clock; and the timers and the clock themselves.
#include "uistate.h"
#include "wyresources.h"

#include <algorithm>

using wy::ui::GetState;
using wy::ui::Lock;
using wy::ui::Valid;

namespace wy {
namespace ui {

namespace {

// How long a dialog left to itself may wait for its timers before it is cancelled.
constexpr std::uint64_t kSelfRunLimit = 24ull * 3600 * 1000;
// The size every control of a template gets (templates carry no layout).
constexpr int kControlWidth = 160;
constexpr int kControlHeight = 20;

// The low four bits of a button's style hold its kind; the mask keeps other bits, such as the
// group flag, from hiding it.
bool isRadio(HWND control) { return control->className == "Button" && (control->style & 0xF) == WY_BS_AUTORADIOBUTTON; }
bool isCheckBox(HWND control) { return control->className == "Button" && (control->style & 0xF) == WY_BS_AUTOCHECKBOX; }

// Checks a radio button and clears the others of its group (the radio buttons next to it up to
// the next control that starts a group).
void checkRadio(HWND dialog, HWND control) {
    auto& children = dialog->children;
    auto at = std::find(children.begin(), children.end(), control);
    if (at == children.end())
        return;
    auto first = at;
    // Goes back to the button that starts the group, or to the first of an unbroken run of radio
    // buttons. With A (group), B, C, D (group) and C chosen, it stops at A, and the loop below
    // clears A, B and C.
    while (first != children.begin() && !((*first)->style & WY_WS_GROUP) && isRadio(*(first - 1)))
        --first;
    for (auto it = first; it != children.end() && isRadio(*it); ++it) {
        // The first button usually carries the group flag itself; without the first test the loop
        // would end before clearing anything.
        if (it != first && ((*it)->style & WY_WS_GROUP))
            break;
        (*it)->check = BST_UNCHECKED;
    }
    // Set last, because the loop above has cleared this button with the others.
    control->check = BST_CHECKED;
}

void command(HWND dialog, int id, WPARAM code) {
    HWND control = GetDlgItem(dialog, id);
    // The low word holds the control's ID and the high word the notification: code 0x300 from
    // control 5 gives 0x03000005. The control handle goes along as the last argument.
    LRESULT handled = dialog->procedure(dialog, WM_COMMAND, (code << 16) | static_cast<WPARAM>(id & 0xFFFF),
                                        reinterpret_cast<LPARAM>(control));
    // The dialog manager's own handling: OK and Cancel end a dialog whose procedure left them.
    if (!handled && !dialog->ended && dialog->modal && (id == IDOK || id == IDCANCEL))
        EndDialog(dialog, id);
}

// A click on an ID without a control still sends its command, so a script can answer IDOK in a
// dialog with no such button. Check, select and text steps do nothing when the control is missing
// or disabled.
void runStep(HWND dialog, const Step& step) {
    HWND control = step.control ? GetDlgItem(dialog, step.control) : nullptr;
    switch (step.kind) {
    case Step::Click:
        if (control && !control->enabled)
            return;  // a disabled control takes no click
        // The state changes before the procedure is told, so a procedure that reads the button on
        // BN_CLICKED sees the new state.
        if (control && isCheckBox(control))
            control->check = control->check ? BST_UNCHECKED : BST_CHECKED;
        else if (control && isRadio(control))
            checkRadio(dialog, control);
        command(dialog, step.control, BN_CLICKED);
        break;
    case Step::Check:
        // A button already in the wanted state is left alone and sends no BN_CLICKED. Unchecking a
        // radio button clears just that one and leaves its group as it is.
        if (control && control->enabled && control->check != static_cast<unsigned>(step.value)) {
            if (isRadio(control) && step.value)
                checkRadio(dialog, control);
            else
                control->check = static_cast<unsigned>(step.value);
            command(dialog, step.control, BN_CLICKED);
        }
        break;
    case Step::Select:
        if (control && control->enabled) {
            // In Win32, setting a selection by message sends no notification, so the change is
            // announced separately, as if the user had chosen the item.
            SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(step.value), 0);
            command(dialog, step.control, 1 /* CBN_SELCHANGE */);
        }
        break;
    case Step::Text:
        // The cast below keeps bytes above 0x7F from being sign-extended: 0xE4 arrives as 0xE4. No
        // EN_CHANGE is sent from here.
        if (control && control->enabled && control->windowProcedure) {
            // A control of a registered class gets what is typed, one character at a time.
            for (char c : step.text)
                SendMessage(control, WM_CHAR, static_cast<unsigned char>(c), 0);
        } else if (control && control->enabled) {
            // Replaces the whole text and notifies once, however long the text is.
            control->text = step.text;
            command(dialog, step.control, 0x300 /* EN_CHANGE */);
        }
        break;
    case Step::Wait:
        // Seconds become milliseconds: "wait 3" at clock 5000 runs to 8000, or stops earlier when
        // the dialog ends.
        RunClock(GetState().now + static_cast<std::uint64_t>(step.value) * 1000, dialog);
        break;
    case Step::Timeout:
        break;
    }
}

// Lets a dialog end by itself: its timers run until it ends; without timers it is cancelled.
void selfRun(HWND dialog) {
    std::uint64_t limit = GetState().now + kSelfRunLimit;
    std::uint64_t due = 0;
    while (!dialog->ended && NextTimerOf(dialog, &due) && due <= limit)
        RunClock(due, dialog);
    if (!dialog->ended)
        EndDialog(dialog, IDCANCEL);
}

// Answers null when the module exports no dialog function, the template is missing or there is no
// procedure. The procedure is stored last, and WM_INITDIALOG is left to the caller, who sends it
// once all controls exist.
HWND makeDialog(HINSTANCE module, int templateId, HWND parent, DLGPROC procedure, bool modal) {
    auto find = reinterpret_cast<WyResourceDialogFn>(GetProcAddress(module, "WyResourceDialog"));
    const WyDialogTemplate* layout = find ? find(templateId) : nullptr;
    if (!layout || !procedure)
        return nullptr;
    HWND dialog = CreateWindowEx(0, "#32770", layout->title, 0, 0, 0, 0, 0, nullptr, 0, module, nullptr);
    if (!dialog)
        return nullptr;
    dialog->parent = nullptr;
    (void)parent;  // owner windows change nothing headless
    for (int i = 0; i < layout->controlCount; ++i) {
        const WyControlTemplate& c = layout->controls[i];
        HWND control = CreateWindowEx(0, c.className, c.text, c.style, 0, 0, kControlWidth, kControlHeight, dialog,
                                      static_cast<UINT_PTR>(c.id), module, nullptr);
        // A control that could not be made is skipped, and the dialog goes on without it.
        if (control)
            SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(StandInFont()), 0);
    }
    dialog->templateId = templateId;
    dialog->modal = modal;
    Shown shown;
    shown.templateId = templateId;
    shown.caption = layout->title ? layout->title : "";
    // Taken before the push, this is the new record's position. An index stays good when a dialog
    // opened from this one adds records and the list moves in memory.
    dialog->shownIndex = GetState().shown.size();
    GetState().shown.push_back(shown);
    dialog->procedure = procedure;
    return dialog;
}

// Reads the controls from the live window, so it must run before DestroyWindow.
void recordEnd(HWND dialog) {
    auto& shown = GetState().shown;
    if (dialog->shownIndex >= shown.size())
        return;
    Shown& s = shown[dialog->shownIndex];
    s.caption = dialog->text;
    s.result = dialog->result;
    s.controls.clear();
    for (HWND child : dialog->children) {
        ControlState c;
        c.id = child->id;
        c.className = child->className;
        c.text = child->text;
        c.check = child->check;
        c.selection = child->selection;
        c.enabled = child->enabled;
        // A control that has painted itself reports what it drew; another one reports its text.
        c.display = child->drawn ? child->display : child->text;
        s.controls.push_back(c);
    }
}

}  // namespace

// A timer counts when its window is the given one or lies anywhere below it, so a control's timer
// keeps its dialog waiting. The due time is written only when a timer is found.
bool NextTimerOf(HWND window, std::uint64_t* due) {
    bool found = false;
    for (const Timer& t : GetState().timers) {
        HWND owner = t.window;
        while (owner && owner != window)
            owner = Valid(owner) ? owner->parent : nullptr;
        if (owner == window && (!found || t.due < *due)) {
            *due = t.due;
            found = true;
        }
    }
    return found;
}

void DropTimers(HWND window) {
    auto& timers = GetState().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [window](const Timer& t) { return t.window == window; }),
                 timers.end());
}

void RunClock(std::uint64_t until, HWND stop) {
    State& state = GetState();
    for (;;) {
        // Tested before each firing: once the dialog has ended, no further timer fires and the
        // clock stays at the last one instead of moving on to the end of the span.
        if (stop && (!Valid(stop) || stop->ended))
            return;
        // Searched afresh each round, because a timer's procedure may start, change or stop
        // timers.
        auto next = std::min_element(state.timers.begin(), state.timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == state.timers.end() || next->due > until)
            break;
        state.now = std::max(state.now, next->due);
        // Copied and rescheduled before the call, since the procedure may remove the entry or make
        // the list move; the iterator is not used afterwards. A 250 ms timer due at 1000 is next
        // due at 1250. An interval of 0 counts as 1, or the timer would stay due and the loop
        // would not end.
        Timer fired = *next;
        next->due += std::max<UINT>(fired.elapse, 1);
        if (fired.procedure)
            fired.procedure(fired.window, WM_TIMER, fired.id, static_cast<DWORD>(state.now));
        else if (Valid(fired.window))
            SendMessage(fired.window, WM_TIMER, fired.id, 0);
    }
    // A procedure may itself have moved the clock past this point, and it must not go back.
    state.now = std::max(state.now, until);
}

}  // namespace ui
}  // namespace wy

extern "C" {

INT_PTR DialogBoxParam(HINSTANCE module, int templateId, HWND parent, DLGPROC procedure, LPARAM param) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    HWND dialog = wy::ui::makeDialog(module, templateId, parent, procedure, true);
    if (!dialog)
        return -1;
    auto& state = GetState();
    const wy::ui::ScriptEntry* entry = nullptr;
    for (size_t i = 0; i < state.script.size(); ++i) {
        // Marking the entry as used makes the next appearance of the same template take the
        // following entry.
        if (!state.used[i] && !state.script[i].messageBox && state.script[i].templateId == templateId) {
            state.used[i] = true;
            entry = &state.script[i];
            state.shown[dialog->shownIndex].scripted = true;
            break;
        }
    }
    // The steps are copied because a procedure may replace the script while the dialog runs, which
    // would leave the entry pointer dangling.
    std::vector<wy::ui::Step> steps = entry ? entry->steps : std::vector<wy::ui::Step>();
    procedure(dialog, WM_INITDIALOG, 0, param);
    for (const wy::ui::Step& step : steps) {
        // The procedure may end the dialog as early as WM_INITDIALOG, and then no step runs. A
        // timeout step drops the steps after it and leaves the dialog to its timers.
        if (dialog->ended || step.kind == wy::ui::Step::Timeout)
            break;
        wy::ui::runStep(dialog, step);
    }
    if (!dialog->ended)
        wy::ui::selfRun(dialog);
    // Result and record are taken while the window still exists.
    INT_PTR result = dialog->result;
    wy::ui::recordEnd(dialog);
    DestroyWindow(dialog);
    return result;
} catch (...) {
    return -1;
}

// Uses no script entry and does not wait: the dialog is handed back open right after
// WM_INITDIALOG.
HWND CreateDialogParam(HINSTANCE module, int templateId, HWND parent, DLGPROC procedure, LPARAM param) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    HWND dialog = wy::ui::makeDialog(module, templateId, parent, procedure, false);
    if (!dialog)
        return nullptr;
    procedure(dialog, WM_INITDIALOG, 0, param);
    return dialog;
} catch (...) {
    return nullptr;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(dialog) || !dialog->procedure)
        return FALSE;
    // Only marks the dialog; the window stays until DialogBoxParam destroys it, so the procedure
    // can go on using it after this call. A second call replaces the result.
    dialog->ended = true;
    dialog->result = result;
    return TRUE;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto& state = GetState();
    if (state.failNextTimer) {
        state.failNextTimer = false;
        return 0;
    }
    if (window && !Valid(window))
        return 0;
    // A timer without a window gets an ID above those in use: with 1 and 4 taken, it gets 5.
    if (!window && id == 0) {
        id = 1;
        for (const auto& t : state.timers)
            if (!t.window && t.id >= id)
                id = t.id + 1;
    }
    // Window and ID together name a timer. Setting it again restarts it from now: at 1000 with 500
    // ms it falls due at 1500, whatever was left before.
    for (auto& t : state.timers) {
        if (t.window == window && t.id == id) {
            t.elapse = elapse;
            t.procedure = procedure;
            t.due = state.now + std::max<UINT>(elapse, 1);
            return id ? id : 1;
        }
    }
    state.timers.push_back(wy::ui::Timer{window, id, elapse, procedure, state.now + std::max<UINT>(elapse, 1)});
    // An ID of 0 is answered as 1, because 0 would mean failure; the timer itself keeps ID 0.
    return id ? id : 1;
} catch (...) {
    return 0;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto& timers = GetState().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const wy::ui::Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    return TRUE;
}

DWORD GetTickCount(void) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return static_cast<DWORD>(GetState().now);
}

void WyClockAdvance(DWORD milliseconds) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // With no window to stop at, the whole span runs.
    wy::ui::RunClock(GetState().now + milliseconds, nullptr);
}

void WyFailNextTimer(void) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    GetState().failNextTimer = true;
}

}  // extern "C"
