// Filter libraries: loaded with dlopen by plain file name from the configured directory only
// (a name with a directory part never reaches the loader), and their entry point.
#include "engine.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace eng {
namespace {

std::mutex g_lock;
std::map<DHANDLE, void*> g_modules;
DHANDLE g_nextModule = 1;

bool plainName(const char* name) {
    const std::string n = name ? name : "";
    return !n.empty() && n.find('/') == std::string::npos && n.find('\\') == std::string::npos && n != "." &&
           n.find("..") == std::string::npos;
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngMiscLoadLibrary(const char* name, DWORD flags, DHANDLE* module, ENG_FILTER_PROC* entry) try {
    ENG_ENTRY("EngMiscLoadLibrary");
    if (flags != 0 || !module || !entry || !eng::plainName(name)) return ERR_BAD_PARAM;
    char directory[1024] = {};
    if (!EngEnvGetString("FilterDirectory", directory, sizeof directory) || !directory[0]) return ERR_NOEXIST;
    const std::string path = std::string(directory) + "/" + name;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return ERR_NOEXIST;
    void* symbol = dlsym(handle, FILTER_ENTRY_NAME);
    if (!symbol) {
        dlclose(handle);
        return ERR_NOT_SUPPORTED;
    }
    const std::lock_guard<std::mutex> lock(eng::g_lock);
    const DHANDLE id = eng::g_nextModule++;
    eng::g_modules[id] = handle;
    *module = id;
    *entry = reinterpret_cast<ENG_FILTER_PROC>(symbol);
    return NOERROR;
} ENG_CATCH

STATUS EngMiscFreeLibrary(DHANDLE module) try {
    ENG_ENTRY("EngMiscFreeLibrary");
    void* handle = nullptr;
    {
        const std::lock_guard<std::mutex> lock(eng::g_lock);
        const auto it = eng::g_modules.find(module);
        if (it == eng::g_modules.end()) return ERR_BAD_HANDLE;
        handle = it->second;
        eng::g_modules.erase(it);
    }
    dlclose(handle);
    return NOERROR;
} ENG_CATCH

}  // extern "C"
