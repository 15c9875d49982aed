// Encryption of notes: the items flagged ITEM_SEAL are sealed with AES-256-GCM under a fresh
// note key; the "$Seal" item holds that key wrapped for each secret key and public key that
// may open it. Decryption happens in memory only; a decrypted note is sealed again whenever it
// is stored.
#include "objnames.h"
#include "objstream.h"
#include "security.h"

#include <cstring>

namespace eng {
namespace sec {
namespace {

// Seals and opens the item values of notes, and manages the note key they share.
// EngNoteCopyEncrypted draws a new key and seal ID, wraps the key for its recipients and builds a
// sealed copy, attachments included. EngNoteDecrypt parses the seal, unwraps the key, puts clear
// values into the note and keeps the key in note.seal. storeWithSeal uses that kept key to seal
// the values again in a copy that goes to the store, while the note in memory stays clear. Reading
// takes the path parseSeal, noteKeyOf, openValue; the seal ID is bound into all wrappings and
// values.
constexpr uint8_t kSealVersion = 1;
constexpr uint8_t kCipherAesGcm = 1;
constexpr uint8_t kWrapSecretKey = 1;
constexpr uint8_t kWrapPublicKey = 2;
constexpr char kSealItem[] = "$Seal";
constexpr char kSignatureItem[] = "$Signature";
constexpr char kKeysItem[] = "SecretEncryptionKeys";
// A sealed value: type word, nonce, the sealed bytes of the clear value, tag.
constexpr size_t kSealedOverhead = 2 + crypto::kNonceSize + crypto::kTagSize;



// One wrapping of the note key.
struct Wrapped {
    uint8_t kind = 0;
    std::string name;                      // the secret key's name, or the recipient's name
    uint8_t keyId[kKeyIdSize] = {};        // the secret key's fingerprint, or the recipient's key's
    uint8_t ephemeral[crypto::kKeySize] = {};  // public keys only
    uint8_t nonce[crypto::kNonceSize] = {};
    uint8_t wrapped[crypto::kKeySize] = {};
    uint8_t tag[crypto::kTagSize] = {};
};

struct SealInfo {
    // Must be set before a key is wrapped or a value sealed, as the associated data of both starts
    // with it.
    uint8_t sealId[kSealIdSize] = {};
    std::vector<Wrapped> entries;
};

// These items stay readable even when flagged ITEM_SEAL: the seal is needed to get at the key, and
// the key names are read before anything is opened.
bool isSecurityItem(const std::string& name) {
    return sameItemName(name, kSealItem) || sameItemName(name, kSignatureItem) || sameItemName(name, kKeysItem);
}

// Gives 0 for an item without a value, so callers comparing with TYPE_SEALED treat it as not
// sealed.
WORD typeOf(const Item& item) {
    const uint8_t* v = itemValue(item);
    return v ? readWord(v) : 0;
}

// Writes 22 bytes (type 2, version 1, cipher 1, seal ID 16, count 2) and then the wrappings: kind,
// one-byte name length, name, key ID, the ephemeral key for public keys, nonce, wrapped key, tag.
// parseSeal reads the same order, so both change together.
void encodeSeal(const SealInfo& info, std::vector<uint8_t>* out) {
    out->clear();
    putWord(*out, TYPE_SEAL);
    out->push_back(kSealVersion);
    out->push_back(kCipherAesGcm);
    putBytes(*out, info.sealId, kSealIdSize);
    putWord(*out, static_cast<WORD>(info.entries.size()));
    for (const Wrapped& w : info.entries) {
        out->push_back(w.kind);
        out->push_back(static_cast<uint8_t>(w.name.size()));
        putBytes(*out, w.name.data(), w.name.size());
        putBytes(*out, w.keyId, kKeyIdSize);
        if (w.kind == kWrapPublicKey) putBytes(*out, w.ephemeral, crypto::kKeySize);
        putBytes(*out, w.nonce, crypto::kNonceSize);
        putBytes(*out, w.wrapped, crypto::kKeySize);
        putBytes(*out, w.tag, crypto::kTagSize);
    }
}

// Reads the note's "$Seal" item; *present is false when it has none. A malformed one:
// ERR_SEC_TAMPERED.
STATUS parseSeal(const Note& note, SealInfo* info, bool* present) {
    *present = false;
    const Item* item = firstItemNamed(note, kSealItem);
    if (!item) return NOERROR;
    *present = true;
    const uint8_t* v = itemValue(*item);
    size_t n = item->length;
    // 22 is the fixed part before the first wrapping. *present is already true here, so callers
    // can tell a malformed seal from none.
    if (!v || n < 22 || readWord(v) != TYPE_SEAL || v[2] != kSealVersion || v[3] != kCipherAesGcm)
        return ERR_SEC_TAMPERED;
    std::memcpy(info->sealId, v + 4, kSealIdSize);
    WORD count = readWord(v + 20);
    size_t at = 22;
    for (WORD i = 0; i < count; ++i) {
        Wrapped w;
        // at does not pass n, because both length tests come before the steps they cover; n - at
        // therefore cannot wrap.
        if (n - at < 2) return ERR_SEC_TAMPERED;
        w.kind = v[at];
        size_t nameSize = v[at + 1];
        at += 2;
        if (w.kind != kWrapSecretKey && w.kind != kWrapPublicKey) return ERR_SEC_TAMPERED;
        size_t rest = kKeyIdSize + (w.kind == kWrapPublicKey ? crypto::kKeySize : 0) + crypto::kNonceSize +
                      crypto::kKeySize + crypto::kTagSize;
        // One test covers the name and all fixed fields of the entry, so the copies below need
        // none of their own.
        if (n - at < nameSize + rest) return ERR_SEC_TAMPERED;
        w.name.assign(reinterpret_cast<const char*>(v + at), nameSize);
        at += nameSize;
        std::memcpy(w.keyId, v + at, kKeyIdSize);
        at += kKeyIdSize;
        if (w.kind == kWrapPublicKey) {
            std::memcpy(w.ephemeral, v + at, crypto::kKeySize);
            at += crypto::kKeySize;
        }
        std::memcpy(w.nonce, v + at, crypto::kNonceSize);
        at += crypto::kNonceSize;
        std::memcpy(w.wrapped, v + at, crypto::kKeySize);
        at += crypto::kKeySize;
        std::memcpy(w.tag, v + at, crypto::kTagSize);
        at += crypto::kTagSize;
        info->entries.push_back(std::move(w));
    }
    // Bytes left over after the counted wrappings make the seal malformed too.
    return at == n ? NOERROR : ERR_SEC_TAMPERED;
}

// Associated data of a wrapping: the seal, the kind, the key it is for (and the ephemeral key).
std::vector<uint8_t> wrapAad(const uint8_t sealId[kSealIdSize], const Wrapped& w) {
    // Kind, key ID and, for public keys, the ephemeral key must be filled in before this is
    // called; a later change to them would keep the wrapping from opening.
    std::vector<uint8_t> aad;
    putBytes(aad, sealId, kSealIdSize);
    aad.push_back(w.kind);
    putBytes(aad, w.keyId, kKeyIdSize);
    if (w.kind == kWrapPublicKey) putBytes(aad, w.ephemeral, crypto::kKeySize);
    return aad;
}

// The key that wraps the note key for a public key: HKDF over the X25519 agreement.
bool publicWrapKey(const uint8_t shared[crypto::kKeySize], const uint8_t sealId[kSealIdSize],
                   const uint8_t ephemeral[crypto::kKeySize], const uint8_t recipient[crypto::kKeySize],
                   uint8_t out[crypto::kKeySize]) {
    // Both public keys go into the derivation next to the shared secret. wrapForPublic and unwrap
    // must pass them in the same order, or they arrive at different wrapping keys.
    std::vector<uint8_t> info = {'P', 'N', 'S', 'E', 'A', 'L', '1'};
    putBytes(info, ephemeral, crypto::kKeySize);
    putBytes(info, recipient, crypto::kKeySize);
    return crypto::hkdf(shared, crypto::kKeySize, sealId, kSealIdSize, info.data(), info.size(), out);
}

STATUS wrapForSecret(const SealInfo& info, const SecretKey& key, const crypto::Secret& noteKey, Wrapped* w) {
    w->kind = kWrapSecretKey;
    w->name = key.name;
    std::memcpy(w->keyId, key.id, kKeyIdSize);
    std::vector<uint8_t> aad = wrapAad(info.sealId, *w);
    // The same secret key wraps the keys of many notes, so each wrapping needs a nonce of its own.
    if (!crypto::randomBytes(w->nonce, crypto::kNonceSize) ||
        !crypto::aeadSeal(key.key.data(), w->nonce, aad.data(), aad.size(), noteKey.data(), crypto::kKeySize,
                          w->wrapped, w->tag))
        return ERR_SEC_CRYPTO;
    return NOERROR;
}

STATUS wrapForPublic(const SealInfo& info, const IdPublic& recipient, const crypto::Secret& noteKey, Wrapped* w) {
    w->kind = kWrapPublicKey;
    w->name = recipient.name;
    std::memcpy(w->keyId, recipient.sealKeyId, kKeyIdSize);
    crypto::Secret ephemeralPrivate(crypto::kKeySize), shared(crypto::kKeySize), wrapKey(crypto::kKeySize);
    // A new key pair is made for each wrapping; its public half is stored in w. The recipient
    // reaches the same shared secret in unwrap from the stored half and the private sealing key.
    if (!crypto::agreeKeyPair(ephemeralPrivate.data(), w->ephemeral) ||
        !crypto::agree(ephemeralPrivate.data(), recipient.sealPublic, shared.data()) ||
        !publicWrapKey(shared.data(), info.sealId, w->ephemeral, recipient.sealPublic, wrapKey.data()))
        return ERR_SEC_CRYPTO;
    std::vector<uint8_t> aad = wrapAad(info.sealId, *w);
    if (!crypto::randomBytes(w->nonce, crypto::kNonceSize) ||
        !crypto::aeadSeal(wrapKey.data(), w->nonce, aad.data(), aad.size(), noteKey.data(), crypto::kKeySize,
                          w->wrapped, w->tag))
        return ERR_SEC_CRYPTO;
    return NOERROR;
}

// Opens the note key with the first wrapping the user holds a key for.
STATUS unwrap(const SealInfo& info, const IdPublic& pub, const IdKeys& keys, crypto::Secret* noteKey) {
    // Wrappings for keys the user lacks are skipped. The first match decides: if it does not open,
    // the result is ERR_SEC_TAMPERED and later entries are not tried. With no match at all it is
    // ERR_SEC_NO_KEY.
    for (const Wrapped& w : info.entries) {
        crypto::Secret wrapKey(crypto::kKeySize);
        if (w.kind == kWrapSecretKey) {
            const SecretKey* k = keys.byId(w.keyId);
            if (!k) continue;
            std::memcpy(wrapKey.data(), k->key.data(), crypto::kKeySize);
        } else {
            if (std::memcmp(w.keyId, pub.sealKeyId, kKeyIdSize) != 0) continue;
            crypto::Secret shared(crypto::kKeySize);
            // The mirror of wrapForPublic: own private key with the stored ephemeral public key.
            if (!crypto::agree(keys.sealPrivate.data(), w.ephemeral, shared.data()) ||
                !publicWrapKey(shared.data(), info.sealId, w.ephemeral, pub.sealPublic, wrapKey.data()))
                return ERR_SEC_TAMPERED;
        }
        std::vector<uint8_t> aad = wrapAad(info.sealId, w);
        crypto::Secret key(crypto::kKeySize);
        if (!crypto::aeadOpen(wrapKey.data(), w.nonce, aad.data(), aad.size(), w.wrapped, crypto::kKeySize, w.tag,
                              key.data()))
            return ERR_SEC_TAMPERED;
        *noteKey = std::move(key);
        return NOERROR;
    }
    return ERR_SEC_NO_KEY;
}

// The note key of the note's seal: the one kept since its decryption, else unwrapped with
// the user's keys.
STATUS noteKeyOf(const Note& note, const SealInfo& info, crypto::Secret* key) {
    // The IDs are compared because the kept key belongs to one seal, and the note's "$Seal" item
    // may by now be another. On a match the user's keys are not needed at all.
    if (note.seal && std::memcmp(note.seal->sealId, info.sealId, kSealIdSize) == 0) {
        *key = note.seal->noteKey;
        return NOERROR;
    }
    const IdPublic* pub;
    const IdKeys* keys;
    if (STATUS st = userKeys(&pub, &keys)) return st;
    return unwrap(info, *pub, *keys, key);
}

// Associated data of a sealed value: the seal and the item's name.
std::vector<uint8_t> valueAad(const uint8_t sealId[kSealIdSize], const std::string& name) {
    // Binding the name means a sealed value put under another item name does not open. Sealing and
    // opening must therefore use the item's name byte for byte.
    std::vector<uint8_t> aad;
    putBytes(aad, sealId, kSealIdSize);
    putBytes(aad, name.data(), name.size());
    return aad;
}

STATUS sealValue(const uint8_t sealId[kSealIdSize], const crypto::Secret& key, const std::string& name,
                 const uint8_t* clear, DWORD length, std::vector<uint8_t>* out) {
    // Keeps the overhead plus the length within a DWORD, the type of an item's length.
    if (length > MAXDWORD - kSealedOverhead) return ERR_TOO_BIG;
    out->assign(kSealedOverhead + length, 0);
    uint8_t* p = out->data();
    p[0] = static_cast<uint8_t>(TYPE_SEALED);
    p[1] = static_cast<uint8_t>(TYPE_SEALED >> 8);
    std::vector<uint8_t> aad = valueAad(sealId, name);
    // One note key seals many values, and seals them anew on later stores, so the nonce is drawn
    // afresh each time and kept in the value after the type word.
    if (!crypto::randomBytes(p + 2, crypto::kNonceSize) ||
        !crypto::aeadSeal(key.data(), p + 2, aad.data(), aad.size(), clear, length, p + 2 + crypto::kNonceSize,
                          p + 2 + crypto::kNonceSize + length))
        return ERR_SEC_CRYPTO;
    return NOERROR;
}

STATUS openValue(const uint8_t sealId[kSealIdSize], const crypto::Secret& key, const Item& item,
                 crypto::Secret* clear) {
    const uint8_t* v = itemValue(item);
    // The two bytes beyond the overhead are the clear value's own type word, so an opened value
    // has at least that to read.
    if (!v || item.length < kSealedOverhead + 2) return ERR_SEC_TAMPERED;
    size_t n = item.length - kSealedOverhead;
    crypto::Secret out(n);
    std::vector<uint8_t> aad = valueAad(sealId, item.name);
    if (!crypto::aeadOpen(key.data(), v + 2, aad.data(), aad.size(), v + 2 + crypto::kNonceSize, n,
                          v + 2 + crypto::kNonceSize + n, out.data()))
        return ERR_SEC_TAMPERED;
    *clear = std::move(out);
    return NOERROR;
}

// A copy of the note's header fields, without items.
}  // namespace

// Copies the texts into strings of their own. The list is emptied first, so a value that is not
// text gives false and an empty list.
bool valueTexts(const uint8_t* value, DWORD length, std::vector<std::string>* texts) {
    texts->clear();
    std::vector<TextEntry> entries;
    if (!eng::valueTexts(value, length, &entries)) return false;
    for (const TextEntry& e : entries) texts->emplace_back(e.text, e.length);
    return true;
}

// On success values[i] belongs to items[i]. The seal is parsed and the key fetched at the first
// sealed value, so a note with none needs neither a seal nor the user's keys.
STATUS clearValues(Note& note, const std::vector<const Item*>& items, std::vector<crypto::Secret>* values) {
    values->clear();
    SealInfo info;
    crypto::Secret key;
    bool haveKey = false;
    for (const Item* item : items) {
        const uint8_t* v = itemValue(*item);
        if (!v) return ERR_CORRUPT;
        if (readWord(v) != TYPE_SEALED) {
            values->emplace_back(v, item->length);
            continue;
        }
        if (!haveKey) {
            bool present;
            if (STATUS st = parseSeal(note, &info, &present)) return st;
            // A sealed value in a note without a seal has no key to open it.
            if (!present) return ERR_SEC_TAMPERED;
            if (STATUS st = noteKeyOf(note, info, &key)) return st;
            haveKey = true;
        }
        crypto::Secret clear;
        if (STATUS st = openValue(info.sealId, key, *item, &clear)) return st;
        values->push_back(std::move(clear));
    }
    return NOERROR;
}

STATUS noteSeal(const Note& note, bool withDecrypted, bool* sealed, uint8_t sealId[kSealIdSize], crypto::Secret* key) {
    *sealed = false;
    SealInfo info;
    bool present;
    STATUS st = parseSeal(note, &info, &present);
    if (present) {
        // present is also true for a malformed seal, whose error returns here. A "$Seal" item goes
        // before the seal kept from decryption.
        if (st || (st = noteKeyOf(note, info, key))) return st;
        std::memcpy(sealId, info.sealId, kSealIdSize);
        *sealed = true;
    } else if (withDecrypted && note.seal) {
        std::memcpy(sealId, note.seal->sealId, kSealIdSize);
        *key = note.seal->noteKey;
        *sealed = true;
    }
    return NOERROR;
}

// The item takes the block over: the old value is released and the new one marked as owned, so the
// caller must give up its own hold on the handle, as EngNoteDecrypt does with release().
void setValue(Item& item, MEMHANDLE value, DWORD length) {
    releaseValue(item);
    findMem(value)->owned = true;
    item.value = value;
    item.length = length;
}

void removeItems(Note& note, const char* name) {
    for (auto it = note.items.begin(); it != note.items.end();) {
        if (sameItemName(it->name, name)) {
            releaseValue(*it);
            it = note.items.erase(it);
        } else {
            ++it;
        }
    }
}

bool hasItem(const Note& note, const char* name) { return firstItemNamed(note, name) != nullptr; }

}  // namespace sec

STATUS storeWithSeal(Note& note, STATUS (*store)(Note&)) {
    using namespace sec;
    SealInfo info;
    bool present;
    STATUS st = parseSeal(note, &info, &present);
    // A note without a seal is stored as it is: the store refuses sealed values without their
    // seal, which could never be opened again.
    if (!present) return store(note);
    // Items to seal: flagged ITEM_SEAL and holding a clear value.
    bool anyToSeal = false;
    for (const Item& item : note.items)
        if ((item.flags & ITEM_SEAL) && typeOf(item) != TYPE_SEALED && !isSecurityItem(item.name)) anyToSeal = true;
    // Tested before st: a malformed seal stops the store here only when something has to be sealed
    // with it.
    if (!anyToSeal) return store(note);
    if (st) return st;
    crypto::Secret key;
    if ((st = noteKeyOf(note, info, &key))) return st;
    // Sealing happens in a copy, so the caller's note keeps its clear values whether or not the
    // store succeeds.
    std::unique_ptr<Note> sealed = copyNoteHeader(note);
    sealed->droppedObjects = note.droppedObjects;
    sealed->unstoredObjects = note.unstoredObjects;
    sealed->sealedListHeld = note.sealedListHeld;
    sealed->sealedList = note.sealedList;
    // The objects that the file values being sealed name are listed in the clear; the list
    // replaces the stored one unless a file value was sealed already (and is not seen).
    sealed->sealedObjectsSeen = true;
    sealed->sealedObjectsWhole = true;
    std::vector<uint8_t> bytes;
    for (const Item& item : note.items) {
        const uint8_t* v = itemValue(item);
        if (!v) return ERR_CORRUPT;
        DWORD id, size;
        // An already sealed "$FILE" value hides the object it names, so the list gathered here
        // cannot be taken as complete.
        if (readWord(v) == TYPE_SEALED && sameItemName(item.name, "$FILE")) sealed->sealedObjectsWhole = false;
        // The same condition as in the search above. The object ID is read before sealing, while
        // the value is still clear.
        if ((item.flags & ITEM_SEAL) && readWord(v) != TYPE_SEALED && !isSecurityItem(item.name)) {
            if (fileObjectOf(v, item.length, &id, &size)) sealed->sealedObjects.push_back(id);
            if ((st = sealValue(info.sealId, key, item.name, v, item.length, &bytes)) ||
                (st = appendItem(*sealed, item.name, item.flags, bytes.data(), static_cast<DWORD>(bytes.size()))))
                return st;
        } else if ((st = appendItem(*sealed, item.name, item.flags, v, item.length))) {
            return st;
        }
    }
    if ((st = store(*sealed))) return st;
    // Only after a successful store: the pending object lists went along with the copy, and
    // leaving them here would hand them to the next store again. The IDs and times the store set
    // are carried back as well.
    note.droppedObjects.clear();
    note.unstoredObjects.clear();
    note.sealedListHeld = false;
    note.sealedList.clear();
    note.id = sealed->id;
    note.oid = sealed->oid;
    note.modified = sealed->modified;
    note.added = sealed->added;
    return NOERROR;
}

}  // namespace eng

using eng::Item;
using eng::Note;

extern "C" {

// Runs in this order: collect recipients, open the values, make and wrap a new note key, copy the
// attachments' objects, seal the values, add the seal, hand out the handle. The source note's
// items are not changed.
STATUS EngNoteCopyEncrypted(NOTEHANDLE note, WORD flags, NOTEHANDLE* copy) try {
    ENG_ENTRY("EngNoteCopyEncrypted");
    using namespace eng::sec;
    if (copy) *copy = NULLHANDLE;
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!copy || (flags & ~ENCRYPT_WITH_USER_PUBLIC_KEY)) return ERR_BAD_PARAM;
    // The secret keys named in the note, each once.
    std::vector<std::string> names;
    if (const Item* keysItem = firstItemNamed(*n, kKeysItem)) {
        std::vector<std::string> texts;
        // The result is not needed, since a value that is not text leaves the list empty.
        valueTexts(eng::itemValue(*keysItem), keysItem->length, &texts);
        for (const std::string& t : texts) {
            std::string name = t;
            size_t b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
            // Spaces and tabs around a name are cut, and empty or repeated names dropped: "Sales
            // ", "Sales" and " " leave the one name "Sales".
            name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
            bool seen = name.empty();
            for (const std::string& m : names) seen = seen || eng::sameItemName(m, name);
            if (!seen) names.push_back(name);
        }
    }
    bool forUser = (flags & ENCRYPT_WITH_USER_PUBLIC_KEY) != 0;
    if (names.empty() && !forUser) return ERR_SEC_NO_RECIPIENTS;
    const IdPublic* pub = nullptr;
    const IdKeys* keys = nullptr;
    // The private keys are asked for only when secret keys are named. Otherwise keys stays null,
    // and the loop below, which would use it, has no rounds.
    STATUS st = names.empty() ? userPublic(&pub) : userKeys(&pub, &keys);
    if (st) return st;
    std::vector<const SecretKey*> secretKeys;
    // Every named key must be there before anything is made; one missing name ends the call.
    for (const std::string& name : names) {
        const SecretKey* k = keys->byName(name);
        if (!k) return ERR_SEC_KEY_NOT_FOUND;
        secretKeys.push_back(k);
    }
    // The clear values of the note's items (an encrypted note is opened first).
    std::vector<const Item*> items;
    // The old "$Seal" is left out, as the copy gets a new one at the end.
    for (const Item& item : n->items)
        if (!eng::sameItemName(item.name, kSealItem)) items.push_back(&item);
    std::vector<eng::crypto::Secret> values;
    if ((st = clearValues(*n, items, &values))) return st;
    SealInfo info;
    eng::crypto::Secret noteKey(eng::crypto::kKeySize);
    if (!eng::crypto::randomBytes(info.sealId, eng::kSealIdSize) ||
        !eng::crypto::randomBytes(noteKey.data(), noteKey.size()))
        return ERR_SEC_CRYPTO;
    for (const SecretKey* k : secretKeys) {
        Wrapped w;
        if ((st = wrapForSecret(info, *k, noteKey, &w))) return st;
        info.entries.push_back(std::move(w));
    }
    if (forUser) {
        Wrapped w;
        if ((st = wrapForPublic(info, *pub, noteKey, &w))) return st;
        info.entries.push_back(std::move(w));
    }
    std::unique_ptr<Note> c = copyNoteHeader(*n);
    c->droppedObjects = n->droppedObjects;
    // The attachments' objects are copied sealed under the new key; the stored note's objects
    // go when the copy is stored over it.
    eng::ObjectSeal objectSeal;
    objectSeal.sealed = true;
    std::memcpy(objectSeal.sealId, info.sealId, eng::kSealIdSize);
    objectSeal.noteKey = noteKey;
    std::vector<DWORD> madeObjects;
    eng::Database* db = nullptr;
    // Asks for the decrypted seal too: decrypting a note opens its values in memory, while the
    // stored objects stay sealed under the old key.
    auto sourceSeal = [n](eng::ObjectSeal* seal) { return eng::noteObjectSeal(*n, true, seal); };
    // Errors leave this loop by break, not return: the guard that frees the objects made is
    // declared after it.
    for (size_t i = 0; i < items.size() && !st; ++i) {
        DWORD named, id, size;
        if (!eng::fileObjectOf(values[i].data(), static_cast<DWORD>(values[i].size()), &named, &size)) continue;
        // The database is looked up once, at the first file value, so a note without attachments
        // does not need it.
        if (!db && !(db = eng::findDatabase(n->db, &st))) break;
        // A sealed value of a note received from a replica names that replica's object.
        if ((st = eng::noteLocalObject(*db->file, *n, named, &id))) break;
        DWORD made = 0;
        if ((st = eng::copyObjectBlocks(*db->file, id, size, sourceSeal, *db->file, objectSeal, &made))) break;
        madeObjects.push_back(made);
        // The clear value names the new object before it is sealed below.
        std::memcpy(values[i].data() + 4, &made, sizeof made);
        c->droppedObjects.push_back({db->file, id, true});
    }
    // Frees the new objects on every return from here until keep is set. It refers to db, which is
    // not null when ids has entries, as an object is made only after the database was found.
    struct FreeUnlessKept {
        eng::Database*& db;
        std::vector<DWORD>& ids;
        bool keep = false;
        ~FreeUnlessKept() {
            if (!keep)
                for (DWORD id : ids) eng::freeObject(*db->file, id);
        }
    } made{db, madeObjects};
    if (st) return st;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = *items[i];
        const eng::crypto::Secret& clear = values[i];
        // A value sealed before stays sealed, whatever its flags say now.
        bool seal = ((item.flags & ITEM_SEAL) || typeOf(item) == TYPE_SEALED) && !isSecurityItem(item.name);
        if (seal) {
            if ((st = sealValue(info.sealId, noteKey, item.name, clear.data(), static_cast<DWORD>(clear.size()),
                                &bytes)) ||
                (st = eng::appendItem(*c, item.name, item.flags, bytes.data(), static_cast<DWORD>(bytes.size()))))
                return st;
        } else if ((st = eng::appendItem(*c, item.name, item.flags, clear.data(), static_cast<DWORD>(clear.size())))) {
            return st;
        }
    }
    // The seal goes in last and unflagged, with the wrappings made above.
    encodeSeal(info, &bytes);
    if ((st = eng::appendItem(*c, kSealItem, 0, bytes.data(), static_cast<DWORD>(bytes.size())))) return st;
    c->sealedObjectsSeen = true;
    c->sealedObjectsWhole = true;
    // The new objects are listed in the clear, since their IDs are now inside sealed values. They
    // are also marked as not yet stored.
    c->sealedObjects = madeObjects;
    c->unstoredObjects = madeObjects;
    DHANDLE h = eng::addHandle(eng::Kind::Note, std::move(c));
    if (h == NULLHANDLE) return ERR_MEMORY;
    // From here the note behind the handle answers for the objects; had addHandle failed, the
    // guard would have freed them.
    made.keep = true;
    *copy = h;
    return NOERROR;
} ENG_CATCH

STATUS EngNoteDecrypt(NOTEHANDLE note, WORD flags, DECRYPTION_KEY* key) try {
    ENG_ENTRY("EngNoteDecrypt");
    using namespace eng::sec;
    // Cleared before any test, so a failed call leaves no old contents in the caller's key.
    if (key) std::memset(key, 0, sizeof *key);
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (flags != 0) return ERR_BAD_PARAM;
    SealInfo info;
    bool present;
    STATUS st = parseSeal(*n, &info, &present);
    if (!present) return ERR_SEC_NOT_ENCRYPTED;
    if (st) return st;
    eng::crypto::Secret noteKey;
    if ((st = noteKeyOf(*n, info, &noteKey))) return st;
    // Every sealed value is opened, into the block that will hold it, before any is replaced: a
    // failure changes nothing.
    struct Opened {
        Item* item;
        // Holds the new block until it is released to its item; an early return leaves it to the
        // guard.
        eng::HandleGuard value;
        DWORD length;
    };
    std::vector<Opened> opened;
    eng::Database* db = nullptr;
    for (Item& item : n->items) {
        if (typeOf(item) != TYPE_SEALED) continue;
        eng::crypto::Secret clear;
        if ((st = openValue(info.sealId, noteKey, item, &clear))) return st;
        // A file value of a note received from another replica names that replica's object:
        // opened, it names the copy this database holds.
        DWORD named, size;
        // The ID is replaced in the clear bytes, at offset 4, before they are copied into the new
        // value block.
        if (eng::fileObjectOf(clear.data(), static_cast<DWORD>(clear.size()), &named, &size)) {
            DWORD local = named;
            if ((!db && !(db = eng::findDatabase(n->db, &st))) || (st = eng::noteLocalObject(*db->file, *n, named, &local)))
                return st;
            std::memcpy(clear.data() + 4, &local, sizeof local);
        }
        eng::HandleGuard value;
        const auto length = static_cast<DWORD>(clear.size());
        if ((st = eng::newItemValue(clear.data(), length, value.out()))) return st;
        opened.push_back({&item, std::move(value), length});
    }
    // Allocated before the first value is replaced, so running out of memory here still leaves the
    // note as it was.
    auto seal = std::make_shared<eng::SealState>();
    std::memcpy(seal->sealId, info.sealId, eng::kSealIdSize);
    seal->noteKey = std::move(noteKey);
    for (Opened& o : opened) setValue(*o.item, o.value.release(), o.length);
    // From now on noteKeyOf finds the key here, which lets storeWithSeal seal the values again
    // without unwrapping. The "$Seal" item stays in the note.
    n->seal = std::move(seal);
    if (key) {
        key->Note = note;
        std::memcpy(key->Seal, info.sealId, sizeof key->Seal);
    }
    return NOERROR;
} ENG_CATCH

}  // extern "C"
