// The desktop's characters given back to a text the handheld sends back (RestoreLostCharacters):
// a desktop text of characters the handheld holds and lacks ("?" on the handheld), and the edit a
// handheld user made of it (keeping, removing and typing characters). What is given back never
// holds more than the handheld's text with desktop characters for some of its "?"; an edit that
// only types characters other than "?" always comes back as the desktop's text with them; one
// that types "?" too comes back so or cannot be told; and for short texts the answer is exactly
// that of every alignment keeping the most characters, found by walking them all.
#include "support.h"

#include "mail/handheldtext.h"
#include "mail/mailrecord.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// The characters texts are made of: those the handheld lacks (Cyrillic, an emoji), then those it
// holds, which the handheld's user can type.
const char* const kLost[] = {"\xD0\x94", "\xD0\xB0", "\xF0\x9F\x98\x80"};
const char* const kHeld[] = {"a", "b", " ", "?", "\xC3\xA9", "\xE2\x82\xAC"};
constexpr std::size_t kLostCount = sizeof kLost / sizeof kLost[0];
constexpr std::size_t kHeldCount = sizeof kHeld / sizeof kHeld[0];

std::string Join(const std::vector<std::string>& characters)
{
    std::string text;
    for (const std::string& c : characters)
        text += c;
    return text;
}

// Every meaning the longest alignments of the two texts give the handheld's text, walked one by
// one; false when there are more than `limit`.
bool AllRestorations(const std::vector<std::string>& desktop, const std::vector<bool>& lost,
                     const std::vector<std::string>& handheld, std::set<std::string>* restorations)
{
    const std::size_t n = desktop.size();
    const std::size_t m = handheld.size();
    auto matches = [&](std::size_t i, std::size_t j) {
        return lost[i] ? handheld[j] == "?" : desktop[i] == handheld[j];
    };
    // The longest from each cell to the ends.
    std::vector<std::vector<int>> rest(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n + 1; i-- > 0;)
        for (std::size_t j = m + 1; j-- > 0;) {
            int best = 0;
            if (i < n)
                best = std::max(best, rest[i + 1][j]);
            if (j < m)
                best = std::max(best, rest[i][j + 1]);
            if (i < n && j < m && matches(i, j))
                best = std::max(best, rest[i + 1][j + 1] + 1);
            rest[i][j] = best;
        }
    std::size_t walked = 0;
    std::vector<std::string> text(m);
    auto walk = [&](auto&& self, std::size_t i, std::size_t j) -> bool {
        if (++walked > 20000)
            return false;
        if (i == n && j == m) {
            restorations->insert(Join(text));
            return true;
        }
        if (i < n && j < m && matches(i, j) && rest[i][j] == rest[i + 1][j + 1] + 1) {
            text[j] = lost[i] ? desktop[i] : handheld[j];
            if (!self(self, i + 1, j + 1))
                return false;
        }
        if (i < n && rest[i][j] == rest[i + 1][j] && !self(self, i + 1, j))
            return false;
        if (j < m && rest[i][j] == rest[i][j + 1]) {
            text[j] = handheld[j];
            if (!self(self, i, j + 1))
                return false;
        }
        return true;
    };
    return walk(walk, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    // The first byte: whether the user may remove characters, and how many the desktop text has
    // (the bytes after it pick them); the rest is the edit, a step a byte.
    const bool insertOnly = (data[0] & 0x80) != 0;
    const std::size_t length = std::min<std::size_t>(data[0] & 0x7F, size - 1);
    std::vector<std::string> desktop;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = data[1 + i];
        desktop.push_back(b % 2 ? kLost[(b >> 1) % kLostCount] : kHeld[(b >> 1) % kHeldCount]);
    }
    std::vector<bool> lost;
    for (const std::string& c : desktop)
        lost.push_back(std::find(std::begin(kLost), std::end(kLost), c) != std::end(kLost));

    // The handheld's text (a lost character as "?"), and the desktop's with the edit, as the
    // user means it.
    std::vector<std::string> handheld;
    std::string meant;
    bool typedQuestionMark = false;
    std::size_t next = 0;
    auto keep = [&] {
        handheld.push_back(lost[next] ? "?" : desktop[next]);
        meant += desktop[next++];
    };
    for (std::size_t at = 1 + length; at < size; ++at) {
        const std::uint8_t step = data[at];
        if (step % 4 == 2) {
            const std::string typed = kHeld[(step >> 2) % kHeldCount];
            typedQuestionMark = typedQuestionMark || typed == "?";
            handheld.push_back(typed);
            meant += typed;
        } else if (next < desktop.size()) {
            if (step % 4 == 1 && !insertOnly)
                ++next;  // removed
            else
                keep();
        }
    }
    while (next < desktop.size())
        keep();

    const std::string desktopText = Join(desktop);
    const std::string handheldText = Join(handheld);
    CBriscaMailRecord mine;
    CBriscaMailRecord theirs;
    mine.SetText(&mine.m_Subject, desktopText.c_str());
    theirs.SetText(&theirs.m_Subject, handheldText.c_str());
    MarkTextsTheHandheldCannotHold(&mine);
    const bool told = RestoreLostCharacters(&theirs, &mine, FIELD_SUBJECT) == 0;
    const std::string restored = theirs.m_Subject ? theirs.m_Subject : "";
    const std::string detail = "desktop \"" + desktopText + "\", handheld \"" + handheldText + "\", restored \"" +
                               restored + "\"" + (told ? "" : " (cannot be told)");

    FUZZ_CHECK(told || restored == handheldText, "a text that cannot be told stays the handheld's: " + detail);
    FUZZ_CHECK(PlatformToHandheld(restored.data(), restored.size()) ==
                   PlatformToHandheld(handheldText.data(), handheldText.size()),
               "only a \"?\" takes a desktop character: " + detail);
    if (insertOnly) {
        FUZZ_CHECK(told || typedQuestionMark, "characters typed around the desktop's are told: " + detail);
        FUZZ_CHECK(!told || restored == meant, "characters typed around the desktop's keep them: " + detail);
    }
    if (desktop.size() <= 12 && handheld.size() <= 12) {
        std::set<std::string> restorations;
        if (AllRestorations(desktop, lost, handheld, &restorations)) {
            const bool any = std::find(lost.begin(), lost.end(), true) != lost.end();
            const bool one = !any || restorations.size() == 1;
            FUZZ_CHECK(told == one, "told exactly where the longest alignments agree: " + detail);
            FUZZ_CHECK(!told || !any || restored == *restorations.begin(),
                       "the restoration is theirs: " + detail);
        }
    }
    return 0;
}
