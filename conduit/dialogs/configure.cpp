// ConfigureConduit: the HotSync Manager asks to change the mail conduit's settings. The options
// dialog of the selected HotSync user edits them, and the preference block says whether the
// conduit synchronises or does nothing.
#include "dialogs.h"

#include "hsactiondlg.h"
#include "settings/registrykey.h"
#include "sync/exceptions.h"
#include "sync/resources.h"
#include "sync/syncint.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

using wy::hotsync::kPrefsKind;
using wy::hotsync::kPrefsSyncType;

// How many child controls the search for the user combo box visits at most.
constexpr int kMaxControlsVisited = 4096;

bool IsComboBox(HWND window)
{
    char name[32] = {};
    return window && GetClassName(window, name, sizeof name) > 0 && std::strcmp(name, "ComboBox") == 0;
}

// The user combo box of the HotSync Manager's window.
HWND FindUserComboBox(HWND window)
{
    for (int id : {1008, 10037}) {
        HWND control = GetDlgItem(window, id);
        if (IsComboBox(control))
            return control;
    }
    HWND found = nullptr;
    int visited = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child && visited < kMaxControlsVisited;
         child = GetWindow(child, GW_HWNDNEXT), ++visited) {
        if (IsComboBox(child) && (!found || GetDlgCtrlID(child) < GetDlgCtrlID(found)))
            found = child;
    }
    return found;
}

// The selected entry of the HotSync Manager's user combo box; empty when there is none.
std::string SelectedUser()
{
    HWND window = FindWindow("#32770", "Custom");
    HWND combo = window ? FindUserComboBox(window) : nullptr;
    if (!combo)
        return std::string();
    const LRESULT selected = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR)
        return std::string();
    const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length <= 0)
        return std::string();
    std::string name(static_cast<std::size_t>(length) + 1, '\0');
    if (SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&name[0])) == CB_ERR)
        return std::string();
    return std::string(name.c_str());
}

void Configure(std::uint8_t* preferences)
{
    // The handheld desktop's action dialog is made and dropped unshown, as its library expects.
    std::unique_ptr<CHotSyncActionDlg> action(new CHotSyncActionDlg(nullptr));
    CMailOptionsDlg dialog(FindConfigureUserName());
    try {
        dialog.ReadOptions();
        const std::uint32_t syncType = ReadProperty32(preferences, kPrefsSyncType);
        dialog.m_DoNothing = (syncType == kSyncHandheldOverwrites || syncType == kSyncDesktopOverwrites ||
                              syncType == kSyncDoNothing)
                                 ? 1
                                 : 0;
        if (dialog.DoModal() == IDOK) {
            WriteProperty32(preferences, kPrefsSyncType, dialog.m_DoNothing ? kSyncDoNothing : kSyncFast);
            WriteProperty32(preferences, kPrefsKind, 1);
        }
    } catch (CRegistryError&) {
        ShowSettingsError();
    }
}

}  // namespace

std::string FindConfigureUserName()
{
    const std::string selected = SelectedUser();
    if (!selected.empty())
        return selected;
    CUsersKey users;
    if (users.ValueExists("PalmDevice")) {
        char name[REGISTRY_TEXT_SIZE] = {};
        users.QueryValue(name, "PalmDevice");
        return name;
    }
    return TEMPORARY_USER_NAME;
}

extern "C" long ConfigureConduit(void* preferences)
{
    try {
        AttachConduitResources();
    } catch (...) {
        return 0;
    }
    try {
        if (preferences)
            Configure(static_cast<std::uint8_t*>(preferences));
    } catch (CRegistryError&) {
        ShowSettingsError();
    } catch (...) {
        // Nothing else leaves the entry point; the block stays as it was.
    }
    DetachConduitResources();
    return 0;
}
