// The side file of a database that holds the bytes of its objects ("<database>-objects"), so
// that a large attachment is written once rather than to the log and then again to the
// database. The file is only ever appended to while a write transaction is under way; the
// rows that name its bytes (objrows.h) are committed only after the bytes are flushed, and
// bytes that rows stop naming are given back to the file system only once that is committed.
#pragma once

#include "files.h"

#include <string>
#include <utility>
#include <vector>

namespace eng {

class ObjectFile {
public:
    explicit ObjectFile(std::string path) : path_(std::move(path)) {}
    ObjectFile(const ObjectFile&) = delete;
    ObjectFile& operator=(const ObjectFile&) = delete;

    const std::string& path() const { return path_; }
    // Writes bytes at pos (made with its folder flushed when missing); flushed before the
    // transaction commits.
    STATUS write(uint64_t pos, const uint8_t* bytes, size_t size);
    // Copies size bytes at `from` of another file to pos, as write does: ERR_IO when the source
    // ends first.
    STATUS copyIn(fs::File& source, uint64_t from, size_t size, uint64_t pos);
    // Copies size bytes at pos into `out` at `to`: 0 or an errno value (ENODATA when this file
    // is missing or ends first).
    int copyOut(uint64_t pos, size_t size, fs::File& out, uint64_t to);
    // Reads exactly size bytes at pos: ERR_CORRUPT when the file is missing or shorter.
    STATUS read(uint64_t pos, uint8_t* out, size_t size);
    // Bytes no row names once the transaction commits (at once when none is under way).
    void release(uint64_t pos, uint64_t size, bool inTransaction);
    // The size of the file (0 when there is none).
    uint64_t size();
    // Cuts the file to size bytes (nothing when it is missing).
    STATUS truncate(uint64_t size);

    // Around the commit of a write transaction: the bytes written are flushed first (a
    // failure keeps the transaction from committing); released bytes are given back after
    // it; a rollback forgets both (bytes written past the committed end are written over).
    STATUS beforeCommit();
    void afterCommit() noexcept;
    void afterRollback() noexcept;
    // Closes the file (a later call opens it again).
    void close() noexcept;

private:
    STATUS open(bool create);
    void written(uint64_t pos, size_t size);
    std::string path_;
    fs::File file_;
    bool open_ = false;
    bool writable_ = false;
    bool dirty_ = false;            // written since the last flush
    uint64_t writebackFrom_ = 0;    // bytes from here on are not yet handed to writeback
    uint64_t writebackTo_ = 0;
    std::vector<std::pair<uint64_t, uint64_t>> released_;
};

}  // namespace eng
