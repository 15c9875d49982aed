// Database objects as rows: the object's row and its 64 KiB block rows, read through a cache of
// one block and written a whole block at a time.
#include "objrows.h"
#include "crypto.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace {

// The object ID fills the high bits and the block index the low 16, so an object's blocks have
// consecutive row IDs that no other object shares. Block 2 of object 3 is row 3 * 65536 + 2 =
// 196610. Sizes up to 0x7FFFFFFF need indexes no higher than 32767.
int64_t blockRowId(DWORD id, DWORD index) { return (int64_t(id) << kStoredBlockShift) + index; }

// Bytes that block `index` of an object of size stored bytes holds.
size_t blockLength(DWORD size, DWORD index) {
    // Only the last block may be short: for 100000 bytes, block 0 holds 65536, block 1 holds 34464
    // and block 2 holds none. The early 0 also keeps size - start from going below zero.
    const uint64_t start = uint64_t(index) << kStoredBlockShift;
    return start >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(kStoredBlock, size - start));
}

// Block `index` as stored (zero bytes when it has no row) into out, which gets its length.
STATUS readBlockRow(DbFile& file, DWORD id, DWORD index, size_t length, std::vector<uint8_t>* out) {
    Stmt q(file, "SELECT data FROM object_blocks WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, blockRowId(id, index));
    const int rc = q.step();
    if (rc == SQLITE_DONE) {
        // This is what lets newObjectRow make an object without writing blocks: they read as zeros
        // until written.
        out->assign(length, 0);
        return NOERROR;
    }
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    size_t size = 0;
    const uint8_t* data = q.blob(0, &size);
    // A row has to be exactly as long as the object's size implies, so whoever writes the last
    // block must store its short length.
    if (size != length) return ERR_CORRUPT;
    out->assign(data, data + size);
    return NOERROR;
}

}  // namespace

STATUS objectInfo(DbFile& file, DWORD id, ObjectInfo* info) {
    Stmt q(file, "SELECT class, privileges, size FROM objects WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, id);
    int rc = q.step();
    if (rc == SQLITE_DONE) return ERR_OBJECT_NOT_FOUND;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    // Checked as 64 bits before the cast, which would otherwise turn a damaged value into a
    // plausible size.
    const int64_t size = q.integer(2);
    if (size < 0 || size > 0x7FFFFFFF) return ERR_CORRUPT;
    info->objectClass = static_cast<WORD>(q.integer(0));
    info->privileges = static_cast<WORD>(q.integer(1));
    info->size = static_cast<DWORD>(size);
    return NOERROR;
}

// Makes the object's row alone; its blocks come later through putBlockRow, writeStoredBytes or a
// StoredWriter.
STATUS newObjectRow(DbFile& file, DWORD size, WORD objectClass, WORD privileges, DWORD* id) {
    if (size > 0x7FFFFFFFu) return ERR_TOO_BIG;
    Stmt q(file, "INSERT INTO objects(class, privileges, size) VALUES(?1, ?2, ?3)");
    if (STATUS st = q.status()) return st;
    q.bind(1, objectClass).bind(2, privileges).bind(3, size);
    if (STATUS st = q.run()) return st;
    const sqlite3_int64 made = sqlite3_last_insert_rowid(file.sql);
    // Besides fitting a DWORD, the ID has to be positive for blockRowId to give it a range of its
    // own.
    if (made <= 0 || made > 0xFFFFFFFF) return ERR_TOO_BIG;
    *id = static_cast<DWORD>(made);
    return NOERROR;
}

// Replaces the whole row, so a caller changing part of a block has to supply the rest of it too.
STATUS putBlockRow(DbFile& file, DWORD id, DWORD index, const uint8_t* bytes, size_t size) {
    Stmt q(file, "INSERT OR REPLACE INTO object_blocks(id, data) VALUES(?1, ?2)");
    if (STATUS st = q.status()) return st;
    q.bind(1, blockRowId(id, index)).bindStatic(2, bytes, size);
    return q.run();
}

STATUS deleteObjectRows(DbFile& file, DWORD id, bool* found) {
    // The object's row goes first: should its blocks stay behind after a failure, nothing
    // reaches them (object IDs are never used again).
    {
        Stmt q(file, "DELETE FROM objects WHERE id = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, id);
        if (STATUS st = q.run()) return st;
        // Taken here because the second DELETE would replace the count with its number of blocks.
        if (found) *found = sqlite3_changes(file.sql) != 0;
    }
    Stmt q(file, "DELETE FROM object_blocks WHERE id BETWEEN ?1 AND ?2");
    if (STATUS st = q.status()) return st;
    // Covers each index the low 16 bits can hold, whatever the object's size: for object 3, rows
    // 196608 to 262143.
    q.bind(1, blockRowId(id, 0)).bind(2, blockRowId(id, kStoredBlock - 1));
    return q.run();
}

// offset + length must lie within size, from which the block lengths are derived. Writing 1000
// bytes at 65000 of a 100000-byte object puts 536 at the end of block 0 and 464 at the start of
// block 1, both merged with what those blocks hold.
STATUS writeStoredBytes(DbFile& file, DWORD id, DWORD size, DWORD offset, const uint8_t* bytes, DWORD length) {
    std::vector<uint8_t> block;
    uint64_t at = offset;
    const uint64_t end = uint64_t(offset) + length;
    while (at < end) {
        const DWORD index = static_cast<DWORD>(at >> kStoredBlockShift);
        const size_t within = static_cast<size_t>(at - (uint64_t(index) << kStoredBlockShift));
        const size_t blockSize = blockLength(size, index);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(blockSize - within, end - at));
        const uint8_t* from = bytes + (at - offset);
        // A block covered in full needs no read first; that includes a short last block, since n
        // is compared with its own length.
        if (within == 0 && n == blockSize) {
            if (STATUS st = putBlockRow(file, id, index, from, n)) return st;
        } else {
            if (STATUS st = readBlockRow(file, id, index, blockSize, &block)) return st;
            std::memcpy(block.data() + within, from, n);
            if (STATUS st = putBlockRow(file, id, index, block.data(), block.size())) return st;
        }
        at += n;
    }
    return NOERROR;
}

STATUS StoredReader::load(DWORD index) {
    // A block stays cached until another is asked for, so a change to its row in between is not
    // seen by this reader.
    if (loaded_ && index_ == index) return NOERROR;
    // Cleared first, because a failed read may leave block_ no longer matching index_.
    loaded_ = false;
    if (STATUS st = readBlockRow(file_, id_, index, blockLength(size_, index), &block_)) return st;
    loaded_ = true;
    index_ = index;
    return NOERROR;
}

STATUS StoredReader::read(uint64_t offset, uint8_t* out, size_t length) {
    if (offset + length > size_) return ERR_CORRUPT;
    while (length) {
        const DWORD index = static_cast<DWORD>(offset >> kStoredBlockShift);
        if (STATUS st = load(index)) return st;
        const size_t within = static_cast<size_t>(offset - (uint64_t(index) << kStoredBlockShift));
        // Stops at the block's end; the loop carries on in the next block. The range check above
        // keeps within below the block's length, so n is at least 1.
        const size_t n = std::min(length, block_.size() - within);
        std::memcpy(out, block_.data() + within, n);
        out += n;
        offset += n;
        length -= n;
    }
    return NOERROR;
}

// Pending bytes are wiped, not stored: without finish() a short last block is lost.
StoredWriter::~StoredWriter() { crypto::wipe(pending_.data(), pending_.size()); }

// Takes input in pieces of any size. A first call with 70000 bytes stores 65536 directly and keeps
// 4464 pending; 61072 more complete the second block.
STATUS StoredWriter::write(const uint8_t* bytes, size_t size) {
    while (size) {
        // Room for a full block is set aside at once, so the buffer does not move, leaving copies
        // behind, as it fills.
        if (pending_.empty()) pending_.reserve(kStoredBlock);
        const size_t take = std::min<size_t>(size, kStoredBlock - pending_.size());
        if (take == kStoredBlock) {
            // A whole block given at once goes straight to its row.
            if (STATUS st = putBlockRow(file_, id_, index_, bytes, take)) return st;
        } else {
            pending_.insert(pending_.end(), bytes, bytes + take);
            // Still short of a block means that all the input was taken.
            if (pending_.size() < kStoredBlock) return NOERROR;
            if (STATUS st = putBlockRow(file_, id_, index_, pending_.data(), pending_.size())) return st;
            pending_.clear();
        }
        ++index_;
        bytes += take;
        size -= take;
    }
    return NOERROR;
}

// Stores the short last block; nothing is left to do when the total is a multiple of the block
// size. It ends the writing: index_ does not advance, so bytes written afterwards would replace
// this row.
STATUS StoredWriter::finish() {
    if (pending_.empty()) return NOERROR;
    STATUS st = putBlockRow(file_, id_, index_, pending_.data(), pending_.size());
    crypto::wipe(pending_.data(), pending_.size());
    pending_.clear();
    return st;
}

}  // namespace eng
