// The page's text read as a browser's tokenizer reads it, written again as plain markup for the
// HTML filter's parser, which then never has to guess.
#pragma once

#include <string>

namespace html {

// The text (UTF-8, line ends made "\n") as markup with nothing left to interpret: every character
// reference resolved as a browser resolves it (all of HTML's names, the legacy names without ";",
// the longest name that fits, numbers 0x80 to 0x9F as Windows-1252) and the text escaped again;
// comments, bogus comments ("<!...>", "<?...>", "</ ...>", <![CDATA[...]]> outside SVG and MathML)
// and the doctype gone; the page placed in one <html>, <head> and <body> as a browser's tree
// builder places it (what follows </body> and </html> in the body); tags rewritten with lower-case
// names and quoted, escaped values of the attributes the filter reads (the first of two with one
// name kept); a tag the text ends inside gone; the content of script,
// style, noscript, iframe, noembed and noframes elements gone, a title gone whole, the content of
// textarea and xmp (and what follows <plaintext>) kept as text. In SVG and MathML a CDATA section
// is text and a self-closing tag closes its element. Control characters other than white space,
// and the noncharacters U+FFFE and U+FFFF, show nothing; a NUL is U+FFFD in an attribute value,
// in textarea, xmp and plaintext content and in SVG and MathML text, as in a browser (and never
// reaches the parser).
std::string normalized(const std::string& text);

}  // namespace html
