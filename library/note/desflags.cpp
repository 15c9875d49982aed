// Design flags: decoding the letters of a design note's "$Flags" item into four flag words and
// writing them back in a fixed order, with the letters the library does not know kept as they
// stood.
#include "wynoteint.h"
#include "wydesflags.h"

#include <string>

namespace {

struct Letter {
    char c;
    int word;  // 0 first, 1 second, 2 third, 3 fourth
    std::uint16_t bit;
};

// In writer order: second, third, first, fourth word. "4" stands for the digit group.
constexpr Letter kLetters[] = {
    {'A', 1, 0x0001}, {'C', 1, 0x0002}, {'D', 1, 0x0004}, {'H', 1, 0x0008}, {'N', 1, 0x0010}, {'U', 1, 0x0020},
    {'x', 1, 0x0040},
    {'c', 2, 0x0001}, {'F', 2, 0x0002}, {'G', 2, 0x0004}, {'o', 2, 0x0008}, {'p', 2, 0x0010}, {'T', 2, 0x0020},
    {'B', 0, 0x0001}, {'S', 0, 0x0002}, {'E', 0, 0x0004}, {'f', 0, 0x0008}, {'I', 0, 0x0010}, {'J', 0, 0x0020},
    {'L', 0, 0x0040}, {'q', 0, 0x0080}, {'X', 0, 0x0100}, {'s', 0, 0x0200}, {'t', 0, 0x0400}, {'u', 0, 0x0800},
    {'Q', 3, 0x0001}, {'M', 3, 0x0002}, {'O', 3, 0x0004}, {'d', 3, 0x0008}, {'P', 3, 0x0010}, {'R', 3, 0x0020},
    {'V', 3, 0x0040}, {'Y', 3, 0x0080}, {'n', 3, 0x0100}, {'w', 3, 0x0200}, {'3', 3, 0x0400}, {'4', 3, 0x0800},
};

constexpr char kDigitGroup[] = "456789";

const Letter* findLetter(char c) {
    // Only "3" to "x" can be letters of the table.
    if (static_cast<signed char>(c) < 0x33 || static_cast<signed char>(c) > 0x78) return nullptr;
    for (const Letter& l : kLetters)
        if (l.c == c) return &l;
    return nullptr;
}

}  // namespace

WYDesignFlags::WYDesignFlags() { Clear(); }

WYDesignFlags::~WYDesignFlags() = default;

WYDesignFlags& WYDesignFlags::operator=(const WYDesignFlags& other) {
    FirstWord = other.FirstWord;
    SecondWord = other.SecondWord;
    ThirdWord = other.ThirdWord;
    FourthWord = static_cast<std::uint16_t>(other.FourthWord | WYDESFLAGS_MODIFIED);
    OtherFlags = other.OtherFlags;
    return *this;
}

void WYDesignFlags::Clear() { FirstWord = SecondWord = ThirdWord = FourthWord = 0; }

unsigned long WYDesignFlags::ReadFromText(const WYText& flags) {
    Clear();
    if (!OtherFlags.IsNull()) OtherFlags = WYString();
    if (flags.GetCount() == 0) return 0;
    const WYString text = flags[0];
    const unsigned long length = text.GetBufLength();
    if (length == 0) return 0;
    const char* bytes = text.GetBuf();
    std::string others;
    std::uint16_t* words[] = {&FirstWord, &SecondWord, &ThirdWord, &FourthWord};
    for (unsigned long i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (const Letter* letter = findLetter(c)) {
            *words[letter->word] = static_cast<std::uint16_t>(*words[letter->word] | letter->bit);
        } else if (c < '5' || c > '9') {
            others.push_back(c);
        }
        // "5" to "9" belong to the digit group that "4" stands for: dropped.
    }
    OtherFlags = WYString(reinterpret_cast<const int*>(others.c_str()), others.size());
    return 0;
}

WYString WYDesignFlags::GetText() const {
    const std::uint16_t words[] = {FirstWord, SecondWord, ThirdWord, FourthWord};
    std::string text;
    for (const Letter& l : kLetters) {
        if (!(words[l.word] & l.bit)) continue;
        if (l.c == '4')
            text += kDigitGroup;
        else
            text.push_back(l.c);
    }
    // No fixed buffer: however many other letters the item held, all are written back.
    text.append(OtherFlags.GetBuf(), OtherFlags.GetBufLength());
    return WYString(reinterpret_cast<const int*>(text.c_str()), text.size());
}

namespace {

void setBits(std::uint16_t& word, unsigned short bits, int on) {
    if (on)
        word = static_cast<std::uint16_t>(word | bits);
    else
        word = static_cast<std::uint16_t>(word & ~bits);
}

}  // namespace

void WYDesignFlags::SetFirstWordFlag(unsigned short bits, int on) {
    setBits(FirstWord, bits, on);
    FourthWord = static_cast<std::uint16_t>(FourthWord | WYDESFLAGS_MODIFIED);
}

void WYDesignFlags::SetSecondWordFlag(unsigned short bits, int on) {
    setBits(SecondWord, bits, on);
    FourthWord = static_cast<std::uint16_t>(FourthWord | WYDESFLAGS_MODIFIED);
}

void WYDesignFlags::SetThirdWordFlag(unsigned short bits, int on) {
    setBits(ThirdWord, bits, on);
    FourthWord = static_cast<std::uint16_t>(FourthWord | WYDESFLAGS_MODIFIED);
}

void WYDesignFlags::SetFourthWordFlag(unsigned short bits, int on) {
    setBits(FourthWord, bits, on);
    FourthWord = static_cast<std::uint16_t>(FourthWord | WYDESFLAGS_MODIFIED);
}
