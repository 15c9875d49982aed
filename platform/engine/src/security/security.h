// Internal interface of the security modules: the user's ID file (idfile.cpp), signing
// (sign.cpp) and sealing (seal.cpp), and the hooks the storage modules call.
#pragma once

#include "certificate.h"
#include "crypto.h"
#include "storage.h"

#include <string>
#include <vector>

namespace eng {

constexpr size_t kSealIdSize = 16;
constexpr size_t kKeyIdSize = 16;

// The seal of a decrypted note: which seal it opened and that seal's note key. Never changed
// once made, so a note and its duplicates share it.
struct SealState {
    uint8_t sealId[kSealIdSize] = {};
    crypto::Secret noteKey;
};

namespace sec {

// A named secret encryption key of an ID file.
struct SecretKey {
    std::string name;
    uint8_t id[kKeyIdSize] = {};  // fingerprint of the key's bytes
    crypto::Secret key;
};

// The part of an ID file that anyone who can read the file may read.
struct IdPublic {
    std::string name;       // canonical user name
    std::string certifier;  // the name that vouches for the user (verifier of signatures)
    WORD flags = 0;
    uint8_t signPublic[crypto::kKeySize] = {};
    uint8_t sealPublic[crypto::kKeySize] = {};
    uint8_t sealKeyId[kKeyIdSize] = {};  // fingerprint of sealPublic
    std::vector<cert::Encoded> certificates;  // own chain and cross-certificates
};

// The private keys of an ID file.
struct IdKeys {
    crypto::Secret signSeed;
    crypto::Secret sealPrivate;
    std::vector<SecretKey> secretKeys;
    const SecretKey* byName(const std::string& name) const;
    const SecretKey* byId(const uint8_t id[kKeyIdSize]) const;
};

// Header flags of an ID file.
constexpr WORD kIdHierarchical = 0x0002;
constexpr WORD kIdNorthAmerican = 0x0004;
constexpr WORD kIdCertifier = 0x0010;
constexpr WORD kIdClientType0 = 0x0020;
constexpr WORD kIdClientType2 = 0x0040;

// ---- ID files other than the user's (certifiers and registration) ------------------------
// A path relative to the data directory, or absolute.
STATUS resolveIdPath(const std::string& given, std::string* path);
// The public part of an ID file (no password needed).
STATUS readIdPublic(const std::string& path, IdPublic* pub);
// The whole ID file: the password (may be null for a file without one) opens its keys;
// ERR_SEC_WRONG_PASSWORD when it does not.
STATUS openIdFile(const std::string& path, const char* password, IdPublic* pub, IdKeys* keys);
// Fresh signing and sealing key pairs.
STATUS newIdKeys(IdPublic* pub, IdKeys* keys);
// Writes an ID file whole (mode 0600) with the password (none when null or empty), created
// now: under a free name, or over the old file (replace).
STATUS writeNewIdFile(const std::string& path, const IdPublic& pub, const IdKeys& keys, const char* password,
                      bool replace);
// The same in two steps: the bytes of the new ID file (wiped when the caller's buffer goes is the
// caller's task), then writing them.
STATUS encodeNewIdFile(const IdPublic& pub, const IdKeys& keys, const char* password, std::vector<uint8_t>* bytes);
STATUS writeIdFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, bool replace);
// Gives an ID file this set of certificates, keeping its keys and password as they are.
STATUS setIdCertificates(const std::string& path, const std::vector<cert::Encoded>& certificates);

// Fingerprints: of a secret key's bytes, of a sealing public key.
void secretKeyId(const uint8_t key[crypto::kKeySize], uint8_t id[kKeyIdSize]);
void sealKeyId(const uint8_t publicKey[crypto::kKeySize], uint8_t id[kKeyIdSize]);

// Engine start: when KeyFileName names the user's ID file, reads its public part. A missing
// file is ERR_SEC_ID_FILE_MISSING (unless the entry CreateKeyFile asks for a new one, made for
// UserName), one whose name is not UserName's ERR_SEC_WRONG_USER.
STATUS checkUserIdAtStart();
// The public part of the user's ID file (ERR_SEC_NO_ID_FILE when none is configured or found).
STATUS userPublic(const IdPublic** out);
// The user's private keys; asks the password handler once when the file is protected.
STATUS userKeys(const IdPublic** pub, const IdKeys** keys);
// Opening a database needs the user's ID open: asks for the password of a protected ID file
// that is still locked. Nothing to do when no ID file is configured.
STATUS unlockForOpen();

// ---- Note helpers (seal.cpp) ------------------------------------------------------------
// The entries of a text or text-list value; false for other types and malformed lists.
bool valueTexts(const uint8_t* value, DWORD length, std::vector<std::string>* texts);
// Clear values of the given items (sealed values opened with the note's key, which may need
// the user's keys). values[i] belongs to items[i].
STATUS clearValues(Note& note, const std::vector<const Item*>& items, std::vector<crypto::Secret>* values);
// Gives an item a new value block (taken over; same slot), freeing the old one.
void setValue(Item& item, MEMHANDLE value, DWORD length);
// Removes every item of the name.
void removeItems(Note& note, const char* name);
bool hasItem(const Note& note, const char* name);
// The seal of a note: its "$Seal" with the note key (withDecrypted: else the seal a decrypted
// note keeps); *sealed false when it has neither.
STATUS noteSeal(const Note& note, bool withDecrypted, bool* sealed, uint8_t sealId[kSealIdSize], crypto::Secret* key);

}  // namespace sec

// EngNoteUpdate: stores the note through store, sealing its ITEM_SEAL items first when it is
// encrypted; the note in memory keeps its clear values.
STATUS storeWithSeal(Note& note, STATUS (*store)(Note&));

}  // namespace eng
