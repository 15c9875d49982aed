// Subforms in rich text: the empty runs around a stored subform, round trips with and without
// them, names of named subforms (refused when unterminated), and computed subforms with their
// formula (bytes after the code kept).
#include "rtfixture.h"
#include "rtkinds.h"

using namespace rt;

namespace {

std::string subformText(const WYString& s) { return wytest::bytesOf(s); }

class SubformTest : public RichTextTest {
protected:
    // A stored design note of the form class with the items; its note ID.
    NOTEID storeForm(const std::vector<std::pair<std::string, std::string>>& items) {
        WYNote note = noteWith(items, NOTE_CLASS_FORM);
        const NOTEID id = static_cast<NOTEID>(note.GetNoteID());
        EXPECT_EQ(note.Close(), 0UL);
        return id;
    }

    static std::string named(const std::string& name) {
        return hotspotBegin(0xFFAD, 14, 0x09, name + std::string(1, '\0'));
    }
};

}  // namespace

TEST_F(SubformTest, StoredSubformsKeepTheirRunsAndWriteBack) {
    const std::string content = reference(1) + run("inside");
    const std::string withRuns = reference(1) + run("") + named("Header") + content + hotspotEnd() + run("");
    const std::string without = reference(1) + run("x") + named("Header") + content + hotspotEnd();
    for (const std::string& stream : {withRuns, without}) {
        WYRichTextBody* body = parsed(stream);
        const std::vector<WYRTObject> kids = children(top(body));
        ASSERT_EQ(kids.back().GetType(), WYRTTYPE_SUBFORM);
        EXPECT_EQ(writeBack(body), stream);
        EXPECT_EQ(subformText(WYRTSubform(kids.back()).GetName()), "Header");
        // Its size is what it writes: the runs around it count with it.
        const std::string before = stream == withRuns ? reference(1) : reference(1) + run("x");
        EXPECT_EQ(kids.back().GetSize(), stream.size() - before.size());
    }
    // The runs are not children of the top container.
    EXPECT_EQ(types(children(top(parsed(withRuns)))),
              (std::vector<WYRTTYPE>{WYRTTYPE_PAB_REFERENCE, WYRTTYPE_SUBFORM}));

    const std::string unterminated = reference(1) + hotspotBegin(0xFFAD, 14, 0x09, "Head") + hotspotEnd();
    WYRichTextBody* body = parsed(unterminated);
    EXPECT_EQ(thrown([&] { WYRTSubform(children(top(body)).back()).GetName(); }), 0xC0000024UL);
    EXPECT_EQ(writeBack(body), unterminated);
}

TEST_F(SubformTest, ComputedSubformsAndTheirFormula) {
    const WYFormula first("\"Header\"");
    WYRTComputedSubform subform(first);
    EXPECT_EQ(subform.GetType(), WYRTTYPE_COMPUTED_SUBFORM);
    wy::HotspotBegin begin{};
    std::string data;
    ASSERT_EQ(wy::ReadHotspotData(wy::RTAccess::Body(subform), &begin, &data), 0UL);
    EXPECT_EQ(static_cast<unsigned long>(begin.flags), 0x19UL);
    EXPECT_EQ(data, std::string(first.GetCode(), first.GetCodeLength()));

    // Written inside a rich text: empty run, begin record, end record, empty run, in a
    // paragraph of its own.
    WYRichTextBody* body = parsed(reference(1) + run("x"));
    WYRTContainer t = top(body);
    WYRTObject copy;
    ASSERT_EQ(t.Append(subform, &copy), 0UL);
    const std::string written = writeBack(body);
    WYRichTextBody* again = parsed(written);
    EXPECT_EQ(writeBack(again), written);
    const std::vector<WYRTObject> kids = children(top(again));
    ASSERT_EQ(kids.size(), 8UL);
    EXPECT_EQ(kids[4].GetType(), WYRTTYPE_COMPUTED_SUBFORM);

    // A longer formula grows the record and keeps the bytes that followed the old code.
    const std::string stored = record(0xFFAD, le16(14) + le32(0x19) + le16(first.GetCodeLength()) +
                                                  std::string(first.GetCode(), first.GetCodeLength()) + "XY");
    WYRichTextBody* withTail = parsed(reference(1) + stored + hotspotEnd());
    WYRTComputedSubform parsedSubform(children(top(withTail)).back());
    const WYFormula longer("\"A much longer subform name\"");
    ASSERT_EQ(parsedSubform.SetFormula(longer), 0UL);
    ASSERT_EQ(wy::ReadHotspotData(wy::RTAccess::Body(parsedSubform), &begin, &data), 0UL);
    EXPECT_EQ(data, std::string(longer.GetCode(), longer.GetCodeLength()));
    EXPECT_EQ(static_cast<unsigned long>(begin.length), 12 + longer.GetCodeLength() + 2);
    WYFormula got;
    ASSERT_EQ(parsedSubform.GetFormula(&got), 0UL);
    EXPECT_EQ(std::string(got.GetCode(), got.GetCodeLength()), std::string(longer.GetCode(), longer.GetCodeLength()));
    const std::string out = writeBack(withTail);
    EXPECT_NE(out.find(std::string(longer.GetCode(), longer.GetCodeLength()) + "XY"), std::string::npos);
    EXPECT_EQ(subformText(WYRTSubform(children(top(parsed(reference(1) + named("Abcdef") + hotspotEnd()))).back()).GetName()),
              "Abcdef");

    EXPECT_EQ(thrown([] { WYRTComputedSubform s{WYFormula()}; }), 0xC0000017UL);
    WYRichTextBody* named6 = parsed(reference(1) + named("Abcdef") + hotspotEnd());
    const WYRTObject namedObject = children(top(named6)).back();
    EXPECT_EQ(thrown([&] { WYRTComputedSubform s(namedObject); }), 0xC0000021UL);
    EXPECT_EQ(static_cast<WYRTSubformBody*>(wy::RTAccess::Body(namedObject))->GetFormula(&got), 0xD00000FAUL);
    EXPECT_EQ(static_cast<WYRTSubformBody*>(wy::RTAccess::Body(namedObject))->SetFormula(longer), 0xC0000023UL);
}

namespace {

// Reaches the protected constructor from a note and the cache setter.
class CachingSubform : public WYRTSubform {
public:
    explicit CachingSubform(const WYRTObject& object) : WYRTSubform(object) {}
    explicit CachingSubform(const WYSubform& note) : WYRTSubform(note) {}
    using WYRTSubform::SetSubform;
};

}  // namespace

// A named subform finds its design note by name in the database of the note that holds it,
// once; a computed one, or a name the database lacks, finds nothing.
TEST_F(SubformTest, NamedSubformsFindTheirDesignNote) {
    const NOTEID subformID =
        storeForm({{"$TITLE", le16(TYPE_TEXT) + "Header"}, {"$Flags", le16(TYPE_TEXT) + "U"}});
    storeForm({{"$TITLE", le16(TYPE_TEXT) + "Footer"}, {"$Flags", le16(TYPE_TEXT) + "U"}});
    const WYFormula formula("\"Header\"");
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    const std::string stream = reference(1) + named("Header") + run("in") + hotspotEnd() + named("Missing") +
                               hotspotEnd() + hotspotBegin(0xFFAD, 14, 0x19, code) + hotspotEnd();
    WYNote holder = noteWith({{"Body", le16(TYPE_COMPOSITE) + stream}});
    const std::vector<WYRTObject> kids = children(top(richTextOf(holder)));
    ASSERT_EQ(kids.size(), 4UL);

    CachingSubform header(kids[1]);
    WYSubform found;
    ASSERT_EQ(header.GetSubform(&found), 0UL);
    EXPECT_EQ(found.GetNoteID(), subformID);
    // Kept: the note is not looked up again.
    ASSERT_EQ(db_.DeleteNote(static_cast<unsigned long>(subformID)), 0UL);
    WYSubform again;
    ASSERT_EQ(header.GetSubform(&again), 0UL);
    EXPECT_EQ(again.GetNoteID(), subformID);
    EXPECT_EQ(header.GetSubform(nullptr), 0xC0000018UL);

    WYSubform none;
    EXPECT_EQ(WYRTSubform(kids[2]).GetSubform(&none), 0xD00000FAUL);
    EXPECT_TRUE(none.IsNull());
    // Outside a note record there is no database to look in.
    WYRichTextBody* loose = parsed(reference(1) + named("Header") + hotspotEnd());
    EXPECT_EQ(WYRTSubform(children(top(loose)).back()).GetSubform(&none), 0xD00000FAUL);

    // Only a note of the same name is kept.
    WYSubform footer;
    ASSERT_EQ(db_.GetDatabaseBody()->FindFormNote(WYString("Footer"), 1, &footer), 0UL);
    CachingSubform missing(kids[2]);
    EXPECT_EQ(missing.SetSubform(&footer), 0xC0000019UL);
    EXPECT_EQ(missing.GetSubform(&none), 0xD00000FAUL);
    EXPECT_EQ(missing.SetSubform(nullptr), 0xC0000017UL);
    WYSubform same;
    ASSERT_EQ(db_.GetDatabaseBody()->FindFormNote(WYString("Footer"), 1, &same), 0UL);
    CachingSubform footerPlaced(children(top(parsed(reference(1) + named("Footer") + hotspotEnd()))).back());
    ASSERT_EQ(footerPlaced.SetSubform(&same), 0UL);
    ASSERT_EQ(footerPlaced.GetSubform(&none), 0UL);
    EXPECT_EQ(none.GetNoteID(), same.GetNoteID());

    // Nothing inside a subform is found from the subform itself.
    WYRTObject inside;
    EXPECT_EQ(static_cast<WYRTSubformBody*>(wy::RTAccess::Body(kids[1]))->FindFirst(WYRTTYPE_STYLIZED_TEXT, &inside), 0xD00000FAUL);
    EXPECT_TRUE(inside.IsNull());
}

// A named subform made from a subform note holds a copy of the note's content, without the
// paragraph mark and reference that open it, between the empty runs and its records.
TEST_F(SubformTest, ANamedSubformFromItsNoteCopiesTheContent) {
    const NOTEID id = storeForm({{"$TITLE", le16(TYPE_TEXT) + "Header"},
                                      {"$Flags", le16(TYPE_TEXT) + "U"},
                                      {"$Body", le16(TYPE_COMPOSITE) + mark() + reference(1) + run("from the note")}});
    WYNote found;
    ASSERT_EQ(db_.GetDatabaseBody()->FindFormNote(WYString("Header"), 1, &found), 0UL);
    WYSubform note;
    static_cast<WYNote&>(note) = found;
    ASSERT_FALSE(note.IsOpen());
    const CachingSubform made(note);
    EXPECT_EQ(subformText(made.GetName()), "Header");
    std::string begin = named("Header");
    begin.back() = '\0';  // a new record's pad byte is zero
    // Placed in a form, the subform stands in a paragraph of its own: a mark and a new
    // paragraph reference before it, a mark, the reference of the paragraph it came into and a
    // run after it.
    const std::string before = reference(1) + run("x");
    WYNote form = noteWith({{"Body", le16(TYPE_COMPOSITE) + before}}, NOTE_CLASS_FORM);
    WYRichTextBody* body = richTextOf(form);
    ASSERT_EQ(top(body).Append(made, nullptr), 0UL);
    EXPECT_EQ(writeBack(body), before + mark() + reference(2) + run("") + begin + run("from the note") + hotspotEnd() +
                                   run("") + mark() + reference(1) + run(""));
    WYSubform kept;
    ASSERT_EQ(made.GetSubform(&kept), 0UL);
    EXPECT_EQ(kept.GetNoteID(), id);
    EXPECT_FALSE(note.IsOpen());
}

// A named subform leaving a form's rich text takes its name out of "$SubForms"; the last name
// takes the item with it.
TEST_F(SubformTest, RemovingANamedSubformTakesItsNameFromTheForm) {
    const std::string names = le16(TYPE_TEXT_LIST) + le16(2) + le16(6) + le16(6) + "HeaderFooter";
    const std::string stream = reference(1) + named("Header") + hotspotEnd() + named("Footer") + hotspotEnd();
    const NOTEID id = storeForm({{"$TITLE", le16(TYPE_TEXT) + "Main"},
                                      {"$SubForms", names},
                                      {"$Body", le16(TYPE_COMPOSITE) + stream}});
    WYNote form;
    ASSERT_EQ(db_.GetNote(static_cast<unsigned long>(id), &form), 0UL);
    ASSERT_EQ(form.Open(0), 0UL);
    const std::vector<WYRTObject> kids = children(top(richTextOf(form, "$Body")));
    ASSERT_EQ(kids.size(), 3UL);

    ASSERT_EQ(wy::RTAccess::Body(kids[1])->RemoveAndClose(), 0UL);
    WYText left;
    ASSERT_EQ(form.GetItem(WYString("$SubForms"), &left), 0UL);
    ASSERT_EQ(left.GetCount(), 1UL);
    EXPECT_EQ(subformText(WYString(left[0])), "Footer");
    ASSERT_EQ(wy::RTAccess::Body(kids[2])->RemoveAndClose(), 0UL);
    EXPECT_FALSE(form.HasItem(WYString("$SubForms")));

    EXPECT_EQ(wy::RemoveSubformName(noteBody(form), WYString("")), 0xC0000025UL);
    EXPECT_EQ(wy::RemoveSubformName(nullptr, WYString("x")), 0xC000007BUL);
}
