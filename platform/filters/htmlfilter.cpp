// The HTML filter, for a small subset: paragraphs (<p>, <br>), bold (<b>, <strong>), italic
// (<i>, <em>), underline (<u>) and links (<a href="...">) become paragraph marks, the attribute
// bits of the runs' font ids and URL-link hotspots; the entities &amp; &lt; &gt; &quot; are
// read and written. Other tags are dropped, their text kept.
#include "exchange.h"

#include <cctype>

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string unescape(const std::string& text) {
    static const std::pair<const char*, char> kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool done = false;
        for (const auto& e : kEntities) {
            const size_t n = std::strlen(e.first);
            if (text.compare(i, n, e.first) == 0) {
                out += e.second;
                i += n;
                done = true;
                break;
            }
        }
        if (!done) out += text[i++];
    }
    return out;
}

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// The href of an <a ...> tag (empty when none).
std::string hrefOf(const std::string& tag) {
    const size_t at = lower(tag).find("href=\"");
    if (at == std::string::npos) return std::string();
    const size_t end = tag.find('"', at + 6);
    return end == std::string::npos ? std::string() : unescape(tag.substr(at + 6, end - at - 6));
}

DWORD importHTML(void* block, const char* file) {
    std::string bytes;
    if (!filter::readFile(file, &bytes)) return ERR_NOEXIST;
    if (!filter::isText(bytes)) return ERR_NOT_SUPPORTED;
    const DWORD base = filter::importFontID(block);
    DWORD attributes = 0;
    bool started = false, inLink = false;
    std::string text;
    filter::Writer out;
    const auto flush = [&] {
        if (!text.empty()) out.run(base | attributes, unescape(text));
        text.clear();
    };
    const auto paragraph = [&] {
        flush();
        if (started) out.mark();
        started = true;
    };
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] != '<') {
            const char c = bytes[i++];
            text += (c == '\n' || c == '\r') ? ' ' : c;
            continue;
        }
        const size_t end = bytes.find('>', i);
        if (end == std::string::npos) return ERR_CORRUPT;
        const std::string tag = bytes.substr(i + 1, end - i - 1);
        i = end + 1;
        const bool closing = !tag.empty() && tag[0] == '/';
        std::string name = lower(tag.substr(closing ? 1 : 0));
        name = name.substr(0, name.find_first_of(" \t/"));
        DWORD bit = name == "b" || name == "strong" ? filter::kBold
                    : name == "i" || name == "em"   ? filter::kItalic
                    : name == "u"                   ? filter::kUnderline
                                                    : 0;
        if (bit) {
            flush();
            attributes = closing ? attributes & ~bit : attributes | bit;
        } else if (name == "p" && !closing) {
            paragraph();
        } else if (name == "br") {
            flush();
            out.mark();
        } else if (name == "a" && !closing) {
            flush();
            out.urlBegin(hrefOf(tag));
            inLink = true;
        } else if (name == "a" && closing && inLink) {
            flush();
            out.urlEnd();
            inLink = false;
        }
    }
    flush();
    if (inLink) out.urlEnd();
    return filter::writeFile(filter::exchangeName(block), out.bytes()) ? NOERROR : ERR_IO;
}

DWORD exportHTML(void* block, const char* file) {
    std::string bytes;
    if (!filter::readFile(filter::exchangeName(block), &bytes)) return ERR_IO;
    std::vector<filter::Record> records;
    if (!filter::readRecords(bytes, &records)) return ERR_CORRUPT;
    std::string html = "<p>";
    bool inLink = false;
    for (const filter::Record& r : records) {
        if (r.signature == filter::kRunSignature) {
            const DWORD font = filter::runFontID(r);
            std::string text = escape(filter::runText(r).c_str());
            if (font & filter::kUnderline) text = "<u>" + text + "</u>";
            if (font & filter::kItalic) text = "<i>" + text + "</i>";
            if (font & filter::kBold) text = "<b>" + text + "</b>";
            html += text;
        } else if (r.signature == filter::kMark) {
            if (inLink) html += "</a>";
            inLink = false;
            html += "</p>\n<p>";
        } else if (r.signature == filter::kHotspotBegin && r.body.size() >= 8) {
            WORD type = 0;
            DWORD flags = 0;
            std::memcpy(&type, r.body.data(), 2);
            std::memcpy(&flags, r.body.data() + 2, 4);
            if (type == filter::kURLHotspotType && (flags & filter::kURLHotspotFlags)) {
                html += "<a href=\"" + escape(r.body.substr(8).c_str()) + "\">";
                inLink = true;
            }
        } else if (r.signature == filter::kHotspotEnd && inLink) {
            html += "</a>";
            inLink = false;
        }
    }
    html += "</p>\n";
    return filter::writeFile(file, html) ? NOERROR : ERR_IO;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD FilterEntry(void* block, WORD, WORD, const char*,
                                                                    const char* file) {
    if (!block || !file) return ERR_BAD_PARAM;
    return filter::isImport(block) ? importHTML(block, file) : exportHTML(block, file);
}
