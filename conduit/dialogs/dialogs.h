// The conduit's desktop dialogs: the mail options dialog and its three sub-dialogs, which edit a
// HotSync user's mail settings, and the modeless progress window of long passes. The dialogs run
// on the platform's dialog manager with their templates from the resource library.
#pragma once

#include "win32ui.h"

#include <cstdint>
#include <string>

// A HotSync user's mail options, under their registry names.
struct MailOptions {
    std::uint32_t SentSaveOption = 0;
    std::uint32_t InboxOption = 0;
    std::uint32_t CustomOption = 0;
    std::uint32_t ClearInboxOption = 0;
    std::uint32_t ClearCustomOption = 0;
    std::uint32_t EnableInboxOption = 0;
    std::uint32_t EnableOutboxOption = 0;
    std::uint32_t EnablePilotDeleteOption = 0;
    std::uint32_t EnablePendrelDeleteOption = 0;
    std::uint32_t EnablePilotDraftsOption = 0;
    std::uint32_t EnablePendrelDraftsOption = 0;
    std::uint32_t EnableCustomOption = 0;
    std::uint32_t EnableSlowSyncOption = 0;
    std::uint32_t InboxDateRangeOption = 0;
    std::string ViewFolderName;
};

// The packed date of InboxDateRangeOption: month in bits 16-19, day in bits 11-15, year in bits
// 0-10 (0 meaning the current year).
constexpr std::uint32_t kMaxInboxYear = 2047;
inline std::uint32_t PackInboxDate(std::uint32_t month, std::uint32_t day, std::uint32_t year)
{
    return (day << 11) | (month << 16) | year;
}
inline std::uint32_t InboxMonth(std::uint32_t packed) { return (packed >> 16) & 0xF; }
inline std::uint32_t InboxDay(std::uint32_t packed) { return (packed >> 11) & 0x1F; }
inline std::uint32_t InboxYear(std::uint32_t packed) { return packed & 0x7FF; }

// Dialog templates and the help file every dialog opens.
enum : int {
    kMailOptionsTemplate = 131,
    kSentSaveTemplate = 141,
    kInboxOptionsTemplate = 143,
    kCustomFolderTemplate = 144,
    kProgressTemplate = 3530,
};
extern const char* const kOptionsHelpPath;
constexpr int kOptionsHelpButton = 6025;
// Opens the help file at a context, owned by the calling thread's main window.
void ShowOptionsHelp(UINT_PTR context);

// The sub-dialogs: each runs modally over the values it edits and answers IDOK or IDCANCEL;
// only OK changes the values.
class CSentSaveOptionDlg {
public:
    explicit CSentSaveOptionDlg(std::uint32_t sentSaveOption) : m_SentSaveOption(sentSaveOption) {}
    INT_PTR DoModal();
    std::uint32_t m_SentSaveOption;
};

class CInboxOptionsDlg {
public:
    INT_PTR DoModal();
    std::uint32_t m_InboxOption = 0;
    std::uint32_t m_ClearInboxOption = 0;
    std::uint32_t m_Month = 0;
    std::uint32_t m_Day = 0;
    std::uint32_t m_Year = 0;
};

class CCustomFolderOptionsDlg {
public:
    INT_PTR DoModal();
    std::uint32_t m_CustomOption = 0;
    std::uint32_t m_ClearCustomOption = 0;
    std::string m_FolderName;
};

// The mail options dialog of one HotSync user.
class CMailOptionsDlg {
public:
    explicit CMailOptionsDlg(const std::string& userName) : m_UserName(userName) {}
    // Reads the user's options from the registry (raises CRegistryError).
    void ReadOptions();
    // Runs the dialog: IDOK after the options were written back, else IDCANCEL. A registry error
    // while writing raises CRegistryError after the dialog has ended.
    INT_PTR DoModal();

    std::string m_UserName;
    MailOptions m_Options;
    std::uint32_t m_DoNothing = 0;
};

// The HotSync user whose settings the options dialog edits: the user selected in the HotSync
// Manager's window, else the users key's "PalmDevice", else the temporary user.
std::string FindConfigureUserName();
