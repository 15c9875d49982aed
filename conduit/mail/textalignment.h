// Aligning a text the handheld sends back with the desktop text it was written from, where the
// handheld held some of the desktop's characters as "?": which "?" of the handheld's text stands
// for which desktop character, and which is one the user typed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Texts longer than this many characters are not aligned (a handheld record holds fewer).
constexpr std::size_t kAlignmentMaxCharacters = 0xFFFE;
// The most cells the alignment of one text works through, and the most it keeps (for each "?" of
// the handheld's text, a band's height): what it answers beyond is that it cannot tell. Texts of
// n characters that differ by d (characters inserted and removed) take about n × d cells.
constexpr std::size_t kAlignmentMaxCells = std::size_t{1} << 25;
constexpr std::size_t kAlignmentMaxKept = std::size_t{1} << 23;

// `desktop` holds the desktop text's characters and `lost` says of each whether the handheld
// holds it as "?"; `handheld` holds the characters of the text the handheld sent back. The two
// are aligned by the edit that keeps the most characters (a lost character is kept only as a
// "?", any other as itself). Where every such alignment gives each "?" of the handheld's text the
// same meaning (one desktop character, or a "?" of its own), *restored is the handheld's text
// with those desktop characters in place of their "?", and the answer is true. False where the
// alignments differ there (a "?" moved, or one of several alike removed) or the texts are too
// long or too far apart to align: which character the user meant cannot be told.
bool AlignLostCharacters(const std::vector<std::string>& desktop, const std::vector<bool>& lost,
                         const std::vector<std::string>& handheld, std::string* restored);
