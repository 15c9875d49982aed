// The journal of a handheld database file, shared by the store's files: its format (see
// pdbstore.cpp), the hash that names the file a journal follows and checks its entries, the
// pieces of a fold, and the sorted lists of where records lie.
#pragma once

#include "pdbstore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wy {
namespace pdb {
namespace internal {

inline const std::uint8_t kMagic[4] = {'W', 'Y', 'P', 'J'};
constexpr std::size_t kJournalHeaderSize = 20;
constexpr std::size_t kEntryHeadSize = 17;             // kind and the four header numbers
constexpr std::size_t kFoldHeadSize = 32;              // a fold's size, device, inode, copied bytes
constexpr std::size_t kPieceHeadSize = 13;             // a piece's offset, length and source
// A journal holds at most four times the storage (a fold that fails lets it grow).
inline std::uint64_t maxJournalSize() { return 4 * StorageLimit(); }

Result ioFailure(const std::string& what, const std::string& path, int error);

// A fast 64-bit hash of bytes (not for security: it tells a journal's file from another).
std::uint64_t hashOf(const std::uint8_t* p, std::size_t n);
inline std::uint32_t checkOf(const std::uint8_t* p, std::size_t n) { return static_cast<std::uint32_t>(hashOf(p, n)); }
// The hash a journal names its file by: that of the file's layout bytes.
std::uint64_t layoutHash(const std::uint8_t* bytes, std::size_t have, std::uint64_t size);

// The pieces of a fold entry's body, checked whole before anything is written: each inside
// the new size, the copied ones adding up to the bytes that follow the entry. False for a body
// that is not one.
struct Piece {
    std::uint64_t offset;    // in the new file
    std::uint32_t size;
    const std::uint8_t* bytes;  // in the entry, or null: at `copied` in the bytes after it
    std::uint64_t copied;
};
struct FoldBody {
    std::uint64_t size = 0, device = 0, inode = 0, copied = 0;
    std::vector<Piece> pieces;
};
bool readFoldBody(const std::uint8_t* p, std::size_t n, FoldBody* fold);
// Removes the journal beside the database file at `path`, and flushes the folder when it went.
void removeJournal(const std::string& path);
// A piece's head, and its bytes when they are in the entry (`bytes` not null).
void putPiece(std::vector<std::uint8_t>* body, std::uint64_t offset, std::size_t size, const std::uint8_t* bytes);

// Records mostly stand in the order of their IDs: extents are sorted only when they do not.
void sortByUniqueId(std::vector<Extent>* extents);
const Extent* findExtent(const std::vector<Extent>& extents, std::uint32_t id);
void dropExtent(std::vector<Extent>* extents, std::uint32_t id);

}  // namespace internal
}  // namespace pdb
}  // namespace wy
