// Database objects as rows: the object's row and the places of its 64 KiB blocks in the side
// file, read through a cache of one block and written a whole block at a time.
#include "objrows.h"
#include "crypto.h"
#include "objfile.h"
#include "objowners.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace eng {
namespace {

int64_t blockRowId(DWORD id, DWORD index) { return (int64_t(id) << kStoredBlockShift) + index; }

// Bytes that block `index` of an object of size stored bytes holds.
size_t blockLength(DWORD size, DWORD index) {
    const uint64_t start = uint64_t(index) << kStoredBlockShift;
    return start >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(kStoredBlock, size - start));
}

// Whether the bytes a block row names may be given back when it goes: a length past a block is
// no block's (the row lies, and the bytes after the block are others'), so those never are.
bool givenBackWhole(int64_t pos, int64_t length) { return pos >= 0 && length > 0 && length <= kStoredBlock; }

// Where the bytes of block row `row` lie in the side file; false when it has no row.
STATUS blockPlace(DbFile& file, int64_t row, bool* found, int64_t* pos, int64_t* length) {
    Stmt q(file, "SELECT pos, length FROM object_extents WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, row);
    const int rc = q.step();
    *found = rc == SQLITE_ROW;
    if (rc == SQLITE_DONE) return NOERROR;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    *pos = q.integer(0);
    *length = q.integer(1);
    return *pos < 0 || *length < 0 ? ERR_CORRUPT : NOERROR;
}

// Block `index` as stored (zero bytes when it has no row) into out, which gets its length.
STATUS readBlockRow(DbFile& file, DWORD id, DWORD index, size_t length, std::vector<uint8_t>* out) {
    bool found = false;
    int64_t pos = 0, stored = 0;
    if (STATUS st = blockPlace(file, blockRowId(id, index), &found, &pos, &stored)) return st;
    if (!found) {
        out->assign(length, 0);
        return NOERROR;
    }
    if (uint64_t(stored) != length) return ERR_CORRUPT;
    out->resize(length);
    return file.objects().read(uint64_t(pos), out->data(), length);
}

// Appends size bytes that put writes at the place it is given (see appendObjectBytes).
STATUS appendWith(DbFile& file, size_t size, const std::function<STATUS(uint64_t)>& put, int64_t* pos) {
    // Only a commit may name the bytes, after they are flushed (Transaction::commit).
    if (sqlite3_get_autocommit(file.sql)) return ERR_INTERNAL;
    int64_t end = 0;
    if (STATUS st = objectsEnd(file, &end)) return st;
    if (STATUS st = put(uint64_t(end))) return st;
    if (STATUS st = setMeta(file, "objects_end", end + int64_t(size))) return st;
    *pos = end;
    return NOERROR;
}

// Writes block `index` of the object whole, its size bytes appended by put.
STATUS putBlockWith(DbFile& file, DWORD id, DWORD index, size_t size, const std::function<STATUS(uint64_t)>& put) {
    const int64_t row = blockRowId(id, index);
    bool found = false;
    int64_t oldPos = 0, oldLength = 0;
    if (STATUS st = blockPlace(file, row, &found, &oldPos, &oldLength)) return st;
    int64_t pos = 0;
    if (STATUS st = appendWith(file, size, put, &pos)) return st;
    Stmt q(file, "INSERT OR REPLACE INTO object_extents(id, pos, length) VALUES(?1, ?2, ?3)");
    if (STATUS st = q.status()) return st;
    q.bind(1, row).bind(2, pos).bind(3, int64_t(size));
    if (STATUS st = q.run()) return st;
    // The bytes the block held before are given back once the change is committed.
    if (found && givenBackWhole(oldPos, oldLength)) file.objects().release(uint64_t(oldPos), uint64_t(oldLength), true);
    return NOERROR;
}

}  // namespace

// Bytes past the end were written by a transaction that did not commit and are written over.
STATUS objectsEnd(DbFile& file, int64_t* end) {
    if (STATUS st = Stmt(file, "SELECT value FROM meta WHERE key = 'objects_end'").integerRow(0, end)) return st;
    return *end < 0 ? ERR_CORRUPT : NOERROR;
}

STATUS appendObjectBytes(DbFile& file, const uint8_t* bytes, size_t size, int64_t* pos) {
    return appendWith(file, size, [&](uint64_t at) { return file.objects().write(at, bytes, size); }, pos);
}

STATUS objectInfo(DbFile& file, DWORD id, ObjectInfo* info) {
    Stmt q(file, "SELECT class, privileges, size FROM objects WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, id);
    int rc = q.step();
    if (rc == SQLITE_DONE) return ERR_OBJECT_NOT_FOUND;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    const int64_t size = q.integer(2);
    if (size < 0 || size > 0x7FFFFFFF) return ERR_CORRUPT;
    info->objectClass = static_cast<WORD>(q.integer(0));
    info->privileges = static_cast<WORD>(q.integer(1));
    info->size = static_cast<DWORD>(size);
    return NOERROR;
}

STATUS newObjectRow(DbFile& file, DWORD size, WORD objectClass, WORD privileges, DWORD* id) {
    if (size > 0x7FFFFFFFu) return ERR_TOO_BIG;
    // Held by this process until a stored note names it (objowners.h).
    Stmt q(file, "INSERT INTO objects(class, privileges, size, holder) VALUES(?1, ?2, ?3, ?4)");
    if (STATUS st = q.status()) return st;
    q.bind(1, objectClass).bind(2, privileges).bind(3, size);
    if (thisProcessHolder().empty())
        q.bindNull(4);
    else
        q.bindText(4, thisProcessHolder());
    if (STATUS st = q.run()) return st;
    const sqlite3_int64 made = sqlite3_last_insert_rowid(file.sql);
    if (made <= 0 || made > 0xFFFFFFFF) return ERR_TOO_BIG;
    *id = static_cast<DWORD>(made);
    return NOERROR;
}

STATUS putBlockRow(DbFile& file, DWORD id, DWORD index, const uint8_t* bytes, size_t size) {
    return putBlockWith(file, id, index, size, [&](uint64_t at) { return file.objects().write(at, bytes, size); });
}

namespace {

// Gives back the bytes of [from, to) that no place in `kept` covers.
void releaseBeside(DbFile& file, uint64_t from, uint64_t to, const NamedPlaces& kept, bool inTransaction) {
    auto k = std::upper_bound(kept.begin(), kept.end(), std::make_pair(from, UINT64_MAX));
    if (k != kept.begin() && std::prev(k)->second > from) --k;
    for (; from < to && k != kept.end() && k->first < to; ++k) {
        if (k->first > from) file.objects().release(from, k->first - from, inTransaction);
        from = std::max(from, k->second);
    }
    if (from < to) file.objects().release(from, to - from, inTransaction);
}

}  // namespace

STATUS namedPlacesBesides(DbFile& file, const std::vector<DWORD>& freed, NamedPlaces* places) {
    places->clear();
    std::vector<int64_t> sorted;
    for (DWORD id : freed) sorted.push_back(id);
    std::sort(sorted.begin(), sorted.end());
    Stmt q(file, "SELECT id >> 16, pos, length FROM object_extents ORDER BY pos", Stmt::own);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        const int64_t pos = q.integer(1), length = q.integer(2);
        if (pos < 0 || length <= 0 || std::binary_search(sorted.begin(), sorted.end(), q.integer(0))) continue;
        const uint64_t start = uint64_t(pos), end = start + uint64_t(length);
        if (!places->empty() && start <= places->back().second)
            places->back().second = std::max(places->back().second, end);
        else
            places->emplace_back(start, end);
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

STATUS deleteObjectRows(DbFile& file, DWORD id, bool* found, const NamedPlaces* kept) {
    // The object's row goes first: should its blocks stay behind after a failure, nothing
    // reaches them (object IDs are never used again).
    {
        Stmt q(file, "DELETE FROM objects WHERE id = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, id);
        if (STATUS st = q.run()) return st;
        if (found) *found = sqlite3_changes(file.sql) != 0;
    }
    std::vector<std::pair<uint64_t, uint64_t>> places;
    {
        Stmt q(file, "SELECT pos, length FROM object_extents WHERE id BETWEEN ?1 AND ?2");
        if (STATUS st = q.status()) return st;
        q.bind(1, blockRowId(id, 0)).bind(2, blockRowId(id, kStoredBlock - 1));
        int rc;
        while ((rc = q.step()) == SQLITE_ROW)
            if (givenBackWhole(q.integer(0), q.integer(1))) places.emplace_back(q.integer(0), q.integer(1));
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    Stmt q(file, "DELETE FROM object_extents WHERE id BETWEEN ?1 AND ?2");
    if (STATUS st = q.status()) return st;
    q.bind(1, blockRowId(id, 0)).bind(2, blockRowId(id, kStoredBlock - 1));
    if (STATUS st = q.run()) return st;
    // The freed bytes leave the side file once no committed row names them.
    const bool inTransaction = !sqlite3_get_autocommit(file.sql);
    for (const auto& p : places) {
        if (kept)
            releaseBeside(file, p.first, p.first + p.second, *kept, inTransaction);
        else
            file.objects().release(p.first, p.second, inTransaction);
    }
    return NOERROR;
}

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

STATUS resizeObjectRows(DbFile& file, DWORD id, DWORD oldSize, DWORD newSize) {
    if (oldSize == newSize) return NOERROR;
    // Blocks wholly past the new end go; their bytes leave the side file once committed.
    const DWORD keep = static_cast<DWORD>((uint64_t(newSize) + kStoredBlock - 1) >> kStoredBlockShift);
    if (newSize < oldSize) {
        std::vector<std::pair<uint64_t, uint64_t>> places;
        {
            Stmt q(file, "SELECT pos, length FROM object_extents WHERE id BETWEEN ?1 AND ?2");
            if (STATUS st = q.status()) return st;
            q.bind(1, blockRowId(id, keep)).bind(2, blockRowId(id, kStoredBlock - 1));
            int rc;
            while ((rc = q.step()) == SQLITE_ROW)
                if (givenBackWhole(q.integer(0), q.integer(1))) places.emplace_back(q.integer(0), q.integer(1));
            if (rc != SQLITE_DONE) return sqlStatus(rc);
        }
        Stmt q(file, "DELETE FROM object_extents WHERE id BETWEEN ?1 AND ?2");
        if (STATUS st = q.status()) return st;
        q.bind(1, blockRowId(id, keep)).bind(2, blockRowId(id, kStoredBlock - 1));
        if (STATUS st = q.run()) return st;
        for (const auto& p : places) file.objects().release(p.first, p.second, true);
    }
    // The block that holds the smaller end changes its length: it is rewritten, cut or grown
    // with zeros (a block without a row reads as zeros at any length).
    const DWORD smaller = std::min(oldSize, newSize);
    if (smaller % kStoredBlock != 0) {
        const DWORD index = smaller >> kStoredBlockShift;
        bool found = false;
        int64_t pos = 0, stored = 0;
        if (STATUS st = blockPlace(file, blockRowId(id, index), &found, &pos, &stored)) return st;
        if (found) {
            std::vector<uint8_t> block;
            if (STATUS st = readBlockRow(file, id, index, blockLength(oldSize, index), &block)) return st;
            block.resize(blockLength(newSize, index), 0);
            if (STATUS st = putBlockRow(file, id, index, block.data(), block.size())) return st;
        }
    }
    Stmt q(file, "UPDATE objects SET size = ?2 WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, id).bind(2, newSize);
    return q.run();
}

STATUS StoredReader::load(DWORD index) {
    if (loaded_ && index_ == index) return NOERROR;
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
        const size_t n = std::min(length, block_.size() - within);
        std::memcpy(out, block_.data() + within, n);
        out += n;
        offset += n;
        length -= n;
    }
    return NOERROR;
}

STATUS storedDigest(DbFile& file, DWORD id, uint8_t digest[32]) {
    ObjectInfo info;
    if (STATUS st = objectInfo(file, id, &info)) return st;
    StoredReader reader(file, id, info.size);
    std::vector<uint8_t> block(kStoredBlock);
    uint64_t at = 0;
    STATUS st = NOERROR;
    const bool digested = crypto::sha256Pieces(
        [&](const uint8_t** data, size_t* size) {
            *data = block.data();
            *size = static_cast<size_t>(std::min<uint64_t>(kStoredBlock, info.size - at));
            if (*size && (st = reader.read(at, block.data(), *size))) return false;
            at += *size;
            return true;
        },
        digest);
    if (st) return st;
    return digested ? NOERROR : ERR_SEC_CRYPTO;
}

int StoredReader::copyTo(fs::File& out, STATUS* status) {
    *status = NOERROR;
    fs::WriteBehind behind(out);
    std::vector<uint8_t> zeros;
    for (uint64_t at = 0; at < size_; at += kStoredBlock) {
        const DWORD index = static_cast<DWORD>(at >> kStoredBlockShift);
        const size_t length = blockLength(size_, index);
        bool found = false;
        int64_t pos = 0, stored = 0;
        if ((*status = blockPlace(file_, blockRowId(id_, index), &found, &pos, &stored))) return 0;
        if (found && uint64_t(stored) != length) {
            *status = ERR_CORRUPT;
            return 0;
        }
        int error = 0;
        if (found) {
            error = file_.objects().copyOut(uint64_t(pos), length, out, at);
        } else {
            zeros.resize(length);
            error = out.writeAt(zeros.data(), length, at);
        }
        if (error == ENODATA) *status = ERR_CORRUPT;
        if (error || (error = behind.grown(at + length))) return error;
    }
    return 0;
}

StoredWriter::~StoredWriter() { crypto::wipe(pending_.data(), pending_.size()); }

STATUS StoredWriter::write(const uint8_t* bytes, size_t size) {
    while (size) {
        if (pending_.empty()) pending_.reserve(kStoredBlock);
        const size_t take = std::min<size_t>(size, kStoredBlock - pending_.size());
        if (take == kStoredBlock) {
            // A whole block given at once goes straight to its row.
            if (STATUS st = putBlockRow(file_, id_, index_, bytes, take)) return st;
        } else {
            pending_.insert(pending_.end(), bytes, bytes + take);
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

STATUS StoredWriter::copyFrom(fs::File& source, uint64_t from, uint64_t size) {
    if (!pending_.empty()) return ERR_BAD_PARAM;
    while (size) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kStoredBlock, size));
        auto put = [&](uint64_t at) { return file_.objects().copyIn(source, from, n, at); };
        if (STATUS st = putBlockWith(file_, id_, index_, n, put)) return st;
        ++index_;
        from += n;
        size -= n;
    }
    return NOERROR;
}

STATUS StoredWriter::finish() {
    if (pending_.empty()) return NOERROR;
    STATUS st = putBlockRow(file_, id_, index_, pending_.data(), pending_.size());
    crypto::wipe(pending_.data(), pending_.size());
    pending_.clear();
    return st;
}

namespace {

struct Extent {
    int64_t row, pos, length;
};

// Every block's place in the side file, in the order of the places.
STATUS extents(DbFile& file, std::vector<Extent>* out) {
    Stmt q(file, "SELECT id, pos, length FROM object_extents ORDER BY pos", Stmt::own);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        const Extent e{q.integer(0), q.integer(1), q.integer(2)};
        if (e.pos < 0 || e.length < 0 || e.length > kStoredBlock) return ERR_CORRUPT;
        out->push_back(e);
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// Writes the blocks one after the other from `to` on, read from `source` at their places, and
// names the new places in the caller's transaction; the side file ends after them.
STATUS moveExtents(ObjectFile& source, DbFile& file, std::vector<Extent>* list, int64_t to) {
    std::vector<uint8_t> bytes;
    for (Extent& e : *list) {
        bytes.resize(static_cast<size_t>(e.length));
        if (STATUS st = source.read(uint64_t(e.pos), bytes.data(), bytes.size())) return st;
        if (STATUS st = file.objects().write(uint64_t(to), bytes.data(), bytes.size())) return st;
        Stmt q(file, "UPDATE object_extents SET pos = ?2 WHERE id = ?1");
        q.bind(1, e.row).bind(2, to);
        if (STATUS st = q.run()) return st;
        e.pos = to;
        to += e.length;
    }
    return setMeta(file, "objects_end", to);
}

}  // namespace

STATUS compactObjects(DbFile& file) {
    std::vector<Extent> list;
    int64_t end = 0, live = 0;
    if (STATUS st = objectsEnd(file, &end)) return st;
    if (STATUS st = extents(file, &list)) return st;
    for (const Extent& e : list) live += e.length;
    if (live < end) {
        // First after the end, then back to the start: each step writes only where no row
        // points, so a crash at any point leaves every block where a committed row says.
        for (int64_t to : {end, int64_t(0)}) {
            if (live == 0 && to) continue;
            Transaction tx(file);
            if (STATUS st = tx.status()) return st;
            if (STATUS st = moveExtents(file.objects(), file, &list, to)) return st;
            if (STATUS st = tx.commit()) return st;
        }
    }
    return file.objects().size() > uint64_t(live) ? file.objects().truncate(uint64_t(live)) : NOERROR;
}

STATUS copyObjectsFrom(DbFile& source, DbFile& copy) {
    std::vector<Extent> list;
    if (STATUS st = extents(copy, &list)) return st;
    return moveExtents(source.objects(), copy, &list, 0);
}

STATUS moveBlockRowsToFile(DbFile& file) {
    {
        Stmt q(file, "SELECT id, data FROM object_blocks ORDER BY id", Stmt::own);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            size_t size = 0;
            const uint8_t* data = q.blob(1, &size);
            int64_t pos = 0;
            if (STATUS st = appendObjectBytes(file, data, size, &pos)) return st;
            Stmt put(file, "INSERT INTO object_extents(id, pos, length) VALUES(?1, ?2, ?3)");
            put.bind(1, q.integer(0)).bind(2, pos).bind(3, int64_t(size));
            if (STATUS st = put.run()) return st;
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    return file.exec("DROP TABLE object_blocks;");
}

}  // namespace eng
