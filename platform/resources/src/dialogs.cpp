// The conduit's dialog templates: each dialog's title and its controls by ID. The IDs are fixed
// by the conduit; titles and texts are this library's own.
#include "wyresources.h"

#include <iterator>

namespace {

constexpr unsigned kCheck = WY_BS_AUTOCHECKBOX;
// The group flag marks where a set of radio buttons starts, so the kRadio entries of that set must
// follow it directly. The value is 0x20009, so a test for a radio button has to mask the flag off
// first.
constexpr unsigned kRadioFirst = WY_BS_AUTORADIOBUTTON | WY_WS_GROUP;
constexpr unsigned kRadio = WY_BS_AUTORADIOBUTTON;
// This is 0, the same value the Static and Edit entries carry, so only className tells a push
// button from them.
constexpr unsigned kPush = WY_BS_PUSHBUTTON;
constexpr unsigned kDefault = WY_BS_DEFPUSHBUTTON;

const WyControlTemplate kPassword[] = {
    {1011, "Static", "", 0},
    {1012, "kvpassword", "", 0},
    {1, "Button", "OK", kDefault},
    {2, "Button", "Cancel", kPush},
};

// Control IDs are unique within one dialog only: 5066 is a check box here and a radio button in
// kCustomFolder.
const WyControlTemplate kMailOptions[] = {
    {5038, "Button", "Synchronise mail", kCheck},
    {6006, "Button", "Send mail from the handheld Outbox", kCheck},
    {6010, "Button", "Sent mail...", kPush},
    {5066, "Button", "Copy handheld drafts to the desktop", kCheck},
    {6024, "Button", "Delete desktop mail deleted on the handheld", kCheck},
    {5064, "Button", "Copy the Inbox to the handheld", kCheck},
    {6012, "Button", "Inbox...", kPush},
    {5063, "Button", "Copy desktop drafts to the handheld", kCheck},
    {5065, "Button", "Copy a folder to the handheld", kCheck},
    {6013, "Button", "Folder...", kPush},
    {6007, "Button", "Delete handheld mail deleted on the desktop", kCheck},
    {1, "Button", "OK", kDefault},
    {2, "Button", "Cancel", kPush},
    {6025, "Button", "Help", kPush},
};

const WyControlTemplate kSentSave[] = {
    {5000, "Button", "Always save a copy", kRadioFirst},
    {5001, "Button", "Ask each time", kRadio},
    {5002, "Button", "Never save a copy", kRadio},
    {1, "Button", "OK", kDefault},
    {2, "Button", "Cancel", kPush},
    {6025, "Button", "Help", kPush},
};

const WyControlTemplate kInbox[] = {
    {6000, "Button", "All mail", kRadioFirst},
    {6001, "Button", "Mail since the last HotSync", kRadio},
    {6002, "Button", "Unread mail", kRadio},
    {6003, "Button", "Mail since a date", kRadio},
    {5052, "Button", "Clear the handheld Inbox first", kCheck},
    {6017, "ComboBox", "", 0},
    {6018, "ComboBox", "", 0},
    {1009, "Edit", "", 0},
    {6019, "msctls_updown32", "", 0},
    {1, "Button", "OK", kDefault},
    {2, "Button", "Cancel", kPush},
    {6025, "Button", "Help", kPush},
};

const WyControlTemplate kCustomFolder[] = {
    {5066, "Button", "Into the Inbox category", kRadioFirst},
    {5067, "Button", "Into the Filed category", kRadio},
    {5053, "Button", "Clear the category first", kCheck},
    {5007, "Edit", "", 0},
    {1, "Button", "OK", kDefault},
    {2, "Button", "Cancel", kPush},
    {6025, "Button", "Help", kPush},
};

const WyControlTemplate kProgress[] = {
    {3465, "msctls_progress32", "", 0},
    {3466, "Static", "", 0},
};

const WyControlTemplate kDeviceChange[] = {
    {3524, "Static", "", 0},
    {1, "Button", "OK", kDefault},
    {2, "Button", "Cancel", kPush},
    {6025, "Button", "Help", kPush},
};

// The answers are 3523 and 3522, not the platform's usual 1 (OK) and 2 (Cancel) that kDeviceChange
// uses, so code that handles both dialogs can't share its button IDs.
const WyControlTemplate kTimedQuestion[] = {
    {3524, "Static", "", 0},
    {3523, "Button", "Yes", kDefault},
    {3522, "Button", "No", kPush},
    {6025, "Button", "Help", kPush},
};

// The count comes from the array itself, so adding a control needs no second edit: kPassword gives
// 4. std::size rejects a plain pointer at compile time.
#define WY_TEMPLATE(id, title, controls) \
    { id, title, controls, static_cast<int>(std::size(controls)) }

// Order is free here because the lookup scans from the start, but with a repeated ID only the
// first entry would be found.
const WyDialogTemplate kDialogs[] = {
    WY_TEMPLATE(103, "Mail password", kPassword),
    WY_TEMPLATE(131, "Mail settings", kMailOptions),
    WY_TEMPLATE(141, "Sent mail", kSentSave),
    WY_TEMPLATE(143, "Inbox", kInbox),
    WY_TEMPLATE(144, "Folder", kCustomFolder),
    WY_TEMPLATE(3530, "Synchronising mail", kProgress),
    WY_TEMPLATE(3531, "Confirm the new handheld user", kDeviceChange),
    WY_TEMPLATE(3532, "Another handheld?", kTimedQuestion),
};

}  // namespace

// The answer points into constant tables of this module: the caller must not free it, and it is
// valid only while the module stays loaded.
extern "C" const WyDialogTemplate* WyResourceDialog(int id) {
    // The loop variable must stay a reference: &d is then the address of the table's own entry,
    // where a copy would be gone on return.
    for (const WyDialogTemplate& d : kDialogs)
        if (d.id == id)
            return &d;
    // An unknown ID, such as 142, ends here, so callers must check for null.
    return nullptr;
}
