// Name forms, the current user, and the simulated servers: listing, reachability and console
// commands over a fixture ServersDirectory.
#include "npendrel.h"
#include "npendrel_test.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs one conversion and returns the text left in the buffer, handing the status back through the
// pointer. The x fill means the text ends where it should only if the call writes its own
// terminator. The length must match that text whether the call succeeds or fails, so every case
// that goes through here also checks the reported length.
std::string convert(bool canonical, const char* name, STATUS* status, WORD size = 256) {
    std::vector<char> buffer(size, 'x');
    // A value no conversion here can report, so a call that leaves the length unset fails the
    // comparison below.
    WORD length = 0xFFFF;
    *status = canonical ? EngNameCanonicalize(0, nullptr, name, buffer.data(), size, &length)
                        : EngNameAbbreviate(0, nullptr, name, buffer.data(), size, &length);
    std::string text = buffer.data();
    EXPECT_EQ(length, text.size()) << name;
    return text;
}

// The texts of an engine text list {WORD count, WORD lengths[count], texts}; frees the block.
std::vector<std::string> takeList(MEMHANDLE list) {
    std::vector<std::string> out;
    const auto* p = static_cast<const unsigned char*>(EngMemLock(list));
    WORD count;
    std::memcpy(&count, p, 2);
    // The texts follow the length table back to back without terminators, so each start is the sum
    // of what came before. For "Hub" and "Stray" the count is 2, the first text starts at 2 + 4 =
    // 6 and the second at 6 + 3 = 9.
    size_t at = 2 + 2u * count;
    for (WORD i = 0; i < count; ++i) {
        WORD length;
        std::memcpy(&length, p + 2 + 2 * i, 2);
        out.emplace_back(reinterpret_cast<const char*>(p) + at, length);
        at += length;
    }
    EngMemUnlock(list);
    EngMemFree(list);
    return out;
}

// Copies the reply, which has to end in a zero byte, before unlocking and freeing its block. The
// handle is dead afterwards, so a reply can be taken only once.
std::string takeText(MEMHANDLE reply) {
    std::string text = static_cast<const char*>(EngMemLock(reply));
    EngMemUnlock(reply);
    EngMemFree(reply);
    return text;
}

}  // namespace

TEST(EngineNames, CanonicalAndAbbreviatedForms) {
    struct Case {
        const char* name;
        const char* canonical;
        const char* abbreviated;
    };
    // Unlabelled components are labelled by position: the first is CN, the last is O and those
    // between are OU. With three or more components a two-letter last one becomes C and the one
    // before it O. That is why "CN=Alice Smith/OU=Sales/O=Ac" keeps its labels: "Alice
    // Smith/Sales/Ac" would read back with Ac as the country and Sales as the organisation.
    const Case cases[] = {
        {"CN=Alice Smith/OU=Sales/O=Acme/C=US", "CN=Alice Smith/OU=Sales/O=Acme/C=US", "Alice Smith/Sales/Acme/US"},
        {"Alice Smith/Sales/Acme/US", "CN=Alice Smith/OU=Sales/O=Acme/C=US", "Alice Smith/Sales/Acme/US"},
        {"Alice Smith", "Alice Smith", "Alice Smith"},
        {"  cn = Bob / o = Acme ", "CN=Bob/O=Acme", "Bob/Acme"},
        {"Alice/US", "CN=Alice/O=US", "Alice/US"},  // two components: no country
        {"Alice/Acme/USA", "CN=Alice/OU=Acme/O=USA", "Alice/Acme/USA"},
        {"A/B/C/D/E/F/GB", "CN=A/OU=B/OU=C/OU=D/OU=E/O=F/C=GB", "A/B/C/D/E/F/GB"},
        {"CN=Alice", "CN=Alice", "Alice"},
        // Where the short form would read as another name, the labels stay.
        {"OU=Sales/O=Acme", "OU=Sales/O=Acme", "OU=Sales/O=Acme"},  // "Sales/Acme" is a person
        {"O=Acme", "O=Acme", "O=Acme"},
        {"CN=Alice Smith/OU=Sales/O=Ac", "CN=Alice Smith/OU=Sales/O=Ac", "CN=Alice Smith/OU=Sales/O=Ac"},
        {"CN=A/OU=1/OU=2/OU=3/OU=4/O=Xy", "CN=A/OU=1/OU=2/OU=3/OU=4/O=Xy", "CN=A/OU=1/OU=2/OU=3/OU=4/O=Xy"},
        {"CN=Alice/O=Ac", "CN=Alice/O=Ac", "Alice/Ac"},  // two components: never a country
        {"Zoë Brontë/Café", "CN=Zoë Brontë/O=Café", "Zoë Brontë/Café"},
    };
    for (const Case& c : cases) {
        STATUS st = 1;
        EXPECT_EQ(convert(true, c.name, &st), c.canonical) << c.name;
        EXPECT_EQ(st, NOERROR) << c.name;
        EXPECT_EQ(convert(false, c.name, &st), c.abbreviated) << c.name;
        EXPECT_EQ(st, NOERROR) << c.name;
    }
}

// Both directions must refuse each name with the same status and still hand back the input
// unchanged, line break and blanks included, so a caller that shows the buffer shows what was
// typed.
TEST(EngineNames, InvalidNamesLeaveTheInputInTheBuffer) {
    const std::string tooLong(256, 'a');
    const char* invalid[] = {
        "Alice//Acme",       "CN=Alice/Acme",     "X=1/O=Acme",      "O=Acme/CN=Alice", "C=US",
        "CN=Alice/OU=Sales", "CN=a=b/O=Acme",     "A/B/C/D/E/F/G",   "CN=Alice/O=A/O=B", "Alice/",
        "   ",               "Line\nBreak/Acme",  "CN=/O=Acme",
        "CN=A/O=B/C=USA",    "CN=A/O=B/C=U",      "CN=A/O=B/C=U1",  // a country is two letters
    };
    for (const char* name : invalid) {
        for (bool canonical : {true, false}) {
            STATUS st = 0;
            EXPECT_EQ(convert(canonical, name, &st), name) << name;
            EXPECT_EQ(st, ERR_NAME_INVALID) << name;
        }
    }
    // A name too long to be one is refused; it still fits a large enough buffer. So is a short
    // form whose canonical form would be too long.
    STATUS st = 0;
    // The 256 characters and their terminator need 257 bytes, more than the helper's default
    // buffer. With 300 the refusal can come only from the name's own length, not from lack of
    // room.
    EXPECT_EQ(convert(true, tooLong.c_str(), &st, 300), tooLong);
    EXPECT_EQ(st, ERR_NAME_INVALID);
    // The short form has 125 + 1 + 125 = 251 characters. Its canonical form adds "CN=" and "O=",
    // which makes 256, the length refused above. Abbreviating must refuse it as well, although its
    // own result would be short enough.
    const std::string longShort = std::string(125, 'a') + "/" + std::string(125, 'b');
    for (bool canonical : {true, false}) {
        EXPECT_EQ(convert(canonical, longShort.c_str(), &st, 300), longShort);
        EXPECT_EQ(st, ERR_NAME_INVALID);
    }
}

// Every name the conversions give reads back as the same name: canonical and abbreviated
// forms convert into each other, and each conversion is stable.
TEST(EngineNames, FormsReadBackAsTheSameName) {
    const char* parts[] = {"Alice", "Sales", "Ac", "US", "Acme", "East", "x", "GB"};
    const char* labels[] = {"CN=", "OU=", "O=", "C=", ""};
    size_t checked = 0;
    // Names of one to six components over a few values, labelled and not.
    for (unsigned code = 0; code < 60000; code += 7) {
        // The number is used up digit by digit: first the component count, then whether labels are
        // used, then a value for each component. Code 14 gives three components without labels,
        // "Sales/Alice/Sales". The sequence is fixed, so a failing name turns up again on the next
        // run.
        unsigned c = code;
        const unsigned count = 1 + c % 6;
        c /= 6;
        const bool labelled = c % 2;
        c /= 2;
        std::string name;
        for (unsigned i = 0; i < count; ++i) {
            if (i) name += '/';
            if (labelled) name += labels[(c + i) % 4];
            name += parts[c % 8];
            // Adding the index keeps later components changing once the division has brought the
            // number down to zero.
            c = c / 8 + i;
        }
        STATUS st = 0;
        const std::string canonical = convert(true, name.c_str(), &st);
        // Many labelled combinations put the labels in an impossible order. Those are skipped
        // here; the test is about names the engine accepts.
        if (st) continue;
        ++checked;
        const std::string abbreviated = convert(false, name.c_str(), &st);
        ASSERT_EQ(st, NOERROR) << name;
        // A lone common name is the one exception to the round trip. Code 294 makes "CN=Alice",
        // which abbreviates to "Alice", and a bare "Alice" stays as it is when made canonical
        // instead of regaining its label.
        EXPECT_EQ(convert(true, abbreviated.c_str(), &st), canonical == "CN=" + abbreviated ? abbreviated : canonical)
            << name;
        EXPECT_EQ(convert(false, canonical.c_str(), &st), abbreviated) << name;
        EXPECT_EQ(convert(true, canonical.c_str(), &st), canonical) << name;
        EXPECT_EQ(convert(false, abbreviated.c_str(), &st), abbreviated) << name;
    }
    // Without this floor the loop could skip nearly every name and still pass.
    EXPECT_GT(checked, 1000u);  // the generator makes mostly valid names
}

TEST(EngineNames, ResultsThatDoNotFitAndReservedArguments) {
    STATUS st = 0;
    // The canonical form needs 13 bytes and a terminator; the input fits in 10.
    EXPECT_EQ(convert(true, "Bob/Acme", &st, 10), "Bob/Acme");
    EXPECT_EQ(st, ERR_RESULT_TOO_LONG);
    // Nothing fits: the buffer is empty rather than holding a cut name.
    EXPECT_EQ(convert(true, "Alice Smith/Acme", &st, 8), "");
    EXPECT_EQ(st, ERR_RESULT_TOO_LONG);
    // Exactly enough room: 13 characters and the terminator fill all 14 bytes.
    EXPECT_EQ(convert(true, "Bob/Acme", &st, 14), "CN=Bob/O=Acme");
    EXPECT_EQ(st, NOERROR);

    char buffer[256] = "old";
    // The first two arguments are reserved and must be zero and null. A refusal on their account
    // still replaces the old contents of the buffer with the input name.
    EXPECT_EQ(EngNameCanonicalize(1, nullptr, "Bob/Acme", buffer, sizeof buffer, nullptr), ERR_BAD_PARAM);
    EXPECT_STREQ(buffer, "Bob/Acme");
    EXPECT_EQ(EngNameAbbreviate(0, "ctx", "Bob/Acme", buffer, sizeof buffer, nullptr), ERR_BAD_PARAM);
    // With no input name there is nothing to hand back, so the buffer must come out empty instead
    // of keeping the name from an earlier call.
    EXPECT_EQ(EngNameAbbreviate(0, nullptr, nullptr, buffer, sizeof buffer, nullptr), ERR_BAD_PARAM);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(EngNameAbbreviate(0, nullptr, "Bob", nullptr, 256, nullptr), ERR_BAD_PARAM);
}

TEST(EngineNames, CurrentUserInCanonicalForm) {
    struct Case {
        const char* iniUser;  // null: no entry
        const char* testUser;
        const char* expected;
        STATUS status;
    };
    // The user set for tests wins over the configured one, and either may be written in short
    // form. No user at all, or an empty entry, is a success with an empty name, so callers have to
    // look at the text as well as the status. An invalid entry comes back as written, with an
    // error.
    const Case cases[] = {
        {"Ann Lee/Sales/Acme", nullptr, "CN=Ann Lee/OU=Sales/O=Acme", NOERROR},
        {"Ann Lee/Acme", "CN=Bob/O=Acme", "CN=Bob/O=Acme", NOERROR},
        {nullptr, "Bob/Acme", "CN=Bob/O=Acme", NOERROR},
        {nullptr, nullptr, "", NOERROR},
        {"", nullptr, "", NOERROR},
        {"Bad//Name", nullptr, "Bad//Name", ERR_NAME_INVALID},
    };
    for (const Case& c : cases) {
        wytest::TestEnv::Entries entries;
        if (c.iniUser) entries.push_back({"UserName", c.iniUser});
        wytest::TestEnv env(entries);
        ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
        EngTestSetUser(c.testUser);
        char buffer[MAXUSERNAME + 1];
        EXPECT_EQ(EngNameGetUserName(buffer), c.status) << c.expected;
        EXPECT_STREQ(buffer, c.expected);
        // The override is cleared so that the next case, which may expect the configured user,
        // does not inherit it.
        EngTestSetUser(nullptr);
        EngInitStop();
    }
    char buffer[MAXUSERNAME + 1];
    // The last case above has stopped the engine, so the call has to report that instead of
    // answering from an earlier start.
    EXPECT_EQ(EngNameGetUserName(buffer), ERR_NOT_STARTED);
}

// Builds a servers directory with one folder for each situation: a name file in short form, no
// name file, a server marked down, and a name file that belongs to another server. A plain file
// lies beside them. The tree is complete before the engine starts, and each test must give back
// every memory handle it receives.
class EngineServers : public ::testing::Test {
protected:
    void SetUp() override {
        makeServer("Mail1", "Mail1/Acme");
        makeServer("Hub", nullptr);
        makeServer("Old", "CN=Old/O=Acme");
        wytest::writeFile(env_.file("servers/Old/server.down"), "");
        makeServer("Stray", "CN=Other/O=Acme");  // names another server: the folder's name counts
        wytest::writeFile(env_.file("servers/readme.txt"), "not a server");
        ASSERT_EQ(EngInitStartFromConfig(env_.iniPath().c_str()), 0);
        // Taken after the start, so blocks the engine itself holds while running are not counted
        // against the test.
        live_ = EngTestLiveMemHandles();
    }
    void TearDown() override {
        // Compared while the engine still runs, the same state in which the baseline was taken. A
        // list or reply that a test forgets to free shows up here.
        EXPECT_EQ(EngTestLiveMemHandles(), live_);
        EngInitStop();
    }
    void makeServer(const std::string& folder, const char* fullName) {
        ::mkdir(env_.file("servers").c_str(), 0755);
        // The parent folder exists from the second server on, so the result of making it is
        // ignored. The server's own folder must be new.
        ASSERT_EQ(::mkdir(env_.file("servers/" + folder).c_str(), 0755), 0);
        // The name is written with a line ending that must not become part of it: the tests expect
        // plain "CN=Mail1/O=Acme". A null name leaves the file out, and the server then goes by
        // its folder name.
        if (fullName) wytest::writeFile(env_.file("servers/" + folder + "/server.name"), std::string(fullName) + "\r\n");
    }
    std::string command(const char* server, const char* text, STATUS* status) {
        // Starts as a non-null value, so the "<no reply>" cases pass only if the call itself
        // clears the handle, on failure too.
        MEMHANDLE reply = 77;
        *status = EngMiscServerCommand(server, text, &reply);
        return reply ? takeText(reply) : std::string("<no reply>");
    }

    wytest::TestEnv env_{{"ServersDirectory", "servers"}};
    uint32_t live_ = 0;
};

TEST_F(EngineServers, ListsTheServerFoldersByCanonicalName) {
    MEMHANDLE list = NULLHANDLE;
    ASSERT_EQ(EngNameListServers(nullptr, &list), 0);
    // The list is ordered by the names as given, so those with labels come before the bare "Hub"
    // and "Stray". A server that is down is still listed, while the plain file in the directory is
    // not.
    EXPECT_EQ(takeList(list), (std::vector<std::string>{"CN=Mail1/O=Acme", "CN=Old/O=Acme", "Hub", "Stray"}));
    ASSERT_EQ(EngNameListServers("TCPIP", &list), 0);
    EXPECT_EQ(takeList(list).size(), 4u);
    EXPECT_EQ(EngNameListServers(nullptr, nullptr), ERR_BAD_PARAM);
}

TEST(EngineServerList, EmptyWithoutAServersDirectory) {
    // Covers both no entry at all and an entry naming a folder that does not exist. Either way the
    // call succeeds with a real block holding a count of zero, which the caller still has to free.
    for (const char* dir : {static_cast<const char*>(nullptr), "missing"}) {
        wytest::TestEnv::Entries entries;
        if (dir) entries.push_back({"ServersDirectory", dir});
        wytest::TestEnv env(entries);
        ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
        MEMHANDLE list = NULLHANDLE;
        ASSERT_EQ(EngNameListServers(nullptr, &list), 0);
        EXPECT_NE(list, NULLHANDLE);
        EXPECT_TRUE(takeList(list).empty());
        EngInitStop();
    }
}

TEST_F(EngineServers, PingFindsTheFolderAndHonoursTheDownMarker) {
    struct Case {
        const char* server;
        STATUS status;
    };
    // A server is found by its canonical, abbreviated or bare name. ".." is refused as a path
    // instead of being looked up as a folder, and the down marker gives a different status from a
    // server that does not exist.
    const Case cases[] = {
        {"CN=Mail1/O=Acme", NOERROR}, {"Mail1/Acme", NOERROR}, {"Hub", NOERROR},
        {"CN=Old/O=Acme", ERR_SERVER_NOT_RESPONDING}, {"Nowhere", ERR_SERVER_NOT_FOUND},
        {"..", ERR_BAD_PATH}, {"", ERR_BAD_PARAM},
    };
    for (const Case& c : cases) {
        // Starts away from zero to show that the latency is written for every outcome, including
        // the refusals.
        DWORD latency = 99;
        EXPECT_EQ(EngMiscPingServer(c.server, &latency, nullptr), c.status) << c.server;
        EXPECT_EQ(latency, 0u);
    }
    DWORD reserved = 0;
    EXPECT_EQ(EngMiscPingServer("Hub", nullptr, &reserved), ERR_BAD_PARAM);
}

TEST_F(EngineServers, ConsoleCommands) {
    DBHANDLE db = NULLHANDLE;
    EngTestSetUser("CN=Mail1/O=Acme");  // a server's address book is the server's to make
    ASSERT_EQ(EngDbCreate("Mail1!!names.qsf", 0, FALSE, 0, 0, 0), 0);
    EngTestSetUser(nullptr);
    // Nothing in this test makes the mail folder, so creating the database has to do it.
    ASSERT_EQ(EngDbCreate("Mail1!!mail/ann.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(EngDbOpen("Mail1!!names.qsf", &db), 0);  // an open database is listed too
    wytest::writeFile(env_.file("servers/Mail1/notes.txt"), "not a database");

    struct Case {
        const char* server;
        const char* command;
        const char* reply;
    };
    // Commands match regardless of case, outer blanks and the kind of space between words.
    // Databases are listed by path relative to the server's folder, in order, without the text
    // file. An unknown command is a normal reply that repeats the trimmed text, and a blank one
    // succeeds without any reply.
    const Case cases[] = {
        {"CN=Mail1/O=Acme", "show server", "Server name: Mail1/Acme\nServer build: 400\n"},
        {"Hub", "show server", "Server name: Hub\nServer build: 400\n"},
        {"CN=Mail1/O=Acme", "  SHOW\tDatabases ", "mail/ann.qsf\nnames.qsf\n"},
        {"Hub", "show databases", "No databases\n"},
        {"Hub", "help", "Commands: help, show databases, show server\n"},
        {"Hub", " frobnicate now ", "Unknown command: frobnicate now\n"},
        {"Hub", "  ", "<no reply>"},
    };
    for (const Case& c : cases) {
        STATUS st = 1;
        EXPECT_EQ(command(c.server, c.command, &st), c.reply) << c.command;
        EXPECT_EQ(st, NOERROR) << c.command;
    }
    STATUS st = 0;
    EXPECT_EQ(command("CN=Old/O=Acme", "show server", &st), "<no reply>");
    EXPECT_EQ(st, ERR_SERVER_NOT_RESPONDING);
    EXPECT_EQ(command("Nowhere", "show server", &st), "<no reply>");
    EXPECT_EQ(st, ERR_SERVER_NOT_FOUND);
    EXPECT_EQ(command("Hub", nullptr, &st), "<no reply>");
    EXPECT_EQ(st, ERR_BAD_PARAM);
    EXPECT_EQ(EngMiscServerCommand("Hub", "help", nullptr), ERR_BAD_PARAM);
    EngDbClose(db);
}

// A mail address split at its last "@" (inside "<...>" when it has them): each part cut to its
// buffer and named too long, the whole lengths reported, no domain for an address without "@".
TEST(MailAddress, SplitIntoLocalPartAndDomain) {
    struct Case {
        const char* address;
        const char* local;
        const char* domain;
        WORD domainLength;
        STATUS status;
    };
    // In the quoted case the last "@" decides, so the one inside the quotes stays in the local
    // part. An unclosed "<" gets no special treatment and remains in the local part. In the long
    // case a buffer of 30 holds 29 characters and the terminator, while the reported length is the
    // full 49, which tells the caller how much room is needed.
    const Case cases[] = {
        {"bob@acme.com", "bob", "acme.com", 8, NOERROR},
        {"Bob Stone", "Bob Stone", "", 0, NOERROR},
        {"Bob Stone/Sales/Acme", "Bob Stone/Sales/Acme", "", 0, NOERROR},
        {"\"a@b\"@host", "\"a@b\"", "host", 4, NOERROR},
        {"Dee Fox <dee@x.org>", "dee", "x.org", 5, NOERROR},
        {"Dee <dee@x.org", "Dee <dee", "x.org", 5, NOERROR},
        {"", "", "", 0, NOERROR},
        {"someone@a-domain-name-much-longer-than-the-buffer.example", "someone", "a-domain-name-much-longer-tha",
         49, ERR_RESULT_TOO_LONG},
    };
    for (const Case& c : cases) {
        char local[32];
        char domain[32];
        // The arrays have 32 bytes but the call is told 30, so the last byte must still hold its
        // fill afterwards.
        std::memset(local, 'x', sizeof local);
        std::memset(domain, 'x', sizeof domain);
        WORD localLength = 0xFFFF;
        WORD domainLength = 0xFFFF;
        EXPECT_EQ(EngMailParseAddress(c.address, static_cast<WORD>(std::strlen(c.address)), local, 30, &localLength,
                                      domain, 30, &domainLength),
                  c.status)
            << c.address;
        EXPECT_STREQ(local, c.local) << c.address;
        EXPECT_STREQ(domain, c.domain) << c.address;
        EXPECT_EQ(domainLength, c.domainLength) << c.address;
        EXPECT_EQ(local[31], 'x') << "nothing written past the buffer: " << c.address;
    }
    // Only the length given is read; buffers may be left out.
    WORD domainLength = 0;
    // Three characters cover just "bob", so the "@" is out of reach and there is no domain;
    // reading the whole text would report 8.
    EXPECT_EQ(EngMailParseAddress("bob@acme.com", 3, nullptr, 0, nullptr, nullptr, 0, &domainLength), NOERROR);
    EXPECT_EQ(domainLength, 0);
    EXPECT_EQ(EngMailParseAddress(nullptr, 4, nullptr, 0, nullptr, nullptr, 0, nullptr), ERR_BAD_PARAM);
}
