// The three sub-dialogs of the mail options: what becomes of mail sent on the handheld, which
// Inbox mail goes to the handheld (with its date), and the folder copied to the handheld.
#include "dialogs.h"

#include "settings/registrykey.h"
#include "sync/resources.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Shows the dialogs modally and moves values between their controls and the option objects. Each
// DoModal hands its object through Run to a dialog procedure, which keeps the pointer in a static,
// fills the controls on WM_INITDIALOG and then answers WM_COMMAND. Radio choices are stored as
// offsets from the first button of their group, so the ids in a group must stay consecutive and in
// option order. OK writes back what is still only in the controls, while some Inbox and custom
// folder choices reach the object at the click.
const char* const kOptionsHelpPath = "brisca.HLP>Steps";

// The part of the path after ">" names the help window; the context number picks the topic.
void ShowOptionsHelp(UINT_PTR context) { WinHelp(WyGetMainWindow(), kOptionsHelpPath, HELP_CONTEXT, context); }

namespace {

// ---- Sent mail ----

enum : int { kSentSaveFirstRadio = 5000, kSentSaveLastRadio = 5002 };

// The checked radio button of a group, as its offset from the first; -1 when none is checked.
int CheckedRadio(HWND dialog, int first, int last)
{
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
            return id - first;
    // Callers test for -1 and then keep the option they had.
    return -1;
}

INT_PTR SentSaveProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Kept between messages because only WM_INITDIALOG carries the object. Every run of this
    // procedure shares it, so two of these dialogs must not be open at once.
    static CSentSaveOptionDlg* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CSentSaveOptionDlg*>(lParam);
        if (self->m_SentSaveOption <= kSentSaveLastRadio - kSentSaveFirstRadio)
            CheckDlgButton(dialog, kSentSaveFirstRadio + static_cast<int>(self->m_SentSaveOption), BST_CHECKED);
        return 1;
    }
    if (message != WM_COMMAND || !self)
        return 0;
    switch (static_cast<int>(wParam & 0xFFFF)) {
    case IDOK: {
        // A stored option above 2 checks no button at the start; if the user picks none either,
        // this is -1 and the stored value stays.
        const int checked = CheckedRadio(dialog, kSentSaveFirstRadio, kSentSaveLastRadio);
        if (checked >= 0)
            self->m_SentSaveOption = static_cast<std::uint32_t>(checked);
        EndDialog(dialog, IDOK);
        return 1;
    }
    case kOptionsHelpButton:
        ShowOptionsHelp(340);
        return 1;
    default:
        return 0;
    }
}

// ---- Inbox ----

enum : int {
    kInboxFirstRadio = 6000,
    kInboxDateRadio = 6002,
    kInboxLastRadio = 6003,
    kClearInbox = 5052,
    kMonthBox = 6017,
    kDayBox = 6018,
    kYearEdit = 1009,
    kYearSpin = 6019,
};
const int kDateControls[] = {kMonthBox, kDayBox, kYearEdit, kYearSpin};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
constexpr int kFirstSpinYear = 1995;
// Shown when the typed year does not fit the stored date.
const char* const kYearRefused = "Type a year no later than 2047.";

void EnableDateControls(HWND dialog, bool enable)
{
    for (int control : kDateControls)
        EnableWindow(GetDlgItem(dialog, control), enable ? TRUE : FALSE);
}

// An entry's position in its list is its value less one (January at 0, day 31 at 30), which
// InitInbox and TakeInbox both count on. The boxes must therefore keep the order of adding; a
// sorting style would break the dates.
void FillDateBoxes(HWND dialog)
{
    SendDlgItemMessage(dialog, kMonthBox, CB_RESETCONTENT, 0, 0);
    for (const char* month : kMonths)
        SendDlgItemMessage(dialog, kMonthBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(month));
    SendDlgItemMessage(dialog, kDayBox, CB_RESETCONTENT, 0, 0);
    for (int day = 1; day <= 31; ++day) {
        const std::string text = std::to_string(day);
        SendDlgItemMessage(dialog, kDayBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void InitInbox(HWND dialog, const CInboxOptionsDlg& self)
{
    FillDateBoxes(dialog);
    if (self.m_InboxOption <= kInboxLastRadio - kInboxFirstRadio)
        CheckDlgButton(dialog, kInboxFirstRadio + static_cast<int>(self.m_InboxOption), BST_CHECKED);
    if (self.m_ClearInboxOption)
        CheckDlgButton(dialog, kClearInbox, BST_CHECKED);
    // UDM_SETRANGE takes the upper limit in the low word and the lower one, 1995, in the high
    // word.
    SendDlgItemMessage(dialog, kYearSpin, UDM_SETRANGE, 0,
                       static_cast<LPARAM>((kFirstSpinYear << 16) | static_cast<int>(kMaxInboxYear)));
    // A stored 0 stands for no value and leaves the control unset; month 3 selects index 2.
    if (self.m_Month)
        SendDlgItemMessage(dialog, kMonthBox, CB_SETCURSEL, self.m_Month - 1, 0);
    if (self.m_Day)
        SendDlgItemMessage(dialog, kDayBox, CB_SETCURSEL, self.m_Day - 1, 0);
    if (self.m_Year)
        SetDlgItemText(dialog, kYearEdit, std::to_string(self.m_Year).c_str());
    // 2 is the offset of kInboxDateRadio, 6002 - 6000.
    EnableDateControls(dialog, self.m_InboxOption == 2);
}

// The year typed in the edit control: the decimal value of its first four characters, 0 when
// it holds none.
std::uint32_t TypedYear(HWND dialog)
{
    char text[5] = {};
    GetDlgItemText(dialog, kYearEdit, text, sizeof text);
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

// Takes the dialog's values on OK; false (and the dialog stays open) when the year does not fit.
bool TakeInbox(HWND dialog, CInboxOptionsDlg& self)
{
    const int option = CheckedRadio(dialog, kInboxFirstRadio, kInboxLastRadio);
    // Copies, so that a refused year returns before this function has written anything; without
    // the dated choice the stored date goes back unchanged.
    std::uint32_t month = self.m_Month, day = self.m_Day, year = self.m_Year;
    if (option == 2) {
        year = TypedYear(dialog);
        // Only the upper limit is checked: an empty edit gives 0, which passes and is stored as no
        // year.
        if (year > kMaxInboxYear) {
            MessageBox(dialog, kYearRefused, ResourceText(res::kConduitName).c_str(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // CB_GETCURSEL counts from 0 and gives -1 with nothing selected, so March (index 2)
        // becomes 3 and no selection becomes 0, the value InitInbox skips.
        month = static_cast<std::uint32_t>(SendDlgItemMessage(dialog, kMonthBox, CB_GETCURSEL, 0, 0) + 1);
        day = static_cast<std::uint32_t>(SendDlgItemMessage(dialog, kDayBox, CB_GETCURSEL, 0, 0) + 1);
    }
    if (option >= 0)
        self.m_InboxOption = static_cast<std::uint32_t>(option);
    self.m_Month = month;
    self.m_Day = day;
    self.m_Year = year;
    return true;
}

INT_PTR InboxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static CInboxOptionsDlg* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CInboxOptionsDlg*>(lParam);
        InitInbox(dialog, *self);
        return 1;
    }
    if (message != WM_COMMAND || !self)
        return 0;
    const int control = static_cast<int>(wParam & 0xFFFF);
    switch (control) {
    case kInboxFirstRadio:
    case kInboxFirstRadio + 1:
    case kInboxLastRadio:
        // Tested before the option is overwritten: only a move away from the dated choice has to
        // disable the date controls. The three ids handled here, 6000, 6001 and 6003, are stored
        // as 0, 1 and 3.
        if (self->m_InboxOption == 2)
            EnableDateControls(dialog, false);
        self->m_InboxOption = static_cast<std::uint32_t>(control - kInboxFirstRadio);
        return 1;
    case kInboxDateRadio:
        self->m_InboxOption = 2;
        EnableDateControls(dialog, true);
        return 1;
    case kClearInbox:
        self->m_ClearInboxOption = self->m_ClearInboxOption ? 0 : 1;
        // Set from the member, so that the box shows the flag whether or not the button toggles
        // itself.
        CheckDlgButton(dialog, kClearInbox, self->m_ClearInboxOption ? BST_CHECKED : BST_UNCHECKED);
        return 1;
    case IDOK:
        if (TakeInbox(dialog, *self))
            EndDialog(dialog, IDOK);
        return 1;
    case kOptionsHelpButton:
        ShowOptionsHelp(350);
        return 1;
    default:
        return 0;
    }
}

// ---- Custom folder ----

enum : int { kCustomFirstRadio = 5066, kCustomLastRadio = 5067, kClearCustom = 5053, kFolderEdit = 5007 };

// The clear flag flips in the object at the click, while the option and the folder name are read
// only on OK.
INT_PTR CustomFolderProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static CCustomFolderOptionsDlg* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CCustomFolderOptionsDlg*>(lParam);
        if (self->m_CustomOption <= kCustomLastRadio - kCustomFirstRadio)
            CheckDlgButton(dialog, kCustomFirstRadio + static_cast<int>(self->m_CustomOption), BST_CHECKED);
        SetDlgItemText(dialog, kFolderEdit, self->m_FolderName.c_str());
        if (self->m_ClearCustomOption)
            CheckDlgButton(dialog, kClearCustom, BST_CHECKED);
        return 1;
    }
    if (message != WM_COMMAND || !self)
        return 0;
    switch (static_cast<int>(wParam & 0xFFFF)) {
    case kClearCustom:
        self->m_ClearCustomOption = self->m_ClearCustomOption ? 0 : 1;
        return 1;
    case IDOK: {
        const int checked = CheckedRadio(dialog, kCustomFirstRadio, kCustomLastRadio);
        if (checked >= 0)
            self->m_CustomOption = static_cast<std::uint32_t>(checked);
        // The folder name is kept within what the registry read gives back.
        char name[REGISTRY_TEXT_SIZE] = {};
        GetDlgItemText(dialog, kFolderEdit, name, sizeof name);
        self->m_FolderName = name;
        EndDialog(dialog, IDOK);
        return 1;
    }
    case kOptionsHelpButton:
        ShowOptionsHelp(370);
        return 1;
    default:
        return 0;
    }
}

// The untyped pointer reaches the procedure as the lParam of WM_INITDIALOG and is cast back there,
// so each procedure must be paired with its own class. Any result but IDOK, a dialog that could
// not be made included, comes back as IDCANCEL, so callers have two answers to handle.
INT_PTR Run(int templateId, DLGPROC procedure, void* self)
{
    const INT_PTR result = DialogBoxParam(g_ResourceModule, templateId, nullptr, procedure, reinterpret_cast<LPARAM>(self));
    return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace

INT_PTR CSentSaveOptionDlg::DoModal() { return Run(kSentSaveTemplate, &SentSaveProc, this); }
INT_PTR CInboxOptionsDlg::DoModal() { return Run(kInboxOptionsTemplate, &InboxProc, this); }
INT_PTR CCustomFolderOptionsDlg::DoModal() { return Run(kCustomFolderTemplate, &CustomFolderProc, this); }
