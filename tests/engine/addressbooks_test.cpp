// The user's and the server's address books.
#include "server_fixture.h"

namespace {

// Lists the address books that a user and a named server offer, and checks their order and titles.
// The books helper turns the packed block from EngNameGetAddressBooks into strings, and the test
// compares that list after each change of the databases.
class EngineAddressBooks : public EngineServerDb {
protected:
    // The entries of the books' block, each "path" or "path|title".
    std::vector<std::string> books(const char* server, WORD options) {
        WORD count = 0, size = 0;
        MEMHANDLE block = NULLHANDLE;
        EXPECT_EQ(EngNameGetAddressBooks(server, options, &count, &size, &block), 0);
        std::vector<std::string> out;
        if (!block) return out;
        const char* p = static_cast<const char*>(EngMemLock(block));
        const char* end = p + size;
        for (WORD i = 0; i < count && p < end; ++i) {
            std::string entry = p;
            p += entry.size() + 1;
            if (options & ADDRESS_BOOKS_TITLES) {
                entry += "|" + std::string(p);
                p += std::strlen(p) + 1;
            }
            out.push_back(entry);
        }
        // The strings must fill the block exactly: names.qsf with the title Personal takes 10 + 9
        // = 19 bytes, terminators included.
        EXPECT_EQ(p, end);
        EngMemUnlock(block);
        EngMemFree(block);
        return out;
    }
};

TEST_F(EngineAddressBooks, TheUsersBookComesBeforeTheServers) {
    EXPECT_TRUE(books(nullptr, 0).empty());
    DBHANDLE local = makeDb("names.qsf");
    ASSERT_EQ(EngDbSetInfo(local, "Personal"), 0);
    EXPECT_EQ(books(nullptr, ADDRESS_BOOKS_TITLES), (std::vector<std::string>{"names.qsf|Personal"}));
    EXPECT_EQ(books("Srv", 0), (std::vector<std::string>{"names.qsf"}));  // the server has none yet
    addGroup("Staff", {"CN=Mia Boss/O=Acme"});
    // The server's book has no title, so its entry ends in a bare bar.
    EXPECT_EQ(books("Srv", ADDRESS_BOOKS_TITLES),
              (std::vector<std::string>{"names.qsf|Personal", "Srv!!names.qsf|"}));
    // An unknown server is no error; the user's own book is still listed.
    EXPECT_EQ(books("Elsewhere", 0), (std::vector<std::string>{"names.qsf"}));
    WORD count = 0, size = 0;
    EXPECT_EQ(EngNameGetAddressBooks(nullptr, 0, &count, &size, nullptr), ERR_BAD_PARAM);
}

}  // namespace
