// What both filter libraries share: the filter block, the exchange file (a type word, then
// rich-text records) read and written as records, the paragraphs and line ends of an export, and
// the user's file read whole. In the text of a run a 0 byte is a line break inside its paragraph.
#pragma once

#include "npendrel_filter.h"
#include "npendrel_status.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace filter {

constexpr WORD kRunSignature = 0xFF85;
constexpr WORD kHotspotBegin = 0xFFAD;
constexpr unsigned char kMark = 0x81;
constexpr unsigned char kHotspotEnd = 0xAE;
constexpr WORD kURLHotspotType = 11;
constexpr DWORD kURLHotspotFlags = 0x1000;
constexpr DWORD kBold = 0x0100, kItalic = 0x0200, kUnderline = 0x0400;  // attribute bits in a font id
// The longest text of one run record, and the longest link address. A record's length counts
// its header and fields (12 bytes for a link) and the address's zero; a saved note stores the
// record, padded to an even length, after a type word in one value of at most 0xFFFF bytes.
constexpr size_t kMaxStoredRecord = 0xFFFF - 3;
constexpr size_t kMaxRunText = 0xFFF0;
constexpr size_t kMaxURL = kMaxStoredRecord - 12 - 1;

// The block the library fills: the exchange file's name, then the font id (import) or the
// exchange file's size (export).
inline std::string exchangeName(const void* block) {
    const char* name = static_cast<const char*>(block);
    return std::string(name, strnlen(name, 100));
}
// The library zero-fills the block: an import block carries a font id at byte 100, an export
// block only the zero bytes after its name there.
inline bool isImport(const void* block) {
    DWORD id = 0;
    std::memcpy(&id, static_cast<const char*>(block) + 100, sizeof id);
    return id != 0;
}
inline DWORD importFontID(const void* block) {
    DWORD id = 0;
    std::memcpy(&id, static_cast<const char*>(block) + 100, sizeof id);
    return id;
}

// The file's bytes, read into a string of the file's size at once (a file that is larger by
// then is read on to its end).
inline bool readFile(const std::string& path, std::string* bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    struct stat status;
    if (fstat(fileno(f), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        bytes->resize(static_cast<size_t>(status.st_size));
        bytes->resize(std::fread(&(*bytes)[0], 1, bytes->size(), f));
    }
    char buffer[65536];
    size_t n;
    while (!std::ferror(f) && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The status of a failure that concerns the user's file, told to the engine with the file's
// name and, when given, the cause, so that the caller's message names both.
inline DWORD fileFailure(STATUS status, const char* file, const std::string& cause = std::string()) {
    EngMiscFilterFailure(status, cause.empty() ? file : (std::string(file) + " (" + cause + ")").c_str());
    return status;
}

inline bool writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// ---- Writing records ----

// The records, sent to the exchange file a part at a time as they come (the file is made with the
// first part; finish() writes the rest).
class Writer {
public:
    explicit Writer(std::string file) : file_(std::move(file)) {
        out_.reserve(kPart + kMaxStoredRecord + 1);
        word(1);
    }
    ~Writer() {
        if (stream_) std::fclose(stream_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // One run, or several when the text is longer than a record holds (split between characters).
    void run(DWORD fontID, const std::string& text) {
        for (size_t at = 0; at < text.size() || (at == 0 && text.empty());) {
            size_t part = std::min<size_t>(text.size() - at, kMaxRunText);
            if (at + part < text.size())
                while (part > 1 && (static_cast<unsigned char>(text[at + part]) & 0xC0) == 0x80) --part;
            word(kRunSignature);
            word(static_cast<WORD>(8 + part));
            dword(fontID);
            out_.append(text, at, part);
            if (part % 2) out_ += '\0';
            at += part;
            written();
            if (text.empty()) break;
        }
    }
    void mark() {
        out_ += static_cast<char>(kMark);
        out_ += static_cast<char>(2);
        written();
    }
    // A link to the address; false, and nothing written, for an address longer than kMaxURL.
    bool urlBegin(const std::string& url) {
        if (url.size() > kMaxURL) return false;
        const std::string data = url + '\0';
        const size_t length = 4 + 8 + data.size();
        word(kHotspotBegin);
        word(static_cast<WORD>(length));
        word(kURLHotspotType);
        dword(kURLHotspotFlags);
        word(static_cast<WORD>(data.size()));
        out_ += data;
        if (length % 2) out_ += '\0';
        written();
        return true;
    }
    void urlEnd() {
        out_ += static_cast<char>(kHotspotEnd);
        out_ += static_cast<char>(2);
        written();
    }
    // Writes what is left and closes the file; false when the file could not be made or written.
    bool finish() {
        send();
        const bool ok = stream_ && !failed_;
        if (stream_ && std::fclose(stream_) != 0) failed_ = true;
        stream_ = nullptr;
        return ok && !failed_;
    }
    // Removes what it has written of the file (a failed import leaves no file).
    void discard() {
        if (!stream_) return;
        std::fclose(stream_);
        stream_ = nullptr;
        std::remove(file_.c_str());
    }

private:
    static constexpr size_t kPart = size_t(1) << 18;
    // After each record: a full part is sent.
    void written() {
        if (out_.size() >= kPart) send();
    }
    void send() {
        if (!failed_ && !stream_ && !(stream_ = std::fopen(file_.c_str(), "wb"))) failed_ = true;
        if (!failed_ && !out_.empty() && std::fwrite(out_.data(), 1, out_.size(), stream_) != out_.size()) failed_ = true;
        out_.clear();
    }
    void word(WORD v) {
        out_ += static_cast<char>(v & 0xFF);
        out_ += static_cast<char>(v >> 8);
    }
    void dword(DWORD v) {
        word(static_cast<WORD>(v & 0xFFFF));
        word(static_cast<WORD>(v >> 16));
    }
    std::string out_;
    std::string file_;
    std::FILE* stream_ = nullptr;
    bool failed_ = false;
};

// ---- Reading records ----

struct Record {
    WORD signature;
    std::string body;  // after the header
};

// The records of an exchange file; false when its type word or a record header is damaged. A
// stored length of 0 counts as the header alone, as the rich text reads it.
inline bool readRecords(const std::string& file, std::vector<Record>* records) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(file[i]); };
    if (file.size() < 2 || byte(0) != 1 || byte(1) != 0) return false;
    for (size_t at = 2; at < file.size();) {
        if (file.size() - at < 2) return false;
        size_t header, length;
        WORD signature;
        if (byte(at + 1) == 0xFF) {
            if (file.size() - at < 4) return false;
            header = 4;
            signature = static_cast<WORD>(byte(at) | 0xFF00);
            length = byte(at + 2) | (byte(at + 3) << 8);
        } else if (byte(at + 1) == 0) {
            if (file.size() - at < 6) return false;
            header = 6;
            signature = byte(at);
            length = byte(at + 2) | (byte(at + 3) << 8) | (size_t(byte(at + 4)) << 16) | (size_t(byte(at + 5)) << 24);
        } else {
            header = 2;
            signature = byte(at);
            length = byte(at + 1);
        }
        if (length == 0) length = header;
        if (length < header || length > file.size() - at) return false;
        records->push_back({signature, file.substr(at + header, length - header)});
        at += (length + 1) & ~size_t(1);
    }
    return true;
}

inline DWORD runFontID(const Record& r) {
    DWORD id = 0;
    if (r.body.size() >= 4) std::memcpy(&id, r.body.data(), 4);
    return id;
}
// The text of a run, line breaks (0 bytes) included.
inline std::string runText(const Record& r) { return r.body.size() > 4 ? r.body.substr(4) : std::string(); }
// The address of a URL-link hotspot's begin record; false for any other record or hotspot.
inline bool urlOf(const Record& r, std::string* url) {
    if (r.signature != kHotspotBegin || r.body.size() < 8) return false;
    WORD type = 0, size = 0;
    DWORD flags = 0;
    std::memcpy(&type, r.body.data(), 2);
    std::memcpy(&flags, r.body.data() + 2, 4);
    std::memcpy(&size, r.body.data() + 6, 2);
    if (type != kURLHotspotType || !(flags & kURLHotspotFlags)) return false;
    const std::string data = r.body.substr(8, size);
    *url = data.substr(0, data.find('\0'));
    return true;
}

// The paragraphs of an exported range. The mark in front of its first paragraph (before any
// text run or link: an import puts one there) opens that paragraph and writes nothing; every
// later mark ends a paragraph, also one that holds only a link without text.
class Paragraphs {
public:
    // True for a mark that ends a paragraph.
    bool ends(const Record& r) {
        if (r.signature == kRunSignature || r.signature == kHotspotBegin) begun_ = true;
        if (r.signature != kMark) return false;
        const bool ends = begun_;
        begun_ = true;
        return ends;
    }

private:
    bool begun_ = false;
};

// Makes every "\r\n" and every lone "\r" of the text "\n", in place.
inline void makeLineFeeds(std::string* text) {
    std::string& s = *text;
    size_t to = s.find('\r');
    if (to == std::string::npos) return;
    for (size_t i = to; i < s.size(); ++i) {
        if (s[i] != '\r') {
            s[to++] = s[i];
        } else {
            s[to++] = '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        }
    }
    s.resize(to);
}

// The text with every "\r\n" and every lone "\r" made "\n": an export never writes a lone "\r".
inline std::string withLineFeeds(std::string text) {
    makeLineFeeds(&text);
    return text;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// HTML's white space: space, tab, line feed, carriage return and form feed.
inline bool isHtmlSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The length of the well-formed UTF-8 character at the position, or 0 when the bytes there are
// none (a stray continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a
// sequence cut short). *bad then receives how many bytes one U+FFFD stands for: the lead byte and
// the continuation bytes that could still have belonged to it, as browsers decode.
inline size_t utf8Sequence(const std::string& text, size_t at, size_t* bad = nullptr) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) return 1;
    const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // The second byte's range narrows for E0, ED, F0 and F4; every later byte is 80 to BF.
    const unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    size_t k = 1;
    for (; n && k < n && at + k < text.size(); ++k) {
        const unsigned char b = byte(at + k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) break;
    }
    if (n && k == n) return n;
    if (bad) *bad = k;
    return 0;
}

// The text with each malformed sequence made one U+FFFD.
inline std::string withReplacements(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0, bad = 1; at < text.size();) {
        const size_t n = utf8Sequence(text, at, &bad);
        if (n) out.append(text, at, n);
        else out += kReplacement;
        at += n ? n : bad;
    }
    return out;
}

// True when the bytes are well-formed UTF-8.
inline bool isUTF8(const std::string& bytes) {
    for (size_t at = 0, n; at < bytes.size(); at += n)
        if ((n = utf8Sequence(bytes, at)) == 0) return false;
    return true;
}

// Why the bytes are no UTF-8 text without NUL bytes, or null when they are.
inline const char* notText(const std::string& bytes) {
    if (bytes.find('\0') != std::string::npos) return "it holds a NUL byte";
    return isUTF8(bytes) ? nullptr : "it is not UTF-8 text";
}

}  // namespace filter
