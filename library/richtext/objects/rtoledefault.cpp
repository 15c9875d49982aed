// The built-in picture of a new OLE object: a graphic (1650 by 930 twips) holding a Windows
// metafile of one segment (a framed 110 by 62 window) and a bitmap of the same size in two
// segments with a colour and a pattern table. Nothing here draws the object itself; the
// picture only marks its place until a program gives it another.
#include "rtkinds.h"
#include "rtobjects.h"

#include <cstring>

namespace {

constexpr unsigned kWidth = 110;
constexpr unsigned kHeight = 62;
constexpr std::size_t kMetafileBytes = 3750;

// A Windows metafile of exactly kMetafileBytes: its header, the window's origin and extent, a
// frame, a comment that fills the rest, and the end record.
std::string metafile() {
    std::string bytes;
    auto word = [&](unsigned v) { bytes += std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    auto dword = [&](unsigned long v) {
        word(static_cast<unsigned>(v & 0xFFFF));
        word(static_cast<unsigned>(v >> 16));
    };
    const unsigned long words = kMetafileBytes / 2;
    const unsigned long comment = words - 9 - 5 - 5 - 7 - 3;
    word(1);  // in memory
    word(9);  // header words
    word(0x0300);
    dword(words);
    word(0);  // objects
    dword(comment);
    word(0);
    dword(5), word(0x020B), word(0), word(0);                             // window origin
    dword(5), word(0x020C), word(kHeight), word(kWidth);                   // window extent
    dword(7), word(0x041B), word(kHeight - 1), word(kWidth - 1), word(0), word(0);  // frame
    dword(comment), word(0x0626), word(15), word(static_cast<unsigned>((comment - 5) * 2));
    bytes.resize(bytes.size() + (comment - 5) * 2, '\0');
    dword(3), word(0);  // end
    return bytes;
}

// Pixel data of the lines: (count, colour) pairs, a black frame around white, padded to size.
std::string pixels(unsigned first, unsigned lines, std::size_t size) {
    std::string data;
    for (unsigned line = first; line < first + lines; ++line) {
        if (line == 0 || line == kHeight - 1)
            data += std::string{char(kWidth), 0};
        else
            data += std::string{1, 0, char(kWidth - 2), char(15), 1, 0};
    }
    data.resize(size, '\0');
    return data;
}

std::string segment(unsigned first, unsigned lines, std::size_t size) {
    const std::size_t fixed = ODSLength(_CDBITMAPSEGMENT);
    std::string record = wy::LongRecord(0x96, fixed + size);
    wy::PutWord(&record, 14, lines);
    wy::PutWord(&record, 16, static_cast<unsigned>(size));
    const std::string data = pixels(first, lines, size);
    std::memcpy(&record[fixed], data.data(), size);
    return record;
}

WYRTBaseContainerBody* containerOf(const WYRTObject& handle) {
    return static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(handle));
}

}  // namespace

WYRTObject wy::NewOLEDefaultGraphic() {
    std::string graphic = LongRecord(0x99, ODSLength(_CDGRAPHIC));
    PutWord(&graphic, 6, 1650);
    PutWord(&graphic, 8, 930);
    graphic[24] = 1;  // format
    std::string header = LongRecord(0x9F, ODSLength(_CDWINMETAHEADER));
    PutWord(&header, 6, 8);  // mapping mode: anisotropic
    PutWord(&header, 8, 2910);
    PutWord(&header, 10, 1640);
    PutWord(&header, 12, 1650);
    PutWord(&header, 14, 930);
    PutDword(&header, 16, kMetafileBytes);
    PutWord(&header, 20, 1);
    const std::size_t metaFixed = ODSLength(_CDWINMETASEG);
    std::string metaSegment = LongRecord(0x9B, metaFixed + kMetafileBytes);
    PutWord(&metaSegment, 6, kMetafileBytes);
    PutWord(&metaSegment, 8, kMetafileBytes);
    const std::string meta = metafile();
    std::memcpy(&metaSegment[metaFixed], meta.data(), meta.size());
    std::string bitmap = LongRecord(0x95, ODSLength(_CDBITMAPHEADER));
    PutWord(&bitmap, 22, kWidth);
    PutWord(&bitmap, 24, kHeight);
    PutWord(&bitmap, 26, 8);
    PutWord(&bitmap, 28, 1);
    PutWord(&bitmap, 30, 8);
    PutWord(&bitmap, 32, 2);
    PutWord(&bitmap, 34, 256);
    PutWord(&bitmap, 36, 4);
    const std::size_t colorFixed = ODSLength(_CDCOLORTABLE);
    std::string colors = LongRecord(0x97, colorFixed + 256 * 3);
    for (std::size_t i = 0; i < 256; ++i)  // a grey ramp; 0 black, 15 is given white
        for (std::size_t c = 0; c < 3; ++c) colors[colorFixed + i * 3 + c] = static_cast<char>(i == 15 ? 0xFF : i);
    const std::size_t patternFixed = ODSLength(_CDPATTERNTABLE);
    std::string patterns = LongRecord(0x98, patternFixed + 96);
    for (std::size_t i = 0; i < 96; ++i) patterns[patternFixed + i] = static_cast<char>((i % 2) ? 0xAA : 0x55);

    const WYRTObject picture = MadeOver(new WYGraphicBody(), graphic);
    const WYRTObject windows = MadeOver(new WYWinMetafileBody(), header);
    AppendOrThrow(containerOf(windows), MadeOver(new WYWinMetafileSegmentBody(), metaSegment));
    AppendOrThrow(containerOf(picture), windows);
    const WYRTObject raster = MadeOver(new WYBitmapBody(), bitmap);
    AppendOrThrow(containerOf(raster), MadeOver(new WYBitmapSegmentBody(), segment(0, 50, 1107)));
    AppendOrThrow(containerOf(raster), MadeOver(new WYBitmapSegmentBody(), segment(50, 12, 60)));
    AppendOrThrow(containerOf(raster), MadeOver(new WYBitmapColorTableBody(), colors));
    AppendOrThrow(containerOf(raster), MadeOver(new WYBitmapPatternTableBody(), patterns));
    AppendOrThrow(containerOf(picture), raster);
    return picture;
}
