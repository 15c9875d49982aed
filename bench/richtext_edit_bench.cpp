// Rich-text editing on the item of the rich-text benchmark (about 1 MiB, 10,000 paragraphs):
// extracting the whole plain text (read in pieces of at most 0xFFFE bytes, each resumed at its
// text-end cursor), finding 1,000 occurrences of a word, and inserting 1,000 words at scattered
// cursors; each beside the time that parsing the item takes. Targets: the extraction at most 2
// times the parse; one insertion costs in proportion to the paragraph it touches, not to the
// item, shown by the time per insertion in an item of about 100 KiB and one of about 1 MiB.
//
// Usage: bench_richtext_edit [paragraphs]   (default 10000; the small item has a tenth of them)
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
    // A freshly parsed rich text; the parse time is the fastest of the rounds.
    void load(int rounds) {
        parse = fastest(
            rounds,
            [&] {
                drop();
                body = richTextOf(values, &first);
                text = WYRichText(body);
            },
            [&] { check("Load", body->Load(0, nullptr, nullptr)); });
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

// Seconds per insertion of a word at each of count cursors spread over the item.
double insertWords(Item& item, int count) {
    WYRTContainer top = item.top();
    std::vector<WYRTCursor> cursors;
    WYRTCursor c;
    check("GetCursor", top.GetCursor(&c));
    unsigned long runs = 0;
    std::vector<WYRTCursor> all;
    unsigned long status = c.GotoFirst(WYRTTYPE_STYLIZED_TEXT);
    while (status == 0) {
        all.push_back(c);
        ++runs;
        status = c.GotoNext(WYRTTYPE_STYLIZED_TEXT);
    }
    const std::size_t step = std::max<std::size_t>(1, all.size() / static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < all.size() && cursors.size() < static_cast<std::size_t>(count); i += step) {
        WYRTCursor at(all[i]);
        at += 2;
        cursors.push_back(at);
    }
    all.clear();
    const auto start = Clock::now();
    for (WYRTCursor& at : cursors) check("Insert", top.Insert(WYString("word "), &at, FALSE));
    return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(cursors.size());
}

// Seconds for the first count occurrences of the word, found one after the other.
double findWord(Item& item, const char* word, int count, int* found) {
    WYRTContainer top = item.top();
    WYRTCursor c;
    check("GetCursor", top.GetCursor(&c));
    *found = 0;
    const auto start = Clock::now();
    unsigned long status = c.GotoFirst(WYString(word));
    while (status == 0 && ++*found < count) status = c.GotoNext(WYString(word));
    if (status && status != WYWARN_NOT_FOUND) fail("GotoNext", status);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int paragraphs = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (paragraphs < 10) {
        std::fprintf(stderr, "usage: %s [paragraphs (at least 10)]\n", argv[0]);
        return 2;
    }
    char pattern[] = "/tmp/wybench-rtedit-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    auto* session = new WYPendrelSession;
    check("WYPendrelSession::Init", session->Init((dir + "/PENDREL.INI").c_str()));
    {
        const int rounds = 3;
        Item big(paragraphs);
        big.load(rounds);
        std::printf("item: %zu bytes, %d paragraphs; parse %.3f ms\n", big.bytes, paragraphs, big.parse * 1e3);

        std::size_t textBytes = 0;
        const double extraction = fastest(rounds, [] {}, [&] { textBytes = extract(big); });
        std::printf("extract the plain text (%zu bytes)   %9.3f ms  (%.2f x the parse)\n", textBytes, extraction * 1e3,
                    extraction / big.parse);

        int found = 0;
        const double search = findWord(big, "bold", 1000, &found);
        std::printf("find %d occurrences of a word          %9.3f ms  (%.2f x the parse)\n", found, search * 1e3,
                    search / big.parse);

        const double insertBig = insertWords(big, 1000);
        std::printf("insert 1,000 words, per word           %9.3f us  (1,000 words: %.2f x the parse)\n",
                    insertBig * 1e6, insertBig * 1000 / big.parse);
        std::printf("delete 1,000 ranges                    not measured: range deletion is not built yet\n");

        Item small(paragraphs / 10);
        small.load(rounds);
        const double insertSmall = insertWords(small, 1000);
        std::printf("insert per word, item of %zu bytes     %9.3f us\n", small.bytes, insertSmall * 1e6);
        std::printf("insert per word, item of %zu bytes    %9.3f us\n", big.bytes, insertBig * 1e6);

        const double ratio = extraction / big.parse;
        std::printf("%-52s %6.2f (target <= 2)  %s\n", "extraction, times the parse", ratio, ratio <= 2 ? "met" : "NOT met");
        const double growth = insertBig / insertSmall;
        // Ten times the item; an insertion that does not depend on the item's size stays near 1.
        std::printf("%-52s %6.2f (target <= 2, item 10x larger)  %s\n", "insertion cost, large item over small item",
                    growth, growth <= 2 ? "met" : "NOT met");
    }
    session->Term(0);
    delete session;
    std::filesystem::remove_all(dir);
    return 0;
}
