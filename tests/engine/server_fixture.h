// Shared set-up of the tests of databases on a simulated server: the storage fixture with a
// ServersDirectory holding the server "Srv", and helpers to build and store ACLs.
#pragma once

#include "storage_fixture.h"

#include <sys/stat.h>

#include <cstring>
#include <initializer_list>

// The server's application database of the tests, and the users they try.
constexpr const char* kApp = "Srv!!app.qsf";
constexpr const char* kMia = "CN=Mia Boss/O=Acme";  // its Manager
constexpr const char* kEd = "CN=Ed Itor/O=Acme";
constexpr const char* kRita = "CN=Rita Reader/O=Acme";
constexpr const char* kDee = "CN=Dee Posit/O=Acme";
constexpr const char* kEve = "CN=Eve Stranger/O=Other";  // a stranger
constexpr const char* kAda = "CN=Ada Admin/O=Acme";

class EngineServerDb : public EngineStorage {
protected:
    EngineServerDb() : EngineStorage({{"ServersDirectory", "servers"}, {"UserName", "CN=Mia Boss/O=Acme"}}) {
        ::mkdir(env_.file("servers").c_str(), 0755);
        ::mkdir(env_.file("servers/Srv").c_str(), 0755);
    }

    struct Entry {
        const char* name;
        WORD level;
        WORD flags;
    };

    // A new in-memory ACL: the default entry at defaultLevel and the entries given.
    static DHANDLE makeAcl(WORD defaultLevel, std::initializer_list<Entry> entries) {
        DHANDLE acl = NULLHANDLE;
        EXPECT_EQ(EngAclCreate(0, 0, 0, ACL_FORMAT, &acl), 0);
        EXPECT_EQ(EngAclUpdateEntry(acl, nullptr, ACL_UPDATE_LEVEL, nullptr, defaultLevel, nullptr, 0), 0);
        for (const Entry& e : entries) EXPECT_EQ(EngAclAddEntry(acl, e.name, e.level, nullptr, e.flags), 0) << e.name;
        return acl;
    }
    // Appends a text list item of the entries with the item flags.
    static void appendList(NOTEHANDLE n, const char* name, WORD flags, const std::vector<std::string>& entries) {
        std::string list;
        const auto put = [&list](size_t w) {
            list += static_cast<char>(w & 0xFF);
            list += static_cast<char>(w >> 8);
        };
        put(entries.size());
        for (const std::string& e : entries) put(e.size());
        for (const std::string& e : entries) list += e;
        EXPECT_EQ(EngItemAppend(n, flags, name, static_cast<WORD>(std::strlen(name)), TYPE_TEXT_LIST, list.data(),
                                static_cast<DWORD>(list.size())),
                  0);
    }
    // Adds an entry at a level that holds a role of the ACL (named in role slot 0).
    static void addWithRole(DHANDLE acl, const char* role, const char* name, WORD level) {
        EXPECT_EQ(EngAclSetRoleName(acl, 0, role), 0);
        ACL_PRIVILEGES roles{};
        roles.BitMask[0] = 1;
        EXPECT_EQ(EngAclAddEntry(acl, name, level, &roles, 0), 0) << name;
    }
    // Stores an ACL into a database and frees it.
    static void storeAcl(DBHANDLE db, DHANDLE acl) {
        EXPECT_EQ(EngAclStore(db, acl, 0, 0), 0);
        EXPECT_EQ(EngMemFree(acl), 0);
    }
    // The entries of an in-memory ACL as "name=level/flags" in its order.
    static std::vector<std::string> entries(DHANDLE acl) {
        std::vector<std::string> out;
        EXPECT_EQ(EngAclEnumEntries(
                      acl,
                      [](void* context, const char* name, WORD level, ACL_PRIVILEGES*, WORD flags) {
                          static_cast<std::vector<std::string>*>(context)->push_back(
                              std::string(name) + "=" + std::to_string(level) + "/" + std::to_string(flags));
                      },
                      &out),
                  0);
        return out;
    }
    // Opens a database as a user (the handle is closed at the end of the test).
    STATUS openAs(const char* user, const std::string& path, DBHANDLE* db) {
        EngTestSetUser(user);
        *db = NULLHANDLE;
        const STATUS st = EngDbOpen(path.c_str(), db);
        if (*db) dbs_.push_back(*db);
        return st;
    }
    // The application database opened as a user, who must be let in.
    DBHANDLE as(const char* user) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(user, kApp, &db), 0) << user;
        return db;
    }
    // Stores a Group document into a server's address book as a user: the store's status.
    STATUS groupAs(const char* user, const std::string& name, const std::vector<std::string>& members,
                   const char* bookPath = "Srv!!names.qsf") {
        char was[MAXUSERNAME + 1] = {};
        EngNameGetUserName(was);
        EngTestSetUser(user);
        DBHANDLE book = NULLHANDLE;
        STATUS st = EngDbOpen(bookPath, &book);
        NOTEHANDLE n = NULLHANDLE;
        if (!st) st = EngNoteCreate(book, &n);
        if (!st) st = EngItemSetText(n, "Form", "Group", TEXT_NUL_TERMINATED);
        if (!st) st = EngItemSetText(n, "ListName", name.c_str(), TEXT_NUL_TERMINATED);
        if (!st) appendList(n, "Members", 0, members);
        if (!st) st = EngNoteUpdate(n, 0);
        if (n) EngNoteClose(n);
        if (book) EngDbClose(book);
        EngTestSetUser(was[0] ? was : nullptr);
        return st;
    }
    // Stores a Group document in the server's address book as the server, which makes the book
    // (with the ACL the server's book gets: the server its Manager) when it has none yet.
    void addGroup(const std::string& name, const std::vector<std::string>& members) {
        char was[MAXUSERNAME + 1] = {};
        EngNameGetUserName(was);
        EngTestSetUser("Srv");
        DBHANDLE book = NULLHANDLE;
        const STATUS made = EngDbOpen("Srv!!names.qsf", &book) == 0 ? EngDbClose(book)
                                                                     : EngDbCreate("Srv!!names.qsf", 0, FALSE, 0, 0, 0);
        EXPECT_EQ(made, 0);
        EXPECT_EQ(groupAs("Srv", name, members), 0) << name;
        EngTestSetUser(was[0] ? was : nullptr);
    }
    // A certifier context of the organisation Acme, made in an ID file of the data directory
    // (the caller frees it).
    DHANDLE acmeCertifier(const char* idFile) {
        const std::string id = env_.file(idFile);
        EXPECT_EQ(EngSecRegisterCertifier(NULLHANDLE, REGISTER_ORGANIZATION, "", nullptr, "Acme", nullptr, "org pass word",
                                          id.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0),
                  0);
        BYTE digest[SEC_PASSWORD_DIGEST_SIZE];
        EXPECT_EQ(EngSecHashPassword("org pass word", digest), 0);
        char name[SEC_NAME_SIZE];
        DHANDLE acme = NULLHANDLE;
        EXPECT_EQ(EngSecGetCertifierContext(id.c_str(), digest, nullptr, engineTime(kClock + 365 * 86400), name, &acme,
                                            nullptr, nullptr),
                  0);
        return acme;
    }
};
