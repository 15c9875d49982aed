// A doctype read as a browser's tokenizer reads it (name, public and system identifier, the
// force-quirks flag), and the standard's table of the identifiers that set quirks mode.
#include "htmlquirks.h"

#include "exchange.h"
#include "htmltag.h"

#include <cstring>

namespace html {
namespace {

using filter::isHtmlSpace;

// Compares byte by byte with both sides lowered, so neither the page's spelling nor the capitals
// in the tables below affect the result.
bool startsWith(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    // Keeps text[i] in range below; a text exactly as long as the prefix can still match.
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

// Equal lengths turn the prefix test into a match of the whole text, again without regard to case.
bool equals(const std::string& text, const char* other) { return text.size() == std::strlen(other) && startsWith(text, other); }

// Public identifiers that set quirks mode when one starts the page's.
const char* const kQuirksPrefixes[] = {
    "+//Silmaril//dtd html Pro v0r11 19970101//",
    "-//AS//DTD HTML 3.0 asWedit + extensions//",
    "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//",
    "-//IETF//DTD HTML 2.0 Level 1//",
    "-//IETF//DTD HTML 2.0 Level 2//",
    "-//IETF//DTD HTML 2.0 Strict Level 1//",
    "-//IETF//DTD HTML 2.0 Strict Level 2//",
    "-//IETF//DTD HTML 2.0 Strict//",
    "-//IETF//DTD HTML 2.0//",
    "-//IETF//DTD HTML 2.1E//",
    "-//IETF//DTD HTML 3.0//",
    "-//IETF//DTD HTML 3.2 Final//",
    "-//IETF//DTD HTML 3.2//",
    "-//IETF//DTD HTML 3//",
    "-//IETF//DTD HTML Level 0//",
    "-//IETF//DTD HTML Level 1//",
    "-//IETF//DTD HTML Level 2//",
    "-//IETF//DTD HTML Level 3//",
    "-//IETF//DTD HTML Strict Level 0//",
    "-//IETF//DTD HTML Strict Level 1//",
    "-//IETF//DTD HTML Strict Level 2//",
    "-//IETF//DTD HTML Strict Level 3//",
    "-//IETF//DTD HTML Strict//",
    "-//IETF//DTD HTML//",
    "-//Metrius//DTD Metrius Presentational//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 2.0 Tables//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 3.0 Tables//",
    "-//Netscape Comm. Corp.//DTD HTML//",
    "-//Netscape Comm. Corp.//DTD Strict HTML//",
    "-//O'Reilly and Associates//DTD HTML 2.0//",
    "-//O'Reilly and Associates//DTD HTML Extended 1.0//",
    "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//",
    "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
    "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
    "-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//",
    "-//Spyglass//DTD HTML 2.0 Extended//",
    "-//Sun Microsystems Corp.//DTD HotJava HTML//",
    "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
    "-//W3C//DTD HTML 3 1995-03-24//",
    "-//W3C//DTD HTML 3.2 Draft//",
    "-//W3C//DTD HTML 3.2 Final//",
    "-//W3C//DTD HTML 3.2//",
    "-//W3C//DTD HTML 3.2S Draft//",
    "-//W3C//DTD HTML 4.0 Frameset//",
    "-//W3C//DTD HTML 4.0 Transitional//",
    "-//W3C//DTD HTML Experimental 19960712//",
    "-//W3C//DTD HTML Experimental 970421//",
    "-//W3C//DTD W3 HTML//",
    "-//W3O//DTD W3 HTML 3.0//",
    "-//WebTechs//DTD Mozilla HTML 2.0//",
    "-//WebTechs//DTD Mozilla HTML//",
};

// The flags tell an empty identifier from an absent one: PUBLIC "" leaves publicId empty but sets
// hasPublic.
struct Doctype {
    std::string name, publicId, systemId;
    bool hasPublic = false, hasSystem = false, forceQuirks = false;
};

// Reads a quoted identifier at text[*at] (its quote); false, the force-quirks case, when none
// stands there or the doctype ends inside it.
bool readIdentifier(const std::string& text, size_t* at, std::string* id) {
    // The position may already lie past the end of the text, so the bound is tested before the
    // character.
    if (*at >= text.size() || (text[*at] != '"' && text[*at] != '\'')) return false;
    // The closing quote must be of the same kind as the opening one: in "a'b" the apostrophe is
    // part of the identifier.
    const size_t close = text.find(text[*at], *at + 1);
    const size_t end = text.find('>', *at + 1);
    // A > in front of the closing quote ends the doctype there. On failure neither *at nor *id has
    // been changed.
    if (close == std::string::npos || (end != std::string::npos && end < close)) return false;
    id->assign(text, *at + 1, close - *at - 1);
    *at = close + 1;
    return true;
}

void skipSpace(const std::string& text, size_t* at) {
    while (*at < text.size() && isHtmlSpace(text[*at])) ++*at;
}

// Expects text to begin with the nine characters of <!doctype, which are skipped unchecked. The
// name is lowered while it is read; the identifiers keep their case.
Doctype read(const std::string& text) {
    Doctype d;
    size_t at = std::strlen("<!doctype");
    // The space is optional: <!doctypehtml> gives the name html too.
    skipSpace(text, &at);
    while (at < text.size() && !isHtmlSpace(text[at]) && text[at] != '>') d.name += lower(text[at++]);
    // Past this test a > lies at or after at, so skipSpace stops there at the latest and the
    // unchecked text[at] and substr below stay in range.
    if (d.name.empty() || text.find('>', at) == std::string::npos) {
        d.forceQuirks = true;  // no name, or the page ends inside the doctype
        return d;
    }
    skipSpace(text, &at);
    if (text[at] == '>') return d;
    const std::string rest = text.substr(at, 6);
    // This may step over the > or past the end when the keyword is cut short, as in <!doctype html
    // x>; rest then matches neither keyword and forceQuirks is set.
    at += 6;
    skipSpace(text, &at);
    if (equals(rest, "public")) {
        d.hasPublic = readIdentifier(text, &at, &d.publicId);
        if (!d.hasPublic) {
            d.forceQuirks = true;
            return d;
        }
        skipSpace(text, &at);
        // Still in range: neither the keyword nor an accepted identifier contains a >, so the one
        // found above is still ahead. A public identifier alone is no error here.
        if (text[at] == '>') return d;
        d.hasSystem = readIdentifier(text, &at, &d.systemId);
        // Anything but a complete quoted identifier after the public one forces quirks, though
        // publicId stays filled.
        d.forceQuirks = !d.hasSystem;
    } else if (equals(rest, "system")) {
        d.hasSystem = readIdentifier(text, &at, &d.systemId);
        d.forceQuirks = !d.hasSystem;
    } else {
        d.forceQuirks = true;
    }
    return d;
}

}  // namespace

bool setsQuirksMode(const std::string& doctype) {
    const Doctype d = read(doctype);
    // The name was lowered in read, so <!DOCTYPE HTML> passes this test.
    if (d.forceQuirks || d.name != "html") return true;
    if (d.hasPublic) {
        const std::string& id = d.publicId;
        // These must match as a whole; a longer identifier that merely begins with HTML does not
        // count.
        if (equals(id, "-//W3O//DTD W3 HTML Strict 3.0//EN//") || equals(id, "-/W3C/DTD HTML 4.0 Transitional/EN") ||
            equals(id, "HTML"))
            return true;
        // The entries stop before the language, so "-//W3C//DTD HTML 4.0 Transitional//EN"
        // matches, while the 4.01 one differs after "4.0" and goes on to the next test.
        for (const char* prefix : kQuirksPrefixes)
            if (startsWith(id, prefix)) return true;
        // For these two the system identifier decides: without one the page is in quirks mode,
        // with one the answer rests on the last test.
        if (!d.hasSystem &&
            (startsWith(id, "-//W3C//DTD HTML 4.01 Frameset//") || startsWith(id, "-//W3C//DTD HTML 4.01 Transitional//")))
            return true;
    }
    return d.hasSystem && equals(d.systemId, "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd");
}

}  // namespace html
