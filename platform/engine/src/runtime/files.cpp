// The file-system seam: the engine's own file operations, the failures tests arm for them
// (and for SQLite's, through the VFS shim) and the safe whole-file write.
#include "files.h"

#include "npendrel_test.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace eng {
namespace fs {
namespace {

// The error of a fault that ends the process instead (FILE_FAULT_KILL), and of one that stops
// it and then lets the operation go on (FILE_FAULT_STOP).
constexpr int kKillError = -1;
// Both marker values are negative, so neither can be mistaken for an errno value, and injected
// acts on them itself.
constexpr int kStopError = -2;

// A failure armed by EngTestFailFile.
struct Fault {
    WORD ops = 0;
    uint32_t nth = 0;    // fails from this matching operation on
    uint32_t count = 0;  // this many operations; 0: every one until cleared
    int error = EIO;
    std::string pattern;  // fnmatch pattern of the file name; empty: every file
    // Goes on counting after the fault's range is over; EngTestFileFailuresPending compares it
    // with nth to tell whether the fault was reached.
    uint32_t seen = 0;    // matching operations so far
};

struct Faults {
    std::mutex mutex;
    // Written only with the mutex held, but read without it, so that operations take no lock while
    // nothing is armed.
    std::atomic<bool> armed{false};
    std::vector<Fault> list;
};

Faults& faults() {
    static auto* f = new Faults();  // never destroyed, as the handle table
    return *f;
}

// The pattern sees only the last part of the path: "*.new-*" matches
// "/data/a.cfg.new-12-0-0000abcd", while a pattern containing a folder's name and a slash matches
// nothing.
bool matches(const Fault& f, WORD op, const char* path) {
    if ((f.ops & op) == 0) return false;
    if (f.pattern.empty()) return true;
    // The last part of the path, taken in place: nothing is allocated.
    const char* slash = std::strrchr(path, '/');
    return ::fnmatch(f.pattern.c_str(), slash ? slash + 1 : path, 0) == 0;
}

// The errno of a failed call, or 0 for a call that succeeded.
int errorOf(int result) { return result == 0 ? 0 : (errno ? errno : EIO); }

}  // namespace

// Each call counts as one operation for every fault that matches, whether or not that fault is
// due, so the order of calls in the functions below decides which one a test hits.
int injected(WORD op, const char* path) noexcept {
    Faults& all = faults();
    if (!all.armed.load(std::memory_order_acquire)) return 0;
    try {
        std::lock_guard<std::mutex> lock(all.mutex);
        int error = 0;
        for (Fault& f : all.list) {
            if (!matches(f, op, path)) continue;
            uint32_t n = ++f.seen;
            // With nth 3 and count 2 the third and fourth matching operations are due and the
            // fifth is not; count 0 drops the upper bound.
            const bool due = n >= f.nth && (f.count == 0 || n < f.nth + f.count);
            // The process stops here with the mutex held. Once it is continued, the fault adds no
            // error of its own and the remaining faults are still looked at.
            if (due && f.error == kStopError) {
                std::raise(SIGSTOP);
                continue;
            }
            // The first due fault in the order of arming sets the error. The loop does not end
            // there, because the later faults must count this operation too.
            if (due && error == 0) error = f.error;
            if (error == kKillError) ::kill(::getpid(), SIGKILL);
        }
        return error;
    } catch (...) {
        return 0;  // the lock could not be taken: no failure to make
    }
}

int injected(WORD op, const std::string& path) noexcept { return injected(op, path.c_str()); }

bool failuresArmed() noexcept { return faults().armed.load(std::memory_order_acquire); }

namespace {
std::atomic<int64_t> g_room{-1};  // bytes; negative: no limit
}  // namespace

bool roomLimited() noexcept { return g_room.load(std::memory_order_acquire) >= 0; }

// A failed exchange reloads room, so both checks run again on the new value. With 100 bytes left
// and two threads taking 60 each, one leaves 40 and the other then sees 40 and gets false.
bool takeRoom(int64_t bytes) noexcept {
    int64_t room = g_room.load(std::memory_order_acquire);
    do {
        if (room < 0) return true;
        if (bytes > room) return false;
    } while (!g_room.compare_exchange_weak(room, room - bytes));
    return true;
}

void giveRoom(int64_t bytes) noexcept {
    int64_t room = g_room.load(std::memory_order_acquire);
    // Ends at once when there is no limit, also when the limit is lifted between two tries, so a
    // negative value is never added to.
    while (room >= 0 && !g_room.compare_exchange_weak(room, room + bytes)) {
    }
}

STATUS statusOf(int error, STATUS other) {
    switch (error) {
    case 0:
        return NOERROR;
    case ENOSPC:
    case EDQUOT:
        return ERR_DISK_FULL;
    case ENOENT:
    case ENOTDIR:
        return ERR_NOEXIST;
    case EROFS:
        return ERR_READ_ONLY;
    case EACCES:
    case EPERM:
        return ERR_NO_PERMISSION;
    // Anything else, such as EIO or EEXIST, becomes the status that the caller chose.
    default:
        return other;
    }
}

File::~File() {
    // The result of close is lost here, so a writer that must know of a late error calls close()
    // itself first, as writeWhole does.
    if (fd_ >= 0) ::close(fd_);
}

// A File can be opened again: the earlier descriptor is closed first and its result dropped. path_
// is set before anything can fail, since the later operations match armed faults by it. An
// injected failure returns before the system call, so O_CREAT makes no file then.
int File::open(const std::string& path, int flags, mode_t mode) {
    if (fd_ >= 0) close();
    path_ = path;
    if (int e = injected(FILE_OP_OPEN, path)) return e;
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    return fd_ >= 0 ? 0 : errorOf(-1);
}

int File::stat(struct stat* sb) {
    if (int e = injected(FILE_OP_STAT, path_)) return e;
    return errorOf(::fstat(fd_, sb));
}

int File::readAt(void* buffer, size_t size, uint64_t offset, size_t* got) {
    *got = 0;
    if (int e = injected(FILE_OP_READ, path_)) return e;
    auto* p = static_cast<uint8_t*>(buffer);
    // pread may return less than asked, so only 0 is taken as the end of the file. Reading 10
    // bytes at offset 95 of a 100-byte file gives 5, then 0: the call succeeds with *got at 5.
    while (*got < size) {
        ssize_t n = ::pread(fd_, p + *got, size - *got, static_cast<off_t>(offset + *got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errorOf(-1);
        if (n == 0) break;
        *got += static_cast<size_t>(n);
    }
    return 0;
}

// Writes at the descriptor's current position and moves it. However many system calls it takes, it
// counts as one write for the armed faults; after an error, part of the bytes may be in the file.
int File::writeAll(const void* bytes, size_t size) {
    if (int e = injected(FILE_OP_WRITE, path_)) return e;
    auto* p = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing without an error is reported as EIO; trying again could loop
        // forever.
        if (n <= 0) return n < 0 ? errorOf(-1) : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int File::writeAt(const void* bytes, size_t size, uint64_t offset) {
    if (int e = injected(FILE_OP_WRITE, path_)) return e;
    auto* p = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < size) {
        // pwrite leaves the file position alone, so this does not disturb writeAll. On Linux a
        // descriptor opened with O_APPEND would append here whatever the offset.
        ssize_t n = ::pwrite(fd_, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errorOf(-1) : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int File::copyFrom(File& source, uint64_t from, size_t size, uint64_t to) {
    if (int e = injected(FILE_OP_READ, source.path_)) return e;
    if (int e = injected(FILE_OP_WRITE, path_)) return e;
    size_t done = 0;
    while (done < size) {
        // Passing both offsets by pointer keeps the two file positions unchanged, and computing
        // them from done lets a short copy resume where it ended.
        loff_t in = static_cast<loff_t>(from + done), out = static_cast<loff_t>(to + done);
        const ssize_t n = ::copy_file_range(source.fd_, &in, fd_, &out, size - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return ENODATA;
        if (errno == EINTR) continue;
        // These errors say that the kernel cannot copy between these two files, not that the copy
        // went wrong. Any other error ends the call.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errorOf(-1);
        // Not between these files: through a buffer.
        std::vector<uint8_t> buffer(std::min<size_t>(size - done, 65536));
        // Continues from the bytes already copied and runs until done reaches size, which ends the
        // outer loop as well. With full reads, 150000 bytes go as 65536, 65536 and 18928.
        while (done < size) {
            const size_t want = std::min(buffer.size(), size - done);
            const ssize_t got = ::pread(source.fd_, buffer.data(), want, static_cast<off_t>(from + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return errorOf(-1);
            if (got == 0) return ENODATA;
            // The whole buffer must be written before the next read overwrites it; done moves on
            // only after that.
            for (size_t put = 0; put < size_t(got);) {
                const ssize_t w = ::pwrite(fd_, buffer.data() + put, size_t(got) - put, static_cast<off_t>(to + done + put));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return w < 0 ? errorOf(-1) : EIO;
                put += static_cast<size_t>(w);
            }
            done += static_cast<size_t>(got);
        }
    }
    return 0;
}

int File::truncate(uint64_t size) {
    if (int e = injected(FILE_OP_WRITE, path_)) return e;
    return errorOf(::ftruncate(fd_, static_cast<off_t>(size)));
}

int File::discard(uint64_t offset, uint64_t size) {
    if (int e = injected(FILE_OP_WRITE, path_)) return e;
    if (size == 0) return 0;
    // Linux requires KEEP_SIZE together with PUNCH_HOLE. Whatever the reason for a failure, the
    // zeros below are tried next.
    if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                    static_cast<off_t>(size)) == 0)
        return 0;
    static const uint8_t zeros[65536] = {};
    for (uint64_t done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof zeros, size - done));
        // writeAt asks injected again, so the fallback counts one more write for each piece:
        // 150000 bytes make three, besides the one counted at the top.
        if (int e = writeAt(zeros, n, offset + done)) return e;
        done += n;
    }
    return 0;
}

void File::startWriteback(uint64_t offset, uint64_t size) noexcept {
    // A size of 0 must not reach sync_file_range, which would take it as everything up to the end
    // of the file.
    if (fd_ >= 0 && size)
        (void)::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

int File::settle(uint64_t offset, uint64_t size) {
    if (int e = injected(FILE_OP_SYNC, path_)) return e;
    // As in startWriteback, 0 would mean the rest of the file. The call has already been counted
    // as a sync by then.
    if (size == 0) return 0;
    // Waits for pages already on their way, writes those still dirty and waits for them too. The
    // file's metadata is not flushed by this, so a new file still needs sync or dataSync at the
    // end.
    constexpr unsigned kWait = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    int rc;
    do {
        rc = ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size), kWait);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return errorOf(rc);
    // Clean pages only: a page written again meanwhile stays. A hint, which cannot lose data.
    (void)::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(size), POSIX_FADV_DONTNEED);
    return 0;
}

// With 8 MiB steps, grown(8 MiB) starts 0 to 8 and grown(16 MiB) starts 8 to 16. grown(24 MiB)
// first settles 0 to 8, then starts 16 to 24. Waiting two steps behind gives the disk time to
// finish, so the writer seldom stands still.
int WriteBehind::grown(uint64_t end) {
    // Smaller growth adds up until a full step is there; one large growth goes out as a single
    // longer step.
    if (end < started_ + kWritebackStep) return 0;
    if (previous_ > settled_) {
        if (int e = file_.settle(settled_, previous_ - settled_)) return e;
        settled_ = previous_;
    }
    file_.startWriteback(started_, end - started_);
    previous_ = started_;
    started_ = end;
    return 0;
}

// Counts as a write, so in writeWhole the first write on the temporary file is this one and the
// second is writeAll.
int File::setMode(mode_t mode) {
    if (int e = injected(FILE_OP_WRITE, path_)) return e;
    return errorOf(::fchmod(fd_, mode));
}

int File::lockExclusive() {
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return errorOf(rc);
}

int File::sync() {
    if (int e = injected(FILE_OP_SYNC, path_)) return e;
    return errorOf(::fsync(fd_));
}

int File::dataSync() {
    if (int e = injected(FILE_OP_SYNC, path_)) return e;
    return errorOf(::fdatasync(fd_));
}

int File::close() {
    if (fd_ < 0) return 0;
    int rc = ::close(fd_);
    // Cleared even when close fails: Linux has released the descriptor by then, and closing the
    // number again could hit a file that another thread has just opened.
    fd_ = -1;
    return errorOf(rc);
}

int stat(const std::string& path, struct stat* sb) {
    if (int e = injected(FILE_OP_STAT, path)) return e;
    return errorOf(::stat(path.c_str(), sb));
}

int lstat(const std::string& path, struct stat* sb) {
    if (int e = injected(FILE_OP_STAT, path)) return e;
    return errorOf(::lstat(path.c_str(), sb));
}

int rename(const std::string& from, const std::string& to) {
    // Faults are matched against the new name, not the old one, here and in link.
    if (int e = injected(FILE_OP_RENAME, to)) return e;
    return errorOf(::rename(from.c_str(), to.c_str()));
}

int link(const std::string& from, const std::string& to) {
    // Shares the rename bit, so one armed fault covers both ways in which writeWhole puts its file
    // in place.
    if (int e = injected(FILE_OP_RENAME, to)) return e;
    return errorOf(::link(from.c_str(), to.c_str()));
}

int remove(const std::string& path) {
    if (int e = injected(FILE_OP_REMOVE, path)) return e;
    return errorOf(::unlink(path.c_str()));
}

int makeDir(const std::string& path, mode_t mode) {
    if (int e = injected(FILE_OP_MKDIR, path)) return e;
    return errorOf(::mkdir(path.c_str(), mode));
}

int list(const std::string& dir, std::vector<std::string>* names) {
    names->clear();
    if (int e = injected(FILE_OP_LIST, dir)) return e;
    struct Closer {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, Closer> d(::opendir(dir.c_str()));
    if (!d) return errorOf(-1);
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is reset each round because the calls in between may change it.
        errno = 0;
        struct dirent* entry = ::readdir(d.get());
        if (!entry) break;
        std::string name = entry->d_name;
        if (name != "." && name != "..") names->push_back(std::move(name));
    }
    // Taken before the sort and closedir can change errno. After an error the names read so far
    // stay in the list.
    const int error = errno;
    std::sort(names->begin(), names->end());
    return error;
}

std::string tempName(const std::string& path) {
    static std::atomic<uint32_t> counter{0};
    char suffix[48];
    // The process ID comes first because removeLeftovers reads it back; isTempName parses the same
    // layout, so the three must change together.
    std::snprintf(suffix, sizeof suffix, ".new-%d-%u-%08x", static_cast<int>(::getpid()),
                  static_cast<unsigned>(counter.fetch_add(1)), static_cast<unsigned>(randomBits()));
    return path + suffix;
}

bool isTempName(const std::string& path) {
    // The last part of the path ends as tempName ends it, or with a side file's suffix after that.
    std::string_view name(path);
    if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    for (std::string_view suffix : {"-wal", "-shm", "-journal", "-objects"})
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
            name.remove_suffix(suffix.size());
            break;
        }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); };
    // ".new-" <process> "-" <counter> "-" <8 hexadecimal digits>, read from the end.
    if (name.size() < 9) return false;
    for (size_t i = name.size() - 8; i < name.size(); ++i)
        if (!isHex(name[i])) return false;
    size_t at = name.size() - 8;
    // Reads the counter, then the process ID, backwards. In "a.db.new-12-0-0000abcd" at goes from
    // 14 to 12 past "-0" and then to 9 past "-12", where the five characters before it must be
    // ".new-".
    for (int number = 0; number < 2; ++number) {
        if (at == 0 || name[--at] != '-') return false;
        const size_t end = at;
        while (at > 0 && isDigit(name[at - 1])) --at;
        if (at == end) return false;
    }
    return at >= 5 && name.substr(at - 5, 5) == ".new-";
}

void removeLeftovers(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a" gives "/", "a" gives "." and "x/a" gives "x".
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".new-";
    std::vector<std::string> names;
    if (list(dir, &names) != 0) return;
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        // Only a positive number followed by a dash is a process ID that tempName could have
        // written; other names are left alone.
        if (errno || pid <= 0 || pid > INT_MAX || *end != '-') continue;
        // Signal 0 only tests whether the process exists. EPERM means that it runs under another
        // user, so ESRCH alone proves it gone. This process's own files are skipped, as another
        // thread may be writing one.
        if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        (void)remove(dir + "/" + name);  // one that stays is removed by a later call
    }
}

int writeWhole(const std::string& path, const void* bytes, size_t size, mode_t mode, Place place) {
    const std::string temp = tempName(path);
    int error;
    {
        File f;
        // O_EXCL makes the call fail when the name exists, even as a symbolic link, so no other
        // file is written through it. When the open fails the function returns without removing
        // anything, because this call made no file.
        error = f.open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (error) return error;
        // The mode exactly, whatever the process's file creation mask.
        if (!(error = f.setMode(mode)) && !(error = f.writeAll(bytes, size)) && !(error = f.sync()))
            error = f.close();
    }
    // The bytes are flushed and the file closed before the name appears, so the path never shows a
    // partly written file. rename replaces an old file, while link fails with EEXIST.
    if (!error) error = place == Place::Replace ? rename(temp, path) : link(temp, path);
    // After a rename the temporary name is gone already; after a link (or a failure) it goes.
    if (place == Place::New || error) remove(temp);
    if (error) return error;
    syncFolder(path);
    return 0;
}

void syncFolder(const std::string& path) noexcept {
    // Best effort, after the change is made: nothing here may fail the call, so nothing is
    // allocated (the folder's name is cut in a buffer of its own).
    char folder[PATH_MAX];
    const size_t slash = path.rfind('/');
    const size_t length = slash == std::string::npos ? 1 : slash == 0 ? 1 : slash;
    // One byte must remain for the terminating zero; a longer folder name is simply not flushed.
    if (length >= sizeof folder) return;
    if (slash == std::string::npos || slash == 0)
        folder[0] = slash == 0 ? '/' : '.';
    else
        std::memcpy(folder, path.data(), length);
    folder[length] = 0;
    if (injected(FILE_OP_OPEN, folder)) return;
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (!injected(FILE_OP_SYNC, folder)) ::fsync(fd);
    ::close(fd);
}

int readSystemFile(const char* path, std::string* text, size_t max) {
    text->clear();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Files made by the kernel often report a size of 0, so the text gets its full limit first and
    // is cut to what was read. A longer file is cut at max without an error.
    text->resize(max);
    size_t got = 0;
    int error = 0;
    while (got < max) {
        const ssize_t n = ::read(fd, &(*text)[got], max - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text->resize(error ? 0 : got);
    return error;
}

}  // namespace fs
}  // namespace eng

extern "C" {

// A call with no operation or with nth 0 arms nothing, since operations are counted from 1.
// Several faults can be armed side by side, each with its own count.
void EngTestFailFile(WORD ops, uint32_t nth, uint32_t count, WORD fault, const char* pattern) try {
    if (ops == 0 || nth == 0) return;
    eng::fs::Faults& all = eng::fs::faults();
    std::lock_guard<std::mutex> lock(all.mutex);
    eng::fs::Fault f;
    f.ops = ops;
    f.nth = nth;
    f.count = count;
    // A fault value not listed here gives EIO.
    f.error = fault == FILE_FAULT_DISK_FULL ? ENOSPC : fault == FILE_FAULT_KILL ? eng::fs::kKillError
            : fault == FILE_FAULT_STOP ? eng::fs::kStopError : fault == FILE_FAULT_READ_ONLY ? EROFS
            : fault == FILE_FAULT_NO_PERMISSION ? EACCES : EIO;
    f.pattern = pattern ? pattern : "";
    all.list.push_back(std::move(f));
    all.armed.store(true, std::memory_order_release);
} ENG_CATCH_VOID

void EngTestClearFileFailures(void) try {
    eng::fs::Faults& all = eng::fs::faults();
    std::lock_guard<std::mutex> lock(all.mutex);
    // The counts go with the faults, so one armed afterwards starts again from 0.
    all.list.clear();
    all.armed.store(false, std::memory_order_release);
} ENG_CATCH_VOID

void EngTestSetDiskRoom(int64_t bytes) try {
    eng::fs::g_room.store(bytes < 0 ? -1 : bytes, std::memory_order_release);
} ENG_CATCH_VOID

uint32_t EngTestFileFailuresPending(void) try {
    eng::fs::Faults& all = eng::fs::faults();
    std::lock_guard<std::mutex> lock(all.mutex);
    uint32_t n = 0;
    // A fault is pending until its nth operation has come: with nth 3 it counts here at seen 2 and
    // no longer at 3, even if more failures are due.
    for (const eng::fs::Fault& f : all.list)
        if (f.seen < f.nth) ++n;
    return n;
} ENG_CATCH_RETURN(0)

}  // extern "C"
