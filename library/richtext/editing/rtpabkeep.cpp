// Keeping paragraph references and definitions together while text is edited: searches for the
// paragraph records that match a reference's ids, renumbering the ids of text that goes into
// another container, pointing a range of references at one definition, and releasing the
// definition of a reference that goes away. Every change is journaled, so that an edit that
// fails half-way leaves the tree as it was.
#include "rtediting.h"

#include <utility>
#include <vector>

namespace {

using wy::RTAccess;

constexpr const char* kModule = "wyrtcb4";

unsigned long found(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }

// Whether a paragraph record matches the ids as the PAB searches compare them.
bool matches(const WYRTObject& record, WORD first, WORD second) {
    // Definitions and style names are compared with the first id only, hide-when records and plain
    // references with either. For the ids 5 and 6, a hide-when record 6 matches while a style name
    // 6 does not.
    switch (record.GetType()) {
    case WYRTTYPE_PAB_DEFINITION:
    case WYRTTYPE_PAB_STYLE_NAME:
        return wy::PABRecordID(record) == first;
    case WYRTTYPE_PAB_HIDE: {
        const WORD id = wy::PABRecordID(record);
        return id == first || id == second;
    }
    case WYRTTYPE_PAB_FORMULA_REFERENCE: {
        // The two ids are compared by position: for 5 and 6, a formula reference (7, 6) matches
        // through its style id, but (6, 5) does not match.
        WORD definition = 0;
        WORD style = 0;
        wy::ReferenceIDs(record, &definition, &style);
        return definition == first || style == second;
    }
    case WYRTTYPE_PAB_REFERENCE: {
        const WORD id = WYPABReference(record).GetPABID();
        return id == first || id == second;
    }
    // Other paragraph records, such as a new-paragraph record, carry no id to compare, so a search
    // over all paragraph types passes over them.
    default:
        return false;
    }
}

// The top container of an object's tree.
unsigned long topOf(const WYRTObject& object, WYRTContainerBody** top) {
    *top = nullptr;
    WYRTObject topObject;
    // On failure the caller gets the status and a null pointer, so the status has to be checked
    // before the pointer is used.
    const unsigned long status = RTAccess::Body(object)->GetTopContainer(&topObject, FALSE);
    if (status) return status;
    *top = static_cast<WYRTContainerBody*>(RTAccess::Body(topObject));
    return 0;
}

// Takes an object out of the tree and puts it directly before or after an anchor.
unsigned long moveNextTo(WYRTObject& object, WYRTObject& anchor, bool after, wy::EditJournal& journal) {
    // The object has to leave its old place before it can be inserted at the new one. If the
    // insertion then fails, the object is in neither place, so callers must return the status to
    // let the journal restore it.
    unsigned long status = journal.take(RTAccess::Body(object), false);
    if (status) return status;
    return after ? anchor.InsertNextSibling(&object) : anchor.InsertPreviousSibling(&object);
}

}  // namespace

// A plain reference reports its single id in both outputs. Callers can therefore handle both kinds
// alike, and two different ids can only come from a formula reference.
void wy::ReferenceIDs(const WYRTObject& reference, WORD* definitionID, WORD* styleID) {
    if (reference.IsType(WYRTTYPE_PAB_FORMULA_REFERENCE)) {
        const WYPABFormulaReference formula(reference);
        *definitionID = formula.GetPABID();
        *styleID = formula.GetFirstPABID();
        return;
    }
    *definitionID = *styleID = WYPABReference(reference).GetPABID();
}

unsigned long wy::SetReferenceIDs(WYRTObject& reference, WORD definitionID, WORD styleID, EditJournal& journal) {
    WORD oldDefinition = 0;
    WORD oldStyle = 0;
    ReferenceIDs(reference, &oldDefinition, &oldStyle);
    // Ids that are already right cause no write, no journal entry and no dirty mark.
    if (oldDefinition == definitionID && oldStyle == styleID) return 0;
    const bool formula = reference.IsType(WYRTTYPE_PAB_FORMULA_REFERENCE);
    const unsigned long status = formula ? WYPABFormulaReference(reference).SetPABIDs(definitionID, styleID)
                                         : WYPABReference(reference).SetPABIDs(definitionID, styleID);
    if (status) return status;
    // The undo step may run long after this call, when the caller's variable already stands for
    // another reference, so it holds its own handle and the old ids by value.
    const WYRTObject kept = reference;
    // Registered only after the write succeeded, so that a rollback undoes nothing that did not
    // happen.
    journal.onRollBack([kept, oldDefinition, oldStyle] {
        if (kept.IsType(WYRTTYPE_PAB_FORMULA_REFERENCE))
            WYPABFormulaReference(kept).SetPABIDs(oldDefinition, oldStyle);
        else
            WYPABReference(kept).SetPABIDs(oldDefinition, oldStyle);
    });
    RTAccess::Body(reference)->SetDirty(TRUE);
    return 0;
}

// ---- Searches ----------------------------------------------------------------------------------------

unsigned long WYRTContainerBody::FindPreviousPABObject(const WYRTObject& from, WYRTTYPE type, WORD first,
                                                       WORD second, WYRTObject* out) {
    WY_ASSERT_TEXT(out != nullptr, "PABObject", kModule);
    *out = WYRTObject();
    // Only paragraph record types can match; any other type is refused here instead of walking the
    // container for nothing.
    if (!WYRTTypeIsA(type, WYRTTYPE_PAB)) return wy::Report(WYERR_INVALID_PARAMETER);
    // Each rejected candidate becomes the next starting point, so the result is the nearest match
    // before the start, and the start itself is not tested. When the candidates run out, "not
    // found" goes back to the caller with the output still null.
    for (WYRTObject at = from;;) {
        WYRTObject candidate;
        const unsigned long status = FindPrevious(at, type, &candidate);
        if (status) return status;
        if (matches(candidate, first, second)) {
            *out = candidate;
            return 0;
        }
        at = candidate;
    }
}

// The forward counterpart of FindPreviousPABObject, with the same comparison of ids, the same
// treatment of the start and the same null output when nothing matches.
unsigned long WYRTContainerBody::FindNextPABObject(const WYRTObject& from, WYRTTYPE type, WORD first, WORD second,
                                                   WYRTObject* out) {
    WY_ASSERT_TEXT(out != nullptr, "PABObject", kModule);
    *out = WYRTObject();
    if (!WYRTTypeIsA(type, WYRTTYPE_PAB)) return wy::Report(WYERR_INVALID_PARAMETER);
    for (WYRTObject at = from;;) {
        WYRTObject candidate;
        const unsigned long status = FindNext(at, type, &candidate);
        if (status) return status;
        if (matches(candidate, first, second)) {
            *out = candidate;
            return 0;
        }
        at = candidate;
    }
}

// ---- Renumbering -----------------------------------------------------------------------------------------

unsigned long WYRTContainerBody::RenumberPABIDs(WORD highest, WORD* newHighest, const WYRTObject& cell,
                                                wy::EditJournal* journal) {
    WY_ASSERT_TEXT(newHighest != nullptr, "newHighestPABID", kModule);
    *newHighest = highest;
    try {
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            // Pairs of old and new id, in order of first appearance. With highest 20, the ids 3,
            // 7, 3 become 21, 22, 21, and the new highest is 22. Since a repeated id gets the same
            // number again, references and definitions still belong together afterwards.
            std::vector<std::pair<WORD, WORD>> map;
            map.reserve(10);
            // Wider than a WORD, so that the limit can be tested before the value is narrowed. The
            // caller's output receives it only at the very end; a call that fails leaves the
            // output at the highest id passed in.
            unsigned long next = highest;
            auto mapped = [&](WORD id, WORD* out) -> unsigned long {
                for (const auto& pair : map)
                    if (pair.first == id) {
                        *out = pair.second;
                        return 0;
                    }
                // Ids are 16 bits: running out is refused rather than wrapping onto ids in use.
                if (next >= 0xFFFF) return wy::Report(WYERR_OUT_OF_RANGE);
                // Counting up before use keeps the new ids above the highest one passed in. 0xFFFE
                // still yields 0xFFFF; the next unknown id after that is refused.
                ++next;
                map.emplace_back(id, static_cast<WORD>(next));
                *out = static_cast<WORD>(next);
                return 0;
            };

            WYRTObject record;
            unsigned long status = found(FindFirst(WYRTTYPE_PAB, &record));
            while (!status && !record.IsNull()) {
                WORD first = 0;
                WORD second = 0;
                // References need their own reader because they may hold two ids. New-paragraph
                // records must not reach PABRecordID, which would treat them as definitions.
                const bool reference = record.IsType(WYRTTYPE_PAB_REFERENCE);
                if (reference)
                    wy::ReferenceIDs(record, &first, &second);
                else if (!record.IsType(WYRTTYPE_NEW_PARAGRAPH))
                    first = second = wy::PABRecordID(record);
                WORD newFirst = 0;
                WORD newSecond = 0;
                // The mapping must see only records that have ids. Otherwise the zeros set above
                // would be entered as an old id and use up a new number.
                if (!record.IsType(WYRTTYPE_PAB_REFERENCE) && !record.IsType(WYRTTYPE_PAB_DEFINITION) &&
                    !record.IsType(WYRTTYPE_PAB_HIDE) && !record.IsType(WYRTTYPE_PAB_STYLE_NAME)) {
                    // Not a record with ids.
                } else {
                    status = mapped(first, &newFirst);
                    if (!status) {
                        // Only a formula reference can differ here. For all other records the
                        // second lookup is spared and both ids stay equal.
                        if (second == first)
                            newSecond = newFirst;
                        else
                            status = mapped(second, &newSecond);
                    }
                    if (!status) {
                        if (reference) {
                            status = wy::SetReferenceIDs(record, newFirst, newSecond, j);
                        } else {
                            const WORD old = first;
                            WYRTObject kept = record;
                            // The same function writes the new id now and the old one on rollback,
                            // so it captures the handle by value and outlives this turn of the
                            // loop.
                            auto write = [kept](WORD id) -> unsigned long {
                                if (kept.IsType(WYRTTYPE_PAB_DEFINITION))
                                    return static_cast<WYPABDefinitionBody*>(RTAccess::Body(kept))->SetPABID(id);
                                if (kept.IsType(WYRTTYPE_PAB_HIDE)) return WYPABHide(kept).SetPABID(id);
                                return WYPABStyleName(kept).SetPABID(id);
                            };
                            status = write(newFirst);
                            if (!status) j.onRollBack([write, old] { write(old); });
                        }
                    }
                }
                // Leaves before the next search, whose status would otherwise replace the failure.
                if (status) break;
                WYRTObject following;
                status = found(FindNext(record, WYRTTYPE_PAB, &following));
                record = following;
            }
            if (status) return status;

            // This part has to follow the renumbering. The cell's id belongs to the receiving
            // container, and text given that id earlier would have been mapped to a fresh number
            // along with the rest.
            if (!cell.IsNull()) {
                auto* cellBody = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(cell));
                WYRTObject cellReference;
                status = cellBody->FindFirst(WYRTTYPE_PAB_REFERENCE, &cellReference);
                // The cell's first reference supplies the style for text that has none, so a cell
                // without any reference cannot be served.
                if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
                if (status) return status;
                WORD target = 0;
                WORD unused = 0;
                wy::ReferenceIDs(cellReference, &target, &unused);
                // References without a definition before them take the cell's paragraph style.
                WYRTObject reference;
                status = found(FindFirst(WYRTTYPE_PAB_REFERENCE, &reference));
                while (!status && !reference.IsNull()) {
                    WORD d = 0;
                    WORD s = 0;
                    wy::ReferenceIDs(reference, &d, &s);
                    WYRTObject definition;
                    // Only a definition in front of the reference counts; one further on does not
                    // serve it. "Not found" is the case to repair here, and its status is replaced
                    // by that of the repair, while a real failure ends the loop.
                    status = FindPreviousPABObject(reference, WYRTTYPE_PAB_DEFINITION, d, d, &definition);
                    if (status == WYWARN_NOT_FOUND) status = wy::SetReferenceIDs(reference, target, target, j);
                    if (status) break;
                    WYRTObject following;
                    status = found(FindNext(reference, WYRTTYPE_PAB_REFERENCE, &following));
                    reference = following;
                }
                if (status) return status;
                // Cells hide no paragraphs by formula.
                WYRTObject hide;
                status = found(FindFirst(WYRTTYPE_PAB_HIDE, &hide));
                while (!status && !hide.IsNull()) {
                    WYRTObject following;
                    // The successor is looked up while the record is still in the tree, since the
                    // search needs its position.
                    status = found(FindNext(hide, WYRTTYPE_PAB_HIDE, &following));
                    if (!status) status = j.take(RTAccess::Body(hide), true);
                    hide = following;
                }
                if (status) return status;
                // Every definition takes the cell's margins and tabs (and hides by no formula).
                auto* receiving = static_cast<WYRTContainerBody*>(RTAccess::Body(cell));
                WYRTObject definition;
                status = found(FindFirst(WYRTTYPE_PAB_DEFINITION, &definition));
                while (!status && !definition.IsNull()) {
                    auto* body = static_cast<WYPABDefinitionBody*>(RTAccess::Body(definition));
                    CDPABDEFINITION old{};
                    // The definition is kept as read, both to restore its id below and to undo the
                    // change as a whole.
                    status = body->ReadDefinition(&old);
                    if (status) break;
                    CDPABDEFINITION fitted = old;
                    // The hide-when records were taken out above, so a definition must not go on
                    // announcing one.
                    fitted.Flags &= static_cast<WORD>(~PABFLAG_HIDE_IF);
                    WYParagraphStyle style(fitted, WYUNITS_CENTIMETERS);
                    status = receiving->AdjustParagraphStyle(style, &style);
                    if (!status) status = style.GetCDPABDefinition(&fitted);
                    if (!status) {
                        // The record has been rebuilt from a paragraph style. Its id is set again
                        // explicitly, because the references find their definition by it.
                        fitted.PABID = old.PABID;
                        status = body->WriteDefinition(&fitted, false);
                    }
                    // Rollback writes the complete old record, which brings back margins, tabs and
                    // the hide flag together. The local copy is needed because a captured value is
                    // const here and WriteDefinition takes a pointer it may write through.
                    if (!status) j.onRollBack([definition, old] {
                        CDPABDEFINITION back = old;
                        static_cast<WYPABDefinitionBody*>(RTAccess::Body(definition))->WriteDefinition(&back, false);
                    });
                    if (status) break;
                    WYRTObject following;
                    status = found(FindNext(definition, WYRTTYPE_PAB_DEFINITION, &following));
                    definition = following;
                }
                if (status) return status;
            }
            *newHighest = static_cast<WORD>(next);
            return 0;
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- References of a range -------------------------------------------------------------------------------

unsigned long WYRTContainerBody::ResetPABReferences(const WYRTObject* start, const WYRTObject* end,
                                                    WORD definitionID, WORD styleID, wy::EditJournal* journal) {
    // Both ends must be references, with start not behind end. They are only read as positions:
    // the loop works on copies, so the caller's handles stay as they are.
    WY_ASSERT_TEXT(start != nullptr, "start", kModule);
    WY_ASSERT_TEXT(end != nullptr, "end", kModule);
    // Climbs from this container through its parents. It tells a table that holds this container,
    // as when the text of a cell is edited, from a table that lies inside the text.
    auto aroundThis = [this](const WYRTObject& table) {
        for (const WYRTObjectBody* up = this; up; up = up->Parent())
            if (up == RTAccess::Body(table)) return true;
        return false;
    };
    try {
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            WYRTObject at = *start;
            while (at.IsLeftOf(*end)) {
                WYRTObject table;
                // Three outcomes are told apart: no table that counts, so the reference is
                // changed; a table inside the text, which is stepped over as a whole; or a real
                // failure, which ends the call.
                unsigned long status = at.FindContainer(WYRTTYPE_TABLE, &table);
                // A table around this container (the references of a cell) does not count.
                if (status == 0 && aroundThis(table)) status = WYWARN_NOT_FOUND;
                WYRTObject from = at;
                if (status == WYWARN_NOT_FOUND) {
                    status = wy::SetReferenceIDs(at, definitionID, styleID, j);
                } else if (status == 0) {
                    from = table;  // the references inside the table keep their ids
                }
                if (status) return status;
                WYRTObject following;
                status = FindNext(from, WYRTTYPE_PAB_REFERENCE, &following);
                // The end lies further on, so running out of references before reaching it means
                // that the range does not belong to this container.
                if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
                if (status) return status;
                at = following;
            }
            // The loop stops in front of the end, which is therefore changed here. This also
            // covers a range of one reference, for which the loop does not run at all.
            WYRTObject last = *end;
            return wy::SetReferenceIDs(last, definitionID, styleID, j);
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Releasing a definition ------------------------------------------------------------------------------

unsigned long WYRTContainerBody::ReleasePABDefinition(const WYRTObject* reference, wy::EditJournal* journal) {
    // The reference must still be in the tree, because all the searches start from its position.
    // They do not test the reference itself, so what they find are the other users of its ids.
    WY_ASSERT_TEXT(reference != nullptr && !reference->IsNull(), "!PABReference.IsNull()", kModule);
    try {
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            WYRTContainerBody* top = nullptr;
            unsigned long status = topOf(*reference, &top);
            if (status) return status;
            WORD d = 0;
            WORD f = 0;
            wy::ReferenceIDs(*reference, &d, &f);

            WYRTObject earlier;
            // Finding no earlier user is normal; the null handle then means that only references
            // further on can still need the definition.
            status = found(top->FindPreviousPABObject(*reference, WYRTTYPE_PAB_REFERENCE, d, f, &earlier));
            if (status) return status;
            WYRTObject definition;
            // The nearest definition before the reference is the one it uses. Without one there is
            // nothing to release, and the call succeeds.
            status = top->FindPreviousPABObject(*reference, WYRTTYPE_PAB_DEFINITION, d, d, &definition);
            if (status == WYWARN_NOT_FOUND) return 0;
            if (status) return status;
            // Still serving an earlier reference.
            if (!earlier.IsNull() && definition.IsLeftOf(earlier)) return 0;

            WYRTObject laterDefinition;
            // A later definition of the same id matters only by its place relative to the next
            // user: if it comes first, that user does not depend on the definition in front, and
            // nothing is changed.
            status = found(top->FindNextPABObject(*reference, WYRTTYPE_PAB_DEFINITION, d, d, &laterDefinition));
            if (status) return status;
            WYRTObject nextReference;
            status = found(top->FindNextPABObject(*reference, WYRTTYPE_PAB_REFERENCE, d, f, &nextReference));
            if (status) return status;
            if (!laterDefinition.IsNull() && (nextReference.IsNull() || laterDefinition.IsLeftOf(nextReference)))
                return 0;

            // The group's companion: the hide-when or style-name record directly after the
            // definition (a record of the id further on belongs to another group).
            WYRTObject companion;
            // Reads the direct neighbour instead of searching, and does so before the definition
            // moves, while that neighbour is still the one from its own group. For a plain
            // reference f equals d, so the neighbour must then carry the definition's id.
            if (WYRTObjectBody* after = RTAccess::Body(definition)->Next()) {
                const WYRTObject candidate = RTAccess::Handle(after);
                if ((candidate.IsType(WYRTTYPE_PAB_HIDE) || candidate.IsType(WYRTTYPE_PAB_STYLE_NAME)) &&
                    wy::PABRecordID(candidate) == f)
                    companion = candidate;
            }
            // With the order definition 5, released reference 5, no user is left and the group is
            // removed. If another reference 5 follows, the group moves in front of it instead. The
            // flag given to take is true for records that go for good and false in moveNextTo,
            // which inserts them again.
            if (nextReference.IsNull()) {
                status = j.take(RTAccess::Body(definition), true);
                if (!status && !companion.IsNull()) status = j.take(RTAccess::Body(companion), true);
                return status;
            }
            status = moveNextTo(definition, nextReference, false, j);
            // The definition is already in its new place and serves as the anchor, so the
            // companion ends up between it and the reference.
            if (!status && !companion.IsNull()) status = moveNextTo(companion, definition, true, j);
            return status;
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
