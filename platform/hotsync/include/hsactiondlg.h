// The desktop dialog library's action dialog: a conduit may construct and destroy one; the
// stand-in has nothing to show.
#pragma once

#include "../../win32/include/win32base.h"

class CHotSyncActionDlg {
public:
    explicit CHotSyncActionDlg(HWND parent = nullptr) : m_Parent(parent) {}
    virtual ~CHotSyncActionDlg() = default;

    HWND GetParent() const { return m_Parent; }

private:
    HWND m_Parent;
};
