// Storages and streams over an in-memory tree of a compound file, and the two functions that
// open one on a byte array. Every object counts its references; the tree and the byte array
// stay until the last storage or stream of the file is released.
#include "storagetree.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// Provides reference-counted storage and stream objects over a tree of Element nodes held in
// memory. Opening loads or creates the tree, and openRoot() wraps it in a Document that the file's
// Storage and Stream objects share; child objects come from make() or open() through bind(). Reads
// and writes touch only the Element, and changes set the Document's dirty flag. saveTree() writes
// the byte array when a file is created, on the root's Commit(), or in direct mode when the last
// object goes. Access is checked against the mode each object was opened with.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ILockBytes = {0x0000000A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A request for zero bytes still gets a block, so null means only that memory ran out.
void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* memory) { std::free(memory); }

namespace com {

namespace {
// Names compare by the simple upper-case mapping of every character (not only ASCII); the
// halves of a surrogate pair stay as they are.
char16_t fold(char16_t c) {
    // ASCII is settled without the library call: 'a' (0x61) less 32 is 'A' (0x41).
    if (c < 0x80) return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    if (c >= 0xD800 && c < 0xE000) return c;
    const gunichar upper = g_unichar_toupper(c);
    // An upper case above 0xFFFF would not fit one char16_t, so the character stays as it is.
    // Folding therefore never changes a name's length, which sameName() relies on.
    return upper < 0x10000 ? char16_t(upper) : c;
}
bool sameName(const std::u16string& a, const std::u16string& b) {
    // The sizes are compared first, which also keeps std::equal within b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return fold(x) == fold(y); });
}
}  // namespace

// Two names have equal folded forms exactly when sameName() accepts them, so the result can serve
// as a hash key, as in writeStorageDetails().
std::u16string foldedName(const std::u16string& name) {
    std::u16string out(name);
    for (char16_t& c : out) c = fold(c);
    return out;
}

// A strict order on names cut to length characters. The shorter one comes first whatever its
// letters, so "b" is before "aa"; at equal size the first character that differs after folding
// decides. Names that match give false both ways round.
bool nameBefore(const std::u16string& a, const std::u16string& b, size_t length) {
    const size_t m = std::min(a.size(), length), n = std::min(b.size(), length);
    if (m != n) return m < n;
    for (size_t i = 0; i < m; ++i) {
        if (a[i] == b[i]) continue;
        const char16_t x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y;
    }
    return false;
}

// Scans in stored order and returns the first match, or null. The shared pointer keeps the element
// alive even if it is removed from the tree afterwards.
std::shared_ptr<Element> Element::find(const std::u16string& name) const {
    for (const auto& child : children)
        if (sameName(child.first, name)) return child.second;
    return nullptr;
}

// Drops every child whose name matches. An element still held by an open Stream or Storage lives
// on, but the tree no longer reaches it, so later changes to it are not saved.
void Element::remove(const std::u16string& name) {
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const auto& child) { return sameName(child.first, name); }),
                   children.end());
}

// Accepts 1 to 31 characters, which with the terminating null take at most 64 bytes, the largest
// name length that writeStorageDetails() accepts in a directory entry. out is set only on success.
bool validName(LPCOLESTR name, std::u16string* out) {
    if (!name) return false;
    std::u16string text(name);
    if (text.empty() || text.size() > 31) return false;
    for (char16_t c : text)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return false;
    *out = std::move(text);
    return true;
}

namespace {

// The low two bits carry the access, and STGM_READ is 0 there. The sharing, creation and
// transaction flags lie above them and do not affect the answer.
bool writable(std::uint32_t mode) { return (mode & 3u) != STGM_READ; }

std::uint64_t fromFileTime(const FILETIME& time) {
    return std::uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}
FILETIME toFileTime(std::uint64_t time) { return FILETIME{std::uint32_t(time), std::uint32_t(time >> 32)}; }

// One open compound file: its tree, its byte array and how it was opened. In direct mode the
// tree is written back when the last object of the file goes and something changed.
struct Document {
    ILockBytes* bytes;
    std::shared_ptr<Element> root;
    std::uint32_t mode;
    // Set by changes made through Stream and Storage, and cleared once the tree and the byte array
    // agree again after a commit or a revert.
    bool dirty = false;
    Document(ILockBytes* b, std::shared_ptr<Element> r, std::uint32_t m) : bytes(b), root(std::move(r)), mode(m) {
        // The Document holds its own reference, so the caller may release the byte array while the
        // file is still open. The destructor gives it back.
        bytes->AddRef();
    }
    // Runs when the last Storage or Stream drops its shared pointer. The save must come before
    // Release(), which may end the byte array. A transacted file is not saved here, so its
    // uncommitted changes are dropped. A destructor cannot return the save's result; a caller that
    // needs it has to commit first.
    ~Document() {
        if (dirty && writable(mode) && !(mode & STGM_TRANSACTED)) saveTree(*root, bytes);
        bytes->Release();
    }
    HRESULT commit() {
        if (!writable(mode)) return STG_E_ACCESSDENIED;
        HRESULT hr = saveTree(*root, bytes);
        // After a failed save dirty stays set, so a direct-mode file is tried again in the
        // destructor.
        if (SUCCEEDED(hr)) dirty = false;
        return hr;
    }
};

// The copy includes the terminating null and belongs to the caller, who frees it with
// CoTaskMemFree(). Null means that memory ran out.
LPOLESTR copyName(const std::u16string& name) {
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
    if (out) std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(OLECHAR));
    return out;
}

// The reference counting and interface query shared by the stream and storage objects: an
// object answers for IUnknown and its own interface, and deletes itself at the last release.
template <class Interface, const IID& kInterfaceId>
class Counted : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != kInterfaceId) return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        if (--refs_) return refs_;
        // No member may be read after this, so zero is returned as a literal.
        delete this;
        return 0;
    }

protected:
    // Protected, so that users end an object through Release() and not by delete.
    virtual ~Counted() = default;

private:
    // A new object starts at zero, so whoever creates it must call AddRef() before handing it out.
    // The count is a plain integer: calls on one object must not overlap between threads.
    ULONG refs_ = 0;
};

// A position over the bytes of one Element. Streams cloned from each other or opened separately on
// the same element share its bytes, so a write through one is seen by the others, while each keeps
// its own position.
class Stream final : public Counted<IStream, IID_IStream> {
public:
    Stream(std::shared_ptr<Document> doc, std::shared_ptr<Element> element, std::u16string name, std::uint32_t mode)
        : doc_(std::move(doc)), element_(std::move(element)), name_(std::move(name)), mode_(mode) {}

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        const auto& bytes = element_->bytes;
        // With 10 bytes, at_ 8 and count 5, n is 2. At or past the end n is 0 and the call still
        // succeeds, so a caller recognises the end by the count read.
        std::uint64_t n = at_ < bytes.size() ? std::min<std::uint64_t>(count, bytes.size() - at_) : 0;
        if (n) std::memcpy(buffer, bytes.data() + at_, static_cast<size_t>(n));
        at_ += n;
        if (read) *read = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
        if (written) *written = 0;
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        if (!writable(mode_)) return STG_E_ACCESSDENIED;
        auto& bytes = element_->bytes;
        // Keeps a stream within 2147483647 bytes. at_ has 64 bits and count 32, so the sum is
        // compared before anything is narrowed to size_t.
        if (at_ + count > 0x7FFFFFFFu) return STG_E_WRITEFAULT;
        try {
            // Grows the stream only when the write passes its end: 5 bytes at position 20 of a
            // 10-byte stream make it 25 long, with bytes 10 to 19 zero. If memory runs out, the
            // bytes and at_ stay as they were.
            if (at_ + count > bytes.size()) bytes.resize(static_cast<size_t>(at_ + count));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (count) std::memcpy(bytes.data() + at_, buffer, count);
        at_ += count;
        doc_->dirty = true;
        if (written) *written = count;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, std::uint32_t origin, ULARGE_INTEGER* position) override {
        std::int64_t base;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(at_); break;
        case STREAM_SEEK_END: base = static_cast<std::int64_t>(element_->bytes.size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // The move is signed: STREAM_SEEK_END with -4 on 10 bytes gives 6. A position past the end
        // is allowed and adds no bytes by itself; one before the start is refused and at_ does not
        // move.
        std::int64_t to = base + move.QuadPart;
        if (to < 0) return STG_E_INVALIDFUNCTION;
        at_ = static_cast<std::uint64_t>(to);
        if (position) position->QuadPart = at_;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (!writable(mode_)) return STG_E_ACCESSDENIED;
        if (size.QuadPart > 0x7FFFFFFFu) return STG_E_WRITEFAULT;
        try {
            // Cuts the bytes off or extends them with zeros. at_ is not moved, so after a cut it
            // may lie past the end, where Read() gives 0 bytes.
            element_->bytes.resize(static_cast<size_t>(size.QuadPart));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        doc_->dirty = true;
        return S_OK;
    }
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
        if (read) read->QuadPart = 0;
        if (written) written->QuadPart = 0;
        if (!target) return STG_E_INVALIDPOINTER;
        const auto& bytes = element_->bytes;
        // Starts at the current position and stops at the end, so a count larger than what is left
        // means the rest of the stream.
        std::uint64_t n = at_ < bytes.size() ? std::min<std::uint64_t>(count.QuadPart, bytes.size() - at_) : 0;
        ULONG put = 0;
        HRESULT hr = target->Write(bytes.data() + at_, static_cast<ULONG>(n), &put);
        at_ += n;
        if (read) read->QuadPart = n;
        if (written) written->QuadPart = put;
        return hr;
    }
    // Write() and SetSize() change the tree at once, so a stream has nothing of its own to flush;
    // saving goes through the Document.
    HRESULT Commit(std::uint32_t) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, std::uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, std::uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* stat, std::uint32_t flag) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        if (!(flag & STATFLAG_NONAME) && !(stat->pwcsName = copyName(name_))) return E_OUTOFMEMORY;
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = element_->bytes.size();
        stat->grfMode = mode_;
        return S_OK;
    }
    HRESULT Clone(IStream** stream) override {
        if (!stream) return STG_E_INVALIDPOINTER;
        auto* copy = new (std::nothrow) Stream(doc_, element_, name_, mode_);
        if (!copy) return E_OUTOFMEMORY;
        // The copy starts at this stream's position and moves independently from then on.
        copy->at_ = at_;
        copy->AddRef();
        *stream = copy;
        return S_OK;
    }

private:
    ~Stream() = default;
    std::shared_ptr<Document> doc_;
    std::shared_ptr<Element> element_;
    std::u16string name_;
    std::uint32_t mode_;
    std::uint64_t at_ = 0;
};

// Works on one storage Element and hands out objects for its children. mode_ limits what can be
// changed through this object, and doc_ keeps the whole file open even after the parent or root
// object is released.
class Storage final : public Counted<IStorage, IID_IStorage> {
public:
    Storage(std::shared_ptr<Document> doc, std::shared_ptr<Element> element, std::u16string name, std::uint32_t mode,
            int depth)
        : doc_(std::move(doc)), element_(std::move(element)), name_(std::move(name)), mode_(mode), root_(depth == 0),
          depth_(depth) {}


    HRESULT CreateStream(LPCOLESTR name, std::uint32_t mode, std::uint32_t, std::uint32_t, IStream** out) override {
        return make(name, mode, false, reinterpret_cast<void**>(out));
    }
    HRESULT OpenStream(LPCOLESTR name, void*, std::uint32_t mode, std::uint32_t, IStream** out) override {
        return open(name, mode, false, reinterpret_cast<void**>(out));
    }
    HRESULT CreateStorage(LPCOLESTR name, std::uint32_t mode, std::uint32_t, std::uint32_t, IStorage** out) override {
        return make(name, mode, true, reinterpret_cast<void**>(out));
    }
    HRESULT OpenStorage(LPCOLESTR name, IStorage*, std::uint32_t mode, SNB, std::uint32_t, IStorage** out) override {
        return open(name, mode, true, reinterpret_cast<void**>(out));
    }

    HRESULT CopyTo(std::uint32_t excludeCount, const IID* excludeIids, SNB exclude, IStorage* target) override {
        if (!target) return STG_E_INVALIDPOINTER;
        if (excludeCount && !excludeIids) return STG_E_INVALIDPOINTER;
        bool noStreams = false, noStorages = false;
        // An interface id leaves out a whole kind of child: IID_IStream the streams, IID_IStorage
        // the storages. This and the name list apply to the direct children only; copyElement()
        // takes whatever lies below them.
        for (std::uint32_t i = 0; i < excludeCount; ++i) {
            noStreams |= excludeIids[i] == IID_IStream;
            noStorages |= excludeIids[i] == IID_IStorage;
        }
        // The loop tests hr before each child, so a target that refuses the class gets no
        // children.
        HRESULT hr = target->SetClass(element_->clsid);
        for (const auto& [name, element] : element_->children) {
            if (FAILED(hr)) break;
            if (element->storage ? noStorages : noStreams) continue;
            if (excluded(exclude, name)) continue;
            hr = copyElement(name, *element, target);
        }
        return hr;
    }
    HRESULT MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, std::uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Commit(std::uint32_t) override {
        if (!root_) return S_OK;  // a child's changes are the root's
        return doc_->commit();
    }
    HRESULT Revert() override {
        if (!root_) return S_OK;
        std::shared_ptr<Element> tree;
        // The file is read in full before the old tree is replaced, so a failed load changes
        // nothing. The new contents are moved into the existing root Element, because the Document
        // and the root Storage both point to that object.
        HRESULT hr = loadTree(doc_->bytes, &tree);
        if (FAILED(hr)) return hr;
        *doc_->root = std::move(*tree);
        doc_->dirty = false;
        return S_OK;
    }
    HRESULT EnumElements(std::uint32_t, void*, std::uint32_t, void** out) override {
        if (out) *out = nullptr;
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT DestroyElement(LPCOLESTR name) override {
        std::u16string key;
        if (!validName(name, &key)) return STG_E_INVALIDNAME;
        if (!writable(mode_)) return STG_E_ACCESSDENIED;
        if (!element_->find(key)) return STG_E_FILENOTFOUND;
        // Objects still open on the element keep it alive, but it is no longer part of the file.
        element_->remove(key);
        doc_->dirty = true;
        return S_OK;
    }
    HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) override {
        std::u16string from, to;
        if (!validName(oldName, &from) || !validName(newName, &to)) return STG_E_INVALIDNAME;
        if (!writable(mode_)) return STG_E_ACCESSDENIED;
        if (element_->find(to)) return STG_E_FILEALREADYEXISTS;
        for (auto& child : element_->children)
            if (child.second == element_->find(from)) {
                // Only the name in the list changes; the Element and its place among the children
                // stay, so objects open on it remain attached.
                child.first = to;
                doc_->dirty = true;
                return S_OK;
            }
        return STG_E_FILENOTFOUND;
    }
    // A compound file keeps a storage's creation and modification times (no access time) and
    // none for a stream: a stream's times are accepted and dropped. A null name is this storage.
    HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* ctime, const FILETIME*, const FILETIME* mtime) override {
        std::shared_ptr<Element> element = element_;
        if (name) {
            std::u16string key;
            if (!validName(name, &key)) return STG_E_INVALIDNAME;
            if (!(element = element_->find(key))) return STG_E_FILENOTFOUND;
        }
        // The name is looked up before access is checked, so an unknown name gives
        // STG_E_FILENOTFOUND even through a read-only object.
        if (!writable(mode_)) return STG_E_ACCESSDENIED;
        if (!element->storage) return S_OK;
        // A null time leaves the stored one as it is.
        if (ctime) element->created = fromFileTime(*ctime);
        if (mtime) element->modified = fromFileTime(*mtime);
        doc_->dirty = true;
        return S_OK;
    }
    HRESULT SetClass(REFCLSID clsid) override {
        if (!writable(mode_)) return STG_E_ACCESSDENIED;
        element_->clsid = clsid;
        doc_->dirty = true;
        return S_OK;
    }
    HRESULT SetStateBits(std::uint32_t bits, std::uint32_t mask) override {
        if (!writable(mode_)) return STG_E_ACCESSDENIED;
        // Only the bits set in mask change: from 0xF0, with bits 0x0F and mask 0x3C, 0xC0 is kept
        // and 0x0C added, giving 0xCC.
        element_->stateBits = (element_->stateBits & ~mask) | (bits & mask);
        doc_->dirty = true;
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, std::uint32_t flag) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        if (!(flag & STATFLAG_NONAME) && !(stat->pwcsName = copyName(name_))) return E_OUTOFMEMORY;
        stat->type = STGTY_STORAGE;
        stat->grfMode = mode_;
        stat->clsid = element_->clsid;
        stat->grfStateBits = element_->stateBits;
        stat->ctime = toFileTime(element_->created);
        stat->mtime = toFileTime(element_->modified);
        return S_OK;
    }

private:
    ~Storage() = default;

    static bool excluded(SNB exclude, const std::u16string& name) {
        // exclude is an array of names ended by a null pointer; a null array excludes nothing.
        for (SNB n = exclude; n && *n; ++n)
            if (sameName(*n, name)) return true;
        return false;
    }

    // Copies one element (and what it holds) into the target through its own interface.
    static HRESULT copyElement(const std::u16string& name, const Element& element, IStorage* target) {
        // With STGM_CREATE, a target that is itself a Storage of this kind replaces an element of
        // the same name instead of failing in make().
        const std::uint32_t mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
        if (element.storage) {
            IStorage* child = nullptr;
            HRESULT hr = target->CreateStorage(name.c_str(), mode, 0, 0, &child);
            if (FAILED(hr)) return hr;
            hr = child->SetClass(element.clsid);
            for (const auto& [childName, grandchild] : element.children) {
                if (FAILED(hr)) break;
                hr = copyElement(childName, *grandchild, child);
            }
            // Reached after a failure too, so the child's reference is given back either way.
            child->Release();
            return hr;
        }
        IStream* stream = nullptr;
        HRESULT hr = target->CreateStream(name.c_str(), mode, 0, 0, &stream);
        if (FAILED(hr)) return hr;
        ULONG put = 0;
        hr = stream->Write(element.bytes.data(), static_cast<ULONG>(element.bytes.size()), &put);
        // A target may report success after taking fewer bytes; that counts as a failed copy.
        if (SUCCEEDED(hr) && put != element.bytes.size()) hr = STG_E_WRITEFAULT;
        stream->Release();
        return hr;
    }

    // Binds a new object over the element.
    HRESULT bind(const std::u16string& name, std::shared_ptr<Element> element, std::uint32_t mode, bool storage,
                 void** out) {
        // Only one branch runs, so element is moved once. A child storage is one level deeper than
        // this one, the depth that make() holds against kMaxDepth.
        IUnknown* object = storage ? static_cast<IUnknown*>(new (std::nothrow)
                                                                Storage(doc_, std::move(element), name, mode, depth_ + 1))
                                   : static_cast<IUnknown*>(new (std::nothrow) Stream(doc_, std::move(element), name, mode));
        if (!object) return E_OUTOFMEMORY;
        // Counts start at zero, so this is the reference that the caller receives and must
        // release.
        object->AddRef();
        *out = object;
        return S_OK;
    }

    // Adds an empty stream or storage to the tree and returns an object over it. Both this storage
    // and the requested mode must allow writing. With STGM_CREATE an existing element of that name
    // is dropped with all it holds, even if it is of the other kind; without the flag the call
    // fails.
    HRESULT make(LPCOLESTR name, std::uint32_t mode, bool storage, void** out) {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        std::u16string key;
        if (!validName(name, &key)) return STG_E_INVALIDNAME;
        if (!writable(mode_) || !writable(mode)) return STG_E_ACCESSDENIED;
        // No deeper than a file is read back.
        if (storage && depth_ >= kMaxDepth) return STG_E_INVALIDFUNCTION;
        if (element_->find(key)) {
            if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            element_->remove(key);
        }
        auto element = std::make_shared<Element>();
        element->storage = storage;
        element_->children.emplace_back(key, element);
        doc_->dirty = true;
        return bind(key, std::move(element), mode, storage, out);
    }

    HRESULT open(LPCOLESTR name, std::uint32_t mode, bool storage, void** out) {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        std::u16string key;
        if (!validName(name, &key)) return STG_E_INVALIDNAME;
        // A child may be opened with less access than its parent but not with more.
        if (writable(mode) && !writable(mode_)) return STG_E_ACCESSDENIED;
        std::shared_ptr<Element> element = element_->find(key);
        // A stream asked for by the name of a storage, or the reverse, counts as not found.
        if (!element || element->storage != storage) return STG_E_FILENOTFOUND;
        return bind(key, std::move(element), mode, storage, out);
    }

    std::shared_ptr<Document> doc_;
    std::shared_ptr<Element> element_;
    std::u16string name_;
    std::uint32_t mode_;
    bool root_;
    int depth_;  // the root's children are at 1
};

// The root storage of a file; a fresh tree is written when the file is released or committed.
HRESULT openRoot(ILockBytes* bytes, std::shared_ptr<Element> tree, std::uint32_t mode, bool fresh, IStorage** storage) {
    // After a successful return the root Storage holds the only pointer to the Document, so
    // releasing it before a child is opened closes the file.
    auto doc = std::make_shared<Document>(bytes, std::move(tree), mode);
    doc->dirty = fresh;
    auto* root = new (std::nothrow) Storage(doc, doc->root, std::u16string(), mode, 0);
    if (!root) return E_OUTOFMEMORY;
    root->AddRef();
    *storage = root;
    return S_OK;
}

}  // namespace
}  // namespace com

// The try around the whole body turns a failed allocation into E_OUTOFMEMORY, so that bad_alloc
// does not pass through an interface that reports by HRESULT.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, std::uint32_t mode, std::uint32_t, IStorage** storage) try {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!bytes) return STG_E_INVALIDPOINTER;
    if (!com::writable(mode)) return STG_E_INVALIDFLAG;
    auto tree = std::make_shared<com::Element>();
    tree->storage = true;
    // Writes an empty file at once, so a byte array that cannot be written is reported here. The
    // tree then matches the bytes, which is why fresh is false below.
    HRESULT hr = com::saveTree(*tree, bytes);
    if (FAILED(hr)) return hr;
    return com::openRoot(bytes, std::move(tree), mode, false, storage);
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage*, std::uint32_t mode, SNB, std::uint32_t,
                                   IStorage** storage) try {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!bytes) return STG_E_INVALIDPOINTER;
    STATSTG stat{};
    HRESULT hr = bytes->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    // No name was asked for, but one returned anyway would be the caller's to free.
    if (stat.pwcsName) CoTaskMemFree(stat.pwcsName);
    std::shared_ptr<com::Element> tree;
    // An empty byte array has nothing to load. With STGM_CREATE and write access it becomes a new
    // file, which openRoot() marks dirty because nothing has been written yet.
    const bool fresh = stat.cbSize.QuadPart == 0;
    if (fresh) {
        if (!(mode & STGM_CREATE) || !com::writable(mode)) return STG_E_FILEALREADYEXISTS;
        tree = std::make_shared<com::Element>();
        tree->storage = true;
    } else if (FAILED(hr = com::loadTree(bytes, &tree))) {
        return hr;
    }
    return com::openRoot(bytes, std::move(tree), mode, fresh, storage);
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
}
