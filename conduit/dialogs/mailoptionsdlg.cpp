// The mail options dialog: the synchronise switch, the seven option check boxes and the buttons
// that open the sub-dialogs; it reads a HotSync user's options from the registry and writes them
// back on OK.
#include "dialogs.h"

#include "settings/registrykey.h"
#include "sync/resources.h"

#include <exception>

namespace {

// These ids must match the controls in the kMailOptionsTemplate resource, because the code finds
// every control by id and a mismatch would leave it without a window or a click handler.
enum : int {
    kSynchronise = 5038,
    kOutbox = 6006,
    kSentSaveButton = 6010,
    kPilotDrafts = 5066,
    kPilotDelete = 6024,
    kInbox = 5064,
    kInboxButton = 6012,
    kPendrelDrafts = 5063,
    kCustom = 5065,
    kCustomButton = 6013,
    kPendrelDelete = 6007,
};

// The ten controls the synchronise switch disables, in the dialog's order.
const int kSwitchedControls[] = {kOutbox,        kSentSaveButton, kPilotDrafts, kPilotDelete, kInbox,
                                 kInboxButton,   kPendrelDrafts,  kCustom,      kCustomButton, kPendrelDelete};

// Ties a check box to the option it shows through a pointer to member, so InitDialog,
// ToggleSynchronise and ToggleOption can loop over one table instead of naming each option.
struct OptionBox {
    int control;
    std::uint32_t MailOptions::*value;
};
const OptionBox kOptionBoxes[] = {
    {kOutbox, &MailOptions::EnableOutboxOption},           {kPilotDrafts, &MailOptions::EnablePilotDraftsOption},
    {kPilotDelete, &MailOptions::EnablePilotDeleteOption}, {kInbox, &MailOptions::EnableInboxOption},
    {kPendrelDrafts, &MailOptions::EnablePendrelDraftsOption}, {kCustom, &MailOptions::EnableCustomOption},
    {kPendrelDelete, &MailOptions::EnablePendrelDeleteOption},
};

// The DWORD options in the order the dialog reads them.
struct NamedOption {
    const char* name;
    // Both tables below use this entry. A new DWORD option has to be added to each of them, or it
    // would be read without being written back, or the reverse.
    std::uint32_t MailOptions::*value;
};
const NamedOption kReadOrder[] = {
    {"SentSaveOption", &MailOptions::SentSaveOption},
    {"InboxOption", &MailOptions::InboxOption},
    {"CustomOption", &MailOptions::CustomOption},
    {"ClearInboxOption", &MailOptions::ClearInboxOption},
    {"ClearCustomOption", &MailOptions::ClearCustomOption},
    {"EnableInboxOption", &MailOptions::EnableInboxOption},
    {"EnableOutboxOption", &MailOptions::EnableOutboxOption},
    {"EnablePilotDeleteOption", &MailOptions::EnablePilotDeleteOption},
    {"EnablePendrelDeleteOption", &MailOptions::EnablePendrelDeleteOption},
    {"EnablePilotDraftsOption", &MailOptions::EnablePilotDraftsOption},
    {"EnablePendrelDraftsOption", &MailOptions::EnablePendrelDraftsOption},
    {"EnableCustomOption", &MailOptions::EnableCustomOption},
    {"EnableSlowSyncOption", &MailOptions::EnableSlowSyncOption},
    {"InboxDateRangeOption", &MailOptions::InboxDateRangeOption},
};
// ... and the order it writes them.
const NamedOption kWriteOrder[] = {
    {"EnableOutboxOption", &MailOptions::EnableOutboxOption},
    {"SentSaveOption", &MailOptions::SentSaveOption},
    {"EnablePilotDraftsOption", &MailOptions::EnablePilotDraftsOption},
    {"EnablePilotDeleteOption", &MailOptions::EnablePilotDeleteOption},
    {"InboxOption", &MailOptions::InboxOption},
    {"EnableInboxOption", &MailOptions::EnableInboxOption},
    {"EnablePendrelDraftsOption", &MailOptions::EnablePendrelDraftsOption},
    {"EnableCustomOption", &MailOptions::EnableCustomOption},
    {"CustomOption", &MailOptions::CustomOption},
    {"EnablePendrelDeleteOption", &MailOptions::EnablePendrelDeleteOption},
    {"ClearInboxOption", &MailOptions::ClearInboxOption},
    {"ClearCustomOption", &MailOptions::ClearCustomOption},
    {"EnableSlowSyncOption", &MailOptions::EnableSlowSyncOption},
    {"InboxDateRangeOption", &MailOptions::InboxDateRangeOption},
};

// The dialog being run and a registry error met while writing, carried out of the procedure.
struct RunState {
    CMailOptionsDlg* dialog = nullptr;
    // Stays empty unless WriteOptions throws; DoModal rethrows it once the dialog manager has
    // returned.
    std::exception_ptr error;
};

// Writes the whole set on each OK, changed or not: the DWORD options by table, then the folder
// name, which is text and so has its own call.
void WriteOptions(const std::string& userName, const MailOptions& options)
{
    // The user's key is opened first because its handle is the parent of the "Mail" key. Being
    // declared first, it is also destroyed last.
    CUserKey user(userName.c_str(), nullptr);
    CMailOptionsKey mail;
    mail.Open(user.GetKey(), "Mail", KEY_ALL_ACCESS);
    for (const NamedOption& option : kWriteOrder)
        mail.SetValue(options.*option.value, option.name);
    mail.SetValue(options.ViewFolderName.c_str(), "ViewFolderName");
}

void Enable(HWND dialog, int control, bool enable) { EnableWindow(GetDlgItem(dialog, control), enable ? TRUE : FALSE); }

// Enables the sections' option buttons by their switches.
void EnableSectionButtons(HWND dialog, const MailOptions& options)
{
    Enable(dialog, kSentSaveButton, options.EnableOutboxOption != 0);
    Enable(dialog, kInboxButton, options.EnableInboxOption != 0);
    Enable(dialog, kCustomButton, options.EnableCustomOption != 0);
}

// Brings the controls in line with the options already loaded, so ReadOptions has to run before
// DoModal. The boxes get their checks even when the conduit does nothing, which keeps the saved
// choices visible while greyed out.
void InitDialog(HWND dialog, CMailOptionsDlg& self)
{
    for (const OptionBox& box : kOptionBoxes)
        if (self.m_Options.*box.value)
            CheckDlgButton(dialog, box.control, BST_CHECKED);
    // Returning here leaves the synchronise box unchecked and skips EnableSectionButtons, which
    // would otherwise enable the sub-dialog buttons again.
    if (self.m_DoNothing) {
        for (int control : kSwitchedControls)
            Enable(dialog, control, false);
        return;
    }
    CheckDlgButton(dialog, kSynchronise, BST_CHECKED);
    EnableSectionButtons(dialog, self.m_Options);
}

// m_DoNothing is the inverse of the synchronise box. Only it and the enabled states change here;
// the option values survive, so switching off and on again brings back the same choices.
void ToggleSynchronise(HWND dialog, CMailOptionsDlg& self)
{
    if (!self.m_DoNothing) {
        for (int control : kSwitchedControls) {
            Enable(dialog, control, false);
            // Repaints the control at once instead of waiting for the next paint message.
            UpdateWindow(GetDlgItem(dialog, control));
        }
        self.m_DoNothing = 1;
        return;
    }
    // Only the check boxes are enabled unconditionally. The three sub-dialog buttons depend on
    // their own options, so with EnableInboxOption at 0 the inbox button stays disabled after
    // synchronising is switched on.
    for (const OptionBox& box : kOptionBoxes)
        Enable(dialog, box.control, true);
    EnableSectionButtons(dialog, self.m_Options);
    self.m_DoNothing = 0;
}

// A click on one of the option check boxes.
void ToggleOption(HWND dialog, CMailOptionsDlg& self, int control)
{
    MailOptions& options = self.m_Options;
    for (const OptionBox& box : kOptionBoxes) {
        if (box.control != control)
            continue;
        std::uint32_t& value = options.*box.value;
        value = value ? 0 : 1;
        if (control == kOutbox)
            Enable(dialog, kSentSaveButton, value != 0);
        else if (control == kInbox)
            Enable(dialog, kInboxButton, value != 0);
        else if (control == kCustom)
            Enable(dialog, kCustomButton, value != 0);
        // Handheld-to-desktop options switched on make the next fast HotSync compare every
        // handheld record once.
        if (value && (control == kOutbox || control == kPilotDrafts || control == kPilotDelete))
            options.EnableSlowSyncOption = 1;
        return;
    }
}

// Works on copies, so a cancelled sub-dialog leaves the options untouched. The date travels
// unpacked: 229352 becomes month 3, day 15 and year 2024, and PackInboxDate joins them again as
// 196608 + 30720 + 2024.
void RunInboxOptions(MailOptions& options)
{
    CInboxOptionsDlg inbox;
    inbox.m_InboxOption = options.InboxOption;
    inbox.m_ClearInboxOption = options.ClearInboxOption;
    inbox.m_Month = InboxMonth(options.InboxDateRangeOption);
    inbox.m_Day = InboxDay(options.InboxDateRangeOption);
    inbox.m_Year = InboxYear(options.InboxDateRangeOption);
    if (inbox.DoModal() != IDOK)
        return;
    options.InboxOption = inbox.m_InboxOption;
    options.ClearInboxOption = inbox.m_ClearInboxOption;
    // The date is replaced only when choice 2 is selected; with any other choice the earlier date
    // is kept for later use.
    if (options.InboxOption == 2)
        options.InboxDateRangeOption = PackInboxDate(inbox.m_Month, inbox.m_Day, inbox.m_Year);
}

// Accepted values go into the options in memory only. They are stored when the main dialog is
// closed with OK, and cancelling that dialog writes none of them.
void RunCustomFolderOptions(MailOptions& options)
{
    CCustomFolderOptionsDlg folder;
    folder.m_CustomOption = options.CustomOption;
    folder.m_ClearCustomOption = options.ClearCustomOption;
    folder.m_FolderName = options.ViewFolderName;
    if (folder.DoModal() != IDOK)
        return;
    options.CustomOption = folder.m_CustomOption;
    options.ClearCustomOption = folder.m_ClearCustomOption;
    options.ViewFolderName = folder.m_FolderName;
}

INT_PTR MailOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The procedure is a plain function without an object, so the pointer passed to DialogBoxParam
    // is kept here from WM_INITDIALOG on for the later messages.
    static RunState* state = nullptr;
    if (message == WM_INITDIALOG) {
        state = reinterpret_cast<RunState*>(lParam);
        InitDialog(dialog, *state->dialog);
        return 1;
    }
    // Windows sends some messages before WM_INITDIALOG, when no state has been set yet. Returning
    // 0 leaves a message to the dialog manager's default handling.
    if (message != WM_COMMAND || !state)
        return 0;
    CMailOptionsDlg& self = *state->dialog;
    // The low word of wParam holds the control id; the high word, the notification code, is not
    // looked at.
    const int control = static_cast<int>(wParam & 0xFFFF);
    switch (control) {
    case kSynchronise:
        ToggleSynchronise(dialog, self);
        return 1;
    case kSentSaveButton: {
        CSentSaveOptionDlg sent(self.m_Options.SentSaveOption);
        if (sent.DoModal() == IDOK)
            self.m_Options.SentSaveOption = sent.m_SentSaveOption;
        return 1;
    }
    case kInboxButton:
        RunInboxOptions(self.m_Options);
        return 1;
    case kCustomButton:
        RunCustomFolderOptions(self.m_Options);
        return 1;
    case kOptionsHelpButton:
        ShowOptionsHelp(300);
        return 1;
    case IDOK:
        // An exception must not unwind through the dialog manager's own frames, so it is stored
        // and the dialog ends with IDCANCEL. Success ends it with IDOK only after everything has
        // been written.
        try {
            WriteOptions(self.m_UserName, self.m_Options);
        } catch (...) {
            state->error = std::current_exception();
            EndDialog(dialog, IDCANCEL);
            return 1;
        }
        EndDialog(dialog, IDOK);
        return 1;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return 1;
    default:
        ToggleOption(dialog, self, control);
        return 1;
    }
}

}  // namespace

// Fills m_Options, which the dialog then edits in place; m_DoNothing does not come from the
// registry and is left to the caller.
void CMailOptionsDlg::ReadOptions()
{
    CUserKey user(m_UserName.c_str(), nullptr);
    CMailOptionsKey mail;
    mail.Open(user.GetKey(), "Mail", KEY_ALL_ACCESS);
    for (const NamedOption& option : kReadOrder) {
        // QueryValue gets a local DWORD because the option fields are std::uint32_t, a different
        // type from the platform's DWORD, and their addresses would not convert.
        DWORD value = 0;
        mail.QueryValue(&value, option.name);
        m_Options.*option.value = value;
    }
    char folder[REGISTRY_TEXT_SIZE] = {};
    mail.QueryValue(folder, "ViewFolderName");
    m_Options.ViewFolderName = folder;
}

INT_PTR CMailOptionsDlg::DoModal()
{
    RunState state;
    // The state can live on the stack because DialogBoxParam returns only after the dialog has
    // ended.
    state.dialog = this;
    const INT_PTR result =
        DialogBoxParam(g_ResourceModule, kMailOptionsTemplate, nullptr, &MailOptionsProc, reinterpret_cast<LPARAM>(&state));
    // A stored error takes precedence over the result, so a caller sees the exception and not a
    // plain IDCANCEL.
    if (state.error)
        std::rethrow_exception(state.error);
    return result;
}
