// Sending documents: the copy written into "mail.box" (with "Recipients", "From", "PostedDate"),
// the server whose "mail.box" receives it, storing the form in the copy, and sends that fail
// half-way leaving the document as it was and nothing in "mail.box".
#include "docfixture.h"
#include "wyobjects.h"

namespace {

using Sending = DocumentTest;

std::string sendPlain(const std::string& s) { return word(TYPE_TEXT) + s; }

const char* const kSendUser = "CN=Ann Lee/OU=Sales/O=Acme";

}  // namespace

TEST_F(Sending, TheCopyInMailBoxListsEveryAddressee) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"SendTo", 0x45, textList({"Ann", "Bob"})},
                                                 {"CopyTo", 0x45, sendPlain("Cy")},
                                                 {"BlindCopyTo", 0x44, sendPlain("Dee")},
                                                 {"Subject", 5, sendPlain("Plans")}});
    WYMailMessage doc(openDocument(id));
    ASSERT_EQ(doc.Send(0), 0UL);

    // The document is stamped but not saved.
    WYString sender;
    ASSERT_EQ(doc.GetSender(&sender), 0UL);
    EXPECT_EQ(bytesOf(sender), kSendUser);
    WYItem from;
    ASSERT_EQ(doc.GetItem(WYString("From"), &from), 0UL);
    EXPECT_EQ(from.GetFlags(), 0x45);
    WYDatetime posted;
    ASSERT_EQ(doc.GetDateSent(&posted), 0UL);
    EXPECT_TRUE(posted == session_.GetCurrentDatetime());
    EXPECT_EQ(storedValue(id, "From"), "");

    const std::vector<StoredNote> box = storedDocuments(kServerBox);
    ASSERT_EQ(box.size(), 1u);
    const StoredNote& copy = box[0];
    EXPECT_EQ(copy.texts("Recipients"), (std::vector<std::string>{"Ann", "Bob", "Cy", "Dee"}));
    EXPECT_EQ(copy.flags.at("Recipients"), WYITEMFLAG_SUMMARY);
    EXPECT_EQ(copy.texts("BlindCopyTo"), std::vector<std::string>{"Dee"});
    EXPECT_EQ(copy.texts("From"), std::vector<std::string>{kSendUser});
    EXPECT_EQ(copy.texts("Subject"), std::vector<std::string>{"Plans"});
    EXPECT_TRUE(copy.has("PostedDate"));
    EXPECT_TRUE(storedDocuments("mail.box").empty());

    // Sending again writes a second copy with a later posting time.
    EngTestAdvanceClock(6000);
    ASSERT_EQ(doc.Send(0), 0UL);
    WYDatetime again;
    ASSERT_EQ(doc.GetDateSent(&again), 0UL);
    EXPECT_TRUE(again > posted);
    ASSERT_EQ(storedDocuments(kServerBox).size(), 2u);
}

// An author list set before the send never reaches "mail.box": the copy there names its sender
// alone, as the author and as "From".
TEST_F(Sending, AForgedAuthorNeverReachesMailBox) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"SendTo", 0x45, sendPlain("Ann")}});
    WYMailMessage doc(openDocument(id));
    WYText forged;
    forged << WYString("CN=Big Boss/O=Acme");
    ASSERT_EQ(doc.CreateItem(WYString("$UpdatedBy"), forged, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr),
              0UL);
    ASSERT_EQ(doc.Send(0), 0UL);
    const std::vector<StoredNote> box = storedDocuments(kServerBox);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].texts("$UpdatedBy"), std::vector<std::string>{kSendUser});
    EXPECT_EQ(box[0].texts("From"), std::vector<std::string>{kSendUser});
    // The document's own next save names its true authors too.
    ASSERT_EQ(doc.Save(0), 0UL);
    EXPECT_EQ(textsOf(storedValue(id, "$UpdatedBy")), std::vector<std::string>{kSendUser});
}

// A message addressed only by copies, or only by blind copies, is a message: its copy in
// "mail.box" lists those addressees.
TEST_F(Sending, CopiesAloneAddressAMessage) {
    const struct {
        std::vector<RawItem> lists;
        std::vector<std::string> recipients;
    } cases[] = {
        {{{"CopyTo", 0x45, textList({"Cy", "Eve"})}}, {"Cy", "Eve"}},
        {{{"BlindCopyTo", 0x44, sendPlain("Dee")}}, {"Dee"}},
        {{{"CopyTo", 0x45, sendPlain("Cy")}, {"BlindCopyTo", 0x44, sendPlain("Dee")}}, {"Cy", "Dee"}},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        WYMailMessage doc(openDocument(store(NOTE_CLASS_DOCUMENT, c.lists)));
        ASSERT_EQ(doc.Send(0), 0UL);
        const std::vector<StoredNote> box = storedDocuments(kServerBox);
        ASSERT_EQ(box.size(), ++sent);
        EXPECT_EQ(box.back().texts("Recipients"), c.recipients);
        EXPECT_FALSE(box.back().has("SendTo"));
    }
}

// A server's "mail.box" is the server's to make: a user's send to a server without one is
// refused (also when every error is thrown) and makes none; once the server has made it, the
// send goes.
TEST_F(Sending, AMissingMailBoxOnAServerIsTheServersToMake) {
    for (const bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "throw-all" : "statuses");
        ASSERT_EQ(asServer([] { return EngDbDelete(kServerBox); }), 0);
        const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"SendTo", 0x45, sendPlain("Ann")}, {"Subject", 5, sendPlain("Hi")}});
        WYMailMessage doc(openDocument(id));
        if (throwing) {
            ThrowAll all;
            EXPECT_EQ(thrown([&] { doc.Send(0); }), static_cast<unsigned long>(ERR_NO_ACCESS));
        } else {
            EXPECT_EQ(doc.Send(0), static_cast<unsigned long>(ERR_NO_ACCESS));
        }
        DBHANDLE none = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(kServerBox, &none), ERR_NOEXIST);
        EngTestSetUser("Mail1");
        ASSERT_EQ(EngDbCreate(kServerBox, 0, FALSE, 0, 0, 0), 0);
        EngTestSetUser(nullptr);
        ASSERT_EQ(doc.Send(0), 0UL);
        const std::vector<StoredNote> box = storedDocuments(kServerBox);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(box[0].texts("Recipients"), std::vector<std::string>{"Ann"});
    }
}

TEST_F(Sending, SendToCutsTheAddresseesAtCommas) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"SendTo", 0x45, sendPlain("Old")}});
    WYMailMessage doc(openDocument(id));
    EXPECT_EQ(doc.SendTo(WYString(""), 0), 0xC0000025UL);
    EXPECT_EQ(doc.SendTo(WYText(), 0), 0xC0000017UL);
    ASSERT_EQ(doc.SendTo(WYString("Ann, Bob"), 0), 0UL);
    WYText sendTo;
    ASSERT_EQ(doc.GetRecipients(&sendTo), 0UL);
    ASSERT_EQ(sendTo.GetCount(), 2UL);
    EXPECT_EQ(bytesOf(sendTo[1]), " Bob");
    EXPECT_EQ(sendTo.GetFlags(), 0x45);

    WYText list;
    list << WYString("Cy");
    ASSERT_EQ(doc.SendTo(list, 0), 0UL);
    const std::vector<StoredNote> box = storedDocuments(kServerBox);
    ASSERT_EQ(box.size(), 2u);
    EXPECT_EQ(box[0].texts("Recipients"), (std::vector<std::string>{"Ann", " Bob"}));
    EXPECT_EQ(box[1].texts("Recipients"), std::vector<std::string>{"Cy"});
}

// Ordinary documents go to the user's mail server; composed messages to the server of their own
// database (a local database: the local "mail.box").
TEST_F(Sending, TheMailBoxServerFollowsTheKindOfDocument) {
    ASSERT_EQ(EngDbCreate("CN=Mail1/O=Acme!!mail.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase serverDb;
    ASSERT_EQ(session_.GetDatabase("mail.qsf", &serverDb, kServer), 0UL);
    ASSERT_EQ(serverDb.Open(), 0UL);
    struct Case {
        WYDatabaseBody* db;
        WYMAILMSGTYPE type;
        std::string expectedBox;
    } cases[] = {
        {dbBody(), WYMAILMSGTYPE_DOCUMENT, kServerBox},
        {dbBody(), WYMAILMSGTYPE_MEMO, "mail.box"},
        {dbBody(), WYMAILMSGTYPE_REPLY, "mail.box"},
        {serverDb.GetDatabaseBody(), WYMAILMSGTYPE_FORWARD, kServerBox},
        {serverDb.GetDatabaseBody(), WYMAILMSGTYPE_DOCUMENT, kServerBox},
    };
    for (const Case& c : cases) {
        const std::size_t before = storedDocuments(c.expectedBox).size();
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(c.db->GetDatabaseHandle(), &n), 0);
        ASSERT_EQ(EngItemSetText(n, "SendTo", "Ann", TEXT_NUL_TERMINATED), 0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        TestDocument doc = openDocument(id, c.db);
        WYDocumentTestAccess::SetMailType(doc, c.type);
        ASSERT_EQ(doc.Send(0), 0UL) << c.type;
        EXPECT_EQ(storedDocuments(c.expectedBox).size(), before + 1) << c.type;
    }
    EXPECT_EQ(storedDocuments(kServerBox).size(), 3u);
    EXPECT_EQ(storedDocuments("mail.box").size(), 2u);
    // The composed messages went without closing the databases that others hold.
    EXPECT_TRUE(db_.IsOpen());
    EXPECT_TRUE(serverDb.IsOpen());

    // Without a mail server the user's mail is local.
    ASSERT_EQ(session_.SetEnvironmentString(WYString("MailServer"), WYString("")), 0UL);
    EXPECT_EQ(bytesOf(session_.GetMailServer()), "");
    WYDatabase mail;
    EXPECT_EQ(session_.GetMailDatabase(&mail), 0xC000004DUL);
}

// A send that fails on its way leaves the document as it was (its "From", "PostedDate" and
// "SendTo" as before, not modified) and nothing in "mail.box".
TEST_F(Sending, AFailedSendLeavesTheDocumentAsItWas) {
    const TIMEDATE earlier{{100, 2460000}};
    const std::string earlierValue = word(TYPE_TIME) + timedateBytes(earlier.Innards[0], earlier.Innards[1]);
    struct Case {
        const char* failing;  // engine function made to fail; null: nothing fails
        bool withSendTo;      // the document has addressees
        bool useSendTo;       // SendTo in place of Send
        unsigned long status;
    } cases[] = {
        {"EngNoteUpdate", true, false, ERR_IO},
        {"EngNoteDuplicate", true, false, ERR_MEMORY},
        {"EngDbOpenEx", true, false, ERR_SERVER_NOT_RESPONDING},
        {"EngNoteUpdate", true, true, ERR_IO},
        {nullptr, false, false, 0xC0000051UL},
    };
    for (const Case& c : cases) {
        std::vector<RawItem> items = {{"From", 0x45, sendPlain("CN=Original/O=Else")}, {"PostedDate", 4, earlierValue}};
        if (c.withSendTo) items.push_back({"SendTo", 0x45, sendPlain("Ann")});
        const NOTEID id = store(NOTE_CLASS_DOCUMENT, items);
        WYMailMessage doc(openDocument(id));
        if (c.failing) EngTestFailCall(c.failing, 1, static_cast<STATUS>(c.status));
        const unsigned long status = c.useSendTo ? doc.SendTo(WYString("Zed"), 0) : doc.Send(0);
        EngTestClearFailures();
        EXPECT_EQ(status, c.status) << (c.failing ? c.failing : "no SendTo");
        WYString sender;
        ASSERT_EQ(doc.GetSender(&sender), 0UL);
        EXPECT_EQ(bytesOf(sender), "CN=Original/O=Else");
        WYItem from;
        ASSERT_EQ(doc.GetItem(WYString("From"), &from), 0UL);
        EXPECT_EQ(from.GetFlags(), 0x45);
        WYDatetime posted;
        ASSERT_EQ(doc.GetDateSent(&posted), 0UL);
        EXPECT_TRUE(posted == WYDatetime(earlier));
        WYText sendTo;
        EXPECT_EQ(doc.GetRecipients(&sendTo), c.withSendTo ? 0UL : 0xD00000FAUL);
        if (c.withSendTo) {
            EXPECT_EQ(bytesOf(sendTo[0]), "Ann");
        }
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(storedDocuments(kServerBox).empty());
    }

    // A document without "PostedDate" has none again afterwards.
    WYMailMessage bare(openDocument(store(NOTE_CLASS_DOCUMENT, {})));
    EXPECT_EQ(bare.Send(0), 0xC0000051UL);
    EXPECT_FALSE(bare.HasItem(WYString("PostedDate")));
    EXPECT_FALSE(bare.HasItem(WYString("From")));
    {
        ThrowAll all;
        EXPECT_EQ(thrown([&] { bare.Send(0); }), 0xC0000051UL);
    }
    EXPECT_FALSE(bare.HasItem(WYString("From")));
}

// A sent document's attachment is copied into "mail.box" alone, once for each copy stored there;
// a send that fails leaves no object there.
TEST_F(Sending, AnAttachmentIsCopiedIntoTheMailBoxAlone) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"SendTo", 0x45, sendPlain("Ann")}, {"Subject", 5, sendPlain("Files")}});
    WYMailMessage doc(openDocument(id));
    wytest::writeFile(env_.file("report.bin"), std::string(100000, 'r'));
    WYAttachment attached;
    ASSERT_EQ(doc.CreateAttachment(WYString(env_.file("report.bin").c_str()), &attached), 0UL);
    ASSERT_EQ(doc.Save(0), 0UL);
    const std::vector<DWORD> kept = wytest::liveObjects(dbHandle());
    ASSERT_EQ(kept.size(), 1u);
    auto boxObjects = [] {
        return asServer([] {
            DBHANDLE box = NULLHANDLE;
            EXPECT_EQ(EngDbOpen(kServerBox, &box), 0);
            const size_t count = wytest::liveObjects(box).size();
            EngDbClose(box);
            return count;
        });
    };
    for (int round = 0; round < 3; ++round) ASSERT_EQ(doc.Send(0), 0UL);
    EngTestFailCall("EngNoteUpdate", 1, ERR_IO);
    EXPECT_EQ(doc.Send(0), static_cast<unsigned long>(ERR_IO));
    EngTestClearFailures();
    EXPECT_EQ(wytest::liveObjects(dbHandle()), kept);
    EXPECT_EQ(storedDocuments(kServerBox).size(), 3u);
    EXPECT_EQ(boxObjects(), 3u);
}

// The copy receives the form's design items and those of its subforms, the subforms' script
// items numbered by their place in "$SubForms" (a missing subform is passed over).
TEST_F(Sending, StoringTheFormNumbersTheSubformScripts) {
    store(NOTE_CLASS_FORM, {{"$TITLE", 0, sendPlain("Memo")},
                            {"$$FormScript", 0, sendPlain("form script")},
                            {"$Script", 0, sendPlain("form code")},
                            {"$$XMB", 0, sendPlain("excluded")},
                            {"$Fonts", 0, word(TYPE_COMPOSITE) + "fonts"},
                            {"Plain", 0, sendPlain("not a design item")},
                            {"$SubForms", 0, textList({"First", "Missing", "Third"})}});
    for (const char* name : {"First", "Third"})
        store(NOTE_CLASS_FORM, {{"$TITLE", 0, sendPlain(name)},
                                {"$Flags", 0, sendPlain("U")},
                                {"$$FormScript", 0, sendPlain(std::string(name) + " script")},
                                {"$$Script_O", 0, sendPlain(std::string(name) + " object")},
                                {"$Body", 0, sendPlain("excluded")},
                                {"$Info", 0, sendPlain("excluded")}});
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Form", 4, sendPlain("Memo")}, {"SendTo", 0x45, sendPlain("Ann")}});
    WYMailMessage doc(openDocument(id));
    ASSERT_EQ(doc.Send(1), 0UL);
    const std::vector<StoredNote> box = storedDocuments(kServerBox);
    ASSERT_EQ(box.size(), 1u);
    const StoredNote& copy = box[0];
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"$$FormScript", "form script"},     {"$Script", "form code"},
        {"$$FormScript2", "First script"},   {"$$Script2_O", "First object"},
        {"$$FormScript4", "Third script"},   {"$$Script4_O", "Third object"},
        {"$TITLE", "Memo"},
    };
    for (const auto& e : expected) EXPECT_EQ(copy.texts(e.first), std::vector<std::string>{e.second}) << e.first;
    EXPECT_EQ(copy.values.at("$Fonts"), word(TYPE_COMPOSITE) + "fonts");
    for (const char* absent : {"Form", "$$XMB", "Plain", "$Body", "$Info", "$Flags", "$$FormScript3"})
        EXPECT_FALSE(copy.has(absent)) << absent;
    EXPECT_TRUE(doc.HasItem(WYString("Form")));  // the document keeps its form name

    // A form the database does not have fails the send and leaves nothing in "mail.box".
    ASSERT_EQ(doc.SetForm(WYString("Unknown")), 0UL);
    EXPECT_EQ(doc.Send(1), static_cast<unsigned long>(ERR_NOT_FOUND));
    EXPECT_EQ(storedDocuments(kServerBox).size(), 1u);
}

// Sending an encrypted document that was not decrypted deposits a memo that carries its files:
// decrypted in "mail.box", each extracts.
TEST_F(Sending, AnEncryptedDocumentIsSentWithItsFiles) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"SendTo", 0x45, sendPlain("Ann")}, {"Subject", 5, sendPlain("Plans")}});
    const std::string bytes[] = {std::string(70000, 'p'), "second"};
    {
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(dbHandle(), id, 0, &n), 0);
        for (int i = 0; i < 2; ++i) {
            const std::string path = env_.file("file" + std::to_string(i));
            wytest::writeFile(path, bytes[i]);
            ASSERT_EQ(EngNoteAttachFile(n, "$FILE", 5, path.c_str(), nullptr, 0), 0);
        }
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        EngNoteClose(n);
        TestDocument doc = openDocument(id);
        ASSERT_EQ(doc.Encrypt(WYString("Sales")), 0UL);
        ASSERT_EQ(doc.Save(0), 0UL);
    }
    WYMailMessage doc(openDocument(id));
    ASSERT_EQ(doc.Send(0), 0UL);

    // The server reads what reached its "mail.box".
    EngTestSetUser("Mail1");
    DBHANDLE box = NULLHANDLE;
    ASSERT_EQ(EngDbOpen(kServerBox, &box), 0);
    TIMEDATE until{};
    DHANDLE table = NULLHANDLE;
    ASSERT_EQ(EngDbGetModifiedNoteIds(box, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table), 0);
    DWORD memo = 0;
    ASSERT_TRUE(EngIdTableScan(table, TRUE, &memo));
    EngIdTableDestroy(table);
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(box, memo, 0, &n), 0);
    ASSERT_EQ(EngNoteDecrypt(n, 0, nullptr), 0);
    std::vector<std::string> files;
    BLOCKID item{};
    for (STATUS st = EngItemFind(n, "$FILE", 5, &item, nullptr, nullptr, nullptr); st == NOERROR;
         st = EngItemFindNext(n, item, "$FILE", 5, &item, nullptr, nullptr, nullptr)) {
        const std::string out = env_.file("out" + std::to_string(files.size()));
        const STATUS extracted = EngNoteExtractFile(n, item, out.c_str(), nullptr);
        files.push_back(extracted ? "error " + std::to_string(extracted) : wytest::readFile(out));
    }
    EngNoteClose(n);
    EngDbClose(box);
    EngTestSetUser(nullptr);
    EXPECT_EQ(files, (std::vector<std::string>{bytes[0], bytes[1]}));
}
