// What the typed simple-action handles share: each kind's handle and body classes, the kinds
// its body may hold, whether a handle without body makes one, and how a new body is made; and
// the making of an action body from a stored record, which the list parser uses.
#pragma once
#include "wyaction.h"
#include "wymblock.h"

struct WYSimpleActionKind {
    WYCLASSID handle;
    WYCLASSID body;
    bool (*takesType)(WYSIMPLEACTIONTYPE type);
    // A conversion from a plain handle without body, or a setter on a handle without body,
    // makes a new default body (all kinds but the folder).
    bool makesBody;
    // Converting from a plain handle without body gives a new body (otherwise 0xC000001E).
    bool convertsNull;
    WYSimpleActionBody* (*make)();
};

namespace wy {

// The body of the stored record of size bytes at record with that signature: a plain or typed
// body. Failures are thrown; 0 is never returned.
WYSimpleActionBody* MakeSimpleActionBody(unsigned short signature, const char* record, unsigned long size);

// A record size rounded up to even.
inline unsigned long EvenSize(unsigned long n) { return n + (n & 1); }

// A string of n bytes of engine text (empty for 0).
inline WYString EngineString(const char* bytes, unsigned long n) {
    return n ? WYString(reinterpret_cast<const int*>(bytes), n) : WYString();
}

// A setter's result: 0xC000001E when the body is missing or has no fixed part.
unsigned long SetterStatus(const WYSimpleActionBody* body);

// A flag bit of a body's fixed part: 0xC000001E (thrown) without fixed part.
int ActionFlag(const WYSimpleActionBody* body, unsigned long bit);
// Sets or clears a flag bit: 0xC000001E without body or fixed part.
unsigned long SetActionFlag(WYSimpleActionBody* body, unsigned long bit, int on);

}  // namespace wy
