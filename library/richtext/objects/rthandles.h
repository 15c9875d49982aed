// What the handles of tables, links, hotspots, buttons and subforms share: forwarding a status
// operation to the body (0xC000001E without one, thrown statuses reported), taking the body of
// a value operation, and (from rthandledefs.h) the constructors, assignments and type checks of
// a handle class.
#pragma once

#include "rtobjects.h"
#include "rthandledefs.h"

namespace wy {

template <class Body, class Op>
unsigned long WithBody(const WYRTObject& handle, Op op) {
    auto* body = static_cast<Body*>(RTAccess::Body(handle));
    if (!body) return Report(WYERR_OBJECT_NOT_INITIALIZED);
    try {
        return op(body);
    } catch (unsigned long status) {
        return Report(status);
    }
}

// The body, or 0xC000001E thrown.
template <class Body>
Body* RequireBody(const WYRTObject& handle) {
    auto* body = static_cast<Body*>(RTAccess::Body(handle));
    if (!body) Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return body;
}

// The active-object body of a handle for a value operation: 0xC000001E without one, the
// reading's status for a stored record that could not be read (both thrown).
template <class Body>
Body* ReadableActive(const WYRTObject& handle) {
    auto* body = RequireBody<Body>(handle);
    if (body->Damage()) Throw(body->Damage());
    return body;
}
// Runs a status operation on the active-object body, likewise (statuses reported).
template <class Body, class Op>
unsigned long WithActive(const WYRTObject& handle, Op op) {
    return WithBody<Body>(handle, [&](Body* body) -> unsigned long {
        if (body->Damage()) return Report(body->Damage());
        return op(body);
    });
}
}  // namespace wy

