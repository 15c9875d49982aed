// Where the tokens of a page go, as a browser's tree builder places them (its insertion modes:
// the head and the body, tables and their parts, lists, forms, paragraphs, templates, SVG and
// MathML; misnested formatting elements of the body, htmlformatting.h), written as plain markup in which every element the tree builder ends is ended, so
// that the filter's parser, whose rules are older, has nothing left to place.
#pragma once

#include "htmltag.h"

#include <memory>
#include <string>

namespace html {

class TreeWriter {
public:
    // For a page of about that many bytes.
    explicit TreeWriter(size_t pageSize);
    ~TreeWriter();
    TreeWriter(const TreeWriter&) = delete;
    TreeWriter& operator=(const TreeWriter&) = delete;

    // Character data, its references resolved.
    void characters(const std::string& text, size_t from, size_t to);
    // Text in which a NUL shows as U+FFFD: the content of a textarea, xmp or plaintext element
    // the tokenizer reads whole, a CDATA section in SVG or MathML.
    void rawText(const std::string& text, size_t from, size_t to);
    // A start tag; true when it begins an HTML element of the page (written, or a title, which
    // shows nothing and is not), whose content the tokenizer then reads as the element's kind
    // has it (raw text, a title's text to pass over).
    bool startTag(const Tag& tag);
    // The end tag of an element whose content the tokenizer read whole.
    void rawEnd(const std::string& name);
    void endTag(const std::string& name);
    void comment();
    // The doctype, its text from "<!" to its ">": before anything but comments and white space
    // it sets the page's mode (quirks or not).
    void doctype(const std::string& text);
    // Whether SVG or MathML content is open (where a CDATA section is text).
    bool inForeign() const;
    // The markup, every open element ended.
    std::string finish();

private:
    class State;
    std::unique_ptr<State> state_;
};

}  // namespace html
