// wyhtmltext: imports HTML pages through the HTML filter into rich texts and prints the text of
// each, exported whole through the text filter (one line per paragraph and line break). With more
// than one page the texts are separated by a NUL byte, so that a script can take them apart. A
// page that cannot be imported or exported is named with its message on standard error, and the
// exit status is 1.
//   wyhtmltext [--filters FOLDER] PAGE...
#include "toolargs.h"
#include "wyapi20.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef WY_FILTER_DIR
#error "WY_FILTER_DIR: the folder of the filter libraries (the build defines it)"
#endif

namespace {

const char kUsage[] =
    "usage: wyhtmltext [--filters FOLDER] PAGE...\n"
    "Imports each HTML page through the HTML filter and prints its text; texts of several pages\n"
    "are separated by a NUL byte. FOLDER holds the filter libraries (default: this build's).\n";

std::string message(unsigned long status) {
    char buffer[512];
    WYGetErrorMessageText(status, buffer, sizeof buffer);
    return buffer;
}

// The page's whole text, exported to the file `through`; false with the message when a step
// fails. A page without text has no position to export from: its text is empty.
bool pageText(const std::string& page, const std::string& through, std::string* all, std::string* failure) {
    all->clear();
    WYRichText body;
    WYRTCursor start, end;
    unsigned long status = body.Import(WYString(page.c_str()), nullptr, WYString("html"));
    if (!WYIsError(status)) status = body.GetCursor(&start);
    if (status == WYWARN_NOT_FOUND) return true;
    if (!WYIsError(status)) status = body.GetEndCursor(&end);
    if (!WYIsError(status)) status = body.Export(WYString(through.c_str()), start, end, WYString("txt"));
    if (WYIsError(status)) {
        *failure = message(status);
        return false;
    }
    std::ifstream in(through, std::ios::binary);
    all->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolargs::helpAsked(argc, argv)) return toolargs::help(kUsage);
    std::string filters = WY_FILTER_DIR;
    std::vector<std::string> pages;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--filters") {
            if (i + 1 == argc) return toolargs::wrong("wyhtmltext", "--filters needs a value", kUsage);
            filters = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return toolargs::wrong("wyhtmltext", "unknown option " + arg, kUsage);
        } else {
            pages.push_back(std::filesystem::absolute(arg).string());
        }
    }
    if (pages.empty()) return toolargs::wrong("wyhtmltext", "no page given", kUsage);

    // A session over a configuration of its own in a temporary folder, removed at the end.
    std::string pattern = (std::filesystem::temp_directory_path() / "wyhtmltext.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("wyhtmltext: temporary folder");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "data");
    const std::string ini = (folder / "PENDREL.INI").string();
    std::ofstream(ini) << "[Pendrel]\nDirectory=data\nUserName=Reader\nFilterDirectory="
                       << std::filesystem::absolute(filters).string()
                       << "\nEDITIMP1=HTML,HTML,wyfilter_html.so,,.HTML,\nEDITEXP1=Text,Text,wyfilter_text.so,,.TXT,\n";
    int result = 0;
    {
        WYPendrelSession session;
        const unsigned long started = session.Init(ini.c_str());
        if (WYIsError(started)) {
            std::fprintf(stderr, "wyhtmltext: the session did not start: %s\n", message(started).c_str());
            result = 1;
        } else {
            for (size_t i = 0; i < pages.size(); ++i) {
                std::string all, failure;
                if (!pageText(pages[i], (folder / "page.txt").string(), &all, &failure)) {
                    std::fprintf(stderr, "wyhtmltext: %s: %s\n", pages[i].c_str(), failure.c_str());
                    result = 1;
                }
                if (i) std::fputc('\0', stdout);
                std::fwrite(all.data(), 1, all.size(), stdout);
            }
            session.Term(0);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
