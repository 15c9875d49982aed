// Internal interface of opened certifiers (certifier.cpp), used by registration (register.cpp).
#pragma once

#include "security.h"

namespace eng::sec {

// An opened certifier: its ID file's public part and keys, and the date until which the
// certificates it makes are valid.
struct CertifierContext : Object {
    std::string path;
    IdPublic pub;
    IdKeys keys;
    TIMEDATE expiration{};
};

// The certifier of a context handle (ERR_BAD_HANDLE when it is none).
STATUS findCertifier(DHANDLE handle, CertifierContext** out);
// A certifier that may certify: its own certificate has not expired (ERR_SEC_CERT_EXPIRED)
// and is trusted (ERR_SEC_CERT_UNTRUSTED) - by the user's own certifiers when the user's ID
// holds certificates, else by the root of the certifier's own chain. *own: its certificate.
STATUS usableCertifier(const CertifierContext& certifier, cert::Certificate* own);
// A certificate from the certifier for the holder's name and keys, valid until the earlier of
// `until` and the certifier's own expiration.
STATUS certify(const CertifierContext& certifier, const cert::Certificate& own, const TIMEDATE& until,
               const IdPublic& holder, cert::Encoded* out);
// Adds a certificate to a set in place of those of the same issuer for the same holder.
void putCertificate(std::vector<cert::Encoded>* set, const cert::Encoded& certificate);

// Passwords behind the digests EngSecHashPassword made lately (password.cpp): in memory only,
// each handed out once.
void rememberDigest(const uint8_t* digest, const char* password);
bool passwordOfDigest(const uint8_t* digest, crypto::Secret* password);

}  // namespace eng::sec
