// Filter libraries: loaded with dlopen by plain file name from the configured directory only
// (relative to the configuration file's folder; a name with a directory part never reaches the
// loader), and their entry point. A configuration that names no FilterDirectory gets the filters
// installed with the engine: the folder wyapi20/filters beside libnpendrel.so. A library
// that cannot be loaded is named with the folder looked in; a filter names the file its own
// failure concerns, and unloading it keeps that for the caller.
#include "engine.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

namespace eng {
namespace {

std::mutex g_lock;
std::map<DHANDLE, void*> g_modules;
DHANDLE g_nextModule = 1;

// The installed filters' folder: wyapi20/filters beside this library's own file.
std::string installedFilterFolder() {
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&EngMiscLoadLibrary), &info) == 0 || !info.dli_fname) return std::string();
    const std::string self = info.dli_fname;
    const std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/wyapi20/filters";
}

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
    std::string folder;
    if (EngEnvGetString("FilterDirectory", directory, sizeof directory) && directory[0]) {
        // A relative folder is taken from the configuration file's folder, as the data directory is.
        folder = eng::configuredPath(directory);
    } else {
        folder = eng::installedFilterFolder();
        struct stat info {};
        if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            eng::recordFailure(ERR_NOEXIST, std::string(name) + " (the configuration names no FilterDirectory, and no "
                                                                "filters are installed in " + folder + ")");
            return ERR_NOEXIST;
        }
    }
    const std::string path = folder + "/" + name;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // A file that is there but no library this process can load is not a filter library.
        struct stat info {};
        const STATUS status = stat(path.c_str(), &info) == 0 ? ERR_NOT_SUPPORTED : ERR_NOEXIST;
        eng::recordFailure(status, path);
        return status;
    }
    void* symbol = dlsym(handle, FILTER_ENTRY_NAME);
    if (!symbol) {
        dlclose(handle);
        eng::recordFailure(ERR_NOT_SUPPORTED, path);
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
    ENG_ENTRY_KEEPING_FAILURE("EngMiscFreeLibrary");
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

void EngMiscFilterFailure(STATUS status, const char* file) try {
    ENG_ENTRY_NOFAIL("EngMiscFilterFailure");
    eng::clearFailure();
    if (status != NOERROR && file && *file) eng::recordFailure(status, file);
} ENG_CATCH_VOID

}  // extern "C"
