// Bitmaps and metafiles of graphics: each kind parsed, read through its handles and written back
// byte for byte; pictures built from structures and copied; parts whose stored lengths or counts
// lie answer with a status, never with bytes from outside their record.
#include "rtfixture.h"
#include "rtkinds.h"

using namespace rt;

namespace {

// Records with their fields filled in.
std::string pictureHeader(unsigned width, unsigned height, unsigned bits, unsigned segments, unsigned colors,
                         unsigned patterns) {
    // 300 and 200 are the destination size the tests read back. The last three fields are the
    // counts of segments, colours and patterns, and a header cut off before them fails the parse.
    return longRecord(0x95, le16(300) + le16(200) + zeros(12) + le16(width) + le16(height) + le16(bits) + zeros(4) +
                                le16(segments) + le16(colors) + le16(patterns));
}
// A negative dataSize stores the true size of data. Any other value goes into the size field as it
// is while the record keeps its real length: pictureSegment(1, "tiny", 400) claims 400 bytes over
// a record that holds four.
std::string pictureSegment(unsigned scanlines, const std::string& data, long dataSize = -1) {
    return longRecord(0x96, zeros(8) + le16(scanlines) + le16(dataSize >= 0 ? unsigned(dataSize) : unsigned(data.size())) +
                                data);
}
// Entries of n three-byte colours: entry i is (i, i + 1, i + 2).
std::string paletteEntries(unsigned n) {
    // The rising bytes make every value predictable from its entry and component: 16 entries give
    // 48 bytes, and the third byte of entry 15 is 17.
    std::string out;
    for (unsigned i = 0; i < n; ++i) out += std::string{char(i), char(i + 1), char(i + 2)};
    return out;
}
// The count is written independently of the bytes, so a test can claim more entries than the
// record holds. One byte stands for one entry: "abc" goes with a count of 3.
std::string transparency(unsigned count, const std::string& bytes) {
    return longRecord(0xC5, zeros(2) + le16(count) + bytes);
}
// Windows (0x9F) and PM (0x9E) headers share this layout. The two 0xFFFF fields check sign
// extension: they read back as mapping mode -1 and drawing width 0xFFFFFFFF, while the height 40
// stays 40.
std::string extentHeader(unsigned signature, unsigned segments) {
    return longRecord(signature, le16(0xFFFF) + le16(0xFFFF) + le16(40) + le16(640) + le16(480) + le32(123456) +
                                     le16(segments));
}
// Unlike the extent header, this one has no mapping mode and no drawing size; it starts directly
// with the original size.
std::string macHeader(unsigned segments) {
    return longRecord(0xA0, le16(640) + le16(480) + le32(123456) + le16(segments));
}
// There is no segment count, as this kind is a single record. The drawing height 0xFFFE is a
// negative 16-bit value and reads back as 0xFFFFFFFE.
std::string cgmRecord() { return longRecord(0x9D, le16(8) + le16(100) + le16(0xFFFE) + le16(640) + le16(480)); }
// As in pictureSegment, dataSize can overstate the data. The data starts at offset 10, behind the
// six-byte long header and the two 16-bit fields, which is where the test that builds pictures by
// hand writes it.
std::string segment(unsigned signature, const std::string& data, long dataSize = -1) {
    const unsigned size = dataSize >= 0 ? unsigned(dataSize) : unsigned(data.size());
    return longRecord(signature, le16(size) + le16(4096) + data);
}

// Adds to the common fixture a parse that checks the round trip before it hands out an object, so
// the reads that follow go through a tree that has already been written once.
class PictureTest : public RichTextTest {
protected:
    // The first object of a parsed stream that writes back byte for byte.
    WYRTObject firstOf(const std::string& stream) {
        // A tree reads the written item after a write, so the returned object is read from its new
        // place and not from the parsed stream. If nothing was parsed, at(0) throws and the test
        // fails there.
        WYRichTextBody* body = parsed(stream);
        EXPECT_EQ(writeBack(body), stream);
        return children(top(body)).at(0);
    }
};

// Works for segments and tables alike, since both offer Read(count, buffer, offset). The count
// must be at least 1, because a read of zero bytes is refused. A failed read is reported, but the
// string is still returned.
template <class Part>
std::string dataOf(Part part, unsigned long count, unsigned long offset = 0) {
    std::string out(count, '\0');
    EXPECT_EQ(part.Read(count, &out[0], offset), 0UL);
    return out;
}

}  // namespace

// ---- Bitmaps ---------------------------------------------------------------------------------------------

TEST_F(PictureTest, ABitmapWithEveryPartReadsThroughItsHandlesAndWritesBack) {
    // The header announces two segments, 16 colours and one pattern, and the records follow in the
    // order they are expected back. The pattern table deliberately holds two entries against the
    // one announced, which shows below where its count comes from.
    const std::string stream = graphic() + pictureHeader(32, 16, 8, 2, 16, 1) + transparency(3, "abc") +
                               pictureSegment(10, std::string(100, 'p')) + pictureSegment(6, "last") +
                               longRecord(0x97, paletteEntries(16)) + longRecord(0x98, paletteEntries(2)) + run("after");
    WYGraphic graphic(firstOf(stream));
    WYBitmap bitmap;
    ASSERT_EQ(graphic.GetBitmap(&bitmap), 0UL);
    EXPECT_EQ(bitmap.GetClassID(), WYCLASSID_WYBITMAP);
    EXPECT_EQ(bitmap.GetWidth(), 32UL);
    EXPECT_EQ(bitmap.GetHeight(), 16UL);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 8UL);
    EXPECT_EQ(bitmap.GetDestinationWidth(), 300UL);
    EXPECT_EQ(bitmap.GetDestinationHeight(), 200UL);
    EXPECT_EQ(bitmap.GetSegmentCount(), 2UL);

    // Segments by index, with their data and their bitmap.
    WYBitmapSegment first = bitmap[0], second = bitmap[1];
    // The scanlines of the two segments, 10 and 6, add up to the bitmap's height of 16.
    EXPECT_EQ(first.GetScanlineCount(), 10UL);
    EXPECT_EQ(first.GetDataSize(), 100UL);
    EXPECT_EQ(dataOf(first, 100), std::string(100, 'p'));
    // The offset counts from the start of the segment's data, not of its record: two bytes from
    // offset 2 of "last" are "st".
    EXPECT_EQ(dataOf(second, 2, 2), "st");
    // Index 2 is the first one past the announced count of 2, hence the subscript error. An index
    // inside the count whose segment is absent gives WYERR_CORRUPT instead.
    EXPECT_EQ(thrown([&] { (void)bitmap[2]; }), WYERR_SUBSCRIPT);
    WYBitmap parent;
    ASSERT_EQ(second.GetBitmap(&parent), 0UL);
    // Comparing bodies and not field values shows that the segment leads back to the very same
    // bitmap and not to an equal copy.
    EXPECT_EQ(wy::RTAccess::Body(parent), wy::RTAccess::Body(bitmap));

    // Tables: counts, bytes and entries.
    WYBitmapColorTable colors;
    WYBitmapPatternTable patterns;
    WYBitmapTransparencyTable clear;
    ASSERT_EQ(bitmap.GetColorTable(&colors), 0UL);
    ASSERT_EQ(bitmap.GetPatternTable(&patterns), 0UL);
    ASSERT_EQ(bitmap.GetTransparencyTable(&clear), 0UL);
    // Colour and pattern counts follow the length of the table's own record: 48 / 3 = 16 and 6 / 3
    // = 2, although the header announces only one pattern.
    EXPECT_EQ(colors.GetCount(), 16UL);
    EXPECT_EQ(patterns.GetCount(), 2UL);
    EXPECT_EQ(clear.GetCount(), 3UL);
    EXPECT_EQ(dataOf(colors, 48), paletteEntries(16));
    EXPECT_EQ(dataOf(clear, 3), "abc");
    // Entry i is (i, i + 1, i + 2), so red of entry 5 is 5, blue of entry 15 is 17 and green of
    // entry 1 is 2.
    EXPECT_EQ(colors(5, WYBITMAPCOLORVALUE_RED), 5UL);
    EXPECT_EQ(colors(15, WYBITMAPCOLORVALUE_BLUE), 17UL);
    EXPECT_EQ(patterns(1, WYBITMAPCOLORVALUE_GREEN), 2UL);
    // The two refusals differ: entry 16 is one past the last of 16, while the next line takes the
    // valid entry 0 with a component that does not exist.
    EXPECT_EQ(thrown([&] { (void)colors(16, WYBITMAPCOLORVALUE_RED); }), WYERR_SUBSCRIPT);
    EXPECT_EQ(thrown([&] { (void)colors(0, static_cast<WYBITMAPCOLORVALUE>(3)); }), WYERR_INVALID_PARAMETER);
    ASSERT_EQ(colors.GetBitmap(&parent), 0UL);
    EXPECT_EQ(wy::RTAccess::Body(parent), wy::RTAccess::Body(bitmap));
}

TEST_F(PictureTest, ReadsOfPartsStayInsideWhatTheirRecordsSay) {
    WYBitmap bitmap(children(firstOf(graphic() + pictureHeader(1, 1, 1, 1, 16, 0) + pictureSegment(1, std::string(100, 'x')) +
                                     longRecord(0x97, paletteEntries(16)))).at(0));
    WYBitmapSegment segment = bitmap[0];
    WYBitmapColorTable colors;
    ASSERT_EQ(bitmap.GetColorTable(&colors), 0UL);
    char buffer[128];
    struct Case {
        unsigned long count, offset, status;
    };
    // The segment holds 100 bytes. The cases are the whole of it, one byte starting just past the
    // end, one byte too many from the start, and a count of zero, which is a bad parameter and not
    // an empty success.
    for (const Case& c : {Case{100, 0, 0}, Case{1, 100, WYERR_OUT_OF_RANGE}, Case{101, 0, WYERR_OUT_OF_RANGE},
                          Case{0, 0, WYERR_INVALID_PARAMETER}})
        EXPECT_EQ(segment.Read(c.count, buffer, c.offset), c.status) << c.count << "@" << c.offset;
    // 16 entries of three bytes make 48, so 48 is the largest read that succeeds and 49 the first
    // that fails.
    EXPECT_EQ(colors.Read(48, buffer, 0), 0UL);
    EXPECT_EQ(colors.Read(49, buffer, 0), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(segment.Read(1, nullptr, 0), WYERR_NULL_POINTER);
    // The tables a bitmap lacks.
    WYBitmapPatternTable patterns;
    // A missing table is a warning and not an error, and the handle passed in stays null. With a
    // null pointer the missing pointer is reported, although the table is missing as well.
    EXPECT_EQ(bitmap.GetPatternTable(&patterns), WYWARN_NOT_FOUND);
    EXPECT_TRUE(patterns.IsNull());
    EXPECT_EQ(bitmap.GetPatternTable(nullptr), WYERR_NULL_POINTER);
}

TEST_F(PictureTest, StoredLengthsAndCountsThatLieGiveAStatus) {
    // A segment whose data size claims more bytes than its record holds; a transparency table
    // whose count does; a header that announces a segment the bitmap lacks (a pattern table
    // closes it early).
    const std::string stream = graphic() + pictureHeader(1, 1, 1, 2, 0, 1) + transparency(50, "abcd") +
                               pictureSegment(1, "tiny", 400) + longRecord(0x98, paletteEntries(1));
    WYRichTextBody* body = parsed(stream);
    // The overstated sizes do not fail the load, and they are written back unchanged; they matter
    // only once the part is read.
    EXPECT_EQ(writeBack(body), stream);
    const auto pictures = children(children(top(body)).at(0));
    WYBitmap bitmap(pictures.at(0));
    char buffer[512];
    // 400 bytes are within the size the segment claims, so this is not WYERR_OUT_OF_RANGE; the
    // request fails against the real record length. The four bytes that do exist can still be
    // read.
    EXPECT_EQ(bitmap[0].Read(400, buffer, 0), WYERR_RT_INVALID);
    EXPECT_EQ(bitmap[0].Read(4, buffer, 0), 0UL);
    // Index 1 is below the announced count of 2, so the subscript check passes; the search then
    // finds only one segment.
    EXPECT_EQ(thrown([&] { (void)bitmap[1]; }), WYERR_CORRUPT);
    WYBitmapTransparencyTable clear;
    ASSERT_EQ(bitmap.GetTransparencyTable(&clear), 0UL);
    EXPECT_EQ(clear.Read(50, buffer, 0), WYERR_RT_INVALID);
    // Entry 20 is below the claimed count of 50, but the record holds only four entry bytes.
    EXPECT_EQ(thrown([&] { (void)clear(20, WYBITMAPCOLORVALUE_RED); }), WYERR_RT_INVALID);
    // The same check for metafile segments: 300 bytes claimed, four stored.
    WYWinMetafile metafile(children(firstOf(graphic() + extentHeader(0x9F, 1) + segment(0x9B, "meta", 300))).at(0));
    EXPECT_EQ(metafile[0].Read(300, buffer, 0), WYERR_RT_INVALID);

    // A colour table whose length is shorter than its own header.
    WYBitmapColorTable shortTable(wy::RTAccess::Handle(new WYBitmapColorTableBody()));
    // A long header takes six bytes, two for the signature and four for the length, so a stored
    // length of 4 leaves less than nothing for entries. GetCount has no status to return and
    // throws; Read answers with the status.
    ASSERT_EQ(wy::ReplaceRecord(wy::RTAccess::Body(shortTable), le16(0x97) + le32(4)), 0UL);
    EXPECT_EQ(thrown([&] { (void)shortTable.GetCount(); }), WYERR_RT_INVALID);
    EXPECT_EQ(shortTable.Read(1, buffer, 0), WYERR_RT_INVALID);

    // A bitmap header too short for its counts fails the parse.
    unsigned long status = 0;
    // The fields of pictureHeader take 32 bytes and the three counts start at offset 26 of them,
    // so 20 bytes end before the counts that tell the parser when the bitmap is complete.
    parsed(graphic() + longRecord(0x95, zeros(20)), &status);
    EXPECT_EQ(status, WYERR_RT_INVALID);
}

// ---- Metafiles ---------------------------------------------------------------------------------------------

// A cursor steps from one picture to the next and back even where no text stands between
// them: adjacent metafiles put it at one position, yet each jump moves on to the next object.
TEST_F(PictureTest, CursorJumpsFromAMetafileToTheOneRightBehindIt) {
    // Each header announces one segment, so that segment completes its metafile and the next
    // header starts a sibling, not a child.
    const std::string pm = extentHeader(0x9E, 1) + segment(0x9A, "one");
    const std::string mac = macHeader(1) + segment(0x9C, "two");
    for (const bool textBetween : {false, true}) {
        SCOPED_TRACE(textBetween);
        WYRichTextBody* body =
            parsed(reference(1) + run("before") + graphic() + pm + (textBetween ? run("x") : "") + mac + cgmRecord() + run("after"));
        const auto objects = children(top(body));
        WYRTCursor cursor;
        ASSERT_EQ(top(body).GetCursor(&cursor), 0UL);
        WYRTObject found;
        ASSERT_EQ(cursor.GotoFirst(WYRTTYPE_PM_METAFILE, &found), 0UL);
        EXPECT_EQ(found.GetType(), WYRTTYPE_PM_METAFILE);
        ASSERT_EQ(cursor.GotoNext(WYRTTYPE_MAC_METAFILE, &found), 0UL);
        EXPECT_EQ(found.GetType(), WYRTTYPE_MAC_METAFILE);
        // The general metafile type matches every kind, so this jump takes whichever metafile
        // comes next, here the CGM one.
        ASSERT_EQ(cursor.GotoNext(WYRTTYPE_METAFILE, &found), 0UL);
        EXPECT_EQ(found.GetType(), WYRTTYPE_CGM_METAFILE);
        // A jump that finds nothing leaves the cursor on its object: the backward jump after it
        // gives the Mac metafile, not the CGM one the cursor already stands on.
        EXPECT_EQ(cursor.GotoNext(WYRTTYPE_METAFILE, &found), WYWARN_NOT_FOUND);
        // And back, one object at a time.
        ASSERT_EQ(cursor.GotoPrevious(WYRTTYPE_METAFILE, &found), 0UL);
        EXPECT_EQ(found.GetType(), WYRTTYPE_MAC_METAFILE);
        ASSERT_EQ(cursor.GotoPrevious(WYRTTYPE_METAFILE, &found), 0UL);
        EXPECT_EQ(found.GetType(), WYRTTYPE_PM_METAFILE);
        EXPECT_EQ(cursor.GotoPrevious(WYRTTYPE_METAFILE, &found), WYWARN_NOT_FOUND);
    }
}


TEST_F(PictureTest, EveryKindOfMetafileReadsThroughItsHandlesAndWritesBack) {
    // A Windows metafile stays in its graphic; the other kinds close it and stand beside it.
    struct Case {
        const char* name;
        std::string records;
        WYMETAFILETYPE type;
        unsigned long segments;
    };
    const std::vector<Case> cases = {
        {"windows", extentHeader(0x9F, 3) + segment(0x9B, "one") + segment(0x9B, "two") + segment(0x9B, "three"),
         WYMETAFILETYPE_WIN, 3},
        {"pm", extentHeader(0x9E, 2) + segment(0x9A, "one") + segment(0x9A, "two"), WYMETAFILETYPE_PM, 2},
        {"mac", macHeader(2) + segment(0x9C, "one") + segment(0x9C, "two"), WYMETAFILETYPE_MAC, 2},
        {"cgm", cgmRecord(), WYMETAFILETYPE_CGM, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = graphic() + c.records + run("after");
        WYRichTextBody* body = parsed(stream);
        EXPECT_EQ(writeBack(body), stream);
        const auto objects = children(top(body));
        // objects[0] is the graphic. Only a Windows metafile is found among its children; the
        // others follow as the second object of the top container.
        const WYRTObject picture =
            c.type == WYMETAFILETYPE_WIN ? children(objects.at(0)).at(0) : objects.at(1);
        // The general handle takes any of the four kinds and reports which one it holds; the
        // fields of a kind are then read through its own handle below.
        WYMetafile metafile(picture);
        EXPECT_EQ(metafile.GetMetafileType(), c.type);
        switch (c.type) {
        case WYMETAFILETYPE_WIN: {
            WYWinMetafile win(picture);
            EXPECT_EQ(win.GetMappingMode(), -1);
            // The stored 0xFFFF is taken as a signed 16-bit -1 and widened before it is returned
            // unsigned, hence 0xFFFFFFFF and not 65535.
            EXPECT_EQ(win.GetDrawingWidth(), 0xFFFFFFFFUL);
            EXPECT_EQ(win.GetDrawingHeight(), 40UL);
            EXPECT_EQ(win.GetOriginalWidth(), 640UL);
            EXPECT_EQ(win.GetMetafileSize(), 123456UL);
            EXPECT_EQ(win.GetSegmentCount(), 3UL);
            EXPECT_EQ(dataOf(win[2], 5), "three");
            EXPECT_EQ(win[0].GetDataSize(), 3UL);
            EXPECT_EQ(thrown([&] { (void)win[3]; }), WYERR_SUBSCRIPT);
            WYWinMetafile parent;
            ASSERT_EQ(win[1].GetMetafile(&parent), 0UL);
            EXPECT_EQ(wy::RTAccess::Body(parent), wy::RTAccess::Body(win));
            WYMetafile fromGraphic;
            // The graphic also finds the metafile it holds and returns it through the general
            // handle, with its type intact.
            ASSERT_EQ(WYGraphic(objects.at(0)).GetMetafile(&fromGraphic), 0UL);
            EXPECT_EQ(fromGraphic.GetMetafileType(), WYMETAFILETYPE_WIN);
            break;
        }
        case WYMETAFILETYPE_PM: {
            WYPMMetafile pm(picture);
            EXPECT_EQ(pm.GetOriginalHeight(), 480UL);
            EXPECT_EQ(pm.GetSegmentCount(), 2UL);
            EXPECT_EQ(dataOf(pm[1], 3), "two");
            // The graphic was closed by the PM header, so it is left without children.
            EXPECT_TRUE(children(objects.at(0)).empty());
            break;
        }
        case WYMETAFILETYPE_MAC: {
            WYMacMetafile mac(picture);
            EXPECT_EQ(mac.GetOriginalWidth(), 640UL);
            EXPECT_EQ(mac.GetOriginalHeight(), 480UL);
            EXPECT_EQ(mac.GetMetafileSize(), 123456UL);
            EXPECT_EQ(dataOf(mac[0], 3), "one");
            break;
        }
        case WYMETAFILETYPE_CGM: {
            WYCGMMetafile cgm(picture);
            EXPECT_EQ(cgm.GetMappingMode(), 8);
            EXPECT_EQ(cgm.GetDrawingWidth(), 100UL);
            // 0xFFFE is -2 as a signed 16-bit value, which gives 0xFFFFFFFE once widened.
            EXPECT_EQ(cgm.GetDrawingHeight(), 0xFFFFFFFEUL);
            EXPECT_EQ(cgm.GetOriginalHeight(), 480UL);
            break;
        }
        }
    }
}

TEST_F(PictureTest, HandlesRefuseObjectsOfAnotherKind) {
    // A Windows segment inside a PM metafile is counted by the parser but is not the PM
    // metafile's segment.
    const WYRTObject pm = firstOf(extentHeader(0x9E, 1) + segment(0x9B, "stray"));
    const WYRTObject stray = children(pm).at(0);
    WYWinMetafileSegment winSegment(stray);
    WYWinMetafile owner;
    // The stray segment does have a parent, but that parent is a PM metafile and cannot be put
    // into a Windows handle, so the result is a conversion error and not "not found".
    EXPECT_EQ(thrown([&] { (void)winSegment.GetMetafile(&owner); }), WYERR_CONVERSION);
    // The header's count of 1 admits index 0, yet no child is a PM segment, so the metafile counts
    // as corrupt.
    EXPECT_EQ(thrown([&] { (void)WYPMMetafile(pm)[0]; }), WYERR_CORRUPT);
    EXPECT_EQ(thrown([&] { WYWinMetafile wrong(pm); }), WYERR_CONVERSION);
    EXPECT_EQ(thrown([&] { WYBitmap wrong(stray); }), WYERR_CONVERSION);
    EXPECT_EQ(thrown([&] { WYBitmapSegment wrong(pm); }), WYERR_CONVERSION);

    // Null handles: value results throw, status results answer.
    EXPECT_EQ(thrown([] { (void)WYBitmap().GetWidth(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([] { (void)WYMetafile().GetMetafileType(); }), WYERR_OBJECT_NOT_INITIALIZED);
    // GetDataSize belongs to the calls that answer: on a null handle the status itself comes back
    // as its result.
    EXPECT_EQ(WYBitmapSegment().GetDataSize(), WYERR_OBJECT_NOT_INITIALIZED);
    WYBitmapColorTable table;
    EXPECT_EQ(WYBitmap().GetColorTable(&table), WYERR_OBJECT_NOT_INITIALIZED);
    char byte;
    EXPECT_EQ(WYMacMetafileSegment().Read(1, &byte, 0), WYERR_OBJECT_NOT_INITIALIZED);

    // A part outside any container has no bitmap or metafile, and says so without throwing.
    WYSetThrowAllErrors(1);
    WYBitmapSegment loose(wy::RTAccess::Handle(new WYBitmapSegmentBody()));
    WYBitmap none;
    EXPECT_EQ(loose.GetBitmap(&none), WYWARN_NOT_FOUND);
    WYPMMetafileSegment looseSegment(wy::RTAccess::Handle(new WYPMMetafileSegmentBody()));
    WYPMMetafile noMetafile;
    EXPECT_EQ(looseSegment.GetMetafile(&noMetafile), WYWARN_NOT_FOUND);
}

// ---- New pictures and copies ---------------------------------------------------------------------------------

TEST_F(PictureTest, PicturesBuiltFromStructuresWriteTheRecordsOfTheirStructures) {
    const std::string header = pictureHeader(4, 2, 1, 1, 16, 0);
    const std::string pixels = "\x01\x02\x03\x04";
    const std::string segmentRecord = pictureSegment(2, pixels);
    const std::string colors = longRecord(0x97, paletteEntries(16));
    const std::string winHeader = extentHeader(0x9F, 1);
    const std::string winSegment = segment(0x9B, "vector");

    // Each body from its structure's memory form; the bytes behind the structure by Write.
    auto* graphicBody = new WYGraphicBody(graphic().data());
    const WYRTObject graphicHandle = wy::RTAccess::Handle(graphicBody);
    auto* bitmapBody = new WYBitmapBody(header.data());
    const WYRTObject bitmapHandle = wy::RTAccess::Handle(bitmapBody);
    auto* segmentBody = new WYBitmapSegmentBody(segmentRecord.data());
    const WYRTObject segmentHandle = wy::RTAccess::Handle(segmentBody);
    // The constructor takes only the fixed structure, so the pixels are written behind it.
    // StructureLength() must match the offset of the data in pictureSegment, or the written record
    // would differ from segmentRecord.
    ASSERT_EQ(segmentBody->Write(pixels.size(), pixels.data(), WYBitmapSegmentBody::StructureLength(), 0), 0UL);
    auto* colorBody = new WYBitmapColorTableBody(colors.data());
    const WYRTObject colorHandle = wy::RTAccess::Handle(colorBody);
    // Entries start right after the six-byte header, and 16 of them take 48 bytes.
    ASSERT_EQ(colorBody->Write(48, paletteEntries(16).data(), 6, 0), 0UL);
    auto* winBody = new WYWinMetafileBody(winHeader.data());
    const WYRTObject winHandle = wy::RTAccess::Handle(winBody);
    auto* winSegmentBody = new WYWinMetafileSegmentBody(winSegment.data());
    const WYRTObject winSegmentHandle = wy::RTAccess::Handle(winSegmentBody);
    // Offset 10 is the six-byte header plus the segment's two 16-bit fields; "vector" is six bytes
    // long.
    ASSERT_EQ(winSegmentBody->Write(6, "vector", 10, 0), 0UL);
    // The tree is put together from the bottom up, and the order of the appends becomes the order
    // of the records: the segment before the colour table, the bitmap before the metafile.
    ASSERT_EQ(bitmapBody->AppendChild(segmentHandle), 0UL);
    ASSERT_EQ(bitmapBody->AppendChild(colorHandle), 0UL);
    ASSERT_EQ(winBody->AppendChild(winSegmentHandle), 0UL);
    ASSERT_EQ(graphicBody->AppendChild(bitmapHandle), 0UL);
    ASSERT_EQ(graphicBody->AppendChild(winHandle), 0UL);

    WYRichTextBody* body = parsed(run("before"));
    ASSERT_EQ(topBody(body)->AppendChild(graphicHandle), 0UL);
    const std::string expected = graphic() + header + segmentRecord + colors + winHeader + winSegment;
    EXPECT_EQ(writeBack(body), run("before") + expected);
    // The handle made before the appends still refers to the bitmap in the tree, which now reads
    // from the written item.
    WYBitmap bitmap(bitmapHandle);
    EXPECT_EQ(bitmap.GetWidth(), 4UL);
    EXPECT_EQ(dataOf(bitmap[0], 4), pixels);

    // A structure whose length field passes the longest record is refused.
    const std::string huge = le16(0x96) + le32(0x7FFFFFFF) + zeros(12);
    // The buffer has only 18 bytes while its length field says 0x7FFFFFFF, so the length must be
    // refused before that many bytes are read from it.
    EXPECT_EQ(thrown([&] { WYRTObject h = wy::RTAccess::Handle(new WYBitmapSegmentBody(huge.data())); }),
              WYERR_INVALID_PARAMETER);
}

TEST_F(PictureTest, CopiesTakeThePictureWholeAndOnlyFromItsOwnKind) {
    const std::string picture = graphic() + pictureHeader(2, 2, 1, 1, 0, 0) + pictureSegment(1, "px") +
                                extentHeader(0x9F, 1) + segment(0x9B, "meta");
    WYRichTextBody* source = parsed(picture + extentHeader(0x9E, 1) + segment(0x9A, "pm"));
    const auto objects = children(top(source));
    WYRTObject copy;
    // A deep copy takes the graphic with its bitmap, its metafile and their segments. The PM
    // metafile beside it in the source is not part of the copy.
    ASSERT_EQ(wy::RTAccess::CopyRTObject(copy, objects.at(0), WYRTCOPYOPTIONS_DEEP), 0UL);
    WYRichTextBody* target = parsed(run("x"));
    ASSERT_EQ(topBody(target)->AppendChild(copy), 0UL);
    EXPECT_EQ(writeBack(target), run("x") + picture);
    WYBitmap copied;
    ASSERT_EQ(WYGraphic(copy).GetBitmap(&copied), 0UL);
    EXPECT_EQ(dataOf(copied[0], 2), "px");

    // Copying into a body of another kind changes nothing.
    const auto inGraphic = children(objects.at(0));
    auto* win = static_cast<WYRTObjectBody*>(wy::RTAccess::Body(inGraphic.at(1)));
    auto* pm = static_cast<WYRTObjectBody*>(wy::RTAccess::Body(objects.at(1)));
    auto* bitmap = static_cast<WYRTObjectBody*>(wy::RTAccess::Body(inGraphic.at(0)));
    auto* segmentBody = static_cast<WYRTObjectBody*>(wy::RTAccess::Body(children(inGraphic.at(0)).at(0)));
    // The two metafile kinds share a header layout, but the kind still decides: a different kind
    // is inappropriate, whereas copying a body from itself or from null is a bad parameter.
    EXPECT_EQ(win->CopyFrom(pm, WYRTCOPYOPTIONS_DEEP), WYERR_INAPPROPRIATE);
    EXPECT_EQ(bitmap->CopyFrom(segmentBody, WYRTCOPYOPTIONS_DEEP), WYERR_INAPPROPRIATE);
    EXPECT_EQ(segmentBody->CopyFrom(segmentBody, WYRTCOPYOPTIONS_RECORD), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(bitmap->CopyFrom(nullptr, WYRTCOPYOPTIONS_RECORD), WYERR_INVALID_PARAMETER);
    // The source still writes its original records, so none of the refused copies changed a body
    // before failing.
    EXPECT_EQ(writeBack(source), picture + extentHeader(0x9E, 1) + segment(0x9A, "pm"));
}
