// Shared by the fuzz targets: reading a fuzzed input piece by piece, an engine started once on a
// private data directory, and the checks that turn a broken property into a crash libFuzzer
// reports.
#pragma once

#include "npendrel.h"
#include "npendrel_test.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Reads an input front to back; past its end every read gives zeros or nothing.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t left() const { return size_ - pos_; }
    bool empty() const { return pos_ >= size_; }
    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
    // Up to n bytes.
    std::string bytes(size_t n) {
        n = n < left() ? n : left();
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    // A piece whose length (up to max) is read first.
    std::string piece(size_t max) { return bytes(u8() % (max + 1)); }
    std::string rest() { return bytes(left()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The text pieces of an input split at a byte.
std::vector<std::string> split(const uint8_t* data, size_t size, char separator);

// Starts the engine (once per process) on a new private data directory, which holds a
// database "base.qsf" with a few documents, a folder "sub" and a server "Mail1" under the
// servers directory; the directory is removed at exit. extraIni lines go into the ini file.
void startEngine(const std::string& extraIni = "");
const std::string& dataDir();
std::string iniPath();

// The property does not hold: report it and crash, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const std::string& detail = "");
#define FUZZ_CHECK(cond, detail) \
    do {                         \
        if (!(cond)) ::fuzz::fail(#cond, detail); \
    } while (0)

// Fails when an input left engine handles behind.
class NoLeaks {
public:
    NoLeaks() : before_(EngTestLiveHandles()) {}
    ~NoLeaks();

private:
    uint32_t before_;
};

// Bytes of an engine memory block.
std::string memText(MEMHANDLE handle, DWORD length);
// A new engine memory block holding the bytes; the caller frees it.
MEMHANDLE memOf(const std::string& bytes);

// A new private folder "pendrel-fuzz-NAME-..." under $TMPDIR (else /tmp), removed at exit.
// fuzz/run puts $TMPDIR in memory: on a disk each file written again (or flushed) is sent to the
// disk, which then sets the pace.
std::string scratchFolder(const std::string& name);

// Writes a whole file (replacing it); false when it cannot.
bool writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// The whole database file at path as one self-contained file (what its write-ahead log holds
// included), as SQLite itself copies it; empty on failure.
std::string databaseSnapshot(const std::string& path);

// Test controls that make runs repeatable: a fixed clock and zone.
void pinClock();

}  // namespace fuzz
