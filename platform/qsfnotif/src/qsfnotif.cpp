// The notification library: the same-device flag and the password cache. Both live in the
// process (the library stays mapped after it is freed). The flag is kept too, when QSFNOTIF_DIR
// names a folder, in a file there so that it lasts between HotSyncs; the cache never leaves
// the process's memory.
#include "qsfnotif.h"
#include "files.h"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex stateLock;
std::int32_t sameDevice = 1;
std::string cacheText;

std::string folder() {
    const char* dir = std::getenv("QSFNOTIF_DIR");
    return dir && *dir ? std::string(dir) : std::string();
}

// The whole of a small file, or false when it is missing or cannot be read.
bool readFile(const std::string& path, std::string* text) {
    eng::fs::File file;
    if (file.open(path, O_RDONLY | O_CLOEXEC))
        return false;
    char buffer[QSFNOTIF_CACHE_SIZE];
    size_t got = 0;
    if (file.readAt(buffer, sizeof buffer, 0, &got))
        return false;
    text->assign(buffer, got);
    return true;
}

void writeFile(const std::string& path, const std::string& text) {
    eng::fs::writeWhole(path, text.data(), text.size(), 0600, eng::fs::Place::Replace);
}

// Reads the kept flag from the folder, when there is one.
void refresh() {
    std::string dir = folder();
    if (dir.empty())
        return;
    std::string text;
    if (readFile(dir + "/samedevice", &text))
        sameDevice = text.empty() || text[0] != '0' ? 1 : 0;
}

}  // namespace

extern "C" {

std::int32_t GetIsSameDevice(void) try {
    std::lock_guard<std::mutex> lock(stateLock);
    refresh();
    return sameDevice;
} catch (...) {
    return 1;
}

void SetIsSameDevice(std::int32_t same) try {
    std::lock_guard<std::mutex> lock(stateLock);
    sameDevice = same ? 1 : 0;
    std::string dir = folder();
    if (!dir.empty())
        writeFile(dir + "/samedevice", sameDevice ? "1" : "0");
} catch (...) {
}

std::int32_t GetPasswordCache(char* buffer) try {
    std::lock_guard<std::mutex> lock(stateLock);
    if (buffer) {
        std::memcpy(buffer, cacheText.c_str(), cacheText.size() + 1);
    }
    return std::getenv("QSFNOTIF_NO_PROMPT") ? 0 : 1;
} catch (...) {
    if (buffer)
        buffer[0] = '\0';
    return 0;
}

void SetPasswordCache(const char* text) try {
    std::lock_guard<std::mutex> lock(stateLock);
    size_t length = text ? strnlen(text, QSFNOTIF_CACHE_SIZE) : 0;
    cacheText = length < QSFNOTIF_CACHE_SIZE && text ? std::string(text, length) : std::string();
} catch (...) {
}

}  // extern "C"
