// The session's mail lookups: the current Location document of the address book, the sources
// of the mail database and server in order, the mail program, new memos and disabled ports.
#include "mailfixture.h"

namespace {

using addressbook::location;

// An address book with the user's own "Office", an "Office" of someone else, and a "Home" for
// every user.
std::vector<std::vector<addressbook::Item>> threeLocations() {
    return {
        location("CN=Bob Stone/O=Acme", "Office", {{"MailFile", {"mail/bob.qsf"}}, {"MailType", {"0"}}}),
        location(kUser, "Office", {{"MailFile", {"mail/ann.qsf"}}, {"MailType", {"0"}}}),
        location("*", "Home", {{"MailFile", {"mail/home.qsf"}}, {"MailType", {"1"}}}),
    };
}

}  // namespace

TEST_F(MailTest, LocationFoundByOwnerThenByStar) {
    makeBook(threeLocations());
    WYDocument doc;
    EXPECT_EQ(session_.GetLocationDocument(&doc), WYWARN_NOT_FOUND);  // no "Location" entry
    EXPECT_TRUE(doc.IsNull());

    // The name is cut at its first comma; the user's own Location, not Bob's.
    setEnv("Location", "office,Acme HQ");
    ASSERT_EQ(session_.GetLocationDocument(&doc), 0UL);
    EXPECT_EQ(itemText(doc, "MailFile"), "mail/ann.qsf");
    // Listed under "*" only.
    setEnv("Location", "Home");
    ASSERT_EQ(session_.GetLocationDocument(&doc), 0UL);
    EXPECT_EQ(itemText(doc, "MailFile"), "mail/home.qsf");
    // No such Location: the handle is emptied; never thrown.
    setEnv("Location", "Moon");
    {
        ThrowAll all;
        EXPECT_EQ(session_.GetLocationDocument(&doc), WYWARN_NOT_FOUND);
        EXPECT_EQ(WYGetThrowAllErrors(), 1);
    }
    EXPECT_TRUE(doc.IsNull());
    EXPECT_EQ(session_.GetLocationDocument(nullptr), WYERR_NULL_POINTER);
}

TEST_F(MailTest, MissingAddressBookOrViewIsNotFound) {
    setEnv("Location", "Home");
    WYDocument doc;
    // No address book at all, also in throw-all mode.
    {
        ThrowAll all;
        EXPECT_EQ(session_.GetLocationDocument(&doc), WYWARN_NOT_FOUND);
    }
    // A book without the view "($Locations)".
    ASSERT_EQ(EngDbCreate("plain.qsf", 0, FALSE, 0, 0, 0), 0);
    setEnv("names", "plain.qsf");
    EXPECT_EQ(session_.GetLocationDocument(&doc), WYWARN_NOT_FOUND);
    // Only the first of several books is read.
    makeBook(threeLocations(), "second.qsf");
    setEnv("names", "plain.qsf,second.qsf");
    EXPECT_EQ(session_.GetLocationDocument(&doc), WYWARN_NOT_FOUND);
    setEnv("names", "second.qsf,plain.qsf");
    EXPECT_EQ(session_.GetLocationDocument(&doc), 0UL);
    // An engine failure on the way counts as not found.
    EngTestFailCall("EngCollectionFindByKey", 1, ERR_MEMORY);
    EXPECT_EQ(session_.GetLocationDocument(&doc), 0UL);  // the "*" search still runs
    EngTestFailCall("EngDbOpenEx", 1, ERR_MEMORY);
    EXPECT_EQ(session_.GetLocationDocument(&doc), WYWARN_NOT_FOUND);
}

TEST_F(MailTest, MailFileAndServerComeFromLocationThenEnvironment) {
    const std::string longFile(256, 'm');
    struct Case {
        const char* label;
        std::vector<addressbook::Item> items;  // of the Location "Here"; none: no "Location" entry
        std::string file;
        std::string server;
    };
    const Case cases[] = {
        {"no Location", {}, "mail/env.qsf", "CN=Env/O=Acme"},
        {"server from the document",
         {{"MailFile", {"mail/loc.qsf"}}, {"MailType", {"0"}}, {"MailServer", {"CN=Loc/O=Acme"}}},
         "mail/loc.qsf",
         "CN=Loc/O=Acme"},
        {"type 1: local, environment not asked",
         {{"MailFile", {"mail/loc.qsf"}}, {"MailType", {"1"}}, {"MailServer", {"CN=Loc/O=Acme"}}},
         "mail/loc.qsf",
         ""},
        {"empty server: the environment's",
         {{"MailFile", {"mail/loc.qsf"}}, {"MailType", {"0"}}, {"MailServer", {""}}},
         "mail/loc.qsf",
         "CN=Env/O=Acme"},
        {"mail file of 256 bytes: the environment's",
         {{"MailFile", {longFile}}, {"MailType", {"0"}}},
         "mail/env.qsf",
         "CN=Env/O=Acme"},
        {"no MailType: the environment's", {{"MailFile", {"mail/loc.qsf"}}}, "mail/env.qsf", "CN=Env/O=Acme"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string book = "names" + std::to_string(++n) + ".qsf";
        setEnv("names", book);
        setEnv("MailFile", "mail/env.qsf");
        setEnv("MailServer", "CN=Env/O=Acme");
        if (c.items.empty()) {
            setEnv("Location", "");
        } else {
            makeBook({location("*", "Here", c.items)}, book);
            setEnv("Location", "Here");
        }
        WYDatabase mail;
        ASSERT_EQ(session_.GetMailDatabase(&mail), 0UL);
        EXPECT_EQ(bytesOf(mail.GetFilepath()), c.file);
        EXPECT_EQ(bytesOf(mail.GetDatabaseBody()->GetServer()), c.server);
        EXPECT_EQ(bytesOf(session_.GetMailServer()), c.server);
    }
    // Nowhere a mail file.
    setEnv("Location", "");
    setEnv("MailFile", "");
    WYDatabase mail;
    EXPECT_EQ(session_.GetMailDatabase(&mail), WYERR_NO_MAIL_DATABASE);
    EXPECT_EQ(session_.GetMailDatabase(nullptr), WYERR_NULL_POINTER);
    setEnv("MailServer", "");
    EXPECT_EQ(bytesOf(session_.GetMailServer()), "");
}

TEST_F(MailTest, MailProgramIsReadOncePerSessionLife) {
    ASSERT_EQ(session_.SetEnvironmentValue(WYString("MailSystem"), 2), 0UL);
    EXPECT_EQ(session_.GetMailProgram(), WYMAILPROGRAM_OTHER);
    ASSERT_EQ(session_.SetEnvironmentValue(WYString("MailSystem"), 7), 0UL);
    EXPECT_EQ(session_.GetMailProgram(), WYMAILPROGRAM_OTHER);
    ASSERT_EQ(session_.Term(0), 0UL);
    EXPECT_EQ(thrown([&] { session_.GetMailProgram(); }), 0xC000000BUL);
    ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
    ASSERT_EQ(session_.SetEnvironmentValue(WYString("MailSystem"), 7), 0UL);
    EXPECT_EQ(static_cast<int>(session_.GetMailProgram()), 7);  // no member of the enumeration
}

TEST_F(MailTest, CreateMailMessageMakesAnUnsavedMemoInTheMailDatabase) {
    setEnv("MailFile", "ann.qsf");
    WYMailMessage memo;
    // The mail database does not exist: the open failure, the message untouched.
    EXPECT_NE(session_.CreateMailMessage(&memo), 0UL);
    EXPECT_TRUE(memo.IsNull());
    ASSERT_EQ(EngDbCreate("ann.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(session_.CreateMailMessage(&memo), 0UL);
    EXPECT_EQ(memo.GetNoteID(), 0UL);  // not saved
    WYText form;
    ASSERT_EQ(memo.GetItem(WYString("Form"), &form), 0UL);
    EXPECT_EQ(bytesOf(WYString(form[0])), "Memo");
    EXPECT_EQ(memo.GetItemType(WYString("Body")), static_cast<unsigned long>(TYPE_COMPOSITE));
    ASSERT_EQ(memo.SetSubject(WYString("From the handheld")), 0UL);
    ASSERT_EQ(memo.Save(0), 0UL);
    EXPECT_NE(memo.GetNoteID(), 0UL);
    EXPECT_EQ(bytesOf(memo.GetDatabase().GetFilepath()), "ann.qsf");
    EXPECT_EQ(memo.Close(), 0UL);
    EXPECT_EQ(session_.CreateMailMessage(nullptr), WYERR_NULL_POINTER);
}

TEST_F(MailTest, PortsSwitchedOffByTheLocationAreLeftOut) {
    setEnv("Ports", "TCPIP,SPX,NETBIOS");
    makeBook({location("*", "Travel", {{"DisabledPorts", {"SPX", "X25"}}}), location("*", "Desk", {})});
    setEnv("Location", "Travel");
    const WYText ports = session_.GetPorts();
    ASSERT_EQ(ports.GetCount(), 2UL);
    EXPECT_EQ(bytesOf(WYString(ports[0])), "TCPIP");
    EXPECT_EQ(bytesOf(WYString(ports[1])), "NETBIOS");
    EXPECT_EQ(session_.SetPort(WYString("SPX")), static_cast<unsigned long>(ERR_PORT_DISABLED));
    // A Location without the item keeps every port.
    setEnv("Location", "Desk");
    EXPECT_EQ(session_.GetPorts().GetCount(), 3UL);
}
