// The editing level of rich text: the paragraph-record ids that edits keep together, the
// journaled run of an edit's steps, and what an edit enters in or takes out of a form's lists.
#pragma once

#include "rtstyles.h"

namespace wy {

// The PAB id a paragraph definition, hide-when or style-name record carries.
WORD PABRecordID(const WYRTObject& record);
// The definition id and the style id of a paragraph reference (a plain one: its id twice).
void ReferenceIDs(const WYRTObject& reference, WORD* definitionID, WORD* styleID);
// Writes both ids to a reference; the old ones come back when the journal rolls back.
unsigned long SetReferenceIDs(WYRTObject& reference, WORD definitionID, WORD styleID, EditJournal& journal);

// Runs the steps of an edit with the caller's journal, or with one of their own that is
// committed when they succeed and rolled back when they fail; their status.
template <class Steps>
unsigned long Journaled(EditJournal* journal, Steps steps) {
    if (journal) return steps(*journal);
    EditJournal own;
    unsigned long status = steps(own);
    if (!status) status = own.Commit();
    if (status) own.rollBack();
    return status;
}

// What the form checks accepted, entered in the target note's lists once the object is in
// place: the fields outside subforms and each named subform with the fields inside it.
struct FormRegistration {
    WYNoteBody* target = nullptr;
    bool subformNote = false;
    bool foreign = false;
    std::vector<WYRTObject> fields;
    std::vector<std::pair<WYRTObject, std::vector<WYRTObject>>> subforms;
    bool empty() const { return !target || (fields.empty() && subforms.empty()); }
    // Enters everything; a failure takes out again what this run entered.
    unsigned long Run() const;
};

// The form or subform note whose rich text holds the object, or null.
WYNoteBody* FormNoteOf(WYRTObjectBody* object);
// Takes a form field, or a named subform with its name and fields, out of the note's lists
// (names and fields that are not listed are passed over).
unsigned long LeaveFormLists(WYRTObjectBody* object, WYNoteBody* note);

// Whether records a road brings into a rich text read back as the parser reads them there: the
// rich text's records as it writes them (behind a paragraph reference, as they stand in an item)
// are parsed again with the font and link tables of the home rich text (none without one). 0, or
// the status of the write or of the parse.
unsigned long WrittenRecordsReadBack(WYRichTextBody* text, WYRichTextBody* home);
// The same for a copy of the object, or with children set of the children of the container, as
// a rich text of their own writes them; the object is not changed.
unsigned long CopiedRecordsReadBack(WYRTObjectBody* object, bool children, WYRichTextBody* home);

}  // namespace wy
