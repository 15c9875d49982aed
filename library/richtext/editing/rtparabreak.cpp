// Paragraph breaks: joining paragraphs (the next one to the cursor's, the cursor's to the
// previous one, a range of them) by removing paragraph marks with their references, and
// starting a new paragraph at a cursor with a copy of the reference that governs it. A join
// that fails half-way leaves the tree and the cursors as they were.
#include "rtediting.h"

namespace {

using wy::RTAccess;

constexpr const char* kModule = "wyrtcb4";

// Lets a search that finds nothing count as success: the caller goes on and tests the object for
// null instead. Other failures pass through unchanged.
unsigned long found(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }

// Gives null both for a null handle and for an object of another type, so one pointer test covers
// both. The type has to be tested before the cast, because static_cast checks nothing at run time.
WYStylizedTextBody* asRun(const WYRTObject& object) {
    return !object.IsNull() && object.GetType() == WYRTTYPE_STYLIZED_TEXT
               ? static_cast<WYStylizedTextBody*>(RTAccess::Body(object))
               : nullptr;
}

// Clears the result first, so on failure it stays null. Callers must look at the status before
// they use the pointer.
unsigned long topOf(WYRTObjectBody* body, WYRTContainerBody** top) {
    *top = nullptr;
    WYRTObject topObject;
    const unsigned long status = body->GetTopContainer(&topObject, FALSE);
    if (status) return status;
    *top = static_cast<WYRTContainerBody*>(RTAccess::Body(topObject));
    return 0;
}

// Keeps the caller's cursors; puts them back unless the edit completes.
class CursorGuard {
public:
    // A cursor that is null or has no body is not copied. Its kept copy then has no body either,
    // and that is how the destructor knows there is nothing to put back.
    CursorGuard(WYRTCursor* a, WYRTCursor* b = nullptr) : a_(a), b_(b) {
        if (a_ && RTAccess::CursorBody(*a_)) keptA_.Copy(*a_);
        if (b_ && RTAccess::CursorBody(*b_)) keptB_.Copy(*b_);
    }
    // Runs on each way out of the function, including returns from a catch block, because the
    // guard is declared outside the try. A path that never calls done() therefore puts the cursors
    // back.
    ~CursorGuard() {
        if (done_) return;
        if (a_ && RTAccess::CursorBody(keptA_)) a_->Copy(keptA_);
        if (b_ && RTAccess::CursorBody(keptB_)) b_->Copy(keptB_);
    }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;
    // Made to wrap a return value: the status passes through unchanged. Zero and WYWARN_NOT_FOUND
    // let the cursors stay where they are now; with another status the destructor restores them.
    unsigned long done(unsigned long status) {
        done_ = status == 0 || status == WYWARN_NOT_FOUND;
        return status;
    }

private:
    WYRTCursor* a_;
    WYRTCursor* b_;
    WYRTCursor keptA_;
    WYRTCursor keptB_;
    bool done_ = false;
};

// A join step's status as the callers count it ("nothing to tidy" is success).
unsigned long tidied(unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; }

}  // namespace

// Takes out the paragraph mark before the reference and then the reference itself, so that its
// text falls under the reference before it. WYWARN_NOT_FOUND means that no join was made, either
// because the reference may not merge or because no mark precedes it. Callers treat that as a
// normal outcome.
unsigned long WYRTContainerBody::MergeParagraphAtReference(const WYRTObject* reference, wy::EditJournal* journal) {
    WY_ASSERT_TEXT(reference != nullptr, "PABReference", kModule);
    WY_ASSERT_TEXT(!reference->IsNull(), "!PABReference->IsNull()", kModule);
    try {
        if (!WYPABReference(*reference).CanMergeWithPrevious()) return WYWARN_NOT_FOUND;
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            WYRTContainerBody* top = nullptr;
            unsigned long status = topOf(RTAccess::Body(*reference), &top);
            if (status) return status;
            WYRTObject mark;
            // The search starts from the top container, not from this one. Nothing has been
            // changed yet, so a return here leaves nothing to undo.
            status = top->FindPrevious(*reference, WYRTTYPE_NEW_PARAGRAPH, &mark);
            if (status) return status;
            // The definition is released while the reference is still in the tree; only then do
            // the mark and the reference go. Each step runs only if the one before succeeded, and
            // all of them use the same journal.
            status = ReleasePABDefinition(reference, &j);
            if (!status) status = j.take(RTAccess::Body(mark), true);
            if (!status) status = j.take(RTAccess::Body(*reference), true);
            return status;
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Removes the empty run that a join can leave at the cursor, but only when another run stands
// directly before it to take the cursor. Zero does not prove a removal: it also comes back when
// the run has nothing before it.
unsigned long WYRTContainerBody::RemoveEmptyRunAtCursor(WYRTCursor* cursor, wy::EditJournal* journal) {
    if (!cursor || !RTAccess::CursorBody(*cursor)) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        WYRTObject next;
        const unsigned long status = RTAccess::GetNextObject(*cursor, &next);
        if (status && status != WYWARN_NOT_FOUND) return status;
        // Here the status can only be WYWARN_NOT_FOUND, since other failures have returned above.
        if (status) {
            // At the end: an empty run the cursor stands on, or the run after the one it ends.
            WYRTCursorBody* at = RTAccess::CursorBody(*cursor);
            WYStylizedTextBody* here = asRun(RTAccess::Handle(RTAccess::Body(at->GetElement())));
            if (!here) return status;
            // An empty run under the cursor comes first. Otherwise the following sibling is looked
            // at, and only if the cursor stands behind its element; asRun below rejects that
            // sibling if it is not a run.
            if (here->GetCharacterCount() == 0)
                next = RTAccess::Handle(here);
            else if (at->IsAfter() && here->Next())
                next = RTAccess::Handle(here->Next());
            else
                return status;
        }
        WYStylizedTextBody* run = asRun(next);
        if (!run) return WYWARN_NOT_FOUND;
        WYRTObjectBody* previous = run->Previous();
        if (!previous) return 0;
        if (previous->GetType() != WYRTTYPE_STYLIZED_TEXT || run->GetCharacterCount() != 0) return WYWARN_NOT_FOUND;
        return wy::Journaled(journal, [&](wy::EditJournal& j) -> unsigned long {
            // The cursor goes to the end of the run before; the empty run goes.
            auto* before = static_cast<WYStylizedTextBody*>(previous);
            const unsigned long count = before->GetCharacterCount();
            // The cursor must leave the empty run before the run is taken out. With 5 characters
            // in the run before, it goes behind character 5; with none there is no character to
            // stand behind, so it goes to offset 1, in front.
            const unsigned long moved = count ? RTAccess::CursorBody(*cursor)->Assign(before, count, TRUE)
                                              : RTAccess::CursorBody(*cursor)->Assign(before, 1, FALSE);
            if (moved) return moved;
            return j.take(run, true);
        });
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Puts the join and the tidying into one journal, so they are committed or undone together. A
// missing empty run does not spoil the join, but a join that returns WYWARN_NOT_FOUND skips both
// the tidying and the commit.
unsigned long WYRTContainerBody::JoinAtReference(const WYRTObject& reference, WYRTCursor* cursor) {
    wy::EditJournal journal;
    unsigned long status = MergeParagraphAtReference(&reference, &journal);
    if (!status) status = tidied(RemoveEmptyRunAtCursor(cursor, &journal));
    if (!status) status = journal.Commit();
    if (status) {
        journal.rollBack();
        // WYWARN_NOT_FOUND goes back without a report, because it only says that there was nothing
        // to join.
        return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
    }
    SetDirty(TRUE);
    return 0;
}

// Joins at the first reference from the cursor onwards, which is the one that opens the next
// paragraph. With nothing after the cursor, or no further reference, it returns WYWARN_NOT_FOUND
// and the cursor stays.
unsigned long WYRTContainerBody::MergeNextParagraph(WYRTCursor* cursor) {
    if (!cursor || !RTAccess::CursorBody(*cursor)) return wy::Report(WYERR_INVALID_PARAMETER);
    CursorGuard guard(cursor);
    try {
        WYRTObject object;
        unsigned long status = RTAccess::GetNextObject(*cursor, &object);
        if (status) return guard.done(status);
        WYRTObject reference;
        // FindNext looks behind the object it is given, so a reference right at the cursor has to
        // be taken directly or the join would happen one paragraph too late.
        if (object.IsType(WYRTTYPE_PAB_REFERENCE)) {
            reference = object;
        } else {
            WYRTContainerBody* top = nullptr;
            status = topOf(RTAccess::Body(object), &top);
            if (!status) status = top->FindNext(object, WYRTTYPE_PAB_REFERENCE, &reference);
            if (status) return guard.done(status);
        }
        return guard.done(JoinAtReference(reference, cursor));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Joins at the reference that governs the cursor's paragraph, found by searching backwards from
// the object after the cursor.
unsigned long WYRTContainerBody::MergePreviousParagraph(WYRTCursor* cursor) {
    if (!cursor || !RTAccess::CursorBody(*cursor)) return wy::Report(WYERR_INVALID_PARAMETER);
    CursorGuard guard(cursor);
    try {
        WYRTContainerBody* top = nullptr;
        unsigned long status = topOf(this, &top);
        if (status) return status;
        WYRTObject object;
        status = RTAccess::GetNextObject(*cursor, &object);
        // A cursor at the end has no next object, so the search starts from the last element
        // instead. A text without a single element is reported as corrupt.
        if (status == WYWARN_NOT_FOUND) {
            status = top->FindLast(WYRTTYPE_ELEMENT, &object);
            if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        }
        if (status) return status;
        // The search below passes over its starting object. Starting on a reference would
        // therefore find the one before it and join the wrong paragraph.
        WY_ASSERT_TEXT(!object.IsType(WYRTTYPE_PAB_REFERENCE), "!cursorObject.IsType(WYRTTYPE_PAB_REFERENCE)", kModule);
        WYRTObject reference;
        status = top->FindPrevious(object, WYRTTYPE_PAB_REFERENCE, &reference);
        if (status) return guard.done(status);
        return guard.done(JoinAtReference(reference, cursor));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::MergeParagraphs(WYRTCursor* first, WYRTCursor* second) {
    if (!first || !second || !RTAccess::CursorBody(*first) || !RTAccess::CursorBody(*second))
        return wy::Report(WYERR_INVALID_PARAMETER);
    // Equal cursors are accepted; only a reversed pair is refused.
    if (*second < *first) return wy::Report(WYERR_INVALID_PARAMETER);
    CursorGuard guard(first, second);
    try {
        WYRTContainerBody* top = nullptr;
        unsigned long status = topOf(this, &top);
        if (status) return status;
        WYRTObject firstObject;
        status = RTAccess::GetNextObject(*first, &firstObject);
        if (status) return guard.done(status);
        WYRTObject secondObject;
        status = RTAccess::GetNextObject(*second, &secondObject);
        if (status == WYWARN_NOT_FOUND) {
            status = top->FindLast(WYRTTYPE_ELEMENT, &secondObject);
            if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        }
        if (status) return status;
        WYRTObject firstReference;
        status = top->FindPrevious(firstObject, WYRTTYPE_PAB_REFERENCE, &firstReference);
        // If no reference precedes the first cursor, its own object serves as the left limit of
        // the loop.
        if (status == WYWARN_NOT_FOUND) firstReference = firstObject;
        else if (status) return status;
        WYRTObject lastReference;
        if (secondObject.IsType(WYRTTYPE_PAB_REFERENCE)) {
            lastReference = secondObject;
        } else {
            status = top->FindPrevious(secondObject, WYRTTYPE_PAB_REFERENCE, &lastReference);
            if (status) return guard.done(status);
        }

        wy::EditJournal journal;
        bool joined = false;
        // Works from the last reference back to the left limit, so that the limit stays in the
        // tree while later references are removed. With references R1, R2 and R3 and cursors in
        // the first and third paragraphs, it tries R3, R2 and then R1.
        while (!status && !lastReference.IsNull() &&
               (lastReference == firstReference || firstReference.IsLeftOf(lastReference))) {
            WYRTObject before;
            // The reference before has to be found now, because the merge may take lastReference
            // out of the tree. If there is none, before stays null and ends the loop.
            status = found(top->FindPrevious(lastReference, WYRTTYPE_PAB_REFERENCE, &before));
            if (status) break;
            status = MergeParagraphAtReference(&lastReference, &journal);
            if (status == 0) {
                joined = true;
                // Either cursor may stand at a run emptied by this join, so both are tidied before
                // the next one.
                status = tidied(RemoveEmptyRunAtCursor(first, &journal));
                if (!status) status = tidied(RemoveEmptyRunAtCursor(second, &journal));
            } else if (status == WYWARN_NOT_FOUND) {
                // A reference that cannot merge is passed over, and the loop goes on with the one
                // before it.
                status = 0;
            }
            lastReference = before;
        }
        if (!status) status = journal.Commit();
        if (status) {
            journal.rollBack();
            return guard.done(wy::Report(status));
        }
        // Every reference was passed over, so the text is unchanged and is not marked dirty.
        if (!joined) return guard.done(WYWARN_NOT_FOUND);
        SetDirty(TRUE);
        return guard.done(0);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Starting a paragraph ---------------------------------------------------------------------------------

unsigned long WYRTContainerBody::StartNewParagraph(WYRTCursor* cursor) {
    if (!cursor || !RTAccess::CursorBody(*cursor)) return wy::Report(WYERR_INVALID_PARAMETER);
    WYRTCursorBody* at = RTAccess::CursorBody(*cursor);
    if (!at->IsValidIn(this)) return wy::Report(WYERR_RT_CURSOR_INVALID);
    // Declared before the journal and outside the try, so the cursor is put back only after the
    // rollback has restored the tree.
    CursorGuard guard(cursor);
    wy::EditJournal journal;
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        WYRTContainerBody* top = nullptr;
        unsigned long status = topOf(this, &top);
        if (status) return status;

        // A cursor inside a run splits it first: the part after the cursor starts the paragraph.
        const WYRTObject& element = at->GetElement();
        if (WYStylizedTextBody* run = element.GetOffset() ? asRun(RTAccess::Handle(RTAccess::Body(element))) : nullptr) {
            const unsigned long p = at->GetOffset();
            // Offset 1 is skipped because nothing would be left in front of the cursor. In a run
            // of 5 characters, offsets 2 to 5 split it.
            if (p > 1 && p <= run->GetCharacterCount()) {
                // The run is recorded before the split changes it, and the new second part is
                // recorded afterwards, so that a rollback can undo both.
                journal.keepRun(run);
                status = run->SplitText(p);
                if (status) return status;
                journal.added(run->Next());
            }
        }

        WYRTObject next;
        // Either neighbour may be missing; a null next or previous selects the branch further
        // down.
        status = found(RTAccess::GetNextObject(*cursor, &next));
        WYRTObject previous;
        if (!status) status = found(RTAccess::GetPreviousObject(*cursor, &previous));
        if (status) {
            journal.rollBack();
            return status;
        }
        // The reference that governs the paragraph; without one the new paragraph gets a fresh id.
        WYRTObject governing;
        // With nothing after the cursor, the last reference of the text governs. Here
        // WYWARN_NOT_FOUND is kept, because it selects the fresh id below.
        status = next.IsNull() ? top->FindLast(WYRTTYPE_PAB_REFERENCE, &governing)
                               : top->FindPrevious(next, WYRTTYPE_PAB_REFERENCE, &governing);
        WYRTObject reference;
        if (status == WYWARN_NOT_FOUND) {
            reference = WYPABReference(GetNewPABID());
            status = 0;
        } else if (!status) {
            status = reference.Copy(governing);
        }
        if (status) {
            journal.rollBack();
            return status;
        }
        WYNewParagraph mark;
        mark.Create();
        WYStylizedText empty(WYString(""));

        // Inserts the object and records it only if it was placed, so a rollback never has to
        // remove something that was not inserted. The parameter is a handle to the same body,
        // which is why the caller can use the object as an anchor afterwards.
        auto before = [&](const WYRTObject& anchor, WYRTObject object) -> unsigned long {
            const unsigned long placed = RTAccess::Body(anchor)->InsertPreviousSibling(RTAccess::Body(object));
            if (!placed) journal.added(RTAccess::Body(object));
            return placed;
        };
        auto after = [&](const WYRTObject& anchor, WYRTObject object) -> unsigned long {
            const unsigned long placed = RTAccess::Body(anchor)->InsertNextSibling(RTAccess::Body(object));
            if (!placed) journal.added(RTAccess::Body(object));
            return placed;
        };
        // Where the cursor ends: before the first element of the new paragraph.
        WYRTObject landing;
        // Runs on both sides: the order becomes previous, mark, reference, next. Both insertions
        // go directly before next, so the later one ends up nearer to it.
        if (asRun(next) && asRun(previous)) {
            status = before(next, mark);
            if (!status) status = before(next, reference);
            landing = next;
        } else if (previous.IsNull() && !next.IsNull()) {
            // Nothing precedes the cursor, so an empty run is put in front to give the old
            // paragraph some content: empty, mark, reference, next.
            status = before(next, empty);
            if (!status) status = before(next, mark);
            if (!status) status = before(next, reference);
            landing = next;
        } else if (asRun(next)) {
            // The element before is not a run, so the empty run closes the old paragraph:
            // previous, empty, mark, reference, next.
            status = after(previous, empty);
            if (!status) status = after(empty, mark);
            if (!status) status = after(mark, reference);
            landing = next;
        } else if (!previous.IsNull() && previous.GetType() == WYRTTYPE_SUBFORM) {
            // All three go directly after previous, so they are inserted in reverse. The result is
            // previous, mark, reference, empty.
            status = after(previous, empty);
            if (!status) status = after(previous, reference);
            if (!status) status = after(previous, mark);
            landing = empty;
        } else {
            // The remaining cases need an empty run as the content of the new paragraph. It is
            // placed first, and the mark and reference then go in front of it, also when the
            // container had no neighbours to offer.
            if (!next.IsNull())
                status = before(next, empty);
            else if (!previous.IsNull())
                status = after(previous, empty);
            else {
                status = AppendChild(empty);
                if (!status) journal.added(RTAccess::Body(empty));
            }
            if (!status) {
                if (!previous.IsNull()) {
                    status = after(previous, mark);
                    if (!status) status = after(mark, reference);
                } else {
                    status = before(empty, mark);
                    if (!status) status = before(empty, reference);
                }
            }
            landing = empty;
        }
        if (!status) {
            // In a run the cursor goes to offset 1, in front of its first character; another kind
            // of object is reached as a whole.
            if (WYStylizedTextBody* run = asRun(landing))
                status = at->Assign(run, 1, FALSE);
            else
                status = at->GotoObject(landing);
        }
        if (!status) status = journal.Commit();
        if (status) {
            journal.rollBack();
            return wy::Report(status);
        }
        SetDirty(TRUE);
        return guard.done(0);
    } catch (unsigned long status) {
        journal.rollBack();
        return wy::Report(status);
    }
}
