// How a database object is stored: a row of the objects table (class, privileges and the stored
// size) and its bytes in the database's side file (objfile.h), one piece per 64 KiB of stored
// bytes, each appended whole when written and named by a row of object_extents (its place and
// length), so that a large object is written once. A block row's ID is the object's ID times
// 65536 plus the block's index; a block that has no row reads as zero bytes (an object just
// allocated has none).
#pragma once

#include "files.h"
#include "storage.h"

namespace eng {

constexpr DWORD kStoredBlock = 65536;
constexpr int kStoredBlockShift = 16;

struct ObjectInfo {
    DWORD size = 0;  // stored bytes
    WORD objectClass = 0;
    WORD privileges = 0;
};

// The object's row: ERR_OBJECT_NOT_FOUND when there is none.
STATUS objectInfo(DbFile& file, DWORD id, ObjectInfo* info);
// A new object of size stored bytes, all zero, in the caller's transaction, held by this process.
STATUS newObjectRow(DbFile& file, DWORD size, WORD objectClass, WORD privileges, DWORD* id);
// Where the side file's named bytes end ("objects_end"): the next bytes are appended there.
STATUS objectsEnd(DbFile& file, int64_t* end);
// Appends bytes to the side file inside the caller's write transaction: *pos is where they lie.
STATUS appendObjectBytes(DbFile& file, const uint8_t* bytes, size_t size, int64_t* pos);
// Writes block `index` of the object whole (its bytes, as many as the block holds).
STATUS putBlockRow(DbFile& file, DWORD id, DWORD index, const uint8_t* bytes, size_t size);
// The places in the side file that the block rows of objects name, joined where they touch or
// overlap and in order: [start, end) pairs.
using NamedPlaces = std::vector<std::pair<uint64_t, uint64_t>>;
// The places every block row names but those of the objects given (which are to be freed).
STATUS namedPlacesBesides(DbFile& file, const std::vector<DWORD>& freed, NamedPlaces* places);
// Deletes the object's row and blocks; *found tells whether it had a row. The bytes its blocks
// held are given back, but never those of a block row whose length lies (past a block), nor
// those in `kept` (for a file whose rows may lie: another object's bytes its row names too).
STATUS deleteObjectRows(DbFile& file, DWORD id, bool* found, const NamedPlaces* kept = nullptr);
// Writes length bytes at offset of an object of size stored bytes, block by block: a block
// written whole is put as it is, a block written in part is read, changed and put.
STATUS writeStoredBytes(DbFile& file, DWORD id, DWORD size, DWORD offset, const uint8_t* bytes, DWORD length);

// Gives the object a new size inside the caller's write transaction: the first min(old, new)
// bytes stay, added bytes read as zero.
STATUS resizeObjectRows(DbFile& file, DWORD id, DWORD oldSize, DWORD newSize);

// Moves the blocks together at the start of the side file and cuts off what no row names (in
// transactions of its own).
STATUS compactObjects(DbFile& file);
// Gives a copy of a database (whose rows name places in the source's side file) the bytes of
// its blocks, one after the other in its own side file, inside the caller's transaction.
STATUS copyObjectsFrom(DbFile& source, DbFile& copy);
// Moves the blocks kept as rows of object_blocks (schema version 6) into the side file, in the
// caller's transaction.
STATUS moveBlockRowsToFile(DbFile& file);

// Reads the stored bytes of one object at any offset, keeping the last block it read.
class StoredReader {
public:
    StoredReader(DbFile& file, DWORD id, DWORD size) : file_(file), id_(id), size_(size) {}
    // ERR_CORRUPT when a block row holds other than the bytes its place in the object asks.
    STATUS read(uint64_t offset, uint8_t* out, size_t length);
    // Copies every stored byte into out (from its start) without passing them through this
    // process where the file system lets it. Returns 0 or the errno value of a failed copy or
    // write; *status is the engine status of a failure that is not one of out's (ERR_CORRUPT for
    // a block that is missing from the side file or has the wrong length).
    int copyTo(fs::File& out, STATUS* status);

private:
    STATUS load(DWORD index);
    DbFile& file_;
    DWORD id_;
    DWORD size_;
    bool loaded_ = false;
    DWORD index_ = 0;
    std::vector<uint8_t> block_;
};

// The SHA-256 of an object's stored bytes (ERR_OBJECT_NOT_FOUND when it has no row): what two
// replicas' copies of one object share whatever their IDs.
STATUS storedDigest(DbFile& file, DWORD id, uint8_t digest[32]);

// Gathers stored bytes given in order into whole blocks and puts each once it is full.
class StoredWriter {
public:
    StoredWriter(DbFile& file, DWORD id) : file_(file), id_(id) {}
    ~StoredWriter();
    StoredWriter(const StoredWriter&) = delete;
    StoredWriter& operator=(const StoredWriter&) = delete;
    STATUS write(const uint8_t* bytes, size_t size);
    // Copies size bytes at `from` of a file as whole blocks (all of them, or the rest of the
    // object): nothing may be pending.
    STATUS copyFrom(fs::File& source, uint64_t from, uint64_t size);
    // Puts the last, partial block.
    STATUS finish();

private:
    DbFile& file_;
    DWORD id_;
    DWORD index_ = 0;
    std::vector<uint8_t> pending_;
};

}  // namespace eng
