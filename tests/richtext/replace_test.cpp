// An item replaced by a new, empty one of its name (CreateItem with the option to replace the
// existing): the handle holds only what is given to it after, and the save stores only that,
// whatever the session opened before (nothing, this document, another one; read or not), for
// rich text and the typed list items.
#include "rtfixture.h"

namespace {

enum class Before { Nothing, ThisDocument, AnotherDocument };
enum class Kind { RichText, RichTextCopy, Text, Numbers };

struct ReplaceCase {
    Before before;
    bool read;
    Kind kind;
};

std::string caseName(const ::testing::TestParamInfo<ReplaceCase>& info) {
    static const char* const befores[] = {"Nothing", "ThisDocument", "AnotherDocument"};
    static const char* const kinds[] = {"RichText", "RichTextCopy", "Text", "Numbers"};
    const ReplaceCase& c = info.param;
    return std::string(kinds[int(c.kind)]) + "After" + befores[int(c.before)] + (c.read ? "Read" : "");
}

class ReplaceItemTest : public RichTextTest, public ::testing::WithParamInterface<ReplaceCase> {
protected:
    // A saved document whose "Body" holds the old value; its note ID.
    NOTEID saved(Kind kind, std::string* value = nullptr) {
        WYDocument doc;
        EXPECT_EQ(db_.CreateDocument(&doc, WYString("Memo")), 0UL);
        const std::string given = give(doc, kind, "Old.");
        if (value) *value = given;
        EXPECT_EQ(doc.Save(0), 0UL);
        return doc.GetNoteID();
    }

    // Binds a new item of the kind (replacing the items of the name): an empty one given the
    // value, or a copy of a rich text that starts with it. What the handle then holds.
    std::string give(WYNote& note, Kind kind, const std::string& value) {
        const WYString text(value.c_str());
        switch (kind) {
        case Kind::RichText:
            return made<WYRichText>(note, [&](WYRichText& body) { return body.Append(text); });
        case Kind::RichTextCopy: {
            // The rich text of another document, long enough for two items.
            WYDocument from;
            EXPECT_EQ(db_.CreateDocument(&from, WYString("Memo")), 0UL);
            made<WYRichText>(from, [&](WYRichText& source) {
                unsigned long status = source.Append(text);
                for (int i = 0; i < 50 && !status; ++i)
                    status = source.Append(WYString(std::string(1000, char('a' + i % 26)).c_str()), 1);
                return status;
            });
            WYRichText source;
            EXPECT_EQ(from.GetItem(WYString("Body"), &source), 0UL);
            WYRichText body;
            EXPECT_EQ(note.CreateItem(WYString("Body"), source, 0, WYITEMOPTION_REPLACE_EXISTING, &body), 0UL);
            return valueOf(body);
        }
        case Kind::Text:
            return made<WYText>(note, [&](WYText& body) { return body.Append(text); });
        case Kind::Numbers:
            return made<WYNumbers>(note, [&](WYNumbers& body) { return body.Insert(0, double(value.size())); });
        }
        return "";
    }

    // A new, empty "Body" of the handle's kind that replaces the items of the name, filled; what
    // the handle then holds.
    template <class Handle, class Fill>
    static std::string made(WYNote& note, Fill fill) {
        Handle body;
        EXPECT_EQ(note.CreateItem(WYString("Body"), &body, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
        EXPECT_EQ(fill(body), 0UL);
        return valueOf(body);
    }

    // The value of the item "Body" of the open note record, read through the kind's handle.
    static std::string read(WYNote& note, Kind kind) {
        switch (kind) {
        case Kind::RichText:
        case Kind::RichTextCopy:
            return readAs<WYRichText>(note);
        case Kind::Text:
            return readAs<WYText>(note);
        case Kind::Numbers:
            return readAs<WYNumbers>(note);
        }
        return "";
    }
    template <class Handle>
    static std::string readAs(WYNote& note) {
        Handle body;
        EXPECT_EQ(note.GetItem(WYString("Body"), &body), 0UL);
        return valueOf(body);
    }

    // The same of the stored note record, opened on its own.
    std::string read(NOTEID id, Kind kind) {
        WYDocument doc;
        EXPECT_EQ(db_.GetDocument(id, &doc), 0UL);
        EXPECT_EQ(doc.Open(0), 0UL);
        return read(doc, kind);
    }

    static std::string valueOf(const WYRichText& body) {
        WYString s;
        EXPECT_EQ(body.GetText(&s), 0UL);
        return std::string(s.GetBuf(), s.GetBufLength());
    }
    static std::string valueOf(const WYText& body) {
        std::string out;
        for (unsigned long i = 0; i < body.GetCount(); ++i) {
            const WYString s = body[i];
            out.append(s.GetBuf(), s.GetBufLength());
        }
        return out;
    }
    static std::string valueOf(const WYNumbers& body) {
        std::string out;
        for (unsigned long i = 0; i < body.GetCount(); ++i) out += std::to_string(long(double(body[i])));
        return out;
    }

    // How many "Body" items the open note record holds (through the engine).
    static unsigned storedItemCount(const WYNote& note) {
        const NOTEHANDLE h = noteBody(note)->GetNoteHandle();
        unsigned count = 0;
        BLOCKID item = {0, 0};
        for (STATUS s = EngItemFind(h, "Body", 4, &item, nullptr, nullptr, nullptr); s == NOERROR;
             s = EngItemFindNext(h, item, "Body", 4, &item, nullptr, nullptr, nullptr))
            ++count;
        return count;
    }
};

}  // namespace

TEST_P(ReplaceItemTest, ANewItemReplacesTheOld) {
    const ReplaceCase& c = GetParam();
    std::string old;
    const NOTEID id = saved(c.kind, &old);
    const NOTEID other = saved(c.kind);
    if (c.before != Before::Nothing) {
        WYDocument earlier;
        ASSERT_EQ(db_.GetDocument(c.before == Before::ThisDocument ? id : other, &earlier), 0UL);
        ASSERT_EQ(earlier.Open(0), 0UL);
        if (c.read) EXPECT_TRUE(read(earlier, c.kind) == old);
        ASSERT_EQ(earlier.Close(), 0UL);
    }
    std::string given;
    unsigned items = 0;
    {
        WYDocument doc;
        ASSERT_EQ(db_.GetDocument(id, &doc), 0UL);
        ASSERT_EQ(doc.Open(0), 0UL);
        given = give(doc, c.kind, "New text.");
        // The handle holds what it was given, nothing of the old value.
        EXPECT_EQ(given.substr(0, 9), c.kind == Kind::Numbers ? "9" : "New text.");
        ASSERT_EQ(doc.Save(0), 0UL);
        items = storedItemCount(doc);
        ASSERT_EQ(doc.Close(), 0UL);
    }
    EXPECT_TRUE(read(id, c.kind) == given) << "stored: " << read(id, c.kind).substr(0, 20);
    // One item, or the copy's two segments.
    EXPECT_EQ(items, c.kind == Kind::RichTextCopy ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Replace, ReplaceItemTest,
                         ::testing::ValuesIn([] {
                             std::vector<ReplaceCase> cases;
                             for (Kind kind : {Kind::RichText, Kind::RichTextCopy, Kind::Text, Kind::Numbers}) {
                                 cases.push_back({Before::Nothing, false, kind});
                                 for (Before before : {Before::ThisDocument, Before::AnotherDocument})
                                     for (bool read : {false, true}) cases.push_back({before, read, kind});
                             }
                             return cases;
                         }()),
                         caseName);
