// Compound files over a byte array: its bytes become the in-memory tree of an open storage
// (compoundread.cpp), and the tree becomes a standard compound file again (compoundwrite.cpp).
#include "storagetree.h"

#include <algorithm>

namespace com {
namespace {

// Bytes moved per call to the byte array.
constexpr ULONG kChunk = 65536;

}  // namespace

HRESULT loadTree(ILockBytes* bytes, std::shared_ptr<Element>* root) {
    STATSTG stat{};
    HRESULT hr = bytes->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    if (stat.pwcsName) CoTaskMemFree(stat.pwcsName);
    if (stat.cbSize.QuadPart > kMaxCompoundFile) return STG_E_DOCFILECORRUPT;
    std::vector<std::uint8_t> file(static_cast<size_t>(stat.cbSize.QuadPart));
    size_t at = 0;
    while (at < file.size()) {
        ULONG want = static_cast<ULONG>(std::min<size_t>(kChunk, file.size() - at)), got = 0;
        ULARGE_INTEGER offset;
        offset.QuadPart = at;
        hr = bytes->ReadAt(offset, file.data() + at, want, &got);
        if (FAILED(hr)) return hr;
        if (got == 0) return STG_E_READFAULT;
        at += got;
    }
    auto tree = std::make_shared<Element>();
    if (!readTree(file, tree.get())) return STG_E_DOCFILECORRUPT;
    *root = std::move(tree);
    return S_OK;
}

HRESULT saveTree(const Element& root, ILockBytes* bytes) {
    std::vector<std::uint8_t> file = writeTree(root);
    if (file.size() > kMaxCompoundFile) return STG_E_WRITEFAULT;
    const std::uint8_t* data = file.data();
    ULARGE_INTEGER total;
    total.QuadPart = file.size();
    HRESULT hr = bytes->SetSize(total);
    if (FAILED(hr)) return hr;
    std::uint64_t at = 0;
    while (at < total.QuadPart) {
        ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(kChunk, total.QuadPart - at)), put = 0;
        ULARGE_INTEGER offset;
        offset.QuadPart = at;
        hr = bytes->WriteAt(offset, data + at, want, &put);
        if (FAILED(hr)) return hr;
        if (put != want) return STG_E_WRITEFAULT;
        at += put;
    }
    return bytes->Flush();
}

}  // namespace com
