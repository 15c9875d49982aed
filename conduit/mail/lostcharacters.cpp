// The desktop's characters given back to a handheld version: where the handheld holds a desktop
// text with "?" for characters its set lacks, the parts the user left as they were take the
// desktop's characters again, so that no "?" of the handheld's becomes the desktop's text.
#include "mailrecord.h"

#include "handheldtext.h"

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A text's characters with what the handheld holds of each (one byte a character); false when
// the two do not line up, which the handheld's one-byte set never gives.
bool CharactersOnHandheld(const char* text, std::vector<std::string>* characters, std::string* held)
{
    *characters = PlatformCharacters(text);
    *held = PlatformToHandheld(text, std::strlen(text));
    return held->size() == characters->size();
}

// Whether the desktop character at `i` is one the handheld holds as "?".
bool Lost(const std::vector<std::string>& characters, const std::string& held, std::size_t i)
{
    return held[i] == '?' && characters[i] != "?";
}

// The handheld's text with the desktop's characters where the user left the desktop's text as
// the handheld showed it: the part before the first and after the last character the user
// changed. What the user wrote in between is the handheld's.
std::string RestoreText(const char* desktop, const char* handheld)
{
    std::vector<std::string> mine;
    std::vector<std::string> theirs;
    std::string mineHeld;
    std::string theirsHeld;
    if (!CharactersOnHandheld(desktop, &mine, &mineHeld) || !CharactersOnHandheld(handheld, &theirs, &theirsHeld))
        return handheld;
    bool anyLost = false;
    for (std::size_t i = 0; i < mine.size() && !anyLost; ++i)
        anyLost = Lost(mine, mineHeld, i);
    if (!anyLost)
        return handheld;
    std::size_t prefix = 0;
    while (prefix < mineHeld.size() && prefix < theirsHeld.size() && mineHeld[prefix] == theirsHeld[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < mineHeld.size() - prefix && suffix < theirsHeld.size() - prefix &&
           mineHeld[mineHeld.size() - 1 - suffix] == theirsHeld[theirsHeld.size() - 1 - suffix])
        ++suffix;
    std::string restored;
    for (std::size_t i = 0; i < prefix; ++i)
        restored += mine[i];
    for (std::size_t i = prefix; i < theirs.size() - suffix; ++i)
        restored += theirs[i];
    for (std::size_t i = mine.size() - suffix; i < mine.size(); ++i)
        restored += mine[i];
    return restored;
}

std::string Trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::vector<std::string> Elements(const char* list)
{
    std::vector<std::string> elements;
    const std::string text(list);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        elements.push_back(Trimmed(text.substr(at, comma - at)));
        at = comma + 1;
    }
    return elements;
}

// The handheld's list with each name that reads as one of the desktop's names taken as the
// desktop writes it. False when a name the handheld holds with "?" is none of the desktop's, or
// stands for several the handheld shows alike of which the user kept only some: who the user
// meant cannot be told.
bool RestoreList(const char* desktop, const char* handheld, std::string* restored)
{
    // The desktop's names by what the handheld shows of them, in list order.
    std::map<std::string, std::vector<std::string>> byHeld;
    bool anyLost = false;
    for (const std::string& name : Elements(desktop)) {
        bool replaced = false;
        const std::string held = PlatformToHandheld(name.data(), name.size(), &replaced);
        anyLost = anyLost || replaced;
        byHeld[held].push_back(name);
    }
    *restored = handheld;
    if (!anyLost)
        return true;
    const std::vector<std::string> names = Elements(handheld);
    std::map<std::string, std::size_t> kept;
    for (const std::string& name : names)
        ++kept[PlatformToHandheld(name.data(), name.size())];
    std::map<std::string, std::size_t> taken;
    std::string result;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string held = PlatformToHandheld(names[i].data(), names[i].size());
        const auto found = byHeld.find(held);
        std::string name = names[i];
        if (found != byHeld.end()) {
            const std::vector<std::string>& candidates = found->second;
            bool alike = true;
            for (const std::string& candidate : candidates)
                alike = alike && candidate == candidates.front();
            if (alike)
                name = candidates.front();
            else if (kept[held] == candidates.size())
                name = candidates[taken[held]++];
            else
                return false;
        } else if (held.find('?') != std::string::npos) {
            return false;
        }
        if (i > 0)
            result += ",";
        result += name;
    }
    *restored = result;
    return true;
}

}  // namespace

std::uint32_t RestoreLostCharacters(CBriscaMailRecord* handheld, const CBriscaMailRecord* desktop, std::uint32_t fields)
{
    std::uint32_t unknown = 0;
    const struct {
        std::uint32_t bit;
        char* CBriscaMailRecord::*text;
        bool list;
    } texts[] = {{FIELD_SUBJECT, &CBriscaMailRecord::m_Subject, false},
                 {FIELD_TO, &CBriscaMailRecord::m_To, true},
                 {FIELD_CC, &CBriscaMailRecord::m_Cc, true},
                 {FIELD_BCC, &CBriscaMailRecord::m_Bcc, true},
                 {FIELD_BODY, &CBriscaMailRecord::m_Body, false}};
    for (const auto& t : texts) {
        const char* mine = desktop->*t.text;
        char** theirs = &(handheld->*t.text);
        if (!(fields & t.bit) || !(desktop->m_LossyMask & t.bit) || !mine || !*theirs)
            continue;
        std::string restored;
        if (t.list) {
            if (!RestoreList(mine, *theirs, &restored)) {
                unknown |= t.bit;
                continue;
            }
        } else {
            restored = RestoreText(mine, *theirs);
        }
        if (restored != *theirs)
            handheld->SetText(theirs, restored.c_str());
    }
    return unknown;
}
