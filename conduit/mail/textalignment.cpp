// The alignment of a text the handheld sent back with the desktop's (textalignment.h): the
// longest common subsequence of the two, computed in a band of diagonals wide enough to hold every
// alignment that keeps the most characters, from the end (stored) and from the start (a row at a
// time). A cell is on such an alignment when the two halves add up to the longest, so each "?"
// of the handheld's text is seen with every meaning those alignments give it.
#include "textalignment.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

// A cell outside the band, or one from which no path stays inside it.
constexpr std::uint16_t kNone = 0xFFFF;

class Alignment {
public:
    Alignment(const std::vector<std::string>& desktop, const std::vector<bool>& lost,
              const std::vector<std::string>& handheld)
        : desktopText_(desktop), lost_(lost), handheld_(handheld)
    {
        // Each character as a number; a lost one is the handheld's "?", the only one it matches.
        std::unordered_map<std::string, int> numbers;
        auto number = [&](const std::string& c) {
            return numbers.emplace(c, static_cast<int>(numbers.size())).first->second;
        };
        question_ = number("?");
        for (std::size_t i = 0; i < desktop.size(); ++i)
            desktop_.push_back(lost[i] ? question_ : number(desktop[i]));
        for (const std::string& c : handheld)
            theirs_.push_back(number(c));
        meaning_.assign(handheld.size(), nullptr);
    }

    bool Restore(std::string* restored)
    {
        const std::size_t n = desktop_.size();
        const std::size_t m = theirs_.size();
        // The start and end both hold alike, up to the first "?": every alignment that keeps
        // the most keeps them as they stand (a character matched elsewhere can take its place).
        while (start_ < n && start_ < m && Plain(start_, start_))
            ++start_;
        std::size_t end = 0;
        while (end < n - start_ && end < m - start_ && Plain(n - 1 - end, m - 1 - end))
            ++end;
        rows_ = n - start_ - end;
        columns_ = m - start_ - end;
        if (rows_ > 0 && columns_ > 0 && !AlignMiddle())
            return false;
        restored->clear();
        for (std::size_t j = 0; j < m; ++j)
            *restored += meaning_[j] ? *meaning_[j] : handheld_[j];
        return true;
    }

private:
    bool Plain(std::size_t i, std::size_t j) const { return theirs_[j] != question_ && desktop_[i] == theirs_[j]; }
    // Of the middle's row i (a desktop character) and column j (one of the handheld's).
    bool Matches(std::size_t i, std::size_t j) const { return desktop_[start_ + i] == theirs_[start_ + j]; }

    bool InBand(std::size_t i, std::size_t j) const
    {
        const long diagonal = static_cast<long>(j) - static_cast<long>(i);
        return j <= columns_ && diagonal >= low_ && diagonal <= high_;
    }
    // The place of a cell in the band's row, and in the stored band.
    std::size_t Offset(std::size_t i, std::size_t j) const
    {
        return static_cast<std::size_t>(static_cast<long>(j) - static_cast<long>(i) - low_);
    }
    std::size_t Cell(std::size_t i, std::size_t j) const { return i * width_ + Offset(i, j); }
    std::size_t FirstColumn(std::size_t i) const
    {
        return static_cast<std::size_t>(std::max(0L, static_cast<long>(i) + low_));
    }
    std::size_t LastColumn(std::size_t i) const
    {
        return static_cast<std::size_t>(std::min(static_cast<long>(columns_), static_cast<long>(i) + high_));
    }

    // The longest common subsequence of the middles from each cell to their ends (kNone where no
    // path inside the band leads there), for the band of `extra` diagonals on either side of
    // those between the two ends. Its length at the start comes back.
    std::uint16_t FillFromTheEnd(long extra)
    {
        const long rows = static_cast<long>(rows_);
        const long columns = static_cast<long>(columns_);
        low_ = std::max(-rows, std::min(0L, columns - rows) - extra);
        high_ = std::min(columns, std::max(0L, columns - rows) + extra);
        width_ = static_cast<std::size_t>(high_ - low_ + 1);
        fromEnd_.assign((rows_ + 1) * width_, kNone);
        for (std::size_t i = rows_ + 1; i-- > 0;) {
            for (std::size_t j = LastColumn(i) + 1; j-- > FirstColumn(i);) {
                int best = i == rows_ && j == columns_ ? 0 : -1;
                if (i < rows_ && InBand(i + 1, j) && fromEnd_[Cell(i + 1, j)] != kNone)
                    best = std::max<int>(best, fromEnd_[Cell(i + 1, j)]);
                if (j < columns_ && InBand(i, j + 1) && fromEnd_[Cell(i, j + 1)] != kNone)
                    best = std::max<int>(best, fromEnd_[Cell(i, j + 1)]);
                if (i < rows_ && j < columns_ && Matches(i, j) && fromEnd_[Cell(i + 1, j + 1)] != kNone)
                    best = std::max<int>(best, fromEnd_[Cell(i + 1, j + 1)] + 1);
                fromEnd_[Cell(i, j)] = best < 0 ? kNone : static_cast<std::uint16_t>(best);
            }
        }
        return fromEnd_[Cell(0, 0)];
    }

    std::uint16_t FromEnd(std::size_t i, std::size_t j) const
    {
        return InBand(i, j) ? fromEnd_[Cell(i, j)] : kNone;
    }

    // Takes `meaning` for the middle's column j; false when it has another already.
    bool Mean(std::size_t j, const std::string* meaning)
    {
        const std::string*& known = meaning_[start_ + j];
        if (!known)
            known = meaning;
        return *known == *meaning;
    }

    bool AlignMiddle()
    {
        // A band that holds every longest alignment: one keeps `longest` characters, so it
        // removes rows_ - longest and inserts columns_ - longest, and its diagonal never leaves
        // the range those allow. A band too narrow gives a shorter length, and is widened.
        std::uint16_t longest = 0;
        for (long extra = 8;; extra *= 2) {
            const long rows = static_cast<long>(rows_);
            const long columns = static_cast<long>(columns_);
            const long width = std::min(columns, std::max(0L, columns - rows) + extra) -
                               std::max(-rows, std::min(0L, columns - rows) - extra) + 1;
            if ((rows_ + 1) * static_cast<std::size_t>(width) > kAlignmentMaxCells)
                return false;
            longest = FillFromTheEnd(extra);
            if (rows - longest <= -low_ && columns - longest <= high_)
                break;
        }
        // From the start, a row at a time: each "?" of the handheld's with the meaning of every
        // longest alignment through it, a match (a desktop character, or a "?" of the
        // desktop's own) or a step past it (a "?" the user typed).
        std::vector<std::uint16_t> above(width_, kNone);
        std::vector<std::uint16_t> row(width_, kNone);
        for (std::size_t i = 0; i <= rows_; ++i) {
            for (std::size_t j = FirstColumn(i); j <= LastColumn(i); ++j) {
                int best = i == 0 && j == 0 ? 0 : -1;
                if (i > 0 && InBand(i - 1, j) && above[Offset(i - 1, j)] != kNone)
                    best = std::max<int>(best, above[Offset(i - 1, j)]);
                if (j > 0 && InBand(i, j - 1) && row[Offset(i, j - 1)] != kNone)
                    best = std::max<int>(best, row[Offset(i, j - 1)]);
                if (i > 0 && j > 0 && Matches(i - 1, j - 1) && above[Offset(i - 1, j - 1)] != kNone)
                    best = std::max<int>(best, above[Offset(i - 1, j - 1)] + 1);
                row[Offset(i, j)] = best < 0 ? kNone : static_cast<std::uint16_t>(best);
            }
            for (std::size_t j = FirstColumn(i); j <= LastColumn(i) && j < columns_; ++j) {
                const std::uint16_t before = row[Offset(i, j)];
                if (theirs_[start_ + j] != question_ || before == kNone)
                    continue;
                const std::uint16_t past = FromEnd(i, j + 1);
                if (past != kNone && before + past == longest && !Mean(j, &handheld_[start_ + j]))
                    return false;
                if (i < rows_ && Matches(i, j)) {
                    const std::uint16_t after = FromEnd(i + 1, j + 1);
                    const std::string* meaning =
                        lost_[start_ + i] ? &desktopText_[start_ + i] : &handheld_[start_ + j];
                    if (after != kNone && before + 1 + after == longest && !Mean(j, meaning))
                        return false;
                }
            }
            std::swap(above, row);
            std::fill(row.begin(), row.end(), kNone);
        }
        return true;
    }

    const std::vector<std::string>& desktopText_;
    const std::vector<bool>& lost_;
    const std::vector<std::string>& handheld_;
    std::vector<int> desktop_;
    std::vector<int> theirs_;
    int question_ = 0;
    // Of each character of the handheld's text: the text it stands for, where it is a "?" an
    // alignment gave a meaning (the desktop's character, or its own).
    std::vector<const std::string*> meaning_;
    std::size_t start_ = 0;  // characters both texts begin with, as they stand
    std::size_t rows_ = 0;   // the desktop's characters between those and the ones both end with
    std::size_t columns_ = 0;  // the handheld's
    long low_ = 0;             // the band's diagonals (column minus row), first and last
    long high_ = 0;
    std::size_t width_ = 0;
    std::vector<std::uint16_t> fromEnd_;
};

}  // namespace

bool AlignLostCharacters(const std::vector<std::string>& desktop, const std::vector<bool>& lost,
                         const std::vector<std::string>& handheld, std::string* restored)
{
    if (desktop.size() != lost.size() || desktop.size() > kAlignmentMaxCharacters ||
        handheld.size() > kAlignmentMaxCharacters)
        return false;
    return Alignment(desktop, lost, handheld).Restore(restored);
}
