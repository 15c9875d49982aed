// Elements and composite data: the element body (the base of element-like objects, used as it
// is by composite data and anchor locations), the element handle, and the composite-data
// handle that reads and writes any record byte by byte or structure by structure.
#include "wyrtint.h"

namespace {

// Signatures and structure codes whose records belong to other classes.
bool ownedSignature(WORD signature) {
    // The answer only chooses the warning that WYCompositeData::Write returns; by then the record
    // is stored, so a listed signature never blocks a write.
    switch (signature) {
    case 0x81:
    case 0xFF82:
    case 0x83:
    case 0xFF85:
    case 0xA3:
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xFFBB:
    case 0xBC:
        return true;
    default:
        return false;
    }
}

// WriteODS is told the structure code by its caller, so this test works on that code and needs no
// signature read back from the body.
bool ownedStructure(unsigned short type) {
    switch (type) {
    case _CDPARAGRAPH:
    case _CDPABDEFINITION:
    case _CDPABREFERENCE:
    case _CDTEXT:
    case _CDTABLEBEGIN:
    case _CDTABLECELL:
    case _CDTABLEEND:
    case _CDSTYLENAME:
    case _CDPABHIDE:
    case _CDPABFORMULAREF:
        return true;
    default:
        return false;
    }
}

// A null body passes, so an empty handle is acceptable wherever a typed one is. Only a body of
// another type throws WYERR_CONVERSION.
void requireType(const WYRTObjectBody* body, WYRTTYPE type) {
    if (body && !body->IsType(type)) wy::Throw(WYERR_CONVERSION);
}

void requireType(const WYRTObject& object, WYRTTYPE type) {
    if (!object.IsNull() && !object.IsType(type)) wy::Throw(WYERR_CONVERSION);
}

}  // namespace

// ---- WYRTElementBody ---------------------------------------------------------------------------------

WYRTElementBody::WYRTElementBody() : WYRTBaseContainerBody() { SetType(WYRTTYPE_ELEMENT); }

// The type set here is only the starting one: WYCompositeData builds its bodies through this
// constructor with signature 0 and then changes the type to composite data.
WYRTElementBody::WYRTElementBody(WORD signature) : WYRTBaseContainerBody(signature) { SetType(WYRTTYPE_ELEMENT); }

WYRTElementBody::WYRTElementBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTBaseContainerBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_ELEMENT);
}

WYRTElementBody::~WYRTElementBody() {
    try {
        // The call is qualified because the parts of a derived class are already destroyed here,
        // so only this class's Close may run. A body closed earlier is skipped, and a status
        // thrown by Close must not leave the destructor, which would end the program.
        if (!Closed) WYRTElementBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
}

WYCLASSID WYRTElementBody::GetClassID() const { return WYCLASSID_WYRTELEMENTBODY; }

unsigned long WYRTElementBody::Close() {
    // A second close is answered with a warning and does not reach the base class again.
    if (Closed) return WYWARN_NOT_OPEN;
    return WYRTBaseContainerBody::Close();
}

unsigned long WYRTElementBody::EnsureParagraphText(int before, int after, WYRTCursor* cursor) {
    // Composite data is a single raw record with no paragraph or text to provide, so the call
    // succeeds at once and leaves the cursor as it was.
    if (IsType(WYRTTYPE_COMPOSITE_DATA)) return 0;
    return wy::Report(WYRTBaseContainerBody::EnsureParagraphText(before, after, cursor));
}

unsigned long WYRTElementBody::GetCursor(WYRTCursor* cursor) {
    if (!cursor) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        // The cursor body is built from a handle, so a temporary one is bound to this body. It
        // carries no offset; a handle that has one builds its cursor itself in
        // WYRTElement::GetCursor.
        WYRTElement element;
        wy::RTAccess::Bind(element, this);
        wy::RTAccess::SetCursorBody(*cursor, new WYRTCursorBody(element, FALSE));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// ---- WYRTElement -------------------------------------------------------------------------------------

WYRTElement::WYRTElement() = default;
WYRTElement::WYRTElement(const WYRTElement& other) : WYRTObject(other) {}
// The check runs after the base has taken the object. If it throws, the finished WYRTObject part
// is destroyed again and no handle of the wrong type remains. During construction the call
// resolves to this class's check, even when a derived handle is being built.
WYRTElement::WYRTElement(const WYRTObject& other) : WYRTObject(other) { ValidateRTType(other); }
WYRTElement::WYRTElement(WYRTElementBody* body) : WYRTObject(body) {}
WYRTElement::~WYRTElement() = default;

WYRTElement& WYRTElement::operator=(const WYRTObject& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYRTElement& WYRTElement::operator=(const WYRTElement& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYRTElement::GetClassID() const { return WYCLASSID_WYRTELEMENT; }

void WYRTElement::ValidateRTType(const WYRTObjectBody* body) const { requireType(body, WYRTTYPE_ELEMENT); }

void WYRTElement::ValidateRTType(const WYRTObject& object) const { requireType(object, WYRTTYPE_ELEMENT); }

unsigned long WYRTElement::GetCursor(WYRTCursor* cursor) const {
    // The offset belongs to the handle and not to the body, so the cursor must be made from this
    // handle; going through the body would lose the position.
    if (HasOffset()) {
        if (!cursor) return wy::Report(WYERR_INVALID_PARAMETER);
        try {
            wy::RTAccess::SetCursorBody(*cursor, new WYRTCursorBody(*this, FALSE));
        } catch (unsigned long status) {
            return wy::Report(status);
        }
        return 0;
    }
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYRTBaseContainerBody*>(GetRTObjectBody())->GetCursor(cursor);
}

// ---- WYCompositeData ----------------------------------------------------------------------------------

WYCompositeData::WYCompositeData() = default;
// The base starts empty and the object is assigned afterwards, because passing it to the
// WYRTElement constructor would apply the element check and not the one for composite data.
WYCompositeData::WYCompositeData(const WYRTObject& other) : WYRTElement() { *this = other; }
WYCompositeData::WYCompositeData(const WYCompositeData& other) : WYRTElement(other) {}
WYCompositeData::~WYCompositeData() = default;

WYCompositeData& WYCompositeData::operator=(const WYRTObject& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYCompositeData& WYCompositeData::operator=(const WYCompositeData& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYCompositeData::GetClassID() const { return WYCLASSID_WYCOMPOSITEDATA; }

void WYCompositeData::ValidateRTType(const WYRTObjectBody* body) const {
    requireType(body, WYRTTYPE_COMPOSITE_DATA);
}

void WYCompositeData::ValidateRTType(const WYRTObject& object) const {
    requireType(object, WYRTTYPE_COMPOSITE_DATA);
}

unsigned short WYCompositeData::GetCDSignature() const {
    // The return value is the signature itself and has no room for a status, so a null handle
    // throws here where Read and Write return the error.
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetRTObjectBody()->GetCDSignature();
}

// Zero for a null handle is what lets Write treat it as an empty record: offset 0 is then the one
// offset it accepts.
unsigned long WYCompositeData::GetSize() const { return IsNull() ? 0 : WYRTObject::GetSize(); }

unsigned long WYCompositeData::Read(unsigned long length, void* buffer, unsigned long offset) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return GetRTObjectBody()->Read(length, buffer, offset);
}

unsigned long WYCompositeData::ReadODS(unsigned short type, void* buffer, unsigned long offset) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return GetRTObjectBody()->ReadODS(type, buffer, offset);
}

unsigned long WYCompositeData::Write(unsigned long length, const void* buffer, unsigned long offset) {
    if (!buffer) return wy::Report(WYERR_INVALID_PARAMETER);
    // An offset equal to the size is allowed and appends. With a record of 10 bytes, offset 10
    // passes and 11 is refused, so a write cannot leave a gap of undefined bytes.
    if (offset > GetSize()) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        // The first write to a null handle creates the record. The body gets its composite-data
        // type before the handle takes it, since that is the type this class's checks ask for.
        if (IsNull()) {
            auto* body = new WYRTElementBody(static_cast<WORD>(0));
            body->SetType(WYRTTYPE_COMPOSITE_DATA);
            WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
        }
        const unsigned long status = GetRTObjectBody()->Write(length, buffer, offset, 0);
        // A warning from the body is also nonzero and goes back unchanged, ahead of the ownership
        // warning.
        if (status) return status;
        // The signature stands at the start of the record, so only a write from offset 0 is
        // tested. It is read back from the body after the write, and the warning still means that
        // the bytes were stored.
        if (offset == 0 && ownedSignature(GetRTObjectBody()->GetCDSignature())) return WYWARN_RT_CD_RECORD_OWNED;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

unsigned long WYCompositeData::WriteODS(unsigned short type, const void* buffer, unsigned long offset) {
    if (!buffer) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        if (IsNull()) {
            auto* body = new WYRTElementBody(static_cast<WORD>(0));
            body->SetType(WYRTTYPE_COMPOSITE_DATA);
            WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
        }
        const unsigned long status = GetRTObjectBody()->WriteODS(type, buffer, offset, 0);
        if (status) return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    // Reached only once the structure is written. Unlike in Write, the offset plays no part: a
    // _CDTEXT structure written at offset 20 gives the warning just as one at 0 does.
    return ownedStructure(type) ? WYWARN_RT_CD_RECORD_OWNED : 0;
}
