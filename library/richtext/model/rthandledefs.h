// The constructors, assignments, class ID and type checks that the rich-text handle classes
// define alike, as macros over the handle's name, base class, RT type and class ID.
#pragma once

#include "wyrtint.h"

namespace wy {

// A handle accepts a null object or one of its RT type (or below it, unless exact).
inline void CheckRTType(const WYRTObjectBody* body, WYRTTYPE type, bool exact) {
    if (body && (exact ? body->GetType() != type : !body->IsType(type))) Throw(WYERR_CONVERSION);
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
