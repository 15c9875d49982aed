// Setting one paragraph style on every paragraph of a range: the range's scope (the top
// container, or the one table cell it lies in, which fits the style to itself), a definition already in the scope that equals
// the style (moved before the range when it lies after its start; a named one of other settings
// redefined in place) or a new definition group with a fresh PAB id, and the range's references
// pointed at it. A named style with a font
// sets that font on the paragraphs' text. A failure leaves the tree as it was.
#include "rtediting.h"

namespace {

using wy::RTAccess;

constexpr const char* kModule = "wyrtcb4";

unsigned long found(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }

// Tells whether the object lies in a table inside the scope. For a scope that is a cell of table
// T, a definition directly in the cell finds T, which is above the scope, and gives false; one in
// a table nested in that cell gives true.
bool inTable(const WYRTObject& object, const WYRTObjectBody* scope) {
    WYRTObject table;
    const unsigned long status = object.FindContainer(WYRTTYPE_TABLE, &table);
    if (status == WYWARN_NOT_FOUND) return false;
    // The bool result has no room for a status, so a failure is thrown and caught by the calling
    // method, which reports it.
    if (status) wy::Throw(status);
    // Tables around the scope itself do not count.
    for (const WYRTObjectBody* up = scope; up; up = up->Parent())
        if (up == RTAccess::Body(table)) return false;
    return true;
}

}  // namespace

// Walks the scope's definitions in text order and stops at the first that equals the style or, for
// a named style, carries its name. The companion is the style name or hide record directly behind
// the definition, or null. WYWARN_NOT_FOUND means that the caller has to insert a new group.
unsigned long WYRTContainerBody::FindSameParagraphStyle(const WYParagraphStyle& style, WYRTObject* definition,
                                                        WYRTObject* companion, wy::EditJournal* journal) {
    *definition = WYRTObject();
    *companion = WYRTObject();
    WYParagraphStyleBody* wanted = RTAccess::StyleBody(style);
    if (!wanted) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        WYRTObject candidate;
        unsigned long status = FindFirst(WYRTTYPE_PAB_DEFINITION, &candidate);
        while (status == 0) {
            // Definitions in tables inside the scope are passed over.
            if (!inTable(candidate, this)) {
                WYRTObject next;
                // The companion is recognised only as the very next sibling, so code that moves or
                // inserts these records must keep them side by side.
                if (WYRTObjectBody* after = RTAccess::Body(candidate)->Next()) next = RTAccess::Handle(after);
                const bool named = !next.IsNull() && next.IsType(WYRTTYPE_PAB_STYLE_NAME);
                const bool hidden = !next.IsNull() && next.IsType(WYRTTYPE_PAB_HIDE);
                const WYPABDefinition asDefinition(candidate);
                bool same = false;
                // A named style matches only a definition that has a name record. An unnamed style
                // skips named definitions even if their settings are equal, and compares the hide
                // record too, with an empty one standing in when there is none.
                if (wanted->IsNamed())
                    same = named && static_cast<WYNamedStyleBody*>(wanted)->IsEqual(asDefinition, WYPABStyleName(next));
                else if (!named)
                    same = wanted->IsEqual(asDefinition, hidden ? WYPABHide(next) : WYPABHide());
                if (same) {
                    *definition = candidate;
                    if (named || hidden) *companion = next;
                    return 0;
                }
                // A definition under the style's name but with other settings is redefined in
                // place: its records take the style's, their PAB ids stay.
                if (wanted->IsNamed() && named) {
                    WYPABStyleName ownName;
                    status = wanted->GetPABStyleName(&ownName);
                    if (status) return status;
                    // Only the names are compared here, as the settings are already known to
                    // differ.
                    if (WYStringCompare(WYPABStyleName(next).GetName(), ownName.GetName(), 0) == 0) {
                        status = RedefineInPlace(wanted, candidate, next, journal);
                        if (status) return status;
                        *definition = candidate;
                        *companion = next;
                        return 0;
                    }
                }
            }
            WYRTObject following;
            status = FindNext(candidate, WYRTTYPE_PAB_DEFINITION, &following);
            candidate = following;
        }
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Overwrites the two records with those of the style but keeps their PAB ids, so references that
// use these ids need no change and take on the new settings. On failure the old contents are put
// back before returning.
unsigned long WYRTContainerBody::RedefineInPlace(WYParagraphStyleBody* style, const WYRTObject& definition,
                                                 const WYRTObject& styleName, wy::EditJournal* journal) {
    WYPABDefinition ownDefinition;
    WYPABStyleName ownName;
    unsigned long status = style->GetPABDefinition(&ownDefinition);
    if (!status) status = style->GetPABStyleName(&ownName);
    if (status) return status;
    auto* targetDefinition = static_cast<WYPABDefinitionBody*>(RTAccess::Body(definition));
    WYPABStyleName targetName(styleName);
    // The ids are read first because the copy in place overwrites them. If the record has id 7 and
    // the style's own has id 1, the copy brings in 1 and SetPABID puts 7 back.
    const WORD definitionID = targetDefinition->GetPABID();
    const WORD nameID = targetName.GetPABID();
    // The old records, to be put back when the edit is undone.
    WYRTObject oldDefinition;
    WYRTObject oldName;
    // Separate copies are needed, since the originals are about to be overwritten in place.
    status = oldDefinition.Copy(definition);
    if (!status) status = oldName.Copy(styleName);
    if (status) return status;
    WYRTObject d = definition;
    WYRTObject n = styleName;
    // Captures by value, because the journal may run it after this method has returned. It is
    // mutable because the captured handles are passed as copy targets.
    auto restore = [d, n, oldDefinition, oldName]() mutable {
        RTAccess::CopyRTObject(d, oldDefinition, WYRTCOPYOPTIONS_IN_PLACE);
        RTAccess::CopyRTObject(n, oldName, WYRTCOPYOPTIONS_IN_PLACE);
    };
    status = RTAccess::CopyRTObject(d, ownDefinition, WYRTCOPYOPTIONS_IN_PLACE);
    if (!status) status = RTAccess::CopyRTObject(n, ownName, WYRTCOPYOPTIONS_IN_PLACE);
    if (!status) status = targetDefinition->SetPABID(definitionID);
    if (!status) status = targetName.SetPABID(nameID);
    if (status) {
        // The journal does not know of this change yet, so it has to be undone here.
        restore();
        return status;
    }
    // Registered only after full success. Without a journal the change stands and the caller has
    // no means to undo it.
    if (journal) journal->onRollBack(restore);
    return 0;
}

// Looks up the style from the first element of the container. A container without elements is
// reported as corrupt.
unsigned long WYRTContainerBody::GetFirstParagraphStyle(WYParagraphStyle& style) {
    try {
        WYRTObject first;
        const unsigned long status = FindFirst(WYRTTYPE_ELEMENT, &first);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        if (status) return status;
        return FindParagraphStyle(first, style);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style) {
    return cursor.GetFontStyle(style);
}

unsigned long WYRTContainerBody::GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style) {
    return cursor.GetParagraphStyle(style);
}

unsigned long WYRTContainerBody::SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style) {
    // Passing the same cursor twice makes start equal to end, which limits the change to the one
    // paragraph that holds the cursor.
    return SetParagraphStyle(cursor, cursor, style);
}

// Settles the scope and the first and last references, finds or creates the definition, and then
// points the references at it. The cursors must be in order, and a range that starts in a table
// must end in the same cell.
unsigned long WYRTContainerBody::SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end,
                                                   const WYParagraphStyle& style) {
    if (!RTAccess::CursorBody(start) || !RTAccess::CursorBody(end) || style.IsNull())
        return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        if (start > end) return wy::Report(WYERR_INVALID_PARAMETER);
        // The start object: after the start cursor, else before it, else its element.
        WYRTObject s;
        unsigned long status = RTAccess::GetNextObject(start, &s);
        if (status == WYWARN_NOT_FOUND) status = RTAccess::GetPreviousObject(start, &s);
        if (status == WYWARN_NOT_FOUND) {
            WYRTElement element;
            status = RTAccess::CursorBody(start)->GetRTElement(&element);
            s = element;
        }
        if (status) return status;
        // Drops the offset so that the searches below start from the whole object and not from a
        // position in it.
        if (s.GetOffset()) s = RTAccess::Handle(RTAccess::Body(s));
        WYRTObject e;
        // A null end object is allowed and means that the range reaches the end of the text.
        status = found(RTAccess::GetNextObject(end, &e));
        if (status) return status;

        WYRTObject topObject;
        status = RTAccess::Body(s)->GetTopContainer(&topObject, FALSE);
        if (status) return status;
        // The top container is the scope unless the start lies in a table, in which case the cell
        // replaces it below.
        auto* scope = static_cast<WYRTContainerBody*>(RTAccess::Body(topObject));
        WYRTObject table;
        status = s.FindContainer(WYRTTYPE_TABLE, &table);
        if (status == 0) {
            WYRTObject cell;
            status = s.FindContainer(WYRTTYPE_TABLE_CELL, &cell);
            if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
            if (status) return status;
            // Without an object after the end cursor, the range cannot be shown to end in the
            // start's cell, so it is refused.
            if (e.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
            WYRTObject endCell;
            status = e.FindContainer(WYRTTYPE_TABLE_CELL, &endCell);
            if (status == WYWARN_NOT_FOUND || (status == 0 && !(endCell == cell)))
                return wy::Report(WYERR_INVALID_PARAMETER);
            if (status) return status;
            // The cell is cast to a container next, so its type has to be checked first.
            if (!cell.IsType(WYRTTYPE_CONTAINER)) return wy::Report(WYERR_CORRUPT);
            scope = static_cast<WYRTContainerBody*>(RTAccess::Body(cell));
        } else if (status != WYWARN_NOT_FOUND) {
            return status;
        }

        // The style as the scope takes it: a table cell keeps its own margins and tabs.
        WYParagraphStyle adjusted;
        // From here on the adjusted style is used for both the comparison and the new records, so
        // a definition made earlier for this scope can be found again.
        status = scope->AdjustParagraphStyle(style, &adjusted);
        if (status) return status;

        // The references of the first and the last paragraph.
        WYRTObject startReference;
        status = scope->FindPrevious(s, WYRTTYPE_PAB_REFERENCE, &startReference);
        // Text that no reference governs has nothing to point at a definition, so the call fails
        // before anything is changed.
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_RT_NOT_MEMBER);
        if (status) return status;
        WYRTObject endReference;
        if (start == end) {
            endReference = startReference;
        } else {
            WYRTObject beforeEnd;
            status = RTAccess::GetPreviousObject(end, &beforeEnd);
            if (status) return status;
            // The search passes over its starting object, so a reference right before the end
            // cursor is taken directly. Otherwise the last paragraph would be missed.
            if (beforeEnd.IsType(WYRTTYPE_PAB_REFERENCE)) {
                endReference = beforeEnd;
            } else {
                status = scope->FindPrevious(beforeEnd, WYRTTYPE_PAB_REFERENCE, &endReference);
                if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_RT_NOT_MEMBER);
                if (status) return status;
            }
        }

        WYParagraphStyleBody* wanted = RTAccess::StyleBody(adjusted);
        wy::EditJournal journal;
        // For use once the journal may hold changes: it undoes them and then reports the failure.
        auto failed = [&](unsigned long failure) {
            journal.rollBack();
            return wy::Report(failure);
        };

        // A named style's font goes over the whole of each paragraph of the range.
        if (wanted->IsNamed() && static_cast<WYNamedStyleBody*>(wanted)->StyleName().HasFontStyle()) {
            WYFontStyle font;
            status = static_cast<WYNamedStyleBody*>(wanted)->StyleName().GetFontStyle(&font);
            WYRTCursor fontStart;
            if (!status) status = GetCursor(&fontStart);
            if (!status) status = fontStart.GotoObject(startReference);
            WYRTCursor fontEnd;
            if (!status) {
                WYRTObject after;
                // The font range is widened to whole paragraphs: from the first reference to the
                // one after the last, or to the end cursor of the text if there is none. If the
                // range already reaches the end, no search is needed.
                const unsigned long next = e.IsNull() ? WYWARN_NOT_FOUND
                                                      : scope->FindNext(endReference, WYRTTYPE_PAB_REFERENCE, &after);
                if (e.IsNull())
                    status = fontEnd.Copy(end);
                else if (next == WYWARN_NOT_FOUND)
                    status = GetEndCursor(&fontEnd);
                else if (next)
                    status = next;
                else
                    status = fontEnd.GotoObject(after);
            }
            if (!status) status = SetFontStyle(fontStart, fontEnd, font, 0xFFFFFFFFUL);
            if (status) return wy::Report(status);
        }

        WORD definitionID = 0;
        WORD styleID = 0;
        WYRTObject definition;
        WYRTObject companion;
        // Takes the journal because a definition of the same name may be rewritten during the
        // search.
        status = scope->FindSameParagraphStyle(adjusted, &definition, &companion, &journal);
        if (status == 0) {
            definitionID = wy::PABRecordID(definition);
            // The two ids may differ, because a name or hide record carries an id of its own.
            // Without a companion, the definition's id serves for both.
            styleID = companion.IsNull() ? definitionID : wy::PABRecordID(companion);
            // A definition found behind the first reference is moved in front of it, so that it
            // precedes every reference about to use it.
            if (startReference.IsLeftOf(definition)) {
                status = journal.take(RTAccess::Body(definition), false);
                if (!status) status = startReference.InsertPreviousSibling(&definition);
                // Inserted second, the companion lands between the definition and the reference,
                // directly behind its definition, where the next search expects it.
                if (!status && !companion.IsNull()) {
                    status = journal.take(RTAccess::Body(companion), false);
                    if (!status) status = startReference.InsertPreviousSibling(&companion);
                }
                if (status) return failed(status);
            }
        } else if (status == WYWARN_NOT_FOUND) {
            WYPABDefinition ownDefinition;
            WYPABHide ownHide;
            WYPABStyleName ownName;
            // A record that the style does not have stays null and is skipped below. The
            // assertions state the rule: a definition is required, and a hide record and a name
            // never come together.
            wanted->GetPABDefinition(&ownDefinition);
            wanted->GetPABHide(&ownHide);
            wanted->GetPABStyleName(&ownName);
            WY_ASSERT_TEXT(!ownDefinition.IsNull(), "!pabdef.IsNull()", kModule);
            WY_ASSERT_TEXT(ownHide.IsNull() || ownName.IsNull(), "pabhide.IsNull()", kModule);
            // One fresh id is shared by the whole group. If it is 12, the definition and its
            // companion both get 12, and the references are set to 12 for both ids.
            const WORD id = GetNewPABID();
            // Copies go into the text; the caller's style keeps its own records.
            WYRTObject group[3];
            status = group[0].Copy(ownDefinition);
            if (!status) status = static_cast<WYPABDefinitionBody*>(RTAccess::Body(group[0]))->SetPABID(id);
            if (!status && !ownHide.IsNull()) {
                status = group[1].Copy(ownHide);
                if (!status) status = WYPABHide(group[1]).SetPABID(id);
            }
            if (!status && !ownName.IsNull()) {
                status = group[2].Copy(ownName);
                if (!status) status = WYPABStyleName(group[2]).SetPABID(id);
            }
            // Each insertion goes directly before the reference, so the array order becomes the
            // text order: definition, then hide or name. After a failure the remaining records are
            // skipped and the status is kept for the check below.
            for (WYRTObject& record : group) {
                if (status || record.IsNull()) continue;
                status = startReference.InsertPreviousSibling(&record);
                if (!status) journal.added(RTAccess::Body(record));
            }
            if (status) return failed(status);
            definitionID = styleID = id;
        } else {
            // No rollback is needed: a failed redefinition has already restored its records, and
            // nothing else has been journaled so far.
            return wy::Report(status);
        }
        // Comes last, when the definition is in its final place and both ids are known. The
        // container is marked dirty only after the commit has succeeded.
        status = scope->ResetPABReferences(&startReference, &endReference, definitionID, styleID, &journal);
        if (!status) status = journal.Commit();
        if (status) return failed(status);
        SetDirty(TRUE);
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
