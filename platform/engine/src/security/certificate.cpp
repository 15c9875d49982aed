// Certificates: their layout, signing and checking, and the trust a set of them gives.
#include "certificate.h"

#include "encoding.h"

#include <cstring>
#include <strings.h>

namespace eng::cert {
namespace {

// Turns certificates into bytes and back, signs and verifies them, and works out which pairs of
// name and key a set of them vouches for. Signing, verifying and encoding share one layout
// routine, and decode reads the same order back, so a changed field must change in both. Trust is
// computed in two directions: evaluate spreads it downwards from given anchors to holders, while
// chainAnchors climbs from one holder to its certifiers. Both work on decoded copies of the set,
// from which entries that do not decode are dropped.
constexpr uint8_t kMagic[4] = {'P', 'N', 'C', 'T'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kEd25519 = 1;
// Goes in front of the body when signing and verifying but is not stored in the encoded
// certificate. It ties a signature to this use of the key, and changing it makes existing
// signatures fail.
constexpr uint8_t kContext[7] = {'P', 'N', 'C', 'E', 'R', 'T', '1'};
// magic, version, algorithm, two lengths, three keys, two times
constexpr size_t kFixedSize = 4 + 1 + 1 + 1 + 1 + 3 * crypto::kKeySize + 8 + 8;

// Everything the signature covers: the fields before it.
void body(const Certificate& c, Encoded* out) {
    out->clear();
    putBytes(*out, kMagic, sizeof kMagic);
    out->push_back(kVersion);
    out->push_back(kEd25519);
    // Each length has one byte, and nothing here checks that it fits: a name of 300 bytes would be
    // written as 44. issue refuses such names before it signs.
    out->push_back(static_cast<uint8_t>(c.subject.size()));
    out->push_back(static_cast<uint8_t>(c.issuer.size()));
    putBytes(*out, c.subjectSign, sizeof c.subjectSign);
    putBytes(*out, c.subjectSeal, sizeof c.subjectSeal);
    putBytes(*out, c.issuerKey, sizeof c.issuerKey);
    putDword(*out, c.issued.Innards[0]);
    putDword(*out, c.issued.Innards[1]);
    putDword(*out, c.expires.Innards[0]);
    putDword(*out, c.expires.Innards[1]);
    putBytes(*out, c.subject.data(), c.subject.size());
    putBytes(*out, c.issuer.data(), c.issuer.size());
}

Encoded signedMessage(const Certificate& c) {
    Encoded b;
    body(c, &b);
    b.insert(b.begin(), kContext, kContext + sizeof kContext);
    return b;
}

// Makes one number that sorts as the time does, with the low 24 bits of Innards[1] above
// Innards[0]. The top byte of Innards[1] is left out: Innards of 5 and 0x81000002 give
// 0x0000000200000005.
uint64_t timeKey(const TIMEDATE& t) {
    // A wildcard time of day (a date alone) sorts after every time of that day.
    const uint64_t time = t.Innards[0] == 0xFFFFFFFFu ? 0xFFFFFFFFull : t.Innards[0];
    return (static_cast<uint64_t>(t.Innards[1] & 0xFFFFFFu) << 32) | time;
}

bool sameKey(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, crypto::kKeySize) == 0; }

// Name and key must match in the same anchor; a known key under another name is not enough.
bool trusted(const std::vector<Anchor>& set, const std::string& name, const uint8_t* key) {
    for (const Anchor& a : set)
        if (sameKey(a.key, key) && sameName(a.name, name)) return true;
    return false;
}

Anchor anchorOf(const std::string& name, const uint8_t* key) {
    Anchor a;
    a.name = name;
    std::memcpy(a.key, key, crypto::kKeySize);
    return a;
}

// The result can be shorter than the input, so an index into it does not fit the encoded list.
std::vector<Certificate> decodeAll(const std::vector<Encoded>& certificates) {
    std::vector<Certificate> out;
    for (const Encoded& e : certificates) {
        Certificate c;
        if (decode(e.data(), e.size(), &c)) out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

// The caller fills in the names, the subject's keys and the times first. The issuer's key is
// derived before the message is built because the signature covers it.
bool issue(const uint8_t issuerSeed[crypto::kKeySize], Certificate* c) {
    if (c->subject.empty() || c->subject.size() > 255 || c->issuer.empty() || c->issuer.size() > 255) return false;
    if (!crypto::signPublicOf(issuerSeed, c->issuerKey)) return false;
    const Encoded m = signedMessage(*c);
    return crypto::sign(issuerSeed, m.data(), m.size(), c->signature);
}

void encode(const Certificate& c, Encoded* out) {
    body(c, out);
    putBytes(*out, c.signature, sizeof c.signature);
}

// Fields are written as they are read, so c may be partly overwritten when this returns false.
bool decode(const uint8_t* bytes, size_t size, Certificate* c) {
    // This minimum makes the header bytes readable before the two name lengths are known.
    if (!bytes || size < kFixedSize + crypto::kSignatureSize) return false;
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0 || bytes[4] != kVersion || bytes[5] != kEd25519) return false;
    const size_t subjectSize = bytes[6], issuerSize = bytes[7];
    // The size must match exactly, so trailing bytes are refused. With 32-byte keys and a 64-byte
    // signature, names of 10 and 4 bytes need 120 + 14 + 64 = 198 bytes.
    if (subjectSize == 0 || issuerSize == 0 || size != kFixedSize + subjectSize + issuerSize + crypto::kSignatureSize)
        return false;
    size_t at = 8;
    std::memcpy(c->subjectSign, bytes + at, crypto::kKeySize);
    at += crypto::kKeySize;
    std::memcpy(c->subjectSeal, bytes + at, crypto::kKeySize);
    at += crypto::kKeySize;
    std::memcpy(c->issuerKey, bytes + at, crypto::kKeySize);
    at += crypto::kKeySize;
    c->issued.Innards[0] = readDword(bytes + at);
    c->issued.Innards[1] = readDword(bytes + at + 4);
    c->expires.Innards[0] = readDword(bytes + at + 8);
    c->expires.Innards[1] = readDword(bytes + at + 12);
    at += 16;
    const char* text = reinterpret_cast<const char*>(bytes + at);
    if (std::memchr(text, 0, subjectSize + issuerSize)) return false;  // names are handed out as terminated text
    c->subject.assign(text, subjectSize);
    c->issuer.assign(text + subjectSize, issuerSize);
    at += subjectSize + issuerSize;
    std::memcpy(c->signature, bytes + at, crypto::kSignatureSize);
    return true;
}

// Verifies with the issuer key the certificate itself carries. That shows who signed, not that the
// signer is trusted; evaluate checks the issuer separately.
bool signatureValid(const Certificate& c) {
    const Encoded m = signedMessage(c);
    return crypto::verify(c.issuerKey, m.data(), m.size(), c.signature);
}

// Compares fields only, so roots also verifies the signature before it takes such a certificate.
bool selfSigned(const Certificate& c) { return sameName(c.subject, c.issuer) && sameKey(c.subjectSign, c.issuerKey); }

int compareTimes(const TIMEDATE& a, const TIMEDATE& b) {
    const uint64_t x = timeKey(a), y = timeKey(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The size test comes first so that the subtractions cannot wrap. It also asks for at least one
// character before the slash: "Ann/Sales" descends from "Sales", while "/Sales" and "Sales" itself
// do not.
bool descendsFrom(const std::string& name, const std::string& certifier) {
    return name.size() > certifier.size() + 1 && name[name.size() - certifier.size() - 1] == '/' &&
           sameName(name.substr(name.size() - certifier.size()), certifier);
}

Trust evaluate(const std::vector<Anchor>& anchors, const std::vector<Encoded>& certificates, const std::string& name,
               const uint8_t key[crypto::kKeySize], const TIMEDATE& now) {
    std::vector<Anchor> known = anchors;
    if (trusted(known, name, key)) return Trust::Trusted;
    const std::vector<Certificate> set = decodeAll(certificates);
    std::vector<bool> used(set.size(), false);
    bool sawExpired = false;
    // Passes repeat until one adds no holder, so the order of the set does not matter. If B's
    // certificate from A stands before A's from an anchor, the first pass admits A and the second
    // B. A certificate is used once at most, so the loop ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < set.size(); ++i) {
            const Certificate& c = set[i];
            // One whose issuer is not known yet stays unused and gets another chance in the next
            // pass. The cheap lookup runs before the signature check.
            if (used[i] || !trusted(known, c.issuer, c.issuerKey) || !signatureValid(c)) continue;
            used[i] = true;
            // A certificate that expires exactly at now still counts. An expired one does not
            // admit its holder, so nothing is reached through it.
            if (compareTimes(c.expires, now) < 0) {
                sawExpired = true;
                continue;
            }
            if (trusted(known, c.subject, c.subjectSign)) continue;
            known.push_back(anchorOf(c.subject, c.subjectSign));
            if (trusted(known, name, key)) return Trust::Trusted;
            grew = true;
        }
    }
    return sawExpired ? Trust::Expired : Trust::Untrusted;
}

std::vector<Anchor> chainAnchors(const std::string& name, const uint8_t key[crypto::kKeySize],
                                 const std::vector<Encoded>& certificates) {
    std::vector<Anchor> out{anchorOf(name, key)};
    const std::vector<Certificate> set = decodeAll(certificates);
    std::string holder = name;
    const uint8_t* holderKey = key;
    // Each step climbs one certifier; a chain longer than the set is a loop.
    for (size_t step = 0; step <= set.size(); ++step) {
        const Certificate* up = nullptr;
        for (const Certificate& c : set) {
            // A self-signed certificate leads no higher, so the climb ends at a root.
            if (!sameName(c.subject, holder) || !sameKey(c.subjectSign, holderKey) || selfSigned(c)) continue;
            // The issuer of the holder's own chain is the one its name descends from.
            if (descendsFrom(holder, c.issuer) && signatureValid(c)) {
                up = &c;
                break;
            }
        }
        // holderKey comes to point into set, which is not changed during the climb, so the pointer
        // stays valid from step to step.
        if (!up || trusted(out, up->issuer, up->issuerKey)) break;
        out.push_back(anchorOf(up->issuer, up->issuerKey));
        holder = up->issuer;
        holderKey = up->issuerKey;
    }
    return out;
}

std::vector<Anchor> roots(const std::vector<Encoded>& certificates) {
    std::vector<Anchor> out;
    for (const Certificate& c : decodeAll(certificates))
        if (selfSigned(c) && signatureValid(c)) out.push_back(anchorOf(c.subject, c.subjectSign));
    return out;
}

// Checks neither signature nor expiry, so the result may be expired and callers must test it. When
// none matches, out is left alone.
bool ownCertificate(const std::vector<Encoded>& certificates, const std::string& name,
                    const uint8_t key[crypto::kKeySize], Certificate* out) {
    bool found = false;
    for (Certificate& c : decodeAll(certificates)) {
        if (!sameName(c.subject, name) || !sameKey(c.subjectSign, key)) continue;
        // On equal expiry the earlier one in the list stays.
        if (!found || compareTimes(c.expires, out->expires) > 0) *out = std::move(c);
        found = true;
    }
    return found;
}

}  // namespace eng::cert
