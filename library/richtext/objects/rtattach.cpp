// Attachment hotspots and OLE objects of rich text by attachment name: the name each record
// carries, their handles, a rich-text item's lookups and removals by name, and the removal the
// note record asks for when it deletes an attachment or OLE object that lies in rich text.
#include "rthandles.h"
#include "rtkinds.h"
#include "wyattach.h"

#include <algorithm>
#include <string>

namespace {

// The attachment name an attachment hotspot (up to the first zero byte of its data) or an OLE
// object record carries; a name that runs past its record is corrupt (0xC0000024 for the
// hotspot, 0xC000009D for the OLE record).
unsigned long attachmentNameOf(WYRTObjectBody* body, std::string* name) {
    if (body->IsType(WYRTTYPE_ATTACHMENT)) return static_cast<WYRTAttachmentBody*>(body)->GetNames(name, nullptr);
    return static_cast<WYRTOLEObjectBody*>(body)->ReadNames(name, nullptr, nullptr, nullptr);
}

WYString textOf(const std::string& bytes) {
    return bytes.empty() ? WYString("")
                         : WYString(reinterpret_cast<const int*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
}

WYString nameOf(const WYRTObject& handle) {
    std::string name;
    const unsigned long status = attachmentNameOf(wy::RequireBody<WYRTObjectBody>(handle), &name);
    if (status) wy::Throw(status);
    return textOf(name);
}

// Whether the object's attachment name equals the name (options 0: exact); a damaged record
// matches no name.
bool named(WYRTObjectBody* body, const WYString& name) {
    std::string stored;
    try {
        if (attachmentNameOf(body, &stored)) return false;
    } catch (unsigned long) {
        return false;
    }
    return WYStringCompare(textOf(stored), name, 0) == 0;
}

// The first object of the type, in document order, whose attachment name equals the name;
// 0xD00000FA when there is none.
unsigned long findNamed(WYRTBaseContainerBody* top, WYRTTYPE type, const WYString& name, WYRTObject* found) {
    return wy::VisitObjectsOfType(top, type, [&](const WYRTObject& candidate, bool* stop) {
        if (named(wy::RTAccess::Body(candidate), name)) {
            *found = candidate;
            *stop = true;
        }
        return 0UL;
    });
}

bool usableName(const WYString& name) { return !name.IsNull() && name.GetBufLength() != 0; }

// Removes every object of the type and name from one rich-text item of the note record (the
// note's data stays); 0xD00000FA when the item holds none.
unsigned long removeEveryNamed(WYItemBody* item, const WYString& name, WYRTTYPE type) {
    auto* richText = static_cast<WYRichTextBody*>(item);
    unsigned long status;
    do {
        status = type == WYRTTYPE_ATTACHMENT ? richText->DeleteAttachment(name, 0) : richText->DeleteOLEObject(name, 0);
    } while (status == 0);
    return status == WYWARN_NOT_FOUND ? 0 : status;
}

unsigned long removeAttachments(WYItemBody* item, const WYString& name) {
    return removeEveryNamed(item, name, WYRTTYPE_ATTACHMENT);
}

unsigned long removeOLEObjects(WYItemBody* item, const WYString& name) {
    return removeEveryNamed(item, name, WYRTTYPE_OLE_OBJECT);
}

bool showsNamed(WYItemBody* item, const WYString& name, bool oleObject) {
    return static_cast<WYRichTextBody*>(item)->ShowsNamed(oleObject ? WYRTTYPE_OLE_OBJECT : WYRTTYPE_ATTACHMENT, name);
}

const wy::RichTextReferenceRemoval g_referenceRemoval(&removeAttachments, &removeOLEObjects, &showsNamed);

}  // namespace

// ---- Handles ------------------------------------------------------------------------------------------------

WY_RT_HANDLE(WYRTAttachment, WYRTEmbeddedObject, WYRTTYPE_ATTACHMENT, true, WYCLASSID_WYRTATTACHMENT)
WY_RT_HANDLE(WYRTOLEObject, WYRTElement, WYRTTYPE_OLE_OBJECT, true, WYCLASSID_WYRTOLEOBJECT)

WYString WYRTAttachment::GetAttachmentName() const { return nameOf(*this); }

WYString WYRTOLEObject::GetAttachmentName() const { return nameOf(*this); }

// ---- Lookups of a container ----------------------------------------------------------------------------------

namespace {

template <class Handle>
unsigned long lookUp(WYRTContainerBody* container, WYRTTYPE type, const WYString& name, Handle* out) {
    if (!usableName(name) || !out) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    WYRTObject found;
    const unsigned long status = findNamed(container, type, name, &found);
    if (status) return status == WYWARN_NOT_FOUND ? status : WYCheckStatus(status);
    *out = found;
    return 0;
}

}  // namespace

unsigned long WYRTContainerBody::GetAttachment(const WYString& name, WYRTAttachment* out) {
    return lookUp(this, WYRTTYPE_ATTACHMENT, name, out);
}

unsigned long WYRTContainerBody::GetOLEObject(const WYString& name, WYRTOLEObject* out) {
    return lookUp(this, WYRTTYPE_OLE_OBJECT, name, out);
}

// ---- Lookups and removals of a rich-text item ---------------------------------------------------------------

unsigned long WYRichTextBody::GetAttachment(const WYString& name, WYRTAttachment* result) {
    if (!usableName(name) || !result) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long status = Ready(true);
    return status ? status : Top->GetAttachment(name, result);
}

unsigned long WYRichTextBody::GetOLEObject(const WYString& name, WYRTOLEObject* result) {
    if (!usableName(name) || !result) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long status = Ready(true);
    return status ? status : Top->GetOLEObject(name, result);
}

bool WYRichTextBody::ShowsNamed(WYRTTYPE type, const WYString& name) {
    try {
        if (Ready(true)) return true;
        WYRTObject found;
        return findNamed(Top.get(), type, name, &found) != WYWARN_NOT_FOUND;
    } catch (unsigned long) {
        return true;
    }
}

// The object leaves the tree first; a failure to delete the note record's data afterwards is
// returned (the object stays out).
unsigned long WYRichTextBody::RemoveNamed(WYRTTYPE type, const WYString& name, int deleteData) {
    unsigned long status = Ready(true);
    if (status) return status;
    WYRTObject found;
    status = findNamed(Top.get(), type, name, &found);
    if (status) return status == WYWARN_NOT_FOUND ? status : WYCheckStatus(status);
    status = found.RemoveThis(FALSE);
    if (status) return status;
    if (!deleteData || !Note) return 0;
    return type == WYRTTYPE_ATTACHMENT ? Note->DeleteAttachment(name, 0) : Note->DeleteOLEObject(name, 0);
}

unsigned long WYRichTextBody::DeleteAttachment(const WYString& name, int deleteData) {
    return RemoveNamed(WYRTTYPE_ATTACHMENT, name, deleteData);
}

unsigned long WYRichTextBody::DeleteAttachment(const WYAttachment& attachment, int deleteData) {
    if (attachment.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    try {
        return DeleteAttachment(attachment.GetAttachmentName(), deleteData);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

unsigned long WYRichTextBody::DeleteOLEObject(const WYString& name, int deleteData) {
    return RemoveNamed(WYRTTYPE_OLE_OBJECT, name, deleteData);
}

unsigned long WYRichTextBody::DeleteOLEObject(const WYRTOLEObject& object, int deleteData) {
    if (object.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    try {
        return DeleteOLEObject(object.GetAttachmentName(), deleteData);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}
