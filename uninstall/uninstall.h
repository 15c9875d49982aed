// The uninstall hook's entry points and the steps they run.
#pragma once

#include "win32base.h"

#include <cstdint>

extern "C" int UninstInitialize(std::uint32_t, std::uint32_t, std::uint32_t);
extern "C" int UninstUnInitialize(std::uint32_t, std::uint32_t, std::uint32_t);

void RestoreConduitRegistration();
int GetPreviousConfiguration(const char* iniFile);
void RestoreIniSection(HKEY root, const char* subKey, int keyCount, const char* section, const char* const* keyNames,
                       const char* iniFile);
// Cuts the entry at its first ";"; 1 when the type after it is exactly "1", else 0.
int GetIniValueType(char* entry);
void RemoveEmptyMailConduitKey();
