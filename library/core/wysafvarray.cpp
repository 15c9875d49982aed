// The list of field values of a fields-in-form action: entries that are copies of their own,
// room grown in steps of ten, and the entries written one after the other, each padded to even.
#include "wyaction.h"
#include "wycoreint.h"
#include "wysimplekind.h"

#include <cstdint>

namespace {

// Room for needed entries: the next step of ten above it (9 gives 10, 10 and 11 give 20).
unsigned long stepOfTen(unsigned long needed) { return needed / 10 * 10 + 10; }

}  // namespace

WYSimpleFieldValueArray::WYSimpleFieldValueArray() { Reserve(0); }

WYSimpleFieldValueArray::WYSimpleFieldValueArray(const WYSimpleFieldValueArray& other) : WYPendrelClass(other) {
    *this = other;
}

WYSimpleFieldValueArray::~WYSimpleFieldValueArray() = default;

WYSimpleFieldValueArray& WYSimpleFieldValueArray::operator=(const WYSimpleFieldValueArray& other) {
    if (&other == this) return *this;
    // The copies are made first, so that a failure leaves this array as it was.
    std::vector<std::unique_ptr<WYSimpleFieldValue>> copies;
    copies.reserve(stepOfTen(other.GetCount()));
    for (const auto& entry : other.Entries) copies.push_back(std::make_unique<WYSimpleFieldValue>(*entry));
    Entries.swap(copies);
    WYPendrelClass::operator=(other);
    Capacity = stepOfTen(GetCount());
    return *this;
}

WYCLASSID WYSimpleFieldValueArray::GetClassID() const { return WYCLASSID_WYSIMPLEFIELDVALUEARRAY; }

void WYSimpleFieldValueArray::Reserve(unsigned long needed) {
    if (needed < Capacity) return;
    const unsigned long room = stepOfTen(needed);
    Entries.reserve(room);
    Capacity = room;
}

WYSimpleFieldValue* WYSimpleFieldValueArray::operator[](unsigned long index) const {
    if (index >= GetCount()) wy::Throw(WYERR_SUBSCRIPT);
    return Entries[index].get();
}

unsigned long WYSimpleFieldValueArray::InsertCopy(unsigned long index, const WYSimpleFieldValue& value) {
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        auto copy = std::make_unique<WYSimpleFieldValue>(value);
        if (GetCount() + 1 > Capacity) Reserve(GetCount() + 1);
        Entries.insert(Entries.begin() + static_cast<long>(index), std::move(copy));
        return 0;
    }));
}

unsigned long WYSimpleFieldValueArray::Append(const WYSimpleFieldValue& value) { return InsertCopy(GetCount(), value); }

unsigned long WYSimpleFieldValueArray::Insert(unsigned long index, const WYSimpleFieldValue& value) {
    if (index >= GetCount()) return WYCheckStatus(WYERR_SUBSCRIPT);
    return InsertCopy(index, value);
}

unsigned long WYSimpleFieldValueArray::Delete(unsigned long index, unsigned long count) {
    return wy::EraseRange(Entries, index, count, false);
}

unsigned long WYSimpleFieldValueArray::GetSize() const {
    unsigned long size = 0;
    for (const auto& entry : Entries) size += wy::EvenSize(entry->GetSize());
    return size;
}

unsigned long WYSimpleFieldValueArray::Update(char* dest, char** next) const {
    if (!dest || !next || (reinterpret_cast<std::uintptr_t>(dest) & 1)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    char* at = dest;
    for (const auto& entry : Entries)
        if (const unsigned long status = entry->Update(at, &at)) return status;
    *next = at;
    return 0;
}
