// Compound files from outside whose directory is one long chain of siblings (the shape of a
// file that once ended the program): opening the storage with its last stream read, and a new
// stream committed into it (the file written again), each for a chain of 34,000 entries (10 x
// the size given, 3,400 by default) beside the same for a tenth of them.
//
// The targets: each at most 12 times the same for a tenth of the entries (an open and a write
// cost the file's size, not the square of it). Each figure and its baseline are taken in turn
// over 25 rounds; each target is judged on the instructions where the processor counts them
// for the program, else (valgrind on PATH) on those of one round of each side counted under
// callgrind in a run of the program of its own, else on the median ratio of the rounds'
// processor times (bench::countGrowth, bench::reportGrowth):
// the larger file's tree does not fit in a core's own cache as the smaller one's does, so that
// what else runs on the machine adds to its rounds more than to the smaller one's.
//
// Usage: bench_compound_file [entries of the small file, 10 to 5000]   (default 3400)
#include "bench_support.h"
#include "compound_files.h"

#include <cstdlib>
#include <string>

namespace {

using compound_files::MemoryBytes;

void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
        std::exit(2);
    }
}

std::u16string lastName(std::uint32_t streams) {
    std::u16string name = u"S";
    for (char c : std::to_string(streams)) name += char16_t(c);
    return name;
}

// Opens the file and its last stream.
bench::Cost openOnce(const std::vector<std::uint8_t>& file, std::uint32_t streams) {
    MemoryBytes bytes;
    bytes.bytes = file;
    const std::u16string last = lastName(streams);
    return bench::costOf([&] {
        IStorage* root = nullptr;
        check(StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), "open");
        IStream* stream = nullptr;
        check(root->OpenStream(last.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), "open the last stream");
        stream->Release();
        root->Release();
    });
}

// Opens the file, adds a stream and commits it (the file written again). The byte array has
// room for the file to grow, as a file on disk has: a vector that must grow would copy the old
// bytes to a new place first, a cost of the byte array and not of the writer.
bench::Cost commitOnce(const std::vector<std::uint8_t>& file) {
    MemoryBytes bytes;
    bytes.bytes.reserve(file.size() + file.size() / 8);
    bytes.bytes = file;
    return bench::costOf([&] {
        IStorage* root = nullptr;
        check(StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED,
                                         nullptr, 0, &root),
              "open to write");
        IStream* stream = nullptr;
        check(root->CreateStream(u"Added", STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0, &stream), "create");
        ULONG put = 0;
        check(stream->Write("new bytes", 9, &put), "write");
        stream->Release();
        check(root->Commit(0), "commit");
        root->Release();
    });
}

}  // namespace

int main(int argc, char** argv) {
    const long given = argc > 1 ? std::atol(argv[1]) : 3400;
    // The header's 109 table sectors map the directory of at most some 55,000 entries.
    if (argc > 2 || given < 10 || given > 5000) {
        std::fprintf(stderr, "usage: %s [entries of the small file, 10 to 5000]\n", argv[0]);
        return 2;
    }
    bench::countGrowth(argc, argv);
    const auto small = static_cast<std::uint32_t>(given), large = small * 10;
    const std::vector<std::uint8_t> smallFile = compound_files::siblingChain(small),
                                    largeFile = compound_files::siblingChain(large);
    if (smallFile.empty() || largeFile.empty()) {
        std::fprintf(stderr, "no file of %u entries can be made\n", large);
        return 2;
    }
    // The heap keeps what a round frees for the next (blocks of any size from the heap, none
    // given back), so that each open works in memory the process holds, as a long-running one
    // does, and the figure is the reader's, not the kernel's first touch of fresh pages.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    constexpr int kRounds = 25;
    std::printf("compound files of %u and %u entries in one chain of siblings (%zu and %zu bytes); %d rounds that"
                " take each figure and its baseline in turn\n",
                large, small, largeFile.size(), smallFile.size(), kRounds);
    const bench::Growth opens = bench::growthInTurn(
        "open", kRounds, [&] { return openOnce(largeFile, large); }, [&] { return openOnce(smallFile, small); });
    const bench::Growth commits = bench::growthInTurn(
        "commit", kRounds, [&] { return commitOnce(largeFile); }, [&] { return commitOnce(smallFile); });
    char what[96], baseline[96];
    std::printf("targets:\n");
    std::snprintf(what, sizeof what, "open of %u entries and their last stream", large);
    std::snprintf(baseline, sizeof baseline, "the same of %u entries", small);
    bool met = bench::reportGrowth(what, baseline, opens, 12);
    std::snprintf(what, sizeof what, "a stream committed into the file of %u entries", large);
    met &= bench::reportGrowth(what, baseline, commits, 12);
    return met ? 0 : 1;
}
