// The open elements of the body and the active formatting elements, and the adoption agency over
// the written markup: each open element knows where its start tag stands, so that taking a
// misnested formatting element apart inserts end and start tags there.
#include "htmlformatting.h"

namespace html {
namespace {

// The elements of html5lib's tree builder that a misnested formatting element is taken apart
// around (its "special" elements; the standard counts a few more, such as summary and main).
bool isSpecial(const std::string& name) {
    return among(name, {"address", "applet",  "area",    "article",  "aside",    "base",     "basefont", "bgsound",
                        "blockquote", "body", "br",      "button",   "caption",  "center",   "col",      "colgroup",
                        "command", "dd",      "details", "dir",      "div",      "dl",       "dt",       "embed",
                        "fieldset", "figure", "footer",  "form",     "frame",    "frameset", "h1",       "h2",
                        "h3",      "h4",      "h5",      "h6",       "head",     "header",   "hr",       "html",
                        "iframe",  "image",   "img",     "input",    "isindex",  "li",       "link",     "listing",
                        "marquee", "menu",    "meta",    "nav",      "noembed",  "noframes", "noscript", "object",
                        "ol",      "p",       "param",   "plaintext", "pre",     "script",   "section",  "select",
                        "style",   "table",   "tbody",   "td",       "textarea", "tfoot",    "th",       "thead",
                        "title",   "tr",      "ul",      "wbr",      "xmp"});
}

// Elements whose end tag ends them (and what is open in them) wherever they are open in scope,
// special or not.
bool isBlock(const std::string& name) {
    return among(name, {"address", "article", "aside", "blockquote", "button", "center", "dd", "details", "dialog",
                        "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "h1", "h2", "h3",
                        "h4", "h5", "h6", "header", "hgroup", "li", "listing", "main", "menu", "nav", "ol", "pre",
                        "search", "section", "summary", "ul"});
}

bool isHeading(const std::string& name) { return among(name, {"h1", "h2", "h3", "h4", "h5", "h6"}); }

// Elements that, open, keep a formatting element outside them from being reached (scope) and
// mark the formatting elements begun inside them.
bool isBarrier(const std::string& name) { return among(name, {"applet", "marquee", "object"}); }

// Start tags before which the standard's tree builder begins the closed formatting elements
// again: those of inline content, not blocks, lists, tables or what belongs in the head.
bool reconstructsBefore(const std::string& name) {
    if (name == "xmp") return true;
    return !among(name, {"address", "article", "aside", "blockquote", "center", "dd", "details", "dialog", "dir",
                         "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3",
                         "h4", "h5", "h6", "header", "hgroup", "hr", "li", "listing", "main", "menu", "nav", "ol", "p",
                         "plaintext", "pre", "search", "section", "summary", "ul", "table", "textarea", "iframe",
                         "noembed", "noscript", "param", "source", "track", "frame", "template", "script", "style",
                         "title", "base", "basefont", "bgsound", "link", "meta", "noframes"});
}

void appendEnd(std::string& out, const std::string& name) {
    out += "</";
    out += name;
    out += '>';
}

}  // namespace

bool OpenElements::isFormatting(const std::string& name) {
    return among(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt",
                        "u"});
}

int OpenElements::stackIndex(int id) const {
    for (size_t i = stack_.size(); i-- > 0;)
        if (stack_[i].id == id) return static_cast<int>(i);
    return -1;
}

int OpenElements::entryIndex(int id) const {
    for (size_t i = formatting_.size(); i-- > 0;)
        if (formatting_[i].id == id) return static_cast<int>(i);
    return -1;
}

// The last formatting element of that name after the last marker.
int OpenElements::lastEntry(const std::string& name) const {
    for (size_t i = formatting_.size(); i-- > 0;) {
        if (formatting_[i].id == 0) return -1;
        if (formatting_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The innermost open element of that name (any heading for a heading) that no barrier (nor, in
// button scope, a button) stands above; -1 when none is open, kOutOfScope when one is, out of
// scope.
int OpenElements::inScope(const std::string& name, bool buttonScope) const {
    for (size_t i = stack_.size(); i-- > 0;) {
        const std::string& open = stack_[i].name;
        if (open == name || (isHeading(name) && isHeading(open))) return static_cast<int>(i);
        if (stack_[i].barrier || (buttonScope && open == "button")) {
            for (size_t j = i; j-- > 0;)
                if (stack_[j].name == name || (isHeading(name) && isHeading(stack_[j].name))) return kOutOfScope;
            return -1;
        }
    }
    return -1;
}

// Ends the open elements down to the index, that one too.
void OpenElements::popTo(size_t index, std::string& out) {
    while (stack_.size() > index) {
        appendEnd(out, stack_.back().name);
        stack_.pop_back();
    }
}

void OpenElements::clearToMarker() {
    while (!formatting_.empty()) {
        const bool marker = formatting_.back().id == 0;
        formatting_.pop_back();
        if (marker) break;
    }
}

void OpenElements::inserted(Piece piece, size_t at, size_t length) {
    for (Element& e : stack_)
        if (e.piece == piece && e.start >= at) e.start += length;
}

void OpenElements::insert(Piece piece, size_t at, const std::string& text) {
    moved_ += piece->size() - at;
    piece->insert(at, text);
    inserted(piece, at, text.size());
}

// Deeper than any page a reader meets (and than the adoption agency stays cheap for): the rest
// of the page is left to the parser.
void OpenElements::giveUp() {
    gaveUp_ = true;
    stack_.clear();
    formatting_.clear();
}

void OpenElements::opened(const Tag& tag, Piece piece, size_t start) {
    if (gaveUp_) return;
    if (stack_.size() >= kMaxDepth) {
        giveUp();
        return;
    }
    Element e;
    e.name = tag.name;
    e.startTag = piece->substr(start);
    e.piece = piece;
    e.start = start;
    e.id = nextId_++;
    e.barrier = isBarrier(tag.name);
    stack_.push_back(e);
    if (isFormatting(tag.name)) {
        // At most three alike (the same start tag) after the last marker, the earliest going
        // first, as the standard keeps them; and at most kMaxFormatting in all there, so that
        // beginning them again stays cheap on a page that never ends them.
        size_t alike = 0, count = 0, earliest = 0;
        for (size_t i = formatting_.size(); i-- > 0 && formatting_[i].id != 0;) {
            ++count;
            earliest = i;
            if (formatting_[i].startTag == e.startTag && ++alike == 3) {
                formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(i));
                count = 0;
                break;
            }
        }
        if (count >= kMaxFormatting) formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(earliest));
        formatting_.push_back(Entry{e.id, e.name, e.startTag});
    }
    if (e.barrier) formatting_.push_back(Entry{});
}

// Begins again, in order, the formatting elements after the last marker that an end closed.
void OpenElements::reconstruct(Piece piece, std::string& out) {
    if (formatting_.empty()) return;
    size_t first = formatting_.size();
    while (first > 0 && formatting_[first - 1].id != 0 && stackIndex(formatting_[first - 1].id) < 0) --first;
    for (size_t i = first; i < formatting_.size(); ++i) {
        if (stack_.size() >= kMaxDepth) {
            giveUp();
            return;
        }
        Entry& entry = formatting_[i];
        Element e;
        e.name = entry.name;
        e.startTag = entry.startTag;
        e.piece = piece;
        e.start = out.size();
        e.id = entry.id = nextId_++;
        out += entry.startTag;
        stack_.push_back(e);
    }
}

void OpenElements::beforeStart(const Tag& tag, Piece piece, std::string& out) {
    if (gaveUp_) return;
    const std::string& name = tag.name;
    if (name == "li" || name == "dd" || name == "dt") {
        // An open item of that kind ends, unless a block other than a paragraph or a division
        // stands above it.
        for (size_t i = stack_.size(); i-- > 0;) {
            const std::string& open = stack_[i].name;
            if (open == name || (name != "li" && (open == "dd" || open == "dt"))) {
                popTo(i, out);
                break;
            }
            if (stack_[i].barrier || (isSpecial(open) && !among(open, {"address", "div", "p"}))) break;
        }
    } else if (isHeading(name)) {
        if (!stack_.empty() && isHeading(stack_.back().name)) popTo(stack_.size() - 1, out);
    } else if (name == "button") {
        const int open = inScope("button", false);
        if (open >= 0) popTo(static_cast<size_t>(open), out);
    } else if (name == "option") {
        if (!stack_.empty() && stack_.back().name == "option") popTo(stack_.size() - 1, out);
    } else if (name == "a") {
        // An <a> inside an open <a> ends it first, taking it apart where a block stands in it.
        const int open = lastEntry("a");
        if (open >= 0) {
            const int id = formatting_[static_cast<size_t>(open)].id;
            adopt("a", out);
            const int left = entryIndex(id);
            if (left >= 0) formatting_.erase(formatting_.begin() + left);
            const int still = stackIndex(id);
            if (still >= 0 && static_cast<size_t>(still) + 1 == stack_.size()) popTo(static_cast<size_t>(still), out);
        }
    } else if (name == "nobr") {
        reconstruct(piece, out);
        if (inScope("nobr", false) >= 0) adopt("nobr", out);
    }
    if (reconstructsBefore(name)) reconstruct(piece, out);
}

bool OpenElements::endParagraph(std::string& out) {
    if (gaveUp_) return false;
    const int open = inScope("p", true);
    if (open < 0) return false;
    popTo(static_cast<size_t>(open), out);
    return true;
}

bool OpenElements::end(const std::string& name, Piece, std::string& out) {
    if (gaveUp_) return false;
    // A formatting element's end that finds none begun after the last marker is any other end tag.
    if (isFormatting(name) && adopt(name, out)) return true;
    if (name == "br" || name == "p" || name == "form") return false;
    if (isBarrier(name)) {
        const int open = inScope(name, false);
        if (open == kOutOfScope) return true;  // the standard drops it
        if (open < 0) return false;
        popTo(static_cast<size_t>(open), out);
        clearToMarker();
        return true;
    }
    if (isSpecial(name) || isBlock(name)) {
        const int open = inScope(name, false);
        if (open == kOutOfScope) return true;
        if (open < 0) return false;
        popTo(static_cast<size_t>(open), out);
        return true;
    }
    // Any other end tag ends the innermost element of its name, unless a special element
    // stands above that one: then it ends nothing.
    for (size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i].name == name) {
            popTo(i, out);
            return true;
        }
        if (isSpecial(stack_[i].name)) return true;
    }
    return false;
}

// The standard's adoption agency for the end of a formatting element (or the <a> in an <a>):
// false when it leaves the tag to be written as it is (no such formatting element begun where
// the tree is kept).
bool OpenElements::adopt(const std::string& subject, std::string& out) {
    if (!stack_.empty() && stack_.back().name == subject && entryIndex(stack_.back().id) < 0) {
        popTo(stack_.size() - 1, out);
        return true;
    }
    for (int outer = 0; outer < 8; ++outer) {
        // A page that makes the markup move more than many times its size is left as it is.
        if (moved_ > moveBudget_) return outer > 0;
        const int fe = lastEntry(subject);
        if (fe < 0) return outer > 0;
        const int feId = formatting_[static_cast<size_t>(fe)].id;
        const int fs = stackIndex(feId);
        if (fs < 0) {
            formatting_.erase(formatting_.begin() + fe);  // closed already: the tag ends nothing
            return true;
        }
        for (size_t i = static_cast<size_t>(fs) + 1; i < stack_.size(); ++i)
            if (stack_[i].barrier) return true;  // out of scope: the standard drops the tag
        // The furthest block: the first special element open inside the formatting element.
        size_t fb = stack_.size();
        for (size_t i = static_cast<size_t>(fs) + 1; i < stack_.size(); ++i)
            if (isSpecial(stack_[i].name)) {
                fb = i;
                break;
            }
        if (fb == stack_.size()) {
            popTo(static_cast<size_t>(fs), out);
            formatting_.erase(formatting_.begin() + fe);
            return true;
        }
        // The formatting elements between (from the innermost up, at most three of them) are
        // begun again around the furthest block; the others stay behind, ended there.
        std::vector<size_t> kept;  // stack indices, innermost first
        int inner = 0;
        for (size_t n = fb - 1; n > static_cast<size_t>(fs); --n) {
            ++inner;
            const int entry = entryIndex(stack_[n].id);
            if (entry < 0) continue;
            if (inner > 3) {
                formatting_.erase(formatting_.begin() + entry);
                continue;
            }
            kept.push_back(n);
        }
        // The markup: the ends of the elements from the furthest block's parent up to the
        // formatting element, and the kept ones begun again, in front of the furthest block; the
        // formatting element begun again as the furthest block's first child.
        Element block = stack_[fb];
        std::string before;
        for (size_t n = fb; n-- > static_cast<size_t>(fs);) appendEnd(before, stack_[n].name);
        std::vector<Element> clones;
        for (size_t k = kept.size(); k-- > 0;) {
            Element clone = stack_[kept[k]];
            clone.piece = block.piece;
            clone.start = block.start + before.size();
            clone.id = nextId_++;
            formatting_[static_cast<size_t>(entryIndex(stack_[kept[k]].id))].id = clone.id;
            before += clone.startTag;
            clones.push_back(clone);
        }
        insert(block.piece, block.start, before);
        block.start += before.size();
        Element again = stack_[static_cast<size_t>(fs)];
        again.piece = block.piece;
        again.start = block.start + block.startTag.size();
        again.id = nextId_++;
        insert(block.piece, again.start, again.startTag);
        // The formatting element's entry moves behind the innermost kept one (or stays).
        Entry entry = formatting_[static_cast<size_t>(entryIndex(feId))];
        entry.id = again.id;
        formatting_.erase(formatting_.begin() + entryIndex(feId));
        const int after = clones.empty() ? -1 : entryIndex(clones.back().id);
        if (after >= 0) formatting_.insert(formatting_.begin() + after + 1, entry);
        else formatting_.insert(formatting_.begin() + std::min<int>(fe, static_cast<int>(formatting_.size())), entry);
        // The stack: up to the formatting element as it was, the kept ones, the furthest block,
        // the formatting element again, and what was open inside the furthest block (moved).
        std::vector<Element> stack(stack_.begin(), stack_.begin() + fs);
        stack.insert(stack.end(), clones.begin(), clones.end());
        stack.push_back(stack_[fb]);
        stack.push_back(again);
        stack.insert(stack.end(), stack_.begin() + static_cast<std::ptrdiff_t>(fb) + 1, stack_.end());
        stack_ = std::move(stack);
    }
    return true;
}

}  // namespace html
