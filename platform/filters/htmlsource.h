// The bytes of an HTML page made into the UTF-8 text that the HTML filter's parser reads: in
// the character set the page declares, and with its CDATA sections as plain text.
#pragma once

#include <string>

namespace html {

// The page as the parser reads it, in UTF-8, as a browser reads it: in the character set that
// a byte-order mark (UTF-8, UTF-16) or, in its first 1024 bytes, a <meta charset> or <meta
// http-equiv="Content-Type"> declaration names, where the Latin sets ISO-8859-1 (and US-ASCII),
// which browsers read as Windows-1252, Windows-1252 and ISO-8859-15 are converted (a byte the set
// leaves undefined becomes U+FFFD); a page that declares nothing is UTF-8 when its bytes are,
// else Windows-1252. In UTF-8 each malformed sequence becomes U+FFFD. Every "\r\n" and lone "\r"
// is a "\n" and NUL bytes are passed over. False, with the declared label in *unread, for a
// page declared in another set.
bool pageText(const std::string& bytes, std::string* text, std::string* unread);

// The text with every "<![CDATA[...]]>" outside comments, scripts and styles replaced by its
// text (escaped), so that the parser never takes the section's brackets as text or its "<" as
// a tag. A section without its "]]>" is none: as in a browser, its "<![CDATA[" and what follows
// up to the first ">" are passed over like a comment, and the markup after it stays markup.
std::string withoutCDATA(const std::string& text);

}  // namespace html
