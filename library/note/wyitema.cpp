// Item arrays: a snapshot of the item bodies of an open note record, limited to a library
// item type or a body class. Each entry holds a reference to its body; the array body sits in
// the note body's array list, so closing the note record closes it.
#include "wynoteint.h"
#include "wynote.h"

#include <cstdlib>

namespace {
constexpr const char* kModule = "wyitema";
}

// ---- WYItemArrayBody --------------------------------------------------------------------------

WYItemArrayBody::WYItemArrayBody(WYNoteBody* note, unsigned long itemType)
    : WYBody(note ? note->GetSession() : nullptr), TypeFilter(static_cast<std::uint32_t>(itemType)) {
    // The base initializer runs before this check, so it tests note itself rather than read a
    // session through a null pointer.
    WY_ASSERT_TEXT(note != nullptr, "notebody", kModule);
    Note = note;
    // The array's own reference keeps the note body in memory until Close gives it back.
    ++Note->RefCount;
}

// A nonzero ClassFilter decides alone in Fill, which then does not look at TypeFilter.
WYItemArrayBody::WYItemArrayBody(WYNoteBody* note, WYCLASSID bodyClass)
    : WYBody(note ? note->GetSession() : nullptr), ClassFilter(static_cast<std::uint32_t>(bodyClass)) {
    WY_ASSERT_TEXT(note != nullptr, "notebody", kModule);
    Note = note;
    ++Note->RefCount;
}

WYItemArrayBody::~WYItemArrayBody() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report a failed check.
    }
}

WYCLASSID WYItemArrayBody::GetClassID() const { return WYCLASSID_WYITEMARRAYBODY; }

// Adds no reference for the caller; the entry's own reference ends with Close or the next Fill. A
// closed array has Count 0, so every index throws.
WYItemBody* WYItemArrayBody::GetItem(unsigned long index) const {
    if (index >= Count) wy::Throw(WYERR_SUBSCRIPT);
    return Entries[index];
}

WYNote WYItemArrayBody::GetNote() const {
    WYNote note;
    if (Note) note = Note;
    return note;
}

// Each slot is cleared before its reference goes, so a second pass finds nothing to release twice.
// Count and the block stay as they are for Resize or Close.
void WYItemArrayBody::ReleaseAll() {
    for (std::uint32_t i = 0; i < Count; ++i) {
        WYItemBody* body = Entries[i];
        if (!body) continue;
        Entries[i] = nullptr;
        wy::ReleaseReference(body);
    }
}

// Frees the old block without looking at its entries, so their references must be released first,
// as Fill does. Count is set last: after a failed allocation the array is empty and can still be
// closed.
void WYItemArrayBody::Resize(unsigned long n) {
    if (n == Count) return;
    std::free(Entries);
    Entries = nullptr;
    Count = 0;
    if (n == 0) return;
    Entries = static_cast<WYItemBody**>(std::calloc(n, sizeof(WYItemBody*)));
    if (!Entries) wy::Throw(WYERR_NO_MEMORY);
    Count = static_cast<std::uint32_t>(n);
}

// Sizes the block for the most bodies that can match, then trims it to those that did. With 10
// items of which 3 match, it starts with 10 slots and ends with Count 3. No match is still status
// 0 here; GetItems turns that into a warning.
unsigned long WYItemArrayBody::Fill() {
    if (!Note) return WYERR_OBJECT_NOT_INITIALIZED;
    ReleaseAll();
    const WYObjectList& bodies = Note->GetItemBodies();
    const unsigned long capacity =
        ClassFilter == WYCLASSID_WYATTACHMENTBODY ? Note->GetAttachmentCount() : bodies.GetCount();
    Resize(capacity);
    if (capacity == 0) return 0;
    std::uint32_t listed = 0;
    // The bound on listed keeps the writes inside the block even if more bodies match than the
    // attachment count promised.
    for (WYPendrelClass* p = bodies.GetFirst(); p && listed < capacity; p = bodies.GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        // Without a class filter, 0xFFFFFFFF takes items of every type; another value is compared
        // with the library type worked out from the type word, flags and class.
        bool take;
        if (ClassFilter)
            take = static_cast<std::uint32_t>(body->GetClassID()) == ClassFilter;
        else
            take = TypeFilter == 0xFFFFFFFFu ||
                   WYItemTypeFromQSFType(body->GetTypeWord(), body->GetFlags(), body->GetClassID()) == TypeFilter;
        if (!take) continue;
        ++body->RefCount;
        Entries[listed++] = body;
    }
    if (listed < Count) {
        // A realloc to zero bytes has no dependable result, so an empty array is freed and kept as
        // a null pointer.
        if (listed == 0) {
            std::free(Entries);
            Entries = nullptr;
        } else {
            auto* fitted = static_cast<WYItemBody**>(std::realloc(Entries, listed * sizeof(WYItemBody*)));
            // A failed realloc leaves the old block valid, so Entries still points to it and the
            // destructor can release what it holds.
            if (!fitted) {
                const std::uint32_t held = listed;
                Count = held;  // the entries taken are released with the body
                wy::Throw(WYERR_NO_MEMORY);
            }
            Entries = fitted;
        }
        Count = listed;
    }
    return 0;
}

unsigned long WYItemArrayBody::Close() {
    if (!Note) return WYWARN_NOT_OPEN;
    ReleaseAll();
    std::free(Entries);
    Entries = nullptr;
    Count = 0;
    // Giving up the reference may delete the note body, so Note is cleared first and the pointer
    // is not used afterwards.
    WYNoteBody* note = Note;
    Note = nullptr;
    wy::ReleaseReference(note);
    return 0;
}

// ---- WYItemArray ------------------------------------------------------------------------------------

WYItemArray::WYItemArray() = default;

WYItemArray::WYItemArray(const WYItemArray& other) : WYSmartPtr(other) {}

WYItemArray::~WYItemArray() = default;

WYItemArray& WYItemArray::operator=(const WYItemArray& other) {
    if (&other != this) WYSmartPtr::operator=(other);
    return *this;
}

WYCLASSID WYItemArray::GetClassID() const { return WYCLASSID_WYITEMARRAY; }

void WYItemArray::Assign(WYNoteBody*, WYItemArrayBody* body) {
    WY_ASSERT_TEXT(body != nullptr, "itemb", kModule);
    WYSmartPtr::operator=(body);
}

WYItemArrayBody* WYItemArray::RequireOpenBody() const {
    auto* body = static_cast<WYItemArrayBody*>(Body);
    if (!body || !body->IsOpen()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return body;
}

WYItem WYItemArray::operator[](unsigned long index) const {
    WYItemArrayBody* body = RequireOpenBody();
    return WYItem(nullptr, body->GetItem(index));
}

// A closed array (its note record was closed) throws rather than give its status as a count.
unsigned long WYItemArray::GetCount() const { return RequireOpenBody()->GetCount(); }

// Unlike operator[] and GetCount, this accepts a closed array and then gives a default-constructed
// note; only an array without a body throws.
WYNote WYItemArray::GetNote() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYItemArrayBody*>(Body)->GetNote();
}

// ---- WYNoteBody::GetItems -------------------------------------------------------------------------

unsigned long WYNoteBody::GetItems(WYItemArray* array, unsigned long type) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!array) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Class 0 makes ListItems filter by item type.
    const unsigned long status = ListItems(array, type, static_cast<WYCLASSID>(0));
    if (status) return status;
    // The array is assigned even when nothing matched; the caller then gets an open, empty array
    // along with the warning.
    return array->GetCount() ? 0 : WYWARN_NOT_FOUND;
}

// The caller's array is assigned only in the last step, so after a failure it keeps what it held
// before.
unsigned long WYNoteBody::ListItems(WYItemArray* array, unsigned long type, WYCLASSID bodyClass) {
    WYItemArrayBody* body = nullptr;
    try {
        // The two constructors filter differently: by body class, or by library item type.
        body = bodyClass ? new WYItemArrayBody(this, bodyClass) : new WYItemArrayBody(this, type);
        const unsigned long filled = body->Fill();
        if (filled) {
            delete body;
            return WYCheckStatus(filled);
        }
    } catch (unsigned long thrown) {
        // If the constructor threw, body is still null and the delete does nothing. If Fill threw,
        // the destructor releases the entries taken so far and the note reference.
        delete body;
        return WYCheckStatus(thrown);
    }
    const unsigned long status = AddArrayBody(body);
    if (status) {
        delete body;
        return WYCheckStatus(status);
    }
    array->Assign(this, body);
    return 0;
}
