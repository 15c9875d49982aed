// The bytes of an HTML page made into UTF-8 text: in the character set the page declares.
#pragma once

#include <string>

namespace html {

// The page as the parser reads it, in UTF-8, as a browser reads it: in the character set that
// a byte-order mark (UTF-8, UTF-16) or, in its first 1024 bytes, a <meta charset> or <meta
// http-equiv="Content-Type"> declaration names, where the Latin sets ISO-8859-1 (and US-ASCII),
// which browsers read as Windows-1252, Windows-1252 and ISO-8859-15 are converted (a byte the set
// leaves undefined becomes U+FFFD); a page that declares nothing is UTF-8 when its bytes are,
// else Windows-1252. In UTF-8 each malformed sequence becomes U+FFFD. Every "\r\n" and lone "\r"
// is a "\n"; NUL characters stay, for the tokenizer to take as a browser's does. False, with the declared label in *unread, for a
// page declared in another set. The page's bytes are given over (moved in): the text is made in
// them where it can be, so that a large page is not held in several copies.
bool pageText(std::string bytes, std::string* text, std::string* unread);

}  // namespace html
