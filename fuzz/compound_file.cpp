// Compound files from outside (an OLE object's storage in a message or a replicated document),
// opened as the library opens one: it opens or is refused with a status, leaving no reference
// to its byte array; what opens is read element by element, written again as a compound file
// that reads back as the same tree, and takes a new stream that reads back after a commit.
//
// Input: the bytes of a compound file.
#include "compound_files.h"
#include "storagetree.h"
#include "support.h"

#include <map>

namespace {

using compound_files::MemoryBytes;

const char16_t kStream[] = u"FuzzStream";
const char kWritten[] = "bytes a storage keeps";

// A tree that a writer writes again with the same names: every name one a storage takes (no
// surrogate halves, which the library's writer carries as text) and no two alike in one storage.
bool rewritable(const com::Element& element) {
    std::map<std::u16string, int> seen;
    for (const auto& [name, child] : element.children) {
        std::u16string checked;
        if (!com::validName(name.c_str(), &checked) || checked != name) return false;
        for (char16_t c : name)
            if (c >= 0xD800 && c < 0xE000) return false;
        if (++seen[com::foldedName(name)] > 1) return false;
        if (child->storage && !rewritable(*child)) return false;
    }
    return true;
}

// The two trees hold the same storages (class, state bits, times) and streams, by name.
bool same(const com::Element& a, const com::Element& b) {
    if (a.storage != b.storage || a.children.size() != b.children.size()) return false;
    if (!a.storage) return a.bytes == b.bytes;
    if (a.clsid != b.clsid || a.stateBits != b.stateBits || a.created != b.created || a.modified != b.modified)
        return false;
    for (const auto& [name, child] : a.children) {
        const std::shared_ptr<com::Element> other = b.find(name);
        if (!other || !same(*child, *other)) return false;
    }
    return true;
}

// Reads every stream of the storage through its interface, and the storages below it.
void readThrough(IStorage* storage, const com::Element& element, int depth) {
    STATSTG stat;
    FUZZ_CHECK(storage->Stat(&stat, STATFLAG_NONAME) == S_OK, "an open storage answers Stat");
    for (const auto& [name, child] : element.children) {
        std::u16string key;
        if (!com::validName(name.c_str(), &key)) continue;
        if (child->storage) {
            IStorage* inner = nullptr;
            if (depth < 8 && SUCCEEDED(storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                                            nullptr, 0, &inner))) {
                readThrough(inner, *child, depth + 1);
                inner->Release();
            }
            continue;
        }
        IStream* stream = nullptr;
        if (FAILED(storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) continue;
        char buffer[4096];
        ULONG got = 0;
        FUZZ_CHECK(stream->Read(buffer, sizeof buffer, &got) == S_OK && got <= sizeof buffer, "a stream reads");
        stream->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryBytes bytes;
    bytes.bytes.assign(data, data + size);
    std::shared_ptr<com::Element> tree;
    const HRESULT loaded = com::loadTree(&bytes, &tree);
    IStorage* root = nullptr;
    const HRESULT opened = StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root);
    FUZZ_CHECK(SUCCEEDED(opened) == SUCCEEDED(loaded), "a storage opens where its tree reads");
    if (FAILED(opened)) {
        FUZZ_CHECK(root == nullptr && bytes.refs == 1, "a refused file keeps no reference to its bytes");
        return 0;
    }
    readThrough(root, *tree, 0);
    root->Release();
    FUZZ_CHECK(bytes.refs == 1, "a released storage keeps no reference to its bytes");

    // Written again, the tree reads back the same.
    if (rewritable(*tree)) {
        MemoryBytes copy;
        std::shared_ptr<com::Element> again;
        if (com::saveTree(*tree, &copy) == S_OK) {
            FUZZ_CHECK(com::loadTree(&copy, &again) == S_OK, "a written tree reads back");
            FUZZ_CHECK(same(*tree, *again), "a written tree reads back the same");
        }
    }

    // A new stream, committed, reads back.
    if (FAILED(StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED,
                                          nullptr, 0, &root)))
        return 0;
    IStream* stream = nullptr;
    bool committed = false;
    if (SUCCEEDED(root->CreateStream(kStream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0, &stream))) {
        ULONG put = 0;
        const bool written = SUCCEEDED(stream->Write(kWritten, sizeof kWritten, &put)) && put == sizeof kWritten;
        stream->Release();
        committed = written && root->Commit(0) == S_OK;
    }
    root->Release();
    if (!committed) return 0;
    FUZZ_CHECK(StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root) == S_OK,
               "a committed storage opens again");
    char buffer[sizeof kWritten + 8];
    ULONG got = 0;
    FUZZ_CHECK(SUCCEEDED(root->OpenStream(kStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)) &&
                   SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got == sizeof kWritten,
               "a committed stream reads back");
    stream->Release();
    root->Release();
    return 0;
}
