// Rich text: a composite item of about 1 MiB (10,000 paragraphs of styled text runs, with tables
// and links among them) parsed into the library's object tree, written back unchanged, and every
// text run walked with a cursor; each beside a plain copy of the same bytes into as many new
// engine memory blocks. The targets: parse + write back at most 50 times the plain copy (processor
// time of rounds that take the copy and the parse in turn, the fastest parse and write-back
// against the fastest copy, the median ratio printed beside), and the memory the parsed tree holds
// at most 4 times the item's bytes. Each timed copy, parse and write-back starts from caches the
// program has emptied itself (a walk over a buffer of 64 MiB, twice the shared cache), as a
// program meets an item it has just read from its file: so both sides meet the same caches,
// whatever else the machine runs, and neither is judged on bytes a step before left in a cache.
//
// Usage: bench_richtext [paragraphs]   (default 10000)
#include "bench_support.h"
#include "richtext_workload.h"
#include "wyapi20.h"
#include "rtitems.h"
#include "npendrel.h"


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace rtbench;

namespace {

volatile unsigned g_walked;  // the sum of the walk, kept so that the walk is not left out

// Empties the processor's caches of what the program touched: reads a buffer of 64 MiB (twice
// the cache the cores share here, and far more than a core's own), a byte of every 64-byte
// line, so that what the next timed step touches comes from memory, as an item just read from
// its file does. Reads only: no dirty line is left for the timed step to write back.
void coldCaches() {
    constexpr std::size_t kBytes = std::size_t{64} << 20;
    static const std::vector<unsigned char> buffer(kBytes, 1);
    unsigned sum = 0;
    for (std::size_t i = 0; i < kBytes; i += 64) sum += buffer[i];
    g_walked = sum;
}

}  // namespace

int main(int argc, char** argv) {
    const int paragraphs = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (paragraphs <= 0) {
        std::fprintf(stderr, "usage: %s [paragraphs]\n", argv[0]);
        return 2;
    }
    char pattern[] = "/tmp/wybench-richtext-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    auto* session = new WYPendrelSession;
    check("WYPendrelSession::Init", session->Init((dir + "/PENDREL.INI").c_str()));
    bool allMet = true;
    {
        unsigned long expectedRuns = 0;
        const std::string stream = workload(paragraphs, &expectedRuns);
        const std::vector<std::string> values = rt::segments(stream);
        std::size_t itemBytes = 0;
        for (const std::string& value : values) itemBytes += value.size();
        std::printf("item: %zu bytes in %zu segments, %d paragraphs, %lu text runs\n", itemBytes, values.size(),
                    paragraphs, expectedRuns);

        // Rounds that take the baseline and the figure in turn. The baseline: the same bytes
        // copied into as many new engine memory blocks (the fastest of three copies a round, the
        // blocks freed between them untimed). The figure: a fresh rich text over the segments
        // parsed into objects, then written back unchanged. Every timed copy, parse and
        // write-back starts after the caches were emptied (see coldCaches): the copy of bytes
        // left in a core's cache by the copy before runs at the cache's speed, which no parse
        // of an item read from its file meets, and the parse's tree of about four times the
        // item's bytes (more than a core's own cache) would otherwise be judged on what the
        // other cores leave of the cache they share. A pause between two rounds spreads them
        // over a few seconds, and the target is judged on the fastest of each side.
        constexpr int kRounds = 81;
        constexpr auto kPause = std::chrono::milliseconds(25);
        constexpr int kCopies = 3;
        std::vector<MEMHANDLE> sources, copies;
        for (const std::string& value : values) sources.push_back(memoryOf(value));
        const auto freeCopies = [&] {
            for (MEMHANDLE h : copies) EngMemFree(h);
            copies.clear();
        };
        const auto copyOnce = [&] {
            for (std::size_t i = 0; i < sources.size(); ++i) {
                MEMHANDLE to = NULLHANDLE;
                check("EngMemAlloc", EngMemAlloc(0, static_cast<DWORD>(values[i].size()), &to));
                std::memcpy(EngMemLock(to), EngMemLock(sources[i]), values[i].size());
                EngMemUnlock(sources[i]);
                EngMemUnlock(to);
                copies.push_back(to);
            }
        };

        MEMHANDLE first = NULLHANDLE;
        WYRichText text;
        WYRichTextBody* body = nullptr;
        // The parsed tree's memory (first round): the heap's growth over the parse, plus what the
        // parse took of the memory the library keeps for reuse (in use on the heap before it
        // began): the rich-text chunks and the allocator's room for small blocks.
        std::size_t heldBytes = 0;
        bench::Rounds parseAndWrite;
        std::vector<double> parses, writes;
        coldCaches();  // its buffer made before any heap figure is taken
        for (int round = 0; round < kRounds; ++round) {
            double copy = 1e30;
            for (int k = 0; k < kCopies; ++k) {
                coldCaches();
                copy = std::min(copy, bench::cpuTimeOf(copyOnce));
                freeCopies();
            }

            text = WYRichText();
            if (first) EngMemFree(first);
            body = richTextOf(values, &first);
            text = WYRichText(body);
            const std::size_t heapBefore = static_cast<std::size_t>(bench::heapBytesInUse());
            const std::size_t keptBefore = wy::KeptArenaBytes() + wy::IdleAllocatorBytes();
            coldCaches();
            bench::phaseMark();
            const double parse = bench::cpuTimeOf([&] { check("Load", body->Load(0, nullptr, nullptr)); });
            bench::phaseMark();
            if (round == 0)
                heldBytes = static_cast<std::size_t>(bench::heapBytesInUse()) - heapBefore + (keptBefore - wy::KeptArenaBytes() - wy::IdleAllocatorBytes());
            coldCaches();
            bench::phaseMark();
            const double write = bench::cpuTimeOf([&] { check("WriteContent", body->WriteContent()); });
            bench::phaseMark();
            parses.push_back(parse);
            writes.push_back(write);
            parseAndWrite.add(parse + write, copy);
            if (round + 1 < kRounds) std::this_thread::sleep_for(kPause);
        }
        for (MEMHANDLE h : sources) EngMemFree(h);

        std::string written;
        for (unsigned long i = 0; i < body->GetOutputBlockCount(); ++i) {
            unsigned long used = 0;
            WYMemoryBlock* block = body->GetOutputBlock(i, &used);
            std::string bytes(used, '\0');
            check("Read", block->Read(used, &bytes[0], 0));
            written += bytes.substr(2);
        }
        if (written != stream) {
            std::fprintf(stderr, "the written records differ from the item's\n");
            return 1;
        }

        unsigned long walked = 0;
        std::vector<double> walks;
        for (int round = 0; round < 3; ++round) {
            walked = 0;
            walks.push_back(bench::cpuTimeOf([&] {
                WYRTContainer top;
                check("GetTopContainer", body->GetTopContainer(&top));
                WYRTCursor cursor;
                check("GetCursor", top.GetCursor(&cursor));
                unsigned long status = cursor.GotoFirst(WYRTTYPE_STYLIZED_TEXT);
                while (status == 0) {
                    ++walked;
                    status = cursor.GotoNext(WYRTTYPE_STYLIZED_TEXT);
                }
                if (status != WYWARN_NOT_FOUND) fail("GotoNext", status);
            }));
        }
        if (walked != expectedRuns) {
            std::fprintf(stderr, "the cursor walked %lu text runs, expected %lu\n", walked, expectedRuns);
            return 1;
        }

        const double copy = parseAndWrite.baselineMedian();
        std::printf("processor time, medians of %d rounds:\n", kRounds);
        std::printf("  parse into objects           %9.3f ms  (%.1f x the copy)\n", bench::median(parses) * 1e3,
                    bench::median(parses) / copy);
        std::printf("  write back unchanged         %9.3f ms  (%.1f x the copy)\n", bench::median(writes) * 1e3,
                    bench::median(writes) / copy);
        std::printf("  walk every text run (cursor) %9.3f ms  (%.1f x the copy; no target)\n",
                    bench::median(walks) * 1e3, bench::median(walks) / copy);
        std::printf("targets:\n");
        allMet &= bench::reportFastest("parse + write back",
                                       "a plain copy of the same bytes into as many engine memory blocks", parseAndWrite, 50);
        const double memoryRatio = static_cast<double>(heldBytes) / itemBytes;
        std::printf("  memory held by the parsed tree: %zu bytes, %.2f x the item's bytes (target <= 4 x) -> %s\n",
                    heldBytes, memoryRatio, bench::verdict(memoryRatio <= 4).c_str());
        allMet &= memoryRatio <= 4;

        text = WYRichText();
        EngMemFree(first);
    }
    session->Term(0);
    delete session;
    std::filesystem::remove_all(dir);
    return allMet ? 0 : 1;
}
