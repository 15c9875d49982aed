// A filter library that misbehaves as its argument asks: "fail" answers a status and writes
// nothing, "damaged" writes an exchange file whose record claims more bytes than it holds, "odd"
// one whose last record of odd length has no pad byte.
#include <cstdio>
#include <cstring>

extern "C" __attribute__((visibility("default"))) unsigned int FilterEntry(void* block, unsigned short,
                                                                           unsigned short, const char* argument,
                                                                           const char*) {
    if (std::strcmp(argument, "fail") == 0) return 0x0104;
    std::FILE* f = std::fopen(static_cast<const char*>(block), "wb");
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
