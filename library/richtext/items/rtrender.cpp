// A document rendered into rich text: the engine writes the rendering as a temporary item of
// this rich text's note record, which is loaded with the document's font and link tables and
// appended at the end; the temporary item never outlives the call.
#include "rtitems.h"
#include "wydatabase.h"
#include "wydocument.h"

namespace {

// The item exists in the note record only between the engine's close of the compound and the
// `DeleteItem` call at the end of the rendering; the same name is used to write, load and delete
// it.
constexpr char kTempItem[] = "$$$OBJKITTempRTItem$$$";

WYNoteBody* bodyOf(const WYNote& note) { return static_cast<WYNoteBody*>(note.GetBody()); }

}  // namespace

// Resolves the name to a form in the document's own database, not in the database of the note that
// receives the text, and hands over to the overload below. A null name means no form at all; the
// cast on the null pointer picks that overload.
unsigned long WYRichTextBody::AppendRenderedDocument(const WYDocument& document, const WYString& formName) {
    if (formName.IsNull()) return AppendRenderedDocument(document, static_cast<const WYNote*>(nullptr));
    if (document.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!Note) return WYCheckStatus(WYERR_ITEM_NOT_IN_NOTE);
    WYDatabaseBody* db = document.GetDatabase().GetDatabaseBody();
    if (!db) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    WYNote form;
    const unsigned long status = db->GetForm(formName, &form);
    if (status) return status;
    return AppendRenderedDocument(document, &form);
}

// Every failure after the document is open is carried in `result` instead of returned, so that the
// closing and deleting steps at the end still run.
unsigned long WYRichTextBody::AppendRenderedDocument(const WYDocument& document, const WYNote* form) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (document.IsNull() || (form && form->IsNull())) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!Note) return WYCheckStatus(WYERR_ITEM_NOT_IN_NOTE);
    unsigned long status = Ready(true);
    if (status) return status;
    // The engine is about to work on the note record itself, so changes still held in item bodies
    // are written to it first.
    status = Note->FlushItemBodies();
    if (status) return status;
    const NOTEHANDLE own = GetNoteHandle();
    WYDocument doc(document);
    WYNote formNote;
    if (form) formNote = *form;
    // Only what this call opens is closed again: a document or form that was already open stays
    // open for its owner.
    const bool openedDocument = !doc.IsOpen();
    if (openedDocument) {
        status = doc.Open(0);
        if (status) return status;
    }
    const bool openedForm = form && !formNote.IsOpen();
    // A form that fails to open does not return here, because the document may already have been
    // opened and must still be closed.
    unsigned long result = openedForm ? formNote.Open(0) : 0;
    bool written = false;
    if (!result) {
        DHANDLE context = 0;
        STATUS engine = EngCompoundCreate(own, kTempItem, &context);
        if (engine == NOERROR) {
            const WYNoteBody* docBody = bodyOf(doc);
            const NOTEHANDLE formHandle = form ? bodyOf(formNote)->GetNoteHandle() : NULLHANDLE;
            engine = EngCompoundAddRenderedNote(context, docBody->GetNoteHandle(), formHandle, 0);
            // The context is ended exactly once: discarded when rendering fails, otherwise closed.
            // Only a successful close sets `written`, so a failed rendering skips both the loading
            // and the deletion.
            if (engine != NOERROR) {
                EngCompoundDiscard(context);
            } else {
                engine = EngCompoundClose(context, nullptr, nullptr, nullptr, nullptr);
                written = engine == NOERROR;
            }
        }
        result = engine;
    }
    if (written) {
        // The engine added the item behind the note object's back, so the item bodies are brought
        // in line with the note record before `GetItem` looks for it.
        result = Note->ResyncItemBodies();
        WYRichText rendered;
        if (!result) result = Note->GetItem(WYString(kTempItem), &rendered);
        if (!result) {
            WYNoteBody* source = bodyOf(doc);
            WYFontTable fonts;
            // The document's own font table wins; the form's is used only when the document has
            // none. With neither, `fonts` stays null and a null pointer is passed on.
            if (source->GetFontTableBody()) {
                wy::RTAccess::SetFontTable(fonts, static_cast<WYFontTableBody*>(source->GetFontTableBody()));
            } else if (form && bodyOf(formNote)->GetFontTableBody()) {
                wy::RTAccess::SetFontTable(
                    fonts, static_cast<WYFontTableBody*>(bodyOf(formNote)->GetFontTableBody()));
            }
            WYLinks links;
            if (WYItemBody* linkBody = source->FindNoteLinkItemBody()) {
                WYItem item;
                result = source->BindItem(linkBody->GetItemBlockID(), &item);
                if (!result) links = item;
            }
            if (!result)
                result = rendered.GetRichTextBody()->LoadWithForeignTables(fonts.IsNull() ? nullptr : &fonts,
                                                                           links.IsNull() ? nullptr : &links, source);
            // The append must come before the document and form are closed and the temporary item
            // is deleted, since the rendering was loaded from that item with the document's
            // tables. `rendered` itself goes out of scope at the end of this block, ahead of those
            // steps.
            if (!result) result = Append(rendered);
        }
    }
    if (openedDocument) wy::Unreported(doc.Close());
    if (openedForm) wy::Unreported(formNote.Close());
    // A failure to clean up is dropped, so the caller gets the outcome of the rendering and the
    // append.
    if (written) wy::Unreported(Note->DeleteItem(WYString(kTempItem), 1));
    return result ? WYCheckStatus(result) : 0;
}
