// The bytes of an HTML page made into the UTF-8 text that the HTML filter's parser reads: in
// the character set the page declares, and with its CDATA sections as plain text.
#pragma once

#include <string>

namespace html {

// The page as UTF-8, from the character set that a byte-order mark (UTF-8, UTF-16) or, in its
// first 1024 bytes, a <meta charset> or <meta http-equiv="Content-Type"> declaration names, as
// a browser reads them: the Latin sets ISO-8859-1 (and US-ASCII), which browsers read as
// Windows-1252, Windows-1252 and ISO-8859-15 are converted (a byte the set leaves undefined
// becomes U+FFFD). Bytes without a declaration, or with one of another set, are taken as they
// are: the caller refuses them when they are not UTF-8.
std::string pageText(const std::string& bytes);

// The text with every "<![CDATA[...]]>" outside comments, scripts and styles replaced by its
// text (escaped), so that the parser never takes the section's brackets as text or its "<" as
// a tag.
std::string withoutCDATA(const std::string& text);

}  // namespace html
