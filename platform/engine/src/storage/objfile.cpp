// The side file of a database's object bytes: writes, reads, flushing before a commit and
// giving back what a commit freed.
#include "objfile.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace eng {
STATUS ObjectFile::open(bool create) {
    if (open_ && (writable_ || !create)) return NOERROR;
    int error = file_.open(path_, O_RDWR);
    writable_ = error == 0;
    if (error == ENOENT && create) {
        if ((error = file_.open(path_, O_RDWR | O_CREAT, 0600))) return fs::statusOf(error);
        writable_ = true;
        // The new name must outlast a crash before any row names its bytes.
        fs::syncFolder(path_);
    } else if (error == EACCES || error == EROFS) {
        if (create) return ERR_IO;
        if ((error = file_.open(path_, O_RDONLY))) return fs::statusOf(error);
    } else if (error == ENOENT) {
        return ERR_CORRUPT;  // rows name bytes of a file that is gone
    } else if (error) {
        return fs::statusOf(error);
    }
    open_ = true;
    return NOERROR;
}

STATUS ObjectFile::write(uint64_t pos, const uint8_t* bytes, size_t size) {
    if (STATUS st = open(true)) return st;
    if (int error = file_.writeAt(bytes, size, pos)) return fs::statusOf(error);
    written(pos, size);
    return NOERROR;
}

STATUS ObjectFile::copyIn(fs::File& source, uint64_t from, size_t size, uint64_t pos) {
    if (STATUS st = open(true)) return st;
    if (int error = file_.copyFrom(source, from, size, pos)) return error == ENODATA ? ERR_IO : fs::statusOf(error);
    written(pos, size);
    return NOERROR;
}

int ObjectFile::copyOut(uint64_t pos, size_t size, fs::File& out, uint64_t to) {
    if (STATUS st = open(false)) return st == ERR_CORRUPT ? ENODATA : EIO;
    return out.copyFrom(file_, pos, size, to);
}

void ObjectFile::written(uint64_t pos, size_t size) {
    if (!dirty_) writebackFrom_ = writebackTo_ = pos;
    dirty_ = true;
    if (pos == writebackTo_) {
        writebackTo_ = pos + size;
        if (writebackTo_ - writebackFrom_ >= fs::kWritebackStep) {
            file_.startWriteback(writebackFrom_, writebackTo_ - writebackFrom_);
            writebackFrom_ = writebackTo_;
        }
    }
}

STATUS ObjectFile::read(uint64_t pos, uint8_t* out, size_t size) {
    if (STATUS st = open(false)) return st;
    size_t got = 0;
    if (int error = file_.readAt(out, size, pos, &got)) return fs::statusOf(error);
    return got == size ? NOERROR : ERR_CORRUPT;
}

void ObjectFile::release(uint64_t pos, uint64_t size, bool inTransaction) {
    if (!size) return;
    if (inTransaction) {
        released_.emplace_back(pos, size);
        return;
    }
    // Best effort: bytes not given back stay unnamed until the file is compacted.
    if (open(true) == NOERROR) giveBack(pos, pos + size, 0);
}

bool ObjectFile::readsAsZeros(uint64_t from, uint64_t to) noexcept {
    uint8_t bytes[kFileBlock];
    size_t got = 0;
    if (to <= from || to - from > sizeof bytes || file_.readAt(bytes, size_t(to - from), from, &got) || got != to - from)
        return false;
    // The first byte is zero and each byte equals the next: one library compare, not a loop.
    return bytes[0] == 0 && std::memcmp(bytes, bytes + 1, got - 1) == 0;
}

void ObjectFile::giveBack(uint64_t from, uint64_t to, uint64_t limit) noexcept {
    // A hole covers whole blocks of the file system: bytes that share a block with bytes still
    // named keep that block. Such neighbours that read as zeros (given back before, for one:
    // giving back part of a block writes zeros) are no loss, so the hole takes their block in.
    const uint64_t head = from / kFileBlock * kFileBlock;
    const uint64_t tail = (to + kFileBlock - 1) / kFileBlock * kFileBlock;
    if (head < from && readsAsZeros(head, from)) from = head;
    if (tail > to && tail <= limit && readsAsZeros(to, tail)) to = tail;
    (void)file_.discard(from, to - from);
}

uint64_t ObjectFile::size() {
    if (open(false) != NOERROR) return 0;
    struct stat sb;
    return file_.stat(&sb) == 0 && sb.st_size > 0 ? static_cast<uint64_t>(sb.st_size) : 0;
}

STATUS ObjectFile::truncate(uint64_t size) {
    STATUS st = open(true);
    if (st == ERR_CORRUPT) return NOERROR;
    if (st) return st;
    return fs::statusOf(file_.truncate(size));
}

STATUS ObjectFile::beforeCommit() {
    if (!dirty_) return NOERROR;
    if (int error = file_.dataSync()) return fs::statusOf(error);
    dirty_ = false;
    return NOERROR;
}

void ObjectFile::afterCommit(uint64_t end) noexcept {
    // The bytes of freed objects (an attachment deleted, a clear original sealed) leave the file
    // at once rather than waiting for a compaction; neighbouring pieces (the pages of an OLE
    // object's storage, the blocks of one attachment) go as one.
    if (!released_.empty() && open(true) == NOERROR) {
        std::sort(released_.begin(), released_.end());
        uint64_t from = released_.front().first, to = from;
        for (const auto& r : released_) {
            if (r.first > to) {
                giveBack(from, to, end);
                from = r.first;
            }
            to = std::max(to, r.first + r.second);
        }
        giveBack(from, to, end);
    }
    released_.clear();
}

void ObjectFile::afterRollback() noexcept {
    released_.clear();
    dirty_ = false;
}

void ObjectFile::close() noexcept {
    (void)file_.close();
    open_ = writable_ = dirty_ = false;
    released_.clear();
}

}  // namespace eng
