// Attachments and OLE objects whose objects an edit took out of the note record's rich text:
// each leaves the open note record as soon as the edit is done, unless a rich-text item still
// shows its name; the engine frees its stored data with the next save, so closing without one
// keeps the stored note record as it was. Data that could not be deleted then goes with the
// next save instead. Either way only that very item goes: a new file attached under the name
// meanwhile stays.
#include "wynoteint.h"
#include "wyattach.h"
#include "wynote.h"
#include "wyoleobj.h"

namespace {

// The name rich text shows the data by; empty for an item that is no attachment or OLE object.
WYString shownName(WYItemBody* body, bool* oleObject) {
    switch (body->GetClassID()) {
    case WYCLASSID_WYATTACHMENTBODY:
        *oleObject = false;
        return static_cast<WYAttachmentBody*>(body)->GetAttachmentName();
    case WYCLASSID_WYOLEOBJECTBODY:
        *oleObject = true;
        return static_cast<WYOLEObjectBody*>(body)->GetAttachmentName();
    default:
        return WYString("");
    }
}

}  // namespace

unsigned long WYNoteBody::DeleteDataNoLongerShown(const WYItem& data) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    auto* body = static_cast<WYItemBody*>(data.GetBody());
    // Gone already (deleted by the program, or with another object of the name).
    if (!body || body->GetNoteBody() != this || !body->IsOpen() || body->IsDeleted()) return 0;
    try {
        bool oleObject = false;
        const WYString name = shownName(body, &oleObject);
        if (name.GetBufLength() == 0 || wy::RichTextShows(*this, name, oleObject)) return 0;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    WYItem held(data);
    return DeleteItem(&held);
}

void WYNoteBody::RemoveDataAtSave(const WYItem& data) {
    if (!NoteHandle || data.IsNull()) return;
    for (const HeldItem& held : RemovedFromRichText)
        if (held.Item.GetBody() == data.GetBody()) return;
    RemovedFromRichText.push_back(HeldItem{data});
}

unsigned long WYNoteBody::RemoveDataNoLongerShown() {
    while (!RemovedFromRichText.empty()) {
        const unsigned long status = DeleteDataNoLongerShown(RemovedFromRichText.back().Item);
        if (status) return status;
        RemovedFromRichText.pop_back();
    }
    return 0;
}
