// Attachments and OLE objects whose objects an edit took out of the note record's rich text:
// they go with the note record's next save, unless a rich-text item shows them again by then
// (an edit taken back, the object placed anew), so that a removal loses nothing before it is
// stored and leaves no stored data that nothing shows.
#include "wynoteint.h"
#include "wyattach.h"
#include "wynote.h"
#include "wyoleobj.h"

void WYNoteBody::RemoveDataAtSave(const WYString& name, bool oleObject) {
    if (!NoteHandle || name.GetBufLength() == 0) return;
    for (const DataToRemove& held : RemovedFromRichText)
        if (held.oleObject == oleObject && WYStringCompare(held.name, name, 0) == 0) return;
    RemovedFromRichText.push_back({name, oleObject});
}

unsigned long WYNoteBody::RemoveDataNoLongerShown() {
    while (!RemovedFromRichText.empty()) {
        const DataToRemove next = RemovedFromRichText.back();
        unsigned long status = 0;
        if (!wy::RichTextShows(*this, next.name, next.oleObject)) {
            if (next.oleObject && FindOLEObjectBody(next.name))
                status = DeleteOLEObject(next.name, 0);
            else if (!next.oleObject && FindAttachmentBody(next.name))
                status = DeleteAttachment(next.name, 0);
        }
        if (status) return status;
        RemovedFromRichText.pop_back();
    }
    return 0;
}
