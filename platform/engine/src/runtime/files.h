// The engine's file-system seam: every file operation the engine makes itself (configuration
// and ID files, making, checking and deleting database files, folder listings) goes through
// these functions, and SQLite's through the VFS shim (vfs.cpp), which asks the same injected
// failures, so that a test can make any open, read, write or sync fail.
#pragma once

#include "engine.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace eng {
namespace fs {

// The failure a test armed for this operation (a FILE_OP_ bit) on this path: 0, EIO, ENOSPC,
// EROFS or EACCES.
// Counts the operation for the armed failures whose pattern matches the path. Allocates
// nothing and never throws: SQLite's file operations (vfs.cpp) ask it too.
int injected(WORD op, const std::string& path) noexcept;
int injected(WORD op, const char* path) noexcept;
// Whether any failure is armed.
bool failuresArmed() noexcept;

// The room a test left on the disk (EngTestSetDiskRoom) for the files SQLite writes: growing a
// file takes room, shrinking or removing one gives it back. takeRoom is false, taking nothing,
// when the growth does not fit; without a limit every growth fits and nothing is counted.
bool roomLimited() noexcept;
bool takeRoom(int64_t bytes) noexcept;
void giveRoom(int64_t bytes) noexcept;

// The engine status of a failed operation's errno value: ERR_DISK_FULL for a full disk or
// quota, ERR_NOEXIST for a missing file or folder, ERR_READ_ONLY for a read-only file system,
// ERR_NO_PERMISSION for a refused access, otherwise `other`.
STATUS statusOf(int error, STATUS other = ERR_IO);

// Large files being written have their writeback started every this many bytes
// (File::startWriteback, WriteBehind), so that the flush at the end finds most of them on the
// disk already.
constexpr uint64_t kWritebackStep = uint64_t(8) << 20;

// An open file, closed when it goes. Each call returns 0 or an errno value.
class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int open(const std::string& path, int flags, mode_t mode = 0);
    int stat(struct stat* sb);
    // Reads up to size bytes at offset; *got is short only at the end of the file.
    int readAt(void* buffer, size_t size, uint64_t offset, size_t* got);
    int writeAll(const void* bytes, size_t size);
    // Writes all size bytes at offset (the file grows as needed).
    int writeAt(const void* bytes, size_t size, uint64_t offset);
    // Copies size bytes at `from` of source to `to` of this file, inside the kernel where the
    // file system lets it (no pass through this process's memory). ENODATA when the source
    // ends first. Counts as one read of the source and one write of this file.
    int copyFrom(File& source, uint64_t from, size_t size, uint64_t to);
    // Cuts the file to size bytes (or extends it with zeros).
    int truncate(uint64_t size);
    // Gives the blocks of a range back to the file system, which then reads as zeros; where the
    // file system cannot, the range is overwritten with zeros. The file keeps its size.
    int discard(uint64_t offset, uint64_t size);
    // Starts writing a range back to the disk without waiting (a hint: nothing fails), so that
    // a later sync has less left to wait for.
    void startWriteback(uint64_t offset, uint64_t size) noexcept;
    // Waits until a range is on the disk and lets its pages leave the cache (counted as a
    // sync). A write-back error shows here, and is reported once: to this call, not to the
    // file's next sync.
    int settle(uint64_t offset, uint64_t size);
    int setMode(mode_t mode);
    // Takes the file's exclusive advisory lock (flock), waiting for whoever holds it; the lock
    // goes with close. Open file descriptions exclude each other, in one process too.
    int lockExclusive();
    int sync();
    // Flushes the file's bytes and what reading them back needs (its size), not its times.
    int dataSync();
    // Closes the file and reports what close reports (a deferred write error).
    int close();

private:
    int fd_ = -1;
    std::string path_;
};

// Writes a new file out to the disk while it is written in order: writeback of each step
// (kWritebackStep) starts when it is full, and the steps before the last two are then waited
// for and their pages let go. A large file written once (an extracted attachment) thus holds
// a few steps of the page cache, reusing the pages it lets go, rather than taking fresh memory
// for every byte, and its final sync finds nearly all of it on the disk.
class WriteBehind {
public:
    explicit WriteBehind(File& file) : file_(file) {}
    // The file now holds its first `end` bytes: 0 or the errno value of a failed write-back
    // (the file's bytes are then not all on the disk: the write has failed).
    int grown(uint64_t end);

private:
    File& file_;
    uint64_t started_ = 0;   // writeback started for the bytes before this
    uint64_t previous_ = 0;  // where the last step started
    uint64_t settled_ = 0;   // on the disk and out of the cache before this
};

int stat(const std::string& path, struct stat* sb);   // follows symbolic links
int lstat(const std::string& path, struct stat* sb);  // does not
int rename(const std::string& from, const std::string& to);
int link(const std::string& from, const std::string& to);
int remove(const std::string& path);
int makeDir(const std::string& path, mode_t mode);
// The names in a folder (not "." and ".."), in byte order.
int list(const std::string& dir, std::vector<std::string>* names);

// Where writeWhole puts the new file: over the old one, or under a name that must be free.
enum class Place { Replace, New };

// Writes a whole file so that a failure or a crash at any point leaves the old file (or no
// file) whole: the bytes go to a new file in the same folder (given `mode` exactly), which is
// flushed and then renamed over the path (Replace) or linked to it (New: EEXIST when a file
// is there); then the folder is flushed, as far as it can be (the file is in place by then).
// The new file never stays behind. Returns 0 or an errno value.
int writeWhole(const std::string& path, const void* bytes, size_t size, mode_t mode, Place place);

// Flushes the folder holding path, so that a name just made, changed or removed there survives a
// power failure. Best effort: the change itself is made already (allocates nothing, never fails).
void syncFolder(const std::string& path) noexcept;

// A name for a file made beside path and renamed into place afterwards: unique to this process
// and call ("<path>.new-<process ID>-…").
std::string tempName(const std::string& path);
// The most bytes tempName adds to a name: ".new-", the process ID and a counter (10 digits each
// at most), two dashes and 8 hexadecimal digits.
constexpr size_t kMaxTempSuffix = 35;
// Whether a file's name (its last part) is one that tempName made: no database of its own, but
// one being built or what a killed builder left.
bool isTempName(const std::string& path);

// Removes what processes that ended while writing a file anew left beside path: the files that
// tempName named for it, with whatever SQLite or the engine added to those names ("-wal", "-shm",
// "-journal", "-objects"), once no process of that number runs. Until the rename (or link) that
// the end forestalled, the file under path (or none) held everything, so they hold nothing of
// value. A file of a process still running, or of a process number taken since, is left alone.
// Best effort: what cannot be listed or removed stays for a later call.
void removeLeftovers(const std::string& path);

// Reads a small file that the kernel provides (a process's status line, the boot's identity)
// into text, up to max bytes. These are no files of the engine's: no injected failure applies,
// so that tests counting file operations see only the engine's own. Returns 0 or an errno value.
int readSystemFile(const char* path, std::string* text, size_t max = 4096);

}  // namespace fs
}  // namespace eng
