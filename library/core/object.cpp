// The object model: plain library objects, reference-counted bodies and the handles over them.
#include "wycoreint.h"

// ---- WYPendrelClass -------------------------------------------------------------------------

WYPendrelClass::WYPendrelClass() = default;

WYPendrelClass::WYPendrelClass(const WYPendrelSession* session)
    : Link(reinterpret_cast<std::uintptr_t>(session)) {}

// A copy shares the session, never the list membership.
WYPendrelClass::WYPendrelClass(const WYPendrelClass& other)
    : Link(reinterpret_cast<std::uintptr_t>(other.WYPendrelClass::GetSession())) {}

WYPendrelClass& WYPendrelClass::operator=(const WYPendrelClass& other) {
    SetSession(other.WYPendrelClass::GetSession());
    return *this;
}

WYPendrelClass::~WYPendrelClass() {
    // Still in a list: the node leaves the list with the object. Left there empty, it would stay
    // until the list goes (the session's list lives as long as the program: a node for every
    // database handle ever let go) and end a walk by GetFirst and GetNext before the objects
    // behind it.
    WYElement* node = ListNode();
    if (!node) return;
    try {
        if (node->ObjectList && node->ObjectList->RemoveObject(this) == 0) return;
    } catch (...) {
        // A list that refuses leaves the node to it, empty.
    }
    if (ListNode() == node) node->Object = nullptr;
}

unsigned long WYPendrelClass::Close() { return 0; }

const char* WYPendrelClass::GetClassName() const { return WYGetClassName(GetClassID(), 0); }

WYPendrelSession* WYPendrelClass::GetSession() const {
    if (const WYElement* node = ListNode()) return node->ObjectSession;
    return reinterpret_cast<WYPendrelSession*>(Link);
}

int WYPendrelClass::IsBody() const { return 0; }

int WYPendrelClass::IsOnHeap() const {
    // Only blocks of the allocator are looked at; for them the word in front is the magic.
    const void* self = dynamic_cast<const void*>(this);
    if (!wy::IsLibraryBlock(self)) return 0;
    return *(reinterpret_cast<const std::uint32_t*>(self) - 1) == 9457 ? 1 : 0;
}

void WYPendrelClass::SetSession(const WYPendrelSession* session) {
    if (WYElement* node = ListNode())
        node->ObjectSession = const_cast<WYPendrelSession*>(session);
    else
        Link = reinterpret_cast<std::uintptr_t>(session);
}

void* WYPendrelClass::operator new(std::size_t size) {
    if (size > 0xFFFFFFFFu) wy::Throw(WYERR_NO_MEMORY);
    return WYNew(static_cast<unsigned int>(size));
}

void WYPendrelClass::operator delete(void* p) { WYDelete(p); }

// ---- WYBody ---------------------------------------------------------------------------------

WYBody::WYBody(const WYPendrelSession* session) : WYPendrelClass(session) {}

int WYBody::IsBody() const { return 1; }

void WYBody::HandleReleased() {}

namespace {

// Drops a handle's reference; true when that deleted the body.
bool releaseHandle(WYBody* body) {
    if (wy::ReleaseReference(body)) return true;
    body->HandleReleased();
    return false;
}

}  // namespace

// ---- WYSmartPtr -----------------------------------------------------------------------------

bool wy::ReleaseReference(WYBody* body, const char* module) {
    WY_ASSERT_TEXT(body->RefCount > 0, "RefCount > 0", module);
    if (--body->RefCount == 0) {
        delete body;
        return true;
    }
    return false;
}

WYSmartPtr::WYSmartPtr() = default;

WYSmartPtr::WYSmartPtr(WYBody* body) : Body(body) {
    if (Body) ++Body->RefCount;
}

WYSmartPtr::WYSmartPtr(const WYSmartPtr& other) : Body(other.Body) {
    if (Body) ++Body->RefCount;
}

WYSmartPtr::~WYSmartPtr() {
    try {
        WYSmartPtr::DeleteBody();
    } catch (...) {
        // A destructor cannot report the failed check; the handle is null either way.
    }
}

WYSmartPtr& WYSmartPtr::operator=(const WYSmartPtr& other) {
    if (&other == this) return *this;
    return *this = other.Body;
}

WYSmartPtr& WYSmartPtr::operator=(WYBody* body) {
    // The new reference is taken before the old one is dropped, so assigning the body the
    // handle already holds leaves the count as it was.
    if (body) ++body->RefCount;
    WYBody* old = Body;
    Body = body;
    if (old) releaseHandle(old);
    return *this;
}

int WYSmartPtr::DeleteBody() {
    if (!Body) return 0;
    WYBody* old = Body;
    Body = nullptr;
    return releaseHandle(old) ? 1 : 0;
}

const char* WYSmartPtr::GetClassName() const { return WYGetClassName(GetClassID(), 0); }

WYPendrelSession* WYSmartPtr::GetSession() const { return Body ? Body->GetSession() : nullptr; }

int WYSmartPtr::IsNull() const { return Body == nullptr ? 1 : 0; }
