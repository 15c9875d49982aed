// The handle of one character position of a text run: runs reset the handles registered in
// them through it, and it refuses to copy objects.
#include "wyrtint.h"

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
