// The plain-text filter: a UTF-8 text file becomes one paragraph of one text run per line (a
// "\n" ends a line, with the "\r"s right before it); exporting writes the text of the runs with
// a line end ("\n") at every mark between two paragraphs, at every line break and for every "\r"
// or "\r\n" in a run. A file that is not UTF-8 text, or holds a NUL byte, is refused and named
// with the cause.
#include "exchange.h"

extern "C" __attribute__((visibility("default"))) DWORD FilterEntry(void* block, WORD, WORD, const char*,
                                                                    const char* file) try {
    if (!block || !file) return ERR_BAD_PARAM;
    const std::string exchange = filter::exchangeName(block);
    std::string bytes;
    if (!filter::isImport(block)) {
        if (!filter::readFile(exchange, &bytes)) return ERR_IO;
        std::vector<filter::Record> records;
        if (!filter::readRecords(bytes, &records)) return ERR_CORRUPT;
        std::string text;
        filter::Paragraphs paragraphs;
        for (const filter::Record& r : records) {
            if (r.signature == filter::kRunSignature) {
                std::string run = filter::withLineFeeds(filter::runText(r));
                std::replace(run.begin(), run.end(), '\0', '\n');
                text += run;
            }
            if (paragraphs.ends(r)) text += "\n";
        }
        return filter::writeFile(file, text) ? NOERROR : filter::fileFailure(ERR_IO, file);
    }
    if (!filter::readFile(file, &bytes)) return filter::fileFailure(ERR_NOEXIST, file);
    if (const char* cause = filter::notText(bytes)) return filter::fileFailure(ERR_NOT_SUPPORTED, file, cause);
    const DWORD font = filter::importFontID(block);
    filter::Writer out(exchange);
    size_t from = 0;
    while (from < bytes.size()) {
        size_t end = bytes.find('\n', from);
        const bool last = end == std::string::npos;
        if (last) end = bytes.size();
        std::string line = bytes.substr(from, end - from);
        // A line end takes the carriage returns right before it, as text set into rich text does;
        // a "\r" that no line feed follows is text.
        while (!last && !line.empty() && line.back() == '\r') line.pop_back();
        out.run(font, line);
        if (!last) out.mark();
        from = end + 1;
    }
    return out.finish() ? NOERROR : ERR_IO;
} catch (...) {
    return ERR_MEMORY;  // no exception goes back to the caller
}
