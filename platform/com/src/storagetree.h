// The in-memory form of an open compound file (a tree of storages and streams), how it is read
// from and written to its byte array, and the UTF-16 names of its elements.
#pragma once

#include "comstorage.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace com {

// The deepest storage a file holds (the root's children are at 1): reading refuses deeper ones
// (a directory that loops on itself), and none deeper is made.
constexpr int kMaxDepth = 64;
// The largest compound file read into memory, and the largest stream it holds.
constexpr std::uint64_t kMaxCompoundFile = 0x40000000u;
// Bytes moved per call to the byte array.
constexpr ULONG kChunkBytes = 65536;

struct Element {
    bool storage = false;
    CLSID clsid{};
    std::uint32_t stateBits = 0;
    std::uint64_t created = 0, modified = 0;  // a storage's FILETIMEs; a stream has none
    std::vector<std::uint8_t> bytes;  // a stream's contents
    std::vector<std::pair<std::u16string, std::shared_ptr<Element>>> children;  // in order

    // The child of that name (compared without regard to case), or null.
    std::shared_ptr<Element> find(const std::u16string& name) const;
    void remove(const std::u16string& name);
};

// The tree the byte array holds: S_OK, STG_E_DOCFILECORRUPT for bytes that are no compound
// file, or the byte array's own failure.
HRESULT loadTree(ILockBytes* bytes, std::shared_ptr<Element>* root);
// Reads the file's bytes into the (empty) root: false for bytes that are no compound file.
bool readTree(const std::uint8_t* file, size_t size, Element* root);
// Writes the tree as a compound file over the byte array's whole contents and flushes it.
HRESULT saveTree(const Element& root, ILockBytes* bytes);

// Sets the byte array's size to that of the compound file that holds the tree and writes the
// file over it, in pieces, without the file ever whole in memory.
HRESULT writeTree(const Element& root, ILockBytes* bytes);

// The name as names are compared: every character by its simple upper-case mapping.
std::u16string foldedName(const std::u16string& name);
// Whether a comes before b as a compound file orders the names of siblings: the shorter first,
// then by their characters as names are compared; only the first `length` characters count.
bool nameBefore(const std::u16string& a, const std::u16string& b, size_t length);

// An element name: 1 to 31 characters, none of them '/', '\\', ':' or '!'. False otherwise.
bool validName(LPCOLESTR name, std::u16string* out);

}  // namespace com
