// The HTML filter from outside: any file is imported or refused as unreadable; what imports is an
// exchange file of sound records whose link addresses fit their 16-bit record lengths and whose
// text is clean UTF-8; it exports to a UTF-8 document that declares so, and after one such round
// (which may collapse white space that <pre> kept) export and import give the same records again.
//
// Input: the bytes of an HTML file; or the byte 0x01, a byte d and the bytes of an HTML file whose
// first link address (href="...") is stretched with "a"s to 16 bytes below the longest address a
// link record holds plus d % 32: the edge of that length without inputs of 64 KB, which would
// make every mutation copy them and the target run a tenth as fast.
#include "support.h"
#include "npendrel_filter.h"

#include "exchange.h"

#include <cstdlib>
#include <string>

extern "C" DWORD FilterEntry(void* block, WORD, WORD, const char*, const char* file);

namespace {

// The files' folder: in memory under fuzz/run, where each import and export, which write their
// files again, would otherwise wait for the disk.
const std::string& folder() {
    static const std::string path = fuzz::scratchFolder("html");
    return path;
}

// Runs the filter in one direction; the import block carries the font id of new text.
DWORD run(bool import, const std::string& exchange, const std::string& file) {
    unsigned char block[108] = {};
    std::memcpy(block, exchange.c_str(), exchange.size() + 1);
    const DWORD font = 0x0A000001;
    if (import) std::memcpy(block + 100, &font, sizeof font);
    return FilterEntry(block, 3, 0, "", file.c_str());
}

std::string importOf(const std::string& file, const std::string& exchange) {
    const DWORD status = run(true, exchange, file);
    if (status == ERR_NOT_SUPPORTED) return std::string();
    FUZZ_CHECK(status == NOERROR, "a text file imports");
    return fuzz::readFile(exchange);
}

// The page an input stands for.
std::string pageOf(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (size < 2 || data[0] != 0x01) return input;
    std::string page = input.substr(2);
    const size_t length = filter::kMaxURL - 16 + data[1] % 32;
    const size_t href = page.find("href=\"");
    const size_t end = href == std::string::npos ? href : page.find('"', href + 6);
    if (end != std::string::npos && end - (href + 6) < length) page.insert(end, length - (end - (href + 6)), 'a');
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = folder() + "/in.html", exchange = folder() + "/DEFAULT.CD", out = folder() + "/out.html";
    if (!fuzz::writeFile(in, pageOf(data, size))) fuzz::fail("write the file");
    const std::string records = importOf(in, exchange);
    if (records.empty()) return 0;
    std::vector<filter::Record> parsed;
    FUZZ_CHECK(filter::readRecords(records, &parsed), "the exchange file holds sound records");
    for (const filter::Record& r : parsed) {
        std::string url;
        if (filter::urlOf(r, &url)) FUZZ_CHECK(url.size() <= filter::kMaxURL, "a link's address fits its record");
        if (r.signature == filter::kRunSignature) {
            std::string text = filter::runText(r);
            for (char& c : text)
                if (c == '\0') c = '\n';  // a line break
            FUZZ_CHECK(!filter::notText(text), "a run's text is UTF-8");
        }
    }
    std::string rounds[3] = {records};
    for (int i = 1; i < 3; ++i) {
        FUZZ_CHECK(run(false, exchange, out) == NOERROR, "what imports exports");
        const std::string html = fuzz::readFile(out);
        FUZZ_CHECK(!filter::notText(html) && html.find("<meta charset=\"utf-8\">") != std::string::npos,
                   "the export is UTF-8 and says so");
        rounds[i] = importOf(out, exchange);
    }
    FUZZ_CHECK(rounds[2] == rounds[1], "an exported document imports back to the records it was written from");
    return 0;
}
