// Attaching a file to a note, saving the note and extracting the file again, as a user's program
// does, beside copying the file with plain reads and writes: a file of N MiB (default 256) is
// attached (EngNoteAttachFile), the note saved (EngNoteUpdate) and the file written back
// (EngNoteExtractFile); the baseline copies it in 64 KiB reads and writes and flushes the copy,
// as extraction does. The two are taken in turn, round after round (each round's note deleted
// after it), and the target is judged on the median of the rounds' ratios: attach, save and
// extract together take at most 2 times the copy. The growth of the peak resident memory while
// attaching, saving and extracting must stay bounded: at most 32 MiB whatever the file's size.
// The processor time of both sides is printed beside the wall time the target is judged on.
//   bench_attachment [MiB]
#include "bench_support.h"
#include "npendrel.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

void check(const char* what, STATUS status) {
    if (status != NOERROR) {
        std::fprintf(stderr, "%s failed: 0x%X\n", what, static_cast<unsigned>(status));
        std::exit(1);
    }
}

void writeInput(const std::string& path, size_t bytes) {
    std::vector<unsigned char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>((i * 131 + i / 4093) & 0xFF);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::exit(1);
    for (size_t done = 0; done < bytes; done += block.size()) {
        block[0] = static_cast<unsigned char>(done >> 20);  // every MiB differs
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::exit(1);
    }
    ::fsync(fd);
    ::close(fd);
}

// The baseline: a copy in 64 KiB reads and writes, flushed.
void plainCopy(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) std::exit(1);
    std::vector<char> block(65536);
    for (ssize_t n; (n = ::read(in, block.data(), block.size())) > 0;)
        if (::write(out, block.data(), static_cast<size_t>(n)) != n) std::exit(1);
    ::fsync(out);
    ::close(in);
    ::close(out);
}

bool sameFiles(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    while (x && y) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), static_cast<size_t>(x.gcount())) != 0)
            return false;
    }
    return !x && !y;
}

}  // namespace

int main(int argc, char** argv) {
    using bench::secondsSince;
    const long mib = argc > 1 ? std::atol(argv[1]) : 256;
    if (mib <= 0 || mib > 2047) {
        std::fprintf(stderr, "usage: %s [MiB, 1 to 2047]\n", argv[0]);
        return 2;
    }
    char pattern[] = "/tmp/wybench-attach-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    check("EngInitStartFromConfig", EngInitStartFromConfig((dir + "/PENDREL.INI").c_str()));
    check("EngDbCreate", EngDbCreate("attach.qsf", 0, FALSE, 0, 0, 0));
    DBHANDLE db = NULLHANDLE;
    check("EngDbOpen", EngDbOpen("attach.qsf", &db));
    const std::string input = dir + "/input.bin";
    writeInput(input, static_cast<size_t>(mib) << 20);

    // Each round the baseline first, so that both sides read the input from the page cache.
    constexpr int kRounds = 3;
    bench::Rounds rounds;
    std::vector<double> attaches, saves, extracts, engineCpu, copyCpu;
    long growthKiB = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = bench::Clock::now();
        double cpuStart = bench::cpuSeconds();
        plainCopy(input, dir + "/copy.bin");
        const double copy = secondsSince(start);
        copyCpu.push_back(bench::cpuSeconds() - cpuStart);

        bench::resetPeakResident();
        const long residentBefore = bench::residentKiB();
        NOTEHANDLE note = NULLHANDLE;
        check("EngNoteCreate", EngNoteCreate(db, &note));
        cpuStart = bench::cpuSeconds();
        start = bench::Clock::now();
        check("EngNoteAttachFile", EngNoteAttachFile(note, "$FILE", 5, input.c_str(), nullptr, 0));
        attaches.push_back(secondsSince(start));
        start = bench::Clock::now();
        check("EngNoteUpdate", EngNoteUpdate(note, 0));
        saves.push_back(secondsSince(start));
        BLOCKID item;
        check("EngItemFind", EngItemFind(note, "$FILE", 5, &item, nullptr, nullptr, nullptr));
        start = bench::Clock::now();
        check("EngNoteExtractFile", EngNoteExtractFile(note, item, (dir + "/extracted.bin").c_str(), nullptr));
        extracts.push_back(secondsSince(start));
        engineCpu.push_back(bench::cpuSeconds() - cpuStart);
        growthKiB = std::max(growthKiB, bench::peakResidentKiB() - residentBefore);
        rounds.add(attaches.back() + saves.back() + extracts.back(), copy);
        if (!sameFiles(input, dir + "/extracted.bin")) {
            std::fprintf(stderr, "the extracted file differs from the input\n");
            return 1;
        }
        NOTEID id = 0;
        check("EngNoteReadIdentity", EngNoteReadIdentity(note, &id, nullptr, nullptr, nullptr));
        check("EngNoteClose", EngNoteClose(note));
        check("EngNoteDelete", EngNoteDelete(db, id, 0));
    }
    check("EngDbClose", EngDbClose(db));
    check("EngInitStop", EngInitStop());
    std::filesystem::remove_all(dir);

    std::printf("file: %ld MiB; wall time, medians of %d rounds: attach %.2f s, save %.2f s, extract %.2f s\n", mib,
                kRounds, bench::median(attaches), bench::median(saves), bench::median(extracts));
    std::printf("processor time, medians: attach, save and extract %.2f s; the copy %.2f s\n", bench::median(engineCpu),
                bench::median(copyCpu));
    const bool met = bench::reportTarget("attach, save and extract", "a plain copy of the file, flushed", rounds, 2.0,
                                         1.0, "s");
    const bool bounded = growthKiB >= 0 && growthKiB <= 32 * 1024;
    std::printf("peak resident growth while attaching, saving and extracting (the most of the rounds): %.1f MiB"
                " (target <= 32 MiB, bounded whatever the file's size): %s\n",
                growthKiB / 1024.0, bounded ? "met" : "NOT met");
    return met && bounded ? 0 : 1;
}
