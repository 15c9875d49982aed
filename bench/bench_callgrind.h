// Instructions counted under callgrind, for the growth targets of a benchmark on a machine whose
// processor does not count them for the program: the program runs itself once more under
// `valgrind --tool=callgrind --instr-atstart=no` in a count-only mode (the child alone is given
// WYBENCH_COUNT_ONLY), which builds the same inputs, runs one round of each growth case's figure
// and baseline, each measured call between callgrind's client requests (instrumentation started,
// the counts zeroed, a dump named after the case written, instrumentation stopped), and skips
// the benchmark's other parts. The parent reads the instruction totals of the dumps by their
// names. Where valgrind's headers are missing nothing is counted this way.
#pragma once

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>) && __has_include(<valgrind/valgrind.h>)
#include <valgrind/callgrind.h>
#include <valgrind/valgrind.h>
#define WY_BENCH_CALLGRIND 1
#endif
#endif

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace bench::callgrind {

// True in the count-only run: under valgrind, with WYBENCH_COUNT_ONLY set by the parent.
inline bool countingOnly() {
#ifdef WY_BENCH_CALLGRIND
    static const bool child = RUNNING_ON_VALGRIND && std::getenv("WYBENCH_COUNT_ONLY") != nullptr;
    return child;
#else
    return false;
#endif
}

// True when this process runs under valgrind (then it starts no valgrind of its own).
inline bool underValgrind() {
#ifdef WY_BENCH_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// The name of the dump that the measured call under way writes in the count-only run ("" for
// none: a call outside a growth case is not counted).
inline std::string& dumpName() {
    static std::string name;
    return name;
}

// Runs f; in the count-only run, with a dump name set, between the client requests that count
// its instructions alone and write them in a dump of that name.
template <class F>
void counted(F&& f) {
#ifdef WY_BENCH_CALLGRIND
    if (countingOnly() && !dumpName().empty()) {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
        f();
        CALLGRIND_DUMP_STATS_AT(dumpName().c_str());
        CALLGRIND_STOP_INSTRUMENTATION;
        return;
    }
#endif
    f();
}

// The instructions of each named dump (the dumps of one name added up), once the count-only run
// has been read; `note` says why it failed.
struct Counts {
    std::map<std::string, double> instructions;
    std::string note;
};

inline Counts& counts() {
    static Counts c;
    return c;
}

// The full path of the first `name` on PATH that can be run, or "".
inline std::string onPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Reads the dumps in the folder (files cg.*): each one written by a client request gives its
// name ("desc: Trigger: Client Request: NAME") and its instructions (the "totals:" line, else
// "summary:"). False when a dump has a name and no total.
inline bool readDumps(const std::string& folder, std::map<std::string, double>* out) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool whole = true;
    static const std::string trigger = "desc: Trigger: Client Request: ";
    for (const dirent* entry = ::readdir(dir); entry; entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, "cg.", 3) != 0) continue;
        std::ifstream in(folder + "/" + entry->d_name);
        std::string line, name;
        double summary = -1, totals = -1;
        while (std::getline(in, line)) {
            if (line.compare(0, trigger.size(), trigger) == 0) name = line.substr(trigger.size());
            else if (line.compare(0, 8, "summary:") == 0) summary = std::strtod(line.c_str() + 8, nullptr);
            else if (line.compare(0, 7, "totals:") == 0) totals = std::strtod(line.c_str() + 7, nullptr);
        }
        if (name.empty()) continue;  // the dump at the program's end
        const double total = totals >= 0 ? totals : summary;
        if (total < 0) whole = false;
        else (*out)[name] += total;
    }
    ::closedir(dir);
    return whole;
}

// The last line of a file that is not empty, or "".
inline std::string lastLine(const std::string& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// Runs this program with `arguments` under callgrind in the count-only mode, its output and
// its dumps in the folder, and adds the dumps' instructions to counts() (a program whose growth
// cases run in processes of their own runs one child for each, each in a folder of its own);
// false (with a note that says why) when valgrind failed, the program did not end with status 0
// or no dump was read.
inline bool countInChild(const std::string& valgrind, const std::string& folder,
                         const std::vector<std::string>& arguments) {
    Counts& c = counts();
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        c.note = "the program's own path is unknown";
        return false;
    }
    self[length] = '\0';
    std::vector<std::string> words = {valgrind, "-q", "--tool=callgrind", "--instr-atstart=no",
                                      "--callgrind-out-file=" + folder + "/cg.%p", self};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    const std::string log = folder + "/log";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        ::setenv("WYBENCH_COUNT_ONLY", "1", 1);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        c.note = "valgrind could not be started";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        c.note = (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                    : "signal " + std::to_string(WTERMSIG(status))) +
                 ": " + lastLine(log);
        return false;
    }
    std::map<std::string, double> found;
    if (!readDumps(folder, &found) || found.empty()) {
        c.note = found.empty() ? "no dump was written" : "a dump had no total";
        return false;
    }
    for (const auto& [name, total] : found) c.instructions[name] += total;
    return true;
}

// The instructions of the dump of that name, or -1.
inline double instructionsOf(const std::string& name) {
    const auto it = counts().instructions.find(name);
    return it == counts().instructions.end() ? -1 : it->second;
}

}  // namespace bench::callgrind
