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

    // Stores a mail document whose "Body" holds the stream in segments, sealed for the user
    // (encrypted and saved through the library), and returns its note ID.
    NOTEID storeSealed(const std::string& stream) {
        std::vector<RawItem> items = {{"Form", 0, le16(TYPE_TEXT) + "Memo"}, {"Subject", 0, le16(TYPE_TEXT) + "plans"}};
        for (const std::string& value : segments(stream)) items.push_back({"Body", ITEM_SEAL, value});
        const NOTEID id = wytest::storeNote(db_.GetDatabaseBody()->GetDatabaseHandle(), NOTE_CLASS_DOCUMENT, items);
        WYDocument doc = openDocument(id);
        EXPECT_EQ(doc.Encrypt(1), 0UL);
        EXPECT_EQ(doc.Save(0), 0UL);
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
