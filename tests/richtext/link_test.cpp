// Links in rich text: the RT type a record gives, the texts of the tail (long, short and
// unterminated ones), the handles' accepted kinds, targets found by replica and universal ID
// (and gone ones reported), links following their rich text between notes, renumbering, and
// anchor locations with the lookup of the one an anchor link names.
#include "rtfixture.h"
#include "rtlink.h"
#include "wyview.h"

using namespace rt;

namespace {

// The cast is unchecked, so an object passed here must already be known to be a link: picked by
// type, or placed in the stream as one.
WYRTLinkBody* linkBody(const WYRTObject& o) { return static_cast<WYRTLinkBody*>(wy::RTAccess::Body(o)); }

std::string linkText(const WYString& s) { return wytest::bytesOf(s); }

// The helpers put streams into real notes because a link in table form holds just an index. Its
// ids stand in the note's "$Links" item, which a rich text parsed on its own does not have.
class LinkTest : public RichTextTest {
protected:
    // A note holding the stream as "Body" (and a link table of the entries when given); its
    // loaded rich text.
    WYRichTextBody* inNote(const std::string& stream, const std::vector<NOTELINK>& entries, WYNote* note) {
        // An item value opens with its two-byte type word, so the stream follows le16(1) here, and
        // the table below follows a type word of its own.
        std::vector<std::pair<std::string, std::string>> items{{"Body", le16(1) + stream}};
        if (!entries.empty()) {
            // After the type word come a 16-bit count and the entries as raw memory images, so two
            // entries take 4 + 2 * sizeof(NOTELINK) bytes. With no entries the item is left out
            // altogether, which gives a test a note without a table.
            std::string table = le16(7) + le16(unsigned(entries.size()));
            for (const NOTELINK& e : entries) table += std::string(reinterpret_cast<const char*>(&e), sizeof e);
            items.push_back({"$Links", table});
        }
        *note = noteWith(items);
        return richTextOf(*note);
    }

    // IsType also matches a general kind: asked for WYRTTYPE_LINK it finds a link whose GetType is
    // WYRTTYPE_DATABASE_LINK. The search covers the direct children of the top container and does
    // not go down into nested ones.
    static std::vector<WYRTObject> ofType(WYRichTextBody* body, WYRTTYPE type) {
        std::vector<WYRTObject> out;
        for (const WYRTObject& o : children(top(body)))
            if (o.IsType(type)) out.push_back(o);
        return out;
    }

    // Every byte of an entry is the fill value, so entries with different fills differ in all
    // their ids and one memcmp tells which entry was copied.
    static NOTELINK entry(char fill) {
        NOTELINK e{};
        std::memset(&e, fill, sizeof e);
        return e;
    }

    TIMEDATE replica() { return *db_.GetReplicaID(); }
};

}  // namespace

// The kind follows from what the record carries: neither id makes a database link, a view id a
// view link, a document id as well a document link, and anchor text on top of both an anchor link.
// Each stream must also come back byte for byte, so reading a link may not change its record.
TEST_F(LinkTest, TheRecordGivesTheKindOfLink) {
    struct Case {
        std::string record;
        WYRTTYPE type;
    } cases[] = {{link(false, false), WYRTTYPE_DATABASE_LINK},
                 {link(true, false), WYRTTYPE_VIEW_LINK},
                 {link(true, true), WYRTTYPE_DOCUMENT_LINK},
                 {link(true, true, "here"), WYRTTYPE_ANCHOR_LINK},
                 {anchor("here"), WYRTTYPE_ANCHOR_LOCATION}};
    for (const Case& c : cases) {
        // The reference and the run come first, so the record under test is the last child, which
        // back() picks.
        const std::string stream = reference(1) + run("x") + c.record;
        WYRichTextBody* body = parsed(stream);
        EXPECT_EQ(children(top(body)).back().GetType(), c.type);
        EXPECT_EQ(writeBack(body), stream);
    }
}

TEST_F(LinkTest, TailTextsLongShortAndUnterminated) {
    const std::string longText(300, 'd');
    const UNIVERSALNOTEID view{{1, 2}, {3, 4}};
    const UNIVERSALNOTEID doc{{5, 6}, {7, 8}};
    WYAnchorLink link(replica(), &view, &doc, WYString(longText.c_str()), WYString("here"), &session_);
    // The texts lie one after the other behind the fixed part: description, server hint, anchor
    // text, each with its zero byte. The hint is empty here but still takes its zero byte, which
    // is why the size counts three for two texts: 44 + 300 + 4 + 3 = 351, and the pad byte makes
    // 352.
    EXPECT_EQ(link.GetType(), WYRTTYPE_ANCHOR_LINK);
    // 44 fixed bytes, the texts and their three zero bytes, one pad byte.
    EXPECT_EQ(link.GetSize(), 44UL + 300 + 4 + 3 + 1);
    EXPECT_EQ(linkText(link.GetDescription()), longText);
    WYString hint;
    // A link without a hint answers with this status, not with 0 and an empty string.
    EXPECT_EQ(link.GetLinkedServerHint(&hint), 0xD00000FAUL);
    // The new description has 45 characters in place of 300, so the anchor text behind it has to
    // move. Reading "here" afterwards shows that it moved whole; the longer "there" then must
    // leave the description alone.
    ASSERT_EQ(link.SetDescription(WYString("a longer description than before? no, shorter")), 0UL);
    EXPECT_EQ(linkText(link.GetAnchorText()), "here");
    ASSERT_EQ(link.SetAnchorText(WYString("there")), 0UL);
    EXPECT_EQ(linkText(link.GetAnchorText()), "there");
    EXPECT_EQ(linkText(link.GetDescription()), "a longer description than before? no, shorter");

    // Stored tails: only a description, and a description without its zero byte.
    const std::string fixed = std::string(8, '\x01') + zeros(32);
    // The zero byte is added as a string of its own because a literal "only\0" would end at the
    // zero when converted. The 12 characters of "unterminated" after 40 bytes give an even length,
    // so no pad byte can pass for the missing end: the text has to stop where the record stops.
    // The last case has no tail at all.
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{{"only" + std::string(1, '\0'), "only"},
                                                                          {"unterminated", "unterminated"},
                                                                          {"", ""}}) {
        WYRichTextBody* body = parsed(reference(1) + run("x") + record(0xFF92, fixed + c.first));
        const WYDatabaseLink parsedLink(children(top(body)).back());
        EXPECT_EQ(linkText(parsedLink.GetDescription()), c.second);
        EXPECT_EQ(parsedLink.GetLinkedServerHint(&hint), 0xD00000FAUL);
    }
}

TEST_F(LinkTest, HandlesTakeOnlyTheirKinds) {
    WYRichTextBody* body = parsed(reference(1) + link(false, false) + link(true, false) + link(true, true) +
                                  link(true, true, "here") + anchor("here"));
    const std::vector<WYRTObject> k = children(top(body));
    // Child 0 is the paragraph reference, so the objects under test start at index 1.
    const WYRTObject &database = k[1], &view = k[2], &document = k[3], &anchorLink = k[4], &location = k[5];
    // Status 0 means that nothing was thrown. A database handle takes even an anchor link, but the
    // kinds do not simply nest: a view handle takes a document link and refuses an anchor link. A
    // view handle also refuses with a status of its own, 0xC0000006, where the other handles give
    // 0xC0000021.
    struct Case {
        std::function<void()> assign;
        unsigned long status;
    } cases[] = {
        {[&] { WYDatabaseLink l(anchorLink); }, 0},
        {[&] { WYDatabaseLink l(location); }, 0xC0000021},
        {[&] { WYViewLink l(document); }, 0},
        {[&] { WYViewLink l(anchorLink); }, 0xC0000006},
        {[&] { WYViewLink l(database); }, 0xC0000006},
        {[&] { WYDocumentLink l(view); }, 0xC0000021},
        {[&] { WYAnchorLink l(document); }, 0xC0000021},
        {[&] { WYAnchorLocation l(anchorLink); }, 0xC0000021},
        {[&] { WYAnchorLocation l(location); }, 0},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(thrown(cases[i].assign), cases[i].status);
    }
    // Links built from ids need all of them: an empty view ID, an empty replica ID and a null
    // session each make the constructor throw the same status.
    const UNIVERSALNOTEID zero{};
    EXPECT_EQ(thrown([&] { WYViewLink(replica(), &zero, WYString("v"), &session_); }), 0xC0000019UL);
    EXPECT_EQ(thrown([&] { WYDatabaseLink(TIMEDATE{}, WYString("d"), &session_); }), 0xC0000019UL);
    EXPECT_EQ(thrown([&] { WYDatabaseLink(replica(), WYString("d"), nullptr); }), 0xC0000019UL);
    EXPECT_EQ(thrown([&] { WYDatabaseLink(database).ValidateLink(); }), 0xC0000004UL);
}

TEST_F(LinkTest, TargetsResolveByReplicaAndUniversalIDAndGoneOnesAreReported) {
    WYNote note = noteWith({{"Subject", le16(TYPE_TEXT) + "hello"}});
    const UNIVERSALNOTEID doc = *note.GetUniversalID();
    // A made-up view ID. The document is still found further down, so that lookup goes by replica
    // ID and document ID and does not depend on the view.
    const UNIVERSALNOTEID view{{9, 9}, {9, 9}};
    WYDocumentLink link(replica(), &view, &doc, WYString("d"), &session_);
    WYDatabase database;
    ASSERT_EQ(link.GetLinkedDatabase(&database), 0UL);
    // The lookup hands back a database that the test opens itself before it reads the replica ID
    // from it.
    ASSERT_EQ(database.Open(0), 0UL);
    const TIMEDATE found = *database.GetReplicaID();
    EXPECT_EQ(std::memcmp(&found, link.GetLinkedDatabaseReplicaID(), sizeof found), 0);
    WYDocument document;
    ASSERT_EQ(link.GetLinkedDocument(&document), 0UL);
    EXPECT_EQ(std::memcmp(document.GetUniversalID(), &doc, sizeof doc), 0);

    // A link made from the database: its title describes it; a local database gives no hint.
    const WYDatabaseLink fromDatabase(db_);
    EXPECT_EQ(fromDatabase.GetType(), WYRTTYPE_DATABASE_LINK);
    EXPECT_EQ(linkText(fromDatabase.GetDescription()), linkText(db_.GetTitle()));
    WYString none;
    EXPECT_EQ(fromDatabase.GetLinkedServerHint(&none), 0xD00000FAUL);

    // The view, looked up by its universal ID as a view of the database.
    ASSERT_EQ(db_.CreateView(WYString("Linked View")), 0UL);
    WYViewFolder target;
    ASSERT_EQ(db_.GetViewFolder(WYString("Linked View"), &target), 0UL);
    WYViewLink viewLink(replica(), target.GetUniversalID(), WYString("v"), &session_);
    WYViewFolder linkedView;
    ASSERT_EQ(viewLink.GetLinkedView(&linkedView), 0UL);
    EXPECT_EQ(std::memcmp(linkedView.GetUniversalID(), target.GetUniversalID(), sizeof(UNIVERSALNOTEID)), 0);

    // A document that is gone, and a database that is gone.
    const UNIVERSALNOTEID goneDoc{{1, 1}, {1, 1}};
    // These lookups must fail, but which status they give is left open.
    WYDocumentLink goneDocument(replica(), &view, &goneDoc, WYString("d"), &session_);
    EXPECT_NE(goneDocument.GetLinkedDocument(&document), 0UL);
    const TIMEDATE goneReplica{{0x1234, 0x5678}};
    // The document ID is that of the existing note, so only the replica ID can make this fail:
    // without the database the document is not reached either.
    WYDocumentLink goneDatabase(goneReplica, &view, &doc, WYString("d"), &session_);
    EXPECT_NE(goneDatabase.GetLinkedDatabase(&database), 0UL);
    EXPECT_NE(goneDatabase.GetLinkedDocument(&document), 0UL);
    // A table-form link whose index lies past the note's table names nothing.
    WYNote holder;
    // With one entry in the table, 0 is the only valid index. Making the handle on the link still
    // succeeds; the bad index shows when the target is looked up.
    WYRichTextBody* body = inNote(reference(1) + indexedLink(4), {entry(1)}, &holder);
    const WYDatabaseLink past(children(top(body)).back());
    EXPECT_EQ(past.GetLinkedDatabase(&database), 0xC0000024UL);
}

TEST_F(LinkTest, LinksFollowTheirRichTextBetweenNotes) {
    WYNote source;
    // Index 1 names entry(2). The target's table below starts with entry(5) alone, so the link's
    // index has to change and its ids must not.
    WYRichTextBody* from = inNote(reference(1) + run("x") + indexedLink(1), {entry(1), entry(2)}, &source);
    WYNote targetNote;
    WYRichTextBody* to = inNote(reference(1) + run("y") + indexedLink(0), {entry(5)}, &targetNote);

    // Into a rich text that belongs to no note: inline, with the entry's ids.
    WYRichText copy;
    WYRTContainer t = top(from);
    ASSERT_EQ(t.GetRichText(children(t).back(), &copy), 0UL);
    const std::vector<WYRTObject> copied = ofType(copy.GetRichTextBody(), WYRTTYPE_LINK);
    ASSERT_EQ(copied.size(), 1UL);
    // A rich text outside a note has no table to index, so the copy has to carry the ids itself.
    // They are those of entry(2), the one the index named.
    EXPECT_TRUE(linkBody(copied[0])->IsInline());
    const NOTELINK two = entry(2);
    EXPECT_EQ(std::memcmp(linkBody(copied[0])->Replica(), &two.ReplicaId, sizeof(TIMEDATE)), 0);
    EXPECT_EQ(linkText(WYDatabaseLink(copied[0]).GetDescription()), "desc");

    // From one note into another: an entry of the target's table.
    WYRTLinkBody* moving = linkBody(children(t).back());
    // The conversion rewrites this link in place: it stays in the source tree, and its index now
    // counts in the target's table. The entry goes behind entry(5), so the index is 1 and the
    // count 2.
    ASSERT_EQ(moving->ConvertLinks(WYRichText(from), WYRichText(to)), 0UL);
    std::uint32_t id = 0;
    ASSERT_EQ(moving->GetLinkID(&id), 0UL);
    EXPECT_EQ(id, 1UL);
    WYLinks table;
    ASSERT_EQ(to->GetLinkTable(&table), 0UL);
    ASSERT_EQ(table.GetCount(), 2UL);
    const NOTELINK added = table[1];
    EXPECT_EQ(std::memcmp(&added, &two, sizeof two), 0);
    // The link is still read through the source tree; its description lies in the record and not
    // in the table, so it survives the change.
    EXPECT_EQ(linkText(WYDatabaseLink(children(t).back()).GetDescription()), "desc");

    // Into a note without a table: the table is made.
    WYNote bare;
    WYRichTextBody* empty = inNote(reference(1) + run("z"), {}, &bare);
    const WYDatabaseLink fresh(replica(), WYString("fresh"), &session_);
    // This link was built from ids and holds them inline, so an empty rich text will do as the
    // source: there is no table entry to fetch.
    ASSERT_EQ(linkBody(fresh)->ConvertLinks(WYRichText(), WYRichText(empty)), 0UL);
    ASSERT_EQ(empty->GetLinkTable(&table), 0UL);
    EXPECT_EQ(table.GetCount(), 1UL);
    // The handle is const, but the conversion changed the body behind it, which now holds an
    // index.
    EXPECT_FALSE(linkBody(fresh)->IsInline());
}

TEST_F(LinkTest, RenumberingFollowsDeletedTableEntries) {
    WYNote note;
    std::vector<NOTELINK> entries;
    for (char c = 1; c <= 6; ++c) entries.push_back(entry(c));
    // Six entries give the indexes 0 to 5, and the links name 5 and 2, one on each side of the
    // position 3 adjusted below.
    WYRichTextBody* body = inNote(reference(1) + indexedLink(5) + indexedLink(2), entries, &note);
    const std::vector<WYRTObject> links = ofType(body, WYRTTYPE_LINK);
    // A link past position 3 moves by -1, as after the deletion of that entry: 5 becomes 4, while
    // 2 lies before it and stays. The call changes the links alone; the table keeps its six
    // entries here.
    for (const WYRTObject& l : links) ASSERT_EQ(linkBody(l)->AdjustLinkIDs(3, -1), 0UL);
    // Both start at 0, which is neither expected value, so a GetLinkID that fails without storing
    // anything shows up in the comparisons.
    std::uint32_t first = 0, second = 0;
    linkBody(links[0])->GetLinkID(&first);
    linkBody(links[1])->GetLinkID(&second);
    EXPECT_EQ(first, 4UL);
    EXPECT_EQ(second, 2UL);
}

TEST_F(LinkTest, AnchorLocationsKeepTheirDataAndTheLaterMatchWins) {
    WYAnchorLocation location(WYString("spot"));
    CDANCHOR fixed{};
    ASSERT_EQ(location.GetCDAnchor(&fixed), 0UL);
    // The record's header takes 4 bytes, the flags 4 and the text length 2; with the 4 characters
    // of "spot" that makes 14.
    EXPECT_EQ(fixed.Length, 14);
    EXPECT_EQ(fixed.TextLength, 4);
    EXPECT_EQ(location.SetAnchorText(WYString()), 0xC0000025UL);
    // The same refusal comes back as a status from the setter and as an exception from the
    // constructor. The braces matter: with parentheses the line would declare a function.
    EXPECT_EQ(thrown([] { WYAnchorLocation l{WYString()}; }), 0xC0000025UL);

    // A stored location with data after its text keeps it.
    const std::string stored = record(0xFFCB, le16(2) + le32(0) + "ab" + "tail");
    WYRichTextBody* body = parsed(reference(1) + run("x") + stored);
    WYAnchorLocation parsedLocation(children(top(body)).back());
    ASSERT_EQ(parsedLocation.SetAnchorText(WYString("longer")), 0UL);
    EXPECT_EQ(linkText(parsedLocation.GetAnchorText()), "longer");
    EXPECT_EQ(writeBack(body),
              reference(1) + run("x") + record(0xFFCB, le16(6) + le32(0) + "longer" + "tail"));
    // A length that lies about the text is refused, not read past.
    WYRichTextBody* lying = parsed(reference(1) + run("x") + record(0xFFCB, le16(40) + le32(0) + "ab"));
    EXPECT_EQ(WYAnchorLocation(children(top(lying)).back()).GetCDAnchor(&fixed), 0xC0000024UL);

    // The document's rich text holds two locations of that text: the later one is found.
    WYNote doc = noteWith({{"Body", le16(1) + reference(1) + run("a") + anchor("spot") + run("b") + anchor("spot") +
                                        run("c") + anchor("other")}});
    const UNIVERSALNOTEID view{{9, 9}, {9, 9}};
    WYAnchorLink link(replica(), &view, doc.GetUniversalID(), WYString("d"), WYString("spot"), &session_);
    WYAnchorLocation found;
    ASSERT_EQ(link.GetAnchorLocation(&found), 0UL);
    // The two locations have equal text, so the run after the one found tells them apart: "b"
    // follows the first, "c" the second.
    WYRTObject next;
    ASSERT_EQ(found.GetNextSibling(&next), 0UL);
    WYString after;
    ASSERT_EQ(next.GetText(&after), 0UL);
    EXPECT_EQ(linkText(after), "c");
    // The new text changes what the link looks for, not the document, so the next lookup searches
    // again and finds no location of that name.
    ASSERT_EQ(link.SetAnchorText(WYString("nowhere")), 0UL);
    EXPECT_EQ(link.GetAnchorLocation(&found), 0xD00000FAUL);
    EXPECT_EQ(WYDocumentLink().GetLinkedDocument(nullptr), 0xC000001EUL);
}

// Links made from the objects they point at take the replica ID and universal IDs from them;
// when the target goes, the lookup reports it.
TEST_F(LinkTest, LinksMadeFromViewsDocumentsAndAnchorLocations) {
    ASSERT_EQ(db_.CreateView(WYString("Mail")), 0UL);
    WYViewFolder view;
    ASSERT_EQ(db_.GetViewFolder(WYString("Mail"), &view), 0UL);
    WYNote holder;
    WYRichTextBody* body = inNote(reference(1) + run("x") + anchor("spot"), {}, &holder);
    const WYDocument document(holder, 0);
    // The description is put together from the database's title and the view's name, and it is the
    // same for all four links, whichever document or anchor they point at.
    const std::string described = "Database '" + linkText(db_.GetTitle()) + "', View 'Mail'";

    const WYViewLink viewLink(db_, view);
    const WYDocumentLink documentLink(view, document);
    const WYAnchorLink newAnchor(view, document, WYString("there"));
    // No document is passed here: the link takes it from the note that holds the location, which
    // the comparison with the holder's universal ID confirms.
    const WYAnchorLink located(view, WYAnchorLocation(children(top(body)).back()));
    struct Case {
        const char* name;
        // One reference type serves all four because document and anchor links are view links too.
        // The casts below go back down, so hasDocument and type must describe the object
        // truthfully.
        const WYViewLink& link;
        WYRTTYPE type;
        bool hasDocument;
        const char* anchorText;
    } cases[] = {
        {"View", viewLink, WYRTTYPE_VIEW_LINK, false, ""},
        {"Document", documentLink, WYRTTYPE_DOCUMENT_LINK, true, ""},
        {"NewAnchor", newAnchor, WYRTTYPE_ANCHOR_LINK, true, "there"},
        {"Located", located, WYRTTYPE_ANCHOR_LINK, true, "spot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.link.GetType(), c.type);
        EXPECT_EQ(linkText(c.link.GetDescription()), described);
        EXPECT_EQ(std::memcmp(c.link.GetLinkedDatabaseReplicaID(), db_.GetReplicaID(), sizeof(TIMEDATE)), 0);
        EXPECT_EQ(std::memcmp(c.link.GetLinkedViewUniversalID(), view.GetUniversalID(), sizeof(UNIVERSALNOTEID)), 0);
        WYViewFolder found;
        ASSERT_EQ(c.link.GetLinkedView(&found), 0UL);
        EXPECT_EQ(std::memcmp(found.GetUniversalID(), view.GetUniversalID(), sizeof(UNIVERSALNOTEID)), 0);
        if (c.hasDocument) {
            const auto& link = static_cast<const WYDocumentLink&>(c.link);
            EXPECT_EQ(std::memcmp(link.GetLinkedDocumentUniversalID(), holder.GetUniversalID(), sizeof(UNIVERSALNOTEID)),
                      0);
        }
        if (c.type == WYRTTYPE_ANCHOR_LINK) {
            EXPECT_EQ(linkText(static_cast<const WYAnchorLink&>(c.link).GetAnchorText()), c.anchorText);
        }
    }

    // Missing objects, a loose anchor location and a view showing another database are refused.
    // Made at another time, the other database has an ID of its own.
    EngTestSetClock(1709294400, 0);
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(0), 0UL);
    ASSERT_EQ(other.CreateView(WYString("Elsewhere")), 0UL);
    WYViewFolder elsewhere;
    ASSERT_EQ(other.GetViewFolder(WYString("Elsewhere"), &elsewhere), 0UL);
    // Open, it shows the other database's documents.
    ASSERT_EQ(elsewhere.Open(0), 0UL);
    // A missing view or document gives the same status as a view of another database. A location
    // that stands in no note has a status of its own, because there is no document to take from
    // it.
    struct Refused {
        std::function<void()> make;
        unsigned long status;
    } refused[] = {
        {[&] { WYViewLink l(db_, WYViewFolder()); }, 0xC0000019UL},
        {[&] { WYDocumentLink l(WYViewFolder(), document); }, 0xC0000019UL},
        {[&] { WYDocumentLink l(view, WYDocument()); }, 0xC0000019UL},
        {[&] { WYAnchorLink l(view, WYAnchorLocation(WYString("loose"))); }, 0xC00000B9UL},
        {[&] { WYViewLink l(db_, elsewhere); }, 0xC0000019UL},
    };
    for (const Refused& r : refused) EXPECT_EQ(thrown(r.make), r.status);

    // The document and the view go; the links report it.
    WYNote gone = noteWith({{"Subject", le16(TYPE_TEXT) + "bye"}});
    // The link has to be made while the note is there to give its universal ID. It keeps the ID
    // and not the note, so it outlives the deletion and can report it.
    const WYDocumentLink toGone(view, WYDocument(gone, 0));
    // The note ID is read before the handle closes, since the deletion below goes by that ID.
    const NOTEID goneID = gone.GetNoteID();
    gone.Close();
    ASSERT_EQ(db_.DeleteNote(goneID), 0UL);
    WYDocument missing;
    EXPECT_EQ(toGone.GetLinkedDocument(&missing), static_cast<unsigned long>(ERR_NOTE_DELETED));
    const WYViewLink toGoneView(db_, view);
    ASSERT_EQ(db_.DeleteViewFolder(WYString("Mail")), 0UL);
    WYViewFolder missingView;
    EXPECT_EQ(toGoneView.GetLinkedView(&missingView), static_cast<unsigned long>(ERR_NOTE_DELETED));
}

// Deleting the link table, by name or by handle, takes the links that name its entries out of
// every rich-text item of the note, also one not yet opened; the saved note holds neither.
TEST_F(LinkTest, DeletingTheLinkTableTakesItsLinksAlong) {
    const std::string table = le16(7) + le16(1) + std::string(sizeof(NOTELINK), '\1');
    // Both items get this stream, so each holds a link naming entry 0, the one entry of the table.
    const std::string stream = le16(1) + reference(1) + run("x") + indexedLink(0);
    for (bool byHandle : {false, true}) {
        SCOPED_TRACE(byHandle ? "by handle" : "by name");
        WYNote note = noteWith({{"Body", stream}, {"Other", stream}, {"$Links", table}});
        // Only "Body" is loaded before the deletion. "Other" is left unopened on purpose: its link
        // has to go from the stored records, and the one in "Body" from the tree already in
        // memory.
        WYRichText body = bodyItem(note);
        ASSERT_EQ(ofType(body.GetRichTextBody(), WYRTTYPE_LINK).size(), 1UL);
        if (byHandle) {
            WYItem links;
            ASSERT_EQ(note.GetItem(WYString("$Links"), &links), 0UL);
            ASSERT_EQ(note.DeleteItem(&links), 0UL);
        } else {
            ASSERT_EQ(note.DeleteItem(WYString("$Links")), 0UL);
        }
        EXPECT_FALSE(note.HasItem(WYString("$Links")));
        // The handle fetched before the deletion must see the change without being loaded again.
        EXPECT_TRUE(ofType(body.GetRichTextBody(), WYRTTYPE_LINK).empty());
        ASSERT_EQ(note.Save(0), 0UL);
        const NOTEID id = note.GetNoteID();
        // The handles are let go before the note is opened again, so that what follows reads the
        // saved note and not the objects still in memory.
        body = WYRichText();
        note = WYNote();
        WYNote again = reopened(id);
        EXPECT_FALSE(again.HasItem(WYString("$Links")));
        for (const char* name : {"Body", "Other"}) {
            SCOPED_TRACE(name);
            WYRichText read;
            ASSERT_EQ(again.GetItem(WYString(name), &read), 0UL);
            ASSERT_EQ(read.GetRichTextBody()->EnsureLoaded(), 0UL);
            EXPECT_TRUE(ofType(read.GetRichTextBody(), WYRTTYPE_LINK).empty());
            WYString plain;
            ASSERT_EQ(read.GetText(&plain), 0UL);
            // Only the link goes; the run beside it keeps its text.
            EXPECT_EQ(linkText(plain), "x");
        }
    }
}

// The rich text makes the same links at a cursor (none: at the end); a refused link leaves the
// text as it was, and a handle without a body refuses.
TEST_F(LinkTest, RichTextMakesLinksFromViewsDocumentsAndAnchorLocations) {
    ASSERT_EQ(db_.CreateView(WYString("Mail")), 0UL);
    WYViewFolder view;
    ASSERT_EQ(db_.GetViewFolder(WYString("Mail"), &view), 0UL);
    WYNote holder;
    WYRichTextBody* body = inNote(reference(1) + run("x") + anchor("spot"), {}, &holder);
    const WYDocument document(holder, 0);
    WYRichText rt(body);
    const WYAnchorLocation location(children(top(body)).back());

    WYViewLink viewLink;
    WYDocumentLink documentLink;
    WYAnchorLink named;
    WYAnchorLink located;
    WYRTCursor start;
    // Taken before anything is added, the cursor stands at the start, and it must still be usable
    // after three links have been appended.
    ASSERT_EQ(rt.GetCursor(&start), 0UL);
    ASSERT_EQ(rt.CreateViewLink(db_, view, nullptr, &viewLink), 0UL);
    ASSERT_EQ(rt.CreateDocumentLink(view, document, nullptr, &documentLink), 0UL);
    ASSERT_EQ(rt.CreateAnchorLink(view, document, WYString("there"), nullptr, &named), 0UL);
    ASSERT_EQ(rt.CreateAnchorLink(view, location, &start, &located), 0UL);
    EXPECT_EQ(viewLink.GetType(), WYRTTYPE_VIEW_LINK);
    EXPECT_EQ(documentLink.GetType(), WYRTTYPE_DOCUMENT_LINK);
    EXPECT_EQ(linkText(named.GetAnchorText()), "there");
    EXPECT_EQ(linkText(located.GetAnchorText()), "spot");
    // In the tree: the one made at the start before those appended, in their order.
    EXPECT_TRUE(located.IsLeftOf(viewLink));
    EXPECT_TRUE(viewLink.IsLeftOf(documentLink));
    EXPECT_TRUE(documentLink.IsLeftOf(named));
    WYRTObject parent;
    ASSERT_EQ(named.GetParentContainer(&parent), 0UL);
    // The bodies are compared by address: the parent has to be this very container, not an equal
    // copy.
    EXPECT_EQ(wy::RTAccess::Body(parent), wy::RTAccess::Body(top(body)));

    // Counted after the four links went in, so any element left behind by a refused call shows as
    // a difference.
    const std::size_t count = children(top(body)).size();
    EXPECT_EQ(rt.CreateViewLink(db_, WYViewFolder(), nullptr, nullptr), 0xC0000019UL);
    EXPECT_EQ(rt.CreateDocumentLink(view, WYDocument(), nullptr, nullptr), 0xC0000019UL);
    EXPECT_EQ(rt.CreateAnchorLink(view, WYAnchorLocation(WYString("loose")), nullptr, nullptr), 0xC00000B9UL);
    EXPECT_EQ(children(top(body)).size(), count);

    WYRichText none;
    EXPECT_EQ(none.CreateViewLink(db_, view, nullptr, nullptr), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.CreateDocumentLink(view, document, nullptr, nullptr), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.CreateAnchorLink(view, location, nullptr, nullptr), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(WYRTContainer().CreateAnchorLink(view, document, WYString("a"), nullptr, nullptr),
              WYERR_OBJECT_NOT_INITIALIZED);
}
