// The HTML filter. Import parses the file with libxml2's HTML parser, so that the text and links
// taken are those a browser shows: block elements (p, div, headings, list items, table rows ...)
// become paragraphs, <br> and the line ends inside <pre> line breaks, white space collapses,
// <b>/<strong>, <i>/<em> and <u> set the attribute bits of the runs' font ids, and <a href> (in
// any quoting) becomes a URL-link hotspot. The head, scripts, styles and templates show nothing.
// A link whose address is too long for a record keeps its text without the link. Export writes
// a UTF-8 document that says so: a paragraph per paragraph mark, <br> per line break, the three
// attributes and the links, with the text escaped and control characters shown as U+FFFD.
#include "exchange.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The text as valid UTF-8 without control characters: C0 controls other than white space, DEL,
// C1 controls and malformed sequences become U+FFFD; a 0 byte stays when keepBreaks (a line break).
std::string clean(const std::string& text, bool keepBreaks) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const bool keep = (c == 0 && keepBreaks) || (c >= 0x20 && c != 0x7F) || (c != 0 && isSpace(c));
            out += keep ? std::string(1, static_cast<char>(c)) : std::string(kReplacement);
            ++i;
            continue;
        }
        const size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = n != 0 && i + n <= text.size();
        for (size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
        if (valid) {
            unsigned long code = c & (0x7F >> n);
            for (size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = code >= kLeast[n] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
                    !(code >= 0x80 && code <= 0x9F);
        }
        if (valid) {
            out.append(text, i, n);
            i += n;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

bool named(const xmlNode* node, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0) return true;
    return false;
}

bool isBlock(const xmlNode* node) {
    return named(node, {"address", "article", "aside", "blockquote", "caption", "center", "dd", "details", "dialog",
                        "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2",
                        "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "legend", "li", "main", "menu", "nav", "ol",
                        "p", "pre", "section", "summary", "table", "tbody", "tfoot", "thead", "tr", "ul"});
}

bool showsNothing(const xmlNode* node) {
    return named(node, {"head", "script", "style", "template", "title"});
}

DWORD attributeOf(const xmlNode* node) {
    if (named(node, {"b", "strong"})) return filter::kBold;
    if (named(node, {"i", "em"})) return filter::kItalic;
    if (named(node, {"u"})) return filter::kUnderline;
    return 0;
}

// Builds the records of the paragraphs: each paragraph's pieces are kept until it ends, so that
// white space at its end can be dropped and a link that spans paragraphs is closed at each mark
// and opened again after it.
class Importer {
public:
    explicit Importer(DWORD font) : font_(font) {}

    // Text in the current attributes; white space collapses to one space unless `pre`, where a
    // line end is a line break.
    void text(const std::string& raw, bool pre) {
        for (char c : clean(raw, false)) {
            if (pre && c == '\n') {
                lineBreak();
            } else if (isSpace(static_cast<unsigned char>(c)) && !pre) {
                if (!atLineStart() && lastChar() != ' ') append(' ');
            } else {
                append(isSpace(static_cast<unsigned char>(c)) ? ' ' : c);
            }
        }
    }
    void lineBreak() {
        trimEnd();
        append('\0');
    }
    // A block's start or end: what follows is a new paragraph, once there is something in this one.
    void block() { breakPending_ = hasContent_; }
    void attribute(DWORD bit, bool on) {
        if (on && counts_[bit]++ == 0) attributes_ |= bit;
        if (!on && --counts_[bit] == 0) attributes_ &= ~bit;
    }
    // A link to the address; false when it cannot be one (its text is then taken without it).
    bool linkBegin(const std::string& url) {
        if (inLink_ || url.size() > filter::kMaxURL) return false;
        startContent();
        pieces_.push_back(Piece{Piece::LinkBegin, 0, url});
        inLink_ = true;
        url_ = url;
        return true;
    }
    void linkEnd() {
        pieces_.push_back(Piece{Piece::LinkEnd, 0, std::string()});
        inLink_ = false;
    }
    const std::string& finish() {
        writeParagraph();
        return out_.bytes();
    }

private:
    struct Piece {
        enum Kind { Text, LinkBegin, LinkEnd } kind;
        DWORD attributes;
        std::string text;
    };

    // Before the first content of a new paragraph the previous one is written and marked.
    void startContent() {
        if (breakPending_) {
            const bool link = inLink_;
            if (link) linkEnd();
            writeParagraph();
            out_.mark();
            breakPending_ = false;
            if (link) {
                pieces_.push_back(Piece{Piece::LinkBegin, 0, url_});
                inLink_ = true;
            }
        }
        hasContent_ = true;
    }
    void append(char c) {
        if (c != ' ') startContent();
        if (pieces_.empty() || pieces_.back().kind != Piece::Text || pieces_.back().attributes != attributes_)
            pieces_.push_back(Piece{Piece::Text, attributes_, std::string()});
        pieces_.back().text += c;
    }
    bool atLineStart() const {
        for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it)
            if (it->kind == Piece::Text && !it->text.empty()) return it->text.back() == '\0' || breakPending_;
        return true;
    }
    char lastChar() const {
        for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it)
            if (it->kind == Piece::Text && !it->text.empty()) return it->text.back();
        return '\0';
    }
    void trimEnd() {
        for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
            if (it->kind != Piece::Text) continue;
            while (!it->text.empty() && it->text.back() == ' ') it->text.pop_back();
            if (!it->text.empty()) return;
        }
    }
    void writeParagraph() {
        trimEnd();
        for (const Piece& piece : pieces_) {
            if (piece.kind == Piece::LinkBegin) out_.urlBegin(piece.text);
            else if (piece.kind == Piece::LinkEnd) out_.urlEnd();
            else if (!piece.text.empty()) out_.run(font_ | piece.attributes, piece.text);
        }
        pieces_.clear();
    }

    const DWORD font_;
    filter::Writer out_;
    std::vector<Piece> pieces_;  // of the paragraph not yet written
    bool hasContent_ = false, breakPending_ = false, inLink_ = false;
    std::string url_;
    DWORD attributes_ = 0;
    DWORD counts_[filter::kUnderline + 1] = {};
};

std::string hrefOf(const xmlNode* node, bool* found) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>("href"));
    *found = value != nullptr;
    std::string href = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    // Browsers take an address without its leading and trailing white space.
    const size_t first = href.find_first_not_of(" \t\n\r\f");
    return first == std::string::npos ? std::string() : href.substr(first, href.find_last_not_of(" \t\n\r\f") - first + 1);
}

// Walks the document's tree without recursion (by the nodes' parent and sibling links).
void walk(xmlNode* root, Importer* in) {
    std::vector<bool> links;  // for each open <a>: whether it began a link
    int pre = 0;
    xmlNode* node = root;
    while (node) {
        bool descend = false;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) in->text(reinterpret_cast<const char*>(node->content), pre > 0);
        } else if (node->type == XML_ELEMENT_NODE && !showsNothing(node)) {
            descend = true;
            if (isBlock(node)) in->block();
            if (named(node, {"br"})) in->lineBreak();
            if (named(node, {"pre"})) ++pre;
            if (named(node, {"td", "th"})) in->text(" ", false);
            if (const DWORD bit = attributeOf(node)) in->attribute(bit, true);
            if (named(node, {"a"})) {
                bool found = false;
                const std::string href = hrefOf(node, &found);
                links.push_back(found && in->linkBegin(clean(href, false)));
            }
        } else if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE) {
            descend = true;
        }
        if (descend && node->children) {
            node = node->children;
            continue;
        }
        // Leaving the node, then every parent whose last child it was.
        for (;;) {
            if (node->type == XML_ELEMENT_NODE && descend) {
                if (isBlock(node)) in->block();
                if (named(node, {"pre"})) --pre;
                if (const DWORD bit = attributeOf(node)) in->attribute(bit, false);
                if (named(node, {"a"})) {
                    if (links.back()) in->linkEnd();
                    links.pop_back();
                }
            }
            if (node == root) return;
            if (node->next) {
                node = node->next;
                break;
            }
            node = node->parent;
            descend = true;  // a parent was entered
        }
    }
}

DWORD importHTML(void* block, const char* file) {
    std::string bytes;
    if (!filter::readFile(file, &bytes)) return ERR_NOEXIST;
    if (!filter::isText(bytes) || bytes.size() > INT_MAX) return ERR_NOT_SUPPORTED;
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                        HTML_PARSE_IGNORE_ENC;
    htmlDocPtr document = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8", options);
    Importer in(filter::importFontID(block));
    if (document) {
        walk(reinterpret_cast<xmlNode*>(document), &in);
        xmlFreeDoc(document);
    }
    return filter::writeFile(filter::exchangeName(block), in.finish()) ? NOERROR : ERR_IO;
}

DWORD exportHTML(void* block, const char* file) {
    std::string bytes;
    if (!filter::readFile(filter::exchangeName(block), &bytes)) return ERR_IO;
    std::vector<filter::Record> records;
    if (!filter::readRecords(bytes, &records)) return ERR_CORRUPT;
    std::string html = "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n<body>\n<p>";
    std::vector<bool> hotspots;  // for each open hotspot: whether it opened a link
    std::string url;             // of the open link
    const auto linkOpen = [&] { return std::find(hotspots.begin(), hotspots.end(), true) != hotspots.end(); };
    for (const filter::Record& r : records) {
        if (r.signature == filter::kRunSignature) {
            const DWORD font = filter::runFontID(r);
            std::string text;
            for (char c : clean(filter::runText(r), true)) text += c == '\0' ? std::string("<br>") : escape(std::string(1, c));
            if (font & filter::kUnderline) text = "<u>" + text + "</u>";
            if (font & filter::kItalic) text = "<i>" + text + "</i>";
            if (font & filter::kBold) text = "<b>" + text + "</b>";
            html += text;
        } else if (r.signature == filter::kMark) {
            // A link goes on in the next paragraph.
            const bool link = linkOpen();
            html += link ? "</a></p>\n<p><a href=\"" + escape(url) + "\">" : std::string("</p>\n<p>");
        } else if (r.signature == filter::kHotspotBegin) {
            std::string address;
            const bool link = !linkOpen() && filter::urlOf(r, &address);
            if (link) {
                url = clean(address, false);
                html += "<a href=\"" + escape(url) + "\">";
            }
            hotspots.push_back(link);
        } else if (r.signature == filter::kHotspotEnd && !hotspots.empty()) {
            if (hotspots.back()) html += "</a>";
            hotspots.pop_back();
        }
    }
    if (linkOpen()) html += "</a>";
    html += "</p>\n</body>\n</html>\n";
    return filter::writeFile(file, html) ? NOERROR : ERR_IO;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD FilterEntry(void* block, WORD, WORD, const char*,
                                                                    const char* file) {
    if (!block || !file) return ERR_BAD_PARAM;
    return filter::isImport(block) ? importHTML(block, file) : exportHTML(block, file);
}
