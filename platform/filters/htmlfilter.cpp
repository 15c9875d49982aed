// The HTML filter. Import reads the page in its character set, as a browser does (htmlsource.h),
// tokenizes it as a browser does (htmltokens.h), and parses the result with libxml2's HTML parser
// through its SAX interface (no tree: text at any depth of nesting arrives), so that the text and
// links taken are those a browser shows: block elements (p, div, headings, list items, table
// rows ...) become paragraphs, <br> and the line ends inside <pre> (and <listing>, <xmp>,
// <plaintext>) line breaks, white space collapses, each form control's text (a button's or a text
// field's value, the chosen option of a drop-down list) is a word of its own, <b>/<strong>,
// <i>/<em> and <u> set the attribute bits of the runs' font ids, and <a href> becomes a URL-link
// hotspot. What a browser does not draw shows nothing: the head, scripts, styles, templates,
// <noscript> (a browser runs scripts), embedded frames and media, elements with the hidden
// attribute, a closed <dialog>, and a closed <details> beyond its summary. A link whose address
// would run code (javascript:, vbscript:, data:) keeps its text without the link, on import and
// on export; so does, on import, one whose address is too long for a record. A page the filter
// refuses (declared in a set it does not read) is named with the cause. Export writes a UTF-8 document that says
// so: a paragraph per paragraph (none for a range without text), <br> per line break, the three
// attributes and the links, with the text escaped, "\n" for every line end and control
// characters shown as U+FFFD.
#include "exchange.h"
#include "htmlsource.h"
#include "htmltokens.h"

#include <libxml/HTMLparser.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

using filter::kReplacement;

using filter::isHtmlSpace;

// What clean() makes of a control character: U+FFFD (what an export writes), or nothing (what a
// browser draws of one, and of the noncharacters U+FFFE and U+FFFF).
enum class Controls { Replaced, Dropped };

// The text as valid UTF-8 without control characters (C0 controls other than white space, DEL,
// C1 controls): malformed sequences become U+FFFD; a 0 byte stays when keepBreaks (a line break).
std::string clean(const std::string& text, Controls controls, bool keepBreaks = false) {
    const std::string control = controls == Controls::Replaced ? kReplacement : "";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0, bad = 1; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const bool keep = (c == 0 && keepBreaks) || (c >= 0x20 && c != 0x7F) || (c != 0 && isHtmlSpace(c));
            out += keep ? std::string(1, static_cast<char>(c)) : control;
            ++i;
            continue;
        }
        const size_t n = filter::utf8Sequence(text, i, &bad);
        const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        const bool nonCharacter = n == 3 && text.compare(i, 2, "\xEF\xBF") == 0 &&
                                  static_cast<unsigned char>(text[i + 2]) >= 0xBE;
        if (!n) out += kReplacement;
        else if (c1 || (nonCharacter && controls == Controls::Dropped)) out += control;
        else out.append(text, i, n);
        i += n ? n : bad;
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

bool named(const xmlChar* node, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (xmlStrcasecmp(node, reinterpret_cast<const xmlChar*>(name)) == 0) return true;
    return false;
}

bool isBlock(const xmlChar* node) {
    return named(node, {"address", "article", "aside", "blockquote", "caption", "center", "dd", "details", "dialog",
                        "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2",
                        "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "legend", "li", "listing", "main", "menu",
                        "nav", "ol", "p", "plaintext", "pre", "search", "section", "summary", "table", "tbody",
                        "tfoot", "thead", "tr", "ul", "xmp"});
}

// Elements whose line ends are line breaks.
bool isPreformatted(const xmlChar* node) { return named(node, {"pre", "listing", "plaintext", "xmp"}); }

// Elements a browser draws nothing of (the content of audio, video and canvas is for browsers
// that cannot play or draw them).
bool showsNothing(const xmlChar* node) {
    return named(node, {"area", "audio", "canvas", "datalist", "head", "iframe", "noembed", "noframes", "noscript",
                        "rp", "script", "style", "template", "title", "video"});
}

// Whether the element has the named attribute (name and value pairs; a value may be null), and
// its value ("" without one).
bool hasAttribute(const xmlChar** attributes, const char* name, std::string* value) {
    for (size_t i = 0; attributes && attributes[i]; i += 2) {
        if (xmlStrcasecmp(attributes[i], reinterpret_cast<const xmlChar*>(name)) != 0) continue;
        *value = attributes[i + 1] ? reinterpret_cast<const char*>(attributes[i + 1]) : "";
        return true;
    }
    return false;
}

bool hasAttribute(const xmlChar** attributes, const char* name) {
    std::string ignored;
    return hasAttribute(attributes, name, &ignored);
}

// The type of an <input>, in lower case ("text" without one).
std::string inputType(const xmlChar** attributes) {
    std::string type = "text";
    hasAttribute(attributes, "type", &type);
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t first = type.find_first_not_of(" \t\n\f");
    if (first == std::string::npos) return std::string();
    return type.substr(first, type.find_last_not_of(" \t\n\f") - first + 1);
}

// A form control a browser draws as a box (a hidden input draws nothing).
bool isControl(const xmlChar* node, const xmlChar** attributes) {
    if (named(node, {"button", "select", "option", "optgroup", "textarea"})) return true;
    return named(node, {"input"}) && inputType(attributes) != "hidden";
}

// Whether an <input> of the type shows its value: a button's label, a text field's text (any
// type a browser does not know is a text field). A password's value shows as dots.
bool showsValue(const std::string& type) {
    static const char* const kOthers[] = {"hidden", "password", "checkbox", "radio", "file", "image", "range",
                                          "color", "date", "month", "week", "time", "datetime-local"};
    for (const char* other : kOthers)
        if (type == other) return false;
    return true;
}

// A drop-down list (a <select> of one row without "multiple"), which shows its chosen option only.
bool isDropDown(const xmlChar* node, const xmlChar** attributes) {
    std::string size;
    return named(node, {"select"}) && !hasAttribute(attributes, "multiple") &&
           (!hasAttribute(attributes, "size", &size) || std::atol(size.c_str()) <= 1);
}

DWORD attributeOf(const xmlChar* node) {
    if (named(node, {"b", "strong"})) return filter::kBold;
    if (named(node, {"i", "em"})) return filter::kItalic;
    if (named(node, {"u"})) return filter::kUnderline;
    return 0;
}

// Builds the records of the paragraphs, sent to the exchange file as they are written: each
// paragraph's pieces are kept until it ends, so that white space at its end can be dropped and a
// link that spans paragraphs is closed at each mark and opened again after it.
class Importer {
public:
    Importer(DWORD font, std::string exchange) : font_(font), out_(std::move(exchange)) {}

    // Text in the current attributes; white space collapses to one space unless `pre`, where a
    // line end is a line break.
    void text(const std::string& raw, bool pre) {
        for (char c : clean(raw, Controls::Dropped)) {
            if (pre && c == '\n') {
                lineBreak();
            } else if (isHtmlSpace(static_cast<unsigned char>(c)) && !pre) {
                if (!atLineStart() && lastChar() != ' ') append(' ');
            } else {
                append(isHtmlSpace(static_cast<unsigned char>(c)) ? ' ' : c);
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
    // Writes the last paragraph and closes the exchange file; false when it could not be written.
    bool finish() {
        writeParagraph();
        return out_.finish();
    }
    // After a failed parse: no exchange file is left.
    void discard() { out_.discard(); }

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

std::string percentEncoded(unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    return std::string{'%', kHex[c >> 4], kHex[c & 15]};
}

// The address of an <a href> as a browser's URL parser takes it: without the C0 controls and
// spaces around it and the tabs and line ends inside it, its other control characters (C0, DEL,
// C1) percent-encoded as it requests them.
std::string linkAddress(const std::string& href) {
    size_t first = 0, last = href.size();
    while (first < last && static_cast<unsigned char>(href[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(href[last - 1]) <= 0x20) --last;
    std::string out;
    for (size_t i = first; i < last; ++i) {
        const unsigned char c = static_cast<unsigned char>(href[i]);
        const unsigned char next = i + 1 < last ? static_cast<unsigned char>(href[i + 1]) : 0;
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c < 0x20 || c == 0x7F) {
            out += percentEncoded(c);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += percentEncoded(c) + percentEncoded(next);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return clean(out, Controls::Replaced);  // a malformed sequence (a page's text holds none) as U+FFFD
}

// Whether a browser runs the address (as linkAddress makes it) as code when the link is
// followed: a javascript: or vbscript: URL, or a data: URL (a document of its own, which may hold
// scripts), the scheme in any case.
bool runsCode(const std::string& address) {
    const size_t colon = address.find(':');
    return colon != std::string::npos &&
           named(reinterpret_cast<const xmlChar*>(address.substr(0, colon).c_str()), {"javascript", "vbscript", "data"});
}

// The parse, event by event: each open element keeps what its start did, so that its end
// undoes it. A failure the parser cannot go on from (memory) fails the import.
struct Parse {
    struct Open {
        bool hidden, block, pre, link, control;
        bool closedDetails, summarySeen;  // a <details> without "open", and whether its summary came
        bool dropDown, option;            // a drop-down list; an option in one
        DWORD attribute;
    };
    // An option of the open drop-down list.
    struct Option {
        std::string label, text;  // a label that is not empty shows in place of the text
        bool selected, disabled;
    };
    explicit Parse(Importer* importer) : in(importer) {}
    Importer* in;
    htmlParserCtxtPtr parser = nullptr;
    std::vector<Open> open;  // the open elements, innermost last
    int hidden = 0, pre = 0, option = 0;
    bool dropDown = false;        // inside a drop-down list, whose options wait for its end
    std::vector<Option> options;  // of that list
    DWORD failure = NOERROR;
};

// The option a drop-down list shows: the last one marked selected, else the first that is not
// disabled.
const Parse::Option* shownOption(const std::vector<Parse::Option>& options) {
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->selected) return &*it;
    for (const Parse::Option& o : options)
        if (!o.disabled) return &o;
    return nullptr;
}

// Runs an event's work; no exception goes back through the parser's C code: memory running out
// stops the parse and fails the import.
template <class Work>
void handled(void* context, Work work) {
    Parse& p = *static_cast<Parse*>(context);
    if (p.failure) return;
    try {
        work(p);
    } catch (...) {
        p.failure = ERR_MEMORY;
        xmlStopParser(p.parser);
    }
}

void openElement(Parse& p, const xmlChar* name, const xmlChar** attributes) {
    Parse::Open o{};
    bool hidden = p.hidden > 0 || showsNothing(name) || hasAttribute(attributes, "hidden") ||
                  (named(name, {"dialog"}) && !hasAttribute(attributes, "open"));
    // A closed <details> shows its first summary only.
    if (!hidden && !p.open.empty() && p.open.back().closedDetails) {
        hidden = p.open.back().summarySeen || !named(name, {"summary"});
        if (!hidden) p.open.back().summarySeen = true;
    }
    if (hidden) {
        o.hidden = true;
        ++p.hidden;
        p.open.push_back(o);
        return;
    }
    o.closedDetails = named(name, {"details"}) && !hasAttribute(attributes, "open");
    if (p.dropDown) {
        // The options of a drop-down list are noted; the list shows one of them when it ends.
        o.option = named(name, {"option"});
        if (o.option) {
            std::string label;
            hasAttribute(attributes, "label", &label);
            p.options.push_back(Parse::Option{label, std::string(), hasAttribute(attributes, "selected"),
                                              hasAttribute(attributes, "disabled")});
            ++p.option;
        }
        p.open.push_back(o);
        return;
    }
    o.block = isBlock(name);
    if (o.block) p.in->block();
    if (named(name, {"br"})) p.in->lineBreak();
    o.pre = isPreformatted(name);
    if (o.pre) ++p.pre;
    if (named(name, {"td", "th"})) p.in->text(" ", false);
    // A form control is a box of its own: its text is a word apart from what stands around it.
    o.control = isControl(name, attributes);
    if (o.control) p.in->text(" ", false);
    std::string value;
    if (named(name, {"input"}) && showsValue(inputType(attributes)) && hasAttribute(attributes, "value", &value))
        p.in->text(value, false);
    o.dropDown = isDropDown(name, attributes);
    if (o.dropDown) {
        p.dropDown = true;
        p.options.clear();
    }
    o.attribute = attributeOf(name);
    if (o.attribute) p.in->attribute(o.attribute, true);
    if (named(name, {"a"})) {
        std::string href;
        if (hasAttribute(attributes, "href", &href)) {
            const std::string address = linkAddress(href);
            o.link = !runsCode(address) && p.in->linkBegin(address);
        }
    }
    p.open.push_back(o);
}

void startElement(void* context, const xmlChar* name, const xmlChar** attributes) {
    handled(context, [&](Parse& p) { openElement(p, name, attributes); });
}

void closeElement(Parse& p) {
    if (p.open.empty()) return;
    const Parse::Open o = p.open.back();
    p.open.pop_back();
    if (o.hidden) {
        --p.hidden;
        return;
    }
    if (o.option) --p.option;
    if (o.dropDown) {
        p.dropDown = false;
        if (const Parse::Option* shown = shownOption(p.options))
            p.in->text(shown->label.empty() ? shown->text : shown->label, false);
        p.options.clear();
    }
    if (o.block) p.in->block();
    if (o.pre) --p.pre;
    if (o.attribute) p.in->attribute(o.attribute, false);
    if (o.link) p.in->linkEnd();
    if (o.control) p.in->text(" ", false);
}

void endElement(void* context, const xmlChar*) {
    handled(context, [](Parse& p) { closeElement(p); });
}

void characters(void* context, const xmlChar* text, int length) {
    handled(context, [&](Parse& p) {
        if (p.hidden > 0 || length <= 0 || (!p.open.empty() && p.open.back().closedDetails)) return;
        const std::string piece(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
        if (!p.dropDown) p.in->text(piece, p.pre > 0);
        else if (p.option > 0 && !p.options.empty()) p.options.back().text += piece;
    });
}

void parseError(void* context, xmlErrorPtr error) {
    if (error && error->code == XML_ERR_NO_MEMORY) static_cast<Parse*>(context)->failure = ERR_MEMORY;
}

// A label taken from the page, as a message shows it: its printable ASCII characters without
// blanks around them, cut short.
std::string shown(const std::string& label) {
    std::string out;
    for (char c : label)
        if (c >= 0x20 && c < 0x7F) out += c;
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return out.substr(first, std::min(out.find_last_not_of(' ') + 1 - first, size_t(40)));
}

DWORD importHTML(void* block, const char* file) {
    std::string bytes, page, unread;
    if (!filter::readFile(file, &bytes)) return filter::fileFailure(ERR_NOEXIST, file);
    if (!html::pageText(std::move(bytes), &page, &unread))
        return filter::fileFailure(
            ERR_NOT_SUPPORTED, file,
            "declared in the character set \"" + shown(unread) + "\", which the filter does not read");
    page = html::normalized(page);
    if (page.size() > INT_MAX) return filter::fileFailure(ERR_NOT_SUPPORTED, file, "larger than the parser reads");
    Importer in(filter::importFontID(block), filter::exchangeName(block));
    Parse parse(&in);
    htmlSAXHandler handler{};
    handler.startElement = startElement;
    handler.endElement = endElement;
    handler.characters = characters;
    handler.cdataBlock = characters;
    handler.serror = parseError;
    handler.initialized = XML_SAX2_MAGIC;
    htmlParserCtxtPtr parser = htmlCreatePushParserCtxt(&handler, &parse, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (!parser) return filter::fileFailure(ERR_MEMORY, file, "no memory for the parser");
    parse.parser = parser;
    htmlCtxtUseOptions(parser, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                   HTML_PARSE_IGNORE_ENC);
    htmlParseChunk(parser, page.data(), static_cast<int>(page.size()), 1);
    // A parser that stopped part-way (it halts only when it cannot go on) has not read the page.
    if (parser->disableSAX && !parse.failure) parse.failure = ERR_NOT_SUPPORTED;
    htmlFreeParserCtxt(parser);
    std::string().swap(page);
    if (parse.failure) in.discard();
    if (parse.failure == ERR_MEMORY) return filter::fileFailure(ERR_MEMORY, file, "memory ran out while parsing it");
    if (parse.failure) return filter::fileFailure(parse.failure, file, "the parser stopped before its end");
    return in.finish() ? NOERROR : ERR_IO;
}

DWORD exportHTML(void* block, const char* file) {
    std::string bytes;
    if (!filter::readFile(filter::exchangeName(block), &bytes)) return ERR_IO;
    std::vector<filter::Record> records;
    if (!filter::readRecords(bytes, &records)) return ERR_CORRUPT;
    std::string body;            // the paragraphs' content, "</p>\n<p>" between two
    bool shows = false;          // whether there is anything to show: without, no paragraph
    filter::Paragraphs paragraphs;
    std::vector<bool> hotspots;  // for each open hotspot: whether it opened a link
    std::string url;             // of the open link
    const auto linkOpen = [&] { return std::find(hotspots.begin(), hotspots.end(), true) != hotspots.end(); };
    for (const filter::Record& r : records) {
        if (paragraphs.ends(r)) {
            // A link goes on in the next paragraph.
            const bool link = linkOpen();
            body += link ? "</a></p>\n<p><a href=\"" + escape(url) + "\">" : std::string("</p>\n<p>");
            shows = true;
        } else if (r.signature == filter::kRunSignature) {
            const DWORD font = filter::runFontID(r);
            std::string text;
            for (char c : clean(filter::withLineFeeds(filter::runText(r)), Controls::Replaced, true))
                text += c == '\0' ? std::string("<br>") : escape(std::string(1, c));
            if (text.empty()) continue;
            if (font & filter::kUnderline) text = "<u>" + text + "</u>";
            if (font & filter::kItalic) text = "<i>" + text + "</i>";
            if (font & filter::kBold) text = "<b>" + text + "</b>";
            body += text;
            shows = true;
        } else if (r.signature == filter::kHotspotBegin) {
            std::string address;
            const bool link = !linkOpen() && filter::urlOf(r, &address) && !runsCode(linkAddress(address));
            if (link) {
                url = clean(address, Controls::Replaced);
                body += "<a href=\"" + escape(url) + "\">";
                shows = true;
            }
            hotspots.push_back(link);
        } else if (r.signature == filter::kHotspotEnd && !hotspots.empty()) {
            if (hotspots.back()) body += "</a>";
            hotspots.pop_back();
        }
    }
    if (linkOpen()) body += "</a>";
    std::string html = "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n<body>\n";
    if (shows) html += "<p>" + body + "</p>\n";
    html += "</body>\n</html>\n";
    return filter::writeFile(file, html) ? NOERROR : filter::fileFailure(ERR_IO, file);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD FilterEntry(void* block, WORD, WORD, const char*,
                                                                    const char* file) try {
    if (!block || !file) return ERR_BAD_PARAM;
    return filter::isImport(block) ? importHTML(block, file) : exportHTML(block, file);
} catch (...) {
    return ERR_MEMORY;  // no exception goes back to the caller
}
