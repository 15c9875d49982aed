// Opened certifiers: the certifier context, cross-certification and recertification.
#include "certifier.h"

#include "names.h"

#include <cstring>

namespace eng::sec {
namespace {

// Signs the names and public keys of ID files with an opened certifier and stores the resulting
// certificates in those files. Opening puts the certifier's public part and keys behind a handle;
// cross-certifying and recertifying both run certifyFile on that handle, differing in the expiry
// they pass and in whether the holder's name must lie below the certifier's. certifyFile refreshes
// and checks the certifier before it reads the target, and writes only as its last step, so a
// refused request does not reach setIdCertificates.
constexpr WORD kCertifierVersion = 1;

}  // namespace

namespace {

// The certificates the certifier's ID file holds now: those added since the context was opened
// (a cross-certificate) count for what it certifies next. A file that cannot be read, or that
// now holds other keys, leaves the context's list as it was.
void refreshCertificates(CertifierContext& c) {
    // Only the public part is read again, so no password is needed and the context's private keys
    // stay as they are.
    IdPublic now;
    if (readIdPublic(c.path, &now) != NOERROR) {
        clearFailure();  // not the call's failure: it goes on with the list it has
        return;
    }
    // The context goes on signing with the keys it was opened with, so certificates for another
    // name or key would not belong to its signatures.
    if (!cert::sameName(now.name, c.pub.name) ||
        std::memcmp(now.signPublic, c.pub.signPublic, sizeof now.signPublic) != 0)
        return;
    c.pub.certificates = std::move(now.certificates);
}

}  // namespace

// Each lookup reads the ID file again and may replace the context's certificate list, so
// references into that list must not be kept across calls.
STATUS findCertifier(DHANDLE handle, CertifierContext** out) {
    *out = find<CertifierContext>(handle, Kind::CertifierContext);
    if (!*out) return ERR_BAD_HANDLE;
    refreshCertificates(**out);
    return NOERROR;
}

// Fills own even when the later checks fail; certify needs its expiry as an upper limit.
STATUS usableCertifier(const CertifierContext& c, cert::Certificate* own) {
    if (!cert::ownCertificate(c.pub.certificates, c.pub.name, c.pub.signPublic, own)) {
        recordFailure(ERR_SEC_CERT_UNTRUSTED, c.path);
        return ERR_SEC_CERT_UNTRUSTED;
    }
    const TIMEDATE now = nowTimedate();
    STATUS st = NOERROR;
    // ownCertificate picks the one that expires last, so if this one is over, the certifier has no
    // current certificate of its own.
    if (cert::compareTimes(own->expires, now) < 0) {
        st = ERR_SEC_CERT_EXPIRED;
    } else {
        const IdPublic* user = nullptr;
        // Without a user ID that holds certificates, the roots in the certifier's own list serve
        // as anchors. Otherwise the user's chain decides: a user "Ann/Org" certified by "Org"
        // accepts a "Sales/Org" that "Org" certified.
        const bool userCertified = userPublic(&user) == NOERROR && !user->certificates.empty();
        // Having no readable user ID is just the other case here, so a failure recorded while
        // looking must not remain.
        clearFailure();
        // user is read only when userCertified holds, so the null pointer is not followed.
        const std::vector<cert::Anchor> anchors =
            userCertified ? cert::chainAnchors(user->name, user->signPublic, user->certificates)
                          : cert::roots(c.pub.certificates);
        switch (cert::evaluate(anchors, c.pub.certificates, c.pub.name, c.pub.signPublic, now)) {
        case cert::Trust::Trusted: break;
        case cert::Trust::Expired: st = ERR_SEC_CERT_EXPIRED; break;
        case cert::Trust::Untrusted: st = ERR_SEC_CERT_UNTRUSTED; break;
        }
    }
    if (st) recordFailure(st, c.path);
    return st;
}

STATUS certify(const CertifierContext& c, const cert::Certificate& own, const TIMEDATE& until,
               const IdPublic& holder, cert::Encoded* out) {
    cert::Certificate made;
    made.subject = holder.name;
    made.issuer = c.pub.name;
    std::memcpy(made.subjectSign, holder.signPublic, sizeof made.subjectSign);
    std::memcpy(made.subjectSeal, holder.sealPublic, sizeof made.subjectSeal);
    made.issued = nowTimedate();
    // A certificate does not outlive the certifier's own: with ten years asked for and four left
    // on own, it gets four.
    made.expires = cert::compareTimes(until, own.expires) < 0 ? until : own.expires;
    // issue sets the issuer's key from the seed, so it is not filled in above. A holder name that
    // is empty or longer than 255 bytes is refused there and also comes back as ERR_SEC_CRYPTO.
    if (!cert::issue(c.keys.signSeed.data(), &made)) return ERR_SEC_CRYPTO;
    cert::encode(made, out);
    return NOERROR;
}

// A new certificate takes the place of those with the same two names and the same two signing
// keys, whatever their dates. One from the same issuer name under another key stays, as do entries
// that do not decode. If the new one does not decode, the set is unchanged.
void putCertificate(std::vector<cert::Encoded>* set, const cert::Encoded& certificate) {
    cert::Certificate added;
    if (!cert::decode(certificate.data(), certificate.size(), &added)) return;
    std::vector<cert::Encoded> kept;
    for (const cert::Encoded& e : *set) {
        cert::Certificate c;
        const bool replaced = cert::decode(e.data(), e.size(), &c) && cert::sameName(c.subject, added.subject) &&
                              cert::sameName(c.issuer, added.issuer) &&
                              std::memcmp(c.subjectSign, added.subjectSign, sizeof c.subjectSign) == 0 &&
                              std::memcmp(c.issuerKey, added.issuerKey, sizeof c.issuerKey) == 0;
        if (!replaced) kept.push_back(e);
    }
    // The first place matters: ownCertificate keeps the earlier of two with equal expiry, and
    // chainAnchors follows the first that fits.
    kept.insert(kept.begin(), certificate);
    *set = std::move(kept);
}

}  // namespace eng::sec

using eng::sec::CertifierContext;

namespace {

// The ID file at path and the certificates it would hold with one more from the certifier.
STATUS certifyFile(DHANDLE context, const char* path, const TIMEDATE* expiration, bool below) {
    using namespace eng;
    CertifierContext* c;
    if (STATUS st = sec::findCertifier(context, &c)) return st;
    if (!path || !*path) return ERR_BAD_PARAM;
    cert::Certificate own;
    if (STATUS st = sec::usableCertifier(*c, &own)) return st;
    std::string file;
    if (STATUS st = sec::resolveIdPath(path, &file)) return st;
    sec::IdPublic holder;
    if (STATUS st = sec::readIdPublic(file, &holder)) return st;
    // With below set, "Sales" can certify "Ann/Sales" but not "Ann/Other" or itself.
    if (below && !cert::descendsFrom(holder.name, c->pub.name)) {
        recordFailure(ERR_BAD_PARAM, file);
        return ERR_BAD_PARAM;
    }
    cert::Encoded made;
    // Without a date from the caller, the one given when the context was opened applies; certify
    // may shorten either.
    if (STATUS st = sec::certify(*c, own, expiration ? *expiration : c->expiration, holder, &made)) return st;
    std::vector<cert::Encoded> set = holder.certificates;
    sec::putCertificate(&set, made);
    return sec::setIdCertificates(file, set);
}

}  // namespace

extern "C" {

STATUS EngSecGetCertifierContext(const char* path, const BYTE* digest, const char* reserved, TIMEDATE expiration,
                                 char* name, DHANDLE* context, BOOL* hierarchical, WORD* version) try {
    ENG_ENTRY("EngSecGetCertifierContext");
    using namespace eng;
    (void)reserved;
    // Cleared before any check, so a failed call leaves an empty name.
    if (name) name[0] = 0;
    if (!path || !*path || !context) return ERR_BAD_PARAM;
    std::string file;
    if (STATUS st = sec::resolveIdPath(path, &file)) return st;
    // The password behind the digest, terminated, in bytes that are wiped when they go.
    crypto::Secret password;
    if (digest && !sec::passwordOfDigest(digest, &password)) return ERR_SEC_WRONG_PASSWORD;
    auto made = std::make_unique<CertifierContext>();
    // text points into password's bytes, so password must live until openIdFile returns. Without a
    // digest, openIdFile gets a null password.
    const char* text = digest ? reinterpret_cast<const char*>(password.data()) : nullptr;
    if (STATUS st = sec::openIdFile(file, text, &made->pub, &made->keys)) return st;
    if (!(made->pub.flags & sec::kIdCertifier)) {
        recordFailure(ERR_SEC_NOT_CERTIFIER, file);
        return ERR_SEC_NOT_CERTIFIER;
    }
    made->path = file;
    made->expiration = expiration;
    // Name and flag are copied out now because made is empty once it has been moved into the
    // handle table.
    const std::string certifierName = made->pub.name;
    const BOOL isHierarchical = (made->pub.flags & sec::kIdHierarchical) ? TRUE : FALSE;
    const DHANDLE handle = addHandle(Kind::CertifierContext, std::move(made));
    if (!handle) return ERR_MEMORY;
    *context = handle;
    if (name) copyText(certifierName, name, SEC_NAME_SIZE);
    if (hierarchical) *hierarchical = isHierarchical;
    if (version) *version = sec::kCertifierVersion;
    return NOERROR;
} ENG_CATCH

void EngSecFreeCertifierContext(DHANDLE context) try {
    ENG_ENTRY_NOFAIL("EngSecFreeCertifierContext");
    // The kind is checked first, so a handle to some other object is not removed by mistake.
    if (eng::handleKind(context) == eng::Kind::CertifierContext) eng::removeHandle(context);  // wipes its keys
} ENG_CATCH_VOID

STATUS EngSecCrossCertify(DHANDLE context, WORD reserved, const char* registrationServer, const char* path,
                          const void* reserved2, const char* comment, DWORD, DWORD, DWORD, DWORD) try {
    ENG_ENTRY("EngSecCrossCertify");
    (void)registrationServer;
    (void)comment;
    if (reserved != 0 || reserved2) return ERR_BAD_PARAM;
    // Cross-certifying takes a holder with any name and uses the context's expiry.
    return certifyFile(context, path, nullptr, false);
} ENG_CATCH

STATUS EngSecRecertify(DHANDLE context, WORD reserved, const char* registrationServer, const char* comment,
                       const char* path, TIMEDATE expiration, DWORD, DWORD, DWORD, DWORD) try {
    ENG_ENTRY("EngSecRecertify");
    (void)registrationServer;
    (void)comment;
    if (reserved != 0) return ERR_BAD_PARAM;
    // Recertifying brings its own expiry and requires the holder's name to lie below the
    // certifier's.
    return certifyFile(context, path, &expiration, true);
} ENG_CATCH

}  // extern "C"
