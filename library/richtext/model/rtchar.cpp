// The handle of one character position of a text run, which refuses to copy objects, and the
// array of the handles registered in a run.
#include "wyrtint.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

WYRTChar::WYRTChar() = default;

WYRTChar::WYRTChar(const WYRTChar& other) : WYRTElement(other) {}

WYRTChar::WYRTChar(const WYRTObject& other) {
    ValidateRTType(other);
    WYRTObject::operator=(other);
}

WYRTChar& WYRTChar::operator=(const WYRTChar& other) {
    WYRTElement::operator=(other);
    return *this;
}

WYRTChar& WYRTChar::operator=(WYRTObjectBody* body) {
    if (body) wy::Throw(WYERR_CORRUPT);
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(nullptr));
    return *this;
}

WYCLASSID WYRTChar::GetClassID() const { return WYCLASSID_WYRTCHAR; }

unsigned long WYRTChar::CopyRTObject(const WYRTObject&, WYRTCOPYOPTIONS) {
    return wy::Report(WYERR_NOT_IMPLEMENTED);
}

void WYRTChar::ValidateRTType(const WYRTObjectBody* body) const {
    if (body && !body->IsType(WYRTTYPE_ELEMENT)) wy::Throw(WYERR_CONVERSION);
}

void WYRTChar::ValidateRTType(const WYRTObject& object) const {
    if (!object.IsNull() && !object.IsType(WYRTTYPE_CHAR)) wy::Throw(WYERR_CONVERSION);
}

// ---- The registered handles of a run ---------------------------------------------------------------

namespace {
constexpr const char* kModule = "wyrtchar";
}  // namespace

WYRTCharArray::WYRTCharArray() = default;

WYRTCharArray::~WYRTCharArray() {
    try {
        Clear();
    } catch (...) {
        // A destructor cannot report it.
    }
    std::free(Heap);
}

void WYRTCharArray::Add(WYRTObject* handle) {
    WY_ASSERT_TEXT(handle != nullptr, "rtchar", kModule);
    if (Count + 1 > Capacity) {
        if (Capacity > UINT32_MAX / 2) wy::Throw(WYERR_SUBSCRIPT);
        const std::uint32_t grown = Capacity * 2;
        auto** storage = static_cast<WYRTObject**>(std::malloc(sizeof(WYRTObject*) * grown));
        if (!storage) wy::Throw(WYERR_NO_MEMORY);
        std::copy(Entries(), Entries() + Count, storage);
        std::free(Heap);
        Heap = storage;
        Capacity = grown;
    }
    Entries()[Count++] = handle;
}

WYRTObject* WYRTCharArray::GetAt(unsigned long index) const {
    if (index >= Count) wy::Throw(WYERR_SUBSCRIPT);
    return Entries()[index];
}

void WYRTCharArray::Remove(WYRTObject* handle) {
    WY_ASSERT_TEXT(handle != nullptr, "rtchar", kModule);
    WYRTObject* const* entries = Entries();
    const std::uint32_t i = static_cast<std::uint32_t>(std::find(entries, entries + Count, handle) - entries);
    WY_ASSERT_TEXT(i < Count, "i < Count", kModule);
    RemoveAt(static_cast<long>(i));
}

void WYRTCharArray::RemoveAt(long index) {
    WY_ASSERT_TEXT(index >= 0, "i >= 0", kModule);
    WY_ASSERT_TEXT(static_cast<unsigned long>(index) < Count, "Count > i", kModule);
    WYRTObject** entries = Entries();
    std::copy(entries + index + 1, entries + Count, entries + index);
    --Count;
}

void WYRTCharArray::Clear() {
    // A count beyond any real registration is taken for a damaged array and left alone.
    if (Count == 0 || Count > 400000) return;
    for (std::uint32_t i = Count; i-- > 0;) {
        if (i >= Count) continue;
        WYRTObject* handle = Entries()[i];
        const std::uint32_t before = Count;
        handle->SetRTChar(nullptr, 0);
        // A handle that did not leave the array as it was reset is taken out here.
        if (Count == before) RemoveAt(static_cast<long>(i));
    }
    std::free(Heap);
    Heap = nullptr;
    Capacity = kInline;
    Count = 0;
}
