// Helpers shared by the benchmark programs: the wall clock and processor time, the mark of a
// measured phase for a profiler, the instructions a call runs where the processor counts them
// (else under callgrind, bench_callgrind.h), rounds that take a figure and its baseline in turn
// with the report of a target (and of a cost that grows with a size), the median of rounds and
// a verdict,
// the check of a raw SQLite result, a checkpoint of a database file's write-ahead log, the
// process's memory figures, the temporary folder a program works in, the copy of a database and
// the read that puts one in the file cache.
#pragma once

#include "bench_callgrind.h"

#include <sqlite3.h>

#include <linux/perf_event.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of the process (user and system), in seconds: steadier than the wall clock,
// which also counts waits for the disk and for a processor on a busy machine.
inline double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Called at the start and at the end of each measured phase: a function of its own, never
// inlined, so that a profiler can cut its profile there (callgrind:
// --dump-before='bench::phaseMark*' writes one part per phase and one per stretch between).
[[gnu::noinline]] inline void phaseMark() { asm volatile(""); }

// The processor seconds that f takes.
template <class F>
double cpuTimeOf(F&& f) {
    const double start = cpuSeconds();
    f();
    return cpuSeconds() - start;
}

// The wall-clock seconds that f takes.
template <class F>
double wallTimeOf(F&& f) {
    const auto start = Clock::now();
    f();
    return secondsSince(start);
}

// The instructions the process's thread (and the threads it starts) runs in user space, counted
// by the processor (perf_event_open): a load on other cores or on the same one does not change
// them. Unavailable where the system refuses the counter (under valgrind, in some containers):
// count() then gives -1.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        attr.inherit = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;
    double count() const {
        uint64_t value = 0;
        if (fd_ < 0 || ::read(fd_, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return -1;
        return static_cast<double>(value);
    }

private:
    int fd_ = -1;
};

inline const InstructionCounter& instructions() {
    static const InstructionCounter counter;
    return counter;
}

// What a call cost: its processor seconds and its instructions (-1 when they cannot be counted).
// In the count-only run under callgrind, the call of a growth case is counted there.
struct Cost {
    double cpu = 0;
    double instructions = -1;
};

template <class F>
Cost costOf(F&& f) {
    const double before = instructions().count();
    const double start = cpuSeconds();
    callgrind::counted(f);
    Cost cost;
    cost.cpu = cpuSeconds() - start;
    const double after = instructions().count();
    if (before >= 0 && after >= 0) cost.instructions = after - before;
    return cost;
}

inline std::string verdict(bool met) { return met ? "met" : "NOT met"; }

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A figure and its baseline measured round after round, each round taking the two in turn, so
// that both meet the same load of a busy machine: the figure of round r is set against the
// baseline of the same round, and the target is judged on the median of those ratios.
struct Rounds {
    std::vector<double> figure, baseline;
    double figureMedian() const { return median(figure); }
    double baselineMedian() const { return median(baseline); }
    // The least of the figure's rounds against the least of the baseline's, each taken apart.
    double figureFastest() const { return *std::min_element(figure.begin(), figure.end()); }
    double baselineFastest() const { return *std::min_element(baseline.begin(), baseline.end()); }
    double fastestRatio() const { return baselineFastest() > 0 ? figureFastest() / baselineFastest() : 0; }
    double ratio() const {
        std::vector<double> ratios;
        for (size_t r = 0; r < figure.size() && r < baseline.size(); ++r)
            ratios.push_back(baseline[r] > 0 ? figure[r] / baseline[r] : 0);
        return median(ratios);
    }
    void add(double f, double b) {
        figure.push_back(f);
        baseline.push_back(b);
    }
};

// Runs `rounds` rounds of figure() then baseline(), each round's two measures added to an Out
// (Rounds: seconds, bytes ...; Growth: Costs).
template <class Out, class F, class B>
Out takenInTurn(int rounds, F&& figure, B&& baseline) {
    Out out;
    for (int r = 0; r < rounds; ++r) {
        const auto f = figure();
        out.add(f, baseline());
    }
    return out;
}

template <class F, class B>
Rounds inTurn(int rounds, F&& figure, B&& baseline) {
    return takenInTurn<Rounds>(rounds, std::forward<F>(figure), std::forward<B>(baseline));
}

// Prints a target judged on rounds taken in turn: the figure and the baseline (their medians,
// times `scale` in `unit`), the median ratio and the verdict. Gives whether it is met.
inline bool reportTarget(const char* what, const char* baselineName, const Rounds& r, double limit,
                         double scale = 1e3, const char* unit = "ms") {
    const double ratio = r.ratio();
    const bool met = ratio <= limit;
    std::printf("  %s: %.3f %s\n    baseline (%s): %.3f %s\n    median ratio of %zu rounds: %.2f x (target <= %.2f x)"
                " -> %s\n",
                what, r.figureMedian() * scale, unit, baselineName, r.baselineMedian() * scale, unit,
                r.figure.size(), ratio, limit, met ? "met" : "NOT met");
    return met;
}

// A cost that grows with a size, measured against the same at a smaller size in rounds taken in
// turn: the processor time and, where the processor counts them, the instructions; its name
// finds its counts of the run under callgrind.
struct Growth {
    std::string name;
    Rounds cpu, instructions;
    bool counted = true;
    void add(const Cost& f, const Cost& b) {
        cpu.add(f.cpu, b.cpu);
        instructions.add(f.instructions, b.instructions);
        counted = counted && f.instructions >= 0 && b.instructions >= 0;
    }
};

// Runs `rounds` rounds of figure() then baseline(), each giving its Cost; in the count-only run
// under callgrind, one of each, their costOf calls counted in the dumps "NAME figure" and "NAME
// baseline". A growth case without a name is never counted under callgrind.
template <class F, class B>
Growth growthInTurn(const char* name, int rounds, F&& figure, B&& baseline) {
    if (callgrind::countingOnly() && *name) {
        callgrind::dumpName() = std::string(name) + " figure";
        figure();
        callgrind::dumpName() = std::string(name) + " baseline";
        baseline();
        callgrind::dumpName().clear();
        return Growth{name, {}, {}, false};
    }
    Growth g = takenInTurn<Growth>(rounds, std::forward<F>(figure), std::forward<B>(baseline));
    g.name = name;
    return g;
}

// Prints a target judged on the least time of the figure's rounds against the least of the
// baseline's, and gives whether it is met: a load on the core or on the caches it shares only
// adds to a round's time, so the fastest round of each is the one the load touched least. The
// median ratio of the rounds is printed beside.
inline bool reportFastest(const char* what, const char* baselineName, const Rounds& r, double limit) {
    const double ratio = r.fastestRatio();
    const bool met = ratio <= limit;
    std::printf("  %s: %.3f ms (the fastest of %zu rounds, processor time)\n    baseline (%s): %.3f ms\n"
                "    ratio: %.2f x (target <= %.2f x) -> %s\n    median ratio of the rounds: %.2f x (no target)\n",
                what, r.figureFastest() * 1e3, r.figure.size(), baselineName, r.baselineFastest() * 1e3, ratio, limit,
                verdict(met).c_str(), r.ratio());
    return met;
}

// Prints a growth target and gives whether it is met: judged on the instructions where the
// processor counted them (the median ratio of the rounds), else on those of the run under
// callgrind (one round of each side), else on the median ratio of the rounds' processor times,
// each round's figure against the baseline taken beside it, so that both meet the same load.
// The instructions do not change with the load; a round's two times share it. Beside the
// instructions the median ratio of the processor times is printed; beside the times, the least
// of the figure's rounds against the least of the baseline's: the least of each side is taken
// apart from the other's, in whichever round the load touched it least, and on a machine that
// is busy throughout that varies more from run to run than the rounds' ratios do. In the
// count-only run it prints nothing and gives true.
inline bool reportGrowth(const char* what, const char* baselineName, const Growth& g, double limit) {
    if (callgrind::countingOnly()) return true;
    if (g.counted) {
        const bool met = reportTarget(what, baselineName, g.instructions, limit, 1e-6, "M instructions");
        std::printf("    processor time: %.3f ms against %.3f ms, median ratio %.2f x (no target)\n",
                    g.cpu.figureMedian() * 1e3, g.cpu.baselineMedian() * 1e3, g.cpu.ratio());
        return met;
    }
    const double figure = callgrind::instructionsOf(g.name + " figure"),
                 base = callgrind::instructionsOf(g.name + " baseline");
    if (figure > 0 && base > 0) {
        const double ratio = figure / base;
        const bool met = ratio <= limit;
        std::printf("  %s: %.3f M instructions (callgrind, one round)\n    baseline (%s): %.3f M instructions\n"
                    "    ratio: %.2f x (target <= %.2f x) -> %s\n"
                    "    processor time: %.3f ms against %.3f ms, median ratio of %zu rounds %.2f x (no target)\n",
                    what, figure * 1e-6, baselineName, base * 1e-6, ratio, limit, verdict(met).c_str(),
                    g.cpu.figureMedian() * 1e3, g.cpu.baselineMedian() * 1e3, g.cpu.figure.size(), g.cpu.ratio());
        return met;
    }
    const bool met = reportTarget(what, baselineName, g.cpu, limit);
    std::printf("    the fastest round of each: %.3f ms against %.3f ms, %.2f x (no target)\n", g.cpu.figureFastest() * 1e3,
                g.cpu.baselineFastest() * 1e3, g.cpu.fastestRatio());
    if (!callgrind::counts().instructions.empty())
        std::printf("    (judged on processor time: %s)\n",
                    g.name.empty() ? "not run under callgrind" : "the run under callgrind counted no round of it");
    return met;
}

// Stops the program when a SQLite call of a baseline failed.
inline void sqliteCheck(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s (code %d, system error %d)\n", what, sqlite3_errmsg(db),
                     sqlite3_extended_errcode(db), sqlite3_system_errno(db));
        std::exit(1);
    }
}

// The k-th of `count` documents (0-based) that a round of changes touches among n: spread over
// all of them, with a step one more than an even share, and moved on by one each round.
inline std::size_t spreadIndex(std::size_t k, std::size_t count, std::size_t n, int round) {
    return (k * (n / count + 1) + static_cast<std::size_t>(round)) % n;
}

// Moves what the write-ahead log of a database file holds into the file (a passive checkpoint
// through a connection of its own, which reads the file first: only then does it know the
// log), so that a timed call pays for its own writes only.
inline void checkpointFile(const std::string& file) {
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open(file.c_str(), &db), db, "open");
    sqliteCheck(sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr), db, "read");
    sqliteCheck(sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr), db, "checkpoint");
    sqlite3_close(db);
}

// Makes a new folder for a program's databases, named after `name`, under $TMPDIR (or /tmp), so
// that a run at a million documents can be sent to a disk or folder of one's choice.
inline std::string makeTempFolder(const char* name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
    return pattern;
}

// Copies a closed database file and the file of objects the engine keeps beside it, over any
// copy there.
inline void copyDatabase(const std::string& from, const std::string& to) {
    for (const char* end : {"", "-objects"}) {
        std::error_code error;
        if (std::filesystem::exists(from + end, error))
            std::filesystem::copy_file(from + end, to + end, std::filesystem::copy_options::overwrite_existing);
    }
}

// Reads a database file whole, with the file of objects and the log the engine keeps beside it,
// so that the system's file cache holds them: a timed call on it then meets it warm, as it meets
// a file it has just written.
inline void warmDatabase(const std::string& file) {
    std::vector<char> buffer(1 << 20);
    for (const char* end : {"", "-objects", "-wal"}) {
        std::ifstream in(file + end, std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        }
    }
}

// A "Vm..." figure of /proc/self/status in KiB, or -1.
inline long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return -1;
}

// Bytes in use on the heap (taken from the system through malloc, blocks the allocator maps on
// their own included): what the objects kept in memory cost, without memory freed before that
// the process keeps.
inline long heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

// Resident memory of the process in KiB, now and at its peak.
inline long residentKiB() { return statusKiB("VmRSS"); }
inline long peakResidentKiB() { return statusKiB("VmHWM"); }

// Starts the peak resident figure again from the current one; false when the system refuses.
inline bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Decides, before anything is measured, what the program's growth targets are judged on (and
// prints it): the instructions the processor counts; where it refuses and valgrind is on PATH
// (the program not under valgrind already), the instructions of runs of the program under
// callgrind in the count-only mode (bench_callgrind.h), one for each argument list of `runs`,
// taken here; else the processor time. A failed run under callgrind is said on one line, and the
// time decides.
inline void countGrowthIn(const std::vector<std::vector<std::string>>& runs) {
    if (callgrind::countingOnly()) return;
    if (instructions().count() >= 0) {
        std::printf("growth targets: judged on instructions counted by the processor\n");
        return;
    }
    const std::string valgrind = callgrind::onPath("valgrind");
#ifdef WY_BENCH_CALLGRIND
    const bool headers = true;
#else
    const bool headers = false;
#endif
    if (!headers || valgrind.empty() || callgrind::underValgrind()) {
        std::printf("growth targets: judged on processor time (the processor counts no instructions for the program;"
                    " %s)\n",
                    !headers ? "built without valgrind's headers"
                             : valgrind.empty() ? "no valgrind on PATH" : "the program runs under valgrind");
        return;
    }
    const auto start = Clock::now();
    bool counted = true;
    for (const std::vector<std::string>& arguments : runs) {
        const std::string folder = makeTempFolder("wybench-callgrind");
        counted = callgrind::countInChild(valgrind, folder, arguments);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        if (!counted) break;
    }
    if (counted)
        std::printf("growth targets: judged on instructions counted under callgrind, one round of each side in %s"
                    " (%.1f s)\n",
                    runs.size() == 1 ? "a run of its own" : "runs of their own", secondsSince(start));
    else {
        callgrind::counts().instructions.clear();
        std::printf("growth targets: the run under callgrind failed (%s); judged on processor time\n",
                    callgrind::counts().note.c_str());
    }
    std::fflush(stdout);
}

// The same for a program whose count-only run is the program run again with its own arguments.
inline void countGrowth(int argc, char** argv) { countGrowthIn({std::vector<std::string>(argv + 1, argv + argc)}); }

}  // namespace bench
