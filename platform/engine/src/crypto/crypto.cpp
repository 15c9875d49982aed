// The primitives of crypto.h over OpenSSL's libcrypto.
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace eng::crypto {
namespace {

// Each operation builds a fresh OpenSSL context or key, drives it through its steps in the order
// the library requires, and leaves the result in buffers the caller owns. The four deleters here
// let unique_ptr free those objects on every early return, so a failing step needs no cleanup
// code. Ed25519 and X25519 share keyPair and publicOf and differ there only in the type id passed
// in. Secret keeps its bytes in a vector and routes destruction and reassignment through clear,
// which overwrites them with wipe. No context outlives its call, so calls depend on each other
// only through the bytes the caller passes on.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Several OpenSSL calls take lengths as int, so this check has to come before the casts:
// 2147483647 passes, while 2147483648 would turn negative and is refused.
bool fitsInt(size_t size) { return size <= static_cast<size_t>(INT_MAX); }

// Generates a key pair of the type and copies its raw private and public halves.
bool keyPair(int type, uint8_t privateKey[kKeySize], uint8_t publicKey[kKeySize]) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(type, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &raw) <= 0) return false;
    // Keygen hands over a new key through the plain pointer, so ownership is taken only once it
    // has succeeded.
    Pkey key(raw);
    // These go in as the buffer capacity and come back as the length written, hence the comparison
    // with kKeySize afterwards.
    size_t n = kKeySize, m = kKeySize;
    return EVP_PKEY_get_raw_private_key(key.get(), privateKey, &n) > 0 && n == kKeySize &&
           EVP_PKEY_get_raw_public_key(key.get(), publicKey, &m) > 0 && m == kKeySize;
}

// Rebuilds the key object from the private half alone and lets OpenSSL compute the public half, so
// a caller need only store the private bytes.
bool publicOf(int type, const uint8_t privateKey[kKeySize], uint8_t publicKey[kKeySize]) {
    Pkey key(EVP_PKEY_new_raw_private_key(type, nullptr, privateKey, kKeySize));
    size_t n = kKeySize;
    return key && EVP_PKEY_get_raw_public_key(key.get(), publicKey, &n) > 0 && n == kKeySize;
}

}  // namespace

Secret& Secret::operator=(const Secret& other) {
    // Without this test, assigning an object to itself would wipe the bytes about to be copied.
    if (this != &other) {
        // The old bytes are overwritten first, since the vector assignment may free or reuse their
        // buffer without erasing it.
        clear();
        bytes_ = other.bytes_;
    }
    return *this;
}

// The vector's buffer changes hands rather than being copied, so no second copy of the secret is
// left in the source, which ends up empty.
Secret::Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        clear();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

Secret::~Secret() { clear(); }

void Secret::clear() {
    // The overwrite must come before the vector is cleared, because afterwards its size is 0 and
    // nothing would be wiped.
    if (!bytes_.empty()) wipe(bytes_.data(), bytes_.size());
    bytes_.clear();
}

void wipe(void* data, size_t size) {
    // OPENSSL_cleanse is used because a plain memset on memory about to be freed may be optimized
    // away.
    if (data && size) OPENSSL_cleanse(data, size);
}

bool equal(const uint8_t* a, const uint8_t* b, size_t size) { return CRYPTO_memcmp(a, b, size) == 0; }

bool randomBytes(uint8_t* out, size_t size) { return fitsInt(size) && RAND_bytes(out, static_cast<int>(size)) == 1; }

void sha256(const void* data, size_t size, uint8_t out[32]) {
    SHA256(static_cast<const unsigned char*>(data), size, out);
}

bool sha256Pieces(const std::function<bool(const uint8_t** data, size_t* size)>& next, uint8_t out[32]) {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return false;
    for (;;) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!next(&data, &size)) return false;
        // An empty piece ends the stream, so next must not return one in the middle; if the first
        // piece is empty, the result is the digest of no bytes.
        if (size == 0) break;
        if (EVP_DigestUpdate(ctx.get(), data, size) != 1) return false;
    }
    unsigned int n = 0;
    return EVP_DigestFinal_ex(ctx.get(), out, &n) == 1 && n == 32;
}

bool hkdf(const uint8_t* secret, size_t secretSize, const uint8_t* salt, size_t saltSize, const uint8_t* info,
          size_t infoSize, uint8_t out[kKeySize]) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    size_t n = kKeySize;
    // The && chain fixes the order: sizes are checked before their casts, and the digest, salt,
    // key and info are set after derive_init and before the derivation.
    return ctx && fitsInt(secretSize) && fitsInt(saltSize) && fitsInt(infoSize) &&
           EVP_PKEY_derive_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) > 0 &&
           EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt, static_cast<int>(saltSize)) > 0 &&
           EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), secret, static_cast<int>(secretSize)) > 0 &&
           EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), info, static_cast<int>(infoSize)) > 0 &&
           EVP_PKEY_derive(ctx.get(), out, &n) > 0 && n == kKeySize;
}

bool scrypt(const char* password, size_t passwordSize, const uint8_t salt[kSaltSize], unsigned logN, unsigned r,
            unsigned p, uint8_t out[kKeySize]) {
    // This bounds N to between 2 and 1048576, and so the memory for a given r.
    if (logN == 0 || logN > 20 || r == 0 || p == 0) return false;
    uint64_t n = uint64_t(1) << logN;
    // scrypt needs 128 * N * r bytes; allow that with room to spare.
    uint64_t maxMemory = 128 * n * r * 2 + (1u << 20);
    return EVP_PBE_scrypt(password ? password : "", passwordSize, salt, kSaltSize, n, r, p, maxMemory, out,
                          kKeySize) == 1;
}

// The nonce comes from the caller, who must never use the same one twice with the same key, as GCM
// loses its protection then.
bool aeadSeal(const uint8_t key[kKeySize], const uint8_t nonce[kNonceSize], const uint8_t* aad, size_t aadSize,
              const uint8_t* plain, size_t size, uint8_t* out, uint8_t tag[kTagSize]) {
    if (!fitsInt(size) || !fitsInt(aadSize)) return false;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    // The cipher is chosen first without key or nonce, because the nonce length must be set before
    // the nonce itself is given.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1)
        return false;
    // A null output marks the input as additional data, which is authenticated but not encrypted
    // and must precede the plaintext.
    if (aadSize && EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad, static_cast<int>(aadSize)) != 1) return false;
    if (size && EVP_EncryptUpdate(ctx.get(), out, &n, plain, static_cast<int>(size)) != 1) return false;
    int last = 0;
    // With no plaintext, n may still hold the additional data's count: for aadSize 20 and size 0
    // it is 20, so the offset falls back to 0. The tag can be read only after the final step.
    return EVP_EncryptFinal_ex(ctx.get(), out + (size ? n : 0), &last) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
}

bool aeadOpen(const uint8_t key[kKeySize], const uint8_t nonce[kNonceSize], const uint8_t* aad, size_t aadSize,
              const uint8_t* cipher, size_t size, const uint8_t tag[kTagSize], uint8_t* out) {
    if (!fitsInt(size) || !fitsInt(aadSize)) return false;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    uint8_t expected[kTagSize];
    // The control call takes a non-const pointer, so the tag is passed as a local copy.
    std::copy(tag, tag + kTagSize, expected);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1)
        return false;
    if (aadSize && EVP_DecryptUpdate(ctx.get(), nullptr, &n, aad, static_cast<int>(aadSize)) != 1) return false;
    if (size && EVP_DecryptUpdate(ctx.get(), out, &n, cipher, static_cast<int>(size)) != 1) return false;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, expected) != 1) return false;
    int last = 0;
    // The final step compares the tags; until it succeeds, the bytes already in out are
    // unverified.
    if (EVP_DecryptFinal_ex(ctx.get(), out + (size ? n : 0), &last) == 1) return true;
    wipe(out, size);  // never hand out bytes that failed their check
    return false;
}

bool signKeyPair(uint8_t seed[kKeySize], uint8_t publicKey[kKeySize]) {
    return keyPair(EVP_PKEY_ED25519, seed, publicKey);
}

bool signPublicOf(const uint8_t seed[kKeySize], uint8_t publicKey[kKeySize]) {
    return publicOf(EVP_PKEY_ED25519, seed, publicKey);
}

bool sign(const uint8_t seed[kKeySize], const uint8_t* message, size_t size, uint8_t signature[kSignatureSize]) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, kKeySize));
    MdCtx ctx(EVP_MD_CTX_new());
    size_t n = kSignatureSize;
    // The digest argument is null because Ed25519 does its own hashing, and the message must go in
    // whole through the one-shot call.
    return key && ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestSign(ctx.get(), signature, &n, message, size) == 1 && n == kSignatureSize;
}

// A malformed key, a setup failure and a wrong signature all give false, so the caller can't tell
// them apart.
bool verify(const uint8_t publicKey[kKeySize], const uint8_t* message, size_t size,
            const uint8_t signature[kSignatureSize]) {
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey, kKeySize));
    MdCtx ctx(EVP_MD_CTX_new());
    // The comparison with 1 matters, since OpenSSL can report errors as negative values, which
    // would count as true.
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), signature, kSignatureSize, message, size) == 1;
}

bool agreeKeyPair(uint8_t privateKey[kKeySize], uint8_t publicKey[kKeySize]) {
    return keyPair(EVP_PKEY_X25519, privateKey, publicKey);
}

bool agreePublicOf(const uint8_t privateKey[kKeySize], uint8_t publicKey[kKeySize]) {
    return publicOf(EVP_PKEY_X25519, privateKey, publicKey);
}

// Each side passes its own private key and the other's public key, and both arrive at the same
// bytes. The buffer may have been written even when the result is false, so use it only on true.
bool agree(const uint8_t privateKey[kKeySize], const uint8_t peerPublic[kKeySize], uint8_t shared[kKeySize]) {
    Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey, kKeySize));
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublic, kKeySize));
    if (!own || !peer) return false;
    PkeyCtx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    size_t n = kKeySize;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) <= 0 ||
        EVP_PKEY_derive(ctx.get(), shared, &n) <= 0 || n != kKeySize)
        return false;
    // An all-zero result means the peer's key was of low order: refuse it.
    uint8_t zero[kKeySize] = {};
    return !equal(shared, zero, kKeySize);
}

}  // namespace eng::crypto
