// The container handle: which operations give an empty handle a container body, which ones
// fill it before they forward, the check that a container handle never carries an offset,
// and the forwarding of the rest (editing, paragraphs and styles) to the container body.
#include "rtediting.h"
#include "wyrthot.h"

namespace {

// Each offset assertion below passes this name along with the text of the condition it tests.
constexpr const char* kModule = "wyrtcont";

}  // namespace

WYRTContainer::WYRTContainer() = default;

// The base starts empty and the object is assigned in the body, so construction from a plain
// object handle follows the same path as a later assignment from one, offset assertion included.
WYRTContainer::WYRTContainer(const WYRTObject& other) : WYRTObject() { *this = other; }

// The assertion comes after the base copy because an offset, if there is one, arrives with the
// source; before the copy there is nothing to test.
WYRTContainer::WYRTContainer(const WYRTContainer& other) : WYRTObject(other) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
}

WYRTContainer::WYRTContainer(WYRTContainerBody* body) : WYRTObject(body) {}

WYRTContainer::~WYRTContainer() = default;

WYRTContainer& WYRTContainer::operator=(const WYRTContainer& other) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    WYRTObject::operator=(other);
    return *this;
}

WYRTContainer& WYRTContainer::operator=(const WYRTObject& other) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    WYRTObject::operator=(other);
    return *this;
}

// The cast selects the base assignment that takes a body pointer, so the container body is
// attached as a plain object body.
WYRTContainer& WYRTContainer::operator=(WYRTContainerBody* body) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
    return *this;
}

WYCLASSID WYRTContainer::GetClassID() const { return WYCLASSID_WYRTCONTAINER; }

// A null body passes, so a container handle may be set to empty; a body of another type is refused
// by throwing. ContainerBody() casts without a check and relies on this rule.
void WYRTContainer::ValidateRTType(const WYRTObjectBody* body) const {
    if (body && !body->IsType(WYRTTYPE_CONTAINER)) wy::Throw(WYERR_CONVERSION);
}

// The same rule for a handle. IsNull() is asked first, so the type is asked only of a handle that
// holds something.
void WYRTContainer::ValidateRTType(const WYRTObject& object) const {
    if (!object.IsNull() && !object.IsType(WYRTTYPE_CONTAINER)) wy::Throw(WYERR_CONVERSION);
}

// The cast is unchecked and the result is of no use for an empty handle, so callers go through
// MakeBody() or an IsNull() test before they dereference it.
WYRTContainerBody* WYRTContainer::ContainerBody() const { return static_cast<WYRTContainerBody*>(GetRTObjectBody()); }

// Does nothing when a body is already attached, so repeated appends go on filling the same
// container. It reports failure by throwing; the callers turn that into a returned status.
void WYRTContainer::MakeBody() {
    if (!IsNull()) return;
    // The cast to WORD settles the overload: a bare 0 is also a null pointer constant and could
    // match a constructor that takes a pointer.
    auto* body = new WYRTContainerBody(static_cast<WORD>(0));
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
}

// ---- Operations that create a body ---------------------------------------------------------------

unsigned long WYRTContainer::Append(const WYRTObject& object, WYRTObject* result) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    try {
        // Only the creation of the body is inside the try. A status thrown by the body's own
        // Append passes through to the caller, which is why the callers further down wrap Append
        // in wy::StatusOrThrown.
        MakeBody();
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    // If this call fails on a handle that was empty, the handle keeps the body made above; nothing
    // here takes it back.
    return ContainerBody()->Append(object, result);
}

unsigned long WYRTContainer::Append(const WYString& text, int newParagraphs) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    try {
        MakeBody();
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    // Here the pointer cannot come from an empty handle: MakeBody() has either found a body or
    // attached one, and a throw has already returned.
    return ContainerBody()->Append(text, newParagraphs);
}

unsigned long WYRTContainer::Append(const WYRichText& source) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    try {
        MakeBody();
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return ContainerBody()->Append(source);
}

unsigned long WYRTContainer::SetTopContainer(WYRichTextBody* richText) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    try {
        // Tying the container to a rich text body also counts as first use, so an empty handle
        // gets its body here instead of an error.
        MakeBody();
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return ContainerBody()->SetTopContainer(richText);
}

// ---- Operations that fill an empty handle or fall back to Append -----------------------------------

unsigned long WYRTContainer::GetCursor(WYRTCursor* cursor) const {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    // A cursor needs a container to stand in, so an empty handle is filled through Append first.
    // The method is const but Append is not, hence the const_cast; after a successful call the
    // handle is no longer empty.
    if (IsNull()) {
        const unsigned long status =
            wy::StatusOrThrown([&] { return const_cast<WYRTContainer*>(this)->Append(WYString(""), FALSE); });
        // Whatever status Append gave is replaced by this one. The second IsNull() keeps the
        // forward below from going through an empty handle.
        if (status || IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    }
    return ContainerBody()->GetCursor(cursor);
}

unsigned long WYRTContainer::GetEndCursor(WYRTCursor* cursor) const {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    // Fills an empty handle in the same way as GetCursor, so the two can be called in either order
    // on a new handle.
    if (IsNull()) {
        const unsigned long status =
            wy::StatusOrThrown([&] { return const_cast<WYRTContainer*>(this)->Append(WYString(""), FALSE); });
        if (status || IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    }
    return ContainerBody()->GetEndCursor(cursor);
}

unsigned long WYRTContainer::Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    // No cursor means "at the end". This test must stay ahead of the IsNull() test: Append can
    // create the body, so an insert without a cursor works on an empty handle, while one with a
    // cursor fails because an empty handle has no positions.
    if (!cursor) return Append(object, result);
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->Insert(object, cursor, result);
}

unsigned long WYRTContainer::Insert(const WYRichText& source, WYRTCursor* cursor) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    // Same order as in the object overload: a null cursor leads to Append and may create the body,
    // a given cursor needs an existing one.
    if (!cursor) return Append(source);
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->Insert(source, cursor);
}

unsigned long WYRTContainer::Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    // For example, a null cursor on an empty handle runs Append, then MakeBody(), then the body's
    // Append with newParagraphs passed on unchanged.
    if (!cursor) return Append(text, newParagraphs);
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->Insert(text, cursor, newParagraphs);
}

unsigned long WYRTContainer::SetValue(const WYString& text, int newParagraphs) {
    // With no body there is no old content to replace, so setting the value is the same as
    // appending to a new container.
    if (IsNull()) return Append(text, newParagraphs);
    return ContainerBody()->SetValue(text, newParagraphs);
}

// Deleting never creates a body: an empty handle is an error here. The object pointer goes on as
// it came, untested.
unsigned long WYRTContainer::Delete(WYRTObject* object) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->Delete(object);
}

unsigned long WYRTContainer::Delete(WYRTCursor* cursor, unsigned long count) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->Delete(cursor, count);
}

unsigned long WYRTContainer::Delete(WYRTCursor* start, WYRTCursor* end) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->Delete(start, end);
}

// Unlike GetCursor, the four GetRichText overloads leave an empty handle empty and report it,
// although they too are const reads.
unsigned long WYRTContainer::GetRichText(const WYRTObject& object, WYRichText* out) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->GetRichText(object, out);
}

unsigned long WYRTContainer::GetRichText(const WYRTCursor& cursor, WYRTTYPE type, WYRichText* out) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->GetRichText(cursor, type, out);
}

unsigned long WYRTContainer::GetRichText(const WYRTCursor& cursor, unsigned long count, WYRichText* out) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->GetRichText(cursor, count, out);
}

unsigned long WYRTContainer::GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->GetRichText(start, end, out);
}

// The operator returns the handle for chaining and has no room for a status, so it throws. In a <<
// b << c a failure on c leaves b already appended.
WYRTContainer& WYRTContainer::operator<<(const WYString& text) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    const unsigned long status = wy::StatusOrThrown([&] { return Append(text, FALSE); });
    if (status) wy::Throw(status);
    return *this;
}

WYRTContainer& WYRTContainer::operator<<(const WYRichText& source) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    const unsigned long status = wy::StatusOrThrown([&] { return Append(source); });
    if (status) wy::Throw(status);
    return *this;
}

WYRTContainer& WYRTContainer::operator<<(const WYRTObject& object) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    // The null result argument says that the handle of the inserted object is not wanted.
    const unsigned long status = wy::StatusOrThrown([&] { return Append(object, nullptr); });
    if (status) wy::Throw(status);
    return *this;
}

// ---- Forwarders that need a body ------------------------------------------------------------------------

unsigned long WYRTContainer::ConvertLinks(const WYRichText& source, const WYRichText& target) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->ConvertLinks(source, target);
}

unsigned long WYRTContainer::FindParagraphStyle(const WYRTObject& object, WYParagraphStyle& style) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->FindParagraphStyle(object, style);
}

int WYRTContainer::IsSelectionValid(const WYRTObject& object, WYRTSelection* selection) const {
    // An empty handle has no valid selection (the failure is not reported as TRUE).
    if (IsNull()) return FALSE;
    return ContainerBody()->IsSelectionValid(object, selection);
}

// The return value is the ID itself, so an empty handle is signalled by throwing; a returned error
// code could not be told from an ID.
unsigned short WYRTContainer::GetNewPABID() {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->GetNewPABID();
}

unsigned long WYRTContainer::AdjustParagraphStyle(const WYParagraphStyle& style, WYParagraphStyle* adjusted) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->AdjustParagraphStyle(style, adjusted);
}

// ---- Paragraphs and styles ---------------------------------------------------------------------------------

unsigned long WYRTContainer::MergeNextParagraph(WYRTCursor* cursor) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->MergeNextParagraph(cursor);
}

unsigned long WYRTContainer::MergePreviousParagraph(WYRTCursor* cursor) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->MergePreviousParagraph(cursor);
}

unsigned long WYRTContainer::MergeParagraphs(WYRTCursor* first, WYRTCursor* second) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->MergeParagraphs(first, second);
}

unsigned long WYRTContainer::StartNewParagraph(WYRTCursor* cursor) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->StartNewParagraph(cursor);
}

unsigned long WYRTContainer::SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end,
                                               const WYParagraphStyle& style) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->SetParagraphStyle(start, end, style);
}

unsigned long WYRTContainer::SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->SetParagraphStyle(cursor, style);
}

unsigned long WYRTContainer::GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->GetParagraphStyle(cursor, style);
}

unsigned long WYRTContainer::GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->GetFontStyle(cursor, style);
}

unsigned long WYRTContainer::SetFontStyle(const WYRTCursor& cursor, const WYFontStyle& style) {
    // The two font style setters assert that there is no offset before they look at the body; the
    // paragraph style calls above make only the IsNull() test.
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return ContainerBody()->SetFontStyle(cursor, style);
}

unsigned long WYRTContainer::SetFontStyle(const WYRTCursor& start, const WYRTCursor& end, const WYFontStyle& style,
                                          unsigned long mask) {
    WY_ASSERT_TEXT(!HasOffset(), "!HasOffset()", kModule);
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    // The mask is handed on unread; the container body alone applies it to the range.
    return ContainerBody()->SetFontStyle(start, end, style, mask);
}

unsigned long WYRTContainer::ClearHotspot(WYHotspot* hotspot) {
    // The handle is tested before the argument, so an empty handle with a null hotspot gives the
    // not-initialized error, not the null pointer one.
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!hotspot) return wy::Report(WYERR_NULL_POINTER);
    WYRTBaseContainerBody* body = nullptr;
    try {
        // Fetching the hotspot's body may throw, and that becomes a returned status; the call on
        // the container body below stays outside the try.
        body = hotspot->GetRTBaseContainerBody();
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return ContainerBody()->ClearHotspot(body);
}
