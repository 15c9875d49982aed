// The journal's shared parts: the hash, the pieces of a fold, the sorted lists of extents.
#include "pdbjournal.h"
#include "bigendian.h"
#include "files.h"
#include "pdbstore.h"

#include <algorithm>
#include <cstring>

namespace wy {
namespace pdb {
namespace internal {

Result ioFailure(const std::string& what, const std::string& path, int error) {
    return Fail(Error::Io, what + " " + path + ": " + std::strerror(error), error);
}

std::uint64_t hashOf(const std::uint8_t* p, std::size_t n) {
    // The length goes into the seed, so inputs of different lengths start from different states.
    std::uint64_t h = 0xCBF29CE484222325ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        // Copied rather than cast, as the bytes may begin at an address not aligned for a 64-bit
        // word.
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    // The high half is mixed into the low one, which is all that checkOf keeps.
    return h ^ (h >> 32);
}

std::uint64_t layoutHash(const std::uint8_t* bytes, std::size_t have, std::uint64_t size) {
    // The prefix may be longer than the bytes at hand; the hash then stops at `have`.
    return hashOf(bytes, std::min<std::size_t>(have, LayoutPrefix(bytes, have, size)));
}

// Pieces are appended, so `fold` must come in fresh, and after false it may be partly filled.
bool readFoldBody(const std::uint8_t* p, std::size_t n, FoldBody* fold) {
    if (n < kFoldHeadSize)
        return false;
    fold->size = get64(p);
    fold->device = get64(p + 8);
    fold->inode = get64(p + 16);
    fold->copied = get64(p + 24);
    if (fold->size > StorageLimit() || fold->copied > fold->size)
        return false;
    std::uint64_t copied = 0;
    for (std::size_t at = kFoldHeadSize; at < n;) {
        if (n - at < kPieceHeadSize)
            return false;
        // `copied` is the sum before this piece: copied pieces of 100 and 50 bytes get 0 and 100,
        // and the head must then say 150.
        Piece piece{get64(p + at), get32(p + at + 8), nullptr, copied};
        const std::uint8_t source = p[at + 12];
        at += kPieceHeadSize;
        // Subtracting after the offset check keeps a huge offset from wrapping: in a file of 1000,
        // offset 900 allows 100 bytes, not 101.
        if (source > 1 || piece.offset > fold->size || piece.size > fold->size - piece.offset)
            return false;
        if (source == 0) {
            if (piece.size > n - at)
                return false;
            // Points into the caller's buffer, which must outlive the fold.
            piece.bytes = p + at;
            at += piece.size;
        } else {
            copied += piece.size;
        }
        fold->pieces.push_back(piece);
    }
    return copied == fold->copied;
}

void putPiece(std::vector<std::uint8_t>* body, std::uint64_t offset, std::size_t size, const std::uint8_t* bytes) {
    put64(body, offset);
    put32(body, static_cast<std::uint32_t>(size));
    body->push_back(bytes ? 0 : 1);
    if (bytes && size)
        body->insert(body->end(), bytes, bytes + size);
}

namespace {
bool byUniqueId(const Extent& e, std::uint32_t id) { return e.uniqueId < id; }
}  // namespace

void sortByUniqueId(std::vector<Extent>* extents) {
    const auto before = [](const Extent& a, const Extent& b) { return a.uniqueId < b.uniqueId; };
    if (!std::is_sorted(extents->begin(), extents->end(), before))
        std::sort(extents->begin(), extents->end(), before);
}

// The list must be sorted by ID; the pointer holds only until the list changes.
const Extent* findExtent(const std::vector<Extent>& extents, std::uint32_t id) {
    auto at = std::lower_bound(extents.begin(), extents.end(), id, byUniqueId);
    return at != extents.end() && at->uniqueId == id ? &*at : nullptr;
}

void dropExtent(std::vector<Extent>* extents, std::uint32_t id) {
    auto at = std::lower_bound(extents->begin(), extents->end(), id, byUniqueId);
    if (at != extents->end() && at->uniqueId == id)
        extents->erase(at);
}

void removeJournal(const std::string& path) {
    const std::string journal = JournalPath(path);
    // Without the flush, a crash could bring the removed journal back.
    if (eng::fs::remove(journal) == 0)
        eng::fs::syncFolder(journal);
}

}  // namespace internal
}  // namespace pdb
}  // namespace wy
