// Deleting rich text: one object, a count of positions from a cursor, or the range between two
// cursors. A range resolves into a selection (runs split at both ends); the paragraph
// definitions that text after it still needs move in front of that text, the objects go, the
// link-table entries of the links removed leave the note's table (the links of every rich-text
// item of the note follow their entries), and the paragraph structure is repaired so that
// every paragraph keeps a text run. A range deletion leaves both cursors where the range was.
#include "rtediting.h"

#include <algorithm>

namespace {

using wy::RTAccess;

// The top container above a container (the last container reached when none is one).
WYRTContainerBody* topOf(WYRTContainerBody* from) {
    WYRTContainerBody* top = from;
    for (WYRTObjectBody* c = from; c && !top->IsType(WYRTTYPE_RICH_TEXT); c = c->Parent())
        if (c->IsType(WYRTTYPE_CONTAINER)) top = static_cast<WYRTContainerBody*>(c);
    return top;
}

// A search whose "not found" leaves the output null; another failure is returned.
unsigned long found(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }

// What both the range and the object deletion do with a valid selection: keep the definitions
// still needed, collect the link ids inside, remove the objects, drop the link-table entries.
unsigned long removeSelection(WYRTContainerBody* self, WYRTSelection* selection, wy::EditJournal* journal) {
    unsigned long status = self->PreservePABDefinitions(selection, journal);
    if (status) return status;
    std::vector<std::uint32_t> ids;
    status = self->GetSelectionLinkIDs(selection, &ids);
    if (status) return status;
    status = self->DeleteSelection(selection, journal);
    if (status || ids.empty()) return status;
    // Two links may name one entry; the table loses it once.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return self->DeleteLinkTableEntries(static_cast<unsigned long>(ids.size()), ids.data(), journal);
}

// A reference that a deletion left without text before the next paragraph record gets an
// empty run after it; the run becomes the object after the deleted range.
unsigned long repairParagraph(WYRTContainerBody* top, WYRTSelection* selection, wy::EditJournal* journal) {
    WYRTObject anchor;
    WYRTObjectBody* next = RTAccess::Body(selection->NextObject);
    if (next) {
        WYRTObjectBody* previous = next->Previous();
        if (next->IsType(WYRTTYPE_NEW_PARAGRAPH)) {
            anchor = RTAccess::Handle(previous);
        } else if (previous && ((previous->IsType(WYRTTYPE_TABLE_CELL) && next->IsType(WYRTTYPE_TABLE_CELL)) ||
                                previous->IsType(WYRTTYPE_HOTSPOT))) {
            const unsigned long status =
                found(static_cast<WYRTBaseContainerBody*>(previous)->FindLast(WYRTTYPE_OBJECT, &anchor));
            if (status) return status;
        }
    } else if (!top->IsClosed()) {
        const unsigned long status = found(top->FindLast(WYRTTYPE_OBJECT, &anchor));
        if (status) return status;
    }
    if (anchor.IsNull() || anchor.GetOffset() || !anchor.IsType(WYRTTYPE_PAB_REFERENCE)) return 0;
    WYStylizedText run{WYString("")};
    const unsigned long status = RTAccess::Body(anchor)->InsertNextSibling(RTAccess::Body(run));
    if (status) return status;
    journal->added(RTAccess::Body(run));
    selection->NextObject = run;
    return 0;
}

// A top container that the deletion emptied gets a new paragraph with an empty run.
unsigned long refill(WYRTContainerBody* top, const WYRTSelection& selection, wy::EditJournal* journal) {
    if (!selection.NextObject.IsNull() || top->IsClosed() || top->HasChildren()) return 0;
    const WYPABReference reference(top->GetNewPABID());
    const WYStylizedText run{WYString("")};
    unsigned long status = top->AppendChild(reference);
    if (status) return status;
    journal->added(RTAccess::Body(reference));
    status = top->AppendChild(run);
    if (status) return status;
    journal->added(RTAccess::Body(run));
    return 0;
}

// Puts the start cursor where the deleted range was and the end cursor on it too.
unsigned long placeCursors(WYRTContainerBody* top, WYRTSelection* selection, WYRTCursor* start, WYRTCursor* end) {
    if (!selection->NextObject.IsNull()) {
        const WYRTObject& c = selection->Container;
        WYRTObjectBody* place = top;
        if (!c.IsNull() && c.IsValid()) {
            WYRTObjectBody* body = RTAccess::Body(c);
            place = body->IsType(WYRTTYPE_CONTAINER) ? body : body->Parent();
            if (!place || !place->IsType(WYRTTYPE_CONTAINER)) place = top;
        }
        const bool mark = selection->NextObject.IsType(WYRTTYPE_NEW_PARAGRAPH) != 0;
        WYRTObject target = selection->NextObject;
        WYRTCursorBody* cursor = RTAccess::CursorBody(*start);
        cursor->SetAfter(FALSE);
        const unsigned long status = cursor->MoveToObject(WYRTContainer(RTAccess::Handle(place)), target);
        if (status) return status;
        if (mark) --*start;
    } else if (top->IsClosed()) {
        RTAccess::SetCursorBody(*start, nullptr);
        RTAccess::SetCursorBody(*end, nullptr);
        return 0;
    } else {
        const unsigned long status = found(top->GetEndCursor(start));
        if (status) return status;
    }
    return RTAccess::CursorBody(*start) ? end->Copy(*start) : 0;
}

// Removes the objects of a selection, journaled; the paragraph before it keeps a text run.
unsigned long removeSelected(WYRTSelection* selection, wy::EditJournal& journal) {
    WYRTObjectBody* held = RTAccess::Body(selection->Container);
    WYRTObjectBody* working = held && held->IsType(WYRTTYPE_CONTAINER) ? held : held ? held->Parent() : nullptr;
    if (!working) return wy::Report(WYERR_RT_INVALID);

    // The walk covers whole runs: with splitting the first run holds the selected characters.
    wy::BodyRef<WYRTObjectBody> current(RTAccess::Body(selection->FirstObject));
    WYRTObject paragraph;
    unsigned long status = found(static_cast<WYRTBaseContainerBody*>(working)->FindPrevious(
        RTAccess::Handle(current.get()), WYRTTYPE_NEW_PARAGRAPH, &paragraph));
    if (status) return status;

    while (current && (selection->NextObject.IsNull() ||
                       RTAccess::Handle(current.get()).IsLeftOf(selection->NextObject))) {
        const wy::BodyRef<WYRTObjectBody> following(current->Next());
        wy::BodyRef<WYRTBaseContainerBody> parent(current->Parent());
        status = current->SetDirty(TRUE);
        if (WYIsError(status)) return status;
        status = journal.take(current.get(), true);
        if (status) return status;
        // Containers left empty go too, up to the top container (a root container that is
        // no rich text's goes at once: there is nothing to put it back into).
        while (parent && !parent->IsType(WYRTTYPE_RICH_TEXT) && !parent->HasChildren()) {
            const wy::BodyRef<WYRTBaseContainerBody> up(parent->Parent());
            status = up ? journal.take(parent.get(), true) : parent->RemoveAndClose();
            if (status) return status;
            parent.reset(up.get());
        }
        current.reset(following.get());
    }

    // The paragraph before the range keeps a text run.
    if (!paragraph.IsNull()) {
        WYRTBaseContainerBody* container = RTAccess::Body(paragraph)->Parent();
        if (!container) return wy::Report(WYERR_RT_INVALID);
        WYRTObject nextMark;
        WYRTObject firstRun;
        status = found(container->FindNext(paragraph, WYRTTYPE_NEW_PARAGRAPH, &nextMark));
        if (!status) status = found(container->FindFirst(WYRTTYPE_STYLIZED_TEXT, &firstRun));
        if (status) return status;
        if (firstRun.IsNull() || (!nextMark.IsNull() && !firstRun.IsLeftOf(nextMark))) {
            WYRTObjectBody* reference = RTAccess::Body(paragraph)->Next();
            while (reference && !reference->IsType(WYRTTYPE_PAB_REFERENCE)) reference = reference->Next();
            if (!reference) return wy::Report(WYERR_RT_INVALID);
            WYStylizedText run{WYString("")};
            status = reference->InsertNextSibling(RTAccess::Body(run));
            if (status) return status;
            journal.added(RTAccess::Body(run));
            if (container->IsType(WYRTTYPE_TABLE_CELL)) selection->NextObject = run;
        }
    }
    selection->FirstObject = WYRTObject();
    selection->LastObject = WYRTObject();
    return 0;
}

// A form field taken out of the tree stays readable through the handles that still hold it (a
// form's field array keeps the fields it listed): its records and those it holds move out of the
// rich text's storage into blocks of their own.
unsigned long keepRecords(WYRTObjectBody* field) {
    try {
        const auto own = [](WYRTObjectBody* body) {
            if (!body->IsClosed() && !body->UseValueBlock() && body->CurrentBlockSize()) body->ResizeValueBlock(0);
        };
        own(field);
        if (const wy::HeldRecords* held = static_cast<WYRTBaseContainerBody*>(field)->Held())
            held->forEach([&](WYRTObjectBody* body, std::uint32_t) { own(body); });
        return 0;
    } catch (unsigned long status) {
        return status;
    }
}

bool validIn(const WYRTCursor* cursor, const WYRTBaseContainerBody* container) {
    return cursor && RTAccess::CursorBody(*cursor) && RTAccess::CursorBody(*cursor)->IsValidIn(container);
}

}  // namespace

unsigned long WYRTContainerBody::Delete(WYRTCursor* start, WYRTCursor* end) {
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        if (!validIn(start, this) || !validIn(end, this)) return wy::Report(WYERR_RT_CURSOR_INVALID);
        WYRTSelection selection;
        if (!IsSelectionValid(*start, *end, TRUE, &selection)) return wy::Report(WYERR_RT_SELECTION_INVALID);
        WYRTContainerBody* top = topOf(this);
        const wy::BodyRef<WYRTContainerBody> keepTop(top);
        {
            // The tree changes are journaled; the link table changes last. The removed objects
            // are closed when the journal ends, before the cursors are placed.
            wy::EditJournal journal;
            unsigned long status = removeSelection(this, &selection, &journal);
            if (!status) status = repairParagraph(top, &selection, &journal);
            if (!status) status = refill(top, selection, &journal);
            if (!status) status = journal.Commit();
            if (status) {
                journal.rollBack();
                return wy::Report(status);
            }
        }
        const unsigned long status = placeCursors(top, &selection, start, end);
        return status ? wy::Report(status) : 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::Delete(WYRTCursor* cursor, unsigned long count) {
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        if (!validIn(cursor, this)) return wy::Report(WYERR_RT_CURSOR_INVALID);
        // The count must not reach past the container's end: the end cursor is walked to step by
        // step, so that the check costs the count, not the container.
        WYRTCursor to(*cursor);
        for (unsigned long i = 0; i < count; ++i) {
            if (to.IsAtEnd()) return wy::Report(WYERR_OUT_OF_RANGE);
            ++to;
        }
        return Delete(cursor, &to);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::Delete(WYRTObject* object) {
    try {
        if (!IsWritable() || !object || !object->IsValid()) return wy::Report(WYERR_RT_INVALID);
        WYRTObjectBody* body = RTAccess::Body(*object);
        if (body != this && !ContainsBody(body)) return wy::Report(WYERR_RT_NOT_MEMBER);
        wy::EditJournal journal;
        unsigned long status = 0;
        if (body->IsType(WYRTTYPE_ATTACHMENT) || body->IsType(WYRTTYPE_FORM_FIELD) ||
            body->IsType(WYRTTYPE_SUBFORM)) {
            // These go at once, without link or paragraph bookkeeping, and leave the form's
            // lists once they are out. A field is not closed: it keeps its records for the
            // handles that hold it.
            WYNoteBody* form = wy::FormNoteOf(body);
            const bool field = body->IsType(WYRTTYPE_FORM_FIELD) != 0;
            status = journal.take(body, !field);
            if (!status && form) journal.atCommit([body, form] { return wy::LeaveFormLists(body, form); });
            if (!status && field) journal.atCommit([body] { return keepRecords(body); });
        } else {
            WYRTSelection selection;
            if (!IsSelectionValid(*object, &selection)) return wy::Report(WYERR_RT_SELECTION_INVALID);
            status = removeSelection(this, &selection, &journal);
        }
        if (!status) status = journal.Commit();
        if (status) {
            journal.rollBack();
            return wy::Report(status);
        }
        if (!IsClosed()) {
            status = SetDirty(TRUE);
            if (WYIsError(status)) return wy::Report(status);
        }
        *object = WYRTObject();
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::DeleteSelection(WYRTSelection* selection, wy::EditJournal* journal) {
    if (IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!selection || selection->FirstObject.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        return wy::Journaled(journal, [&](wy::EditJournal& j) { return removeSelected(selection, j); });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
