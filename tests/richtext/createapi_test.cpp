// Objects made in place through the public handles: the rich-text item and the container
// handle reach the same creation calls, the objects survive a save of their note, and handles
// without a body or constructors that refuse leave nothing behind.
#include "rtfixture.h"

#include "wyrtbtn.h"
#include "wyrthot.h"
#include "wyrtlink.h"
#include "wyrtsubf.h"
#include "wyrttabl.h"

#include <cstring>
#include <functional>

using namespace rt;

namespace {

class CreateApiTest : public RichTextTest {
protected:
    // Leaves out text runs and paragraph references, because an insertion may split a run or add
    // references; what remains is the order of the made objects and the paragraph marks around
    // them.
    static std::vector<WYRTTYPE> topTypes(const WYRichText& text) {
        std::vector<WYRTTYPE> out;
        for (const WYRTObject& o : children(top(text.GetRichTextBody())))
            if (!o.IsType(WYRTTYPE_PAB_REFERENCE) && !o.IsType(WYRTTYPE_STYLIZED_TEXT)) out.push_back(o.GetType());
        return out;
    }
};

}  // namespace

TEST_F(CreateApiTest, ObjectsMadeThroughTheItemSurviveASave) {
    WYNote note = noteWith({{"Body", le16(1) + reference(1) + run("abcd")}});
    const NOTEID id = note.GetNoteID();
    const TIMEDATE replica = *db_.GetReplicaID();
    // View and document get different ids (7 and 9), so a link that mixed them up would fail the
    // comparison of the document id after the reopening.
    UNIVERSALNOTEID view{};
    view.File.Innards[0] = 7;
    UNIVERSALNOTEID document{};
    document.File.Innards[0] = 9;
    {
        WYRichText text = bodyItem(note);
        WYRTCursor cursor;
        ASSERT_EQ(text.GetCursor(&cursor), 0UL);
        // The cursor now stands before 'a'. Each insertion below leaves it behind the new object,
        // so the database link, the document link and the anchor end up in the order of the calls.
        ASSERT_EQ(cursor.GotoFirst(WYRTTYPE_STYLIZED_TEXT), 0UL);
        WYDatabaseLink dbLink;
        ASSERT_EQ(text.CreateDatabaseLink(db_, &cursor, &dbLink), 0UL);
        WYDocumentLink docLink;
        ASSERT_EQ(text.CreateDocumentLink(replica, &view, &document, WYString("to the doc"), &session_, &cursor,
                                          &docLink),
                  0UL);
        WYAnchorLocation place;
        ASSERT_EQ(text.CreateAnchorLocation(WYString("here"), &cursor, &place), 0UL);
        // Without a cursor the table goes to the end of the text. It brings a paragraph mark on
        // either side, which is why the list of types below has one before and one after it.
        ASSERT_EQ(text.CreateTable(1, 1, nullptr, nullptr), 0UL);
        // The results refer to the objects now in the rich text.
        std::vector<WYRTObject> kids = children(top(text.GetRichTextBody()));
        // Compares the bodies, not the handles: a result must refer to the very object in the
        // tree, and an equal copy would not do.
        auto in = [&](const WYRTObject& made) {
            for (const WYRTObject& o : kids)
                if (wy::RTAccess::Body(o) == wy::RTAccess::Body(made)) return true;
            return false;
        };
        EXPECT_TRUE(in(dbLink));
        EXPECT_TRUE(in(docLink));
        EXPECT_TRUE(in(place));
        ASSERT_EQ(note.Save(0), 0UL);
    }
    // The block above has already dropped the text, the cursor and the results. With the note's
    // handle gone too, the checks below look at what the save stored and not at objects still held
    // here.
    note = WYNote();
    WYNote again = reopened(id);
    WYRichText text = bodyItem(again);
    WYRTCursor probe;
    ASSERT_EQ(text.GetCursor(&probe), 0UL);  // loads the item
    EXPECT_EQ(topTypes(text), (std::vector<WYRTTYPE>{WYRTTYPE_DATABASE_LINK, WYRTTYPE_DOCUMENT_LINK,
                                                     WYRTTYPE_ANCHOR_LOCATION, WYRTTYPE_NEW_PARAGRAPH,
                                                     WYRTTYPE_TABLE, WYRTTYPE_NEW_PARAGRAPH}));
    std::vector<WYRTObject> kids = children(top(text.GetRichTextBody()));
    for (const WYRTObject& o : kids) {
        if (o.IsType(WYRTTYPE_DOCUMENT_LINK)) {
            // A typed handle made from the generic object reads the link's own fields; the ids are
            // compared byte for byte with the locals they were made from.
            const WYDocumentLink link(o);
            EXPECT_EQ(std::memcmp(link.GetLinkedDatabaseReplicaID(), &replica, sizeof replica), 0);
            EXPECT_EQ(std::memcmp(link.GetLinkedDocumentUniversalID(), &document, sizeof document), 0);
            EXPECT_EQ(std::string(link.GetDescription().GetBuf()), "to the doc");
        } else if (o.IsType(WYRTTYPE_ANCHOR_LOCATION)) {
            EXPECT_EQ(std::string(WYAnchorLocation(o).GetAnchorText().GetBuf()), "here");
        }
    }
    WYString plain;
    ASSERT_EQ(text.GetText(&plain), 0UL);
    // The links and the anchor stand before 'a' but put no text in front of it. Only the first
    // four characters are compared, since the table at the end may add some of its own.
    EXPECT_EQ(std::string(plain.GetBuf(), plain.GetBufLength()).substr(0, 4), "abcd");
}

TEST_F(CreateApiTest, TheContainerHandleForwardsAndEmptyHandlesRefuse) {
    WYRichTextBody* body = parsed(reference(1) + run("abcdef"));
    WYRTContainer container = top(body);
    WYRTCursor from;
    WYRTCursor to;
    ASSERT_EQ(container.GetCursor(&from), 0UL);
    ASSERT_EQ(from.GotoFirst(WYRTTYPE_STYLIZED_TEXT), 0UL);
    ASSERT_EQ(container.GetCursor(&to), 0UL);
    // Stops before 'e', and the end of a range is exclusive: from before 'a' to before 'e' the
    // popup takes in "abcd" and leaves "ef" outside.
    ASSERT_EQ(to.GotoFirst(WYString("ef")), 0UL);
    WYTextPopup popup;
    ASSERT_EQ(container.CreateTextPopup(WYString("tip"), &from, &to, &popup), 0UL);
    ASSERT_FALSE(popup.IsNull());
    WYString inside;
    ASSERT_EQ(popup.GetText(&inside), 0UL);
    EXPECT_EQ(std::string(inside.GetBuf(), inside.GetBufLength()), "abcd");
    WYTable table;
    // One row and two columns, so swapped arguments would show as a column count of 1.
    ASSERT_EQ(container.CreateTable(1, 2, nullptr, &table), 0UL);
    EXPECT_EQ(table.GetColumnCount(), 2UL);

    // No body: the handles refuse, whatever the call.
    WYRichText none;
    WYRTContainer empty;
    WYRTCursor c;
    WYTable t;
    // The cursor has no body either, yet the answer is about the handle: a missing rich text is
    // reported before the cursor is looked at. With a body present, an unset cursor gives
    // WYERR_RT_CURSOR_INVALID, as the BadCursor case in the next test has it.
    EXPECT_EQ(none.CreateTable(1, 1, &c, &t), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.CreateAnchorLocation(WYString("x"), nullptr, nullptr), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.CreateStringSection(WYString("t"), &c, &c), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(empty.CreateButton(WYString("b"), WYFormula("1"), nullptr, nullptr), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(empty.CreateURLLink(WYString("u"), &c, &c, nullptr), WYERR_OBJECT_NOT_INITIALIZED);
    // A refused creation must not give the handle a body or fill the result.
    EXPECT_TRUE(none.IsNull());
    EXPECT_TRUE(t.IsNull());
}

TEST_F(CreateApiTest, RefusedObjectsLeaveTheTextAsItWas) {
    WYRichTextBody* body = parsed(reference(1) + run("abc"));
    const std::string before = writeBack(body);
    WYRichText text(body);
    WYAnchorLocation place;
    WYRTComputedSubform sub;
    struct Case {
        const char* name;
        // The calls run in the loop, not while the table is built, so the tree is compared with
        // its former bytes after each one. The cases share the result handles, which therefore
        // have to stay null through all of them.
        std::function<unsigned long()> call;
        unsigned long status;
    } cases[] = {
        {"AnchorWithoutName", [&] { return text.CreateAnchorLocation(WYString(), nullptr, &place); }, 0xC0000025UL},
        {"SubformWithoutFormula", [&] { return text.CreateRTComputedSubform(WYFormula(), nullptr, &sub); },
         0xC0000017UL},
        {"BadCursor", [&] {
             WYRTCursor unset;
             return text.CreateAnchorLocation(WYString("x"), &unset, &place);
         },
         WYERR_RT_CURSOR_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.status);
        EXPECT_TRUE(place.IsNull());
        EXPECT_TRUE(sub.IsNull());
        EXPECT_EQ(writeBack(body), before);
    }
}
