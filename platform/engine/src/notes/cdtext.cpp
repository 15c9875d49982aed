// The plain text of a composite value: its text runs, one line per paragraph, as the item
// conversion, agents' searches and the full-text index read rich text.
#include "cdrecords.h"
#include "encoding.h"
#include "npendrel.h"

#include <string>

namespace eng {
namespace {

constexpr WORD kTextRun = 0xFF85;
constexpr BYTE kParagraph = 0x81;

// Breaks a line of text at every width characters with the delimiter.
void appendLine(std::string* out, const std::string& line, const std::string& delimiter, WORD width) {
    if (width == 0 || delimiter.empty() || line.size() <= width) {
        out->append(line);
        return;
    }
    for (size_t at = 0; at < line.size(); at += width) {
        if (at) out->append(delimiter);
        out->append(line, at, width);
    }
}

}  // namespace

// The text runs of a composite value (type word first), one line per paragraph.
STATUS compositePlainText(const uint8_t* value, DWORD length, const std::string& delimiter, WORD width, bool strip,
                          std::string* text) {
    if (length < 2 || readWord(value) != TYPE_COMPOSITE) return ERR_BAD_PARAM;
    // The last record may lack its pad byte.
    std::string records(reinterpret_cast<const char*>(value) + 2, length - 2);
    if (records.size() % 2) records.push_back('\0');
    const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
    std::string line;
    // A paragraph mark before any text run opens the first paragraph; every later one ends a
    // paragraph (rich text made by the library starts with its first run, an import with a mark).
    bool begun = false;
    for (size_t at = 0; at < records.size();) {
        const size_t size = recordLength(bytes, records.size(), at);
        if (size == 0) return ERR_CORRUPT;
        if (bytes[at] == kParagraph && bytes[at + 1] != 0 && bytes[at + 1] != 0xFF) {
            if (begun) {
                appendLine(text, line, delimiter, width);
                text->append(delimiter);
                line.clear();
            }
            begun = true;
        } else if (readWord(bytes + at) == kTextRun && size >= 8) {
            begun = true;
            const size_t declared = readWord(bytes + at + 2);
            if (declared < 8 || declared > size) return ERR_CORRUPT;
            line.append(reinterpret_cast<const char*>(bytes) + at + 8, declared - 8);
        }
        at += size;
    }
    appendLine(text, line, delimiter, width);
    if (strip) {
        while (!text->empty() && (text->back() == ' ' || text->back() == '\0')) text->pop_back();
        while (!delimiter.empty() && text->size() >= delimiter.size() &&
               text->compare(text->size() - delimiter.size(), delimiter.size(), delimiter) == 0)
            text->erase(text->size() - delimiter.size());
    }
    return NOERROR;
}

}  // namespace eng
