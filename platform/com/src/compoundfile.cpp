// Compound files over a byte array: its bytes become the in-memory tree of an open storage
// (compoundread.cpp), and the tree becomes a standard compound file again (compoundwrite.cpp),
// flushed.
#include "storagetree.h"

#include <algorithm>
#include <memory>

namespace com {

HRESULT loadTree(ILockBytes* bytes, std::shared_ptr<Element>* root) {
    STATSTG stat{};
    HRESULT hr = bytes->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    if (stat.pwcsName) CoTaskMemFree(stat.pwcsName);
    if (stat.cbSize.QuadPart > kMaxCompoundFile) return STG_E_DOCFILECORRUPT;
    // Not filled before the reads: each byte is read into it once.
    const size_t size = static_cast<size_t>(stat.cbSize.QuadPart);
    const std::unique_ptr<std::uint8_t[]> file(new std::uint8_t[size ? size : 1]);
    size_t at = 0;
    while (at < size) {
        ULONG want = static_cast<ULONG>(std::min<size_t>(kChunkBytes, size - at)), got = 0;
        ULARGE_INTEGER offset;
        offset.QuadPart = at;
        hr = bytes->ReadAt(offset, file.get() + at, want, &got);
        if (FAILED(hr)) return hr;
        if (got == 0 || got > want) return STG_E_READFAULT;
        at += got;
    }
    auto tree = std::make_shared<Element>();
    if (!readTree(file.get(), size, tree.get())) return STG_E_DOCFILECORRUPT;
    *root = std::move(tree);
    return S_OK;
}

HRESULT saveTree(const Element& root, ILockBytes* bytes) {
    const HRESULT hr = writeTree(root, bytes);
    return FAILED(hr) ? hr : bytes->Flush();
}

}  // namespace com
