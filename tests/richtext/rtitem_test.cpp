// Rich-text items of note records: saving the tree as segments of at most 40960 bytes (never a
// record across two), reading and sizing all segments as one value, the handle's answers
// without a body, the tests for emptiness and plain text, rich text copied between note records
// with their font and link tables kept in step and their form fields only into a form, and the
// operations that refuse an item not loaded yet.
#include "rtfixture.h"

#include <functional>

using namespace rt;

namespace {

class RichTextItemTest : public RichTextTest {
protected:
    // Runs whose records fill exactly bytes (an even count of at least 8).
    static std::string runsOf(std::size_t bytes) {
        std::string stream;
        while (bytes > 0) {
            const std::size_t size = std::min<std::size_t>(bytes, 1008);
            stream += run(std::string(size - 8, 'a' + char(stream.size() % 26)));
            bytes -= size;
        }
        return stream;
    }

    // The values of the note record's items of the name, in the engine's order.
    static std::vector<std::string> storedValues(const WYNote& note, const char* name) {
        const NOTEHANDLE h = noteBody(note)->GetNoteHandle();
        std::vector<std::string> out;
        BLOCKID item = {0, 0};
        WORD type = 0;
        BLOCKID value = {0, 0};
        DWORD size = 0;
        const WORD length = static_cast<WORD>(std::strlen(name));
        STATUS status = EngItemFind(h, name, length, &item, &type, &value, &size);
        while (status == NOERROR) {
            const auto* p = static_cast<const char*>(EngMemLock(value.pool)) + value.block;
            out.emplace_back(p, size);
            EngMemUnlock(value.pool);
            status = EngItemFindNext(h, item, name, length, &item, &type, &value, &size);
        }
        return out;
    }

    // A note record whose item "Body" holds the stream in segments.
    WYNote noteWithBody(const std::string& stream, std::vector<std::pair<std::string, std::string>> more = {}) {
        std::vector<std::pair<std::string, std::string>> items;
        for (const std::string& value : segments(stream)) items.emplace_back("Body", value);
        for (auto& item : more) items.push_back(std::move(item));
        return noteWith(items);
    }

    static WYRichText bodyOf(WYNote& note, const char* name = "Body") {
        WYRichText text;
        EXPECT_EQ(note.GetItem(WYString(name), &text), 0UL);
        return text;
    }

    static std::string textOf(const WYRichText& text) {
        WYString s;
        EXPECT_EQ(text.GetText(&s), 0UL);
        return std::string(s.GetBuf(), s.GetBufLength());
    }

    // A link table of n entries whose replica ids start with 1..n.
    static std::string linkTable(unsigned n) {
        std::string value = le16(TYPE_LINK_LIST) + le16(n);
        for (unsigned i = 1; i <= n; ++i) value += le32(i) + zeros(36);
        return value;
    }
};

}  // namespace

TEST_F(RichTextItemTest, SavedSegmentsHoldWholeRecordsOfAtMost40960Bytes) {
    struct Case {
        const char* name;
        std::size_t records;
        std::vector<std::size_t> sizes;
    };
    const std::vector<Case> cases = {
        {"JustUnder", 40956, {40958}},
        {"Exactly", 40958, {40960}},
        // The next record does not fit behind the others: the first block is cut where it ends.
        {"JustAbove", 40960, {2 + 40 * 1008, 2 + 640}},
        {"ThreeSegments", 90000, {2 + 40 * 1008, 2 + 40 * 1008, 2 + 90000 - 80 * 1008}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = runsOf(c.records);
        unsigned long total = 0;
        for (std::size_t size : c.sizes) total += static_cast<unsigned long>(size);
        WYNote note = noteWith({{"Body", le16(1)}});
        {
            WYRichText text = bodyOf(note);
            WYRichTextBody* body = text.GetRichTextBody();
            ASSERT_NE(body, nullptr);
            // The tree is replaced by the runs of the stream.
            WYRichTextBody* source = parsed(stream);
            ASSERT_EQ(body->Append(WYRichText(source)), 0UL);
            ASSERT_EQ(body->Flush(nullptr), 0UL);
            EXPECT_FALSE(body->IsDirty());
            EXPECT_EQ(body->GetValueSize(), total);
        }
        const std::vector<std::string> values = storedValues(note, "Body");
        std::vector<std::size_t> sizes;
        for (const auto& v : values) sizes.push_back(v.size());
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(joined(values), stream);
        // The saved item loads again to the same records.
        WYRichText again = bodyOf(note);
        std::string bytes(stream.size(), '\0');
        EXPECT_EQ(again.GetRichTextBody()->Read(0, static_cast<unsigned long>(bytes.size()), &bytes[0]), 0UL);
        EXPECT_EQ(bytes, stream);
        EXPECT_EQ(again.GetValueSize(), total);
    }
}

// An unchanged tree is written with the size its load or its last write found, a changed one
// is measured again: either way the blocks are cut where the records they hold say.
TEST_F(RichTextItemTest, WritesCutTheBlocksByTheRecordsUnchangedGrownAndCutBack) {
    const auto cut = [](const std::string& records) {
        std::vector<unsigned long> sizes;
        for (const std::string& value : segments(records)) sizes.push_back(static_cast<unsigned long>(value.size()));
        return sizes;
    };
    const std::string stream = runsOf(90000);
    WYRichTextBody* body = parsed(stream);
    WYRichText text(body);
    for (int round = 0; round < 2; ++round) {
        std::vector<unsigned long> sizes;
        EXPECT_EQ(writeBack(body, &sizes), stream);
        EXPECT_EQ(sizes, cut(stream));
    }
    auto* topBody = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top(body)));
    const unsigned long children = topBody->GetChildCount();
    ASSERT_EQ(body->Append(WYRichText(parsed(runsOf(40000)))), 0UL);
    std::vector<unsigned long> sizes;
    const std::string grown = writeBack(body, &sizes);
    EXPECT_EQ(grown.substr(0, stream.size()), stream);
    EXPECT_GE(grown.size(), stream.size() + 40000);
    EXPECT_EQ(sizes, cut(grown));
    while (topBody->GetChildCount() > children) {
        WYRTObject last = wy::RTAccess::Handle(topBody->LastChild());
        ASSERT_EQ(last.RemoveThis(FALSE), 0UL);
    }
    sizes.clear();
    EXPECT_EQ(writeBack(body, &sizes), stream);
    EXPECT_EQ(sizes, cut(stream));
}

TEST_F(RichTextItemTest, AnEmptyTreeSavesAsTheTypeWordAndANewNameReplacesTheOldItems) {
    WYNote note = noteWithBody(runsOf(50000));
    {
        WYRichText text = bodyOf(note);
        ASSERT_EQ(text.SetValue(WYString("")), 0UL);
        const WYString renamed("Other");
        ASSERT_EQ(text.GetRichTextBody()->Flush(&renamed), 0UL);
    }
    EXPECT_TRUE(storedValues(note, "Body").empty());
    const std::vector<std::string> values = storedValues(note, "Other");
    ASSERT_EQ(values.size(), 1u);
    // An empty text leaves its paragraph reference and an empty run at most.
    EXPECT_TRUE(bodyOf(note, "Other").IsEmpty());
}

// A rich text made while the note record's other bodies are still to be made gets one body,
// listed after the items that were there.
TEST_F(RichTextItemTest, ARichTextMadeBeforeTheOtherBodiesHasOneBody) {
    WYNote note = noteWith({{"Subject", le16(TYPE_TEXT) + "s"}});
    WYText subject;
    ASSERT_EQ(note.GetItem(WYString("Subject"), &subject), 0UL);
    WYRichText body;
    ASSERT_EQ(note.CreateItem(WYString("Body"), &body, 0, WYITEMOPTION_ADD_ANOTHER), 0UL);
    ASSERT_EQ(body.SetValue(WYString("text")), 0UL);
    EXPECT_EQ(note.GetItemCount(), 2UL);
    WYItemArray all;
    ASSERT_EQ(note.GetItems(&all, 0xFFFFFFFF), 0UL);
    ASSERT_EQ(all.GetCount(), 2UL);
    EXPECT_EQ(all[0].GetBody(), subject.GetBody());
    EXPECT_EQ(all[1].GetBody(), body.GetBody());
    ASSERT_EQ(note.Save(0), 0UL);
    WYString saved;
    ASSERT_EQ(bodyOf(note).GetText(&saved), 0UL);
    EXPECT_EQ(std::string(saved.GetBuf()), "text");
}

TEST_F(RichTextItemTest, TheSegmentsReadAsOneValue) {
    const std::string stream = runsOf(50000);
    WYNote note = noteWithBody(stream);
    WYRichText text = bodyOf(note);
    WYRichTextBody* body = text.GetRichTextBody();
    ASSERT_EQ(body->GetSegmentCount(), 1UL);
    EXPECT_EQ(text.GetValueSize(), stream.size() + 4);
    BLOCKID second = {0, 0};
    body->GetSegment(0, &second, nullptr, nullptr);
    EXPECT_TRUE(body->IsSameItem(second.pool, second.block));
    EXPECT_EQ(thrown([&] { body->GetSegment(1, nullptr, nullptr, nullptr); }), WYERR_OUT_OF_RANGE);

    // Unloaded: the stored segments; across the boundary between them.
    const std::size_t firstRecords = segments(stream)[0].size() - 2;
    std::string bytes(100, '\0');
    ASSERT_EQ(body->Read(firstRecords - 50, 100, &bytes[0]), 0UL);
    EXPECT_EQ(bytes, stream.substr(firstRecords - 50, 100));
    // Past the end: what exists is copied, then the warning.
    std::string tail(20, '\0');
    EXPECT_EQ(body->Read(stream.size() - 10, 20, &tail[0]), WYWARN_END_OF_DATA);
    EXPECT_EQ(tail.substr(0, 10), stream.substr(stream.size() - 10));
    // Loaded and changed: the current content (the text went into the last run).
    ASSERT_EQ(text.Append(WYString("tail")), 0UL);
    std::string changed(4, '\0');
    EXPECT_EQ(body->Read(static_cast<unsigned long>(stream.size()), 4, &changed[0]), 0UL);
    EXPECT_EQ(changed, "tail");
    EXPECT_EQ(body->Read(static_cast<unsigned long>(stream.size()), 5, &changed[0]), WYWARN_END_OF_DATA);
}

TEST_F(RichTextItemTest, AHandleWithoutABodyAnswersFromItselfOrMakesOne) {
    WYRichText none;
    WYString text("x");
    EXPECT_EQ(none.GetText(&text), 0UL);
    EXPECT_EQ(text.GetBufLength(), 0UL);
    EXPECT_EQ(none.GetText(nullptr), WYERR_INVALID_PARAMETER);
    EXPECT_FALSE(none.HasAttachments());
    EXPECT_FALSE(none.HasOLEObjects());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.IsPlainText());
    EXPECT_EQ(thrown([&] { none.GetType(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { none.GetValueSize(); }), WYERR_OBJECT_NOT_INITIALIZED);
    WYRTCursor cursor;
    EXPECT_EQ(none.Delete(&cursor, 1UL), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_TRUE(none.IsNull());

    // SetValue and a null-cursor insert append to a new rich text of the handle's own.
    WYRichText made;
    ASSERT_EQ(made.SetValue(WYString("one")), 0UL);
    ASSERT_EQ(made.Insert(WYString(" two"), nullptr), 0UL);
    EXPECT_EQ(textOf(made), "one two");
    EXPECT_EQ(made.GetType(), WYRTTYPE_RICH_TEXT);
    WYRichText fromText(WYString("abc"));
    EXPECT_EQ(textOf(fromText), "abc");
    WYRichText streamed;
    streamed << WYString("a") << fromText;
    EXPECT_EQ(textOf(streamed), "aabc");

    // A cursor on a handle without a body stands at the start of a new, empty rich text.
    WYRichText fresh;
    ASSERT_EQ(fresh.GetCursor(&cursor), 0UL);
    EXPECT_FALSE(fresh.IsNull());
    EXPECT_TRUE(fresh.IsEmpty());
}

TEST_F(RichTextItemTest, AnItemThatIsNotRichTextDoesNotConvert) {
    WYNote note = noteWith({{"Subject", le16(TYPE_TEXT) + "Hi"}, {"Body", le16(1) + run("x")}});
    WYItem subject;
    ASSERT_EQ(note.GetItem(WYString("Subject"), &subject), 0UL);
    EXPECT_EQ(thrown([&] { WYRichText text(subject); }), WYERR_CONVERSION);
    WYItem body;
    ASSERT_EQ(note.GetItem(WYString("Body"), &body), 0UL);
    WYRichText text(body);
    EXPECT_EQ(textOf(text), "x");
    WYRichText empty{WYItem()};
    EXPECT_TRUE(empty.IsNull());
}

TEST_F(RichTextItemTest, EmptinessAndPlainTextLookAtTheTopLevelOnly) {
    struct Case {
        const char* name;
        std::string stream;
        bool empty;
        bool plain;
    };
    const std::vector<Case> cases = {
        {"Nothing", "", true, true},
        {"StylesAndEmptyRuns", definition(1) + reference(1) + run("") + run(""), true, true},
        {"Text", reference(1) + run("a"), false, true},
        {"AParagraphMark", reference(1) + run("") + mark(), false, true},
        {"AStyleAfterARun", run("") + reference(1), false, true},
        {"ATable", tableBegin() + cell(0, 0) + run("a") + tableEnd(), false, false},
        {"AHotspot", hotspotBegin(0xFFAD, 1, 0) + run("in") + hotspotEnd(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichText text(parsed(c.stream));
        EXPECT_EQ(bool(text.IsEmpty()), c.empty);
        EXPECT_EQ(bool(text.IsPlainText()), c.plain);
        EXPECT_FALSE(text.HasAttachments());
    }
}

TEST_F(RichTextItemTest, AClosedBodyRefusesAndTheTestsThrow) {
    WYRichText text(parsed(run("a")));
    WYRichTextBody* body = text.GetRichTextBody();
    ASSERT_EQ(body->Close(), 0UL);
    EXPECT_EQ(body->Close(), WYWARN_NOT_OPEN);
    EXPECT_EQ(text.Append(WYString("b")), WYERR_ALREADY_CLOSED);
    WYString s;
    EXPECT_EQ(text.GetText(&s), WYERR_ALREADY_CLOSED);
    EXPECT_EQ(thrown([&] { text.HasAttachments(); }), WYERR_ALREADY_CLOSED);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(body->IsDirty());
}

TEST_F(RichTextItemTest, OnlyOutsideHandlesKeepALoadedBodyReferenced) {
    WYRichText first(parsed(run("a")));
    WYRichTextBody* body = first.GetRichTextBody();
    {
        WYRichText second(first);
        EXPECT_FALSE(body->IsUnreferenced());
    }
    // The fixture's handle and this one: the top container's reference back does not count.
    texts_.clear();
    EXPECT_TRUE(body->IsUnreferenced());
}

TEST_F(RichTextItemTest, CopiedRichTextKeepsItsFontsAndLinksInStep) {
    // The source: a run in face 5 of its own font table, and a link to entry 0 of its table.
    const std::string fonts = fontsValue({face(5, 0x20, "Garamond")});
    const std::string stream = reference(1) + run("face", 0x0A000005) + indexedLink(0) + run("after");
    WYNote source = noteWithBody(stream, {{"$Fonts", fonts}, {"$Links", linkTable(1)}});
    WYRichText copied = bodyOf(source);

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> items;
        unsigned linkIndex;
        unsigned links;
    };
    const std::vector<Case> cases = {
        // Without tables the target takes the source's as they are.
        {"NoTables", {}, 0, 1},
        // With a link table of three entries the copied link names entry 3.
        {"ThreeLinks", {{"$Links", linkTable(3)}}, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYNote target = noteWith(c.items);
        ASSERT_EQ(target.CreateItem(WYString("Body"), copied, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        // The copy loads itself with the source's tables; a second merge is refused.
        WYRichText text = bodyOf(target);
        EXPECT_EQ(text.GetRichTextBody()->CopyFrom(copied.GetRichTextBody()), WYERR_UNEXPECTED_CALL);
        EXPECT_EQ(textOf(text), "faceafter");
        WYLinks links;
        ASSERT_EQ(target.GetItem(WYString("$Links"), &links), 0UL);
        EXPECT_EQ(links.GetCount(), c.links);
        const NOTELINK entry = links[c.linkIndex];
        std::uint32_t replica = 0;
        std::memcpy(&replica, &entry.ReplicaId, sizeof replica);
        EXPECT_EQ(replica, 1u);
        EXPECT_TRUE(target.HasItem(WYString("$Fonts")));
        // Saved, the link record names the shifted index.
        text.GetRichTextBody()->GetTopContainerBody()->SetDirty(TRUE);
        ASSERT_EQ(text.GetRichTextBody()->Flush(nullptr), 0UL);
        const std::string saved = joined(storedValues(target, "Body"));
        EXPECT_NE(saved.find(indexedLink(c.linkIndex)), std::string::npos) << c.name;
        EXPECT_EQ(saved.find(run("face", 0x0A000005)) != std::string::npos, true);
    }
}

// A stored note record's form fields come with its rich text only into a form, where they keep
// their names; a document refuses them and is left without the copy.
TEST_F(RichTextItemTest, CopiedFormFieldsGoOnlyIntoAForm) {
    WYNote form = noteWith({{"Body", le16(1) + reference(1) + run("Name: ")}}, NOTE_CLASS_FORM);
    WYRichText design = bodyOf(form);
    ASSERT_EQ(design.CreateFormField(WYString("Name"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), 0UL);
    ASSERT_EQ(design.CreateFormField(WYString("Total"), WYRTTYPE_NUMBER_FIELD, nullptr, nullptr), 0UL);
    ASSERT_EQ(form.Save(0), 0UL);

    const struct {
        const char* name;
        WORD noteClass;
        unsigned long status;
    } cases[] = {{"IntoADocument", NOTE_CLASS_DOCUMENT, WYERR_NOT_FORM_NOTE}, {"IntoAForm", NOTE_CLASS_FORM, 0UL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WYNote target = noteWith({{"Subject", le16(TYPE_TEXT) + "s"}}, c.noteClass);
        EXPECT_EQ(target.CreateItem(WYString("Body"), design, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), c.status);
        EXPECT_EQ(bool(target.HasItem(WYString("Body"))), c.status == 0);
        if (c.status) continue;
        WYRichText copy = bodyOf(target);
        for (const char* field : {"Name", "Total"}) EXPECT_EQ(copy.GetFormField(WYString(field), nullptr), 0UL) << field;
    }
}

// Making attachments and OLE objects at a cursor and clearing a hotspot work on a loaded item
// (the cursor or hotspot comes from it): an item never loaded answers 0xC0000007 and stays so;
// the other operations load it.
TEST_F(RichTextItemTest, OperationsThatNeverLoadRefuseAnItemNotLoaded) {
    WYNote note = noteWithBody(reference(1) + run("x"));
    WYRichText other(parsed(reference(1) + hotspotBegin(0xFFAD, 1, 0) + run("in") + hotspotEnd()));
    WYRTCursor cursor;
    ASSERT_EQ(other.GetCursor(&cursor), 0UL);
    WYHotspot hotspot(children(top(other.GetRichTextBody())).at(1));
    const WYRTAttachment shown;
    const WYAttachment attached;
    const WYRTOLEObject ole;
    const WYOLEGUID classID{};
    const struct {
        const char* name;
        std::function<unsigned long(WYRichText&)> call;
    } cases[] = {
        {"AttachmentOfAFile", [&](WYRichText& t) { return t.CreateAttachment(WYString("/no/file"), &cursor, nullptr); }},
        {"NamedAttachmentOfAFile",
         [&](WYRichText& t) { return t.CreateAttachment(WYString("/no/file"), &cursor, WYString("f"), 0, nullptr); }},
        {"AttachmentOfTheNote", [&](WYRichText& t) { return t.CreateAttachment(attached, &cursor, nullptr); }},
        {"CopyOfAnAttachmentHotspot", [&](WYRichText& t) { return t.CreateAttachment(shown, &cursor, nullptr); }},
        {"OLEObjectOfAFile",
         [&](WYRichText& t) {
             return t.CreateOLEObject(WYString("/no/file"), classID, 9, WYString("c"), WYString("u"), &cursor,
                                      WYString(""), nullptr);
         }},
        {"CopyOfAnOLEObject", [&](WYRichText& t) { return t.CreateOLEObject(ole, &cursor, nullptr); }},
        {"ClearHotspot", [&](WYRichText& t) { return t.ClearHotspot(&hotspot); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WYRichText text = bodyOf(note);
        EXPECT_EQ(c.call(text), WYERR_UNEXPECTED_CALL);
        EXPECT_FALSE(text.GetRichTextBody()->IsInitialized());
    }
    WYRichText text = bodyOf(note);
    EXPECT_EQ(textOf(text), "x");
    EXPECT_TRUE(text.GetRichTextBody()->IsInitialized());
}

TEST_F(RichTextItemTest, RichTextInsertedAtACursorBringsItsParagraphsFontsAndLinks) {
    const std::string fonts = fontsValue({face(5, 0x20, "Garamond")});
    WYNote source = noteWithBody(definition(1) + reference(1) + run("face", 0x0A000005) + indexedLink(0) + run("after"),
                                 {{"$Fonts", fonts}, {"$Links", linkTable(1)}});
    // The target's own face 5 is another one: the inserted run's face gets the next id.
    WYNote target = noteWithBody(definition(1) + reference(1) + run("abcd"),
                                 {{"$Fonts", fontsValue({face(5, 0x20, "Other")})}, {"$Links", linkTable(3)}});
    WYRichText text = bodyOf(target);
    WYRTCursor cursor = cursorAt(children(top(text.GetRichTextBody())).at(2), 3, FALSE);
    ASSERT_EQ(text.Insert(bodyOf(source), &cursor), 0UL);
    EXPECT_EQ(textOf(text), "abfaceaftercd");
    EXPECT_EQ(placeOf(cursor), (std::pair<std::string, unsigned long>{"cd", 1}));
    WYLinks links;
    ASSERT_EQ(target.GetItem(WYString("$Links"), &links), 0UL);
    EXPECT_EQ(links.GetCount(), 4u);
    // Appending a rich text to itself copies it once.
    ASSERT_EQ(text.Append(text), 0UL);
    EXPECT_EQ(textOf(text), "abfaceaftercdabfaceaftercd");
    ASSERT_EQ(text.GetRichTextBody()->Flush(nullptr), 0UL);
    const std::string saved = joined(storedValues(target, "Body"));
    // The inserted paragraph takes an id above the target's; the link names the added entry.
    // The converted link record is written anew, with a zero pad byte.
    std::string link = indexedLink(3);
    link.back() = '\0';
    const std::string first = definition(1) + reference(1) + written("ab") + definition(2) + reference(2) +
                              run("face", 0x0A000006) + link + run("after") + written("cd");
    EXPECT_EQ(saved.substr(0, first.size()), first);
}

TEST_F(RichTextItemTest, ARenderedDocumentIsAppendedAndItsTemporaryItemRemoved) {
    WYNote source = noteWithBody(reference(1) + run("Original"), {{"Subject", le16(TYPE_TEXT) + "Hi"}});
    WYDocument document;
    document = source;
    WYNote target = noteWithBody(reference(1) + run("start"));
    WYRichText text = bodyOf(target);
    ASSERT_EQ(text.AppendRenderedDocument(document), 0UL);
    // The rendering's first paragraph continues the last one of the target.
    EXPECT_EQ(textOf(text), "startOriginal\nSubject: Hi");
    ASSERT_EQ(text.AppendRenderedDocument(document), 0UL);
    EXPECT_EQ(textOf(text), "startOriginal\nSubject: HiOriginal\nSubject: Hi");
    EXPECT_FALSE(target.HasItem(WYString("$$$OBJKITTempRTItem$$$")));

    // A form the database does not know renders nothing.
    EXPECT_NE(text.AppendRenderedDocument(document, WYString("No Such Form")), 0UL);
    EXPECT_EQ(textOf(text), "startOriginal\nSubject: HiOriginal\nSubject: Hi");
    // Rendering needs a note record to write into.
    WYRichText free;
    EXPECT_EQ(free.AppendRenderedDocument(document), WYERR_ITEM_NOT_IN_NOTE);
    EXPECT_EQ(free.AppendRenderedDocument(document, WYString("Memo")), WYERR_ITEM_NOT_IN_NOTE);
    EXPECT_EQ(text.AppendRenderedDocument(WYDocument()), WYERR_UNINITIALIZED_ARGUMENT);
}

// Rendered through a form object: a document without a font table of its own takes the faces
// from the form's, so the target's font table gains the face the rendered text uses.
TEST_F(RichTextItemTest, ARenderedDocumentThroughAFormTakesTheFormsFaces) {
    wytest::storeNote(db_.GetDatabaseBody()->GetDatabaseHandle(), NOTE_CLASS_FORM,
                      {{"$TITLE", 0, le16(TYPE_TEXT) + "Letter"}, {"$Fonts", 0, fontsValue({face(7, 0x20, "Garamond")})}});
    WYNote source = noteWithBody(reference(1) + run("Dear Sir", 0x0A000007), {{"Form", le16(TYPE_TEXT) + "Letter"}});
    WYDocument document;
    document = source;
    WYForm form;
    ASSERT_EQ(document.GetForm(&form), 0UL);
    WYNote target = noteWithBody(reference(1) + run("start"));
    WYRichText text = bodyOf(target);
    ASSERT_EQ(text.AppendRenderedDocument(document, form), 0UL);
    EXPECT_NE(textOf(text).find("Dear Sir"), std::string::npos) << textOf(text);
    EXPECT_FALSE(target.HasItem(WYString("$$$OBJKITTempRTItem$$$")));
    const std::vector<std::string> fonts = storedValues(target, "$Fonts");
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_NE(fonts[0].find("Garamond"), std::string::npos);

    EXPECT_EQ(text.AppendRenderedDocument(document, WYForm()), WYERR_UNINITIALIZED_ARGUMENT);
    WYRichText free;
    EXPECT_EQ(free.AppendRenderedDocument(document, form), WYERR_ITEM_NOT_IN_NOTE);
}

TEST_F(RichTextItemTest, DamagedItemsReportAStatusAndKeepTheirStoredBytes) {
    // The second segment ends inside its record.
    const std::string cut = le16(1) + run("bcdefgh").substr(0, 6);
    WYNote note = noteWith({{"Body", le16(1) + run("a")}, {"Body", cut}});
    const std::vector<std::string> before = storedValues(note, "Body");
    {
        WYRichText text = bodyOf(note);
        WYString s;
        EXPECT_EQ(text.GetText(&s), WYERR_CORRUPT);
        // The records before the damage can be read; an edit of them is never written back.
        EXPECT_EQ(text.GetText(&s), 0UL);
        EXPECT_EQ(std::string(s.GetBuf(), s.GetBufLength()), "a");
        ASSERT_EQ(text.Append(WYString("z")), 0UL);
        EXPECT_EQ(note.Save(0), WYERR_CORRUPT);
    }
    EXPECT_EQ(storedValues(note, "Body"), before);

    // A link whose index lies past the link table loads without a target.
    WYNote links = noteWithBody(reference(1) + indexedLink(5) + run("x"), {{"$Links", linkTable(1)}});
    EXPECT_EQ(textOf(bodyOf(links)), "x");
}

// A record written byte by byte goes into rich text only when a later read takes it: the save
// stores nothing that does not load again.
TEST_F(RichTextItemTest, RecordsWrittenByteByByteGoInOnlyWhenTheyReadBack) {
    struct Case {
        const char* what;
        std::string record;
        unsigned long status;
    } cases[] = {
        {"paragraph reference without its id", record(0x83, ""), WYERR_RT_INVALID},
        {"length shorter than the record", record(0xFF85, le32(1) + "b", 3), WYERR_RT_INVALID},
        {"text run shorter than its header", record(0xFF85, "ab"), WYERR_RT_INVALID},
        {"table that never ends", tableBegin(), WYERR_RT_INVALID},
        {"cell outside a table", cell(0, 0), WYERR_RT_INVALID},
        {"bitmap segment without its graphic", bitmapSegment(), WYERR_RT_INVALID},
        {"zero bytes", zeros(4), WYERR_RT_INVALID},
        {"record of no known kind", record(0x42, "zz"), 0},
        {"paragraph mark", mark(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WYNote note = noteWithBody(reference(1) + run("a"));
        WYRichText text = bodyOf(note);
        WYCompositeData data;
        ASSERT_FALSE(WYIsError(data.Write(static_cast<unsigned long>(c.record.size()), c.record.data(), 0)));
        EXPECT_EQ(text.Append(data), c.status);
        ASSERT_EQ(text.Append(WYString("z")), 0UL);
        ASSERT_EQ(note.Save(0), 0UL);
        const NOTEID id = note.GetNoteID();
        text = WYRichText();
        note = WYNote();
        WYNote again = reopened(id);
        WYRichText stored = bodyOf(again);
        WYString s;
        EXPECT_EQ(stored.GetText(&s), 0UL);
    }
}

// Renaming rich text of several segments, or the font table, by name or by handle, keeps the
// value under the new name only, and the note record still saves and reads back.
TEST_F(RichTextItemTest, RenamedRichTextAndFontTableKeepTheirValue) {
    const std::string fonts = fontsValue({face(5, 0x22, "Arial")});
    struct Case {
        const char* name;
        bool byHandle;
    } cases[] = {{"Body", false}, {"Body", true}, {"$Fonts", false}, {"$Fonts", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.byHandle ? " by handle" : " by name"));
        WYNote note = noteWithBody(runsOf(50000), {{"$Fonts", fonts}});
        const std::string text = textOf(bodyOf(note));
        const WYString renamed("Renamed");
        if (c.byHandle) {
            WYItem item;
            ASSERT_EQ(note.GetItem(WYString(c.name), &item), 0UL);
            ASSERT_EQ(note.RenameItem(item, renamed), 0UL);
        } else {
            ASSERT_EQ(note.RenameItem(WYString(c.name), renamed), 0UL);
        }
        EXPECT_TRUE(storedValues(note, c.name).empty());
        ASSERT_EQ(note.Save(0), 0UL);
        ASSERT_EQ(note.Save(0), 0UL);
        const NOTEID id = note.GetNoteID();
        note = WYNote();
        WYNote again = reopened(id);
        EXPECT_TRUE(storedValues(again, c.name).empty());
        if (std::string(c.name) == "Body") {
            EXPECT_EQ(textOf(bodyOf(again, "Renamed")), text);
        } else {
            EXPECT_EQ(storedValues(again, "Renamed"), std::vector<std::string>{fonts});
            EXPECT_EQ(textOf(bodyOf(again)), text);
        }
    }
}

// A save the engine refuses at the first or at a later segment stores nothing of the new value
// and keeps the edit for the next save, which stores it once.
TEST_F(RichTextItemTest, ARefusedSaveKeepsTheEditAndLeavesNothingBehind) {
    for (uint32_t failing : {1u, 2u}) {
        SCOPED_TRACE(failing);
        WYNote note = noteWithBody(runsOf(50000));
        const std::vector<std::string> stored = storedValues(note, "Body");
        ASSERT_EQ(stored.size(), 2u);
        WYRichText text = bodyOf(note);
        ASSERT_EQ(text.Append(WYString("the edit")), 0UL);
        const std::string edited = textOf(text);
        EngTestFailCall("EngItemAppendByBlock", failing, ERR_MEMORY);
        EXPECT_NE(note.Save(0), 0UL);
        EngTestClearFailures();
        EXPECT_EQ(storedValues(note, "Body"), stored);
        EXPECT_TRUE(text.GetRichTextBody()->IsDirty());
        ASSERT_EQ(note.Save(0), 0UL);
        EXPECT_EQ(storedValues(note, "Body").size(), 2u);
        const NOTEID id = note.GetNoteID();
        text = WYRichText();
        note = WYNote();
        WYNote again = reopened(id);
        EXPECT_EQ(textOf(bodyOf(again)), edited);
    }
}

// Reading the value of an edited rich text (which writes its records) keeps the edit unsaved.
TEST_F(RichTextItemTest, ReadingAnEditedValueKeepsItDirty) {
    struct Case {
        const char* how;
        std::function<unsigned long(const WYItem&)> read;
    } cases[] = {
        {"Read",
         [](const WYItem& item) {
             char bytes[4] = {};
             return item.Read(0, sizeof bytes, bytes);
         }},
        {"ReadODS",
         [](const WYItem& item) {
             WORD type = 0;
             return item.ReadODS(0, _WORD, &type);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        WYNote note = noteWithBody(reference(1) + run("old"));
        WYRichText text = bodyOf(note);
        ASSERT_EQ(text.SetValue(WYString("new")), 0UL);
        ASSERT_EQ(c.read(text), 0UL);
        EXPECT_TRUE(text.GetRichTextBody()->IsDirty());
        ASSERT_EQ(note.Save(0), 0UL);
        const NOTEID id = note.GetNoteID();
        text = WYRichText();
        note = WYNote();
        WYNote again = reopened(id);
        EXPECT_EQ(textOf(bodyOf(again)), "new");
    }
}

// A new rich text of no note record, never written, is copied into a note record.
TEST_F(RichTextItemTest, AFreeStandingRichTextIsCopiedIntoANote) {
    WYRichText fresh;
    ASSERT_EQ(fresh.Append(WYString("fresh text")), 0UL);
    WYNote note = noteWith({{"Subject", le16(TYPE_TEXT) + "s"}});
    WYRichText copy;
    ASSERT_EQ(note.CreateItem(WYString("Body"), fresh, 0, WYITEMOPTION_ADD_ANOTHER, &copy), 0UL);
    EXPECT_EQ(textOf(copy), "fresh text");
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    copy = WYRichText();
    note = WYNote();
    WYNote again = reopened(id);
    EXPECT_EQ(textOf(bodyOf(again)), "fresh text");
}


// A stored segment of odd length ends in a record without its pad byte: it loads whole, an
// edit saves, and the saved segments hold the record with its zero pad byte.
TEST_F(RichTextItemTest, ASegmentOfOddLengthLoadsEditsAndSaves) {
    // A run of odd length (11 bytes) without the pad byte the fixture adds.
    const std::string odd = run("abc");
    const std::string cut = odd.substr(0, odd.size() - 1);
    struct Case {
        const char* name;
        std::vector<std::string> values;
        const char* text;
    } cases[] = {
        {"only segment", {le16(1) + reference(1) + cut}, "abc"},
        {"first of two", {le16(1) + reference(1) + cut, le16(1) + run("de")}, "abcde"},
        {"last of two", {le16(1) + reference(1) + run("de"), le16(1) + cut}, "deabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> items;
        for (const std::string& value : c.values) items.emplace_back("Body", value);
        WYNote note = noteWith(items);
        {
            WYRichText text = bodyOf(note);
            EXPECT_EQ(textOf(text), c.text);
            ASSERT_EQ(text.Append(WYString("z")), 0UL);
            ASSERT_EQ(note.Save(0), 0UL);
        }
        for (const std::string& value : storedValues(note, "Body")) EXPECT_EQ(value.size() % 2, 0u);
        EXPECT_EQ(textOf(bodyOf(note)), std::string(c.text) + "z");
    }
}
