// The alignment of a text the handheld sent back with the desktop's (textalignment.h): the
// longest common subsequence of the two, computed in a band of diagonals wide enough to hold every
// alignment that keeps the most characters, once from the end and once from the start, a row at
// a time. A step is on such an alignment when the two halves around it add up to the longest, so
// each "?" of the handheld's text is seen with every meaning those alignments give it; only the
// lengths beside those "?" are kept from the first pass for the second.
#include "textalignment.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

// A cell outside the band, or one from which no path inside it leads to the end.
constexpr std::uint16_t kNone = 0xFFFF;

class Alignment {
public:
    Alignment(const std::vector<std::string>& desktop, const std::vector<bool>& lost,
              const std::vector<std::string>& handheld)
        : desktop_(desktop), lost_(lost), handheld_(handheld)
    {
        // Each character as a number; a lost one is the handheld's "?", the only one it matches.
        std::unordered_map<std::string, int> numbers;
        auto number = [&](const std::string& c) {
            return numbers.emplace(c, static_cast<int>(numbers.size())).first->second;
        };
        question_ = number("?");
        for (std::size_t i = 0; i < desktop.size(); ++i)
            mine_.push_back(lost[i] ? question_ : number(desktop[i]));
        for (const std::string& c : handheld)
            theirs_.push_back(number(c));
        meaning_.assign(handheld.size(), nullptr);
    }

    bool Restore(std::string* restored)
    {
        const std::size_t n = mine_.size();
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
        for (std::size_t j = 0; j < columns_; ++j)
            if (theirs_[start_ + j] == question_)
                questions_.push_back(j);
        if (rows_ > 0 && !questions_.empty() && !AlignMiddle())
            return false;
        restored->clear();
        for (std::size_t j = 0; j < m; ++j)
            *restored += meaning_[j] ? *meaning_[j] : handheld_[j];
        return true;
    }

private:
    bool Plain(std::size_t i, std::size_t j) const { return theirs_[j] != question_ && mine_[i] == theirs_[j]; }
    // Of the middle's row i (a desktop character) and column j (one of the handheld's).
    bool Matches(std::size_t i, std::size_t j) const { return mine_[start_ + i] == theirs_[start_ + j]; }

    // The band: the diagonals (column minus row) from low_ to high_; a cell's place in its row.
    bool InBand(std::size_t i, std::size_t j) const
    {
        const long diagonal = static_cast<long>(j) - static_cast<long>(i);
        return i <= rows_ && j <= columns_ && diagonal >= low_ && diagonal <= high_;
    }
    std::size_t Offset(std::size_t i, std::size_t j) const
    {
        return static_cast<std::size_t>(static_cast<long>(j) - static_cast<long>(i) - low_);
    }
    std::size_t FirstColumn(std::size_t i) const
    {
        return static_cast<std::size_t>(std::max(0L, static_cast<long>(i) + low_));
    }
    std::size_t LastColumn(std::size_t i) const
    {
        return static_cast<std::size_t>(std::min(static_cast<long>(columns_), static_cast<long>(i) + high_));
    }
    std::size_t FirstRow(std::size_t j) const
    {
        return static_cast<std::size_t>(std::max(0L, static_cast<long>(j) - high_));
    }
    std::size_t LastRow(std::size_t j) const
    {
        return static_cast<std::size_t>(std::min(static_cast<long>(rows_), static_cast<long>(j) - low_));
    }

    // A row's cells from the row after it (from the end) or before it (from the start), and the
    // step along the row: the longest common subsequence of the parts the cell leaves or has
    // behind it, kNone where no path inside the band leads there.
    void FillRow(std::size_t i, bool fromEnd, const std::vector<std::uint16_t>& other,
                 std::vector<std::uint16_t>* row) const
    {
        const long step = fromEnd ? 1 : -1;
        const std::size_t first = FirstColumn(i);
        const std::size_t last = LastColumn(i);
        for (std::size_t done = 0; done <= last - first; ++done) {
            const std::size_t j = fromEnd ? last - done : first + done;
            int best = (fromEnd ? i == rows_ && j == columns_ : i == 0 && j == 0) ? 0 : -1;
            const std::size_t ni = static_cast<std::size_t>(static_cast<long>(i) + step);
            const std::size_t nj = static_cast<std::size_t>(static_cast<long>(j) + step);
            const bool rowInside = fromEnd ? i < rows_ : i > 0;
            const bool columnInside = fromEnd ? j < columns_ : j > 0;
            if (rowInside && InBand(ni, j) && other[Offset(ni, j)] != kNone)
                best = std::max<int>(best, other[Offset(ni, j)]);
            if (columnInside && InBand(i, nj) && (*row)[Offset(i, nj)] != kNone)
                best = std::max<int>(best, (*row)[Offset(i, nj)]);
            if (rowInside && columnInside && other[Offset(ni, nj)] != kNone &&
                (fromEnd ? Matches(i, j) : Matches(ni, nj)))
                best = std::max<int>(best, other[Offset(ni, nj)] + 1);
            (*row)[Offset(i, j)] = best < 0 ? kNone : static_cast<std::uint16_t>(best);
        }
    }

    // From the end, for the band of `extra` diagonals beside those between the two ends: the
    // lengths in each column after a "?" of the handheld's, kept, and the longest of all.
    bool FillFromTheEnd(long extra, std::uint16_t* longest)
    {
        const long rows = static_cast<long>(rows_);
        const long columns = static_cast<long>(columns_);
        low_ = std::max(-rows, std::min(0L, columns - rows) - extra);
        high_ = std::min(columns, std::max(0L, columns - rows) + extra);
        width_ = static_cast<std::size_t>(high_ - low_ + 1);
        if ((rows_ + 1) * width_ > kAlignmentMaxCells || questions_.size() * width_ > kAlignmentMaxKept)
            return false;
        kept_.assign(questions_.size() * width_, kNone);
        std::vector<std::uint16_t> below(width_, kNone);
        std::vector<std::uint16_t> row(width_, kNone);
        for (std::size_t i = rows_ + 1; i-- > 0;) {
            FillRow(i, true, below, &row);
            // The columns after the "?" that this row reaches.
            const std::size_t first = FirstColumn(i);
            const auto from = std::lower_bound(questions_.begin(), questions_.end(), first ? first - 1 : 0);
            for (auto q = from; q != questions_.end() && *q + 1 <= LastColumn(i); ++q)
                if (*q + 1 >= first)
                    kept_[Kept(static_cast<std::size_t>(q - questions_.begin()), i)] = row[Offset(i, *q + 1)];
            std::swap(below, row);
            std::fill(row.begin(), row.end(), kNone);
        }
        *longest = below[Offset(0, 0)];
        return true;
    }

    // Where the length of row i in the column after the k-th "?" is kept.
    std::size_t Kept(std::size_t k, std::size_t i) const { return k * width_ + (i - FirstRow(questions_[k] + 1)); }
    std::uint16_t KeptAfter(std::size_t k, std::size_t i) const
    {
        return InBand(i, questions_[k] + 1) ? kept_[Kept(k, i)] : kNone;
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
            if (!FillFromTheEnd(extra, &longest))
                return false;
            if (static_cast<long>(rows_) - longest <= -low_ && static_cast<long>(columns_) - longest <= high_)
                break;
        }
        // From the start: each "?" of the handheld's with the meaning of every longest alignment
        // through it, a match (a desktop character, or a "?" of the desktop's own) or a step past
        // it (a "?" the user typed).
        std::vector<std::uint16_t> above(width_, kNone);
        std::vector<std::uint16_t> row(width_, kNone);
        for (std::size_t i = 0; i <= rows_; ++i) {
            FillRow(i, false, above, &row);
            const auto from = std::lower_bound(questions_.begin(), questions_.end(), FirstColumn(i));
            for (auto q = from; q != questions_.end() && *q <= LastColumn(i); ++q) {
                const std::size_t j = *q;
                const std::size_t k = static_cast<std::size_t>(q - questions_.begin());
                const std::uint16_t before = row[Offset(i, j)];
                if (before == kNone)
                    continue;
                const std::uint16_t past = KeptAfter(k, i);
                if (past != kNone && before + past == longest && !Mean(j, &handheld_[start_ + j]))
                    return false;
                if (i < rows_ && Matches(i, j)) {
                    const std::uint16_t after = KeptAfter(k, i + 1);
                    const std::string* meaning = lost_[start_ + i] ? &desktop_[start_ + i] : &handheld_[start_ + j];
                    if (after != kNone && before + 1 + after == longest && !Mean(j, meaning))
                        return false;
                }
            }
            std::swap(above, row);
            std::fill(row.begin(), row.end(), kNone);
        }
        return true;
    }

    const std::vector<std::string>& desktop_;
    const std::vector<bool>& lost_;
    const std::vector<std::string>& handheld_;
    std::vector<int> mine_;
    std::vector<int> theirs_;
    int question_ = 0;
    // Of each character of the handheld's text: the text it stands for, where it is a "?" an
    // alignment gave a meaning (the desktop's character, or its own).
    std::vector<const std::string*> meaning_;
    std::size_t start_ = 0;    // characters both texts begin with, as they stand
    std::size_t rows_ = 0;     // the desktop's characters between those and the ones both end with
    std::size_t columns_ = 0;  // the handheld's
    std::vector<std::size_t> questions_;  // the middle's columns that hold a "?", in order
    long low_ = 0;
    long high_ = 0;
    std::size_t width_ = 0;
    // The lengths from the end in the column after each "?", a band's height for each.
    std::vector<std::uint16_t> kept_;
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
