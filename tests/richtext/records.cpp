// Splitting record streams into item segments, and the fixture set of record streams.
#include "records.h"

namespace rt {

// Reads only the header at offset, choosing its form from the second byte, and returns the
// distance to the next record. The caller must pass an offset where a whole header is present,
// since nothing here checks the stream's end.
std::size_t recordSize(const std::string& stream, std::size_t offset) {
    // The cast keeps bytes of 0x80 and above from turning negative where char is signed, which
    // would spoil both the comparisons and the shifts.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(stream[offset + i]); };
    std::size_t length;
    if (b(1) == 0x00) {
        // Widening before the shift by 24 keeps a top byte of 0x80 or more out of an int's sign
        // bit.
        length = b(2) | (b(3) << 8) | (std::size_t(b(4)) << 16) | (std::size_t(b(5)) << 24);
        // A stored zero counts as the bare header, so the loop in segments still moves forward.
        if (length == 0) length = 6;
    } else if (b(1) == 0xFF) {
        length = b(2) | (b(3) << 8);
        // The ZeroStoredLength fixture lands here: its 0xFF77 record stores 0 but takes 4 bytes,
        // and the run after it is found at offset 4.
        if (length == 0) length = 4;
    } else {
        length = b(1);
    }
    // Rounds up to even to cover the pad byte, which the stored length leaves out: 13 for
    // run("world") becomes 14, while 14 stays 14.
    return (length + 1) & ~std::size_t(1);
}

std::vector<std::string> segments(const std::string& stream, std::size_t maxSize) {
    std::vector<std::string> out;
    // Each segment opens with this two-byte type word, which joined() strips again.
    std::string current = le16(1);
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t size = recordSize(stream, at);
        // The first test keeps a segment from being closed while it holds only its type word, so a
        // record too big for maxSize gets a segment to itself and exceeds the limit. With maxSize
        // 20, plainText() fills the first segment exactly (2 + 4 + 14), and the 8-byte prefix
        // starts the second.
        if (current.size() > 2 && current.size() + size > maxSize) {
            out.push_back(current);
            current = le16(1);
        }
        current += stream.substr(at, size);
        at += size;
    }
    // Runs for an empty stream too, so the result has at least one segment, if only a bare type
    // word.
    out.push_back(current);
    return out;
}

// Refers to paragraph definition 1 without supplying it, so the PlainText fixture puts
// definition(1) in front.
std::string plainText() {
    return reference(1) + run("Hello ") + prefix(0x0C010104) + run("world") + mark() + reference(1) + run("") + mark() +
           run("next", 0x0C010001);
}

std::vector<Fixture> fixtures() {
    // Order within a stream matters: table cells, hotspots and graphics depend on the records
    // around them. UnknownRecords mixes all three header forms with odd and even lengths, and
    // DanglingPrefixes ends on a prefix with no run after it.
    return {
        Fixture{"Empty", ""},
        Fixture{"PlainText", definition(1) + plainText()},
        Fixture{"UnknownRecords",
            record(0xA1, "abc") + record(0xFFA1, "odd") + longRecord(0x42, "long one") + record(0xA2, "") +
            longRecord(0x95, zeros(32)) + run("x")},
        Fixture{"ZeroStoredLength", record(0xFF77, "", 0) + run("after")},
        Fixture{"ParagraphStyles",
            definition(1) + definition(2, 0x0900) + hide(2, "CODE") + definition(3) +
            styleName(3, "Heading", 0) + styleName(3, "Body", 1, 0x0C000105) +
            styleName(3, "Mine", 5, 0x0A000001, "CN=Alice") + formulaReference(2, 2) + run("a") +
            formulaReference(3, 3)},
        Fixture{"Tables",
            tableBegin() + cell(0, 0) + reference(1) + run("a") + cell(0, 1) + mark() + reference(1) + run("b") +
            tableBegin() + cell(0, 0) + run("inner") + tableEnd() + cell(1, 0) + run("c") + tableEnd() +
            run("after")},
        Fixture{"Hotspots",
            hotspotBegin(0xFFA9, 1, 0x10) + run("formula") + hotspotEnd(0xAA) + hotspotBegin(0xFFAD, 1, 0) +
            run("text") + hotspotEnd() + hotspotBegin(0xFFAD, 2, 0) + record(0xFFB1, "act") + run("do") +
            hotspotEnd() + hotspotBegin(0xFFAD, 3, 0) + record(0xFFAB, le32(0x0A000001)) +
            record(0xFFB1, "act") + hotspotBegin(0xFFAD, 3, 0) + run("label") + hotspotEnd() +
            hotspotBegin(0xFFA9, 4, 0) + prefix(0x0A000101) + run("file.txt") + hotspotEnd(0xAA) +
            hotspotBegin(0xFFAD, 7, 0) + run("seven") + hotspotEnd() + hotspotBegin(0xFFAD, 11, 0x1000) +
            run("url") + hotspotEnd() + hotspotBegin(0xFFAD, 11, 0) + run("link") + link(true, true) +
            run("more") + hotspotEnd() + hotspotBegin(0xFFAD, 12, 0x10000009) + record(0xFFAC, "section") +
            run("in section") + hotspotEnd() + run("") + hotspotBegin(0xFFAD, 14, 0x09, "Sub") +
            hotspotEnd() + run("") + hotspotBegin(0xFFAD, 15, 9, activeObject(1)) + record(0xFFCA, zeros(8)) +
            run("one") + run("two") + hotspotEnd() + hotspotBegin(0xFFAD, 15, 9, activeObject(2)) + run("x") +
            hotspotEnd()},
        Fixture{"Graphics",
            graphic() + bitmapHeader(2, 1, 1) + bitmapSegment() + bitmapSegment("more") + transparencyTable() +
            colorTable() + patternTable() + metafileHeader(0x9F, 2) + metafileSegment(0x9B) +
            metafileSegment(0x9B) + run("caption") + graphic() + metafileHeader(0x9E, 1) +
            metafileSegment(0x9A) + metafileHeader(0xA0, 1) + metafileSegment(0x9C) + cgm() + run("end")},
        Fixture{"Ole",
            oleBegin() + graphic() + bitmapHeader(1, 0, 0) + bitmapSegment() + run("first") + run("second") +
            run("third") + oleEnd() + oleEnd() + run("after")},
        Fixture{"Fields",
            fieldPrefix() + field(0xFF8A, 0x0014, 0x0500) + field(0xFF8A, 0x0005, 0x0501) +
            field(0xFF8A, 0x0004, 0x0500) + field(0xFF8A, 0x0200, 0x0500) + field(0xFF8A, 0, 0x0500) +
            field(0xFF8A, 0, 0x0300) + field(0xFF8A, 0, 0x0401) + field(0xFF8A, 0, 0x0001) +
            field(0xFF8A, 0, 0x0700) + fieldPrefix() + field(0xFF8A, 0, 0x0200) + run("end")},
        Fixture{"Links", link(false, false) + link(true, false) + link(true, true) + link(true, true, "top") +
            anchor("top") + run("x")},
        Fixture{"DanglingPrefixes", prefix(0x0A000101) + mark() + fieldPrefix() + run("x") + prefix(0x0A000101)}};
}

}  // namespace rt
