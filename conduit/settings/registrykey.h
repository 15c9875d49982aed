// The conduit's per-user settings in the registry: the key wrapper every registry access goes
// through (each failing call raises CRegistryError), the keys of the settings layout, and the
// creation of a HotSync user's key from the installer's template.
#pragma once

#include "win32registry.h"

#include <cstdint>

// Keys of the settings layout, under HKEY_CURRENT_USER.
#define PRODUCT_KEY "Software\\Mivora\\Brisca for PalmPilot"
#define USERS_KEY PRODUCT_KEY "\\Users"
#define DEFAULT_USER_KEY PRODUCT_KEY "\\DefaultUser"
#define ORGANISER_KEY "Software\\Mivora\\Almanor\\Extension\\USRobotics Palm Pilot\\Users"
#define HANDHELD_DESKTOP_KEY "Software\\U.S. Robotics\\Pilot Desktop\\Core"
// The user key the options dialog uses while no HotSync user is known.
#define TEMPORARY_USER_NAME "OOXcitNArm52812"

// Size of the text buffers of registry reads.
#define REGISTRY_TEXT_SIZE 260

class CRegistryKey {
public:
    CRegistryKey() = default;
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;
    // Closes the key; never throws.
    virtual ~CRegistryKey();

    void Open(HKEY root, const char* subKey, REGSAM access);
    // Open, answering 0 (no exception) when the key does not exist.
    int OpenIfPresent(HKEY root, const char* subKey, REGSAM access);
    // 1 and the open subkey (through out, when given) when this key has it, 0 when it does not.
    int HasKey(const char* name, HKEY* out, REGSAM access);
    void Create(HKEY root, const char* subKey, char* keyClass, DWORD options, REGSAM access, const void* security,
                DWORD* disposition);
    int ValueExists(const char* name);
    void QueryValue(DWORD* value, const char* name);
    // Reads a REG_SZ value into a buffer of `size` bytes (REGISTRY_TEXT_SIZE unless a caller
    // needs less), always terminated; a value that does not fit with its terminator, or of
    // another type, raises.
    void QueryValue(char* buffer, const char* name, DWORD size = REGISTRY_TEXT_SIZE);
    void SetValue(DWORD value, const char* name);
    void SetValue(const char* text, const char* name);
    int EnumValue(DWORD index, char* name, DWORD* type, BYTE* data, DWORD* dataSize);
    int EnumKey(DWORD index, char* name, char* keyClass, FILETIME* lastWrite);
    DWORD GetNumSubKeys();
    void DeepCopy(CRegistryKey& source);
    void DeleteKey(const char* name);
    void Close();
    HKEY GetKey() const { return m_Key; }
    int CopyDwordValue(CRegistryKey& source, const char* sourceName, const char* name);
    int CopyStringValue(CRegistryKey& source, const char* sourceName, const char* name);

protected:
    HKEY m_Key = nullptr;
};

class CSectionKey : public CRegistryKey {
public:
    ~CSectionKey() override;
};
class CAddressKey : public CSectionKey {
public:
    ~CAddressKey() override;
};
class CCalendarKey : public CSectionKey {
public:
    ~CCalendarKey() override;
};
class CTodoKey : public CSectionKey {
public:
    ~CTodoKey() override;
};
class CJournalKey : public CSectionKey {
public:
    ~CJournalKey() override;
};
class CMailOptionsKey : public CRegistryKey {
public:
    ~CMailOptionsKey() override;
};

// The users key, opened with full access.
class CUsersKey : public CRegistryKey {
public:
    CUsersKey();
    ~CUsersKey() override;
};

// The settings key of one HotSync user, opened (made from the previous user's key, the
// temporary user's or the template when it does not exist yet) for the object's life.
class CUserKey : public CRegistryKey {
public:
    CUserKey(const char* userName, const char* copyFromUser);
    ~CUserKey() override;

    CSectionKey* CreateSectionKey(int conduitType);
    int ImportAlmanorSettings();
};

// Reports a settings failure in a message box.
void ShowSettingsError();
