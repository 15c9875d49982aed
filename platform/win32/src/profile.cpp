// Profile (ini) files read and written whole through the engine's file seam.
#include "win32profile.h"

#include "files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Reads and changes ini files by loading the whole file into a list of lines on each call, with
// nothing cached in between. Reads pass through lookup, which joins readLines and findEntry; the
// integer form then parses the text it gets. A write edits the same list and puts the whole file
// back, so lines it does not touch, comments included, keep their text and order. Section and key
// names match without regard to letter case.
std::string localName(LPCSTR fileName)
{
    std::string path = fileName ? fileName : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool readLines(const std::string& path, std::vector<std::string>* lines)
{
    lines->clear();
    if (path.empty())
        return false;
    eng::fs::File file;
    if (file.open(path, O_RDONLY | O_CLOEXEC))
        return false;
    std::string text;
    char buffer[8192];
    std::uint64_t offset = 0;
    for (;;) {
        size_t got = 0;
        if (file.readAt(buffer, sizeof buffer, offset, &got))
            return false;
        text.append(buffer, got);
        offset += got;
        // A short read is taken as the end of the file: 10000 bytes arrive as 8192 and 1808. A
        // file of exactly 8192 bytes takes a second read, which gets 0.
        if (got < sizeof buffer)
            break;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Keeps a last line that has no line break; a final line break adds no empty line.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Lets CR LF files match like LF ones. A later write puts the lines back with LF alone.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
        start = end + 1;
    }
    return true;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isSection(const std::string& line, LPCSTR section)
{
    const std::string t = trimmed(line);
    // The size check keeps a lone "[" from reaching substr with a wrapped length. Blanks inside
    // the brackets count as part of the name, so "[ A ]" does not match "A".
    return t.size() >= 2 && t.front() == '[' && t.back() == ']' &&
           strcasecmp(t.substr(1, t.size() - 2).c_str(), section) == 0;
}

bool isAnySection(const std::string& line)
{
    // Looser than isSection: a line such as "[abc" with no closing bracket still ends the section
    // before it.
    const std::string t = trimmed(line);
    return !t.empty() && t.front() == '[';
}

// The index of the key's line in the section, -1 when missing; `sectionLine` the section's.
long findEntry(const std::vector<std::string>& lines, LPCSTR section, LPCSTR key, long* sectionLine)
{
    *sectionLine = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Until the section is found only headers matter. Its line stays reported even if the key
        // is missing, which tells the writer where to insert.
        if (*sectionLine < 0) {
            if (isSection(lines[i], section))
                *sectionLine = static_cast<long>(i);
            continue;
        }
        // Stops at the next header, so a second section of the same name further down is not
        // searched.
        if (isAnySection(lines[i]))
            break;
        const std::size_t equals = lines[i].find('=');
        // Only the part before the first '=' is the key. For ";key=1" that is ";key", so an entry
        // commented out this way does not match "key".
        if (equals != std::string::npos && strcasecmp(trimmed(lines[i].substr(0, equals)).c_str(), key) == 0)
            return static_cast<long>(i);
    }
    return -1;
}

// Returns false for a null name, an unreadable file or a missing key alike, and leaves the value
// untouched so callers can fall back to their default. An entry "a = b=c" gives "b=c".
bool lookup(LPCSTR section, LPCSTR key, LPCSTR fileName, std::string* value)
{
    if (!section || !key)
        return false;
    std::vector<std::string> lines;
    if (!readLines(localName(fileName), &lines))
        return false;
    long sectionLine = -1;
    const long line = findEntry(lines, section, key, &sectionLine);
    if (line < 0)
        return false;
    const std::string& text = lines[static_cast<std::size_t>(line)];
    *value = trimmed(text.substr(text.find('=') + 1));
    return true;
}

} // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    std::string value;
    if (!lookup(section, key, fileName, &value))
        value = defaultValue ? defaultValue : "";
    // One byte is kept for the terminator; size is at least 1 here, so the subtraction cannot
    // wrap. The returned length leaves the terminator out.
    const std::size_t length = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    std::string value;
    if (!lookup(section, key, fileName, &value))
        return static_cast<UINT>(defaultValue);
    // The default covers only a missing entry: "12abc" gives 12 and "abc" gives 0. A negative
    // number wraps in the unsigned result, and casting back to INT restores it.
    return static_cast<UINT>(std::strtol(value.c_str(), nullptr, 10));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !key)
        return 0;
    // A line break would end the entry early and could start a section of its own.
    for (LPCSTR text : {section, key, value})
        if (text && std::strpbrk(text, "\r\n")) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    const std::string path = localName(fileName);
    std::vector<std::string> lines;
    readLines(path, &lines);
    long sectionLine = -1;
    const long line = findEntry(lines, section, key, &sectionLine);
    const std::string entry = std::string(key) + "=" + (value ? value : "");
    // A null value means delete, while an empty string is stored as "key=". Deleting a key that is
    // not there changes no entry.
    if (line >= 0) {
        if (value)
            lines[static_cast<std::size_t>(line)] = entry;
        else
            lines.erase(lines.begin() + line);
    } else if (value) {
        // A missing section is added at the end of the file, and its line is noted so that the
        // insertion below works for both cases.
        if (sectionLine < 0) {
            lines.push_back(std::string("[") + section + "]");
            sectionLine = static_cast<long>(lines.size() - 1);
        }
        // New entries go directly under the header, ahead of the older ones: with the header at
        // index 4 the entry lands at 5.
        lines.insert(lines.begin() + sectionLine + 1, entry);
    }
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return eng::fs::writeWhole(path, text.data(), text.size(), 0600, eng::fs::Place::Replace) == 0;
}

BOOL DeleteFile(LPCSTR fileName)
{
    const std::string path = localName(fileName);
    return !path.empty() && eng::fs::remove(path) == 0;
}
