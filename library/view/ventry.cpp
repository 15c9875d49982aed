// The entry handle: a shared entry body and the forwarding of its operations.
#include "wyviewint.h"
#include "wydocument.h"

WYVFEntry::WYVFEntry() = default;

WYVFEntry::WYVFEntry(const WYVFEntry& other) = default;

// Wraps the body by handing it to WYSmartPtr. An entry built without a body stays empty: accessors
// that return a plain value then throw, and those with an output pointer return a status.
WYVFEntry::WYVFEntry(WYVFEntryBody* body) : WYSmartPtr(body) {}

WYVFEntry::~WYVFEntry() = default;

WYVFEntry& WYVFEntry::operator=(const WYVFEntry& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYVFEntry& WYVFEntry::operator=(WYVFEntryBody* body) {
    // The cast to WYBody* selects the base assignment that takes a body pointer.
    WYSmartPtr::operator=(static_cast<WYBody*>(body));
    return *this;
}

WYCLASSID WYVFEntry::GetClassID() const { return WYCLASSID_WYVFENTRY; }

// Gate for accessors that have no status to return: an empty handle throws
// WYERR_OBJECT_NOT_INITIALIZED here, before the downcast body is used.
WYVFEntryBody* WYVFEntry::RequireBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYVFEntryBody*>(Body);
}

WYVFENTRYTYPE WYVFEntry::GetType() const { return RequireBody()->GetKind(); }

// The four kind tests compare the result of GetType, so an empty handle throws instead of
// answering 0.
int WYVFEntry::IsCategory() const { return GetType() == WYVFENTRYTYPE_CATEGORY ? 1 : 0; }

int WYVFEntry::IsMainTopic() const { return GetType() == WYVFENTRYTYPE_MAIN_TOPIC ? 1 : 0; }

int WYVFEntry::IsResponse() const { return GetType() == WYVFENTRYTYPE_RESPONSE ? 1 : 0; }

int WYVFEntry::IsTotal() const { return GetType() == WYVFENTRYTYPE_TOTAL ? 1 : 0; }

unsigned long WYVFEntry::GetNoteID() const { return RequireBody()->GetNoteID(); }

unsigned long WYVFEntry::GetIndentLevels() const { return RequireBody()->GetIndentLevels(); }

unsigned long WYVFEntry::GetFTSearchScore() const { return RequireBody()->GetScore(); }

unsigned long WYVFEntry::GetDocLevel() const { return RequireBody()->GetPosition().GetDocLevel(); }

// Checks the body before the output pointer, so an empty handle with a null pointer reports
// WYERR_OBJECT_NOT_INITIALIZED. *position is written only after both checks pass.
unsigned long WYVFEntry::GetPosition(WYVFPosition* position) const {
    if (!Body) return wy::Status(WYERR_OBJECT_NOT_INITIALIZED);
    if (!position) return wy::Status(WYERR_NULL_POINTER);
    *position = static_cast<WYVFEntryBody*>(Body)->GetPosition();
    return 0;
}

unsigned long WYVFEntry::GetChildCount() const { return RequireBody()->GetChildCount(); }

unsigned long WYVFEntry::GetDescendantCount() const { return RequireBody()->GetDescendantCount(); }

unsigned long WYVFEntry::GetSiblingCount() const { return RequireBody()->GetSiblingCount(); }

int WYVFEntry::IsUnread() const { return RequireBody()->IsUnread(); }

WYItem WYVFEntry::GetColumnItem(unsigned long index, int includeHidden) const {
    return RequireBody()->GetColumnItem(index, includeHidden);
}

WYItem WYVFEntry::GetColumnItem(const WYString& title, int includeHidden) const {
    return RequireBody()->GetColumnItemByName(title, includeHidden);
}

// Goes through the navigator that the body belongs to, and returns that navigator's status
// unchanged. An empty handle is a returned status here, not an exception.
unsigned long WYVFEntry::GetViewFolder(WYViewFolder* view) const {
    if (!Body) return wy::Status(WYERR_OBJECT_NOT_INITIALIZED);
    WYVFNavigator navigator = static_cast<WYVFEntryBody*>(Body)->GetNavigator();
    return navigator.GetViewFolder(view);
}

unsigned long WYVFEntry::GetDocument(WYDocument* document) const {
    if (!Body) return wy::Status(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYVFEntryBody*>(Body)->GetDocument(document);
}
