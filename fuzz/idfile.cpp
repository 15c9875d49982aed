// ID files from outside: a file of fuzzed bytes is read for its public part (every selector)
// and, when the engine takes it, opened whole and written again; what was read before reads the
// same after. The checksum of the input is made right on request, so that the fuzzer gets past
// it to the fields behind it, and the key derivation's costs are kept small enough to run.
//
// Input: BYTE flags (0x01: put the right checksum last), then the file.
#include "support.h"

#include <openssl/sha.h>

#include <cstring>

namespace {

constexpr size_t kChecksum = 32;
constexpr size_t kFixedHead = 82;  // magic, version, flags, two lengths, two keys, created

// Costs of the key derivation at most 2^11 x 8 x 2, so that an input runs in milliseconds.
void keepCostsSmall(std::string& file) {
    if (file.size() < kFixedHead) return;
    const size_t at = kFixedHead + static_cast<uint8_t>(file[8]) + static_cast<uint8_t>(file[9]);
    if (at + 4 > file.size() || file[at] != 1) return;
    auto clamp = [&](size_t i, uint8_t max) {
        if (static_cast<uint8_t>(file[i]) > max) file[i] = static_cast<char>(max);
    };
    clamp(at + 1, 11);
    clamp(at + 2, 8);
    clamp(at + 3, 2);
}

void putChecksum(std::string& file) {
    if (file.size() < kChecksum) return;
    SHA256(reinterpret_cast<const unsigned char*>(file.data()), file.size() - kChecksum,
           reinterpret_cast<unsigned char*>(&file[file.size() - kChecksum]));
}

// The public part as the engine reads it: each selector's status and value.
std::string publicPart(const char* path) {
    std::string out;
    for (WORD selector = 0; selector <= 8; ++selector) {
        unsigned char buffer[SEC_NAME_SIZE];
        std::memset(buffer, 0xAA, sizeof buffer);
        WORD length = 0xEEEE;
        const STATUS st = EngSecGetIdFileInfo(path, selector, buffer, sizeof buffer, &length);
        out += std::to_string(st) + ":";
        if (st != NOERROR) continue;
        FUZZ_CHECK(length < sizeof buffer, "a value fits its buffer");
        if (selector == IDFILE_USER_NAME)
            FUZZ_CHECK(buffer[length] == 0 && std::strlen(reinterpret_cast<char*>(buffer)) == length, "a name is terminated");
        out.append(reinterpret_cast<char*>(buffer), length);
        out += ";";
        // Too small a buffer is refused, never overrun.
        unsigned char small[2];
        EngSecGetIdFileInfo(path, selector, small, sizeof small, nullptr);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    fuzz::NoLeaks noLeaks;
    fuzz::Input in(data, size);
    const uint8_t flags = in.u8();
    std::string file = in.rest();
    keepCostsSmall(file);
    if (flags & 1) putChecksum(file);
    const std::string path = fuzz::dataDir() + "/fuzz.id";
    if (!fuzz::writeFile(path, file)) return 0;
    const std::string before = publicPart("fuzz.id");
    // Opened whole with a password, and written again without one when it takes it.
    if (EngSecSetIdPassword("fuzz.id", "pw", "") == NOERROR) {
        FUZZ_CHECK(publicPart("fuzz.id") == before, "a file written again reads the same: " + before);
        FUZZ_CHECK(EngSecSetIdPassword("fuzz.id", "", "") == NOERROR, "a file the engine wrote opens");
    }
    return 0;
}
