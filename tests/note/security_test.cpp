// Properties and security of note records: author, creation time, size with attached objects,
// signing and a changed note failing verification, removing the signature, and encryption with
// named keys (round trip, a key the ID file lacks, another user's ID).
#include "notefixture.h"

namespace {

using Security = NoteTest;

std::string securityPlain(const std::string& s) { return word(TYPE_TEXT) + s; }

// An attached-object value: the object descriptor {WORD type, DWORD ID} after the type word.
std::string objectValue(DWORD id) {
    std::string v = word(TYPE_OBJECT) + word(0);
    v.append(reinterpret_cast<const char*>(&id), 4);
    return v;
}

}  // namespace

TEST_F(Security, HeaderInformation) {
    const NOTEID none = store(NOTE_CLASS_DOCUMENT, {{"Subject", 0, securityPlain("s")}});
    TestNote note = open(none);
    EXPECT_EQ(bytesOf(note.GetAuthor()), "");
    const NOTEID from = store(NOTE_CLASS_DOCUMENT, {{"From", 0, securityPlain("CN=Bob/O=Acme")}});
    EXPECT_EQ(bytesOf(open(from).GetAuthor()), "CN=Bob/O=Acme");
    EXPECT_TRUE(note.GetCreated() == WYDatetime(note.GetOriginatorID()->Note));
    EXPECT_TRUE(note.GetAddedToFile() == note.GetLastModified());
    EXPECT_FALSE(note.IsEncrypted());
    EXPECT_FALSE(note.IsSigned());

    TestNote closed;
    closed.Assign(dbBody(), static_cast<unsigned long>(none));
    EXPECT_EQ(thrown([&] { closed.GetAuthor(); }), 0xC000003BUL);
    EXPECT_EQ(thrown([&] { closed.GetSize(); }), 0xC000003BUL);
    EXPECT_EQ(closed.Sign(), 0xC000003BUL);
    EXPECT_EQ(closed.Encrypt(0), 0xC000003BUL);
}

// Every value counts without its type word; an attached object adds its stored size, and an
// object that cannot be measured makes the size unknown.
TEST_F(Security, SizeCountsValuesAndAttachedObjects) {
    DWORD object = 0, lost = 0;
    ASSERT_EQ(EngObjectAlloc(dbHandle(), 100, 0, 0, &object), 0);
    ASSERT_EQ(EngObjectAlloc(dbHandle(), 100, 0, 0, &lost), 0);
    struct Case {
        std::vector<RawItem> items;
        unsigned long size;  // 0: unknown (0xC000003E thrown)
        NOTEID id = 0;
    } cases[] = {
        {{{"A", 0, securityPlain("12345678")}, {"B", 0, securityPlain("xy")}}, 10},
        {{{"A", 0, securityPlain("12345678")}, {"$FILE", 0, objectValue(object)}}, 8 + 6 + 100},
        {{{"$FILE", 0, objectValue(lost)}}, 0},
        {{{"$FILE", 0, word(TYPE_OBJECT) + "ab"}}, 0},
    };
    for (Case& c : cases) c.id = store(NOTE_CLASS_DOCUMENT, c.items);
    ASSERT_EQ(EngObjectFree(dbHandle(), lost), 0);  // named by a stored note, then gone
    for (const Case& c : cases) {
        TestNote note = open(c.id);
        if (c.size) {
            EXPECT_EQ(note.GetSize(), c.size);
        } else {
            EXPECT_EQ(thrown([&] { note.GetSize(); }), 0xC000003EUL);
        }
    }
}

TEST_F(Security, SignedNotesVerifyUntilTheyChange) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Subject", ITEM_SIGN, securityPlain("terms")}, {"Note", 0, securityPlain("free")}});
    {
        TestNote note = open(id);
        EXPECT_EQ(thrown([&] { note.GetSigner(); }), static_cast<unsigned long>(ERR_SEC_NOT_SIGNED));
        ASSERT_EQ(note.Sign(), 0UL);
        EXPECT_TRUE(note.IsSigned());
        EXPECT_TRUE(note.IsModified());
        ASSERT_EQ(note.Save(0), 0UL);
    }
    TestNote note = open(id);
    EXPECT_TRUE(note.IsSigned());
    EXPECT_EQ(bytesOf(note.GetSigner()), "CN=Ann Lee/OU=Sales/O=Acme");
    EXPECT_EQ(bytesOf(note.GetVerifier()), "OU=Sales/O=Acme");
    note.Close();

    // A signed item changed behind the signature's back fails the check.
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(dbHandle(), id, 0, &n), 0);
    ASSERT_EQ(EngItemSetText(n, "Subject", "other terms", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EngNoteClose(n);
    TestNote changed = open(id);
    EXPECT_EQ(thrown([&] { changed.GetSigner(); }), static_cast<unsigned long>(ERR_SEC_MODIFIED));

    ASSERT_EQ(changed.Unsign(), 0UL);
    EXPECT_FALSE(changed.IsSigned());
    EXPECT_FALSE(changed.HasItem(WYString("$Signature")));
    EXPECT_EQ(changed.Unsign(), 0UL);  // nothing to remove
    ASSERT_EQ(changed.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "$Signature"), "");
}

TEST_F(Security, EncryptionWithNamedKeysRoundTrips) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Secret", ITEM_SEAL, securityPlain("launch date")}, {"Open", 0, securityPlain("hello")}});
    {
        TestNote note = open(id);
        EXPECT_EQ(note.Encrypt(2), 0xC0000019UL);
        EXPECT_EQ(note.Encrypt(WYString("")), 0xC0000025UL);
        EXPECT_EQ(note.Encrypt(WYText()), 0xC000001FUL);
        // A key the ID file does not have: the note stays as it was.
        EXPECT_EQ(note.Encrypt(WYString("Nobody")), static_cast<unsigned long>(ERR_SEC_KEY_NOT_FOUND));
        EXPECT_FALSE(note.IsEncrypted());
        ASSERT_EQ(note.Encrypt(WYString("Sales")), 0UL);
        EXPECT_TRUE(note.IsEncrypted());
        WYText keys;
        ASSERT_EQ(note.GetItem(WYString("SecretEncryptionKeys"), &keys), 0UL);
        EXPECT_EQ(bytesOf(keys[0]), "Sales");
        ASSERT_EQ(note.Save(0), 0UL);
    }
    EXPECT_EQ(storedValue(id, "Secret").find("launch date"), std::string::npos);
    EXPECT_EQ(storedValue(id, "Open"), securityPlain("hello"));

    TestNote note = open(id);
    EXPECT_TRUE(note.IsEncrypted());
    ASSERT_EQ(note.Decrypt(), 0UL);
    ASSERT_NE(note.GetNoteBody()->GetDecryptionKey(), nullptr);
    WYText secret;
    ASSERT_EQ(note.GetItem(WYString("Secret"), &secret), 0UL);
    EXPECT_EQ(bytesOf(secret[0]), "launch date");
    // Saved again, the decrypted note stays encrypted in the database.
    ASSERT_EQ(note.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "Secret").find("launch date"), std::string::npos);
    note.Close();
    EXPECT_EQ(note.GetNoteBody(), nullptr);
}

TEST_F(Security, AnotherUsersIDCannotDecrypt) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Secret", ITEM_SEAL, securityPlain("launch date")}});
    {
        TestNote note = open(id);
        ASSERT_EQ(note.Encrypt(WYString("Sales")), 0UL);
        ASSERT_EQ(note.Save(0), 0UL);
    }
    db_ = WYDatabase();
    ASSERT_EQ(session_.Term(0), 0UL);
    env_.writeIni({{"UserName", "Bob Ray/Acme"}, {"KeyFileName", "bob.id"}, {"CreateKeyFile", "1"}});
    auto* other = new WYPendrelSession;
    ASSERT_EQ(other->Init(env_.iniPath().c_str()), 0UL);
    {
        WYDatabase db;
        ASSERT_EQ(other->GetDatabase("notes.qsf", &db, ""), 0UL);
        ASSERT_EQ(db.Open(), 0UL);
        TestNote note;
        note.Assign(db.GetDatabaseBody(), static_cast<unsigned long>(id));
        ASSERT_EQ(note.Open(0), 0UL);
        EXPECT_TRUE(note.IsEncrypted());
        EXPECT_EQ(note.Decrypt(), static_cast<unsigned long>(ERR_SEC_NO_KEY));
        EXPECT_EQ(note.GetNoteBody()->GetDecryptionKey(), nullptr);
    }
    EXPECT_EQ(other->Term(0), 0UL);
    delete other;
}
