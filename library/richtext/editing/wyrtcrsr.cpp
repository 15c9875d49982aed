// The cursor body: a position before or after an element (or a character of a run) with an
// optional scope container; its normal form, one step forward or back, comparisons, the
// objects at the position, placing it on an object, and the font and paragraph style there.
// The jumps by type, container and string are in rtjumps.cpp.
#include "rtediting.h"

namespace {

// Passed to the assertions in the two constructors that take an object or an element.
constexpr const char* kModule = "wyrtcrsr";

// Unchecked cast: the handle must hold a container. The callers pass a scope found by
// GetScopeContainer or a handle they have already tested.
WYRTBaseContainerBody* containerOf(const WYRTContainer& c) {
    return static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(c));
}

// A character position has an offset of at least 1, even in a run without bytes. The offset test
// comes first because it is what shows that the body is a run and the cast is allowed.
bool isEmptyRunPosition(const WYRTObject& element) {
    if (!element.GetOffset()) return false;
    return static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(element))->GetByteCount() == 0;
}

// Reports a failure of a search (0xD00000FA is not one) by throwing it.
void throwFailure(unsigned long status) {
    // A search that finds nothing is an ordinary answer which callers handle themselves, so it
    // passes through here without a throw.
    if (status && status != WYWARN_NOT_FOUND) wy::Throw(status);
}

}  // namespace

// ---- Construction --------------------------------------------------------------------------------

WYRTCursorBody::WYRTCursorBody() { wy::Throw(WYERR_INAPPROPRIATE); }

// Refuses an invalid source by throwing, since a constructor has no status to return. CopyFrom, in
// contrast, copies without that test.
WYRTCursorBody::WYRTCursorBody(const WYRTCursorBody& other) : WYBody(other.GetSession()) {
    if (!other.IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    RTElement = other.RTElement;
    ScopeContainer = other.ScopeContainer;
    SearchOptions = other.SearchOptions;
    AfterElement = other.AfterElement;
    Jumped = other.Jumped;
    JumpedElement = other.JumpedElement;
    JumpedAfter = other.JumpedAfter;
}

WYRTCursorBody::WYRTCursorBody(const WYRTObject& object) {
    if (object.IsNull()) wy::Throw(WYERR_CORRUPT);
    // RTElement is still empty here, so GotoObject searches in the object's own parent. A
    // not-found warning, such as for a container without elements, is thrown as well: a new cursor
    // must have a position.
    const unsigned long status = GotoObject(object);
    if (status) wy::Throw(status);
    WY_ASSERT_TEXT(!RTElement.IsNull(), "!RTElement.IsNull()", kModule);
}

WYRTCursorBody::WYRTCursorBody(const WYRTElement& element, int after) {
    if (element.IsNull()) wy::Throw(WYERR_CORRUPT);
    RTElement = element;
    // The flag is reduced to TRUE or FALSE because IsEqual compares the flags of two cursors
    // directly; a raw 2 would differ from a 1 of the same meaning.
    AfterElement = after ? TRUE : FALSE;
    WY_ASSERT_TEXT(!RTElement.IsNull(), "!RTElement.IsNull()", kModule);
}

WYRTCursorBody::WYRTCursorBody(WYStylizedTextBody* run, unsigned long offset, int after) {
    // Character offsets count from 1. An offset of 0 is how the rest of the code recognizes an
    // element that is not a character.
    if (offset == 0) wy::Throw(WYERR_INVALID_PARAMETER);
    RTElement.SetRTChar(run, offset);
    AfterElement = after ? TRUE : FALSE;
}

WYRTCursorBody::~WYRTCursorBody() {
    try {
        // The qualified name binds the call to this class. The catch is needed because an
        // exception leaving a destructor ends the program.
        WYRTCursorBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
}

WYCLASSID WYRTCursorBody::GetClassID() const { return WYCLASSID_WYRTCURSORBODY; }

unsigned long WYRTCursorBody::Close() {
    ScopeContainer = WYRTContainer();
    RTElement.SetRTChar(nullptr, 0);
    SearchOptions = 0;
    AfterElement = FALSE;
    Jumped = WYRTObject();
    return 0;
}

unsigned long WYRTCursorBody::CopyFrom(const WYRTCursorBody* other) {
    // Copying a cursor onto itself is reported as a bad parameter and not treated as a harmless
    // no-op.
    if (!other || other == this) return wy::Report(WYERR_INVALID_PARAMETER);
    RTElement = other->RTElement;
    ScopeContainer = other->ScopeContainer;
    SearchOptions = other->SearchOptions;
    AfterElement = other->AfterElement;
    Jumped = other->Jumped;
    JumpedElement = other->JumpedElement;
    JumpedAfter = other->JumpedAfter;
    return 0;
}

unsigned long WYRTCursorBody::Assign(WYStylizedTextBody* run, unsigned long offset, int after) {
    // Tested before anything changes, so a refused call keeps the old position. Scope and search
    // options survive a successful one; a new position outside the scope makes IsValidIn answer
    // FALSE.
    if (offset == 0) return wy::Report(WYERR_INVALID_PARAMETER);
    RTElement.SetRTChar(run, offset);
    AfterElement = after ? TRUE : FALSE;
    return 0;
}

// ---- Validity and scope ---------------------------------------------------------------------------

int WYRTCursorBody::IsValidIn(const WYRTBaseContainerBody* container) const {
    // The order matters: the element must exist and be valid before its body is fetched for the
    // membership tests. The cursor must lie in its own scope, if set, and also in the given
    // container; a null container skips that second test.
    if (RTElement.IsNull() || !RTElement.IsValid()) return FALSE;
    WYRTObjectBody* element = wy::RTAccess::Body(RTElement);
    if (!ScopeContainer.IsNull() && !containerOf(ScopeContainer)->ContainsBody(element)) return FALSE;
    if (container && !container->ContainsBody(element)) return FALSE;
    return TRUE;
}

unsigned long WYRTCursorBody::GetScopeContainer(WYRTContainer* scope) const {
    // Three sources are tried in turn: the scope set on the cursor, the top container of the
    // element, and last the element itself.
    if (!ScopeContainer.IsNull()) {
        *scope = ScopeContainer;
        return 0;
    }
    WYRTObject top;
    const unsigned long status = wy::RTAccess::Body(RTElement)->GetTopContainer(&top, FALSE);
    if (status == 0) {
        *scope = top;
        return 0;
    }
    // Only "no top container" goes on to the last source; other statuses are returned with the
    // output untouched.
    if (status != WYWARN_NOT_FOUND) return status;
    WYRTObject self;
    wy::RTAccess::Bind(self, wy::RTAccess::Body(RTElement));
    *scope = self;  // throws 0xC0000021 for an element that is no container
    // The warning comes with a filled output. Callers therefore test with WYIsError and not
    // against zero, or a cursor on a lone container would be turned away.
    return WYWARN_NOT_FOUND;
}

unsigned long WYRTCursorBody::ParentOf(const WYRTObject& object, WYRTObjectBody** parent) const {
    WYRTObjectBody* body = wy::RTAccess::Body(object);
    *parent = body->Parent();
    if (*parent) return 0;
    // A run without a parent stands in as its own parent, so two characters of such a run still
    // compare as having the same one. Other objects without a parent cannot carry a cursor
    // position.
    if (body->IsType(WYRTTYPE_STYLIZED_TEXT)) {
        *parent = body;
        return 0;
    }
    return WYERR_RT_CURSOR_INVALID;
}

unsigned long WYRTCursorBody::SetScope(const WYRTContainer& container) {
    if (!container.IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    // Membership is tested before the scope is stored, so a refused container leaves the former
    // scope in force.
    if (!containerOf(container)->ContainsBody(wy::RTAccess::Body(RTElement)))
        return wy::Report(WYERR_RT_NOT_MEMBER);
    ScopeContainer = container;
    return 0;
}

unsigned long WYRTCursorBody::RemoveScope() {
    // With the scope empty, GetScopeContainer falls back to the top container, and searches are no
    // longer held to the narrower range.
    ScopeContainer = WYRTContainer();
    return 0;
}

unsigned long WYRTCursorBody::SetSearchOptions(unsigned long options) {
    // Options are kept in 32 bits; higher bits of a wider unsigned long are dropped.
    SearchOptions = static_cast<std::uint32_t>(options);
    return 0;
}

// ---- Normal form and steps -----------------------------------------------------------------------

void WYRTCursorBody::Normalize() {
    // One place can be written as "after a" or "before b". This turns the first form into the
    // second when a and b share a parent and no paragraph mark lies between them, so that cursors
    // can be compared field by field.
    if (!IsValid()) {
        wy::Report(WYERR_RT_CURSOR_INVALID);
        return;
    }
    if (!AfterElement) return;
    WYRTContainer scope;
    if (WYIsError(GetScopeContainer(&scope))) return;
    WYRTObject next;
    // With no next element the cursor stays "after" the last one, the form that IsAtEnd looks for.
    // Other search failures leave it unchanged too.
    if (containerOf(scope)->FindNext(RTElement, WYRTTYPE_ELEMENT, &next)) return;
    WYRTObjectBody* here = nullptr;
    WYRTObjectBody* there = nullptr;
    if (ParentOf(RTElement, &here) || ParentOf(next, &there)) {
        wy::Report(WYERR_RT_CURSOR_INVALID);
        return;
    }
    // Different parents, such as two table cells, make "after" and "before" two separate places,
    // so the cursor is left alone.
    if (RTElement != next && here == there) {
        WYRTObject mark;
        const unsigned long found = containerOf(scope)->FindNext(RTElement, WYRTTYPE_NEW_PARAGRAPH, &mark);
        // A mark before the next element separates the end of one paragraph from the start of the
        // next; joining them would lose a position. A mark further on does not matter.
        if (found == 0 && mark.IsLeftOf(next)) return;
        if (found && found != WYWARN_NOT_FOUND) return;
        RTElement = next;
        AfterElement = FALSE;
    }
}

void WYRTCursorBody::MoveNext() {
    if (!IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    // In a run "ab", starting before a: the first call gives after a. The second normalizes that
    // to before b and then gives after b, so each call passes one character.
    Normalize();
    const bool empty = isEmptyRunPosition(RTElement);
    // Attachments and empty runs have no stop of their own on the far side, so they skip this half
    // step and go directly to the next element.
    if (!RTElement.IsType(WYRTTYPE_ATTACHMENT) && !AfterElement && !empty) {
        AfterElement = TRUE;
        return;
    }
    WYRTContainer scope;
    const unsigned long scoped = GetScopeContainer(&scope);
    if (WYIsError(scoped)) wy::Throw(scoped);
    WYRTObject next;
    const unsigned long status = containerOf(scope)->FindNext(RTElement, WYRTTYPE_ELEMENT, &next);
    if (status == WYWARN_NOT_FOUND) {
        // At the end the cursor stays on the last element: an empty run keeps its single "before"
        // position, anything else ends up "after".
        AfterElement = empty ? FALSE : TRUE;
        return;
    }
    if (status) wy::Throw(status);
    // Must be set before the move, since MoveToObject leaves the flag alone when it is given an
    // element.
    AfterElement = FALSE;
    const unsigned long moved = MoveToObject(scope, next);
    if (moved) wy::Throw(moved);
}

void WYRTCursorBody::MovePrevious() {
    if (!IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    // Going from after to before the same element is a full step back. Nothing is normalized
    // first, because "after a" would become "before b" and the step would start from the wrong
    // element.
    if (AfterElement) {
        AfterElement = FALSE;
        return;
    }
    WYRTContainer scope;
    const unsigned long scoped = GetScopeContainer(&scope);
    if (WYIsError(scoped)) wy::Throw(scoped);
    WYRTObject previous;
    const unsigned long status = containerOf(scope)->FindPrevious(RTElement, WYRTTYPE_ELEMENT, &previous);
    // At the start of the scope the call succeeds without moving.
    if (status == WYWARN_NOT_FOUND) return;
    if (status) wy::Throw(status);
    bool separated = false;
    WYRTObject mark;
    const unsigned long found = containerOf(scope)->FindPrevious(RTElement, WYRTTYPE_NEW_PARAGRAPH, &mark);
    throwFailure(found);
    // The mark found is the nearest one before the cursor. If the previous element lies left of
    // it, the step crosses a paragraph boundary and has to stop at the end of the earlier
    // paragraph.
    if (found == 0 && previous.IsLeftOf(mark)) separated = true;
    if (!separated) {
        WYRTObjectBody* here = nullptr;
        WYRTObjectBody* there = nullptr;
        const unsigned long a = ParentOf(RTElement, &here);
        const unsigned long b = ParentOf(previous, &there);
        throwFailure(a);
        throwFailure(b);
        // A change of parent is a boundary as well. Without one, "after previous" is the place the
        // cursor is already at, so in "ab" a step back from before b goes to before a.
        if (here != there) separated = true;
    }
    // The flag is FALSE at this point, so the cursor lands before the previous element unless the
    // separated case below moves it behind.
    const unsigned long moved = MoveToObject(scope, previous);
    if (moved) wy::Throw(moved);
    // A step forward passes over the position after an attachment as it does after an empty
    // run, so a step back does not land there either: both walks take the same steps.
    if (separated && !isEmptyRunPosition(RTElement) && !RTElement.IsType(WYRTTYPE_ATTACHMENT)) AfterElement = TRUE;
}

// ---- Comparisons ----------------------------------------------------------------------------------

int WYRTCursorBody::IsEqual(WYRTCursorBody* other) {
    if (!IsValid() || !other || !other->IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    // Both cursors are rewritten to normal form, so the comparison may change how either is
    // stored, though not the place it means. After a and before b in one run then compare equal.
    Normalize();
    other->Normalize();
    return AfterElement == other->AfterElement && RTElement == other->RTElement ? TRUE : FALSE;
}

int WYRTCursorBody::IsLeftOf(WYRTCursorBody* other) {
    if (!IsValid() || !other || !other->IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    Normalize();
    other->Normalize();
    // On the same element only "before" against "after" counts as left; two equal positions give
    // FALSE. For different elements their order in the tree decides and the flags play no part.
    if (RTElement == other->RTElement) return !AfterElement && other->AfterElement ? TRUE : FALSE;
    return RTElement.IsLeftOf(other->RTElement);
}

unsigned long WYRTCursorBody::GetOffset() const {
    const unsigned long offset = RTElement.GetOffset();
    // Before character 3 gives 3 and after it gives 4, the same as before character 4. Elements
    // that are not characters give 0 on either side.
    return offset + (AfterElement && offset ? 1 : 0);
}

// ---- Placing the cursor ---------------------------------------------------------------------------

unsigned long WYRTCursorBody::MoveToObject(const WYRTContainer& container, WYRTObject& object) {
    try {
        // Noted now because the object is replaced by its run at the end, after which the offset
        // can no longer be asked.
        const bool wasChar = object.GetOffset() != 0;
        if (object.IsType(WYRTTYPE_ELEMENT)) {
            // The flag is not touched for an element or a container, so callers set AfterElement
            // beforehand.
            RTElement = object;
        } else if (object.IsType(WYRTTYPE_CONTAINER)) {
            auto* body = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(object));
            WYRTObject first;
            const unsigned long status = body->FindFirst(WYRTTYPE_ELEMENT, &first);
            // Stored before the status is tested, so a failed search also replaces the previous
            // position.
            RTElement = first;
            if (status == WYWARN_NOT_FOUND) return WYWARN_NOT_FOUND;
            if (status) return wy::Report(status);
        } else {
            // Anything else cannot hold the cursor itself, and its neighbours can only be searched
            // for in a container.
            if (container.IsNull()) return wy::Report(WYERR_RT_NOT_MEMBER);
            WYRTBaseContainerBody* c = containerOf(container);
            const bool mark = object.IsType(WYRTTYPE_NEW_PARAGRAPH) != 0;
            WYRTObject found;
            // A paragraph mark puts the cursor before the element that follows, at the start of
            // the new paragraph; other objects put it after the element that precedes them.
            AfterElement = mark ? FALSE : TRUE;
            unsigned long status = mark ? c->FindNext(object, WYRTTYPE_ELEMENT, &found)
                                        : c->FindPrevious(object, WYRTTYPE_ELEMENT, &found);
            if (status == WYWARN_NOT_FOUND) {
                // Nothing on the preferred side, so the other side is tried with the flag
                // reversed: a mark at the very end puts the cursor after the last element before
                // it.
                AfterElement = mark ? TRUE : FALSE;
                status = mark ? c->FindPrevious(object, WYRTTYPE_ELEMENT, &found)
                              : c->FindNext(object, WYRTTYPE_ELEMENT, &found);
            }
            if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
            RTElement = found;
        }
        if (!wasChar) return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    // No character handle goes back to the caller: the output takes the run through its typed
    // assignment (a class that does not accept a run throws 0xC0000021).
    WYRTObject run;
    wy::RTAccess::Bind(run, wy::RTAccess::Body(RTElement));
    object = run;
    return 0;
}

unsigned long WYRTCursorBody::GotoObject(const WYRTObject& object) {
    if (!object.IsValid()) return wy::Report(WYERR_RT_INVALID);
    try {
        WYRTContainer container;
        // A cursor without a position takes the object's parent as the place to search. One that
        // has a position may only move within the same top container.
        if (RTElement.IsNull()) {
            WYRTObjectBody* parent = wy::RTAccess::Body(object)->Parent();
            if (parent) {
                WYRTObject p;
                wy::RTAccess::Bind(p, parent);
                container = p;
            }
        } else {
            WYRTObject top;
            const unsigned long status = wy::RTAccess::Body(RTElement)->GetTopContainer(&top, FALSE);
            // An element without a top container can reach nothing but itself, so the call
            // succeeds only for that same body and does not move.
            if (status == WYWARN_NOT_FOUND)
                return wy::RTAccess::Body(RTElement) == wy::RTAccess::Body(object) ? 0 : WYWARN_NOT_FOUND;
            if (status) return wy::Report(status);
            container = top;
            // An object from another tree gives the warning and leaves the position as it was. The
            // cursor's scope is not consulted here.
            if (!containerOf(container)->Contains(object)) return WYWARN_NOT_FOUND;
        }
        AfterElement = FALSE;
        // MoveToObject may overwrite its argument with a run, so it works on a copy and the
        // caller's handle stays as it is.
        WYRTObject copy(object);
        return MoveToObject(container, copy);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Objects at the cursor ------------------------------------------------------------------------

unsigned long WYRTCursorBody::GetRTObject(WYRTObject* out) { return ObjectAt(WYRTTYPE_ELEMENT, out); }

// Differs from GetRTObject only when the cursor stands after an element: the search then accepts
// any object, where GetRTObject looks for the next element.
unsigned long WYRTCursorBody::GetNextObject(WYRTObject* out) { return ObjectAt(WYRTTYPE_OBJECT, out); }

// The object at the cursor: the element it stands before, or the next object of the type after
// the element it stands after; a character gives its run.
unsigned long WYRTCursorBody::ObjectAt(WYRTTYPE type, WYRTObject* out) {
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    WYRTObject result;
    try {
        Normalize();
        // At the end the result stays empty and becomes the not-found warning below.
        if (!IsAtEnd()) {
            // Still "after" once normalized, so a paragraph mark or a change of parent comes next
            // and the following object has to be searched for. In the "before" case the type is
            // not looked at.
            if (AfterElement) {
                WYRTContainer scope;
                const unsigned long scoped = GetScopeContainer(&scope);
                if (WYIsError(scoped)) return wy::Report(scoped);
                const unsigned long status = containerOf(scope)->FindNext(RTElement, type, &result);
                if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
            } else {
                wy::RTAccess::Bind(result, wy::RTAccess::Body(RTElement));
            }
        }
        if (result.GetOffset()) {
            WYRTObject run;
            wy::RTAccess::Bind(run, wy::RTAccess::Body(result));
            result = run;
        }
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    // The output takes the object through its typed assignment (a wrong class throws).
    if (out) *out = result;
    // The output pointer may be null; the status alone then tells whether there is an object.
    return result.IsNull() ? WYWARN_NOT_FOUND : 0;
}

unsigned long WYRTCursorBody::GetPreviousObject(WYRTObject* out) {
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    WYRTObject result;
    try {
        // Tested without normalizing, as "after a" must answer with a itself. Binding the body
        // alone drops a character offset, so the answer is the run.
        if (AfterElement) {
            wy::RTAccess::Bind(result, wy::RTAccess::Body(RTElement));
        } else if (!IsAtStart()) {
            WYRTContainer scope;
            const unsigned long scoped = GetScopeContainer(&scope);
            if (WYIsError(scoped)) return wy::Report(scoped);
            const unsigned long status = containerOf(scope)->FindPrevious(RTElement, WYRTTYPE_OBJECT, &result);
            if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
            if (result.GetOffset()) {
                WYRTObject run;
                wy::RTAccess::Bind(run, wy::RTAccess::Body(result));
                result = run;
            }
        }
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    // The output takes the object through its typed assignment (a wrong class throws).
    if (out) *out = result;
    return result.IsNull() ? WYWARN_NOT_FOUND : 0;
}

unsigned long WYRTCursorBody::GetRTElement(WYRTElement* out) const {
    // Hands out the raw element, character offset included, and without the validity test that the
    // object getters make.
    if (out) *out = RTElement;
    return 0;
}

unsigned long WYRTCursorBody::GetParentContainer(WYRTTYPE type, WYRTContainer* out) {
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    return RTElement.GetParentContainer(type, out);
}

int WYRTCursorBody::IsAtEnd() {
    if (!IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    Normalize();
    // An empty run has only its "before" position, so it may be the end as well; for other
    // elements "before" means that something still follows.
    if (!AfterElement && !isEmptyRunPosition(RTElement)) return FALSE;
    WYRTContainer scope;
    const unsigned long scoped = GetScopeContainer(&scope);
    if (WYIsError(scoped)) wy::Throw(scoped);
    WYRTObject next;
    const unsigned long status = containerOf(scope)->FindNext(RTElement, WYRTTYPE_ELEMENT, &next);
    throwFailure(status);
    return status == WYWARN_NOT_FOUND ? TRUE : FALSE;
}

int WYRTCursorBody::IsAtStart() {
    if (!IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    Normalize();
    // Normal form keeps "after" only behind an element, so this can never be the start. A lone
    // empty run is both start and end.
    if (AfterElement) return FALSE;
    WYRTContainer scope;
    const unsigned long scoped = GetScopeContainer(&scope);
    if (WYIsError(scoped)) wy::Throw(scoped);
    WYRTObject previous;
    const unsigned long status = containerOf(scope)->FindPrevious(RTElement, WYRTTYPE_ELEMENT, &previous);
    throwFailure(status);
    return status == WYWARN_NOT_FOUND ? TRUE : FALSE;
}

int WYRTCursorBody::IsInsertablePosition(WYRTTYPE type) {
    // Both ends of the scope accept any type, so the table and subform rules below apply only in
    // between.
    if (IsAtStart() || IsAtEnd()) return TRUE;
    if (type == WYRTTYPE_TABLE) {
        WYRTContainer table;
        // A table may not go inside another table; a failed lookup counts as not being in one.
        if (GetParentContainer(WYRTTYPE_TABLE, &table) == 0 && !table.IsNull()) return FALSE;
    }
    WYRTObject previous;
    // Nothing may be inserted directly behind a subform.
    if (GetPreviousObject(&previous) == 0 && previous.IsType(WYRTTYPE_SUBFORM)) return FALSE;
    return TRUE;
}

// ---- Styles at the cursor ---------------------------------------------------------------------------

unsigned long WYRTCursorBody::GetFontStyle(WYFontStyle* style) {
    if (!style) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    try {
        // On a character the run that holds it gives the style, whichever side the cursor is on.
        if (RTElement.GetOffset())
            return static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(RTElement))->GetFontStyle(style);
        WYRTContainer scope;
        const unsigned long scoped = GetScopeContainer(&scope);
        if (WYIsError(scoped)) return wy::Report(scoped);
        WYRTObject run;
        // Other elements have no font of their own here, so the nearest run before them in the
        // scope decides; with no such run the defaults are used.
        const unsigned long status = containerOf(scope)->FindPrevious(RTElement, WYRTTYPE_STYLIZED_TEXT, &run);
        if (status == WYWARN_NOT_FOUND) return style->SetDefaults() == 0 ? 0 : wy::Report(WYERR_CORRUPT);
        if (status) return wy::Report(status);
        return static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(run))->GetFontStyle(style);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTCursorBody::GetParagraphStyle(WYParagraphStyle* style) {
    if (!style) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!IsValid()) return wy::Report(WYERR_RT_CURSOR_INVALID);
    try {
        WYRTContainer scope;
        const unsigned long scoped = GetScopeContainer(&scope);
        if (WYIsError(scoped)) return wy::Report(scoped);
        // The lookup is held to the cursor's scope and starts from the element alone, so before
        // and after the same element give the same style.
        return wy::RTAccess::FindParagraphStyle(scope, RTElement, *style);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
