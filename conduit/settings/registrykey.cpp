// The registry key wrapper and the keys of the conduit's settings layout.
#include "registrykey.h"

#include "sync/exceptions.h"
#include "sync/resources.h"

#include "win32ui.h"

#include <cstring>

namespace {

// This always leaves by exception, so the code after a failed check can count on success. The name
// is null where no particular value or subkey is concerned.
void Raise(const char* name, const char* method, const char* function, LONG status)
{
    throw CRegistryError(name, method, 1, function, status);
}

// A key name taken from data (a HotSync user name) names one key: a "\" in it would address
// another key below, so it is refused, as is an empty name.
void CheckKeyName(const char* name, const char* method)
{
    if (!name || !*name || std::strchr(name, '\\'))
        Raise(name, method, "RegOpenKeyEx", ERROR_INVALID_PARAMETER);
}

}  // namespace

CRegistryKey::~CRegistryKey()
{
    // Close can throw, and an exception leaving a destructor ends the program, so a failed close
    // is dropped here.
    try {
        Close();
    } catch (...) {
    }
}

// The old key is closed before the new one is opened, so a failed Open leaves the object without a
// key. For the same reason root must not be this object's own handle.
void CRegistryKey::Open(HKEY root, const char* subKey, REGSAM access)
{
    Close();
    HKEY key = nullptr;
    const LONG status = RegOpenKeyEx(root, subKey, 0, access, &key);
    if (status != ERROR_SUCCESS)
        Raise(subKey, "CRegistryKey::Open", "RegOpenKeyEx", status);
    m_Key = key;
}

int CRegistryKey::OpenIfPresent(HKEY root, const char* subKey, REGSAM access)
{
    Close();
    HKEY key = nullptr;
    const LONG status = RegOpenKeyEx(root, subKey, 0, access, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return 0;
    if (status != ERROR_SUCCESS)
        Raise(subKey, "CRegistryKey::Open", "RegOpenKeyEx", status);
    m_Key = key;
    return 1;
}

// m_Key is not changed. A handle given out through `out` belongs to the caller, who must close it;
// with a null `out` this is a plain test. When the key is absent, *out is left as it was.
int CRegistryKey::HasKey(const char* name, HKEY* out, REGSAM access)
{
    HKEY key = nullptr;
    const LONG status = RegOpenKeyEx(m_Key, name, 0, access, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return 0;
    if (status != ERROR_SUCCESS)
        Raise(name, "CRegistryKey::HasKey", "RegOpenKeyEx", status);
    if (out)
        *out = key;
    else
        RegCloseKey(key);
    return 1;
}

void CRegistryKey::Create(HKEY root, const char* subKey, char* keyClass, DWORD options, REGSAM access,
                          const void* security, DWORD* disposition)
{
    Close();
    HKEY key = nullptr;
    // RegCreateKeyEx opens a key that is already there and keeps its contents; the disposition
    // tells which of the two happened.
    const LONG status = RegCreateKeyEx(root, subKey, 0, keyClass, options, access, security, &key, disposition);
    if (status != ERROR_SUCCESS)
        Raise(subKey, "CRegistryKey::Create", "RegCreateKeyEx", status);
    m_Key = key;
}

int CRegistryKey::ValueExists(const char* name)
{
    DWORD type = 0;
    DWORD size = 0;
    // Without a data buffer just the type and size are asked for. Any failure gives 0, not only a
    // missing value.
    return RegQueryValueEx(m_Key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS ? 1 : 0;
}

void CRegistryKey::QueryValue(DWORD* value, const char* name)
{
    DWORD type = 0;
    // The number goes through a local, so the caller's variable changes only after status, type
    // and size have passed.
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG status = RegQueryValueEx(m_Key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (status != ERROR_SUCCESS)
        Raise(name, "CRegistryKey::QueryValue(DWORD)", "RegQueryValueEx", status);
    if (type != REG_DWORD || size != sizeof data)
        Raise(name, "CRegistryKey::QueryValue(DWORD)", "RegQueryValueEx", 0);
    *value = data;
}

// Reads a text value of an accepted type into the buffer, always terminated.
static void ReadText(HKEY key, char* buffer, const char* name, DWORD size, bool expandable)
{
    const char* method = "CRegistryKey::QueryValue(String)";
    if (!buffer || size == 0)
        Raise(name, method, "RegQueryValueEx", ERROR_INVALID_PARAMETER);
    buffer[0] = '\0';
    DWORD type = 0;
    DWORD length = size;
    const LONG status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length);
    if (status != ERROR_SUCCESS) {
        buffer[0] = '\0';
        Raise(name, method, "RegQueryValueEx", status);
    }
    if (type != REG_SZ && !(expandable && type == REG_EXPAND_SZ)) {
        buffer[0] = '\0';
        Raise(name, method, "RegQueryValueEx", 0);
    }
    if (length > size)
        length = size;
    // A registry text may be stored without a terminator, so one is added where it fits. With a
    // size of 8, the three bytes "abc" get their zero at index 3, eight bytes ending in a zero are
    // taken as they are, and eight without one are refused.
    if (length > 0 && buffer[length - 1] == '\0')
        return;
    if (length >= size) {
        // The text and its terminator do not fit: never handed out cut or unterminated.
        buffer[0] = '\0';
        Raise(name, method, "RegQueryValueEx", ERROR_MORE_DATA);
    }
    buffer[length] = '\0';
}

void CRegistryKey::QueryValue(char* buffer, const char* name, DWORD size) { ReadText(m_Key, buffer, name, size, false); }

void CRegistryKey::SetValue(DWORD value, const char* name)
{
    const LONG status =
        RegSetValueEx(m_Key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    if (status != ERROR_SUCCESS)
        Raise(name, "CRegistryKey::SetValue(DWORD)", "RegSetValueEx", status);
}

void CRegistryKey::SetValue(const char* text, const char* name)
{
    // A null text is stored as an empty one. The byte count below leaves out the terminator, which
    // ReadText supplies where it is absent.
    const char* value = text ? text : "";
    const LONG status = RegSetValueEx(m_Key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                      static_cast<DWORD>(std::strlen(value)));
    if (status != ERROR_SUCCESS)
        Raise(name, "CRegistryKey::SetValue(String)", "RegSetValueEx", status);
}

// Callers count the index up from 0 until the answer is 0. The name buffer must hold
// REGISTRY_TEXT_SIZE characters, as its size is not passed in.
int CRegistryKey::EnumValue(DWORD index, char* name, DWORD* type, BYTE* data, DWORD* dataSize)
{
    DWORD nameSize = REGISTRY_TEXT_SIZE;
    const LONG status = RegEnumValue(m_Key, index, name, &nameSize, nullptr, type, data, dataSize);
    if (status == ERROR_NO_MORE_ITEMS)
        return 0;
    if (status != ERROR_SUCCESS)
        Raise(nullptr, "CRegistryKey::EnumValue", "RegEnumValue", status);
    return 1;
}

int CRegistryKey::EnumKey(DWORD index, char* name, char* keyClass, FILETIME* lastWrite)
{
    DWORD nameSize = REGISTRY_TEXT_SIZE;
    DWORD classSize = REGISTRY_TEXT_SIZE;
    const LONG status = RegEnumKeyEx(m_Key, index, name, &nameSize, nullptr, keyClass, &classSize, lastWrite);
    if (status == ERROR_NO_MORE_ITEMS)
        return 0;
    if (status != ERROR_SUCCESS)
        Raise(nullptr, "CRegistryKey::EnumKey", "RegEnumKeyEx", status);
    return 1;
}

DWORD CRegistryKey::GetNumSubKeys()
{
    DWORD count = 0;
    const LONG status = RegQueryInfoKey(m_Key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        Raise(nullptr, "CRegistryKey::GetNumSubKeys", "RegQueryInfoKey", status);
    return count;
}

// Copies the values of this level, then calls itself for each subkey. What has the same name in
// the target is overwritten or merged, and the rest stays. An error midway leaves what was copied
// so far. The target must not lie below the source, or the copy would keep finding its own output.
void CRegistryKey::DeepCopy(CRegistryKey& source)
{
    char name[REGISTRY_TEXT_SIZE];
    DWORD type = 0;
    for (DWORD index = 0; source.EnumValue(index, name, &type, nullptr, nullptr); ++index) {
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            if (!source.ValueExists(name))
                continue;
            char text[REGISTRY_TEXT_SIZE];
            // QueryValue would refuse REG_EXPAND_SZ. The copy is written as REG_SZ, with the
            // variables in it still unexpanded.
            ReadText(source.m_Key, text, name, sizeof text, true);
            SetValue(text, name);
        } else if (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) {
            if (!source.ValueExists(name))
                continue;
            DWORD value = 0;
            DWORD size = sizeof value;
            DWORD stored = 0;
            const LONG status =
                RegQueryValueEx(source.m_Key, name, nullptr, &stored, reinterpret_cast<BYTE*>(&value), &size);
            if (status != ERROR_SUCCESS)
                Raise(name, "CRegistryKey::QueryValue(DWORD)", "RegQueryValueEx", status);
            // The bytes 12 34 56 78 arrive as 0x78563412; the four terms are 0x78, 0x5600,
            // 0x340000 and 0x12000000, together 0x12345678. The copy is then stored as an ordinary
            // REG_DWORD.
            if (stored == REG_DWORD_BIG_ENDIAN)
                value = (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
            SetValue(value, name);
        } else {
            // Any other type, such as binary data, stops the copy; the resource text takes the
            // place of the function name in the error.
            const std::string function = ResourceText(res::kCopyValueTypeRefused);
            throw CRegistryError(name, "CRegistryKey::DeepCopy", 1, function.c_str(), 0);
        }
    }
    for (DWORD index = 0; source.EnumKey(index, name, nullptr, nullptr); ++index) {
        CRegistryKey target;
        target.Create(m_Key, name, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr);
        CRegistryKey child;
        child.Open(source.m_Key, name, KEY_ALL_ACCESS);
        target.DeepCopy(child);
        child.Close();
        target.Close();
    }
}

// Subkeys go first, deepest level before the one above, because RegDeleteKey may refuse a key that
// still has some. An error midway leaves the branch partly deleted.
void CRegistryKey::DeleteKey(const char* name)
{
    CRegistryKey key;
    key.Open(m_Key, name, KEY_ALL_ACCESS);
    while (key.GetNumSubKeys() > 0) {
        char child[REGISTRY_TEXT_SIZE];
        // The index stays 0 because the remaining subkeys move up after each deletion; a rising
        // index would skip some.
        if (!key.EnumKey(0, child, nullptr, nullptr))
            break;
        key.DeleteKey(child);
    }
    // A deleted key disappears once its last handle is closed, hence the Close that follows.
    const LONG status = RegDeleteKey(m_Key, name);
    if (status != ERROR_SUCCESS)
        Raise(name, "CRegistryKey::DeleteKey", "RegDeleteKey", status);
    key.Close();
}

void CRegistryKey::Close()
{
    if (!m_Key)
        return;
    // The member is emptied before the call, so that after a failure the destructor does not close
    // the same handle again.
    HKEY key = m_Key;
    m_Key = nullptr;
    const LONG status = RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        Raise(nullptr, "CRegistryKey::Close", "RegCloseKey", status);
}

int CRegistryKey::CopyDwordValue(CRegistryKey& source, const char* sourceName, const char* name)
{
    if (!source.ValueExists(sourceName))
        return 0;
    DWORD value = 0;
    source.QueryValue(&value, sourceName);
    SetValue(value, name);
    return 1;
}

int CRegistryKey::CopyStringValue(CRegistryKey& source, const char* sourceName, const char* name)
{
    if (!source.ValueExists(sourceName))
        return 0;
    char text[REGISTRY_TEXT_SIZE];
    source.QueryValue(text, sourceName);
    SetValue(text, name);
    return 1;
}

CSectionKey::~CSectionKey() = default;
CAddressKey::~CAddressKey() = default;
CCalendarKey::~CCalendarKey() = default;
CTodoKey::~CTodoKey() = default;
CJournalKey::~CJournalKey() = default;
CMailOptionsKey::~CMailOptionsKey() = default;

CUsersKey::CUsersKey() { Open(HKEY_CURRENT_USER, USERS_KEY, KEY_ALL_ACCESS); }
CUsersKey::~CUsersKey() = default;

// An existing user's key is taken over as it stands, and copyFromUser is then ignored. A new key
// is filled from copyFromUser if given, else from the temporary user if there is one, else from
// the defaults. A temporary user found at this point is deleted afterwards, even when the settings
// came from copyFromUser.
CUserKey::CUserKey(const char* userName, const char* copyFromUser)
{
    CheckKeyName(userName, "CUserKey::CUserKey");
    if (copyFromUser)
        CheckKeyName(copyFromUser, "CUserKey::CUserKey");
    CUsersKey users;
    HKEY existing = nullptr;
    if (users.HasKey(userName, &existing, KEY_ALL_ACCESS)) {
        m_Key = existing;
        return;
    }
    Create(users.GetKey(), userName, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr);
    // The name test matters when the temporary user itself is being created: its new key would
    // otherwise be found here, copied onto itself and deleted.
    const bool temporaryPresent = std::strcmp(userName, TEMPORARY_USER_NAME) != 0 &&
                                  users.HasKey(TEMPORARY_USER_NAME, nullptr, KEY_ALL_ACCESS);
    if (temporaryPresent) {
        {
            // The inner block closes the source's handle before DeleteKey runs, since an open
            // handle would keep the deleted key alive.
            CUserKey source(copyFromUser ? copyFromUser : TEMPORARY_USER_NAME, nullptr);
            DeepCopy(source);
        }
        users.DeleteKey(TEMPORARY_USER_NAME);
    } else if (copyFromUser) {
        CUserKey source(copyFromUser, nullptr);
        DeepCopy(source);
    } else {
        CRegistryKey defaults;
        defaults.Open(HKEY_CURRENT_USER, DEFAULT_USER_KEY, KEY_ALL_ACCESS);
        DeepCopy(defaults);
        defaults.Close();
        // The count includes the key just created, so 1 means this is the first user. The import
        // comes after the defaults because it opens the section keys without creating them, and
        // its values must overwrite the default ones.
        if (users.GetNumSubKeys() == 1)
            ImportAlmanorSettings();
    }
    users.Close();
}

CUserKey::~CUserKey() = default;

CSectionKey* CUserKey::CreateSectionKey(int conduitType)
{
    static const char* const kNames[] = {"Address", "Calendar", "Todo", "Journal"};
    CSectionKey* key = nullptr;
    switch (conduitType) {
    case 0: key = new CAddressKey; break;
    case 1: key = new CCalendarKey; break;
    case 2: key = new CTodoKey; break;
    case 3: key = new CJournalKey; break;
    default: return nullptr;
    }
    try {
        key->Open(m_Key, kNames[conduitType], KEY_ALL_ACCESS);
    } catch (...) {
        delete key;
        throw;
    }
    return key;
}

namespace {

struct ImportRow {
    // This is a value name, not a path: the registry takes the backslash in a value name
    // literally, so "Addr\SlowSync" is one value directly in the organiser's key.
    const char* source;
    const char* section;
    const char* name;
    bool text;
};

// Rows of one section stand together, so the import opens each section key once; a row placed
// elsewhere would still work, at the cost of reopening.
const ImportRow kImportRows[] = {
    {"Mail\\ClearCustomOption", "Mail", "ClearCustomOption", false},
    {"Mail\\ClearInboxOption", "Mail", "ClearInboxOption", false},
    {"Mail\\CustomOption", "Mail", "CustomOption", false},
    {"Mail\\EnableCustomOption", "Mail", "EnableCustomOption", false},
    {"Mail\\EnableInboxOption", "Mail", "EnableInboxOption", false},
    {"Mail\\EnablePendrelDeleteOption", "Mail", "EnablePendrelDeleteOption", false},
    {"Mail\\EnablePendrelDraftsOption", "Mail", "EnablePendrelDraftsOption", false},
    {"Mail\\EnableOutboxOption", "Mail", "EnableOutboxOption", false},
    {"Mail\\EnablePilotDeleteOption", "Mail", "EnablePilotDeleteOption", false},
    {"Mail\\EnablePilotDraftsOption", "Mail", "EnablePilotDraftsOption", false},
    {"Mail\\EnableSlowSyncOption", "Mail", "EnableSlowSyncOption", false},
    {"Mail\\InboxDateRangeOption", "Mail", "InboxDateRangeOption", false},
    {"Mail\\InboxOption", "Mail", "InboxOption", false},
    {"Mail\\SentSaveOption", "Mail", "SentSaveOption", false},
    {"Mail\\ViewFolderName", "Mail", "ViewFolderName", true},
    {"Addr\\DefaultSyncType", "Address", "DefaultSyncType", false},
    {"Addr\\SlowSync", "Address", "SlowSync", false},
    {"Address\\AddressSelect", "Address", "AddressSelect", false},
    {"Address\\CustomSelect", "Address", "CustomSelect", false},
    {"Address\\CustomAddressLabel1", "Address", "CustomAddressLabel1", true},
    {"Address\\CustomAddressLabel2", "Address", "CustomAddressLabel2", true},
    {"Address\\CustomAddressLabel3", "Address", "CustomAddressLabel3", true},
    {"Address\\CustomAddressLabel4", "Address", "CustomAddressLabel4", true},
    {"Address\\CustomFieldField1", "Address", "CustomFieldField1", false},
    {"Address\\CustomFieldField2", "Address", "CustomFieldField2", false},
    {"Address\\CustomFieldField3", "Address", "CustomFieldField3", false},
    {"Address\\CustomFieldField4", "Address", "CustomFieldField4", false},
    {"Address\\CustomFieldLabel1", "Address", "CustomFieldLabel1", true},
    {"Address\\CustomFieldLabel2", "Address", "CustomFieldLabel2", true},
    {"Address\\CustomFieldLabel3", "Address", "CustomFieldLabel3", true},
    {"Address\\CustomFieldLabel4", "Address", "CustomFieldLabel4", true},
    {"Memo\\DefaultSyncType", "Journal", "DefaultSyncType", false},
    {"Memo\\SlowSync", "Journal", "SlowSync", false},
    {"ToDo\\DefaultSyncType", "Todo", "DefaultSyncType", false},
    {"ToDo\\SlowSync", "Todo", "SlowSync", false},
    {"Date\\DefaultSyncType", "Calendar", "DefaultSyncType", false},
    {"Date\\SlowSync", "Calendar", "SlowSync", false},
};

}  // namespace

// Answers 0 when the organiser's key is absent. A value it lacks is passed over, which leaves the
// user's default in place.
int CUserKey::ImportAlmanorSettings()
{
    CRegistryKey organiser;
    if (!organiser.OpenIfPresent(HKEY_CURRENT_USER, ORGANISER_KEY, KEY_ALL_ACCESS))
        return 0;
    const char* openSection = nullptr;
    CRegistryKey section;
    for (const ImportRow& row : kImportRows) {
        if (!openSection || std::strcmp(openSection, row.section) != 0) {
            section.Close();
            section.Open(m_Key, row.section, KEY_ALL_ACCESS);
            openSection = row.section;
        }
        // The flag must match the stored type: a value of another type makes the copy throw, which
        // ends the import with the earlier rows already written.
        if (row.text)
            section.CopyStringValue(organiser, row.source, row.name);
        else
            section.CopyDwordValue(organiser, row.source, row.name);
    }
    section.Close();
    organiser.Close();
    return 1;
}

void ShowSettingsError()
{
    const std::string text = ResourceText(res::kSettingsError);
    const std::string caption = ResourceText(res::kSettingsErrorCaption);
    // The box has no owner window, and the call returns once the user has dismissed it.
    MessageBox(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}
