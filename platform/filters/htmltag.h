// A start tag as the HTML tokenizer reads it, and the character and name tests that the
// tokenizer and the tree writer share.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace html {

inline bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the text at the position starts with the name (in lower case), in any case.
inline bool nameAt(const std::string& text, size_t at, const char* name) {
    const size_t length = std::strlen(name);
    if (at + length > text.size()) return false;
    for (size_t i = 0; i < length; ++i)
        if (lower(text[at + i]) != name[i]) return false;
    return true;
}

inline bool among(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

struct Tag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // the kept ones, the first of a name
    bool selfClosing = false;

    bool has(const char* attribute) const {
        for (const auto& a : attributes)
            if (a.first == attribute) return true;
        return false;
    }
};

}  // namespace html
