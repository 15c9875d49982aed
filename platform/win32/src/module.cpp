// Libraries loaded by name: a platform module name is mapped to a shared object and opened with
// dlopen; loads and frees are counted per module name.
#include "win32module.h"
#include "wyresources.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Turns a module name into a path on disk, opens it with dlopen and hands out a heap-allocated
// handle that pairs the dlopen pointer with the name used for counting. LoadLibrary and
// FreeLibrary update one table of counts and one running total, both under modulesLock, and
// WyModuleResolve runs the same search without opening anything. Symbol lookups go through
// GetProcAddress, which LoadString builds on. A handle is good until FreeLibrary deletes it, so
// every successful load needs one free of its own.
struct WyModuleHandle {
    void* library = nullptr;
    std::string key;  // last path part, lower case
};

namespace {

std::mutex modulesLock;
struct Counts {
    DWORD loads = 0;
    DWORD frees = 0;
};
// Built on first use, so it also works when a module is loaded during static initialisation.
// Callers hold modulesLock for as long as they touch the table.
std::map<std::string, Counts>& counts() {
    static std::map<std::string, Counts> table;
    return table;
}
// Counts open handles, not distinct modules: loading one name twice adds two. Guarded by
// modulesLock.
DWORD loadedNow = 0;

std::string lower(std::string text) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only the text is folded, so the tail must be passed in lower case.
bool endsWithNoCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && lower(text.substr(text.size() - tail.size())) == tail;
}

bool isFile(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

// The folder of this library.
std::string ownFolder() {
    Dl_info info;
    // dladdr reports which shared object holds the address of LoadLibrary. The empty result on
    // failure is skipped by the search in resolve.
    if (dladdr(reinterpret_cast<void*>(&LoadLibrary), &info) == 0 || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A file of the folder whose name is `a` or `b`, letter case ignored.
std::string findInFolder(const std::string& folder, const std::string& a, const std::string& b) {
    // Exact spellings are tried first, `a` before `b`, so the folder is scanned only when neither
    // exists. In the scan, the first match in directory order wins.
    if (isFile(folder + "/" + a))
        return folder + "/" + a;
    if (isFile(folder + "/" + b))
        return folder + "/" + b;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return std::string();
    std::string found;
    std::string la = lower(a), lb = lower(b);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = lower(entry->d_name);
        if ((name == la || name == lb) && isFile(folder + "/" + entry->d_name)) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The shared object a platform module name stands for ("" when none is there).
std::string resolve(const char* name) {
    if (!name || !*name)
        return std::string();
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    // "Foo.DLL" becomes "Foo.so", "foo" becomes "foo.so", and a name already ending in ".so" in
    // any letter case stays as it is.
    if (endsWithNoCase(path, ".dll"))
        path = path.substr(0, path.size() - 4) + ".so";
    else if (!endsWithNoCase(path, ".so"))
        path += ".so";
    // A name with a folder in it is looked for in that folder alone; the search path is not used.
    if (path.find('/') != std::string::npos) {
        if (isFile(path))
            return path;
        size_t slash = path.rfind('/');
        std::string base = path.substr(slash + 1);
        // For "/x.so" the last slash is at 0 and the part before it would be empty, so the root
        // folder is named outright.
        return findInFolder(slash == 0 ? "/" : path.substr(0, slash), base, "lib" + base);
    }
    std::vector<std::string> folders;
    // Folders are separated by colons and searched in the order given, ahead of this library's own
    // folder. Empty parts are dropped, so "a::b" gives just "a" and "b".
    if (const char* list = std::getenv("PENDREL_MODULE_PATH")) {
        std::string all = list;
        size_t start = 0;
        while (start <= all.size()) {
            size_t colon = all.find(':', start);
            std::string part = all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!part.empty())
                folders.push_back(part);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    folders.push_back(ownFolder());
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        std::string found = findInFolder(folder, path, "lib" + path);
        if (!found.empty())
            return found;
    }
    return std::string();
}

// Lets different spellings share one count: "C:\Lib\Foo.DLL", "foo.so" and "foo" all give "foo". A
// "lib" prefix is kept, so "libfoo.so" is counted as "libfoo".
std::string keyOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string base = lower(slash == std::string::npos ? path : path.substr(slash + 1));
    for (const char* tail : {".dll", ".so"}) {
        if (endsWithNoCase(base, tail)) {
            base.resize(base.size() - std::strlen(tail));
            break;
        }
    }
    return base;
}

DWORD countOf(LPCSTR name, DWORD Counts::*which) {
    try {
        std::lock_guard<std::mutex> lock(modulesLock);
        // Uses find rather than the index operator so that asking about an unknown module adds no
        // entry.
        auto it = counts().find(keyOf(name ? name : ""));
        return it == counts().end() ? 0 : it->second.*which;
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

HMODULE LoadLibrary(LPCSTR name) try {
    std::string path = resolve(name);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // module's symbols from resolving references in libraries loaded afterwards.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto* module = new WyModuleHandle;
    module->library = library;
    // Made from the name asked for, not the path found, so WyModuleLoads answers to the caller's
    // own spelling even when a "lib" file was opened. The name cannot be null here, as resolve
    // returned a path for it.
    module->key = keyOf(name);
    // Taken only after dlopen, so a module whose initialisers load further modules does not block
    // on this lock.
    std::lock_guard<std::mutex> lock(modulesLock);
    ++counts()[module->key].loads;
    ++loadedNow;
    return module;
} catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) try {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        // The inner scope releases the lock before dlclose, whose finalisers may call back into
        // these functions.
        std::lock_guard<std::mutex> lock(modulesLock);
        ++counts()[module->key].frees;
        --loadedNow;
    }
    ::dlclose(module->library);
    delete module;
    return TRUE;
} catch (...) {
    return FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!module || !procName) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = ::dlsym(module->library, procName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC proc;
    static_assert(sizeof(proc) == sizeof(symbol), "function and data pointers differ");
    // Copies the bits because standard C++ does not guarantee a cast between data and function
    // pointers; the assertion above keeps the sizes equal.
    std::memcpy(&proc, &symbol, sizeof(proc));
    return proc;
}

int LoadString(HMODULE module, UINT id, LPSTR buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return 0;
    buffer[0] = '\0';
    // The strings come from a function the module exports under this name. A module without it
    // yields an empty buffer and 0, with the last error set by GetProcAddress.
    auto table = reinterpret_cast<WyResourceStringFn>(GetProcAddress(module, "WyResourceString"));
    if (!table)
        return 0;
    const char* text = table(id);
    if (!text)
        return 0;
    // Leaves room for the terminator: "Hello" with a bufferSize of 4 is cut to "Hel" and 3 is
    // returned.
    size_t length = std::min(std::strlen(text), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

DWORD WyModuleLoads(LPCSTR name) { return countOf(name, &Counts::loads); }
DWORD WyModuleFrees(LPCSTR name) { return countOf(name, &Counts::frees); }

DWORD WyModulesLoaded(void) {
    std::lock_guard<std::mutex> lock(modulesLock);
    return loadedNow;
}

// Returns the full length of the path even when the copy was cut, so a caller can pass a null
// buffer first and then allocate that length plus one. 0 means nothing was found.
DWORD WyModuleResolve(LPCSTR name, LPSTR path, DWORD pathSize) try {
    std::string found = resolve(name);
    if (path && pathSize > 0) {
        size_t length = std::min(found.size(), static_cast<size_t>(pathSize - 1));
        std::memcpy(path, found.data(), length);
        path[length] = '\0';
    }
    return static_cast<DWORD>(found.size());
} catch (...) {
    return 0;
}

}  // extern "C"
