// Rich text brought into another from a stored body that is damaged: every road (an append or
// insert of the rich text, of a range copied out of it or of one of its objects, and a copy of
// the item) either takes records that read back after the save or refuses with a status, and
// the host's own text is never lost.
#include "rtfixture.h"

#include <functional>

using namespace rt;

namespace {

const char* const kHost = "host words";

class CopyReadBackTest : public RichTextTest {
protected:
    // A stored document whose "Body" holds the stream as one item.
    WYNote stored(const std::string& stream) { return noteWith({{"Body", le16(TYPE_COMPOSITE) + stream}}); }

    static std::string textOf(const WYRichText& text, unsigned long* status) {
        WYString s;
        *status = text.GetText(&s);
        return s.IsNull() ? std::string() : std::string(s.GetBuf(), s.GetBufLength());
    }
};

// How a road brings the source's "Body" into the host (its rich text "Body" or the note).
struct Road {
    const char* name;
    std::function<unsigned long(WYNote& host, WYRichText& body, WYRichText& source)> take;
};

const Road kRoads[] = {
    {"Append", [](WYNote&, WYRichText& body, WYRichText& source) { return body.Append(source); }},
    {"InsertAtTheStart",
     [](WYNote&, WYRichText& body, WYRichText& source) {
         WYRTCursor start;
         const unsigned long status = body.GetCursor(&start);
         return status ? status : body.Insert(source, &start);
     }},
    {"AppendACopiedRange",
     [](WYNote&, WYRichText& body, WYRichText& source) {
         WYRTCursor start, end;
         WYRichText range;
         unsigned long status = source.GetCursor(&start);
         if (!status) status = source.GetEndCursor(&end);
         if (!status) status = source.GetRichText(start, end, &range);
         return status ? status : body.Append(range);
     }},
    {"CopyTheItem",
     [](WYNote& host, WYRichText&, WYRichText& source) {
         return host.CreateItem(WYString("Copy"), source, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
     }},
};

}  // namespace

TEST_F(CopyReadBackTest, EveryRoadTakesWhatReadsBackOrRefusesAndTheHostKeepsItsText) {
    struct Shape {
        const char* name;
        std::string stream;
        unsigned long refused;  // what every road answers (0: the records are taken)
        bool readFirst;         // the source's text is read before the road
    };
    // Two long records with a stored length of zero (which means the header alone): they load in
    // place, but a copy of the first, renumbered as a paragraph reference, no longer reads.
    const std::string zeroLengths(std::string("\x83\x00", 2) + zeros(10));
    const Shape shapes[] = {
        {"Sound", reference(1) + run("source words"), 0, true},
        // Loaded up to a lying length: the partial tree is read, never copied.
        {"LengthPastTheItem", run("a") + record(0xFF85, le32(1) + "b", 200), WYERR_CORRUPT, true},
        {"UnclosedTable", run("a") + tableBegin() + cell(0, 0) + run("b"), WYERR_RT_TRUNCATED, true},
        {"NotReadBefore", run("a") + record(0xFF85, le32(1) + "b", 200), WYERR_CORRUPT, false},
    };
    for (const Shape& shape : shapes) {
        for (const Road& road : kRoads) {
            SCOPED_TRACE(std::string(shape.name) + " " + road.name);
            WYNote source = stored(shape.stream);
            WYRichText from = bodyItem(source);
            unsigned long status = 0;
            if (shape.readFirst) (void)textOf(from, &status);
            WYNote host = stored(reference(1) + run(kHost));
            WYRichText body = bodyItem(host);
            const unsigned long taken = road.take(host, body, from);
            EXPECT_EQ(taken, shape.refused);
            EXPECT_EQ(host.Save(0), 0UL);
            const NOTEID id = host.GetNoteID();
            body = WYRichText();
            host = WYNote();
            WYNote again = reopened(id);
            const std::string text = textOf(bodyItem(again), &status);
            EXPECT_EQ(status, 0UL);
            const bool copiedItem = std::string(road.name) == "CopyTheItem";
            EXPECT_NE(text.find(kHost), std::string::npos) << text;
            if (taken || copiedItem) EXPECT_EQ(text, kHost);
            EXPECT_EQ(again.HasItem(WYString("Copy")) != 0, copiedItem && !taken);
        }
    }
    // The zero-length records: a road takes them only as they read back.
    for (const Road& road : kRoads) {
        SCOPED_TRACE(std::string("ZeroLengths ") + road.name);
        WYNote source = stored(zeroLengths);
        WYRichText from = bodyItem(source);
        WYNote host = stored(reference(1) + run(kHost));
        WYRichText body = bodyItem(host);
        const unsigned long taken = road.take(host, body, from);
        EXPECT_TRUE(taken == 0 || WYIsError(taken)) << taken;
        EXPECT_EQ(host.Save(0), 0UL);
        const NOTEID id = host.GetNoteID();
        body = WYRichText();
        host = WYNote();
        WYNote again = reopened(id);
        unsigned long status = 0;
        EXPECT_NE(textOf(bodyItem(again), &status).find(kHost), std::string::npos);
        EXPECT_EQ(status, 0UL);
        if (again.HasItem(WYString("Copy"))) {
            WYRichText copy;
            ASSERT_EQ(again.GetItem(WYString("Copy"), &copy), 0UL);
            (void)textOf(copy, &status);
            EXPECT_EQ(status, 0UL);
        }
    }
}

// A forward or a reply with history renders the source's "Body" into the message: what the
// message takes reads back after its save, or the message is refused with the parser's status.
TEST_F(CopyReadBackTest, AComposedMessageTakesWhatReadsBackOrRefuses) {
    ASSERT_EQ(session_.SetEnvironmentString(WYString("MailFile"), WYString("rt.qsf")), 0UL);
    const struct {
        const char* name;
        std::string stream;
        unsigned long refused;  // what composing answers (0: a message)
        const char* kept;       // text the message holds from the source
    } shapes[] = {
        {"Sound", reference(1) + run("source words"), 0, "source words"},
        // The renderer takes the records up to one whose length runs past the item, or stored
        // as zero: what stands before it.
        {"LengthPastTheItem", run("a") + record(0xFF85, le32(1) + "b", 200) + run("after"), 0, "a"},
        {"ZeroLengths", run("a") + std::string("\x83\x00", 2) + zeros(10) + run("after"), 0, "a"},
        {"UnclosedTable", run("a") + tableBegin() + cell(0, 0) + run("b"), WYERR_RT_TRUNCATED, ""},
    };
    for (const auto& shape : shapes) {
        for (const unsigned short reply : {0, 1}) {  // a forward, a reply with history
            SCOPED_TRACE(std::string(shape.name) + (reply ? " ReplyWithHistory" : " Forward"));
            const WYNote stored =
                noteWith({{"Body", le16(TYPE_COMPOSITE) + shape.stream}, {"From", le16(TYPE_TEXT) + "Bob Stone"}});
            WYDocument source;
            ASSERT_EQ(db_.GetDocument(stored.GetNoteID(), &source), 0UL);
            ASSERT_EQ(source.Open(0), 0UL);
            WYMailMessage message;
            const unsigned long composed =
                reply ? source.CreateReplyMessage(&message, reply) : source.CreateForwardMessage(&message);
            EXPECT_EQ(composed, shape.refused);
            if (composed) continue;
            ASSERT_EQ(message.Save(0), 0UL);
            const NOTEID id = message.GetNoteID();
            message = WYMailMessage();
            WYNote again = reopened(id);
            unsigned long status = 0;
            const std::string text = textOf(bodyItem(again), &status);
            EXPECT_EQ(status, 0UL);
            EXPECT_NE(text.find(shape.kept), std::string::npos) << text;
            EXPECT_EQ(text.find("after"), std::string::npos) << text;
        }
    }
}
