// Search lists: an array of search handles that share their bodies with what was added, grown
// ten slots at a time; copies have an array of their own over the same search bodies.
#include "wydesignint.h"
#include "wyagentsearch.h"

#include <new>

// Holds an agent's search criteria as a counted array of handles inside a body, with a handle
// class in front that creates, copies and edits that body. Every route to a larger array goes
// through Grow, which keeps the first Count slots; slots beyond Count are spare. Copying a list
// builds a complete new body before the handle lets go of its old one, so a failed copy leaves the
// old list in place. Insert creates a missing body, while reading and deleting need one.
WYSearchesBody::WYSearchesBody() {
    Entries = new (std::nothrow) WYSearch[10];
    if (!Entries) wy::Throw(WYERR_NO_MEMORY);
    Capacity = 10;
}

WYSearchesBody::~WYSearchesBody() { delete[] Entries; }

WYCLASSID WYSearchesBody::GetClassID() const { return WYCLASSID_WYSEARCHESBODY; }

// Rounds up to a multiple of ten above n: 9 gives 10, while 10 and 11 give 20. n must not be below
// Count, or the copy would run past the new array. The old array is freed only once the new one
// exists.
unsigned long WYSearchesBody::Grow(unsigned long n) {
    const unsigned long capacity = (n / 10 + 1) * 10;
    auto* grown = new (std::nothrow) WYSearch[capacity];
    if (!grown) return WYCheckStatus(WYERR_NO_MEMORY);
    for (unsigned long i = 0; i < Count; ++i) grown[i] = Entries[i];
    delete[] Entries;
    Entries = grown;
    Capacity = capacity;
    return 0;
}

// The source must be another body, because the own entries are dropped first; CreateBody calls
// this on a new body.
unsigned long WYSearchesBody::CopyFrom(const WYSearchesBody* source) {
    if (!source) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    delete[] Entries;
    Entries = nullptr;
    Capacity = 0;
    Count = 0;
    // A failed growth is reported; the body is then empty without array.
    const unsigned long status = Grow(source->Count);
    if (status) return status;
    for (unsigned long i = 0; i < source->Count; ++i) Entries[Count++] = source->Entries[i];
    return 0;
}

WYSearches::WYSearches() = default;

WYSearches::WYSearches(const WYSearches& other) : WYSmartPtr() {
    if (!other.Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    CreateBody(other.GetSearchesBody());
}

WYSearches::WYSearches(const WYSearchesBody* body) : WYSmartPtr() { CreateBody(body); }

WYSearches::~WYSearches() = default;

WYSearches& WYSearches::operator=(const WYSearches& other) {
    if (&other == this) return *this;
    if (!other.Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    CreateBody(other.GetSearchesBody());
    return *this;
}

WYCLASSID WYSearches::GetClassID() const { return WYCLASSID_WYSEARCHES; }

void WYSearches::CreateBody(const WYSearchesBody* source) {
    if (source && source->GetClassID() != WYCLASSID_WYSEARCHESBODY) wy::Throw(WYERR_CONVERSION);
    auto* body = new WYSearchesBody();
    if (source) {
        const unsigned long status = body->CopyFrom(source);
        if (status) {
            delete body;
            wy::Throw(status);
        }
    }
    WYSmartPtr::operator=(body);
}

WYSearch WYSearches::operator[](unsigned long index) const {
    const WYSearchesBody* body = GetSearchesBody();
    if (!body || !body->Entries) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (index >= body->Count) wy::Throw(WYERR_SUBSCRIPT);
    return body->Entries[index];
}

unsigned long WYSearches::GetCount() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetSearchesBody()->Count;
}

// The huge position is cut down to Count by Insert, which makes it the end.
unsigned long WYSearches::Append(const WYSearch& search) { return Insert(0xFFFFFFFFUL, search); }

unsigned long WYSearches::Insert(unsigned long position, const WYSearch& search) {
    if (!Body) WYSmartPtr::operator=(new WYSearchesBody());
    WYSearchesBody* body = GetSearchesBody();
    if (position > body->Count) position = body->Count;
    if (!body->Entries || body->Capacity < body->Count + 1) {
        const unsigned long status = body->Grow(body->Count + 1);
        if (status) return status;
    }
    // Runs from the end down so that no entry is overwritten before it has moved.
    for (unsigned long i = body->Count; i > position; --i) body->Entries[i] = body->Entries[i - 1];
    body->Entries[position] = search;
    ++body->Count;
    return 0;
}

// A position equal to Count is allowed and removes nothing. With 5 entries, deleting 4 from
// position 3 removes 2 and returns the warning.
unsigned long WYSearches::Delete(unsigned long position, unsigned long count) {
    WYSearchesBody* body = GetSearchesBody();
    if (!body || !body->Entries) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (position > body->Count) return WYCheckStatus(WYERR_SUBSCRIPT);
    unsigned long result = 0;
    if (count > body->Count - position) {
        count = body->Count - position;
        result = WYWARN_END_OF_DATA;
    }
    for (unsigned long i = position; i + count < body->Count; ++i) body->Entries[i] = body->Entries[i + count];
    // Clears the vacated slots, which would otherwise keep their search bodies alive.
    for (unsigned long i = body->Count - count; i < body->Count; ++i) body->Entries[i] = WYSearch();
    body->Count -= count;
    return result;
}
