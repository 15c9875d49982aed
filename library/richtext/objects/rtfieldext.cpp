// The extension record 0xFFB0 of a form field, as the field body reaches it: its fixed part
// (the empty image when the field has none, dropped when written empty, made when written to
// a field without one), and stored structures and plain bytes at offsets of it.
#include "rthandles.h"
#include "rtkinds.h"
#include "rtlink.h"
#include "wyrtfield.h"

#include <cstring>
#include <string>

namespace {

constexpr WORD kExtensionSignature = 0xFFB0;

}  // namespace

WYRTObjectBody* WYFormFieldBody::GetExtension() const { return HeldObjects.find(WYRTTYPE_FIELD_PREFIX, true); }

// For calls that need an existing extension: a missing one is an error here, while ReadExtension
// answers it with the empty image.
unsigned long WYFormFieldBody::RequireExtension(WYRTObjectBody** extension) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    *extension = GetExtension();
    if (!*extension || (*extension)->IsClosed()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return 0;
}

// The length is tested too: a record longer than the fixed part carries data behind it and is not
// empty, even with zeros in the other tested fields.
int WYFormFieldBody::IsExtensionEmpty(const WYFieldExtensionFixed& fixed) {
    return fixed.Length == ODSLength(_CDEXTFIELD) && fixed.Options == 0 && fixed.Options2 == 0 &&
                   fixed.ChoicesKind == 0 && fixed.ViewDatabaseLength == 0 && fixed.ViewLength == 0 &&
                   fixed.ViewColumn == 0
               ? TRUE
               : FALSE;
}

unsigned long WYFormFieldBody::ReadExtension(WYFieldExtensionFixed* fixed) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!fixed) return wy::Report(WYERR_INVALID_PARAMETER);
    *fixed = WYFieldExtensionFixed();
    // The length is filled in because IsExtensionEmpty compares it. An image read from a field
    // without an extension can then be written back without creating a record.
    fixed->Length = static_cast<WORD>(ODSLength(_CDEXTFIELD));
    WYRTObjectBody* extension = GetExtension();
    if (!extension) return 0;
    return extension->ReadODS(_CDEXTFIELD, fixed, 0);
}

unsigned long WYFormFieldBody::WriteExtension(const WYFieldExtensionFixed& fixed) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WYRTObjectBody* extension = GetExtension();
    unsigned long status = 0;
    if (IsExtensionEmpty(fixed)) {
        // Nothing is held and nothing needs storing, so the field is not marked dirty.
        if (!extension) return 0;
        HeldObjects.remove(extension);
        return SetDirty(TRUE);
    }
    if (!extension) {
        try {
            // A bare header first; the fixed part is written over it below.
            std::string header(4, '\0');
            // The length counts the header itself: two bytes of signature and two of length make
            // 4.
            const WORD length = 4;
            std::memcpy(&header[0], &kExtensionSignature, 2);
            std::memcpy(&header[2], &length, 2);
            const WYRTObject made = wy::NewRecordObject(kExtensionSignature, WYRTTYPE_FIELD_PREFIX, header);
            extension = wy::RTAccess::Body(made);
            // The field has to hold the object before made goes out of scope at the end of the try
            // block, because the plain pointer extension is used after it.
            HoldBefore(extension);
        } catch (unsigned long thrown) {
            return wy::Report(thrown);
        }
    }
    status = extension->WriteODS(_CDEXTFIELD, &fixed, 0, fixed.Length);
    return status ? status : SetDirty(TRUE);
}

unsigned long WYFormFieldBody::ReadExtensionODS(WORD type, void* out, unsigned long offset) {
    WYRTObjectBody* extension = nullptr;
    const unsigned long status = RequireExtension(&extension);
    return status ? status : extension->ReadODS(type, out, offset);
}

unsigned long WYFormFieldBody::WriteExtensionODS(WORD type, const void* in, unsigned long offset) {
    WYRTObjectBody* extension = nullptr;
    unsigned long status = RequireExtension(&extension);
    // The field is marked dirty only when the write has worked; otherwise the status of the failed
    // step is returned.
    if (!status) status = extension->WriteODS(type, in, offset, 0);
    return status ? status : SetDirty(TRUE);
}

unsigned long WYFormFieldBody::ReadExtensionBytes(unsigned long length, void* out, unsigned long offset) {
    WYRTObjectBody* extension = nullptr;
    const unsigned long status = RequireExtension(&extension);
    // The offset counts from the start of the extension record, not of the field's own record,
    // since the read runs on the extension object.
    return status ? status : extension->Read(length, out, offset);
}

unsigned long WYFormFieldBody::WriteExtensionBytes(unsigned long length, const void* in, unsigned long offset) {
    WYRTObjectBody* extension = nullptr;
    unsigned long status = RequireExtension(&extension);
    if (!status) status = extension->Write(length, in, offset, 0);
    return status ? status : SetDirty(TRUE);
}

unsigned long WYFormFieldBody::MoveExtensionBytes(unsigned long length, long delta, unsigned long from) {
    // Moving nothing succeeds at once, even on a closed field or one without an extension.
    if (length == 0 || delta == 0) return 0;
    WYRTObjectBody* extension = nullptr;
    unsigned long status = RequireExtension(&extension);
    // MoveBytes takes the start first, then length and delta, an order that differs from this
    // method's own parameters.
    if (!status) status = extension->MoveBytes(from, length, delta);
    return status ? status : SetDirty(TRUE);
}
