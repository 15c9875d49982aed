// Selections of rich text: a range given by two cursors, a cursor and a count, the container of
// a type around a cursor, or a single object, resolved into its first and last object, the
// container that holds both and the object after it. A range that cuts through a table, holds
// composite data between its ends or reaches outside the container is no selection. With
// splitting, runs are split at both ends so that the selection covers whole runs.
#include "rtediting.h"

namespace {

using wy::RTAccess;

// The body of a handle as a base container.
WYRTBaseContainerBody* containerOf(const WYRTObject& object) {
    return static_cast<WYRTBaseContainerBody*>(RTAccess::Body(object));
}

// A search whose "not found" leaves the output null; any other failure is thrown.
void found(unsigned long status) {
    if (status && status != WYWARN_NOT_FOUND) wy::Throw(status);
}

// A neighbour that must exist: not found is corrupt data.
void required(unsigned long status) {
    if (status == WYWARN_NOT_FOUND) wy::Throw(WYERR_CORRUPT);
    if (status) wy::Throw(status);
}

WYStylizedTextBody* runOf(const WYRTObject& object) {
    return static_cast<WYStylizedTextBody*>(RTAccess::Body(object));
}

// The last object of a selection that covers a table: the empty run after the table's next
// sibling (position 1) when the paragraph there holds nothing else, else that sibling itself;
// the table when it ends its container.
WYRTObject endAfterTable(WYRTBaseContainerBody* tree, WYRTObjectBody* table, bool emptyRunCounts) {
    WYRTObjectBody* h = table->Next();
    if (!h) return RTAccess::Handle(table);
    WYRTObject run;
    const WYRTObject after = RTAccess::Handle(h);
    if (h->IsType(WYRTTYPE_STYLIZED_TEXT))
        run = after;
    else
        found(tree->FindNext(after, WYRTTYPE_STYLIZED_TEXT, &run));
    if (!run.IsNull() && runOf(run)->GetCharacterCount() == 0 && (RTAccess::Body(run)->Next() || emptyRunCounts))
        return RTAccess::Char(runOf(run), 1);
    return after;
}

}  // namespace

int WYRTContainerBody::IsSelectionValid(const WYRTCursor& start, const WYRTCursor& end, int split,
                                        WYRTSelection* selection) {
    CheckOpen();
    if (!selection) wy::Throw(WYERR_INVALID_PARAMETER);
    WYRTCursorBody* s = RTAccess::CursorBody(start);
    WYRTCursorBody* e = RTAccess::CursorBody(end);
    if (!s || !e || !s->IsValid() || !e->IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    if (start >= end) return FALSE;
    WYRTObject topObject;
    const unsigned long topStatus = GetTopContainer(&topObject, FALSE);
    if (topStatus == WYWARN_NOT_FOUND) return FALSE;
    if (topStatus) wy::Throw(topStatus);
    WYRTBaseContainerBody* tree = containerOf(topObject);

    // The positions in their normal form, then the elements there and the cells around them.
    const int atStart = start.IsAtStart();
    const int atEnd = end.IsAtEnd();
    const WYRTObject startElement = s->GetElement();
    const WYRTObject endElement = e->GetElement();
    if (startElement.IsNull() || endElement.IsNull()) wy::Throw(WYERR_CORRUPT);
    WYRTObject startCell;
    WYRTObject endCell;
    found(RTAccess::Body(startElement)->FindContainer(WYRTTYPE_TABLE_CELL, &startCell));
    found(RTAccess::Body(endElement)->FindContainer(WYRTTYPE_TABLE_CELL, &endCell));

    WYRTObject first;
    if (!atStart || !startCell.IsNull()) {
        if (s->IsAfter())
            found(tree->FindNext(startElement, WYRTTYPE_OBJECT, &first));
        else
            first = startElement;
    } else if (tree->FindFirst(WYRTTYPE_OBJECT, &first)) {
        return FALSE;
    }

    WYRTObject last;
    WYRTObject next;
    if (!atEnd || !endCell.IsNull()) {
        if (e->IsAfter()) {
            last = endElement;
            found(tree->FindNext(endElement, WYRTTYPE_OBJECT, &next));
        } else {
            next = endElement;
            required(tree->FindPrevious(endElement, WYRTTYPE_OBJECT, &last));
        }
    } else {
        const unsigned long status = tree->FindLast(WYRTTYPE_OBJECT, &last);
        if (status == WYWARN_NOT_FOUND) return FALSE;
        if (status) wy::Throw(status);
        if (RTAccess::Body(last) == RTAccess::Body(endElement)) last = endElement;
    }
    if (first.IsNull() || last.IsNull()) return FALSE;

    // Containers other than runs stand for their first and last child.
    while (first.IsType(WYRTTYPE_CONTAINER) && !first.IsType(WYRTTYPE_STYLIZED_TEXT) && !first.GetOffset()) {
        WYRTObjectBody* child = containerOf(first)->FirstChild();
        if (!child) break;
        first = RTAccess::Handle(child);
    }
    while (last.IsType(WYRTTYPE_CONTAINER) && !last.IsType(WYRTTYPE_STYLIZED_TEXT) && !last.GetOffset()) {
        WYRTObjectBody* child = containerOf(last)->LastChild();
        if (!child) break;
        last = RTAccess::Handle(child);
    }

    if (RTAccess::Body(first)->GetIndexValue() < GetIndexValue() ||
        RTAccess::Body(last)->GetEndIndexValue() > GetEndIndexValue())
        return FALSE;

    // Tables: a range that reaches into one covers it whole, from the paragraph record before
    // it to what ends the paragraph after it.
    if (!startCell.IsNull() || !endCell.IsNull()) {
        WYRTObject startTable;
        WYRTObject endTable;
        bool startAtTable = false;
        bool endAtTable = false;
        if (!startCell.IsNull()) {
            required(RTAccess::Body(startCell)->FindContainer(WYRTTYPE_TABLE, &startTable));
            WYRTCursor tableStart;
            required(WYRTContainer(startTable).GetCursor(&tableStart));
            startAtTable = start == tableStart;
        }
        if (!endCell.IsNull()) {
            required(RTAccess::Body(endCell)->FindContainer(WYRTTYPE_TABLE, &endTable));
            WYRTCursor tableEnd;
            required(WYRTContainer(endTable).GetEndCursor(&tableEnd));
            endAtTable = end == tableEnd;
        }
        bool extendStart = false;
        bool extendEnd = false;
        if (!startCell.IsNull() && !endCell.IsNull()) {
            if (RTAccess::Body(startCell) != RTAccess::Body(endCell)) {
                if (!startAtTable || !endAtTable) return FALSE;
                extendStart = extendEnd = true;
            } else if (startAtTable && endAtTable && atStart && atEnd) {
                // All the text lies in one cell, and the range is the whole tree: it covers the
                // table, not just the cell's text.
                extendStart = extendEnd = true;
            }
        } else if (!startCell.IsNull()) {
            if (!startAtTable) return FALSE;
            extendStart = true;
        } else {
            if (!endAtTable) return FALSE;
            extendEnd = true;
        }
        if (extendStart) {
            // A table that opens its container (a body or a cell that starts with it, perhaps
            // after paragraph records) has no paragraph break before it: the range starts at the
            // first object of the container.
            WYRTObjectBody* opening = RTAccess::Body(startTable);
            WYRTObjectBody* before = opening->Previous();
            while (before && before->IsType(WYRTTYPE_PAB)) {
                opening = before;
                before = before->Previous();
            }
            if (before && !before->IsType(WYRTTYPE_NEW_PARAGRAPH)) wy::Throw(WYERR_CORRUPT);
            first = RTAccess::Handle(before ? before : opening);
        }
        if (extendEnd) {
            WYRTObjectBody* table = RTAccess::Body(endTable);
            last = endAfterTable(tree, table, table->Previous() != nullptr);
            found(tree->FindNext(last, WYRTTYPE_OBJECT, &next));
        }
    }

    // Composite data may stand only at the ends of a range, unless it covers everything. The
    // objects of the range are looked at, not the rest of the tree.
    if (last != first && !(atStart && atEnd)) {
        if (first.IsType(WYRTTYPE_COMPOSITE_DATA)) return FALSE;
        WYRTObject current = first;
        for (;;) {
            WYRTObject after;
            const unsigned long status = tree->FindNext(current, WYRTTYPE_OBJECT, &after);
            found(status);
            if (status || !after.IsLeftOf(next)) break;
            if (after.IsType(WYRTTYPE_COMPOSITE_DATA) && !last.IsLeftOf(after)) return FALSE;
            if (after.IsType(WYRTTYPE_BASE_CONTAINER) && !after.GetOffset() &&
                !after.IsType(WYRTTYPE_COMPOSITE_DATA)) {
                WYRTObject inside;
                const unsigned long within = containerOf(after)->FindFirst(WYRTTYPE_COMPOSITE_DATA, &inside);
                found(within);
                if (within == 0) return FALSE;
            }
            current = after;
        }
    }

    // Splitting: the end first, so that the start's character offset stays where it is.
    if (split) {
        if (next.GetOffset() > 1 && !atEnd && runOf(next)->GetCharacterCount() >= next.GetOffset()) {
            const unsigned long status = runOf(next)->SplitText(next.GetOffset());
            if (status) wy::Throw(status);
        }
        if (first.GetOffset() > 1 && runOf(first)->GetCharacterCount() >= first.GetOffset()) {
            const unsigned long status = runOf(first)->SplitText(first.GetOffset());
            if (status) wy::Throw(status);
        }
    }

    WYRTObject common;
    const WYRTObject& other = last.IsNull() ? next : last;
    const unsigned long status = RTAccess::Body(first)->GetCommonContainer(RTAccess::Body(other), &common);
    if (status == WYWARN_NOT_FOUND) return FALSE;
    if (status) wy::Throw(status);
    selection->FirstObject = first;
    selection->LastObject = last;
    selection->Container = common;
    selection->NextObject = next;
    return TRUE;
}

int WYRTContainerBody::IsSelectionValid(const WYRTCursor& cursor, unsigned long count, int split,
                                        WYRTSelection* selection) {
    return IsSelectionValid(cursor, cursor + count, split, selection);
}

int WYRTContainerBody::IsSelectionValid(const WYRTCursor& cursor, WYRTTYPE type, WYRTSelection* selection) {
    WYRTContainer around;
    if (wy::StatusOrThrown([&] { return cursor.GetParentContainer(type, &around); }) || around.IsNull())
        return FALSE;
    return IsSelectionValid(around, selection);
}

int WYRTContainerBody::IsSelectionValid(const WYRTObject& object, WYRTSelection* selection) {
    CheckOpen();
    if (!selection) wy::Throw(WYERR_INVALID_PARAMETER);
    if (object.IsNull()) wy::Throw(WYERR_RT_INVALID);
    if (object.IsType(WYRTTYPE_TABLE_CELL)) return FALSE;
    WYRTObjectBody* body = RTAccess::Body(object);
    selection->Container = object;
    WYRTObject topObject;
    unsigned long lookup = body->GetTopContainer(&topObject, FALSE);
    found(lookup);
    WYRTBaseContainerBody* tree = topObject.IsNull() ? nullptr : containerOf(topObject);
    if (tree) {
        WYRTObject next;
        lookup = tree->FindNext(object, WYRTTYPE_OBJECT, &next);
        found(lookup);
        selection->NextObject = next;
    }

    if (object.IsType(WYRTTYPE_STYLIZED_TEXT) && !object.GetOffset()) {
        auto* run = static_cast<WYStylizedTextBody*>(body);
        const unsigned long count = run->GetCharacterCount();
        selection->FirstObject = count ? RTAccess::Char(run, 1) : object;
        selection->LastObject = count ? RTAccess::Char(run, count) : object;
    } else if (object.IsType(WYRTTYPE_TABLE) && body->Parent()) {
        selection->Container = RTAccess::Handle(body->Parent());
        WYRTObjectBody* before = body->Previous();
        if (!before) wy::Throw(WYERR_CORRUPT);
        if (lookup == WYWARN_NOT_FOUND) wy::Throw(WYWARN_NOT_FOUND);
        if (!before->IsType(WYRTTYPE_NEW_PARAGRAPH)) wy::Throw(WYERR_CORRUPT);
        selection->FirstObject = RTAccess::Handle(before);
        // The table has a previous sibling here, so an empty run after it always counts.
        selection->LastObject = endAfterTable(body->Parent(), body, true);
        WYRTObject next;
        found(tree->FindNext(selection->LastObject, WYRTTYPE_OBJECT, &next));
        selection->NextObject = next;
    } else if (object.IsType(WYRTTYPE_BASE_CONTAINER) && !object.GetOffset() && containerOf(object)->HasChildren()) {
        WYRTObject first;
        WYRTObject last;
        if (containerOf(object)->FindFirst(WYRTTYPE_OBJECT, &first) ||
            containerOf(object)->FindLast(WYRTTYPE_OBJECT, &last))
            return FALSE;
        selection->FirstObject = first;
        selection->LastObject = last;
    } else {
        selection->FirstObject = object;
        selection->LastObject = object;
    }
    return TRUE;
}
