// Certifiers, certificates and registration: a two-level hierarchy, signatures verified across
// an organisation and across a cross-certificate, expired and untrusted certificates and
// certifiers, address-book entries and mail databases, and registrations that fail half-way.
#include "certificate.h"
#include "docwalk.h"
#include "idfile_support.h"
#include "storage.h"
#include "storage_fixture.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

// 24 * 60 * 60 seconds times 100.
constexpr int64_t kDay = 8640000;  // hundredths

// Days are counted from the fixture's fixed kClock and not from the clock a test has set since.
// After a move to day 60, inDays(30) therefore lies in the past; a negative count gives a time
// before the start.
TIMEDATE inDays(int64_t days) {
    return eng::timedateFromHundredths(EngineStorage::kClock * 100 + days * kDay);
}

bool fileExists(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0;
}

}  // namespace

// Helpers for acting as different people in one test: certifiers are made and opened here, users
// registered with them, and the engine restarted as the holder of one ID file after another.
// Signing and verifying go by the current user and clock, so the order of restarts, clock changes
// and calls decides what a test proves.
class Certifiers : public EngineStorage {
protected:
    void TearDown() override {
        // Certifier contexts belong to the running engine and are given back before the base class
        // shuts it down.
        for (DHANDLE c : contexts_) EngSecFreeCertifierContext(c);
        contexts_.clear();
        EngTestClearFailures();
        EngTestClearFileFailures();
        EngineStorage::TearDown();
    }

    // A new organisation's certifier at path.
    void createOrganization(const std::string& path, const char* org, const char* password = "org pass word") {
        // No parent is passed, as an organisation stands at the top of its hierarchy. A failed
        // ASSERT leaves only this helper and not the test that called it.
        ASSERT_EQ(EngSecRegisterCertifier(NULLHANDLE, REGISTER_ORGANIZATION, "", nullptr, org, nullptr, password,
                                          path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0),
                  0)
            << org;
    }

    // Opens a certifier; its certificates expire after `days`.
    DHANDLE openCertifier(const std::string& path, const char* password = "org pass word", int64_t days = 365) {
        BYTE digest[SEC_PASSWORD_DIGEST_SIZE];
        // Without a password a null digest is passed, not an unfilled buffer. The password is
        // hashed anew for each opening because a digest can be used just once.
        const BYTE* d = nullptr;
        if (password) {
            EXPECT_EQ(EngSecHashPassword(password, digest), 0);
            d = digest;
        }
        char name[SEC_NAME_SIZE];
        DHANDLE c = NULLHANDLE;
        BOOL hierarchical = FALSE;
        WORD version = 0;
        EXPECT_EQ(EngSecGetCertifierContext(path.c_str(), d, nullptr, inDays(days), name, &c, &hierarchical, &version),
                  0)
            << path;
        // The context is remembered for release in restartAs or TearDown, so tests do not free it
        // themselves. A failed opening returns NULLHANDLE.
        if (c) contexts_.push_back(c);
        return c;
    }

    // Gives the status instead of checking it. The unit's full name comes from the parent: Sales
    // under O=Acme becomes OU=Sales/O=Acme.
    STATUS registerUnit(DHANDLE parent, const char* unit, const std::string& path,
                        const char* password = "org pass word") {
        return EngSecRegisterCertifier(parent, REGISTER_UNIT, "", nullptr, nullptr, unit, password, path.c_str(),
                                       nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0);
    }

    // The last name comes before the first, as in the engine call: "Lee", "Ann" gives CN=Ann Lee.
    // The defaults register a user with an ID file alone, with no password, address-book entry or
    // mail database.
    STATUS registerUser(DHANDLE c, const char* last, const char* first, const std::string& path, WORD flags = 0,
                        const char* password = nullptr, const char* mailFile = nullptr, WORD minPassword = 0) {
        return EngSecRegisterUser(c, 1, "", nullptr, last, first, nullptr, password, path.c_str(), "Head office",
                                  nullptr, 1, nullptr, mailFile, nullptr, nullptr, nullptr, flags, minPassword, 0, 0);
    }

    // Starts the engine again as the holder of an ID file (no ID file: keyFile empty).
    void restartAs(const std::string& userName, const std::string& keyFile) {
        // Handles do not outlive the engine they came from, so contexts, notes and databases are
        // released before the stop, and the lists are emptied so that TearDown does not release
        // them again. A certifier handle that a test still holds is invalid afterwards and has to
        // be opened anew.
        for (DHANDLE c : contexts_) EngSecFreeCertifierContext(c);
        contexts_.clear();
        for (NOTEHANDLE n : notes_) EngNoteClose(n);
        for (DBHANDLE d : dbs_) EngDbClose(d);
        notes_.clear();
        dbs_.clear();
        ASSERT_EQ(EngInitStop(), 0);
        if (keyFile.empty())
            env_.writeIni({});
        else
            env_.writeIni({{"UserName", userName}, {"KeyFileName", keyFile}});
        ASSERT_EQ(EngInitStartFromConfig(env_.iniPath().c_str()), 0) << userName;
        // Each restart puts the clock back to day 0. A test that needs a later day must set it
        // after the restart.
        EngTestSetClock(kClock, 0);
    }

    // A signed note made by the current user in test.qsf.
    NOTEID signedMemo() {
        DBHANDLE db = openDb("test.qsf");
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        // The value starts with its two type bytes. The length 2 is needed because the first of
        // them is zero and would otherwise end the string at once.
        const std::string v = std::string("\x00\x05", 2) + "Quarterly figures";
        EXPECT_EQ(eng::appendItem(*eng::findNote(n), "Subject", ITEM_SIGN, v.data(), static_cast<DWORD>(v.size())), 0);
        // The signature is added before the update so that it is stored with the note; later users
        // read it from the database under their own ID.
        EXPECT_EQ(EngNoteAddSignature(n), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        // This note is not in notes_, so it is closed here; restartAs would not find it.
        EngNoteClose(n);
        return id;
    }

    // The result depends on who the engine runs as and on the current clock, as both decide which
    // certificates count. `signer` is empty if the engine writes no name.
    STATUS verify(NOTEID id, std::string* signer = nullptr) {
        DBHANDLE db = openDb("test.qsf");
        NOTEHANDLE n = open(db, id);
        char name[SEC_NAME_SIZE] = {};
        const STATUS st = EngNoteVerifySignature(n, 0, nullptr, name, nullptr);
        if (signer) *signer = name;
        return st;
    }

    std::string path(const std::string& name) { return env_.file(name); }

    std::vector<DHANDLE> contexts_;
};

TEST_F(Certifiers, TwoLevelHierarchyMakesCertifierAndUserIdFiles) {
    createOrganization(path("acme.id"), "Acme");
    EXPECT_EQ(idInfoName(path("acme.id")), "O=Acme");
    DHANDLE acme = openCertifier(path("acme.id"));
    ASSERT_NE(acme, NULLHANDLE);
    ASSERT_EQ(registerUnit(acme, "Sales", path("sales.id")), 0);
    DHANDLE sales = openCertifier(path("sales.id"));
    // Registered by the unit and not by the organisation, so the user's name gets both levels. Her
    // password differs from the certifiers' and is searched for separately below.
    ASSERT_EQ(registerUser(sales, "Lee", "Ann", path("ann.id"), REGISTER_CLIENT_TYPE_2, "ann's secret"), 0);

    EXPECT_EQ(idInfoName(path("sales.id")), "OU=Sales/O=Acme");
    EXPECT_EQ(idInfoName(path("ann.id")), "CN=Ann Lee/OU=Sales/O=Acme");
    for (const char* certifier : {"acme.id", "sales.id"}) EXPECT_EQ(idInfoFlag(path(certifier), IDFILE_CERTIFIER), 1u);
    EXPECT_EQ(idInfoFlag(path("ann.id"), IDFILE_CERTIFIER), 0u);
    EXPECT_EQ(idInfoFlag(path("ann.id"), IDFILE_HIERARCHICAL), 1u);
    EXPECT_EQ(idInfoFlag(path("ann.id"), IDFILE_CLIENT_TYPE_2), 1u);

    // The passwords are nowhere in the files; a protected file opens with its password only.
    for (const char* file : {"acme.id", "sales.id", "ann.id"}) {
        // Looks for the passwords as plain bytes anywhere in the raw file.
        const std::string bytes = wytest::readFile(path(file));
        EXPECT_EQ(bytes.find("org pass word"), std::string::npos) << file;
        EXPECT_EQ(bytes.find("ann's secret"), std::string::npos) << file;
    }
    BYTE digest[SEC_PASSWORD_DIGEST_SIZE];
    ASSERT_EQ(EngSecHashPassword("wrong", digest), 0);
    char name[SEC_NAME_SIZE];
    DHANDLE c = NULLHANDLE;
    // Unlike openCertifier, this does not remember the context, so the one opening that succeeds
    // is added to contexts_ by hand.
    auto openWith = [&](const char* file, const BYTE* d) {
        return EngSecGetCertifierContext(path(file).c_str(), d, nullptr, inDays(1), name, &c, nullptr, nullptr);
    };
    // A wrong password and none at all give the same status.
    EXPECT_EQ(openWith("acme.id", digest), ERR_SEC_WRONG_PASSWORD);
    EXPECT_EQ(openWith("acme.id", nullptr), ERR_SEC_WRONG_PASSWORD);
    // A digest opens once: it stands for a password that was just given.
    ASSERT_EQ(EngSecHashPassword("org pass word", digest), 0);
    ASSERT_EQ(openWith("acme.id", digest), 0);
    contexts_.push_back(c);
    EXPECT_STREQ(name, "O=Acme");
    EXPECT_EQ(openWith("acme.id", digest), ERR_SEC_WRONG_PASSWORD);
    // The right password is needed here, or the call would report a wrong password instead of an
    // ID that cannot certify.
    ASSERT_EQ(EngSecHashPassword("ann's secret", digest), 0);
    EXPECT_EQ(openWith("ann.id", digest), ERR_SEC_NOT_CERTIFIER);

    // Refusals before anything is made: a taken ID file, a short password, a bad name.
    EXPECT_EQ(registerUser(sales, "Lee", "Ann", path("ann.id")), ERR_SEC_ID_FILE_EXISTS);
    // Three characters against a minimum of eight.
    EXPECT_EQ(registerUser(sales, "Short", "Sam", path("sam.id"), 0, "abc", nullptr, 8), ERR_SEC_PASSWORD_TOO_SHORT);
    // The slash separates the levels of a name, so a last name containing it would put the user
    // elsewhere in the hierarchy. Both refused calls use sam.id, so one look for the file covers
    // them.
    EXPECT_EQ(registerUser(sales, "Lee/Other", "Ann", path("sam.id")), ERR_NAME_INVALID);
    EXPECT_FALSE(fileExists(path("sam.id")));
    EXPECT_EQ(registerUser(sales, "Lee", "Ann", path("ann.id"), REGISTER_OVERWRITE_ID_FILE), 0);
}

TEST_F(Certifiers, SignaturesVerifyInsideTheOrganisationAndThroughACrossCertificate) {
    createOrganization(path("acme.id"), "Acme");
    createOrganization(path("other.id"), "Other");
    DHANDLE acme = openCertifier(path("acme.id"));
    ASSERT_EQ(registerUnit(acme, "Sales", path("sales.id")), 0);
    ASSERT_EQ(registerUnit(acme, "Marketing", path("mkt.id")), 0);
    DHANDLE sales = openCertifier(path("sales.id"));
    DHANDLE mkt = openCertifier(path("mkt.id"));
    DHANDLE other = openCertifier(path("other.id"));
    ASSERT_EQ(registerUser(sales, "Lee", "Ann", path("ann.id")), 0);
    ASSERT_EQ(registerUser(mkt, "Bell", "Bob", path("bob.id")), 0);
    ASSERT_EQ(registerUser(other, "Diaz", "Dee", path("dee.id")), 0);  // before the cross-certificate
    // Keeps the old context within reach, as `other` is assigned anew after the cross-certificate.
    const DHANDLE openedBefore = other;
    ASSERT_EQ(EngSecCrossCertify(acme, 0, "", path("other.id").c_str(), nullptr, nullptr, 0, 0, 0, 0), 0);
    other = openCertifier(path("other.id"));  // the file now holds Acme's certificate
    ASSERT_EQ(registerUser(other, "Cole", "Cy", path("cy.id")), 0);
    // A context opened before the cross-certificate was added hands it out as well.
    ASSERT_EQ(registerUser(openedBefore, "Fox", "Fay", path("fay.id")), 0);
    // Eve's name claims a place in Sales, but nobody certified it. This shows that a name alone
    // earns no trust.
    ASSERT_EQ(EngSecCreateIdFile(path("eve.id").c_str(), "Eve Lee/Sales/Acme", nullptr), 0);  // no certificate
    makeDb("test.qsf");

    std::map<std::string, NOTEID> memos;
    // Each user signs one memo in the shared database, kept by the name of the ID file. The engine
    // signs as the user it was started for, hence the restart before each memo.
    for (const auto& [user, file] : std::vector<std::pair<std::string, std::string>>{
             {"Ann Lee/Sales/Acme", "ann.id"}, {"Dee Diaz/Other", "dee.id"}, {"Cy Cole/Other", "cy.id"}, {"Fay Fox/Other", "fay.id"},
             {"Eve Lee/Sales/Acme", "eve.id"}}) {
        restartAs(user, path(file));
        memos[file] = signedMemo();
    }
    // Bob belongs to another unit than Ann, so the two meet only at O=Acme, which both chains lead
    // up to.
    restartAs("Bob Bell/Marketing/Acme", path("bob.id"));
    std::string signer;
    EXPECT_EQ(verify(memos["ann.id"], &signer), 0);
    EXPECT_EQ(signer, "CN=Ann Lee/OU=Sales/O=Acme");
    // Cy and Fay were registered by Other after Acme had certified it, so their chains reach a
    // certifier that Bob trusts. Dee was registered earlier and has no such link, and Eve has no
    // certificate at all.
    EXPECT_EQ(verify(memos["cy.id"]), 0);
    EXPECT_EQ(verify(memos["fay.id"]), 0);
    EXPECT_EQ(verify(memos["dee.id"]), ERR_SEC_CERT_UNTRUSTED);
    EXPECT_EQ(verify(memos["eve.id"]), ERR_SEC_CERT_UNTRUSTED);

    // Dee's own ID can be cross-certified too; then her signatures verify.
    restartAs("", "");
    acme = openCertifier(path("acme.id"));
    ASSERT_EQ(EngSecCrossCertify(acme, 0, "", path("dee.id").c_str(), nullptr, nullptr, 0, 0, 0, 0), 0);
    restartAs("Dee Diaz/Other", path("dee.id"));
    // The memo is replaced by one signed after the cross-certificate, because Dee's first
    // signature was made without it.
    memos["dee.id"] = signedMemo();
    restartAs("Bob Bell/Marketing/Acme", path("bob.id"));
    EXPECT_EQ(verify(memos["dee.id"]), 0);

    // A user without certificates cannot judge certificates: it checks the signed items only.
    restartAs("Eve Lee/Sales/Acme", path("eve.id"));
    EXPECT_EQ(verify(memos["dee.id"]), 0);
}

TEST_F(Certifiers, ExpiredCertificatesAreReportedApartAndRecertifyingRenewsThem) {
    createOrganization(path("acme.id"), "Acme");
    // Certificates issued through this context end on day 30: both Ann's and Bob's.
    DHANDLE acme = openCertifier(path("acme.id"), "org pass word", 30);
    ASSERT_EQ(registerUser(acme, "Lee", "Ann", path("ann.id")), 0);
    ASSERT_EQ(registerUser(acme, "Bell", "Bob", path("bob.id")), 0);
    makeDb("test.qsf");
    restartAs("Ann Lee/Acme", path("ann.id"));
    const NOTEID memo = signedMemo();
    restartAs("Bob Bell/Acme", path("bob.id"));
    EXPECT_EQ(verify(memo), 0);
    // Day 60 is past the end of Ann's certificate. The memo is unchanged and verified a moment
    // ago, so time is the only difference.
    EngTestSetClock(kClock + 60 * 86400, 0);
    EXPECT_EQ(verify(memo), ERR_SEC_CERT_EXPIRED);

    // A new certificate for Ann, valid for a year from the start: a new signature verifies.
    restartAs("", "");
    acme = openCertifier(path("acme.id"));
    ASSERT_EQ(EngSecRecertify(acme, 0, "", nullptr, path("ann.id").c_str(), inDays(365), 0, 0, 0, 0), 0);
    // Bob's own certificate also ended on day 30, so the check on day 60 needs a reader whose
    // certificate is still valid.
    ASSERT_EQ(registerUser(acme, "Other", "Orla", path("orla.id")), 0);
    // An ID file that does not exist is reported as such and not made.
    EXPECT_EQ(EngSecRecertify(acme, 0, "", nullptr, path("nobody.id").c_str(), inDays(365), 0, 0, 0, 0), ERR_NOEXIST);
    restartAs("Ann Lee/Acme", path("ann.id"));
    const NOTEID again = signedMemo();
    restartAs("Orla Other/Acme", path("orla.id"));
    // Set after restartAs, which would otherwise put the clock back.
    EngTestSetClock(kClock + 60 * 86400, 0);
    EXPECT_EQ(verify(again), 0);
}

TEST_F(Certifiers, ExpiredOrUntrustedCertifiersRefuseToRegister) {
    createOrganization(path("acme.id"), "Acme");
    createOrganization(path("other.id"), "Other");
    // Ten days apply to what this context issues: the certificates of the Sales unit and of Ada.
    DHANDLE acme = openCertifier(path("acme.id"), "org pass word", 10);
    ASSERT_EQ(registerUnit(acme, "Sales", path("sales.id")), 0);
    ASSERT_EQ(registerUser(acme, "Admin", "Ada", path("ada.id")), 0);

    // The unit's own certificate ended after ten days.
    EngTestSetClock(kClock + 20 * 86400, 0);
    // Opening an expired certifier still works; the refusal comes when it is used. The 365 days
    // asked for here concern certificates it would issue and do not lengthen its own.
    DHANDLE sales = openCertifier(path("sales.id"));
    EXPECT_EQ(registerUser(sales, "Lee", "Ann", path("ann.id")), ERR_SEC_CERT_EXPIRED);
    EXPECT_EQ(EngSecCrossCertify(sales, 0, "", path("ada.id").c_str(), nullptr, nullptr, 0, 0, 0, 0),
              ERR_SEC_CERT_EXPIRED);
    EXPECT_FALSE(fileExists(path("ann.id")));

    // An administrator of Acme does not register with another organisation's certifier until
    // Acme cross-certified it.
    restartAs("Ada Admin/Acme", path("ada.id"));
    DHANDLE other = openCertifier(path("other.id"));
    EXPECT_EQ(registerUser(other, "Diaz", "Dee", path("dee.id")), ERR_SEC_CERT_UNTRUSTED);
    EXPECT_FALSE(fileExists(path("dee.id")));
    acme = openCertifier(path("acme.id"));
    ASSERT_EQ(EngSecCrossCertify(acme, 0, "", path("other.id").c_str(), nullptr, nullptr, 0, 0, 0, 0), 0);
    // Reopened so that the context is read from the file that now holds Acme's certificate.
    other = openCertifier(path("other.id"));
    EXPECT_EQ(registerUser(other, "Diaz", "Dee", path("dee.id")), 0);
}

// Adds what a full registration writes to: an address book, a mail template with one form and one
// document, and Acme's certifier opened for use.
class Registration : public Certifiers {
protected:
    void SetUp() override {
        Certifiers::SetUp();
        createOrganization(path("acme.id"), "Acme");
        acme_ = openCertifier(path("acme.id"));
        makeDb("names.qsf");
        DBHANDLE tmpl = makeDb("mail.qtf");
        saveNote(tmpl, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}});
        // A document in the template, so that a copy which takes more than the design can be told
        // apart.
        saveNote(tmpl, NOTE_CLASS_DOCUMENT, {{"Subject", "not copied"}});
        EngDbClose(tmpl);
        // The handle is closed already, so it leaves dbs_ to avoid a second close. A test later
        // deletes the template file, for which no handle should be left open here.
        dbs_.erase(std::find(dbs_.begin(), dbs_.end(), tmpl));
    }

    // The entries of a form in the address book: the items asked for, by entry.
    std::vector<std::map<std::string, std::string>> entries(const char* form, std::vector<std::string> items) {
        std::vector<std::map<std::string, std::string>> out;
        DBHANDLE book = openDb("names.qsf");
        eng::walk::forEachDocument(book, [&](NOTEHANDLE n, NOTEID) -> STATUS {
            // NOERROR for a note of another form lets the walk go on to the next document.
            if (eng::walk::itemText(n, "Form") != form) return NOERROR;
            std::map<std::string, std::string> e;
            for (const std::string& item : items) e[item] = eng::walk::itemText(n, item.c_str());
            out.push_back(e);
            return NOERROR;
        });
        return out;
    }

    DWORD notesOfClass(const std::string& db, WORD noteClass) {
        DBHANDLE h = openDb(db);
        // All ones in `since` means from the start, so the table covers the notes of this class
        // regardless of their age. A failed call gives 0 like an empty class; the mail database
        // test therefore also expects one form.
        TIMEDATE since = {{0xFFFFFFFFu, 0xFFFFFFFFu}}, until;
        DHANDLE table = NULLHANDLE;
        if (EngDbGetModifiedNoteIds(h, noteClass, since, &until, &table) != 0) return 0;
        const DWORD n = IDEntries(table);
        EngIdTableDestroy(table);
        return n;
    }

    // Released through contexts_, where openCertifier put it.
    DHANDLE acme_ = NULLHANDLE;
};

TEST_F(Registration, UserAndServerGetAddressBookEntriesAndAMailDatabase) {
    const WORD flags = REGISTER_ADDRESS_BOOK_ENTRY | REGISTER_MAIL_DATABASE;
    ASSERT_EQ(registerUser(acme_, "Lee", "Ann", path("ann.id"), flags, "ann's secret", "mail/alee.qsf"), 0);
    // No mail file is named, so the engine builds one from the first and last name: Bob Bell gets
    // mail/bobbell.qsf.
    ASSERT_EQ(registerUser(acme_, "Bell", "Bob", path("bob.id"), flags), 0);  // default mail file
    ASSERT_EQ(EngSecRegisterServer(acme_, 1, "", nullptr, "Mail1", "server secret", path("mail1.id").c_str(), nullptr,
                                   nullptr, "AcmeDomain", "LAN", "Ada Admin/Acme", "Hub", nullptr, flags, 0, 0, 0),
              0);

    const auto people = entries("Person", {"FullName", "MailFile", "FirstName", "LastName", "Certificate", "Location"});
    // Entries come in the order of registration here, so index 0 is Ann and index 1 is Bob.
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].at("FullName"), "CN=Ann Lee/O=Acme");
    EXPECT_EQ(people[0].at("MailFile"), "mail/alee.qsf");
    EXPECT_EQ(people[0].at("FirstName"), "Ann");
    EXPECT_EQ(people[0].at("Location"), "Head office");
    EXPECT_FALSE(people[0].at("Certificate").empty());
    EXPECT_EQ(people[1].at("MailFile"), "mail/bobbell.qsf");
    const auto servers = entries("Server", {"ServerName", "Domain", "Network", "Administrator"});
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].at("ServerName"), "CN=Mail1/O=Acme");
    EXPECT_EQ(servers[0].at("Domain"), "AcmeDomain");
    EXPECT_EQ(servers[0].at("Administrator"), "Ada Admin/Acme");
    EXPECT_TRUE(fileExists(path("mail1.id")));

    // The mail databases carry the template's design, not its documents.
    for (const char* db : {"mail/alee.qsf", "mail/bobbell.qsf"}) {
        EXPECT_EQ(notesOfClass(db, NOTE_CLASS_FORM), 1u) << db;
        EXPECT_EQ(notesOfClass(db, NOTE_CLASS_DOCUMENT), 0u) << db;
    }
    // No secret in the address book.
    const std::string book = wytest::readFile(path("names.qsf"));
    EXPECT_EQ(book.find("ann's secret"), std::string::npos);
    EXPECT_EQ(book.find("server secret"), std::string::npos);

    // The same name again: refused unless the entry may be replaced, which leaves one entry.
    EXPECT_EQ(registerUser(acme_, "Lee", "Ann", path("ann2.id"), REGISTER_ADDRESS_BOOK_ENTRY), ERR_SEC_ENTRY_EXISTS);
    EXPECT_FALSE(fileExists(path("ann2.id")));
    ASSERT_EQ(registerUser(acme_, "Lee", "Ann", path("ann2.id"), REGISTER_ADDRESS_BOOK_ENTRY | REGISTER_OVERWRITE_ENTRY),
              0);
    // Ann's entry was replaced and Bob's is still there; a second entry for Ann would make three.
    EXPECT_EQ(entries("Person", {"FullName"}).size(), 2u);

    // A copy of the ID file in the entry only with a password, which seals its keys.
    const WORD withCopy = REGISTER_ADDRESS_BOOK_ENTRY | REGISTER_SAVE_ID_IN_ENTRY;
    EXPECT_EQ(registerUser(acme_, "Ray", "Roy", path("roy.id"), withCopy), ERR_BAD_PARAM);
    // The call does without REGISTER_OVERWRITE_ID_FILE, so its success also shows that the refused
    // one left no roy.id behind.
    ASSERT_EQ(registerUser(acme_, "Ray", "Roy", path("roy.id"), withCopy, "roy's secret"), 0);
    std::string hex;
    // The entry holds the file as uppercase hex, high half of a byte first: 0x4F becomes "4F". The
    // first 100 bytes give 200 digits, which are compared with the start of the item. The unsigned
    // type keeps the shift and the table index from going negative.
    for (unsigned char b : wytest::readFile(path("roy.id")).substr(0, 100)) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    const auto roy = entries("Person", {"FullName", "UserID"});
    ASSERT_EQ(roy.size(), 3u);
    EXPECT_EQ(roy[2].at("UserID").substr(0, hex.size()), hex);
    EXPECT_EQ(wytest::readFile(path("names.qsf")).find("roy's secret"), std::string::npos);
}

// A registration that fails at any step leaves no ID file, entry or mail database behind.
TEST_F(Registration, AFailureHalfWayTakesBackWhatWasMade) {
    struct Case {
        const char* what;
        // Arming is put off until just before the registration, so the failure hits that call and
        // not the fixture's own preparation.
        std::function<void()> arm;
        STATUS expected;
    };
    const std::vector<Case> cases = {
        {"mail database copy", [] { EngTestFailCall("EngDbCopyContents", 1, ERR_IO); }, ERR_IO},
        {"entry stored", [] { EngTestFailCall("EngNoteUpdate", 1, ERR_DISK_FULL); }, ERR_DISK_FULL},
        {"ID file written", [] { EngTestFailFile(FILE_OP_WRITE, 1, 1, FILE_FAULT_DISK_FULL, "ann.id*"); },
         ERR_DISK_FULL},
    };
    const WORD flags = REGISTER_ADDRESS_BOOK_ENTRY | REGISTER_MAIL_DATABASE;
    for (const Case& c : cases) {
        c.arm();
        // The same name and files are used for each case. If one case left something behind, the
        // next would be refused for an existing file or entry and not give its expected status.
        EXPECT_EQ(registerUser(acme_, "Lee", "Ann", path("ann.id"), flags, nullptr, "mail/ann.qsf"), c.expected)
            << c.what;
        // Failures are cleared before looking, because entries() uses the engine itself.
        EngTestClearFailures();
        EngTestClearFileFailures();
        EXPECT_FALSE(fileExists(path("ann.id"))) << c.what;
        EXPECT_FALSE(fileExists(path("mail/ann.qsf"))) << c.what;
        EXPECT_TRUE(entries("Person", {"FullName"}).empty()) << c.what;
    }
    // Without a template there is no mail database to make: nothing is made at all.
    ASSERT_EQ(EngDbDelete("mail.qtf"), 0);
    EXPECT_NE(registerUser(acme_, "Lee", "Ann", path("ann.id"), flags), 0);
    EXPECT_FALSE(fileExists(path("ann.id")));
    EXPECT_TRUE(entries("Person", {"FullName"}).empty());
    // Without the mail database flag the template is not needed. Success under the same name also
    // confirms that the refused attempt left no entry or ID file.
    EXPECT_EQ(registerUser(acme_, "Lee", "Ann", path("ann.id"), REGISTER_ADDRESS_BOOK_ENTRY), 0);
}

// The trust rules on certificates made here directly: a chain counts link by link, a forged
// or expired link breaks it, and a certificate issued to a user by another certifier does not
// make that certifier one the user trusts.
TEST(CertificateTrust, ChainsCountOnlyThroughSoundLinks) {
    using namespace eng;
    // The seed signs for this holder; `key` and `seal` are the public halves that go into
    // certificates. The private sealing key is dropped in the helper below, as nothing is
    // decrypted here.
    struct Holder {
        std::string name;
        uint8_t seed[crypto::kKeySize], key[crypto::kKeySize], seal[crypto::kKeySize];
    };
    auto holder = [](const char* name) {
        Holder h;
        h.name = name;
        uint8_t sealPrivate[crypto::kKeySize];
        EXPECT_TRUE(crypto::signKeyPair(h.seed, h.key));
        EXPECT_TRUE(crypto::agreeKeyPair(sealPrivate, h.seal));
        return h;
    };
    const TIMEDATE now = inDays(0);
    auto certificate = [&](const Holder& issuer, const Holder& subject, int64_t days) {
        cert::Certificate c;
        c.subject = subject.name;
        c.issuer = issuer.name;
        std::memcpy(c.subjectSign, subject.key, sizeof c.subjectSign);
        std::memcpy(c.subjectSeal, subject.seal, sizeof c.subjectSeal);
        c.issued = now;
        c.expires = inDays(days);
        // Signing comes after the fields are filled in, because a later change to them would no
        // longer match the signature. A negative number of days is accepted too and gives a
        // certificate that has already expired.
        EXPECT_TRUE(cert::issue(issuer.seed, &c));
        cert::Encoded e;
        cert::encode(c, &e);
        return e;
    };
    const Holder acme = holder("O=Acme"), sales = holder("OU=Sales/O=Acme"), ann = holder("CN=Ann/OU=Sales/O=Acme"),
                 bob = holder("CN=Bob/O=Acme"), other = holder("O=Other");
    const cert::Encoded root = certificate(acme, acme, 1000), unit = certificate(acme, sales, 100),
                        annCert = certificate(sales, ann, 100);
    const std::vector<cert::Encoded> bobs = {certificate(acme, bob, 100), root,
                                             certificate(other, bob, 100)};  // the last: from Other
    const std::vector<cert::Anchor> anchors = cert::chainAnchors(bob.name, bob.key, bobs);
    ASSERT_EQ(anchors.size(), 2u);  // Bob's own key and Acme's, not Other's
    EXPECT_EQ(anchors[1].name, "O=Acme");

    cert::Encoded forged = annCert;
    // A single bit is flipped and the length stays the same, so the certificate must be rejected
    // for its contents and not for its size.
    forged[forged.size() - 1] ^= 1;
    struct Case {
        const char* what;
        std::vector<cert::Encoded> set;
        const Holder* signer;
        cert::Trust expected;
    };
    // A broken, missing or foreign link gives Untrusted, whereas a complete chain with an outdated
    // link gives Expired. The order of the certificates in the set makes no difference.
    const std::vector<Case> cases = {
        {"sound chain", {annCert, unit, root}, &ann, cert::Trust::Trusted},
        {"chain in any order", {root, annCert, unit}, &ann, cert::Trust::Trusted},
        {"missing link", {annCert, root}, &ann, cert::Trust::Untrusted},
        {"forged link", {forged, unit, root}, &ann, cert::Trust::Untrusted},
        {"another key under the name", {annCert, unit, root}, &bob, cert::Trust::Untrusted},
        {"expired link", {annCert, certificate(acme, sales, -1), root}, &ann, cert::Trust::Expired},
        {"other organisation", {certificate(other, ann, 100)}, &ann, cert::Trust::Untrusted},
    };
    for (const Case& c : cases) {
        // For the case of another key, Bob's key is presented under Ann's name, with Ann's real
        // chain next to it. The chain is sound but certifies a different key.
        const std::string name = c.signer == &bob ? ann.name : c.signer->name;
        EXPECT_EQ(cert::evaluate(anchors, c.set, name, c.signer->key, now), c.expected) << c.what;
    }
    // A set holding a lie about its length is no certificate.
    cert::Certificate out;
    // One byte is held back, so the data ends before the certificate does.
    EXPECT_FALSE(cert::decode(annCert.data(), annCert.size() - 1, &out));
    EXPECT_TRUE(cert::decode(annCert.data(), annCert.size(), &out));
    EXPECT_EQ(out.subject, ann.name);
}
