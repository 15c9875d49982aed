// The rich-text object body in its tree: parent and siblings, the top container, common
// containers, inserting siblings with index values (renumbering when a gap runs out),
// unlinking, document order, and the empty text runs kept beside paragraph records.
#include "wyrtint.h"

namespace {

constexpr const char* kModule = "wyrtobjb";

// A handle that shares the body (no type check).
WYRTObject handleOf(WYRTObjectBody* body) {
    WYRTObject object;
    wy::RTAccess::Bind(object, body);
    return object;
}

// A missing neighbour is an ordinary answer here: the out handle is emptied, so the caller keeps
// no stale object, and the status is the warning WYWARN_NOT_FOUND. The three getters below get
// this behaviour from here, for example for the next sibling of a last child.
unsigned long outOf(WYRTObjectBody* body, WYRTObject* out) {
    if (!body) {
        *out = WYRTObject();
        return WYWARN_NOT_FOUND;
    }
    *out = handleOf(body);
    return 0;
}

}  // namespace

unsigned long WYRTObjectBody::GetParentContainer(WYRTObject* out) { return outOf(Parent(), out); }
unsigned long WYRTObjectBody::GetPreviousSibling(WYRTObject* out) { return outOf(Previous(), out); }
unsigned long WYRTObjectBody::GetNextSibling(WYRTObject* out) { return outOf(Next(), out); }

// Climbs to the root, which is this object itself when it has no parent. The root is handed out
// only if its type passes: a plain base container counts only with allowBase, and any other root
// gives WYWARN_NOT_FOUND with an emptied handle.
unsigned long WYRTObjectBody::GetTopContainer(WYRTObject* out, int allowBase) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WYRTObjectBody* root = this;
    while (root->Parent()) root = root->Parent();
    if (root->IsType(WYRTTYPE_CONTAINER) || (allowBase && root->IsType(WYRTTYPE_BASE_CONTAINER)))
        return outOf(root, out);
    *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

// Two objects share a tree exactly when climbing from each ends at the same root, so an object is
// in the same tree as itself, parent or not. Null is in no tree.
int WYRTObjectBody::IsInSameTree(WYRTObjectBody* other) {
    CheckOpen();
    if (!other) return FALSE;
    WYRTObjectBody* a = this;
    while (a->Parent()) a = a->Parent();
    WYRTObjectBody* b = other;
    while (b->Parent()) b = b->Parent();
    return a == b ? TRUE : FALSE;
}

unsigned long WYRTObjectBody::GetCommonContainer(WYRTObjectBody* other, WYRTObject* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!IsInSameTree(other)) {
        *out = WYRTObject();
        return WYWARN_NOT_FOUND;
    }
    // An object compared with itself is its own answer, even when it is no container.
    if (other == this) return outOf(this, out);
    // The search goes outward from the parent, so the first hit is the innermost container that
    // holds both. The test p == other covers the case where the other object is an ancestor of
    // this one; it is then the answer itself.
    for (WYRTBaseContainerBody* p = Parent(); p; p = p->Parent()) {
        if (p == other || p->ContainsBody(other)) return outOf(p, out);
    }
    *out = WYRTObject();
    return wy::Report(WYERR_CORRUPT);
}

// The question is passed up and this object never offers itself as the answer. Without a parent
// there is nobody to ask, and the handle is emptied.
unsigned long WYRTObjectBody::FindContainer(WYRTTYPE type, WYRTObject* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!Parent()) {
        *out = WYRTObject();
        return WYWARN_NOT_FOUND;
    }
    return Parent()->FindContainer(type, out);
}

unsigned long WYRTObjectBody::GetRichText(WYRichText* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!Parent()) {
        *out = WYRichText();
        return WYWARN_NOT_FOUND;
    }
    return Parent()->GetRichText(out);
}

// ---- Inserting siblings --------------------------------------------------------------------------

// Places object next to this one: after it (InsertNextSibling) or before it. The gap between
// the neighbours is shared out in steps; below 1000 values per needed index value the parent
// is renumbered (leaving room at this place), then the whole tree, and only then a smaller step
// is taken.
unsigned long WYRTObjectBody::PlaceBetween(WYRTObjectBody* object, bool after) {
    // The two extra shares leave one step free on each side of the object's span. With an index
    // count of 2 needed is 4: the span runs from the first to the third step and the fourth ends
    // at the neighbour.
    const std::uint32_t needed = object->GetIndexCount() + 2;
    std::uint32_t step = 0;
    // Each round reads the gap afresh, because the renumbering of the round before has moved the
    // index values on both sides.
    for (int attempt = 0;; ++attempt) {
        std::uint32_t gap;
        if (after) {
            // With no next sibling the parent's end value is the bound, so a last child stays
            // inside its parent's range; without a parent the limit is the highest index value.
            // The subtraction is unsigned and relies on the neighbours being in index order.
            std::uint32_t upper = Next() ? Next()->GetIndexValue()
                                         : Parent() ? Parent()->GetEndIndexValue() : wy::kRTMaxIndex;
            gap = upper - GetEndIndexValue();
        } else {
            std::uint32_t lower = Previous() ? Previous()->GetEndIndexValue()
                                             : Parent() ? Parent()->GetIndexValue() : WYRT_MIN_INDEX_VALUE;
            gap = GetIndexValue() - lower;
        }
        // A gap of 8000 shared by 4 gives a step of 2000, which is accepted; a gap of 2400 gives
        // 600, which is below 1000 and leads to renumbering.
        step = gap / needed;
        if (step >= wy::kLeastStep) break;
        if (attempt == 0) {
            // Without a parent there is nothing to renumber: take what the gap gives.
            if (!Parent()) {
                if (step > 1 && gap >= needed) break;
                return wy::Report(WYERR_CORRUPT);
            }
            // The renumbering leaves room at the place of the insertion, so that insertions that
            // keep coming there (appends, typing) renumber once in thousands, not every few; it
            // touches the neighbours that give that room, not the whole child list.
            const unsigned long status = Parent()->RenumberAround(this, after, needed);
            if (status) return status;
        } else if (attempt == 1) {
            WYRTObject top;
            // TRUE admits a plain base container as root. A status of 0 therefore means the top is
            // of a container type, which the cast below needs.
            const unsigned long status = GetTopContainer(&top, TRUE);
            if (status) return status;
            const unsigned long renumbered =
                static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top))->RenumberChildren();
            if (renumbered) return renumbered;
        } else {
            // After both renumberings a step of 2 or more is good enough. With less, neighbouring
            // values could no longer be kept apart with room between them, and the insertion is
            // refused.
            if (step > 1 && gap >= needed) break;
            return wy::Report(WYERR_CORRUPT);
        }
    }
    // A very wide gap is not used up by one insertion: the fixed step places the object by this
    // one and leaves the rest of the gap for later ones.
    if (step > wy::kLargeStep) step = wy::kCutStep;
    std::uint32_t index;
    std::uint32_t end;
    // Both branches keep index below end. For needed 4 and step 2000, inserting after an end value
    // of 10000 gives 12000 to 16000; inserting before an index value of 10000 gives 4000 to 8000.
    if (after) {
        index = GetEndIndexValue() + step;
        end = GetEndIndexValue() + (needed - 1) * step;
    } else {
        index = GetIndexValue() - (needed - 1) * step;
        end = GetIndexValue() - step;
    }
    object->SetIndexValue(index);
    // Only containers span a range; for other objects the computed end is dropped.
    if (object->IsType(WYRTTYPE_BASE_CONTAINER)) static_cast<WYRTBaseContainerBody*>(object)->SetEndIndexValue(end);
    return 0;
}

// Links a parentless object in right after this one. An object that already has a parent is
// refused, so it must be unlinked before it can move.
unsigned long WYRTObjectBody::InsertNextSibling(WYRTObjectBody* object) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!object) return wy::Report(WYERR_INVALID_PARAMETER);
    if (object->Parent()) return wy::Report(WYERR_RT_ALREADY_MEMBER);
    try {
        // The index values are settled before any link changes, since PlaceBetween measures the
        // gap from this object's present neighbours. If it fails, the sibling links are still as
        // they were.
        const unsigned long placed = PlaceBetween(object, true);
        if (placed) return placed;
        WYRTObjectBody* oldNext = Next();
        // Holds the old neighbour while the links that refer to it are switched over.
        const wy::BodyRef<WYRTObjectBody> keep(oldNext);
        object->SetPrevious(this);
        object->SetNext(oldNext);
        object->SetParent(Parent());
        if (oldNext) oldNext->SetPrevious(object);
        SetNext(object);
        // The container has just received a new range, so its children must be numbered again to
        // lie within it. Composite data is left out here.
        if (object->IsType(WYRTTYPE_BASE_CONTAINER) && !object->IsType(WYRTTYPE_COMPOSITE_DATA)) {
            const unsigned long status = static_cast<WYRTBaseContainerBody*>(object)->RenumberChildren();
            if (status) return status;
        }
        const unsigned long dirty = SetDirty(TRUE);
        if (WYIsError(dirty)) return dirty;
        if (WYRTBaseContainerBody* parent = Parent()) {
            // Only the last child reference can change, because an object put after another is
            // never the first.
            if (parent->LastChild() == this) parent->LastRef.reset(object);
            ++parent->ChildCount;
        }
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// The mirror of InsertNextSibling: here the parent's first child reference may move and the last
// one never does.
unsigned long WYRTObjectBody::InsertPreviousSibling(WYRTObjectBody* object) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!object) return wy::Report(WYERR_INVALID_PARAMETER);
    if (object->Parent()) return wy::Report(WYERR_RT_ALREADY_MEMBER);
    try {
        const unsigned long placed = PlaceBetween(object, false);
        if (placed) return placed;
        WYRTObjectBody* oldPrevious = Previous();
        const wy::BodyRef<WYRTObjectBody> keep(oldPrevious);
        object->SetPrevious(oldPrevious);
        object->SetNext(this);
        object->SetParent(Parent());
        // Without an older sibling this object was the first child, so the parent's reference
        // passes to the new one.
        if (oldPrevious)
            oldPrevious->SetNext(object);
        else if (Parent())
            Parent()->FirstRef.reset(object);
        SetPrevious(object);
        if (Parent()) ++Parent()->ChildCount;
        if (object->IsType(WYRTTYPE_BASE_CONTAINER)) {
            const unsigned long status = static_cast<WYRTBaseContainerBody*>(object)->RenumberChildren();
            if (status) return status;
        }
        const unsigned long dirty = SetDirty(TRUE);
        if (WYIsError(dirty)) return dirty;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// Takes the object out and joins its neighbours: from A, B, C, unlinking B leaves A and C pointing
// at each other and a child count of 2. The object stays open and, having no parent any more, can
// be inserted elsewhere.
unsigned long WYRTObjectBody::Unlink(int) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    // The links about to be dropped may hold the last references to this body.
    ++RefCount;
    if (WYRTBaseContainerBody* parent = Parent()) {
        // The change is marked while the parent link still stands; it is dropped further down.
        SetDirty(TRUE);
        if (parent->FirstChild() == this) {
            WY_ASSERT_TEXT(!Previous(), "PreviousSibling.IsNull()", kModule);
            parent->FirstRef.reset(Next());
        }
        // Not an else: an only child is both first and last, and both references then become null.
        if (parent->LastChild() == this) {
            WY_ASSERT_TEXT(!Next(), "NextSibling.IsNull()", kModule);
            parent->LastRef.reset(Previous());
        }
        --parent->ChildCount;
    }
    // Both neighbours are read before this object's own links are reset, and they are joined even
    // when there is no parent.
    WYRTObjectBody* next = Next();
    WYRTObjectBody* previous = Previous();
    if (next) next->SetPrevious(previous);
    if (previous) previous->SetNext(next);
    ParentRef.reset();
    NextRef.reset();
    PreviousRef.reset();
    wy::ReleaseReference(this, kModule);
    return 0;
}

unsigned long WYRTObjectBody::RemoveAndClose() {
    // The tree's reference may be the only one: the object is held until it is closed.
    ++RefCount;
    unsigned long status = Unlink(TRUE);
    // Closing follows only a successful unlink, while the extra reference is given back either
    // way.
    if (!status) status = Close();
    wy::ReleaseReference(this, kModule);
    return status;
}

// Strict document order by index values, so both objects must belong to one tree. A container and
// its content are not left of each other: with a container from 1000 to 9000 and a child at 3000,
// neither end lies before the other's start. Everything counts as left of null.
int WYRTObjectBody::IsLeftOf(WYRTObjectBody* other) {
    CheckOpen();
    if (!other) return TRUE;
    const std::uint32_t end = GetEndIndexValue();
    const std::uint32_t value = other->GetIndexValue();
    WY_ASSERT_TEXT(end <= wy::kRTMaxIndex, "endIndexValue <= WYRT_MAX_INDEX_VALUE", kModule);
    WY_ASSERT_TEXT(end >= WYRT_MIN_INDEX_VALUE, "endIndexValue >= WYRT_MIN_INDEX_VALUE", kModule);
    WY_ASSERT_TEXT(value <= wy::kRTMaxIndex, "objectIndexValue <= WYRT_MAX_INDEX_VALUE", kModule);
    WY_ASSERT_TEXT(value >= WYRT_MIN_INDEX_VALUE, "objectIndexValue >= WYRT_MIN_INDEX_VALUE", kModule);
    return end < value ? TRUE : FALSE;
}

// ---- Paragraph text -------------------------------------------------------------------------------

unsigned long WYRTObjectBody::EnsureParagraphText(int before, int after, WYRTCursor* cursor) {
    try {
        // Two paragraph references in a row, or a reference followed by a definition, get an empty
        // run between them. Once it is there, the previous sibling is no longer a reference and a
        // repeated call adds nothing.
        if (before && (IsType(WYRTTYPE_PAB_REFERENCE) || IsType(WYRTTYPE_PAB_DEFINITION)) && Previous() &&
            Previous()->IsType(WYRTTYPE_PAB_REFERENCE)) {
            const unsigned long status = InsertEmptyRun(false, nullptr);
            if (status) return status;
        }
        // A reference at the end of its siblings also needs a run. When other content follows,
        // nothing is inserted and the cursor stays where it was.
        if (after && IsType(WYRTTYPE_PAB_REFERENCE) &&
            (!Next() || Next()->IsType(WYRTTYPE_PAB_REFERENCE) || Next()->IsType(WYRTTYPE_PAB_DEFINITION)))
            return InsertEmptyRun(true, cursor);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// The local handle ends with this call; the links made by the insertion keep the run in the tree.
// The cursor is moved to the end of the run only for an insertion after this object, and only once
// that has succeeded.
unsigned long WYRTObjectBody::InsertEmptyRun(bool after, WYRTCursor* cursor) {
    WYStylizedText run{WYString("")};
    const unsigned long status =
        after ? InsertNextSibling(wy::RTAccess::Body(run)) : InsertPreviousSibling(wy::RTAccess::Body(run));
    if (status || !after || !cursor) return status;
    WYRTCursor end;
    const unsigned long got = run.GetEndCursor(&end);
    if (got) return got;
    return cursor->Copy(end);
}
