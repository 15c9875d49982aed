// New OLE objects placed in rich text at a cursor: for a file, whose storage becomes a new OLE
// object of the note record, and for an OLE object the note record already holds. A failure
// leaves the note record and the rich text as they were.
#include "rtkinds.h"
#include "rtobjects.h"

namespace {

unsigned long checkCursor(const WYRTCursor* cursor) {
    return (!cursor || cursor->IsNull()) ? wy::Report(WYERR_RT_CURSOR_INVALID) : 0UL;
}

}  // namespace

unsigned long WYRichText::CreateOLEObject(const WYString& file, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                          const WYString& className, const WYString& userType, WYRTCursor* cursor,
                                          const WYString& attachmentName, WYRTOLEObject* result) {
    WYRichTextBody* body = GetRichTextBody();
    if (!body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    try {
        return body->CreateOLEObject(file, classID, format, className, userType, cursor, attachmentName, result);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

unsigned long WYRichText::CreateOLEObject(const WYOLEObject& object, WYOLECLIPBOARDFORMAT format,
                                          const WYString& className, WYRTCursor* cursor, WYRTOLEObject* result) {
    WYRichTextBody* body = GetRichTextBody();
    if (!body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    try {
        return body->CreateOLEObject(object, format, className, cursor, result);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

unsigned long WYRichTextBody::CreateOLEObject(const WYString& file, const WYOLEGUID& classID,
                                              WYOLECLIPBOARDFORMAT format, const WYString& className,
                                              const WYString& userType, WYRTCursor* cursor,
                                              const WYString& attachmentName, WYRTOLEObject* result) {
    unsigned long status = Ready(true, false);
    if (status) return status;
    if ((status = checkCursor(cursor)) != 0) return status;
    if (!Note) return wy::Report(WYERR_RT_EMBED_WITHOUT_NOTE);
    WYString name = attachmentName;
    // The storage name the note record already uses is refused by the note record itself.
    if (!name.IsNull() && name.GetBufLength() && Note->HasOLEObject(name)) return wy::Report(WYERR_ITEM_EXISTS);
    const WYRTOLEObject made(GetNote(), format, className, &name);
    WYItem entry;
    status = Note->CreateOLEObject(file, classID, format, GetName(), userType, name, &entry);
    if (status) return status;
    WYRTObject placed;
    status = Top->Insert(made, cursor, &placed);
    if (status) {
        WYOLEObject created(entry);
        wy::Unreported(Note->DeleteOLEObject(&created, 0));
        return status;
    }
    if (result) *result = placed;
    return 0;
}

unsigned long WYRichTextBody::CreateOLEObject(const WYOLEObject& object, WYOLECLIPBOARDFORMAT format,
                                              const WYString& className, WYRTCursor* cursor, WYRTOLEObject* result) {
    if (object.IsNull()) return wy::Report(WYERR_UNINITIALIZED_ARGUMENT);
    unsigned long status = Ready(true, false);
    if (status) return status;
    if ((status = checkCursor(cursor)) != 0) return status;
    if (!Note) return wy::Report(WYERR_RT_EMBED_WITHOUT_NOTE);
    WYString name = object.GetAttachmentName();
    // The object must be one of this note record's own.
    const WYNote owner = object.GetNote();
    const WYNote note = GetNote();
    if (name.IsNull() || name.GetBufLength() == 0 || owner.GetNoteID() != note.GetNoteID() ||
        owner.GetDatabase().GetDatabaseBody() != note.GetDatabase().GetDatabaseBody() ||
        !Note->HasOLEObject(name))
        return wy::Report(WYERR_INVALID_PARAMETER);
    // Two objects naming one OLE object would lose its data with the first removed.
    WYRTOLEObject shown;
    status = Top->GetOLEObject(name, &shown);
    if (status == 0) return wy::Report(WYERR_ITEM_EXISTS);
    if (status != WYWARN_NOT_FOUND) return status;
    const WYRTOLEObject made(GetNote(), format, className, &name);
    WYRTObject placed;
    status = Top->Insert(made, cursor, &placed);
    if (status) return status;
    if (result) *result = placed;
    return 0;
}
