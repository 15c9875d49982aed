// The HTML page as text: the character set found as a browser finds it before parsing (a
// byte-order mark, else a declaration in a <meta> element of the first 1024 bytes, else UTF-8 or
// Windows-1252 by the bytes), the bytes converted to UTF-8 with iconv, the line ends as a
// browser's tokenizer takes them (NUL characters are the tokenizer's).
#include "htmlsource.h"

#include "exchange.h"
#include "htmltag.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace html {
namespace {

using filter::kReplacement;
constexpr size_t kPrescan = 1024;            // the bytes a browser looks in for a declaration

using filter::isHtmlSpace;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lower);
    return text;
}

// ---- The declared character set ----

// The iconv name of a declared label (the labels of the encoding standard that browsers use
// for these sets), "UTF-8" for UTF-8 and UTF-16 (a declaration cannot be UTF-16: its bytes
// would not have been read), or empty for any other.
std::string charsetOf(std::string label) {
    const size_t first = label.find_first_not_of(" \t\n\r\f");
    if (first == std::string::npos) return std::string();
    label = lowered(label.substr(first, label.find_last_not_of(" \t\n\r\f") - first + 1));
    static const char* const kUTF8[] = {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8",
                                        "x-unicode20utf8", "utf-16", "utf-16le", "utf-16be"};
    static const char* const kWindows1252[] = {
        "windows-1252", "x-cp1252", "cp1252", "iso-8859-1", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987",
        "iso-ir-100", "l1", "latin1", "csisolatin1", "cp819", "ibm819", "us-ascii", "ascii", "ansi_x3.4-1968"};
    static const char* const kLatin9[] = {"iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9",
                                          "csisolatin9", "latin-9"};
    for (const char* l : kUTF8)
        if (label == l) return "UTF-8";
    for (const char* l : kWindows1252)
        if (label == l) return "WINDOWS-1252";
    for (const char* l : kLatin9)
        if (label == l) return "ISO-8859-15";
    return std::string();
}

// One attribute of a tag from the position (after the tag's name or a previous attribute):
// false at the tag's end or the end of the bytes.
bool nextAttribute(const std::string& text, size_t end, size_t* at, std::string* name, std::string* value) {
    size_t i = *at;
    while (i < end && (isHtmlSpace(text[i]) || text[i] == '/')) ++i;
    if (i >= end || text[i] == '>') return false;
    const size_t nameStart = i;
    while (i < end && !isHtmlSpace(text[i]) && text[i] != '/' && text[i] != '>' && (text[i] != '=' || i == nameStart)) ++i;
    *name = lowered(text.substr(nameStart, i - nameStart));
    value->clear();
    while (i < end && isHtmlSpace(text[i])) ++i;
    if (i < end && text[i] == '=') {
        ++i;
        while (i < end && isHtmlSpace(text[i])) ++i;
        if (i < end && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            const size_t close = text.find(quote, i);
            const size_t stop = close == std::string::npos || close > end ? end : close;
            *value = text.substr(i, stop - i);
            i = stop < end ? stop + 1 : end;
        } else {
            const size_t valueStart = i;
            while (i < end && !isHtmlSpace(text[i]) && text[i] != '>') ++i;
            *value = text.substr(valueStart, i - valueStart);
        }
    }
    *at = i;
    return true;
}

// The character set in a Content-Type value ("text/html; charset=windows-1252"), or empty.
std::string charsetInContent(const std::string& content) {
    const std::string folded = lowered(content);
    for (size_t at = folded.find("charset"); at != std::string::npos; at = folded.find("charset", at + 1)) {
        size_t i = at + 7;
        while (i < content.size() && isHtmlSpace(content[i])) ++i;
        if (i >= content.size() || content[i] != '=') continue;
        ++i;
        while (i < content.size() && isHtmlSpace(content[i])) ++i;
        if (i < content.size() && (content[i] == '"' || content[i] == '\'')) {
            const char quote = content[i];
            const size_t close = content.find(quote, i + 1);
            if (close == std::string::npos) return std::string();
            return content.substr(i + 1, close - i - 1);
        }
        const size_t start = i;
        while (i < content.size() && !isHtmlSpace(content[i]) && content[i] != ';') ++i;
        return content.substr(start, i - start);
    }
    return std::string();
}

// The label a <meta> element in the first bytes declares, or empty. Comments are passed over;
// a <meta> counts with a charset attribute, or with http-equiv="Content-Type" and a content
// that names a charset.
std::string declaredLabel(const std::string& text) {
    const size_t end = std::min(text.size(), kPrescan);
    size_t at = 0;
    while (at < end) {
        const size_t lt = text.find('<', at);
        if (lt == std::string::npos || lt >= end) break;
        if (text.compare(lt, 4, "<!--") == 0) {
            const size_t close = text.find("-->", lt + 4);
            if (close == std::string::npos) break;
            at = close + 3;
            continue;
        }
        if (nameAt(text, lt, "<meta") && lt + 5 < end && (isHtmlSpace(text[lt + 5]) || text[lt + 5] == '/')) {
            size_t i = lt + 5;
            std::string name, value, charset, content;
            bool contentType = false;
            while (nextAttribute(text, end, &i, &name, &value)) {
                if (name == "http-equiv") contentType = lowered(value) == "content-type";
                else if (name == "content" && content.empty()) content = value;
                else if (name == "charset" && charset.empty()) charset = value;
            }
            if (!charset.empty()) return charset;
            if (contentType && !charsetInContent(content).empty()) return charsetInContent(content);
            at = i + 1;
            continue;
        }
        // Any other tag: passed over to its end, quoted values and all.
        size_t i = lt + 1;
        if (i < end && (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '/')) {
            while (i < end && !isHtmlSpace(text[i]) && text[i] != '>') ++i;
            std::string name, value;
            while (nextAttribute(text, end, &i, &name, &value)) {
            }
        }
        at = i + 1;
    }
    return std::string();
}

// The bytes converted from the set to UTF-8; a byte or a UTF-16 unit that the set does not map
// (or that is cut off at the end) becomes U+FFFD. Empty with ok false when iconv lacks the set.
std::string converted(const std::string& bytes, const char* from, size_t unit, bool* ok) {
    *ok = false;
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char* in = const_cast<char*>(bytes.data());
    size_t left = bytes.size();
    char buffer[16384];
    while (left > 0) {
        char* to = buffer;
        size_t room = sizeof buffer;
        const size_t result = iconv(cd, &in, &left, &to, &room);
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            out += kReplacement;
            const size_t skip = std::min(unit, left);
            in += skip;
            left -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    *ok = true;
    return out;
}

}  // namespace

bool pageText(std::string bytes, std::string* text, std::string* unread) {
    const auto starts = [&](const char* mark, size_t n) { return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0; };
    std::string charset;
    size_t unit = 1, mark = 0;
    bool utf8 = false;  // known to be well-formed UTF-8
    if (starts("\xEF\xBB\xBF", 3)) {
        charset = "UTF-8";
        mark = 3;
    } else if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
        charset = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        mark = 2;
        unit = 2;
    } else {
        const std::string label = declaredLabel(bytes);
        utf8 = label.empty() && filter::isUTF8(bytes);
        charset = label.empty() ? (utf8 ? "UTF-8" : "WINDOWS-1252") : charsetOf(label);
        if (charset.empty()) {
            *unread = label;
            return false;
        }
    }
    // The page is converted in its own bytes where it can be: well-formed UTF-8 stays as it is.
    bytes.erase(0, mark);
    if (charset == "UTF-8") {
        if (!utf8 && !filter::isUTF8(bytes)) bytes = filter::withReplacements(bytes);
    } else {
        bool ok = true;
        bytes = converted(bytes, charset.c_str(), unit, &ok);
        if (!ok) {
            *unread = charset;
            return false;
        }
    }
    filter::makeLineFeeds(&bytes);
    *text = std::move(bytes);
    return true;
}

}  // namespace html
