// Rich-text editing on the item of the rich-text benchmark (about 1 MiB, 10,000 paragraphs):
// extracting the whole plain text (read in pieces of at most 0xFFFE bytes, each resumed at its
// text-end cursor), finding 1,000 occurrences of a word, and inserting 1,000 words at scattered
// cursors, deleting 1,000 ranges at scattered cursors; each beside the time that parsing the
// item takes. Targets: the extraction at most 2 times the parse; one insertion or deletion costs
// in proportion to the paragraph it touches, not to the item: the time per edit in an item of
// about 1 MiB at most 2 times the same in one of about 100 KiB. Each figure and its baseline are
// measured in rounds that take the two in turn (processor time, freshly parsed items each
// round), and each target is judged on the median of the rounds' ratios. Links: a body built
// line by line through the public calls with a URL link over the last word of every 100th line
// (as a program writes a report with links); building one of ten times the lines costs at most
// 12 times as much, each link costing what it touches, not the body before it.
//
// Usage: bench_richtext_edit [paragraphs]   (default 10000; the small item has a tenth of them)
#include "bench_support.h"
#include "richtext_workload.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace rtbench;

struct Item {
    std::vector<std::string> values;
    std::size_t bytes = 0;
    MEMHANDLE first = NULLHANDLE;
    WYRichText text;
    WYRichTextBody* body = nullptr;
    double parse = 0;

    explicit Item(int paragraphs) {
        unsigned long runs = 0;
        values = rt::segments(workload(paragraphs, &runs));
        for (const std::string& value : values) bytes += value.size();
    }
    ~Item() { drop(); }
    void drop() {
        text = WYRichText();
        body = nullptr;
        if (first) EngMemFree(first);
        first = NULLHANDLE;
    }
    // A freshly parsed rich text; the parse's processor time.
    double load() {
        drop();
        body = richTextOf(values, &first);
        text = WYRichText(body);
        parse = bench::cpuTimeOf([&] { check("Load", body->Load(0, nullptr, nullptr)); });
        return parse;
    }
    WYRTContainer top() const {
        WYRTContainer t;
        check("GetTopContainer", body->GetTopContainer(&t));
        return t;
    }
};

// The whole plain text, piece by piece; its byte count.
std::size_t extract(Item& item) {
    WYRTContainer top = item.top();
    WYRTCursor from;
    WYRTCursor end;
    check("GetCursor", top.GetCursor(&from));
    check("GetEndCursor", top.GetEndCursor(&end));
    std::size_t total = 0;
    for (;;) {
        WYRTCursor cut(from);
        item.body->RegisterTextEndCursor(&cut);
        WYString piece;
        const unsigned long status = top.GetText(from, end, &piece);
        item.body->RegisterTextEndCursor(nullptr);
        total += piece.GetBufLength();
        if (status == 0) return total;
        if (status != WYWARN_RT_TEXT_64K) fail("GetText", status);
        if (cut == from) fail("GetText (no progress)", status);
        from = cut;
    }
}

// count cursors spread over the runs of the item, each two positions into its run.
std::vector<WYRTCursor> spreadCursors(Item& item, int count) {
    WYRTContainer top = item.top();
    WYRTCursor c;
    check("GetCursor", top.GetCursor(&c));
    std::vector<WYRTCursor> all;
    unsigned long status = c.GotoFirst(WYRTTYPE_STYLIZED_TEXT);
    while (status == 0) {
        all.push_back(c);
        status = c.GotoNext(WYRTTYPE_STYLIZED_TEXT);
    }
    std::vector<WYRTCursor> cursors;
    const std::size_t step = std::max<std::size_t>(1, all.size() / static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < all.size() && cursors.size() < static_cast<std::size_t>(count); i += step) {
        WYRTCursor at(all[i]);
        at += 2;
        cursors.push_back(at);
    }
    return cursors;
}

// Seconds per insertion of a word at each of count cursors spread over the item.
double insertWords(Item& item, int count) {
    WYRTContainer top = item.top();
    std::vector<WYRTCursor> cursors = spreadCursors(item, count);
    const WYString word("word ");
    return bench::cpuTimeOf([&] {
               for (WYRTCursor& at : cursors) check("Insert", top.Insert(word, &at, FALSE));
           }) /
           static_cast<double>(cursors.size());
}

// Seconds per deletion of two characters at each of count cursors spread over the item.
double deleteRanges(Item& item, int count) {
    WYRTContainer top = item.top();
    std::vector<WYRTCursor> cursors = spreadCursors(item, count);
    return bench::cpuTimeOf([&] {
               for (WYRTCursor& at : cursors) check("Delete", top.Delete(&at, 2UL));
           }) /
           static_cast<double>(cursors.size());
}

// Seconds for the first count occurrences of the word, found one after the other.
double findWord(Item& item, const char* word, int count, int* found) {
    WYRTContainer top = item.top();
    WYRTCursor c;
    check("GetCursor", top.GetCursor(&c));
    *found = 0;
    return bench::cpuTimeOf([&] {
        unsigned long status = c.GotoFirst(WYString(word));
        while (status == 0 && ++*found < count) status = c.GotoNext(WYString(word));
        if (status && status != WYWARN_NOT_FOUND) fail("GotoNext", status);
    });
}

// Seconds to build a body of the lines through Append, with a URL link over the last word of
// every 100th line.
double buildWithLinks(int lines) {
    return bench::cpuTimeOf([&] {
        WYRichText body;
        const WYString url("https://example.com/report");
        for (int i = 0; i < lines; ++i) {
            const std::string line = (i ? "\n" : "") + std::string("Line ") + std::to_string(i) +
                                     " of the report, with a few words more";
            check("Append", body.Append(WYString(line.c_str()), 1));
            if (i % 100 != 99) continue;
            WYRTCursor start, end;
            check("GetEndCursor", body.GetEndCursor(&end));
            start = end;
            start -= 4;
            check("CreateURLLink", body.CreateURLLink(url, &start, &end, nullptr));
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int paragraphs = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (paragraphs < 10) {
        std::fprintf(stderr, "usage: %s [paragraphs (at least 10)]\n", argv[0]);
        return 2;
    }
    const std::string dir = bench::makeTempFolder("wybench-rtedit");
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    auto* session = new WYPendrelSession;
    check("WYPendrelSession::Init", session->Init((dir + "/PENDREL.INI").c_str()));
    bool met = true;
    {
        // Rounds that take each figure and its baseline in turn, on freshly parsed items: the
        // extraction beside the parse of the item, the edits of the large item beside the same
        // edits of the small one. Processor time.
        constexpr int kRounds = 5;
        Item big(paragraphs), small(paragraphs / 10);
        bench::Rounds extraction, insertion, deletion, linking;
        std::vector<double> searches;
        std::size_t textBytes = 0;
        int found = 0;
        for (int round = 0; round < kRounds; ++round) {
            const double parse = big.load();
            extraction.add(bench::cpuTimeOf([&] { textBytes = extract(big); }), parse);
            searches.push_back(findWord(big, "bold", 1000, &found));
            const double insertBig = insertWords(big, 1000);
            const double deleteBig = deleteRanges(big, 1000);
            small.load();
            insertion.add(insertBig, insertWords(small, 1000));
            deletion.add(deleteBig, deleteRanges(small, 1000));
            linking.add(buildWithLinks(paragraphs), buildWithLinks(paragraphs / 10));
        }
        std::printf("item: %zu bytes, %d paragraphs; the small item %zu bytes; processor time, medians of %d rounds\n",
                    big.bytes, paragraphs, small.bytes, kRounds);
        std::printf("  find %d occurrences of a word: %.3f ms (no target)\n", found, bench::median(searches) * 1e3);
        std::printf("targets:\n");
        char what[96];
        std::snprintf(what, sizeof what, "extract the plain text (%zu bytes)", textBytes);
        met &= bench::reportTarget(what, "the parse of the item", extraction, 2);
        // Ten times the item; an edit that does not depend on the item's size stays near 1.
        met &= bench::reportTarget("insert a word, per word, in the large item",
                                   "the same in the item ten times smaller", insertion, 2, 1e6, "us");
        met &= bench::reportTarget("delete two characters, per range, in the large item",
                                   "the same in the item ten times smaller", deletion, 2, 1e6, "us");
        char built[128];
        std::snprintf(built, sizeof built, "build a body of %d lines with a URL link every 100 lines", paragraphs);
        char builtSmall[96];
        std::snprintf(builtSmall, sizeof builtSmall, "the same with %d lines", paragraphs / 10);
        // Linear cost gives 10 times; the target leaves room for the larger body's memory.
        met &= bench::reportTarget(built, builtSmall, linking, 12);
    }
    session->Term(0);
    delete session;
    std::filesystem::remove_all(dir);
    return met ? 0 : 1;
}
