// A sealed rich-text body: an encrypted mail document whose "Body" is sealed reads its text once
// the document is decrypted in memory, over one segment or several, while the stored document
// stays sealed until it is saved (and saving keeps it encrypted).
#include "rtfixture.h"

using namespace rt;

namespace {

class SealedBodyTest : public RichTextTest {
protected:
    // The user has an ID file, so that mail can be sealed for the user.
    void SetUp() override {
        env_.writeIni({{"UserName", "Ann Lee/Sales/Acme"}, {"KeyFileName", "user.id"}, {"CreateKeyFile", "1"}});
        RichTextTest::SetUp();
    }

    // Stores a mail document whose "Body" holds the stream in segments, sealed for the user,
    // and returns its note ID.
    NOTEID storeSealed(const std::string& stream) {
        DBHANDLE db = db_.GetDatabaseBody()->GetDatabaseHandle();
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        WORD noteClass = NOTE_CLASS_DOCUMENT;
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &noteClass), 0);
        EXPECT_EQ(EngItemSetText(n, "Form", "Memo", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngItemSetText(n, "Subject", "plans", TEXT_NUL_TERMINATED), 0);
        for (const std::string& value : segments(stream))
            EXPECT_EQ(EngItemAppend(n, ITEM_SEAL, "Body", 4, TYPE_COMPOSITE, value.data() + 2,
                                    static_cast<DWORD>(value.size() - 2)),
                      0);
        NOTEHANDLE sealed = NULLHANDLE;
        EXPECT_EQ(EngNoteCopyEncrypted(n, ENCRYPT_WITH_USER_PUBLIC_KEY, &sealed), 0);
        EXPECT_EQ(EngNoteClose(n), 0);
        EXPECT_EQ(EngNoteUpdate(sealed, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(sealed, NOTE_MEMBER_ID, &id);
        EXPECT_EQ(EngNoteClose(sealed), 0);
        return id;
    }

    // The type words of the stored note's "Body" items, read straight from the database.
    std::vector<WORD> storedBodyTypes(NOTEID id) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(db_.GetDatabaseBody()->GetDatabaseHandle(), id, 0, &n), 0);
        std::vector<WORD> types;
        BLOCKID item = {0, 0}, value = {0, 0};
        WORD type = 0;
        DWORD size = 0;
        STATUS status = EngItemFind(n, "Body", 4, &item, &type, &value, &size);
        while (status == NOERROR) {
            types.push_back(type);
            status = EngItemFindNext(n, item, "Body", 4, &item, &type, &value, &size);
        }
        EngNoteClose(n);
        return types;
    }

    WYDocument openDocument(NOTEID id) {
        WYDocument doc;
        EXPECT_EQ(db_.GetDocument(id, &doc), 0UL);
        EXPECT_EQ(doc.Open(0), 0UL);
        return doc;
    }

    static std::string bodyText(WYDocument& doc) {
        WYRichText body;
        const unsigned long status = doc.GetItem(WYString("Body"), &body);
        EXPECT_EQ(status, 0UL);
        if (status) return "<no body>";
        WYString text;
        EXPECT_EQ(body.GetText(&text), 0UL);
        return std::string(text.GetBuf(), text.GetBufLength());
    }
};

}  // namespace

TEST_F(SealedBodyTest, DecryptedBodyReadsItsTextAndTheStoreStaysSealed) {
    const std::string big(30000, 'b');
    struct Case {
        const char* name;
        std::string stream;
        std::string text;
    } cases[] = {
        {"OneSegment", run("meet at noon"), "meet at noon"},
        {"TwoSegments", run(big) + mark() + run(big) + run("end"), big + "\n" + big + "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NOTEID id = storeSealed(c.stream);
        const std::vector<WORD> sealed = storedBodyTypes(id);
        ASSERT_FALSE(sealed.empty());
        for (WORD type : sealed) EXPECT_EQ(type, TYPE_SEALED);
        {
            WYDocument doc = openDocument(id);
            EXPECT_TRUE(doc.IsEncrypted());
            // The body of the sealed document is touched first, as a reader listing mail does.
            EXPECT_TRUE(doc.HasItem(WYString("Body")));
            ASSERT_EQ(doc.Decrypt(), 0UL);
            EXPECT_EQ(bodyText(doc), c.text);
            // Closed unsaved: nothing of the clear text reaches the database.
        }
        EXPECT_EQ(storedBodyTypes(id), sealed);
        {
            WYDocument doc = openDocument(id);
            ASSERT_EQ(doc.Decrypt(), 0UL);
            EXPECT_EQ(bodyText(doc), c.text);
            ASSERT_EQ(doc.Save(0), 0UL);
        }
        for (WORD type : storedBodyTypes(id)) EXPECT_EQ(type, TYPE_SEALED);
        WYDocument doc = openDocument(id);
        ASSERT_EQ(doc.Decrypt(), 0UL);
        EXPECT_EQ(bodyText(doc), c.text);
    }
}

// Read before decryption, the sealed body is refused with a status rather than parsed as records.
TEST_F(SealedBodyTest, SealedBodyIsRefusedBeforeDecryption) {
    WYDocument doc = openDocument(storeSealed(run("secret")));
    WYRichText body;
    EXPECT_NE(doc.GetItem(WYString("Body"), &body), 0UL);
    EXPECT_TRUE(doc.IsEncrypted());
}
