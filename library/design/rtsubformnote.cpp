// The subform design note of a named subform in rich text: looked up by name in the database
// of the note record that holds the rich text, or given, and kept by the subform. Subform notes
// are design notes, above rich text, so these members of the rich-text subform live here.
#include "rtitems.h"
#include "rtkinds.h"
#include "wydesignint.h"
#include "wyform.h"
#include "wyrtsubf.h"

namespace {

WYRTSubformBody* subformBody(const WYRTObject& handle) { return static_cast<WYRTSubformBody*>(wy::RTAccess::Body(handle)); }

// The database of the note record that holds the subform's rich text, or null.
unsigned long holdingDatabase(WYRTSubformBody* body, WYDatabaseBody** database) {
    *database = nullptr;
    WYRichText richText;
    const unsigned long status = body->GetRichText(&richText);
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    WYNoteBody* note = richText.IsNull() ? nullptr : richText.GetRichTextBody()->GetNoteBody();
    if (note) *database = note->GetDatabaseBody();
    return 0;
}

}  // namespace

// A new named subform holding a copy of the subform note's content: its "$Body" without the
// paragraph mark and reference that open it.
WYRTSubform::WYRTSubform(const WYSubform& subform) : WYRTElement() {
    wy::RequireStarted();
    if (subform.IsNull()) wy::Throw(WYERR_NULL_POINTER);
    WYSubform note = subform;
    const bool opened = !note.IsOpen();
    if (opened) {
        const unsigned long status = note.Open(0);
        if (status) wy::Throw(status);
    }
    auto* body = new WYRTSubformBody(note.GetName());
    BindBody(body);
    body->SubformNote = note;
    WYRichText content;
    unsigned long status = note.GetItem(WYString("$Body"), &content);
    if (!status && content.IsNull()) status = WYERR_NULL_POINTER;
    if (!status) status = content.GetRichTextBody()->EnsureLoaded();
    if (status) wy::Throw(status);
    WYRTContainerBody* top = content.GetRichTextBody()->GetTopContainerBody();
    if (!top) wy::Throw(WYERR_NULL_POINTER);
    WYRTObjectBody* child = top->FirstChild();
    if (child && child->GetType() == WYRTTYPE_NEW_PARAGRAPH) child = child->Next();
    if (child && child->GetType() == WYRTTYPE_PAB_REFERENCE) child = child->Next();
    for (; child; child = child->Next()) {
        WYRTObject copy;
        status = copy.Copy(wy::RTAccess::Handle(child));
        if (!status) status = body->AppendChild(copy);
        if (status) wy::Throw(status);
    }
    if (opened) {
        status = note.Close();
        if (status) wy::Throw(status);
    }
}

unsigned long WYRTSubform::GetSubform(WYSubform* subform) const {
    WYRTSubformBody* body = subformBody(*this);
    if (!body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (body->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!subform) return wy::Report(WYERR_NULL_ARGUMENT);
    try {
        if (body->SubformNote.IsNull() && !body->IsComputed()) {
            WYDatabaseBody* database = nullptr;
            unsigned long status = holdingDatabase(body, &database);
            if (status) return wy::Report(status);
            if (database) {
                WYNote found;
                status = database->FindFormNote(GetName(), 1, &found);
                if (status == 0) body->SubformNote = found;
                else if (status != WYERR_NO_MATCH) return wy::Report(status);
            }
        }
        if (body->SubformNote.IsNull()) {
            *subform = WYSubform();
            return WYWARN_NOT_FOUND;
        }
        static_cast<WYNote&>(*subform) = body->SubformNote;
        return 0;
    } catch (unsigned long thrown) {
        return wy::Report(thrown);
    }
}

unsigned long WYRTSubform::SetSubform(WYSubform* subform) {
    WYRTSubformBody* body = subformBody(*this);
    if (!body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!subform || subform->IsNull()) return wy::Report(WYERR_NULL_POINTER);
    try {
        // The note's name is read from the open note record.
        WYSubform note = *subform;
        const bool opened = !note.IsOpen();
        if (opened) {
            const unsigned long status = note.Open(0);
            if (status) return status;
        }
        const WYString name = note.GetName();
        if (opened) {
            const unsigned long status = note.Close();
            if (status) return wy::Report(status);
        }
        if (WYStringCompare(GetName(), name, 0) != 0) return wy::Report(WYERR_INVALID_PARAMETER);
        body->SubformNote = *subform;
        return 0;
    } catch (unsigned long thrown) {
        return wy::Report(thrown);
    }
}
