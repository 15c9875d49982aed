// Font tables and font styles: face ids given out and taken back, positions, lookups of standard
// and missing faces, damaged stored tables, the "$Fonts" item of a note record written and read
// again, and the font id's parts (attributes, colour, size, face) with named faces.
#include "rtfixture.h"

#include <cstring>
#include <functional>

using namespace rt;

namespace {

// A typed null selects the constructor that takes a font id and a table, for ids that are read
// with no table behind them.
const WYFontTable* const kNoTable = nullptr;

CDFACE cdface(unsigned id, unsigned family, const char* name) {
    CDFACE f{};
    f.Face = static_cast<unsigned char>(id);
    f.Family = static_cast<unsigned char>(family);
    // The record is zeroed above and at most one byte less than the field is copied, so a name
    // that fills the field still ends in a zero.
    std::strncpy(f.Name, name, sizeof f.Name - 1);
    return f;
}

class FontTest : public RichTextTest {
protected:
    // A failed lookup is recorded as a test failure but does not stop the test: the caller then
    // goes on with whatever the handle holds.
    static WYFontTable tableOf(WYNote& note) {
        WYFontTable table;
        EXPECT_EQ(noteBody(note)->GetFontTable(&table), 0UL);
        return table;
    }
    // Face ids of the table in position order.
    static std::vector<int> ids(const WYFontTable& table) {
        std::vector<int> out;
        for (unsigned long i = 0; i < table.GetCount(); ++i) out.push_back(table[i].Face);
        return out;
    }
    // Appends by name with a fixed family byte and returns the id the table chose, so that tests
    // can check the numbering. A refusal is only recorded, and the test goes on.
    static unsigned char add(WYFontTable& table, const char* name) {
        unsigned char id = 0;
        EXPECT_EQ(table.Append(0x20, WYString(name), &id), 0UL);
        return id;
    }
};

}  // namespace

// ---- Font tables -------------------------------------------------------------------------------------------

TEST_F(FontTest, FaceIdsAreGivenOutAboveTheHighest) {
    // The next id is one above the highest id present, not the lowest free one. Once 7 is deleted
    // the highest is 6, so D gets 7 again; deleting 6 then leaves a gap below 7, and E gets 8.
    WYFontTable table;
    EXPECT_EQ(add(table, "A"), 5);
    EXPECT_EQ(add(table, "B"), 6);
    EXPECT_EQ(add(table, "C"), 7);
    ASSERT_EQ(table.DeleteByFaceID(7), 0UL);
    EXPECT_EQ(add(table, "D"), 7);
    ASSERT_EQ(table.DeleteByFaceID(6), 0UL);
    EXPECT_EQ(add(table, "E"), 8);

    // Ids given by the caller move the numbering only if they raise the highest id: after 12 comes
    // 13, while 6 merely fills the gap, so the next face gets 14.
    ASSERT_EQ(table.Append(cdface(12, 0, "Twelve")), 0UL);
    EXPECT_EQ(add(table, "F"), 13);
    ASSERT_EQ(table.Append(cdface(6, 0, "Six")), 0UL);
    EXPECT_EQ(add(table, "G"), 14);
    // A taken id or a taken name is enough for a clash, even if the other one is new. Id 4 clashes
    // with no face in this table but lies below 5, where custom ids start, so it gets a different
    // error.
    EXPECT_EQ(table.Append(cdface(6, 0, "Other")), WYERR_FACE_EXISTS);
    EXPECT_EQ(table.Append(cdface(30, 0, "Six")), WYERR_FACE_EXISTS);
    EXPECT_EQ(table.Append(cdface(4, 0, "Low")), WYERR_INVALID_PARAMETER);

    unsigned char id = 0;
    // Adding a face whose name is already in the table succeeds and hands back the existing id
    // instead of a new one.
    ASSERT_EQ(wy::RTAccess::AddFace(table, 0x99, "Six", &id), 0UL);  // the family byte may differ
    EXPECT_EQ(id, 6);
    // The longest accepted name has 31 characters; 32 is the first length refused.
    EXPECT_EQ(table.Append(0, WYString(std::string(32, 'n').c_str()), &id), WYERR_STRING_TOO_LONG);
    ASSERT_EQ(table.Append(0, WYString(std::string(31, 'n').c_str()), &id), 0UL);
}

// A face given by its parts is checked as a font style checks it, and a refused one is thrown
// (the table is left as it was: a handle without a body stays without one).
TEST_F(FontTest, FacesGivenByTheirPartsThrowWhatTheFontStyleRefuses) {
    const WYString courier("Courier");
    const WYString tooLong(std::string(32, 'n').c_str());
    const struct {
        const char* name;
        // False starts from a handle that has no table yet, which a refused call must not create.
        bool withTable;
        std::function<unsigned long(WYFontTable&)> call;
        unsigned long status;
    } cases[] = {
        {"AppendAStandardNameOfAnotherFamily", false,
         [&](WYFontTable& t) { return t.Append(2, 0x30, courier, FALSE, TRUE, nullptr); }, WYERR_STANDARD_FACE},
        {"InsertAStandardNameOfAnotherFamily", false,
         [&](WYFontTable& t) { return t.Insert(0, 2, 0x30, courier, FALSE, TRUE, nullptr); }, WYERR_STANDARD_FACE},
        {"AppendALongNameToATable", true,
         [&](WYFontTable& t) { return t.Append(0, 0x20, tooLong, FALSE, FALSE, nullptr); }, WYERR_STRING_TOO_LONG},
        {"InsertALongNameIntoATable", true,
         [&](WYFontTable& t) { return t.Insert(1, 0, 0x20, tooLong, FALSE, FALSE, nullptr); }, WYERR_STRING_TOO_LONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WYFontTable table;
        if (c.withTable) add(table, "Kept");
        // The lambda drops the status the call returns, so the case passes only if the status
        // arrives as an exception.
        EXPECT_EQ(thrown([&] { c.call(table); }), c.status);
        EXPECT_EQ(bool(table.IsNull()), !c.withTable);
        EXPECT_EQ(table.GetCount(), c.withTable ? 1UL : 0UL);
    }
    WYFontTable table;
    unsigned char id = 0;
    // With 1 instead of 2 as its first argument the standard name is accepted. The family byte
    // joins the first two arguments: 0x30 | 1 = 0x31.
    ASSERT_EQ(table.Append(1, 0x30, courier, FALSE, TRUE, &id), 0UL);
    CDFACE f{};
    ASSERT_EQ(table.GetCDFaceByFaceID(id, &f), 0UL);
    EXPECT_EQ(f.Family, 0x31);
}

TEST_F(FontTest, AFullTableTakesNoMoreFaces) {
    WYFontTable table;
    // Ids 5 to 255 make 251 faces. The id is a single byte, so one more face would need 256. The
    // names must differ, because a repeated name is refused before the table is full.
    for (int i = 5; i <= 255; ++i) ASSERT_EQ(add(table, ("F" + std::to_string(i)).c_str()), i);
    unsigned char id = 0;
    EXPECT_EQ(table.Append(0, WYString("more"), &id), WYERR_TOO_MANY_FONTS);
    EXPECT_EQ(table.GetCount(), 251UL);
}

TEST_F(FontTest, PositionsInsertAndDelete) {
    WYFontTable none;
    // A handle without a table accepts an insertion at position 0, which creates the table, but
    // not at a later position.
    EXPECT_EQ(none.Insert(1, cdface(5, 0, "A")), WYERR_OBJECT_NOT_INITIALIZED);
    WYFontTable table;
    ASSERT_EQ(table.Insert(0, cdface(5, 0, "A")), 0UL);
    for (const char* name : {"B", "C", "D"}) add(table, name);
    // A position equal to the count is allowed and puts the face at the end.
    ASSERT_EQ(table.Insert(table.GetCount(), cdface(20, 0, "E")), 0UL);
    ASSERT_EQ(table.Insert(1, cdface(21, 0, "F")), 0UL);
    EXPECT_EQ(ids(table), (std::vector<int>{5, 21, 6, 7, 8, 20}));
    ASSERT_EQ(table.DeleteByPosition(0, 1), 0UL);
    EXPECT_EQ(ids(table), (std::vector<int>{21, 6, 7, 8, 20}));
    // The second argument is a number of faces, not an end position: from 21, 6, 7, 8, 20 this
    // removes 6 and 7.
    ASSERT_EQ(table.DeleteByPosition(1, 2), 0UL);
    EXPECT_EQ(ids(table), (std::vector<int>{21, 8, 20}));
    CDFACE f{};
    // Three faces are left at positions 0 to 2, so 3 is the first position past the end.
    EXPECT_EQ(table.GetCDFaceByPosition(3, &f), WYERR_INVALID_PARAMETER);
    ASSERT_EQ(table.DeleteByName(WYString("E")), 0UL);
    EXPECT_EQ(ids(table), (std::vector<int>{21, 8}));
}

TEST_F(FontTest, LookupsOfStandardMissingAndCustomFaces) {
    WYFontTable table;
    add(table, "Helv Custom");
    CDFACE f{};
    // Standard faces are found by id although the table holds only the custom face added above.
    const std::vector<std::pair<unsigned, const char*>> standard = {{0, "Tms Rmn"}, {1, "Helv"}, {4, "Courier"}};
    for (const auto& s : standard) {
        ASSERT_EQ(table.GetCDFaceByFaceID(static_cast<unsigned char>(s.first), &f), 0UL);
        EXPECT_STREQ(f.Name, s.second);
    }
    // Id 3 is neither one of these standard faces nor in the custom range, so it is an error. Id
    // 200 could be a custom face and is merely absent: the lookup warns and still fills the record
    // with the id asked for, family 0 and a substitute name.
    EXPECT_EQ(thrown([&] { table.GetCDFaceByFaceID(3, &f); }), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(table.GetCDFaceByFaceID(200, &f), WYWARN_NOT_FOUND);
    EXPECT_EQ(f.Face, 200);
    EXPECT_EQ(f.Family, 0);
    EXPECT_STREQ(f.Name, "MS_SERIF");
    // Lookup by name searches only the table's own entries, so "Helv" is not found although id 1
    // is known. The whole name must match, including its case.
    EXPECT_EQ(table.GetCDFaceByName(WYString("Helv"), &f), WYWARN_NOT_FOUND);
    EXPECT_EQ(table.GetCDFaceByName(WYString("helv custom"), &f), WYWARN_NOT_FOUND);
    ASSERT_EQ(table.GetCDFaceByName(WYString("Helv Custom"), &f), 0UL);
    EXPECT_EQ(f.Face, 5);
}

TEST_F(FontTest, DamagedStoredTablesAreRefused) {
    const std::vector<std::string> two = {face(5, 0, "A"), face(6, 0, "B")};
    WYNote full = noteWith({{"$Fonts", fontsValue(two, 256)}});
    // Getting the table succeeds even for a damaged value; the damage is reported by the first
    // call that has to read the faces, and by an append as well.
    WYFontTable table = tableOf(full);
    CDFACE f{};
    EXPECT_EQ(table.GetCDFaceByPosition(0, &f), WYERR_TOO_MANY_FONTS);
    EXPECT_EQ(table.GetCDFaceByName(WYString("A"), &f), WYERR_TOO_MANY_FONTS);
    unsigned char id = 0;
    EXPECT_EQ(table.Append(0, WYString("C"), &id), WYERR_TOO_MANY_FONTS);

    // A count of 3 is within the limit but promises one face more than the value holds, so the
    // value counts as invalid rather than as too full.
    WYNote shortValue = noteWith({{"$Fonts", fontsValue(two, 3)}});
    EXPECT_EQ(tableOf(shortValue).GetCDFaceByPosition(0, &f), WYERR_RT_INVALID);
}

TEST_F(FontTest, TheFontsItemIsWrittenAndReadBack) {
    WYNote note = noteWith({{"$Fonts", fontsValue({face(5, 0x22, "Arial"), face(9, 0x11, "Serif Nine")})}});
    WYFontTable table = tableOf(note);
    EXPECT_EQ(ids(table), (std::vector<int>{5, 9}));
    // The new id follows the highest stored id, 9, not the number of faces. The handle shares the
    // note's table, so the save below writes this face without the table being handed back.
    EXPECT_EQ(add(table, "Added"), 10);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    // The test lets go of its note before opening the record again, so that the checks below look
    // at what was stored.
    note = WYNote();

    WYNote again;
    ASSERT_EQ(db_.GetNote(id, &again), 0UL);
    ASSERT_EQ(again.Open(0), 0UL);
    WYFontTable read = tableOf(again);
    EXPECT_EQ(ids(read), (std::vector<int>{5, 9, 10}));
    EXPECT_EQ(read[0].Family, 0x22);
    EXPECT_STREQ(read[2].Name, "Added");

    // The last face gone, the table cannot be written.
    ASSERT_EQ(read.DeleteByPosition(0, 3), 0UL);
    EXPECT_EQ(again.Save(0), WYERR_NO_FONTS);
}

// A custom face registered with a note record that has no font table gives it one.
TEST_F(FontTest, RegisteringAFaceCreatesTheNotesFontTable) {
    WYNote note = noteWith({{"Subject", le16(TYPE_TEXT) + "x"}});
    WYFontTable none;
    EXPECT_EQ(noteBody(note)->GetFontTable(&none), WYWARN_NOT_FOUND);
    WYFontStyle style(0, 0x20, WYString("Garamond"), FALSE, FALSE);
    ASSERT_EQ(style.SetPointSize(14), 0UL);
    ASSERT_EQ(noteBody(note)->RegisterFontFace(&style), 0UL);
    // Point size 14 is the top byte (0x0E), colour and attributes are zero, and the low byte is
    // face id 5, the first id of the newly created table.
    EXPECT_EQ(style.GetFontID(), 0x0E000005UL);
    EXPECT_EQ(ids(tableOf(note)), (std::vector<int>{5}));
    ASSERT_EQ(note.Save(0), 0UL);

    // The second face goes into the table that the first registration created, also after the
    // save, and gets the next id.
    WYFontStyle other(0, 0x20, WYString("Baskerville"), FALSE, FALSE);
    ASSERT_EQ(noteBody(note)->RegisterFontFace(&other), 0UL);
    EXPECT_EQ(other.GetFontID() & 0xFF, 6UL);
    ASSERT_EQ(noteBody(note)->RegisterFontFace(&style), 0UL);  // known: the same id
    EXPECT_EQ(style.GetFontID() & 0xFF, 5UL);
}

// In a note record without a font table, a run given a face of its own reads it back at once,
// and a later change of the size alone keeps it, also after a save.
TEST_F(FontTest, AFaceGivenInANoteWithoutFontsStays) {
    const std::string composite = le16(TYPE_COMPOSITE);
    WYNote note = noteWith({{"Body", composite + reference(1) + run("abc")}});
    WYRichText text = bodyItem(note);
    // Looks the run up afresh in the tree, so the checks do not depend on an object taken before a
    // style change. Without any text run it returns an empty object, on which faceOf must not be
    // called.
    auto firstRun = [](const WYRichText& t) {
        for (const WYRTObject& child : children(top(t.GetRichTextBody())))
            if (child.IsType(WYRTTYPE_STYLIZED_TEXT)) return child;
        return WYRTObject();
    };
    auto faceOf = [](const WYRTObject& run) {
        WYFontStyle style;
        EXPECT_EQ(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(run))->GetFontStyle(&style), 0UL);
        return std::make_pair(wytest::bytesOf(style.GetFaceName()), style.GetPointSize());
    };
    const WYRTObject run = firstRun(text);
    const WYFontStyle garamond(0, 0x20, WYString("Garamond"), FALSE, FALSE);
    // The range goes from before character 1 to after character 3, all of "abc", so the first run
    // found afterwards carries the new style as a whole.
    ASSERT_EQ(text.SetFontStyle(cursorAt(run, 1, FALSE), cursorAt(run, 3, TRUE), garamond, WYFONTMASK_ALL), 0UL);
    EXPECT_EQ(faceOf(firstRun(text)).first, "Garamond");
    // This style has the default face, not Garamond. Only the size mask below keeps that face from
    // replacing the run's own.
    WYFontStyle bigger;
    ASSERT_EQ(bigger.SetPointSize(18), 0UL);
    ASSERT_EQ(text.SetFontStyle(cursorAt(run, 1, FALSE), cursorAt(run, 3, TRUE), bigger, WYFONTMASK_SIZE), 0UL);
    EXPECT_EQ(faceOf(firstRun(text)), std::make_pair(std::string("Garamond"), 18UL));
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    // Both handles are released before the record is reopened, so face and size are read from the
    // saved items.
    text = WYRichText();
    note = WYNote();
    WYNote again = reopened(id);
    EXPECT_EQ(faceOf(firstRun(bodyItem(again))), std::make_pair(std::string("Garamond"), 18UL));
}

// ---- Font styles --------------------------------------------------------------------------------------------

struct AttributeCase {
    unsigned short word;
    unsigned long status;
    // Zero for refused words: the byte must stay as SetDefaults left it.
    unsigned attributeByte;  // byte of the font id after setting
};

class AttributeTest : public FontTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeTest, MapsTheAttributeWordToTheFontIdByte) {
    const AttributeCase& p = GetParam();
    WYFontStyle style;
    ASSERT_EQ(style.SetDefaults(), 0UL);
    EXPECT_EQ(style.SetAttributes(p.word), p.status);
    // The attributes are the second lowest byte of the font id, between the face and the colour.
    EXPECT_EQ((style.GetFontID() >> 8) & 0xFF, p.attributeByte);
    if (p.status == 0) {
        EXPECT_EQ(style.GetAttributes(), p.word);
    }
}

// Shadow, emboss and extrude share the bit 0x80: emboss is 0x90 (0x91 with bold) and extrude 0xA0
// (0xA2 with italic). Superscript together with shadow would also give 0x90 and read back as
// emboss, so it is refused, as is emboss combined with extrude.
INSTANTIATE_TEST_SUITE_P(
    Attributes, AttributeTest,
    ::testing::Values(AttributeCase{WYFONTATTRIB_BOLD | WYFONTATTRIB_EMBOSS, 0, 0x91},
                      AttributeCase{WYFONTATTRIB_ITALIC | WYFONTATTRIB_EXTRUDE, 0, 0xA2},
                      AttributeCase{WYFONTATTRIB_UNDERLINE | WYFONTATTRIB_STRIKEOUT | WYFONTATTRIB_SUBSCRIPT, 0, 0x2C},
                      AttributeCase{WYFONTATTRIB_SHADOW, 0, 0x80},
                      AttributeCase{WYFONTATTRIB_SUPERSCRIPT | WYFONTATTRIB_SHADOW, WYERR_INVALID_PARAMETER, 0},
                      AttributeCase{WYFONTATTRIB_EMBOSS | WYFONTATTRIB_EXTRUDE, WYERR_INVALID_PARAMETER, 0}));

TEST_F(FontTest, TheFontIdsParts) {
    WYFontStyle style;
    // Only the size is set; the low byte 1 is the face a fresh style starts with.
    ASSERT_EQ(style.SetPointSize(12), 0UL);
    EXPECT_EQ(style.GetFontID(), 0x0C000001UL);
    EXPECT_STREQ(style.GetFaceName(), "Helv");
    // The colour is cut to its low byte. The ninth bit of 0x1FF must not spill into the size byte
    // above it, which is why the size is checked again.
    ASSERT_EQ(style.SetColor(0x1FF), 0UL);
    EXPECT_EQ(style.GetColor(), 0xFF);
    EXPECT_EQ(style.GetPointSize(), 12UL);

    // Bit 0x40 belongs to no known attribute. The getter reports it, but the setter accepts the
    // word and drops the bit, so writing back what was read can change the font id.
    const WYFontStyle unknownBit(0x0A004001, kNoTable);
    EXPECT_EQ(unknownBit.GetAttributes(), 0x0040);
    WYFontStyle copy(unknownBit);
    ASSERT_EQ(copy.SetAttributes(copy.GetAttributes()), 0UL);
    EXPECT_EQ((copy.GetFontID() >> 8) & 0xFF, 0UL);

    // The offset depends on the size in the top byte: 28 points give 3 and 13 points give 1.
    // Without the shadow bit it is 0 at any size.
    const std::vector<std::pair<unsigned long, unsigned long>> shadows = {
        {0x1C008001, 3}, {0x0D008001, 1}, {0x1C000001, 0}};
    for (const auto& s : shadows) EXPECT_EQ(WYFontStyle(s.first, kNoTable).GetShadowOffset(), s.second) << s.first;

    EXPECT_EQ(thrown([] { WYFontStyle(0x0A000003, kNoTable).GetFaceName(); }), WYERR_INVALID_PARAMETER);
}

TEST_F(FontTest, NamedFacesAndCustomFaceIds) {
    // A standard name with its matching family arguments resolves to the standard id 4 instead of
    // taking a custom one.
    const WYFontStyle courier(1, 0x30, WYString("Courier"), FALSE, TRUE);
    EXPECT_EQ(courier.GetFaceID(), 4);
    EXPECT_EQ(thrown([] { WYFontStyle(2, 0x30, WYString("Courier"), FALSE, TRUE); }), WYERR_STANDARD_FACE);
    const WYFontStyle custom(2, 0x30, WYString("Optima"), TRUE, FALSE);
    EXPECT_EQ(custom.GetFaceID(), 5);
    CDFACE f{};
    ASSERT_EQ(custom.GetCDFace(&f), 0UL);
    // The first two arguments join to 0x32, and the TRUE after the name adds 0x04.
    EXPECT_EQ(f.Family, 0x32 | 0x04);
    EXPECT_STREQ(f.Name, "Optima");

    WYFontStyle sized(custom);
    // The mask lets only the size byte through: 0x18 gives 24 points, while face id 1 in the same
    // value is ignored and the custom face stays.
    ASSERT_EQ(sized.SetFontID(0x18000001, WYFONTMASK_SIZE), 0UL);
    EXPECT_EQ(sized.GetPointSize(), 24UL);
    EXPECT_STREQ(sized.GetFaceName(), "Optima");
    // A bare id brings no name for custom face 7, so it cannot be taken over as the face.
    EXPECT_EQ(sized.SetFontID(0x0A000007, WYFONTMASK_FACE), WYERR_INVALID_PARAMETER);

    // The same custom face under different ids of two note records.
    WYNote six = noteWith({{"$Fonts", fontsValue({face(6, 0x20, "Gill")})}});
    WYNote nine = noteWith({{"$Fonts", fontsValue({face(9, 0x20, "Gill")})}});
    WYFontTable sixTable = tableOf(six), nineTable = tableOf(nine);
    // Equality compares the faces the ids stand for in their own tables, so 6 and 9 match as
    // "Gill". The rest of the id must still agree: 0x0B against 0x0A in the size byte makes the
    // styles differ.
    EXPECT_TRUE(WYFontStyle(0x0A000106, &sixTable) == WYFontStyle(0x0A000109, &nineTable));
    EXPECT_FALSE(WYFontStyle(0x0A000106, &sixTable) == WYFontStyle(0x0B000109, &nineTable));
    // Id 7 is in the custom range but not in this table, so the name falls back to the substitute
    // instead of raising the error that id 3 gets.
    EXPECT_STREQ(WYFontStyle(0x0A000107, &sixTable).GetFaceName(), "MS_SERIF");
}
