// The elements open in a page's body and the formatting elements begun there, as a browser's
// tree builder keeps them (its stack of open elements and its list of active formatting
// elements), over the markup the tree writer writes: so that a misnested formatting element
// (<a><div>x</a>, <a><span><a>) is taken apart as the standard's adoption agency takes it, and
// one that an element's end closed is begun again before the next text, each written out as
// plain markup. The special elements are those of html5lib's tree builder.
#pragma once

#include "htmltag.h"

#include <list>
#include <string>
#include <vector>

namespace html {

class OpenElements {
public:
    using Piece = std::list<std::string>::iterator;

    // For a page of about that many bytes.
    explicit OpenElements(size_t pageSize) : moveBudget_(64 * (pageSize + 4096)) {}

    // Whether the name is a formatting element's (a, b, i, font, nobr ...).
    static bool isFormatting(const std::string& name);

    // Before a start tag in the body (not of a table): ends what the standard's tree builder
    // ends at it (an <li> an open <li>, a heading a heading, a button a button, an <a> an
    // <a>), and begins again the formatting elements that the tag goes into. Writes into out.
    void beforeStart(const Tag& tag, Piece piece, std::string& out);
    // After a start tag written at start in the piece, of an element that stays open.
    void opened(const Tag& tag, Piece piece, size_t start);
    // Before text: begins again the formatting elements an end closed.
    void beforeText(Piece piece, std::string& out) { reconstruct(piece, out); }
    // An open <p> in button scope, ended with what is open in it: false when there is none.
    bool endParagraph(std::string& out);
    // An end tag in the body: true when that is all there is to it (written into out, the
    // pieces changed as the adoption agency has it, or dropped as the standard drops it); false
    // when the tree writer writes it as it is.
    bool end(const std::string& name, Piece piece, std::string& out);
    // Text was inserted at that place: what stands behind it moves.
    void inserted(Piece piece, size_t at, size_t length);

private:
    struct Element {
        std::string name;
        std::string startTag;  // as written
        Piece piece;
        size_t start = 0;  // where the start tag stands in its piece
        int id = 0;
        bool barrier = false;  // an applet, object or marquee: no scope reaches across it
    };
    struct Entry {
        int id = 0;  // the element's, or 0: a marker
        std::string name, startTag;
    };

    int stackIndex(int id) const;
    int entryIndex(int id) const;
    int lastEntry(const std::string& name) const;
    int inScope(const std::string& name, bool buttonScope) const;
    void popTo(size_t index, std::string& out);
    void clearToMarker();
    void reconstruct(Piece piece, std::string& out);
    bool adopt(const std::string& subject, std::string& out);
    void insert(Piece piece, size_t at, const std::string& text);
    void giveUp();

    static constexpr size_t kMaxFormatting = 64;
    static constexpr int kOutOfScope = -2;
    static constexpr size_t kMaxDepth = 512;

    std::vector<Element> stack_;
    std::vector<Entry> formatting_;
    int nextId_ = 1;
    size_t moved_ = 0;  // bytes of markup the adoption moved
    size_t moveBudget_;
    bool gaveUp_ = false;  // the page nests deeper than kMaxDepth
};

}  // namespace html
