// Registration of certifiers, servers and users: the new ID's keys, its certificate and ID
// file, and as the flags ask its address-book entry and mail database. What a failing
// registration made is taken back; the ID file is written last, so that it stands only once
// everything else does.
#include "acl.h"
#include "certifier.h"
#include "docwalk.h"
#include "files.h"
#include "names.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace eng::sec {
namespace {

using walk::OwnedDb;
using walk::OwnedNote;

constexpr char kAddressBook[] = "names.qsf";
constexpr char kMailTemplate[] = "mail.qtf";
constexpr int64_t kRootDays = 36525;  // a new organisation's own certificate: a hundred years

enum class EntryKind { Certifier, Server, Person };

std::string textOf(const char* p) {
    if (!p) return {};
    std::string s(p);
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// One part of a name: no separators of the hierarchical form inside.
bool plainPart(const std::string& part) { return part.find_first_of("/=") == std::string::npos; }

// What one registration makes.
struct Request {
    EntryKind kind = EntryKind::Person;
    std::string name;  // canonical
    const CertifierContext* parent = nullptr;  // null: a new organisation (self-signed)
    std::string password, idPath, registrationServer, mailServer, mailFile;
    WORD flags = 0, minPassword = 0;
    std::vector<std::pair<std::string, std::string>> fields;  // items of the entry, beside the name
    Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request() { crypto::wipe(password.data(), password.size()); }
};

const char* keyItem(EntryKind kind) { return kind == EntryKind::Server ? "ServerName" : "FullName"; }
const char* formOf(EntryKind kind) {
    return kind == EntryKind::Server ? "Server" : (kind == EntryKind::Certifier ? "Certifier" : "Person");
}

std::string hexOf(const cert::Encoded& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

STATUS netPath(const std::string& server, const std::string& file, std::string* out) {
    char buffer[NET_PATH_SIZE] = {};
    if (STATUS st = EngFileBuildNetPath(nullptr, server.empty() ? nullptr : server.c_str(), file.c_str(), buffer))
        return st;
    *out = buffer;
    return NOERROR;
}

// The address-book entry of that name and kind (0: none).
STATUS findEntry(DBHANDLE book, EntryKind kind, const std::string& name, NOTEID* id) {
    *id = 0;
    return walk::forEachDocument(book, [&](NOTEHANDLE note, NOTEID noteId) -> STATUS {
        if (*id || !cert::sameName(walk::itemText(note, "Form"), formOf(kind))) return NOERROR;
        std::string stored;
        if (userName(walk::itemText(note, keyItem(kind)), &stored) == NOERROR && cert::sameName(stored, name))
            *id = noteId;
        return NOERROR;
    });
}

STATUS writeEntry(DBHANDLE book, const Request& r, const cert::Encoded& certificate, NOTEID* id) {
    OwnedNote note;
    if (STATUS st = EngNoteCreate(book, &note.handle)) return st;
    std::vector<std::pair<std::string, std::string>> items = {
        {"Form", formOf(r.kind)}, {"Type", formOf(r.kind)}, {keyItem(r.kind), r.name}};
    items.insert(items.end(), r.fields.begin(), r.fields.end());
    items.emplace_back("Certificate", hexOf(certificate));  // public: names and public keys
    for (const auto& [name, value] : items) {
        if (value.empty()) continue;
        if (value.size() > 0xFFFE) return ERR_TOO_BIG;
        if (STATUS st = EngItemSetText(note.handle, name.c_str(), value.c_str(), static_cast<WORD>(value.size())))
            return st;
    }
    if (STATUS st = EngNoteUpdate(note.handle, 0)) return st;
    return EngNoteReadHeader(note.handle, NOTE_MEMBER_ID, id);
}

// A mail file named after the name's first part: "mail/", up to 8 of its letters and digits.
std::string defaultMailFile(const std::string& name) {
    std::string base;
    const size_t at = name.find('=');
    const size_t from = at != std::string::npos && at < name.find('/') ? at + 1 : 0;
    for (size_t i = from; i < name.size() && name[i] != '/' && base.size() < 8; ++i)
        if (std::isalnum(static_cast<unsigned char>(name[i])))
            base.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(name[i]))));
    return "mail/" + (base.empty() ? std::string("mail") : base) + ".qsf";
}

// The ACL of a new mail database, as a server gives a user's mail: the owner, the mail server
// and the servers of the domain are Managers, and no one else has any access (the default entry
// of a new ACL).
STATUS storeMailAcl(DBHANDLE db, const Request& r, const std::string& server) {
    DHANDLE acl = NULLHANDLE;
    STATUS st = EngAclCreate(0, 0, 0, ACL_FORMAT, &acl);
    if (st) return st;
    st = EngAclAddEntry(acl, r.name.c_str(), ACL_LEVEL_MANAGER, nullptr, ACL_ENTRY_PERSON);
    if (!st && !server.empty()) st = EngAclAddEntry(acl, server.c_str(), ACL_LEVEL_MANAGER, nullptr, ACL_ENTRY_SERVER);
    if (!st)
        st = EngAclAddEntry(acl, "LocalDomainServers", ACL_LEVEL_MANAGER, nullptr, ACL_ENTRY_SERVER | ACL_ENTRY_GROUP);
    if (!st) st = EngAclStore(db, acl, 0, 0);
    (void)EngMemFree(acl);
    return st;
}

// Makes the mail database from the template beside it, with the ACL of a user's mail.
STATUS makeMailDatabase(const Request& r, std::string* made) {
    std::string from, to;
    if (STATUS st = netPath(r.mailServer, kMailTemplate, &from)) return st;
    if (STATUS st = netPath(r.mailServer, r.mailFile, &to)) return st;
    OwnedDb db;
    if (STATUS st = EngDbCopyContents(from.c_str(), to.c_str(), NOTE_CLASS_ALL & ~NOTE_CLASS_DOCUMENT, 0,
                                      DBCOPY_NO_ACL | DBCOPY_NO_FULLTEXT, &db.handle))
        return st;
    *made = to;
    ResolvedPath path;
    if (STATUS st = resolveNetPath(to.c_str(), &path)) return st;
    return storeMailAcl(db.handle, r, serverNameOf(path));
}

// Takes back a database this registration made. Its ACL may leave the registering user no
// right to delete it; the registration made it in this call, so it takes it away itself.
STATUS takeBackDatabase(const std::string& netPath) {
    ResolvedPath path;
    STATUS st = resolveNetPath(netPath.c_str(), &path);
    return st ? st : removeDatabaseFile(path);
}

bool exists(const std::string& path) {
    struct stat sb;
    return fs::stat(path, &sb) == 0;
}

STATUS registerId(Request& r) {
    if (r.password.size() < r.minPassword) return ERR_SEC_PASSWORD_TOO_SHORT;
    if ((r.flags & REGISTER_SAVE_ID_IN_ENTRY) && (!(r.flags & REGISTER_ADDRESS_BOOK_ENTRY) || r.password.empty()))
        return ERR_BAD_PARAM;
    if (r.idPath.empty()) return ERR_BAD_PARAM;
    std::string idFile;
    if (STATUS st = resolveIdPath(r.idPath, &idFile)) return st;
    const bool overwriteId = (r.flags & REGISTER_OVERWRITE_ID_FILE) != 0;
    if (!overwriteId && exists(idFile)) {
        recordFailure(ERR_SEC_ID_FILE_EXISTS, idFile);
        return ERR_SEC_ID_FILE_EXISTS;
    }
    cert::Certificate own;
    if (r.parent)
        if (STATUS st = usableCertifier(*r.parent, &own)) return st;

    // Everything that can be refused is checked before anything is made.
    OwnedDb book;
    NOTEID oldEntry = 0;
    std::string bookPath;
    const bool entry = (r.flags & REGISTER_ADDRESS_BOOK_ENTRY) != 0;
    if (entry) {
        if (STATUS st = netPath(r.registrationServer, kAddressBook, &bookPath)) return st;
        if (STATUS st = EngDbOpen(bookPath.c_str(), &book.handle)) return st;
        if (STATUS st = findEntry(book.handle, r.kind, r.name, &oldEntry)) return st;
        if (oldEntry && !(r.flags & REGISTER_OVERWRITE_ENTRY)) {
            recordFailure(ERR_SEC_ENTRY_EXISTS, bookPath);
            return ERR_SEC_ENTRY_EXISTS;
        }
        // The book's ACL says who adds entries, and who replaces one.
        STATUS st;
        Database* db = findDatabase(book.handle, &st);
        if (!db) return st;
        if ((st = checkAccess(*db, Action::Create, NOTE_CLASS_DOCUMENT)) ||
            (oldEntry && (st = checkAccess(*db, Action::Delete, NOTE_CLASS_DOCUMENT)))) {
            recordFailure(st, bookPath);
            return st;
        }
    }

    IdPublic pub;
    IdKeys keys;
    pub.name = r.name;
    pub.certifier = r.parent ? r.parent->pub.name : r.name;
    // Certifiers name a level of the hierarchy even at the top ("O=Acme").
    const bool hierarchical = r.name.find('/') != std::string::npos || r.kind == EntryKind::Certifier;
    pub.flags = static_cast<WORD>((hierarchical ? kIdHierarchical : 0) |
                                  (r.kind == EntryKind::Certifier ? kIdCertifier : 0) |
                                  (r.flags & REGISTER_NORTH_AMERICAN ? kIdNorthAmerican : 0) |
                                  (r.flags & REGISTER_CLIENT_TYPE_2 ? kIdClientType2 : 0) |
                                  (r.flags & REGISTER_CLIENT_TYPE_0 ? kIdClientType0 : 0));
    if (STATUS st = newIdKeys(&pub, &keys)) return st;
    cert::Encoded certificate;
    if (r.parent) {
        if (STATUS st = certify(*r.parent, own, r.parent->expiration, pub, &certificate)) return st;
        pub.certificates = r.parent->pub.certificates;
        putCertificate(&pub.certificates, certificate);
    } else {
        cert::Certificate root;
        root.subject = root.issuer = r.name;
        std::memcpy(root.subjectSign, pub.signPublic, sizeof root.subjectSign);
        std::memcpy(root.subjectSeal, pub.sealPublic, sizeof root.subjectSeal);
        root.issued = nowTimedate();
        root.expires = timedateFromHundredths(nowHundredths() + kRootDays * kHundredthsPerDay);
        if (!cert::issue(keys.signSeed.data(), &root)) return ERR_SEC_CRYPTO;
        cert::encode(root, &certificate);
        pub.certificates.push_back(certificate);
    }

    // The ID file's bytes; with REGISTER_SAVE_ID_IN_ENTRY a copy goes into the entry, which
    // needs a password: its private keys are then sealed under it.
    std::vector<uint8_t> idBytes;
    if (STATUS st = encodeNewIdFile(pub, keys, r.password.c_str(), &idBytes)) return st;
    struct Wipe {
        std::vector<uint8_t>& b;
        ~Wipe() { crypto::wipe(b.data(), b.size()); }
    } wipeIdBytes{idBytes};
    if (r.flags & REGISTER_SAVE_ID_IN_ENTRY) r.fields.emplace_back("UserID", hexOf(idBytes));

    std::string mailDb;
    NOTEID newEntry = 0;
    STATUS st = NOERROR;
    if (r.kind != EntryKind::Server && (r.flags & REGISTER_MAIL_DATABASE)) {
        if (r.mailFile.empty()) {
            r.mailFile = defaultMailFile(r.name);
            for (auto& field : r.fields)
                if (field.first == "MailFile") field.second = r.mailFile;
        }
        st = makeMailDatabase(r, &mailDb);
    }
    if (!st && entry) st = writeEntry(book.handle, r, certificate, &newEntry);
    if (!st) st = writeIdFileBytes(idFile, idBytes, overwriteId);
    if (st) {
        // Take back what was made, newest first; what cannot be removed is named.
        std::string left;
        if (newEntry && EngNoteDelete(book.handle, newEntry, 0) != NOERROR) left = bookPath;
        if (!mailDb.empty() && takeBackDatabase(mailDb) != NOERROR) left = mailDb;
        if (!left.empty()) recordFailure(st, left);
        return st;
    }
    if (oldEntry) {  // the replaced entry goes only once the new one and the ID file stand
        if ((st = EngNoteDelete(book.handle, oldEntry, 0)) != NOERROR) recordFailure(st, bookPath);
    }
    return st;
}

// The settings every registration takes: the password as given (not trimmed), the other texts
// without surrounding blanks.
void takeSettings(Request& r, const char* password, const char* path, const char* registrationServer,
                  const char* mailServer, const char* mailFile, WORD flags, WORD minPassword) {
    r.password = password ? password : "";
    r.idPath = textOf(path);
    r.registrationServer = textOf(registrationServer);
    r.mailServer = textOf(mailServer);
    r.mailFile = textOf(mailFile);
    r.flags = flags;
    r.minPassword = minPassword;
}

// The canonical form of a new name (ERR_NAME_INVALID when it is none).
STATUS canonical(const std::string& name, std::string* out) {
    if (name.size() > 255) return ERR_NAME_INVALID;
    return userName(name, out);
}

// The part of a registration common to servers and users: common name, unit and certifier.
STATUS belowCertifier(const CertifierContext& c, WORD idType, const std::string& commonName, const std::string& unit,
                      std::string* name) {
    if (commonName.empty() || !plainPart(commonName) || !plainPart(unit)) return ERR_NAME_INVALID;
    if (idType == 0) return canonical(commonName, name);
    return canonical("CN=" + commonName + (unit.empty() ? "" : "/OU=" + unit) + "/" + c.pub.name, name);
}

}  // namespace
}  // namespace eng::sec

using eng::sec::CertifierContext;
using eng::sec::EntryKind;
using eng::sec::Request;

extern "C" {

STATUS EngSecRegisterCertifier(DHANDLE parent, WORD kind, const char* registrationServer, const char* country,
                               const char* organization, const char* unit, const char* password, const char* path,
                               const char* location, const char* comment, const char* mailServer,
                               const char* mailFile, const char* forwardingAddress, WORD flags, WORD reserved,
                               WORD minPasswordLength, DWORD, DWORD) try {
    ENG_ENTRY("EngSecRegisterCertifier");
    using namespace eng::sec;
    (void)reserved;
    Request r;
    r.kind = EntryKind::Certifier;
    std::string name;
    if (kind == REGISTER_ORGANIZATION) {
        if (parent) return ERR_BAD_PARAM;
        const std::string org = textOf(organization), c = textOf(country);
        if (org.empty() || !plainPart(org) || !plainPart(c)) return ERR_NAME_INVALID;
        name = "O=" + org + (c.empty() ? "" : "/C=" + c);
    } else if (kind == REGISTER_UNIT) {
        CertifierContext* p;
        if (STATUS st = findCertifier(parent, &p)) return st;
        const std::string u = textOf(unit);
        if (u.empty() || !plainPart(u)) return ERR_NAME_INVALID;
        r.parent = p;
        name = "OU=" + u + "/" + p->pub.name;
    } else {
        return ERR_BAD_PARAM;
    }
    if (STATUS st = canonical(name, &r.name)) return st;
    takeSettings(r, password, path, registrationServer, mailServer, mailFile, flags, minPasswordLength);
    r.fields = {{"IssuedBy", r.parent ? r.parent->pub.name : r.name},
                {"Location", textOf(location)},
                {"Comment", textOf(comment)},
                {"MailServer", r.mailServer},
                {"MailFile", r.mailFile},
                {"ForwardingAddress", textOf(forwardingAddress)}};
    return registerId(r);
} ENG_CATCH

STATUS EngSecRegisterServer(DHANDLE context, WORD idType, const char* registrationServer, const char* unit,
                            const char* name, const char* password, const char* path, const char* location,
                            const char* comment, const char* domain, const char* network, const char* administrator,
                            const char* title, const char* localAdministrator, WORD flags, WORD minPasswordLength,
                            DWORD, DWORD) try {
    ENG_ENTRY("EngSecRegisterServer");
    using namespace eng::sec;
    CertifierContext* c;
    if (STATUS st = findCertifier(context, &c)) return st;
    Request r;
    r.kind = EntryKind::Server;
    r.parent = c;
    if (STATUS st = belowCertifier(*c, idType, textOf(name), textOf(unit), &r.name)) return st;
    takeSettings(r, password, path, registrationServer, nullptr, nullptr, flags, minPasswordLength);
    r.fields = {{"Domain", textOf(domain)},         {"Network", textOf(network)},
                {"Administrator", textOf(administrator)}, {"ServerTitle", textOf(title)},
                {"LocalAdmin", textOf(localAdministrator)}, {"Location", textOf(location)},
                {"Comment", textOf(comment)}};
    return registerId(r);
} ENG_CATCH

STATUS EngSecRegisterUser(DHANDLE context, WORD idType, const char* registrationServer, const char* unit,
                          const char* lastName, const char* firstName, const char* middleName, const char* password,
                          const char* path, const char* location, const char* comment, WORD mailProgram,
                          const char* mailServer, const char* mailFile, const char* forwardingAddress,
                          const char* profiles, const char* localAdministrator, WORD flags, WORD minPasswordLength,
                          DWORD, DWORD) try {
    ENG_ENTRY("EngSecRegisterUser");
    using namespace eng::sec;
    CertifierContext* c;
    if (STATUS st = findCertifier(context, &c)) return st;
    const std::string last = textOf(lastName), first = textOf(firstName), middle = textOf(middleName);
    std::string common;
    for (const std::string* part : {&first, &middle, &last})
        if (!part->empty()) common += (common.empty() ? "" : " ") + *part;
    if (last.empty()) return ERR_NAME_INVALID;
    Request r;
    r.kind = EntryKind::Person;
    r.parent = c;
    if (STATUS st = belowCertifier(*c, idType, common, textOf(unit), &r.name)) return st;
    takeSettings(r, password, path, registrationServer, mailServer, mailFile, flags, minPasswordLength);
    r.fields = {{"LastName", last},
                {"FirstName", first},
                {"MiddleInitial", middle},
                {"MailSystem", std::to_string(mailProgram)},
                {"MailServer", r.mailServer},
                {"MailFile", r.mailFile},
                {"ForwardingAddress", textOf(forwardingAddress)},
                {"Profiles", textOf(profiles)},
                {"LocalAdmin", textOf(localAdministrator)},
                {"Location", textOf(location)},
                {"Comment", textOf(comment)}};
    return registerId(r);
} ENG_CATCH

}  // extern "C"
