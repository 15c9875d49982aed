// The rich-text benchmarks' common ground: the item they work on (paragraphs of styled runs
// with links and tables, made by the rich-text tests' record builder), a rich text over its
// segments, and the timing and checking helpers.
#pragma once

#include "records.h"
#include "wyapi20.h"
#include "rtitems.h"
#include "npendrel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace rtbench {

using Clock = std::chrono::steady_clock;

[[noreturn]] inline void fail(const char* what, unsigned long status) {
    std::fprintf(stderr, "%s failed: 0x%lX\n", what, status);
    std::exit(1);
}

inline void check(const char* what, unsigned long status) {
    if (status != 0) fail(what, status);
}

// The fastest of a few rounds of work, in seconds; prepare runs before each round, untimed.
inline double fastest(int rounds, const std::function<void()>& prepare, const std::function<void()>& work) {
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
inline std::string workload(int paragraphs, unsigned long* runs) {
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

inline MEMHANDLE memoryOf(const std::string& bytes) {
    MEMHANDLE handle = NULLHANDLE;
    check("EngMemAlloc", EngMemAlloc(0, static_cast<DWORD>(bytes.size()), &handle));
    std::memcpy(EngMemLock(handle), bytes.data(), bytes.size());
    EngMemUnlock(handle);
    return handle;
}

// A rich text over the segment values, not loaded; the caller frees *first after the rich text.
inline WYRichTextBody* richTextOf(const std::vector<std::string>& values, MEMHANDLE* first) {
    *first = memoryOf(values[0]);
    auto* body = new WYRichTextBody(BLOCKID{*first, 0}, TYPE_COMPOSITE, static_cast<unsigned long>(values[0].size()));
    for (std::size_t i = 1; i < values.size(); ++i)
        body->AddSegment(BLOCKID{0, 0}, BLOCKID{memoryOf(values[i]), 0}, static_cast<DWORD>(values[i].size()));
    return body;
}

}  // namespace rtbench
