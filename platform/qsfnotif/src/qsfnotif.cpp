// The notification library: the same-device flag and the password cache (stub).
#include "qsfnotif.h"

extern "C" {
std::int32_t GetIsSameDevice(void) { return 1; }
void SetIsSameDevice(std::int32_t) {}
std::int32_t GetPasswordCache(char* buffer) {
    if (buffer)
        buffer[0] = '\0';
    return 1;
}
void SetPasswordCache(const char*) {}
}
