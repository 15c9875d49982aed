// What the handles of tables, links, hotspots, buttons and subforms share: forwarding a status
// operation to the body (0xC000001E without one, thrown statuses reported), taking the body of
// a value operation, and the constructors, assignments and type checks of a handle class.
#pragma once

#include "rtobjects.h"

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

// A handle accepts a null object or one of its RT type (or below it, unless exact).
inline void CheckRTType(const WYRTObjectBody* body, WYRTTYPE type, bool exact) {
    if (body && (exact ? body->GetType() != type : !body->IsType(type))) Throw(WYERR_CONVERSION);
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

// The constructors, assignments, class ID and type checks of a handle class over a body.
#define WY_RT_HANDLE(Name, Base, Type, Exact, ClassID)                                                         \
    Name::Name(const WYRTObject& other) : Base() { *this = other; }                                           \
    WY_RT_HANDLE_PARTS(Name, Base, Type, Exact, ClassID)

// The same without the converting constructor, for a class that writes its own.
#define WY_RT_HANDLE_PARTS(Name, Base, Type, Exact, ClassID)                                                   \
    Name::Name() = default;                                                                                    \
    Name::Name(const Name& other) : Base(other) {}                                                             \
    Name::~Name() = default;                                                                                   \
    Name& Name::operator=(const WYRTObject& other) {                                                           \
        ValidateRTType(other);                                                                                 \
        WYRTObject::operator=(other);                                                                          \
        return *this;                                                                                          \
    }                                                                                                          \
    Name& Name::operator=(const Name& other) {                                                                 \
        WYRTObject::operator=(other);                                                                          \
        return *this;                                                                                          \
    }                                                                                                          \
    WYCLASSID Name::GetClassID() const { return ClassID; }                                                     \
    void Name::ValidateRTType(const WYRTObjectBody* body) const { wy::CheckRTType(body, Type, Exact); }         \
    void Name::ValidateRTType(const WYRTObject& object) const {                                                \
        wy::CheckRTType(wy::RTAccess::Body(object), Type, Exact);                                              \
    }

// The constructors, assignments, class ID and type checks of a handle class whose converting
// constructor refuses before the library is started (0xC000000B).
#define WY_RT_STARTED_HANDLE(Name, Base, Type, Exact, ClassID)                                                 \
    Name::Name(const WYRTObject& other) : Base() {                                                             \
        if (!WYIsPendrelInitialized()) wy::Throw(WYERR_NOT_INITIALIZED);                                       \
        *this = other;                                                                                         \
    }                                                                                                          \
    WY_RT_HANDLE_PARTS(Name, Base, Type, Exact, ClassID)
