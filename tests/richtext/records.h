// A small builder of rich-text record streams for the tests: records in the three header forms
// (byte, word, long) with their pad byte, the records the parser knows by name, deliberate
// damage (a stored length that lies), and the split of a stream into item segments.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rt {

inline std::string le16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

inline std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    return s;
}

inline std::string zeros(std::size_t n) { return std::string(n, '\0'); }

// One record with the header form its signature asks for: high byte 0x00 a long record
// (WORD signature, DWORD length), 0xFF a word record (WORD, WORD), else a byte record whose
// signature is the low byte and whose length the high byte. A record of odd length is followed
// by a pad byte. storedLength, when given, replaces the true length in the header.
inline std::string record(unsigned signature, const std::string& body, long storedLength = -1) {
    std::string r;
    if ((signature >> 8) == 0xFF) {
        const std::size_t length = storedLength >= 0 ? std::size_t(storedLength) : 4 + body.size();
        r = le16(signature) + le16(unsigned(length)) + body;
    } else {
        const std::size_t length = storedLength >= 0 ? std::size_t(storedLength) : 2 + body.size();
        r = std::string{char(signature & 0xFF), char(length & 0xFF)} + body;
    }
    if (r.size() % 2) r.push_back('\x5A');  // pad byte: a value a writer must keep
    return r;
}

// A long record: WORD signature 0x00nn, DWORD length.
inline std::string longRecord(unsigned signature, const std::string& body, long storedLength = -1) {
    const std::size_t length = storedLength >= 0 ? std::size_t(storedLength) : 6 + body.size();
    std::string r = le16(signature & 0xFF) + le32(std::uint32_t(length)) + body;
    if (r.size() % 2) r.push_back('\x5A');
    return r;
}

// ---- Records the parser knows ---------------------------------------------------------------------

inline std::string mark() { return record(0x81, ""); }
inline std::string reference(unsigned id) { return record(0x83, le16(id)); }
inline std::string formulaReference(unsigned first, unsigned definition) {
    return record(0xBC, le16(first) + le16(definition));
}

// A paragraph definition 0xFF82 (70 bytes) with the default fields.
inline std::string definition(unsigned id, unsigned flags = 0x0100, unsigned left = 1440, unsigned first = 1440,
                              unsigned tabCount = 0) {
    std::string b = le16(id) + le16(0) + le16(0) + le16(0) + le16(0) + le16(left) + le16(0) + le16(first) +
                    le16(tabCount) + le16(720) + zeros(38) + le16(flags) + le32(0) + le16(0);
    return record(0xFF82, b);
}

inline std::string run(const std::string& text, std::uint32_t fontID = 0x0A000001) {
    return record(0xFF85, le32(fontID) + text);
}
inline std::string prefix(std::uint32_t fontID) { return record(0xFFC3, le32(fontID)); }

// A hide-when record: 16-byte header (WORD sig, WORD length, WORD id, reserved) and the code.
inline std::string hide(unsigned id, const std::string& code) {
    return record(0xFFBB, le16(id) + zeros(10) + code);
}

// A style-name record 0xA6: flags, PAB id, 36-byte name, optional font id and user name.
inline std::string styleName(unsigned id, const std::string& name, std::uint32_t flags = 0, std::uint32_t fontID = 0,
                             const std::string& user = "") {
    std::string n = name.substr(0, 35);
    n.resize(36, '\0');
    std::string b = le32(flags) + le16(id) + n;
    if (flags & 1) b += le32(fontID);
    if (flags & 4) b += le16(unsigned(user.size() + 1)) + user + std::string(1, '\0');
    return record(0xA6, b);
}

inline std::string hotspotBegin(unsigned signature, unsigned type, std::uint32_t flags, const std::string& data = "") {
    return record(signature, le16(type) + le32(flags) + le16(unsigned(data.size())) + data);
}
inline std::string hotspotEnd(unsigned signature = 0xAE) { return record(signature, ""); }

// Active-object data (52 bytes) with the object kind at offset 2.
inline std::string activeObject(unsigned kind) { return le16(0) + le16(kind) + zeros(48); }

inline std::string tableBegin() { return record(0xA3, le16(1440) + zeros(8) + le16(3)); }
inline std::string cell(unsigned row, unsigned column) {
    return record(0xA4, std::string{char(row), char(column)} + zeros(14));
}
inline std::string tableEnd() { return record(0xA5, zeros(4)); }

// Graphics: long records.
inline std::string graphic() { return longRecord(0x99, zeros(22)); }
inline std::string bitmapHeader(unsigned segments, unsigned colors, unsigned patterns) {
    return longRecord(0x95, zeros(26) + le16(segments) + le16(colors) + le16(patterns));
}
inline std::string bitmapSegment(const std::string& data = "pixels") {
    return longRecord(0x96, zeros(8) + le16(1) + le16(unsigned(data.size())) + data);
}
inline std::string colorTable() { return longRecord(0x97, zeros(6)); }
inline std::string patternTable() { return longRecord(0x98, zeros(6)); }
inline std::string transparencyTable() { return longRecord(0xC5, zeros(4)); }
inline std::string metafileHeader(unsigned signature, unsigned segments) {
    if (signature == 0xA0) return longRecord(0xA0, zeros(8) + le16(segments));
    return longRecord(signature, zeros(14) + le16(segments));
}
inline std::string metafileSegment(unsigned signature, const std::string& data = "meta") {
    return longRecord(signature, le16(unsigned(data.size())) + le16(unsigned(data.size())) + data);
}
inline std::string cgm() { return longRecord(0x9D, zeros(10)); }

inline std::string oleBegin() { return record(0xFFA7, zeros(14)); }
inline std::string oleEnd() { return record(0xFFA8, zeros(4)); }

// A field record 0xFF8A (36-byte fixed part) or the old 0xFF84 (34 bytes), with a name.
inline std::string field(unsigned signature, unsigned flags, unsigned dataType, const std::string& name = "Subject") {
    std::string b = le16(flags) + le16(dataType) + zeros(10) + le32(0x0A000001) + le16(0) + le16(0) + le16(0) +
                    le16(0) + le16(unsigned(name.size())) + le16(0);
    if (signature == 0xFF8A) b += le16(0);
    return record(signature, b + name);
}
inline std::string fieldPrefix() { return record(0xFFB0, zeros(16)); }

// A link 0xFF91 that names an entry of the note's link table, then the tail texts.
inline std::string indexedLink(unsigned index) {
    return record(0xFF91, le16(index) + "desc" + std::string(1, '\0') + "hint" + std::string(2, '\0'));
}

// An inline link 0xFF92: replica, view and note ids, then the tail texts.
inline std::string link(bool view, bool note, const std::string& anchor = "") {
    const std::string viewID = view ? std::string(16, '\x07') : zeros(16);
    const std::string noteID = note ? std::string(16, '\x09') : zeros(16);
    return record(0xFF92, std::string(8, '\x01') + viewID + noteID + "desc" + std::string(1, '\0') + "hint" +
                              std::string(1, '\0') + anchor + std::string(1, '\0'));
}

inline std::string anchor(const std::string& text) {
    return record(0xFFCB, le16(unsigned(text.size())) + le32(0) + text);
}

// ---- Font tables -----------------------------------------------------------------------------------

// A stored face: id, family byte, name in a 32-byte field.
inline std::string face(unsigned id, unsigned family, const std::string& name) {
    std::string n = name;
    n.resize(32, '\0');
    return std::string{char(id), char(family)} + n;
}

// A "$Fonts" value with the faces; count, when given, replaces the true count.
inline std::string fontsValue(const std::vector<std::string>& faces, long count = -1) {
    std::string out;
    for (const auto& f : faces) out += f;
    const unsigned n = count >= 0 ? unsigned(count) : unsigned(faces.size());
    return le16(1) + le16(0xFF8B) + le16(unsigned(6 + 34 * faces.size())) + le16(n) + out;
}

// ---- Segments -------------------------------------------------------------------------------------

// Splits a record stream into segment values of at most maxSize bytes (type word included); a
// record is never split. The records must be whole (as the builders make them).
std::vector<std::string> segments(const std::string& stream, std::size_t maxSize = 40960);

// The records of segment values joined again (type words dropped).
inline std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (const auto& v : values) out += v.substr(2);
    return out;
}

// ---- Fixtures -------------------------------------------------------------------------------------

// Runs of text under font changes, paragraph marks and references.
std::string plainText();

// The fixture set: one stream for each family of records (empty, plain text, unknown records,
// paragraph styles, tables, hotspots, graphics, OLE, fields, links, dangling prefixes); each
// writes back byte for byte.
struct Fixture {
    const char* name;
    std::string stream;
};
std::vector<Fixture> fixtures();

// The length of the record at offset of a stream (its header), with its pad byte.
std::size_t recordSize(const std::string& stream, std::size_t offset);

}  // namespace rt
