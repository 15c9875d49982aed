// The column list of a view design: growth in steps of 32 slots, insertion of new and copied
// columns, removal, and the renumbering that keeps secondary sort columns pointing at the same
// column when columns move.
#include "wyviewint.h"

#include <cstdlib>

namespace {

constexpr const char* kModule = "vcolbarr";
constexpr unsigned long kMaxColumns = 0xFFFF;
constexpr unsigned long kGrowth = 32;

}  // namespace

WYVFColumnBodyArray::~WYVFColumnBodyArray() {
    try {
        RemoveAll();
    } catch (...) {
        // A destructor cannot report a failed release.
    }
    Owner = nullptr;
}

void WYVFColumnBodyArray::Release(WYVFColumnBody* body) {
    if (!body) return;
    if (body->RefCount > 1) wy::Unreported(body->Close());  // surviving handles see a detached column
    wy::ReleaseReference(body, kModule);
}

void WYVFColumnBodyArray::Reserve(unsigned long n) {
    if (n <= Capacity) return;
    const unsigned long slots = (n + kGrowth - 1) / kGrowth * kGrowth;
    auto* block = static_cast<WYVFColumnBody**>(std::calloc(slots, sizeof(WYVFColumnBody*)));
    if (!block) wy::Throw(WYERR_NO_MEMORY);
    for (std::uint32_t i = 0; i < Count; ++i) block[i] = Bodies[i];
    std::free(Bodies);
    Bodies = block;
    Capacity = static_cast<std::uint32_t>(slots);
}

unsigned long WYVFColumnBodyArray::Insert(unsigned long index, WYVFColumnBody* body) {
    if (index > Count) return WYERR_OUT_OF_RANGE;
    if (!body) return WYERR_NULL_POINTER;
    if (Count >= kMaxColumns) return 0xC0000061UL;
    Reserve(Count + 1UL);
    MoveTail(index, index + 1);
    Bodies[index] = body;
    ++body->RefCount;
    body->SetColumnNumber(index);
    ++Count;
    return 0;
}

unsigned long WYVFColumnBodyArray::InsertNew(unsigned long index, unsigned long n) {
    if (index > Count || n == 0) return WYERR_OUT_OF_RANGE;
    if (Count + n > kMaxColumns) return 0xC0000061UL;
    Reserve(Count + n);
    MoveTail(index, index + n);
    unsigned long made = 0;
    try {
        for (; made < n; ++made) {
            auto* body = new WYVFColumnBody(Owner);
            Bodies[index + made] = body;
            ++body->RefCount;
            body->SetColumnNumber(index + made);
        }
    } catch (unsigned long) {
        // Take the new columns out again so that the list holds together.
        for (unsigned long i = 0; i < made; ++i) {
            Release(Bodies[index + i]);
            Bodies[index + i] = nullptr;
        }
        Count += static_cast<std::uint32_t>(n);
        MoveTail(index + n, index);
        Count -= static_cast<std::uint32_t>(n);
        throw;
    }
    Count += static_cast<std::uint32_t>(n);
    return 0;
}

unsigned long WYVFColumnBodyArray::Remove(unsigned long first, unsigned long n) {
    if (n == 0 || first >= Count || n > Count - first) return WYERR_OUT_OF_RANGE;
    if (n == Count) {
        RemoveAll();
        return 0;
    }
    for (unsigned long i = first; i < first + n; ++i) {
        Release(Bodies[i]);
        Bodies[i] = nullptr;
    }
    MoveTail(first + n, first);
    Count -= static_cast<std::uint32_t>(n);
    return 0;
}

void WYVFColumnBodyArray::RemoveAll() {
    for (std::uint32_t i = 0; i < Count; ++i) {
        WYVFColumnBody* body = Bodies[i];
        Bodies[i] = nullptr;
        Release(body);
    }
    std::free(Bodies);
    Bodies = nullptr;
    Count = 0;
    Capacity = 0;
}

void WYVFColumnBodyArray::MoveTail(unsigned long source, unsigned long destination) {
    WY_ASSERT_TEXT(source != destination, "source != dest", kModule);
    const long distance = static_cast<long>(destination) - static_cast<long>(source);
    // Secondary sort columns keep naming the same column; one inside a removed range is
    // cleared, also when the range is the last columns and nothing moves.
    for (std::uint32_t i = 0; i < Count; ++i) {
        WYVFColumnBody* body = Bodies[i];
        if (!body || !(body->Record.Flags1 & 0x1000)) continue;
        const unsigned long secondary = body->Record2.SecondarySortColumn;
        if (distance < 0 && secondary >= destination && secondary < source)
            body->ClearSecondarySort();
        else if (secondary >= source)
            body->Record2.SecondarySortColumn = static_cast<WORD>(secondary + distance);
    }
    if (source >= Count) return;
    for (unsigned long i = source; i < Count; ++i) Bodies[i]->ColumnNumber = static_cast<std::uint32_t>(i + distance);
    if (distance > 0) {
        for (unsigned long i = Count; i-- > source;) Bodies[i + distance] = Bodies[i];
        for (unsigned long i = source; i < destination; ++i) Bodies[i] = nullptr;
    } else {
        for (unsigned long i = source; i < Count; ++i) Bodies[i + distance] = Bodies[i];
        for (unsigned long i = Count + distance; i < Count; ++i) Bodies[i] = nullptr;
    }
}
