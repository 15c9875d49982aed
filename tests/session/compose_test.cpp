// Composing mail: a memo whose rich-text body is filled and saved, and the forward and replies
// of a document with their headers and a body that the engine renders from the source (its
// fonts brought into the message).
#include "mailfixture.h"

#include "wyrichtx.h"
#include "wyrtstyl.h"

namespace {

// A failed read is reported but does not stop the test; whatever the string then holds is
// returned.
std::string textOf(const WYRichText& text) {
    WYString s;
    EXPECT_EQ(text.GetText(&s), 0UL);
    return bytesOf(s);
}

// A missing item and an item with an empty list both give an empty vector, so an expected {} in
// the cases below accepts either.
std::vector<std::string> listOf(WYNote& note, const char* name) {
    std::vector<std::string> out;
    WYText list;
    if (note.GetItem(WYString(name), &list) != 0) return out;
    for (unsigned long i = 0; i < list.GetCount(); ++i) out.push_back(bytesOf(WYString(list[i])));
    return out;
}

// The database opened here is also the user's mail file, so composed messages and their source
// live in the same place and can be read back through db_.
class ComposeTest : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        setEnv("MailFile", "ann.qsf");
        ASSERT_EQ(EngDbCreate("ann.qsf", 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(session_.GetDatabase("ann.qsf", &db_, ""), 0UL);
        ASSERT_EQ(db_.Open(0), 0UL);
    }
    void TearDown() override {
        // Assigning empty objects lets go of the document first, then of its database, and both
        // before the base class cleans up.
        source_ = WYDocument();
        db_ = WYDatabase();
        MailTest::TearDown();
    }

    static WYText list(std::initializer_list<const char*> values) {
        WYText text;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning WYText cannot do.
        for (const char* v : values) EXPECT_EQ(text.Append(WYString(v)), 0UL);
        return text;
    }

    // A received message: subject, sender with a domain, two addressees, one copy, and a body
    // whose text uses face 5 of its own font table.
    void makeSource(const char* subject, bool withFrom = true) {
        // A failed ASSERT in here ends only this helper; the calling test goes on to its next
        // line.
        ASSERT_EQ(db_.CreateDocument(&source_), 0UL);
        ASSERT_EQ(source_.CreateItem(WYString("Subject"), list({subject}), 0x0005, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        // Sender and domain are left out together. When present, replies join them into one
        // address, "Bob Stone/Acme @ AcmeNet".
        if (withFrom) {
            ASSERT_EQ(source_.CreateItem(WYString("From"), list({"Bob Stone/Acme"}), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr),
                      0UL);
            ASSERT_EQ(source_.CreateItem(WYString("FromDomain"), list({"AcmeNet"}), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr),
                      0UL);
        }
        ASSERT_EQ(source_.CreateItem(WYString("SendTo"), list({"Ann", "Carl"}), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        ASSERT_EQ(source_.CreateItem(WYString("CopyTo"), list({"Dora"}), 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        WYRichText body;
        ASSERT_EQ(source_.CreateItem(WYString("Body"), &body, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
        ASSERT_EQ(source_.GetItem(WYString("Body"), &body), 0UL);
        ASSERT_EQ(body.SetValue(WYString("Original text")), 0UL);
        WYRTCursor start, end;
        // The two cursors enclose the whole body, so the style set below covers all of the text.
        ASSERT_EQ(body.GetCursor(&start), 0UL);
        ASSERT_EQ(body.GetEndCursor(&end), 0UL);
        WYFontStyle style;
        // Zeroed first, so that the bytes of Name behind "Garamond" are defined when the record is
        // handed over.
        CDFACE face{};
        face.Face = 7;
        face.Family = 0x20;
        std::strcpy(face.Name, "Garamond");
        ASSERT_EQ(style.SetCDFace(face), 0UL);
        ASSERT_EQ(body.SetFontStyle(start, end, style, 0x20000), 0UL);
        ASSERT_EQ(source_.Save(0), 0UL);
    }

    WYDatabase db_;
    WYDocument source_;
};

}  // namespace

// Writes a body, saves and closes the memo, then reads it through a second document object, so
// that the stored note is checked and not the one in memory.
TEST_F(ComposeTest, AMemoBodyIsFilledAndSaved) {
    WYMailMessage memo;
    ASSERT_EQ(session_.CreateMailMessage(&memo), 0UL);
    WYRichText body;
    ASSERT_EQ(memo.GetBody(&body), 0UL);
    EXPECT_TRUE(body.IsEmpty());
    EXPECT_EQ(body.GetFlags(), 0x0003);
    ASSERT_EQ(body.SetValue(WYString("From the handheld")), 0UL);
    // Append continues what SetValue wrote; the two pieces are read back as one text.
    ASSERT_EQ(body.Append(WYString(", second part")), 0UL);
    EXPECT_FALSE(body.HasAttachments());
    ASSERT_EQ(memo.Save(0), 0UL);
    // Read between Save and Close: the memo gets its ID by being saved, and the ID is needed to
    // find the note again.
    const NOTEID id = memo.GetNoteID();
    // Lets go of the body before its note is closed.
    body = WYRichText();
    ASSERT_EQ(memo.Close(), 0UL);

    WYDocument saved;
    ASSERT_EQ(db_.GetDocument(id, &saved), 0UL);
    ASSERT_EQ(saved.Open(0), 0UL);
    WYMailMessage again(saved);
    WYRichText stored;
    ASSERT_EQ(again.GetBody(&stored), 0UL);
    EXPECT_EQ(textOf(stored), "From the handheld, second part");
    EXPECT_EQ(stored.GetFlags(), 0x0003);  // the saved segments keep the item's flags
    // The memo is already closed here, and the null pointer is still what gets reported.
    EXPECT_EQ(memo.GetBody(nullptr), WYERR_NULL_POINTER);
}

TEST_F(ComposeTest, ForwardAndRepliesTakeTheirHeadersAndBodyFromTheSource) {
    makeSource("Hello");
    struct Case {
        const char* name;
        int kind;  // -1: forward
        const char* form;
        const char* subject;
        std::vector<std::string> sendTo;
        std::vector<std::string> copyTo;
        bool history;
    };
    // Kinds 1 and 3 carry the history, 2 and 3 answer everyone. The sender becomes the only
    // SendTo; a reply to all puts the source's SendTo and then its CopyTo into CopyTo, so Ann and
    // Carl come before Dora. A forward has no addressees and leaves the subject as it is.
    const std::vector<Case> cases = {
        {"Forward", -1, "Memo", "Hello", {}, {}, true},
        {"Reply", 0, "Reply", "Re: Hello", {"Bob Stone/Acme @ AcmeNet"}, {}, false},
        {"ReplyWithHistory", 1, "Reply With History", "Re: Hello", {"Bob Stone/Acme @ AcmeNet"}, {}, true},
        {"ReplyToAll", 2, "Reply", "Re: Hello", {"Bob Stone/Acme @ AcmeNet"}, {"Ann", "Carl", "Dora"}, false},
        {"ReplyToAllWithHistory", 3, "Reply With History", "Re: Hello", {"Bob Stone/Acme @ AcmeNet"},
         {"Ann", "Carl", "Dora"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYMailMessage message;
        // The sign is tested before the cast, since -1 as an unsigned short would be 65535 and no
        // kind of reply.
        ASSERT_EQ(c.kind < 0 ? source_.CreateForwardMessage(&message)
                             : source_.CreateReplyMessage(&message, static_cast<unsigned short>(c.kind)),
                  0UL);
        // An ID of 0 means that the message was composed but not saved.
        EXPECT_EQ(message.GetNoteID(), 0UL);
        EXPECT_EQ(listOf(message, "Form"), std::vector<std::string>{c.form});
        EXPECT_EQ(listOf(message, "Subject"), std::vector<std::string>{c.subject});
        EXPECT_EQ(listOf(message, "SendTo"), c.sendTo);
        EXPECT_EQ(listOf(message, "CopyTo"), c.copyTo);
        WYRichText body;
        ASSERT_EQ(message.GetBody(&body), 0UL);
        const std::string text = textOf(body);
        // Comparing two truth values checks both directions: the source's text must be there with
        // history and must be absent without it.
        EXPECT_EQ(text.find("Original text") != std::string::npos, c.history) << text;
        // The search text stops before what follows "on ", so the check does not depend on the
        // time of the run. Replies with history must not have this line.
        EXPECT_EQ(text.find("Forwarded by Ann Lee/Sales/Acme on ") != std::string::npos, c.kind < 0) << text;
        // The rendered text keeps its face: the message's font table has it.
        EXPECT_EQ(bool(message.HasItem(WYString("$Fonts"))), c.history);
        body = WYRichText();
        EXPECT_EQ(message.Close(), 0UL);
    }
    // The source is only read.
    EXPECT_EQ(listOf(source_, "Subject"), std::vector<std::string>{"Hello"});
}

// Covers refusals, which leave the message object null, and the cases that still succeed with less
// than usual.
TEST_F(ComposeTest, RepliesRefuseWhatTheyCannotCompose) {
    makeSource("Re: Already");
    WYMailMessage message;
    // 4 is the first value beyond the reply kinds 0 to 3.
    EXPECT_EQ(source_.CreateReplyMessage(&message, 4), WYERR_INVALID_PARAMETER);
    EXPECT_TRUE(message.IsNull());
    ASSERT_EQ(source_.CreateReplyMessage(&message, 0), 0UL);
    // A subject that already begins with "Re: " gets no second one, whereas "Hello" became "Re:
    // Hello" above.
    EXPECT_EQ(listOf(message, "Subject"), std::vector<std::string>{"Re: Already"});
    ASSERT_EQ(message.Close(), 0UL);

    // Without "From" nobody can be replied to.
    source_ = WYDocument();
    makeSource("Hi", false);
    WYMailMessage none;
    EXPECT_EQ(source_.CreateReplyMessage(&none, 0), WYERR_INVALID_MAIL);
    EXPECT_TRUE(none.IsNull());

    // A document that prevents copying is forwarded without a body.
    WYMailMessage sourceMessage(source_);
    ASSERT_EQ(sourceMessage.SetPreventCopying(1), 0UL);
    WYMailMessage forward;
    ASSERT_EQ(source_.CreateForwardMessage(&forward), 0UL);
    EXPECT_FALSE(forward.HasItem(WYString("Body")));
    WYRichText body;
    // The forward itself succeeds; the absent body is reported as a warning code.
    EXPECT_EQ(forward.GetBody(&body), WYWARN_NOT_FOUND);
    ASSERT_EQ(forward.Close(), 0UL);
}

// A source without a font table of its own is rendered with its form's faces: the forward's
// font table gets them from the form ("Letter"), and has none while the database lacks it.
TEST_F(ComposeTest, ASourceWithoutFontsTakesThemFromItsForm) {
    // The note is stored through the engine with raw records, so no font table is made along the
    // way. The length 16 in the text record counts the record's own 4 bytes of tag and length, 4
    // bytes of font and the 8 characters of "Dear Sir".
    const DBHANDLE db = db_.GetDatabaseBody()->GetDatabaseHandle();
    // A paragraph reference and one run "Dear Sir" in face 7.
    const std::string body = word(TYPE_COMPOSITE) + word(0x0383) + word(1) + word(0xFF85) + word(16) +
                             word(0x0007) + word(0x0A00) + "Dear Sir";
    const NOTEID id = wytest::storeNote(db, NOTE_CLASS_DOCUMENT,
                                        {{"Form", 0, word(TYPE_TEXT) + "Letter"},
                                         {"Subject", 0, word(TYPE_TEXT) + "Hello"},
                                         {"Body", 0, body}});
    ASSERT_EQ(db_.GetDocument(id, &source_), 0UL);
    ASSERT_EQ(source_.Open(0), 0UL);
    // The record length is 6 bytes of tag, length and count plus one face of 34: number, family
    // and a 32-byte name. The braces matter: std::string{7, 0x20} is two bytes, while parentheses
    // would give seven spaces.
    std::string fontTable = word(TYPE_COMPOSITE) + word(0xFF8B) + word(6 + 34) + word(1) + std::string{7, 0x20} +
                            "Garamond";
    // Pads the 8 letters of "Garamond" to the 32 bytes of the name field, so that the data is as
    // long as the record says.
    fontTable.resize(fontTable.size() + 32 - 8, '\0');
    // The round without the form has to come first, because the form stays in the database once it
    // is stored.
    for (bool formStored : {false, true}) {
        SCOPED_TRACE(formStored ? "WithForm" : "WithoutForm");
        // The form's "$TITLE" equals the source's "Form" item, which ties the two together.
        if (formStored)
            wytest::storeNote(db, NOTE_CLASS_FORM,
                              {{"$TITLE", 0, word(TYPE_TEXT) + "Letter"}, {"$Fonts", 0, fontTable}});
        WYMailMessage message;
        ASSERT_EQ(source_.CreateForwardMessage(&message), 0UL);
        WYRichText text;
        ASSERT_EQ(message.GetBody(&text), 0UL);
        // The text is rendered in both rounds; only the font table depends on the form.
        EXPECT_NE(textOf(text).find("Dear Sir"), std::string::npos);
        std::string fonts;
        // The loop below reads stored items by note ID, so the message has to be saved first.
        message.Save(0);
        wytest::forEachStoredItem(db, message.GetNoteID(), [&](const std::string& name, WORD, const std::string& value) {
            if (name == "$Fonts") fonts = value;
        });
        // The size printed on failure tells a missing font table (0) from one without the face.
        EXPECT_EQ(fonts.find("Garamond") != std::string::npos, formStored) << fonts.size();
        text = WYRichText();
        EXPECT_EQ(message.Close(), 0UL);
    }
}
