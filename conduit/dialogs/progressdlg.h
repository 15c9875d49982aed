// The modeless progress window of a long pass: a caption naming the pass, a text with the step
// counter and the number of items, and a progress bar.
#pragma once

#include "win32ui.h"

#include <cstdint>
#include <string>

class CSyncProgressDlg {
public:
    CSyncProgressDlg() = default;
    CSyncProgressDlg(const CSyncProgressDlg&) = delete;
    CSyncProgressDlg& operator=(const CSyncProgressDlg&) = delete;
    // Destroys the window when it is still there.
    ~CSyncProgressDlg();

    // Makes the window from a template of the resource library; the count becomes the total
    // whether or not the window could be made.
    void Open(int templateId, const std::string& caption, std::int32_t count, HWND parent);
    // Titles the window and finds its text and bar; 0 when either control is missing.
    int InitControls(const std::string& caption, std::int32_t count);
    // One item of the pass: counts it, shows "counter of total" while the counter is within the
    // total, and steps the bar. Does nothing without a bar.
    void Step();
    // Minimises and destroys the window.
    void Close();

    HWND Window() const { return m_Window; }

    std::int32_t m_Total = 0;
    std::int32_t m_Current = 0;
    HWND m_ProgressControl = nullptr;
    HWND m_TextControl = nullptr;

private:
    void ShowCounter();
    HWND m_Window = nullptr;
};
