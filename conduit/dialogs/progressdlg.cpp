// The progress window of long passes, and the conduit's calls that make, step and close it.
#include "progressdlg.h"

#include "dialogs.h"
#include "sync/conduit.h"
#include "sync/resources.h"

#include <cstdio>

namespace {

enum : int { kProgressBar = 3465, kProgressText = 3466 };
enum : UINT { kCounterFormat = 3529 };
// Passes with fewer items show no window.
constexpr std::int32_t kMinimumItems = 10;

// Handles no message itself; returning 0 leaves everything to the default dialog handling, and the
// window changes only through the calls below.
INT_PTR ProgressProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The counter text: the resource format takes the counter and the total, in that order; a
// format that does not take exactly two numbers is shown without them.
std::string CounterText(std::int32_t counter, std::int32_t total)
{
    const std::string format = ResourceText(kCounterFormat);
    std::size_t numbers = 0;
    // Each '%' must start exactly "%d", since snprintf would otherwise look for arguments that are
    // not passed; even "%%" makes the text come back unformatted. "%d of %d" with 3 and 12 gives
    // "3 of 12".
    for (std::size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 2)) {
        if (format.compare(at, 2, "%d") != 0)
            return format;
        ++numbers;
    }
    if (numbers != 2)
        return format;
    char text[512] = {};
    std::snprintf(text, sizeof text, format.c_str(), counter, total);
    return text;
}

}  // namespace

CSyncProgressDlg::~CSyncProgressDlg() { Close(); }

void CSyncProgressDlg::Open(int templateId, const std::string& caption, std::int32_t count, HWND parent)
{
    m_Window = CreateDialogParam(g_ResourceModule, templateId, parent, &ProgressProc, 0);
    // Without a window the handles stay unset, and Step and Close then do nothing.
    if (m_Window)
        InitControls(caption, count);
    m_Total = count;
}

int CSyncProgressDlg::InitControls(const std::string& caption, std::int32_t count)
{
    SetWindowText(m_Window, caption.c_str());
    m_TextControl = GetDlgItem(m_Window, kProgressText);
    if (!m_TextControl)
        return 0;
    // Opening already counts the first item, so the first Step moves on to the next one.
    m_Current += 1;
    if (m_Total >= m_Current)
        ShowCounter();
    m_ProgressControl = GetDlgItem(m_Window, kProgressBar);
    if (!m_ProgressControl)
        return 0;
    // The low word is the minimum, 0, and the high word the maximum: a count of 250 is sent as 250
    // << 16. With a step of 1 the bar then advances once per item.
    SendMessage(m_ProgressControl, PBM_SETRANGE, 0, static_cast<LPARAM>((count & 0xFFFF) << 16));
    SendMessage(m_ProgressControl, PBM_SETSTEP, 1, 0);
    return 1;
}

void CSyncProgressDlg::ShowCounter()
{
    if (m_TextControl)
        SetWindowText(m_TextControl, CounterText(m_Current, m_Total).c_str());
}

void CSyncProgressDlg::Step()
{
    // Without a bar the counter stands still too.
    if (!m_ProgressControl)
        return;
    m_Current += 1;
    if (m_Current <= m_Total)
        ShowCounter();
    SendMessage(m_ProgressControl, PBM_STEPIT, 0, 0);
}

void CSyncProgressDlg::Close()
{
    if (!m_Window)
        return;
    // CloseWindow only minimises the window; DestroyWindow removes it. Clearing the handles makes
    // a second Close, such as the destructor's, return at once.
    CloseWindow(m_Window);
    DestroyWindow(m_Window);
    m_Window = nullptr;
    m_ProgressControl = nullptr;
    m_TextControl = nullptr;
}

void CPendrelConduit::CreateProgressDialog(std::int32_t count, const std::string& caption)
{
    // Drops an earlier window first, since its pointer is about to be overwritten. With 9 items
    // the pointer then stays null and steps are ignored; 10 items open a window.
    CloseProgressDialog();
    if (count < kMinimumItems)
        return;
    m_ProgressDialog = new CSyncProgressDlg;
    m_ProgressDialog->Open(kProgressTemplate, caption, count, nullptr);
}

void CPendrelConduit::StepProgressDialog()
{
    if (m_ProgressDialog)
        m_ProgressDialog->Step();
}

void CPendrelConduit::CloseProgressDialog()
{
    if (!m_ProgressDialog)
        return;
    m_ProgressDialog->Close();
    delete m_ProgressDialog;
    m_ProgressDialog = nullptr;
}
