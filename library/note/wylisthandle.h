// Helpers shared by the typed list handles (text, numbers, date/times) and their element
// handles (not part of the public interface).
#pragma once

#include "wynoteint.h"

namespace wy {

// Throws a nonzero status (operations that give a reference report failures so).
inline void ThrowIfFailed(unsigned long status) {
    if (status) Throw(status);
}

// Runs a step that throws its failures; gives the failure as a status (0 when none).
template <class Step>
unsigned long StatusOf(Step step) {
    try {
        step();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// ---- Element handles ---------------------------------------------------------------------------

// An element handle's counted reference to the body of its list.
inline void HoldBody(WYBody* body) {
    if (body) ++body->RefCount;
}

// Lets an element handle's reference go; the last one deletes the body.
inline void ReleaseBody(WYBody* body) noexcept {
    if (!body) return;
    try {
        wy::ReleaseReference(body);
    } catch (...) {
        // A destructor cannot report the failed check.
    }
}

// ---- List handles ------------------------------------------------------------------------------

// A list handle takes only an item whose body is of its body class (a null item too);
// 0xC0000042 (thrown) for another.
inline void RequireListItem(const WYItem& item, WYCLASSID bodyClass) {
    const WYBody* body = item.GetBody();
    if (body && body->GetClassID() != bodyClass) Throw(WYERR_ITEM_TYPE);
}

// The body of a list for element index: 0xC000001E (thrown) for a null list, 0xC000001B at or
// past the count.
template <class Body>
Body* ElementBody(Body* body, unsigned long index) {
    if (!body) Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (index >= body->GetCount()) Throw(WYERR_SUBSCRIPT);
    return body;
}

// SetValue of a list handle (its body target, null for a null list) from another list of its
// kind (body source). A null other makes the handle null: it lets its value go, and an item it
// was bound to keeps its value. Otherwise the other's value is copied into the handle's body,
// or into a new free-standing body that attach gives the handle. Status.
template <class Body, class Attach>
unsigned long CopyListValue(Body* target, Body* source, Attach attach) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (!source) {
        attach(nullptr);
        return 0;
    }
    if (!source->HasValue()) return WYCheckStatus(WYERR_ITEM_NO_VALUE);
    if (target) return target->WYItemBody::SetValue(source);
    return StatusOf([&] {
        std::string bytes;
        {
            const ValueLock lock(source);
            bytes.assign(reinterpret_cast<const char*>(lock.get()) + 2, source->GetValueSize() - 2);
        }
        auto* body = new Body(bytes.data(), source->GetTypeWord(), static_cast<unsigned short>(bytes.size()));
        body->SetDirty(1);
        attach(body);
    });
}

}  // namespace wy
