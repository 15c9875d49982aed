// The desktop's characters given back to a handheld version: where the handheld holds a desktop
// text with "?" for characters its set lacks, each "?" that stands for one of them takes it again,
// so that no "?" of the handheld's becomes the desktop's text; a text or list where that cannot
// be told is named, and the caller keeps the desktop's.
#include "mailrecord.h"

#include "handheldtext.h"
#include "textalignment.h"

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The handheld's text with the desktop's characters for the "?" it holds in their place, by the
// alignment of the two texts (textalignment.h); false when which "?" stands for which character
// cannot be told. A text with no character the handheld lacks is the handheld's as it stands.
bool RestoreText(const char* desktop, const char* handheld, std::string* restored)
{
    *restored = handheld;
    const std::vector<std::string> mine = PlatformCharacters(desktop);
    const std::string held = PlatformToHandheld(desktop, std::strlen(desktop));
    // The handheld's set holds each character in one byte.
    if (held.size() != mine.size())
        return false;
    std::vector<bool> lost(mine.size());
    bool anyLost = false;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        lost[i] = held[i] == '?' && mine[i] != "?";
        anyLost = anyLost || lost[i];
    }
    return !anyLost || AlignLostCharacters(mine, lost, PlatformCharacters(handheld), restored);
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
        if (!(fields & t.bit) || (handheld->m_RestoredMask & t.bit))
            continue;
        // Once a field: a text given back holds the desktop's characters, no "?" to align.
        handheld->m_RestoredMask |= t.bit;
        const char* mine = desktop->*t.text;
        char** theirs = &(handheld->*t.text);
        if (!(desktop->m_LossyMask & t.bit) || !mine || !*theirs)
            continue;
        std::string restored;
        if (!(t.list ? RestoreList(mine, *theirs, &restored) : RestoreText(mine, *theirs, &restored))) {
            handheld->m_UntoldMask |= t.bit;
            continue;
        }
        if (restored != *theirs)
            handheld->SetText(theirs, restored.c_str());
    }
    return handheld->m_UntoldMask & fields;
}
