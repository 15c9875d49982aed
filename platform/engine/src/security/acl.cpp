// Access control lists: the ACL model, its stored form, and the calls on an in-memory ACL (a
// memory block holding the stored form, so that EngMemFree frees it and the privileges handed
// to an enumeration callback lie in the ACL itself).
#include "acl.h"

#include "names.h"

#include <cstring>

namespace eng {
namespace {

// Stored form, little-endian:
//   DWORD magic, WORD version, WORD entry count, DWORD flags,
//   WORD length + bytes: the administration server,
//   ACL_SLOTS times BYTE length + bytes: the role names,
//   per entry: WORD name length, the name, WORD level, WORD flags, 10 privilege bytes.
constexpr DWORD kAclMagic = 0x4C434150;  // "PACL"
constexpr WORD kAclVersion = 1;
constexpr WORD kAclMemType = 0x7A0C;  // memory type word that marks an in-memory ACL
// Limit in bytes for entry names and the administration server alike; with its terminating zero, a
// name at the limit takes 256 bytes.
constexpr size_t kMaxName = 255;
constexpr size_t kMaxRole = 253;  // with its brackets a role name fits a 256-byte buffer

// Reads the stored form step by step; any step past the end marks it damaged.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool word(WORD* w) {
        // at_ never passes n_, so the subtraction cannot wrap. Comparing what is left, rather than
        // at_ + count with n_, also keeps a huge count from overflowing.
        if (n_ - at_ < 2) return false;
        *w = readWord(p_ + at_);
        at_ += 2;
        return true;
    }
    bool dword(DWORD* d) {
        if (n_ - at_ < 4) return false;
        *d = readDword(p_ + at_);
        at_ += 4;
        return true;
    }
    bool bytes(size_t count, const uint8_t** out) {
        if (n_ - at_ < count) return false;
        *out = p_ + at_;
        at_ += count;
        return true;
    }
    bool text(size_t count, std::string* out) {
        const uint8_t* b;
        if (!bytes(count, &b)) return false;
        out->assign(reinterpret_cast<const char*>(b), count);
        // An embedded zero counts as damage, because names are later handed out as C strings and
        // would be cut short there. The position has already moved on, so a caller must stop at
        // the first false.
        return out->find('\0') == std::string::npos;
    }
    size_t offset() const { return at_; }
    bool done() const { return at_ == n_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

// Offsets of each entry's privilege bytes in the stored form.
STATUS privilegeOffsets(const uint8_t* bytes, size_t size, std::vector<size_t>* offsets) {
    // Decoding first proves the bytes sound, so the sums below need no bounds checks of their own.
    // The fixed header fields take 14 bytes. With no server and empty roles, a first entry with a
    // 9-byte name has its privileges at 14 + ACL_SLOTS + 2 + 9 + 4.
    Acl acl;
    if (STATUS st = decodeAcl(bytes, size, &acl)) return st;
    size_t at = 4 + 2 + 2 + 4 + 2 + acl.adminServer.size();
    for (const std::string& role : acl.roles) at += 1 + role.size();
    offsets->clear();
    for (const AclEntry& e : acl.entries) {
        at += 2 + e.name.size() + 2 + 2;
        offsets->push_back(at);
        at += sizeof(ACL_PRIVILEGES);
    }
    return NOERROR;
}

// The in-memory ACL behind a handle.
STATUS aclBlock(DHANDLE handle, MemBlock** block) {
    MemBlock* b = findMem(handle);
    if (!b) return ERR_BAD_HANDLE;
    // The type word keeps a valid handle to some other kind of memory from being parsed as an ACL.
    if (b->type != kAclMemType) return ERR_HANDLE_KIND;
    *block = b;
    return NOERROR;
}

// Hands out a decoded copy: changes to it reach the block only through saveAcl. Pass block when
// the ACL is to be written back.
STATUS loadAcl(DHANDLE handle, Acl* acl, MemBlock** block = nullptr) {
    MemBlock* b;
    if (STATUS st = aclBlock(handle, &b)) return st;
    if (block) *block = b;
    return decodeAcl(b->data, b->size, acl);
}

// Writes an ACL back into its block (which must not move while locked).
STATUS saveAcl(MemBlock* block, const Acl& acl) {
    const std::string bytes = encodeAcl(acl);
    if (bytes.size() > MAXDWORD) return ERR_TOO_BIG;
    const DWORD size = static_cast<DWORD>(bytes.size());
    // Growth is refused while an enumeration holds the lock, so adding an entry from its callback
    // returns ERR_LOCKED. A form of the same or a smaller size goes on.
    if (size > block->size && block->locks) return ERR_LOCKED;
    // Resized even when the form shrinks, since decodeAcl refuses bytes left over after the last
    // entry. The data pointer is read only after this call, which may move it.
    if (STATUS st = reallocMem(block, size)) return st;
    std::memcpy(block->data, bytes.data(), size);
    return NOERROR;
}

bool validLevel(WORD level) { return level <= ACL_LEVEL_HIGHEST; }

// Keeps the bounds decodeAcl enforces, so that a name accepted here can be read back: 1 to 255
// bytes pass, 256 gives ERR_TOO_BIG.
STATUS checkEntryName(const char* name) {
    if (!name || !*name) return ERR_BAD_PARAM;
    if (std::strlen(name) > kMaxName) return ERR_TOO_BIG;
    return NOERROR;
}

}  // namespace

const std::string& defaultEntryName() {
    static const std::string* name = new std::string(messageText(1093));  // never destroyed, as the engine's other statics
    return *name;
}

// The default entry is required from the start: decodeAcl takes an ACL without entries as damaged.
Acl newAcl() {
    Acl acl;
    acl.entries.push_back(AclEntry{defaultEntryName(), ACL_LEVEL_NOACCESS, 0, {}});
    return acl;
}

// Checks nothing: lengths and the entry count are simply narrowed to their stored width. Callers
// must keep to the limits of decodeAcl, or the form will not read back; a 256-byte role name, for
// instance, would get the length byte 0.
std::string encodeAcl(const Acl& acl) {
    std::string out;
    putDword(out, kAclMagic);
    putWord(out, kAclVersion);
    putWord(out, static_cast<WORD>(acl.entries.size()));
    putDword(out, acl.flags);
    putWord(out, static_cast<WORD>(acl.adminServer.size()));
    out += acl.adminServer;
    for (const std::string& role : acl.roles) {
        out.push_back(static_cast<char>(role.size()));
        out += role;
    }
    for (const AclEntry& e : acl.entries) {
        putWord(out, static_cast<WORD>(e.name.size()));
        out += e.name;
        putWord(out, e.level);
        putWord(out, e.flags);
        out.append(reinterpret_cast<const char*>(e.privileges.BitMask), sizeof e.privileges.BitMask);
    }
    return out;
}

STATUS decodeAcl(const uint8_t* bytes, size_t size, Acl* acl) {
    if (!bytes) return ERR_ACL_DAMAGED;
    Reader r(bytes, size);
    DWORD magic = 0, flags = 0;
    WORD version = 0, count = 0, adminLength = 0;
    // Evaluation stops at the first failure, so each field is tested only after it was really
    // read, in stored order.
    if (!r.dword(&magic) || magic != kAclMagic || !r.word(&version) || version != kAclVersion || !r.word(&count) ||
        count == 0 || !r.dword(&flags) || !r.word(&adminLength) || adminLength > kMaxName)
        return ERR_ACL_DAMAGED;
    // Built aside and moved out at the very end, so the caller's ACL is untouched when the bytes
    // prove damaged.
    Acl out;
    out.flags = flags;
    if (!r.text(adminLength, &out.adminServer)) return ERR_ACL_DAMAGED;
    for (std::string& role : out.roles) {
        const uint8_t* length;
        if (!r.bytes(1, &length) || *length > kMaxRole || !r.text(*length, &role)) return ERR_ACL_DAMAGED;
    }
    std::vector<std::string> keys;
    out.entries.reserve(count);
    for (WORD i = 0; i < count; ++i) {
        AclEntry e;
        WORD nameLength = 0;
        const uint8_t* privileges;
        if (!r.word(&nameLength) || nameLength == 0 || nameLength > kMaxName || !r.text(nameLength, &e.name) ||
            !r.word(&e.level) || !validLevel(e.level) || !r.word(&e.flags) ||
            !r.bytes(sizeof e.privileges.BitMask, &privileges))
            return ERR_ACL_DAMAGED;
        std::memcpy(e.privileges.BitMask, privileges, sizeof e.privileges.BitMask);
        // The default entry comes first, and only there; no name twice.
        if ((i == 0) != (e.name == defaultEntryName())) return ERR_ACL_DAMAGED;
        // Duplicates are judged by key, not by spelling, as findEntry does; otherwise a lookup
        // could reach only the first of two equal entries. The keys are kept so that each is
        // worked out once.
        std::string key = aclNameKey(e.name);
        for (const std::string& k : keys)
            if (k == key) return ERR_ACL_DAMAGED;
        keys.push_back(std::move(key));
        out.entries.push_back(std::move(e));
    }
    if (!r.done()) return ERR_ACL_DAMAGED;
    *acl = std::move(out);
    return NOERROR;
}

// Falls back to the name as written when userName refuses it, so every name gets a key. Only ASCII
// letters are folded; other bytes compare exactly.
std::string aclNameKey(const std::string& name) {
    std::string key;
    if (userName(name, &key) != NOERROR) key = name;
    for (char& c : key) c = foldAscii(c);
    return key;
}

std::string storedEntryName(const std::string& name) {
    std::string canonical;
    // A canonical form can be longer than what was given. One over 255 bytes is dropped for the
    // original name, so an input within the limit always gives a result within it.
    if (canonicalName(name, &canonical) == NOERROR && !canonical.empty() && canonical.size() <= kMaxName)
        return canonical;
    return name;
}

// Compares keys, so any spelling with the same key finds the entry. The pointer leads into
// acl.entries and is lost once that vector grows or erases.
AclEntry* findEntry(Acl& acl, const std::string& name) {
    const std::string key = aclNameKey(name);
    for (AclEntry& e : acl.entries)
        if (aclNameKey(e.name) == key) return &e;
    return nullptr;
}

const AclEntry* findEntry(const Acl& acl, const std::string& name) {
    // Casting const away is harmless here, as the other overload only reads the ACL.
    return findEntry(const_cast<Acl&>(acl), name);
}

STATUS newAclHandle(const Acl& acl, DHANDLE* handle) {
    const std::string bytes = encodeAcl(acl);
    if (bytes.size() > MAXDWORD) return ERR_TOO_BIG;
    return newMem(kAclMemType, bytes.data(), static_cast<DWORD>(bytes.size()), handle);
}

STATUS aclOfHandle(DHANDLE handle, Acl* acl) { return loadAcl(handle, acl); }

}  // namespace eng

extern "C" {

STATUS EngAclCreate(DWORD reserved1, DWORD reserved2, DWORD reserved3, WORD format, DHANDLE* acl) try {
    ENG_ENTRY("EngAclCreate");
    if (!acl) return ERR_BAD_PARAM;
    *acl = NULLHANDLE;
    // The handle is already cleared at this point, so a caller who passes bad arguments is left
    // with NULLHANDLE.
    if (reserved1 || reserved2 || reserved3 || format != ACL_FORMAT) return ERR_BAD_PARAM;
    return eng::newAclHandle(eng::newAcl(), acl);;
} ENG_CATCH

STATUS EngAclAddEntry(DHANDLE acl, const char* name, WORD level, const ACL_PRIVILEGES* privileges, WORD flags) try {
    ENG_ENTRY("EngAclAddEntry");
    eng::Acl a;
    eng::MemBlock* block;
    if (STATUS st = eng::loadAcl(acl, &a, &block)) return st;
    // Must come before the name is turned into a std::string, which may not be built from a null
    // pointer.
    if (STATUS st = eng::checkEntryName(name)) return st;
    if (!eng::validLevel(level)) return ERR_BAD_PARAM;
    const std::string stored = eng::storedEntryName(name);
    // Both spellings are looked up, since the canonical form and the name as given may lead to
    // different keys.
    if (eng::findEntry(a, stored) || eng::findEntry(a, name)) return ERR_ACL_ENTRY_EXISTS;
    // The stored count is a WORD: 65535 entries fit, and one more would wrap it to 0.
    if (a.entries.size() >= 0xFFFF) return ERR_TOO_BIG;
    eng::AclEntry e{stored, level, flags, {}};
    // Without privileges the new entry keeps the zeroed mask, that is, none granted.
    if (privileges) e.privileges = *privileges;
    a.entries.push_back(std::move(e));
    return eng::saveAcl(block, a);
} ENG_CATCH

STATUS EngAclDeleteEntry(DHANDLE acl, const char* name) try {
    ENG_ENTRY("EngAclDeleteEntry");
    eng::Acl a;
    eng::MemBlock* block;
    if (STATUS st = eng::loadAcl(acl, &a, &block)) return st;
    if (STATUS st = eng::checkEntryName(name)) return st;
    eng::AclEntry* e = eng::findEntry(a, name);
    if (!e) return ERR_ACL_NO_ENTRY;
    // The default entry always stands first and has to stay, or the ACL could not be decoded
    // again.
    if (e == &a.entries.front()) return ERR_BAD_PARAM;
    a.entries.erase(a.entries.begin() + (e - a.entries.data()));
    return eng::saveAcl(block, a);
} ENG_CATCH

STATUS EngAclUpdateEntry(DHANDLE acl, const char* name, WORD changes, const char* newName, WORD level,
                         const ACL_PRIVILEGES* privileges, WORD flags) try {
    ENG_ENTRY("EngAclUpdateEntry");
    eng::Acl a;
    eng::MemBlock* block;
    if (STATUS st = eng::loadAcl(acl, &a, &block)) return st;
    // A null name means the default entry.
    eng::AclEntry* e = &a.entries.front();
    if (name) {
        if (STATUS st = eng::checkEntryName(name)) return st;
        if (!(e = eng::findEntry(a, name))) return ERR_ACL_NO_ENTRY;
    }
    // Everything is checked before anything changes.
    const bool rename = (changes & ACL_UPDATE_NAME) && newName;
    std::string stored;
    if (rename) {
        if (STATUS st = eng::checkEntryName(newName)) return st;
        if (e == &a.entries.front()) return ERR_BAD_PARAM;
        stored = eng::storedEntryName(newName);
        const eng::AclEntry* other = eng::findEntry(a, stored);
        // Finding the entry itself is no clash, so a name can be changed in letter case alone.
        if (other && other != e) return ERR_ACL_ENTRY_EXISTS;
    }
    if ((changes & ACL_UPDATE_LEVEL) && !eng::validLevel(level)) return ERR_BAD_PARAM;
    if (rename) e->name = stored;
    if (changes & ACL_UPDATE_LEVEL) e->level = level;
    if ((changes & ACL_UPDATE_PRIVILEGES) && privileges) e->privileges = *privileges;
    if (changes & ACL_UPDATE_FLAGS) e->flags = flags;
    return eng::saveAcl(block, a);
} ENG_CATCH

STATUS EngAclEnumEntries(DHANDLE acl, ACLENTRYPROC callback, void* context) try {
    ENG_ENTRY("EngAclEnumEntries");
    if (!callback) return ERR_BAD_PARAM;
    eng::Acl a;
    eng::MemBlock* block;
    if (STATUS st = eng::loadAcl(acl, &a, &block)) return st;
    std::vector<size_t> offsets;
    // The offsets come from the same bytes as the decoded copy, so offsets[i] belongs to
    // a.entries[i].
    if (STATUS st = eng::privilegeOffsets(block->data, block->size, &offsets)) return st;
    // Locked while the callback runs, so that the privileges it is handed stay in place. A
    // callback that frees the ACL, or changes its size (adds or deletes entries, which it
    // must not), ends the walk: the offsets no longer hold.
    const uint64_t serial = block->serial;
    const DWORD size = block->size;
    ++block->locks;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        auto* privileges = reinterpret_cast<ACL_PRIVILEGES*>(block->data + offsets[i]);
        // Name, level and flags come from the copy taken before the walk, while the privileges
        // point into the block itself, so what the callback writes there changes the ACL directly.
        callback(context, a.entries[i].name.c_str(), a.entries[i].level, privileges, a.entries[i].flags);
        // Looked up anew each time, because the callback may have freed the block and the old
        // pointer would dangle.
        block = eng::findMem(acl);
        // The locked block is gone, so there is no lock to give back, and the walk ends without an
        // error.
        if (!block || block->serial != serial) return NOERROR;
        if (block->size != size) break;
    }
    if (block->locks) --block->locks;
    return block->size == size ? NOERROR : ERR_BAD_PARAM;
} ENG_CATCH

STATUS EngAclGetRoleName(DHANDLE acl, WORD slot, char* buffer) try {
    ENG_ENTRY("EngAclGetRoleName");
    if (!buffer) return ERR_BAD_PARAM;
    buffer[0] = 0;
    eng::Acl a;
    if (STATUS st = eng::loadAcl(acl, &a)) return st;
    if (slot >= ACL_SLOTS) return ERR_ACL_NO_ENTRY;
    const std::string& role = a.roles[slot];
    // A role stored as Editors is returned as [Editors]. A free slot gives an empty string and
    // still NOERROR.
    if (!role.empty()) eng::copyText("[" + role + "]", buffer, ACL_ROLE_SIZE);
    return NOERROR;
} ENG_CATCH

STATUS EngAclSetRoleName(DHANDLE acl, WORD slot, const char* name) try {
    ENG_ENTRY("EngAclSetRoleName");
    if (!name) return ERR_BAD_PARAM;
    eng::Acl a;
    eng::MemBlock* block;
    if (STATUS st = eng::loadAcl(acl, &a, &block)) return st;
    if (slot >= ACL_SLOTS) return ERR_ACL_NO_ENTRY;
    std::string role = name;
    // Takes off one pair of brackets, so [Editors] and Editors store the same role, and [] or an
    // empty string frees the slot. The length limit applies to what remains.
    if (role.size() >= 2 && role.front() == '[' && role.back() == ']') role = role.substr(1, role.size() - 2);
    if (role.size() > eng::kMaxRole) return ERR_TOO_BIG;
    a.roles[slot] = role;
    return eng::saveAcl(block, a);
} ENG_CATCH

STATUS EngAclGetAdminServer(DHANDLE acl, char* buffer) try {
    ENG_ENTRY("EngAclGetAdminServer");
    if (!buffer) return ERR_BAD_PARAM;
    buffer[0] = 0;
    eng::Acl a;
    if (STATUS st = eng::loadAcl(acl, &a)) return st;
    // The caller's buffer must hold 256 bytes, the longest server name and its terminating zero.
    eng::copyText(a.adminServer, buffer, eng::kMaxName + 1);
    return NOERROR;
} ENG_CATCH

STATUS EngAclSetAdminServer(DHANDLE acl, const char* server) try {
    ENG_ENTRY("EngAclSetAdminServer");
    if (!server) return ERR_BAD_PARAM;
    eng::Acl a;
    eng::MemBlock* block;
    if (STATUS st = eng::loadAcl(acl, &a, &block)) return st;
    // An empty string clears the server and skips the name conversion. The length is checked
    // afterwards, since an overlong name can come back unchanged.
    std::string name = *server ? eng::storedEntryName(server) : std::string();
    if (name.size() > eng::kMaxName) return ERR_TOO_BIG;
    a.adminServer = std::move(name);
    return eng::saveAcl(block, a);
} ENG_CATCH

STATUS EngAclGetFlags(DHANDLE acl, DWORD* flags) try {
    ENG_ENTRY("EngAclGetFlags");
    if (!flags) return ERR_BAD_PARAM;
    eng::Acl a;
    if (STATUS st = eng::loadAcl(acl, &a)) return st;
    *flags = a.flags;
    return NOERROR;
} ENG_CATCH

STATUS EngAclSetFlags(DHANDLE acl, DWORD flags) try {
    ENG_ENTRY("EngAclSetFlags");
    eng::Acl a;
    eng::MemBlock* block;
    if (STATUS st = eng::loadAcl(acl, &a, &block)) return st;
    // The flags have a fixed width, so the stored form keeps its size and this works even while
    // the block is locked.
    a.flags = flags;
    return eng::saveAcl(block, a);
} ENG_CATCH

}  // extern "C"
