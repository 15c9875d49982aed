// Certificates: a certifier's signed statement that a name holds a pair of public keys until a
// date, and the trust a set of certificates gives a name and key, starting from keys that are
// trusted already.
#pragma once

#include "crypto.h"
#include "npendrel.h"

#include <string>
#include <vector>

namespace eng::cert {

using Encoded = std::vector<uint8_t>;

struct Certificate {
    std::string subject;  // canonical name of the holder
    std::string issuer;   // canonical name of the certifier that signed it
    uint8_t subjectSign[crypto::kKeySize] = {};  // holder's Ed25519 key
    uint8_t subjectSeal[crypto::kKeySize] = {};  // holder's X25519 key
    uint8_t issuerKey[crypto::kKeySize] = {};    // certifier's Ed25519 key
    TIMEDATE issued{};
    TIMEDATE expires{};
    uint8_t signature[crypto::kSignatureSize] = {};
};

// Fills in the issuer's key from its private seed and signs; false when a primitive fails.
bool issue(const uint8_t issuerSeed[crypto::kKeySize], Certificate* c);
void encode(const Certificate& c, Encoded* out);
// False for bytes that are no certificate (the signature is not checked here).
bool decode(const uint8_t* bytes, size_t size, Certificate* c);
bool signatureValid(const Certificate& c);
bool selfSigned(const Certificate& c);

// Orders two times (date, then time of day; a time part that is a wildcard counts as the end
// of the day): negative, 0 or positive.
int compareTimes(const TIMEDATE& a, const TIMEDATE& b);
bool sameName(const std::string& a, const std::string& b);
// Whether a name stands below a certifier's: it ends in "/" and the certifier's name.
bool descendsFrom(const std::string& name, const std::string& certifier);

struct Anchor {
    std::string name;
    uint8_t key[crypto::kKeySize] = {};
};

enum class Trust { Trusted, Expired, Untrusted };

// Whether name and key are reached from the anchors through certificates of the set: a
// certificate counts once its issuer (name and key) is trusted, its signature holds and it has
// not expired at `now`; its holder is then trusted too. Expired tells that only an expired
// certificate stood in the way.
Trust evaluate(const std::vector<Anchor>& anchors, const std::vector<Encoded>& certificates, const std::string& name,
               const uint8_t key[crypto::kKeySize], const TIMEDATE& now);

// The keys an ID trusts: its own, then each certifier up its own chain (the issuer of its own
// certificate, that certifier's issuer, and so on). Certificates issued to it by other
// certifiers (cross-certificates) make none of them trusted.
std::vector<Anchor> chainAnchors(const std::string& name, const uint8_t key[crypto::kKeySize],
                                 const std::vector<Encoded>& certificates);

// The roots a set holds: self-signed certificates whose signature holds.
std::vector<Anchor> roots(const std::vector<Encoded>& certificates);

// The certificate of the set that names this holder and key and expires last; false when none.
bool ownCertificate(const std::vector<Encoded>& certificates, const std::string& name,
                    const uint8_t key[crypto::kKeySize], Certificate* out);

}  // namespace eng::cert
