// The registry's file from outside: a file is read or refused as a whole. A refused file makes
// every call answer a status and is never written over; a file that reads can be walked key by
// key and value by value within the callers' buffers, takes a change, and reads back with it.
//
// Input: the bytes of a registry file.
#include "support.h"
#include "win32registry.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const std::string& file() {
    static std::string path;
    if (path.empty()) {
        char name[] = "/tmp/pendrel-fuzz-registry-XXXXXX";
        if (!mkdtemp(name)) fuzz::fail("mkdtemp");
        path = std::string(name) + "/registry";
        std::string dir = name;
        std::atexit([] { std::system(("rm -rf '" + path.substr(0, path.rfind('/')) + "'").c_str()); });
        setenv("PENDREL_REGISTRY", path.c_str(), 1);
    }
    return path;
}

// Visits every key below `key` (depth bounded) and reads each value into a small buffer.
void walk(HKEY key, int depth, size_t* keys) {
    FUZZ_CHECK(depth < 300 && ++*keys < 100000, "the tree is finite");
    char name[WY_REG_MAX_VALUE_NAME + 1];
    unsigned char data[64];
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        LONG status = RegEnumValue(key, i, name, &nameSize, nullptr, &type, data, &dataSize);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        FUZZ_CHECK(status == ERROR_SUCCESS || status == ERROR_MORE_DATA, "a value enumerates");
        if (status == ERROR_SUCCESS)
            FUZZ_CHECK(dataSize <= sizeof data, "a value's data fits the buffer it was read into");
    }
    for (DWORD i = 0;; ++i) {
        char sub[WY_REG_MAX_KEY_NAME + 1];
        DWORD subSize = sizeof sub;
        LONG status = RegEnumKeyEx(key, i, sub, &subSize, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        FUZZ_CHECK(status == ERROR_SUCCESS, "a subkey enumerates");
        HKEY child = nullptr;
        FUZZ_CHECK(RegOpenKeyEx(key, sub, 0, KEY_ALL_ACCESS, &child) == ERROR_SUCCESS, "an enumerated subkey opens");
        walk(child, depth + 1, keys);
        RegCloseKey(child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!fuzz::writeFile(file(), bytes)) fuzz::fail("write the file");
    WyRegistryReset();
    HKEY key = nullptr;
    LONG status = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status == ERROR_CANTREAD) {
        FUZZ_CHECK(fuzz::readFile(file()) == bytes, "a file that cannot be read is never written over");
        return 0;
    }
    FUZZ_CHECK(status == ERROR_SUCCESS, "a file that reads takes a new key");
    size_t keys = 0;
    walk(HKEY_CURRENT_USER, 0, &keys);
    DWORD value = 0x12345678;
    FUZZ_CHECK(RegSetValueEx(key, "Mark", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS,
               "a value is set");
    RegCloseKey(key);
    WyRegistryReset();
    FUZZ_CHECK(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Fuzz", 0, KEY_READ, &key) == ERROR_SUCCESS,
               "the file written reads back");
    DWORD back = 0, backSize = 4;
    FUZZ_CHECK(RegQueryValueEx(key, "Mark", nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &backSize) == ERROR_SUCCESS &&
                   back == value,
               "with the value set");
    RegCloseKey(key);
    FUZZ_CHECK(WyRegistryOpenKeys() == 0, "every key is closed");
    return 0;
}
