// The cursor handle: a position that copies rather than shares (copying a cursor copies its
// position), the stepping and comparison operators, the jumps and the queries, each checking
// that the cursor has a body (0xC000001E) or a valid one (0xC00000AB) before it forwards.
#include "rtediting.h"

namespace {

// Builds a second body at the same position, so that stepping one cursor leaves the other where it
// was.
WYRTCursorBody* newCopy(const WYRTCursorBody* body) { return new WYRTCursorBody(*body); }

}  // namespace

// The cast is unchecked. It holds because the constructors and assignments here store only cursor
// bodies, so new code must not put another kind of body into this handle. An empty handle gives
// null, which callers have to test.
WYRTCursorBody* WYRTCursor::CursorBody() const { return static_cast<WYRTCursorBody*>(Body); }

WYRTCursor::WYRTCursor() = default;

// The base is started empty instead of being copied from the other handle, since copying it would
// make both cursors use one body. An empty source gives an empty cursor, even before the library
// is started, because that test comes first. An invalid source throws.
WYRTCursor::WYRTCursor(const WYRTCursor& other) : WYSmartPtr() {
    if (!other.Body) return;
    wy::RequireStarted();
    if (!other.CursorBody()->IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    WYSmartPtr::operator=(newCopy(other.CursorBody()));
}

WYRTCursor::WYRTCursor(const WYRTElement& element, int after) {
    wy::RequireStarted();
    if (!element.IsValid()) wy::Throw(WYERR_INVALID_PARAMETER);
    WYSmartPtr::operator=(new WYRTCursorBody(element, after));
}

// An offset of 0 is refused like a null run. The null test must stay ahead of IsWritable, which is
// called through the run.
WYRTCursor::WYRTCursor(WYStylizedTextBody* run, unsigned long offset, int after) {
    wy::RequireStarted();
    if (!run || offset == 0 || !run->IsWritable()) wy::Throw(WYERR_INVALID_PARAMETER);
    WYSmartPtr::operator=(new WYRTCursorBody(run, offset, after));
}

WYRTCursor::~WYRTCursor() = default;

WYCLASSID WYRTCursor::GetClassID() const { return WYCLASSID_WYRTCURSOR; }

WYRTCursor& WYRTCursor::operator=(const WYRTCursor& other) {
    if (&other == this) return *this;
    // Copy can fail by returning a status or by throwing one. Both end up as one status here and
    // leave as a throw, because an operator has no status to return. Unlike copy construction,
    // assigning from an empty cursor is therefore an error.
    const unsigned long status = wy::StatusOrThrown([&] { return Copy(other); });
    if (status) wy::Throw(status);
    return *this;
}

// Takes the given body itself, without a copy. Two cursors given the same body share one position,
// and a step through either moves both.
WYRTCursor& WYRTCursor::operator=(WYRTCursorBody* body) {
    WYSmartPtr::operator=(body);
    return *this;
}

// The weaker of the two guards: it asks only that a body is there and leaves a stale position to
// the body's own methods. Single steps and comparisons use it.
WYRTCursorBody* WYRTCursor::RequireBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return CursorBody();
}

// A missing body counts as invalid here, so the status differs between operators: on an empty
// cursor ++ throws WYERR_OBJECT_NOT_INITIALIZED, but += 1 throws WYERR_RT_CURSOR_INVALID.
WYRTCursorBody* WYRTCursor::RequireValid() const {
    if (!Body || !CursorBody()->IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    return CursorBody();
}

unsigned long WYRTCursor::Copy(const WYRTCursor& other) {
    if (!other.Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!other.CursorBody()->IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
    // Copying a cursor onto itself, or onto one that holds the same body, is refused. The
    // assignment operator returns before this for the same cursor, so self-assignment is no error
    // there.
    if (other.Body == Body) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!Body) {
        WYSmartPtr::operator=(newCopy(other.CursorBody()));
        return 0;
    }
    // An existing body is asked to take the position over and is not replaced, so pointers to it
    // stay good.
    return CursorBody()->CopyFrom(other.CursorBody());
}

// A null run or a zero offset comes back as a status, while a run that is not writable throws, so
// callers must be ready for both.
unsigned long WYRTCursor::Assign(WYStylizedTextBody* run, unsigned long offset, int after) {
    if (!run || offset == 0) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!run->IsWritable()) wy::Throw(WYERR_INVALID_PARAMETER);
    if (!Body) {
        WYSmartPtr::operator=(new WYRTCursorBody(run, offset, after));
        return 0;
    }
    return CursorBody()->Assign(run, offset, after);
}

// ---- Operators ------------------------------------------------------------------------------------------

WYRTCursor& WYRTCursor::operator++() {
    RequireBody()->MoveNext();
    return *this;
}

// The postfix form also returns this cursor after the move, not a copy of the old position. The
// same holds for postfix --.
WYRTCursor& WYRTCursor::operator++(int) {
    RequireBody()->MoveNext();
    return *this;
}

WYRTCursor& WYRTCursor::operator--() {
    RequireBody()->MovePrevious();
    return *this;
}

WYRTCursor& WYRTCursor::operator--(int) {
    RequireBody()->MovePrevious();
    return *this;
}

WYRTCursor& WYRTCursor::operator+=(unsigned long n) {
    WYRTCursorBody* body = RequireValid();
    // The results of the steps are not looked at, so the caller is not told when fewer than n of
    // them moved the cursor.
    for (unsigned long i = 0; i < n; ++i) body->MoveNext();
    return *this;
}

WYRTCursor& WYRTCursor::operator-=(unsigned long n) {
    WYRTCursorBody* body = RequireValid();
    for (unsigned long i = 0; i < n; ++i) body->MovePrevious();
    return *this;
}

WYRTCursor WYRTCursor::operator+(unsigned long n) const {
    RequireValid();
    WYRTCursor copy(*this);
    copy += n;
    // Not moving at all is accepted only at the end. A partial move passes: if just 2 of 5 steps
    // succeed, the copy differs from this cursor and is returned as it stands.
    if (n && copy == *this && !copy.IsAtEnd()) wy::Throw(WYERR_CORRUPT);
    return copy;
}

WYRTCursor WYRTCursor::operator-(unsigned long n) const {
    RequireValid();
    WYRTCursor copy(*this);
    copy -= n;
    if (n && copy == *this && !copy.IsAtStart()) wy::Throw(WYERR_CORRUPT);
    return copy;
}

// The walking copy stops where stepping no longer moves it; a target it never met is an
// invalid pair of cursors, not an endless walk.
long WYRTCursor::operator-(const WYRTCursor& other) const {
    RequireValid();
    other.RequireValid();
    if (*this == other) return 0;
    // The direction is settled once, before the walk, and also gives the sign: a cursor three
    // steps after the other yields 3, and the reverse subtraction yields -3. The cost grows with
    // the distance, as each position between is visited.
    const bool after = *this > other;
    WYRTCursor walker(*this);
    long steps = 0;
    while (!(walker == other)) {
        const WYRTCursor before(walker);
        if (!walker.CursorBody()->IsValid()) wy::Throw(WYERR_RT_CURSOR_INVALID);
        if (after)
            walker.CursorBody()->MovePrevious();
        else
            walker.CursorBody()->MoveNext();
        if (walker == before) wy::Throw(WYERR_RT_CURSOR_INVALID);
        ++steps;
    }
    return after ? steps : -steps;
}

int WYRTCursor::operator<(const WYRTCursor& other) const {
    WYRTCursorBody* body = RequireBody();
    return body->IsLeftOf(other.RequireBody());
}

// The remaining comparisons are built from < and ==, so a change to either one carries through to
// them all.
int WYRTCursor::operator>(const WYRTCursor& other) const { return other < *this; }
int WYRTCursor::operator<=(const WYRTCursor& other) const { return *this == other || *this < other; }
int WYRTCursor::operator>=(const WYRTCursor& other) const { return other <= *this; }

int WYRTCursor::operator==(const WYRTCursor& other) const {
    WYRTCursorBody* body = RequireBody();
    return body->IsEqual(other.RequireBody());
}

int WYRTCursor::operator!=(const WYRTCursor& other) const { return !(*this == other); }

// ---- Movement -----------------------------------------------------------------------------------------

#define WY_CURSOR_FORWARD(call)                                                  \
    do {                                                                         \
        if (!Body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);              \
        return CursorBody()->call;                                               \
    } while (0)

// From here to GetParentContainer the body's status is handed back as it is. An empty cursor gets
// a reported status and no throw, unlike with the operators.
unsigned long WYRTCursor::GotoFirst(WYRTTYPE type, WYRTObject* found) { WY_CURSOR_FORWARD(GotoFirst(type, found)); }
unsigned long WYRTCursor::GotoLast(WYRTTYPE type, WYRTObject* found) { WY_CURSOR_FORWARD(GotoLast(type, found)); }
unsigned long WYRTCursor::GotoNext(WYRTTYPE type, WYRTObject* found) { WY_CURSOR_FORWARD(GotoNext(type, found)); }
unsigned long WYRTCursor::GotoPrevious(WYRTTYPE type, WYRTObject* found) {
    WY_CURSOR_FORWARD(GotoPrevious(type, found));
}
unsigned long WYRTCursor::GotoFirst(const WYString& pattern) { WY_CURSOR_FORWARD(GotoFirst(pattern)); }
unsigned long WYRTCursor::GotoLast(const WYString& pattern) { WY_CURSOR_FORWARD(GotoLast(pattern)); }
unsigned long WYRTCursor::GotoNext(const WYString& pattern) { WY_CURSOR_FORWARD(GotoNext(pattern)); }
unsigned long WYRTCursor::GotoPrevious(const WYString& pattern) { WY_CURSOR_FORWARD(GotoPrevious(pattern)); }
unsigned long WYRTCursor::GotoStart(WYRTTYPE type) { WY_CURSOR_FORWARD(GotoStart(type)); }
unsigned long WYRTCursor::GotoEnd(WYRTTYPE type) { WY_CURSOR_FORWARD(GotoEnd(type)); }
unsigned long WYRTCursor::SetScope(const WYRTContainer& container) { WY_CURSOR_FORWARD(SetScope(container)); }
unsigned long WYRTCursor::RemoveScope() { WY_CURSOR_FORWARD(RemoveScope()); }
unsigned long WYRTCursor::SetSearchOptions(unsigned long options) { WY_CURSOR_FORWARD(SetSearchOptions(options)); }
unsigned long WYRTCursor::GetRTObject(WYRTObject* object) const { WY_CURSOR_FORWARD(GetRTObject(object)); }
unsigned long WYRTCursor::GetNextObject(WYRTObject* object) const { WY_CURSOR_FORWARD(GetNextObject(object)); }
unsigned long WYRTCursor::GetPreviousObject(WYRTObject* object) const {
    WY_CURSOR_FORWARD(GetPreviousObject(object));
}
unsigned long WYRTCursor::GetFontStyle(WYFontStyle* style) const { WY_CURSOR_FORWARD(GetFontStyle(style)); }
unsigned long WYRTCursor::GetParagraphStyle(WYParagraphStyle* style) const {
    WY_CURSOR_FORWARD(GetParagraphStyle(style));
}
unsigned long WYRTCursor::GetParentContainer(WYRTTYPE type, WYRTContainer* out) const {
    WY_CURSOR_FORWARD(GetParentContainer(type, out));
}

#undef WY_CURSOR_FORWARD

// The callers below pass 0 to 3 for first, last, next and previous; any other value searches
// backwards. The character becomes a one-byte string, so the search is the same as for a text
// pattern.
unsigned long WYRTCursor::GotoChar(int which, char c) {
    const char text[2] = {c, 0};
    const WYString pattern(text);
    switch (which) {
    case 0:
        return GotoFirst(pattern);
    case 1:
        return GotoLast(pattern);
    case 2:
        return GotoNext(pattern);
    default:
        return GotoPrevious(pattern);
    }
}

unsigned long WYRTCursor::GotoFirst(char c) { return GotoChar(0, c); }
unsigned long WYRTCursor::GotoLast(char c) { return GotoChar(1, c); }
unsigned long WYRTCursor::GotoNext(char c) { return GotoChar(2, c); }
unsigned long WYRTCursor::GotoPrevious(char c) { return GotoChar(3, c); }

unsigned long WYRTCursor::GotoStart(const WYRTContainer& container) {
    // An empty cursor can be placed this way, while GotoStart with a type needs an existing body.
    // The new body is still sent to the container's start by the next call.
    if (!Body) WYSmartPtr::operator=(new WYRTCursorBody(static_cast<const WYRTObject&>(container)));
    return CursorBody()->GotoStart(container);
}

unsigned long WYRTCursor::GotoEnd(const WYRTContainer& container) {
    if (!Body) WYSmartPtr::operator=(new WYRTCursorBody(static_cast<const WYRTObject&>(container)));
    return CursorBody()->GotoEnd(container);
}

unsigned long WYRTCursor::GotoObject(const WYRTObject& object) {
    if (!Body) {
        // Here the constructor alone does the placing, so nothing is forwarded afterwards.
        WYSmartPtr::operator=(new WYRTCursorBody(object));
        return 0;
    }
    return CursorBody()->GotoObject(object);
}

// ---- Queries -------------------------------------------------------------------------------------------

unsigned long WYRTCursor::GetOffset() const { return RequireBody()->GetOffset(); }

// Throws for an empty or invalid cursor. Code that is unsure of its cursor should ask IsValid
// first, which answers FALSE for an empty one.
int WYRTCursor::IsAtStart() const { return RequireValid()->IsAtStart(); }

int WYRTCursor::IsAtEnd() const { return RequireValid()->IsAtEnd(); }

int WYRTCursor::IsInsertablePosition(WYRTTYPE type) const { return RequireBody()->IsInsertablePosition(type); }

int WYRTCursor::IsValid() const { return Body && CursorBody()->IsValid() ? TRUE : FALSE; }

int WYRTCursor::IsValid(const WYRTObject& object) const {
    if (!Body) return FALSE;
    WYRTObjectBody* body = wy::RTAccess::Body(object);
    // A null object, or one that is not a base container, becomes a null container, and the body
    // decides what that means. The type test keeps the cast below it sound.
    const WYRTBaseContainerBody* container =
        body && body->IsType(WYRTTYPE_BASE_CONTAINER) ? static_cast<WYRTBaseContainerBody*>(body) : nullptr;
    return CursorBody()->IsValidIn(container);
}

int WYRTCursor::IsValid(const WYRTBaseContainerBody* container) const {
    return Body && CursorBody()->IsValidIn(container) ? TRUE : FALSE;
}
