// The jumps of a cursor body: to the first, last, next or previous object of a rich-text
// type, to the start or end of an enclosing object or a given container, and to an occurrence
// of a string in the text runs of the scope, compared with the cursor's search options.
#include "rtediting.h"

namespace {

// The cast is unchecked: the handle must be bound to a container's body, as a scope or a container
// found by type is.
WYRTBaseContainerBody* containerOf(const WYRTContainer& c) {
    return static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(c));
}

}  // namespace

// ---- By type ---------------------------------------------------------------------------------------

unsigned long WYRTCursorBody::FinishGoto(const WYRTContainer& scope, WYRTObject& found) {
    // A null object ends the jump before anything of the cursor is changed, its remembered jump
    // included.
    if (found.IsNull()) return WYWARN_NOT_FOUND;
    // The move gets the caller's handle by non-const reference, so the object as it was found is
    // kept apart for the type test and for Jumped.
    const WYRTObject target(found);
    AfterElement = FALSE;
    const unsigned long status = MoveToObject(scope, found);
    // The former jump is forgotten whether or not the move succeeded. An element needs no new
    // record, because the cursor then stands on the object itself and a later search can start
    // from RTElement.
    Jumped = WYRTObject();
    if (status || target.IsType(WYRTTYPE_ELEMENT)) return status;
    // The cursor stands beside the object: where it stands is kept normalized, as a later jump
    // compares it.
    const WYRTElement element = RTElement;
    // Normalize rewrites RTElement and AfterElement in place. Both are saved first and put back
    // after the normalized pair is copied, so the caller sees the position that MoveToObject
    // chose.
    const std::int32_t after = AfterElement;
    Normalize();
    Jumped = target;
    JumpedElement = RTElement;
    JumpedAfter = AfterElement;
    RTElement = element;
    AfterElement = after;
    return 0;
}

// Tells whether the cursor still stands where FinishGoto left it beside an object that is no
// element. The jumps to a start, an end or a string do not clear Jumped themselves, so a leftover
// one is recognised by comparing positions.
bool WYRTCursorBody::AtJump() {
    // The object may have gone out of use since the jump; a search must not start from it then.
    if (Jumped.IsNull() || !Jumped.IsValid()) return false;
    const WYRTElement element = RTElement;
    const std::int32_t after = AfterElement;
    // The remembered pair was stored normalized, so the present one is normalized too: two ways of
    // naming one position would otherwise compare as different. The cursor's own pair is restored
    // below, which keeps this a pure question.
    Normalize();
    const bool same = RTElement == JumpedElement && AfterElement == JumpedAfter;
    RTElement = element;
    AfterElement = after;
    return same;
}

unsigned long WYRTCursorBody::GotoFirst(WYRTTYPE type, WYRTObject* out) { return GotoFirstLast(type, false, out); }

unsigned long WYRTCursorBody::GotoLast(WYRTTYPE type, WYRTObject* out) { return GotoFirstLast(type, true, out); }

unsigned long WYRTCursorBody::GotoFirstLast(WYRTTYPE type, bool last, WYRTObject* out) {
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    WYRTObject found;
    // The caller may pass no out object; a local one then takes the result. It is assigned after
    // the search has succeeded, so a search that finds nothing leaves the caller's object alone.
    WYRTObject& result = out ? *out : found;
    try {
        WYRTContainer scope;
        const unsigned long scoped = GetScopeContainer(&scope);
        // Just errors stop the jump here; a mere warning from the scope lookup lets it go on with
        // the scope it gave.
        if (WYIsError(scoped)) return wy::Report(scoped);
        WYRTObject object;
        unsigned long status;
        // Just the forward search swaps the type; FindLast is given the type as the caller asked
        // for it.
        if (last) {
            status = containerOf(scope)->FindLast(type, &object);
        } else {
            // The first paragraph mark is searched among the elements.
            const WYRTTYPE search = WYRTTypeIsA(WYRTTYPE_NEW_PARAGRAPH, type) ? WYRTTYPE_ELEMENT : type;
            status = containerOf(scope)->FindFirst(search, &object);
        }
        // Finding nothing is an ordinary outcome and is returned without a report, while other
        // failures go through Report.
        if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
        const unsigned long moved = FinishGoto(scope, object);
        // The result is taken after the move and even when the move returned a status, so the
        // caller learns which object was found although the cursor may not have reached it.
        result = object;
        return moved;
    } catch (unsigned long status) {
        // Calls below may throw their status as an unsigned long; it becomes a return value here.
        // Exceptions of other types pass through.
        return wy::Report(status);
    }
}

// A jump by type ends where the object found puts the cursor. An object that puts it back where
// it stood (a record that is no element, after the element the cursor stands after) is passed
// over and the search goes on from it, so that successive jumps move on through the objects;
// a cursor that a jump left beside such an object goes on from that object, so that the next
// object at the same position is found too.
unsigned long WYRTCursorBody::GotoNext(WYRTTYPE type, WYRTObject* out) {
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    WYRTObject found;
    WYRTObject& result = out ? *out : found;
    try {
        Normalize();
        WYRTContainer scope;
        const unsigned long scoped = GetScopeContainer(&scope);
        if (WYIsError(scoped)) return wy::Report(scoped);
        // The copy must be made after Normalize and before the first FinishGoto, since it is the
        // position that each landing is compared with.
        WYRTCursorBody start(*this);
        const bool fromJump = AtJump();
        WYRTObject from(RTElement);
        if (fromJump) from = Jumped;
        for (;;) {
            WYRTObject next;
            const unsigned long status = containerOf(scope)->FindNext(from, type, &next);
            if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
            const WYRTObject at(next);
            const unsigned long moved = FinishGoto(scope, next);
            // With fromJump an unchanged position still counts as progress. Say records R1 and R2
            // both put the cursor after element A: if a jump left it at R1, the search starts from
            // R1, finds R2 and accepts it, and FinishGoto has made R2 the new Jumped.
            if (moved || fromJump || !IsEqual(&start)) {
                result = next;
                return moved;
            }
            // The search goes on from the object as found, not from next, which the move may have
            // changed. If nothing further is found, the cursor is still at a position equal to its
            // start.
            from = at;
        }
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTCursorBody::GotoPrevious(WYRTTYPE type, WYRTObject* out) {
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    WYRTObject found;
    WYRTObject& result = out ? *out : found;
    try {
        WYRTContainer scope;
        const unsigned long scoped = GetScopeContainer(&scope);
        if (WYIsError(scoped)) return wy::Report(scoped);
        WYRTObject own;
        // A handle to the element's body, bound before the cursor moves; the test for paragraph
        // marks below needs it once RTElement has changed.
        wy::RTAccess::Bind(own, wy::RTAccess::Body(RTElement));
        WYRTCursorBody start(*this);
        const bool fromJump = AtJump();
        WYRTObject before(RTElement);
        if (fromJump) before = Jumped;
        for (;;) {
            WYRTObject previous;
            unsigned long status = containerOf(scope)->FindPrevious(before, type, &previous);
            if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
            const WYRTObject from(previous);
            status = FinishGoto(scope, previous);
            // Unlike GotoNext, a failed move here returns without filling the caller's object.
            if (status) return status;
            if (WYRTTypeIsA(WYRTTYPE_NEW_PARAGRAPH, type) && previous == own) {
                // The object found was the cursor's own: search once more from where it was found.
                WYRTObject again;
                status = containerOf(scope)->FindPrevious(from, type, &again);
                // With no earlier object of the type, the jump ends at the first element of the
                // scope instead of reporting that nothing was found; out then receives that
                // element.
                if (status == WYWARN_NOT_FOUND) return GotoFirst(WYRTTYPE_ELEMENT, out);
                if (status) return wy::Report(status);
                status = FinishGoto(scope, again);
                result = again;
                return status;
            }
            // The same rule as in GotoNext: an object that leaves the cursor where it started is
            // passed over, unless the search began from a remembered jump.
            if (fromJump || !IsEqual(&start)) {
                result = previous;
                return 0;
            }
            before = from;
        }
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Start and end ----------------------------------------------------------------------------------

unsigned long WYRTCursorBody::GotoStartEnd(WYRTTYPE type, bool end) {
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    try {
        // When the cursor's element is itself of the type, no search is needed: the cursor just
        // changes to its near or far side.
        if (RTElement.IsType(type)) {
            AfterElement = end ? TRUE : FALSE;
            return 0;
        }
        WYRTObjectBody* element = wy::RTAccess::Body(RTElement);
        // A nonzero offset means a character position, whose body is the run. Offsets count from
        // 1: in a run of 5 characters the start is before character 1 and the end after character
        // 5. An empty run has no last character, so both ends give offset 1, before.
        if (type == WYRTTYPE_STYLIZED_TEXT && RTElement.GetOffset()) {
            auto* run = static_cast<WYStylizedTextBody*>(element);
            const unsigned long count = run->GetCharacterCount();
            if (end && count) {
                RTElement.SetOffset(count);
                AfterElement = TRUE;
            } else {
                RTElement.SetOffset(1);
                AfterElement = FALSE;
            }
            return 0;
        }
        // The search for an enclosing object starts at the parent, so an element without one has
        // nothing to go to.
        WYRTObjectBody* parent = element->Parent();
        if (!parent) return WYWARN_NOT_FOUND;
        WYRTObject enclosing;
        unsigned long status = parent->FindContainer(type, &enclosing);
        if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
        // Climbing through the parents can lead out of the cursor's scope, so the container found
        // must lie within it. Without a scope container there is no such limit.
        if (!ScopeContainer.IsNull() && !containerOf(ScopeContainer)->Contains(enclosing))
            return wy::Report(WYERR_RT_NOT_MEMBER);
        auto* body = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(enclosing));
        WYRTObject target;
        status = end ? body->FindLast(WYRTTYPE_ELEMENT, &target) : body->FindFirst(WYRTTYPE_ELEMENT, &target);
        // Not found is let through on purpose: the target is then null, and a container without
        // elements is answered as not a member by the next check.
        if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
        if (target.IsNull()) return wy::Report(WYERR_RT_NOT_MEMBER);
        AfterElement = end ? TRUE : FALSE;
        WYRTContainer container(enclosing);
        return MoveToObject(container, target);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTCursorBody::GotoStart(WYRTTYPE type) { return GotoStartEnd(type, false); }
unsigned long WYRTCursorBody::GotoEnd(WYRTTYPE type) { return GotoStartEnd(type, true); }

unsigned long WYRTCursorBody::GotoStartEnd(const WYRTContainer& container, bool end) {
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    if (!container.IsValid()) return wy::Report(WYERR_RT_INVALID);
    try {
        WYRTContainer scope;
        const unsigned long scoped = GetScopeContainer(&scope);
        if (WYIsError(scoped)) return wy::Report(scoped);
        // The given container must belong to the scope, or the jump would carry the cursor out of
        // it. All these checks come before AfterElement is touched, so a refused container leaves
        // the cursor as it was.
        if (!containerOf(scope)->Contains(container)) return wy::Report(WYERR_RT_NOT_MEMBER);
        auto* body = containerOf(container);
        WYRTObject target;
        const unsigned long status =
            end ? body->FindLast(WYRTTYPE_ELEMENT, &target) : body->FindFirst(WYRTTYPE_ELEMENT, &target);
        if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
        if (target.IsNull()) return wy::Report(WYERR_RT_NOT_MEMBER);
        AfterElement = end ? TRUE : FALSE;
        return MoveToObject(scope, target);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTCursorBody::GotoStart(const WYRTContainer& container) { return GotoStartEnd(container, false); }
unsigned long WYRTCursorBody::GotoEnd(const WYRTContainer& container) { return GotoStartEnd(container, true); }

// ---- By string --------------------------------------------------------------------------------------

// which: 0 first, 1 last, 2 next, 3 previous.
unsigned long WYRTCursorBody::GotoString(int which, const WYString& pattern) {
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    try {
        if (which == 2) Normalize();
        WYRTContainer scope;
        const unsigned long scoped = GetScopeContainer(&scope);
        if (WYIsError(scoped)) return wy::Report(scoped);
        auto* container = static_cast<WYRTContainerBody*>(containerOf(scope));
        WYStylizedText run;
        unsigned long offset = 0;
        // First and last search the whole scope and start with a null run and offset 0; next and
        // previous need a starting run and offset taken from the cursor.
        if (which >= 2) {
            if (RTElement.GetOffset()) {
                run = RTElement;
                offset = GetOffset();
            } else {
                WYRTObject element;
                wy::RTAccess::Bind(element, wy::RTAccess::Body(RTElement));
                WYRTObject found;
                const unsigned long status = which == 2
                                                 ? container->FindNext(element, WYRTTYPE_STYLIZED_TEXT, &found)
                                                 : container->FindPrevious(element, WYRTTYPE_STYLIZED_TEXT, &found);
                if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
                // The found run becomes the starting point: offset 0 lies before its first
                // character, and for a run of 5 characters a backward search starts at 6.
                run = found;
                // Backwards from an element: the search starts after the last character of the
                // run before it.
                offset = which == 2 ? 0 : run.GetCharacterCount() + 1;
            }
        }
        // run and offset serve both ways: they hand the starting point to the search and bring
        // back the place of the match.
        unsigned long status;
        switch (which) {
        case 0:
            status = container->FindFirstString(pattern, SearchOptions, &run, &offset);
            break;
        case 1:
            status = container->FindLastString(pattern, SearchOptions, &run, &offset);
            break;
        case 2:
            status = container->FindNextString(pattern, SearchOptions, &run, &offset);
            break;
        default:
            status = container->FindPreviousString(pattern, SearchOptions, &run, &offset);
            break;
        }
        if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
        // A search that succeeds without naming a run counts as no match, which also keeps a null
        // body out of SetRTChar.
        if (run.IsNull()) return WYWARN_NOT_FOUND;
        // The cursor is moved after the search has succeeded, to the side before the character at
        // the returned offset; a failed search leaves it in place, apart from the normalizing done
        // for a forward one.
        AfterElement = FALSE;
        RTElement.SetRTChar(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(run)), offset);
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTCursorBody::GotoFirst(const WYString& pattern) { return GotoString(0, pattern); }
unsigned long WYRTCursorBody::GotoLast(const WYString& pattern) { return GotoString(1, pattern); }
unsigned long WYRTCursorBody::GotoNext(const WYString& pattern) { return GotoString(2, pattern); }
unsigned long WYRTCursorBody::GotoPrevious(const WYString& pattern) { return GotoString(3, pattern); }
