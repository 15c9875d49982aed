// Deleting rich text: ranges between two cursors and counts of positions checked against the
// records written back and where the cursors end, single objects, refused deletions, the
// paragraph definitions kept for text after a range, and links whose link-table entries go
// with the deleted text while the links of the note follow their entries.
#include "rtfixture.h"

using namespace rt;

namespace {

class DeleteTest : public RichTextTest {
protected:
    // A note record holding a rich-text item "Body" of the records and a link table of n
    // entries (entry i filled with byte i + 1), and the rich text over its item, loaded.
    WYRichTextBody* inNoteWithLinks(const std::string& stream, unsigned n, WYNote* note, const char* table = "$Links") {
        std::string links = le16(7) + le16(n);
        for (unsigned i = 0; i < n; ++i) links += std::string(40, char(i + 1));
        *note = noteWith({{"Body", le16(1) + stream}, {table, links}});
        return richTextOf(*note);
    }
    // The first byte of each entry of the note's link table (none: the table is gone).
    static std::string tableOf(WYRichTextBody* body) {
        WYLinks links;
        if (body->GetLinkTable(&links)) return "none";
        std::string out;
        for (unsigned long i = 0; i < links.GetCount(); ++i) {
            const NOTELINK entry = links[i];
            out += char('0' + reinterpret_cast<const unsigned char*>(&entry)[0]);
        }
        return out;
    }
};

}  // namespace

TEST_F(DeleteTest, DeletingRangesAndCounts) {
    const std::string twoParagraphs = reference(1) + run("ab") + mark() + reference(1) + run("cd");
    struct Case {
        const char* name;
        std::string stream;
        std::size_t startChild;
        unsigned long startOffset;
        int startAfter;
        std::size_t endChild;  // unused with a count
        unsigned long endOffset;
        int endAfter;
        unsigned long count;   // 0: delete between the cursors
        std::string expected;
        std::pair<std::string, unsigned long> cursor;
    };
    const std::vector<Case> cases = {
        // The run is split at both ends; the characters on both sides stay in two runs.
        {"PartOfOneRun", reference(1) + run("abcdef"), 1, 2, FALSE, 1, 4, TRUE, 0,
         reference(1) + written("a") + run("ef"), {"ef", 1}},
        {"ACount", reference(1) + run("abcdef"), 1, 2, FALSE, 0, 0, FALSE, 3, reference(1) + written("a") + run("ef"),
         {"ef", 1}},
        {"AcrossAParagraphMark", twoParagraphs, 1, 2, FALSE, 4, 1, TRUE, 0, reference(1) + written("a") + written("d"),
         {"d", 1}},
        // What ends right before a paragraph mark leaves its reference an empty run.
        {"EndsBeforeAMark", twoParagraphs + mark() + reference(1) + run("ef"), 4, 1, FALSE, 4, 2, TRUE, 0,
         twoParagraphs.substr(0, twoParagraphs.size() - run("cd").size()) + run("") + mark() + reference(1) +
             run("ef"),
         {"", 1}},
        // A range from the start takes the leading reference with it.
        {"FromTheStart", twoParagraphs, 1, 1, FALSE, 1, 2, TRUE, 0, mark() + reference(1) + run("cd"), {"cd", 1}},
        // Deleting everything leaves a new paragraph reference and an empty run.
        {"Everything", twoParagraphs, 1, 1, FALSE, 4, 2, TRUE, 0, reference(2) + run(""), {"", 1}},
        {"EverythingByCount", twoParagraphs, 1, 1, FALSE, 0, 0, FALSE, 5, reference(2) + run(""), {"", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichTextBody* body = parsed(c.stream);
        WYRTContainer t = top(body);
        const std::vector<WYRTObject> kids = children(t);
        WYRTCursor start = cursorAt(kids.at(c.startChild), c.startOffset, c.startAfter);
        WYRTCursor end;
        if (c.count) {
            ASSERT_EQ(t.Delete(&start, c.count), 0UL);
            end = start;
        } else {
            end = cursorAt(kids.at(c.endChild), c.endOffset, c.endAfter);
            ASSERT_EQ(t.Delete(&start, &end), 0UL);
        }
        EXPECT_EQ(writeBack(body), c.expected);
        EXPECT_EQ(placeOf(start), c.cursor);
        EXPECT_EQ(placeOf(end), c.cursor);
    }
}

TEST_F(DeleteTest, PositionsFollowTheTextAroundADeletion) {
    WYRichTextBody* body = parsed(reference(1) + run("abcdef") + mark() + reference(1) + run("gh"));
    WYRTContainer t = top(body);
    const std::vector<WYRTObject> kids = children(t);
    auto* first = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(kids[1]));
    const WYRTObject onA = wy::RTAccess::Char(first, 1);
    const WYRTObject onF = wy::RTAccess::Char(first, 6);
    const WYRTObject onG = wy::RTAccess::Char(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(kids[4])), 1);
    WYRTCursor start = cursorAt(kids[1], 3, FALSE);
    ASSERT_EQ(t.Delete(&start, 2UL), 0UL);
    EXPECT_EQ(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(onA))->GetTextBytes(), "ab");
    EXPECT_EQ(onA.GetOffset(), 1UL);
    EXPECT_EQ(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(onF))->GetTextBytes(), "ef");
    EXPECT_EQ(onF.GetOffset(), 2UL);
    EXPECT_EQ(onG.GetOffset(), 1UL);
    EXPECT_EQ(onG.IsValid(), TRUE);
}

TEST_F(DeleteTest, RefusedDeletionsChangeNothing) {
    const std::string stream = reference(1) + run("abc");
    WYRichTextBody* body = parsed(stream);
    WYRTContainer t = top(body);
    const WYRTObject run1 = children(t).at(1);
    WYRTCursor a = cursorAt(run1, 2, FALSE);
    WYRTCursor b = cursorAt(run1, 2, FALSE);
    EXPECT_EQ(t.Delete(&a, &b), WYERR_RT_SELECTION_INVALID);
    EXPECT_EQ(t.Delete(&a, 3UL), WYERR_OUT_OF_RANGE);
    WYRichTextBody* other = parsed(reference(1) + run("xyz"));
    WYRTCursor elsewhere = cursorAt(children(top(other)).at(1), 1, FALSE);
    EXPECT_EQ(t.Delete(&elsewhere, &b), WYERR_RT_CURSOR_INVALID);
    EXPECT_EQ(t.Delete(&a, &elsewhere), WYERR_RT_CURSOR_INVALID);
    WYRTObject foreign = children(top(other)).at(1);
    EXPECT_EQ(t.Delete(&foreign), WYERR_RT_NOT_MEMBER);
    EXPECT_FALSE(foreign.IsNull());
    EXPECT_EQ(writeBack(body), stream);
    EXPECT_EQ(writeBack(other), reference(1) + run("xyz"));
    {
        ThrowAll all;
        EXPECT_EQ(thrown([&] { t.Delete(&a, &b); }), WYERR_RT_SELECTION_INVALID);
    }
}

TEST_F(DeleteTest, DeletingSingleObjects) {
    struct Case {
        const char* name;
        std::string stream;
        std::size_t child;
        std::string expected;
    };
    const std::string attachment = hotspotBegin(0xFFAD, 4, 0) + hotspotEnd();
    const std::vector<Case> cases = {
        {"ARun", reference(1) + run("ab") + run("cd"), 2, reference(1) + run("ab")},
        // An attachment goes at once, with its records.
        {"AnAttachment", reference(1) + run("ab") + attachment + run("cd"), 2, reference(1) + run("ab") + run("cd")},
        // A table goes with the paragraph records before and after it.
        {"ATable", reference(1) + run("ab") + mark() + tableBegin() + cell(0, 0) + mark() + run("in") + tableEnd() +
                       mark() + reference(1) + run("cd"),
         3, reference(1) + run("ab") + reference(1) + run("cd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichTextBody* body = parsed(c.stream);
        WYRTContainer t = top(body);
        WYRTObject object = children(t).at(c.child);
        ASSERT_EQ(t.Delete(&object), 0UL);
        EXPECT_TRUE(object.IsNull());
        EXPECT_EQ(writeBack(body), c.expected);
    }
}

TEST_F(DeleteTest, DefinitionsStillNeededMoveBehindTheRange) {
    // Definition 5 lies inside the deleted range; the reference after the range still uses it.
    const std::string stream = reference(1) + run("ab") + mark() + definition(5) + reference(5) + run("cd") + mark() +
                               reference(5) + run("ef");
    WYRichTextBody* body = parsed(stream);
    WYRTContainer t = top(body);
    const std::vector<WYRTObject> kids = children(t);
    WYRTCursor start = cursorAt(kids[1], 2, FALSE);
    WYRTCursor end = cursorAt(kids[5], 2, TRUE);
    ASSERT_EQ(t.Delete(&start, &end), 0UL);
    EXPECT_EQ(writeBack(body), reference(1) + written("a") + mark() + definition(5) + reference(5) + run("ef"));
}

TEST_F(DeleteTest, DeletedLinksLeaveTheLinkTable) {
    // Links to entries 0 to 4, a link hotspot on entry 3 and an inline link.
    const std::string stream = reference(1) + run("a") + indexedLink(0) + run("b") + indexedLink(1) + run("c") +
                               indexedLink(2) + run("d") + hotspotBegin(0xFFAD, 11, 0) + indexedLink(3) + run("hot") +
                               hotspotEnd() + run("e") + indexedLink(4) + link(false, true) + run("f");
    WYNote note;
    WYRichTextBody* body = inNoteWithLinks(stream, 5, &note);
    WYRTContainer t = top(body);
    const std::vector<WYRTObject> kids = children(t);
    // Delete from "b" to "c": the link to entry 1 goes, the later ones move down.
    WYRTCursor start = cursorAt(kids[3], 1, FALSE);
    WYRTCursor end = cursorAt(kids[5], 1, TRUE);
    ASSERT_EQ(t.Delete(&start, &end), 0UL);
    EXPECT_EQ(tableOf(body), "1345");
    EXPECT_EQ(writeBack(body), reference(1) + run("a") + indexedLink(0) + indexedLink(1) + run("d") +
                                   hotspotBegin(0xFFAD, 11, 0) + indexedLink(2) + run("hot") + hotspotEnd() +
                                   run("e") + indexedLink(3) + link(false, true) + run("f"));

    // Deleting the link hotspot alone removes entry 2 (the hotspot's); the rest follow.
    WYRTObject hotspot = children(t).at(5);
    ASSERT_EQ(hotspot.GetType(), WYRTTYPE_LINK_HOTSPOT);
    ASSERT_EQ(t.Delete(&hotspot), 0UL);
    EXPECT_EQ(tableOf(body), "135");
    EXPECT_EQ(writeBack(body), reference(1) + run("a") + indexedLink(0) + indexedLink(1) + run("d") +
                                   run("e") + indexedLink(2) + link(false, true) + run("f"));
}

TEST_F(DeleteTest, TheLastEntriesTakeTheTableWithThem) {
    const std::string stream = reference(1) + run("a") + indexedLink(0) + run("b");
    WYNote note;
    WYRichTextBody* body = inNoteWithLinks(stream, 1, &note);
    WYRTContainer t = top(body);
    WYRTObject link = children(t).at(2);
    ASSERT_EQ(t.Delete(&link), 0UL);
    EXPECT_EQ(tableOf(body), "none");
    EXPECT_FALSE(note.HasItem(WYString("$Links")));
    EXPECT_EQ(writeBack(body), reference(1) + run("a") + run("b"));
}

// An inline link (id 0) names no entry: deleting the text that holds entry 0, one of two entries
// or the last one, leaves the note's inline links and link hotspots around inline links alone.
TEST_F(DeleteTest, InlineLinksAreNoTableEntries) {
    const std::string inlineHotspot = hotspotBegin(0xFFAD, 11, 0) + link(false, true) + run("hot") + hotspotEnd();
    const struct {
        const char* name;
        unsigned entries;
        std::string other;     // the second item before the deletion
        std::string followed;  // and after it
        std::string table;
    } cases[] = {
        {"OneOfTwo", 2, reference(1) + indexedLink(1) + link(false, true) + run("x") + inlineHotspot,
         reference(1) + indexedLink(0) + link(false, true) + run("x") + inlineHotspot, "2"},
        {"TheLastEntry", 1, reference(1) + link(false, true) + run("x") + inlineHotspot,
         reference(1) + link(false, true) + run("x") + inlineHotspot, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string links = le16(7) + le16(c.entries);
        for (unsigned i = 0; i < c.entries; ++i) links += std::string(40, char(i + 1));
        WYNote note = noteWith({{"Body", le16(1) + reference(1) + run("a") + indexedLink(0) + run("b")},
                                {"Body2", le16(1) + c.other},
                                {"$Links", links}});
        WYRichText body = bodyItem(note);
        WYRichText second;
        ASSERT_EQ(note.GetItem(WYString("Body2"), &second), 0UL);
        ASSERT_EQ(body.GetRichTextBody()->EnsureLoaded(), 0UL);
        WYRTContainer t = top(body.GetRichTextBody());
        WYRTObject held = children(t).at(2);
        ASSERT_TRUE(held.IsType(WYRTTYPE_LINK));
        ASSERT_EQ(t.Delete(&held), 0UL);
        EXPECT_EQ(tableOf(body.GetRichTextBody()), c.table);
        EXPECT_EQ(writeBack(second.GetRichTextBody()), c.followed);
    }

    // Deleting an inline link takes no entry with it.
    WYNote note;
    WYRichTextBody* body =
        inNoteWithLinks(reference(1) + run("a") + link(false, true) + run("b") + indexedLink(0), 1, &note);
    WYRTContainer t = top(body);
    WYRTObject inlineLink = children(t).at(2);
    ASSERT_EQ(t.Delete(&inlineLink), 0UL);
    EXPECT_EQ(tableOf(body), "1");
    EXPECT_EQ(writeBack(body), reference(1) + run("a") + run("b") + indexedLink(0));
}

TEST_F(DeleteTest, LinkHotspotsOfDeletedIdsBecomePlainText) {
    // The hotspot's entry goes with a link elsewhere that names the same entry.
    const std::string stream = reference(1) + run("a") + indexedLink(1) + run("b") + hotspotBegin(0xFFAD, 11, 0) +
                               indexedLink(1) + run("hot") + hotspotEnd() + indexedLink(2) + run("c");
    WYNote note;
    WYRichTextBody* body = inNoteWithLinks(stream, 3, &note);
    WYRTContainer t = top(body);
    WYRTObject link = children(t).at(2);
    ASSERT_EQ(t.Delete(&link), 0UL);
    EXPECT_EQ(tableOf(body), "13");
    EXPECT_EQ(writeBack(body), reference(1) + run("a") + run("b") + run("hot") + indexedLink(1) + run("c"));
}

TEST_F(DeleteTest, AFailureHalfWayLeavesTheTreeAndTheTableAsTheyWere) {
    // The range holds a link (its entry goes, the later link moves down) and a definition that
    // the reference after the range still uses (it moves there).
    const std::string stream = reference(1) + run("a") + indexedLink(0) + run("c") + definition(5) + indexedLink(1) +
                               run("d") + indexedLink(2) + mark() + reference(5) + run("e");
    // The new table value is the deletion's engine memory: it fails after every tree change.
    int failures = 0;
    bool completed = false;
    for (uint32_t nth = 1; nth < 80 && !completed; ++nth) {
        SCOPED_TRACE(nth);
        WYNote note;
        WYRichTextBody* body = inNoteWithLinks(stream, 3, &note);
        WYRTContainer t = top(body);
        const std::vector<WYRTObject> kids = children(t);
        WYRTCursor start = cursorAt(kids[3], 1, FALSE);
        WYRTCursor end = cursorAt(kids[6], 1, TRUE);
        const WYRTObject onE =
            wy::RTAccess::Char(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(kids[10])), 1);
        EngTestFailCall("EngMemAlloc", nth, ERR_MEMORY);
        const unsigned long status = t.Delete(&start, &end);
        EngTestClearFailures();
        if (status == 0) {
            completed = true;
            EXPECT_EQ(writeBack(body), reference(1) + run("a") + indexedLink(0) + indexedLink(1) + mark() +
                                           definition(5) + reference(5) + run("e"));
            EXPECT_EQ(tableOf(body), "13");
            continue;
        }
        ++failures;
        EXPECT_EQ(writeBack(body), stream);
        EXPECT_EQ(tableOf(body), "123");
        EXPECT_EQ(onE.GetOffset(), 1UL);
        EXPECT_EQ(children(t).size(), kids.size());
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
}
