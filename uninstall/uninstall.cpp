// The uninstall hook: puts back the handheld desktop's earlier mail-conduit registration (and,
// in one installed configuration, the earlier uninstall entry) that the installer kept in the
// ini file "MivoraUni.ini", deletes that file, and removes the mail-conduit key when nothing is
// left in it. Failures only leave values unwritten; both entry points answer 0.
#include "uninstall.h"

#include "win32profile.h"
#include "win32registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kCoreKey = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
const char* const kMailConduitKey = "Software\\U.S. Robotics\\Pilot Desktop\\ApplicationMail";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brisca for PalmPilot";
const char* const kIniName = "MivoraUni.ini";
constexpr std::size_t kMaxPath = 260;

const char* const kMailKeys[] = {"Conduit", "Creator", "Directory", "File0", "Integrate",
                                 "Name",    "Priority",  "Remote0", "Module"};
const char* const kUninstallKeys[] = {"UninstallString", "DisplayName"};

} // namespace

int GetIniValueType(char* entry)
{
    char* separator = std::strchr(entry, ';');
    if (!separator)
        return 0;
    *separator = '\0';
    const char* type = separator + 1;
    const std::size_t length = std::strcspn(type, ";");
    return (length == 1 && type[0] == '1') ? 1 : 0;
}

void RestoreIniSection(HKEY root, const char* subKey, int keyCount, const char* section, const char* const* keyNames,
                       const char* iniFile)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        key = nullptr;
    for (int i = 0; i < keyCount; ++i) {
        char entry[kMaxPath] = {};
        GetPrivateProfileString(section, keyNames[i], "", entry, sizeof entry, iniFile);
        if (!entry[0] || !key)
            continue;
        if (GetIniValueType(entry) == 1) {
            const DWORD number = static_cast<DWORD>(std::strtol(entry, nullptr, 10));
            RegSetValueEx(key, keyNames[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        } else {
            RegSetValueEx(key, keyNames[i], 0, REG_SZ, reinterpret_cast<const BYTE*>(entry),
                          static_cast<DWORD>(std::strlen(entry) + 1));
        }
    }
    if (key)
        RegCloseKey(key);
}

int GetPreviousConfiguration(const char* iniFile)
{
    return static_cast<int>(GetPrivateProfileInt("Previous Uninstall", "Configuration", 0, iniFile));
}

void RestoreConduitRegistration()
{
    std::string iniFile;
    HKEY core = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kCoreKey, 0, KEY_READ, &core) == ERROR_SUCCESS) {
        char path[kMaxPath] = {};
        DWORD size = sizeof path - 1;
        DWORD type = 0;
        if (RegQueryValueEx(core, "Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS) {
            // A folder too long for the ini file's full name leaves the name empty: nothing is
            // read rather than a cut name that may point at another file.
            const std::string name = std::string(path) + "\\" + kIniName;
            if (name.size() < kMaxPath)
                iniFile = name;
        }
        RegCloseKey(core);
    }
    RestoreIniSection(HKEY_CURRENT_USER, kMailConduitKey, 9, "ApplicationMail", kMailKeys, iniFile.c_str());
    if (GetPreviousConfiguration(iniFile.c_str()) == 3) {
        HKEY entry = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry,
                           nullptr) == ERROR_SUCCESS)
            RegCloseKey(entry);
        RestoreIniSection(HKEY_LOCAL_MACHINE, kUninstallKey, 2, "Previous Uninstall", kUninstallKeys, iniFile.c_str());
    }
    DeleteFile(iniFile.c_str());
}

void RemoveEmptyMailConduitKey()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kMailConduitKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    DWORD subKeys = 0;
    DWORD values = 0;
    const LONG status = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                                        nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && subKeys == 0 && values == 0)
        RegDeleteKey(HKEY_CURRENT_USER, kMailConduitKey);
}

extern "C" int UninstInitialize(std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }

extern "C" int UninstUnInitialize(std::uint32_t, std::uint32_t, std::uint32_t)
{
    try {
        RestoreConduitRegistration();
        RemoveEmptyMailConduitKey();
    } catch (...) {
        // Nothing is reported: the uninstaller goes on whatever happens here.
    }
    return 0;
}
