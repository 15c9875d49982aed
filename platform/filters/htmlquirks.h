// Whether a page's doctype puts a browser in quirks mode, the old rendering that pages without
// a doctype get.
#pragma once

#include <string>

namespace html {

// Whether the doctype (its text from "<!" to its ">", or to the end of the page) sets quirks
// mode, as the standard's tokenizer and tree builder decide it: no name or a name other than
// "html", a broken identifier, or one of the old public and system identifiers the standard
// lists. A page without a doctype is in quirks mode too; <!DOCTYPE html> and the strict and
// limited-quirks identifiers are not.
bool setsQuirksMode(const std::string& doctype);

}  // namespace html
