// SQLite's file operations pass through a shim over the default VFS: every open, read, write,
// truncation, sync and deletion first asks the file seam for an injected failure, and a
// failure (injected or real) is recorded with the database it concerns, so that the engine's
// message names it. A frame the log gains is written in one call instead of SQLite's two (its
// header, then its page): on this system a call costs as much as copying the page. Everything
// else goes straight to the default VFS.
#include "files.h"
#include "storage.h"

#include "npendrel_test.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace eng {
namespace {

constexpr char kVfsName[] = "pendrel";

// The header SQLite writes before each page it adds to the log.
constexpr int kFrameHeader = 24;

// Our part of an open file. In the same allocation follow the file's path (kept in place, so
// that nothing is allocated: SQLite's callbacks may not throw) and the default VFS's file.
struct ShimFile {
    sqlite3_file base;     // first: SQLite sees this
    sqlite3_file* real;    // the default VFS's file
    char* path;            // the file's path (empty for a temporary file)
    size_t subjectLength;  // the database it belongs to: the path without "-wal" or "-journal"
    const volatile void* walIndex;  // the first region of the log's shared index, while mapped
    // The write-ahead log only: the end of what this handle wrote (a frame is added there), and
    // a new frame's header held until its page is written after it.
    bool isLog;
    sqlite3_int64 logEnd;
    sqlite3_int64 heldAt;  // negative: nothing held
    unsigned char held[kFrameHeader];
    unsigned char* joined;  // the header and its page, written together (sqlite3_malloc)
    int joinedRoom;
};

constexpr size_t align16(size_t n) { return (n + 15) & ~size_t(15); }
constexpr size_t kShimSize = align16(sizeof(ShimFile));
// Room for a path: the default VFS's longest, and the suffix of a log or journal.
size_t pathRoom = 0;

sqlite3_vfs* realVfs() {
    static sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

ShimFile* shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }
const sqlite3_io_methods* real(ShimFile* s) { return s->real->pMethods; }

// The SQLite result of an injected failure, or SQLITE_OK when none is armed.
int injectedResult(ShimFile* s, WORD op, int ioError) {
    int error = fs::injected(op, s->path);
    if (error == 0) return SQLITE_OK;
    if (error == ENOSPC) return SQLITE_FULL;
    return error == EROFS ? SQLITE_READONLY : ioError;
}

// Records a failed operation's result with the database it concerns.
int noted(ShimFile* s, int rc) {
    if (rc == SQLITE_FULL)
        recordDatabaseFailure(ERR_DISK_FULL, s->path, s->subjectLength);
    else if ((rc & 0xFF) == SQLITE_READONLY)
        recordDatabaseFailure(ERR_READ_ONLY, s->path, s->subjectLength);
    else if ((rc & 0xFF) == SQLITE_IOERR && rc != SQLITE_IOERR_SHORT_READ)
        recordDatabaseFailure(ERR_IO, s->path, s->subjectLength);
    return rc;
}

// Writes a held frame header: before anything else is done with the file.
int writeHeld(ShimFile* s) {
    if (s->heldAt < 0) return SQLITE_OK;
    const sqlite3_int64 at = s->heldAt;
    s->heldAt = -1;
    return noted(s, real(s)->xWrite(s->real, s->held, kFrameHeader, at));
}

int shimClose(sqlite3_file* f) {
    ShimFile* s = shim(f);
    const int rc = real(s) ? writeHeld(s) : SQLITE_OK;
    sqlite3_free(s->joined);
    s->joined = nullptr;
    const int closed = real(s) ? real(s)->xClose(s->real) : SQLITE_OK;
    return rc ? rc : closed;
}

int shimRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    ShimFile* s = shim(f);
    if (int rc = writeHeld(s)) return rc;
    if (int rc = injectedResult(s, FILE_OP_READ, SQLITE_IOERR_READ)) return noted(s, rc);
    return noted(s, real(s)->xRead(s->real, buffer, amount, offset));
}

// A test's limit on the disk's room (EngTestSetDiskRoom): a file grown to `end` takes the
// growth from the room, a full disk when it does not fit; *before gets the size it had.
int takeRoomFor(ShimFile* s, sqlite3_int64 end, sqlite3_int64* before) {
    *before = -1;
    if (!fs::roomLimited() || real(s)->xFileSize(s->real, before) != SQLITE_OK) return SQLITE_OK;
    return end <= *before || fs::takeRoom(end - *before) ? SQLITE_OK : SQLITE_FULL;
}

// A frame's header written where the log ends is held for its page, which SQLite writes next,
// just after it. Only there: a header written again over a frame of the transaction (to mend the
// frames' checksums) goes to the file at once, for the log may already name that frame
// committed. Not while a test arms failures or limits the disk: each write then meets them.
bool holdsHeader(ShimFile* s, int amount, sqlite3_int64 offset) {
    return amount == kFrameHeader && offset > 0 && offset == s->logEnd && !fs::failuresArmed() && !fs::roomLimited();
}

// Notes that the log has been written up to `end` by this handle.
void wroteLogTo(ShimFile* s, sqlite3_int64 end) {
    if (s->isLog && end > s->logEnd) s->logEnd = end;
}

// The held header and the page that follows it, in one write; false when there is no room to
// join them (the two are then written apart).
bool writeJoined(ShimFile* s, const void* page, int amount, int* rc) {
    const int total = kFrameHeader + amount;
    if (s->joinedRoom < total) {
        void* grown = sqlite3_realloc(s->joined, total);
        if (!grown) return false;
        s->joined = static_cast<unsigned char*>(grown);
        s->joinedRoom = total;
    }
    std::memcpy(s->joined, s->held, kFrameHeader);
    std::memcpy(s->joined + kFrameHeader, page, static_cast<size_t>(amount));
    const sqlite3_int64 at = s->heldAt;
    s->heldAt = -1;
    *rc = noted(s, real(s)->xWrite(s->real, s->joined, total, at));
    return true;
}

int shimWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    ShimFile* s = shim(f);
    if (s->isLog) {
        // A write at offset 0 is the log's own header: the log starts over.
        const sqlite3_int64 end = offset + amount;
        if (offset == 0) s->logEnd = end;
        if (s->heldAt >= 0 && offset == s->heldAt + kFrameHeader) {
            int rc;
            if (writeJoined(s, buffer, amount, &rc)) {
                if (rc == SQLITE_OK) wroteLogTo(s, end);
                return rc;
            }
        }
        if (int rc = writeHeld(s)) return rc;
        if (holdsHeader(s, amount, offset)) {
            std::memcpy(s->held, buffer, kFrameHeader);
            s->heldAt = offset;
            s->logEnd = end;
            return SQLITE_OK;
        }
    }
    if (int rc = injectedResult(s, FILE_OP_WRITE, SQLITE_IOERR_WRITE)) return noted(s, rc);
    sqlite3_int64 before;
    if (int rc = takeRoomFor(s, offset + amount, &before)) return noted(s, rc);
    const int rc = real(s)->xWrite(s->real, buffer, amount, offset);
    if (rc != SQLITE_OK && before >= 0 && offset + amount > before) fs::giveRoom(offset + amount - before);
    if (rc == SQLITE_OK) wroteLogTo(s, offset + amount);
    return noted(s, rc);
}

int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    ShimFile* s = shim(f);
    if (int rc = writeHeld(s)) return rc;
    if (s->logEnd > size) s->logEnd = size;
    if (int rc = injectedResult(s, FILE_OP_WRITE, SQLITE_IOERR_TRUNCATE)) return noted(s, rc);
    sqlite3_int64 before;
    if (int rc = takeRoomFor(s, size, &before)) return noted(s, rc);
    const int rc = real(s)->xTruncate(s->real, size);
    if (before >= 0 && (rc == SQLITE_OK) == (size < before)) fs::giveRoom(size < before ? before - size : size - before);
    return noted(s, rc);
}

int shimSync(sqlite3_file* f, int flags) {
    ShimFile* s = shim(f);
    if (int rc = writeHeld(s)) return rc;
    if (int rc = injectedResult(s, FILE_OP_SYNC, SQLITE_IOERR_FSYNC)) return noted(s, rc);
    return noted(s, real(s)->xSync(s->real, flags));
}

int shimFileSize(sqlite3_file* f, sqlite3_int64* size) {
    ShimFile* s = shim(f);
    if (int rc = writeHeld(s)) return rc;
    return real(s)->xFileSize(s->real, size);
}

int shimLock(sqlite3_file* f, int level) {
    ShimFile* s = shim(f);
    if (int rc = writeHeld(s)) return rc;
    return real(s)->xLock(s->real, level);
}

int shimUnlock(sqlite3_file* f, int level) {
    ShimFile* s = shim(f);
    if (int rc = writeHeld(s)) return rc;
    return real(s)->xUnlock(s->real, level);
}

int shimCheckReservedLock(sqlite3_file* f, int* out) {
    ShimFile* s = shim(f);
    return real(s)->xCheckReservedLock(s->real, out);
}

int shimFileControl(sqlite3_file* f, int op, void* arg) {
    ShimFile* s = shim(f);
    return real(s)->xFileControl(s->real, op, arg);
}

int shimSectorSize(sqlite3_file* f) {
    ShimFile* s = shim(f);
    return real(s)->xSectorSize(s->real);
}

int shimDeviceCharacteristics(sqlite3_file* f) {
    ShimFile* s = shim(f);
    return real(s)->xDeviceCharacteristics(s->real);
}

int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    ShimFile* s = shim(f);
    if (real(s)->iVersion < 2) return SQLITE_IOERR_SHMMAP;
    const int rc = real(s)->xShmMap(s->real, region, size, extend, out);
    if (rc == SQLITE_OK && region == 0) s->walIndex = *out;
    return rc;
}

int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    ShimFile* s = shim(f);
    if (real(s)->iVersion < 2) return SQLITE_IOERR_SHMLOCK;
    return real(s)->xShmLock(s->real, offset, n, flags);
}

void shimShmBarrier(sqlite3_file* f) {
    ShimFile* s = shim(f);
    if (real(s)->iVersion >= 2) real(s)->xShmBarrier(s->real);
}

int shimShmUnmap(sqlite3_file* f, int deleteFlag) {
    ShimFile* s = shim(f);
    if (real(s)->iVersion < 2) return SQLITE_OK;
    s->walIndex = nullptr;
    return real(s)->xShmUnmap(s->real, deleteFlag);
}

int shimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    ShimFile* s = shim(f);
    // While a test arms failures every page is read, so that each read meets them.
    if (real(s)->iVersion < 3 || fs::failuresArmed()) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return real(s)->xFetch(s->real, offset, amount, out);
}

int shimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    ShimFile* s = shim(f);
    if (real(s)->iVersion < 3) return SQLITE_OK;
    return real(s)->xUnfetch(s->real, offset, page);
}

const sqlite3_io_methods kMethods = {
    3,
    shimClose,
    shimRead,
    shimWrite,
    shimTruncate,
    shimSync,
    shimFileSize,
    shimLock,
    shimUnlock,
    shimCheckReservedLock,
    shimFileControl,
    shimSectorSize,
    shimDeviceCharacteristics,
    shimShmMap,
    shimShmLock,
    shimShmBarrier,
    shimShmUnmap,
    shimFetch,
    shimUnfetch,
};

// A database file SQLite is to make is made first here, empty, readable and writable by its
// owner alone (0600, whatever the process's file creation mask), so that mail and documents are
// never open to others; its log, journal and shared index take their database's mode from SQLite.
// The open was counted by the file seam already. A failure is left to SQLite's own open to report.
void makePrivateFile(const char* name, int flags) {
    if (!name || !*name || !(flags & SQLITE_OPEN_CREATE) || !(flags & SQLITE_OPEN_MAIN_DB)) return;
    const int saved = errno;
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)::fchmod(fd, 0600);  // the mask may only have taken bits away: it stays private
        ::close(fd);
    }
    errno = saved;
}

// The length of the name of the database a file belongs to: a log or journal ("x.qsf-wal",
// "x.qsf-journal") names it.
size_t subjectLength(const char* path, size_t length, int flags) {
    auto endsWith = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return length > n && std::memcmp(path + length - n, suffix, n) == 0;
    };
    if ((flags & SQLITE_OPEN_WAL) && endsWith("-wal")) return length - 4;
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && endsWith("-journal")) return length - 8;
    return length;
}

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    ShimFile* s = shim(file);
    s->base.pMethods = nullptr;
    s->walIndex = nullptr;
    s->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    s->logEnd = 0;
    s->heldAt = -1;
    s->joined = nullptr;
    s->joinedRoom = 0;
    s->path = reinterpret_cast<char*>(file) + kShimSize;
    s->real = reinterpret_cast<sqlite3_file*>(s->path + pathRoom);
    s->real->pMethods = nullptr;
    const size_t length = name ? std::strlen(name) : 0;
    if (length >= pathRoom) return SQLITE_CANTOPEN;
    std::memcpy(s->path, name ? name : "", length);
    s->path[length] = 0;
    s->subjectLength = subjectLength(s->path, length, flags);
    if (int error = fs::injected(FILE_OP_OPEN, s->path)) {
        recordDatabaseFailure(fs::statusOf(error, ERR_IO), s->path, s->subjectLength);
        errno = error;  // as a real failure leaves it, for callers that tell why
        return error == ENOSPC ? SQLITE_FULL : SQLITE_CANTOPEN;
    }
    makePrivateFile(name, flags);
    sqlite3_vfs* vfs = realVfs();
    int rc = vfs->xOpen(vfs, name, s->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        const int error = errno;  // why the file could not be opened (no permission, no folder)
        if (s->real->pMethods) s->real->pMethods->xClose(s->real);
        if (rc == SQLITE_FULL || (rc & 0xFF) == SQLITE_IOERR) noted(s, rc);
        else if ((rc & 0xFF) == SQLITE_CANTOPEN)
            recordDatabaseFailure(fs::statusOf(error, ERR_IO), s->path, s->subjectLength);
        errno = error;
        return rc;
    }
    s->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    if (fs::injected(FILE_OP_REMOVE, name ? name : "")) return SQLITE_IOERR_DELETE;
    struct stat sb;
    const bool counted = name && fs::roomLimited() && ::stat(name, &sb) == 0;
    const int rc = realVfs()->xDelete(realVfs(), name, syncDir);
    if (rc == SQLITE_OK && counted) fs::giveRoom(sb.st_size);
    return rc;
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return realVfs()->xAccess(realVfs(), name, flags, out);
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return realVfs()->xFullPathname(realVfs(), name, size, out);
}

void* vfsDlOpen(sqlite3_vfs*, const char* name) { return realVfs()->xDlOpen(realVfs(), name); }
void vfsDlError(sqlite3_vfs*, int size, char* out) { realVfs()->xDlError(realVfs(), size, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return realVfs()->xDlSym(realVfs(), handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) { realVfs()->xDlClose(realVfs(), handle); }
int vfsRandomness(sqlite3_vfs*, int size, char* out) { return realVfs()->xRandomness(realVfs(), size, out); }
int vfsSleep(sqlite3_vfs*, int micros) { return realVfs()->xSleep(realVfs(), micros); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return realVfs()->xCurrentTime(realVfs(), out); }
int vfsGetLastError(sqlite3_vfs*, int size, char* out) {
    return realVfs()->xGetLastError ? realVfs()->xGetLastError(realVfs(), size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return realVfs()->xCurrentTimeInt64(realVfs(), out);
}

}  // namespace

sqlite3_file* shimFileOf(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        file->pMethods != &kMethods)
        return nullptr;
    return file;
}

bool walIndexHeader(sqlite3_file* file, WalHeader* header) {
    const volatile void* index = shim(file)->walIndex;
    if (!index) return false;
    // The index starts with two copies of its header; a writer stores the second, then the
    // first, so that copies that agree, read first then second, are a header that was whole.
    constexpr size_t kWords = sizeof header->bytes / sizeof(uint64_t);
    const volatile uint64_t* words = static_cast<const volatile uint64_t*>(index);
    uint64_t first[kWords], second[kWords];
    for (size_t i = 0; i < kWords; ++i) first[i] = words[i];
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (size_t i = 0; i < kWords; ++i) second[i] = words[kWords + i];
    if (std::memcmp(first, second, sizeof first) != 0) return false;
    std::memcpy(header->bytes, first, sizeof header->bytes);
    return true;
}

const char* vfsName() {
    static std::once_flag once;
    static sqlite3_vfs vfs;
    static bool registered = false;
    std::call_once(once, [] {
        sqlite3_vfs* base = realVfs();
        if (!base || base->iVersion < 2) return;
        std::memset(&vfs, 0, sizeof vfs);
        vfs.iVersion = 2;
        pathRoom = align16(static_cast<size_t>(base->mxPathname) + 16);
        vfs.szOsFile = static_cast<int>(kShimSize + pathRoom) + base->szOsFile;
        vfs.mxPathname = base->mxPathname;
        vfs.zName = kVfsName;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    });
    return registered ? kVfsName : nullptr;
}

}  // namespace eng
