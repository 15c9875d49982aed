// The resource library, loaded by name for each entry point and freed after it, and the
// HotSync log writer.
#include "resources.h"

#include "exceptions.h"

#include "hslog.h"
#include "win32module.h"

#include <cstdio>
#include <cstring>

HMODULE g_ResourceModule = nullptr;

std::string ResourceText(UINT id)
{
    if (!g_ResourceModule)
        return std::string();
    char buffer[1024];
    buffer[0] = '\0';
    if (LoadString(g_ResourceModule, id, buffer, sizeof buffer) <= 0)
        return std::string();
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

// A resource's format filled with its arguments: each `conversion` ("%s", "%d") in turn takes
// the next argument's text, "%%" is "%", and any other conversion (or one past the arguments)
// is written as it stands, so that a text from the library can never read past its arguments.
static std::string FillFormat(const std::string& format, char conversion, const std::vector<std::string>& arguments)
{
    std::string out;
    size_t used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == conversion && used < arguments.size()) {
                out += arguments[used++];
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::string ResourceFormat(UINT id, const std::string& argument)
{
    return FillFormat(ResourceText(id), 's', {argument});
}

std::string ResourceFormat(UINT id, const std::vector<std::string>& arguments)
{
    return FillFormat(ResourceText(id), 's', arguments);
}

std::string CountdownTitle(const std::string& title, std::int32_t seconds)
{
    return title + " " + FillFormat(ResourceText(res::kQuestionSeconds), 'd', {std::to_string(seconds)});
}

static void GetResourceLanguageSuffix(char* suffix) { std::strcpy(suffix, "EN"); }

void AlmLoadResourceDll()
{
    char suffix[8];
    GetResourceLanguageSuffix(suffix);
    char name[64];
    std::snprintf(name, sizeof name, "Qrpk10%s.dll", suffix);
    HMODULE module = LoadLibrary(name);
    if (!module) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "Failed to load resource DLL: %s.  Re-install Brisca and hotsync again.",
                      name);
        throw CBriscaInternalException(1, detail, "AlmLoadResourceDll", 1, 6);
    }
    g_ResourceModule = module;
}

void AttachConduitResources() { AlmLoadResourceDll(); }

void DetachConduitResources()
{
    if (g_ResourceModule) {
        FreeLibrary(g_ResourceModule);
        g_ResourceModule = nullptr;
    }
}

std::int32_t LoadConduitName(char* buffer, std::uint16_t size)
{
    if (!buffer || size == 0)
        return -1;
    buffer[0] = '\0';
    if (!g_ResourceModule || LoadString(g_ResourceModule, res::kConduitName, buffer, size) <= 0)
        return -1;
    return 0;
}

void LogLine(const std::string& text, std::int32_t activity) { HotSyncLogAdd(text.c_str(), activity, 0); }
