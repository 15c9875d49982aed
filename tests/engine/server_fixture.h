// Shared set-up of the tests of databases on a simulated server: the storage fixture with a
// ServersDirectory holding the server "Srv", and helpers to build and store ACLs.
#pragma once

#include "storage_fixture.h"

#include <sys/stat.h>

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
    // Stores a Group document in the server's address book as the server, which makes the book
    // (with the ACL the server's book gets: the server its Manager) when it has none yet.
    void addGroup(const std::string& name, const std::vector<std::string>& members) {
        char user[MAXUSERNAME + 1] = {};
        EngNameGetUserName(user);
        EngTestSetUser("Srv");
        storeGroup(name, members);
        EngTestSetUser(user[0] ? user : nullptr);
    }

private:
    void storeGroup(const std::string& name, const std::vector<std::string>& members) {
        DBHANDLE book = NULLHANDLE;
        if (EngDbOpen("Srv!!names.qsf", &book) != 0) {
            ASSERT_EQ(EngDbCreate("Srv!!names.qsf", 0, FALSE, 0, 0, 0), 0);
            ASSERT_EQ(EngDbOpen("Srv!!names.qsf", &book), 0);
        }
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(book, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Form", "Group", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngItemSetText(n, "ListName", name.c_str(), TEXT_NUL_TERMINATED), 0);
        std::string list;
        const auto put = [&list](size_t w) {
            list += static_cast<char>(w & 0xFF);
            list += static_cast<char>(w >> 8);
        };
        put(members.size());
        for (const std::string& m : members) put(m.size());
        for (const std::string& m : members) list += m;
        EXPECT_EQ(EngItemAppend(n, 0, "Members", 7, TYPE_TEXT_LIST, list.data(), static_cast<DWORD>(list.size())), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        EngNoteClose(n);
        EngDbClose(book);
    }
};
