// Certifiers through the library: opening and making certifiers, registering certifiers,
// servers and users with registration options, cross-certification and recertification, and
// the arguments each operation refuses before it reaches the engine.
#include "mailfixture.h"

#include <sys/stat.h>

namespace {

// Any failure of stat counts as absent, a missing parent folder included; a directory counts as
// present.
bool fileExists(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0;
}

// Runs each test under a fixed clock, with one set of options whose password later has to be given
// again to open the ID files made with it.
class CertifierTest : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        // With the clock held here, the expiration years used below (2028 to 2031) lie ahead of
        // "now" whenever the tests are run.
        EngTestSetClock(1709294400, 0);  // 2024-03-01 12:00 UTC
        options_.SetPassword(WYString("org pass word"));
    }
    void TearDown() override {
        // The fixed clock is given up before the base class cleans up, so that it does not outlast
        // the test.
        EngTestUseRealClock();
        MailTest::TearDown();
    }

    // file() and path() name the same file: the first for checks on disk, the second as a library
    // argument.
    std::string file(const char* name) const { return env_.file(name); }
    WYString path(const char* name) const { return WYString(file(name).c_str()); }

    // Midnight on 1 January of the year. Calling it twice gives equal values, so an expiration
    // date can be compared with the one passed in.
    static WYDatetime until(int year) { return WYDatetime(utc(year, 1, 1, 0, 0)); }
    // Starts from a complete value and turns the date into a wildcard, leaving 09:30 on no
    // particular day. That cannot serve as an expiration date, which is what the refusal cases
    // need.
    static WYDatetime timeOnly() {
        WYDatetime t(utc(2030, 1, 1, 9, 30));
        t.SetDateToWildCard();
        return t;
    }

    WYRegistrationOptions options_;
};

// Goes through three states in order: a session that was never initialized, an empty certifier,
// and a loaded one. Each state has its own error code, so the order of the steps decides which
// check is being seen.
TEST_F(CertifierTest, ArgumentsAreRefusedBeforeTheEngineIsAsked) {
    // Never initialized. The other arguments are valid, so the session's state alone explains the
    // result.
    WYPendrelSession idle;
    WYCertifier c;
    EXPECT_EQ(idle.GetCertifier(path("acme.id"), until(2030), &c, WYString("")), WYERR_NOT_INITIALIZED);
    EXPECT_EQ(idle.CreateCertifier(path("acme.id"), options_, WYString("Acme"), until(2030), &c),
              WYERR_NOT_INITIALIZED);

    // Clears the counts so that the zeros expected after the loop speak for the calls in this
    // table.
    EngTestResetCounts();
    // Each row spoils one argument and keeps the rest valid, so a refusal can only come from that
    // argument. The lambdas delay the calls until the loop, where a failure can be reported with
    // its label.
    const std::vector<std::pair<const char*, std::function<unsigned long()>>> refused = {
        {"get: empty path", [&] { return session_.GetCertifier(WYString(""), until(2030), &c, WYString("")); }},
        {"get: time only", [&] { return session_.GetCertifier(path("acme.id"), timeOnly(), &c, WYString("")); }},
        {"get: no certifier", [&] { return session_.GetCertifier(path("acme.id"), until(2030), nullptr, WYString("")); }},
        {"create: empty path",
         [&] { return session_.CreateCertifier(WYString(""), options_, WYString("Acme"), until(2030), &c); }},
        {"create: empty name",
         [&] { return session_.CreateCertifier(path("acme.id"), options_, WYString(""), until(2030), &c); }},
        {"create: time only",
         [&] { return session_.CreateCertifier(path("acme.id"), options_, WYString("Acme"), timeOnly(), &c); }},
        {"create: no certifier",
         [&] { return session_.CreateCertifier(path("acme.id"), options_, WYString("Acme"), until(2030), nullptr); }},
    };
    for (const auto& [what, call] : refused) EXPECT_EQ(call(), WYERR_INVALID_PARAMETER) << what;
    // The return code does not show who refused. Zero engine calls and no ID file on disk show
    // that the library stopped before doing any work.
    EXPECT_EQ(EngTestCallCount("EngSecRegisterCertifier"), 0u);
    EXPECT_EQ(EngTestCallCount("EngSecGetCertifierContext"), 0u);
    EXPECT_FALSE(fileExists(file("acme.id")));

    // Nothing loaded: the getters throw, the operations return 0xC000001E.
    EXPECT_EQ(thrown([&] { c.GetName(); }), WYERR_OBJECT_NOT_INITIALIZED);
    // The certifier is still empty although it was handed to several refused calls above, so this
    // also shows that those left nothing in it.
    EXPECT_EQ(thrown([&] { c.GetExpirationDate(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { c.GetVersion(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { c.IsHierarchical(); }), WYERR_OBJECT_NOT_INITIALIZED);
    // These arguments are valid in form, so it is the empty certifier that is refused and not a
    // parameter.
    EXPECT_EQ(c.CrossCertify(path("x.id"), WYString("")), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(c.Recertify(path("x.id"), until(2030), WYString("")), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(c.RegisterCertifier(path("x.id"), options_, WYString("Sales")), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(c.RegisterServer(path("x.id"), options_, WYString("Mail1"), WYString("Acme")),
              WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(c.RegisterUser(path("x.id"), options_, WYString("Lee")), WYERR_OBJECT_NOT_INITIALIZED);

    // Loaded: the required arguments.
    ASSERT_EQ(session_.CreateCertifier(path("acme.id"), options_, WYString("Acme"), until(2030), &c), 0UL);
    // Reset after the creation above, so that its own engine calls do not enter the sum checked
    // below.
    EngTestResetCounts();
    EXPECT_EQ(c.RegisterCertifier(WYString(""), options_, WYString("Sales")), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(c.RegisterCertifier(path("sales.id"), options_, WYString("")), WYERR_INVALID_PARAMETER);
    // The server's name and its domain are both required, so each is left empty in turn while the
    // other is valid.
    EXPECT_EQ(c.RegisterServer(path("s.id"), options_, WYString(""), WYString("Acme")), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(c.RegisterServer(path("s.id"), options_, WYString("Mail1"), WYString("")), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(c.RegisterUser(path("u.id"), options_, WYString("")), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(c.CrossCertify(WYString(""), WYString("")), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(c.Recertify(path("u.id"), timeOnly(), WYString("")), WYERR_INVALID_PARAMETER);
    // Counts cannot be negative, so a sum of 0 means that none of the five engine functions was
    // called.
    EXPECT_EQ(EngTestCallCount("EngSecRegisterCertifier") + EngTestCallCount("EngSecRegisterServer") +
                  EngTestCallCount("EngSecRegisterUser") + EngTestCallCount("EngSecCrossCertify") +
                  EngTestCallCount("EngSecRecertify"),
              0u);
    // An empty ID-file path reaches the engine as none for servers and users; it needs one.
    EXPECT_EQ(c.RegisterServer(WYString(""), options_, WYString("Mail1"), WYString("Acme")),
              static_cast<unsigned long>(ERR_BAD_PARAM));
    // The engine's own status comes back here, which tells this refusal from the library's
    // WYERR_INVALID_PARAMETER above. The cast brings it to the library's return type for the
    // comparison.
    EXPECT_EQ(c.RegisterUser(WYString(""), options_, WYString("Lee")), static_cast<unsigned long>(ERR_BAD_PARAM));
}

// Builds the tree from the top: Acme certifies Sales, and Sales certifies Ann and Mail1. Each name
// is the new part followed by its certifier's name, so "OU=Sales/O=Acme" becomes "CN=Ann
// Lee/OU=Sales/O=Acme".
TEST_F(CertifierTest, AHierarchyIsMadeAndRegisteredThroughTheOptions) {
    // The address book and the mail template have to exist before the registrations below that ask
    // for an address book entry and a mail database.
    ASSERT_EQ(EngDbCreate("names.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(EngDbCreate("mail.qtf", 0, FALSE, 0, 0, 0), 0);
    WYCertifier acme;
    ASSERT_EQ(session_.CreateCertifier(path("acme.id"), options_, WYString("Acme"), until(2030), &acme), 0UL);
    EXPECT_EQ(bytesOf(acme.GetName()), "O=Acme");
    EXPECT_EQ(acme.IsHierarchical(), 1);
    EXPECT_TRUE(acme.GetExpirationDate() == until(2030));
    EXPECT_EQ(acme.GetVersion(), 1UL);

    WYIDFile salesFile;
    ASSERT_EQ(acme.RegisterCertifier(path("sales.id"), options_, WYString("Sales")), 0UL);
    ASSERT_EQ(session_.GetIDFile(path("sales.id"), &salesFile), 0UL);
    EXPECT_EQ(salesFile.IsCertifier(), 1);
    WYCertifier sales;
    // The password is the one options_ gave the ID file when Sales was registered.
    ASSERT_EQ(session_.GetCertifier(salesFile, until(2029), &sales, WYString("org pass word")), 0UL);
    EXPECT_EQ(bytesOf(sales.GetName()), "OU=Sales/O=Acme");
    // The same certifier object is passed again on purpose: a failed load must not replace what it
    // already holds.
    EXPECT_EQ(session_.GetCertifier(salesFile, until(2029), &sales, WYString("not it")),
              static_cast<unsigned long>(ERR_SEC_WRONG_PASSWORD));
    EXPECT_EQ(bytesOf(sales.GetName()), "OU=Sales/O=Acme");  // left as it was

    WYRegistrationOptions user;
    user.SetPassword(WYString("ann's secret"));
    user.SetCreateAddressBookEntry(1);
    user.SetCreateMailDatabase(1);
    user.SetMailFilepath(WYString("mail/alee.qsf"));
    user.SetClientType(WYCLIENTTYPE_MAIL);
    // "ann's secret" has 12 characters and passes the minimum of 8; "short", set further down, has
    // 5 and is refused.
    user.SetMinPasswordLength(8);
    user.SetIDType(WYIDTYPE_HIERARCHICAL);
    // The last name comes before the first name in the arguments, yet the name made from them
    // reads "Ann Lee".
    ASSERT_EQ(sales.RegisterUser(path("ann.id"), user, WYString("Lee"), WYString("Ann")), 0UL);
    WYIDFile ann;
    ASSERT_EQ(session_.GetIDFile(path("ann.id"), &ann), 0UL);
    WYString name;
    ASSERT_EQ(ann.GetUserName(&name), 0UL);
    EXPECT_EQ(bytesOf(name), "CN=Ann Lee/OU=Sales/O=Acme");
    EXPECT_EQ(ann.GetClientType(), WYCLIENTTYPE_MAIL);
    EXPECT_TRUE(fileExists(file("mail/alee.qsf")));
    user.SetPassword(WYString("short"));
    EXPECT_EQ(sales.RegisterUser(path("bob.id"), user, WYString("Bell"), WYString("Bob")),
              static_cast<unsigned long>(ERR_SEC_PASSWORD_TOO_SHORT));

    WYRegistrationOptions server;
    server.SetCreateAddressBookEntry(1);
    server.SetNetworkName(WYString("LAN"));
    ASSERT_EQ(sales.RegisterServer(path("mail1.id"), server, WYString("Mail1"), WYString("AcmeDomain")), 0UL);
    // From here on the variable ann holds the server's ID file, not Ann's; the recertification
    // below therefore renews Mail1.
    ASSERT_EQ(session_.GetIDFile(path("mail1.id"), &ann), 0UL);
    ASSERT_EQ(ann.GetUserName(&name), 0UL);
    EXPECT_EQ(bytesOf(name), "CN=Mail1/OU=Sales/O=Acme");

    // Cross-certification and recertification through the ID-file forms.
    WYRegistrationOptions plain;
    WYCertifier other;
    ASSERT_EQ(session_.CreateCertifier(path("other.id"), plain, WYString("Other"), until(2030), &other), 0UL);
    WYIDFile otherFile;
    ASSERT_EQ(session_.GetIDFile(path("other.id"), &otherFile), 0UL);
    EXPECT_EQ(acme.CrossCertify(otherFile, WYString("")), 0UL);
    EXPECT_EQ(sales.Recertify(ann, until(2028), WYString("")), 0UL);
    // Sales certified Mail1 but never "O=Other", and the engine refuses to recertify the latter.
    EXPECT_EQ(sales.Recertify(otherFile, until(2028), WYString("")), static_cast<unsigned long>(ERR_BAD_PARAM));
}

TEST_F(CertifierTest, LoadingAnotherCertifierFreesTheFirstContextOnce) {
    WYRegistrationOptions plain;
    {
        // The inner scope ends this certifier's life before the last count is taken.
        WYCertifier c;
        ASSERT_EQ(session_.CreateCertifier(path("acme.id"), plain, WYString("Acme"), until(2030), &c), 0UL);
        // Replaces Acme's context before the counts are reset, so that release is not part of the
        // numbers below.
        ASSERT_EQ(session_.CreateCertifier(path("other.id"), plain, WYString("Other"), until(2030), &c), 0UL);
        EngTestResetCounts();
        // Taken while one context is loaded. Loading another swaps one for one, so the number must
        // stay the same; a higher one would mean that the old context was kept.
        const uint32_t live = EngTestLiveHandles();
        ASSERT_EQ(session_.GetCertifier(path("acme.id"), until(2031), &c, WYString("")), 0UL);
        EXPECT_EQ(EngTestLiveHandles(), live);
        EXPECT_EQ(EngTestCallCount("EngSecFreeCertifierContext"), 1u);
        EXPECT_EQ(EngTestCallCount("EngSecHashPassword"), 0u);  // no password: no digest
        EXPECT_EQ(bytesOf(c.GetName()), "O=Acme");
        // The date is the one given when loading (2031), not the one the ID file was created with
        // (2030).
        EXPECT_TRUE(c.GetExpirationDate() == until(2031));
    }
    // One release when Acme replaced Other, and one when the certifier went out of scope.
    EXPECT_EQ(EngTestCallCount("EngSecFreeCertifierContext"), 2u);
}

}  // namespace

// The server's address book and mail template made through the session keep the ACL the
// server's own files are made with beside the session's entries, so that registration works
// with them: the administrator the book's ACL names registers a user on the server, and a
// stranger, whom the book lets read alone, is refused before anything is made.
TEST_F(CertifierTest, RegistrationWorksWithTheServersOwnFilesMadeThroughTheSession) {
    wytest::TempDir servers;
    // The folder carries the common name of "CN=Mail1/O=Acme"; the paths checked at the end lie
    // under it.
    ASSERT_EQ(::mkdir(servers.file("Mail1").c_str(), 0755), 0);
    setEnv("ServersDirectory", servers.path());
    const WYString server("CN=Mail1/O=Acme");
    EngTestSetUser("Mail1");  // the server makes its own files (its folder names it)
    for (const char* name : {"names.qsf", "mail.qtf"}) ASSERT_EQ(session_.CreateDatabase(name, server, nullptr), 0UL);
    {
        WYDatabase book;
        ASSERT_EQ(session_.GetDatabase("names.qsf", &book, server), 0UL);
        ASSERT_EQ(book.Open(), 0UL);
        WYACL acl;
        ASSERT_EQ(book.GetACL(&acl), 0UL);
        EXPECT_EQ(acl.GetDefaultAccessLevel(), WYACLLEVEL_READER);
        ASSERT_EQ(acl.CreateEntry(WYString(kUser), WYACLLEVEL_EDITOR), 0UL);  // its administrator
        // The new entry has to be saved before the ACL and the book are closed, because the
        // registration below depends on it.
        ASSERT_EQ(acl.Save(), 0UL);
        acl.Close();
        book.Close();
    }
    EngTestSetUser(nullptr);
    WYCertifier acme;
    ASSERT_EQ(session_.CreateCertifier(path("acme.id"), options_, WYString("Acme"), until(2030), &acme), 0UL);
    WYRegistrationOptions user;
    // Registration and mail both point at Mail1, so the address book entry and the mail file are
    // made there and not among the user's local files.
    user.SetRegistrationServer(server);
    user.SetMailServer(server);
    user.SetCreateAddressBookEntry(1);
    user.SetCreateMailDatabase(1);
    ASSERT_EQ(acme.RegisterUser(path("bob.id"), user, WYString("Bell"), WYString("Bob")), 0UL);
    // No mail file path was set, so it is formed from the first and last name: Bob Bell gives
    // "mail/bobbell.qsf". The refused Cy Dunn would have had "mail/cydunn.qsf".
    EXPECT_TRUE(fileExists(servers.file("Mail1/mail/bobbell.qsf")));
    // This name has no entry of its own in what the test adds to the ACL, so the default level,
    // reader, applies and creating the entry is refused.
    EngTestSetUser("CN=Eve Stranger/O=Other");
    EXPECT_EQ(acme.RegisterUser(path("cy.id"), user, WYString("Dunn"), WYString("Cy")),
              static_cast<unsigned long>(ERR_NO_CREATE_ACCESS));
    EngTestSetUser(nullptr);
    // Neither the mail file nor the ID file may be left behind by the refused registration.
    EXPECT_FALSE(fileExists(servers.file("Mail1/mail/cydunn.qsf")));
    EXPECT_FALSE(fileExists(file("cy.id")));
}
