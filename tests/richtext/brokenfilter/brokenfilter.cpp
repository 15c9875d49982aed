// A filter library that misbehaves, or shows what it was given, as its argument asks: "fail"
// answers a status and writes nothing, "damaged" writes an exchange file whose record claims
// more bytes than it holds, "odd" one whose last record of odd length has no pad byte,
// "redirect" names the user's file as the exchange file it wrote, "copy" copies the exchange
// file it is given to the user's file.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool copyFile(const char* from, const char* to) {
    std::FILE* in = std::fopen(from, "rb");
    if (!in) return false;
    std::FILE* out = std::fopen(to, "wb");
    bool ok = out != nullptr;
    char buffer[4096];
    size_t n;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
    std::fclose(in);
    if (out) ok = std::fclose(out) == 0 && ok;
    return ok;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) unsigned int FilterEntry(void* block, unsigned short,
                                                                           unsigned short, const char* argument,
                                                                           const char* file) {
    char* name = static_cast<char*>(block);
    if (std::strcmp(argument, "fail") == 0) return 0x0104;
    if (std::strcmp(argument, "copy") == 0) return copyFile(name, file) ? 0 : 0x010A;
    if (std::strcmp(argument, "redirect") == 0) {
        const std::string user = file;
        if (user.size() >= 100) return 0x0104;
        std::memcpy(name, user.c_str(), user.size() + 1);
        return 0;
    }
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return 0x010A;
    const unsigned char bytes[] = {1, 0, 0x85, 0xFF, 0x40, 0x00, 1, 0, 0, 10, 'a', 'b'};
    const unsigned char odd[] = {1, 0, 0x85, 0xFF, 11, 0, 1, 0, 0, 10, 'a', 'b', 'c'};
    if (std::strcmp(argument, "odd") == 0)
        std::fwrite(odd, 1, sizeof odd, f);
    else
        std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    return 0;
}
