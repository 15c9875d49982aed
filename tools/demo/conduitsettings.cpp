// The conduit's registry settings for the demo and the benchmarks.
#include "conduitsettings.h"

#include "win32registry.h"

#include <stdexcept>

namespace demo {

namespace {

const std::string kProduct = "Software\\Mivora\\Brisca for PalmPilot";

HKEY createKey(const std::string& path) {
    HKEY key = nullptr;
    const LONG status =
        RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != 0)
        throw std::runtime_error("cannot make the registry key " + path + " (" + std::to_string(status) + ")");
    return key;
}

void setValue(const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = createKey(path);
    const LONG status = RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    if (status != 0)
        throw std::runtime_error("cannot set " + path + "\\" + name + " (" + std::to_string(status) + ")");
}

void setDword(const std::string& path, const char* name, DWORD value) {
    setValue(path, name, REG_DWORD, &value, sizeof value);
}

void setString(const std::string& path, const char* name, const std::string& value) {
    setValue(path, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

// One user key (or the template): every mail option, and the other sections' values.
void writeUserKey(const std::string& path) {
    const struct {
        const char* name;
        DWORD value;
    } mail[] = {
        {"SentSaveOption", 0},             // keep a copy of mail sent from the handheld
        {"InboxOption", 3},                // the whole inbox
        {"CustomOption", 1},               // the custom folder goes to the Filed category
        {"ClearInboxOption", 0},
        {"ClearCustomOption", 0},
        {"EnableInboxOption", 1},
        {"EnableOutboxOption", 1},
        {"EnablePilotDeleteOption", 1},    // deleted on the handheld: deleted on the desktop
        {"EnablePendrelDeleteOption", 1},  // and the other way round
        {"EnablePilotDraftsOption", 1},
        {"EnablePendrelDraftsOption", 1},
        {"EnableCustomOption", 1},
        {"EnableSlowSyncOption", 0},
        {"InboxDateRangeOption", 0},
    };
    for (const auto& m : mail)
        setDword(path + "\\Mail", m.name, m.value);
    setString(path + "\\Mail", "ViewFolderName", "Projects");
    for (const char* section : {"Address", "Calendar", "Todo", "Journal"})
        setDword(path + "\\" + section, "SlowSync", 0);
}

}  // namespace

void writeConduitSettings(const std::string& user, const std::string& libraryDir) {
    if (user.empty() || user.find('\\') != std::string::npos)
        throw std::runtime_error("a HotSync user name is not empty and has no \\");
    writeUserKey(kProduct + "\\DefaultUser");
    writeUserKey(kProduct + "\\Users\\" + user);
    setString("Software\\U.S. Robotics\\Pilot Desktop\\Core", "Path", libraryDir);
}

}  // namespace demo
