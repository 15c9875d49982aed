// The tree writer: each token placed by the standard's insertion modes and written into pieces
// of markup (a table's content apart from what a browser moves in front of it), put together
// at the end.
#include "htmltree.h"

#include "exchange.h"
#include "htmlformatting.h"
#include "htmlquirks.h"

#include <algorithm>
#include <list>

namespace html {
namespace {

using filter::isHtmlSpace;
using filter::kReplacement;

// Whether the byte needs a look in character data: markup, a control character (a form feed
// too), or the lead byte of a C1 control or of U+FFFE and U+FFFF.
bool needsLook(unsigned char c) {
    return c == '&' || c == '<' || c == '>' || c == '\f' || (c < 0x20 && !isHtmlSpace(static_cast<char>(c))) ||
           c == 0x7F || c == 0xC2 || c == 0xEF;
}

// The text as escaped character data, without control characters (white space stays; a form
// feed, which the parser would drop, is a space) and the noncharacters U+FFFE and U+FFFF.
void appendText(std::string* out, const std::string& text, size_t from, size_t to) {
    size_t i = from;
    while (i < to) {
        size_t plain = i;
        while (plain < to && !needsLook(static_cast<unsigned char>(text[plain]))) ++plain;
        out->append(text, i, plain - i);
        if (plain >= to) break;
        i = plain;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < to ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == '&') {
            *out += "&amp;";
        } else if (c == '<') {
            *out += "&lt;";
        } else if (c == '>') {
            *out += "&gt;";
        } else if (c == '\f') {
            *out += ' ';
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            ++i;  // a C1 control
        } else if (c == 0xEF && next == 0xBF && i + 2 < to && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
            i += 2;  // U+FFFE, U+FFFF
        } else if (c >= 0x80) {
            *out += static_cast<char>(c);
        }
        ++i;
    }
}

// The same for text in which a browser shows a NUL as U+FFFD (the content of textarea, xmp and
// plaintext, SVG and MathML text); in other character data it shows nothing.
void appendTextShowingNul(std::string* out, const std::string& text, size_t from, size_t to) {
    for (size_t nul = text.find('\0', from); nul < to; nul = text.find('\0', from)) {
        appendText(out, text, from, nul);
        *out += kReplacement;
        from = nul + 1;
    }
    appendText(out, text, from, to);
}

// A name as the parser takes it: lower case, and characters a name cannot hold made "_".
std::string parserName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const char l = lower(c);
        out += isAlnum(l) || l == '-' || l == '_' || l == ':' || l == '.' ? l : '_';
    }
    if (out.empty() || !(isAlpha(out[0]) || out[0] == '_' || out[0] == ':')) out.insert(0, "_");
    return out;
}

// An HTML start tag that ends SVG or MathML content.
bool breaksOut(const Tag& tag) {
    return among(tag.name, {"b",    "big",  "blockquote", "body",  "br",     "center", "code",  "dd",  "div", "dl",
                            "dt",   "em",   "embed",      "h1",    "h2",     "h3",     "h4",    "h5",  "h6",  "head",
                            "hr",   "i",    "img",        "li",    "listing", "menu",  "meta",  "nobr", "ol", "p",
                            "pre",  "ruby", "s",          "small", "span",   "strong", "strike", "sub", "sup",
                            "table", "tt",  "u",          "ul",    "var"}) ||
           (tag.name == "font" && (tag.has("color") || tag.has("face") || tag.has("size")));
}

// SVG and MathML elements whose content is HTML again.
bool isIntegrationPoint(const std::string& qualified) {
    return among(qualified, {"svg foreignobject", "svg desc", "svg title", "math mi", "math mo", "math mn", "math ms",
                             "math mtext", "math annotation-xml"});
}

// Elements that belong in the head: before the body a browser puts them there.
bool isHeadContent(const std::string& name) {
    return among(name, {"base", "basefont", "bgsound", "link", "meta", "noframes", "noscript", "script", "style",
                        "template", "title"});
}

bool isHiddenInput(const Tag& tag) {
    for (const auto& a : tag.attributes)
        if (a.first == "type") return a.second.size() == 6 && nameAt(a.second, 0, "hidden");
    return false;
}

// Whether a start tag in the body keeps a later <frameset> from taking the body's place: one that
// shows something or ends a line.
bool rulesOutFrameset(const Tag& tag) {
    if (tag.name == "input") return !isHiddenInput(tag);
    return among(tag.name, {"applet", "area", "br", "button", "dd", "dt", "embed", "hr", "iframe", "image", "img",
                            "keygen", "li", "listing", "marquee", "object", "pre", "select", "table", "textarea",
                            "wbr", "xmp"});
}

// Elements without content or end tag.
bool isVoid(const std::string& name) {
    return among(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                        "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// The parts of a table, which outside one are nothing (a browser drops their tags).
bool isTablePart(const std::string& name) {
    return among(name, {"caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead", "tr"});
}

bool isSection(const std::string& name) { return among(name, {"tbody", "tfoot", "thead"}); }

// Block elements whose start ends an open paragraph, as a browser ends it, also where the parser
// would leave it open: around an element inside it (<p><b><div>), or as one it predates.
bool endsParagraph(const std::string& name) {
    return among(name, {"address", "article", "aside", "blockquote", "center", "dd",      "details", "dialog",
                        "dir",     "div",     "dl",    "dt",         "fieldset", "figcaption", "figure", "footer",
                        "form",    "h1",      "h2",    "h3",         "h4",     "h5",         "h6",      "header",
                        "hgroup",  "hr",      "li",    "listing",    "main",   "menu",       "nav",     "ol",
                        "p",       "plaintext", "pre", "search",     "section", "summary",   "ul",      "xmp"});
}

// Elements whose content the tokenizer passes over whole, their end tag included.
bool isRawText(const std::string& name) {
    return among(name, {"iframe", "noembed", "noframes", "noscript", "plaintext", "script", "style", "textarea",
                        "title", "xmp"});
}

}  // namespace

class TreeWriter::State {
public:
    explicit State(size_t pageSize) : current_(pieces_.begin()), open_(pageSize) {
        current_->reserve(pageSize + pageSize / 8);
        html_.end = writeStart(Tag{"html", {}, false}, false);
    }

    void rawText(const std::string& text, size_t from, size_t to) { appendTextShowingNul(&out(), text, from, to); }
    void rawEnd(const std::string& name) { writeEnd(name); }
    void comment() { beginToken(); }
    void doctype(const std::string& text) {
        beginToken();
        if (initial_) quirks_ = setsQuirksMode(text);
        initial_ = false;
    }

    std::string finish() {
        beginToken();
        if (select_) endSelect();
        while (!tables_.empty()) endTable();
        if (pieces_.size() == 1) return std::move(pieces_.front());
        size_t size = 0;
        for (const std::string& piece : pieces_) size += piece.size();
        std::string out;
        out.reserve(size);
        for (const std::string& piece : pieces_) out += piece;
        return out;
    }

    // Where the page's elements go, as a browser's tree builder places them: the head, begun by
    // the page or by its first element that belongs there, ends at the first text or element that
    // does not; the body begins there or at the page's own <body>. The writer writes <html>,
    // <head> and <body> once each, in that order, so that the parser never has to guess; a later
    // <html> or <body> of the page adds only the attributes its element lacks, and the page's
    // </head>, </body> and </html> end nothing: what follows them is body text, as a browser shows
    // it. A frameset in the body's place shows nothing of the page.
    enum class Part { BeforeHead, InHead, AfterHead, InBody, Frameset };

    // An element written once whose start tag may gain attributes.
    struct Written {
        size_t end = std::string::npos;  // where its ">" stands
        std::vector<std::string> names;  // its attributes
    };

    bool inForeign() const { return !foreign_.empty() && !isIntegrationPoint(foreign_.back()); }

    // Whether the writer keeps the body's open elements (OpenElements): in the body, outside
    // tables, templates, a select and SVG and MathML.
    bool tracking() const {
        return part_ == Part::InBody && templates_ == 0 && !select_ && foreign_.empty() && tables_.empty();
    }

    // An open table, in the standard's insertion modes: in the table itself (Table), in a row
    // group (Section), in a row, in a cell, in its caption or in a column group.
    enum class Mode { Table, Section, Row, Cell, Caption, ColumnGroup };
    struct Table {
        Mode mode = Mode::Table;
        std::string section, cell;               // the open row group's and cell's names
        std::list<std::string>::iterator before;  // the piece in front of the table
        std::vector<std::string> fostered;       // elements open there, innermost last
        size_t foreignDepth = 0;                 // open SVG and MathML elements outside the table
        size_t fences = 0;                       // open fences outside the table
    };

    // Whether the table part is open (in the standard's table scope), so that its end tag ends it.
    bool partOpen(const std::string& name) const {
        const Table& table = tables_.back();
        if (name == "table") return true;
        if (name == "caption") return table.mode == Mode::Caption;
        if (name == "colgroup") return table.mode == Mode::ColumnGroup;
        if (name == "td" || name == "th") return table.mode == Mode::Cell && table.cell == name;
        const bool inRow = table.mode == Mode::Row || table.mode == Mode::Cell;
        if (name == "tr") return inRow;
        return isSection(name) && table.section == name && (inRow || table.mode == Mode::Section);
    }

    // Whether the innermost table takes the tokens itself: outside its cells and caption.
    bool inTableMode() const {
        return !tables_.empty() && templates_ == 0 &&
               (tables_.back().mode == Mode::Table || tables_.back().mode == Mode::Section ||
                tables_.back().mode == Mode::Row);
    }

    // Where markup goes: nowhere inside a template (its content shows nothing); in front of the
    // table what a browser moves there (foster parenting); else the current piece.
    std::string& out() {
        if (templates_ > 0) {
            muted_.clear();
            return muted_;
        }
        if (inTableMode() && (fosterNow_ || !tables_.back().fostered.empty())) return *tables_.back().before;
        return *current_;
    }

    // Text in a table outside its cells: white space stays there, other text goes before the
    // table with the white space around it, as a browser collects it up to the next tag.
    bool tableText(const std::string& text, size_t from, size_t to) {
        // Text in a column group ends it.
        if (!tables_.empty() && templates_ == 0 && tables_.back().mode == Mode::ColumnGroup &&
            std::any_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to),
                        [](char c) { return !isHtmlSpace(c); }))
            closePart();
        if (!inTableMode() || !tables_.back().fostered.empty() || select_) return false;
        for (size_t i = from; i < to && !tableTextShows_; ++i) tableTextShows_ = !isHtmlSpace(text[i]);
        appendText(&tableText_, text, from, to);
        return true;
    }
    void flushTableText() {
        if (tableText_.empty() || tables_.empty()) return;
        (tableTextShows_ ? *tables_.back().before : *current_) += tableText_;
        tableText_.clear();
        tableTextShows_ = false;
    }

    void startTable(const Tag& tag) {
        Table table;
        table.before = current_ = pieces_.emplace(std::next(current_));
        current_ = pieces_.emplace(std::next(current_));
        table.foreignDepth = foreign_.size();
        table.fences = fences_.size();
        tables_.push_back(std::move(table));
        writeStart(tag, false);
    }

    // Ends the innermost table with what is open in it; what follows goes behind it.
    void endTable() {
        if (select_) endSelect();
        endFostered();
        writeEnd("table");
        endOpenInside(tables_.back());
        tables_.pop_back();
    }

    // What the end of a table, its cell or its caption ends with it: the SVG, MathML and fences
    // begun inside.
    void endOpenInside(const Table& table) {
        foreign_.resize(std::min(foreign_.size(), table.foreignDepth));
        fences_.resize(std::min(fences_.size(), table.fences));
    }

    // Ends the elements open in front of the table, as a browser clears the stack back to the
    // table before a part of it.
    void endFostered() {
        std::vector<std::string>& fostered = tables_.back().fostered;
        while (!fostered.empty()) {
            writeEnd(fostered.back());
            fostered.pop_back();
        }
    }

    void endSelect() {
        select_ = false;
        writeEnd("select");
        if (tables_.empty()) return;
        std::vector<std::string>& fostered = tables_.back().fostered;
        const auto it = std::find(fostered.rbegin(), fostered.rend(), "select");
        if (it != fostered.rend()) fostered.resize(static_cast<size_t>(fostered.rend() - it) - 1);
    }

    // Writes the start of a table part and sets the mode it opens.
    void openPart(const char* name, Mode mode) {
        endFostered();
        writeStart(Tag{name, {}, false}, false);
        Table& table = tables_.back();
        table.mode = mode;
        if (mode == Mode::Section) table.section = name;
        if (mode == Mode::Cell) table.cell = name;
    }

    // Ends the open cell, caption, column group, row or row group.
    void closePart() {
        Table& table = tables_.back();
        if (select_) endSelect();
        switch (table.mode) {
        case Mode::Cell:
        case Mode::Caption:
            writeEnd(table.mode == Mode::Cell ? table.cell : "caption");
            endOpenInside(table);
            table.mode = table.mode == Mode::Cell ? Mode::Row : Mode::Table;
            break;
        case Mode::ColumnGroup:
            writeEnd("colgroup");
            table.mode = Mode::Table;
            break;
        case Mode::Row:
            endFostered();
            writeEnd("tr");
            table.mode = Mode::Section;
            break;
        case Mode::Section:
            endFostered();
            writeEnd(table.section);
            table.mode = Mode::Table;
            break;
        case Mode::Table:
            break;
        }
    }

    // A start tag while a table is open, by the standard's table modes: true when that is all
    // there is to it. Other tags outside the cells go before the table (foster parenting), and
    // so does what they hold.
    bool placeInTable(const Tag& tag) {
        const std::string& name = tag.name;
        Table& table = tables_.back();
        const bool part = isTablePart(name);
        switch (table.mode) {
        case Mode::Cell:
        case Mode::Caption:
            if (!part) return false;
            closePart();
            return placeInTable(tag);
        case Mode::ColumnGroup:
            if (name == "col") {
                writeStart(tag, false);
                return true;
            }
            closePart();
            return placeInTable(tag);
        case Mode::Row:
            if (name == "td" || name == "th") {
                openPart(name.c_str(), Mode::Cell);
                return true;
            }
            if (part) {
                closePart();
                return placeInTable(tag);
            }
            break;
        case Mode::Section:
            if (name == "tr") {
                openPart("tr", Mode::Row);
                return true;
            }
            if (name == "td" || name == "th") {
                openPart("tr", Mode::Row);
                return placeInTable(tag);
            }
            if (part) {
                closePart();
                return placeInTable(tag);
            }
            break;
        case Mode::Table:
            break;
        }
        if (name == "caption") {
            openPart("caption", Mode::Caption);
        } else if (name == "colgroup") {
            openPart("colgroup", Mode::ColumnGroup);
        } else if (name == "col") {
            openPart("colgroup", Mode::ColumnGroup);
            return placeInTable(tag);
        } else if (isSection(name)) {
            openPart(name.c_str(), Mode::Section);
        } else if (part) {
            openPart("tbody", Mode::Section);
            return placeInTable(tag);
        } else if (name == "table") {
            endTable();  // a table in a table's own content ends it
            return false;
        } else if (among(name, {"script", "style", "template"}) || (name == "input" && isHiddenInput(tag))) {
            return false;  // stays in the table
        } else if (name == "frame") {
            // Nothing in a body.
        } else if (name == "form") {
            // Begun and ended at once, but it counts as begun.
            if (!form_) writeStart(tag, true);
            form_ = true;
        } else {
            // Before the table, with what it holds until it ends or a part of the table begins.
            std::vector<std::string>& fostered = table.fostered;
            if (isVoid(name) || isRawText(name) || (tag.selfClosing && (name == "svg" || name == "math"))) {
                fosterNow_ = true;
            } else if (!fostered.empty() && fostered.back() == name && among(name, {"p", "li", "dd", "dt", "option"})) {
                writeEnd(name);  // as the parser ends the one before
            } else {
                fostered.push_back(name);
            }
            return false;
        }
        return true;
    }

    // An end tag while a table is open: true when that is all there is to it.
    bool endInTable(const std::string& name) {
        Table& table = tables_.back();
        const bool part = isTablePart(name) || name == "table";
        switch (table.mode) {
        case Mode::Cell:
            if (name == table.cell) {
                closePart();
                return true;
            }
            if (!among(name, {"table", "tbody", "tfoot", "thead", "tr"})) return part;
            if (isSection(name) && name != table.section) return true;
            closePart();
            return endInTable(name);
        case Mode::Caption:
            if (name != "caption" && name != "table") return part;
            closePart();
            return name == "caption" || endInTable(name);
        case Mode::ColumnGroup:
            if (name == "col") return true;
            closePart();
            return name == "colgroup" || endInTable(name);
        case Mode::Row:
            if (name == "tr" || name == "table" || (isSection(name) && name == table.section)) {
                closePart();
                return name == "tr" || endInTable(name);
            }
            if (part) return true;
            break;
        case Mode::Section:
            if (name == "table" || name == table.section) {
                closePart();
                return name != "table" || endInTable(name);
            }
            if (part) return true;
            break;
        case Mode::Table:
            if (name == "table") {
                endTable();
                return true;
            }
            if (part) return true;
            break;
        }
        // Other end tags end only what stands before the table; "</br>" is a line break there,
        // and a "</p>" without a paragraph there an empty one.
        std::vector<std::string>& fostered = table.fostered;
        if (name == "form") form_ = false;  // a form begun before the table ends nonetheless
        const auto it = std::find(fostered.rbegin(), fostered.rend(), name);
        if (it == fostered.rend()) {
            if (name != "br" && name != "p") return true;
            fosterNow_ = true;
            out() += name == "br" ? "<br>" : "<p></p>";
            fosterNow_ = false;
            return true;
        }
        writeEnd(name);
        fostered.resize(static_cast<size_t>(fostered.rend() - it) - 1);
        if (name == "select") select_ = false;
        return true;
    }

    // A start tag in an open <select>: true when that is all there is to it. Only options, their
    // groups and rules go into a list; an input, a keygen, a textarea or another select ends it
    // (the other select is dropped), and so does a table's part in a table; the rest is dropped.
    bool placeInSelect(const Tag& tag) {
        const std::string& name = tag.name;
        if (among(name, {"option", "optgroup", "hr", "html", "script", "template"})) return false;
        if (name == "select") {
            endSelect();
            return true;
        }
        if (among(name, {"input", "keygen", "textarea"}) ||
            (!tables_.empty() && (isTablePart(name) || name == "table"))) {
            endSelect();
            return false;
        }
        return true;
    }

    bool endInSelect(const std::string& name) {
        if (among(name, {"option", "optgroup"})) return false;
        if (name == "select") {
            endSelect();
            return true;
        }
        if (!tables_.empty() && (isTablePart(name) || name == "table") && partOpen(name)) {
            endSelect();
            return false;
        }
        return true;
    }

    // Character data: white space before the body is no text of the page; other text begins the body.
    void characters(const std::string& text, size_t from, size_t to) {
        fosterNow_ = false;
        if (part_ == Part::Frameset) return;
        if (part_ != Part::InBody && templates_ == 0) {
            while (from < to && isHtmlSpace(text[from])) ++from;
            if (from == to) return;
            startBody(nullptr);
        }
        for (size_t i = from; i < to && framesetOk_; ++i) framesetOk_ = isHtmlSpace(text[i]) || text[i] == '\0';
        initial_ = false;
        if (tableText(text, from, to)) return;
        if (from < to && tracking()) open_.beforeText(current_, out());
        if (inForeign()) appendTextShowingNul(&out(), text, from, to);
        else appendText(&out(), text, from, to);
    }

    // The head, begun by the page's tag or (null) by what cannot stand before it: an element
    // that belongs there, or the head's end.
    void startHead(const Tag* tag) {
        if (part_ != Part::BeforeHead) return;
        static const Tag kHead{"head", {}, false};
        writeStart(tag ? *tag : kHead, false);
        part_ = Part::InHead;
    }

    void endHead() {
        startHead(nullptr);
        if (part_ == Part::InHead) out() += "</head>";
        part_ = Part::AfterHead;
    }

    // The body, begun by the page's tag or (null) by what cannot stand before it.
    void startBody(const Tag* tag) {
        if (part_ == Part::InBody || part_ == Part::Frameset) return;
        endHead();
        static const Tag kBody{"body", {}, false};
        body_.end = writeStart(tag ? *tag : kBody, false);
        if (tag)
            for (const auto& a : tag->attributes) body_.names.push_back(a.first);
        if (tag) framesetOk_ = false;
        part_ = Part::InBody;
    }

    // Adds the tag's attributes that the written element lacks.
    void merge(Written* element, const Tag& tag) {
        std::string added;
        for (const auto& a : tag.attributes) {
            if (std::find(element->names.begin(), element->names.end(), a.first) != element->names.end()) continue;
            appendAttribute(&added, a);
            element->names.push_back(a.first);
        }
        if (added.empty()) return;
        pieces_.front().insert(element->end, added);
        open_.inserted(pieces_.begin(), element->end, added.size());
        for (Written* w : {&html_, &body_})
            if (w->end != std::string::npos && w->end >= element->end) w->end += added.size();
    }

    // The part of the page a start tag outside SVG and MathML begins or goes into; true when that
    // is all there is to the tag (an <html>, <head>, <body> or <frameset>).
    bool placeStart(const Tag& tag) {
        const std::string& name = tag.name;
        const bool frame = among(name, {"html", "head", "body", "frameset"});
        if (templates_ > 0) {
            // A template's content shows nothing and is no part of the page's frame.
            if (name == "template") ++templates_;
            return frame;
        }
        if (name == "html") {
            merge(&html_, tag);
        } else if (name == "head") {
            startHead(&tag);
        } else if (name == "body") {
            if (part_ == Part::InBody) merge(&body_, tag);
            else startBody(&tag);
            framesetOk_ = false;
        } else if (name == "frameset") {
            // In the body it takes the body's place while nothing there shows or rules it out.
            if (part_ != Part::InBody || framesetOk_) part_ = Part::Frameset;
        } else if (!isHeadContent(name)) {
            startBody(nullptr);
            if (rulesOutFrameset(tag)) framesetOk_ = false;
        } else {
            startHead(nullptr);
        }
        if (name == "template") {
            ++templates_;
            templateForeign_ = foreign_.size();
            framesetOk_ = false;  // as the standard's tree builder has it (html5lib does not)
        }
        return frame;
    }

    // The same for an end tag: true when it is dropped. Before the body only a </head> ends
    // something (the head), and a </body>, </html> or </br> begins the body.
    bool placeEnd(const std::string& name) {
        if (name == "template") {
            if (templates_ > 0 && --templates_ == 0) foreign_.resize(std::min(foreign_.size(), templateForeign_));
            return true;  // a template is written as nothing
        }
        const bool frame = among(name, {"head", "body", "html"});
        if (templates_ > 0) return frame;
        if (part_ != Part::InBody) {
            if (name == "head" && part_ != Part::AfterHead) endHead();
            else if (name != "head" && (frame || name == "br")) startBody(nullptr);
            if (part_ != Part::InBody) return true;
        }
        if (name == "br") framesetOk_ = false;
        return frame;
    }

    // An attribute (kept ones have plain names) with its value quoted and escaped.
    static void appendAttribute(std::string* out, const std::pair<std::string, std::string>& a) {
        *out += ' ';
        *out += a.first;
        *out += "=\"";
        for (char c : a.second) {
            if (c == '&') *out += "&amp;";
            else if (c == '"') *out += "&quot;";
            else if (c == '<') *out += "&lt;";
            else *out += c;
        }
        *out += '"';
    }

    // Writes the start tag; where its ">" stands.
    size_t writeStart(const Tag& tag, bool close) {
        std::string& out = this->out();
        out += '<';
        out += parserName(tag.name);
        for (const auto& a : tag.attributes) appendAttribute(&out, a);
        const size_t end = out.size();
        out += '>';
        if (close) writeEnd(tag.name);
        return end;
    }

    void writeEnd(const std::string& name) {
        std::string& out = this->out();
        out += "</";
        out += parserName(name);
        out += '>';
    }

    // Before each token but text: the text outside a table's cells goes where it belongs, and a
    // tag's own move before the table ends with the tag.
    void beginToken() {
        flushTableText();
        fosterNow_ = false;
    }

    // A start tag in the body outside tables and lists: true when that is all there is to it. A
    // second form is nothing while one is begun, a table's part nothing outside a table, and the
    // blocks the parser does not know end a paragraph first.
    bool placeInBody(const Tag& tag) {
        const std::string& name = tag.name;
        if (name == "form" && form_) return true;
        if (name == "form") form_ = true;
        if (isTablePart(name) || name == "frame") {
            return true;
        } else if (endsParagraph(name)) {
            endParagraph();
        } else if (isFence(name)) {
            if (name == "button") endFence(name);  // a button in a button ends the first
            fences_.push_back(name);
        }
        return false;
    }

    // Ends an open paragraph, but not across a fence (a paragraph outside a button stays open)
    // nor out of SVG or MathML.
    void endParagraph() {
        if (tracking() && open_.endParagraph(out())) return;
        if (fences_.size() == (tables_.empty() ? 0 : tables_.back().fences) && foreign_.empty()) out() += "</p>";
    }

    // Elements that end no paragraph outside them (the standard's button scope).
    static bool isFence(const std::string& name) { return among(name, {"applet", "button", "marquee", "object"}); }

    void endFence(const std::string& name) {
        const auto it = std::find(fences_.rbegin(), fences_.rend(), name);
        if (it != fences_.rend()) fences_.resize(static_cast<size_t>(fences_.rend() - it) - 1);
    }

    // A start tag; true when it begins an HTML element of the page (see TreeWriter::startTag).
    bool startTag(const Tag& tag) {
        beginToken();
        initial_ = false;
        if (part_ == Part::Frameset) return false;
        if (inForeign()) {
            if (!breaksOut(tag)) {
                const std::string space = foreign_.back().substr(0, foreign_.back().find(' '));
                writeStart(tag, tag.selfClosing);
                if (!tag.selfClosing) foreign_.push_back(space + " " + tag.name);
                return false;
            }
            while (inForeign()) foreign_.pop_back();
        }
        if (select_ && templates_ == 0 && placeInSelect(tag)) return false;
        if (placeStart(tag)) return false;
        if (templates_ == 0) {
            if (!tables_.empty() && placeInTable(tag)) return false;
            if (!inTableMode() && placeInBody(tag)) return false;
            if (tracking()) open_.beforeStart(tag, current_, out());
            if (tag.name == "table") {
                // Outside quirks mode a table ends a paragraph; in it a browser keeps the table in
                // the paragraph, so that what goes before the table goes there too (the parser
                // ends the paragraph at the table).
                if (!quirks_) endParagraph();
                startTable(tag);
                return false;
            }
            if (tag.name == "select") select_ = true;
        }
        if (tag.name == "svg" || tag.name == "math") {
            writeStart(tag, tag.selfClosing);
            if (!tag.selfClosing) foreign_.push_back(tag.name + " " + tag.name);
            return false;
        }
        // A title shows nothing, and to the parser one in the body would end the paragraph.
        if (tag.name == "title") return true;
        const bool track = tracking() && !isVoid(tag.name) && !isRawText(tag.name);
        const size_t start = out().size();
        writeStart(tag, false);
        if (track) open_.opened(tag, current_, start);
        return true;
    }

    void endTag(const std::string& name) {
        beginToken();
        initial_ = false;
        if (part_ == Part::Frameset) return;
        bool foreign = false;  // whether it ends an SVG or MathML element
        if (inForeign() && (name == "br" || name == "p")) {
            while (inForeign()) foreign_.pop_back();
        } else if (!foreign_.empty()) {
            for (size_t i = foreign_.size(); i-- > 0;) {
                if (foreign_[i].compare(foreign_[i].find(' ') + 1, std::string::npos, name) != 0) continue;
                foreign_.resize(i);
                foreign = true;
                break;
            }
        }
        if (!foreign && placeEnd(name)) return;
        if (!foreign && templates_ == 0) {
            if (select_ && endInSelect(name)) return;
            if (!tables_.empty() && endInTable(name)) return;
            if (isTablePart(name) || name == "table") return;  // none is open
            if (name == "form") {
                if (!form_) return;
                form_ = false;
            }
            if (isFence(name)) endFence(name);
        } else if (foreign && inTableMode()) {
            std::vector<std::string>& fostered = tables_.back().fostered;
            if (!fostered.empty() && fostered.back() == name) {
                writeEnd(name);
                fostered.pop_back();
                return;
            }
        }
        if (!foreign && tracking()) {
            // What is open in the body ends as the standard's tree builder ends it.
            if (name == "p" ? open_.endParagraph(out()) : open_.end(name, current_, out())) {
                if (name == "p") out() += "<p></p>";
                return;
            }
        }
        if (name == "br" && !inForeign()) {
            out() += "<br>";  // a browser takes "</br>" for "<br>"
        } else if (name == "p" && !inForeign()) {
            // With no paragraph open a browser makes an empty one here: the text on either side
            // stays apart. An empty paragraph after the end changes nothing otherwise.
            out() += "</p><p></p>";
        } else {
            writeEnd(name);
        }
    }

    // The markup written, in pieces: a table's content goes into pieces of its own, behind the
    // piece that takes what a browser moves before the table.
    std::list<std::string> pieces_{1};
    std::list<std::string>::iterator current_;  // the piece written to
    std::string muted_;                          // what a template holds, thrown away
    std::vector<Table> tables_;                  // the open tables, innermost last
    std::string tableText_;                      // text in a table outside its cells, not yet placed
    bool tableTextShows_ = false;                // whether it holds more than white space
    bool fosterNow_ = false;                     // whether the tag being written goes before the table
    bool select_ = false;                        // whether a <select> is open
    bool form_ = false;                          // whether a form was begun and not ended
    bool initial_ = true;                        // whether only comments and white space came
    bool quirks_ = true;                         // whether the doctype (or none) sets quirks mode
    std::vector<std::string> fences_;            // open buttons, objects, applets and marquees
    std::vector<std::string> foreign_;  // open SVG and MathML elements, "svg name" or "math name"
    Part part_ = Part::BeforeHead;
    size_t templates_ = 0;     // open <template>s
    size_t templateForeign_ = 0;  // open SVG and MathML elements outside them
    bool framesetOk_ = true;  // whether a <frameset> may still take the body's place
    Written html_, body_;
    OpenElements open_;  // the body's open elements and formatting elements
};

TreeWriter::TreeWriter(size_t pageSize) : state_(new State(pageSize)) {}
TreeWriter::~TreeWriter() = default;
void TreeWriter::characters(const std::string& text, size_t from, size_t to) { state_->characters(text, from, to); }
void TreeWriter::rawText(const std::string& text, size_t from, size_t to) { state_->rawText(text, from, to); }
bool TreeWriter::startTag(const Tag& tag) { return state_->startTag(tag); }
void TreeWriter::rawEnd(const std::string& name) { state_->rawEnd(name); }
void TreeWriter::endTag(const std::string& name) { state_->endTag(name); }
void TreeWriter::comment() { state_->comment(); }
void TreeWriter::doctype(const std::string& text) { state_->doctype(text); }
bool TreeWriter::inForeign() const { return state_->inForeign(); }
std::string TreeWriter::finish() { return state_->finish(); }

}  // namespace html
