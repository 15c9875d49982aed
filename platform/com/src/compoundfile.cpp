// Compound files over a byte array: its bytes become the in-memory tree of an open storage
// (compoundread.cpp), and the tree becomes a standard compound file again through libgsf's
// OLE2 writer.
#include "storagetree.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace com {
namespace {

// Bytes moved per call to the byte array.
constexpr ULONG kChunk = 65536;

void startGsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // A damaged file is reported by its status; the reader's own complaints stay quiet.
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK), [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

// A GObject reference released at scope end.
template <typename T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* object) : p(object) {}
    ~Ref() {
        if (p) g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

void clsidToBytes(const CLSID& clsid, guint8* b) {
    for (int i = 0; i < 4; ++i) b[i] = guint8(clsid.Data1 >> (8 * i));
    b[4] = guint8(clsid.Data2);
    b[5] = guint8(clsid.Data2 >> 8);
    b[6] = guint8(clsid.Data3);
    b[7] = guint8(clsid.Data3 >> 8);
    std::memcpy(b + 8, clsid.Data4, 8);
}

// The children of a storage in the order that makes the writer's sorted insert of each new
// child stop at the head of its list: by its own order of names (length in characters, then
// collation) from the last to the first. In any other order writing a storage of n children
// costs n * n comparisons.
std::vector<std::pair<std::string, const Element*>> writingOrder(const Element& from) {
    struct Keyed {
        glong length;
        std::string key;
        std::pair<std::string, const Element*> child;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(from.children.size());
    for (const auto& [name, element] : from.children) {
        std::string utf8 = toUtf8(name);
        gchar* key = g_utf8_collate_key(utf8.c_str(), -1);
        keyed.push_back({g_utf8_strlen(utf8.c_str(), -1), key ? key : "", {std::move(utf8), element.get()}});
        g_free(key);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.length != b.length ? a.length > b.length : a.key > b.key;
    });
    std::vector<std::pair<std::string, const Element*>> order;
    order.reserve(keyed.size());
    for (Keyed& k : keyed) order.push_back(std::move(k.child));
    return order;
}

bool writeChildren(GsfOutfile* dir, const Element& from) {
    for (const auto& [utf8, element] : writingOrder(from)) {
        Ref<GsfOutput> child(gsf_outfile_new_child(dir, utf8.c_str(), element->storage));
        if (!child.p) return false;
        bool ok = true;
        if (element->storage) {
            guint8 id[16];
            clsidToBytes(element->clsid, id);
            ok = gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child.p), id) &&
                 writeChildren(GSF_OUTFILE(child.p), *element);
        } else {
            size_t at = 0;
            while (ok && at < element->bytes.size()) {
                size_t n = std::min<size_t>(kChunk, element->bytes.size() - at);
                ok = gsf_output_write(child.p, n, element->bytes.data() + at);
                at += n;
            }
        }
        if (!gsf_output_close(child.p) || !ok) return false;
    }
    return true;
}

}  // namespace

std::string toUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        std::uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + size_t(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + size_t(k)]);
            ok = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += size_t(extra) + 1;
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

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
    startGsf();
    Ref<GsfOutput> sink(gsf_output_memory_new());
    if (!sink.p) return E_OUTOFMEMORY;
    {
        Ref<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
        if (!ole.p) return E_OUTOFMEMORY;
        guint8 id[16];
        clsidToBytes(root.clsid, id);
        bool ok = gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.p), id) && writeChildren(ole.p, root);
        if (!gsf_output_close(GSF_OUTPUT(ole.p)) || !ok) return STG_E_WRITEFAULT;
    }
    const guint8* written = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
    gsf_off_t size = gsf_output_size(sink.p);
    if (!written || size <= 0) return STG_E_WRITEFAULT;
    std::vector<std::uint8_t> file(written, written + size);
    if (!writeStorageDetails(file, root)) return STG_E_WRITEFAULT;
    const std::uint8_t* data = file.data();
    ULARGE_INTEGER total;
    total.QuadPart = std::uint64_t(size);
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
