// ID files: new ID files, the user's ID file checked at start, read and opened (asking the
// password signal handler for the password of a protected file), ID file information,
// passwords and secret keys; the engine's signal handlers.
#include "files.h"
#include "names.h"
#include "security.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

namespace eng {
namespace sec {
namespace {

constexpr uint8_t kMagic[4] = {'P', 'N', 'I', 'D'};
constexpr WORD kFormatVersion = 1;
constexpr size_t kMaxFileSize = 1u << 20;
constexpr size_t kChecksumSize = 32;
constexpr size_t kMaxName = 255;

// Header flags.
constexpr WORD kProtected = 0x0001;
constexpr WORD kHierarchical = kIdHierarchical;
constexpr WORD kNorthAmerican = kIdNorthAmerican;
constexpr WORD kSafeCopy = 0x0008;
constexpr WORD kCertifier = kIdCertifier;
constexpr WORD kClientType0 = kIdClientType0;
constexpr WORD kClientType2 = kIdClientType2;
constexpr size_t kMaxCertificates = 64;

// Key derivation from a password.
constexpr uint8_t kKdfNone = 0;
constexpr uint8_t kKdfScrypt = 1;
constexpr uint8_t kScryptLogN = 15;  // N = 32768: 32 MiB and some 100 ms per attempt
constexpr uint8_t kScryptR = 8;
constexpr uint8_t kScryptP = 1;

// Bytes being built; wiped when they go, since they may hold private keys.
class Writer {
public:
    ~Writer() { crypto::wipe(b_.data(), b_.size()); }
    void byte(uint8_t v) { b_.push_back(v); }
    void word(WORD v) { putWord(b_, v); }
    void dword(DWORD v) { putDword(b_, v); }
    void bytes(const void* p, size_t n) {
        auto* c = static_cast<const uint8_t*>(p);
        b_.insert(b_.end(), c, c + n);
    }
    std::vector<uint8_t>& buffer() { return b_; }

private:
    std::vector<uint8_t> b_;
};

// Reads fields off a byte range; a read past the end turns ok off and gives zeros.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), left_(n) {}
    bool ok() const { return ok_; }
    size_t left() const { return left_; }
    const uint8_t* take(size_t n) {
        if (!ok_ || n > left_) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* at = p_;
        p_ += n;
        left_ -= n;
        return at;
    }
    uint8_t byte() {
        const uint8_t* at = take(1);
        return at ? at[0] : 0;
    }
    WORD word() {
        const uint8_t* at = take(2);
        return at ? readWord(at) : 0;
    }
    DWORD dword() {
        const uint8_t* at = take(4);
        return at ? readDword(at) : 0;
    }
    void bytes(void* out, size_t n) {
        const uint8_t* at = take(n);
        if (at)
            std::memcpy(out, at, n);
        else
            std::memset(out, 0, n);
    }

private:
    const uint8_t* p_;
    size_t left_;
    bool ok_ = true;
};

// How a key store is protected: the derivation parameters and the key derived from the
// password (empty without a password).
struct Protection {
    uint8_t kdf = kKdfNone;
    uint8_t logN = 0, r = 0, p = 0;
    uint8_t salt[crypto::kSaltSize] = {};
    crypto::Secret key;
};

// An ID file as read: its public part and its key store as stored.
struct IdImage {
    IdPublic pub;
    TIMEDATE created{};
    Protection protection;  // parameters only; key empty
    uint8_t nonce[crypto::kNonceSize] = {};
    uint8_t tag[crypto::kTagSize] = {};
    std::vector<uint8_t> head;  // the bytes before the store: associated data of the store's cipher
    crypto::Secret store;
};

bool isProtected(const IdImage& image) { return image.protection.kdf != kKdfNone; }

// Whether two paths name the same file.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return fs::stat(a, &sa) == 0 && fs::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The user's name as it identifies the user (names.h, userName) and its certifier: the part
// after the common name, or the flat name itself.
STATUS userIdentity(const std::string& given, std::string* name, std::string* certifier) {
    if (STATUS st = userName(given, name)) return st;
    size_t slash = name->find('/');
    *certifier = slash == std::string::npos ? *name : name->substr(slash + 1);
    return NOERROR;
}

// True while the engine's first start checks the user's ID file.
bool g_starting = false;

STATUS resolvePath(const std::string& given, std::string* path) {
    std::string p = trim(given);
    if (p.empty()) return ERR_BAD_PARAM;
    if (p[0] == '/') {
        *path = p;
        return NOERROR;
    }
    if (!started() && !g_starting) return ERR_NOT_STARTED;
    *path = state().dataDir + "/" + p;
    return NOERROR;
}

STATUS userIdPath(std::string* path) {
    std::string name;
    if (!envGet("KeyFileName", &name) || trim(name).empty()) return ERR_SEC_NO_ID_FILE;
    return resolvePath(name, path);
}

// ---- Store and file layout -----------------------------------------------------------

void encodeStore(const IdKeys& keys, Writer& w) {
    w.bytes(keys.signSeed.data(), crypto::kKeySize);
    w.bytes(keys.sealPrivate.data(), crypto::kKeySize);
    w.word(static_cast<WORD>(keys.secretKeys.size()));
    for (const SecretKey& k : keys.secretKeys) {
        w.byte(static_cast<uint8_t>(k.name.size()));
        w.bytes(k.name.data(), k.name.size());
        w.bytes(k.key.data(), crypto::kKeySize);
    }
}

// The certificates follow the store, outside what its cipher binds, so that a certifier can
// add one without the file's password (each is signed on its own). None: no section at all.
void encodeCertificates(const std::vector<cert::Encoded>& certificates, Writer& out) {
    if (certificates.empty()) return;
    out.word(static_cast<WORD>(certificates.size()));
    for (const cert::Encoded& c : certificates) {
        out.word(static_cast<WORD>(c.size()));
        out.bytes(c.data(), c.size());
    }
}

// The whole file: header, protection, the store (sealed under the protection's key when it
// has one) and a SHA-256 checksum of everything before it.
STATUS encodeIdFile(const IdPublic& pub, const TIMEDATE& created, const IdKeys& keys, const Protection& prot,
                    Writer& out) {
    bool protect = prot.kdf != kKdfNone;
    if (protect && prot.key.size() != crypto::kKeySize) return ERR_BAD_PARAM;
    Writer store;
    encodeStore(keys, store);
    const std::vector<uint8_t>& plain = store.buffer();
    WORD flags = static_cast<WORD>((pub.flags & ~kProtected) | (protect ? kProtected : 0));
    out.bytes(kMagic, sizeof kMagic);
    out.word(kFormatVersion);
    out.word(flags);
    out.byte(static_cast<uint8_t>(pub.name.size()));
    out.byte(static_cast<uint8_t>(pub.certifier.size()));
    out.bytes(pub.signPublic, crypto::kKeySize);
    out.bytes(pub.sealPublic, crypto::kKeySize);
    out.dword(created.Innards[0]);
    out.dword(created.Innards[1]);
    out.bytes(pub.name.data(), pub.name.size());
    out.bytes(pub.certifier.data(), pub.certifier.size());
    out.byte(prot.kdf);
    out.byte(prot.logN);
    out.byte(prot.r);
    out.byte(prot.p);
    out.bytes(prot.salt, sizeof prot.salt);
    uint8_t nonce[crypto::kNonceSize] = {};
    if (protect && !crypto::randomBytes(nonce, sizeof nonce)) return ERR_SEC_CRYPTO;
    out.bytes(nonce, sizeof nonce);
    out.dword(static_cast<DWORD>(plain.size()));
    std::vector<uint8_t>& b = out.buffer();
    size_t headSize = b.size();
    uint8_t tag[crypto::kTagSize] = {};
    b.resize(headSize + plain.size());
    if (protect) {
        if (!crypto::aeadSeal(prot.key.data(), nonce, b.data(), headSize, plain.data(), plain.size(),
                              b.data() + headSize, tag))
            return ERR_SEC_CRYPTO;
    } else {
        std::memcpy(b.data() + headSize, plain.data(), plain.size());
    }
    out.bytes(tag, sizeof tag);
    encodeCertificates(pub.certificates, out);
    uint8_t sum[kChecksumSize];
    crypto::sha256(b.data(), b.size(), sum);
    out.bytes(sum, sizeof sum);
    return NOERROR;
}

STATUS decodeIdFile(const uint8_t* data, size_t size, IdImage* image) {
    if (size < kChecksumSize) return ERR_SEC_BAD_ID_FILE;
    uint8_t sum[kChecksumSize];
    crypto::sha256(data, size - kChecksumSize, sum);
    if (!crypto::equal(sum, data + size - kChecksumSize, kChecksumSize)) return ERR_SEC_BAD_ID_FILE;
    Reader r(data, size - kChecksumSize);
    const uint8_t* magic = r.take(sizeof kMagic);
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return ERR_SEC_BAD_ID_FILE;
    if (r.word() != kFormatVersion) return ERR_SEC_BAD_ID_FILE;
    IdPublic& pub = image->pub;
    pub.flags = r.word();
    size_t nameSize = r.byte(), certSize = r.byte();
    r.bytes(pub.signPublic, crypto::kKeySize);
    r.bytes(pub.sealPublic, crypto::kKeySize);
    image->created.Innards[0] = r.dword();
    image->created.Innards[1] = r.dword();
    const uint8_t* name = r.take(nameSize);
    const uint8_t* cert = r.take(certSize);
    Protection& prot = image->protection;
    prot.kdf = r.byte();
    prot.logN = r.byte();
    prot.r = r.byte();
    prot.p = r.byte();
    r.bytes(prot.salt, sizeof prot.salt);
    r.bytes(image->nonce, sizeof image->nonce);
    DWORD storeSize = r.dword();
    if (!r.ok() || nameSize == 0) return ERR_SEC_BAD_ID_FILE;
    // Names are handed out as terminated text: a zero byte in one would cut it.
    if (std::memchr(name, 0, nameSize) || (certSize && std::memchr(cert, 0, certSize))) return ERR_SEC_BAD_ID_FILE;
    size_t headSize = size - kChecksumSize - r.left();
    const uint8_t* store = r.take(storeSize);
    r.bytes(image->tag, sizeof image->tag);
    if (r.ok() && r.left() > 0) {
        const WORD count = r.word();
        if (count == 0 || count > kMaxCertificates) return ERR_SEC_BAD_ID_FILE;
        for (WORD i = 0; i < count && r.ok(); ++i) {
            const WORD n = r.word();
            const uint8_t* bytes = r.take(n);
            cert::Certificate c;
            if (!bytes || !cert::decode(bytes, n, &c)) return ERR_SEC_BAD_ID_FILE;
            pub.certificates.emplace_back(bytes, bytes + n);
        }
    }
    if (!r.ok() || r.left() != 0) return ERR_SEC_BAD_ID_FILE;
    // Only the one derivation, with costs inside bounds that a crafted file cannot abuse.
    // scrypt needs 128 * N * r bytes: at most 128 MiB.
    bool kdfValid = prot.kdf == kKdfNone ||
                    (prot.kdf == kKdfScrypt && prot.logN >= 10 && prot.logN <= 20 && prot.r >= 1 &&
                     (uint32_t(prot.r) << prot.logN) <= (1u << 20) && prot.p >= 1 && prot.p <= 4);
    if (!kdfValid || ((pub.flags & kProtected) != 0) != (prot.kdf != kKdfNone)) return ERR_SEC_BAD_ID_FILE;
    pub.name.assign(reinterpret_cast<const char*>(name), nameSize);
    pub.certifier.assign(reinterpret_cast<const char*>(cert), certSize);
    sealKeyId(pub.sealPublic, pub.sealKeyId);
    image->head.assign(data, data + headSize);
    image->store = crypto::Secret(store, storeSize);
    return NOERROR;
}

// Opens the key store with the key derived from the password (null for an unprotected file)
// and checks that its private keys belong to the file's public keys.
STATUS openStore(const IdImage& image, const uint8_t* key, IdKeys* keys) {
    crypto::Secret plain(image.store.size());
    if (isProtected(image)) {
        if (!key) return ERR_SEC_WRONG_PASSWORD;
        if (!crypto::aeadOpen(key, image.nonce, image.head.data(), image.head.size(), image.store.data(),
                              image.store.size(), image.tag, plain.data()))
            return ERR_SEC_WRONG_PASSWORD;
    } else if (!image.store.empty()) {
        std::memcpy(plain.data(), image.store.data(), image.store.size());
    }
    Reader r(plain.data(), plain.size());
    IdKeys out;
    out.signSeed = crypto::Secret(crypto::kKeySize);
    out.sealPrivate = crypto::Secret(crypto::kKeySize);
    r.bytes(out.signSeed.data(), crypto::kKeySize);
    r.bytes(out.sealPrivate.data(), crypto::kKeySize);
    WORD count = r.word();
    for (WORD i = 0; i < count && r.ok(); ++i) {
        SecretKey k;
        size_t n = r.byte();
        const uint8_t* name = r.take(n);
        const uint8_t* bytes = r.take(crypto::kKeySize);
        if (!r.ok() || n == 0) break;
        k.name.assign(reinterpret_cast<const char*>(name), n);
        k.key = crypto::Secret(bytes, crypto::kKeySize);
        secretKeyId(bytes, k.id);
        out.secretKeys.push_back(std::move(k));
    }
    if (!r.ok() || r.left() != 0) return ERR_SEC_BAD_ID_FILE;
    uint8_t signPublic[crypto::kKeySize], sealPublic[crypto::kKeySize];
    if (!crypto::signPublicOf(out.signSeed.data(), signPublic) ||
        !crypto::agreePublicOf(out.sealPrivate.data(), sealPublic) ||
        std::memcmp(signPublic, image.pub.signPublic, crypto::kKeySize) != 0 ||
        std::memcmp(sealPublic, image.pub.sealPublic, crypto::kKeySize) != 0)
        return ERR_SEC_BAD_ID_FILE;
    *keys = std::move(out);
    return NOERROR;
}

// Derives the key of a password for the file's parameters and opens its store.
STATUS tryPassword(const IdImage& image, const char* password, size_t length, IdKeys* keys, Protection* prot) {
    Protection p;
    p.kdf = image.protection.kdf;
    p.logN = image.protection.logN;
    p.r = image.protection.r;
    p.p = image.protection.p;
    std::memcpy(p.salt, image.protection.salt, sizeof p.salt);
    p.key = crypto::Secret(crypto::kKeySize);
    if (!crypto::scrypt(password, length, p.salt, p.logN, p.r, p.p, p.key.data())) return ERR_SEC_CRYPTO;
    if (STATUS st = openStore(image, p.key.data(), keys)) return st;
    *prot = std::move(p);
    return NOERROR;
}

// A new protection for a password (none for a null or empty password). A password longer than
// the HotSync's prompt can give is refused, so that no file is made that the prompt cannot open.
STATUS newProtection(const char* password, Protection* prot) {
    *prot = Protection{};
    if (!password || !*password) return NOERROR;
    if (std::strlen(password) > SEC_MAX_PASSWORD) return ERR_SEC_PASSWORD_TOO_LONG;
    prot->kdf = kKdfScrypt;
    prot->logN = kScryptLogN;
    prot->r = kScryptR;
    prot->p = kScryptP;
    prot->key = crypto::Secret(crypto::kKeySize);
    if (!crypto::randomBytes(prot->salt, sizeof prot->salt) ||
        !crypto::scrypt(password, std::strlen(password), prot->salt, prot->logN, prot->r, prot->p, prot->key.data()))
        return ERR_SEC_CRYPTO;
    return NOERROR;
}

// ---- Files -----------------------------------------------------------------------------

STATUS readFile(const std::string& path, crypto::Secret* out) {
    fs::File f;
    if (int error = f.open(path, O_RDONLY)) return fs::statusOf(error);
    struct stat sb;
    if (int error = f.stat(&sb)) return fs::statusOf(error);
    if (!S_ISREG(sb.st_mode) || sb.st_size <= 0 || static_cast<uint64_t>(sb.st_size) > kMaxFileSize)
        return ERR_SEC_BAD_ID_FILE;
    crypto::Secret bytes(static_cast<size_t>(sb.st_size));
    size_t got = 0;
    if (int error = f.readAt(bytes.data(), bytes.size(), 0, &got)) return fs::statusOf(error);
    if (got != bytes.size()) return ERR_IO;
    *out = std::move(bytes);
    return NOERROR;
}

// Reads and checks an ID file; a failure is recorded with the file's path.
STATUS readIdFile(const std::string& path, IdImage* image) {
    crypto::Secret bytes;
    STATUS st = readFile(path, &bytes);
    if (!st) st = decodeIdFile(bytes.data(), bytes.size(), image);
    if (st) recordFailure(st, path);
    return st;
}

// Writes an ID file whole, readable by its owner only (mode 0600): over the old file (replace),
// or under a name that must be free (ERR_SEC_ID_FILE_EXISTS otherwise; ERR_NO_FOLDER when its
// folder is missing). A failure leaves the old file, or none, and is recorded with the file's
// path.
STATUS writeIdFile(const std::string& path, const std::vector<uint8_t>& bytes, bool replace) {
    int error = fs::writeWhole(path, bytes.data(), bytes.size(), 0600, replace ? fs::Place::Replace : fs::Place::New);
    STATUS st = error == EEXIST && !replace ? ERR_SEC_ID_FILE_EXISTS : fs::statusOf(error);
    if (st == ERR_NOEXIST) st = ERR_NO_FOLDER;  // the file is being made: its folder is missing
    if (st) recordFailure(st, path);
    return st;
}

// A new ID file for a user, with fresh keys and the password (none when null or empty).
STATUS createIdFile(const std::string& path, const std::string& userName, const char* password) {
    IdPublic pub;
    if (STATUS st = userIdentity(userName, &pub.name, &pub.certifier)) return st;
    pub.flags = kNorthAmerican | (pub.name.find('/') != std::string::npos ? kHierarchical : 0);
    IdKeys keys;
    if (STATUS st = newIdKeys(&pub, &keys)) return st;
    return writeNewIdFile(path, pub, keys, password, false);
}

// Whether the configuration's user name and the name in an ID file name the same user: the
// forms that identify users (canonical; names.h, userName) agree, without regard to ASCII case.
// A name that is no valid name is compared as it is written.
bool sameUser(const std::string& configured, const std::string& inFile) {
    std::string a, b;
    if (userName(configured, &a) != NOERROR) a = configured;
    if (userName(inFile, &b) != NOERROR) b = inFile;
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The configuration asks the start to make a missing ID file (entry CreateKeyFile, a nonzero
// number).
bool creationAsked() {
    std::string value;
    return envGet("CreateKeyFile", &value) && std::strtol(trim(value).c_str(), nullptr, 0) != 0;
}

// ---- The user's ID --------------------------------------------------------------------

struct PasswordRequest {
    const IdImage* image = nullptr;
    bool accepted = false;
    IdKeys keys;
    Protection protection;
};

struct UserId {
    bool loaded = false;
    std::string path;
    IdImage image;
    bool unlocked = false;
    IdKeys keys;
    Protection protection;  // with the derived key while unlocked, to write the file again
};

UserId& user() {
    static auto* u = new UserId();  // never destroyed, as the handle table
    return *u;
}

PasswordRequest*& pending() {
    static PasswordRequest* p = nullptr;
    return p;
}

ENG_SIGNAL_PROC* signals() {
    static ENG_SIGNAL_PROC handlers[SIGNAL_COUNT] = {};
    return handlers;
}

void forgetUser() {
    user() = UserId{};  // wipes the keys it held
    pending() = nullptr;
}

void registerStopHook() {
    static bool registered = false;
    if (registered) return;
    addShutdownHook(forgetUser);
    registered = true;
}

// Asks the password handler for the password of the user's protected ID file.
STATUS askPassword(UserId& u) {
    auto handler = reinterpret_cast<ENG_PASSWORD_PROC>(signals()[SIGNAL_PASSWORD]);
    if (!handler || pending()) return ERR_SEC_NO_PASSWORD;  // no one to ask, or asked already
    PasswordRequest request;
    request.image = &u.image;
    pending() = &request;
    STATUS answer = handler(&request);
    pending() = nullptr;
    if (!request.accepted) return ERR(answer) == ERR_SEC_WRONG_PASSWORD ? ERR_SEC_WRONG_PASSWORD : ERR_SEC_NO_PASSWORD;
    u.keys = std::move(request.keys);
    u.protection = std::move(request.protection);
    u.unlocked = true;
    return NOERROR;
}

// Writes the user's ID file again with these keys and keeps them.
STATUS rewriteUser(UserId& u, IdKeys keys) {
    Writer w;
    if (STATUS st = encodeIdFile(u.image.pub, u.image.created, keys, u.protection, w)) return st;
    IdImage image;
    if (STATUS st = decodeIdFile(w.buffer().data(), w.buffer().size(), &image)) return st;
    if (STATUS st = writeIdFile(u.path, w.buffer(), true)) return st;
    u.image = std::move(image);
    u.keys = std::move(keys);
    return NOERROR;
}

}  // namespace

const SecretKey* IdKeys::byName(const std::string& name) const {
    for (const SecretKey& k : secretKeys)
        if (sameItemName(k.name, name)) return &k;
    return nullptr;
}

const SecretKey* IdKeys::byId(const uint8_t id[kKeyIdSize]) const {
    for (const SecretKey& k : secretKeys)
        if (std::memcmp(k.id, id, kKeyIdSize) == 0) return &k;
    return nullptr;
}

void secretKeyId(const uint8_t key[crypto::kKeySize], uint8_t id[kKeyIdSize]) {
    uint8_t buf[4 + crypto::kKeySize] = {'P', 'N', 'S', 'K'};
    std::memcpy(buf + 4, key, crypto::kKeySize);
    uint8_t digest[32];
    crypto::sha256(buf, sizeof buf, digest);
    crypto::wipe(buf, sizeof buf);
    std::memcpy(id, digest, kKeyIdSize);
}

void sealKeyId(const uint8_t publicKey[crypto::kKeySize], uint8_t id[kKeyIdSize]) {
    uint8_t buf[4 + crypto::kKeySize] = {'P', 'N', 'B', 'K'};
    std::memcpy(buf + 4, publicKey, crypto::kKeySize);
    uint8_t digest[32];
    crypto::sha256(buf, sizeof buf, digest);
    std::memcpy(id, digest, kKeyIdSize);
}

STATUS checkUserIdAtStart() {
    registerStopHook();
    forgetUser();
    std::string path;
    g_starting = true;
    STATUS st = userIdPath(&path);
    g_starting = false;
    if (st == ERR_SEC_NO_ID_FILE) return NOERROR;  // no ID file configured
    if (st) return st;
    std::string userName;
    const bool named = envGet("UserName", &userName) && !trim(userName).empty();
    IdImage image;
    st = readIdFile(path, &image);
    // Never a new ID file (new keys) in place of a missing one unless the configuration asks.
    if (st == ERR_NOEXIST && named && creationAsked()) {
        st = createIdFile(path, trim(userName), nullptr);
        if (st == ERR_SEC_ID_FILE_EXISTS) st = NOERROR;  // made meanwhile by another start: that one stands
        if (!st) st = readIdFile(path, &image);
    }
    if (st == ERR_NOEXIST) st = ERR_SEC_ID_FILE_MISSING;
    if (!st && named && !sameUser(trim(userName), image.pub.name)) st = ERR_SEC_WRONG_USER;
    if (st) {
        recordFailure(st, path);
        return st;
    }
    UserId& u = user();
    u.path = path;
    u.image = std::move(image);
    u.loaded = true;
    clearFailure();  // a missing file that was made on request is no failure of the start
    return NOERROR;
}

STATUS userPublic(const IdPublic** out) {
    UserId& u = user();
    if (!u.loaded) {
        std::string path;
        if (STATUS st = userIdPath(&path)) return st;
        IdImage image;
        STATUS st = readIdFile(path, &image);
        if (st == ERR_NOEXIST) {
            st = ERR_SEC_ID_FILE_MISSING;
            recordFailure(st, path);
        }
        if (st) return st;
        u.path = path;
        u.image = std::move(image);
        u.loaded = true;
    }
    *out = &u.image.pub;
    return NOERROR;
}

STATUS userKeys(const IdPublic** pub, const IdKeys** keys) {
    if (STATUS st = userPublic(pub)) return st;
    UserId& u = user();
    if (!u.unlocked) {
        STATUS st = NOERROR;
        if (isProtected(u.image)) {
            st = askPassword(u);
        } else if (!(st = openStore(u.image, nullptr, &u.keys))) {
            u.protection = Protection{};
            u.unlocked = true;
        }
        if (st) {
            recordFailure(st, u.path);
            return st;
        }
    }
    *keys = &u.keys;
    return NOERROR;
}

STATUS resolveIdPath(const std::string& given, std::string* path) { return resolvePath(given, path); }

STATUS readIdPublic(const std::string& path, IdPublic* pub) {
    IdImage image;
    if (STATUS st = readIdFile(path, &image)) return st;
    *pub = std::move(image.pub);
    return NOERROR;
}

STATUS openIdFile(const std::string& path, const char* password, IdPublic* pub, IdKeys* keys) {
    IdImage image;
    if (STATUS st = readIdFile(path, &image)) return st;
    STATUS st;
    if (isProtected(image)) {
        Protection prot;
        st = password ? tryPassword(image, password, std::strlen(password), keys, &prot) : ERR_SEC_WRONG_PASSWORD;
    } else {
        st = openStore(image, nullptr, keys);
    }
    if (st) {
        recordFailure(st, path);
        return st;
    }
    *pub = std::move(image.pub);
    return NOERROR;
}

STATUS newIdKeys(IdPublic* pub, IdKeys* keys) {
    keys->signSeed = crypto::Secret(crypto::kKeySize);
    keys->sealPrivate = crypto::Secret(crypto::kKeySize);
    if (!crypto::signKeyPair(keys->signSeed.data(), pub->signPublic) ||
        !crypto::agreeKeyPair(keys->sealPrivate.data(), pub->sealPublic))
        return ERR_SEC_CRYPTO;
    sealKeyId(pub->sealPublic, pub->sealKeyId);
    return NOERROR;
}

STATUS encodeNewIdFile(const IdPublic& pub, const IdKeys& keys, const char* password, std::vector<uint8_t>* bytes) {
    if (pub.name.empty() || pub.name.size() > kMaxName || pub.certifier.size() > kMaxName ||
        pub.certificates.size() > kMaxCertificates)
        return ERR_BAD_PARAM;
    Protection prot;
    if (STATUS st = newProtection(password, &prot)) return st;
    Writer w;
    if (STATUS st = encodeIdFile(pub, nowTimedate(), keys, prot, w)) return st;
    bytes->swap(w.buffer());  // the writer wipes what it is left with
    return NOERROR;
}

STATUS writeIdFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, bool replace) {
    return writeIdFile(path, bytes, replace);
}

STATUS writeNewIdFile(const std::string& path, const IdPublic& pub, const IdKeys& keys, const char* password,
                      bool replace) {
    std::vector<uint8_t> bytes;
    STATUS st = encodeNewIdFile(pub, keys, password, &bytes);
    if (!st) st = writeIdFile(path, bytes, replace);
    crypto::wipe(bytes.data(), bytes.size());
    return st;
}

STATUS setIdCertificates(const std::string& path, const std::vector<cert::Encoded>& certificates) {
    if (certificates.size() > kMaxCertificates) return ERR_TOO_BIG;
    IdImage image;
    if (STATUS st = readIdFile(path, &image)) return st;
    Writer w;
    w.bytes(image.head.data(), image.head.size());
    w.bytes(image.store.data(), image.store.size());
    w.bytes(image.tag, sizeof image.tag);
    encodeCertificates(certificates, w);
    uint8_t sum[kChecksumSize];
    crypto::sha256(w.buffer().data(), w.buffer().size(), sum);
    w.bytes(sum, sizeof sum);
    IdImage written;
    if (STATUS st = decodeIdFile(w.buffer().data(), w.buffer().size(), &written)) return st;
    UserId& u = user();
    const bool usersFile = u.loaded && sameFile(path, u.path);
    if (STATUS st = writeIdFile(path, w.buffer(), true)) return st;
    if (usersFile) u.image = std::move(written);  // the keys it opened stay the same
    return NOERROR;
}

STATUS unlockForOpen() {
    std::string path;
    if (userIdPath(&path)) return NOERROR;  // no ID file configured: nothing to open
    if (user().unlocked) return NOERROR;
    const IdPublic* pub;
    const IdKeys* keys;
    return userKeys(&pub, &keys);
}

}  // namespace sec
}  // namespace eng

extern "C" {

ENG_SIGNAL_PROC EngMiscSetSignalHandler(WORD signal, ENG_SIGNAL_PROC handler) try {
    ENG_ENTRY_NOFAIL("EngMiscSetSignalHandler");
    if (signal >= SIGNAL_COUNT) return nullptr;
    ENG_SIGNAL_PROC previous = eng::sec::signals()[signal];
    eng::sec::signals()[signal] = handler;
    return previous;
} ENG_CATCH_RETURN(nullptr)

}  // extern "C"

namespace {

// The password a prompt gave for the pending request (both exported names).
STATUS setPasswordFromPrompt(void* context, const char* password, WORD length) {
    auto* request = static_cast<eng::sec::PasswordRequest*>(context);
    if (!request || request != eng::sec::pending()) return ERR_BAD_PARAM;
    if (!password && length) return ERR_BAD_PARAM;
    eng::sec::IdKeys keys;
    eng::sec::Protection prot;
    STATUS st = eng::sec::tryPassword(*request->image, password ? password : "", length, &keys, &prot);
    if (st) return st;
    request->keys = std::move(keys);
    request->protection = std::move(prot);
    request->accepted = true;
    return NOERROR;
}

}  // namespace

extern "C" {

STATUS KFMSetPasswordFromPrompt(void* context, const char* password, WORD length) try {
    ENG_ENTRY("KFMSetPasswordFromPrompt");
    return setPasswordFromPrompt(context, password, length);
} ENG_CATCH

// The same under the name that older runtimes export.
STATUS SECKFMSetPasswordFromPrompt(void* context, const char* password, WORD length) try {
    ENG_ENTRY("SECKFMSetPasswordFromPrompt");
    return setPasswordFromPrompt(context, password, length);
} ENG_CATCH

STATUS EngSecCreateIdFile(const char* path, const char* userName, const char* password) try {
    ENG_ENTRY("EngSecCreateIdFile");
    if (!path || !userName) return ERR_BAD_PARAM;
    std::string file;
    STATUS st = eng::sec::resolvePath(path, &file);
    if (st) return st;
    std::string name = eng::sec::trim(userName);
    if (name.empty()) return ERR_BAD_PARAM;
    return eng::sec::createIdFile(file, name, password);
} ENG_CATCH

STATUS EngSecGetIdFileInfo(const char* path, WORD selector, void* buffer, WORD size, WORD* length) try {
    ENG_ENTRY("EngSecGetIdFileInfo");
    if (length) *length = 0;
    if (!path) return ERR_BAD_PARAM;
    std::string file;
    STATUS st = eng::sec::resolvePath(path, &file);
    if (st) return st;
    if (selector < IDFILE_NORTH_AMERICAN || selector > IDFILE_USER_NAME || !buffer) return ERR_BAD_PARAM;
    eng::sec::IdImage image;
    if ((st = eng::sec::readIdFile(file, &image))) return st;
    const eng::sec::IdPublic& pub = image.pub;
    if (selector == IDFILE_USER_NAME) {
        if (pub.name.size() >= size) return ERR_RESULT_TOO_LONG;
        eng::copyText(pub.name, static_cast<char*>(buffer), size);
        if (length) *length = static_cast<WORD>(pub.name.size());
        return NOERROR;
    }
    if (size < sizeof(DWORD)) return ERR_BAD_PARAM;
    WORD bit = 0;
    switch (selector) {
    case IDFILE_NORTH_AMERICAN: bit = eng::sec::kNorthAmerican; break;
    case IDFILE_HIERARCHICAL: bit = eng::sec::kHierarchical; break;
    case IDFILE_SAFE_COPY: bit = eng::sec::kSafeCopy; break;
    case IDFILE_CERTIFIER: bit = eng::sec::kCertifier; break;
    case IDFILE_CLIENT_TYPE_2: bit = eng::sec::kClientType2; break;
    default: bit = eng::sec::kClientType0; break;
    }
    DWORD value = (pub.flags & bit) ? 1 : 0;
    std::memcpy(buffer, &value, sizeof value);
    if (length) *length = sizeof value;
    return NOERROR;
} ENG_CATCH

STATUS EngSecSetIdPassword(const char* path, const char* oldPassword, const char* newPassword) try {
    ENG_ENTRY("EngSecSetIdPassword");
    std::string file;
    STATUS st = path && *path ? eng::sec::resolvePath(path, &file) : eng::sec::userIdPath(&file);
    if (st) return st;
    eng::sec::IdImage image;
    if ((st = eng::sec::readIdFile(file, &image))) return st;
    eng::sec::IdKeys keys;
    if (eng::sec::isProtected(image)) {
        eng::sec::Protection old;
        const char* pw = oldPassword ? oldPassword : "";
        if ((st = eng::sec::tryPassword(image, pw, std::strlen(pw), &keys, &old))) return st;
    } else if ((st = eng::sec::openStore(image, nullptr, &keys))) {
        return st;
    }
    eng::sec::Protection prot;
    if ((st = eng::sec::newProtection(newPassword, &prot))) return st;
    eng::sec::Writer w;
    if ((st = eng::sec::encodeIdFile(image.pub, image.created, keys, prot, w))) return st;
    eng::sec::IdImage written;
    if ((st = eng::sec::decodeIdFile(w.buffer().data(), w.buffer().size(), &written))) return st;
    eng::sec::UserId& u = eng::sec::user();
    bool usersFile = u.loaded && eng::sec::sameFile(file, u.path);  // asked before the file is replaced
    if ((st = eng::sec::writeIdFile(file, w.buffer(), true))) return st;
    if (usersFile) {
        u.image = std::move(written);
        if (u.unlocked) u.protection = std::move(prot);
    }
    return NOERROR;
} ENG_CATCH

STATUS EngSecAddSecretKey(const char* name) try {
    ENG_ENTRY("EngSecAddSecretKey");
    if (!name) return ERR_BAD_PARAM;
    std::string keyName = eng::sec::trim(name);
    if (keyName.empty() || keyName.size() > eng::sec::kMaxName) return ERR_BAD_PARAM;
    const eng::sec::IdPublic* pub;
    const eng::sec::IdKeys* current;
    STATUS st = eng::sec::userKeys(&pub, &current);
    if (st) return st;
    if (current->byName(keyName)) return ERR_SEC_KEY_EXISTS;
    if (current->secretKeys.size() >= 0xFFFF) return ERR_TOO_BIG;
    eng::sec::IdKeys keys = *current;
    eng::sec::SecretKey k;
    k.name = keyName;
    k.key = eng::crypto::Secret(eng::crypto::kKeySize);
    if (!eng::crypto::randomBytes(k.key.data(), k.key.size())) return ERR_SEC_CRYPTO;
    eng::sec::secretKeyId(k.key.data(), k.id);
    keys.secretKeys.push_back(std::move(k));
    return eng::sec::rewriteUser(eng::sec::user(), std::move(keys));
} ENG_CATCH

}  // extern "C"
