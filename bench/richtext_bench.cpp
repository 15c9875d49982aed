// Rich text: a composite item of about 1 MiB (10,000 paragraphs of styled text runs, with tables
// and links among them) parsed into the library's object tree, written back unchanged, and every
// text run walked with a cursor; each beside a plain copy of the same bytes into as many new
// engine memory blocks. The targets: parse + write back at most 50 times the plain copy, and the
// memory the parsed tree holds at most 4 times the item's bytes.
//
// Usage: bench_richtext [paragraphs]   (default 10000)
#include "records.h"
#include "wyapi20.h"
#include "wyrtint.h"
#include "npendrel.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what, unsigned long status) {
    std::fprintf(stderr, "%s failed: 0x%lX\n", what, status);
    std::exit(1);
}

void check(const char* what, unsigned long status) {
    if (status != 0) fail(what, status);
}

// The fastest of a few rounds of work, in seconds; prepare runs before each round, untimed.
double fastest(int rounds, const std::function<void()>& prepare, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// The record stream: paragraph definitions, then paragraphs of three runs in two fonts under a
// font-change prefix, every 50th with a link, every 200th followed by a two-by-two table.
std::string workload(int paragraphs, unsigned long* runs) {
    using namespace rt;
    std::string stream = definition(1) + definition(2, 0x0100, 720, 1080);
    *runs = 0;
    for (int p = 0; p < paragraphs; ++p) {
        stream += reference(1 + p % 2);
        stream += run("Paragraph " + std::to_string(p) + " opens with plain text, ", 0x0A000001);
        stream += prefix(0x0C010104);
        stream += run("then a bold phrase", 0x0C010104);
        stream += run(" and closes again in plain text.", 0x0A000001);
        *runs += 3;
        if (p % 50 == 0) stream += link(true, true);
        stream += mark();
        if (p % 200 == 199) {
            stream += tableBegin();
            for (unsigned row = 0; row < 2; ++row)
                for (unsigned column = 0; column < 2; ++column) {
                    stream += cell(row, column) + reference(1) + run("cell text", 0x0A000001) + mark();
                    ++*runs;
                }
            stream += tableEnd();
        }
    }
    return stream;
}

MEMHANDLE memoryOf(const std::string& bytes) {
    MEMHANDLE handle = NULLHANDLE;
    check("EngMemAlloc", EngMemAlloc(0, static_cast<DWORD>(bytes.size()), &handle));
    std::memcpy(EngMemLock(handle), bytes.data(), bytes.size());
    EngMemUnlock(handle);
    return handle;
}

// A rich text over the segment values, not loaded; the caller frees *first after the rich text.
WYRichTextBody* richTextOf(const std::vector<std::string>& values, MEMHANDLE* first) {
    *first = memoryOf(values[0]);
    auto* body = new WYRichTextBody(BLOCKID{*first, 0}, TYPE_COMPOSITE, static_cast<unsigned long>(values[0].size()));
    for (std::size_t i = 1; i < values.size(); ++i)
        body->AddSegment(BLOCKID{0, 0}, BLOCKID{memoryOf(values[i]), 0}, static_cast<DWORD>(values[i].size()));
    return body;
}

// Bytes in use on the heap (the library's objects and the engine's memory both come from it).
std::size_t heapInUse() { return mallinfo2().uordblks; }

void verdict(const char* what, double figure, double target) {
    std::printf("%-44s %8.2f (target <= %.0f)  %s\n", what, figure, target, figure <= target ? "met" : "NOT met");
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
    {
        unsigned long expectedRuns = 0;
        const std::string stream = workload(paragraphs, &expectedRuns);
        const std::vector<std::string> values = rt::segments(stream);
        std::size_t itemBytes = 0;
        for (const std::string& value : values) itemBytes += value.size();
        std::printf("item: %zu bytes in %zu segments, %d paragraphs, %lu text runs\n", itemBytes, values.size(),
                    paragraphs, expectedRuns);

        const int rounds = 5;
        // The baseline: the same bytes copied into as many new engine memory blocks.
        std::vector<MEMHANDLE> sources, copies;
        for (const std::string& value : values) sources.push_back(memoryOf(value));
        const double copy = fastest(
            rounds,
            [&] {
                for (MEMHANDLE h : copies) EngMemFree(h);
                copies.clear();
            },
            [&] {
                for (std::size_t i = 0; i < sources.size(); ++i) {
                    MEMHANDLE to = NULLHANDLE;
                    check("EngMemAlloc", EngMemAlloc(0, static_cast<DWORD>(values[i].size()), &to));
                    std::memcpy(EngMemLock(to), EngMemLock(sources[i]), values[i].size());
                    EngMemUnlock(sources[i]);
                    EngMemUnlock(to);
                    copies.push_back(to);
                }
            });
        for (MEMHANDLE h : copies) EngMemFree(h);
        for (MEMHANDLE h : sources) EngMemFree(h);

        // Each round parses a fresh rich text; the last one stays for the write and the walk.
        MEMHANDLE first = NULLHANDLE;
        WYRichText text;
        WYRichTextBody* body = nullptr;
        std::size_t heldBytes = 0;
        const double parse = fastest(
            rounds,
            [&] {
                text = WYRichText();
                if (first) EngMemFree(first);
                body = richTextOf(values, &first);
                text = WYRichText(body);
                heldBytes = heapInUse();
            },
            [&] { check("Load", body->Load(0, nullptr, nullptr)); });
        heldBytes = heapInUse() - heldBytes;

        const double write = fastest(rounds, [] {}, [&] { check("WriteContent", body->WriteContent()); });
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
        const double walk = fastest(rounds, [&] { walked = 0; }, [&] {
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
        });
        if (walked != expectedRuns) {
            std::fprintf(stderr, "the cursor walked %lu text runs, expected %lu\n", walked, expectedRuns);
            return 1;
        }

        std::printf("plain copy (baseline)        %9.3f ms\n", copy * 1e3);
        std::printf("parse into objects           %9.3f ms  (%.1f x the copy)\n", parse * 1e3, parse / copy);
        std::printf("write back unchanged         %9.3f ms  (%.1f x the copy)\n", write * 1e3, write / copy);
        std::printf("walk every text run (cursor) %9.3f ms  (%.1f x the copy)\n", walk * 1e3, walk / copy);
        std::printf("memory held by the parsed tree: %zu bytes\n", heldBytes);
        verdict("parse + write back, times the plain copy", (parse + write) / copy, 50);
        verdict("parsed tree memory, times the item's bytes", static_cast<double>(heldBytes) / itemBytes, 4);

        text = WYRichText();
        EngMemFree(first);
    }
    session->Term(0);
    delete session;
    std::filesystem::remove_all(dir);
    return 0;
}
