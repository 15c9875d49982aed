// Password hashes for keeping: salted scrypt digests that carry their own parameters.
#include "certifier.h"

#include <array>
#include <cstring>
#include <deque>

namespace eng {
namespace {

// Makes and checks password digests, and remembers the last few passwords hashed so that one can
// be fetched by its digest. EngSecHashPassword fills a digest with header, fresh salt and scrypt
// hash and passes it to rememberDigest; passwordOfDigest later hands the password over once.
// EngSecCheckPassword works from the digest alone and does not use that shared list.
constexpr uint8_t kMagic[4] = {'P', 'N', 'P', 'H'};
constexpr uint8_t kVersion = 1;
// The cost exponent 15 means N = 32768; with r = 8, scrypt needs 128 * 32768 * 8 bytes, 32 MiB,
// for each hash or check. Changing a value makes EngSecCheckPassword refuse digests made before.
constexpr uint8_t kLogN = 15, kR = 8, kP = 1;
constexpr size_t kSaltAt = 8;
constexpr size_t kHashAt = kSaltAt + crypto::kSaltSize;
static_assert(kHashAt + crypto::kKeySize <= SEC_PASSWORD_DIGEST_SIZE, "the digest holds salt and hash");
constexpr size_t kRememberedDigests = 8;

// A recent digest and the password it was made of (terminated).
struct Remembered {
    std::array<uint8_t, SEC_PASSWORD_DIGEST_SIZE> digest{};
    crypto::Secret password;
};

// The hook is registered on the first call only, so the list is cleared once at shutdown.
std::deque<Remembered>& remembered() {
    static auto* list = new std::deque<Remembered>();  // never destroyed, as the handle table
    static bool hooked = false;
    if (!hooked) {
        addShutdownHook([] { remembered().clear(); });  // wipes the passwords
        hooked = true;
    }
    return *list;
}

}  // namespace

namespace sec {

void rememberDigest(const uint8_t* digest, const char* password) {
    Remembered r;
    std::memcpy(r.digest.data(), digest, r.digest.size());
    // The terminating zero is kept, so the stored password can be read as a C string.
    r.password = crypto::Secret(reinterpret_cast<const uint8_t*>(password), std::strlen(password) + 1);
    std::deque<Remembered>& list = remembered();
    // With eight entries held, a ninth pushes out the oldest.
    if (list.size() >= kRememberedDigests) list.pop_front();
    list.push_back(std::move(r));
}

// Moves the password out and drops its entry, so a second call with the same digest returns false.
bool passwordOfDigest(const uint8_t* digest, crypto::Secret* password) {
    std::deque<Remembered>& list = remembered();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!crypto::equal(it->digest.data(), digest, SEC_PASSWORD_DIGEST_SIZE)) continue;
        *password = std::move(it->password);
        list.erase(it);
        return true;
    }
    return false;
}

}  // namespace sec
}  // namespace eng

extern "C" {

STATUS EngSecHashPassword(const char* password, BYTE* digest) try {
    ENG_ENTRY("EngSecHashPassword");
    using namespace eng;
    if (!password || !digest) return ERR_BAD_PARAM;
    // Built in a local buffer: on failure the caller's digest stays as it was.
    uint8_t out[SEC_PASSWORD_DIGEST_SIZE] = {};
    std::memcpy(out, kMagic, sizeof kMagic);
    out[4] = kVersion;
    out[5] = kLogN;
    out[6] = kR;
    out[7] = kP;
    if (!crypto::randomBytes(out + kSaltAt, crypto::kSaltSize) ||
        !crypto::scrypt(password, std::strlen(password), out + kSaltAt, kLogN, kR, kP, out + kHashAt))
        return ERR_SEC_CRYPTO;
    std::memcpy(digest, out, sizeof out);
    sec::rememberDigest(out, password);
    return NOERROR;
} ENG_CATCH

STATUS EngSecCheckPassword(const char* password, const BYTE* digest) try {
    ENG_ENTRY("EngSecCheckPassword");
    using namespace eng;
    if (!password || !digest) return ERR_BAD_PARAM;
    // Only the parameters this engine writes: a crafted digest cannot ask for a huge cost.
    if (std::memcmp(digest, kMagic, sizeof kMagic) != 0 || digest[4] != kVersion || digest[5] != kLogN ||
        digest[6] != kR || digest[7] != kP)
        return ERR_BAD_PARAM;
    uint8_t hash[crypto::kKeySize];
    // The header bytes were found equal to these constants, so the salt is all that is taken from
    // the digest here.
    if (!crypto::scrypt(password, std::strlen(password), digest + kSaltAt, kLogN, kR, kP, hash)) return ERR_SEC_CRYPTO;
    const bool same = crypto::equal(hash, digest + kHashAt, sizeof hash);
    crypto::wipe(hash, sizeof hash);
    return same ? NOERROR : ERR_SEC_WRONG_PASSWORD;
} ENG_CATCH

}  // extern "C"
