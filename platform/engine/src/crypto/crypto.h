// Cryptographic primitives of the security services, all taken from OpenSSL's libcrypto:
// random bytes, SHA-256, HKDF-SHA256, scrypt, AES-256-GCM, Ed25519 and X25519. Each call
// reports failure as false; nothing here keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng::crypto {

constexpr size_t kKeySize = 32;    // AES-256 keys, Ed25519 seeds, X25519 keys, HKDF output
constexpr size_t kNonceSize = 12;  // AES-GCM nonces
constexpr size_t kTagSize = 16;    // AES-GCM tags
constexpr size_t kSignatureSize = 64;
constexpr size_t kSaltSize = 16;

// Bytes that hold a secret: wiped when they go.
class Secret {
public:
    Secret() = default;
    explicit Secret(size_t size) : bytes_(size, 0) {}
    Secret(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
    Secret(const Secret&) = default;
    Secret& operator=(const Secret& other);
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    ~Secret();
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    void clear();

private:
    std::vector<uint8_t> bytes_;
};

void wipe(void* data, size_t size);
bool equal(const uint8_t* a, const uint8_t* b, size_t size);  // in constant time

bool randomBytes(uint8_t* out, size_t size);
void sha256(const void* data, size_t size, uint8_t out[32]);
// SHA-256 of bytes given piece by piece: next gives the next piece (size 0 at the end), or false
// to give up (the digest fails).
bool sha256Pieces(const std::function<bool(const uint8_t** data, size_t* size)>& next, uint8_t out[32]);
// HKDF-SHA256 giving kKeySize bytes.
bool hkdf(const uint8_t* secret, size_t secretSize, const uint8_t* salt, size_t saltSize, const uint8_t* info,
          size_t infoSize, uint8_t out[kKeySize]);
// scrypt with N = 2^logN, giving kKeySize bytes.
bool scrypt(const char* password, size_t passwordSize, const uint8_t salt[kSaltSize], unsigned logN, unsigned r,
            unsigned p, uint8_t out[kKeySize]);

// AES-256-GCM: out receives size bytes; open fails when the tag does not match.
bool aeadSeal(const uint8_t key[kKeySize], const uint8_t nonce[kNonceSize], const uint8_t* aad, size_t aadSize,
              const uint8_t* plain, size_t size, uint8_t* out, uint8_t tag[kTagSize]);
bool aeadOpen(const uint8_t key[kKeySize], const uint8_t nonce[kNonceSize], const uint8_t* aad, size_t aadSize,
              const uint8_t* cipher, size_t size, const uint8_t tag[kTagSize], uint8_t* out);

// Ed25519: a 32-byte private seed and a 32-byte public key.
bool signKeyPair(uint8_t seed[kKeySize], uint8_t publicKey[kKeySize]);
bool signPublicOf(const uint8_t seed[kKeySize], uint8_t publicKey[kKeySize]);
bool sign(const uint8_t seed[kKeySize], const uint8_t* message, size_t size, uint8_t signature[kSignatureSize]);
bool verify(const uint8_t publicKey[kKeySize], const uint8_t* message, size_t size,
            const uint8_t signature[kSignatureSize]);

// X25519 key agreement.
bool agreeKeyPair(uint8_t privateKey[kKeySize], uint8_t publicKey[kKeySize]);
bool agreePublicOf(const uint8_t privateKey[kKeySize], uint8_t publicKey[kKeySize]);
bool agree(const uint8_t privateKey[kKeySize], const uint8_t peerPublic[kKeySize], uint8_t shared[kKeySize]);

}  // namespace eng::crypto
