// Serialised items written by hand, in the engine's stored layout, for tests of layouts the
// engine's calls never write (duplicates, names in other cases, damage).
#pragma once

#include "npendrel.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// DWORD count, then {WORD flags, WORD name length, DWORD value length, name, value} per item.
inline std::string storedItems(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string s;
    auto word = [&](unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
    word(static_cast<unsigned>(items.size()));
    word(0);
    for (const auto& it : items) {
        word(ITEM_SUMMARY);
        word(static_cast<unsigned>(it.first.size()));
        word(static_cast<unsigned>(it.second.size()));
        word(0);
        s += it.first + it.second;
    }
    return s;
}

inline std::string textValue(const std::string& t) { return std::string("\x00\x05", 2) + t; }

inline std::string numberValue(double d) {
    std::string s("\x00\x03", 2);
    s.append(reinterpret_cast<const char*>(&d), sizeof d);
    return s;
}
