// Signing of notes: an Ed25519 signature of the user's ID over the note's ITEM_SIGN items and
// the bytes of the files their values attach, kept in the "$Signature" item; verification,
// removal, the security query and the author.
#include "objnames.h"
#include "objstream.h"
#include "security.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace eng {
namespace sec {
namespace {

constexpr char kSignatureItem[] = "$Signature";
constexpr char kSealItem[] = "$Seal";
// Versions 1 and 2 (made before signatures covered files) sign the items only; 3 and 4 also the
// bytes of every attached file. 2 and 4 are followed by the signer's certificates.
constexpr uint8_t kItemsVersion = 1;
constexpr uint8_t kItemsCertifiedVersion = 2;
constexpr uint8_t kSignatureVersion = 3;
constexpr uint8_t kCertifiedVersion = 4;
constexpr size_t kMaxCertificates = 64;
constexpr uint8_t kEd25519 = 1;
// type, version, algorithm, public key, time, signature, name length, certifier length
constexpr size_t kFixedSize = 2 + 1 + 1 + crypto::kKeySize + 8 + crypto::kSignatureSize + 1 + 1;

struct Signature {
    bool coversFiles = true;  // false: an earlier version's, over the items alone
    uint8_t publicKey[crypto::kKeySize] = {};
    TIMEDATE when{};
    uint8_t signature[crypto::kSignatureSize] = {};
    std::string name;
    std::string certifier;
    std::vector<cert::Encoded> certificates;  // the signer's, to prove who holds the key
};

void putCertificates(std::vector<uint8_t>& out, const std::vector<cert::Encoded>& certificates) {
    if (certificates.empty()) return;
    putWord(out, static_cast<WORD>(certificates.size()));
    for (const cert::Encoded& c : certificates) {
        putWord(out, static_cast<WORD>(c.size()));
        putBytes(out, c.data(), c.size());
    }
}

void encodeSignature(const Signature& s, std::vector<uint8_t>* out) {
    out->clear();
    putWord(*out, TYPE_SIGNATURE);
    out->push_back(s.certificates.empty() ? kSignatureVersion : kCertifiedVersion);  // covers files
    out->push_back(kEd25519);
    putBytes(*out, s.publicKey, sizeof s.publicKey);
    putDword(*out, s.when.Innards[0]);
    putDword(*out, s.when.Innards[1]);
    putBytes(*out, s.signature, sizeof s.signature);
    out->push_back(static_cast<uint8_t>(s.name.size()));
    out->push_back(static_cast<uint8_t>(s.certifier.size()));
    putBytes(*out, s.name.data(), s.name.size());
    putBytes(*out, s.certifier.data(), s.certifier.size());
    putCertificates(*out, s.certificates);
}

bool parseSignature(const Item& item, Signature* s) {
    const uint8_t* v = itemValue(item);
    size_t n = item.length;
    if (!v || n < kFixedSize || v[0] != static_cast<uint8_t>(TYPE_SIGNATURE) || v[1] != 0 ||
        v[2] < kItemsVersion || v[2] > kCertifiedVersion || v[3] != kEd25519)
        return false;
    const bool certified = v[2] == kCertifiedVersion || v[2] == kItemsCertifiedVersion;
    s->coversFiles = v[2] >= kSignatureVersion;
    size_t at = 4;
    std::memcpy(s->publicKey, v + at, sizeof s->publicKey);
    at += sizeof s->publicKey;
    s->when.Innards[0] = readDword(v + at);
    s->when.Innards[1] = readDword(v + at + 4);
    at += 8;
    std::memcpy(s->signature, v + at, sizeof s->signature);
    at += sizeof s->signature;
    size_t nameSize = v[at], certSize = v[at + 1];
    at += 2;
    if (nameSize == 0 || n - at < nameSize + certSize || (!certified && n - at != nameSize + certSize)) return false;
    s->name.assign(reinterpret_cast<const char*>(v + at), nameSize);
    s->certifier.assign(reinterpret_cast<const char*>(v + at + nameSize), certSize);
    at += nameSize + certSize;
    if (!certified) return true;
    if (n - at < 2) return false;
    const size_t count = readWord(v + at);
    at += 2;
    if (count == 0 || count > kMaxCertificates) return false;
    for (size_t i = 0; i < count; ++i) {
        if (n - at < 2) return false;
        const size_t size = readWord(v + at);
        at += 2;
        cert::Certificate c;
        if (n - at < size || !cert::decode(v + at, size, &c)) return false;
        s->certificates.emplace_back(v + at, v + at + size);
        at += size;
    }
    return at == n;
}

// The bytes a signature covers: a context tag, the signature's own fields and the signed
// items (ITEM_SIGN, security items aside) by name without case (items of one name in stored
// order), each with its clear value. A file value is signed with the SHA-256 of the file's
// clear bytes after it, and the object it names taken as 0: the bytes are what was signed, not
// the object holding them, which encryption, a copy or a replica changes. (An earlier
// version's signature has no digest and names the object.) *files (may be null) tells whether
// a signed value attaches a file.
STATUS signedMessage(Note& note, const Signature& s, crypto::Secret* message, bool* files = nullptr) {
    std::vector<const Item*> items;
    for (const Item& item : note.items)
        if ((item.flags & ITEM_SIGN) && !sameItemName(item.name, kSignatureItem) && !sameItemName(item.name, kSealItem))
            items.push_back(&item);
    std::stable_sort(items.begin(), items.end(),
                     [](const Item* a, const Item* b) { return foldItemName(a->name) < foldItemName(b->name); });
    std::vector<crypto::Secret> values;
    if (STATUS st = clearValues(note, items, &values)) return st;
    // A sealed value names the object where the note was sealed, whose bytes are those of the
    // copy listed for it here (objnames.h). An earlier version signed a file value made to name
    // this database's copy as it named the object where it came from.
    Database* db = nullptr;
    const UNIVERSALNOTEID unid{note.oid.File, note.oid.Note};
    std::vector<std::array<uint8_t, 32>> digests(items.size());
    if (files) *files = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const uint8_t* stored = itemValue(*items[i]);
        DWORD id, size;
        if (!stored || !fileObjectOf(values[i].data(), static_cast<DWORD>(values[i].size()), &id, &size)) continue;
        if (files) *files = true;
        STATUS st = NOERROR;
        if (!db && !(db = findDatabase(note.db, &st))) return st;
        DWORD named = id, local = id;
        if (readWord(stored) == TYPE_SEALED)
            st = localObject(*db->file, unid, named, &local);
        else if (!s.coversFiles)
            st = namedObject(*db->file, unid, local, &named);
        if (!st && s.coversFiles) {
            st = objectDigest(*db->file, note, local, size, digests[i].data());
            named = 0;
        }
        if (st) return st;
        std::memcpy(values[i].data() + 4, &named, sizeof named);
    }
    std::vector<uint8_t> m = {'P', 'N', 'S', 'I', 'G', static_cast<uint8_t>(s.coversFiles ? 2 : 1)};
    putBytes(m, s.publicKey, sizeof s.publicKey);
    putDword(m, s.when.Innards[0]);
    putDword(m, s.when.Innards[1]);
    m.push_back(static_cast<uint8_t>(s.name.size()));
    m.push_back(static_cast<uint8_t>(s.certifier.size()));
    putBytes(m, s.name.data(), s.name.size());
    putBytes(m, s.certifier.data(), s.certifier.size());
    putCertificates(m, s.certificates);
    putDword(m, static_cast<DWORD>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        putWord(m, static_cast<WORD>(items[i]->name.size()));
        putBytes(m, items[i]->name.data(), items[i]->name.size());
        putDword(m, static_cast<DWORD>(values[i].size()));
        putBytes(m, values[i].data(), values[i].size());
        DWORD id, size;
        if (s.coversFiles && fileObjectOf(values[i].data(), static_cast<DWORD>(values[i].size()), &id, &size))
            putBytes(m, digests[i].data(), digests[i].size());
    }
    *message = crypto::Secret(m.data(), m.size());
    crypto::wipe(m.data(), m.size());
    return NOERROR;
}

// Copies a name into a caller's SEC_NAME_SIZE buffer, cut at a character boundary.
WORD copyName(const std::string& text, char* buffer) {
    size_t n = std::min(text.size(), static_cast<size_t>(SEC_NAME_SIZE - 1));
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<WORD>(n);
}

}  // namespace
}  // namespace sec
}  // namespace eng

using eng::Item;
using eng::Note;

extern "C" {

STATUS EngNoteAddSignature(NOTEHANDLE note) try {
    ENG_ENTRY("EngNoteAddSignature");
    using namespace eng::sec;
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    const IdPublic* pub;
    const IdKeys* keys;
    STATUS st = userKeys(&pub, &keys);
    if (st) return st;
    Signature s;
    std::memcpy(s.publicKey, pub->signPublic, sizeof s.publicKey);
    s.when = eng::nowTimedate();
    s.name = pub->name;
    s.certifier = pub->certifier;
    s.certificates = pub->certificates;
    eng::crypto::Secret message;
    if ((st = signedMessage(*n, s, &message))) return st;
    if (!eng::crypto::sign(keys->signSeed.data(), message.data(), message.size(), s.signature)) return ERR_SEC_CRYPTO;
    std::vector<uint8_t> bytes;
    encodeSignature(s, &bytes);
    removeItems(*n, kSignatureItem);
    return eng::appendItem(*n, kSignatureItem, 0, bytes.data(), static_cast<DWORD>(bytes.size()));
} ENG_CATCH

STATUS EngNoteUnsign(NOTEHANDLE note) try {
    ENG_ENTRY("EngNoteUnsign");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    eng::sec::removeItems(*n, eng::sec::kSignatureItem);
    return NOERROR;
} ENG_CATCH

STATUS EngNoteVerifySignature(NOTEHANDLE note, WORD flags, TIMEDATE* when, char* signer, char* verifier) try {
    ENG_ENTRY("EngNoteVerifySignature");
    using namespace eng::sec;
    if (signer) signer[0] = 0;
    if (verifier) verifier[0] = 0;
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (flags != 0) return ERR_BAD_PARAM;
    const Item* item = firstItemNamed(*n, kSignatureItem);
    if (!item) return ERR_SEC_NOT_SIGNED;
    Signature s;
    if (!parseSignature(*item, &s)) return ERR_SEC_MODIFIED;
    eng::crypto::Secret message;
    bool files = false;
    STATUS st = signedMessage(*n, s, &message, &files);
    // A signed file whose bytes are gone, or no longer fit its value, is not what was signed.
    if (st == ERR_OBJECT_NOT_FOUND || st == ERR_CORRUPT) return ERR_SEC_MODIFIED;
    if (st) return st;
    if (!eng::crypto::verify(s.publicKey, message.data(), message.size(), s.signature)) return ERR_SEC_MODIFIED;
    // A signature in the user's name must be made with the user's own key.
    const IdPublic* pub;
    if (userPublic(&pub) == NOERROR && eng::sameItemName(pub->name, s.name) &&
        std::memcmp(pub->signPublic, s.publicKey, sizeof s.publicKey) != 0)
        return ERR_SEC_UNTRUSTED;
    // A user with certificates also needs the key vouched for by a certifier it trusts.
    if (userPublic(&pub) == NOERROR && !pub->certificates.empty() &&
        std::memcmp(pub->signPublic, s.publicKey, sizeof s.publicKey) != 0) {
        const std::vector<eng::cert::Anchor> anchors =
            eng::cert::chainAnchors(pub->name, pub->signPublic, pub->certificates);
        switch (eng::cert::evaluate(anchors, s.certificates, s.name, s.publicKey, eng::nowTimedate())) {
        case eng::cert::Trust::Trusted: break;
        case eng::cert::Trust::Expired: return ERR_SEC_CERT_EXPIRED;
        case eng::cert::Trust::Untrusted: return ERR_SEC_CERT_UNTRUSTED;
        }
    }
    // An earlier version's signature vouches for the items but not for the bytes of the files
    // they attach: the note must be signed again.
    if (!s.coversFiles && files) return ERR_SEC_FILES_NOT_SIGNED;
    eng::clearFailure();
    if (when) *when = s.when;
    if (signer) copyName(s.name, signer);
    if (verifier) copyName(s.certifier, verifier);
    return NOERROR;
} ENG_CATCH

STATUS EngNoteQuerySecurity(NOTEHANDLE note, BOOL* isSigned, BOOL* isEncrypted) try {
    ENG_ENTRY("EngNoteQuerySecurity");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (isSigned) *isSigned = eng::sec::hasItem(*n, eng::sec::kSignatureItem) ? TRUE : FALSE;
    if (isEncrypted) *isEncrypted = eng::sec::hasItem(*n, eng::sec::kSealItem) ? TRUE : FALSE;
    return NOERROR;
} ENG_CATCH

STATUS EngNoteGetAuthor(NOTEHANDLE note, char* buffer, WORD* length, WORD flags) try {
    ENG_ENTRY("EngNoteGetAuthor");
    if (length) *length = 0;
    if (buffer) buffer[0] = 0;
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!buffer || flags != 0) return ERR_BAD_PARAM;
    for (const char* name : {"$UpdatedBy", "From"}) {
        const Item* item = eng::firstItemNamed(*n, name);
        std::vector<std::string> texts;
        if (!item || !eng::sec::valueTexts(eng::itemValue(*item), item->length, &texts) || texts.empty() ||
            texts.front().empty())
            continue;
        WORD copied = eng::sec::copyName(texts.front(), buffer);
        if (length) *length = copied;
        return NOERROR;
    }
    return ERR_ITEM_NOT_FOUND;
} ENG_CATCH

}  // extern "C"
