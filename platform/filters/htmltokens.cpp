// The page's text tokenized as a browser tokenizes HTML (data, tags and their attributes,
// character references, comments, raw text, SVG and MathML content), each token handed to the
// tree writer (htmltree.h), which places it as a browser's tree builder does and writes it back
// in the plainest markup: what the filter's parser then reads is what a browser read.
#include "htmltokens.h"

#include "exchange.h"
#include "htmltree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace html {
namespace {

struct Entity {
    const char* name;
    const char* text;
};

const Entity kEntities[] = {
#include "htmlentities.inc"
};

constexpr size_t kLongestName = 32;

// Windows-1252's characters for the numeric references 0x80 to 0x9F (0: the number stays).
const std::uint16_t kWindows1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

using filter::isHtmlSpace;
using filter::kReplacement;
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    const char l = lower(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

void appendUTF8(std::string* out, std::uint32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | c >> 6);
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | c >> 12);
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | c >> 18);
        *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The entity with exactly this name, or null.
const Entity* entityNamed(const char* name, size_t length) {
    const auto less = [length](const Entity& e, const char* key) {
        const size_t n = std::strlen(e.name);
        const int order = std::memcmp(e.name, key, std::min(n, length));
        return order < 0 || (order == 0 && n < length);
    };
    const Entity* end = kEntities + sizeof kEntities / sizeof kEntities[0];
    const Entity* e = std::lower_bound(kEntities, end, name, less);
    return e != end && std::strlen(e->name) == length && std::memcmp(e->name, name, length) == 0 ? e : nullptr;
}

// The characters of the reference at text[*at] ('&'), *at moved behind it; "&" alone, *at moved
// past it, where there is none. In an attribute value a name without its ";" that runs on into
// a letter, a digit or "=" is no reference.
std::string reference(const std::string& text, size_t* at, bool inAttribute) {
    const size_t start = *at;
    *at = start + 1;
    if (start + 1 < text.size() && text[start + 1] == '#') {
        size_t i = start + 2;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        const size_t digits = i;
        std::uint32_t value = 0;
        for (; i < text.size(); ++i) {
            const int d = hex ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
            if (d < 0) break;
            value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
        }
        if (i == digits) return "&";  // "&#" or "&#x" without a digit is text
        if (i < text.size() && text[i] == ';') ++i;
        *at = i;
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
        if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80]) value = kWindows1252[value - 0x80];
        std::string out;
        appendUTF8(&out, value);
        return out;
    }
    // The longest name that the text starts with.
    size_t run = 0;
    while (start + 1 + run < text.size() && run < kLongestName && isAlnum(text[start + 1 + run])) ++run;
    if (run < kLongestName && start + 1 + run < text.size() && text[start + 1 + run] == ';') ++run;
    for (size_t length = run; length > 0; --length) {
        const Entity* e = entityNamed(text.data() + start + 1, length);
        if (!e) continue;
        const size_t behind = start + 1 + length;
        const bool withSemicolon = text[behind - 1] == ';';
        if (inAttribute && !withSemicolon && behind < text.size() && (isAlnum(text[behind]) || text[behind] == '='))
            return "&";
        *at = behind;
        return e->text;
    }
    return "&";
}

// The attribute value text[from, end) as a browser reads it: its references resolved, a NUL as
// U+FFFD.
std::string attributeValue(const std::string& text, size_t from, size_t end) {
    std::string value;
    for (size_t i = from; i < end;) {
        if (text[i] == '&') {
            value += reference(text, &i, true);
        } else {
            if (text[i] == '\0') value += kReplacement;
            else value += text[i];
            ++i;
        }
    }
    return value;
}

// The attributes a tag keeps: those the filter reads (htmlfilter.cpp) and those that make a
// <font> end SVG and MathML content. The others change no word a browser shows; dropping them
// keeps a tag of any number of attributes cheap for the parser, which checks each attribute
// against every earlier one.
bool isKeptAttribute(const std::string& name) {
    if (name.size() < 3 || name.size() > 8) return false;  // the lengths of the names below
    static const char* const kKept[] = {"color",  "disabled", "face", "hidden", "href",  "label",
                                        "multiple", "open",   "selected", "size", "type", "value"};
    for (const char* kept : kKept)
        if (name == kept) return true;
    return false;
}

// Reads the tag whose name starts at text[*at] (a letter), *at moved behind its ">"; false when
// the text ends inside the tag (a browser drops such a tag).
bool readTag(const std::string& text, size_t* at, Tag* tag) {
    const size_t n = text.size();
    size_t i = *at;
    while (i < n && !isHtmlSpace(text[i]) && text[i] != '/' && text[i] != '>') tag->name += lower(text[i++]);
    const auto addAttribute = [&](std::string name) {
        if (!isKeptAttribute(name)) return false;
        for (const auto& a : tag->attributes)
            if (a.first == name) return false;
        tag->attributes.emplace_back(std::move(name), std::string());
        return true;
    };
    while (i < n) {
        const char c = text[i];
        if (isHtmlSpace(c)) {
            ++i;
        } else if (c == '>') {
            *at = i + 1;
            return true;
        } else if (c == '/') {
            ++i;
            if (i < n && text[i] == '>') tag->selfClosing = true;
        } else {
            // An attribute: its name (a leading "=" belongs to it), then "=" and a value.
            const size_t start = i;
            for (++i; i < n && !isHtmlSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '='; ++i) {
            }
            std::string name(text, start, i - start);
            for (char& l : name) l = lower(l);
            const bool kept = addAttribute(std::move(name));
            size_t j = i;
            while (j < n && isHtmlSpace(text[j])) ++j;
            if (j < n && text[j] == '=') {
                for (++j; j < n && isHtmlSpace(text[j]);) ++j;
                // The value runs to its quote, or unquoted to white space or ">"; no reference
                // in it runs past its end. A value no one reads is only passed over.
                const bool quoted = j < n && (text[j] == '"' || text[j] == '\'');
                const size_t from = quoted ? j + 1 : j;
                const size_t end = std::min(quoted ? text.find(text[j], from) : text.find_first_of(" \t\n\r\f>", from), n);
                if (kept) tag->attributes.back().second = attributeValue(text, from, end);
                i = quoted && end < n ? end + 1 : end;
            }
        }
    }
    *at = n;
    return false;
}

// Whether the name at the position ends there: white space, "/" or ">" follows.
bool endsNameAt(const std::string& text, size_t at) {
    return at < text.size() && (isHtmlSpace(text[at]) || text[at] == '/' || text[at] == '>');
}

bool endTagAt(const std::string& text, size_t at, const std::string& name) {
    return text.compare(at, 2, "</") == 0 && nameAt(text, at + 2, name.c_str()) &&
           endsNameAt(text, at + 2 + name.size());
}

// Where the end tag of a raw-text element starts, or the text's size.
size_t rawEnd(const std::string& text, size_t at, const std::string& name) {
    for (size_t lt = text.find("</", at); lt != std::string::npos; lt = text.find("</", lt + 1))
        if (endTagAt(text, lt, name)) return lt;
    return text.size();
}

// Where a script's end tag starts, or the text's size: inside "<!--" a "<script" hides the next
// "</script>" from the end, until "-->".
size_t scriptEnd(const std::string& text, size_t at) {
    enum { Data, Escaped, DoubleEscaped } state = Data;
    size_t i = at;
    while (i < text.size()) {
        if (state == Data) {
            const size_t lt = text.find('<', i);
            if (lt == std::string::npos) break;
            if (endTagAt(text, lt, "script")) return lt;
            if (text.compare(lt, 4, "<!--") == 0) {
                state = Escaped;
                i = lt + 2;  // its dashes may close it again at once: "<!-->"
            } else {
                i = lt + 1;
            }
        } else if (text.compare(i, 3, "-->") == 0) {
            state = Data;
            i += 3;
        } else if (text[i] == '<' && state == Escaped && endTagAt(text, i, "script")) {
            return i;
        } else if (text[i] == '<' && state == Escaped && nameAt(text, i + 1, "script") && endsNameAt(text, i + 7)) {
            state = DoubleEscaped;
            i += 7;
        } else if (text[i] == '<' && state == DoubleEscaped && endTagAt(text, i, "script")) {
            state = Escaped;
            i += 8;
        } else {
            ++i;
        }
    }
    return text.size();
}

class Tokenizer {
public:
    explicit Tokenizer(const std::string& text) : text_(text), tree_(text.size()) {}

    std::string run() {
        const size_t n = text_.size();
        while (at_ < n) {
            const size_t next = text_.find_first_of("&<", at_);
            const size_t stop = next == std::string::npos ? n : next;
            tree_.characters(text_, at_, stop);
            at_ = stop;
            if (at_ >= n) break;
            if (text_[at_] == '&') {
                const std::string resolved = reference(text_, &at_, false);
                tree_.characters(resolved, 0, resolved.size());
            } else {
                markup();
            }
        }
        return tree_.finish();
    }

private:
    // At a "<".
    void markup() {
        const size_t n = text_.size();
        const size_t lt = at_;
        const char next = lt + 1 < n ? text_[lt + 1] : '\0';
        if (next == '!') {
            declaration();
        } else if (next == '?') {
            bogusComment(lt + 2);
        } else if (next == '/') {
            if (lt + 2 >= n) {
                tree_.characters(text_, lt, n);
                at_ = n;
            } else if (text_[lt + 2] == '>') {
                at_ = lt + 3;  // "</>" is nothing
            } else if (isAlpha(text_[lt + 2])) {
                at_ = lt + 2;
                Tag tag;
                if (readTag(text_, &at_, &tag)) tree_.endTag(tag.name);
            } else {
                bogusComment(lt + 2);
            }
        } else if (isAlpha(next)) {
            at_ = lt + 1;
            Tag tag;
            if (readTag(text_, &at_, &tag)) startTag(tag);
        } else {
            tree_.characters(text_, lt, lt + 1);
            at_ = lt + 1;
        }
    }

    // At "<!": a comment, a doctype, a CDATA section or a bogus comment.
    void declaration() {
        const size_t lt = at_;
        if (text_.compare(lt, 4, "<!--") == 0) {
            const size_t body = lt + 4;
            if (text_.compare(body, 1, ">") == 0) {
                at_ = body + 1;
            } else if (text_.compare(body, 2, "->") == 0) {
                at_ = body + 2;
            } else {
                const size_t close = text_.find("--", body);
                size_t end = close;
                while (end != std::string::npos && text_.compare(end, 3, "-->") != 0 &&
                       text_.compare(end, 4, "--!>") != 0)
                    end = text_.find("--", end + 1);
                at_ = end == std::string::npos ? text_.size() : end + (text_[end + 2] == '!' ? 4 : 3);
            }
            tree_.comment();
        } else if (text_.compare(lt, 9, "<![CDATA[") == 0 && tree_.inForeign()) {
            const size_t close = text_.find("]]>", lt + 9);
            const size_t end = close == std::string::npos ? text_.size() : close;
            tree_.rawText(text_, lt + 9, end);
            at_ = close == std::string::npos ? end : close + 3;
        } else {
            passGreaterThan(lt + 2);  // a doctype too ends at its first ">"
            if (nameAt(text_, lt + 2, "doctype")) tree_.doctype(text_.substr(lt, at_ - lt));
            else tree_.comment();
        }
    }

    // A bogus comment, to the first ">".
    void bogusComment(size_t from) {
        passGreaterThan(from);
        tree_.comment();
    }

    void passGreaterThan(size_t from) {
        const size_t gt = text_.find('>', from);
        at_ = gt == std::string::npos ? text_.size() : gt + 1;
    }

    // A start tag, and the content of the elements the tokenizer reads whole.
    void startTag(const Tag& tag) {
        if (!tree_.startTag(tag)) return;
        const std::string& name = tag.name;
        if (name == "title") {
            const size_t end = rawEnd(text_, at_, name);
            at_ = end < text_.size() ? end + 2 : end;
            Tag closing;
            if (end < text_.size()) readTag(text_, &at_, &closing);
            return;
        }
        // A line end right after the start of these is no part of their text.
        if (among(name, {"pre", "listing", "textarea"}) && at_ < text_.size() && text_[at_] == '\n') ++at_;
        if (name == "plaintext") {
            tree_.rawText(text_, at_, text_.size());
            at_ = text_.size();
        } else if (name == "script") {
            skipTo(scriptEnd(text_, at_));
        } else if (among(name, {"style", "noscript", "iframe", "noembed", "noframes"})) {
            skipTo(rawEnd(text_, at_, name));
        } else if (name == "xmp") {
            const size_t end = rawEnd(text_, at_, name);
            tree_.rawText(text_, at_, end);
            skipTo(end);
        } else if (name == "textarea") {
            const size_t end = rawEnd(text_, at_, name);
            // Their text holds references; none runs past the end tag's "<".
            for (size_t i = at_; i < end;) {
                const size_t amp = text_.find('&', i);
                const size_t stop = amp == std::string::npos || amp > end ? end : amp;
                tree_.rawText(text_, i, stop);
                i = stop;
                if (i < end) {
                    const std::string resolved = reference(text_, &i, false);
                    tree_.rawText(resolved, 0, resolved.size());
                }
            }
            skipTo(end);
        }
    }

    // Moves to the end tag of a raw-text element and writes it; without one, to the end.
    void skipTo(size_t end) {
        at_ = end;
        if (end >= text_.size()) return;
        at_ = end + 2;
        Tag tag;
        if (readTag(text_, &at_, &tag)) tree_.rawEnd(tag.name);
    }

    const std::string& text_;
    size_t at_ = 0;
    TreeWriter tree_;
};

}  // namespace

std::string normalized(const std::string& text) { return Tokenizer(text).run(); }

}  // namespace html
